// One paint of a gallery page at 1280 x 800: one factory widget of every type code the declared
// tree has (sliders, switches, drop-downs, meters, scales, every display box, the read-outs), in
// rows of six. Each run refreshes every widget as the model's periodic update does (the displays
// poll and render their content anew, the meters take their levels), then runs the window's
// paint step. Budget: 8 ms a paint on one core; `budget_share` is the mean over the budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/common.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_factory.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/param.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

constexpr double kBudgetSeconds = 8e-3;

class GalleryRoot : public OverlayBox {
public:
    GalleryRoot() { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden; }
};

class GalleryInterface : public InterfaceBase {
public:
    Box* GetFloatingLayer() override { return layer; }
    Box* layer = nullptr;
};

struct Gallery {
    Gallery() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(&model, nullptr));
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        sources.metrics = &metrics;
        sources.theme = &theme;
        sources.interface = &iface;
        iface.layer = &layer;
        factory = std::make_unique<WidgetFactory>(sources);
        background.SetBackgroundColour(0xFF101820);
        root.SetColourStyle(&background);
        root.AddChildAndSelect(&column, true);
        root.AddChild(&layer);
        layer.SetHitChildrenOnly(true);
        std::vector<bool> seen(TYPE_CODE_COUNT, false);
        OrderedMultiBox* row = nullptr;
        for (int32_t id = 0; id <= kLastParamId; ++id) {
            Param* p = set.GetParam(id);
            if (!p || p->typeCode < 0 || p->typeCode >= TYPE_CODE_COUNT || seen[size_t(p->typeCode)]) continue;
            seen[size_t(p->typeCode)] = true;
            p->active.store(true);
            p->member[0].store(true);
            p->overrideShown.store(true);
            WidgetPlacement placement;
            placement.popupHost = &layer;
            Box* w = factory->CreateParamWidget(p, placement);
            if (!w) continue;
            if (!row || row->children.size() == 6) {
                rows.push_back(std::make_unique<OrderedMultiBox>(0));
                row = rows.back().get();
                row->SetAlignment(DISTRIBUTE_EQUAL);
                column.AddChild(row);
            }
            row->AddChild(w);
            widgets.push_back(w);
        }
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(&root);
        window.windowSize = Point{1280, 800};
        window.resizePending = true;
        paint_window(window, buffer);
    }
    ~Gallery() {
        for (auto& r : rows) r->RemoveAllChildren();
        column.RemoveAllChildren();
        factory.reset();
        set.AttachEngine(nullptr);
    }
    // Returns how many widgets asked to be redrawn.
    int Refresh() {
        int damaged = 0;
        for (Box* w : widgets) {
            w->UpdateValue();
            w->UpdateActiveState();
            if (w->damageLevel > 0 || w->layoutLevel > 0) ++damaged;
        }
        return damaged;
    }
    Model model;
    ParSet& set = *model.GetParSet();
    std::unique_ptr<Common> engine;
    GuiMetrics metrics{true};
    Theme theme;
    GalleryInterface iface;
    VisualSources sources;
    std::unique_ptr<WidgetFactory> factory;
    ColourStyle background;
    GalleryRoot root;
    OrderedMultiBox column{1};
    OverlayBox layer;
    std::vector<std::unique_ptr<OrderedMultiBox>> rows;
    std::vector<Box*> widgets;
    WidgetWindow window;
    DrawBufferBase buffer;
};

void BM_GalleryPaint1280x800(benchmark::State& state) {
    static Gallery gallery;
    double seconds = 0.0;
    int damaged = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        damaged = gallery.Refresh();
        paint_window(gallery.window, gallery.buffer);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["widgets"] = static_cast<double>(gallery.widgets.size());
    state.counters["redrawn"] = damaged;
    state.counters["budget_share"] = seconds / runs / kBudgetSeconds;
}
BENCHMARK(BM_GalleryPaint1280x800)->Unit(benchmark::kMillisecond);

}  // namespace
