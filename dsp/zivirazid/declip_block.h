#pragma once
// Declipper and dequantizer blocks of the input cleaners, and their wrapper. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

template <int K>
class Declip : public AlignedNew<Declip<K>>, public Audio {
public:
    Declip(void* settings, int jobCode) : settings(settings), jobCode(jobCode) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int jobCode;
    // Per sample of the last frame: 1 where clipping was found, 0 elsewhere (the processing
    // fills it; the chain run's clip-indicator history reads it).
    static constexpr int kClipFlags = 4224;
    uint8_t clipFlags[kClipFlags] = {};
};

template <int K>
class ZivirazidWrapper : public AlignedNew<ZivirazidWrapper<K>>, public Audio {
public:
    ZivirazidWrapper() = default;
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // One frame repaired by the given declipper (its clip flags describe the frame); nothing yet.
    void Process(ChainContext*, float*, Declip<K>*, int) {}
    // Written by the chain run before every frame: detail, option, mode and follow-up bytes.
    uint8_t detail = 0, option = 0, mode = 0, followUp = 0;
    int32_t counter = 0;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> activity[4] = {};  // a, b, c, d
};
