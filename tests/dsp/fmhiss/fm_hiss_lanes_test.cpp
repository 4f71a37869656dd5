// The FM hiss analysis's per-bin steps, four bins at a time, against the bin-by-bin loops they
// replaced (written out here), bit for bit: over row lengths from 1 to 4,096 (odd ones and those
// of the block's orders), bins of every kind (silent of both signs, denormal, a NaN, mono,
// opposite, one channel far above the other) and settings that take each branch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/fmhiss/fm_hiss.h"
#include "tests/support/same_bits.h"

namespace {

inline float Mag(float re, float im) { return std::sqrt(re * re + im * im); }

// Which branches the reference loops took over a table's rows.
struct Branches {
    long floorCubed = 0, floorPlain = 0, silent = 0, leftOver = 0, rightOver = 0, common = 0;
};

void OldBinEstimates(const float* X, int h, float* average, float* side, float* floorRow, Branches& taken) {
    for (int k = 0; k < h; ++k) {
        const float* b = X + 4 * k;
        const float l = Mag(b[0], b[1]), rr = Mag(b[2], b[3]);
        const float mid = Mag(0.5f * (b[0] + b[2]), 0.5f * (b[1] + b[3]));
        const float A = 0.5f * (l + rr);
        const float mn = std::min(l, rr);
        const float q = (1e-7f - mid + A) / (mn + 1e-7f);
        const float q3 = q * q * q;
        average[k] = A;
        side[k] = q * mn;
        floorRow[k] = q3 <= 0.5f ? 2.0f * mn * q3 : mn;
        ++(q3 <= 0.5f ? taken.floorCubed : taken.floorPlain);
    }
}

void OldRemoveBins(float* X, int h, const float* average, float* side, float* floorRow, float g, float c, float r,
                   float sums[3], Branches& taken) {
    float removed = 0.0f, input = 0.0f, sideSum = 0.0f;
    const float x = std::max(r, 1.0f);
    for (int k = 0; k < h; ++k) {
        float* b = X + 4 * k;
        const float A = average[k];
        floorRow[k] = std::min(floorRow[k], g);
        const float e = std::min(std::max(std::min(side[k], c), floorRow[k]) * r, A);
        side[k] = e;
        const float lm = Mag(b[0], b[1]), rm = Mag(b[2], b[3]);
        float Lh[2] = {0.0f, 0.0f}, Rh[2] = {0.0f, 0.0f};
        if (std::fabs(A) >= 1e-12f) {
            const float f = 1.0f - ((A + 1e-7f) - e) / (A + 1e-7f);
            Lh[0] = f * b[0], Lh[1] = f * b[1];
            Rh[0] = f * b[2], Rh[1] = f * b[3];
        } else {
            ++taken.silent;
        }
        float lh = Mag(Lh[0], Lh[1]), rh = Mag(Rh[0], Rh[1]);
        if (lh > x * rh) {
            const float s2 = lh > 0.0f ? x * rh / lh : 0.0f;
            Lh[0] *= s2, Lh[1] *= s2;
            lh = x * rh;
            ++taken.leftOver;
        } else if (rh > x * lh) {
            const float s2 = rh > 0.0f ? x * lh / rh : 0.0f;
            Rh[0] *= s2, Rh[1] *= s2;
            rh = x * lh;
            ++taken.rightOver;
        }
        if (lh > 0.0f && rh > 0.0f) {
            const float t = lh / rh;
            const float C0 = (t * Rh[0] + Lh[0]) / (t + 1.0f), C1 = (t * Rh[1] + Lh[1]) / (t + 1.0f);
            Lh[0] -= C0, Lh[1] -= C1;
            Rh[0] -= C0, Rh[1] -= C1;
            ++taken.common;
        }
        removed += Mag(Lh[0], Lh[1]) + Mag(Rh[0], Rh[1]);
        input += lm + rm;
        sideSum += lm + rm - Mag(b[0] + b[2], b[1] + b[3]);
        b[0] -= Lh[0], b[1] -= Lh[1];
        b[2] -= Rh[0], b[3] -= Rh[1];
    }
    sums[0] = removed, sums[1] = input, sums[2] = sideSum;
}

// A row of h stereo bins cycling through the kinds of bin the analysis meets.
std::vector<float> Bins(int h, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> X(4 * size_t(h) + 4, 0.0f);
    const float den = std::numeric_limits<float>::denorm_min() * 37.0f;
    for (int k = 0; k < h; ++k) {
        float* b = X.data() + 4 * k;
        const float level = std::pow(10.0f, 4.0f * u(gen) - 1.0f);
        for (int i = 0; i < 4; ++i) b[i] = level * n(gen);
        switch (gen() % 12) {
            case 0: b[0] = b[1] = b[2] = b[3] = 0.0f; break;                  // silent
            case 1: b[0] = -0.0f, b[1] = 0.0f, b[2] = -0.0f, b[3] = -0.0f; break;  // silent, signed
            case 2: b[2] = b[0], b[3] = b[1]; break;                          // mono
            case 3: b[2] = -b[0], b[3] = -b[1]; break;                        // opposite: no mid
            case 4: b[2] *= 1e-3f, b[3] *= 1e-3f; break;                      // left far above
            case 5: b[0] *= 1e-3f, b[1] *= 1e-3f; break;                      // right far above
            case 6: b[2] = b[3] = 0.0f; break;                                // right silent
            case 7: b[0] = den, b[1] = -den, b[2] = 2.0f * den, b[3] = 0.0f; break;  // denormals
            case 8: b[0] *= 1e-14f, b[1] *= 1e-14f, b[2] *= 1e-14f, b[3] *= 1e-14f; break;  // below 1e-12
            case 9: b[2] = b[0] * 0.9f + 0.1f * b[2], b[3] = b[1] * 0.9f + 0.1f * b[3]; break;  // near mono
            default: break;  // uncorrelated
        }
    }
    // One NaN in each of the lanes a row of 8 bins or more has.
    if (h >= 8) {
        X[4 * 1 + 2] = std::numeric_limits<float>::quiet_NaN();
        X[4 * (h - 2) + 1] = std::numeric_limits<float>::quiet_NaN();
    }
    return X;
}

constexpr int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 31, 64, 127, 128, 129, 512, 1023, 2047, 2048, 4096};

TEST(FmHissLanes, BinEstimatesMatchTheBinLoop) {
    Branches taken;
    for (const int h : kLengths) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const std::vector<float> X = Bins(h, seed * 7919u + unsigned(h));
            std::vector<float> a0(h + 4, 7.0f), s0(h + 4, 7.0f), f0(h + 4, 7.0f);
            std::vector<float> a1(a0), s1(s0), f1(f0);
            OldBinEstimates(X.data(), h, a0.data(), s0.data(), f0.data(), taken);
            fm_hiss_bin_estimates(X.data(), h, a1.data(), s1.data(), f1.data());
            ASSERT_EQ(testbits::FirstDifference(a0.data(), a1.data(), h + 4), -1) << "mean, h " << h;
            ASSERT_EQ(testbits::FirstDifference(s0.data(), s1.data(), h + 4), -1) << "side, h " << h;
            ASSERT_EQ(testbits::FirstDifference(f0.data(), f1.data(), h + 4), -1) << "floor, h " << h;
        }
    }
    EXPECT_GT(taken.floorCubed, 0);
    EXPECT_GT(taken.floorPlain, 0);
}

struct Setting {
    float g, c, r;
};

// Reductions of 0 (nothing taken), below one, one and above one (the channel limit x = r); floor
// limits of zero (blanked) and above every bin; hiss levels of zero, mid and above every bin.
constexpr Setting kSettings[] = {
    {1e30f, 1e30f, 1.0f}, {0.0f, 1e30f, 1.0f}, {1e30f, 0.0f, 0.5f}, {3.0f, 2.0f, 0.7f},
    {0.0f, 0.0f, 0.0f},   {1e30f, 5.0f, 1.5f}, {0.5f, 1e30f, 4.0f}, {20.0f, 0.3f, 1.0f},
};

TEST(FmHissLanes, RemovalMatchesTheBinLoop) {
    Branches taken;
    for (const Setting& s : kSettings) {
        for (const int h : kLengths) {
            const std::vector<float> X = Bins(h, 104729u + unsigned(h));
            std::vector<float> average(h + 4, 0.0f), side(h + 4, 0.0f), floorRow(h + 4, 0.0f);
            Branches unused;
            OldBinEstimates(X.data(), h, average.data(), side.data(), floorRow.data(), unused);
            std::vector<float> X0(X), X1(X), s0(side), s1(side), f0(floorRow), f1(floorRow);
            float sums0[3], sums1[3];
            OldRemoveBins(X0.data(), h, average.data(), s0.data(), f0.data(), s.g, s.c, s.r, sums0, taken);
            fm_hiss_remove_bins(X1.data(), h, average.data(), s1.data(), f1.data(), s.g, s.c, s.r, sums1);
            const auto where = [&] {
                return "g " + std::to_string(s.g) + " c " + std::to_string(s.c) + " r " + std::to_string(s.r) + " h " +
                       std::to_string(h);
            };
            ASSERT_EQ(testbits::FirstDifference(X0.data(), X1.data(), int(X0.size())), -1) << "bins, " << where();
            ASSERT_EQ(testbits::FirstDifference(s0.data(), s1.data(), h + 4), -1) << "estimate, " << where();
            ASSERT_EQ(testbits::FirstDifference(f0.data(), f1.data(), h + 4), -1) << "floor, " << where();
            ASSERT_EQ(testbits::FirstDifference(sums0, sums1, 3), -1) << "sums, " << where();
        }
    }
    EXPECT_GT(taken.silent, 0);
    EXPECT_GT(taken.leftOver, 0);
    EXPECT_GT(taken.rightOver, 0);
    EXPECT_GT(taken.common, 0);
}

// The sums run over rows of finite bins too (a NaN bin makes them NaN whatever the order).
TEST(FmHissLanes, SumsKeepTheBinOrderOnFiniteRows) {
    Branches taken;
    for (const int h : {5, 128, 129, 2048, 4096}) {
        std::vector<float> X = Bins(h, 31u + unsigned(h));
        for (float& v : X)
            if (std::isnan(v)) v = 1.5f;
        std::vector<float> average(h + 4), side(h + 4), floorRow(h + 4);
        OldBinEstimates(X.data(), h, average.data(), side.data(), floorRow.data(), taken);
        std::vector<float> X0(X), X1(X), s0(side), s1(side), f0(floorRow), f1(floorRow);
        float sums0[3], sums1[3];
        OldRemoveBins(X0.data(), h, average.data(), s0.data(), f0.data(), 4.0f, 3.0f, 0.8f, sums0, taken);
        fm_hiss_remove_bins(X1.data(), h, average.data(), s1.data(), f1.data(), 4.0f, 3.0f, 0.8f, sums1);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::isfinite(sums0[i])) << "h " << h;
            EXPECT_EQ(testbits::Bits(sums0[i]), testbits::Bits(sums1[i])) << "sum " << i << ", h " << h;
        }
        EXPECT_EQ(testbits::FirstDifference(X0.data(), X1.data(), int(X0.size())), -1) << "h " << h;
    }
}

}  // namespace
