#include "dsp/common/ring_share_estimate.h"

void WorkerTimingRing::Add(float busyTime, float totalTime) {
    int i = index.load(std::memory_order_relaxed);
    if (i < 0 || i >= kEntries) i = 0;
    busy[i].store(busyTime, std::memory_order_relaxed);
    total[i].store(totalTime, std::memory_order_relaxed);
    index.store((i + 1) % kEntries, std::memory_order_release);
}

void ring_share_estimate(const WorkerTimingRing& ring, float* first, float* second) {
    constexpr int kSamples = 5;
    constexpr double kStep = 1e9;
    double samples[kSamples];
    int taken = 0;
    double busySum = 0.0, totalSum = 0.0;
    int i = ring.index.load(std::memory_order_acquire);
    for (int n = 0; n < WorkerTimingRing::kEntries && taken < kSamples; ++n) {
        i = (i + WorkerTimingRing::kEntries - 1) % WorkerTimingRing::kEntries;
        const double b = ring.busy[i].load(std::memory_order_relaxed);
        const double t = ring.total[i].load(std::memory_order_relaxed);
        if (!(t > 0.0) || !(b >= 0.0)) continue;
        busySum += b;
        totalSum += t;
        while (taken < kSamples && totalSum >= kStep * (taken + 1)) samples[taken++] = busySum / totalSum;
    }
    double estimate = 0.0;
    if (taken == 0) {
        estimate = totalSum > 0.0 ? busySum / totalSum : 0.0;
    } else {
        // The longest window whose shorter windows agree with it.
        estimate = samples[0];
        for (int last = 1; last < taken; ++last) {
            bool agree = true;
            for (int j = 0; j <= last && agree; ++j) {
                const double lo = (0.85 + 0.02 * j) * samples[last];
                const double hi = (1.15 - 0.02 * j) * samples[last];
                agree = samples[j] >= lo && samples[j] <= hi;
            }
            if (!agree) break;
            estimate = samples[last];
        }
    }
    const float e = static_cast<float>(estimate);
    if (first) *first = e;
    if (second) *second = e;
}
