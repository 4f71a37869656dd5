/*
 * Swaps the low band of an interleaved stereo frame for a sine-shaped version of itself, in place.
 * Process low-passes the driven frame into a scratch buffer, subtracts that band from the frame,
 * bends it through a sine curve, filters it again and mixes it back; UpdateMeters then turns the
 * energies gathered on the way into peak readings. Frames below order 10 are mirrored to double
 * length for filtering, so SetOrder keeps both filters one order above the block there. Early
 * returns leave the frame unchanged.
 */
#include "dsp/bass/bass_boost.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/assert_log.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPeakFactor = 1.4144272f;  // slightly above sqrt(2): sine peak from its RMS

// The exchange lets only the first caller log. Process keeps its flags static, so one report
// silences that flag for every instance.
void report_once(std::atomic<bool>& flag, const char* text) {
    if (!flag.exchange(true, std::memory_order_relaxed)) assert_log(false, text);
}

void store_max(std::atomic<float>& a, float v) {
    // A NaN fails this comparison and leaves the held maximum as it is.
    if (v > a.load(std::memory_order_relaxed)) a.store(v, std::memory_order_relaxed);
}

}  // namespace

BassBoost::BassBoost(BassBoostSettings* s) : settings(s ? s : &own_settings_) {
    mode.store(0, std::memory_order_relaxed);
    BassBoost::Reset();
    input_filter = std::make_unique<OutputFilter>(0, false);
    harmonics_filter = std::make_unique<OutputFilter>(0, false);
    // The filters follow the block's order from the start (the short constructor leaves them at
    // order 11).
    SetOrder(fft_order);
}

BassBoost::~BassBoost() {
    input_filter.reset();
    harmonics_filter.reset();
}

void BassBoost::Reset() {
    Audio::Reset();
    for (int c = 0; c < 2; ++c) {
        meters[c][0].store(0.0f, std::memory_order_relaxed);
        meters[c][1].store(0.0f, std::memory_order_relaxed);
        bass_in_peak[c].store(0.0f, std::memory_order_relaxed);
        bass_out_peak[c].store(0.0f, std::memory_order_relaxed);
        meters_fresh[c].store(0, std::memory_order_relaxed);
    }
    clip_level = 32768.0f;
    // Makes the next UpdateMeters overwrite the held meters instead of only raising them.
    hold_start.store(1, std::memory_order_relaxed);
}

void BassBoost::SetOrder(int n) {
    SetFftOrder(n);
    // Short blocks need filters of twice their length for the mirrored frame: order 9 gives m =
    // 10, and order 10 gives 10 as well.
    const int m = fft_order < 10 ? fft_order + 1 : fft_order;
    for (OutputFilter* f : {input_filter.get(), harmonics_filter.get()})
        if (f) f->Configure(m, 0, 8);
}

void BassBoost::Process(const ScratchRecord* scratch, const ChainContext* context, float* x) {
    static std::atomic<bool> size_reported{false}, filter_reported{false};
    if (!context || !x) return;
    // 1. Framing.
    AttachScratch(scratch);
    sample_rate = context->sampleRate;
    const int n = context->fftOrder;
    const int F = context->frameSize;
    if (n < 1 || n > 15 || F != (1 << n)) {
        report_once(size_reported, "BassBoost: frame size is not the transform size");
        return;
    }
    const bool low_latency = n < 10;
    const int E = low_latency ? 2 * F : F;  // pairs the filters transform
    if (2 * E + 2 > kScratchBufferFloats) {
        report_once(size_reported, "BassBoost: frame larger than a scratch buffer");
        return;
    }
    if (!input_filter || !harmonics_filter) {
        report_once(filter_reported, "BassBoost: no filters");
        return;
    }
    const int m = low_latency ? n + 1 : n;
    // Reconfigures only when an order differs. The check that follows catches a filter that did
    // not take the new order, and the frame then passes unprocessed.
    if (n != fft_order || input_filter->fft_order != m || harmonics_filter->fft_order != m) SetOrder(n);
    if (input_filter->fft_order != m || harmonics_filter->fft_order != m) return;  // refused order
    // 2. Filter settings, rewritten on every call.
    const BassBoostSettings& st = *settings;
    for (OutputFilter* f : {input_filter.get(), harmonics_filter.get()}) {
        f->sample_rate = sample_rate;
        f->AttachScratch(scratch);
    }
    input_filter->settings->lowpass_start = st.input_start;
    input_filter->settings->lowpass_end = st.input_end;
    // The harmonics filter's slope never starts below the end of the input filter's and is at
    // least 50 wide: input_end 120, harmonics_start 80 and harmonics_end 150 give 120 to 170.
    const float h1 = std::max(st.input_end, st.harmonics_start);
    harmonics_filter->settings->lowpass_start = h1;
    harmonics_filter->settings->lowpass_end = std::max(h1 + 50.0f, st.harmonics_end);
    // 3. Scratch: everything or nothing; without it the frame passes.
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float* s = nullptr;
    if (!claim.Take(s)) return;
    // 4. Per-call factors.
    const float d = std::max(st.drive, 0.01f);
    // k undoes g: a drive of 4 gives g = 8 and k = 0.125, so what is not shaped returns at its old
    // level while the bass meets the clip level 8 times larger. The floor of 0.01 on d keeps this
    // division finite.
    const float k = 0.5f / d;
    const float P = st.strength * st.quick_amount;
    const float g = 2.0f * d;
    // Near 1 the factor snaps to exactly 1, so the filtered band is subtracted whole; the mix of
    // the shaped band still uses P itself.
    const float Pr = (P > 0.99f && P < 1.01f) ? 1.0f : P;  // the removal factor
    const float l = clip_level;
    // Maps the clip level to a quarter turn of the sine: an input of l comes out as l, and l / 2
    // as about 0.707 l. Larger inputs are clamped to the quarter turn, so the curve never folds
    // back.
    const float v = kHalfPi / std::max(l, 1e-6f);
    const bool harmonics_alone = st.difference && mode.load(std::memory_order_relaxed);
    // 5. Windows, one value per interleaved sample; 1 without a window set.
    const ChainWindows* ws = context->chainWindows;
    const bool windowed = ws && ws->capacity >= F && ws->window_pairs && ws->soft_pairs && ws->inverse_pairs;
    const float* w = windowed ? ws->window_pairs : nullptr;
    const float* c = windowed ? ws->soft_pairs : nullptr;
    const float* ic = windowed ? ws->inverse_pairs : nullptr;
    const int n2 = 2 * F;
    double X = 0.0, Y = 0.0, W = 0.0, V = 0.0;

    if (!low_latency) {
        for (int i = 0; i < n2; ++i) x[i] *= g;
        input_filter->ApplyInterleaved(x, s);
        if (st.preserve_louder_peaks) {
            for (int i = 0; i < n2; ++i) {
                // The limit follows the window, since the samples still carry it here. Bass beyond
                // the limit drops out of s, so the subtraction below leaves it in x.
                const float lim = l * (w ? w[i] : 1.0f);
                s[i] = std::clamp(s[i], -lim, lim);
            }
            // Clamping creates overtones above the low-pass; filtering again takes them out before
            // the band is subtracted.
            input_filter->ApplyInterleavedInPlace(s);
        }
        // Subtraction and the input energies must come before the shaping loop, which overwrites
        // s.
        for (int i = 0; i < n2; i += 2) {
            x[i] -= Pr * s[i];
            x[i + 1] -= Pr * s[i + 1];
            X += double(s[i]) * s[i];
            Y += double(s[i + 1]) * s[i + 1];
        }
        for (int i = 0; i < n2; ++i) {
            const float ci = c ? c[i] : 1.0f, ici = ic ? ic[i] : 1.0f;
            // ic scales the sample before the curve and c scales the result after it, so the bend
            // depends on the level without the window.
            s[i] = std::sin(std::clamp(ici * s[i] * v, -kHalfPi, kHalfPi)) * l * ci;
        }
        harmonics_filter->ApplyInterleavedInPlace(s);
        if (harmonics_alone) {
            // The rest of the frame is dropped here, leaving just the shaped band to listen to.
            for (int i = 0; i < n2; ++i) x[i] = P * k * s[i];
        } else {
            for (int i = 0; i < n2; ++i) x[i] = (x[i] + P * s[i]) * k;
        }
    } else {
        // This path applies ic to the whole frame up front, so the clamp and the sine below use
        // the plain clip level, and c comes in only at the final mix.
        for (int i = 0; i < n2; ++i) x[i] = (ic ? ic[i] : 1.0f) * x[i] * g;
        // The extension: pair F + j is pair F - 1 - j of the first half, times g.
        for (int j = 0; j < F; ++j) {
            x[n2 + 2 * j] = x[2 * (F - 1 - j)] * g;
            x[n2 + 2 * j + 1] = x[2 * (F - 1 - j) + 1] * g;
        }
        // Counts the floats of both halves, 4F, so x must have room for twice the frame in this
        // path.
        const int n4 = 2 * n2;
        input_filter->ApplyInterleaved(x, s);
        if (st.preserve_louder_peaks) {
            for (int i = 0; i < n4; ++i) s[i] = std::clamp(s[i], -l, l);
            input_filter->ApplyInterleavedInPlace(s);
        }
        if (Pr == 1.0f) {
            for (int i = 0; i < n4; ++i) x[i] -= s[i];
        } else {
            for (int i = 0; i < n2; ++i) x[i] -= Pr * s[i];
        }
        // Energies cover the first F pairs only; the mirrored half serves the filters and is not
        // part of the output.
        for (int i = 0; i < n2; i += 2) {
            X += double(s[i]) * s[i];
            Y += double(s[i + 1]) * s[i + 1];
        }
        for (int i = 0; i < n4; ++i) s[i] = std::sin(std::clamp(s[i] * v, -kHalfPi, kHalfPi)) * l;
        harmonics_filter->ApplyInterleavedInPlace(s);
        if (harmonics_alone) {
            for (int i = 0; i < n2; ++i) x[i] = (c ? c[i] : 1.0f) * s[i] * P * k;
        } else {
            for (int i = 0; i < n2; ++i) x[i] = (x[i] + P * s[i]) * ((c ? c[i] : 1.0f) * k);
        }
    }
    // W and V are taken after the harmonics filter but before the strength P, which UpdateMeters
    // applies itself.
    for (int i = 0; i < n2; i += 2) {
        W += double(s[i]) * s[i];
        V += double(s[i + 1]) * s[i + 1];
    }
    claim.Release();
    UpdateMeters(X, Y, W, V, F, P);
}

// X and Y are the two channels' energies before shaping, W and V those after it, each summed over
// F pairs. Readings are estimated sine peaks relative to the clip level: an RMS of 16384 at a
// level of 32768 reads about 0.707. The output reading blends shaped and unshaped bass by P, so P
// = 0 gives the input reading.
void BassBoost::UpdateMeters(double X, double Y, double W, double V, int F, float P) {
    const double L = std::max(double(clip_level), 1e-5);
    const double in[2] = {std::sqrt(X / F) * kPeakFactor / L, std::sqrt(Y / F) * kPeakFactor / L};
    const double out[2] = {(P * std::sqrt(W / F) + (1.0 - P) * std::sqrt(X / F)) * kPeakFactor / L,
                           (P * std::sqrt(V / F) + (1.0 - P) * std::sqrt(Y / F)) * kPeakFactor / L};
    // The reader sets hold_start after it has read the held values; taking it with an exchange
    // makes a restart that arrives during the call count for the next one, never get lost.
    const bool restart = hold_start.exchange(0, std::memory_order_acq_rel) != 0;
    for (int c = 0; c < 2; ++c) {
        const float a = float(in[c]), b = float(out[c]);
        // These peaks keep rising until Reset, while the meters below also start over on a restart
        // request.
        store_max(bass_in_peak[c], a);
        store_max(bass_out_peak[c], b);
        if (restart) {
            meters[c][0].store(a, std::memory_order_relaxed);
            meters[c][1].store(b, std::memory_order_relaxed);
        } else {
            store_max(meters[c][0], a);
            store_max(meters[c][1], b);
        }
        // Stored last and with release order, so a reader that acquires the 1 also sees the meter
        // values written before it.
        meters_fresh[c].store(1, std::memory_order_release);
    }
}
