// Music, effects and voices of the demo title. Music is written as loops: every note that rings
// past the end of a piece sounds again at its start, so the loop point has no seam.
#include "sounds.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "audio_files.h"
#include "canvas.h"  // Rng

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;

// MIDI note 69 is 440 Hz and 12 steps double the frequency, so note 81 gives 880 Hz.
float NoteHz(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// One loop of sound, with a sample buffer for each channel. The order of calls matters: Add the
// voices, then Reverb, then Finish. A voice added after Reverb would stay dry, and Reverb changes
// the peak that Finish scales by.
class Track {
public:
    Track(int rate, int channels, float seconds)
        : rate_(rate),
          frames_(static_cast<size_t>(std::lround(seconds * rate))),
          buf_(channels, std::vector<float>(frames_)) {}

    // Adds a voice: gen(t) for t seconds after start, wrapped around the loop end.
    template <class Gen>
    void Add(float start, float length, float pan, Gen gen) {
        size_t first = static_cast<size_t>(start * rate_), n = static_cast<size_t>(length * rate_);
        // Equal-power panning: pan -1 is fully left, 1 fully right. At 0 both factors are 0.707,
        // and the 1.414 below brings each side back to about the level of a mono track.
        float left = std::cos((pan + 1) * kPi / 4), right = std::sin((pan + 1) * kPi / 4);
        for (size_t i = 0; i < n; ++i) {
            float v = gen(static_cast<float>(i) / rate_);
            // The modulo carries a ringing note over the end to the loop's first frames, which is
            // what hides the seam.
            size_t at = (first + i) % frames_;
            if (buf_.size() == 1) {
                buf_[0][at] += v;
            } else {
                buf_[0][at] += v * left * 1.414f;
                buf_[1][at] += v * right * 1.414f;
            }
        }
    }

    // A few feedback echoes run twice round the loop, so the tail at the start is already there.
    void Reverb(float mix) {
        // The delays are unequal so that the echoes do not pile up on the same instants.
        const float delays[] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};
        for (size_t c = 0; c < buf_.size(); ++c) {
            std::vector<float> wet(frames_, 0.0f);
            for (float d : delays) {
                // The second channel's delays are 3 ms longer, which makes the echoes differ
                // between left and right. A delay must not exceed the loop's length, or the index
                // below would wrap below zero.
                size_t delay = static_cast<size_t>((d + 0.003f * c) * rate_);
                std::vector<float> comb(frames_, 0.0f);
                // In the first pass the frames before one delay read silence from the end of comb.
                // In the second they find the echoes left there by the first pass. The factor 0.84
                // stays under 1 so that the feedback dies away.
                for (int pass = 0; pass < 2; ++pass)
                    for (size_t i = 0; i < frames_; ++i)
                        comb[i] = buf_[c][i] + 0.84f * comb[(i + frames_ - delay) % frames_];
                for (size_t i = 0; i < frames_; ++i) wet[i] += comb[i] * 0.25f;
            }
            // A one-pole low-pass dulls the echoes. Its first pass only brings low to the state it
            // has at the loop's end; the second pass writes the result, so the filter does not
            // start from zero at the seam.
            float low = 0;
            for (int pass = 0; pass < 2; ++pass)
                for (size_t i = 0; i < frames_; ++i) {
                    low += (wet[i] - low) * 0.25f;
                    if (pass == 1) buf_[c][i] = buf_[c][i] * (1 - mix) + low * mix * 0.5f;
                }
        }
    }

    Audio Finish(float peak) {
        // The small floor avoids a division by zero on silence. One factor serves both channels,
        // which keeps the stereo balance.
        float m = 1e-6f;
        for (const auto& ch : buf_)
            for (float v : ch) m = std::max(m, std::fabs(v));
        for (auto& ch : buf_)
            for (float& v : ch) v = v * peak / m;
        return {rate_, buf_};
    }

private:
    int rate_;
    size_t frames_;
    std::vector<std::vector<float>> buf_;
};

// The length is counted from the start of the note and includes the attack; the release comes on
// top. With attack 0.6, length 3 and release 1.2 the value is 0.5 at 0.3 s, 1 until 3 s, 0.5 at
// 3.6 s and 0 from 4.2 s. Callers must add the release to the time they give Track::Add, or the
// note is cut off.
float Envelope(float t, float attack, float length, float release) {
    if (t < attack) return t / attack;
    if (t < length) return 1.0f;
    return std::max(0.0f, 1.0f - (t - length) / release);
}

// Sums four harmonics weighted by 1 / h², each as a pair of slightly detuned sines. For 440 Hz the
// pair lies at 439.12 and 440.88 Hz, which beats about 1.8 times a second and gives the chord its
// slow movement.
auto Pad(float hz, float length, float level) {
    return [=](float t) {
        float e = Envelope(t, 0.6f, length, 1.2f) * level;
        float v = 0;
        for (int h = 1; h <= 4; ++h)
            for (float detune : {0.998f, 1.002f}) v += std::sin(2 * kPi * hz * h * detune * t) / (h * h);
        return v * e * 0.5f;
    };
}

// The upper partials fade faster than the fundamental, so the strike is bright and the tail pure.
// The 3.01 and 4.2 ratios are off the harmonic series, which gives the metallic colour. The 4 ms
// ramp prevents a click, and decay is the time in which the fundamental falls to about 37 percent.
auto Bell(float hz, float level, float decay = 1.6f) {
    return [=](float t) {
        float a = std::min(1.0f, t / 0.004f) * level;
        return a * (std::sin(2 * kPi * hz * t) * std::exp(-t / decay) +
                    0.4f * std::sin(2 * kPi * hz * 2.0f * t) * std::exp(-t / (decay * 0.4f)) +
                    0.2f * std::sin(2 * kPi * hz * 3.01f * t) * std::exp(-t / (decay * 0.25f)) +
                    0.12f * std::sin(2 * kPi * hz * 4.2f * t) * std::exp(-t / (decay * 0.15f)));
    };
}

auto Pluck(float hz, float level) {
    return [=](float t) {
        float a = std::min(1.0f, t / 0.003f) * level * std::exp(-t / 0.35f);
        return a * (std::sin(2 * kPi * hz * t) + 0.5f * std::sin(4 * kPi * hz * t) * std::exp(-t / 0.1f));
    };
}

// Starts at full level and sinks towards 70 percent while held, so the attack stands out from the
// sustained part.
auto Bass(float hz, float length, float level) {
    return [=](float t) {
        float e = Envelope(t, 0.01f, length, 0.15f) * level * (0.7f + 0.3f * std::exp(-t / 0.3f));
        return e * (std::sin(2 * kPi * hz * t) + 0.25f * std::sin(4 * kPi * hz * t));
    };
}

// chords: midi roots with minor flag per bar; scale: the key's notes for the melody.
struct Piece {
    int rate, channels;
    // The loop lasts a whole number of half seconds: the game streams in half-second blocks and pads
    // the block that holds a loop's end with silence, which would be a gap at every repeat.
    float bpm;
    // The first tone of each chord must be its root, because the bass plays it an octave lower.
    std::vector<std::vector<int>> chords;  // per bar: chord tones (midi)
    // Must be in ascending order and not empty: the melody moves by index, so neighbouring entries
    // have to be neighbouring notes.
    std::vector<int> scale;                // melody notes available
    uint64_t seed;
    bool drums;
    float reverb;
    // Chooses the sound of the arpeggio. The melody is a Bell either way, with a shorter decay
    // under Plucks.
    enum Lead { Bells, Plucks } lead;
};

// Renders the chords, bass, arpeggio, melody and optional drums of each bar into one Track. The
// seed fixes the random choices, so the same Piece gives the same notes. Adding or removing a draw
// from rng changes the melody from that point on.
Audio RenderPiece(const Piece& p) {
    float beat = 60.0f / p.bpm;
    float bar = beat * 4;
    Track track(p.rate, p.channels, bar * p.chords.size());
    Rng rng(p.seed);
    // The walk begins in the middle of the scale and carries on across bar lines.
    int prev = p.scale[p.scale.size() / 2];
    for (size_t b = 0; b < p.chords.size(); ++b) {
        const std::vector<int>& chord = p.chords[b];
        float t0 = b * bar;
        for (size_t k = 0; k < chord.size(); ++k)
            track.Add(t0, bar + 1.2f, -0.4f + 0.8f * k / chord.size(), Pad(NoteHz(chord[k]), bar, 0.16f));
        // Two bass notes fill the bar. The extra 0.15 s given to Add leaves room for the release
        // in Bass.
        track.Add(t0, bar * 0.5f + 0.15f, 0, Bass(NoteHz(chord[0] - 12), bar * 0.5f - 0.02f, 0.35f));
        track.Add(t0 + bar * 0.5f, bar * 0.5f + 0.15f, 0, Bass(NoteHz(chord[0] - 12), bar * 0.5f - 0.02f, 0.3f));
        // arpeggio in eighths
        for (int i = 0; i < 8; ++i) {
            // The index runs 0, 1, 1, 2, 2, 3, 3, 4 and wraps at the chord's size. For the triad
            // 62, 66, 69 the notes are 74, 78, 78, 81, 81, 74, 74, 78.
            int note = chord[(i % 2 ? i / 2 + 1 : i / 2) % chord.size()] + 12;
            float when = t0 + i * beat / 2;
            if (p.lead == Piece::Plucks)
                track.Add(when, 0.9f, (i % 2) ? 0.35f : -0.35f, Pluck(NoteHz(note), 0.10f));
            else
                track.Add(when, 2.0f, (i % 2) ? 0.3f : -0.3f, Bell(NoteHz(note + 12), 0.045f, 0.9f));
        }
        // melody: a walk on the scale that lands on a chord tone on each strong beat
        static const float kRhythms[][4] = {{1, 1, 1, 1}, {2, 1, 1, 0}, {1.5f, 0.5f, 2, 0}, {3, 1, 0, 0}, {2, 2, 0, 0}};
        // Each row of the table adds up to 4 beats, so the melody fills the bar exactly. A zero
        // ends a shorter row.
        const float* rhythm = kRhythms[rng.Next() % 5];
        float at = t0;
        for (int n = 0; n < 4 && rhythm[n] > 0; ++n) {
            // Finds the scale note nearest to prev, which may itself be a chord tone outside the
            // scale. On a tie the lower index stays.
            int idx = 0;
            for (size_t s = 0; s < p.scale.size(); ++s)
                if (std::abs(p.scale[s] - prev) < std::abs(p.scale[idx] - prev)) idx = static_cast<int>(s);
            // A step of -2 to 2 scale places; the clamp then holds the walk at the ends of the
            // scale.
            int step = static_cast<int>(rng.Next() % 5) - 2;
            idx = std::clamp(idx + step, 0, static_cast<int>(p.scale.size()) - 1);
            int note = p.scale[idx];
            if (n == 0) {  // strong beat: nearest chord tone an octave up
                int best = note;
                for (int c : chord)
                    for (int oct : {12, 24})
                        if (std::abs(c + oct - note) < std::abs(best - note) || best == note) best = c + oct;
                note = best;
            }
            prev = note;
            float len = rhythm[n] * beat;
            if (p.lead == Piece::Plucks)
                track.Add(at, len + 1.5f, 0.1f, Bell(NoteHz(note), 0.22f, 0.7f));
            else
                track.Add(at, len + 2.5f, 0.1f, Bell(NoteHz(note), 0.26f, 1.4f));
            at += len;
        }
        if (p.drums) {
            // A separate generator for each bar, so switching the drums on or off leaves the
            // melody's draws unchanged.
            Rng noise(p.seed + b);
            for (int i = 0; i < 4; ++i) {
                float when = t0 + i * beat;
                // The low drum falls on the first and third beats; f drops from 120 towards 50 as
                // it sounds.
                if (i % 2 == 0)
                    track.Add(when, 0.3f, 0, [](float t) {
                        float f = 50 + 70 * std::exp(-t / 0.04f);
                        return 0.5f * std::sin(2 * kPi * f * t) * std::exp(-t / 0.12f);
                    });
                // Two bursts of hiss per beat, on the beat and halfway to the next one, make eight
                // in a bar.
                for (float off : {0.0f, 0.5f}) {
                    std::vector<float> burst(static_cast<size_t>(0.06f * p.rate));
                    float last = 0;
                    for (float& v : burst) {
                        float w = noise.Range(-1, 1);
                        v = w - last;  // a crude high-pass keeps only the hiss
                        last = w;
                    }
                    track.Add(when + off * beat, 0.06f, 0.3f, [burst, rate = p.rate](float t) {
                        // Turns the time back into a sample index. The min keeps rounding from
                        // reading past the last sample.
                        size_t k = std::min(burst.size() - 1, static_cast<size_t>(t * rate));
                        return 0.05f * burst[k] * std::exp(-t / 0.015f);
                    });
                }
            }
        }
    }
    track.Reverb(p.reverb);
    return track.Finish(0.7f);
}

// The seventh is given in semitones above the root, and 0 leaves it out: Triad(53, false, 10)
// gives 53, 57, 60, 63.
std::vector<int> Triad(int root, bool minor, int seventh = 0) {
    std::vector<int> c = {root, root + (minor ? 3 : 4), root + 7};
    if (seventh) c.push_back(root + seventh);
    return c;
}

// At 80 beats a minute a bar lasts 3 s, so the 16 bars make 48 s, a whole number of half seconds
// as Piece asks.
Audio TitleTheme() {  // D major, gentle
    std::vector<std::vector<int>> bars;
    int prog[][2] = {{62, 0}, {59, 1}, {55, 0}, {57, 0}, {62, 0}, {59, 1}, {55, 0}, {57, 0},
                     {55, 0}, {57, 0}, {54, 1}, {59, 1}, {55, 0}, {57, 0}, {62, 0}, {62, 0}};
    for (auto& c : prog) bars.push_back(Triad(c[0], c[1]));
    return RenderPiece({44100, 2, 80, bars, {66, 67, 69, 71, 73, 74, 76, 78, 79, 81}, 1, false, 0.35f, Piece::Bells});
}

// 16 bars of 2 s make a loop of 32 s. The third number of each entry is the seventh for Triad.
Audio DailyTheme() {  // F major, light steps
    std::vector<std::vector<int>> bars;
    int prog[][3] = {{53, 0, 10}, {50, 1, 0},  {58, 0, 0},  {60, 0, 10}, {53, 0, 10}, {57, 1, 0},
                     {58, 0, 0},  {60, 0, 0},  {58, 0, 11}, {60, 0, 0},  {57, 1, 0},  {50, 1, 0},
                     {58, 0, 0},  {60, 0, 10}, {53, 0, 0},  {53, 0, 0}};
    for (auto& c : prog) bars.push_back(Triad(c[0], c[1], c[2]));
    return RenderPiece({22050, 2, 120, bars, {65, 67, 69, 70, 72, 74, 76, 77, 79}, 2, true, 0.2f, Piece::Plucks});
}

// A bar lasts 3.33 s here, but the 12 of them together make 40 s. Adding or removing a single bar
// would break the half-second rule.
Audio NightTheme() {  // A minor, sparse and wide
    std::vector<std::vector<int>> bars;
    int prog[][2] = {{57, 1}, {53, 0}, {60, 0}, {55, 0}, {57, 1}, {53, 0},
                     {52, 1}, {52, 0}, {53, 0}, {55, 0}, {57, 1}, {57, 1}};
    for (auto& c : prog) bars.push_back(Triad(c[0], c[1], 10 + c[1]));
    return RenderPiece({44100, 1, 72, bars, {69, 71, 72, 74, 76, 79, 81, 84}, 3, false, 0.5f, Piece::Bells});
}

Audio EndingTheme() {  // C major, warm
    std::vector<std::vector<int>> bars;
    int prog[][2] = {{60, 0}, {55, 0}, {57, 1}, {53, 0}, {60, 0}, {55, 0}, {53, 0}, {55, 0},
                     {57, 1}, {52, 1}, {53, 0}, {60, 0}, {53, 0}, {55, 0}, {60, 0}, {60, 0}};
    for (auto& c : prog) bars.push_back(Triad(c[0], c[1]));
    return RenderPiece({22050, 1, 80, bars, {64, 65, 67, 69, 71, 72, 74, 76, 77, 79}, 4, false, 0.4f, Piece::Bells});
}

// Effects.
Audio Silence(int rate, int channels, float seconds) {
    return {rate, std::vector<std::vector<float>>(channels, std::vector<float>(static_cast<size_t>(seconds * rate)))};
}

// Adds a voice to each channel alike. Unlike Track::Add it stops at the end of the buffer instead
// of wrapping, which suits sounds played once. It calls gen once per frame in rising order, and
// SlidingDoor relies on that.
template <class Gen>
void Mix(Audio& a, float start, float length, Gen gen) {
    size_t first = static_cast<size_t>(start * a.rate);
    for (size_t i = 0; i < static_cast<size_t>(length * a.rate) && first + i < a.Frames(); ++i) {
        float v = gen(static_cast<float>(i) / a.rate);
        for (auto& ch : a.channels) ch[first + i] += v;
    }
}

// The same scaling as Track::Finish for a plain Audio: one factor for the channels together, with
// a floor against silence.
Audio Normalized(Audio a, float peak) {
    float m = 1e-6f;
    for (const auto& ch : a.channels)
        for (float v : ch) m = std::max(m, std::fabs(v));
    for (auto& ch : a.channels)
        for (float& v : ch) v *= peak / m;
    return a;
}

Audio Sparkle() {
    Audio a = Silence(44100, 1, 1.4f);
    int notes[] = {88, 92, 95, 100};
    // The notes enter 70 ms apart, and each is shortened by its own delay so that it runs exactly
    // to the end of the buffer.
    for (int i = 0; i < 4; ++i) Mix(a, i * 0.07f, 1.4f - i * 0.07f, Bell(NoteHz(notes[i]), 0.5f, 0.35f));
    return Normalized(a, 0.8f);
}

// Noise shaped by a periodic swell: the loop's end meets its start.
Audio NoiseLoop(int rate, int channels, float seconds, float cutoff, float swells, uint64_t seed) {
    Audio a = Silence(rate, channels, seconds);
    for (size_t c = 0; c < a.channels.size(); ++c) {
        // Each channel gets its own noise: a stereo loop with seed 11 uses 11 and 12.
        Rng rng(seed + c);
        std::vector<float>& ch = a.channels[c];
        std::vector<float> white(ch.size());
        for (float& v : white) v = rng.Range(-1, 1);
        // The smoothing factor of a one-pole low-pass. A cutoff of 700 at 22050 frames a second
        // gives k of about 0.18; a lower cutoff gives a smaller k and a duller sound.
        float low = 0, k = 1 - std::exp(-2 * kPi * cutoff / rate);
        // The second pass over the same noise starts with the filter as the loop's end left it, so
        // frame 0 follows on from the last frame.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < ch.size(); ++i) {
                low += (white[i] - low) * k;
                ch[i] = low;
            }
        for (size_t i = 0; i < ch.size(); ++i) {
            // The squared sine repeats whenever phase grows by 1, so swells must be a whole number
            // for the ends to meet. The gain moves between 0.25 and 1, with the second channel
            // 0.15 of a swell ahead.
            float phase = static_cast<float>(i) / ch.size() * swells + c * 0.15f;
            float s = std::sin(kPi * phase);
            ch[i] *= 0.25f + 0.75f * s * s;
        }
    }
    return Normalized(a, 0.6f);
}

Audio SchoolChime() {
    Audio a = Silence(44100, 1, 3.4f);
    int notes[] = {79, 76, 77, 72};
    // The last note starts at 1.65 s and has 1.75 s left to ring.
    for (int i = 0; i < 4; ++i) Mix(a, i * 0.55f, 3.4f - i * 0.55f, Bell(NoteHz(notes[i]), 0.5f, 1.1f));
    return Normalized(a, 0.8f);
}

Audio Footsteps() {
    Audio a = Silence(22050, 1, 1.6f);
    Rng rng(5);
    for (int i = 0; i < 4; ++i) {
        // 2205 samples are 0.1 s at this rate, the length each step is mixed for. The generator
        // runs on from step to step, so the four steps do not sound identical.
        std::vector<float> n(2205);
        float low = 0;
        for (float& v : n) {
            low += (rng.Range(-1, 1) - low) * 0.08f;
            v = low;
        }
        Mix(a, 0.1f + i * 0.36f, 0.1f, [n](float t) {
            size_t k = std::min(n.size() - 1, static_cast<size_t>(t * 22050));
            return n[k] * std::exp(-t / 0.025f) + 0.3f * std::sin(2 * kPi * 90 * t) * std::exp(-t / 0.03f);
        });
    }
    return Normalized(a, 0.8f);
}

Audio SlidingDoor() {
    Audio a = Silence(22050, 1, 1.0f);
    Rng rng(6);
    float low = 0;
    // The generator keeps its filter state in low between calls, hence the capture by reference.
    // The filter opens from 0.02 to about 0.058 as the door moves, and the sine arch fades the
    // noise in and out.
    Mix(a, 0, 0.75f, [&](float t) {
        low += (rng.Range(-1, 1) - low) * (0.02f + 0.05f * t);
        return low * std::sin(kPi * t / 0.75f);
    });
    // The thud of the door comes just as the sliding noise has faded.
    Mix(a, 0.74f, 0.25f, [](float t) { return 0.6f * std::sin(2 * kPi * 180 * t) * std::exp(-t / 0.03f); });
    return Normalized(a, 0.7f);
}

// Two short bells 80 ms apart. A higher second note gives a rising signal, as for SUBMIT.WAV, and
// a lower one a falling signal, as for CANCEL.WAV.
Audio Chime(int from, int to) {
    Audio a = Silence(22050, 1, 0.35f);
    Mix(a, 0, 0.35f, Bell(NoteHz(from), 0.5f, 0.12f));
    Mix(a, 0.08f, 0.27f, Bell(NoteHz(to), 0.5f, 0.12f));
    return Normalized(a, 0.6f);
}

// Voices: espeak-ng reads the kana; without it, a soft tone as long as the line.
struct Speaker {
    // Matches the letter in the second column of the voices table.
    char letter;
    const char* voice;
    const char* pitch;
    const char* speed;
    // The pitch ToneVoice uses when espeak-ng is not there.
    int toneMidi;
};
const Speaker kSpeakers[] = {
    {'A', "ja+f2", "72", "165", 76},
    {'C', "ja+f4", "50", "150", 72},
    {'D', "ja+m3", "35", "160", 57},
    {'L', "ja+f1", "62", "135", 74},
};

// An unknown letter is an error rather than a default voice. It surfaces when the voice job runs,
// not while the table is read.
const Speaker& SpeakerOf(char letter) {
    for (const Speaker& s : kSpeakers)
        if (s.letter == letter) return s;
    throw std::runtime_error(std::string("no speaker ") + letter);
}

// The environment espeak-ng runs in: the caller's PATH and a fixed locale, nothing else, so that
// neither a voice folder under HOME nor ESPEAK_DATA_PATH nor the caller's locale shapes the voices.
class SpeakerEnvironment {
public:
    SpeakerEnvironment() {
        const char* path = std::getenv("PATH");
        strings_ = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "LC_ALL=C.UTF-8"};
        // The pointers are taken once strings_ is complete, since a later change to it could move
        // the text. The list ends with a null pointer, as a process environment must. Use the
        // object in place: a copy's pointers would still lead to the first object's strings.
        for (std::string& v : strings_) pointers_.push_back(v.data());
        pointers_.push_back(nullptr);
    }
    char** Get() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Runs espeak-ng with an argument vector and the text (UTF-8) on its standard input; nothing goes
// through a shell. Answers false when espeak-ng is not there or fails.
bool Speak(const Speaker& sp, const std::string& text, std::vector<unsigned char>& wave) {
    // Built once on first use and then shared by the calling threads, which only pass it on.
    static SpeakerEnvironment environment;
    wave.clear();
    // Close-on-exec, so that a child spawned by another thread meanwhile cannot hold our pipe
    // ends open (espeak-ng would then wait for the end of its input for ever).
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipes as its standard input and output. Descriptors made by dup2 do not
    // inherit close-on-exec, so these two survive the start of espeak-ng.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    // The option -b 1 declares the input as UTF-8, and --stdout sends the WAV data to the pipe
    // instead of the sound device.
    const char* argv[] = {"espeak-ng", "-b", "1", "-v", sp.voice, "-p", sp.pitch, "-s", sp.speed, "--stdout", nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, const_cast<char**>(argv), environment.Get());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must let go of the child's ends. While it held out[1] itself, the read loop below
    // would never see the end of the output.
    close(in[0]), close(out[1]);
    if (rc != 0) {
        close(in[1]), close(out[0]);
        return false;
    }
    // The lines are short, far below a pipe's buffer, so writing first cannot block.
    std::string line = text + "\n";
    bool wrote = write(in[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Closing the pipe marks the end of the text; espeak-ng would otherwise keep waiting for more
    // input.
    close(in[1]);
    unsigned char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        wave.insert(wave.end(), buf, buf + n);
    }
    close(out[0]);
    int status = 0;
    // Waits only after the output has been read, because a child blocked on a full pipe would
    // never exit. A signal during the wait just repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program that cannot be started may also appear as a child with a non-zero exit status, so
    // a successful spawn alone proves nothing.
    return wrote && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !wave.empty();
}

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. The three bytes
// of "あ" count as 1; spaces and punctuation count too.
size_t KanaCount(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

Audio ToneVoice(const Speaker& sp, const std::string& text) {
    // Ten characters give 0.3 + 1.3 = 1.6 s.
    float seconds = 0.3f + 0.13f * KanaCount(text);
    Audio a = Silence(22050, 1, seconds);
    float hz = NoteHz(sp.toneMidi);
    Mix(a, 0, seconds, [=](float t) {
        // Held until 0.2 s before the end and released over that time, so the tone reaches zero as
        // the buffer ends.
        float e = Envelope(t, 0.05f, seconds - 0.2f, 0.2f);
        float wobble = 1 + 0.02f * std::sin(2 * kPi * 5 * t);
        return e * (std::sin(2 * kPi * hz * wobble * t) + 0.3f * std::sin(4 * kPi * hz * wobble * t));
    });
    return Normalized(a, 0.5f);
}

// Whether espeak-ng speaks is asked once a build, so the voices are all spoken or all tones: a line
// that fails while espeak-ng is there stops the build rather than leaving one tone among the voices.
bool SpeakerPresent() {
    // A static local is initialised once, and other threads arriving meanwhile wait for it. The
    // trial word is therefore spoken once and the message printed once.
    static const bool present = [] {
        std::vector<unsigned char> wave;
        bool yes = Speak(kSpeakers[0], "あ", wave);
        std::printf("voices: %s\n", yes ? "spoken by espeak-ng" : "tones (espeak-ng is not there)");
        return yes;
    }();
    return present;
}

Audio VoiceLine(char letter, const std::string& kana) {
    const Speaker& sp = SpeakerOf(letter);
    if (!SpeakerPresent()) return ToneVoice(sp, kana);
    std::vector<unsigned char> wave;
    // Tries up to three times before giving up; Speak empties wave at the start of each attempt.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (Speak(sp, kana, wave)) return Normalized(ParseWaveImage(wave), 0.8f);
    throw std::runtime_error("espeak-ng failed to speak \"" + kana + "\"");
}

// Stores the function, not its result: make runs inside the job, so the sound is rendered on
// whichever thread runs it.
SoundJob Ogg(const std::string& name, Audio (*make)(), float quality) {
    return {false, name, [make, quality](const std::string& path) { WriteOggVorbis(path, make(), quality); }};
}

}  // namespace

// Only lists the jobs; rendering and writing happen when each one is run. A malformed line in
// voicesTable throws here, before the list is returned.
std::vector<SoundJob> TitleSounds(const std::string& voicesTable) {
    std::vector<SoundJob> jobs = {
        Ogg("bgm/BGM01.ogg", TitleTheme, 0.4f),
        Ogg("bgm/BGM02.ogg", DailyTheme, 0.4f),
        Ogg("bgm/BGM03.ogg", NightTheme, 0.4f),
        Ogg("bgm/BGM04.ogg", EndingTheme, 0.4f),
        Ogg("se/INS02.ogg", Sparkle, 0.5f),
        Ogg("se/BELL01.ogg", SchoolChime, 0.4f),
        Ogg("se/STEP01.ogg", Footsteps, 0.4f),
        Ogg("se/DOOR01.ogg", SlidingDoor, 0.4f),
        // The looping effects last whole half-second blocks too (1.5 s is shorter than the first fill).
        Ogg(
            "se/WAVE01.ogg", [] { return NoiseLoop(22050, 2, 1.5f, 700, 1, 11); }, 0.3f),
        Ogg(
            "se/WIND01.ogg", [] { return NoiseLoop(22050, 1, 3.0f, 400, 2, 13); }, 0.3f),
    };
    jobs.push_back({true, "SUBMIT.WAV", [](const std::string& path) { WriteWave(path, Chime(84, 91)); }});
    jobs.push_back({true, "CANCEL.WAV", [](const std::string& path) { WriteWave(path, Chime(79, 72)); }});
    std::istringstream lines(voicesTable);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A line is a name, a tab, one letter, a tab and the kana. For a 4-character name a is 4
        // and b must be 6, so the test below also rejects a missing second tab or a longer speaker
        // field. Further tabs stay in the text.
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b != a + 2) throw std::runtime_error("bad voice line: " + line);
        std::string name = line.substr(0, a), kana = line.substr(b + 1);
        char letter = line[a + 1];
        // Copies letter and kana into the job, since line is gone by the time the job runs.
        jobs.push_back({false, "voice/" + name + ".ogg", [letter, kana](const std::string& path) {
                            WriteOggVorbis(path, VoiceLine(letter, kana), 0.3f);
                        }});
    }
    return jobs;
}

}  // namespace demo
