// The Compressor2 band loop without exponential release and attack limit: time per position for
// each mode path with and without the release speed limit, and a 9-band stereo block of 4096
// positions (the budget is a share of its 42.7 ms hop at 48 kHz).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"

namespace {

constexpr int kRow = Compressor2::kRow;
constexpr int kPositions = 4096;

struct Setup {
    Compressor2Settings settings{};
    std::unique_ptr<Compressor2> c;
    std::vector<float> levels = std::vector<float>(2 * kRow);
    std::vector<float> gains = std::vector<float>(9 * 2 * kRow);

    Setup(int mode, float maxReleaseSpeed) {
        settings.releaseSpeedThreshold = maxReleaseSpeed;
        settings.max_release_speedup = 0.9f;
        c.reset(new Compressor2(&settings, 0, 512));
        c->loopMode = mode;
        c->symmetricDetection = mode == 9 || mode == 10;
        c->stepScaleRow = c->stepScaleFull;
        c->splitIndex = 3000;
        c->peakMode = 2.0f;
        c->peakShrink = 0.5f;
        c->peakRestore = 0.3f;
        c->attackSlowdownRatio = 1.0f;
        c->releaseCompensation = 0.7f;
        c->releaseSpeedStep = 0.0005f;
        c->releaseSpeedLetThrough = 0.5f;
        c->releaseOilRiseSpeed = 0.01f;
        c->releaseOilRiseSpeedSq = 0.0001f;
        for (int j = 0; j < Compressor2::kGainTable; ++j) {
            const float y = j / 512.0f;
            c->feedbackGainTable[j] = c->gainTable[j] = y >= 1.0f ? 1.0f : std::pow(y, 0.75f) + 0.0001f;
        }
        for (int k = 0; k < 9; ++k) {
            c->gainRows[k] = gains.data() + k * 2 * kRow;
            c->envelopeFloor[k] = 0.01f;
            c->envelopeFloorPower[k] = 0.0001f;
            c->gainIndexScale[k] = 5.12f;
            c->holdHigh[k] = 1.2f;
            c->holdLow[k] = 1.0f / 1.2f;
            c->attackCoef[k] = 0.05f;
            c->attackScale[k] = 1.0f;
            c->releaseCoef[k] = 0.002f;
            c->releaseScale[k] = 1.0f;
            c->momentumUp[k] = 0.2f;
            c->momentumDown[k] = 0.3f;
            c->releaseBlendFloor[k] = 0.5f;
            c->releaseSpeedScale[k] = 1.0f;
            c->allowanceRecovery[k] = 0.05f;
            c->differenceSmoothing[k] = 0.2f;
            c->symmetricFallLimit[k] = -0.001f;
            c->symmetricTableFloor[k] = -0.5f;
            for (int j = 0; j <= Compressor2::kChangeTable; ++j)
                c->symmetricChangeTable[k][j] = j < 448 ? 0.5f * std::log(std::max(j / 64.0f, 1e-7f) + 1e-7f) : 2.42f;
        }
        for (int i = 0; i < 2 * kRow; ++i)
            levels[i] = 0.01f * std::pow(10.0f, ((i / 97) % 7 - 2) * 0.25f) * (1.0f + 0.1f * std::sin(0.3f * i));
    }
};

void BM_BandLoopUnlimitedAttack(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), state.range(1) ? 20.0f : 50.0f);
    for (auto _ : state) {
        s.c->BandLoopUnlimitedAttack(s.levels.data(), 0, nullptr, 0, kPositions, 1.0f, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
// Mode paths: 0 peak, 1 other, 5 RMS, 9 symmetrical RMS, 10 symmetrical peak; second value:
// release speed limit on.
BENCHMARK(BM_BandLoopUnlimitedAttack)->ArgsProduct({{0, 1, 5, 9, 10}, {0, 1}});

void BM_BandLoopNineBandStereoBlock(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), 20.0f);
    for (auto _ : state) {
        for (int ch = 0; ch < 2; ++ch)
            for (int b = 0; b < 9; ++b) s.c->BandLoopUnlimitedAttack(s.levels.data(), ch, nullptr, 0, kPositions, 1.0f, b, b);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BandLoopNineBandStereoBlock)->Arg(0)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
