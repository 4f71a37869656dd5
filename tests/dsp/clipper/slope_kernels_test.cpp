// Slope-limited clipping kernels against an independent double-precision walk, the step bounds,
// and the four-lane form's quarters, part kinds and two-thread use.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "dsp/clipper/slope_kernels.h"
#include "platform/vecmath.h"
#include "support/test_labels.h"

namespace {

// The sixteen-times frame of N = 256: 4,096 positions, 256 blocks.
constexpr int kLen = 4096;
constexpr int kBlocks = kLen / 16;
// Relative error the instruction set allows the raw reciprocal and reciprocal square root
// estimates (the exact figures differ between processors): the kernels take the slope factor k,
// the level row's scale and, in the four-lane forms, the target through them.
constexpr double kEstimate = 1.5 / 4096.0;

struct SlopeFrame {
    std::vector<float> V, Wt, X, T;
    float c = 2.5f, u = 400.0f;
    SlopeKernelArgs args(int first, int end) {
        SlopeKernelArgs a;
        a.V = V.data();
        a.Wt = Wt.data();
        a.X = X.data() + 16;  // position -1 .. -16 exist
        a.first = first;
        a.end = end;
        a.c = c;
        a.u = u;
        a.T = T.data();
        return a;
    }
    float x(int i) const { return X[16 + i]; }
};

// Slope table rows -768 .. 767 (pairs 0 .. 1,535): down and up slopes that widen slowly with the
// level row, in units of the block limit.
std::vector<float> slope_table(float base, float spread) {
    std::vector<float> T(2 * 1536);
    for (int i = 0; i < 1536; ++i) {
        const float A = float(std::abs(i - 768));
        T[2 * i] = -(base + spread * A);
        T[2 * i + 1] = base + 0.5f * spread * A;
    }
    return T;
}

SlopeFrame make_setup(uint32_t seed, float weight_lo, float weight_hi, float amplitude) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> vd(0.5f, 1.5f), wd(weight_lo, weight_hi), nd(-1.0f, 1.0f);
    SlopeFrame s;
    s.V.resize(kBlocks + 2);
    s.Wt.resize(kBlocks + 2);
    for (auto& v : s.V) v = vd(gen);
    for (auto& w : s.Wt) w = wd(gen);
    s.Wt[kBlocks] = s.Wt[kBlocks + 1] = 0.01f;
    s.X.assign(kLen + 32, 0.0f);
    for (int i = -1; i < kLen; ++i)
        s.X[16 + i] = amplitude * float(std::sin(2.0 * M_PI * i / 700.0) + 0.3 * std::sin(2.0 * M_PI * i / 23.0)) +
                      0.02f * amplitude * nd(gen);
    s.T = slope_table(0.02f, 0.00002f);
    return s;
}

// Independent walk in double precision with exact divisions; exponent e of the weight (0, 1,
// 0.5, 0.25). Returns the outputs of positions first .. end - 1 and each step's factor k, d, g.
// With `follow` every step starts from follow's sample before it (a kernel's own walk): the
// step's rule alone, without what the two walks carried apart before it.
struct Walk {
    std::vector<double> y, k, d, g;
};
Walk reference(const SlopeFrame& s, int first, int end, double e, const SlopeFrame* follow = nullptr) {
    Walk r;
    double y = s.x(first - 1);
    for (int p = first; p < end; p += 16) {
        if (follow && p > first) y = follow->x(p - 1);
        const int b = p / 16;
        const double l = std::max(b > 0 ? double(s.Wt[b - 1]) : 1.0, 1.0), m = std::max(double(s.Wt[b + 1]), 1.0);
        double o = s.Wt[b];
        const double t = 4096.0 * s.V[b];
        y = std::clamp(y, -t, t);
        const double v = s.u / (1.01 * t);
        double w = o * s.c;
        o = std::max(o, 1.0);
        if (!(l > 1 || m > 1 || o > 1)) w *= 0.01;
        for (int i = 0; i < 16 && p + i < end; ++i) {
            if (follow && i > 0) y = follow->x(p + i - 1);
            const int A = int(std::clamp(v * y + 0.5, -512.0, 512.0));
            const double d = s.T[2 * (A + 768)] * t, g = s.T[2 * (A + 768) + 1] * t;
            const double B = std::max({(16 - i) * (l - 1) / 16 + 1, (i + 1) * (m - 1) / 16 + 1, o});
            double z = s.x(p + i) / std::pow(B, e);
            const double diff = z - y;
            const double den = std::max(std::min(diff, g), d) * w;
            const double k = diff == 0.0 ? 1.0 : std::max(diff / den, 1.0);
            z = std::min(z, y + k * g);
            y = std::max(z, y + k * d);
            r.y.push_back(y);
            r.k.push_back(k);
            r.d.push_back(d);
            r.g.push_back(g);
        }
    }
    return r;
}

struct Variant {
    const char* name;
    double exponent;
    std::function<void(const SlopeKernelArgs&)> scalar;
    std::function<void(const SlopeKernelArgs&, const SlopeLaneArgs&)> lanes;
};

const std::vector<Variant>& variants() {
    static const std::vector<Variant> v = {
        {"exponent 1", 1.0, band_variant_step, band_variant_kernel},
        {"exponent 1/2", 0.5, band_variant_a, band_variant_b},
        {"exponent 1/4", 0.25, band_variant_c, band_variant_d},
        {"exponent 0", 0.0, band_variant_e, band_variant_f},
    };
    return v;
}

TEST(SlopeKernels, ScalarFormsFollowTheWalkAndItsStepBounds) {
    for (const auto& var : variants()) {
        SCOPED_TRACE(var.name);
        // Light weights (some blocks with all three at most 1) and heavy ones; loud enough that
        // the block limits and the slopes both act.
        for (float hi : {1.2f, 3.0f}) {
            SlopeFrame s = make_setup(5, 0.5f, hi, 9000.0f);
            const SlopeFrame in = s;
            var.scalar(s.args(0, kLen));
            const Walk r = reference(in, 0, kLen, var.exponent, &s);
            double prev = in.x(-1);
            for (int i = 0; i < kLen; ++i) {
                const double t = 4096.0 * in.V[i / 16];
                // Each step from the kernel's own previous sample: k through the raw estimate
                // moves a step held to its slope (k g or k d) by kEstimate of itself; the level
                // row's scale through the estimate may pick the neighbouring row, whose slopes
                // differ by 2e-5 t; the float walk's rounding is a few units in the last place.
                const double tol = kEstimate * r.k[i] * std::max(r.g[i], -r.d[i]) + 2e-5 * t +
                                   1e-6 * (std::fabs(r.y[i]) + t);
                ASSERT_NEAR(s.x(i), r.y[i], tol) << "position " << i;
                // Every step lies in [k d, k g] (prev clamped to the block limit at block starts).
                if (i % 16 == 0) prev = std::clamp(prev, -t, t);
                const double step = s.x(i) - prev;
                EXPECT_LE(step, r.k[i] * r.g[i] + tol) << i;
                EXPECT_GE(step, r.k[i] * r.d[i] - tol) << i;
                prev = s.x(i);
            }
            EXPECT_EQ(s.X[16 + kLen], 0.0f);  // nothing past the range
        }
    }
}

TEST(SlopeKernels, TargetWithinTheSlopesIsReachedExactly) {
    // Weights 1 (B = 1): the target is the sample itself; steps well inside the slopes.
    SlopeFrame s = make_setup(2, 1.0f, 1.0f, 300.0f);
    std::fill(s.V.begin(), s.V.end(), 1.0f);
    for (const auto& var : variants()) {
        SlopeFrame a = s;
        var.scalar(a.args(0, kLen));
        for (int i = 0; i < kLen; ++i) ASSERT_EQ(a.x(i), s.x(i)) << var.name << " " << i;
        // The four-lane forms take the weight (here 1) through a raw estimate: the target within
        // kEstimate of itself, and the float product's rounding.
        SlopeFrame b = s;
        std::vector<float> work(slope_lane_work_floats(kLen));
        var.lanes(b.args(0, kLen), SlopeLaneArgs{s.X.data() + 16, work.data(), 0, 0});
        for (int i = 0; i < kLen; ++i)
            ASSERT_NEAR(b.x(i), s.x(i), (kEstimate + 2e-7) * std::fabs(s.x(i)) + 1e-6) << var.name << " " << i;
    }
}

TEST(SlopeKernels, FarTargetIsFollowedByAtMostKgPerSample) {
    SlopeFrame s = make_setup(3, 2.0f, 2.0f, 0.0f);
    std::fill(s.V.begin(), s.V.end(), 1.0f);
    for (int i = 0; i < kLen; ++i) s.X[16 + i] = i < 64 ? 0.0f : 1e7f;  // far beyond the limit 4,096
    const SlopeFrame in = s;
    band_variant_e(s.args(0, kLen));
    const Walk r = reference(in, 0, kLen, 0.0, &s);
    double prev = 0.0;
    bool reached_limit = false;
    for (int i = 64; i < 256; ++i) {
        const double step = s.x(i) - prev;
        EXPECT_GT(step, 0.0) << i;
        // k through the raw estimate; the float walk's rounding at levels up to 1e7.
        EXPECT_LE(step, r.k[i] * r.g[i] * (1 + kEstimate) + 1e-6 * std::fabs(r.y[i])) << i;
        EXPECT_LT(r.k[i] * r.g[i], 1e7) << i;
        reached_limit |= s.x(i) >= 4096.0f;
        prev = i % 16 == 15 ? std::min<double>(s.x(i), 4096.0) : s.x(i);
    }
    EXPECT_TRUE(reached_limit);
}

TEST(SlopeKernels, EmptyRangeChangesNothing) {
    for (const auto& var : variants()) {
        SlopeFrame s = make_setup(4, 0.5f, 3.0f, 9000.0f);
        const auto before = s.X;
        var.scalar(s.args(512, 512));
        var.scalar(s.args(512, 256));
        std::vector<float> work(slope_lane_work_floats(kLen));
        var.lanes(s.args(512, 512), SlopeLaneArgs{s.X.data() + 16, work.data(), 0, 0});
        EXPECT_EQ(s.X, before) << var.name;
    }
}

TEST(SlopeKernels, FourLaneFormsAgreeWithScalarOnWholeFrames) {
    // Heavy weights (the w rules of both forms agree) and slopes wide enough that the quarters'
    // fresh starts do not matter.
    for (const auto& var : variants()) {
        SCOPED_TRACE(var.name);
        SlopeFrame s = make_setup(6, 1.5f, 3.0f, 6000.0f);
        s.T = slope_table(0.5f, 0.0f);
        SlopeFrame a = s, b = s;
        var.scalar(a.args(0, kLen));
        std::vector<float> work(slope_lane_work_floats(kLen));
        var.lanes(b.args(0, kLen), SlopeLaneArgs{s.X.data() + 16, work.data(), 0, 0});
        // Both forms take k = diff / den through raw estimates, of operands that part once the
        // walks part, and the lanes the target too (within kEstimate |z|): a step that reaches its
        // target differs by kEstimate |z|, a step held to the slope (diff / w) adds at most
        // 2 kEstimate |diff| / w to the (1 - 1 / w) it keeps of the difference before, so the walks
        // stay within kEstimate (max |z| + 2 max |diff|) <= kEstimate (3 max |x| + 2 max t).
        double peak = 0.0, top = 0.0;
        for (int i = -1; i < kLen; ++i) peak = std::max(peak, double(std::fabs(s.x(i))));
        for (int b2 = 0; b2 < kBlocks; ++b2) top = std::max(top, 4096.0 * s.V[b2]);
        const double tol = kEstimate * (3.0 * peak + 2.0 * top);
        for (int i = 0; i < kLen; ++i) ASSERT_NEAR(b.x(i), a.x(i), tol) << i;
    }
}

// The four-lane rule written out lane by lane in scalar float arithmetic, each operation the
// four-lane forms' in their order: max and min as the processor's (the second operand when one
// is not a number), the conversion's lowest integer for a non-number or a value beyond the
// integer range, the estimates through their one-lane forms (the lanes' bits). Whatever a
// four-lane form does to run faster, it must give these bits.
float max_ps(float a, float b) { return a > b ? a : b; }
float min_ps(float a, float b) { return a < b ? a : b; }
int32_t truncated(float x) {
    return x == x && x > -2147483648.0f && x < 2147483648.0f ? int32_t(x) : INT32_MIN;
}

std::vector<float> four_lane_rule(const SlopeFrame& s, int first, int end, double exponent) {
    std::vector<float> out = s.X;
    const int q = (end - first) / 4;
    for (int lane = 0; lane < 4; ++lane) {
        const int start = first + lane * q;
        float y = s.x(start - 1);
        for (int jb = 0; jb < q; jb += 16) {
            const int b = (start + jb) >> 4;
            const float l = max_ps(b > 0 ? s.Wt[b - 1] : 1.0f, 1.0f), m = max_ps(s.Wt[b + 1], 1.0f);
            float o = s.Wt[b];
            const float t = 4096.0f * s.V[b], negt = 0.0f - t;
            y = max_ps(min_ps(y, t), negt);
            const float v = s.u * rcp_estimate(1.01f * t);
            float w = o * s.c;
            o = max_ps(o, 1.0f);
            if (!(l > 1.0f || m > 1.0f || o > 1.0f)) w = 0.01f;
            const float lm1 = l - 1.0f, mm1 = m - 1.0f;
            for (int i = 0; i < 16; ++i) {
                const int row = std::clamp(truncated(v * y), -512, 512) + 768;
                const float d = s.T[2 * row] * t, g = s.T[2 * row + 1] * t;
                const float B = max_ps(max_ps(float(16 - i) * lm1 * (1.0f / 16.0f) + 1.0f,
                                              float(i + 1) * mm1 * (1.0f / 16.0f) + 1.0f),
                                       o);
                const float x = s.x(start + jb + i);
                const float target = exponent == 1.0    ? x * rcp_estimate(B)
                                     : exponent == 0.5  ? x * rsqrt_estimate(B)
                                     : exponent == 0.25 ? x * rsqrt_estimate(std::sqrt(B))
                                                        : x;
                const float diff = target - y;
                const float den = max_ps(min_ps(diff, g), d) * w;
                const float k = max_ps(diff * rcp_estimate(den), 1.0f);
                const float z = min_ps(target, y + k * g);
                y = max_ps(z, y + k * d);
                out[size_t(16 + start + jb + i)] = y;
            }
        }
    }
    return out;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b, int& at) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
            at = int(i) - 16;
            return false;
        }
    return true;
}

// A slope table whose rows all differ (the one above is symmetric about row 0): a walk that reads
// a wrong row, a row of the wrong sign above all, moves differently.
std::vector<float> skewed_slope_table(float base, float spread) {
    std::vector<float> T(2 * 1536);
    for (int i = 0; i < 1536; ++i) {
        const float A = float(std::abs(i - 768)), signed_row = float(i - 768);
        T[2 * i] = -(base + spread * (A + 0.25f * signed_row));
        T[2 * i + 1] = base + 0.5f * spread * (A - 0.25f * signed_row);
    }
    return T;
}

TEST(SlopeKernels, FourLaneFormsGiveTheBitsOfTheFourLaneRule) {
    // Frames on which most steps reach their target (light weights: w is 0.01), on which many
    // are held to their slopes (heavy weights, narrow slopes), whose targets lie far beyond the
    // block limits (rows held at 512), whose targets leave the rows' integer range (the
    // conversion's lowest integer, row -512), and whose light blocks, whose steps reach far
    // targets, run into heavy ones (a block's first step starts from the last target held to its
    // own limit and is held to its slopes).
    struct Case {
        const char* name;
        uint32_t seed;
        float weight_lo, weight_hi, amplitude, far;
        int far_period;
        float slope_base;
        bool light_into_heavy;
    };
    const Case cases[] = {
        {"light weights, wide slopes", 11, 0.2f, 0.9f, 3000.0f, 0.0f, 0, 0.5f, false},
        {"mixed weights", 12, 0.5f, 3.0f, 9000.0f, 0.0f, 0, 0.02f, false},
        {"heavy weights, narrow slopes", 13, 1.5f, 4.0f, 9000.0f, 0.0f, 0, 0.005f, false},
        {"far targets", 14, 0.5f, 3.0f, 2000.0f, 1e7f, 200, 0.02f, false},
        {"targets beyond the row range", 15, 1.0f, 2.0f, 2000.0f, 1e13f, 200, 0.02f, false},
        {"light blocks into heavy ones", 16, 0.5f, 0.5f, 2000.0f, 1e6f, 128, 0.02f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlopeFrame s = make_setup(c.seed, c.weight_lo, c.weight_hi, c.amplitude);
        s.T = skewed_slope_table(c.slope_base, 0.00002f);
        if (c.light_into_heavy)
            for (int b = 0; b < kBlocks; ++b) s.Wt[size_t(b)] = b % 4 == 3 ? 4.0f : 0.5f;
        if (c.far > 0.0f)
            for (int i = 0; i < kLen; ++i)
                if ((i / c.far_period) % 3 == 1) s.X[size_t(16 + i)] = (i / (3 * c.far_period)) % 2 ? c.far : -c.far;
        for (const auto& var : variants()) {
            SCOPED_TRACE(var.name);
            for (const auto& [first, end] : {std::pair{0, kLen}, std::pair{256, kLen - 512}}) {
                const std::vector<float> expected = four_lane_rule(s, first, end, var.exponent);
                SlopeFrame k = s;
                std::vector<float> work(slope_lane_work_floats(kLen));
                var.lanes(k.args(first, end), SlopeLaneArgs{s.X.data() + 16, work.data(), 0, 0});
                int at = -1;
                EXPECT_TRUE(same_bits(k.X, expected, at))
                    << "range " << first << " .. " << end << ": position " << at << " gives " << k.x(at)
                    << ", the rule " << expected[size_t(16 + at)];
            }
        }
    }
}

ORLAVEX_LABELS("threads");
TEST(SlopeKernels, PartKindsWriteTheirHalfOnlyAndMayRunAtOnce) {
    const int half = kLen / 2;
    for (const auto& var : variants()) {
        SCOPED_TRACE(var.name);
        for (int range : {kLen, kLen - 48}) {  // four quarters, and the scalar fallback
            SlopeFrame s = make_setup(8, 0.5f, 3.0f, 9000.0f);
            const std::vector<float> source = s.X;
            std::vector<float> w0(slope_lane_work_floats(kLen)), w1(w0.size()), w2(w0.size());
            SlopeFrame whole = s;
            var.lanes(whole.args(0, range), SlopeLaneArgs{source.data() + 16, w0.data(), 0, half});
            SlopeFrame k1 = s, k2 = s;
            var.lanes(k1.args(0, range), SlopeLaneArgs{source.data() + 16, w1.data(), 1, half});
            var.lanes(k2.args(0, range), SlopeLaneArgs{source.data() + 16, w2.data(), 2, half});
            for (int i = 0; i < kLen; ++i) {
                if (i < half) {
                    ASSERT_EQ(k1.x(i), whole.x(i)) << i;
                    ASSERT_EQ(k2.x(i), s.x(i)) << i;
                } else {
                    ASSERT_EQ(k1.x(i), s.x(i)) << i;
                    ASSERT_EQ(k2.x(i), whole.x(i)) << i;
                }
            }
            // Both kinds on two threads over one buffer: the same as run one after the other.
            for (int round = 0; round < 20; ++round) {
                SlopeFrame both = s;
                std::thread t1([&] { var.lanes(both.args(0, range), SlopeLaneArgs{source.data() + 16, w1.data(), 1, half}); });
                std::thread t2([&] { var.lanes(both.args(0, range), SlopeLaneArgs{source.data() + 16, w2.data(), 2, half}); });
                t1.join();
                t2.join();
                ASSERT_EQ(both.X, whole.X) << "round " << round;
            }
        }
    }
}

TEST(SlopeKernels, RingAddressingWrapsPositions) {
    // A ring of 8,192 floats: positions 7,680 .. 8,703 wrap to the front; the same walk on a plain
    // array gives the same samples.
    SlopeFrame s = make_setup(9, 0.5f, 3.0f, 9000.0f);
    constexpr int kRing = 8192, kFirst = 7680, kEnd = 8704;
    std::vector<float> ring(kRing), V(kEnd / 16 + 2), Wt(kEnd / 16 + 2);
    for (int i = 0; i < int(V.size()); ++i) V[i] = s.V[i % kBlocks], Wt[i] = s.Wt[i % kBlocks];
    std::vector<float> plain(kEnd + 16);
    for (int i = kFirst - 1; i < kEnd; ++i) ring[i & (kRing - 1)] = plain[i] = s.x(i - kFirst);
    SlopeKernelArgs a = s.args(kFirst, kEnd);
    a.V = V.data();
    a.Wt = Wt.data();
    a.X = ring.data();
    a.mask = kRing - 1;
    band_variant_step(a);
    a.X = plain.data();
    a.mask = -1;
    band_variant_step(a);
    for (int i = kFirst; i < kEnd; ++i) ASSERT_EQ(ring[i & (kRing - 1)], plain[i]) << i;
}

}  // namespace
