#pragma once
// Work context of a chain run and frame plan of an internal rate path.
#include <cstdint>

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
    // Two per-sample curves of the context's window set, read through dsp/common/context_windows.h
    // by the frame converters and the voice detector (null while the context has no window set).
    const float* window = nullptr;
    const float* analysis = nullptr;
    bool Configured() const { return frameSize != -1; }
};
