#pragma once
// Base of every processing block: frame-streaming defaults, reset, scratch attachment.
#include <cstdint>

#include "engine/aligned.h"

class Audio {
public:
    Audio();
    virtual ~Audio();
    // Clears the crossfade count, the streaming flag and two further state words.
    virtual void Reset();
    // Does nothing in the base.
    virtual void EmptyHook();
    // One frame of the block's processing; nothing in the base.
    virtual void ProcessFrame();

    // Stores the two words of a chain work context: the block's spectrum area and its work buffers.
    void AttachScratch(void* word0, void* word1);
    // Sets the FFT order and the frame sizes derived from it.
    void SetFftOrder(int order);

    int32_t latency = 0;
    // Frame-streaming state.
    int32_t fftOrder = 13;
    int32_t frameSize = 8192;
    int32_t frameSizeGroup[4] = {8192, 1024, 8191, 4096};
    int32_t ringCapacity = 14338;
    int32_t frameLength = 14336;
    int32_t crossfadeCount = 0;
    int32_t streaming = 0;
    int32_t stateWords[2] = {0, 0};
    int32_t ringWritePos = 0;
    int32_t ringReadPos = 0;
    int32_t framePos = 0;
    // Scratch attachment (not owned).
    void* spectrum = nullptr;
    float* work0 = nullptr;
    float* work1 = nullptr;
};
