// One paint of a gallery page at 1280 x 800: one factory widget of every type code the declared
// tree has (sliders, switches, drop-downs, meters, scales, every display box, the read-outs), in
// rows of four. Each run refreshes every widget as the model's periodic update does (the displays
// poll and render their content anew, the meters take their levels), then runs the window's
// paint step. Budget: 8 ms a paint on one core; `budget_share` is the mean over the budget,
// `redrawn` the widgets that asked to be drawn again in a run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/common.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "support/widget_gallery.h"

namespace {

constexpr double kBudgetSeconds = 8e-3;

struct Gallery {
    Gallery() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(&model, nullptr));
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        root = std::make_unique<testsupport::GalleryRoot>(&metrics, &theme, set);
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(root.get());
        window.windowSize = Point{1280, 800};
        window.resizePending = true;
        paint_window(window, buffer);
    }
    ~Gallery() {
        root.reset();
        set.AttachEngine(nullptr);
    }
    Model model;
    ParSet& set = *model.GetParSet();
    std::unique_ptr<Common> engine;
    GuiMetrics metrics{true};
    Theme theme;
    std::unique_ptr<testsupport::GalleryRoot> root;
    WidgetWindow window;
    DrawBufferBase buffer;
};

void BM_GalleryPaint1280x800(benchmark::State& state) {
    static Gallery gallery;
    double seconds = 0.0;
    int damaged = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        damaged = gallery.root->Refresh();
        paint_window(gallery.window, gallery.buffer);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["widgets"] = static_cast<double>(gallery.root->widgets.size());
    state.counters["redrawn"] = damaged;
    state.counters["budget_share"] = seconds / runs / kBudgetSeconds;
}
BENCHMARK(BM_GalleryPaint1280x800)->Unit(benchmark::kMillisecond);

}  // namespace
