/*
 * Sorts by recursive halving: both halves are ordered in place, merged into work and copied back,
 * so the two arrays must not overlap.
 */
#include "dsp/kernels/merge_sort.h"

void merge_sort_pair(float* values, float* work, int first, int last) {
    if (first >= last) return;
    // Halves in the form (a + b) / 2 without the overflow of a + b.
    const int middle = first + (last - first) / 2;
    merge_sort_pair(values, work, first, middle);
    merge_sort_pair(values, work, middle + 1, last);
    int i = first, j = middle + 1, k = first;
    while (i <= middle && j <= last) {
        // On a tie the left element goes first, which keeps the sort stable; a plain < would take
        // the right one.
        if (values[i] <= values[j])
            work[k++] = values[i++];
        else
            work[k++] = values[j++];
    }
    while (i <= middle) work[k++] = values[i++];
    while (j <= last) work[k++] = values[j++];
    for (k = first; k <= last; ++k) values[k] = work[k];
}

void sort_pair(float* values, float* work, int n) {
    if (n < 2 || !values || !work) return;
    merge_sort_pair(values, work, 0, n - 1);
}
