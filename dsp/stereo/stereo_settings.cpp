/*
 * Loads one of four parameter rows into the settings record and sets the remaining controls to
 * fixed values, so the result does not depend on what was set before.
 */
#include "dsp/stereo/stereo_settings.h"

void StereoSettings::ApplyPreset(int mode) {
    struct Row {
        float amplifier, width, maxAngle, strength, filterStart, filterEnd;
    };
    // A strength of -1 is a mark that ResolveStrength later replaces: with maxAngle 0.5, as in the
    // third row, it becomes 0.75.
    static constexpr Row kRows[4] = {
        {1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 0.5f, -1.0f, 0.0f, 0.0f},
        // 8/9 as the settings have always stored it.
        {0.5f, 0.5f, 0.888889f, -1.0f, 1000.0f, 1400.0f},
    };
    // Must come before the table lookup; presetMode then stores 0, not the number passed in.
    if (mode < 0 || mode > 3) mode = 0;
    const Row& r = kRows[mode];
    azimuthEnabled = enabled = boostEnabled = fixPhaseOn = diff = 0;
    centerBass = centerBassAtFrequency = equalLevels = phaseFixEnabled = lminREnabled = 0;
    amplifier = r.amplifier;
    width = r.width;
    maxAngle = r.maxAngle;
    strength = r.strength;
    filterStart = r.filterStart;
    filterEnd = r.filterEnd;
    shift = 0.0f;
    stereoOnly = 0.0f;
    centerBassFrequency = 70.0f;
    limitAzimuth = 60.0f;
    azimuthChangeSpeed = 0.2f;
    phaseFixGoodThreshold = 0.4f;
    phaseFixBadThreshold = 155.0f;
    phaseFixReleaseTime = 1.0f;
    phaseFixEngageTime = 5.0f;
    phaseFixStep = 0.05f;
    lminRPhase = 0.25f;
    lminRBoost = 1.2589254f;
    presetMode = mode;
}
