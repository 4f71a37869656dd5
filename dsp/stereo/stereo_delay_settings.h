#pragma once
// Settings record of the stereo delay block (dsp/stereo/stereo_delay.h).
#include <cstdint>

// The block's settings record (the settings object's stereo delay record, written by the
// settings passes between blocks). Roles of the fields in the frame step:
//   delayMs: delay of the difference; flipPhase: difference taken as R - L (with delayMs > 0);
//   level: depth (scales the fast/slow ratios and the output gain);
//   limitBelow, stopIfWider: lower and upper width limits (threshold, threshold_top);
//   nothingBelow: floor level of the envelopes and the ratio; lookAheadMs: gain look-ahead;
//   peakAttack, peakRelease: fast follower coefficients; secondarySpeedUp: the slow followers'
//   exponent; attenuationAttack, attenuationRelease, switchOffSpeed: bases of the three step
//   tables; highpassFrom/To: high-pass ramp; lowpassFrom/To, lowpassEndLevel: high shelf ramp
//   and its gain; peakDrop: activity decay; attack: level rate; release: hold decay;
//   relativeRelease: hold factor; speedUp: activity scale; volumeEffect: modulation depth;
//   contrastSum, contrastDiff: mid and side weights; method1Release: modulation decay;
//   replaceSide: the channels are rebuilt from sum/2 +- the processed difference.
struct StereoDelaySettings {
    uint8_t on = 0, diff = 0;
    float delayMs = 10.0f, level = 1.0f, limitBelow = 0.5f, stopIfWider = 0.66f, nothingBelow = 0.02f,
          lookAheadMs = 2.0f;
    uint8_t flipPhase = 1;
    float switchOffSpeed = 0.000014f, peakAttack = 0.1f, peakRelease = 0.00005f;
    float attenuationAttack = 0.01f, attenuationRelease = 0.001f, secondarySpeedUp = 16.0f;
    float highpassFrom = 40.0f, highpassTo = 200.0f, lowpassFrom = 10000.0f, lowpassTo = 20000.0f,
          lowpassEndLevel = 0.0f;
    float peakDrop = 0.001f, attack = 0.02f, release = 0.0008f, relativeRelease = 0.5f, speedUp = 1.0f;
    float volumeEffect = 0.75f, contrastSum = 1.3f, contrastDiff = 2.5f, method1Release = 0.00004f;
    uint8_t replaceSide = 0;
};
