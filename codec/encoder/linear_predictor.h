#pragma once
// The backward-adaptive linear predictors of the codec: before every sample the coefficients are
// recomputed from the reconstructed history (tapered window, autocorrelation, Levinson-Durbin), so
// a receiver holding the same history predicts the same value and no coefficient is sent.
//
//   form                     history  order  taper                      reset bytes
//   LongPredictor<double>    128      15     8 to 16, growing with it   16
//   ShortPredictor<double>   64       5      3 to 11, growing with it   6
//   LongPredictor<float>     320      11     8                          12
//   ShortPredictor<float>    32       3      4                          4
//
// The order of every addition is part of what a receiver must repeat: each sum is taken by one
// routine here, in the order its comment gives, and a receiver's model (the tests' decoder) runs
// these same classes. Products of the autocorrelation are summed per lag in increasing sample
// order (the lanes of a vector hold neighbouring lags, never parts of one sum).
//
// The single-precision long form keeps the middle part of its autocorrelation as running sums
// that move with the window; it relies on exactly one Push between two predictions.
//
// A predictor and its history belong to the thread that codes the channel.
#include <cstdint>

#include "codec/encoder/encoder_state.h"

// The taper table: row 2k holds the rising half of the Hamming window of length 2k followed by
// 16 - k ones, row 2k + 1 16 - k ones followed by the falling half (rows 0 and 1 all ones).
inline constexpr int kTaperRows = 34;
inline constexpr int kTaperLength = 16;
const double (&predictor_taper_table())[kTaperRows][kTaperLength];

template <class T, int History, int Order, int StateSize, int FixedTaper, bool Running>
class alignas(64) LinearPredictor {
public:
    static constexpr int kHistory = History;
    static constexpr int kOrder = Order;
    static constexpr int kStateBytes = StateSize;

    LinearPredictor() { Init(); }

    // Zeroes the predictor, sets the limit 1.5 and the byte scale 128, copies the taper table.
    void Init();
    // Recomputes the coefficients from the history.
    void Analyse(PredictionHistory<T>& history);
    // Analyse, then the prediction of the next sample: the coefficients' sum over the newest
    // samples (a1 with the newest first), held to +-1.5 (not-a-number to 0). The single-precision
    // forms replace a sum beyond +-3 by a value from their last two predictions first.
    T Predict(PredictionHistory<T>& history);
    // Appends a reconstructed sample.
    static void Push(PredictionHistory<T>& history, T y) {
        history.samples[history.writePos] = y;
        history.writePos = history.writePos + 1 == uint64_t(History) ? 0 : history.writePos + 1;
        ++history.written;
    }
    // Zeroes the analysis state and the ring; the write index and count become the state size.
    void Clear(PredictionHistory<T>& history);
    // The state size's newest samples as bytes (y * 128 + 128.5, truncated, within 0..255), and
    // the history reloaded from them at once, as a receiver reloads it.
    void SaveState(PredictionHistory<T>& history, uint8_t* bytes);
    void LoadState(const uint8_t* bytes, PredictionHistory<T>& history);

    // a1..ap of the last analysis (a1 at index 0).
    const T* Coefficients() const { return coefficients_ + 1; }
    // The taper length the double forms take for a history of count samples.
    static int TaperLength(uint64_t count);
    // The running sum of a lag (single-precision long form).
    double RunningSum(int lag) const { return runningSums_[lag]; }
    const T (&Taper() const)[kTaperRows][kTaperLength] { return taper_; }

private:
    static constexpr int kPad = 16;  // zeros in front of the window: x[n - L] for n < L
    static constexpr int kLags = Order + 1;

    void Fill(const PredictionHistory<T>& history, int from, int to, uint64_t count);
    void ApplyTaper(int n, int k);
    // The lag sums over window positions from .. H - 1; every position before from holds 0.
    void FullAutocorrelation(T* r, int from) const;
    // The lag sums of a filling history of n samples (single-precision long form).
    // continued: the history was left by the previous filling analysis (its flag still set).
    void FillingAutocorrelation(const PredictionHistory<T>& history, int n, bool continued, T* r);
    void ForgetFillingSums();
    void Levinson(const T* r);

    alignas(64) T window_[kPad + History + 4];
    T coefficients_[Order + 1];
    T limit_;
    int32_t byteScale_;
    double runningSums_[Running ? kLags : 1];
    // While the history fills (single-precision long form): the lag sums over its oldest
    // samples, which keep their window values until it is full, the samples they cover, and the
    // history and its count when they were taken.
    T fillingSums_[Running ? kLags : 1];
    int fillingTerms_;
    const PredictionHistory<T>* fillingHistory_;
    uint64_t fillingWritten_;
    T taper_[kTaperRows][kTaperLength];
};

template <class T>
class LongPredictor
    : public LinearPredictor<T, sizeof(T) == sizeof(double) ? 128 : 320, sizeof(T) == sizeof(double) ? 15 : 11,
                             sizeof(T) == sizeof(double) ? 16 : 12, sizeof(T) == sizeof(double) ? 0 : 8,
                             sizeof(T) != sizeof(double)> {};

template <class T>
class ShortPredictor
    : public LinearPredictor<T, sizeof(T) == sizeof(double) ? 64 : 32, sizeof(T) == sizeof(double) ? 5 : 3,
                             sizeof(T) == sizeof(double) ? 6 : 4, sizeof(T) == sizeof(double) ? 0 : 4, false> {};

extern template class LinearPredictor<double, 128, 15, 16, 0, false>;
extern template class LinearPredictor<double, 64, 5, 6, 0, false>;
extern template class LinearPredictor<float, 320, 11, 12, 8, true>;
extern template class LinearPredictor<float, 32, 3, 4, 4, false>;
