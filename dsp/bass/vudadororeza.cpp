#include "dsp/bass/vudadororeza.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"

Vudadororeza::Vudadororeza(BassEffectSettings* s, int spectral)
    : time_domain(spectral ? 0 : 1), settings(s ? s : &own_settings_) {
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
    if (std::isnan(v) || std::fabs(v) >= 4e27f) return 1.0f;
    return std::max(v, -3.9e27f);
}

void Vudadororeza::StoreTimeMeters(int c, double input_squares, double output_squares, int F) {
    if (c < 0 || c > 1 || F < 1) return;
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
    meters[c][0].store(std::max(previous, amount * k / std::max(0.01f, chain_gain)), std::memory_order_relaxed);
    meters[c][1].store(-1.0f, std::memory_order_relaxed);
}

void Vudadororeza::Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                           uint8_t* toggle, int mode) {
    RefreshRecordCopies();
    if (!context || !channels || count < 1) return;
    count = std::min(count, 2);
    AttachScratch(scratch);
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    sample_rate = context->sampleRate;
    const int F = context->frameSize;
    if (F < 1 || F > kChannelFloats) return;
    // Two buffers, and two more on the spectral path when harmonics are removed; all or none.
    const bool removal = !time_domain && settings->remove_harmonics > 0.0f && (mode == 2 || mode == 3);
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *a = nullptr, *b = nullptr, *e1 = nullptr, *e2 = nullptr;
    if (!(removal ? claim.Take(a, b, e1, e2) : claim.Take(a, b))) return;
    const bool descending = toggle && *toggle;
    if (toggle) *toggle = descending ? 0 : 1;
    for (int j = 0; j < count; ++j) {
        const int c = descending ? count - 1 - j : j;
        const float* x = channels + size_t(c) * kChannelFloats;
        peak_state[c] = SanitizeState(peak_state[c]);
        level_state[c] = SanitizeState(level_state[c]);
        if (time_domain) {
            double squares = 0.0;
            for (int i = 0; i < F; ++i) squares += double(x[i]) * x[i];
            // The frame passes unchanged: input and output measure alike.
            StoreTimeMeters(c, squares, squares, F);
        } else {
            StoreSpectralMeter(c, 0.0f, F);
        }
    }
}
