#pragma once
// Settings of the audio settings object that no processing block reads yet, named by their
// parameter identifier. Each block takes its settings into its own record when it is built.
#include <cstdint>

struct AudioSubchainExtra {
    float MultibandFinalLimiterClipValue = 0;
    uint8_t DualbandEnabled_PRE = 0;
    float DualbandVol1_PRE = 0;
    float AGC2_downspeed_PRE = 0;
    float AGC2_upspeed_PRE = 0;
    int32_t HighpassFilter_non_phase_linear_order = 0;
    float FM_PreemphasisTime = 0;
    float hiyf_NoiseLevel = 0;
    float Singleband_AgcStyle_target_level = 0;
    float MAIN_loudness_deesser = 0;
    uint8_t FinalLimiterPreLimit = 0;
    float ControlledDistortion_lowerlimit = 0;
    float clipper_limit_instead_attenuation = 0;
    int32_t equalizer_before_mb = 0;
    float BASSCLIPPER_threshold = 0;
    int32_t BASSCLIPPER_clipper_mode = 0;
    float BASSCLIPPER_drive = 0;
    float BASSCLIPPER_extra_soft_mode_post_clip_level = 0;
    int32_t BASSCLIPPER_remove_harmonics_type_experimental = 0;
    uint8_t BASSCLIPPER_bypass_artifact_cleanup_filter = 0;
    float biyf_biyfEqualizer_effectStrength = 0;
    uint8_t hiyf_diff = 0;
    int32_t hiyf_before_mb = 0;
    uint8_t HE_diff = 0;
    float HE_effectStrength = 0;
    int32_t HE_oversample = 0;
    uint8_t BE_diff = 0;
    uint8_t exciter_swap_channels = 0;
    float bs412_amplification = 0;
    float Singleband2_412_extra_dynamics = 0;
    uint8_t bs412_TEST_rise_faster_if_deep = 0;
    uint8_t bs412_TEST_linear_down_speeds = 0;
    uint8_t bs412_TEST_combine_multiplier_methods = 0;
    uint8_t bs412_TEST_linear_rise_speed = 0;
    uint8_t Loudness_composite = 0;
    int32_t composite_ssb_type = 0;
    int32_t AM_AsymmetryDirection = 0;
    float AM_AsymmetryHeadroom = 0;
    float Llb_window = 0;
    // The spectral hole filler's detection background noise and its top reconstruction style.
    float Dadiruzadud_SpectralHole_background_noise = 0;
    int32_t Dadiruzadud_SpectralHole_reconstruct_top_type = 1;
};
