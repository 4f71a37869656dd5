#pragma once
// Settings record of the generator (HighInYourFace): one layout for its three features,
// the highs generator, the hole-filling filler and the bass exciter. The first byte is the
// block's switch (the chain runs read it there).
#include <cstdint>

struct HighInYourFaceSettings {
    uint8_t on = 0;
    uint8_t difference = 0;
    float volume = 1.0f;
    float constants[7] = {1.5f, 100.0f, 24.0f, 5.0f, 0.3f, 160.0f, 1.0f};
    uint8_t wideband = 0;
    uint8_t x4 = 0;
    int32_t shape_width = 32;       // bins at 4,096 points
    float shape_distance = 0.5f;    // 0 .. 1
    uint8_t collect_immediately = 0;
    float start_at_freq_1 = 11025.0f;
    float start_at_freq_2 = 9200.0f;
    uint8_t follow_dadiruzadud = 1;
    uint8_t auto_highpass = 0;
    float peak_distance_multiplier = 2.5f;
    float peak_distance_maximum = 1000.0f;
    int32_t place = 2;
    uint8_t hole_mode = 0;
    uint8_t bass_mode = 0;
    float threshold = 5.0f;
    int32_t top_type = 1;
    uint8_t slow_up = 1;
    uint8_t flutter = 1;
    uint8_t stronger_flutter = 0;
    uint8_t bin_array_b = 0;
    uint8_t full_hole_map = 0;
    uint8_t detect_mpeg = 1;
    float max_gap_size = 0.3f;
    float internal_a = 0.001f;
    uint8_t show_histograms = 0;
    uint8_t bass_limit_flag = 1;
    // Curve levels and breakpoints of the bass kernel, the two components interleaved:
    // levels (octave, third) x 4, then breakpoint frequencies (octave, third) x 3.
    float bass_curve[14] = {1.0f, 1.0f, 0.03125f, 0.03125f, 0.03125f, 0.0f, 0.0f, 0.0f,
                            200.0f, 150.0f, 400.0f, 250.0f, 4500.0f, 300.0f};
    float bass_limits[2] = {5000.0f, 300.0f};  // Hz
    float octave_phase = 0.0f;                 // half turns
    float third_phase = 0.0f;
    uint8_t peak_suppress = 0;
    float peak_ratio = 4.0f;
    float peak_mix_low = 0.0f;
    float peak_mix_high = 1.0f;
    float peak_mix_start_hz = 6000.0f;
    float peak_mix_end_hz = 9000.0f;
    uint8_t internal_b = 0;
    int32_t quality = 1;
    float voice_effect = 1.0f;
    float bass_shape_weights[2] = {0.5f, 0.25f};

    // The three records with their defaults.
    static HighInYourFaceSettings Highs();
    static HighInYourFaceSettings HoleFiller();
    static HighInYourFaceSettings BassExciter();
    // The defaults of the feature that runs under this job code (75: the hole filler, 120: the
    // bass exciter, any other: the highs generator).
    static HighInYourFaceSettings ForJobCode(int job_code);
};
