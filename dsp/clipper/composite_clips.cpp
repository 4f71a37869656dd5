// Clipping rules of the two-channel composite transforms, plain and four-wide.
#include "dsp/clipper/composite_clips.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "platform/cpu.h"
#include "platform/vecmath.h"

namespace {

// Clips frames of L lanes per position in place, against limits taken from a threshold curve: T[k]
// = 1 and x = 2 give a limit of 1. Each rule is a small per-lane or per-group function that
// each_lane or each_group carries over the positions, while the eight-wide forms have loops of
// their own. The last two functions pick a rule and a width from the arguments and the processor
// switches. The record links the passes: the hard clip writes how much it removed and the soft
// clip reads that before replacing it, so a new record has to start with a hard pass.
inline float limit_of(const float* T, int k, float x) { return T[k] * x * 0.5f; }

// Clears the sign bit: -0.0f has only that bit set, and andnot keeps the others.
inline __m128 abs_ps(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// clamp(v, -m, m) in the order of the plain forms: min(max(v, -m), m).
inline __m128 clamp_ps(__m128 v, __m128 m) { return _mm_min_ps(_mm_max_ps(v, _mm_sub_ps(_mm_setzero_ps(), m)), m); }

// The walk of every rule over the positions [a, b): f(lane, record entry, limit) per lane in the
// plain forms, f(4 lanes, 4 record entries, limit x 4) per group in the four-wide forms. Rules
// without a record get a scratch entry.
template <class F>
void each_lane(float* v, float* record, const float* T, int a, int b, int L, float x, F f) {
    // One entry serves every lane when record is null, so a rule run that way must not expect its
    // record value to belong to its own lane.
    float scratch = 0.0f;
    for (int k = a; k < b; ++k) {
        const float m = limit_of(T, k, x);
        // The index is widened before the multiplication, so k * L is not computed in int.
        float* p = v + size_t(k) * L;
        float* r = record ? record + size_t(k) * L : nullptr;
        for (int j = 0; j < L; ++j) f(p[j], r ? r[j] : scratch, m);
    }
}

// L must be a multiple of 4, because each step reads and writes four whole lanes. The loads and
// stores in the rules are unaligned, so v and record need no 16-byte alignment.
template <class F>
void each_group(float* v, float* record, const float* T, int a, int b, int L, float x, F f) {
    float scratch[4] = {};
    for (int k = a; k < b; ++k) {
        const __m128 m = _mm_set1_ps(limit_of(T, k, x));
        float* p = v + size_t(k) * L;
        float* r = record ? record + size_t(k) * L : nullptr;
        for (int j = 0; j < L; j += 4) f(p + j, r ? r + j : scratch, m);
    }
}

// Both clamp rules leave the record argument untouched, so these callers can pass a null record.
inline void clamp_lane(float& v, float&, float m) { v = std::min(std::max(v, -m), m); }
inline void clamp_group(float* p, float*, __m128 m) { _mm_storeu_ps(p, clamp_ps(_mm_loadu_ps(p), m)); }

}  // namespace

void clip_lanes4(float* v, const float* T, int a, int b, float x) { each_lane(v, nullptr, T, a, b, 4, x, clamp_lane); }
void clip_lanes4_vec(float* v, const float* T, int a, int b, float x) {
    each_group(v, nullptr, T, a, b, 4, x, clamp_group);
}
void clip_lanes16(float* v, const float* T, int a, int b, float x) {
    each_lane(v, nullptr, T, a, b, 16, x, clamp_lane);
}
void clip_lanes16_vec(float* v, const float* T, int a, int b, float x) {
    each_group(v, nullptr, T, a, b, 16, x, clamp_group);
}

// The record's old contents are never read, only overwritten; a lane within its limit gets 0.
void clip_hard_record(float* v, float* record, const float* T, int a, int b, int L, float x) {
    each_lane(v, record, T, a, b, L, x, [](float& p, float& r, float m) {
        const float c = std::min(std::max(p, -m), m);
        // The removed amount is taken while p still holds the incoming sample.
        r = std::fabs(p - c);
        p = c;
    });
}

void clip_hard_record_vec(float* v, float* record, const float* T, int a, int b, int L, float x) {
    each_group(v, record, T, a, b, L, x, [](float* p, float* r, __m128 m) {
        const __m128 s = _mm_loadu_ps(p);
        const __m128 c = clamp_ps(s, m);
        _mm_storeu_ps(r, abs_ps(_mm_sub_ps(s, c)));
        _mm_storeu_ps(p, c);
    });
}

// Trace with m = 1 and knee = 0.5: a hard pass cuts 1.5 to 1 and records 0.5. If the lane comes
// back at 1.2, then e = 0.2, rho = 0.4, q = 0.6 and u = 0.133, so v becomes 0.867 and the record
// 0.333. The knee must stay below 1, or q could reach 0 and the division would fail.
void clip_soft_record(float* v, float* record, const float* T, int a, int b, int L, float x, float knee) {
    each_lane(v, record, T, a, b, L, x, [knee](float& p, float& r, float m) {
        const float c = std::min(std::max(p, -m), m);
        const float e = p - c;
        const float rho = std::fabs(e) / (r + 1e-8f);
        const float q = 1.0f - std::min(rho, knee);
        const float ac = std::fabs(c);
        // For a positive limit, c and e have the same sign on a clipped lane, so bounding u by |c|
        // stops c - u at zero instead of letting it change sign.
        const float u = std::min(std::max(e * (1.0f / q - 1.0f), -ac), ac);
        p = c - u;
        // e + u equals the incoming sample minus the new output, so the next pass sees the whole
        // removal, including the part beyond the limit.
        r = std::fabs(e + u);
    });
}

void clip_soft_record_vec(float* v, float* record, const float* T, int a, int b, int L, float x, float knee) {
    const __m128 kk = _mm_set1_ps(knee);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 guard = _mm_set1_ps(1e-8f);
    each_group(v, record, T, a, b, L, x, [&](float* p, float* r, __m128 m) {
        const __m128 s = _mm_loadu_ps(p);
        const __m128 c = clamp_ps(s, m);
        const __m128 e = _mm_sub_ps(s, c);
        // The floor keeps rho finite: with e = 0 and r = 0 the estimate of 1/0 would make
        // rho = 0 * inf = NaN, and min(NaN, k) would depend on the operand order.
        const __m128 rho = _mm_mul_ps(abs_ps(e), rcp_estimate_ps(_mm_add_ps(_mm_loadu_ps(r), guard)));
        const __m128 q = _mm_sub_ps(one, _mm_min_ps(rho, kk));
        const __m128 ac = abs_ps(c);
        // The estimate of 1/q need not be exactly 1 at q = 1, but a lane within its limit has e =
        // 0, so g is 0 and the sample passes unchanged.
        const __m128 g = _mm_mul_ps(e, _mm_sub_ps(rcp_estimate_ps(q), one));
        const __m128 u = _mm_min_ps(_mm_max_ps(g, _mm_sub_ps(_mm_setzero_ps(), ac)), ac);
        _mm_storeu_ps(p, _mm_sub_ps(c, u));
        _mm_storeu_ps(r, abs_ps(_mm_add_ps(e, u)));
    });
}

// The eight-wide forms: AVX without fused multiply-adds (the target names no FMA, so nothing is
// contracted), each operation the four-wide form's on eight lanes, so both give the same bits
// (the 256-bit reciprocal estimate is the 128-bit one's table on both halves).
namespace {

// With the macro set, both halves go through the four-wide helper, which keeps the two widths on
// the same estimate; set_m128 takes the upper half first.
[[gnu::target("avx")]] inline __m256 rcp_estimate_256(__m256 a) {
#ifdef ORLAVEX_ESTIMATE_SKEW
    return _mm256_set_m128(rcp_estimate_ps(_mm256_extractf128_ps(a, 1)), rcp_estimate_ps(_mm256_castps256_ps128(a)));
#else
    return _mm256_rcp_ps(a);
#endif
}

[[gnu::target("avx")]] inline __m256 clamp_256(__m256 v, __m256 m) {
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_sub_ps(_mm256_setzero_ps(), m)), m);
}

}  // namespace

// Unlike the narrower forms, this one has no scratch entry: record must be non-null and L a
// multiple of 8. The target attribute permits AVX in this function alone, so the caller must have
// checked the processor.
[[gnu::target("avx")]] void clip_hard_record_avx(float* v, float* record, const float* T, int a, int b, int L,
                                                 float x) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    for (int k = a; k < b; ++k) {
        const __m256 m = _mm256_set1_ps(limit_of(T, k, x));
        float* p = v + size_t(k) * L;
        float* r = record + size_t(k) * L;
        for (int j = 0; j < L; j += 8) {
            const __m256 s = _mm256_loadu_ps(p + j);
            const __m256 c = clamp_256(s, m);
            _mm256_storeu_ps(r + j, _mm256_andnot_ps(sign, _mm256_sub_ps(s, c)));
            _mm256_storeu_ps(p + j, c);
        }
    }
}

// Needs a non-null record, L a multiple of 8, and a processor with AVX, as the hard form does.
[[gnu::target("avx")]] void clip_soft_record_avx(float* v, float* record, const float* T, int a, int b, int L,
                                                 float x, float knee) {
    const __m256 kk = _mm256_set1_ps(knee), one = _mm256_set1_ps(1.0f), guard = _mm256_set1_ps(1e-8f);
    const __m256 sign = _mm256_set1_ps(-0.0f), zero = _mm256_setzero_ps();
    for (int k = a; k < b; ++k) {
        const __m256 m = _mm256_set1_ps(limit_of(T, k, x));
        float* p = v + size_t(k) * L;
        float* r = record + size_t(k) * L;
        for (int j = 0; j < L; j += 8) {
            const __m256 s = _mm256_loadu_ps(p + j);
            const __m256 c = clamp_256(s, m);
            const __m256 e = _mm256_sub_ps(s, c);
            const __m256 rho =
                _mm256_mul_ps(_mm256_andnot_ps(sign, e), rcp_estimate_256(_mm256_add_ps(_mm256_loadu_ps(r + j), guard)));
            // Capping rho at the knee keeps q at or above 1 - knee, so its reciprocal stays finite
            // even when the record is 0.
            const __m256 q = _mm256_sub_ps(one, _mm256_min_ps(rho, kk));
            const __m256 ac = _mm256_andnot_ps(sign, c);
            const __m256 g = _mm256_mul_ps(e, _mm256_sub_ps(rcp_estimate_256(q), one));
            const __m256 u = _mm256_min_ps(_mm256_max_ps(g, _mm256_sub_ps(zero, ac)), ac);
            _mm256_storeu_ps(p + j, _mm256_sub_ps(c, u));
            _mm256_storeu_ps(r + j, _mm256_andnot_ps(sign, _mm256_add_ps(e, u)));
        }
    }
}

// With m = 1 and w = 2, a sample of 1.5 has e = 0.5 and lands on 0.5, mirrored about the limit; a
// sample of 3 would reach -1 and is held at 0. A weight of 1 gives the plain clamp.
void clip_shaped(float* v, const float* T, int a, int b, int L, float x, float w) {
    each_lane(v, nullptr, T, a, b, L, x, [w](float& p, float&, float m) {
        const float e = p - std::min(std::max(p, -m), m);
        const float s = p - w * e;
        if (e > 0.0f) p = std::max(s, 0.0f);
        else if (e < 0.0f) p = std::min(s, 0.0f);
    });
}

void clip_shaped_vec(float* v, const float* T, int a, int b, int L, float x, float w) {
    const __m128 ww = _mm_set1_ps(w);
    const __m128 zero = _mm_setzero_ps();
    each_group(v, nullptr, T, a, b, L, x, [&](float* p, float*, __m128 m) {
        const __m128 s = _mm_loadu_ps(p);
        const __m128 e = _mm_sub_ps(s, clamp_ps(s, m));
        const __m128 t = _mm_sub_ps(s, _mm_mul_ps(ww, e));
        const __m128 up = _mm_cmpgt_ps(e, zero);
        const __m128 down = _mm_cmplt_ps(e, zero);
        // The masks replace the branches: lanes above the limit take the value floored at 0, the
        // rest keep s. The next step overlays the lanes below -m, and lanes with e = 0 match
        // neither mask.
        __m128 out = _mm_or_ps(_mm_and_ps(up, _mm_max_ps(t, zero)), _mm_andnot_ps(up, s));
        out = _mm_or_ps(_mm_and_ps(down, _mm_min_ps(t, zero)), _mm_andnot_ps(down, out));
        _mm_storeu_ps(p, out);
    });
}

float composite_soft_knee(float d) { return d <= 0.375f ? 0.5f + d : 0.875f; }

void composite_clip_by_rule(float* v, float* record, const float* T, int a, int b, int L, float x, bool shaped,
                            int passes, float d, float w) {
    // Relaxed order is enough because the switch only selects code and publishes no other data.
    const bool wide = sse2_enabled.load(std::memory_order_relaxed);
    // The eight-wide forms dereference the record and step by eight lanes, so a null record or L =
    // 4 falls back to the narrower forms.
    const bool eight = wide && record && L % 8 == 0 && avx2_enabled.load(std::memory_order_relaxed);
    // The shaped rule ignores record, passes and d. Otherwise any pass count except 1, including
    // 0, takes the soft clip and therefore reads the record.
    if (shaped) (wide ? clip_shaped_vec : clip_shaped)(v, T, a, b, L, x, w);
    else if (passes == 1)
        (eight ? clip_hard_record_avx : wide ? clip_hard_record_vec : clip_hard_record)(v, record, T, a, b, L, x);
    else
        (eight ? clip_soft_record_avx : wide ? clip_soft_record_vec : clip_soft_record)(v, record, T, a, b, L, x,
                                                                                        composite_soft_knee(d));
}

void composite_clip_plain(float* v, const float* T, int a, int b, int L, float x) {
    const bool wide = sse2_enabled.load(std::memory_order_relaxed);
    // Any L other than 16 is walked with a stride of 4, so callers must pass only 4 or 16.
    if (L == 16) (wide ? clip_lanes16_vec : clip_lanes16)(v, T, a, b, x);
    else (wide ? clip_lanes4_vec : clip_lanes4)(v, T, a, b, x);
}
