// The codec's bit stream: the entropy coder over one channel block of 816 values, and the RDS
// section encoder over one packet's 2040 input records at 192 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/encoder/audio_frame.h"
#include "codec/encoder/huffman_coder.h"
#include "codec/encoder/rds_encoder.h"

namespace {

// Laplacian codes of scale 12 with the zero runs of a quiet passage: typical residual codes.
std::vector<int32_t> channel_codes(size_t n, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::exponential_distribution<double> e(1.0 / 12.0);
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t m = int32_t(std::lround(e(random)));
        v[i] = (i / 64) % 5 == 4 ? 0 : (random() & 1 ? m : -m);
    }
    return v;
}

void BM_HuffmanCoderEncodeBlock816(benchmark::State& state) {
    QuillexCore core(192000, 2040);
    auto coder = std::make_unique<HuffmanCoder>(core);
    coder->SetEscapeBits(12);
    const std::vector<int32_t> values = channel_codes(816, 1);
    std::vector<uint8_t> out(32768);
    for (auto _ : state) {
        const uint32_t n = coder->EncodeBlock(values.data(), 816, out.data(), uint32_t(out.size()), 320, 3);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 816);
}
BENCHMARK(BM_HuffmanCoderEncodeBlock816);

void BM_RdsEncoderEncodeBlock2040(benchmark::State& state) {
    QuillexCore core(192000, 2040);
    auto encoder = std::make_unique<RdsEncoder>(core);
    // Biphase-like symbols of random polarity at 1187.5 bit/s, one second of them, played round.
    std::mt19937 random(3);
    std::vector<AudioFrame> signal(192000 / 2040 * 2040);
    int polarity = 1;
    for (size_t n = 0; n < signal.size(); ++n) {
        const double u = double(n) * 1187.5 / 192000.0;
        if (n == 0 || int64_t(u) != int64_t(double(n - 1) * 1187.5 / 192000.0)) polarity = random() & 1 ? 1 : -1;
        signal[n].rds = float(0.2 * polarity * std::sin(2.0 * M_PI * u));
    }
    uint8_t out[RdsEncoder::kMaxSectionBytes];
    size_t at = 0;
    for (auto _ : state) {
        encoder->SetSampleRate(192000);
        const uint32_t n = encoder->EncodeBlock(signal.data() + at, 2040, out);
        benchmark::DoNotOptimize(n);
        at = (at + 2040) % signal.size();
    }
    state.SetItemsProcessed(state.iterations() * 2040);
}
BENCHMARK(BM_RdsEncoderEncodeBlock2040);

}  // namespace
