// Factory state of the audio settings object, setting by setting.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "dsp/multiband/compressor2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/block_settings/subchain_defaults.h"

namespace {

// Checks the reset of the audio settings object against a table of identifiers and expected
// numbers. A string identifier goes through subchain_field, which yields a typed reference to the
// field, and expect_value compares by that type. The tests first overwrite the listed settings
// with 77 or 77.5, then call SetDefaults and read the fields back, so a setting the reset leaves
// out shows up. SetDefaults(true) resets everything listed, while SetDefaults(false) leaves most
// transmitter settings as they were. The last two tests read record members directly, past the
// lookup.
struct Expected {
    // Must match the lookup's spelling exactly, and an identifier may stand in the table only
    // once, because the number of rows is compared with the length of the engine's own list.
    const char* id;
    // A double serves all kinds of field in one column. It holds every 32-bit integer exactly, so
    // whole values such as 200000 or 130072 lose nothing, and float settings are narrowed to float
    // before they are compared.
    double value;
};

// Every setting and its factory value.
const Expected kDefaults[] = {
    {"PARAM_StereoImage_Enabled", 0},
    {"PARAM_StereoBoost_Enabled", 0},
    {"PARAM_StereoDiff", 0},
    {"PARAM_StereoPhaseAmplifier", 1},
    {"PARAM_StereoPhaseWidth", 1},
    {"PARAM_StereoPhaseShift", 0},
    {"PARAM_StereoPhaseMaxAngle", 1},
    {"PARAM_StereoStereoOnly", 0},
    {"PARAM_StereoCenterBass", 0},
    {"PARAM_StereoLminR_Enabled", 0},
    {"PARAM_StereoLminRPhase", 0.25},
    {"PARAM_StereoLminRBoost", 1.25893},
    {"PARAM_MultipathStereo_on", 0},
    {"PARAM_MultipathStereo_diff", 0},
    {"PARAM_MultipathStereo_MaxAngle", 0.5},
    {"PARAM_MultipathStereo_StereoCenterBass", 0},
    {"PARAM_MultipathStereo_StereoCenterBass_Freq", 70},
    {"PARAM_MultipathStereo_Filter1", 0},
    {"PARAM_MultipathStereo_Filter2", 0},
    {"PARAM_StreamingStereo_on", 0},
    {"PARAM_StreamingStereo_diff", 0},
    {"PARAM_StreamingStereo_MultPhase", 0.5},
    {"PARAM_StreamingStereo_MultSeparation", 0.5},
    {"PARAM_StreamingStereo_MaxAngle", 0.888889},
    {"PARAM_StreamingStereo_StereoCenterBass", 0},
    {"PARAM_StreamingStereo_StereoCenterBass_Freq", 70},
    {"PARAM_StreamingStereo_Filter1", 1000},
    {"PARAM_StreamingStereo_Filter2", 1400},
    {"PARAM_MultibandEnabled", 0},
    {"PARAM_MultibandDiff", 0},
    {"PARAM_MultibandEnableEqualizer", 0},
    {"PARAM_MultibandEqualizerBeforeMultiband", 0},
    {"PARAM_MultibandLimiter", 0},
    {"PARAM_MultibandFinalLimiterClipValue", 2.5},
    {"PARAM_MultibandFinalLimiterValue", 1},
    {"PARAM_MultibandFinalLimiterDecaySpeed", 0.0007},
    {"PARAM_MultibandEnableClipping", 1},
    {"PARAM_MultibandPostprocess", 0},
    {"PARAM_StereoBoost_Strength", 1},
    {"PARAM_StereoBoost_MaxIncrease", 3},
    {"PARAM_StereoBoost_Multiply", 1},
    {"PARAM_StereoBoost_NotBelowOriginal", 1},
    {"PARAM_Multiband_FlatResponse", 1},
    {"PARAM_Multiband_Steepness_on", 1},
    {"PARAM_Multiband_Steepness", 0.3},
    {"PARAM_multiband_mb11_lock_band_1_2", 0},
    {"PARAM_multiband_loud_frequency_protection_strength", 1},
    {"PARAM_multiband_loud_frequency_protection_strength_first_band", 4},
    {"PARAM_multiband_loud_frequency_protection_strength_last_band", 7},
    {"PARAM_PhaseRotator_Enabled", 0},
    {"PARAM_PhaseRotator_StartFreq", 700},
    {"PARAM_PhaseRotator_StartSpeed", 1400},
    {"PARAM_PhaseRotator_Rotations", 4},
    {"PARAM_PhaseRotator_Smoothness", 0.98},
    {"PARAM_Singleband_on", 0},
    {"PARAM_Singleband_diff", 0},
    {"PARAM_Singleband_compr_maxvol", 1.5},
    {"PARAM_Singleband_compr_upspeed", 0.004095},
    {"PARAM_Singleband_compr_downspeed", 0.000539601},
    {"PARAM_Singleband_compr_limiter", 0},
    {"PARAM_Agc_Type12", 1},
    {"PARAM_DualbandEnabled", 0},
    {"PARAM_DualbandDrive", 1},
    {"PARAM_DualbandVol1", 32768},
    {"PARAM_Dualband_Ratio", 1000},
    {"PARAM_Dualband_ITU1770", 0},
    {"PARAM_Dualband_ITU1770Bass", 0},
    {"PARAM_AGC2_gate", 512},
    {"PARAM_agc_bs412_prepare_on", 1},
    {"PARAM_Dualband_GatingLevel", 512},
    {"PARAM_Dualband_UseTwoBands", 2},
    {"PARAM_Dualband_HighsRelativeVolume", 0.65},
    {"PARAM_Dualband_VeryHighsMaxRelativeVolume", 0.33},
    {"PARAM_Dualband_HighsMaxRelativeVolume", 3},
    {"PARAM_Dualband_ChannelSeparation", 0.3},
    {"PARAM_Agc_Dualband_LockBassToBand2Strength", 0.5},
    {"PARAM_Dualband_UpPush", 0},
    {"PARAM_Dualband_RemoveRemainingPeaksMono", 1},
    {"PARAM_agc_rms_jump_threshold", 1.75},
    {"PARAM_agc_rms_jump_steepness", 0.75},
    {"PARAM_Agc_gating_no_preamp", 1},
    {"PARAM_agc_startup_input_level", 0},
    {"PARAM_agc_reduce_loud_freqs", 0.15},
    {"PARAM_AGC_improved_release", 1},
    {"PARAM_AgcBlockLatencySize", 16384},
    {"PARAM_multibandAgc_matrix", 0},
    {"PARAM_multibandAgc_matrix_reducestereo", 0.5},
    {"PARAM_multibandAgc_matrix_reducestereo_channelmix", 0},
    {"PARAM_multibandAgc_matrix_reducestereo_channelmix_max", 0},
    {"PARAM_Dualband_SeparateBass", 0},
    {"PARAM_Dualband_SeparateHigh", 0},
    {"PARAM_Dualband_SeparateBass_diff", 0},
    {"PARAM_Dualband_SeparateBass_freq", 50},
    {"PARAM_Dualband_SeparateBass_freq_steepness", 12},
    {"PARAM_Dualband_SeparateHigh_freq", 4000},
    {"PARAM_Dualband_SeparateHigh_freq_steepness", 6},
    {"PARAM_Dualband_SeparateBass_agcbass_offset", 0.32},
    {"PARAM_Dualband_SeparateHigh_agchigh_offset", 1.5},
    {"PARAM_Dualband_SeparateBass_agcbass_extra_loudness", 2},
    {"PARAM_Dualband_SeparateHigh_agchigh_extra_loudness", 4},
    {"PARAM_DualBand_SeparateBass_increase_release", 10},
    {"PARAM_DualBand_SeparateHigh_increase_release", 10},
    {"PARAM_Dualband_RatioType", 0},
    {"PARAM_DualbandEnabled_PRE", 0},
    {"PARAM_DualbandVol1_PRE", 30},
    {"PARAM_AGC2_downspeed_PRE", 20},
    {"PARAM_AGC2_upspeed_PRE", 4},
    {"PARAM_stereo_channeldelay_on", 0},
    {"PARAM_ChannelDelayLeftDelay", 0},
    {"PARAM_HighpassFilter_non_phase_linear_order", 6},
    {"PARAM_highpass_diff", 0},
    {"PARAM_lowpass_diff", 0},
    {"PARAM_LowpassFilterFrequency", 20000},
    {"PARAM_FM_LowpassFilterFrequency", 16400},
    {"PARAM_FM_LowpassFilterFrequency_Enabled", 1},
    {"PARAM_AM_LowpassFilterFrequency", 4500},
    {"PARAM_AM_LowpassFilterFrequency_Enabled", 1},
    {"PARAM_HighpassFilterFrequency", 30},
    {"PARAM_FM_PreemphasisTime", 0},
    {"PARAM_hiyf_NoiseLevel", 0},
    {"PARAM_BassProtection_Enabled", 0},
    {"PARAM_BassProtection_2Steps", 0},
    {"PARAM_BassProtection_FilterLevel", 140},
    {"PARAM_BassProtection_BassBoost", 0},
    {"PARAM_singlebandFinalAgc_compr_upspeed", 7e-06},
    {"PARAM_singlebandFinalAgc_compr_downspeed", 0.000241506},
    {"PARAM_Singleband_AgcStyle_target_level", 25000},
    {"PARAM_Singleband_AgcStyle_remove_remaining_peaks_above", 1.5},
    {"PARAM_MAIN_loudness_deesser", 200000},
    {"PARAM_PreCompBass_on", 0},
    {"PARAM_PreCompBass_MaxRelVolume", 1.2},
    {"PARAM_PreCompBass_UpSpeed", 5.0304e-05},
    {"PARAM_PreCompBass_DownSpeed", 0.00214576},
    {"PARAM_PreCompBass_RemoveRemainingPeaksAbove", 1},
    {"PARAM_FinalLimiterPreLimit", 0},
    {"PARAM_FinalLimiterPreLimitVolume", 1.75},
    {"PARAM_FinalLimiterLowCpu", 0},
    {"PARAM_FinalLimiterDiff", 0},
    {"PARAM_FinalLimiterPreAmp", 1},
    {"PARAM_FinalLimiterEnabled", 0},
    {"PARAM_deesser_slope", 0.25},
    {"PARAM_clipper_quality", 6},
    {"PARAM_Loudness_reflection_strength", 0.1},
    {"PARAM_clipper_small_overlap_lq_mode", 0},
    {"PARAM_clipper_oversample_lq_mode", 1},
    {"PARAM_Loudness_allow_more_distortion", 0},
    {"PARAM_Loudness_dirty_bass_protection", 0},
    {"PARAM_MAIN_loudness_allow_more_distortion_highs", 0},
    {"PARAM_disable_distortion_on_tones", 1},
    {"PARAM_disable_distortion_on_little_highs", 0},
    {"PARAM_bass_clip_enabled", 1},
    {"PARAM_Loudness_clipat", 0.71},
    {"PARAM_stage1_clipper_lowbass_on", 0},
    {"PARAM_stage1_clipper_lowbass_static_clip_stopfreq_1", 0},
    {"PARAM_stage1_clipper_lowbass_static_clip_stopfreq_2", 55},
    {"PARAM_stage1_lowbass_clip_level", 0.08},
    {"PARAM_stage1_clipper_bass_strict_clipping_reps", 1},
    {"PARAM_stage1_bol", 1},
    {"PARAM_stage3_clipper_lowbass_on", 0},
    {"PARAM_stage3_clipper_lowbass_static_clip_stopfreq_1", 100},
    {"PARAM_stage3_clipper_lowbass_static_clip_stopfreq_2", 300},
    {"PARAM_stage3_lowbass_clip_level", 0.88},
    {"PARAM_stage3_clipper_bass_strict_clipping_reps", 1},
    {"PARAM_clipper_lowbass_static_clip_stopfreq_1", 80},
    {"PARAM_clipper_lowbass_static_clip_stopfreq_2", 220},
    {"PARAM_Loudness_strict_never_raise_above", 0.91},
    {"PARAM_clipper_bass_nonconstant_tone_sensitivity", 1.5},
    {"PARAM_clipper_bass_nonconstant_tone_sensitivity_highs", 1},
    {"PARAM_clipper_smoothe_mids_width", 4},
    {"PARAM_clipper_smoothe_peak_detection_steepness", 0.278639},
    {"PARAM_clipper_bass_allowed_highs_distortion", 0.01},
    {"PARAM_clipper_bass_allowed_highs_distortion_add_tone_threshold", 0.25},
    {"PARAM_Loudness_abdp_highs_clipping_level", 1.42},
    {"PARAM_Loudness_abdp_mids_clipping_level", 1.19},
    {"PARAM_Loudness_abdp_midbass_clipping_level", 1},
    {"PARAM_tone_purity_vs_punch", 0.25},
    {"PARAM_big_filter_highs_distortion", 70},
    {"PARAM_small_filter_minimum_spread", 0},
    {"PARAM_sparkling_highs_on", 1},
    {"PARAM_sparkling_highs_multiplier", 1.5},
    {"PARAM_asymptotic_clipper", 4},
    {"PARAM_clipper_reduce_asymmetric_bass", 1},
    {"PARAM_bass_clipping_smooth_slope", 1},
    {"PARAM_bass_clipping_delay", 0.033},
    {"PARAM_bass_clipping_delay_maxlevel", 1},
    {"PARAM_bass_clipping_delay_response_speed", 20},
    {"PARAM_bass_clipping_delay_strength", 0.5},
    {"PARAM_clipper_bassshape_strength", 0},
    {"PARAM_clipper_bassshape_maxharmfreq", 160},
    {"PARAM_clipper_bassshape_badness", 1},
    {"PARAM_clipper_highs_priority", 0.05},
    {"PARAM_clipper_max_audio_time_spread_short", 0.2},
    {"PARAM_clipper_max_audio_time_spread_medium", 0.2},
    {"PARAM_clipper_hiss_local_distortion_multiplier", 2},
    {"PARAM_clipper_hiss_longterm_distortion_multiplier", 0},
    {"PARAM_clipper_hiss_local_distortion_multiplier_beepsens", 0.5},
    {"PARAM_clipper_highs_gap_protection_always", 0},
    {"PARAM_clipper_highs_gap_protection_always_hq", 0},
    {"PARAM_clipper_highs_gap_protection_preemphasized", 0},
    {"PARAM_clipper_highs_gap_protection_preemphasized_hq", 0},
    {"PARAM_clipper_new_highs_gap_protection", 5},
    {"PARAM_clipper_new_bass_gap_protection_on", 0},
    {"PARAM_clipper_new_bass_gap_protection_separate_stages", 0},
    {"PARAM_clipper_new_bass_gap_protection_total_stages", 2},
    {"PARAM_clipper_new_bass_gap_protection_bassfreq", 40},
    {"PARAM_new_highs_gap_protection_threshold", 2.25},
    {"PARAM_clipper_new_highs_gap_protection_preclip_on", 1},
    {"PARAM_clipper_new_highs_gap_protection_preclip_level", 1},
    {"PARAM_loudHighsGapProtection_highs_offset", 3500},
    {"PARAM_clipper_smoothe_highs_early", 0},
    {"PARAM_clipper_bass_high_imd_reduction_legacy", 0},
    {"PARAM_clipper_bass_high_imd_reduction_strength", 1},
    {"PARAM_clipper_bass_high_imd_reduction_threshold", 0},
    {"PARAM_clipper_bass_high_imd_reduction_start", 60},
    {"PARAM_clipper_bass_strict_clipping_reps", 1},
    {"PARAM_clipper_highs_protection_reps", 3},
    {"PARAM_clipper_mids_strict_clipping_reps", 1},
    {"PARAM_Loudness_sloppy_followup_distortion", 1},
    {"PARAM_clipper_protect_voice_vibrations", 1},
    {"PARAM_ControlledDistortion", 0},
    {"PARAM_ControlledDistortion_lowerlimit", 0.1},
    {"PARAM_ControlledDistortion_sensitivity", 15},
    {"PARAM_ControlledDistortion_threshold", 3.5},
    {"PARAM_ControlledDistortion_controlled_distortion_sand_filter_width", 4000},
    {"PARAM_ControlledDistortion_controlled_distortion_sand_filter_threshold", 0.4},
    {"PARAM_Loudness_PreLimiter_On", 0},
    {"PARAM_Loudness_PreLimiter_Bands", 8},
    {"PARAM_Loudness_PreLimiter_Level_Clip", 1},
    {"PARAM_Loudness_PreLimiter_Level_Clip_Threshold", 0.95},
    {"PARAM_Loudness_PreLimiter_Smother", 1},
    {"PARAM_Loudness_PreLimiter_After_ABDP", 0},
    {"PARAM_Loudness_PreLimiter_Hear", 0},
    {"PARAM_Loudness_PreLimiter_Diff", 0},
    {"PARAM_bass_clip_Diff", 0},
    {"PARAM_Loudness_PreLimiter_Tones_Only", 0},
    {"PARAM_Loudness_PreLimiter_Tones_Only_Threshold", 0.5},
    {"PARAM_clipper_smallfilter", 1},
    {"PARAM_clipper_upsampled_highs_clipping", 0},
    {"PARAM_new_clip_method_mirror_braq", 1},
    {"PARAM_clipper_quality_composite_braq", 8},
    {"PARAM_clipper_quality_composite_braq_reps_upsampled", 3},
    {"PARAM_clipper_filter__on__N7_REPS20__off__N8_REPS2", 0},
    {"PARAM_clipper_prioritize_mids", 0},
    {"PARAM_clipper_run_as_limiter", 0},
    {"PARAM_clipper_limit_instead_attack_time_ms", 2},
    {"PARAM_clipper_limit_instead_release_time_ms", 1000},
    {"PARAM_clipper_limit_instead_bass_sensitivity", 0.5},
    {"PARAM_clipper_limit_instead_bass_size_hz", 150},
    {"PARAM_clipper_limit_instead_maximum_relative_time", 0.1},
    {"PARAM_clipper_limit_instead_attenuation", 1},
    {"PARAM_clipper_limit_instead_smooth_to_right_time", 250},
    {"PARAM_clipper_limit_instead_legacy", 0},
    {"PARAM_bass_legacy_855_bass_clipper", 1},
    {"PARAM_bass_new_900_bass_clipper_steps", 2},
    {"PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod", 2},
    {"PARAM_loudHighsGapProtection_high_frequency_priority", 0.7},
    {"PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on", 0},
    {"PARAM_Clipper_even_harmonics_on", 1},
    {"PARAM_Clipper_even_upto_start", 400},
    {"PARAM_Clipper_even_upto_end", 800},
    {"PARAM_Clipper_even_multiply", 0.5},
    {"PARAM_Clipper_even_limit", 2},
    {"PARAM_override_optimize_for_lossy_codec", 1},
    {"PARAM_Singleband2_brake", 25},
    {"PARAM_Singleband2_dynamic_rise", 1},
    {"PARAM_Singleband2_constant_to_1", 0},
    {"PARAM_Singleband2_fast_attack_on", 0},
    {"PARAM_Singleband2_fast_attack_ratio", 2},
    {"PARAM_Singleband2_fast_attack_faster", 1.5},
    {"PARAM_Singleband2_fast_release_faster", 1},
    {"PARAM_Singleband2_fast_enable_minimum_drop", 4},
    {"PARAM_Singleband2_lookahead", 1},
    {"PARAM_Singleband2_attack_gamma", 1},
    {"PARAM_Singleband2_release_gamma", 1},
    {"PARAM_Singleband2_up_travel_factor", 0},
    {"PARAM_Singleband2_limiter_attack_distortion", 0.03},
    {"PARAM_Singleband2_RMS_block_size", 10},
    {"PARAM_Singleband2_PEAK_base_value", 1.5678},
    {"PARAM_Singleband2_PEAK_bass_sensitivity", 160},
    {"PARAM_Singleband2_PEAK_bass_pow", 3},
    {"PARAM_Singleband2_clip_release", 70},
    {"PARAM_Singleband2_continuous_release", 0},
    {"PARAM_equalizer_on", 0},
    {"PARAM_equalizer_diff", 0},
    {"PARAM_equalizer_before_mb", 0},
    {"PARAM_phaseequalizer_on", 0},
    {"PARAM_PhaseEqualizer_force_traditional_method", 0},
    {"PARAM_PhaseEqualizer_lookahead_quality", 1},
    {"PARAM_PhaseEqualizer_lookahead_slope", 0.5},
    {"PARAM_Singleband1_brake", 25},
    {"PARAM_Singleband1_dynamic_rise", 1},
    {"PARAM_Singleband1_constant_to_1", 0},
    {"PARAM_Singleband1_fast_attack_on", 0},
    {"PARAM_Singleband1_fast_attack_ratio", 2},
    {"PARAM_Singleband1_fast_attack_faster", 1.5},
    {"PARAM_Singleband1_fast_release_faster", 1},
    {"PARAM_Singleband1_fast_enable_minimum_drop", 4},
    {"PARAM_Singleband1_lookahead", 1},
    {"PARAM_Singleband1_attack_gamma", 1},
    {"PARAM_Singleband1_release_gamma", 1},
    {"PARAM_Singleband1_up_travel_factor", 0},
    {"PARAM_Singleband1_limiter_attack_distortion", 0.03},
    {"PARAM_Singleband1_RMS_block_size", 10},
    {"PARAM_Singleband1_PEAK_base_value", 1.5678},
    {"PARAM_Singleband1_PEAK_bass_sensitivity", 160},
    {"PARAM_Singleband1_PEAK_bass_pow", 3},
    {"PARAM_Singleband1_clip_release", 70},
    {"PARAM_Singleband1_continuous_release", 0},
    {"PARAM_Singleband3_attackResistance_AutoFix", 1},
    {"PARAM_Singleband3_releaseResistance_AutoFix", 1},
    {"PARAM_Singleband3_feedback_pow2", 0},
    {"PARAM_Singleband3_ratio_progressive", 0},
    {"PARAM_Singleband3_ratio_progressive_UPDATED", 1},
    {"PARAM_Singleband3_allow_SPEEDUP", 1},
    {"PARAM_Singleband3_symmetric_release_threshold_autopow2", 1},
    {"PARAM_Singleband3_max_gate_speed", 1},
    {"PARAM_Singleband3_attackResistance", 1},
    {"PARAM_Singleband3_releaseResistance", 1},
    {"PARAM_Singleband3_releaseSpeedLetThrough", 0},
    {"PARAM_Singleband3_releaseSpeedThreshold", 50},
    {"PARAM_Singleband3_attackSpeedLetThrough", 0.1},
    {"PARAM_Singleband3_attackSpeedThreshold", 50},
    {"PARAM_Singleband3_nonlinearRelease", 0},
    {"PARAM_Singleband3_peak_mode", 1},
    {"PARAM_Singleband3_peak_mode_attack_speedup", 1},
    {"PARAM_Singleband3_lookahead", 0},
    {"PARAM_Singleband3_lowpass_filter_start", 200},
    {"PARAM_Singleband3_attack_oil_temperature_rise_speed", 0.05},
    {"PARAM_Singleband3_release_oil_temperature_rise_speed", 0.025},
    {"PARAM_Singleband3_limit_speed", 4},
    {"PARAM_Singleband3_limit_speed_right", 1},
    {"PARAM_Singleband3_gate_speed", 4},
    {"PARAM_Singleband3_gate_threshold_hard", 0},
    {"PARAM_Singleband3_legacy_limiter", 1},
    {"PARAM_Singleband3_channel_linking", 32},
    {"PARAM_Singleband3_covfefe", 1},
    {"PARAM_Singleband3_ratio_max", 1},
    {"PARAM_Singleband3_ratio_max_at", 12},
    {"PARAM_Singleband3_threshold_stop", 130072},
    {"PARAM_Singleband3_rms_allow_fast_s_db_band0", 12},
    {"PARAM_Singleband3_max_release_speedup", 0.125},
    {"PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change", 1},
    {"PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast", 1},
    {"PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow", 1},
    {"PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_fast", 1.5},
    {"PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_slow", 0.5},
    {"PARAM_Singleband3_dynamicattackrelease_immediate_attack", 0},
    {"PARAM_Singleband3_rms_size", 0},
    {"PARAM_Singleband3_keep_sum_of_channels_constant", 0},
    {"PARAM_BassBoost_Enabled", 0},
    {"PARAM_BassBoost_Strength2", 1},
    {"PARAM_BassBoost_Drive", 0.5},
    {"PARAM_BassBoost_Freq1", 0},
    {"PARAM_BassBoost_Freq2", 120},
    {"PARAM_BassBoost_HarmonicsFreq1", 120},
    {"PARAM_BassBoost_HarmonicsFreq2", 250},
    {"PARAM_BassBoost_ClipLevel", 1.5},
    {"PARAM_BassBoost_ClipLevelIsRelative", 1},
    {"PARAM_BassBoost_PreserveLouderPeaks", 1},
    {"PARAM_BassBoost_Difference", 0},
    {"PARAM_bassboost_before_mb", 1},
    {"PARAM_BASSVELDRIK_lowpass_freq", 60},
    {"PARAM_BASSVELDRIK_lowpass_slope", 12},
    {"PARAM_BASSVELDRIK_output_highpass_freq", 30},
    {"PARAM_BASSVELDRIK_output_highpass_slope", 18},
    {"PARAM_BASSVELDRIK_output_lowpass_freq", 80},
    {"PARAM_BASSVELDRIK_output_lowpass_slope", 12},
    {"PARAM_BASSVELDRIK_multiply_effect", 0.3548},
    {"PARAM_BASSVELDRIK_even_min_amp", 0.5},
    {"PARAM_BASSVELDRIK_even_max_amp", 4},
    {"PARAM_BassVeldrik_Enabled", 0},
    {"PARAM_BassVeldrik_Difference", 0},
    {"PARAM_BassVeldrik_place", 1},
    {"PARAM_BASSVELDRIK_remove_harmonics", 0},
    {"PARAM_BASSVELDRIK_bypass_artifact_cleanup_filter", 0},
    {"PARAM_BASSVELDRIK_remove_all_harmonics_offset", 0},
    {"PARAM_VUDADOROREZA_on", 0},
    {"PARAM_VUDADOROREZA_lookahead", 10},
    {"PARAM_VUDADOROREZA_headroom", 1},
    {"PARAM_VUDADOROREZA_lowpass_freq", 65},
    {"PARAM_VUDADOROREZA_lowpass_slope", 32},
    {"PARAM_VUDADOROREZA_output_lowpass_freq", 120},
    {"PARAM_VUDADOROREZA_output_lowpass_slope", 12},
    {"PARAM_VUDADOROREZA_multiply_effect", 1},
    {"PARAM_BassClipper_Enabled", 0},
    {"PARAM_BassClipper_Difference", 0},
    {"PARAM_BASSCLIPPER_threshold", 0.71},
    {"PARAM_BASSCLIPPER_lowpass_freq", 70},
    {"PARAM_BASSCLIPPER_lowpass_slope", 12},
    {"PARAM_BASSCLIPPER_output_lowpass_freq", 125},
    {"PARAM_BASSCLIPPER_output_lowpass_slope", 12},
    {"PARAM_BASSCLIPPER_clipper_mode", 1},
    {"PARAM_BASSCLIPPER_drive", 1},
    {"PARAM_BASSCLIPPER_reduce_valleys", 1},
    {"PARAM_BASSCLIPPER_extra_soft_mode", 2},
    {"PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on", 0},
    {"PARAM_BASSCLIPPER_extra_soft_mode_post_clip_level", 1.42},
    {"PARAM_BassClipper_Location", 0},
    {"PARAM_BASSCLIPPER_mode_3_deform_factor", 1.13},
    {"PARAM_BASSCLIPPER_remove_harmonics", 0},
    {"PARAM_BASSCLIPPER_remove_harmonics_type_experimental", 1},
    {"PARAM_BASSCLIPPER_bypass_artifact_cleanup_filter", 0},
    {"PARAM_BASSCLIPPER_remove_all_harmonics_offset", 0},
    {"PARAM_BASSCLIPPER_post_clipper_after_harmonics_filter", 0},
    {"PARAM_HardLimit", 0},
    {"PARAM_HardLimit_Diff", 0},
    {"PARAM_HardLimit_Faster", 50},
    {"PARAM_StereoBoost_ExcessiveReverbProtection_Enabled", 0},
    {"PARAM_biyf_on", 0},
    {"PARAM_biyf_before_mb", 0},
    {"PARAM_biyf_relative_non_phase_linear_hpf_frequency", 0.67},
    {"PARAM_BIYF_voice_effect", 1},
    {"PARAM_biyf1_on", 1},
    {"PARAM_biyf1_volume", 1},
    {"PARAM_biyf1_drop_steepness", 1.5},
    {"PARAM_biyf1_lowpass_freq", 50},
    {"PARAM_biyf1_drop_per_oct", 48},
    {"PARAM_biyf1_lpf_pre_filter", 6},
    {"PARAM_biyf2_on", 1},
    {"PARAM_biyf2_volume", 0.5},
    {"PARAM_biyf2_drop_steepness", 1.5},
    {"PARAM_biyf2_lowpass_freq", 85},
    {"PARAM_biyf2_drop_per_oct", 96},
    {"PARAM_biyf2_lpf_pre_filter", 4},
    {"PARAM_biyf_compatibility_legacy_incoming_copy", 0},
    {"PARAM_biyf_equalizer_on", 0},
    {"PARAM_biyf_biyfEqualizer_reduction", 1},
    {"PARAM_biyf_biyfEqualizer_effectStrength", 1},
    {"PARAM_biyf_Singleband_release_hold", 50},
    {"PARAM_hiyf_on", 0},
    {"PARAM_hiyf_diff", 0},
    {"PARAM_hiyf_volume", 1},
    {"PARAM_hiyf_on_beta008_one_band", 0},
    {"PARAM_hiyf_x4", 0},
    {"PARAM_hiyf_shape_width", 32},
    {"PARAM_hiyf_shape_distance", 0.5},
    {"PARAM_hiyf_shape_collect_immediately", 0},
    {"PARAM_hiyf_start_at_freq_1", 800},
    {"PARAM_hiyf_start_at_freq_2", 9200},
    {"PARAM_hiyf_highpass_detection_dadiruzadud", 1},
    {"PARAM_hiyf_highpass_detection_auto", 0},
    {"PARAM_hiyf_peak_distance_multiplier", 2.5},
    {"PARAM_hiyf_peak_distance_maximum", 1000},
    {"PARAM_hiyf_before_mb", 2},
    {"PARAM_HE_on", 0},
    {"PARAM_HE_diff", 0},
    {"PARAM_HE_place", 0},
    {"PARAM_HE_start_freq", 3500},
    {"PARAM_HE_end_freq", 8000},
    {"PARAM_HE_invert", 0},
    {"PARAM_HE_swap_channels", 0},
    {"PARAM_HE_effectStrength", 1},
    {"PARAM_HE_percentage_of_peak", 0.25},
    {"PARAM_HE_percentage_of_adjustment", 0.01},
    {"PARAM_HE_use_climbing_offset", 0},
    {"PARAM_HE_oversample", 2},
    {"PARAM_BE_on", 0},
    {"PARAM_BE_diff", 0},
    {"PARAM_BE_volume", 1},
    {"PARAM_BE_start_at_freq_1", 800},
    {"PARAM_BE_start_at_freq_2", 0},
    {"PARAM_exciter_swap_channels", 0},
    {"PARAM_exciter_extreme_quality", 1},
    {"PARAM_BE_voice_effect", 1},
    {"PARAM_bs412_headroom", 0.15},
    {"PARAM_bs412_maxdev", 75},
    {"PARAM_bs412_amplification", 1},
    {"PARAM_bs412_amplification_autoadjust", 1},
    {"PARAM_bs412_target_level", 0},
    {"PARAM_bs412_power_push", 2.75},
    {"PARAM_bs412_smart_deesser", 1},
    {"PARAM_bs412_smart_debasser", 1},
    {"PARAM_bs412_smart_debasser_pump", 0.5},
    {"PARAM_bs412_drop_power", 3},
    {"PARAM_bs412_compr_upspeed", 2.2565e-05},
    {"PARAM_bs412_compr_downspeed", 0.000252777},
    {"PARAM_bs412_remove_remaining_peaks_above", 1.5},
    {"PARAM_bs412_compatibility_no_itu1770_for_bass", 0},
    {"PARAM_Singleband2_412_extra_dynamics", 1.12202},
    {"PARAM_bs412_legacy_mode", 0},
    {"PARAM_bs412_extra_pw_multiplier", 4},
    {"PARAM_bs412_TEST_rise_faster_if_deep", 0},
    {"PARAM_bs412_TEST_linear_down_speeds", 0},
    {"PARAM_bs412_TEST_combine_multiplier_methods", 0},
    {"PARAM_bs412_TEST_linear_rise_speed", 0},
    {"PARAM_bs412_TEST_forced_drop_on_high_output_levels", 1},
    {"PARAM_bs412_drop_mix_strength", 0.5},
    {"PARAM_bs412_drop_down_multiplier", 2.5},
    {"PARAM_bs412_drop_up_multiplier", 0.5},
    {"PARAM_FM_Enabled", 0},
    {"PARAM_FM_PreemphasisEnabled", 1},
    {"PARAM_FM_PreemphasizeOutput", 0},
    {"PARAM_FM_NonLinearDeemphasis", 0},
    {"PARAM_FM_StereoEncoder", 0},
    {"PARAM_FM_StereoEncoder_Polar", 0},
    {"PARAM_FM_RdsEncoder", 0},
    {"PARAM_composite_clipper_on", 1},
    {"PARAM_Loudness_composite", 1},
    {"PARAM_clipper_tirvane", 0},
    {"PARAM_clipper_tirvane_amplification", 0.91},
    {"PARAM_bs412_on", 0},
    {"PARAM_FM_RdsVolume", 4.5},
    {"PARAM_FM_PilotVolume", 9},
    {"PARAM_composite_ssb_on", 0},
    {"PARAM_multipath_clipper_on", 0},
    {"PARAM_multipath_clipper", 1},
    {"PARAM_composite_ssb_type", 3},
    {"PARAM_force_tirvane_even_if_no_composite_bad", 0},
    {"PARAM_AM_Enabled", 0},
    {"PARAM_AM_AsymmetryEnabled", 0},
    {"PARAM_AM_AsymmetryDirection", 0},
    {"PARAM_AM_AsymmetryStrength", 1.25},
    {"PARAM_AM_AsymmetryHeadroom", 0.5},
    {"PARAM_AM_Preemphasis", 0},
    {"PARAM_AM_Preemphasize_output", 1},
    {"PARAM_AM_Stereo", 1},
    {"PARAM_AM_Downmix", 1},
    {"PARAM_LLB_no_symmetry", 0},
    {"PARAM_Llb_window", 0},
    {"PARAM_LLB_symmetric_release_threshold_autopow2", 1},
    {"PARAM_Llb_max_gate_speed", 1},
    {"PARAM_Llb_releaseSpeedThreshold", 45},
    {"PARAM_Llb_attackSpeedThreshold", 6},
    {"PARAM_Llb_nonlinearRelease", 0},
    {"PARAM_Llb_lookahead", 15},
    {"PARAM_Llb_lowpass_filter_start", 200},
    {"PARAM_Llb_gate_speed", 4},
    {"PARAM_Llb_gate_threshold_hard", 0},
    {"PARAM_Llb_channel_linking", 2},
    {"PARAM_Llb_covfefe", 1.5},
    {"PARAM_Llb_threshold_stop", 2048},
    {"PARAM_Llb_threshold_max_boost", 4},
    {"PARAM_Llb_rms_allow_fast_s_db_band0", 12},
    {"PARAM_Llb_jump_protection_threshold", 2},
    {"PARAM_Llb_max_release_speedup", 0.125},
    {"PARAM_Llb_rms_size", 0},
    {"PARAM_reverb_equalizer_on", 1},
    {"PARAM_QLX_Encoder_Enabled", 0},
    {"PARAM_QLX_Version", 3},
    {"PARAM_QLX_PlusEnabled", 0},
    {"PARAM_QLX_VariableBitrate", 0},
    {"PARAM_QLX_VariableBitrateBits", 32},
    {"PARAM_QLX_VariableBitrateQuality", 0},
    {"PARAM_QLX_Bitrate_V0", 320},
    {"PARAM_QLX_Bitrate_V1", 320},
    {"PARAM_QLX_Bitrate_V4PLUS", 256},
    {"PARAM_QLX_ResetInterval", 0.5},
    {"PARAM_QLX_PasswordProtectStream", 0},
    {"PARAM_QLX_RedundancyPacketDelay", 64},
    {"PARAM_QLX_RedundancyPacketOverhead", 4},
    {"PARAM_QLX_VXPMaxBytesPerSecond", 100},
    {"PARAM_QLX_gps_stamping_enabled", 0},
    {"PARAM_QLX_GpsNmeaDeviceSelection", -1},
    {"PARAM_QLX_GpsNmeaDeviceBaudrate", 9600},
    {"PARAM_QLX_GpsStampingDelay", 0.05},
    {"PARAM_QLX_GpsSystemClockOffset", 0},
};

// Names the transmitter settings, the ones a reset without the full flag treats apart. The list is
// kept here by hand as a second opinion on the engine's fullOnly mark, so a setting that joins or
// leaves that group must be changed in both places.
bool is_fm_or_am(const std::string& id) {
    // Full names are needed because no prefix separates the group: PARAM_bs412_on belongs to it
    // but PARAM_bs412_headroom doesn't, and PARAM_FM_LowpassFilterFrequency is an ordinary setting
    // in spite of its FM. The set is static, so it is built on the first call and reused for every
    // row after that.
    static const std::set<std::string> names = {
        "PARAM_FM_Enabled", "PARAM_FM_PreemphasisEnabled", "PARAM_FM_PreemphasizeOutput",
        "PARAM_FM_NonLinearDeemphasis", "PARAM_FM_StereoEncoder", "PARAM_FM_StereoEncoder_Polar",
        "PARAM_FM_RdsEncoder", "PARAM_composite_clipper_on", "PARAM_Loudness_composite", "PARAM_clipper_tirvane",
        "PARAM_clipper_tirvane_amplification", "PARAM_bs412_on", "PARAM_FM_RdsVolume", "PARAM_FM_PilotVolume",
        "PARAM_composite_ssb_on", "PARAM_multipath_clipper_on", "PARAM_multipath_clipper", "PARAM_composite_ssb_type",
        "PARAM_force_tirvane_even_if_no_composite_bad", "PARAM_AM_Enabled", "PARAM_AM_AsymmetryEnabled",
        "PARAM_AM_AsymmetryDirection", "PARAM_AM_AsymmetryStrength", "PARAM_AM_AsymmetryHeadroom",
        "PARAM_AM_Preemphasis", "PARAM_AM_Preemphasize_output", "PARAM_AM_Stereo", "PARAM_AM_Downmix"};
    // A set holds a name at most once, so the count is 0 or 1.
    return names.count(id) != 0;
}

// Compares one setting with its expected number by the kind of its field. The identifier goes into
// each message, since a failure inside a loop over the whole table would otherwise not say which
// row it was.
void expect_value(const SubchainFieldRef& r, double expected, const char* id) {
    // An unknown identifier has no field to read, so the check stops before Get. A fatal assertion
    // leaves only this function, and the caller's loop goes on with the next row.
    ASSERT_NE(r.kind, SubchainFieldRef::kNone) << id;
    // Float settings need the tolerant comparison, as the table gives rounded decimals. For
    // example 0.888889 and 8/9 differ by about 1.1e-7, roughly two float steps at that size, and
    // the comparison accepts up to four. The other kinds are compared exactly, so a fractional
    // number in the table for an integer or byte setting could never match.
    if (r.kind == SubchainFieldRef::kFloat)
        EXPECT_FLOAT_EQ(static_cast<float>(r.Get()), static_cast<float>(expected)) << id;
    else
        EXPECT_EQ(r.Get(), expected) << id;
}

// Writes a value that no default has into every listed setting.
void scribble(AudioSubchainSettings& s) {
    // Filled in by the call below, which returns the list and writes its length here.
    int n = 0;
    // The engine's own list decides what is overwritten, not the table above. A setting missing
    // from this list would keep its old value, which is why another test checks that the list and
    // the table hold the same names.
    const char* const* ids = subchain_default_ids(&n);
    for (int i = 0; i < n; ++i) {
        // The reference carries an untyped pointer into s together with the kind, so the writes
        // below land in the settings object itself.
        SubchainFieldRef r = subchain_field(s, ids[i]);
        // The kind has to pick the right width: writing a 32-bit 77 through a pointer to a byte
        // field would also overwrite the three bytes next to it.
        switch (r.kind) {
            // The half marks the value as coming from a float field, and 77.5 has an exact binary
            // form, so a later test can compare it without tolerance.
            case SubchainFieldRef::kFloat: *static_cast<float*>(r.field) = 77.5f; break;
            case SubchainFieldRef::kInt: *static_cast<int32_t*>(r.field) = 77; break;
            // A byte setting holds 77 without wrapping, so integers and bytes can share one
            // expected number.
            case SubchainFieldRef::kByte: *static_cast<uint8_t*>(r.field) = 77; break;
            // An atomic field must be written through store on its real type, not through a plain
            // integer pointer.
            case SubchainFieldRef::kAtomicInt: static_cast<std::atomic<int32_t>*>(r.field)->store(77); break;
            // An identifier the lookup doesn't know is passed over silently here. The table test
            // reports it, because expect_value refuses a reference without a kind.
            default: break;
        }
    }
}

class SubchainDefaultsTest : public ::testing::Test {
protected:
    // Each test gets a new fixture and with it a new settings object, so values scribbled by one
    // test can't reach another. The object is built but not reset, and a test that needs factory
    // values has to call SetDefaults itself.
    std::unique_ptr<AudioSubchainSettings> s{new AudioSubchainSettings()};
};

TEST_F(SubchainDefaultsTest, EveryListedSettingGetsItsFactoryValue) {
    // A new object may already hold many of the right values from its construction. Overwriting
    // them first means that each number read back below was put there by the reset, and a setting
    // that SetDefaults forgets still reads 77 or 77.5.
    scribble(*s);
    // The full reset is needed here, because the table also contains the transmitter settings, and
    // a partial one would leave most of those at the scribbled value.
    s->SetDefaults(true);
    // The field is looked up again for each row, after the reset, so the comparison doesn't rest
    // on references taken earlier.
    for (const Expected& e : kDefaults) expect_value(subchain_field(*s, e.id), e.value, e.id);
}

// Shows that the engine's list and the table name the same settings, one to one. Three checks work
// together: equal lengths, each listed name present in the table, and a separate field for each
// listed name. Distinct fields rule out a name listed twice, and with equal lengths no table row
// can then be left over.
TEST_F(SubchainDefaultsTest, TheListAndTheLookupAgree) {
    int n = 0;
    const char* const* ids = subchain_default_ids(&n);
    // The array size is an unsigned type, so it is cast to int to compare with n without a sign
    // mismatch. A new setting therefore needs its row in the table as well as its entry in the
    // engine's list.
    EXPECT_EQ(n, static_cast<int>(sizeof(kDefaults) / sizeof(kDefaults[0])));
    // A set drops repeated names. If the table held one twice, the set would be smaller than the
    // row count and the checks below could not all pass.
    std::set<std::string> expected;
    for (const Expected& e : kDefaults) expected.insert(e.id);
    // This direction alone would miss a table row the engine doesn't list. The equal lengths
    // checked above and the distinct fields checked below close that gap.
    for (int i = 0; i < n; ++i) EXPECT_EQ(expected.count(ids[i]), 1u) << ids[i];
    // A misspelt identifier must come back without a kind and not as a reference to some other
    // field, since expect_value and scribble both tell unknown names by this.
    EXPECT_EQ(subchain_field(*s, "PARAM_NoSuchSetting").kind, SubchainFieldRef::kNone);
    // Each identifier has a field of its own.
    std::set<void*> fields;
    // Inserting an address that is already in the set returns false in second. That catches two
    // identifiers that lead to one field, where the default written last would win and the other
    // setting could not be set on its own.
    for (int i = 0; i < n; ++i) EXPECT_TRUE(fields.insert(subchain_field(*s, ids[i]).field).second) << ids[i];
}

// The partial reset has three outcomes, and this test sorts each row into one of them. The two
// transmitter switches go to 0, the other FM and AM settings keep what they had, and the remaining
// settings return to the factory value.
TEST_F(SubchainDefaultsTest, ResetWithoutFullKeepsTheTransmitter) {
    // Starts from a full reset, so that fields outside the list are in their factory state too and
    // only the scribbled ones differ.
    s->SetDefaults(true);
    // Now each listed setting holds a value that is not its default, and a kept setting can be
    // told from one that was reset.
    scribble(*s);
    // False asks for the partial reset that leaves the transmitter set-up alone.
    s->SetDefaults(false);
    for (const Expected& e : kDefaults) {
        const SubchainFieldRef r = subchain_field(*s, e.id);
        // Both switches are also in the is_fm_or_am list, so they must be tested first. In the
        // other order they would be expected to keep 77, although the reset turns the transmitters
        // off and leaves only their details in place. A kept float is expected at 77.5 and a kept
        // integer or byte at 77, just as scribble wrote them.
        if (std::strcmp(e.id, "PARAM_FM_Enabled") == 0 || std::strcmp(e.id, "PARAM_AM_Enabled") == 0)
            EXPECT_EQ(r.Get(), 0.0) << e.id;
        else if (is_fm_or_am(e.id))
            EXPECT_EQ(r.Get(), r.kind == SubchainFieldRef::kFloat ? 77.5 : 77.0) << e.id;  // kept
        else
            expect_value(r, e.value, e.id);
        // The mark must be set for the whole transmitter group, including the two switches, even
        // though a partial reset writes 0 to those. It therefore means more than left untouched,
        // and code that uses it to skip a setting has to treat the switches separately.
        EXPECT_EQ(r.fullOnly, is_fm_or_am(e.id)) << e.id;
    }
}

// The Voza Ziri, highs exciter, Bass Boost and Bass EQ records keep their own place (their rows
// load from it), which a reset brings back to the chain's factory placement with the placement
// itself.
TEST_F(SubchainDefaultsTest, RecordPlacesFollowTheFactoryPlacements) {
    // The four records start from places that differ from the factory ones, 2, 1, 2 and 1 against
    // 0, 0, 1 and 0. A reset that left one of them alone would fail below.
    s->vozaZiri.location = 2;
    s->highsExciter.place = 1;
    s->bassBoost.location = 2;
    s->bassEq.after_mb1 = 1;
    // This also moves the placements that are listed as settings, so record and placement both
    // start out wrong and the reset has to bring back the two together.
    scribble(*s);
    // The partial reset is enough, because the places aren't transmitter settings.
    s->SetDefaults(false);
    // The place is held twice, once in the record and once in the election object that picks the
    // variant to hear. If the two drifted apart, the row would show one place while the chain used
    // another, so each record is compared with its placement.
    EXPECT_EQ(s->vozaZiri.location, s->singleChoice.Placement(SingleChoiceFlags::kBiyfBeforeMb));
    EXPECT_EQ(s->highsExciter.place, s->singleChoice.Placement(SingleChoiceFlags::kHePlace));
    EXPECT_EQ(s->bassBoost.location, s->singleChoice.Placement(SingleChoiceFlags::kBassBoostBeforeMb));
    // Bass EQ has no place setting in the table above, so these checks are the ones in this test
    // class that cover its placement.
    EXPECT_EQ(s->bassEq.after_mb1, s->singleChoice.Placement(SingleChoiceFlags::kBassEqAfterMb1));
    // The comparisons above would also pass if record and placement were wrong in the same way, so
    // the numbers themselves are pinned here. They agree with the table rows PARAM_biyf_before_mb
    // 0, PARAM_HE_place 0 and PARAM_bassboost_before_mb 1.
    EXPECT_EQ(s->vozaZiri.location, 0);
    EXPECT_EQ(s->highsExciter.place, 0);
    // Bass boost is the exception with factory place 1, so a reset that simply cleared all places
    // to 0 would fail on this line.
    EXPECT_EQ(s->bassBoost.location, 1);
    EXPECT_EQ(s->bassEq.after_mb1, 0);
}

// Reads a selection of values straight from the record members. The table test sees a field only
// through subchain_field, so a name tied to the wrong member could be reset and read back there
// without any failure. Here the member itself is named, which ties the identifiers to the places
// the blocks use.
TEST_F(SubchainDefaultsTest, FreshEngineValues) {
    // The codec, link and section checks below rely on this one call, and nothing is scribbled
    // first, so the values may stem from construction or from the reset.
    s->SetDefaults(true);
    EXPECT_EQ(s->stereoImage.amplifier, 1.0f);
    EXPECT_EQ(s->stereoImage.width, 1.0f);
    // The start and end of this filter, 1000 and 1400, are two fields with different numbers, so
    // swapping them is noticed.
    EXPECT_EQ(s->streamingStereo.filterStart, 1000.0f);
    EXPECT_EQ(s->streamingStereo.filterEnd, 1400.0f);
    // The member is a float and 8.0 / 9.0 is a double, so the two can't be equal. The gap left by
    // rounding is below 1e-7, well inside the tolerance of 1e-6.
    EXPECT_NEAR(s->streamingStereo.maxAngle, 8.0 / 9.0, 1e-6);
    // The device number must be a signed type, as its factory value is -1, the same number the
    // table gives for PARAM_QLX_GpsNmeaDeviceSelection.
    EXPECT_EQ(s->codec.gpsDevice, -1);
    EXPECT_EQ(s->codec.gpsBaudRate, 9600);
    EXPECT_EQ(s->highsEnhancer.volume, 1.0f);
    // Two records have a member of this name with different defaults, 9200 here and 0 in
    // bassExciter. Giving both the same reset values would fail on one of the two lines.
    EXPECT_EQ(s->highsEnhancer.start_at_freq_2, 9200.0f);
    EXPECT_EQ(s->bassExciter.start_at_freq_2, 0.0f);
    // The records keep their selectors and links.
    EXPECT_EQ(s->llb.variant4, 1);
    // This compares pointers, not contents: the pre-AGC works on the very band record that the
    // dual-band section holds. A reset may rewrite that record but must not replace it without
    // updating the link, or the two would no longer share their values.
    EXPECT_EQ(s->agc.preAgc.band, s->dualbandAgc.bands[0]);
    // The compressor lies inside the vozaZiri record, so the reset has to reach the nested member.
    // The number is the one listed for PARAM_biyf_Singleband_release_hold.
    EXPECT_EQ(s->vozaZiri.compressor.release_hold, 50.0f);
    // The microphone's record has a default of its own: 10 here, while the table lists 4 for
    // PARAM_Singleband3_limit_speed. One shared set of defaults for both would break this.
    EXPECT_EQ(s->micSingleband3.limit_speed, 10.0f);
    // The multiband sections are in their factory state.
    EXPECT_EQ(s->multiband1.Bands, 5);
    // The ninth frequency tells this layout from the multiband, microphone and Auto EQ ones, which
    // all end at 22000.
    EXPECT_EQ(s->vizuror.Freq_band[8], 14765.0f);
    EXPECT_EQ(s->micMultiband.Freq_band[0], 60.0f);
    // A multiplier of 1000 belongs to the equaliser families. The compressor families have 1, so
    // an Auto EQ section set up with their arguments would be caught here.
    EXPECT_EQ(s->autoEq.ReleaseMultiplier, 1000.0f);
}

}  // namespace
