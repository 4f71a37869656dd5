// Band-limited resampling by phases (phase_resample.h).
#include "dsp/clipper/phase_resample.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "platform/fft.h"

namespace {

// y = x c (with conj: x conj c) over the bins 1 .. h - 1 of (re, im) pairs.
void turn_bins(const float* x, const float* c, float* y, int h, bool conj) {
    const __m128 sign = conj ? _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0))
                             : _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    int k = 1;
    for (; k < h && (k & 1); ++k) {
        const float xr = x[2 * k], xi = x[2 * k + 1], cr = c[2 * k], ci = conj ? -c[2 * k + 1] : c[2 * k + 1];
        y[2 * k] = xr * cr - xi * ci;
        y[2 * k + 1] = xr * ci + xi * cr;
    }
    for (; k + 1 < h; k += 2) {
        // Two bins: (xr cr - xi ci, xi cr + xr ci), the sign of ci flipped for conj.
        const __m128 v = _mm_loadu_ps(x + 2 * k);
        const __m128 w = _mm_loadu_ps(c + 2 * k);
        const __m128 vs = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 wr = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 wi = _mm_xor_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1)), sign);
        _mm_storeu_ps(y + 2 * k, _mm_add_ps(_mm_mul_ps(v, wr), _mm_mul_ps(vs, wi)));
    }
    for (; k < h; ++k) {
        const float xr = x[2 * k], xi = x[2 * k + 1], cr = c[2 * k], ci = conj ? -c[2 * k + 1] : c[2 * k + 1];
        y[2 * k] = xr * cr - xi * ci;
        y[2 * k + 1] = xr * ci + xi * cr;
    }
}

// y += x conj(c) over the bins 1 .. h - 1.
void add_turned_back(const float* x, const float* c, float* y, int h) {
    for (int k = 1; k < h; ++k) {
        const float xr = x[2 * k], xi = x[2 * k + 1], cr = c[2 * k], ci = c[2 * k + 1];
        y[2 * k] += xr * cr + xi * ci;
        y[2 * k + 1] += xi * cr - xr * ci;
    }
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

void decimate_by_phases(const PhaseResampler& p, int f, const float* v, float* out) {
    const int n = p.n, h = n / 2, P = 1 << f;
    // Phase 0 waits in the turned spectrum's place, the others in the phase frames.
    float* g[4] = {p.turned, p.phases[0], p.phases[1], p.phases[2]};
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
    float* A = p.bins;
    for (int r = 1; r < P; ++r) {
        float* G = g[r];
        fft_forward_inplace(p.setup, G, nullptr);
        const float* c = turns_of(p, r, P);
        if (r == 1) {
            A[0] = G[0];
            A[1] = 0.0f;
            turn_bins(G, c, A, h, true);
            A[n] = G[n] * c[n];
            A[n + 1] = 0.0f;
        } else {
            A[0] += G[0];
            add_turned_back(G, c, A, h);
            A[n] += G[n] * c[n];
        }
    }
    // The inverse reads the real part of the n/2 bin only, as it reads the longer transform's.
    fft_inverse(p.setup, A, out, nullptr);
    for (int m = 0; m < n; ++m) out[m] += g[0][m];
}
