// Magnitude lists and the generator's slice kernels against numpy evaluations and
// brute-force references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/exciter/exciter_blocks.h"
#include "dsp/exciter/magnitude_lists.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

// Exercises the magnitude lists and the slice stages of HighInYourFace by running them on seeded
// noise, tones and flat spectra, then comparing the results with numpy scripts, direct
// double-precision loops or values worked out by hand. Spectra are interleaved floats, real part
// at 2k and imaginary part at 2k + 1, so bins 0 .. n take 2n + 2 floats. The slice stages work in
// place, so tests keep a copy of the input wherever they need a gain or a bound. Settings are
// written straight into a fresh block before the call. A guard value past the end of a buffer
// reveals writes beyond it.
constexpr float kGuard = 12345.0f;

// Nine significant digits are enough for a float to survive the trip through text exactly, so the
// script sees the same input as the kernel. n must not exceed the size of v.
std::string py_array(const std::vector<float>& v, size_t n) {
    std::ostringstream s;
    s.precision(9);
    s << "np.array([";
    for (size_t i = 0; i < n; ++i) s << (i ? "," : "") << double(v[i]);
    s << "],dtype=np.float64)";
    return s.str();
}

// The fixed seed makes a failing case repeatable, and different seeds keep two spectra in one test
// from being identical.
std::vector<float> random_floats(size_t n, uint32_t seed, float lo = -100.0f, float hi = 100.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// Both parts are widened before the root, so the rounding of the reference stays far below the
// float tolerances used by the callers.
double mag(const std::vector<float>& X, int k) { return std::hypot(double(X[2 * k]), double(X[2 * k + 1])); }

std::unique_ptr<HighInYourFace> make_block() { return std::unique_ptr<HighInYourFace>(new HighInYourFace(nullptr, 70, nullptr)); }

// ---- Magnitude lists.

TEST(MagnitudeLists, SortMagnitudesGroupsAndCounts) {
    struct Row {
        int n, count, group;
    };
    // n <= 512: one bin per entry; n > 512: groups of n >> 9 (1,540: 3 bins, 513 groups), rounded
    // up where the list would overflow (700: 2 bins, 350 groups).
    for (const Row r : {Row{300, 300, 1}, Row{512, 512, 1}, Row{1024, 512, 2}, Row{4096, 512, 8},
                        Row{1540, 513, 3}, Row{700, 350, 2}}) {
        SCOPED_TRACE(r.n);
        // The seed is n, so the rows get different spectra. The two extra floats are bin n, which
        // lists of up to 512 bins include.
        const auto X = random_floats(2 * r.n + 2, r.n);
        // The last eight floats lie beyond the list's capacity and must still hold the guard
        // afterwards.
        std::vector<float> out(kMagnitudeListFloats + 8, kGuard), sorted(kMagnitudeListFloats + 8, kGuard);
        const float top = sort_magnitudes(X.data(), out.data(), r.n, false);
        const float top_sorted = sort_magnitudes(X.data(), sorted.data(), r.n, true);
        EXPECT_EQ(out[kMagnitudeCountEntry], float(r.count));
        EXPECT_EQ(sorted[kMagnitudeCountEntry], float(r.count));
        for (int i = kMagnitudeListFloats; i < kMagnitudeListFloats + 8; ++i) ASSERT_EQ(out[i], kGuard);
        double mx = 0.0;
        // Short lists keep bin n as an extra value: n = 300 gives entries 0 .. 300 with a count of
        // 300. Grouped lists have just count values, and bins after the last full group drop out:
        // 513 groups of 3 cover bins 0 .. 1,538 of 1,540.
        const int values = r.n <= 512 ? r.count + 1 : r.count;
        for (int i = 0; i < values; ++i) {
            double want = 0.0;
            // A group's entry is the sum of its bin magnitudes, not their mean or maximum.
            for (int k = i * r.group; k < (i + 1) * r.group; ++k) want += mag(X, k);
            EXPECT_NEAR(out[i], want, 1e-5 * want) << i;
            mx = std::max(mx, want);
        }
        // With groups, the entry at index count is a zero terminator instead of a value, which is
        // why the comparisons below can take count + 1 entries in both cases.
        if (r.n > 512) {
            EXPECT_EQ(out[r.count], 0.0f);
        }
        EXPECT_NEAR(top, mx, 1e-5 * mx);
        EXPECT_EQ(top, top_sorted);
        // Sorted: descending, the same values.
        EXPECT_EQ(sorted[0], top);
        for (int i = 1; i <= r.count; ++i) EXPECT_GE(sorted[i - 1], sorted[i]) << i;
        // Comparing both lists after sorting checks them as multisets. The equality is exact, so
        // the sorted variant may reorder values but must not compute them differently.
        std::vector<float> a(out.begin(), out.begin() + r.count + 1), b(sorted.begin(), sorted.begin() + r.count + 1);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
}

TEST(MagnitudeLists, SumOfTwoSpectraAndWeightBins) {
    const auto A = random_floats(1026, 1), B = random_floats(1026, 2);
    std::vector<float> sum(kMagnitudeListFloats, kGuard), weighted(kMagnitudeListFloats, kGuard),
        sorted(kMagnitudeListFloats, kGuard);
    // With n = 200 the entries 0 .. 200 are written, and 201 must keep the guard although both
    // inputs hold 513 bins.
    const float top = complex_magnitude_sum(A.data(), B.data(), sum.data(), 200, false);
    EXPECT_EQ(sum[kMagnitudeCountEntry], 200.0f);
    EXPECT_EQ(sum[201], kGuard);
    auto block = make_block();
    const float v = 0.37f;
    // Covers bins 0 .. 512 of the same sum, with v applied to each magnitude and to the returned
    // maximum.
    const float wtop = block->WeightBins(A.data(), B.data(), weighted.data(), false, v);
    const float stop = block->WeightBins(A.data(), B.data(), sorted.data(), true, v);
    EXPECT_EQ(weighted[kMagnitudeCountEntry], 512.0f);
    double mx = 0.0, wmx = 0.0;
    for (int k = 0; k <= 512; ++k) {
        // The spectra are added as complex numbers before the magnitude is taken, so opposite
        // phases cancel. The small absolute term in the tolerances covers bins where little is
        // left.
        const double m = std::hypot(double(A[2 * k]) + B[2 * k], double(A[2 * k + 1]) + B[2 * k + 1]);
        if (k <= 200) {
            EXPECT_NEAR(sum[k], m, 1e-5 * m + 1e-6);
            mx = std::max(mx, m);
        }
        EXPECT_NEAR(weighted[k], v * m, 1e-5 * m + 1e-6) << k;
        wmx = std::max(wmx, v * m);
    }
    EXPECT_NEAR(top, mx, 1e-5 * mx);
    EXPECT_NEAR(wtop, wmx, 1e-5 * wmx);
    EXPECT_EQ(stop, wtop);
    EXPECT_EQ(sorted[0], stop);
    for (int k = 1; k <= 512; ++k) EXPECT_GE(sorted[k - 1], sorted[k]);
}

// ---- SliceKernel.

class SliceKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        block = make_block();
        block->rate = 48000.0f;
        // Only channel 1 is configured; channel 0 keeps its defaults, which the cache test relies
        // on.
        auto& cs = block->slice_settings.channel[1];
        // At n = 1,024 and 48 kHz a frequency f lands at bin 2 f n / rate, so these four
        // breakpoints are about 42.7, 85.3, 213.3 and 426.7.
        const float lv[4] = {1.0f, 2.0f, 0.5f, 3.0f}, fq[4] = {1000.0f, 2000.0f, 5000.0f, 10000.0f};
        std::copy(lv, lv + 4, cs.curve_level);
        std::copy(fq, fq + 4, cs.curve_freq);
    }
    // Gains that SliceKernel applies to each bin of a spectrum of bins 0 .. n.
    std::vector<double> gains(std::vector<float> X, int b, int n) {
        // Takes X by value because SliceKernel overwrites it, and recovers the gain as output over
        // input. No real or imaginary part of bins 0 .. n may be zero. The imaginary part must
        // give the same gain as the real part, meaning that phase is kept.
        const auto in = X;
        block->SliceKernel(X.data(), 1, b, n);
        std::vector<double> g(n + 1);
        for (int i = 0; i <= n; ++i) {
            g[i] = X[2 * i] / double(in[2 * i]);
            EXPECT_NEAR(X[2 * i + 1] / double(in[2 * i + 1]), g[i], 1e-6 * std::fabs(g[i]) + 1e-9) << i;
        }
        return g;
    }
    // Returns the start of a script that leaves the static curve in c and also defines binf and
    // rate for callers to build on. It reads the levels and frequencies at the time of the call,
    // so settings must be changed first. Breakpoints are forced at least one bin apart; between
    // two of them the squared position K blends the levels: halfway from 1 to 2 gives 0.75 * 1 +
    // 0.25 * 2 = 1.25.
    std::string curve_program(int n) {
        const auto& cs = block->slice_settings.channel[1];
        std::ostringstream p;
        // The rate is a literal here and has to agree with the one set in SetUp. The stream prints
        // six significant digits, enough for the round levels and frequencies used by these tests.
        p << "import numpy as np\nn=" << n << "\nrate=48000.0\n"
          << "lv=[" << cs.curve_level[0] << "," << cs.curve_level[1] << "," << cs.curve_level[2] << ","
          << cs.curve_level[3] << "]\n"
          << "fq=[" << cs.curve_freq[0] << "," << cs.curve_freq[1] << "," << cs.curve_freq[2] << ","
          << cs.curve_freq[3] << "]\n"
          << "def binf(f):\n    v=2*f*n/rate\n    return v if v>=0.5 else 1.0\n"
          << "B=[max(binf(fq[0]),1.0)]\n"
          << "for i in range(1,4): B.append(max(binf(fq[i]),B[-1]+1))\n"
          << "def curve(i):\n"
          << "    if i<B[0]: return lv[0]\n"
          << "    for s in range(3):\n"
          << "        if i<B[s+1]:\n"
          << "            K=min(max((i-B[s])/(B[s+1]-B[s]),0),1)\n"
          << "            return lv[s]*(1-K*K)+lv[s+1]*K*K\n"
          << "    return lv[3]\n"
          << "c=np.array([curve(i) for i in range(n+1)])\n";
        return p.str();
    }
    std::unique_ptr<HighInYourFace> block;
};

TEST_F(SliceKernelTest, StaticCurveFollowsTheQuadraticBlends) {
    const int b = 11, n = 1024;
    std::vector<float> X(2 * n + 2 + 8, kGuard);
    // Values cycle through 1 .. 5, so the division in gains is defined and neighbouring parts
    // differ.
    for (int i = 0; i < 2 * n + 2; ++i) X[i] = 1.0f + float(i % 5);
    const auto g = gains(X, b, n);
    const auto want = testsupport::python_numbers(curve_program(n) + "print(' '.join(repr(float(x)) for x in c))\n");
    ASSERT_EQ(int(want.size()), n + 1);
    for (int i = 0; i <= n; ++i) EXPECT_NEAR(g[i], want[i], 1e-6 * want[i]) << i;
}

TEST_F(SliceKernelTest, CoincidingFrequenciesKeepIncreasingBreakpoints) {
    auto& cs = block->slice_settings.channel[1];
    // All four frequencies map to bin 2 * 3000 * 512 / 48000 = 64. The later breakpoints must
    // still move up by at least one bin each, or the blend between them would divide by a zero
    // width.
    for (float& f : cs.curve_freq) f = 3000.0f;
    std::vector<float> X(2 * 513 + 8, 1.0f);
    block->SliceKernel(X.data(), 1, 10, 512);
    const float* B = block->slice[1].breakpoints;
    EXPECT_NEAR(B[0], 2.0f * 3000.0f * 512.0f / 48000.0f, 1e-4f);
    for (int i = 1; i < 4; ++i) EXPECT_GE(B[i], B[i - 1] + 1.0f) << i;
    // Zero frequencies fall below half a bin and are moved to bin 1, which gives exactly 1, 2, 3,
    // 4. B points into the block's state, so it shows the result of the second call.
    cs.curve_freq[0] = cs.curve_freq[1] = cs.curve_freq[2] = cs.curve_freq[3] = 0.0f;
    block->SliceKernel(X.data(), 1, 10, 512);
    EXPECT_EQ(B[0], 1.0f);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(B[i], B[i - 1] + 1.0f) << i;
}

TEST_F(SliceKernelTest, CurveIsRebuiltOnlyOnAChange) {
    const int b = 10, n = 512;
    std::vector<float> X(2 * n + 2, 1.0f);
    block->SliceKernel(X.data(), 1, b, n);
    // A marker in the cached curve survives an unchanged call and goes with any change.
    block->slice[1].curve[2 * 100] = block->slice[1].curve[2 * 100 + 1] = 77.0f;
    // A spectrum of ones makes the output equal to the gain, and Y[200] is the real part of bin
    // 100.
    std::vector<float> Y(2 * n + 2, 1.0f);
    block->SliceKernel(Y.data(), 1, b, n);
    EXPECT_EQ(Y[200], 77.0f);
    // Bin 100 is 4,687.5 Hz at this size, between the breakpoints at 2,000 and 5,000 Hz, so the
    // third level does affect it.
    block->slice_settings.channel[1].curve_level[2] = 0.6f;
    std::fill(Y.begin(), Y.end(), 1.0f);
    block->SliceKernel(Y.data(), 1, b, n);
    EXPECT_NE(Y[200], 77.0f);
    // The rebuild has overwritten the marker, so it is planted again before the next kind of
    // change.
    block->slice[1].curve[200] = 77.0f;
    std::fill(Y.begin(), Y.end(), 1.0f);
    // The order is part of what identifies a cached curve: b changes here while n and the settings
    // stay the same.
    block->SliceKernel(Y.data(), 1, b + 1, n);  // another order
    EXPECT_NE(Y[200], 77.0f);
    // The other channel has its own cache.
    std::fill(Y.begin(), Y.end(), 1.0f);
    // Channel 0 still has its default settings and yields a gain of 1 at this bin, so neither the
    // marker nor channel 1's levels leak into it.
    block->SliceKernel(Y.data(), 0, b, n);
    EXPECT_EQ(Y[200], 1.0f);
}

TEST_F(SliceKernelTest, PeakSuppressionMatchesNumpy) {
    auto& cs = block->slice_settings.channel[1];
    cs.peak_suppress = 1;
    cs.peak_ratio = 1.5f;
    cs.peak_mix_low = 0.8f;
    cs.peak_mix_high = 0.2f;
    cs.peak_mix_start_hz = 3000.0f;
    cs.peak_mix_end_hz = 9000.0f;
    // The two orders take different branches of the neighbourhood weights: above 9 two bins on
    // either side of the centre are reduced, otherwise one. The half width w is 12 bins at order 9
    // and 68 at order 12.
    for (int b : {9, 12}) {
        SCOPED_TRACE(b);
        const int n = 1 << (b - 1);
        // The lower bound of 1 keeps every part away from zero, as gains needs.
        auto X = random_floats(2 * n + 2, b, 1.0f, 50.0f);
        // Two strong bins side by side let each one enter the other's neighbourhood mean, so the
        // reduced weights next to the centre affect the result.
        X[2 * 60] = X[2 * 60 + 1] = 3000.0f;  // strong bins
        X[2 * 61] = 2500.0f;
        const auto in = X;
        const auto g = gains(X, b, n);
        std::ostringstream p;
        // The script takes a weighted mean of the neighbours without the bin itself, renormalised
        // where the window is cut off at the edges. The capped ratio s then passes through a
        // forward and a backward sweep: a dip holds for one more bin, then recovers by at most q
        // per bin. Finally s squared, times a mix that moves quadratically from low to high
        // between 3 and 9 kHz, is added to the static curve.
        p << curve_program(n) << "X=" << py_array(in, 2 * n + 2) << "\nb=" << b
          << "\nratio=1.5\nlow=0.8\nhigh=0.2\n"
          << "m=np.hypot(X[0::2],X[1::2])\n"
          << "l=256>>max(0,14-b)\nw=l+4\n"
          << "u=np.arange(-w,w+1)\nK=np.sqrt((np.cos(u*np.pi/(l+5))+1)/2)\nK[w]=0\n"
          << "if b>9:\n    K[w-1]*=0.25;K[w+1]*=0.25;K[w-2]*=0.5;K[w+2]*=0.5\n"
          << "else:\n    K[w-1]*=0.5;K[w+1]*=0.5\n"
          << "s=np.zeros(n+1)\n"
          << "for i in range(n+1):\n"
          << "    lo=max(i-w,0);hi=min(i+w,n)\n"
          << "    k=K[lo-i+w:hi-i+w+1]\n"
          << "    a=np.dot(k,m[lo:hi+1])/k.sum()+1\n"
          << "    s[i]=min(a*ratio/(m[i]+1),1)\n"
          << "q=rate/(700*n)\n"
          << "v=1.0\n"
          << "for i in range(n+1):\n    o=s[i];s[i]=min(s[i],v);v=min(v+q,o)\n"
          << "v=1.0\n"
          << "for i in range(n,-1,-1):\n    o=s[i];s[i]=min(s[i],v);v=min(v+q,o)\n"
          << "F=binf(3000.0);E=max(binf(9000.0),F+1)\n"
          << "H=np.clip((np.arange(n+1)-F)/(E-F),0,1)\n"
          << "g=c+s*s*(low*(1-H*H)+high*H*H)\n"
          << "print(' '.join(repr(float(x)) for x in g))\n";
        const auto want = testsupport::python_numbers(p.str());
        ASSERT_EQ(int(want.size()), n + 1);
        for (int i = 0; i <= n; ++i) EXPECT_NEAR(g[i], want[i], 2e-5 * want[i]) << i;
    }
}

TEST_F(SliceKernelTest, SingleStrongBinIsLoweredAgainstItsNeighbours) {
    auto& cs = block->slice_settings.channel[1];
    for (float& l : cs.curve_level) l = 1.0f;
    cs.peak_suppress = 1;
    cs.peak_ratio = 2.0f;
    cs.peak_mix_low = cs.peak_mix_high = 1.0f;
    const int b = 12, n = 2048;
    // Equal parts of 10 / sqrt(2) give magnitude 10 in every bin. The ratio (10 + 1) * 2 / (10 +
    // 1) is capped at 1, so the gain is 1 + 1 * 1 = 2.
    std::vector<float> X(2 * n + 2, 10.0f / std::sqrt(2.0f));
    // Flat spectrum: every bin gets the curve plus the mix weights.
    auto g = gains(X, b, n);
    for (int i = 0; i <= n; ++i) EXPECT_NEAR(g[i], 2.0, 1e-6) << i;
    // One strong bin: its neighbourhood mean leaves it out (magnitude 10 around it), so its
    // suppression gain is (10 + 1) * 2 / (10000 + 1).
    X[2 * 700] = X[2 * 700 + 1] = 10000.0f / std::sqrt(2.0f);
    g = gains(X, b, n);
    const double s = 11.0 * 2.0 / 10001.0;
    EXPECT_NEAR(g[700], 1.0 + s * s, 1e-6);
    // Away from it the gain is back to curve plus mix; near it the suppression gain rises by at
    // most rate / (700 n) per bin in both directions.
    EXPECT_NEAR(g[100], 2.0, 1e-6);
    EXPECT_NEAR(g[1500], 2.0, 1e-6);
    // About 0.0335 per bin, so recovery from 0.0022 to 1 takes some 30 bins; bins 100 and 1,500
    // are far outside that range.
    const double q = 48000.0 / (700.0 * n);
    // The roots of float gains just above 1 lose half an ulp of the gain (6e-8) over 2 sqrt(g - 1):
    // 1.4e-5 at the strong bin's root of 0.0022.
    for (int i = 1; i <= n; ++i) {
        // With curve and mix both 1, the root of gain - 1 is the suppression gain itself. The max
        // keeps rounding just below 1 from producing a NaN.
        const double a = std::sqrt(std::max(g[i - 1] - 1.0, 0.0)), c = std::sqrt(std::max(g[i] - 1.0, 0.0));
        EXPECT_LE(std::fabs(c - a), q + 2e-5) << i;
    }
    // On their own both neighbours would reach the cap and a gain of 2. Being lower shows that the
    // dip spreads upwards and downwards, which takes both sweeps.
    EXPECT_LT(g[701], 2.0);
    EXPECT_LT(g[699], 2.0);
}

// ---- SliceSpectrum.

TEST(SliceSpectrum, NeverRaisesATargetBinAboveTheScale) {
    auto block = make_block();
    block->rate = 48000.0f;
    block->analysis_limit_hz = 8000.0f;
    block->reduction = 0.4f;
    auto& ss = block->slice_settings;
    ss.limit_scale = 0.8f;
    ss.scale_reduction = 0.5f;
    // 0.8 * (1 - 0.5 * 0.4) = 0.64, the largest factor that any target bin may receive.
    const float s = 0.8f * (1.0f - 0.5f * 0.4f);
    for (int variant = 0; variant < 6; ++variant) {
        SCOPED_TRACE(variant);
        // Gives scales 0, 3, 6, 0, 12, 15, so both input types run with and without smoothing.
        ss.smoothing_scale = variant % 3 == 0 ? 0.0f : 3.0f * float(variant);
        // At n = 512 the two limits round to 64 and 11 bins.
        ss.smoothing_limit_hz = variant % 2 ? 3000.0f : 500.0f;
        std::vector<float> A, B;
        if (variant < 3) {
            A = random_floats(1028, 10 + variant, -1000.0f, 1000.0f);
            B = random_floats(1028, 20 + variant, -3000.0f, 3000.0f);
        } else {
            // A tone in noise as reference, the target its shifted copy.
            A = random_floats(1028, 30 + variant, -10.0f, 10.0f);
            for (int k = 40; k < 46; ++k) A[2 * k] = 20000.0f / float(1 + std::abs(k - 43));
            B = random_floats(1028, 40 + variant, -10.0f, 10.0f);
            for (int k = 80; k < 92; ++k) B[2 * k + 1] = 15000.0f;
        }
        const auto in = B;
        std::vector<float> g1(528), g2(528);
        block->SliceSpectrum(A.data(), B.data(), 512, g1.data(), g2.data(), 0);
        for (int k = 0; k <= 512; ++k) {
            // The bound is per bin against the untouched copy; the small absolute term covers
            // float rounding in weak bins.
            EXPECT_LE(mag(B, k), s * mag(in, k) * (1.0 + 1e-6) + 1e-6) << k;
            EXPECT_FALSE(std::isnan(B[2 * k]) || std::isnan(B[2 * k + 1])) << k;
        }
        for (int k = 0; k < 512; ++k) {
            EXPECT_GE(g1[k], 0.0f);
            EXPECT_LE(g1[k], 1.0f);
            // The second gain may reach 2 on its own. The reference below caps the product of both
            // gains at 1 before scaling, which keeps the bound above.
            EXPECT_LE(g2[k], 2.0f);
        }
    }
}

// Straightforward evaluation of the slice gains, bin by bin over whole windows, in double
// precision: the reference for the kernel's sliding sums and queues.
void reference_slice_spectrum(const HighInYourFace& h, const std::vector<float>& A, std::vector<float>& B, int n,
                              std::vector<double>& g1, std::vector<double>& g2) {
    const auto& ss = h.slice_settings;
    const double rate = h.rate;
    // Number of bins below the analysis limit: 6,000 Hz at n = 512 and 48 kHz gives 128. The width
    // estimate ignores A from there on.
    const int u = std::clamp(int(2.0f * float(n) * h.analysis_limit_hz / h.rate), 0, n);
    std::vector<double> P(n + 1), V(40, 0.0);
    for (int k = 0; k < u; ++k) P[k] = double(A[2 * k]) * A[2 * k] + double(A[2 * k + 1]) * A[2 * k + 1];
    // For each width L this sums the changes of the log of the sliding maximum and weights the sum
    // by sqrt(L). The sum falls once the window is wide enough to bridge the gaps between peaks.
    for (int L = 1; L < 40; ++L) {
        double sum = 0.0, prev = 0.0;
        for (int m = 0; m + L - 1 < u; ++m) {
            double mx = 0.0;
            for (int x = m; x < m + L; ++x) mx = std::max(mx, P[x]);
            // The floor of 1 makes silence and very weak bins count as 0 instead of minus
            // infinity.
            const double d = std::log(std::max(1.0, std::sqrt(mx)));
            if (m > 0) sum += std::fabs(d - prev);
            prev = d;
        }
        V[L] = std::sqrt(double(L)) * sum;
    }
    double num = 0.0, den = 0.0;
    for (int k = 2; k < 40; ++k) {
        // The floors give a ratio of 1 when both sums are zero, so silence adds nothing and sigma
        // becomes 0 / 1e-4 = 0.
        const double r = std::max(V[k - 1], 1e-6) / std::max(V[k], 1e-6);
        // Widths are averaged with the squared relative drop as weight. If just k = 12 drops, with
        // r = 1.5, then num = 12 * 0.25, den = 0.25 and sigma = 12.
        if (r >= 1.0) num += k * (r - 1) * (r - 1), den += (r - 1) * (r - 1);
    }
    const double sigma = num / std::max(den, 1e-4);
    // At least 1, even with a smoothing scale of 0; a width of 0 can come only from the limit in
    // Hz.
    const int wide = int(std::max(0.0f, ss.smoothing_scale) * sigma + 0.5) + 1;
    const int limit = int(std::min(double(ss.smoothing_limit_hz), rate) / rate * 2 * n + 0.5);
    const int j = std::max(std::min(wide, limit), 0);
    const double cap = std::sqrt(double(std::max(j, 1))) * 1e12;
    std::vector<double> U(n + 1), R(n + 1), T(n + 1);
    for (int k = 0; k <= n; ++k) {
        U[k] = mag(A, k);
        T[k] = mag(B, k);
        // R follows the reference below the analysis limit and the target from there up.
        R[k] = k < u ? U[k] : T[k];
    }
    g1.assign(n, 0.0);
    g2.assign(n, 0.0);
    double z = 1.0;
    for (int k = 0; k < n; ++k) {
        // The window is lo .. k - 1 and leaves out k, whose g1 is not known yet. At k = 0 or j = 0
        // it is empty and the starting values of 1 stand.
        const int lo = std::max(k - j, 0);
        double hh = 1, G = 1, W = 1, Su = 1, Rh = 1;
        for (int x = lo; x < k; ++x) {
            hh = std::max(hh, U[x]);
            G = std::max(G, R[x] * g1[x]);
            W += R[x] * g1[x];
            Su += U[x];
        }
        // The same window at half the bin index, one octave down.
        for (int x = lo / 2; x < k / 2; ++x) Rh += R[x];
        double a = lo / 2 >= k / 2 ? 2 * W : 2 * W / Rh;
        a = std::min(a, 1.0);
        // Maps a from 0.75 .. 1 linearly to 1 .. 2 and holds 1 below, so there is no jump at 0.75.
        g2[k] = a >= 0.75 ? 4 * a - 2 : 1.0;
        if (lo >= k && lo / 2 >= k / 2) g2[k] = 2.0;
        // The target may reach the largest of twice the reference bin, the window's reference
        // maximum and its gained maximum. With U = 100, hh = 150, a smaller G and T = 399 the gain
        // is 201 / 400, about 0.5.
        g1[k] = std::min((std::min(std::max({2 * U[k], hh, G}), cap) + 1) / (1 + T[k]), 1.0);
        z = std::max(std::min(z, W), Su);
        // The correction lands j / 2 bins back, on a gain already stored, so later windows see the
        // reduced value. Near the start, where that index would be negative, it is skipped.
        if (k - j / 2 >= 0) g1[k - j / 2] *= std::min(z / W, 1.0);
    }
    const double s = ss.limit_scale * (1.0 - ss.scale_reduction * h.reduction);
    for (int k = 0; k <= n; ++k) {
        // There are n gains for n + 1 bins, so the last bin reuses the gain of bin n - 1.
        const int e = std::min(k, n - 1);
        const double x = std::min(g2[e] * g1[e], 1.0) * s;
        // T must follow the scaling, since the next loop compares scaled target magnitudes with
        // the reference.
        T[k] *= x;
        B[2 * k] = float(B[2 * k] * x);
        B[2 * k + 1] = float(B[2 * k + 1] * x);
    }
    for (int k = 0; k <= n; ++k) {
        double M = 1.0;
        // Looks at the reference around half the bin index: bins 49 .. 51 for k = 100, and 0 .. 1
        // for k = 0.
        for (int x = std::max(k / 2, 1) - 1; x <= std::min(k / 2 + 1, n - 1); ++x) M = std::max(M, U[x]);
        const double t = 1 + T[k];
        // The second term is at most 1, so this step never raises a bin, and it becomes 0 where
        // the reference reaches t. With t = 100, U = 30 and M = 50 the factor is min(0.5, 0.7) =
        // 0.5.
        const double f = std::min(M / t, std::max(t - U[k], 0.0) / t);
        B[2 * k] = float(B[2 * k] * f);
        B[2 * k + 1] = float(B[2 * k + 1] * f);
    }
}

TEST(SliceSpectrum, MatchesTheBinByBinReference) {
    auto block = make_block();
    block->rate = 48000.0f;
    block->analysis_limit_hz = 6000.0f;
    block->reduction = 0.25f;
    auto& ss = block->slice_settings;
    ss.limit_scale = 0.9f;
    ss.scale_reduction = 0.4f;
    struct Row {
        float scale, limit_hz;
    };
    // The limits round to 64, 43, 64, 2 and 0 bins, so the rows cover a width of 1 from a zero
    // scale, widths capped by the limit, and empty windows.
    for (const Row r : {Row{0.0f, 3000.0f}, Row{2.0f, 2000.0f}, Row{40.0f, 3000.0f}, Row{5.0f, 100.0f},
                        Row{3.0f, 0.0f}}) {
        for (int shape = 0; shape < 2; ++shape) {
            SCOPED_TRACE(testing::Message() << "scale " << r.scale << " limit " << r.limit_hz << " shape " << shape);
            ss.smoothing_scale = r.scale;
            ss.smoothing_limit_hz = r.limit_hz;
            auto A = random_floats(1028, 50 + shape, -500.0f, 500.0f);
            auto B = random_floats(1028, 60 + shape, -800.0f, 800.0f);
            if (shape == 1) {
                // Harmonic peaks in the reference, a band of strong bins in the target.
                for (int k = 10; k < 500; k += 37) A[2 * k] = 40000.0f;
                // This band lies above the 128 bins of the analysis limit, where R is taken from
                // the target.
                for (int k = 200; k < 260; ++k) B[2 * k + 1] = 30000.0f;
            }
            auto Bref = B;
            std::vector<float> g1(528), g2(528);
            std::vector<double> r1, r2;
            block->SliceSpectrum(A.data(), B.data(), 512, g1.data(), g2.data(), 0);
            reference_slice_spectrum(*block, A, Bref, 512, r1, r2);
            for (int k = 0; k < 512; ++k) {
                // g1 can be very small, so its tolerance is relative with a tiny absolute floor;
                // g2 stays between 1 and 2 and needs just an absolute one.
                ASSERT_NEAR(g1[k], r1[k], 1e-4 * r1[k] + 1e-7) << k;
                ASSERT_NEAR(g2[k], r2[k], 1e-4) << k;
            }
            for (int k = 0; k <= 512; ++k) {
                const double m = mag(Bref, k);
                ASSERT_NEAR(mag(B, k), m, 1e-4 * m + 1e-3) << k;
            }
        }
    }
}

// ---- SliceStep.

class SliceStepTest : public ::testing::Test {
protected:
    // The FFT tables serve the whole suite and must exist before a test uses fft_specs.
    static void SetUpTestSuite() { init_fft_specs(); }
    void SetUp() override {
        block = make_block();
        block->rate = 48000.0f;
        window.resize(1024);
        for (int t = 0; t < 1024; ++t) window[t] = float(std::sin(M_PI * (t + 0.5) / 1024.0));
        a = random_floats(kLength, 1, -20000.0f, 20000.0f);
        b = random_floats(kLength, 2, -20000.0f, 20000.0f);
        // One weight per window: (4096 - 1024) / 256 + 1 = 13.
        weights = random_floats(13, 3, 0.5f, 1.5f);
        A.assign(kSliceSpectrumFloats, 0.0f);
        B.assign(kSliceSpectrumFloats, 0.0f);
    }
    static constexpr int kLength = 4096;
    std::unique_ptr<HighInYourFace> block;
    std::vector<float> window, a, b, weights, A, B;
};

TEST_F(SliceStepTest, FrameWalkMatchesNumpyOverlapAdd) {
    // The second pass of band-step mode with hole maps of ones and a target density of 1 passes
    // B through.
    block->slice_settings.band_step_mode = 1;
    block->slice_settings.target_density = 1.0f;
    std::fill(&block->frame_table[0][0][0], &block->frame_table[0][0][0] + kGeneratorFrameRows * kGeneratorRowFloats,
              1.0f);
    for (bool second : {true}) {
        SCOPED_TRACE(second);
        // The output needs no clearing: the first frame assigns its 1,024 samples, and later
        // frames add to 768 and assign the last 256. A sample that was added to without being
        // assigned would show the guard value.
        std::vector<float> out(kLength + 8, kGuard);
        block->SliceStep(A.data(), B.data(), a.data(), b.data(), window.data(), weights.data(), nullptr, out.data(),
                         kLength, 0, second, 0);
        for (int i = kLength; i < kLength + 8; ++i) ASSERT_EQ(out[i], kGuard);
        const auto want = testsupport::python_numbers(
            "import numpy as np\n"
            "b=" + py_array(b, kLength) + "\n" + "w=" + py_array(window, 1024) + "\n" +
            "wt=" + py_array(weights, 13) + "\n" +
            "L=" + std::to_string(kLength) + "\n"
            "o=np.zeros(L)\n"
            "for i,s in enumerate(range(0,L-1024+1,256)):\n"
            "    y=np.fft.irfft(np.fft.rfft(b[s:s+1024]*wt[i]*w),1024)*w*wt[i]\n"
            "    if i==0: o[s:s+1024]=y\n"
            "    else:\n"
            "        o[s:s+768]+=y[:768]\n"
            "        o[s+768:s+1024]=y[768:]\n"
            "print(' '.join(repr(float(x)) for x in o))\n");
        ASSERT_EQ(int(want.size()), kLength);
        // Float round trips of 1,024 points: eps sqrt(10) of frames of RMS up to 1.2e4 (weight
        // 1.5), 2.3e-3, times the window and weight and summed over four frames: an RMS error of
        // up to 5e-3 where the weights are largest; 0.05 is ten of those (and 1e-6 of the sums'
        // largest values, 5e4).
        for (int i = 0; i < kLength; ++i) EXPECT_NEAR(out[i], want[i], 0.05) << i;
    }
}

TEST_F(SliceStepTest, HistorySlotsArePublishedAfterTheSecondPass) {
    auto history = std::make_unique<SpectrumHistory>();
    block->history = history.get();
    block->history_on = true;
    block->frame_size = kLength;
    block->history_margin = 512;  // windows 256 .. 2,816 (11 of them)
    block->slice_settings.band_step_mode = 1;
    const std::vector<float> levels(13, 2.0f);
    std::vector<float> out(kLength);
    // Starting four slots before the end of the 1,024-slot ring makes the eleven windows wrap
    // around.
    history->written[0].store(1020);
    block->SliceStep(A.data(), B.data(), a.data(), b.data(), window.data(), weights.data(), levels.data(),
                     out.data(), kLength, 0, false, 1020);
    // The first pass fills slots but must leave the counter alone, because the second pass still
    // has to write its share of them.
    EXPECT_EQ(history->written[0].load(std::memory_order_acquire), 1020);
    // Slot 1,021 (wrapping to 1,021) holds the second window in range, s = 512: v |A[k]|.
    std::vector<float> X(1028);
    // The window at s = 512 is the third of the walk at a hop of 256, hence weights[2], although
    // it is the second one recorded.
    for (int t = 0; t < 1024; ++t) X[t] = a[512 + t] * weights[2] * window[t];
    fft_forward_inplace(fft_specs[9], X.data(), nullptr);
    const float* slot = history->input[0][1021];
    EXPECT_EQ(slot[kMagnitudeCountEntry], 512.0f);
    float top = 0.0f;
    for (int k = 0; k <= 512; ++k) {
        // The factor 2 is the level passed for every window.
        const double want = 2.0 * mag(X, k);
        EXPECT_NEAR(slot[k], want, 1e-5 * want + 1e-3) << k;
        top = std::max(top, slot[k]);
    }
    EXPECT_EQ(history->peaks[0][1021], top);
    block->SliceStep(A.data(), B.data(), a.data(), b.data(), window.data(), weights.data(), levels.data(),
                     out.data(), kLength, 0, true, 1020);
    // 1,020 plus the eleven windows in range.
    EXPECT_EQ(history->written[0].load(std::memory_order_acquire), 1031);
    // The second pass filled the companion slots (wrapped to 0 .. 6 after 1,020 .. 1,023).
    EXPECT_EQ(history->output[0][6][kMagnitudeCountEntry], 512.0f);
    // The second pass may raise the slot's peak but must not lower it.
    EXPECT_GE(history->peaks[0][1021], top);
}

TEST_F(SliceStepTest, TonalityFactorThatIsNotFiniteBecomesOne) {
    auto& ss = block->slice_settings;
    ss.band_step_mode = 1;
    ss.tonality_enabled = 1;
    ss.tonality_reference = 0.0f;  // on silence the knee level comes out 0 / 0
    std::vector<float> out(kLength);
    std::vector<float> silence(kLength, 0.0f), tone(kLength);
    // A single bin: bin 64 of a rectangular window.
    const std::vector<float> flat(1024, 1.0f);
    // 64 whole cycles in 1,024 samples put all the energy in one bin under the flat window, and
    // the hop of 256 keeps the phase the same in every frame.
    for (int t = 0; t < kLength; ++t) tone[t] = 10000.0f * float(std::cos(2.0 * M_PI * 64.0 * t / 1024.0));
    block->SliceStep(A.data(), B.data(), silence.data(), b.data(), flat.data(), nullptr, nullptr, out.data(), kLength,
                     1, false, 0);
    // A reference into the carried state, so the checks after later calls read the updated values.
    // The order silence, tone, silence matters for the same reason.
    const auto& t = block->carry->tonality[1];
    EXPECT_EQ(t.factor, 1.0f);
    // The state behind the factor must be finite too, since a NaN kept there would spread into the
    // following calls.
    EXPECT_TRUE(std::isfinite(t.knee_level) && std::isfinite(t.drift) && std::isfinite(t.mean) &&
                std::isfinite(t.ratio));
    for (float ref : {0.0f, 0.5f}) {
        ss.tonality_reference = ref;
        block->SliceStep(A.data(), B.data(), tone.data(), b.data(), flat.data(), nullptr, nullptr, out.data(),
                         kLength, 1, false, 0);
        EXPECT_TRUE(std::isfinite(t.factor)) << ref;
        EXPECT_GE(t.factor, 0.0f) << ref;
        EXPECT_LE(t.factor, 1.0f) << ref;
        EXPECT_TRUE(std::isfinite(t.knee_level) && std::isfinite(t.drift) && std::isfinite(t.mean) &&
                    std::isfinite(t.ratio));
    }
    // Silence again after the tone: the factor is back at 1, not stuck.
    ss.tonality_reference = 0.0f;
    block->SliceStep(A.data(), B.data(), silence.data(), b.data(), flat.data(), nullptr, nullptr, out.data(), kLength,
                     1, false, 0);
    EXPECT_EQ(t.factor, 1.0f);
    // Without the tonality switch the factor is 1 whatever the input.
    ss.tonality_enabled = 0;
    ss.tonality_reference = 0.5f;
    block->SliceStep(A.data(), B.data(), tone.data(), b.data(), flat.data(), nullptr, nullptr, out.data(), kLength,
                     1, false, 0);
    EXPECT_EQ(t.factor, 1.0f);
}

}  // namespace
