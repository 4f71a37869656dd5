#include "engine/tilt.h"

#include <algorithm>
#include <cmath>

void Tilt::Reset() {
    Audio::Reset();
    state[0] = 5.0f;
    state[1] = 5.0f;
    state[2] = 5.0f;
    state[3] = 0.5f;
    state[4] = 1.0f;
}

void Tilt::UpdateCoefficients() {
    const float first = rc.load(std::memory_order_relaxed);
    const float second = link.load(std::memory_order_relaxed) ? first : rc2.load(std::memory_order_relaxed);
    const float g1 = std::fabs(first) < 4.5f ? 1.0f / first : 0.0f;
    const float g2 = std::fabs(second) < 4.5f ? 1.0f / second : 0.0f;
    float combined;
    if (g1 > g2)
        combined = 1.0f / std::max(g1 - g2, 0.00001f);
    else
        combined = -1.0f / std::max(g2 - g1, 0.00001f);
    combinedRc.store(std::min(combined, 5.0f), std::memory_order_relaxed);
}
