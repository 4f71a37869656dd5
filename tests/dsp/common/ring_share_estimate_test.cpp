// Load figures from a worker's timing ring, the metering level and the loudness meter.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/common/ring_share_estimate.h"
#include "dsp/loudness/metering.h"
#include "dsp/loudness/r128.h"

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

TEST(MeteringReadLevel, RmsOfTheSumsAndFill) {
    Metering m;
    float fill = -1.0f;
    EXPECT_EQ(m.ReadLevel(&fill), 0.0f);
    EXPECT_EQ(fill, -1.0f) << "left alone while empty";
    // Six sums of 1024 samples each at amplitude 5869.854 (power 5869.854^2 per sample).
    const double p = 5869.854 * 5869.854 * 1024.0;
    for (int i = 0; i < 6; ++i) m.sums[i] = p;
    m.sumCount = 6;
    EXPECT_NEAR(m.ReadLevel(&fill), 1.0f, 1e-5);
    EXPECT_NEAR(fill, 0.1f, 1e-6);
}

TEST(R128Meter, SteadyToneIntegratesToItsLoudness) {
    R128 r;
    float integrated = r.UpdateIntegrated(R128::kBins + 1);
    EXPECT_EQ(integrated, -99.0f);
    // Mean square 0.01: -0.691 + 10 log10(0.01) = -20.691 LUFS.
    for (int i = 0; i < 100; ++i) r.AddBlockPower(0.01);
    EXPECT_NEAR(r.momentary.load(), -20.691f, 0.01f);
    EXPECT_NEAR(r.shortTerm3s.load(), -20.691f, 0.01f);
    EXPECT_EQ(r.shortTerm30s.load(), -99.0f) << "not 30 s yet";
    for (int k = 0; k < 3; ++k) integrated = r.UpdateIntegrated(R128::kBins / 2 + 1);
    EXPECT_NEAR(integrated, -20.691f, 0.06f);
    // Quiet passages more than 10 LU below are gated out.
    for (int i = 0; i < 100; ++i) r.AddBlockPower(0.00001);
    for (int k = 0; k < 4; ++k) integrated = r.UpdateIntegrated(R128::kBins / 2 + 1);
    EXPECT_NEAR(integrated, -20.691f, 0.3f);
}

// A reset from the interface starts the integration afresh at the next step; the short-term
// figures, kept by the collect loop, go on.
TEST(R128Meter, InterfaceResetRestartsTheIntegration) {
    R128 r;
    for (int i = 0; i < 100; ++i) r.AddBlockPower(0.01);
    float integrated = -99.0f;
    for (int k = 0; k < 3; ++k) integrated = r.UpdateIntegrated(R128::kBins / 2 + 1);
    ASSERT_NEAR(integrated, -20.691f, 0.06f);
    gui_reset_loudness_meter(&r);
    gui_reset_loudness_meter(nullptr);
    for (int k = 0; k < 3; ++k) integrated = r.UpdateIntegrated(R128::kBins / 2 + 1);
    EXPECT_EQ(integrated, -99.0f);
    EXPECT_NEAR(r.momentary.load(), -20.691f, 0.01f);
    // New blocks after the reset are integrated alone.
    for (int i = 0; i < 100; ++i) r.AddBlockPower(0.001);
    for (int k = 0; k < 3; ++k) integrated = r.UpdateIntegrated(R128::kBins / 2 + 1);
    // Without the reset the loud blocks would hold it near -23 LUFS; the first windows after the
    // change still overlap the loud blocks, so it lies a little above -30.7.
    EXPECT_GT(integrated, -31.0f);
    EXPECT_LT(integrated, -29.5f);
}

}  // namespace
