// Load figures from a worker's timing ring.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/common/ring_share_estimate.h"

namespace {

TEST(RingShareEstimate, EmptyRingIsIdle) {
    WorkerTimingRing ring;
    float a = -1, b = -1;
    ring_share_estimate(ring, &a, &b);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(RingShareEstimate, SteadyShareOverManySeconds) {
    WorkerTimingRing ring;
    for (int i = 0; i < 300; ++i) ring.Add(0.25e8f, 1e8f);  // 0.1 s blocks, a quarter busy
    float a = 0, b = 0;
    ring_share_estimate(ring, &a, &b);
    EXPECT_NEAR(a, 0.25f, 1e-4);
    EXPECT_EQ(a, b);
}

TEST(RingShareEstimate, ShortHistoryUsesAllOfIt) {
    WorkerTimingRing ring;
    ring.Add(1e8f, 4e8f);
    ring.Add(3e8f, 4e8f);
    float a = 0, b = 0;
    ring_share_estimate(ring, &a, &b);
    EXPECT_NEAR(a, 0.5f, 1e-6);
}

TEST(RingShareEstimate, ChangedLoadKeepsTheRecentWindow) {
    WorkerTimingRing ring;
    for (int i = 0; i < 100; ++i) ring.Add(0.1e8f, 1e8f);  // long idle past
    for (int i = 0; i < 10; ++i) ring.Add(0.8e8f, 1e8f);   // the last second busy
    float a = 0, b = 0;
    ring_share_estimate(ring, &a, &b);
    EXPECT_NEAR(a, 0.8f, 0.01f) << "the older, idler seconds disagree with the last one";
}

}  // namespace
