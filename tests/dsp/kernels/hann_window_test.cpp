// Window builders: the crossfade window's complement, its degenerate overlaps, the squared form's
// floor and the tapered window's meeting tapers.
#include "dsp/kernels/hann_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(HannWindow, CrossfadeWindowOf512WithOverlap256AddsUpToOne) {
    std::vector<float> w(512);
    make_hann_window(w.data(), 512, 256, false);
    // k = 128: the first 128 values follow the normalised 1.71-power curve.
    auto p = [](int j) {
        return std::max(std::pow(0.5 * (1.0 - std::cos((2.0 * j + 1.0) * M_PI / 512.0)), 1.71), 1e-13);
    };
    // Scales the curve so that the two values around the crossover, w[127] and w[128], add up to
    // 1. Each power is about 0.31 there, so g is about 1.64.
    const double g = 1.0 / (p(127) + p(128));
    for (int i = 0; i < 128; ++i) ASSERT_NEAR(w[i], g * p(i), 1e-6) << i;
    for (int i = 0; i < 128; ++i) ASSERT_NEAR(w[512 - 128 + i], g * p(384 + i), 1e-6) << i;
    // The formula checks cover only the outer 128 values on each side. This sum at a hop of 256
    // pins the middle: w[128] has to be 1 - w[384].
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(w[i] + w[i + 256], 1.0f, 1e-6) << i;
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(w[i], w[511 - i], 1e-6) << "symmetric " << i;
}

TEST(HannWindow, SmallOverlapsGiveAllOnesAndTheSquaredFormKeepsItsFloor) {
    for (int a : {0, 1}) {
        // Filled with -1 so that an entry left unwritten fails the comparison with 1.
        std::vector<float> w(64, -1.0f);
        make_hann_window(w.data(), 64, a, false);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(w[i], 1.0f) << "a " << a << " i " << i;
    }
    for (int n : {1, 2, 512, 65536}) {
        std::vector<float> w(size_t(n), -1.0f), v(size_t(n), -1.0f);
        make_hann_window(w.data(), n, 0, true);
        // For n = 1 and 2 the overlap of 77 is even longer than the window.
        make_hann_window(v.data(), n, 77, true);
        EXPECT_EQ(w, v) << "the squared form does not use the overlap";
        for (int i = 0; i < n; ++i) {
            // 1e-26 is the square of a 1e-13 floor, still well within the normal float range.
            ASSERT_GE(w[i], 1e-26f) << n << " " << i;
            ASSERT_LE(w[i], 1.0f) << n << " " << i;
        }
    }
}

TEST(HannWindow, TaperedWindowWithHalfOverlapHasNoFlatPart) {
    const int n = 64;
    std::vector<float> w(n);
    make_tapered_window(w.data(), n, n / 2);
    for (int i = 0; i < n / 2; ++i) {
        const double want = std::max(0.5 * (1.0 - std::cos((2.0 * i + 1.0) * M_PI / n)), 1e-13);
        ASSERT_NEAR(w[i], want, 1e-6) << i;
        ASSERT_EQ(w[i], w[n - 1 - i]) << i;
        // The tapers meet at samples 31 and 32, where the value peaks at about 0.9994.
        ASSERT_LT(w[i], 1.0f) << i;
    }
    // Reuses the tapered buffer, so the ones must overwrite old values.
    make_tapered_window(w.data(), n, 0);
    for (float v : w) ASSERT_EQ(v, 1.0f);
}

}  // namespace
