/*
 * Holds the setup, reset and meter side of the bass block; the frame step calls in here for its
 * meters and to bound its follower states. The restart flags link the meters to their reader: when
 * one is set, the next meter step overwrites the held values and clears it.
 */
#include "dsp/bass/vudadororeza.h"

#include <algorithm>
#include <cmath>
#include <cstring>


Vudadororeza::Vudadororeza(BassEffectSettings* s, int spectral)
    : time_domain(spectral ? 0 : 1), settings(s ? s : &own_settings_) {
    // Reset below leaves the embedded filters alone, so they are reset here. It also reads the
    // record through settings, which must already point to a live one.
    filters.Reset();
    Vudadororeza::Reset();
}

void Vudadororeza::RefreshRecordCopies() {
    showBoost.store(settings->on, std::memory_order_relaxed);
    effectMode.store(settings->place, std::memory_order_relaxed);
}

void Vudadororeza::Reset() {
    Audio::Reset();
    chain_gain = 1.0f;
    for (int c = 0; c < 2; ++c) {
        meters[c][0].store(0.0f, std::memory_order_relaxed);
        meters[c][1].store(0.0f, std::memory_order_relaxed);
        meters_restart[c].store(1, std::memory_order_relaxed);
        peak_state[c] = 1.0f;
        level_state[c] = 1.0f;
    }
    std::memset(tails, 0, sizeof tails);
    RefreshRecordCopies();
}

float Vudadororeza::SanitizeState(float v) {
    // Infinity fails the magnitude test too, so it becomes 1; -3.95e27 passes it and is raised to
    // -3.9e27.
    if (std::isnan(v) || std::fabs(v) >= 4e27f) return 1.0f;
    return std::max(v, -3.9e27f);
}

void Vudadororeza::StoreTimeMeters(int c, double input_squares, double output_squares, int F) {
    if (c < 0 || c > 1 || F < 1) return;
    // With F = 4096 and each sample at magnitude 32768, the mean square is 32768 squared and X is
    // 0.5.
    const float X = float(std::sqrt(std::max(input_squares, 0.0) / F) / 65536.0);
    const float Y = float(std::sqrt(std::max(output_squares, 0.0) / F) / 65536.0);
    if (meters_restart[c].exchange(0, std::memory_order_acq_rel)) {
        meters[c][0].store(std::max(X, 0.0f), std::memory_order_relaxed);
        meters[c][1].store(std::max(Y, 0.0f), std::memory_order_relaxed);
    } else {
        meters[c][0].store(std::max(meters[c][0].load(std::memory_order_relaxed), X), std::memory_order_relaxed);
        meters[c][1].store(std::max(meters[c][1].load(std::memory_order_relaxed), Y), std::memory_order_relaxed);
    }
}

void Vudadororeza::StoreSpectralMeter(int c, float amount, int F) {
    if (c < 0 || c > 1) return;
    const float previous =
        meters_restart[c].exchange(0, std::memory_order_acq_rel) ? 0.0f : meters[c][0].load(std::memory_order_relaxed);
    // The new amount is scaled before it meets the kept value, which is scaled already (scaling
    // the maximum of both would multiply a held meter by k on every call).
    const float k = F == 4096 ? 24.0f : 18.0f;
    // A previous of 0 after a restart keeps a negative amount from showing below 0.
    meters[c][0].store(std::max(previous, amount * k / std::max(0.01f, chain_gain)), std::memory_order_relaxed);
    meters[c][1].store(-1.0f, std::memory_order_relaxed);
}
