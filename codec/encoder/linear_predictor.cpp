#include "codec/encoder/linear_predictor.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

struct TaperTable {
    double rows[kTaperRows][kTaperLength];
    TaperTable() {
        constexpr double kPi = 3.14159265358979323846;
        for (int k = 0; k <= 16; ++k) {
            double* rising = rows[2 * k];
            double* falling = rows[2 * k + 1];
            for (int j = 0; j < kTaperLength; ++j) rising[j] = falling[j] = 1.0;
            for (int n = 0; n < 2 * k; ++n) {
                const double w = 0.54 - 0.46 * std::cos(2.0 * kPi * n / (2 * k - 1));
                if (n < k)
                    rising[n] = w;
                else
                    falling[16 - k + (n - k)] = w;
            }
        }
    }
};

// The lower limit of the prediction error before its reciprocal is replaced by a large constant.
template <class T>
struct ErrorGuard;
template <>
struct ErrorGuard<double> {
    static constexpr double kLowest = DBL_MIN;
    static constexpr double kReciprocal = 0x1p1022;
};
template <>
struct ErrorGuard<float> {
    static constexpr float kLowest = 0x1p-114f;
    static constexpr float kReciprocal = 0x1p114f;
};

template <class T>
T guarded_reciprocal(T e) {
    return e > ErrorGuard<T>::kLowest ? T(1) / e : ErrorGuard<T>::kReciprocal;
}

// out[l] += x[n] * x[n - firstLag - l] for n = from .. to - 1 in increasing order, one lane per lag
// (groups of four lags in single precision, of two in double). x[n - L] must be readable (zero)
// for n < L. A lane holds lags from the highest of its group down (the order of a plain load),
// so that no lane is shuffled in the loop.
template <int groups>
inline void lag_sums(const float* x, int from, int to, int firstLag, float* out) {
    __m128 acc[groups];
    for (int g = 0; g < groups; ++g) {
        const float* o = out + 4 * g;
        acc[g] = _mm_setr_ps(o[3], o[2], o[1], o[0]);
    }
    for (int n = from; n < to; ++n) {
        const __m128 xn = _mm_set1_ps(x[n]);
        const float* past = x + n - firstLag - 3;
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(xn, _mm_loadu_ps(past - 4 * g)));
    }
    for (int g = 0; g < groups; ++g) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, acc[g]);
        for (int l = 0; l < 4; ++l) out[4 * g + l] = lanes[3 - l];
    }
}

template <int groups>
inline void lag_sums(const double* x, int from, int to, int firstLag, double* out) {
    __m128d acc[groups];
    for (int g = 0; g < groups; ++g) acc[g] = _mm_setr_pd(out[2 * g + 1], out[2 * g]);
    for (int n = from; n < to; ++n) {
        const __m128d xn = _mm_set1_pd(x[n]);
        const double* past = x + n - firstLag - 1;
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) acc[g] = _mm_add_pd(acc[g], _mm_mul_pd(xn, _mm_loadu_pd(past - 2 * g)));
    }
    for (int g = 0; g < groups; ++g) {
        alignas(16) double lanes[2];
        _mm_store_pd(lanes, acc[g]);
        out[2 * g] = lanes[1];
        out[2 * g + 1] = lanes[0];
    }
}

// The edge sums of the single-precision long form, lags 0 to 11 in three groups of four: group g
// takes n = 4g .. 4g + 11, then n = 308 .. 319, in that order (the groups' sums run side by side).
inline void edge_sums(const float* x, float* out) {
    __m128 acc[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int j = 0; j < 12; ++j)
#pragma GCC unroll 3
        for (int g = 0; g < 3; ++g) {
            const int n = 4 * g + j;
            acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(_mm_set1_ps(x[n]), _mm_loadu_ps(x + n - 4 * g - 3)));
        }
    for (int n = 308; n < 320; ++n) {
        const __m128 xn = _mm_set1_ps(x[n]);
#pragma GCC unroll 3
        for (int g = 0; g < 3; ++g) acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(xn, _mm_loadu_ps(x + n - 4 * g - 3)));
    }
    for (int g = 0; g < 3; ++g) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, acc[g]);
        for (int l = 0; l < 4; ++l) out[4 * g + l] = lanes[3 - l];
    }
}

// The prediction sum a1 * y[-1] + a2 * y[-2] + ..., in that order, over the ring.
template <class T, int History, int Order>
T prediction_sum(const T* a, const PredictionHistory<T>& history) {
    T s = T(0);
    uint64_t pos = history.writePos;
    for (int i = 1; i <= Order; ++i) {
        pos = pos == 0 ? uint64_t(History) - 1 : pos - 1;
        s = s + a[i] * history.samples[pos];
    }
    return s;
}

}  // namespace

const double (&predictor_taper_table())[kTaperRows][kTaperLength] {
    static const TaperTable table;
    return table.rows;
}

template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::Init() {
    std::memset(window_, 0, sizeof window_);
    std::memset(coefficients_, 0, sizeof coefficients_);
    std::memset(runningSums_, 0, sizeof runningSums_);
    ForgetFillingSums();
    limit_ = T(1.5);
    byteScale_ = 128;
    const auto& table = predictor_taper_table();
    for (int i = 0; i < kTaperRows; ++i)
        for (int j = 0; j < kTaperLength; ++j) taper_[i][j] = T(table[i][j]);
}

template <class T, int H, int P, int S, int K, bool R>
int LinearPredictor<T, H, P, S, K, R>::TaperLength(uint64_t count) {
    if (K != 0) return K;
    const uint64_t n = std::min<uint64_t>(count, H);
    const uint64_t m = std::min<uint64_t>(n - uint64_t(S), 16);  // unsigned: a short history gives 16
    return int(m / 2) + S / 2;
}

// x[H - N + j] = the N newest samples, oldest first, for the window positions from .. to - 1;
// positions before H - N are zero.
template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::Fill(const PredictionHistory<T>& history, int from, int to, uint64_t count) {
    T* x = window_ + kPad;
    const int n = int(std::min<uint64_t>(count, H));
    const int firstSample = H - n;
    for (int i = from; i < std::min(to, firstSample); ++i) x[i] = T(0);
    // Window position i holds ring slot (writePos - H + i) mod H.
    int at = std::max(from, firstSample);
    uint64_t slot = history.writePos + uint64_t(at);  // both below H
    if (slot >= uint64_t(H)) slot -= uint64_t(H);
    while (at < to) {
        const int run = std::min<int>(to - at, int(uint64_t(H) - slot));
        std::memcpy(x + at, history.samples + slot, sizeof(T) * size_t(run));
        at += run;
        slot = 0;
    }
}

// The rising taper over the N oldest positions of the window, then the falling one over its end.
template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::ApplyTaper(int n, int k) {
    T* x = window_ + kPad;
    const T* rising = taper_[2 * k];
    const T* falling = taper_[2 * k + 1];
    for (int j = 0; j < k && H - n + j < H; ++j) x[H - n + j] *= rising[j];
    for (int j = kTaperLength - k; j < kTaperLength; ++j) x[H - kTaperLength + j] *= falling[j];
}

// The sums start at the window's first sample: before it every product is 0 x 0 = +0, and
// adding +0 to a sum that is still +0 leaves it +0, so skipping them changes no bit.
template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::FullAutocorrelation(T* r, int from) const {
    constexpr int lanes = std::is_same_v<T, float> ? 4 : 2;
    for (int L = 0; L < kLags; ++L) r[L] = T(0);
    lag_sums<kLags / lanes>(window_ + kPad, from, H, 0, r);
}

template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::ForgetFillingSums() {
    for (T& v : fillingSums_) v = T(0);
    fillingTerms_ = 0;
    fillingHistory_ = nullptr;
    fillingWritten_ = 0;
}

// The sums of FullAutocorrelation, the same additions in the same order, without taking the
// older terms again on every call: until the history is full no sample leaves it, so a sample
// outside the falling taper's K newest keeps its window value (the rising taper over the K
// oldest is fixed to the same samples), and the sums over those samples' terms grow by one term
// per new sample. They are kept and continued; the newest K terms are added afresh each time.
// Anything but the same history with at most one sample more since the last call (a cleared or
// reloaded history, another one) starts them over.
template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::FillingAutocorrelation(const PredictionHistory<T>& history, int n,
                                                               bool continued, T* r) {
    // Only the running form keeps filling sums (the others have room for none).
    if constexpr (R) {
        constexpr int lanes = std::is_same_v<T, float> ? 4 : 2;
        const T* x = window_ + kPad;
        const int first = H - n;
        const int stable = std::max(0, n - K);
        const uint64_t count = history.written;
        if (!continued || fillingHistory_ != &history || count < fillingWritten_ || count > fillingWritten_ + 1 ||
            fillingTerms_ > stable) {
            ForgetFillingSums();
            fillingHistory_ = &history;
        }
        fillingWritten_ = count;
        lag_sums<kLags / lanes>(x, first + fillingTerms_, first + stable, 0, fillingSums_);
        fillingTerms_ = stable;
        for (int L = 0; L < kLags; ++L) r[L] = fillingSums_[L];
        lag_sums<kLags / lanes>(x, first + stable, H, 0, r);
    }
}

// Levinson-Durbin to order P: each reflection coefficient from the sum a1 r[m-1] + ... taken in
// increasing j, subtracted from r[m] and times the guarded reciprocal of the error.
template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::Levinson(const T* r) {
    T* a = coefficients_;
    T k = r[1] * guarded_reciprocal(r[0]);
    a[1] = k;
    T e = (T(1) - k * k) * r[0];
    for (int m = 2; m <= P; ++m) {
        T s = T(0);
        for (int j = 1; j < m; ++j) s = s + a[j] * r[m - j];
        k = (r[m] - s) * guarded_reciprocal(e);
        // a_j - k a_(m-j) from the previous order's values: the pairs (j, m - j) in place.
        for (int j = 1, i = m - 1; j <= i; ++j, --i) {
            const T aj = a[j], ai = a[i];
            a[j] = aj - k * ai;
            if (i != j) a[i] = ai - k * aj;
        }
        a[m] = k;
        e = e * (T(1) - k * k);
    }
}

template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::Analyse(PredictionHistory<T>& history) {
    const uint64_t count = history.written;
    const int n = int(std::min<uint64_t>(count, H));
    alignas(16) T r[kLags + 4];
    if constexpr (!R) {
        Fill(history, 0, H, count);
        ApplyTaper(n, TaperLength(count));
        FullAutocorrelation(r, H - n);
    } else {
        // The single-precision long form: the window's middle moves by one sample per call, so
        // its part of each lag is a running sum; only the edges are read again.
        static_assert(H == 320 && kLags == 12);
        T* x = window_ + kPad;
        const bool continued = history.dirty;
        history.dirty = history.dirty || count < uint64_t(H);
        if (n < H || history.dirty) {
            Fill(history, 0, H, count);
        } else {
            Fill(history, 0, 21, count);
            Fill(history, 296, H, count);
        }
        ApplyTaper(n, K);
        if (count < uint64_t(H)) {
            FillingAutocorrelation(history, n, continued, r);
            history.dirty = true;
        } else {
            if (history.dirty)
                for (int L = 0; L < 12; ++L) {
                    double m = 0.0;
                    for (int i = 12 + 4 * (L / 4); i <= 307; ++i) m += double(x[i] * x[i - L]);
                    runningSums_[L] = m;
                }
            alignas(16) T edge[12];
            edge_sums(x, edge);
            for (int L = 0; L < 12; ++L) {
                const int first = 4 * (L / 4);
                r[L] = T(double(edge[L]) + runningSums_[L]);
                // The window moves by one sample before the next call.
                runningSums_[L] += double(T(x[308] * x[308 - L] - x[12 + first] * x[12 + first - L]));
            }
            // A sum that overflowed (a history that held not-a-number) is taken afresh from the
            // window next time, so the prediction recovers once the value has left it.
            bool finite = true;
            for (int L = 0; L < 12; ++L) finite = finite && std::isfinite(runningSums_[L]);
            history.dirty = !finite;
        }
    }
    Levinson(r);
}

template <class T, int H, int P, int S, int K, bool R>
T LinearPredictor<T, H, P, S, K, R>::Predict(PredictionHistory<T>& history) {
    Analyse(history);
    T s = prediction_sum<T, H, P>(coefficients_, history);
    if constexpr (std::is_same_v<T, float>) {
        if (std::fabs(s) > 3.0f) {
            const float b = history.lastPredictions[0];
            const float c = 2.0f * b - history.lastPredictions[1];
            s = b * c < 0.0f ? 0.0f : (std::fabs(b) < std::fabs(c) ? b : c);
        }
        history.lastPredictions[1] = history.lastPredictions[0];
    }
    // Not-a-number (a history that overflowed) predicts 0, so the stream recovers.
    s = s > limit_ ? limit_ : (s < -limit_ ? -limit_ : (s == s ? s : T(0)));
    if constexpr (std::is_same_v<T, float>) history.lastPredictions[0] = s;
    return s;
}

template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::Clear(PredictionHistory<T>& history) {
    std::memset(window_, 0, sizeof window_);
    std::memset(coefficients_, 0, sizeof coefficients_);
    std::memset(runningSums_, 0, sizeof runningSums_);
    ForgetFillingSums();
    std::fill(history.samples, history.samples + H, T(0));
    history.writePos = S;
    history.written = S;
    history.dirty = false;
    if constexpr (std::is_same_v<T, float>) history.lastPredictions[0] = history.lastPredictions[1] = 0.0f;
}

template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::SaveState(PredictionHistory<T>& history, uint8_t* bytes) {
    const T scale = T(byteScale_);
    for (int i = 0; i < S; ++i) {
        const T y = history.samples[(history.writePos + uint64_t(H) - uint64_t(S) + uint64_t(i)) % uint64_t(H)];
        const T v = y * scale + T(128.5);
        bytes[i] = v >= T(255) ? 255 : (v > T(0) ? uint8_t(v) : 0);  // not-a-number gives 0
    }
    LoadState(bytes, history);
}

template <class T, int H, int P, int S, int K, bool R>
void LinearPredictor<T, H, P, S, K, R>::LoadState(const uint8_t* bytes, PredictionHistory<T>& history) {
    Clear(history);
    const T scale = T(byteScale_);
    for (int i = 0; i < S; ++i) history.samples[i] = (T(bytes[i]) - T(128)) / scale;
    history.writePos = S;
    history.written = S;
    if constexpr (std::is_same_v<T, float>) {
        history.lastPredictions[0] = history.samples[S - 1];
        history.lastPredictions[1] = history.samples[S - 2];
    }
    history.dirty = false;
}

template class LinearPredictor<double, 128, 15, 16, 0, false>;
template class LinearPredictor<double, 64, 5, 6, 0, false>;
template class LinearPredictor<float, 320, 11, 12, 8, true>;
template class LinearPredictor<float, 32, 3, 4, 4, false>;
