// The band loop's walk of eight chains in the lanes of one AVX register, for processors with AVX2:
// the step of band_loop_impl.h over F8, whose every operation is the lane-wise form of the float
// one with the same rounding, as F4's is (no fused multiply-adds: the target names no FMA, and the
// file is compiled with -ffp-contract=off like the rest of the loop).
//
// Nothing compiled here may run on a processor without AVX, and no copy of an inline function
// made here may stand in for another file's (the linker keeps one of the copies). The headers the
// other files share are included before the target is set, so their copies here are plain ones.
// band_loop_impl.h is included after it; of its definitions this file uses templates instantiated
// over F8 and the other types of its own unnamed namespace (instantiations local to this file) and
// the record helpers and switch functions, which are always inlined (no copy at all). The one name
// the file gives the program is WalkSegmentEightWide, which the walk calls only when avx2_enabled
// is set; it is the object's only global symbol.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/band_loop/lanes.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/cpu.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "dsp/multiband/band_loop/band_loop_impl.h"

namespace band_loop {
namespace {

struct F8 {
    __m256 v;
};
// Lane-wise comparison result: all bits set where true.
struct M8 {
    __m256 m;
};
// Lane-wise integers (table indices).
struct I8 {
    __m256i v;
};

inline F8 Splat8(float a) { return {_mm256_set1_ps(a)}; }

#define BAND_LOOP_F8_ARITHMETIC(op, fn)                                           \
    inline F8 operator op(F8 a, F8 b) { return {fn(a.v, b.v)}; }                  \
    inline F8 operator op(F8 a, float b) { return {fn(a.v, _mm256_set1_ps(b))}; } \
    inline F8 operator op(float a, F8 b) { return {fn(_mm256_set1_ps(a), b.v)}; }
BAND_LOOP_F8_ARITHMETIC(+, _mm256_add_ps)
BAND_LOOP_F8_ARITHMETIC(-, _mm256_sub_ps)
BAND_LOOP_F8_ARITHMETIC(*, _mm256_mul_ps)
BAND_LOOP_F8_ARITHMETIC(/, _mm256_div_ps)
#undef BAND_LOOP_F8_ARITHMETIC

// The predicates of the SSE comparisons: ordered for the orderings and equality (false with a
// NaN), unordered for inequality (true with a NaN).
#define BAND_LOOP_F8_COMPARISON(op, predicate)                                                          \
    inline M8 operator op(F8 a, F8 b) { return {_mm256_cmp_ps(a.v, b.v, predicate)}; }                  \
    inline M8 operator op(F8 a, float b) { return {_mm256_cmp_ps(a.v, _mm256_set1_ps(b), predicate)}; } \
    inline M8 operator op(float a, F8 b) { return {_mm256_cmp_ps(_mm256_set1_ps(a), b.v, predicate)}; }
BAND_LOOP_F8_COMPARISON(<, _CMP_LT_OS)
BAND_LOOP_F8_COMPARISON(<=, _CMP_LE_OS)
BAND_LOOP_F8_COMPARISON(>, _CMP_GT_OS)
BAND_LOOP_F8_COMPARISON(>=, _CMP_GE_OS)
BAND_LOOP_F8_COMPARISON(==, _CMP_EQ_OQ)
BAND_LOOP_F8_COMPARISON(!=, _CMP_NEQ_UQ)
#undef BAND_LOOP_F8_COMPARISON

inline F8 operator-(F8 a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }

inline M8 And(M8 a, M8 b) { return {_mm256_and_ps(a.m, b.m)}; }
inline M8 And(M8 a, bool b) { return b ? a : M8{_mm256_setzero_ps()}; }
inline M8 Not(M8 a) { return {_mm256_xor_ps(a.m, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))}; }

// m ? a : b, lane by lane; a mask lane is all ones or all zeros, so the blend by its sign bit is
// the and-or of F4.
inline F8 Select(M8 m, F8 a, F8 b) { return {_mm256_blendv_ps(b.v, a.v, m.m)}; }
inline F8 Select(M8 m, F8 a, float b) { return Select(m, a, Splat8(b)); }
inline F8 Select(M8 m, float a, F8 b) { return Select(m, Splat8(a), b); }

// The clamps with F4's operand order: a NaN value gives the bound.
inline F8 AtLeast(F8 v, F8 lo) { return {_mm256_max_ps(v.v, lo.v)}; }
inline F8 AtLeast(F8 v, float lo) { return {_mm256_max_ps(v.v, _mm256_set1_ps(lo))}; }
inline F8 AtMost(F8 v, F8 hi) { return {_mm256_min_ps(v.v, hi.v)}; }
inline F8 AtMost(F8 v, float hi) { return {_mm256_min_ps(v.v, _mm256_set1_ps(hi))}; }
inline F8 Pos(F8 v) { return {_mm256_max_ps(v.v, _mm256_setzero_ps())}; }
inline F8 Neg(F8 v) { return {_mm256_min_ps(v.v, _mm256_setzero_ps())}; }

inline F8 Sqrt(F8 a) { return {_mm256_sqrt_ps(a.v)}; }

inline I8 Truncate(F8 y) { return {_mm256_cvttps_epi32(y.v)}; }
inline F8 ToFloat(I8 k) { return {_mm256_cvtepi32_ps(k.v)}; }

struct Rows8 {
    const float* p[8];
    bool same;  // every lane reads the same row
};
struct OutRows8 {
    float* p[8];
};

inline F8 Load(const Rows8& r, int i) {
    if (r.same) return {_mm256_set1_ps(r.p[0][i])};
    return {_mm256_setr_ps(r.p[0][i], r.p[1][i], r.p[2][i], r.p[3][i], r.p[4][i], r.p[5][i], r.p[6][i], r.p[7][i])};
}

inline void Store(const OutRows8& r, int i, F8 x) {
    alignas(32) float t[8];
    _mm256_store_ps(t, x.v);
    for (int l = 0; l < 8; ++l) r.p[l][i] = t[l];
}

// Entries index and index + 1 of each lane's row.
inline void LoadPair(const Rows8& r, I8 index, F8& a, F8& b) {
    alignas(32) int32_t k[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(k), index.v);
    const float* const* p = r.p;
    a = F8{
        _mm256_setr_ps(p[0][k[0]], p[1][k[1]], p[2][k[2]], p[3][k[3]], p[4][k[4]], p[5][k[5]], p[6][k[6]], p[7][k[7]])};
    b = F8{_mm256_setr_ps(p[0][k[0] + 1], p[1][k[1] + 1], p[2][k[2] + 1], p[3][k[3] + 1], p[4][k[4] + 1],
                          p[5][k[5] + 1], p[6][k[6] + 1], p[7][k[7] + 1])};
}

// LogRatePosition of band_loop_impl.h, lane by lane.
struct TablePosition8 {
    I8 index;
    F8 fraction;
};
inline TablePosition8 LogRatePosition(F8 x) {
    const __m256i n = _mm256_sub_epi32(_mm256_castps_si256(x.v), _mm256_castps_si256(_mm256_set1_ps(1.0f)));
    __m256i index = _mm256_srli_epi32(n, 17);
    __m256 fraction = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(n, _mm256_set1_epi32(0x1ffff))),
                                    _mm256_set1_ps(1.0f / 131072.0f));
    const __m256i last = _mm256_set1_epi32(Compressor2::kChangeTable - 1);
    const __m256i over = _mm256_cmpgt_epi32(index, last);
    index = _mm256_or_si256(_mm256_and_si256(over, last), _mm256_andnot_si256(over, index));
    fraction = _mm256_andnot_ps(_mm256_castsi256_ps(over), fraction);
    // Below 1 or NaN: entry 0, fraction 0.
    const __m256 inside = _mm256_cmp_ps(x.v, _mm256_set1_ps(1.0f), _CMP_GE_OS);
    return {{_mm256_and_si256(_mm256_castps_si256(inside), index)}, {_mm256_and_ps(inside, fraction)}};
}

}  // namespace

template <>
inline F8 Fill<F8>(float a) {
    return Splat8(a);
}

template <>
struct Lanes<F8> {
    using Row = Rows8;
    using OutRow = OutRows8;
    static constexpr int kWidth = 8;
    static F8 FromLanes(const float* x) { return {_mm256_loadu_ps(x)}; }
    static void ToLanes(F8 a, float* x) { _mm256_storeu_ps(x, a.v); }
    static Rows8 MakeRows(const float* const* p) {
        Rows8 r{};
        r.same = true;
        for (int l = 0; l < 8; ++l) {
            r.p[l] = p[l];
            r.same = r.same && p[l] == p[0];
        }
        return r;
    }
    static OutRows8 MakeOutRows(float* const* p) {
        OutRows8 r{};
        for (int l = 0; l < 8; ++l) r.p[l] = p[l];
        return r;
    }
};

void WalkSegmentEightWide(bool expRelease, bool limitedAttack, Path path, bool speedLimit, bool shaping,
                          Chain* const* chains, int from, int to) {
    using Form = void (*)(Path, bool, bool, Chain* const*, int, int);
    static constexpr Form kForms[2][2] = {
        {&WalkSegment<false, false, ExactMath, 8, F8>, &WalkSegment<false, true, ExactMath, 8, F8>},
        {&WalkSegment<true, false, ExactMath, 8, F8>, &WalkSegment<true, true, ExactMath, 8, F8>}};
    kForms[expRelease][limitedAttack](path, speedLimit, shaping, chains, from, to);
}

}  // namespace band_loop

#pragma GCC pop_options
