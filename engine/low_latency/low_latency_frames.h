#pragma once
// The windowed frames of a low-latency worker: the window sets of its five contexts and the
// converters that bring the input blocks into the chain's frames and the processed frames into
// the output blocks. The input is weighted by the input context's frame window (and decimated
// to the processing rate above 64 kHz); the output, brought back to the input-rate context's
// frame, is weighted by that context's analysis window, so that the collect loop's overlap-add
// gives every input frame back at unit gain.
#include <cstdint>

struct ChainContext;
struct ChainWindows;
struct SpectralContext;
class DownsampleBlock;

struct LowLatencyFrames {
    // Allocates the window sets (frames up to `maxFrame` in the processing context, `maxBlock` in
    // the others) and three converters on one arena. Not for audio threads.
    LowLatencyFrames(int32_t maxFrame, int32_t maxBlock);
    ~LowLatencyFrames();
    LowLatencyFrames(const LowLatencyFrames&) = delete;
    LowLatencyFrames& operator=(const LowLatencyFrames&) = delete;

    // Attaches the window sets to the five contexts (processing, spectral, input-rate, scaled
    // processing, scaled spectral).
    void Attach(ChainContext* contexts) const;
    // Rebuilds each context's window set when its geometry changed (nothing otherwise).
    static void Configure(ChainContext* contexts);
    // Planar input blocks (channel c at 25,088 x c floats) to the chain's frames (4,224 x c).
    void Input(ChainContext* contexts, float* input, float* input2, int channels, float* buffers,
               float* buffers2) const;
    // The processed frames to the output block (25,088 x c) in the input-rate context's
    // geometry (the input's frame length and rate).
    void Output(ChainContext* contexts, const float* buffers, float* output, int channels) const;
    // The weight that the input and the output weighting give each frame of an output block
    // (frame window x analysis window of the input-rate context; 1 where a context has no
    // window set), for at most `capacity` frames. Returns the output block's frame length.
    static int32_t Weights(const ChainContext* contexts, float* weight, int32_t capacity);

    ChainWindows* windows = nullptr;
    SpectralContext* spectral[4] = {};
    DownsampleBlock* converters[3] = {};
    float* arena = nullptr;
    void* fftWork = nullptr;
};
