#!/usr/bin/env python3
"""The FM, RDS and transmitter settings that carry a help text of their own, written down apart
from the help table.

FM_RDS_TRANSMITTER: the settings of the FM builder with a text that no other setting shares, in
declaration order, grouped by the page they are declared under (a page name that occurs twice
names two places of the tree). Of a numbered series (AF entries, AF lists, EON lines, remote
inputs, site filters) only the first member is listed. Names are as the pages' documents spell
them; SPELLINGS maps the few that the identifier table spells otherwise.

Run with an output path, it checks the list's shape and writes it as a C++ header of an
identifier array for the help-table tests (an unknown name stops the compiler there).
"""
import collections
import sys

SPELLINGS = {
    "PARAM_tirvane_move_mask_up": "PARAM_tirvan_move_mask_up",
    "PARAM_tirvane_audioquality": "PARAM_tirvan_audioquality",
    "PARAM_tirvane_UseArea": "PARAM_tirvan_UseArea",
    "PARAM_new_clip_method_mirror_ovrin": "PARAM_new_clip_method_mirror_drom",
    "PARAM_clipper_quality_composite_ovrin": "PARAM_clipper_quality_composite_drom",
    "PARAM_clipper_quality_composite_ovrin_reps_upsampled": "PARAM_clipper_quality_composite_drom_reps_upsampled",
}

FM_RDS_TRANSMITTER = [
    # Page FM signal settings
    "ID_SUBLEVEL_FM",
    # Page Pilot and RDS
    "PARAM_SpikeProtection_preemphasize_on_FM", "PARAM_SpikeProtection_preemphasize_emphasis_FM",
    "PARAM_FM_Enabled", "PARAM_FM_LowpassFilterFrequency_Enabled", "PARAM_FM_LowpassFilterFrequency",
    "PARAM_MultipathStereo_on", "PARAM_MultipathStereo_Filter1", "PARAM_MultipathStereo_Filter2",
    "PARAM_MultipathStereo_MaxAngle", "PARAM_MultipathStereo_StereoCenterBass",
    "PARAM_MultipathStereo_StereoCenterBass_Freq", "ID_OPEN_FMPREEMP", "PARAM_FM_PreemphasisEnabled",
    "PARAM_FM_PreemphasisTime", "PARAM_FM_PreemphasizeOutput", "PARAM_FM_NonLinearDeemphasis",
    "ID_OPEN_FMSTEREO", "PARAM_FM_StereoEncoder", "PARAM_FM_PilotVolume", "PARAM_FM_StereoEncoder_Polar",
    "ID_OPEN_FMRDS1", "PARAM_FM_RdsEncoder", "PARAM_FM_RdsVolume", "PARAM_FM_RdsEncoderQuadrature",
    "ID_OPEN_FMDRIVE", "PARAM_FM_overdrive_volume", "PARAM_FM_MPX_oversampling",
    "PARAM_always_encode_for_high_sample_rate",
    # Page BS412
    "ID_SUBLEVEL_FM_BS412", "ID_OPEN_412_GEN", "PARAM_bs412_on", "ID_OPEN_412_TARGET",
    "PARAM_bs412_target_level", "PARAM_bs412_maxdev",
    # Page Tirvane
    "PARAM_clipper_tirvane", "PARAM_clipper_tirvane_loosen", "PARAM_tirvane_move_mask_up",
    "PARAM_tirvane_audioquality", "PARAM_tirvane_UseArea", "PARAM_tirvane_before902_legacy_mode",
    "PARAM_tirvane_final_strict_filter",
    # Page Composite Clipping
    "ID_SUBLEVEL_LOUDNESS_COMPOSITE", "ID_OPEN_COMPOSITE", "PARAM_composite_clipper_on",
    "PARAM_Loudness_composite", "PARAM_new_clip_method_mirror_ovrin", "PARAM_clipper_quality_composite_ovrin",
    "PARAM_clipper_quality_composite_ovrin_reps_upsampled", "PARAM_clipper_quality_composite",
    "PARAM_composite_clipper_normal_also", "PARAM_composite_clipper_normal_also_level",
    "PARAM_composite_low_frequencies_traditional_method", "PARAM_preclip_oversample_x16",
    "PARAM_composite_ssb_on", "PARAM_composite_ssb_type", "PARAM_multipath_clipper_on",
    "PARAM_multipath_clipper", "ID_OPEN_ALLOWQUADRATURE", "PARAM_composite_add_quadrature",
    "PARAM_composite_add_quadrature_steps", "PARAM_composite_add_quadrature_cliplevel",
    "ID_OPEN_MULTIPATH_STEREO",
    # Page RDS data
    "ID_SUBLEVEL_FM_RDS", "ID_OPEN_FMRDS", "PARAM_FM_RDS_PI", "NOSAVEPARAM_RdsPS", "PARAM_FM_RDS_DecodeLatin",
    "PARAM_FM_RDS_RadioTextEnabled", "NOSAVEPARAM_RdsRadioText", "PARAM_FM_RDS_PTY", "PARAM_FM_RDS_DynamicPTY",
    "PARAM_FM_RDS_PTYNEnabled", "NOSAVEPARAM_RdsPtynText", "PARAM_FM_RDS_TP", "PARAM_FM_RDS_TA",
    "PARAM_FM_RDS_TA_TIMEOUT_ON", "PARAM_FM_RDS_TA_TIMEOUT_VALUE", "PARAM_FM_RDS_TA_DISPLAY",
    "PARAM_FM_RDS_Music", "PARAM_FM_RDS_ArtificialHead", "PARAM_FM_RDS_Compressed",
    "PARAM_FM_RDS_ClockTimeEnabled", "NOSAVEPARAM_UECP_CONNECTED",
    # Page SCA
    "ID_SUBLEVEL_FM_SCA", "ID_OPEN_FMSCA", "PARAM_FM_Sca1On", "PARAM_FM_Sca2On", "PARAM_FM_Sca1Volume",
    "PARAM_FM_Sca2Volume", "PARAM_FM_Sca1Frequency", "PARAM_FM_Sca2Frequency", "PARAM_FM_ScaLowpass",
    "PARAM_FM_RDS_ECC_ON", "PARAM_FM_RDS_ECC", "PARAM_FM_RDS_LAN_ON", "PARAM_FM_RDS_LAN", "PARAM_FM_RDS_EWS_ON",
    "PARAM_FM_RDS_EWS", "PARAM_FM_RDS_PIN_ON", "PARAM_FM_RDS_PIN_DAY", "PARAM_FM_RDS_PIN_HOUR",
    "PARAM_FM_RDS_PIN_MINUTE", "PARAM_FM_RDS_GS_ON", "PARAM_FM_RDS_GS", "PARAM_FM_RDS_EXGS",
    # Page AF
    "ID_SUBLEVEL_RDS_AF", "ID_OPEN_RDS_AF_AB", "PARAM_FM_RDS_AFAB", "ID_OPEN_RDS_AF_A_FREQS",
    "PARAM_FM_RDS_AltFreq1", "ID_OPEN_RDS_AF_B_MYFREQ",
    # Page AF B Same
    "ID_SUBLEVEL_RDS_AF_B_SAME", "ID_OPEN_RDS_AF_B_SAME",
    # Page AF B Regional
    "ID_SUBLEVEL_RDS_AF_B_LOCAL", "ID_OPEN_RDS_AF_B_LOCAL",
    # Page AF B multiple
    "ID_SUBLEVEL_RDS_AF_B_MULTIPLE", "ID_OPEN_RDS_AF_B_MULTIPLE", "NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_SAME_0",
    "NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_REGIONAL_0",
    # Page EON
    "ID_SUBLEVEL_GLOBAL_EON", "ID_OPEN_UECP_EONPSNSELECT", "PARAM_UECP_EonPsnSelection_on",
    "PARAM_UECP_EonFilterOnPSN", "PARAM_UECP_EonOn_S000", "PARAM_UECP_EonPsnSelection_S000",
    "PARAM_UECP_EonPsnPi_S000", "PARAM_UECP_EonPsnPs_S000", "PARAM_UECP_EonPsnPty_S000",
    "PARAM_PSN_SendPIN_S000", "PARAM_UECP_EonPsnPin_S000", "PARAM_UECP_EonPsnTp_S000",
    "PARAM_UECP_EonPsnTa_S000", "PARAM_PSN_SendLinkage_S000", "PARAM_UECP_EonPsnLink_S000",
    "PARAM_UECP_EonPsnAf_S000", "PARAM_PSN_SendBurst14B_S000",
    # Page UECP (Remote)
    "ID_SUBLEVEL_GLOBAL_UECP", "PARAM_UECP_Enable", "PARAM_UECP_Mode", "PARAM_UECP_TCPUDP", "PARAM_UECP_Port",
    "NOSAVEPARAM_UECP_COUNT", "ID_OPEN_UECP_SPECIFIC", "PARAM_UECP_Specific", "PARAM_UECP_SFilter0",
    "PARAM_UECP_SiteAddress", "PARAM_UECP_EncoderAddress", "PARAM_UECP_DSN", "PARAM_UECP_PSN",
    "PARAM_UECP_UseStandardRdsSettingsWhenClosed",
    # Page Monitoring
    "ID_SUBLEVEL_RDS_GROUPCOUNT",
    # Page AM signal settings
    "ID_SUBLEVEL_AM", "ID_OPEN_GENCOM_AM", "PARAM_AM_LowpassFilterFrequency_Enabled",
    "PARAM_AM_LowpassFilterFrequency", "ID_OPEN_GENCOM_AM3", "PARAM_AM_Preemphasis",
    "PARAM_AM_Preemphasize_output", "ID_OPEN_GENCOM_AM4", "PARAM_AM_Downmix", "PARAM_AM_Stereo",
    "ID_OPEN_GENCOM_AM2", "PARAM_AM_AsymmetryEnabled", "PARAM_AM_AsymmetryDirection",
    "PARAM_AM_AsymmetryStrength", "PARAM_AM_Asymmetry_AlsoForFM",
    # Page HD signal settings
    "PARAM_MAIN_loudness_oversampling_on", "PARAM_SpikeProtection_preemphasize_on",
    "PARAM_SpikeProtection_preemphasize_emphasis",
]


def check():
    assert len(FM_RDS_TRANSMITTER) == 170, len(FM_RDS_TRANSMITTER)
    repeated = [n for n, k in collections.Counter(FM_RDS_TRANSMITTER).items() if k > 1]
    assert not repeated, repeated
    spelled = [SPELLINGS.get(n, n) for n in FM_RDS_TRANSMITTER]
    assert len(set(spelled)) == len(spelled), "two names spell one identifier"


def header():
    ids = ", ".join(SPELLINGS.get(n, n) for n in FM_RDS_TRANSMITTER)
    lines = ["// Written by tests/settings/declarations/help_text_lists_fm.py; do not edit.", "#pragma once",
             "#include <cstdint>", "#include <vector>", '#include "params/param_ids.h"', "namespace help_lists {",
             "inline const std::vector<int32_t> kFmRdsTransmitter = {" + ids + "};",
             "}  // namespace help_lists", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    check()
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write(header())
