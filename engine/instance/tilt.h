#pragma once
// Tilt correction: undoes the sag of up to two RC high-passes (a sound card's output coupling,
// cables, a transmitter) sample by sample on one or two channels, without latency.
//
// Each active stage is the first-order section Y/X = (1 - a(1 - b) z^-1) / (1 - a z^-1); with
// fade speed 0 its pole sits at 1 and it is the exact inverse of an RC high-pass of time constant
// K, a larger fade speed lets the stored bass leak away. Time constants are seconds, signed;
// magnitudes above 4.5 s switch a stage off.
//
// The settings passes write the setting fields from the model's thread and the tilt setting's
// label derives the combined time constant on the interface thread, so those fields are atomics;
// the processing thread picks them up at its next Update. The filter state and coefficients
// belong to the processing thread.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class Tilt : public AlignedNew<Tilt>, public Audio {
public:
    static constexpr float kOff = 5.0f;
    static constexpr float kActiveLimit = 4.5f;

    Tilt() { Tilt::Reset(); }
    // Off, link on, fade speed 0.5, every state and coefficient cleared: the block passes
    // samples through unchanged until Update installs new coefficients.
    void Reset() override;
    // combined rc from rc and the second time constant (rc when linked, else rc2): at most 5 s;
    // -100000 when the two are equal or both off.
    void UpdateCoefficients();
    // Clears non-finite or huge states, recomputes combined rc and the coefficients from rc, rc2,
    // link, fade speed and sampleRate. Run after any change of those.
    void Update();
    // Corrects one sample of channel 0 or 1; other channel indexes pass unchanged.
    float ProcessSample(int channel, float x);

    // Settings (written by the settings passes; picked up by the next Update).
    std::atomic<float> rc{kOff};
    std::atomic<float> combinedRc{kOff};
    std::atomic<float> rc2{kOff};
    std::atomic<bool> link{true};
    std::atomic<float> fadeSpeed{0.5f};
    float sampleRate = 48000.0f;  // set by the owner before Update
    // Filter state per channel.
    double s1[2] = {0, 0};
    double s1b[2] = {0, 0};
    double s2[2] = {0, 0};
    double s2b[2] = {0, 0};
    double a1 = 1.0, b1 = 0.0;
    double a2 = 0.0, b2 = 0.0;
    float fade = 0.5f;  // the fade speed the coefficients were made with
    float fastState[2] = {0, 0};
    float fastPole = 0.0f, fastWeight = 0.0f;
    bool fastPath = true;

    static constexpr const char* kNanMessage = "TILT: GOT NAN INPUT.";

    // Stage coefficients of one active stage (exposed for the tests).
    static void StageCoefficients(float t, double fs, float fade, double& a, double& b);
};
