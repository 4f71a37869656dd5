#pragma once
// Magnitude lists: an array of kMagnitudeListFloats floats whose entries 0 .. n hold magnitudes
// and whose entry kMagnitudeCountEntry holds n as a float. With the sort flag the entries 0 .. n
// are sorted in descending order in place (an introsort: no allocation). Each kernel returns the
// largest value it wrote. A magnitude that is not a number is written as 0.

constexpr int kMagnitudeListFloats = 528;
constexpr int kMagnitudeCountEntry = 527;

// out[k] = |A[k] + B[k]| for bins k = 0 .. n of two packed spectra (n at most 526); entry 527 = n.
float complex_magnitude_sum(const float* A, const float* B, float* out, int n, bool sort);

// Magnitudes of the packed spectrum X of bins 0 .. n.
//  n <= 512: out[k] = |X[k]| for k = 0 .. n; entry 527 = n.
//  n > 512: groups of g = n >> 9 bins (rounded up to ceil(n / 512) where n / g would not fit
//           the list), m = n / g groups:
//           out[i] = sum of |X[k]| over group i for i < m, out[m] = 0; entry 527 = m. Bins at and
//           beyond m * g (the Nyquist bin of a power-of-two n) are left out.
// Nothing is written for n < 0 (the result is 0).
float sort_magnitudes(const float* X, float* out, int n, bool sort);
