// The multiplex block's frame post-step and its side signal, as the clipper's link uses them.
#include <algorithm>

#include "engine/multiplex/mpx.h"

namespace {

// Rounds up to the smallest order whose power of two reaches n: 8192 and 5000 both give 13, 1
// gives 0.
int order_of(int n) {
    int order = 0;
    while (order < 31 && (1 << order) < n) ++order;
    return order;
}

}  // namespace

void Mpx::FramePost(int kind, float* buffer0, float* buffer1, int n, bool side, float level, bool direct) {
    fft_frame_post(this, kind, buffer0, buffer1, n, side, level, direct);
}

void fft_frame_post(Mpx* mpx, int kind, float* buffer0, float* buffer1, int N, bool side, float level,
                    bool direct) {
    if (!mpx || !buffer0 || !buffer1 || N < 1 || 4 * N > Mpx::kFrame) return;
    const bool half = kind == 1 || kind == 2;
    // The arrays are indexed by position in the whole frame: with N = 4096, kind 2 covers samples
    // 8192 to 16383.
    const int first = kind == 2 ? 2 * N : 0;
    const int M = half ? 2 * N : 4 * N;
    const float* add = half ? mpx->add_half : mpx->add_full;
    const float* carrier = half ? mpx->carrier_half : mpx->carrier_full;
    const float* quadrature = half ? mpx->quadrature_half : mpx->quadrature_full;
    const int end = first + M;
    if (mpx->difference_off && !mpx->difference_forced) {
        for (int i = first; i < end; ++i) buffer0[i] = buffer1[i] = (buffer0[i] - add[i]) * 0.5f;
        return;
    }
    const bool with_side = side && !mpx->difference_off;
    float* s = mpx->side_signal;
    if (!(with_side && direct)) {
        for (int i = first; i < end; ++i) {
            // Taken before buffer0 is overwritten, since all the outputs need it. CombineFrame's
            // plain form makes u = (A - B) c + A + B; where c squared averages one half, u c holds
            // (A - B) / 2 at baseband, so adding it to u / 2 gives A and subtracting it gives B.
            const float u = buffer0[i] - add[i];
            buffer0[i] = u * (0.5f + carrier[i]);
            buffer1[i] = u * (0.5f - carrier[i]);
            if (with_side) s[i] = 2.0f * quadrature[i] * u;
        }
    } else {
        for (int i = first; i < end; ++i) s[i] = 2.0f * quadrature[i] * (buffer0[i] - add[i]);
    }
    if (!with_side) return;
    mpx->side_valid = 1;
    float* bins = mpx->side_bins[kind == 2 ? 1 : 0];
    const int order = order_of(M);
    mpx_band_limit(s + first, bins, nullptr, M, order, mpx->sampleRate, mpx->cutoff);
    if (level < 0.707f) {
        const float* L = mpx->side_limit;
        // At level 0.5 and a curve value of 1 the clamp sits at about 5792.6.
        const float a = level * 11585.237f;
        for (int i = first; i < end; ++i) {
            const float limit = a * L[i];
            s[i] = std::min(std::max(s[i], -limit), limit);
        }
        // Clamping bends the waveform and creates new content above the cut-off, so the band limit
        // runs again; peaks may then slightly exceed the limit.
        mpx_band_limit(s + first, bins, nullptr, M, order, mpx->sampleRate, mpx->cutoff);
    }
}
