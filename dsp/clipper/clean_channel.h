#pragma once
// The light one-channel engine of the clipper block: what the slice filtering of the simple
// clip path needs (frame geometry, FFT work buffer, the square-root window of the short blocks,
// one magnitude row per short block, the output and reference spectrum arrays). The full channel
// engine Clip1Ch (dsp/clipper/clip_channel.h) derives from it.
//
// Frames hold N = 2^order samples (N <= 4096); spectra are packed (N + 2 floats). Nothing here
// allocates, locks or prints.
#include <cstdint>

#include "platform/aligned.h"

class Clean1Ch : public AlignedNew<Clean1Ch> {
public:
    static constexpr int kBlockRows = 64;        // enough for hops of 64 samples over 4,096
    static constexpr int kBlockRowFloats = 544;  // bins 0 .. 256 as equal pairs, with slack
    static constexpr int kArrayFloats = 16416;
    static constexpr int kBlockWindowLength = 256;

    Clean1Ch();
    // The fields marked R below back to their values.
    void Reset();

    // Magnitude rows of the overlapping blocks of source (frame_length samples): for block starts
    // s = 0, k - o, ... while s <= frame_length - k, a windowed copy of the k samples at s (the
    // window block_window, at the joins only: head when s > 0, tail while s < frame_length - k,
    // o samples each) goes into scratch (k + 2 floats) and is transformed at the given order; row
    // bin j (0 .. k/2) = |X_j| + 1e-8. With peak_hold each bin takes the larger of itself and its
    // lower neighbour, then (bins below k/2 - 1) of itself and its upper neighbour (values of the
    // first pass), and bins 0 to 3 are raised by 2.0, 1.75, 1.5 and 1.25. Each entry is stored
    // as an equal pair. block_dc[row] keeps |X_0| + 1e-8 of every row, before any widening.
    // Returns the number of rows written (0 when the geometry does not fit the rows, the scratch
    // or the transform table).
    int BlockEnvelopes(float* scratch, int order, int k, int o, const float* source, bool peak_hold);

    int32_t fft_order = 12;
    int32_t frame_length = 4096;
    void* fft_work = nullptr;  // the calling thread's FFT work buffer
    float block_window[kBlockWindowLength];
    float block_envelopes[kBlockRows * kBlockRowFloats];
    float block_dc[kBlockRows];
    int32_t envelope_rows = 0;  // rows written by the last BlockEnvelopes
    float clean_level = 4.0f;   // R 4.0
    uint8_t clean_flag = 0;     // R 0
    int32_t clean_index = -1;   // R -1
    uint8_t bin_flags[4104];    // 0, set by the Clip1Ch constructor
    // Array 0: the output of the slice filtering; array 1: the reference frame's spectrum.
    alignas(16) float clean_output[kArrayFloats];
    alignas(16) float clean_reference[kArrayFloats];
};
