// Forty level meters painted per frame, as a busy page shows them: twenty single meters
// (horizontal, 200 x 10, with decibel ticks and a marker) and twenty two-channel meters
// (vertical, 14 x 160, stereo), each reading its parameter and painting into the window's draw
// buffer. The budget is 0.5 ms per frame on one core (times in microseconds).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/analysis/analysis_block.h"
#include "gui/displays/meters/level_meters.h"
#include "gui/displays/meters/meter_renderers.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

void BM_FortyMetersPerFrame(benchmark::State& state) {
    Model model;
    Theme theme;
    std::vector<std::unique_ptr<MeterHistory>> tracks;
    std::vector<std::unique_ptr<Param>> params;
    std::vector<std::unique_ptr<Content>> meters;
    ParamLabels labels;
    make_param_labels_cleared(labels, "Level");
    const auto track = [&](float level) {
        tracks.push_back(std::make_unique<MeterHistory>());
        MeterHistory& t = *tracks.back();
        t.Clear();
        t.entryInterval.store(-1.0f);
        t.Append(level, level + 0.1f, 0.2f, 0.3f, -1.0f);
        t.displayValue.store(level);
        return &t;
    };
    for (int i = 0; i < 20; ++i) {
        auto* p = new PDisplayOne(&model, model.GetParSet()->TextPool(), 7200 + i, SCALE_PERCENT, 30, -30, 6, 1,
                                  track(0.02f * float(i)), 1, true, 34, nullptr, 0, false, labels);
        p->RefreshFromEngine(0, 0.0f);
        params.emplace_back(p);
        auto r = std::make_unique<GUI_PDisplayOne>(&theme, 0, p);
        r->SetSize(Point{200, 10});
        meters.push_back(std::move(r));
        auto* q = new PDisplayTwo(&model, model.GetParSet()->TextPool(), 7300 + i, SCALE_PERCENT, 20, -20, 6, 1,
                                  track(0.03f * float(i)), track(0.025f * float(i)), 0, true, 5, "", 4);
        q->RefreshFromEngine(0, 0.0f);
        params.emplace_back(q);
        auto s = std::make_unique<GUI_PDisplayTwo>(&theme, 1, q, false);
        s->SetSize(Point{14, 160});
        meters.push_back(std::move(s));
    }
    DrawBufferBase window;
    window.Resize(Point{1280, 800});
    for (auto _ : state) {
        for (size_t k = 0; k < meters.size(); ++k)
            meters[k]->Draw(&window, Point{int64_t(k % 4) * 220, int64_t(k / 4) * 70}, 0);
        benchmark::DoNotOptimize(window.Row(0));
    }
}
BENCHMARK(BM_FortyMetersPerFrame)->Unit(benchmark::kMicrosecond);

// A root that counts as shown without a parent.
class BenchRoot : public OrderedMultiBox {
public:
    BenchRoot() : OrderedMultiBox(1) { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

// The same forty meters as meter boxes, each with its numbered scale below it (percent labels
// every 5 units), laid out in one column and drawn through the boxes: the meters' content and
// the scales' cached labels. The budget is the same 0.5 ms per frame on one core.
void BM_FortyMeterBoxesWithScalesPerFrame(benchmark::State& state) {
    Model model;
    Theme theme;
    GuiMetrics metrics(true);
    VisualSources sources{&metrics, &theme};
    std::vector<std::unique_ptr<MeterHistory>> tracks;
    std::vector<std::unique_ptr<Param>> params;
    std::vector<std::unique_ptr<Box>> boxes;
    ParamLabels labels;
    make_param_labels_cleared(labels, "Level");
    const auto track = [&](float level) {
        tracks.push_back(std::make_unique<MeterHistory>());
        MeterHistory& t = *tracks.back();
        t.Clear();
        t.entryInterval.store(-1.0f);
        t.Append(level, level + 0.1f, 0.2f, 0.3f, -1.0f);
        t.displayValue.store(level);
        return &t;
    };
    BenchRoot root;
    for (int i = 0; i < 20; ++i) {
        auto* p = new PDisplayOne(&model, model.GetParSet()->TextPool(), 7200 + i, SCALE_PERCENT, 30, -30, 5, 1,
                                  track(0.02f * float(i)), 1, true, 34, nullptr, 0, false, labels);
        p->RefreshFromEngine(0, 0.0f);
        params.emplace_back(p);
        boxes.push_back(std::make_unique<SlidingMeter<PDisplayOne>>(sources, p, 0));
        boxes.push_back(std::make_unique<Scale<PDisplayOne>>(sources, p, p, 0, 2));
        auto* q = new PDisplayTwo(&model, model.GetParSet()->TextPool(), 7300 + i, SCALE_PERCENT, 20, -20, 6, 1,
                                  track(0.03f * float(i)), track(0.025f * float(i)), 0, true, 5, "", 4);
        q->RefreshFromEngine(0, 0.0f);
        params.emplace_back(q);
        boxes.push_back(std::make_unique<SlidingMeter<PDisplayTwo>>(sources, q, 0, false));
    }
    for (auto& b : boxes) root.AddChild(b.get());
    root.ApplySize(Point{220, 1600}, false);
    if (root.layoutLevel != 0) root.ApplySize(root.allocatedSize, true);
    DrawBufferBase window;
    window.Resize(Point{240, 1700});
    for (auto _ : state) {
        for (auto& b : boxes) b->DrawContent(&window);
        benchmark::DoNotOptimize(window.Row(0));
    }
    for (auto& b : boxes) root.RemoveChild(b.get());
}
BENCHMARK(BM_FortyMeterBoxesWithScalesPerFrame)->Unit(benchmark::kMicrosecond);

// Forty scaled meters as the widget factory builds them (twenty single meters with their caption
// row showing the value text, twenty stereo meters over a decibel ruler), in one column: per
// frame every meter polls (the caption row refreshes its texts) and the window repaints what
// that damaged, the caption rows drawn over their bars. The budget is the same 0.5 ms.
void BM_FortyScaledMetersPerFrame(benchmark::State& state) {
    Model model;
    Theme theme;
    GuiMetrics metrics(true);
    VisualSources sources{&metrics, &theme};
    std::vector<std::unique_ptr<MeterHistory>> tracks;
    std::vector<std::unique_ptr<Param>> params;
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<Box*> meters;
    ParamLabels labels;
    make_param_labels_cleared(labels, "Level|%.1f%%");
    const auto track = [&](float level) {
        tracks.push_back(std::make_unique<MeterHistory>());
        MeterHistory& t = *tracks.back();
        t.Clear();
        t.entryInterval.store(-1.0f);
        t.Append(level, level + 0.1f, 0.2f, 0.3f, -1.0f);
        t.displayValue.store(level);
        return &t;
    };
    BenchRoot root;
    root.SetColourStyle(&theme.windowBackground);
    root.SetAlignment(DISTRIBUTE_FROM_FIRST);  // each meter at its own height, as in a meter bar
    auto* ruler = new PDisplayDbs(&model, model.GetParSet()->TextPool(), 7400, -40, 0, 10, 5, 0);
    params.emplace_back(ruler);
    for (int i = 0; i < 20; ++i) {
        auto* p = new PDisplayOne(&model, model.GetParSet()->TextPool(), 7200 + i, SCALE_PERCENT, 100, 0, 25, 5,
                                  track(0.02f * float(i)), 1, true, 34, nullptr, 0, true, labels);
        p->RefreshFromEngine(0, 0.0f);
        params.emplace_back(p);
        auto single = std::make_unique<ScaledMeter<PDisplayOne, PDisplayOne>>(sources, p, p, 0, false);
        meters.push_back(&single->meter);
        boxes.push_back(std::move(single));
        auto* q = new PDisplayTwo(&model, model.GetParSet()->TextPool(), 7300 + i, SCALE_PERCENT, 20, -20, 5, 1,
                                  track(0.03f * float(i)), track(0.025f * float(i)), 0, true, 5, "", 4);
        q->RefreshFromEngine(0, 0.0f);
        params.emplace_back(q);
        auto dual = std::make_unique<ScaledMeter<PDisplayTwo, PDisplayDbs>>(sources, q, ruler, 0, false);
        meters.push_back(&dual->meter);
        boxes.push_back(std::move(dual));
    }
    for (auto& b : boxes) root.AddChild(b.get());
    root.ApplySize(Point{220, 2400}, false);
    if (root.layoutLevel != 0) root.ApplySize(root.allocatedSize, true);
    DrawBufferBase window;
    window.Resize(Point{220, 2400});
    root.DrawDamaged(&window);
    state.counters["meter_width"] = double(meters.back()->contentSize.x);
    state.counters["meter_height"] = double(meters.back()->contentSize.y);
    for (auto _ : state) {
        for (Box* m : meters) m->UpdateValue();
        root.DrawDamaged(&window);
        benchmark::DoNotOptimize(window.Row(0));
    }
    for (auto& b : boxes) root.RemoveChild(b.get());
}
BENCHMARK(BM_FortyScaledMetersPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
