#include "dsp/stereo/stereo_delay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "dsp/common/chain_context.h"
#include "dsp/common/sse_lanes.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {
constexpr int kRow = StereoDelay::kFrameFloats;
constexpr int kMask = StereoDelay::kDelayFloats - 1;
constexpr float kRunaway = 1.0e7f;

template <int i>
[[gnu::always_inline]] inline float lane(__m128 x) {
    return _mm_cvtss_f32(_mm_shuffle_ps(x, x, _MM_SHUFFLE(i, i, i, i)));
}

// The high-pass ramp and the high shelf on one channel row, in the frequency domain.
void filter_row(float* x, const FftSpec* plan, void* work, int size, float rate, const StereoDelaySettings& s) {
    const int H = size / 2;
    const auto bin = [&](float f) {
        const double b = double(f) / double(rate) * double(size) + 0.5;
        return b <= 0.0 ? 0 : b >= double(H) ? H : int(b);
    };
    fft_forward_inplace(plan, x, work);
    if (size > 511) {
        const int t = bin(s.highpassFrom), u = bin(s.highpassTo);
        for (int k = 0; k < t; ++k) x[2 * k] = x[2 * k + 1] = 0.0f;
        for (int k = t; k < u; ++k) {
            const float g = float(k - t + 1) / float(u - t + 1);
            x[2 * k] *= g;
            x[2 * k + 1] *= g;
        }
    }
    const int a = bin(s.lowpassFrom), e = bin(s.lowpassTo);
    const float v = (1.0f - s.lowpassEndLevel) / float(std::max(e - a, 0) + 1);
    for (int k = a; k < e; ++k) {
        const float g = 1.0f - float(k - a + 1) * v;
        x[2 * k] *= g;
        x[2 * k + 1] *= g;
    }
    for (int k = e; k <= H; ++k) {
        x[2 * k] *= s.lowpassEndLevel;
        x[2 * k + 1] *= s.lowpassEndLevel;
    }
    fft_inverse_inplace(plan, x, work);
}
}  // namespace

StereoDelay::StereoDelay(void* s) : settings(s) {
    flag = 0;
    StereoDelay::Reset();
}

void StereoDelay::Reset() {
    Audio::Reset();
    // The saved tails and the ring too: a reset block must not replay the signal it held.
    std::memset(frame, 0, sizeof(frame));
    std::memset(delayLine, 0, sizeof(delayLine));
    std::memset(sideA, 0, sizeof(sideA));
    std::memset(sideB, 0, sizeof(sideB));
    positions[0] = positions[1] = 0;
    for (float& c : cached) c = -1.0f;
    for (float& f : followers) f = 1.0f;
    followers[6] = 2.0f;
    followers[7] = 0.0f;
    for (float& g : gains) g = 1.0f;
}

void StereoDelay::Process(const ScratchRecord* work, const ChainContext* context, float* channels) {
    AttachScratch(work);
    if (!settings || !context || !channels || !fft_work) return;
    const StereoDelaySettings& s = *static_cast<const StereoDelaySettings*>(settings);
    const int order = context->fftOrder;
    const int n = context->frameSize, O = context->overlap, h = context->hop;
    const ChainWindows* w = context->chainWindows;
    if (order < 1 || order > 12 || n != (1 << order) || O < 0 || h <= 0 || h > n || !w || n > w->capacity ||
        !w->analysis || !w->window || !w->inverse || !w->tail_h || !w->reciprocal || !w->tail_exact)
        return;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    if (fft_order != order) SetFftOrder(order);
    sample_rate = context->sampleRate;
    const float rate = sample_rate > 0.0f ? sample_rate : 48000.0f;
    // The provisional tail of a frame is written up to N samples past the write position: a
    // longer delay would read it back (or samples not written yet) instead of the signal.
    const double want = std::fabs(double(s.delayMs)) * double(rate) * 0.001;
    const int d = want >= 1.0 ? int(std::min(want, double(kDelayFloats - n))) : 0;  // not a number: 0
    lastDelay = d;
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *A = nullptr, *B = nullptr;
    if (!claim.Take(A, B)) return;
    float* L = channels;
    float* R = channels + kRow;
    float* sum = A;
    float* dif = A + kRow;
    const bool invert = s.flipPhase && s.delayMs > 0.0f;
    for (int i = 0; i < n; ++i) {
        sum[i] = L[i] + R[i];
        dif[i] = invert ? R[i] - L[i] : L[i] - R[i];
    }
    filter_row(sum, plan, fft_work, n, rate, s);
    filter_row(dif, plan, fft_work, n, rate, s);

    // Step tables.
    if (cached[0] != s.attenuationAttack || cached[1] != s.attenuationRelease || cached[2] != s.switchOffSpeed) {
        cached[0] = s.attenuationAttack;
        cached[1] = s.attenuationRelease;
        cached[2] = s.switchOffSpeed;
        for (int i = 0; i < kSteps; ++i) {
            const double p = i < 200 ? 0.1 * i : 20.0;
            steps[0][i] = float(std::pow(double(s.attenuationAttack) + 1.0, p));
            steps[1][i] = float(1.0 - std::pow(1.0 - double(s.attenuationRelease), p));
            steps[2][i] = float(1.0 - std::pow(1.0 - double(s.switchOffSpeed), p));
        }
    }

    // Gain curve.
    const float a = s.peakAttack, r = s.peakRelease;
    const float p = std::clamp(s.secondarySpeedUp, 1.0f, 1024.0f);
    const float as = float(1.0 - std::pow(1.0 - double(a), double(p)));
    const float rs = float(std::pow(1.0 - double(r), double(p)));
    const float depth = s.level, thr = s.limitBelow, top = s.stopIfWider, floor = s.nothingBelow;
    const float f1 = 1.0f / std::max(floor, 0.01f);
    const float floorRatio = 1.0f / std::max(floor, 0.001f);
    const float range = 1.0f / std::max(top - thr, 0.1f);
    const float kLow = s.replaceSide ? 1.0f : 0.0f;
    const float hd = s.release, hf = s.relativeRelease, lr = s.attack, ad = s.peakDrop;
    // The follower states in lanes, each lane one scalar recurrence's operations in its order:
    // F1 = em, es, Em, Es; F2 = Lm, Ls, q (and a lane held at 0); F3 = Pm, Ps (two lanes unused).
    __m128 F1 = _mm_setr_ps(followers[0], followers[1], followers[2], followers[3]);
    __m128 F2 = _mm_setr_ps(followers[4], followers[5], followers[6], 0.0f);
    __m128 F3 = _mm_setr_ps(followers[8], followers[9], 0.0f, 0.0f);
    float u = followers[7], v = followers[10], o = followers[11], b = followers[12], t = followers[13],
          mod = followers[14];
    const auto save = [&] {
        alignas(16) float f1[4], f2[4], f3[4];
        _mm_store_ps(f1, F1);
        _mm_store_ps(f2, F2);
        _mm_store_ps(f3, F3);
        const float st[15] = {f1[0], f1[1], f1[2], f1[3], f2[0], f2[1], f2[2], u, f3[0], f3[1], v, o, b, t, mod};
        std::copy(st, st + 15, followers);
    };
    const bool half = context->halfOverlap != 0;
    const int lo = std::min(h, O), hi = std::max(h, O);
    float* gain = B;
    // The windowed sum and difference the followers take, off their chain: the sum in place (it is
    // not read again), the difference beside the gain curve.
    float* ms = sum;
    float* xs = B + kRow;
    if (!half) {
        for (int k = 0; k < lo; ++k) {
            ms[k] = sum[k] * w->analysis[k] + sideA[k];
            xs[k] = dif[k] * w->analysis[k] + sideB[k];
        }
        for (int k = lo; k < hi; ++k) xs[k] = dif[k];
        for (int k = hi; k < n; ++k) {
            sideA[k - hi] = sum[k] * w->analysis[k];
            sideB[k - hi] = dif[k] * w->analysis[k];
            ms[k] = sum[k] * w->inverse[k];
            xs[k] = dif[k] * w->inverse[k];
        }
    } else {
        // sideA[h + k] is read before step h + k writes it.
        for (int k = 0; k < n; ++k) {
            float am = sum[k] * w->analysis[k], ax = dif[k] * w->analysis[k];
            if (k < hi && h + k < n) {
                am += sideA[h + k];
                ax += sideB[h + k];
            }
            sideA[k] = am;
            sideB[k] = ax;
            ms[k] = am * w->tail_h[k];
            xs[k] = ax * w->tail_h[k];
        }
    }
    // Where the frame window is near zero the undone window can blow a filtered sample up:
    // runaway values are held at a level far above full scale.
    for (int k = 0; k < n; ++k) {
        ms[k] = std::clamp(ms[k], -kRunaway, kRunaway);
        xs[k] = std::clamp(xs[k], -kRunaway, kRunaway);
    }
    using sse_lanes::Max;
    using sse_lanes::Min;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 keep1 = _mm_setr_ps(1.0f - r, 1.0f - r, rs, rs), take1 = _mm_setr_ps(a, a, as, as);
    const float keepL = 1.0f - hd * hf;
    const __m128 keep2 = _mm_setr_ps(keepL, keepL, 1.0f - hd, 0.0f), take2 = _mm_setr_ps(lr, lr, lr, 0.0f);
    const __m128 hold3 = _mm_set1_ps(1.0f - hd), half3 = _mm_set1_ps(0.5f), least3 = _mm_set1_ps(1e-9f);
    const __m128 tenth = _mm_set1_ps(0.1f);
    const __m128 low2 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    const __m128 contrast = _mm_setr_ps(s.contrastSum, s.contrastDiff, 0.0f, 0.0f);
    const __m128 depth2 = _mm_setr_ps(1.0f, 1.0f, depth, depth), f1v = _mm_set1_ps(f1);
    // Settings read once: the gain curve's stores could otherwise alias them.
    const float keepV = 1.0f - s.method1Release, speedUp = s.speedUp, volumeEffect = s.volumeEffect;
    for (int k = 0; k < n; ++k) {
        if (k == h) save();
        const float X = ms[k] * ms[k], Y = xs[k] * xs[k];
        const __m128 XY = _mm_setr_ps(X, Y, X, Y), XY0 = _mm_setr_ps(X, Y, X, 0.0f);
        // em = em (1 - r) + max(X - em (1 - r), 0) a, and so on: Lm, Ls with keepL, q with 1 - hd.
        const __m128 p1 = _mm_mul_ps(F1, keep1);
        F1 = _mm_add_ps(p1, _mm_mul_ps(Max(_mm_sub_ps(XY, p1), zero), take1));
        const __m128 prev2 = F2;
        const __m128 p2 = _mm_mul_ps(F2, keep2);
        F2 = _mm_add_ps(p2, _mm_mul_ps(Max(_mm_sub_ps(XY0, p2), zero), take2));
        // Pm = max(max(Pm (1 - hd), Lm 0.5) + max(Lm - prevLm, 0), 1e-9), Ps the same on Ls.
        F3 = Max(_mm_add_ps(Max(_mm_mul_ps(F3, hold3), _mm_mul_ps(F2, half3)), Max(_mm_sub_ps(F2, prev2), zero)),
                 least3);
        // One division for Pm / max(Lm, 0.1), Ps / max(Ls, 0.1) and (qn + 1) / (q + 1).
        const __m128 num = sse_lanes::Select(low2, F3, _mm_add_ps(F2, one));
        const __m128 den = sse_lanes::Select(low2, Max(F2, tenth), _mm_add_ps(prev2, one));
        const __m128 ratio = _mm_div_ps(num, den);
        u = u * (1.0f - ad) + std::max(lane<2>(ratio) - 1.0f, 0.0f);
        const __m128 cmcs = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), Min(ratio, one)), one), contrast);
        v = std::max(std::min({lane<0>(cmcs), lane<1>(cmcs), 1.0f}), v * keepV);
        // sqrt of es, Es, em, Em; then (1 ses + 1) / (sem + f1), (1 sEs + 1) / (sEm + f1) and the same
        // with depth ses and depth sEs in one division.
        const __m128 root = _mm_sqrt_ps(_mm_shuffle_ps(F1, F1, _MM_SHUFFLE(2, 0, 3, 1)));
        const __m128 q4 = _mm_div_ps(_mm_add_ps(_mm_mul_ps(depth2, _mm_movelh_ps(root, root)), one),
                                     _mm_add_ps(_mm_movehl_ps(root, root), f1v));
        const __m128 vu = Min(q4, _mm_shuffle_ps(q4, q4, _MM_SHUFFLE(3, 3, 1, 1)));
        const float V = lane<0>(vu), U = lane<2>(vu);
        const float c = U >= thr && U > 0.0f ? thr / U : 1.0f;
        const float act = speedUp * u;
        const int i = act <= 19.0f ? std::clamp(int((act + 1.0f) * 10.0f + 0.5f), 0, 200) : 200;
        const float T1 = steps[0][i], T2 = steps[1][i], T3 = steps[2][i];
        const float oc = std::min(o * T1, 1.0f);
        o = oc - std::max(oc - c, 0.0f) * T2;
        b = std::min(b * (1.0f - T3) + std::min(V * floorRatio, 24.0f) * T3, 3.0f);
        t = std::clamp(t * (1.0f - T3) + ((thr - V) * range + 1.0f) * T3, kLow, 1.0f);
        mod = (std::min(v, 1.0f) - 1.0f) * volumeEffect + 1.0f;
        const float g = o * t * depth * 0.5f * mod;
        gain[k] = b <= 2.0f ? g * std::max(b - 1.0f, kLow) : g;
    }
    if (h >= n) save();
    const float es = lane<1>(F1), em = lane<0>(F1);
    const float width = std::max(b > 2.0f ? 1.0f : b - 1.0f, kLow) * o * t;
    const float side = (std::sqrt(es) + 1.0f) / (1.0f + std::sqrt(em));

    // Smoothing and look-ahead.
    float y = gain[0], z = 0.0f;
    for (int i = 0; i < n; ++i) {
        z = (gain[i] * 0.025f - y * 0.024999976f) * 0.05f + 0.95f * z;
        y += z;
        gain[i] = y;
    }
    int P = int(0.001 * double(rate) * double(s.lookAheadMs) + 0.5);
    P = std::clamp((P + 7) & ~7, 0, n);
    lastLookAhead = P;
    for (int i = 0; i < n - P; ++i) dif[i] *= std::min(gain[i + P], gain[i]);
    for (int i = std::max(n - P, 0); i < n; ++i) dif[i] *= std::min(gain[i], gain[n - 1]);

    if (s.replaceSide)
        for (int i = 0; i < n; ++i) {
            const float half_sum = (L[i] + R[i]) * 0.5f;
            L[i] = half_sum + dif[i];
            R[i] = half_sum - dif[i];
        }

    gains[0] = width;
    gains[1] = side;
    gains[2] = depth * mod * width * side;
    for (int k = 0; k < 3; ++k) figures[k].store(gains[k], std::memory_order_relaxed);

    // Delay path: the processed difference rebuilt into the ring and read d samples back.
    {
        float* ring = delayLine;
        int S = positions[0] & kMask;
        if (!half) {
            for (int k = 0; k < O; ++k) {
                ring[S] = frame[h + k] * w->analysis[h + k] + dif[k] * w->analysis[k];
                frame[h + k] = dif[h + k];
                const float zk = ring[(S - d) & kMask] * w->window[k];
                L[k] += zk;
                R[k] -= zk;
                S = (S + 1) & kMask;
            }
            for (int k = O; k < h; ++k) {
                ring[S] = dif[k];
                const float zk = ring[(S - d) & kMask] * w->window[k];
                L[k] += zk;
                R[k] -= zk;
                S = (S + 1) & kMask;
            }
            for (int k = h; k < n; ++k) {
                const int at = S + (k - h);
                ring[at & kMask] = dif[k] * w->reciprocal[k];
                const float zk = ring[(at - d) & kMask] * w->window[k];
                L[k] += zk;
                R[k] -= zk;
            }
            positions[0] = S;
        } else {
            const int S0 = S;
            for (int k = 0; k < hi; ++k) ring[(S0 + k) & kMask] += dif[k] * w->analysis[k];
            for (int k = hi; k < n; ++k) ring[(S0 + k) & kMask] = dif[k] * w->analysis[k];
            positions[0] = (S0 + h) & kMask;
            for (int k = 0; k < n; ++k) {
                const float zk = ring[(S0 + k - d) & kMask] * w->window[k] * w->tail_exact[std::max(k - d, 0)];
                L[k] += zk;
                R[k] -= zk;
            }
        }
    }
}
