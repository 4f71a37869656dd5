#pragma once
// 16-fold expanders of a coarse gain curve (one point per 16 elements) back to one gain per
// element, in place from the end so that no second buffer is needed. Each comes as a four-wide
// form (the unsuffixed name, for use while the SSE2 switch is on) and a scalar form; both give
// the same values (the weights k / 16 are exact in single precision, and both forms round
// a x (1 - w) + b x w the same way).

// Linear: point i lands at the centre of block i (element 16i + 8); between two points the 16
// elements run g[i] x (1 - k/16) + g[i + 1] x k/16. Elements 0 .. 7 take first, T - 8 .. T - 1
// take last. g holds at least T floats; callers pass T = 16 n. Elements at T and beyond are not
// written.
void expand_gain_x16(int T, int n, float* g, float first, float last);
void expand_gain_x16_scalar(int T, int n, float* g, float first, float last);
// Between neighbour minima: the caller sets g[n] = g[n - 1] first; block j (j = 1 .. n - 1) runs
// from min(g[j - 1], g[j]) to min(g[j], g[j + 1]), block 0 takes first. 16 n values are written.
void expand_gain_x16_min(int n, float* g, float first);
void expand_gain_x16_min_scalar(int n, float* g, float first);
