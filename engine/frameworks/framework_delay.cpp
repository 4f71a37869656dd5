/*
 * Delays a channel in place by swapping each input sample with the oldest one in a ring L slots
 * long.
 */
#include "engine/frameworks/framework_delay.h"

#include <cmath>

void CollectDelayLine::Process(float* x, int32_t n, float delay, bool polarity) {
    if (!x || n <= 0 || !std::isfinite(delay)) return;
    const double l = std::trunc(double(delay) + 0.5);
    // Range-checked as a double, because casting an out-of-range value to int32_t is undefined.
    if (l < 0.0 || l > double(kLength - 1)) return;
    const int32_t L = static_cast<int32_t>(l);
    if (L == 0 && !polarity) return;
    int32_t i = index;
    if (i < 0 || i >= (L > 0 ? L : 1)) i = 0;
    const float sign = polarity ? -1.0f : 1.0f;
    for (int32_t k = 0; k < n; ++k) {
        const float out = samples[i];
        samples[i] = sign * x[k];
        x[k] = out;
        if (++i >= L) i = 0;
    }
    index = i;
}
