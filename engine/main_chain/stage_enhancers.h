#pragma once
// The bass and highs enhancers at their placements: stages 20, 22, 23 and 25 of the main chain
// run (engine/main_chain/stage_enhancers.cpp). The operator places the Voza Ziri and Sub Bass Boost pair,
// the highs enhancer, the highs exciter and the bass boost before (stage 20), between (stage 22)
// or after (stage 25) the multiband compressors; the equalizer, the bass EQ and Vidodevez Eded
// have placements of their own in these stages. The pieces that stand on their own are here:
// the switches and placements a block runs with, the Hear gates, the mix of the Voza Ziri output
// and the Sub Bass Boost's arithmetic, and the chain values read outside the run.
#include <atomic>
#include <cstdint>

class BassInYourFace;
class HighInYourFace;
class ProcessingChain;

// The switches and placements of one block, latched once per block with the others: a block
// runs every stage with the placements it started with.
struct EnhancerSwitches {
    // Placements: Voza Ziri and Sub Bass Boost, highs enhancer, highs exciter, bass boost (0 before,
    // 1 between, 2 after the multiband compressors), the main equalizer (0 .. 4), Vidodevez Eded
    // (0 .. 5), the bass EQ (0 stage 20, 1 stage 23; its own record) and the settings object's copy
    // of the bass EQ placement (its Hear gate).
    int32_t voza_place = 0, highs_place = 0, exciter_place = 0, bass_boost_place = 0;
    int32_t equalizer_place = 0, bass_quendel_place = 1, bass_eq_place = 0, bass_eq_hear_place = 0;
    uint8_t wideband1 = 0, wideband2 = 0, sub_bass = 0, highs_enhancer = 0, highs_exciter = 0;
    uint8_t legacy_bass_boost = 0, bass_boost = 0, vidodevez_eded = 0;
    uint8_t equalizer = 0, equalizer_difference = 0, bass_eq = 0;
    uint8_t highpass_precise = 0;
    float input_gain = 1.0f;
    // The bass EQ's Hear result of stage 20, kept for stage 23 (written by the run).
    uint8_t bass_eq_hear = 0;
    // The placements packed into one word: blocks with equal keys use the shared blocks in the
    // same stages.
    uint32_t PlacementKey() const;
};
void take_enhancer_switches(EnhancerSwitches& out, const ProcessingChain& chain);

// Hear gates by placement. Voza Ziri 31, 43, 51 and Sub Bass Boost 33, 44, 52 for 0, 1, 2 (30 and
// 32 for any other value); the highs exciter 36, 45, 53 (35 otherwise); the bass boost by its
// settings placement 1 -> 47, 2 -> 54, any other -> 46; the bass EQ by the settings object's
// placement 0 -> 28, 1 -> 41, any other -> 27.
int voza_ziri_gate(int place);
int sub_bass_gate(int place);
int highs_exciter_gate(int place);
int bass_boost_gate(int place);
int bass_eq_gate(int place);

// Which wideband outputs the Voza Ziri step adds. run1, run2: the widebands that ran; filtered: the
// high-pass runs (IIR output filter frequency above 0); d1, d2: their Difference switches with the
// hear-and-difference switch. sum: O_2 is added into O_1 first and only O_1 (the sum) is filtered
// and added; otherwise add1 and add2 say which outputs are filtered and added one by one. With
// both running and filtered and only wideband 2 in Difference mode the sum would let wideband 1
// into the snapshot: O_2 alone is filtered and added, so the listener hears what wideband 2 adds.
struct VozaAddPlan {
    bool sum = false, add1 = false, add2 = false;
};
VozaAddPlan voza_add_plan(bool run1, bool run2, bool filtered, bool d1, bool d2);

// Adds the wideband output O (C channels, rows at stride) into the block and the bass side buffer
// by the legacy switch L and the side-path flag S (side may be null: no side path):
// L set: block += g_s O, else block += O; S set: side += g_s O.
void voza_mix(float* block, float* side, const float* O, int stride, int C, int n, bool legacy, bool side_path,
              float g_s, uint8_t& toggle);

// The stereo-interleaved call of a block that works on left/right pairs: Q := the pairs of
// channels 0 and 1 (C = 2) or of channel 0 twice (C = 1); run(context, Q); then the channels
// from the pairs (C = 2) or channel 0 := the mean of each pair (C = 1). run is called with n = 0
// too. Q holds 2n floats (more when the block extends the frame).
void interleaved_call(float* block, float* Q, int stride, int C, int n, void (*run)(void*, float*), void* context);

// The Sub Bass Boost's reduction r (clamped at 0.99) and gain (1 - e v) ((strength - 1) s + r).
float sub_bass_reduction(float r);
float sub_bass_gain(float voice_effect, float voice, float strength, float scale, float r);

// The chain values of the enhancers, read outside the run (interfaces, meters): relaxed atomics.
struct EnhancerChainValues {
    std::atomic<BassInYourFace*> current_voza{nullptr};  // the last-run bass enhancer
    std::atomic<float> voza_frequency{0.0f};             // the high-pass base of the last run
    std::atomic<HighInYourFace*> current_enhancer{nullptr};  // the last highs enhancer stepped
    // The highs-enhancer switch of the block of worker w, as its block latched it (written and
    // read by that worker only).
    uint8_t highs_step[8] = {};
    // With it, latched in stage 20 the same way: the job-thread permission, the exciters' channel
    // swap switch, and the hole filler's published top frequency of the block (-1.0: none), which
    // raises the enhancer's generation floor.
    uint8_t highs_threaded[8] = {};
    uint8_t highs_swap[8] = {};
    float highs_cutoff[8] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    // Sub Bass Boost: the meter per channel (the largest ratio since its reset, 1.0 at
    // construction), its reset bytes (set by the reader, taken by the run with one exchange),
    // the placement marker (-1 at construction) and the ran marker.
    std::atomic<float> sub_meter[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> sub_meter_reset[2] = {0, 0};
    std::atomic<int32_t> sub_place{-1};
    std::atomic<int32_t> sub_ran{0};
    // The placement key of the block in each stage slot (kNoKey: no block yet).
    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;
    std::atomic<uint32_t> placement_key[8] = {kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey};

    float SubMeter(int c) const { return sub_meter[c & 1].load(std::memory_order_relaxed); }
    void RequestSubMeterReset(int c) { sub_meter_reset[c & 1].store(1, std::memory_order_relaxed); }
    // The reset request of the equalizer and compressor of placement p: 1 on the first block at a
    // new placement (the marker moves to p), 0 after.
    uint8_t TakeSubPlacement(int p);
};

// Sub Bass Boost, the split after its equalizer: d = block - X; block := d; R := d r. P[c] := d at
// sample n/2 for channels 0 and 1 (0.0 where the block has no such sample). Channels in toggle
// order; the toggle is inverted.
void sub_bass_split(float* block, const float* X, float* R, int stride, int C, int n, float r, float P[2],
                    uint8_t& toggle);
// The join after its compressor, with y the compressed boost in the block: m := min(y g, R) for
// y < 0, else max(y g, R); block := X - R + m. For channels 0 and 1 at sample n/2: q := (P - R +
// m) / P (1.0 when P is 0.0); a pending meter reset restarts the meter at 1.0; meter := max(meter,
// q). Channels in toggle order; the toggle is inverted.
void sub_bass_join(float* block, const float* X, const float* R, int stride, int C, int n, float g,
                   const float P[2], EnhancerChainValues& values, uint8_t& toggle);
