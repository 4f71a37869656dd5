#include "programme_meters.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace e2e {

Loudness measure_loudness(const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to,
                          int rate) {
    Loudness m;
    ebur128_state* st = ebur128_init(2, static_cast<unsigned long>(rate),
                                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S | EBUR128_MODE_M);
    if (!st) return m;
    const int step = rate / 10;
    std::vector<float> frame(2 * static_cast<size_t>(step));
    for (size_t at = from; at + step <= to && at + step <= left.size() && at + step <= right.size(); at += step) {
        for (int i = 0; i < step; ++i) {
            frame[2 * i] = left[at + i];
            frame[2 * i + 1] = right[at + i];
        }
        ebur128_add_frames_float(st, frame.data(), static_cast<size_t>(step));
        double s = -HUGE_VAL, mo = -HUGE_VAL;
        ebur128_loudness_shortterm(st, &s);
        ebur128_loudness_momentary(st, &mo);
        m.shortTerm.push_back(s);
        m.momentary.push_back(mo);
    }
    ebur128_loudness_global(st, &m.integrated);
    ebur128_loudness_range(st, &m.range);
    ebur128_destroy(&st);
    return m;
}

int envelope_lag(const std::vector<float>& signal, const std::vector<float>& record, int maxLag, int rate) {
    const int kStep = rate / 100;
    auto envelope = [&](const std::vector<float>& x) {
        std::vector<double> e(x.size() / kStep);
        for (size_t b = 0; b < e.size(); ++b) {
            double s = 0.0;
            for (int i = 0; i < kStep; ++i) s += std::fabs(x[b * kStep + i]);
            e[b] = std::log(s + 1e-9);
        }
        return e;
    };
    const std::vector<double> a = envelope(signal), b = envelope(record);
    int bestLag = 0;
    double best = -HUGE_VAL;
    const int steps = std::min<int>(maxLag / kStep, static_cast<int>(b.size()) / 2);
    for (int lag = 0; lag <= steps; ++lag) {
        const size_t n = std::min(a.size(), b.size() - lag);
        double ma = 0, mb = 0;
        for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i + lag];
        ma /= n, mb /= n;
        double sab = 0, saa = 0, sbb = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = a[i] - ma, y = b[i + lag] - mb;
            sab += x * y, saa += x * x, sbb += y * y;
        }
        const double c = sab / std::sqrt(saa * sbb + 1e-30);
        if (c > best) best = c, bestLag = lag;
    }
    // Refine to the frame by the waveform's cross-correlation around the envelope's lag.
    const int coarse = bestLag * kStep;
    int fine = coarse;
    double bestDot = -HUGE_VAL;
    const size_t from = signal.size() / 4, len = std::min<size_t>(static_cast<size_t>(rate), signal.size() / 4);
    for (int lag = std::max(0, coarse - kStep); lag <= coarse + kStep; ++lag) {
        double dot = 0.0;
        for (size_t i = from; i < from + len && i + lag < record.size(); ++i) dot += signal[i] * record[i + lag];
        if (dot > bestDot) bestDot = dot, fine = lag;
    }
    return fine;
}

}  // namespace e2e
