#pragma once
// The steps of the closing stages of the main chain run (stages 26 to 29: the bass exciter, the
// band-pass filters, the bass clipper, the wideband compressor, the BS.412 and protection steps,
// the cleanup clip, the late phase rotator, the emphasis set-up, the de-esser, the final clipper
// (completed by the worker's clipper in neutral mode while the loudness switch is clear),
// the path split and the power step) that stand on their own: the switches the stages read, the
// exciter's channel swap and side-path feed, the band-pass filter records and the per-block
// emphasis set-up. The stages themselves are Framework::ExciterStage, Framework::BandpassStage,
// Framework::WidebandStage and Framework::FinalStage (engine/main_chain/stage_output_prep.cpp).
#include <atomic>
#include <cstdint>

struct AudioSubchainSettings;

// The engine's copies of the switches of stages 26 to 29, written at each block start (part of
// the chain's ChainBlockSwitches).
struct OutputPrepBlockSwitches {
    // Band-pass: A (the low-pass filter with a high-pass above 1 Hz), B (the forced post filter
    // with blocks above 1,024 samples); the phase-linear flag and the post-filter artifact option.
    std::atomic<uint8_t> bandpassA{0}, bandpassB{0}, phaseLinear{0}, postFilterArtifacts{0};
    std::atomic<uint8_t> bassClipper{0};
    // Wideband compressor: the single-band path (its record's enable byte clear), the Compressor
    // (record enabled, mode 1) and the Compressor2 (record enabled, other mode); their Difference
    // bytes. The AGC style is the chain's singlebandAgcStyle.
    std::atomic<uint8_t> wideband{0}, compressor{0}, compressor2{0};
    std::atomic<uint8_t> singlebandDifference{0}, compressorDifference{0};
    std::atomic<uint8_t> bs412{0}, bs412Option{0};
    std::atomic<uint8_t> protection{0};
    std::atomic<float> protectionValue{0.0f};
    // Stage 29: the emphasis set-up, the final pre-emphasis, the de-esser and the final clipper.
    std::atomic<uint8_t> emphasisOverrideA{0}, emphasisOverrideB{0}, emphasisCustom{0};
    std::atomic<float> emphasisTime{50.0f};
    std::atomic<uint8_t> routeEmphasisCustom[2] = {0, 0};
    std::atomic<float> routeEmphasisTime[2] = {50.0f, 50.0f};
    std::atomic<uint8_t> secondPathEmphasis{0}, finalPreemphasis{0};
    // The de-esser's kind: the smart de-esser (set) or the AGC de-esser.
    std::atomic<uint8_t> smartDeesser{0};
    std::atomic<float> deesserLevel{0.0f};
};

// The block's copy of those switches and of the settings records the stages read (taken once
// per block with the others).
struct OutputPrepSwitches {
    // Stage 26: the bass exciter's switch, its Difference switch and the channel swap.
    uint8_t bass_exciter = 0, bass_exciter_difference = 0, exciter_swap = 0;
    uint8_t bandpass_a = 0, bandpass_b = 0, phase_linear = 0, post_filter_artifacts = 0, precise = 0;
    uint8_t lowpass_filter = 0;  // the output filter switch
    float highpass_frequency = 30.0f;
    uint8_t bass_clipper = 0, bass_clipper_difference = 0;
    uint8_t wideband = 0, agc_style = 0, compressor = 0, compressor2 = 0;
    uint8_t singleband_difference = 0, compressor_difference = 0;
    float singleband_max_volume = 1.0f;  // the single-band path's Difference factor
    // The AGC style's targets, speeds and level scale.
    float agc_target = 25000.0f, agc_rise = 7e-6f, agc_fall = 0.000241506f, agc_peaks = 1.5f;
    uint8_t equalizer = 0, equalizer_difference = 0;
    int32_t equalizer_place = 0;
    uint8_t bs412 = 0, bs412_option = 0, protection = 0;
    float protection_value = 0.0f;
    // Stage 29.
    uint8_t override_a = 0, override_b = 0, custom = 0, nonlinear_deemphasis = 0;
    float time_constant = 50.0f;
    uint8_t route_custom[2] = {0, 0};
    float route_time[2] = {50.0f, 50.0f};
    uint8_t second_path_emphasis = 0, final_preemphasis = 0, loudness = 0;
    uint8_t smart_deesser = 0;
    float deesser_level = 0.0f;
};
// The de-esser that works on the signal as the transmitter takes it: the smart de-esser while that
// signal is pre-emphasised (the FM transmitter with its pre-emphasis, or the secondary output with
// its AM pre-emphasis), the AGC de-esser otherwise. The displays show the same de-esser's meter.
bool smart_deesser_selected(bool fm, bool fmPreemphasis, bool secondary, bool amPreemphasis);
struct ChainBlockSwitches;
void take_output_prep_switches(OutputPrepSwitches& out, const ChainBlockSwitches& in, const AudioSubchainSettings* s);
// The block start's part for the wideband forms: the old single-band compressor while the
// wideband compressor's record is off, the Compressor (its settings' type 1) or the Compressor2
// (any other type) while it is on, and their Difference bytes.
void store_wideband_switches(OutputPrepBlockSwitches& out, const AudioSubchainSettings* s);

// Stage 26 after the exciter, C = 2, over n samples of the block (channel c at stride x c) and
// its copy O from before the exciter. Difference: the channels are exchanged. Otherwise each
// channel keeps its own input and takes what the exciter added to the other:
// L = O_L + (R - O_R), R = O_R + (L - O_L), from the values before the assignment.
void exciter_swap(float* block, const float* O, int stride, int n, bool difference);
// The bass side buffer takes what the exciter added: S += block - O over C channels, in toggle
// order; the toggle is inverted.
void exciter_side_feed(float* S, const float* block, const float* O, int stride, int C, int n, uint8_t& toggle);

// The record a band-pass filter is given: low-pass frequency (100,000 Hz: off), high-pass
// frequency and switch, the non-phase-linear, post-filter artifact and precise options.
struct BandpassRecord {
    float lowpass = 100000.0f, highpass = 30.0f;
    uint8_t highpass_on = 0, non_phase_linear = 0, post_filter = 0, precise = 0;
};
// What the band-pass records are made from: F, the band-pass Difference switch D_bp, the
// low-pass-only and high-pass Difference cases, the filter's own high-pass byte.
struct BandpassInputs {
    float F = 100000.0f;
    bool difference = false, lowpass_only = false, highpass_difference = false;
    bool highpass_gate = false;
};
// Filter 1: low-pass F (100,000 Hz in Difference mode unless only the low-pass is listened to);
// its high-pass with the output filter switch and its own high-pass byte, and only outside
// Difference mode or in the high-pass Difference case.
BandpassRecord bandpass_record_1(const OutputPrepSwitches& sw, const BandpassInputs& in);
// Filters 2 and 3: low-pass F + 500 Hz, high-pass on, non-phase-linear unless the high-pass is
// phase-linear, the post-filter artifact option.
BandpassRecord bandpass_record_2(const OutputPrepSwitches& sw, const BandpassInputs& in);

// One write of the emphasis set-up into an emphasis block: each field is written only when its
// flag says so. mode_from_final: the mode value of final emphasis 1.
struct EmphasisWrite {
    uint8_t set_flat = 0, flat = 0;
    uint8_t set_custom = 0, custom = 0;
    uint8_t set_time = 0;
    float time = 0.0f;
    uint8_t mode_from_final = 0;
    uint8_t set_phase = 0, phase = 0;
};
// The emphasis set-up of a block, one write per emphasis block of the worker: final emphasis
// 1-3, phase emphasis 1-2, output emphasis 1-3, route emphasis 1-2.
struct EmphasisSetup {
    EmphasisWrite final_[3], phase[2], output[3], route[2];
};
EmphasisSetup emphasis_setup(const OutputPrepSwitches& sw);

// The worker's own emphasis blocks of the closing stages (the designed tables are all they hold).
template <bool A, bool B>
class Emphasis;
struct WorkerEmphasis {
    Emphasis<false, false>* final_[3] = {};
    Emphasis<false, true>* phase[2] = {};
    Emphasis<false, false>* output[3] = {};
    Emphasis<false, false>* route[2] = {};
};
// Writes the set-up into the worker's blocks (missing blocks are skipped).
void apply_emphasis_setup(const EmphasisSetup& setup, const WorkerEmphasis& e);
