#pragma once
// The level of L - R below 20 kHz against the level of L (dB) over the last 4096 frames of two
// channel recordings at 48 kHz: a Hann-windowed plain DFT, bins from 1 up to 20 kHz.
#include <cmath>
#include <vector>

namespace testsupport {

inline double difference_below_20k(const std::vector<float>& l, const std::vector<float>& r) {
    const size_t n = 4096, start = l.size() - n;
    double diff = 0.0, sig = 0.0;
    for (size_t k = 1; k < n / 2; ++k) {
        if (48000.0 * double(k) / double(n) >= 20000.0) break;
        double dr = 0, di = 0, lr = 0, li = 0;
        for (size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
            const double ph = 2.0 * M_PI * double(k) * double(i) / double(n);
            const double d = (double(l[start + i]) - r[start + i]) * w, x = double(l[start + i]) * w;
            dr += d * std::cos(ph), di -= d * std::sin(ph);
            lr += x * std::cos(ph), li -= x * std::sin(ph);
        }
        diff += dr * dr + di * di;
        sig += lr * lr + li * li;
    }
    return 10.0 * std::log10(diff / sig);
}

}  // namespace testsupport
