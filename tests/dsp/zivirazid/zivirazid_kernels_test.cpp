// Small kernels of the zivirazid and the dequantizer: both forms of each against each other and
// against direct double-precision computations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/zivirazid/declip_channel.h"
#include "dsp/zivirazid/declip_kernels.h"
#include "dsp/zivirazid/dequantize.h"
#include "dsp/zivirazid/gain_expand.h"
#include "dsp/zivirazid/spectral_subtract.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/spectral_reference.h"

namespace {

std::vector<float> uniform(int n, float lo, float hi, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(size_t(n) + 8);
    for (auto& x : v) x = d(rng);
    return v;
}

// ---------------------------------------------------------------- frame_extremes

TEST(FrameExtremes, BothFormsAgreeWithADirectScanFromZero) {
    for (int L : {64, 65, 67, 68, 69, 70, 71, 72, 100, 257, 4096}) {
        for (unsigned seed : {1u, 2u}) {
            // Seed 2 keeps every sample positive: the minimum then stays at its start value 0.
            std::vector<float> x = seed == 1 ? uniform(L, -3.0f, 2.0f, seed) : uniform(L, 0.5f, 2.0f, seed);
            float hi = 0.0f, lo = 0.0f;
            for (int k = 32; k <= L - 33; ++k) hi = std::max(hi, x[size_t(k)]), lo = std::min(lo, x[size_t(k)]);
            float vh = -1.0f, vl = -1.0f, sh = -1.0f, sl = -1.0f;
            frame_extremes(L, x.data(), &vh, &vl);
            frame_extremes_scalar(L, x.data(), &sh, &sl);
            if (L > 64) {
                EXPECT_EQ(sh, hi) << L;
                EXPECT_EQ(sl, lo) << L;
            } else {
                EXPECT_EQ(sh, 0.0f);
                EXPECT_EQ(sl, 0.0f);
            }
            if (L >= 68) {
                EXPECT_EQ(vh, hi) << L;
                EXPECT_EQ(vl, lo) << L;
            } else {
                EXPECT_EQ(vh, 0.0f) << L;
                EXPECT_EQ(vl, 0.0f) << L;
            }
        }
    }
    // Samples outside 32 .. L - 33 never count.
    std::vector<float> x(200, 0.0f);
    x[31] = 9.0f, x[200 - 32] = -9.0f, x[32] = 1.0f, x[200 - 33] = -2.0f;
    float h = 0, l = 0;
    frame_extremes(200, x.data(), &h, &l);
    EXPECT_EQ(h, 1.0f);
    EXPECT_EQ(l, -2.0f);
}

// ---------------------------------------------------------------- spectral subtraction

// Direct form: X * min(m, c * max(0, |X| - s) / |X|).
void subtract_reference(std::vector<float>& X, int n, float s, float c, float m, int lastBin) {
    for (int k = 0; k <= lastBin; ++k) {
        const double re = X[size_t(2 * k)], im = X[size_t(2 * k + 1)];
        const double a = std::sqrt(re * re + im * im) + 1e-10;
        const double g = std::min(double(m), c * std::max(0.0, a - s) / a);
        X[size_t(2 * k)] = float(re * g);
        X[size_t(2 * k + 1)] = float(im * g);
    }
    (void)n;
}

TEST(SpectralSubtract, BothFormsFollowTheFormula) {
    const int n = 512;
    const std::vector<float> X0 = uniform(n + 4, -100.0f, 100.0f, 7);
    for (const float s : {0.0f, 20.0f, 60.0f}) {
        for (const float c : {1.0f, 1.7f}) {
            for (const float m : {0.5f, 1.0f, 3.0f}) {
                std::vector<float> ref = X0, exact = X0, fast = X0;
                subtract_reference(ref, n, s, c, m, n / 2 + 1);
                spectral_subtract(n, exact.data(), s, c, m);
                spectral_subtract_fast(n, fast.data(), s, c, m);
                for (int k = 0; k <= n / 2; ++k)
                    for (int j = 0; j < 2; ++j) {
                        const size_t i = size_t(2 * k + j);
                        const float mag = std::hypot(X0[size_t(2 * k)], X0[size_t(2 * k + 1)]);
                        EXPECT_NEAR(exact[i], ref[i], 1e-5f * mag + 1e-6f) << k;
                        // Raw estimates: about 12 bits, and a gain that stays off exact zero.
                        EXPECT_NEAR(fast[i], ref[i], 2e-3f * mag * std::max(c, m) + 1e-6f) << k;
                    }
                // The fast form also treats the bin past Nyquist.
                EXPECT_NEAR(fast[size_t(n + 2)], ref[size_t(n + 2)], 2e-3f * 150.0f);
            }
        }
    }
}

TEST(SpectralSubtract, NoSubtractionKeepsAndFullSubtractionClearsTheSpectrum) {
    const int n = 256;
    const std::vector<float> X0 = uniform(n + 4, -50.0f, 50.0f, 3);
    std::vector<float> a = X0, b = X0;
    spectral_subtract(n, a.data(), 0.0f, 1.0f, 1.0f);
    spectral_subtract_fast(n, b.data(), 0.0f, 1.0f, 2.0f);
    for (int i = 0; i < n + 2; ++i) {
        EXPECT_NEAR(a[size_t(i)], X0[size_t(i)], 1e-5f * 50.0f);
        EXPECT_NEAR(b[size_t(i)], X0[size_t(i)], 1e-3f * 50.0f);
    }
    a = X0, b = X0;
    spectral_subtract(n, a.data(), 1000.0f, 1.0f, 1.0f);
    spectral_subtract_fast(n, b.data(), 1000.0f, 1.0f, 1.0f);
    for (int i = 0; i < n + 2; ++i) {
        EXPECT_EQ(a[size_t(i)], 0.0f);
        EXPECT_LT(std::fabs(b[size_t(i)]), 1e-6f);  // never exactly 0, but nothing left
    }
}

// ---------------------------------------------------------------- clip_histogram_level

struct HistogramCase {
    const char* name;
    std::vector<std::pair<int, int>> bins;  // (bin, count) over a flat background
    int background;
    float a;
    float level, refined;
};

TEST(ClipHistogramLevel, FindsTheSpikeEdgeAndItsRefinedLevel) {
    const HistogramCase cases[] = {
        {"no spike, empty", {}, 0, 16.0f, 639 * 16.0f, 639 * 16.0f},
        {"no spike, flat", {}, 7, 64.0f, 639 * 64.0f, 639 * 64.0f},
        {"one-bin spike", {{300, 205}}, 5, 32.0f, 300 * 32.0f, 300 * 32.0f},
        // A shoulder of four bins one count high before a spike of 100: the edge is the
        // shoulder's start, the refined level two bins above it.
        {"shoulder", {{300, 6}, {301, 6}, {302, 6}, {303, 6}, {304, 105}}, 5, 16.0f, 300 * 16.0f, 302 * 16.0f},
        {"spike at the top bin", {{639, 50}}, 1, 16.0f, 639 * 16.0f, 639 * 16.0f},
    };
    for (const HistogramCase& k : cases) {
        std::vector<int32_t> h(640, k.background), r(640, -1);
        for (auto [bin, count] : k.bins) h[size_t(bin)] = count;
        float level = -1.0f, refined = -1.0f;
        clip_histogram_level(h.data(), r.data(), k.a, &level, &refined);
        EXPECT_EQ(level, k.level) << k.name;
        EXPECT_EQ(refined, k.refined) << k.name;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(r[size_t(i)], 0) << k.name;
    }
}

// The residue row against its definition: each bin's count minus the lowest of the running
// maxima (bins i-16 .. i) from bin 15 on, never below 0; the first 16 bins 0. Counts from sparse
// spikes to dense noise, so that the running maximum's window edges decide many bins.
TEST(ClipHistogramLevel, ResidueFollowsTheRunningMaximumOfSeventeenBins) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<int32_t> h(640), r(640, -1), expected(640);
        std::uniform_int_distribution<int32_t> count(0, round % 2 ? 3 : 400), pick(0, 9);
        for (int32_t& v : h) v = round % 4 < 2 ? count(rng) : (pick(rng) == 0 ? count(rng) : 0);
        int32_t lowest = 0;
        for (int i = 0; i < 640; ++i) {
            int32_t d = h[size_t(i)];
            for (int j = std::max(0, i - 16); j < i; ++j) d = std::max(d, h[size_t(j)]);
            if (i == 15 || (i > 15 && d < lowest)) lowest = d;
            expected[size_t(i)] = i <= 15 ? 0 : std::max(h[size_t(i)] - lowest, 0);
        }
        float level = 0.0f, refined = 0.0f;
        clip_histogram_level(h.data(), r.data(), 16.0f, &level, &refined);
        ASSERT_EQ(r, expected) << "round " << round;
    }
}

TEST(ClipHistogramLevel, ClippedSineHistogramGivesTheClipLevel) {
    // The level histogram (bin width 64) of a sine of amplitude 32,000 clipped at 16,384.
    std::vector<int32_t> h(640, 0), r(640);
    for (int t = 0; t < 4032; ++t) {
        const double v = std::min(32000.0 * std::fabs(std::sin(2.0 * M_PI * 1000.0 * t / 48000.0 + 0.3)), 16384.0);
        h[size_t(std::min(int(v / 64.0), 639))] += 1;
    }
    float level = 0.0f, refined = 0.0f;
    clip_histogram_level(h.data(), r.data(), 64.0f, &level, &refined);
    EXPECT_LE(level, 16384.0f);
    EXPECT_LE(refined, 16384.0f);
    EXPECT_GE(refined, 16384.0f - 4 * 64.0f);
}

// The edge and the refined level against the refinement written out directly (every round
// summing the mass above q and scanning every bin from q), bit for bit, on histograms whose
// residues put the half-mass bin and the last bin with residue everywhere: sparse spikes, dense
// noise, plateaus with shoulders, a spike in the top bins.
TEST(ClipHistogramLevel, RefinedLevelMatchesTheRoundsWrittenOutDirectly) {
    auto direct = [](const std::vector<int32_t>& r, int H, float a) {
        const int B = int(r.size());
        int q = H;
        for (int round = 0; round < 4; ++round) {
            if (q > B - 1) break;
            int64_t o = 0;
            for (int k = q; k < B; ++k) o += r[size_t(k)];
            const int64_t half = o / 2;
            int l = 0, u = 0;
            int64_t sum = 0;
            for (int k = q; k < B; ++k) {
                sum += r[size_t(k)];
                if (sum < half) l = k;
                if (r[size_t(k)] >= 1) u = k;
            }
            q = 2 * l - u;
            if (q < H) q = H;
            if (q > B - 1) q = H;
        }
        return a * float(q > H ? q : H);
    };
    std::mt19937 rng(11);
    int moved = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<int32_t> h(640), r(640, -1);
        std::uniform_int_distribution<int32_t> count(0, round % 3 ? 40 : 5000), pick(0, 19), at(0, 639);
        for (int32_t& v : h) v = round % 4 == 0 ? count(rng) : (pick(rng) == 0 ? count(rng) : round % 5);
        if (round % 2) {
            const int start = at(rng), width = 1 + pick(rng);
            for (int i = start; i < std::min(start + width, 640); ++i) h[size_t(i)] += 2000 + count(rng);
        }
        if (round % 7 == 0) h[size_t(639 - round % 4)] += 900;
        float level = -1.0f, refined = -1.0f;
        clip_histogram_level(h.data(), r.data(), 16.0f, &level, &refined);
        const int H = int(level / 16.0f);
        ASSERT_EQ(level, 16.0f * float(H)) << "round " << round;
        const float expected = direct(r, H, 16.0f);
        ASSERT_EQ(refined, expected) << "round " << round;
        if (refined != level) ++moved;
    }
    // The refinement moved the level in a good share of the cases, so its rounds were tried.
    EXPECT_GT(moved, 40);
}

// ---------------------------------------------------------------- MarkMp3Margin

class ChannelKernels : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        ch.reset(new Declip1Ch());
        ch->SetBlock(8, 48000.0f);
    }
    void TearDown() override { release_fft_specs(); }
    std::unique_ptr<Declip1Ch> ch;
};

TEST_F(ChannelKernels, Mp3MarginClearsTheNeighboursThatReachTheRunsLevel) {
    const int n = ch->n;
    std::vector<float> x(size_t(n), 0.0f);
    std::memset(ch->tags, 0, sizeof ch->tags);
    const float around[] = {18000.0f, 18500.0f, 19000.0f};  // samples 7, 8, 9
    const float after[] = {18499.0f, 19999.0f, 18500.0f};   // samples 13, 14, 15
    for (int i = 0; i < 3; ++i) x[size_t(7 + i)] = around[i], x[size_t(13 + i)] = after[i];
    for (int i = 10; i <= 12; ++i) x[size_t(i)] = 20000.0f, ch->tags[i] = kDeclipClippedTop;
    x[16] = 30000.0f;  // beyond the three margin samples
    // A negative run: same test with the sign turned.
    for (int i = 100; i <= 101; ++i) x[size_t(i)] = -20000.0f, ch->tags[i] = kDeclipClippedBottom;
    x[99] = -18600.0f, x[98] = 18600.0f, x[102] = -18400.0f;
    ch->mp3Input = true;
    ch->mp3Margin = 0.925f;
    ch->mp3MarginSamples = 3;
    std::memset(ch->reliable, 7, sizeof ch->reliable);
    ch->MarkMp3Margin(x.data());
    std::vector<int> cleared;
    for (int i = 0; i < n; ++i)
        if (!ch->reliable[i]) cleared.push_back(i);
    EXPECT_EQ(cleared, (std::vector<int>{8, 9, 10, 11, 12, 14, 15, 99, 100, 101}));
    for (int i = 0; i < n; ++i) EXPECT_LE(ch->reliable[i], 1) << i;

    // Without MP3 input only the clipped samples lose their flag.
    ch->mp3Input = false;
    ch->MarkMp3Margin(x.data());
    for (int i = 0; i < n; ++i) EXPECT_EQ(ch->reliable[i], ch->tags[i] == kDeclipNotClipped ? 1 : 0) << i;
}

TEST_F(ChannelKernels, Mp3MarginNeverClearsTheFrameEdges) {
    const int n = ch->n;
    std::vector<float> x(size_t(n), 20000.0f);
    std::memset(ch->tags, 0, sizeof ch->tags);
    ch->tags[5] = ch->tags[n - 6] = kDeclipClippedTop;
    ch->tags[0] = ch->tags[n - 1] = kDeclipClippedTop;  // the first and last sample are never judged
    ch->mp3Input = true;
    ch->mp3Margin = 0.5f;
    ch->mp3MarginSamples = 8;
    ch->MarkMp3Margin(x.data());
    EXPECT_EQ(ch->reliable[0], 1);
    EXPECT_EQ(ch->reliable[n - 1], 1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(ch->reliable[i], 1) << i;
    for (int i = n - 3; i < n; ++i) EXPECT_EQ(ch->reliable[i], 1) << i;
    EXPECT_EQ(ch->reliable[4], 0);
    EXPECT_EQ(ch->reliable[n - 4], 0);
}

// ---------------------------------------------------------------- RotatedExtremes

TEST_F(ChannelKernels, RotationTurnsThePhaseOfEveryInnerBin) {
    const int n = ch->n;
    std::vector<double> x(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t)
        x[size_t(t)] = 1000.0 * std::sin(2 * M_PI * 5 * t / n + 0.4) + 300.0 * std::cos(2 * M_PI * 17 * t / n) + 50.0;
    const std::vector<double> X = spectral_reference::dft(x);
    std::vector<float> S(X.begin(), X.end()), y(size_t(n) + 2);
    for (const float turn : {0.0f, 1.0f, 0.25f, -0.4f}) {
        float hi = 0.0f, lo = 0.0f;
        ch->RotatedExtremes(S.data(), y.data(), &hi, &lo, turn);
        // Reference: every inner bin times exp(-i pi turn), DC and Nyquist kept.
        std::vector<double> R = X;
        const double c = std::cos(M_PI * turn), s = std::sin(M_PI * turn);
        for (int k = 1; k < n / 2; ++k) {
            const double re = X[size_t(2 * k)], im = X[size_t(2 * k + 1)];
            R[size_t(2 * k)] = re * c + im * s;
            R[size_t(2 * k + 1)] = im * c - re * s;
        }
        const std::vector<double> ref = spectral_reference::idft(R, size_t(n));
        double rh = 0.0, rl = 0.0;
        for (int t = 0; t < n; ++t) {
            EXPECT_NEAR(y[size_t(t)], ref[size_t(t)], 0.02) << turn << " " << t;
            if (t >= 32 && t <= n - 33) rh = std::max(rh, ref[size_t(t)]), rl = std::min(rl, ref[size_t(t)]);
        }
        EXPECT_NEAR(hi, rh, 0.02);
        EXPECT_NEAR(lo, rl, 0.02);
        if (turn == 1.0f) {  // the signal turned over, its mean kept
            for (int t = 0; t < n; ++t) EXPECT_NEAR(y[size_t(t)], 100.0 - x[size_t(t)], 0.02) << t;
        }
    }
}

// ---------------------------------------------------------------- gain expanders

using Expand = void (*)(int, int, float*, float, float);
using ExpandMin = void (*)(int, float*, float);

TEST(GainExpandForms, VectorAndScalarFormsGiveTheSameBits) {
    for (int n : {1, 2, 3, 17, 264}) {
        const std::vector<float> pts = uniform(16 * n + 1, 0.0f, 2.0f, unsigned(n));
        for (int T : {16 * n, 16 * n - 3}) {
            if (T < 1) continue;
            std::vector<float> a(size_t(16 * n + 4), -5.0f), b = a;
            std::copy(pts.begin(), pts.begin() + n, a.begin());
            std::copy(pts.begin(), pts.begin() + n, b.begin());
            expand_gain_x16(T, n, a.data(), pts[0], pts[size_t(n - 1)]);
            expand_gain_x16_scalar(T, n, b.data(), pts[0], pts[size_t(n - 1)]);
            EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << n << " " << T;
        }
        std::vector<float> a(size_t(16 * n + 4), -5.0f), b = a;
        std::copy(pts.begin(), pts.begin() + n, a.begin());
        a[size_t(n)] = a[size_t(n - 1)];
        std::copy(a.begin(), a.begin() + n + 1, b.begin());
        expand_gain_x16_min(n, a.data(), 0.25f);
        expand_gain_x16_min_scalar(n, b.data(), 0.25f);
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << n;
    }
}

TEST(GainExpandForms, BothFormsGiveTheWorkedExamples) {
    for (Expand f : {&expand_gain_x16, &expand_gain_x16_scalar}) {
        std::vector<float> g(32, -1.0f);
        g[0] = 0.0f, g[1] = 1.0f;
        f(32, 2, g.data(), 0.0f, 1.0f);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(g[size_t(i)], 0.0f);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(g[size_t(8 + k)], float(k) * 0.0625f);
        for (int i = 24; i < 32; ++i) EXPECT_EQ(g[size_t(i)], 1.0f);
    }
    for (ExpandMin f : {&expand_gain_x16_min, &expand_gain_x16_min_scalar}) {
        std::vector<float> g(48, -1.0f);
        g[0] = 4.0f, g[1] = 2.0f, g[2] = 6.0f, g[3] = 6.0f;
        f(3, g.data(), 4.0f);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(g[size_t(i)], 4.0f);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(g[size_t(16 + k)], 2.0f);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(g[size_t(32 + k)], 2.0f + 4.0f * float(k) / 16.0f);
    }
}

// ---------------------------------------------------------------- spectral shrink

TEST(SpectralShrink, BothFormsShrinkEachBinTowardsTheReference) {
    const int L = 256;
    const std::vector<float> P0 = uniform(L + 4, -40.0f, 40.0f, 11), R0 = uniform(L + 4, -40.0f, 40.0f, 12);
    for (const float d : {0.0f, 10.0f, 100.0f}) {
        for (const float o : {0.0f, 15.0f, 100.0f}) {
            std::vector<float> pv = P0, rv = R0, ps = P0;
            spectral_shrink(pv.data(), L, 0, rv.data(), d, o);
            spectral_shrink_scalar(ps.data(), L, R0.data(), d, o);
            for (int k = 1; k <= L / 2; ++k) {
                const double p = std::hypot(double(P0[size_t(2 * k)]), double(P0[size_t(2 * k + 1)]));
                const double r = std::hypot(double(R0[size_t(2 * k)]), double(R0[size_t(2 * k + 1)]));
                const double target = std::max({0.0, r - o, p - d});
                const double g = target / p;
                for (int j = 0; j < 2; ++j) {
                    const size_t i = size_t(2 * k + j);
                    EXPECT_NEAR(ps[i], P0[i] * g, 1e-4 * (p + r)) << k;
                    EXPECT_NEAR(pv[i], P0[i] * g, 2e-3 * (p + r)) << k;
                }
                // Pass 0 left the reference magnitude in both floats of the bin.
                EXPECT_NEAR(rv[size_t(2 * k)], r, 1e-3 * r + 1e-4);
                EXPECT_EQ(rv[size_t(2 * k)], rv[size_t(2 * k + 1)]);
            }
            EXPECT_EQ(ps[0], P0[0]);  // the scalar form leaves DC alone
            EXPECT_EQ(ps[1], P0[1]);
            // A later pass reads the stored magnitudes and gives the same result.
            std::vector<float> again = P0;
            spectral_shrink(again.data(), L, 1, rv.data(), d, o);
            for (int i = 0; i < L + 2; ++i) EXPECT_EQ(again[size_t(i)], pv[size_t(i)]) << i;
        }
    }
}

}  // namespace
