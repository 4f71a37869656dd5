#pragma once
// The FM multiplex an output pair makes, read through numpy: both channels resampled eight times
// (zero-padded spectrum), 0.5 (L + R) + 0.5 (L - R) cos(2 pi 38 kHz t) with 100 % at 32,768; its
// peak over 100 % away from the cut's edges, and the largest level of either channel in 18.7 ..
// 19.3 kHz (the pilot's guard band) in dBFS (Hann window, a full-scale sine at 0 dBFS).
#include <string>
#include <vector>

#include "support/float_rows.h"
#include "support/test_support.h"

namespace multiplex {

struct Reading {
    double peak = 0.0, guard_db = 0.0;
};

// Samples [from, to) of the two channels at the rate.
inline Reading read(const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to,
                    double rate) {
    testsupport::TempDir dir;
    const std::string file = dir.file("pair.f32");
    if (!testsupport::write_float_rows(file, {&left, &right}, from, to)) return {};
    const std::string program = "import numpy as np\n"
                                "x = np.fromfile('" + file + "', dtype=np.float32).astype(np.float64)\n"
                                "L, R = x.reshape(2, -1)\n"
                                "n = len(L); fs = " + std::to_string(rate) + "\n"
                                "def up(v):\n"
                                "    X = np.fft.rfft(v)\n"
                                "    Y = np.zeros(8 * n // 2 + 1, dtype=complex); Y[:len(X)] = X\n"
                                "    return np.fft.irfft(Y, 8 * n) * 8\n"
                                "l, r = up(L), up(R)\n"
                                "t = np.arange(8 * n) / (8 * fs)\n"
                                "m = 0.5 * (l + r) + 0.5 * (l - r) * np.cos(2 * np.pi * 38000 * t)\n"
                                "e = 8 * 512\n"
                                "print(np.max(np.abs(m[e:-e])) / 32768)\n"
                                "w = np.hanning(n)\n"
                                "f = np.fft.rfftfreq(n, 1 / fs)\n"
                                "band = (f >= 18700) & (f <= 19300)\n"
                                "g = max(np.max(np.abs(np.fft.rfft(v * w))[band]) * 2 / np.sum(w) for v in (L, R))\n"
                                "print(20 * np.log10(max(g, 1e-12) / 32768))\n";
    const std::vector<double> v = testsupport::python_numbers(program);
    if (v.size() != 2) return {};
    return {v[0], v[1]};
}

}  // namespace multiplex
