// Conversion of a worker's input planes to the chain's frames, against analytic signals and a
// direct transform.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <list>
#include <memory>
#include <vector>

#include "dsp/kernels/chain_windows.h"
#include "dsp/resampler/downsample_block.h"
#include "dsp/common/chain_context.h"
#include "engine/chain_blocks/dft_block.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "platform/fft.h"
#include "support/spectral_reference.h"

namespace {

using namespace spectral_reference;
constexpr int kPlane = kDownsamplePlaneStride;
constexpr int kOut = kDownsampleBlockStride;

ChainContext framing(int size, int order, float rate) {
    ChainContext c;
    c.frameSize = size;
    c.fftOrder = order;
    c.sampleRate = rate;
    c.hop = size / 2;
    return c;
}

// The periodic Hann window of n samples: the windowed frame of a sine with whole cycles per
// frame is band limited and periodic, so every conversion of it is exact.
std::vector<float> hann(int n) {
    std::vector<float> w(n);
    for (int i = 0; i < n; ++i) w[i] = float(0.5 * (1.0 - std::cos(2.0 * M_PI * i / n)));
    return w;
}

// A windowed sine of `cycles` whole cycles per frame, sampled at n points over the frame.
double windowed_sine(int i, int n, double cycles, double amplitude) {
    const double x = double(i) / n;
    return amplitude * std::sin(2.0 * M_PI * cycles * x + 0.4) * 0.5 * (1.0 - std::cos(2.0 * M_PI * x));
}

class DftBlockRun : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        block.reset(new DownsampleBlock());
        arena.assign(1 << 16, 0.0f);
        block->AttachWorkerContext(arena.data());
        planes.assign(2 * kPlane, 0.0f);
        output.assign(2 * kOut, -9.0f);
    }
    void TearDown() override {
        block.reset();
        downsample_dft_maker = dft_spec_create;
        release_fft_specs();
    }
    // Gives the context a window set whose frame window is w.
    void use_window(ChainContext& c, const std::vector<float>& w) {
        sets.emplace_back();
        sets.back().window = const_cast<float*>(w.data());
        c.spectral = &sets.back();
    }
    std::unique_ptr<DownsampleBlock> block;
    std::vector<float> arena, planes, output;
    std::list<SpectralContext> sets;
};

TEST_F(DftBlockRun, EqualFramingsGiveTheWindowedInput) {
    ChainContext in = framing(1024, 10, 48000.0f), rs = framing(1024, 10, 48000.0f), ch = framing(1024, 10, 48000.0f);
    const auto w = random_floats(1024, 1.0f, 7);
    use_window(in, w);
    const auto x0 = random_floats(1024, 20000.0f, 8), x1 = random_floats(1024, 20000.0f, 9);
    std::copy(x0.begin(), x0.end(), planes.begin());
    std::copy(x1.begin(), x1.end(), planes.begin() + kPlane);
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 2, output.data());
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(output[i], x0[i] * w[i]) << i;
        ASSERT_EQ(output[kOut + i], x1[i] * w[i]) << i;
        ASSERT_EQ(planes[i], x0[i] * w[i]) << "the planes are windowed in place";
    }
    EXPECT_EQ(output[1024], -9.0f) << "nothing past the chain frame";
    EXPECT_EQ(block->dft_spec, nullptr) << "no DFT is made when the frame sizes agree";
}

TEST_F(DftBlockRun, ChannelCountBelowOneDoesNothing) {
    ChainContext in = framing(1024, 10, 48000.0f), rs = in, ch = in;
    planes.assign(planes.size(), 3.0f);
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 0, output.data());
    for (float v : output) ASSERT_EQ(v, -9.0f);
    EXPECT_EQ(planes[0], 3.0f);
}

// Four-times decimation as the main chain runs it by default: ring frames of 16,384 at
// 176.4 kHz to chain frames of 4,096 at 44.1 kHz. A tone in the band keeps its frequency and
// level; one above 0.4875 x 44.1 kHz is removed.
TEST_F(DftBlockRun, DecimationKeepsTheBandAndRemovesWhatWouldAlias) {
    ChainContext in = framing(16384, 14, 176400.0f), rs = framing(4096, 12, 44100.0f), ch = framing(4096, 12, 44100.0f);
    // Cycles per frame: 1,001 Hz; 21,748 Hz (between the cut and the chain's Nyquist); 32,300 Hz.
    const double inBand = 93.0, cut = 2020.0, above = 3000.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16384; ++i) {
            const double t = double(i) / 16384;
            planes[size_t(c) * kPlane + i] =
                float((c + 1) * 8000.0 * std::sin(2 * M_PI * inBand * t + c) + 5000.0 * std::sin(2 * M_PI * cut * t) +
                      5000.0 * std::sin(2 * M_PI * above * t));
        }
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 2, output.data());
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i) {
            const double want = (c + 1) * 8000.0 * std::sin(2 * M_PI * inBand * i / 4096 + c);
            worst = std::max(worst, std::fabs(output[size_t(c) * kOut + i] - want));
        }
    EXPECT_LT(worst, 0.05) << "largest error against the band-limited tone";
}

// A small geometry against a direct transform: forward DFT, bins from
// trunc(1024 x 0.4875 x 12000 / 48000) + 12 = 136 (limited to 127) to 128 cleared, inverse at
// 256 points, times 256 / 1024. Arbitrary (not periodic) input, windowed first.
TEST_F(DftBlockRun, DecimationMatchesADirectTransform) {
    ChainContext in = framing(1024, 10, 48000.0f), rs = framing(256, 8, 12000.0f), ch = framing(256, 8, 12000.0f);
    const auto w = hann(1024);
    use_window(in, w);
    const auto x = random_floats(1024, 10000.0f, 11);
    std::copy(x.begin(), x.end(), planes.begin());
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    std::vector<double> xw(1024);
    for (int i = 0; i < 1024; ++i) xw[i] = double(x[i] * w[i]);
    auto X = dft(xw);
    X.resize(256 + 2);
    X[2 * 127] = X[2 * 127 + 1] = X[256] = X[257] = 0.0;
    const auto want = idft(X, 256);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(output[i], want[i] * 0.25, 0.02) << i;
}

// The default geometry of the main chain (16,384 ring frames at 176.4 kHz to 4,096 chain frames
// at 44.1 kHz) on windowed noise, against a direct transform of the bins the output keeps:
// trunc(16384 x 0.4875 / 4) + 12 = 2,008, so bins 0 .. 2,007 pass and 2,008 .. 2,048 are cleared.
TEST_F(DftBlockRun, DefaultGeometryMatchesADirectTransform) {
    ChainContext in = framing(16384, 14, 176400.0f), rs = framing(4096, 12, 44100.0f), ch = rs;
    const auto w = hann(16384);
    use_window(in, w);
    const auto x = random_floats(16384, 10000.0f, 21);
    std::copy(x.begin(), x.end(), planes.begin());
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    constexpr int kKept = 2008;
    std::vector<double> re(kKept), im(kKept);
    for (int k = 0; k < kKept; ++k) {
        // Phasor recurrence in double precision: e^(-2 pi i k t / 16384) for t = 0 .. 16383.
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * k / 16384.0);
        std::complex<double> z = 1.0, sum = 0.0;
        for (int t = 0; t < 16384; ++t) {
            sum += double(x[t] * w[t]) * z;
            z *= step;
        }
        re[k] = sum.real();
        im[k] = sum.imag();
    }
    double worst = 0.0, peak = 0.0;
    for (int t = 0; t < 4096; ++t) {
        // Inverse at 4,096 points (1/4,096) times t / c = 4,096 / 16,384.
        double v = re[0];
        const std::complex<double> step = std::polar(1.0, 2.0 * M_PI * t / 4096.0);
        std::complex<double> z = step;
        for (int k = 1; k < kKept; ++k) {
            v += 2.0 * (re[k] * z.real() - im[k] * z.imag());
            z *= step;
        }
        v = v / 4096.0 * 0.25;
        worst = std::max(worst, std::fabs(output[t] - v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 1000.0);
    EXPECT_LT(worst, 0.05) << "largest error of 4,096 samples";
}

// A frame whose length is not a power of two (an internal-rate block at twice the block rate)
// goes through the pad buffer, then the resampling DFT brings the 768 block-rate samples to the
// 1,024 chain samples: 72 kHz -> 36 kHz -> 48 kHz, all in one call.
TEST_F(DftBlockRun, PaddedDecimationThenResamplingKeepsATone) {
    ChainContext in = framing(1536, 11, 72000.0f), rs = framing(768, 10, 36000.0f), ch = framing(1024, 10, 48000.0f);
    const auto w = hann(1536);
    use_window(in, w);
    const double cycles = 41.0;  // 1,921.9 Hz
    for (int i = 0; i < 1536; ++i) planes[i] = float(10000.0 * std::sin(2 * M_PI * cycles * i / 1536 + 0.4));
    for (int i = 1536; i < kPlane; ++i) planes[i] = 12345.0f;  // stale samples past the frame
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    EXPECT_EQ(block->dft_length, 768);
    EXPECT_NE(block->dft_spec, nullptr);
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(output[i], windowed_sine(i, 1024, cycles, 10000.0), 0.5) << i;
}

// Resampling alone (input already at the block rate): the spectrum of the 768 samples is read
// at 1,024 points, where the plane still holds samples above the 768-point spectrum; those must
// not reach the output.
TEST_F(DftBlockRun, ResamplingUpIgnoresWhatLiesPastTheSpectrum) {
    ChainContext in = framing(768, 10, 36000.0f), rs = framing(768, 10, 36000.0f), ch = framing(1024, 10, 48000.0f);
    const auto w = hann(768);
    use_window(in, w);
    const double cycles = 25.0;
    for (int i = 0; i < 768; ++i) planes[i] = float(10000.0 * std::sin(2 * M_PI * cycles * i / 768 + 0.4));
    for (int i = 768; i < kPlane; ++i) planes[i] = (i % 2) ? 30000.0f : -30000.0f;
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(output[i], windowed_sine(i, 1024, cycles, 10000.0), 0.5) << i;
}

TEST_F(DftBlockRun, ResamplingDownKeepsATone) {
    // 48 kHz block frames of 1,280 to 1,024 chain samples at 38.4 kHz.
    ChainContext in = framing(1280, 10, 48000.0f), rs = framing(1280, 10, 48000.0f), ch = framing(1024, 10, 38400.0f);
    const auto w = hann(1280);
    use_window(in, w);
    const double cycles = 60.0;
    for (int i = 0; i < 1280; ++i) planes[i] = float(10000.0 * std::sin(2 * M_PI * cycles * i / 1280 + 0.4));
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(output[i], windowed_sine(i, 1024, cycles, 10000.0), 0.5) << i;
}

TEST_F(DftBlockRun, DftSetupIsKeptAndRebuiltOnlyWhenTheLengthChanges) {
    ChainContext in = framing(1024, 10, 48000.0f), ch = framing(1024, 10, 48000.0f);
    ChainContext rsSmall = framing(600, 10, 28125.0f), rsLarge = framing(900, 10, 42187.5f);
    auto run = [&](ChainContext& rs) {
        in.frameSize = rs.frameSize;
        for (int i = 0; i < kPlane; ++i) planes[i] = 1.0f;
        dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    };
    run(rsSmall);
    const FftSpec* first = block->dft_spec;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(fft_spec_length(first), 600);
    run(rsSmall);
    EXPECT_EQ(block->dft_spec, first) << "same length: the setup is kept";
    run(rsLarge);
    EXPECT_EQ(fft_spec_length(block->dft_spec), 900);
    const int32_t large = block->dft_work_size;
    EXPECT_GT(large, 0);
    run(rsSmall);
    EXPECT_EQ(fft_spec_length(block->dft_spec), 600);
    EXPECT_EQ(block->dft_work_size, large) << "the work buffer never shrinks";
    // A constant stays a constant through the resampling (DC of the windowless frame).
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(output[i], 1.0f, 1e-4f) << i;
}

TEST_F(DftBlockRun, FailedDftSetupIsReportedAndGivesSilence) {
    downsample_dft_maker = [](int32_t) -> FftSpec* { return nullptr; };
    clear_last_error();
    ChainContext in = framing(768, 10, 36000.0f), rs = framing(768, 10, 36000.0f), ch = framing(1024, 10, 48000.0f);
    for (int i = 0; i < kPlane; ++i) planes[i] = 1000.0f;
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "ippsDFTInitAlloc_R_32f failed, unable to proceed.");
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(output[i], 0.0f) << i;
    // The failed length is not tried again on every block.
    clear_last_error();
    dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 1, output.data());
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(DftBlockRun, GeometryThatDoesNotFitTheBuffersWritesNothing) {
    struct Case {
        int c, m, d, t, h;
    } cases[] = {
        {30000, 14, 4096, 4096, 12},  // input frame larger than a plane
        {16384, 14, 4096, 8192, 13},  // chain frame larger than an output channel
        {16384, 16, 4096, 4096, 12},  // decimation order beyond the filter's buffer
        {20000, 13, 4096, 4096, 12},  // a frame longer than its padded size 2^(m + 1)
    };
    for (const Case& k : cases) {
        ChainContext in = framing(k.c, k.m, 176400.0f), rs = framing(k.d, k.h, 44100.0f),
                     ch = framing(k.t, k.h, 44100.0f);
        output.assign(output.size(), -9.0f);
        dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 2, output.data());
        for (float v : output) ASSERT_EQ(v, -9.0f) << k.c << " " << k.t;
    }
}

}  // namespace
