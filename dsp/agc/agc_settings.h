#pragma once
// The settings records of the AGC blocks: the core record shared by both AGC generations, the
// multiband AGC's record that points to it, and the bass AGC's. The audio settings object holds
// one of each; the blocks read them on every block.
#include <cstdint>

struct EmphasisSettings;

// The AGC's core settings that the multiband AGC reads through its settings record: enable and
// type (read by the engine and the chain runs), drive (linear), band 1's target level in sample
// units, ratio (1 = no floor; 1,000 = infinite), gain window in dB, the side-chain emphasis
// table selectors, the loudness weighting switches and the gate level.
struct AgcCoreSettings {
    uint8_t enabled = 0;           // PARAM_DualbandEnabled
    int32_t type = 1;              // PARAM_Agc_Type12
    float drive = 1.0f;            // PARAM_DualbandDrive
    float target_level = 32768.0f; // PARAM_DualbandVol1
    float ratio = 1000.0f;         // PARAM_Dualband_Ratio
    float window_db = 0.0f;        // PARAM_Dualband_Window
    uint8_t hf_table = 0;
    uint8_t lf_table = 0;
    // Loudness weighting of the level detection (head and bass correction), the current
    // AGC's gate slow-down level in sample units and the side-chain equalizer's switch.
    uint8_t itu1770_head = 0;      // PARAM_Dualband_ITU1770
    uint8_t itu1770_bass = 0;      // PARAM_Dualband_ITU1770Bass
    float gate = 512.0f;           // PARAM_AGC2_gate
    uint8_t peq_on = 0;            // PARAM_Dualband_peq_on: the side-chain equalizer
};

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
    // Read by the chain run around the block (which takes the drive from the core record): the
    // mid/side switch and the stereo width of the mid/side return.
    uint8_t mid_side = 0;
    float stereo_width = 1.0f;
};

// The bass AGC's settings record, in order.
struct AgcBassSettings {
    uint8_t on = 0;                    // PARAM_PreCompBass_on (read by the chain runs)
    float max_relative_volume = 1.2f;  // PARAM_PreCompBass_MaxRelVolume
    float rise_speed = 5.0304e-05f;    // PARAM_PreCompBass_UpSpeed
    float fall_speed = 0.00214576f;    // PARAM_PreCompBass_DownSpeed
    float peak_allowance = 1.0f;       // PARAM_PreCompBass_RemoveRemainingPeaksAbove
};
