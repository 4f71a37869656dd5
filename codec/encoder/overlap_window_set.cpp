#include "codec/encoder/overlap_window_set.h"

#include <algorithm>
#include <cmath>

#include "platform/vecmath.h"

namespace overlap_window {

namespace {

constexpr float kPi = float(M_PI);

// (0.5 (1 - cos x))^1.71 with every step rounded to single precision.
float raised(float x) { return std::pow(0.5f * (1.0f - std::cos(x)), kExponent); }

}  // namespace

float edge_scale(int32_t edge) {
    // The angle of sample k here is ((k + 0.5) / E) pi; the run-time argument (2k + 1) F of
    // raised_power reaches the same angle along another rounding path.
    const auto b = [edge](int32_t k) { return raised((float(k) + 0.5f) / float(edge) * kPi); };
    return 1.0f / (b(edge / 2 - 1) + b(edge / 2));
}

float power_step(int32_t edge) { return kPi * (1.0f / float(2 * edge)); }

float raised_power(int32_t j, float step) { return std::max(raised(float(2 * j + 1) * step), kPowerFloor); }

void fill_analysis(int32_t length, int32_t edge, float* analysis) {
    std::fill(analysis, analysis + length, 1.0f);
    for (int32_t i = 0; i < edge; ++i) {
        const float a = float(0.5 * (1.0 - std::cos((i + 0.5) * M_PI / edge)));
        analysis[i] = a;
        analysis[length - 1 - i] = a;
    }
}

void fill_combined(int32_t length, int32_t edge, float* combined) {
    std::fill(combined, combined + length, 1.0f);
    const float s = edge_scale(edge);
    const float step = power_step(edge);
    const int32_t half = edge / 2;
    const int32_t hop = length - edge;
    // The pow parts first: the rising one and, a period of the cosine on, its mirror (the argument
    // stays below 2 pi).
    for (int32_t k = 0; k < half; ++k) combined[k] = s * raised_power(k, step);
    for (int32_t k = length - half; k < length; ++k) combined[k] = s * raised_power(k - (length - 2 * edge), step);
    // The inner halves complement the pow values of the other edge, so overlapping edges add to one.
    for (int32_t k = half; k < edge; ++k) combined[k] = 1.0f - combined[k + hop];
    for (int32_t k = hop; k < hop + half; ++k) combined[k] = 1.0f - combined[k - hop];
}

void init(int32_t length, int32_t edge, float* analysis, float* synthesis, float* inverse_combined,
          float* inverse_analysis_squared, float* sum_analysis, float* sum_analysis_squared) {
    fill_analysis(length, edge, analysis);
    fill_combined(length, edge, synthesis);
    float sums[4] = {};
    float squares[4] = {};
    for (int32_t i = 0; i < length; ++i) {
        const float a = analysis[i];
        synthesis[i] = synthesis[i] * rcp_newton(a);
        inverse_combined[i] = rcp_newton(std::max(a * synthesis[i], kReciprocalFloor));
        inverse_analysis_squared[i] = rcp_newton(std::max(a * a, kReciprocalFloor));
        sums[i % 4] += a;
        squares[i % 4] += a * a;
    }
    *sum_analysis = (sums[0] + sums[2]) + (sums[1] + sums[3]);
    *sum_analysis_squared = (squares[0] + squares[2]) + (squares[1] + squares[3]);
}

}  // namespace overlap_window
