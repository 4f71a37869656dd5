#pragma once
// Frame-streaming FFT low-pass/band-pass stream.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class LowpassStream : public AlignedNew<LowpassStream>, public Audio {
public:
    static constexpr int kSize = 8192;
    static constexpr int kInput = 12288;

    LowpassStream(void* word0, void* word1);
    ~LowpassStream() override = default;
    LowpassStream(const LowpassStream&) = delete;
    LowpassStream& operator=(const LowpassStream&) = delete;

    // Fills the square-root Hann window of the frames (exposed for the tests).
    static void FillWindow(float* w);

    int32_t halfFrames = 0;
    int32_t order = 0;
    int32_t size = 0;
    float window[kSize];
    float input[kInput];
    float bufferA[kSize];
    float bufferB[kSize];
    float cutoff = 0.0f;      // upper band edge, Hz
    float secondParam = 0.0f; // lower band edge, Hz
    float sampleRate = 0.0f;  // -1.0 until the rate planning sets it
    int32_t inputPos = 0;
    int32_t framePos = 0;
    int32_t outputIndex = 0;
};
