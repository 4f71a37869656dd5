// Forty level meters painted per frame, as a busy page shows them: twenty single meters
// (horizontal, 200 x 10, with decibel ticks and a marker) and twenty two-channel meters
// (vertical, 14 x 160, stereo), each reading its parameter and painting into the window's draw
// buffer. The budget is 0.5 ms per frame on one core (times in microseconds).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/analysis_block.h"
#include "gui/displays/meters/meter_renderers.h"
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

}  // namespace
