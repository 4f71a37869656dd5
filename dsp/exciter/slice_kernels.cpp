// Slice kernels of the generator: the static curve with peak suppression, the
// short-time loop of 1,024-point transforms, the reference-guided gains of one transform and the
// weighted magnitude lists.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "dsp/exciter/exciter_blocks.h"
#include "dsp/exciter/magnitude_lists.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

inline float bin_magnitude(const float* X, int k) { return std::sqrt(X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]); }

// Bin of frequency f for the curve: 2 f n / rate, or 1 below half a bin (not rounded).
inline double curve_bin(double f, int n, double rate) {
    const double v = rate > 0.0 ? 2.0 * f * n / rate : 0.0;
    return v >= 0.5 ? v : 1.0;
}

inline double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Quadratic blend from a to b over [lo, hi).
inline double blend(double i, double lo, double hi, double a, double b) {
    const double K = clamp01((i - lo) / (hi - lo));
    return a * (1.0 - K * K) + b * K * K;
}

// Scales a magnitude list's entries 0 .. 512 by v (a value that is not a number becomes 0), sorts
// them when asked and returns the largest.
float scale_list(float* row, float v, bool sort) {
    float top = 0.0f;
    for (int k = 0; k <= kSliceBins; ++k) {
        float x = v * row[k];
        if (std::isnan(x)) x = 0.0f;
        row[k] = x;
        top = std::max(top, x);
    }
    if (sort) std::sort(row, row + kSliceBins + 1, std::greater<float>());
    row[kMagnitudeCountEntry] = float(kSliceBins);
    return top;
}

// |X|^2 of the four bins from X (eight floats), re re + im im.
inline __m128 powers4(const float* X) {
    const __m128 a = _mm_loadu_ps(X), b = _mm_loadu_ps(X + 4);
    const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
}

// |X| of the four bins from X (eight floats), as bin_magnitude computes each.
inline __m128 magnitudes4(const float* X) { return _mm_sqrt_ps(powers4(X)); }

// Both floats of the four bins from X (eight floats) times x.
inline void scale_pairs4(float* X, __m128 x) {
    _mm_storeu_ps(X, _mm_mul_ps(_mm_loadu_ps(X), _mm_unpacklo_ps(x, x)));
    _mm_storeu_ps(X + 4, _mm_mul_ps(_mm_loadu_ps(X + 4), _mm_unpackhi_ps(x, x)));
}

// V[L] = sqrt(L) x the sum over m = 1 .. u - L of |M_L[m] - M_L[m - 1]|, L = 1 .. 39, where
// M_L[m] is the maximum of P[m .. m + L - 1]. All 39 scales at once: the maxima of bin m are
// row m of T (T[m][L] = max(P[m], T[m + 1][L - 1]), built from the top bin down, four scales
// per step), and the 39 sums run side by side, each over ascending m exactly as a sum of its
// own would (a scale whose window passes the top adds 0, which leaves a sum as it is).
void RoughnessByScale(const float* P, int u, float* T, float* V) {
    constexpr int W = kSliceScaleRowFloats;
    const __m128 empty = _mm_set1_ps(-INFINITY);
    float* top = T + size_t(u) * W;
    for (int L = 0; L < W; L += 4) _mm_storeu_ps(top + L, empty);
    for (int m = u - 1; m >= 0; --m) {
        float* row = T + size_t(m) * W;
        const float* next = row + W;
        const __m128 p = _mm_set1_ps(P[m]);
        row[0] = -INFINITY;
        for (int L = 1; L < kRoughnessScales; L += 4) _mm_storeu_ps(row + L, _mm_max_ps(p, _mm_loadu_ps(next + L - 1)));
    }
    constexpr int G = kRoughnessScales / 4;  // the groups of scales 0 .. 39
    constexpr int H = G / 2;                   // groups per sweep (their sums stay in registers)
    __m128 sum[G];
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int g0 = 0; g0 < G; g0 += H) {
        __m128 acc[H], lane[H];
        for (int i = 0; i < H; ++i) {
            acc[i] = _mm_setzero_ps();
            const float l = float(4 * (g0 + i));
            lane[i] = _mm_setr_ps(l, l + 1.0f, l + 2.0f, l + 3.0f);
        }
        // Scale L counts while m + L - 1 < u, that is L < u - m + 1: every scale up to bin
        // u - kRoughnessScales + 1, where no lane needs its mask.
        const int all_count = std::clamp(u - kRoughnessScales + 2, 1, std::max(u, 1));
        for (int m = 1; m < all_count; ++m) {
            const float* row = T + size_t(m) * W + 4 * g0;
            const float* prev = row - W;
            for (int i = 0; i < H; ++i) {
                const __m128 d = _mm_andnot_ps(sign, _mm_sub_ps(_mm_loadu_ps(row + 4 * i), _mm_loadu_ps(prev + 4 * i)));
                acc[i] = _mm_add_ps(acc[i], d);
            }
        }
        for (int m = all_count; m < u; ++m) {
            const float* row = T + size_t(m) * W + 4 * g0;
            const float* prev = row - W;
            const __m128 limit = _mm_set1_ps(float(u - m + 1));
            for (int i = 0; i < H; ++i) {
                const __m128 d = _mm_andnot_ps(sign, _mm_sub_ps(_mm_loadu_ps(row + 4 * i), _mm_loadu_ps(prev + 4 * i)));
                acc[i] = _mm_add_ps(acc[i], _mm_and_ps(d, _mm_cmplt_ps(lane[i], limit)));
            }
        }
        for (int i = 0; i < H; ++i) sum[g0 + i] = acc[i];
    }
    float s[4 * G];
    for (int g = 0; g < G; ++g) _mm_storeu_ps(s + 4 * g, sum[g]);
    for (int L = 1; L < kRoughnessScales; ++L) V[L] = std::sqrt(float(L)) * s[L];
}

// Mu[k] = max(1, U[lo .. k - 1]) and Mr[k] = max(1, R[lo .. k - 1]) over the windows
// lo = max(k - j, 0) of k = 0 .. n - 1, from blocks of j bins: the maximum from the window's first
// bin to the end of its block (Su, Sr) and the running maximum from the next block's start (one
// block when the window starts a block). Mu[k] then becomes max(2 U_k, Mu[k]).
void WindowMaxima(const float* U, const float* R, int n, int j, float* Su, float* Sr, float* Mu, float* Mr) {
    if (j <= 0) {
        for (int k = 0; k < n; ++k) Mu[k] = std::max(2.0f * U[k], 1.0f), Mr[k] = 1.0f;
        return;
    }
    for (int b0 = 0; b0 < n; b0 += j) {
        const int e = std::min(b0 + j, n) - 1;
        Su[e] = U[e];
        Sr[e] = R[e];
        for (int x = e - 1; x >= b0; --x) {
            Su[x] = std::max(U[x], Su[x + 1]);
            Sr[x] = std::max(R[x], Sr[x + 1]);
        }
    }
    float bu = 1.0f, br = 1.0f;
    int in_block = 0;
    Mu[0] = std::max(2.0f * U[0], 1.0f);
    Mr[0] = 1.0f;
    for (int k = 1; k < n; ++k) {
        const int x = k - 1;
        bu = in_block == 0 ? U[x] : std::max(bu, U[x]);
        br = in_block == 0 ? R[x] : std::max(br, R[x]);
        in_block = in_block + 1 == j ? 0 : in_block + 1;
        float hu = bu, hr = br;
        if (k > j && in_block != 0) {
            const int lo = k - j;
            hu = std::max(Su[lo], bu);
            hr = std::max(Sr[lo], br);
        }
        Mu[k] = std::max(std::max(2.0f * U[k], 1.0f), hu);
        Mr[k] = std::max(1.0f, hr);
    }
}

// g1[k] = min((min(Mu[k], cap) + 1) / (1 + T[k]), 1), four bins at a time: each first gain
// before its window's R g1 is looked at.
void FirstGains(const float* T, const float* Mu, int n, float cap, float* g1) {
    const __m128 one = _mm_set1_ps(1.0f), vcap = _mm_set1_ps(cap);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 m = _mm_min_ps(_mm_loadu_ps(Mu + k), vcap);
        const __m128 q = _mm_div_ps(_mm_add_ps(m, one), _mm_add_ps(one, _mm_loadu_ps(T + k)));
        _mm_storeu_ps(g1 + k, _mm_min_ps(q, one));
    }
    for (; k < n; ++k) g1[k] = std::min((std::min(Mu[k], cap) + 1.0f) / (1.0f + T[k]), 1.0f);
}

// max(1, R[x] g1[x] for x = lo .. k - 1), four products at a time.
float WindowProductMax(const float* R, const float* g1, int lo, int k) {
    __m128 m = _mm_set1_ps(1.0f);
    int x = lo;
    for (; x + 4 <= k; x += 4) m = _mm_max_ps(m, _mm_mul_ps(_mm_loadu_ps(R + x), _mm_loadu_ps(g1 + x)));
    float s[4];
    _mm_storeu_ps(s, m);
    float G = std::max(std::max(s[0], s[1]), std::max(s[2], s[3]));
    for (; x < k; ++x) G = std::max(G, R[x] * g1[x]);
    return G;
}

// x[t] = a[t] wt window[t] over one frame, four samples at a time.
void windowed(float* x, const float* a, float wt, const float* window) {
    const __m128 w4 = _mm_set1_ps(wt);
    for (int t = 0; t < kSliceFrame; t += 4)
        _mm_storeu_ps(x + t, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + t), w4), _mm_loadu_ps(window + t)));
}

// One frame back into the output: o[t] += x[t] window[t] wt for t < added, o[t] = x[t] window[t] wt
// from there on (added is a multiple of 4).
void overlap_add(float* o, const float* x, const float* window, float wt, int added) {
    const __m128 w4 = _mm_set1_ps(wt);
    int t = 0;
    for (; t < added; t += 4) {
        const __m128 y = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(x + t), _mm_loadu_ps(window + t)), w4);
        _mm_storeu_ps(o + t, _mm_add_ps(_mm_loadu_ps(o + t), y));
    }
    for (; t < kSliceFrame; t += 4)
        _mm_storeu_ps(o + t, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(x + t), _mm_loadu_ps(window + t)), w4));
}

}  // namespace

SliceChannelState::SliceChannelState() {
    std::fill(std::begin(curve_key), std::end(curve_key), NAN);
}

void HighInYourFace::SliceKernel(float* X, int c, int b, int n) {
    if (c < 0 || c > 1) return;
    SliceKernelOn(slice[c], slice_settings.channel[c], X, b, n);
}

void HighInYourFace::SliceKernelOn(SliceChannelState& st, const SliceChannelSettings& cs, float* X, int b, int n) {
    if (!X || n < 1 || n > kSliceMaxBins || b > kSliceMaxOrder) return;

    // 1. Static curve.
    const float key[11] = {float(b),           float(n),           rate,
                           cs.curve_level[0],  cs.curve_level[1],  cs.curve_level[2],
                           cs.curve_level[3],  cs.curve_freq[0],   cs.curve_freq[1],
                           cs.curve_freq[2],   cs.curve_freq[3]};
    if (!std::equal(key, key + 11, st.curve_key)) {
        std::copy(key, key + 11, st.curve_key);
        double B[4];
        B[0] = std::max(curve_bin(cs.curve_freq[0], n, rate), 1.0);
        for (int i = 1; i < 4; ++i) B[i] = std::max(curve_bin(cs.curve_freq[i], n, rate), B[i - 1] + 1.0);
        for (int i = 0; i < 4; ++i) st.breakpoints[i] = float(B[i]);
        double L[4];
        for (int i = 0; i < 4; ++i) L[i] = cs.curve_level[i];
        for (int i = 0; i <= n; ++i) {
            double v;
            if (i < B[0]) v = L[0];
            else if (i < B[1]) v = blend(i, B[0], B[1], L[0], L[1]);
            else if (i < B[2]) v = blend(i, B[1], B[2], L[1], L[2]);
            else if (i < B[3]) v = blend(i, B[2], B[3], L[2], L[3]);
            else v = L[3];
            st.curve[2 * i] = st.curve[2 * i + 1] = float(v);
        }
    }

    // 2. Curve alone.
    if (!cs.peak_suppress) {
        for (int i = 0; i < 2 * (n + 1); ++i) X[i] *= st.curve[i];
        return;
    }

    // 3. Peak suppression: each bin against the kernel-weighted mean of its neighbours.
    float* m = st.magnitude;
    float* s = st.suppression;
    for (int i = 0; i <= n; ++i) m[i] = bin_magnitude(X, i);

    const int shift = 14 - b;
    const int l = shift <= 0 ? 256 : (shift >= 9 ? 0 : 256 >> shift);
    const int w = l + 4;
    float* K = st.kernel + kSlicePeakHalfWidth;  // K[u] for u = -w .. w
    if (w != st.kernel_half_width) {
        st.kernel_half_width = w;
        for (int u = -w; u <= w; ++u) K[u] = float(std::sqrt((std::cos(u * kPi / (l + 5)) + 1.0) * 0.5));
        K[0] = 0.0f;
        if (b > 9) {
            K[1] *= 0.25f;
            K[-1] *= 0.25f;
            K[2] *= 0.5f;
            K[-2] *= 0.5f;
        } else {
            K[1] *= 0.5f;
            K[-1] *= 0.5f;
        }
    }
    const float ratio = cs.peak_ratio;
    for (int i = 0; i <= n; ++i) {
        const int lo = std::max(i - w, 0), hi = std::min(i + w, n);
        float num = 0.0f, den = 0.0f;
        for (int x = lo; x <= hi; ++x) {
            num += K[x - i] * m[x];
            den += K[x - i];
        }
        const float a = (den > 0.0f ? num / den : 0.0f) + 1.0f;
        s[i] = std::min(a * ratio / (m[i] + 1.0f), 1.0f);
    }
    // The gain may rise by 1 per 350 Hz, in both directions.
    const float q = rate > 0.0f ? rate / (700.0f * float(n)) : 1.0f;
    float v = 1.0f;
    for (int i = 0; i <= n; ++i) {
        const float old = s[i];
        s[i] = std::min(s[i], v);
        v = std::min(v + q, old);
    }
    v = 1.0f;
    for (int i = n; i >= 0; --i) {
        const float old = s[i];
        s[i] = std::min(s[i], v);
        v = std::min(v + q, old);
    }
    const double F = curve_bin(cs.peak_mix_start_hz, n, rate);
    const double E = std::max(curve_bin(cs.peak_mix_end_hz, n, rate), F + 1.0);
    for (int i = 0; i <= n; ++i) {
        const double H = clamp01((i - F) / (E - F));
        const double mix = cs.peak_mix_low * (1.0 - H * H) + cs.peak_mix_high * H * H;
        const float g = float(st.curve[2 * i] + double(s[i]) * s[i] * mix);
        X[2 * i] *= g;
        X[2 * i + 1] *= g;
    }
}

float HighInYourFace::WeightBins(const float* A, const float* B, float* out, bool sort, float v) {
    if (!A || !B || !out) return 0.0f;
    complex_magnitude_sum(A, B, out, kSliceBins, false);
    return scale_list(out, v, sort);
}

bool HighInYourFace::InHistoryRange(int start) const {
    const int L = frame_size, P = history_margin;
    return start >= P / 2 && start <= std::min(L - P / 2 - 512, L - 1280);
}

void HighInYourFace::Tonality(const float* A, int c) {
    SliceChannelState& st = slice[c];
    SliceTonality& t = carry->tonality[c];
    float* G = st.sorted;
    sort_magnitudes(A, G, kSliceBins, true);

    // Knee: the list position with the steepest fall over 16 positions.
    int best = 32;
    float best_ratio = -1.0f;
    for (int k = 32; k <= 495; ++k) {
        const float r = G[k] / std::max(G[k + 16], 1e-4f);
        if (r > best_ratio) {
            best_ratio = r;
            best = k;
        }
    }
    const int H = best - 4;
    const int q = H > 488 ? 32 : std::min(H + 32, 512);
    const float ref = slice_settings.tonality_reference;
    const float level = std::clamp(2.0f * (ref - G[q] / std::max(G[0], 1.0f)) / ref, 0.0f, 1.0f);
    t.knee_level = 0.99f * t.knee_level + 0.01f * level;
    const int p = (H > 169 && H <= 488) ? H : 510;
    if (p != 510 && t.previous != 510) t.drift = 0.999f * t.drift + 0.001f * float(std::abs(p - t.previous));
    t.mean = 0.999f * t.mean + (p != 510 ? 0.001f * float(p) : 0.51f);
    t.previous = p;
    const float steep = p == 510 ? 1.0f : std::min(std::max(G[p], 1e-4f) / std::max(G[p + 16], 1e-4f), 50.0f);
    t.ratio = 0.99f * t.ratio + 0.01f * steep;

    float f = 1.0f;
    if (slice_settings.tonality_enabled) {
        const float J = t.knee_level;
        const float mj = J > 0.75f ? 1.0f : std::fmax(2.0f * J - 0.5f, 0.0f);
        const float drift = std::clamp(512.0f * t.drift / (t.mean + 1.0f) - 1.5f, 0.0f, 1.0f);
        const float steepness = t.ratio <= 3.6f ? std::fmax((t.ratio - 1.8f) * 0.5555556f, 0.0f) : 1.0f;
        f = mj * drift * steepness;
        // fmax above passes a not-a-number through only when both are; the product carries any.
        if (std::isnan(J) || std::isnan(t.drift) || std::isnan(t.mean) || std::isnan(t.ratio)) f = NAN;
    }
    if (!std::isfinite(f) || std::fabs(f) > 4e27f) f = 1.0f;
    t.factor = f;
    // A state that went non-finite (a reference of 0, a runaway input) starts over.
    if (!std::isfinite(t.knee_level)) t.knee_level = 0.0f;
    if (!std::isfinite(t.drift)) t.drift = 0.0f;
    if (!std::isfinite(t.mean)) t.mean = 512.0f;
    if (!std::isfinite(t.ratio)) t.ratio = 1.0f;
}

void HighInYourFace::SliceStep(float* A, float* B, const float* a, const float* b, const float* window,
                               const float* weights, const float* levels, float* out, int length, int c,
                               bool second_pass, int first_slot) {
    const FftSpec* plan = fft_specs[9];
    if (!A || !B || !a || !b || !window || !out || c < 0 || c > 1 || length < kSliceFrame || !plan) return;
    SliceChannelState& st = slice[c];
    const SliceSettings& ss = slice_settings;
    const bool band_mode = ss.band_step_mode != 0, sort = ss.sort_spectra != 0;
    SpectrumHistory* hist = history_on ? history : nullptr;
    int written = 0;

    for (int i = 0, s = 0; s <= length - kSliceFrame; ++i, s += kSliceHop) {
        const float wt = weights ? weights[i] : 1.0f;
        const float v = levels ? levels[i] : 1.0f;
        // 1. Windowed transforms of both inputs.
        windowed(A, a + s, wt, window);
        windowed(B, b + s, wt, window);
        fft_forward_inplace(plan, A, nullptr);
        fft_forward_inplace(plan, B, nullptr);
        const bool keep = hist && InHistoryRange(s);
        const int slot = (first_slot + written) & (SpectrumHistory::kSlots - 1);

        if (!second_pass) {
            // 2. Tonality, history, spectral step.
            if (band_mode) Tonality(A, c);
            if (keep) {
                float* row = hist->input[c][slot];
                sort_magnitudes(A, row, kSliceBins, false);
                hist->peaks[c][slot] = scale_list(row, v, sort);
                if (sort) {
                    const int p = carry->tonality[c].previous;
                    hist->output[c][slot][p] = hist->output[c][slot][p + 1] = 10000.0f;
                }
                ++written;
            }
            if (band_mode) {
                // The band step against the frame's drop level (the sorted magnitude at the knee
                // of the tonality measure, 0 without one) and the tonality factor as level; its
                // hole map goes to the frame's row of the frame table.
                const int p = carry->tonality[c].previous;
                const float drop = p != 510 ? st.sorted[p] : 0.0f;
                level_state[c] = carry->tonality[c].factor;
                const int r = std::min(i, kGeneratorFrameRows - 1);
                BandStep(A, B, kSliceBins, bin_arrays_a[c], bin_arrays_b[c], drop, level_state[c],
                         frame_table[c][r], c, &frame_values[c][r]);
                row_count[c] = std::min(i + 1, kGeneratorFrameRows);
            } else {
                SliceSpectrum(A, B, kSliceBins, st.gain1, st.gain2, c);
            }
        } else if (band_mode) {
            // 3. The frame's hole map (its frame-table row) against the target density.
            const float* row = frame_table[c][std::min(i, kGeneratorFrameRows - 1)];
            float D = 0.0f;
            for (int k = 0; k < kSliceBins; ++k) D += row[k];
            const float T = std::max(float(kSliceBins) * ss.target_density, 1.0f);
            const float I = 2.0f * (D - T) / T;
            const float f = I >= 0.0f ? std::max(1.0f - I, 0.0f) : 1.0f;
            for (int k = 0; k < kSliceBins; ++k) {
                const float g = row[k] * f;
                B[2 * k] *= g;
                B[2 * k + 1] *= g;
            }
            if (keep) {
                hist->peaks[c][slot] =
                    std::max(hist->peaks[c][slot], WeightBins(A, B, hist->output[c][slot], sort, v));
                ++written;
            }
        }

        // 4. Back to samples, overlap-added: the first window whole, later ones 768 added, 256 set.
        fft_inverse_inplace(plan, B, nullptr);
        overlap_add(out + s, B, window, wt, i == 0 ? 0 : kSliceFrame - kSliceHop);
    }
    // 5. The slots are complete: publish the count (channel 0's is the history's).
    if (second_pass && hist) hist->written[c].store(first_slot + written, std::memory_order_release);
}

void HighInYourFace::SliceSpectrum(const float* A, float* B, int n, float* g1, float* g2, int c) {
    if (!A || !B || !g1 || !g2 || c < 0 || c > 1 || n < 1 || n > kSliceBins || !(rate > 0.0f)) return;
    SliceChannelState& st = slice[c];
    const SliceSettings& ss = slice_settings;
    float* P = st.power;
    float* U = st.input_mag;
    float* R = st.reference_mag;
    float* T = st.target_mag;

    // 1. Powers of the reference below the analysis limit (turned into half logarithms below).
    const int u = std::clamp(int(2.0f * float(n) * analysis_limit_hz / rate), 0, n);
    int k4 = 0;
    for (; k4 + 4 <= u; k4 += 4) _mm_storeu_ps(P + k4, powers4(A + 2 * k4));
    for (int k = k4; k < u; ++k) P[k] = A[2 * k] * A[2 * k] + A[2 * k + 1] * A[2 * k + 1];

    // 2. Roughness by scale: the total variation of log(max(1, sqrt(running maximum over L
    // bins))). The logarithm is monotonic, so the running maximum is taken over the logarithms
    // (one logarithm per bin instead of one per bin and scale).
    float* V = st.roughness;
    V[0] = 0.0f;
    for (int k = 0; k < u; ++k) P[k] = 0.5f * std::log(std::max(1.0f, P[k]));
    RoughnessByScale(P, u, st.scale_max, V);

    // 3. Dominant scale and the smoothing width.
    double num = 0.0, den = 0.0;
    for (int k = 2; k < kRoughnessScales; ++k) {
        const double r = std::max(double(V[k - 1]), 1e-6) / std::max(double(V[k]), 1e-6);
        if (r >= 1.0) {
            num += k * (r - 1.0) * (r - 1.0);
            den += (r - 1.0) * (r - 1.0);
        }
    }
    const double sigma = num / std::max(den, 1e-4);
    const int wide = int(std::max(0.0f, ss.smoothing_scale) * sigma + 0.5) + 1;
    const int limit = int(std::min(ss.smoothing_limit_hz, rate) / rate * 2.0f * float(n) + 0.5f);
    const int j = std::max(std::min(wide, limit), 0);
    const float cap = std::sqrt(float(std::max(j, 1))) * 1e12f;

    // 4. Magnitudes (Nyquist included), four bins at a time with the exact square root.
    k4 = 0;
    for (; k4 + 3 <= n; k4 += 4) {
        const __m128 mu = magnitudes4(A + 2 * k4), mt = magnitudes4(B + 2 * k4);
        _mm_storeu_ps(U + k4, mu);
        _mm_storeu_ps(T + k4, mt);
        const __m128 below = _mm_cmplt_ps(_mm_setr_ps(float(k4), float(k4 + 1), float(k4 + 2), float(k4 + 3)),
                                          _mm_set1_ps(float(u)));
        _mm_storeu_ps(R + k4, _mm_or_ps(_mm_and_ps(below, mu), _mm_andnot_ps(below, mt)));
    }
    for (int k = k4; k <= n; ++k) {
        U[k] = bin_magnitude(A, k);
        T[k] = bin_magnitude(B, k);
        R[k] = k < u ? U[k] : T[k];
    }

    // 5. Gains from the preceding bins, over the window [k - j, k) of each bin k. Sums slide
    // (prefix sums of U and R; a running sum of R g1 that follows each lowered g1). The maxima
    // of U and of R over each window come first (WindowMaxima), and with them every first gain
    // as it stands when the window's largest R g1 does not exceed max(2 U_k, h): g1 <= 1 puts
    // that maximum under the window's largest R, so only bins whose window holds an R above
    // max(2 U_k, h) look at R g1 itself (below the analysis limit R is U, and never).
    const int half_j = j / 2;
    float* Mu = st.window_max_u;
    float* Mr = st.window_max_r;
    WindowMaxima(U, R, n, j, P, st.block_max_r, Mu, Mr);
    FirstGains(T, Mu, n, cap, g1);
    double* pu = st.prefix_u;
    double* pr = st.prefix_r;
    pu[0] = pr[0] = 0.0;
    for (int k = 0; k < n; ++k) {
        pu[k + 1] = pu[k] + U[k];
        pr[k + 1] = pr[k] + R[k];
    }
    double rg_sum = 0.0;
    float z = 1.0f;
    for (int k = 0; k < n; ++k) {
        const int lo = std::max(k - j, 0);
        if (k >= 1) rg_sum += double(R[k - 1]) * g1[k - 1];
        if (k - 1 - j >= 0) rg_sum -= double(R[k - 1 - j]) * g1[k - 1 - j];
        if (Mr[k] > Mu[k]) {
            const float G = WindowProductMax(R, g1, lo, k);
            if (G > Mu[k]) g1[k] = std::min((std::min(G, cap) + 1.0f) / (1.0f + T[k]), 1.0f);
        }
        const float W = float(1.0 + rg_sum);
        const float Su = float(1.0 + (pu[k] - pu[lo]));
        g2[k] = W;  // turned into the second gain after the walk
        z = std::max(std::min(z, W), Su);
        if (k - half_j >= 0) {
            const int x = k - half_j;
            // With z >= W > 0 the factor min(z / W, 1) is 1 and g1 stays as it is: a branch, so
            // that the usual case keeps the division off the path of the running sum.
            if (!(z >= W && W > 0.0f)) {
                const float old = g1[x];
                g1[x] = old * std::min(z / W, 1.0f);
                // x stays in the window with its lowered gain.
                if (x < k) rg_sum += double(R[x]) * (double(g1[x]) - old);
            }
        }
    }
    // The second gains, from each bin's W and the reference over the window's lower half.
    for (int k = 0; k < n; ++k) {
        const int lo = std::max(k - j, 0);
        const int hlo = lo / 2, hhi = k / 2;
        const float Rh = float(1.0 + (pr[hhi] - pr[hlo]));
        const bool main_empty = lo >= k, half_empty = hlo >= hhi;
        const float W = g2[k];
        float a = half_empty ? 2.0f * W : 2.0f * W / Rh;
        a = std::min(a, 1.0f);
        g2[k] = a >= 0.75f ? 4.0f * a - 2.0f : 1.0f;
        if (main_empty && half_empty) g2[k] = 2.0f;
    }

    // 6. Scale (the Nyquist bin takes the gain of the bin below it).
    // Four bins at a time from here on; std::min(a, b) is _mm_min_ps(b, a) and std::max(a, b)
    // is _mm_max_ps(b, a) (the same choice for equal values, signed zeros and a not-a-number).
    const float scale = ss.limit_scale * (1.0f - ss.scale_reduction * reduction);
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), vscale = _mm_set1_ps(scale);
    k4 = 0;
    for (; k4 + 4 <= n; k4 += 4) {
        const __m128 x = _mm_mul_ps(_mm_min_ps(one, _mm_mul_ps(_mm_loadu_ps(g2 + k4), _mm_loadu_ps(g1 + k4))), vscale);
        _mm_storeu_ps(T + k4, _mm_mul_ps(_mm_loadu_ps(T + k4), x));
        scale_pairs4(B + 2 * k4, x);
    }
    for (int k = k4; k <= n; ++k) {
        const int e = std::min(k, n - 1);
        const float x = std::min(g2[e] * g1[e], 1.0f) * scale;
        T[k] *= x;
        B[2 * k] *= x;
        B[2 * k + 1] *= x;
    }

    // 7. Sub-octave limit: no more than the input holds around half the frequency, and only what
    // the input itself lacks. The maxima of the half-frequency windows go to P (free by now).
    float* Mh = P;
    for (int k = 0; k <= n; ++k) {
        const int lo = std::max(k / 2, 1) - 1, hi = std::min(k / 2 + 1, n - 1);
        float Mx = 1.0f;
        for (int x = lo; x <= hi; ++x) Mx = std::max(Mx, U[x]);
        Mh[k] = Mx;
    }
    k4 = 0;
    for (; k4 + 3 <= n; k4 += 4) {
        const __m128 t = _mm_add_ps(one, _mm_loadu_ps(T + k4));
        const __m128 a = _mm_div_ps(_mm_loadu_ps(Mh + k4), t);
        const __m128 b = _mm_div_ps(_mm_max_ps(zero, _mm_sub_ps(t, _mm_loadu_ps(U + k4))), t);
        scale_pairs4(B + 2 * k4, _mm_min_ps(b, a));
    }
    for (int k = k4; k <= n; ++k) {
        const float t = 1.0f + T[k];
        const float f = std::min(Mh[k] / t, std::max(t - U[k], 0.0f) / t);
        B[2 * k] *= f;
        B[2 * k + 1] *= f;
    }
}
