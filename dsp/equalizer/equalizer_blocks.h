#pragma once
// Equalizer blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class Equalizer : public AlignedNew<Equalizer>, public Audio {
public:
    Equalizer(void* settings, int lowLatency, int kind) : settings(settings), lowLatency(lowLatency), kind(kind) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int lowLatency;
    int kind;
};

class PhaseEqualizer : public AlignedNew<PhaseEqualizer>, public Audio {
public:
    PhaseEqualizer(void* settings, void** chainField) : settings(settings), chainField(chainField) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    void** chainField;
};
