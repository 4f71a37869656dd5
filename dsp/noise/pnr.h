#pragma once
// Noise reduction and dehummer block. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class Pnr : public AlignedNew<Pnr>, public Audio {
public:
    Pnr(void* settings, int lowLatency, int secondFlag) : settings(settings), lowLatency(lowLatency), secondFlag(secondFlag) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int lowLatency;
    int secondFlag;
};
