#pragma once
#include <cstdint>

// The FM calibration settings record (written by the interface threads without a lock).
struct FmCalibrationSettings {
    static constexpr int kPoints = 19;
    float phase[kPoints + 1] = {};  // [j], j = 1 .. 19: phase correction as a fraction of pi (-0.25 .. 0.25)
    float gain[kPoints + 1] = {};   // [j], j = 1 .. 19: linear gain
    int32_t testIndex = 0;          // the point under test, or -1, -2, -3 with test mode -1
    int32_t testMode = 0;           // 0 none, 1 volume test, 2 .. 5 phase tests, -1 stereo tests
    int32_t toneWaveform = 0;       // 0 sine, 1 square, 2 band-limited square, 3 .. 8 fixed sines,
                                    // 9 and 10 sawtooth tones, 11 and 12 sweeps
    uint8_t toneOn = 0;
    float toneFrequency = 400.0f;   // Hz, 0 .. 80,000
    FmCalibrationSettings() {
        for (int j = 0; j <= kPoints; ++j) gain[j] = 1.0f;
    }
};
