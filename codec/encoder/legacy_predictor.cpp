#include "codec/encoder/legacy_predictor.h"

namespace {

// The smallest normal double, added to every divisor so that a silent history gives k = 0.
constexpr double kTiny = 2.2250738585072014e-308;

}  // namespace

template <size_t N>
LegacyPredictor<N>::LegacyPredictor() : windowed{}, autocorrelation{}, inverseLength(1.0 / double(N)) {
    for (size_t i = 0; i < N; ++i) {
        predictionError[i] = 0.0;
        for (size_t j = 0; j < N; ++j) coefficients[i][j] = 0.0;
    }
}

template <size_t N>
void LegacyPredictor<N>::Analyse(const History& history) {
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
    double s = 0.0;
    for (size_t j = 0; j <= order; ++j) s += history.samples[(p + N - j) % N] * coefficients[order][j];
    if (s > 1.5) return 1.5;
    return s > -1.5 ? s : -1.5;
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
    for (size_t i = 0; i < N; ++i) bytes[i] = ByteCode(history.samples[(p + i) % N]);
    LoadHistory(bytes, history);
}

template <size_t N>
void LegacyPredictor<N>::LoadHistory(const uint8_t* bytes, History& history) {
    for (size_t i = 0; i < N; ++i) history.samples[i] = (double(bytes[i]) - 128.0) * 0.0078125;
    history.writePos = 0;
}

template <size_t N>
void LegacyPredictor<N>::ClearHistory(History& history) {
    for (size_t i = 0; i < N; ++i) history.samples[i] = 0.0;
    history.writePos = 0;
}

template class LegacyPredictor<16>;
template class LegacyPredictor<6>;
