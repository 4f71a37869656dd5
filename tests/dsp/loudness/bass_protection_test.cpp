// Bass protection: the clipping of the low bass against the clip level, the spectral bound against
// the input, the two-step and deep-bass options, and what it does without scratch buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/loudness/bass_protection.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

class BassProtection : public ::testing::Test {
protected:
    static constexpr int kOrder = 12, kN = 1 << kOrder;
    static constexpr float kRate = 48000.0f;
    void SetUp() override {
        init_fft_specs();
        record.arena = arena.data();
        record.fft_work = fft_work.data();
        context.scratchPool = pool.get();
        context.frameSize = kN;
        context.overlap = kN / 4;
        context.tail = kN / 4;
        context.fftOrder = kOrder;
        context.sampleRate = kRate;
        context.chainWindows = windows;
        context.SetFrame(false);
        block.reset(new ImprovedLoudnessDistortionProtection(&settings));
        helper.sample_rate = kRate;
        helper.Configure(kOrder, 0, 8);
        helper.AttachScratch(&record);
    }
    void TearDown() override {
        block.reset();
        free_chain_windows(windows);
        release_fft_specs();
    }
    float L() const { return 327.68f * settings.clip_level / (1.0f + block->clipper_drive_offset); }
    // Runs the block on a copy of in; the result has 2N floats.
    std::vector<float> Run(const std::vector<float>& in) {
        std::vector<float> input(in);
        input.resize(2 * kN + 4, 0.0f);
        float* out = claim_ss(pool.get());
        EXPECT_NE(out, nullptr);
        block->Process(&record, work.data(), &context, spectrum.data(), input.data(), out);
        std::vector<float> result(out, out + 2 * kN);
        release_ss(pool.get(), out);
        return result;
    }
    std::vector<float> Spectrum(const std::vector<float>& x) {
        std::vector<float> s(2 * kN + 4);
        helper.ForwardFftStereo(s.data(), kOrder, x.data());
        return s;
    }
    static float Mag(const std::vector<float>& s, int k, int c) {
        return std::hypot(s[size_t(4 * k + 2 * c)], s[size_t(4 * k + 2 * c + 1)]);
    }
    // Both channels: a at f1 Hz on the left and b at f2 Hz on the right, plus c on both at f3;
    // as the chain hands a frame over, multiplied by the frame window.
    std::vector<float> Tones(double a, double f1, double b, double f2, double c = 0.0, double f3 = 1000.0) {
        std::vector<float> x(2 * kN);
        for (int i = 0; i < kN; ++i) {
            const double t = i / double(kRate);
            const double common = c * std::sin(kTwoPi * f3 * t);
            x[2 * size_t(i)] = float(a * std::sin(kTwoPi * f1 * t) + common);
            x[2 * size_t(i) + 1] = float(b * std::sin(kTwoPi * f2 * t + 0.5) + common);
        }
        for (int i = 0; i < 2 * kN; ++i) x[size_t(i)] *= windows->window_pairs[i];
        return x;
    }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    BassProtectionSettings settings;
    std::unique_ptr<ImprovedLoudnessDistortionProtection> block;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(8192);
    ChainContext context;
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> fft_work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
    std::vector<float> work = std::vector<float>(2 * kN + 4), spectrum = std::vector<float>(2 * kN + 4);
    Loudness2 helper;  // transforms for the checks
};

TEST_F(BassProtection, SilenceGivesSilence) {
    for (uint8_t two : {0, 1})
        for (float boost : {0.0f, 100.0f}) {
            settings.two_steps = two;
            settings.deep_bass_boost = boost;
            for (float v : Run(std::vector<float>(2 * kN, 0.0f))) ASSERT_EQ(v, 0.0f);
        }
}

// Bass within the clip level passes; only the Nyquist component goes.
TEST_F(BassProtection, BassWithinTheLevelPassesApartFromNyquist) {
    std::vector<float> in = Tones(0.4 * L(), 50.0, 0.3 * L(), 70.0, 3000.0, 2500.0);
    for (int i = 0; i < kN; ++i) in[2 * size_t(i)] += (i & 1) ? 500.0f : -500.0f;  // a Nyquist component
    std::vector<float> s = Spectrum(in);
    for (int p = 0; p < 4; ++p) s[size_t(4 * (kN / 2) + p)] = 0.0f;
    std::vector<float> expected(2 * kN);
    helper.InverseFftStereo(s.data(), kOrder, expected.data());
    const std::vector<float> out = Run(in);
    // Four float round trips (the tones peak near 20,000) round to about 0.06; in the last
    // samples of the frame, where the window falls to 0 and the split-off bass stays above L w,
    // the clip's edge excess moves the output by up to 0.23 (0.44 without the Nyquist component).
    for (int i = 0; i < 2 * kN; ++i) ASSERT_NEAR(out[size_t(i)], expected[size_t(i)], 0.5f) << i;
}

TEST_F(BassProtection, FullScaleBassIsClippedToTheLevel) {
    settings.clip_level = 50.0f;
    const std::vector<float> in = Tones(32767.0, 50.0, 32767.0, 50.0);
    const std::vector<float> out = Run(in);
    // The bass is clipped at L x w; removing the clip harmonics leaves the waveform of the clipped
    // sine's fundamental (about 1.2 L for a sine at twice the level), far below the input.
    float peak = 0.0f, excess = 0.0f;
    for (int i = 0; i < 2 * kN; ++i) {
        peak = std::max(peak, std::fabs(out[size_t(i)]));
        excess = std::max(excess, std::fabs(out[size_t(i)]) - L() * windows->window_pairs[i]);
    }
    EXPECT_LT(excess, 0.3f * L());
    EXPECT_GT(peak, 0.85f * L());
    EXPECT_LT(peak, 0.65f * 32767.0f);
    const std::vector<float> si = Spectrum(in), so = Spectrum(out);
    for (int c = 0; c < 2; ++c)
        for (int k = 1; k < kN / 2; ++k) ASSERT_LE(Mag(so, k, c), Mag(si, k, c) * 1.001f + 100.0f) << k;
}

// Random bass-heavy blocks, with and without the second step: no bin comes out louder than it
// went in by more than 1e-3 of itself (plus the float transforms' rounding, a millionth of the
// loudest bin). DC passes the limiter by its law.
TEST_F(BassProtection, NoBinComesOutLouderThanItWentIn) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> amp(2000.0, 40000.0), freq(20.0, 300.0), small(0.0, 3000.0);
    std::uniform_real_distribution<float> noise(-500.0f, 500.0f);
    for (int trial = 0; trial < 12; ++trial) {
        settings.two_steps = uint8_t(trial & 1);
        settings.clip_level = float(40.0 + 10.0 * (trial % 5));
        std::vector<float> in = Tones(amp(rng), freq(rng), amp(rng), freq(rng), small(rng), 1000.0 + 500.0 * trial);
        for (float& v : in) v += noise(rng);
        const std::vector<float> out = Run(in);
        const std::vector<float> si = Spectrum(in), so = Spectrum(out);
        float loudest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k <= kN / 2; ++k) loudest = std::max(loudest, Mag(si, k, c));
        for (int c = 0; c < 2; ++c)
            for (int k = 1; k < kN / 2; ++k)
                ASSERT_LE(Mag(so, k, c), Mag(si, k, c) * 1.001f + 1e-6f * loudest) << "trial " << trial << " bin " << k;
    }
}

TEST_F(BassProtection, TwoStepsSplitAtHalfThenAtTheUsualFrequencies) {
    settings.clip_level = 50.0f;
    const std::vector<float> in = Tones(32767.0, 40.0, 32767.0, 110.0);
    settings.two_steps = 1;
    const std::vector<float> two = Run(in);
    EXPECT_EQ(block->split_filter->settings->lowpass_start, 62.5f);
    EXPECT_EQ(block->split_filter->settings->lowpass_end, 87.5f);
    EXPECT_EQ(block->clip_filter->settings->lowpass_start, 125.0f);
    EXPECT_EQ(block->second_split_filter->settings->lowpass_end, 175.0f);
    EXPECT_EQ(block->second_clip_filter->settings->lowpass_start, 250.0f);
    EXPECT_EQ(block->second_clip_filter->settings->lowpass_end, 350.0f);
    settings.two_steps = 0;
    const std::vector<float> one = Run(in);
    EXPECT_EQ(block->split_filter->settings->lowpass_start, 125.0f);
    EXPECT_EQ(block->clip_filter->settings->lowpass_end, 350.0f);
    // The 110 Hz tone lies above the first split of the two-step form: it is clipped only by the
    // second step, and both forms hold it within the level.
    EXPECT_NE(two, one);
    float excess = 0.0f;
    for (int i = 0; i < 2 * kN; ++i)
        excess = std::max(excess, std::fabs(two[size_t(i)]) - L() * windows->window_pairs[i]);
    EXPECT_LT(excess, 0.35f * L());
}

// At full deep-bass boost a small tone below 125 Hz is lifted by the shaper's small-signal gain
// pi/2 on its part below the deep-bass ramp; without boost it passes.
TEST_F(BassProtection, DeepBassShaperLiftsSmallLowTones) {
    const int bin = 3;  // 35.16 Hz: the 0 .. 125 Hz ramp passes 1 - 3/10 of it
    const double f = bin * double(kRate) / kN;
    const std::vector<float> in = Tones(200.0, f, 200.0, f);
    const std::vector<float> si = Spectrum(in);
    settings.deep_bass_boost = 0.0f;
    const std::vector<float> so0 = Spectrum(Run(in));
    EXPECT_NEAR(Mag(so0, bin, 0) / Mag(si, bin, 0), 1.0, 0.01);
    settings.deep_bass_boost = 100.0f;
    const std::vector<float> so = Spectrum(Run(in));
    const double ramp = 0.7, expected = (1.0 - ramp) + ramp * 1.5707963;
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(Mag(so, bin, c) / Mag(si, bin, c), expected, 0.02) << c;
}

// Without the buffers it needs, or at an order too large for a pool buffer, the block passes its
// input on and leaves the pool as it was.
TEST_F(BassProtection, WithoutBuffersOrAtLargeOrdersTheInputPasses) {
    const std::vector<float> in = Tones(30000.0, 50.0, 30000.0, 60.0);
    settings.two_steps = 1;
    settings.deep_bass_boost = 50.0f;
    std::vector<float*> held;
    for (int i = 0; i < kScratchBufferCount - 6; ++i) held.push_back(claim_ss(pool.get()));  // 6 free: one short
    std::vector<float> input(in), out(2 * kN, 7.0f);
    block->Process(&record, work.data(), &context, spectrum.data(), input.data(), out.data());
    EXPECT_EQ(out, in);
    EXPECT_EQ(block->passed_through, 1u);
    std::vector<float*> rest;
    while (float* b = claim_ss(pool.get())) rest.push_back(b);
    EXPECT_EQ(rest.size(), 6u);
    for (float* b : rest) release_ss(pool.get(), b);
    for (float* b : held) release_ss(pool.get(), b);
    ChainContext big = context;
    big.fftOrder = 13;
    big.frameSize = 8192;
    std::vector<float> in13(2 * 8192, 100.0f), out13(2 * 8192, 0.0f);
    block->Process(&record, work.data(), &big, spectrum.data(), in13.data(), out13.data());
    EXPECT_EQ(out13, std::vector<float>(2 * 8192, 100.0f));
    EXPECT_EQ(block->passed_through, 2u);
}

}  // namespace
