#!/usr/bin/env python3
"""The bass, highs, limiting and clipping settings that carry a help text of their own, written
down apart from the help table itself, in declaration order and grouped by page.

Names are as the pages' documents spell them. SPELLINGS maps the ones that the identifier table
spells otherwise: the bass harmonics block's names carry BASSTOLVENK/BassTolvenk where the pages'
documents write BASSHARLUND/BassHarlund (one block, two spellings), and the two Tirvane smoothing
switches are tirvan_ in the table.

Run with an output path, it checks the list's shape and writes it as a C++ header of identifiers
for the help-table tests (an unknown name stops the compiler there).
"""
import collections
import sys

SPELLINGS = {
    "ID_SUBLEVEL_BASSHARLUND": "ID_SUBLEVEL_BASSTOLVENK",
    "ID_OPEN_BASSHARLUND_GEN": "ID_OPEN_BASSTOLVENK_GEN",
    "PARAM_BassHarlund_Enabled": "PARAM_BassTolvenk_Enabled",
    "ID_OPEN_BASSHARLUND_AMP": "ID_OPEN_BASSTOLVENK_AMP",
    "PARAM_BASSHARLUND_multiply_effect": "PARAM_BASSTOLVENK_multiply_effect",
    "PARAM_BASSHARLUND_even_min_amp": "PARAM_BASSTOLVENK_even_min_amp",
    "PARAM_BASSHARLUND_even_max_amp": "PARAM_BASSTOLVENK_even_max_amp",
    "PARAM_BASSHARLUND_lowpass_freq": "PARAM_BASSTOLVENK_lowpass_freq",
    "PARAM_BASSHARLUND_lowpass_slope": "PARAM_BASSTOLVENK_lowpass_slope",
    "PARAM_BASSHARLUND_output_highpass_freq": "PARAM_BASSTOLVENK_output_highpass_freq",
    "PARAM_BASSHARLUND_output_highpass_slope": "PARAM_BASSTOLVENK_output_highpass_slope",
    "PARAM_BASSHARLUND_output_lowpass_freq": "PARAM_BASSTOLVENK_output_lowpass_freq",
    "PARAM_BASSHARLUND_output_lowpass_slope": "PARAM_BASSTOLVENK_output_lowpass_slope",
    "PARAM_tirvane_skip_smoothing": "PARAM_tirvan_skip_smoothing",
    "PARAM_tirvane_faster_smoothing": "PARAM_tirvan_faster_smoothing",
}

BASS_HIGHS_CLIPPING = [
    # Page Bass
    "ID_SUBLEVEL_BASSEFFECTS",
    # Page Bass EQ
    "ID_SUBLEVEL_NCME_BASS", "ID_NCME_BASS_MAIN", "PARAM_NCME_BASS_on", "PARAM_ncme_bass_mode_kelvor",
    "ID_NCME_BASS_SPEED", "ID_OPEN_NCME_BASS_NOFBANDS",
    # Page Vidodevez Eded
    "ID_SUBLEVEL_BASSHARLUND", "ID_OPEN_BASSHARLUND_GEN", "PARAM_BassHarlund_Enabled",
    "ID_OPEN_BASSHARLUND_AMP", "PARAM_BASSHARLUND_multiply_effect", "PARAM_BASSHARLUND_even_min_amp",
    "PARAM_BASSHARLUND_even_max_amp", "PARAM_BASSHARLUND_lowpass_freq", "PARAM_BASSHARLUND_lowpass_slope",
    "PARAM_BASSHARLUND_output_highpass_freq", "PARAM_BASSHARLUND_output_highpass_slope",
    "PARAM_BASSHARLUND_output_lowpass_freq", "PARAM_BASSHARLUND_output_lowpass_slope",
    # Page Voza Ziri
    "ID_SUBLEVEL_BIYF", "PARAM_biyf_on", "ID_BIYF_PLACE", "PARAM_biyf_before_mb",
    "PARAM_biyf_relative_non_phase_linear_hpf_frequency", "ID_BIYF1_MAIN", "PARAM_biyf1_on",
    "PARAM_biyf1_volume", "ID_BIYF1_INTERNAL", "PARAM_biyf1_lowpass_freq", "PARAM_biyf1_lpf_pre_filter",
    "PARAM_biyf1_drop_per_oct", "PARAM_biyf1_drop_steepness", "PARAM_biyf1_prering_clip_level",
    "PARAM_biyf1_voice_start_freq", "PARAM_biyf1_lows_vs_voice_multiplier", "ID_BIYF2_MAIN", "PARAM_biyf2_on",
    # Page Vudadororeza
    "ID_SUBLEVEL_BASSBOOST", "ID_OPEN_BB_GEN", "PARAM_BassBoost_Enabled", "ID_OPEN_BB_STRENGTH",
    "PARAM_BassBoost_Strength2", "ID_OPEN_BB_FREQS", "PARAM_BassBoost_Freq1", "PARAM_BassBoost_Freq2",
    "PARAM_BassBoost_HarmonicsFreq1", "PARAM_BassBoost_HarmonicsFreq2", "ID_OPEN_BB_BEHAVIOR",
    "PARAM_BassBoost_ClipLevelIsRelative", "PARAM_BassBoost_ClipLevel", "PARAM_BassBoost_PreserveLouderPeaks",
    # Page Dezedere Rediv
    "ID_SUBLEVEL_HIYF", "ID_HIYF_MAIN", "PARAM_hiyf_on", "PARAM_hiyf_highpass_detection_dadiruzadud",
    "PARAM_hiyf_before_mb", "PARAM_hiyf_volume", "PARAM_hiyf_shape_width", "PARAM_hiyf_shape_distance",
    "PARAM_hiyf_start_at_freq_2", "PARAM_hiyf_start_at_freq_1", "PARAM_hiyf_peak_distance_maximum",
    "PARAM_hiyf_shape_collect_immediately", "PARAM_hiyf_x4", "PARAM_hiyf_on_beta008_one_band",
    "ID_HIYF_MAIN_INSPECTRUM", "ID_HIYF_MAIN_OUTSPECTRUM", "ID_HIYF_MAIN_GATE", "PARAM_hiyf_NoiseLevel",
    # Page Limiting & Clipping
    "ID_SUBLEVEL_LIMITINGCLIPPING", "ID_OPEN_GENCOM_HARDLIMIT", "PARAM_HardLimit", "PARAM_HardLimit_Faster",
    "ID_OPEN_GENCOM_LOSSY", "ID_OPEN_GENCOM_LOSSY_FM",
    # Page BS412 Limiter (FM)
    "ID_OPEN_412_AMP", "PARAM_bs412_amplification", "ID_OPEN_412_COMPRESS", "PARAM_bs412_power_push",
    "PARAM_bs412_compr_upspeed", "PARAM_bs412_compr_downspeed", "PARAM_bs412_remove_remaining_peaks_above",
    "ID_OPEN_412_SLOW", "PARAM_bs412_drop_power", "PARAM_bs412_smart_deesser", "PARAM_bs412_smart_debasser",
    "PARAM_bs412_smart_debasser_pump", "ID_OPEN_412_HEADROOM", "PARAM_bs412_headroom",
    # Page Bass Clipper
    "ID_SUBLEVEL_BASSCLIPPER", "ID_OPEN_BASSCLIPPER", "PARAM_BassClipper_Enabled",
    "PARAM_BASSCLIPPER_lowpass_freq", "PARAM_BASSCLIPPER_lowpass_slope",
    "PARAM_BASSCLIPPER_output_lowpass_freq", "PARAM_BASSCLIPPER_output_lowpass_slope", "ID_BASSCLIPPER_FREQS",
    "PARAM_BASSCLIPPER_clipper_mode", "PARAM_BASSCLIPPER_extra_soft_mode", "PARAM_BASSCLIPPER_reduce_valleys",
    "PARAM_BASSCLIPPER_drive", "PARAM_BASSCLIPPER_threshold",
    # Page Simple Clipper
    "ID_SUBLEVEL_FINALLIMITER", "PARAM_FinalLimiterEnabled", "PARAM_FinalLimiterPreAmp",
    "PARAM_FinalLimiterPreLimit", "PARAM_FinalLimiterPreLimitVolume",
    # Page Advanced Clipper
    "ID_SUBLEVEL_LOUDNESS", "ID_OPEN_CLIPVOL", "PARAM_LoudnessOn", "PARAM_Loudness", "PARAM_Loudness_Normal",
    "ID_OPEN_GENCOM_OVERSAMPLE", "ID_OPEN_COMPOSITE2", "ID_OPEN_ALLOWQUADRATURE2", "ID_OPEN_MULTIPATH_STEREO2",
    "PARAM_clipper_run_as_limiter", "PARAM_clipper_limit_instead_attack_time_ms",
    "PARAM_clipper_limit_instead_release_time_ms", "PARAM_clipper_limit_instead_bass_size_hz",
    "PARAM_clipper_limit_instead_smooth_to_right_time", "PARAM_clipper_limit_instead_bass_sensitivity",
    "PARAM_clipper_limit_instead_maximum_relative_time",
    # Page Bass
    "ID_SUBLEVEL_LOUDNESS_BASS", "ID_OPEN_CLIPBASS", "PARAM_clipper_bassshape_strength",
    "PARAM_clipper_bassshape_maxharmfreq", "ID_OPEN_CLIPBASSDC", "PARAM_LoudnessRemoveDC",
    "ID_OPEN_CLIPBASSBOOST",
    # Page Highs
    "ID_SUBLEVEL_LOUDNESS_HIGHS", "ID_OPEN_CLIPHIGHS", "PARAM_MAIN_loudness_deesser", "PARAM_deesser_slope",
    "ID_OPEN_CLIPHIGHS_HOLE", "PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod",
    "PARAM_clipper_new_highs_gap_protection", "PARAM_clipper_new_bass_gap_protection_on",
    "PARAM_clipper_new_bass_gap_protection_bassfreq", "PARAM_clipper_new_bass_gap_protection_separate_stages",
    "PARAM_new_highs_gap_protection_threshold", "PARAM_clipper_highs_gap_protection_always",
    "PARAM_clipper_highs_gap_protection_always_hq", "PARAM_clipper_highs_gap_protection_preemphasized",
    "PARAM_clipper_highs_gap_protection_preemphasized_hq",
    # Page CPU
    "ID_SUBLEVEL_LOUDNESS_CPU", "PARAM_clipper_quality", "PARAM_clipper_small_overlap_lq_mode",
    "PARAM_clipper_oversample_lq_mode", "PARAM_Loudness_reflection_strength",
    # Page Bass intermodulation distortion protection
    "ID_SUBLEVEL_LOUDNESS_DISTORTION", "ID_OPEN_CLIPPROTECT", "PARAM_bass_clip_enabled",
    "PARAM_Loudness_sloppy_followup_distortion", "PARAM_clipper_protect_voice_vibrations",
    "ID_OPEN_CLIPPROTECT_BASS_DELAY", "PARAM_bass_clipping_delay", "PARAM_bass_clipping_delay_maxlevel",
    "PARAM_bass_clipping_delay_strength", "PARAM_bass_clipping_delay_response_speed",
    "ID_OPEN_CLIPPROTECT_STAGE1_EXTRALOWBASS", "PARAM_stage1_clipper_lowbass_on",
    "PARAM_stage1_lowbass_clip_level", "PARAM_stage1_clipper_bass_strict_clipping_reps",
    "ID_OPEN_CLIPPROTECT_BASS", "PARAM_clipper_reduce_asymmetric_bass", "PARAM_bass_clipping_smooth_slope",
    "PARAM_Loudness_strict_never_raise_above", "PARAM_Loudness_clipat", "PARAM_bass_legacy_855_bass_clipper",
    "ID_OPEN_CLIPPROTECT_STAGE3_EXTRALOWBASS", "PARAM_stage3_clipper_lowbass_on",
    "ID_OPEN_CLIPPROTECT_BASS_MIDS", "PARAM_Loudness_abdp_mids_clipping_level",
    "PARAM_clipper_bass_nonconstant_tone_sensitivity", "PARAM_clipper_smoothe_mids_width",
    "PARAM_clipper_smoothe_peak_detection_steepness", "ID_OPEN_CLIPPROTECT_BASS_HIGHS",
    "PARAM_Loudness_abdp_highs_clipping_level", "PARAM_clipper_bass_nonconstant_tone_sensitivity_highs",
    "PARAM_clipper_bass_allowed_highs_distortion", "PARAM_clipper_highs_protection_reps",
    "PARAM_clipper_highs_priority",
    # Page Sound
    "ID_SUBLEVEL_LOUDNESS_OPEN", "ID_OPEN_CLIPOPEN", "PARAM_clipper_hiss_local_distortion_multiplier",
    "PARAM_clipper_hiss_longterm_distortion_multiplier",
    "PARAM_clipper_hiss_local_distortion_multiplier_beepsens", "PARAM_clipper_max_audio_time_spread_short",
    "PARAM_clipper_max_audio_time_spread_medium", "ID_OPEN_PRIORITIZEMIDS", "PARAM_clipper_prioritize_mids",
    "ID_OPEN_CLIPARTISTIC", "PARAM_Loudness_dirty_bass_protection", "PARAM_Loudness_allow_more_distortion",
    "PARAM_disable_distortion_on_tones", "PARAM_disable_distortion_on_little_highs", "ID_OPEN_SPARKLINGHIGHS",
    "PARAM_sparkling_highs_on", "PARAM_sparkling_highs_multiplier", "PARAM_small_filter_minimum_spread",
    "ID_OPEN_CLIPDISTORTIONPER", "PARAM_ControlledDistortion", "PARAM_ControlledDistortion_lowerlimit",
    "PARAM_ControlledDistortion_sensitivity", "PARAM_ControlledDistortion_threshold",
    "PARAM_ControlledDistortion_controlled_distortion_sand_filter_width",
    "PARAM_ControlledDistortion_controlled_distortion_sand_filter_threshold",
    # Page Tirvane FM
    "PARAM_clipper_tirvane_amplification", "PARAM_tirvane_skip_smoothing", "PARAM_tirvane_faster_smoothing",
    "ID_OPEN_RF3",
]


def check():
    assert len(BASS_HIGHS_CLIPPING) == 213, len(BASS_HIGHS_CLIPPING)
    repeated = [n for n, k in collections.Counter(BASS_HIGHS_CLIPPING).items() if k > 1]
    assert not repeated, repeated
    unused = [n for n in SPELLINGS if n not in BASS_HIGHS_CLIPPING]
    assert not unused, unused


def header():
    ids = ", ".join(SPELLINGS.get(n, n) for n in BASS_HIGHS_CLIPPING)
    return "\n".join([
        "// Written by tests/settings/declarations/help_text_lists_bass.py; do not edit.", "#pragma once",
        "#include <cstdint>", "#include <vector>", '#include "params/param_ids.h"', "namespace help_lists {",
        "inline const std::vector<int32_t> kBassHighsClipping = {" + ids + "};", "}  // namespace help_lists", ""])


if __name__ == "__main__":
    check()
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write(header())
