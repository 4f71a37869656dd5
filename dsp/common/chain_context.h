#pragma once
// Work context of a chain run and frame plan of an internal rate path.
#include <cstdint>

struct ChainWindows;
struct SpectralContext;

struct ChainContext {
    int32_t frameSize = -1;
    int32_t hop = -1;
    int32_t fftOrder = -1;
    int32_t stereoFrames = -1;
    float sampleRate = -1.0f;
    int32_t flags = 0;
    int32_t level = -1;
    float levelValue = -1.0f;
    float hissCopy = 0.0f;
    float* windows[3] = {nullptr, nullptr, nullptr};
    void* scratchPool = nullptr;
    void* scratchWords[2] = {nullptr, nullptr};
    bool Configured() const { return frameSize != -1; }

    // Frame geometry of the main framework's contexts and their window sets
    // (dsp/kernels/chain_windows.h). The tail length is the overlap in every caller.
    int32_t overlap = -1;
    int32_t tail = -1;
    float overlapFactor = -1.0f;
    uint8_t halfOverlap = 0;                // overlap > frameSize / 2
    ChainWindows* chainWindows = nullptr;   // the main context's full set
    SpectralContext* spectral = nullptr;    // a secondary context's reduced set
    // Sets the hop and the half-overlap flag from frameSize and overlap and rebuilds the
    // context's full window set, if it has one.
    void SetFrame(bool longFade);
    // Rebuilds set from the context's geometry; nothing when it is the geometry of the last build.
    static void Configure(ChainWindows* set, ChainContext* context, bool longFade);
};
