// Bin-limit, window and fourth-root kernels against numpy evaluations of their formulas, with
// guard values past every region a kernel may touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/clipper/clip_kernels.h"
#include "dsp/clipper/bin_limits.h"
#include "support/test_support.h"

namespace {

constexpr float kGuard = 12345.0f;
constexpr int kSlack = 16;
// Relative error the instruction set allows the raw reciprocal and reciprocal square root
// estimates (the exact figures differ between processors).
constexpr double kEstimate = 1.5 / 4096.0;
// The raw-estimate limiters take 1 / |z| as rcp(rcp(rsqrt(p))): a limited bin's gain within three
// estimates' error; the refined one within a few units in the last place (the Newton steps leave
// about kEstimate^2 each).
constexpr double kRawLimit = 3.0 * kEstimate + 1e-6;

std::string py_array(const std::vector<float>& v, size_t n) {
    std::ostringstream s;
    s.precision(9);
    s << "np.array([";
    for (size_t i = 0; i < n; ++i) s << (i ? "," : "") << double(v[i]);
    s << "],dtype=np.float64)";
    return s.str();
}

// A spectrum of `floats` values with guard values after it: random bins, some zero bins, some
// bins far under their bound, some over.
struct Case {
    std::vector<float> z, b;
};

Case make_case(int floats, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f), bd(0.0f, 1200.0f);
    Case c;
    c.z.assign(floats + kSlack, kGuard);
    c.b.assign(floats + kSlack, kGuard);
    for (int i = 0; i < floats; ++i) {
        c.z[i] = d(gen);
        c.b[i] = bd(gen);
    }
    // Bin 3 is zero, bin 5 has a zero bound, bin 7 is far under its bound (4x), bin 9 is zero
    // with a zero bound.
    c.z[6] = c.z[7] = 0.0f;
    c.b[10] = c.b[11] = 0.0f;
    c.b[14] = c.b[15] = 4.0f * std::hypot(c.z[14], c.z[15]) + 1.0f;
    c.z[18] = c.z[19] = 0.0f;
    c.b[18] = c.b[19] = 0.0f;
    return c;
}

struct LimitRow {
    const char* name;
    int floats;  // floats the kernel touches
    std::function<void(Case&)> run;
    std::string bound;  // numpy: per-float bound B (z, b given as arrays, m the magnitude per float)
    double tolerance;   // relative to the bin's input magnitude
    bool per_lane_bound;
};

TEST(LimitKernels, FollowTheirFormulasInOneTable) {
    const std::vector<LimitRow> rows = {
        {"complex_limit n=1024", 1028, [](Case& c) { complex_limit(1024, c.z.data(), c.b.data()); }, "b", kRawLimit,
         true},
        {"complex_limit n=1021", 1024, [](Case& c) { complex_limit(1021, c.z.data(), c.b.data()); }, "b", kRawLimit,
         true},
        {"complex_limit_scaled x=0.7", 1028, [](Case& c) { complex_limit_scaled(c.z.data(), c.b.data(), 0.7f); },
         "0.7*b", kRawLimit, true},
        {"complex_limit_513 g=0.8", 1026, [](Case& c) { complex_limit_513(c.z.data(), c.b.data(), 0.8f); },
         "0.8*np.repeat(b[0::2],2)", 1e-6, false},
        {"complex_limit_513 g=2.5", 1026, [](Case& c) { complex_limit_513(c.z.data(), c.b.data(), 2.5f); },
         "2.5*np.repeat(b[0::2],2)", 1e-6, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Case c = make_case(row.floats, 7);
        const Case in = c;
        row.run(c);
        // Guards untouched.
        for (int i = row.floats; i < row.floats + kSlack; ++i) ASSERT_EQ(c.z[i], kGuard) << i;
        const std::string eps = row.per_lane_bound ? "0.0" : "1e-8";
        const auto want = testsupport::python_numbers(
            "import numpy as np\n"
            "z=" + py_array(in.z, row.floats) + "\n" +
            "b=" + py_array(in.b, row.floats) + "\n" +
            "m=np.repeat(np.hypot(z[0::2],z[1::2]),2)\n"
            "B=" + row.bound + "\n" +
            "with np.errstate(divide='ignore',invalid='ignore'):\n"
            "    g=B/(m+" + eps + ")\n"
            "g=np.where(np.isnan(g),1.0,np.minimum(g,1.0))\n"
            "print(' '.join(repr(float(x)) for x in z*g))\n");
        ASSERT_EQ(int(want.size()), row.floats);
        for (int i = 0; i < row.floats; ++i) {
            const double mag = std::hypot(double(in.z[i & ~1]), double(in.z[i | 1]));
            EXPECT_NEAR(c.z[i], want[i], row.tolerance * mag + 1e-12) << "float " << i;
        }
        // Zero bins stay zero; a zero bound zeroes; a bin far under its bound is returned bit for bit.
        EXPECT_EQ(c.z[6], 0.0f);
        EXPECT_EQ(c.z[18], 0.0f);
        EXPECT_FALSE(std::isnan(c.z[19]));
        EXPECT_EQ(c.z[10], 0.0f);
        EXPECT_EQ(c.z[11], 0.0f);
        EXPECT_EQ(std::memcmp(&c.z[14], &in.z[14], 2 * sizeof(float)), 0);
    }
}

TEST(LimitKernels, LimitToReferenceFollowsNumpy) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    std::vector<float> a(256 + kSlack, kGuard), r(256 + kSlack, kGuard);
    for (int i = 0; i < 256; ++i) a[i] = d(gen), r[i] = d(gen);
    a[0] = a[1] = 0.0f;      // zero bin
    r[2] = r[3] = 0.0f;      // zero reference
    r[4] = 10 * a[4], r[5] = 10 * a[5];  // far under its bound
    const auto in = a;
    complex_limit_to_reference(a.data(), r.data(), 1.3f);
    for (int i = 256; i < 256 + kSlack; ++i) ASSERT_EQ(a[i], kGuard);
    const auto want = testsupport::python_numbers(
        "import numpy as np\n"
        "a=" + py_array(in, 256) + "\n" + "r=" + py_array(r, 256) + "\n" +
        "ma=np.repeat(np.hypot(a[0::2],a[1::2]),2)\n"
        "mr=np.repeat(np.hypot(r[0::2],r[1::2]),2)\n"
        "with np.errstate(divide='ignore',invalid='ignore'):\n"
        "    g=1.3*mr/ma\n"
        "g=np.where(np.isnan(g),1.0,np.minimum(g,1.0))\n"
        "print(' '.join(repr(float(x)) for x in a*g))\n");
    ASSERT_EQ(want.size(), 256u);
    // The reference magnitude as rcp(rsqrt(p)) adds two estimates to the limiter's three.
    for (int i = 0; i < 256; ++i) {
        const double mag = std::hypot(double(in[i & ~1]), double(in[i | 1]));
        EXPECT_NEAR(a[i], want[i], (kRawLimit + 2.0 * kEstimate) * mag + 1e-12) << i;
    }
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_EQ(a[4], in[4]);
    EXPECT_EQ(a[5], in[5]);
}

TEST(LimitKernels, ComplexLimitCountsGroupsFromZero) {
    // {count, floats touched}: n / 4 + 1 groups; below -3 nothing.
    const int table[][2] = {{0, 4}, {4, 8}, {3, 4}, {-3, 4}, {-4, 0}, {7, 8}, {8, 12}};
    for (const auto& t : table) {
        std::vector<float> z(32, 100.0f), b(32, 1.0f);
        complex_limit(t[0], z.data(), b.data());
        for (int i = 0; i < 32; ++i) {
            if (i < t[1]) EXPECT_NEAR(z[i], 1.0f / std::sqrt(2.0f), 1e-3f) << "count " << t[0] << " float " << i;
            else EXPECT_EQ(z[i], 100.0f) << "count " << t[0] << " float " << i;
        }
        EXPECT_EQ(complex_limit_floats(t[0]), t[1]);
    }
}

TEST(LimitKernels, ScaledWithFactorOneIsComplexLimitOverTheFrame) {
    for (float x : {1.0f, NAN}) {
        Case c = make_case(kLimitFrameFloats, 11);
        Case d = c;
        complex_limit_scaled(c.z.data(), c.b.data(), x);
        complex_limit(1024, d.z.data(), d.b.data());
        EXPECT_EQ(std::memcmp(c.z.data(), d.z.data(), c.z.size() * sizeof(float)), 0) << x;
    }
}

TEST(LimitKernels, FourthRoots) {
    const std::vector<float> x = {0.5f, 1.0f, -3.0f, 16.0f, 81.0f, 1e8f, NAN, 2.0f};
    std::vector<float> exact(8, -1.0f), fast(8, -1.0f);
    fourth_root_clamped(8, x.data(), exact.data());
    fourth_root_clamped_fast(6, x.data(), fast.data());
    const double want[] = {1, 1, 1, 2, 3, 100, 1, std::pow(2.0, 0.25)};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(exact[i], want[i], 1e-6 * want[i]) << i;
    EXPECT_EQ(exact[0], 1.0f);
    EXPECT_EQ(exact[3], 2.0f);
    // Count 6 writes the first four only.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(fast[i], want[i], 1e-3 * want[i]) << i;
    EXPECT_EQ(fast[4], -1.0f);
    EXPECT_EQ(fast[5], -1.0f);
    // A count below 4 writes nothing; the exact form writes exactly n.
    std::vector<float> none(4, -1.0f);
    fourth_root_clamped_fast(3, x.data(), none.data());
    fourth_root_clamped(0, x.data(), none.data());
    for (float v : none) EXPECT_EQ(v, -1.0f);
}

TEST(WindowKernels, CopyOrMixRows) {
    std::vector<float> s(1024), w(1024);
    for (int i = 0; i < 1024; ++i) s[i] = float(i + 1), w[i] = 0.5f + float(i) / 4096.0f;
    struct Row {
        int a;
        bool head, tail;
    };
    for (const Row r : {Row{0, true, true}, Row{300, false, false}, Row{100, true, false}, Row{100, false, true},
                        Row{512, true, true}}) {
        std::vector<float> d(1024 + kSlack, kGuard);
        copy_or_mix_rows(d.data(), s.data(), r.a, r.head, r.tail, w.data());
        for (int i = 0; i < 1024; ++i) {
            const bool mixed = (r.head && i < r.a) || (r.tail && i >= 1024 - r.a);
            EXPECT_EQ(d[i], mixed ? s[i] * w[i] : s[i]) << "a " << r.a << " i " << i;
        }
        for (int i = 1024; i < 1024 + kSlack; ++i) EXPECT_EQ(d[i], kGuard);
    }
}

TEST(WindowKernels, CopyMaskedHalves) {
    std::vector<float> s(256), w(256);
    for (int i = 0; i < 256; ++i) s[i] = float(i) - 100.0f, w[i] = float(i % 7) * 0.25f;
    for (int f = 0; f < 4; ++f) {
        const bool first = f & 1, second = f & 2;
        std::vector<float> d(256 + kSlack, kGuard);
        complex_copy_masked(d.data(), s.data(), first, second, w.data());
        for (int i = 0; i < 256; ++i) {
            const bool mixed = i < 128 ? first : second;
            EXPECT_EQ(d[i], mixed ? s[i] * w[i] : s[i]) << f << " " << i;
        }
        for (int i = 256; i < 256 + kSlack; ++i) EXPECT_EQ(d[i], kGuard);
    }
}

TEST(WindowKernels, RaisedCosineTableMatchesNumpy) {
    for (int c : {0, 1, 2, 64, 200, 301, 512}) {
        SCOPED_TRACE(c);
        std::vector<float> t(1024 + kSlack, kGuard);
        raised_cosine_table(t.data(), c);
        for (int i = 1024; i < 1024 + kSlack; ++i) ASSERT_EQ(t[i], kGuard);
        const auto want = testsupport::python_numbers(
            "import numpy as np\n"
            "c=" + std::to_string(c) + "\n"
            "a=c//2\n"
            "t=np.ones(1024)\n"
            "if a>=1:\n"
            "    w=lambda k: np.maximum((0.5*(1-np.cos((2*k+1)*np.pi/(4*a))))**1.71,1e-13)\n"
            "    s=1/(w(a-1)+w(a))\n"
            "    k=np.arange(a)\n"
            "    t[:a]=s*w(k)\n"
            "    t[1024-a:]=s*w(3*a+k)\n"
            "    for i in range(a):\n"
            "        t[2*a-1-i]=1-t[1023-i]\n"
            "    for i in range(a):\n"
            "        t[1024-2*a+i]=1-t[i]\n"
            "print(' '.join(repr(float(x)) for x in t))\n");
        ASSERT_EQ(want.size(), 1024u);
        for (int i = 0; i < 1024; ++i) EXPECT_NEAR(t[i], want[i], 1e-6) << i;
        for (int k = 0; k < 1024; ++k) EXPECT_NEAR(t[k], t[1023 - k], 1e-6) << k;
        const int a = c / 2;
        for (int k = 0; k < 2 * a; ++k) EXPECT_NEAR(t[k] + t[2 * a - 1 - k], 1.0, 1e-6) << k;
        if (a < 1) {
            for (int k = 0; k < 1024; ++k) EXPECT_EQ(t[k], 1.0f);
        }
        if (c == 512) {
            // No flat middle: rising over the whole first half (the last steps round to 1 in
            // float), its midpoint between entries 255 and 256.
            for (int k = 1; k < 512; ++k) EXPECT_GE(t[k], t[k - 1]) << k;
            for (int k = 1; k < 450; ++k) EXPECT_GT(t[k], t[k - 1]) << k;
            EXPECT_LT(t[255], 0.5f);
            EXPECT_GT(t[256], 0.5f);
        }
    }
}

}  // namespace

// The local levels of a bound row: the four-wide form gives the plain loop's bits (for windows
// inside the row, reaching past either end, wider than the row, and with silent, infinite and
// not-a-number bins), touches no float past its scratch or the row, and the plain loop follows
// the window's power sum in double precision within the two estimates' error.
TEST(LocalLevels, FourWideMatchesPlainAndTheWindowSum) {
    struct Row {
        int h, width;
    };
    const Row rows[] = {{128, 11}, {512, 46}, {512, 0}, {40, 3}, {64, 1}, {13, 5}, {6, 10}, {3, 3}, {0, 2}, {1, 0}};
    for (const Row& r : rows) {
        for (int special = 0; special < 2; ++special) {
            SCOPED_TRACE(testing::Message() << "h " << r.h << " width " << r.width << " special " << special);
            std::mt19937 gen(uint32_t(r.h * 131 + r.width));
            std::uniform_real_distribution<float> d(-3000.0f, 3000.0f);
            std::vector<float> X(2 * r.h + 2 + kSlack, kGuard);
            for (int i = 0; i < 2 * r.h + 2; ++i) X[i] = d(gen);
            // A run of silent bins longer than the window (levels 0 inside it).
            for (int k = r.h / 4; k <= std::min(r.h / 4 + 2 * r.width + 2, r.h); ++k) X[2 * k] = X[2 * k + 1] = 0.0f;
            if (special && r.h >= 8) {
                X[2 * (r.h - 2)] = INFINITY;
                X[2 * (r.h / 2) + 1] = NAN;
            }
            const int reach = std::min(r.width, r.h);
            const size_t scratch = size_t(r.h + 1 + 2 * reach);
            std::vector<float> power(scratch + kSlack, kGuard), plain(r.h + 1 + kSlack, kGuard), four = plain;
            local_levels(X.data(), r.h, r.width, 0, plain.data());
            local_levels_vec(X.data(), r.h, r.width, power.data(), four.data());
            ASSERT_EQ(0, std::memcmp(plain.data(), four.data(), sizeof(float) * plain.size()));
            for (size_t i = scratch; i < power.size(); ++i) ASSERT_EQ(power[i], kGuard) << i;
            for (size_t i = size_t(r.h + 1); i < four.size(); ++i) ASSERT_EQ(four[i], kGuard) << i;
            if (special) continue;
            for (int k = 0; k <= r.h; ++k) {
                double p = 0.0;
                for (int j = std::max(k - r.width, 0); j <= std::min(k + r.width, r.h); ++j)
                    p += double(X[2 * j]) * X[2 * j] + double(X[2 * j + 1]) * X[2 * j + 1];
                if (p == 0.0) EXPECT_EQ(plain[k], 0.0f) << k;
                else EXPECT_NEAR(plain[k], std::sqrt(p), 1e-3 * std::sqrt(p)) << k;
            }
        }
    }
    // From a first bin on, the plain form leaves the bins before it as they were.
    std::vector<float> X(2 * 33, 100.0f), L(33, kGuard);
    local_levels(X.data(), 32, 0, 8, L.data());
    for (int k = 0; k < 8; ++k) EXPECT_EQ(L[k], kGuard);
    // The level as rcp(rsqrt(p)): two estimates' error.
    const double level = std::sqrt(2.0) * 100.0;
    for (int k = 8; k <= 32; ++k) EXPECT_NEAR(L[k], level, (2.0 * kEstimate + 1e-6) * level);
}

// The weighted magnitudes of a bound row: flagged bins take their bin weight, the others 1, after
// the band curve scaled by B; the four-wide form gives the plain loop's bits, tails included.
TEST(WeightMagnitudes, FlaggedBinsTakeTheirWeightFourWideAsPlain) {
    const float curve[6] = {1.0f, 2.0f, 1.5f, 3.0f, 1.0f, 2.5f};
    const float weight[6] = {0.5f, 0.25f, 2.0f, 4.0f, 0.0f, 8.0f};
    const float flag[6] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    float m[6] = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 0.0f};
    weight_magnitudes(6, curve, weight, flag, 0.5f, m);
    const float expected[6] = {5.0f + 1e-8f, 30.0f + 1e-8f, 75.0f + 1e-8f, 80.0f + 1e-8f, 1e-8f, 1e-8f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(m[k], expected[k]) << k;

    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(0.0f, 4.0f);
    for (int n : {129, 513, 3}) {
        SCOPED_TRACE(n);
        std::vector<float> c(n), w(n), f(n), plain(n + kSlack, kGuard);
        for (int k = 0; k < n; ++k) {
            c[k] = 1.0f + d(gen), w[k] = d(gen), f[k] = k % 3 == 0 ? 1.0f : 0.0f, plain[k] = 1000.0f * d(gen);
        }
        std::vector<float> four = plain;
        weight_magnitudes(n, c.data(), w.data(), f.data(), 0.7f, plain.data());
        weight_magnitudes_vec(n, c.data(), w.data(), f.data(), 0.7f, four.data());
        ASSERT_EQ(0, std::memcmp(plain.data(), four.data(), sizeof(float) * plain.size()));
    }
}

// The sand filter's flags: a bin is flagged when its level exceeds the threshold share of the
// largest level from it up. The four-wide scan gives the plain loop's values for rows of every
// length class, with silent bins, infinite levels and ties.
TEST(LevelFlags, FlagBinsAboveTheShareOfTheLargestLevelAboveThem) {
    float L[6] = {5.0f, 1.0f, 8.0f, 2.0f, 3.0f, 0.0f};
    level_flags(6, 0.5f, L);
    // Largest from each bin up: 8, 8, 8, 3, 3, 0.
    const float expected[6] = {1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(L[k], expected[k]) << k;

    std::mt19937 gen(9);
    std::uniform_real_distribution<float> d(0.0f, 100.0f);
    for (int n : {513, 129, 64, 7, 5, 4, 3, 1, 0}) {
        for (float threshold : {0.4f, 1.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " threshold " << threshold);
            std::vector<float> plain(n + kSlack, kGuard);
            for (int k = 0; k < n; ++k) plain[k] = k % 5 == 0 ? 0.0f : (k % 11 == 0 ? 50.0f : d(gen));
            if (n > 40) plain[n / 3] = INFINITY;
            std::vector<float> four = plain;
            level_flags(n, threshold, plain.data());
            level_flags_vec(n, threshold, four.data());
            ASSERT_EQ(0, std::memcmp(plain.data(), four.data(), sizeof(float) * plain.size()));
        }
    }
}
