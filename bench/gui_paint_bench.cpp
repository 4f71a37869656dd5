// The window's paint step on a tree of 2,001 boxes (a column of 40 rows of 49 leaves, the size
// of a busy page): one leaf changes, then the relayout, the damage collection and the drawing.
// The step has a budget of 0.5 ms on one core (times are given in microseconds). The counters
// give the boxes sized and drawn and the pixels filled per step, which stay with the changed
// area; a paint step after no real change touches no box.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/widget_window.h"

namespace {

struct Counts {
    int64_t sized = 0;
    int64_t drawn = 0;
    int64_t pixels = 0;
};

class Root : public OverlayBox {
public:
    Root() { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden; }
};

class Leaf : public Box {
public:
    Leaf(Point pref, Counts* counts_) : preferred(pref), counts(counts_) {}
    Point GetPreferredContentSize() override { return preferred; }
    Point ApplySize(Point proposed, bool relayout) override {
        ++counts->sized;
        return Box::ApplySize(proposed, relayout);
    }
    void DrawContent(IDrawBufferBase*) override { ++counts->drawn; }
    Point preferred;
    Counts* counts;
};

class Buffer : public DrawBufferBase {
public:
    void Fill(uint32_t colour) override {
        Count();
        DrawBufferBase::Fill(colour);
    }
    void FillBlended(uint32_t colour) override {
        Count();
        DrawBufferBase::FillBlended(colour);
    }
    void Count() {
        if (!clip.IsEmpty()) counts->pixels += (clip.right - clip.left) * (clip.bottom - clip.top);
    }
    Counts* counts = nullptr;
};

struct Page {
    Page() {
        buffer.counts = &counts;
        window.drawBuffer = &buffer;
        window.SetRoot(&root);
        for (uint32_t rgb : {0x203040u, 0x304050u, 0x405060u}) {
            colours.push_back(std::make_unique<ColourStyle>());
            colours.back()->SetBackgroundColour(0xFF000000u | rgb);
        }
        own.SetBackgroundColour(0xFF808080u);
        auto* column = new OrderedMultiBox(1);
        boxes.emplace_back(column);
        root.AddChildAndSelect(column, true);
        for (int r = 0; r < 40; ++r) {
            auto* row = new OrderedMultiBox(0);
            boxes.emplace_back(row);
            row->SetColourStyle(colours[0].get());
            column->AddChild(row);
            for (int i = 0; i < 49; ++i) {
                auto* leaf = new Leaf(Point{20, 12}, &counts);
                boxes.emplace_back(leaf);
                leaf->SetStretch(0, 4);
                leaf->SetColourStyle(colours[static_cast<size_t>(1 + (r + i) % 2)].get());
                row->AddChild(leaf);
                if (r == 20 && i == 24) changed = leaf;
            }
        }
        changed->SetColourStyle(&own);
        window.windowSize = Point{1000, 480};
        window.resizePending = true;
        paint_window(window, buffer);
        counts = Counts{};
    }
    ~Page() {
        for (size_t i = boxes.size(); i-- > 0;) boxes[i].reset();
    }
    void Report(benchmark::State& state) {
        const double n = static_cast<double>(state.iterations());
        state.counters["boxes_sized"] = static_cast<double>(counts.sized) / n;
        state.counters["boxes_drawn"] = static_cast<double>(counts.drawn) / n;
        state.counters["pixels"] = static_cast<double>(counts.pixels) / n;
    }

    Counts counts;
    std::vector<std::unique_ptr<ColourStyle>> colours;
    ColourStyle own;
    WidgetWindow window;
    Buffer buffer;
    Root root;
    std::vector<std::unique_ptr<Box>> boxes;
    Leaf* changed = nullptr;
};

// A leaf takes a new colour: its own area is drawn, nothing is laid out.
void BM_PaintRecolouredLeaf(benchmark::State& state) {
    Page page;
    uint32_t colour = 0xFF101010u;
    for (auto _ : state) {
        colour ^= 0x00FFFFFFu;
        page.own.SetBackgroundColour(colour);
        paint_window(page.window, page.buffer);
    }
    page.Report(state);
}
BENCHMARK(BM_PaintRecolouredLeaf)->Unit(benchmark::kMicrosecond);

// A leaf changes its width: its row is arranged again and what moved is drawn.
void BM_PaintResizedLeaf(benchmark::State& state) {
    Page page;
    int64_t width = 20;
    for (auto _ : state) {
        width = width == 20 ? 26 : 20;
        page.changed->preferred = Point{width, 12};
        page.changed->UpdatePreferredSize();
        paint_window(page.window, page.buffer);
    }
    page.Report(state);
}
BENCHMARK(BM_PaintResizedLeaf)->Unit(benchmark::kMicrosecond);

// Nothing changed: the paint step looks at the root and stops.
void BM_PaintUnchanged(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        page.changed->UpdatePreferredSize();
        paint_window(page.window, page.buffer);
    }
    page.Report(state);
}
BENCHMARK(BM_PaintUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
