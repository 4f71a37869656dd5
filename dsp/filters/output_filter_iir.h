#pragma once
// IIR output filter. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class OutputFilterIIR : public AlignedNew<OutputFilterIIR>, public Audio {
public:
    OutputFilterIIR(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
