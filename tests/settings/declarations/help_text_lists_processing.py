#!/usr/bin/env python3
"""The processing settings that carry a help text of their own, written down apart from the help table.

PROCESSING: the settings of the processing builder with a text that no other setting shares, in
declaration order, grouped by the page they are declared under (a page name that occurs twice
names two places of the tree). Of a numbered series only the first member is listed.
WORD_FOR_WORD: the two of them whose texts are fixed word for word; those rows sit with the other
fixed texts, so the texts written with the processing rows are PROCESSING without them.

Run with an output path, it checks the list's shape and writes it as a C++ header of identifier
arrays for the help-table tests (an unknown name stops the compiler there).
"""
import collections
import sys

PROCESSING = [
    # Page Phase
    "ID_OPEN_PHASE_ALL",
    # Page Phase rotation
    "ID_SUBLEVEL_PHASEROTATION", "ID_OPEN_PR_GEN", "PARAM_PhaseRotator_Enabled", "PARAM_PhaseRotator_EARLY",
    "ID_OPEN_PR_BEHAV", "PARAM_PhaseRotator_StartFreq", "PARAM_PhaseRotator_StartSpeed",
    "PARAM_PhaseRotator_Rotations", "PARAM_PhaseRotator_Smoothness", "ID_OPEN_PR_LL",
    "PARAM_PhaseRotation_Impulse_History_LookBack", "PARAM_PhaseRotation_Impulse_History_LookAhead",
    # Page Phase delay
    "ID_SUBLEVEL_PHEQ", "ID_PHEQ_MAIN", "PARAM_phaseequalizer_on", "PARAM_PhaseEqualizer_lookahead_quality",
    # Page Bandpass
    "ID_SUBLEVEL_BANDPASS", "ID_OPEN_OUTPUT_GEN", "PARAM_LowpassFilterEnabled", "ID_OPEN_OUTPUT_HI",
    "PARAM_HighpassFilterFrequency", "PARAM_HighpassFilterPhaseLinearMode",
    "PARAM_HighpassFilter_non_phase_linear_order", "PARAM_highpass_force_post_filter",
    "PARAM_highpass_force_post_filter_avoid_artifacts", "ID_OPEN_OUTPUT_LOW", "PARAM_LowpassFilterFrequency",
    "PARAM_LowpassBeforeProcessing",
    # Page Equalizer
    "ID_SUBLEVEL_EQ", "PARAM_equalizer_peq", "PARAM_equalizer_on",
    # Page Auto EQ
    "ID_SUBLEVEL_NCME", "PARAM_NCME_on", "ID_NCME_SPEED", "ID_OPEN_NCME_NOFBANDS", "ID_NCME_COMPAT",
    # Page Vizuror Idiravev
    "ID_SUBLEVEL_NATURALYDYNAMICS3", "ID_NATURALDYNAMICS_MAIN", "PARAM_NATURALDYNAMICS_On",
    "PARAM_Expander_Multiplier_total",
    # Page Strength
    "ID_SUBLEVEL_NATURALYDYNAMICS_FIRST", "ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST",
    "PARAM_Expander_Multiplier_band0", "PARAM_Expander_DynamicsDetection_band0",
    # Page Initial boost
    "ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION", "ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST_DETECTION",
    "PARAM_Expander_FollowSpeed_band0", "PARAM_Expander_NewMul_band0", "PARAM_Expander_NewSub_band0",
    "PARAM_Expander_NewMax_band0",
    # Page Punch filter
    "ID_SUBLEVEL_NATURALYDYNAMICS_FILTER", "ID_OPEN_NATURALDYNAMICS_OVERVIEW_FILTER",
    "PARAM_Expander_PunchOn_band0", "PARAM_Expander_PunchMultiply_band0", "PARAM_Expander_PunchSubtract_band0",
    "PARAM_Expander_PunchRiseTime_band0", "PARAM_Expander_PunchSpreadTime_band0",
    "PARAM_Expander_BigSpikeRemoval_band0",
    # Page Smoothing
    "ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH", "ID_OPEN_NATURALDYNAMICS_OVERVIEW_SMOOTH",
    "PARAM_Expander_SmoothLeft_band0", "PARAM_Expander_SmoothRight_band0",
    # Page Low Level Boost
    "ID_SUBLEVEL_LLB", "ID_OPEN_SINGLE_GEN2_LLB", "PARAM_Llb_on", "ID_OPEN_LLB_SPEEDS",
    "PARAM_Llb_threshold_stop", "PARAM_Llb_threshold_max_boost", "PARAM_Llb_jump_protection_threshold",
    "PARAM_LLB_no_symmetry", "ID_OPEN_LLB_FEEDBACK", "PARAM_Llb_itu1770_bass", "PARAM_Llb_itu1770_head",
    # Page Side chain
    "PARAM_Llb_peq", "PARAM_Llb_peq_on",
    # Page AGC
    "ID_SUBLEVEL_AGC", "ID_OPEN_AGC", "PARAM_Agc_Type12", "PARAM_DualbandEnabled", "ID_OPEN_AGC2_SPEEDS3",
    "PARAM_DualbandDrive", "PARAM_DualbandVol1", "PARAM_AGC2_StartupLevel", "ID_OPEN_AGC2MATRIX",
    "PARAM_Agc2_matrix", "PARAM_Agc2_matrix_reducestereo_channelmix", "PARAM_Agc2_matrix_lminr_boost",
    "ID_OPEN_AGCMATRIX", "PARAM_multibandAgc_matrix_reducestereo",
    "PARAM_multibandAgc_matrix_reducestereo_channelmix_max", "ID_OPEN_AGC2_ATTACK3", "ID_OPEN_AGC2_SJP",
    "PARAM_AGC2_sudden_jump_protection_on", "PARAM_AGC2_sudden_jump_minimum_detection_threshold",
    "PARAM_AGC2_sudden_jump_full_detection_threshold", "PARAM_AGC2_sudden_jump_level_boost", "ID_OPEN_AGC_OUT",
    "ID_OPEN_AGC2_RELEASE3", "ID_OPEN_AGC2_GATE3", "PARAM_AGC2_gate_threshold_hard", "PARAM_AGC2_gate",
    "PARAM_AGC2_gate_speed", "ID_OPEN_AGC2_FEEDBACK3", "PARAM_Dualband_ITU1770", "PARAM_Dualband_ITU1770Bass",
    "PARAM_AGC2_rms_size", "ID_OPEN_AGC2_BEHAVIOR3", "PARAM_Dualband_Ratio", "PARAM_AGC2_max_release_speedup",
    # Page Band behavior
    "PARAM_AGC2_releaseSpeedThreshold",
    # Page General
    "ID_SUBLEVEL_AGC_BEHAVIOR", "ID_OPEN_AGCGATE", "PARAM_Agc_gating_no_preamp", "PARAM_Dualband_GatingLevel",
    "ID_OPEN_AGCSPIKES", "PARAM_agc_rms_jump_threshold", "PARAM_agc_rms_jump_steepness", "ID_OPEN_AGCSETT",
    "PARAM_agc_reduce_loud_freqs", "ID_OPEN_AGCBS412", "PARAM_agc_bs412_prepare_on", "ID_OPEN_AGCSTART",
    "PARAM_agc_startup_input_level", "PARAM_Dualband_UpPush",
    # Page Pre-AGC
    "ID_SUBLEVEL_AGC_PRE",
    # Page Bands
    "ID_SUBLEVEL_AGC_BANDS", "PARAM_DualbandAtt1", "PARAM_DualbandDec1", "ID_OPEN_AGC_NEWSTYLE",
    "PARAM_AGC_improved_release", "PARAM_AgcBlockLatencySize",
    # Page Band links
    "ID_SUBLEVEL_AGC_LINKS", "ID_OPEN_AGCSTEREO", "PARAM_Dualband_ChannelSeparation",
    "PARAM_Dualband_RemoveRemainingPeaksMono", "ID_OPEN_AGCMISC", "PARAM_Dualband_HighsRelativeVolume",
    "PARAM_Dualband_RemoveRemainingPeaksAbove", "PARAM_Dualband_HighsMaxRelativeVolume",
    "PARAM_Agc_Dualband_LockBassToBand2Strength", "PARAM_Dualband_VeryHighsMaxRelativeVolume",
    # Page Side chain
    "ID_SUBLEVEL_AGC_SIDECHAIN", "PARAM_Dualband_peq_on",
    # Page Power Bass
    "ID_SUBLEVEL_NEW_AGC_BASS", "ID_OPEN_NEW_AGC_BASS", "PARAM_Dualband_SeparateBass",
    "PARAM_Dualband_SeparateBass_agcbass_extra_loudness", "PARAM_Dualband_SeparateBass_freq",
    "PARAM_Dualband_SeparateBass_freq_steepness", "PARAM_DualBand_SeparateBass_increase_release",
    "PARAM_Dualband_SeparateBass_aggressive_sc_mode", "ID_OPEN_NEW_AGC_HIGH",
    "PARAM_Dualband_SeparateHigh_freq",
    # Page Bass AGC (Deprecated)
    "ID_SUBLEVEL_AGC_BASS",
    # Page Compressor
    "ID_SUBLEVEL_SINGLEBAND1", "PARAM_Singleband1_threshold", "ID_OPEN_SINGLE_RELEASE1A",
    "ID_OPEN_SINGLE_FEEDBACK1A", "ID_OPEN_SINGLE1_RATIO",
    # Page Side chain
    "ID_SUBLEVEL_SINGLEBAND1_SIDECHAIN",
    # Page Multiband Compressor 1
    "ID_SUBLEVEL_MULTIBAND3", "PARAM_Multiband34_Type12", "PARAM_Multiband4_allow_SPEEDUP",
    "PARAM_Multiband3_ReleaseHoldMultiplier",
    # Page Levels
    "ID_MULTIBAND3_MAIN_LEVELS",
    # Page Old multiband compressor
    "ID_SUBLEVEL_MULTIBAND", "PARAM_MultibandEnabled", "PARAM_MultibandVol1", "ID_OPEN_MBEQ",
    "PARAM_MultibandEnableEqualizer", "PARAM_MultibandEqualizerBeforeMultiband",
    "PARAM_MultibandEnableClipping", "ID_OPEN_MBBEHAV", "PARAM_MultibandLimiter", "ID_OPEN_MBSETT",
    "PARAM_Multiband_FlatResponse", "ID_OPEN_MBVOICES", "ID_OPEN_MB12", "PARAM_multiband_mb11_lock_band_1_2",
    "ID_OPEN_MBARTIFACT", "PARAM_Multiband_Steepness", "ID_OPEN_MBPOST", "PARAM_MultibandPostprocess",
    "ID_OPEN_MBLINK", "PARAM_MultibandLinkAttackSpeeds", "PARAM_MultibandLinkDecaySpeeds",
    # Page Bands
    "ID_OPEN_MBBANDS", "PARAM_MultibandEqualize1", "PARAM_MultibandAtt1", "PARAM_MultibandDec1",
    "PARAM_MultibandClip1",
    # Page Multiband Compressor 2
    "ID_SUBLEVEL_MULTIBAND5", "PARAM_multiband5_combine_with_previous_filter", "ID_OPEN_Multiband5_SPEEDUP",
    "ID_OPEN_MULTIBAND5_WIDEBAND_GATE",
    # Page Attack
    "PARAM_Multiband5_attackResistance_band0", "PARAM_Multiband5_attackSpeedLetThrough_band0",
    "PARAM_Multiband5_attack_oil_temperature_rise_speed_band0",
    # Page Release
    "PARAM_Multiband5_releaseResistance_band0", "PARAM_Multiband5_releaseSpeedLetThrough_band0",
    # Page Levels
    "ID_SUBLEVEL_MULTIBAND5_LEVELS",
    # Page Bands
    "PARAM_Multiband5_attackResistance_AutoFix_band0", "PARAM_Multiband5_releaseResistance_AutoFix_band0",
    # Page Wideband Compressor
    "ID_SUBLEVEL_SINGLEBAND2", "PARAM_Singleband2_DensityDrive", "ID_OPEN_SINGLE_SPEEDS3",
    "PARAM_Singleband2_threshold", "PARAM_Singleband3_threshold_stop", "ID_OPEN_SINGLE_LIMIT3",
    "PARAM_Singleband3_limit_speed_right", "PARAM_Singleband3_limit_before_compress",
    "PARAM_Singleband3_legacy_limiter", "ID_OPEN_SINGLE_RELEASE3", "PARAM_Singleband2_continuous_release",
    # Page Old wideband compressor
    "ID_SUBLEVEL_SINGLEBAND",
    # Page Stereo
    "ID_SUBLEVEL_STEREO",
    # Page Stereo Boost
    "ID_SUBLEVEL_STEREO_BOOST", "PARAM_StereoBoost_Enabled",
    "PARAM_StereoBoost_ExcessiveReverbProtection_Enabled", "PARAM_StereoBoost_NotBelowOriginal",
    "PARAM_StereoBoost_Strength", "PARAM_StereoBoost_MaxIncrease", "PARAM_StereoBoost_Multiply",
    # Page Stereo Image
    "ID_SUBLEVEL_STEREO_IMAGE", "PARAM_StereoImage_Enabled", "PARAM_StereoCenterBass", "PARAM_StereoPhaseShift",
    "PARAM_StereoPhaseAmplifier", "PARAM_StereoPhaseWidth", "PARAM_StereoPhaseMaxStrength",
    "PARAM_StereoPhaseMaxAngle", "PARAM_StereoStereoOnly",
    # Page Stereo Delay
    "ID_SUBLEVEL_STEREO_DELAY", "PARAM_StereoDelay_Enabled", "PARAM_StereoDelay_Level",
    "PARAM_StereoDelay_Delay", "PARAM_StereoDelay_Maximum", "PARAM_StereoDelay_Maximum_Zero",
    "PARAM_StereoDelay_Minimum_Zero", "ID_OPEN_STEREO_DELAY_DISPLAY", "ID_OPEN_STEREO_DELAY_BANDPASS",
    "PARAM_StereoDelay_highpass_start", "PARAM_StereoDelay_highpass_end", "PARAM_StereoDelay_lowpass_start",
    "PARAM_StereoDelay_lowpass_end", "PARAM_StereoDelay_lowpass_end_level",
    "ID_OPEN_STEREO_DELAY_PUNCH_DETECTION", "PARAM_StereoDelay_peak_detection_effect_strength",
    "PARAM_StereoDelay_SPARTACUS_release_speed", "PARAM_StereoDelay_peak_detection_contrast_lplusr",
    "PARAM_StereoDelay_peak_detection_contrast_lminr", "PARAM_StereoDelay_peak_detection_attack_speed",
    "PARAM_StereoDelay_peak_detection_release_speed", "PARAM_StereoDelay_peak_detection_release_speed_slow",
    "PARAM_StereoDelay_lookahead",
    # Page Fake Stereo
    "ID_SUBLEVEL_STEREO_FAKE", "PARAM_stereo_channeldelay_on", "PARAM_ChannelDelayLeftDelay",
]

WORD_FOR_WORD = ["PARAM_LowpassFilterFrequency", "PARAM_StereoStereoOnly"]


def check():
    assert len(PROCESSING) == 259, len(PROCESSING)
    repeated = [n for n, k in collections.Counter(PROCESSING).items() if k > 1]
    assert not repeated, repeated
    assert all(n in PROCESSING for n in WORD_FOR_WORD), WORD_FOR_WORD
    # Later members of a numbered series carry no text of their own.
    later = [n for n in PROCESSING if n.endswith(("_band1", "_band2", "_1", "_S001"))]
    assert not later, later


def header():
    written = [n for n in PROCESSING if n not in WORD_FOR_WORD]
    lines = ["// Written by tests/settings/declarations/help_text_lists_processing.py; do not edit.", "#pragma once",
             "#include <cstdint>", "#include <vector>", '#include "params/param_ids.h"', "namespace help_lists {",
             "inline const std::vector<int32_t> kProcessing = {" + ", ".join(PROCESSING) + "};",
             "inline const std::vector<int32_t> kProcessingWritten = {" + ", ".join(written) + "};",
             "inline const std::vector<int32_t> kProcessingWordForWord = {" + ", ".join(WORD_FOR_WORD) + "};",
             "}  // namespace help_lists", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    check()
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write(header())
