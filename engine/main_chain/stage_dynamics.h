#pragma once
// The steps of the dynamics stages of the main chain run (stages 15 to 18: natural dynamics,
// immersive bass, phase equalizer, auto EQ, the microphone chain and its mix, the low-level
// boost, the pre-AGC and the AGC group) that stand on their own: the overlap factor and the
// side-chain high-pass frequencies, the immersive-bass Hear gate, the microphone mix with its
// meters, the low-level boost, the stereo pairs the AGC works on, the pre-AGC's spreading of its
// main compressor's settings, and the expected gains of the bass side path with the factors of
// the compressors, multibands and the alternate stage. The stages themselves are Framework::DynamicsStages and Framework::AgcStage
// (engine/main_chain/stage_dynamics_run.cpp).
#include <atomic>
#include <cstdint>

struct BandRecord;
struct ChainBlockSwitches;
struct Compressor2Settings;
struct MultibandSection;

// The switches of stages 15 to 18 a block runs with (copied once per block with the others).
struct DynamicsSwitches {
    uint8_t natural_dynamics = 0, immersive_bass = 0, phase_equalizer = 0, auto_eq = 0;
    uint8_t microphone = 0;
    // The microphone chain: noise-print reduction (and its Difference switch), de-reverberation,
    // noise gate (and its Difference switch), compressor A, multiband, compressor B.
    uint8_t mic_pnr = 0, mic_pnr_difference = 0, mic_dereverb = 0, mic_gate = 0, mic_gate_difference = 0;
    uint8_t mic_compressor = 0, mic_multiband = 0, mic_compressor2 = 0;
    uint8_t low_level_boost = 0, pre_agc = 0, agc = 0, agc_alternate = 0, bass_agc = 0;
    uint8_t post_agc1 = 0, post_agc2 = 0;
    uint8_t legacy_bass_boost = 0;  // counts in the expected gains of the bass side path
    // Blocks of later stages whose factors enter the expected gains: the BS.412 limiter (the AGC
    // is told too), the Sub Bass Boost equalizer, the old multiband, multiband compressors 1 and
    // 2, the wideband Compressor and Compressor2, and the bass protection.
    uint8_t bs412 = 0, sub_bass = 0, old_multiband = 0, multiband1 = 0, multiband2 = 0;
    uint8_t wideband_compressor = 0, wideband_compressor2 = 0, protection = 0;
    uint8_t startup = 0;
    float input_gain = 1.0f;
    int32_t bass_place = 1;  // the immersive-bass placement, 0 .. 5
    // The output high-pass as the side chains of the dynamics blocks see it.
    uint8_t highpass_active = 0, highpass_phase_linear = 0, highpass_precise = 0, highpass_in_side_chains = 0;
    float highpass_frequency = 0.0f, sidechain_offset = 0.0f, sidechain_offset_bigstep = 0.0f;
};
void take_dynamics_switches(DynamicsSwitches& out, const ChainBlockSwitches& in);

// Overlap factor g and the side-chain high-pass frequencies A (programme dynamics) and B
// (pre-AGC). r = (N - hop) / N; g = 2r up to r = 0.5, else 1. With the high-pass active,
// phase-linear, precise and in the side chains: A = max(0, f - offset x g x g), B = max(0,
// f - bigstep x g); otherwise both 0.
struct SideChainFrequencies {
    float g = 1.0f, A = 0.0f, B = 0.0f;
};
SideChainFrequencies side_chain_frequencies(int N, int hop, const DynamicsSwitches& sw);

// The Hear gate of the immersive-bass step by its placement: 0 -> 16, 1 -> 20, 2 -> 29, 3 -> 37,
// 4 -> 42, 5 -> 50, any other -> 15.
int immersive_bass_gate(int place);

// The microphone mixer's record: master gain, mode, per microphone channel gain, pan (-1 left ..
// +1 right) and enable; four held meters (output channels 0 and 1, each twice: meter k and k + 2
// for two readers) with their reset bytes. The chain run writes the meters and clears the reset
// bytes; the interface reads the meters and sets the reset bytes: every access of those two is
// a relaxed atomic one, a reset is taken with one exchange.
struct MicMixerSettings {
    float master_gain = 1.0f;
    int32_t mode = 0;
    float gain[2] = {1.0f, 1.0f};
    float pan[2] = {0.0f, 0.0f};
    uint8_t enable[2] = {1, 1};
    float meter[4] = {};
    uint8_t reset[4] = {};
};
// The meter and the reset byte i, as the interface reads and sets them.
float mic_meter(const MicMixerSettings& m, int i);
void mic_meter_reset(MicMixerSettings& m, int i);

// Adds the microphone (planar, channel c at stride x c) into the block's C channels by the
// mixer's mode: 0 channel k from microphone channel k; 1 every channel from microphone channel 0;
// 2 from microphone channel 1; 3 (channels 0 and 1) left and right of both microphone channels by
// their pans; any other mode adds nothing. The gain of a microphone channel is master x gain when
// it is enabled, else 0, and 0 for every channel the block does not have (a mono block never
// reads microphone channel 1). The output channels run in toggle order; the toggle is inverted.
// Meter k (and k + 2) holds the largest value added to channel k, x 2^-15, since its reset; with
// termPeaks, in the panned mode meter k holds the largest term of microphone channel 0 and meter
// k + 2 that of channel 1. Pans are taken within -1 .. +1.
void mic_mix(MicMixerSettings& m, const float* mic, float* block, int stride, int C, int n, uint8_t& toggle,
             bool termPeaks = false);

// The low-level boost's gain: x[c][i] *= max(1, min(g1[c][i], g2[c][i]) x f) over the C
// channels (rows at stride x c), in toggle order; the toggle is inverted. Never lowers a sample.
void low_level_boost(float* block, const float* g1, const float* g2, int stride, int C, int n, float f,
                     uint8_t& toggle);

// The AGC's stereo pairs from the block: C = 2 interleaved, C = 1 the channel twice; and back:
// C = 2 de-interleaved, C = 1 the mean of the pair.
void agc_pairs_from_block(const float* block, int stride, int C, int n, float* pairs);
void agc_pairs_to_block(const float* pairs, float* block, int stride, int C, int n);

// The three gain floats of a compressor's parameter record (the band record of a Compressor or
// of a Compressor2), in record order: g1 the input drive (amplification), g2 the output level
// (amplification_out), g3 the output scale. All 1 without a record.
struct CompressorGains {
    float g1 = 1.0f, g2 = 1.0f, g3 = 1.0f;
};
CompressorGains compressor_gains(const BandRecord* record);

// The pre-AGC spreads the settings of its main compressor (band 1's of the pre-AGC multiband).
// Each returns whether it changed the destination; an unchanged destination is not written, so
// a steady set-up leaves the records' sequence counts alone. Changed records are written inside
// their writer bracket.
// The linked companion: the main compressor's detector, speed, shape, limit and linking fields,
// then its switch between the progressive-ratio switches and the pair before the variant bytes
// cleared and its speed-up allowance set.
bool pre_agc_link_copy(Compressor2Settings& companion, const Compressor2Settings& main);
// A band compressor other than the main one: the link, peak, look-ahead, stop, release-speed,
// dynamic-speed, window and gate-target fields, and of the band records the levels, times,
// ratio and knee (threshold, knee, ratio, downspeed, upspeed).
bool pre_agc_band_copy(Compressor2Settings& band, const Compressor2Settings& main);
// The low-latency AGC multiband's form: the same settings fields, and of the band records what
// the bands share: feedback, ratio, channel separation, the three weighting switches (BS.1770
// bass and head, curve on), the limit level and the soft gate level. The band curve itself:
// pre_agc_band_curve_copy.
bool low_latency_agc_band_copy(Compressor2Settings& band, const Compressor2Settings& main);
// The extra band of the low-latency AGC multiband (after its band copy): the attack and release
// speed thresholds, the channel linking, the first three switches before the 16-bit field and
// the four values after the immediate-attack switch and its word; of the band records the
// attack and release times and the window.
bool pre_agc_extra_band_copy(Compressor2Settings& band, const Compressor2Settings& main);
// A band's 256-point curve (the band record's equalizer curve) from the main compressor's band
// record, with its two describing values, the change counter and the key word, copied only when
// those differ. Neither curve's lock is waited for: while another thread holds one, nothing is
// copied (false) and a later block copies it.
bool pre_agc_band_curve_copy(BandRecord& band, const BandRecord& main);
// The multiband's own copies: gate speed, hard gate threshold and the speed-up allowance; with
// the main compressor's band record also its soft gate level into the section's gate level.
bool pre_agc_section_copy(MultibandSection& section, const Compressor2Settings& main,
                          const BandRecord* band = nullptr);

// A multiband compressor's factor in the expected gains: the largest band gain over the bands in
// use (the section's band count, at most nine), floored at 0, times its input drive and output
// level (Drive x Amplification). A band's gain is g1 x g3 of its Compressor2's band record, or
// with compressorBands (the section's band type 1) g1 x g2 x g3 of its Compressor's record.
float multiband_factor(const MultibandSection& section, bool compressorBands);

// The protection factor of the final stage from the protection block's level V and drive R.
float protection_factor(float V, float R);

// The legacy bass boost's factor in the expected gains: 1 + 0.79911488 x its strength.
float legacy_bass_boost_factor(float strength);

// The AGC alternate stage's factor in the expected gains, by the AGC's two option bytes: with both,
// the largest of the two meter pairs; with one, that pair's larger value but at least 1; with
// neither, 1.
float alternate_factor(bool first, const float firstPair[2], bool second, const float secondPair[2]);

// The expected gains of the bass side path: T from the AGC input to the output and g_s from the
// bass placement to the output. Every factor is the block's own (1.0 for a block that is off);
// the "later" flags come from the Voza Ziri placement. A multiband whose band count is 0 or less
// contributes 1.0 (an empty multiband changes nothing), not 0.
struct ExpectedGainInputs {
    int32_t voza_place = 0;                       // 0, 1, 2; any other value: no block is later
    int32_t bass_boost_place = 0, equalizer_place = 0, bass_eq_place = 0;
    float agc = 1.125f, alternate = 1.0f, legacy_bass_boost = 1.0f, old_multiband = 1.0f;
    float equalizer = 1.0f, sub_bass_equalizer = 1.0f;
    float multiband1 = 1.0f, multiband2 = 1.0f, bass_eq = 1.0f;
    int32_t multiband1_bands = 1, multiband2_bands = 1, bass_eq_bands = 1;
    float wideband_compressor2 = 1.0f, wideband_compressor = 1.0f;
    float post_agc1 = 1.0f, post_agc2 = 1.0f, final_stage = 1.0f;
    uint8_t legacy_incoming_copy = 0;
};
struct ExpectedGains {
    float T = 1.0f, g_s = 1.0f;
};
ExpectedGains expected_gains(const ExpectedGainInputs& in);
