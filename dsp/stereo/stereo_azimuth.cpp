// Azimuth correction of the stereo image block: finds the phase slope between the channels that
// a tape head's azimuth error leaves (a small time offset of one channel), tracks it slowly and
// turns the left channel by it.
//
// The search scores candidate slopes t by how far k t + (phase of R - phase of L) in bin k stays
// from a multiple of pi, weighted by the quieter channel's magnitude; the deepest dip relative to
// the peaks around it wins and is refined between its neighbours.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/stereo/stereo_blocks.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kGrid = 65536.0f / kPi;  // search-grid units per radian
// Largest slope searched (radians per bin, far beyond any real azimuth error): keeps
// (k t + phase) in grid units within the 32-bit integer range for every bin.
constexpr float kMaxSlope = 50.0f;

// pi / 65536 x sum over k < count of |fold(k t + phase[k])| x magnitude[k], where fold takes the
// argument modulo pi into [-pi/2, pi/2) on a grid of pi / 65536 (truncation, then the low 16 bits
// as a signed number). count is a multiple of 4; phase is in grid units.
float slope_cost(const float* magnitude, const float* phase, int count, float t) {
    const __m128 ts = _mm_set1_ps(t * kGrid);
    const __m128 four = _mm_set1_ps(4.0f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 k = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    __m128 acc = _mm_setzero_ps();
    for (int i = 0; i < count; i += 4) {
        const __m128 x = _mm_add_ps(_mm_mul_ps(k, ts), _mm_load_ps(phase + i));
        __m128i g = _mm_cvttps_epi32(x);
        g = _mm_srai_epi32(_mm_slli_epi32(g, 16), 16);
        const __m128 folded = _mm_and_ps(_mm_cvtepi32_ps(g), absMask);
        acc = _mm_add_ps(acc, _mm_mul_ps(folded, _mm_load_ps(magnitude + i)));
        k = _mm_add_ps(k, four);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    return (kPi / 65536.0f) * ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
}

// Phase of a bin in (-pi/2, pi/2), as atan(im / re); pi/2 for a real part of almost 0.
inline bool half_phase(float re, float im, float& out) {
    if (std::fabs(re) < 1e-12f) {
        out = 0.5f * kPi;
        return false;
    }
    out = std::atan(im / re);
    return true;
}

}  // namespace

void Stereo::Azimuth(float* L, float* R, int N, float rate) {
    const StereoSettings& s = *settings;
    const int nb = N / 2;

    // 1. The correction keeps standing for the same time offset when N changes.
    if (N != lastSize) {
        correction *= float(lastSize) / float(N);
        lastSize = N;
    }
    // 2. Limit and leak; the leak's base is kept at 0 or above (large speeds).
    const float limit = std::min(s.limitAzimuth * rate / (47600.0f * float(N)), kMaxSlope);
    const float base = std::max(0.0f, 1.0f - s.azimuthChangeSpeed * float(N) / 2097152.0f);
    const float decay = std::pow(base, float(N) / 4096.0f);

    // 3. Per bin: the quieter magnitude and the phase difference folded into [-pi/2, pi/2].
    for (int k = 0; k < nb; ++k) {
        const float lr = L[2 * k], li = L[2 * k + 1], rr = R[2 * k], ri = R[2 * k + 1];
        binMagnitude[k] = std::sqrt(std::min(lr * lr + li * li, rr * rr + ri * ri));
        float pl, pr;
        const bool lv = half_phase(lr, li, pl), rv = half_phase(rr, ri, pr);
        float d = 0.0f;
        if (lv || rv) {
            d = pr - pl;
            if (d > 0.5f * kPi) d -= kPi;
            else if (d < -0.5f * kPi) d += kPi;
        }
        binPhase[k] = d * kGrid;
    }

    // 4. Candidate slopes over [-limit - 0.003, limit + 0.0045), at most kCandidates of them.
    const int K = std::min(nb, int(16000.0f * float(N) / rate));
    const int K4 = (K + 3) & ~3;
    for (int k = K; k < K4; ++k) binMagnitude[k] = binPhase[k] = 0.0f;
    const float q = overlap_shift == 0 ? 0.0005f : overlap_shift == 2 ? 0.001f : 0.00075f;
    const float lo = -limit - 0.003f, hi = limit + 0.0045f;
    float step = (4096.0f / float(N)) * searchScale * q;
    if ((hi - lo) / step > float(kCandidates - 1)) step = (hi - lo) / float(kCandidates - 1);
    int count = 0;
    for (; count < kCandidates; ++count) {
        const float t = lo + float(count) * step;
        if (!(t < hi)) break;
        candidates[count] = {slope_cost(binMagnitude, binPhase, K4, t), 0.0f, t};
    }
    candidateCount = count;

    // 5. Each slope's cost over the smaller of the largest costs on either side (the end slopes
    // over the one side they have); the smallest interior ratio wins and is refined between its
    // neighbours. Without a dip (neighbours no worse than the winner, as in silence) there is no
    // estimate.
    float bestRatio = 100.0f, estimate = 0.0f;
    bool have = false;
    if (count >= 3) {
        float before = 0.0f;
        for (int i = 0; i < count; ++i) {
            candidates[i].ratio = before;  // largest cost before i, for the backward pass
            before = std::max(before, candidates[i].cost);
        }
        float after = 0.0f;
        for (int i = count - 1; i >= 0; --i) {
            const float b = std::max(candidates[i].ratio, 1e-5f), a = std::max(after, 1e-5f);
            const float denominator = i == 0 ? a : i == count - 1 ? b : std::min(a, b);
            after = std::max(after, candidates[i].cost);
            candidates[i].ratio = candidates[i].cost / denominator;
        }
        int best = 1;
        for (int i = 2; i < count - 1; ++i)
            if (candidates[i].ratio < candidates[best].ratio) best = i;
        bestRatio = candidates[best].ratio;
        const float dl = candidates[best - 1].ratio - bestRatio, dr = candidates[best + 1].ratio - bestRatio;
        if (dl + dr > 0.0f) {
            const float p = std::clamp(dl / (dl + dr), 0.0f, 1.0f);
            estimate = (1.0f - p) * candidates[best - 1].slope + p * candidates[best + 1].slope;
            have = true;
        }
    }
    frameEstimate_ = estimate;

    // 6. Leak, then move toward the estimate at the tracking speed.
    correction *= decay;
    if (!have || bestRatio >= 0.75f) {
        estimateFound = 0;
    } else {
        estimateFound = 1;
        lastEstimate = estimate;
        const float move =
            std::max(0.0f, std::sqrt(float(N) / 4096.0f) * (rate / float(N)) * s.azimuthChangeSpeed / 47600.0f);
        correction += std::clamp(estimate - correction, -move, move);
    }

    // 7. Apply: the left channel of bins 1 .. nb-1 turned by e^(-i k correction).
    correction = std::clamp(correction, -limit, limit);
    appliedCorrection = correction;
    azimuthLimit = limit;
    shownAzimuthLimit.store(limit, std::memory_order_relaxed);
    azimuthValid = 1;
    const double stepRe = std::cos(double(correction)), stepIm = -std::sin(double(correction));
    double re = 1.0, im = 0.0;
    for (int k = 1; k < nb; ++k) {
        const double nr = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = nr;
        const double lr = L[2 * k], li = L[2 * k + 1];
        L[2 * k] = float(lr * re - li * im);
        L[2 * k + 1] = float(lr * im + li * re);
    }
}
