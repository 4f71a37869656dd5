/*
 * Derives the windows and gain curves of a frame geometry and caches them in a set. SetFrame
 * updates the context and configures its main set; a SpectralContext is configured by its own
 * call. Both Configure functions leave early when the cached geometry matches, let build_shapes
 * prepare two shapes in scratch runs 0 and 1, mix these into window and analysis, and derive the
 * tail gains from the two. The geometry keys are stored last, so a build that returns early is
 * tried again at the next call.
 */
#include "dsp/kernels/chain_windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "dsp/kernels/hann_window.h"
#include "platform/aligned.h"
#include "platform/assert_log.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"

namespace {

constexpr int kChainArrays = 22;  // arrays of N, besides the three pair arrays and flat_window
constexpr double kPi = 3.14159265358979323846;

struct OrderConstants {
    double t;
    float h;
    double J;
    double v;
    float o;
    double u;
};

// The columns depend on each other: h = t * t / 2, u = t / 1000, o = sqrt(t / 40) and v = 3 * o,
// so a new t needs four more changes. Order 9 shows it: t = 0.1 gives h = 0.005, u = 0.0001, o =
// 0.05 and v = 0.15. J is set on its own.
OrderConstants chain_constants(int order) {
    if (order <= 6) return {0.3, 0.045f, 0.5, 0.25980762113533157, 0.08660254f, 0.0003};
    switch (order) {
    case 7: return {0.25, 0.03125f, 0.5, 0.23717082451262844, 0.07905694f, 0.00025};
    case 8: return {0.2, 0.02f, 0.5, 0.21213203435596426, 0.07071068f, 0.0002};
    case 9: return {0.1, 0.005f, 0.35, 0.15, 0.05f, 0.0001};
    case 10: return {0.05, 0.00125f, 0.15, 0.10606601717798213, 0.03535534f, 0.00005};
    case 11: return {0.0375, 0.000703125f, 0.05, 0.09185586535436917, 0.030618623f, 0.0000375};
    default: return {0.025, 0.0003125f, 0.033, 0.075, 0.025f, 0.000025};
    }
}

// From order 8 up t equals the value in chain_constants; below that it stays at 0.2 where the main
// set goes to 0.25 and 0.3.
void spectral_constants(int order, double& t, float& h) {
    if (order <= 8) t = 0.2;
    else if (order == 9) t = 0.1;
    else if (order == 10) t = 0.05;
    else if (order == 11) t = 0.0375;
    else t = 0.025;
    h = static_cast<float>(t * t / 2.0);
}

// The frame windows W0 (synthesis shape) and W1 (taper), shaped and normalised; g and e as
// named in the builders below. Runs 0 and 1 stay claimed (the caller releases them).
struct Shapes {
    float* w0 = nullptr;
    float* w1 = nullptr;
    float g = 0.0f;
    float e = 1.0f;
};

// Three cases. Up to 50 % overlap the edges of W0 already add up to 1.0, so g = 0 and e = 1. At
// exactly 75 % the squared window sums to 1.5 over four frames, which e = 2/3 brings back to 1.0.
// Other overlaps above 50 % are reshaped and normalised to the same 1.5 first. On false the caller
// must still release what was claimed.
bool build_shapes(ScratchPool* pool, int N, int O, const float* flat, Shapes& s) {
    const int H = N / 2;
    const int a = std::min(O, H);
    const bool half = 2 * O > N;
    const int hop = N - O;
    make_hann_window(const_cast<float*>(flat), N, a, false);
    s.w0 = claimbigf(pool, 0);
    s.w1 = claimbigf(pool, 1);
    if (!s.w0 || !s.w1) return false;
    make_hann_window(s.w0, N, a, half);
    make_tapered_window(s.w1, N, a);
    if (half && N != 4 * hop) {
        const float r = static_cast<float>(O) / static_cast<float>(N);
        float p = 1.0f;
        if (r <= 0.6767784f) {
            // p climbs from 0 at r = 0.5 to 1 at r = 0.6767784 and stays there. At p = 0 the
            // product below is the flat window alone, at p = 1 the squared window raised to q, so
            // the shape changes without a jump. For N = 1024 and O = 640, r = 0.625 and p is about
            // 0.80.
            p = static_cast<float>(0.5 * (1.0 - std::cos(8.88568 * (2.0 * r - 1.0))));
            s.g = 0.001f * p;
        } else {
            s.g = 0.001f;
        }
        const float q = std::pow(2.0f * r - 0.5f, p);
        for (int i = 0; i < N; ++i) s.w0[i] = std::pow(std::pow(s.w0[i], q), p) * std::pow(flat[i], 1.0f - p);
        float* D = claimbigf(pool, 2);
        if (D) {
            for (int l = 0; l < N; ++l) {
                double sum = 0.0;
                // Up to four frames overlap when N <= 4 * hop, and a sample may lie in the first
                // or the last of them, hence three hops either way.
                for (int k = -3; k <= 3; ++k) {
                    const int idx = l + k * hop;
                    if (idx >= 0 && idx < N) sum += s.w0[idx];
                }
                D[l] = static_cast<float>(1.5 / sum);
            }
            for (int l = 0; l < N; ++l) {
                // Only W0 decides the overlap-add sum, because analysis divides by the window made
                // from W1; the root merely shares the correction between the two sides.
                s.w1[l] *= std::sqrt(D[l]);
                s.w0[l] *= D[l];
            }
            releasebigf(pool, 2);
        }
        s.e = 2.0f / 3.0f;
    } else if (half) {
        s.g = 0.001f;
        s.e = 2.0f / 3.0f;
    } else {
        s.g = 0.0f;
        s.e = 1.0f;
    }
    return true;
}

void release_shapes(ScratchPool* pool, const Shapes& s) {
    if (s.w0) releasebigf(pool, 0);
    if (s.w1) releasebigf(pool, 1);
}

// Tail gains of the last R samples: the reciprocal of the partial overlap-add sum there.
template <class F>
void tail_gains(const float* window, const float* analysis, int N, int O, int R, F store) {
    const bool half = 2 * O > N;
    const int hop = N - O;
    for (int i = 0; i < N; ++i) {
        if (i < N - R) {
            store(i, -1.0);
            continue;
        }
        // The window products are positive, so P cannot be negative and the -1.0 above is free to
        // mark samples outside the tail. With more than half overlap, the shifted products of the
        // same frame stand for the neighbours that also cover sample i.
        double P = double(window[i]) * analysis[i];
        if (half) {
            if (i + hop < N) P += double(window[i + hop]) * analysis[i + hop];
            if (i + 2 * hop < N) P += double(window[i + 2 * hop]) * analysis[i + 2 * hop];
        }
        store(i, P);
    }
}

bool geometry_ok(const ChainContext* c, int capacity) {
    // overlap < frameSize keeps the hop at 1 or more, tail <= frameSize keeps N - R from going
    // negative, and the capacity limit keeps the loops inside the arrays.
    return c && c->frameSize >= 4 && c->frameSize <= capacity && c->overlap >= 0 && c->overlap < c->frameSize &&
           c->tail >= 0 && c->tail <= c->frameSize;
}

}  // namespace

void ChainContext::SetFrame(bool longFade) {
    hop = frameSize - overlap;
    halfOverlap = frameSize / 2 < overlap ? 1 : 0;
    if (chainWindows) Configure(chainWindows, this, longFade);
}

void ChainContext::Configure(ChainWindows* set, ChainContext* c, bool longFade) {
    if (!set || !c) return;
    const int N = c->frameSize, O = c->overlap, R = c->tail, order = c->fftOrder;
    // A fresh set holds -1 in its keys, which no accepted geometry can match, so its first build
    // always runs.
    if (windows_built_for(*set, N, O, R, order, longFade)) return;
    auto* pool = static_cast<ScratchPool*>(c->scratchPool);
    if (!geometry_ok(c, set->capacity) || !pool) {
        assert_log(false, "ChainContext::Configure: frame geometry");
        return;
    }
    const OrderConstants k = chain_constants(order);
    const int H = N / 2;
    const bool half = 2 * O > N;
    Shapes s;
    if (!build_shapes(pool, N, O, set->flat_window, s)) {
        release_shapes(pool, s);
        return;
    }
    double S = 0.0;
    for (int j = 0; j < N; ++j) {
        // The second half mirrors the first: with N = 8, j = 6 reads i = 1. The arrays made from w
        // alone are therefore symmetric.
        const int i = j < H ? j : N - 1 - j;
        const bool second = j >= H;
        const float W0 = s.w0[i], W1 = s.w1[i];
        // g acts as a floor under the taper, which keeps the division in analysis moderate at the
        // frame edges.
        const float w = (1.0f - s.g) * W1 + s.g;
        const float w2 = 0.96f * W1 + 0.04f;
        // A bounded reciprocal: 1.0 at w = 1 and at most 1 / t as w goes to 0, so 20 for t = 0.05.
        // The other inverse curves use the same form with another constant.
        const float E = static_cast<float>(1.0 / (double(w) * (1.0 - k.t) + k.t));
        const float recip = 1.0f / std::max(w, 1e-10f);
        set->inverse_pairs[2 * j] = set->inverse_pairs[2 * j + 1] = E;
        set->soft_pairs[2 * j] = set->soft_pairs[2 * j + 1] = 1.0f / E;
        set->window_pairs[2 * j] = set->window_pairs[2 * j + 1] = w;
        set->window[j] = w;
        // w cancels in window x analysis, leaving W0 * e, the part that was made to sum to 1.0.
        set->analysis[j] = W0 / w * s.e;
        set->inverse[j] = E;
        set->inverse_j[j] = static_cast<float>(1.0 / (double(w) * (1.0 - k.J) + k.J));
        // The second half uses the far smaller u and so follows the true reciprocal much longer:
        // at order 10 the bound there is 20,000 instead of 20.
        set->inverse_split[j] = second ? static_cast<float>(1.0 / (double(w) * (1.0 - k.u) + k.u)) : E;
        set->narrow_over_wide[j] = w / w2;
        set->wide_over_narrow[j] = w2 / w;
        set->soft[j] = 1.0f / E;
        set->reciprocal[j] = recip;
        set->reciprocal_eps[j] = 1.0f / (0.9999f * w + 0.0001f);
        set->window_faded[j] = w;
        set->reciprocal_faded[j] = recip;
        set->wide[j] = w2;
        set->window_clamped[j] = 1.0f / recip;
        set->wide_inverse[j] = static_cast<float>(1.0 / (double(w2) * (1.0 - k.t) + k.t));
        set->wide_inverse_v[j] = static_cast<float>(1.0 / (double(w2) * (1.0 - k.v) + k.v));
        set->wide_reciprocal[j] = 1.0f / std::max(w2, 1e-10f);
        if (second) {
            // Lifts small window values but keeps 0 and 1 in place: with o = 0.05, w = 0.05
            // becomes about 0.51.
            const float ow = w / ((1.0f - k.o) * w + k.o);
            set->output_window[j] = ow;
            S += double(ow) * ow;
        } else {
            set->output_window[j] = 1.0f;
        }
    }
    // The first half of output_window is 1.0 throughout, so it adds H to the sum of squares
    // without being summed.
    set->output_rms = static_cast<float>(std::sqrt((H + S) / N));
    set->output_tail_rms = H > 0 ? static_cast<float>(std::sqrt(S / H)) : 0.0f;
    release_shapes(pool, s);
    double sum = 0.0;
    for (int i = 0; i < N; ++i) sum += set->window[i];
    set->window_sum = static_cast<float>(sum);
    set->floor = static_cast<float>(k.t);

    // Edge fade of the faded window and reciprocal.
    uint32_t length, offset;
    double slope;
    if (order <= 9) {
        length = longFade ? 32 : 16;
        offset = longFade ? 16 : 4;
        slope = longFade ? 1.0 / 16 : 1.0 / 12;
    } else if (order == 10) {
        length = longFade ? 48 : 24;
        offset = longFade ? 24 : 6;
        slope = longFade ? 1.0 / 24 : 1.0 / 18;
    } else {
        length = longFade ? 64 : 32;
        offset = longFade ? 32 : 8;
        slope = longFade ? 1.0 / 32 : 1.0 / 24;
    }
    // Both keys are needed: the long fade up to order 9 and the short one from order 11 share
    // length 32 but have offsets 16 and 8. The slope is 1 / (length - offset) in each case and
    // needs no key.
    if (length != set->fade_length || offset != set->fade_offset) {
        for (uint32_t i = 0; i < length; ++i) {
            // The fade holds 1.0 up to offset, then falls along a half cosine towards 0 at length.
            // With length 24 and offset 6, i = 15 gives x = 0.5 and a fade of 0.5.
            const double x = std::clamp((double(i) - double(offset)) * slope, 0.0, 1.0);
            set->fade[i] = static_cast<float>(0.5 * (1.0 + std::cos(kPi * x)));
        }
        set->fade_length = length;
        set->fade_offset = offset;
    }
    const int L = std::min<int>(static_cast<int>(length), H);
    for (float* X : {set->window_faded, set->reciprocal_faded}) {
        // The outermost samples take the value half a frame away, near the middle of the window,
        // and return to their own value over L samples. L is at most H, so the two edges never
        // meet.
        for (int i = 0; i < L; ++i) X[i] = X[H + i] * set->fade[i] + X[i] * (1.0f - set->fade[i]);
        for (int i = 0; i < L; ++i)
            X[N - 1 - i] = X[H - 1 - i] * set->fade[i] + X[N - 1 - i] * (1.0f - set->fade[i]);
    }
    // Zero for the outer 32 samples at both ends, hence zero throughout when N <= 64.
    for (int i = 0; i < N; ++i) set->inverse_inner[i] = (i >= 32 && i < N - 32) ? set->inverse[i] : 0.0f;

    const float hp = half ? k.h / (s.g + 1.0f) : k.h;
    tail_gains(set->window, set->analysis, N, O, R, [&](int i, double P) {
        if (P < 0.0) {
            set->tail_exact[i] = set->tail_h[i] = set->tail_t[i] = 1.0f;
            return;
        }
        // tail_exact grows without a bound as P falls, while the other two give 1.0 at P = 1 and
        // stop at (1 + c) / c for their constant c: with t = 0.05, tail_t reaches 21 at most.
        set->tail_exact[i] = static_cast<float>(1.0 / P);
        set->tail_h[i] = static_cast<float>((double(hp) + 1.0) / (P + hp));
        set->tail_t[i] = static_cast<float>((k.t + 1.0) / (P + k.t));
    });
    set->cached_n = N;
    set->cached_o = O;
    set->cached_r = R;
    set->cached_order = order;
    set->cached_long_fade = longFade ? 1 : 0;
}

// For one geometry window and analysis come out as in the main set, since build_shapes ignores the
// order; inverse and tail use the constants of spectral_constants. Frame geometry and scratch pool
// come from the context, capacity and arrays from this set.
void SpectralContext::Configure(SpectralContext* set, ChainContext* c, bool longFade) {
    if (!set || !c) return;
    const int N = c->frameSize, O = c->overlap, R = c->tail, order = c->fftOrder;
    if (windows_built_for(*set, N, O, R, order, longFade)) return;
    auto* pool = static_cast<ScratchPool*>(c->scratchPool);
    if (!geometry_ok(c, set->capacity) || !pool) {
        assert_log(false, "SpectralContext::Configure: frame geometry");
        return;
    }
    double t;
    float h;
    spectral_constants(order, t, h);
    const int H = N / 2;
    const bool half = 2 * O > N;
    Shapes s;
    if (!build_shapes(pool, N, O, set->flat_window, s)) {
        release_shapes(pool, s);
        return;
    }
    for (int j = 0; j < N; ++j) {
        const int i = j < H ? j : N - 1 - j;
        const float w = (1.0f - s.g) * s.w1[i] + s.g;
        set->window[j] = w;
        set->analysis[j] = s.w0[i] / w * s.e;
        set->inverse[j] = static_cast<float>(1.0 / (double(w) * (1.0 - t) + t));
    }
    release_shapes(pool, s);
    double sum = 0.0;
    for (int i = 0; i < N; ++i) sum += set->window[i];
    set->window_sum = static_cast<float>(sum);
    set->floor = static_cast<float>(t);
    const float hp = half ? h / (s.g + 1.0f) : h;
    tail_gains(set->window, set->analysis, N, O, R, [&](int i, double P) {
        set->tail[i] = P < 0.0 ? 1.0f : static_cast<float>((double(hp) + 1.0) / (P + hp));
    });
    set->cached_n = N;
    set->cached_o = O;
    set->cached_r = R;
    set->cached_order = order;
    set->cached_long_fade = longFade ? 1 : 0;
}

ChainWindows* alloc_chain_windows(int32_t max_n) {
    if (max_n < 4) return nullptr;
    auto set = std::make_unique<ChainWindows>();
    const size_t n = static_cast<size_t>(max_n);
    const size_t floats = n * (3 * 2 + kChainArrays + 1);
    set->storage = static_cast<float*>(aligned_alloc_zeroed(floats * sizeof(float), 64));
    if (!set->storage) return nullptr;
    float* p = set->storage;
    auto take = [&p](size_t count) {
        float* r = p;
        p += count;
        return r;
    };
    set->capacity = max_n;
    set->inverse_pairs = take(2 * n);
    set->soft_pairs = take(2 * n);
    set->window_pairs = take(2 * n);
    // The length of this list must equal kChainArrays, because take does not check the end of the
    // block. With the three pair arrays and flat_window it makes 29 * n floats, or 118,784 for
    // max_n = 4096.
    for (float** a : {&set->window, &set->analysis, &set->inverse, &set->inverse_j, &set->inverse_split,
                      &set->narrow_over_wide, &set->wide_over_narrow, &set->soft, &set->reciprocal,
                      &set->reciprocal_eps, &set->window_faded, &set->reciprocal_faded, &set->wide,
                      &set->window_clamped, &set->wide_inverse, &set->wide_inverse_v, &set->wide_reciprocal,
                      &set->inverse_inner, &set->tail_exact, &set->tail_h, &set->tail_t, &set->output_window})
        *a = take(n);
    set->flat_window = take(n);
    return set.release();
}

// The struct has no destructor that frees storage, so a plain delete would leak the arrays.
void free_chain_windows(ChainWindows* set) {
    if (!set) return;
    aligned_free(set->storage);
    delete set;
}

SpectralContext* alloc_spectral_context(int32_t max_n) {
    if (max_n < 4) return nullptr;
    auto set = std::make_unique<SpectralContext>();
    const size_t n = static_cast<size_t>(max_n);
    set->storage = static_cast<float*>(aligned_alloc_zeroed(5 * n * sizeof(float), 64));
    if (!set->storage) return nullptr;
    set->capacity = max_n;
    set->window = set->storage;
    set->analysis = set->storage + n;
    set->inverse = set->storage + 2 * n;
    set->tail = set->storage + 3 * n;
    set->flat_window = set->storage + 4 * n;
    return set.release();
}

void free_spectral_context(SpectralContext* set) {
    if (!set) return;
    aligned_free(set->storage);
    delete set;
}
