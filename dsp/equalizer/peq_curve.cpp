#include "dsp/equalizer/peq_curve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>

#include "dsp/equalizer/peq_data.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPoints = peq_data::kValues;

// The band values the curve depends on, in cache order: gains, frequencies, Q values, LF slope.
void band_values(const PeqSettings& s, float* out) {
    for (int b = 0; b < PeqSettings::kBands; ++b) {
        out[b] = s.gains[b];
        out[PeqSettings::kBands + b] = s.Frequency(b);
        out[2 * PeqSettings::kBands + b] = s.Q(b);
    }
    out[3 * PeqSettings::kBands] = s.LfSlope();
}

// Adds one band's contribution to the curve.
void add_band(float* curve, int band, float g, float f0, float q, bool legacy) {
    const double c = 256.0 + 32.89125 * std::log(std::max(static_cast<double>(f0), 10.0) / 24000.0);
    const auto onShelf = [&](int k) {
        if (band == 10 || band == 12) return k < c;
        if (band == 11) return k > c;
        return false;
    };
    if (!legacy) {
        // A band below 10 Hz is shaped as one at 10 Hz: its edges would otherwise both fall on
        // the axis's end and leave it no width at all.
        const double f = std::max(static_cast<double>(f0), 10.0);
        const double qq = std::max(static_cast<double>(q), 1e-5);  // as the legacy shape guards it
        const double r = (1.0 + std::sqrt(1.0 + 4.0 * qq * qq)) / (2.0 * qq);
        const double lo = std::log(std::max(f / r, 10.0) / 24000.0);
        const double hi = std::log(std::max(f * r, 10.0) / 24000.0);
        const double s = 0.060806446 / (hi - lo);
        const double m = std::exp(-0.05 * std::fabs(g) * 2.3025851);
        const double o = std::min(0.5, m);
        const double sign = g < 0.0f ? -1.0 : 1.0;
        for (int k = 0; k < kPoints; ++k) {
            double d = std::fabs(k - c) * s * (1.0 - o) * 0.70710677 / (0.70710677 - o);
            if (onShelf(k)) d = 0.0;
            const double p = d >= 1e-6 ? std::pow(10.0, -0.5006232 * d / std::sqrt(3.0 + 5.78404 / (d * d))) : 1.0;
            curve[k] += static_cast<float>(g + sign * 8.6858892 * std::log(m + (1.0 - m) * p));
        }
    } else {
        const double slope = 3.0 / std::max(71.3638 / std::max(static_cast<double>(q), 1e-5), 0.1);
        for (int k = 0; k < kPoints; ++k) {
            const double x = onShelf(k) ? slope : std::fabs(k - c) * slope;
            const double t = std::max(std::fabs(g) - x, 0.0) / g;
            curve[k] += static_cast<float>(0.5 * g * (1.0 - std::cos(kPi * t * t * t * t)));
        }
    }
}

// Step 1: brings the shared curve up to date; true when the record counted as changed.
bool update_shared_curve(peq_data* r) {
    // The band settings as one whole copy; while the engine transfer is rewriting them the curve
    // stays as it is and the next call tries again.
    const PeqSettings& live = r->table ? *r->table : r->bandTable;
    PeqSettings s;
    if (!read_published_record(&live, &s, offsetof(PeqSettings, sequence), live.sequence.value)) return false;
    float bands[3 * PeqSettings::kBands + 1];
    band_values(s, bands);
    bool changed;
    if (s.mode == 0) {
        changed = s.mode != r->cachedMode;
    } else {
        changed = s.mode != r->cachedMode || r->changeCounter != r->cachedCounter || s.legacy != r->cachedLegacy ||
                  std::memcmp(bands, r->cachedBands, sizeof bands) != 0;
    }
    if (!changed) return false;
    r->cachedMode = s.mode;
    r->cachedCounter = r->changeCounter;
    r->cachedLegacy = s.legacy;
    std::memcpy(r->cachedBands, bands, sizeof bands);
    if (s.mode == 0) return true;
    float curve[kPoints];
    for (int k = 0; k < kPoints; ++k) curve[k] = 0.0f;
    const bool legacy = r->cachedLegacy != 0;
    const int last = legacy ? 11 : 12;
    for (int b = 0; b <= last; ++b) {
        const float g = r->cachedBands[b];
        if (std::fabs(g) <= 0.015f) continue;
        const float f0 = r->cachedBands[PeqSettings::kBands + b];
        float q = r->cachedBands[2 * PeqSettings::kBands + b];
        if (b == 12) q = r->cachedBands[3 * PeqSettings::kBands] * 0.16666667f;
        add_band(curve, b, g, f0, q, legacy);
    }
    std::memcpy(r->values, curve, sizeof curve);
    ++r->changeCounter;
    r->cachedCounter = r->changeCounter;
    return true;
}

// The curve's value at a frequency (linear between points, the ends beyond 10 Hz and 24 kHz).
double curve_at(const float* values, int count, double f) {
    const double fc = std::clamp(f, 10.0, 24000.0);
    const double q = std::min((std::log(fc) - 2.3025851) * 0.12848146 * count, count - 1.01);
    const int i = std::max(0, static_cast<int>(std::floor(q)));
    const double frac = q - i;
    const float a = values[std::min(i, kPoints - 1)];
    const float b = values[std::min(i + 1, kPoints - 1)];
    return a + (b - a) * frac;
}

// Step 3: the curve resampled onto the bins, post-processed.
void resample(const peq_data* r, int n, float* out, int postProcessing, float rate) {
    const float* values = r->values;
    const int count = std::clamp(r->valueCount, 2, kPoints);
    const int bins = n < 2 ? 1 : n / 2;
    const double h = rate * 0.5 / bins;
    // The weights of a bin whose samples all lie inside the axis: sample j sits at
    // (j x 0.09998999 - 1) bin widths from the centre.
    constexpr int kWeightTaps = 21;
    double usualWeights[kWeightTaps];
    for (int j = 0; j < kWeightTaps; ++j) usualWeights[j] = 0.5 * (1.0 + std::cos(kPi * (j * 0.09998999 - 1.0)));
    for (int i = 0; i < bins; ++i) {
        const double fc = i * h;
        const double flo = std::max(i - 1, 0) * h;
        const double fhi = (i + 1) * h;
        const double w = std::max(fc - flo, fhi - fc);
        double u, t;
        if (flo >= fhi) {
            t = 0.0;
            u = values[0];
        } else {
            const double step = 0.09998999 * w;
            double sum = 0.0, weights = 0.0;
            t = 0.0;
            double f = flo;
            // Inside the axis every bin but the first samples the same offsets from its centre.
            const bool usual = i >= 1 && flo >= 10.0 && fhi <= 24000.0;
            int j = 0;
            do {
                const double p = curve_at(values, count, f);
                const double clamped = std::clamp(f, 10.0, 24000.0);
                const double weight = usual && j < kWeightTaps ? usualWeights[j]
                                                                : 0.5 * (1.0 + std::cos(kPi * (clamped - fc) / w));
                ++j;
                sum += weight * p;
                weights += weight;
                if (f <= fc) t = p;
                f += step;
            } while (f < fhi);
            u = weights != 0.0 ? sum / weights : values[0];
        }
        double v = u;
        if (r->combineMode == -1) v = std::min(u, t);
        if (r->combineMode == 1) v = std::max(u, t);
        out[i] = static_cast<float>(v);
    }
    if (postProcessing == 0) {
        const float limit = 2.0f * (1.0f + 0.125f * (4096.0f / static_cast<float>(std::max(n, 1)) - 1.0f));
        for (int i = bins - 2; i >= 0; --i) out[i] = std::clamp(out[i], out[i + 1] - limit, out[i + 1] + limit);
        for (int i = 1; i < bins; ++i) out[i] = std::clamp(out[i], out[i - 1] - limit, out[i - 1] + limit);
    } else {
        for (int i = 0; i < bins; ++i) out[i] = std::max(out[i], r->floorLevel);
    }
    if (n / 2 >= 1) out[n / 2] = out[n / 2 - 1];
}

// Waits for the record's lock; only writers off the processing threads call it.
void lock_for_writing(peq_data* r) {
    while (r->busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

}  // namespace

double peq_point_frequency(int k) { return 10.0 * std::pow(2400.0, k / 256.0); }

bool peq_update_curve(peq_data* r, int n, float* out, int postProcessing, int slot, bool force, float rate) {
    if (!r || !out || n < 1 || !(rate > 0.0f)) return false;
    // One try: a processing thread never waits for the editor or another consumer.
    if (r->busy.test_and_set(std::memory_order_acquire)) return false;
    const bool changed = update_shared_curve(r);
    const bool cached = slot >= 0 && slot < kPeqSlots;
    if (cached && !changed && !force && r->slotSize[slot] == n && r->curveCache[slot] == rate &&
        r->slotCounter[slot] == r->changeCounter && r->slotOwner[slot] == r && r->slotKey[slot] == r->intB) {
        r->busy.clear(std::memory_order_release);
        return false;
    }
    if (cached) {
        r->slotSize[slot] = n;
        r->curveCache[slot] = rate;
        r->slotCounter[slot] = r->changeCounter;
        r->slotOwner[slot] = r;
        r->slotKey[slot] = r->intB;
    }
    resample(r, n, out, postProcessing, rate);
    r->busy.clear(std::memory_order_release);
    return true;
}

void peq_write_curve(peq_data* r, const float* points) {
    if (!r || !points) return;
    lock_for_writing(r);
    std::memcpy(r->values, points, sizeof r->values);
    ++r->changeCounter;
    r->busy.clear(std::memory_order_release);
}

void peq_set_floor(peq_data* r, float x) {
    if (!r) return;
    lock_for_writing(r);
    if (r->floorLevel < x || r->floorLevel > x) {
        r->floorLevel = x;
        ++r->changeCounter;
    }
    r->busy.clear(std::memory_order_release);
}
