#include "platform/fft.h"

#include <emmintrin.h>
#include <fftw3.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/cpu.h"

namespace {

// The per-bin passes around FFTW's transforms are arithmetic over the caller's arrays, as FFTW's
// own codelets are, which no sanitizer build instruments: the thread checker leaves these alone
// too and watches the callers' reads and writes of the same arrays (watched, the passes took
// half of its time in the composite clipper's tests).
#if defined(__SANITIZE_THREAD__)
#define ORLAVEX_ARRAY_PASS __attribute__((no_sanitize("thread")))
#else
#define ORLAVEX_ARRAY_PASS
#endif

// FFTW's planner (plan creation and destruction) is not thread-safe; execution is.
std::mutex& planner_mutex() {
    static std::mutex m;
    return m;
}

// Estimated plans: made in microseconds (no start-up delay, no planning stall when a new length
// appears) and the same on every run, so results repeat bit for bit. Measured plans ran about
// 1.2 to 1.3 times faster at 2^12 .. 2^14 here but took some 40 s for the whole table.
//
// ORLAVEX_FFTW_NO_SIMD=1 in the environment makes every plan without the library's vector
// codelets (as on a processor without them). Only the tests use it, to show that their bounds
// hold whichever codelets the planner picks; the program never sets it.
unsigned plan_rigor() {
    static const unsigned rigor = [] {
        const char* v = std::getenv("ORLAVEX_FFTW_NO_SIMD");
        return FFTW_ESTIMATE | (v != nullptr && v[0] != '\0' && v[0] != '0' ? FFTW_NO_SIMD : 0u);
    }();
    return rigor;
}

enum Place { kOutOfPlace = 0, kInPlace = 1 };
enum Align { kAligned = 0, kUnaligned = 1 };
enum Direction { kForward = 0, kInverse = 1 };

// Power-of-two lengths from kHalfMin to kHalfMax run as a complex transform of half the length
// (the even samples as real parts, the odd ones as imaginary parts) plus one pass that splits or
// joins the two halves' spectra: the library's real-input plans of these lengths took two to
// three times as long as its complex plans of half the length. The complex transform runs out of
// place into a frame on the stack, so kHalfMax bounds that frame (32 KiB); other lengths keep
// the real-input plans.
constexpr int32_t kHalfMin = 16;
constexpr int32_t kHalfMax = 8192;

}  // namespace

struct FftSpec {
    int32_t n = 0;
    int32_t spectrum_floats = 0;  // 2 * (n/2 + 1)
    float scale = 1.0f;
    uintptr_t align_mask = 0;  // address bits that must be 0 for the aligned plans
    fftwf_plan forward[2][2] = {};  // [Place][Align]
    fftwf_plan inverse[2][2] = {};
    // The half-length form: complex plans of n / 2 points, out of place ([Direction][Align]), and
    // per bin k = 0 .. n / 4 the pairs (cos, cos) and (sin, -sin) of 2 pi k / n, once as they are
    // (the joining pass) and once halved (the splitting pass: halving is exact, so it may come
    // first).
    fftwf_plan half[2][2] = {};
    float* half_cos = nullptr;
    float* half_sin = nullptr;
    float* halved_cos = nullptr;
    float* halved_sin = nullptr;
};

namespace {

int32_t spectrum_floats_of(int32_t n) { return 2 * (n / 2 + 1); }

int32_t work_bytes_of(int32_t n) {
    // Room for one packed spectrum, rounded up to whole cache lines.
    int64_t bytes = int64_t(spectrum_floats_of(n)) * int64_t(sizeof(float));
    return int32_t((bytes + 63) / 64 * 64);
}

void destroy_plans_locked(FftSpec* s) {
    for (auto& by_place : s->forward)
        for (auto& p : by_place)
            if (p) fftwf_destroy_plan(p), p = nullptr;
    for (auto& by_place : s->inverse)
        for (auto& p : by_place)
            if (p) fftwf_destroy_plan(p), p = nullptr;
    for (auto& by_direction : s->half)
        for (auto& p : by_direction)
            if (p) fftwf_destroy_plan(p), p = nullptr;
    fftwf_free(s->half_cos);
    s->half_cos = s->half_sin = s->halved_cos = s->halved_sin = nullptr;
}

bool uses_half_length(int32_t n) { return n >= kHalfMin && n <= kHalfMax && (n & (n - 1)) == 0; }

bool make_half_plans_locked(FftSpec* s, float* a, float* b) {
    const int32_t n = s->n, h = n / 2, q = n / 4;
    // One block for the four tables (freed through half_cos).
    const size_t table = size_t(2 * (q + 1));
    s->half_cos = fftwf_alloc_real(4 * table);
    if (!s->half_cos) return false;
    s->half_sin = s->half_cos + table;
    s->halved_cos = s->half_sin + table;
    s->halved_sin = s->halved_cos + table;
    for (int32_t k = 0; k <= q; ++k) {
        const double w = 2.0 * M_PI * double(k) / double(n);
        s->half_cos[2 * k] = s->half_cos[2 * k + 1] = float(std::cos(w));
        s->half_sin[2 * k] = float(std::sin(w));
        s->half_sin[2 * k + 1] = -s->half_sin[2 * k];
        for (int i = 0; i < 2; ++i) {
            s->halved_cos[2 * k + i] = 0.5f * s->half_cos[2 * k + i];
            s->halved_sin[2 * k + i] = 0.5f * s->half_sin[2 * k + i];
        }
    }
    auto* ca = reinterpret_cast<fftwf_complex*>(a);
    auto* cb = reinterpret_cast<fftwf_complex*>(b);
    for (int align = 0; align < 2; ++align) {
        const unsigned flags = plan_rigor() | FFTW_PRESERVE_INPUT | (align == kUnaligned ? FFTW_UNALIGNED : 0u);
        s->half[kForward][align] = fftwf_plan_dft_1d(h, ca, cb, FFTW_FORWARD, flags);
        s->half[kInverse][align] = fftwf_plan_dft_1d(h, ca, cb, FFTW_BACKWARD, flags);
        if (!s->half[kForward][align] || !s->half[kInverse][align]) return false;
    }
    return true;
}

// The address bits that FFTW's alignment test looks at (its SIMD alignment minus one), found
// once by asking FFTW about offsets into an aligned block and checked against every offset
// there. If FFTW ever answered otherwise, every buffer would take the unaligned plans.
uintptr_t probe_align_mask_locked() {
    constexpr int kBytes = 512;
    auto* block = static_cast<char*>(fftwf_malloc(kBytes));
    if (!block) return ~uintptr_t(0);
    uintptr_t mask = ~uintptr_t(0);
    for (uintptr_t m = 4; m <= 256; m *= 2) {
        if (fftwf_alignment_of(reinterpret_cast<float*>(block + m)) == 0 &&
            reinterpret_cast<uintptr_t>(block) % m == 0) {
            mask = m - 1;
            break;
        }
    }
    for (int off = 0; off < kBytes && mask != ~uintptr_t(0); off += 4) {
        const bool fftw_aligned = fftwf_alignment_of(reinterpret_cast<float*>(block + off)) == 0;
        const bool ours = (reinterpret_cast<uintptr_t>(block + off) & mask) == 0;
        if (fftw_aligned != ours) mask = ~uintptr_t(0);
    }
    fftwf_free(block);
    return mask;
}

// Released plans are parked here for the next request of the same length: an engine built again
// in the same process (a restart at a new rate, a second instance, the tests) takes its table
// back instead of planning every length again. A plan never changes after it is made, so a
// parked one is as good as a new one. The park is bounded; what does not fit is destroyed, and
// what is parked at exit is destroyed then.
constexpr int kParkedPlans = 64;

struct PlanPark {
    FftSpec* slots[kParkedPlans] = {};
    ~PlanPark();
};

PlanPark& plan_park() {
    static PlanPark park;
    return park;
}

FftSpec* take_parked_locked(int32_t n) {
    for (auto& slot : plan_park().slots)
        if (slot && slot->n == n) {
            FftSpec* s = slot;
            slot = nullptr;
            return s;
        }
    return nullptr;
}

bool park_locked(FftSpec* s) {
    for (auto& slot : plan_park().slots)
        if (!slot) {
            slot = s;
            return true;
        }
    return false;
}

FftSpec* make_spec(int32_t n) {
    std::lock_guard<std::mutex> lock(planner_mutex());
    if (FftSpec* parked = take_parked_locked(n)) return parked;
    FftSpec* s = new (std::nothrow) FftSpec;
    if (!s) return nullptr;
    s->n = n;
    s->spectrum_floats = spectrum_floats_of(n);
    s->scale = float(1.0 / double(n));

    static const uintptr_t align_mask = probe_align_mask_locked();
    s->align_mask = align_mask;
    // Planning may overwrite its arrays, so it gets arrays of its own (aligned by fftwf_malloc).
    float* a = fftwf_alloc_real(size_t(s->spectrum_floats));
    float* b = fftwf_alloc_real(size_t(s->spectrum_floats));
    bool ok = a && b;
    if (ok && uses_half_length(n)) {
        ok = make_half_plans_locked(s, a, b);
    } else if (ok) {
        auto* ca = reinterpret_cast<fftwf_complex*>(a);
        auto* cb = reinterpret_cast<fftwf_complex*>(b);
        for (int align = 0; align < 2; ++align) {
            const unsigned common = plan_rigor() | (align == kUnaligned ? FFTW_UNALIGNED : 0u);
            s->forward[kOutOfPlace][align] = fftwf_plan_dft_r2c_1d(n, a, cb, common | FFTW_PRESERVE_INPUT);
            s->forward[kInPlace][align] = fftwf_plan_dft_r2c_1d(n, a, ca, common);
            s->inverse[kOutOfPlace][align] = fftwf_plan_dft_c2r_1d(n, ca, b, common | FFTW_PRESERVE_INPUT);
            s->inverse[kInPlace][align] = fftwf_plan_dft_c2r_1d(n, ca, a, common | FFTW_DESTROY_INPUT);
        }
        for (int place = 0; place < 2; ++place)
            for (int align = 0; align < 2; ++align)
                ok = ok && s->forward[place][align] && s->inverse[place][align];
    }
    fftwf_free(a);
    fftwf_free(b);
    if (!ok) {
        destroy_plans_locked(s);
        delete s;
        return nullptr;
    }
    return s;
}

// The fast plans were made on arrays with FFTW's SIMD alignment; other arrays take the others.
inline int align_of(const FftSpec* s, const float* x, const float* y) {
    return ((reinterpret_cast<uintptr_t>(x) | reinterpret_cast<uintptr_t>(y)) & s->align_mask) == 0 ? kAligned
                                                                                                  : kUnaligned;
}

ORLAVEX_ARRAY_PASS inline void scale_in_place(float* x, int32_t n, float k) {
    int32_t i = 0;
    const __m128 kk = _mm_set1_ps(k);
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(x + i, _mm_mul_ps(_mm_loadu_ps(x + i), kk));
        _mm_storeu_ps(x + i + 4, _mm_mul_ps(_mm_loadu_ps(x + i + 4), kk));
    }
    for (; i < n; ++i) x[i] *= k;
}

// The split and join passes four pairs of bins at a time on processors with AVX: the same
// operations per bin as the four-wide loops below (no fused multiply-adds: the target names no
// FMA), so both give the same bits; they return the first bin left for those loops.
[[gnu::target("avx")]] inline __m256 mirror_bins_256(__m256 v) {
    // Bins (m, m+1, m+2, m+3) to (m+3, m+2, m+1, m).
    const __m256 t = _mm256_permute2f128_ps(v, v, 0x01);
    return _mm256_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2));
}

[[gnu::target("avx")]] ORLAVEX_ARRAY_PASS int32_t split_bins_avx(const float* cs, const float* sn, const float* z,
                                                                float* x, int32_t h, int32_t q) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const int s = int(0x80000000u);
    const __m256 imag_sign = _mm256_castsi256_ps(_mm256_set_epi32(s, 0, s, 0, s, 0, s, 0));
    const __m256 real_sign = _mm256_castsi256_ps(_mm256_set_epi32(0, s, 0, s, 0, s, 0, s));
    int32_t k = 1;
    for (; k + 3 < q; k += 4) {
        const int32_t m = h - k - 3;  // bins h - k - 3 .. h - k
        const __m256 a = _mm256_loadu_ps(z + 2 * k);
        const __m256 b = mirror_bins_256(_mm256_loadu_ps(z + 2 * m));
        const __m256 bc = _mm256_xor_ps(b, imag_sign);
        const __m256 e = _mm256_mul_ps(half, _mm256_add_ps(a, bc));
        const __m256 d = _mm256_sub_ps(a, bc);
        const __m256 o = _mm256_xor_ps(_mm256_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)), imag_sign);
        const __m256 os = _mm256_xor_ps(d, real_sign);
        const __m256 wo = _mm256_add_ps(_mm256_mul_ps(o, _mm256_loadu_ps(cs + 2 * k)),
                                        _mm256_mul_ps(os, _mm256_loadu_ps(sn + 2 * k)));
        _mm256_storeu_ps(x + 2 * k, _mm256_add_ps(e, wo));
        _mm256_storeu_ps(x + 2 * m, mirror_bins_256(_mm256_xor_ps(_mm256_sub_ps(e, wo), imag_sign)));
    }
    return k;
}

[[gnu::target("avx")]] ORLAVEX_ARRAY_PASS int32_t join_bins_avx(const float* cs, const float* sn, float scale,
                                                               const float* x, float* z, int32_t h, int32_t q) {
    const __m256 vscale = _mm256_set1_ps(scale);
    const int s = int(0x80000000u);
    const __m256 imag_sign = _mm256_castsi256_ps(_mm256_set_epi32(s, 0, s, 0, s, 0, s, 0));
    const __m256 real_sign = _mm256_castsi256_ps(_mm256_set_epi32(0, s, 0, s, 0, s, 0, s));
    int32_t k = 1;
    for (; k + 3 < q; k += 4) {
        const int32_t m = h - k - 3;
        const __m256 a = _mm256_loadu_ps(x + 2 * k);
        const __m256 b = mirror_bins_256(_mm256_loadu_ps(x + 2 * m));
        const __m256 bc = _mm256_xor_ps(b, imag_sign);
        const __m256 sum = _mm256_add_ps(a, bc);
        const __m256 d = _mm256_sub_ps(a, bc);
        const __m256 ds = _mm256_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1));
        const __m256 p = _mm256_xor_ps(_mm256_add_ps(_mm256_mul_ps(ds, _mm256_loadu_ps(cs + 2 * k)),
                                                     _mm256_mul_ps(d, _mm256_loadu_ps(sn + 2 * k))),
                                       real_sign);
        _mm256_storeu_ps(z + 2 * k, _mm256_mul_ps(_mm256_add_ps(sum, p), vscale));
        const __m256 r = _mm256_xor_ps(_mm256_sub_ps(sum, p), imag_sign);
        _mm256_storeu_ps(z + 2 * m, _mm256_mul_ps(mirror_bins_256(r), vscale));
    }
    return k;
}

inline bool eight_wide() { return avx2_enabled.load(std::memory_order_relaxed); }

// The spectrum X of n reals from the half-length transform Z in z (n / 2 complex values), into x
// (n + 2 floats; x may not be z). With E and O the spectra of the even and the odd samples,
// Z[k] = E[k] + i O[k] and X[k] = E[k] + w O[k], w = exp(-2 pi i k / n); bins k and n/2 - k
// come from Z[k] and Z[n/2 - k] together, two pairs of bins at a time.
ORLAVEX_ARRAY_PASS void split_half_spectra(const FftSpec* s, const float* z, float* x) {
    const int32_t h = s->n / 2, q = h / 2;
    const float* cs = s->halved_cos;  // cos and sin halved: (d / i) times them is O times w
    const float* sn = s->halved_sin;
    x[0] = z[0] + z[1];
    x[1] = 0.0f;
    x[2 * h] = z[0] - z[1];
    x[2 * h + 1] = 0.0f;
    x[2 * q] = z[2 * q];
    x[2 * q + 1] = -z[2 * q + 1];
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 imag_sign = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    const __m128 real_sign = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    int32_t k = eight_wide() ? split_bins_avx(cs, sn, z, x, h, q) : 1;
    for (; k + 1 < q; k += 2) {
        const int32_t m = h - k - 1;  // bins h - k - 1 and h - k
        const __m128 a = _mm_loadu_ps(z + 2 * k);
        const __m128 b = _mm_shuffle_ps(_mm_loadu_ps(z + 2 * m), _mm_loadu_ps(z + 2 * m), _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 bc = _mm_xor_ps(b, imag_sign);  // conj of the mirror bins
        const __m128 e = _mm_mul_ps(half, _mm_add_ps(a, bc));
        const __m128 d = _mm_sub_ps(a, bc);
        // 2 O = d / i = (d_im, -d_re) and its swapped pairs (-d_re, d_im); the tables hold w / 2.
        const __m128 o = _mm_xor_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)), imag_sign);
        const __m128 os = _mm_xor_ps(d, real_sign);
        const __m128 wo = _mm_add_ps(_mm_mul_ps(o, _mm_loadu_ps(cs + 2 * k)), _mm_mul_ps(os, _mm_loadu_ps(sn + 2 * k)));
        _mm_storeu_ps(x + 2 * k, _mm_add_ps(e, wo));
        const __m128 r = _mm_xor_ps(_mm_sub_ps(e, wo), imag_sign);
        _mm_storeu_ps(x + 2 * m, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)));
    }
    for (; k < q; ++k) {
        const int32_t m = h - k;
        const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * m], bi = -z[2 * m + 1];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float dr = ar - br, di = ai - bi;
        const float o_r = di, o_i = -dr;
        const float wr = o_r * cs[2 * k] + o_i * sn[2 * k];
        const float wi = o_i * cs[2 * k + 1] + o_r * sn[2 * k + 1];
        x[2 * k] = er + wr;
        x[2 * k + 1] = ei + wi;
        x[2 * m] = er - wr;
        x[2 * m + 1] = -(ei - wi);
    }
}

// The inverse of split_half_spectra, scaled by 1 / n: Z[k] = (X[k] + conj X[n/2 - k] + i D[k]) / n
// with D[k] = (X[k] - conj X[n/2 - k]) conj(w), into z (n / 2 complex values; z may not be x).
// The imaginary parts of bins 0 and n / 2 are not read.
ORLAVEX_ARRAY_PASS void join_half_spectra(const FftSpec* s, const float* x, float* z) {
    const int32_t n = s->n, h = n / 2, q = h / 2;
    const float* cs = s->half_cos;
    const float* sn = s->half_sin;
    const float scale = s->scale;  // a power of two: the scaling is exact
    z[0] = (x[0] + x[2 * h]) * scale;
    z[1] = (x[0] - x[2 * h]) * scale;
    z[2 * q] = 2.0f * x[2 * q] * scale;
    z[2 * q + 1] = -2.0f * x[2 * q + 1] * scale;
    const __m128 vscale = _mm_set1_ps(scale);
    const __m128 imag_sign = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    const __m128 real_sign = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    int32_t k = eight_wide() ? join_bins_avx(cs, sn, scale, x, z, h, q) : 1;
    for (; k + 1 < q; k += 2) {
        const int32_t m = h - k - 1;
        const __m128 a = _mm_loadu_ps(x + 2 * k);
        const __m128 b = _mm_shuffle_ps(_mm_loadu_ps(x + 2 * m), _mm_loadu_ps(x + 2 * m), _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 bc = _mm_xor_ps(b, imag_sign);
        const __m128 sum = _mm_add_ps(a, bc);
        const __m128 d = _mm_sub_ps(a, bc);
        const __m128 ds = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1));
        // D conj(w) = (d_re c - d_im s, d_im c + d_re s); i times that = (-(d_im c + d_re s), d_re c - d_im s).
        const __m128 p = _mm_xor_ps(
            _mm_add_ps(_mm_mul_ps(ds, _mm_loadu_ps(cs + 2 * k)), _mm_mul_ps(d, _mm_loadu_ps(sn + 2 * k))), real_sign);
        _mm_storeu_ps(z + 2 * k, _mm_mul_ps(_mm_add_ps(sum, p), vscale));
        const __m128 r = _mm_xor_ps(_mm_sub_ps(sum, p), imag_sign);
        _mm_storeu_ps(z + 2 * m, _mm_mul_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)), vscale));
    }
    for (; k < q; ++k) {
        const int32_t m = h - k;
        const float ar = x[2 * k], ai = x[2 * k + 1], br = x[2 * m], bi = -x[2 * m + 1];
        const float sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const float pr = -(di * cs[2 * k] + dr * sn[2 * k]);
        const float pi = dr * cs[2 * k + 1] + di * sn[2 * k + 1];
        z[2 * k] = (sr + pr) * scale;
        z[2 * k + 1] = (si + pi) * scale;
        z[2 * m] = (sr - pr) * scale;
        z[2 * m + 1] = -(si - pi) * scale;
    }
}

// The frame of the half-length form: room for the largest spectrum, aligned for the fast plans.
struct alignas(64) HalfFrame {
    float v[kHalfMax + 2];
};

void forward_half(const FftSpec* s, const float* src, float* dst) {
    HalfFrame t;
    fftwf_execute_dft(s->half[kForward][align_of(s, src, t.v)],
                      reinterpret_cast<fftwf_complex*>(const_cast<float*>(src)),
                      reinterpret_cast<fftwf_complex*>(t.v));
    split_half_spectra(s, t.v, dst);
}

void inverse_half(const FftSpec* s, const float* src, float* dst) {
    HalfFrame t;
    join_half_spectra(s, src, t.v);
    fftwf_execute_dft(s->half[kInverse][align_of(s, t.v, dst)], reinterpret_cast<fftwf_complex*>(t.v),
                      reinterpret_cast<fftwf_complex*>(dst));
}

}  // namespace

int fft_get_size(int order, int32_t* spec_bytes, int32_t* setup_bytes, int32_t* work_bytes) {
    if (order < kFftMinOrder || order > kFftMaxOrder) return kFftBadSize;
    return dft_get_size(int32_t(1) << order, spec_bytes, setup_bytes, work_bytes);
}

int dft_get_size(int32_t length, int32_t* spec_bytes, int32_t* setup_bytes, int32_t* work_bytes) {
    if (length < 1 || length > kDftMaxLength) return kFftBadSize;
    if (spec_bytes) *spec_bytes = int32_t(sizeof(FftSpec));
    if (setup_bytes) *setup_bytes = 0;
    if (work_bytes) *work_bytes = work_bytes_of(length);
    return kFftOk;
}

FftSpec* fft_spec_create(int order) {
    if (order < kFftMinOrder || order > kFftMaxOrder) return nullptr;
    return make_spec(int32_t(1) << order);
}

FftSpec* dft_spec_create(int32_t length) {
    if (length < 1 || length > kDftMaxLength) return nullptr;
    return make_spec(length);
}

void fft_spec_free(FftSpec* setup) {
    if (!setup) return;
    {
        std::lock_guard<std::mutex> lock(planner_mutex());
        if (park_locked(setup)) return;
        destroy_plans_locked(setup);
    }
    delete setup;
}

namespace {

PlanPark::~PlanPark() {
    std::lock_guard<std::mutex> lock(planner_mutex());
    for (auto& slot : slots)
        if (slot) {
            destroy_plans_locked(slot);
            delete slot;
            slot = nullptr;
        }
}

}  // namespace

int32_t fft_spec_length(const FftSpec* setup) { return setup ? setup->n : 0; }

int fft_forward(const FftSpec* setup, const float* src, float* dst, void* /*work*/) {
    if (!setup) return kFftNullSpec;
    if (!src || !dst) return kFftNullBuffer;
    if (setup->half_cos) {
        forward_half(setup, src, dst);
        return kFftOk;
    }
    const int place = src == dst ? kInPlace : kOutOfPlace;
    // FFTW's r2c never writes an out-of-place input, whatever the array type says.
    fftwf_execute_dft_r2c(setup->forward[place][align_of(setup, src, dst)], const_cast<float*>(src),
                          reinterpret_cast<fftwf_complex*>(dst));
    return kFftOk;
}

int fft_forward_inplace(const FftSpec* setup, float* buf, void* work) {
    return fft_forward(setup, buf, buf, work);
}

int fft_inverse(const FftSpec* setup, const float* src, float* dst, void* /*work*/) {
    if (!setup) return kFftNullSpec;
    if (!src || !dst) return kFftNullBuffer;
    if (setup->half_cos) {
        inverse_half(setup, src, dst);
        return kFftOk;
    }
    const int place = src == dst ? kInPlace : kOutOfPlace;
    // The out-of-place plans were made with FFTW_PRESERVE_INPUT: src is only read.
    fftwf_execute_dft_c2r(setup->inverse[place][align_of(setup, src, dst)],
                          reinterpret_cast<fftwf_complex*>(const_cast<float*>(src)), dst);
    scale_in_place(dst, setup->n, setup->scale);
    return kFftOk;
}

int fft_inverse_inplace(const FftSpec* setup, float* buf, void* work) {
    return fft_inverse(setup, buf, buf, work);
}
