#pragma once
// Dadiruzadud block. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class DaDiruzadud : public AlignedNew<DaDiruzadud>, public Audio {
public:
    DaDiruzadud(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // Settings record: byte 0 the dadiruzadud switch, byte 1 its pre-ringing killer, byte 2 the
    // pre-ringing killer's Difference switch.
    void* settings;
    // Set while the block runs block after block; the chain clears it when it skips the block,
    // and the block then starts its next run from a clear history.
    uint8_t running = 0;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> detection[2] = {};  // the two detection figures of its analysis record
};
