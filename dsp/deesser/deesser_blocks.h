#pragma once
// De-esser blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ChainContext;

class AgcDeesser : public AlignedNew<AgcDeesser>, public Audio {
public:
    AgcDeesser(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in).
    float levels[2] = {};
    float gains[2] = {1.0f, 1.0f};
};

class SmartDeesser : public AlignedNew<SmartDeesser>, public Audio {
public:
    SmartDeesser(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in).
    float gain = 1.0f;  // reset to 1 by the collector
    float levels[2] = {};
};
