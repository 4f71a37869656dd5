#pragma once
// The single-band gain rider's settings record, in its field order. The audio settings object
// holds one; the rider reads it on every call. Levels are in 16-bit sample units.
#include <cstdint>

struct SinglebandSettings {
    uint8_t on = 0;                  // PARAM_Singleband_on (read by the chain run)
    uint8_t diff = 0;                // PARAM_Singleband_diff (read by the chain run)
    float minGain = 0.0f;            // no parameter of its own
    float maxVolume = 1.5f;          // PARAM_Singleband_compr_maxvol: the gain that quiet passages approach
    int32_t target = 32767;          // no parameter of its own: the peak level held
    float upSpeed = 0.004095f;       // PARAM_Singleband_compr_upspeed
    float downSpeed = 0.000539601f;  // PARAM_Singleband_compr_downspeed
    float limiter = 0.0f;            // PARAM_Singleband_compr_limiter: detection offset and make-up
};

// The four settings of the single-band final AGC ("RMS style"), in this order; the audio settings
// object keeps this record and the block reads it at every block.
struct SinglebandFinalAgcSettings {
    float rise_speed = 7e-6f;         // PARAM_singlebandFinalAgc_compr_upspeed
    float fall_speed = 0.000241506f;  // PARAM_singlebandFinalAgc_compr_downspeed
    float target_level = 25000.0f;    // PARAM_Singleband_AgcStyle_target_level, sample units
    float peak_allowance = 1.5f;      // PARAM_Singleband_AgcStyle_remove_remaining_peaks_above
};
