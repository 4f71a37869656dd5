// The generator HighInYourFace on one stereo frame at 48 kHz with N = 4,096 and a hop of
// 2,048 samples (42.7 ms); "hop_share" is the time per call over that hop. Threaded: channel 1
// runs on a job thread of the benchmark's own (semaphores, as the chain's job thread). The
// highs generator with 4x oversampling, the hole-filling filler and the bass exciter, each after
// its shape collection; the highs enhancer and the hole filler on the engine's factory records;
// and one collection pass of each.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/fft_table.h"
#include "platform/semaphore.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/zivirazid/declip_job.h"
#include "engine/block_settings/audio_subchain_settings.h"

namespace {

class BenchJobSlot final : public DeclipJobSlot {
public:
    explicit BenchJobSlot(HighInYourFace* block) : block_(block) {
        go_.Reset(0);
        done_.Reset(0);
        thread_ = std::thread([this] {
            for (;;) {
                go_.WaitOnce();
                if (stop_.load()) return;
                HighInYourFace::RunJob(block_, code_, 1);
                done_.Post();
            }
        });
    }
    ~BenchJobSlot() {
        stop_.store(true);
        go_.Post();
        thread_.join();
    }
    pthread_t Thread() const override { return 0; }
    bool Failed() const override { return false; }
    void Post(int32_t code) override {
        code_ = code;
        go_.Post();
    }
    void Wait() override { done_.WaitOnce(); }

private:
    HighInYourFace* block_;
    Semaphore go_, done_;
    int32_t code_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Frame {
    explicit Frame(HighInYourFaceSettings s, int code) : settings(s) {
        init_fft_specs();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        context.frameSize = 4096;
        context.overlap = 2048;
        context.tail = 2048;
        context.fftOrder = 12;
        context.sampleRate = 48000.0f;
        context.SetFrame(false);
        std::mt19937 gen(1);
        std::normal_distribution<float> d(0.0f, 2000.0f);
        for (int i = 0; i < 4096; ++i) {
            const float bass = 8000.0f * std::sin(6.2831853f * 55.0f * float(i) / 48000.0f);
            input[size_t(i)] = bass + d(gen);
            input[size_t(4224 + i)] = 0.8f * bass + d(gen);
        }
        settings.collect_immediately = 1;
        block.reset(new HighInYourFace(&settings, code, nullptr));
        job.reset(new BenchJobSlot(block.get()));
        block->chain_flag = 1;
        Run();  // the shape collection
    }
    ~Frame() {
        job.reset();
        free_chain_windows(windows);
        release_fft_specs();
    }
    void Run() {
        block->Process(nullptr, data.data(), job.get(), &context, input.data(), output.data(), nullptr, 0, 2, toggle, 0,
                       1, nullptr, -1, -1);
    }
    static void Counter(benchmark::State& state) {
        state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * 2048.0 / 48000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    HighInYourFaceSettings settings;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    std::vector<float> input = std::vector<float>(2 * 4224, 0.0f);
    std::vector<float> output = std::vector<float>(2 * 4224, 0.0f);
    std::vector<float> data = std::vector<float>(2 * 4224, 0.0f);
    std::unique_ptr<HighInYourFace> block;
    std::unique_ptr<BenchJobSlot> job;
    uint8_t toggle = 0;
};

HighInYourFaceSettings feature(int f) {
    if (f == 1) return HighInYourFaceSettings::HoleFiller();
    if (f == 2) return HighInYourFaceSettings::BassExciter();
    HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
    s.x4 = 1;
    return s;
}
const int kCodes[3] = {70, 75, 120};

// Arg: 0 highs with 4x oversampling, 1 hole-filling filler, 2 bass exciter.
void BM_GeneratorBlock(benchmark::State& state) {
    const int f = int(state.range(0));
    Frame fr(feature(f), kCodes[f]);
    for (auto _ : state) {
        fr.Run();
        benchmark::DoNotOptimize(fr.output.data());
    }
    Frame::Counter(state);
}
BENCHMARK(BM_GeneratorBlock)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The chain's highs enhancer (Arg 0) and a worker's spectral hole filler (Arg 1) on the records
// of the engine's factory settings, as the chain runs them: the enhancer with its upper limit at
// the FM low-pass (15 kHz) and the hole filler with the chain's stage gate absent.
void BM_GeneratorFactory(benchmark::State& state) {
    AudioSubchainSettings factory;
    factory.SetDefaults(true);
    const bool hole = state.range(0) == 1;
    Frame fr(hole ? factory.spectralHoleFiller : factory.highsEnhancer, hole ? 75 : 70);
    if (!hole) {
        fr.block->upper_limit = 15000.0f;
        fr.Run();  // the collection for the new band geometry
    }
    for (auto _ : state) {
        fr.Run();
        benchmark::DoNotOptimize(fr.output.data());
    }
    Frame::Counter(state);
}
BENCHMARK(BM_GeneratorFactory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GeneratorCollectionPass(benchmark::State& state) {
    const int f = int(state.range(0));
    Frame fr(feature(f), kCodes[f]);
    for (auto _ : state) {
        fr.block->carry->shape_counter = 2;  // a pass in the middle of a collection
        fr.block->CollectShape(nullptr, fr.data.data(), fr.job.get(), &fr.context, 2, fr.toggle);
    }
    Frame::Counter(state);
}
BENCHMARK(BM_GeneratorCollectionPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
