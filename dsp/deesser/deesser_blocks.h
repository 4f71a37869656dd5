#pragma once
// De-esser blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class AgcDeesser : public AlignedNew<AgcDeesser>, public Audio {
public:
    AgcDeesser(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> levels[2] = {};
    std::atomic<float> gains[2] = {1.0f, 1.0f};
};

class SmartDeesser : public AlignedNew<SmartDeesser>, public Audio {
public:
    SmartDeesser(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> gain = 1.0f;  // reset to 1 by the collector
    std::atomic<float> levels[2] = {};
};
