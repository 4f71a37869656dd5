// The root's own items: their place after every save scope, their declared classes, texts and
// states, the meter headings of the movable blocks, the popups with their remember settings,
// and what the buttons and answers do.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <thread>
#include <atomic>
#include <algorithm>
#include <string>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_popup.h"
#include "params/p_graph.h"
#include "params/p_presets.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/root_rows.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "settings/par_set.h"
#include "settings/configuration_actions.h"
#include "settings/window_requests.h"
#include "settings/files/settings_map.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/block_settings/single_choice_flags.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "support/plain_sections.h"
#include "support/test_engine.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"

namespace {

using testsupport::TempDir;

// The settings the root reads, declared by the overview builder of the test tree with the
// given values: the bass block's place and switch, the first multiband and the third's bands,
// the bass enhancer's place and switches, the remember settings of three popups, the operating
// mode and the four switches the answers and the message button turn off.
template <int Place, int BlockOn, int Mb1On, int Mb3Bands, int TbPlace = 0>
struct Inputs {
    // The template values go in as initValue, so the inputs already hold them while the tree is
    // being built and the declared states can be checked before any pass has run. The mode starts
    // at 4, its maximum, and the legacy and Pnr switches start at 1, so that an answer which
    // lowers the mode or turns a switch off makes a visible change.
    static constexpr SectionRow rows[] = {
        {.cls = RowClass::Int, .id = PARAM_BassTolvenk_place, .key = "IbPl", .name = "IB place",
         .labels = {"IB place|%d"}, .payload = {.minimum = 0, .maximum = 5}, .initValue = Place},
        {.cls = RowClass::Bool, .id = PARAM_BassTolvenk_Enabled, .key = "IbOn", .name = "IB on",
         .labels = {"IB|%s"}, .initValue = BlockOn},
        {.cls = RowClass::Bool, .id = PARAM_MultibandEnabled, .key = "Mb1", .name = "MB1", .labels = {"MB1|%s"},
         .initValue = Mb1On},
        {.cls = RowClass::Int, .id = PARAM_Multiband3_Bands, .key = "Mb3B", .name = "MB3 bands",
         .labels = {"Bands|%d"}, .payload = {.minimum = 0, .maximum = 8}, .initValue = Mb3Bands},
        {.cls = RowClass::Int, .id = PARAM_biyf_before_mb, .key = "TbPl", .name = "TB place",
         .labels = {"TB place|%d"}, .payload = {.minimum = 0, .maximum = 2}, .initValue = TbPlace},
        {.cls = RowClass::Bool, .id = PARAM_biyf_on, .key = "TbOn", .name = "TB on", .labels = {"TB|%s"},
         .initValue = 1},
        {.cls = RowClass::Bool, .id = PARAM_biyf_equalizer_on, .key = "SbbOn", .name = "SBB on",
         .labels = {"SBB|%s"}, .initValue = 0},
        {.cls = RowClass::Enum, .id = PARAM_fm_quality_warning_dontshow, .key = "FmQDs", .name = "FM quality",
         .labels = {"FM quality|%s"}, .payload = {.flag = false}},
        {.cls = RowClass::Enum, .id = PARAM_warning_extreme_dontshow, .key = "ExtDs", .name = "Extreme",
         .labels = {"Extreme|%s"}, .payload = {.flag = false}},
        {.cls = RowClass::Enum, .id = PARAM_close_dontshow, .key = "CloseDs", .name = "Close",
         .labels = {"Close|%s"}, .payload = {.flag = false}, .post = kPostDisabled},
        {.cls = RowClass::Int, .id = PARAM_OperatingMode, .key = "Mode", .name = "Mode", .labels = {"Mode|%d"},
         .payload = {.minimum = 0, .maximum = 4}, .initValue = 4},
        {.cls = RowClass::Bool, .id = PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on, .key = "L1",
         .name = "Legacy 1", .labels = {"L1|%s"}, .initValue = 1},
        {.cls = RowClass::Bool, .id = PARAM_clipper_bass_high_imd_reduction_legacy, .key = "L2", .name = "Legacy 2",
         .labels = {"L2|%s"}, .initValue = 1},
        {.cls = RowClass::Bool, .id = PARAM_pnr_continuous_learning, .key = "PnrCl", .name = "Continuous",
         .labels = {"CL|%s"}, .initValue = 1},
        {.cls = RowClass::Bool, .id = PARAM_pnr_on, .key = "PnrOn", .name = "Pnr", .labels = {"Pnr|%s"},
         .initValue = 1},
    };
    // The count is taken from the array, so a row can be added above without touching a number
    // here. The table is used as a template argument by Tree, which is why it has to be an object
    // with static storage and not a local one.
    static constexpr SectionTable table{"root inputs", rows, static_cast<int>(std::size(rows))};
};

// A complete tree over a bare model, with the overview builder swapped for the inputs above and
// the other builders left as TreeBuilders gives them. No engine is attached here; the tests that
// need one use TailTree. The parameters repeat those of Inputs in the same order and must be kept
// in step with it.
template <int Place, int BlockOn, int Mb1On, int Mb3Bands, int TbPlace = 0>
struct Tree {
    // The members below are initialised before this body runs, so set already refers to the
    // model's list when the tree is built into it.
    Tree() {
        TreeBuilders b;
        b.overview = build_section_table<Inputs<Place, BlockOn, Mb1On, Mb3Bands, TbPlace>::table>;
        build_parameter_tree(set, b);
    }
    // An unknown identifier is recorded as a failure by name, and the list's first item is
    // returned in its place. The caller gets a valid reference and the test goes on to its other
    // items, so checks that follow such a failure are about the wrong item and can be ignored.
    Param& At(int32_t id) {
        Param* p = set.GetParam(id);
        EXPECT_NE(p, nullptr) << param_id_name(id);
        return p ? *p : *set.Params().front();
    }
    int Index(int32_t id) const { return set.GetIndex(id); }
    // Must stay declared before set: members are initialised in declaration order, and set is
    // bound to the list this model hands out.
    Model model;
    ParSet& set = *model.GetParSet();
};
using PlainTree = Tree<0, 1, 1, 0>;

// These two helpers read the members visible and active. A parameter also has a member called
// enabled, which is a different state; the visibility test reads that one directly, so enabled(p)
// and p.enabled must not be swapped for each other.
bool shown(Param& p) { return p.visible.load(); }
bool enabled(Param& p) { return p.active.load(); }

TEST(RootItems, AllLieAfterTheAllSettingsEndInDeclarationOrderAndNoneIsSaved) {
    PlainTree t;
    const int end = t.Index(ID_BEGIN_ALLSETTINGS_END);
    // Every check below is relative to this index, so the test stops here if the marker was not
    // found.
    ASSERT_GE(end, 0);
    // Landmarks of the four groups, in the order the root declares them.
    const int32_t order[] = {ID_SUBLEVEL_BUTTONS,     ID_ENUMACTION_RESET,       ID_ENUMACTION_PRESETBRASTEL,
                             ID_LINK_SAVE_ALL,        OUTPUT_LEVEL_INPUT2,       OUTPUT_NORMAL_WAVE,
                             ID_OPEN_BASSHARLUND_OUT3_0, ID_OPEN_BASSHARLUND_OUT3_5, ID_FM_LRBar,
                             PARAM_SHOW_NEWVERSION,   ID_WARNMINI_NEWVERSION,    ID_KzHelpBox,
                             PARAM_WARNING_NOINPUT,   PARAM_WARNING_MBBANDS,     PARAM_WARNING_CLOSE,
                             PARAM_WARNING_AUTODEP,   ID_OPEN_WEIRD,             ID_MESSAGE_PNR_CONTIN_BUTTON};
    // Starting from the marker makes the first landmark prove that it lies after the marker as
    // well. The comparison is strict, so a landmark that is out of order or listed twice fails.
    // Items between two landmarks are not looked at, so new rows may be added there freely.
    int last = end;
    for (int32_t id : order) {
        SCOPED_TRACE(param_id_name(id));
        EXPECT_GT(t.Index(id), last);
        last = t.Index(id);
    }
    EXPECT_EQ(t.Index(ID_BEGIN_ALLSETTINGS_END), end);
    EXPECT_EQ(t.Index(ID_SUBLEVEL_BUTTONS), end + 1) << "the root's items follow the end marker at once";
    // Together with the check before it this pins both ends of the root: it begins right behind
    // the marker and its last button is the last item of the whole list. A new row at either end
    // of the root means changing the landmark named here.
    EXPECT_EQ(t.Index(ID_MESSAGE_PNR_CONTIN_BUTTON), static_cast<int>(t.set.Params().size()) - 1);
    // A scope may reach as far as the marker's own index but not past it, otherwise it would take
    // in items of the root.
    for (int32_t scope : {ID_SAVE_TOTALINI, ID_SAVE_ALLSETTINGS, ID_SAVE_AUDIOFM, ID_SAVE_AUDIO})
        EXPECT_LE(t.set.GetScopeRange(scope).end, end) << scope;
    // Nothing of the root reaches the settings file: the instance's file covers the whole list.
    TempDir dir;
    const std::string path = dir.file("all.kzs");
    ASSERT_EQ(save_settings_file(&t.set, path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    const std::string text = testsupport::read_file(path);
    // The words are searched with a line break in front and an equals sign behind, so a match has
    // to be a whole key at the start of a line. A longer key that merely contains "Load" or "Save"
    // does not count.
    for (const char* word : {"ShowNewV", "Reset", "Load", "Save", "Common"})
        EXPECT_EQ(text.find(std::string("\n") + word + "="), std::string::npos) << word;
    // The same rule asked of the items themselves. An item behind the marker fails when it is both
    // marked as saved and has setting values; one of the two alone is accepted.
    for (Param* p : t.set.Params())
        if (t.Index(p->id) > end) {
            EXPECT_FALSE(p->IsSaved() && p->SettingValueCount() > 0) << p->id;
        }
}

TEST(RootItems, DeclaredClassesTextsAndStates) {
    PlainTree t;
    // One expected state per item, taken straight after the build with no pass run. Visible and
    // active are independent of each other: the FM wave, for example, is declared visible but
    // inactive, and the download button active but hidden.
    struct Case {
        int32_t id;
        int32_t typeCode;
        const char* label;  // the first label, or null to skip
        bool visible, active;
        int webWidth, webHeight;
    };
    const Case cases[] = {
        {ID_SUBLEVEL_BUTTONS, TYPE_SUBLEVEL, nullptr, true, true, 100, 50},
        {ID_ENUMACTION_RESET, TYPE_ENUMACTION, "Reset|%s", true, true, 85, 50},
        {ID_ENUMACTION_SAVE, TYPE_ENUMACTION, "Save|%s", true, true, 85, 50},
        {ID_ENUMACTION_PRESETBRASTEL, TYPE_PRESETS, "Presets|Preset: %s", true, true, 100, 50},
        {ID_PRESETBRASTEL_CLEAR_RECENT, TYPE_BUTTON, "Clear recent presets|", true, true, 100, 50},
        {ID_ENUMACTION_DOWNLOAD, TYPE_BUTTON, "Download|%s", false, true, 100, 50},
        {ID_LINK_LOAD_AUDIO_FM, TYPE_LINK, "LOAD AUDIO+FM|%s", true, true, 100, 50},
        {OUTPUT_LEVEL_INPUT2, TYPE_DISPLAYTWO, nullptr, true, true, 1800, 0},
        {OUTPUT_LEVEL_HARDLIMIT, TYPE_DISPLAYTWO, nullptr, true, true, 1400, 0},
        {OUTPUT_FM_WAVE, TYPE_WAVE, nullptr, true, false, 100, 100},
        {ID_MpxPowerOut, TYPE_DISPLAYONE, nullptr, true, false, 100, 50},
        {PARAM_AGC_Display_DBS2, TYPE_DISPLAYDBS, nullptr, true, true, 0, 100},
        {PARAM_FM_Display_DBS, TYPE_DISPLAYDBS, nullptr, false, false, 0, 50},
        {ID_SUBLEVEL_FM2, TYPE_HR, nullptr, true, true, 100, 50},
        {PARAM_SHOW_NEWVERSION, TYPE_BOOL, "Show notification when a newer version is available|%s", true, true, 100,
         50},
        // Popups are declared hidden; the model shows them by identifier.
        {ID_WARNMINI_NEWVERSION, TYPE_WARNINGMINI, nullptr, false, false, 100, 50},
        {ID_KzHelpBox, TYPE_WARNING, nullptr, false, false, 100, 50},
        {PARAM_WARNING_EXTREME, TYPE_QUESTION, nullptr, false, false, 100, 50},
        {PARAM_MESSAGE_NOISEGA, TYPE_HR, nullptr, true, false, 100, 50},
        {PARAM_MESSAGE_NOISEGA_LONG, TYPE_DISPLAYTEXT, "%s|", true, true, 100, 50},
        {ID_MESSAGE_PNR_CONTIN_BUTTON, TYPE_BUTTON, "Turn Continuous Learning off|%s", true, true, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_id_name(c.id));
        Param& p = t.At(c.id);
        EXPECT_EQ(p.typeCode, c.typeCode);
        if (c.label) {
            EXPECT_STREQ(p.GetDeclaredLabels().labels[0], c.label);
        }
        EXPECT_EQ(shown(p), c.visible);
        EXPECT_EQ(enabled(p), c.active);
        // For the DBS displays the width column holds a 0 that is not compared; their heights are,
        // 100 for the AGC display and 50 for the FM one.
        if (c.typeCode != TYPE_DISPLAYDBS) {
            EXPECT_EQ(p.webWidth, c.webWidth);
        }
        EXPECT_EQ(p.webHeight, c.webHeight);
    }
    EXPECT_FALSE(t.At(ID_SUBLEVEL_BUTTONS).navigable.load()) << "registered but not listed";
    EXPECT_FALSE(t.At(ID_SUBLEVEL_BUTTONS_WEBINTERFACE).navigable.load());
    EXPECT_FALSE(t.At(PARAM_SHOW_NEWVERSION).IsSaved());
    EXPECT_FALSE(t.At(ID_ENUMACTION_PRESETBRASTEL).IsSaved());
    EXPECT_STREQ(t.At(PARAM_SHOW_NEWVERSION).GetAltName(), "Common");
    // The shared copy has no row in the table above, so its width is checked by itself.
    EXPECT_EQ(t.set.SharedCopy()->webWidth, 50);
}

// The number in the address stands for the scope, and the load and save links of one scope carry
// the same number: both audio links use 10384, both audio and FM links 10385, both links for
// everything 10386. Kind 1 goes with the upload addresses and kind 0 with the download ones, which
// also end in a file name.
TEST(RootItems, WebLinksNameTheirScopeAndKind) {
    PlainTree t;
    const struct {
        int32_t id;
        const char* target;
        int kind;
    } cases[] = {
        {ID_LINK_LOAD_AUDIO, "upload/preset/10384/", 1},
        {ID_LINK_LOAD_AUDIO_FM, "upload/preset/10385/", 1},
        {ID_LINK_LOAD_ALL, "upload/preset/10386/", 1},
        {ID_LINK_SAVE_AUDIO, "download/preset/10384/preset.kzs", 0},
        {ID_LINK_SAVE_AUDIO_FM, "download/preset/10385/preset.kzs", 0},
        {ID_LINK_SAVE_ALL, "download/preset/10386/preset.kzs", 0},
    };
    for (const auto& c : cases) {
        auto* link = dynamic_cast<PLink*>(&t.At(c.id));
        // The link is dereferenced next, so an item of another class has to end the test here
        // instead of being recorded and passed over.
        ASSERT_NE(link, nullptr) << c.id;
        EXPECT_EQ(link->GetUrl(), c.target);
        EXPECT_EQ(link->GetKind(), c.kind);
    }
}

// The "IB" headings of places 0 .. 5.
constexpr int32_t kIbHeadings[] = {ID_OPEN_BASSHARLUND_OUT3_0, ID_OPEN_BASSHARLUND_OUT3_1, ID_OPEN_BASSHARLUND_OUT3_2,
                                   ID_OPEN_BASSHARLUND_OUT3_3, ID_OPEN_BASSHARLUND_OUT3_4, ID_OPEN_BASSHARLUND_OUT3_5};

// A template because each set of input values makes its own Tree type. For place 3 with the block
// on, headings 0 and 3 are shown and heading 3 alone is enabled; heading 0 stays visible but
// disabled. With the block off the same two are shown and none is enabled.
template <class T>
void expect_ib_headings(T& t, int place, bool on) {
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        Param& h = t.At(kIbHeadings[k]);
        EXPECT_EQ(shown(h), k == 0 || k == place) << "the place-0 heading is always shown";
        EXPECT_EQ(enabled(h), on && k == place);
    }
    // Places count from 0, so the third place is the value 2. The copy follows the place and not
    // the switch: it is expected visible at place 2 even when the block is off.
    EXPECT_EQ(t.set.SharedCopy()->visible.load(), place == 2) << "the shared copy goes with the third place";
}

// Each case builds a new tree and checks it at once, with no pass in between, so these are the
// states the declaration itself derives from the inputs. The same rules after each pass are
// covered by the table in CommonRulesHoldAfterEveryPass.
TEST(RootMeterBar, MovableBlockHeadingsFollowThePlaceAndTheSwitch) {
    {
        SCOPED_TRACE("place 3, on");
        Tree<3, 1, 1, 0> t;
        expect_ib_headings(t, 3, true);
    }
    {
        SCOPED_TRACE("place 2, off");
        Tree<2, 0, 1, 0> t;
        expect_ib_headings(t, 2, false);
    }
    {
        SCOPED_TRACE("place 0, on");
        Tree<0, 1, 1, 0> t;
        expect_ib_headings(t, 0, true);
    }
    {
        // The bass enhancer at its second place: that heading shown and enabled, its equalizer
        // heading disabled while the equalizer is off.
        Tree<0, 1, 1, 0, 1> t;
        EXPECT_FALSE(shown(t.At(ID_OPEN_WB_AMP_3)));
        EXPECT_TRUE(shown(t.At(ID_OPEN_WB_AMP_3_1)));
        EXPECT_TRUE(enabled(t.At(ID_OPEN_WB_AMP_3_1)));
        // The enhancer's switch is 1 in these inputs, so it is the place that disables this
        // heading: 1 was chosen and this one belongs to 2.
        EXPECT_FALSE(enabled(t.At(ID_OPEN_WB_AMP_3_2)));
        // This heading is at the chosen place too, but it also depends on the equalizer switch,
        // which the inputs set to 0.
        EXPECT_FALSE(enabled(t.At(ID_OPEN_BIYF_SBB_1)));
    }
}

// The third multiband's heading needs two things: the first multiband off and at least one band.
// Written as switch and bands, (0, 0) leaves it disabled, (0, 5) enables it and (1, 5) disables it
// again. The two headings of the first multiband follow its switch alone.
TEST(RootMeterBar, MultibandHeadingsStartDisabledWhenTheirBlocksAreOff) {
    {
        Tree<0, 1, 0, 0> t;
        EXPECT_FALSE(enabled(t.At(ID_OPEN_MULTIBAND_OUT3)));
        EXPECT_FALSE(enabled(t.At(ID_OPEN_MULTIBAND_OUT3_KZXFP)));
        EXPECT_FALSE(enabled(t.At(ID_OPEN_MULTIBAND3_OUT3_KZXFP)));
    }
    {
        // With MB1 off the third multiband's bands count.
        Tree<0, 1, 0, 5> t;
        EXPECT_FALSE(enabled(t.At(ID_OPEN_MULTIBAND_OUT3)));
        EXPECT_TRUE(enabled(t.At(ID_OPEN_MULTIBAND3_OUT3_KZXFP)));
    }
    {
        // With MB1 on the bands do not count.
        Tree<0, 1, 1, 5> t;
        EXPECT_TRUE(enabled(t.At(ID_OPEN_MULTIBAND_OUT3)));
        EXPECT_TRUE(enabled(t.At(ID_OPEN_MULTIBAND_OUT3_KZXFP)));
        EXPECT_FALSE(enabled(t.At(ID_OPEN_MULTIBAND3_OUT3_KZXFP)));
    }
}

// Runs the five passes one after the other over a tree without an engine and compares only at the
// end, which shows that the last state is still the declared one. What a single pass leaves behind
// is tested separately with a new tree for each pass.
TEST(RootMeterBar, DeclaredStatesSurviveEveryPass) {
    Tree<3, 1, 0, 0> t;
    t.set.walkChecks = true;
    t.set.ProcessChanges();
    t.set.ApplyUserRights();
    t.set.UpdateVisibility();
    t.set.StoreToEngine();
    t.set.LoadFromEngine();
    expect_ib_headings(t, 3, true);
    EXPECT_FALSE(enabled(t.At(ID_OPEN_MULTIBAND_OUT3)));
    EXPECT_FALSE(shown(t.At(ID_ENUMACTION_DOWNLOAD)));
    EXPECT_FALSE(shown(t.At(PARAM_FM_Display_DBS)));
}

TEST(RootPopups, TitlesTextsSizesAndRememberSettings) {
    PlainTree t;
    // The text is given by its beginning only, so the rest of a message can be reworded without
    // touching the table. A remember value of -1 means that the popup is expected to have no
    // linked setting.
    struct Case {
        int32_t id;
        const char* title;
        const char* textStart;
        int w, h;
        int32_t remember;
    };
    const Case cases[] = {
        {ID_KzHelpBox, "Help", "Information about the requested setting", 400, 300, -1},
        {PARAM_WARNING_FM_QUAL, "FM processing warning", "Pre-emphasis is needed for FM broadcasts", 286, 170,
         PARAM_fm_quality_warning_dontshow},
        {PARAM_WARNING_POLARST, "Important information about Polar Stereo", "Polar Stereo is an old", 320, 192, -1},
        {PARAM_WARNING_EXTREME, "Dizuzoz Udezodo mode", "You have just set the user interface mode", 340, 136,
         PARAM_warning_extreme_dontshow},
        {PARAM_WARNING_MBBANDS, "Multiband compressor 1 - Bands", "Do you want to load the default frequency", 356,
         136, -1},
        {PARAM_WARNING_CLOSE, "Close warning", "Do you really want to close Orlavex?", 400, 84, PARAM_close_dontshow},
        {PARAM_WARNING_AUTODEP, "Deprecated settings modified", "Some deprecated settings", 440, 160, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_id_name(c.id));
        auto* popup = dynamic_cast<PPopup*>(&t.At(c.id));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->Title(), c.title);
        // With a start position of 0, rfind can match at index 0 and nowhere else, so this is a
        // test for a prefix. Any other text gives npos and fails, and the whole message is then
        // printed.
        EXPECT_EQ(popup->Message().rfind(c.textStart, 0), 0u) << popup->Message();
        EXPECT_EQ(popup->widgetA, c.w);
        EXPECT_EQ(popup->widgetB, c.h);
        // A remember setting the tree does not declare leaves the popup unlinked.
        EXPECT_EQ(popup->linkedEnum, c.remember < 0 ? nullptr : t.set.GetParam(c.remember));
    }
    // A warning with the flag offers "Warn me" and "Don't warn me again"; "Help" offers none.
    auto& fm = static_cast<PWarning&>(t.At(PARAM_WARNING_FM_QUAL));
    EXPECT_TRUE(fm.hasChoice);
    ASSERT_EQ(fm.options.size(), 2u);
    // The second choice is stored as 4, not as 1. The latency test further down relies on the same
    // value for the remember setting of another warning.
    EXPECT_EQ(fm.options[1].value, 4);
    EXPECT_FALSE(static_cast<PWarning&>(t.At(ID_KzHelpBox)).hasChoice);
    EXPECT_TRUE(static_cast<PWarning&>(t.At(ID_KzHelpBox)).options.empty());
    // Questions: the four band answers, two of them remembered.
    auto& bands = static_cast<PQuestion&>(t.At(PARAM_WARNING_NCMEBASSBANDS));
    ASSERT_EQ(bands.answers.size(), 4u);
    // The value 7 is the remembered answer that loads the bands again; the test of the remembered
    // band answers puts this number straight into the remember settings.
    EXPECT_EQ(bands.answers[2]->value, 7);
    EXPECT_TRUE(bands.answers[2]->remember);
    EXPECT_FALSE(bands.answers[0]->remember);
    // The close question's remember setting is enabled after it.
    EXPECT_TRUE(enabled(t.At(PARAM_close_dontshow)));
    // The warning bars reserve their run-time texts: a text of that length is taken without a
    // new allocation.
    const std::pair<int32_t, size_t> bars[] = {{ID_WARNMINI_NEWVERSION, 1024}, {10409, 192}, {ID_WARNMINI__HEAR, 128}};
    for (const auto& [id, room] : bars) {
        SCOPED_TRACE(id);
        auto& bar = static_cast<PPopup&>(t.At(id));
        EXPECT_GE(bar.GetMaxLen(), static_cast<int>(room));
        // The capacity is read before the text is set. A string that had to grow would report a
        // different capacity afterwards, so an equal value shows that the reserved room was enough
        // for the full length, for example 1024 characters in the first bar.
        const size_t capacity = bar.MessageCapacity();
        EXPECT_GE(capacity, room);
        bar.SetMessage(std::string(room, 'x').c_str());
        EXPECT_EQ(bar.MessageCapacity(), capacity);
        EXPECT_EQ(bar.Message().size(), room);
    }
}

TEST(RootPopups, AnswersAndTheMessageButtonActOnTheirSettings) {
    PlainTree t;
    // Reads integer and switch settings alike; a switch comes back as 0 or 1.
    auto value = [&](int32_t id) { return get_current_int_value(t.set.GetParam(id)); };
    auto& extreme = static_cast<PQuestion&>(t.At(PARAM_WARNING_EXTREME));
    // The answer that keeps the mode has to come first, while the mode still has its starting
    // value of 4. After the second answer it is 3, and a check for an unchanged 4 would no longer
    // be possible on this tree.
    extreme.AnswerWith(3);
    EXPECT_EQ(value(PARAM_OperatingMode), 4) << "Yes keeps the mode";
    extreme.AnswerWith(2);
    EXPECT_EQ(value(PARAM_OperatingMode), 3) << "No sets Expert";

    auto& clipper = static_cast<PQuestion&>(t.At(PARAM_WARNING_LEGACYCLIPPER));
    // Answer 2 leaves the switches as they were and 7 turns both off with one answer. The thread
    // test further down uses 3, which ends in the same two zeros.
    clipper.AnswerWith(2);
    EXPECT_EQ(value(PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on), 1);
    clipper.AnswerWith(7);
    EXPECT_EQ(value(PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on), 0);
    EXPECT_EQ(value(PARAM_clipper_bass_high_imd_reduction_legacy), 0);

    int quits = 0;
    // The handler only counts, so the test can tell how often an answer asks to quit. Answer 2
    // leaves the count at 0, while 3 and 1 each add one and bring it to 2.
    t.model.SetQuitHandler([&] { ++quits; });
    auto& close = static_cast<PQuestion&>(t.At(PARAM_WARNING_CLOSE));
    close.AnswerWith(2);
    EXPECT_EQ(quits, 0);
    close.AnswerWith(3);
    EXPECT_EQ(quits, 1);
    close.AnswerWith(1);
    EXPECT_EQ(quits, 2);

    auto& off = static_cast<PButton&>(t.At(ID_MESSAGE_PNR_CONTIN_BUTTON));
    // The button's action is run through the model, as a press would do it. One action clears both
    // switches, the continuous learning and the block itself, and both start at 1 in the inputs.
    t.model.RunAction(0, off.action);
    EXPECT_EQ(value(PARAM_pnr_continuous_learning), 0);
    EXPECT_EQ(value(PARAM_pnr_on), 0);
}

TEST(RootPopups, AChoiceStoredInTheRememberSettingAnswersTheQuestionAfterTheStorePass) {
    PlainTree t;
    auto& extreme = static_cast<PQuestion&>(t.At(PARAM_WARNING_EXTREME));
    auto& remember = static_cast<PEnum&>(t.At(PARAM_warning_extreme_dontshow));
    ASSERT_EQ(extreme.chosenAnswer.load(), nullptr);
    ASSERT_TRUE(remember.SetValue(1));
    // Setting the remember value does not reach the question by itself. The store pass looks up
    // the answer with that value and leaves it in chosenAnswer, which was still null before.
    t.set.StoreToEngine();
    // Fatal on purpose, because the next line reads through the pointer.
    ASSERT_NE(extreme.chosenAnswer.load(), nullptr);
    EXPECT_EQ(extreme.chosenAnswer.load()->value, 1);
    // Raising it now answers at once ("Yes, and don't ask again" keeps the mode).
    extreme.Show(true);
    EXPECT_FALSE(extreme.IsShown());
    EXPECT_EQ(get_current_int_value(t.set.GetParam(PARAM_OperatingMode)), 4);
}

TEST(RootPopups, ClosingReachesTheApplicationsQuitThroughTheInstanceServices) {
    int quits = 0;
    // The quit function goes in through the constructor here, where the other test sets it on the
    // model. No tree is built, so the request is shown to work without any popup or answer.
    ModelServices services(0, [&] { ++quits; });
    services.GetRegistryModel()->RequestClose(0);
    EXPECT_EQ(quits, 1);
}

TEST(RootButtons, ClearRecentPresetsClearsEveryMarkAndRefreshesTheDisplay) {
    PlainTree t;
    {
        // The library's list is changed under its own mutex. The inner block ends the lock before
        // the action runs, which matters because a std::mutex must not be locked again by the
        // thread that already holds it.
        std::lock_guard<std::mutex> lock(t.model.Presets().mutex);
        t.model.Presets().presets.resize(3);
        // Any value other than -1 would do; the action is expected to set each mark back to -1.
        for (PresetInfo& p : t.model.Presets().presets) p.activated = 5;
    }
    auto& display = static_cast<PPresets&>(t.At(ID_ENUMACTION_PRESETBRASTEL));
    // Changes that were flagged while the tree was built are taken away first, for each scope, so
    // that the flags seen below can only come from the action.
    for (int s = 0; s < kScopeCount; ++s) display.TakeContentChanged(s);
    t.model.RunAction(0, static_cast<PButton&>(t.At(ID_PRESETBRASTEL_CLEAR_RECENT)).action);
    for (const PresetInfo& p : t.model.Presets().presets) EXPECT_EQ(p.activated, -1);
    EXPECT_TRUE(display.IsContentChanged(0));
    EXPECT_TRUE(display.IsContentChanged(kScopeCount - 1));
}


// ---- the tail: the root's rules in every walk ----

// The settings the tail reads, all of them changeable between passes; the two legacy clipper
// switches are bound to the engine's clipper record, as the clipper builder binds them.
const SectionRow kTailInputRows[] = {
    {.cls = RowClass::Int, .id = PARAM_BassTolvenk_place, .key = "IbPl", .name = "IB place",
     .labels = {"IB place|%d"}, .payload = {.minimum = 0, .maximum = 5}},
    {.cls = RowClass::Bool, .id = PARAM_BassTolvenk_Enabled, .key = "IbOn", .name = "IB on", .labels = {"IB|%s"},
     .initValue = 1},
    {.cls = RowClass::Int, .id = PARAM_biyf_before_mb, .key = "TbPl", .name = "TB place", .labels = {"TB place|%d"},
     .payload = {.minimum = 0, .maximum = 2}},
    {.cls = RowClass::Bool, .id = PARAM_biyf_on, .key = "TbOn", .name = "TB on", .labels = {"TB|%s"}, .initValue = 1},
    {.cls = RowClass::Bool, .id = PARAM_biyf_equalizer_on, .key = "SbbOn", .name = "SBB on", .labels = {"SBB|%s"},
     .initValue = 1},
    {.cls = RowClass::Bool, .id = PARAM_MultibandEnabled, .key = "Mb1", .name = "MB1", .labels = {"MB1|%s"}},
    {.cls = RowClass::Int, .id = PARAM_Multiband3_Bands, .key = "Mb3B", .name = "MB3 bands", .labels = {"Bands|%d"},
     .payload = {.minimum = 0, .maximum = 8}, .initValue = 5},
    {.cls = RowClass::Int, .id = PARAM_Agc_Type12, .key = "AgcT", .name = "AGC type", .labels = {"Type|%d"},
     .payload = {.minimum = 0, .maximum = 3}, .initValue = 2},
    {.cls = RowClass::Bool, .id = PARAM_DualbandEnabled_PRE, .key = "AgcPre", .name = "AGC pre", .labels = {"Pre|%s"},
     .initValue = 1},
    {.cls = RowClass::Int, .id = PARAM_NCME_BASS_after_mb1, .key = "BeqPl", .name = "BEQ place",
     .labels = {"BEQ place|%d"}, .payload = {.minimum = 0, .maximum = 1}},
    {.cls = RowClass::Int, .id = PARAM_bassboost_before_mb, .key = "BbPl", .name = "Boost place",
     .labels = {"Boost place|%d"}, .payload = {.minimum = 0, .maximum = 3}},
    {.cls = RowClass::Int, .id = PARAM_BassClipper_Location, .key = "BcPl", .name = "BC place",
     .labels = {"BC place|%d"}, .payload = {.minimum = 0, .maximum = 1}},
    {.cls = RowClass::Int, .id = PARAM_HE_place, .key = "HePl", .name = "HE place", .labels = {"HE place|%d"},
     .payload = {.minimum = 0, .maximum = 3}},
    {.cls = RowClass::Bool, .id = PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on, .key = "L1",
     .name = "Legacy 1", .labels = {"L1|%s"}, .initValue = 1,
     .engine = [](Common& c) -> void* {
         // The row is tied to the address of a field inside the engine's settings, so the stored
         // value and the engine's value meet in one place. An engine without settings gives null
         // instead of an address worked out from a null pointer. The rows without such a function
         // have no field of the engine named for them.
         return c.settings ? &c.settings->clipper.loudHighsGapProtection_high_frequency_priority_legacy_on : nullptr;
     }},
    {.cls = RowClass::Bool, .id = PARAM_clipper_bass_high_imd_reduction_legacy, .key = "L2", .name = "Legacy 2",
     .labels = {"L2|%s"}, .initValue = 1,
     .engine = [](Common& c) -> void* {
         return c.settings ? &c.settings->clipper.clipper_bass_high_imd_reduction_legacy : nullptr;
     }},
    {.cls = RowClass::Enum, .id = PARAM_multiband_reset_dontshow, .key = "R0", .name = "R0", .labels = {"R0|%s"},
     .payload = {.flag = false}},
    {.cls = RowClass::Enum, .id = PARAM_multiband3mic_reset_dontshow, .key = "R1", .name = "R1", .labels = {"R1|%s"},
     .payload = {.flag = false}},
    {.cls = RowClass::Enum, .id = PARAM_multiband5_reset_dontshow, .key = "R2", .name = "R2", .labels = {"R2|%s"},
     .payload = {.flag = false}},
    {.cls = RowClass::Enum, .id = PARAM_naturaldynamics_reset_dontshow, .key = "R3", .name = "R3",
     .labels = {"R3|%s"}, .payload = {.flag = false}},
    {.cls = RowClass::Enum, .id = PARAM_ncme_reset_dontshow, .key = "R4", .name = "R4", .labels = {"R4|%s"},
     .payload = {.flag = false}},
    {.cls = RowClass::Enum, .id = PARAM_ncme_bass_reset_dontshow, .key = "R5", .name = "R5", .labels = {"R5|%s"},
     .payload = {.flag = false}},
};
// As with the other input table, the count comes from the array and the object has static storage
// because it serves as a template argument.
constexpr SectionTable kTailInputs{"tail inputs", kTailInputRows, static_cast<int>(std::size(kTailInputRows))};

// A tree over an idle engine, so that the placements and the clipper's values have a home.
struct TailTree {
    // The order matters: the CPU detection and the FFT tables come before the engine is made, and
    // the engine is attached before the tree is built, so that it is there when the rows with
    // engine fields are declared. With walkChecks set, a pass that gets out of step with the list
    // aborts the test.
    TailTree() {
        detect_cpu();
        init_fft_specs();
        engine = testsupport::make_test_engine();
        set.AttachEngine(engine.get());
        set.walkChecks = true;
        TreeBuilders b;
        b.overview = build_section_table<kTailInputs>;
        // The clipper and bass builders would declare (and store) the inputs a second time.
        b.bassHighsClipping = [](ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*) {};
        build_parameter_tree(set, b);
    }
    // The reverse of the constructor. The list lets go of the engine first, so it never points to
    // a destroyed one, and the FFT tables are released last. The explicit reset is needed because
    // members are destroyed only after this body, which would be after the tables have gone.
    ~TailTree() {
        set.AttachEngine(nullptr);
        engine.reset();
        release_fft_specs();
    }
    Param& At(int32_t id) {
        Param* p = set.GetParam(id);
        EXPECT_NE(p, nullptr) << param_id_name(id);
        return p ? *p : *set.Params().front();
    }
    // Chooses the class by the type code; whatever is neither a switch nor an enum is treated as
    // an integer, so it may only be called for those three kinds. For a switch any value other
    // than 0 means on. It changes the parameter alone: headings, placements and popups follow when
    // a pass runs.
    void Put(int32_t id, int64_t v) {
        Param& p = At(id);
        if (p.typeCode == TYPE_BOOL) static_cast<PBool&>(p).SetValue(v != 0);
        else if (p.typeCode == TYPE_ENUM) static_cast<PEnum&>(p).SetValue(static_cast<int32_t>(v));
        else static_cast<PInt&>(p).SetValue(v);
    }
    Model model;
    ParSet& set = *model.GetParSet();
    testsupport::TestEngine engine;
};

// A plain function pointer is enough because the passes below capture nothing and get the list as
// their argument.
struct PassCase {
    const char* name;
    void (*run)(ParSet&);
};
// The names follow the numbering the comments in this file use, so pass 4 is the store pass and
// pass 5 the load pass. A test that goes through this table runs them in this order.
const PassCase kPasses[] = {
    {"pass 1", [](ParSet& s) { s.ProcessChanges(); }},   {"pass 2", [](ParSet& s) { s.ApplyUserRights(); }},
    {"pass 3", [](ParSet& s) { s.UpdateVisibility(); }}, {"pass 4", [](ParSet& s) { s.StoreToEngine(); }},
    {"pass 5", [](ParSet& s) { s.LoadFromEngine(); }},
};

TEST(RootTail, EveryWalkAdvancesOverTheSameItemsInEveryStartUpMode) {
    const StartupFlags modes[] = {{false, false, true, true}, {true, false, false, false},
                                  {false, true, false, false}, {false, false, false, true}};
    for (const StartupFlags& flags : modes) {
        // The same number is expected for each of the four start-up modes, so a mode must not add
        // or drop an item of the root. A row added to or removed from the root table means
        // changing this number and the one checked on the section below.
        EXPECT_EQ(table_item_count(kRootTable, flags), 176);
        Model model;
        ParSet& set = *model.GetParSet();
        set.startup = flags;
        set.walkChecks = true;  // a step out of place aborts the walk
        build_parameter_tree(set, testsupport::without_configuration());
        // The root is the last section, so its first index plus its count has to be the size of
        // the whole list.
        const SectionSpan& root = set.Sections().back();
        EXPECT_EQ(root.count, 176u);
        EXPECT_EQ(root.first + root.count, set.Params().size());
        uint32_t endIndex = 0;
        // Called when a section is finished, with the index the walk has reached. Each call
        // overwrites the last, so what remains after a pass is the index behind the final section.
        // The lambda captures nothing and gets its target through the context pointer.
        set.sectionDone = [](void* context, const SectionSpan&, uint32_t index, ptrdiff_t) {
            *static_cast<uint32_t*>(context) = index;
        };
        set.sectionDoneContext = &endIndex;
        for (const PassCase& pass : kPasses) {
            // Cleared before each pass, so a walk that reports nothing fails with 0 instead of
            // passing on the value left by the pass before it.
            endIndex = 0;
            pass.run(set);
            EXPECT_EQ(endIndex, set.Params().size()) << pass.name;
        }
    }
}

constexpr int32_t kIbHeadingsTail[] = {ID_OPEN_BASSHARLUND_OUT3_0, ID_OPEN_BASSHARLUND_OUT3_1,
                                       ID_OPEN_BASSHARLUND_OUT3_2, ID_OPEN_BASSHARLUND_OUT3_3,
                                       ID_OPEN_BASSHARLUND_OUT3_4, ID_OPEN_BASSHARLUND_OUT3_5};

// The common rules as a table: the inputs before a pass, then what each pass leaves.
TEST(RootTail, CommonRulesHoldAfterEveryPass) {
    struct Input {
        int32_t id;
        int64_t value;
    };
    struct Expect {
        int32_t id;
        bool visible, active;
    };
    // A case lists only the inputs it changes. The others keep the values of the cases above it,
    // so the order of the table is part of the test: "moved to place 2" counts on the switch set
    // to 1 by the first case, and "bass enhancer's equalizer off" on the place set just before.
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        std::vector<Expect> expects;
        // 0 expects the shared copy hidden and 1 expects it visible.
        int copyVisible;  // -1: not checked
    };
    const Case cases[] = {
        {"bass block at place 3",
         {{PARAM_BassTolvenk_place, 3}, {PARAM_BassTolvenk_Enabled, 1}},
         {{ID_OPEN_BASSHARLUND_OUT3_0, true, false}, {ID_OPEN_BASSHARLUND_OUT3_1, false, false},
          {ID_OPEN_BASSHARLUND_OUT3_2, false, false}, {ID_OPEN_BASSHARLUND_OUT3_3, true, true},
          {ID_OPEN_BASSHARLUND_OUT3_4, false, false}, {ID_OPEN_BASSHARLUND_OUT3_5, false, false}},
         0},
        {"bass block moved to place 2",
         {{PARAM_BassTolvenk_place, 2}},
         {{ID_OPEN_BASSHARLUND_OUT3_2, true, true}, {ID_OPEN_BASSHARLUND_OUT3_3, false, false}},
         1},
        {"bass block at place 0, on",
         {{PARAM_BassTolvenk_place, 0}},
         {{ID_OPEN_BASSHARLUND_OUT3_0, true, true}, {ID_OPEN_BASSHARLUND_OUT3_1, false, false},
          {ID_OPEN_BASSHARLUND_OUT3_2, false, false}, {ID_OPEN_BASSHARLUND_OUT3_3, false, false},
          {ID_OPEN_BASSHARLUND_OUT3_4, false, false}, {ID_OPEN_BASSHARLUND_OUT3_5, false, false}},
         0},
        {"bass block at place 0, off",
         {{PARAM_BassTolvenk_Enabled, 0}},
         {{ID_OPEN_BASSHARLUND_OUT3_0, true, false}},
         0},
        {"bass enhancer at place 1",
         {{PARAM_biyf_before_mb, 1}},
         {{ID_OPEN_WB_AMP_3, false, false}, {ID_OPEN_WB_AMP_3_1, true, true}, {ID_OPEN_WB_AMP_3_2, false, false},
          {ID_OPEN_BIYF_SBB_0, true, false}, {ID_OPEN_BIYF_SBB_1, true, true}},
         -1},
        {"bass enhancer's equalizer off",
         {{PARAM_biyf_equalizer_on, 0}},
         {{ID_OPEN_WB_AMP_3_1, true, true}, {ID_OPEN_BIYF_SBB_1, true, false}},
         -1},
        {"multiband compressor 1 on",
         {{PARAM_MultibandEnabled, 1}, {PARAM_Multiband3_Bands, 5}},
         {{ID_OPEN_MULTIBAND_OUT3, true, true}, {ID_OPEN_MULTIBAND3_OUT3_KZXFP, true, false}},
         -1},
        {"multiband compressor 1 off, bands counted",
         {{PARAM_MultibandEnabled, 0}},
         {{ID_OPEN_MULTIBAND_OUT3, true, false}, {ID_OPEN_MULTIBAND3_OUT3_KZXFP, true, true}},
         -1},
        {"AGC type 1",
         {{PARAM_Agc_Type12, 1}, {PARAM_DualbandEnabled_PRE, 1}},
         {{PARAM_AGC_Display_DBS, false, false}, {PARAM_AGC_Display_DBS2, true, true}},
         -1},
        {"AGC type 2 with its pre stage",
         {{PARAM_Agc_Type12, 2}},
         {{PARAM_AGC_Display_DBS, true, true}},
         -1},
        {"no FM processing",
         {},
         {{OUTPUT_NORMAL_WAVE, true, true}, {OUTPUT_FM_WAVE, true, false}, {PARAM_FM_Display_DBS, false, false},
          {ID_FM_LRBar, true, false}, {ID_MpxPowerOut, true, false}},
         -1},
    };
    for (const PassCase& pass : kPasses) {
        SCOPED_TRACE(pass.name);
        // Each pass gets a tree of its own, so a state set correctly by one pass cannot hide that
        // another pass leaves it wrong.
        TailTree t;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The tree is kept from case to case within a pass. After the move from place 3 to
            // place 2, heading 3 therefore has to be hidden again by the pass, and not merely be
            // hidden because it was declared so.
            for (const Input& in : c.inputs) t.Put(in.id, in.value);
            pass.run(t.set);
            for (const Expect& e : c.expects) {
                SCOPED_TRACE(param_id_name(e.id));
                EXPECT_EQ(shown(t.At(e.id)), e.visible);
                EXPECT_EQ(enabled(t.At(e.id)), e.active);
            }
            if (c.copyVisible >= 0) {
                EXPECT_EQ(t.set.SharedCopy()->visible.load(), c.copyVisible == 1);
            }
        }
    }
}

TEST(RootTail, EveryPassStoresTheSixPlacements) {
    TailTree t;
    // The position in this array is the index in the engine's placement array, so the order has to
    // match the order in which the engine keeps the six values.
    const int32_t items[SingleChoiceFlags::kPlacements] = {PARAM_NCME_BASS_after_mb1, PARAM_biyf_before_mb,
                                                            PARAM_bassboost_before_mb, PARAM_BassClipper_Location,
                                                            PARAM_BassTolvenk_place, PARAM_HE_place};
    // The number of values each place can take, one more than the maximum in its input row: a
    // maximum of 5 gives 6, a maximum of 1 gives 2.
    const int64_t ranges[SingleChoiceFlags::kPlacements] = {2, 3, 4, 2, 6, 4};
    auto& placement = t.engine->settings->singleChoice.placement;
    // In round 1 the six values are 1, 2, 3, 0, 5 and 2; in round 2 they are 0, 0, 0, 1, 0 and 3.
    // Every range is at least 2, so each value differs from the round before, and a pass that
    // stores nothing would be caught by the old value.
    int round = 1;
    for (const PassCase& pass : kPasses) {
        SCOPED_TRACE(pass.name);
        for (int i = 0; i < SingleChoiceFlags::kPlacements; ++i) t.Put(items[i], (round + i) % ranges[i]);
        pass.run(t.set);
        for (int i = 0; i < SingleChoiceFlags::kPlacements; ++i)
            EXPECT_EQ(placement[i].load(), (round + i) % ranges[i]) << param_id_name(items[i]);
        ++round;
    }
}

// This test reads the member enabled, which holds the outcome of an item's active condition, and
// near its end also visible and active through the two helpers. The input is changed before each
// call of the pass, because the conditions are worked out only while it runs.
TEST(RootTail, VisibilityPassAppliesTheActiveConditions) {
    TailTree t;
    auto& scope = static_cast<PWave&>(t.At(OUTPUT_NORMAL_WAVE));
    auto& buttons = t.At(ID_SUBLEVEL_BUTTONS);
    buttons.RefreshShown(false);  // a page keeps whatever state it has
    scope.SetValue(0.0025025f);
    t.set.UpdateVisibility();
    EXPECT_FALSE(scope.enabled.load()) << "a scope at the floor is inactive";
    EXPECT_FALSE(buttons.enabled.load());
    EXPECT_FALSE(t.At(PARAM_FM_Display_DummyFillerShouldBeRemoved).enabled.load());
    EXPECT_FALSE(t.At(ID_SUBLEVEL_FM2).enabled.load()) << "no FM processing";
    // Well above the floor, so the same scope has to become active again in the next pass.
    scope.SetValue(0.5f);
    t.Put(PARAM_BassTolvenk_Enabled, 0);
    t.set.UpdateVisibility();
    EXPECT_TRUE(scope.enabled.load());
    EXPECT_FALSE(t.At(ID_OPEN_BASSHARLUND_OUT3_3).enabled.load()) << "inactive while the block is off";
    EXPECT_TRUE(t.At(ID_OPEN_BASSHARLUND_OUT3_0).enabled.load()) << "the place-0 heading's condition is 1";
    // Running FM processing is a state of the engine and not a setting, so it is written there
    // directly. The next pass shows the FM display and swaps the two waves: the normal one becomes
    // inactive and the FM one active.
    t.engine->fmProcessingActive.store(1);
    t.set.UpdateVisibility();
    EXPECT_TRUE(t.At(ID_SUBLEVEL_FM2).enabled.load());
    EXPECT_TRUE(shown(t.At(PARAM_FM_Display_DBS))) << "available while FM processing runs";
    EXPECT_FALSE(enabled(t.At(OUTPUT_NORMAL_WAVE)));
    EXPECT_TRUE(enabled(t.At(OUTPUT_FM_WAVE)));
}

TEST(RootTail, RightsPassGivesThePresetItemsTheirOwnCategory) {
    TailTree t;
    // The right is set for each scope because the checks look at different ones, scope 0 for most
    // items and scope 5 for a link. With 2 the preset items are out of reach while the meter and
    // the help button stay available.
    for (int s = 0; s < kScopeCount; ++s) t.set.rights[s] = 2;
    t.set.ApplyUserRights();
    EXPECT_FALSE(t.At(ID_ENUMACTION_RESET).member[0].load());
    EXPECT_FALSE(t.At(ID_PRESETBRASTEL_CLEAR_RECENT).member[0].load());
    EXPECT_FALSE(t.At(ID_LINK_SAVE_ALL).member[5].load());
    EXPECT_TRUE(t.At(OUTPUT_LEVEL_INPUT2).member[0].load());
    EXPECT_TRUE(t.At(ID_ENUMACTION_HELP).member[0].load());
    // With 64 it is the other way round for the items checked: the reset action is allowed and the
    // meter is not. The two values therefore grant different things, and the larger one does not
    // include the smaller.
    for (int s = 0; s < kScopeCount; ++s) t.set.rights[s] = 64;
    t.set.ApplyUserRights();
    EXPECT_TRUE(t.At(ID_ENUMACTION_RESET).member[0].load());
    EXPECT_FALSE(t.At(OUTPUT_LEVEL_INPUT2).member[0].load());
}

TEST(RootTail, StoreAndLoadCarryThePresetTextTheUpdateSwitchAndTheMessages) {
    TailTree t;
    auto& display = static_cast<PPresets&>(t.At(ID_ENUMACTION_PRESETBRASTEL));
    auto& update = static_cast<PBool&>(t.At(PARAM_SHOW_NEWVERSION));
    // Returns a copy made under the library's mutex, so the text can be compared after the lock
    // has ended.
    auto library_text = [&] {
        std::lock_guard<std::mutex> lock(t.model.Presets().mutex);
        return t.model.Presets().presetsDisplayText;
    };
    {
        std::lock_guard<std::mutex> lock(t.model.Presets().mutex);
        t.model.Presets().presetsDisplayText = "Morning drive";
    }
    t.model.SetShowNewVersion(false);
    // Loading goes from the model to the items: the preset display takes the library's text and
    // the update item takes the switch just turned off. The store pass after it writes the same
    // values back, which shows that a round trip leaves them alone.
    t.set.LoadFromEngine();
    EXPECT_STREQ(display.GetText(0), "Morning drive");
    EXPECT_FALSE(update.GetValue(kValueCurrent));
    t.set.StoreToEngine();
    EXPECT_EQ(library_text(), "Morning drive") << "pass 5 then 4 changes nothing";
    EXPECT_FALSE(t.model.ShowNewVersion());
    // Now the items are changed and stored, so the new text and the new switch value have to
    // arrive in the library and in the model.
    display.SetValue("Evening");
    update.SetValue(true);
    t.set.StoreToEngine();
    EXPECT_EQ(library_text(), "Evening");
    EXPECT_TRUE(t.model.ShowNewVersion());
    auto& message = static_cast<PDisplayText&>(t.At(PARAM_MESSAGE_LOWINPU_LONG));
    // The message is not a setting. The store pass puts its own text back over whatever was
    // written here, including the blank line between its paragraphs.
    message.SetValue("something else");
    t.set.StoreToEngine();
    EXPECT_EQ(std::string(message.GetText(0)).rfind("If the preset wasn't built for this", 0), 0u) << message.GetText(0);
    EXPECT_NE(std::string(message.GetText(0)).find("\n\nMost of the built-in presets"), std::string::npos);
    EXPECT_TRUE(message.SupportsNewline());
}

TEST(RootItems, ThePresetDisplayStartsWithTheLibrarysTextCutToItsLength) {
    Model model;
    {
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        // Set before the build, because the display takes its first text while the tree is made.
        // Of these 70 characters 64 are expected to remain.
        model.Presets().presetsDisplayText = std::string(70, 'p');
    }
    build_parameter_tree(*model.GetParSet(), testsupport::without_configuration());
    auto* display = dynamic_cast<PPresets*>(model.GetParSet()->GetParam(ID_ENUMACTION_PRESETBRASTEL));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(std::string(display->GetText(0)), std::string(64, 'p'));
}

TEST(RootTail, MeterBarMembersTheDeclarationKeeps) {
    TailTree t;
    EXPECT_EQ(t.At(OUTPUT_LEVEL_INPUT2).webColumnWidth, 36);
    EXPECT_EQ(t.At(OUTPUT_LEVEL_INPUT).webColumnWidth, 44);
    EXPECT_EQ(t.At(OUTPUT_LEVEL_HARDLIMIT).webColumnWidth, 48);
    EXPECT_TRUE(t.At(PARAM_MBOLD_Display_DBS).TracksAccessLevel());
    EXPECT_TRUE(t.At(INPUT_WAVE_PHASEROTATION).TracksAccessLevel());
    EXPECT_FALSE(t.At(PARAM_OutputLevel_Display_DBS).TracksAccessLevel());
    // The output meter falls slowly at the nominal block length, fast with a reduced rate.
    auto& out = static_cast<PDisplayTwo&>(t.At(OUTPUT_LEVEL_HARDLIMIT2));
    EXPECT_FLOAT_EQ(out.OverloadThreshold(), 1.0005f);
    // The meter does not follow the rate by itself. The engine's flag is cleared here, and the
    // threshold moves from 1.0005 to 1.025 only after the pass below has run.
    t.engine->internalRateUnreduced.store(0);
    t.set.ProcessChanges();
    EXPECT_FLOAT_EQ(out.OverloadThreshold(), 1.025f);
}

// ---- answers ----

TEST(RootAnswers, ARememberedBandAnswerRequestsItsGroupsResetWithoutShowing) {
    // The group is the number under which the list counts reset requests; each question has to
    // arrive at its own.
    struct Case {
        int32_t question, remember;
        int group;
    };
    const Case cases[] = {
        {PARAM_WARNING_MBBANDS, PARAM_multiband_reset_dontshow, 0},
        {PARAM_WARNING_MB3MICBANDS, PARAM_multiband3mic_reset_dontshow, 1},
        {PARAM_WARNING_MB5BANDS, PARAM_multiband5_reset_dontshow, 2},
        {PARAM_WARNING_NDBANDS, PARAM_naturaldynamics_reset_dontshow, 3},
        {PARAM_WARNING_NCMEBANDS, PARAM_ncme_reset_dontshow, 4},
        {PARAM_WARNING_NCMEBASSBANDS, PARAM_ncme_bass_reset_dontshow, 5},
    };
    // One tree serves all six questions. The counts are exact, so a request that landed in the
    // wrong group would show up as a wrong number when that group is checked.
    TailTree t;
    for (const Case& c : cases) {
        SCOPED_TRACE(param_id_name(c.question));
        auto& question = static_cast<PQuestion&>(t.At(c.question));
        t.Put(c.remember, 7);
        // The store pass hands the remembered answer to its question. Without it, showing the
        // popup would find no answer chosen yet.
        t.set.StoreToEngine();
        t.model.ShowPopup(c.question, true);
        EXPECT_FALSE(question.IsShown());
        // The requests are counted separately for the two values of the flag. After the remembered
        // 7 the counts are one with true and none with false; after the remembered 1 they are one
        // each, since the earlier request stays counted.
        EXPECT_EQ(t.set.BlockGroupResets(c.group, true), 1);
        EXPECT_EQ(t.set.BlockGroupResets(c.group, false), 0);
        t.Put(c.remember, 1);
        t.set.StoreToEngine();
        t.model.ShowPopup(c.question, true);
        EXPECT_EQ(t.set.BlockGroupResets(c.group, false), 1) << "1 keeps the bands";
        EXPECT_EQ(t.set.BlockGroupResets(c.group, true), 1);
    }
}

// The answer comes from another thread while pass 4 loops; ThreadSanitizer checks the engine's
// two values, the loop that both end off.
ORLAVEX_LABELS("threads");
TEST(RootAnswers, LegacyClipperAnswerFromAnotherThreadWhilePassFourLoops) {
    TailTree t;
    // Brings the two switches, which start at 1, into the engine's record before the second thread
    // exists, so the zeros at the end can only come from the answer.
    t.set.StoreToEngine();
    ClipSettings& clipper = t.engine->settings->clipper;
    // The fields are plain bytes, so they are read through atomic_ref here and in the checks at
    // the end.
    ASSERT_EQ(std::atomic_ref<uint8_t>(clipper.loudHighsGapProtection_high_frequency_priority_legacy_on).load(), 1);
    std::atomic<bool> stop{false};
    // From here to the join there must be no fatal check: leaving the test early would destroy a
    // thread that can still be joined, which ends the whole program.
    std::thread passes([&] {
        while (!stop.load()) t.set.StoreToEngine();
    });
    auto& question = static_cast<PQuestion&>(t.At(PARAM_WARNING_LEGACYCLIPPER));
    question.AnswerWith(3);
    stop.store(true);
    passes.join();
    // The loop may have stopped before it saw the answer. One more pass after the join stores the
    // final values for certain, whatever the timing was.
    t.set.StoreToEngine();
    EXPECT_EQ(std::atomic_ref<uint8_t>(clipper.loudHighsGapProtection_high_frequency_priority_legacy_on).load(), 0);
    EXPECT_EQ(std::atomic_ref<uint8_t>(clipper.clipper_bass_high_imd_reduction_legacy).load(), 0);
    EXPECT_FALSE(get_current_bool_value(t.set.GetParam(PARAM_clipper_bass_high_imd_reduction_legacy)));
}

TEST(RootAnswers, AStoredOneUnderTheLatencyWarningsRememberSettingGivesFour) {
    TempDir dir;
    // A first model writes a complete file with its default values, one line of it is edited, and
    // a second model reads it. Using a second model makes sure that the value checked comes from
    // the file.
    const std::string path = dir.file("instance.kzs");
    {
        Model first;
        build_parameter_tree(*first.GetParSet());
        ASSERT_EQ(save_settings_file(first.GetParSet(), path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    }
    std::string text = testsupport::read_file(path);
    // The key includes the line break in front and the equals sign behind, so at plus its length
    // is the first character of the value.
    const std::string key = "\nDon't show Low Latency quality warning=";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    const size_t end = text.find('\n', at + key.size());
    // Replaces just the value, from behind the equals sign up to the line break. If the key stood
    // on the last line without a break, end would be npos and the replacement would run to the end
    // of the text.
    text.replace(at + key.size(), end - at - key.size(), "1");
    testsupport::write_file(path, text);
    Model second;
    build_parameter_tree(*second.GetParSet());
    ASSERT_EQ(LoadKzs(second.GetParSet(), 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    // The file says 1 and the setting reads 4, so the value is translated on loading, to the
    // number that "Don't warn me again" has in the options of a warning.
    EXPECT_EQ(get_current_int_value(second.GetParSet()->GetParam(PARAM_low_latency_quality_warning_dontshow)), 4);
}

// ---- window requests ----

TEST(RootRequests, ASecondModalRequestWaitsAndAThirdIsRefused) {
    // One dialog can run and one request can wait. Taking the waiting request makes it the running
    // one and frees the waiting place, which is why the second request is accepted and the third
    // is not.
    ModalRequestSlots slots;
    EXPECT_TRUE(slots.Request(ID_PRESETBRASTEL_CREATE));
    EXPECT_EQ(slots.TakeWaiting(), ID_PRESETBRASTEL_CREATE);
    EXPECT_TRUE(slots.Request(ID_PRESETBRASTEL_EXPORT_CURRENT)) << "one may wait while a dialog is open";
    // Cleared first, so the text read below must come from the refused request.
    clear_last_error();
    EXPECT_FALSE(slots.Request(ID_PRESETBRASTEL_EXPORT_PRESET));
    char error[1024];
    read_last_error(error, sizeof error);
    EXPECT_STREQ(error, "Please close the current modal dialog first");
    EXPECT_EQ(slots.Running(), ID_PRESETBRASTEL_CREATE);
    // Ending the running dialog lets the waiting request be taken. After that nothing is left,
    // which is reported as -1.
    slots.Finish();
    EXPECT_EQ(slots.TakeWaiting(), ID_PRESETBRASTEL_EXPORT_CURRENT);
    EXPECT_EQ(slots.TakeWaiting(), -1);
}

// The buttons reach the window through its requests; the model's own stand-in prints instead.
struct RecordingWindow : WindowRequests {
    // Each request is kept as one line of text in the order it came, so a test can compare the
    // whole sequence at once. The functions with a result return true, which tells the caller that
    // the request was accepted.
    std::vector<std::string> calls;
    void RefreshPresetList() override { calls.push_back("refresh"); }
    bool RequestModalAction(int32_t action) override {
        calls.push_back("modal " + std::to_string(action));
        return true;
    }
    bool ShowRegisteredPage(int32_t id) override {
        calls.push_back("page " + std::to_string(id));
        return true;
    }
    bool OpenWebPage(const std::string& address) override {
        calls.push_back("web " + address);
        return true;
    }
};

TEST(RootRequests, ButtonsAskTheWindowAndTheHelpBoxIsTheOneShowHelpFills) {
    PlainTree t;
    RecordingWindow window;
    t.model.SetWindowRequests(&window);
    // Six buttons give seven calls, because the first one has the preset list refreshed before it
    // asks for its dialog. The comparison covers the order as well as the content.
    for (int32_t id : {ID_PRESETBRASTEL_CREATE, ID_PRESETBRASTEL_EXPORT_CURRENT, ID_PRESETBRASTEL_EXPORT_PRESET,
                       ID_ENUMACTION_ABOUT, ID_ENUMACTION_HELP, ID_ENUMACTION_DOWNLOAD})
        t.model.RunAction(0, static_cast<PButton&>(t.At(id)).action);
    const std::vector<std::string> expected = {
        "refresh", "modal 14480", "modal 14482", "modal 14483", "page 10375",
        "web " + help_page_address(), "web " + download_page_address()};
    EXPECT_EQ(window.calls, expected);
    t.model.SetWindowRequests(nullptr);
    ::testing::internal::CaptureStderr();
    t.model.RunAction(0, static_cast<PButton&>(t.At(ID_ENUMACTION_HELP)).action);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(help_page_address()), std::string::npos) << printed;
    // Exactly one line break, so the address is printed once and on a single line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    // The help box: the popup ShowHelp fills and shows.
    t.model.ShowHelp(&t.At(PARAM_SHOW_NEWVERSION));
    auto& box = static_cast<PPopup&>(t.At(ID_KzHelpBox));
    EXPECT_TRUE(box.IsShown());
    // The title is the setting's declared label up to the bar, without the part that formats the
    // value.
    EXPECT_EQ(box.Title(), "Show notification when a newer version is available");
}

}  // namespace
