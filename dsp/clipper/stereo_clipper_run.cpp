// The stereo clipper's frame step: the programme split into bands, each clipped at four times the
// rate, both channels' spectra limited, the bands put back together and smoothed. Channel 1 (or
// the second half of the frame) of every heavy step runs on the chain's job thread while the
// threaded flag is set; the caller never touches that channel or half between the post and the
// wait. Every buffer is the engine's, made at construction.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>
#include <xmmintrin.h>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_kernels.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/aligned.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

constexpr float kClip = 32768.0f;
constexpr int32_t kTaskChannelProcess = 48;
constexpr int32_t kTaskSmoothing = 112;
constexpr int32_t kTaskResynthesis = 128;
constexpr int32_t kTaskTransformShaped = 33;

constexpr int kPairFloats = Clip2Ch::kMaxFrame + 8;
constexpr int kPairArrays = 36;  // I S M B C D W1-W4 G H X, bounds, references, Y, reference bins, saves
constexpr int kCurveArrays = 4;
constexpr float kNoBound = 1e30f;

// d = first + rest... over n samples, summed left to right, four at a time (the same bits as the
// plain sum; d may be one of the parts).
template <class... Rest>
void frame_sum(float* d, int n, const float* first, const Rest*... rest) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 v = _mm_loadu_ps(first + i);
        ((v = _mm_add_ps(v, _mm_loadu_ps(rest + i))), ...);
        _mm_storeu_ps(d + i, v);
    }
    for (; i < n; ++i) {
        float v = first[i];
        ((v += rest[i]), ...);
        d[i] = v;
    }
}

void frame_difference(float* d, int n, const float* a, const float* b) {
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(d + i, _mm_sub_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    for (; i < n; ++i) d[i] = a[i] - b[i];
}

template <class... Rest>
void pair_sum(float* const dst[2], int n, float* const first[2], const Rest&... rest) {
    for (int c = 0; c < 2; ++c) frame_sum(dst[c], n, first[c], static_cast<const float*>(rest[c])...);
}

void pair_difference(float* const dst[2], int n, float* const a[2], float* const b[2]) {
    for (int c = 0; c < 2; ++c) frame_difference(dst[c], n, a[c], b[c]);
}

void pair_copy(float* const dst[2], float* const src[2], int n) {
    for (int c = 0; c < 2; ++c) std::memcpy(dst[c], src[c], sizeof(float) * size_t(n));
}

// e_d += the energy of d and e_r += the energy of m + b + c (each sample summed in double
// precision) over n samples, in four running sums.
void band_energies(const float* d, const float* m, const float* b, const float* c, int n, double& ed, double& er) {
    __m128d d0 = _mm_setzero_pd(), d1 = d0, r0 = d0, r1 = d0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 vd = _mm_loadu_ps(d + i), vm = _mm_loadu_ps(m + i), vb = _mm_loadu_ps(b + i),
                     vc = _mm_loadu_ps(c + i);
        const __m128d dl = _mm_cvtps_pd(vd), dh = _mm_cvtps_pd(_mm_movehl_ps(vd, vd));
        const __m128d rl = _mm_add_pd(_mm_add_pd(_mm_cvtps_pd(vm), _mm_cvtps_pd(vb)), _mm_cvtps_pd(vc));
        const __m128d rh = _mm_add_pd(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(vm, vm)), _mm_cvtps_pd(_mm_movehl_ps(vb, vb))),
                                      _mm_cvtps_pd(_mm_movehl_ps(vc, vc)));
        d0 = _mm_add_pd(d0, _mm_mul_pd(dl, dl));
        d1 = _mm_add_pd(d1, _mm_mul_pd(dh, dh));
        r0 = _mm_add_pd(r0, _mm_mul_pd(rl, rl));
        r1 = _mm_add_pd(r1, _mm_mul_pd(rh, rh));
    }
    double sd[2], sr[2];
    _mm_storeu_pd(sd, _mm_add_pd(d0, d1));
    _mm_storeu_pd(sr, _mm_add_pd(r0, r1));
    ed += sd[0] + sd[1];
    er += sr[0] + sr[1];
    for (; i < n; ++i) {
        const double rest = double(m[i]) + b[i] + c[i];
        ed += double(d[i]) * d[i];
        er += rest * rest;
    }
}

// The adaptive drive's sums over n samples: a = the sum of curve, e0 and e1 = the sums of |m0| and
// |m1| (each in double precision, in four running sums), p = the largest |m0|, |m1| (samples that
// are not numbers left out).
void drive_sums(const float* curve, const float* m0, const float* m1, int n, double& a, double& e0, double& e1,
                float& p) {
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128d al = _mm_setzero_pd(), ah = al, e0l = al, e0h = al, e1l = al, e1h = al;
    __m128 peak = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 c = _mm_loadu_ps(curve + i);
        const __m128 x0 = _mm_and_ps(_mm_loadu_ps(m0 + i), abs_mask);
        const __m128 x1 = _mm_and_ps(_mm_loadu_ps(m1 + i), abs_mask);
        al = _mm_add_pd(al, _mm_cvtps_pd(c));
        ah = _mm_add_pd(ah, _mm_cvtps_pd(_mm_movehl_ps(c, c)));
        e0l = _mm_add_pd(e0l, _mm_cvtps_pd(x0));
        e0h = _mm_add_pd(e0h, _mm_cvtps_pd(_mm_movehl_ps(x0, x0)));
        e1l = _mm_add_pd(e1l, _mm_cvtps_pd(x1));
        e1h = _mm_add_pd(e1h, _mm_cvtps_pd(_mm_movehl_ps(x1, x1)));
        // max_ps(x, p) keeps p where x is not a number, as std::max(p, x) does.
        peak = _mm_max_ps(_mm_max_ps(x1, x0), peak);
    }
    double sums[3][2];
    _mm_storeu_pd(sums[0], _mm_add_pd(al, ah));
    _mm_storeu_pd(sums[1], _mm_add_pd(e0l, e0h));
    _mm_storeu_pd(sums[2], _mm_add_pd(e1l, e1h));
    a += sums[0][0] + sums[0][1];
    e0 += sums[1][0] + sums[1][1];
    e1 += sums[2][0] + sums[2][1];
    float lanes[4];
    _mm_storeu_ps(lanes, peak);
    for (float v : lanes) p = std::max(p, v);
    for (; i < n; ++i) {
        a += curve[i];
        e0 += std::fabs(m0[i]);
        e1 += std::fabs(m1[i]);
        p = std::max(p, std::max(std::fabs(m0[i]), std::fabs(m1[i])));
    }
}

// Bin by bin over bins bins of x: x takes the bin of y where that one has the larger power
// (re^2 + im^2 in float), two bins at a time.
void keep_larger_bins(float* x, const float* y, int bins) {
    int k = 0;
    for (; k + 2 <= bins; k += 2) {
        const __m128 a = _mm_loadu_ps(x + 2 * k), b = _mm_loadu_ps(y + 2 * k);
        const __m128 sa = _mm_mul_ps(a, a), sb = _mm_mul_ps(b, b);
        // Each bin's two lanes both hold re^2 + im^2 (the sum the same either way round).
        const __m128 pa = _mm_add_ps(sa, _mm_shuffle_ps(sa, sa, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128 pb = _mm_add_ps(sb, _mm_shuffle_ps(sb, sb, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128 take = _mm_cmpgt_ps(pb, pa);
        _mm_storeu_ps(x + 2 * k, _mm_or_ps(_mm_and_ps(take, b), _mm_andnot_ps(take, a)));
    }
    for (; k < bins; ++k) {
        const float py = y[2 * k] * y[2 * k] + y[2 * k + 1] * y[2 * k + 1];
        const float px = x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1];
        if (py > px) {
            x[2 * k] = y[2 * k];
            x[2 * k + 1] = y[2 * k + 1];
        }
    }
}

// |z| from the estimate of 1/sqrt refined by one Newton step; 0 for a zero bin.
float magnitude(float re, float im) {
    const float p = re * re + im * im;
    return p > 0.0f ? p * rsqrt_newton(p) : 0.0f;
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------

float Clip2Ch::LowSplitOffset(int o) { return float(std::min(std::max((13 - o) * 30, 0), 150)); }

float Clip2Ch::ShapedLimitLevel(int k, int n) {
    // (k - 2) / (n - 3) has no value for n = 3 (0/0 at k = 2) and would go negative below it;
    // those counts keep the full level throughout.
    const float ratio = n <= 3 ? 0.0f : std::max(float(k - 2) / float(n - 3), 0.0f);
    return kClip * (1.0f - 0.1f * ratio);
}

void Clip2Ch::DriveBins(int n, float rate, int* b1, int* b3) {
    const float fs = std::max(rate, 1.0f);
    const int half = n / 2;
    auto bin = [&](float f) {
        int b = std::min(half, int(std::lround(f * float(n) / fs)));
        b = (b + 7) / 8 * 8;
        return std::min(b, half);  // the rounding may not leave the spectrum
    };
    *b1 = bin(1000.0f);
    *b3 = bin(3000.0f);
}

float Clip2Ch::DriveLimitLevel(float a, float e0, float e1) {
    // A silent bound curve has no mean level to drive against: the full level.
    if (!(a > 0.0f)) return kClip;
    return kClip - std::max(e0, e1) / a;
}

Clip2Ch::DriveFactors Clip2Ch::AdaptiveDrive(float rq, float rw, float eq, float ew) {
    if (!(rw < 1.0f)) return {1.0f, 1.0f, 1.0f, false};
    const float x = (ew / eq) * (std::max(1.0f - rq, 0.0f) / (1.0f - rw));
    const float y = (1.5f - x) * 0.4f;
    const float z = y <= 0.0f ? std::max(y + 1.0f, 0.0f) : 1.0f;
    const float u = (2.5f - x) * 0.4f;
    const float f1 = u <= 0.0f ? std::max(u + 1.0f, 0.5f) : 1.0f;
    const float v = (6.0f - x) / 6.0f;
    const float f2 = v <= 0.0f ? std::max(v + 1.0f, 0.5f) : 1.0f;
    return {z, f1, f2, true};
}

float Clip2Ch::NextDriveLevel(float level, float f2, float previous, float headroom) {
    return std::min(std::max(std::max(f2, previous) * level, headroom), level);
}

// ---- Buffers and helpers ----------------------------------------------------------------------

void Clip2Ch::AllocateFrameStep() {
    const size_t floats = size_t(kPairArrays + kCurveArrays) * kPairFloats;
    gap_curve_table = static_cast<float*>(aligned_alloc_or_report(int32_t(16 * kPairFloats * sizeof(float)), 64));
    frame_store_ = static_cast<float*>(aligned_alloc_or_report(int32_t(floats * sizeof(float)), 64));
    if (!frame_store_) return;
    std::memset(frame_store_, 0, floats * sizeof(float));
    float* p = frame_store_;
    auto take = [&](float* (&pair)[2]) {
        for (float*& b : pair) b = p, p += kPairFloats;
    };
    take(stored_input);
    take(channel_bins);
    take(main_pair);
    take(band_b);
    take(band_c);
    take(band_d);
    for (auto& w : work_pairs) take(w);
    take(saved_pair);
    take(curve_pair);
    take(sum_pair);
    take(bin_bounds);
    take(bin_references);
    take(dry_pair);
    take(reference_bins);
    take(loop_save);
    for (float** curve : {&frame_curve, &limit_curve, &bound_curve, &transform_target}) *curve = p, p += kPairFloats;
    for (int c = 0; c < 2; ++c) {
        std::fill(bin_bounds[c], bin_bounds[c] + kPairFloats, kNoBound);
        std::fill(bin_references[c], bin_references[c] + kPairFloats, kNoBound);
    }
    std::fill(bound_curve, bound_curve + kPairFloats, 1.0f);
    std::fill(transform_target, transform_target + kPairFloats, 1.0f);
    std::fill(frame_curve, frame_curve + kPairFloats, 1.0f);
    std::fill(limit_curve, limit_curve + kPairFloats, 1.0f);
}

void Clip2Ch::NoteCall(int32_t call, int32_t value, float level, float mix) {
    if (frame_observer) frame_observer->Called(call, value, level, mix);
}

void Clip2Ch::Spectrum(const float* src, float* dst) const {
    if (order >= 1 && order <= kFftMaxOrder) fft_forward(fft_specs[order - 1], src, dst, nullptr);
}

void Clip2Ch::Time(float* bins) const {
    if (order >= 1 && order <= kFftMaxOrder) fft_inverse_inplace(fft_specs[order - 1], bins, nullptr);
}

void Clip2Ch::BandOf(int c, const float* src, float* dst, float fa, float fb, float fc, float fd) const {
    Spectrum(src, dst);
    channel_blocks[c]->CurveA(dst, fa, fb, fc, fd);
    Time(dst);
}

template <class Step>
void Clip2Ch::PerChannel(int32_t code, Step&& step) {
    const bool posted = PostTask(code);
    step(0);
    // Not posted, or the job thread failed: channel 1 on the caller.
    if (posted && job->Wait()) return;
    step(1);
}

void Clip2Ch::JoinCurveHalves(float* c) {
    const int N = frame_n, half = frame_half;
    const bool wide = frame_settings.long_seam != 0;
    const int size = order < 10 ? 0 : order == 10 ? 1 : 2;
    static constexpr int kLength[2][3] = {{16, 24, 32}, {32, 48, 64}};
    static constexpr int kHold[2][3] = {{4, 6, 8}, {16, 24, 32}};
    static constexpr float kStep[2][3] = {{1.0f / 12, 1.0f / 18, 1.0f / 24}, {1.0f / 16, 1.0f / 24, 1.0f / 32}};
    // A seam never reaches past the middle of a short frame.
    const int L = std::min(kLength[wide][size], half);
    const int H = kHold[wide][size];
    const float q = kStep[wide][size];
    if (L != seam_length_ || H != seam_hold_) {
        for (int i = 0; i < L; ++i)
            seam_table_[i] = 0.5f * (1.0f + std::cos(3.14159265f * std::clamp(float(i - H) * q, 0.0f, 1.0f)));
        seam_length_ = L;
        seam_hold_ = H;
    }
    const float* T = seam_table_;
    for (int i = 0; i < L; ++i) c[i] = (1.0f - T[i]) * c[i] + T[i] * c[half + i];
    for (int i = 0; i < L; ++i) c[N - 1 - i] = (1.0f - T[i]) * c[N - 1 - i] + T[i] * c[half - 1 - i];
}

// ---- Steps the frame step calls ---------------------------------------------------------------

void Clip2Ch::SubmitTransformShaped(float* const frame[2], const float* curve, const float* split_curve, int mode,
                                    bool keep, float level, float shape, float weight) {
    NoteCall(kCallTransformShaped, mode, level, shape);
    // The shaped transform (task 33): mode is its pass count, shape the progress, weight the
    // shaped clip's weight; the halves clip against the split curve, the join against the curve.
    const float* halves = split_curve ? split_curve : curve;
    task_frame = frame;
    task_target = const_cast<float*>(halves);
    task_flag = keep ? 1 : 0;
    task_level = level;
    task_count = mode;
    task_progress = shape;
    task_weight = weight;
    if (!(threaded && job && job_code >= 0 && !job->Failed())) {
        TransformFrameShaped(3, frame, curve, mode, keep, level, shape, weight);
        return;
    }
    SplitFrame(frame, keep);
    const bool posted = PostTask(kTaskTransformShaped);
    TransformFrameShaped(1, frame, halves, mode, keep, level, shape, weight);
    FinishTask(posted);
    JoinFrame(frame, curve, keep, level);
}

void Clip2Ch::ExtractBandOne(const float* S, float* D, float a, float b, float c, float d) const {
    const int N = frame_n, H = frame_half;
    const float fs = std::max(rate, 1.0f);
    auto bin = [&](float f) { return f < 0.0f ? H : std::clamp(int(f * float(N) / fs), 0, H); };
    const int ba = bin(a);
    const int bb = std::max(bin(b), ba);
    const int bc = std::max(bin(c), bb);
    const int bd = std::max(bin(d), bc);
    for (int k = 0; k <= H; ++k) {
        float g = 0.0f;
        if (k < ba) g = 0.0f;
        else if (k < bb) g = float(k - ba) / float(bb - ba + 1);
        else if (k < bc) g = 1.0f;
        else if (k < bd) g = 1.0f - float(k - bc) / float(bd - bc + 1);
        D[2 * k] = S[2 * k] * g;
        D[2 * k + 1] = S[2 * k + 1] * g;
    }
    Time(D);
}

void Clip2Ch::ExtractBand(float* const in[2], float* const dst[2], float a, float b, float c, float d) {
    for (int ch = 0; ch < 2; ++ch) {
        ExtractBandOne(in[ch], dst[ch], a, b, c, d);
    }
}

void Clip2Ch::BassEnvelopeStep(float* X, int channel, float* s, float* bass, int count, float* aux_a,
                               float* aux_b) {
    RecordStep(6, channel, float(count));
    Clip1Ch* ch = channel == 0 || channel == 1 ? channel_blocks[channel] : nullptr;
    if (!ch || !X || !s || !bass || !aux_a || !aux_b || !frame_store_) return;
    const int N = frame_n;
    const size_t bytes = sizeof(float) * size_t(N);
    float* low = sum_pair[channel];  // free after the side sums; each channel has its own
    auto mask = [&](const float* src, float* dst, float fa, float fb, float fc, float fd) {
        BandOf(channel, src, dst, fa, fb, fc, fd);
    };
    auto energy = [N](const float* v) {
        double e = 0.0;
        for (int i = 0; i < N; ++i) e += double(v[i]) * v[i];
        return e;
    };

    // The bass estimate.
    if (ch->imd_legacy) {
        mask(s, low, 0.0f, 0.0f, 200.0f, 250.0f);
        const double Es = energy(low);
        const double Eb = energy(bass);
        mask(bass, low, 0.0f, 0.0f, 0.0f, 200.0f);
        const double El = 1.0 + energy(low);
        // A frame silent below 250 Hz has no ratio: any bass estimate then goes to 0.
        const double L = Es > 0.0 ? std::sqrt(Eb) / std::sqrt(Es) : (Eb > 0.0 ? HUGE_VAL : 0.0);
        const double M = std::min(std::sqrt(El) / std::max(std::sqrt(Eb) - std::sqrt(El), 1.0), 1.0) + 1.0;
        const double Nn = 0.1 * M;
        double l = 1.0, m = 1.0;
        if (L >= 0.05 * M) {
            l = 0.05 * M / L;
            m = L < Nn ? 1.0 : Nn / L;
        }
        for (int i = 0; i < N; ++i) bass[i] = float((double(bass[i]) - low[i]) * l + double(low[i]) * m);
    } else {
        mask(bass, bass, 0.0f, 0.0f, ch->imd_start_freq, 200.0f);
        if (ch->imd_strength != 1.0f)
            for (int i = 0; i < N; ++i) bass[i] *= ch->imd_strength;
        if (ch->imd_threshold != 0.0f) {
            const float b = ch->imd_threshold * kClip;
            for (int i = 0; i < N; ++i) {
                const float y = bass[i], a = std::fabs(y);
                if (a < b) bass[i] = 0.0f;
                else if (a <= 2.0f * b) bass[i] = std::copysign(2.0f * (a - b), y);
            }
            mask(bass, bass, 0.0f, 0.0f, 200.0f, 300.0f);
        }
    }

    // The high band that goes back in: the re-synthesised band with a gap method, otherwise the
    // highs as the joint clip left them; held to the block envelope fitted against aux_a.
    float* high = frame_settings.resynthesis != 0 ? band_d[channel] : aux_b;
    if (count > 0) ch->Envelope(aux_b, X, aux_a, aux_b, high);

    // The recombination into the frame signal: the channel's clipped bands (M, B and C as the
    // band split left them), the high band, the bass estimate as carry, and the bass correction
    // (W3) held within the carry limit of the bands' sum.
    std::memcpy(ch->limit_excess, bass, bytes);
    float* const kept[4] = {ch->band_full, ch->band_low, ch->band_mid, ch->imd_correction};
    ch->band_full = main_pair[channel];
    ch->band_low = band_b[channel];
    ch->band_mid = band_c[channel];
    ch->imd_correction = work_pairs[2][channel];
    ch->MarkPeaks(X, s, high);
    ch->band_full = kept[0];
    ch->band_low = kept[1];
    ch->band_mid = kept[2];
    ch->imd_correction = kept[3];
}

void Clip2Ch::SmoothChannel(int c, float* f) {
    float* W1 = work_pairs[0][c];
    float* W2 = work_pairs[1][c];
    float* W3 = work_pairs[2][c];
    float* W4 = work_pairs[3][c];
    BandOf(c, W2, W3, 0.0f, 0.0f, 125.0f, 275.0f);
    BandOf(c, W2, W4, 0.0f, 0.0f, 200.0f, 250.0f);
    BandOf(c, W2, W2, 1200.0f, 3600.0f, -1.0f, -1.0f);
    BandOf(c, W1, W1, 1200.0f, 3600.0f, -1.0f, -1.0f);
    BassEnvelopeStep(channel_bins[c], c, f, W4, frame_settings.smoothing_count, W1, W2);
}

void Clip2Ch::BandD(int c) {
    ExtractBandOne(channel_bins[c], band_d[c], 5000.0f, 6000.0f, -1.0f, -1.0f);
    channel_blocks[c]->Transform(band_c[c], band_d[c], 3600.0f, 5000.0f);
}

void Clip2Ch::CleanBandD(int c) {
    // The bins limited, the band below cK + 500 Hz cleared with a ramp to 1 kHz, the Nyquist bin
    // cleared.
    const int N = frame_n, half = N / 2;
    const float fs = std::max(rate, 1.0f);
    const int a = std::clamp(int((LowSplitOffset(order) + 500.0f) * float(N) / fs), 0, half);
    const int k1 = std::clamp(int(1000.0f * float(N) / fs), a, half);
    const float ramp = 1.0f / float(k1 - a + 1);
    float* X = band_d[c];
    Spectrum(X, X);
    channel_blocks[c]->LimitAndSpread(X, bin_bounds[c], bin_references[c], N, true);
    for (int k = 0; k < a; ++k) X[2 * k] = X[2 * k + 1] = 0.0f;
    for (int k = a; k < k1; ++k) {
        const float g = float(k - a) * ramp;
        X[2 * k] *= g;
        X[2 * k + 1] *= g;
    }
    X[2 * half] = X[2 * half + 1] = 0.0f;
    Time(X);
}

void Clip2Ch::SplitLowBass(int c) {
    const int N = frame_n;
    float* B = band_b[c];
    float* M = main_pair[c];
    add_frame(B, M, N);
    Spectrum(B, M);
    channel_blocks[c]->CurveA(M, 0.0f, 0.0f, 100.0f, 200.0f);
    Time(M);
    subtract_frame(B, M, N);
}

void Clip2Ch::SideSums(int c) {
    const int N = frame_n;
    Clip1Ch* ch = channel_blocks[c];
    const float *B = band_b[c], *M = main_pair[c], *C = band_c[c], *D = band_d[c];
    float *W1 = work_pairs[0][c], *W2 = work_pairs[1][c], *W4 = work_pairs[3][c], *X = sum_pair[c];
    frame_sum(W4, N, B, M, D, C);
    frame_sum(W1, N, B, D, C);
    const float* bound = FrameBound();
    ch->LimitSimple(W4, bound, false, kClip);
    ch->LimitSimple(W1, bound, false, kClip);
    frame_sum(X, N, C, B, M);
    ch->LimitSimple(X, bound, false, kClip);
    frame_difference(W2, N, W4, X);
    frame_sum(X, N, C, B);
    ch->LimitSimple(X, bound, false, kClip);
    frame_difference(W1, N, W1, X);
}

void Clip2Ch::ResynthesisShare(int c, bool reduced) {
    Clip1Ch* ch = channel_blocks[c];
    BandD(c);
    Resynthesize(band_d[c], reference_bins[c], ch, nullptr, reduced);
    const FrameSettings& s = frame_settings;
    if (s.mode_count <= 2) return;
    // Limit-only submits: the channel's own limits, between and after which nothing mixes the
    // channels until the balance.
    const float level = kClip * s.level_gain * (reduced ? 0.95f : 1.0f);
    ch->LimitSimple(band_d[c], FrameBound(), false, level);
    CleanBandD(c);
    ch->LimitSimple(band_d[c], FrameBound(), false, level);
    SplitLowBass(c);
    // The balance that follows reads only the bands, which the side sums leave alone.
    if (!s.scaled_transform) SideSums(c);
}

bool Clip2Ch::RunChannelTask(int32_t code) {
    switch (code) {
    case kTaskChannelProcess:
        if (channel_blocks[1]) channel_blocks[1]->Process(channel_bins[1], task_level);
        return true;
    case kTaskSmoothing:
        if (task_frame) SmoothChannel(1, task_frame[1]);
        return true;
    case kTaskResynthesis:
        if (channel_blocks[1]) ResynthesisShare(1, task_flag != 0);
        return true;
    default:
        return false;
    }
}

// ---- The frame step ---------------------------------------------------------------------------

void Clip2Ch::Run(float* const F[2], bool reduced) {
    Clip1Ch* ch[2] = {channel_blocks[0], channel_blocks[1]};
    if (!frame_store_ || !ch[0] || !ch[1] || !F || !F[0] || !F[1] || frame_n < 4 || frame_n > kMaxFrame ||
        order < 1 || order > kFftMaxOrder || !fft_specs[order - 1])
        return;
    FrameSettings& s = frame_settings;
    const int N = frame_n;
    const float fs = std::max(rate, 1.0f);
    const float cK = LowSplitOffset(order);
    float* const* M = main_pair;
    float* const* B = band_b;
    float* const* C = band_c;
    float* const* D = band_d;
    float* const* W1 = work_pairs[0];
    float* const* W2 = work_pairs[1];
    float* const* W4 = work_pairs[3];
    const float* r_pair[2] = {frame_curve, frame_curve};
    // The bound curve and transform target: the owner's clip thresholds of the whole and the
    // split frame (the frame window the chain shapes every frame with), else the engine's own.
    const float* bound = FrameBound();
    float* const target = clip_thresholds_split ? const_cast<float*>(clip_thresholds_split) : transform_target;
    const float* bound_pair[2] = {bound, bound};
    const float* bins_pair[2] = {bin_bounds[0], bin_bounds[1]};
    const float* refs_pair[2] = {bin_references[0], bin_references[1]};
    const bool keep_dc = s.keep_dc_off == 0;
    const bool shaped = s.shaped_limit != 0;

    auto submit = [&](float* const* pair, const float* const* bounds, float* target, bool limit_only, float level) {
        NoteCall(limit_only ? kCallLimitOnly : kCallTransform, 0, level);
        SubmitTransform(pair, bounds, target, limit_only, level);
    };
    auto submit_bound = [&](float* const* pair, bool limit_only, float level) {
        submit(pair, bound_pair, target, limit_only, level);
    };
    auto limit_both = [&](float* const* pair) {
        NoteCall(kCallLimitBoth, 0, 0.0f);
        LimitBothChannels(pair, bins_pair, refs_pair, N, keep_dc);
    };
    auto low_band = [&](int passes, bool taper, float f_low, float f_high, float level) {
        NoteCall(kCallLowBand, passes, level);
        ClipLowBand(F, W4, passes, taper, f_low, f_high, level);
    };

    // Entry.
    if (s.dry_difference) pair_copy(dry_pair, F, N);
    if (s.pre_pass) low_band(s.pre_passes, s.pre_taper != 0, s.pre_low, s.pre_high, s.pre_level);
    for (int c = 0; c < 2; ++c) Spectrum(stored_input[c], channel_bins[c]);

    const int n = s.iterations;
    const float fl = s.low_edge, fw = s.low_width;

    // Stage A: the bands clipped.
    if (s.band_stage) {
        NoteCall(kCallChannelProcess, 0, cK);
        task_level = cK;
        PerChannel(kTaskChannelProcess, [&](int c) { ch[c]->Process(channel_bins[c], cK); });
        // Each channel's bass step leaves the bass part to clip (M) and the rest of the low band
        // (B) of its input spectrum.
        for (int c = 0; c < 2; ++c) {
            std::memcpy(M[c], ch[c]->band_full, sizeof(float) * size_t(N));
            std::memcpy(B[c], ch[c]->band_low, sizeof(float) * size_t(N));
        }
        if (ch[0]->bass_threshold && ch[1]->bass_threshold)
            for (int i = 0; i < N; ++i) frame_curve[i] = 0.5f * (ch[0]->bass_threshold[i] + ch[1]->bass_threshold[i]);
        if (!shaped) {
            std::memcpy(limit_curve, frame_curve, sizeof(float) * size_t(N));
            JoinCurveHalves(limit_curve);
        }
        if (s.curve_band) pair_copy(saved_pair, main_pair, N);

        // One clipping iteration of mode k + 1 on pair P (the channels' limits with the
        // shaped-limit byte, otherwise the shaped transform), then the bin limit.
        auto iterate = [&](float* const* P, const float* curve, const float* split, int k, float level,
                           float second, float mix) {
            if (shaped) {
                for (int c = 0; c < 2; ++c) {
                    NoteCall(kCallLimit2, k + 1, second, mix);
                    ch[c]->Limit2(P[c], curve, k + 1, false, level, second, mix);
                }
            } else {
                SubmitTransformShaped(P, curve, split, k + 1, false, level, mix, 1.0f);
            }
            limit_both(P);
        };
        for (int k = 0; k < n; ++k)
            iterate(M, frame_curve, limit_curve, k, kClip, ShapedLimitLevel(k, n), float(k) / float(std::max(n, 2) - 1));
        submit(M, r_pair, limit_curve, shaped, kClip);

        if (s.curve_band) {
            NoteCall(kCallCurveBand, 0, 0.0f);
            for (int c = 0; c < 2; ++c) {
                // M's spectrum (in X, unused until the side sums) gives the band and the choice.
                float* Hc = curve_pair[c];
                float* Sm = sum_pair[c];
                Spectrum(M[c], Sm);
                std::memcpy(Hc, Sm, sizeof(float) * size_t(N + 2));
                ch[c]->CurveA(Hc, 0.0f, 0.0f, fl, fw);
                Time(Hc);
                ch[c]->Transform(saved_pair[c], Hc, fl, fw);
                Spectrum(Hc, Hc);
                keep_larger_bins(Sm, Hc, N / 2 + 1);
                std::memcpy(M[c], Sm, sizeof(float) * size_t(N + 2));
                Time(M[c]);
            }
        }

        for (int c = 0; c < 2; ++c) ch[c]->Transform(M[c], B[c], std::max(fl - 50.0f, 0.0f), fl);

        const float drive = kClip * s.drive_gain;
        for (int k = 0; k < std::min(n, 2); ++k) iterate(B, bound, target, k, drive, drive, float(k));
        submit_bound(B, shaped, drive);

        pair_sum(M, N, M, B);
        for (int c = 0; c < 2; ++c) {
            // B's spectrum above the edge stays in H (unused from here on) for the split of B
            // into C below, which then needs no transform of its own.
            float* Hc = curve_pair[c];
            Spectrum(B[c], Hc);
            ch[c]->CurveA(Hc, fl, fw, -1.0f, -1.0f);
            std::memcpy(B[c], Hc, sizeof(float) * size_t(N + 2));
            Time(B[c]);
        }
        pair_difference(M, N, M, B);

        NoteCall(kCallExtractBand, 0, 0.0f);
        ExtractBand(channel_bins, C, cK + 500.0f, 800.0f, 5000.0f, 6000.0f);

        if (s.adaptive_drive || adaptive_level[0] > 1.0f) {
            NoteCall(kCallAdaptiveDrive, 0, s.drive_level);
            int b1 = 0, b3 = 0;
            DriveBins(N, fs, &b1, &b3);
            double A = 0.0, E0 = 0.0, E1 = 0.0;
            float P = 0.0f;
            drive_sums(bound, M[0], M[1], N, A, E0, E1, P);
            const float headroom = std::max(1.0f - P / kClip, 0.0f);
            const float l = DriveLimitLevel(float(A), float(E0), float(E1));
            float* const* Q = W1;
            pair_sum(W4, N, M, C);
            for (int c = 0; c < 2; ++c) ch[c]->CopyAndLimit(C[c], Q[c], bound, l);
            submit_bound(W4, true, l);
            // Spectra: C into G (C stays in the time domain), Q and W4 in place.
            double s0 = 1.0, sQ = 1.0, sW = 1.0, eQ = 1.0, eW = 1.0;
            for (int c = 0; c < 2; ++c) {
                Spectrum(C[c], saved_pair[c]);
                Spectrum(Q[c], Q[c]);
                Spectrum(W4[c], W4[c]);
                for (int k = b1; k < b3; ++k) {
                    const float mc = magnitude(saved_pair[c][2 * k], saved_pair[c][2 * k + 1]);
                    const float mq = magnitude(Q[c][2 * k], Q[c][2 * k + 1]);
                    const float mw = magnitude(W4[c][2 * k], W4[c][2 * k + 1]);
                    s0 += mc;
                    sQ += mq;
                    sW += mw;
                    eQ += std::max(mq - mc, 0.0f);
                    eW += std::max(mw - mc, 0.0f);
                }
            }
            const DriveFactors f = AdaptiveDrive(float(sQ / s0), float(sW / s0), float(eQ), float(eW));
            if (f.applied) adaptive_level[0] = f.z * (adaptive_level[0] - 1.0f) + 1.0f;
            adaptive_level[1] = adaptive_level[0];
            const float previous = previous_f1;
            previous_f1 = f.f1;
            if (s.adaptive_drive) s.drive_level = NextDriveLevel(s.drive_level, f.f2, previous, headroom);
        }

        for (int c = 0; c < 2; ++c) ch[c]->Transform(B[c], C[c], 400.0f - cK, cK + 500.0f, curve_pair[c]);

        if (s.extra_passes > 0) {
            const float level = kClip * s.drive_level;
            submit_bound(C, false, level);
            for (int e = 0; e < s.extra_passes; ++e) {
                limit_both(C);
                submit_bound(C, false, level);
            }
        }
    }

    if (!s.recombine) return;

    // Stage B: the bands put back together.
    NoteCall(kCallExtractBand, 1, 0.0f);
    const bool three_steps = s.mode_count > 2;
    const float G0 = reduced ? 0.95f : 1.0f;
    const float d_level = kClip * s.level_gain * G0;
    const int z = s.resynthesis;
    if (z != 0 && threaded && z != 2) {
        NoteCall(kCallResynthesize, z, G0);
        task_flag = reduced ? 1 : 0;
        PerChannel(kTaskResynthesis, [&](int c) { ResynthesisShare(c, reduced); });
        // The two limits of band D and the four of the side sums ran in the channels' shares.
        if (three_steps)
            for (int i = 0; i < (s.scaled_transform ? 2 : 6); ++i) NoteCall(kCallLimitOnly, 0, i < 2 ? d_level : kClip);
    } else {
        for (int c = 0; c < 2; ++c) BandD(c);
        if (z != 0) {
            for (int c = 0; c < 2; ++c) Spectrum(D[c], reference_bins[c]);
            const int steps = three_steps ? 3 : 5;
            const float step = three_steps ? 1.0f / 3.0f : 0.25f;
            for (int i = 0; i < steps; ++i) {
                const float b = 1.0f - float(i) * step;
                NoteCall(kCallResynthesisStep, i, b);
                submit_bound(D, z != 2, (b * s.resynthesis_gain + 1.0f) * s.level_gain * G0 * kClip);
                const float f1 = s.mix_slope1 * b + s.mix_base1 + s.mix_offset;
                const float f2 = s.mix_slope2 * b + s.mix_offset + s.mix_base2;
                for (int c = 0; c < 2; ++c) {
                    Spectrum(D[c], D[c]);
                    ch[c]->UpdateSimple(z == 3, reference_bins[c], D[c], f1, f2);
                    Time(D[c]);
                }
            }
        }
    }
    // Unless the channels' shares took them: the clean-up of D between its two submits, then the
    // low bands split at 100 .. 200 Hz.
    const bool shared_tail = z != 0 && threaded && z != 2 && three_steps;
    if (!shared_tail) {
        submit_bound(D, three_steps, d_level);
        for (int c = 0; c < 2; ++c) CleanBandD(c);
        submit_bound(D, three_steps, d_level);
        for (int c = 0; c < 2; ++c) SplitLowBass(c);
    }

    {
        double eD = 1e-5, eR = 1e-5;
        for (int c = 0; c < 2; ++c) band_energies(D[c], M[c], B[c], C[c], N, eD, eR);
        const float q = std::clamp((float(eD / eR) - 0.1f) * 4.0f, 0.0f, 1.0f);
        balance[0] = q * (balance[0] - 1.0f) + 1.0f;
        balance[1] = balance[0];
    }

    if (!(shared_tail && !s.scaled_transform)) {
        pair_sum(W4, N, B, M, D, C);
        pair_sum(W1, N, B, D, C);
        for (float* const* side : {W4, W1}) {
            if (s.scaled_transform) {
                NoteCall(kCallTransformScaled, 0, 0.0f);
                SubmitTransformScaled(side, bound_pair);
            } else {
                submit_bound(side, three_steps, kClip);
            }
        }
        float* const* X = sum_pair;
        pair_sum(X, N, C, B, M);
        submit_bound(X, three_steps, kClip);
        pair_difference(W2, N, W4, X);
        pair_sum(X, N, C, B);
        submit_bound(X, three_steps, kClip);
        pair_difference(W1, N, W1, X);
    }

    // The band curves of the side signals (W3, W4 from W2; W2 and W1 high-passed) read and write
    // only the side pairs, which the output transform leaves alone: each channel makes its own
    // in its smoothing share, channel 1 on the job thread.
    pair_sum(F, N, B, M, C);
    submit_bound(F, three_steps || shaped, kClip * s.drive_gain);

    NoteCall(kCallSmoothing, s.smoothing_count, 0.0f);
    task_frame = F;
    task_count = s.smoothing_count;
    PerChannel(kTaskSmoothing, [&](int c) { SmoothChannel(c, F[c]); });

    if (s.post_pass) low_band(s.post_passes, false, s.post_low, s.post_high, s.post_level);

    if (s.dry_difference) {
        NoteCall(kCallDryDifference, 0, 0.0f);
        pair_difference(F, N, F, dry_pair);
    }
}
