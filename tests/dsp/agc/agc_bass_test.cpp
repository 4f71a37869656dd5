// The bass AGC on overlapped blocks of 4,096 frames at 48 kHz (no overlap), in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "agc_block_rig.h"
#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "support/test_support.h"

namespace {

using namespace agc_test;

constexpr int kN = 4096;
constexpr int kHop = kN;  // blocks without overlap: the test signals carry no frame window
constexpr double kRate = 48000.0;

struct BassRig {
    BlockRig rig{kN, float(kRate), kN - kHop};
    AgcBassSettings settings;
    std::unique_ptr<AgcBass> block{new AgcBass(&settings)};
    std::vector<float> in, out = BlockRig::Buffer();
    long at = 0;
    // The bass 10 dB over the target (target_scale x maximum relative volume), a 1 kHz tone.
    const float* Block(double bassOverTargetDb = 10.0) {
        const double target = block->target_scale * settings.max_relative_volume;
        in.assign(2 * size_t(kN), 0.0f);
        add_sine(in, kN, sine_amplitude_for_level(target * from_db(bassOverTargetDb)), 60.0, kRate, at);
        add_sine(in, kN, 3000.0, 1000.0, kRate, at);
        at += kHop;
        std::copy(in.begin(), in.end(), out.begin());
        block->Process(&rig.record, nullptr, rig.Context(), rig.spectrum.data(), out.data());
        return out.data();
    }
    // Gain at a frequency, read through a Hann-weighted correlation: the 60 Hz tone has no whole
    // number of periods in a block, and a plain correlation at 1 kHz would pick up its leakage
    // (-53 dB of it, a 0.04 dB reading once the bass is lowered).
    double Db(double freq) const {
        return db(hann_amplitude(out.data(), freq) / hann_amplitude(in.data(), freq));
    }
    double hann_amplitude(const float* x, double freq) const {
        double s = 0.0, c = 0.0;
        for (int i = 0; i < kN; ++i) {
            const double w = 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / kN);
            const double ph = kTwoPi * freq * double(at - kHop + i) / kRate;
            s += w * x[2 * i] * std::sin(ph);
            c += w * x[2 * i] * std::cos(ph);
        }
        return std::sqrt(s * s + c * c);
    }
};

TEST(AgcBass, ResetAndDefaults) {
    BassRig r;
    EXPECT_EQ(r.block->target_scale, 32768.0f);
    EXPECT_EQ(r.block->channel_separation, 1.0f);
    EXPECT_EQ(r.block->ratio, 1000.0f);
    EXPECT_EQ(r.block->ratio_type, 0);
    EXPECT_FLOAT_EQ(r.settings.max_relative_volume, 1.2f);
    EXPECT_FLOAT_EQ(r.settings.rise_speed, 5.0304e-05f);
    EXPECT_FLOAT_EQ(r.settings.fall_speed, 0.00214576f);
    EXPECT_FLOAT_EQ(r.settings.peak_allowance, 1.0f);
    std::unique_ptr<AgcBass> bare(new AgcBass(nullptr));
    ASSERT_NE(bare->settings, nullptr);
    EXPECT_EQ(bare->settings->on, 0);
}

// A 60 Hz tone 10 dB over the target is brought down towards it, never raised, while a 1 kHz
// tone keeps its level.
TEST(AgcBass, LoudBassLoweredTowardsTheTarget) {
    BassRig r;
    r.block->target_scale = 3000.0f;
    r.block->ratio = 1000.0f;
    for (int b = 0; b < 60; ++b) {
        r.Block();
        for (int c = 0; c < 2; ++c) ASSERT_LE(r.block->agc->max_applied_gain[c], 1.0f);
    }
    EXPECT_LT(r.Db(60.0), -6.0);
    // 1 kHz lies above the split (150 .. 250 Hz) and passes as it is but for the rounding of
    // the split's transforms (about 1e-6 dB); the bass's slow gain changes spread far less.
    EXPECT_NEAR(r.Db(1000.0), 0.0, 0.01);
    EXPECT_LT(r.block->gain[0].load(), 0.6f);  // the meter figure follows the applied gain
}

// A ratio below 1 (or not a number) is a floor of 1: the bass passes unchanged.
TEST(AgcBass, RatioBelowOneLeavesTheBass) {
    for (const float ratio : {0.5f, std::nanf("")}) {
        BassRig r;
        r.block->target_scale = 3000.0f;
        r.block->ratio = ratio;
        for (int b = 0; b < 20; ++b) {
            const float* out = r.Block();
            ASSERT_LT(relative_error(out, r.in.data(), kN), 1e-4) << b;
        }
    }
}

// An exhausted pool passes the block unchanged.
TEST(AgcBass, ExhaustedPoolPassesTheBlock) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    BassRig r;
    r.block->target_scale = 3000.0f;
    std::vector<float*> held;
    while (float* b = claim_ss(r.rig.Pool())) held.push_back(b);
    const float* out = r.Block();
    EXPECT_EQ(std::memcmp(out, r.in.data(), sizeof(float) * 2 * kN), 0);
    for (float* b : held) release_ss(r.rig.Pool(), b);
}

}  // namespace
