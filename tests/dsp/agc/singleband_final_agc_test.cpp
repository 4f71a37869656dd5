// The single-band final AGC, driven on interleaved blocks as the final compressor stage does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/agc/agc_blocks.h"
#include "agc_rig.h"

namespace {

using namespace agc_test;

struct FinalAgcRig {
    Rig rig{4096, 0, 48000.0f};
    SinglebandFinalAgcSettings settings;
    std::unique_ptr<SinglebandFinalAgc> block{new SinglebandFinalAgc(&settings)};
    long at = 0;
    // One block of a sine at `level` on the Agc's scale; returns input and output.
    void Block(double level, std::vector<float>& in, std::vector<float>& out) {
        sine(in, 4096, sine_amplitude_for_level(level), 1000.0, 48000.0, at);
        at += 4096;
        out = in;
        block->ChainStep(nullptr, &rig.context, out.data(), 4096);
    }
};

TEST(SinglebandFinalAgc, ConstructionSetsTheAgcUp) {
    SinglebandFinalAgcSettings defaults;
    EXPECT_FLOAT_EQ(defaults.rise_speed, 7e-6f);
    EXPECT_FLOAT_EQ(defaults.fall_speed, 0.000241506f);
    EXPECT_FLOAT_EQ(defaults.target_level, 25000.0f);
    EXPECT_FLOAT_EQ(defaults.peak_allowance, 1.5f);
    FinalAgcRig f;
    Agc* a = f.block->agc.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->soft_knee, 0);
    EXPECT_EQ(a->extended_range, 1);
    EXPECT_EQ(a->gate_level, 0.0f);
    EXPECT_EQ(a->channel_link, 1.0f);
    EXPECT_EQ(a->window_length, Agc::kSingleCall);
    EXPECT_EQ(a->slow_gain_on, 0);
    // Without a record the block runs on defaults of its own.
    std::unique_ptr<SinglebandFinalAgc> bare(new SinglebandFinalAgc(nullptr));
    ASSERT_NE(bare->settings, nullptr);
    EXPECT_FLOAT_EQ(bare->settings->target_level, 25000.0f);
}

// An input 6 dB over the target comes out within 1 dB of it; the internal targets are 250
// (25,000 x 0.01) and no applied gain exceeds 1.
TEST(SinglebandFinalAgc, LoudInputComesToTheTarget) {
    FinalAgcRig f;
    std::vector<float> in, out;
    for (int b = 0; b < 40; ++b) {
        f.Block(2.0 * 25000.0, in, out);
        for (size_t i = 0; i < in.size(); ++i) ASSERT_LE(std::fabs(out[i]), std::fabs(in[i]) * (1.0f + 1e-6f));
    }
    EXPECT_FLOAT_EQ(f.block->agc->effective_target[0], 250.0f);
    EXPECT_NEAR(db(level_of(out, 0) / 25000.0), 0.0, 1.0);
    EXPECT_NEAR(db(level_of(out, 1) / 25000.0), 0.0, 1.0);
    EXPECT_LE(f.block->agc->max_applied_gain[0], 1.0f);
}

TEST(SinglebandFinalAgc, QuietInputPassesUnchanged) {
    FinalAgcRig f;
    std::vector<float> in, out;
    for (int b = 0; b < 6; ++b) {
        f.Block(25000.0 * from_db(-4.0), in, out);
        EXPECT_EQ(out, in) << b;
    }
}

// The chain copies the settings before every block: a change acts at the next one.
TEST(SinglebandFinalAgc, SettingsChangeActsAtTheNextBlock) {
    FinalAgcRig f;
    std::vector<float> in, out;
    for (int b = 0; b < 30; ++b) f.Block(2.0 * 25000.0, in, out);
    const float before = f.block->agc->main_gain[0];
    f.settings.target_level = 12500.0f;
    f.settings.peak_allowance = 1.2f;
    f.settings.fall_speed = 0.0002f;
    f.settings.rise_speed = 9e-6f;
    f.Block(2.0 * 25000.0, in, out);
    Agc* a = f.block->agc.get();
    EXPECT_EQ(a->target_level[1], 12500.0f);
    EXPECT_FLOAT_EQ(a->effective_target[0], 125.0f);
    EXPECT_EQ(a->peak_allowance[0], 1.2f);
    EXPECT_EQ(a->fall_speed, 0.0002f);
    EXPECT_EQ(a->rise_speed, 9e-6f);
    EXPECT_LT(a->main_gain[0], before * 0.95f);
}

}  // namespace
