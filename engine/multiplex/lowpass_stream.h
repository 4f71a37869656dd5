#pragma once
// Frame-streaming FFT band-pass stream of orders 10 to 13 (N = 1,024 to 8,192). Field names:
// cutoff is the upper cut, secondParam the lower cut, sampleRate the stream rate, order, size and
// halfFrames the stream order, N and N/2, inputPos and framePos the half position and the current
// half.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class LowpassStream : public AlignedNew<LowpassStream>, public Audio {
public:
    static constexpr int kSize = 8192;
    static constexpr int kInput = 12288;

    static constexpr int kMinOrder = 10;
    static constexpr int kMaxOrder = 13;
    // word0 the scratch arena, word1 the FFT work buffer kept for the stream's lifetime; an order
    // outside 10 .. 13 is brought into that range.
    LowpassStream(void* word0, void* word1, int order = kMaxOrder);
    ~LowpassStream() override = default;
    LowpassStream(const LowpassStream&) = delete;
    LowpassStream& operator=(const LowpassStream&) = delete;

    // Fills the square-root Hann window of the frames of N = 8,192 (exposed for the tests).
    static void FillWindow(float* w);
    // The same for any N up to 8,192: w[i] = sqrt(0.5 (1 - cos(2 pi (i + 0.5) / N))).
    static void FillWindow(float* w, int n);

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
