// The codec's 176.4 to 38.4 kHz resampler: per iteration one 10 ms host block (1764 samples) is
// written into each channel's resampler and its 384 output samples are read back, as the host
// input does with its four channels. Counters: the share of real time (`share`, of one core) and
// the allocations made in the timed loop (there should be none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/allocation_count.h"
#include "codec/control/quillex_core.h"
#include "codec/encoder/resampler.h"

namespace {

void BM_CodecResamplerBlock(benchmark::State& state) {
    const int channels = int(state.range(0));
    QuillexCore core(176400, 1764);
    std::vector<std::unique_ptr<Resampler>> resamplers;
    for (int c = 0; c < channels; ++c) resamplers.push_back(std::make_unique<Resampler>(&core));
    std::vector<float> in(1764 * 8), out(8192);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(0.5 * std::sin(0.0123 * double(i)) + 0.1 * std::sin(0.7 * double(i)));
    size_t at = 0;
    benchrig::thread_allocations = 0;
    benchrig::thread_counting = true;
    for (auto _ : state) {
        for (auto& r : resamplers) {
            r->Write(in.data() + at, 1764);
            benchmark::DoNotOptimize(r->Read(out.data(), out.size()));
        }
        at = (at + 1764) % in.size();
    }
    benchrig::thread_counting = false;
    state.counters["share"] =
        benchmark::Counter(double(state.iterations()) * 0.01, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = double(benchrig::thread_allocations);
}
BENCHMARK(BM_CodecResamplerBlock)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
