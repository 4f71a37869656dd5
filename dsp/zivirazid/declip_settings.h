#pragma once
// Settings records of the zivirazid (declipper) and the dequantizer, as the engine's settings
// object holds them. Read live by the blocks; the interface threads write them without a lock.
#include <cstdint>

struct ZivirazidSettings {
    uint8_t on = 0;
    uint8_t analogInput = 0;
    float maxRestoredPeak = 4.0f;  // a gain, 1 .. 8
    float quality = 25.0f;         // 1 .. 40
    float stepReduction = 0.87f;   // 0 .. 0.98
    float maxDistortion = 0.11f;   // 0.01 .. 0.25
    float marginDefinitely = 0.97f, marginLikely = 0.8f, marginMaybe = 0.67f;
    float notClippedIfBelow = 1020.0f;  // sample level
    uint8_t onlyIfTiltFound = 1;
    float straightLineMargin = 0.45f;
    float clippedIfBelowShortTermMargin = 0.27f;
    uint8_t clippedIfBelowShortTermOn = 1;
    uint8_t doNotAllowPeaksLower = 0;
    float notIfNotNeededStrength = 1.0f, notIfNotNeededStrengthMore = 1.0f;
    float percentageToRemove = 0.31f, percentageToRemoveShort = 0.62f;
    float defaultCenterTilt = 0.0f, tiltMaximumMotion = 0.0277778f;
    uint8_t tiltLevelDetection = 1;
    float tiltMinimumLevel = -0.25f, tiltMaximumLevel = 0.25f;
    uint8_t histogramSymmetrical = 0;
    int32_t declipIf = 3;  // 1 short term, 2 long term, 3 either, 4 both
    float declipIfLongMargin = 0.92f;
    uint8_t adjustLikely = 1, adjustMaybe = 1;
    float allowAddDynamics = 1.0f;         // static, a gain 1 .. 4
    float allowAddDynamicsDynamic = 1.0f;  // 0 .. 1
    float veilNormalDownspeed = 0.44f, veilAfterSpikeDownspeed = 1.16f;  // dB/ms
    float veilReductionTime = 1.62f;                                      // ms
    float veilMargin = 0.9f;
    uint8_t mp3 = 1;
    float mp3Margin = 0.925f;
    int32_t mp3MarginSamples = 1;
};

struct DequantizerSettings {
    uint8_t on = 0;
    float quality = 0.8f, stepReduction = 0.71f;
    float bits = 16.0f;  // 1 .. 20; the block takes fractions too
    float maxReductionMultiplier = 2.0f, reductionStartMultiplier = 1.0f;
    int32_t sizes = 2;  // 0 big only, 1 big and intermediate, 2 all
};
