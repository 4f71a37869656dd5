#!/usr/bin/env python3
"""Writes params/param_ids.def from the declaration documents named on the command line.

Every identifier that a document gives with its number, as `NAME` (number), `NAME` + k
(number + k), ID number + k (`NAME` ...), or a table row | `NAME` | number | or
| code | number | `NAME` |, becomes one row PARAM_ID(NAME, number).
Rows already in the existing table keep their names. In the documents a name is sometimes
followed by another number in brackets (a level, a value), so each name takes the number it is
given most often, and each number the name that is given it most often (the earlier document
on a tie: documents are read in the order given); the pairs left out are reported.
The AF method B flag grids have named first items only; their other numbers get names that
continue the first item's frequency suffix (PARAM_RDS_AFB_SAME_876 ... _1079).

Identifiers that the documents name without a number, or number only by a rule (base + band),
come from the OURS blocks below: each block's names take consecutive numbers from its first
number, and the table marks each block with its comment. A block whose number is taken by another name, or whose
name already has another number, stops the script.

Usage: extract_param_ids.py OUTPUT.def [--keep EXISTING.def] DOCUMENT...
       extract_param_ids.py --check EXISTING.def
The second form regenerates the table from itself and fails when that changes it (a row
edited by hand, a block of our own whose numbers collide, or one that is missing).
"""
import re
import sys

NAME = r"[A-Za-z][A-Za-z0-9_]*_[A-Za-z0-9_]+|[A-Z][A-Z0-9]+_[A-Za-z0-9_]*"
PATTERNS = [
    re.compile(r"`(" + NAME + r")`\s*\+\s*[a-z]\s*\((\d+)\s*\+\s*[a-z]\)"),
    re.compile(r"`(" + NAME + r")`\s*\((?:ID\s+)?(\d+)[,)]"),
    re.compile(r"ID\s+(\d+)\s*\+\s*[a-z]\s*\(`(" + NAME + r")`"),
    re.compile(r"\|\s*`(" + NAME + r")`\s*\|\s*(\d+)\s*\|"),
    # | code | number | `NAME` |: a leading single number column is a row number, not an identifier.
    re.compile(r"\|\s*-?\d+\s*\|\s*(\d+)\s*\|\s*`(" + NAME + r")`\s*\|"),
]
# A row of a code table names an identifier outright and outweighs a number in brackets.
WEIGHTS = [1, 1, 1, 1, 3]
PREFIXES = ("PARAM_", "NOSAVEPARAM_", "NOSAFEPARAM_", "ID_", "OUTPUT_", "INPUT_", "INPUT2_", "FMOUTPUT_", "LOCK_",
            "DISABLED_", "NOPARAM_", "DUMMY_PARAM_", "DEBUG_PARAM_", "UNUSED_PARAM_", "OBSOLETE_", "obsolete__",
            "HERBRUIKBAAR_")
# Numbered grids whose first item alone is named: (first name, first number, count, name format).
GRIDS = [
    ("PARAM_RDS_AFB_SAME_875", 5916, 205, "PARAM_RDS_AFB_SAME_{}"),
    ("PARAM_RDS_AFB_LOCAL_875", 6122, 205, "PARAM_RDS_AFB_LOCAL_{}"),
]
LAST = 14649
# Numbers the documents give only as a rule, or not at all: (comment, first number, names in order).
OURS = [
    ("Ours: the number the declarations give the screen refresh speed, which the extractor reads as an offset.", 1,
     ["PARAM_ScreenUpdate"]),
    ("Ours: numbers assigned here for the phase effects settings, which have none of their own.", 2456, [
        "ID_OPEN_PHASE_EFFECTS", "ID_OPEN_PHASE_ALL", "PARAM_AllPhase_Enabled", "ID_OPEN_PR_GEN",
        "PARAM_PhaseRotator_Enabled", "PARAM_phaseRotator_hear", "ID_OPEN_PR_BEHAV", "ID_OPEN_PR_BEHAV_MORE",
        "PARAM_PhaseRotator_StartFreq", "PARAM_PhaseRotator_StartSpeed", "PARAM_PhaseRotator_Rotations",
        "PARAM_PhaseRotator_Smoothness", "ID_OPEN_PR_OUTPUT", "OUTPUT_PHASEROTATOR", "ID_OPEN_PR_LL",
        "PARAM_PhaseRotation_Impulse_History_LookBack", "PARAM_PhaseRotation_Impulse_History_LookAhead",
        "ID_SUBLEVEL_PHEQ", "ID_PHEQ_MAIN", "PARAM_phaseequalizer_on", "PARAM_phaseEqualizer_hear",
        "ID_MORE_PHASE_EQ_SETTINGS", "PARAM_PhaseEqualizer_lookahead_quality",
        "PARAM_PhaseEqualizer_lookahead_slope", "PARAM_PhaseEqualizer_force_traditional_method",
        "PARAM_phaseequalizer_peq"]),
    ("Ours: numbers assigned here for the bandpass and equalizer settings, which have none of their own.", 2482, [
        "ID_OPEN_OUTPUT_GEN", "PARAM_LowpassFilterEnabled", "PARAM_bandpass_hear", "ID_OPEN_OUTPUT_HI",
        "ID_OPEN_OUTPUT_HI_INSANE_SETTINGS", "PARAM_highpass_precise_filter_2019", "PARAM_highpass_in_side_chains",
        "PARAM_highpass_sidechain_offset", "PARAM_highpass_sidechain_offset_bigstep",
        "PARAM_highpass_force_post_filter", "PARAM_highpass_force_post_filter_avoid_artifacts",
        "PARAM_highpass_diff", "ID_OPEN_OUTPUT_LOW", "ID_OPEN_OUTPUT_LOW_INSANE_SETTINGS",
        "ID_Lowpass_Overridden_By_FM", "PARAM_LowpassBeforeProcessing", "PARAM_lowpass_diff", "ID_OPEN_EQ",
        "PARAM_equalizer_peq", "ID_EQ_MAIN", "PARAM_equalizer_on", "PARAM_equalizer_diff", "PARAM_equalizer_hear",
        "ID_EQ_PEQ", "PARAM_EQ_PEQ_legacy",
        "PARAM_EQ_PEQ_Gain_LF", "PARAM_EQ_PEQ_Frequency_LF", "PARAM_EQ_PEQ_Q_LF",
        "PARAM_EQ_PEQ_Gain_HF", "PARAM_EQ_PEQ_Frequency_HF", "PARAM_EQ_PEQ_Q_HF",
        "PARAM_EQ_PEQ_Gain_LF_SLOPE", "PARAM_EQ_PEQ_Frequency_LF_SLOPE", "PARAM_EQ_PEQ_Q_LF_SLOPE"]),
    ("The parametric equalizer's gains, 4518 + band.", 4519, [f"PARAM_EQ_PEQ_Gain_{k}" for k in range(6)]),
    ("The parametric equalizer's frequencies, 4528 + band.", 4529,
     [f"PARAM_EQ_PEQ_Frequency_{k}" for k in range(6)]),
    ("The parametric equalizer's Q values, 4538 + band.", 4539, [f"PARAM_EQ_PEQ_Q_{k}" for k in range(6)]),
    ("Ours: numbers assigned here for the frequency control pages, which have none of their own.", 10224, ["ID_SUBLEVEL_FREQUENCY_BEHAVIOR", "ID_SUBLEVEL_BANDPASS_METERBAR"]),
    ("Ours: numbers assigned here for the auto EQ settings, which have none of their own; each band"
     " item's nine numbers run from its band0 name.", 830, [
        "ID_NCME_MAIN", "PARAM_NCME_on", "ID_OPEN_NCME_BANDCONTROLS", "ID_OPEN_NCME_BANDSETTINGS",
        "ID_NCME_SPEEDETC", "PARAM_NCME_Hear", "ID_NCME_SPEED", "PARAM_NCME_ReleaseMultiplier",
        "PARAM_NCME_AttackMultiplier", "PARAM_NCME_rms_size", "ID_NCME_ABRUPT", "PARAM_NCME_sudden_jump_protection_on",
        "PARAM_NCME_sudden_jump_level_boost", "ID_OPEN_NCME_NOFBANDS", "ID_OPEN_NCME_FLATNESS",
        "PARAM_NCME_flat_frequency_response", "PARAM_NCME_wavessquared", "PARAM_NCME_flat_frequency_response_new",
        "PARAM_NCME_protect_weird_shapes", "PARAM_NCME_HIDEMEDIAN", "ID_NCME_COMPAT", "ID_OPEN_NCME_MISC",
        "PARAM_NCME_no_symmetry", "PARAM_AUTOEQ_allow_SPEEDUP", "PARAM_AUTOEQ_symmetric_release_threshold_autopow2",
        "PARAM_AUTOEQ_immediate_attack", "ID_OPEN_NCME_OVERVIEW", "ID_NCME_LEVELS", "ID_OPEN_NCME_BANDCONTROLS3",
        "ID_OPEN_NCME_STRENGTH", "ID_OPEN_NCME_LIMITS", "ID_OPEN_NCME_LINKING", "ID_OPEN_NCME_ITU1770",
        "ID_OPEN_NCME_BANDMIX", "ID_NCME_SOUND", "ID_NCME_GATE", "ID_NCME_MAIN_BANDS_DETAILS",
        "ID_NCME_MAIN_BANDS_DETAILS2", "ID_NCME_MAIN_BANDS_DETAILS3", "PARAM_NCME_slope_left", "PARAM_NCME_slope_right",
        "ID_NCME_MAIN_BANDS_GRAPH", "ID_NCME_GRAPH"] + [f"{base}{k}" for base in (
        "ID_NCME_OutBar_band", "PARAM_NCME_monitor_band", "PARAM_NCME_threshold_band",
        "PARAM_NCME_effect_strength_band", "PARAM_NCME_minimum_level_band", "PARAM_NCME_maximum_level_band",
        "PARAM_NCME_voice_effect_band", "PARAM_NCME_amplification_out_band", "PARAM_NCME_channel_linking_band",
        "PARAM_NCME_itu1770_bass_band", "PARAM_NCME_gate_threshold_hard_band",
        "PARAM_NCME_gate_target_max_speed_db_per_second_band", "PARAM_NCME_gate_recovery_max_speed_db_per_second_band",
        "PARAM_NCME_Freq_band", "PARAM_NCME_Label_band", "PARAM_NCME_steepness_left_band",
        "PARAM_NCME_steepness_right_band", "PARAM_NCME_wavessquaredvalue_band") for k in range(9)]),
    ("Ours: numbers assigned here for the natural dynamics settings, which have none of their own; each"
     " band item's nine numbers run from its band0 name.", 1547, [
        "ID_OPEN_NATURALDYNAMICS_Compatibility", "ID_OPEN_NATURALDYNAMICS_BAND_INTERACTIONS", "ID_NATURALDYNAMICS_MAIN",
        "PARAM_NATURALDYNAMICS_On", "ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS2", "ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS3",
        "ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS4", "PARAM_NATURALDYNAMICS_Diff", "PARAM_NATURALDYNAMICS_Hear",
        "PARAM_Expander_Multiplier_total", "ID_OPEN_NATURALDYNAMICS_NOFBANDS", "ID_OPEN_NATURALDYNAMICS_BANDSETTINGS",
        "ID_NATURALDYNAMICS_SPEECH", "PARAM_NATURALDYNAMICS_voice_effect_allbands", "ID_OPEN_NATURALDYNAMICS_COUPLING",
        "PARAM_NATURALDYNAMICS_band_coupling", "PARAM_NATURALDYNAMICS_loosen_lowest",
        "PARAM_NATURALDYNAMICS_loosen_highest", "ID_OPEN_NATURALDYNAMICS_FLATNESS", "PARAM_NATURALDYNAMICS_wavessquared",
        "PARAM_NATURALDYNAMICS_flat_frequency_response", "PARAM_NATURALDYNAMICS_protect_weird_shapes",
        "ID_OPEN_NATUALDYNAMICS_CFBD", "PARAM_NATURALDYNAMICS_compensate_for_band_distance",
        "ID_OPEN_NATURALDYNAMICS_OVERVIEW_BANDS", "ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST",
        "ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST_DETECTION", "ID_OPEN_NATURALDYNAMICS_OVERVIEW_FILTER",
        "ID_Expander_PunchMultiply_label", "ID_Expander_PunchSubtract_label", "ID_Expander_PunchRiseTime_label",
        "ID_Expander_PunchSpreadTime_label", "ID_Expander_BigSpikeRemoval_label",
        "ID_OPEN_NATURALDYNAMICS_OVERVIEW_SMOOTH", "ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS",
        "PARAM_NATURALDYNAMICS_slope_left", "PARAM_NATURALDYNAMICS_slope_right", "ID_NATURALDYNAMICS_MAIN_BANDS_GRAPH",
        "ID_NATURALDYNAMICS_GRAPH", "ID_NATURALDYNAMICS_MAIN_BANDS_DETECTION", "ID_OPEN_NATURALDYNAMICS_TRADITIONAL"] + [
        f"{base}{k}" for base in (
        "ID_NATURALDYNAMICS_OutBar_band", "PARAM_NATURALDYNAMICS_monitor_band", "PARAM_Expander_Multiplier_band",
        "PARAM_Expander_DynamicsDetection_band", "PARAM_Expander_FollowSpeed_band", "PARAM_Expander_NewMul_band",
        "PARAM_Expander_NewSub_band", "PARAM_Expander_NewMax_band", "PARAM_Expander_PunchOn_band",
        "PARAM_Expander_PunchMultiply_band", "PARAM_Expander_PunchSubtract_band", "PARAM_Expander_PunchRiseTime_band",
        "PARAM_Expander_PunchSpreadTime_band", "PARAM_Expander_BigSpikeRemoval_band", "PARAM_Expander_SmoothLeft_band",
        "PARAM_Expander_SmoothRight_band", "PARAM_NATURALDYNAMICS_Freq_band", "PARAM_NATURALDYNAMICS_Label_band",
        "PARAM_NATURALDYNAMICS_steepness_left_band", "PARAM_NATURALDYNAMICS_steepness_right_band",
        "PARAM_NATURALDYNAMICS_wavessquaredvalue_band", "PARAM_NATURALDYNAMICS_channel_separation_band",
        "PARAM_NATURALDYNAMICS_DetectionType_band", "PARAM_NATURALDYNAMICS_lookahead_band",
        "PARAM_NATURALDYNAMICS_RMS_block_size_band", "PARAM_NATURALDYNAMICS_PEAK_base_value_band",
        "PARAM_NATURALDYNAMICS_PEAK_bass_sensitivity_band", "PARAM_NATURALDYNAMICS_PEAK_bass_pow_band")
        for k in range(9)]),
    ("Ours: numbers assigned here for the low level boost settings, which have none of their own.", 2179, [
        "ID_OPEN_SINGLE_GEN2_LLB", "PARAM_Llb_on", "ID_OPEN_LLB_METERBAR", "ID_OPEN_LLB_MORE_RELEASE",
        "ID_OPEN_LLB_RATIO3", "ID_OPEN_LLB_MORE_COMPATIBILITY", "ID_OPEN_LLB_MORE_BEHAVIOR", "PARAM_Llb_diff",
        "PARAM_Llb_hear", "ID_Llb_OutBar", "PARAM_LLB_Display_DBS", "ID_OPEN_LLB_SPEEDS", "PARAM_Llb_threshold_stop",
        "PARAM_Llb_threshold_max_boost", "PARAM_Llb_jump_protection_threshold", "ID_OPEN_LLB_SPEEDUP",
        "PARAM_LLB_no_symmetry", "PARAM_LLB_symmetric_release_threshold_autopow2", "ID_OPEN_LLB_ATTACK",
        "ID_OPEN_LLB_ATTACKRELEASE", "PARAM_Llb_downspeed", "PARAM_Llb_attackSpeedThreshold", "ID_OPEN_LLB_RELEASE",
        "PARAM_Llb_upspeed", "PARAM_Llb_releaseSpeedThreshold", "PARAM_Llb_nonlinearRelease", "ID_OPEN_LLB_GATE",
        "ID_OPEN_LLB_GATE_SPEED", "PARAM_Llb_max_gate_speed", "PARAM_Llb_gate_threshold_hard", "PARAM_Llb_gate",
        "PARAM_Llb_gate_speed", "ID_OPEN_LLB_FEEDBACK", "ID_OPEN_LLB_OTHER", "ID_OPEN_LLB_SIDECHAIN2",
        "PARAM_Llb_itu1770_bass", "PARAM_Llb_itu1770_head", "PARAM_Llb_lookahead", "PARAM_Llb_rms_size",
        "ID_OPEN_LLB_RATIO", "ID_OPEN_LLB_RATIO4", "PARAM_Llb_max_release_speedup", "PARAM_Llb_ratio",
        "PARAM_Llb_covfefe", "PARAM_Llb_rms_allow_fast_s_db_band0", "PARAM_Llb_window", "PARAM_Llb_channel_linking",
        "PARAM_Llb_lowpass_filter_start", "PARAM_Llb_peq", "ID_OPEN_LLB_SIDECHAIN", "PARAM_Llb_peq_on", "ID_Llb_PEQ",
        "PARAM_Llb_PEQ_legacy", "PARAM_Llb_PEQ_Gain_LF", "PARAM_Llb_PEQ_Frequency_LF", "PARAM_Llb_PEQ_Q_LF",
        "PARAM_Llb_PEQ_Gain_HF", "PARAM_Llb_PEQ_Frequency_HF", "PARAM_Llb_PEQ_Q_HF"]),
    ("The low level boost side chain's parametric gains, 5021 + band.", 5022,
     [f"PARAM_Llb_PEQ_Gain_{k}" for k in range(6)]),
    ("The low level boost side chain's parametric frequencies, 5031 + band.", 5032,
     [f"PARAM_Llb_PEQ_Frequency_{k}" for k in range(6)]),
    ("The low level boost side chain's parametric Q values, 5041 + band.", 5042,
     [f"PARAM_Llb_PEQ_Q_{k}" for k in range(6)]),
    ("Ours: numbers assigned here for the pages of auto EQ, natural dynamics and low level boost, which"
     " have none of their own.", 10556, [
        "ID_SUBLEVEL_NCME_LEVELS", "ID_SUBLEVEL_NCME_SOUND", "ID_SUBLEVEL_NCME_GATE", "ID_SUBLEVEL_NCME_BANDS",
        "ID_SUBLEVEL_DYNAMICS", "ID_SUBLEVEL_NATURALYDYNAMICS3_SUB", "ID_SUBLEVEL_NATURALYDYNAMICS_FIRST",
        "ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION", "ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION_MORE",
        "ID_SUBLEVEL_NATURALYDYNAMICS_FILTER", "ID_SUBLEVEL_NATURALYDYNAMICS_FILTER_MORE",
        "ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH", "ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH_MORE",
        "ID_SUBLEVEL_NATURALDYNAMICS_BANDS3", "ID_SUBLEVEL_NATURALDYNAMICS_DETECTION",
        "ID_SUBLEVEL_NATURALDYNAMICS_TRADITIONAL", "ID_SUBLEVEL_LLB", "ID_SUBLEVEL_LLB_SIDECHAIN"]),
    ("Ours: numbers assigned here for the AGC page settings, which have none of their own.", 9100, [
        "ID_OPEN_AGC", "PARAM_DualbandEnabled", "ID_OPEN_AGC2_LEVELS_ADVANCED", "ID_OPEN_AGC2_DYNAMICS",
        "ID_OPEN_AGC2_ATTACK", "ID_OPEN_AGC2_RELEASE", "ID_OPEN_AGC2_DYNAMIC_SLOWER",
        "ID_OPEN_AGC2_DYNAMIC_FASTER", "PARAM_DualbandDiff", "PARAM_DualbandHear", "ID_WIDGET_METERS",
        "ID_OPEN_AGC2_SPEEDS3", "ID_OPEN_AGC2_SPEEDS3_MORE", "PARAM_DualbandDrive", "PARAM_DualbandVol1",
        "PARAM_AGC2_StartupLevel", "ID_OPEN_AGC2_SPEECH", "PARAM_DualbandVol_VoiceDetectionThresholdReduction",
        "PARAM_DualBandVol_voice_effect_basslinking", "ID_OPEN_PAGE_AGC_STEREO", "ID_OPEN_AGC2MATRIX",
        "PARAM_Agc2_matrix", "ID_OPEN_AGC2_MATRIX_SETTINGS", "PARAM_Agc2_matrix_reducestereo_channelmix",
        "PARAM_Agc2_matrix_lminr_boost", "PARAM_Agc2_matrix_threshold", "ID_OPEN_AGCMATRIX",
        "PARAM_multibandAgc_matrix", "PARAM_multibandAgc_matrix_reducestereo",
        "PARAM_multibandAgc_matrix_reducestereo_channelmix",
        "PARAM_multibandAgc_matrix_reducestereo_channelmix_max", "ID_OPEN_AGC2_OUT2", "ID_OPEN_AGC2_ATTACK3",
        "ID_OPEN_AGC2_BANDCONTROLS3", "ID_OPEN_AGC2_ATTACKRELEASE", "ID_OPEN_AGC2_LEVELS3",
        "ID_OPEN_AGC2_WINDOWS3", "ID_OPEN_AGC2_LINKING3", "ID_OPEN_AGC2_WB_LINKING3", "ID_OPEN_AGC2_GATE_SPEED",
        "PARAM_AGC2_peak_mode_attack_speedup", "ID_OPEN_AGC2_SJP", "PARAM_AGC2_sudden_jump_protection_on",
        "ID_OPEN_AGC2_SJP_MORE", "PARAM_AGC2_sudden_jump_minimum_detection_threshold",
        "PARAM_AGC2_sudden_jump_full_detection_threshold", "PARAM_AGC2_sudden_jump_level_boost",
        "ID_OPEN_AGC_OUT", "ID_Agc_OutBar_Bass", "ID_Agc_OutBar_High", "ID_Agc_OutBarX_Pre", "ID_Agc_OutBarX_1",
        "ID_Agc_OutBarX_2", "ID_Agc_OutBarX_3", "ID_Agc_OutBarX_4", "ID_Agc_OutBar_S",
        "PARAM_AGC_Wideband_Display_Label", "ID_OPEN_AGC2_RELEASE3", "ID_OPEN_AGC2_ATTACKSETTINGS3",
        "ID_OPEN_AGC2_HOLD3", "PARAM_AGC2_releaseHold_On", "PARAM_AGC2_release_hold", "ID_OPEN_AGC2_GATE3",
        "PARAM_AGC2_gate_threshold_hard", "PARAM_AGC2_gate", "PARAM_AGC2_max_gate_speed",
        "PARAM_AGC2_gate_speed", "ID_OPEN_AGC2_GATE4", "ID_OPEN_AGC2_DYNAMIC",
        "PARAM_AGC2_dynamicattackrelease_dynamic_speed_change",
        "PARAM_AGC2_dynamicattackrelease_dynamic_threshold_fast",
        "PARAM_AGC2_dynamicattackrelease_dynamic_threshold_slow",
        "PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_fast",
        "PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_slow",
        "PARAM_AGC2_dynamicattackrelease_immediate_attack", "ID_OPEN_AGC2_FEEDBACK3",
        "ID_OPEN_AGC2_DETECTION_AND_BEHAVIOR", "ID_OPEN_AGC2_DETECTION4", "PARAM_Dualband_ITU1770",
        "PARAM_Dualband_ITU1770Bass", "PARAM_AGC2_rms_size", "ID_OPEN_AGC2_BEHAVIOR3", "ID_OPEN_AGC2_RATIO",
        "PARAM_Dualband_Ratio", "PARAM_Dualband_RatioType", "PARAM_AGC2_ratio_progressive",
        "PARAM_AGC2_max_release_speedup", "PARAM_AGC2_covfefe", "PARAM_AGC2_rms_allow_fast_s_db",
        "ID_OPEN_AGC2_SPEEDUP", "ID_OPEN_AGC2_SPEEDUP_EXTRA", "PARAM_AGC2_no_symmetry",
        "PARAM_AGC2_allow_SPEEDUP", "PARAM_AGC2_symmetric_release_threshold_autopow2",
        "PARAM_AGC2_agc_band_link_legacy_mode", "PARAM_AGC2_legacy_window_sjp",
        "PARAM_AGC2_legacy_window_dynamicspeedmultiplication"]),
    ("The current AGC's band frequencies, 6642 + band (band 3's is 7412).", 6642,
     [f"PARAM_AGC2_Freq_band{k}" for k in range(3)]),
    ("The current AGC's left slopes, 6645 + band (band 3's is 7415).", 6646,
     [f"PARAM_AGC2_steepness_left_band{k}" for k in (1, 2)]),
    ("The current AGC's right slopes, 6648 + band.", 6648, [f"PARAM_AGC2_steepness_right_band{k}" for k in range(3)]),
    ("The current AGC's flat-top values, 6662 + band (band 3's is 7421).", 6662,
     [f"PARAM_AGC2_wavessquaredvalue_band{k}" for k in range(3)]),
    ("The current AGC's band frequency texts, 13504 + band.", 13504, [f"PARAM_AGC2_Label_band{k}" for k in range(4)]),
    ("Ours: numbers assigned here for the current AGC's bands page, which has none of its own.", 9200, [
        "ID_AGC2_MAIN_BANDS_DETAILS", "ID_AGC2_MAIN_BANDS_DETAILS1", "ID_AGC2_MAIN_BANDS_DETAILS2",
        "ID_AGC2_MAIN_BANDS_DETAILS3", "PARAM_AGC2_wavessquared", "PARAM_AGC2_slope_left", "PARAM_AGC2_slope_right",
        "ID_AGC2_MAIN_BANDS_GRAPH", "ID_AGC2_GRAPH"]),
    ("Ours: a number assigned here for the current AGC's bands page.", 11900, ["ID_SUBLEVEL_AGC2_BANDS"]),
    ("The microphone strips' headings, 14022 + microphone.", 14022, ["PARAM_MIC_NAME_0", "PARAM_MIC_NAME_1"]),
    ("The microphone strips' switches, 6832 + microphone.", 6832,
     ["PARAM_MIC_Virtual_0_on", "PARAM_MIC_Virtual_1_on"]),
    ("The microphone strips' gains, 6848 + microphone.", 6848,
     ["PARAM_MIC_Virtual_0_level", "PARAM_MIC_Virtual_1_level"]),
    ("The microphone strips' balances, 6869 + microphone.", 6869,
     ["PARAM_MIC_Virtual_0_balance", "PARAM_MIC_Virtual_1_balance"]),
    ("The microphone strips' meters, 11755 + microphone.", 11755,
     ["PARAM_MIC_Virtual_0_OUTPUT", "PARAM_MIC_Virtual_1_OUTPUT"]),
    ("The microphone strips' top meters, 14176 + microphone.", 14176,
     ["PARAM_MIC_Virtual_0_OUTPUT_TOP", "PARAM_MIC_Virtual_1_OUTPUT_TOP"]),
    ("The microphone noise gate's relative band levels, 5387 + band.", 5388,
     [f"PARAM_NoiseGate_Band{b}_MIC" for b in range(1, 8)]),
    ("The microphone noise gate's band labels, 13995 + band.", 13996,
     [f"PARAM_NoiseGate_Label_Band{b}_MIC" for b in range(1, 8)]),
    ("The microphone noise gate's band meters, 11304 + band.", 11305,
     [f"PARAM_NoiseGate_OutBar_Band{b}_MIC" for b in range(1, 8)]),
    # The microphone multiband compressor's band items: the runs whose numbers the declarations give
    # (base + band), then ours for the runs whose given numbers other settings already hold.
    *[(f"The microphone multiband compressor's {what}, {first} + band.", first,
       [f"{base}{k}" for k in range(9)]) for what, first, base in (
        ("band meters", 11333, "ID_MULTIBAND3_MIC_OutBar_band"),
        ("monitor switches", 11346, "PARAM_MULTIBAND3_MIC_monitor_band"),
        ("density drives", 5443, "PARAM_MULTIBAND3_MIC_DensityDrive_band"),
        ("attack times", 5453, "PARAM_MULTIBAND3_MIC_downspeed_band"),
        ("release times", 5463, "PARAM_MULTIBAND3_MIC_upspeed_band"),
        ("thresholds", 5473, "PARAM_MULTIBAND3_MIC_threshold_band"),
        ("band mix levels", 5483, "PARAM_MULTIBAND3_MIC_amplification_out_band"),
        ("maximum attack speeds", 5493, "PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band"),
        ("attack shapes", 5513, "PARAM_MULTIBAND3_MIC_attackResistance_band"),
        ("band frequencies", 5543, "PARAM_MULTIBAND3_MIC_Freq_band"),
        ("maximum release speeds", 5553, "PARAM_MULTIBAND3_MIC_releaseSpeedThreshold_band"),
        ("release shapes", 5573, "PARAM_MULTIBAND3_MIC_releaseResistance_band"),
        ("RMS sizes", 6547, "PARAM_MULTIBAND3_MIC_rms_size_band"),
        ("band frequency texts", 13464, "ID_MULTIBAND3_MIC_Label_band"))],
    ("Ours: numbers assigned here for the microphone multiband compressor's band items whose given numbers"
     " other settings hold; each run of nine (eight for the slopes) starts at its band0 (band1) name.", 1884,
     [name for fmt, bands in (
         ("PARAM_MULTIBAND3_MIC_nonlinearRelease_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_gate_speed_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_gate_threshold_hard_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_gate_threshold_soft_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_threshold_stop_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_knee_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_clip_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_limit_speed_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_limit_before_compress_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_clip_instead_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_DetectionType_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_lookahead_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_ratio_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_ratio_band{}_max", range(9)),
         ("PARAM_MULTIBAND3_MIC_ratio_band{}_max_at", range(9)),
         ("PARAM_MULTIBAND3_MIC_max_release_speedup_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_window_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_lowpass_filter_start_band{}", range(9)),
         ("PARAM_MULTIBAND3_MIC_steepness_left_band{}", range(1, 9)),
         ("PARAM_MULTIBAND3_MIC_steepness_right_band{}", range(8)),
         ("PARAM_MULTIBAND3_MIC_wavessquaredvalue_band{}", range(9))) for name in map(fmt.format, bands)]),
    # The current AGC's band behaviour page: bands 2 and 3 are numbered item by item (base + band).
    ("The current AGC's relative thresholds of bands 2 and 3, 7425 + band.", 7427,
     ["PARAM_AGC2_DualbandVol2", "PARAM_AGC2_DualbandVol3"]),
    ("The current AGC's attack times of bands 2 and 3, 7429 + band.", 7431,
     ["PARAM_AGC2_downspeed2", "PARAM_AGC2_downspeed3"]),
    ("The current AGC's maximum attack speeds of bands 2 and 3, 7433 + band.", 7435,
     ["PARAM_AGC2_attackSpeedThreshold2", "PARAM_AGC2_attackSpeedThreshold3"]),
    ("The current AGC's release times of bands 2 and 3, 7437 + band.", 7439,
     ["PARAM_AGC2_upspeed2", "PARAM_AGC2_upspeed3"]),
    ("The current AGC's maximum release speeds of bands 2 and 3, 7441 + band.", 7443,
     ["PARAM_AGC2_releaseSpeedThreshold2", "PARAM_AGC2_releaseSpeedThreshold3"]),
    ("The current AGC's band 2 monitor switch.", 6653, ["PARAM_AGC2_monitor_band2"]),
    ("The current AGC's band 3 monitor switch, 7421 + band.", 7424, ["PARAM_AGC2_monitor_band3"]),
    ("The current AGC's windows of bands 2 and 3, 7445 + band.", 7447,
     ["PARAM_Dualband_Window_band2", "PARAM_Dualband_Window_band3"]),
    ("The current AGC's window half-lives of bands 2 and 3, 7449 + band.", 7451,
     ["PARAM_AGC2_window_inside_halflife_band2", "PARAM_AGC2_window_inside_halflife_band3"]),
    ("The current AGC's window rise limits of bands 2 and 3, 7453 + band.", 7455,
     ["PARAM_AGC2_window_inside_maxup_band2", "PARAM_AGC2_window_inside_maxup_band3"]),
    ("The current AGC's window fall limits of bands 2 and 3, 7457 + band.", 7459,
     ["PARAM_AGC2_window_inside_maxdown_band2", "PARAM_AGC2_window_inside_maxdown_band3"]),
    ("The current AGC's channel linking of bands 2 and 3, 7461 + band.", 7463,
     ["PARAM_AGC2_channel_linking_band2", "PARAM_AGC2_channel_linking_band3"]),
    ("The current AGC's links above the wideband level of bands 2 and 3, 7465 + band.", 7467,
     ["PARAM_AGC2BASS_link_max_all_high_band2", "PARAM_AGC2BASS_link_max_all_high_band3"]),
    ("The current AGC's sudden drop protection switches of bands 2 and 3, 7734 + band.", 7736,
     ["PARAM_AGC2_sudden_drop_protection_band2", "PARAM_AGC2_sudden_drop_protection_band3"]),
    ("The current AGC's sudden drop thresholds of bands 2 and 3, 7740 + band.", 7742,
     ["PARAM_AGC2_sdp_threshold_band2", "PARAM_AGC2_sdp_threshold_band3"]),
    ("The current AGC's sudden drop speed-ups of bands 2 and 3, 7746 + band.", 7748,
     ["PARAM_AGC2_sdp_speedup_band2", "PARAM_AGC2_sdp_speedup_band3"]),
    ("The current AGC's links below the wideband level of bands 2 and 3, 8011 + band.", 8013,
     ["PARAM_AGC2BASS_link_min_all_high_band2", "PARAM_AGC2BASS_link_min_all_high_band3"]),
    ("The current AGC's matrix thresholds of bands 2 and 3, 8255 + band.", 8257,
     ["PARAM_AGC2BASS_matrix_threshold_relative_band2", "PARAM_AGC2BASS_matrix_threshold_relative_band3"]),
    ("Ours: numbers assigned here for the current AGC's band behaviour page, which has none of its own.", 1035, [
        "ID_SUBLEVEL_AGC2_BANDS_BEHAVIOR", "ID_OPEN_AGC2_BAND_BEHAVIOR", "PARAM_AGC2BASS_DualbandVol0",
        "PARAM_AGC2BASS_downspeed", "PARAM_AGC2BASS_attackSpeedThreshold", "PARAM_AGC2BASS_upspeed",
        "PARAM_AGC2BASS_releaseSpeedThreshold", "PARAM_AGC2_monitor_band0", "PARAM_AGC2BASS_DualbandVol1",
        "PARAM_AGC2_downspeed", "PARAM_AGC2_attackSpeedThreshold", "PARAM_AGC2_upspeed",
        "PARAM_AGC2_releaseSpeedThreshold", "PARAM_AGC2_monitor_band1", "ID_OPEN_AGC2BASS_BEHAVIOR3",
        "ID_OPEN_AGC2_MORE_WINDOW_SETTINGS", "ID_OPEN_AGC2_SUDDEN_DROP_PROTECTION", "ID_PARAM_AGC2_SDP_THRESHOLD",
        "ID_PARAM_AGC2_SDP_SPEEDUP", "PARAM_AGC2BASS_Dualband_Window", "PARAM_AGC2BASS_window_inside_halflife",
        "PARAM_AGC2BASS_window_inside_maxup", "PARAM_AGC2BASS_window_inside_maxdown",
        "PARAM_AGC2BASS_matrix_threshold_relative_band0", "PARAM_AGC2BASS_channel_linking",
        "PARAM_AGC2BASS_link_1_0", "PARAM_AGC2BASS_link_max_all_bass", "PARAM_AGC2BASS_link_min_all_bass",
        "PARAM_AGC2_sudden_drop_protection_band0", "PARAM_AGC2_sdp_threshold_band0", "PARAM_AGC2_sdp_speedup_band0",
        "ID_OPEN_AGC2_WINDOW_INSIDE_HALFLIFE", "ID_OPEN_AGC2_WINDOW_INSIDE_MAXUP",
        "ID_OPEN_AGC2_WINDOW_INSIDE_MAXDOWN", "PARAM_Dualband_Window", "PARAM_AGC2_window_inside_halflife",
        "PARAM_AGC2_window_inside_maxup", "PARAM_AGC2_window_inside_maxdown",
        "PARAM_AGC2BASS_matrix_threshold_relative_band1", "PARAM_AGC2_channel_linking",
        "PARAM_AGC2BASS_link_max_all_high", "PARAM_AGC2BASS_link_min_all_high",
        "PARAM_AGC2_sudden_drop_protection_band1", "PARAM_AGC2_sdp_threshold_band1", "PARAM_AGC2_sdp_speedup_band1"]),
    ("The AGC side chain's parametric gains, 4915 + band.", 4916, ["PARAM_AGC2_PEQ_Gain_0"]),
    ("The AGC side chain's parametric frequencies, 4925 + band.", 4926, ["PARAM_AGC2_PEQ_Frequency_0"]),
    ("The AGC side chain's parametric Qs, 4935 + band.", 4936, ["PARAM_AGC2_PEQ_Q_0"]),
    ("Ours: numbers assigned here for the legacy AGC, pre-AGC, side-chain and bass AGC pages, which have none"
     " of their own.", 1180, [
        "ID_SUBLEVEL_AGC_BEHAVIOR", "ID_OPEN_AGCGATE", "PARAM_Agc_gating_no_preamp", "PARAM_Dualband_GatingLevel",
        "ID_OPEN_AGCSPIKES", "PARAM_agc_rms_jump_threshold", "PARAM_agc_rms_jump_steepness", "ID_OPEN_AGCSETT",
        "PARAM_agc_reduce_loud_freqs", "ID_OPEN_AGCBS412", "PARAM_agc_bs412_prepare_on", "ID_OPEN_AGCSTART",
        "PARAM_agc_startup_input_level", "PARAM_Dualband_UpPush", "ID_SUBLEVEL_AGC_PRE", "ID_OPEN_AGC_PRE",
        "PARAM_DualbandHear_PRE", "ID_OPEN_AGC2_SPEEDS3_PRE", "PARAM_DualbandVol1_PRE", "ID_OPEN_AGC2_ATTACK3_PRE",
        "PARAM_AGC2_downspeed_PRE", "ID_OPEN_AGC2_RELEASE3_PRE", "PARAM_AGC2_upspeed_PRE", "ID_SUBLEVEL_AGC_BANDS",
        "ID_OPEN_AGC_NOFBANDS", "ID_OPEN_AGC_BANDS", "ID_OPEN_DUALBAND_REMOVEREMAININGPEAKS", "PARAM_DualbandAtt1",
        "PARAM_DualbandDec1", "PARAM_Dualband_RemoveRemainingPeaksAbove", "PARAM_DUALBAND_BANDLABEL12",
        "PARAM_DualbandAtt2", "PARAM_DualbandDec2", "PARAM_Dualband_RemoveRemainingPeaksAbove2",
        "PARAM_DUALBAND_BANDLABEL3", "ID_OPEN_AGC_NEWSTYLE", "PARAM_AGC_improved_release", "ID_SUBLEVEL_AGC_LINKS",
        "ID_OPEN_AGCSTEREO", "PARAM_Dualband_ChannelSeparation", "PARAM_Dualband_RemoveRemainingPeaksMono",
        "ID_OPEN_AGCMISC", "PARAM_Dualband_HighsRelativeVolume", "PARAM_Dualband_HighsMaxRelativeVolume",
        "PARAM_Agc_Dualband_LockBassToBand2Strength", "PARAM_Dualband_VeryHighsMaxRelativeVolume",
        "ID_SUBLEVEL_AGC_SIDECHAIN", "PARAM_Dualband_peq", "ID_OPEN_AGC2_SIDECHAIN", "PARAM_Dualband_peq_on",
        "ID_AGC2_PEQ", "PARAM_AGC2_PEQ_legacy", "PARAM_AGC2_PEQ_Gain_LF", "PARAM_AGC2_PEQ_Frequency_LF",
        "PARAM_AGC2_PEQ_Q_LF", "PARAM_AGC2_PEQ_Gain_HF", "PARAM_AGC2_PEQ_Frequency_HF", "PARAM_AGC2_PEQ_Q_HF",
        "PARAM_AGC2_PEQ_Gain_LF_SLOPE", "PARAM_AGC2_PEQ_Frequency_LF_SLOPE", "PARAM_AGC2_PEQ_Q_LF_SLOPE",
        "ID_SUBLEVEL_NEW_AGC_BASS", "ID_OPEN_NEW_AGC_BASS", "PARAM_Dualband_SeparateBass",
        "PARAM_Dualband_SeparateBass_diff", "PARAM_Dualband_SeparateBass_agcbass_offset",
        "PARAM_Dualband_SeparateBass_agcbass_extra_loudness", "PARAM_Dualband_SeparateBass_freq",
        "PARAM_Dualband_SeparateBass_freq_steepness", "PARAM_DualBand_SeparateBass_increase_release",
        "PARAM_Dualband_SeparateBass_aggressive_sc_mode", "ID_OPEN_NEW_AGC_HIGH", "PARAM_Dualband_SeparateHigh",
        "PARAM_Dualband_SeparateHigh_agchigh_offset", "PARAM_Dualband_SeparateHigh_agchigh_extra_loudness",
        "PARAM_Dualband_SeparateHigh_freq", "PARAM_Dualband_SeparateHigh_freq_steepness",
        "PARAM_DualBand_SeparateHigh_increase_release", "ID_SUBLEVEL_AGC_BASS", "ID_OPEN_BASSAGC",
        "PARAM_PreCompBass_on", "ID_OPEN_BASSAGC_TARGET", "PARAM_PreCompBass_MaxRelVolume", "ID_Agc_OutBass",
        "PARAM_PreCompBass_BANDLABEL", "ID_OPEN_BASSAGC_COMP", "PARAM_PreCompBass_UpSpeed",
        "PARAM_PreCompBass_DownSpeed", "PARAM_PreCompBass_RemoveRemainingPeaksAbove"]),
    ("Ours: numbers assigned here for the post-AGC compressor pages, which have none of their own.", 1081, [
        "ID_SUBLEVEL_SINGLEBAND1", "ID_OPEN_SINGLE_GEN1", "PARAM_Singleband1_on", "PARAM_Singleband1_diff",
        "PARAM_Singleband1_hear", "ID_OPEN_SINGLEBAND1A_MORE_ATTACK", "ID_OPEN_SINGLEBAND1A_MORE_RELEASE",
        "ID_OPEN_SINGLEBAND1A_MORE_THRESHOLD", "ID_OPEN_SINGLEBAND1A_MORE_DYNAMIC",
        "ID_OPEN_SINGLEBAND1A_MORE_COMPATIBILITY", "ID_OPEN_SINGLEBAND1A_GATE_SPEED",
        "ID_OPEN_SINGLE1_MORE_DETECTION", "ID_OPEN_SINGLEBAND1_QUICKADJUST", "PARAM_Singleband1_TotalMultiplier",
        "ID_OPEN_SINGLE_GEN1_SETTINGS", "ID_OPEN_SINGLE_SPEEDS1", "ID_OPEN_SINGLE_OTHER",
        "PARAM_Singleband1_threshold", "PARAM_Singleband1A_threshold_stop", "PARAM_Singleband1_knee",
        "ID_OPEN_SINGLE_ATTACK1A", "PARAM_Singleband1_downspeed", "PARAM_Singleband1A_attackSpeedThreshold",
        "PARAM_Singleband1A_attackResistance_AutoFix", "PARAM_Singleband1A_attackResistance",
        "PARAM_Singleband1A_attackSpeedLetThrough", "PARAM_Singleband1A_attack_oil_temperature_rise_speed",
        "PARAM_Singleband1_attack_gamma", "PARAM_Singleband1_attack_compatibility_mode",
        "PARAM_Singleband1A_peak_mode_attack_speedup", "ID_OPEN_SINGLE_LIMIT1A", "PARAM_Singleband1_clip",
        "PARAM_Singleband1A_limit_speed", "PARAM_Singleband1_limiter_attack_distortion",
        "PARAM_Singleband1_clip_release", "PARAM_Singleband1A_limit_before_compress",
        "ID_OPEN_SINGLEBAND1A_MORE_LIMITER", "ID_OPEN_SINGLE_RELEASE1A", "PARAM_Singleband1_upspeed",
        "PARAM_Singleband1A_releaseSpeedThreshold", "PARAM_Singleband1A_releaseResistance_AutoFix",
        "PARAM_Singleband1A_releaseResistance", "PARAM_Singleband1A_releaseSpeedLetThrough",
        "PARAM_Singleband1A_release_oil_temperature_rise_speed", "PARAM_Singleband1A_nonlinearRelease",
        "PARAM_Singleband1_brake", "PARAM_Singleband1_release_gamma", "PARAM_Singleband1_up_travel_factor",
        "PARAM_Singleband1_continuous_release", "ID_OPEN_SINGLE_GATE1A", "PARAM_Singleband1A_max_gate_speed",
        "PARAM_Singleband1A_gate_speed", "PARAM_Singleband1A_gate_threshold_hard", "PARAM_Singleband1_gate",
        "ID_OPEN_SINGLE1A_DYNAMIC", "PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change",
        "PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_fast",
        "PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_slow",
        "PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_fast",
        "PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_slow", "ID_OPEN_SINGLE_FEEDBACK1A",
        "PARAM_Singleband1A_peak_mode", "PARAM_Singleband1_itu1770_bass", "PARAM_Singleband1_itu1770_head",
        "PARAM_Singleband1A_feedback_pow2", "PARAM_Singleband1_feedback", "PARAM_Singleband1A_lowpass_filter_start",
        "PARAM_Singleband1A_lookahead", "PARAM_Singleband1A_rms_size", "PARAM_Singleband1_lookahead",
        "ID_OPEN_SINGLE1_RATIO", "ID_OPEN_SINGLE_RATIO", "PARAM_Singleband1_ratio", "PARAM_Singleband1A_ratio_max",
        "PARAM_Singleband1A_ratio_max_at", "PARAM_Singleband1A_max_release_speedup", "PARAM_Singleband1A_covfefe",
        "PARAM_Singleband1A_rms_allow_fast_s_db_band0", "PARAM_Singleband1A_window",
        "PARAM_Singleband1_channel_separation", "PARAM_Singleband1A_channel_linking",
        "ID_OPEN_SINGLE1_NONSTANDARDATTACK", "PARAM_Singleband1_fast_attack_on",
        "PARAM_Singleband1_fast_attack_ratio", "PARAM_Singleband1_fast_enable_minimum_drop",
        "PARAM_Singleband1_fast_attack_faster", "PARAM_Singleband1_fast_release_faster", "ID_OPEN_SINGLE_SPEEDS1A",
        "PARAM_Singleband1_dynamic_rise", "PARAM_Singleband1_constant_to_1", "ID_OPEN_SINGLE_TRADITIONAL1",
        "PARAM_Singleband1_RMS_block_size", "PARAM_Singleband1_PEAK_base_value",
        "PARAM_Singleband1_PEAK_bass_sensitivity", "PARAM_Singleband1_PEAK_bass_pow",
        "ID_SUBLEVEL_SINGLEBAND1_SIDECHAIN", "ID_OPEN_SINGLE1_SIDECHAIN", "PARAM_Singleband1_peq_on",
        "PARAM_Singleband1_peq"]),
]

# The first multiband compressor: every band item's ten numbers run from its band0 name (the
# tenth band is numbered but never declared); the coupling matrix runs ten numbers per row.
_MB1_BANDS = [
    "ID_Multiband3_OutBar_band", "PARAM_Multiband3_monitor_band",
    "PARAM_Multiband3_ratio_band", "PARAM_Multiband3_ratio_progressive_band",
    "PARAM_Multiband3_ratio_progressive_UPDATED_band", "PARAM_Multiband3_downspeed_band",
    "PARAM_Multiband3_upspeed_band", "PARAM_Multiband3_brake_band", "PARAM_Multiband3_threshold_band",
    "PARAM_Multiband3_knee_band", "PARAM_Multiband3_gate_band", "PARAM_Multiband3_clip_band",
    "PARAM_Multiband3_limit_before_compress_band", "PARAM_Multiband3_clip_release_band",
    "PARAM_Multiband3_amplification_out_band", "PARAM_Multiband3_attack_gamma_band",
    "PARAM_Multiband3_release_gamma_band", "PARAM_Multiband3_up_travel_factor_band",
    "PARAM_Multiband3_continuous_release_band", "PARAM_Multiband3_attack_compatibility_mode_band",
    "PARAM_Multiband3_fast_attack_on_band", "PARAM_Multiband3_fast_attack_ratio_band",
    "PARAM_Multiband3_fast_attack_faster_band", "PARAM_Multiband3_fast_release_faster_band",
    "PARAM_Multiband3_fast_enable_minimum_drop_band", "PARAM_Multiband4_attackSpeedThreshold_band",
    "PARAM_Multiband4_peak_mode_attack_speedup_band", "PARAM_Multiband4_attackResistance_AutoFix_band",
    "PARAM_Multiband4_attackResistance_band", "PARAM_Multiband4_attackSpeedLetThrough_band",
    "PARAM_Multiband4_attack_oil_temperature_rise_speed_band", "PARAM_Multiband4_releaseSpeedThreshold_band",
    "PARAM_Multiband4_release_hold_band", "PARAM_Multiband4_releaseSpeedThresholdIncreasesUpto_band",
    "PARAM_Multiband4_releaseResistance_AutoFix_band", "PARAM_Multiband4_releaseResistance_band",
    "PARAM_Multiband4_releaseSpeedLetThrough_band", "PARAM_Multiband4_release_oil_temperature_rise_speed_band",
    "PARAM_Multiband4_nonlinearRelease_band", "PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band",
    "PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_fast_band",
    "PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_slow_band",
    "PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band",
    "PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band",
    "PARAM_Multiband4_dynamicattackrelease_immediate_attack_band", "PARAM_Multiband4_gate_threshold_hard_band",
    "PARAM_Multiband4_max_gate_speed_band", "PARAM_Multiband4_gate_speed_band",
    "PARAM_Multiband4_gate_target_dynamic_speed_part_per_second_band",
    "PARAM_Multiband4_gate_target_max_speed_db_per_second_band", "PARAM_Multiband4_gate_target_level_band",
    "PARAM_Multiband4_gate_move_to_target_hold_speed_seconds_band", "PARAM_Multiband4_DensityDrive_band",
    "PARAM_Multiband3_threshold_stop_band", "PARAM_Multiband4_legacy_limiter_band",
    "PARAM_Multiband4_limit_speed_band", "PARAM_Multiband4_clip_instead_band", "PARAM_Multiband4_clip_soft_band",
    "PARAM_Multiband4_feedback_pow2_band", "PARAM_Multiband3_rms_size_band", "PARAM_Multiband4_peak_mode_band",
    "PARAM_Multiband4_itu1770_bass_band", "PARAM_Multiband4_lookahead_band",
    "PARAM_Multiband3_max_release_speedup_band", "PARAM_Multiband4_covfefe_band",
    "PARAM_Multiband4_rms_allow_fast_s_db_band", "PARAM_Multiband4_window_band",
    "PARAM_Multiband4_channel_linking_band", "PARAM_Multiband4_keep_sum_of_channels_constant_band",
    "PARAM_Multiband4_lowpass_filter_start_band", "PARAM_Multiband4_sudden_drop_protection_band",
    "PARAM_Multiband4_sdp_threshold_band", "PARAM_Multiband4_sdp_threshold_end_band",
    "PARAM_Multiband4_sdp_speedup_band", "ID_Multiband4_OUT_SDP_band", "PARAM_Multiband3_Freq_band",
    "ID_Multiband3_Label_band", "PARAM_Multiband3_steepness_left_band", "PARAM_Multiband3_steepness_right_band",
    "PARAM_Multiband3_wavessquaredvalue_band", "PARAM_Multiband4_compress2_spectral_balance_threshold_",
    "PARAM_Multiband4_compress2_spectral_balance_slope_", "PARAM_Multiband4_compress2_spectral_balance_power_",
    "PARAM_Multiband3_channel_separation_band", "PARAM_Multiband3_DetectionType_band",
    "PARAM_Multiband3_feedback_band", "PARAM_Multiband3_lookahead_band",
    "PARAM_Multiband3_limiter_attack_distortion_band", "PARAM_Multiband3_RMS_block_size_band",
    "PARAM_Multiband3_PEAK_base_value_band", "PARAM_Multiband3_PEAK_bass_sensitivity_band",
    "PARAM_Multiband3_PEAK_bass_pow_band",
]
# Two bands' maximum ratios carry their suffix after the band number.
_MB1_SUFFIXED = ["PARAM_Multiband3_ratio_band{}_max", "PARAM_Multiband3_ratio_band{}_max_at"]
# The band items fill two free runs: the dynamics items from 9210, the band shapes, spectral
# balance, detection items and maximum ratios from 12550.
_MB1_SHAPES = _MB1_BANDS.index("PARAM_Multiband3_Freq_band")
OURS += [
    ("Ours: numbers assigned here for the first multiband compressor's band dynamics items, which have none"
     " of their own; each band item's ten numbers run from its band0 name.", 9210,
     [f"{base}{k}" for base in _MB1_BANDS[:_MB1_SHAPES] for k in range(10)]),
    ("Ours: numbers assigned here for the first multiband compressor's band shapes, spectral balance, detection"
     " and maximum ratios, which have none of their own; each band item's ten numbers run from its band0 name.",
     12550,
     [f"{base}{k}" for base in _MB1_BANDS[_MB1_SHAPES:] for k in range(10)]
     + [fmt.format(k) for fmt in _MB1_SUFFIXED for k in range(10)]),
    ("Ours: numbers assigned here for the first multiband compressor's coupling matrix, ten per row.", 3200,
     [f"PARAM_Multiband3_BandCouplingMatrix_{r}_{c}" if c <= 9 else f"UNUSED_PARAM_Multiband3_BandCouplingMatrix_{r}_10"
      for r in range(1, 10) for c in range(1, 11)]
     + [f"PARAM_Multiband3_BandCouplingMatrix_Auto_{r}" for r in range(1, 10)]
     + [f"PARAM_Multiband3_BandCouplingMatrix_Norm_{r}" for r in range(1, 10)]),
    ("Ours: numbers assigned here for the first multiband compressor's pages, headings and settings, which"
     " have none of their own.", 12400, [
        "ID_MULTIBAND3_MAIN", "PARAM_multiband3_Hear", "ID_OPEN_MULTIBAND3_BANDSETTINGS",
        "ID_OPEN_MULTIBAND3_BANDSETTINGS4", "ID_OPEN_MULTIBAND3_MAIN", "ID_OPEN_MULTIBAND3_MISC",
        "ID_OPEN_MULTIBAND3_MISC_MORE", "ID_OPEN_MULTIBAND3_QUICKADJUST", "PARAM_Multiband3_DensityDrive",
        "PARAM_Multiband3_TotalMultiplier", "ID_OPEN_Multiband4_SPEEDUP", "ID_OPEN_Multiband4_COMPATIBILITY_MORE",
        "PARAM_Multiband4_allow_SPEEDUP", "PARAM_Multiband4_symmetric_release_threshold_autopow2",
        "ID_OPEN_MB3_SPEECH", "PARAM_Multiband3_voice_link_1_0", "ID_OPEN_MULTIBAND3_MAINLEVELS",
        "PARAM_Multiband3_Drive", "PARAM_Multiband3_Amplification", "PARAM_Multiband3_AttackMultiplier",
        "PARAM_Multiband3_ReleaseMultiplier", "PARAM_Multiband3_ReleaseHoldMultiplier",
        "PARAM_MULTIBAND3_HIDEMEDIAN", "ID_OPEN_MULTIBAND3_CFBD", "PARAM_MULTIBAND3_compensate_for_band_distance",
        "ID_OPEN_Multiband3_Emphasis", "PARAM_Multiband3_Preemphasis", "PARAM_Multiband3_Preemphasis_upto",
        "ID_OPEN_MULTIBAND3_NOFBANDS", "ID_OPEN_MULTIBAND3_FLATNESS", "PARAM_Multiband3_flat_frequency_response",
        "PARAM_Multiband3_wavessquared", "PARAM_Multiband3_flat_frequency_response_new",
        "PARAM_Multiband3_protect_weird_shapes", "PARAM_Multiband4__compatibility_skip_flat_frequency",
        "ID_OPEN_Multiband3_Compatibility", "ID_OPEN_MULTIBAND4_WIDEBAND_GATE", "ID_OPEN_MULTIBAND4_GATE_SPEED",
        "PARAM_Multiband4_gate_threshold_hard", "PARAM_Multiband4_gate", "PARAM_Multiband4_gate_speed",
        "ID_OPEN_MULTIBAND3_LINKING_COUPLING", "ID_OPEN_MULTIBAND3_COUPLING", "PARAM_Multiband3_band_coupling",
        "PARAM_Multiband3_band_coupling_only_pull_down", "PARAM_Multiband3_loosen_lowest",
        "PARAM_Multiband3_loosen_highest", "ID_OPEN_MULTIBAND3_LINKING", "PARAM_Multiband3_link_method",
        "PARAM_Multiband3_link_1_0", "PARAM_Multiband3_link_2_1", "PARAM_Multiband3_link_Nm2_Nm1",
        "PARAM_Multiband3_link_Nm1_N", "ID_OPEN_MULTIBAND3_OVERVIEW", "ID_SUBLEVEL_MULTIBAND4_OVERVIEW",
        "ID_MULTIBAND4_OVERVIEW", "ID_OPEN_MULTIBAND3_BANDMIX", "ID_SUBLEVEL_MULTIBAND3_SPEEDS",
        "ID_OPEN_MULTIBAND4_MORE_ATTACK", "ID_OPEN_MULTIBAND4_MORE_ATTACK_START",
        "ID_OPEN_MULTIBAND4_MORE_ATTACK_SHAPE", "ID_OPEN_MULTIBAND4_MORE_ATTACK_OIL",
        "ID_OPEN_MULTIBAND4_MORE_RELEASE", "ID_OPEN_MULTIBAND4_MORE_RELEASE_DETECTION",
        "ID_OPEN_MULTIBAND4_MORE_RELEASE_SHAPE", "ID_OPEN_MULTIBAND4_MORE_RELEASE_SPEEDUP",
        "ID_OPEN_MULTIBAND4_MORE_THRESHOLD", "ID_OPEN_MULTIBAND4_MORE_LIMITER", "ID_OPEN_MULTIBAND4_MORE_CLIPPER",
        "ID_OPEN_MULTIBAND4_MORE_CLIPPER_SOFT", "ID_OPEN_MULTIBAND4_MORE_GATE", "ID_OPEN_MULTIBAND4_MORE_GATE_SPEED",
        "ID_OPEN_MULTIBAND4_MORE_SIDECHAIN", "ID_OPEN_MULTIBAND4_MORE_SIDECHAIN_SHORT",
        "ID_OPEN_MULTIBAND4_MORE_DEPRECATED", "ID_OPEN_MULTIBAND4_MORE_DYNAMICS",
        "ID_OPEN_MULTIBAND4_MORE_DYNAMICS_SLOWER", "ID_OPEN_MULTIBAND4_MORE_DYNAMICS_FASTER",
        "ID_OPEN_MULTIBAND4_MORE_DETECTION", "ID_OPEN_MULTIBAND4_MORE_DETECTION_FEEDBACK",
        "ID_OPEN_MULTIBAND4_MORE_DETECTION_PEAK", "ID_OPEN_MULTIBAND4_MORE_DETECTION_LOOKAHEAD",
        "ID_OPEN_MULTIBAND4_MORE_BEHAVIOR", "ID_MULTIBAND3_MAIN_BANDS", "ID_SUBLEVEL_MULTIBAND3_LEVELS",
        "ID_MULTIBAND3_MAIN_LEVELS", "ID_OPEN_MULTIBAND3_BANDCONTROLS3", "ID_SUBLEVEL_MULTIBAND3_BEHAVIOR",
        "ID_MULTIBAND3_BEHAVIOR", "ID_SUBLEVEL_MULTIBAND3_BURST", "ID_OPEN_MULTIBAND3_NONSTANDARDATTACK",
        "ID_OPEN_MULTIBAND3_MORE_BURST", "ID_SUBLEVEL_MULTIBAND4_ATTACK", "ID_MULTIBAND4_ATTACK",
        "ID_SUBLEVEL_MULTIBAND4_RELEASE", "ID_MULTIBAND4_RELEASE", "ID_SUBLEVEL_MULTIBAND4_DYNAMIC",
        "ID_MULTIBAND4_DYNAMIC", "ID_OPEN_DYNAMIC_COMPRESSOR", "ID_SUBLEVEL_MULTIBAND4_GATE", "ID_MULTIBAND4_GATE",
        "ID_MULTIBAND4_MOVE_TO_TARGET", "ID_SUBLEVEL_MULTIBAND4_LEVELS", "ID_MULTIBAND4_LEVELS",
        "ID_SUBLEVEL_MULTIBAND4_LIMIT", "ID_OPEN_MULTIBAND4_LIMIT", "ID_MULTIBAND4_LIMIT", "ID_OPEN_MULTIBAND4_CLIP",
        "ID_SUBLEVEL_MULTIBAND4_SOUND", "ID_MULTIBAND4_SOUND", "ID_MULTIBAND4_CHANNELS",
        "ID_SUBLEVEL_MULTIBAND4_SIDECHAIN", "ID_SUBLEVEL_MULTIBAND4_BEHAVIOR", "ID_SUBLEVEL_MULTIBAND4_RATIO",
        "ID_SUBLEVEL_MULTIBAND4_HOLD", "ID_MULTIBAND4_BEHAVIOR", "ID_OPEN_MULTIBAND3_LINKING2",
        "ID_OPEN_MULTIBAND3_WINDOW", "ID_SUBLEVEL_MULTIBAND4_SDR", "ID_MULTIBAND4_SDR",
        "ID_SUBLEVEL_MULTIBAND4_SDR_MORE", "ID_SUBLEVEL_MULTIBAND3_BANDS", "ID_MULTIBAND3_MAIN_BANDS_DETAILS",
        "ID_MULTIBAND3_MAIN_BANDS_DETAILS2", "ID_MULTIBAND3_MAIN_BANDS_DETAILS3", "PARAM_MULTIBAND3_slope_left",
        "PARAM_MULTIBAND3_slope_right", "ID_MULTIBAND3_MAIN_BANDS_GRAPH", "ID_MULTIBAND3_GRAPH",
        "ID_SUBLEVEL_MULTIBAND4_SPECTRALBALANCE", "ID_MULTIBAND4_MAIN_SPECTRALBALANCE",
        "ID_MULTIBAND4_MAIN_SPECTRALBALANCE2", "PARAM_Multiband4_compress2_spectral_balance_on",
        "PARAM_Multiband4_compress2_spectral_balance_smoothstart", "ID_SUBLEVEL_MULTIBAND3_BANDCOUPLING",
        "ID_MULTIBAND3_MAIN_BANDCOUPLING_DETAILS", "ID_SUBLEVEL_MULTIBAND3_DETECTION",
        "ID_MULTIBAND3_MAIN_BANDS_DETECTION", "ID_SUBLEVEL_MULTIBAND3_TRADITIONAL", "ID_OPEN_MULTIBAND3_TRADITIONAL",
        "ID_OPEN_MULTIBAND4_MORE_DETECTION_COMPATIBILITY"]),
]
# The input noise gate's seven band triples, numbered by their rule (slider 217 + b, frequency
# caption 13539 + b, meter 10332 + b for band b = 1 .. 7).
OURS += [
    ("Ours: the input noise gate's band sliders, numbered by their rule 217 + b.", 218,
     [f"PARAM_NoiseGate_Band{b}" for b in range(1, 8)]),
    ("Ours: the input noise gate's band frequency captions, numbered by their rule 13539 + b.", 13540,
     [f"PARAM_NoiseGate_Label_Band{b}" for b in range(1, 8)]),
    ("Ours: the input noise gate's band meters, numbered by their rule 10332 + b.", 10333,
     [f"PARAM_NoiseGate_OutBar_Band{b}" for b in range(1, 8)]),
]

# The old ten-band multiband compressor (its band items' ten numbers from band 1) and the second
# multiband compressor's section page, quick overview headings and spectral balance (nine numbers
# per band item from band 0).
_OLD_MB_BANDS = ["ID_MultibandLegacy_Label_band", "PARAM_Multiband_Freq", "PARAM_MultibandEqualize",
                 "PARAM_MultibandVol", "PARAM_MultibandAtt", "PARAM_MultibandDec", "PARAM_MultibandClip",
                 "ID_Multiband_OutBar_Band"]
_MB2_GROUP_HEADINGS = [
    "ID_OPEN_MULTIBAND5_MORE_ATTACK", "ID_OPEN_MULTIBAND5_MORE_ATTACK_START", "ID_OPEN_MULTIBAND5_MORE_ATTACK_SHAPE",
    "ID_OPEN_MULTIBAND5_MORE_ATTACK_OIL", "ID_OPEN_MULTIBAND5_MORE_RELEASE",
    "ID_OPEN_MULTIBAND5_MORE_RELEASE_DETECTION", "ID_OPEN_MULTIBAND5_MORE_RELEASE_SHAPE",
    "ID_OPEN_MULTIBAND5_MORE_RELEASE_SPEEDUP", "ID_OPEN_MULTIBAND5_MORE_THRESHOLD", "ID_OPEN_MULTIBAND5_MORE_LIMITER",
    "ID_OPEN_MULTIBAND5_MORE_CLIPPER", "ID_OPEN_MULTIBAND5_MORE_CLIPPER_SOFT", "ID_OPEN_MULTIBAND5_MORE_GATE",
    "ID_OPEN_MULTIBAND5_MORE_GATE_SPEED", "ID_OPEN_MULTIBAND5_MORE_SIDECHAIN",
    "ID_OPEN_MULTIBAND5_MORE_SIDECHAIN_SHORT", "ID_OPEN_MULTIBAND5_MORE_DEPRECATED",
    "ID_OPEN_MULTIBAND5_MORE_DYNAMICS", "ID_OPEN_MULTIBAND5_MORE_DYNAMICS_SLOWER",
    "ID_OPEN_MULTIBAND5_MORE_DYNAMICS_FASTER", "ID_OPEN_MULTIBAND5_MORE_DETECTION",
    "ID_OPEN_MULTIBAND5_MORE_DETECTION_FEEDBACK", "ID_OPEN_MULTIBAND5_MORE_DETECTION_PEAK",
    "ID_OPEN_MULTIBAND5_MORE_DETECTION_LOOKAHEAD", "ID_OPEN_MULTIBAND5_MORE_BEHAVIOR"]
OURS += [
    ("Ours: numbers assigned here for the old multiband compressor and the second multiband compressor's"
     " section page, quick overview and spectral balance, which have none of their own.", 5601, [
        "ID_OPEN_MB", "ID_OPEN_MBEQ", "ID_OPEN_MBBEHAV", "ID_OPEN_MBSETT", "ID_OPEN_MBVOICES", "ID_OPEN_MB12",
        "ID_OPEN_MBARTIFACT", "ID_OPEN_MBPOST", "ID_OPEN_MBLINK", "ID_OPEN_MBSINGLE", "PARAM_MultibandDiff",
        "PARAM_MultibandEnableEqualizer", "PARAM_MultibandEqualizerBeforeMultiband", "PARAM_MultibandEnableClipping",
        "PARAM_MultibandLimiter", "PARAM_Multiband_FlatResponse",
        "PARAM_multiband_loud_frequency_protection_strength",
        "PARAM_multiband_loud_frequency_protection_strength_first_band",
        "PARAM_multiband_loud_frequency_protection_strength_last_band", "PARAM_multiband_mb11_lock_band_1_2",
        "PARAM_Multiband_Steepness_on", "PARAM_Multiband_Steepness", "PARAM_MultibandPostprocess",
        "PARAM_MultibandLinkAttackSpeeds", "PARAM_MultibandLinkDecaySpeeds", "PARAM_MultibandFinalLimiterValue",
        "PARAM_MultibandFinalLimiterDecaySpeed", "PARAM_MultibandFinalLimiterClipValue",
        "ID_SUBLEVEL_MULTIBAND_BANDS", "ID_OPEN_MBBANDS"]
     + [f"{base}{g}" for base in _OLD_MB_BANDS for g in range(1, 11)]
     + ["ID_MULTIBAND5_MAIN", "PARAM_multiband5_Hear", "PARAM_multiband5_combine_with_previous_filter",
        "ID_OPEN_MULTIBAND5_BANDSETTINGS", "ID_OPEN_MULTIBAND5_BANDSETTINGS5", "ID_OPEN_MULTIBAND5_MAIN",
        "ID_OPEN_MULTIBAND5_MISC", "ID_OPEN_MULTIBAND5_MISC_MORE", "ID_OPEN_MULTIBAND5_QUICKADJUST",
        "PARAM_Multiband5_DensityDrive", "PARAM_Multiband5_TotalMultiplier", "ID_OPEN_Multiband5_SPEEDUP",
        "ID_OPEN_Multiband5_COMPATIBILITY_MORE", "PARAM_Multiband5_allow_SPEEDUP",
        "PARAM_Multiband5_symmetric_release_threshold_autopow2", "ID_OPEN_MULTIBAND5_MAINLEVELS",
        "PARAM_Multiband5_Drive", "PARAM_Multiband5_Amplification", "PARAM_Multiband5_AttackMultiplier",
        "PARAM_Multiband5_ReleaseMultiplier", "PARAM_MULTIBAND5_HIDEMEDIAN", "ID_OPEN_MULTIBAND5_CFBD",
        "PARAM_MULTIBAND5_compensate_for_band_distance", "ID_OPEN_Multiband5_Emphasis", "PARAM_Multiband5_Preemphasis",
        "PARAM_Multiband5_Preemphasis_upto", "ID_OPEN_MULTIBAND5_NOFBANDS", "ID_OPEN_MULTIBAND5_FLATNESS",
        "PARAM_Multiband5_flat_frequency_response", "PARAM_Multiband5_wavessquared",
        "PARAM_Multiband5_flat_frequency_response_new", "PARAM_Multiband5_protect_weird_shapes",
        "PARAM_Multiband5__compatibility_skip_flat_frequency", "ID_OPEN_Multiband5_Compatibility",
        "ID_OPEN_MULTIBAND5_WIDEBAND_GATE", "ID_OPEN_MULTIBAND5_GATE_SPEED", "PARAM_Multiband5_gate_threshold_hard",
        "PARAM_Multiband5_gate", "PARAM_Multiband5_gate_speed", "ID_OPEN_MULTIBAND5_LINKING_COUPLING",
        "ID_OPEN_MULTIBAND5_COUPLING", "PARAM_Multiband5_band_coupling", "PARAM_Multiband5_band_coupling_only_pull_down",
        "PARAM_Multiband5_loosen_lowest", "PARAM_Multiband5_loosen_highest", "ID_OPEN_MULTIBAND5_LINKING",
        "PARAM_Multiband5_link_method", "PARAM_Multiband5_link_1_0", "PARAM_Multiband5_link_2_1",
        "PARAM_Multiband5_link_Nm2_Nm1", "PARAM_Multiband5_link_Nm1_N", "ID_OPEN_MULTIBAND5_OVERVIEW"]
     + [f"{base}{b}" for base in ("ID_Multiband5_OutBar_band", "PARAM_Multiband5_monitor_band") for b in range(9)]
     + ["ID_SUBLEVEL_MULTIBAND5_OVERVIEW", "ID_MULTIBAND5_OVERVIEW", "ID_OPEN_MULTIBAND5_BANDMIX"]
     + _MB2_GROUP_HEADINGS
     + ["ID_SUBLEVEL_MULTIBAND5_SPECTRALBALANCE", "ID_MULTIBAND5_MAIN_SPECTRALBALANCE",
        "ID_MULTIBAND5_MAIN_SPECTRALBALANCE2", "PARAM_Multiband5_compress2_spectral_balance_on",
        "PARAM_Multiband5_compress2_spectral_balance_smoothstart"]
     + [f"PARAM_Multiband5_compress2_spectral_balance_{what}_{b}" for what in ("threshold", "slope", "power")
        for b in range(9)]),
]

# The BS412 limiter's time intervals (measured-level meter 13294 + k, weight 8125 + k, weighted-level
# meter 13304 + k for k = 0 .. 7) and the bass clipper's odd harmonic levels (7177 + n for the
# harmonic 2n + 3), numbered by their rules.
OURS += [
    ("Ours: the BS412 time intervals' level meters, numbered by their rule 13294 + k.", 13294,
     [f"ID_bs412_interval_level_band{k}" for k in range(8)]),
    ("Ours: the BS412 time intervals' weights, numbered by their rule 8125 + k.", 8125,
     [f"PARAM_bs412_interval_level_band{k}" for k in range(8)]),
    ("Ours: the BS412 time intervals' weighted-level meters, numbered by their rule 13304 + k.", 13304,
     [f"ID_bs412_interval_level_multiplied_band{k}" for k in range(8)]),
    ("Ours: the bass clipper's harmonic maximum levels, numbered by their rule 7177 + n (harmonic 2n + 3).", 7177,
     [f"PARAM_BASSCLIPPER_remove_specific_harmonic_x{2 * n + 3}" for n in range(9)]),
]

# The bass effects' numbered items, numbered by their rules (base + band b, base + harmonic k).
_BASS_EQ_BANDS = [
    ("ID_NCME_BASS_OutBar_band", 11219, 9), ("PARAM_NCME_BASS_monitor_band", 11229, 9),
    ("PARAM_NCME_BASS_Freq_band", 5096, 9), ("PARAM_NCME_BASS_threshold_band", 5106, 9),
    ("PARAM_NCME_BASS_effect_strength_band", 5116, 9), ("PARAM_NCME_BASS_minimum_level_band", 5126, 9),
    ("PARAM_NCME_BASS_maximum_level_band", 5136, 9), ("PARAM_NCME_BASS_amplification_out_band", 5146, 9),
    ("PARAM_NCME_BASS_channel_linking_band", 5156, 9), ("PARAM_NCME_BASS_itu1770_bass_band", 5166, 9),
    ("PARAM_NCME_BASS_wavessquaredvalue_band", 5196, 9),
    ("PARAM_NCME_BASS_gate_threshold_hard_band", 8482, 9),
    ("PARAM_NCME_BASS_gate_recovery_max_speed_db_per_second_band", 8492, 9),
    ("PARAM_NCME_BASS_gate_target_max_speed_db_per_second_band", 8502, 9),
    ("PARAM_NCME_BASS_Label_band", 13520, 9)]
OURS += [(f"Ours: the Bass EQ's {base[:-5]} items, numbered by their rule {first} + band.", first,
          [f"{base}{k}" for k in range(count)]) for base, first, count in _BASS_EQ_BANDS]
OURS += [
    ("Ours: the Bass EQ's left slopes (bands 2 to 9), numbered by their rule 5176 + band.", 5177,
     [f"PARAM_NCME_BASS_steepness_left_band{k}" for k in range(1, 9)]),
    ("Ours: the Bass EQ's right slopes (bands 1 to 8), numbered by their rule 5186 + band.", 5186,
     [f"PARAM_NCME_BASS_steepness_right_band{k}" for k in range(8)]),
    ("Ours: the Vidodevez Eded harmonic levels x2 to x16, numbered by their rule 7188 + k.", 7188,
     [f"PARAM_IMMERSIVEBASS_remove_specific_harmonic_x{2 * k + 2}" for k in range(8)]),
]
# The bass exciter's harmonic items (h = 2, 3), numbered by their rules base + h - 2.
OURS += [(f"Ours: the bass exciter's {base}2 and 3, numbered by their rule {first} + h - 2.", first,
          [f"{base}2", f"{base}3"]) for base, first in (
    ("PARAM_exciter_original_start_freq_", 8224), ("PARAM_exciter_original_mid1_freq_", 8226),
    ("PARAM_exciter_original_mid2_freq_", 8228), ("PARAM_exciter_original_end_freq_", 8230),
    ("PARAM_exciter_original_mul_start_", 8232), ("PARAM_exciter_original_mul_mid1_", 8234),
    ("PARAM_exciter_original_mul_mid2_", 8236), ("PARAM_exciter_invert_phase_", 8240),
    ("PARAM_exciter_volume_", 8242), ("ID_BE_MAIN_EXCITER_", 13459))]
# Where pieces spell one number two ways, the Part that declares the item holds: its spelling
# replaces a kept row's.
DECLARED = {6390: "PARAM_BassTolvenk_place"}

# The second multiband compressor's band pages (attack, release, dynamic speeds, release gate,
# levels, limit, detection): nine numbers per band item from band 0. They fill the free runs in
# order, an item's nine numbers never straddling two (4653 to 4752 are the Quillex destinations'
# interfaces, numbered by their rule).
_MB5 = "PARAM_Multiband5_"
_MB5_GROUPS = (
    [["ID_SUBLEVEL_MULTIBAND5_ATTACK"], ["ID_MULTIBAND5_ATTACK"], ["ID_SUBLEVEL_MULTIBAND5_RELEASE"],
     ["ID_MULTIBAND5_RELEASE"], ["ID_SUBLEVEL_MULTIBAND5_DYNAMIC"], ["ID_MULTIBAND5_DYNAMIC"],
     ["ID_SUBLEVEL_MULTIBAND5_GATE"], ["ID_MULTIBAND5_GATE"]]
    + [[f"{_MB5}{item}_band{b}" for b in range(9)] for item in (
        "downspeed", "attackSpeedThreshold", "peak_mode_attack_speedup", "attackResistance_AutoFix",
        "attackResistance", "attackSpeedLetThrough", "attack_oil_temperature_rise_speed",
        "upspeed", "releaseSpeedThreshold", "release_hold", "releaseSpeedThresholdIncreasesUpto",
        "releaseResistance_AutoFix", "releaseResistance", "releaseSpeedLetThrough",
        "release_oil_temperature_rise_speed", "nonlinearRelease",
        "dynamicattackrelease_dynamic_speed_change", "dynamicattackrelease_dynamic_threshold_fast",
        "dynamicattackrelease_dynamic_threshold_slow", "dynamicattackrelease_dynamic_speed_change_rel_fast",
        "dynamicattackrelease_dynamic_speed_change_rel_slow", "dynamicattackrelease_immediate_attack",
        "gate_threshold_hard", "gate_threshold_soft", "max_gate_speed", "gate_speed")]
    + [[name] for name in ("ID_SUBLEVEL_MULTIBAND5_LEVELS", "ID_MULTIBAND5_LEVELS")]
    + [[f"{_MB5}{item}_band{b}" for b in range(9)] for item in (
        "DensityDrive", "threshold", "threshold_stop", "knee", "amplification_out")]
    + [[name] for name in ("ID_SUBLEVEL_MULTIBAND5_LIMIT", "ID_OPEN_MULTIBAND5_LIMIT", "ID_MULTIBAND5_LIMIT",
                           "ID_OPEN_MULTIBAND5_CLIP")]
    + [[f"{_MB5}{item}_band{b}" for b in range(9)] for item in (
        "clip", "limit_speed", "limit_before_compress", "legacy_limiter", "clip_instead", "clip_soft")]
    + [[name] for name in ("ID_SUBLEVEL_MULTIBAND5_SOUND", "ID_MULTIBAND5_SOUND", "ID_MULTIBAND5_CHANNELS",
                           "ID_SUBLEVEL_MULTIBAND5_SIDECHAIN")]
    + [[f"{_MB5}{item}_band{b}" for b in range(9)] for item in (
        "feedback_pow2", "feedback", "DetectionType", "rms_size", "peak_mode", "itu1770_bass", "lookahead")])


def _packed(comment, groups, runs):
    """Blocks that give the groups consecutive numbers in order, each group within one run."""
    blocks, run, start, names = [], 0, runs[0][0], []
    for group in groups:
        while start + len(names) + len(group) - 1 > runs[run][1]:
            if names:
                blocks.append((comment, start, names))
            run += 1
            start, names = runs[run][0], []
        names += group
    if names:
        blocks.append((comment, start, names))
    return blocks


OURS += _packed("Ours: numbers assigned here for the second multiband compressor's band pages, which have none"
                " of their own; each band item's nine numbers run from its band0 name.", _MB5_GROUPS,
                [(3308, 3698), (4602, 4652), (4753, 4756)])

# The second multiband compressor's behavior, bands and band coupling pages, packed the same way:
# the rest of the first run, then 12740 to 13022. The coupling matrix's row r, column c is
# band0 + 10 (r - 1) + c - 1; the tenth column of each row but the last is never declared.
_MB5_MORE_GROUPS = (
    [[name] for name in ("ID_SUBLEVEL_MULTIBAND5_BEHAVIOR", "ID_SUBLEVEL_MULTIBAND5_RATIO",
                         "ID_SUBLEVEL_MULTIBAND5_HOLD", "ID_MULTIBAND5_BEHAVIOR", "ID_OPEN_MULTIBAND5_LINKING2",
                         "ID_OPEN_MULTIBAND5_WINDOW")]
    + [[f"{_MB5}{item}_band{b}" for b in range(9)] for item in (
        "ratio", "ratio_progressive", "ratio_progressive_UPDATED")]
    + [[f"{_MB5}ratio_band{b}_max" for b in range(9)], [f"{_MB5}ratio_band{b}_max_at" for b in range(9)]]
    + [[f"{_MB5}{item}_band{b}" for b in range(9)] for item in (
        "max_release_speedup", "covfefe", "rms_allow_fast_s_db", "window", "channel_separation",
        "channel_linking", "keep_sum_of_channels_constant", "lowpass_filter_start")]
    + [[name] for name in ("ID_SUBLEVEL_MULTIBAND5_BANDS", "ID_MULTIBAND5_MAIN_BANDS_DETAILS",
                           "ID_MULTIBAND5_MAIN_BANDS_DETAILS2", "ID_MULTIBAND5_MAIN_BANDS_DETAILS5",
                           "PARAM_MULTIBAND5_slope_left", "PARAM_MULTIBAND5_slope_right")]
    + [[f"{_MB5}Freq_band{b}" for b in range(9)], [f"ID_Multiband5_Label_band{b}" for b in range(9)]]
    + [[f"{_MB5}{item}_band{b}" for b in range(9)] for item in (
        "steepness_left", "steepness_right", "wavessquaredvalue")]
    + [[name] for name in ("ID_MULTIBAND5_MAIN_BANDS_GRAPH", "ID_MULTIBAND5_GRAPH",
                           "ID_SUBLEVEL_MULTIBAND5_BANDCOUPLING", "ID_MULTIBAND5_MAIN_BANDCOUPLING_DETAILS")]
    + [[(f"{_MB5}BandCouplingMatrix_{r}_{c}" if c <= 9 else f"UNUSED_{_MB5}BandCouplingMatrix_{r}_{c}")
        for r in range(1, 10) for c in range(1, 11)][:89]]
    + [[f"{_MB5}BandCouplingMatrix_{what}_{n}" for n in range(1, 10)] for what in ("Auto", "Norm")])

OURS += _packed("Ours: numbers assigned here for the second multiband compressor's behavior, bands and band"
                " coupling pages, which have none of their own; each band item's nine numbers run from its"
                " band0 name.", _MB5_MORE_GROUPS, [(3695, 3698), (12740, 13022)])

OURS += [
    ("Ours: numbers assigned here for the wideband compressor pages, which have none of their own.", 2238, [
        "PARAM_Singleband2_TotalMultiplier", "PARAM_Singleband2_clip",
        "PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change", "PARAM_Singleband_AgcStyle",
        "ID_OPEN_SINGLE_GEN2", "PARAM_Singleband2_diff", "PARAM_Singleband2_hear", "ID_OPEN_SINGLEBAND_SPEEDS",
        "ID_OPEN_SINGLEBAND_OTHER", "ID_OPEN_SINGLEBAND3_MORE_COMPATIBILITY", "ID_OPEN_SINGLEBAND2_QUICKADJUST",
        "PARAM_Singleband2_DensityDrive", "ID_OPEN_Singleband3_SPEEDUP", "PARAM_Singleband3_allow_SPEEDUP",
        "PARAM_Singleband3_symmetric_release_threshold_autopow2", "ID_OPEN_SINGLE_SPEEDS3",
        "ID_OPEN_SINGLEBAND3_MORE_THRESHOLD", "PARAM_Singleband2_amplification",
        "PARAM_Singleband2_amplification_out", "PARAM_Singleband2_threshold", "PARAM_Singleband3_threshold_stop",
        "PARAM_Singleband2_knee", "ID_OPEN_SINGLE_LIMIT3", "PARAM_Singleband3_limit_speed",
        "PARAM_Singleband3_limit_speed_right", "PARAM_Singleband2_limiter_attack_distortion",
        "PARAM_Singleband2_clip_release", "PARAM_Singleband3_limit_before_compress",
        "ID_OPEN_SINGLEBAND3_MORE_LIMITER", "ID_OPEN_SINGLE_ATTACK3", "PARAM_Singleband2_downspeed",
        "PARAM_Singleband3_attackSpeedThreshold", "ID_OPEN_SINGLEBAND3_MORE_ATTACK",
        "PARAM_Singleband3_peak_mode_attack_speedup", "PARAM_Singleband3_attackResistance_AutoFix",
        "PARAM_Singleband3_attackResistance", "PARAM_Singleband3_attackSpeedLetThrough",
        "PARAM_Singleband3_attack_oil_temperature_rise_speed", "PARAM_Singleband2_attack_gamma",
        "PARAM_Singleband2_attack_compatibility_mode", "ID_OPEN_SINGLE_RELEASE3", "PARAM_Singleband2_upspeed",
        "PARAM_Singleband3_releaseSpeedThreshold", "ID_OPEN_SINGLEBAND3_MORE_RELEASE",
        "PARAM_Singleband3_releaseResistance_AutoFix", "PARAM_Singleband3_releaseResistance",
        "PARAM_Singleband3_releaseSpeedLetThrough", "PARAM_Singleband3_release_oil_temperature_rise_speed",
        "PARAM_Singleband3_nonlinearRelease", "PARAM_Singleband2_brake", "PARAM_Singleband2_release_gamma",
        "PARAM_Singleband2_up_travel_factor", "PARAM_Singleband2_continuous_release", "ID_OPEN_SINGLE_GATE3",
        "ID_OPEN_SINGLE_GATE4", "ID_OPEN_SINGLEBAND3_GATE_SPEED", "PARAM_Singleband3_max_gate_speed",
        "PARAM_Singleband3_gate_speed", "PARAM_Singleband3_gate_threshold_hard", "PARAM_Singleband2_gate",
        "ID_OPEN_SINGLE3_DYNAMIC", "ID_OPEN_SINGLEBAND3_MORE_DYNAMIC", "ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_SLOWER",
        "ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_FASTER", "PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_fast",
        "PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_slow",
        "PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast",
        "PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow",
        "PARAM_Singleband3_dynamicattackrelease_immediate_attack", "ID_OPEN_SINGLE_FEEDBACK3",
        "ID_OPEN_SINGLE2_MORE_DETECTION", "ID_OPEN_SINGLE2_MORE_BEHAVIOR", "PARAM_Singleband3_peak_mode",
        "PARAM_Singleband2_itu1770_bass", "PARAM_Singleband2_itu1770_head", "PARAM_Singleband3_feedback_pow2",
        "PARAM_Singleband2_feedback", "PARAM_Singleband3_lookahead", "PARAM_Singleband2_lookahead",
        "PARAM_Singleband3_rms_size", "ID_OPEN_SINGLE_RATIO4", "ID_OPEN_SINGLE_RATIO3", "ID_OPEN_SINGLE_CHANNELS",
        "PARAM_Singleband2_ratio", "PARAM_Singleband3_ratio_progressive",
        "PARAM_Singleband3_ratio_progressive_UPDATED", "PARAM_Singleband3_ratio_max",
        "PARAM_Singleband3_ratio_max_at", "PARAM_Singleband3_max_release_speedup", "PARAM_Singleband3_covfefe",
        "PARAM_Singleband3_rms_allow_fast_s_db_band0", "ID_OPEN_SINGLEBAND3_WINDOW", "PARAM_Singleband3_window",
        "PARAM_Singleband2_channel_separation", "PARAM_Singleband3_channel_linking",
        "PARAM_Singleband3_keep_sum_of_channels_constant", "PARAM_Singleband3_lowpass_filter_start",
        "ID_OPEN_SINGLE_NONSTANDARDATTACK", "PARAM_Singleband2_fast_attack_on",
        "PARAM_Singleband2_fast_attack_ratio", "PARAM_Singleband2_fast_enable_minimum_drop",
        "PARAM_Singleband2_fast_attack_faster", "PARAM_Singleband2_fast_release_faster", "ID_OPEN_SINGLE_SPEEDS2A",
        "PARAM_Singleband2_dynamic_rise", "PARAM_Singleband2_constant_to_1", "ID_OPEN_SINGLE_TRADITIONAL",
        "PARAM_Singleband2_RMS_block_size", "PARAM_Singleband2_PEAK_base_value",
        "PARAM_Singleband2_PEAK_bass_sensitivity", "PARAM_Singleband2_PEAK_bass_pow",
        "ID_SUBLEVEL_SINGLEBAND2_SIDECHAIN", "ID_OPEN_SINGLE2_SIDECHAIN", "PARAM_Singleband2_peq_on",
        "PARAM_Singleband2_peq", "ID_OPEN_SINGLE_GEN", "PARAM_Singleband_diff", "ID_OPEN_SINGLE_STYLE",
        "ID_OPEN_SINGLE_AMP", "ID_OPEN_SINGLE_SPEEDS", "PARAM_Singleband_compr_maxvol",
        "PARAM_Singleband_compr_upspeed", "PARAM_Singleband_compr_downspeed", "PARAM_Singleband_compr_limiter",
        "ID_OPEN_SINGLE_AGCSPEEDS", "PARAM_Singleband_AgcStyle_target_level",
        "PARAM_singlebandFinalAgc_compr_upspeed", "PARAM_singlebandFinalAgc_compr_downspeed",
        "PARAM_Singleband_AgcStyle_remove_remaining_peaks_above"]),
    ("Ours: numbers assigned here for the stereo pages, which have none of their own.", 8598, [
        "ID_OPEN_STEREO_DELAY_SHORT", "ID_SUBLEVEL_STEREO_BOOST", "PARAM_StereoEnabled", "ID_OPEN_STEREO_ALL",
        "PARAM_AllStereo_Enabled", "ID_OPEN_GONIO1", "OUTPUT_GONIO1", "ID_OPEN_STEREO_AZIMUTHOVERVIEW",
        "ID_OPEN_STEREO_BOOSTOVERVIEW", "ID_OPEN_STEREO_BOOST_SHORT", "ID_OPEN_STEREO_IMAGEOVERVIEW",
        "ID_OPEN_STEREO_IMAGEOVERVIEW_SHORT", "ID_OPEN_STEREO_DELAYOVERVIEW", "ID_OPEN_STEREO_REVERBOVERVIEW",
        "ID_OPEN_GONIO2", "OUTPUT_GONIO2", "ID_OPEN_STEREO_BOOST", "PARAM_StereoBoost_Enabled",
        "PARAM_StereoBoost_ExcessiveReverbProtection_Enabled", "PARAM_StereoBoost_NotBelowOriginal",
        "PARAM_StereoBoost_Strength", "PARAM_StereoBoost_MaxIncrease", "PARAM_StereoBoost_Multiply",
        "ID_StereoBoost_Output", "ID_StereoBoost_Output_IN", "ID_StereoBoost_Output_OUT", "ID_SUBLEVEL_STEREO_IMAGE",
        "ID_SUBLEVEL_STEREO_REPAIR", "ID_OPEN_STEREO_IMAGE", "PARAM_StereoImage_Enabled", "PARAM_StereoDiff",
        "ID_STEREOIMAGE_BASS", "ID_STEREOIMAGE_PHASESHIFT", "ID_STEREOIMAGE_DYNAMIC", "ID_STEREOIMAGE_LIMIT",
        "ID_STEREOIMAGE_RESULT", "PARAM_StereoCenterBass", "PARAM_StereoPhaseShift", "PARAM_StereoPhaseAmplifier",
        "ID_StereoImage_PhaseOutput", "ID_StereoImage_PhaseOutput_IN", "ID_StereoImage_PhaseOutput_OUT",
        "PARAM_StereoPhaseWidth", "ID_StereoImage_WidthOutput", "ID_StereoImage_WidthOutput_IN",
        "ID_StereoImage_WidthOutput_OUT", "PARAM_StereoPhaseMaxStrength", "PARAM_StereoPhaseMaxAngle",
        "PARAM_StereoStereoOnly", "ID_OPEN_STEREO_LMINR", "PARAM_StereoLminR_Enabled", "ID_OPEN_STEREO_PHASE",
        "PARAM_StereoLminRPhase", "PARAM_StereoLminRBoost", "ID_SUBLEVEL_STEREO_DELAY", "ID_OPEN_STEREO_DELAY",
        "PARAM_StereoDelay_Enabled", "PARAM_StereoDelay_Difference", "PARAM_StereoDelay_hear",
        "ID_OPEN_ACR_BEHAVIOR", "PARAM_StereoDelay_Level", "PARAM_StereoDelay_Delay", "PARAM_StereoDelay_Maximum",
        "PARAM_StereoDelay_Maximum_Zero", "PARAM_StereoDelay_Minimum_Zero", "PARAM_StereoDelay_flip_phase",
        "ID_STEREODELAY_MORE", "ID_OPEN_STEREO_DELAY_DISPLAY", "ID_StereoDelay_In", "ID_StereoDelay_Out",
        "ID_OPEN_STEREO_DELAY_BANDPASS", "PARAM_StereoDelay_highpass_start", "PARAM_StereoDelay_highpass_end",
        "PARAM_StereoDelay_lowpass_start", "PARAM_StereoDelay_lowpass_end", "PARAM_StereoDelay_lowpass_end_level",
        "ID_OPEN_STEREO_DELAY_PUNCH_DETECTION", "PARAM_StereoDelay_peak_detection_effect_strength",
        "PARAM_StereoDelay_SPARTACUS_release_speed", "PARAM_StereoDelay_peak_detection_contrast_lplusr",
        "PARAM_StereoDelay_peak_detection_contrast_lminr", "PARAM_StereoDelay_peak_detection_attack_speed",
        "PARAM_StereoDelay_peak_detection_release_speed", "PARAM_StereoDelay_peak_detection_release_speed_slow",
        "PARAM_StereoDelay_peak_detection_follow_speed", "PARAM_StereoDelay_peak_detection_speedup_multiplier",
        "ID_OPEN_STEREO_DELAY_SPEEDS", "PARAM_StereoDelay_peak_follow_attack_speed",
        "PARAM_StereoDelay_peak_follow_release_speed", "PARAM_StereoDelay_secondary_speedup",
        "PARAM_StereoDelay_attenuation_attack_speed", "PARAM_StereoDelay_attenuation_release_speed",
        "PARAM_StereoDelay_switch_off_if_too_much_stereo_speed", "PARAM_StereoDelay_lookahead",
        "ID_SUBLEVEL_STEREO_REVERB", "ID_OPEN_STEREO_REVERB", "PARAM_stereo_reverb_on",
        "ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_CONFIG", "ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_SPEAKER",
        "ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_MICROPHONE", "ID_OPEN_STEREO_REVERB_BLOCKING",
        "PARAM_stereo_reverb_diff", "PARAM_stereo_reverb_hear", "PARAM_stereo_reverb_collect_immediately",
        "PARAM_stereo_reverb_wet", "ID_OPEN_STEREO_REVERB_SETTINGS", "ID_OPEN_STEREO_REVERB_BEHAVIOR_STRENGTH",
        "ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE", "ID_OPEN_STEREO_REVERB_BEHAVIOR_DIMMING",
        "ID_OPEN_STEREO_REVERB_BEHAVIOR", "PARAM_StereoReverb_size_room_x", "PARAM_StereoReverb_size_room_y",
        "PARAM_StereoReverb_size_room_z", "PARAM_StereoReverb_source_room_x", "PARAM_StereoReverb_source_room_y",
        "PARAM_StereoReverb_source_room_z", "PARAM_StereoReverb_pos_room_x", "PARAM_StereoReverb_pos_room_y",
        "PARAM_StereoReverb_pos_room_z", "ID_TEXT_ROOMINFO", "PARAM_StereoReverb_distance_from_microphone",
        "PARAM_StereoReverb_wall_fade", "PARAM_StereoReverb_wall_smoothness_errors", "PARAM_reverb_equalizer_peq",
        "ID_REVERB_EQ_MAIN", "PARAM_reverb_equalizer_on", "ID_REVERB_EQ_POSTFILTER", "ID_OPEN_REVERB_EQ_SETTINGS",
        "ID_REVERB_EQ", "ID_REVERB_EQ_PEQ", "PARAM_REVERB_EQ_PEQ_Gain_LF", "PARAM_REVERB_EQ_PEQ_Frequency_LF",
        "PARAM_REVERB_EQ_PEQ_Q_LF", "PARAM_REVERB_EQ_PEQ_Gain_HF", "PARAM_REVERB_EQ_PEQ_Frequency_HF",
        "PARAM_REVERB_EQ_PEQ_Q_HF", "PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE", "PARAM_REVERB_EQ_PEQ_Frequency_LF_SLOPE",
        "PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE", "ID_SUBLEVEL_STEREO_FAKE", "ID_OPEN_STEREO_FAKE",
        "PARAM_stereo_channeldelay_on", "ID_NEEDS_NON_HQ_MODE", "PARAM_ChannelDelayLeftDelay", "ID_OPEN_GONIO2_2",
        "OUTPUT_GONIO2_2"]),
    ("Ours: the stereo reverb equalizer's band gains, numbered by their rule 6779 + l.", 6780,
     ["PARAM_REVERB_EQ_PEQ_Gain_0"]),
    ("Ours: the stereo reverb equalizer's band frequencies, numbered by their rule 6789 + l.", 6790,
     ["PARAM_REVERB_EQ_PEQ_Frequency_0"]),
    ("Ours: the stereo reverb equalizer's band Q values, numbered by their rule 6799 + l.", 6800,
     ["PARAM_REVERB_EQ_PEQ_Q_0"]),
]

# The composite codec destinations' first items, which the help table names; the I/O builder
# numbers each destination's items by rule from these (base + d).
OURS += [(f"Ours: the first codec destination's {what} item, numbered by its rule {first} + d.", first, [name])
         for what, first, name in (("enable", 4217, "PARAM_QLX_Enabled_0"), ("address", 4317, "PARAM_QLX_IP_0"),
                                   ("port", 4417, "PARAM_QLX_Port_0"), ("interface", 4653, "PARAM_QLX_Interface_0"))]

# The first entry of the RDS method-A frequency list, which the help table names; the FM builder
# numbers the 25 entries by rule from it (127 + j).
OURS += [("Ours: the first RDS method-A frequency entry, numbered by its rule 127 + j.", 127,
          ["PARAM_FM_RDS_AltFreq1"])]


def read_existing(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        m = re.match(r"PARAM_ID\((\w+),\s*(-?\d+)\)", line)
        if m:
            rows.append((m.group(1), int(m.group(2))))
    return rows


def check(path):
    import os
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        fresh = os.path.join(folder, "param_ids.def")
        if main(["extract_param_ids.py", fresh, "--keep", path]) != 0:
            return 1
        if open(fresh, encoding="utf-8").read() != open(path, encoding="utf-8").read():
            print(f"{path} is not what the extractor makes of it", file=sys.stderr)
            return 1
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        return check(argv[2])
    # An option in the output's place (--help, a --check without its table) is a wrong call,
    # never the name of a file to write.
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    docs = argv[2:]
    by_number, by_name = {}, {}

    ours = {name: number + k for _, number, names in OURS for k, name in enumerate(names)}

    def add(name, number, origin):
        if not name.startswith(PREFIXES) or name.endswith("_") or not -1 <= number <= LAST:
            return
        # Pages are numbered from ID_SUBLEVEL_TOP1 (10177) upward (the older numbers of our own
        # excepted).
        if name.startswith("ID_SUBLEVEL_") and number < 10177 and ours.get(name) != number:
            return
        if number in by_number:
            if by_number[number] != name:
                print(f"{origin}: {name} ({number}) is already {by_number[number]}", file=sys.stderr)
            return
        if name in by_name:
            if by_name[name] != number:
                print(f"{origin}: {name} is {by_name[name]}, not {number}", file=sys.stderr)
            return
        by_number[number] = name
        by_name[name] = number

    for number, name in DECLARED.items():
        add(name, number, "declared")
    if docs and docs[0] == "--keep":
        for name, number in read_existing(docs[1]):
            if DECLARED.get(number, name) == name:
                add(name, number, docs[1])
        docs = docs[2:]
    votes = {}
    order = 0
    for doc in docs:
        text = open(doc, encoding="utf-8").read()
        for weight, pattern in zip(WEIGHTS, PATTERNS):
            for m in pattern.finditer(text):
                a, b = m.group(1), m.group(2)
                name, number = (b, a) if a.isdigit() else (a, b)
                # (0) and (1) after a name are offsets and values in the documents, never its number.
                if int(number) < 2:
                    continue
                count, first = votes.get((name, int(number)), (0, order))
                votes[(name, int(number))] = (count + weight, first)
                order += 1
    ranked = sorted(votes.items(), key=lambda kv: (-kv[1][0], kv[1][1]))
    for (name, number), (count, _) in ranked:
        add(name, number, f"{count} mention(s)")
    for first, number, count, fmt in GRIDS:
        if by_name.get(first) != number:
            continue
        for n in range(1, count):
            add(fmt.format(875 + n), number + n, "grid")
    for name, number in (("ID_NONE", -1), ("ID_IDCOUNT", LAST)):
        add(name, number, "fixed")
    marks = {}
    failed = False
    for what, first, names in OURS:
        marks[first] = what
        for k, name in enumerate(names):
            number = first + k
            if by_name.get(name, number) != number or by_number.get(number, name) != name:
                print(f"ours: {name} ({number}) collides with {by_number.get(number)} / {by_name.get(name)}",
                      file=sys.stderr)
                failed = True
                continue
            add(name, number, "ours")
    if failed:
        return 1
    with open(out, "w", encoding="utf-8") as f:
        f.write("// The parameter identifier table: one row per identifier, PARAM_ID(name, number).\n")
        f.write("// Generated by scripts/extract_param_ids.py; do not edit by hand. Numbers are fixed\n")
        f.write("// (layout documents, web pages and override files name them); every number appears once,\n")
        f.write("// which param_ids.cpp checks at compile time. Rows are in ascending order of number.\n")
        for number in sorted(by_number):
            if number in marks:
                f.write(f"// {marks[number]}\n")
            f.write(f"PARAM_ID({by_number[number]}, {number})\n")
    print(f"{len(by_number)} identifiers", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
