#pragma once
// The clipper block's settings record ("Extra loudness"), read by Clip::Process on every call.
// Fields are named by their parameter identifier (without the PARAM_ prefix); the few fields
// that no parameter sets are named by the channel-engine field they feed. The engine's settings
// object holds one record for all clipper blocks; the settings synchronisation writes it.
#include <cstdint>

struct peq_data;

struct ClipSettings {
    // Short frame and gap protection.
    uint8_t clipper_filter__on__N7_REPS20__off__N8_REPS2 = 0;  // "Softer and duller but less grainy"
    float loudHighsGapProtection_highs_offset = 3500.0f;       // f, Hz
    int32_t clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod = 1;  // 0 legacy, 1, 2
    uint8_t loudHighsGapProtection_high_frequency_priority_legacy_on = 0;
    float loudHighsGapProtection_high_frequency_priority = 0.0f;
    int32_t clipper_new_highs_gap_protection = 0;  // stages 0 .. 5
    uint8_t clipper_highs_gap_protection_always = 0;
    uint8_t clipper_highs_gap_protection_always_hq = 0;
    uint8_t clipper_highs_gap_protection_preemphasized = 0;
    uint8_t clipper_highs_gap_protection_preemphasized_hq = 0;
    uint8_t clipper_new_bass_gap_protection_on = 0;
    int32_t clipper_new_bass_gap_protection_separate_stages = 0;
    int32_t clipper_new_bass_gap_protection_total_stages = 0;
    float clipper_new_bass_gap_protection_bassfreq = 150.0f;
    float new_highs_gap_protection_threshold = 4.0f;
    uint8_t clipper_new_highs_gap_protection_preclip_on = 0;
    float clipper_new_highs_gap_protection_preclip_level = 1.0f;

    // Composite.
    uint8_t composite_low_frequencies_traditional_method = 0;
    uint8_t composite_high_frequencies_traditional_method = 0;
    uint8_t clipper_run_as_limiter = 0;  // "Limit instead of clip"
    uint8_t composite_add_quadrature = 0;  // "Allow L-R asymmetry" (with the model's quadrature switch)

    // Intermodulation protection and distortion.
    uint8_t clipper_bass_high_imd_reduction_legacy = 0;
    float clipper_bass_high_imd_reduction_strength = 1.0f;
    float clipper_bass_high_imd_reduction_threshold = 0.0f;
    float clipper_bass_high_imd_reduction_start = 150.0f;
    int32_t clipper_quality = 10;
    int32_t clipper_quality_composite = 10;
    int32_t clipper_quality_composite_vantor = 10;
    int32_t clipper_quality_composite_vantor_reps_upsampled = 4;
    uint8_t new_clip_method_mirror_vantor = 0;
    float Loudness_reflection_strength = 0.1f;
    uint8_t clipper_small_overlap_lq_mode = 0;
    uint8_t clipper_oversample_lq_mode = 1;
    float Loudness_allow_more_distortion = 0.0f;
    float Loudness_dirty_bass_protection = 0.0f;
    float MAIN_loudness_allow_more_distortion_highs = 0.0f;
    uint8_t disable_distortion_on_tones = 1;
    uint8_t disable_distortion_on_little_highs = 1;
    uint8_t bass_clip_enabled = 0;

    // Bass stages.
    uint8_t stage1_clipper_lowbass_on = 0;
    float stage1_clipper_lowbass_static_clip_stopfreq_1 = 60.0f;
    float stage1_clipper_lowbass_static_clip_stopfreq_2 = 120.0f;
    float stage1_lowbass_clip_level = 1.0f;
    int32_t stage1_clipper_bass_strict_clipping_reps = 1;
    uint8_t stage1_bol = 0;
    uint8_t stage3_clipper_lowbass_on = 0;
    float stage3_clipper_lowbass_static_clip_stopfreq_1 = 60.0f;
    float stage3_clipper_lowbass_static_clip_stopfreq_2 = 120.0f;
    float stage3_lowbass_clip_level = 1.0f;
    int32_t stage3_clipper_bass_strict_clipping_reps = 1;
    float clipper_lowbass_static_clip_stopfreq_1 = 150.0f;
    float clipper_lowbass_static_clip_stopfreq_2 = 250.0f;

    // Sensitivities (five consecutive values; a, b without a parameter).
    float bass_sensitivity_a = 1.0f;
    float clipper_bass_nonconstant_tone_sensitivity = 1.0f;
    float clipper_bass_nonconstant_tone_sensitivity_highs = 0.5f;
    float segment_sensitivity = 0.75f;
    float bass_sensitivity_b = 1.0f;

    float asymptotic_clipper = 4.0f;  // "Asymptotic -3 dB threshold"; 3.91 or more: off
    float Loudness_clipat = 0.71f;
    float Loudness_strict_never_raise_above = 0.94f;
    float bass_clipping_delay_maxlevel = 1.0f;
    float Loudness_abdp_midbass_clipping_level = 1.0f;
    float Loudness_abdp_mids_clipping_level = 1.0f;
    float tone_purity_vs_punch = 0.0f;
    float big_filter_highs_distortion = 0.0f;
    float small_filter_minimum_spread = 0.0f;
    float clipper_smoothe_mids_width = 4.0f;
    float Loudness_abdp_highs_clipping_level = 1.0f;
    uint8_t clipper_upsampled_highs_clipping = 0;
    float clipper_smoothe_peak_detection_steepness = 0.3f;
    uint8_t sparkling_highs_on = 0;
    float sparkling_highs_multiplier = 1.0f;
    float clipper_bass_allowed_highs_distortion = 0.0f;
    float clipper_bass_allowed_highs_distortion_add_tone_threshold = 0.0f;
    uint8_t Clipper_even_harmonics_on = 0;
    float Clipper_even_upto_start = 0.0f;
    float Clipper_even_upto_end = 0.0f;
    float Clipper_even_multiply = 0.0f;
    float Clipper_even_limit = 1.0f;
    int32_t clipper_bass_strict_clipping_reps = 2;
    int32_t clipper_highs_protection_reps = 0;
    int32_t clipper_mids_strict_clipping_reps = 2;
    float bass_clipping_delay = 0.04f;
    float bass_clipping_delay_response_speed = 5.0f;
    float bass_clipping_delay_strength = 0.5f;
    uint8_t clipper_reduce_asymmetric_bass = 1;
    uint8_t bass_clipping_smooth_slope = 0;

    // Pre-limiter.
    uint8_t Loudness_PreLimiter_On = 0;
    int32_t Loudness_PreLimiter_Bands = 10;
    float Loudness_PreLimiter_Level_Clip = 1.0f;
    float Loudness_PreLimiter_Level_Clip_Threshold = 1.0f;
    float Loudness_PreLimiter_Smother = 0.0f;
    uint8_t Loudness_PreLimiter_After_ABDP = 0;
    uint8_t Loudness_PreLimiter_Hear = 0;
    uint8_t Loudness_PreLimiter_Diff = 0;
    uint8_t bass_clip_Diff = 0;
    float Loudness_PreLimiter_Tones_Only = 0.0f;
    float Loudness_PreLimiter_Tones_Only_Threshold = 0.0f;

    float clipper_highs_priority = 0.05f;
    float clipper_bassshape_strength = 0.0f;
    float clipper_bassshape_maxharmfreq = 300.0f;
    float clipper_bassshape_badness = 0.0f;
    float clipper_max_audio_time_spread_short = 0.0f;
    float clipper_max_audio_time_spread_medium = 0.0f;
    float clipper_hiss_local_distortion_multiplier = 0.0f;
    float clipper_hiss_longterm_distortion_multiplier = 0.0f;
    float clipper_hiss_local_distortion_multiplier_beepsens = 0.0f;
    uint8_t clipper_smoothe_highs_early = 0;
    uint8_t ControlledDistortion = 0;
    float Loudness_sloppy_followup_distortion = 1.0f;
    uint8_t clipper_protect_voice_vibrations = 0;
    float ControlledDistortion_controlled_distortion_sand_filter_width = 0.0f;
    float ControlledDistortion_controlled_distortion_sand_filter_threshold = 1.0f;
    uint8_t clipper_smallfilter = 0;
    float ControlledDistortion_sensitivity = 0.0f;
    float ControlledDistortion_threshold = 1.0f;
    uint8_t clipper_prioritize_mids = 0;
    uint8_t bass_only = 0;  // no parameter
    uint8_t preclip_oversample_x16 = 0;  // "Oversampled pre-clipping (CPU!)" of the composite's low-band passes

    // "Limit instead of clip".
    float clipper_limit_instead_attack_time_ms = 1.0f;
    float clipper_limit_instead_release_time_ms = 50.0f;
    float clipper_limit_instead_bass_sensitivity = 1.0f;
    float clipper_limit_instead_bass_size_hz = 100.0f;
    float clipper_limit_instead_maximum_relative_time = 0.0f;
    float clipper_limit_instead_smooth_to_right_time = 20.0f;
    uint8_t clipper_limit_instead_legacy = 0;

    uint8_t bass_legacy_855_bass_clipper = 0;
    int32_t bass_new_900_bass_clipper_steps = 2;
    float bass_clip_factor = 1.0f;  // no parameter
    uint8_t override_optimize_for_lossy_codec = 0;

    // The distortion curve (13-band equalizer record; null: flat) and its change counters as the
    // block's curve cache keys them.
    peq_data* peq = nullptr;
};
