/*
 * Sends time reads and sleeps through one atomic pointer to a pair of functions, the monotonic
 * clock until sc_set_clock installs another.
 */
#include "audio_io/sc_clock.h"

#include <atomic>
#include <ctime>

namespace {

int64_t monotonic_now() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void monotonic_sleep(int64_t ns) {
    if (ns <= 0) return;
    timespec ts{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    // The remaining time is written back into ts, so an interrupted sleep continues with the rest
    // instead of starting over.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
    }
}

const ScClock kMonotonic{monotonic_now, monotonic_sleep};
std::atomic<const ScClock*> g_clock{&kMonotonic};

}  // namespace

int64_t sc_now_ns() { return g_clock.load(std::memory_order_acquire)->now_ns(); }

void sc_sleep_ms(int ms) { g_clock.load(std::memory_order_acquire)->sleep_ns(static_cast<int64_t>(ms) * 1000000LL); }

// Only the pointer is kept, so an installed clock must outlive its use.
void sc_set_clock(const ScClock* clock) { g_clock.store(clock ? clock : &kMonotonic, std::memory_order_release); }

bool sc_clock_is_real() { return g_clock.load(std::memory_order_acquire) == &kMonotonic; }
