/*
 * Computes two engine levels in which a NaN input ends at the floor, 0.1 or 0 dB.
 */
#include "settings/sync/clipper_levels.h"

#include <cmath>

float highs_gate_level(float t, float w) {
    const float level = ((3276.8f * t) * w) * 0.125f;
    return level >= 0.1f ? level : 0.1f;  // NaN fails the comparison too
}

float distortion_offset_db(float v) {
    const float base = v > 0.0f ? v : 0.0f;
    return std::log(1.0f + base) * 20.0f / 2.3025851f;
}
