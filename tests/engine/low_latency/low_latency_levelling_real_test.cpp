// The low-level boost of the low-latency chain on the real path (Common::ProcessLowLatency with
// one and three workers), with its two compressors either replaced by stand-ins whose gain curves
// are 1.0 or the chain's own at a neutral setting (ratio 1.0 on their shared band record, which
// gives curves of exactly 1.0): the boost factor lifts the programme and never lowers it; under
// bypass only the interleaving runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/frameworks/processing_chain.h"
#include "support/low_latency_real_rig.h"
#include "support/test_labels.h"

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
    // neutral: the chain's own low-level compressors at ratio 1.0 instead of the stand-ins.
    void Build(int threads, bool neutral = false) {
        LowLatencyRealTest::Build(threads);
        if (neutral) {
            Compressor2* k = engine->chainA->blocks.naturalCompressors[0];
            ASSERT_TRUE(k && k->settings && k->settings->band);
            ASSERT_EQ(engine->chainA->blocks.naturalCompressors[1]->settings, k->settings) << "one shared record";
            k->settings->band->ratio = 1.0f;
            return;
        }
        engine->frameworkA->lowLatencyCalls.call = &UnitCurves::Call;
        engine->frameworkA->lowLatencyCalls.context = &curves;
    }
    UnitCurves curves;
};

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(LowLatencyLevellingReal, BoostFactorLiftsAndNeverLowers) {
    struct Row {
        float factor;
        double db;
    } rows[] = {{2.0f, 6.0206}, {0.5f, 0.0}, {1.0f, 0.0}};
    for (bool neutral : {false, true})
        for (int threads : {1, 3}) {
            Build(threads, neutral);
            const Output plain = Run(4000, [](LowLatencyRunSwitches&) {});
            ASSERT_GT(Rms(plain.l, 2000), 100.0);
            for (const Row& row : rows) {
                Build(threads, neutral);
                const Output o = Run(4000, [&](LowLatencyRunSwitches& s) {
                    s.level.lowLevelBoost = 1;
                    s.level.boostFactor = row.factor;
                });
                EXPECT_NEAR(20.0 * std::log10(Rms(o.l, 2000) / Rms(plain.l, 2000)), row.db, 0.01) << neutral << " " << threads << " " << row.factor;
                EXPECT_NEAR(20.0 * std::log10(Rms(o.r, 2000) / Rms(plain.r, 2000)), row.db, 0.01) << neutral << " " << threads << " " << row.factor;
                StopWorkers();
                if (neutral) {
                    for (Compressor2* k : engine->chainA->blocks.naturalCompressors)
                        for (int i = 0; i < 128; ++i) ASSERT_EQ(k->bandGainRow[0][i], 1.0f) << threads << " " << i;
                }
            }
        }
}

ORLAVEX_LABELS("threads");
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

// The real levelling blocks take the chain's run values before their calls: every compressor
// the level value and the start-up flag; the AGC multiband also the coarse side-chain high-pass
// (none in this chain), the voice measure and the extra-band flag, which is cleared when the
// main compressor runs alone. The fields start at values no run hands over.
class LowLatencyLevellingBlocks : public testsupport::LowLatencyRealTest {};

ORLAVEX_LABELS("threads");
TEST_F(LowLatencyLevellingBlocks, CompressorsReceiveTheRunValues) {
    using Sw = LowLatencyLevelSwitches;
    struct Row {
        const char* name;
        void (*on)(Sw&);
        Compressor2* (*block)(ChainBlocks&);
    } rows[] = {
        {"first boost", [](Sw& s) { s.lowLevelBoost = 1; }, [](ChainBlocks& b) { return b.naturalCompressors[0]; }},
        {"second boost", [](Sw& s) { s.lowLevelBoost = 1; }, [](ChainBlocks& b) { return b.naturalCompressors[1]; }},
        {"pre-AGC", [](Sw& s) { s.agc = s.preAgcLinked = 1; }, [](ChainBlocks& b) { return b.preAgcCompressor; }},
        {"main alone",
         [](Sw& s) {
             s.agc = 1;
             s.agcBands = 1;
         },
         [](ChainBlocks& b) { return b.preAgc ? b.preAgc->compressor2Bands[1] : nullptr; }},
        {"post-AGC", [](Sw& s) { s.postAgc2 = 1; }, [](ChainBlocks& b) { return b.agcCompressor2; }},
    };
    for (int threads : {1, 3})
        for (const Row& row : rows) {
            Build(threads);
            Compressor2* k = row.block(engine->chainA->blocks);
            ASSERT_NE(k, nullptr) << row.name;
            k->chainMode = -5;
            k->gateDisable2 = 7;
            Run(600, [&](LowLatencyRunSwitches& s) {
                row.on(s.level);
                s.levelValue = 6;
                s.startup = 1;
            });
            StopWorkers();
            EXPECT_EQ(k->chainMode, 6) << row.name << " " << threads;
            EXPECT_EQ(k->gateDisable2, 1) << row.name << " " << threads;
        }
}

ORLAVEX_LABELS("threads");
TEST_F(LowLatencyLevellingBlocks, AgcMultibandReceivesItsRunValuesAndTheExtraBand) {
    struct Row {
        const char* name;
        int bands;
        float a2;  // band 2's activity value a
        int extra;
    } rows[] = {
        {"quiet bands", 4, 0.0f, 0},
        {"an active band", 4, 0.5f, 1},
        {"main alone", 1, 0.5f, 0},
    };
    for (const Row& row : rows) {
        Build(1);
        Multiband3* m = engine->chainA->blocks.preAgc;
        ASSERT_NE(m, nullptr);
        m->chainBandValue = 123.0f;
        m->chainModeValue = -5;
        m->gateDisabled = 7;
        m->singlebandLink = 9;
        // The main compressor's band curve, changed: the other bands take it, the main keeps it.
        ASSERT_NE(m->settings, nullptr);
        BandRecord* own = m->settings->compressors[1] ? m->settings->compressors[1]->band : nullptr;
        BandRecord* other = m->settings->compressors[3] ? m->settings->compressors[3]->band : nullptr;
        ASSERT_TRUE(own && other && own != other);
        own->peq.values[17] = 4.5f;
        own->peq.changeCounter += 40;
        // A shared band value reaches the other bands; a band-own one (the threshold) stays, and
        // only the extra band takes the main compressor's times.
        BandRecord* extraBand = m->settings->compressors[4] ? m->settings->compressors[4]->band : nullptr;
        ASSERT_TRUE(extraBand && extraBand != own);
        own->ratio = 7.25f;
        own->threshold = 1234.0f;
        own->upspeed = 321.0f;
        const float otherThreshold = other->threshold, otherUpspeed = other->upspeed, extraUpspeed = extraBand->upspeed,
                    extraRatio = extraBand->ratio;
        ASSERT_NE(otherThreshold, 1234.0f);
        ASSERT_NE(otherUpspeed, 321.0f);
        ASSERT_NE(extraUpspeed, 321.0f);
        ASSERT_NE(extraRatio, 7.25f);
        Run(600, [&](LowLatencyRunSwitches& s) {
            s.level.agc = 1;
            s.level.agcBands = row.bands;
            s.level.agcA[2] = row.a2;
            s.levelValue = 6;
            s.startup = 1;
        });
        StopWorkers();
        EXPECT_EQ(m->singlebandLink, row.extra) << row.name;
        if (row.bands == 1) continue;  // the multiband itself does not run
        EXPECT_EQ(m->chainBandValue, 0.0f) << row.name;
        EXPECT_EQ(m->chainModeValue, 6) << row.name;
        EXPECT_EQ(m->gateDisabled, 1) << row.name;
        EXPECT_EQ(other->peq.values[17], 4.5f) << row.name;
        EXPECT_EQ(other->peq.changeCounter, own->peq.changeCounter) << row.name;
        EXPECT_EQ(other->ratio, 7.25f) << row.name;
        EXPECT_EQ(other->threshold, otherThreshold) << row.name;
        EXPECT_EQ(other->upspeed, otherUpspeed) << row.name;
        EXPECT_EQ(extraBand->upspeed, row.extra ? 321.0f : extraUpspeed) << row.name;
        EXPECT_EQ(extraBand->ratio, row.extra ? 7.25f : extraRatio) << row.name;
    }
}

}  // namespace
