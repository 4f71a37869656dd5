#pragma once
// Band-limited resampling of a real frame of n points by P = 2^f sub-samples (f = 1 or 2) through
// its P phases: transforms of n points in place of one of P n.
//
// Going up, sample P m + r of the zero-padded interpolation (the n-point spectrum's bins 0 .. n/2
// in a P n-point inverse transform) is sample m of the n-point inverse of the spectrum turned by
// exp(2 pi i k r / P n); going down, the P n-point spectrum's bins 0 .. n/2 are the sum of the
// phases' n-point spectra turned back. That is the longer transform split at its first passes,
// with one complex product per bin in place of those passes, so both agree within the longer
// transform's rounding bound. Phase 0 needs no transform either way: going up it is the frame
// itself (plus the n/2 bin once more, which the longer inverse counts on both of its sides), and
// going down its spectrum, unturned, transforms back to itself.
#include <cstddef>

struct FftSpec;

// Floats of one row of turns for frames up to n points; three rows make the table.
constexpr size_t phase_turn_row_floats(int n) { return 2 * (size_t(n) / 2 + 1) + 2; }
// The table for frames of n points: row j - 1 (j = 1, 2, 3) holds exp(2 pi i k j / 4n) for
// k = 0 .. n/2 as (re, im) pairs, rows `row` floats apart.
void make_phase_turns(float* table, size_t row, int n);

struct PhaseResampler {
    const FftSpec* setup = nullptr;  // the n-point transform
    int n = 0;                       // a multiple of 8
    const float* turns = nullptr;    // make_phase_turns(turns, row, n)
    size_t row = 0;
    // Work: two spectra of n + 2 floats and three frames of n + 2 floats, none overlapping
    // another or the frames resampled.
    float* bins = nullptr;
    float* turned = nullptr;
    float* phases[3] = {};
};

// out[0 .. P n) = the P n-point inverse transform of src's n-point spectrum (bins above n/2
// zero), which is the band-limited interpolation of src scaled by 1 / P.
void interpolate_by_phases(const PhaseResampler& p, int f, const float* src, float* out);
// out[0 .. n) = the n-point inverse transform of the bins 0 .. n/2 of v's P n-point spectrum,
// which is the band-limited decimation of v scaled by P.
void decimate_by_phases(const PhaseResampler& p, int f, const float* v, float* out);
// out[0 .. n + 2) = the bins 0 .. n/2 of v's P n-point spectrum (out may be p.bins).
void spectrum_by_phases(const PhaseResampler& p, int f, const float* v, float* out);
