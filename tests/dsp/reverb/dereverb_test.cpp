// The de-reverberation: the gain a steady tone settles at, the decay of the tail envelope after a
// burst, which path each framing takes and how many sub-frames it runs, the exact reconstruction
// of the sub-frame path, and the blocks it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

}  // namespace
