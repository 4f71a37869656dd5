// The hole-filling kernel of the generator: reshapes the generated bins of one
// frame so that it fills only what the input lacks.
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "dsp/common/sse_lanes.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/exciter/magnitude_lists.h"

namespace {

inline float bin_magnitude(const float* X, int b) { return std::sqrt(X[2 * b] * X[2 * b] + X[2 * b + 1] * X[2 * b + 1]); }

// The spread's triangular taps 1 - |i| / 17 for i = -16 .. 16.
const std::array<float, 33> kSpreadTaps = [] {
    std::array<float, 33> t{};
    for (int i = -16; i <= 16; ++i) t[size_t(16 + i)] = 1.0f - float(std::abs(i)) / 17.0f;
    return t;
}();

inline void scale_bin(float* G, int j, float g) {
    G[2 * j] *= g;
    G[2 * j + 1] *= g;
}

// Pw[j] = 1 + the sum of in over the window of w bins that ends at j (bins from 0 on where the
// window would reach below 0), added from its first bin on; Mw[j] = std::max of 1 and the window's
// bins in the same order; for j = 0 .. a - 1. Windows that lie wholly in the row go four side by
// side, one a lane, each with its own additions in their order.
void input_windows(const float* in, int a, int w, float* Pw, float* Mw) {
    const auto one_window = [&](int j) {
        float sp = 0.0f, mx = 1.0f;
        for (int i = std::max(0, j + 1 - w); i <= j; ++i) {
            sp += in[i];
            mx = std::max(mx, in[i]);
        }
        Pw[j] = 1.0f + sp;
        Mw[j] = mx;
    };
    int j = 0;
    for (; j < a && j < w - 1; ++j) one_window(j);
    for (; j + 4 <= a; j += 4) {
        __m128 sp = _mm_setzero_ps(), mx = _mm_set1_ps(1.0f);
        for (const float* x = in + j + 1 - w; x <= in + j; ++x) {
            const __m128 v = _mm_loadu_ps(x);
            sp = _mm_add_ps(sp, v);
            mx = sse_lanes::Max(mx, v);
        }
        _mm_storeu_ps(Pw + j, _mm_add_ps(_mm_set1_ps(1.0f), sp));
        _mm_storeu_ps(Mw + j, mx);
    }
    for (; j < a; ++j) one_window(j);
}

// hole[j] for j = 0 .. a - 1: with r = U / in[j] where in[j] > 0 (else not a number) and
// u = max(gen[j] + 1 - in[j], 0) / (gen[j] + 1), u max(r - 1, 0) where r <= 2, else u; four
// bins at a time, each lane with the bin's operations.
void hole_gains_of(const float* in, const float* gen, float U, int a, float* hole) {
    using sse_lanes::Max;
    using sse_lanes::Select;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), Uv = _mm_set1_ps(U);
    const __m128 nan = _mm_set1_ps(NAN);
    int j = 0;
    for (; j + 4 <= a; j += 4) {
        const __m128 x = _mm_loadu_ps(in + j), g1 = _mm_add_ps(_mm_loadu_ps(gen + j), one);
        const __m128 r = Select(_mm_cmpgt_ps(x, zero), _mm_div_ps(Uv, x), nan);
        const __m128 u = _mm_div_ps(Max(_mm_sub_ps(g1, x), zero), g1);
        _mm_storeu_ps(hole + j, Select(_mm_cmple_ps(r, two), _mm_mul_ps(u, Max(_mm_sub_ps(r, one), zero)), u));
    }
    for (; j < a; ++j) {
        const float r = in[j] > 0.0f ? U / in[j] : NAN;
        const float u = std::max(gen[j] + 1.0f - in[j], 0.0f) / (gen[j] + 1.0f);
        hole[j] = r <= 2.0f ? u * std::max(r - 1.0f, 0.0f) : u;
    }
}

// p[j] = std::max(b[j], c[j]), or c[j] where b[j] is not a number, for j = 0 .. count - 1.
void first_of_largest_pairs(const float* b, const float* c, int count, float* p) {
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m128 x = _mm_loadu_ps(b + j), y = _mm_loadu_ps(c + j);
        _mm_storeu_ps(p + j, sse_lanes::Select(_mm_cmpunord_ps(x, x), y, sse_lanes::Max(x, y)));
    }
    for (; j < count; ++j) p[j] = std::isnan(b[j]) ? c[j] : std::max(b[j], c[j]);
}

}  // namespace

float HighInYourFace::WholeBlockFloor(const float* X, int k, int a) {
    // The floor level of a whole block: the magnitude at the steepest fall of the block's
    // magnitudes sorted in descending order (the frame loop's knee search on a list of a + 1
    // values), 0 when the list shows no fall in the range the frame loop accepts.
    if (a < 32) return 0.0f;
    float* G = slice[k].sorted;
    for (int j = 0; j <= a; ++j) G[j] = bin_magnitude(X, j);
    std::sort(G, G + a + 1, std::greater<float>());
    const int span = std::max(1, a / 32);
    int best = a / 16;
    float best_ratio = -1.0f;
    for (int j = a / 16; j + span <= a && j <= a - span - 1; ++j) {
        const float r = G[j] / std::max(G[j + span], 1e-4f);
        if (r > best_ratio) {
            best_ratio = r;
            best = j;
        }
    }
    const int knee = best - std::max(1, span / 4);
    if (knee <= a * 169 / 512 || knee > a * 488 / 512) return 0.0f;
    return G[knee];
}

void HighInYourFace::BandStep(const float* X, float* G, int a, float* A, const float* Bg, float b, float c, float* row,
                              int d, int* top_slot) {
    if (!X || !G || !A || d < 0 || d > 1 || a < 0 || a > kSliceBins) return;
    const HighInYourFaceSettings& R = *record_;
    float* in = input_mags[d];
    float* ref = reference_mags[d];
    float* gen = generated_mags[d];
    float* level = level_curve[d];
    float* spread = spread_curve[d];
    float* hole = hole_gains[d];

    // 1. Constants.
    const float rate1 = std::max(sample_rate, 1.0f);
    const int S = int(generation_start * float(2 * a) / rate1);
    const int w = int(1000.0f / rate1 * float(2 * a) + 0.5f);
    const float U = R.threshold * b;
    const float L = std::sqrt(float(std::max(w, 1))) * U;
    const float gain = (1.0f - R.voice_effect * speech_level) * R.volume;

    // 2. Magnitudes.
    for (int j = 0; j <= a; ++j) {
        in[j] = bin_magnitude(X, j);
        gen[j] = bin_magnitude(G, j);
        ref[j] = j < S ? in[j] : gen[j];
    }

    // 3. Bin gains against the input and its neighbourhood, and against the level the preceding
    // window of w bins predicts. A floor level below 0 can make the bound negative: the gains are
    // held at 0.
    if (a >= 1) {
        float Q = 1.0f, Mg = 1.0f, D = 1.0f;
        const int h = w / 2;
        // The input's window sums and maxima do not depend on the gains: they are taken first, off
        // the gains' chain. The window's products A[i] ref[i] are kept in y as the gains change.
        alignas(16) float Pw[kSliceBins], Mw[kSliceBins], y[kSliceBins];
        input_windows(in, a, w, Pw, Mw);
        for (int j = 0; j < a; ++j) {
            const float P = j > 0 ? Pw[j - 1] : 1.0f, Mx = j > 0 ? Mw[j - 1] : 1.0f;
            const float bound = std::min(std::max({2.0f * in[j], Mx, Mg}), L);
            A[j] = std::clamp((bound + 1.0f) / (gen[j] + 1.0f), 0.0f, 1.0f);
            const float yj = A[j] * ref[j];
            y[j] = yj;
            D = std::max(std::min(D, Q), P);
            if (j >= h) {
                // A factor of exactly 1 leaves A[j - h] and its product as they are (x 1 is exact):
                // the branch keeps the window's sum off the factor's division.
                const float f = std::min(D / Q, 1.0f);
                if (f != 1.0f) {
                    A[j - h] *= f;
                    y[j - h] = A[j - h] * ref[j - h];
                }
            }
            // The window's products in order, y[j] last.
            Mg = 1.0f;
            float sq = 0.0f;
            for (int i = std::max(0, j + 1 - w); i < j; ++i) {
                sq += y[i];
                Mg = std::max(Mg, y[i]);
            }
            if (w >= 1) {
                const float last = h == 0 ? y[j] : yj;  // h = 0: the factor above may have changed it
                sq += last;
                Mg = std::max(Mg, last);
            }
            Q = 1.0f + sq;
        }
        if (a > h)
            for (int i = std::max(0, a - h); i <= a; ++i) A[i] = A[a - h - 1];
    }

    // 4. Gain.
    for (int j = 0; j < a; ++j) {
        const float g = (R.bin_array_b && Bg ? std::min(Bg[j] * A[j], 1.0f) : std::min(A[j], 1.0f)) * gain;
        gen[j] *= g;
        scale_bin(G, j, g);
    }

    // 5. Level curve: input over generated level in sliding windows of a / 16 bins, counted only
    // where enough bins rise above the floor.
    const int F = a / 16;
    for (int m = 0; m <= a; ++m) level[m] = 1.0f;
    if (a > 15) {
        double cnt = 0.0, x = 0.0, y = 0.0;
        auto weight = [&](int i) { return std::min(std::max(in[i] - b, 0.0f), 1.0f); };
        for (int i = 0; i < F; ++i) {
            const double o = weight(i);
            cnt += o;
            x += double(in[i]) * o;
            y += double(gen[i]) * o;
        }
        float last = 1.0f;
        int m0 = -1;
        for (int m = 1; m <= a - F; ++m) {
            const int add = m - 1 + F, rem = m - 1;
            const double oa = weight(add), orr = weight(rem);
            cnt += oa - orr;
            x += double(in[add]) * oa - double(in[rem]) * orr;
            y += double(gen[add]) * oa - double(gen[rem]) * orr;
            if (cnt > double(a / 32)) {
                level[m] = std::min(1.0f, float(std::max(x, 1.0) / std::max(y, 1.0)));
                if (m0 >= 0 && m - m0 > 1)
                    for (int i = m0 + 1; i < m; ++i)
                        level[i] = level[m0] + (level[m] - level[m0]) * float(i - m0) / float(m - m0);
                m0 = m;
                last = level[m];
            } else {
                level[m] = last;
            }
        }
        for (int m = std::max(a - F, 0); m <= a; ++m) level[m] = last;
    }

    // 6. Spread: the 33-tap triangular maximum. Where all 33 taps lie inside the curve, sixteen
    // and then four bins at a time in the lanes of SSE registers: each lane takes the same
    // products in the same order (the lane maximum picks as std::max does, NaN included), so
    // every bin gets the bits of the one-bin loop that the ends keep.
    auto spreadBin = [&](int m) {
        float v = 0.0f;
        for (int i = -std::min(16, m); i <= std::min(16, a - m); ++i) v = std::max(v, level[m + i] * kSpreadTaps[16 + i]);
        spread[m] = v;
    };
    int m = 0;
    for (; m <= a && m < 16; ++m) spreadBin(m);
    for (; m + 15 <= a - 16; m += 16) {
        __m128 v0 = _mm_setzero_ps(), v1 = v0, v2 = v0, v3 = v0;
        for (int i = -16; i <= 16; ++i) {
            const __m128 t = _mm_set1_ps(kSpreadTaps[16 + i]);
            const float* l = level + m + i;
            v0 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l), t), v0);
            v1 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l + 4), t), v1);
            v2 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l + 8), t), v2);
            v3 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l + 12), t), v3);
        }
        _mm_storeu_ps(spread + m, v0);
        _mm_storeu_ps(spread + m + 4, v1);
        _mm_storeu_ps(spread + m + 8, v2);
        _mm_storeu_ps(spread + m + 12, v3);
    }
    for (; m + 3 <= a - 16; m += 4) {
        __m128 v = _mm_setzero_ps();
        for (int i = -16; i <= 16; ++i)
            v = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(level + m + i), _mm_set1_ps(kSpreadTaps[16 + i])), v);
        _mm_storeu_ps(spread + m, v);
    }
    for (; m <= a; ++m) spreadBin(m);

    // 7. Apply.
    for (int j = 0; j <= a; ++j) {
        const float g = spread[std::min(a - F, std::max(0, j - a / 32))] * c;
        gen[j] *= g;
        scale_bin(G, j, g);
    }

    // 8. Hole gains, with a peak hold that halves from bin to bin in both directions.
    if (a >= 1) {
        hole_gains_of(in, gen, U, a, hole);
        if (a > 1) {
            // std::max({0.5 v, hole[j], hole[j + 1]}) as std::max(0.5 v, p) with p the pair's
            // std::max that passes over a first element that is not a number: the same value
            // (the first of the largest, those that are not numbers passed over), with one
            // maximum on the chain. The pairs take the values each step reads.
            alignas(16) float pair[kSliceBins + 4];
            first_of_largest_pairs(hole, hole + 1, a - 1, pair);
            float v = 0.0f;
            for (int j = 0; j <= a - 2; ++j) {
                v = std::max(0.5f * v, pair[j]);
                hole[j] = v;
            }
            first_of_largest_pairs(hole + 1, hole, a - 1, pair + 1);
            for (int j = a - 1; j >= 1; --j) {
                v = std::max(0.5f * v, pair[j]);
                hole[j] = v;
            }
        }
    }

    // 9. No more than the input holds around half the frequency.
    {
        alignas(16) float O[kSliceBins + 4];
        for (int j = 0; j < a; ++j) {
            const int lo = std::max(j / 2, 1) - 1, hi = std::min(j / 2 + 1, a - 1);
            float o = 1.0f;
            for (int i = lo; i <= hi; ++i) o = std::max(o, in[i]);
            O[j] = o;
        }
        int j = 0;
        for (; j + 4 <= a; j += 4) {
            const __m128 g = _mm_loadu_ps(gen + j);
            const __m128 pg =
                sse_lanes::Min(_mm_div_ps(_mm_load_ps(O + j), _mm_add_ps(g, _mm_set1_ps(1.0f))), _mm_loadu_ps(hole + j));
            _mm_storeu_ps(gen + j, _mm_mul_ps(g, pg));
            _mm_storeu_ps(G + 2 * j, _mm_mul_ps(_mm_loadu_ps(G + 2 * j), _mm_unpacklo_ps(pg, pg)));
            _mm_storeu_ps(G + 2 * j + 4, _mm_mul_ps(_mm_loadu_ps(G + 2 * j + 4), _mm_unpackhi_ps(pg, pg)));
        }
        for (; j < a; ++j) {
            const float pg = std::min(O[j] / (gen[j] + 1.0f), hole[j]);
            gen[j] *= pg;
            scale_bin(G, j, pg);
        }
    }

    // 10. Hole map.
    if (row)
        for (int j = 0; j < a; ++j) {
            if (R.full_hole_map) {
                row[j] = 1.0f;
                continue;
            }
            const float z = in[j] / std::max(b, 1.0f);
            row[j] = z >= 0.0f ? std::sqrt(std::max(1.0f - z, 0.0f)) : 1.0f;
        }

    // 11. Top.
    if (R.top_type == 1) {
        int f = 0;
        if (b > 0.0f)
            for (int j = a - 1; j >= 0; --j)
                if (in[j] > b) {
                    f = j;
                    break;
                }
        float& T = carry->top_state_f[d];
        if (f > 0) {
            if (R.slow_up) {
                if (T < float(f)) T += 1.0f;
                else if (T > float(f)) T -= 0.5f;
            } else {
                T = std::max(T - 0.4f, float(f));
            }
        }
        const float candidate = sample_rate / 1024.0f * T;
        if (candidate < slice_top[d] || slice_top[d] < 0.0f) slice_top[d] = candidate;
        const int Ti = int(T);
        int qb;
        if (R.stronger_flutter) qb = std::min(f, Ti);
        else qb = (R.flutter || Ti >= f) ? Ti : f;
        qb = std::clamp(qb, 0, a);
        if (top_slot) *top_slot = qb;
        for (int j = qb; j < a; ++j) G[2 * j] = G[2 * j + 1] = 0.0f;
    } else if (R.top_type == 0) {
        float m = 0.0f;
        for (int j = a - 1; j >= 0; --j) {
            m = std::max(m, in[j]);
            scale_bin(G, j, std::min(1.0f, m / std::max(gen[j], 1.0f)));
        }
    }
}
