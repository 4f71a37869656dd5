#pragma once
// Spectral shrinking of the zivirazid's reconstruction.

// For each complex bin 0 .. n/2 of the packed spectrum x (n + 2 floats), with m = |X| + 1e-10:
//   X <- X * min(c * max(m - b, 0) / m, d).
// Magnitudes through the approximate reciprocal square root and reciprocal with one Newton
// step each; with sse2_enabled on, two bins per vector step.
void spectral_subtract(int n, float* x, float b, float c, float d);
