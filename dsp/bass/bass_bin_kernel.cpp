#include "dsp/bass/bass_bin_kernel.h"

#include <algorithm>
#include <cmath>

#include "dsp/common/audio.h"
#include "dsp/common/chain_context.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr float kLogFloor = 1.000001f;

float magnitude(const float* X, int k) { return std::sqrt(X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]); }

// Linear interpolation of Y at x >= 0; the upper entry is read only when it has a share.
float interpolate(const float* Y, float x) {
    const int j = int(x);
    const float f = x - float(j);
    return f == 0.0f ? Y[j] : Y[j] * (1.0f - f) + Y[j + 1] * f;
}

template <bool Even>
void spectral_kernel(Audio* block, void* arena, void* fftWork, const ChainContext* context, const float* second,
                     float* reference, float p, float o, float bypass, float* signal, float* sum, int mode,
                     const float* levels, const float* weights, float* gains) {
    if (!context || !signal) return;
    const int order = context->fftOrder;
    if (order < kFftMinOrder || order > kFftMaxOrder) return;
    const int n = 1 << order;
    if (block) {
        block->AttachScratch(arena, fftWork);
        block->SetFftOrder(order);
        block->sample_rate = context->sampleRate;
    }
    // 1. The sum of the two signals, n values.
    if (sum) {
        if (second)
            for (int i = 0; i < n; ++i) sum[i] = signal[i] + second[i];
        else
            for (int i = 0; i < n; ++i) sum[i] = signal[i];
    }
    // 2. No strength, no processing.
    if (!(p > 0.0f) || !reference) return;
    const FftSpec* plan = fft_specs[order - 1];
    const float rate = context->sampleRate;
    // Harmonic mode needs the rate and the gains array (its smoothing reads the raw gains back).
    if (!plan || (mode != 0 && (!(rate > 0.0f) || !gains))) return;
    // 3. The signal's spectrum X, in place.
    if (fft_forward_inplace(plan, signal, nullptr) != kFftOk) return;
    float* X = signal;
    const float* A = reference;
    const int nb = n / 2;

    if (mode == 0) {
        // 4. Ducking: every bin below Nyquist toward the weighted reference.
        for (int k = 0; k < nb; ++k) {
            const float w = weights ? weights[k] : 1.0f;
            const float r = std::min(1.0f, (w * magnitude(A, k) + 0.01f) / (magnitude(X, k) + 0.01f));
            const float g = (std::sqrt(r) - 1.0f) * p + 1.0f;
            X[2 * k] *= g;
            X[2 * k + 1] *= g;
        }
    } else {
        // 5. Harmonic levels and the analysed range.
        float level[10];
        level[0] = 1.0f;
        const int first = Even ? 2 : 3;
        for (int i = 1; i < 10; ++i)
            level[i] = levels ? std::pow(10.0f, (o + levels[first + 2 * (i - 1)]) / 20.0f) : 0.0f;
        const int K1 = std::min(nb, int(2600.0f * float(n) / rate));
        const int K2 = std::min(nb, int(3200.0f * float(n) / rate) + 1);
        // The reference's storage holds the reference's logs from index 0 and the signal's from
        // K2 on (2 K2 <= n): the reference's magnitude of bin k sits at 2k >= k, so it is read
        // before its place is written.
        float* LA = reference;
        float* LX = reference + K2;
        for (int k = 0; k < K2; ++k) LA[k] = std::log(magnitude(A, k) + kLogFloor);
        for (int k = 0; k < K2; ++k) LX[k] = std::log(magnitude(X, k) + kLogFloor);
        // 6. Allowed level of every bin and its raw gain.
        float Eg = 1.0f;
        for (int k = 0; k < K2; ++k) {
            float m = 0.0f;
            const float x = float(k);
            if (Even) {
                m = std::max(m, std::exp(interpolate(LA, x)));
                for (int i = 1; i < 10; ++i) m = std::max(m, std::exp(interpolate(LA, x / float(2 * i))) * level[i]);
            } else {
                const float w = weights ? weights[k] : 1.0f;
                for (int i = 0; i < 10; ++i) {
                    const float at = x / float(2 * i + 1);
                    m = std::max(m, std::exp(std::min(interpolate(LX, at), interpolate(LA, at))) * w * level[i]);
                }
            }
            const float mag = magnitude(X, k);
            const float g = std::pow(std::min(1.0f, (m + 0.01f) / (mag + 0.01f)), p);
            gains[k] = g;
            Eg += g * mag * mag;
        }
        float s = 1.0f;
        if (bypass == 0.0f) {
            // 7. Smoothing across bins, then the energy correction.
            const int hop = (context->hop >= 1 && context->hop <= n) ? context->hop : nb;
            const float d = 2.0f * float(hop) / float(n);
            // S and the smoothed gains take LA's place (dead now); S[K2] = 0.
            float* S = LA;
            float next = 0.0f;
            for (int k = K2 - 1; k >= 0; --k) next = S[k] = std::max(LX[k] * gains[k], next * 0.1f * d);
            float G = 1.0f;
            for (int k = 0; k < K2; ++k) {
                G = std::min({1.0f, G + 0.1f / d, S[k] / LX[k]});
                S[k] = G;
            }
            for (int k = K2 - 1; k >= 0; --k) {
                G = std::min(G + 0.1f / d, S[k]);
                S[k] = G;
            }
            float Ea = 1.0f;
            for (int k = 0; k < K2; ++k) {
                X[2 * k] *= S[k];
                X[2 * k + 1] *= S[k];
                Ea += X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1];
            }
            // Eg and Ea are energies: the amplitudes are scaled by the square root of their
            // ratio (the ratio itself lifted a kept fundamental by up to 4 dB where the
            // smoothing had lowered its bins).
            s = std::sqrt(Eg / Ea);
            for (int k = 0; k < K2; ++k) {
                X[2 * k] *= s;
                X[2 * k + 1] *= s;
            }
        } else {
            for (int k = 0; k < K2; ++k) {
                X[2 * k] *= gains[k];
                X[2 * k + 1] *= gains[k];
            }
        }
        // 8. Fade out above K1; nothing above K2.
        for (int k = K1; k < K2; ++k) {
            const float f = s * (1.0f - float(k - K1 + 1) / float(K2 - K1 + 1));
            X[2 * k] *= f;
            X[2 * k + 1] *= f;
        }
        for (int k = K2; k <= nb; ++k) X[2 * k] = X[2 * k + 1] = 0.0f;
    }
    // 9. Back to the time signal.
    fft_inverse_inplace(plan, signal, nullptr);
}

}  // namespace

void bass_spectral_kernel(Audio* block, void* arena, void* fftWork, const ChainContext* context, const float* second,
                          float* reference, float strength, float offsetDb, float bypass, float* signal, float* sum,
                          int mode, const float* levels, const float* weights, float* gains) {
    spectral_kernel<false>(block, arena, fftWork, context, second, reference, strength, offsetDb, bypass, signal,
                           sum, mode, levels, weights, gains);
}

void vudadororeza_spectral_kernel(Audio* block, void* arena, void* fftWork, const ChainContext* context,
                                  const float* second, float* reference, float strength, float offsetDb, float bypass,
                                  float* signal, float* sum, int mode, const float* levels, const float* weights,
                                  float* gains) {
    spectral_kernel<true>(block, arena, fftWork, context, second, reference, strength, offsetDb, bypass, signal,
                          sum, mode, levels, weights, gains);
}
