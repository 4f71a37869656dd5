#pragma once
// Settings of one compressor stage of the Compressor2 kind.
#include <cstdint>

#include "engine/aligned.h"

struct BandRecord;

struct Compressor2Settings : AlignedNew<Compressor2Settings> {
    uint8_t head[2] = {0, 0};
    uint8_t firstFlag = 0;
    uint8_t mode1 = 0;
    uint8_t mode2 = 0;
    uint8_t flagBetween = 0;  // between the second and the third mode byte
    uint8_t mode3 = 0;
    uint8_t flagAfter = 0;    // after the third mode byte
    // Levels and speeds.
    float level = 0.0f;
    float value = 0.0f;
    int32_t count = 0;
    float releaseHold = 0.0f;
    float value2 = 0.0f;
    float limitSpeed = 0.0f;
    float maxAttackSpeed = 0.0f;
    float exponentialRelease = 0.0f;
    BandRecord* band = nullptr;

    // Fills the defaults selected by the three mode bytes; keeps the head, the mode bytes,
    // the flags and the band record.
    void Reset();
    // Clears every field.
    void Clear();
};
