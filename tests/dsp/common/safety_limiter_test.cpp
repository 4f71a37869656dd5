// The safety limiter of the outputs without a limiter of their own: it leaves a signal under its
// ceiling untouched, holds every sample of a hot one at or under it, and recovers.
#include "dsp/common/safety_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr float kCeiling = 24576.0f;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine(int n, double amplitude, double hz, double phase = 0.0) {
    std::vector<float> x(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) x[size_t(i)] = float(amplitude * std::sin(2.0 * kPi * hz * i / kRate + phase));
    return x;
}

TEST(SafetyLimiter, UnderTheCeilingTheSignalPassesUnchanged) {
    SafetyLimiter s;
    std::vector<float> l = sine(4800, 0.99 * kCeiling, 997.0), r = sine(4800, 0.5 * kCeiling, 331.0);
    const std::vector<float> l0 = l, r0 = r;
    s.Process(l.data(), r.data(), int(l.size()), kCeiling, kRate);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(s.gain, 1.0f);
}

// Hot sines of both channels, 4 and 20 times the ceiling, in blocks of several sizes: no sample
// over the ceiling (the bound is exact: the gain is set from the sample itself, with a margin over
// its float rounding); the louder channel's crests reach it within 1 %.
TEST(SafetyLimiter, HotSignalsStayAtOrUnderTheCeiling) {
    for (const double over : {4.0, 20.0}) {
        SCOPED_TRACE(over);
        SafetyLimiter s;
        const int n = 48000;
        std::vector<float> l = sine(n, over * kCeiling, 1000.0), r = sine(n, 0.5 * over * kCeiling, 50.0, 1.0);
        for (int at = 0, block = 64; at < n; at += block, block = block * 3 % 1000 + 17)
            s.Process(l.data() + at, r.data() + at, std::min(block, n - at), kCeiling, kRate);
        float peak = 0.0f;
        for (int i = 0; i < n; ++i) {
            ASSERT_LE(std::fabs(l[size_t(i)]), kCeiling) << i;
            ASSERT_LE(std::fabs(r[size_t(i)]), kCeiling) << i;
            if (i > n / 2) peak = std::max(peak, std::fabs(l[size_t(i)]));
        }
        EXPECT_GT(peak, 0.99f * kCeiling);
    }
}

// After a hot burst the gain comes back towards 1 with its time constant (here 50 ms): after
// five of them it is within 1 % of unity (e^-5), after one it is not yet past 1 - 0.8 e^-1; a NaN
// sample leaves the output as silence, not NaN.
TEST(SafetyLimiter, RecoversAfterABurstAndSilencesNotANumber) {
    SafetyLimiter s;
    std::vector<float> burst = sine(4800, 10.0 * kCeiling, 1000.0);
    s.Process(burst.data(), nullptr, int(burst.size()), kCeiling, kRate, 0.05f);
    EXPECT_LT(s.gain, 0.2f);
    std::vector<float> quiet(size_t(2400), 0.0f);
    s.Process(quiet.data(), nullptr, int(quiet.size()), kCeiling, kRate, 0.05f);
    EXPECT_LT(s.gain, 1.0f - 0.8f * std::exp(-1.0f));
    quiet.assign(size_t(4 * 2400), 0.0f);
    s.Process(quiet.data(), nullptr, int(quiet.size()), kCeiling, kRate, 0.05f);
    EXPECT_GT(s.gain, 0.99f);
    float x[3] = {1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    s.Process(x, nullptr, 3, kCeiling, kRate);
    EXPECT_EQ(x[1], 0.0f);
    EXPECT_EQ(x[2], 0.0f);
    EXPECT_TRUE(std::isfinite(s.gain));
}

}  // namespace
