#pragma once
// A first-order recursion over a row, s = step(s, inputs at p) for the positions p = 0 .. n-1
// (index p forward, n - 1 - p backward), with the row of states as its result, run with the row
// cut into segments that step side by side in the lanes of SSE registers.
//
// Each segment but the first starts from a guessed state. The recursions these passes run
// (the kernels' envelopes, the limiter gain and its smoothing) forget their start: two runs
// from different states reach the same bits after a few samples (at a new peak, at a clamp, or
// once the difference rounds away). After the lanes' pass, each segment is run again one sample at a time from the true
// end of the segment before it, until its state has the bits the lanes left there; from there
// on the lanes' states are the recursion's own. A recursion that does not forget is mended to
// its end: the result is the same, only slower. Every lane operation is the step's scalar
// operation, so every state has the bits of a plain loop.
//
// The step is one function on four lanes, `__m128 step(__m128 s, const __m128 (&in)[K])`; the
// mending runs it on lane 0.
#include <emmintrin.h>

#include <cstdint>

namespace compressor_segments {

using V = __m128;

template <bool Backward>
[[gnu::always_inline]] inline int At(int n, int p) {
    return Backward ? n - 1 - p : p;
}

// The four entries at positions p .. p + 3, as they lie in the row: in the positions' order
// forward, in the reverse order backward.
template <bool Backward>
[[gnu::always_inline]] inline const float* Block(const float* row, int n, int p) {
    return Backward ? row + n - 4 - p : row + p;
}
template <bool Backward>
[[gnu::always_inline]] inline float* Block(float* row, int n, int p) {
    return Backward ? row + n - 4 - p : row + p;
}

[[gnu::always_inline]] inline uint32_t Bits(V v) { return uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(v))); }

// Positions [from, to) one at a time, channel c in lane c of one register (C is 1 or 2).
template <int C, int K, bool Backward, class Step>
[[gnu::always_inline]] inline void Plain(const float* const (&in)[C][K], float* const (&out)[C], int n, int from,
                                         int to, float (&state)[C], const Step& step) {
    static_assert(C == 1 || C == 2);
    auto lanes = [](float a, float b) { return C == 1 ? _mm_set_ss(a) : _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b)); };
    V s = lanes(state[0], state[C - 1]);
    for (int p = from; p < to; ++p) {
        const int i = At<Backward>(n, p);
        V x[K];
        for (int k = 0; k < K; ++k)
            x[k] = C == 1 ? _mm_load_ss(in[0][k] + i)
                          : _mm_unpacklo_ps(_mm_load_ss(in[0][k] + i), _mm_load_ss(in[C - 1][k] + i));
        s = step(s, x);
        _mm_store_ss(out[0] + i, s);
        if constexpr (C == 2) _mm_store_ss(out[1] + i, _mm_shuffle_ps(s, s, 1));
    }
    state[0] = _mm_cvtss_f32(s);
    if constexpr (C == 2) state[1] = _mm_cvtss_f32(_mm_shuffle_ps(s, s, 1));
}

// Rows shorter than this run one position at a time (both channels in one register): the
// segments' mending would cost more than it saves.
constexpr int kShortestSegmented = 512;

// Segments per channel: four per register, R registers per channel (C x R registers in all).
template <int C>
constexpr int kRegisters = C == 1 ? 4 : 2;
template <int C>
constexpr int kSegments = 4 * kRegisters<C>;

// The recursion over channels 0 .. C-1 (each with K input rows and its own row of states):
// state[c] holds the state before position 0 and leaves with the state after position n - 1;
// guess[c] is where channel c's later segments start before they are mended.
template <int C, int K, bool Backward, class Step>
void Run(const float* const (&in)[C][K], float* const (&out)[C], int n, float (&state)[C], const float (&guess)[C],
         const Step& step) {
    constexpr int R = kRegisters<C>;
    constexpr int Q = kSegments<C>;
    // Short rows, and the positions past the last whole group of 4 Q, run one at a time.
    const int whole = n >= kShortestSegmented ? n - n % (4 * Q) : 0;
    const int M = whole / Q;
    if (whole > 0) {
        V s[C][R];
        for (int c = 0; c < C; ++c)
            for (int r = 0; r < R; ++r) s[c][r] = _mm_set1_ps(guess[c]);
        for (int c = 0; c < C; ++c) s[c][0] = _mm_move_ss(s[c][0], _mm_set_ss(state[c]));
        for (int p = 0; p < M; p += 4) {
            // Each register's four segments at positions p .. p + 3: the inputs transposed so
            // that v[t] holds entry t of the four blocks (position p + t forward, p + 3 - t
            // backward), four steps, the states transposed back. The registers' chains are
            // independent and overlap.
#pragma GCC unroll 8
            for (int g = 0; g < C * R; ++g) {
                const int c = g / R, r = g % R;
                V x[K][4];
#pragma GCC unroll 4
                for (int k = 0; k < K; ++k) {
                    V* v = x[k];
#pragma GCC unroll 4
                    for (int q = 0; q < 4; ++q) v[q] = _mm_loadu_ps(Block<Backward>(in[c][k], n, (4 * r + q) * M + p));
                    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
                }
                V o[4];
#pragma GCC unroll 4
                for (int j = 0; j < 4; ++j) {
                    const int t = Backward ? 3 - j : j;
                    V a[K];
#pragma GCC unroll 4
                    for (int k = 0; k < K; ++k) a[k] = x[k][t];
                    s[c][r] = step(s[c][r], a);
                    o[t] = s[c][r];
                }
                _MM_TRANSPOSE4_PS(o[0], o[1], o[2], o[3]);
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q) _mm_storeu_ps(Block<Backward>(out[c], n, (4 * r + q) * M + p), o[q]);
            }
        }
        // Each later segment from the true end of the one before, until the bits agree; a
        // segment mended to its end changes the next one's start, so the mending runs on.
        for (int c = 0; c < C; ++c) {
            const float* const(&rows)[K] = in[c];
            float* o = out[c];
            int p = M;
            while (p < whole) {
                V v = _mm_load_ss(o + At<Backward>(n, p - 1));
                for (; p < whole; ++p) {
                    V a[K];
                    for (int k = 0; k < K; ++k) a[k] = _mm_load_ss(rows[k] + At<Backward>(n, p));
                    v = step(v, a);
                    float* at = o + At<Backward>(n, p);
                    if (Bits(v) == Bits(_mm_load_ss(at))) break;
                    _mm_store_ss(at, v);
                }
                p = (p / M + 1) * M;
            }
        }
    }
    if (whole > 0)
        for (int c = 0; c < C; ++c) state[c] = out[c][At<Backward>(n, whole - 1)];
    Plain<C, K, Backward>(in, out, n, whole, n, state, step);
}

// The running minimum lowest = std::min(lowest, f[j]) for j = 0 .. n-1, with the plain loop's
// bits: four contiguous quarters of the row, one per lane, each from +inf in the row's order,
// then lowest against the quarters in their order and the rest of the row. (The minimum of a row
// taken in stretches is the minimum of the stretches' minima, and ties keep the earliest: +0 and -0
// come out as the plain loop leaves them, a NaN entry is passed over, a NaN lowest stays.)
inline float RunningMin(float lowest, const float* f, int n) {
    const int quarter = n / 4;
    const float inf = __builtin_inff();
    V m = _mm_set1_ps(inf);
    for (int j = 0; j < quarter; ++j) {
        const V a = _mm_unpacklo_ps(_mm_load_ss(f + j), _mm_load_ss(f + quarter + j));
        const V b = _mm_unpacklo_ps(_mm_load_ss(f + 2 * quarter + j), _mm_load_ss(f + 3 * quarter + j));
        const V v = _mm_movelh_ps(a, b);
        // std::min(m, v) is v < m ? v : m.
        m = _mm_min_ps(v, m);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, m);
    float r = lowest;
    for (float v : lanes) r = v < r ? v : r;
    for (int j = 4 * quarter; j < n; ++j) r = f[j] < r ? f[j] : r;
    return r;
}

}  // namespace compressor_segments
