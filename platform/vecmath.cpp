// The estimates of a build configured with ORLAVEX_ESTIMATE_SKEW (a test build only; see
// vecmath.h): the exact value, computed in double, moved by the full documented error of
// 1.5 * 2^-12 and rounded to float, never past that bound. The side it is moved to:
//   1 low: below the exact value;  2 high: above it;
//   3 mixed: taken from the input's lowest mantissa bit, so neighbouring inputs err opposite ways;
//   4 opposite: the reciprocal low, the reciprocal square root high.
// The special values are the instructions' own: zero and denormal inputs give infinity of their
// sign, infinity gives zero, a reciprocal below the smallest normal float is flushed to zero, the
// square root of a negative input is NaN, and NaN stays NaN.
#ifdef ORLAVEX_ESTIMATE_SKEW

#include "platform/vecmath.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kError = 1.5 / 4096.0;

int side(float a, bool root) {
    static_assert(ORLAVEX_ESTIMATE_SKEW >= 1 && ORLAVEX_ESTIMATE_SKEW <= 4, "skew: 1 to 4");
    if (ORLAVEX_ESTIMATE_SKEW == 1) return -1;
    if (ORLAVEX_ESTIMATE_SKEW == 2) return 1;
    if (ORLAVEX_ESTIMATE_SKEW == 4) return root ? 1 : -1;
    uint32_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    return (bits & 1u) ? 1 : -1;
}

// The exact value e (finite, not zero) moved to side s; a rounding that would end past the bound
// steps back one unit towards e.
float moved(double e, int s) {
    float f = float(e * (1.0 + s * kError));
    if (std::fabs(double(f) - e) > kError * std::fabs(e)) f = std::nextafter(f, float(e));
    return f;
}

}  // namespace

float skewed_rcp(float a) {
    if (std::isnan(a)) return a + a;
    if (std::fabs(a) < FLT_MIN) return std::copysign(std::numeric_limits<float>::infinity(), a);
    if (std::isinf(a)) return std::copysign(0.0f, a);
    const float f = moved(1.0 / double(a), side(a, false));
    return std::fabs(f) < FLT_MIN ? std::copysign(0.0f, a) : f;
}

float skewed_rsqrt(float a) {
    if (std::isnan(a)) return a + a;
    if (std::fabs(a) < FLT_MIN) return std::copysign(std::numeric_limits<float>::infinity(), a);
    if (a < 0.0f) return -std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(a)) return 0.0f;
    return moved(1.0 / std::sqrt(double(a)), side(a, true));
}

#endif
