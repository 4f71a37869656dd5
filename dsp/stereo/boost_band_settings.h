#pragma once
// The stereo boost's band record, shaped like the band records of the multiband blocks. Per-band
// arrays have six entries; the boost reads entries 1 .. 5. The chain run fills the floor, decay
// and attack entries and the values copied from the eleven-band multiband's record before every
// call; the rest keeps its defaults.
#include <cstdint>

struct BoostBandSettings {
    uint16_t reserved = 0;
    float floor[6] = {};         // level floor F of the band followers; 0 leaves the boost neutral
    float decay[6] = {};         // per-sample follower decay D
    float attack[6] = {};        // attack coefficient C
    float fourth[6] = {};        // not read by the boost
    uint8_t gainsFromTable = 0;  // 0: every band gain is 1
    uint8_t secondGains = 0;     // not read while gainsFromTable is 0
    float limiter = 1.0f;        // copied from the multiband record; not read by the boost
    float three[3] = {};         // not read by the boost
    uint8_t lowpass[3] = {};     // band-limiting low-pass switches
    float lowpassFrequency = 24000.0f;
    uint8_t active = 1;          // the boost runs in bands 2 .. 5
    float strength = 1.0f;       // S, floored at 0.001 where it is used
    float maxIncrease = 3.0f;    // X; negative: no limit
    float multiply = 1.0f;       // Y
    uint8_t notBelowOriginal = 1;
    uint8_t shapeVariant = 0;    // 0: raised-cosine band edges
    uint8_t spareSwitch = 1;
    float spare[2] = {};
    float layoutValues[5] = {};  // a change forces a new band layout
    float bandGains[7] = {};     // used only with gainsFromTable
    int32_t counts[2] = {};

    BoostBandSettings() { SetDefaults(); }
    // The defaults: decay 5e-05, attack 0.03, fourth 1.5, three values 2.5, 1.0, 0, the switches
    // as above, band gains 1.0, counts 4 and 7, floor 0.
    void SetDefaults();
};
