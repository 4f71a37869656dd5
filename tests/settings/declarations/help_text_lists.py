#!/usr/bin/env python3
"""The settings that carry a help text, written down apart from the help table itself.

SHARED: one list per text that several settings share (every setting of a list shows the same
text). CONFIGURATION_IO and INPUT_CLEANING_MICROPHONE: the settings of those builders with a text
of their own, in declaration order. Names are as the pages' documents spell them; SPELLINGS maps
the few that the identifier table spells otherwise.

Run with an output path, it checks the lists' shape and writes them as a C++ header of
identifier arrays for the help-table tests (an unknown name stops the compiler there).
"""
import collections
import sys

SPELLINGS = {
    "ID_HarlundBass_PLACE_0": "ID_TolvenkBass_PLACE_0",
    "PARAM_BassHarlund_place": "PARAM_BassTolvenk_place",
    "ID_SUBLEVEL_LOUDNESS_TIRVANE": "ID_SUBLEVEL_LOUDNESS_TIRVAN",
    "ID_SUBLEVEL_LOUDNESS_TIRVANE2": "ID_SUBLEVEL_LOUDNESS_TIRVAN2",
    "ID_OPEN_CLIPTIRVANE": "ID_OPEN_CLIPTIRVAN",
    "ID_OPEN_CLIPTIRVANE2": "ID_OPEN_CLIPTIRVAN2",
    "ID_OPEN_TIRVANE_CPU": "ID_OPEN_TIRVAN_CPU",
    "ID_OPEN_TIRVANE_CPU2": "ID_OPEN_TIRVAN_CPU2",
}

SHARED = [
    [
        "ID_OPEN_INPUTSOUNDCARD_GAIN", "ID_OPEN_INPUTSOUNDCARD_GAIN2",
    ],
    [
        "PARAM_INPUT1_Gain", "PARAM_INPUT2_Gain",
    ],
    [
        "ID_OPEN_INPUTSOUNDCARDTILT", "ID_OPEN_INPUTSOUNDCARDTILT_2",
    ],
    [
        "PARAM_inputtilt_on", "PARAM_inputtilt2_on",
    ],
    [
        "PARAM_inputtilt_rc", "PARAM_inputtilt2_rc",
    ],
    [
        "PARAM_inputtilt_fadespeed", "PARAM_fmoutputtilt_fadespeed",
    ],
    [
        "PARAM_equalizer_before_mb", "ID_HarlundBass_PLACE_0", "PARAM_NCME_BASS_after_mb1", "ID_BM_PLACE",
        "PARAM_BassHarlund_place", "ID_OPEN_BB_PLACE", "PARAM_bassboost_before_mb",
        "ID_OPEN_BASSCLIPPER_PLACE", "PARAM_BassClipper_Location",
    ],
    [
        "PARAM_EQ_PEQ_on", "PARAM_Llb_PEQ_on", "PARAM_AGC2_PEQ_on",
    ],
    [
        "ID_EQ_PEQ", "ID_Llb_PEQ", "ID_AGC2_PEQ",
    ],
    [
        "PARAM_NCME_ReleaseMultiplier", "PARAM_NCME_BASS_ReleaseMultiplier",
    ],
    [
        "PARAM_NCME_AttackMultiplier", "PARAM_NCME_BASS_AttackMultiplier",
    ],
    [
        "ID_NCME_ABRUPT", "ID_NCME_BASS_ABRUPT",
    ],
    [
        "PARAM_NCME_sudden_jump_protection_on", "PARAM_NCME_BASS_sudden_jump_protection_on",
    ],
    [
        "PARAM_NCME_sudden_jump_level_boost", "PARAM_NCME_BASS_sudden_jump_level_boost",
    ],
    [
        "PARAM_NCME_Bands", "PARAM_NCME_BASS_Bands",
    ],
    [
        "ID_OPEN_NCME_FLATNESS", "ID_OPEN_NCME_BASS_FLATNESS",
    ],
    [
        "PARAM_NCME_flat_frequency_response", "PARAM_NATURALDYNAMICS_flat_frequency_response",
        "PARAM_Multiband3_flat_frequency_response", "PARAM_Multiband5_flat_frequency_response",
        "PARAM_NCME_BASS_flat_frequency_response",
    ],
    [
        "PARAM_NCME_wavessquared", "PARAM_NATURALDYNAMICS_wavessquared", "PARAM_Multiband3_wavessquared",
        "PARAM_Multiband5_wavessquared", "PARAM_NCME_BASS_wavessquared",
    ],
    [
        "PARAM_NCME_protect_weird_shapes", "PARAM_NCME_BASS_protect_weird_shapes",
    ],
    [
        "PARAM_NCME_HIDEMEDIAN", "PARAM_MULTIBAND3_HIDEMEDIAN", "PARAM_MULTIBAND5_HIDEMEDIAN",
        "PARAM_NCME_BASS_HIDEMEDIAN",
    ],
    [
        "PARAM_NCME_no_symmetry", "PARAM_AUTOEQ_allow_SPEEDUP",
    ],
    [
        "ID_SUBLEVEL_NCME_LEVELS", "ID_SUBLEVEL_NCME_BASS_LEVELS",
    ],
    [
        "PARAM_NCME_threshold_band0", "PARAM_NCME_BASS_threshold_band0",
    ],
    [
        "PARAM_NCME_effect_strength_band0", "PARAM_NCME_BASS_effect_strength_band0",
    ],
    [
        "PARAM_NCME_minimum_level_band0", "PARAM_NCME_BASS_minimum_level_band0",
    ],
    [
        "PARAM_NCME_maximum_level_band0", "PARAM_NCME_BASS_maximum_level_band0",
    ],
    [
        "PARAM_NCME_amplification_out_band0", "PARAM_NCME_BASS_amplification_out_band0",
    ],
    [
        "ID_SUBLEVEL_NCME_SOUND", "ID_NCME_SOUND", "ID_SUBLEVEL_NCME_BASS_SOUND", "ID_NCME_BASS_SOUND",
    ],
    [
        "PARAM_NCME_channel_linking_band0", "PARAM_NCME_BASS_channel_linking_band0",
    ],
    [
        "PARAM_NCME_itu1770_bass_band0", "PARAM_NCME_BASS_itu1770_bass_band0",
    ],
    [
        "ID_SUBLEVEL_NCME_BANDS", "ID_SUBLEVEL_NATURALDYNAMICS_BANDS3", "ID_SUBLEVEL_MULTIBAND3_BANDS",
        "ID_SUBLEVEL_NCME_BASS_BANDS",
    ],
    [
        "PARAM_NCME_steepness_right_band0", "PARAM_NATURALDYNAMICS_steepness_right_band0",
        "PARAM_Multiband3_steepness_right_band0", "PARAM_Multiband5_steepness_right_band0",
        "PARAM_NCME_BASS_steepness_right_band0",
    ],
    [
        "PARAM_NCME_wavessquaredvalue_band0", "PARAM_NATURALDYNAMICS_wavessquaredvalue_band0",
        "PARAM_Multiband3_wavessquaredvalue_band0", "PARAM_Multiband5_wavessquaredvalue_band0",
        "PARAM_NCME_BASS_wavessquaredvalue_band0",
    ],
    [
        "PARAM_NCME_Freq_band0", "PARAM_NCME_BASS_Freq_band0",
    ],
    [
        "PARAM_NCME_steepness_left_band1", "PARAM_NATURALDYNAMICS_steepness_left_band1",
        "PARAM_Multiband3_steepness_left_band1", "PARAM_Multiband5_steepness_left_band1",
        "PARAM_NCME_BASS_steepness_left_band1",
    ],
    [
        "PARAM_NATURALDYNAMICS_Bands", "PARAM_Dualband_UseTwoBands",
    ],
    [
        "ID_OPEN_NATURALDYNAMICS_COUPLING", "ID_OPEN_MULTIBAND3_COUPLING", "ID_OPEN_MULTIBAND5_COUPLING",
    ],
    [
        "PARAM_NATURALDYNAMICS_band_coupling", "PARAM_Multiband3_band_coupling",
        "PARAM_Multiband5_band_coupling",
    ],
    [
        "PARAM_NATURALDYNAMICS_loosen_lowest", "PARAM_Multiband3_loosen_lowest",
        "PARAM_Multiband5_loosen_lowest",
    ],
    [
        "PARAM_NATURALDYNAMICS_loosen_highest", "PARAM_Multiband3_loosen_highest",
        "PARAM_Multiband5_loosen_highest",
    ],
    [
        "ID_OPEN_NATURALDYNAMICS_FLATNESS", "ID_OPEN_MULTIBAND3_FLATNESS", "ID_OPEN_MULTIBAND5_FLATNESS",
    ],
    [
        "PARAM_NATURALDYNAMICS_monitor_band0", "PARAM_Multiband3_monitor_band0",
        "PARAM_Multiband5_monitor_band0",
    ],
    [
        "PARAM_NATURALDYNAMICS_Freq_band0", "PARAM_Multiband3_Freq_band0", "PARAM_Multiband_Freq1",
        "PARAM_Multiband5_Freq_band0",
    ],
    [
        "ID_SUBLEVEL_NATURALDYNAMICS_DETECTION", "ID_SUBLEVEL_MULTIBAND3_DETECTION",
    ],
    [
        "ID_NATURALDYNAMICS_MAIN_BANDS_DETECTION", "ID_MULTIBAND3_MAIN_BANDS_DETECTION",
    ],
    [
        "PARAM_NATURALDYNAMICS_channel_separation_band0", "PARAM_Singleband1_channel_separation",
        "PARAM_Multiband3_channel_separation_band0", "PARAM_Multiband5_channel_separation_band0",
        "PARAM_Singleband2_channel_separation",
    ],
    [
        "PARAM_NATURALDYNAMICS_DetectionType_band0", "PARAM_Singleband1_DetectionType",
        "PARAM_Multiband3_DetectionType_band0", "PARAM_Multiband5_DetectionType_band0",
        "PARAM_Singleband2_DetectionType",
    ],
    [
        "PARAM_NATURALDYNAMICS_lookahead_band0", "PARAM_Singleband1_lookahead",
        "PARAM_Multiband3_lookahead_band0", "PARAM_Singleband2_lookahead",
    ],
    [
        "ID_SUBLEVEL_NATURALDYNAMICS_TRADITIONAL", "ID_OPEN_SINGLE_TRADITIONAL1",
        "ID_SUBLEVEL_MULTIBAND3_TRADITIONAL", "ID_OPEN_SINGLE_TRADITIONAL",
    ],
    [
        "PARAM_NATURALDYNAMICS_RMS_block_size_band0", "PARAM_Singleband1_continuous_release",
        "PARAM_Singleband1_RMS_block_size", "PARAM_Multiband3_continuous_release_band0",
        "PARAM_Multiband3_RMS_block_size_band0", "PARAM_Singleband2_RMS_block_size",
    ],
    [
        "PARAM_NATURALDYNAMICS_PEAK_base_value_band0", "PARAM_Singleband1_PEAK_base_value",
        "PARAM_Multiband3_PEAK_base_value_band0", "PARAM_Singleband2_PEAK_base_value",
    ],
    [
        "PARAM_NATURALDYNAMICS_PEAK_bass_sensitivity_band0", "PARAM_Singleband1_PEAK_bass_sensitivity",
        "PARAM_Multiband3_PEAK_bass_sensitivity_band0", "PARAM_Singleband2_PEAK_bass_sensitivity",
    ],
    [
        "PARAM_NATURALDYNAMICS_PEAK_bass_pow_band0", "PARAM_Singleband1_PEAK_bass_pow",
        "PARAM_Multiband3_PEAK_bass_pow_band0", "PARAM_Singleband2_PEAK_bass_pow",
    ],
    [
        "ID_OPEN_LLB_SPEEDUP", "ID_OPEN_Multiband4_SPEEDUP", "ID_OPEN_Singleband3_SPEEDUP",
    ],
    [
        "ID_OPEN_LLB_ATTACK", "ID_OPEN_SINGLE_ATTACK1A", "ID_SUBLEVEL_MULTIBAND5_ATTACK",
        "ID_OPEN_SINGLE_ATTACK3",
    ],
    [
        "PARAM_Llb_downspeed", "PARAM_Singleband1_downspeed", "PARAM_Multiband3_downspeed_band0",
        "PARAM_Multiband5_downspeed_band0", "PARAM_Singleband2_downspeed",
    ],
    [
        "PARAM_Llb_attackSpeedThreshold", "PARAM_Multiband5_attackSpeedThreshold_band0",
        "PARAM_Singleband3_attackSpeedThreshold",
    ],
    [
        "ID_OPEN_LLB_RELEASE", "ID_SUBLEVEL_MULTIBAND5_RELEASE",
    ],
    [
        "PARAM_Llb_upspeed", "PARAM_Singleband1_upspeed", "PARAM_Multiband3_upspeed_band0",
        "PARAM_Multiband5_upspeed_band0", "PARAM_Singleband2_upspeed",
    ],
    [
        "PARAM_Llb_releaseSpeedThreshold", "PARAM_Multiband5_releaseSpeedThreshold_band0",
        "PARAM_Singleband3_releaseSpeedThreshold",
    ],
    [
        "PARAM_Llb_nonlinearRelease", "PARAM_Multiband5_nonlinearRelease_band0",
        "PARAM_Singleband3_nonlinearRelease",
    ],
    [
        "ID_OPEN_LLB_GATE", "ID_MULTIBAND5_GATE",
    ],
    [
        "PARAM_Llb_gate_threshold_hard", "PARAM_Multiband5_gate_threshold_hard_band0",
        "PARAM_Singleband3_gate_threshold_hard",
    ],
    [
        "PARAM_Llb_gate", "PARAM_Singleband1_gate", "PARAM_Multiband3_gate_band0",
        "PARAM_Multiband5_gate_threshold_soft_band0", "PARAM_Singleband2_gate",
    ],
    [
        "PARAM_Llb_gate_speed", "PARAM_Multiband5_gate_speed_band0", "PARAM_Singleband3_gate_speed",
    ],
    [
        "PARAM_Llb_lookahead", "PARAM_Multiband5_lookahead_band0", "PARAM_Singleband3_lookahead",
    ],
    [
        "PARAM_Llb_max_release_speedup", "PARAM_Multiband3_max_release_speedup_band0",
        "PARAM_Multiband5_max_release_speedup_band0", "PARAM_Singleband3_max_release_speedup",
    ],
    [
        "PARAM_Llb_ratio", "PARAM_Singleband1_ratio", "PARAM_Multiband3_ratio_band0",
        "PARAM_Multiband5_ratio_band0", "PARAM_Singleband2_ratio",
    ],
    [
        "PARAM_Llb_window", "PARAM_Multiband4_window_band0",
    ],
    [
        "PARAM_Llb_channel_linking", "PARAM_AGC2_channel_linking", "PARAM_Multiband4_channel_linking_band0",
        "PARAM_Multiband5_channel_linking_band0", "PARAM_Singleband3_channel_linking",
    ],
    [
        "PARAM_Llb_lowpass_filter_start", "PARAM_Multiband5_lowpass_filter_start_band0",
        "PARAM_Singleband3_lowpass_filter_start",
    ],
    [
        "ID_SUBLEVEL_LLB_SIDECHAIN", "ID_SUBLEVEL_SINGLEBAND2_SIDECHAIN",
    ],
    [
        "ID_OPEN_LLB_SIDECHAIN", "ID_OPEN_AGC2_SIDECHAIN",
    ],
    [
        "ID_OPEN_AGC2_SPEEDUP", "ID_BASS_BOOST_LEGACY",
    ],
    [
        "PARAM_AGC2_no_symmetry", "PARAM_AGC2_allow_SPEEDUP",
    ],
    [
        "ID_OPEN_SINGLE_GEN1", "ID_MULTIBAND3_MAIN", "ID_MULTIBAND5_MAIN", "ID_OPEN_SINGLE_GEN2",
    ],
    [
        "PARAM_Singleband1_on", "PARAM_multiband3_on", "PARAM_multiband5_on", "PARAM_Singleband2_on",
    ],
    [
        "PARAM_Singleband1_Type12", "PARAM_Singleband2_Type12",
    ],
    [
        "ID_OPEN_SINGLEBAND1_QUICKADJUST", "ID_OPEN_MULTIBAND3_QUICKADJUST",
        "ID_OPEN_MULTIBAND5_QUICKADJUST", "ID_OPEN_SINGLEBAND2_QUICKADJUST",
    ],
    [
        "PARAM_Singleband1_TotalMultiplier", "PARAM_Singleband2_TotalMultiplier",
    ],
    [
        "ID_OPEN_SINGLE_SPEEDS1", "ID_SUBLEVEL_MULTIBAND3_SPEEDS",
    ],
    [
        "PARAM_Singleband1_knee", "PARAM_Multiband3_knee_band0", "PARAM_Multiband5_knee_band0",
        "PARAM_Singleband2_knee",
    ],
    [
        "PARAM_Singleband1_attack_gamma", "PARAM_Multiband3_attack_gamma_band0",
        "PARAM_Singleband2_attack_gamma",
    ],
    [
        "ID_OPEN_SINGLE_LIMIT1A", "ID_SUBLEVEL_MULTIBAND5_LIMIT",
    ],
    [
        "PARAM_Singleband1_clip", "PARAM_Multiband3_clip_band0", "PARAM_Multiband5_clip_band0",
        "PARAM_Singleband2_clip",
    ],
    [
        "PARAM_Singleband1A_limit_speed", "PARAM_Singleband3_limit_speed",
    ],
    [
        "PARAM_Singleband1_limiter_attack_distortion", "PARAM_Multiband3_limiter_attack_distortion_band0",
        "PARAM_Singleband2_limiter_attack_distortion",
    ],
    [
        "PARAM_Singleband1_clip_release", "PARAM_Multiband3_clip_release_band0",
        "PARAM_Singleband2_clip_release",
    ],
    [
        "PARAM_Singleband1A_limit_before_compress", "PARAM_Multiband3_limit_before_compress_band0",
        "PARAM_Multiband5_limit_before_compress_band0",
    ],
    [
        "PARAM_Singleband1A_legacy_limiter", "PARAM_Multiband4_legacy_limiter_band0",
        "PARAM_Multiband5_allow_SPEEDUP", "PARAM_Multiband5_legacy_limiter_band0",
        "PARAM_Singleband3_allow_SPEEDUP", "PARAM_VUDADOROREZA_on",
    ],
    [
        "PARAM_Singleband1_brake", "PARAM_Multiband3_brake_band0", "PARAM_Singleband2_brake",
    ],
    [
        "PARAM_Singleband1_release_gamma", "PARAM_Multiband3_release_gamma_band0",
        "PARAM_Singleband2_release_gamma",
    ],
    [
        "PARAM_Singleband1_up_travel_factor", "PARAM_Multiband3_up_travel_factor_band0",
        "PARAM_Singleband2_up_travel_factor",
    ],
    [
        "PARAM_Singleband1_itu1770_bass", "PARAM_Singleband2_itu1770_bass",
    ],
    [
        "PARAM_Singleband1_itu1770_head", "PARAM_Singleband2_itu1770_head",
    ],
    [
        "PARAM_Singleband1_feedback", "PARAM_Multiband3_feedback_band0", "PARAM_Multiband5_feedback_band0",
        "PARAM_Singleband2_feedback",
    ],
    [
        "ID_OPEN_SINGLE1_NONSTANDARDATTACK", "ID_SUBLEVEL_MULTIBAND3_BURST",
        "ID_OPEN_SINGLE_NONSTANDARDATTACK",
    ],
    [
        "PARAM_Singleband1_fast_attack_on", "PARAM_Multiband3_fast_attack_on_band0",
        "PARAM_Singleband2_fast_attack_on",
    ],
    [
        "PARAM_Singleband1_fast_attack_ratio", "PARAM_Multiband3_fast_attack_ratio_band0",
        "PARAM_Singleband2_fast_attack_ratio",
    ],
    [
        "PARAM_Singleband1_fast_enable_minimum_drop", "PARAM_Multiband3_fast_enable_minimum_drop_band0",
        "PARAM_Singleband2_fast_enable_minimum_drop",
    ],
    [
        "PARAM_Singleband1_fast_attack_faster", "PARAM_Multiband3_fast_attack_faster_band0",
        "PARAM_Singleband2_fast_attack_faster",
    ],
    [
        "PARAM_Singleband1_fast_release_faster", "PARAM_Multiband3_fast_release_faster_band0",
        "PARAM_Singleband2_fast_release_faster",
    ],
    [
        "ID_OPEN_SINGLE_SPEEDS1A", "ID_OPEN_SINGLE_SPEEDS2A",
    ],
    [
        "PARAM_Singleband1_dynamic_rise", "PARAM_Singleband2_dynamic_rise",
    ],
    [
        "PARAM_Singleband1_constant_to_1", "PARAM_Singleband2_constant_to_1",
    ],
    [
        "PARAM_Multiband3_DensityDrive", "PARAM_Multiband3_TotalMultiplier", "PARAM_Multiband5_DensityDrive",
        "PARAM_Multiband5_TotalMultiplier",
    ],
    [
        "ID_OPEN_MULTIBAND3_MAINLEVELS", "ID_SUBLEVEL_MULTIBAND3_LEVELS", "ID_OPEN_MULTIBAND5_MAINLEVELS",
    ],
    [
        "PARAM_Multiband3_Drive", "PARAM_Multiband3_threshold_band0", "PARAM_Multiband5_Drive",
        "PARAM_Multiband5_threshold_band0", "PARAM_Singleband2_amplification",
    ],
    [
        "PARAM_Multiband3_Amplification", "PARAM_Multiband5_Amplification",
        "PARAM_Singleband2_amplification_out",
    ],
    [
        "PARAM_Multiband3_AttackMultiplier", "PARAM_Multiband5_AttackMultiplier",
    ],
    [
        "PARAM_Multiband3_ReleaseMultiplier", "PARAM_Multiband5_ReleaseMultiplier",
    ],
    [
        "ID_OPEN_MULTIBAND3_NOFBANDS", "ID_OPEN_MULTIBAND5_NOFBANDS", "ID_SUBLEVEL_MULTIBAND5_BANDS",
        "ID_MULTIBAND5_MAIN_BANDS_DETAILS",
    ],
    [
        "PARAM_Multiband3_Bands", "PARAM_Multiband5_Bands",
    ],
    [
        "PARAM_Multiband4__compatibility_skip_flat_frequency",
        "PARAM_Multiband5__compatibility_skip_flat_frequency",
    ],
    [
        "PARAM_Multiband3_band_coupling_only_pull_down", "PARAM_Multiband5_band_coupling_only_pull_down",
    ],
    [
        "ID_OPEN_MULTIBAND3_LINKING", "ID_OPEN_MULTIBAND5_LINKING",
    ],
    [
        "PARAM_Multiband3_amplification_out_band0", "PARAM_Multiband5_amplification_out_band0",
    ],
    [
        "ID_SUBLEVEL_MULTIBAND3_BEHAVIOR", "ID_SUBLEVEL_MULTIBAND4_BEHAVIOR",
    ],
    [
        "PARAM_Multiband4_DensityDrive_band0", "PARAM_Multiband5_DensityDrive_band0",
    ],
    [
        "PARAM_Multiband4_clip_instead_band0", "PARAM_Multiband5_clip_instead_band0",
    ],
    [
        "ID_SUBLEVEL_MULTIBAND4_SOUND", "ID_SUBLEVEL_MULTIBAND5_SOUND", "ID_OPEN_SINGLE_FEEDBACK3",
    ],
    [
        "ID_MULTIBAND4_SOUND", "ID_MULTIBAND5_SOUND",
    ],
    [
        "PARAM_Multiband3_rms_size_band0", "PARAM_Multiband5_rms_size_band0", "PARAM_Singleband3_rms_size",
    ],
    [
        "PARAM_Multiband5_release_oil_temperature_rise_speed_band0",
        "PARAM_Singleband3_release_oil_temperature_rise_speed",
    ],
    [
        "ID_SUBLEVEL_MULTIBAND5_GATE", "ID_OPEN_SINGLE_GATE3",
    ],
    [
        "ID_SUBLEVEL_MULTIBAND5_BEHAVIOR", "ID_OPEN_SINGLE_RATIO3",
    ],
    [
        "PARAM_stage1_clipper_lowbass_static_clip_stopfreq_1",
        "PARAM_clipper_lowbass_static_clip_stopfreq_1",
    ],
    [
        "PARAM_stage1_clipper_lowbass_static_clip_stopfreq_2",
        "PARAM_clipper_lowbass_static_clip_stopfreq_2",
    ],
    [
        "PARAM_MAIN_loudness_allow_more_distortion_highs", "PARAM_big_filter_highs_distortion",
    ],
    [
        "ID_SUBLEVEL_LOUDNESS_TIRVANE", "ID_SUBLEVEL_LOUDNESS_TIRVANE2",
    ],
    [
        "ID_OPEN_CLIPTIRVANE", "ID_OPEN_CLIPTIRVANE2",
    ],
    [
        "ID_OPEN_TIRVANE_CPU", "ID_OPEN_TIRVANE_CPU2",
    ],
    [
        "ID_OPEN_RF1", "ID_OPEN_RF2",
    ],
    [
        "PARAM_FM_RDS_AFB_TUNINGFREQ", "NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_MAIN_0",
    ],
]

CONFIGURATION_IO = [
    "ID_SUBLEVEL_GLOBAL", "ID_OPEN_BYPASS", "PARAM_Bypass", "ID_OPEN_LANGUAGE", "PARAM_Language",
    "NOSAVEPARAM_EXPORT_LANGUAGE", "ID_OPEN_ICONIFY", "PARAM_IconifyAtStartup", "PARAM_OperatingMode",
    "PARAM_GUI_show_tooltips", "PARAM_Force_show_deprecated_settings", "PARAM_Skin", "PARAM_Skin_Brightness",
    "PARAM_fullscreen", "PARAM_GUI_draw_waves_half_size", "PARAM_GUI_center_texts", "PARAM_GUI_oldmouse",
    "PARAM_GUI_enable_hear_and_difference", "PARAM_NOVST_TITLE_EXTRA_INFO", "ID_OPEN_ENVIRONMENT",
    "PARAM_CPUFEATURES_TARGET_SSE2", "PARAM_CPUFEATURES_TARGET_AVX2", "ID_SUBLEVEL_GLOBAL_CPU",
    "ID_OPEN_CPU_AND_LATENCY", "PARAM_QualityLatency_BlockSize", "PARAM_QualityLatency_Quality2",
    "PARAM_process_at_38K", "PARAM_process_at_38K_auto_target", "PARAM_process_at_38K_target",
    "PARAM_ScreenUpdate", "PARAM_ScreenUpdate_auto", "OUTPUT_FM_RF_On", "ID_OPEN_AFFINITY0",
    "ID_OPEN_AFFINITY1", "PARAM_CPU_AFFINITY_GUI_E", "PARAM_CPU_AFFINITY_SERVER_E", "ID_OPEN_AFFINITY",
    "PARAM_cpu_nof_threads", "PARAM_ALLOW_MULTICORE_new", "ID_OPEN_CPU_AND_LATENCY_VIEW",
    "ID_OPEN_CPU_AND_LATENCY_VIEW2", "ID_OPEN_THREADS_LQLL", "PARAM_cpu_nof_threads_LQLL",
    "ID_SUBLEVEL_GLOBAL_SCHEDULER", "ID_OPEN_SCHEDULE", "NOSAVEPARAM_PollKzsFileEnabled",
    "NOSAVEPARAM_PollKzsFileName", "ID_SUBLEVEL_GLOBAL_WEB", "ID_OPEN_WEB", "PARAM_WebserverEnable",
    "PARAM_WebserverPort", "PARAM_WebServer_Whitelist", "PARAM_web_interface_small_buttons",
    "ID_SUBLEVEL_IO", "ID_SUBLEVEL_SOUNDCARDS", "ID_OPEN_SC_DISPLAY_SYNC", "PARAM_DISPLAY_SYNC",
    "ID_SOUND_CARDS_RESTART", "PARAM_SOUND_CARDS_RESTART", "ID_SUBLEVEL_SOUNDCARDS_GENERIC",
    "ID_OPEN_SCFREQ", "PARAM_INPUT_SampleRate", "PARAM_SoundCardBuffer_Redundancy",
    "ID_SUBLEVEL_SOUNDCARDS_INPUT", "NOSAVEPARAM_INPUT1_Device", "ID_OPEN_INPUTSOUNDCARD_PAVOLEN",
    "PARAM_Input1_Pavolen_NIC", "PARAM_Input1_Pavolen_MaxDelay", "PARAM_INPUT1_Gain_Balance",
    "PARAM_TRIPLEAUDIO_select_different_channels", "PARAM_sample_rate_follow_speed",
    "PARAM_sample_rate_follow_resample_quality", "PARAM_inputtilt_rc2_link_to_rc", "PARAM_inputtilt_rc2",
    "ID_OPEN_INPUTSOUNDCARDTILT2", "ID_SUBLEVEL_SOUNDCARDS_LQLL", "ID_OPEN_LATENCY", "PARAM_LQLL_Enabled",
    "NOSAVEPARAM_LQLLOUTPUT_Device", "PARAM_LQLL_Volume", "PARAM_QualityLatency_BlockSize_LQLL",
    "PARAM_QualityLatency_Quality2_LQLL", "PARAM_LQLL_BufferSize", "ID_SUBLEVEL_SOUNDCARDS_SELFTEST",
    "ID_SUBLEVEL_QLX", "PARAM_QLX_Encoder_Enabled", "PARAM_QLX_Bitrate_V0", "PARAM_QLX_ResetInterval",
    "PARAM_QLX_RedundancyPacketDelay", "PARAM_QLX_RedundancyPacketOverhead",
    "PARAM_QLX_VXPMaxBytesPerSecond", "ID_OPEN_QLX_SECURITY", "PARAM_QLX_PasswordProtectStream",
    "PARAM_QLX_Key", "NOSAVEPARAM_QLX_Password", "NOSAVEPARAM_QLX_Password_Apply", "NOSAVEPARAM_QLX_Hash",
    "NOSAVEPARAM_QLX_Hash_Apply", "ID_OPEN_QLX", "ID_OPEN_QLX_SETTINGS_GPS",
    "PARAM_QLX_gps_stamping_enabled", "PARAM_QLX_GpsNmeaDeviceSelection", "PARAM_QLX_GpsNmeaDeviceName",
    "PARAM_QLX_Enabled_0", "PARAM_QLX_IP_0", "PARAM_QLX_Port_0", "PARAM_QLX_Interface_0",
    "ID_OPEN_SCFM_SYNC", "PARAM_sample_rate_follow_enabled", "ID_SUBLEVEL_FM_CALIBRATE",
    "ID_SUBLEVEL_SOUNDCARDS_FM", "ID_OPEN_SCFM", "PARAM_DSO_Enabled", "PARAM_DSO_Volume",
    "PARAM_DSO_Volume2_Separate", "PARAM_DSO_Volume2", "PARAM_DSO_BufferSize", "ID_OPEN_FMSOUNDCARDTILT2",
    "PARAM_fmoutputtilt_tone_on", "PARAM_fmoutputtilt_tone_freq", "ID_OPEN_SCFMTILT",
    "PARAM_fmoutputtilt_on", "PARAM_fmoutputtilt_rc", "PARAM_fmoutputtilt_rc2_link_to_rc",
    "PARAM_fmoutputtilt_rc2", "PARAM_fm_calibrate_hightilt_on", "PARAM_fm_calibrate_hightilt_rc",
    "ID_OPEN_SCFM_SYNC2", "PARAM_sample_rate_follow_maxchange", "PARAM_sample_rate_follow_turbo",
    "PARAM_sample_rate_follow_extraoffset", "ID_OPEN_SCFM_SYNC3", "PARAM_fm_mpx12_sync_on",
    "PARAM_fm_mpx12_sync_channel", "PARAM_fm_mpx12_invert", "PARAM_fm_mpx12_sync_delay",
    "ID_OPEN_FMSOUNDCARD_RESTART", "ID_OPEN_FMSOUNDCARD_OFFSET", "ID_SUBLEVEL_SOUNDCARDS_NORMAL",
    "ID_OPEN_NORMALSOUNDCARD", "PARAM_NORMALOUTPUT_Enabled", "NOSAVEPARAM_NORMALOUTPUT_Device",
    "PARAM_DSO_HostOutput", "PARAM_NORMALOUTPUT_Volume", "PARAM_NORMALOUTPUT_BufferSize",
    "ID_OPEN_NORMALSOUNDCARD_RESTART", "PARAM_NORMALOUTPUT_AutoRestart",
    "PARAM_NORMALOUTPUT_AutoRestart_Below", "PARAM_NORMALOUTPUT_AutoRestart_Above",
    "ID_OPEN_SCFM_SYNC2_NORMAL", "PARAM_sample_rate_follow_enabled2_NORMAL",
    "PARAM_sample_rate_follow_extraoffset_NORMAL", "ID_SUBLEVEL_SOUNDCARDS_SCAINPUT", "ID_OPEN_SCA",
    "PARAM_INPUT2_Enabled", "ID_OPEN_SCA_NONSCA", "PARAM_INPUT2_ExternalRDS", "PARAM_INPUT2_AddToInput1",
    "PARAM_INPUT2_AddToInput1_AsBackup", "PARAM_INPUT2_AddToInput1_AsBackup_Level",
    "PARAM_INPUT2_AddToInput1_AsBackup_Time", "NOSAVEPARAM_INPUT2_Device", "NOSAVEPARAM_DSO_Device",
]

INPUT_CLEANING_MICROPHONE = [
    "ID_SUBLEVEL_TOP1", "ID_SUBLEVEL_PNR", "ID_OPEN_PNR", "PARAM_pnr_on", "PARAM_pnr_after_zivirazid",
    "PARAM_pnr_min_multiplier", "PARAM_pnr_avg_multiplier", "PARAM_pnr_sigma_multiplier",
    "PARAM_pnr_sigma_steepness", "ID_OPEN_PNR_ANALYSIS", "PARAM_pnr_analysis_ignore_lowest_values",
    "PARAM_pnr_analysis_ignore_highest_values", "PARAM_analysis_collect_data", "PARAM_PNR_RESET",
    "ID_OPEN_PNR_CONTINUOUS", "PARAM_pnr_continuous_learning", "PARAM_pnr_continuous_learning_time",
    "ID_SUBLEVEL_ZIVIRAZID", "ID_OPEN_DECLIPMAIN", "PARAM_zivirazid_on", "ID_SUBLEVEL_ZIVIRAZID_TYPE",
    "ID_OPEN_DECLIPANALOG", "PARAM_zivirazid_analog_input", "ID_OPEN_DECLIPMP3", "PARAM_zivirazid_mp3",
    "PARAM_zivirazid_mp3_margin_samples", "PARAM_zivirazid_mp3_margin", "ID_OPEN_DECLIPTILT",
    "PARAM_tilt_level_detection", "PARAM_only_declip_if_tilt_found", "PARAM_default_center_tilt",
    "PARAM_tilt_minimum_level", "PARAM_tilt_maximum_level", "PARAM_tilt_maximum_motion",
    "ID_SUBLEVEL_ZIVIRAZID_RESTORATION", "ID_OPEN_DECLIPSETTINGS", "PARAM_zivirazid_stepreduction",
    "PARAM_zivirazid_quality", "PARAM_zivirazid_maxdistortion", "ID_OPEN_DECLIPMAX",
    "PARAM_zivirazid_do_not_allow_peaks_to_become_lower", "PARAM_zivirazid_max_restored_peak",
    "ID_SUBLEVEL_ZIVIRAZID_DETECTION", "ID_OPEN_DECLIPDETECT",
    "PARAM_declipping_do_not_declip_if_not_needed_strength",
    "PARAM_declipping_do_not_declip_if_not_needed_strength_more", "PARAM_declip_margin_definitely",
    "PARAM_declip_margin_likely", "PARAM_dynamically_adjust_likely", "PARAM_declip_margin_maybe",
    "PARAM_dynamically_adjust_maybe", "PARAM_not_clipped_if_below", "PARAM_straight_line_margin",
    "PARAM_clipped_if_below_short_term_margin_on", "PARAM_clipped_if_below_short_term_margin",
    "PARAM_percentage_of_samples_in_history_to_remove",
    "PARAM_percentage_of_samples_in_history_to_remove_short", "PARAM_declip_if",
    "PARAM_declip_if_long_margin", "PARAM_histogram_clipping_must_be_symmetrical",
    "ID_SUBLEVEL_ZIVIRAZID_VEIL", "ID_OPEN_DECLIPVEIL", "PARAM_veil_normal_downspeed_dB_ms",
    "PARAM_veil_after_spike_downspeed_dB_ms", "PARAM_veil_downspeed_reduction_time_ms", "PARAM_veil_margin",
    "ID_SUBLEVEL_DEQUANTIZER", "PARAM_dequantizer_on", "PARAM_dequantizer_bits", "ID_OPEN_DEQUANTSETTINGS",
    "PARAM_dequantizer_maximum_reduction_multiplier", "PARAM_dequanter_sizes", "ID_SUBLEVEL_DADIRUZADUD",
    "PARAM_DadiruzadudEnabled", "ID_OPEN_DADIRUZADUD_PRERINGING",
    "PARAM_Dadiruzadud_PreringingKiller_Enabled", "PARAM_Dadiruzadud_PreringingKiller_Diff",
    "PARAM_Dadiruzadud_volume_effect_strength", "PARAM_DadiruzadudTestLeftOnly",
    "ID_OPEN_DADIRUZADUDSPECTRAL", "PARAM_Dadiruzadud_SpectralHole_On",
    "PARAM_Dadiruzadud_SpectralHole_Threshold", "PARAM_Dadiruzadud_SpectralHole_SPECTRAL_detect_mp3",
    "PARAM_Dadiruzadud_SpectralHole_background_noise", "PARAM_Dadiruzadud_SpectralHole_start_at_freq_2",
    "PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby",
    "PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby_slow_up", "ID_MP3HOLE_MAIN_INSPECTRUM",
    "PARAM_Dadiruzadud_SpectralHole_ShowHistograms", "ID_MP3HOLE_MAIN_OUTSPECTRUM", "ID_SUBLEVEL_NOISE",
    "ID_OPEN_NOISEGATEMAIN", "PARAM_NoiseEnabled", "PARAM_NoiseLevel", "ID_OPEN_NOISEGATELEVELBAND",
    "PARAM_NoiseGate_Band1", "ID_OPEN_FMHISSMAIN", "PARAM_FmHiss_on", "PARAM_FmHiss_measure_median_pos",
    "PARAM_FmHiss_measure_max_multiplier", "PARAM_FmHiss_fm_reduce", "PARAM_FmHiss_fm_delay",
    "PARAM_FmHiss_fm_delay_median", "ID_SUBLEVEL_STEREO_AZIMUTH", "PARAM_StereoAzimuth_Enabled",
    "PARAM_StereoLimitAzimuth", "PARAM_StereoAzimuthChangeSpeed", "PARAM_PreAmp", "PARAM_PostAmp",
    "PARAM_PostAmpLimit", "ID_QUICK_SETUP0", "PARAM_QUICK_ExtraLoudness", "ID_QUICK_SETUP1",
    "PARAM_QUICK_Aggressiveness", "PARAM_QUICK_Density", "ID_QUICK_SETUP2", "PARAM_QUICK_Bass_Density",
    "PARAM_QUICK_Bass_BandMix", "PARAM_QUICK_BIYF", "PARAM_QUICK_Mids_Density", "PARAM_QUICK_Mids_BandMix",
    "PARAM_QUICK_Presence_Density", "PARAM_QUICK_Presence_BandMix", "PARAM_QUICK_Highs_Density",
    "PARAM_QUICK_Highs_BandMix", "ID_OPEN_INPUT2", "ID_SUBLEVEL_ZIVO", "ID_OPEN_ZIVO",
    "PARAM_ZIVO_InputSelection", "PARAM_ZIVO_OutputLevel", "ID_SUBLEVEL_PNR_MIC", "ID_SUBLEVEL_NOISE_MIC",
    "ID_SUBLEVEL_AGC_MIC", "ID_SUBLEVEL_MULTIBAND3_MIC", "ID_SUBLEVEL_SINGLEBAND2_MIC",
]


def check():
    sizes = collections.Counter(len(group) for group in SHARED)
    assert len(SHARED) == 134, len(SHARED)
    assert sizes == {2: 66, 3: 33, 4: 19, 5: 13, 6: 2, 9: 1}, sizes
    assert len(CONFIGURATION_IO) == 163, len(CONFIGURATION_IO)
    assert len(INPUT_CLEANING_MICROPHONE) == 135, len(INPUT_CLEANING_MICROPHONE)
    names = [n for group in SHARED for n in group] + CONFIGURATION_IO + INPUT_CLEANING_MICROPHONE
    repeated = [n for n, k in collections.Counter(names).items() if k > 1]
    assert not repeated, repeated


def header():
    def ids(names):
        return ", ".join(SPELLINGS.get(n, n) for n in names)
    lines = ["// Written by tests/settings/declarations/help_text_lists.py; do not edit.", "#pragma once",
             "#include <cstdint>", "#include <vector>", '#include "params/param_ids.h"', "namespace help_lists {",
             "inline const std::vector<std::vector<int32_t>> kShared = {"]
    lines += ["    {" + ids(group) + "}," for group in SHARED]
    lines += ["};", "inline const std::vector<int32_t> kConfigurationIo = {" + ids(CONFIGURATION_IO) + "};",
              "inline const std::vector<int32_t> kInputCleaningMicrophone = {" + ids(INPUT_CLEANING_MICROPHONE) + "};",
              "}  // namespace help_lists", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    check()
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write(header())
