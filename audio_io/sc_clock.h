#pragma once
// Time source of the sound layer: the monotonic clock in nanoseconds, and the sleeps that the
// device manager's waits use. Both can be replaced as a pair (tests drive time by hand).
#include <cstdint>

struct ScClock {
    int64_t (*now_ns)();          // monotonic nanoseconds
    void (*sleep_ns)(int64_t ns); // sleeps about ns nanoseconds
};

// Nanoseconds of CLOCK_MONOTONIC (or of the installed clock).
int64_t sc_now_ns();
// Sleeps through the installed clock.
void sc_sleep_ms(int ms);
// Installs a clock; null restores the monotonic clock.
void sc_set_clock(const ScClock* clock);
// True while the monotonic clock is in use (timed semaphore waits use real time only then).
bool sc_clock_is_real();
