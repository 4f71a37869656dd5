/*
 * Checks the arithmetic helpers behind the low-latency AGC stages by calling them directly, with
 * no engine or worker involved. The tables cover the merging of band gains, the decision for an
 * extra band and the placement lookups. The buffer tests then run the boost, its meters and the
 * interleaving over small frames. Those buffers are planar, the second channel starting kStride
 * floats after the first, and each test builds its own data, so the order of the tests does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/low_latency_stages_agc.h"

namespace {

// The boost and the interleaving take no stride argument, so this must equal the channel distance
// they assume; otherwise the second channel's samples would be looked for in the wrong place.
constexpr int kStride = 4224;

TEST(LowLatencyAgcBandGain, MergeCountsOverOneAndFourBands) {
    // The gains of bands 1 to 3 are 3, 4 and 12 so that the root of the summed squares comes out
    // whole: 25 gives 5 and 169 gives 13.
    const float g[9] = {0.5f, 3.0f, 4.0f, 12.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    struct Row {
        int k, merge;
        float expected;
    };
    // A negative merge changes band 1 only, which then combines bands 1 to -merge - 1: -3 reaches
    // band 2 and -4 reaches band 3, while bands 2 and 3 keep their own gains.
    const Row rows[] = {
        {0, 0, 0.5f},   {1, 0, 3.0f},  {2, 0, 4.0f},   {3, 0, 12.0f},  // no merge: own gains
        {0, -3, 0.5f},  {1, -3, 5.0f}, {2, -3, 4.0f},  {3, -3, 12.0f},  // band 1: sqrt(9 + 16)
        {1, -4, 13.0f},                                                // sqrt(9 + 16 + 144)
        {0, -1, 0.5f},  {1, -1, 3.0f}, {2, -1, 4.0f},                  // empty sum keeps gain[1]
        {1, -2, 3.0f},                                                 // sum over gain[1] alone
    };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(low_latency_agc_band_gain(g, r.k, r.merge), r.expected) << "k " << r.k << " x " << r.merge;
}

TEST(LowLatencyAgcBandGain, FarNegativeMergeStaysWithinTheNineGains) {
    // -10 is the first merge whose last band, 10 - 1 = 9, lies outside the array, so the sum has
    // to stop at band 8.
    float g[9];
    for (float& v : g) v = 1.0f;
    // Bands 1 .. 8: eight ones; a reach past the array would add whatever lies behind it.
    for (int merge : {-10, -11, -50, -1000000})
        EXPECT_FLOAT_EQ(low_latency_agc_band_gain(g, 1, merge), std::sqrt(8.0f)) << merge;
}

TEST(LowLatencyAgcExtraBand, ActivityValuesDecide) {
    struct Row {
        float a0, c0, a1, c1;
        int n;
        bool extra;
    };
    // Either condition is enough, and both comparisons are strict. 0.25 and 4.0 are exact in
    // float, so the first row really sits on the limits.
    const Row rows[] = {
        {0.25f, 4.0f, 0.25f, 4.0f, 2, false},  // at the limits: none
        {0.26f, 4.0f, 0.0f, 9.0f, 2, true},    // a above 0.25
        {0.0f, 3.9f, 0.0f, 9.0f, 2, true},     // c below 4
        {0.0f, 9.0f, 0.5f, 9.0f, 2, true},     // the second band counts
        {0.0f, 9.0f, 0.5f, 9.0f, 1, false},    // ... only when it is in use
        {0.9f, 0.0f, 0.9f, 0.0f, 0, false},    // no bands
        {0.9f, 0.0f, 0.9f, 0.0f, -3, false},
    };
    for (const Row& r : rows) {
        // The entries not named by the row hold 0 for a and 9 for c, values that cannot ask for
        // the extra band themselves.
        float a[9] = {r.a0, r.a1}, c[9] = {r.c0, r.c1, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(low_latency_agc_extra_band(a, c, r.n), r.extra) << r.a0 << " " << r.c0 << " " << r.a1 << " " << r.c1;
    }
    // n beyond nine reads only the nine entries (the last one decides here).
    float a[9] = {}, c[9] = {9, 9, 9, 9, 9, 9, 9, 9, 3.0f};
    EXPECT_TRUE(low_latency_agc_extra_band(a, c, 12));
    c[8] = 9;
    // With the ninth entry raised from 3 to 9 no entry qualifies, so a true here could only come
    // from beyond the arrays.
    EXPECT_FALSE(low_latency_agc_extra_band(a, c, 12));
}

TEST(LowLatencyAgcExtraBand, RunsOnlyWhereTheMultibandHasTheSlot) {
    // The first number must be strictly below the second: 8 of 9 is the last that fits.
    EXPECT_TRUE(low_latency_agc_extra_band_fits(4, 9));
    EXPECT_TRUE(low_latency_agc_extra_band_fits(8, 9));
    EXPECT_FALSE(low_latency_agc_extra_band_fits(9, 9));
    EXPECT_FALSE(low_latency_agc_extra_band_fits(12, 9));
}

TEST(LowLatencyPlacements, EqualizerTable) {
    struct Row {
        int v, stage, kind, hear;
    };
    // Values outside 0 to 3 give kind -1, since kind 0 is already a valid result for values 0 and
    // 1.
    const Row rows[] = {{0, 20, 0, 26}, {1, 20, 0, 26}, {2, 23, 1, 40}, {3, 22, 6, 48}, {4, 0, -1, 0}, {-1, 0, -1, 0}, {7, 0, -1, 0}};
    for (const Row& r : rows) {
        const LowLatencyPlacement p = low_latency_equalizer_place(r.v);
        EXPECT_EQ(p.stage, r.stage) << r.v;
        EXPECT_EQ(p.kind, r.kind) << r.v;
        EXPECT_EQ(p.hear, r.hear) << r.v;
    }
}

TEST(LowLatencyPlacements, BassEqAndHighsExciterTables) {
    struct Row {
        int b, h, stage, hear;
    };
    // The stage follows b and the hear number follows h, each independently. The last two rows mix
    // the values to show it: b 0 keeps stage 20 beside h 2, and b -1 clears the stage while h 0
    // still gives 28.
    const Row rows[] = {{0, 0, 20, 28}, {1, 1, 23, 41}, {2, 2, 0, 27}, {0, 2, 20, 27}, {-1, 0, 0, 28}};
    for (const Row& r : rows) {
        const LowLatencyPlacement p = low_latency_bass_eq_place(r.b, r.h);
        EXPECT_EQ(p.stage, r.stage) << r.b;
        EXPECT_EQ(p.hear, r.hear) << r.b << " " << r.h;
    }
    EXPECT_EQ(low_latency_highs_exciter_hear(0), 36);
    EXPECT_EQ(low_latency_highs_exciter_hear(1), 45);
    EXPECT_EQ(low_latency_highs_exciter_hear(2), 53);
    EXPECT_EQ(low_latency_highs_exciter_hear(3), 0);
    EXPECT_EQ(low_latency_highs_exciter_hear(-1), 0);
}

struct BoostRig {
    std::vector<float> x = std::vector<float>(2 * kStride, 0.0f);
    std::vector<float> g1 = std::vector<float>(2 * kStride, 1.0f);
    std::vector<float> g2 = std::vector<float>(2 * kStride, 1.0f);
};

TEST(LowLatencyBoost, RaisesNeverLowersAndFlipsTheDirection) {
    struct Row {
        float b, g, factor;
    };
    // b x g below 1 leaves the sample; above, the sample takes b x g.
    const Row rows[] = {{2.0f, 1.0f, 2.0f}, {0.5f, 1.0f, 1.0f}, {4.0f, 0.5f, 2.0f}, {1.5f, 0.25f, 1.0f}};
    for (const Row& r : rows) {
        BoostRig rig;
        // The ramp differs at each sample and is negative in the second channel, so a gain applied
        // to the wrong sample or a lost sign shows up.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i) rig.x[c * kStride + i] = float(i + 1) * (c ? -1.0f : 1.0f);
        for (float& v : rig.g1) v = r.g;
        for (float& v : rig.g2) v = 2.0f * r.g;  // the lower curve decides
        // The direction is the caller's state and is toggled once per call, not once per channel:
        // 0 becomes 1 here although two channels are processed.
        uint8_t dir = 0;
        low_latency_boost(rig.x.data(), rig.g1.data(), rig.g2.data(), 2, 64, r.b, dir);
        EXPECT_EQ(dir, 1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_FLOAT_EQ(rig.x[c * kStride + i], float(i + 1) * (c ? -1.0f : 1.0f) * r.factor)
                    << "b " << r.b << " g " << r.g << " c " << c << " i " << i;
        EXPECT_EQ(rig.x[64], 0.0f);  // past the frame untouched
    }
}

TEST(LowLatencyBoost, PerSampleMinimumOfTheTwoCurvesAndMeters) {
    BoostRig rig;
    // The curves cross between samples 3 and 4, so each is the lower one for half the frame and
    // the expected gains run 1, 2, 3, 4, 4, 3, 2, 1.
    for (int i = 0; i < 8; ++i) {
        rig.x[i] = 1.0f;
        rig.g1[i] = 1.0f + float(i);
        rig.g2[i] = 8.0f - float(i);
    }
    uint8_t dir = 1;
    low_latency_boost(rig.x.data(), rig.g1.data(), rig.g2.data(), 1, 8, 1.0f, dir);
    EXPECT_EQ(dir, 0);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(rig.x[i], std::max(1.0f, std::min(1.0f + i, 8.0f - i))) << i;
    // Each meter follows its own curve instead of the lower of the two, giving 5 x 2 x 0.0625 =
    // 0.625 and 4 x 2 x 0.0625 = 0.5.
    float m[2];
    low_latency_boost_meters(rig.g1.data(), rig.g2.data(), 0, 8, 2.0f, m);  // at sample 4: 5 and 4
    EXPECT_FLOAT_EQ(m[0], 5.0f * 2.0f * 0.0625f);
    EXPECT_FLOAT_EQ(m[1], 4.0f * 2.0f * 0.0625f);
}

TEST(LowLatencyInterleave, RoundTripsBothFormsAndOneChannel) {
    const int n = 37;  // not a multiple of four: the vector form's tail
    for (bool fast : {false, true}) {
        // The -99 filling marks floats that must not be written; 37 pairs end at index 73, so
        // index 74 has to keep it.
        std::vector<float> x(2 * kStride, 0.0f), pairs(2 * kStride + 8, -99.0f);
        for (int i = 0; i < n; ++i) x[i] = float(i), x[kStride + i] = -float(i) - 0.5f;
        low_latency_interleave(x.data(), 2, n, pairs.data(), fast);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(pairs[2 * i], float(i));
            ASSERT_EQ(pairs[2 * i + 1], -float(i) - 0.5f);
        }
        EXPECT_EQ(pairs[2 * n], -99.0f);
        std::vector<float> back(2 * kStride, 0.0f);
        low_latency_deinterleave(pairs.data(), back.data(), 2, n, fast);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(back[i], x[i]) << fast;
            ASSERT_EQ(back[kStride + i], x[kStride + i]) << fast;
        }
        // One channel: each sample twice, back as the mean (so unchanged).
        std::vector<float> mono(kStride, 0.0f);
        // Quarter steps are exact in float, as is the mean of two equal samples, which is why the
        // round trip can be compared for equality.
        for (int i = 0; i < n; ++i) mono[i] = 0.25f * float(i) - 3.0f;
        low_latency_interleave(mono.data(), 1, n, pairs.data(), fast);
        for (int i = 0; i < n; ++i) ASSERT_EQ(pairs[2 * i], pairs[2 * i + 1]);
        std::vector<float> monoBack(kStride, 7.0f);
        low_latency_deinterleave(pairs.data(), monoBack.data(), 1, n, fast);
        for (int i = 0; i < n; ++i) ASSERT_EQ(monoBack[i], mono[i]) << fast;
        EXPECT_EQ(monoBack[n], 7.0f);
    }
}

}  // namespace
