#pragma once
// AGC and single-band blocks (the wideband compressor is in dsp/multiband/compressor.h; the
// gain computer is dsp/agc/agc.h): the multiband AGC with its new-style stage, the bass AGC and
// the single-band final AGC and the single-band gain rider run.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/agc/agc_settings.h"
#include "dsp/agc/singleband_settings.h"

class Agc;
struct ChainContext;
struct ScratchRecord;

class OutputFilter;
template <bool A, bool B>
class Emphasis;

// The AGC stage of the main path: one, two or three bands, each ridden by one or two Agc objects
// measured on a pre-emphasised side chain, recombined by complementary crossovers (band 1 below
// 250 .. 400 Hz, band 3 above 1,000 .. 5,300 Hz, band 2 between), and the new-style stage that
// adds bass and highs where a programme lacks them.
class AgcMultiband : public AlignedNew<AgcMultiband>, public Audio {
public:
    static constexpr int kMaxFrames = 4096;  // blocks up to 2^12 frames; larger ones pass unchanged
    static constexpr int kWeightBins = 4096;
    // settings: the chain's AgcMultibandSettings record (not owned); null uses defaults that the
    // block keeps itself (as does a null core record).
    explicit AgcMultiband(void* settings);
    ~AgcMultiband() override;
    // Emphasis to its tables mode, pre-amp factor 1, meters 0, new-style states 1. The Agc
    // objects and filters keep their state.
    void Reset() override;
    // The block's order and the four filters' and the emphasis block's.
    void SetFftOrder(int order);
    // The start gain of every band (an internal gain, 0.01 = unity) as a request that the block
    // takes at the start of its next Process or ProcessNewStyle, on the thread that runs it; a
    // later request replaces one not yet taken. Any thread may call it; values that are not
    // finite or are negative are refused.
    void PresetGains(float gain);
    // One block of the chain context's frame count (2^order frames, interleaved stereo). The
    // bands are measured on sidechain, their gains go from input into output (neither may be
    // output; input may be sidechain). spectrum holds at least 2N + 4 floats; curve is the
    // side-chain curve or null. The pool of the chain context supplies three buffers; without
    // them (or without a filter, emphasis block or Agc) the input is copied to the output.
    void Process(const ScratchRecord* scratch, float* filterWork, const ChainContext* context, float* spectrum,
                 const float* sidechain, const float* input, float* output, const EmphasisSettings* curve);
    // The new-style stage: output = reference + the added bass and highs (only the additions
    // with the difference switch). input and reference are the chain's block (may be the same
    // buffer), output another buffer; spectrum as for Process. Without its buffers the stage
    // copies the reference to the output.
    void ProcessNewStyle(const ScratchRecord* scratch, const ChainContext* context, float* spectrum,
                         const float* input, const float* reference, float* output);

    float meter_gain[2] = {};           // largest applied gain of the bands in the last block
    float new_style_meter[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t bs412_active = 0;           // set by the chain run: the BS.412 limiter runs
    float preamp_factor = 1.0f;         // set by the chain run: gain of the input pre-amplifier
    // 0: side-chain band 2 filter; 1: crossover 1/2; 2: side-chain band 3 filter; 3: crossover 2/3.
    std::unique_ptr<OutputFilter> band_filter[4];
    float new_style_state[4] = {1, 1, 1, 1};  // bass 0, bass 1, highs 0, highs 1
    float highs_weight_half[kWeightBins] = {};
    float highs_weight_full[kWeightBins] = {};
    int32_t highs_weight_key_bin = -1;
    float highs_weight_key[2] = {-1.0f, -1.0f};
    uint32_t highs_weight_builds = 0;  // times the highs tables were built
    std::unique_ptr<Emphasis<false, false>> emphasis;
    // 0: band 1; 1: band 1's guide; 2: band 2; 3: band 3; 4..6: new-style full band, bass, highs.
    std::unique_ptr<Agc> band_agc[7];
    AgcMultibandSettings* settings = nullptr;  // not owned
    // The core record the block works with (its own defaults without one).
    const AgcCoreSettings& Core() const { return settings && settings->core ? *settings->core : core_defaults_; }

    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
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

private:
    bool Ready() const;
    void TakePresetRequest();
    void PublishMeters(int bands, float ratioFigure, int option);
    // Configuration shared by every band Agc and the new-style ones.
    void ConfigureCommon(Agc* a, bool matrixMode) const;
    void BuildHighsWeights(int edge, float base, float p1, float p2);
    std::atomic<float> preset_request_{-1.0f};  // -1: none
    AgcMultibandSettings defaults_;
    AgcCoreSettings core_defaults_;
};

// The bass AGC: the part of the block below 150 .. 250 Hz is ridden by one Agc and added back to
// the rest.
class AgcBass : public AlignedNew<AgcBass>, public Audio {
public:
    // settings: the chain's AgcBassSettings (not owned); null uses defaults kept by the block.
    explicit AgcBass(void* settings);
    ~AgcBass() override;
    // target_scale 32,768, channel_separation 1, ratio 1,000, ratio_type 0; the Agc keeps its state.
    void Reset() override;
    // One block of the chain context's frame count (2^order interleaved stereo frames), in place;
    // the chain run sets target_scale, channel_separation, ratio and ratio_type first. Without a
    // scratch buffer, filter or Agc the block passes unchanged.
    void Process(const ScratchRecord* scratch, float* filterWork, const ChainContext* context, float* spectrum,
                 float* block);

    float target_scale = 32768.0f;      // the multiband AGC's band-1 target
    float channel_separation = 1.0f;    // the multiband AGC's channel separation
    float ratio = 1000.0f;              // the multiband AGC's ratio
    uint8_t ratio_type = 0;
    std::unique_ptr<Agc> agc;                 // owned
    std::unique_ptr<OutputFilter> filter;     // owned: the split filter
    AgcBassSettings* settings = nullptr;  // not owned
    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
    std::atomic<float> level[2] = {};  // per channel
    std::atomic<float> gain[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> read = 0;

private:
    AgcBassSettings defaults_;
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

    std::unique_ptr<Agc> agc;                                 // owned
    SinglebandFinalAgcSettings* settings = nullptr;     // not owned
    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
    std::atomic<float> level[2] = {};  // per channel
    std::atomic<float> gain[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> read = 0;

private:
    SinglebandFinalAgcSettings defaults_;
};

// The wide-band gain rider: one gain follower shared by both channels holds the peaks of the
// windowed, overlap-added detection signal at the target while it lifts quiet passages toward
// the maximum gain. Samples are processed in place in interleaved (left, right) pairs.
class Singleband : public AlignedNew<Singleband>, public Audio {
public:
    static constexpr int kTailPairs = 4096;  // longest frame; longer ones pass unchanged
    // settings: the chain's SinglebandSettings record (not owned); null uses defaults that the
    // block keeps itself.
    explicit Singleband(void* settings);
    // Base reset; the next call starts from gain 1 and ramp 0; follower count 1, slot index 1.
    void Reset() override;
    // One frame of n interleaved pairs, in place. The overlap h, the half-overlap flag and the
    // three detection windows come from the context's window set (analysis, inverse_j and
    // tail_h, as the Agc driver reads them) when it was built for this frame; without one the
    // detection is the plain signal. The followers restart from the checkpoint of the previous
    // call, the state just before sample n - h (the next frame's first sample).
    void Process(const ChainContext* context, float* frame, int n);

    SinglebandSettings* settings = nullptr;  // not owned
    int32_t overlapLength = 0;               // h of the last call
    float gain[2] = {1.0f, 1.0f};            // G of the two follower slots
    int32_t followerCount = 1;               // 1: both channels share slot 0
    float spare[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ramp[2] = {1.0f, 1.0f};            // r of the two slots
    float checkpointGain[2] = {1.0f, 1.0f};
    float checkpointRamp[2] = {0.0f, 0.0f};
    int32_t slotIndex = 1;
    uint8_t oversizeReported = 0;            // a frame longer than the tail was logged once
    alignas(64) float tail[kTailPairs][2] = {};  // detection carried into the next frame
    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
    std::atomic<float> level = 0.0f;
    std::atomic<float> reference = 0.0f;  // the reference level of its reference record

private:
    SinglebandSettings defaults_;
};
