// Conversion of the chain's frames to a secondary context's geometry, against analytic sines.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <vector>

#include "dsp/kernels/chain_windows.h"
#include "dsp/resampler/downsample_block.h"
#include "dsp/common/chain_context.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "platform/fft.h"

namespace {

constexpr int kIn = kDownsampleBlockStride;
constexpr int kOut = kDownsamplePlaneStride;

ChainContext geometry(int size, int order, float rate) {
    ChainContext c;
    c.frameSize = size;
    c.fftOrder = order;
    c.sampleRate = rate;
    c.hop = size / 2;
    return c;
}

// sin^2 over the frame: frames half a frame apart add up to 1, so overlap-added output frames
// rebuild the stream.
std::vector<float> sine_squared(int n) {
    std::vector<float> w(n);
    for (int i = 0; i < n; ++i) w[i] = float(std::pow(std::sin(M_PI * (i + 0.5) / n), 2.0));
    return w;
}

class DownsampleSetup : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        block.reset(new DownsampleBlock());
        arena.assign(1 << 16, 0.0f);
        block->AttachWorkerContext(arena.data());
        input.assign(2 * kIn, 0.0f);
        output.assign(2 * kOut, -9.0f);
    }
    void TearDown() override {
        block.reset();
        downsample_dft_maker = dft_spec_create;
        release_fft_specs();
    }
    // A sine of `cycles` whole cycles per source frame in every input channel (amplitude and
    // phase per channel).
    void fill_sine(int n, double cycles) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                input[size_t(c) * kIn + i] = float((c + 1) * 6000.0 * std::sin(2 * M_PI * cycles * i / n + 0.3 * c));
    }
    // Largest distance of output channel c from the same sine at n points times the window.
    double sine_error(int n, double cycles, const std::vector<float>& w) const {
        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                const double want = (c + 1) * 6000.0 * std::sin(2 * M_PI * cycles * i / n + 0.3 * c) * w[i];
                worst = std::max(worst, std::fabs(output[size_t(c) * kOut + i] - want));
            }
        return worst;
    }
    // Gives the context a window set whose overlap-add weight is w.
    void use_analysis(ChainContext& c, const std::vector<float>& w) {
        sets.emplace_back();
        sets.back().analysis = const_cast<float*>(w.data());
        c.spectral = &sets.back();
    }
    std::unique_ptr<DownsampleBlock> block;
    std::vector<float> arena, input, output;
    std::list<SpectralContext> sets;
};

TEST_F(DownsampleSetup, EqualSizesGiveTheInputTimesTheTargetWindow) {
    ChainContext src = geometry(1024, 10, 48000.0f), ref = src, dst = src;
    std::vector<float> w(1024);
    for (int i = 0; i < 1024; ++i) w[i] = 0.001f * float(i % 997);
    use_analysis(dst, w);
    for (int i = 0; i < 2 * kIn; ++i) input[i] = float(i % 777) - 300.0f;
    block->Setup(&src, &ref, &dst, input.data(), output.data(), 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(output[size_t(c) * kOut + i], input[size_t(c) * kIn + i] * w[i]);
    EXPECT_EQ(output[1024], -9.0f);
    EXPECT_EQ(block->dft_spec, nullptr);
}

// Main frames of 1,024 at 44.1 kHz to ring frames of 4,096 at 176.4 kHz (source and reference
// agree): the spectrum is zero-padded.
TEST_F(DownsampleSetup, PowerOfTwoUpsamplingKeepsFrequencyAndLevel) {
    ChainContext src = geometry(1024, 10, 44100.0f), ref = src, dst = geometry(4096, 12, 176400.0f);
    const std::vector<float> ones(4096, 1.0f);
    use_analysis(dst, ones);
    fill_sine(1024, 57.0);  // 2,454.8 Hz
    block->Setup(&src, &ref, &dst, input.data(), output.data(), 2);
    EXPECT_LT(sine_error(4096, 57.0, ones), 0.05);
    EXPECT_EQ(block->dft_spec, nullptr);
}

// Main frames of 1,024 at 48 kHz, internal-rate block of 768 (reference differs), ring frames of
// 1,536 at 72 kHz: forward FFT at the source order, inverse real DFT of 1,536.
TEST_F(DownsampleSetup, DftPathUpKeepsFrequencyAndLevel) {
    ChainContext src = geometry(1024, 10, 48000.0f), ref = geometry(768, 10, 36000.0f),
                 dst = geometry(1536, 11, 72000.0f);
    const auto w = sine_squared(1536);
    use_analysis(dst, w);
    fill_sine(1024, 201.0);  // 9,422 Hz
    block->Setup(&src, &ref, &dst, input.data(), output.data(), 2);
    EXPECT_EQ(block->dft_length, 1536);
    EXPECT_LT(sine_error(1536, 201.0, w), 0.05);
}

TEST_F(DownsampleSetup, DftPathDownKeepsFrequencyAndLevel) {
    ChainContext src = geometry(1024, 10, 48000.0f), ref = geometry(900, 10, 42187.5f),
                 dst = geometry(768, 10, 36000.0f);
    const std::vector<float> ones(768, 1.0f);
    use_analysis(dst, ones);
    fill_sine(1024, 300.0);  // 14,062 Hz, below the 18 kHz of the target
    block->Setup(&src, &ref, &dst, input.data(), output.data(), 2);
    EXPECT_LT(sine_error(768, 300.0, ones), 0.05);
}

// Consecutive frames of a long sine (not periodic in the frame), cut with sin^2 at the source
// rate, converted and overlap-added at the target rate: the stream continues across every frame
// edge without a step.
TEST_F(DownsampleSetup, OverlapAddedFramesContinueWithoutClicks) {
    struct Case {
        const char* name;
        int na, a, nc, nb, b;
        float rateIn, rateOut;
    } cases[] = {
        {"power of two", 512, 9, 512, 2048, 11, 44100.0f, 176400.0f},
        {"dft", 512, 9, 384, 768, 10, 48000.0f, 72000.0f},
    };
    for (const Case& k : cases) {
        SetUp();
        ChainContext src = geometry(k.na, k.a, k.rateIn), ref = geometry(k.nc, k.a, k.rateIn),
                     dst = geometry(k.nb, k.b, k.rateOut);
        const std::vector<float> ones(k.nb, 1.0f);
        use_analysis(dst, ones);
        const auto cut = sine_squared(k.na);
        const double f = 1234.5;
        const int frames = 8, hopIn = k.na / 2, hopOut = k.nb / 2;
        std::vector<double> stream(size_t(hopOut) * (frames + 1) + k.nb, 0.0);
        for (int j = 0; j < frames; ++j) {
            for (int i = 0; i < k.na; ++i)
                input[i] = float(10000.0 * std::sin(2 * M_PI * f * double(j * hopIn + i) / k.rateIn) * cut[i]);
            block->Setup(&src, &ref, &dst, input.data(), output.data(), 1);
            for (int i = 0; i < k.nb; ++i) stream[size_t(j) * hopOut + i] += output[i];
        }
        // Complete samples: from the second frame's start to the last frame's midpoint.
        double worst = 0.0;
        for (int i = hopOut; i < frames * hopOut; ++i)
            worst = std::max(worst, std::fabs(stream[i] - 10000.0 * std::sin(2 * M_PI * f * i / k.rateOut)));
        EXPECT_LT(worst, 10.0) << k.name << ": largest error against the continuous sine (-60 dB)";
    }
}

TEST_F(DownsampleSetup, AlternatingTargetLengthRebuildsButKeepsTheLargerWorkBuffer) {
    ChainContext src = geometry(1024, 10, 48000.0f), ref = geometry(700, 10, 33000.0f);
    ChainContext big = geometry(1800, 11, 84375.0f), small = geometry(1100, 11, 51562.5f);
    block->Setup(&src, &ref, &big, input.data(), output.data(), 1);
    const int32_t size = block->dft_work_size;
    EXPECT_EQ(block->dft_length, 1800);
    block->Setup(&src, &ref, &small, input.data(), output.data(), 1);
    EXPECT_EQ(block->dft_length, 1100);
    EXPECT_EQ(block->dft_work_size, size);
    const FftSpec* plan = block->dft_spec;
    block->Setup(&src, &ref, &small, input.data(), output.data(), 1);
    EXPECT_EQ(block->dft_spec, plan);
    block->Setup(&src, &ref, &big, input.data(), output.data(), 1);
    EXPECT_EQ(fft_spec_length(block->dft_spec), 1800);
}

TEST_F(DownsampleSetup, FailedDftIsReportedAndGivesSilence) {
    downsample_dft_maker = [](int32_t) -> FftSpec* { return nullptr; };
    clear_last_error();
    ChainContext src = geometry(1024, 10, 48000.0f), ref = geometry(768, 10, 36000.0f),
                 dst = geometry(1536, 11, 72000.0f);
    fill_sine(1024, 10.0);
    block->Setup(&src, &ref, &dst, input.data(), output.data(), 2);
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "ippsDFTInitAlloc_R_32f failed, unable to proceed.");
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1536; ++i) ASSERT_EQ(output[size_t(c) * kOut + i], 0.0f);
}

}  // namespace
