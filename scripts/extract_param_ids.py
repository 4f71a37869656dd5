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
]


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
    if len(argv) < 2:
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

    if docs and docs[0] == "--keep":
        for name, number in read_existing(docs[1]):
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
