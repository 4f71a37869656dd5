#pragma once
// Settings record of the FM stereo hiss removal, as the engine's settings object holds it (one
// record, shared by the block of each framework). Read live; the interface writes it unlocked.
#include <cstdint>

struct FmHissSettings {
    uint8_t on = 0;
    uint8_t diff = 0;              // the chain gets input minus output
    float medianPosition = 25.0f;  // %, 0 .. 100: the percentile of the side estimates taken as the hiss level
    float maxMultiplier = 2.0f;    // 0 .. 5
    float reduction = 150.0f;      // %, 0 .. 300
    float delay = 2.5f;            // s, 0 .. 10: the history of frame levels
    float medianDelay = 7.5f;      // %, 0 .. 100: the percentile of the history
};
