#pragma once
// Stereo blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/delay/channel_delay.h"

struct ChainContext;

class Stereo : public AlignedNew<Stereo>, public Audio {
public:
    Stereo(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> phaseBefore = 0.0f, phaseAfter = 0.0f;
    std::atomic<float> widthBefore = 0.0f, widthAfter = 0.0f;
};

class StereoBoostWrapper : public AlignedNew<StereoBoostWrapper>, public Audio {
public:
    StereoBoostWrapper(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<double> sums[3] = {};  // the three sums of its inner multiband
    std::atomic<int32_t> count = 0;    // samples in the sums; restarted by the collector
};

class StereoDelay : public AlignedNew<StereoDelay>, public Audio {
public:
    StereoDelay(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> figures[3] = {};
};
