#pragma once
// Exciter blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class HighInYourFace : public AlignedNew<HighInYourFace>, public Audio {
public:
    HighInYourFace(void* settings, int jobBase, void* workRecord) : settings(settings), jobBase(jobBase), workRecord(workRecord) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;  // byte 0: the block's own switch
    int jobBase;
    void* workRecord;
    // The detection figure of the last block processed (the spectral hole filler's level).
    float detection = -1.0f;
};

class HighsExciter : public AlignedNew<HighsExciter>, public Audio {
public:
    HighsExciter(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
