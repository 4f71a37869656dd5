/*
 * Keeps a worker's busy and total times in a ring and turns the newest of them into a load share.
 * Add stores the two values first and moves index on last; ring_share_estimate starts from that
 * index and walks backwards, so neither side takes a lock.
 */
#include "dsp/common/ring_share_estimate.h"

void WorkerTimingRing::Add(float busyTime, float totalTime) {
    int i = index.load(std::memory_order_relaxed);
    if (i < 0 || i >= kEntries) i = 0;
    busy[i].store(busyTime, std::memory_order_relaxed);
    total[i].store(totalTime, std::memory_order_relaxed);
    // The release store pairs with the acquire load in ring_share_estimate: a reader that sees the
    // new index also sees this entry's values.
    index.store((i + 1) % kEntries, std::memory_order_release);
}

void ring_share_estimate(const WorkerTimingRing& ring, float* out, float* outTotal) {
    constexpr int kSamples = 5;
    constexpr double kStep = 1e9;
    double samples[kSamples];
    int taken = 0;
    double busySum = 0.0, idleSum = 0.0;  // both start at 0: an empty ring reads idle
    int i = ring.index.load(std::memory_order_acquire);
    if (i < 0 || i >= WorkerTimingRing::kEntries) i = 0;
    for (int n = 0; n < WorkerTimingRing::kEntries && taken < kSamples; ++n) {
        i = (i + WorkerTimingRing::kEntries - 1) % WorkerTimingRing::kEntries;
        const double busy = ring.busy[i].load(std::memory_order_relaxed);
        const double idle = double(ring.total[i].load(std::memory_order_relaxed)) - busy;
        if (!(busy > 0.0) && !(idle > 0.0)) continue;
        busySum += busy;
        idleSum += idle;
        // A sample each time the time walked passes another second.
        if (busySum + idleSum > kStep * (taken + 1)) samples[taken++] = busySum / (busySum + idleSum);
    }
    const double sum = busySum + idleSum;
    const double e = taken == kSamples ? samples[kSamples - 1] : (sum > 0.0 ? busySum / sum : 0.0);
    double recent = e;
    for (int j = taken - 1; j >= 0; --j) {
        // With e = 0.5, sample 0 may lie between 0.425 and 0.575, but sample 4 only between 0.465
        // and 0.535.
        if (samples[j] < (0.85 + 0.02 * j) * e || samples[j] > (1.15 - 0.02 * j) * e) {
            recent = samples[0];
            break;
        }
    }
    if (out) *out = static_cast<float>(recent);
    if (outTotal) *outTotal = static_cast<float>(e);
}
