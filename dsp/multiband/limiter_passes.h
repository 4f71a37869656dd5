#pragma once
// Peak-limiter passes of the Compressor2 output limiter. Each pass keeps |sample| x gain within a
// limit and lets the gain return towards 1 along a recovery curve ramp[k], k = elements since the
// last hit: after a hit that set the gain d the gain is (1 - d) x ramp[k] + d, before the first
// hit of a pass it is 1. ramp[k] for k >= rampLength reads ramp[rampLength - 1].
//
// The backward passes walk from the last element to the first and write the gains into out; the
// forward passes walk from the first to the last, take the smaller of their gain and out, store
// it in out and multiply gains (the signal being limited) by it. A backward pass followed by a
// forward pass gives every peak a look-ahead ramp before it and a release ramp after it.
//
// Scalar passes limit element i to limit x window[i]. The four-wide passes take groups of four
// elements, m = the largest |sample x window| of the group (window holds reciprocal weights),
// and limit to limit: the backward one tests the group's first element (the one furthest from
// the last hit) and sets the whole group on a hit; the forward one tests the group's last element
// and a hit takes effect from the next group (the backward pass covers the group itself). A
// count that is not a multiple of four ends in a shorter group (at the start for the backward
// pass, at the end for the forward one).
//
// hold is the starting k; each pass returns k after its last element.
int window_backward_min(int count, int hold, const float* window, const float* samples, const float* ramp,
                        float* out, float limit, int rampLength);
int window_scan_4(int count, int hold, const float* window, const float* samples, const float* ramp, float* out,
                  float limit, int rampLength);
int window_peak_hold(int count, int hold, const float* window, float* gains, const float* samples,
                     const float* ramp, float limit, float* out, int rampLength);
int window_max_pairs(int count, int hold, const float* window, float* gains, const float* samples,
                     const float* ramp, float limit, float* out, int rampLength);
