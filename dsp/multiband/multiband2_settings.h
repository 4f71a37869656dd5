#pragma once
// Settings record of the eight-band Multiband2 block <8, false, true, true, false, true>: the
// input noise gate, the microphone noise gate and the stage of the per-output jobs each have one
// (in the audio settings object). Band arrays have 8 entries; entry b (1 .. 7) belongs to band b,
// entry 0 is not read by the band processing.
//
// The settings synchronisation names some fields differently: NoiseLevel is noise_level,
// NoiseGate_Band is noise_band, NoiseGate_band_threshold is max_volume and
// NoiseGate_band_frequency is band_label_hz.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/published_record.h"

// Publication to the processing: platform/published_record.h (PublishedSequence,
// PublishedAccess, read_published_record).
struct Multiband2Settings : PublishedAccess {
    static constexpr int kEntries = 8;

    uint8_t enabled = 0;     // the block's switch, read by the chain run
    uint8_t difference = 0;  // output the removed part instead; the run passes its inverse as subtract
    float max_volume[kEntries] = {};     // per-band limit T in sample units (full scale 32768)
    float upspeed[kEntries] = {};        // release rate of the band gain
    float downspeed[kEntries] = {};      // attack depth of the band gain per sample
    float clip_position[kEntries] = {};  // hard-clip level as a multiple of T; 20 or more: off
    uint8_t equalize = 0;                // band window gains from band_gain
    uint8_t equalize_after = 0;          // with equalize, the limits scaled by the band gain too
    float limit_offset = 1.0f;           // fraction of T added to the band level in the gain computer
    uint8_t clip_enabled = 1;            // per-band hard clipping allowed
    uint8_t always_reband = 0;           // every band band-limited again after limiting
    uint8_t lowpass_enabled = 0;         // spectrum cut above lowpass_hz before the split
    float lowpass_hz = 24000.0f;
    uint8_t flat_response = 1;           // window shape: fourth root of the raised cosine (1) or the cosine (0)
    float band_label_hz[kEntries] = {};  // display frequency of each band; a change forces a new layout
    float band_gain[kEntries] = {};      // band window gain when equalize is set
    // The noise gate's user values, from which max_volume is derived.
    float noise_level = 0.0f;
    float noise_band[kEntries] = {};

    // Publication to the processing (see PublishedSequence).
    using Sequence = PublishedSequence;
    Sequence sequence;
    void BeginWrite() { sequence.Begin(); }
    void EndWrite() { sequence.End(); }
    // Copies the fields before the sequence count into out when no write overlapped the copy;
    // false (out partly written) otherwise.
    bool ReadConsistent(Multiband2Settings* out) const;
    static size_t PublishedBytes();

    Multiband2Settings() { SetDefaults(); }

    // The noise gate's defaults; max_volume derived from noise_level and noise_band.
    void SetDefaults();
    // max_volume[b] = max(0.1, 327.68 x noise_level x noise_band[b] x 0.125) for b = 1 .. 7, in
    // single precision in that order (the gate's absolute removal level per band).
    void DeriveLimits();
    // The limit of band b (1 .. 7) that DeriveLimits stores.
    float DerivedLimit(int b) const;
};

// A noise-gate band's absolute removal level from the gate's total level and the band's relative
// level: max(0.1, 327.68 x level x band x 0.125), single precision in that order, each product
// rounded (the file is built without fused multiply-adds, so every caller gets the same bits).
float noise_gate_band_threshold(float level, float band);

// Settings record of the ten-band Multiband2 block <11, true, true, true, true, true>, the old
// multiband compressor (one in the audio settings object). Band arrays of 11 entries belong to
// bands 1 .. 10 at entries 1 .. 10 (entry 0 is not read); band_freq_hz and band_gain hold band b
// at entry b - 1.
//
// Settings: max_volume PARAM_MultibandVol, upspeed PARAM_MultibandAtt, downspeed
// PARAM_MultibandDec, clip_position PARAM_MultibandClip (the per-band value of the engine's
// record), equalize PARAM_MultibandEnableEqualizer, equalize_after
// PARAM_MultibandEqualizerBeforeMultiband, limit_offset PARAM_MultibandLimiter, final_limit
// PARAM_MultibandFinalLimiterValue, clip_enabled PARAM_MultibandEnableClipping, always_reband
// PARAM_MultibandPostprocess, the enhancer fields PARAM_StereoBoost_*, flat_response
// PARAM_Multiband_FlatResponse, steepness PARAM_Multiband_Steepness(_on), lock_band_1_2
// PARAM_multiband_mb11_lock_band_1_2, band_freq_hz PARAM_Multiband_Freq, band_gain
// PARAM_MultibandEqualize, voice_* PARAM_multiband_loud_frequency_protection_strength(_first_band,
// _last_band).
struct Multiband2WideSettings : PublishedAccess {
    static constexpr int kEntries = 11;
    static constexpr int kBands = 10;

    uint8_t enabled = 0;     // PARAM_MultibandEnabled, read by the chain run
    uint8_t difference = 0;  // PARAM_MultibandDiff, passed by the chain run as subtract
    float max_volume[kEntries] = {1000, 6270, 7290, 7290, 7120, 7120, 6780, 5420, 3560, 2200, 1190};
    float upspeed[kEntries] = {};        // release rate of the band gain
    float downspeed[kEntries] = {};      // attack depth of the band gain per sample
    float clip_position[kEntries] = {};  // hard-clip level as a multiple of T; 20 or more: off
    uint8_t equalize = 0;
    uint8_t equalize_after = 0;
    float limit_offset = 1.0f;       // c of the gain computer ("Limit <--> Compress")
    float final_limit = 1.0f;        // final limiter factor; active below 0.991
    float final_limit_decay = 0.0007f;
    uint8_t clip_enabled = 1;
    uint8_t always_reband = 0;
    uint8_t lowpass_enabled = 0;
    float lowpass_hz = 24000.0f;
    uint8_t enhancer_enabled = 0;
    float enhancer_strength = 1.0f;      // sigma, used as max(sigma, 0.001)
    float enhancer_max_increase = 3.0f;  // upper bound of the side/mid gain ratio (when 0 or more)
    float enhancer_multiply = 1.0f;
    uint8_t enhancer_not_below_input = 1;
    uint8_t flat_response = 1;
    uint8_t steepness_enabled = 1;
    float steepness = 0.3f;
    float lock_band_1_2 = 0.0f;  // lambda, 0 .. 1
    float band_freq_hz[kBands] = {43.06640625f, 86.1328125f, 172.265625f, 344.53125f, 689.0625f,
                                  1378.125f,    2756.25f,    5512.5f,     10000.0f,   15000.0f};
    float band_gain[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float voice_protection = 1.0f;  // P; active above 1.05
    int32_t voice_first_band = 4, voice_last_band = 7;

    using Sequence = PublishedSequence;
    Sequence sequence;
    void BeginWrite() { sequence.Begin(); }
    void EndWrite() { sequence.End(); }
    bool ReadConsistent(Multiband2WideSettings* out) const {
        return read_published_record(this, out, offsetof(Multiband2WideSettings, sequence), sequence.value);
    }

    Multiband2WideSettings() {
        static constexpr float kClip[kEntries] = {0, 1.5f, 3, 3, 2.5f, 2, 2, 2, 2, 2, 2};
        for (int b = 0; b < kEntries; ++b) {
            upspeed[b] = 0.00005f;
            downspeed[b] = 0.0004f;
            clip_position[b] = kClip[b];
        }
    }
};
