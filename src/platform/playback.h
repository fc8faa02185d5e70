#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a playback script does to the program, one frame at a time.
class PlaybackTarget {
public:
    virtual ~PlaybackTarget() = default;
    virtual void SetKey(uint8_t keyNumber, bool down) = 0;
    virtual void MoveMouse(int32_t x, int32_t y) = 0;
    virtual void SetMouseButton(int button, bool down) = 0;  // 0 left, 1 right, 2 middle
    virtual void Wheel(int32_t notches) = 0;
    virtual void ChooseCommand(uint32_t command) = 0;
    virtual void PressCloseButton() = 0;
    virtual void Capture(const std::string& path) = 0;
};

struct PlaybackEvent {
    enum class Kind { Key, MouseMove, MouseButton, Wheel, Menu, Answer, Capture, Close, End };
    uint64_t frame = 0;
    Kind kind = Kind::End;
    uint8_t key = 0;
    bool down = false;
    int32_t x = 0, y = 0;  // mouse position; wheel notches in x; button index in x
    uint32_t command = 0;
    int answer = 0;  // a MessageAnswer value
    std::string path;
    int line = 0;
};

// Scripted input for headless runs: "clock virtual MS" and "at FRAME ..." lines.
class Playback {
public:
    // Null with an error naming the line when the script is wrong.
    static std::unique_ptr<Playback> Parse(const std::string& text, std::string* error);
    static std::unique_ptr<Playback> Load(const std::string& path, std::string* error);

    bool VirtualClock() const { return virtualClock_; }
    uint32_t MsPerFrame() const { return msPerFrame_; }
    const std::vector<PlaybackEvent>& Events() const { return events_; }

    // Applies every event due at frame (in file order); answers false for an "end" (the caller ends the
    // process). Answers become the next message box's answer.
    bool Apply(uint64_t frame, PlaybackTarget& target);
    // The answer armed for the next box, taken away; 0 when there is none.
    int TakeAnswer();
    // The same for a box with these answers; with none armed, the box is up until the next answer line
    // that fits it, which it takes at once (a box comes up before the frame of its answer, and nothing
    // runs while it is up). 0 when no later line fits either.
    int TakeAnswerFor(const std::vector<int>& fitting);
    // The answer armed next, left in place; 0 when there is none.
    int NextAnswer() const { return answers_.empty() ? 0 : answers_.front(); }
    // True when every line has been applied and every answer taken.
    bool Finished() const { return next_ >= events_.size() && answers_.empty(); }

private:
    bool virtualClock_ = false;
    uint32_t msPerFrame_ = 0;
    std::vector<PlaybackEvent> events_;
    size_t next_ = 0;
    std::vector<int> answers_;
    std::vector<size_t> takenEarly_;  // answer events a box took before their frame
};

// The running playback (not owned), or null.
Playback* ActivePlayback();
void SetActivePlayback(Playback* playback);

}  // namespace platform

namespace platform {

// Starts the playback that ORVENTIS_PLAYBACK names, if any: its virtual clock and its answers to
// message boxes. False with an error naming the line when the file is wrong.
bool StartPlaybackFromEnvironment(std::string* error);
// Ends a playback started from the environment or by StartPlayback.
void StopPlayback();
// Starts a playback from a script text (tests).
bool StartPlayback(const std::string& text, std::string* error);

}  // namespace platform
