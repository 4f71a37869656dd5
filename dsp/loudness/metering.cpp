#include <cmath>

#include "dsp/loudness/metering.h"

void Metering::Reset() {
    Audio::Reset();
    for (double& s : sums) s = 0.0;
    sumIndex = 0;
    sumCount = 0;
    sampleCount = 0;
}

float Metering::ReadLevel(float* fill) const {
    const int n = sumCount < 0 ? 0 : (sumCount > kSums ? kSums : sumCount);
    if (n == 0) return 0.0f;
    double total = 0.0;
    for (int i = 0; i < n; ++i) total += sums[i];
    if (fill) *fill = static_cast<float>(n) / static_cast<float>(kSums);
    if (!(total > 0.0)) return 0.0f;
    return static_cast<float>(std::sqrt(total / (static_cast<double>(n) * 1024.0)) / 5869.854);
}
