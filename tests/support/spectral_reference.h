#pragma once
// Independent reference transforms for the spectral tests: direct sums in double precision,
// in the packed layout (bins 0 .. n/2 as re, im pairs; forward unscaled, inverse scaled by 1/n).
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace spectral_reference {

inline std::vector<double> dft(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<double> out(n + 2, 0.0);
    for (size_t k = 0; k <= n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (size_t t = 0; t < n; ++t) {
            const double a = -2.0 * M_PI * double((k * t) % n) / double(n);
            re += x[t] * std::cos(a);
            im += x[t] * std::sin(a);
        }
        out[2 * k] = re;
        out[2 * k + 1] = im;
    }
    return out;
}

// Reads the imaginary parts of DC and Nyquist as 0, as the inverse real transform does.
inline std::vector<double> idft(const std::vector<double>& X, size_t n) {
    std::vector<double> out(n, 0.0);
    for (size_t t = 0; t < n; ++t) {
        double s = X[0];
        for (size_t k = 1; k < n / 2; ++k) {
            const double a = 2.0 * M_PI * double((k * t) % n) / double(n);
            s += 2.0 * (X[2 * k] * std::cos(a) - X[2 * k + 1] * std::sin(a));
        }
        s += X[n] * ((t % 2) ? -1.0 : 1.0);
        out[t] = s / double(n);
    }
    return out;
}

inline std::vector<float> random_floats(size_t n, float amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

template <class T>
std::vector<double> to_double(const T* p, size_t n) {
    return std::vector<double>(p, p + n);
}

}  // namespace spectral_reference
