#pragma once
// Multiband blocks and the band compressor. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ChainContext;

template <int Bands, bool A, bool B, bool C, bool D, bool E>
class Multiband2 : public AlignedNew<Multiband2<Bands,A,B,C,D,E>>, public Audio {
public:
    Multiband2(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class Multiband3 : public AlignedNew<Multiband3>, public Audio {
public:
    Multiband3(void* settings, int jobBase, int lowLatency, int optionA, int optionB, int optionC) : settings(settings), jobBase(jobBase), lowLatency(lowLatency), optionA(optionA), optionB(optionB), optionC(optionC) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // Hear-and-difference switch of the chain, handed over before every pass.
    void SetFlag(uint8_t on) { flag = on; }
    uint8_t flag = 0;
    void* settings;
    int jobBase;
    int lowLatency;
    int optionA;
    int optionB;
    int optionC;
};

class Compressor2 : public AlignedNew<Compressor2>, public Audio {
public:
    Compressor2(void* settings, int lowLatency, int count) : settings(settings), lowLatency(lowLatency), count(count) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int lowLatency;
    int count;
};
