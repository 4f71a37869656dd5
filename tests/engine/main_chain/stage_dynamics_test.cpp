// The steps of the dynamics stages that stand on their own: the overlap factor and side-chain
// frequencies, the immersive-bass Hear gate, the microphone mix (modes, pans, mono blocks,
// disabled channels, held meters and their resets), the low-level boost, the AGC's stereo pairs
// of a mono block, the protection factor against numpy and the expected gains of the bass side
// path over the Voza Ziri placements; the three gain floats of a compressor's record and the
// pre-AGC's spreading of its main compressor's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/main_chain/stage_dynamics.h"
#include "support/band_record_fields.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = 4224;

TEST(StageDynamics, OverlapFactorAndSideChainFrequencies) {
    struct Row {
        int N, hop;
        uint8_t active, linear, precise, inSideChains;
        float g, A, B;
    };
    // f = 100 Hz, offset 40, big step 30.
    const Row rows[] = {
        {4096, 2048, 1, 1, 1, 1, 1.0f, 60.0f, 70.0f},   // 50 %: g = 1
        {4096, 3072, 1, 1, 1, 1, 0.5f, 90.0f, 85.0f},   // 25 %: g = 0.5
        {4096, 1024, 1, 1, 1, 1, 1.0f, 60.0f, 70.0f},   // 75 %: g stays 1
        {4096, 2048, 0, 1, 1, 1, 1.0f, 0.0f, 0.0f},     // each of the four switches off
        {4096, 2048, 1, 0, 1, 1, 1.0f, 0.0f, 0.0f},
        {4096, 2048, 1, 1, 0, 1, 1.0f, 0.0f, 0.0f},
        {4096, 2048, 1, 1, 1, 0, 1.0f, 0.0f, 0.0f},
        {1024, 768, 1, 1, 1, 1, 0.5f, 90.0f, 85.0f},
    };
    for (const Row& r : rows) {
        DynamicsSwitches sw;
        sw.highpass_active = r.active;
        sw.highpass_phase_linear = r.linear;
        sw.highpass_precise = r.precise;
        sw.highpass_in_side_chains = r.inSideChains;
        sw.highpass_frequency = 100.0f;
        sw.sidechain_offset = 40.0f;
        sw.sidechain_offset_bigstep = 30.0f;
        const SideChainFrequencies f = side_chain_frequencies(r.N, r.hop, sw);
        EXPECT_EQ(f.g, r.g) << r.N << "/" << r.hop;
        EXPECT_EQ(f.A, r.A) << r.N << "/" << r.hop << " " << int(r.active) << int(r.linear) << int(r.precise);
        EXPECT_EQ(f.B, r.B) << r.N << "/" << r.hop;
    }
    // Never below 0.
    DynamicsSwitches sw;
    sw.highpass_active = sw.highpass_phase_linear = sw.highpass_precise = sw.highpass_in_side_chains = 1;
    sw.highpass_frequency = 20.0f;
    sw.sidechain_offset = sw.sidechain_offset_bigstep = 50.0f;
    const SideChainFrequencies f = side_chain_frequencies(4096, 2048, sw);
    EXPECT_EQ(f.A, 0.0f);
    EXPECT_EQ(f.B, 0.0f);
}

TEST(StageDynamics, ImmersiveBassGateByPlacement) {
    const int want[] = {16, 20, 29, 37, 42, 50};
    for (int p = 0; p < 6; ++p) EXPECT_EQ(immersive_bass_gate(p), want[p]) << p;
    for (int p : {-1, 6, 99}) EXPECT_EQ(immersive_bass_gate(p), 15) << p;
}

// Microphone channel 0 holds 1,000, channel 1 4,000 (NaN in a mono block: never read); master 0.5
// and gains 2 and 0.25 make g0 = 1 and g1 = 0.125.
struct MixRow {
    const char* name;
    int C, mode;
    float pan0, pan1;
    uint8_t enable0, enable1;
    float want0, want1;  // the values added to output channels 0 and 1
};
const MixRow kMixRows[] = {
    {"mode 0", 2, 0, 0.0f, 0.0f, 1, 1, 1000.0f, 500.0f},
    {"mode 1", 2, 1, 0.0f, 0.0f, 1, 1, 1000.0f, 1000.0f},
    {"mode 2", 2, 2, 0.0f, 0.0f, 1, 1, 500.0f, 500.0f},
    {"mode 3 pan 0", 2, 3, 0.0f, 0.0f, 1, 1, 1500.0f, 1500.0f},
    {"mode 3 pan -1", 2, 3, -1.0f, -1.0f, 1, 1, 1500.0f, 0.0f},
    {"mode 3 pan plus 1", 2, 3, 1.0f, 1.0f, 1, 1, 0.0f, 1500.0f},
    {"mode 3 pans -1 and plus 1", 2, 3, -1.0f, 1.0f, 1, 1, 1000.0f, 500.0f},
    {"mode 3 pans 0.5 and -0.5", 2, 3, 0.5f, -0.5f, 1, 1, 1000.0f, 1250.0f},
    {"mode 4 adds nothing", 2, 4, 0.0f, 0.0f, 1, 1, 0.0f, 0.0f},
    {"mode 0, channel 0 disabled", 2, 0, 0.0f, 0.0f, 0, 1, 0.0f, 500.0f},
    {"mode 3, channel 1 disabled", 2, 3, 0.0f, 0.0f, 1, 0, 1000.0f, 1000.0f},
    {"mono mode 0", 1, 0, 0.0f, 0.0f, 1, 1, 1000.0f, 0.0f},
    {"mono mode 1", 1, 1, 0.0f, 0.0f, 1, 1, 1000.0f, 0.0f},
    {"mono mode 2", 1, 2, 0.0f, 0.0f, 1, 1, 0.0f, 0.0f},
    {"mono mode 3 pan 0", 1, 3, 0.0f, 0.0f, 1, 1, 1000.0f, 0.0f},
    {"mono mode 3 pan plus 1", 1, 3, 1.0f, 0.0f, 1, 1, 0.0f, 0.0f},
    {"mono, disabled", 1, 0, 0.0f, 0.0f, 0, 1, 0.0f, 0.0f},
};

class MicMix : public ::testing::TestWithParam<MixRow> {};

TEST_P(MicMix, AddsByModePanAndChannels) {
    const MixRow& r = GetParam();
    const int n = 64;
    MicMixerSettings m;
    m.master_gain = 0.5f;
    m.gain[0] = 2.0f;
    m.gain[1] = 0.25f;
    m.mode = r.mode;
    m.pan[0] = r.pan0;
    m.pan[1] = r.pan1;
    m.enable[0] = r.enable0;
    m.enable[1] = r.enable1;
    std::vector<float> mic(2 * kStride), block(2 * kStride, 7.0f);
    for (int i = 0; i < n; ++i) {
        mic[size_t(i)] = (i % 2 ? -1.0f : 1.0f) * 1000.0f;
        mic[size_t(kStride + i)] =
            r.C == 2 ? (i % 2 ? -1.0f : 1.0f) * 4000.0f : std::numeric_limits<float>::quiet_NaN();
    }
    uint8_t toggle = 0;
    mic_mix(m, mic.data(), block.data(), kStride, r.C, n, toggle);
    EXPECT_EQ(toggle, 1);
    const float want[2] = {r.want0, r.want1};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < n; ++i) {
            // An output channel the block does not have is never touched.
            const float expect = k < r.C ? 7.0f + (i % 2 ? -1.0f : 1.0f) * want[k] : 7.0f;
            ASSERT_EQ(block[size_t(k * kStride + i)], expect) << r.name << ", channel " << k << ", sample " << i;
        }
    for (int k = 0; k < r.C; ++k) {
        EXPECT_EQ(mic_meter(m, k), want[k] / 32768.0f) << r.name << " " << k;
        EXPECT_EQ(mic_meter(m, k + 2), want[k] / 32768.0f) << r.name << " " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MicMix, ::testing::ValuesIn(kMixRows), [](const auto& info) {
    std::string s = info.param.name;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
});

// The meters hold their maximum until the interface resets them; each of the four has its own
// reset byte, cleared when the mix takes it.
TEST(MicMixMeters, HoldTheMaximumAndRestartOnReset) {
    const int n = 16;
    MicMixerSettings m;
    m.mode = 1;
    std::vector<float> mic(2 * kStride, 0.0f), block(2 * kStride, 0.0f);
    uint8_t toggle = 1;
    const auto run = [&](float level) {
        for (int i = 0; i < n; ++i) mic[size_t(i)] = i == 3 ? -level : level * 0.5f;
        mic_mix(m, mic.data(), block.data(), kStride, 2, n, toggle);
    };
    run(16384.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mic_meter(m, i), 0.5f) << i;
    run(3276.8f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mic_meter(m, i), 0.5f) << i;
    mic_meter_reset(m, 0);
    mic_meter_reset(m, 3);
    run(3276.8f);
    EXPECT_FLOAT_EQ(mic_meter(m, 0), 0.1f);
    EXPECT_EQ(mic_meter(m, 1), 0.5f);
    EXPECT_EQ(mic_meter(m, 2), 0.5f);
    EXPECT_FLOAT_EQ(mic_meter(m, 3), 0.1f);
    for (uint8_t b : m.reset) EXPECT_EQ(b, 0);
    // A disabled channel still meters: 0 after a reset.
    m.enable[0] = 0;
    mic_meter_reset(m, 1);
    run(3276.8f);
    EXPECT_EQ(mic_meter(m, 1), 0.0f);
    EXPECT_FLOAT_EQ(mic_meter(m, 0), 0.1f);
}

// The test's gain curves go below and above 1: the boost follows the smaller curve times f and
// never goes below 1.
TEST(StageDynamics, LowLevelBoostNeverLowersASample) {
    const int n = 32;
    std::vector<float> x(2 * kStride), g1(2 * kStride), g2(2 * kStride);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) {
            x[size_t(c * kStride + i)] = (i % 3 - 1) * 1000.0f + 1.0f;
            g1[size_t(c * kStride + i)] = 0.25f * float(i % 9);  // 0 .. 2
            g2[size_t(c * kStride + i)] = c ? 1.5f : 0.1f * float(i);
        }
    const std::vector<float> in = x;
    uint8_t toggle = 0;
    low_level_boost(x.data(), g1.data(), g2.data(), kStride, 2, n, 2.0f, toggle);
    EXPECT_EQ(toggle, 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) {
            const size_t j = size_t(c * kStride + i);
            const float gain = std::max(1.0f, std::min(g1[j], g2[j]) * 2.0f);
            ASSERT_GE(std::fabs(x[j]), std::fabs(in[j])) << c << " " << i;
            ASSERT_EQ(x[j], in[j] * gain) << c << " " << i;
        }
    // Sample 8 of channel 1: min(2, 1.5) x 2 = 3.
    EXPECT_EQ(x[size_t(kStride + 8)], in[size_t(kStride + 8)] * 3.0f);
}

TEST(StageDynamics, MonoAgcSeesThePairAndReturnsTheMean) {
    const int n = 8;
    std::vector<float> block(2 * kStride, 0.0f), pairs(2 * n);
    for (int i = 0; i < n; ++i) block[size_t(i)] = float(i) - 3.5f, block[size_t(kStride + i)] = 99.0f;
    agc_pairs_from_block(block.data(), kStride, 1, n, pairs.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(pairs[size_t(2 * i)], float(i) - 3.5f);
        EXPECT_EQ(pairs[size_t(2 * i + 1)], float(i) - 3.5f);
        pairs[size_t(2 * i + 1)] += 2.0f;  // what an AGC might make of it
    }
    agc_pairs_to_block(pairs.data(), block.data(), kStride, 1, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(block[size_t(i)], float(i) - 2.5f);
    EXPECT_EQ(block[size_t(kStride)], 99.0f);  // the second row is not the block's
    // Stereo: interleaved and back unchanged.
    for (int i = 0; i < n; ++i) block[size_t(kStride + i)] = -float(i);
    const std::vector<float> before = block;
    agc_pairs_from_block(block.data(), kStride, 2, n, pairs.data());
    EXPECT_EQ(pairs[3], -1.0f);
    agc_pairs_to_block(pairs.data(), block.data(), kStride, 2, n);
    EXPECT_EQ(block, before);
}

TEST(StageDynamics, ProtectionFactorAgainstNumpy) {
    const float cases[][2] = {{0.5f, 50.0f}, {1.0f, 100.0f}, {0.2f, 10.0f}, {0.9f, 1.0f}, {0.3f, 0.0f}};
    std::ostringstream prog;
    prog << "import numpy as np\nf=np.float32\n"
            "def p(V,R):\n"
            "    v=f(327.68)*f(V); d=np.sqrt(f(0.01)*f(R)); q=f(1.5707964)\n"
            "    a=v/(np.sin(q*d)+f(1e-25)); z=np.clip(f(1e-4)*d*q/(v+f(1e-25)),-q,q)\n"
            "    return (max(np.sin(z)*a*f(10000),f(1))-f(1))*f(1.4)+f(1)\n";
    for (const auto& c : cases) prog << "print(repr(float(p(" << c[0] << "," << c[1] << "))))\n";
    const std::vector<double> want = testsupport::python_numbers(prog.str());
    ASSERT_EQ(want.size(), std::size(cases));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(protection_factor(cases[i][0], cases[i][1]), want[i], 1e-5 * want[i]) << i;
    EXPECT_GT(want[1], 1.0);  // full drive gives more than unity
    EXPECT_EQ(protection_factor(0.3f, 0.0f), 1.0f);
}

// Every factor a power of two, so products are exact: log2 of T and g_s by placement.
TEST(StageDynamics, ExpectedGainsByPlacement) {
    struct Row {
        const char* name;
        int voza, boostPlace, eqPlace, bassEqPlace;
        int mb1Bands;
        uint8_t legacyCopy;
        int T, gs;  // log2
    };
    // agc 1, alternate 2, legacy bass boost 3, old multiband 4, equalizer 5, sub bass 6,
    // multiband 1 7, multiband 2 8, bass EQ 9, wideband Compressor2 10, wideband Compressor 11,
    // post-AGC 12 and 13, final stage 14. g_s always holds 6 + 10 + 11 + 14 = 41.
    const Row rows[] = {
        {"0, everything later", 0, 1, 2, 1, 3, 0, 105, 41 + 3 + 5 + 7 + 8 + 9},
        {"0, nothing placed later", 0, 0, 1, 0, 3, 0, 105, 41 + 7 + 8},
        {"1, boost and equalizer later", 1, 1, 3, 1, 3, 0, 105, 41 + 3 + 5 + 8},
        {"1, equalizer at 2", 1, 0, 2, 1, 3, 0, 105, 41 + 8},
        {"2, boost above 1", 2, 2, 3, 1, 3, 0, 105, 41 + 3},
        {"2, boost at 1", 2, 1, 3, 1, 3, 0, 105, 41},
        {"other placement", 3, 2, 3, 1, 3, 0, 105, 41},
        {"legacy incoming copy", 0, 1, 2, 1, 3, 1, 105, 12 + 13 + 11 + 14},
        {"empty multiband counts 1", 0, 1, 2, 1, 0, 0, 105 - 7, 41 + 3 + 5 + 8 + 9},
        {"negative band count", 1, 1, 3, 1, -2, 0, 105 - 7, 41 + 3 + 5 + 8},
    };
    for (const Row& r : rows) {
        ExpectedGainInputs in;
        const auto p2 = [](int e) { return std::ldexp(1.0f, e); };
        in.agc = p2(1);
        in.alternate = p2(2);
        in.legacy_bass_boost = p2(3);
        in.old_multiband = p2(4);
        in.equalizer = p2(5);
        in.sub_bass_equalizer = p2(6);
        in.multiband1 = p2(7);
        in.multiband2 = p2(8);
        in.bass_eq = p2(9);
        in.wideband_compressor2 = p2(10);
        in.wideband_compressor = p2(11);
        in.post_agc1 = p2(12);
        in.post_agc2 = p2(13);
        in.final_stage = p2(14);
        in.voza_place = r.voza;
        in.bass_boost_place = r.boostPlace;
        in.equalizer_place = r.eqPlace;
        in.bass_eq_place = r.bassEqPlace;
        in.multiband1_bands = r.mb1Bands;
        in.legacy_incoming_copy = r.legacyCopy;
        const ExpectedGains g = expected_gains(in);
        EXPECT_EQ(g.T, p2(r.T)) << r.name;
        EXPECT_EQ(g.g_s, p2(r.gs)) << r.name;
    }
    // Nothing switched on: the AGC's 1.125 alone.
    const ExpectedGains none = expected_gains(ExpectedGainInputs{});
    EXPECT_EQ(none.T, 1.125f);
    EXPECT_EQ(none.g_s, 1.0f);
}


TEST(StageDynamics, AlternateFactorByTheTwoOptionBytes) {
    const float bass[2] = {1.5f, 2.0f}, highs[2] = {3.0f, 0.5f}, quiet[2] = {0.25f, 0.5f};
    struct Row {
        bool first;
        const float* a;
        bool second;
        const float* b;
        float want;
    };
    const Row rows[] = {
        {false, bass, false, highs, 1.0f}, {true, bass, false, highs, 2.0f}, {false, bass, true, highs, 3.0f},
        {true, bass, true, highs, 3.0f},   {true, quiet, false, highs, 1.0f}, {false, bass, true, quiet, 1.0f},
        {true, quiet, true, quiet, 0.5f},
    };
    for (const Row& r : rows)
        EXPECT_EQ(alternate_factor(r.first, r.a, r.second, r.b), r.want)
            << r.first << r.second << " " << r.a[0] << " " << r.b[0];
}

TEST(StageDynamics, CompressorGainsAreDriveOutputLevelAndScale) {
    BandRecord r;
    r.gains[4] = 2.0f;  // input drive
    r.gains[5] = 7.0f;  // not a gain of the three
    r.gains[6] = 0.25f;  // output scale
    r.amplification_out = 3.0f;
    const CompressorGains g = compressor_gains(&r);
    EXPECT_EQ(g.g1, 2.0f);
    EXPECT_EQ(g.g2, 3.0f);
    EXPECT_EQ(g.g3, 0.25f);
    const CompressorGains none = compressor_gains(nullptr);
    EXPECT_EQ(none.g1 * none.g2 * none.g3, 1.0f);
}

// The multiband factor: the largest band gain of the bands in use times Drive x Amplification;
// the Compressor2 bands count g1 x g3 of their records, Compressor bands g1 x g2 x g3.
TEST(StageDynamics, MultibandFactorTakesTheLargestBandInUse) {
    MultibandSection m;
    ASSERT_TRUE(m.Init(1, MultibandSection::kFlagDynamics | MultibandSection::kFlagCompressor2, false, false, false,
                       false));
    m.Drive = 3.0f;
    m.Amplification = 0.5f;
    // Per band: g1, g2, g3 of the band's record (both band kinds work on it).
    const float g[3][3] = {{1.0f, 9.0f, 1.0f}, {1.5f, 1.0f, 2.0f}, {4.0f, 1.0f, 1.0f}};
    for (int b = 0; b < 3; ++b) {
        BandRecord* r = m.bands[b];
        ASSERT_EQ(m.compressors[b]->band, r);
        ASSERT_EQ(m.dynamics[b]->band, r);
        r->gains[4] = g[b][0], r->amplification_out = g[b][1], r->gains[6] = g[b][2];
    }
    for (int b = 3; b < MultibandSection::kBands; ++b) m.bands[b]->gains[4] = 100.0f;  // not in use
    struct Row {
        int32_t bands;
        bool compressorBands;
        float want;
    };
    const Row rows[] = {
        {1, false, 1.0f},  // band 0's output level 9 does not count for a Compressor2 band
        {1, true, 9.0f},   // ... but for a Compressor band
        {2, false, 3.0f},  // band 1: 1.5 x 2
        {3, false, 4.0f},
        {3, true, 9.0f},
        {0, true, 0.0f},
        {12, false, 100.0f},  // at most nine bands
    };
    for (const Row& r : rows) {
        m.Bands = r.bands;
        EXPECT_FLOAT_EQ(multiband_factor(m, r.compressorBands), r.want * 1.5f)
            << r.bands << " bands" << (r.compressorBands ? ", Compressor bands" : "");
    }
}

// The fields of a Compressor2Settings record the spreading tests look at; `listed` says whether
// the copy under test takes the field.
using FloatAt = float& (*)(Compressor2Settings&);
using ByteAt = uint8_t& (*)(Compressor2Settings&);
struct FloatField {
    const char* name;
    FloatAt at;
    bool link, band;  // taken by the companion's copy, by a band's copy
};
struct ByteField {
    const char* name;
    ByteAt at;
    bool link, band;
};
#define FLOAT_FIELD(expr, link, band) {#expr, [](Compressor2Settings& s) -> float& { return s.expr; }, link, band}
#define BYTE_FIELD(expr, link, band) {#expr, [](Compressor2Settings& s) -> uint8_t& { return s.expr; }, link, band}
const FloatField kFloatFields[] = {
    FLOAT_FIELD(attackResistance, true, false),
    FLOAT_FIELD(releaseSpeedThreshold, true, false),
    FLOAT_FIELD(attackSpeedThreshold, true, false),
    FLOAT_FIELD(peak_mode, true, true),
    FLOAT_FIELD(peak_mode_attack_speedup, true, true),
    FLOAT_FIELD(lookahead, true, true),
    FLOAT_FIELD(limit_speed_right, true, false),
    FLOAT_FIELD(gate_speed, true, false),
    FLOAT_FIELD(gate_threshold_hard, true, false),
    FLOAT_FIELD(densityPair[1], true, false),
    FLOAT_FIELD(channel_linking, true, false),
    FLOAT_FIELD(covfefe, true, true),
    FLOAT_FIELD(ratio_max, true, false),
    FLOAT_FIELD(threshold_stop, true, false),
    FLOAT_FIELD(threshold_max_boost, false, false),
    FLOAT_FIELD(stopValues[0], false, true),
    FLOAT_FIELD(stopValues[1], true, true),
    FLOAT_FIELD(stopValue6, false, true),
    FLOAT_FIELD(rms_allow_fast_s_db_band0, true, true),
    FLOAT_FIELD(jump_protection_threshold, false, false),
    FLOAT_FIELD(speedupPair[0], false, false),
    FLOAT_FIELD(max_release_speedup, false, true),
    FLOAT_FIELD(speedupValues[2], false, true),
    FLOAT_FIELD(clip_instead, false, true),
    FLOAT_FIELD(dynamicattackrelease_dynamic_speed_change_rel_slow, false, true),
    FLOAT_FIELD(dynamicattackrelease_dynamic_threshold_fast, false, true),
    FLOAT_FIELD(window, false, false),
    FLOAT_FIELD(release_hold, true, true),
    FLOAT_FIELD(sdp_threshold, false, false),
    FLOAT_FIELD(sdp_speedup[1], false, false),
    FLOAT_FIELD(gate_target_level, false, true),
    FLOAT_FIELD(gate_move_to_target_hold_speed_seconds, false, true),
    FLOAT_FIELD(keep_sum_of_channels_constant, false, false),
};
const ByteField kByteFields[] = {
    BYTE_FIELD(attackResistance_AutoFix, true, false),
    BYTE_FIELD(firstFlag, true, false),
    BYTE_FIELD(feedback_pow2, true, false),
    BYTE_FIELD(ratio_progressive, false, true),
    BYTE_FIELD(switch9, false, true),
    BYTE_FIELD(variant2, false, false),
    BYTE_FIELD(symmetricSwitches[1], false, true),
    BYTE_FIELD(switches4[1], false, true),
    BYTE_FIELD(switches4[2], true, true),
    BYTE_FIELD(switches4[3], false, false),
    BYTE_FIELD(dynamicattackrelease_immediate_attack, false, false),
};
#undef FLOAT_FIELD
#undef BYTE_FIELD

// main holds 100 + i in float field i and 1 in every byte field; the destination holds 0.
void fill_spread_pair(Compressor2Settings& main, Compressor2Settings& to) {
    main.Clear();
    to.Clear();
    for (size_t i = 0; i < std::size(kFloatFields); ++i) kFloatFields[i].at(main) = 100.0f + float(i);
    for (const ByteField& f : kByteFields) f.at(main) = 1;
}

TEST(PreAgcSpread, CompanionTakesTheLinkFieldsAndItsTwoFlags) {
    Compressor2Settings main, companion;
    fill_spread_pair(main, companion);
    main.legacy_limiter = 3;
    main.releaseSpeedThresholdIncreasesUpto = 9;
    main.switch7 = 1;
    main.allow_SPEEDUP = 0;
    companion.switch7 = 1;
    const uint32_t count = companion.sequence.value.load();
    ASSERT_TRUE(pre_agc_link_copy(companion, main));
    EXPECT_EQ(companion.sequence.value.load(), count + 2) << "one writer bracket";
    for (size_t i = 0; i < std::size(kFloatFields); ++i) {
        const FloatField& f = kFloatFields[i];
        EXPECT_EQ(f.at(companion), f.link ? 100.0f + float(i) : 0.0f) << f.name;
    }
    for (const ByteField& f : kByteFields) EXPECT_EQ(f.at(companion), f.link ? 1 : 0) << f.name;
    EXPECT_EQ(companion.legacy_limiter, 3);
    EXPECT_EQ(companion.releaseSpeedThresholdIncreasesUpto, 0);
    EXPECT_EQ(companion.switch7, 0) << "cleared, whatever the main compressor holds";
    EXPECT_EQ(companion.allow_SPEEDUP, 1) << "set, whatever the main compressor holds";
    // Nothing changed: nothing written. A setting that is not a number is copied once.
    EXPECT_FALSE(pre_agc_link_copy(companion, main));
    EXPECT_EQ(companion.sequence.value.load(), count + 2);
    main.lookahead = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(pre_agc_link_copy(companion, main));
    EXPECT_TRUE(std::isnan(companion.lookahead));
    EXPECT_FALSE(pre_agc_link_copy(companion, main));
}

// A band other than the main one takes the band fields of the main compressor's settings and
// some fields of its band record, by chain: the main chain's copy the levels, times, ratio and
// knee; the low-latency AGC's what its bands share (feedback, ratio, channel separation, the three
// detector weighting switches, the limit level and the soft gate level), leaving the band's own
// threshold, knee, times and window. Every other band record field stays (byte by byte).
TEST(PreAgcSpread, BandCopiesTakeTheBandFieldsAndTheirBandRecordFields) {
    struct Row {
        const char* name;
        bool (*copy)(Compressor2Settings&, const Compressor2Settings&);
        std::set<std::string> bandFields;
        float BandRecord::*shared;  // a copied band record value
        float BandRecord::*own;     // one the band keeps
    };
    const Row rows[] = {
        {"main chain", &pre_agc_band_copy, {"threshold", "knee", "ratio", "downspeed", "upspeed"},
         &BandRecord::threshold, &BandRecord::clip},
        {"low-latency AGC", &low_latency_agc_band_copy,
         {"feedback", "ratio", "channel_separation", "itu1770_bass", "itu1770_head", "peq_on", "clip", "gate"},
         &BandRecord::clip, &BandRecord::threshold},
    };
    for (const Row& row : rows) {
        Compressor2Settings main, band;
        fill_spread_pair(main, band);
        main.rms_size = 12;
        auto mainRecord = std::make_unique<BandRecord>(), bandRecord = std::make_unique<BandRecord>();
        testsupport::fill_band_record_pair(*mainRecord, *bandRecord);
        for (int i = 0; i < peq_data::kValues; ++i) mainRecord->peq.values[i] = 2.0f, bandRecord->peq.values[i] = -2.0f;
        main.band = mainRecord.get();
        band.band = bandRecord.get();
        ASSERT_TRUE(row.copy(band, main)) << row.name;
        for (size_t i = 0; i < std::size(kFloatFields); ++i) {
            const FloatField& f = kFloatFields[i];
            EXPECT_EQ(f.at(band), f.band ? 100.0f + float(i) : 0.0f) << row.name << " " << f.name;
        }
        for (const ByteField& f : kByteFields) EXPECT_EQ(f.at(band), f.band ? 1 : 0) << row.name << " " << f.name;
        EXPECT_EQ(band.rms_size, 12) << row.name;
        EXPECT_EQ(band.band, bandRecord.get()) << row.name << ": the band keeps its own record";
        testsupport::expect_band_record_copy(*bandRecord, row.bandFields, row.name);
        EXPECT_EQ(bandRecord->peq.values[0], -2.0f) << row.name << ": the curve has its own copy";
        EXPECT_FALSE(row.copy(band, main)) << row.name;
        // A changed copied value in the main band record alone is spread too; a band-own one is
        // no change.
        (*mainRecord).*row.shared = 4.0f;
        EXPECT_TRUE(row.copy(band, main)) << row.name;
        EXPECT_EQ((*bandRecord).*row.shared, 4.0f) << row.name;
        (*mainRecord).*row.own = 18000.0f;
        EXPECT_FALSE(row.copy(band, main)) << row.name;
        EXPECT_NE((*bandRecord).*row.own, 18000.0f) << row.name;
    }
}

TEST(PreAgcSpread, SectionTakesTheGateAndSpeedUpValues) {
    MultibandSection section;
    Compressor2Settings main;
    main.Clear();
    main.gate_speed = 7.0f;
    main.gate_threshold_hard = 0.5f;
    main.allow_SPEEDUP = 1;
    section.gate_speed = 4.0f;
    section.gate = 512.0f;
    EXPECT_TRUE(pre_agc_section_copy(section, main));
    EXPECT_EQ(section.gate_speed, 7.0f);
    EXPECT_EQ(section.gate_threshold_hard, 0.5f);
    EXPECT_EQ(section.allow_SPEEDUP, 1);
    EXPECT_EQ(section.gate, 512.0f);
    EXPECT_FALSE(pre_agc_section_copy(section, main));
}

// With the main compressor's band record the section also takes its soft gate level, and only
// that of the band record.
TEST(PreAgcSpread, SectionTakesTheBandRecordsGateLevelWhenGiven) {
    MultibandSection section;
    Compressor2Settings main;
    main.Clear();
    auto band = std::make_unique<BandRecord>();
    band->gate = 300.0f;
    band->threshold = 77.0f;
    section.gate = 512.0f;
    section.gate_speed = main.gate_speed;
    section.gate_threshold_hard = main.gate_threshold_hard;
    section.allow_SPEEDUP = main.allow_SPEEDUP;
    EXPECT_TRUE(pre_agc_section_copy(section, main, band.get()));
    EXPECT_EQ(section.gate, 300.0f);
    EXPECT_FALSE(pre_agc_section_copy(section, main, band.get())) << "nothing left to change";
    band->gate = 2.0f;
    EXPECT_FALSE(pre_agc_section_copy(section, main)) << "without the record the gate level stays";
    EXPECT_EQ(section.gate, 300.0f);
}

}  // namespace
