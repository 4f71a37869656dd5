#include "platform/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The processor's documented bound for both estimates.
constexpr double kEstimateBound = 1.5 / 4096.0;
// One Newton step leaves the squared estimate error (at most 1.3e-7 for the reciprocal, 1.5 times
// that, 2.0e-7, for the reciprocal square root) plus the rounding of its float operations (three
// that count, 3 u = 1.8e-7): 3.8e-7 at worst on any processor within the documented estimate bound.
// The code has no FMA to contract (SSE2 only), so the figure holds for every build.
constexpr double kNewtonBound = 5e-7;

float from_bits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double rel(double got, double want) { return std::abs(got - want) / std::abs(want); }

struct Worst {
    double rcp_est = 0, rcp_nr = 0, rsqrt_est = 0, rsqrt_nr = 0;
};

void check(float a, Worst& w) {
    const double r = 1.0 / double(a);
    w.rcp_est = std::max(w.rcp_est, rel(rcp_estimate(a), r));
    w.rcp_nr = std::max(w.rcp_nr, rel(rcp_newton(a), r));
    if (a > 0) {
        const double s = 1.0 / std::sqrt(double(a));
        w.rsqrt_est = std::max(w.rsqrt_est, rel(rsqrt_estimate(a), s));
        w.rsqrt_nr = std::max(w.rsqrt_nr, rel(rsqrt_newton(a), s));
    }
}

TEST(VecMath, EveryFloatInOneToFourIsWithinTheBounds) {
    // [1, 4) holds every mantissa with both exponent parities, all the estimates look at.
    Worst w;
    const uint32_t first = 0x3F800000u, last = 0x40800000u;
    for (uint32_t bits = first; bits < last; ++bits) check(from_bits(bits), w);
    EXPECT_LE(w.rcp_est, kEstimateBound);
    EXPECT_LE(w.rsqrt_est, kEstimateBound);
    EXPECT_LE(w.rcp_nr, kNewtonBound);
    EXPECT_LE(w.rsqrt_nr, kNewtonBound);
    // The step must really refine: far better than the estimate, and the estimate no better
    // than about 12 bits (it is an estimate, not a division).
    EXPECT_LT(w.rcp_nr, w.rcp_est / 100);
    EXPECT_LT(w.rsqrt_nr, w.rsqrt_est / 100);
    EXPECT_GT(w.rcp_est, 1e-5);
    EXPECT_GT(w.rsqrt_est, 1e-5);
}

TEST(VecMath, WideRangeOfMagnitudesAndSigns) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> exponent(-37.0, 37.0);
    Worst w;
    for (int i = 0; i < 100000; ++i) {
        const float a = float(std::pow(10.0, exponent(gen)));
        check(a, w);
        check(-a, w);  // reciprocal of negative values
    }
    EXPECT_LE(w.rcp_est, kEstimateBound);
    EXPECT_LE(w.rcp_nr, kNewtonBound);
    EXPECT_LE(w.rsqrt_est, kEstimateBound);
    EXPECT_LE(w.rsqrt_nr, kNewtonBound);
}

TEST(VecMath, FourLaneFormsMatchTheScalarFormsLaneByLane) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> d(1e-3f, 1e3f);
    for (int i = 0; i < 1000; ++i) {
        alignas(16) float a[4] = {d(gen), d(gen), d(gen), d(gen)};
        alignas(16) float o[4][4];
        const __m128 v = _mm_load_ps(a);
        _mm_store_ps(o[0], rcp_estimate_ps(v));
        _mm_store_ps(o[1], rcp_newton_ps(v));
        _mm_store_ps(o[2], rsqrt_estimate_ps(v));
        _mm_store_ps(o[3], rsqrt_newton_ps(v));
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(o[0][k], rcp_estimate(a[k]));
            ASSERT_EQ(o[1][k], rcp_newton(a[k]));
            ASSERT_EQ(o[2][k], rsqrt_estimate(a[k]));
            ASSERT_EQ(o[3][k], rsqrt_newton(a[k]));
        }
    }
}

#ifdef ORLAVEX_ESTIMATE_SKEW
// A build with moved estimates proves the tests' bounds only if every estimate really sits at the
// full documented error, on its pattern's side: within the rounding to float (one unit, 2^-23)
// of the bound, never past it.
TEST(VecMath, MovedEstimatesSitAtTheFullErrorOnTheirPatternsSide) {
    const int pattern = ORLAVEX_ESTIMATE_SKEW;  // 1 low, 2 high, 3 mixed, 4 opposite
    for (uint32_t bits = 0x3F800000u; bits < 0x40800000u; bits += 997) {
        const float a = from_bits(bits);
        const int mixed = (bits & 1u) ? 1 : -1;
        const int rcp_side = pattern == 1 ? -1 : pattern == 2 ? 1 : pattern == 3 ? mixed : -1;
        const int rsqrt_side = pattern == 1 ? -1 : pattern == 2 ? 1 : pattern == 3 ? mixed : 1;
        const double r = 1.0 / double(a), s = 1.0 / std::sqrt(double(a));
        const double rcp_moved = rcp_side * (rcp_estimate(a) - r) / r;
        const double rsqrt_moved = rsqrt_side * (rsqrt_estimate(a) - s) / s;
        ASSERT_GE(rcp_moved, kEstimateBound - 0x1p-22) << a;
        ASSERT_LE(rcp_moved, kEstimateBound) << a;
        ASSERT_GE(rsqrt_moved, kEstimateBound - 0x1p-22) << a;
        ASSERT_LE(rsqrt_moved, kEstimateBound) << a;
    }
}
#endif

TEST(VecMath, ZeroGivesInfinityRawAndNanAfterTheStep) {
    EXPECT_TRUE(std::isinf(rcp_estimate(0.0f)));
    EXPECT_TRUE(std::isinf(rsqrt_estimate(0.0f)));
    EXPECT_TRUE(std::isnan(rcp_newton(0.0f)));
    EXPECT_TRUE(std::isnan(rsqrt_newton(0.0f)));
    // With the small offset callers add, the result is large and finite.
    EXPECT_TRUE(std::isfinite(rcp_newton(0.0f + 1e-8f)));
    EXPECT_NEAR(rcp_newton(1e-8f), 1e8, 1e8 * kNewtonBound);
}

}  // namespace
