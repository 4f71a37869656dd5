// The codec quantizer's per-sample path in its largest table (table 7, 4096 levels): Quantize
// with its reconstruction and power update, over a block of 408 residuals (repeated), the step
// adapting as in the encoder. Two kinds of residual:
//   signal: Gaussian, with a scale factor that gives the codes about 7 bits (most in the unit
//           steps, as at the rates that choose table 7);
//   spread: magnitudes spread evenly over 16 octaves, so that half the codes fall in the
//           geometric part (the search) and the two parts alternate at random.
// Counters: s_per_sample, the time of one sample; geometric_share, the share of codes above the
// table's geometric start.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "codec/encoder/quantizer.h"

namespace {

template <class T>
void BM_QuantizeTable7(benchmark::State& state) {
    const bool spread = state.range(0) != 0;
    auto q = std::make_unique<Quantizer<T, true>>(nullptr);
    QuantizerParams<T> params;
    q->Configure(800, false, 1, params);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);
    std::vector<T> block(408);
    for (T& r : block)
        r = spread ? T((unit(random) < 0.5 ? -1 : 1) * std::exp2(unit(random) * 16 - 5)) : T(normal(random));
    const T scale = spread ? T(1) / T(16384) : T(1) / T(64);
    std::vector<T> work(block.size());
    auto restart = [&] {
        params.power = T(1);
        params.stepScale = scale;
    };
    {
        restart();
        work = block;
        int geometric = 0;
        T step = 0;
        for (T& r : work) geometric += std::abs(q->Quantize(r, step, params)) > q->Table(7).geometricStart;
        state.counters["geometric_share"] = double(geometric) / double(block.size());
    }
    int64_t sink = 0;
    for (auto _ : state) {
        restart();  // every block from the same state, so every run quantizes alike
        work = block;
        T step = 0;
        for (T& r : work) sink += q->Quantize(r, step, params);
        benchmark::DoNotOptimize(work.data());
        benchmark::DoNotOptimize(step);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block.size()));
    state.counters["s_per_sample"] = benchmark::Counter(double(block.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}

BENCHMARK(BM_QuantizeTable7<double>)->Name("CodecQuantize/double/table7")->ArgName("spread")->Arg(0)->Arg(1);
BENCHMARK(BM_QuantizeTable7<float>)->Name("CodecQuantize/float/table7")->ArgName("spread")->Arg(0)->Arg(1);

}  // namespace
