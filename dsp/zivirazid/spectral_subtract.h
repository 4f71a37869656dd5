#pragma once
// Spectral shrinking of the zivirazid's reconstruction.

// For each complex bin 0 .. n/2 of the packed spectrum x (n + 2 floats), with m = |X| + 1e-10:
//   X <- X * min(c * max(m - b, 0) / m, d).
// Magnitudes through the approximate reciprocal square root and reciprocal with one Newton
// step each; with sse2_enabled on, two bins per vector step.
void spectral_subtract(int n, float* x, float b, float c, float d);

// The form chosen while the SSE2 switch is on, for bins 0 .. n/2 + 1 (one bin past Nyquist: the
// buffer holds at least n + 4 floats): with m = |X| from a reciprocal-square-root estimate,
//   X <- X * min(d, c * max(m - b, 1e-10) / max(m, 1e-10)),
// the reciprocal an estimate too (about 12 bits); no bin's gain reaches exactly 0.
void spectral_subtract_fast(int n, float* x, float b, float c, float d);
