#pragma once
// Base of every processing block: frame-streaming defaults, reset, scratch attachment.
#include <cstdint>

#include "platform/aligned.h"

class Audio {
public:
    Audio();
    virtual ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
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

    // Frame streaming (engine/audio_stream.cpp, engine/audio_crossfade.cpp).
    // Allocates the streaming arrays for orders up to maxOrder (1 .. 14); not for audio threads.
    // False when the order is out of range or memory is short (streaming then stays off).
    bool InitStreaming(int maxOrder);
    // Pushes one interleaved sample (left and right alternate) and returns one output sample,
    // 2 x frameSize samples late; runs ProcessFrame whenever a frame is complete.
    float StreamSample(float x);
    // Stereo spectrum layout: per bin, (left re, left im, right re, right im), bins 0 .. N/2, so
    // 2N + 4 floats for N = 2^order; DC and Nyquist are real. Both use work0 as a contiguous
    // scratch area of 2N + 4 floats (the block's own scratch when nothing is attached).
    void ForwardFftStereo(float* spectrum, int order, const float* input);
    void InverseFftStereo(const float* spectrum, int order, float* output, float scale);
    // Turns the processed stereo spectrum into samples, joins them to the previous frame and
    // appends them to the output ring. shift: the spectrum is transformed back at 2^shift times
    // fewer points and each sample is used 2^shift times. Overlap-add mode (crossfadeCount < 1)
    // writes N - n pairs per frame; crossfade mode writes crossfadeLength pairs, which keeps the
    // streaming ring in step when it equals N - n.
    void CrossfadeToRing(const float* spectrum, float* tail, int shift);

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
    // Roles in frame streaming: frameSizeGroup[0] frame length N (pairs), [1] overlap n (pairs),
    // [2] last sample index of the frame (N - 1), [3] N / 2; frameLength: input samples per
    // frame, 2 (N - n); ringCapacity: floats of the output ring.
    int32_t delay = 0;            // crossfade mode: b
    int32_t crossfadeLength = 0;  // crossfade mode: e (pairs)
    uint8_t shortFade = 0;        // edge fades of n / 4 instead of 0.085 n
    float frameDc[2] = {0.0f, 0.0f};
    int32_t streamMaxOrder = 0;      // 0 until InitStreaming
    float* overlapWindow = nullptr;  // n floats
    float* crossfadeTail = nullptr;  // pairs of the crossfade mode (N pairs)
    float* outRing = nullptr;        // ringCapacity floats, left and right in turn
    float* frameWork = nullptr;      // the transformed-back frame, interleaved pairs
    float* frameInput = nullptr;     // interleaved input frame, 2N floats
    float* fftScratch = nullptr;     // stereo transform scratch when no work buffer is attached
    float* streamStore = nullptr;    // owns the arrays above
    // Scratch attachment (not owned).
    void* spectrum = nullptr;
    float* work0 = nullptr;
    float* work1 = nullptr;
};
