// Short-time spectral limiting and the floored spectral subtraction against direct computations.
#include "dsp/zivirazid/declip_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/spectral_reference.h"

namespace {

using namespace spectral_reference;

// The squares of w[k] and w[k + 128] add up to 1 (sine and cosine of the same angle), so a window
// applied before and after the transform cancels out when frames overlap by half.
std::vector<float> sine_window() {
    std::vector<float> w(256);
    for (int k = 0; k < 256; ++k) w[k] = float(std::sin(M_PI * (k + 0.5) / 256.0));
    return w;
}

// declip_fft_frames computed directly: naive transforms, exact magnitudes, double precision.
std::vector<double> frames_reference(const std::vector<float>& a, const std::vector<float>& b,
                                     const std::vector<float>& w, double g) {
    const int n = int(a.size());
    std::vector<double> out(n, 0.0);
    // Frames advance by half their length, so n = 512 gives offsets 0, 128 and 256. n has to be a
    // multiple of 128 and at least 256, or no frame would meet the last condition.
    for (int o = 0; o <= n - 256; o += 128) {
        const bool first = o == 0, last = o == n - 256;
        std::vector<double> fa(256), fb(256);
        for (int k = 0; k < 256; ++k) {
            // The outer half of the first and last frame has no overlapping partner, so it stays
            // unwindowed here and in the output. With n = 256 the one frame is both first and
            // last, and no window is applied.
            const bool windowed = k < 128 ? !first : !last;
            fa[k] = a[o + k] * (windowed ? w[k] : 1.0);
            fb[k] = b[o + k] * (windowed ? w[k] : 1.0);
        }
        auto X = dft(fa);
        const auto Y = dft(fb);
        for (int k = 0; k <= 128; ++k) {
            const double mx = std::hypot(X[2 * k], X[2 * k + 1]);
            const double my = std::hypot(Y[2 * k], Y[2 * k + 1]);
            // A bin of a is held to g times the magnitude of the same bin of b and is never
            // raised. The small term on both sides avoids 0 / 0: when both bins are zero, the
            // factor is min(1, g).
            const double f = std::min(1.0, (my + 1e-8) * g / (mx + 1e-8));
            X[2 * k] *= f;
            X[2 * k + 1] *= f;
        }
        const auto y = idft(X, 256);
        // The front half is added to the tail that the previous frame left in out, so the offsets
        // must be taken in rising order. The back half is assigned, ready for the next frame to
        // add to.
        for (int k = 0; k < 128; ++k) out[o + k] = first ? y[k] : out[o + k] + y[k] * w[k];
        for (int k = 128; k < 256; ++k) out[o + k] = last ? y[k] : y[k] * w[k];
    }
    return out;
}

class DeclipKernels : public ::testing::Test {
protected:
    void SetUp() override { init_fft_specs(); }
    void TearDown() override { release_fft_specs(); }
    DeclipFrameWork work{};
};

TEST_F(DeclipKernels, FramesWithUnitFactorAndEqualInputsGiveTheInput) {
    const auto w = sine_window();
    for (int n : {256, 512, 4096}) {
        const auto a = random_floats(n, 20000.0f, 11 + n);
        // The fill of -1 makes samples that the kernel leaves unwritten show up as mismatches.
        std::vector<float> out(n, -1.0f);
        // With both inputs the same and g = 1, the factor is 1 in each bin, so only the overlap of
        // the squared windows remains, and that sums to 1.
        declip_fft_frames(&work, n, a.data(), a.data(), out.data(), w.data(), 1.0f, nullptr);
        for (int k = 0; k < n; ++k) ASSERT_NEAR(out[k], a[k], 0.05f) << "n " << n << " k " << k;
    }
}

TEST_F(DeclipKernels, FramesMatchADirectComputation) {
    const auto w = sine_window();
    struct Case {
        int n;
        float g;
    };
    // With g = 2 the factor reaches its cap of 1 wherever b has at least half the magnitude of a.
    // Below that, and for the smaller g, bins are scaled down.
    for (const Case cs : {Case{256, 0.5f}, Case{512, 0.7f}, Case{1024, 2.0f}}) {
        const auto a = random_floats(cs.n, 10000.0f, 3 + cs.n);
        auto b = random_floats(cs.n, 6000.0f, 5 + cs.n);
        std::vector<float> out(cs.n, -1.0f);
        declip_fft_frames(&work, cs.n, a.data(), b.data(), out.data(), w.data(), cs.g, nullptr);
        const auto want = frames_reference(a, b, w, cs.g);
        for (int k = 0; k < cs.n; ++k) ASSERT_NEAR(out[k], want[k], 0.05) << "n " << cs.n << " k " << k;
    }
}

TEST_F(DeclipKernels, FramesHalveAnInputLimitedToHalfOfItself) {
    const auto w = sine_window();
    const auto a = random_floats(768, 1000.0f, 9);
    std::vector<float> out(768);
    declip_fft_frames(&work, 768, a.data(), a.data(), out.data(), w.data(), 0.5f, nullptr);
    for (int k = 0; k < 768; ++k) ASSERT_NEAR(out[k], 0.5f * a[k], 0.01f) << k;
}

TEST_F(DeclipKernels, SubtractWithFloorFollowsTheFormula) {
    // These sizes leave 8, 7, 1 and 1 bins above bin 0, so both even and odd counts are covered.
    for (int n : {16, 14, 3, 2}) {
        const int bins = n / 2 + 1;
        auto x = random_floats(2 * bins, 100.0f, 21 + n);
        const auto r = random_floats(2 * bins, 60.0f, 31 + n);
        x[1] = 0.0f;
        const auto x0 = x;
        spectral_subtract_with_floor(x.data(), n, r.data(), 20.0f, 5.0f);
        // Bin 0 is outside the subtraction and must come back exactly as it went in.
        EXPECT_EQ(x[0], x0[0]);
        EXPECT_EQ(x[1], x0[1]);
        for (int k = 1; k <= n / 2; ++k) {
            const double m = std::hypot(double(x0[2 * k]), double(x0[2 * k + 1])) + 1e-10;
            const double rr = std::max(std::hypot(double(r[2 * k]), double(r[2 * k + 1])) + 1e-10 - 5.0, 0.0);
            // With |X| = 50 and |R| = 30, rr is 25 and m - 20 is 30, so the gain is 0.6. The floor
            // can also raise a bin: |X| = 10 and |R| = 40 give 35 / 10 = 3.5.
            const double gain = std::max(rr, m - 20.0) / m;
            for (int i = 0; i < 2; ++i)
                EXPECT_NEAR(x[2 * k + i], x0[2 * k + i] * gain, 1e-5 * (std::fabs(x0[2 * k + i]) + 1.0))
                    << "n " << n << " bin " << k;
        }
    }
}

TEST_F(DeclipKernels, SubtractWithFloorCases) {
    // |X| = 1, |R| = 0.5, A = 0.8, B = 0.1 in every bin: max(0.4, 0.2) = 0.4, in the paired bins
    // and in the last, odd one (N/2 = 5).
    std::vector<float> x(12), r(12);
    for (int k = 0; k < 6; ++k) {
        x[2 * k] = 0.6f, x[2 * k + 1] = -0.8f;
        r[2 * k] = 0.0f, r[2 * k + 1] = 0.5f;
    }
    spectral_subtract_with_floor(x.data(), 10, r.data(), 0.8f, 0.1f);
    EXPECT_EQ(x[0], 0.6f);
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(std::hypot(x[2 * k], x[2 * k + 1]), 0.4, 1e-5) << k;

    // A = B = 0 with the reference equal to the spectrum: unchanged.
    auto y = random_floats(34, 50.0f, 4);
    // The copy serves as both reference and expected result, so the in-place writes to y cannot
    // change what they are measured against.
    const auto y0 = y;
    spectral_subtract_with_floor(y.data(), 32, y0.data(), 0.0f, 0.0f);
    for (int i = 0; i < 34; ++i) EXPECT_NEAR(y[i], y0[i], 1e-6 * std::fabs(y0[i]) + 1e-9) << i;

    // N of 1 changes nothing.
    std::vector<float> z = {1.0f, 2.0f, 3.0f, 4.0f};
    spectral_subtract_with_floor(z.data(), 1, z.data(), 10.0f, 0.0f);
    EXPECT_EQ(z, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

}  // namespace
