// The gain kernels' envelope rows: the recursions run in segments side by side
// (compressor_segments.h), bit for bit as the plain loops.
#include "dsp/multiband/compressor_envelopes.h"

#include <algorithm>

#include "dsp/multiband/compressor_lanes.h"
#include "dsp/multiband/compressor_segments.h"

namespace compressor_envelopes {

namespace {

namespace cl = compressor_lanes;
namespace seg = compressor_segments;
using V = __m128;

constexpr int kMaxRow = 4096;

// E = E - max(E - level, 0) x d; E = max(E, level).
struct EnvelopeStep {
    V d;
    [[gnu::always_inline]] V operator()(V E, const V (&level)[1]) const {
        const V v = level[0];
        E = _mm_sub_ps(E, _mm_mul_ps(cl::Max(_mm_sub_ps(E, v), _mm_setzero_ps()), d));
        return cl::Max(E, v);
    }
};

// peak = max(a, b) entry by entry, with std::max's operand order.
void max_into(float* peak, const float* a, const float* b, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(peak + i, cl::Max(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    for (; i < n; ++i) peak[i] = std::max(a[i], b[i]);
}

// Short rows: the plain loops, the channels side by side (their branches skip work).
template <int C>
void envelopes_plain(const float* const* level, float* const* ahead, float* const* peak, int n, float d) {
    float e[C] = {};
    for (int i = n - 1; i >= 0; --i)
        for (int c = 0; c < C; ++c) {
            float& E = e[c];
            const float v = level[c][i];
            E = E - std::max(E - v, 0.0f) * d;
            E = std::max(E, v);
            ahead[c][i] = E;
            peak[c][i] = std::max(v, peak[c][i]);
        }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < C; ++c) {
            float& E = e[c];
            const float v = level[c][i];
            E = E - std::max(E - v, 0.0f) * d;
            E = std::max(E, v);
            peak[c][i] = std::max(peak[c][i], E);
        }
}

// Long rows: the recursions in segments side by side (with a row of forward states on the
// stack, which the short rows' frame does without).
template <int C>
[[gnu::noinline]] void envelopes_segmented(const float* const* level, float* const* ahead, float* const* peak, int n,
                                           float d) {
    const EnvelopeStep step{_mm_set1_ps(d)};
    const float* in[C][1];
    float* back[C];
    float state[C], guess[C];
    for (int c = 0; c < C; ++c) {
        in[c][0] = level[c];
        back[c] = ahead[c];
        state[c] = 0.0f;
        guess[c] = 0.0f;
    }
    seg::Run<C, 1, true>(in, back, n, state, guess, step);
    for (int c = 0; c < C; ++c) max_into(peak[c], level[c], peak[c], n);
    alignas(16) float trace[C][kMaxRow];
    float* forward[C];
    for (int c = 0; c < C; ++c) forward[c] = trace[c];
    seg::Run<C, 1, false>(in, forward, n, state, guess, step);
    for (int c = 0; c < C; ++c) max_into(peak[c], peak[c], trace[c], n);
}

template <int C>
void envelopes(const float* const* level, float* const* ahead, float* const* peak, int n, float d) {
    if (n < seg::kShortestSegmented)
        envelopes_plain<C>(level, ahead, peak, n, d);
    else
        envelopes_segmented<C>(level, ahead, peak, n, d);
}

}  // namespace

void Envelopes(int channels, const float* const* level, float* const* ahead, float* const* peak, int n, float d) {
    n = std::min(n, kMaxRow);
    if (n <= 0) return;
    if (channels == 2)
        envelopes<2>(level, ahead, peak, n, d);
    else if (channels == 1)
        envelopes<1>(level, ahead, peak, n, d);
}

}  // namespace compressor_envelopes
