#pragma once
// The levelling stages of the low-latency chain run: the low-level boost and the AGC group of
// stage 18 (boost, main compressor and its band multiband, the interleaved AGC multiband and
// bass AGC, the post-AGC compressors), the placeable equalizer and bass EQ of stages 20, 23 and
// 22, and the effects step of the three effects locations (ends of stages 20, 22 and 25).
//
// The pure parts (band gains, the extra-band flag, the placement tables, the boost and the
// interleaving) are free functions, so their tables can be tested without any block.
#include <cstdint>

#include "engine/block_settings/single_choice_flags.h"

struct LowLatencyStageRun;

// Hear positions of the levelling stages and the effects locations.
constexpr int kHearAgc = 23;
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

// The switches and values of the levelling stages a block runs with (handed over with the
// block like the other run switches, so placements are fixed for the whole pass of a block).
struct LowLatencyLevelSwitches {
    uint8_t lowLevelBoost = 0;
    uint8_t boostHear = 0;     // the first low-level compressor's hear byte
    float boostFactor = 1.0f;  // b of the first low-level compressor's settings
    uint8_t agc = 0;
    uint8_t agcHear = 0;  // the main compressor's hear byte
    uint8_t preAgcLinked = 0;
    int32_t agcBands = 1;   // n
    int32_t agcMerge = 0;   // x
    int32_t agcSlots = 9;   // band slots of the AGC multiband
    float agcGains[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float agcA[9] = {};
    float agcC[9] = {4, 4, 4, 4, 4, 4, 4, 4, 4};
    uint8_t agcMultiband = 0;
    uint8_t agcAlternate = 0;
    uint8_t agcMidSide = 0;
    float agcDrive = 1.0f;
    float agcSideFactor = 1.0f;
    uint8_t bassAgc = 0;
    uint8_t postAgc1 = 0, postAgc1Hear = 0;
    uint8_t postAgc2 = 0, postAgc2Hear = 0;
    float postAgc1Gain = 1.0f, postAgc2Gain = 1.0f;  // the product of each one's two gain values
    uint8_t fastPairs = 1;  // the SSE2 path is active
    uint8_t equalizer = 0, equalizerHear = 0;
    int32_t equalizerPlace = 0;
    uint8_t bassEq = 0;
    int32_t bassEqPlace = 0;      // the bass EQ's own record
    int32_t bassEqHearPlace = 0;  // the audio settings' copy, for the hear position
    uint8_t highsExciter = 0, highsExciterHear = 0;
    int32_t highsExciterPlace = 0;
    int32_t absoluteHighsPlace = -1;
    // A key over the placements: a block whose key differs from its predecessor's enters the
    // placeable stages only after the predecessor has left them.
    uint32_t PlacementKey() const;
};

// Run-local values of the levelling stages.
struct LowLatencyLevelRun {
    // The gain curves of the two low-level compressors after their runs (rows 4,224 apart).
    const float* boostCurves[2] = {nullptr, nullptr};
    float boostMeters[2][2] = {};
    float bandGains[10] = {};  // the AGC band gains handed to the bands (band n: the extra band)
    uint8_t extraBand = 0;
    LowLatencyPlacement equalizer;
    LowLatencyPlacement bassEq;
    uint8_t bassEqRunnable = 0;
    bool held = true;  // false: the placement hand-over was ended by the stop
};

// Runs the levelling and placement work of stage s (18, 20, 22, 23, 25; other stages nothing).
void low_latency_level_stage(LowLatencyStageRun& run, int stage);
// The real blocks of the levelling stages (called by low_latency_real_call).
struct LowLatencyCall;
void low_latency_level_real_call(LowLatencyStageRun& run, const LowLatencyCall& c);

// The levelling switches of chain A from its engine switches, settings records and blocks (at
// each restart of the low-latency path, with the other run switches).
class ProcessingChain;
void low_latency_take_level_switches(LowLatencyLevelSwitches& switches, const ProcessingChain& chainA);

// What the first pass's levelling compressors (the low-level boost's, the linked pre-AGC
// compressor after the AGC's settings are copied into it, the AGC's main compressor alone, the
// post-AGC compressors) analyse on their first call, analysed ahead of it for the context's
// geometry with the run values the stage hands them: the first pass then finds their tables
// current. set: the worker's blocks whose work records the stage gives them. Runs where the
// stage would (never beside a pass).
struct ChainContext;
struct WorkerBlockSet;
struct LowLatencyRunSwitches;
void low_latency_level_prepare(ProcessingChain& chain, WorkerBlockSet& set, ChainContext* context,
                               const LowLatencyRunSwitches& switches);
