// The multiband AGC's new-style bass and highs stage on its own, on overlapped blocks of 4,096
// frames at 48 kHz (no overlap).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "agc_block_rig.h"
#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"

namespace {

using namespace agc_test;

constexpr int kN = 4096;
constexpr int kHop = kN;  // blocks without overlap: the test signals carry no frame window
constexpr double kRate = 48000.0;

double amp(double level) { return sine_amplitude_for_level(level); }
// Frequency of FFT bin k: whole periods in a block, so the tones do not leak into other bins.
constexpr double bin(int k) { return k * kRate / kN; }

struct NewStyle {
    BlockRig rig{kN, float(kRate), kN - kHop};
    AgcMultibandSettings settings;
    AgcCoreSettings core;
    std::unique_ptr<AgcMultiband> block;
    std::vector<float> in, out = BlockRig::Buffer();
    long at = 0;
    NewStyle() {
        settings.core = &core;
        settings.separate_bass = settings.separate_highs = 1;
        core.target_level = 10000.0f;
        block.reset(new AgcMultiband(&settings));
    }
    template <class F>
    const float* Block(F fill) {
        in.assign(2 * size_t(kN), 0.0f);
        fill(in, at);
        at += kHop;
        block->ProcessNewStyle(&rig.record, rig.Context(), rig.spectrum.data(), in.data(), in.data(), out.data());
        return out.data();
    }
    double Db(double freq) const {
        return db(tone_amplitude(out.data(), kN, 0, freq, kRate, at - kHop) /
                  tone_amplitude(in.data(), kN, 0, freq, kRate, at - kHop));
    }
    float Sb() const { return 1.0f + float(44100.0 / kRate) * settings.rise_speed[0] * settings.bass_release_boost; }
};

// Loud mids and highs over a faint bass: the full band is lowered while the bass copy is not, so
// the stage adds bass, up to the maximum extra bass and no further.
// The bass tone lies in bin 4, below the 50 Hz edge (bin 4.27), where the shelf passes it whole.
auto bass_deficient = [](std::vector<float>& x, long at) {
    add_sine(x, kN, amp(40000.0), bin(84), kRate, at);
    add_sine(x, kN, amp(30000.0), bin(256), kRate, at);
    add_sine(x, kN, amp(200.0), bin(4), kRate, at);
};
// A bass tone in bin 3 alone: the bass copy is the full band.
auto bass_only = [](std::vector<float>& x, long at) { add_sine(x, kN, amp(40000.0), bin(3), kRate, at); };

TEST(AgcNewStyle, BassDeficientMixGainsAtMostTheMaximumExtraBass) {
    NewStyle ns;
    ns.settings.separate_highs = 0;
    for (int b = 0; b < 40; ++b) ns.Block(bass_deficient);
    const float* m = ns.block->new_style_meter;
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(m[c], 1.9f);
        EXPECT_LE(m[c], ns.settings.bass_extra);
        EXPECT_LE(ns.block->new_style_state[c], ns.settings.bass_extra);
        EXPECT_EQ(m[4 + c], 0.0f);  // highs off
    }
    // At most twice the bass comes out.
    const double d = ns.Db(bin(4));
    EXPECT_GT(d, 5.5);
    EXPECT_LE(d, db(ns.settings.bass_extra) + 0.01);
    EXPECT_NEAR(ns.Db(bin(256)), 0.0, 0.05);
}

// A bass programme that the bass copy measures like the full band gives no extra gain (the
// bass AGC's gain over the full band's stays within 1 + offset): the output is the input and
// the states stay at 1, but for a frame's rise where the signal crosses zero.
TEST(AgcNewStyle, NoExtraGainWithoutABassDeficit) {
    NewStyle ns;
    ns.settings.separate_highs = 0;
    for (int b = 0; b < 20; ++b) {
        const float* out = ns.Block(bass_only);
        ASSERT_LE(ns.block->new_style_meter[0], ns.Sb()) << b;
        ASSERT_LT(relative_error(out, ns.in.data(), kN), 1e-4) << b;
    }
    EXPECT_LE(ns.block->new_style_state[0], ns.Sb());
}

// A rise is at most the factor sb per frame: from 1, the state stored at the hop boundary is
// sb to the power of the hop while the target stays above it; a fall is taken at once.
TEST(AgcNewStyle, RiseLimitedPerFrameFallAtOnce) {
    NewStyle ns;
    ns.settings.separate_highs = 0;
    for (int b = 0; b < 30; ++b) ns.Block(bass_deficient);
    for (float& s : ns.block->new_style_state) s = 1.0f;
    ns.Block(bass_deficient);
    const double expected = std::pow(double(ns.Sb()), double(kHop));
    EXPECT_NEAR(ns.block->new_style_state[0], expected, expected * 1e-3);
    EXPECT_NEAR(ns.block->new_style_meter[0], std::pow(double(ns.Sb()), double(kN)), 2e-3);
    // From a state of 2, a block without a deficit falls to 1 at its first loud frame.
    ns.block->new_style_state[0] = ns.block->new_style_state[1] = 2.0f;
    ns.Block(bass_only);
    EXPECT_FLOAT_EQ(ns.block->new_style_meter[0], 2.0f);  // the first frame (the sine's zero) holds
    EXPECT_LE(ns.block->new_style_state[0], ns.Sb());
}

// Quiet frames (full-band output within ±1) freeze the states: silence keeps them and adds
// nothing.
TEST(AgcNewStyle, QuietFramesFreezeTheStates) {
    NewStyle ns;
    ns.block->new_style_state[0] = 1.7f;
    ns.block->new_style_state[1] = 1.3f;
    ns.block->new_style_state[2] = 2.5f;
    ns.block->new_style_state[3] = 3.0f;
    const float* out = ns.Block([](std::vector<float>& x, long at) {
        add_sine(x, kN, 0.5, 100.0, kRate, at);
        add_sine(x, kN, 0.4, 5000.0, kRate, at);
    });
    EXPECT_EQ(ns.block->new_style_state[0], 1.7f);
    EXPECT_EQ(ns.block->new_style_state[1], 1.3f);
    EXPECT_EQ(ns.block->new_style_state[2], 2.5f);
    EXPECT_EQ(ns.block->new_style_state[3], 3.0f);
    EXPECT_EQ(ns.block->new_style_meter[0], 1.7f);
    EXPECT_EQ(ns.block->new_style_meter[5], 3.0f);
    for (int i = 0; i < 2 * kN; ++i) ASSERT_LT(std::fabs(out[i]), 10.0f) << i;
}

// The highs tables are built for an edge bin and steepness and only rebuilt when these change.
TEST(AgcNewStyle, HighsTablesRebuiltOnlyOnAKeyChange) {
    NewStyle ns;
    auto quiet = [](std::vector<float>& x, long at) { add_sine(x, kN, 1000.0, 440.0, kRate, at); };
    ns.Block(quiet);
    ns.Block(quiet);
    EXPECT_EQ(ns.block->highs_weight_builds, 1u);
    // The edge bin: 4 kHz at N = 4,096 and 48 kHz.
    EXPECT_EQ(ns.block->highs_weight_key_bin, int(4096.0 * 4000.0 / 48000.0 + 0.5));
    ns.settings.bass_freq = 80.0f;  // not part of the key
    ns.Block(quiet);
    EXPECT_EQ(ns.block->highs_weight_builds, 1u);
    ns.settings.highs_steepness = 9.0f;
    ns.Block(quiet);
    EXPECT_EQ(ns.block->highs_weight_builds, 2u);
    ns.settings.highs_freq = 5000.0f;
    ns.Block(quiet);
    ns.Block(quiet);
    EXPECT_EQ(ns.block->highs_weight_builds, 3u);
    // Weights: 1 above the edge, falling towards DC below it.
    const int t = ns.block->highs_weight_key_bin;
    EXPECT_EQ(ns.block->highs_weight_full[t + 1], 1.0f);
    EXPECT_LT(ns.block->highs_weight_full[t], 1.0f);
    EXPECT_LT(ns.block->highs_weight_full[0], ns.block->highs_weight_full[t / 2]);
    EXPECT_NEAR(ns.block->highs_weight_half[10] * ns.block->highs_weight_half[10], ns.block->highs_weight_full[10],
                1e-5f);
}

// Difference switch: only what the stage adds comes out.
TEST(AgcNewStyle, DifferenceGivesTheAddition) {
    NewStyle whole, diff;
    whole.settings.separate_highs = diff.settings.separate_highs = 0;
    for (int b = 0; b < 30; ++b) {
        if (b == 29) diff.settings.separate_difference = 1;
        whole.Block(bass_deficient);
        diff.Block(bass_deficient);
    }
    for (int i = 0; i < 2 * kN; ++i) ASSERT_EQ(diff.out[i], whole.out[i] - whole.in[i]) << i;
    // The added bass: about as much again as the bass of the input.
    EXPECT_GT(tone_amplitude(diff.out.data(), kN, 0, bin(4), kRate, diff.at - kHop),
              0.8 * tone_amplitude(diff.in.data(), kN, 0, bin(4), kRate, diff.at - kHop));
}

}  // namespace
