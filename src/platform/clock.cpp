#include "platform/clock.h"

#include <ctime>

namespace platform {
namespace {
SystemClock g_systemClock;
Clock* g_active = &g_systemClock;
}  // namespace

uint32_t SystemClock::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

Clock& ActiveClock() { return *g_active; }

void SetActiveClock(Clock* clock) { g_active = clock ? clock : &g_systemClock; }

bool ActiveClockIsVirtual() { return dynamic_cast<VirtualClock*>(g_active) != nullptr; }

uint32_t TickCount() { return g_active->NowMs(); }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_active) { g_active = &clock; }

ScopedClock::~ScopedClock() { g_active = previous_; }

}  // namespace platform
