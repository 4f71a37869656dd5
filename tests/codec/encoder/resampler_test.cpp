#include "codec/encoder/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "codec/control/codec_fft.h"
#include "codec/control/quillex_core.h"
#include "platform/fft.h"
#include "support/transport_rig.h"

namespace {

using transportrig::LogCapture;

constexpr double kInputRate = 176400.0;
constexpr double kOutputRate = 38400.0;

// Feeds the whole input in host-sized chunks of 1764 (10 ms), reading everything after each.
std::vector<float> resample(Resampler& r, const std::vector<float>& input, size_t chunk = 1764) {
    std::vector<float> out, got(8192);
    for (size_t at = 0; at < input.size(); at += chunk) {
        r.Write(input.data() + at, std::min(chunk, input.size() - at));
        const size_t n = r.Read(got.data(), got.size());
        out.insert(out.end(), got.begin(), got.begin() + n);
    }
    return out;
}

std::vector<float> tone(double hz, double rate, size_t n, double amplitude = 0.5, double phase = 0.3) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate + phase));
    return v;
}

double db(double ratio) { return 20.0 * std::log10(ratio); }

double rms(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x * x;
    return std::sqrt(s / double(v.size()));
}

class ResamplerTest : public testing::Test {
protected:
    QuillexCore core{176400, 1764};
};

TEST_F(ResamplerTest, TransformsMatchANaiveDoublePrecisionDft) {
    // The 2352-point forward packing against the DFT sum, then the 512-point inverse of bins
    // 0 .. 256 (x 1/512) against the inverse sum. Float transforms of these lengths err by a few
    // units in the last place times log2 N of the largest value; 1e-5 of it is far above that.
    FftSpec* dft = dft_spec_create(2352);
    ASSERT_NE(dft, nullptr);
    const FftSpec* inverse = codec_fft_spec(9);
    ASSERT_NE(inverse, nullptr);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> x(2352), buffer(2356);
    for (float& v : x) v = value(random);
    std::copy(x.begin(), x.end(), buffer.begin());
    ASSERT_EQ(fft_forward_inplace(dft, buffer.data(), nullptr), kFftOk);
    double largest = 0;
    std::vector<std::complex<double>> turn(2352), bins(1177);
    for (int n = 0; n < 2352; ++n) turn[n] = std::polar(1.0, -2 * M_PI * n / 2352.0);
    for (int k = 0; k <= 1176; ++k) {
        std::complex<double> sum = 0;
        for (int n = 0; n < 2352; ++n) sum += double(x[n]) * turn[(k * n) % 2352];
        bins[k] = sum;
        largest = std::max(largest, std::abs(sum));
    }
    for (int k = 0; k <= 1176; ++k) {
        ASSERT_NEAR(buffer[2 * k], bins[k].real(), 1e-5 * largest) << k;
        ASSERT_NEAR(buffer[2 * k + 1], k == 1176 ? 0.0 : bins[k].imag(), 1e-5 * largest) << k;
    }
    ASSERT_EQ(fft_inverse_inplace(inverse, buffer.data(), nullptr), kFftOk);
    // The inverse of bins 0 .. 256 as a real sequence: the imaginary parts of bins 0 and 256 are
    // ignored, the others count twice.
    std::vector<double> y(512);
    std::vector<std::complex<double>> back(512);
    for (int n = 0; n < 512; ++n) back[n] = std::polar(1.0, 2 * M_PI * n / 512.0);
    double largestOut = 0;
    for (int n = 0; n < 512; ++n) {
        double sum = bins[0].real() + bins[256].real() * std::cos(M_PI * n);
        for (int k = 1; k < 256; ++k) sum += 2 * (bins[k] * back[(k * n) % 512]).real();
        y[n] = sum / 512.0;
        largestOut = std::max(largestOut, std::abs(y[n]));
    }
    for (int n = 0; n < 512; ++n) ASSERT_NEAR(buffer[n], y[n], 1e-5 * largestOut) << n;
    fft_spec_free(dft);
}

TEST_F(ResamplerTest, NothingComesOutBeforeTheFirstWholeBlock) {
    Resampler r(&core);
    ASSERT_TRUE(r.Ready());
    std::vector<float> out(8192);
    const std::vector<float> ones(2351, 1.0f);
    for (size_t n : {1000, 1000, 351}) {
        r.Write(ones.data(), n);
        EXPECT_EQ(r.Read(out.data(), out.size()), 0u);
    }
    r.Write(ones.data(), 1);
    EXPECT_EQ(r.Read(out.data(), 0), 0u);
    EXPECT_EQ(r.Read(out.data(), out.size()), 384u);
}

TEST_F(ResamplerTest, ConstantStaysAtOneAfterTheFirstOverlap) {
    Resampler r(&core);
    const std::vector<float> out = resample(r, std::vector<float>(1764 * 30, 1.0f));
    ASSERT_GE(out.size(), 384u * 28);
    // The two tapers do not match exactly at the output rate: the overlaps ripple by about
    // +-0.23 %, within the bound of 0.003.
    for (size_t m = 128; m < out.size(); ++m) ASSERT_NEAR(out[m], 1.0, 0.003) << m;
    // The first 128 samples rise from zero along the output taper: they were added to zeros.
    EXPECT_LT(out[0], 1e-3f);
    for (size_t m = 1; m < 128; ++m) EXPECT_GE(out[m], out[m - 1]) << m;
}

TEST_F(ResamplerTest, TonesInTheBandComeOutAsTheIdealTone) {
    // Output sample m stands for input time m / 38400 s: the ideal output is the same sine
    // sampled at the output rate.
    for (double hz : {1000.0, 10000.0, 18000.0}) {
        Resampler r(&core);
        const size_t blocks = 40;
        const std::vector<float> out = resample(r, tone(hz, kInputRate, 1764 * blocks));
        const std::vector<float> ideal = tone(hz, kOutputRate, out.size());
        ASSERT_GE(out.size(), 384u * (blocks - 2));
        std::vector<double> error, reference;
        for (size_t m = 512; m < out.size(); ++m) {
            error.push_back(double(out[m]) - ideal[m]);
            reference.push_back(ideal[m]);
        }
        EXPECT_LE(db(rms(error) / rms(reference)), -55.0) << hz << " Hz";
    }
}

TEST_F(ResamplerTest, TonesAboveTheOutputBandAreRemoved) {
    for (double hz : {25000.0, 40000.0}) {
        Resampler r(&core);
        const std::vector<float> in = tone(hz, kInputRate, 1764 * 40);
        const std::vector<float> out = resample(r, in);
        std::vector<double> tail(out.begin() + 512, out.end());
        EXPECT_LE(db(rms(tail) / (0.5 / std::sqrt(2.0))), -90.0) << hz << " Hz";
    }
}

TEST(ResamplerSpan, InputSamplesForOutputCounts) {
    const std::pair<uint64_t, uint64_t> cases[] = {{384, 1764}, {1, 4}, {0, 0}, {32, 147}, {8192, 37632}, {31, 142}};
    for (const auto& [out, in] : cases) EXPECT_EQ(Resampler::InputSamplesFor(out), in) << out;
}

TEST_F(ResamplerTest, UnreadOutputDropsTheThirdBlock) {
    LogCapture log(core);
    Resampler r(&core);
    const std::vector<float> ones(1764, 1.0f);
    r.Write(ones.data(), 1764);
    r.Write(ones.data(), 1764);  // the first block: 2352 held
    EXPECT_EQ(r.Output().WriteCount(), 384u);
    r.Write(ones.data(), 1764);
    EXPECT_EQ(r.Output().WriteCount(), 768u);
    r.Write(ones.data(), 1764);  // 768 + 512 > 1024
    EXPECT_EQ(r.Output().WriteCount(), 768u);
    EXPECT_TRUE(log.WaitFor("Buffer too full: cannot write 512 samples in sliding window @ Resampler.OutBuffer"));
}

TEST_F(ResamplerTest, OnlyWritesOfMoreThanAHopOverflowTheInput) {
    // One block per call at most: writes of up to 1764 samples never pile up in the input ring,
    // longer ones fill it and lose what does not fit.
    LogCapture log(core);
    const std::pair<size_t, bool> cases[] = {{1764, false}, {1000, false}, {2000, true}};
    std::vector<float> out(8192);
    for (const auto& [chunk, overflows] : cases) {
        Resampler r(&core);
        const std::vector<float> ones(chunk, 1.0f);
        for (int i = 0; i < 30; ++i) {
            r.Write(ones.data(), chunk);
            r.Read(out.data(), out.size());
        }
        const std::string mark = "after chunks of " + std::to_string(chunk);
        core.Log().Log(QuillLogger::kInfo, "{}", mark);
        ASSERT_TRUE(log.WaitFor(mark));
        EXPECT_EQ(log.Count("Buffer too full") > 0, overflows) << chunk << "\n" << log.All();
        if (overflows) {
            EXPECT_GT(log.Count("Buffer too full: cannot write 2000 samples @ Resampler.InBuffer (writing "), 0);
            EXPECT_EQ(log.Count("Buffer empty"), 0);
        }
    }
}

TEST_F(ResamplerTest, ResetGivesAFreshResamplersOutput) {
    Resampler used(&core);
    resample(used, tone(3000, kInputRate, 1764 * 7 + 500, 0.9));
    used.Reset();
    Resampler fresh(&core);
    const std::vector<float> signal = tone(700, kInputRate, 1764 * 8, 0.7, 1.1);
    const std::vector<float> a = resample(used, signal);
    const std::vector<float> b = resample(fresh, signal);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 0u);
    for (size_t m = 0; m < a.size(); ++m) ASSERT_EQ(a[m], b[m]) << m;
}

FftSpec* no_dft(int32_t) { return nullptr; }

TEST_F(ResamplerTest, FailedDftSetUpReportsOnceAndTakesNothing) {
    LogCapture log(core);
    resampler_dft_maker = no_dft;
    Resampler r(&core);
    resampler_dft_maker = dft_spec_create;
    EXPECT_FALSE(r.Ready());
    const std::vector<float> ones(3000, 1.0f);
    std::vector<float> out(8192);
    for (int i = 0; i < 10; ++i) {
        r.Write(ones.data(), ones.size());
        EXPECT_EQ(r.Read(out.data(), out.size()), 0u);
    }
    r.ProcessIfReady();
    EXPECT_EQ(r.Output().WriteCount(), 0u);
    core.Log().Log(QuillLogger::kInfo, "end of writes");
    ASSERT_TRUE(log.WaitFor("end of writes"));
    EXPECT_EQ(log.Count("ippsDFTInitAlloc_R_32f failed, unable to proceed."), 1);
    EXPECT_EQ(log.Count("Buffer"), 0) << log.All();
    for (const auto& [level, text] : log.Lines())
        if (text.find("ippsDFT") != std::string::npos) {
            EXPECT_EQ(level, QuillLogger::kCritical);
        }
}

}  // namespace
