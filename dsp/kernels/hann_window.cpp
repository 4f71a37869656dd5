/*
 * Builds frame windows from raised cosines sampled at half steps (2i + 1), which makes them
 * symmetric about the frame centre. The functions keep no state, and the floor holds values above
 * zero because callers divide by windows made from them.
 */
#include "dsp/kernels/hann_window.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kFloor = 1e-13;
}  // namespace

void make_hann_window(float* dest, int N, int a, bool squared) {
    if (!dest || N < 1) return;
    if (squared) {
        for (int i = 0; i < N; ++i) {
            const double v = std::max(0.5 * (1.0 - std::cos((2.0 * i + 1.0) * kPi / N)), kFloor);
            dest[i] = static_cast<float>(v * v);
        }
        return;
    }
    int c = a / 2;
    // Two edges of 2c samples must fit into N, hence the limit of N / 4.
    if (c > N / 4) c = N / 4;
    for (int i = 0; i < N; ++i) dest[i] = 1.0f;
    if (c < 1) return;
    auto p = [c](int i) {
        return std::max(std::pow(0.5 * (1.0 - std::cos((2.0 * i + 1.0) * kPi / (4.0 * c))), 1.71), kFloor);
    };
    // Scales the curve so that its samples on either side of the edge's midpoint add up to 1.0;
    // the complemented inner half then joins the outer half without a step.
    const double e = 1.0 / (p(c - 1) + p(c));
    for (int i = 0; i < c; ++i) dest[i] = static_cast<float>(e * p(i));
    for (int i = 0; i < c; ++i) dest[N - c + i] = static_cast<float>(e * p(3 * c + i));
    // The inner halves of both edges complement the outer halves of the other edge.
    for (int i = 0; i < c; ++i) dest[2 * c - 1 - i] = 1.0f - dest[N - 1 - i];
    // Reads the outer rising edge, so that has to be filled first.
    for (int i = 0; i < c; ++i) dest[N - 2 * c + i] = 1.0f - dest[i];
}

void make_tapered_window(float* dest, int N, int a) {
    if (!dest || N < 1) return;
    if (a > N / 2) a = N / 2;
    if (a < 0) a = 0;
    for (int i = 0; i < N; ++i) dest[i] = 1.0f;
    for (int i = 0; i < a; ++i) {
        const float v = static_cast<float>(std::max(0.5 * (1.0 - std::cos((2.0 * i + 1.0) * kPi / (2.0 * a))), kFloor));
        dest[i] = v;
        dest[N - 1 - i] = v;
    }
}
