#pragma once
// A Compressor2 with the per-block fields of one parameter band filled directly, a static curve
// of constant ratio in both gain tables, and log-rate rows built as the analysis step builds them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"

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
    Compressor2Settings settings{};
    std::unique_ptr<Compressor2> c;
    std::vector<float> levels = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> releaseRow = std::vector<float>(kRow, 1.0f);
    std::vector<float> gains = std::vector<float>(9 * 2 * kRow, -1.0f);
    BandSetup setup;

    explicit Fixture(const BandSetup& s = {}) : setup(s) {
        settings.releaseSpeedThreshold = 50.0f;
        c.reset(new Compressor2(&settings, 0, kCurvePoints));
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

}  // namespace band_loop_test
