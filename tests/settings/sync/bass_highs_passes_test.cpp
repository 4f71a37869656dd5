// The visibility and engine transfer passes of the bass, highs and BS412 pages: the blocks'
// switches against the hear gate at every place of their chain positions, the block sizes the
// bass synthesis needs, the Hear switches' flags, the Bass EQ's bands over its count and mode,
// the deprecated overview rows that no run may toggle, and the BS412 pages by the limiter's
// switch and its legacy mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/block_settings/single_choice_flags.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "support/bound_items.h"
#include "support/declared_tree.h"

namespace {

using Tree = testsupport::DeclaredTree;

class BassHighsPasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

void set_bool(Tree& t, int32_t id, bool v) {
    auto* b = dynamic_cast<PBool*>(t.Item(id));
    ASSERT_NE(b, nullptr) << param_id_name(id);
    b->SetValue(v);
}
void set_enum(Tree& t, int32_t id, int32_t v) {
    auto* e = dynamic_cast<PEnum*>(t.Item(id));
    ASSERT_NE(e, nullptr) << param_id_name(id);
    e->SetValue(v);
}
bool shown(Tree& t, int32_t id) { return t.Item(id)->enabled.load(); }
SingleChoiceFlags& flags(Tree& t) { return t.engine->settings->singleChoice; }
// The item of placement field i, in the flag set's order.
int32_t placement_item(int i) {
    constexpr int32_t kItems[SingleChoiceFlags::kPlacements] = {
        PARAM_NCME_BASS_after_mb1, PARAM_biyf_before_mb,   PARAM_bassboost_before_mb,
        PARAM_BassClipper_Location, PARAM_BassTolvenk_place, PARAM_HE_place};
    return kItems[i];
}
// Runs pass 4 (which copies the places and elects), then sets the hear gate and position the
// visibility pass is to see, and runs it twice (so that states of the previous run are settled).
void hear_at(Tree& t, bool gate, int32_t position) {
    t.set.StoreToEngine();
    flags(t).hear_gate.store(gate ? 1 : 0);
    flags(t).hear_position.store(position);
    t.set.UpdateVisibility();
    t.set.UpdateVisibility();
}

// Every block's switch over every value of its place (and one outside the table, which keeps the
// fallback position): with the gate set it is shown exactly while the heard block is at or after
// the block's position; with the gate clear, always.
TEST_F(BassHighsPasses, SwitchesFollowTheHearGateAtEveryPlace) {
    struct Block {
        const char* name;
        int32_t sw;
        int placement;  // the placement field
        std::vector<int> positions;  // by place value 0, 1, ...
        int fallback;
    };
    const Block blocks[] = {
        {"Vidodevez Eded", PARAM_BassTolvenk_Enabled, SingleChoiceFlags::kBassBrenkelPlace, {16, 20, 29, 37, 42, 50}, 15},
        {"Bass EQ", PARAM_NCME_BASS_on, SingleChoiceFlags::kBassEqAfterMb1, {28, 41}, 27},
        {"Voza Ziri", PARAM_biyf_on, SingleChoiceFlags::kBiyfBeforeMb, {31, 43, 51}, 30},
        {"Sub Bass Boost", PARAM_biyf_equalizer_on, SingleChoiceFlags::kBiyfBeforeMb, {33, 44, 52}, 32},
        {"highs exciter", PARAM_HE_on, SingleChoiceFlags::kHePlace, {36, 45, 53}, 35},
        {"bass boost", PARAM_BassBoost_Enabled, SingleChoiceFlags::kBassBoostBeforeMb, {46, 47, 54}, 46},
    };
    Tree t;
    set_bool(t, PARAM_AllBassHighs_Enabled, true);
    set_bool(t, PARAM_biyf_on, true);
    set_enum(t, PARAM_QualityLatency_BlockSize, 12);
    for (const Block& b : blocks) {
        std::vector<int> places(b.positions.size() + 1);
        for (size_t v = 0; v < places.size(); ++v) places[v] = static_cast<int>(v);
        places.push_back(-1);
        for (int place : places) {
            const int position = place >= 0 && place < static_cast<int>(b.positions.size()) ? b.positions[size_t(place)]
                                                                                            : b.fallback;
            for (int heard : {position - 2, position - 1, position, position + 1, 99}) {
                SCOPED_TRACE(std::string(b.name) + " place " + std::to_string(place) + " heard " + std::to_string(heard));
                t.set.StoreToEngine();
                // The block moves through its placement item: every pass stores the placements.
                // A place its item cannot hold reaches the field only from outside the passes;
                // the next pass puts the item's place back, so only the position is checked.
                set_enum(t, placement_item(b.placement), place);
                t.set.StorePlacements();
                const bool held = flags(t).placement[b.placement].load() == place;
                if (!held) flags(t).placement[b.placement].store(place);
                // The fallback is the block's group flag.
                EXPECT_EQ(front_rules::chain_position(t.set, b.fallback), position);
                if (!held) continue;
                flags(t).hear_gate.store(1);
                flags(t).hear_position.store(heard);
                t.set.UpdateVisibility();
                t.set.UpdateVisibility();
                EXPECT_EQ(shown(t, b.sw), heard >= position);
                flags(t).hear_gate.store(0);
                t.set.UpdateVisibility();
                t.set.UpdateVisibility();
                EXPECT_TRUE(shown(t, b.sw));
            }
        }
    }
}

// The master switch is shown while any block it governs, or the Dezedere Rediv, can be heard; the
// switches under it count it as off while it is hidden or off.
TEST_F(BassHighsPasses, MasterSwitchAndWhatItGoverns) {
    Tree t;
    set_bool(t, PARAM_AllBassHighs_Enabled, true);
    set_bool(t, PARAM_BassTolvenk_Enabled, true);
    set_enum(t, PARAM_BassTolvenk_place, 0);  // position 16
    hear_at(t, true, 99);
    EXPECT_TRUE(shown(t, PARAM_AllBassHighs_Enabled));
    EXPECT_TRUE(shown(t, PARAM_BassTolvenk_Difference) || !t.engine->entry.hearAndDifference.load());
    EXPECT_TRUE(shown(t, PARAM_BASSTOLVENK_multiply_effect));
    hear_at(t, true, 20);
    EXPECT_TRUE(shown(t, PARAM_AllBassHighs_Enabled));
    EXPECT_TRUE(shown(t, PARAM_BassTolvenk_Enabled));
    hear_at(t, true, 14);
    EXPECT_FALSE(shown(t, PARAM_AllBassHighs_Enabled));
    EXPECT_FALSE(shown(t, PARAM_BassTolvenk_Enabled));
    EXPECT_FALSE(shown(t, PARAM_BASSTOLVENK_multiply_effect));
    // The master switch off hides the page's settings whatever the block's own switch holds.
    set_bool(t, PARAM_AllBassHighs_Enabled, false);
    hear_at(t, false, 99);
    EXPECT_TRUE(shown(t, PARAM_AllBassHighs_Enabled));
    EXPECT_FALSE(shown(t, PARAM_BassTolvenk_Enabled));
    EXPECT_FALSE(shown(t, PARAM_BASSTOLVENK_lowpass_freq));
    EXPECT_FALSE(shown(t, ID_TolvenkBass_PLACE_0));
}

// Voza Ziri needs blocks of 512 samples, the bass exciter 1024 (and ignores the master switch).
TEST_F(BassHighsPasses, BlockSizesTheBassSynthesisNeeds) {
    struct Case {
        int32_t blockSize;
        bool voza, exciter;
    };
    const Case cases[] = {{8, false, false}, {9, true, false}, {10, true, true}, {12, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        Tree t;
        set_bool(t, PARAM_AllBassHighs_Enabled, true);
        set_bool(t, PARAM_biyf_on, true);
        set_bool(t, PARAM_BE_on, true);
        set_enum(t, PARAM_QualityLatency_BlockSize, c.blockSize);
        hear_at(t, false, 99);
        EXPECT_EQ(shown(t, PARAM_biyf_on), c.voza);
        EXPECT_EQ(shown(t, PARAM_biyf_before_mb), c.voza);
        EXPECT_EQ(shown(t, PARAM_biyf_equalizer_on), c.voza);
        EXPECT_EQ(shown(t, PARAM_BE_on), c.exciter);
        EXPECT_EQ(shown(t, PARAM_BE_volume), c.exciter);
        // The exciter does not ask for the master switch.
        set_bool(t, PARAM_AllBassHighs_Enabled, false);
        hear_at(t, false, 99);
        EXPECT_FALSE(shown(t, PARAM_biyf_on));
        EXPECT_EQ(shown(t, PARAM_BE_on), c.exciter);
    }
}

// Each Hear switch selects the flag of its block's place: the highs exciter its group (expanded
// by its place), the Dezedere Rediv its own position, the bass clipper its group.
TEST_F(BassHighsPasses, HearSwitchesSelectTheirBlocksPositions) {
    struct Case {
        int32_t hear, place, placeValue;
        int32_t position;
    };
    const Case cases[] = {
        {PARAM_HE_hear, PARAM_HE_place, 0, 36},
        {PARAM_HE_hear, PARAM_HE_place, 1, 45},
        {PARAM_HE_hear, PARAM_HE_place, 2, 53},
        {PARAM_hiyf_hear, PARAM_HE_place, 2, 34},
        {PARAM_BassClipper_Hear, PARAM_BassClipper_Location, 0, 62},
        {PARAM_BassClipper_Hear, PARAM_BassClipper_Location, 1, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(param_id_name(c.hear)) + " place " + std::to_string(c.placeValue));
        Tree t;
        set_enum(t, c.place, c.placeValue);
        set_bool(t, c.hear, true);
        t.set.StoreToEngine();
        EXPECT_EQ(flags(t).HearPosition(), c.position);
        // The Dezedere Rediv's flag stays its own: the exciter's Hear does not overwrite it.
        if (c.hear == PARAM_HE_hear) {
            EXPECT_EQ(flags(t).flags[34], 0);
        }
    }
}

// The Bass EQ's band rows over its band count N (2 to 5) and mode: levels for the bands below the
// top one, relative targets for all N in the mode relative to the top band, the silence speeds
// only below a threshold that is not off.
TEST_F(BassHighsPasses, BassEqBandsOverCountAndMode) {
    for (int n = 2; n <= 5; ++n)
        for (int m = 0; m <= 1; ++m) {
            SCOPED_TRACE("N " + std::to_string(n) + " M " + std::to_string(m));
            Tree t;
            set_bool(t, PARAM_NCME_BASS_on, true);
            set_enum(t, PARAM_NCME_BASS_Bands, n);
            set_enum(t, PARAM_ncme_bass_mode_kelvor, m);
            hear_at(t, false, 99);
            for (int k = 0; k < 9; ++k) {
                SCOPED_TRACE(k);
                EXPECT_EQ(shown(t, PARAM_NCME_BASS_effect_strength_band0 + k), k < n - 1);
                EXPECT_EQ(shown(t, PARAM_NCME_BASS_threshold_band0 + k), m != 0 ? k < n : k < n - 1);
                EXPECT_EQ(shown(t, PARAM_NCME_BASS_itu1770_bass_band0 + k), m != 0 ? k < n : k < n - 1);
                EXPECT_EQ(shown(t, PARAM_NCME_BASS_Freq_band0 + k), k < n);
                EXPECT_EQ(shown(t, PARAM_NCME_BASS_gate_threshold_hard_band0 + k), k < n);
                if (k < 8) {
                    EXPECT_EQ(shown(t, PARAM_NCME_BASS_steepness_right_band0 + k), k < n - 1);
                }
            }
            // The switch off hides the page's settings.
            set_bool(t, PARAM_NCME_BASS_on, false);
            hear_at(t, false, 99);
            EXPECT_FALSE(shown(t, PARAM_NCME_BASS_Freq_band0));
            EXPECT_FALSE(shown(t, PARAM_NCME_BASS_Bands));
        }
    // A silence threshold at "off" hides its band's two speeds.
    Tree t;
    set_bool(t, PARAM_NCME_BASS_on, true);
    set_enum(t, PARAM_NCME_BASS_Bands, 3);
    PFloat* threshold = t.Float(PARAM_NCME_BASS_gate_threshold_hard_band0 + 1);
    threshold->SetValue(0.0f);  // below the low special value: "off"
    t.Float(PARAM_NCME_BASS_gate_threshold_hard_band0)->SetValue(0.125f);
    hear_at(t, false, 99);
    ASSERT_FALSE(threshold->IsRegularValue());
    ASSERT_TRUE(t.Float(PARAM_NCME_BASS_gate_threshold_hard_band0)->IsRegularValue());
    EXPECT_FALSE(shown(t, PARAM_NCME_BASS_gate_target_max_speed_db_per_second_band0 + 1));
    EXPECT_FALSE(shown(t, PARAM_NCME_BASS_gate_recovery_max_speed_db_per_second_band0 + 1));
    EXPECT_TRUE(shown(t, PARAM_NCME_BASS_gate_target_max_speed_db_per_second_band0));
}

// A band count from outside the offered 2 to 5 reaches the engine clamped into them.
TEST_F(BassHighsPasses, BassEqCountReachesTheEngineClamped) {
    for (int32_t n : {1, 2, 5, 9}) {
        SCOPED_TRACE(n);
        Tree t;
        auto* bands = dynamic_cast<PEnum*>(t.Item(PARAM_NCME_BASS_Bands));
        bands->SetValue(n);
        const int64_t held = get_current_int_value(bands);
        t.set.StoreToEngine();
        EXPECT_EQ(t.engine->settings->bassEq.Bands, std::clamp<int64_t>(held, 2, 5));
        EXPECT_GE(t.engine->settings->bassEq.Bands, 2);
        EXPECT_LE(t.engine->settings->bassEq.Bands, 5);
    }
}

// The deprecated Vudadororeza overview rows stay hidden through every run, even with the lock
// switch set: neither pass makes them visible for the other to hide again.
TEST_F(BassHighsPasses, DeprecatedOverviewRowsAreNeverToggled) {
    Tree t;
    set_bool(t, LOCK_BB_VISIBLE, true);
    const int32_t rows[] = {ID_OPEN_BB_GEN_0, ID_OPEN_BB_PLACE_0, ID_OPEN_BB_AMP_0, OUTPUT_BB};
    for (int run = 0; run < 2; ++run) {
        t.set.StoreToEngine();
        for (int32_t id : rows) EXPECT_FALSE(t.Item(id)->visible.load()) << param_id_name(id) << " after pass 4";
        t.set.UpdateVisibility();
        for (int32_t id : rows) EXPECT_FALSE(t.Item(id)->visible.load()) << param_id_name(id) << " after pass 3";
    }
    EXPECT_FALSE(shown(t, LOCK_BB_VISIBLE));
    EXPECT_FALSE(t.Item(LOCK_BB_VISIBLE)->IsSaved());
}

// The shared copy item and line break go with the deprecated overview rows: both passes leave the
// bass part with them shown exactly while the rows are (the lock switch and the registry's overview
// flag), whatever earlier sections left, and the copy item at the sizes the Bass EQ and the Sub
// Bass Boost give it; no view is asked to lay out again for them.
TEST_F(BassHighsPasses, SharedLayoutItemsFollowTheDeprecatedOverviewRows) {
    Tree t;
    struct Watch {
        int boostAt;
        ParSet* set;
        int seen = 0;
        bool copy = false, lineBreak = false;
        int copyWidth = 0;
        int subBassAt = 0, subBassWidth = 0, subBassHeight = 0;
    } watch{t.set.GetIndex(OUTPUT_BB), &t.set};
    watch.subBassAt = t.set.GetIndex(PARAM_biyf_equalizer_hear);
    ASSERT_NE(t.set.SharedCopy(), nullptr);
    ASSERT_NE(t.set.SharedBreak(), nullptr);
    EXPECT_TRUE(t.set.SharedCopy()->layoutSilent.load());
    EXPECT_TRUE(t.set.SharedBreak()->layoutSilent.load());
    t.set.sectionDone = [](void* context, const SectionSpan& span, uint32_t, ptrdiff_t) {
        auto& w = *static_cast<Watch*>(context);
        const auto in = [&](int at) { return at >= int(span.first) && at < int(span.first + span.count); };
        if (in(w.subBassAt)) {
            w.subBassWidth = w.set->SharedCopy()->webWidth;
            w.subBassHeight = w.set->SharedCopy()->webHeight;
        }
        if (!in(w.boostAt)) return;
        ++w.seen;
        w.copy = w.set->SharedCopy()->visible.load();
        w.lineBreak = w.set->SharedBreak()->visible.load();
        w.copyWidth = w.set->SharedCopy()->webWidth;
    };
    t.set.sectionDoneContext = &watch;
    const struct {
        bool overview, lock;
    } cases[] = {{false, true}, {true, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "overview " << c.overview << ", lock " << c.lock);
        t.set.vudadororezaOverview = c.overview;
        set_bool(t, LOCK_BB_VISIBLE, c.lock);
        for (bool pass4 : {true, false}) {
            t.set.SharedCopy()->SetVisible(!(c.overview && c.lock));
            t.set.SharedBreak()->SetVisible(!(c.overview && c.lock));
            t.set.SharedCopy()->webWidth = t.set.SharedCopy()->webHeight = 0;
            watch.seen = 0;
            if (pass4) t.set.StoreToEngine();
            else t.set.UpdateVisibility();
            ASSERT_EQ(watch.seen, 1);
            EXPECT_EQ(watch.copy, c.overview && c.lock) << (pass4 ? "pass 4" : "pass 3");
            EXPECT_EQ(watch.lineBreak, c.overview && c.lock) << (pass4 ? "pass 4" : "pass 3");
            EXPECT_EQ(t.Item(OUTPUT_BB)->visible.load(), c.overview && c.lock);
            // The Bass EQ's band rows place the copy item a whole row wide; the Sub Bass Boost's
            // Hear switch makes it a large box.
            EXPECT_EQ(watch.copyWidth, 100);
            EXPECT_EQ(watch.subBassWidth, 400);
            EXPECT_EQ(watch.subBassHeight, 400);
        }
    }
    t.set.sectionDone = nullptr;
}

// Every item bound to the engine from the bass effects' page to the bass clipper's (the bass and
// highs effects, the final peak remover, streaming output, the BS.412 limiter and its Hot Sound
// compressor), given a value other than its own, reaches its field at the next store.
TEST_F(BassHighsPasses, Pass4StoresEveryBoundBassHighsAndBs412Item) {
    Tree t;
    const std::vector<WalkStep>& steps = t.set.WalkRecord();
    const bound_items::StepSpan span = bound_items::find_steps(steps, ID_SUBLEVEL_BASSEFFECTS, ID_SUBLEVEL_BASSCLIPPER);
    ASSERT_LT(span.first, span.last);
    const std::vector<bound_items::Wanted> wanted = bound_items::give_other_values(
        steps, span.first, span.last - 1, [](const WalkStep&) { return false; },
        [](size_t i, int) { return 0.25 + 0.003 * double(i % 150); });
    ASSERT_GT(wanted.size(), 200u);
    // The walk spans every page named above.
    for (int32_t id : {int32_t(PARAM_NCME_BASS_Bands), int32_t(PARAM_BassBoost_Enabled), int32_t(PARAM_HE_place), int32_t(PARAM_bs412_interval_level_band0 + 7),
                       int32_t(PARAM_bs412_drop_up_multiplier), int32_t(PARAM_Singleband3_ratio_progressive_412)})
        EXPECT_TRUE(std::any_of(wanted.begin(), wanted.end(), [&](const bound_items::Wanted& w) { return w.step->id == id; }))
            << param_id_name(id);
    t.set.StoreToEngine();
    bound_items::expect_stored(*t.engine, wanted);
}

// The overview's headings follow their blocks; the bass exciter's main heading follows the bass
// clipper's switch.
TEST_F(BassHighsPasses, OverviewHeadingsFollowTheirSwitches) {
    Tree t;
    set_enum(t, PARAM_QualityLatency_BlockSize, 12);
    set_bool(t, PARAM_BE_on, true);
    set_bool(t, PARAM_BassClipper_Enabled, false);
    hear_at(t, false, 99);
    EXPECT_TRUE(shown(t, ID_OPEN_BASSEXITER));
    EXPECT_FALSE(shown(t, ID_OPEN_BE_MAIN));
    set_bool(t, PARAM_BassClipper_Enabled, true);
    hear_at(t, false, 99);
    EXPECT_EQ(shown(t, ID_OPEN_BE_MAIN), shown(t, PARAM_BassClipper_Enabled));
}

// The Vudadororeza page: its own settings while the legacy mode is off, the legacy bass boost's
// while it is on (and the block on).
TEST_F(BassHighsPasses, VudadororezaOrLegacyBassBoost) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy);
        Tree t;
        set_bool(t, PARAM_AllBassHighs_Enabled, true);
        set_bool(t, PARAM_BassBoost_Enabled, true);
        set_bool(t, PARAM_VUDADOROREZA_on, legacy);
        hear_at(t, false, 99);
        EXPECT_EQ(shown(t, PARAM_VUDADOROREZA_headroom), !legacy);
        EXPECT_EQ(shown(t, PARAM_BassBoost_Drive), legacy);
        EXPECT_EQ(shown(t, ID_OPEN_BB_BEHAVIOR), legacy);
        EXPECT_TRUE(shown(t, ID_OPEN_VUDADOROREZA_AFTER_MBS));
    }
}

// The deprecated bass-boost page stays in view while the bass boost was on in the previous run,
// even with deprecated settings hidden; off, it is hidden as deprecated unless they are forced.
TEST_F(BassHighsPasses, DeprecatedBassBoostPageKeptWhileTheBoostIsOn) {
    for (bool boost : {false, true})
        for (bool force : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "boost " << boost << " force " << force);
            Tree t;
            set_bool(t, PARAM_Force_show_deprecated_settings, force);
            set_bool(t, PARAM_AllBassHighs_Enabled, true);
            set_bool(t, PARAM_BassBoost_Enabled, boost);
            hear_at(t, false, 99);
            Param* page = t.Item(ID_SUBLEVEL_BASSBOOST);
            EXPECT_EQ(page->deprecated.load(), !force);
            EXPECT_EQ(page->showDeprecated.load(), boost);
            // Pass 4 keeps the same mark.
            t.set.StoreToEngine();
            EXPECT_EQ(page->deprecated.load(), !force);
            EXPECT_EQ(page->showDeprecated.load(), boost);
        }
}

// The highs pages: the final peak remover's settings follow its switch; the BS412 pages follow
// the limiter's FM switch, and its legacy mode hides what that mode does not use (the values
// still reach the engine); the Hot Sound limit times hide while its limit is off.
TEST_F(BassHighsPasses, LimitingAndBs412Pages) {
    Tree t;
    set_bool(t, PARAM_HardLimit, false);
    set_bool(t, PARAM_bs412_on, false);
    hear_at(t, false, 99);
    EXPECT_TRUE(shown(t, PARAM_HardLimit));
    EXPECT_FALSE(shown(t, PARAM_HardLimit_Faster));
    EXPECT_FALSE(shown(t, PARAM_bs412_headroom));
    EXPECT_FALSE(shown(t, PARAM_bs412_interval_level_band0 + 3));
    EXPECT_FALSE(shown(t, PARAM_Singleband2_on_412));
    EXPECT_TRUE(shown(t, ID_OPEN_412_OUTPUT1));
    EXPECT_FALSE(t.Item(ID_SUBLEVEL_FM_BS412_SETTINGS)->active.load());
    // The limiter's switch is the FM transmitter's: shown with the transmitter on.
    set_bool(t, PARAM_FM_Enabled, true);
    set_bool(t, PARAM_HardLimit, true);
    set_bool(t, PARAM_bs412_on, true);
    hear_at(t, false, 99);
    ASSERT_TRUE(shown(t, PARAM_bs412_on));
    EXPECT_TRUE(shown(t, PARAM_HardLimit_Faster));
    EXPECT_TRUE(shown(t, PARAM_bs412_headroom));
    EXPECT_TRUE(shown(t, PARAM_bs412_interval_level_band0 + 3));
    EXPECT_TRUE(shown(t, PARAM_bs412_extra_pw_multiplier));
    EXPECT_TRUE(t.Item(ID_SUBLEVEL_FM_BS412_SETTINGS)->active.load());
    set_bool(t, PARAM_bs412_legacy_mode, true);
    t.Float(PARAM_bs412_interval_level_band0 + 6)->SetValue(0.25f);
    hear_at(t, false, 99);
    EXPECT_TRUE(shown(t, PARAM_bs412_headroom));
    EXPECT_FALSE(shown(t, PARAM_bs412_extra_pw_multiplier));
    EXPECT_FALSE(shown(t, PARAM_bs412_interval_level_band0 + 6));
    EXPECT_FALSE(shown(t, PARAM_bs412_drop_mix_strength));
    EXPECT_EQ(t.engine->settings->bs412.window_weights[6], 0.25f);
    // Hot Sound: on, then its limit off.
    set_bool(t, PARAM_Singleband2_on_412, true);
    hear_at(t, false, 99);
    EXPECT_TRUE(shown(t, PARAM_Singleband2_ratio_412));
    PFloat* limit = t.Float(PARAM_Singleband2_clip_412);
    EXPECT_EQ(shown(t, PARAM_Singleband3_limit_speed_412), limit->IsRegularValue());
}

}  // namespace
