// Modulator rate tables: periods, bit rate, quadrature, rebuild rules and the table swap while
// a reader runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "fmrds/rds_engine.h"
#include "fmrds/rds_render.h"
#include "fmrds/rds_settings.h"
#include "rds_test_util.h"

using rdstest::Encoder;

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
            EXPECT_NEAR(t->carrier[i], q ? std::cos(x) : std::sin(x), 1e-5) << i;
            EXPECT_NEAR(t->pilot[i], std::sin(x / 3.0), 1e-5);
            EXPECT_NEAR(t->stereoSin[i], std::sin(2.0 * x / 3.0), 1e-5);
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
        ASSERT_NEAR(t->pilot[k], std::sin(2.0 * M_PI * std::fmod(k * 19000.0 / t->rate, 1.0)), 1e-5);
        rds_modulator_run(&s, t, out.data(), 512);
        s.ReleaseTables();
        ++checked;
    }
    stop = true;
    planner.join();
    EXPECT_GT(checked, 10);
}
