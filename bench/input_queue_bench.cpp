// Cost of handing one device block to the processing workers: the writer's copy into the ring
// and the worker's copy out, with a client that does no processing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "app/input_queue.h"

namespace {

class NullClient : public InputQueueClient {
public:
    bool QueueHasEngine() override { return true; }
    void ProcessQueuedBlock(float*, int frames, int, int, float*) override {
        frames_done.fetch_add(frames, std::memory_order_relaxed);
    }
    void ProcessLowLatencySample(bool, float, float, float) override {}
    void DropPendingMain(int) override {}
    float QueueInputRate() override { return 48000.0f; }
    const CpuAffinitySetting* MainWorkerAffinity() override { return nullptr; }
    const CpuAffinitySetting* LowLatencyWorkerAffinity() override { return nullptr; }
    std::atomic<long> frames_done{0};
};

void BM_QueueStereoBlock(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const bool low_latency = state.range(1) != 0;
    NullClient client;
    InputQueue q;
    q.Start(&client, low_latency);
    std::vector<float> block(static_cast<size_t>(frames) * 2, 0.25f);
    for (auto _ : state) q.Queue(block.data(), frames, 2, 48000, nullptr, low_latency);
    q.WaitForProcessing();
    q.Stop();
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_QueueStereoBlock)->Args({256, 0})->Args({2048, 0})->Args({2048, 1})->UseRealTime();

}  // namespace
