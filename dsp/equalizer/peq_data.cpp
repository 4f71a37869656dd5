/*
 * Gives a new equalizer record a flat 0 dB curve, default band settings and an empty consumer
 * cache, then adapts its range, combine mode and point count to its use.
 */
#include "dsp/equalizer/peq_data.h"

peq_data::peq_data() {
    for (float& v : values) v = 0.0f;
    for (int32_t& m : markers) m = -1;
    for (float& c : curveCache) c = -1.0f;
    for (float& w : work) w = 0.0f;
    for (float& f : bandTable.frequencies) f = 10.0f;
    bandTable.lowFrequency = 16.0f;
    bandTable.highFrequency = 16000.0f;
    bandTable.slopeFrequency = 10.0f;
    for (float& q : bandTable.q) q = 1.0f;
    bandTable.group[0] = 0.5f;
    bandTable.group[1] = 0.5f;
    bandTable.group[2] = 1.0f;
    bandTable.group[3] = 6.0f;
    // Points into this same object, so a member-wise copy would still follow the source's
    // settings; hence the deleted copy operations.
    table = &bandTable;
    for (int s = 0; s < kSlots; ++s) {
        // No real FFT size is -1 and changeCounter starts at 1, so an unused slot cannot pass for
        // current.
        slotSize[s] = -1;
        slotCounter[s] = -1;
        slotOwner[s] = nullptr;
        slotKey[s] = 0;
    }
}

// Touches neither the points nor changeCounter.
void peq_data::SetUse(PeqUse use) {
    switch (use) {
        case PeqUse::kEqualizer:
            combineMode = 1;
            intC = 9;
            valueCount = kValues;
            break;
        case PeqUse::kEmphasis:
            combineMode = -1;
            intC = 12;
            valueCount = kValues;
            break;
        case PeqUse::kDistortionCurve:
            combineMode = -1;
            intC = 12;
            valueCount = 64;
            break;
        case PeqUse::kPhaseEqualizer:
            combineMode = 0;
            intC = 60;
            valueCount = kValues;
            break;
        case PeqUse::kOther:
            combineMode = -2;
            intC = 12;
            valueCount = kValues;
            break;
    }
}
