/*
 * Reads a line script into events sorted by frame and plays them into a target as frames pass.
 * Parse gives up the whole script at the first wrong line; Apply then moves a cursor through the
 * events and queues the answers it meets. TakeAnswerFor hands these to message boxes, and may look
 * past the cursor for one. Begin connects a parsed script to the rest of the program as active
 * playback, clock and answer source, and StopPlayback withdraws all three before the objects are
 * freed.
 */
#include "platform/playback.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/key_table_sdl.h"
#include "platform/message_box.h"

namespace platform {
namespace {

Playback* g_active = nullptr;

// Succeeds only when strtoll uses up the whole text, so "12x" fails while "-5" passes; sign and
// range are left to the callers. On failure out is untouched.
bool ParseNumber(const std::string& text, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Everything after the first n words, as written (key names have blanks: "Left Shift").
std::string Rest(const std::string& line, size_t n) {
    size_t pos = 0;
    // Each round skips blanks and one word, leaving pos on the blank behind it. For "at 5 key down
    // Left Shift" and n = 4 that leaves "Left Shift"; a line that ends within the first n words
    // has no rest.
    for (size_t i = 0; i < n; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    size_t start = line.find_first_not_of(" \t", pos);
    if (start == std::string::npos) return "";
    // The carriage return is trimmed as well, so names and paths from a script with CRLF line ends
    // come out without it.
    size_t end = line.find_last_not_of(" \t\r");
    return line.substr(start, end - start + 1);
}

// Fills e from one "at" line, given both as written and split into words. A command whose word
// count or numbers do not match falls through to the last branch and is reported as malformed. On
// failure e may be half filled, so the caller must drop it.
bool ParseEvent(const std::string& line, const std::vector<std::string>& w, PlaybackEvent* e, std::string* why) {
    long long frame = 0;
    if (w.size() < 3 || !ParseNumber(w[1], &frame) || frame < 0) {
        *why = "expected 'at FRAME COMMAND ...'";
        return false;
    }
    e->frame = static_cast<uint64_t>(frame);
    const std::string& what = w[2];
    long long a = 0, b = 0;
    if (what == "key" && w.size() >= 5 && (w[3] == "down" || w[3] == "up")) {
        std::string name = Rest(line, 4);
        SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
        // A name SDL does not know and a scancode that maps to 0 are both treated as an unknown
        // key.
        uint8_t key = code == SDL_SCANCODE_UNKNOWN ? 0 : KeyNumberOfScancode(code);
        if (key == 0) {
            *why = "unknown key '" + name + "'";
            return false;
        }
        e->kind = PlaybackEvent::Kind::Key;
        e->key = key;
        e->down = w[3] == "down";
    } else if (what == "mouse" && w.size() == 6 && w[3] == "move" && ParseNumber(w[4], &a) && ParseNumber(w[5], &b)) {
        e->kind = PlaybackEvent::Kind::MouseMove;
        e->x = static_cast<int32_t>(a);
        e->y = static_cast<int32_t>(b);
    } else if (what == "mouse" && w.size() == 5 && (w[3] == "down" || w[3] == "up")) {
        static const char* const kButtons[] = {"left", "right", "middle"};
        // The position in kButtons becomes the button number for SetMouseButton: "right" gives 1.
        auto it = std::find(std::begin(kButtons), std::end(kButtons), w[4]);
        if (it == std::end(kButtons)) {
            *why = "unknown mouse button '" + w[4] + "'";
            return false;
        }
        e->kind = PlaybackEvent::Kind::MouseButton;
        e->x = static_cast<int32_t>(it - std::begin(kButtons));
        e->down = w[3] == "down";
    } else if (what == "wheel" && w.size() == 4 && ParseNumber(w[3], &a)) {
        e->kind = PlaybackEvent::Kind::Wheel;
        e->x = static_cast<int32_t>(a);
    } else if (what == "menu" && w.size() == 4 && ParseNumber(w[3], &a) && a > 0 && a <= 0xFFFF) {
        e->kind = PlaybackEvent::Kind::Menu;
        e->command = static_cast<uint32_t>(a);
    } else if (what == "answer" && w.size() == 4) {
        static const std::pair<const char*, MessageAnswer> kAnswers[] = {{"yes", MessageAnswer::Yes},
                                                                         {"no", MessageAnswer::No},
                                                                         {"ok", MessageAnswer::Ok},
                                                                         {"cancel", MessageAnswer::Cancel}};
        e->kind = PlaybackEvent::Kind::Answer;
        for (const auto& [name, answer] : kAnswers)
            if (w[3] == name) e->answer = static_cast<int>(answer);
        // No MessageAnswer has the value 0, so an answer still at its initial 0 means no name
        // matched. TakeAnswer can use 0 for "none" for the same reason.
        if (e->answer == 0) {
            *why = "unknown answer '" + w[3] + "'";
            return false;
        }
    } else if (what == "capture" && w.size() >= 4) {
        e->kind = PlaybackEvent::Kind::Capture;
        e->path = Rest(line, 3);
    } else if (what == "close" && w.size() == 3) {
        e->kind = PlaybackEvent::Kind::Close;
    } else if (what == "end" && w.size() == 3) {
        e->kind = PlaybackEvent::Kind::End;
    } else {
        *why = "unknown or malformed command '" + what + "'";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Playback> Playback::Parse(const std::string& text, std::string* error) {
    auto playback = std::make_unique<Playback>();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // script.
        ++number;
        size_t hash = line.find('#');
        // Cut before the line is split or parsed, so a '#' also ends a key name or a capture path.
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        std::string why;
        long long ms = 0;
        if (w[0] == "clock") {
            if (w.size() == 3 && w[1] == "virtual" && ParseNumber(w[2], &ms) && ms >= 0 && ms <= 60000) {
                playback->virtualClock_ = true;
                playback->msPerFrame_ = static_cast<uint32_t>(ms);
                continue;
            }
            why = "expected 'clock virtual MS'";
        } else if (w[0] == "at") {
            PlaybackEvent e;
            e.line = number;
            if (ParseEvent(line, w, &e, &why)) {
                playback->events_.push_back(std::move(e));
                continue;
            }
        } else {
            why = "unknown command '" + w[0] + "'";
        }
        // Only a wrong line gets here, since accepted ones continue with the next. The caller may
        // pass a null error to do without the text.
        if (error) *error = "playback line " + std::to_string(number) + ": " + why;
        return nullptr;
    }
    // Apply stops at the first event that is not yet due, so the events must be in frame order.
    // The sort is stable so that a key's down and up on the same frame keep their script order.
    std::stable_sort(playback->events_.begin(), playback->events_.end(),
                     [](const PlaybackEvent& a, const PlaybackEvent& b) { return a.frame < b.frame; });
    return playback;
}

std::unique_ptr<Playback> Playback::Load(const std::string& path, std::string* error) {
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) {
        if (error) *error = "cannot read playback file '" + path + "'";
        return nullptr;
    }
    return Parse(std::string(bytes->begin(), bytes->end()), error);
}

// Frames may be skipped: a call for frame 10 after one for frame 7 also applies the events of 8
// and 9.
bool Playback::Apply(uint64_t frame, PlaybackTarget& target) {
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        // The cursor moves on before the target is called, so a message box opened during that
        // call looks for its answer behind this event.
        const PlaybackEvent& e = events_[next_++];
        switch (e.kind) {
            case PlaybackEvent::Kind::Key:
                target.SetKey(e.key, e.down);
                break;
            case PlaybackEvent::Kind::MouseMove:
                target.MoveMouse(e.x, e.y);
                break;
            case PlaybackEvent::Kind::MouseButton:
                target.SetMouseButton(e.x, e.down);
                break;
            case PlaybackEvent::Kind::Wheel:
                target.Wheel(e.x);
                break;
            case PlaybackEvent::Kind::Menu:
                target.ChooseCommand(e.command);
                break;
            case PlaybackEvent::Kind::Answer:
                // next_ - 1 is the index of this event. An answer that a box took early must not
                // be queued again, or the next box would receive it too.
                if (std::find(takenEarly_.begin(), takenEarly_.end(), next_ - 1) == takenEarly_.end())
                    answers_.push_back(e.answer);
                break;
            case PlaybackEvent::Kind::Capture:
                target.Capture(e.path);
                break;
            case PlaybackEvent::Kind::Close:
                target.PressCloseButton();
                break;
            case PlaybackEvent::Kind::End:
                return false;
        }
    }
    return true;
}

int Playback::TakeAnswer() {
    if (answers_.empty()) return 0;
    int answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
}

// The fitting list restricts only the search ahead; an armed answer is returned as it is. With
// "answer no" at frame 10 and "answer ok" at frame 20 still to come, an OK-only box passes over
// the first and takes 1, which leaves the "no" for a later box.
int Playback::TakeAnswerFor(const std::vector<int>& fitting) {
    if (int answer = TakeAnswer()) return answer;
    for (size_t i = next_; i < events_.size(); ++i) {
        const PlaybackEvent& e = events_[i];
        if (e.kind != PlaybackEvent::Kind::Answer ||
            std::find(takenEarly_.begin(), takenEarly_.end(), i) != takenEarly_.end())
            continue;
        if (std::find(fitting.begin(), fitting.end(), e.answer) == fitting.end()) continue;
        // The event is marked rather than erased, because next_ and takenEarly_ hold indexes into
        // events_.
        takenEarly_.push_back(i);
        return e.answer;
    }
    return 0;
}

Playback* ActivePlayback() { return g_active; }

void SetActivePlayback(Playback* playback) { g_active = playback; }

}  // namespace platform

namespace platform {
namespace {
// These own what the active playback and active clock pointers refer to while a script runs.
std::unique_ptr<Playback> g_owned;
std::unique_ptr<VirtualClock> g_clock;

bool Begin(std::unique_ptr<Playback> playback) {
    // An earlier playback is ended first, while its objects still exist, because the assignment
    // below would free it with the active pointer still set.
    StopPlayback();
    g_owned = std::move(playback);
    SetActivePlayback(g_owned.get());
    if (g_owned->VirtualClock()) {
        g_clock = std::make_unique<class VirtualClock>(0);
        SetActiveClock(g_clock.get());
    }
    // The playback is looked up for each box instead of being captured, so the function holds no
    // pointer that could outlive it. An answer of 0 becomes nullopt, meaning the script has
    // nothing for this box.
    SetMessageAnswerSource([](const MessageBoxRequest& request) -> std::optional<MessageAnswer> {
        Playback* p = ActivePlayback();
        std::vector<int> fitting;
        for (MessageAnswer a : AnswersOf(request.buttons)) fitting.push_back(static_cast<int>(a));
        int answer = p ? p->TakeAnswerFor(fitting) : 0;
        if (answer == 0) return std::nullopt;
        return static_cast<MessageAnswer>(answer);
    });
    return true;
}
}  // namespace

bool StartPlaybackFromEnvironment(std::string* error) {
    const char* path = std::getenv("ORVENTIS_PLAYBACK");
    // An unset or empty variable is a success with no playback started.
    if (!path || !*path) return true;
    std::unique_ptr<Playback> playback = Playback::Load(path, error);
    // Begin runs only for a script that parsed, so a wrong one leaves a running playback as it
    // was.
    return playback && Begin(std::move(playback));
}

bool StartPlayback(const std::string& text, std::string* error) {
    std::unique_ptr<Playback> playback = Playback::Parse(text, error);
    return playback && Begin(std::move(playback));
}

// Does nothing unless Begin started the playback, so one set with SetActivePlayback alone stays.
// The pointers and the answer source are cleared before the clock and the playback are destroyed,
// so nothing refers to freed objects.
void StopPlayback() {
    if (!g_owned) return;
    SetActivePlayback(nullptr);
    SetMessageAnswerSource(nullptr);
    if (g_clock) SetActiveClock(nullptr);
    g_clock.reset();
    g_owned.reset();
}

}  // namespace platform
