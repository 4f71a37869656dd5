// The highs generator (HighInYourFace) on stereo pink-ish noise at 48 kHz, one block per call with a
// hop of half the frame: the highs forms (bands, one wide band, bands at four times the rate) and
// the hole filler, at the frame orders that take the whole-block path (10) and the 1,024-point
// frames (11), and the hole filler at the main chain's 4,096-point blocks (12). The counter "hop_share" is the time per call over the hop; the label "out=" hashes
// the outputs of the first 48 blocks (the same blocks in every run), so that two builds show
// whether they compute the same bits (ORLAVEX_BENCH_OUTPUTS keeps them for
// bench/tools/output_difference.py).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/exciter/exciter_blocks.h"
#include "output_hash.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kCh = kGeneratorChannelFloats;
constexpr float kRate = 48000.0f;
constexpr int kHashedBlocks = 48;

// n samples of noise with amplitudes falling as 1 / sqrt(f), below `top` Hz only.
std::vector<float> noise_block(int order, uint32_t seed, float top) {
    const int n = 1 << order;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> ph(0.0f, 6.2831853f);
    std::vector<float> X(size_t(n) + 2, 0.0f);
    for (int b = 1; b < n / 2; ++b) {
        if (float(b) * kRate / float(n) > top) break;
        const float a = 3000.0f * float(n) / std::sqrt(float(b)), p = ph(gen);
        X[2 * size_t(b)] = a * std::cos(p);
        X[2 * size_t(b) + 1] = a * std::sin(p);
    }
    std::vector<float> x(size_t(n) + 2);
    fft_inverse(fft_plan_of_order(order), X.data(), x.data(), nullptr);
    x.resize(size_t(n));
    return x;
}

// form: 0 highs in bands, 1 highs in one wide band, 2 highs in bands at four times the rate,
// 3 the hole filler.
void BM_HighsGenerator(benchmark::State& state) {
    const int form = int(state.range(0)), order = int(state.range(1)), n = 1 << order;
    init_fft_specs();
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainContext ctx;
    ctx.frameSize = n;
    ctx.hop = n / 2;
    ctx.overlap = n / 2;
    ctx.fftOrder = order;
    ctx.sampleRate = kRate;
    ctx.scratchPool = pool.get();
    HighInYourFaceSettings s = form == 3 ? HighInYourFaceSettings::HoleFiller() : HighInYourFaceSettings::Highs();
    s.collect_immediately = 1;
    if (form != 3) {
        s.wideband = form == 1;
        s.x4 = form == 2;
    }
    std::unique_ptr<HighInYourFace> block(new HighInYourFace(&s, form == 3 ? 75 : 70, nullptr));
    block->chain_flag = 0;
    std::vector<float> in(2 * kCh, 0.0f), out(2 * kCh, 0.0f), data(2 * kCh, 0.0f);
    // Blocks of their own per channel; the hole filler's with a hole from 12 to 16 kHz to fill.
    std::vector<std::vector<float>> blocks;
    for (int b = 0; b < 16; ++b) {
        std::vector<float> l = noise_block(order, 100 + 2 * b, form == 3 ? 20000.0f : 9000.0f);
        std::vector<float> r = noise_block(order, 101 + 2 * b, form == 3 ? 20000.0f : 9000.0f);
        if (form == 3) {
            std::vector<float> X(size_t(n) + 2);
            for (auto* x : {&l, &r}) {
                fft_forward(fft_plan_of_order(order), x->data(), X.data(), nullptr);
                for (int k = int(12000.0f / kRate * float(n)); k < int(16000.0f / kRate * float(n)); ++k)
                    X[2 * size_t(k)] = X[2 * size_t(k) + 1] = 0.0f;
                fft_inverse(fft_plan_of_order(order), X.data(), x->data(), nullptr);
                x->resize(size_t(n));
            }
        }
        l.insert(l.end(), r.begin(), r.end());
        blocks.push_back(l);
    }
    uint8_t toggle = 0;
    int next = 0;
    auto run = [&] {
        const std::vector<float>& b = blocks[size_t(next++ % int(blocks.size()))];
        std::copy(b.begin(), b.begin() + n, in.begin());
        std::copy(b.begin() + n, b.end(), in.begin() + kCh);
        block->Process(nullptr, data.data(), nullptr, &ctx, in.data(), out.data(), nullptr, 0, 2, toggle, 0, 1,
                       nullptr, -1, -1);
    };
    benchrig::OutputHash hash;
    for (int b = 0; b < kHashedBlocks; ++b) {
        run();
        hash.Add(out.data(), size_t(n));
        hash.Add(out.data() + kCh, size_t(n));
    }
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * double(n / 2) / double(kRate),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    hash.Label(state, "highs_generator_" + std::to_string(form) + "_" + std::to_string(order));
    block.reset();
    release_fft_specs();
}
BENCHMARK(BM_HighsGenerator)
    ->ArgNames({"form", "order"})
    ->ArgsProduct({{0, 1, 2, 3}, {10, 11}})
    ->Args({3, 12})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
