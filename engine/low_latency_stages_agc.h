#pragma once
// The levelling stages of the low-latency chain run: the low-level boost and the AGC group of
// stage 18 (boost, main compressor and its band multiband, the interleaved AGC multiband and
// bass AGC, the post-AGC compressors), the placeable equalizer and bass EQ of stages 20, 23 and
// 22, and the effects step of the three effects locations (ends of stages 20, 22 and 25).
//
// The pure parts (band gains, the extra-band flag, the placement tables, the boost and the
// interleaving) are free functions, so their tables can be tested without any block.
#include <cstdint>

// Hear positions of the levelling stages and the effects locations.
constexpr int kHearLowLevelBoost = 21;
constexpr int kHearAgc = 23;
constexpr int kHearAgcMultiband = 24;
constexpr int kHearPostAgc = 25;
constexpr int kHearAbsoluteHighs = 34;

// The AGC band gain of band k: gain[k]; for band 1 with a negative merge count x, the root of
// the sum of squares of gain[1] .. gain[-x - 1], the index held within the nine gains. An empty
// sum (x = -1) keeps gain[1], so band 1 never goes silent.
float low_latency_agc_band_gain(const float gains[9], int k, int merge);
// The AGC multiband's extra band: any of the first min(n, 9) bands with a[k] > 0.25 or
// c[k] < 4.0. None for n <= 0.
bool low_latency_agc_extra_band(const float a[9], const float c[9], int n);
// Whether the extra band (slot n) exists in a multiband of `slots` band slots.
inline bool low_latency_agc_extra_band_fits(int n, int slots) { return n >= 0 && n < slots; }

// Where a placeable block runs in these stages: stage 0 means not here.
struct LowLatencyPlacement {
    int32_t stage = 0;
    int32_t kind = -1;  // the equalizer instance's kind
    int32_t hear = 0;   // the hear position
};
// The equalizer by its placement: 0 and 1 stage 20, kind 0, position 26; 2 stage 23, kind 1,
// 40; 3 stage 22, kind 6, 48; anything else not in these stages.
LowLatencyPlacement low_latency_equalizer_place(int32_t v);
// The bass EQ by its placement b (stage 20 or 23, other values none) and the hear position by
// the audio settings' copy h of the same parameter (28 for 0, 41 for 1, 27 otherwise).
LowLatencyPlacement low_latency_bass_eq_place(int32_t b, int32_t h);
// The Highs Exciter's hear position at effects location L (36, 45, 53; 0 outside 0..2).
int low_latency_highs_exciter_hear(int L);

// The boost: x[c][i] *= max(1, b x min(g1[c][i], g2[c][i])) over the channels (rows 4,224 apart),
// in the order the direction byte gives; the direction flips. Never lowers a sample.
void low_latency_boost(float* buffers, const float* g1, const float* g2, int channels, int frame, float b,
                       uint8_t& direction);
// The boost's two meters of channel ch: the first curve at frame / 2 x b x 0.0625, and the
// lower of the two curves there x b x 0.0625.
void low_latency_boost_meters(const float* g1, const float* g2, int ch, int frame, float b, float meters[2]);

// The frame as stereo pairs (one channel: each sample twice) and back (one channel: the mean of
// the pair). fast: the SSE2 forms.
void low_latency_interleave(const float* buffers, int channels, int frame, float* pairs, bool fast);
void low_latency_deinterleave(const float* pairs, float* buffers, int channels, int frame, bool fast);
