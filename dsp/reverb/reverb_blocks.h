#pragma once
// De-reverberation and reverb blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class DeReverb : public AlignedNew<DeReverb>, public Audio {
public:
    DeReverb(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class Reverb : public AlignedNew<Reverb>, public Audio {
public:
    Reverb(void* settings, void* equalizerSettings, int lowLatency) : settings(settings), equalizerSettings(equalizerSettings), lowLatency(lowLatency) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    void* equalizerSettings;
    int lowLatency;
};
