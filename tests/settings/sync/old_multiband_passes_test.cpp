// Passes 3 and 4 over the old ten-band multiband compressor: the page and switch behind the first
// multiband compressor, the shown and enabled rules of its items, every bound value in its engine
// entry, the negative clip position kept out, the voice protection bands held in range, and the
// linked attack and decay speeds (an operator's change copied to all ten bands, a loaded file's
// speeds left as they were saved).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsp/multiband/multiband2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "settings/files/settings_map.h"
#include "settings/par_set.h"
#include "support/bound_items.h"
#include "support/pass_states.h"

namespace {

using namespace pass_states;
constexpr int kBands = Multiband2WideSettings::kBands;

class OldMultibandPasses : public PassSuite {};

Multiband2WideSettings& old(Common& c) { return c.settings->oldMultiband; }

// The old compressor on (or not), the first one on (or not), clipping and the equalizer on.
void prepare(Common& c, bool oldOn, bool firstOn) {
    old(c).enabled = oldOn ? 1 : 0;
    old(c).clip_enabled = 1;
    old(c).equalize = 1;
    c.settings->multiband1.on = firstOn ? 1 : 0;
}

float value(Tree& t, int32_t id) { return t.Float(id)->GetValue(kValueCurrent); }

// The page and the switch follow the first compressor; the rest of the group follows the old
// compressor's switch as the previous run left it; deprecation keeps the page in view only while
// the old compressor is on; all values reach the engine whatever is shown.
TEST_F(OldMultibandPasses, FirstCompressorAndSwitchDecideWhatIsShown) {
    struct Case {
        bool oldOn, firstOn, force;
    };
    for (const Case c : {Case{true, false, false}, Case{false, false, false}, Case{true, true, false},
                         Case{false, false, true}, Case{true, true, true}}) {
        SCOPED_TRACE(std::string("old ") + (c.oldOn ? "on" : "off") + ", first " + (c.firstOn ? "on" : "off") +
                     (c.force ? ", deprecated forced" : ""));
        Tree t([&](Common& e) {
            prepare(e, c.oldOn, c.firstOn);
            e.engineSettings.forceShowDeprecated = c.force ? 1 : 0;
        });
        run_passes(t);
        const bool A = c.oldOn && !c.firstOn;
        for (int32_t id : {ID_SUBLEVEL_MULTIBAND, PARAM_MultibandEnabled}) {
            EXPECT_EQ(visible(t, id), !c.firstOn) << param_id_name(id);
            EXPECT_EQ(enabled(t, id), !c.firstOn) << param_id_name(id);
            EXPECT_EQ(t.Item(id)->deprecated.load(), !c.force) << param_id_name(id);
            EXPECT_EQ(t.Item(id)->showDeprecated.load(), A) << param_id_name(id);
        }
        EXPECT_EQ(shown(t, PARAM_MultibandEnabled), !c.firstOn);
        EXPECT_EQ(shown(t, ID_OPEN_MB), !c.firstOn);
        const int32_t groupItems[] = {ID_OPEN_MBEQ, PARAM_MultibandEnableEqualizer, PARAM_MultibandEnableClipping,
                           PARAM_MultibandLimiter, PARAM_Multiband_FlatResponse,
                           PARAM_multiband_loud_frequency_protection_strength,
                           PARAM_multiband_loud_frequency_protection_strength_first_band,
                           PARAM_multiband_mb11_lock_band_1_2, PARAM_Multiband_Steepness_on, PARAM_MultibandPostprocess,
                           PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandFinalLimiterValue, ID_OPEN_MBBANDS,
                           ID_MultibandLegacy_Label_band1 + 4, PARAM_Multiband_Freq1 + 9, PARAM_MultibandVol1,
                           PARAM_MultibandAtt1 + 3, PARAM_MultibandDec1 + 9, ID_Multiband_OutBar_Band1 + 2};
        for (int32_t id : groupItems) EXPECT_EQ(shown(t, id), A) << param_id_name(id);
        // The hear buttons are on in the test engine: the difference follows the group.
        EXPECT_EQ(shown(t, PARAM_MultibandDiff), A);
        EXPECT_EQ(shown(t, PARAM_MultibandEqualizerBeforeMultiband), A);
        EXPECT_EQ(shown(t, PARAM_MultibandEqualize1 + 6), A);
        // Every value still reaches the engine.
        set_float(t, PARAM_MultibandVol1 + 4, 1234.0f);
        set_bool(t, PARAM_MultibandPostprocess, true);
        t.set.StoreToEngine();
        EXPECT_FLOAT_EQ(old(*t.engine).max_volume[5], 1234.0f);
        EXPECT_EQ(old(*t.engine).always_reband, 1);
    }
}

// Switching the old compressor off hides its items in the same run and the page loses its "keep
// in view" mark; a switch hidden by an earlier block being heard hides the group a run later (the
// switch's shown state is taken before it is refreshed).
TEST_F(OldMultibandPasses, SwitchingOffHidesTheGroupOnTheNextRun) {
    Tree t([](Common& e) { prepare(e, true, false); });
    run_passes(t);
    ASSERT_TRUE(shown(t, PARAM_MultibandLimiter));
    set_bool(t, PARAM_MultibandEnabled, false);
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_MultibandLimiter));
    EXPECT_FALSE(t.Item(ID_SUBLEVEL_MULTIBAND)->showDeprecated.load());
    EXPECT_TRUE(shown(t, PARAM_MultibandEnabled));
    // A block at chain position 38 being heard hides the switch, and so the group a run later.
    set_bool(t, PARAM_MultibandEnabled, true);
    run_passes(t);
    ASSERT_TRUE(shown(t, PARAM_MultibandLimiter));
    t.engine->settings->singleChoice.hear_position.store(38);
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_MultibandEnabled));
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_MultibandLimiter));
    t.engine->settings->singleChoice.hear_position.store(39);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_MultibandLimiter));
}

// The clip position hides itself above 19.99 whatever clipping says; the total level control's
// decay and clip level are shown and enabled only below 1.0; the equalizer positions and the
// steepness follow their switches.
TEST_F(OldMultibandPasses, ValueRulesOfTheItems) {
    Tree t([](Common& e) { prepare(e, true, false); });
    run_passes(t);
    struct Clip {
        float position;
        bool clipping, shown;
    };
    for (const Clip c : {Clip{20.0f, true, false}, Clip{19.99f, true, true}, Clip{19.99f, false, false},
                         Clip{3.0f, true, true}, Clip{20.0f, false, false}}) {
        SCOPED_TRACE("clip " + std::to_string(c.position) + (c.clipping ? " clipping" : ""));
        set_float(t, PARAM_MultibandClip1 + 3, c.position);
        set_bool(t, PARAM_MultibandEnableClipping, c.clipping);
        run_passes(t);
        EXPECT_EQ(shown(t, PARAM_MultibandClip1 + 3), c.shown);
        EXPECT_EQ(enabled(t, PARAM_MultibandClip1 + 3), c.clipping);
        EXPECT_EQ(shown(t, PARAM_MultibandClip1 + 2), c.clipping) << "band 3 keeps its own position";
    }
    struct Limit {
        float value;
        bool below;
    };
    for (const Limit l : {Limit{1.0f, false}, Limit{0.99f, true}, Limit{0.5f, true}}) {
        SCOPED_TRACE("total limit " + std::to_string(l.value));
        set_float(t, PARAM_MultibandFinalLimiterValue, l.value);
        run_passes(t);
        for (int32_t id : {PARAM_MultibandFinalLimiterDecaySpeed, PARAM_MultibandFinalLimiterClipValue}) {
            EXPECT_EQ(shown(t, id), l.below) << param_id_name(id);
            EXPECT_EQ(enabled(t, id), l.below) << param_id_name(id);
        }
    }
    for (bool on : {false, true}) {
        set_bool(t, PARAM_MultibandEnableEqualizer, on);
        set_bool(t, PARAM_Multiband_Steepness_on, on);
        run_passes(t);
        const int32_t followers[] = {PARAM_MultibandEqualizerBeforeMultiband, PARAM_MultibandEqualize1,
                                     PARAM_MultibandEqualize1 + 9, PARAM_Multiband_Steepness};
        for (int32_t id : followers) {
            EXPECT_EQ(shown(t, id), on) << param_id_name(id);
            EXPECT_EQ(enabled(t, id), on) << param_id_name(id);
        }
    }
}

// Every bound item of the group stands in its engine field after pass 4: band b's soft limit,
// speeds and clip position in entry b (entry 0 never written), its frequency and equalizer
// position in entry b - 1 of their ten-entry arrays; the band read-outs show the band number.
TEST_F(OldMultibandPasses, Pass4StoresEveryBoundItem) {
    Tree t([](Common& e) { prepare(e, true, false); });
    const std::vector<WalkStep>& steps = t.set.WalkRecord();
    const auto [first, last] = bound_items::find_steps(steps, ID_SUBLEVEL_MULTIBAND, ID_Multiband_OutBar_Band1 + kBands - 1);
    ASSERT_LT(first, last);
    Multiband2WideSettings& o = old(*t.engine);
    const float entry0[] = {o.max_volume[0], o.upspeed[0], o.downspeed[0], o.clip_position[0]};
    const std::vector<bound_items::Wanted> wanted = bound_items::give_other_values(
        steps, first, last, [](const WalkStep&) { return false; }, [](size_t i, int k) { return 0.2 + 0.01 * (i % 7) + 0.05 * k; });
    ASSERT_GT(wanted.size(), 70u);
    t.set.StoreToEngine();
    bound_items::expect_stored(*t.engine, wanted);
    for (int b = 1; b <= kBands; ++b) {
        SCOPED_TRACE("band " + std::to_string(b));
        EXPECT_FLOAT_EQ(o.max_volume[b], value(t, PARAM_MultibandVol1 + b - 1));
        EXPECT_FLOAT_EQ(o.upspeed[b], value(t, PARAM_MultibandAtt1 + b - 1));
        EXPECT_FLOAT_EQ(o.downspeed[b], value(t, PARAM_MultibandDec1 + b - 1));
        EXPECT_FLOAT_EQ(o.clip_position[b], value(t, PARAM_MultibandClip1 + b - 1));
        EXPECT_FLOAT_EQ(o.band_freq_hz[b - 1], value(t, PARAM_Multiband_Freq1 + b - 1));
        EXPECT_FLOAT_EQ(o.band_gain[b - 1], value(t, PARAM_MultibandEqualize1 + b - 1));
        EXPECT_EQ(t.Item(ID_MultibandLegacy_Label_band1 + b - 1)->GetDisplayText(), std::to_string(b));
    }
    EXPECT_EQ(o.max_volume[0], entry0[0]);
    EXPECT_EQ(o.upspeed[0], entry0[1]);
    EXPECT_EQ(o.downspeed[0], entry0[2]);
    EXPECT_EQ(o.clip_position[0], entry0[3]);
}

// A negative clip position (only a damaged record holds one) never reaches the engine: the band
// keeps its last one. Voice protection bands outside 1 to 10 reach the engine held in range.
TEST_F(OldMultibandPasses, NegativeClipKeptOutAndVoiceBandsHeldInRange) {
    Tree t([](Common& e) { prepare(e, true, false); });
    set_float(t, PARAM_MultibandClip1 + 4, 5.0f);
    t.set.StoreToEngine();
    ASSERT_FLOAT_EQ(old(*t.engine).clip_position[5], 5.0f);
    t.Float(PARAM_MultibandClip1 + 4)->value.store(-1.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(old(*t.engine).clip_position[5], 5.0f);
    t.Float(PARAM_MultibandClip1 + 4)->value.store(0.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(old(*t.engine).clip_position[5], 0.0f) << "zero is a position";
    struct Voice {
        int64_t first, last;
        int32_t storedFirst, storedLast;
    };
    for (const Voice v : {Voice{0, 11, 1, 10}, Voice{-5, 400, 1, 10}, Voice{3, 7, 3, 7}}) {
        static_cast<PInt*>(t.Item(PARAM_multiband_loud_frequency_protection_strength_first_band))->value.store(v.first);
        static_cast<PInt*>(t.Item(PARAM_multiband_loud_frequency_protection_strength_last_band))->value.store(v.last);
        t.set.StoreToEngine();
        EXPECT_EQ(old(*t.engine).voice_first_band, v.storedFirst) << v.first;
        EXPECT_EQ(old(*t.engine).voice_last_band, v.storedLast) << v.last;
    }
}

// Linked speeds: the last band changed before a pass gives its value to all ten; a link switched
// on in the same step as a band change copies nothing; with the link off nothing is copied; the
// copies reach the engine on the next transfer.
TEST_F(OldMultibandPasses, LinkedSpeedsCopyAnOperatorsChange) {
    struct Change {
        int band;  // 1-based
        float speed;
    };
    struct Case {
        const char* name;
        int32_t link, first;
        bool linkBefore, linkInStep;
        std::vector<Change> changes;
        float expectAll;  // < 0: each band keeps its own
    };
    const Case cases[] = {
        {"attack, band 3", PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandAtt1, true, false, {{3, 0.5f}}, 0.5f},
        {"attack, bands 3 and 7", PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandAtt1, true, false,
         {{3, 0.5f}, {7, 0.25f}}, 0.25f},
        {"attack, bands 7 and 3", PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandAtt1, true, false,
         {{7, 0.25f}, {3, 0.5f}}, 0.25f},
        {"decay, band 10", PARAM_MultibandLinkDecaySpeeds, PARAM_MultibandDec1, true, false, {{10, 0.125f}}, 0.125f},
        {"attack, linked with the change", PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandAtt1, false, true,
         {{3, 0.5f}}, -1.0f},
        {"attack, not linked", PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandAtt1, false, false, {{3, 0.5f}}, -1.0f},
        {"decay linked, attack changed", PARAM_MultibandLinkDecaySpeeds, PARAM_MultibandAtt1, true, false,
         {{3, 0.5f}}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t([](Common& e) { prepare(e, true, false); });
        for (int g = 0; g < kBands; ++g) {
            set_float(t, PARAM_MultibandAtt1 + g, 0.1f * float(g + 1));
            set_float(t, PARAM_MultibandDec1 + g, 0.05f * float(g + 1));
        }
        if (c.linkBefore) set_bool(t, c.link, true);
        run_passes(t);
        std::vector<float> before;
        for (int g = 0; g < kBands; ++g) before.push_back(value(t, c.first + g));
        for (const Change& ch : c.changes) set_float(t, c.first + ch.band - 1, ch.speed);
        if (c.linkInStep) set_bool(t, c.link, true);
        t.set.UpdateVisibility();
        for (int g = 0; g < kBands; ++g) {
            float expected = before[g];
            for (const Change& ch : c.changes)
                if (ch.band == g + 1) expected = ch.speed;
            if (c.expectAll >= 0.0f) expected = c.expectAll;
            EXPECT_FLOAT_EQ(value(t, c.first + g), expected) << "band " << g + 1;
        }
        // The next transfer carries the copies; a further change of one band is copied again.
        t.set.StoreToEngine();
        float* engine = c.first == PARAM_MultibandAtt1 ? old(*t.engine).upspeed : old(*t.engine).downspeed;
        for (int g = 0; g < kBands; ++g) EXPECT_FLOAT_EQ(engine[g + 1], value(t, c.first + g)) << "band " << g + 1;
        if (c.linkInStep) {
            set_float(t, c.first + 5, 0.75f);
            t.set.StoreToEngine();
            for (int g = 0; g < kBands; ++g) EXPECT_FLOAT_EQ(value(t, c.first + g), 0.75f) << "band " << g + 1;
        }
    }
}

// The old compressor's lines of a whole settings file, as a file of their own.
std::string section_text(Tree& t) {
    SettingsMap map;
    t.set.WriteSettings(map, false, ID_SAVE_TOTALINI);
    const SettingsSection* section = map.FindSection("Multiband Compressor");
    if (!section) return {};
    SettingsMap alone;
    for (const SettingsLine& line : section->lines) alone.Add(section->name, line.key, line.value);
    return alone.Format();
}

// A file saved with both links on and speeds 0.1 to 1.0 loads with every band's speed as saved
// (a file's values are no operator's change), and saving again writes the same lines.
TEST_F(OldMultibandPasses, ALoadedFileKeepsItsLinkedSpeeds) {
    std::string saved;
    {
        Tree t([](Common& e) { prepare(e, true, false); });
        for (int g = 0; g < kBands; ++g) {
            set_float(t, PARAM_MultibandAtt1 + g, 0.1f * float(g + 1));
            set_float(t, PARAM_MultibandDec1 + g, 0.1f * float(kBands - g));
        }
        run_passes(t);
        set_bool(t, PARAM_MultibandLinkAttackSpeeds, true);
        set_bool(t, PARAM_MultibandLinkDecaySpeeds, true);
        run_passes(t);
        ASSERT_FLOAT_EQ(value(t, PARAM_MultibandAtt1 + 2), 0.3f);
        saved = section_text(t);
    }
    // Loaded over a running set whose speeds are linked already (the switches bring no change).
    Tree t([](Common& e) { prepare(e, true, false); });
    set_bool(t, PARAM_MultibandLinkAttackSpeeds, true);
    set_bool(t, PARAM_MultibandLinkDecaySpeeds, true);
    set_float(t, PARAM_MultibandAtt1, 0.2f);
    set_float(t, PARAM_MultibandDec1, 0.2f);
    run_passes(t);
    set_float(t, PARAM_MultibandAtt1 + 1, 0.3f);
    set_float(t, PARAM_MultibandDec1 + 1, 0.3f);
    run_passes(t);
    ASSERT_FLOAT_EQ(value(t, PARAM_MultibandDec1 + 5), 0.3f) << "the links are in force";
    const SettingsMap map = SettingsMap::Parse(saved);
    ASSERT_GT(t.set.ReadSettings(map, ID_SAVE_TOTALINI), 70);
    run_passes(t);
    ASSERT_TRUE(is_on(t.Item(PARAM_MultibandLinkAttackSpeeds)));
    for (int g = 0; g < kBands; ++g) {
        EXPECT_FLOAT_EQ(value(t, PARAM_MultibandAtt1 + g), 0.1f * float(g + 1)) << "band " << g + 1;
        EXPECT_FLOAT_EQ(value(t, PARAM_MultibandDec1 + g), 0.1f * float(kBands - g)) << "band " << g + 1;
        EXPECT_FLOAT_EQ(old(*t.engine).upspeed[g + 1], 0.1f * float(g + 1)) << "band " << g + 1;
    }
    EXPECT_EQ(section_text(t), saved);
    // The links still work for an operator after the load.
    set_float(t, PARAM_MultibandAtt1 + 1, 0.6f);
    t.set.StoreToEngine();
    for (int g = 0; g < kBands; ++g) EXPECT_FLOAT_EQ(value(t, PARAM_MultibandAtt1 + g), 0.6f) << "band " << g + 1;
}

}  // namespace
