// The legacy encoder (stream format 0): one block of 408 samples of each channel (10.625 ms at
// 38.4 kHz) per iteration, from a running state, on programme-like material (chords with a noisy
// edge, the side signal their difference), at three rates. The reservoir control runs after
// every block as in the encoding loop, with a payload estimate that keeps the step where the
// rate puts it. Counters: the share of real time (`share`, of one core; the budget is 3.8 %) and
// the allocations made in the timed loop (there should be none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/allocation_count.h"
#include "codec/control/quillex_core.h"
#include "codec/encoder/legacy_encoder.h"

namespace {

void BM_LegacyEncodeBlock(benchmark::State& state) {
    const uint32_t rate = uint32_t(state.range(0));
    constexpr uint64_t kCount = 408;
    constexpr uint64_t kStride = LegacyEncoder::kBlockStride;
    QuillexCore core(192000, 2040);
    std::unique_ptr<LegacyEncoder> encoder = LegacyEncoder::Create(&core);
    uint8_t reset[LegacyEncoder::kResetBytes];
    encoder->WriteResetState(reset);
    encoder->Configure(rate);
    // Eight blocks of material, played in turn.
    constexpr int kBlocks = 8;
    std::vector<std::vector<float>> material(kBlocks, std::vector<float>(3 * kStride, 0.0f));
    std::mt19937 rng(408);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (int b = 0; b < kBlocks; ++b)
        for (uint64_t i = 0; i < kCount; ++i) {
            const double t = double(uint64_t(b) * kCount + i) / 38400.0;
            const float l = float(0.3 * std::sin(2 * 3.141592653589793 * 440.0 * t) + 0.2 * std::sin(2 * 3.141592653589793 * 1250.0 * t)) + noise(rng);
            const float r = float(0.3 * std::sin(2 * 3.141592653589793 * 330.0 * t) + 0.1 * std::sin(2 * 3.141592653589793 * 5300.0 * t)) + noise(rng);
            material[b][i] = l;
            material[b][kStride + i] = r;
            material[b][2 * kStride + i] = 0.5f * (l - r);
        }
    std::vector<int32_t> codes(3 * kStride);
    // About two bits per doubling of a code's magnitude: the payload the step is steered by.
    auto payload = [&](uint64_t count) {
        uint64_t bits = 64;
        for (int k = 0; k < 3; ++k)
            for (uint64_t i = 0; i < count; ++i) {
                const uint32_t m = uint32_t(std::abs(codes[uint64_t(k) * kStride + i]));
                bits += m == 0 ? 1 : 2 + 2 * (32 - uint32_t(__builtin_clz(m)));
            }
        return int32_t(bits / 8);
    };
    float energy = 0.0f;
    uint64_t codeCount = 0;
    for (int warm = 0; warm < 200; ++warm) {
        encoder->EncodeBlock(material[warm % kBlocks].data(), codes.data(), kCount, energy, codeCount);
        encoder->ReportPacket(10625, payload(kCount), codeCount, energy);
    }
    int block = 0;
    benchrig::thread_allocations = 0;
    benchrig::thread_counting = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder->EncodeBlock(material[block].data(), codes.data(), kCount, energy, codeCount));
        state.PauseTiming();
        encoder->ReportPacket(10625, payload(kCount), codeCount, energy);
        block = (block + 1) % kBlocks;
        state.ResumeTiming();
    }
    benchrig::thread_counting = false;
    state.counters["share"] =
        benchmark::Counter(double(state.iterations()) * 0.010625, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = double(benchrig::thread_allocations);
}
BENCHMARK(BM_LegacyEncodeBlock)->Arg(96)->Arg(320)->Arg(448)->Unit(benchmark::kMicrosecond);

}  // namespace
