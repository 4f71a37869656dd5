#pragma once
// Declipper and dequantizer blocks of the input cleaners, and their wrapper. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ChainContext;

template <int K>
class Declip : public AlignedNew<Declip<K>>, public Audio {
public:
    Declip(void* settings, int jobCode) : settings(settings), jobCode(jobCode) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int jobCode;
};

template <int K>
class ZivirazidWrapper : public AlignedNew<ZivirazidWrapper<K>>, public Audio {
public:
    ZivirazidWrapper() = default;
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    int32_t counter = 0;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> activity[4] = {};  // a, b, c, d
};
