#pragma once
// Stable ascending merge sort of one float array with a second array of the same length as work
// space; the noise reduction sorts its spectra with it. Allocates nothing.

// Sorts values[first .. last] (inclusive) ascending, using work[first .. last]. Equal values keep
// their order (-0.0 and +0.0 included); a comparison with a NaN takes the element of the right
// half, as `left <= right` is then false.
void merge_sort_pair(float* values, float* work, int first, int last);
// Sorts values[0 .. n-1]; nothing happens for n < 2.
void sort_pair(float* values, float* work, int n);
