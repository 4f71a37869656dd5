// Magnitude limit and spectral shrinking against the exact formulas, in both code paths.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/clipper/limit_magnitude.h"
#include "dsp/zivirazid/spectral_subtract.h"
#include "platform/cpu.h"

namespace {

// The size is in floats, two for each bin (real part, then imaginary part). Equal seeds give equal
// values, so a failure can be repeated.
std::vector<float> random_spectrum(int floats, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    std::vector<float> v(floats);
    for (auto& x : v) x = d(gen);
    return v;
}

class PathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The switch is shared by the whole process, so its old value is kept here and put back in
        // TearDown; otherwise later tests would run on the path chosen last.
        saved_ = sse2_enabled.load();
        sse2_enabled.store(GetParam());
    }
    void TearDown() override { sse2_enabled.store(saved_); }
    bool saved_ = false;
};

TEST_P(PathTest, LimitMagnitudeFollowsTheExactFormula) {
    // Counts are in floats: 2 is a single bin, 258 is 129 bins. 6 and 258 are not multiples of
    // four, so groups of four floats leave one bin over.
    for (int count : {2, 6, 8, 258}) {
        for (float g : {0.25f, 1.0f, 3.0f}) {
            auto x = random_spectrum(count, 1 + count);
            auto y = random_spectrum(count, 100 + count);
            // Zero bins in both spectra.
            x[0] = x[1] = 0.0f;
            // With a count of 2 there is no bin 1 to clear. A zero y bin pulls the limit down to
            // almost nothing, while the zero x bin must simply stay zero.
            if (count >= 4) y[2] = y[3] = 0.0f;
            const auto x0 = x;
            limit_magnitude(count, x.data(), y.data(), g);
            for (int b = 0; b < count / 2; ++b) {
                const double mx = std::hypot(double(x0[2 * b]), double(x0[2 * b + 1]));
                const double my = std::hypot(double(y[2 * b]), double(y[2 * b + 1]));
                // The factor never exceeds 1, so bins are only lowered. The 1e-8 keeps the
                // quotient defined for a zero x bin.
                const double f = std::min(1.0, (my + 1e-8) * g / (mx + 1e-8));
                for (int i = 0; i < 2; ++i) {
                    const double want = x0[2 * b + i] * f;
                    EXPECT_NEAR(x[2 * b + i], want, 2e-6 * std::fabs(x0[2 * b + i]) + 1e-9)
                        << "count " << count << " g " << g << " bin " << b;
                }
            }
        }
    }
}

TEST_P(PathTest, LimitMagnitudeLeavesAnOddFloatAlone) {
    // Magnitudes 5 and 0.5 give a factor of 0.1, hence 0.3 and 0.4. The third float has no partner
    // and must keep its 7.
    std::vector<float> x = {3.0f, 4.0f, 7.0f};
    std::vector<float> y = {0.3f, 0.4f, 0.0f};
    limit_magnitude(3, x.data(), y.data(), 1.0f);
    EXPECT_NEAR(x[0], 0.3f, 1e-6f);
    EXPECT_NEAR(x[1], 0.4f, 1e-6f);
    EXPECT_EQ(x[2], 7.0f);
}

TEST_P(PathTest, SpectralSubtractFollowsTheExactFormula) {
    struct Case {
        int n;
        float b, c, d;
    };
    // Only the second case reaches its cap: 2 x (m - 300) / m passes 1.2 above m = 750, and below
    // 300 the gain is 0. The third has a gain of 1 and must return its input.
    const Case cases[] = {{16, 100.0f, 1.5f, 10.0f}, {14, 300.0f, 2.0f, 1.2f}, {256, 0.0f, 1.0f, 1.0f}, {2, 50.0f, 1.0f, 3.0f}};
    for (const auto& cs : cases) {
        auto x = random_spectrum(cs.n + 2, 7 + cs.n);
        // In the case with b = 0 this bin would be 0 / 0 without the small term added to the
        // magnitude.
        x[2] = x[3] = 0.0f;
        const auto x0 = x;
        spectral_subtract(cs.n, x.data(), cs.b, cs.c, cs.d);
        for (int k = 0; k <= cs.n / 2; ++k) {
            const double m = std::hypot(double(x0[2 * k]), double(x0[2 * k + 1])) + 1e-10;
            const double gain = std::min(cs.c * std::max(m - cs.b, 0.0) / m, double(cs.d));
            for (int i = 0; i < 2; ++i) {
                EXPECT_NEAR(x[2 * k + i], x0[2 * k + i] * gain, 2e-6 * std::fabs(x0[2 * k + i]) * std::max(1.0, gain) + 1e-9)
                    << "n " << cs.n << " bin " << k;
                EXPECT_FALSE(std::isnan(x[2 * k + i]));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sse2OnAndOff, PathTest, ::testing::Values(true, false));

}  // namespace
