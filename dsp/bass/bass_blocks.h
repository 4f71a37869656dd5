#pragma once
// Bass blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class BassInYourFace : public AlignedNew<BassInYourFace>, public Audio {
public:
    BassInYourFace(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class BassBoost : public AlignedNew<BassBoost>, public Audio {
public:
    BassBoost(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // The chain's Hear flag; atomic: every worker hands it over at its block start while other
    // workers' blocks run.
    void SetMode(uint8_t m) { mode.store(m, std::memory_order_relaxed); }
    std::atomic<uint8_t> mode{0};
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> meters[2][2] = {};  // two figures per channel
};

class Vudadororeza : public AlignedNew<Vudadororeza>, public Audio {
public:
    Vudadororeza(void* settings, int mode) : settings(settings), mode(mode) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int mode;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> meters[2][2] = {};  // two figures per channel
    std::atomic<uint8_t> showBoost = 0;    // first byte of its settings record: show the bass boost instead
    std::atomic<int32_t> effectMode = 0;   // effects group: the mode value m of its settings
};
