#pragma once
// Settings of the audio settings object that no processing block reads yet, named by their
// parameter identifier. Each block takes its settings into its own record when it is built.
#include <cstdint>

#include "engine/block_settings/tracked_float.h"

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
    uint8_t BE_diff = 0;
    uint8_t exciter_swap_channels = 0;
    uint8_t Loudness_composite = 0;
    int32_t composite_ssb_type = 0;
    int32_t AM_AsymmetryDirection = 0;
    float AM_AsymmetryHeadroom = 0;
    float Llb_window = 0;
    // The spectral hole filler's detection background noise and its top reconstruction style.
    float Dadiruzadud_SpectralHole_background_noise = 0;
    int32_t Dadiruzadud_SpectralHole_reconstruct_top_type = 1;
    // The Dezedere Rediv gate's band weights and the levels the settings passes derive from them
    // and the gate threshold (no block reads them yet). Entry k - 1 holds the gate's band k
    // (1 to 7).
    float hiyfBandWeight[7] = {1, 1, 1, 1, 1, 1, 1};
    float hiyfGateLevel[7] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
};
