// The column step's three-band pre-limiter: the frame, its part below about 5 kHz and its part
// from 800 Hz to about 5 kHz, each clipped on its own, merged band by band (HighBand) over the
// whole frame or in overlapping blocks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/common/block_helpers.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

void Clip1Ch::HighBandBlocks(int b, int k, float* frame, float* output) {
    const int N = frame_length;
    if (b < 1 || b > 12 || k != (1 << b) || k > N) return;
    const float* t = frame_window;
    const int hop = std::max(k / 2, 1);
    for (int s = 0; s <= N - k; s += hop) {
        const bool head = s > 0, tail = s < N - k;
        // 1. The block's level from its thresholds.
        windowed_copy(transform_buffer, t + s, k, k / 2, head, tail, transition_window);
        double sum = 0.0;
        for (int i = 0; i < k; ++i) sum += transform_buffer[i];
        const float L = static_cast<float>(sum) * prelimiter_level * 32768.0f / float(k) * prelimiter_band_level;
        // 2. The four bands of the block.
        float* blocks[4] = {bins_full, bins_low, bins_mid, bins_input};
        const float* src[4] = {band_full, band_low, band_mid, frame};
        for (int j = 0; j < 4; ++j) {
            windowed_copy(blocks[j], src[j] + s, k, k / 2, head, tail, transition_window);
            ForwardOrder(b, blocks[j]);
        }
        // 3. Merge and back.
        HighBand(bins_full, bins_low, bins_mid, bins_input, k, L);
        fft_inverse_inplace(fft_specs[b - 1], bins_input, fft_work);
        overlap_add_copy(bins_input, output + s, k, k / 2, head, tail, transition_window);
    }
}

void Clip1Ch::PreLimit(float* S) {
    const int N = frame_length, h = N / 2, order = fft_order;
    const float fs = std::max(sample_rate, 1.0f);
    const float* t = frame_window;
    const size_t bytes = sizeof(float) * static_cast<size_t>(N);
    // 1.
    if (prelimiter_diff) std::memcpy(saved_input, S, bytes);
    std::memcpy(band_full, S, bytes);
    // 2. Low-pass from 4.5 to 5.5 kHz into band_low.
    Forward(S, bins_full);
    const int d = static_cast<int>(4500.0f * float(N) / fs), e = static_cast<int>(5500.0f * float(N) / fs);
    auto scale = [&](int k, float g) {
        bins_full[2 * k] *= g;
        bins_full[2 * k + 1] *= g;
    };
    if (d >= h) {
        scale(h, 0.0f);
    } else if (e >= h) {
        for (int k = d + 1; k < h; ++k) scale(k, 1.0f - float(k - d) / float(h - d));
        scale(h, 0.0f);
    } else {
        for (int k = d + 1; k <= e; ++k) scale(k, 1.0f - float(k - d) / float(e - d + 1));
        for (int k = e + 1; k <= h; ++k) scale(k, 0.0f);
    }
    Inverse(bins_full, band_low);
    // 3. High-pass ramp up to 800 Hz on the same bins into band_mid.
    const int c = std::min(static_cast<int>(800.0f * float(N) / fs), h);
    for (int k = 0; k < c; ++k) scale(k, float(k + 1) / float(c + 1));
    Inverse(bins_full, band_mid);
    // 4.
    const float x = 32768.0f * prelimiter_level;
    LimitSimple(band_full, t, false, x);
    LimitSimple(band_low, t, false, x);
    LimitSimple(band_mid, t, false, x);
    // 5. Band merge.
    if (prelimiter_bands < order) {
        const int b = std::clamp(int(prelimiter_bands), 1, 12);
        HighBandBlocks(b, 1 << b, S, work_buffers[1]);
        std::memcpy(S, work_buffers[1], bytes);
    } else {
        double sum = 0.0;
        for (int i = 0; i < N; ++i) sum += t[i];
        const float L = x * static_cast<float>(sum) / float(N) * prelimiter_band_level;
        Forward(S, bins_input);
        Forward(band_full, bins_full);
        Forward(band_low, bins_low);
        Forward(band_mid, bins_mid);
        HighBand(bins_full, bins_low, bins_mid, bins_input, N, L);
        Inverse(bins_input, S);
    }
}
