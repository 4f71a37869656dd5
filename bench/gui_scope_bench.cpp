// One frame of each scope and history renderer, as the window renders it after a refresh
// (times in microseconds; budgets per frame on one core):
// - the waveform, 1200 x 300, a window of 48,000 samples scrolling by 480 new ones: 2 ms;
// - the goniometer, 400 x 400, a window of 4,800 points over the fading picture: 1 ms;
// - the spectrogram, 800 x 300, two new frames: 0.5 ms;
// - the BS.412 power history, 600 x 200, five minutes of entries: 1 ms;
// - the MPX spectrum, 600 x 300, fetch, transform and render of 65,536 samples: 3 ms (also
//   measured at the largest window, 7,680,000).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/spectrum_record.h"
#include "dsp/loudness/bs412.h"
#include "engine/analysis/old_samples.h"
#include "gui/displays/renderers/gonio_renderer.h"
#include "gui/displays/renderers/history_renderers.h"
#include "gui/displays/renderers/scope_renderers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "platform/fft_table.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// Pushes count samples of a sine of amplitude 20,000 and marks and publishes them once, after the
// last. The phase belongs to the caller and is carried over, so the next call continues the wave
// without a jump. A step of 0.013 radians at 48 kHz gives 0.013 * 48000 / 2π, about 99 Hz.
void publish(OldSamples& ring, int count, double& phase, double step) {
    for (int i = 0; i < count; ++i) ring.Push(float(20000.0 * std::sin(phase += step)));
    ring.MarkBlock(0);
    ring.Publish(0);
    ring.Retire();
    ring.SyncReaders(0);
}

template <class R>
void frame(R& r, IDrawBufferBase& window) {
    r.PollData();
    // Cleared after the poll, so Draw is entered with the picture marked as not rendered even when
    // no new data came in, as in the loops that publish nothing.
    r.rendered = false;
    r.Draw(&window, Point{0, 0}, 0);
}

void BM_WaveScroll1200x300(benchmark::State& state) {
    Model model;
    Theme theme;
    OldSamples ring(nullptr, nullptr, false);
    ring.SetRate(48000.0f);
    // The model and the ring are passed by address, so they are declared first and destroyed last;
    // the other benchmarks keep the same order.
    PWave wave(&model, model.GetParSet()->TextPool(), 9001, TYPE_WAVE, &ring, 1.0f, nullptr, nullptr, false, false,
               false, ParamNames{}, ParamNames{}, ParamLabels{}, ParamKey{});
    double phase = 0.0;
    // 60,000 samples are more than the window of 48,000, so the window is full from the first
    // frame.
    publish(ring, 60000, phase, 0.013);
    DrawBufferBase window;
    window.Resize(Point{1200, 300});
    GUI_PWave r(&theme, &wave);
    r.SetSize(Point{1200, 300});
    wave.State(0).windowLength.store(48000);
    wave.State(0).scrollCount.store(-1);
    frame(r, window);
    for (auto _ : state) {
        publish(ring, 480, phase, 0.013);
        // Must equal the number of samples just published. At 48,000 samples over 1,200 pixels,
        // one pixel stands for 40 samples, so 480 new ones move the wave by 12 pixels.
        wave.State(0).scrollCount.store(480);
        frame(r, window);
        benchmark::DoNotOptimize(r.pixels);
    }
}
BENCHMARK(BM_WaveScroll1200x300)->Unit(benchmark::kMicrosecond);

void BM_Goniometer400x400(benchmark::State& state) {
    Model model;
    Theme theme;
    GuiMetrics metrics(true);
    metrics.pixelScale = 1.0f;
    OldSamples left(nullptr, nullptr, false), right(nullptr, nullptr, false);
    left.SetRate(48000.0f);
    right.SetRate(48000.0f);
    PGonio gonio(&model, model.GetParSet()->TextPool(), 9005, &left, &right, true);
    // Different start phases and steps (about 99 Hz left, 131 Hz right) keep the figure changing
    // from frame to frame; equal steps would trace one fixed curve.
    double phaseL = 0.0, phaseR = 0.5;
    publish(left, 9600, phaseL, 0.013);
    publish(right, 9600, phaseR, 0.0171);
    DrawBufferBase window;
    window.Resize(Point{400, 400});
    GUI_PGonio r(&theme, &metrics, &gonio);
    r.SetSize(Point{400, 400});
    gonio.State(0).windowLength.store(4800);
    gonio.State(0).scrollCount.store(-1);
    frame(r, window);
    for (auto _ : state) {
        // Both rings advance by the same count, which keeps left and right samples paired.
        publish(left, 480, phaseL, 0.013);
        publish(right, 480, phaseR, 0.0171);
        frame(r, window);
        benchmark::DoNotOptimize(r.pixels);
    }
}
BENCHMARK(BM_Goniometer400x400)->Unit(benchmark::kMicrosecond);

void BM_SpectrogramSteady800x300(benchmark::State& state) {
    Model model;
    Theme theme;
    auto record = std::make_unique<SpectrumRecord>();
    PSpectrum spectrum(&model, model.GetParSet()->TextPool(), 9002, record.get(), 0);
    std::vector<float> data(SpectrumRecord::kFrameFloats);
    // All four rings point at the same buffer, so write only has to refill data in place.
    const float* rings[SpectrumRecord::kRings] = {data.data(), data.data(), data.data(), data.data()};
    const float peaks[SpectrumRecord::kGroups] = {5e5f, 5e5f};
    int n = 0;
    const auto write = [&] {
        // Values run from 1,000 to 90,999. In the first frame entries 0 and 1 are 1,000 and 1,013;
        // in the next, entry 0 is 1,007, so successive frames differ.
        for (int i = 0; i < 527; ++i) data[size_t(i)] = float(1000 + (n * 7 + i * 13) % 90000);
        ++n;
        record->WriteFrame(rings, peaks);
    };
    for (int f = 0; f < 1024; ++f) write();
    DrawBufferBase window;
    window.Resize(Point{800, 300});
    GUI_PSpectrum r(&theme, &spectrum);
    r.SetSize(Point{800, 300});
    frame(r, window);
    for (auto _ : state) {
        write();
        write();
        frame(r, window);
        benchmark::DoNotOptimize(r.pixels);
    }
}
BENCHMARK(BM_SpectrogramSteady800x300)->Unit(benchmark::kMicrosecond);

void BM_Bs412Power600x200(benchmark::State& state) {
    Model model;
    Theme theme;
    std::unique_ptr<BS412> bs(new BS412(nullptr));
    for (int e = 1; e <= 1400; ++e) {
        const float w = float(e % 97) / 97.0f;
        // A ramp from 0 to 96/97 that repeats every 97 entries. As it stays below 1, the first
        // three values keep their order: 0.6, 0.7 and 0.8 at its start, all just under 0.9 at its
        // end.
        const float values[BS412::kHistoryArrays] = {0.6f + 0.3f * w, 0.7f + 0.2f * w, 0.8f + 0.1f * w, 0.5f, 0.9f,
                                                     0.3f * w, 0.8f, 0.4f, 0.95f, 0.9f * w};
        for (int a = 0; a < BS412::kHistoryArrays; ++a) bs->history[a][e] = values[a];
    }
    // The index names the last entry written; the filled count is one higher because it includes
    // entry 0, which the loop above leaves as constructed.
    bs->history_index.store(1400);
    bs->history_filled.store(1401);
    PBs412 power(&model, model.GetParSet()->TextPool(), 9003, bs.get(), true, false);
    DrawBufferBase window;
    window.Resize(Point{600, 200});
    GUI_PBs412 r(&theme, &power);
    r.SetSize(Point{600, 200});
    for (auto _ : state) {
        frame(r, window);
        benchmark::DoNotOptimize(r.pixels);
    }
}
BENCHMARK(BM_Bs412Power600x200)->Unit(benchmark::kMicrosecond);

void BM_MpxFetchAndRender(benchmark::State& state) {
    // Needed before the first frame, which runs a transform; released after the loop.
    init_fft_specs();
    const int count = int(state.range(0));
    Model model;
    Theme theme;
    OldSamples ring(nullptr, nullptr, false);
    ring.SetRate(192000.0f);
    // The larger argument needs room for 7,750,000 samples. The ring is grown while still empty,
    // before the parameter object receives it.
    if (count + 70000 > ring.Length()) {
        ring.Grow(count + 70000);
        ring.Retire();
    }
    PMpx mpx(&model, model.GetParSet()->TextPool(), 9004, &ring, 62000, true);
    double phase = 0.0;
    // The step is 2π * 19000 / 192000, a 19 kHz tone at the ring's rate. The 1,024 extra samples
    // let the window be filled completely.
    publish(ring, count + 1024, phase, 6.283185307179586 * 19000.0 / 192000.0);
    DrawBufferBase window;
    window.Resize(Point{600, 300});
    GUI_PMpx r(&theme, &mpx);
    r.SetSize(Point{600, 300});
    mpx.State(0).windowLength.store(count);
    // Nothing is published here, so each pass works on the same samples.
    for (auto _ : state) {
        frame(r, window);
        benchmark::DoNotOptimize(r.pixels);
    }
    release_fft_specs();
}
// At 192 kHz the two windows last about 0.34 s and 40 s.
BENCHMARK(BM_MpxFetchAndRender)->Arg(65536)->Arg(7680000)->Unit(benchmark::kMicrosecond);

}  // namespace
