// The interface's text costs: drawing a label of 40 characters into the window's buffer, and
// the recomputation of the metrics when the zoom changes (every face re-opened at its new size,
// its 128 direct glyphs rendered again with their kerning, every size set rewritten).
#include <benchmark/benchmark.h>

#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/geometry.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"

namespace {

void BM_TextDraw40(benchmark::State& state) {
    GuiMetrics metrics(true);
    Text text(metrics.Font(2), make_codepoints("Composite clipper drive -12.5 dB (To AV)"), -1);
    DrawBufferBase buffer;
    buffer.Resize(Point{512, 64});
    for (auto _ : state) {
        text.Draw(&buffer, Point{4, 8}, 0xFFFFFFFF);
        benchmark::DoNotOptimize(buffer.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.records.size()));
}
BENCHMARK(BM_TextDraw40);

void BM_MetricsRecomputeOnZoomChange(benchmark::State& state) {
    GuiMetrics metrics(true);
    bool larger = false;
    for (auto _ : state) {
        larger = !larger;
        metrics.zoom = larger ? 1.25f : 1.0f;
        metrics.Recompute(nullptr, false);
        benchmark::DoNotOptimize(metrics.blockPanel.paddingLeft);
    }
}
BENCHMARK(BM_MetricsRecomputeOnZoomChange)->Unit(benchmark::kMillisecond);

}  // namespace
