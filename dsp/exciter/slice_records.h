#pragma once
// Records of the spectral generator's slice kernels (HighInYourFace::SliceKernel, SliceStep,
// SliceSpectrum, WeightBins): the slice settings, the per-channel state and the slice history.
#include <atomic>
#include <cstdint>

#include "dsp/exciter/magnitude_lists.h"

// Per-channel settings of the static frequency curve and the peak suppression.
struct SliceChannelSettings {
    float curve_level[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float curve_freq[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // Hz
    uint8_t peak_suppress = 0;
    float peak_ratio = 1.0f;
    float peak_mix_low = 0.0f, peak_mix_high = 0.0f;
    float peak_mix_start_hz = 0.0f, peak_mix_end_hz = 0.0f;
};

// Settings of the slice kernels. The block's owner copies them in between calls.
struct SliceSettings {
    float limit_scale = 1.0f;
    float scale_reduction = 0.0f;
    float smoothing_scale = 0.0f;
    float smoothing_limit_hz = 0.0f;
    uint8_t band_step_mode = 0;
    uint8_t tonality_enabled = 0;
    float target_density = 1.0f;
    float tonality_reference = 1.0f;
    uint8_t sort_spectra = 0;
    SliceChannelSettings channel[2];
};

// Largest slice transform of SliceKernel: order 14 (bins 0 .. 8,192).
constexpr int kSliceMaxOrder = 14;
constexpr int kSliceMaxBins = (1 << kSliceMaxOrder) / 2;  // index of the last bin
// Curve and magnitude rows of SliceKernel: bins 0 .. kSliceMaxBins, a group of slack.
constexpr int kSliceCurveFloats = 2 * (kSliceMaxBins + 1) + 4;
constexpr int kSliceRowFloats = kSliceMaxBins + 8;
// Peak-suppression kernel: half-width at most 256 + 4.
constexpr int kSlicePeakHalfWidth = 260;
// Short-time transforms of SliceStep and SliceSpectrum: 1,024 points, 512 bins plus Nyquist.
constexpr int kSliceFrame = 1024;
constexpr int kSliceHop = 256;
constexpr int kSliceBins = 512;
// Spectra handed to SliceStep: 1,026 floats plus a group of slack.
constexpr int kSliceSpectrumFloats = 1028;
constexpr int kRoughnessScales = 40;
// Rows of the running maxima by scale (scales 0 .. 39 and a group of slack).
constexpr int kSliceScaleRowFloats = 44;

// Slice history: per channel 1,024 slots (magnitude lists) of the input and of the output
// (the companion slots), and the slot maxima. The slices write slots; display code reads them.
// written[c] counts the slots channel c has finished (the slot of count w is w mod 1,024) and is
// stored with release ordering after the slot is complete; a reader loads it with acquire
// ordering and then reads slots older than the count. written[0] is the history's count.
struct SpectrumHistory {
    static constexpr int kSlots = 1024;
    float input[2][kSlots][kMagnitudeListFloats];
    float output[2][kSlots][kMagnitudeListFloats];
    float peaks[2][kSlots];
    std::atomic<int> written[2];
};

// Tonality measure of one channel (SliceStep's first pass in band-step mode).
struct SliceTonality {
    float knee_level = 0.0f;   // J0: smoothed level of the list at the knee against its top
    float drift = 0.0f;        // D: smoothed change of the knee from window to window
    float mean = 512.0f;       // A: smoothed knee position
    int previous = 510;        // previous knee (510: none)
    float ratio = 1.0f;        // R: smoothed steepness at the knee
    float factor = 1.0f;       // the channel factor
};

// Per-channel state of the slice kernels; each channel's call touches only its own.
struct SliceChannelState {
    SliceChannelState();
    // Static curve, each bin's value twice (real and imaginary); rebuilt on a change of the key.
    float curve[kSliceCurveFloats];
    float curve_key[11];  // order, bins, rate, four levels, four frequencies (not a number: none yet)
    float breakpoints[4] = {};
    // Peak-suppression kernel K(-w .. w) at kernel[w + u], kept for its half-width w.
    float kernel[2 * kSlicePeakHalfWidth + 4];
    int kernel_half_width = -1;
    // Peak suppression rows.
    float magnitude[kSliceRowFloats];
    float suppression[kSliceRowFloats];
    // Roughness by scale of the last SliceSpectrum (entries 1 .. 39).
    float roughness[kRoughnessScales] = {};
    // SliceSpectrum rows: reference powers, input, reference and target magnitudes, and the two
    // gain rows that SliceStep hands it.
    float power[kMagnitudeListFloats];
    float input_mag[kMagnitudeListFloats];
    float reference_mag[kMagnitudeListFloats];
    float target_mag[kMagnitudeListFloats];
    // Running maxima by scale of SliceSpectrum's roughness: row m holds the maxima of the
    // windows starting at bin m, one row per bin and a row above the last.
    float scale_max[(kSliceBins + 2) * kSliceScaleRowFloats];
    float gain1[kMagnitudeListFloats];
    float gain2[kMagnitudeListFloats];
    // Prefix sums and window maxima of SliceSpectrum's sliding window: the block maxima of the
    // reference magnitudes and each bin's window maxima of the input and reference magnitudes.
    double prefix_u[kMagnitudeListFloats];
    double prefix_r[kMagnitudeListFloats];
    float block_max_r[kMagnitudeListFloats];
    float window_max_u[kMagnitudeListFloats];
    float window_max_r[kMagnitudeListFloats];
    // Sorted magnitudes of the tonality measure (a magnitude list).
    float sorted[kMagnitudeListFloats];
};
