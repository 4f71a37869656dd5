// Modulator rate tables: periods, bit rate, quadrature, rebuild rules and the table swap while
// a reader runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "fmrds/rds_engine.h"
#include "fmrds/rds_render.h"
#include "fmrds/rds_settings.h"
#include "rds_test_util.h"
#include "support/test_labels.h"

using rdstest::Encoder;

namespace {

// A table entry is a double-precision sine rounded to float (at most 3e-8 below 1); the carrier's
// quadrature phase is pi/2 rounded to float, 4.4e-8 off. 7.4e-8 at worst beside the double
// references, whichever libm; 2e-7 holds that and still tells a sample of phase (0.6 rad).
constexpr double kTableError = 2e-7;

// The accumulator works out its angle in float: 2 pi times the phase (up to 2 pi: half an ulp,
// 2.4e-7), then 3 theta plus the quadrature phase for the carrier (up to 20.4: two more roundings
// of 9.5e-7), each sine within an ulp (6e-8). The carrier's 2.7e-6 at worst is the largest; beside
// a table entry (kTableError) below 1e-5.
constexpr double kAccumulatorError = 1e-5;

}  // namespace

TEST(RdsModulator, TablePeriods) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    struct Case {
        double rate;
        int base31250;
        int period;
    } cases[] = {{192000, 0, 192}, {44100, 0, 441}, {44100.5, 0, 0}, {9500, 0, 1},
                 {171000, 0, 9},   {192000, 1, 768}, {48000, 0, 48}};
    for (const auto& c : cases) {
        plan_rds_sample_rates(&e.engine, 0, c.base31250, c.rate);
        const RdsRateTables* t = s.AcquireTables();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->period, c.period) << c.rate;
        EXPECT_EQ(t->reference, c.base31250 ? 31250 : 19000);
        if (t->period > 0) {
            int64_t marks = 0;
            for (int i = 0; i < t->period; ++i) marks += t->marks[i];
            // one mark per reference period; a table of one entry marks once per sample
            int64_t expected = static_cast<int64_t>(t->period) * t->reference / static_cast<int64_t>(c.rate);
            EXPECT_EQ(marks, t->period == 1 ? 1 : expected) << c.rate;
        }
        EXPECT_EQ(t->bitSamples, static_cast<int>(16.0 * c.rate / t->reference + 0.5));
        s.ReleaseTables();
    }
}

TEST(RdsModulator, BitRateFollowsTheReference) {
    struct Case {
        double rate;
        int base31250;
        int bitsPerSecond;
    } cases[] = {{192000, 0, 1187}, {171000, 0, 1187}, {44100.5, 0, 1187}, {192000, 1, 1953}};
    for (const auto& c : cases) {
        Encoder e;
        plan_rds_sample_rates(&e.engine, 0, c.base31250, c.rate);
        RdsMpxRenderer r(e.engine.settings, 9.0f, 5.0f);
        std::vector<float> out(static_cast<size_t>(c.rate * 4));
        r.Render(out.data(), static_cast<int>(out.size()));
        double perSecond = r.Bits().size() / 4.0;
        EXPECT_NEAR(perSecond, c.base31250 ? 1953.125 : 1187.5, 0.5) << c.rate;
    }
}

TEST(RdsModulator, QuadratureShiftsTheCarrier) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    for (int q = 0; q < 2; ++q) {
        s.SetQuadrature(q, q);
        s.SetSampleRate(192000);
        const RdsRateTables* t = s.AcquireTables();
        for (int i = 0; i < t->period; i += 7) {
            double x = 3.0 * 2.0 * M_PI * i * 19000.0 / 192000.0;
            EXPECT_NEAR(t->carrier[i], q ? std::cos(x) : std::sin(x), kTableError) << i;
            EXPECT_NEAR(t->pilot[i], std::sin(x / 3.0), kTableError);
            EXPECT_NEAR(t->stereoSin[i], std::sin(2.0 * x / 3.0), kTableError);
        }
        s.ReleaseTables();
        EXPECT_EQ(s.GetQuadrature(), q);
    }
}

TEST(RdsModulator, TablesRebuiltOnlyOnChange) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    const RdsRateTables* a = s.AcquireTables();
    s.ReleaseTables();
    s.SetSampleRate(192000);
    EXPECT_EQ(s.AcquireTables(), a);
    s.ReleaseTables();
    s.SetSampleRate(48000);
    const RdsRateTables* b = s.AcquireTables();
    s.ReleaseTables();
    EXPECT_NE(b, a);
    s.SetQuadrature(1, 1);
    s.SetSampleRate(48000);
    EXPECT_NE(s.AcquireTables(), b);
    s.ReleaseTables();
}

TEST(RdsModulator, HostSyncFlag) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    EXPECT_EQ(s.GetHostSyncActive(), 0);
    s.SetHostSyncActive(1);
    EXPECT_EQ(s.GetHostSyncActive(), 1);
    EXPECT_EQ(s.GetDiStereo(), 1);
}

// A planning thread switches rates while the modulator runs: every table set the reader gets is
// whole (marks and pilot belong to the same rate).
ORLAVEX_LABELS("threads");
TEST(RdsModulator, TableSwapWhileTheModulatorRuns) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    std::atomic<bool> stop{false};
    std::thread planner([&] {
        const double rates[] = {192000, 171000, 48000, 96000};
        for (int i = 0; !stop.load(); ++i) s.SetSampleRate(rates[i % 4]);
    });
    int checked = 0;
    std::vector<RdsModulatorSample> out(512);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        const RdsRateTables* t = s.AcquireTables();
        int64_t marks = 0;
        for (int i = 0; i < t->period; ++i) marks += t->marks[i];
        ASSERT_EQ(marks, static_cast<int64_t>(t->period) * 19000 / t->rate);
        int k = t->period / 3;
        ASSERT_NEAR(t->pilot[k], std::sin(2.0 * M_PI * std::fmod(k * 19000.0 / t->rate, 1.0)), kTableError);
        rds_modulator_run(&s, t, out.data(), 512);
        s.ReleaseTables();
        ++checked;
    }
    stop = true;
    planner.join();
    EXPECT_GT(checked, 10);
}

// The accumulator (a rate without a whole table period): every bit lasts 16 pilot periods and its
// wave restarts at 0; the subcarrier pair is twice the pilot's phase.
TEST(RdsModulator, AccumulatorBitsSpanSixteenPilotPeriods) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    const double rate = 192000.5;
    plan_rds_sample_rates(&e.engine, 0, 0, rate);
    const RdsRateTables* t = s.AcquireTables();
    ASSERT_EQ(t->period, 0);
    const int n = 40000;
    std::vector<RdsModulatorSample> out(n);
    std::vector<int> starts;
    for (int i = 0; i < n; ++i) {
        uint8_t bit = 0;
        int count = 0;
        rds_modulator_run(&s, t, &out[i], 1, &bit, 1, &count);
        EXPECT_EQ(s.mod.mode.load(), 0);
        if (count) starts.push_back(i);
    }
    s.ReleaseTables();
    ASSERT_GT(starts.size(), 20u);
    const double perBit = 16.0 * rate / 19000.0;
    for (size_t k = 1; k < starts.size(); ++k) {
        EXPECT_NEAR(starts[k] - starts[k - 1], perBit, 1.0) << k;
        EXPECT_EQ(out[starts[k]].wave, 0.0f) << "the shape restarts at 0";
        // The float step 2 pi / K times 20 (two roundings, 1.1e-7 in the angle) and the sine's ulp.
        EXPECT_NEAR(std::fabs(out[starts[k] + 20].wave), std::fabs(std::sin(2.0 * M_PI * 20 / t->bitSamples)), 5e-7);
    }
    for (int i = 0; i < n; i += 97) {
        const double theta = std::asin(std::clamp(double(out[i].pilot), -1.0, 1.0));
        // sin 2x and cos 2x of the same phase: sin^2 + cos^2 = 1 and cos 2x = 1 - 2 sin^2 x. Each
        // float sine within an ulp (6e-8), and the float squares and sum: 3.5e-7 at worst.
        EXPECT_NEAR(out[i].stereoSin * out[i].stereoSin + out[i].stereoCos * out[i].stereoCos, 1.0, 1e-6);
        // cos(2 asin p) is 1 - 2 p^2 whatever the slope of asin: the cosine's ulp and 4 p times
        // the pilot's, 3e-7 at worst.
        EXPECT_NEAR(out[i].stereoCos, std::cos(2.0 * theta), 1e-6) << i;
    }
}

// Table mode and the accumulator give the same signals at the same rate.
TEST(RdsModulator, TableEqualsAccumulator) {
    Encoder a, b;
    for (Encoder* e : {&a, &b}) plan_rds_sample_rates(&e->engine, 0, 0, 192000.0);
    const RdsRateTables* t = a.engine.settings->AcquireTables();
    ASSERT_GT(t->period, 0);
    RdsRateTables plain;  // the same rate without its table
    plain.phaseStep = t->phaseStep;
    plain.phase = t->phase;
    plain.reference = t->reference;
    plain.bitSamples = t->bitSamples;
    plain.exactRate = t->exactRate;
    const int n = 19200;
    std::vector<RdsModulatorSample> x(n), y(n);
    rds_modulator_run(a.engine.settings, t, x.data(), n);
    EXPECT_EQ(a.engine.settings->mod.mode.load(), 1);
    rds_modulator_run(b.engine.settings, &plain, y.data(), n);
    EXPECT_EQ(b.engine.settings->mod.mode.load(), 0);
    a.engine.settings->ReleaseTables();
    for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(x[i].pilot, y[i].pilot, kAccumulatorError) << i;
        ASSERT_NEAR(x[i].stereoSin, y[i].stereoSin, kAccumulatorError) << i;
        ASSERT_NEAR(x[i].stereoCos, y[i].stereoCos, kAccumulatorError) << i;
        ASSERT_NEAR(x[i].carrier, y[i].carrier, kAccumulatorError) << i;
        ASSERT_NEAR(x[i].wave, y[i].wave, kAccumulatorError) << i;
    }
}

// Samples in the sync rings replace the tables for as long as they last; no bit is fetched
// meanwhile, and the table takes over where it stood.
TEST(RdsModulator, SyncRingsOverrideTheTables) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    plan_rds_sample_rates(&e.engine, 0, 0, 192000.0);
    constexpr int kSize = 256;
    std::vector<float> rings[6];
    for (int k = 0; k < 6; ++k) {
        rings[k].resize(kSize);
        for (int i = 0; i < kSize; ++i) rings[k][i] = float(k * 1000 + i);
    }
    RingPosition<> written;
    RdsSyncRings sync;
    for (int k = 0; k < 6; ++k) sync.rings[k] = rings[k].data();
    sync.writeIndex = &written;
    sync.size = kSize;
    sync.readIndex = kSize - 10;
    written.Publish(40);  // 50 entries across the wrap
    const RdsRateTables* t = s.AcquireTables();
    std::vector<RdsModulatorSample> out(80);
    uint8_t bits[8];
    int count = 0;
    const int posBefore = s.mod.tablePos;
    rds_modulator_run(&s, t, out.data(), 50, bits, 8, &count, &sync);
    EXPECT_EQ(s.mod.mode.load(), 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s.mod.tablePos, posBefore);
    for (int i = 0; i < 50; ++i) {
        const int r = (kSize - 10 + i) % kSize;
        ASSERT_EQ(out[i].pilot, float(r));
        ASSERT_EQ(out[i].stereoSin, float(1000 + r));
        ASSERT_EQ(out[i].stereoCos, float(2000 + r));
        ASSERT_EQ(out[i].carrier, float(3000 + r));
        ASSERT_EQ(out[i].wave, float(4000 + r));
    }
    EXPECT_EQ(sync.readIndex, 40);
    rds_modulator_run(&s, t, out.data() + 50, 30, bits, 8, &count, &sync);
    s.ReleaseTables();
    EXPECT_EQ(s.mod.mode.load(), 1);
    EXPECT_EQ(out[50].pilot, t->pilot[(posBefore + 1) % t->period]);
}

// Without a pilot (reference 0: no bit length) the wave stays 0 and no bit is fetched; with RDS
// off the carrier and the wave are 0 while the pilot runs.
TEST(RdsModulator, NoPilotNoBitsAndRdsOff) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    RdsRateTables none;  // phase step 0, no bit length
    std::vector<RdsModulatorSample> out(5000);
    uint8_t bits[8];
    int count = 0;
    rds_modulator_run(&s, &none, out.data(), 5000, bits, 8, &count);
    EXPECT_EQ(count, 0);
    for (const auto& o : out) ASSERT_EQ(o.wave, 0.0f);
    plan_rds_sample_rates(&e.engine, 0, 0, 192000.0);
    const RdsRateTables* t = s.AcquireTables();
    rds_modulator_run(&s, t, out.data(), 5000, nullptr, 0, nullptr, nullptr, false);
    s.ReleaseTables();
    float pilot = 0.0f;
    for (const auto& o : out) {
        ASSERT_EQ(o.carrier, 0.0f);
        ASSERT_EQ(o.wave, 0.0f);
        pilot = std::max(pilot, o.pilot);
    }
    EXPECT_GT(pilot, 0.99f);
}
