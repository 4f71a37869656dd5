#pragma once
// Settings record of one stereo image block (Stereo). Four live in the audio settings object
// (input correction, stereo image, multipath stereo, streaming stereo); each chain owns one more
// for its mono fold. The parameters write single fields; the block reads them on every frame.
//
// The groups of the audio settings object used other names for the same fields before they
// became this one record: on = streaming `on`; diff = the listen-difference bytes (phase filters,
// multipath and streaming diff); maxAngle = `maxPhase` of the input correction; strength =
// `maxPhaseTo0`; amplifier = streaming `phaseReduced`; width = streaming `separationReduced`;
// centerBassAtFrequency = `monoBass`; centerBassFrequency = `monoBassUpTo`; filterStart =
// `normalBelow`; filterEnd = `noneAbove`; lminRBoost = the former loose `StereoLminRBoost`.
#include <cstdint>

struct StereoSettings {
    uint8_t azimuthEnabled = 0;  // azimuth correction (input correction record)
    uint8_t enabled = 0;         // with fixPhaseOn, selects the phase limiter values below
    uint8_t boostEnabled = 0;    // read by the chain run (stereo boost)
    uint8_t fixPhaseOn = 0;      // phase limiting; also the band-process flag of the first block
    uint8_t diff = 0;            // listen to the difference (read by the chain run)
    float amplifier = 1.0f;      // phase-difference multiplier; 1 = neutral
    float width = 1.0f;          // level-difference multiplier; 1 = neutral
    float shift = 0.0f;          // rotation of the right channel in half turns (1 = 180 degrees)
    float maxAngle = 1.0f;       // phase limiter
    float strength = -1.0f;      // phase limiter; negative: (maxAngle + 1) / 2
    float stereoOnly = 0.0f;     // > 0 removes, < 0 equalises the common level
    uint8_t centerBass = 0;             // phase-centres the lowest bins (200 .. 400 Hz ramp)
    uint8_t centerBassAtFrequency = 0;  // the same from centerBassFrequency, with a mono fold
    float centerBassFrequency = 70.0f;  // Hz
    float limitAzimuth = 60.0f;         // largest azimuth correction
    float azimuthChangeSpeed = 0.2f;    // azimuth tracking speed and leak
    float filterStart = 0.0f;           // Hz; no processing below
    float filterEnd = 0.0f;             // Hz; full processing above
    uint8_t equalLevels = 0;            // both channels get the louder magnitude per bin
    int32_t presetMode = 0;             // the mode ApplyPreset last applied (0 .. 3); the record type
    uint8_t chainFlag = 0;              // 1 in a chain's own record
    uint8_t phaseFixEnabled = 0;        // automatic polarity fix
    float phaseFixGoodThreshold = 0.4f;   // phase measure below it counts as good
    float phaseFixBadThreshold = 155.0f;  // degrees; compared as threshold / 180
    float phaseFixReleaseTime = 1.0f;     // s of good programme that release a full fix
    float phaseFixEngageTime = 5.0f;      // s of bad programme that start a fix
    float phaseFixStep = 0.05f;           // change of the fix state per frame
    uint8_t lminREnabled = 0;             // L-R processing (Stereo::RotateSpectrum)
    float lminRPhase = 0.25f;             // half turns
    float lminRBoost = 1.2589254f;        // linear gain of L-R (+2 dB)

    // Fills every field from mode (0: neutral, 1: mono, 2: multipath, 3: streaming; others
    // count as 0) and stores the mode; every switch goes off. The chain flag is kept.
    void ApplyPreset(int mode);
    // The phase limiter's strength as a value of 0 .. 1: a negative mark becomes the value it
    // stands for, (maxAngle + 1) / 2.
    void ResolveStrength() {
        if (strength < 0.0f) strength = 0.5f * (maxAngle + 1.0f);
    }
};
