// The conversion of a full-HD draw buffer for a 16-bit display, done before every present on
// such a display (budget: 2 ms per frame).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "window/x11/kz_window.h"

static void BM_ConvertFullHdTo16Bits(benchmark::State& state) {
    const int64_t n = 1920 * 1080;
    std::vector<uint32_t> pixels(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) pixels[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    std::vector<uint16_t> out(static_cast<size_t>(n));
    for (auto _ : state) {
        convert_pixels_16(pixels.data(), out.data(), n, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertFullHdTo16Bits)->Arg(16)->Arg(15)->Unit(benchmark::kMillisecond);
