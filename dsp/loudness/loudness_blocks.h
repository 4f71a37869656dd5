#pragma once
// Loudness limiting blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;
class Compressor2;

class BS412 : public AlignedNew<BS412>, public Audio {
public:
    BS412(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<uint8_t> enabled = 0;
    std::atomic<float> reductions[11] = {};
    std::atomic<float> bandFactors[8] = {};
    std::atomic<float> gains[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::atomic<int32_t> gainIndex = 0;        // the current gain figure is gains[gainIndex]
    Compressor2* inner = nullptr;  // its inner limiter stage (not owned here)
};

class ImprovedLoudnessDistortionProtection : public AlignedNew<ImprovedLoudnessDistortionProtection>, public Audio {
public:
    ImprovedLoudnessDistortionProtection(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
