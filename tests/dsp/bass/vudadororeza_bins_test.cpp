// Vudadororeza's bin steps, four bins at a time, against the bin-by-bin loops they replaced
// (written out here), bit for bit: the low-pass ramp and the turned addition of the rectified
// bass, over the bins of the frames the chain uses (N = 128 and 4,096) and odd counts, with
// settings that take each side of every limit, and bins with silence of both signs, denormals,
// an infinity and a NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/bass/vudadororeza.h"
#include "tests/support/same_bits.h"

namespace {

float Squared(const float* X, int k) { return X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]; }
float Magnitude(const float* X, int k) { return std::sqrt(Squared(X, k)); }
void Scale(float* X, int k, float g) {
    X[2 * k] *= g;
    X[2 * k + 1] *= g;
}

void OldLowpassRamp(float* X, int half, float f, float slope) {
    for (int k = int(f) + 1; k <= half; ++k) Scale(X, k, std::max(0.0f, 1.0f + (float(k) - f) * slope));
}

void OldAddTurned(float* F, const float* bass, int half, float M, float m_lo, float g2, double* P0s, double* P1s) {
    double P0 = 0.0, P1 = 0.0;
    for (int k = 0; k <= half; ++k) {
        const float m0 = Magnitude(F, k);
        const float a = m0 + 1.0f, h = Magnitude(bass, k);
        const float w = std::max(std::min(a * M / (h + 1.0f), 1.0f), m_lo) * g2;
        F[2 * k] += w * bass[2 * k + 1];
        F[2 * k + 1] -= w * bass[2 * k];
        Scale(F, k, std::min((a + h * w) / (Magnitude(F, k) + 1.0f), 4.0f));
        P0 += double(m0) * m0;
        P1 += double(Squared(F, k));
    }
    *P0s = P0, *P1s = P1;
}

// Packed bins 0 .. half (and a guard pair after them) of every kind, levels spread over 80 dB.
std::vector<float> Bins(int half, unsigned seed, bool special) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0.0f, 1.0f);
    std::uniform_real_distribution<float> u(0.0f, 4.0f);
    std::vector<float> X(2 * size_t(half) + 6);
    for (size_t i = 0; i < X.size(); ++i) X[i] = std::pow(10.0f, u(gen)) * d(gen);
    if (special) {
        const float den = std::numeric_limits<float>::denorm_min() * 9.0f;
        for (int k = 0; k <= half; k += 5) X[2 * k] = X[2 * k + 1] = (k % 10) ? 0.0f : -0.0f;
        for (int k = 2; k <= half; k += 7) X[2 * k] = den, X[2 * k + 1] = -den;
        if (half >= 8) {
            X[2 * 3 + 1] = std::numeric_limits<float>::quiet_NaN();
            X[2 * (half - 1)] = std::numeric_limits<float>::infinity();
        }
    }
    return X;
}

constexpr int kHalves[] = {1, 2, 3, 5, 31, 63, 64, 65, 127, 1024, 2047, 2048};

TEST(VudadororezaBins, LowpassRampMatchesTheBinLoop) {
    struct Ramp {
        float f, slope;
    };
    // Corners below one bin, between bins, on a bin and past the last; slopes that fall within
    // a bin, gently, not at all, rise, and one that is not a number.
    const Ramp ramps[] = {{0.1f, -1.0f},   {0.32f, -0.97f}, {3.7f, -0.31f}, {10.24f, -0.05f}, {10.0f, 0.0f},
                          {2.5f, 0.25f},   {40.0f, -2.0f},  {0.1f, std::numeric_limits<float>::quiet_NaN()},
                          {5000.0f, -1.0f}};
    for (const Ramp& r : ramps) {
        for (const int half : kHalves) {
            for (const bool special : {false, true}) {
                const std::vector<float> X = Bins(half, 11u + unsigned(half), special);
                std::vector<float> X0(X), X1(X);
                OldLowpassRamp(X0.data(), half, r.f, r.slope);
                vudadororeza_lowpass_ramp(X1.data(), half, r.f, r.slope);
                ASSERT_EQ(testbits::FirstDifference(X0.data(), X1.data(), int(X0.size())), -1)
                    << "f " << r.f << ", slope " << r.slope << ", half " << half;
            }
        }
    }
}

TEST(VudadororezaBins, TurnedAdditionMatchesTheBinLoop) {
    struct Mix {
        float M, m_lo, g2;
    };
    // No headroom above the bin (M 0), a large one (the 1 limit taken), a floor above and below
    // the ratio, no effect (g2 0) and a strong one (the 4 limit taken).
    const Mix mixes[] = {{0.0f, 0.0f, 2.0f}, {3.0f, 0.1f, 2.0f}, {0.5f, 0.8f, 1.0f},
                         {1e4f, 0.0f, 8.0f}, {2.0f, 0.2f, 0.0f}, {0.05f, 0.0f, 40.0f}};
    for (const Mix& m : mixes) {
        for (const int half : kHalves) {
            for (const bool special : {false, true}) {
                const std::vector<float> F = Bins(half, 101u + unsigned(half), special);
                std::vector<float> B = Bins(half, 977u + unsigned(half), special);
                if (special && half >= 8) B[2 * (half - 1)] = 1.0f;  // an infinite frame bin over finite bass
                std::vector<float> F0(F), F1(F);
                double P0[2], P1[2];
                OldAddTurned(F0.data(), B.data(), half, m.M, m.m_lo, m.g2, &P0[0], &P1[0]);
                vudadororeza_add_turned(F1.data(), B.data(), half, m.M, m.m_lo, m.g2, &P0[1], &P1[1]);
                const std::string where = "M " + std::to_string(m.M) + ", m_lo " + std::to_string(m.m_lo) + ", g2 " +
                                          std::to_string(m.g2) + ", half " + std::to_string(half);
                ASSERT_EQ(testbits::FirstDifference(F0.data(), F1.data(), int(F0.size())), -1) << where;
                // The sums in bin order (NaN where a bin is; both are then NaN whatever the order).
                if (!special) {
                    EXPECT_EQ(P0[0], P0[1]) << where;
                    EXPECT_EQ(P1[0], P1[1]) << where;
                } else {
                    EXPECT_TRUE(std::isnan(P0[1]) == std::isnan(P0[0]) && (std::isnan(P0[0]) || P0[0] == P0[1]))
                        << where;
                }
            }
        }
    }
}

}  // namespace
