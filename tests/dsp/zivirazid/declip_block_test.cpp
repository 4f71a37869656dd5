// The zivirazid and dequantizer blocks through their wrappers, on real signals streamed in the
// chain's framing (frames of 4,096 at 48 kHz, half overlap, the chain context's window set),
// against the signals before the damage.
#include "dsp/zivirazid/declip_block.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/fft_table.h"
#include "platform/semaphore.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/zivirazid/declip_job.h"
#include "dsp/zivirazid/declip_settings.h"
#include "support/test_labels.h"

namespace {

// The block works on frames of 2^12 = 4,096 samples that advance by 2,048, so samples away from
// the ends of a stream lie in exactly two frames. The order and the length go to the chain context
// separately and must agree.
constexpr int kOrder = 12;
constexpr int kN = 1 << kOrder;
constexpr int kHop = kN / 2;
constexpr float kFs = 48000.0f;
// Channel c of a frame starts at c x kStride in the buffers, so this must be the stride the block
// itself uses, not kN.
constexpr int kStride = kDeclipChannelStride;

using Signal = std::vector<std::vector<float>>;  // per channel

// A job slot with a real thread: Post wakes it, it runs channel 1 of the block and posts done.
// With fail set it behaves as a job thread that has ended after a failure.
template <int K>
class ThreadSlot final : public DeclipJobSlot {
public:
    // Both semaphores are set to 0 before the thread starts, because the thread waits on go_
    // straight away and a count set later could wipe out a post. The slot keeps a bare pointer to
    // the block, so the tests declare the slot after the block's owner and it is destroyed first.
    explicit ThreadSlot(Declip<K>* block, bool fail = false) : block_(block), fail_(fail) {
        go_.Reset(0);
        done_.Reset(0);
        if (!fail_) thread_ = std::thread([this] { Loop(); });
    }
    // stop_ is raised before the post, so the woken thread leaves the loop instead of running a
    // job. A failed slot never started a thread, is not joinable and skips all this.
    ~ThreadSlot() {
        if (thread_.joinable()) {
            stop_ = true;
            go_.Post();
            thread_.join();
        }
    }
    // Reads 0 for a failed slot, and also for a moment after construction, until the new thread
    // has stored its handle in Loop. A first frame may therefore still see 0.
    pthread_t Thread() const override { return fail_ ? 0 : handle_.load(); }
    bool Failed() const override { return fail_; }
    // code_ is a plain int: it is written before go_ is posted and read by the thread after its
    // wait, and the semaphore orders the two. posts is touched on the calling thread alone, so it
    // needs no atomic.
    void Post(int32_t code) override {
        code_ = code;
        ++posts;
        go_.Post();
    }
    // With no thread there is nobody to post done_, so a failed slot must return at once or the
    // caller would hang.
    void Wait() override {
        if (!fail_) done_.WaitOnce();
    }
    int posts = 0;
    std::atomic<int> jobsOnThread{0};
    int32_t code_ = -1;

private:
    void Loop() {
        handle_.store(pthread_self());
        for (;;) {
            go_.WaitOnce();
            if (stop_) return;
            Declip<K>::RunJob(block_, code_, 1);
            // Counted before done_ is posted, so a caller that has waited for its job already
            // finds it in the count and can compare it with posts.
            ++jobsOnThread;
            done_.Post();
        }
    }
    Declip<K>* block_;
    bool fail_;
    std::atomic<bool> stop_{false};
    std::atomic<pthread_t> handle_{0};
    Semaphore go_, done_;
    std::thread thread_;
};

// Holds what both blocks need around them: FFT tables, scratch pool, window set and context. The
// context keeps raw pointers to the pool and the windows, so these must live as long as frames are
// processed. Test bodies own their blocks, which are gone before TearDown frees the windows.
class Rig : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        pool.reset(new ScratchPool());
        windows = alloc_chain_windows(kN);
        ctx.frameSize = kN;
        ctx.overlap = kN - kHop;
        ctx.tail = kN - kHop;
        ctx.fftOrder = kOrder;
        ctx.sampleRate = kFs;
        ctx.chainWindows = windows;
        ctx.scratchPool = pool.get();
        ctx.SetFrame(false);
        buffers.assign(2 * kStride + 64, 0.0f);
        spectrum.assign(2 * kStride + 64, 0.0f);
    }
    void TearDown() override {
        free_chain_windows(windows);
        release_fft_specs();
    }

    // Streams the channels through process(buffers) frame by frame: each frame is multiplied by
    // the window before and by the analysis window after, and overlap-added.
    template <class F>
    Signal Stream(const Signal& in, F&& process) {
        // Only whole frames are run: 48,000 samples give 22 frames, the last starting at 43,008,
        // and the output beyond 47,104 stays 0. The first and last half frames get a single
        // frame's share and so come out faded. Nothing is rescaled here, which is why results are
        // compared with Identity.
        const int C = int(in.size()), len = int(in[0].size());
        Signal out(size_t(C), std::vector<float>(size_t(len), 0.0f));
        for (int pos = 0; pos + kN <= len; pos += kHop) {
            for (int c = 0; c < C; ++c)
                for (int i = 0; i < kN; ++i) buffers[size_t(c * kStride + i)] = in[size_t(c)][size_t(pos + i)] * windows->window[i];
            process(buffers.data(), C);
            for (int c = 0; c < C; ++c)
                for (int i = 0; i < kN; ++i) out[size_t(c)][size_t(pos + i)] += buffers[size_t(c * kStride + i)] * windows->analysis[i];
        }
        return out;
    }
    // The wrapper and the block come from the caller, so a second Run on the same pair continues
    // with the state the first one left. Tests that need a fresh start build a new pair.
    template <int K>
    Signal Run(ZivirazidWrapper<K>& z, Declip<K>& d, const Signal& in, DeclipJobSlot* slot = nullptr) {
        return Stream(in, [&](float* b, int C) { z.Process(pool.get(), slot, &ctx, spectrum.data(), b, &d, C); });
    }
    // The same windowing and overlap-add with nothing in between. A block that leaves its frames
    // alone must match this bit for bit, faded ends and rounding included, which a comparison with
    // the raw input could not demand.
    Signal Identity(const Signal& in) {
        return Stream(in, [](float*, int) {});
    }

    std::unique_ptr<ScratchPool> pool;
    ChainWindows* windows = nullptr;
    ChainContext ctx;
    std::vector<float> buffers, spectrum;
};

std::vector<float> sine(int len, double amplitude, double freq, double phase = 0.3) {
    std::vector<float> v(static_cast<size_t>(len));
    for (int t = 0; t < len; ++t) v[size_t(t)] = float(amplitude * std::sin(2.0 * M_PI * freq * t / kFs + phase));
    return v;
}

// Works on its own copy, so the caller's undamaged signal remains available as the reference.
std::vector<float> clip(std::vector<float> v, float level) {
    for (auto& x : v) x = std::clamp(x, -level, level);
    return v;
}

// Error energy of a against the reference over the samples that every frame's overlap covers.
double error_energy(const std::vector<float>& a, const std::vector<float>& ref) {
    double e = 0.0;
    // One frame length is left out at each end. At the start the first 2,048 samples have one
    // frame only; at the end there is the same single half frame plus a remainder shorter than a
    // hop, together less than 4,096 samples.
    for (size_t t = kN; t + kN < a.size(); ++t) e += (double(a[t]) - ref[t]) * (double(a[t]) - ref[t]);
    return e;
}

// Covers the ends too, so it suits two streams made with the same framing. The sizes are taken
// from a, and b must be at least as large.
double max_difference(const Signal& a, const Signal& b) {
    double m = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t t = 0; t < a[c].size(); ++t) m = std::max(m, std::fabs(double(a[c][t]) - b[c][t]));
    return m;
}

// ---------------------------------------------------------------- zivirazid

struct Zivirazid {
    ZivirazidSettings settings;
    std::unique_ptr<Declip<1>> block{new Declip<1>(&settings, 10)};
    std::unique_ptr<ZivirazidWrapper<1>> wrapper{new ZivirazidWrapper<1>()};
    Zivirazid() { wrapper->chain_flag = 0; }
};

using ZivirazidBlock = Rig;

TEST_F(ZivirazidBlock, ClippedSineComesBackCloserToTheOriginal) {
    const int len = 48000;
    const std::vector<float> clean = sine(len, 32767.0, 1000.0);
    // Clipping at half the amplitude flattens every sample where |sin| is above 0.5, which is two
    // thirds of them: with a period of 48 samples, two runs of about 16 in each period.
    const std::vector<float> clipped = clip(clean, 16384.0f);
    Zivirazid z;
    const Signal out = Run(*z.wrapper, *z.block, {clipped});
    const double before = error_energy(Identity({clipped})[0], clean);
    const double after = error_energy(out[0], clean);
    const double gain_db = 10.0 * std::log10(before / after);
    // 6 dB means that the error energy falls to about a quarter, since 10^0.6 is 3.98.
    EXPECT_GE(gain_db, 6.0) << "error before " << before << " after " << after;
    // The peaks come back above the clip level, towards the original's.
    float peak = 0.0f;
    for (size_t t = kN; t + kN < out[0].size(); ++t) peak = std::max(peak, std::fabs(out[0][t]));
    // With these numbers the restored peak must lie between about 21,300 and 42,600: clearly above
    // the flat tops, yet without a wild overshoot of the original 32,767.
    EXPECT_GT(peak, 16384.0f * 1.3f);
    EXPECT_LT(peak, 32767.0f * 1.3f);
    // The meters saw the clipped input and the restored peaks.
    EXPECT_GT(z.wrapper->peak_out[0].load(), z.wrapper->peak_in[0].load());
    EXPECT_EQ(z.wrapper->meters_new.load(), 1);
}

TEST_F(ZivirazidBlock, CleanSignalsPassUnchanged) {
    const int len = 12 * kHop + kN;
    std::mt19937 rng(5);
    std::normal_distribution<float> gauss(0.0f, 6000.0f);
    std::vector<float> noise(static_cast<size_t>(len)), silence(size_t(len), 0.0f);
    // The limit lies more than five standard deviations out, so it hardly ever acts and does not
    // plant flat tops that would look like clipping.
    for (auto& x : noise) x = std::clamp(gauss(rng), -32000.0f, 32000.0f);
    struct Case {
        const char* name;
        Signal in;
    } cases[] = {
        {"sine at half scale", {sine(len, 16384.0, 1000.0)}},
        {"loud sine", {sine(len, 30000.0, 440.0)}},
        {"two sines, stereo", {sine(len, 20000.0, 187.5), sine(len, 12000.0, 3000.0, 1.0)}},
        {"noise", {noise}},
        {"silence", {silence, silence}},
    };
    for (const Case& k : cases) {
        Zivirazid z;
        const Signal out = Run(*z.wrapper, *z.block, k.in);
        // From a magnitude of 1,024 upwards neighbouring floats are at least 1.2e-4 apart, so this
        // bound allows no change at all in the louder samples and only tiny ones in the quiet
        // ones.
        EXPECT_LE(max_difference(out, Identity(k.in)), 1e-4) << k.name;
    }
}

ORLAVEX_LABELS("threads");
TEST_F(ZivirazidBlock, ThreadedAndUnthreadedRunsGiveTheSameOutput) {
    const int len = 10 * kHop + kN;
    const Signal in = {clip(sine(len, 30000.0, 1000.0), 15000.0f), clip(sine(len, 25000.0, 700.0, 2.0), 12000.0f)};
    Zivirazid plain;
    const Signal expect = Run(*plain.wrapper, *plain.block, in);
    ASSERT_GT(max_difference(expect, Identity(in)), 100.0);  // the runs do restore something

    Zivirazid threaded;
    threaded.wrapper->chain_flag = 1;
    ThreadSlot<1> slot(threaded.block.get());
    const Signal got = Run(*threaded.wrapper, *threaded.block, in, &slot);
    // Exactly 0 can be asked for because the choice of thread must not alter the arithmetic: each
    // channel has to depend on its own input and state, not on when the other one runs.
    EXPECT_EQ(max_difference(got, expect), 0.0);
    EXPECT_GT(slot.posts, 0);
    EXPECT_EQ(slot.jobsOnThread.load(), slot.posts);
    EXPECT_EQ(slot.code_, 10);

    // A job thread that has failed: channel 1 runs on the calling thread and is still right.
    Zivirazid failed;
    failed.wrapper->chain_flag = 1;
    ThreadSlot<1> dead(failed.block.get(), true);
    const Signal rescued = Run(*failed.wrapper, *failed.block, in, &dead);
    EXPECT_EQ(max_difference(rescued, expect), 0.0);
    // The failed slot must not even be posted to, since no thread would take the job. Channel 1
    // has to be done by the caller instead, and the equality above shows that it was.
    EXPECT_EQ(dead.posts, 0);
}

TEST_F(ZivirazidBlock, WhatTheBlockCannotServePassesThrough) {
    const int len = 4 * kHop + kN;
    const std::vector<float> clipped = clip(sine(len, 32767.0, 1000.0), 16384.0f);
    // Three channels.
    {
        Zivirazid z;
        // Room for a third channel is needed here, as the fixture's buffers hold only two. The
        // comparison covers the whole vector, so the gaps between channels must stay untouched as
        // well.
        std::vector<float> frame(3 * kStride + 64);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kN; ++i) frame[size_t(c * kStride + i)] = clipped[size_t(i)] * windows->window[i];
        const std::vector<float> before = frame;
        z.wrapper->Process(pool.get(), nullptr, &ctx, spectrum.data(), frame.data(), z.block.get(), 3);
        EXPECT_EQ(frame, before);
    }
    // An exhausted scratch pool: the claims are given back and the frame passes.
    {
        Zivirazid z;
        // Buffers are claimed until the pool answers null, then one is handed back. The block can
        // thus get its first buffer and must fail on a later one, which takes it through the path
        // where it returns a partial claim.
        std::vector<float*> held;
        while (float* b = claim_ss(pool.get())) held.push_back(b);
        release_ss(pool.get(), held.back());  // one buffer left, the block needs three
        held.pop_back();
        const Signal out = Run(*z.wrapper, *z.block, {clipped});
        EXPECT_EQ(max_difference(out, Identity({clipped})), 0.0);
        // Needed beside the output check: a block that kept its one buffer would find the pool
        // empty in the next frames and still pass them through unchanged.
        EXPECT_NE(claim_ss(pool.get()), nullptr);  // the block gave back what it took
        for (float* b : held) release_ss(pool.get(), b);
    }
    // A frame of 8,192 samples.
    {
        Zivirazid z;
        // A copy with only the length and the order altered; it still refers to the window set for
        // 4,096 samples, so the block must turn the frame away before using the windows.
        ChainContext big = ctx;
        big.frameSize = 8192;
        big.fftOrder = 13;
        std::vector<float> frame(2 * kStride + 8192, 1000.0f);
        const std::vector<float> before = frame;
        z.wrapper->Process(pool.get(), nullptr, &big, spectrum.data(), frame.data(), z.block.get(), 1);
        EXPECT_EQ(frame, before);
    }
}

TEST_F(ZivirazidBlock, DisplayCurvesAndMeters) {
    const int len = 3 * kHop + kN;
    const std::vector<float> clipped = clip(sine(len, 32767.0, 1000.0), 16384.0f);
    Zivirazid z;
    Run(*z.wrapper, *z.block, {clipped});
    // The curves show the middle of the frame: (4,096 - 2,368) / 2 = 864 samples are left out on
    // each side, which is the offset used below.
    EXPECT_EQ(z.wrapper->display_count.load(), 2368);
    EXPECT_EQ(z.wrapper->display_margin.load(), 1152);
    const float(*curves)[ZivirazidWrapper<1>::kCurveFloats] = z.wrapper->AcquireDisplay();
    // Input curve: the last frame's centre, de-windowed (offset 864).
    const int pos = 3 * kHop;
    // The sine repeats every 48 samples and 97 = 2 x 48 + 1, so each probe falls one sample later
    // in the period. The 25 probes thereby see both flat tops and slopes instead of one phase
    // again and again.
    for (int j = 0; j < 2368; j += 97)
        EXPECT_NEAR(curves[0][j], clipped[size_t(pos + 864 + j)], 2.0f) << j;
    int marked = 0;
    for (int j = 0; j < 2368; ++j) marked += curves[10][j] == 1.0f;
    EXPECT_GT(marked, 100);  // restored samples are marked
    // While the display holds the published set, a block writes the other one and does not
    // publish over the held set.
    const uint8_t front = z.wrapper->display_front.load();
    // Four frames pass in this run, yet the index may change only once: after the other set is
    // published, the next one due is the set that AcquireDisplay holds.
    Run(*z.wrapper, *z.block, {clipped});
    EXPECT_NE(z.wrapper->display_front.load(), front);
    const uint8_t now = z.wrapper->display_front.load();
    Run(*z.wrapper, *z.block, {clipped});  // the next set would be the held one
    EXPECT_EQ(z.wrapper->display_front.load(), now);
    z.wrapper->ReleaseDisplay();
    // Meters restart from the next block's values after a read.
    z.wrapper->peak_in[0] = 1e9f;
    z.wrapper->meters_restart = 1;
    Run(*z.wrapper, *z.block, {clipped});
    EXPECT_LT(z.wrapper->peak_in[0].load(), 40000.0f);
    EXPECT_EQ(z.wrapper->meters_restart.load(), 0);
}

// The first four members are the arguments of zivirazid_iterations in call order. A cpu of 0 sets
// no limit, so quality and step count as given.
struct IterationCase {
    float quality, step, distortion;
    int cpu;
    int expect;
};

TEST(ZivirazidIterations, CountsFollowQualityDistortionStepAndCpuLimit) {
    // d = 24 from quality 25; the distortion moves d by 0, +2, +4, +4, +6, -2, -4, -12.
    const auto count = [](int d, float s) {
        // Example: ln 0.87 = -0.1393, times -5.198 gives 0.724; d = 24 gives 33.15, so 33
        // iterations, and d = 26 gives 35.9, so 36. A step of 0 has a logarithm of minus infinity,
        // the quotient becomes 0 and the floor of 8 applies.
        return std::max(8, int(std::round(float(d) / (-5.198264602161067f * float(std::log(double(s)))))));
    };
    const IterationCase cases[] = {
        {25, 0.87f, 0.11f, 0, 36},
        {25, 0.87f, 0.10f, 0, count(24, 0.87f)},
        {25, 0.87f, 0.15f, 0, count(28, 0.87f)},
        {25, 0.87f, 0.20f, 0, count(28, 0.87f)},
        {25, 0.87f, 0.25f, 0, count(30, 0.87f)},
        {25, 0.87f, 0.09f, 0, count(22, 0.87f)},
        {25, 0.87f, 0.05f, 0, count(20, 0.87f)},
        {25, 0.87f, 0.01f, 0, count(12, 0.87f)},
        {25, 0.0f, 0.11f, 0, 8},
        {40, 0.98f, 0.25f, 4, count(26, 0.71f)},  // quality held at 20, step reduction at 0.71
        {5, 0.5f, 0.01f, 0, 8},                   // d below zero: held at 8
    };
    for (const IterationCase& k : cases)
        EXPECT_EQ(zivirazid_iterations(k.quality, k.step, k.distortion, k.cpu), k.expect)
            << k.quality << " " << k.step << " " << k.distortion << " " << k.cpu;
    // Pins the helper itself to a plain number; together with the literal 36 in the first case it
    // keeps the table from merely agreeing with its own formula.
    EXPECT_EQ(count(24, 0.87f), 33);
}

TEST(ZivirazidIterations, DequantizerCountsAndHistoryRings) {
    float X = 0.0f;
    EXPECT_EQ(dequantizer_iterations(0.8f, 0.71f, &X), 4);
    // X is the sum of the powers of the step from 0 to the count plus 1: six terms, about 3.007,
    // for 4 iterations. With 0 iterations two terms remain, so a step of 1 gives 1 + 1 = 2.
    EXPECT_NEAR(X, 1 + 0.71 + std::pow(0.71, 2) + std::pow(0.71, 3) + std::pow(0.71, 4) + std::pow(0.71, 5), 1e-5);
    EXPECT_EQ(dequantizer_iterations(0.0f, 1.0f, &X), 0);
    EXPECT_NEAR(X, 2.0f, 1e-6);
    EXPECT_EQ(dequantizer_iterations(1.0f, 0.99f, &X), 40);
    // From 512 up, ring length times block size is constant at 65,536 samples. At 256 that would
    // take 256 blocks, but the ring stops at 128 and so spans half as much.
    const int sizes[] = {256, 512, 1024, 2048, 4096}, rings[] = {128, 128, 64, 32, 16};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zivirazid_history_blocks(sizes[i]), rings[i]);
    std::unique_ptr<Declip<1>> d(new Declip<1>(nullptr, 10));
    for (int i = 0; i < 5; ++i) {
        d->SetFftOrder(8 + i);
        EXPECT_EQ(d->channels[0].historyBlocks, rings[i]);
        EXPECT_TRUE(d->channels[1].firstBlock);
    }
}

// ---------------------------------------------------------------- dequantizer

struct Dequantizer {
    // Declared before the block for the same reason as in Zivirazid. Here the job code is 50, so a
    // slot can tell the two kinds of block apart.
    DequantizerSettings settings;
    std::unique_ptr<Declip<2>> block{new Declip<2>(&settings, 50)};
    std::unique_ptr<ZivirazidWrapper<2>> wrapper{new ZivirazidWrapper<2>()};
    Dequantizer() { wrapper->chain_flag = 0; }
};

using DequantizerBlock = Rig;

std::vector<float> quantise(const std::vector<float>& v, int bits) {
    // 8 bits give a step of 256 and an error of at most 128; 12 bits give 16 and 8. Values are
    // rounded to the nearest step and not limited to the 16-bit range.
    const float step = 65536.0f / std::exp2(float(bits));
    std::vector<float> q(v.size());
    for (size_t t = 0; t < v.size(); ++t) q[t] = std::round(v[t] / step) * step;
    return q;
}

TEST_F(DequantizerBlock, EightBitSineLosesMostOfItsQuantisationNoise) {
    const int len = 24 * kHop + kN;
    // A pure sine whose period is a whole number of samples makes its quantisation error periodic,
    // a set of strong harmonics rather than noise; 997.3 Hz is not such a sine.
    const std::vector<float> clean = sine(len, 20000.0, 997.3);
    const std::vector<float> coarse = quantise(clean, 8);
    // These are the two extremes: with 0 none of the segment sizes 256, 512 and 1,024 is used,
    // with 2 all three are.
    for (int sizes : {0, 2}) {
        Dequantizer d;
        d.settings.bits = 8;
        d.settings.sizes = sizes;
        const Signal out = Run(*d.wrapper, *d.block, {coarse});
        const double before = error_energy(Identity({coarse})[0], clean);
        const double after = error_energy(out[0], clean);
        EXPECT_GE(10.0 * std::log10(before / after), 6.0) << "sizes " << sizes << ": " << before << " -> " << after;
    }
}

TEST_F(DequantizerBlock, EveryOutputSampleStaysInItsQuantisationCell) {
    std::mt19937 rng(9);
    std::normal_distribution<float> gauss(0.0f, 3000.0f);
    for (int bits : {8, 12}) {
        for (int sizes : {0, 1, 2}) {
            Dequantizer d;
            d.settings.bits = bits;
            d.settings.sizes = sizes;
            std::vector<float> x(2 * kStride + 64);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kN; ++i)
                    x[size_t(c * kStride + i)] = (gauss(rng) + 8000.0f * std::sin(0.05f * float(i))) * windows->window[i];
            const std::vector<float> in = x;
            // One frame is processed directly, without Stream, because overlap-add would mix two
            // frames and the limit could no longer be checked sample by sample.
            d.wrapper->Process(pool.get(), nullptr, &ctx, spectrum.data(), x.data(), d.block.get(), 2);
            // Half a quantisation step: 128 for 8 bits, 8 for 12 bits. The samples were already
            // multiplied by the window, so the permitted move shrinks with it and is close to
            // nothing at the frame's ends.
            const float h = 32768.0f / std::exp2(float(bits));
            double moved = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kN; ++i) {
                    const size_t k = size_t(c * kStride + i);
                    // The cell's edges in +- w h are rounded once: half an ulp of samples below
                    // 32,768 is 1e-3.
                    ASSERT_LE(std::fabs(x[k] - in[k]), windows->window[i] * h * (1.0f + 1e-5f) + 1e-3f)
                        << bits << " " << sizes << " " << c << " " << i;
                    moved = std::max(moved, double(std::fabs(x[k] - in[k])));
                }
            EXPECT_GT(moved, 0.1 * h) << bits << " " << sizes;  // it does work inside the cells
        }
    }
}

TEST_F(DequantizerBlock, SilenceStaysSilentAndSegmentsFollowTheSizes) {
    struct Case {
        int sizes;
        int segments[3];  // 256, 512, 1,024
    } cases[] = {{0, {0, 0, 0}}, {1, {0, 15, 0}}, {2, {31, 15, 7}}};
    // Segments overlap by half, so a frame holds (4,096 - size) / (size / 2) + 1 of them: 31 of
    // 256, 15 of 512 and 7 of 1,024.
    for (const Case& k : cases) {
        Dequantizer d;
        d.settings.sizes = k.sizes;
        std::vector<float> x(2 * kStride + 64, 0.0f);
        d.wrapper->Process(pool.get(), nullptr, &ctx, spectrum.data(), x.data(), d.block.get(), 1);
        for (float v : x) ASSERT_EQ(v, 0.0f);
        const DequantizerChannel& ch = d.block->channels[0];
        for (int s = 0; s < 3; ++s) {
            int made = 0;
            // A positive sum marks a segment that has been made. It appears although the input is
            // all zeros, so it cannot be derived from the signal.
            for (int g = 0; g < kDequantSegmentCache; ++g) made += ch.segment_sums[s][g] > 0.0f;
            EXPECT_EQ(made, k.segments[s]) << k.sizes << " size " << (256 << s);
            // The cache records the frame length it was built for; a size that is not in use keeps
            // -1.
            EXPECT_EQ(ch.cache_size[s], k.segments[s] ? kN : -1);
        }
    }
}

ORLAVEX_LABELS("threads");
TEST_F(DequantizerBlock, ThreadedAndUnthreadedRunsGiveTheSameOutput) {
    const int len = 6 * kHop + kN;
    const Signal in = {quantise(sine(len, 20000.0, 1000.0), 8), quantise(sine(len, 15000.0, 300.0, 1.0), 8)};
    Dequantizer plain;
    plain.settings.bits = 8;
    const Signal expect = Run(*plain.wrapper, *plain.block, in);
    Dequantizer threaded;
    threaded.settings.bits = 8;
    threaded.wrapper->chain_flag = 1;
    ThreadSlot<2> slot(threaded.block.get());
    EXPECT_EQ(max_difference(Run(*threaded.wrapper, *threaded.block, in, &slot), expect), 0.0);
    EXPECT_EQ(slot.jobsOnThread.load(), slot.posts);
    EXPECT_GT(slot.posts, 0);
    EXPECT_EQ(slot.code_, 50);
    Dequantizer failed;
    failed.settings.bits = 8;
    failed.wrapper->chain_flag = 1;
    ThreadSlot<2> dead(failed.block.get(), true);
    // Wait on this slot returns at once without any work done, so equal output means that the
    // caller itself processed channel 1.
    EXPECT_EQ(max_difference(Run(*failed.wrapper, *failed.block, in, &dead), expect), 0.0);
}

}  // namespace
