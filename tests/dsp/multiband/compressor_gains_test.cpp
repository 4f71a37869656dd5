// The wideband compressor's gain step: kernel choice and arguments, the direct paths, the
// limiter stage and the histogram entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "compressor_rig.h"
#include "platform/vecmath.h"
#include "support/test_labels.h"

namespace {

using FB = FeedbackClass;
using CR = ContinuousReleaseClass;

// ---------------------------------------------------------------- kernel choice

struct Flags {
    FB fb;
    CR cr;
    int l, fa, k, j;
};

std::string describe(const Flags& f) {
    const char* fb = f.fb == FB::One ? "1" : f.fb == FB::Zero ? "0" : "other";
    const char* cr = f.cr == CR::One ? "1" : f.cr == CR::Zero ? "0" : "other";
    return std::string("FB ") + fb + " CR " + cr + " L" + std::to_string(f.l) + " FA" + std::to_string(f.fa) + " K" +
           std::to_string(f.k) + " J" + std::to_string(f.j);
}

std::vector<Flags> all_classes() {
    std::vector<Flags> out;
    for (FB fb : {FB::Other, FB::One, FB::Zero})
        for (CR cr : {CR::Other, CR::One, CR::Zero})
            for (int bits = 0; bits < 16; ++bits) out.push_back({fb, cr, bits >> 3 & 1, bits >> 2 & 1, bits >> 1 & 1, bits & 1});
    return out;
}

GainKernelChoice choose(const Flags& f) { return Compressor::ChooseGainKernel(f.fb, f.cr, f.l, f.fa, f.k, f.j); }

TEST(CompressorKernelChoice, EveryKernelOnceAndTheNineInlineCombinations) {
    std::map<int, std::vector<Flags>> byKernel;
    std::vector<Flags> inlined;
    for (const Flags& f : all_classes()) {
        const GainKernelChoice c = choose(f);
        if (c.kernel == 0) {
            ASSERT_GE(c.inlineVariant, 1) << describe(f);
            ASSERT_LE(c.inlineVariant, 7) << describe(f);
            inlined.push_back(f);
        } else {
            ASSERT_GE(c.kernel, 1) << describe(f);
            ASSERT_LE(c.kernel, 113) << describe(f);
            byKernel[c.kernel].push_back(f);
        }
        // Arguments: five for the continuous-release-1 classes, else six plus the release steps.
        const int args = f.cr == CR::One ? 5 : 6 + (f.k ? (f.fa ? 2 : 1) : 0);
        EXPECT_EQ(c.argCount, args) << describe(f);
        EXPECT_EQ(c.lookahead, f.l != 0) << describe(f);
    }
    EXPECT_EQ(byKernel.size(), 113u);
    ASSERT_EQ(inlined.size(), 9u);
    for (const auto& [n, flags] : byKernel) {
        // Only the continuous-release-1 kernels ignore K: they are reached twice.
        const bool ignoresK = flags.front().cr == CR::One;
        EXPECT_EQ(flags.size(), ignoresK ? 2u : 1u) << "kernel " << n;
        if (flags.size() == 2) {
            EXPECT_EQ(std::tie(flags[0].fb, flags[0].l, flags[0].fa, flags[0].j),
                      std::tie(flags[1].fb, flags[1].l, flags[1].fa, flags[1].j));
        }
    }
    // The blocks of kernel numbers per (FB, CR) class.
    struct Block {
        FB fb;
        CR cr;
        int first, last;
    };
    for (const Block& b : {Block{FB::Other, CR::Other, 1, 12}, Block{FB::Other, CR::One, 13, 19},
                           Block{FB::Other, CR::Zero, 20, 35}, Block{FB::One, CR::Other, 36, 51},
                           Block{FB::One, CR::One, 52, 58}, Block{FB::One, CR::Zero, 59, 74},
                           Block{FB::Zero, CR::Other, 75, 90}, Block{FB::Zero, CR::One, 91, 98},
                           Block{FB::Zero, CR::Zero, 99, 113}}) {
        for (int n = b.first; n <= b.last; ++n) {
            ASSERT_TRUE(byKernel.count(n));
            EXPECT_TRUE(byKernel[n].front().fb == b.fb && byKernel[n].front().cr == b.cr) << "kernel " << n;
        }
    }
    // The nine combinations that have no kernel of their own.
    std::set<std::string> expectedInline;
    for (int fa = 0; fa < 2; ++fa)
        for (int j = 0; j < 2; ++j) expectedInline.insert(describe({FB::Other, CR::Other, 1, fa, 1, j}));
    for (int k = 0; k < 2; ++k) {
        expectedInline.insert(describe({FB::Other, CR::One, 0, 0, k, 1}));
        expectedInline.insert(describe({FB::One, CR::One, 0, 0, k, 1}));
    }
    expectedInline.insert(describe({FB::Zero, CR::Zero, 0, 0, 1, 0}));
    std::set<std::string> got;
    for (const Flags& f : inlined) got.insert(describe(f));
    EXPECT_EQ(got, expectedInline);
}

TEST(CompressorKernelChoice, TellingRowsAndTheLastBlockInFull) {
    EXPECT_EQ(choose({FB::Other, CR::Other, 0, 0, 0, 0}).kernel, 1);
    EXPECT_EQ(choose({FB::One, CR::Other, 1, 1, 0, 0}).kernel, 48);
    EXPECT_EQ(choose({FB::Zero, CR::Zero, 1, 1, 1, 1}).kernel, 113);
    // (L, FA, K, J) -> kernel in the feedback-0, continuous-release-0 block.
    const int table[16] = {99, 100, 0, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113};
    for (int bits = 0; bits < 16; ++bits) {
        const GainKernelChoice c = choose({FB::Zero, CR::Zero, bits >> 3 & 1, bits >> 2 & 1, bits >> 1 & 1, bits & 1});
        EXPECT_EQ(c.kernel, table[bits]) << bits;
    }
    // A few rows of the other blocks.
    EXPECT_EQ(choose({FB::Other, CR::Other, 0, 1, 1, 1}).kernel, 8);
    EXPECT_EQ(choose({FB::Other, CR::Other, 1, 1, 0, 1}).kernel, 12);
    EXPECT_EQ(choose({FB::Other, CR::One, 0, 0, 1, 0}).kernel, 13);
    EXPECT_EQ(choose({FB::Other, CR::One, 0, 1, 0, 1}).kernel, 15);
    EXPECT_EQ(choose({FB::Other, CR::One, 1, 1, 1, 1}).kernel, 19);
    EXPECT_EQ(choose({FB::Zero, CR::One, 1, 1, 0, 1}).kernel, 98);
    EXPECT_EQ(choose({FB::One, CR::Zero, 1, 0, 1, 0}).kernel, 69);
}

// ---------------------------------------------------------------- dispatch with settings

class CompressorGains : public ::testing::Test {
protected:
    CompressorRig rig;
    void Run(int channel, uint8_t request = 0) {
        rig.comp->PrepareGains();
        rig.comp->ApplyGains(channel, request);
    }
    int Kernel(int channel = 0) const { return rig.comp->kernelCall[channel].number; }
};

TEST_F(CompressorGains, SettingsEdgesSelectTheirKernels) {
    rig.band.feedback = 0.5f;
    struct Case {
        float continuous, toUnity, rise;
        int kernel;
    };
    // FB other: continuous release 0 -> block 20.., 1 -> 13.., 0.5 -> 1..; the dynamic release
    // switch (K) counts from dynamicToUnity above 0.02 or dynamicRise below 0.98.
    for (const Case& k : {Case{0.0f, 0.0f, 1.0f, 20}, Case{1.0f, 0.0f, 1.0f, 13}, Case{0.5f, 0.0f, 1.0f, 1},
                          Case{0.5f, 0.02f, 0.98f, 1}, Case{0.5f, 0.021f, 0.98f, 3}, Case{0.5f, 0.0f, 0.979f, 3},
                          Case{0.0f, 0.021f, 1.0f, 22}}) {
        rig.dyn.continuous_release = k.continuous;
        rig.dyn.constant_to_1 = k.toUnity;
        rig.dyn.dynamic_rise = k.rise;
        Run(0);
        EXPECT_EQ(Kernel(), k.kernel) << k.continuous << " " << k.toUnity << " " << k.rise;
    }
    // Feedback 1 and 0, the statistics variant, the fast attack and the lookahead sources.
    rig.dyn.continuous_release = 0.5f;
    rig.dyn.constant_to_1 = 0.0f;
    rig.band.feedback = 1.0f;
    Run(0);
    EXPECT_EQ(Kernel(), 36);
    rig.Statistics(true);
    Run(0);
    EXPECT_EQ(Kernel(), 37);
    rig.dyn.fast_attack_on = 1;
    Run(0, 1);
    EXPECT_EQ(Kernel(), 36 + 8 + 4 + 1);
    EXPECT_EQ(rig.comp->kernelCall[0].lookaheadRequest, 1);
    rig.dyn.lookahead = 1.0f;
    Run(0, 0);
    EXPECT_EQ(Kernel(), 49);
    rig.dyn.lookahead = 0.0f;
    rig.KernelFlag(true);
    Run(0, 0);
    EXPECT_EQ(Kernel(), 49);
    rig.KernelFlag(false);
    rig.band.feedback = 0.0f;
    rig.dyn.continuous_release = 0.0f;
    rig.dyn.fast_attack_on = 0;
    rig.Statistics(false);
    rig.dyn.constant_to_1 = 0.5f;
    Run(1);
    EXPECT_EQ(rig.comp->kernelCall[1].number, -7);  // inline variant
    EXPECT_EQ(rig.comp->kernelCall[1].channel, 1);
}

TEST_F(CompressorGains, KernelArgumentsFollowTheSettings) {
    rig.band.feedback = 0.0f;
    rig.dyn.continuous_release = 0.25f;
    rig.dyn.fast_attack_on = 1;
    rig.dyn.constant_to_1 = 0.5f;  // K
    rig.Statistics(true);
    rig.band.amplification_out = 0.8f;
    rig.band.gains[6] = 1.25f;  // output scale
    rig.Drive(2.0f, 1.5f);
    rig.comp->makeupGain = 1.1f;
    rig.band.gains[1] = 2.0f;  // total multiplier
    rig.dyn.brake = 25.0f;
    rig.dyn.releasePair[1] = 2.0f;  // release hold scale
    rig.band.gate = 4.0f;
    rig.band.threshold = 5000.0f;
    rig.band.knee = 6.0f;
    rig.comp->thresholdScale = 0.5f;
    rig.comp->detectorScale = 1.3f;
    rig.band.upspeed = 200.0f;
    rig.dyn.fast_release_faster = 4.0f;
    Run(0);
    const GainKernelCall& call = rig.comp->kernelCall[0];
    ASSERT_EQ(call.number, 75 + 4 + 2 + 1);
    ASSERT_EQ(call.argCount, 8);
    const float T = 0.5f * 1.3f * 5000.0f, K = std::pow(10.0f, -6.0f / 20.0f);
    const float hold = 25.0f * 2.0f / 2.0f;
    // q1 from the release speed: 10^(0.5 / u x 1000 / rate) - 1 with u = upspeed / multiplier.
    const double q1 = std::pow(10.0, 0.5 / 100.0 * 1000.0 / 48000.0) - 1.0;
    const double q2 = std::pow(10.0, 0.5 / 25.0 * 1000.0 / 48000.0) - 1.0;
    const float expected[8] = {0.8f * 1.25f * 1.5f * 2.0f * 1.1f,
                               1000.0f / (hold * 48000.0f),
                               0.25f,
                               T * K,
                               T / K,
                               T,
                               float(0.75 * q1),
                               float(0.75 * q2)};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(call.args[i], expected[i], 1e-5f * std::fabs(expected[i])) << i;
    EXPECT_NEAR(rig.comp->continuousReleaseStep, float(0.25 * q1), 1e-6f * float(q1));
    // A continuous-release-1 kernel takes five floats: no gate, no release steps.
    rig.dyn.continuous_release = 1.0f;
    Run(0);
    ASSERT_EQ(call.argCount, 5);
    const float five[5] = {expected[0], expected[1], T * K, T / K, T};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(call.args[i], five[i], 1e-5f * five[i]) << i;
    // No gate: 1e12; no hold: 1.0.
    rig.dyn.continuous_release = 0.0f;
    rig.band.gate = 0.0f;
    rig.dyn.brake = 0.0f;
    Run(0);
    EXPECT_EQ(call.args[1], 1.0f);
    EXPECT_EQ(call.args[2], 1e12f);
}

TEST_F(CompressorGains, CurveTablesAndTheirKeys) {
    rig.dyn.attack_gamma = 2.0f;
    rig.dyn.release_gamma = 0.5f;
    rig.dyn.continuous_release = 0.5f;
    rig.band.downspeed = 10.0f;
    rig.comp->PrepareGains();
    Compressor& c = *rig.comp;
    const float z = c.attackTableKey[1];
    EXPECT_EQ(c.attackTableKey[0], 2.0f);
    // 1 - exp in double rounded to float: half an ulp (in float it would lose 1e-5 of z).
    EXPECT_NEAR(z, 1.0 - std::exp(-1771.9568419318753 / (10.0 * 48000.0)), 1e-6 * z);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(c.attackTable[i], 1.0f);
    for (int j : {0, 1, 64, 300, 639})
        EXPECT_NEAR(c.attackTable[64 + j], 1.0 / (1.0 + z * std::sqrt(j / 64.0)), 1e-6) << j;
    const double q1 = std::min(std::pow(10.0, 0.5 / rig.band.upspeed * 1000.0 / 48000.0) - 1.0, 1.0);
    EXPECT_NEAR(c.releaseTableKey[1], 0.5 * q1, 1e-9);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(c.releaseTable[i], 0.0f);
    for (int j : {0, 1, 64, 300, 639})
        EXPECT_NEAR(c.releaseTable[64 + j], 0.5 * q1 * std::pow(j / 64.0, 2.0), 1e-6 * 0.5 * q1 * 100.0) << j;
    // Same keys: the tables stay as they are; a new key rebuilds.
    c.attackTable[100] = -1.0f;
    c.PrepareGains();
    EXPECT_EQ(c.attackTable[100], -1.0f);
    rig.dyn.attack_gamma = 1.0f;
    c.PrepareGains();
    EXPECT_NEAR(c.attackTable[100], 1.0 / (1.0 + z * 36.0 / 64.0), 1e-6);
    // The limiter's recovery factor gives 10 dB in the limiter release time.
    rig.dyn.clip_release = 20.0f;
    c.PrepareGains();
    EXPECT_NEAR(std::pow(double(c.limiterRecovery), 960.0), std::sqrt(10.0), 1e-3);
}

// ---------------------------------------------------------------- direct paths

// Direct AGC with a slow peak release: the output peak is 8192 x makeup where the driven level
// is above 1024 and 8 x makeup x drive x A below it.
TEST_F(CompressorGains, DirectAgcHoldsTheOutputLevel) {
    rig.SampleAccurate(true);
    rig.dyn.PEAK_bass_pow = 0;
    rig.dyn.PEAK_base_value = 10.0f;
    rig.DirectAgc(true);
    rig.Drive(2.0f, 1.0f);
    rig.comp->makeupGain = 1.5f;
    const float drive = 2.0f, makeup = 1.5f;
    for (int db = -60; db <= 0; db += 3) {
        const float A = 32767.0f * std::pow(10.0f, db / 20.0f);
        for (int c = 0; c < 2; ++c) rig.Sine(c, A, 1000.0);
        for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
        for (int c = 0; c < 2; ++c) rig.comp->ApplyGains(c, 0);
        const float expected = drive * A > 1024.0f ? 8192.0f * makeup : 8.0f * makeup * drive * A;
        for (int c = 0; c < 2; ++c) {
            float peak = 0.0f;
            const float* y = rig.Row(rig.samples, c);
            for (int i = 0; i < rig.n; ++i) peak = std::max(peak, std::fabs(y[i]));
            EXPECT_NEAR(20.0f * std::log10(peak / expected), 0.0f, 0.05f) << db << " dBFS, channel " << c;
        }
    }
}

// The direct envelope path writes the channel it is given, from that channel's envelope.
TEST_F(CompressorGains, DirectEnvelopeUsesTheChannelsOwnRow) {
    rig.DirectEnvelope(true);
    std::vector<float> w5(CompressorRig::kRow);
    for (int i = 0; i < CompressorRig::kRow; ++i) w5[i] = 0.5f + i * 1e-4f;
    rig.comp->window5 = w5.data();
    for (int i = 0; i < rig.n; ++i) {
        rig.Row(rig.env, 0)[i] = 100.0f + i;
        rig.Row(rig.env, 1)[i] = -3.0f * i;
    }
    std::fill(rig.samples.begin(), rig.samples.end(), 9.0f);
    rig.comp->ApplyGains(1, 0);
    for (int i = 0; i < rig.n; ++i) {
        ASSERT_EQ(rig.Row(rig.samples, 1)[i], w5[i] * (-3.0f * i)) << i;
        ASSERT_EQ(rig.Row(rig.samples, 0)[i], 9.0f) << i;
    }
    rig.comp->ApplyGains(0, 0);
    for (int i = 0; i < rig.n; ++i) ASSERT_EQ(rig.Row(rig.samples, 0)[i], w5[i] * (100.0f + i)) << i;
}

// Both channels in one call (the block step's stereo form) leave exactly what the two calls of
// one channel each leave: samples, rows, state and the dispatcher's records, on every path
// (kernels with and without the limiter stage, rows only, an inline variant, the direct paths).
TEST(CompressorGainsBoth, OneCallForBothChannelsIsTheTwoCallsBitForBit) {
    struct Case {
        const char* name;
        float feedback, continuous, toUnity, lookahead;
        bool fastAttack, statistics, smoothing, directAgc, directEnvelope;
        uint8_t request;
    } const cases[] = {
        {"mixed, both releases", 0.5f, 0.5f, 0.0f, 0.0f, false, false, false, false, false, 0},
        {"gain, table, fast attack, limiter stage", 1.0f, 0.0f, 0.3f, 1.0f, true, true, false, false, false, 0},
        {"level, table, limiter stage and smoothing", 0.0f, 0.0f, 0.0f, 2.0f, true, false, true, false, false, 0},
        {"level, continuous, rows only", 0.0f, 1.0f, 0.0f, 1.0f, false, true, false, false, false, 1},
        {"inline variant", 0.0f, 0.0f, 0.5f, 0.0f, false, false, false, false, false, 0},
        {"direct gain", 0.5f, 0.5f, 0.0f, 0.0f, false, false, false, true, false, 0},
        {"direct envelope", 0.5f, 0.5f, 0.0f, 0.0f, false, false, false, false, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CompressorRig one, both;
        for (CompressorRig* r : {&one, &both}) {
            r->band.feedback = k.feedback;
            r->band.clip = 15000.0f;
            r->dyn.continuous_release = k.continuous;
            r->dyn.constant_to_1 = k.toUnity;
            r->dyn.lookahead = k.lookahead;
            r->dyn.fast_attack_on = k.fastAttack ? 1 : 0;
            r->dyn.fast_attack_ratio = 1.5f;
            r->dyn.fast_enable_minimum_drop = 1.2f;
            r->Statistics(k.statistics);
            r->KernelFlag(k.smoothing);
            r->DirectAgc(k.directAgc);
            r->DirectEnvelope(k.directEnvelope);
            r->Block(1024, 256, false);
            r->comp->PrepareGains();
        }
        for (int block = 0; block < 4; ++block) {
            for (CompressorRig* r : {&one, &both})
                for (int c = 0; c < 2; ++c) {
                    r->Sine(c, (c ? 20000.0f : 3000.0f) * (1.0f + 0.5f * float(block % 2)), c ? 440.0 : 1800.0);
                    for (int i = 0; i < r->n; ++i)
                        r->Row(r->level, c)[i] = r->Row(r->env, c)[i] = std::fabs(r->Row(r->samples, c)[i]) + 1.0f;
                }
            one.comp->ApplyGains(0, k.request);
            one.comp->ApplyGains(1, k.request);
            both.comp->ApplyGainsBoth(k.request);
            const Compressor &a = *one.comp, &b = *both.comp;
            for (int c = 0; c < 2; ++c) {
                const size_t bytes = sizeof(float) * size_t(one.n);
                ASSERT_EQ(std::memcmp(one.Row(one.samples, c), both.Row(both.samples, c), bytes), 0) << block << " " << c;
                ASSERT_EQ(std::memcmp(a.gainRow[c], b.gainRow[c], bytes), 0) << block << " " << c;
                ASSERT_EQ(std::memcmp(a.binGainRow[c], b.binGainRow[c], bytes), 0) << block << " " << c;
                const float sa[] = {a.runningGain[c], a.runningGain2[c], a.limiterGain[c], a.attackProgress[c],
                                    a.limiterGainMin[c].load(), a.segmentGain[c].load()};
                const float sb[] = {b.runningGain[c], b.runningGain2[c], b.limiterGain[c], b.attackProgress[c],
                                    b.limiterGainMin[c].load(), b.segmentGain[c].load()};
                ASSERT_EQ(std::memcmp(sa, sb, sizeof(sa)), 0) << block << " " << c;
                EXPECT_EQ(a.randomSeed[c], b.randomSeed[c]);
                EXPECT_EQ(a.firstBlock[c], b.firstBlock[c]);
                const GainKernelCall &x = a.kernelCall[c], &y = b.kernelCall[c];
                EXPECT_EQ(x.number, y.number);
                EXPECT_EQ(x.channel, y.channel);
                EXPECT_EQ(x.lookaheadRequest, y.lookaheadRequest);
                EXPECT_EQ(x.calls, y.calls);
                EXPECT_EQ(std::memcmp(x.args, y.args, sizeof(x.args)), 0);
            }
            if (k.directAgc || k.directEnvelope) {
                EXPECT_EQ(b.kernelCall[0].calls, 0) << "the direct paths run no kernel";
            } else {
                EXPECT_EQ(b.kernelCall[0].calls, block + 1);
            }
        }
        if (std::string(k.name) == "inline variant") {
            EXPECT_LT(both.comp->kernelCall[1].number, 0);
        }
    }
}

// ---------------------------------------------------------------- limiter stage

void limiter_settings(CompressorRig& r) {
    r.band.clip = 20000.0f;
    r.band.amplification_out = 0.9f;
    r.band.gains[6] = 1.1f;  // output scale
    r.Drive(2.0f, 1.25f);
    r.comp->makeupGain = 1.3f;
    r.dyn.clip_release = 20.0f;
    r.SampleAccurate(true);
}

class CompressorLimiter : public CompressorGains {
protected:
    void SetUp() override { limiter_settings(rig); }
    // The driven level and its envelope as aux and envelope rows, from the channel step.
    void Detect() {
        for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
        rig.aux = rig.level;
    }
};

TEST_F(CompressorLimiter, NoOutputSampleExceedsTheLimit) {
    const float limit = 20000.0f * 0.9f * 1.1f;
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed gains" : "direct");
        rig.KernelFlag(smooth);
        float loudest = 0.0f;
        for (int block = 0; block < 6; ++block) {
            for (int c = 0; c < 2; ++c) {
                float* x = rig.Row(rig.samples, c);
                for (int i = 0; i < rig.n; ++i) {
                    const double t = (block * rig.n + i) / 48000.0;
                    const double burst = (i / 700 + block + c) % 3 == 0 ? 1.0 : 0.05;
                    x[i] = float(30000.0 * burst * std::sin(2.0 * M_PI * (150.0 + 900.0 * c) * t));
                }
            }
            Detect();
            for (int c = 0; c < 2; ++c) Run(c);
            for (int c = 0; c < 2; ++c) {
                const float* y = rig.Row(rig.samples, c);
                for (int i = 0; i < rig.n; ++i) {
                    ASSERT_LE(std::fabs(y[i]), limit * 1.001f) << "block " << block << " channel " << c << " at " << i;
                    loudest = std::max(loudest, std::fabs(y[i]));
                }
            }
        }
        EXPECT_GT(loudest, 0.9f * limit);  // the limiter was at work
        for (int c = 0; c < 2; ++c) EXPECT_LT(rig.comp->limiterGainMin[c].load(), 0.8f);
    }
}

// After a burst the limiter gain rises by 10 dB in the limiter release time.
TEST_F(CompressorLimiter, RecoversTenDecibelsInTheReleaseTime) {
    for (float ms : {10.0f, 20.0f, 40.0f}) {
        SCOPED_TRACE(ms);
        rig.comp->Reset();
        rig.dyn.clip_release = ms;
        const float b = 20000.0f / 1.3f;
        // A short burst 30 dB over the limit, then an envelope held 20 dB over it: the gain drops
        // to -30 dB, is held at -20 dB by the envelope floor and recovers from there.
        for (int i = 0; i < rig.n; ++i) {
            rig.Row(rig.aux, 0)[i] = i >= 100 && i < 110 ? b * 31.6227766f : 0.0f;
            rig.Row(rig.env, 0)[i] = b * 10.0f;
        }
        std::fill(rig.samples.begin(), rig.samples.end(), 1.0f);
        // The limiter stage alone, after a kernel that left unity gains.
        rig.comp->PrepareGains();
        std::fill(rig.comp->binGainRow[0], rig.comp->binGainRow[0] + CompressorRig::kRow, 1.0f);
        const float g = 0.9f * 1.1f * 2.0f * 1.25f * 1.3f;
        rig.comp->BinGain(0, 0, g);
        const float* y = rig.Row(rig.samples, 0);
        EXPECT_NEAR(y[109] / g, 0.1f, 0.001f);
        int from = 110;
        while (from < rig.n && y[from] / g < 0.1f * 1.0001f) ++from;
        int to = from;
        while (to < rig.n && y[to] / g < 0.31622777f) ++to;
        ASSERT_LT(to, rig.n);
        const float samples = float(to - from + 1);
        EXPECT_NEAR(samples, 48.0f * ms, 0.02f * 48.0f * ms);
    }
}

// The limiter stage as one plain loop: the row looked ahead, the limit gain between its two
// bounds, the meter, the output (or with smoothing the row, then both smoothing passes).
struct PlainLimiterResult {
    std::vector<float> x, row;
    float atSplit, lowest;
};
PlainLimiterResult plain_limiter_stage(const Compressor& cp, int c, int la, float g, bool smooth, bool restart) {
    const int N = std::min(cp.fft_size, 4096);
    const int split = std::clamp(N - cp.overlapLength, 0, N);
    const float b = cp.settings->band->clip / std::max(cp.makeupGain, 0.01f);
    const float* aux = cp.auxRows + c * Compressor::kRow;
    const float* env = cp.envelopeRows + c * Compressor::kRow;
    PlainLimiterResult out;
    out.x.assign(cp.samples + c * Compressor::kRow, cp.samples + c * Compressor::kRow + N);
    out.row.assign(cp.binGainRow[c], cp.binGainRow[c] + N);
    float f = cp.limiterGain[c];
    out.atSplit = f;
    float lowest = cp.limiterGainMin[c].load();
    const bool first = cp.firstBlock[c] != 0;
    for (int i = 0; i < N; ++i) {
        if (i == split) out.atSplit = f;
        const float o = std::min(out.row[i], out.row[std::min(i + la, N - 1)]);
        f = std::min(f * cp.limiterRecovery, 1.0f);
        f = std::min(f, b * rcp_estimate(std::max(aux[i] * o, 1.0f)));
        f = std::max(f, b * rcp_estimate(std::max(env[i] * o, b)));
        lowest = (first || restart) ? std::min(f, 1.0f) : std::min(lowest, f);
        restart = false;
        if (smooth)
            out.row[i] = o * f;
        else
            out.x[i] = o * f * out.x[i] * g;
    }
    if (split == N) out.atSplit = f;
    out.lowest = lowest;
    if (smooth) {
        float h = out.row[N - 1];
        for (int i = N - 1; i >= 0; --i) out.row[i] = h = std::min(h * 1.0075f, out.row[i]);
        for (int i = 0; i < N; ++i) {
            h = std::min(h * 1.0075f, out.row[i]);
            out.x[i] = out.x[i] * g * h;
        }
    }
    return out;
}

// The limiter stage gives the plain loop's samples, row, state and meter bit for bit, over
// lookaheads that reach past the row's end, blocks shorter than one batch of samples, gains
// that are NaN, 0 or huge, and every split.
TEST_F(CompressorLimiter, StageMatchesThePlainLoopBitForBit) {
    struct Case {
        int n, overlap, lookahead;
        bool smooth, restart, first;
    };
    const Case cases[] = {
        {4096, 2048, 48, false, false, false}, {4096, 0, 0, true, true, false}, {4096, 4096, 1, false, false, true},
        {4096, 17, 4095, true, false, false},  {4096, 1000, 9000, false, true, false}, {64, 17, 3, false, false, false},
        {64, 64, 70, true, false, true},       {128, 5, 61, false, false, false},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "n " << k.n << " overlap " << k.overlap << " lookahead " << k.lookahead
                                        << (k.smooth ? " smooth" : "") << (k.restart ? " restart" : "")
                                        << (k.first ? " first" : ""));
        // rig: one channel per call; pair: both channels in one call.
        CompressorRig pair;
        limiter_settings(pair);
        for (CompressorRig* r : {&rig, &pair}) {
            r->Block(k.n, k.overlap, false);
            r->KernelFlag(k.smooth);
            r->comp->PrepareGains();
            const float b = r->band.clip / r->comp->makeupGain;
            for (int c = 0; c < 2; ++c) {
                float* row = r->comp->binGainRow[c];
                for (int i = 0; i < k.n; ++i) {
                    // Gains mostly below 1 with rare specials; levels around the limit, some far above.
                    const int q = (i * 7919 + c * 31) % 211;
                    row[i] = q == 0 ? nan : q == 1 ? 0.0f : q == 2 ? 1e30f : 0.2f + 0.8f * float((i * 37) % 101) / 100.0f;
                    r->Row(r->aux, c)[i] = b * (0.5f + float((i * 13 + c) % 29) / 7.0f);
                    r->Row(r->env, c)[i] = b * (0.3f + float((i * 17) % 23) / 11.0f);
                    r->Row(r->samples, c)[i] = (i % 2 ? -1.0f : 1.0f) * (1000.0f + float(i % 97));
                }
                r->comp->limiterGain[c] = 0.7f;
                r->comp->limiterGainMin[c] = 0.9f;
                r->comp->read[c] = k.restart ? 1 : 0;
                r->comp->firstBlock[c] = k.first ? 1 : 0;
            }
        }
        const float g = 1.3f;
        PlainLimiterResult want[2];
        for (int c = 0; c < 2; ++c) want[c] = plain_limiter_stage(*rig.comp, c, k.lookahead, g, k.smooth, k.restart);
        for (int c = 0; c < 2; ++c) rig.comp->BinGain(c, k.lookahead, g);
        pair.comp->BinGainBoth(k.lookahead, g);
        for (CompressorRig* r : {&rig, &pair}) {
            SCOPED_TRACE(r == &rig ? "one channel per call" : "both channels in one call");
            for (int c = 0; c < 2; ++c) {
                const size_t bytes = sizeof(float) * size_t(k.n);
                EXPECT_EQ(std::memcmp(r->Row(r->samples, c), want[c].x.data(), bytes), 0) << "samples, channel " << c;
                EXPECT_EQ(std::memcmp(r->comp->binGainRow[c], want[c].row.data(), bytes), 0) << "row, channel " << c;
                EXPECT_EQ(std::memcmp(&r->comp->limiterGain[c], &want[c].atSplit, sizeof(float)), 0) << c;
                const float lowest = r->comp->limiterGainMin[c].load();
                EXPECT_EQ(std::memcmp(&lowest, &want[c].lowest, sizeof(float)), 0) << c;
                EXPECT_EQ(r->comp->firstBlock[c], 0);
            }
        }
    }
}

// With the kernel flag the gains change by at most 0.75 % from one sample to the next.
TEST_F(CompressorLimiter, SmoothedGainsChangeByAtMostThreeQuartersOfAPercent) {
    rig.KernelFlag(true);
    const float g = 0.9f * 1.1f * 2.0f * 1.25f * 1.3f;
    for (int block = 0; block < 3; ++block) {
        const float b = 20000.0f / 1.3f;
        for (int i = 0; i < rig.n; ++i) {
            const bool loud = (i / 300 + block) % 4 == 0;
            rig.Row(rig.level, 0)[i] = loud ? b * (3.0f + (i % 7)) : b * 0.1f;
            rig.Row(rig.env, 0)[i] = loud ? b * 2.0f : b * 0.5f;
        }
        std::fill(rig.samples.begin(), rig.samples.end(), 1.0f);
        Run(0);
        const float* y = rig.Row(rig.samples, 0);
        float lowest = 1.0f;
        for (int i = 1; i < rig.n; ++i) {
            const float ratio = y[i] / y[i - 1];
            ASSERT_LE(ratio, 1.0075f * 1.000001f) << i;
            ASSERT_GE(ratio, 1.0f / (1.0075f * 1.000001f)) << i;
            lowest = std::min(lowest, y[i] / g);
        }
        EXPECT_LT(lowest, 0.5f);  // the gain came down
    }
}

// ---------------------------------------------------------------- histogram

TEST_F(CompressorGains, HistogramDithersIntoBinsAndCapsFullGain) {
    Compressor& c = *rig.comp;
    for (int i = 0; i < 1000; ++i) c.CountGain(0, 1.0f);
    EXPECT_EQ(c.gainHistogram[0][127].load(), 1000);
    EXPECT_EQ(c.histogramTotal[0].load(), 1000);
    // Half gain lands in bin 64 whatever the dither; 0.3 spreads over bins 38 and 39.
    for (int i = 0; i < 1000; ++i) c.CountGain(1, 0.5f);
    EXPECT_EQ(c.gainHistogram[1][64].load(), 1000);
    for (int i = 0; i < 1000; ++i) c.CountGain(1, 0.3f);
    const int64_t a = c.gainHistogram[1][38].load(), b = c.gainHistogram[1][39].load();
    EXPECT_EQ(a + b, 1000);
    // The share of a seeded generator's draws: binomial, sigma = sqrt(0.4 x 0.6 / 1000) = 0.0155;
    // 0.06 is 3.9 sigma.
    EXPECT_NEAR(double(b) / 1000.0, 128.0 * 0.3 - 38.0, 0.06);
    EXPECT_EQ(c.histogramTotal[1].load(), 2000);
    // Negative or not-a-number gains count in the last bin.
    c.CountGain(0, -0.5f);
    c.CountGain(0, std::nanf(""));
    EXPECT_EQ(c.gainHistogram[0][127].load(), 1002);
    // Each channel has its own dither generator: channel 1's follows its own 2000 entries only.
    CompressorRig other;
    for (int i = 0; i < 2000; ++i) other.comp->CountGain(1, 0.5f);
    EXPECT_EQ(other.comp->randomSeed[1], c.randomSeed[1]);
    EXPECT_EQ(other.comp->randomSeed[0], 0u);
}

// ---------------------------------------------------------------- threads

// After the block's preparation the two channels may run at the same time: the result is the
// one of the two channels run one after the other.
ORLAVEX_LABELS("threads");
TEST_F(CompressorLimiter, ChannelsOnTwoThreadsGiveTheSequentialResult) {
    auto fill = [](CompressorRig& r) {
        for (int c = 0; c < 2; ++c) r.Sine(c, 30000.0f, 200.0 + 700.0 * c);
        for (int c = 0; c < 2; ++c) r.comp->ChannelStep(c);
        r.aux = r.level;
    };
    CompressorRig seq;
    limiter_settings(seq);
    fill(seq);
    fill(rig);
    for (int block = 0; block < 4; ++block) {
        seq.comp->PrepareGains();
        seq.comp->ApplyGains(0, 0);
        seq.comp->ApplyGains(1, 0);
        rig.comp->PrepareGains();
        std::thread t0([&] { rig.comp->ApplyGains(0, 0); });
        std::thread t1([&] { rig.comp->ApplyGains(1, 0); });
        t0.join();
        t1.join();
        ASSERT_EQ(rig.samples, seq.samples) << block;
        for (int c = 0; c < 2; ++c) EXPECT_EQ(rig.comp->randomSeed[c], seq.comp->randomSeed[c]);
    }
}

}  // namespace
