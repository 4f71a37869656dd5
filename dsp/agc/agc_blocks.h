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
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in).
    float gainFigures[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    struct Section {
        float scale = 1.0f;
        float first[2] = {};
        float second[2] = {};
        float gain = 1.0f;
        uint8_t read = 0;
    } sections[3];
    float ratio = 1.0f;        // ratio figure k
    uint8_t ratioDisplay = 0;  // display the ratio law 2
};

class AgcBass : public AlignedNew<AgcBass>, public Audio {
public:
    AgcBass(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in).
    float level[2] = {};  // per channel
    float gain[2] = {1.0f, 1.0f};
    uint8_t read = 0;
};

class Compressor : public AlignedNew<Compressor>, public Audio {
public:
    Compressor(void* settings, int lowLatency) : settings(settings), lowLatency(lowLatency) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int lowLatency;
    // Meter figures the analysis collector reads (the processing fills them in).
    float levelA[2] = {};
    float levelB[2] = {};
    float gain[2] = {1.0f, 1.0f};
    uint8_t read[2] = {};
    uint32_t histogram[2][128] = {};  // level histogram per channel (band medians)
};

class SinglebandFinalAgc : public AlignedNew<SinglebandFinalAgc>, public Audio {
public:
    SinglebandFinalAgc(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in).
    float level[2] = {};  // per channel
    float gain[2] = {1.0f, 1.0f};
    uint8_t read = 0;
};

class Singleband : public AlignedNew<Singleband>, public Audio {
public:
    Singleband(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in).
    float level = 0.0f;
    float reference = 0.0f;  // the reference level of its reference record
};
