// The pixel loops of the draw buffer on a full-HD buffer (a full repaint of the window) and on
// narrow runs of 1 to 7 pixels (frames, borders and glyph-sized fills, where the single-pixel
// tails dominate), vector loops beside the single-pixel loops. A full-HD blended fill, the
// heaviest step of a repaint, has a budget of 2 ms (times are given in milliseconds).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/pages/interface_base.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/widget_window.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct FullHd {
    FullHd() : pixels(static_cast<size_t>(kWidth) * kHeight, 0xFF203040u), image(pixels.size()) {
        uint32_t x = 1;
        for (uint32_t& p : image) {
            x = x * 1664525u + 1013904223u;
            p = premultiply(x, x >> 24);
        }
    }
    PixelView View() { return PixelView{pixels.data(), kWidth, kHeight}; }
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> image;
};

const Rect kAll{0, kWidth, 0, kHeight};

void count_full_hd(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

template <bool Vector>
void BM_FillFullHd(benchmark::State& state) {
    FullHd b;
    for (auto _ : state) {
        if (Vector) fill_rect(b.View(), 0, kWidth, 0, kHeight, 0xFF336699);
        else scalar_pixels::fill_rect(b.View(), 0, kWidth, 0, kHeight, 0xFF336699);
        benchmark::ClobberMemory();
    }
    count_full_hd(state);
}
BENCHMARK_TEMPLATE(BM_FillFullHd, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillFullHd, false)->Unit(benchmark::kMillisecond);

template <bool Vector>
void BM_FillBlendedFullHd(benchmark::State& state) {
    FullHd b;
    for (auto _ : state) {
        if (Vector) fill_rect_blended(b.View(), 0, kWidth, 0, kHeight, 0x80336699);
        else scalar_pixels::fill_rect_blended(b.View(), 0, kWidth, 0, kHeight, 0x80336699);
        benchmark::ClobberMemory();
    }
    count_full_hd(state);
}
BENCHMARK_TEMPLATE(BM_FillBlendedFullHd, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillBlendedFullHd, false)->Unit(benchmark::kMillisecond);

template <bool Vector, bool Composite>
void BM_BlitFullHd(benchmark::State& state) {
    FullHd b;
    const Point size{kWidth, kHeight};
    for (auto _ : state) {
        if (Composite) {
            if (Vector) blit_premultiplied(b.View(), kAll, b.image.data(), size, Point{});
            else scalar_pixels::blit_premultiplied(b.View(), kAll, b.image.data(), size, Point{});
        } else {
            if (Vector) blit_opaque(b.View(), kAll, b.image.data(), size, Point{});
            else scalar_pixels::blit_opaque(b.View(), kAll, b.image.data(), size, Point{});
        }
        benchmark::ClobberMemory();
    }
    count_full_hd(state);
}
BENCHMARK_TEMPLATE(BM_BlitFullHd, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlitFullHd, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlitFullHd, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlitFullHd, false, true)->Unit(benchmark::kMillisecond);

// A frame of border width 4 around the whole buffer, blended.
template <bool Vector>
void BM_FrameFullHd(benchmark::State& state) {
    FullHd b;
    const Insets w{4, 4, 4, 4};
    for (auto _ : state) {
        if (Vector) fill_frame_blended(b.View(), kAll, kAll, w, 0x80FFFFFF);
        else scalar_pixels::fill_frame_blended(b.View(), kAll, kAll, w, 0x80FFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_TEMPLATE(BM_FrameFullHd, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FrameFullHd, false)->Unit(benchmark::kMillisecond);

// Runs 1 to 7 pixels wide, 8 rows high, one every 8 columns over the whole buffer: borders,
// frames and glyph-sized fills, where the runs are shorter than the vector width or end in
// single pixels. Opaque, blended and premultiplied copies; per pixel written.
enum class Narrow { Fill, Blended, Copy };

template <Narrow Op, bool Vector>
void BM_NarrowRuns(benchmark::State& state) {
    FullHd b;
    const int64_t width = state.range(0);
    for (auto _ : state) {
        for (int64_t y = 0; y < kHeight; y += 8) {
            for (int64_t x = 0; x < kWidth; x += 8) {
                if constexpr (Op == Narrow::Fill) {
                    if (Vector) fill_rect(b.View(), x, x + width, y, y + 8, 0xFF336699);
                    else scalar_pixels::fill_rect(b.View(), x, x + width, y, y + 8, 0xFF336699);
                } else if constexpr (Op == Narrow::Blended) {
                    if (Vector) fill_rect_blended(b.View(), x, x + width, y, y + 8, 0x80FF8040);
                    else scalar_pixels::fill_rect_blended(b.View(), x, x + width, y, y + 8, 0x80FF8040);
                } else {
                    // The source rows are those of the image at the same place.
                    const Rect clip{x, x + width, y, y + 8};
                    if (Vector) blit_premultiplied(b.View(), clip, b.image.data(), Point{kWidth, kHeight}, Point{});
                    else scalar_pixels::blit_premultiplied(b.View(), clip, b.image.data(), Point{kWidth, kHeight}, Point{});
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kWidth / 8) * width * kHeight);
}
BENCHMARK_TEMPLATE(BM_NarrowRuns, Narrow::Fill, true)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NarrowRuns, Narrow::Fill, false)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NarrowRuns, Narrow::Blended, true)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NarrowRuns, Narrow::Blended, false)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NarrowRuns, Narrow::Copy, true)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NarrowRuns, Narrow::Copy, false)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

// A glyph-sized coverage mask (12 x 16) drawn 1,000 times.
void BM_CoverageGlyphs(benchmark::State& state) {
    FullHd b;
    std::vector<float> mask(12 * 16);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<float>(i % 7) / 6.0f;
    for (auto _ : state) {
        for (int g = 0; g < 1000; ++g)
            draw_coverage(b.View(), kAll, mask.data(), Point{12, 16}, Point{(g % 150) * 12, (g / 150) * 16}, 0xFFFFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CoverageGlyphs)->Unit(benchmark::kMicrosecond);

// One pointer move through a tree of 2,000 boxes (40 groups of 49) where one leaf handles it
// and the others handle presses and keys: the masks keep the walk to one path.
void BM_PointerMoveThrough2000Boxes(benchmark::State& state) {
    WidgetWindow window;
    InterfaceBase root;
    window.SetRoot(&root);
    std::vector<std::unique_ptr<Box>> boxes;
    ControlFunctionW<Box> handler(&root, &Box::OpenContextMenu);
    for (int g = 0; g < 40; ++g) {
        boxes.push_back(std::make_unique<Box>());
        Box* group = boxes.back().get();
        root.AddChild(group);
        for (int i = 0; i < 49; ++i) {
            boxes.push_back(std::make_unique<Box>());
            Box* leaf = boxes.back().get();
            group->AddChild(leaf);
            leaf->SetMessageHandler((g == 17 && i == 30) ? MSG_POINTER_MOVE : MSG_LEFT_DOWN, &handler);
        }
    }
    window.pointerPosition = Point{500, 500};
    for (auto _ : state) benchmark::DoNotOptimize(window.DispatchMessage(MSG_POINTER_MOVE));
    boxes.clear();
}
BENCHMARK(BM_PointerMoveThrough2000Boxes);

}  // namespace
