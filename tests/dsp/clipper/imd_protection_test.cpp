// The channel's bass intermodulation protection and the pieces it is built from (band excess
// sums, low-pass taper, bass clip), the gap stages' threshold update in the clip iterations, and
// the column step with the protection on, on real frames through the shared transform table. The
// job-thread run with the protection on is in clip_column_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/clip_channel_rig.h"

namespace {

constexpr float kFs = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

struct ImdRig : cliptest::ChannelRig {
    std::vector<float> correction, scratch;

    explicit ImdRig(int order) : ChannelRig(order) {
        EXPECT_TRUE(ok);
        LendBassBuffers();
        correction.assign(N + 8, 0.0f);
        scratch.assign(4224, 0.0f);
        ch->imd_correction = correction.data();
        ch->strictness = 6;
        ch->bass_distortion = ch->mids_distortion = ch->highs_distortion = 0.0f;
        ch->harmonic_spread = 0.0f;
        ch->use_tilt = ch->use_bin_curve = ch->smooth_highs_early = false;
        // No gap stages; the bass reduction for the highs' sake from 150 Hz.
        ch->gap_stages = ch->gap_lead_stages = ch->gap_bass_stages = 0;
        ch->imd_start_freq = 150.0f;
    }
    std::vector<float> Tones(std::initializer_list<std::pair<float, float>> tones) const {
        std::vector<float> x(N, 0.0f);
        for (auto [hz, amp] : tones)
            for (int i = 0; i < N; ++i) x[i] += amp * float(std::sin(2 * kPi * hz * i / kFs)) * ch->frame_window[i];
        return x;
    }
    std::vector<float> Bins(const std::vector<float>& y) const {
        std::vector<float> buf(N + 8, 0.0f);
        std::copy(y.begin(), y.begin() + N, buf.begin());
        fft_forward_inplace(fft_specs[ch->fft_order - 1], buf.data(), nullptr);
        return buf;
    }
};

float Mag(const std::vector<float>& X, int k) { return std::hypot(X[2 * k], X[2 * k + 1]); }

}  // namespace

// ---- band_excess_sums ----

TEST(BandExcessSums, SumsMagnitudesAndExcessesOverTheRange) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    std::vector<float> R(80), X1(80), X2(80);
    for (auto* v : {&R, &X1, &X2})
        for (float& x : *v) x = d(gen);
    struct Row {
        int first, end;
    };
    for (const Row& row : {Row{0, 8}, Row{2, 30}, Row{10, 10}, Row{0, 38}}) {
        SCOPED_TRACE(testing::Message() << row.first << " .. " << row.end);
        double want[5] = {1, 1, 1, 1, 1};
        for (int k = row.first; k < row.end; ++k) {
            const double r = std::hypot(R[2 * k], R[2 * k + 1]), a = std::hypot(X1[2 * k], X1[2 * k + 1]),
                         b = std::hypot(X2[2 * k], X2[2 * k + 1]);
            want[0] += r;
            want[1] += a;
            want[2] += b;
            want[3] += std::max(a - r, 0.0);
            want[4] += std::max(b - r, 0.0);
        }
        float plain[5] = {1, 1, 1, 1, 1}, wide[5] = {1, 1, 1, 1, 1};
        band_excess_sums(row.first, row.end, R.data(), X1.data(), X2.data(), plain);
        band_excess_sums_vec(row.first, row.end, R.data(), X1.data(), X2.data(), wide);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(plain[i], want[i], 1e-4 * want[i]) << i;
            // The four-wide magnitudes are 1 / rsqrt through two raw estimates (each within
            // 1.5 x 2^-12): a magnitude sum within twice that of itself, an excess sum within
            // twice that of the magnitudes it is taken from.
            const double from = i < 3 ? want[i] : want[0] + want[i - 2];
            EXPECT_NEAR(wide[i], want[i], 2.0 * (1.5 / 4096.0) * from + 1e-4 * want[i]) << i;
        }
    }
    // The four-wide member works on whole pairs: an odd end drops the last bin.
    float wide[5] = {0, 0, 0, 0, 0}, even[5] = {0, 0, 0, 0, 0};
    band_excess_sums_vec(0, 9, R.data(), X1.data(), X2.data(), wide);
    band_excess_sums_vec(0, 8, R.data(), X1.data(), X2.data(), even);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(wide[i], even[i]);
}

// ---- clipped_differences ----

TEST(ClippedDifferences, BassMakesTheHighsClipAndTheFourWideMemberGivesTheSameBits) {
    // Rows: bass A, low band B, mids M, highs H, threshold t; what clipping leaves of the highs
    // with the bass (D) and without it (K).
    struct Row {
        float a, b, m, h, t, d, k;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 0.0f, 1000.0f, 1.0f, 1000.0f, 1000.0f},          // nothing clips
        {30000.0f, 0.0f, 0.0f, 10000.0f, 1.0f, 2768.0f, 10000.0f},    // the bass leaves 2,768
        {-30000.0f, 0.0f, 0.0f, -10000.0f, 1.0f, -2768.0f, -10000.0f},
        {40000.0f, 0.0f, 0.0f, 5000.0f, 1.0f, 0.0f, 5000.0f},         // already clipped: nothing left
        {0.0f, 0.0f, 0.0f, 50000.0f, 0.5f, 16384.0f, 16384.0f},       // the threshold follows t
        {20000.0f, 1000.0f, 2000.0f, 1000.0f, 0.0f, 0.0f, 0.0f},      // t = 0 clips everything
    };
    const int n = int(std::size(rows));
    std::vector<float> A(n), B(n), M(n), H(n), t(n), D(n), K(n);
    for (int i = 0; i < n; ++i) {
        A[i] = rows[i].a, B[i] = rows[i].b, M[i] = rows[i].m, H[i] = rows[i].h, t[i] = rows[i].t;
    }
    clipped_differences(n, A.data(), B.data(), M.data(), H.data(), t.data(), D.data(), K.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(D[i], rows[i].d) << "row " << i;
        EXPECT_EQ(K[i], rows[i].k) << "row " << i;
    }

    // Random frames with exact threshold hits, zero thresholds, a value that is not a number and
    // lengths that leave a tail: both members agree bit for bit.
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> level(-40000.0f, 40000.0f), share(0.0f, 1.0f);
    for (int len : {4096, 1027, 3}) {
        SCOPED_TRACE(len);
        std::vector<float> a(len), b(len), m(len), h(len), w(len), d1(len), k1(len), d2(len), k2(len);
        for (int i = 0; i < len; ++i) {
            a[i] = level(gen), b[i] = 0.1f * level(gen), m[i] = 0.3f * level(gen), h[i] = 0.2f * level(gen);
            w[i] = i % 17 == 0 ? 0.0f : share(gen);
            if (i % 13 == 0) h[i] = 32768.0f * w[i] - (a[i] + b[i] + m[i]);  // the sum lands on the bound
        }
        a[len / 2] = std::nanf("");
        clipped_differences(len, a.data(), b.data(), m.data(), h.data(), w.data(), d1.data(), k1.data());
        clipped_differences_vec(len, a.data(), b.data(), m.data(), h.data(), w.data(), d2.data(), k2.data());
        for (int i = 0; i < len; ++i) {
            ASSERT_EQ(std::memcmp(&d1[i], &d2[i], sizeof(float)), 0) << "D at " << i << ": " << d1[i] << " " << d2[i];
            ASSERT_EQ(std::memcmp(&k1[i], &k2[i], sizeof(float)), 0) << "K at " << i << ": " << k1[i] << " " << k2[i];
        }
        // The two halves with the same clamp between them, plain and four-wide, give the same bits.
        for (int vec = 0; vec < 2; ++vec) {
            SCOPED_TRACE(vec ? "four-wide halves" : "plain halves");
            std::vector<float> d3(len), k3(len);
            (vec ? band_totals_vec : band_totals)(len, a.data(), b.data(), m.data(), h.data(), d3.data(), k3.data());
            for (int i = 0; i < len; ++i) {
                const float cl = 32768.0f * w[i];
                d3[i] = std::clamp(d3[i], -cl, cl);
                k3[i] = std::clamp(k3[i], -cl, cl);
            }
            (vec ? clamped_band_differences_vec : clamped_band_differences)(len, a.data(), b.data(), m.data(),
                                                                            w.data(), d3.data(), k3.data());
            for (int i = 0; i < len; ++i) {
                ASSERT_EQ(std::memcmp(&d1[i], &d3[i], sizeof(float)), 0) << "D at " << i << ": " << d1[i] << " " << d3[i];
                ASSERT_EQ(std::memcmp(&k1[i], &k3[i], sizeof(float)), 0) << "K at " << i << ": " << k1[i] << " " << k3[i];
            }
        }
    }
}

// ---- LowPassTaper ----

// Bins below bin(start) pass, bins from there to bin(stop) - 1 fall as h^2 with h = 1 - m / (e - g + 1),
// bins from bin(stop) are zero.
TEST(LowPassTaper, PassesTapersAndClearsByBin) {
    ImdRig r(10);
    std::mt19937 gen(7);
    std::normal_distribution<float> d(0.0f, 5000.0f);
    std::vector<float> x(r.N), out(r.N + 8);
    for (float& v : x) v = d(gen);
    const auto X = r.Bins(x);
    struct Row {
        float start, stop;
    };
    for (const Row& row : {Row{1000.0f, 3000.0f}, Row{0.0f, 500.0f}, Row{5000.0f, -1.0f}}) {
        SCOPED_TRACE(testing::Message() << row.start << " .. " << row.stop);
        r.ch->LowPassTaper(x.data(), out.data(), row.start, row.stop);
        const auto Y = r.Bins(out);
        const int g = int(row.start * r.N / kFs), e = row.stop < 0 ? r.N / 2 : int(row.stop * r.N / kFs);
        for (int k = 0; k <= r.N / 2; ++k) {
            double gain = 1.0;
            if (k >= e) gain = 0.0;
            else if (k >= g) gain = std::pow(1.0 - double(k - g) / (e - g + 1), 2.0);
            ASSERT_NEAR(Mag(Y, k), gain * Mag(X, k), 1e-3 * Mag(X, k) + 0.5) << k;
        }
    }
}

// ---- ClipBass ----

// The low band of the frame (the mask or the squared taper) is clipped to L x 32768 x the frame's
// threshold; what lies above stays as it was.
TEST(ClipBass, HoldsTheLowBandToItsLevelAndKeepsTheRest) {
    for (bool squared : {false, true}) {
        SCOPED_TRACE(squared ? "squared taper" : "mask");
        ImdRig r(10);
        auto p = r.Tones({{70.0f, 60000.0f}, {3000.0f, 8000.0f}});
        std::vector<float> q(r.N + 8), low(r.N + 8);
        // The split the clip works on, from the same routines.
        if (squared) {
            r.ch->LowPassTaper(p.data(), low.data(), 150.0f, 300.0f);
        } else {
            std::copy(p.begin(), p.end(), low.begin());
            fft_forward_inplace(fft_specs[9], low.data(), nullptr);
            r.ch->CurveA(low.data(), 0.0f, 0.0f, 150.0f, 300.0f);
            fft_inverse_inplace(fft_specs[9], low.data(), nullptr);
        }
        const auto p0 = p;
        p.resize(r.N + 8);
        r.ch->ClipBass(p.data(), q.data(), 2, 150.0f, 300.0f, 0.5f, squared);
        double clipped = 0.0;
        for (int i = 0; i < r.N; ++i) {
            const float bound = 0.5f * 32768.0f * r.ch->frame_window[i];
            const float bass = p[i] - (p0[i] - low[i]);
            ASSERT_LE(std::fabs(bass), bound * 1.0001f + 0.05f) << i;
            clipped = std::max(clipped, double(std::fabs(low[i])) - bound);
        }
        EXPECT_GT(clipped, 1000.0);  // the test signal does reach the clip
    }
}

// ---- ImdProtection ----

// bass_only clips the bass bands and passes everything above 1 kHz within -60 dB of the input.
TEST(ImdProtection, BassOnlyPassesTheHighsUnchanged) {
    ImdRig r(12);
    r.ch->imd_protection = true;
    r.ch->bass_only = true;
    const auto x = r.Tones({{60.0f, 70000.0f}, {2500.0f, 6000.0f}, {7000.0f, 4000.0f}});
    std::vector<float> y(r.N, 0.0f);
    r.ch->ColumnStep(r.scratch.data(), x.data(), x.data(), y.data(), false);
    const auto X = r.Bins(x), Y = r.Bins(y);
    float top = 0.0f;
    for (int k = 0; k <= r.N / 2; ++k) top = std::max(top, Mag(X, k));
    const int k1 = int(1000.0f * r.N / kFs) + 1;
    for (int k = k1; k <= r.N / 2; ++k) {
        const float dre = Y[2 * k] - X[2 * k], dim = Y[2 * k + 1] - X[2 * k + 1];
        ASSERT_LE(std::hypot(dre, dim), 1e-3f * top) << k;
    }
    // The bass itself was clipped.
    const int b60 = int(60.0f * r.N / kFs + 0.5f);
    EXPECT_LT(Mag(Y, b60), 0.9f * Mag(X, b60));
}

// 60 Hz at +6 dB with 7 kHz at a quarter of its level: the intermodulation products at
// 7 kHz +- k 60 Hz (k = 1 .. 4) fall as more of the estimate's bass part is removed (strength 0,
// 1, 4) and as the bass gets more clipping passes. Without the stage the clip keeps only about
// 7 % of the 7 kHz tone, so their energy alone is lower there; against the tone that carries
// them they are lower with the stage (the block's settled run: ClipImdProtection in
// clip_process_test.cpp).
TEST(ImdProtection, RemovingTheEstimatesBassPartLowersTheSidebands) {
    // The products are what is left at 7 kHz +- k 60 Hz once the 7 kHz tone itself, with the skirt
    // the frame window gives it, is taken out at the output's gain and phase for it.
    struct Products {
        double energy, tone_gain2;  // the products' energy and the tone's power gain
    };
    auto products = [](bool on, int gap, int reps, float strength = 1.0f, int breps = 2, bool smooth = false) {
        ImdRig r(12);
        r.ch->imd_strength = strength;
        r.ch->bass_reps = breps;
        r.ch->voice_vibrations = smooth;
        r.ch->imd_protection = on;
        r.ch->gap_method = gap;
        r.ch->highs_protection_reps = reps;
        r.ch->lowband_passes = 1;
        const float a = 2.0f * 32768.0f;
        const auto x = r.Tones({{60.0f, a}, {7000.0f, a / 4.0f}});
        const auto tone = r.Bins(r.Tones({{7000.0f, a / 4.0f}}));
        std::vector<float> y(r.N, 0.0f);
        r.ch->ColumnStep(r.scratch.data(), x.data(), x.data(), y.data(), false);
        const auto Y = r.Bins(y);
        const int c = int(std::lround(7000.0 * r.N / kFs));
        // Complex gain of the tone: Y_c / T_c.
        const double tr = tone[2 * c], ti = tone[2 * c + 1], den = tr * tr + ti * ti;
        const double gr = (Y[2 * c] * tr + Y[2 * c + 1] * ti) / den, gi = (Y[2 * c + 1] * tr - Y[2 * c] * ti) / den;
        double e = 0.0;
        for (int k = 1; k <= 4; ++k)
            for (int sgn : {-1, 1}) {
                const int b = int(std::lround((7000.0 + sgn * 60.0 * k) * r.N / kFs));
                const double re = Y[2 * b] - (gr * tone[2 * b] - gi * tone[2 * b + 1]);
                const double im = Y[2 * b + 1] - (gr * tone[2 * b + 1] + gi * tone[2 * b]);
                e += re * re + im * im;
            }
        return Products{e, gr * gr + gi * gi};
    };
    auto sidebands = [&](bool on, int gap, int reps, float strength = 1.0f, int breps = 2) {
        return products(on, gap, reps, strength, breps).energy;
    };
    const double none = sidebands(true, 0, 0, 0.0f, 2), one = sidebands(true, 0, 0, 1.0f, 2),
                 four = sidebands(true, 0, 0, 4.0f, 2);
    EXPECT_LT(one, 0.95 * none);
    EXPECT_LT(four, 0.5 * one);
    EXPECT_LT(sidebands(true, 0, 0, 1.0f, 3), sidebands(true, 0, 0, 1.0f, 0));
    // Against the column step without the stage: the tone is kept, and the products against it
    // are lower.
    const Products off = products(false, 0, 0), with = products(true, 0, 0);
    EXPECT_GT(with.tone_gain2, 10.0 * off.tone_gain2);
    EXPECT_LT(with.energy / with.tone_gain2, off.energy / off.tone_gain2);
    RecordProperty("ratio_to_off", std::to_string(one / off.energy));
    RecordProperty("ratio_to_off_against_the_tone",
                   std::to_string((with.energy / with.tone_gain2) / (off.energy / off.tone_gain2)));
}

// Bass above full scale with the voice-vibration factor on: the mids level of the factor stays
// above 0 (a level at or below 0 would turn the clipped mids into a constant), and every result
// stays finite.
TEST(ImdProtection, BassAboveFullScaleKeepsTheMidsFactorFinite) {
    ImdRig r(11);
    r.ch->imd_protection = true;
    r.ch->voice_vibrations = true;
    r.ch->gain_mid = 0.8f;
    const auto x = r.Tones({{50.0f, 4.0f * 32768.0f}, {2000.0f, 20000.0f}});
    std::vector<float> y(r.N, 0.0f);
    r.ch->ColumnStep(r.scratch.data(), x.data(), x.data(), y.data(), false);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(r.ch->gain_mid));
    EXPECT_GE(r.ch->gain_mid, 0.8f);
    EXPECT_LE(r.ch->gain_mid, 1.0f);
    EXPECT_GE(r.ch->imd_carry->mids_factor_prev, 0.5f);
    EXPECT_LE(r.ch->imd_carry->mids_factor_prev, 1.0f);
}

// ---- Gap stages' threshold update ----

// Two gap stages and no regular iteration: after the last stage's update the bins below its lower
// edge (2,400 Hz with method 0) are those of the frame that entered the iterations.
TEST(ClipIterationsGapUpdate, BinsBelowTheLowerEdgeReturnToTheEnteringFrame) {
    ImdRig r(10);
    r.ch->gap_stages = 2;
    r.ch->gap_method = 0;
    r.ch->block_rows = r.ch->long_rows = 0;
    for (float& b : r.ch->bin_limit) b = 20.0f;  // the shaping changes every bin
    const auto x = r.Tones({{300.0f, 50000.0f}, {1000.0f, 40000.0f}, {6000.0f, 30000.0f}});
    std::copy(x.begin(), x.end(), r.ch->work_buffers[0]);
    const int b = r.ch->ClipIterations(r.scratch.data(), false, 0, 0, 0, 0.0f, 0, 0, true);
    std::vector<float> y(r.ch->work_buffers[b], r.ch->work_buffers[b] + r.N);
    const auto X = r.Bins(x), Y = r.Bins(y);
    const int lower = (int(2400.0f * r.N / kFs) + 4) / 8 * 8, upper = (int(4800.0f * r.N / kFs) + 4) / 8 * 8;
    for (int k = 0; k < lower; ++k) {
        ASSERT_NEAR(Y[2 * k], X[2 * k], 1e-3f * Mag(X, k) + 0.5f) << k;
        ASSERT_NEAR(Y[2 * k + 1], X[2 * k + 1], 1e-3f * Mag(X, k) + 0.5f) << k;
    }
    // Above the upper edge the shaped result stays (held to the bound).
    for (int k = upper + 1; k <= r.N / 2; ++k) ASSERT_LE(Mag(Y, k), 20.0f * 1.01f + 2.0f) << k;  // round-off of the loud low bins
}

// ---- Pre-limiter ----

// The pre-limiter's edge rows: its monitor output comes back with result 1, and with the
// protection set to run after it, the protection does not run (its correction buffer stays
// clear); the band merge
// over the whole frame (bands >= order) and in blocks of 512 (bands 9) both give a finite frame
// below the input's peak; the difference output is the monitor output minus the input.
TEST(PreLimiter, MonitorDifferenceAndBandMergeRows) {
    struct Row {
        const char* name;
        int bands;
        bool imd, after_imd;
    };
    std::vector<std::vector<float>> monitors;
    for (const Row& row : {Row{"whole frame, protection after", 12, true, false},
                           Row{"blocks of 512", 9, false, false}, Row{"protection first", 12, true, true}}) {
        SCOPED_TRACE(row.name);
        ImdRig r(12);
        r.ch->prelimiter_on = true;
        r.ch->prelimiter_monitor = true;
        r.ch->prelimiter_bands = row.bands;
        r.ch->prelimiter_level = 0.5f;
        r.ch->imd_protection = row.imd;
        r.ch->prelimiter_after_imd = row.after_imd;
        r.ch->gap_method = 1;
        const auto x = r.Tones({{100.0f, 30000.0f}, {2000.0f, 30000.0f}, {9000.0f, 20000.0f}});
        std::vector<float> y(r.N, 0.0f);
        EXPECT_EQ(r.ch->ColumnStep(r.scratch.data(), x.data(), x.data(), y.data(), false), 1);
        float peak_in = 0.0f, peak_out = 0.0f;
        for (int i = 0; i < r.N; ++i) {
            ASSERT_TRUE(std::isfinite(y[i])) << i;
            peak_in = std::max(peak_in, std::fabs(x[i]));
            peak_out = std::max(peak_out, std::fabs(y[i]));
        }
        EXPECT_LT(peak_out, 0.9f * peak_in);
        const bool corrected = std::any_of(r.correction.begin(), r.correction.end(), [](float v) { return v != 0.0f; });
        EXPECT_EQ(corrected, row.imd && row.after_imd);
        monitors.push_back(y);

        // The difference output of the same frame.
        ImdRig d(12);
        d.ch->prelimiter_on = true;
        d.ch->prelimiter_diff = true;
        d.ch->prelimiter_bands = row.bands;
        d.ch->prelimiter_level = 0.5f;
        d.ch->imd_protection = row.imd;
        d.ch->prelimiter_after_imd = row.after_imd;
        d.ch->gap_method = 1;
        std::vector<float> z(r.N, 0.0f);
        EXPECT_EQ(d.ch->ColumnStep(d.scratch.data(), x.data(), x.data(), z.data(), false), 1);
        if (!row.after_imd) {
            for (int i = 0; i < r.N; ++i) ASSERT_NEAR(y[i] - z[i], x[i], 0.05f) << i;
        }
    }
    EXPECT_NE(monitors[0], monitors[1]);
    // Without monitor or difference the step goes on to the clip iterations.
    ImdRig r(10);
    r.ch->prelimiter_on = true;
    const auto x = r.Tones({{500.0f, 50000.0f}});
    std::vector<float> y(r.N, 0.0f);
    EXPECT_EQ(r.ch->ColumnStep(r.scratch.data(), x.data(), x.data(), y.data(), false), 0);
}
