// The stereo pages' rows: the page tree's sections and headings, the master switches kept out
// of files, the reverb's room text and plate, the delay's phase flip, the reverb's curve report,
// and each stereo and wideband switch as pass 4 stores it and the next block start reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/chain_block_switches.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/stereo_rows.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_states.h"
#include "support/declared_tree.h"
#include "support/test_support.h"

namespace {

using Registry = testsupport::DeclaredTree;
using declared_states::enabled;

// Tests that only read the tree share one.
class StereoRows : public declared_states::TreeSuite {
protected:
    static void SetUpTestSuite() {
        TreeSuite::SetUpTestSuite();
        tree = new Registry;
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
        TreeSuite::TearDownTestSuite();
    }
    static Registry* tree;
};
Registry* StereoRows::tree = nullptr;

const char* section_of(Registry& r, int32_t id) {
    const ParamNames* names = r.Item(id) ? r.Item(id)->GetAltNames() : nullptr;
    return names ? names->Chosen() : "(none)";
}
int32_t style_of(Registry& r, int32_t id) { return static_cast<PHr*>(r.Item(id))->GetStyle(); }

TEST_F(StereoRows, ItemsLieInTheirSectionsAndTheBuilderEndsInStereo) {
    Registry& r = *tree;
    struct Case {
        int32_t id;
        const char* section;
    };
    const Case cases[] = {
        {ID_SUBLEVEL_STEREO, "Stereo"},           {PARAM_StereoEnabled, "Stereo"},
        {PARAM_AllStereo_Enabled, "Stereo"},
        {PARAM_StereoBoost_Enabled, "Stereo"},    {PARAM_StereoLminRBoost, "Stereo"},
        {ID_SUBLEVEL_STEREO_DELAY, "Stereo Delay"}, {PARAM_StereoDelay_lookahead, "Stereo Delay"},
        {ID_SUBLEVEL_STEREO_REVERB, "Stereo L-R Reverb"}, {PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE, "Stereo L-R Reverb"},
        {PARAM_REVERB_EQ_PEQ_Gain_0 + 5, "Stereo L-R Reverb"}, {ID_SUBLEVEL_STEREO_FAKE, "Channel Delay"},
        {PARAM_ChannelDelayLeftDelay, "Channel Delay"},
        // The old wideband page's section, then the wideband compressor's.
        {ID_SUBLEVEL_SINGLEBAND, "Singleband Compressor"}, {PARAM_Singleband_AgcStyle_remove_remaining_peaks_above,
                                                            "Singleband Compressor"},
        {PARAM_Singleband2_peq, "Singleband Compressor 2"},
    };
    for (const Case& c : cases) EXPECT_STREQ(section_of(r, c.id), c.section) << param_id_name(c.id);
    // The reverb's equalizer bands are numbered by their rule.
    EXPECT_EQ(r.set.GetIndex(6785), r.set.GetIndex(PARAM_REVERB_EQ_PEQ_Gain_0) + 5);
    EXPECT_EQ(r.set.GetIndex(6800), r.set.GetIndex(6795) + 1);
    // Both "Stereo Phase" headings, with their two styles.
    EXPECT_EQ(style_of(r, ID_OPEN_STEREO_LMINR), 2);
    EXPECT_EQ(style_of(r, ID_OPEN_STEREO_PHASE), 1);
    EXPECT_STREQ(r.Item(ID_OPEN_STEREO_LMINR)->GetLabelText(0, 0), "Stereo Phase|");
    EXPECT_STREQ(r.Item(ID_OPEN_STEREO_PHASE)->GetLabelText(0, 0), "Stereo Phase|");
    EXPECT_EQ(style_of(r, ID_OPEN_STEREO_IMAGE), 2);
    EXPECT_EQ(r.Item(OUTPUT_GONIO1)->webHeight, 500);
}

// The master switch starts on and the maximum separation strength at 0 whatever the engine holds,
// the stereo group switch from the engine; none of the three, the Hear switches or the reverb's
// blocking switch reach files; the blocking switch stays out of presets too.
TEST_F(StereoRows, MasterSwitchesAndSessionStateStayOutOfFiles) {
    Registry r([](Common& c) {
        c.engineSettings.allStereoEnabled = 0;
        c.settings->stereoImage.strength = 0.75f;
    });
    EXPECT_TRUE(get_current_bool_value(r.Item(PARAM_StereoEnabled)));
    EXPECT_FALSE(get_current_bool_value(r.Item(PARAM_AllStereo_Enabled)));
    EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_StereoPhaseMaxStrength)), 0.0f);
    EXPECT_TRUE(get_current_bool_value(tree->Item(PARAM_AllStereo_Enabled)));
    for (int32_t id : {PARAM_StereoEnabled, PARAM_AllStereo_Enabled, PARAM_StereoPhaseMaxStrength, PARAM_StereoDelay_hear,
                       PARAM_stereo_reverb_hear, PARAM_stereo_reverb_collect_immediately})
        EXPECT_FALSE(r.Item(id)->IsSaved()) << param_id_name(id);
    EXPECT_FALSE(r.Item(PARAM_stereo_reverb_collect_immediately)->IsInPresets(true));
    EXPECT_TRUE(r.Item(PARAM_stereo_reverb_wet)->IsSaved());
    EXPECT_TRUE(r.Item(PARAM_stereo_reverb_wet)->IsInPresets(true));
}

// Plate (1) disables the three Z items; the room text follows the type and the sizes.
TEST_F(StereoRows, PlateDisablesTheZItemsAndTheRoomTextFollowsTheType) {
    struct Case {
        int type;
        const char* text;
    };
    for (const Case& k : {Case{1, "Plate, 10.0 x 5.0 meters"}, Case{0, "Room, 10.0 x 5.0 x 3.0 meters"}}) {
        Registry r([&](Common& c) {
            ReverbSettings& v = c.settings->stereoReverb;
            v.shape = k.type;
            v.room[0] = 10.0f;
            v.room[1] = 5.0f;
            v.room[2] = 3.0f;
        });
        for (int32_t id : {PARAM_StereoReverb_size_room_z, PARAM_StereoReverb_source_room_z, PARAM_StereoReverb_pos_room_z})
            EXPECT_EQ(enabled(r, id), k.type != 1) << param_id_name(id);
        EXPECT_TRUE(enabled(r, PARAM_StereoReverb_size_room_y));
        EXPECT_STREQ(static_cast<PDisplayText*>(r.Item(ID_TEXT_ROOMINFO))->GetText(0), k.text);
    }
}

// The text is bounded for any sizes (cut to the buffer, terminated) and any other type gives
// "Error"; the decimal point is the "C" locale's.
TEST(ReverbRoomText, IsBoundedForAnySizesAndTypes) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    reverb_room_text(text, sizeof text, 0, 1e30f, 1e30f, 1e30f);
    EXPECT_EQ(std::strlen(text), 63u);
    EXPECT_EQ(std::string(text).rfind("Room, 1000000015047466219876688855040.0 x ", 0), 0u) << text;
    reverb_room_text(text, sizeof text, 0, std::numeric_limits<float>::max(), -std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(std::strlen(text), 63u);
    reverb_room_text(text, sizeof text, 1, 12.25f, 0.5f, 0.0f);
    EXPECT_STREQ(text, "Plate, 12.2 x 0.5 meters");
    for (int type : {-1, 2, 77}) {
        reverb_room_text(text, sizeof text, type, 10.0f, 5.0f, 3.0f);
        EXPECT_STREQ(text, "Error") << type;
    }
    char small[8];
    reverb_room_text(small, sizeof small, 0, 10.0f, 5.0f, 3.0f);
    EXPECT_STREQ(small, "Room, 1");
}

// A delay of 0 ("off") disables the phase flip; the passes follow the delay.
TEST_F(StereoRows, DelayOffDisablesThePhaseFlip) {
    Registry r([](Common& c) { c.settings->stereoDelay.delayMs = 0.0f; });
    EXPECT_FALSE(enabled(r, PARAM_StereoDelay_flip_phase));
    EXPECT_TRUE(enabled(*tree, PARAM_StereoDelay_flip_phase));
    ASSERT_TRUE(r.Float(PARAM_StereoDelay_Delay)->SetValue(5.0f));
    r.set.StoreToEngine();
    r.set.UpdateVisibility();
    EXPECT_TRUE(enabled(r, PARAM_StereoDelay_flip_phase));
}

// The builder took the scope-30 flags of the reverb curve's items; a changed band makes pass 4
// ask the curve for a refresh (2) and mark it changed for every view.
TEST_F(StereoRows, ReverbCurveReportAsksRefreshTwo) {
    Registry r;
    for (int32_t id : {PARAM_reverb_equalizer_peq, PARAM_REVERB_EQ_PEQ_Gain_0, PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE})
        EXPECT_FALSE(r.Item(id)->TakeChanged(30)) << param_id_name(id);
    r.set.reverbCurveRefresh = 0;
    r.set.StoreToEngine();
    EXPECT_EQ(r.set.reverbCurveRefresh, 0);
    ASSERT_TRUE(r.Float(PARAM_REVERB_EQ_PEQ_Gain_0 + 3)->SetValue(4.0f));
    r.set.StoreToEngine();
    EXPECT_EQ(r.set.reverbCurveRefresh, 2);
    EXPECT_TRUE(r.Item(PARAM_reverb_equalizer_peq)->TakeChanged(0));
    EXPECT_FLOAT_EQ(r.engine->settings->stereoReverb.peq.table->gains[3], 4.0f);
}

// Each stereo and wideband switch, stored by pass 4, sets the chain switch that the next block
// start derives from it.
TEST_F(StereoRows, EachSwitchReachesItsChainSwitchAtTheNextBlockStart) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    using Read = std::function<int(const ChainBlockSwitches&)>;
    struct Case {
        int32_t id;
        Read read;
        std::function<void(Registry&)> with = nullptr;  // a further setting the switch needs
    };
    const auto on = [](int32_t id) { return [id](Registry& r) { static_cast<PBool*>(r.Item(id))->SetValue(true); }; };
    const auto type = [](int t) {
        return [t](Registry& r) { static_cast<PEnum*>(r.Item(PARAM_Singleband2_Type12))->SetValue(t); };
    };
    const Case cases[] = {
        {PARAM_StereoBoost_Enabled, [](const ChainBlockSwitches& s) { return int(s.stereoBoost.load()); }},
        {PARAM_StereoImage_Enabled, [](const ChainBlockSwitches& s) { return int(s.stereoImage.load()); }},
        {PARAM_stereo_channeldelay_on, [](const ChainBlockSwitches& s) { return int(s.channelDelay.load()); }},
        {PARAM_StereoDelay_Enabled, [](const ChainBlockSwitches& s) { return int(s.stereoDelay.load()); }},
        {PARAM_stereo_reverb_on, [](const ChainBlockSwitches& s) { return int(s.stereoReverb.load()); }},
        {PARAM_Singleband2_on, [](const ChainBlockSwitches& s) { return int(s.outputPrep.compressor.load()); }, type(1)},
        {PARAM_Singleband2_on, [](const ChainBlockSwitches& s) { return int(s.outputPrep.compressor2.load()); }, type(2)},
        {PARAM_Singleband2_diff, [](const ChainBlockSwitches& s) { return int(s.outputPrep.compressorDifference.load()); }},
        {PARAM_Singleband_on, [](const ChainBlockSwitches& s) { return int(s.outputPrep.wideband.load()); }},
        {PARAM_Singleband_diff, [](const ChainBlockSwitches& s) { return int(s.outputPrep.singlebandDifference.load()); }},
        {PARAM_Singleband_AgcStyle, [](const ChainBlockSwitches& s) { return int(s.singlebandAgcStyle.load() != 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_id_name(c.id));
        Registry r([](Common& e) { e.frameworkB->output_mode.store(0); });
        ASSERT_NE(r.engine->chainB, nullptr);
        if (c.with) c.with(r);
        const auto blockStart = [&] {
            r.set.StoreToEngine();
            float f[2] = {0.0f, 0.0f};
            r.engine->StepSampleLeft(&f[0], true, 48000.0f, 0.0f);
            r.engine->StepSampleRight(&f[1], false, 48000.0f, 0.0f);
            return c.read(r.engine->chainB->blockSwitches);
        };
        EXPECT_EQ(blockStart(), 0);
        on(c.id)(r);
        EXPECT_EQ(blockStart(), 1);
        static_cast<PBool*>(r.Item(c.id))->SetValue(false);
        EXPECT_EQ(blockStart(), 0);
    }
    // The stereo group switch holds every stereo block back.
    Registry r([](Common& e) { e.frameworkB->output_mode.store(0); });
    for (int32_t id : {PARAM_StereoBoost_Enabled, PARAM_StereoImage_Enabled, PARAM_stereo_channeldelay_on,
                       PARAM_StereoDelay_Enabled})
        on(id)(r);
    static_cast<PBool*>(r.Item(PARAM_AllStereo_Enabled))->SetValue(false);
    r.set.StoreToEngine();
    float f[2] = {0.0f, 0.0f};
    r.engine->StepSampleLeft(&f[0], true, 48000.0f, 0.0f);
    const ChainBlockSwitches& sw = r.engine->chainB->blockSwitches;
    EXPECT_EQ(sw.stereoBoost.load() + sw.stereoImage.load() + sw.channelDelay.load() + sw.stereoDelay.load(), 0);
}

}  // namespace
