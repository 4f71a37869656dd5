#pragma once
// The settings record of the equalizer blocks (dsp/equalizer/equalizer_blocks.h).
#include <atomic>
#include <cstdint>

#include "dsp/equalizer/peq_data.h"
#include "platform/aligned.h"

// Settings record shared by every equalizer block of one user (the main equalizer, the sub-bass
// boost, the reverb's equalizer), in both chains.
struct EqualizerSettings : AlignedNew<EqualizerSettings> {
    EqualizerSettings();
    uint8_t on = 0;           // read by the chain runs
    uint8_t difference = 0;   // difference listening, read by the chain runs
    int32_t user_value = 0;   // the user's own field (location, reduction)
    float user_floats[3] = {1.0f, 1.0f, 1.0f};
    // Largest linear gain of the last gain update of any block on this record. Up to eight
    // blocks of both chains write it, so it is atomic.
    std::atomic<float> max_gain{1.0f};
    peq_data peq;
};
