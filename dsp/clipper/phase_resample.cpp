// Band-limited resampling by phases (phase_resample.h).
#include "dsp/clipper/phase_resample.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "platform/fft.h"

namespace {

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
    const int n = p.n, P = 1 << f;
    float* X = p.bins;
    fft_forward(p.setup, src, X, nullptr);
    for (int r = 1; r < P; ++r) {
        const float* c = turns_of(p, r, P);
        // The n/2 bin stands for itself and its mirror in the longer transform: twice its real part.
        const float nyquist = 2.0f * (X[n] * c[n] - X[n + 1] * c[n + 1]);
        fft_inverse_turned(p.setup, X, c, X[0], nyquist, p.phases[r - 1]);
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
    const int n = p.n;
    for (int r = first; r < P; ++r) {
        float* G = g[r];
        if (r == 0) {
            // Phase 0 turns by 1: its spectrum is the sum's start.
            fft_forward(p.setup, G, A, nullptr);
            continue;
        }
        const float* c = turns_of(p, r, P);
        float edges[2];
        fft_forward_turned(p.setup, G, c, A, r != first, edges);
        if (r == first) {
            A[0] = edges[0];
            A[1] = 0.0f;
            A[n] = edges[1] * c[n];
            A[n + 1] = -edges[1] * c[n + 1];
        } else {
            A[0] += edges[0];
            A[n] += edges[1] * c[n];
            A[n + 1] -= edges[1] * c[n + 1];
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
