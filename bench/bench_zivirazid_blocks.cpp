// The zivirazid and dequantizer blocks through their wrappers, stereo at 48 kHz with frames of
// 4,096 and half overlap (hop 2,048 = 42.7 ms), channel 1 on a job thread; and the zivirazid
// kernels. The counter hop_fraction is the time per frame over the hop's duration.
#include <benchmark/benchmark.h>


#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/fft_table.h"
#include "platform/semaphore.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/zivirazid/declip_block.h"
#include "dsp/zivirazid/declip_job.h"
#include "dsp/zivirazid/declip_kernels.h"
#include "dsp/zivirazid/declip_settings.h"
#include "dsp/zivirazid/dequantize.h"
#include "dsp/zivirazid/gain_expand.h"
#include "dsp/zivirazid/spectral_subtract.h"

namespace {

// Two benchmarks drive the stereo wrappers frame by frame: Frames loads a windowed frame, the
// wrapper processes it, and a JobThread stands ready to run channel 1. Only the wrapper call is
// summed, not the loading. The remaining benchmarks time single kernels on seeded noise, mostly as
// a fast and a scalar form chosen by the argument, and there the restoring of the input is part of
// the time.
constexpr int kN = 4096, kHop = 2048, kStride = kDeclipChannelStride;
constexpr double kFs = 48000.0;
using Clock = std::chrono::steady_clock;

// Worker with a two-semaphore handshake: Post wakes the thread for one job, and Wait blocks until
// that job has posted its end. Each Post therefore needs one matching Wait, or a leftover
// completion would satisfy a later Wait too early. The block is borrowed and must outlive this
// object.
template <int K>
class JobThread final : public DeclipJobSlot {
public:
    explicit JobThread(Declip<K>* block) : block_(block) {
        go_.Reset(0);
        done_.Reset(0);
        thread_ = std::thread([this] {
            // The thread publishes its own handle, so Thread() returns the initial 0 until this
            // store has happened.
            handle_.store(pthread_self());
            for (;;) {
                go_.WaitOnce();
                if (stop_) return;
                // The 10 or 50 repeats the second constructor argument given to the block for the
                // same K in the benchmarks below; the last argument selects channel 1.
                Declip<K>::RunJob(block_, K == 1 ? 10 : 50, 1);
                done_.Post();
            }
        });
    }
    ~JobThread() {
        // The flag has to be set before the post: the woken thread tests it at once and would
        // otherwise run another job and go back to waiting, leaving join() stuck.
        stop_ = true;
        go_.Post();
        thread_.join();
    }
    pthread_t Thread() const override { return handle_.load(); }
    bool Failed() const override { return false; }
    void Post(int32_t) override { go_.Post(); }
    void Wait() override { done_.WaitOnce(); }

private:
    Declip<K>* block_;
    std::atomic<bool> stop_{false};
    std::atomic<pthread_t> handle_{0};
    Semaphore go_, done_;
    std::thread thread_;
};

// Holds the context, its windows and scratch pool, and a prepared signal for each channel, long
// enough for 64 frames that overlap by half. The arguments choose clamping at 16,384 and rounding
// to a bit depth, where 0 bits means no rounding.
struct Frames {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kN);
    ChainContext ctx;
    std::vector<float> buffers = std::vector<float>(2 * kStride + 64), spectrum = std::vector<float>(2 * kStride + 64);
    std::vector<float> source[2];
    Frames(bool clipped, int bits) {
        ctx.frameSize = kN;
        ctx.overlap = ctx.tail = kN - kHop;
        ctx.fftOrder = 12;
        ctx.sampleRate = float(kFs);
        ctx.chainWindows = windows;
        ctx.scratchPool = pool.get();
        ctx.SetFrame(false);
        const int len = 64 * kHop + kN;
        // Spacing of the levels over a range of 65,536: 8 bits give 256, so a value of 1,000 is
        // rounded to 4 * 256 = 1,024.
        const double step = 65536.0 / std::exp2(bits);
        for (int c = 0; c < 2; ++c) {
            source[c].resize(size_t(len));
            for (int t = 0; t < len; ++t) {
                double v = 30000.0 * std::sin(2 * M_PI * (1000.0 + 300.0 * c) * t / kFs) +
                           2000.0 * std::sin(2 * M_PI * 5100.0 * t / kFs);
                if (clipped) v = std::clamp(v, -16384.0, 16384.0);
                if (bits > 0) v = std::round(v / step) * step;
                source[c][size_t(t)] = float(v);
            }
        }
    }
    ~Frames() { free_chain_windows(windows); }
    void Load(int frame) {
        // Frame 1 starts at 2,048 and frame 63 at 129,024; frame 64 wraps to 0. The last read ends
        // at 133,120, inside the 135,168 samples prepared.
        const int pos = (frame % 64) * kHop;
        // The channels lie kStride floats apart in one buffer. Windowing is done here, so the
        // wrapper receives frames that are already weighted.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kN; ++i) buffers[size_t(c * kStride + i)] = source[c][size_t(pos + i)] * windows->window[i];
    }
};

void hop_fraction(benchmark::State& state, Clock::duration spent) {
    // The floor of 1 guards against division by zero. A mean of 21.3 ms per frame gives 0.5.
    const double per = std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / (kHop / kFs);
}

void BM_ZivirazidStereo(benchmark::State& state) {
    init_fft_specs();
    {
        // The inner scope destroys the job thread, wrapper, block and frames before the FFT tables
        // are released. Within it the job is declared after the block, so its thread is joined
        // while the block still exists.
        Frames f(true, 0);
        ZivirazidSettings settings;  // defaults: quality 25, 36 iterations
        std::unique_ptr<Declip<1>> block(new Declip<1>(&settings, 10));
        std::unique_ptr<ZivirazidWrapper<1>> wrapper(new ZivirazidWrapper<1>());
        const bool threaded = state.range(0) != 0;
        wrapper->chain_flag = threaded ? 1 : 0;
        JobThread<1> job(block.get());
        int frame = 0;
        Clock::duration spent{};
        for (auto _ : state) {
            f.Load(frame++);
            const auto t0 = Clock::now();
            wrapper->Process(f.pool.get(), &job, &f.ctx, f.spectrum.data(), f.buffers.data(), block.get(), 2);
            spent += Clock::now() - t0;
        }
        hop_fraction(state, spent);
        state.counters["iterations_I"] = block->iterations;
    }
    release_fft_specs();
}
// Wall time is reported because work on the job thread would not show up in the main thread's CPU
// time.
BENCHMARK(BM_ZivirazidStereo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DequantizerStereo(benchmark::State& state) {
    init_fft_specs();
    {
        // Unclipped input rounded to 8 bits, matching settings.bits below.
        Frames f(false, 8);
        DequantizerSettings settings;
        settings.bits = 8;
        settings.sizes = int(state.range(0));
        std::unique_ptr<Declip<2>> block(new Declip<2>(&settings, 50));
        std::unique_ptr<ZivirazidWrapper<2>> wrapper(new ZivirazidWrapper<2>());
        wrapper->chain_flag = 1;
        JobThread<2> job(block.get());
        int frame = 0;
        Clock::duration spent{};
        for (auto _ : state) {
            f.Load(frame++);
            const auto t0 = Clock::now();
            wrapper->Process(f.pool.get(), &job, &f.ctx, f.spectrum.data(), f.buffers.data(), block.get(), 2);
            spent += Clock::now() - t0;
        }
        hop_fraction(state, spent);
    }
    release_fft_specs();
}
BENCHMARK(BM_DequantizerStereo)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fixed seed gives both forms of a kernel the same input, spread over -a to a.
std::vector<float> noise(int n, unsigned seed, float a) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-a, a);
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& x : v) x = d(rng);
    return v;
}

void BM_FrameExtremes(benchmark::State& state) {
    const std::vector<float> x = noise(kN, 1, 30000.0f);
    float hi = 0, lo = 0;
    for (auto _ : state) {
        if (state.range(0)) frame_extremes(kN, x.data(), &hi, &lo);
        else frame_extremes_scalar(kN, x.data(), &hi, &lo);
        benchmark::DoNotOptimize(hi);
        benchmark::DoNotOptimize(lo);
    }
}
BENCHMARK(BM_FrameExtremes)->Arg(1)->Arg(0);

void BM_SpectralSubtract(benchmark::State& state) {
    const std::vector<float> X0 = noise(kN + 4, 2, 1e5f);
    std::vector<float> X = X0;
    for (auto _ : state) {
        // Restored inside the timed loop, so that each pass starts from the original spectrum. The
        // copy costs both forms the same and narrows the ratio between them.
        X = X0;
        if (state.range(0)) spectral_subtract_fast(kN, X.data(), 2e4f, 1.2f, 3.0f);
        else spectral_subtract(kN, X.data(), 2e4f, 1.2f, 3.0f);
        benchmark::DoNotOptimize(X.data());
    }
}
BENCHMARK(BM_SpectralSubtract)->Arg(1)->Arg(0);

void BM_SpectralShrink(benchmark::State& state) {
    const std::vector<float> P0 = noise(kN + 4, 3, 1e5f), R0 = noise(kN + 4, 4, 1e5f);
    std::vector<float> P = P0, R = R0;
    for (auto _ : state) {
        // Both arrays are passed writable, so both are restored.
        P = P0;
        R = R0;
        if (state.range(0)) spectral_shrink(P.data(), kN, 0, R.data(), 1e4f, 2e4f);
        else spectral_shrink_scalar(P.data(), kN, R.data(), 1e4f, 2e4f);
        benchmark::DoNotOptimize(P.data());
    }
}
BENCHMARK(BM_SpectralShrink)->Arg(1)->Arg(0);

void BM_ClipHistogramLevel(benchmark::State& state) {
    std::vector<int32_t> h(640), r(640);
    std::mt19937 rng(5);
    for (auto& v : h) v = int32_t(rng() % 20);
    // One tall peak over a floor of counts from 0 to 19.
    h[400] = 900;
    float a = 0, b = 0;
    for (auto _ : state) {
        clip_histogram_level(h.data(), r.data(), 32.0f, &a, &b);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_ClipHistogramLevel);

void BM_ExpandGain(benchmark::State& state) {
    const std::vector<float> pts = noise(264, 6, 1.0f);
    std::vector<float> g(4224 + 8);
    for (auto _ : state) {
        // The 264 points go to the front of the same buffer that receives the 264 * 16 = 4,224
        // gains, so they must be written again for each pass.
        std::copy(pts.begin(), pts.end(), g.begin());
        if (state.range(0)) expand_gain_x16(4224, 264, g.data(), pts[0], pts[263]);
        else expand_gain_x16_scalar(4224, 264, g.data(), pts[0], pts[263]);
        benchmark::DoNotOptimize(g.data());
    }
}
BENCHMARK(BM_ExpandGain)->Arg(1)->Arg(0);

void BM_ExpandGainMin(benchmark::State& state) {
    const std::vector<float> pts = noise(265, 7, 1.0f);
    std::vector<float> g(4224 + 32);
    for (auto _ : state) {
        std::copy(pts.begin(), pts.end(), g.begin());
        // Entry 264 lies just past the 264 points named in the call; it repeats the last point
        // instead of keeping its noise value.
        g[264] = g[263];
        if (state.range(0)) expand_gain_x16_min(264, g.data(), pts[0]);
        else expand_gain_x16_min_scalar(264, g.data(), pts[0]);
        benchmark::DoNotOptimize(g.data());
    }
}
BENCHMARK(BM_ExpandGainMin)->Arg(1)->Arg(0);

}  // namespace
