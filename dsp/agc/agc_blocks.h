#pragma once
// AGC and single-band blocks (the wideband compressor is in dsp/multiband/compressor.h; the
// gain computer is dsp/agc/agc.h): the multiband AGC with its new-style stage, the bass AGC and
// the single-band final AGC and the single-band gain rider run.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/agc/singleband_settings.h"

class Agc;
struct ChainContext;
struct ScratchRecord;

// The AGC's core settings that the multiband AGC reads through its settings record: enable and
// type (read by the engine and the chain runs), drive (linear), band 1's target level in sample
// units, ratio (1 = no floor; 1,000 = infinite), gain window in dB, and the side-chain emphasis
// table selectors.
struct AgcCoreSettings {
    uint8_t enabled = 0;           // PARAM_DualbandEnabled
    int32_t type = 1;              // PARAM_Agc_Type12
    float drive = 1.0f;            // PARAM_DualbandDrive
    float target_level = 32768.0f; // PARAM_DualbandVol1
    float ratio = 1000.0f;         // PARAM_Dualband_Ratio
    float window_db = 0.0f;        // PARAM_Dualband_Window
    uint8_t hf_table = 0;
    uint8_t lf_table = 0;
};

struct EmphasisSettings;

// Settings of the multiband AGC and its new-style bass and highs stage, read on every block.
struct AgcMultibandSettings {
    float rise_speed[2] = {7e-6f, 7e-6f};                // PARAM_DualbandAtt1 (bands 1, 2), PARAM_DualbandAtt2 (band 3)
    float fall_speed[2] = {0.000241506f, 0.000241506f};  // PARAM_DualbandDec1, PARAM_DualbandDec2
    uint8_t bs412_prepare = 1;                           // PARAM_agc_bs412_prepare_on
    float peak_allowance[2] = {1.5f, 1.5f};  // PARAM_Dualband_RemoveRemainingPeaksAbove, ...Above2
    float gating_level = 512.0f;             // PARAM_Dualband_GatingLevel
    int32_t band_count = 2;                  // PARAM_Dualband_UseTwoBands: 1, 2 or 3
    float highs_relative_volume = 0.65f;     // PARAM_Dualband_HighsRelativeVolume
    float very_highs_relative_volume = 0.33f;  // PARAM_Dualband_VeryHighsMaxRelativeVolume
    float highs_max_relative_volume = 3.0f;  // PARAM_Dualband_HighsMaxRelativeVolume
    float channel_separation = 0.3f;         // PARAM_Dualband_ChannelSeparation
    float lock_bass_to_band2 = 0.5f;         // PARAM_Agc_Dualband_LockBassToBand2Strength
    float up_push = 0.0f;                    // PARAM_Dualband_UpPush
    uint8_t peaks_mono = 1;                  // PARAM_Dualband_RemoveRemainingPeaksMono
    float jump_threshold = 1.75f;            // PARAM_agc_rms_jump_threshold
    float jump_steepness = 0.75f;            // PARAM_agc_rms_jump_steepness
    uint8_t gating_before_preamp = 1;        // PARAM_Agc_gating_no_preamp
    float startup_input_level = 0.0f;        // PARAM_agc_startup_input_level (read by the engine)
    float reduce_loud_frequencies = 0.15f;   // PARAM_agc_reduce_loud_freqs
    uint8_t improved_release = 1;            // PARAM_AGC_improved_release
    int32_t block_size = 16384;              // PARAM_AgcBlockLatencySize
    uint8_t matrix = 0;                      // PARAM_multibandAgc_matrix
    float matrix_reduce_stereo = 0.5f;       // PARAM_multibandAgc_matrix_reducestereo (chain runs)
    float channel_mix = 0.0f;                // PARAM_multibandAgc_matrix_reducestereo_channelmix
    uint8_t channel_mix_max = 0;             // PARAM_multibandAgc_matrix_reducestereo_channelmix_max
    uint8_t separate_bass = 0;               // PARAM_Dualband_SeparateBass
    uint8_t separate_highs = 0;              // PARAM_Dualband_SeparateHigh
    uint8_t separate_difference = 0;         // PARAM_Dualband_SeparateBass_diff
    float bass_freq = 50.0f;                 // PARAM_Dualband_SeparateBass_freq
    float bass_steepness = 12.0f;            // PARAM_Dualband_SeparateBass_freq_steepness, dB
    float highs_freq = 4000.0f;              // PARAM_Dualband_SeparateHigh_freq
    float highs_steepness = 6.0f;            // PARAM_Dualband_SeparateHigh_freq_steepness, dB
    float bass_offset = 0.32f;               // PARAM_Dualband_SeparateBass_agcbass_offset
    float highs_offset = 1.5f;               // PARAM_Dualband_SeparateHigh_agchigh_offset
    float bass_extra = 2.0f;                 // PARAM_Dualband_SeparateBass_agcbass_extra_loudness
    float highs_extra = 4.0f;                // PARAM_Dualband_SeparateHigh_agchigh_extra_loudness
    float bass_release_boost = 10.0f;        // PARAM_DualBand_SeparateBass_increase_release
    float highs_release_boost = 10.0f;       // PARAM_DualBand_SeparateHigh_increase_release
    uint8_t ratio_type = 0;                  // PARAM_Dualband_RatioType: option of agc_process
    EmphasisSettings* emphasis = nullptr;    // the side-chain emphasis record (passed to the emphasis block)
    AgcCoreSettings* core = nullptr;         // not owned; null: a record of defaults the block keeps
    // Read by the chain run around the block: the input trim (linear), the mid/side switch and
    // the stereo width of the mid/side return.
    float input_trim = 1.0f;
    uint8_t mid_side = 0;
    float stereo_width = 1.0f;
};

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
    OutputFilter* band_filter[4] = {};
    float new_style_state[4] = {1, 1, 1, 1};  // bass 0, bass 1, highs 0, highs 1
    float highs_weight_half[kWeightBins] = {};
    float highs_weight_full[kWeightBins] = {};
    int32_t highs_weight_key_bin = -1;
    float highs_weight_key[2] = {-1.0f, -1.0f};
    uint32_t highs_weight_builds = 0;  // times the highs tables were built
    Emphasis<false, false>* emphasis = nullptr;
    // 0: band 1; 1: band 1's guide; 2: band 2; 3: band 3; 4..6: new-style full band, bass, highs.
    Agc* band_agc[7] = {};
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
    // Configuration shared by every band Agc and the new-style ones.
    void ConfigureCommon(Agc* a, bool matrixMode) const;
    void BuildHighsWeights(int edge, float base, float p1, float p2);
    std::atomic<float> preset_request_{-1.0f};  // -1: none
    AgcMultibandSettings defaults_;
    AgcCoreSettings core_defaults_;
};

// The bass AGC's settings record, in order.
struct AgcBassSettings {
    uint8_t on = 0;                    // PARAM_PreCompBass_on (read by the chain runs)
    float max_relative_volume = 1.2f;  // PARAM_PreCompBass_MaxRelVolume
    float rise_speed = 5.0304e-05f;    // PARAM_PreCompBass_UpSpeed
    float fall_speed = 0.00214576f;    // PARAM_PreCompBass_DownSpeed
    float peak_allowance = 1.0f;       // PARAM_PreCompBass_RemoveRemainingPeaksAbove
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
    Agc* agc = nullptr;                 // owned
    OutputFilter* filter = nullptr;     // owned: the split filter
    AgcBassSettings* settings = nullptr;  // not owned
    // Meter figures the analysis collector reads; atomics, as the collector reads them on the
    // feeding thread while the chain runs.
    std::atomic<float> level[2] = {};  // per channel
    std::atomic<float> gain[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> read = 0;

private:
    AgcBassSettings defaults_;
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
