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

// Walks back from the newest entry summing both values. Each time the total passes another 1e9
// it takes the busy share so far as a sample (at most five). The estimate is the share of the
// longest window whose samples agree with one another: sample j must lie within
// (0.85 + 0.02 j) .. (1.15 - 0.02 j) times the last sample taken, else the estimate stays with the
// shorter window before it. With less than 1e9 in the ring the share of all of it is taken; an
// empty ring gives 0. Writes the estimate to both outputs.
void ring_share_estimate(const WorkerTimingRing& ring, float* first, float* second);
