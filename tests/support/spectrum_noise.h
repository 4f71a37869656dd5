#pragma once
// Noise shaped in the frequency domain, for the tests that need a spectrum with exact edges
// (band-limited noise, a notch): one 65,536-point transform, so the signal repeats every 65,536
// samples and a transform of whole periods of it holds nothing outside its bands. Needs the FFT
// table (init_fft_specs).
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/fft.h"
#include "platform/fft_table.h"

namespace testsupport {

// n samples at the given RMS (in the caller's units) of noise whose 65,536-point bins from lo to
// hi Hz carry one amplitude with random phases, except those from notchLo to notchHi (none when
// notchHi <= notchLo). Fixed seed.
inline std::vector<float> spectrum_noise(int n, double rate, double lo, double hi, double rms, uint32_t seed,
                                         double notchLo = 0.0, double notchHi = 0.0) {
    constexpr int kOrder = 16, kPoints = 1 << kOrder;
    std::vector<float> X(kPoints + 2, 0.0f), x(kPoints);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> phase(0.0f, 6.2831853f);
    for (int k = int(lo * kPoints / rate); k <= int(hi * kPoints / rate) && k <= kPoints / 2; ++k) {
        const double f = double(k) * rate / kPoints;
        if (notchHi > notchLo && f >= notchLo && f <= notchHi) continue;
        const float p = phase(gen);
        X[2 * size_t(k)] = std::cos(p);
        X[2 * size_t(k) + 1] = std::sin(p);
    }
    fft_inverse(fft_plan_of_order(kOrder), X.data(), x.data(), nullptr);
    double e = 0.0;
    for (float v : x) e += double(v) * v;
    const float g = e > 0.0 ? float(rms / std::sqrt(e / kPoints)) : 0.0f;
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[size_t(i)] = x[size_t(i % kPoints)] * g;
    return out;
}

}  // namespace testsupport
