#pragma once
// The legacy encoder's backward-adaptive predictor (stream format 0): before every sample it
// windows the last N reconstructed samples of the channel, takes their autocorrelation, runs the
// Levinson-Durbin recursion over every order and predicts with the order of the smallest error.
// N = 16 for channels 0 and 1, N = 6 for the side signal. Everything is double precision with the
// sums in increasing index order, as a receiver of the legacy stream computes it.
//
// The history is the caller's (the encoder state's `PredictionHistory`): of its slots only the
// first N are used; the write position names the slot of the next sample, which is also the
// oldest of the N. At a reset the 16-point histories travel as 16 bytes each, and the encoder
// continues from exactly what those bytes carry.
#include <cstddef>
#include <cstdint>

#include "codec/encoder/encoder_state.h"
#include "codec/encoder/hamming_window_filter.h"

template <size_t N>
class alignas(64) LegacyPredictor {
public:
    static_assert(N == 16 || N == 6);
    using History = PredictionHistory<double>;

    LegacyPredictor();

    // The prediction of the next sample, within [-1.5, 1.5]. The history is not changed.
    double Predict(const History& history);
    // Fills the windowed copy, the autocorrelation, the errors and the coefficients of every order.
    void Analyse(const History& history);
    // Predict of two independent histories at once (the two lanes of a vector register): every
    // operation of each lane is the one Predict makes, so out[0] and out[1] equal Predict of a and
    // of b bit for bit. The scratch members are not filled.
    void PredictPair(const History& a, const History& b, double* out) const;
    // Stores y at the write position and advances it modulo N.
    static void Push(History& history, double y) {
        history.samples[history.writePos] = y;
        history.writePos = history.writePos + 1 == N ? 0 : history.writePos + 1;
    }
    // Writes the N byte codes oldest first and reloads the history from them.
    static void StoreHistory(uint8_t* bytes, History& history);
    // Slot i = (byte i - 128) / 128, write position 0.
    static void LoadHistory(const uint8_t* bytes, History& history);
    // Samples 0 .. N-1 and the write position to 0.
    static void ClearHistory(History& history);
    // The byte code of one sample: 255 from 1 up, 0 from -1 down, else x * 128 + 128 truncated.
    static uint8_t ByteCode(double x);

    // The scratch of the last analysis, for inspection.
    const double* Autocorrelation() const { return autocorrelation; }
    const double* PredictionError() const { return predictionError; }
    const double* Coefficients(size_t order) const { return coefficients[order]; }
    const HammingWindowFilter<N>& WindowFilter() const { return windowFilter; }

private:
    alignas(64) double windowed[N];
    alignas(64) double autocorrelation[N];
    alignas(64) double predictionError[N];
    alignas(64) double coefficients[N][N];
    HammingWindowFilter<N> windowFilter;
    alignas(64) double inverseLength;
};

extern template class LegacyPredictor<16>;
extern template class LegacyPredictor<6>;
