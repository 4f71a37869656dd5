// The 33-band overlay of the equalizer and band displays: 8192 samples read from a ring,
// windowed and transformed, and summed into 33 bands, as one web worker writes it (bound: 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/analysis/old_samples.h"
#include "params/graph_encoders.h"

namespace {

void BM_AudioBandOverlay8192(benchmark::State& state) {
    OldSamples ring(nullptr, nullptr, true);
    ring.SetRate(48000.0f);
    for (int i = 0; i < 20000; ++i) ring.Push(8192.0f * static_cast<float>(std::sin(0.13 * i)));
    ring.MarkBlock(0);
    ring.Publish(0);
    ring.SyncReaders(3);
    GraphWorkArea& area = graph_work_area();
    for (auto _ : state) {
        area.words.clear();
        benchmark::DoNotOptimize(encode_audio_bands(area, 3, ring, 0, 0.0f, 84.0f));
        benchmark::DoNotOptimize(area.words.data());
    }
}
BENCHMARK(BM_AudioBandOverlay8192)->Unit(benchmark::kMicrosecond);

}  // namespace
