#pragma once
// Clippers and limiters. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class Clip : public AlignedNew<Clip>, public Audio {
public:
    Clip(void* settings, int jobBase, int optionA, int optionB) : settings(settings), jobBase(jobBase), optionA(optionA), optionB(optionB) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // One frame limited bin by bin against a reference frame of the same layout (gains a, b, c,
    // single pass, channels, short frame); nothing yet.
    void ProcessSimple(ChainContext*, float*, float, float, float, const float*, int, int, int) {}
    void* settings;
    int jobBase;
    int optionA;
    int optionB;
};

class Clip2Ch : public AlignedNew<Clip2Ch>, public Audio {
public:
    Clip2Ch(void* settings, int number) : settings(settings), number(number) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int number;
};

class BassClipper : public AlignedNew<BassClipper>, public Audio {
public:
    BassClipper(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> meter[2] = {};  // one figure per channel
};

class FinalClipper : public AlignedNew<FinalClipper>, public Audio {
public:
    FinalClipper(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class HardLimit : public AlignedNew<HardLimit>, public Audio {
public:
    HardLimit(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
