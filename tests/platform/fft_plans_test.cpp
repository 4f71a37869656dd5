// Measured transform plans kept as the library's wisdom in a file: a first process plans by
// estimate, measures in the background and writes the file; the next process takes its plans from
// the file without measuring and computes the very bits that the first one's measured plans gave.
// Each process is a fresh one (a death test in the threadsafe style runs the test program again),
// so the wisdom of one never reaches the other through memory.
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
// background measuring writes the file; a setup made after it takes the measured plans.
void first_start(const std::string& wisdom, const std::string& out) {
    if (fft_keep_measured_plans(wisdom, FftMeasuring::kInBackground, 0.0)) std::exit(2);
    FftSpec* estimated = fft_spec_create(kOrder);
    if (!estimated) std::exit(3);
    if (fft_measure_queued_plans() < 1) std::exit(4);
    if (!fft_measuring_done(120000)) std::exit(5);
    if (access(wisdom.c_str(), R_OK) != 0) std::exit(6);
    FftSpec* measured = fft_spec_create(kOrder);  // a second setup: planned anew
    if (!measured) std::exit(7);
    write_floats(out, transformed(measured));
    std::exit(0);
}

// Next process: the file holds every plan of the length, so nothing is queued for measuring.
void next_start(const std::string& wisdom, const std::string& out) {
    if (!fft_keep_measured_plans(wisdom, FftMeasuring::kInBackground, 0.0)) std::exit(2);
    FftSpec* s = fft_spec_create(kOrder);
    if (!s) std::exit(3);
    if (fft_measure_queued_plans() != 0) std::exit(4);
    write_floats(out, transformed(s));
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
    const std::string first = dir.path + "/first", second = dir.path + "/second";
    EXPECT_EXIT(first_start(wisdom, first), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(next_start(wisdom, second), ::testing::ExitedWithCode(0), "");
    const std::vector<float> a = read_floats(first), b = read_floats(second);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "the kept plans give other bits";
    // And both are the transform: within the rounding bound of a measured or estimated plan of
    // kN points (fft_rounding.h) of the estimated plans' own result in this process.
    FftSpec* estimated = fft_spec_create(kOrder);
    ASSERT_NE(estimated, nullptr);
    const std::vector<float> e = transformed(estimated);
    fft_spec_free(estimated);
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
            std::exit(s && access(wisdom.c_str(), R_OK) == 0 && fft_measure_queued_plans() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
