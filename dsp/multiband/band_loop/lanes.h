#pragma once
// The value types the band loop's step is written over: float for one chain, F4 for four chains
// in the lanes of one SSE register. Every operation of F4 is the lane-wise form of the float one
// with the same rounding (add, subtract, multiply, divide, square root, and the comparisons with
// their NaN results), so a chain gives the same bits in a lane as alone. (F8, eight chains in an
// AVX register, is band_loop_avx.cpp's own.)
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace band_loop {

struct F4 {
    __m128 v;
};
// Lane-wise comparison result: all bits set where true.
struct M4 {
    __m128 m;
};
// Lane-wise integers (table indices).
struct I4 {
    __m128i v;
};

inline F4 Splat(float a) { return {_mm_set1_ps(a)}; }
// The same value in every lane.
template <class V>
V Fill(float a);
template <>
inline float Fill<float>(float a) {
    return a;
}
template <>
inline F4 Fill<F4>(float a) {
    return Splat(a);
}

#define BAND_LOOP_F4_ARITHMETIC(op, fn)                                      \
    inline F4 operator op(F4 a, F4 b) { return {fn(a.v, b.v)}; }             \
    inline F4 operator op(F4 a, float b) { return {fn(a.v, _mm_set1_ps(b))}; } \
    inline F4 operator op(float a, F4 b) { return {fn(_mm_set1_ps(a), b.v)}; }
BAND_LOOP_F4_ARITHMETIC(+, _mm_add_ps)
BAND_LOOP_F4_ARITHMETIC(-, _mm_sub_ps)
BAND_LOOP_F4_ARITHMETIC(*, _mm_mul_ps)
BAND_LOOP_F4_ARITHMETIC(/, _mm_div_ps)
#undef BAND_LOOP_F4_ARITHMETIC

#define BAND_LOOP_F4_COMPARISON(op, fn)                                      \
    inline M4 operator op(F4 a, F4 b) { return {fn(a.v, b.v)}; }             \
    inline M4 operator op(F4 a, float b) { return {fn(a.v, _mm_set1_ps(b))}; } \
    inline M4 operator op(float a, F4 b) { return {fn(_mm_set1_ps(a), b.v)}; }
BAND_LOOP_F4_COMPARISON(<, _mm_cmplt_ps)
BAND_LOOP_F4_COMPARISON(<=, _mm_cmple_ps)
BAND_LOOP_F4_COMPARISON(>, _mm_cmpgt_ps)
BAND_LOOP_F4_COMPARISON(>=, _mm_cmpge_ps)
BAND_LOOP_F4_COMPARISON(==, _mm_cmpeq_ps)
BAND_LOOP_F4_COMPARISON(!=, _mm_cmpneq_ps)
#undef BAND_LOOP_F4_COMPARISON

inline F4 operator-(F4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }

inline bool And(bool a, bool b) { return a && b; }
inline M4 And(M4 a, M4 b) { return {_mm_and_ps(a.m, b.m)}; }
inline M4 And(M4 a, bool b) { return b ? a : M4{_mm_setzero_ps()}; }
inline bool Not(bool a) { return !a; }
inline M4 Not(M4 a) { return {_mm_xor_ps(a.m, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }

// m ? a : b, lane by lane.
inline float Select(bool m, float a, float b) { return m ? a : b; }
inline F4 Select(M4 m, F4 a, F4 b) { return {_mm_or_ps(_mm_and_ps(m.m, a.v), _mm_andnot_ps(m.m, b.v))}; }
inline F4 Select(M4 m, F4 a, float b) { return Select(m, a, Splat(b)); }
inline F4 Select(M4 m, float a, F4 b) { return Select(m, Splat(a), b); }

// Clamps that say which operand wins: a NaN value gives the bound (v > lo ? v : lo is maxps's
// rule, v < hi ? v : hi minps's).
inline F4 AtLeast(F4 v, F4 lo) { return {_mm_max_ps(v.v, lo.v)}; }
inline F4 AtLeast(F4 v, float lo) { return {_mm_max_ps(v.v, _mm_set1_ps(lo))}; }
inline F4 AtMost(F4 v, F4 hi) { return {_mm_min_ps(v.v, hi.v)}; }
inline F4 AtMost(F4 v, float hi) { return {_mm_min_ps(v.v, _mm_set1_ps(hi))}; }
inline F4 Pos(F4 v) { return {_mm_max_ps(v.v, _mm_setzero_ps())}; }
inline F4 Neg(F4 v) { return {_mm_min_ps(v.v, _mm_setzero_ps())}; }

inline float Sqrt(float a) { return std::sqrt(a); }
inline F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }

// Truncation towards zero to an index, and back.
inline int Truncate(float y) { return static_cast<int>(y); }
inline I4 Truncate(F4 y) { return {_mm_cvttps_epi32(y.v)}; }
inline float ToFloat(int k) { return static_cast<float>(k); }
inline F4 ToFloat(I4 k) { return {_mm_cvtepi32_ps(k.v)}; }

// Rows a step reads at its position: one row, or one per lane; same when every lane reads the
// same row (one load then serves all four).
struct Rows4 {
    const float* p[4];
    bool same;
};
inline Rows4 MakeRows4(const float* a, const float* b, const float* c, const float* d) {
    return {{a, b, c, d}, a == b && a == c && a == d};
}
struct OutRows4 {
    float* p[4];
};

template <class V>
struct Lanes;
template <>
struct Lanes<float> {
    using Row = const float*;
    using OutRow = float*;
};
template <>
struct Lanes<F4> {
    using Row = Rows4;
    using OutRow = OutRows4;
    static constexpr int kWidth = 4;
    // A value from its lanes and back.
    static F4 FromLanes(const float* x) { return {_mm_loadu_ps(x)}; }
    static void ToLanes(F4 a, float* x) { _mm_storeu_ps(x, a.v); }
    static Rows4 MakeRows(const float* const* p) { return MakeRows4(p[0], p[1], p[2], p[3]); }
    static OutRows4 MakeOutRows(float* const* p) { return {{p[0], p[1], p[2], p[3]}}; }
};

inline const float* RowOfLane(const float* row, int) { return row; }
inline const float* RowOfLane(const Rows4& rows, int l) { return rows.p[l]; }

inline float Load(const float* row, int i) { return row[i]; }
inline F4 Load(const Rows4& r, int i) {
    if (r.same) return {_mm_set1_ps(r.p[0][i])};
    return {_mm_setr_ps(r.p[0][i], r.p[1][i], r.p[2][i], r.p[3][i])};
}

inline void Store(float* row, int i, float x) { row[i] = x; }
inline void Store(const OutRows4& r, int i, F4 x) {
    alignas(16) float t[4];
    _mm_store_ps(t, x.v);
    for (int l = 0; l < 4; ++l) r.p[l][i] = t[l];
}

// Entries index and index + 1 of a row (one row, or one row per lane).
inline void LoadPair(const float* row, int index, float& a, float& b) {
    a = row[index];
    b = row[index + 1];
}
template <class R>
inline void LoadPair(const R& row, I4 index, F4& a, F4& b) {
    alignas(16) int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), index.v);
    const float* r0 = RowOfLane(row, 0);
    const float* r1 = RowOfLane(row, 1);
    const float* r2 = RowOfLane(row, 2);
    const float* r3 = RowOfLane(row, 3);
    a = F4{_mm_setr_ps(r0[k[0]], r1[k[1]], r2[k[2]], r3[k[3]])};
    b = F4{_mm_setr_ps(r0[k[0] + 1], r1[k[1] + 1], r2[k[2] + 1], r3[k[3] + 1])};
}

}  // namespace band_loop
