#pragma once
// De-esser blocks: the AGC de-esser and the smart de-esser.
#include <atomic>
#include <cstdint>
#include <memory>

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
    std::unique_ptr<Agc> agc;              // owned
    std::unique_ptr<OutputFilter> filter;  // owned: the split filter
    float* settings = nullptr;       // not owned: the de-esser limit
    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
    std::atomic<float> levels[2] = {};
    std::atomic<float> gains[2] = {1.0f, 1.0f};

private:
    float default_limit_ = kDefaultLimit;
};

template <bool A, bool B>
class Emphasis;

// The smart de-esser for pre-emphasised signals: two Agc objects limit the frame without its
// pre-emphasis and the frame itself; where the pre-emphasised version needs more gain reduction
// than the normal one, the pre-emphasis part of the frame (frame minus its normal version) is
// scaled down.
class SmartDeesser : public AlignedNew<SmartDeesser>, public Audio {
public:
    static constexpr float kMinThreshold = 1000.0f;
    // Threshold A / (1 + B) is kept finite: a divider of -1 would make it infinite.
    static constexpr float kMaxThreshold = 1.0e30f;
    static constexpr float kRiseSpeed = 0.0024291440f;
    static constexpr float kFallSpeed = 0.0085880766f;
    // Limits `frames` interleaved pairs of in into out with one of the two Agc objects. The
    // block's own step is agc_process without floor; tests put stand-ins here.
    using LimitStep = void (*)(Agc* agc, const ScratchRecord* work, const ChainContext* context, const float* in,
                               float* out, int frames);
    // Writes the frame without its pre-emphasis into out: the block's own step is
    // Emphasis::RunForDeesser; tests put stand-ins here.
    using EmphasisStep = void (*)(Emphasis<false, false>* emphasis, const ScratchRecord* work,
                                  const ChainContext* context, float* spectrum, const float* frame, float* out);
    static void RemoveEmphasis(Emphasis<false, false>* emphasis, const ScratchRecord* work,
                               const ChainContext* context, float* spectrum, const float* frame, float* out);
    static void LimitWithAgc(Agc* agc, const ScratchRecord* work, const ChainContext* context, const float* in,
                             float* out, int frames);

    // settings: the de-esser record (not owned), whose first float is the slope e
    // (PARAM_deesser_slope); null uses a default slope of 0.25 kept by the block. Builds and sets
    // up both Agc objects; a failed allocation prints its message and ends the process.
    explicit SmartDeesser(void* settings);
    // Deletes the normal Agc, then the pre-emphasis one.
    ~SmartDeesser() override;
    // The base's reset only: the Agc objects keep their state.
    void Reset() override;
    // One frame of the context's frame length (interleaved pairs), in place. The chain run sets
    // threshold and divider first. emphasis gives the frame without its pre-emphasis; spectrum is
    // its work buffer. Three buffers of the context's pool are claimed; without them, without an
    // emphasis block, or for a frame longer than a pool buffer holds, the frame is left as it is.
    void Process(const ScratchRecord* work, float* spectrum, const ChainContext* context, float* frame,
                 Emphasis<false, false>* emphasis);
    // The interface's read of the meter: the lowest gain since the previous read, the meter back at 1.
    float TakeMeter() { return gain.exchange(1.0f, std::memory_order_relaxed); }

    float* settings = nullptr;  // not owned: the slope e first
    float threshold = 0.0f;     // A, written by the chain run
    float divider = 0.0f;       // B, written by the chain run
    std::unique_ptr<Agc> normal;       // owned: limits the frame without pre-emphasis
    std::unique_ptr<Agc> preemphasis;  // owned: limits the frame itself
    LimitStep limit = &SmartDeesser::LimitWithAgc;
    EmphasisStep removeEmphasis = &SmartDeesser::RemoveEmphasis;
    // The minimum-gain meter, read and reset by the interface (TakeMeter) while the chain runs.
    std::atomic<float> gain = 1.0f;
    std::atomic<float> levels[2] = {};  // the normal Agc's level per channel after each frame

private:
    void SetUpAgc(Agc* agc) const;
    float default_slope_ = 0.25f;
};
