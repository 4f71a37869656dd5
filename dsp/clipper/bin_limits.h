#pragma once
// Bin-limit and fourth-root kernels on packed real-FFT spectra (bin k at floats 2k, 2k + 1).
//
// The limiters multiply each bin z by min(bound / |z|, 1): the magnitude never exceeds the bound
// and the phase is kept. They step through the arrays in groups of four floats (two bins) and
// may read and write a whole group beyond the last bin: every spectrum and bound array they touch
// holds at least the float counts given below (spectra of N + 2 floats plus a group). A bin of
// magnitude 0 stays 0, a bound of 0 turns a bin into 0, and a bin well under its bound comes back
// bit for bit (its gain is exactly 1: the gain is min(product, 1) with the product first, so a
// not-a-number product also gives 1).
//
// Where the names differ: the channel clipper's complex_gain_256 is complex_limit_513 and its
// four-wide twin complex_scale is complex_limit_scaled.
//
// The forms with raw estimates (complex_limit, complex_limit_scaled, complex_limit_to_reference,
// fourth_root_clamped_fast) are the vector kernels that callers pick while sse2_enabled
// (platform/cpu.h) is set; complex_limit_513 (estimates refined by one Newton step, an exact
// Nyquist bin) and fourth_root_clamped (double precision) are the exact ones.

// Floats complex_limit reads and writes for a count n (n / 4 + 1 groups of four).
constexpr int complex_limit_floats(int n) { return n < -3 ? 0 : 4 * (n / 4 + 1); }

// Fixed sizes of the 1,024-point kernels.
constexpr int kLimitFrameFloats = 1028;     // complex_limit_scaled: 257 groups
constexpr int kLimit513Floats = 1026;       // complex_limit_513: 513 bins
constexpr int kReferenceLimitFloats = 256;  // complex_limit_to_reference: 128 bins

// Groups 0 .. n / 4 (so a count equal to the transform size covers the Nyquist pair; a count of
// 0 still does one group): each float pair is multiplied by min(b[lane] / |z|, 1) with the bound
// read per float lane and 1 / |z| taken as rcp(rcp(rsqrt(p))). Nothing for n < -3.
void complex_limit(int n, float* z, const float* b);

// complex_limit over exactly 257 groups (kLimitFrameFloats) with the bound x * b[lane]; for x == 1
// or a not-a-number x the bound is b itself.
void complex_limit_scaled(float* z, const float* b, float x);

// Bins 0 .. 511 in pairs: z *= min(g * b[2k] / (|z| + 1e-8), 1), |z| and the reciprocal refined by
// one Newton step each; then the Nyquist bin (floats 1024, 1025) with b[1024] and an exact square
// root. Reads and writes kLimit513Floats floats of z and reads as many of b.
void complex_limit_513(float* z, const float* b, float g);

// 128 bins: a *= min(x * |r| / |a|, 1), with |r| = rcp(rsqrt(|r|^2)) and 1 / |a| as in
// complex_limit.
void complex_limit_to_reference(float* a, const float* r, float x);

// y[i] = max(x[i], 1)^(1/4) for i < n, in double precision (two square roots), rounded to float.
// A not-a-number input gives 1.
void fourth_root_clamped(int n, const float* x, float* y);
// The first 4 * (n / 4) values only: y = rsqrt(rsqrt(max(x, 1))) with the raw estimates (about 12
// correct bits); the last n mod 4 outputs are not written. A not-a-number input gives about 1.
void fourth_root_clamped_fast(int n, const float* x, float* y);
