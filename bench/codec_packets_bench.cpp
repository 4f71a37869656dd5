// The codec's packet path on the encoding thread: the redundancy burst that ends a group (the
// last packet's copy, pad, encode, m headers and the hand-over of each packet) for k = 64, m = 4
// and k = 250, m = 6 with 1400-byte packets, and one data packet written without redundancy
// (header, copy, send ring).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/transport/counter_random.h"
#include "codec/transport/vxp_sender.h"

namespace {

void BM_CodecRedundancyBurst(benchmark::State& state) {
    const int k = int(state.range(0)), m = int(state.range(1));
    QuillexCore core(192000, 2040);
    core.Settings().SetInt(QuillexIntKey::FecDataPackets, k);
    core.Settings().SetInt(QuillexIntKey::FecRedundancyPackets, m);
    size_t sent = 0;
    std::unique_ptr<VXPSender::FecGroup> group(new VXPSender::FecGroup(
        core, [&sent](const uint8_t*, size_t n, int64_t, VXP::Priority) { sent += n; }));
    std::vector<std::vector<uint8_t>> packets(static_cast<size_t>(k), std::vector<uint8_t>(1400));
    for (int i = 0; i < k; ++i) {
        for (size_t b = 0; b < 1400; ++b) packets[size_t(i)][b] = uint8_t(b * 7 + size_t(i) * 31);
        packets[size_t(i)][1] = 0;
    }
    // Timed: the last packet of a group and the burst it sets off.
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < k - 1; ++i) group->AddPacket(packets[size_t(i)].data(), 1400, 2040u * uint32_t(i), 2040);
        state.ResumeTiming();
        group->AddPacket(packets[size_t(k - 1)].data(), 1400, 2040u * uint32_t(k - 1), 2040);
        benchmark::ClobberMemory();
    }
    if (sent != size_t(m) * 1411 * state.iterations()) state.SkipWithError("the burst did not send m packets");
}
BENCHMARK(BM_CodecRedundancyBurst)->Args({64, 4})->Args({250, 6})->Unit(benchmark::kMicrosecond);

void BM_CodecWriteWithoutRedundancy(benchmark::State& state) {
    QuillexCore core(192000, 2040);
    core.Settings().SetInt(QuillexIntKey::SenderPriority, 0);
    CounterRandom random(1);
    VXPSender sender(core, random);
    std::vector<uint8_t> payload(1400, 0x3C);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sender.Write(payload.data(), 3, payload.size(), 2040, false, 0, 0.5f, false, false, 1, false, 0));
    }
}
BENCHMARK(BM_CodecWriteWithoutRedundancy)->Unit(benchmark::kMicrosecond);

}  // namespace
