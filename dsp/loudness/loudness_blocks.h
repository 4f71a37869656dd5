#pragma once
// Loudness limiting blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ChainContext;

class BS412 : public AlignedNew<BS412>, public Audio {
public:
    BS412(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class ImprovedLoudnessDistortionProtection : public AlignedNew<ImprovedLoudnessDistortionProtection>, public Audio {
public:
    ImprovedLoudnessDistortionProtection(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
