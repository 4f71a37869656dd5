#pragma once
// Equalizer curve record: the band values of a parametric equalizer and its response cache.
#include <cstdint>

#include "engine/aligned.h"

struct peq_data : AlignedNew<peq_data> {
    peq_data();
    peq_data(const peq_data&) = delete;
    peq_data& operator=(const peq_data&) = delete;

    static constexpr int kValues = 256;
    static constexpr int kCurveCache = 236;

    float values[kValues];
    int32_t intA = 1;
    int32_t intB = 0;
    int32_t intC = 12;
    uint8_t flag = 0;
    int32_t valueCount = kValues;
    int32_t marker = -1;
    float slope = 6.0f;
    int32_t markers[64];
    float curveCache[kCurveCache];
    // Edit detection: raised by the parameter on every change of a value.
    int32_t changeCounter = 0;
    // Copied together with the values.
    int32_t linkedInt = -2;
    void* linkedPtr = nullptr;
    float work[512];
    // Band table: ten levels, the two edge frequencies, one more level, ten widths and the group.
    struct BandTable {
        float levels[10];
        float lowFrequency;
        float highFrequency;
        float level11;
        float widths[10];
        float group[4];
    } bandTable;
    BandTable* table = nullptr;
};
