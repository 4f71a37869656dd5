#include "dsp/kernels/blackman_harris.h"

#include <cmath>

void BlackmanHarris::ApplyWindow(float* buffer, int count, int) {
    if (!buffer || count <= 0) return;
    order = static_cast<int>(std::lround(std::log2(static_cast<double>(count))));
    if (count == 1) return;
    const double n1 = static_cast<double>(count - 1);
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < count; ++i) {
        const double x = 2.0 * kPi * i / n1;
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        buffer[i] = static_cast<float>(buffer[i] * w);
    }
}
