// The wideband compressor's rows: the meters by type, switch and rights; the detection labels of
// the engine in use; the digital engine's block size against its peak settings; the attack speed
// limit's "unlimited"; the linked overrides; the gate raised to the gate stop; the old gain
// rider's page and its two styles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dsp/agc/agc_blocks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_states.h"
#include "support/declared_tree.h"

namespace {

using Registry = testsupport::DeclaredTree;

class WidebandRows : public declared_states::TreeSuite {};
using declared_states::available;
using declared_states::enabled;
using declared_states::visible;

void wideband(Common& c, int type, bool on, int detection = 0) {
    AudioSubchainSettings& s = *c.settings;
    s.singleband2.kind = type;
    s.singleband2Band.ints[0] = on ? (s.singleband2Band.ints[0] | 1) : (s.singleband2Band.ints[0] & ~0xFF);
    s.singleband2Band.DetectionType = detection;
}

// The plain start's type of the wideband compressor is one of its item's options: a saved file
// says "New", which reads back to the same type (and "Dynamic", not offered, keeps it).
TEST_F(WidebandRows, TheStartingTypeIsAnOptionOfTheItem) {
    Registry r;
    Param* type = r.Item(PARAM_Singleband2_Type12);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetSettingValueText(0), "New");
    EXPECT_TRUE(type->TakesSettingText(0, "New"));
    EXPECT_TRUE(type->TakesSettingText(0, "Old"));
    EXPECT_FALSE(type->TakesSettingText(0, "Dynamic"));
    EXPECT_FALSE(type->TakesSettingText(0, "0"));
}

// The digital meter for the old type switched on, the analog one for the new type switched on,
// the old compressor's while the compressor is off or the user may not change its switch; the
// old page stays hidden while the switch is on, whatever the rights.
TEST_F(WidebandRows, MetersFollowTheTypeTheSwitchAndTheRights) {
    for (int type : {1, 2})
        for (bool on : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(type) + (on ? ", on" : ", off"));
            Registry r([&](Common& c) { wideband(c, type, on); });
            EXPECT_EQ(available(r, ID_Singleband2_OutBar), on && type == 1);
            EXPECT_EQ(available(r, ID_Singleband_OutBar3), on && type == 2);
            EXPECT_EQ(available(r, ID_Singleband_OutBar2), !on);
            EXPECT_EQ(visible(r, ID_SUBLEVEL_SINGLEBAND), !on);
            EXPECT_EQ(enabled(r, PARAM_Singleband_on), !on);
            // Not permitted: the passes count the switch as off for the meters.
            r.Item(PARAM_Singleband2_on)->enabled.store(false);
            r.set.StoreToEngine();
            EXPECT_FALSE(available(r, ID_Singleband2_OutBar));
            EXPECT_FALSE(available(r, ID_Singleband_OutBar3));
            EXPECT_TRUE(available(r, ID_Singleband_OutBar2));
            EXPECT_EQ(visible(r, ID_SUBLEVEL_SINGLEBAND), !on);
        }
}

// Both detection lists hold the same values and settings texts; the labels are the engine's.
TEST_F(WidebandRows, DetectionLabelsFollowTheTypeAndTheValueStays) {
    const char* expected[] = {"RMS         (Averaging in Analog mode)", "  Averaging (deprecated, compatibility)"};
    for (int type : {1, 2}) {
        Registry r([&](Common& c) { wideband(c, type, true, 4); });
        auto* detection = dynamic_cast<PEnum*>(r.Item(PARAM_Singleband2_DetectionType));
        ASSERT_NE(detection, nullptr);
        EXPECT_EQ(get_current_int_value(detection), 4);
        EXPECT_EQ(detection->CaptionText(), expected[type - 1]);
        r.set.StoreToEngine();
        EXPECT_EQ(r.engine->settings->singleband2Band.DetectionType, 4);
    }
}

// The digital engine's block size belongs to averaging detection, its three peak settings to
// peak detection; the analog engine has none of them. The analog-only items follow the type.
TEST_F(WidebandRows, BlockSizeAgainstPeakSettingsByDetectionAndType) {
    const int32_t peak[] = {PARAM_Singleband2_PEAK_base_value, PARAM_Singleband2_PEAK_bass_sensitivity,
                            PARAM_Singleband2_PEAK_bass_pow};
    for (int type : {1, 2})
        for (int detection : {0, 1, 4}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", detection " + std::to_string(detection));
            Registry r([&](Common& c) { wideband(c, type, true, detection); });
            const bool old = type == 1;
            EXPECT_EQ(available(r, PARAM_Singleband2_RMS_block_size), old && detection > 0);
            for (int32_t id : peak) EXPECT_EQ(available(r, id), old && detection == 0) << param_id_name(id);
            EXPECT_EQ(visible(r, ID_OPEN_SINGLE_TRADITIONAL), old);
            EXPECT_EQ(available(r, PARAM_Singleband3_peak_mode), !old && detection != 0);
            EXPECT_EQ(available(r, PARAM_Singleband3_threshold_stop), !old);
            EXPECT_EQ(available(r, PARAM_Singleband2_attack_gamma), old);
            EXPECT_EQ(visible(r, PARAM_Singleband2_attack_compatibility_mode), old);
            EXPECT_FALSE(available(r, PARAM_Singleband3_rms_size));
            EXPECT_FALSE(r.Item(PARAM_Singleband2_attack_compatibility_mode)->IsSaved());
        }
    // Passes 3 and 4 follow a changed detection.
    Registry r([](Common& c) { wideband(c, 1, true, 0); });
    static_cast<PEnum*>(r.Item(PARAM_Singleband2_DetectionType))->SetValue(1);
    r.set.StoreToEngine();
    r.set.UpdateVisibility();
    EXPECT_TRUE(available(r, PARAM_Singleband2_RMS_block_size));
    EXPECT_FALSE(available(r, PARAM_Singleband2_PEAK_base_value));
}

// "unlimited" (49) leaves both attack oil settings unavailable; a limit makes them available.
TEST_F(WidebandRows, UnlimitedAttackSpeedDisablesTheOilSettings) {
    for (float limit : {49.0f, 10.0f}) {
        Registry r([&](Common& c) {
            wideband(c, 2, true);
            c.settings->singleband3.attackSpeedThreshold = limit;
        });
        const bool limited = limit < 49.0f;
        EXPECT_EQ(available(r, PARAM_Singleband3_attackSpeedLetThrough), limited) << limit;
        EXPECT_EQ(available(r, PARAM_Singleband3_attack_oil_temperature_rise_speed), limited) << limit;
        EXPECT_EQ(r.Float(PARAM_Singleband3_attackSpeedThreshold)->IsRegularValue(), limited) << limit;
    }
}

// The overrides print the attack and release times against the maximum adjustment (factors
// 0.25 and 0.4); they are marked changed only when the adjustment or one of the times was.
TEST_F(WidebandRows, OverridesAreLinkedAndMarkedChangedOnlyAfterASpeedChanged) {
    Registry r([](Common& c) {
        wideband(c, 2, true);
        c.settings->singleband3.dynamicattackrelease_dynamic_speed_change = 2.0f;
    });
    for (int32_t id : {PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast,
                       PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow}) {
        PFloat* o = r.Float(id);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->linkedDisplay);
        EXPECT_EQ(o->linkA, r.Float(PARAM_Singleband2_downspeed));
        EXPECT_EQ(o->linkB, r.Float(PARAM_Singleband2_upspeed));
        EXPECT_EQ(o->linkC, r.Float(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change));
        EXPECT_FLOAT_EQ(o->factorA, 0.25f);
        EXPECT_FLOAT_EQ(o->factorB, 0.4f);
        EXPECT_EQ(o->linkDivide, id == PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast);
        EXPECT_TRUE(available(r, id));
    }
    // The builder takes the three flags before the overrides; a changed one leaves the override
    // marked for every view.
    PFloat* fast = r.Float(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast);
    for (int32_t id : {PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change, PARAM_Singleband2_downspeed,
                       PARAM_Singleband2_upspeed}) {
        SCOPED_TRACE(param_id_name(id));
        EXPECT_FALSE(r.Item(id)->TakeChanged(30));
        r.Item(id)->MarkChanged(30, 1);
        for (int scope = 0; scope < 30; ++scope) fast->TakeChanged(scope);
        r.Redeclare(PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_slow);
        EXPECT_FALSE(r.Item(id)->TakeChanged(30));
        r.Redeclare(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast);
        EXPECT_TRUE(fast->TakeChanged(0));
    }
    // With the adjustment "off" (1) the overrides are unavailable.
    Registry off([](Common& c) { wideband(c, 2, true); });
    EXPECT_FALSE(available(off, PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast));
    EXPECT_FALSE(available(off, PARAM_Singleband3_dynamicattackrelease_immediate_attack));
}

// A gate level below the gate stop is raised to it; one above stays.
TEST_F(WidebandRows, GateLevelIsRaisedToTheGateStop) {
    for (float gate : {100.0f, 3000.0f}) {
        Registry r([&](Common& c) {
            wideband(c, 2, true);
            c.settings->singleband2Band.gate = gate;
            c.settings->singleband3.gate_threshold_hard = 2000.0f;
        });
        EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_Singleband2_gate)), std::max(gate, 2000.0f));
    }
}

// The old compressor's normal-style settings while the RMS style is off, its AGC-style settings
// (on the final AGC's own record) while it is on.
TEST_F(WidebandRows, OldCompressorStylesEnableTheirOwnSettings) {
    for (int style : {0, 1}) {
        Registry r([&](Common& c) {
            c.entry.singlebandAgcStyle = style;
            c.settings->finalAgc.target_level = 30000.0f;
        });
        for (int32_t id : {ID_OPEN_SINGLE_SPEEDS, PARAM_Singleband_compr_maxvol, PARAM_Singleband_compr_limiter})
            EXPECT_EQ(enabled(r, id), style == 0) << param_id_name(id);
        for (int32_t id : {ID_OPEN_SINGLE_AGCSPEEDS, PARAM_Singleband_AgcStyle_target_level,
                           PARAM_singlebandFinalAgc_compr_upspeed, PARAM_Singleband_AgcStyle_remove_remaining_peaks_above})
            EXPECT_EQ(enabled(r, id), style == 1) << param_id_name(id);
        EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_Singleband_AgcStyle_target_level)), 30000.0f);
        ASSERT_TRUE(r.Float(PARAM_singlebandFinalAgc_compr_upspeed)->SetValue(0.5f));
        r.set.StoreToEngine();
        EXPECT_FLOAT_EQ(r.engine->settings->finalAgc.rise_speed, 0.5f);
        // The chain's final AGC block reads that record, not defaults of its own.
        ASSERT_TRUE(r.engine->chainB && r.engine->chainB->blocks.finalAgc);
        EXPECT_EQ(r.engine->chainB->blocks.finalAgc->settings, &r.engine->settings->finalAgc);
    }
}

}  // namespace
