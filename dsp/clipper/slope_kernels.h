#pragma once
// Slope-limited clipping kernels of the full transform: each walks a range of samples in blocks
// of 16 and moves every sample towards a target while limiting its step from the previous output
// sample to a slope taken from a table by the current level; the step may grow when the target is
// far away (step factor k = distance / (clamped distance * w), at least 1), so that every step
// between consecutive outputs lies in [k d, k g].
//
// Per call:
//  V      block limits, one per block of 16 positions (block b = position / 16): limit 4096 V[b];
//  Wt     neighbourhood weights, one per block; Wt[b - 1] and Wt[b + 1] are read for block b (the
//         caller sets the two entries after the range to 0.01; a block before entry 0 counts as 1);
//  X      samples through a ring: position i lives at X[base | (i & mask)] (a plain array: mask
//         -1, base 0);
//  first, end: the range (first a multiple of 16; nothing happens unless end > first);
//  c      level factor (rate / 19,200);
//  u      table scale (at most 512);
//  T      slope table: pairs (down, up) in units of the block limit; row A (-512 .. 512) is the
//         pair at index A + 768.
//
// Targets by variant (exponent of the weight B): X / B (step, kernel), X / sqrt(B) (a, b),
// X / B^(1/4) (c, d), X alone (e, f: the weights only decide the 0.01 factor of w). The scalar
// forms (step, a, c, e) divide exactly; the four-lane forms (kernel, b, d, f) use the processor's
// estimates.
#include <cstdint>

struct SlopeKernelArgs {
    const float* V = nullptr;
    const float* Wt = nullptr;
    float* X = nullptr;
    int first = 0, end = 0;
    int mask = -1, base = 0;
    float c = 2.5f;
    float u = 512.0f;
    const float* T = nullptr;
};

// Scalar forms: the range in order, each block's output chained into the next.
void band_variant_step(const SlopeKernelArgs& a);  // X / B
void band_variant_a(const SlopeKernelArgs& a);     // X / sqrt(B), double precision
void band_variant_c(const SlopeKernelArgs& a);     // X / B^(1/4), double precision
void band_variant_e(const SlopeKernelArgs& a);     // X

// Four-lane forms. The range is cut into four equal quarters run side by side, each lane starting
// from the sample before its quarter as the source holds it. The inputs are read from `source`
// (laid out like X: the caller's copy of the samples taken before the work is handed out, or X
// itself when nothing else writes X meanwhile), the lanes work in `work` (at least
// 4 * (range / 4 + 16) floats, the caller's per-slot area) and the results are copied into X by
// part kind: kind 1 writes only positions before the half boundary `half`, kind 2 only positions
// at or after it, any other kind the whole range. Two calls of kinds 1 and 2 over the same range
// and source thus never write the same sample and give the same result in any order or at once.
// A range that is not a multiple of 64 positions runs the scalar walk of the same target over a
// copy of the source in work (range + 1 floats), copied back by kind the same way.
struct SlopeLaneArgs {
    const float* source = nullptr;
    float* work = nullptr;
    int kind = 0;
    int half = 0;
};
void band_variant_kernel(const SlopeKernelArgs& a, const SlopeLaneArgs& l);  // X / B
void band_variant_b(const SlopeKernelArgs& a, const SlopeLaneArgs& l);       // X * rsqrt(B)
void band_variant_d(const SlopeKernelArgs& a, const SlopeLaneArgs& l);       // X * rsqrt(sqrt(B))
void band_variant_f(const SlopeKernelArgs& a, const SlopeLaneArgs& l);       // X

// Floats of work a four-lane call over a range of `range` positions needs.
constexpr int slope_lane_work_floats(int range) { return 4 * (range / 4 + 16); }
