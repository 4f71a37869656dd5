#pragma once
// A Compressor2 with the per-block fields of one parameter band and the block's settings copy filled
// directly, a static curve of constant ratio in both gain tables, and log-rate rows built as the
// analysis step builds them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"
#include "platform/vecmath.h"

#include <gtest/gtest.h>

namespace band_loop_test {

constexpr int kCurvePoints = 512;
constexpr int kRow = Compressor2::kRow;

struct BandSetup {
    float reference = 0.01f;  // R_k: level where the curve passes unity gain
    float ratio = 4.0f;
    float attackGain = 0.1f;
    float releaseGain = 0.01f;
    float upDecay = 0.0f;
    float downDecay = 0.0f;
    float window = 1.0f;  // gain window factor (1.0: 0 dB)
};

// A band of seeded random settings, as the seeded-configuration tests draw them.
inline BandSetup RandomBandSetup(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    BandSetup s;
    s.reference = 0.002f + 0.03f * u(rng);
    s.ratio = 1.5f + 10.0f * u(rng);
    s.attackGain = 0.005f + 0.2f * u(rng);
    s.releaseGain = 0.001f + 0.05f * u(rng);
    s.upDecay = 0.6f * u(rng);
    s.downDecay = 0.6f * u(rng);
    s.window = 1.0f + 0.5f * u(rng);
    return s;
}

inline float LogRateEntry(int j) {
    if (j >= 448) return 2.42319179f;
    const double t = std::max(j / 64.0, std::ldexp(1.0, -23));
    const uint32_t bits = 0x3f800000u + static_cast<uint32_t>(t * 8388608.0);
    float p;
    std::memcpy(&p, &bits, sizeof(p));
    return static_cast<float>(0.500226676 * std::log(static_cast<double>(p) - 1.0));
}

class Fixture {
public:
    Compressor2Settings live{};
    std::unique_ptr<Compressor2> c{new Compressor2(&live, 0, kCurvePoints)};
    // The band loop reads the block's copy of the record, which the analysis step takes; the
    // fixture has no analysis step and writes the copy directly.
    Compressor2Settings& settings = c->settingsCopy;
    std::vector<float> levels = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> releaseRow = std::vector<float>(kRow, 1.0f);
    std::vector<float> gains = std::vector<float>(9 * 2 * kRow, -1.0f);
    BandSetup setup;

    explicit Fixture(const BandSetup& s = {}) : setup(s) {
        settings.releaseSpeedThreshold = 50.0f;
        for (int b = 0; b < 9; ++b) c->gainRows[b] = gains.data() + b * 2 * kRow;
        c->stepScaleRow = c->stepScaleFull;
        c->splitIndex = 4000;
        c->loopMode = 0;
        FillCurve(s.ratio);
        for (int k = 0; k < 9; ++k) SetBand(k, s);
    }

    void FillCurve(float ratio) {
        const double w = 1.0 - 1.0 / ratio;
        for (int j = 0; j < Compressor2::kGainTable; ++j) {
            const double y = static_cast<double>(j) / kCurvePoints;
            const float g = y >= 1.0 ? 1.0f : static_cast<float>(std::pow(y, w));
            c->feedbackGainTable[j] = g == 0.0f ? 0.0001f : g;
            c->gainTable[j] = c->feedbackGainTable[j];
        }
    }

    void SetBand(int k, const BandSetup& s) {
        c->envelopeFloor[k] = s.reference;
        c->envelopeFloorPower[k] = s.reference * s.reference;
        c->gainIndexScale[k] = kCurvePoints * s.reference;
        c->holdHigh[k] = s.window;
        c->holdLow[k] = 1.0f / s.window;
        c->attackCoef[k] = s.attackGain;
        c->attackScale[k] = 1.0f;
        c->attackLimitScale[k] = 1.0f;
        c->releaseCoef[k] = s.releaseGain;
        c->releaseScale[k] = 1.0f;
        c->momentumUp[k] = s.upDecay;
        c->momentumDown[k] = s.downDecay;
        c->releaseBlendFloor[k] = 1.0f;
        c->releaseSpeedScale[k] = 1.0f;
        c->allowanceRecovery[k] = 0.05f;
        c->differenceSmoothing[k] = 0.2f;
        c->symmetricFallLimit[k] = -0.001f;
        // Log-rate row in the form for no exponential release.
        for (int j = 0; j < Compressor2::kChangeTable; ++j) {
            float v = LogRateEntry(j);
            v = v < 0.0f ? v * (1.0f / (1.0f - s.downDecay)) : v * (1.0f / (1.0f - s.upDecay));
            c->symmetricChangeTable[k][j] = v;
        }
        c->symmetricChangeTable[k][Compressor2::kChangeTable] = c->symmetricChangeTable[k][Compressor2::kChangeTable - 1];
        c->symmetricTableFloor[k] = c->symmetricFallLimit[k] / (c->releaseCoef[k] * c->releaseScale[k]);
        c->peakMode = 1.0f;
        c->attackSlowdownRatio = 1.0f;
        c->releaseCompensation = 0.7f;
        c->releaseSpeedStep = 0.0005f;
        c->releaseSpeedLetThrough = 0.5f;
        c->releaseOilRiseSpeed = 0.01f;
        c->releaseOilRiseSpeedSq = 0.0001f;
        settings.max_release_speedup = 0.9f;
    }

    // Every position of channel ch at the same level.
    void Steady(int ch, float level) {
        for (int i = 0; i < kRow; ++i) levels[ch * kRow + i] = level;
    }

    void Run(int ch, int start, int end, int band = 0, float factor = 1.0f, int parameterBand = -1) {
        c->BandLoopUnlimitedAttack(levels.data(), ch, releaseRow.data(), start, end, factor, band,
                                   parameterBand < 0 ? band : parameterBand);
    }
    float Gain(int band, int ch, int i) const { return gains[(band * 2 + ch) * kRow + i]; }
};

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The processor's reciprocal and square-root estimates, as the loop's estimate build uses them.
struct EstimateMath {
    static float Recip(float a) { return rcp_estimate(a); }
    static float SqrtEst(float a) { return rcp_estimate(rsqrt_estimate(a)); }
};

inline void ExpectNear(float actual, double expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected) + 1e-12) << what;
}

// State words of band 0, channel 0: committed, running, and the running envelope.
inline float& Word(Fixture& f, int w) { return f.c->committedState[0][0][w]; }
inline float RunWord(const Fixture& f, int w) { return f.c->runningState[0][0][w]; }
inline float End(const Fixture& f) { return f.c->runningEnvelope[0][0]; }

}  // namespace band_loop_test
