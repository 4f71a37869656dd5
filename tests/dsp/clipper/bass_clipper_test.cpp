// The bass clipper on real frames through the shared FFT table: its weights, clip shapes,
// complementary split, meters, channel order, its refusal of what it cannot process, and a bass
// tone clipped beside a mid tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/clip.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kStride = 4224;

struct FftTable {
    FftTable() { init_fft_specs(); }
    ~FftTable() { release_fft_specs(); }
};

struct Rig {
    FftTable fft;
    BassClipperSettings settings;
    std::unique_ptr<BassClipper> block{new BassClipper(&settings)};
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainContext context;
    std::vector<float> x = std::vector<float>(3 * kStride, 0.0f);
    uint8_t direction = 0;
    int N;
    Rig(int order, float rate) : N(1 << order) {
        context.frameSize = N;
        context.fftOrder = order;
        context.sampleRate = rate;
        context.scratchPool = pool.get();
    }
    float* X(int c) { return x.data() + c * kStride; }
    void Run(int channels = 2) {
        block->Process(nullptr, nullptr, &context, nullptr, x.data(), channels, &direction, nullptr);
    }
    // Magnitudes of bins 0 .. N/2 of channel c.
    std::vector<float> Bins(const float* s) const {
        std::vector<float> buf(N + 2);
        fft_forward(fft_specs[context.fftOrder - 1], s, buf.data(), nullptr);
        std::vector<float> m(N / 2 + 1);
        for (int k = 0; k <= N / 2; ++k) m[k] = std::hypot(buf[2 * k], buf[2 * k + 1]);
        return m;
    }
};

void tone(float* x, int n, double bin, double amplitude, bool add = false) {
    for (int i = 0; i < n; ++i) {
        const float v = float(amplitude * std::sin(2.0 * kPi * bin * i / n));
        x[i] = add ? x[i] + v : v;
    }
}

// The Part's figures, as one table over the block's own computations.
TEST(BassClipper, WeightsShapesAndMetersTable) {
    // Weights at 44.1 kHz, N = 4,096, default settings.
    {
        Rig rig(12, 44100.0f);
        rig.Run();
        const float* L = rig.block->lowpass_weights;
        for (int i = 0; i <= 6; ++i) EXPECT_EQ(L[i], 1.0f) << i;
        // Above the corner bin b (the block's float b = f N / r) the fall of s dB per octave:
        // (b / i)^(s / 6). The block takes log2(i / b) to float (6e-8 of it) and the power in
        // double: within |ln L| x 1.2e-7 of the curve, and the float rounding of L.
        const BassClipperSettings& s = rig.settings;
        const double corner = double(s.lowpassFreq * 4096.0f / 44100.0f);
        for (int i : {7, 13, 26, 2048}) {
            const double want = std::pow(corner / i, double(s.lowpassSlope) / 6.0);
            EXPECT_NEAR(L[i], want, want * (std::fabs(std::log(want)) * 1.2e-7 + 1.2e-7)) << i;
        }
        // O: corner bin 11.609978; D = 1 - L x O.
        EXPECT_EQ(rig.block->output_weights[11], 1.0f);
        EXPECT_LT(rig.block->output_weights[12], 1.0f);
        EXPECT_FLOAT_EQ(rig.block->rest_weights[9], 1.0f - L[9] * rig.block->output_weights[9]);
        // Silence: ratio 1, both levels sqrt(1 / N) x 2^-16.
        EXPECT_EQ(rig.block->gain_ratio[0].load(), 1.0f);
        EXPECT_FLOAT_EQ(rig.block->level_in[1].load(), std::sqrt(1.0f / 4096.0f) * 1.52587890625e-05f);
        EXPECT_FLOAT_EQ(rig.block->meter[1].load(), std::sqrt(1.0f / 4096.0f) * 1.52587890625e-05f);
        EXPECT_EQ(rig.block->meters_restart[0].load(), 0);
    }
    // Clip shapes against thr = 1,000 (window 1).
    struct Shape {
        const char* name;
        int mode;
        float b;         // input in units of the level
        float expected;  // output in units of the level
        float tolerance;
    };
    const Shape shapes[] = {
        {"hard inside", 0, 0.7f, 0.7f, 0.0f},
        {"hard beyond", 0, -3.0f, -1.0f, 0.0f},
        {"soft at 1.5", 1, 1.5f, 0.99999994f, 0.0f},
        {"soft far above", 1, 40.0f, 0.99999994f, 0.0f},
        {"soft far below", 1, -40.0f, -0.99999994f, 0.0f},
        {"soft small", 1, 0.01f, 0.01f, 1e-6f},
        {"sine at pi/2", 2, 1.5707964f, 1.0f, 1e-7f},
        {"sine beyond", 2, -9.0f, -1.0f, 1e-7f},
        {"asymptotic at the level", 3, 1.0f, 2.0f / 3.0f, 1e-6f},
        {"asymptotic far above", 3, 1e6f, 2.0f, 1e-5f},
        {"asymptotic negative", 3, -1.0f, -2.0f / 3.0f, 1e-6f},
    };
    Rig rig(12, 48000.0f);
    for (const Shape& s : shapes) {
        const float thr = 1000.0f;
        const float b = s.b * thr;
        float y = 0.0f;
        double ein = 0.0, eout = 0.0;
        rig.block->ClipChannel(s.mode, thr, 1.0f, nullptr, &b, &y, 1, ein, eout);
        EXPECT_NEAR(y / thr, s.expected, s.tolerance) << s.name;
        if (s.mode == 3) {
            EXPECT_LT(std::fabs(y), 2.0f * thr) << s.name;
        }
        EXPECT_DOUBLE_EQ(ein, 1.0 + double(b) * b) << s.name;
    }
    // Extra softness: s = 1 scales the correction by min(1, q) directly; s = 2 by about q^2.
    {
        const float b = 3000.0f;
        float y = 1000.0f;
        rig.block->Soften(1.0f, &b, &y, 1);
        EXPECT_NEAR(y, 3000.0f - 2000.0f * (2001.0f / 3001.0f), 1e-2f);
        y = 1000.0f;
        rig.block->Soften(2.0f, &b, &y, 1);
        const float q = 2001.0f / 3001.0f;
        EXPECT_NEAR(y, 3000.0f - 2000.0f * q * q, 2000.0f * 0.01f);
        EXPECT_FLOAT_EQ(rig.block->shape_table[33], std::pow(33.0f / 32.0f, 2.0f));
    }
}

// Hard mode with the bass inside the level: the split is complementary and the block gives back
// its input on the bins below N / 2.
TEST(BassClipper, HardModeInsideTheLevelGivesBackTheInput) {
    Rig rig(12, 48000.0f);
    rig.settings.mode = 0;
    rig.settings.softness = 0.0f;
    std::vector<float> in(4096);
    for (int i = 0; i < 4096; ++i)
        in[i] = float(6000.0 * std::sin(2.0 * kPi * 3 * i / 4096) + 3000.0 * std::sin(2.0 * kPi * 300 * i / 4096) +
                      500.0 * std::cos(2.0 * kPi * 1700 * i / 4096));
    std::copy(in.begin(), in.end(), rig.X(0));
    std::copy(in.begin(), in.end(), rig.X(1));
    rig.Run();
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> a = rig.Bins(in.data()), b = rig.Bins(rig.X(c));
        const float top = *std::max_element(a.begin(), a.end());
        for (int k = 0; k < 2048; ++k) ASSERT_NEAR(b[k], a[k], 1e-6f * top) << c << " bin " << k;
    }
}

// A 47 Hz tone at twice the threshold beside a 1 kHz tone: the bass comes out at the threshold,
// the mid tone unchanged.
TEST(BassClipper, BassToneHeldAtTheThresholdBesideAMidTone) {
    Rig rig(12, 48000.0f);
    rig.settings.mode = 0;
    rig.settings.softness = 0.0f;
    const float thr = 32768.0f * rig.settings.threshold;
    const int bassBin = 4, midBin = 85;  // 46.9 Hz and 996 Hz
    for (int c = 0; c < 2; ++c) {
        tone(rig.X(c), 4096, bassBin, 2.0 * thr);
        tone(rig.X(c), 4096, midBin, 3000.0, true);
    }
    std::vector<float> in(rig.X(0), rig.X(0) + 4096);
    for (int frame = 0; frame < 2; ++frame) {
        for (int c = 0; c < 2; ++c) std::copy(in.begin(), in.end(), rig.X(c));
        rig.Run();
        for (int c = 0; c < 2; ++c) {
            std::vector<float> spectrum(4098);
            fft_forward(fft_specs[11], rig.X(c), spectrum.data(), nullptr);
            const std::vector<float> a = rig.Bins(in.data());
            const float mid = std::hypot(spectrum[2 * midBin], spectrum[2 * midBin + 1]);
            EXPECT_LT(std::fabs(20.0f * std::log10(mid / a[midBin])), 0.1f) << c;
            // The low band (below 400 Hz) back in the time domain: its peak at the threshold.
            for (int k = 35; k <= 2048; ++k) spectrum[2 * k] = spectrum[2 * k + 1] = 0.0f;
            std::vector<float> low(4096);
            fft_inverse(fft_specs[11], spectrum.data(), low.data(), nullptr);
            float peak = 0.0f;
            for (float v : low) peak = std::max(peak, std::fabs(v));
            EXPECT_LT(std::fabs(20.0f * std::log10(peak / thr)), 0.5f) << c << " peak " << peak;
        }
    }
}

TEST(BassClipper, ChannelOrderAndRefusals) {
    Rig rig(12, 48000.0f);
    for (int c = 0; c < 2; ++c) tone(rig.X(c), 4096, 3, 40000.0);
    std::vector<float> in(rig.x);
    rig.Run();
    EXPECT_EQ(rig.direction, 1);
    std::vector<float> first(rig.x);
    rig.x = in;
    rig.Run();
    EXPECT_EQ(rig.direction, 0);
    EXPECT_EQ(rig.x, first) << "either channel order gives the same block";
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(rig.X(0)[i], rig.X(1)[i]);
    EXPECT_NE(rig.X(0)[100], in[100]);

    // Three channels are refused; so is a pool that cannot give all five buffers, which gets back
    // what was claimed.
    rig.x = in;
    rig.Run(3);
    EXPECT_EQ(rig.x, in);
    std::vector<float*> held;
    for (int i = 0; i < kScratchBufferCount - 4; ++i) held.push_back(claim_ss(rig.pool.get()));
    rig.Run();
    EXPECT_EQ(rig.x, in);
    EXPECT_EQ(std::count(rig.pool->in_use, rig.pool->in_use + kScratchBufferCount, 1), kScratchBufferCount - 4)
        << "the four free buffers are back";
    for (float* b : held) release_ss(rig.pool.get(), b);
    // After a reset the first block stores its meters again and rebuilds the weights.
    rig.block->Reset();
    EXPECT_EQ(rig.block->cached_frame_size, -1);
    EXPECT_EQ(rig.block->meters_restart[1].load(), 1);
}

// The harmonics path (remove harmonics on, the chain's clipper given): six buffers claimed and
// given back, the harmonics of the clipped bass tone lowered against the plain path, and the mid
// tone kept.
TEST(BassClipper, HarmonicsPathLowersTheClippingHarmonics) {
    Rig rig(12, 48000.0f);
    rig.settings.mode = 0;
    rig.settings.softness = 0.0f;
    rig.settings.outputLowpassFreq = 400.0f;
    const float thr = 32768.0f * rig.settings.threshold;
    const int bassBin = 4, midBin = 171;  // 46.9 Hz and 2,004 Hz
    for (int c = 0; c < 2; ++c) {
        tone(rig.X(c), 4096, bassBin, 2.0 * thr);
        tone(rig.X(c), 4096, midBin, 2000.0, true);
    }
    const std::vector<float> in(rig.x);
    rig.Run();
    const std::vector<float> plain(rig.X(0), rig.X(0) + 4096);

    std::unique_ptr<Clip> clip{new Clip(nullptr, -1, 0, 1)};
    std::vector<float> spectrum(2 * kStride);
    ScratchRecord scratch;
    rig.settings.removeHarmonics = 1.0f;
    // The kernel's gains unsmoothed (its smoothing step is the kernel's own, tested with it).
    rig.settings.bypassCleanup = 1;
    rig.x = in;
    rig.block->Process(&scratch, nullptr, &rig.context, spectrum.data(), rig.x.data(), 2, &rig.direction, clip.get());
    EXPECT_EQ(std::count(rig.pool->in_use, rig.pool->in_use + kScratchBufferCount, 1), 0) << "every buffer given back";
    const std::vector<float> a = rig.Bins(plain.data()), b = rig.Bins(rig.X(0));
    for (float v : rig.x) ASSERT_TRUE(std::isfinite(v));
    // Third and fifth harmonics of the bass tone.
    EXPECT_LT(b[3 * bassBin], a[3 * bassBin]);
    EXPECT_LT(b[5 * bassBin], a[5 * bassBin]);
    EXPECT_NEAR(b[midBin], a[midBin], 0.05f * a[midBin]);
}

}  // namespace
