#pragma once
// The mark the displays leave on an engine record they read (a spectrum record, a history ring,
// an analyser): each read stamps the time, and the record's writer can ask whether anyone looked
// at it lately, so that work done only for the displays can be left out while none shows it.
// Lock-free and allocation-free on both sides: an audio thread may ask, any thread may mark.
#include <time.h>

#include <atomic>
#include <cstdint>

class DisplayWatch {
public:
    // A display that read within this time still counts as watching (the window refreshes at
    // least a few times a second, a web client polls about as often).
    static constexpr int64_t kWatchNs = 2'000'000'000;

    // Readers: a display read the record now.
    void MarkRead() { stamp_.store(Now(), std::memory_order_relaxed); }
    // Writer: whether a display read the record within kWatchNs.
    bool Watched() const {
        const int64_t t = stamp_.load(std::memory_order_relaxed);
        return t != 0 && Now() - t < kWatchNs;
    }
    // The coarse monotonic clock the stamps use (nanoseconds; never 0 once the system runs).
    static int64_t Now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec + 1;
    }

private:
    std::atomic<int64_t> stamp_{0};
};
