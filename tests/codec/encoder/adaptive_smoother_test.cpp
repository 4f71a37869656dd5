// The adaptive smoother: its two filters against scipy's responses of their transfer functions,
// the coefficient in silence and with content above the band, the inverse over ten seconds, and
// the guard of the state between blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "codec/encoder/adaptive_smoother.h"
#include "support/test_support.h"

namespace {

constexpr double kRate = 192000.0;
constexpr double kPi = 3.14159265358979323846;

AdaptiveSmoother fresh() {
    AdaptiveSmoother s;
    s.Reset();
    return s;
}

// The DFT of an impulse response at f, and the rounding bound of its float samples.
struct Response {
    std::complex<double> value;
    double bound;
};
Response dft(const std::vector<float>& h, double f) {
    std::complex<double> sum = 0.0;
    double magnitude = 0.0;
    for (size_t n = 0; n < h.size(); ++n) {
        sum += double(h[n]) * std::polar(1.0, -2.0 * kPi * f * double(n) / kRate);
        magnitude += std::fabs(double(h[n]));
    }
    // Each sample is a double rounded to single precision (2^-24 relative), plus the sum's own.
    return {sum, magnitude * 0x1p-24 + 1e-12 * double(h.size())};
}

TEST(AdaptiveSmootherTest, FilterResponsesAreTheStatedTransferFunctions) {
    const std::vector<double> freqs = {1000, 2000, 5500, 15000, 35000, 60000, 96000};
    std::string list;
    for (double f : freqs) list += std::to_string(f) + ",";
    const std::vector<double> ref = testsupport::python_numbers(
        "import numpy as np\nfrom scipy.signal import freqz\n"
        "f = np.array([" + list + "])\n"
        "for b, a in (([0.6079896496231161, -0.6079896496231161], [1, -0.2159792992]),\n"
        "             (0.034835352545500305 * np.array([1, 0, -2, 0, 1]),\n"
        "              [1, -3.3547207868, 4.2731170649, -2.465807258, 0.548193795])):\n"
        "    w, h = freqz(b, a, worN=f, fs=192000)\n"
        "    for v in h: print(repr(v.real), repr(v.imag))\n");
    ASSERT_EQ(ref.size(), 4 * freqs.size()) << "scipy did not answer";

    const int n = 16384;
    std::vector<float> high(n), band(n), shifted(n);
    AdaptiveSmoother s = fresh();
    for (int i = 0; i < n; ++i) {
        const double x = i == 0 ? 1.0 : 0.0;
        high[i] = s.HighPassStep(x);
        band[i] = s.BandPassStep(x);
        shifted[i] = s.BandPassStepShifted(x);
    }
    for (size_t k = 0; k < freqs.size(); ++k) {
        const std::complex<double> hp(ref[2 * k], ref[2 * k + 1]);
        const std::complex<double> bp(ref[2 * (freqs.size() + k)], ref[2 * (freqs.size() + k) + 1]);
        const Response h = dft(high, freqs[k]), b = dft(band, freqs[k]), bs = dft(shifted, freqs[k]);
        EXPECT_LE(std::abs(h.value - hp), h.bound) << freqs[k] << " Hz";
        EXPECT_LE(std::abs(b.value - bp), b.bound) << freqs[k] << " Hz";
        EXPECT_LE(std::abs(bs.value - bp), bs.bound) << freqs[k] << " Hz (shift-register form)";
    }
    auto db = [](std::complex<double> v) { return 20.0 * std::log10(std::abs(v)); };
    EXPECT_NEAR(db(dft(high, 35000).value), -3.01, 0.005);
    EXPECT_NEAR(db(dft(high, 96000).value), 0.0, 1e-6);
    EXPECT_NEAR(db(dft(band, 2000).value), -2.93, 0.005);
    EXPECT_NEAR(db(dft(band, 15000).value), -2.93, 0.005);
}

// The coefficient: 1 below the ratio 0.55, continuous there, falling toward 40/121.
TEST(AdaptiveSmootherTest, CoefficientOfTheEnvelopeRatio) {
    EXPECT_EQ(adaptive_smoother_gain(0.0f, 1000.0f), 1.0f);
    EXPECT_EQ(adaptive_smoother_gain(0.5499f, 1.0f), 1.0f);
    EXPECT_NEAR(adaptive_smoother_gain(0.55f, 1.0f), 1.0f, 1e-6);
    EXPECT_LT(adaptive_smoother_gain(0.6f, 1.0f), 1.0f);
    EXPECT_NEAR(adaptive_smoother_gain(1.0f, 1000.0f), 40.0f / 121.0f, 2e-3);  // 40/121 + O(1/r)
    float previous = 1.0f;
    for (float r = 0.55f; r < 100.0f; r *= 1.1f) {
        const float c = adaptive_smoother_gain(r, 1.0f);
        EXPECT_LE(c, previous) << r;
        EXPECT_GT(c, 40.0f / 121.0f) << r;
        previous = c;
    }
}

// Silence and a DC level pass unchanged with coefficient 1; content above the band-pass (90 kHz,
// where the band-pass has its zero) drives the coefficient toward 40/121.
TEST(AdaptiveSmootherTest, SilenceDcAndContentAboveTheBand) {
    AdaptiveSmoother s = fresh();
    std::vector<float> x(4096, 0.0f);
    s.Encode(x.data(), x.size());
    EXPECT_EQ(s.highEnvelope, 0.0f);
    EXPECT_EQ(s.bandEnvelope, 0.0f);
    for (float v : x) ASSERT_EQ(v, 0.0f);

    // A DC level from the start: the high-pass output and the band-pass output die away and
    // the envelopes with them, so the ratio stays below 0.55 and the level passes.
    AdaptiveSmoother d = fresh();
    std::vector<float> dc(192000, 0.25f), copy = dc;
    d.Encode(dc.data(), dc.size());
    for (size_t i = 96000; i < dc.size(); ++i) ASSERT_EQ(dc[i], copy[i]) << i;

    AdaptiveSmoother h = fresh();
    std::vector<float> tone(192000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.8 * std::sin(2.0 * kPi * 90000.0 * double(i) / kRate));
    h.Encode(tone.data(), tone.size());
    const float c = adaptive_smoother_gain(h.highEnvelope, 1.0f / std::max(h.bandEnvelope, 0.001f));
    EXPECT_GT(h.highEnvelope / std::max(h.bandEnvelope, 0.001f), 100.0f);
    EXPECT_NEAR(c, 40.0f / 121.0f, 0.01f);
}

// Ten seconds of noise bursts, tones above and in the band, steps and silence, in blocks of
// 408: Decode of Encode's output, from the same start, gives the input back. The inverse takes
// y - L, / c and + L in single precision with c >= 40/121 and |x|, |y|, |L| <= 1: about eight
// roundings of values up to 2 / c, so 8 * 6 * 2^-24 < 3e-6 bounds each sample; the smoothers
// then run on inputs that differ by that much, which moves their coefficients by far less.
TEST(AdaptiveSmootherTest, DecodeRestoresTheInputOverTenSeconds) {
    const size_t n = 10 * 192000;
    std::vector<float> x(n);
    std::mt19937 rng(126);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const int part = int(t * 2.0) % 5;
        double v = 0.0;
        if (part == 0) v = 0.9 * noise(rng);
        if (part == 1) v = 0.7 * std::sin(2 * kPi * 70000.0 * t) + 0.2 * std::sin(2 * kPi * 3000.0 * t);
        if (part == 2) v = 0.5 * std::sin(2 * kPi * (500.0 + 40000.0 * std::fmod(t, 1.0)) * t);
        if (part == 3) v = (i / 4000) % 2 ? 0.6 : -0.6;
        x[i] = float(v);
    }
    std::vector<float> y = x;
    AdaptiveSmoother encoder = fresh(), decoder = fresh();
    size_t smoothed = 0;
    for (size_t at = 0; at < n; at += 408) {
        const size_t m = std::min<size_t>(408, n - at);
        encoder.Encode(y.data() + at, m);
        for (size_t i = at; i < at + m; ++i) smoothed += y[i] != x[i];
        decoder.Decode(y.data() + at, m);
    }
    EXPECT_GT(smoothed, n / 10) << "the material should drive the smoother";
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, double(std::fabs(y[i] - x[i])));
    EXPECT_LE(worst, 3e-6);
    EXPECT_LE(worst, 1e-6) << "over full scale";
}

// A field that overflowed to not-a-number is 0 at the next block; a block of 0 samples changes
// nothing else.
TEST(AdaptiveSmootherTest, GuardClearsOverflowedFieldsAtTheNextBlock) {
    AdaptiveSmoother s = fresh();
    std::vector<float> x(1000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.3 * double(i)));
    s.Encode(x.data(), x.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.highEnvelope = nan;
    s.lastOutput = 5e27f;
    s.bandEnvelope = -3.95e27f;
    s.highIn[1] = double(nan);
    s.highOut[1] = 1e300;
    s.bandInShift[0] = -3.95e27;
    s.bandOutRing[2] = double(nan);
    AdaptiveSmoother before = s;
    s.Encode(x.data(), 0);
    EXPECT_EQ(s.highEnvelope, 0.0f);
    EXPECT_EQ(s.lastOutput, 0.0f);
    EXPECT_EQ(s.bandEnvelope, -3.9e27f);
    EXPECT_EQ(s.highIn[1], 0.0);
    EXPECT_EQ(s.highOut[1], 0.0);
    EXPECT_EQ(s.bandInShift[0], -3.9e27);
    EXPECT_EQ(s.bandOutRing[2], 0.0);
    // Everything else as it was.
    EXPECT_EQ(s.highIn[0], before.highIn[0]);
    EXPECT_EQ(s.bandInRing[1], before.bandInRing[1]);
    EXPECT_EQ(s.ringPos, before.ringPos);
    EXPECT_EQ(s.bandOutput, before.bandOutput);
    // And the smoother codes on: finite outputs again.
    s.Reset();
    s.bandOutRing[1] = double(nan);
    s.Encode(x.data(), x.size());
    for (float v : x) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
