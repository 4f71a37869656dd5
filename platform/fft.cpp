#include "platform/fft.h"

#include <fftw3.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// FFTW's planner (plan creation and destruction) is not thread-safe; execution is.
std::mutex& planner_mutex() {
    static std::mutex m;
    return m;
}

// Estimated plans: made in microseconds (no start-up delay, no planning stall when a new length
// appears) and the same on every run, so results repeat bit for bit. Measured plans ran about
// 1.2 to 1.3 times faster at 2^12 .. 2^14 here but took some 40 s for the whole table.
constexpr unsigned kPlanRigor = FFTW_ESTIMATE;

enum Place { kOutOfPlace = 0, kInPlace = 1 };
enum Align { kAligned = 0, kUnaligned = 1 };

}  // namespace

struct FftSpec {
    int32_t n = 0;
    int32_t spectrum_floats = 0;  // 2 * (n/2 + 1)
    float scale = 1.0f;
    uintptr_t align_mask = 0;  // address bits that must be 0 for the aligned plans
    fftwf_plan forward[2][2] = {};  // [Place][Align]
    fftwf_plan inverse[2][2] = {};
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
    if (ok) {
        auto* ca = reinterpret_cast<fftwf_complex*>(a);
        auto* cb = reinterpret_cast<fftwf_complex*>(b);
        for (int align = 0; align < 2; ++align) {
            const unsigned common = kPlanRigor | (align == kUnaligned ? FFTW_UNALIGNED : 0u);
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

inline void scale_in_place(float* x, int32_t n, float k) {
    int32_t i = 0;
    const __m128 kk = _mm_set1_ps(k);
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(x + i, _mm_mul_ps(_mm_loadu_ps(x + i), kk));
        _mm_storeu_ps(x + i + 4, _mm_mul_ps(_mm_loadu_ps(x + i + 4), kk));
    }
    for (; i < n; ++i) x[i] *= k;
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
