#include "dsp/stereo/stereo_delay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {
constexpr int kRow = StereoDelay::kFrameFloats;
constexpr int kMask = StereoDelay::kDelayFloats - 1;
constexpr float kRunaway = 1.0e7f;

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
    float em = followers[0], es = followers[1], Em = followers[2], Es = followers[3], Lm = followers[4],
          Ls = followers[5], q = followers[6], u = followers[7], Pm = followers[8], Ps = followers[9],
          v = followers[10], o = followers[11], b = followers[12], t = followers[13], mod = followers[14];
    const auto save = [&] {
        const float st[15] = {em, es, Em, Es, Lm, Ls, q, u, Pm, Ps, v, o, b, t, mod};
        std::copy(st, st + 15, followers);
    };
    const bool half = context->halfOverlap != 0;
    const int lo = std::min(h, O), hi = std::max(h, O);
    float* gain = B;
    for (int k = 0; k < n; ++k) {
        if (k == h) save();
        float m, x2;
        if (!half) {
            if (k < lo) {
                m = sum[k] * w->analysis[k] + sideA[k];
                x2 = dif[k] * w->analysis[k] + sideB[k];
            } else if (k < hi) {
                m = sum[k];
                x2 = dif[k];
            } else {
                sideA[k - hi] = sum[k] * w->analysis[k];
                sideB[k - hi] = dif[k] * w->analysis[k];
                m = sum[k] * w->inverse[k];
                x2 = dif[k] * w->inverse[k];
            }
        } else {
            float am = sum[k] * w->analysis[k], ax = dif[k] * w->analysis[k];
            if (k < hi && h + k < n) {
                am += sideA[h + k];
                ax += sideB[h + k];
            }
            sideA[k] = am;
            sideB[k] = ax;
            m = am * w->tail_h[k];
            x2 = ax * w->tail_h[k];
        }
        // Where the frame window is near zero the undone window can blow a filtered sample up:
        // runaway values are held at a level far above full scale.
        m = std::clamp(m, -kRunaway, kRunaway);
        x2 = std::clamp(x2, -kRunaway, kRunaway);
        const float X = m * m, Y = x2 * x2;
        em = em * (1.0f - r) + std::max(X - em * (1.0f - r), 0.0f) * a;
        es = es * (1.0f - r) + std::max(Y - es * (1.0f - r), 0.0f) * a;
        Em = Em * rs + std::max(X - Em * rs, 0.0f) * as;
        Es = Es * rs + std::max(Y - Es * rs, 0.0f) * as;
        const float prevLm = Lm, prevLs = Ls;
        const float keepL = 1.0f - hd * hf;
        Lm = Lm * keepL + std::max(X - Lm * keepL, 0.0f) * lr;
        Ls = Ls * keepL + std::max(Y - Ls * keepL, 0.0f) * lr;
        const float qn = std::max(X - (1.0f - hd) * q, 0.0f) * lr + (1.0f - hd) * q;
        u = u * (1.0f - ad) + std::max((qn + 1.0f) / (q + 1.0f) - 1.0f, 0.0f);
        q = qn;
        Pm = std::max(std::max(Pm * (1.0f - hd), Lm * 0.5f) + std::max(Lm - prevLm, 0.0f), 1e-9f);
        Ps = std::max(std::max(Ps * (1.0f - hd), Ls * 0.5f) + std::max(Ls - prevLs, 0.0f), 1e-9f);
        const float cm = (2.0f * std::min(Pm / std::max(Lm, 0.1f), 1.0f) - 1.0f) * s.contrastSum;
        const float cs = (2.0f * std::min(Ps / std::max(Ls, 0.1f), 1.0f) - 1.0f) * s.contrastDiff;
        v = std::max(std::min({cm, cs, 1.0f}), v * (1.0f - s.method1Release));
        const float ses = std::sqrt(es), sEs = std::sqrt(Es), sem = std::sqrt(em), sEm = std::sqrt(Em);
        const float V = std::min((ses + 1.0f) / (sem + f1), (sEs + 1.0f) / (sEm + f1));
        const float U = std::min((depth * ses + 1.0f) / (sem + f1), (depth * sEs + 1.0f) / (sEm + f1));
        const float c = U >= thr && U > 0.0f ? thr / U : 1.0f;
        const float act = s.speedUp * u;
        const int i = act <= 19.0f ? std::clamp(int((act + 1.0f) * 10.0f + 0.5f), 0, 200) : 200;
        const float T1 = steps[0][i], T2 = steps[1][i], T3 = steps[2][i];
        const float oc = std::min(o * T1, 1.0f);
        o = oc - std::max(oc - c, 0.0f) * T2;
        b = std::min(b * (1.0f - T3) + std::min(V * floorRatio, 24.0f) * T3, 3.0f);
        t = std::clamp(t * (1.0f - T3) + ((thr - V) * range + 1.0f) * T3, kLow, 1.0f);
        mod = (std::min(v, 1.0f) - 1.0f) * s.volumeEffect + 1.0f;
        const float g = o * t * depth * 0.5f * mod;
        gain[k] = b <= 2.0f ? g * std::max(b - 1.0f, kLow) : g;
    }
    if (h >= n) save();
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
