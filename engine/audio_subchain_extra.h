#pragma once
// Settings of the audio settings object that no processing block reads yet, named by their
// parameter identifier. Each block takes its settings into its own record when it is built.
#include <cstdint>

#include "engine/tracked_float.h"

struct AudioSubchainExtra {
    float MultibandFinalLimiterClipValue = 0;
    uint8_t DualbandEnabled_PRE = 0;
    float DualbandVol1_PRE = 0;
    float AGC2_downspeed_PRE = 0;
    float AGC2_upspeed_PRE = 0;
    int32_t HighpassFilter_non_phase_linear_order = 0;
    float FM_PreemphasisTime = 0;
    float hiyf_NoiseLevel = 0;
    float ControlledDistortion_lowerlimit = 0;
    float clipper_limit_instead_attenuation = 0;
    int32_t equalizer_before_mb = 0;
    float biyf_biyfEqualizer_effectStrength = 0;
    uint8_t hiyf_diff = 0;
    int32_t hiyf_before_mb = 0;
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
    // The highs effects' and bass clipper's Hear switches (the Dezedere Rediv and the highs exciter
    // share one), the streaming outputs' de-emphasis, the BS412 limiter's Hot Sound compressor, the
    // BS412 time-interval weights, the bass clipper's harmonic maximum levels (dB, harmonics 3 to
    // 19) and the Dezedere Rediv gate's band weights and derived levels.
    uint8_t hiyf_hear = 0, BassClipper_Hear = 0;
    uint8_t StreamingOutput_deemphasize_on = 0;
    float StreamingOutput_deemphasize_emphasis = 0;
    uint8_t Singleband2_on_412 = 0;
    float Singleband2_DensityDrive_412 = 1, Singleband2_amplification_412 = 1, Singleband2_threshold_412 = 7770.516f,
          Singleband2_knee_412 = 6, Singleband2_clip_412 = 32768, Singleband3_limit_speed_412 = 4,
          Singleband3_limit_speed_right_412 = 1, Singleband2_downspeed_412 = 50, Singleband2_upspeed_412 = 500,
          Singleband3_nonlinearRelease_412 = 0, Singleband2_ratio_412 = 4;
    uint8_t Singleband3_ratio_progressive_412 = 0;
    float bs412_interval_weight[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float hiyf_gate_weight[7] = {1, 1, 1, 1, 1, 1, 1};
    float hiyf_gate_level[7] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
};
