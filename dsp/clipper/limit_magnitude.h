#pragma once
// Magnitude limit of one spectrum against a reference spectrum.

// For each complex bin of the count / 2 bins (count floats of (re, im) pairs):
//   X <- X * min(1, (|Y| + 1e-8) * g / (|X| + 1e-8)),
// keeping the phase of X. This is the declipper's name for band_limit_reference
// (dsp/clipper/clip_primitives.h): estimates refined by one Newton step, two bins at a time, an
// odd last bin exactly.
void limit_magnitude(int count, float* x, const float* y, float g);
