#pragma once
// Frame windows shared by the chain's window sets.

// squared: dest[i] = (max(0.5 (1 - cos((2i + 1) pi / N)), 1e-13))^2 for i < N.
// Otherwise a flat top of 1.0 with amplitude-complementary edges of 2c samples (c = a / 2): the
// rising edge over 0 .. 2c - 1 and the falling edge over N - 2c .. N - 1 add up to 1.0 when two
// frames overlap by 2c samples.
void make_hann_window(float* dest, int N, int a, bool squared);
// Raised-cosine tapers of a samples at both ends, 1.0 between (values at least 1e-13).
void make_tapered_window(float* dest, int N, int a);
