#include "dsp/fmhiss/fm_hiss.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

#include "dsp/common/sse_lanes.h"

namespace {
// Magnitude of a complex value (no overflow guard: the values are audio bins).
inline float Mag(float re, float im) { return std::sqrt(re * re + im * im); }
}  // namespace

FmHiss::FmHiss(FmHissSettings* s) : settings(s) {
    overlap_shift = 0;
    AllocateStreamBuffers(kStreamOrder);
    const int N = 1 << kStreamOrder;
    // Overlap store N + 8 floats (N/2 pairs), windowed frame 2N + 8, overlap-add tail 2N + 8.
    const size_t floats = size_t(N + 8) + 2 * size_t(2 * N + 8);
    own_ = static_cast<float*>(aligned_alloc_or_report_large(floats * sizeof(float), 64));
    if (own_) {
        std::memset(own_, 0, floats * sizeof(float));
        overlapStore = own_;
        frameWork = own_ + (N + 8);
        overlapTail = frameWork + (2 * N + 8);
    }
    fft_order = 0;
    SetFftOrder(kStreamOrder);
}

FmHiss::~FmHiss() { aligned_free(own_); }

void FmHiss::SetFftOrder(int order) {
    if (order == fft_order) return;
    Audio::SetFftOrder(order);
    const int N = fft_size;
    const int n = N / 2;
    overlap = n;
    latency = 2 * N;
    frame_length = 2 * (N - n);
    ring_length = frame_length + 2;
    pass_offset = 0;
    frame_fill = 0;
    ring_write = 0;
    ring_read = ring_length - 1;
    ring_step = 0;
    if (crossfade_window && order <= kStreamOrder) {
        // Zero over the edge fades at the start, one over those at the end, a raised cosine
        // between: the window and its complement add to one, and the edge fades of the frame
        // output step only touch samples that the window has already silenced.
        const int G = int(float(n) * (short_fade ? 0.25f : 0.085f));
        const int ramp = n - 2 * G;
        for (int k = 0; k < n; ++k) {
            if (k < G) {
                crossfade_window[k] = 0.0f;
            } else if (k >= n - G) {
                crossfade_window[k] = 1.0f;
            } else {
                crossfade_window[k] =
                    float(0.5 * (1.0 - std::cos(3.14159265358979323846 * (k - G + 0.5) / double(ramp))));
            }
        }
    }
    // The level history and the detection start again.
    smoothedLevel = 0.0f;
    counting = 1;
    count = 0;
    armHold = 0;
    blankHold = 0;
    std::memset(levelHistory, 0, sizeof(levelHistory));
    std::memset(sortedFloor, 0, sizeof(sortedFloor));
}

void fm_hiss_bin_estimates(const float* X, int h, float* average, float* side, float* floorRow) {
    // Four bins at a time: the four bins' floats transposed into rows of left re, left im,
    // right re and right im, each lane one bin's operations in the scalar order; the floor's
    // branch is a select of the same two values.
    int k = 0;
    const __m128 half = _mm_set1_ps(0.5f), tiny = _mm_set1_ps(1e-7f), two = _mm_set1_ps(2.0f);
    for (; k + 4 <= h; k += 4) {
        const float* b = X + 4 * k;
        __m128 lre = _mm_loadu_ps(b), lim = _mm_loadu_ps(b + 4), rre = _mm_loadu_ps(b + 8), rim = _mm_loadu_ps(b + 12);
        _MM_TRANSPOSE4_PS(lre, lim, rre, rim);
        const __m128 l = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(lre, lre), _mm_mul_ps(lim, lim)));
        const __m128 rr = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(rre, rre), _mm_mul_ps(rim, rim)));
        const __m128 mre = _mm_mul_ps(half, _mm_add_ps(lre, rre)), mim = _mm_mul_ps(half, _mm_add_ps(lim, rim));
        const __m128 mid = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(mre, mre), _mm_mul_ps(mim, mim)));
        const __m128 A = _mm_mul_ps(half, _mm_add_ps(l, rr));
        const __m128 mn = sse_lanes::Min(l, rr);
        const __m128 q = _mm_div_ps(_mm_add_ps(_mm_sub_ps(tiny, mid), A), _mm_add_ps(mn, tiny));
        const __m128 q3 = _mm_mul_ps(_mm_mul_ps(q, q), q);
        _mm_storeu_ps(average + k, A);
        _mm_storeu_ps(side + k, _mm_mul_ps(q, mn));
        _mm_storeu_ps(floorRow + k,
                      sse_lanes::Select(_mm_cmple_ps(q3, half), _mm_mul_ps(_mm_mul_ps(two, mn), q3), mn));
    }
    for (; k < h; ++k) {
        const float* b = X + 4 * k;
        const float l = Mag(b[0], b[1]), rr = Mag(b[2], b[3]);
        const float mid = Mag(0.5f * (b[0] + b[2]), 0.5f * (b[1] + b[3]));
        const float A = 0.5f * (l + rr);
        const float mn = std::min(l, rr);
        const float q = (1e-7f - mid + A) / (mn + 1e-7f);
        const float q3 = q * q * q;
        average[k] = A;
        side[k] = q * mn;
        floorRow[k] = q3 <= 0.5f ? 2.0f * mn * q3 : mn;
    }
}

void fm_hiss_remove_bins(float* X, int h, const float* average, float* side, float* floorRow, float g, float c,
                         float r, float sums[3]) {
    using namespace sse_lanes;
    float removed = 0.0f, input = 0.0f, sideSum = 0.0f;
    const float x = std::max(r, 1.0f);
    // Four bins at a time, transposed into rows of left re, left im, right re and right im; each
    // lane makes one bin's operations in the scalar order, each branch a select of the values the
    // branch would give. The three sums take the four bins' terms in bin order.
    const __m128 gv = _mm_set1_ps(g), cv = _mm_set1_ps(c), rv = _mm_set1_ps(r), xv = _mm_set1_ps(x);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-7f);
    const __m128 silent = _mm_set1_ps(1e-12f);
    const auto mag = [](__m128 re, __m128 im) { return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))); };
    int k = 0;
    for (; k + 4 <= h; k += 4) {
        float* b = X + 4 * k;
        __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4), b2 = _mm_loadu_ps(b + 8), b3 = _mm_loadu_ps(b + 12);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        const __m128 A = _mm_loadu_ps(average + k);
        const __m128 fl = Min(_mm_loadu_ps(floorRow + k), gv);
        _mm_storeu_ps(floorRow + k, fl);
        const __m128 e = Min(_mm_mul_ps(Max(Min(_mm_loadu_ps(side + k), cv), fl), rv), A);
        _mm_storeu_ps(side + k, e);
        const __m128 lm = mag(b0, b1), rm = mag(b2, b3);
        const __m128 At = _mm_add_ps(A, tiny);
        const __m128 f = _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(At, e), At));
        const __m128 live = _mm_cmpge_ps(Abs(A), silent);
        __m128 L0 = _mm_and_ps(live, _mm_mul_ps(f, b0)), L1 = _mm_and_ps(live, _mm_mul_ps(f, b1));
        __m128 R0 = _mm_and_ps(live, _mm_mul_ps(f, b2)), R1 = _mm_and_ps(live, _mm_mul_ps(f, b3));
        __m128 lh = mag(L0, L1), rh = mag(R0, R1);
        const __m128 xr = _mm_mul_ps(xv, rh), xl = _mm_mul_ps(xv, lh);
        const __m128 leftOver = _mm_cmpgt_ps(lh, xr);
        const __m128 rightOver = _mm_andnot_ps(leftOver, _mm_cmpgt_ps(rh, xl));
        const __m128 sl = Select(_mm_cmpgt_ps(lh, zero), _mm_div_ps(xr, lh), zero);
        const __m128 sr = Select(_mm_cmpgt_ps(rh, zero), _mm_div_ps(xl, rh), zero);
        L0 = Select(leftOver, _mm_mul_ps(L0, sl), L0), L1 = Select(leftOver, _mm_mul_ps(L1, sl), L1);
        R0 = Select(rightOver, _mm_mul_ps(R0, sr), R0), R1 = Select(rightOver, _mm_mul_ps(R1, sr), R1);
        lh = Select(leftOver, xr, lh);
        rh = Select(rightOver, xl, rh);
        const __m128 both = _mm_and_ps(_mm_cmpgt_ps(lh, zero), _mm_cmpgt_ps(rh, zero));
        const __m128 t = _mm_div_ps(lh, rh), t1 = _mm_add_ps(t, one);
        const __m128 C0 = _mm_div_ps(_mm_add_ps(_mm_mul_ps(t, R0), L0), t1);
        const __m128 C1 = _mm_div_ps(_mm_add_ps(_mm_mul_ps(t, R1), L1), t1);
        L0 = Select(both, _mm_sub_ps(L0, C0), L0), L1 = Select(both, _mm_sub_ps(L1, C1), L1);
        R0 = Select(both, _mm_sub_ps(R0, C0), R0), R1 = Select(both, _mm_sub_ps(R1, C1), R1);
        alignas(16) float removedTerm[4], inputTerm[4], sideTerm[4];
        const __m128 lr = _mm_add_ps(lm, rm);
        _mm_store_ps(removedTerm, _mm_add_ps(mag(L0, L1), mag(R0, R1)));
        _mm_store_ps(inputTerm, lr);
        _mm_store_ps(sideTerm, _mm_sub_ps(lr, mag(_mm_add_ps(b0, b2), _mm_add_ps(b1, b3))));
        for (int j = 0; j < 4; ++j) {
            removed += removedTerm[j];
            input += inputTerm[j];
            sideSum += sideTerm[j];
        }
        b0 = _mm_sub_ps(b0, L0), b1 = _mm_sub_ps(b1, L1);
        b2 = _mm_sub_ps(b2, R0), b3 = _mm_sub_ps(b3, R1);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        _mm_storeu_ps(b, b0), _mm_storeu_ps(b + 4, b1), _mm_storeu_ps(b + 8, b2), _mm_storeu_ps(b + 12, b3);
    }
    for (; k < h; ++k) {
        float* b = X + 4 * k;
        const float A = average[k];
        floorRow[k] = std::min(floorRow[k], g);
        const float e = std::min(std::max(std::min(side[k], c), floorRow[k]) * r, A);
        side[k] = e;
        const float lm = Mag(b[0], b[1]), rm = Mag(b[2], b[3]);
        // A silent bin keeps no estimate (never the previous bin's).
        float Lh[2] = {0.0f, 0.0f}, Rh[2] = {0.0f, 0.0f};
        if (std::fabs(A) >= 1e-12f) {
            const float f = 1.0f - ((A + 1e-7f) - e) / (A + 1e-7f);
            Lh[0] = f * b[0], Lh[1] = f * b[1];
            Rh[0] = f * b[2], Rh[1] = f * b[3];
        }
        float lh = Mag(Lh[0], Lh[1]), rh = Mag(Rh[0], Rh[1]);
        if (lh > x * rh) {
            const float s2 = lh > 0.0f ? x * rh / lh : 0.0f;
            Lh[0] *= s2, Lh[1] *= s2;
            lh = x * rh;
        } else if (rh > x * lh) {
            const float s2 = rh > 0.0f ? x * lh / rh : 0.0f;
            Rh[0] *= s2, Rh[1] *= s2;
            rh = x * lh;
        }
        if (lh > 0.0f && rh > 0.0f) {
            const float t = lh / rh;
            const float C0 = (t * Rh[0] + Lh[0]) / (t + 1.0f), C1 = (t * Rh[1] + Lh[1]) / (t + 1.0f);
            Lh[0] -= C0, Lh[1] -= C1;
            Rh[0] -= C0, Rh[1] -= C1;
        }
        removed += Mag(Lh[0], Lh[1]) + Mag(Rh[0], Rh[1]);
        input += lm + rm;
        sideSum += lm + rm - Mag(b[0] + b[2], b[1] + b[3]);
        b[0] -= Lh[0], b[1] -= Lh[1];
        b[2] -= Rh[0], b[3] -= Rh[1];
    }
    sums[0] = removed, sums[1] = input, sums[2] = sideSum;
}

float FmHiss::SelectedCopy(const float* source, float* destination, int count_, int k) {
    std::memcpy(destination, source, sizeof(float) * size_t(count_));
    std::nth_element(destination, destination + k, destination + count_);
    return destination[k];
}

float FmHiss::Analyse(float* X) {
    const FmHissSettings* S = settings;
    const int h = fft_size / 2;
    if (!S || !X || h < 1 || h > kMaxBins) return 1.0f;
    const float p = S->medianPosition, m = S->maxMultiplier, r = S->reduction * 0.01f;
    const float T = S->delay, M = S->medianDelay;

    // 1. Per bin: the mean magnitude, the side share q of the smaller channel, the side and
    //    floor estimates.
    fm_hiss_bin_estimates(X, h, average, side, floorRow);
    // 2., 3. The percentile of both estimates across the bins (the value a full sort would put
    //    at that position; only that position is ordered).
    const int kp = std::clamp(int(float(h) * (0.99999f - 0.00999f * p)), 0, h - 1);
    const float l = m * SelectedCopy(side, sortedSide, h, kp);
    float g = m * SelectedCopy(floorRow, sortedFloor, h, kp);

    // 4. The history of frame levels.
    const int hop = fft_size - overlap;
    int n = int(T * sample_rate / float(std::max(hop, 1)));
    float c = 0.0f, H = 0.0f, lLimited = 0.0f, ratio = 0.0f;
    if (n < 1) {
        H = lLimited = c = l;
        ratio = 0.0f;
    } else {
        n = std::min(n, kHistory - 1);
        std::memmove(levelHistory + 1, levelHistory, sizeof(float) * size_t(kHistory - 1));
        levelHistory[0] = l;
        H = 1.5f * SelectedCopy(levelHistory, sortedHistory, n, std::clamp(int(M * 0.00999f * float(n)), 0, n - 1));
        lLimited = std::min(l, H);
        if (T > 0.0f) {
            const float a = std::min(0.025f / T, 1.0f);
            smoothedLevel = (1.0f - a) * smoothedLevel + a * lLimited;
        } else {
            smoothedLevel = lLimited;
        }
        float sum = 0.0f, spread = 0.0f;
        for (int i = 0; i < n; ++i) sum += levelHistory[i];
        for (int i = 0; i < n; ++i) {
            const float d = std::max(levelHistory[i] - smoothedLevel, 0.0f);
            spread += d * d;
        }
        const float u = spread / (sum / float(n) + 1e-7f);
        const float U = u * 0.33333334f / (sum + 1e-7f);
        ratio = 0.01f * M > 0.0f ? U / (0.01f * M) : 1.0f;
        if (U <= 0.01f * M)
            c = lLimited;
        else if (U < 0.02f * M && 0.02f * M != 0.0f)
            c = lLimited * (0.02f * M - U) / (0.01f * M + 1e-7f);
        else
            c = 0.0f;
    }
    const float Q = 1.5f * c;
    historyLevel.store(H, std::memory_order_relaxed);
    frameLevel.store(l, std::memory_order_relaxed);
    limitedLevel.store(lLimited, std::memory_order_relaxed);
    hissLevel.store(c, std::memory_order_relaxed);
    steadiness.store(ratio, std::memory_order_relaxed);

    // 6. Detection of a sudden floor rise and the holds that blank the floor term.
    if (g > Q) {
        if (armHold > 0)
            blankHold = armHold = 2 * n;
        else
            counting = 1;
    }
    if (counting) {
        if (++count > int(2.5f * float(n))) {
            counting = 0;
            count = 0;
            armHold = 2 * n;
        }
    }
    if (blankHold > 0) {
        g = 0.0f;
        --blankHold;
    }
    if (armHold > 0) --armHold;

    // 7. Per bin: the hiss estimate of each channel without its common part, taken away.
    float sums[3];
    fm_hiss_remove_bins(X, h, average, side, floorRow, g, c, r, sums);
    const float removed = sums[0], input = sums[1], sideSum = sums[2];
    levels[0].store(removed, std::memory_order_relaxed);
    levels[1].store(input, std::memory_order_relaxed);
    sideTotal.store(sideSum, std::memory_order_relaxed);
    analysed.store(1, std::memory_order_release);
    return 1.0f;
}

void FmHiss::ProcessFrame() {
    const int N = fft_size;
    const int n = overlap;  // N / 2: n stored pairs, then n new pairs of frame_in
    if (!spectrumBuffer || !frame_in || !own_ || !crossfade_window || fft_order > kStreamOrder || 2 * n != N) return;
    double sum[2] = {0.0, 0.0};
    for (int k = 0; k < n; ++k) {
        sum[0] += double(overlapStore[2 * k]) + double(frame_in[2 * k]);
        sum[1] += double(overlapStore[2 * k + 1]) + double(frame_in[2 * k + 1]);
    }
    mean_left = float(sum[0] / N);
    mean_right = float(sum[1] / N);
    float* w = frameWork;
    for (int k = 0; k < n; ++k) {
        const float g = crossfade_window[k];
        w[2 * k] = (overlapStore[2 * k] - mean_left) * g;
        w[2 * k + 1] = (overlapStore[2 * k + 1] - mean_right) * g;
        w[2 * (n + k)] = (frame_in[2 * k] - mean_left) * (1.0f - g);
        w[2 * (n + k) + 1] = (frame_in[2 * k + 1] - mean_right) * (1.0f - g);
        overlapStore[2 * k] = frame_in[2 * k];
        overlapStore[2 * k + 1] = frame_in[2 * k + 1];
    }
    ForwardFftStereo(spectrumBuffer, fft_order, w);
    Analyse(spectrumBuffer);
    CrossfadeToRing(spectrumBuffer, overlapTail, 0);
}
