// Band-limited resampling by phases (phase_resample.h).
#include "dsp/clipper/phase_resample.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "platform/cpu.h"
#include "platform/fft.h"

namespace {

// Bins k .. k + 1 of y = x c (conj: x conj c), or y + x c with add: (xr cr - xi ci, xi cr + xr ci),
// the sign of ci flipped for conj. The four- and eight-wide forms do the same operations per bin.
inline __m128 turn2(__m128 v, __m128 w, __m128 sign) {
    const __m128 vs = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 wr = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 wi = _mm_xor_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1)), sign);
    return _mm_add_ps(_mm_mul_ps(v, wr), _mm_mul_ps(vs, wi));
}

[[gnu::target("avx")]] int turn_bins_avx(const float* x, const float* c, float* y, int k, int h, bool conj,
                                          bool add) {
    const int s = int(0x80000000u);
    const __m256 sign = conj ? _mm256_castsi256_ps(_mm256_set_epi32(s, 0, s, 0, s, 0, s, 0))
                             : _mm256_castsi256_ps(_mm256_set_epi32(0, s, 0, s, 0, s, 0, s));
    for (; k + 3 < h; k += 4) {
        const __m256 v = _mm256_loadu_ps(x + 2 * k);
        const __m256 w = _mm256_loadu_ps(c + 2 * k);
        const __m256 vs = _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1));
        const __m256 wr = _mm256_permute_ps(w, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256 wi = _mm256_xor_ps(_mm256_permute_ps(w, _MM_SHUFFLE(3, 3, 1, 1)), sign);
        __m256 t = _mm256_add_ps(_mm256_mul_ps(v, wr), _mm256_mul_ps(vs, wi));
        if (add) t = _mm256_add_ps(_mm256_loadu_ps(y + 2 * k), t);
        _mm256_storeu_ps(y + 2 * k, t);
    }
    return k;
}

// y (+)= x c or x conj c over the bins 1 .. h - 1 of (re, im) pairs.
void turn_bins(const float* x, const float* c, float* y, int h, bool conj, bool add = false) {
    const int s = int(0x80000000u);
    const __m128 sign = conj ? _mm_castsi128_ps(_mm_set_epi32(s, 0, s, 0)) : _mm_castsi128_ps(_mm_set_epi32(0, s, 0, s));
    auto one = [&](int k) {
        const float xr = x[2 * k], xi = x[2 * k + 1], cr = c[2 * k], ci = conj ? -c[2 * k + 1] : c[2 * k + 1];
        const float re = xr * cr + xi * -ci, im = xi * cr + xr * ci;
        y[2 * k] = add ? y[2 * k] + re : re;
        y[2 * k + 1] = add ? y[2 * k + 1] + im : im;
    };
    // Bin 1 alone, then groups from bin 2 on.
    int k = 1;
    if (h > 1) one(k++);
    if (avx2_enabled.load(std::memory_order_relaxed)) k = turn_bins_avx(x, c, y, k, h, conj, add);
    for (; k + 1 < h; k += 2) {
        __m128 t = turn2(_mm_loadu_ps(x + 2 * k), _mm_loadu_ps(c + 2 * k), sign);
        if (add) t = _mm_add_ps(_mm_loadu_ps(y + 2 * k), t);
        _mm_storeu_ps(y + 2 * k, t);
    }
    for (; k < h; ++k) one(k);
}

// The row of phase r of P.
const float* turns_of(const PhaseResampler& p, int r, int P) { return p.turns + size_t(r * (4 / P) - 1) * p.row; }

}  // namespace

void make_phase_turns(float* table, size_t row, int n) {
    const int64_t turn = 4 * int64_t(n);
    const double step = 2.0 * 3.14159265358979323846 / double(turn);
    for (int j = 1; j <= 3; ++j) {
        float* c = table + size_t(j - 1) * row;
        for (int k = 0; k <= n / 2; ++k) {
            // k j reduced to one turn: the angle is exact in double.
            const double a = step * double((int64_t(k) * j) % turn);
            c[2 * k] = float(std::cos(a));
            c[2 * k + 1] = float(std::sin(a));
        }
    }
}

void interpolate_by_phases(const PhaseResampler& p, int f, const float* src, float* out) {
    const int n = p.n, h = n / 2, P = 1 << f;
    float* X = p.bins;
    float* Y = p.turned;
    fft_forward(p.setup, src, X, nullptr);
    for (int r = 1; r < P; ++r) {
        const float* c = turns_of(p, r, P);
        Y[0] = X[0];
        Y[1] = 0.0f;
        turn_bins(X, c, Y, h, false);
        // The n/2 bin stands for itself and its mirror in the longer transform: twice its real part.
        Y[n] = 2.0f * (X[n] * c[n] - X[n + 1] * c[n + 1]);
        Y[n + 1] = 0.0f;
        fft_inverse(p.setup, Y, p.phases[r - 1], nullptr);
    }
    const float nyquist = X[n] / float(n);
    const __m128 scale = _mm_set1_ps(1.0f / float(P));  // a power of two: exact
    const __m128 alternate = _mm_setr_ps(nyquist, -nyquist, nyquist, -nyquist);
    const float* const* q = p.phases;
    for (int m = 0; m < n; m += 4) {
        __m128 a = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(src + m), alternate), scale);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(q[0] + m), scale);
        if (P == 2) {
            _mm_storeu_ps(out + 2 * m, _mm_unpacklo_ps(a, b));
            _mm_storeu_ps(out + 2 * m + 4, _mm_unpackhi_ps(a, b));
            continue;
        }
        __m128 c = _mm_mul_ps(_mm_loadu_ps(q[1] + m), scale);
        __m128 d = _mm_mul_ps(_mm_loadu_ps(q[2] + m), scale);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(out + 4 * m, a);
        _mm_storeu_ps(out + 4 * m + 4, b);
        _mm_storeu_ps(out + 4 * m + 8, c);
        _mm_storeu_ps(out + 4 * m + 12, d);
    }
}

namespace {

// The P phases of v into g[0 .. P).
void gather_phases(const float* v, int n, int P, float* const g[4]) {
    for (int m = 0; m < n; m += 4) {
        if (P == 2) {
            const __m128 x = _mm_loadu_ps(v + 2 * m), y = _mm_loadu_ps(v + 2 * m + 4);
            _mm_storeu_ps(g[0] + m, _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(g[1] + m, _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
            continue;
        }
        __m128 a = _mm_loadu_ps(v + 4 * m), b = _mm_loadu_ps(v + 4 * m + 4);
        __m128 c = _mm_loadu_ps(v + 4 * m + 8), d = _mm_loadu_ps(v + 4 * m + 12);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(g[0] + m, a);
        _mm_storeu_ps(g[1] + m, b);
        _mm_storeu_ps(g[2] + m, c);
        _mm_storeu_ps(g[3] + m, d);
    }
}

// A = the sum of the spectra of phases first .. P - 1 (in g, transformed here in place), each
// turned back; bins 0 .. n/2 with the n/2 bin's imaginary part (an inner bin of the longer
// transform).
void sum_turned_back(const PhaseResampler& p, int P, int first, float* const g[4], float* A) {
    const int n = p.n, h = n / 2;
    for (int r = first; r < P; ++r) {
        float* G = g[r];
        if (r == 0) {
            // Phase 0 turns by 1: its spectrum is the sum's start.
            fft_forward(p.setup, G, A, nullptr);
            continue;
        }
        fft_forward_inplace(p.setup, G, nullptr);
        const float* c = turns_of(p, r, P);
        if (r == first) {
            A[0] = G[0];
            A[1] = 0.0f;
            turn_bins(G, c, A, h, true);
            A[n] = G[n] * c[n];
            A[n + 1] = -G[n] * c[n + 1];
        } else {
            A[0] += G[0];
            turn_bins(G, c, A, h, true, true);
            A[n] += G[n] * c[n];
            A[n + 1] -= G[n] * c[n + 1];
        }
    }
}

}  // namespace

void spectrum_by_phases(const PhaseResampler& p, int f, const float* v, float* out) {
    float* const g[4] = {p.turned, p.phases[0], p.phases[1], p.phases[2]};
    gather_phases(v, p.n, 1 << f, g);
    sum_turned_back(p, 1 << f, 0, g, out);
}

void decimate_by_phases(const PhaseResampler& p, int f, const float* v, float* out) {
    const int n = p.n;
    // Phase 0 waits in the turned spectrum's place, the others in the phase frames.
    float* const g[4] = {p.turned, p.phases[0], p.phases[1], p.phases[2]};
    gather_phases(v, n, 1 << f, g);
    float* A = p.bins;
    sum_turned_back(p, 1 << f, 1, g, A);
    // The inverse reads the real part of the n/2 bin only, as it reads the longer transform's.
    fft_inverse(p.setup, A, out, nullptr);
    for (int m = 0; m < n; ++m) out[m] += g[0][m];
}
