// The highs exciter at 48 kHz, N = 4,096: silence, a 1 kHz sine, low-passed pink noise, invert,
// swap, the three oversampling factors, the bins' limits, and the refused calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/exciter/highs_exciter.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = 4224;
constexpr int kOrder = 12, kN = 1 << kOrder;
constexpr float kRate = 48000.0f;
constexpr double kTwoPi = 6.283185307179586;

class HighsExciterTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        context.scratchPool = pool.get();
        context.frameSize = kN;
        context.overlap = context.tail = kN / 2;
        context.fftOrder = kOrder;
        context.sampleRate = kRate;
        block.reset(new HighsExciter(&settings));
    }
    void TearDown() override {
        block.reset();
        release_fft_specs();
    }
    std::vector<float> Run(std::vector<float> x, int count = 2) {
        block->Process(&record, &context, x.data(), count, &toggle);
        return x;
    }
    // Power per bin (bins 0 .. N/2) of n samples of channel c of a.
    static std::vector<double> Power(const std::vector<float>& a, int c) {
        std::vector<float> t(kN + 2);
        FftSpec* plan = fft_specs[kOrder - 1];
        fft_forward(plan, a.data() + size_t(c) * kStride, t.data(), nullptr);
        std::vector<double> p(kN / 2 + 1);
        for (int k = 0; k <= kN / 2; ++k) p[size_t(k)] = double(t[2 * k]) * t[2 * k] + double(t[2 * k + 1]) * t[2 * k + 1];
        return p;
    }
    static std::vector<float> Minus(const std::vector<float>& a, const std::vector<float>& b) {
        std::vector<float> d(a.size());
        for (size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
        return d;
    }
    static double Sum(const std::vector<double>& p, int from, int to) {
        double s = 0.0;
        for (int k = from; k < to; ++k) s += p[size_t(k)];
        return s;
    }
    // Pink noise (power falling 3 dB per octave) on both channels, low-passed at `lowpass` Hz,
    // different on each channel.
    static std::vector<float> PinkNoise(double lowpass, unsigned seed = 3) {
        std::vector<float> x(2 * kStride, 0.0f);
        std::mt19937 gen(seed);
        std::normal_distribution<float> d(0.0f, 1.0f);
        FftSpec* plan = fft_specs[kOrder - 1];
        std::vector<float> t(kN + 2);
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k <= kN / 2; ++k) {
                const double f = k * kRate / kN;
                const double a = k == 0 || f > lowpass ? 0.0 : 4.0e6 / std::sqrt(double(k));
                t[2 * size_t(k)] = float(a * d(gen));
                t[2 * size_t(k) + 1] = k == kN / 2 ? 0.0f : float(a * d(gen));
            }
            fft_inverse(plan, t.data(), x.data() + size_t(c) * kStride, nullptr);
        }
        return x;
    }
    int Bin(double hz) const { return int(hz * kN / kRate); }

    testsupport::TempDir dir;  // the assertion log of refused calls goes here
    testsupport::ScopedChdir cd{dir.path()};
    HighsExciterSettings settings;
    std::unique_ptr<HighsExciter> block;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainContext context;
    ScratchRecord record;
    uint8_t toggle = 0;
};

TEST_F(HighsExciterTest, SilenceStaysSilent) {
    for (int s = 0; s < 3; ++s)
        for (uint8_t climbing : {0, 1}) {
            settings.oversample = s;
            settings.use_climbing_offset = climbing;
            for (float v : Run(std::vector<float>(2 * kStride, 0.0f))) ASSERT_EQ(v, 0.0f);
        }
}

TEST_F(HighsExciterTest, SineAddsNothingBelowTheStart) {
    std::vector<float> x(2 * kStride, 0.0f);
    for (int i = 0; i < kN; ++i) x[size_t(i)] = x[size_t(kStride + i)] = float(20000.0 * std::sin(kTwoPi * 1000.0 * i / kRate));
    for (int s = 0; s < 3; ++s) {
        settings.oversample = s;
        const std::vector<float> out = Run(x);
        const std::vector<double> in = Power(x, 0), added = Power(Minus(out, x), 0);
        const double tone = in[size_t(Bin(1000.0))];
        for (int k = 0; k < Bin(3500.0); ++k) ASSERT_LT(added[size_t(k)], tone * 1e-12) << s << " " << k;
    }
}

// Noise without highs gains highs above the start frequency, rising along the ramp to the end
// frequency; nothing at all below the start.
TEST_F(HighsExciterTest, LowPassedPinkNoiseGainsRampedHighs) {
    const std::vector<float> x = PinkNoise(3000.0);
    for (int s = 0; s < 3; ++s) {
        settings.oversample = s;
        const std::vector<float> out = Run(x);
        for (int c = 0; c < 2; ++c) {
            const std::vector<double> in = Power(x, c), added = Power(Minus(out, x), c);
            const int start = Bin(3500.0), end = Bin(8000.0);
            // The input had none; what is added lies some 50 to 70 dB below the noise (less with
            // more oversampling, where the sample-to-sample movement is smoother).
            EXPECT_LT(Sum(in, start + 8, kN / 2), 1e-12 * Sum(in, 0, start));
            EXPECT_GT(Sum(added, start, kN / 2), 1e-8 * Sum(in, 0, start)) << s;
            for (int k = 0; k < start - 8; ++k) ASSERT_LT(added[size_t(k)], 1e-12 * Sum(in, 0, start)) << k;
            // Thirds of the ramp, and the band beyond it.
            const int third = (end - start) / 3;
            const double a = Sum(added, start, start + third), b = Sum(added, start + third, start + 2 * third),
                         d = Sum(added, start + 2 * third, end);
            EXPECT_LT(a, b) << s;
            EXPECT_LT(b, d) << s;
            EXPECT_GT(Sum(added, end, end + third), 0.5 * d) << s;
        }
    }
}

TEST_F(HighsExciterTest, InvertSubtractsWhatItAdds) {
    const std::vector<float> x = PinkNoise(6000.0);
    for (int s = 0; s < 3; ++s) {
        settings.oversample = s;
        settings.invert = 0;
        const std::vector<float> up = Minus(Run(x), x);
        settings.invert = 1;
        const std::vector<float> down = Minus(Run(x), x);
        double energy = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kN; ++i) {
                const size_t j = size_t(c * kStride + i);
                energy += double(up[j]) * up[j];
                // To the rounding of adding to samples of up to about 60,000.
                ASSERT_NEAR(down[j], -up[j], 8e-3f) << s << " " << j;
            }
        EXPECT_GT(energy, 1.0);
    }
}

TEST_F(HighsExciterTest, SwapGivesEachChannelTheOthersExcitation) {
    const std::vector<float> x = PinkNoise(6000.0, 11);
    const std::vector<float> own = Minus(Run(x), x);
    settings.swap_channels = 1;
    for (uint8_t t : {0, 1}) {
        toggle = t;
        const std::vector<float> swapped = Minus(Run(x), x);
        EXPECT_EQ(toggle, t);  // flipped twice
        for (int i = 0; i < kN; ++i) {
            ASSERT_NEAR(swapped[size_t(i)], own[size_t(kStride + i)], 8e-3f) << i;
            ASSERT_NEAR(swapped[size_t(kStride + i)], own[size_t(i)], 8e-3f) << i;
        }
    }
    // One channel: swap is ignored, the channel gets its own excitation.
    const std::vector<float> one = Minus(Run(x, 1), x);
    for (int i = 0; i < kN; ++i) ASSERT_NEAR(one[size_t(i)], own[size_t(i)], 8e-3f) << i;
    for (int i = 0; i < kN; ++i) ASSERT_EQ(one[size_t(kStride + i)], 0.0f);
}

// Oversampled, the excitation still reaches up to the chain's Nyquist frequency; the strength is
// raised by 1.05 and 1.15 for 2x and 4x.
TEST_F(HighsExciterTest, OversamplingDropsNothingBelowNyquist) {
    const std::vector<float> x = PinkNoise(6000.0);
    for (int s = 0; s < 3; ++s) {
        settings.oversample = s;
        const std::vector<double> added = Power(Minus(Run(x), x), 0);
        const double mid = Sum(added, Bin(12000.0), Bin(16000.0)) / (Bin(16000.0) - Bin(12000.0));
        const double top = Sum(added, kN / 2 - 64, kN / 2) / 64.0;
        EXPECT_GT(top, 0.05 * mid) << s;
        EXPECT_GT(added[size_t(kN / 2 - 1)], 0.0) << s;
    }
    // Values outside 0 .. 2 are clamped.
    settings.oversample = 7;
    const std::vector<float> a = Run(x);
    settings.oversample = 2;
    const std::vector<float> b = Run(x);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]);
}

TEST_F(HighsExciterTest, BinLimits) {
    const std::vector<float> x = PinkNoise(10000.0);
    // A start above the end acts as if both were the end.
    settings.start_freq = 9000.0f;
    settings.end_freq = 8000.0f;
    const std::vector<float> a = Run(x);
    settings.start_freq = 8000.0f;
    const std::vector<float> b = Run(x);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]);
    // At a rate where the end lies above Nyquist, both are capped at N/2: nothing is added
    // below the Nyquist bin.
    context.sampleRate = 12000.0f;
    settings.start_freq = 7000.0f;
    settings.end_freq = 9000.0f;
    const std::vector<float> c = Run(x);
    const std::vector<double> in = Power(x, 0), added = Power(Minus(c, x), 0);
    for (int k = 0; k < kN / 2; ++k) ASSERT_LT(added[size_t(k)], 1e-12 * Sum(in, 0, kN / 2)) << k;
}

TEST_F(HighsExciterTest, RefusedCallsLeaveTheChannels) {
    const std::vector<float> x = PinkNoise(6000.0);
    // Three channels would overrun the excitation slots.
    std::vector<float> three(3 * kStride, 0.0f);
    std::copy(x.begin(), x.end(), three.begin());
    std::vector<float> y(three);
    block->Process(&record, &context, y.data(), 3, &toggle);
    EXPECT_EQ(y, three);
    // No scratch buffer.
    std::vector<float*> held;
    while (float* p = claim_ss(pool.get())) held.push_back(p);
    EXPECT_EQ(Run(x), x);
    for (float* p : held) release_ss(pool.get(), p);
    EXPECT_NE(Run(x), x);
    // A frame of order 13 does not fit the channel buffers.
    context.fftOrder = 13;
    context.frameSize = 8192;
    EXPECT_EQ(Run(x), x);
}

}  // namespace
