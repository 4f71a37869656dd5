#include <cmath>

#include "dsp/loudness/metering.h"

void Metering::Reset() {
    Audio::Reset();
    for (double& s : sums) s = 0.0;
    sumIndex = 0;
    sumCount = 0;
    sampleCount = 0;
    blockSum = 0.0;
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

void Metering::AddSample(float x) {
    if (!(x >= -32768.0f)) x = x != x ? 0.0f : -32768.0f;
    if (x > 32767.0f) x = 32767.0f;
    blockSum += double(x) * double(x);
    if (++sampleCount < 1024) return;
    sampleCount = 0;
    if (sumIndex < 0 || sumIndex >= kSums) sumIndex = 0;
    sums[sumIndex] = std::trunc(blockSum);
    blockSum = 0.0;
    if (++sumIndex >= kSums) sumIndex = 0;
    if (sumCount < kSums) ++sumCount;
}

void Metering::Clear() {
    for (double& s : sums) s = 0.0;
    sumIndex = 0;
    sumCount = 0;
    sampleCount = 0;
    blockSum = 0.0;
}
