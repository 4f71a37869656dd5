#pragma once
// AGC, wideband compressor and single-band blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ChainContext;

class AgcMultiband : public AlignedNew<AgcMultiband>, public Audio {
public:
    AgcMultiband(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // Starting gain of the bands, so that the AGC begins near its target level.
    void PresetGains(float g) { presetGain = g; }
    void* settings;
    float presetGain = 0.0f;
};

class AgcBass : public AlignedNew<AgcBass>, public Audio {
public:
    AgcBass(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class Compressor : public AlignedNew<Compressor>, public Audio {
public:
    Compressor(void* settings, int lowLatency) : settings(settings), lowLatency(lowLatency) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int lowLatency;
};

class SinglebandFinalAgc : public AlignedNew<SinglebandFinalAgc>, public Audio {
public:
    SinglebandFinalAgc(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class Singleband : public AlignedNew<Singleband>, public Audio {
public:
    Singleband(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
