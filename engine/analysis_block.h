#pragma once
// The measurement area: blocks publish measurements into it, display parameters read them.
#include <cstdint>

#include "engine/aligned.h"

class OldSamples;

struct AnalysisBlock : AlignedNew<AnalysisBlock> {
    static constexpr int kStartValues = 40;
    static constexpr int kLevelHistory = 1024;

    struct Header {
        float baseSampleRate = 0.0f;
        float ringFillFraction = 0.0f;
        int32_t hop = 0;
        int32_t blockCount = 0;
        OldSamples* rings[13] = {};
    } header;
    float startValues[kStartValues];
    float levelHistory[kLevelHistory];
    float tail[3][2];

    // Clears the level histories and sets the start values to -1.0.
    void Init();
};
