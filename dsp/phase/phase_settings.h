#pragma once
// The settings records of the phase blocks: the rotator, its low-latency form and the phase
// equalizer. The engine's audio settings hold one of each; the blocks of both chains read them.
#include <cstdint>

#include "dsp/equalizer/peq_data.h"

// The rotator's settings record (written by the interface threads without a lock).
struct PhaseRotationSettings {
    uint8_t enabled = 0;
    float startFreq = 700.0f;   // Hz, 0 .. 5,000
    float startSpeed = 1400.0f; // Hz, 0 .. 5,000
    float rotations = 4.0f;     // 0 .. 8
    float smoothness = 0.98f;   // 0.9 .. 1
};

// Settings of the low-latency rotator: samples of look-ahead (its latency) and look-back.
struct PhaseRotationIIRSettings {
    int32_t lookAhead = 32;  // 0 .. 100
    int32_t lookBack = 128;  // 0 .. 400
};

// The phase equalizer's settings record, shared by the blocks of both chains (written by the
// interface threads without a lock; the block tolerates a value changing between two calls).
struct PhaseEqualizerSettings {
    PhaseEqualizerSettings() { peq.SetUse(PeqUse::kPhaseEqualizer); }
    uint8_t on = 0;
    peq_data peq;                  // the delay curve, in ms (0 to 60)
    uint8_t forceTraditional = 0;  // run the FIR in its direct form (a test path)
    float lookaheadQuality = 1.0f; // 0 .. 2: look-ahead before the earliest arrival, x 16 samples
    float lookaheadSlope = 0.5f;   // 0 .. 1: share of the look-ahead that fades in
};
