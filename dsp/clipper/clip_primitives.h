#pragma once
// Clip, limit and bin-limit primitives of the channel clipper.
//
// Thresholds are per-sample levels relative to full scale: a primitive takes a level x and uses
// x * t as the absolute level for threshold t. At oversampling factor k (1, 2 or 4) the signal
// holds k * count entries and entry i uses t[i / k]; count is a multiple of 4.
//
// Each family has a plain member and a four-wide member (suffix _vec). The *_select forms read the
// process-wide SSE2 switch (sse2_enabled, platform/cpu.h) at every call and run one of them.
// Where both use exact arithmetic they give the same bits; where the four-wide member uses the
// processor's estimates (soft range clips, magnitude sums, the _vec bin limiters) the results
// differ in the last bits of the estimate.
#include <cstdint>

// Two-sided clip in place: v = max(min(v, A x t), -B x t) (the lower bound wins if they cross).
void clip_two_sided(int count, float* v, const float* t, float x, float A, float B);
void clip_two_sided_vec(int count, float* v, const float* t, float x, float A, float B);
void clip_two_sided_x2(int count, float* v, const float* t, float x, float A, float B);
void clip_two_sided_x2_vec(int count, float* v, const float* t, float x, float A, float B);
void clip_two_sided_x4(int count, float* v, const float* t, float x, float A, float B);
void clip_two_sided_x4_vec(int count, float* v, const float* t, float x, float A, float B);
// The same from src into dst (k = 1).
void copy_clip_two_sided(int count, const float* src, const float* t, float* dst, float x, float A, float B);
void copy_clip_two_sided_vec(int count, const float* src, const float* t, float* dst, float x, float A, float B);

// Fold-back clip in place, T = x t, E = y t: v = min(v, max(2T - v, E)), then
// v = max(v, min(-2T - v, -E)). Entries within +-T are unchanged.
void fold_back_clip(int count, float* v, const float* t, float x, float y);
void fold_back_clip_vec(int count, float* v, const float* t, float x, float y);
void fold_back_clip_x2(int count, float* v, const float* t, float x, float y);
void fold_back_clip_x2_vec(int count, float* v, const float* t, float x, float y);
void fold_back_clip_x4(int count, float* v, const float* t, float x, float y);
void fold_back_clip_x4_vec(int count, float* v, const float* t, float x, float y);

// Range clips over the entries [start, end) with an excess record (one float per entry):
// y = min(max(v, -B x t), A x t). The plain form stores y and the excess |v - y|. The soft form
// pulls the entry further in: r = min(|v - y| / (excess + 1), s), p = (1 / (1 - r) - 1)(v - y)
// limited to +-|y|, entry = y - p, excess = |v - y + p|. The four-wide members work on whole
// groups of four from start / 4 to end / 4.
void range_clip(float* v, const float* t, int start, int end, float* excess, float x, float A, float B);
void range_clip_vec(float* v, const float* t, int start, int end, float* excess, float x, float A, float B);
void range_clip_soft(float* v, const float* t, int start, int end, float* excess, float x, float A, float B,
                     float s);
void range_clip_soft_vec(float* v, const float* t, int start, int end, float* excess, float x, float A, float B,
                         float s);
void range_clip_x4(float* v, const float* t, float* excess, int start, int end, float x, float A, float B);
void range_clip_x4_vec(float* v, const float* t, float* excess, int start, int end, float x, float A, float B);
void range_clip_soft_x4(float* v, const float* t, float* excess, int start, int end, float x, float A, float B,
                        float s);
void range_clip_soft_x4_vec(float* v, const float* t, float* excess, int start, int end, float x, float A,
                            float B, float s);

// Adds the sum of |X_k| over bins [0, a) to *first and over bins [start, end) to *second. The
// four-wide member works on pairs of bins (the first range rounded up to an even count, the
// second range's ends rounded down to even) with 1 / rsqrt as magnitude.
void magnitude_sums(int a, int start, int end, const float* spectrum, float* first, float* second);
void magnitude_sums_vec(int a, int start, int end, const float* spectrum, float* first, float* second);

// Adds over the bins [first, end): acc[0] += sum |R|, acc[1] += sum |X1|, acc[2] += sum |X2|,
// acc[3] += sum max(|X1| - |R|, 0), acc[4] += sum max(|X2| - |R|, 0). The four-wide member works
// on pairs of bins (both ends halved) with 1 / rsqrt as magnitude.
void band_excess_sums(int first, int end, const float* R, const float* X1, const float* X2, float* acc);
void band_excess_sums_vec(int first, int end, const float* R, const float* X1, const float* X2, float* acc);

// What clipping at +-32768 t[i] does to the highs H over the n samples: D[i] = c(A + B + M + H) -
// c(A + B + M) with the bass A, K[i] = c(B + M + H) - c(B + M) without it, c the std::clamp to
// +-32768 t[i]. The four-wide member gives the same bits.
void clipped_differences(int n, const float* A, const float* B, const float* M, const float* H, const float* t,
                         float* D, float* K);
void clipped_differences_vec(int n, const float* A, const float* B, const float* M, const float* H, const float* t,
                             float* D, float* K);
// The same in two halves, for sums D and K clipped in between by other means: band_totals sets
// D[i] = A + B + M + H and K[i] = B + M + H; clamped_band_differences takes D[i] -= c(A + B + M)
// and K[i] -= c(B + M). The four-wide members give the same bits.
void band_totals(int n, const float* A, const float* B, const float* M, const float* H, float* D, float* K);
void band_totals_vec(int n, const float* A, const float* B, const float* M, const float* H, float* D, float* K);
void clamped_band_differences(int n, const float* A, const float* B, const float* M, const float* t, float* D,
                              float* K);
void clamped_band_differences_vec(int n, const float* A, const float* B, const float* M, const float* t, float* D,
                                  float* K);

// Reference-bound bin limiters on a packed spectrum (bin k at floats 2k, 2k + 1); count is the
// frame length N. Each multiplies a bin by min(bound x factor / |X_k|, 1); a bin of magnitude 0
// stays 0 (its gain is 1).
//  band_limit_reference      bins 0 .. count/2 - 1, bound |R_k|, with 1e-8 on both magnitudes;
//                            estimates refined by one Newton step, in pairs, an odd last bin exact.
//  band_limit_reference_vec  the same bins in pairs, raw estimates, no 1e-8 terms.
//  band_limit_scalar         bins 0 .. count/2, bound R[2k], 1e-8 on |X_k|; arithmetic as
//                            band_limit_reference.
//  band_limit_complex        bins 0 .. count/2, each float limited by its own reference float;
//                            raw estimates.
void band_limit_reference(int count, float* spectrum, const float* reference, float factor);
void band_limit_reference_vec(int count, float* spectrum, const float* reference, float factor);
void band_limit_scalar(int count, float* spectrum, const float* reference, float factor);
void band_limit_complex(int count, float* spectrum, const float* reference, float factor);

// Frame sums: s = a[i] + b[i] + c[i] + extra[i], out[i] = carry[i] + s, carry[i] = s. The
// four-wide member takes whole groups of four only.
void sum_frames(int count, float* out, const float* a, const float* b, const float* c, const float* extra,
                float* carry);
void sum_frames_vec(int count, float* out, const float* a, const float* b, const float* c, const float* extra,
                    float* carry);

// Members picked by the SSE2 switch at the call.
void clip_two_sided_select(int k, int count, float* v, const float* t, float x, float A, float B);
void copy_clip_two_sided_select(int count, const float* src, const float* t, float* dst, float x, float A, float B);
void fold_back_clip_select(int k, int count, float* v, const float* t, float x, float y);
void band_limit_reference_select(int count, float* spectrum, const float* reference, float factor);
void band_limit_bins_select(int count, float* spectrum, const float* reference, float factor);
void sum_frames_select(int count, float* out, const float* a, const float* b, const float* c, const float* extra,
                       float* carry);
