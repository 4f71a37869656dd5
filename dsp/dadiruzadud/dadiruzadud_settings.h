#pragma once
// Settings record of the dadiruzadud, as the engine's settings object holds it. Read live; the
// interface writes it without a lock. The chain run reads the first three bytes.
#include <cstdint>

struct DaDiruzadudSettings {
    uint8_t enabled = 0;
    uint8_t preringingKillerOn = 1;
    uint8_t preringingKillerDiff = 0;  // output the removed part
    uint8_t testLeftOnly = 0;          // channels other than the first pass unprocessed (delayed)
    float volumeEffectStrength = 1.5f;  // 1 .. 3
};
