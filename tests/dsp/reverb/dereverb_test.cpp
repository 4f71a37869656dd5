// The de-reverberation: the gain a steady tone settles at, the decay of the tail envelope after a
// burst, which path each framing takes and how many sub-frames it runs, the exact reconstruction
// of the sub-frame path, and the blocks it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/reverb/dereverb.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = DeReverb::kRow;
constexpr double kPi = 3.14159265358979323846;

struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(8192);
    ChainContext ctx;
    DeReverbSettings settings;
    std::unique_ptr<DeReverb> block;
    void* work = nullptr;
    std::vector<float> rows = std::vector<float>(2 * kRow + 16, 0.0f);
    std::vector<float> bins = std::vector<float>(2 * kRow, 0.0f);
    uint8_t direction = 0;

    explicit Rig(int order) {
        init_fft_specs();
        work = alloc_fft_work_buffer();
        ctx.scratchPool = pool.get();
        ctx.chainWindows = windows;
        Geometry(order);
        block.reset(new DeReverb(&settings));
    }
    ~Rig() {
        block.reset();
        free_chain_windows(windows);
        free_fft_work_buffer(work);
        release_fft_specs();
    }
    void Geometry(int order) {
        ctx.frameSize = 1 << order;
        ctx.overlap = ctx.frameSize / 2;
        ctx.tail = ctx.overlap;
        ctx.fftOrder = order;
        ctx.sampleRate = 48000.0f;
        ctx.SetFrame(false);
        pool->Reset();
    }
    int N() const { return ctx.frameSize; }
    float* Row(int c) { return rows.data() + size_t(c) * kRow; }
    void Run(int channels = 2) { block->Process(work, &ctx, bins.data(), rows.data(), channels, direction, nullptr); }
    // A sine of amplitude a at f Hz in both channels, times the chain's frame window for orders
    // of 10 and above (as the chain hands its frames).
    void Sine(double a, double f) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < std::min(N(), kRow); ++i) {
                const double w = ctx.fftOrder >= 10 ? windows->window[i] : 1.0;
                Row(c)[i] = float(a * w * std::sin(2.0 * kPi * f * i / 48000.0 + c));
            }
    }
    int FreeBuffers() const {
        int n = 0;
        for (uint8_t used : pool->in_use) n += used ? 0 : 1;
        return n;
    }
};

// RMS of the middle half of channel c.
double MiddleRms(const float* x, int N) {
    double e = 0.0;
    for (int i = N / 4; i < 3 * N / 4; ++i) e += double(x[i]) * x[i];
    return std::sqrt(e / (N / 2));
}

// A steady tone keeps its envelope at level x magnitude: the gain settles at 1 - level, on the
// block path and the sub-frame path alike; level 0 passes the block exactly.
TEST(DeReverb, SteadyToneSettlesAtOneMinusTheLevel) {
    struct Case {
        int order;
        float level;
        double gain, tolerance;
    };
    const Case cases[] = {{9, 0.125f, 0.875, 0.01}, {11, 0.125f, 0.875, 0.01}, {12, 0.125f, 0.875, 0.01},
                          {11, 0.0f, 1.0, 1e-4}};
    for (const Case& c : cases) {
        Rig rig(c.order);
        rig.settings.reverbLevel = c.level;
        std::vector<float> in;
        for (int b = 0; b < 6; ++b) {
            rig.Sine(1000.0, 1500.0);  // 32-sample period: every sub-frame sees the same tone
            in.assign(rig.rows.begin(), rig.rows.end());
            rig.Run();
        }
        for (int ch = 0; ch < 2; ++ch) {
            const double g = MiddleRms(rig.Row(ch), rig.N()) / MiddleRms(in.data() + ch * kRow, rig.N());
            EXPECT_NEAR(g, c.gain, c.tolerance) << "order " << c.order << " level " << c.level;
        }
        if (c.level == 0.0f) {
            // Nothing taken: the sub-frames and their edge corrections give the block back.
            double e = 0.0, d = 0.0;
            for (int i = 0; i < rig.N(); ++i) {
                e += double(in[i]) * in[i];
                d += (double(rig.Row(0)[i]) - in[i]) * (double(rig.Row(0)[i]) - in[i]);
            }
            EXPECT_LT(10.0 * std::log10(d / e), -80.0);
        }
    }
}

// After a burst the envelope falls by half per fade time and holds the quieter tail down.
TEST(DeReverb, EnvelopeDecaysSixDecibelsPerFadeTime) {
    Rig rig(9);  // block path: one envelope step per hop of 256 samples
    rig.settings.fadeMs = 300.0f;
    const int bin = 16;  // 1,500 Hz
    for (int b = 0; b < 4; ++b) {
        rig.Sine(1000.0, 1500.0);
        rig.Run(1);
    }
    const double peak = rig.block->blockState[0][bin];
    EXPECT_NEAR(peak, 0.125 * 1000.0 * 256.0, 1.0);
    // The tail: the same tone 26 dB down.
    const int steps = 40;
    for (int b = 0; b < steps; ++b) {
        rig.Sine(50.0, 1500.0);
        std::vector<float> in(rig.Row(0), rig.Row(0) + 512);
        rig.Run(1);
        if (b == 5) {
            EXPECT_LT(MiddleRms(rig.Row(0), 512), 1e-3 * MiddleRms(in.data(), 512)) << "the tail is held down";
        }
    }
    const double hopMs = 256.0 / 48.0;
    const double expected = peak * std::pow(2.0, -steps * hopMs / 300.0);
    EXPECT_NEAR(rig.block->blockState[0][bin] / expected, 1.0, 2e-3);
}

// Order 9 and below: the block path only (no sub-frame state); from 1,024 samples on, N / 128 - 3
// sub-frames per channel.
TEST(DeReverb, PathAndSubFrameCountFollowTheFraming) {
    const int orders[] = {8, 9, 10, 11, 12};
    for (int order : orders) {
        Rig rig(order);
        rig.Sine(1000.0, 1500.0);
        rig.Run();
        const int N = 1 << order;
        EXPECT_EQ(rig.block->subFrames, order < 10 ? 0 : N / 128 - 3) << "order " << order;
        double sub = 0.0;
        for (int c = 0; c < 2; ++c)
            for (float e : rig.block->subState[c]) sub += e;
        if (order < 10) {
            EXPECT_EQ(sub, 0.0) << "order " << order;
        } else {
            EXPECT_GT(sub, 0.0) << "order " << order;
        }
        EXPECT_EQ(rig.FreeBuffers(), kScratchBufferCount) << "every claimed buffer went back";
    }
}

TEST(DeReverb, OversizedFramingsAndAnEmptyPoolPassUnchanged) {
    {
        Rig rig(13);
        rig.Sine(1000.0, 1500.0);
        const std::vector<float> before(rig.rows);
        rig.Run();
        EXPECT_EQ(before, rig.rows);
    }
    {
        Rig rig(11);
        std::vector<float*> held;
        for (int i = 0; i < kScratchBufferCount - 2; ++i) held.push_back(claim_ss(rig.pool.get()));
        rig.Sine(1000.0, 1500.0);
        const std::vector<float> before(rig.rows);
        rig.Run();
        EXPECT_EQ(before, rig.rows);
        EXPECT_EQ(rig.FreeBuffers(), 2) << "the partial claim went back";
        for (float* b : held) release_ss(rig.pool.get(), b);
    }
}

// The bin step on its own: level 0 gives the frame back; a silent frame stays silent and only
// decays the envelope; after one loud frame the bins that stay under level x loud x decay^k
// are cut by at least 40 dB.
TEST(DeReverbSpectralStep, LevelZeroSilenceAndTheTailAfterALoudFrame) {
    Rig rig(9);
    DeReverb& b = *rig.block;
    b.fft_work = rig.work;
    const int N = 512;
    std::vector<float> env(N / 2 + 1, 0.0f);
    std::vector<float> x(N + 2), in(N);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    for (float& v : in) v = u(rng);
    std::copy(in.begin(), in.end(), x.begin());
    b.SpectralStep(9, N, x.data(), env.data(), 0.0f, 0.9f);
    for (int i = 0; i < N; ++i) ASSERT_NEAR(x[i], in[i], 1e-5 * 1000.0) << i;

    std::fill(env.begin(), env.end(), 3.0f);
    std::fill(x.begin(), x.end(), 0.0f);
    b.SpectralStep(9, N, x.data(), env.data(), 0.5f, 0.75f);
    for (int i = 0; i < N; ++i) ASSERT_EQ(x[i], 0.0f);
    for (float e : env) ASSERT_FLOAT_EQ(e, 2.25f);

    // A loud tone on bin 32, then the same tone at 1/10 the size for three frames: with level
    // 0.5 and decay 0.9 the envelope holds 0.5 x 0.9^k of the loud magnitude, far above.
    std::fill(env.begin(), env.end(), 0.0f);
    const auto tone = [&](double a) {
        for (int i = 0; i < N; ++i) x[i] = float(a * std::cos(2.0 * kPi * 32.0 * i / N));
    };
    tone(10000.0);
    b.SpectralStep(9, N, x.data(), env.data(), 0.5f, 0.9f);
    for (int k = 1; k <= 3; ++k) {
        tone(1000.0);
        b.SpectralStep(9, N, x.data(), env.data(), 0.5f, 0.9f);
        double e = 0.0;
        for (int i = 0; i < N; ++i) e += double(x[i]) * x[i];
        const double rms = std::sqrt(e / N), before = 1000.0 / std::sqrt(2.0);
        EXPECT_LT(20.0 * std::log10(rms / before), -40.0) << "frame " << k;
    }
}

// The four-wide bins agree with the single bins (exact root and division) within 1e-3, silent
// bins included, for every count of trailing single bins; transforms of N <= 5 take the single
// bins throughout.
TEST(DeReverbSpectralStep, FourWideAndSingleBinsAgree) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-2000.0f, 2000.0f);
    for (int count : {1, 3, 4, 5, 7, 8, 9, 257}) {
        std::vector<float> bins(size_t(2 * count) + 8), env(size_t(count) + 4);
        for (float& v : bins) v = u(rng);
        for (float& v : env) v = std::fabs(u(rng));
        bins[0] = bins[1] = 0.0f;  // a silent bin
        std::vector<float> bins2 = bins, env2 = env;
        DeReverb::TailBins(bins.data(), env.data(), count, 0.4f, 0.8f, false);
        DeReverb::TailBins(bins2.data(), env2.data(), count, 0.4f, 0.8f, true);
        for (int i = 0; i < 2 * count; ++i) ASSERT_NEAR(bins2[i], bins[i], 1e-3 * (1.0 + std::fabs(bins[i]))) << i;
        for (int i = 0; i < count; ++i) ASSERT_NEAR(env2[i], env[i], 1e-3 * (1.0 + env[i])) << i;
        EXPECT_EQ(bins2[2 * count], bins[2 * count]) << "nothing past the bins is touched";
    }
    // N = 4: three bins, all single; the same values as the single rule on the transform.
    Rig rig(9);
    rig.block->fft_work = rig.work;
    std::vector<float> x = {100.0f, -50.0f, 25.0f, 10.0f, 0.0f, 0.0f}, env(3, 30.0f);
    std::vector<float> y = x, env2 = env;
    rig.block->SpectralStep(2, 4, x.data(), env.data(), 0.5f, 0.5f);
    fft_forward_inplace(fft_specs[1], y.data(), rig.work);
    DeReverb::TailBins(y.data(), env2.data(), 3, 0.5f, 0.5f, false);
    fft_inverse_inplace(fft_specs[1], y.data(), rig.work);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(x[i], y[i]);
}

}  // namespace
