#include "platform/fft_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "fft_rounding.h"
#include "platform/fft.h"
#include "platform/thread_failure.h"
#include "support/test_labels.h"

namespace {

// Every test leaves the table released, whatever order the tests run in.
class FftSpecsTest : public ::testing::Test {
protected:
    void TearDown() override {
        while (fft_users > 0) release_fft_specs();
    }
};

TEST_F(FftSpecsTest, InitBuildsEveryOrderAndAWorkSizeThatFitsOrder16) {
    clear_last_error();
    init_signal_library_once();
    EXPECT_EQ(signal_library_ready.load(), 1);
    init_signal_library_once();
    EXPECT_EQ(signal_library_ready.load(), 1);

    init_fft_specs();
    EXPECT_EQ(fft_users, 1);
    int32_t largest = 0;
    for (int order = 1; order <= 16; ++order) {
        ASSERT_NE(fft_specs[order - 1], nullptr) << "order " << order;
        EXPECT_EQ(fft_spec_length(fft_specs[order - 1]), 1 << order);
        int32_t spec_bytes, setup_bytes, work_bytes;
        ASSERT_EQ(fft_get_size(order, &spec_bytes, &setup_bytes, &work_bytes), kFftOk);
        largest = std::max(largest, work_bytes);
    }
    EXPECT_EQ(fft_work_size, largest);
    int32_t spec_bytes, setup_bytes, work16;
    ASSERT_EQ(fft_get_size(16, &spec_bytes, &setup_bytes, &work16), kFftOk);
    EXPECT_GE(fft_work_size, work16);
    char error[kLastErrorSize];
    read_last_error(error, sizeof error);
    EXPECT_STREQ(error, "") << "a good build records no failure";

    // One work buffer serves the largest order: a round trip at 2^16 through the table.
    uint8_t* work = alloc_fft_work_buffer();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(work) % 64, 0u);
    std::memset(work, 0xA5, size_t(fft_work_size));  // the whole size is ours to use
    const int32_t n = 1 << 16;
    std::vector<float> x(n), spectrum(n + 2), back(n);
    for (int32_t i = 0; i < n; ++i) x[i] = float(std::sin(0.001 * i * i));
    ASSERT_EQ(fft_forward(fft_specs[15], x.data(), spectrum.data(), work), kFftOk);
    ASSERT_EQ(fft_inverse(fft_specs[15], spectrum.data(), back.data(), work), kFftOk);
    // Both transforms' passes over a chirp of amplitude 1 (rms 1 / sqrt 2).
    const double tol = fft_rounding::bound(2.0 * fft_rounding::passes(n), std::sqrt(0.5));
    for (int32_t i = 0; i < n; i += 97) ASSERT_NEAR(back[i], x[i], tol) << i;
    free_fft_work_buffer(work);
    free_fft_work_buffer(nullptr);

    release_fft_specs();
    EXPECT_EQ(fft_users, 0);
    for (int order = 1; order <= 16; ++order) EXPECT_EQ(fft_specs[order - 1], nullptr) << order;
}

TEST_F(FftSpecsTest, SecondInitOnlyCountsAndTheLastReleaseFrees) {
    init_fft_specs();
    FftSpec* before[kFftSpecCount];
    std::memcpy(before, fft_specs, sizeof before);
    init_fft_specs();
    EXPECT_EQ(fft_users, 2);
    EXPECT_EQ(0, std::memcmp(before, fft_specs, sizeof before)) << "the table was rebuilt";

    release_fft_specs();
    EXPECT_EQ(fft_users, 1);
    for (int i = 0; i < kFftSpecCount; ++i) EXPECT_EQ(fft_specs[i], before[i]) << "freed too early";
    std::vector<float> buf(258, 1.0f);
    EXPECT_EQ(fft_forward_inplace(fft_specs[7], buf.data(), nullptr), kFftOk);
    EXPECT_EQ(buf[0], 256.0f);  // DC of 256 ones: sums of whole numbers, exact in any codelet

    release_fft_specs();
    EXPECT_EQ(fft_users, 0);
    for (int i = 0; i < kFftSpecCount; ++i) EXPECT_EQ(fft_specs[i], nullptr);
    // A transform on the released (null) entry is a reported no-op.
    EXPECT_EQ(fft_forward_inplace(fft_specs[7], buf.data(), nullptr), kFftNullSpec);

    // An unmatched release does not drive the count below zero: the next init builds again.
    release_fft_specs();
    EXPECT_EQ(fft_users, 0);
    init_fft_specs();
    EXPECT_EQ(fft_users, 1);
    for (int i = 0; i < kFftSpecCount; ++i) EXPECT_NE(fft_specs[i], nullptr) << i;
    release_fft_specs();
}

ORLAVEX_LABELS("threads");
TEST_F(FftSpecsTest, ProcessingThreadsShareTheTableWithTheirOwnWorkBuffers) {
    init_fft_specs();
    auto run = [](int order, std::vector<float>& out) {
        const int32_t n = 1 << order;
        uint8_t* work = alloc_fft_work_buffer();
        std::vector<float> x(n + 2);
        for (int32_t i = 0; i < n; ++i) x[i] = float(std::cos(0.37 * i) * (i % 7));
        out.assign(x.begin(), x.end());
        for (int round = 0; round < 20; ++round) {
            fft_forward_inplace(fft_specs[order - 1], out.data(), work);
            fft_inverse_inplace(fft_specs[order - 1], out.data(), work);
        }
        free_fft_work_buffer(work);
    };
    std::vector<std::vector<float>> expected(13);
    for (int order = 1; order <= 12; ++order) run(order, expected[order]);
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int order = 1; order <= 12; ++order) {
                std::vector<float> got;
                run(order, got);
                if (got != expected[order]) ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    release_fft_specs();
}

TEST_F(FftSpecsTest, AnOrderThatCannotBeMadeStaysNullAndIsRecorded) {
    clear_last_error();
    fft_spec_maker = [](int order) -> FftSpec* { return order == 5 || order == 16 ? nullptr : fft_spec_create(order); };
    init_fft_specs();
    fft_spec_maker = fft_spec_create;
    EXPECT_EQ(fft_users, 1);
    char error[kLastErrorSize];
    read_last_error(error, sizeof error);
    EXPECT_STREQ(error, "ippsFFTInitAlloc_R_32f failed, unable to proceed.");
    for (int order = 1; order <= 16; ++order) {
        if (order == 5 || order == 16)
            EXPECT_EQ(fft_specs[order - 1], nullptr) << order;
        else
            EXPECT_NE(fft_specs[order - 1], nullptr) << "building must go on after a failure: " << order;
    }
    // The work size still covers order 16, whose setup failed but whose size query did not.
    int32_t spec_bytes, setup_bytes, work16;
    ASSERT_EQ(fft_get_size(16, &spec_bytes, &setup_bytes, &work16), kFftOk);
    EXPECT_GE(fft_work_size, work16);
    // Transforms on the missing order are reported no-ops; the buffer is untouched.
    std::vector<float> buf(34, 2.0f);
    EXPECT_EQ(fft_forward_inplace(fft_specs[4], buf.data(), nullptr), kFftNullSpec);
    EXPECT_EQ(fft_inverse(fft_specs[4], buf.data(), buf.data(), nullptr), kFftNullSpec);
    for (float v : buf) ASSERT_EQ(v, 2.0f);
    release_fft_specs();
    for (int order = 1; order <= 16; ++order) EXPECT_EQ(fft_specs[order - 1], nullptr) << order;
}

// Tail clearing: the buffer is filled with ones; the listed range must be zero, all else one.
struct TailCase {
    int32_t n, m;
    int32_t first, last;  // cleared floats, inclusive; first > last: nothing
    int32_t size;         // buffer floats
};

void check_tail(void (*clear)(int32_t, int32_t, float*), const TailCase& c) {
    std::vector<float> buf(size_t(c.size), 1.0f);
    clear(c.n, c.m, buf.data());
    for (int32_t i = 0; i < c.size; ++i) {
        const bool cleared = i >= c.first && i <= c.last;
        ASSERT_EQ(buf[i], cleared ? 0.0f : 1.0f) << "n " << c.n << " m " << c.m << " float " << i;
    }
}

TEST(ClearSpectrumTail, ClearsFromTheNyquistPairEndToTheInterpolatedLength) {
    const TailCase cases[] = {
        {256, 4, 258, 1025, 1100},  // 4-fold interpolation of a 256-point spectrum
        {256, 1, 1, 0, 300},        // m = 1: n + 1 < n + 2, nothing
        {256, 2, 258, 513, 600},
        {6, 4, 8, 25, 40},
        {2, 2, 4, 5, 16},
        {1024, 0, 1, 0, 1100},  // m = 0: nothing
    };
    for (const auto& c : cases) check_tail(clear_spectrum_tail, c);
}

TEST(ClearSpectrumTail, VectorFormClearsTheNyquistPairThenWholeGroupsOfFour) {
    const TailCase cases[] = {
        {256, 4, 258, 1031, 1100},  // 258, 259, then groups 65 .. 257 = floats 260 .. 1031
        {256, 1, 258, 263, 300},    // groups 65 .. 65: up to float n x m + 7
        {256, 2, 258, 519, 600},
        {6, 4, 8, 31, 40},  // n + 2 = 8 is the start of group 2; groups 2 .. 7
        {10, 2, 12, 27, 40},  // 12, 13, groups 3 .. 6
        {2, 1, 4, 7, 16},     // 4, 5, group 1 .. 1
        {5, 4, 7, 27, 40},    // odd n: 7, 8, groups 2 .. 6
        {1024, 0, 1026, 1027, 1100},  // m = 0: only the pair; no group range
    };
    for (const auto& c : cases) check_tail(clear_spectrum_tail_vec, c);
}

TEST(ClearSpectrumTail, BothFormsPrepareTheSameInterpolation) {
    // Forward at n, clear the tail, inverse at 4n: the 4n-point result, scaled by 4, passes
    // through the original samples at every fourth point (the signal is band-limited below
    // Nyquist: no energy in the Nyquist bin).
    const int order = 6, n = 1 << order, m = 4;
    FftSpec* small = fft_spec_create(order);
    FftSpec* large = fft_spec_create(order + 2);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = float(std::sin(2 * std::numbers::pi * 3 * i / n) + 0.5 * std::cos(2 * std::numbers::pi * 11 * i / n));
    // The passes of both transforms over the signal's rms sqrt(1/2 + 1/8) (the scalings are
    // exact), and the inputs' rounding to float (at most u each) carried between the samples by
    // the interpolation kernel, whose absolute sum stays below 4 at 64 points.
    const double tol = fft_rounding::bound(fft_rounding::passes(n) + fft_rounding::passes(n * m), std::sqrt(0.625)) +
                       4.0 * fft_rounding::kU;
    for (auto clear : {clear_spectrum_tail, clear_spectrum_tail_vec}) {
        std::vector<float> buf(n * m + 8, 7.0f);  // stale data beyond the spectrum
        ASSERT_EQ(fft_forward(small, x.data(), buf.data(), nullptr), kFftOk);
        clear(n, m, buf.data());
        ASSERT_EQ(fft_inverse_inplace(large, buf.data(), nullptr), kFftOk);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(buf[size_t(i) * m] * m, x[i], tol) << i;
        for (int i = 0; i < n * m; ++i) {
            const double t = double(i) / m;
            const double want = std::sin(2 * std::numbers::pi * 3 * t / n) + 0.5 * std::cos(2 * std::numbers::pi * 11 * t / n);
            ASSERT_NEAR(buf[i] * m, want, tol) << i;
        }
    }
    fft_spec_free(small);
    fft_spec_free(large);
}

}  // namespace
