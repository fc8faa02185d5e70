/*
 * Keeps a pointer to the clock that TickCount reads, the built-in monotonic clock until another is
 * installed, and a separate switch that freezes the wall-clock date. Installed clocks are
 * borrowed, so one must live as long as it is active.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {
namespace {
SystemClock g_systemClock;
bool g_localTimeFixed = false;
LocalTime g_fixedLocalTime;
Clock* g_active = &g_systemClock;
}  // namespace

uint32_t SystemClock::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is made in 64 bits and cut to 32 only on return: 4294967 s and 296 ms make
    // 4294967296, which comes back as 0.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

Clock& ActiveClock() { return *g_active; }

void SetActiveClock(Clock* clock) { g_active = clock ? clock : &g_systemClock; }

bool ActiveClockIsVirtual() { return dynamic_cast<VirtualClock*>(g_active) != nullptr; }

uint32_t TickCount() { return g_active->NowMs(); }

LocalTime LocalTimeNow() {
    if (g_localTimeFixed) return g_fixedLocalTime;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    LocalTime out;
    out.year = static_cast<uint16_t>(local.tm_year + 1900);
    out.month = static_cast<uint16_t>(local.tm_mon + 1);
    out.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    out.day = static_cast<uint16_t>(local.tm_mday);
    out.hour = static_cast<uint16_t>(local.tm_hour);
    out.minute = static_cast<uint16_t>(local.tm_min);
    out.second = static_cast<uint16_t>(local.tm_sec);
    out.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return out;
}

void SetFixedLocalTime(const LocalTime* fixed) {
    g_localTimeFixed = fixed != nullptr;
    if (fixed) g_fixedLocalTime = *fixed;
}

// Scopes nest, each restoring the clock it found, so they must end in reverse order.
ScopedClock::ScopedClock(Clock& clock) : previous_(g_active) { g_active = &clock; }

ScopedClock::~ScopedClock() { g_active = previous_; }

}  // namespace platform
