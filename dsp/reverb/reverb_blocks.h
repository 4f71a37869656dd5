#pragma once
// De-reverberation and reverb blocks. The de-reverberation block has its construction and record;
// its processing is not built yet (frames pass unchanged). The reverb has files of its own.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/reverb/reverb.h"

struct ChainContext;

class DeReverb : public AlignedNew<DeReverb>, public Audio {
public:
    DeReverb(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
