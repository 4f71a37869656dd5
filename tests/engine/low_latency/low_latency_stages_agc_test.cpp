/*
 * Tests the levelling half of the low latency chain, from small helpers up to whole passes and a
 * threaded run. The helper tests call band gain, placement, boost and interleave functions
 * directly with hand-computed values. The stage tests set switches on a rig, run stages 18 to 25,
 * and then read a log kept by a spy that stands in for the signal blocks, so they check which
 * block ran, where and with which key. The last test feeds blocks through Framework with workers
 * and counts overlapping or out of order calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/low_latency/low_latency_stages_agc.h"
#include "engine/frameworks/processing_chain.h"
#include "support/low_latency_stage_rig.h"
#include "support/test_labels.h"

namespace {

// Distance in floats between the two channels of a planar buffer: sample i of channel c sits at c
// * kStride + i. Frames must stay shorter than this, or channel 0 would run into channel 1.
constexpr int kStride = 4224;

// A merge of -m folds bands 1 to m - 1 into band 1 as the root of their summed squares. The other
// bands keep their own gain in these rows, even band 2, whose 4 has already gone into the 5 that
// band 1 reports for -3.
TEST(LowLatencyAgcBandGain, MergeCountsOverOneAndFourBands) {
    // 3, 4 and 12 give whole roots (5 for the first two, 13 for all three), so a band too many or
    // too few in the sum shows at once.
    const float g[9] = {0.5f, 3.0f, 4.0f, 12.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    struct Row {
        int k, merge;
        float expected;
    };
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

// Since -m sums up to band m - 1, -10 is the first count that would touch index 9, one past the
// array. The sum has to be cut at band 8 for that count and for any larger one.
TEST(LowLatencyAgcBandGain, FarNegativeMergeStaysWithinTheNineGains) {
    float g[9];
    for (float& v : g) v = 1.0f;
    // Bands 1 .. 8: eight ones; a reach past the array would add whatever lies behind it.
    for (int merge : {-10, -11, -50, -1000000})
        EXPECT_FLOAT_EQ(low_latency_agc_band_gain(g, 1, merge), std::sqrt(8.0f)) << merge;
}

// One band in use is enough to ask for the extra band, by a above 0.25 or c below 4. Both
// comparisons are strict, so a row sitting exactly on the limits gets none.
TEST(LowLatencyAgcExtraBand, ActivityValuesDecide) {
    struct Row {
        float a0, c0, a1, c1;
        int n;
        bool extra;
    };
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
        // The unlisted entries must be neutral. Zero is neutral for a, so the initializer may
        // leave those out, but a zero in c would count as below 4, hence the written nines.
        float a[9] = {r.a0, r.a1}, c[9] = {r.c0, r.c1, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(low_latency_agc_extra_band(a, c, r.n), r.extra) << r.a0 << " " << r.c0 << " " << r.a1 << " " << r.c1;
    }
    // n beyond nine reads only the nine entries (the last one decides here).
    float a[9] = {}, c[9] = {9, 9, 9, 9, 9, 9, 9, 9, 3.0f};
    EXPECT_TRUE(low_latency_agc_extra_band(a, c, 12));
    // With the last entry neutral too, none of the nine asks for the extra band, so a true result
    // could only come from reading beyond them.
    c[8] = 9;
    EXPECT_FALSE(low_latency_agc_extra_band(a, c, 12));
}

// The extra band goes into the slot after the bands in use, at index n, so n must be below the
// slot count. Eight bands leave index 8 free, nine leave nothing.
TEST(LowLatencyAgcExtraBand, RunsOnlyWhereTheMultibandHasTheSlot) {
    EXPECT_TRUE(low_latency_agc_extra_band_fits(4, 9));
    EXPECT_TRUE(low_latency_agc_extra_band_fits(8, 9));
    EXPECT_FALSE(low_latency_agc_extra_band_fits(9, 9));
    EXPECT_FALSE(low_latency_agc_extra_band_fits(12, 9));
}

// Stage 0 means that the equalizer runs nowhere, and it comes with kind -1 and position 0. Values
// on either side of the table must land there instead of indexing outside it.
TEST(LowLatencyPlacements, EqualizerTable) {
    struct Row {
        int v, stage, kind, hear;
    };
    const Row rows[] = {{0, 20, 0, 26}, {1, 20, 0, 26}, {2, 23, 1, 40}, {3, 22, 6, 48}, {4, 0, -1, 0}, {-1, 0, -1, 0}, {7, 0, -1, 0}};
    for (const Row& r : rows) {
        const LowLatencyPlacement p = low_latency_equalizer_place(r.v);
        EXPECT_EQ(p.stage, r.stage) << r.v;
        EXPECT_EQ(p.kind, r.kind) << r.v;
        EXPECT_EQ(p.hear, r.hear) << r.v;
    }
}

// The two arguments work independently: the stage follows the first and the hear position the
// second. The row {0, 2} shows it, with stage 20 from b = 0 and position 27 from h = 2.
TEST(LowLatencyPlacements, BassEqAndHighsExciterTables) {
    struct Row {
        int b, h, stage, hear;
    };
    const Row rows[] = {{0, 0, 20, 28}, {1, 1, 23, 41}, {2, 2, 0, 27}, {0, 2, 20, 27}, {-1, 0, 0, 28}};
    for (const Row& r : rows) {
        const LowLatencyPlacement p = low_latency_bass_eq_place(r.b, r.h);
        EXPECT_EQ(p.stage, r.stage) << r.b;
        EXPECT_EQ(p.hear, r.hear) << r.b << " " << r.h;
    }
    EXPECT_EQ(low_latency_highs_exciter_hear(0), 36);
    EXPECT_EQ(low_latency_highs_exciter_hear(1), 45);
    EXPECT_EQ(low_latency_highs_exciter_hear(2), 53);
    // Placements outside 0 to 2 give position 0.
    EXPECT_EQ(low_latency_highs_exciter_hear(3), 0);
    EXPECT_EQ(low_latency_highs_exciter_hear(-1), 0);
}

// Two planar channels of samples with two gain curves laid out the same way. The curves start at
// 1, so a test changes only what it needs.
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
        // Channel 1 is the negative of channel 0, so a lost sign or swapped channels cannot pass.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i) rig.x[c * kStride + i] = float(i + 1) * (c ? -1.0f : 1.0f);
        for (float& v : rig.g1) v = r.g;
        for (float& v : rig.g2) v = 2.0f * r.g;  // the lower curve decides
        // The boost flips the direction once per call, not once per channel: 0 becomes 1 here with
        // two channels, and the next test covers the way back.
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

// The curves cross between samples 3 and 4, one rising from 1 to 8 and the other falling from 8 to
// 1. The minimum is therefore 1, 2, 3, 4, 4, 3, 2, 1, and neither curve can be chosen once for the
// whole frame.
TEST(LowLatencyBoost, PerSampleMinimumOfTheTwoCurvesAndMeters) {
    BoostRig rig;
    for (int i = 0; i < 8; ++i) {
        rig.x[i] = 1.0f;
        rig.g1[i] = 1.0f + float(i);
        rig.g2[i] = 8.0f - float(i);
    }
    uint8_t dir = 1;
    low_latency_boost(rig.x.data(), rig.g1.data(), rig.g2.data(), 1, 8, 1.0f, dir);
    EXPECT_EQ(dir, 0);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(rig.x[i], std::max(1.0f, std::min(1.0f + i, 8.0f - i))) << i;
    float m[2];
    // The meters take each curve by itself, not the minimum, at the middle of the frame. With
    // factor 2 they read 5 * 2 / 16 = 0.625 and 4 * 2 / 16 = 0.5.
    low_latency_boost_meters(rig.g1.data(), rig.g2.data(), 0, 8, 2.0f, m);  // at sample 4: 5 and 4
    EXPECT_FLOAT_EQ(m[0], 5.0f * 2.0f * 0.0625f);
    EXPECT_FLOAT_EQ(m[1], 4.0f * 2.0f * 0.0625f);
}

TEST(LowLatencyInterleave, RoundTripsBothFormsAndOneChannel) {
    const int n = 37;  // not a multiple of four: the vector form's tail
    for (bool fast : {false, true}) {
        // The -99 fill marks everything past the 2 * n floats that may be written, and the eight
        // spare floats give an overlong vector write room to show up.
        std::vector<float> x(2 * kStride, 0.0f), pairs(2 * kStride + 8, -99.0f);
        // The extra half makes the channels differ even at sample 0, where 0 and -0 would compare
        // equal.
        for (int i = 0; i < n; ++i) x[i] = float(i), x[kStride + i] = -float(i) - 0.5f;
        low_latency_interleave(x.data(), 2, n, pairs.data(), fast);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(pairs[2 * i], float(i));
            ASSERT_EQ(pairs[2 * i + 1], -float(i) - 0.5f);
        }
        // 37 is nine groups of four and one sample over. A tail handled as a full group would
        // overwrite this marker.
        EXPECT_EQ(pairs[2 * n], -99.0f);
        std::vector<float> back(2 * kStride, 0.0f);
        low_latency_deinterleave(pairs.data(), back.data(), 2, n, fast);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(back[i], x[i]) << fast;
            ASSERT_EQ(back[kStride + i], x[kStride + i]) << fast;
        }
        // One channel: each sample twice, back as the mean (so unchanged).
        std::vector<float> mono(kStride, 0.0f);
        for (int i = 0; i < n; ++i) mono[i] = 0.25f * float(i) - 3.0f;
        low_latency_interleave(mono.data(), 1, n, pairs.data(), fast);
        for (int i = 0; i < n; ++i) ASSERT_EQ(pairs[2 * i], pairs[2 * i + 1]);
        // The fill of 7 does the same job for the way back: sample n must still hold it after the
        // mono deinterleave.
        std::vector<float> monoBack(kStride, 7.0f);
        low_latency_deinterleave(pairs.data(), monoBack.data(), 1, n, fast);
        for (int i = 0; i < n; ++i) ASSERT_EQ(monoBack[i], mono[i]) << fast;
        EXPECT_EQ(monoBack[n], 7.0f);
    }
}

// A spy for the levelling stages: logs every call; the difference steps run for real on the
// rig's Difference block; the low-level compressors hand over curves of a fixed value.
struct LevelSpy : testsupport::LowLatencyCallLog {
    // Ones keep the curves out of the result, so in the stage tests the boost factor alone sets
    // the gain.
    std::vector<float> curves = std::vector<float>(2 * kStride, 1.0f);
    // Plain function with a context pointer, as the call hook takes it; ctx is the LevelSpy passed
    // to Wire.
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        LevelSpy& s = *static_cast<LevelSpy*>(ctx);
        // Blocks other than these two leave the samples as they are, which is why a test can
        // compare output with input after blocks have been logged.
        if (c.block == LowLatencyBlock::Capture || c.block == LowLatencyBlock::Apply) low_latency_real_call(nullptr, r, c);
        if (c.block == LowLatencyBlock::LowLevelBoost) r.level.boostCurves[c.key[0] ? 1 : 0] = s.curves.data();
        s.log.push_back(c);
    }
};

// Binds the shared stage rig to a LevelSpy and keeps an untouched copy of the input, against which
// gain and sample equality are checked after a pass.
struct LevelRig : testsupport::LowLatencyStageRigBase {
    explicit LevelRig(int frame = 128, int channels = 2) : frame(frame) {
        Wire(frame, channels, &LevelSpy::Call, &spy);
        input.assign(size_t(2) * kStride, 0.0f);
        // Both channels are filled even for a one-channel rig. The shift of seven samples between
        // them makes a mix-up visible.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frame; ++i) input[size_t(c) * kStride + i] = std::sin(0.1f * float(i + 7 * c)) * 1000.0f;
        std::copy(input.begin(), input.end(), buffers.begin());
    }
    // Stages 18 to 25 in the chain's order, with the interleave buffer claimed as stage 12 does.
    void Pass() {
        BeginPass();
        run.runScratch2 = claim_ss(state.pool);
        // Stage 23 runs before stage 22. The list is the running order and must not be sorted,
        // because blocks are placed relative to it.
        RunStages({18, 20, 21, 23, 22, 24, 25});
        EndPass();
    }
    // Energy of the output over that of the input, in dB. Doubling the samples gives an energy
    // ratio of 4 and so 6.0206 dB. A silent input would divide by zero, which the sine avoids.
    float Gain(int c) const {
        double a = 0, b = 0;
        for (int i = 0; i < frame; ++i) {
            a += double(input[size_t(c) * kStride + i]) * input[size_t(c) * kStride + i];
            b += double(buffers[size_t(c) * kStride + i]) * buffers[size_t(c) * kStride + i];
        }
        return float(10.0 * std::log10(b / a));
    }
    int frame;
    std::vector<float> input;
    LevelSpy spy;
};

TEST(LowLatencyLevelStages, BoostRaisesByItsFactorAndNeverAttenuates) {
    struct Row {
        float b;
        float dB;
    };
    for (int channels : {1, 2})
        for (const Row& row : {Row{2.0f, 6.0206f}, Row{0.5f, 0.0f}, Row{1.0f, 0.0f}}) {
            LevelRig rig(128, channels);
            rig.run.sw.level.lowLevelBoost = 1;
            rig.run.sw.level.boostFactor = row.b;
            rig.Pass();
            // Two calls are expected for one channel as well as for two, because the boost works
            // from a pair of curves.
            EXPECT_EQ(rig.spy.Count(LowLatencyBlock::LowLevelBoost), 2);
            for (int c = 0; c < channels; ++c) EXPECT_NEAR(rig.Gain(c), row.dB, 1e-3) << row.b << " ch " << c;
            // The meter is not held at 1 as the samples are: a factor of 0.5 reads 0.03125
            // although the gain stays at 0 dB.
            EXPECT_FLOAT_EQ(rig.run.level.boostMeters[0][0], row.b * 0.0625f);
        }
}

TEST(LowLatencyLevelStages, BypassRunsOnlyTheInterleavingAndKeepsTheSamples) {
    for (int channels : {1, 2}) {
        // 131 leaves three samples over after groups of four, so the interleave tail is covered
        // through the stages too.
        LevelRig rig(131, channels);
        LowLatencyLevelSwitches& s = rig.run.sw.level;
        s.lowLevelBoost = s.agc = s.agcMultiband = s.bassAgc = s.postAgc1 = s.postAgc2 = 1;
        s.equalizer = s.bassEq = s.highsExciter = 1;
        // Absolute highs has no on switch next to the others; a place of 0 to 2 is what turns it
        // on.
        s.absoluteHighsPlace = 0;
        s.boostFactor = 4.0f;
        rig.run.sw.bypass = 1;
        rig.Pass();
        // The message indexes log[0], which is fine because it is built only when the check fails,
        // and then the log has an entry.
        EXPECT_TRUE(rig.spy.log.empty()) << rig.spy.log.size() << " calls, first " << int(rig.spy.log[0].block);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < rig.frame; ++i)
                ASSERT_EQ(rig.buffers[size_t(c) * kStride + i], rig.input[size_t(c) * kStride + i]) << c << " " << i;
    }
}

// One band goes to the main AGC, more go to the multiband call with gains prepared beforehand.
// Asking for the extra band is not enough: with a[1] = 0.5 four bands get it, but nine have filled
// all the slots.
TEST(LowLatencyLevelStages, AgcBandsOneBandAloneOthersThroughTheMultiband) {
    struct Row {
        int n, merge;
        float a1;  // a[1]: above 0.25 asks for the extra band
        int mainCalls, bandCalls, extra;
        float gain1;
    };
    const Row rows[] = {
        {1, 0, 0.0f, 1, 0, 0, 0.0f},   {4, 0, 0.0f, 0, 1, 0, 3.0f},  {4, -3, 0.0f, 0, 1, 0, 5.0f},
        {4, -1, 0.0f, 0, 1, 0, 3.0f},  {4, 0, 0.5f, 0, 1, 1, 3.0f},  {9, 0, 0.5f, 0, 1, 0, 3.0f},
    };
    for (const Row& row : rows) {
        LevelRig rig;
        LowLatencyLevelSwitches& s = rig.run.sw.level;
        s.agc = 1;
        s.agcBands = row.n;
        s.agcMerge = row.merge;
        s.agcGains[1] = 3.0f;
        s.agcGains[2] = 4.0f;
        s.agcA[1] = row.a1;
        rig.Pass();
        EXPECT_EQ(rig.spy.Count(LowLatencyBlock::AgcMain), row.mainCalls) << row.n;
        EXPECT_EQ(rig.spy.Count(LowLatencyBlock::AgcBands), row.bandCalls) << row.n;
        EXPECT_EQ(rig.run.level.extraBand, row.extra) << row.n << " " << row.a1;
        if (row.bandCalls) {
            EXPECT_FLOAT_EQ(rig.run.level.bandGains[1], row.gain1) << row.merge;
            EXPECT_EQ(rig.spy.First(LowLatencyBlock::AgcBands)->key[1], row.extra);
            if (row.extra) {
                // The extra band sits right after the used ones, at index 4 for four bands, and
                // has unity gain.
                EXPECT_FLOAT_EQ(rig.run.level.bandGains[row.n], 1.0f);
            }
        }
    }
}

TEST(LowLatencyLevelStages, FailedClaimsSkipTheAgcMultibandAndKeepTheInterleaveBuffer) {
    for (int free : {0, 1}) {
        LevelRig rig;
        LowLatencyLevelSwitches& s = rig.run.sw.level;
        s.agcMultiband = s.agcAlternate = 1;
        s.agcDrive = 2.0f;
        // Start from a full pool, so that after the interleave buffer is claimed the drain below
        // leaves exactly the chosen number free.
        rig.state.pool->Reset();
        rig.run.runScratch2 = claim_ss(rig.state.pool);
        float* pairs = rig.run.runScratch2;
        ASSERT_NE(pairs, nullptr);
        // Leave `free` buffers: none skips the step, one runs it without the alternate step.
        std::vector<float*> held;
        while (float* b = claim_ss(rig.state.pool)) held.push_back(b);
        for (int k = 0; k < free; ++k) release_ss(rig.state.pool, held.back()), held.pop_back();
        // Called directly because Pass would claim the interleave buffer itself, and the pool is
        // drained by now.
        low_latency_stage(rig.run, 18);
        EXPECT_EQ(rig.spy.Count(LowLatencyBlock::AgcMultiband), free) << free;
        EXPECT_EQ(rig.spy.Count(LowLatencyBlock::AgcAlternate), 0) << free;
        if (free == 0) {
            // A failed claim must leave both the pointer and the samples alone, so that the later
            // stages carry on with valid data.
            EXPECT_EQ(rig.run.runScratch2, pairs);
            for (int i = 0; i < rig.frame; ++i) ASSERT_EQ(rig.buffers[i], rig.input[i]) << i;
        } else {
            // The multiband writes to a second buffer that then becomes runScratch2. A pointer
            // saved before this stage is stale afterwards, so later steps must read the field
            // again.
            EXPECT_NE(rig.run.runScratch2, pairs);  // the output buffer took its place
            EXPECT_EQ(rig.spy.First(LowLatencyBlock::AgcMultiband)->buffers, rig.run.runScratch2);
        }
    }
}

// Which stage runs a placeable block, with which instance and under which hear position.
TEST(LowLatencyPlacementStages, EqualizerBassEqAndHighsExciterByPlacement) {
    struct EqRow {
        int v, stage, kind, hear;
    };
    for (const EqRow& row : {EqRow{0, 20, 0, 26}, EqRow{1, 20, 0, 26}, EqRow{2, 23, 1, 40}, EqRow{3, 22, 6, 48},
                             EqRow{4, 0, 0, 0}}) {
        // Each placement is tried at its exact hear position and one below it. Equal lets the
        // block run, one less holds it back.
        for (int hearOffset : {0, -1}) {
            LevelRig rig;
            rig.run.sw.level.equalizer = 1;
            rig.run.sw.level.equalizerHear = 1;
            rig.run.sw.level.equalizerPlace = row.v;
            // A placement without a stage gets 99, beyond the listed positions, so it is the
            // missing stage and not the position that keeps the equalizer off.
            rig.run.sw.hearPoint = row.stage ? row.hear + hearOffset : 99;
            rig.Pass();
            const bool runs = row.stage && hearOffset == 0;
            ASSERT_EQ(rig.spy.Count(LowLatencyBlock::Equalizer), runs ? 1 : 0) << row.v << " " << hearOffset;
            ASSERT_EQ(rig.spy.Count(LowLatencyBlock::Capture), runs ? 1 : 0) << row.v;
            if (runs) {
                EXPECT_EQ(rig.spy.First(LowLatencyBlock::Equalizer)->stage, row.stage) << row.v;
                EXPECT_EQ(rig.spy.First(LowLatencyBlock::Equalizer)->key[0], row.kind) << row.v;
            }
        }
    }
    struct BassRow {
        int b, hearPlace, hearPoint, stage;
    };
    // At hear point 27 the block in stage 20 stays off with hear place 0, which needs 28, yet runs
    // with hear place 2, which needs 27. The stage is the same in both rows.
    for (const BassRow& row : {BassRow{0, 0, 28, 20}, BassRow{0, 0, 27, 0}, BassRow{1, 1, 41, 23},
                               BassRow{1, 1, 40, 0}, BassRow{0, 2, 27, 20}, BassRow{2, 2, 99, 0}}) {
        LevelRig rig;
        rig.run.sw.level.bassEq = 1;
        rig.run.sw.level.bassEqPlace = row.b;
        rig.run.sw.level.bassEqHearPlace = row.hearPlace;
        rig.run.sw.hearPoint = row.hearPoint;
        // Starting from 1 makes the check for 0 below prove that the pass reset the direction.
        rig.run.direction = 1;
        rig.Pass();
        ASSERT_EQ(rig.spy.Count(LowLatencyBlock::BassEq), row.stage ? 1 : 0) << row.b << " at " << row.hearPoint;
        if (row.stage) {
            EXPECT_EQ(rig.spy.First(LowLatencyBlock::BassEq)->stage, row.stage);
            EXPECT_EQ(rig.run.direction, 0);  // the next channel loop starts at channel 0
        }
    }
    struct HighsRow {
        int place, hearPoint, stage;
    };
    for (const HighsRow& row : {HighsRow{0, 36, 20}, HighsRow{0, 35, 0}, HighsRow{1, 45, 22}, HighsRow{1, 44, 0},
                                HighsRow{2, 53, 25}, HighsRow{2, 52, 0}, HighsRow{3, 99, 0}}) {
        LevelRig rig;
        rig.run.sw.level.highsExciter = 1;
        rig.run.sw.level.highsExciterPlace = row.place;
        rig.run.sw.hearPoint = row.hearPoint;
        rig.Pass();
        ASSERT_EQ(rig.spy.Count(LowLatencyBlock::HighsExciter), row.stage ? 1 : 0) << row.place << " " << row.hearPoint;
        if (row.stage) {
            EXPECT_EQ(rig.spy.First(LowLatencyBlock::HighsExciter)->stage, row.stage);
        }
    }
}

// Unlike the equalizer and the exciter, whose hear position moves with the placement, all three
// locations here share position 34. Location 3 runs nowhere.
TEST(LowLatencyPlacementStages, AbsoluteHighsAtEveryLocationGatedByOnePosition) {
    for (int L : {0, 1, 2, 3})
        for (int hearPoint : {34, 33}) {
            LevelRig rig;
            rig.run.sw.level.absoluteHighsPlace = L;
            rig.run.sw.hearPoint = hearPoint;
            rig.Pass();
            const bool runs = L < 3 && hearPoint == 34;
            ASSERT_EQ(rig.spy.Count(LowLatencyBlock::AbsoluteHighs), runs ? 1 : 0) << L << " " << hearPoint;
            if (runs) {
                EXPECT_EQ(rig.spy.First(LowLatencyBlock::AbsoluteHighs)->key[0], L);
                EXPECT_EQ(rig.spy.First(LowLatencyBlock::AbsoluteHighs)->stage, L == 0 ? 20 : L == 1 ? 22 : 25);
            }
        }
}

// The hear flags are set while the blocks themselves are off. The places are valid ones, so only
// the off switches can keep a block, or the capture for its difference, from running.
TEST(LowLatencyPlacementStages, OffBlocksNeitherRunNorCapture) {
    LevelRig rig;
    LowLatencyLevelSwitches& s = rig.run.sw.level;
    s.equalizerHear = s.highsExciterHear = s.boostHear = s.agcHear = 1;
    s.equalizerPlace = 0;
    s.highsExciterPlace = 0;
    rig.Pass();
    EXPECT_TRUE(rig.spy.log.empty());
    for (int i = 0; i < rig.frame; ++i) ASSERT_EQ(rig.buffers[i], rig.input[i]);
}

TEST(LowLatencyLevelSwitches, TakenFromChainAsEngineSwitchesAndRecords) {
    std::unique_ptr<AudioSubchainSettings> settings{new AudioSubchainSettings()};
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    settings->extra.equalizer_before_mb = 3;
    // This field ends up in absoluteHighsPlace, not in highsExciterPlace.
    settings->highsEnhancer.place = 2;
    // One setting is expected back twice, as the bass EQ's place and as its hear place.
    settings->bassEq.after_mb1 = 1;
    settings->equalizer.on = 1;
    settings->equalizer.difference = 1;
    settings->extra.DualbandEnabled_PRE = 1;
    settings->llb.threshold_max_boost = 6.5f;
    chain->Create(nullptr, 1, 0, settings.get(), nullptr, nullptr);
    // These three are set on the chain's own block switches, the values above in the settings
    // record. The function has to gather both into one struct.
    chain->blockSwitches.lowLevelBoost.store(1);
    chain->blockSwitches.preAgc.store(1);
    chain->blockSwitches.bassEq.store(1);
    LowLatencyLevelSwitches k;
    low_latency_take_level_switches(k, *chain);
    EXPECT_EQ(k.lowLevelBoost, 1);
    // The boost factor is the low level boost's "Boost audio max gain" (at 1 it could never boost).
    EXPECT_FLOAT_EQ(k.boostFactor, 6.5f);
    EXPECT_EQ(k.agc, 1);
    // The multiband AGC was never switched on, so turning on the plain pre AGC must not bring it
    // along.
    EXPECT_EQ(k.agcMultiband, 0);
    EXPECT_EQ(k.bassEq, 1);
    EXPECT_EQ(k.equalizer, 1);
    EXPECT_EQ(k.equalizerHear, 1);
    EXPECT_EQ(k.equalizerPlace, 3);
    EXPECT_EQ(k.absoluteHighsPlace, 2);
    EXPECT_EQ(k.bassEqPlace, 1);
    EXPECT_EQ(k.bassEqHearPlace, 1);
    EXPECT_EQ(k.preAgcLinked, 1);
    // Different placements give different keys, the same ones the same key.
    LowLatencyLevelSwitches other = k;
    EXPECT_EQ(other.PlacementKey(), k.PlacementKey());
    other.highsExciterPlace = k.highsExciterPlace + 1;
    EXPECT_NE(other.PlacementKey(), k.PlacementKey());
    chain.reset();
}

// In-use spies on the bass EQ and the Highs Exciter: with placements flipped every few blocks,
// three workers must never have two blocks in one of them at once, and each sees the blocks in
// order.
struct InUseSpy {
    std::atomic<int> inUse[2] = {0, 0};
    std::atomic<int64_t> last[2] = {-1, -1};
    std::atomic<int> overlaps{0}, outOfOrder{0}, calls[2] = {0, 0};
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        InUseSpy& s = *static_cast<InUseSpy*>(ctx);
        const int k = c.block == LowLatencyBlock::BassEq ? 0 : c.block == LowLatencyBlock::HighsExciter ? 1 : -1;
        if (k < 0) return;
        // fetch_add returns the value before the addition, so anything but 0 means another block
        // is still inside.
        if (s.inUse[k].fetch_add(1) != 0) s.overlaps.fetch_add(1);
        // Block numbers must strictly rise. Starting last at -1 lets block 0 through.
        if (r.block <= s.last[k].load()) s.outOfOrder.fetch_add(1);
        s.last[k].store(r.block);
        for (int i = 0; i < 200; ++i) std::this_thread::yield();  // widen the window
        s.calls[k].fetch_add(1);
        // Leaving comes last, so the whole body, yields included, counts as time inside the block.
        s.inUse[k].fetch_sub(1);
    }
};

ORLAVEX_LABELS("threads");
TEST(LowLatencyPlacementThreaded, FlippedPlacementsNeverOverlapTwoBlocks) {
    for (int threads : {1, 3}) {
        std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
        std::unique_ptr<Framework> fw{new Framework()};
        InUseSpy spy;
        chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
        fw->lowLatencyCalls.call = &InUseSpy::Call;
        fw->lowLatencyCalls.context = &spy;
        // A reference into the framework, so the changes in the feed loop reach it between blocks
        // while earlier blocks may still be in work.
        LowLatencyLevelSwitches& s = fw->lowLatencySwitches.level;
        s.bassEq = s.highsExciter = 1;
        fw->StartLowLatency(chain.get(), threads);
        LowLatencyFrameSettings f;
        f.inputFrame = f.frame = f.frame2 = 128;
        f.inputOverlap = f.overlap = f.overlap2 = 0;
        f.mode = 1;
        std::vector<float> in(256, 0.25f);
        const int blocks = 240;
        for (int k = 0; k < blocks; ++k) {
            // Bass EQ between stages 20 and 23, the exciter over the three locations.
            s.bassEqPlace = (k / 3) % 2;
            s.bassEqHearPlace = s.bassEqPlace;
            s.highsExciterPlace = (k / 2) % 3;
            ASSERT_GE(fw->FeedBlockLowLatency(in.data(), nullptr, 128, f), 0);
        }
        // Stop first, so the counters are read when the workers are done with them.
        fw->StopLowLatency();
        EXPECT_EQ(spy.overlaps.load(), 0) << threads << " threads";
        EXPECT_EQ(spy.outOfOrder.load(), 0) << threads << " threads";
        // As many calls may be missing as there are workers: with three, 237 of the 240 blocks are
        // enough.
        EXPECT_GE(spy.calls[0].load(), blocks - threads);
        EXPECT_GE(spy.calls[1].load(), blocks - threads);
        // Reset by hand, the framework goes while the spy it points to still exists. Left to the
        // end of the scope, the spy would be destroyed first, being declared last.
        fw.reset();
        chain.reset();
    }
}

}  // namespace
