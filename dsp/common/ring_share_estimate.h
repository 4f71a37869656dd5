#pragma once
// Load figure of one worker thread from its timing ring: the share of the time the thread was
// busy, taken over the most recent entries.
#include <atomic>
#include <cstdint>

// 256 entries of paired sums (busy time, total time; any unit, 1e9 per second is usual) written
// by one worker thread; index is the next entry to write. Read by the engine without a lock, so
// every value is an atomic.
struct WorkerTimingRing {
    static constexpr int kEntries = 256;
    std::atomic<float> busy[kEntries] = {};
    std::atomic<float> total[kEntries] = {};
    std::atomic<int32_t> index{0};

    // Writer: one entry, then the index moves on.
    void Add(float busyTime, float totalTime);
};

// The busy share of the worker over its ring. Walks back from the newest entry summing the busy
// and the idle time (total - busy) of every entry with either above 0, both sums starting at 0.
// Each time the time walked passes another 1e9 (a second) the share so far is taken as a sample;
// the walk stops at the fifth, which is then the result e, else e is the share over the whole
// walk (0 for an empty ring). When a sample j lies outside (0.85 + 0.02 j) .. (1.15 - 0.02 j)
// times e, the load has changed: out takes the share of the most recent second (sample 0) while
// outTotal keeps e; otherwise both are e.
void ring_share_estimate(const WorkerTimingRing& ring, float* out, float* outTotal);
