// Load figures from a worker's timing ring (nanoseconds).
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/common/ring_share_estimate.h"

namespace {

struct Share {
    float out = -1.0f, total = -1.0f;
};

Share estimate(const WorkerTimingRing& ring) {
    Share s;
    ring_share_estimate(ring, &s.out, &s.total);
    return s;
}

TEST(RingShareEstimate, EmptyRingReadsZero) {
    WorkerTimingRing ring;
    const Share s = estimate(ring);
    EXPECT_EQ(s.out, 0.0f);
    EXPECT_EQ(s.total, 0.0f);
}

// 256 runs of 4 ms busy and 1 ms idle read 0.80: no starting seconds weigh against the history.
TEST(RingShareEstimate, EightyPercentBusyReadsPointEight) {
    WorkerTimingRing ring;
    for (int i = 0; i < 256; ++i) ring.Add(4e6f, 5e6f);
    const Share s = estimate(ring);
    EXPECT_NEAR(s.out, 0.80f, 0.01f);
    EXPECT_EQ(s.out, s.total);
    // Over several seconds (five samples taken) the same.
    WorkerTimingRing longer;
    for (int i = 0; i < 256; ++i) longer.Add(0.24e8f, 0.3e8f);
    const Share l = estimate(longer);
    EXPECT_NEAR(l.out, 0.80f, 0.01f);
    EXPECT_EQ(l.out, l.total);
}

TEST(RingShareEstimate, EntriesWithoutTimeSkipped) {
    WorkerTimingRing ring;
    ring.Add(1e8f, 4e8f);
    ring.Add(0.0f, 0.0f);
    ring.Add(3e8f, 4e8f);
    const Share s = estimate(ring);
    EXPECT_NEAR(s.out, 0.5f, 1e-6);
}

// A load that changed: the last second disagrees with the longer history, so out follows the
// most recent second while out_total keeps the share over the five seconds walked.
TEST(RingShareEstimate, InconsistentHistorySplitsTheFigures) {
    WorkerTimingRing ring;
    for (int i = 0; i < 100; ++i) ring.Add(0.1e8f, 1e8f);  // long idle past
    for (int i = 0; i < 10; ++i) ring.Add(0.8e8f, 1e8f);   // the last second busy
    const Share s = estimate(ring);
    // Sample 0 is taken once the walk passes 1e9: the busy second and one idle block.
    EXPECT_NEAR(s.out, (8e8 + 1e7) / 1.1e9, 1e-3);
    EXPECT_NEAR(s.total, (8e8 + 41e7) / 5.1e9, 1e-3) << "the fifth sample ends the walk";
    EXPECT_GT(s.out, 2.0f * s.total);
}

}  // namespace
