/*
 * Turns emphasis settings into per-bin gains, and on request into a complex spectrum, then applies
 * the gains to stereo spectra. Process reduces the settings to two coefficients and a corner,
 * compares them with the key of the previous design and calls Design on a difference; Design fills
 * gains and hands the phase-carrying case to DesignComplex. Run goes through Process first,
 * multiplies by gains alone and may finish with Compensate. The sample rate and FFT order must be
 * set before Process or Run, as ProcessBlock does from its context. A design and Compensate share
 * magnitudes_ as work space, so one object cannot do both at once.
 */
#include "dsp/emphasis/emphasis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "dsp/common/chain_context.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

constexpr int kCurveSlot = 155;

// 1 / sqrt(x): the processor's estimate refined by one Newton step.
float rsqrt_refined(float x) {
    // One step is y * (1.5 - 0.5 * x * y * y): for x = 4 and an estimate of 0.49 it gives 0.4997,
    // close to the exact 0.5.
    const float y = rsqrt_estimate(x);
    return y * (1.5f - 0.5f * x * y * y);
}

// sqrt(a) / sqrt(b) for a, b >= 1.
float root_ratio(float a, float b) { return a * rsqrt_refined(a) * rsqrt_refined(b); }

int32_t read_relaxed(const int32_t& v) { return std::atomic_ref<const int32_t>(v).load(std::memory_order_relaxed); }

// Piecewise-linear lookup in a table of (Hz, value) points.
float table_lookup(const float* hz, const float* v, int n, float m) {
    // Inputs outside the table take the end values, so nothing is extrapolated. With the low
    // table, 70 Hz lies midway between 0.724 at 60 and 0.794 at 80 and gives 0.759.
    if (m <= hz[0]) return v[0];
    for (int i = 1; i < n; ++i)
        if (m <= hz[i]) return v[i - 1] + (v[i] - v[i - 1]) * (m - hz[i - 1]) / (hz[i] - hz[i - 1]);
    return v[n - 1];
}

// The low table ends at 1.0 at 300 Hz and the high one starts at 1.0 at 400 Hz, so the two join
// without a step.
constexpr float kLfHz[11] = {0, 10, 20, 30, 40, 50, 60, 80, 100, 200, 300};
constexpr float kLfValue[11] = {0.02f, 0.063f, 0.224f, 0.4f, 0.53f, 0.631f, 0.724f, 0.794f, 0.861f, 0.966f, 1.0f};
constexpr float kHfHz[8] = {400, 500, 750, 1000, 1500, 2000, 3000, 4000};
constexpr float kHfValue[8] = {1.0f, 1.03f, 1.1f, 1.23f, 1.35f, 1.43f, 1.51f, 1.57f};

// The per-class impulse order of the complex response, set once by the first design needing it.
template <bool A, bool B>
struct ImpulseLength {
    // Each of the four instantiations has its own pair, shared by all objects of that class.
    static std::once_flag once;
    static std::atomic<int> order;
};
template <bool A, bool B>
std::once_flag ImpulseLength<A, B>::once;
template <bool A, bool B>
std::atomic<int> ImpulseLength<A, B>::order{-1};

}  // namespace

template <bool A, bool B>
Emphasis<A, B>::Emphasis(bool f, peq_data* rec) : EmphasisResponse(complex_storage_), flag(f), record(rec) {
    sample_rate = 0.0f;
    overlap_shift = 0;
    SetFftOrder(11);
    Emphasis::Reset();
    // Set here because Reset leaves tables_mode alone.
    tables_mode = 0;
    complex_response = 0;
    // Until a design writes them: unit gains and unit complex factors over the bins the chain's
    // application reads (the rest of the complex storage stays unset until a design needs it).
    for (float& g : gains) g = 1.0f;
    // This comes to 2050 bins in all four classes, since the smallest storage, 4160 floats, holds
    // 2080 pairs.
    constexpr int kFactorBins = (kComplexFloats / 2 < kMaxBins + 1) ? kComplexFloats / 2 : kMaxBins + 1;
    for (int k = 0; k < kFactorBins; ++k) {
        complex_storage_[2 * k] = 1.0f;
        complex_storage_[2 * k + 1] = 0.0f;
    }
}

template <bool A, bool B>
void Emphasis<A, B>::Reset() {
    Audio::Reset();
    nrsc_am = 0;
    custom_time = 0;
    time_us = 25.0f;
    // A negative frequency turns the flattening at the end of Design off.
    flat_above_hz = -1.0f;
    level_compensation = 0.0f;
    hf_table = lf_table = limit_to_unity = table_times_deemphasis = 0;
    analog_phase = 0;
}

template <bool A, bool B>
int Emphasis<A, B>::ImpulseOrder() {
    return ImpulseLength<A, B>::order.load(std::memory_order_acquire);
}

template <bool A, bool B>
void Emphasis<A, B>::Process(const peq_data* curve) {
    if (!curve) curve = record;
    // Curve parameters: e and c (coefficients of m^2), the corner d (Hz), the complex decision f.
    float e, c = 0.0f, d = 0.0f;
    bool f = false;
    // The first match wins: nrsc_am overrides custom_time, which overrides mode. With c = 1/f²,
    // the second corner lies near 8,700 Hz, above which the curve levels out.
    if (nrsc_am) {
        e = 2.2206612e-7f;
        c = 1.3210965e-8f;
    } else if (custom_time) {
        const float t = time_us;
        // w is 2 pi t with t in microseconds, so e * m2 is the squared ratio of frequency to
        // corner. For t = 50, e is about 9.87e-8 and d about 3183 Hz, the same as mode 0. A zero
        // time gives e = 0, a flat curve, and d avoids the division.
        const double w = double(t) * 6.283185527938773e-6;
        e = float(w * w);
        f = analog_phase && t > 0.0f;
        d = t > 0.0f ? 159154.94f / t : 0.0f;
    } else if (mode == 0) {
        e = 9.8696049e-8f;
        d = 3183.0986f;
        f = analog_phase;
    } else if (mode == 1) {
        e = 2.2206612e-7f;
        d = 2122.066f;
        f = analog_phase;
    } else {
        // So small that 1 + e * m2 rounds to 1 in float at audio frequencies, which makes the
        // curve flat.
        e = 1e-17f;
    }
    const bool with_curve = apply_curve && curve;
    const int32_t counter = with_curve ? read_relaxed(curve->changeCounter) : 0;
    const int32_t word = with_curve ? read_relaxed(curve->intB) : 0;
    const uint8_t tables[4] = {hf_table, lf_table, limit_to_unity, table_times_deemphasis};
    // The corner d needs no key of its own, because it comes from the same time constant as e.
    // Counter and word count only while a curve is applied.
    if (e == key_e && c == key_c && sample_rate == key_rate && std::memcmp(tables, key_tables, 4) == 0 &&
        apply_curve == key_apply_curve && (!with_curve || (counter == key_counter && word == key_word)) &&
        fft_size == key_n && (f ? 1 : 0) == key_complex && flat_above_hz == key_flat_above)
        return;
    // The key is stored before Design runs, because Design may overwrite key_rate with -1 to force
    // another design; storing it afterwards would undo that.
    key_e = e;
    key_c = c;
    key_rate = sample_rate;
    std::memcpy(key_tables, tables, 4);
    key_apply_curve = apply_curve;
    key_counter = counter;
    key_word = word;
    key_n = fft_size;
    key_flat_above = flat_above_hz;
    key_complex = f ? 1 : 0;
    Design(e, c, d, f, with_curve ? curve : nullptr);
}

template <bool A, bool B>
void Emphasis<A, B>::Design(float e, float c, float d, bool f, const peq_data* curve) {
    ++designs;
    const int N = fft_size, half = N / 2;
    const float rate = sample_rate;
    // Outside the limits of the tables the response is flat.
    const bool refused = half + 1 > kResponseFloats || (curve && half + 1 > kCurveFloats) ||
                         (f && N + 2 > kComplexFloats) || !(rate > 0.0f);
    // The cap keeps later loops inside gains: N = 32768 would need 16385 entries, but bin_count
    // stays at 8240.
    bin_count = std::min(half + 1, kResponseFloats);
    if (refused) {
        std::fill(gains, gains + bin_count, 1.0f);
        complex_response = 0;
        return;
    }
    // The update is forced, so with these arguments false means the record's lock was held. This
    // design then uses what curve_db already holds, 0 dB before the first success. The const is
    // cast away because the call locks the record and refreshes its shared curve.
    if (curve && !peq_update_curve(const_cast<peq_data*>(curve), N, curve_db, 0, kCurveSlot, true, rate))
        key_rate = -1.0f;  // the record is being written: design again at the next call
    for (int i = 0; i <= half; ++i) {
        const float m = float(i) * rate / float(N);
        const float m2 = m * m;
        float u = 1.0f;
        if (!tables_mode) {
            // With the complex response on, u stays 1 here, since that response already carries
            // the magnitude and applying both would shape the signal twice.
            if (!f) {
                u = root_ratio(1.0f + e * m2, 1.0f + c * m2);
                // De-emphasis is the reciprocal: at the corner of mode 0, e * m2 is 1, so
                // pre-emphasis gives 1.414 and de-emphasis 0.707.
                if (!flag) u = 1.0f / u;
            }
        } else {
            if (lf_table) {
                u = table_lookup(kLfHz, kLfValue, 11, m);
                // Deepens the low cut: 0.794 becomes 2 * 0.630 - 1 = 0.261, while 0.631, whose
                // square is below 0.5, becomes 0.
                if (m < 300.0f && limit_to_unity) u = u * u > 0.5f ? 2.0f * u * u - 1.0f : 0.0f;
            }
            if (hf_table && m >= 400.0f) u = table_lookup(kHfHz, kHfValue, 8, m);
            if (table_times_deemphasis && !f) u *= root_ratio(1.0f + c * m2, 1.0f + e * m2);
        }
        if (curve) u *= std::exp(0.05f * curve_db[i] * 2.3025851f);
        // Clamping after the curve keeps equalizer boosts from lifting a bin above 1 as well.
        if (limit_to_unity) u = std::min(u, 1.0f);
        gains[i] = u;
    }
    if (f) DesignComplex(d);
    complex_response = f ? 1 : 0;
    if (flat_above_hz >= 0.0f) {
        // q is the frequency as a fractional bin: 10 kHz at 48 kHz with N = 2048 gives 426.67, so
        // v is one third of bin 426 plus two thirds of bin 427, and bins 427 upward take v. Only
        // gains are levelled, not the complex response.
        const float q = flat_above_hz / rate * float(N);
        const float jf = std::floor(q);
        if (jf < float(half)) {
            const int j = int(jf);
            const float frac = q - jf;
            const float v = (1.0f - frac) * gains[std::min(j, half)] + frac * gains[j >= half ? half : j + 1];
            for (int k = j + 1; k <= half; ++k) gains[k] = v;
        }
    }
}

template <bool A, bool B>
void Emphasis<A, B>::DesignComplex(float d) {
    auto& L = ImpulseLength<A, B>::order;
    // The first complex design in the class fixes the impulse length for every later one, whatever
    // its block size. The cap of 12 makes P + 2 at most 4098, which fits the 4120 floats of
    // magnitudes_[0].
    std::call_once(ImpulseLength<A, B>::once, [&] { L.store(std::min(fft_order, 12), std::memory_order_release); });
    const int order = L.load(std::memory_order_acquire);
    const int P = 1 << order, N = fft_size, half = N / 2;
    float* out = complex_storage_;
    float* x = magnitudes_[0];  // P + 2 floats of work (the magnitudes are free during a design)
    const FftSpec* small = fft_specs[order - 1];
    const FftSpec* plan = fft_specs[fft_order - 1];
    if (!small || !plan || !fft_work) {
        std::fill(out, out + N + 2, 0.0f);
        for (int k = 0; k <= half; ++k) out[2 * k] = 1.0f;
        return;
    }
    const double G = std::tan(kDesignK * double(d) / double(sample_rate));
    // Coefficients of y = F * (x + x1) - E * y1, with gain 2F / (1 + E) = 1 at zero frequency.
    // With K = pi, d = 3183.1 and 48 kHz, G is 0.211, F 0.175 and E -0.651.
    const double F = G / (G + 1.0), E = (G - 1.0) / (G + 1.0);
    std::fill(x, x + P + 2, 0.0f);
    if (!flag) {  // de-emphasis: the first-order low-pass from an impulse at 0
        double y = 0.0, previous_x = 0.0;
        for (int n = 0; n < P; ++n) {
            const double in = n == 0 ? 1.0 : 0.0;
            y = F * (in + previous_x) - E * y;
            previous_x = in;
            x[n] = float(y);
        }
    } else {  // pre-emphasis: the inverse filter from an impulse at P/2, its Nyquist removed
        double y = 0.0, previous_x = 0.0;
        for (int n = 0; n < P; ++n) {
            const double in = n == P / 2 ? 1.0 : 0.0;
            // The low-pass equation solved for its input. Its pole at -1 leaves an alternating
            // tail that never decays, hence the removal of the Nyquist bin, whose real part sits
            // at x[P].
            y = (in + E * previous_x - F * y) / F;
            previous_x = in;
            x[n] = float(y);
        }
        fft_forward_inplace(small, x, fft_work);
        x[P] = 0.0f;
        fft_inverse_inplace(small, x, fft_work);
        const int h = P / 2;
        double sum = 0.0;
        // A triangular window, 0 at the start and 1 at the impulse in the middle, fades both
        // sides; dividing by the sum afterwards restores unit gain at zero frequency.
        for (int j = 0; j < h; ++j) {
            x[j] *= float(j) / float(h);
            x[h + j] *= 1.0f - float(j) / float(h);
        }
        for (int j = 0; j < P; ++j) sum += x[j];
        const float scale = sum != 0.0 ? float(1.0 / sum) : 1.0f;
        for (int j = 0; j < P; ++j) x[j] *= scale;
        for (int j = 0; j < h; ++j) std::swap(x[j], x[h + j]);  // the peak to sample 0
    }
    // Into the block's size: the first half at the start, the second half at the end. A block
    // smaller than the impulse keeps the impulse's first and last N/2 samples.
    std::fill(out, out + N + 2, 0.0f);
    const int keep = std::min(P / 2, half);
    // Samples before the peak wrap to the end of the block: with P = 2048 and N = 4096,
    // x[1024..2047] lands in out[3072..4095].
    for (int j = 0; j < keep; ++j) {
        out[j] = x[j];
        out[N - 1 - j] = x[P - 1 - j];
    }
    fft_forward_inplace(plan, out, fft_work);
    for (int k = P / 4; k <= half; ++k) out[2 * k] = out[2 * k + 1] = 0.0f;
}

template <bool A, bool B>
void Emphasis<A, B>::Run(float* spectrum, const peq_data* curve) {
    Process(curve);
    if (!spectrum) return;
    const int half = fft_size / 2;
    // The Nyquist bin is left as it is, and so are bins beyond bin_count.
    const int n = std::min(half, bin_count);
    for (int k = 0; k < n; ++k) {
        const float g = gains[k];
        spectrum[4 * k] *= g;
        spectrum[4 * k + 1] *= g;
        spectrum[4 * k + 2] *= g;
        spectrum[4 * k + 3] *= g;
    }
    if (level_compensation > 0.0f) Compensate(spectrum);
}

template <bool A, bool B>
void Emphasis<A, B>::Compensate(float* spectrum) {
    const int N = fft_size, half = N / 2;
    const float rate = std::max(sample_rate, 1.0f);
    // The band is 300 to 1500 Hz: bins 25 to 128 at 48 kHz with N = 4096. The guard below also
    // keeps the magnitudes within their buffers.
    const int lo = std::max(1, int(std::floor(300.0f * float(N) / rate)));
    const int hi = std::min(int(std::floor(float(N) * 1500.0f / rate)), half - 1);
    if (lo >= hi || hi > kResponseFloats / 2) return;
    float* mag[2] = {magnitudes_[0], magnitudes_[1]};
    for (int k = lo; k <= hi; ++k)
        for (int ch = 0; ch < 2; ++ch)
            mag[ch][k - lo] = std::hypot(spectrum[4 * k + 2 * ch], spectrum[4 * k + 2 * ch + 1]);
    float first[2] = {1.0f, 1.0f}, fourth[2] = {1.0f, 1.0f};
    // Each pass takes the largest magnitude above 1 and clears it with its neighbours, so the next
    // pass finds a separate peak. A pass that finds none counts as 1.
    for (int pass = 0; pass < 4; ++pass) {
        for (int ch = 0; ch < 2; ++ch) {
            float best = 0.0f;
            int at = -1;
            for (int k = 0; k < hi - lo; ++k)
                if (mag[ch][k] > 1.0f && mag[ch][k] > best) {
                    best = mag[ch][k];
                    at = k;
                }
            const float found = at >= 0 ? best : 1.0f;
            if (pass == 0) first[ch] = found;
            if (pass == 3) fourth[ch] = found;
            if (at >= 0)
                for (int j = std::max(at - 1, 0); j <= std::min(at + 1, hi - lo); ++j) mag[ch][j] = 0.0f;
        }
    }
    float gain[2];
    for (int ch = 0; ch < 2; ++ch) {
        // Peaks of 100, 20, 10 and 5 give T = max(15, 25) = 25, so strong isolated peaks are
        // clipped in C.
        const float T = std::max(3.0f * fourth[ch], 0.25f * first[ch]);
        double S = 1.0, V = 0.0, C = 0.0;
        for (int k = 0; k < half; ++k) {
            const float a = std::hypot(spectrum[4 * k + 2 * ch], spectrum[4 * k + 2 * ch + 1]);
            S += a;
            if (k >= lo && k < hi) {
                V += a;
                C += std::min(a, T);
            }
        }
        // r is the share of the magnitude sum left after clipping; S starts at 1, so silence does
        // not divide by zero. With S = 400, V = 200 and C = 125, r is 0.8125 and its square 0.66,
        // which a level_compensation of 0.25 raises to 0.75.
        const float r = std::min(float((C + S - V) / S), 1.0f);
        gain[ch] = std::max(r * r, 1.0f - level_compensation);
    }
    for (int k = 0; k < half; ++k) {
        spectrum[4 * k] *= gain[0];
        spectrum[4 * k + 1] *= gain[0];
        spectrum[4 * k + 2] *= gain[1];
        spectrum[4 * k + 3] *= gain[1];
    }
}

template <bool A, bool B>
void Emphasis<A, B>::ProcessBlock(const ScratchRecord* work, const ChainContext* context, float* spectrum,
                                  const float* input, float* output, const EmphasisSettings* /*settings*/) {
    if (work) AttachScratch(work);
    if (!context || !spectrum || !input || !output) return;
    // Rate and order must be in place before the transform and Run, which size their loops and
    // design from them.
    sample_rate = context->sampleRate;
    SetFftOrder(context->fftOrder);
    if (!ForwardFftStereo(spectrum, fft_order, input)) return;
    Run(spectrum, nullptr);
    InverseFftStereo(spectrum, fft_order, output);
}

template <bool A, bool B>
void Emphasis<A, B>::RunForDeesser(const ScratchRecord* work, const ChainContext* context, float* spectrum,
                                   const float* frame, float* output) {
    ProcessBlock(work, context, spectrum, frame, output, nullptr);
}

// The member definitions live in this source file, so other files can link only against the
// combinations instantiated here.
template class Emphasis<false, false>;
template class Emphasis<false, true>;
template class Emphasis<true, false>;
template class Emphasis<true, true>;
