#pragma once
// Settings records of the bass effect blocks. Each block keeps a pointer to its record and reads
// it on every call; the interface threads write the fields between calls without a lock. A block
// built without a record uses a record of its own with these defaults. The engine's settings
// object holds the bass boost and both Vudadororeza records in these types (its factory state
// differs from these construction values); its Voza Ziri record derives from the block's.
#include <cstdint>

// The "Veze Vode" bass boost (BassBoost).
struct BassBoostSettings {
    uint8_t enabled = 0;                // read by the chain runs
    float strength = 1.0f;              // first part of the strength factor P
    float drive = 0.5f;                 // input gain d before the saturation (2d in, 0.5/d out)
    float input_start = 0.0f;           // Hz: the input low-pass gives full boost up to here
    float input_end = 120.0f;           // Hz: ... and no boost from here
    float harmonics_start = 120.0f;     // Hz: harmonics pass up to here
    float harmonics_end = 250.0f;       // Hz: ... and none from here
    float clip_factor = 1.5f;           // multiplies the reference level into the clip level
    uint8_t clip_relative = 1;          // the reference is the detected peak level, not full scale
    uint8_t preserve_louder_peaks = 1;  // clip the isolated bass before saturating it
    uint8_t difference = 0;             // with the chain's Hear flag: the harmonics alone
    float quick_amount = 1.0f;          // quick control, second part of P
    int32_t location = 0;               // where the chain runs the block
};

// The two bass effects of Vudadororeza: the "Veze Vode" time-domain path and the "Vidodevez
// Eded" spectral path. The settings object holds one record of each; both start alike.
// The shared filter settings of the bass blocks, SharedFiltersSettings, are this record: input
// low-pass, output high- and low-pass, strength, amplification limits, harmonic table.
struct BassEffectSettings {
    uint8_t on = 0;                    // Veze Vode record: render Veze Vode with BassBoost instead
    float lookahead = 10.0f;           // ms
    float headroom = 1.0f;             // softness
    float lowpass_freq = 60.0f;        // Hz
    float lowpass_slope = 12.0f;       // dB/oct
    float output_highpass_freq = 30.0f;
    float output_highpass_slope = 18.0f;
    float output_lowpass_freq = 80.0f;
    float output_lowpass_slope = 12.0f;
    float multiply_effect = 0.3548f;   // -9 dB
    float even_min_amp = 0.5f;
    float even_max_amp = 4.0f;
    float quick_amount = 1.0f;         // the Veze Vode quick control
    uint8_t enabled = 0;               // Vidodevez Eded on
    uint8_t difference = 0;
    int32_t place = 1;                 // Vidodevez Eded location, 0 .. 5
    float remove_harmonics = 0.0f;     // 0 .. 1
    // Maximum level in dB per harmonic number 0 .. 19 (entries 2, 4, ..., 18 are settings).
    float harmonic_max_level[20] = {0.0f, 0.0f, 0.0f,   0.0f, -25.0f, 0.0f, -35.0f, 0.0f, -45.0f, 0.0f,
                                    -55.0f, 0.0f, -65.0f, 0.0f, -75.0f, 0.0f, -80.0f, 0.0f, -80.0f, 0.0f};
    uint8_t bypass_artifact_cleanup_filter = 0;
    float remove_all_harmonics_offset = 0.0f;  // dB
    // Veze Vode: the engine's common level, copied in by the settings synchronisation; it scales
    // the saturation residue with the strength.
    float level_reference = 1.0f;
    // Vidodevez Eded: a harmonic count the record carries; the even-harmonic kernel always looks
    // at the nine even harmonics 2 to 18 of the table above and does not read it.
    int32_t harmonic_count = 18;
};

// One band of the "Voza Ziri" enhancer.
struct BassInYourFaceBandSettings {
    uint8_t on = 1;
    uint8_t diff = 0;                      // difference output of the band (read by the chain runs)
    float volume = 1.0f;                   // 0 .. 4
    float drop_steepness = 1.5f;           // relative to 300 %/oct, 0 .. 5
    float lowpass_freq = 50.0f;            // Hz: peak frequency
    float drop_per_oct = 48.0f;            // dB/oct: upper slope
    float lpf_pre_filter = 6.0f;           // look at frequencies up to this multiple of the peak
    float prering_clip_level = 0.3f;       // pre-ringing filter level, 0 .. 1
    float voice_start_freq = 160.0f;       // Hz: voices are assumed above
    float lows_vs_voice_multiplier = 1.0f; // allowed voice rumble
    int32_t band_number = 0;
    float quick_amount = 1.0f;             // quick control, copied into both bands
};

struct BassInYourFaceSettings {
    uint8_t on = 0;
    int32_t location = 0;  // 0 before, 1 between, 2 after the multiband compressors
    float relative_hpf_frequency = 0.67f;
    float voice_effect = 1.0f;
    BassInYourFaceBandSettings band1_settings{};
    BassInYourFaceBandSettings band2_settings{1, 0, 0.5f, 1.5f, 85.0f, 96.0f, 4.0f, 0.3f, 160.0f, 1.0f, 1, 1.0f};
    uint8_t legacy_incoming_copy = 0;  // read by the chain runs when they add the band outputs
};
