// The legacy AGC's pages, the pre-AGC and the AGC side chain as rows: which generation's pages
// the AGC type leaves available, the legacy bands in use and their texts, the BS412 preparation
// and the matrix mode's hold on the stereo items, and the side chain's change report.
#include <gtest/gtest.h>

#include <string>

#include "dsp/agc/agc_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_states.h"
#include "support/declared_tree.h"

namespace {

using Registry = testsupport::DeclaredTree;

class LegacyAgcRows : public declared_states::TreeSuite {};
using declared_states::available;
using declared_states::enabled;
using declared_states::visible;

// Over both types and every legacy band count: the legacy pages with the legacy AGC, the pre-AGC
// with the current one; the band items of the bands in use, band 1's text naming the bands it
// stands for.
TEST_F(LegacyAgcRows, TypeAndBandCountDecideThePagesAndBands) {
    for (int type : {1, 2})
        for (int bands = 1; bands <= 3; ++bands) {
            SCOPED_TRACE("type " + std::to_string(type) + ", bands " + std::to_string(bands));
            Registry r([&](Common& c) {
                c.settings->agcCore.type = type;
                c.settings->agcMultiband.band_count = bands;
            });
            const bool one = type == 1;
            for (int32_t id : {ID_SUBLEVEL_AGC_BEHAVIOR, PARAM_Dualband_GatingLevel, PARAM_Dualband_UpPush,
                               ID_SUBLEVEL_AGC_BANDS, ID_SUBLEVEL_AGC_LINKS, PARAM_Dualband_HighsRelativeVolume,
                               ID_SUBLEVEL_NEW_AGC_BASS, PARAM_Dualband_SeparateHigh})
                EXPECT_EQ(available(r, id), one) << param_id_name(id);
            for (int32_t id : {ID_SUBLEVEL_AGC_PRE, PARAM_DualbandEnabled_PRE, PARAM_DualbandVol1_PRE,
                               PARAM_AGC2_upspeed_PRE})
                EXPECT_EQ(available(r, id), !one) << param_id_name(id);
            for (int32_t id : {PARAM_AGC_improved_release, PARAM_Dualband_SeparateBass_freq, PARAM_PreCompBass_UpSpeed})
                EXPECT_EQ(visible(r, id), one) << param_id_name(id);
            for (int32_t id : {PARAM_DualbandAtt1, PARAM_DualbandDec1, PARAM_Dualband_RemoveRemainingPeaksAbove})
                EXPECT_EQ(enabled(r, id), one) << param_id_name(id);
            for (int32_t id : {PARAM_DualbandAtt2, PARAM_DualbandDec2, PARAM_Dualband_RemoveRemainingPeaksAbove2})
                EXPECT_EQ(enabled(r, id), one && bands == 3) << param_id_name(id);
            EXPECT_EQ(available(r, ID_OPEN_AGCMISC), one && bands > 1);
            EXPECT_EQ(r.Item(PARAM_DUALBAND_BANDLABEL12)->GetDisplayText(), bands < 2 ? "Band 1" : "Band 1 + 2");
            EXPECT_EQ(r.Item(PARAM_DUALBAND_BANDLABEL3)->GetDisplayText(), "Band 3");
            // Never shown, never saved, always 0.
            EXPECT_FALSE(visible(r, PARAM_Dualband_SeparateBass_aggressive_sc_mode));
        }
    Registry r;
    EXPECT_STREQ(r.Item(PARAM_Dualband_RemoveRemainingPeaksAbove2)->GetSettingName(0),
                 "Remove remaining peaks above (relative to maximum volume) - band 2");
}

// The BS412 preparation needs the legacy AGC, the BS412 limiter on and the legacy matrix mode
// off; the matrix mode also holds the stereo items disabled, though visible.
TEST_F(LegacyAgcRows, Bs412PreparationAndStereoItemsFollowTheMatrixMode) {
    struct Case {
        int type;
        uint8_t bs412, matrix;
    };
    for (const Case& k : {Case{1, 1, 0}, Case{1, 0, 0}, Case{1, 1, 1}, Case{2, 1, 0}}) {
        SCOPED_TRACE("type " + std::to_string(k.type) + ", BS412 " + std::to_string(k.bs412) + ", matrix " +
                     std::to_string(k.matrix));
        Registry r([&](Common& c) {
            c.settings->agcCore.type = k.type;
            c.settings->fm.bs412On = k.bs412;
            c.settings->agcMultiband.matrix = k.matrix;
        });
        const bool one = k.type == 1;
        EXPECT_EQ(available(r, PARAM_agc_bs412_prepare_on), one && k.bs412 && !k.matrix);
        for (int32_t id : {PARAM_Dualband_ChannelSeparation, PARAM_Dualband_RemoveRemainingPeaksMono}) {
            EXPECT_EQ(visible(r, id), one) << param_id_name(id);
            EXPECT_EQ(enabled(r, id), one && !k.matrix) << param_id_name(id);
        }
    }
}

// The side chain's change report: a scope-30 change of a curve-shaping item is taken, the curve
// is marked for every view and asks for a refresh; the curve leaves the files while its
// parametric bands are in force.
TEST_F(LegacyAgcRows, SideChainChangesAskForACurveRefresh) {
    Registry r;
    const int32_t shaping[] = {PARAM_Dualband_peq, PARAM_AGC2_PEQ_legacy, PARAM_AGC2_PEQ_Gain_0 + 5,
                               PARAM_AGC2_PEQ_Frequency_LF, PARAM_AGC2_PEQ_Q_LF_SLOPE};
    for (int32_t id : shaping) EXPECT_FALSE(r.Item(id)->changed.Get(30)) << param_id_name(id) << " left marked";
    Param* curve = r.Item(PARAM_Dualband_peq);
    r.set.equalizerCurveRefresh = 0;
    for (int32_t id : shaping) {
        SCOPED_TRACE(param_id_name(id));
        r.set.agcSideChainRefresh = 0;
        for (int s = 0; s < 31; ++s) curve->changed.Take(s);
        r.Item(id)->changed.Mark(30, 1);
        r.Redeclare(PARAM_AGC2_PEQ_Q_LF_SLOPE);
        EXPECT_EQ(r.set.agcSideChainRefresh, 2);
        EXPECT_FALSE(r.Item(id)->changed.Get(30));
        EXPECT_TRUE(curve->changed.Get(0));
    }
    r.set.agcSideChainRefresh = 0;
    r.Item(PARAM_Dualband_peq_on)->changed.Mark(30, 1);
    r.Redeclare(PARAM_AGC2_PEQ_Q_LF_SLOPE);
    EXPECT_EQ(r.set.agcSideChainRefresh, 0) << "the switch does not shape the curve";
    EXPECT_EQ(r.set.equalizerCurveRefresh, 0) << "the equalizer's request is its own";

    // A parametric band and the switch reach the side chain's records.
    ASSERT_TRUE(r.Float(PARAM_AGC2_PEQ_Gain_0 + 2)->SetValue(-6.0f));
    r.set.StoreToEngine();
    EXPECT_FLOAT_EQ(r.engine->settings->agc.peq->table->gains[2], -6.0f);
}

// The AGC type decides availability only: pass 4 stores both generations' items and the
// post-AGC compressor's whatever the type.
TEST_F(LegacyAgcRows, EveryTypeStoresBothGenerationsItems) {
    for (int type : {1, 2}) {
        SCOPED_TRACE("type " + std::to_string(type));
        Registry r([&](Common& c) { c.settings->agcCore.type = type; });
        ASSERT_TRUE(r.Float(PARAM_Dualband_GatingLevel)->SetValue(1000.0f));
        ASSERT_TRUE(r.Float(PARAM_DualbandAtt2)->SetValue(0.5f));
        ASSERT_TRUE(r.Float(PARAM_AGC2_DualbandVol3)->SetValue(1.5f));
        ASSERT_TRUE(r.Float(PARAM_AGC2_downspeed_PRE)->SetValue(10.0f));
        ASSERT_TRUE(r.Float(PARAM_Singleband1A_ratio_max)->SetValue(20.0f));
        ASSERT_TRUE(r.Float(PARAM_Singleband1_brake)->SetValue(100.0f));
        r.set.StoreToEngine();
        const AudioSubchainSettings& s = *r.engine->settings;
        EXPECT_FLOAT_EQ(s.agcMultiband.gating_level, 1000.0f);
        EXPECT_FLOAT_EQ(s.agcMultiband.rise_speed[1], 0.5f);
        EXPECT_FLOAT_EQ(s.dualbandAgc.DualbandVolUpper[1], 1.5f);
        EXPECT_FLOAT_EQ(s.extra.AGC2_downspeed_PRE, 10.0f);
        EXPECT_FLOAT_EQ(s.singleband1A.ratio_max, 20.0f);
        EXPECT_FLOAT_EQ(s.singleband1.brake, 100.0f);
    }
}

}  // namespace
