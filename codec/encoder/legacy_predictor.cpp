/*
 * Fits a linear predictor to the last N reconstructed samples of a channel, from scratch on each
 * call, and applies it to estimate the next one. Analyse turns the ring into windowed samples,
 * autocorrelation, and then errors and coefficients for orders 0 to N - 1; Predict runs it, picks
 * an order and filters the unwindowed samples. PredictPair repeats that arithmetic in two SSE2
 * lanes with scratch on the stack, so a changed operation or summing order in one must be mirrored
 * in the other. The byte functions carry a history through a reset, leaving it at its decoded
 * values.
 */
#include "codec/encoder/legacy_predictor.h"

#include <emmintrin.h>

namespace {

// The smallest normal double, added to every divisor so that a silent history gives k = 0.
constexpr double kTiny = 2.2250738585072014e-308;

}  // namespace

template <size_t N>
LegacyPredictor<N>::LegacyPredictor() : windowed{}, autocorrelation{}, inverseLength(1.0 / double(N)) {
    // Analyse never writes column 0 of coefficients, yet Predict multiplies by it, so the zero set
    // here is what makes the j = 0 term vanish.
    for (size_t i = 0; i < N; ++i) {
        predictionError[i] = 0.0;
        for (size_t j = 0; j < N; ++j) coefficients[i][j] = 0.0;
    }
}

template <size_t N>
void LegacyPredictor<N>::Analyse(const History& history) {
    // The oldest sample lands in windowed[0]: with N = 16 and a write position of 3, k = 0 reads
    // slot 3 and k = 15 reads slot 2.
    const uint64_t p = history.writePos;
    for (size_t k = 0; k < N; ++k) windowed[k] = history.samples[(p + k) % N];
    windowFilter.Apply(windowed);
    for (size_t i = 0; i < N; ++i) {
        double sum = 0.0;
        for (size_t j = 0; j + i < N; ++j) sum += windowed[j] * windowed[j + i];
        autocorrelation[i] = sum;
    }
    for (size_t i = 0; i < N; ++i) autocorrelation[i] *= inverseLength;

    // Levinson-Durbin over every order; k is neither limited nor the recursion cut short.
    predictionError[0] = autocorrelation[0];
    // Row m is built from row m - 1, which stays intact so that Predict can still choose the lower
    // order. With autocorrelation 1 and 0.5 at lags 0 and 1, order 1 gets k = 0.5 and an error of
    // 0.75.
    for (size_t m = 1; m < N; ++m) {
        double acc = 0.0;
        for (size_t j = 1; j < m; ++j) acc += coefficients[m - 1][j] * autocorrelation[m - j];
        const double k = (autocorrelation[m] - acc) / (predictionError[m - 1] + kTiny);
        coefficients[m][m] = k;
        for (size_t j = 1; j < m; ++j) coefficients[m][j] = coefficients[m - 1][j] - k * coefficients[m - 1][m - j];
        predictionError[m] = predictionError[m - 1] * (1.0 - k * k);
    }
}

template <size_t N>
double LegacyPredictor<N>::Predict(const History& history) {
    Analyse(history);
    // Order 0 has no coefficient but the zero one, so if no higher order lowers the error the
    // prediction is 0.
    size_t order = 0;
    double e = predictionError[0];
    for (size_t i = 1; i < N; ++i) {
        if (e > predictionError[i]) {  // only a strictly smaller error: the lowest order wins ties
            order = i;
            e = predictionError[i];
        }
    }
    // Term j meets the j-th most recent sample; j = 0 is the oldest with coefficient 0.
    const uint64_t p = history.writePos;
    // N is added before j is subtracted because the index is unsigned; for N = 6 a wrapped value
    // would name the wrong slot. Position 0 with j = 1 gives slot 5.
    double s = 0.0;
    for (size_t j = 0; j <= order; ++j) s += history.samples[(p + N - j) % N] * coefficients[order][j];
    if (s > 1.5) return 1.5;
    return s > -1.5 ? s : -1.5;
}

template <size_t N>
void LegacyPredictor<N>::PredictPair(const History& ha, const History& hb, double* out) const {
    alignas(16) double w[N][2];
    alignas(16) double r[N][2];
    alignas(16) double e[N][2];
    // Left uninitialised, and column 0 stays unwritten, so the loops that read it have to start at
    // j = 1.
    alignas(16) double a[N][N][2];
    const uint64_t pa = ha.writePos, pb = hb.writePos;
    for (size_t k = 0; k < N; ++k) {
        // _mm_set_pd takes the high lane first, which puts ha in lane 0 and hb in lane 1, the
        // order of out.
        const __m128d x = _mm_set_pd(hb.samples[(pb + k) % N], ha.samples[(pa + k) % N]);
        _mm_store_pd(w[k], _mm_mul_pd(x, _mm_set1_pd(windowFilter.window[k])));
    }
    const __m128d inverse = _mm_set1_pd(inverseLength);
    for (size_t i = 0; i < N; ++i) {
        __m128d sum = _mm_setzero_pd();
        for (size_t j = 0; j + i < N; ++j) sum = _mm_add_pd(sum, _mm_mul_pd(_mm_load_pd(w[j]), _mm_load_pd(w[j + i])));
        _mm_store_pd(r[i], _mm_mul_pd(sum, inverse));
    }
    const __m128d tiny = _mm_set1_pd(kTiny);
    const __m128d one = _mm_set1_pd(1.0);
    _mm_store_pd(e[0], _mm_load_pd(r[0]));
    for (size_t m = 1; m < N; ++m) {
        __m128d acc = _mm_setzero_pd();
        for (size_t j = 1; j < m; ++j) acc = _mm_add_pd(acc, _mm_mul_pd(_mm_load_pd(a[m - 1][j]), _mm_load_pd(r[m - j])));
        const __m128d em = _mm_load_pd(e[m - 1]);
        const __m128d k = _mm_div_pd(_mm_sub_pd(_mm_load_pd(r[m]), acc), _mm_add_pd(em, tiny));
        _mm_store_pd(a[m][m], k);
        for (size_t j = 1; j < m; ++j)
            _mm_store_pd(a[m][j], _mm_sub_pd(_mm_load_pd(a[m - 1][j]), _mm_mul_pd(k, _mm_load_pd(a[m - 1][m - j]))));
        _mm_store_pd(e[m], _mm_mul_pd(em, _mm_sub_pd(one, _mm_mul_pd(k, k))));
    }
    const History* h[2] = {&ha, &hb};
    // The two histories may settle on different orders, so selection and filtering go lane by
    // lane.
    for (int lane = 0; lane < 2; ++lane) {
        size_t order = 0;
        double best = e[0][lane];
        for (size_t i = 1; i < N; ++i)
            if (best > e[i][lane]) {
                order = i;
                best = e[i][lane];
            }
        // The j = 0 term (coefficient 0) adds nothing to a sum that starts at 0.0.
        const uint64_t p = h[lane]->writePos;
        double s = 0.0;
        for (size_t j = 1; j <= order; ++j) s += h[lane]->samples[(p + N - j) % N] * a[order][j][lane];
        out[lane] = s > 1.5 ? 1.5 : (s > -1.5 ? s : -1.5);
    }
}

template <size_t N>
uint8_t LegacyPredictor<N>::ByteCode(double x) {
    if (x >= 1.0) return 255;
    if (x <= -1.0) return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(x * 128.0 + 128.0));
}

template <size_t N>
void LegacyPredictor<N>::StoreHistory(uint8_t* bytes, History& history) {
    const uint64_t p = history.writePos;
    // All N codes are taken before LoadHistory overwrites the ring they come from.
    for (size_t i = 0; i < N; ++i) bytes[i] = ByteCode(history.samples[(p + i) % N]);
    LoadHistory(bytes, history);
}

template <size_t N>
void LegacyPredictor<N>::LoadHistory(const uint8_t* bytes, History& history) {
    // The factor is 1/128, so byte 255 returns as 0.9921875 and a sample of 1.0 does not survive a
    // store unchanged.
    for (size_t i = 0; i < N; ++i) history.samples[i] = (double(bytes[i]) - 128.0) * 0.0078125;
    history.writePos = 0;
}

template <size_t N>
void LegacyPredictor<N>::ClearHistory(History& history) {
    for (size_t i = 0; i < N; ++i) history.samples[i] = 0.0;
    history.writePos = 0;
}

// The member bodies are visible only here; another N needs an instantiation here, its extern line
// and a wider static_assert in the header.
template class LegacyPredictor<16>;
template class LegacyPredictor<6>;
