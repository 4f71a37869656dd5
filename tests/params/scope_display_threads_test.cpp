// The window's scope and history renderers read engine data while the engine writes it: a real
// BS.412 limiter processing a multiplex programme on its own thread, and a sample ring written
// and published on another, rendered meanwhile by the displays.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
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
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr double kTwoPi = 6.283185307179586;

TEST(ScopeDisplayThreads, Bs412HistoryRendersWhileTheLimiterRuns) {
    constexpr int kOrder = 12, kN = 1 << kOrder;
    init_fft_specs();
    Bs412Settings settings;
    settings.sample_rate = 48000.0f;
    std::unique_ptr<BS412> bs(new BS412(&settings));
    bs->reference = settings.target_amplitude;
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainWindows* windows = alloc_chain_windows(8192);
    std::vector<float> arena(kScratchArenaFloats, 0.0f), work(1 << 17, 0.0f);
    // The record holds plain pointers into the two vectors, so these must outlive the limiter
    // thread and must not be resized while it runs.
    ScratchRecord record;
    record.arena = arena.data();
    record.fft_work = work.data();
    ChainContext context;
    context.scratchPool = pool.get();
    context.frameSize = kN;
    context.overlap = 0;
    context.tail = 0;
    context.fftOrder = kOrder;
    context.sampleRate = 48000.0f;
    context.chainWindows = windows;
    context.SetFrame(false);

    Model model;
    Theme theme;
    theme.Recompute(nullptr);
    DrawBufferBase window;
    window.Resize(Point{1, 1});
    PBs412 power(&model, model.GetParSet()->TextPool(), 8201, bs.get(), true, false);
    PBs412 peak(&model, model.GetParSet()->TextPool(), 8202, bs.get(), false, true);
    GUI_PBs412 powerChart(&theme, &power), peakChart(&theme, &peak);
    powerChart.SetSize(Point{120, 180});
    peakChart.SetSize(Point{120, 160});

    // 60 blocks of 4096 sample pairs are 245760 pairs, or 5.12 seconds at 48 kHz.
    constexpr int kBlocks = 60;  // about five seconds of programme: twenty history entries
    std::atomic<bool> done{false};
    std::thread chain([&] {
        // Left and right samples alternate in the block, hence two floats for each of the kN
        // positions. The buffers live in the thread, so the renderers share only the limiter with
        // it.
        std::vector<float> block(2 * kN), spectrum(2 * kN + 4), wk(2 * kN + 4);
        // Counts on across the blocks, so both sines stay continuous at the block borders.
        long t = 0;
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < kN; ++i, ++t) {
                const double x = double(t) / 48000.0;
                block[2 * size_t(i)] = float(12000.0 * std::sin(kTwoPi * 440.0 * x));
                block[2 * size_t(i) + 1] = float(9000.0 * std::sin(kTwoPi * 1250.0 * x + 1.0));
            }
            // The order matters: the block is analysed first, then limited in place, and only the
            // limited samples are passed to AddSample.
            bs->Process(&record, spectrum.data(), &context, wk.data(), block.data(), nullptr, nullptr);
            bs->ApplyPowerLimit(&context, block.data());
            for (int i = 0; i < kN; ++i) bs->AddSample(block[2 * size_t(i)], block[2 * size_t(i) + 1]);
        }
        // Set after the last block, so the drawing loop below overlaps the whole run of the
        // limiter.
        done.store(true);
    });
    int renders = 0;
    // Both parameters read the same limiter, and both charts are drawn on this thread while the
    // other one is processing. The loop checks no pixels, because the history may move between any
    // two calls.
    while (!done.load()) {
        for (auto* p : {&power, &peak}) p->RefreshFromEngine(0, 0.0f);
        for (auto* c : {&powerChart, &peakChart}) {
            c->PollData();
            c->Draw(&window, Point{0, 0}, 0);
        }
        ++renders;
        std::this_thread::yield();
    }
    // From here on the history stands still, so the chart and the value read from the ring can be
    // compared.
    chain.join();
    EXPECT_GT(renders, 0);
    EXPECT_GT(power.GetFilledCount(), 10);
    // The newest power entry lies on its row of the decibel scale: p = 20, 0 dB on row 10.
    powerChart.PollData();
    // The last pass of the loop may have ended before the final entries were written, so the chart
    // is polled and drawn once more.
    powerChart.Draw(&window, Point{0, 0}, 0);
    const float v = PBs412::Read(power.GetPowerRing(), power.GetWriteIndex());
    // A positive value is needed before its logarithm is taken for the expected row.
    ASSERT_GT(v, 0.0f);
    // One decibel is 20 rows. A value of 1.0 gives row 10; 0.9 is about -0.92 dB, which rounds to
    // 18 rows further down and gives row 28. Values off the scale stop at row 0 or 179.
    const double row = std::clamp(10.0 - std::round(20.0 * 20.0 / std::log(10.0) * std::log(double(v) + 1e-9)), 0.0, 179.0);
    const uint32_t white = is_light_colour(theme.backgroundColour) ? 0xFF000000u : 0xFFFFFFFFu;
    // Column 119 is the last of the 120 columns, where the newest entry is drawn.
    EXPECT_EQ(powerChart.GetPixel(119, int(row)), white) << v;
    // The tables are released only after the limiter thread has been joined, since Process may use
    // them until then.
    free_chain_windows(windows);
    release_fft_specs();
}

TEST(ScopeDisplayThreads, WaveMpxAndGoniometerRenderWhileTheRingIsWritten) {
    Model model;
    OldSamples ring(nullptr, nullptr);
    ring.SetRate(48000.0f);
    PWave wave(&model, model.GetParSet()->TextPool(), 8301, TYPE_WAVE, &ring, 0.02f, nullptr, nullptr, false, true,
               false, ParamNames{}, ParamNames{}, ParamLabels{}, ParamKey{});
    PMpx mpx(&model, model.GetParSet()->TextPool(), 8302, &ring, 62000, true);
    PGonio gonio(&model, model.GetParSet()->TextPool(), 8303, &ring, &ring, true);  // equal channels
    GuiMetrics metrics(true);
    Theme theme;
    theme.Recompute(nullptr);
    DrawBufferBase window;
    window.Resize(Point{1, 1});
    GUI_PWave scope(&theme, &wave);
    GUI_PMpx spectrum(&theme, &mpx);
    scope.SetSize(Point{200, 80});
    spectrum.SetSize(Point{200, 80});
    GUI_PGonio vector(&theme, &metrics, &gonio);
    vector.SetSize(Point{80, 80});
    std::atomic<bool> stop{false};
    // Each round pushes 256 samples, marks the block and then publishes it for scope 0. A phase
    // step of 0.05 per sample is a tone of about 382 Hz at 48 kHz.
    std::thread engine([&] {
        float phase = 0.0f;
        while (!stop.load()) {
            for (int i = 0; i < 256; ++i) ring.Push(20000.0f * std::sin(phase += 0.05f));
            ring.MarkBlock(0);
            ring.Publish(0);
            std::this_thread::yield();
        }
    });
    // Here the drawing side sets the length: the writer keeps going until all 150 passes are done.
    for (int k = 0; k < 150; ++k) {
        // Both ring calls run on the drawing thread and come before the refreshes, so the readers
        // of scope 0 are brought up to date before a display looks at the ring.
        ring.Retire();
        ring.SyncReaders(0);
        wave.RefreshFromEngine(0, 0.0f);
        mpx.RefreshFromEngine(0, 0.0f);
        scope.PollData();
        scope.Draw(&window, Point{0, 0}, 0);
        spectrum.PollData();
        spectrum.Draw(&window, Point{0, 0}, 0);
        gonio.RefreshFromEngine(0, 0.0f);
        vector.PollData();
        vector.Draw(&window, Point{0, 0}, 0);
    }
    stop.store(true);
    engine.join();
    // Something was drawn: a trace brighter than the background.
    int lit = 0;
    // The first entry of the colour ramp counts as background. More than 200 other pixels means
    // more than one per column on average.
    for (int i = 0; i < 200 * 80; ++i) lit += scope.pixels[i] != scope_ramp_opaque(&window)[0];
    EXPECT_GT(lit, 200);
}

}  // namespace
