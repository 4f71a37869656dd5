// The bass clipper block.
#include "dsp/clipper/bass_clipper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/bass/bass_bin_kernel.h"
#include "dsp/clipper/clip.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/context_windows.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

inline float window_at(const float* A, int j) { return A ? A[j] : 1.0f; }

// Per-bin weights of a low-pass with corner bin b and factor x per octave above it.
void lowpass_curve(float* w, int h, float b, float x) {
    const int flat = std::min(h, int(std::floor(b)));
    const double invB = 1.0 / double(b);
    for (int i = 0; i <= flat; ++i) w[i] = 1.0f;
    for (int i = flat + 1; i <= h; ++i) {
        // The constant is 1 / ln 2, so e counts octaves above the corner: with b = 10 and x =
        // 0.25, bin 20 gets 0.25 and bin 40 gets 0.0625.
        const float e = float(std::log(double(i) * invB) * 1.442695036924675);
        w[i] = float(std::pow(double(x), double(e)));
    }
}

inline void scale_bins(float* spectrum, const float* w, int first, int last) {
    for (int k = first; k <= last; ++k) {
        spectrum[2 * k] *= w[k];
        spectrum[2 * k + 1] *= w[k];
    }
}

}  // namespace

BassClipper::BassClipper(void* s) : settings(static_cast<BassClipperSettings*>(s)) {
    std::memset(lowpass_weights, 0, sizeof(lowpass_weights));
    std::memset(output_weights, 0, sizeof(output_weights));
    std::memset(rest_weights, 0, sizeof(rest_weights));
    std::memset(shape_table, 0, sizeof(shape_table));
    BassClipper::Reset();
}

void BassClipper::Reset() {
    Audio::Reset();
    for (int c = 0; c < 2; ++c) {
        level_in[c].store(0.0f, std::memory_order_relaxed);
        meter[c].store(0.0f, std::memory_order_relaxed);
        gain_ratio[c].store(1.0f, std::memory_order_relaxed);
        meters_restart[c].store(1, std::memory_order_relaxed);
    }
    // A key of -1 matches no real frame size, so the next BuildWeights recomputes the curves;
    // Soften, called only with s above 0, rebuilds its table too.
    cached_lowpass_freq = cached_output_lowpass_freq = cached_lowpass_slope = cached_output_lowpass_slope = -1.0f;
    cached_frame_size = -1;
    cached_sample_rate = cached_drive = cached_softness = -1.0f;
}

// Recomputes the curves only when one of seven keys has changed. sample_rate must already hold
// this block's rate: it is a key and the divisor below.
void BassClipper::BuildWeights(const BassClipperSettings& s, int n) {
    const float f1 = s.lowpassFreq, f2 = s.outputLowpassFreq, s1 = s.lowpassSlope, s2 = s.outputLowpassSlope,
                drive = s.drive;
    if (f1 == cached_lowpass_freq && f2 == cached_output_lowpass_freq && s1 == cached_lowpass_slope &&
        s2 == cached_output_lowpass_slope && n == cached_frame_size && sample_rate == cached_sample_rate &&
        drive == cached_drive)
        return;
    cached_lowpass_freq = f1;
    cached_output_lowpass_freq = f2;
    cached_lowpass_slope = s1;
    cached_output_lowpass_slope = s2;
    cached_frame_size = n;
    cached_sample_rate = sample_rate;
    cached_drive = drive;
    const int h = n / 2;
    const float r = sample_rate > 1.0f ? sample_rate : 1.0f;
    // Corners in fractional bins: 70 Hz with n = 4,096 at 48,000 Hz lands at 5.97, so bins 0 to 5
    // stay flat.
    float b1 = f1 * float(n) / r, b2 = f2 * float(n) / r;
    if (!(b1 > 0.1f)) b1 = 0.1f;
    if (!(b2 > 0.1f)) b2 = 0.1f;
    float x1 = std::exp2(-s1 * 0.16666667f), x2 = std::exp2(-s2 * 0.16666667f);
    if (!(x1 > 1e-6f)) x1 = 1e-6f;
    if (!(x2 > 1e-6f)) x2 = 1e-6f;
    lowpass_curve(lowpass_weights, h, b1, x1);
    lowpass_curve(output_weights, h, b2, x2);
    // Must run before the drive goes into lowpass_weights. The rest then complements the undriven
    // bass: at drive 1 without clipping, both parts add up to the input below Nyquist.
    for (int i = 0; i <= h; ++i) rest_weights[i] = 1.0f - lowpass_weights[i] * output_weights[i];
    for (int i = 0; i <= h; ++i) lowpass_weights[i] *= drive;
}

void BassClipper::ClipChannel(int mode, float thr, float deform, const float* A, const float* b, float* y, int n,
                              double& energyIn, double& energyOut) const {
    // Both sums start at 1 so that silence gives a ratio of 1 in Process instead of 0 / 0.
    double ein = 1.0, eout = 1.0;
    switch (mode) {
        case 0:
            for (int j = 0; j < n; ++j) {
                const float l = thr * window_at(A, j);
                y[j] = std::max(-l, std::min(b[j], l));
            }
            break;
        case 1:
            for (int j = 0; j < n; ++j) {
                const float l = thr * window_at(A, j);
                const float u = b[j] / l;
                float w;
                // At 1.5 the cubic reaches its peak of 2/3, and 2/3 x 1.5 l = l. For u = 0.75, v =
                // 0.5 and w = 0.4583, so y = 0.6875 l.
                if (u <= 1.5f) {
                    const float v = std::max(-1.0f, u * 0.6666667f);
                    w = v - v * 0.33333334f * v * v;
                } else {
                    w = 0.6666666f;
                }
                y[j] = w * (1.5f * l);
            }
            break;
        case 2:
            for (int j = 0; j < n; ++j) {
                const float l = thr * window_at(A, j);
                const float u = std::clamp(b[j] / l, -kHalfPi, kHalfPi);
                y[j] = l * std::sin(u);
            }
            break;
        default: {
            // Small samples are scaled by f, since K / K2 = f. An input of K x a comes out at thr
            // x a and larger ones approach K x a (2 thr x a for f = 1), so this mode can exceed
            // the threshold.
            const float f = deform > 0.1f ? deform : 0.1f;
            const float K = thr * (1.0f + 1.0f / f);
            const float K2 = K / f;
            for (int j = 0; j < n; ++j) {
                const float a = window_at(A, j);
                const float v = b[j];
                y[j] = v >= 0.0f ? K * a * v / (K2 * a + v) : -(K * a * v / (v - K2 * a));
            }
            break;
        }
    }
    for (int j = 0; j < n; ++j) {
        ein += double(b[j]) * double(b[j]);
        eout += double(y[j]) * double(y[j]);
    }
    energyIn = ein;
    energyOut = eout;
}

// Extra softness: the clipping correction y - b is scaled by about ((1 + |y - b|) / (1 + |b|))^s,
// so small overshoots pass and large ones stay clipped.
void BassClipper::Soften(float s, const float* b, float* y, int n) {
    if (s != cached_softness) {
        for (int k = 0; k < 32; ++k) shape_table[k] = std::pow(float(k) / 32.0f, s);
        shape_table[32] = 1.0f;
        // This is (33/32)^s. q is capped at 1, where i = 32 and this entry is read with weight 0,
        // so it has to exist.
        shape_table[33] = std::exp(s * 0.030771658f);
        cached_softness = s;
    }
    const bool direct = s >= 0.95f && s <= 1.05f;
    for (int j = 0; j < n; ++j) {
        float d = y[j] - b[j];
        // Example at s = 2: b = 3 clipped to 2 gives d = -1 and q = 2 / 4 = 0.5, the power is
        // 0.25, and y becomes 2.75.
        const float q = std::min(1.0f, (1.0f + std::fabs(d)) / (1.0f + std::fabs(b[j])));
        if (direct) {
            d = float(double(d) * double(q));
        } else {
            const float t = 32.0f * q;
            const int i = int(t);
            const float phi = t - float(i);
            d *= (1.0f - phi) * shape_table[i] + phi * shape_table[i + 1];
        }
        y[j] = b[j] + d;
    }
}

// Uses fft_order, which Process sets first, so BridgeAndFilter depends on it too. y stays
// untouched; z holds the spectrum and then the result.
void BassClipper::OutputLowpass(const float* y, float* z, int last) const {
    const FftSpec* plan = fft_specs[fft_order - 1];
    fft_forward(plan, y, z, nullptr);
    scale_bins(z, output_weights, 0, last);
    fft_inverse_inplace(plan, z, nullptr);
}

// While the bass stays at or above d, p marks the last sample at which z also reached d. When z
// dips below d and returns, the samples between are the valley: with d = 100 and z = 101, 98, 97,
// 99, 102, the middle three. The negative side works the same way with q.
void BassClipper::BridgeAndFilter(const float* b, float* y, float* z, int n, const float* A, float x) {
    int p = -1, q = -1;  // start index per sign, -1: none
    for (int i = 0; i < n; ++i) {
        const float d = window_at(A, i) * x;
        if (b[i] < d) {
            p = z[i] >= d ? i : -1;
        } else if (z[i] >= d) {
            // Each gap sample not below z is raised by four times its loss in the filter: y = 100
            // over z = 97 becomes 112, so the closing low-pass lands higher. z stays unchanged
            // during the scan.
            if (p >= 0 && p + 1 < i)
                for (int j = p + 1; j < i; ++j)
                    if (y[j] >= z[j]) y[j] += 4.0f * (y[j] - z[j]);
            p = i;
        }
        if (b[i] > -d) {
            q = z[i] <= -d ? i : -1;
        } else if (z[i] <= -d) {
            if (q >= 0 && q + 1 < i)
                for (int j = q + 1; j < i; ++j)
                    if (y[j] <= z[j]) y[j] += 4.0f * (y[j] - z[j]);
            q = i;
        }
    }
    // Only now is z replaced, from the changed y. The Nyquist bin gets no weight here, unlike in
    // the calls that pass h.
    OutputLowpass(y, z, n / 2 - 1);
}

void BassClipper::Process(ScratchRecord* scratch, void* jobSlot, ChainContext* context, float* spectrum,
                          float* buffers, int channels, uint8_t* direction, Clip* clip) {
    if (!settings || !context || !buffers || channels < 1 || channels > 2) return;
    const int order = context->fftOrder;
    if (order < 4 || order > 12 || !fft_specs[order - 1]) return;
    AttachScratch(scratch);
    fft_order = order;
    sample_rate = context->sampleRate;
    const BassClipperSettings& s = *settings;
    const int n = 1 << order, h = n / 2;
    const FftSpec* plan = fft_specs[order - 1];

    const float removeHarmonics = s.removeHarmonics;
    const bool harmonicsPath = removeHarmonics > 0.0f && clip != nullptr;
    // Every buffer is claimed before anything changes: on a short pool the block passes through.
    ScratchClaim referenceClaim(static_cast<ScratchPool*>(context->scratchPool));
    // G has a claim of its own because it must outlive the other five buffers: the clipper is
    // given it after they are released.
    float* G = nullptr;
    if (harmonicsPath && !referenceClaim.Take(G)) return;
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *B, *Y, *Z, *F, *W;
    if (!claim.Take(B, Y, Z, F, W)) return;

    BuildWeights(s, n);
    const float threshold = s.threshold;
    // Samples run on a 32,768 scale: 0.71 gives about 23,265. A threshold below 2^-15 falls back
    // to 1, which keeps thr from being a zero divisor.
    const float thr = threshold >= 3.0517578e-05f ? 32768.0f * threshold : 1.0f;
    const float* A = context_window(context);
    const int mode = s.mode;
    const float softness = s.softness;
    const float P = s.postLevel;
    // Modes 0 to 2 without softness already stay within thr x window; softness or mode 3 can
    // exceed it.
    const bool postActive = s.postClip && (softness > 0.0f || mode == 3);
    const bool deferred = postActive && s.postClipAfterHarmonics && removeHarmonics > 0.0f;
    const bool upward = !direction || *direction == 0;
    // The order alternates from block to block: with two channels, a byte of 0 gives 0, 1 and
    // becomes 1, so the next block runs 1, 0.
    if (direction) *direction = upward ? 1 : 0;

    for (int i = 0; i < channels; ++i) {
        const int c = upward ? i : channels - 1 - i;
        float* X = buffers + size_t(c) * kStride;
        float* Bc = B + size_t(c) * kStride;
        float* Yc = Y + size_t(c) * kStride;
        float* Zc = Z + size_t(c) * kStride;
        float* Fc = F + size_t(c) * kStride;
        float* Wc = W + size_t(c) * kStride;
        float* Gc = G ? G + size_t(c) * kStride : nullptr;

        // The split: the weighted spectrum stays in F for the harmonic removal.
        fft_forward(plan, X, Fc, nullptr);
        scale_bins(Fc, lowpass_weights, 0, h);
        fft_inverse(plan, Fc, Bc, nullptr);

        double ein = 1.0, eout = 1.0;
        ClipChannel(mode, thr, s.deformFactor, A, Bc, Yc, n, ein, eout);
        const float ratio = float(std::sqrt(eout / ein));
        const float invN = 1.0f / float(n);
        const float meanIn = float(ein) * invN, meanOut = float(eout) * invN;

        if (softness > 0.0f) Soften(softness, Bc, Yc, n);

        // The rest, with the Nyquist bin kept.
        fft_forward_inplace(plan, X, nullptr);
        scale_bins(X, rest_weights, 0, h - 1);
        fft_inverse_inplace(plan, X, nullptr);

        // Valley detection has to use the level the peaks were actually cut to, so it follows the
        // post-clip.
        float valley = thr;
        if (postActive && !deferred) {
            for (int j = 0; j < n; ++j) {
                const float l = P * thr * window_at(A, j);
                Yc[j] = std::max(-l, std::min(Yc[j], l));
            }
            valley = thr * P;
        } else if (deferred && harmonicsPath) {
            // The clipper's reference needs post-clipped bass, but Yc must stay unclipped until
            // the harmonics are reduced, so the clip goes to a copy in Wc.
            for (int j = 0; j < n; ++j) {
                const float l = P * thr * window_at(A, j);
                Wc[j] = std::max(-l, std::min(Yc[j], l));
            }
            OutputLowpass(Wc, Gc, h);
            for (int j = 0; j < n; ++j) Gc[j] += X[j];
        }
        OutputLowpass(Yc, Zc, h);
        if (s.reduceValleys && !deferred) BridgeAndFilter(Bc, Yc, Zc, n, A, valley);

        if (removeHarmonics > 0.0f) {
            const bool firstStep = harmonicsPath && !deferred;
            void* arena = scratch ? (c == 0 ? static_cast<void*>(scratch->arena) : static_cast<void*>(scratch->arena_b))
                                  : nullptr;
            void* work = scratch ? (c == 0 ? scratch->fft_work : scratch->fft_work_b) : nullptr;
            bass_spectral_kernel(&shared_filters, arena, work, context, X, Fc, removeHarmonics, s.harmonicsOffset,
                                 s.bypassCleanup ? 1.0f : 0.0f, Zc, firstStep ? Gc : nullptr, s.removeHarmonicsType,
                                 s.harmonicLevels, output_weights, Wc);
        }

        if (deferred) {
            // Only the change made by the clip is low-passed and added back. Filtering all of the
            // clipped Zc here would weight it twice: a bin at 0.5 would drop to 0.25.
            for (int j = 0; j < n; ++j) {
                const float l = P * thr * window_at(A, j);
                Wc[j] = std::max(-l, std::min(Zc[j], l));
                Yc[j] = Wc[j] - Zc[j];
            }
            fft_forward_inplace(plan, Yc, nullptr);
            scale_bins(Yc, output_weights, 0, h);
            fft_inverse_inplace(plan, Yc, nullptr);
            for (int j = 0; j < n; ++j) Zc[j] += Yc[j];
            if (s.reduceValleys) BridgeAndFilter(Bc, Wc, Zc, n, A, thr * P);
        }

        for (int j = 0; j < n; ++j) X[j] += Zc[j];

        // The factor is 1 / 65,536, so an RMS of 32,768 reads 0.5.
        const float lin = std::sqrt(meanIn) * 1.52587890625e-05f;
        const float lout = std::sqrt(meanOut) * 1.52587890625e-05f;
        // Levels hold their maximum over blocks until the reader sets the flag; the first block
        // after that starts again from its own level.
        if (meters_restart[c].load(std::memory_order_relaxed)) {
            level_in[c].store(std::max(0.0f, lin), std::memory_order_relaxed);
            meter[c].store(std::max(0.0f, lout), std::memory_order_relaxed);
            meters_restart[c].store(0, std::memory_order_relaxed);
        } else {
            level_in[c].store(std::max(level_in[c].load(std::memory_order_relaxed), lin), std::memory_order_relaxed);
            meter[c].store(std::max(meter[c].load(std::memory_order_relaxed), lout), std::memory_order_relaxed);
        }
        gain_ratio[c].store(ratio, std::memory_order_relaxed);
    }
    claim.Release();
    // Runs once after the loop because it takes all channels of the finished block together with
    // the complete reference in G.
    if (harmonicsPath && spectrum)
        clip->ProcessSimple(scratch ? scratch->arena : nullptr, scratch ? scratch->fft_work : nullptr, jobSlot, context,
                            spectrum, buffers, 1.5f, 1.0f, 2.0f, G, 0, channels, 1);
}
