// The wideband compressor's gain-shape mode: per group of 8 samples a gain of 1.0 or more that
// follows level onsets and the spread of the level, held over the lookahead and released
// smoothly; the block step applies it after both channels are done.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/vecmath.h"

namespace {

// A stored state that left the sane range (or is not a number) starts again from `rest`.
inline float guarded(float v, float rest) { return (v > -4e27f && v < 4e27f) ? v : rest; }

// A value that rises takes over the hold; otherwise the hold falls by its slope per group.
// Walked over L rows at once, each row with its own hold: the rows' chains are independent. (A
// branch, not a select: the predicted fall keeps the comparison off the level's chain.)
struct LinearHold {
    float level;
    float slope;
    float e8;  // 8 x e: slope per unit of the value that took over
    void Step(float v) {
        if (v > level - slope) {
            level = v;
            slope = e8 * v;
        } else {
            level -= slope;
        }
    }
};

// Forward: the rows get the held values.
template <int L>
void hold_forward(LinearHold (&h)[L], float* const (&rows)[L], int from, int to) {
    for (int k = from; k < to; ++k)
        for (int l = 0; l < L; ++l) {
            h[l].Step(rows[l][k]);
            rows[l][k] = h[l].level;
        }
}

// Backward over the whole rows, continuing from the forward pass: a value above the falling
// hold stays and takes over, the others are raised to the hold.
template <int L>
void hold_backward(LinearHold (&h)[L], float* const (&rows)[L], int count) {
    for (int k = count - 1; k >= 0; --k)
        for (int l = 0; l < L; ++l) {
            h[l].Step(rows[l][k]);
            rows[l][k] = h[l].level;  // v itself where v took over
        }
}

// The hold over the G groups of each of the L rows, from the channels' stored level and slope;
// the state after the block's own n groups is stored back.
template <int L>
inline void hold_rows(float* const (&rows)[L], const int (&ch)[L], float* level, float* slope, int n, int G, float e8) {
    LinearHold hold[L];
    for (int l = 0; l < L; ++l) hold[l] = LinearHold{guarded(level[ch[l]], 0.0f), guarded(slope[ch[l]], 0.0f), e8};
    hold_forward(hold, rows, 0, n);
    for (int l = 0; l < L; ++l) {
        level[ch[l]] = hold[l].level;
        slope[ch[l]] = hold[l].slope;
    }
    hold_forward(hold, rows, n, G);
    hold_backward(hold, rows, G);
}

// Element k of each of the L rows in the lanes of a register (lanes past L repeat row 0).
template <int L>
inline __m128 lanes_at(const float* const (&rows)[L], int k) {
    if constexpr (L == 1) return _mm_set1_ps(rows[0][k]);
    else if constexpr (L == 2) return _mm_setr_ps(rows[0][k], rows[1][k], rows[0][k], rows[0][k]);
    else if constexpr (L == 3) return _mm_setr_ps(rows[0][k], rows[1][k], rows[2][k], rows[0][k]);
    else return _mm_setr_ps(rows[0][k], rows[1][k], rows[2][k], rows[3][k]);
}

// The first L lanes to element k of the L rows.
template <int L>
inline void store_lanes(float* const (&rows)[L], int k, __m128 v) {
    rows[0][k] = _mm_cvtss_f32(v);
    if constexpr (L > 1) rows[1][k] = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
    if constexpr (L > 2) rows[2][k] = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 2));
    if constexpr (L > 3) rows[3][k] = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 3));
}

}  // namespace

void Compressor::GainShape(int c) {
    if (c < 0 || c > 1) return;
    const int channels[1] = {c};
    GainShapeLanes(channels);
}

void Compressor::GainShapeBoth() {
    const int channels[2] = {0, 1};
    GainShapeLanes(channels);
}

// Every step walks the L channels' rows side by side, each channel with its own state and the
// operations in the order of one channel alone: the channels' recurrences (the peak carry, the
// holds, the trackers, the rise limit and the releases) are independent chains that the
// processor overlaps.
template <int L>
void Compressor::GainShapeLanes(const int (&ch)[L]) {
    if (!settings || !samples || !envelopeRows || !windowC) return;
    const BandDynamicsSettings& r = *settings;
    const int N = std::min(fft_size, 4096);
    const int G = N / 8;
    if (G < 1) return;
    const int H = std::clamp(overlapLength, 0, N);
    const int n = (N - H) / 8;  // the block's own groups; the rest is repeated with the next block
    const float rate = sample_rate;
    const float* x[L];
    const float* env[L];
    float *peaks[L], *prev[L], *onset[L], *held[L], *gains[L];
    for (int l = 0; l < L; ++l) {
        const int c = ch[l];
        x[l] = samples + c * kRow;
        env[l] = envelopeRows + c * kRow;
        peaks[l] = groupPeakRow[c];
        prev[l] = previousPeakRow[c];
        onset[l] = onsetRow[c];
        held[l] = heldOnsetRow[c];
        gains[l] = groupGainRow[c];
    }

    // 1. Lookahead in samples; t8 groups.
    const int t = std::max(8, (int(rate * r.PunchRiseTime + 0.5f) + 4) & ~7);
    const int tg = t / 8;

    // 2. Group peaks, rising with the previous group's and capped by the envelope. The largest
    // product of each group is taken first, four lanes at a time (a maximum is exact in any order;
    // a product that is not a number is passed over, as the chain from the carry passes it over),
    // then the chain from the carry takes one maximum and one minimum a group.
    {
        const __m128 sign = _mm_set1_ps(-0.0f), none = _mm_set1_ps(-INFINITY);
        for (int l = 0; l < L; ++l) {
            const float* xl = x[l];
            float* pl = peaks[l];
            for (int k = 0; k < G; ++k) {
                const __m128 p0 = _mm_mul_ps(_mm_andnot_ps(sign, _mm_loadu_ps(xl + 8 * k)), _mm_loadu_ps(windowC + 8 * k));
                const __m128 p1 =
                    _mm_mul_ps(_mm_andnot_ps(sign, _mm_loadu_ps(xl + 8 * k + 4)), _mm_loadu_ps(windowC + 8 * k + 4));
                // max_ps(p, m) keeps m where p is not a number.
                __m128 m = _mm_max_ps(p1, _mm_max_ps(p0, none));
                m = _mm_max_ps(_mm_movehl_ps(m, m), m);
                m = _mm_max_ss(_mm_shuffle_ps(m, m, 1), m);
                pl[k] = _mm_cvtss_f32(m);
            }
        }
        float carry[L];
        for (int l = 0; l < L; ++l) carry[l] = guarded(shapeCarry[ch[l]], 0.0f);
        for (int k = 0; k < G; ++k) {
            for (int l = 0; l < L; ++l) {
                const float v = std::min(std::max(carry[l], peaks[l][k]), env[l][k]);
                peaks[l][k] = v;
                carry[l] = v;
            }
            if (k + 1 == n)
                for (int l = 0; l < L; ++l) shapeCarry[ch[l]] = carry[l];
        }
    }

    // 3. The crossfade weights are made by PrepareGains.
    // 4. Onsets against the previous block's peaks at the same time.
    const int D = G - H / 8;
    const int E = D - tg;
    for (int l = 0; l < L; ++l)
        for (int k = 1; k <= G; ++k) {
            const float a = fadeA[k - 1], b = fadeB[k - 1];
            const float cur = peaks[l][k - 1];
            const float early = peaks[l][std::max(k - 1 - tg, 0)];
            const float pA = prev[l][std::clamp(E - 1 + k, 0, G - 1)];
            const float pB = prev[l][std::clamp(D + k - 1, 0, G - 1)];
            prev[l][k - 1] = cur;
            const float ratio = ((1.0f - b) * pB + b * cur + 1.0f) / (early * a + 1.0f + (1.0f - a) * pA);
            onset[l][k - 1] = std::max(0.0f, (ratio - 1.0f) * r.PunchMultiply - r.PunchSubtract);
        }

    // 5. Onsets look half the lookahead ahead.
    if (t >= 16) {
        const int h = t / 16;
        for (int l = 0; l < L; ++l)
            for (int k = 0; k < G - h; ++k) onset[l][k] = std::max(onset[l][k], onset[l][k + h]);
    }

    // 6. The onset cap over a held copy, and 7. the hold of the onsets themselves.
    const float e = 1.0f / float(int(rate * r.PunchRiseTime * r.PunchSpreadTime + 0.5f) + 1);
    if (r.BigSpikeRemoval < 9.99999f) {
        for (int l = 0; l < L; ++l) std::copy(onset[l], onset[l] + G, held[l]);
        hold_rows(held, ch, shapeHoldLevel, shapeHoldSlope, n, G, 8.0f * e);
        const __m128 limit = _mm_set1_ps(r.BigSpikeRemoval), tiny = _mm_set1_ps(1e-8f);
        for (int l = 0; l < L; ++l) {
            float* o = onset[l];
            const float* hd = held[l];
            int k = 0;
            for (; k + 4 <= G; k += 4) {
                const __m128 cap = _mm_mul_ps(limit, rcp_newton_ps(_mm_max_ps(_mm_loadu_ps(hd + k), tiny)));
                _mm_storeu_ps(o + k, _mm_min_ps(_mm_loadu_ps(o + k), cap));
            }
            for (; k < G; ++k) o[k] = std::min(o[k], r.BigSpikeRemoval / std::max(hd[k], 1e-8f));
        }
    }
    hold_rows(onset, ch, shapeHold2Level, shapeHold2Slope, n, G, 8.0f * e);

    // 8. Level spread from a decaying histogram of the envelope.
    // Every bin outside [from, to) is 0 and stays 0 through the decay, so the decay and the sums
    // cover that range alone: the same integers as over all 512 bins. A bin of 1 decays to 0,
    // so only the bins of the last few blocks' levels hold counts (a narrow range when the
    // blocks are short and many).
    float spread[L];
    for (int l = 0; l < L; ++l) {
        const int c = ch[l];
        int32_t* hist = levelHistogram[c];
        int from = std::clamp(histogramFrom[c], 0, 512), to = std::clamp(histogramTo[c], from, 512);
        for (int i = from; i < to; ++i) hist[i] = hist[i] * 9 / 10;
        while (from < to && hist[from] == 0) ++from;
        while (to > from && hist[to - 1] == 0) --to;
        for (int k = 0; k < G; ++k) {
            const float v = std::max(env[l][k], 0.0f) * 0.0078125f;
            const int bin = v < 511.0f ? int(v) : 511;
            hist[bin] += 8;
            if (from == to) {
                from = bin;
                to = bin + 1;
            } else {
                from = std::min(from, bin);
                to = std::max(to, bin + 1);
            }
        }
        histogramFrom[c] = from;
        histogramTo[c] = to;
        int64_t count = 0, first = 0, second = 0;
        for (int i = from; i < to; ++i) {
            count += hist[i];
            first += int64_t(hist[i]) * i;
            second += int64_t(hist[i]) * i * i;
        }
        if (count > 0) {
            const float mean = float(first / count);
            const float meanSquare = float(second / count);
            const float ms = std::max(meanSquare, 1.0f);
            const float y = 1.0f - std::max(mean, 1.0f) / (ms * rsqrt_newton(ms));
            shapeLevel[c].store(std::clamp(r.DynamicsDetection + 1.0f - std::sqrt(std::max(y, 0.0f)), 0.0f, 1.0f),
                                std::memory_order_relaxed);
        }
        spread[l] = shapeLevel[c].load(std::memory_order_relaxed);
    }

    // 9. Group gains from the level against its adapted value and its slow trackers: the
    // channels in the lanes of one register (lanes past L repeat the first channel), each lane
    // the operations of the one-channel form in its order (std::max(p, q) is max_ps(q, p),
    // std::min(p, q) is min_ps(q, p)).
    {
        static_assert(L >= 1 && L <= 4);
        alignas(16) float la[4], llo[4], lhi[4], lsp[4];
        for (int l = 0; l < 4; ++l) {
            const int c = ch[l < L ? l : 0];
            la[l] = std::max(guarded(shapeAdaptedLevel[c], 1.0f), -3.9e27f);
            llo[l] = guarded(shapeFloorTracker[c], 1.0f);
            lhi[l] = guarded(shapeCeilingTracker[c], 1.0f);
            lsp[l] = spread[l < L ? l : 0];
        }
        __m128 a = _mm_load_ps(la), lo = _mm_load_ps(llo), hi = _mm_load_ps(lhi);
        const __m128 sp = _mm_load_ps(lsp);
        const float keep = 1.0f - r.FollowSpeed, keep2 = keep * keep, keep4 = keep2 * keep2;
        const __m128 lc = _mm_set1_ps(1.0f - keep4 * keep4);
        const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), top = _mm_set1_ps(32.0f);
        const __m128 c1 = _mm_set1_ps(0.9999199f), c2 = _mm_set1_ps(0.00008010864f);
        const __m128 up = _mm_set1_ps(1.00004f), down = _mm_set1_ps(0.99995995f);
        const __m128 floorShare = _mm_set1_ps(0.03125f), ceilingShare = _mm_set1_ps(32.0f), eight = _mm_set1_ps(8.0f);
        const __m128 newMul = _mm_set1_ps(r.NewMul), newSum = _mm_set1_ps(r.NewSub + r.NewMul);
        const __m128 newTop = _mm_set1_ps(r.NewMax + 1.0f);
        for (int k = 0; k < G; ++k) {
            const __m128 O = _mm_max_ps(lanes_at(env, k), one);
            const __m128 follow = _mm_add_ps(_mm_mul_ps(lo, c1), _mm_mul_ps(O, c2));
            lo = _mm_max_ps(_mm_mul_ps(a, floorShare), _mm_min_ps(_mm_mul_ps(lo, up), follow));
            const __m128 follow2 = _mm_add_ps(_mm_mul_ps(hi, c1), _mm_mul_ps(O, c2));
            hi = _mm_min_ps(_mm_mul_ps(a, ceilingShare), _mm_max_ps(_mm_mul_ps(hi, down), follow2));
            const __m128 ratio = _mm_max_ps(_mm_div_ps(lo, O), _mm_div_ps(O, hi));
            // A branch where no lane's ratio reaches 2 (the usual case): the adapted level's
            // chain then does not wait for the ratio, as in a one-channel loop that branches.
            const __m128 rises = _mm_cmpge_ps(ratio, two);
            __m128 v = lc;
            if (_mm_movemask_ps(rises)) {
                const __m128 steep = _mm_mul_ps(_mm_min_ps(top, _mm_sub_ps(ratio, one)), lc);
                v = _mm_or_ps(_mm_and_ps(rises, steep), _mm_andnot_ps(rises, lc));
            }
            a = _mm_add_ps(_mm_mul_ps(a, _mm_sub_ps(one, v)), _mm_mul_ps(v, O));
            const __m128 raw = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(newMul, O), rcp_estimate_ps(a)), one), newSum);
            const __m128 g = _mm_min_ps(newTop, _mm_max_ps(one, raw));
            const __m128 share = _mm_min_ps(one, _mm_div_ps(_mm_mul_ps(eight, hi), O));
            store_lanes(gains, k, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(share, sp), _mm_sub_ps(g, one)), one));
            if (k + 1 == n) {
                _mm_store_ps(la, a);
                for (int l = 0; l < L; ++l) shapeAdaptedLevel[ch[l]] = la[l];
            }
        }
        _mm_store_ps(llo, lo);
        _mm_store_ps(lhi, hi);
        for (int l = 0; l < L; ++l) {
            const int c = ch[l];
            if (n == 0) shapeAdaptedLevel[c] = guarded(shapeAdaptedLevel[c], 1.0f);
            shapeFloorTracker[c] = llo[l];
            shapeCeilingTracker[c] = lhi[l];
        }
    }

    // 10. Without onsets every rise passes at once.
    if (!r.PunchOn)
        for (int l = 0; l < L; ++l) std::fill(onset[l], onset[l] + G, 1.0f);

    // 11. Rise limit: a gain rise is taken by the onset's share.
    {
        float p[L], m[L];
        for (int l = 0; l < L; ++l) {
            p[l] = guarded(shapeTarget[ch[l]], 1.0f);
            m[l] = guarded(shapeLimitedGain[ch[l]], 1.0f);
        }
        const float scale = r.Multiplier * r.lastValue;
        auto store = [&] {
            for (int l = 0; l < L; ++l) {
                const int c = ch[l];
                shapeTarget[c] = p[l];
                shapeLimitedGain[c] = m[l];
                kernelGain[c].store(p[l] >= 1.0f ? 2.0f * (p[l] - 1.0f) : 0.0f, std::memory_order_relaxed);
                segmentGain[c].store(m[l] >= 1.0f ? 2.0f * (m[l] - 1.0f) : 0.0f, std::memory_order_relaxed);
            }
        };
        if (n == 0) store();
        for (int k = 0; k < G; ++k) {
            for (int l = 0; l < L; ++l) {
                const float v = gains[l][k];
                if (v > p[l]) m[l] += onset[l][k] * (v - p[l]);
                m[l] = std::min(m[l], v);
                gains[l][k] = (m[l] - 1.0f) * scale + 1.0f;
                p[l] = v;
            }
            if (k + 1 == n) store();
        }
    }

    // 12. Release, backwards then forwards.
    {
        const float h = 1000.0f / std::max(rate, 1.0f);
        const float r1 = std::exp(-r.SmoothLeft * 0.1f * h * 9.2103405f);
        const float r2 = std::exp(-r.SmoothRight * 0.1f * h * 9.2103405f);
        float v[L];
        for (int l = 0; l < L; ++l) v[l] = 0.0f;
        for (int k = G - 1; k >= 0; --k)
            for (int l = 0; l < L; ++l) {
                v[l] = std::max(v[l] * r1, gains[l][k]);
                gains[l][k] = v[l];
            }
        for (int l = 0; l < L; ++l) {
            v[l] = guarded(shapeReleaseState[ch[l]], 0.0f);
            if (n == 0) shapeReleaseState[ch[l]] = v[l];
        }
        for (int k = 0; k < G; ++k) {
            for (int l = 0; l < L; ++l) {
                v[l] = std::max(v[l] * r2, gains[l][k]);
                gains[l][k] = v[l];
            }
            if (k + 1 == n)
                for (int l = 0; l < L; ++l) shapeReleaseState[ch[l]] = v[l];
        }
    }

    // 13. One gain per sample, interpolated between the groups.
    for (int l = 0; l < L; ++l) {
        float* out = gainRow[ch[l]];
        const float* gl = gains[l];
        for (int k = 0; k + 1 < G; ++k) {
            const float g0 = gl[k], g1 = gl[k + 1];
            for (int j = 0; j < 8; ++j) out[8 * k + j] = g0 * (1.0f - 0.125f * j) + g1 * (0.125f * j);
        }
        std::fill(out + 8 * (G - 1), out + 8 * G, gl[G - 1]);
    }
}

template void Compressor::GainShapeLanes<1>(const int (&)[1]);
template void Compressor::GainShapeLanes<2>(const int (&)[2]);
