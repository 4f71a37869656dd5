#pragma once
// Loudness meter (EBU R128 figures) of the main framework's output: the collect loop adds the
// mean square of every 100 ms of output (AddBlockPower); the per-sample entry asks for the
// integrated loudness once per hop and reads the short-term figures.
//
// Integrated loudness: the 400 ms gating blocks (four 100 ms powers, 75 % overlap) are kept as
// a histogram of 0.1 LU bins from -70 to +5 LUFS; integration gates absolutely at -70 LUFS and
// relatively 10 LU below the mean of the blocks above the absolute gate.
//
// A reset asked for by the interface (a click on the integrated-loudness meter) is a request
// that the per-sample entry carries out at its next integration step, so the interface never
// touches the meter's sums while the audio threads add to them.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"

class R128 : public AlignedNew<R128> {
public:
    static constexpr int kBins = 750;
    static constexpr float kLowest = -70.0f;  // LUFS of bin 0
    static constexpr float kBinWidth = 0.1f;

    R128();
    // Collect loop: the mean square of the next 100 ms of K-weighted output (full scale 1.0).
    void AddBlockPower(double meanSquare);
    // Integrates up to binsThisCall bins of the histogram from where the last call stopped and
    // returns the integrated loudness (dB); -99 while no block passed the absolute gate.
    float UpdateIntegrated(int binsThisCall);
    // Collect loop: n frames of c channels (one plane of 25,088 floats per channel, 16-bit full
    // scale 32,768) at rate Hz. Rates above 64 kHz are halved by keeping every second sample
    // until they are not; the rest is K-weighted at its own rate (the filters are designed for
    // it, which measures as 48 kHz would), and every 100 ms of it becomes one AddBlockPower.
    // A mono signal counts as the left channel alone.
    void AddSamplesResampled(int rate, int c, int n, const float* planes);
    void Reset();

    // Any thread: asks the meter to start measuring afresh.
    void RequestReset() { resetRequested.store(1, std::memory_order_release); }
    // The integrating thread: true once per request; clears the request.
    bool TakeResetRequest() { return resetRequested.exchange(0, std::memory_order_acq_rel) != 0; }
    bool ResetPending() const { return resetRequested.load(std::memory_order_acquire) != 0; }

    // Short-term figures (LUFS; -99 before enough blocks): momentary 400 ms, 3 s, 10 s, 30 s.
    std::atomic<float> momentary{-99.0f};
    std::atomic<float> shortTerm3s{-99.0f};
    std::atomic<float> shortTerm10s{-99.0f};
    std::atomic<float> shortTerm30s{-99.0f};

private:
    std::atomic<uint8_t> resetRequested{0};
    // ---- K-weighting state of AddSamplesResampled (the collect thread) ------------------------
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
        double Run(int ch, double x);
    };
    Biquad shelf_, highpass_;
    int32_t feedRate_ = -1;     // rate the filters were designed for
    int32_t blockLength_ = 0;   // samples per 100 ms
    int32_t blockFill_ = 0;
    double blockSum_ = 0.0;
    // ---- end of the K-weighting state -------------------------------------------------------
    float WindowLoudness(int blocks) const;

    std::atomic<uint32_t> histogram_[kBins] = {};
    double powers_[300] = {};  // the last 30 s of 100 ms powers
    int32_t powerIndex_ = 0;
    int32_t powerCount_ = 0;
    // Running integration (the caller's thread).
    int32_t nextBin_ = 0;
    double gatedSum_ = 0.0;
    double gatedCount_ = 0.0;
    float integrated_ = -99.0f;
};

// Resets the loudness meter (a request its integrating thread carries out); nothing for a null
// meter.
void gui_reset_loudness_meter(R128* meter);
