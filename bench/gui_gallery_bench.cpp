// One paint of a gallery page at 1280 x 800: one factory widget of every type code the factory
// has a widget for (sliders, switches, drop-downs, meters, scales, every display box, the
// read-outs, the frame's warning and question popups, warning bar and resampling-rate group), all
// inside the frame. Before each run the engine's writes of a sixtieth of a second (not timed):
// every level history of the analysis block a new entry of changing levels, every ring of past
// samples a tone, published, the resampler a new status. Each run is the window's frame: the
// view's snapshot of the rings, the model's periodic update (the watched displays refresh from
// the engine, changed parameters update their widgets), every widget refreshed (the displays
// poll and render their content anew, the meters take their levels), and the paint step.
// Budget: 8 ms a paint on one core; `budget_share` is the mean over the budget. `shown` counts
// the widgets shown inside the frame, `redrawn` those that asked to be drawn again in the last
// run, and `meters_redrawn` and `displays_redrawn` the meters (single, dual, the resampler's) and
// the display boxes among them, out of `meters` and `displays`. A display whose parameter the
// tree declares without a source (no ring, no analyser) has nothing new to draw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "engine/analysis/analysis_block.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_graph.h"
#include "params/p_status.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "support/widget_gallery.h"

namespace {

constexpr double kBudgetSeconds = 8e-3;
constexpr Point kFrame{1280, 800};

bool is_meter(int32_t code) { return code == TYPE_DISPLAYONE || code == TYPE_DISPLAYTWO || code == TYPE_RESAMPLE; }

bool is_display(int32_t code) {
    switch (code) {
        case TYPE_PEQ: case TYPE_WAVE: case TYPE_DCWAVE: case TYPE_MPX: case TYPE_PHASEROTATOR: case TYPE_AZIMUTH:
        case TYPE_MBBANDS: case TYPE_BS412: case TYPE_RF: case TYPE_SPECTRUM: case TYPE_GONIO:
            return true;
        default:
            return false;
    }
}

struct Gallery {
    Gallery() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(&model, nullptr));
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        root = std::make_unique<testsupport::GalleryRoot>(&metrics, &theme, set, kFrame);
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(root.get());
        window.windowSize = kFrame;
        window.resizePending = true;
        paint_window(window, buffer);
        // The first periodic update runs the settings passes once; the runs measure the frames
        // after it.
        int redrawn = 0, meters = 0, displays = 0;
        FeedEngine();
        Frame(redrawn, meters, displays);
    }
    ~Gallery() {
        root.reset();
        set.AttachEngine(nullptr);
    }
    // What the engine writes between two frames (a sixtieth of a second): a new entry in every
    // level history, each at its own phase; a sixtieth of a second of a tone into every ring of
    // past samples, its block marked and published; a new resampler status.
    void FeedEngine() {
        ++step;
        if (AnalysisBlock* a = engine->analysis) {
            for (int r = 0; r < AnalysisBlock::kRecords; ++r) {
                const float level = 0.5f + 0.4f * std::sin(0.37f * float(step) + 0.61f * float(r));
                a->records[r].Append(level, 0.9f * level, 0.8f * level, 0.7f * level, -1.0f);
                a->records[r].displayValue.store(level);
            }
        }
        if (History* h = engine->history) {
            for (int i = 0; i < History::kRingCount; ++i) {
                OldSamples* ring = h->Ring(i);
                if (!ring) continue;
                const float rate = PWave::RingRate(ring);
                const int count = rate > 0.0f ? int(rate / 60.0f) : 800;
                for (int k = 0; k < count; ++k) ring->Push(float(20000.0 * std::sin(phase += 0.013 + 0.001 * i)));
                ring->MarkBlock(0);
            }
            h->Update(0);
        }
        if (auto* resample = dynamic_cast<PResample*>(root->ParamOf(TYPE_RESAMPLE))) {
            const float s = std::sin(0.23f * float(step));
            const float status[PResample::kStatusCount] = {1.0f, 0.5f + 0.3f * s, 1.0f + 1e-4f * s, 0.0f, 0.0f};
            resample->SetStatus(true, status);
        }
    }
    // The window's frame: the view's snapshot of the rings, the model's periodic update (the
    // watched displays refresh from the engine, changed parameters update their widgets), every
    // widget refreshed, and the paint step. Counts the widgets that asked to be redrawn.
    void Frame(int& redrawn, int& metersRedrawn, int& displaysRedrawn) {
        engine->ReadHistory(0);
        model.PeriodicUpdate();
        redrawn = root->Refresh();
        metersRedrawn = displaysRedrawn = 0;
        for (size_t i = 0; i < root->widgets.size(); ++i) {
            const Box* w = root->widgets[i];
            if (w->damageLevel == 0 && w->layoutLevel == 0) continue;
            metersRedrawn += is_meter(root->params[i]->typeCode);
            displaysRedrawn += is_display(root->params[i]->typeCode);
        }
        paint_window(window, buffer);
    }
    Model model;
    ParSet& set = *model.GetParSet();
    std::unique_ptr<Common> engine;
    GuiMetrics metrics{true};
    Theme theme;
    std::unique_ptr<testsupport::GalleryRoot> root;
    WidgetWindow window;
    DrawBufferBase buffer;
    int step = 0;
    double phase = 0.0;
};

void BM_GalleryPaint1280x800(benchmark::State& state) {
    static Gallery gallery;
    testsupport::GalleryRoot& root = *gallery.root;
    double seconds = 0.0;
    int damaged = 0, meters = 0, displays = 0, metersDamaged = 0, displaysDamaged = 0;
    for (const Param* p : root.params) {
        meters += is_meter(p->typeCode);
        displays += is_display(p->typeCode);
    }
    for (auto _ : state) {
        state.PauseTiming();
        gallery.FeedEngine();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        gallery.Frame(damaged, metersDamaged, displaysDamaged);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int shown = 0;
    for (const Box* w : root.widgets) {
        const Rect& r = w->outerRect;
        shown += !w->effectivelyHidden && r.left >= 0 && r.top >= 0 && r.right <= kFrame.x && r.bottom <= kFrame.y;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["widgets"] = static_cast<double>(root.widgets.size());
    state.counters["shown"] = shown;
    state.counters["redrawn"] = damaged;
    state.counters["meters"] = meters;
    state.counters["meters_redrawn"] = metersDamaged;
    state.counters["displays"] = displays;
    state.counters["displays_redrawn"] = displaysDamaged;
    state.counters["budget_share"] = seconds / runs / kBudgetSeconds;
}
BENCHMARK(BM_GalleryPaint1280x800)->Unit(benchmark::kMillisecond);

}  // namespace
