// The curve displays, one frame each: the band display (800 x 300, nine bands, N = 4096, flat
// response on: eighteen layers), the equaliser (800 x 300, set curve of 256 points and the
// effective response of 2048), the phase rotator, the azimuth history and the RF spectrum, and
// DrawSegment alone. Budgets: band display 4 ms, equaliser 1 ms per frame on one core (times in
// microseconds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_settings.h"
#include "engine/analysis/rf.h"
#include "gui/displays/framework/segment_drawing.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "tests/support/peq_param.h"

namespace {

// Times one rendered frame for each of five curve displays, and the segment drawing routine on its
// own. The display benchmarks share a path: fill an engine block with synthetic curves, wrap it in
// a parameter object, give that to a view, size the view once and call Render in the timed loop.
// No audio is processed, so the values a display shows are written into the block by hand. Reading
// one pixel after each frame keeps the result in use.
struct Displays {
    Model model;
    Theme theme;
    GuiMetrics metrics{true};
    // Sets the scale explicitly, so the frames do not depend on the scale the constructor chooses.
    Displays() { metrics.pixelScale = 1.0f; }
    char* Pool() { return model.GetParSet()->TextPool(); }
};

// Band curves shaped like a split: band j a raised cosine around its centre.
void BM_BandDisplayFrame(benchmark::State& state) {
    // Declared first and so destroyed last: the parameter and the view are given pointers into it.
    // The other benchmarks keep the same order.
    Displays d;
    MultibandSection section;
    std::unique_ptr<Multiband3> block(new Multiband3(false, &section, 30, false, false, false));
    section.Bands = 9;
    section.Drive = 1.0f;
    block->shownSampleRate.store(48000.0f);
    block->shownFftSize.store(4096);
    block->shownFlatResponse.store(0.5f);
    // Fills 2,049 bins per band, 0 to 2,048, which matches the transform size of 4,096 stored
    // above.
    for (int b = 0; b < 9; ++b)
        for (int i = 0; i <= 2048; ++i) {
            // Distance in octaves from the band's centre; the + 1 avoids the logarithm of zero at
            // bin 0. Band 5 is centred at 5 * 1.2 = 6, which is bin 63, as log2(64) = 6.
            const float x = std::log2(float(i + 1)) - float(b) * 1.2f;
            // The factor is 2 * pi / 3, so the cosine completes its half period at 1.5 octaves:
            // the weight is 1 at the centre, 0.5 at 0.75 octaves and 0 at the edge. Beyond that a
            // small constant is used. Centres lie 1.2 octaves apart, so neighbouring bands
            // overlap.
            block->bandWeights[b][i] = std::abs(x) < 1.5f ? 0.5f + 0.5f * std::cos(x * 2.0943951f) : 1e-4f;
            block->bandFlatGains[b][i] = 0.9f;
        }
    PMbBands param(&d.model, d.Pool(), 8601, block.get(), nullptr, nullptr);
    GUI_PMbBands view(&d.theme, &d.metrics, &param);
    view.SetSize(Point{800, 300});
    for (auto _ : state) {
        view.Render();
        benchmark::DoNotOptimize(view.pixels[400]);
    }
}
BENCHMARK(BM_BandDisplayFrame)->Unit(benchmark::kMicrosecond);

void BM_EqualiserFrame(benchmark::State& state) {
    Displays d;
    std::unique_ptr<peq_data> engine(new peq_data());
    engine->valueCount = 256;
    // A sine of amplitude 6 that runs through about two periods over the 256 points.
    for (int i = 0; i < 256; ++i) engine->values[i] = 6.0f * std::sin(float(i) * 0.05f);
    std::unique_ptr<PPeq> param = testsupport::make_peq_param(d.model, 8602, engine.get(), false);
    GUI_PPeq view(&d.theme, &d.metrics, param.get());
    view.SetSize(Point{800, 300});
    for (auto _ : state) {
        view.Render();
        benchmark::DoNotOptimize(view.pixels[400]);
    }
}
BENCHMARK(BM_EqualiserFrame)->Unit(benchmark::kMicrosecond);

void BM_PhaseRotatorFrame(benchmark::State& state) {
    Displays d;
    std::unique_ptr<PhaseRotation> block(new PhaseRotation(nullptr));
    // The rotator gets its sample rate and frame size here, before the view first renders it.
    block->SetInputs(48000.0f, 4096, 4.0f);
    PPhaseRotator param(&d.model, d.Pool(), 8603, block.get());
    GUI_PPhaseRotator view(&d.theme, &d.metrics, &param);
    view.SetSize(Point{300, 400});
    for (auto _ : state) {
        view.Render();
        benchmark::DoNotOptimize(view.pixels[400]);
    }
}
BENCHMARK(BM_PhaseRotatorFrame)->Unit(benchmark::kMicrosecond);

void BM_AzimuthFrame(benchmark::State& state) {
    Displays d;
    StereoSettings settings;
    settings.limitAzimuth = 100.0f;
    std::unique_ptr<Stereo> block(new Stereo(&settings));
    block->shownAzimuthLimit.store(1.0f);
    for (int i = 0; i < Stereo::kHistory; ++i) {
        // Every third entry is marked as not found, so the renderer meets both states throughout
        // the history.
        block->foundHistory[i].store(i % 3 != 0);
        // The two histories use different amplitudes and rates, so the curves separate instead of
        // covering each other.
        block->estimateHistory[i].store(0.6f * std::sin(float(i) * 0.07f));
        block->appliedHistory[i].store(0.5f * std::sin(float(i) * 0.05f));
    }
    PAzimuth param(&d.model, d.Pool(), 8604, block.get());
    GUI_PAzimuth view(&d.theme, &d.metrics, &param);
    view.SetSize(Point{300, 400});
    for (auto _ : state) {
        view.Render();
        benchmark::DoNotOptimize(view.pixels[400]);
    }
}
BENCHMARK(BM_AzimuthFrame)->Unit(benchmark::kMicrosecond);

void BM_RfFrame(benchmark::State& state) {
    Displays d;
    std::unique_ptr<Rf> rf(new Rf(nullptr));
    PRf param(&d.model, d.Pool(), 8605, rf.get(), 0);
    GUI_PRf view(&d.theme, &param);
    view.SetSize(Point{680, 250});
    for (auto _ : state) {
        // The curves are refilled with the same data inside the timed loop, so the reported time
        // includes these exponentials and stores as well as the drawing.
        for (int i = Rf::kFirstPoint; i < Rf::kFirstPoint + Rf::kPoints; ++i) {
            // A bell curve with its peak of 1 at index 128; 50 points away the exponent is -0.0004
            // * 2500 = -1, which gives about 0.37.
            const float v = std::exp(-0.0004f * float((i - 128) * (i - 128)));
            // Relaxed order is enough for the render to see these values, because it runs on the
            // same thread.
            rf->curveA[i].store(v, std::memory_order_relaxed);
            rf->curveB[i].store(v, std::memory_order_relaxed);
        }
        view.Render();
        benchmark::DoNotOptimize(view.pixels[400]);
    }
}
BENCHMARK(BM_RfFrame)->Unit(benchmark::kMicrosecond);

// 1000 segments of a polyline across an 800 x 300 coverage buffer, steep and flat mixed:
// nanoseconds per segment.
void BM_DrawSegment(benchmark::State& state) {
    // Not cleared between iterations, so later passes draw over cells that already hold coverage.
    std::vector<float> cells(800 * 300, 0.0f);
    const CoverageTarget target{cells.data(), 800, 300, 0.5f};
    std::vector<float> x(1001), y(1001);
    for (int i = 0; i <= 1000; ++i) {
        x[size_t(i)] = 0.8f * float(i);
        // Keeps y between 30 and 270, inside the 300 rows. Where the sine crosses zero a segment
        // rises about 120 * 0.03 = 3.6 over a width of 0.8; near the peaks it is almost flat.
        y[size_t(i)] = 150.0f + 120.0f * std::sin(float(i) * 0.03f);
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            segment_drawing::draw_segment(target, x[size_t(i)], y[size_t(i)], x[size_t(i + 1)], y[size_t(i + 1)]);
        benchmark::DoNotOptimize(cells[12345]);
    }
    // One iteration draws 1,000 segments. The inverted rate is time divided by segments, held in
    // seconds: 1,000,000 segments in 0.02 s give 2e-8, which is 20 ns.
    state.counters["ns_per_segment"] =
        benchmark::Counter(double(state.iterations()) * 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawSegment);

}  // namespace
