#pragma once
#include <cstdint>

namespace platform {

// A millisecond counter that wraps at 2^32 like the system timer.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t NowMs() = 0;
};

// Monotonic time since an arbitrary start, truncated to 32 bits.
class SystemClock : public Clock {
public:
    uint32_t NowMs() override;
};

// Time that moves only when told to; the playback driver and tests use it.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(uint32_t start = 0) : now_(start) {}
    uint32_t NowMs() override { return now_; }
    void Advance(uint32_t ms) { now_ += ms; }
    void Set(uint32_t ms) { now_ = ms; }

private:
    uint32_t now_;
};

// The clock every engine timer reads. Defaults to a SystemClock.
Clock& ActiveClock();
// Installs a clock (not owned); null restores the system clock.
void SetActiveClock(Clock* clock);
bool ActiveClockIsVirtual();

// Shorthand for ActiveClock().NowMs().
uint32_t TickCount();

// Scoped replacement of the active clock, for tests.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// A wall-clock date and time in the local time zone, as a save slot stores it.
struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1 to 12
    uint16_t dayOfWeek = 0;  // 0 Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// The local date and time now, or the fixed one a test installed.
LocalTime LocalTimeNow();
// Makes LocalTimeNow answer *fixed (copied) until called with null, for tests.
void SetFixedLocalTime(const LocalTime* fixed);

}  // namespace platform
