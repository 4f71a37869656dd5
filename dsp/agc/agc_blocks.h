#pragma once
// AGC and single-band blocks (the wideband compressor is in dsp/multiband/compressor.h; the
// gain computer is dsp/agc/agc.h). The single-band final AGC runs; the others have their
// construction and records in place, their processing not yet (frames pass unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class Agc;
struct ChainContext;
struct ScratchRecord;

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

// The four settings of the single-band final AGC ("RMS style"), in this order; the chain keeps
// this record in its settings and the block reads it at every block.
struct SinglebandFinalAgcSettings {
    float rise_speed = 7e-6f;         // PARAM_singlebandFinalAgc_compr_upspeed
    float fall_speed = 0.000241506f;  // PARAM_singlebandFinalAgc_compr_downspeed
    float target_level = 25000.0f;    // PARAM_Singleband_AgcStyle_target_level, sample units
    float peak_allowance = 1.5f;      // PARAM_Singleband_AgcStyle_remove_remaining_peaks_above
};

// The wideband "RMS style" AGC of the final compressor stage: one Agc with internal gains at a
// hundredth (extended range), no soft knee, no gating, one run per block.
class SinglebandFinalAgc : public AlignedNew<SinglebandFinalAgc>, public Audio {
public:
    // settings: the chain's SinglebandFinalAgcSettings record (not owned); null uses a record
    // of defaults that the block keeps itself.
    explicit SinglebandFinalAgc(void* settings);
    ~SinglebandFinalAgc() override;
    // The Agc's reset, then gate level 0, channel link 1, soft knee off, extended range on.
    void Reset() override;
    // The chain stage's step, once per block on its interleaved stereo pairs, in place: the
    // four settings into the Agc, then agc_process with floor 0 and option 0. Without an Agc
    // (its allocation failed) the block passes unchanged.
    void ChainStep(const ScratchRecord* scratch, const ChainContext* context, float* pairs, int frames);

    Agc* agc = nullptr;                                 // owned
    SinglebandFinalAgcSettings* settings = nullptr;     // not owned
    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
    std::atomic<float> level[2] = {};  // per channel
    std::atomic<float> gain[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> read = 0;

private:
    SinglebandFinalAgcSettings defaults_;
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
