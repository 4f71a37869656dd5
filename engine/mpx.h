#pragma once
// Per-output stereo-multiplex block.
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

class LowpassStream;

class Mpx : public AlignedNew<Mpx>, public Audio {
public:
    static constexpr int kGainTable = 24576;

    // word0, word1: the block's work-context words; streamWord0: the stream's first word;
    // fftRecord: the FFT/settings record; lastRecord: the further record (the codec link or null).
    Mpx(void* word0, void* word1, void* streamWord0, void* fftRecord, void* lastRecord);
    ~Mpx() override;
    Mpx(const Mpx&) = delete;
    Mpx& operator=(const Mpx&) = delete;

    // Block reset: base reset, state bytes and counters to their start values, rings cleared.
    void Reset() override;

    void* fftRecord = nullptr;
    float level = 0.0f;
    int32_t index = 0;
    float levelPair[2] = {0.0f, 0.0f};
    int64_t position = 0;
    float level2 = 0.0f;
    int32_t index2 = 0;
    float gainTable[kGainTable];
    LowpassStream* stream = nullptr;  // owned
    void* lastRecord = nullptr;
    int32_t counters[2] = {0, 0};
    uint8_t stateBytes[4] = {0, 0, 0, 0};
};
