// One wheel step over an option list of 2,000 rows shown in a scroll container of 200 x 240
// pixels (the floater of a long device list): the container moves the list, and the paint step
// that follows lays out and redraws the viewport. The step has a budget of 1 ms on one core
// (times are given in microseconds). The counter gives the area filled per step, which stays
// within a few layers of the viewport whatever the length of the list (the pixels themselves are
// checked in tests/gui/controls/option_list_test.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gui/controls/option_list.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

namespace {

class Root : public OrderedMultiBox {
public:
    Root() : OrderedMultiBox(1) { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden; }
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
        if (!clip.IsEmpty()) filled += (clip.right - clip.left) * (clip.bottom - clip.top);
    }
    int64_t filled = 0;
};

struct LongList {
    LongList() {
        sources.metrics = &metrics;
        sources.theme = &theme;
        list = std::make_unique<OptionList>(&sources, true, 0);
        for (int i = 0; i < 2000; ++i)
            list->AddOption(make_codepoints("Device " + std::to_string(i) + ": line input"), i);
        style.SetExtent(10);
        style.SetOffsets(0, 0);
        scroll = std::make_unique<ScrollableBox>(&sources, list.get(), 0);
        scroll->SetSizeStyle(&style);
        scroll->SetStretch(4, 0);
        scroll->SetFixedSize(Point{200, 240});
        background.SetBackgroundColour(0xFF3A5F7D);
        root.SetColourStyle(&background);
        root.AddChild(scroll.get());
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(&root);
        window.windowSize = Point{200, 400};
        window.resizePending = true;
        paint_window(window, buffer);
        window.pointerPosition = Point{100, 120};
        scrollGesture = ScrollGesture{};
        buffer.filled = 0;
    }
    ~LongList() {
        root.RemoveChild(scroll.get());
        scroll.reset();
        list.reset();
        scrollGesture = ScrollGesture{};
    }

    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources;
    ColourStyle background;
    SizeStyle style;
    WidgetWindow window;
    Buffer buffer;
    Root root;
    std::unique_ptr<OptionList> list;
    std::unique_ptr<ScrollableBox> scroll;
};

// A notch down, then a notch back up, each followed by the paint step.
void BM_OptionListWheelStep(benchmark::State& state) {
    LongList page;
    float direction = -1.0f;
    for (auto _ : state) {
        page.window.DispatchScroll(0.0f, direction);
        paint_window(page.window, page.buffer);
        direction = -direction;
    }
    state.counters["pixels_filled"] =
        static_cast<double>(page.buffer.filled) / static_cast<double>(state.iterations());
    state.counters["viewport_pixels"] = 200.0 * 240.0;
}
BENCHMARK(BM_OptionListWheelStep)->Unit(benchmark::kMicrosecond);

}  // namespace
