#pragma once
// Settings record of the de-reverberation (one for the main instance, one for the microphone
// instance), as the engine's settings object holds it. Read live; the interface writes it
// without a lock.
#include <cstdint>

#include "dsp/equalizer/peq_data.h"

struct DeReverbSettings {
    uint8_t enabled = 0;
    uint8_t diff = 0;             // the chain gets input minus output
    float reverbLevel = 0.125f;   // share of each new peak that the tail envelope follows
    float fadeMs = 300.0f;        // ms per 6 dB of the tail envelope, 0 .. 2000
    peq_data peq;                 // the curve record kept with the settings
};
