// The Compressor2 band loop: time per position for each mode path with and without the release
// speed limit, alone and two, four and eight bands side by side, a 9-band stereo block of 4096 positions (the
// budget is a share of its 42.7 ms hop at 48 kHz), the four forms (attack speed limit, exponential release) per mode path, and the
// exponential release where the decay factor of a negative excess is denormal, with flush-to-zero
// off and on.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>
#include <pmmintrin.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"
#include "platform/cpu.h"

namespace {

constexpr int kRow = Compressor2::kRow;
constexpr int kPositions = 4096;

struct Setup {
    Compressor2Settings live{};
    std::unique_ptr<Compressor2> c{new Compressor2(&live, 0, 512)};
    Compressor2Settings& settings = c->settingsCopy;  // the band loop reads the block's copy
    std::vector<float> levels = std::vector<float>(2 * kRow);
    std::vector<float> gains = std::vector<float>(9 * 2 * kRow);

    Setup(int mode, float maxReleaseSpeed) {
        settings.releaseSpeedThreshold = maxReleaseSpeed;
        settings.max_release_speedup = 0.9f;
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
        c->attackSpeedStep = 0.02f;
        c->attackSpeedLetThrough = 0.5f;
        c->attackOilRiseSpeed = 0.01f;
        c->attackOilRiseSpeedSq = 0.0001f;
        c->curveSlope = 0.0f;  // exponential release with X = 1
        for (int k = 0; k < 9; ++k) {
            c->attackLimitScale[k] = 1.0f;
            c->curveOffset[k] = 0.01f;
            for (int j = 0; j < 258; ++j) c->releaseShapeTable[k][j] = std::pow(0.3f, static_cast<float>(j));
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

// The eight-wide walk of five to eight bands on (where the processor has AVX2, as the program
// starts) or off for the time of one row.
class EightWide {
public:
    explicit EightWide(bool on) : saved_(avx2_enabled.load()) { avx2_enabled.store(on && cpu_has_avx2()); }
    ~EightWide() { avx2_enabled.store(saved_); }

private:
    bool saved_;
};

// Runs of bands 0 .. count - 1 of one channel over the whole block, as the band walk gives them
// to the band loop.
void GatherRuns(band_loop::RunArgs* runs, int count, const Setup& s, int channel) {
    for (int b = 0; b < count; ++b) runs[b] = {s.levels.data(), channel, nullptr, 0, kPositions, 1.0f, b, b, false};
}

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

// Two bands walked side by side (in the lanes of one register); an item is one position of one
// band.
void BM_BandLoopUnlimitedAttackPaired(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), 50.0f);
    band_loop::RunArgs runs[2];
    GatherRuns(runs, 2, s, 0);
    for (auto _ : state) {
        band_loop::BandLoop<false, false>::RunMany(*s.c, runs, 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPositions);
}
// Mode paths as above, without the release speed limit.
BENCHMARK(BM_BandLoopUnlimitedAttackPaired)->Arg(0)->Arg(1)->Arg(5)->Arg(9)->Arg(10);

// Four or eight bands of one channel given together (four in the lanes of one SSE register,
// eight in one AVX register where the processor has AVX2, else in two SSE registers); an item is
// one position of one band. Values: mode path, bands, release speed limit on. The four-wide entry:
// eight bands in two SSE registers on every processor.
void RunSideBySide(benchmark::State& state, int bands, bool eightWide) {
    const EightWide wide(eightWide);
    Setup s(static_cast<int>(state.range(0)), state.range(2) ? 20.0f : 50.0f);
    band_loop::RunArgs runs[8];
    GatherRuns(runs, bands, s, 0);
    for (auto _ : state) {
        band_loop::BandLoop<false, false>::RunMany(*s.c, runs, bands);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bands * kPositions);
}
void BM_BandLoopUnlimitedAttackSideBySide(benchmark::State& state) {
    RunSideBySide(state, static_cast<int>(state.range(1)), true);
}
void BM_BandLoopUnlimitedAttackSideBySideFourWide(benchmark::State& state) { RunSideBySide(state, 8, false); }
BENCHMARK(BM_BandLoopUnlimitedAttackSideBySide)->ArgsProduct({{0, 1, 5, 9, 10}, {4, 8}, {0, 1}});
BENCHMARK(BM_BandLoopUnlimitedAttackSideBySideFourWide)->ArgsProduct({{0, 1, 5, 9, 10}, {8}, {0, 1}});

// Second value 0: each band run alone; 1: the nine bands of a channel given together, as the band
// walk gives them (neighbouring bands side by side). Third value: release speed limit on.
void BM_BandLoopNineBandStereoBlock(benchmark::State& state) {
    const EightWide wide(true);
    Setup s(static_cast<int>(state.range(0)), state.range(2) ? 20.0f : 50.0f);
    band_loop::RunArgs runs[2][9];
    for (int ch = 0; ch < 2; ++ch) GatherRuns(runs[ch], 9, s, ch);
    const bool gathered = state.range(1) != 0;
    for (auto _ : state) {
        for (int ch = 0; ch < 2; ++ch) {
            if (gathered)
                band_loop::BandLoop<false, false>::RunMany(*s.c, runs[ch], 9);
            else
                for (int b = 0; b < 9; ++b) s.c->BandLoopUnlimitedAttack(s.levels.data(), ch, nullptr, 0, kPositions, 1.0f, b, b);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BandLoopNineBandStereoBlock)->ArgsProduct({{0, 5, 10}, {0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);

// Forms: 0 plain, 1 attack speed limited, 2 exponential release, 3 both; release speed limit on.
// The paired entry walks two bands side by side, without the release speed limit, the eight-band
// entry eight bands (third value: release speed limit on); an item is one position of one band.
void RunForms(benchmark::State& state, int bands, float maxReleaseSpeed) {
    const EightWide wide(true);
    Setup s(static_cast<int>(state.range(1)), maxReleaseSpeed);
    const int form = static_cast<int>(state.range(0));
    s.settings.attackSpeedThreshold = form & 1 ? 6.0f : 50.0f;
    s.settings.nonlinearRelease = form & 2 ? 1.0f : 0.0f;
    band_loop::RunArgs runs[8];
    GatherRuns(runs, bands, s, 0);
    for (auto _ : state) {
        band_loop::RunForSettings(*s.c, runs, bands);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bands * kPositions);
}
void BM_BandLoopForms(benchmark::State& state) { RunForms(state, 1, 20.0f); }
void BM_BandLoopFormsPaired(benchmark::State& state) { RunForms(state, 2, 50.0f); }
BENCHMARK(BM_BandLoopForms)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 5, 9, 10}});
BENCHMARK(BM_BandLoopFormsPaired)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 5, 9, 10}});
void BM_BandLoopFormsEightBands(benchmark::State& state) { RunForms(state, 8, state.range(2) ? 20.0f : 50.0f); }
BENCHMARK(BM_BandLoopFormsEightBands)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 5, 9, 10}, {0, 1}});

// Exponential release at a level 140 times the reference with c = 0.5: the decay factor 0.5^140
// is denormal. Second value: flush-to-zero and denormals-are-zero on.
void BM_BandLoopDenormalDecay(benchmark::State& state) {
    Setup s(1, 50.0f);
    for (int j = 0; j < 258; ++j) s.c->releaseShapeTable[0][j] = std::ldexp(1.0f, -j);
    s.c->curveOffset[0] = 0.01f;
    s.settings.nonlinearRelease = 1.0f;
    s.settings.attackSpeedThreshold = 50.0f;
    for (int i = 0; i < 2 * kRow; ++i) s.levels[i] = 1.4f * (1.0f - 0.2f * ((i / 16) % 2));
    const unsigned saved = _mm_getcsr();
    if (state.range(0)) {
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    } else {
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
    }
    for (auto _ : state) {
        s.c->committedEnvelope[0][0] = 1.4f;
        s.c->BandLoopForSettings(s.levels.data(), 0, nullptr, 0, kPositions, 1.0f, 0, 0);
        benchmark::ClobberMemory();
    }
    _mm_setcsr(saved);
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_BandLoopDenormalDecay)->Arg(0)->Arg(1);

}  // namespace
