#pragma once
// Voice detection block. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ChainContext;

class VoiceDetection : public AlignedNew<VoiceDetection>, public Audio {
public:
    VoiceDetection(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
