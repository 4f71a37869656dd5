#pragma once
// Settings record of the room reverb (dsp/reverb/reverb.h), held by the settings object.
#include <cstdint>

#include "dsp/equalizer/peq_data.h"

// Roles in the reverb's build: collectImmediately = cell order (0: nearest cells first, else
// stored order) and the kernel mode; micDistance = path scale e of the reference distance;
// shape 1 = plate (a two-dimensional room, 1/r spreading), else a room (1/r^2); room = the sizes;
// microphone = listener and source = source positions as fractions of the sizes;
// wallReflectiveness = amplitude factor per reflection; wallRoughness = jitter of the image
// distances; wet = level of the reverberated difference; computedDistance = the last image
// distance the build computed (written by the block).
struct ReverbSettings {
    uint8_t on = 0, diff = 0, collectImmediately = 0;
    float micDistance = 0.5f;
    int32_t shape = 0;
    float room[3] = {15.0f, 10.0f, 2.5f};
    float source[3] = {0.75f, 0.5f, 0.5f};
    float microphone[3] = {0.5f, 0.5f, 0.5f};
    float wallReflectiveness = 0.7f, wallRoughness = 0.0001f, wet = 0.5f;
    float computedDistance = 0.0f;
    uint8_t equalizerOn = 0;
    peq_data peq;
};
