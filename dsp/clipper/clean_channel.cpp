// The light channel engine of the clipper: construction and the magnitude rows of short blocks.
#include "dsp/clipper/clean_channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

// Prepares a one-channel engine and turns a frame into one row of magnitudes per overlapping short
// block. The constructor gives the arrays their starting values and ends in Reset, which covers
// only the scalar state. BlockEnvelopes slides over the source, transforms each windowed block in
// the caller's scratch and writes block_envelopes, block_dc and envelope_rows. block_window starts
// as zeros and fft_work as null, so both must be set before that call.
Clean1Ch::Clean1Ch() {
    std::memset(block_window, 0, sizeof(block_window));
    std::fill(std::begin(block_envelopes), std::end(block_envelopes), -1.0f);
    std::memset(block_dc, 0, sizeof(block_dc));
    std::memset(clean_output, 0, sizeof(clean_output));
    std::memset(clean_reference, 0, sizeof(clean_reference));
    std::memset(bin_flags, 0, sizeof(bin_flags));
    Clean1Ch::Reset();
}

void Clean1Ch::Reset() {
    clean_level = 4.0f;
    clean_flag = 0;
    clean_index = -1;
}

int Clean1Ch::BlockEnvelopes(float* scratch, int order, int k, int o, const float* source, bool peak_hold) {
    envelope_rows = 0;
    const int N = frame_length;
    // o < k keeps the hop positive, so the loop ends. 2 * o floats cover a head and a tail in
    // block_window. Order 9 passes the row test (257 bins against 272), order 10 fails it (513).
    if (!scratch || !source || order < 1 || order > kFftSpecCount || k != (1 << order) || k > N ||
        k / 2 + 1 > kBlockRowFloats / 2 || o < 0 || o >= k || 2 * o > kBlockWindowLength)
        return 0;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return 0;
    const int hop = k - o;
    const int half = k / 2;
    float magnitude[kBlockRowFloats / 2];
    for (int s = 0; s <= N - k && envelope_rows < kBlockRows; s += hop) {
        windowed_copy(scratch, source + s, k, o, s > 0, s < N - k, block_window);
        fft_forward_inplace(plan, scratch, fft_work);
        for (int j = 0; j <= half; ++j)
            magnitude[j] = std::sqrt(scratch[2 * j] * scratch[2 * j] + scratch[2 * j + 1] * scratch[2 * j + 1]) + 1e-8f;
        float* row = block_envelopes + size_t(envelope_rows) * kBlockRowFloats;
        block_dc[envelope_rows] = magnitude[0];
        if (peak_hold) {
            float first[kBlockRowFloats / 2];
            first[0] = magnitude[0];
            for (int j = 1; j <= half; ++j) first[j] = std::max(magnitude[j], magnitude[j - 1]);
            for (int j = 0; j <= half; ++j) magnitude[j] = first[j];
            // Reads first, not magnitude, so a peak spreads one bin each way and no further.
            for (int j = 0; j < half - 1; ++j) magnitude[j] = std::max(first[j], first[j + 1]);
            static constexpr float kLowRaise[4] = {2.0f, 1.75f, 1.5f, 1.25f};
            for (int j = 0; j < 4 && j <= half; ++j) magnitude[j] *= kLowRaise[j];
        }
        for (int j = 0; j <= half; ++j) row[2 * j] = row[2 * j + 1] = magnitude[j];
        ++envelope_rows;
    }
    return envelope_rows;
}
