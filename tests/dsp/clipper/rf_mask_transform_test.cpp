// The RF stage of the full composite transform: the emission mask and the analysis tables, the
// FM phase step's clamp, the FM synthesis against a numpy FM modulator, the transfer curve, the
// stage schedule, and the tables that only the poster (or a whole frame) builds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "dsp/clipper/rf_analysis.h"
#include "support/clip_channel_rig.h"
#include "support/composite_rig.h"
#include "support/test_support.h"

namespace {

using cliptest::CompositeRig;
using cliptest::FftTables;
using cliptest::Pair;

TEST(Clip2ChRfMask, AttenuationStartsAt107500HzAndEndsAt170kHz) {
    struct Case {
        float hz, db;
    } cases[] = {{50000, -100},  {74000, -100},  {100000, -100}, {107400, -100}, {107500, 15.0f},
                 {124000, 30.0f}, {152500, 40.0f}, {160000, 40.0f}, {171000, -100}};
    for (const auto& c : cases) EXPECT_NEAR(rf_mask_attenuation(c.hz, 40.0f), c.db, 0.01f) << c.hz;
    EXPECT_NEAR(rf_mask_attenuation(160000, 35.0f), 35.0f, 1e-6f);
}

// Per window length: the weight of every bin nearer than 107.5 kHz or beyond 170 kHz from the
// carrier is negligible, every limited bin lies in one of the two ranges (multiples of 8), the
// Gaussian is symmetric with its sum kept, and the tables are rebuilt only on a key change.
TEST(Clip2ChRfMask, StoreTablesFollowTheMaskForBothWindowLengths) {
    const float S4 = 192000.0f;
    for (int length : {128, 256}) {
        SCOPED_TRACE(length);
        Clip2ChRfStore s;
        ASSERT_TRUE(rf_store_prepare(s, length, S4, 0.0f, 40.0f));
        EXPECT_FALSE(rf_store_prepare(s, length, S4, 0.0f, 40.0f));
        const int bins = length / 2;
        const float binHz = S4 / (length == 128 ? 32.0f : 64.0f);
        double sum = 0.0;
        for (int i = 0; i < length; ++i) {
            EXPECT_NEAR(s.window[i], s.window[length - 1 - i], 1e-6f);
            sum += s.window[i];
        }
        EXPECT_NEAR(s.window_sum, sum, 1e-3);
        EXPECT_GT(s.window[length / 2], 0.99f);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(s.ranges[r] % 8 == 0 || s.ranges[r] == bins, true) << r;
        int limited = 0;
        for (int j = 0; j < bins; ++j) {
            const float a = std::fabs(float(j) * binHz - S4);
            const bool in = (j >= s.ranges[0] && j < s.ranges[1]) || (j >= s.ranges[2] && j < s.ranges[3]);
            if (a < 107000.0f || a > 171000.0f) {
                EXPECT_LT(s.weights[j], 1e-7f) << j;
            }
            if (s.weights[j] > 1e-7f) {
                EXPECT_TRUE(in) << j;
                ++limited;
            }
            // e = 15 dB at 107.5 kHz: the allowed bin amplitude is the carrier's (sum / 2) lowered by e.
            if (a >= 107500.0f && a <= 152500.0f) {
                const float e = rf_mask_attenuation(a, 40.0f) + (length == 128 ? 1.0f : 0.0f);
                const float allowed = std::pow(10.0f, -e / 20.0f) * s.window_sum / 2.0f;
                EXPECT_NEAR(s.weights[j] * allowed * allowed, 1.0f, 1e-3f) << j;
            }
        }
        EXPECT_GT(limited, 4);
        EXPECT_TRUE(rf_store_prepare(s, length, S4, -3.0f, 40.0f));
        EXPECT_EQ(s.builds, 2);
    }
}

// A runaway deviation (a huge or non-finite composite times the inverse window) must neither
// overflow the float-to-int conversion nor index outside the sine table.
TEST(Clip2ChRfMask, PhaseStepIsClampedAndWrapsInsideTheTable) {
    EXPECT_EQ(rf_phase_step(0.0f), 1024u);
    EXPECT_EQ(rf_phase_step(100.5f), 923u);
    EXPECT_EQ(rf_phase_step(NAN), 1024u);
    EXPECT_EQ(rf_phase_step(2000.0f) & 4095u, uint32_t(1024 - 2000) & 4095u);
    std::vector<float> sine(4096);
    for (int k = 0; k < 4096; ++k) sine[k] = float(std::sin(2.0 * M_PI * k / 4096.0));
    const float y[6] = {1e30f, -1e30f, INFINITY, -INFINITY, NAN, 3e9f};
    const float G[6] = {1e13f, 1e13f, 1.0f, 1.0f, 1.0f, 1e4f};
    std::vector<float> out(6);
    uint32_t phase = 0;
    rf_fm_synthesize(sine.data(), y, G, 6, 192000.0f, out.data(), phase);
    EXPECT_LT(phase, 4096u);
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
}

// The FM signal of a test composite (two tones, 75 kHz deviation per 4,096 units, carrier at a
// quarter of the sixteen-times rate) against an ideal FM modulator in numpy: the max-hold of the
// store's Gaussian windows agrees within 0.5 dB wherever the spectrum is within 50 dB of its peak.
TEST(Clip2ChRfMask, FmSynthesisMatchesAnFmModulator) {
    FftTables fft;
    const float S4 = 192000.0f;
    constexpr int kCount = 16384;
    std::vector<float> sine(4096), y(kCount), fm(kCount);
    for (int k = 0; k < 4096; ++k) sine[k] = float(std::sin(2.0 * M_PI * k / 4096.0));
    for (int i = 0; i < kCount; ++i)
        y[i] = float(1800.0 * std::sin(2.0 * M_PI * 1000.0 * i / (4.0 * S4)) +
                     900.0 * std::sin(2.0 * M_PI * 38000.0 * i / (4.0 * S4)) +
                     400.0 * std::sin(2.0 * M_PI * 19000.0 * i / (4.0 * S4)));
    uint32_t phase = 0;
    rf_fm_synthesize(sine.data(), y.data(), nullptr, kCount, S4, fm.data(), phase);
    Clip2ChRfStore s;
    rf_store_prepare(s, 256, S4, 0.0f, 40.0f);
    std::ostringstream py;
    py.precision(9);
    py << "import numpy as np\nfs=" << 4.0 * S4 << "\nfc=" << S4 << "\n";
    py << "y=np.array([";
    for (float v : y) py << v << ",";
    py << "])\nours=np.array([";
    for (float v : fm) py << v << ",";
    py << "])\nw=np.array([";
    for (int i = 0; i < 256; ++i) py << s.window[i] << ",";
    py << "])\n"
          "f=fc-75000.0*y/4096.0\n"
          "ph=np.concatenate(([0.0],np.cumsum(2*np.pi*f/fs)[:-1]))\n"
          "ideal=np.sin(ph)\n"
          "def hold(x):\n"
          "  m=np.zeros(129)\n"
          "  for s in range(0,len(x)-256,16):\n"
          "    m=np.maximum(m,np.abs(np.fft.rfft(x[s:s+256]*w))**2)\n"
          "  return 10*np.log10(m[:128]+1e-30)\n"
          "a=hold(ours); b=hold(ideal)\n"
          "sel=b>b.max()-50\n"
          "print(np.max(np.abs(a[sel]-b[sel]))); print(np.count_nonzero(sel))\n";
    const auto r = testsupport::python_numbers(py.str());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_LT(r[0], 0.5);
    EXPECT_GT(r[1], 20.0);  // the comparison spans a real part of the spectrum
}

// The transfer curve against a double-precision bisection of its own: the negative side
// mirrors the positive one, each entry is the 16-move bisection of its level, and a steep rise
// above the middle levels caps the whole curve at the positive side's value 32 levels before
// the rise.
TEST(Clip2ChRfMask, TransferCurveIsTheBisectionWithItsCap) {
    struct Case {
        float knee, power, level;
    } cases[] = {{1.0f, 1.0f, 1.0f}, {0.2f, 2.0f, 0.5f}, {0.05f, 4.0f, 3.0f}, {2.0f, 0.5f, 10.0f},
                 {0.01f, 6.0f, 0.2f}};
    const int R = Clip2Ch::kTransferRows;
    int capped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.knee << " " << c.power << " " << c.level);
        CompositeRig rig(10);
        rig.e->composite_settings.curve_knee = c.knee;
        rig.e->composite_settings.curve_power = c.power;
        rig.e->composite_settings.curve_level = c.level;
        const int E = 8;
        ASSERT_TRUE(rig.e->BuildTransferCurve(E));
        EXPECT_FALSE(rig.e->BuildTransferCurve(E));  // same keys: kept
        const float* t = rig.e->transfer_curve;
        // Reference: a_w, Z and Wt of the curve for E' = 8 at 48 kHz.
        const double aw = 0.3066038 / (std::pow(0.707, 8.0) + 1.0) * 48000.0;
        const double Z = c.level * 5.2083333e-6 * aw, Wt = std::pow(1.0 + c.knee, -c.power);
        std::vector<double> ref(2 * R);
        for (int i = 0; i < R; ++i) {
            const double Y = (i - 768 + 0.5) / 256.0;
            for (int side = 0; side < 2; ++side) {
                double X = side ? 0.5 : -0.5, step = 0.25;
                for (int m = 0; m < 16; ++m, step /= 2) {
                    const bool over = std::fabs(X) * std::pow(std::fabs(Y + X) / 2 + c.knee, c.power) * Wt > Z;
                    X += (X > 0 ? 1.0 : -1.0) * (over ? -step : step);
                }
                ref[2 * i + side] = X;
            }
        }
        int at = 257;
        for (int i = 258; i <= 1279; ++i)
            if (ref[2 * i + 1] - ref[2 * i - 1] > ref[2 * at + 1] - ref[2 * at - 1]) at = i;
        if (at > 288 && ref[2 * at + 1] - ref[2 * at - 1] > 0.01) {
            ++capped;
            const double L = ref[2 * (at - 32) + 1];
            for (double& v : ref) v = std::min(std::max(v, -L), L);
        }
        // Each side is monotone on either side of its peak (it rises towards the level where
        // |Y + X| vanishes and falls beyond it); the cap flattens the top.
        int peak = 0;
        for (int i = 0; i < R; ++i)
            if (t[2 * i + 1] > t[2 * peak + 1]) peak = i;
        for (int i = 1; i <= peak; ++i) EXPECT_GE(t[2 * i + 1], t[2 * (i - 1) + 1]) << i;
        for (int i = peak + 1; i < R; ++i) EXPECT_LE(t[2 * i + 1], t[2 * (i - 1) + 1]) << i;
        int off = 0;
        for (int i = 0; i < R; ++i) {
            EXPECT_EQ(t[2 * i], -t[2 * (R - 1 - i) + 1]) << i;
            for (int side = 0; side < 2; ++side) off += std::fabs(t[2 * i + side] - ref[2 * i + side]) > 1e-4;
        }
        EXPECT_LE(off, 4);  // a near tie may take the other branch in float
    }
    EXPECT_GT(capped, 0);  // the table holds curves with and without the cap
    EXPECT_LT(capped, int(std::size(cases)));
}

// The stage schedule over (E, s, shaped_mode) and the pass: which stages run, the offset and the
// last-pass flag, and the band pair.
TEST(Clip2ChRfMask, StageScheduleFollowsTheIterationCountAndMode) {
    struct Case {
        int f, E, J;
        bool shaped;
        int s;
        bool shortW, a, b;
        bool analysis, curve, bands, last;
        int offset, pair;
    } cases[] = {
        // Options off: nothing.
        {1, 5, 0, false, 1, false, false, false, false, false, false, false, 0, 0},
        // E = 5 without shaped_mode, s = 1: f' = 0 and 1 with offsets 0 and 1, f' = 2 the last.
        {0, 5, 0, false, 1, false, true, false, true, true, true, false, 0, 0},
        {1, 5, 0, false, 1, false, true, false, true, true, true, false, 1, 0},
        {2, 5, 0, false, 1, false, true, false, true, true, true, true, 0, 0},
        {3, 5, 0, false, 1, false, true, false, true, true, true, false, 0, 0},  // unscheduled, long
        {3, 5, 0, false, 1, true, true, false, false, true, false, false, 0, 0},  // unscheduled, short
        // f < J: the analysis alone (long windows), nothing with short windows.
        {1, 8, 2, false, 1, false, true, false, true, false, false, false, 0, 0},
        {1, 8, 2, false, 1, true, true, false, false, false, false, false, 0, 0},
        // shaped_mode, s = 1, E = 8 (R = 1), J = 1: S = 4.
        {3, 8, 1, true, 1, false, true, false, true, true, true, false, 2, 0},
        {4, 8, 1, true, 1, false, true, false, true, true, true, true, 3, 0},
        // shaped_mode with option b (s = 2), E = 12 (R = 3), J = 2: S = 7.
        {7, 12, 2, true, 0, false, false, true, true, true, true, true, 5, 1},
        {8, 12, 2, true, 0, true, false, true, false, true, false, false, 0, 3},
        // shaped_mode, s = 0: only f = J, the last; s = 3, E = 9: S = E - R = 7.
        {2, 9, 2, true, 0, false, true, false, true, true, true, true, 0, 0},
        {7, 9, 0, true, 3, false, true, false, true, true, true, true, 7, 3},
        // Without shaped_mode, s = 3 and E' > 7: f' <= 6 alternate, f' = 7 the last.
        {5, 9, 0, false, 3, false, true, false, true, true, true, false, 1, 1},
        {7, 9, 0, false, 3, false, true, false, true, true, true, true, 0, 3},
        // Option b (s = 2), E' = 8: f' <= 3 alternate, f' = 4 the last.
        {3, 8, 0, false, 0, false, false, true, true, true, true, false, 1, 0},
        {4, 8, 0, false, 0, false, false, true, true, true, true, true, 0, 0},
        // s = 0 without shaped_mode: f' = 0 only.
        {0, 8, 0, false, 0, false, true, false, true, true, true, true, 0, 0},
        // Band pairs for E' = 5 (Zs = 4): f' 4, 5, 6.
        {4, 5, 0, false, 1, false, true, false, true, true, true, false, 0, 1},
        {5, 5, 0, false, 1, false, true, false, true, true, true, false, 0, 2},
        {6, 5, 0, false, 1, false, true, false, true, true, true, false, 0, 3},
        // E' = 12: Zs = 6.
        {6, 12, 0, false, 1, false, true, false, true, true, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "f " << c.f << " E " << c.E << " J " << c.J << " shaped " << c.shaped
                                        << " s " << c.s << " short " << c.shortW << " a " << c.a << " b " << c.b);
        const auto p = Clip2Ch::PlanRfStages(c.f, c.E, c.J, c.shaped, c.s, c.shortW, c.a, c.b);
        EXPECT_EQ(p.analysis, c.analysis);
        EXPECT_EQ(p.curve, c.curve);
        EXPECT_EQ(p.bands, c.bands);
        if (!c.analysis) continue;
        EXPECT_EQ(p.last, c.last);
        EXPECT_EQ(p.offset, c.offset);
        if (c.bands) {
            EXPECT_EQ(p.band_pair, c.pair);
        }
    }
}

// The halves never build a table: a changed key seen only by half runs leaves the transfer
// curve and the RF tables as they are (the poster builds them before the split); a whole frame
// builds them itself.
TEST(Clip2ChRfMask, OnlyThePosterOrAWholeFrameBuildsTheTables) {
    FftTables fft;
    CompositeRig rig(10, 48000.0f, 0.03f);
    const int N = rig.N;
    std::vector<float> T(N, 0.1f);
    Pair f(N, 3, 12000.0f);
    rig.e->TransformFrameFull(3, false, f.p, T.data(), 2, 8192.0f, 0.2f, 1.0f, 2, 6, true, false, false, false);
    EXPECT_EQ(rig.e->transfer_curve_builds, 1);
    EXPECT_EQ(rig.store->builds, 1);
    rig.e->composite_settings.curve_knee = 0.5f;
    rig.e->composite_settings.rf_mask_far_level = 35.0f;
    for (int half : {1, 2})
        rig.e->TransformFrameFull(half, false, f.p, T.data(), 2, 8192.0f, 0.2f, 1.0f, 2, 6, true, false, false,
                                  false);
    EXPECT_EQ(rig.e->transfer_curve_builds, 1);
    EXPECT_EQ(rig.store->builds, 1);
    rig.e->PrepareTransformFull(2, 6, true, false);
    EXPECT_EQ(rig.e->transfer_curve_builds, 2);
    EXPECT_EQ(rig.store->builds, 2);
}

// With option a the RF stage marks the overshoot of an over-modulating composite (limit twice
// full deviation) and changes the frame; with both options off the transform is the plain
// 16-sub-sample clip.
TEST(Clip2ChRfMask, RfStageMarksOvershootAndChangesTheFrame) {
    FftTables fft;
    std::vector<float> T(1024, 2.0f);
    CompositeRig on(10, 48000.0f, 0.03f), off(10, 48000.0f, 0.03f);
    Pair a(1024, 21, 30000.0f), b(a);
    // Pass 6 of 6: the long windows' spread weight lets them mark (early passes mark nothing).
    on.e->TransformFrameFull(3, false, a.p, T.data(), 1, 8192.0f, 0.2f, 1.0f, 6, 6, true, false, false, false);
    off.e->TransformFrameFull(3, false, b.p, T.data(), 1, 8192.0f, 0.2f, 1.0f, 6, 6, false, false, false, false);
    float most = 0.0f;
    for (int g = 0; g < Clip2Ch::kOvershoot; ++g) most = std::max(most, on.e->rf_overshoot[0][g]);
    EXPECT_GT(most, 1.0f);
    EXPECT_NE(a.l, b.l);
    EXPECT_EQ(off.e->rf_overshoot[0][100], 0.0f);  // no analysis ran
}

}  // namespace

namespace {

// The extra band limit after the full transform: both four-times channels are low-passed and
// then clipped per channel at T x times the channel clip scale by each channel engine.
TEST(Clip2ChRfMask, ExtraBandLimitClipsEachChannelAtTheScaledLimit) {
    cliptest::ChannelRig c0(10), c1(10);
    ASSERT_TRUE(c0.ok && c1.ok);
    CompositeRig rig(10, 48000.0f, 0.03f);
    rig.e->channel_blocks[0] = c0.ch.get();
    rig.e->channel_blocks[1] = c1.ch.get();
    rig.e->composite_settings.rf_extra_band_limit = 1;
    rig.e->composite_settings.rf_channel_clip_scale = 0.25f;
    const int N = rig.N;
    std::vector<float> T(N, 0.5f);
    Pair f(N, 8, 9000.0f), plain(f);
    const float x = 8192.0f;
    rig.e->TransformFrameFull(3, false, f.p, T.data(), 1, x, 0.2f, 1.0f, 2, 6, false, false, false, false);
    for (int c = 0; c < 2; ++c) {
        const float* up = rig.e->transform_buffers[c];
        int atLimit = 0;
        for (int i = 0; i < 4 * N; ++i) {
            const float m = T[i / 4] * x * 0.25f;
            ASSERT_LE(std::fabs(up[i]), m * (1.0f + 1e-5f)) << c << " " << i;
            atLimit += std::fabs(up[i]) > 0.999f * m;
        }
        EXPECT_GT(atLimit, N / 4) << c;
    }
    CompositeRig without(10, 48000.0f, 0.03f);
    without.e->TransformFrameFull(3, false, plain.p, T.data(), 1, x, 0.2f, 1.0f, 2, 6, false, false, false, false);
    EXPECT_NE(f.l, plain.l);
}

}  // namespace
