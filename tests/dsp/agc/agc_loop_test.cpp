// The Agc record and its gain loop, driven directly with prepared per-call values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "agc_rig.h"

namespace {

using namespace agc_test;

constexpr int kO = 4096;
constexpr float kRate = 48000.0f;

// The per-call values the driver would write for a 4,096-frame block without overlap.
void prime(Agc& a, float target) {
    a.effective_target[0] = a.effective_target[1] = target;
    a.range_scale = a.range_limit = 1.0f;
    a.hold_factor = 1.0f;
    const float f = 2.0f * 44100.0f / kRate;
    a.effective_rise_speed = a.rise_speed * f;
    a.effective_fall_speed = a.fall_speed * f;
    a.call_hop = kO;
    a.sample_rate = kRate;
}

// Sub-block energies (plus 1) of a constant pair x on every sample.
void constant_levels(Agc::Pair* lv, float x) {
    for (int i = 0; i < Agc::kSubBlocks; ++i) lv[i][0] = lv[i][1] = 1.0f + 256.0f * x * x;
}

// One run of the form without floor over a constant block; returns the gain it applied last.
float run_constant(Agc& a, float target, float x, bool write = true) {
    prime(a, target);
    std::vector<float> in(2 * kO, x), out(2 * kO, 0.0f);
    Agc::Pair lv[Agc::kSubBlocks];
    constant_levels(lv, x);
    a.GainLoopNoFloor(0, in.data(), write ? out.data() : nullptr, kO, lv);
    return write ? out[2 * kO - 2] / x : 0.0f;
}

// The constant whose run level equals `level`.
float constant_for_level(float level) {
    const double perSample = double(level) / kLevelScale;
    return float(std::sqrt((perSample * perSample * kO - 17.0) / 4096.0));
}

TEST(AgcRecord, ConstructionAndResetDefaults) {
    AgcPtr a;
    EXPECT_EQ(a->latency, 0);
    EXPECT_EQ(a->window_length, Agc::kSingleCall);
    EXPECT_EQ(a->fade_window_length, -1);
    EXPECT_EQ(a->soft_knee, 1);
    EXPECT_EQ(a->mid_share_max, 1);
    EXPECT_FLOAT_EQ(a->target_level[1], 32767.0f);
    EXPECT_FLOAT_EQ(a->rise_speed, 0.00015f);
    EXPECT_FLOAT_EQ(a->fall_speed, 0.015f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(a->main_gain[c], 1.0f);
        EXPECT_EQ(a->slow_gain[c], 1.0f);
        EXPECT_EQ(a->combined_gain[c], 1.0f);
        EXPECT_EQ(a->smoothed_gain[c], 1.0f);
        EXPECT_EQ(a->applied_ratio[c].load(), 1.0f);
        EXPECT_EQ(a->ramp_speed_mult[c], 2.0f);
        EXPECT_EQ(a->rise_ramp[2 + c], 1.0f);
    }
    EXPECT_EQ(a->rearm_min_headroom.load(), 1);
    EXPECT_EQ(a->rearm_overshoot, 1);

    // A loud run moves the state; Reset puts the gains back and keeps what carries over.
    const float x = constant_for_level(4.0f * 32767.0f);
    run_constant(*a, 32767.0f, x);
    a->overlap_line[100][1] = 5.0f;
    const float history = a->level_history[0][0];
    const float smoothed = a->smoothed_gain[0];
    const float peak = a->peak_gain[0][3][1];
    const float rowCombined = a->row_combined_gain[0][0];
    ASSERT_GT(history, 0.0f);
    ASSERT_LT(smoothed, 1.0f);
    ASSERT_LT(a->main_gain[0], 1.0f);
    EXPECT_EQ(a->rearm_min_headroom.load(), 0);
    a->Reset();
    EXPECT_EQ(a->main_gain[0], 1.0f);
    EXPECT_EQ(a->combined_gain[1], 1.0f);
    EXPECT_EQ(a->row_main_gain[0][0], 0.0f);
    EXPECT_EQ(a->overlap_line[100][1], 0.0f);
    EXPECT_EQ(a->level_history[0][0], history);
    EXPECT_EQ(a->smoothed_gain[0], smoothed);
    EXPECT_EQ(a->peak_gain[0][3][1], peak);
    EXPECT_EQ(a->row_combined_gain[0][0], rowCombined);
    EXPECT_EQ(a->rearm_min_headroom.load(), 1);
    EXPECT_EQ(a->rearm_min_trajectory[0], 1);
}

// A step from 30 dB below the target to 10 dB above it: within the run the main gain falls by
// at most 0.975 of the way (k = g/t x O x fall x 0.048828125 when that is smaller), and the
// following quiet runs ramp the rise in again from 0 with a speed multiplier of at least 2.
TEST(AgcLoop, FallWithinTheRunAndRampedRise) {
    struct Case {
        float fall;
        bool capped;  // the 0.975 branch
    };
    for (const Case k : {Case{0.015f, true}, Case{0.00005f, false}}) {
        AgcPtr a;
        a->soft_knee = 0;
        a->rise_speed = 2e-5f;
        a->fall_speed = k.fall;
        const float T = 20000.0f;
        const float quiet = constant_for_level(T * from_db(-30.0));
        const float loud = constant_for_level(T * from_db(10.0));
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(run_constant(*a, T, quiet), 1.0f, 1e-6f);
        const float g = a->main_gain[0];
        run_constant(*a, T, loud);
        const float t = 1.0f / from_db(10.0);
        const float share = (g - a->main_gain[0]) / (g - t);
        const float kk = g / t * float(kO) * a->effective_fall_speed * 0.048828125f;
        EXPECT_LE(share, 0.975f + 1e-5f);
        EXPECT_NEAR(share, k.capped ? 0.975f : kk, 2e-4f) << k.fall;
        EXPECT_EQ(a->rise_ramp[0], 0.0f);
        EXPECT_EQ(a->jump_watch[0], 1);
        const float fallen = a->main_gain[0];

        run_constant(*a, T, quiet);
        const float mult = a->ramp_speed_mult[0];
        EXPECT_GE(mult, 2.0f);
        EXPECT_NEAR(a->rise_ramp[0], std::min(2048.0f * mult * a->effective_rise_speed, 1.0f), 1e-4f);
        EXPECT_GT(a->main_gain[0], fallen);
        EXPECT_LE(a->max_applied_gain[0], 1.0f);
    }
}

// The jump limit M_j = 16 x (5.001e-6 / rise_speed within 0.5 .. 2): a level that rises again
// right after a fall lets the rise ramp in at that multiplier.
TEST(AgcLoop, JumpLimitFollowsTheRiseSpeed) {
    struct Case {
        float rise, mj;
    };
    for (const Case k : {Case{5.001e-6f, 16.0f}, Case{2.5005e-6f, 32.0f}, Case{1.0002e-5f, 8.0f},
                         Case{1e-6f, 32.0f}, Case{1e-3f, 8.0f}}) {
        AgcPtr a;
        a->soft_knee = 0;
        a->rise_speed = k.rise;
        const float T = 20000.0f;
        const float quiet = constant_for_level(T * from_db(-40.0));
        const float loud = constant_for_level(T * from_db(6.0));
        for (int i = 0; i < 5; ++i) run_constant(*a, T, quiet);
        run_constant(*a, T, loud);
        EXPECT_EQ(a->ramp_speed_mult[0], 2.0f);
        run_constant(*a, T, quiet);
        EXPECT_NEAR(a->ramp_speed_mult[0], k.mj, 1e-4f) << k.rise;
        EXPECT_NEAR(a->ramp_speed_mult[1], k.mj, 1e-4f) << k.rise;
        EXPECT_EQ(a->jump_watch[0], 0);
    }
}

// With a null output the gains, row tables and trajectory move as with an output, but the hold
// state and the outputs do not.
TEST(AgcLoop, NullOutputMovesOnlyTheGainState) {
    AgcPtr written, silent;
    const float T = 20000.0f;
    const float loud = constant_for_level(T * from_db(8.0));
    for (int i = 0; i < 3; ++i) {
        run_constant(*written, T, loud, true);
        run_constant(*silent, T, loud, false);
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(silent->main_gain[c], written->main_gain[c]);
        EXPECT_EQ(silent->combined_gain[c], written->combined_gain[c]);
        EXPECT_EQ(silent->row_main_ceiling[0][c], written->row_main_ceiling[0][c]);
        EXPECT_EQ(silent->trajectory_step[5][c], written->trajectory_step[5][c]);
        EXPECT_EQ(silent->smoothed_gain[c], 1.0f);
        EXPECT_EQ(silent->max_applied_gain[c], 0.0f);
        EXPECT_EQ(silent->applied_ratio[c].load(), 1.0f);
        EXPECT_EQ(silent->min_headroom[c].load(), 1.0f);
        EXPECT_LT(written->smoothed_gain[c], 0.5f);
    }
    EXPECT_EQ(silent->rearm_min_headroom.load(), 1);
}

}  // namespace

namespace {

using namespace agc_test;

// Runs of exactly 1,024 frames average every trajectory candidate with the block peak limit;
// 512 and 2,048 do not. A full level ring pulls the block peak limit down to about 0.05 while
// the quiet sub-blocks' own limits stay far above 1.
TEST(AgcLoop, RunsOf1024AverageTheTrajectoryWithTheBlockLimit) {
    for (const int O : {512, 1024, 2048}) {
        AgcPtr a;
        a->soft_knee = 0;
        const float T = 20000.0f;
        a->effective_target[0] = a->effective_target[1] = T;
        a->range_scale = a->range_limit = a->hold_factor = 1.0f;
        a->call_hop = O;
        a->sample_rate = 48000.0f;
        for (auto& e : a->level_ring) e[0] = e[1] = 1e6f;
        Agc::Pair lv[Agc::kSubBlocks];
        for (int i = 0; i < Agc::kSubBlocks; ++i) lv[i][0] = lv[i][1] = 1.0f + 256.0f * 100.0f * 100.0f;
        a->GainLoopNoFloor(0, nullptr, nullptr, O, lv);
        const float P = a->row_peak_gain[0][0];
        ASSERT_LT(P, 0.1f);
        const float step = a->trajectory_step[0][0] * 256.0f;
        if (O == 1024) {
            EXPECT_NEAR(step, (1.0f + P) / 2.0f - 1.0f, 1e-5f);
        } else {
            EXPECT_NEAR(step, 0.0f, 1e-6f) << O;
        }
    }
}

}  // namespace

namespace {

using namespace agc_test;

// With link_channels the quiet channel's gain is held within 1.125 times the peaky channel's
// (scaled by the ratio of the combined gains, which both stay at 1 here as the block's level is
// below the target). One sub-block of the loud channel sits 3 dB above the peak allowance, so its
// gain dips to about 0.7 around it; the quiet channel alone would keep a gain of 1. The ratio is
// taken with the processor's reciprocal estimate, hence the tolerances.
TEST(AgcLoop, LinkedChannelsLimitEachOtherAtPeaks) {
    constexpr float T = 20000.0f;
    const float base = constant_for_level(T * from_db(-30.0));
    const float burst = 2.0f * T / kLevelScale * from_db(3.0);
    for (const int loud : {0, 1}) {
        const int quiet = 1 - loud;
        std::vector<float> in(2 * kO);
        for (int j = 0; j < kO; ++j) {
            in[2 * j + quiet] = base;
            in[2 * j + loud] = (j >> 8) == 8 ? burst : base;
        }
        Agc::Pair lv[Agc::kSubBlocks];
        auto levels = [&] {
            for (int i = 0; i < Agc::kSubBlocks; ++i)
                for (int c = 0; c < 2; ++c) {
                    double e = 1.0;
                    for (int j = 256 * i; j < 256 * (i + 1); ++j) e += double(in[2 * j + c]) * in[2 * j + c];
                    lv[i][c] = float(e);
                }
        };
        AgcPtr own, linked;
        own->soft_knee = linked->soft_knee = 0;
        own->peak_min_mode = linked->peak_min_mode = 1;  // sub-block peaks lower the trajectory
        linked->link_channels = 1;
        float minShare = 1.0f;
        for (int run = 0; run < 3; ++run) {
            std::vector<float> outOwn(2 * kO), outLinked(2 * kO);
            prime(*own, T);
            prime(*linked, T);
            levels();
            own->GainLoopNoFloor(0, in.data(), outOwn.data(), kO, lv);
            levels();
            linked->GainLoopNoFloor(0, in.data(), outLinked.data(), kO, lv);
            for (int j = 0; j < kO; ++j) {
                const float ownLoud = outOwn[2 * j + loud] / in[2 * j + loud];
                const float ownQuiet = outOwn[2 * j + quiet] / in[2 * j + quiet];
                const float gLoud = outLinked[2 * j + loud] / in[2 * j + loud];
                const float gQuiet = outLinked[2 * j + quiet] / in[2 * j + quiet];
                ASSERT_GT(ownQuiet, 0.99f) << loud << " " << run << " " << j;
                ASSERT_NEAR(gLoud, ownLoud, 1e-3f * ownLoud) << loud << " " << run << " " << j;
                const float expect = std::min(ownQuiet, 1.125f * ownLoud);
                ASSERT_NEAR(gQuiet, expect, 2e-3f * expect) << loud << " " << run << " " << j;
                minShare = std::min(minShare, gQuiet / ownQuiet);
            }
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(own->combined_gain[c], 1.0f);
                EXPECT_EQ(linked->combined_gain[c], 1.0f);
            }
        }
        EXPECT_LT(minShare, 0.85f) << "the cross-limit never acted, loud channel " << loud;
    }
}

}  // namespace
