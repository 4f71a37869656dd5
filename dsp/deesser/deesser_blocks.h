#pragma once
// De-esser blocks: the AGC de-esser runs; the smart de-esser has its construction and record in
// place, its processing not yet (frames pass unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class Agc;
class OutputFilter;
struct ScratchRecord;

// The AGC de-esser: the part of the block above 4 .. 8 kHz is ridden by one Agc (without floor)
// towards the de-esser limit and added back to the rest.
class AgcDeesser : public AlignedNew<AgcDeesser>, public Audio {
public:
    static constexpr float kDefaultLimit = 200000.0f;  // PARAM_MAIN_loudness_deesser, sample units
    // settings: the de-esser limit (a float in the chain's settings, not owned); null uses a
    // limit of the default value kept by the block.
    explicit AgcDeesser(void* settings);
    ~AgcDeesser() override;
    // The base's reset only: the Agc keeps its state.
    void Reset() override;
    // One block of the chain context's frame count (2^order interleaved stereo frames); the chain
    // run sets target_offset first. The result is handed back through *block: when *block is a
    // claimed buffer of the chain context's pool, it is released and *block becomes the block's
    // own result buffer from that pool; any other buffer is kept and receives the result. Without
    // a scratch buffer, filter or Agc the block passes unchanged.
    void Process(const ScratchRecord* scratch, float* filterWork, const ChainContext* context, float* spectrum,
                 float** block);

    float target_offset = 0.0f;  // one less than the overall loudness drive
    Agc* agc = nullptr;              // owned
    OutputFilter* filter = nullptr;  // owned: the split filter
    float* settings = nullptr;       // not owned: the de-esser limit
    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
    std::atomic<float> levels[2] = {};
    std::atomic<float> gains[2] = {1.0f, 1.0f};

private:
    float default_limit_ = kDefaultLimit;
};

class SmartDeesser : public AlignedNew<SmartDeesser>, public Audio {
public:
    SmartDeesser(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> gain = 1.0f;  // reset to 1 by the collector
    std::atomic<float> levels[2] = {};
};
