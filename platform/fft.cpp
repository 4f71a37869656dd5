#include "platform/fft.h"

#include <emmintrin.h>
#include <fftw3.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/cpu.h"
#include "platform/kz_thread.h"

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
// The planner's state is made once and never destroyed: the background measuring thread is never
// joined and may still use it while the process's statics are destroyed at exit.
std::mutex& planner_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// How setups are planned. Estimated plans (the start): made in microseconds and the same on every
// run. Measured plans: the fastest of the candidates the library times on this machine, kept as
// the library's wisdom in a file so that later starts make the same plans (and so compute the same
// bits) without timing anything; a plan the file does not hold is either measured on the spot
// (kNow) or planned by estimate and its length queued for measuring on a background thread
// (kInBackground), whose plans the next start takes from the file. Read and written under the
// planner mutex.
struct Planning {
    FftMeasuring mode = FftMeasuring::kOff;
    std::string path;
    double time_limit = 0.0;
    std::vector<int32_t> queued;
    // The library's wisdom as the file gave it at the start (the process plans from this alone)
    // and with what the background measured since (what the file receives). The library uses any
    // wisdom it holds even for estimated plans, so the measured plans stay out of the process's
    // own: a setup made after a length was measured is planned as the ones before it, and a first
    // start computes the same bits from its beginning to its end.
    std::string start_wisdom, measured_wisdom;
    std::atomic<int> foreground_waiting{0};
};

Planning& planning() {
    static Planning* p = new Planning;  // never destroyed (see planner_mutex)
    return *p;
}

bool measured_planning_locked() { return planning().mode != FftMeasuring::kOff; }

void queue_for_measuring_locked(int32_t n) {
    std::vector<int32_t>& q = planning().queued;
    if (std::find(q.begin(), q.end(), n) == q.end()) q.push_back(n);
}

// Marks a thread that plans for its own use: the background measuring lets it go first.
struct ForegroundPlanning {
    ForegroundPlanning() { planning().foreground_waiting.fetch_add(1, std::memory_order_acq_rel); }
    ~ForegroundPlanning() { planning().foreground_waiting.fetch_sub(1, std::memory_order_acq_rel); }
};

// Writes the library's wisdom to path whole: to a file of its own first, then renamed, so that a
// process never reads half a file. The folder is made when missing.
bool export_wisdom_locked(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(path.substr(0, slash), ec);
    }
    const std::string part = path + "." + std::to_string(getpid());
    const bool ok = fftwf_export_wisdom_to_filename(part.c_str()) != 0 && std::rename(part.c_str(), path.c_str()) == 0;
    std::remove(part.c_str());
    return ok;
}

// The library's wisdom as text ("" when it cannot be exported).
std::string wisdom_text_locked() {
    char* t = fftwf_export_wisdom_to_string();
    std::string text = t ? t : "";
    std::free(t);
    return text;
}

// Writes a wisdom text to path, through a file of this process renamed over it.
bool write_wisdom_locked(const std::string& path, const std::string& text) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(path.substr(0, slash), ec);
    }
    const std::string part = path + "." + std::to_string(getpid());
    FILE* f = std::fopen(part.c_str(), "w");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
    std::remove(part.c_str());
    return ok;
}

// ORLAVEX_FFTW_NO_SIMD=1 in the environment makes every plan without the library's vector
// codelets (as on a processor without them). Only the tests use it, to show that their bounds
// hold whichever codelets the planner picks; the program never sets it.
unsigned simd_flags() {
    static const unsigned flags = [] {
        const char* v = std::getenv("ORLAVEX_FFTW_NO_SIMD");
        return v != nullptr && v[0] != '\0' && v[0] != '0' ? unsigned(FFTW_NO_SIMD) : 0u;
    }();
    return flags;
}

enum Align { kAligned = 0, kUnaligned = 1 };

// The effort of every measured plan: FFTW_MEASURE. FFTW_PATIENT found plans 15 to
// 30 % faster from 16,384 points up on an AMD EPYC, but took 2 to 7 s a plan unloaded and far longer
// beside the running program at the measuring thread's low priority: on two cores six starts of
// 20 s did not measure every plan (a plan that a quit interrupts is measured again by the next start).
// Part of the wisdom file's name: files of another rule hold plans of other effort.
constexpr const char* kPlanningRule = "measure";
constexpr unsigned kMeasuredRigor = FFTW_MEASURE;

// Lengths from kHalfMin up that four divides run as a complex transform of half the length (the
// even samples as real parts, the odd ones as imaginary parts) plus one pass that splits or joins
// the two halves' spectra: the library's real-input plans took two to three times as long as its
// complex plans of half the length, and some of them (and its in-place complex plans) take a
// buffer from the heap on every run, which an audio thread must not. So every transform of the
// half-length form runs the library out of place: the forward from the input to the output (or,
// in place, to a work frame) and then the splitting pass into the output; the inverse's joining
// pass into a work frame and the transform from there to the output. Work frames: on the stack up
// to kHalfStackMax points, above that one of the setup's own frames, claimed without a lock.
// Other lengths keep the real-input plans.
constexpr int32_t kHalfMin = 16;
constexpr int32_t kHalfStackMax = 8192;
// At kQuarterLength points the half-length transform (h = n / 2 = 8,192 complex points) runs as
// four of a quarter of its length, which the library did per point at nearly twice the speed of
// the longer one here (their arrays stay in the processor's first cache), between a radix-4 pass
// with twiddles (decimation in frequency: the four transforms' inputs come from the one pass) and a
// pass that interleaves their outputs: the same log2(h) passes, the library's own for all but two.
// At 32,768 and 65,536 points the two passes cost as much as they won, so those keep the one plan.
constexpr int32_t kQuarterLength = 16384;
// Work frames of a setup above kHalfStackMax: more than the threads that ever transform with one
// setup at once (the workers, their job threads, the collect and display threads).
constexpr int kWorkFrames = 16;

// The transforms a setup holds, each planned for aligned and for unaligned arrays: the half-length
// form's complex forward and inverse, out of place; the real-input form's forward and inverse,
// each out of place (input kept) and in place.
enum PlanKind {
    kHalfForward = 0,
    kHalfInverse,
    kRealForwardOut,
    kRealForwardIn,
    kRealInverseOut,
    kRealInverseIn,
    kQuarterForward,  // four transforms of h / 4 points, contiguous in and out (aligned arrays only)
    kQuarterInverse,
    kPlanKinds
};

}  // namespace

struct FftSpec {
    int32_t n = 0;
    int32_t spectrum_floats = 0;  // 2 * (n/2 + 1)
    float scale = 1.0f;
    uintptr_t align_mask = 0;  // address bits that must be 0 for the aligned plans
    bool half_form = false;
    bool quarter_form = false;  // the half-length transform as four of a quarter (kQuarterLength)
    fftwf_plan plans[kPlanKinds][2] = {};  // [PlanKind][Align]
    // The work frames of the half-length form above kHalfStackMax points (kWorkFrames of
    // work_stride floats each, aligned for the fast plans) and which of them are in use.
    float* work_frames = nullptr;
    int32_t work_stride = 0;
    mutable std::atomic<uint32_t> work_busy{0};
    // The half-length form's tables: per bin k = 0 .. n / 4 the pairs (cos, cos) and (sin, -sin)
    // of 2 pi k / n, once as they are (the joining pass) and once halved (the splitting pass:
    // halving is exact, so it may come first).
    float* half_cos = nullptr;
    float* half_sin = nullptr;
    float* halved_cos = nullptr;
    float* halved_sin = nullptr;
    // The quarter form: per work frame three frames of sub_stride floats (the caller's and the
    // quarter passes' two); the twiddles exp(-2 pi i s m / h) for s = 1, 2, 3 and m < h / 4 as
    // (re, im) pairs, s's row at (s - 1) h / 2 floats.
    int32_t sub_stride = 0;
    float* quarter_turns = nullptr;
};

namespace {

int32_t spectrum_floats_of(int32_t n) { return 2 * (n / 2 + 1); }

int32_t work_bytes_of(int32_t n) {
    // Room for one packed spectrum, rounded up to whole cache lines.
    int64_t bytes = int64_t(spectrum_floats_of(n)) * int64_t(sizeof(float));
    return int32_t((bytes + 63) / 64 * 64);
}

void destroy_plans_locked(FftSpec* s) {
    for (auto& by_kind : s->plans)
        for (auto& p : by_kind)
            if (p) fftwf_destroy_plan(p), p = nullptr;
    fftwf_free(s->half_cos);
    s->half_cos = s->half_sin = s->halved_cos = s->halved_sin = nullptr;
    fftwf_free(s->quarter_turns);
    s->quarter_turns = nullptr;
    fftwf_free(s->work_frames);
    s->work_frames = nullptr;
}

bool uses_half_length(int32_t n) { return n >= kHalfMin && n % 4 == 0; }
bool uses_quarter_length(int32_t n) { return n == kQuarterLength; }

bool make_half_tables(FftSpec* s) {
    const int32_t n = s->n, q = n / 4;
    // One block for the four tables (freed through half_cos).
    const size_t table = size_t(2 * (q + 1));
    s->half_cos = fftwf_alloc_real(4 * table);
    if (!s->half_cos) return false;
    s->half_sin = s->half_cos + table;
    s->halved_cos = s->half_sin + table;
    s->halved_sin = s->halved_cos + table;
    if (n > kHalfStackMax) {
        s->sub_stride = (s->spectrum_floats + 15) / 16 * 16;
        s->work_stride = s->quarter_form ? 3 * s->sub_stride : s->sub_stride;
        s->work_frames = fftwf_alloc_real(size_t(kWorkFrames) * size_t(s->work_stride));
        if (!s->work_frames) return false;
    }
    if (s->quarter_form) {
        const int32_t h = n / 2, q4 = h / 4;
        s->quarter_turns = fftwf_alloc_real(size_t(6 * q4));
        if (!s->quarter_turns || s->sub_stride == 0) return false;
        for (int j = 1; j <= 3; ++j)
            for (int32_t m = 0; m < q4; ++m) {
                // s m reduced to one turn: the angle is exact in double.
                const double w = -2.0 * M_PI * double((int64_t(j) * m) % h) / double(h);
                s->quarter_turns[size_t(j - 1) * size_t(2 * q4) + size_t(2 * m)] = float(std::cos(w));
                s->quarter_turns[size_t(j - 1) * size_t(2 * q4) + size_t(2 * m) + 1] = float(std::sin(w));
            }
    }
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
    return true;
}

// The alignments a kind is planned for: the quarter form's transforms run between its own work
// frames only, which are aligned.
int alignments_of(PlanKind kind) { return kind == kQuarterForward || kind == kQuarterInverse ? 1 : 2; }

// The kinds of plan a setup of n points holds.
int plan_kinds_of(int32_t n, PlanKind* kinds) {
    int count = 0;
    if (uses_quarter_length(n)) {
        for (PlanKind k : {kQuarterForward, kQuarterInverse}) kinds[count++] = k;
    } else if (uses_half_length(n)) {
        for (PlanKind k : {kHalfForward, kHalfInverse}) kinds[count++] = k;
    } else {
        for (PlanKind k : {kRealForwardOut, kRealForwardIn, kRealInverseOut, kRealInverseIn}) kinds[count++] = k;
    }
    return count;
}

// One plan of n points on the planning arrays a and b (each of 2 * (n/2 + 1) floats, aligned by
// fftwf_malloc; planning by measurement overwrites them). Called with the planner mutex held.
// The library's buffered algorithms take their buffers from the heap on every run: they are left
// out (FFTW_NO_BUFFERING). Some real-input lengths have no plan without them; those take one with.
fftwf_plan make_plan_locked(int32_t n, PlanKind kind, int align, unsigned rigor, float* a, float* b) {
    const unsigned flags = rigor | simd_flags() | (align == kUnaligned ? unsigned(FFTW_UNALIGNED) : 0u);
    auto* ca = reinterpret_cast<fftwf_complex*>(a);
    auto* cb = reinterpret_cast<fftwf_complex*>(b);
    int q4 = n / 8;
    auto make = [&](unsigned f) -> fftwf_plan {
        switch (kind) {
        case kQuarterForward:
            return fftwf_plan_many_dft(1, &q4, 4, ca, nullptr, 1, q4, cb, nullptr, 1, q4, FFTW_FORWARD,
                                       f | FFTW_PRESERVE_INPUT);
        case kQuarterInverse:
            return fftwf_plan_many_dft(1, &q4, 4, ca, nullptr, 1, q4, cb, nullptr, 1, q4, FFTW_BACKWARD,
                                       f | FFTW_DESTROY_INPUT);
        case kHalfForward: return fftwf_plan_dft_1d(n / 2, ca, cb, FFTW_FORWARD, f | FFTW_PRESERVE_INPUT);
        case kHalfInverse: return fftwf_plan_dft_1d(n / 2, ca, cb, FFTW_BACKWARD, f | FFTW_DESTROY_INPUT);
        case kRealForwardOut: return fftwf_plan_dft_r2c_1d(n, a, cb, f | FFTW_PRESERVE_INPUT);
        case kRealForwardIn: return fftwf_plan_dft_r2c_1d(n, a, ca, f);
        case kRealInverseOut: return fftwf_plan_dft_c2r_1d(n, ca, b, f | FFTW_PRESERVE_INPUT);
        case kRealInverseIn: return fftwf_plan_dft_c2r_1d(n, ca, a, f | FFTW_DESTROY_INPUT);
        default: return nullptr;
        }
    };
    if (fftwf_plan p = make(flags | FFTW_NO_BUFFERING)) return p;
    return kind == kHalfForward || kind == kHalfInverse || kind == kQuarterForward || kind == kQuarterInverse
               ? nullptr
               : make(flags);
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
    ForegroundPlanning foreground;
    std::lock_guard<std::mutex> lock(planner_mutex());
    if (FftSpec* parked = take_parked_locked(n)) return parked;
    FftSpec* s = new (std::nothrow) FftSpec;
    if (!s) return nullptr;
    s->n = n;
    s->spectrum_floats = spectrum_floats_of(n);
    s->scale = float(1.0 / double(n));
    s->half_form = uses_half_length(n);
    s->quarter_form = uses_quarter_length(n);

    static const uintptr_t align_mask = probe_align_mask_locked();
    s->align_mask = align_mask;
    // Planning may overwrite its arrays, so it gets arrays of its own (aligned by fftwf_malloc).
    float* a = fftwf_alloc_real(size_t(s->spectrum_floats));
    float* b = fftwf_alloc_real(size_t(s->spectrum_floats));
    bool ok = a && b && (!s->half_form || make_half_tables(s));
    PlanKind kinds[kPlanKinds];
    const int count = ok ? plan_kinds_of(n, kinds) : 0;
    bool unmeasured = false;
    for (int i = 0; i < count && ok; ++i)
        for (int align = 0; align < alignments_of(kinds[i]) && ok; ++align) {
            fftwf_plan& p = s->plans[kinds[i]][align];
            if (measured_planning_locked()) p = make_plan_locked(n, kinds[i], align, kMeasuredRigor | FFTW_WISDOM_ONLY, a, b);
            if (!p && planning().mode == FftMeasuring::kNow) {
                fftwf_set_timelimit(planning().time_limit);
                p = make_plan_locked(n, kinds[i], align, kMeasuredRigor, a, b);
                fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
                unmeasured = true;
            }
            if (!p) {
                unmeasured = unmeasured || measured_planning_locked();
                p = make_plan_locked(n, kinds[i], align, FFTW_ESTIMATE, a, b);
            }
            ok = p != nullptr;
        }
    fftwf_free(a);
    fftwf_free(b);
    if (!ok) {
        destroy_plans_locked(s);
        delete s;
        return nullptr;
    }
    if (unmeasured && planning().mode == FftMeasuring::kNow) export_wisdom_locked(planning().path);
    if (unmeasured && planning().mode == FftMeasuring::kInBackground) queue_for_measuring_locked(n);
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

// The splitting and joining passes, and their turned forms: the half-length form's pass with the
// product of each bin and a table of unit values c folded in, one pass over memory where a product
// pass and the splitting (joining) pass were two. Per bin the products are those of a product pass
// of their own, (xr cr - xi ci, xi cr + xr ci) with ci negated for conj c, at every width, so the
// bits are the same as the two passes'. The passes go four pairs of bins at a time on processors
// with AVX, else two: the same operations per bin (no fused multiply-adds: the target names no
// FMA), so both give the same bits.
inline void turn_one(float xr, float xi, const float* c, bool conj, float& re, float& im) {
    const float cr = c[0], ci = conj ? -c[1] : c[1];
    re = xr * cr + xi * -ci;
    im = xi * cr + xr * ci;
}

// The sign masks of the products: c flips the real lanes' ci, conj c the imaginary lanes'.
inline __m128 turn_two(__m128 v, __m128 w, bool conj) {
    const int s = int(0x80000000u);
    const __m128 sign = conj ? _mm_castsi128_ps(_mm_set_epi32(s, 0, s, 0)) : _mm_castsi128_ps(_mm_set_epi32(0, s, 0, s));
    const __m128 vs = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 wr = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 wi = _mm_xor_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1)), sign);
    return _mm_add_ps(_mm_mul_ps(v, wr), _mm_mul_ps(vs, wi));
}

[[gnu::target("avx")]] inline __m256 turn_four(__m256 v, __m256 w, bool conj) {
    const int s = int(0x80000000u);
    const __m256 sign = conj ? _mm256_castsi256_ps(_mm256_set_epi32(s, 0, s, 0, s, 0, s, 0))
                             : _mm256_castsi256_ps(_mm256_set_epi32(0, s, 0, s, 0, s, 0, s));
    const __m256 vs = _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1));
    const __m256 wr = _mm256_permute_ps(w, _MM_SHUFFLE(2, 2, 0, 0));
    const __m256 wi = _mm256_xor_ps(_mm256_permute_ps(w, _MM_SHUFFLE(3, 3, 1, 1)), sign);
    return _mm256_add_ps(_mm256_mul_ps(v, wr), _mm256_mul_ps(vs, wi));
}

// The bins the joining pass reads: a spectrum as it is, or times c (with the real parts of bins 0
// and n/2 given).
struct SpectrumBins {
    const float* x;
    int32_t h;
    float Dc() const { return x[0]; }
    float Nyquist() const { return x[2 * h]; }
    void One(int32_t k, float& re, float& im) const { re = x[2 * k], im = x[2 * k + 1]; }
    __m128 Two(int32_t k) const { return _mm_loadu_ps(x + 2 * k); }
    [[gnu::target("avx")]] __m256 Four(int32_t k) const { return _mm256_loadu_ps(x + 2 * k); }
};

struct TurnedBins {
    const float* x;
    const float* c;
    float dc, nyquist;
    float Dc() const { return dc; }
    float Nyquist() const { return nyquist; }
    void One(int32_t k, float& re, float& im) const { turn_one(x[2 * k], x[2 * k + 1], c + 2 * k, false, re, im); }
    __m128 Two(int32_t k) const { return turn_two(_mm_loadu_ps(x + 2 * k), _mm_loadu_ps(c + 2 * k), false); }
    [[gnu::target("avx")]] __m256 Four(int32_t k) const {
        return turn_four(_mm256_loadu_ps(x + 2 * k), _mm256_loadu_ps(c + 2 * k), false);
    }
};

// Where the splitting pass puts its bins: a spectrum (with the imaginary parts of bins 0 and n/2
// zero), or times conj c into (or added to) acc, with the real parts of bins 0 and n/2 in edges.
struct SpectrumStore {
    float* x;
    int32_t h;
    void Edges(float dc, float nyquist) const {
        x[0] = dc;
        x[1] = 0.0f;
        x[2 * h] = nyquist;
        x[2 * h + 1] = 0.0f;
    }
    void One(int32_t k, float re, float im) const { x[2 * k] = re, x[2 * k + 1] = im; }
    void Two(int32_t k, __m128 v) const { _mm_storeu_ps(x + 2 * k, v); }
    [[gnu::target("avx")]] void Four(int32_t k, __m256 v) const { _mm256_storeu_ps(x + 2 * k, v); }
};

struct TurnedSum {
    const float* c;
    float* acc;
    bool add;
    float* edges;
    void Edges(float dc, float nyquist) const { edges[0] = dc, edges[1] = nyquist; }
    void One(int32_t k, float re, float im) const {
        float tr, ti;
        turn_one(re, im, c + 2 * k, true, tr, ti);
        acc[2 * k] = add ? acc[2 * k] + tr : tr;
        acc[2 * k + 1] = add ? acc[2 * k + 1] + ti : ti;
    }
    void Two(int32_t k, __m128 v) const {
        __m128 t = turn_two(v, _mm_loadu_ps(c + 2 * k), true);
        if (add) t = _mm_add_ps(_mm_loadu_ps(acc + 2 * k), t);
        _mm_storeu_ps(acc + 2 * k, t);
    }
    [[gnu::target("avx")]] void Four(int32_t k, __m256 v) const {
        __m256 t = turn_four(v, _mm256_loadu_ps(c + 2 * k), true);
        if (add) t = _mm256_add_ps(_mm256_loadu_ps(acc + 2 * k), t);
        _mm256_storeu_ps(acc + 2 * k, t);
    }
};

[[gnu::target("avx")]] inline __m256 mirror_bins_256(__m256 v) {
    // Bins (m, m+1, m+2, m+3) to (m+3, m+2, m+1, m).
    const __m256 t = _mm256_permute2f128_ps(v, v, 0x01);
    return _mm256_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2));
}

// The four-pair loops; they return the first bin left for the two-pair loops.
template <class Out>
[[gnu::target("avx")]] ORLAVEX_ARRAY_PASS int32_t split_bins_avx(const float* cs, const float* sn, const float* z,
                                                                const Out& x, int32_t h, int32_t q) {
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
        x.Four(k, _mm256_add_ps(e, wo));
        x.Four(m, mirror_bins_256(_mm256_xor_ps(_mm256_sub_ps(e, wo), imag_sign)));
    }
    return k;
}

template <class In>
[[gnu::target("avx")]] ORLAVEX_ARRAY_PASS int32_t join_bins_avx(const float* cs, const float* sn, float scale,
                                                               const In& x, float* z, int32_t h, int32_t q) {
    const __m256 vscale = _mm256_set1_ps(scale);
    const int s = int(0x80000000u);
    const __m256 imag_sign = _mm256_castsi256_ps(_mm256_set_epi32(s, 0, s, 0, s, 0, s, 0));
    const __m256 real_sign = _mm256_castsi256_ps(_mm256_set_epi32(0, s, 0, s, 0, s, 0, s));
    int32_t k = 1;
    for (; k + 3 < q; k += 4) {
        const int32_t m = h - k - 3;
        const __m256 a = x.Four(k);
        const __m256 b = mirror_bins_256(x.Four(m));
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
// (a SpectrumStore of n + 2 floats, which may be z: each step reads the two bins it writes before
// writing them; or a TurnedSum). With E and O the spectra of the even and the odd samples,
// Z[k] = E[k] + i O[k] and X[k] = E[k] + w O[k], w = exp(-2 pi i k / n); bins k and n/2 - k
// come from Z[k] and Z[n/2 - k] together, two pairs of bins at a time.
template <class Out>
ORLAVEX_ARRAY_PASS void split_half_spectra(const FftSpec* s, const float* z, const Out& x) {
    const int32_t h = s->n / 2, q = h / 2;
    const float* cs = s->halved_cos;  // cos and sin halved: (d / i) times them is O times w
    const float* sn = s->halved_sin;
    const float z0 = z[0], z1 = z[1];
    x.Edges(z0 + z1, z0 - z1);
    x.One(q, z[2 * q], -z[2 * q + 1]);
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
        x.Two(k, _mm_add_ps(e, wo));
        const __m128 r = _mm_xor_ps(_mm_sub_ps(e, wo), imag_sign);
        x.Two(m, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)));
    }
    for (; k < q; ++k) {
        const int32_t m = h - k;
        const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * m], bi = -z[2 * m + 1];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float dr = ar - br, di = ai - bi;
        const float o_r = di, o_i = -dr;
        const float wr = o_r * cs[2 * k] + o_i * sn[2 * k];
        const float wi = o_i * cs[2 * k + 1] + o_r * sn[2 * k + 1];
        x.One(k, er + wr, ei + wi);
        x.One(m, er - wr, -(ei - wi));
    }
}

// The inverse of split_half_spectra, scaled by 1 / n: Z[k] = (X[k] + conj X[n/2 - k] + i D[k]) / n
// with D[k] = (X[k] - conj X[n/2 - k]) conj(w), into z (n / 2 complex values; z may be a
// SpectrumBins' spectrum). The imaginary parts of bins 0 and n / 2 are not read.
template <class In>
ORLAVEX_ARRAY_PASS void join_half_spectra(const FftSpec* s, const In& x, float* z) {
    const int32_t n = s->n, h = n / 2, q = h / 2;
    const float* cs = s->half_cos;
    const float* sn = s->half_sin;
    const float scale = s->scale;  // a power of two: the scaling is exact
    const float x0 = x.Dc(), xh = x.Nyquist();
    float qr, qi;
    x.One(q, qr, qi);
    z[0] = (x0 + xh) * scale;
    z[1] = (x0 - xh) * scale;
    z[2 * q] = 2.0f * qr * scale;
    z[2 * q + 1] = -2.0f * qi * scale;
    const __m128 vscale = _mm_set1_ps(scale);
    const __m128 imag_sign = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    const __m128 real_sign = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    int32_t k = eight_wide() ? join_bins_avx(cs, sn, scale, x, z, h, q) : 1;
    for (; k + 1 < q; k += 2) {
        const int32_t m = h - k - 1;
        const __m128 a = x.Two(k);
        const __m128 t = x.Two(m);
        const __m128 b = _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2));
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
        float ar, ai, br, bi;
        x.One(k, ar, ai);
        x.One(m, br, bi);
        bi = -bi;
        const float sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const float pr = -(di * cs[2 * k] + dr * sn[2 * k]);
        const float pi = dr * cs[2 * k + 1] + di * sn[2 * k + 1];
        z[2 * k] = (sr + pr) * scale;
        z[2 * k + 1] = (si + pi) * scale;
        z[2 * m] = (sr - pr) * scale;
        z[2 * m + 1] = -(si - pi) * scale;
    }
}

// A work frame of the half-length form for one transform: on the stack for the shorter lengths,
// else one of the setup's own frames, claimed and given back without a lock (should every frame
// be in use, the claim waits for the first given back).
struct alignas(64) HalfFrame {
    float v[kHalfStackMax + 2];
};

class WorkFrame {
public:
    explicit WorkFrame(const FftSpec* s) : s_(s) {
        if (!s->work_frames) return;
        const uint32_t all = kWorkFrames >= 32 ? ~0u : (1u << kWorkFrames) - 1u;
        uint32_t busy = s->work_busy.load(std::memory_order_relaxed);
        for (;;) {
            const uint32_t free = ~busy & all;
            if (free == 0) {
                _mm_pause();
                busy = s->work_busy.load(std::memory_order_relaxed);
                continue;
            }
            const int i = __builtin_ctz(free);
            if (s->work_busy.compare_exchange_weak(busy, busy | (1u << i), std::memory_order_acquire,
                                                   std::memory_order_relaxed)) {
                index_ = i;
                return;
            }
        }
    }
    ~WorkFrame() {
        if (index_ >= 0) s_->work_busy.fetch_and(~(1u << index_), std::memory_order_release);
    }
    WorkFrame(const WorkFrame&) = delete;
    WorkFrame& operator=(const WorkFrame&) = delete;
    float* Get() { return index_ >= 0 ? s_->work_frames + size_t(index_) * size_t(s_->work_stride) : stack_.v; }

private:
    const FftSpec* s_;
    int index_ = -1;
    HalfFrame stack_;
};

void complex_out_of_place(const FftSpec* s, PlanKind kind, const float* from, float* to) {
    fftwf_execute_dft(s->plans[kind][align_of(s, from, to)], reinterpret_cast<fftwf_complex*>(const_cast<float*>(from)),
                      reinterpret_cast<fftwf_complex*>(to));
}

// The quarter form's passes over h complex points, q4 = h / 4 (a multiple of 4). The radix-4
// pass: with a_j = x[m + j q4], t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = -+i (a1 - a3) (-i
// forward, +i inverse), g_s[m] = (t0 + t2, t1 + t3, t0 - t2, t1 - t3)[s] times the twiddle
// w_s[m] (conj w_s inverse; none for s = 0), into g (four rows of q4 points). The two-point and
// the four-point forms make the same operations per point, so both give the same bits.
ORLAVEX_ARRAY_PASS void quarter_pass_sse(const float* x, const float* w, int32_t q4, bool inverse, float* g) {
    const int s = int(0x80000000u);
    // -i v = (vi, -vr): the swapped pairs with the imaginary lanes negated; +i v: the real lanes.
    const __m128 sign = inverse ? _mm_castsi128_ps(_mm_set_epi32(0, s, 0, s)) : _mm_castsi128_ps(_mm_set_epi32(s, 0, s, 0));
    const size_t row = size_t(2 * q4);
    for (int32_t m = 0; m < q4; m += 2) {
        const __m128 a0 = _mm_loadu_ps(x + 2 * m), a1 = _mm_loadu_ps(x + row + 2 * m);
        const __m128 a2 = _mm_loadu_ps(x + 2 * row + 2 * m), a3 = _mm_loadu_ps(x + 3 * row + 2 * m);
        const __m128 t0 = _mm_add_ps(a0, a2), t1 = _mm_sub_ps(a0, a2), t2 = _mm_add_ps(a1, a3);
        const __m128 d = _mm_sub_ps(a1, a3);
        const __m128 t3 = _mm_xor_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)), sign);
        _mm_storeu_ps(g + 2 * m, _mm_add_ps(t0, t2));
        _mm_storeu_ps(g + row + 2 * m, turn_two(_mm_add_ps(t1, t3), _mm_loadu_ps(w + 2 * m), inverse));
        _mm_storeu_ps(g + 2 * row + 2 * m, turn_two(_mm_sub_ps(t0, t2), _mm_loadu_ps(w + row + 2 * m), inverse));
        _mm_storeu_ps(g + 3 * row + 2 * m, turn_two(_mm_sub_ps(t1, t3), _mm_loadu_ps(w + 2 * row + 2 * m), inverse));
    }
}

// The interleaving pass: y[4 k + s] = f_s[k] (f four rows of q4 complex points).
ORLAVEX_ARRAY_PASS void quarter_interleave_sse(const float* f, int32_t q4, float* y) {
    const size_t row = size_t(2 * q4);
    for (int32_t k = 0; k < q4; k += 2) {
        const __m128d r0 = _mm_castps_pd(_mm_loadu_ps(f + 2 * k)), r1 = _mm_castps_pd(_mm_loadu_ps(f + row + 2 * k));
        const __m128d r2 = _mm_castps_pd(_mm_loadu_ps(f + 2 * row + 2 * k));
        const __m128d r3 = _mm_castps_pd(_mm_loadu_ps(f + 3 * row + 2 * k));
        float* o = y + 8 * k;
        _mm_storeu_ps(o, _mm_castpd_ps(_mm_unpacklo_pd(r0, r1)));
        _mm_storeu_ps(o + 4, _mm_castpd_ps(_mm_unpacklo_pd(r2, r3)));
        _mm_storeu_ps(o + 8, _mm_castpd_ps(_mm_unpackhi_pd(r0, r1)));
        _mm_storeu_ps(o + 12, _mm_castpd_ps(_mm_unpackhi_pd(r2, r3)));
    }
}

// The four-point forms of both passes (AVX). They stay apart from the two-point ones, as the
// splitting and joining passes' do: a function built for AVX cannot run on a processor without it.
[[gnu::target("avx")]] ORLAVEX_ARRAY_PASS void quarter_pass_avx(const float* x, const float* w, int32_t q4, bool inverse,
                                                                float* g) {
    const int s = int(0x80000000u);
    // -i v = (vi, -vr): the swapped pairs with the imaginary lanes negated; +i v: the real lanes.
    const __m256 sign = inverse ? _mm256_castsi256_ps(_mm256_set_epi32(0, s, 0, s, 0, s, 0, s))
                                : _mm256_castsi256_ps(_mm256_set_epi32(s, 0, s, 0, s, 0, s, 0));
    const size_t row = size_t(2 * q4);
    for (int32_t m = 0; m < q4; m += 4) {
        const __m256 a0 = _mm256_loadu_ps(x + 2 * m), a1 = _mm256_loadu_ps(x + row + 2 * m);
        const __m256 a2 = _mm256_loadu_ps(x + 2 * row + 2 * m), a3 = _mm256_loadu_ps(x + 3 * row + 2 * m);
        const __m256 t0 = _mm256_add_ps(a0, a2), t1 = _mm256_sub_ps(a0, a2), t2 = _mm256_add_ps(a1, a3);
        const __m256 d = _mm256_sub_ps(a1, a3);
        const __m256 t3 = _mm256_xor_ps(_mm256_permute_ps(d, _MM_SHUFFLE(2, 3, 0, 1)), sign);
        _mm256_storeu_ps(g + 2 * m, _mm256_add_ps(t0, t2));
        _mm256_storeu_ps(g + row + 2 * m, turn_four(_mm256_add_ps(t1, t3), _mm256_loadu_ps(w + 2 * m), inverse));
        _mm256_storeu_ps(g + 2 * row + 2 * m, turn_four(_mm256_sub_ps(t0, t2), _mm256_loadu_ps(w + row + 2 * m), inverse));
        _mm256_storeu_ps(g + 3 * row + 2 * m,
                         turn_four(_mm256_sub_ps(t1, t3), _mm256_loadu_ps(w + 2 * row + 2 * m), inverse));
    }
}

// The interleaving, four points of each row at a time.
[[gnu::target("avx")]] ORLAVEX_ARRAY_PASS void quarter_interleave_avx(const float* f, int32_t q4, float* y) {
    const size_t row = size_t(2 * q4);
    for (int32_t k = 0; k < q4; k += 4) {
        // Points as doubles: rows s = 0 .. 3, points k .. k + 3, transposed four by four.
        const __m256d r0 = _mm256_castps_pd(_mm256_loadu_ps(f + 2 * k));
        const __m256d r1 = _mm256_castps_pd(_mm256_loadu_ps(f + row + 2 * k));
        const __m256d r2 = _mm256_castps_pd(_mm256_loadu_ps(f + 2 * row + 2 * k));
        const __m256d r3 = _mm256_castps_pd(_mm256_loadu_ps(f + 3 * row + 2 * k));
        const __m256d u0 = _mm256_unpacklo_pd(r0, r1), u1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d u2 = _mm256_unpacklo_pd(r2, r3), u3 = _mm256_unpackhi_pd(r2, r3);
        float* o = y + 8 * k;
        _mm256_storeu_ps(o, _mm256_castpd_ps(_mm256_permute2f128_pd(u0, u2, 0x20)));
        _mm256_storeu_ps(o + 8, _mm256_castpd_ps(_mm256_permute2f128_pd(u1, u3, 0x20)));
        _mm256_storeu_ps(o + 16, _mm256_castpd_ps(_mm256_permute2f128_pd(u0, u2, 0x31)));
        _mm256_storeu_ps(o + 24, _mm256_castpd_ps(_mm256_permute2f128_pd(u1, u3, 0x31)));
    }
}

// The half-length complex transform (forward or inverse, unscaled) from `from` to `to`; the
// quarter form uses work (two frames of sub_stride floats, apart from both).
void half_transform(const FftSpec* s, bool forward, const float* from, float* to, float* work) {
    if (!s->quarter_form) {
        complex_out_of_place(s, forward ? kHalfForward : kHalfInverse, from, to);
        return;
    }
    const int32_t q4 = s->n / 8;
    float* g = work;
    float* f = work + s->sub_stride;
    if (eight_wide()) quarter_pass_avx(from, s->quarter_turns, q4, !forward, g);
    else quarter_pass_sse(from, s->quarter_turns, q4, !forward, g);
    fftwf_execute_dft(s->plans[forward ? kQuarterForward : kQuarterInverse][kAligned], reinterpret_cast<fftwf_complex*>(g),
                      reinterpret_cast<fftwf_complex*>(f));
    if (eight_wide()) quarter_interleave_avx(f, q4, to);
    else quarter_interleave_sse(f, q4, to);
}

// The quarter form's two work frames after the caller's own in a claimed frame.
float* quarter_work(const FftSpec* s, float* frame) { return s->quarter_form ? frame + s->sub_stride : nullptr; }

void forward_half(const FftSpec* s, const float* src, float* dst) {
    if (src != dst && !s->quarter_form) {
        complex_out_of_place(s, kHalfForward, src, dst);
        split_half_spectra(s, dst, SpectrumStore{dst, s->n / 2});
        return;
    }
    WorkFrame t(s);
    if (src != dst) {
        half_transform(s, true, src, dst, quarter_work(s, t.Get()));
        split_half_spectra(s, dst, SpectrumStore{dst, s->n / 2});
        return;
    }
    half_transform(s, true, src, t.Get(), quarter_work(s, t.Get()));
    split_half_spectra(s, t.Get(), SpectrumStore{dst, s->n / 2});
}

void inverse_half(const FftSpec* s, const float* src, float* dst) {
    WorkFrame t(s);
    join_half_spectra(s, SpectrumBins{src, s->n / 2}, t.Get());
    half_transform(s, false, t.Get(), dst, quarter_work(s, t.Get()));
}

// The turned transforms of a setup without the half-length form: the product pass and the
// transform apart, through a frame on the stack.
bool turned_plainly(const FftSpec* s) { return !s->half_form && s->spectrum_floats <= kHalfStackMax + 2; }

}  // namespace

int fft_inverse_turned(const FftSpec* setup, const float* x, const float* c, float dc, float nyquist, float* dst) {
    if (!setup) return kFftNullSpec;
    if (!x || !c || !dst) return kFftNullBuffer;
    const int32_t n = setup->n, h = n / 2;
    if (setup->half_form) {
        WorkFrame t(setup);
        join_half_spectra(setup, TurnedBins{x, c, dc, nyquist}, t.Get());
        half_transform(setup, false, t.Get(), dst, quarter_work(setup, t.Get()));
        return kFftOk;
    }
    if (!turned_plainly(setup) || n % 2 != 0) return kFftBadSize;
    HalfFrame y;
    y.v[0] = dc;
    y.v[1] = 0.0f;
    for (int32_t k = 1; k < h; ++k) turn_one(x[2 * k], x[2 * k + 1], c + 2 * k, false, y.v[2 * k], y.v[2 * k + 1]);
    y.v[2 * h] = nyquist;
    y.v[2 * h + 1] = 0.0f;
    return fft_inverse(setup, y.v, dst, nullptr);
}

int fft_forward_turned(const FftSpec* setup, const float* src, const float* c, float* acc, bool add, float* edges) {
    if (!setup) return kFftNullSpec;
    if (!src || !c || !acc || !edges) return kFftNullBuffer;
    const int32_t n = setup->n, h = n / 2;
    if (setup->half_form) {
        WorkFrame t(setup);
        half_transform(setup, true, src, t.Get(), quarter_work(setup, t.Get()));
        split_half_spectra(setup, t.Get(), TurnedSum{c, acc, add, edges});
        return kFftOk;
    }
    if (!turned_plainly(setup) || n % 2 != 0) return kFftBadSize;
    HalfFrame x;
    fft_forward(setup, src, x.v, nullptr);
    edges[0] = x.v[0];
    edges[1] = x.v[2 * h];
    for (int32_t k = 1; k < h; ++k) {
        float re, im;
        turn_one(x.v[2 * k], x.v[2 * k + 1], c + 2 * k, true, re, im);
        acc[2 * k] = add ? acc[2 * k] + re : re;
        acc[2 * k + 1] = add ? acc[2 * k + 1] + im : im;
    }
    return kFftOk;
}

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

namespace {
void destroy_deferred_locked();
bool defer_free_while_measuring(FftSpec* setup);
}  // namespace

void fft_spec_free(FftSpec* setup) {
    if (!setup) return;
    std::unique_lock<std::mutex> lock(planner_mutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        // The background measuring may hold the planner for seconds (one plan being timed): the
        // setup waits for it in the list instead of its caller (a quit would wait otherwise).
        if (defer_free_while_measuring(setup)) return;
        lock.lock();
    }
    destroy_deferred_locked();
    if (park_locked(setup)) return;
    destroy_plans_locked(setup);
    lock.unlock();
    delete setup;
}

namespace {

PlanPark::~PlanPark() {
    // At exit a plan may still be being measured in the background: then the parked setups are
    // left as they are (the process ends anyway) rather than waiting for it.
    std::unique_lock<std::mutex> lock(planner_mutex(), std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (auto& slot : slots)
        if (slot) {
            destroy_plans_locked(slot);
            delete slot;
            slot = nullptr;
        }
}

}  // namespace

namespace {

// Drops the parked setups of n points (of every length for n = 0): the next request plans again.
void forget_parked_locked(int32_t n) {
    for (auto& slot : plan_park().slots)
        if (slot && (n == 0 || slot->n == n)) {
            destroy_plans_locked(slot);
            delete slot;
            slot = nullptr;
        }
}

// Setups freed while the background measuring held the planner, destroyed by the next holder.
std::mutex& deferred_mutex() {
    static std::mutex* m = new std::mutex;  // never destroyed (see planner_mutex)
    return *m;
}
std::vector<FftSpec*>& deferred_frees() {
    static std::vector<FftSpec*>* frees = new std::vector<FftSpec*>;  // reachable at exit
    return *frees;
}

void destroy_deferred_locked() {
    std::vector<FftSpec*> frees;
    {
        std::lock_guard<std::mutex> lock(deferred_mutex());
        frees.swap(deferred_frees());
    }
    for (FftSpec* s : frees) {
        destroy_plans_locked(s);
        delete s;
    }
}

// Measures the plans of every queued length, one plan at a time under the planner mutex (a
// thread that plans for its own use goes first), and writes the wisdom after each length, so that
// a process that ends meanwhile keeps what was measured. Each plan is made only for its wisdom and
// destroyed at once. The thread is never joined: a quit does not wait for a plan being measured.
class PlanMeasurer : public KZ_Thread {
public:
    PlanMeasurer() : KZ_Thread(0, "Transform planning") {}
    std::atomic<bool> busy{false};
    void LocalThreadFunction() override {
        Planning& pl = planning();
        bool reported = false;
        for (;;) {
            int32_t n = 0;
            {
                std::lock_guard<std::mutex> lock(planner_mutex());
                if (pl.queued.empty()) break;
                n = pl.queued.front();
            }
            MeasureLength(n);
            std::lock_guard<std::mutex> lock(planner_mutex());
            pl.queued.erase(pl.queued.begin());
            if (!write_wisdom_locked(pl.path, pl.measured_wisdom) && !reported) {
                std::fprintf(stderr, "Transforms: the measured plans could not be written to %s\n", pl.path.c_str());
                reported = true;
            }
        }
        busy.store(false, std::memory_order_release);
    }

private:
    void MeasureLength(int32_t n) {
        PlanKind kinds[kPlanKinds];
        const int count = plan_kinds_of(n, kinds);
        const size_t floats = size_t(spectrum_floats_of(n));
        float* a = fftwf_alloc_real(floats);
        float* b = fftwf_alloc_real(floats);
        for (int i = 0; i < count && a && b; ++i)
            for (int align = 0; align < alignments_of(kinds[i]); ++align) {
                while (planning().foreground_waiting.load(std::memory_order_acquire) > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                std::lock_guard<std::mutex> lock(planner_mutex());
                Planning& pl = planning();
                // Measured on the wisdom measured so far, kept aside, and the process's own
                // wisdom put back as the start gave it.
                fftwf_forget_wisdom();
                fftwf_import_wisdom_from_string(pl.measured_wisdom.c_str());
                fftwf_set_timelimit(pl.time_limit);
                if (fftwf_plan p = make_plan_locked(n, kinds[i], align, kMeasuredRigor, a, b)) fftwf_destroy_plan(p);
                fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
                destroy_deferred_locked();
                pl.measured_wisdom = wisdom_text_locked();
                fftwf_forget_wisdom();
                fftwf_import_wisdom_from_string(pl.start_wisdom.c_str());
            }
        fftwf_free(a);
        fftwf_free(b);
    }
};

// Made once and never destroyed (its thread may still run at exit).
PlanMeasurer& plan_measurer() {
    static PlanMeasurer* m = new PlanMeasurer;
    return *m;
}

// True when the setup was put in the list for the background measuring to destroy (it runs now).
bool defer_free_while_measuring(FftSpec* setup) {
    if (!plan_measurer().busy.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(deferred_mutex());
    deferred_frees().push_back(setup);
    return true;
}

// FNV-1a of a text, for the wisdom file's name.
uint64_t text_hash(const std::string& t, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : t) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

std::string fft_default_wisdom_path() {
    std::string folder;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        folder = cache;
    } else if (const char* home = std::getenv("HOME"); home && home[0]) {
        folder = std::string(home) + "/.cache";
    } else {
        return {};
    }
    // Plans are measured for one processor and one library: a home folder shared by machines of
    // several kinds keeps a file for each.
    std::string model;
    if (FILE* f = std::fopen("/proc/cpuinfo", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "model name", 10) == 0 || std::strncmp(line, "flags", 5) == 0) {
                model += line;
                if (model.find("flags") != std::string::npos && model.find("model name") != std::string::npos) break;
            }
        std::fclose(f);
    }
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx",
                  static_cast<unsigned long long>(text_hash(model + fftwf_version + kPlanningRule)));
    return folder + "/orlavex/fft-plans-" + tag;
}

bool fft_keep_measured_plans(const std::string& wisdom_path, FftMeasuring mode, double time_limit_seconds) {
    ForegroundPlanning foreground;
    std::lock_guard<std::mutex> lock(planner_mutex());
    Planning& pl = planning();
    pl.mode = wisdom_path.empty() ? FftMeasuring::kOff : mode;
    pl.path = wisdom_path;
    pl.time_limit = time_limit_seconds > 0.0 ? time_limit_seconds : FFTW_NO_TIMELIMIT;
    // Released setups were planned the way planning went until now: the next requests plan anew.
    forget_parked_locked(0);
    if (pl.mode == FftMeasuring::kOff) return false;
    const bool read = access(wisdom_path.c_str(), R_OK) == 0 && fftwf_import_wisdom_from_filename(wisdom_path.c_str()) != 0;
    pl.start_wisdom = pl.measured_wisdom = wisdom_text_locked();
    return read;
}

int fft_measure_queued_plans() {
    int queued = 0;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(planner_mutex());
        if (planning().mode != FftMeasuring::kInBackground) return 0;
        queued = int(planning().queued.size());
        path = planning().path;
    }
    if (queued == 0 || plan_measurer().Handle() != 0) return 0;
    plan_measurer().busy.store(true, std::memory_order_release);
    std::printf("Transforms: measuring the fastest plans for this processor in the background; "
                "they are kept in %s and used from the next start\n",
                path.c_str());
    std::fflush(stdout);
    plan_measurer().StartNoWait(kPriorityNice15);
    return queued;
}

bool fft_measuring_done(int wait_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(planner_mutex());
            if (planning().mode != FftMeasuring::kInBackground) return true;
            if (planning().queued.empty() && !plan_measurer().busy.load(std::memory_order_acquire)) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int32_t fft_spec_length(const FftSpec* setup) { return setup ? setup->n : 0; }

int fft_forward(const FftSpec* setup, const float* src, float* dst, void* /*work*/) {
    if (!setup) return kFftNullSpec;
    if (!src || !dst) return kFftNullBuffer;
    if (setup->half_form) {
        forward_half(setup, src, dst);
        return kFftOk;
    }
    // FFTW's r2c never writes an out-of-place input, whatever the array type says.
    fftwf_execute_dft_r2c(setup->plans[src == dst ? kRealForwardIn : kRealForwardOut][align_of(setup, src, dst)],
                          const_cast<float*>(src), reinterpret_cast<fftwf_complex*>(dst));
    return kFftOk;
}

int fft_forward_inplace(const FftSpec* setup, float* buf, void* work) {
    return fft_forward(setup, buf, buf, work);
}

int fft_inverse(const FftSpec* setup, const float* src, float* dst, void* /*work*/) {
    if (!setup) return kFftNullSpec;
    if (!src || !dst) return kFftNullBuffer;
    if (setup->half_form) {
        inverse_half(setup, src, dst);
        return kFftOk;
    }
    // The out-of-place plans were made with FFTW_PRESERVE_INPUT: src is only read.
    fftwf_execute_dft_c2r(setup->plans[src == dst ? kRealInverseIn : kRealInverseOut][align_of(setup, src, dst)],
                          reinterpret_cast<fftwf_complex*>(const_cast<float*>(src)), dst);
    scale_in_place(dst, setup->n, setup->scale);
    return kFftOk;
}

int fft_inverse_inplace(const FftSpec* setup, float* buf, void* work) {
    return fft_inverse(setup, buf, buf, work);
}
