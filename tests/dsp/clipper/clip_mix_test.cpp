// The channel's bin limit and mix steps, block envelope and band merge, each on one channel
// engine with a real chain window set and the shared transform table; the expected values come
// from plain loops written from the behaviour, not from the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/bin_limits.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/clip_channel_rig.h"

namespace {

constexpr float kFs = 48000.0f;
// Relative error the instruction set allows the raw reciprocal and reciprocal square root
// estimates (the exact figures differ between processors).
constexpr float kEstimate = 1.5f / 4096.0f;

struct Rig : cliptest::ChannelRig {
    explicit Rig(int order) : ChannelRig(order) { EXPECT_TRUE(ok); }
    void Forward(std::vector<float>& v) const { fft_forward_inplace(fft_specs[ch->fft_order - 1], v.data(), nullptr); }
    void Inverse(std::vector<float>& v) const { fft_inverse_inplace(fft_specs[ch->fft_order - 1], v.data(), nullptr); }
};

float Mag(const std::vector<float>& X, int k) { return std::hypot(X[2 * k], X[2 * k + 1]); }

struct Sse2Guard {
    bool saved = sse2_enabled.load();
    ~Sse2Guard() { sse2_enabled.store(saved); }
};

// Runs f with the SSE2 switch set to each value in turn, restoring it afterwards.
template <class F>
void BothPaths(F f) {
    const bool saved = sse2_enabled.load();
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "four-wide" : "plain");
        sse2_enabled.store(on);
        f();
    }
    sse2_enabled.store(saved);
}

std::vector<float> RandomBins(int N, unsigned seed, float lo, float hi) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(lo, hi), ph(0.0f, 6.2831853f);
    std::vector<float> X(N + 8, 0.0f);
    for (int k = 0; k <= N / 2; ++k) {
        const float m = d(gen), p = ph(gen);
        X[2 * k] = m * std::cos(p);
        X[2 * k + 1] = k == 0 || k == N / 2 ? 0.0f : m * std::sin(p);
    }
    return X;
}

}  // namespace

// ---- LimitAndSpread ----

TEST(ClipLimitAndSpread, NoBinEndsAboveItsBound) {
    Rig r(12);
    BothPaths([&] {
        auto z = RandomBins(r.N, 1, 0.0f, 2000.0f);
        std::vector<float> b(r.N + 8), m(r.N / 2 + 1, 1500.0f);
        std::mt19937 gen(2);
        std::uniform_real_distribution<float> d(0.0f, 1000.0f);
        for (int k = 0; k <= r.N / 2; ++k) b[2 * k] = b[2 * k + 1] = d(gen);
        std::fill(r.ch->tone_mask, r.ch->tone_mask + Clip1Ch::kMaxBins, 1);
        r.ch->tone_width = 17.0f;
        r.ch->LimitAndSpread(z.data(), b.data(), m.data(), r.N, false);
        // The four-wide limit takes 1 / |z| through three raw estimates; the spread only lowers.
        for (int k = 0; k <= r.N / 2; ++k)
            ASSERT_LE(Mag(z, k), b[2 * k] * (1.0f + 3.0f * kEstimate + 1e-6f) + 1e-3f) << k;
    });
}

// Without reference magnitudes, with a width below 1 or as a limiter the step only limits; with
// keep_dc the real part of bin 0 comes back unlimited.
TEST(ClipLimitAndSpread, WithoutASpreadOnlyLimits) {
    Rig r(12);
    auto z0 = RandomBins(r.N, 3, 100.0f, 2000.0f);
    std::vector<float> b(r.N + 8), m(r.N / 2 + 1, 1e6f);
    for (int k = 0; k <= r.N / 2; ++k) b[2 * k] = b[2 * k + 1] = k % 3 == 0 ? 50.0f : 1e6f;
    std::fill(r.ch->tone_mask, r.ch->tone_mask + Clip1Ch::kMaxBins, 1);
    auto limited = z0;
    band_limit_scalar(r.N, limited.data(), b.data(), 1.0f);
    Sse2Guard guard;
    sse2_enabled.store(false);
    struct Row {
        const char* name;
        bool with_ref;
        float width;
        bool limiter;
    };
    for (const Row& row : {Row{"no reference", false, 17.0f, false}, Row{"width 0.5", true, 0.5f, false},
                           Row{"limiter", true, 17.0f, true}}) {
        SCOPED_TRACE(row.name);
        auto z = z0;
        r.ch->tone_width = row.width;
        r.ch->run_as_limiter = row.limiter;
        r.ch->LimitAndSpread(z.data(), b.data(), row.with_ref ? m.data() : nullptr, r.N, false);
        for (int i = 0; i < r.N + 2; ++i) ASSERT_EQ(z[i], limited[i]) << i;
    }
    auto z = z0;
    r.ch->LimitAndSpread(z.data(), b.data(), nullptr, r.N, true);
    EXPECT_EQ(z[0], z0[0]);
}

// 48 kHz, N = 4,096, width 17: the sweep covers bins 17 .. 383 only. Strong bins (the mask) are
// at half their reference, the others at their full reference: the others are pulled down to the
// strong bins' ratio in the flat middle (bins 30 .. 297), less on the ramps, never up, and the
// strong bins themselves stay.
TEST(ClipLimitAndSpread, ReducedNeighboursPullUnreducedBinsDownBetween150And4500Hz) {
    Rig r(12);
    const int H = r.N / 2;
    std::vector<float> m(H + 1, 1000.0f), b(r.N + 8, 1e9f), z(r.N + 8, 0.0f);
    std::fill(r.ch->tone_mask, r.ch->tone_mask + Clip1Ch::kMaxBins, 0);
    for (int k = 0; k <= H; ++k) {
        const bool strong = k % 8 == 0;
        r.ch->tone_mask[k] = strong ? 1 : 0;
        z[2 * k] = strong ? 500.0f : 1000.0f;
    }
    r.ch->tone_width = 17.0f;
    Sse2Guard guard;
    sse2_enabled.store(false);
    const auto z0 = z;
    r.ch->LimitAndSpread(z.data(), b.data(), m.data(), r.N, false);
    int first = -1, last = -1;
    float ramp_in = 0.0f, ramp_out = 0.0f;
    for (int k = 0; k <= H; ++k) {
        ASSERT_LE(z[2 * k], z0[2 * k]) << k;
        ASSERT_GE(z[2 * k], 0.0f) << k;
        if (z[2 * k] != z0[2 * k]) {
            if (first < 0) first = k;
            last = k;
        }
        if (k % 8 == 0) {
            EXPECT_EQ(z[2 * k], z0[2 * k]) << k;
        } else if (k >= 30 && k <= 297) {
            EXPECT_NEAR(z[2 * k], 500.0f, 10.0f) << k;
        }
        if (k == 19) ramp_in = z[2 * k];
        if (k == 370) ramp_out = z[2 * k];
    }
    EXPECT_GE(first, 17);
    EXPECT_LE(first, 19);
    EXPECT_LE(last, 383);
    EXPECT_GT(last, 340);
    EXPECT_GT(ramp_in, 510.0f);
    EXPECT_LT(ramp_in, 1000.0f);
    EXPECT_GT(ramp_out, 510.0f);
}

// ---- Limit2 ----

TEST(ClipLimit2, DispatchesToTheLimiterTheFrameSumOrTheRangeClips) {
    Rig r(10);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-60000.0f, 60000.0f);
    std::vector<float> x0(r.N + 8);
    for (int i = 0; i < r.N; ++i) x0[i] = d(gen);
    const float* t = r.ch->frame_window;
    struct Row {
        const char* name;
        bool limiter, stage, sum;
        int run;
        float d;
    };
    Sse2Guard guard;
    sse2_enabled.store(false);
    for (const Row& row : {Row{"limiter", true, true, false, 1, 0.0f}, Row{"sum", false, false, true, 1, 0.0f},
                           Row{"limiter off stage", true, false, false, 1, 0.0f},
                           Row{"plain range", false, false, false, 1, 0.0f},
                           Row{"soft 0.3", false, false, false, 2, 0.3f}, Row{"soft 0.5", false, false, false, 3, 0.5f}}) {
        SCOPED_TRACE(row.name);
        // The expected result from a second channel in the same state through the primitive itself.
        Rig e(10);
        for (Clip1Ch* c : {r.ch.get(), e.ch.get()}) {
            c->run_as_limiter = row.limiter;
            c->limiter_stage = row.stage;
            std::fill(c->clip_excess, c->clip_excess + r.N, 100.0f);
            c->limit_call_index = 0;
        }
        auto got = x0, want = x0;
        r.ch->Limit2(got.data(), t, row.run, row.sum, 30000.0f, 0.0f, row.d);
        if (row.limiter && row.stage) {
            e.ch->Limit(want.data(), t, 1, 30000.0f);
        } else if (row.sum) {
            e.ch->LimitSimple(want.data(), t, true, 30000.0f);
        } else if (row.run == 1) {
            range_clip(want.data(), t, 0, r.N, e.ch->clip_excess, 30000.0f, 1.0f, 1.0f);
        } else {
            const float soft = row.d <= 0.375f ? row.d + 0.5f : 0.875f;
            range_clip_soft(want.data(), t, 0, r.N, e.ch->clip_excess, 30000.0f, 1.0f, 1.0f, soft);
        }
        for (int i = 0; i < r.N; ++i) ASSERT_EQ(got[i], want[i]) << i;
        if (!row.sum && !(row.limiter && row.stage)) {
            for (int i = 0; i < r.N; ++i) ASSERT_LE(std::fabs(got[i]), 30000.0f * t[i] * 1.0001f + 1e-3f) << i;
        }
    }
}

// ---- SaturateAndLimit ----

// Per sample v -> v T / (T + |v|) with T = 2 x t times the side's scale: 0 stays 0 and T maps to
// T / 2; then the bins are held to bin_limit.
TEST(ClipSaturateAndLimit, SaturatesSoftlyThenHoldsTheBins) {
    Rig r(10);
    const float* t = r.ch->frame_window;
    const float x = 16384.0f;
    r.ch->clip_upper_scale = 1.0f;
    r.ch->clip_lower_scale = 0.5f;
    BothPaths([&] {
        std::vector<float> s(r.N + 8, 0.0f), want(r.N, 0.0f);
        std::mt19937 gen(9);
        std::uniform_real_distribution<float> d(-80000.0f, 80000.0f);
        for (int i = 0; i < r.N; ++i) {
            if (i % 4 == 1) {
                s[i] = 2.0f * x * t[i];  // T of the positive side
            } else if (i % 4 == 2) {
                s[i] = 0.0f;
            } else {
                s[i] = d(gen);
            }
            const float T = 2.0f * x * t[i] * (s[i] >= 0.0f ? 1.0f : 0.5f);
            want[i] = s[i] == 0.0f ? 0.0f : s[i] * T / (T + std::fabs(s[i]));
        }
        for (float& b : r.ch->bin_limit) b = 1e30f;
        r.ch->SaturateAndLimit(s.data(), t, x);
        for (int i = 0; i < r.N; ++i) {
            ASSERT_NEAR(s[i], want[i], 0.02f + 1e-4f * std::fabs(want[i])) << i;
            if (i % 4 == 1) {
                ASSERT_NEAR(s[i], x * t[i], 0.02f + 1e-4f * x * t[i]) << i;
            }
        }
        // A tight bound per bin: every bin ends within it.
        std::vector<float> s2(r.N + 8, 0.0f);
        for (int i = 0; i < r.N; ++i) s2[i] = d(gen);
        for (int k = 0; k <= r.N / 2; ++k) r.ch->bin_limit[2 * k] = r.ch->bin_limit[2 * k + 1] = 1000.0f + k;
        r.ch->dc_flag = true;
        r.ch->SaturateAndLimit(s2.data(), t, x);
        r.Forward(s2);
        for (int k = 0; k <= r.N / 2; ++k) ASSERT_LE(Mag(s2, k), (1000.0f + k) * 1.002f + 0.5f) << k;
        r.ch->dc_flag = false;
    });
}

// ---- FilterBlocks ----

// With rows that never bind the block passes only cut and rejoin the frame, so the whole-frame
// step decides: no bin of the frame ends above the same bin of the reference.
TEST(ClipFilterBlocks, NoFrameBinEndsAboveTheReference) {
    Rig r(12);
    BothPaths([&] {
        std::mt19937 gen(11);
        std::uniform_real_distribution<float> d(-20000.0f, 20000.0f), e(-3000.0f, 3000.0f);
        std::vector<float> q(r.N + 8, 0.0f), ref(r.N + 8, 0.0f), p(300, 0.0f);
        for (int i = 0; i < r.N; ++i) {
            q[i] = d(gen);
            ref[i] = e(gen);
        }
        auto refX = ref;
        r.Forward(refX);
        std::fill(r.ch->block_envelopes, r.ch->block_envelopes + Clean1Ch::kBlockRows * Clean1Ch::kBlockRowFloats,
                  1e30f);
        ASSERT_TRUE(r.ch->FilterBlocks(p.data(), 8, 256, 128, q.data(), ref.data(), false));
        r.Forward(q);
        for (int k = 0; k <= r.N / 2; ++k) ASSERT_LE(Mag(q, k), Mag(refX, k) * 1.01f + 2.0f) << k;
    });
}

// Rows built from the reference (filter first) hold a loud frame well below itself; a geometry
// that does not fit the rows is refused and leaves the frame alone.
TEST(ClipFilterBlocks, RowsFromTheReferenceAndRefusedGeometry) {
    Rig r(12);
    std::mt19937 gen(12);
    std::uniform_real_distribution<float> d(-20000.0f, 20000.0f);
    std::vector<float> q(r.N + 8, 0.0f), ref(r.N + 8, 0.0f), p(600, 0.0f);
    double e_in = 0.0;
    for (int i = 0; i < r.N; ++i) {
        q[i] = d(gen);
        ref[i] = 0.05f * q[i];
        e_in += double(q[i]) * q[i];
    }
    const auto q0 = q;
    EXPECT_FALSE(r.ch->FilterBlocks(p.data(), 9, 512, 256, q.data(), ref.data(), true));  // longer than the window
    EXPECT_FALSE(r.ch->FilterBlocks(p.data(), 8, 256, 250, q.data(), ref.data(), true));  // more rows than kept
    EXPECT_EQ(q, q0);
    ASSERT_TRUE(r.ch->FilterBlocks(p.data(), 8, 256, 128, q.data(), ref.data(), true));
    double e_out = 0.0;
    for (int i = 0; i < r.N; ++i) {
        ASSERT_TRUE(std::isfinite(q[i]));
        e_out += double(q[i]) * q[i];
    }
    EXPECT_LT(e_out, 0.01 * e_in);
}

// ---- Update and UpdateSimple ----

namespace {

int Bin8(float f, int N) { return std::min(N / 2, (static_cast<int>(f * N / kFs) + 4) / 8 * 8); }

// The range mix from the behaviour: bins below B(f1) from S, bins B(f1) .. B(f2) a ramp
// t = (k - B1 + 1) / (B2 - B1 + 1) from S to D, D above.
std::vector<float> RangeMix(const std::vector<float>& S, const std::vector<float>& D, float f1, float f2, int N) {
    auto out = D;
    const int B1 = Bin8(f1, N), B2 = std::max(Bin8(f2, N), B1);
    for (int k = 0; k <= N / 2; ++k) {
        double t;
        if (k < B1) t = 0.0;
        else if (k <= B2) t = double(k - B1 + 1) / (B2 - B1 + 1);
        else t = 1.0;
        for (int c = 0; c < 2; ++c) out[2 * k + c] = float((1.0 - t) * S[2 * k + c] + t * D[2 * k + c]);
    }
    return out;
}

}  // namespace

TEST(ClipUpdate, RangeMixFollowsItsRamp) {
    Rig r(12);
    const auto S = RandomBins(r.N, 21, 0.0f, 100.0f), D0 = RandomBins(r.N, 22, 0.0f, 100.0f);
    struct Row {
        float f1, f2;
    };
    for (const Row& row : {Row{0.0f, 0.0f}, Row{2400.0f, 4800.0f}, Row{3000.0f, 3000.0f}, Row{100.0f, 20000.0f},
                           Row{30000.0f, 40000.0f}}) {
        SCOPED_TRACE(testing::Message() << row.f1 << " .. " << row.f2);
        const auto want = RangeMix(S, D0, row.f1, row.f2, r.N);
        auto D = D0, Sc = S;
        r.ch->Update(false, Sc.data(), D.data(), true, row.f1, row.f2, 0.0f, 0.0f);
        for (int i = 0; i < r.N + 2; ++i) ASSERT_NEAR(D[i], want[i], 1e-4f) << i;
        EXPECT_EQ(Sc, S);
        auto D2 = D0;
        r.ch->UpdateSimple(false, S.data(), D2.data(), row.f1, row.f2);
        for (int i = 0; i < r.N + 2; ++i) ASSERT_NEAR(D2[i], want[i], 1e-4f) << i;
        if (row.f1 == 0.0f && row.f2 == 0.0f) {
            EXPECT_EQ(D2, D0);
        }
    }
}

// With the extra band: bins D3 .. D4 - 1 fade from D towards S (t = (k - D3) / (D4 - D3 + 1)),
// the write-back copies D's bins below D4 into S, S fills the bins from D4 up to B(f1).
TEST(ClipUpdate, ExtraBandFadesAndWritesBack) {
    Rig r(12);
    const auto S0 = RandomBins(r.N, 23, 0.0f, 100.0f), D0 = RandomBins(r.N, 24, 0.0f, 100.0f);
    r.ch->update_bass_band = true;
    const float f3 = 100.0f, f4 = 150.0f, f1 = 2400.0f, f2 = 4800.0f;
    const int D3 = static_cast<int>(f3 * r.N / kFs), D4 = static_cast<int>(f4 * r.N / kFs);
    for (bool wb : {false, true}) {
        SCOPED_TRACE(wb);
        auto S = S0, D = D0;
        r.ch->Update(false, S.data(), D.data(), wb, f1, f2, f3, f4);
        auto mixed = D0;
        for (int k = D3; k < D4; ++k) {
            const double t = double(k - D3) / (D4 - D3 + 1);
            for (int c = 0; c < 2; ++c) mixed[2 * k + c] = float(t * S0[2 * k + c] + (1 - t) * D0[2 * k + c]);
        }
        for (int k = 0; k < D4; ++k) {
            for (int c = 0; c < 2; ++c) {
                ASSERT_NEAR(D[2 * k + c], mixed[2 * k + c], 1e-4f) << k;
                ASSERT_EQ(S[2 * k + c], wb ? D[2 * k + c] : S0[2 * k + c]) << k;
            }
        }
        const auto ramp = RangeMix(S0, D0, f1, f2, r.N);
        for (int i = 2 * D4; i < r.N + 2; ++i) ASSERT_NEAR(D[i], ramp[i], 1e-4f) << i;
    }
}

// The smoothing mix: a silent processed band keeps the source, loud source highs keep the
// processed bins at the top, the source stays below 5.5 kHz, the weight moves without jumps, and
// the floor follows the frame size of each call, not of the first call.
TEST(ClipUpdate, SmoothingMixKeepsTheSourceWhereTheHighsAreQuiet) {
    Rig big(12), small(11);
    for (Rig* r : {&big, &small}) {
        SCOPED_TRACE(r->N);
        const int H = r->N / 2;
        // Loud source bins from 0.7 of the band up, quiet ones below: the mix weight rises from 0
        // to 1 within a group or two there.
        auto S = RandomBins(r->N, 31, 500.0f, 1000.0f);
        for (int k = 0; k < H * 7 / 10; ++k) {
            S[2 * k] *= 0.02f;
            S[2 * k + 1] *= 0.02f;
        }
        // Silent processed highs: the source everywhere.
        auto D = S;
        for (int i = 0; i < r->N + 2; ++i) D[i] = 0.0f;
        r->ch->UpdateSimple(true, S.data(), D.data(), 0.0f, 0.0f);
        for (int i = 0; i < r->N + 2; ++i) ASSERT_EQ(D[i], S[i]) << i;
        // Processed = half the source: the top keeps it, the bottom takes the source.
        auto D2 = S;
        for (float& v : D2) v *= 0.5f;
        r->ch->UpdateSimple(true, S.data(), D2.data(), 0.0f, 0.0f);
        std::vector<double> t(H + 1);
        for (int k = 0; k <= H; ++k) {
            const double s = S[2 * k], d = 0.5 * S[2 * k];
            t[k] = std::fabs(s - d) > 0.5 ? (D2[2 * k] - s) / (d - s) : t[std::max(k - 1, 0)];
        }
        EXPECT_NEAR(t[H - 4], 1.0, 1e-3);
        for (int k = 0; k < H / 16; ++k) ASSERT_NEAR(t[k], 0.0, 1e-4) << k;
        // Between group centres the weight moves by at most a whole step over a group of bins.
        const int G = 16 >> (12 - r->ch->fft_order);
        for (int k = 1; k <= H; ++k) ASSERT_LE(std::fabs(t[k] - t[k - 1]), 1.05 / G) << k;
    }
    // Update's smoothing branch is the same mix; a 4,096 call before a 2,048 one changes nothing.
    Rig fresh(11);
    const auto S = RandomBins(2048, 33, 0.0f, 1000.0f);
    auto Da = RandomBins(2048, 34, 0.0f, 300.0f), Db = Da;
    auto Sa = S;
    fresh.ch->Update(true, Sa.data(), Da.data(), false, 0.0f, 0.0f, 0.0f, 0.0f);
    small.ch->UpdateSimple(true, S.data(), Db.data(), 0.0f, 0.0f);
    EXPECT_EQ(Da, Db);
}

// ---- Envelope and EnvelopeStep ----

namespace {

// Per-sample bound of the step from the thresholds: 0 .. 11 at T[0], 12 .. 36 from T[0] to T[1],
// groups of 25 from 37 between consecutive thresholds, the tail at the last one used.
std::vector<float> StepBounds(const Clip1Ch& c, int N) {
    const float* T = c.envelope_thresholds;
    std::vector<float> b(N);
    const int groups = N / 25 - 3;
    for (int i = 0; i < N; ++i) {
        float v;
        if (N < 100 || i < 12) v = T[0];
        else if (i < 37) v = T[0] + (T[1] - T[0]) * float(i - 12) / 25.0f;
        else if (i < 37 + 25 * groups) {
            const int g = (i - 37) / 25, k = (i - 37) % 25;
            v = T[g + 1] + (T[g + 2] - T[g + 1]) * float(k) / 25.0f;
        } else {
            v = T[groups + 1];
        }
        b[i] = v * c.frame_window[i];
    }
    return b;
}

}  // namespace

TEST(ClipEnvelopeStep, ClampsEverySampleIncludingTheGapAndTheTail) {
    for (int order : {6, 12}) {
        Rig r(order);
        SCOPED_TRACE(r.N);
        for (int j = 0; j < Clip1Ch::kEnvelopeBlocks; ++j) r.ch->envelope_thresholds[j] = 1000.0f + 37.0f * (j % 7);
        std::vector<float> y(r.N, 1e6f);
        for (int i = 1; i < r.N; i += 2) y[i] = -1e6f;
        r.ch->EnvelopeStep(y.data());
        const auto b = StepBounds(*r.ch, r.N);
        for (int i = 0; i < r.N; ++i) ASSERT_NEAR(std::fabs(y[i]), b[i], 1e-3f * b[i] + 1e-6f) << i;
    }
}

// A frame whose v stays at its usual ratio to q gets 65,536 everywhere; a burst where v rises to
// q's level is clipped, each clipped block at the largest multiple of 128 whose clipped 50-sample
// energy stays within the block's target (a brute-force search), and every sample of y ends
// within the interpolated thresholds.
TEST(ClipEnvelope, BlockThresholdsMatchABruteForceSearch) {
    Rig r(12);
    const int N = r.N;
    std::mt19937 gen(41);
    std::normal_distribution<float> d(0.0f, 6000.0f);
    std::vector<float> q(N), v(N), X(N + 8);
    for (int i = 0; i < N; ++i) q[i] = d(gen) * r.ch->frame_window[i];
    for (int i = 0; i < N; ++i) v[i] = 0.5f * q[i];
    auto y = v;
    r.ch->Envelope(v.data(), X.data(), q.data(), v.data(), y.data());
    for (int j = 0; j < r.ch->envelope_blocks; ++j) ASSERT_EQ(r.ch->envelope_thresholds[j], 65536.0f) << j;
    EXPECT_EQ(y, v);

    for (int i = 1500; i < 2000; ++i) v[i] = q[i];
    y = v;
    r.ch->Envelope(v.data(), X.data(), q.data(), v.data(), y.data());
    int clipped = 0;
    for (int j = 0; j < r.ch->envelope_blocks; ++j) {
        const float T = r.ch->envelope_thresholds[j];
        if (T == 65536.0f) continue;
        ++clipped;
        const double o = r.ch->envelope_target[j];
        double best = 0.0;
        for (int S = 0; S <= 65536; S += 128) {
            double e = 0.0;
            for (int i = 25 * j; i < 25 * j + 50; ++i) {
                const double a = std::fabs(double(v[i]) * r.ch->window_inverse[i]);
                e += std::min(a, double(S)) * std::min(a, double(S));
            }
            if (e <= o * o) best = S;
        }
        EXPECT_NEAR(T, best, 128.0) << j;
        EXPECT_GE(j, 1500 / 25 - 4) << j;
        EXPECT_LE(j, 2000 / 25 + 2) << j;
    }
    EXPECT_GT(clipped, 5);
    const auto b = StepBounds(*r.ch, N);
    for (int i = 0; i < N; ++i) ASSERT_LE(std::fabs(y[i]), b[i] * 1.0001f + 1e-6f) << i;
}

// ---- HighBand ----

// At 48 kHz and N = 4,096 the merge takes B below bin 70, the quieter of B and Cc up to bin 383
// and A from bin 384 (offset -1 keeps every candidate as it is); peak holds record |Z| before.
TEST(ClipHighBand, MergesTheThreeBandsAt800And4500Hz) {
    Rig r(12);
    const int H = r.N / 2;
    std::vector<float> A(r.N + 8), B(r.N + 8), Cc(r.N + 8), Z(r.N + 8);
    for (int k = 0; k <= H; ++k) {
        A[2 * k] = 1.0f;
        B[2 * k] = k % 2 ? 2.0f : 5.0f;
        Cc[2 * k] = k % 2 ? 3.0f : 4.0f;
        Z[2 * k] = 10.0f;
    }
    r.ch->merge_scale = 0.0f;
    r.ch->merge_offset = -1.0f;
    r.ch->HighBand(A.data(), B.data(), Cc.data(), Z.data(), r.N, 0.0f);
    for (int k = 0; k <= H; ++k) {
        float want;
        if (k < 70) want = k % 2 ? 2.0f : 5.0f;
        else if (k < 384) want = k % 2 ? 2.0f : 4.0f;
        else want = 1.0f;
        ASSERT_EQ(Z[2 * k], want) << k;
        ASSERT_NEAR(r.ch->peak_output[k], 10.0f, 1e-5f);
        ASSERT_NEAR(r.ch->peak_reduction[k], 10.0f - want, 1e-5f);
    }
    EXPECT_TRUE(r.ch->peaks_updated);
}

// The blend of a candidate with Z from the behaviour (s1 = 0: full concentration weight): a bin
// keeps the candidate by the share of Z's excess over max(|candidate|, peak floor) in the largest
// excess; elsewhere Z comes back.
TEST(ClipHighBand, BlendKeepsTheCandidateWhereZExceedsThePeakFloor) {
    Rig r(12);
    const int H = r.N / 2;
    auto Z = RandomBins(r.N, 51, 100.0f, 400.0f);
    std::vector<float> A(r.N + 8, 0.0f), B(r.N + 8, 0.0f), Cc(r.N + 8, 0.0f);
    for (int k = 0; k <= H; ++k) {
        // A: Z scaled to 0.3 with a few loud bins of Z left over the floor.
        for (int c = 0; c < 2; ++c) B[2 * k + c] = Cc[2 * k + c] = 1e6f * (c == 0);
        if (k % 50 == 7) {
            Z[2 * k] *= 20.0f;
            Z[2 * k + 1] *= 20.0f;
        }
        for (int c = 0; c < 2; ++c) A[2 * k + c] = 0.3f * Z[2 * k + c];
    }
    r.ch->merge_scale = 0.0f;
    r.ch->merge_offset = 0.0f;
    auto mag = [](const std::vector<float>& V, int k) {
        return (k == 0 ? 0.5 : 1.0) * std::hypot(double(V[2 * k]), double(V[2 * k + 1])) + 1e-8;
    };
    double e = 1.0, dmax = 1.0;
    for (int k = 0; k <= H; ++k) {
        e = std::max(e, mag(A, k));
        dmax = std::max(dmax, mag(Z, k) - mag(A, k));
    }
    const double fl = std::max(e, H * 0.0);
    std::vector<float> want(r.N + 2);
    for (int k = 0; k <= H; ++k) {
        const double t = std::max(mag(Z, k) - std::max(mag(A, k), fl), 0.0) / dmax;
        for (int c = 0; c < 2; ++c) want[2 * k + c] = float(Z[2 * k + c] * (1 - t) + A[2 * k + c] * t);
    }
    const auto Z0 = Z;
    r.ch->HighBand(A.data(), B.data(), Cc.data(), Z.data(), r.N, 0.0f);
    int kept = 0;
    for (int k = 384; k <= H; ++k) {
        ASSERT_NEAR(Z[2 * k], want[2 * k], 1e-3f * std::fabs(Z0[2 * k]) + 1e-3f) << k;
        if (std::fabs(Z[2 * k] - Z0[2 * k]) > 1.0f) ++kept;
    }
    EXPECT_GT(kept, 0);
}

// ---- Smooth (the floor fill of a magnitude row) ----

TEST(ClipSmooth, LeavesQuietHighsAndOtherSizesAloneAndNeverLowersABin) {
    Rig r(12);
    r.ch->gap_fill_short = 2.0f;
    r.ch->gap_fill_long = 2.0f;
    struct Row {
        int bins;
        float highs;  // magnitude of the bins above 8 kHz
        bool changes;
    };
    for (const Row& row : {Row{128, 20000.0f, true}, Row{512, 20000.0f, true}, Row{2048, 20000.0f, true},
                           Row{256, 20000.0f, false}, Row{1024, 20000.0f, false}, Row{2048, 5000.0f, false},
                           Row{512, 4000.0f, false}}) {
        SCOPED_TRACE(testing::Message() << row.bins << " bins, highs " << row.highs);
        std::mt19937 gen(row.bins);
        std::uniform_real_distribution<float> quiet(10.0f, 200.0f);
        const int e = (static_cast<int>(8000.0f / kFs * row.bins) + 7) / 8 * 8;
        std::vector<float> v(2 * row.bins + 2);
        for (int k = 0; k <= row.bins; ++k) {
            const float m = k % 5 == 0 ? quiet(gen) : (k >= e ? row.highs : 30000.0f);
            v[2 * k] = v[2 * k + 1] = m;
        }
        const auto before = v;
        r.ch->Smooth(row.bins / 32, row.bins, v.data(), 1.0f);
        bool changed = false;
        for (int k = 0; k <= row.bins; ++k) {
            ASSERT_GE(v[2 * k], before[2 * k]) << k;
            changed |= v[2 * k] != before[2 * k];
        }
        EXPECT_EQ(changed, row.changes);
    }
}
