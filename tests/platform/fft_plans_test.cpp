// Measured transform plans kept as the library's wisdom in a file: a first process plans by
// estimate, measures in the background and writes the file, and keeps its estimated plans to its
// end; each next process takes its plans from the file without measuring, and they all compute
// the same bits.
// Each process is a fresh one (a death test in the threadsafe style runs the test program again),
// so the wisdom of one never reaches the other through memory. And no transform of the lengths the
// program uses takes memory from the heap, whichever plans (estimated or measured) run it: audio
// threads transform.
#include <errno.h>
#include <fftw3.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fft_rounding.h"
#include "platform/fft.h"
#include "support/test_support.h"

// Heap requests counted on the threads that ask for it (this test program only; the sanitizers
// bring allocators of their own, so their builds leave the count out).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ORLAVEX_COUNT_ALLOCATIONS 1
namespace {
thread_local bool counting_heap = false;
thread_local long heap_requests = 0;
}  // namespace
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
    if (counting_heap) ++heap_requests;
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    if (counting_heap) ++heap_requests;
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    if (counting_heap) ++heap_requests;
    return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n) {
    if (counting_heap) ++heap_requests;
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    if (counting_heap) ++heap_requests;
    return __libc_memalign(a, n);
}
int posix_memalign(void** p, size_t a, size_t n) {
    if (counting_heap) ++heap_requests;
    if (a == 0 || a % sizeof(void*) != 0 || (a & (a - 1)) != 0) return EINVAL;  // as the C library refuses
    *p = __libc_memalign(a, n);
    return *p ? 0 : ENOMEM;
}
}
#endif

namespace {

constexpr int kOrder = 12;
constexpr int32_t kN = 1 << kOrder;

std::vector<float> noise() {
    std::vector<float> x(size_t(kN) + 2);
    uint32_t seed = 7;
    for (int32_t i = 0; i < kN; ++i) x[size_t(i)] = float(int32_t((seed = seed * 1664525u + 1013904223u) >> 8) - (1 << 23)) * 0x1p-23f;
    return x;
}

// The forward spectrum and the round trip of the noise through one setup of kN points.
std::vector<float> transformed(FftSpec* s) {
    const std::vector<float> x = noise();
    std::vector<float> y(static_cast<size_t>(kN) + 2), back(static_cast<size_t>(kN));
    fft_forward(s, x.data(), y.data(), nullptr);
    fft_inverse(s, y.data(), back.data(), nullptr);
    y.insert(y.end(), back.begin(), back.end());
    return y;
}

void write_floats(const std::string& path, const std::vector<float>& v) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
}

std::vector<float> read_floats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> v(size_t(kN) + 2 + size_t(kN));
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
    if (in.gcount() != std::streamsize(v.size() * sizeof(float))) v.clear();
    return v;
}

// First process: nothing kept yet. The setup is planned by estimate and its length queued; the
// background measuring writes the file; a setup of the same length made after it still takes the
// estimated plans (one run computes one length's transforms alike), so its bits are the first
// setup's.
void first_start(const std::string& wisdom, const std::string& out) {
    if (fft_keep_measured_plans(wisdom, FftMeasuring::kInBackground, 0.0)) std::exit(2);
    FftSpec* estimated = fft_spec_create(kOrder);
    if (!estimated) std::exit(3);
    const std::vector<float> before = transformed(estimated);
    if (fft_measure_queued_plans() < 1) std::exit(4);
    if (!fft_measuring_done(120000)) std::exit(5);
    if (access(wisdom.c_str(), R_OK) != 0) std::exit(6);
    FftSpec* again = fft_spec_create(kOrder);  // a second setup: planned anew
    if (!again) std::exit(7);
    const std::vector<float> after = transformed(again);
    if (std::memcmp(before.data(), after.data(), before.size() * sizeof(float)) != 0) std::exit(8);
    write_floats(out, after);
    // Freed before the exit, which the leak checker of the address-checked build watches.
    fft_spec_free(again);
    fft_spec_free(estimated);
    std::exit(0);
}

// Next process: the file holds every plan of the length, so nothing is queued for measuring.
void next_start(const std::string& wisdom, const std::string& out) {
    if (!fft_keep_measured_plans(wisdom, FftMeasuring::kInBackground, 0.0)) std::exit(2);
    FftSpec* s = fft_spec_create(kOrder);
    if (!s) std::exit(3);
    if (fft_measure_queued_plans() != 0) std::exit(4);
    write_floats(out, transformed(s));
    fft_spec_free(s);
    std::exit(0);
}

// The folder of a test's files: a new one in the test's own process, the same one in the processes
// its death tests run (the test program runs the test again there, with the environment set here).
struct SharedFolder {
    std::optional<testsupport::TempDir> own;
    std::string path;
    SharedFolder() {
        const char* given = std::getenv("ORLAVEX_FFT_PLANS_TEST_DIR");
        if (given && *given) {
            path = given;
            return;
        }
        own.emplace();
        path = own->path();
        setenv("ORLAVEX_FFT_PLANS_TEST_DIR", path.c_str(), 1);
    }
    ~SharedFolder() {
        if (own) unsetenv("ORLAVEX_FFT_PLANS_TEST_DIR");
    }
};

TEST(FftPlans, MeasuredPlansAreKeptAndTheNextStartRepeatsTheirBitsWithoutMeasuring) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedFolder dir;
    const std::string wisdom = dir.path + "/cache/orlavex/plans";
    const std::string first = dir.path + "/first", second = dir.path + "/second", third = dir.path + "/third";
    EXPECT_EXIT(first_start(wisdom, first), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(next_start(wisdom, second), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(next_start(wisdom, third), ::testing::ExitedWithCode(0), "");
    const std::vector<float> f = read_floats(first), a = read_floats(second), b = read_floats(third);
    ASSERT_FALSE(f.empty());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "the kept plans give other bits";
    // The first start's setups are the estimated plans of this process, bit for bit.
    FftSpec* estimated = fft_spec_create(kOrder);
    ASSERT_NE(estimated, nullptr);
    const std::vector<float> e = transformed(estimated);
    fft_spec_free(estimated);
    EXPECT_EQ(std::memcmp(f.data(), e.data(), f.size() * sizeof(float)), 0) << "the first start left its estimated plans";
    // And the kept plans are the transform: within the rounding bound of a measured or estimated
    // plan of kN points (fft_rounding.h) of the estimated plans' result.
    double spectrum_rms = 0.0;
    for (int32_t i = 0; i < kN + 2; ++i) spectrum_rms += double(e[size_t(i)]) * e[size_t(i)];
    spectrum_rms = std::sqrt(spectrum_rms / double(kN / 2 + 1));
    // Two plans each within the bound of the exact result: twice the bound apart at most. The
    // round trip adds the inverse's passes at the input's level (about 1/sqrt(3): uniform noise).
    const double forward_bound = 2.0 * fft_rounding::bound(fft_rounding::passes(kN), spectrum_rms);
    const double back_bound = 2.0 * fft_rounding::bound(2.0 * fft_rounding::passes(kN), 1.0);
    for (int32_t i = 0; i < kN + 2; ++i) ASSERT_NEAR(a[size_t(i)], e[size_t(i)], forward_bound) << "bin float " << i;
    for (int32_t i = 0; i < kN; ++i)
        ASSERT_NEAR(a[size_t(kN + 2 + i)], e[size_t(kN + 2 + i)], back_bound) << "sample " << i;
}

// Measured on the spot (the benchmarks' planning): the file is there as soon as the setup is.
TEST(FftPlans, PlansMeasuredOnTheSpotAreWrittenAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedFolder dir;
    const std::string wisdom = dir.path + "/plans";
    EXPECT_EXIT(
        {
            fft_keep_measured_plans(wisdom, FftMeasuring::kNow, 0.0);
            FftSpec* s = fft_spec_create(10);
            const bool kept = s && access(wisdom.c_str(), R_OK) == 0 && fft_measure_queued_plans() == 0;
            fft_spec_free(s);
            std::exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#if defined(ORLAVEX_COUNT_ALLOCATIONS)
// Heap requests of every transform form (forward and inverse, in place and out of place, aligned
// and not) at every length the program makes: the table's powers of two and the codec
// resampler's 2,352 points.
long heap_requests_of_transforms() {
    long requests = 0;
    for (int32_t n : {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 2352, 4096, 8192, 16384, 32768, 65536}) {
        FftSpec* s = dft_spec_create(n);
        if (!s) return -1;
        std::vector<float> a(size_t(n) + 8, 0.25f), b(size_t(n) + 8, 0.5f), turns(size_t(n) + 8, 0.5f);
        float edges[2];
        for (int offset : {0, 1})
            for (int pass = 0; pass < 2; ++pass) {  // the first pass warms whatever is made at first use
                counting_heap = pass == 1;
                heap_requests = 0;
                fft_forward(s, a.data() + offset, b.data() + offset, nullptr);
                fft_inverse(s, b.data() + offset, a.data() + offset, nullptr);
                fft_forward_inplace(s, b.data() + offset, nullptr);
                fft_inverse_inplace(s, b.data() + offset, nullptr);
                fft_inverse_turned(s, b.data() + offset, turns.data(), 1.0f, 0.5f, a.data() + offset);
                fft_forward_turned(s, a.data() + offset, turns.data(), b.data() + offset, true, edges);
                counting_heap = false;
                if (pass == 1) requests += heap_requests;
            }
        fft_spec_free(s);
    }
    return requests;
}
#endif

TEST(FftPlans, TransformsTakeNothingFromTheHeapWithEstimatedOrMeasuredPlans) {
#if !defined(ORLAVEX_COUNT_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizers' allocators are not counted";
#else
    // The count sees what the library asks for: an aligned block of its own allocator.
    counting_heap = true;
    heap_requests = 0;
    float* volatile block = fftwf_alloc_real(1024);
    counting_heap = false;
    fftwf_free(block);
    ASSERT_EQ(heap_requests, 1);
    EXPECT_EQ(heap_requests_of_transforms(), 0) << "estimated plans";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedFolder dir;
    const std::string wisdom = dir.path + "/plans";
    EXPECT_EXIT(
        {
            fft_keep_measured_plans(wisdom, FftMeasuring::kNow, 0.0);
            const long requests = heap_requests_of_transforms();
            std::fprintf(stderr, "heap requests with measured plans: %ld\n", requests);
            std::exit(requests == 0 && access(wisdom.c_str(), R_OK) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "heap requests with measured plans: 0");
#endif
}

}  // namespace
