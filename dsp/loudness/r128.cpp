#include "dsp/loudness/r128.h"

#include <cmath>

namespace {
double loudness_of(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare > 1e-20 ? meanSquare : 1e-20); }
double power_of(double lufs) { return std::pow(10.0, (lufs + 0.691) / 10.0); }
}  // namespace

R128::R128() { Reset(); }

void R128::Reset() {
    for (auto& h : histogram_) h.store(0, std::memory_order_relaxed);
    for (double& p : powers_) p = 0.0;
    powerIndex_ = powerCount_ = 0;
    nextBin_ = 0;
    gatedSum_ = gatedCount_ = 0.0;
    integrated_ = -99.0f;
    momentary.store(-99.0f);
    shortTerm3s.store(-99.0f);
    shortTerm10s.store(-99.0f);
    shortTerm30s.store(-99.0f);
}

float R128::WindowLoudness(int blocks) const {
    if (powerCount_ < blocks) return -99.0f;
    double sum = 0.0;
    for (int k = 1; k <= blocks; ++k) sum += powers_[(powerIndex_ - k + 300) % 300];
    return static_cast<float>(loudness_of(sum / blocks));
}

void R128::AddBlockPower(double meanSquare) {
    if (!std::isfinite(meanSquare) || meanSquare < 0.0) meanSquare = 0.0;
    powers_[powerIndex_] = meanSquare;
    powerIndex_ = (powerIndex_ + 1) % 300;
    if (powerCount_ < 300) ++powerCount_;
    const float m = WindowLoudness(4);
    momentary.store(m, std::memory_order_relaxed);
    shortTerm3s.store(WindowLoudness(30), std::memory_order_relaxed);
    shortTerm10s.store(WindowLoudness(100), std::memory_order_relaxed);
    shortTerm30s.store(WindowLoudness(300), std::memory_order_relaxed);
    if (m > kLowest) {
        int bin = static_cast<int>((m - kLowest) / kBinWidth);
        if (bin >= kBins) bin = kBins - 1;
        histogram_[bin].fetch_add(1, std::memory_order_relaxed);
    }
}

float R128::UpdateIntegrated(int binsThisCall) {
    if (TakeResetRequest()) {
        // Only the integration starts afresh: the short-term powers belong to the collect loop.
        for (auto& h : histogram_) h.store(0, std::memory_order_relaxed);
        nextBin_ = 0;
        gatedSum_ = gatedCount_ = 0.0;
        integrated_ = -99.0f;
    }
    if (binsThisCall < 1) binsThisCall = 1;
    // Walks the histogram in slices so one call stays short; a full pass restarts the sums.
    for (int n = 0; n < binsThisCall; ++n) {
        if (nextBin_ >= kBins) {
            // Pass complete: relative gate 10 LU below the ungated mean.
            if (gatedCount_ > 0.0) {
                const double ungated = loudness_of(gatedSum_ / gatedCount_);
                const double gate = ungated - 10.0;
                double sum = 0.0, count = 0.0;
                for (int b = 0; b < kBins; ++b) {
                    const double lufs = kLowest + (b + 0.5) * kBinWidth;
                    if (lufs < gate) continue;
                    const double c = histogram_[b].load(std::memory_order_relaxed);
                    sum += c * power_of(lufs);
                    count += c;
                }
                integrated_ = count > 0.0 ? static_cast<float>(loudness_of(sum / count)) : -99.0f;
            }
            nextBin_ = 0;
            gatedSum_ = gatedCount_ = 0.0;
        }
        const double c = histogram_[nextBin_].load(std::memory_order_relaxed);
        if (c > 0.0) {
            gatedSum_ += c * power_of(kLowest + (nextBin_ + 0.5) * kBinWidth);
            gatedCount_ += c;
        }
        ++nextBin_;
    }
    return integrated_;
}

void gui_reset_loudness_meter(R128* meter) {
    if (meter) meter->RequestReset();
}
