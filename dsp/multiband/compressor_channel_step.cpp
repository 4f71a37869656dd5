// The wideband compressor's side chain: the detector signal of a block (optionally weighted in
// the frequency domain, windowed and overlapped with the previous block, times the input drive)
// and its level: a centred RMS, or a peak envelope that runs backwards through the block with a
// release that slows down for steady low-frequency content.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace cf = compressor_fields;

namespace {

// Signed sum, magnitude sum and peak of eight samples.
inline void group_of_8(const float* q, float& sum, float& mag, float& peak) {
    sum = mag = peak = 0.0f;
    for (int j = 0; j < 8; ++j) {
        const float a = std::fabs(q[j]);
        sum += q[j];
        mag += a;
        peak = std::max(peak, a);
    }
}

// Sums, magnitudes and peaks of the groups 0 .. groups - 1 of eight samples (each group's sums
// in the order of its samples, as group_of_8), and lvl = |q| over the groups. Four groups at a
// time, one group per lane.
void group_rows(const float* q, int groups, float* gs, float* ga, float* gp, float* lvl) {
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    int k = 0;
    for (; k + 4 <= groups; k += 4) {
        const float* g = q + 8 * k;
        __m128 col[8];
        for (int m = 0; m < 4; ++m) {
            col[m] = _mm_loadu_ps(g + 8 * m);
            col[m + 4] = _mm_loadu_ps(g + 8 * m + 4);
            if (lvl) {
                _mm_storeu_ps(lvl + 8 * (k + m), _mm_and_ps(col[m], absMask));
                _mm_storeu_ps(lvl + 8 * (k + m) + 4, _mm_and_ps(col[m + 4], absMask));
            }
        }
        // Column j: sample j of the four groups.
        _MM_TRANSPOSE4_PS(col[0], col[1], col[2], col[3]);
        _MM_TRANSPOSE4_PS(col[4], col[5], col[6], col[7]);
        __m128 sum = _mm_setzero_ps(), mag = _mm_setzero_ps(), peak = _mm_setzero_ps();
        for (int j = 0; j < 8; ++j) {
            const __m128 a = _mm_and_ps(col[j], absMask);
            sum = _mm_add_ps(sum, col[j]);
            mag = _mm_add_ps(mag, a);
            // max(peak, a) as std::max takes it: peak unless peak < a.
            peak = _mm_max_ps(a, peak);
        }
        _mm_storeu_ps(gs + k, sum);
        _mm_storeu_ps(ga + k, mag);
        _mm_storeu_ps(gp + k, peak);
    }
    for (; k < groups; ++k) {
        group_of_8(q + 8 * k, gs[k], ga[k], gp[k]);
        if (lvl)
            for (int j = 0; j < 8; ++j) lvl[8 * k + j] = std::fabs(q[8 * k + j]);
    }
}

// What the overlapped window adds to windowB x: the carried row, +0, or nothing.
enum OverlapAdd { kAddCarried, kAddZero, kAddNothing };

// For i in [begin, end): o[i] = a = wb[i] x[i] (+ carried[i] or + 0), p[i] = a wd[i] g. Four
// samples at a time with a scalar tail.
template <OverlapAdd kAdd>
void overlap_range(const float* wb, const float* wd, const float* x, float* o, const float* carried, float* p,
                   float g, int begin, int end) {
    const __m128 vg = _mm_set1_ps(g);
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        __m128 a = _mm_mul_ps(_mm_loadu_ps(wb + i), _mm_loadu_ps(x + i));
        if constexpr (kAdd == kAddCarried) a = _mm_add_ps(a, _mm_loadu_ps(carried + i));
        if constexpr (kAdd == kAddZero) a = _mm_add_ps(a, _mm_setzero_ps());
        _mm_storeu_ps(o + i, a);
        _mm_storeu_ps(p + i, _mm_mul_ps(_mm_mul_ps(a, _mm_loadu_ps(wd + i)), vg));
    }
    for (; i < end; ++i) {
        float a = wb[i] * x[i];
        if constexpr (kAdd == kAddCarried) a = a + carried[i];
        if constexpr (kAdd == kAddZero) a = a + 0.0f;
        o[i] = a;
        p[i] = a * wd[i] * g;
    }
}

// Steadiness of the side chain: a signed and a magnitude sum that decay together. A steady tone
// far below the bass frequency keeps the signed sum near the magnitude sum (q near 0); content
// far above it averages the signed sum away (q near 1).
struct Steadiness {
    float signedSum = 1.0f;
    float absSum = 1.0f;
    void Feed(float decay, float value, float magnitude) {
        signedSum = signedSum * decay + value;
        absSum = absSum * decay + magnitude;
    }
    float Q() const { return 1.0f - std::fabs(signedSum) * rcp_estimate(absSum); }
};

// limit0 x q^power.
inline float coefficient_limit(float limit0, float q, int power) {
    float l = limit0;
    for (int k = 0; k < power; ++k) l *= q;
    return l;
}

// The peak envelope's coefficients for a block. Its power is 0 .. 5 by its parameter; a larger
// stored value is taken as 5 (the walk must write the rows that the kernels read).
struct PeakWalk {
    int power;
    float limit0, step, step8, d1, d8;
    PeakWalk(const BandDynamicsSettings& r, float rate) {
        power = std::clamp(int(r.PEAK_bass_pow), 0, 5);
        limit0 = float(1.0 - std::exp(-346.5736 / (double(rate) * double(r.PEAK_base_value))));
        step = 0.005f * limit0;
        step8 = 8.0f * step;
        const float b = 4.0f * r.PEAK_bass_sensitivity / rate;
        d1 = std::exp(-0.34657362f * b);
        d8 = std::exp(-2.7725889f * b);
    }
};

// The groups form's walk backwards through the block over the channels' group rows, one value
// per group into env[8k]. Each channel's recursion runs in its own order; with two channels the
// two independent recursions share one loop. The power is a constant of the loop (the same
// products, no count to test per group).
template <int L, int kPower>
void walk_groups_power(const PeakWalk& w, const float* const (&gs)[L], const float* const (&ga)[L],
                       const float* const (&gp)[L], float* const (&env)[L], int groups) {
    Steadiness st[L];
    float e[L], v[L];
    for (int l = 0; l < L; ++l) e[l] = v[l] = 0.0f;
    for (int k = groups - 1; k >= 0; --k) {
        for (int l = 0; l < L; ++l) {
            const float peak = gp[l][k];
            st[l].Feed(w.d8, gs[l][k], ga[l][k]);
            e[l] = std::min(e[l] + w.step8, coefficient_limit(w.limit0, st[l].Q(), kPower));
            if (e[l] >= 0.0032500029f)
                v[l] = std::max(e[l] * peak + (1.0f - e[l]) * v[l], peak);
            else
                v[l] = std::max(0.0032500029f * peak + 0.99675f * v[l], peak);
            env[l][8 * k] = v[l];
        }
    }
}

template <int L>
void walk_groups(const PeakWalk& w, const float* const (&gs)[L], const float* const (&ga)[L],
                 const float* const (&gp)[L], float* const (&env)[L], int groups) {
    switch (w.power) {
        case 0: return walk_groups_power<L, 0>(w, gs, ga, gp, env, groups);
        case 1: return walk_groups_power<L, 1>(w, gs, ga, gp, env, groups);
        case 2: return walk_groups_power<L, 2>(w, gs, ga, gp, env, groups);
        case 3: return walk_groups_power<L, 3>(w, gs, ga, gp, env, groups);
        case 4: return walk_groups_power<L, 4>(w, gs, ga, gp, env, groups);
        default: return walk_groups_power<L, 5>(w, gs, ga, gp, env, groups);
    }
}

// The groups form between the group values env[8k]: a (1 - j/8) + b (j/8) for j = 1 .. 7 (as
// lanes 1 .. 4 and 4 .. 7), the last group's value held.
void interpolate_groups(float* env, int groups) {
    const __m128 fromLo = _mm_setr_ps(0.875f, 0.75f, 0.625f, 0.5f), toLo = _mm_setr_ps(0.125f, 0.25f, 0.375f, 0.5f);
    const __m128 fromHi = _mm_setr_ps(0.5f, 0.375f, 0.25f, 0.125f), toHi = _mm_setr_ps(0.5f, 0.625f, 0.75f, 0.875f);
    for (int k = 0; k + 1 < groups; ++k) {
        const __m128 a = _mm_set1_ps(env[8 * k]), bnext = _mm_set1_ps(env[8 * k + 8]);
        _mm_storeu_ps(env + 8 * k + 1, _mm_add_ps(_mm_mul_ps(a, fromLo), _mm_mul_ps(bnext, toLo)));
        _mm_storeu_ps(env + 8 * k + 4, _mm_add_ps(_mm_mul_ps(a, fromHi), _mm_mul_ps(bnext, toHi)));
    }
    if (groups > 0)
        for (int j = 1; j < 8; ++j) env[8 * (groups - 1) + j] = env[8 * (groups - 1)];
}

// Steps 1 and 2 of channel c's side chain: the detector frame (weighted, windowed, overlapped,
// times the input drive) in detectorFrame[c], the carried values in detectorOverlap[c].
void side_chain_frame(Compressor& cp, int c) {
    const BandRecord& s = *cp.settings->band;
    const float* src = cp.samples + c * Compressor::kRow;
    const int N = std::min(cp.fft_size, 4096);
    const int L = std::clamp(cp.blockLength, 0, 4096);
    const int H = std::clamp(cp.overlapLength, 0, L);
    const int D = L - H;
    const int T = std::max(H, D);
    const float g = cf::amplification(s) * cf::densityDrive(s);
    float* p = cp.detectorFrame[c];
    float* o = cp.detectorOverlap[c];

    // Step 1: frequency weighting of the side chain, in place in the detector frame.
    const float* x = src;
    if (cf::weighted(s) && cp.fft_order >= 1 && cp.fft_order <= kFftSpecCount) {
        const FftSpec* plan = fft_specs[cp.fft_order - 1];
        if (plan && fft_forward(plan, src, p, cp.fft_work) == kFftOk) {
            int k = 0;
            for (; k + 4 <= N / 2 + 1; k += 4) {
                const __m128 w = _mm_loadu_ps(cp.weightingCurve + k);
                float* q = p + 2 * k;
                _mm_storeu_ps(q, _mm_mul_ps(_mm_loadu_ps(q), _mm_unpacklo_ps(w, w)));
                _mm_storeu_ps(q + 4, _mm_mul_ps(_mm_loadu_ps(q + 4), _mm_unpackhi_ps(w, w)));
            }
            for (; k <= N / 2; ++k) {
                p[2 * k] *= cp.weightingCurve[k];
                p[2 * k + 1] *= cp.weightingCurve[k];
            }
            fft_inverse_inplace(plan, p, cp.fft_work);
            x = p;
        }
    }

    // Step 2: windowing and overlap. The carried row holds values for D + i < L only; a shorter
    // overlap than half the block reads zeros past them.
    // Four samples at a time, the same arithmetic per sample, over the same ranges in the same
    // order. A read of the carried row is at or past the sample written in the same step, so it
    // reads the previous block's values.
    if (cp.overlapMode) {
        // Carried values exist for D + i < L, i.e. i < H; from there to T the sum adds +0.
        overlap_range<kAddCarried>(cp.windowB, cp.windowD, x, o, o + D, p, g, 0, H);
        overlap_range<kAddZero>(cp.windowB, cp.windowD, x, o, nullptr, p, g, H, T);
        overlap_range<kAddNothing>(cp.windowB, cp.windowD, x, o, nullptr, p, g, T, L);
    } else {
        const __m128 vg = _mm_set1_ps(g);
        int i = 0;
        for (; i + 4 <= H; i += 4) {
            const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(cp.windowB + i), _mm_loadu_ps(x + i)), _mm_loadu_ps(o + i));
            _mm_storeu_ps(p + i, _mm_mul_ps(a, vg));
        }
        for (; i < H; ++i) p[i] = (cp.windowB[i] * x[i] + o[i]) * g;
        for (i = H; i + 4 <= D; i += 4) _mm_storeu_ps(p + i, _mm_mul_ps(_mm_loadu_ps(x + i), vg));
        for (; i < D; ++i) p[i] = x[i] * g;
        for (i = D; i + 4 <= L; i += 4) {
            const __m128 xi = _mm_loadu_ps(x + i);
            _mm_storeu_ps(o + i - D, _mm_mul_ps(_mm_loadu_ps(cp.windowB + i), xi));
            _mm_storeu_ps(p + i, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(cp.windowC + i), xi), vg));
        }
        for (; i < L; ++i) {
            o[i - D] = cp.windowB[i] * x[i];
            p[i] = cp.windowC[i] * x[i] * g;
        }
    }
}

}  // namespace

void Compressor::ChannelStep(int c) {
    if (!settings || !settings->band || !samples || !levelRows || !envelopeRows || c < 0 || c > 1) return;
    const BandDynamicsSettings& r = *settings;
    const int N = std::min(fft_size, 4096);
    const int L = std::clamp(blockLength, 0, 4096);
    const float rate = sample_rate;
    const float* p = detectorFrame[c];
    float* lvl = levelRows + c * kRow;
    float* env = envelopeRows + c * kRow;
    side_chain_frame(*this, c);

    // Step 3: level.
    if (rmsDetection) {
        int P = int(rate * 0.0005f * r.RMS_block_size);
        if (P < 1) P = 1;
        P = (P + 7) & ~7;
        P = std::min(P, L / 2);
        if (P < 1) {
            for (int i = 0; i < L; ++i) lvl[i] = env[i] = std::fabs(p[i]);
            return;
        }
        float sum = 0.0f;
        for (int j = 0; j < P; ++j) sum += p[j] * p[j];
        for (int i = 0; i < P; ++i) {
            sum += p[P + i] * p[P + i];
            lvl[i] = env[i] = std::sqrt(sum / float(P + i));
        }
        const float norm = 0.5f / float(P);
        for (int i = P; i < L - P; ++i) {
            sum = std::max(0.0f, sum - p[i - P] * p[i - P]);
            lvl[i] = env[i] = std::sqrt(sum * norm);
            sum += p[i + P] * p[i + P];
        }
        for (int i = L - P; i < L; ++i) {
            sum = std::max(0.0f, sum - p[i - P] * p[i - P]);
            lvl[i] = env[i] = std::sqrt(sum / float(L + P - i));
        }
        return;
    }

    const PeakWalk pw(r, rate);
    const int power = pw.power;
    const float limit0 = pw.limit0, step = pw.step, step8 = pw.step8, d1 = pw.d1, d8 = pw.d8;
    Steadiness st;
    float e = 0.0f;
    float v = 0.0f;
    const int groups = N / 8;
    float* gp = groupPeak[c];
    float* gs = groupSignedSum[c];
    float* ga = groupAbsSum[c];

    if (cf::gainShapeMode(r)) {
        // One envelope value per group, backwards then forwards.
        group_rows(p, groups, gs, ga, gp, nullptr);
        for (int k = groups - 1; k >= 0; --k) {
            const float peak = gp[k];
            st.Feed(d8, gs[k], ga[k]);
            e = std::min(e + step8, coefficient_limit(limit0, st.Q(), power));
            const float u = 1.0f - e, u2 = u * u, u4 = u2 * u2, w = u4 * u4;
            v = std::max(w * v + (1.0f - w) * peak, peak);
            env[k] = v;
        }
        v = 0.0f;
        for (int k = 0; k < groups; ++k) {
            const float peak = gp[k];
            st.Feed(d8, gs[k], ga[k]);
            e = std::min(e + step8, coefficient_limit(limit0, st.Q(), power));
            const float u = 1.0f - e, u2 = u * u, u4 = u2 * u2, w = u4 * u4;
            v = std::max(w * v + (1.0f - w) * env[k], peak);
            env[k] = std::max(env[k], v);
        }
        return;
    }

    if (cf::sampleAccurate(r)) {
        for (int i = N - 1; i >= 0; --i) {
            const float a = std::fabs(p[i]);
            lvl[i] = a;
            st.Feed(d1, p[i], a);
            e = std::min(e + step, coefficient_limit(limit0, st.Q(), power));
            v = std::max((1.0f - e) * v + e * a, a);
            env[i] = v;
        }
        return;
    }

    // By groups of 8, the envelope interpolated in between.
    group_rows(p, groups, gs, ga, gp, lvl);
    walk_groups<1>(pw, {gs}, {ga}, {gp}, {env}, groups);
    interpolate_groups(env, groups);
}

void Compressor::ChannelStepBoth() {
    if (!settings || !settings->band || !samples || !levelRows || !envelopeRows) return;
    const BandDynamicsSettings& r = *settings;
    if (rmsDetection || cf::gainShapeMode(r) || cf::sampleAccurate(r)) {
        ChannelStep(0);
        ChannelStep(1);
        return;
    }
    // The groups form: the channels touch only their own rows, so both frames come first and
    // the two walks share one loop.
    const int groups = std::min(fft_size, 4096) / 8;
    for (int c = 0; c < 2; ++c) {
        side_chain_frame(*this, c);
        group_rows(detectorFrame[c], groups, groupSignedSum[c], groupAbsSum[c], groupPeak[c], levelRows + c * kRow);
    }
    float* env[2] = {envelopeRows, envelopeRows + kRow};
    walk_groups<2>(PeakWalk(r, sample_rate), {groupSignedSum[0], groupSignedSum[1]},
                   {groupAbsSum[0], groupAbsSum[1]}, {groupPeak[0], groupPeak[1]}, {env[0], env[1]}, groups);
    for (int c = 0; c < 2; ++c) interpolate_groups(env[c], groups);
}
