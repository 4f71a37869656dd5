#pragma once
// AGC and single-band blocks (the wideband compressor is in dsp/multiband/compressor.h).
// Construction and records are in place; the processing is not yet (frames pass unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class AgcMultiband : public AlignedNew<AgcMultiband>, public Audio {
public:
    AgcMultiband(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // Starting gain of the bands, so that the AGC begins near its target level.
    void PresetGains(float g) { presetGain = g; }
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> gainFigures[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    struct Section {
        std::atomic<float> scale = 1.0f;
        std::atomic<float> first[2] = {};
        std::atomic<float> second[2] = {};
        std::atomic<float> gain = 1.0f;
        std::atomic<uint8_t> read = 0;
    } sections[3];
    std::atomic<float> ratio = 1.0f;        // ratio figure k
    std::atomic<uint8_t> ratioDisplay = 0;  // display the ratio law 2
    float presetGain = 0.0f;
};

class AgcBass : public AlignedNew<AgcBass>, public Audio {
public:
    AgcBass(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> level[2] = {};  // per channel
    std::atomic<float> gain[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> read = 0;
};

class SinglebandFinalAgc : public AlignedNew<SinglebandFinalAgc>, public Audio {
public:
    SinglebandFinalAgc(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> level[2] = {};  // per channel
    std::atomic<float> gain[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> read = 0;
};

class Singleband : public AlignedNew<Singleband>, public Audio {
public:
    Singleband(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> level = 0.0f;
    std::atomic<float> reference = 0.0f;  // the reference level of its reference record
};
