// The low-level boost of the low-latency chain on the real path (Common::ProcessLowLatency with
// one and three workers), with stand-ins for its two compressors whose gain curves are 1.0 (the
// other blocks are the chain's own): the boost factor lifts the programme and never lowers it;
// under bypass only the interleaving runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/low_latency_real_rig.h"

namespace {

using Output = testsupport::LowLatencyRealOutput;

// The low-level compressors' stand-in: both hand the boost a gain curve of 1.0 per sample.
struct UnitCurves {
    std::vector<float> ones = std::vector<float>(size_t(2) * 4224, 1.0f);
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        if (c.block == LowLatencyBlock::LowLevelBoost) {
            r.level.boostCurves[c.key[0] ? 1 : 0] = static_cast<UnitCurves*>(ctx)->ones.data();
            return;
        }
        low_latency_real_call(nullptr, r, c);
    }
};

class LowLatencyLevellingReal : public testsupport::LowLatencyRealTest {
protected:
    void Build(int threads) {
        LowLatencyRealTest::Build(threads);
        engine->frameworkA->lowLatencyCalls.call = &UnitCurves::Call;
        engine->frameworkA->lowLatencyCalls.context = &curves;
    }
    UnitCurves curves;
};

TEST_F(LowLatencyLevellingReal, BoostFactorLiftsAndNeverLowers) {
    struct Row {
        float factor;
        double db;
    } rows[] = {{2.0f, 6.0206}, {0.5f, 0.0}, {1.0f, 0.0}};
    for (int threads : {1, 3}) {
        Build(threads);
        const Output plain = Run(4000, [](LowLatencyRunSwitches&) {});
        ASSERT_GT(Rms(plain.l, 2000), 100.0);
        for (const Row& row : rows) {
            Build(threads);
            const Output o = Run(4000, [&](LowLatencyRunSwitches& s) {
                s.level.lowLevelBoost = 1;
                s.level.boostFactor = row.factor;
            });
            EXPECT_NEAR(20.0 * std::log10(Rms(o.l, 2000) / Rms(plain.l, 2000)), row.db, 0.01) << threads << " " << row.factor;
            EXPECT_NEAR(20.0 * std::log10(Rms(o.r, 2000) / Rms(plain.r, 2000)), row.db, 0.01) << threads << " " << row.factor;
        }
    }
}

TEST_F(LowLatencyLevellingReal, BypassRunsOnlyTheInterleavingAndGivesTheInput) {
    for (int threads : {1, 3}) {
        Build(threads);
        const Output o = Run(4000, [](LowLatencyRunSwitches& s) {
            s.bypass = 1;
            s.level.lowLevelBoost = s.level.agc = s.level.postAgc1 = s.level.postAgc2 = 1;
            s.level.boostFactor = 2.0f;
        });
        const int lag = Lag(o.l, o.inL, 600);
        for (size_t i = 2000; i < o.l.size(); ++i) {
            ASSERT_NEAR(o.l[i], o.inL[i - size_t(lag)], 0.05f) << threads << " " << i;
            ASSERT_NEAR(o.r[i], o.inR[i - size_t(lag)], 0.05f) << threads << " " << i;
        }
    }
}

}  // namespace
