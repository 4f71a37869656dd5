// Compressor2 band walk over more than one band slot: the middle-band gate (weight rows, the
// immediate-attack raise of the next band's level, the merge into band slot 0), the extra bands
// and the top band (its level row, its settings band, the blend against a numpy evaluation).
// The per-block fields are set directly, as the band loop tests do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "band_loop/band_loop_fixture.h"
#include "support/test_support.h"

using namespace band_loop_test;

namespace {

constexpr int kEnd = 4096;

// Fast attack and release, unlimited attack speed, no exponential release; settings band k gets
// its own reference level and gain window.
void Configure(Fixture& f, const std::vector<float>& references, const std::vector<float>& windows) {
    f.settings.attackSpeedThreshold = 50.0f;
    f.settings.nonlinearRelease = 0.0f;
    f.c->feedbackMix = 0.0f;
    for (int k = 0; k < 9; ++k) {
        BandSetup s;
        s.attackGain = 0.5f;
        s.releaseGain = 0.05f;
        s.reference = references[size_t(std::min<int>(k, int(references.size()) - 1))];
        s.window = windows[size_t(std::min<int>(k, int(windows.size()) - 1))];
        f.SetBand(k, s);
    }
}

// Loud (20 dB over 0.01) for the first 2000 elements, then quiet.
void LoudThenQuiet(Fixture& f) {
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kRow; ++i) f.levels[size_t(ch * kRow + i)] = i < 2000 ? 0.1f : 0.001f;
}

TEST(Compressor2BandWalk, MiddleBandGateGivesTheCallersWeightsToTheMiddleBandAndMergesTheMainBands) {
    for (uint8_t middleOnly : {1, 0}) {
        Fixture f;
        // Band 0 never compresses (its reference is far above every level): its own gain is 1.
        Configure(f, {1000.0f, 0.01f}, {1.0f, 1.0f, 1.05f, 1.1f, 1.2f, 1.0f});
        for (auto& level : f.c->committedEnvelope) level[0] = level[1] = 0.1f;  // the loud level
        f.c->mainBandCount = 5;
        f.c->extraBandCount = 1;
        f.c->gateMiddleBandOnly = middleOnly;
        // A fully open release gate: the caller's weight row alone decides the release.
        f.c->gateThreshold = 0.0f;
        f.c->gateSlope = 1e6f;
        LoudThenQuiet(f);
        const std::vector<float> noRelease(kRow, 0.0f);
        f.c->RunBands(f.levels.data(), nullptr, 0, noRelease.data(), 0, 1.0f, kEnd);
        SCOPED_TRACE(middleOnly ? "middle band only" : "every band");
        for (int k = 1; k <= 5; ++k) {
            EXPECT_LT(f.Gain(k, 0, 1999), 0.5f) << "slot " << k << " compresses the loud part";
            // The caller's row (all zero) holds the gain; the unit row lets it release.
            const bool callersRow = !middleOnly || k == 2 || k == 5;
            if (callersRow) {
                EXPECT_EQ(f.Gain(k, 0, kEnd - 1), f.Gain(k, 0, 2100)) << "slot " << k;
                EXPECT_LT(f.Gain(k, 0, kEnd - 1), 0.5f) << "slot " << k;
            } else {
                EXPECT_GT(f.Gain(k, 0, kEnd - 1), 0.9f) << "slot " << k << " released";
            }
        }
        // Merge: slot 0 takes the smallest of the main bands 1 to 4, each scaled by the ratio of
        // the gain windows; the extra band (slot 5) stays out.
        for (int i = 0; i < kEnd; ++i) {
            float expected = 1.0f;
            if (middleOnly)
                for (int k = 1; k < 5; ++k) expected = std::min(expected, f.Gain(k, 0, i) * (1.0f / f.c->holdHigh[k]));
            ASSERT_EQ(f.Gain(0, 0, i), expected) << i;
        }
    }
}

TEST(Compressor2BandWalk, ImmediateAttackRaisesTheNextMainBandsLevel) {
    struct Case {
        const char* name;
        uint8_t middleOnly, immediate;
        float expected[6];
    };
    const float start[6] = {0.5f, 0.2f, 0.3f, 0.1f, 0.05f, 0.01f};
    const Case cases[] = {
        {"raised through the main bands", 1, 1, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.01f}},
        {"not without the immediate attack", 1, 0, {0.5f, 0.2f, 0.3f, 0.1f, 0.05f, 0.01f}},
        {"not without the middle-band gate", 0, 1, {0.5f, 0.2f, 0.3f, 0.1f, 0.05f, 0.01f}},
    };
    for (const Case& c : cases) {
        Fixture f;
        Configure(f, {0.001f}, {1.0f});
        f.c->mainBandCount = 5;
        f.c->extraBandCount = 1;
        f.c->gateMiddleBandOnly = c.middleOnly;
        f.settings.dynamicattackrelease_immediate_attack = c.immediate;
        for (int k = 0; k < 6; ++k) f.c->committedEnvelope[k][1] = start[k];
        // An empty range: the loops only load their start level.
        f.c->RunBands(f.levels.data(), nullptr, 1, nullptr, 0, 1.0f, 0);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(f.c->committedEnvelope[k][1], c.expected[k]) << c.name << ", slot " << k;
            EXPECT_EQ(f.c->runningEnvelope[k][1], c.expected[k]) << c.name << ", slot " << k;
        }
    }
}

// Top band: slot mainBandCount + 2 with the settings band of the first extra band.
struct TopFixture {
    Fixture f;
    std::vector<float> aux = std::vector<float>(2 * kRow, -7.0f);
    std::vector<float> weights = std::vector<float>(kRow);
    explicit TopFixture(bool top) {
        // Settings band 1 compresses from 0.02 on; settings band 3 (the top slot's own number)
        // would never compress. Band slot 0 compresses least, so the blend can pull it down.
        Configure(f, {0.08f, 0.02f, 0.01f, 1000.0f}, {1.0f});
        f.c->mainBandCount = 1;
        f.c->extraBandCount = 2;
        f.c->topBandEnabled = top ? 1 : 0;
        f.c->topRmsNorm = 0.8f;
        f.c->topRmsNormHigh = 0.5f;
        for (int i = 0; i < kRow; ++i) weights[size_t(i)] = 0.5f + 0.5f * float((i / 7) % 3);
        f.c->rmsWeightRow = weights.data();
        f.c->topBandGainScale = 1.5f;
        f.c->topBandLevelScale = 1.2f;
        f.c->topBandRiseStep = 0.01f;
        f.c->topBandRatioKnee = 2.0f;
        f.c->topBandMixWeight = 0.3f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kRow; ++i)
                f.levels[size_t(ch * kRow + i)] =
                    0.04f * (1.0f + 0.8f * std::sin(0.0021f * float(i) + float(ch))) + 0.01f * float((i / 301) % 2);
    }
    void Run(int ch, int start, int end) { f.c->RunBands(f.levels.data(), aux.data(), ch, nullptr, start, 1.0f, end); }
};

TEST(Compressor2BandWalk, TopBandLevelRowHoldsTheRmsOfItsRange) {
    struct Case {
        int start, end;
        bool split;       // two values, lower and upper half
        int corrections;  // factors 0.88 of the small-block correction
    };
    const Case cases[] = {{0, 4096, true, 0},  {0, 2049, true, 0},   {1024, 4096, false, 0},
                          {0, 2048, false, 1}, {0, 1000, false, 2},  {0, 100, false, 5}};
    for (const Case& c : cases) {
        TopFixture t(true);
        const int ch = 1;
        t.Run(ch, c.start, c.end);
        const float* x = t.f.levels.data() + ch * kRow;
        const float* w = t.weights.data();
        auto sum = [&](int a, int b) {
            double s = 0.0;
            for (int i = a; i < b; ++i) s += double(w[i] * x[i]) * double(w[i] * x[i]);
            return s;
        };
        const int s = c.start, e = c.end, h = c.split ? e / 2 : e;
        double rms = std::sqrt(sum(s, e) / (e - s + 1));
        double high = c.split ? std::sqrt(sum(h, e) / (e - h + 1)) : 0.0;
        if (s == 0) {
            rms /= 0.8;
            high /= 0.5;
        }
        rms *= std::pow(0.88, c.corrections);
        high = std::max(high, rms);
        const float* a = t.aux.data() + ch * kRow;
        SCOPED_TRACE(std::to_string(s) + ".." + std::to_string(e));
        for (int i = 0; i < kRow; ++i) ASSERT_EQ(t.aux[size_t((1 - ch) * kRow + i)], -7.0f) << "other channel, " << i;
        for (int i = 0; i < kRow; ++i) {
            if (i < s || i >= e) {
                ASSERT_EQ(a[i], -7.0f) << i;
            } else {
                const double expected = (c.split && i > h) ? high : rms;
                ASSERT_NEAR(a[i], expected, 1e-5 * expected) << i;
            }
        }
    }
}

TEST(Compressor2BandWalk, TopBandRunsOnItsLevelRowWithTheFirstExtraBandsSettings) {
    TopFixture t(true);
    // A range that starts after 0: one steady value over the range, which the band settles on.
    t.Run(0, 1024, 4096);
    const float level = t.aux[4095];
    ASSERT_GT(level, 0.02f);
    const double expected = std::pow(0.02 / level, 1.0 - 1.0 / 4.0);  // settings band 1's curve
    EXPECT_NEAR(t.f.Gain(3, 0, 4095), expected, 1e-3 * expected);
}

// The blend of the top band into the extra bands (or, for the AGC variant, into band slot 0),
// against numpy in single precision from the rows the band loops made: slots 0 to 2 of a twin
// walk without the top band, and the top band's row.
TEST(Compressor2BandWalk, TopBandBlendMatchesNumpy) {
    for (uint8_t agc : {0, 1}) {
        TopFixture with(true), without(false);
        for (TopFixture* t : {&with, &without}) {
            t->f.settings.variant2 = agc;
            t->f.c->splitIndex = 3000;
            t->f.c->topBandMixA[0] = 0.4f;
            t->f.c->topBandMixB[0] = 0.9f;
            t->Run(0, 0, kEnd);
        }
        auto row = [&](const Fixture& f, int slot) {
            std::ostringstream o;
            o << "np.array([";
            char buf[32];
            for (int i = 0; i < kEnd; ++i) {
                std::snprintf(buf, sizeof buf, "%.9g,", double(f.Gain(slot, 0, i)));
                o << buf;
            }
            o << "],dtype=np.float32)";
            return o.str();
        };
        std::ostringstream py;
        py << "import numpy as np\nf32=np.float32\n"
           << "G=" << row(without.f, 0) << "\nA=" << row(without.f, 1) << "\nB=" << row(without.f, 2)
           << "\nT=" << row(with.f, 3) << "\n"
           << "agc=" << int(agc) << "\nn=" << kEnd << "\nsplit=3000\n"
           << "f=f32(1.5)*f32(1.0)\nl=f32(1.2)*f32(1.0)\nstep=f32(0.01)\nknee=f32(2.0)\nu=f32(0.3)\n"
           << "t=T[n-1]\nB=np.maximum(B*f32(0.5),A)\nA=np.maximum(A,t)\nB=np.maximum(B,t)\n"
           << "ma=f32(0.4)\nmb=f32(0.9)\nsa=sb=None\n"
           << "for i in range(n):\n"
           << " g=G[i]; a=A[i]*l; b=B[i]*l\n"
           << " r=min(B[i]*f/g,f32(1))\n"
           << " if g<=a: ma=min(ma+step,f32(1))\n"
           << " if g<=b: mb=min(mb+step,f32(1))\n"
           << " r=r*knee\n r=(f32(0) if r<1 else r-f32(1))/(knee-f32(1))\n"
           << " ma=min(ma,r); mb=min(mb,r)\n"
           << " mix=u*ma+(f32(1)-u)*mb\n"
           << " out=min((u*a+(f32(1)-u)*b)*(f32(1)-mix)+mix*g,g)\n"
           << " if agc: G[i]=out\n else: A[i]=out/g\n"
           << " if i==split: sa=ma; sb=mb\n"
           << "for v in [sa,sb]: print(repr(float(v)))\n"
           << "for k in range(0,n,37): print(repr(float(G[k]))); print(repr(float(A[k]))); print(repr(float(B[k])))\n";
        const std::vector<double> ref = testsupport::python_numbers(py.str());
        ASSERT_EQ(ref.size(), size_t(2 + 3 * ((kEnd + 36) / 37)));
        SCOPED_TRACE(agc ? "AGC variant: into slot 0" : "into the first extra band");
        EXPECT_NEAR(with.f.c->topBandMixA[0], ref[0], 1e-5);
        EXPECT_NEAR(with.f.c->topBandMixB[0], ref[1], 1e-5);
        int changed = 0;
        for (int k = 0, j = 2; k < kEnd; k += 37, j += 3) {
            const float got[3] = {with.f.Gain(0, 0, k), with.f.Gain(1, 0, k), with.f.Gain(2, 0, k)};
            for (int r = 0; r < 3; ++r) ASSERT_NEAR(got[r], ref[size_t(j + r)], 1e-5 * std::fabs(ref[size_t(j + r)]) + 1e-7) << r << " at " << k;
            const int blended = agc ? 0 : 1;
            if (got[blended] != without.f.Gain(blended, 0, k)) ++changed;
        }
        EXPECT_GT(changed, 10) << "the blend changes the gains";
        // Slot 0's middle gain over its value before the blend.
        EXPECT_FLOAT_EQ(with.f.c->topBandMidRatio[0], with.f.Gain(0, 0, kEnd / 2) / without.f.Gain(0, 0, kEnd / 2));
    }
}

}  // namespace
