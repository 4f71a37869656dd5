// The preset browser's page contents over a model whose library holds six entries: built-in
// and user, present and missing, loaded or not, in several categories.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/param_switch.h"
#include "gui/pages/presets/preset_browser.h"
#include "gui/pages/widget_options.h"
#include "params/numbers_test_support.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/preset_details_view.h"

namespace {

using namespace numtest;
using Names = std::vector<std::string>;

// Builds the real preset browser over a model and checks which cards it shows as tabs, lists,
// searches and library entries change. The fixture declares the parameters the tabs depend on, and
// Make fills the library before it constructs the browser and hangs its column on the root. Tests
// then drive the browser's own widgets and read the visible names from the cards box. This class
// stands in for the details view and records each request with its entry and kind.
class RecordingDetails : public PresetDetailsView {
public:
    void ShowPreset(PresetInfo* entry, int kind) override { shown.emplace_back(entry, kind); }
    std::vector<std::pair<PresetInfo*, int>> shown;
};

struct Browser : controltest::PointerRig {
    Browser() {
        // The settings hold the ZIVO, Repair and Processing sections, not Broadcasting.
        for (int32_t id : {ID_SUBLEVEL_ZIVO, ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2})
            declare<PBool>(model, pool(model), id, false, PBool::kCheckBox, key_of("S"), names_of("S"), names_of("S"),
                           labels("Section|%s"), true);
        // The order of this list gives the indexes that the tests use: active[1] is the ZIVO
        // string and active[3] the Processing one, matching the tab numbers.
        for (int32_t id : {ID_PRESETBRASTEL_ACTIVE_CONFIG, ID_PRESETBRASTEL_ACTIVE_ZIVO, ID_PRESETBRASTEL_ACTIVE_REPAIR,
                           ID_PRESETBRASTEL_ACTIVE_PROCESSING})
            active.push_back(declare<PString>(model, pool(model), id, 384, "", key_of("Act"), names_of("Preset info"),
                                              names_of("Active"), labels("Active|%s")));
        declare<PButton>(model, pool(model), ID_PRESETBRASTEL_CLEAR_RECENT, &Model::ClearRecentPresets,
                         labels("Clear recent|"));
        model.SetPresetDetailsView(&details);
    }
    // Rock holds both Processing and ZIVO, so the ZIVO tab has one card to show.
    void Fill() {
        auto add = [&](const char* name, bool builtin, bool present, int32_t load, std::vector<int32_t> held,
                       int64_t when) {
            PresetInfo p;
            p.SetName(name);
            p.path = std::string(name) + ".kzs";
            p.builtin = builtin;
            p.present = present;
            p.activated = load;
            p.datetime = when;
            for (int32_t s : {ID_SUBLEVEL_ZIVO, ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2}) p.sections[s] = 0;
            for (int32_t s : held) p.sections[s] = 1;
            model.Presets().presets.push_back(p);
        };
        add("Rock FM", true, true, -1, {ID_SUBLEVEL_TOP2}, 0);
        add("Speech", true, true, 2, {ID_SUBLEVEL_TOP2}, 0);
        add("declip light", true, true, -1, {ID_SUBLEVEL_TOP1}, 0);
        add("Évening", false, true, 0, {ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2}, 300);
        add("Rock", false, true, -1, {ID_SUBLEVEL_TOP2, ID_SUBLEVEL_ZIVO}, 200);
        add("Lost", false, false, 1, {ID_SUBLEVEL_TOP2}, 400);
        model.Presets().Lock();
        model.Presets().AssignPositions();
        model.Presets().Unlock();
    }
    PresetBrowser& Make(bool fill = true) {
        // The library must be filled before the browser is constructed for its cards to exist from
        // the start. Passing false gives a browser over an empty library.
        if (fill) Fill();
        WidgetPlacement options;
        options.popupHost = &root;
        browser = std::make_unique<PresetBrowser>(Ready(), &model, options, false);
        // The column is a member of the browser, so the root has to let go of it before the
        // browser is destroyed. TearDown does that.
        root.AddChild(&browser->mainColumn);
        return *browser;
    }
    // The names of the shown cards in the cards box's order.
    Names Shown() {
        Names names;
        // The cast relies on the box holding nothing but preset cards. Hidden cards remain among
        // the parts and are skipped by their flag.
        for (Box* part : browser->cardsBox.parts) {
            auto* card = static_cast<PresetCard*>(part);
            if (!card->hiddenByModel) names.push_back(card->Entry()->name);
        }
        return names;
    }
    void TearDown() override {
        // The column is unhooked first, then the browser destroyed, then the rig torn down. The
        // check covers a test that never called Make.
        if (browser) root.RemoveChild(&browser->mainColumn);
        browser.reset();
        PointerRig::TearDown();
    }

    Model model;
    std::vector<PString*> active;
    RecordingDetails details;
    std::unique_ptr<PresetBrowser> browser;
};

TEST_F(Browser, AnEmptyLibraryShowsNoResults) {
    PresetBrowser& b = Make(false);
    EXPECT_TRUE(b.cards.empty());
    EXPECT_TRUE(b.ShowsNoResults());
}

TEST_F(Browser, CardsFlowOnePerRowUntilASearchIsCleared) {
    PresetBrowser& b = Make();
    EXPECT_EQ(b.cards.size(), 6u);
    // The box starts with one card per row. Only clearing a search, below, raises that to 3; a
    // search without results leaves it at 1.
    EXPECT_EQ(b.cardsBox.maxPerRow, 1);
    EXPECT_EQ(b.CurrentTab(), 3);
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock", "Rock FM", "Speech"})) << "Processing, list order, Lost missing";
    b.searchField.SetText("zzz", false);
    EXPECT_TRUE(b.ShowsNoResults());
    EXPECT_EQ(b.cardsBox.maxPerRow, 1);
    b.searchField.SetText("", false);
    EXPECT_FALSE(b.ShowsNoResults());
    EXPECT_EQ(b.cardsBox.maxPerRow, 3);
    b.searchField.SetText("é", false);
    EXPECT_EQ(Shown(), (Names{"Évening"}));
    // Escape empties the field and every card that passes the other filters comes back.
    EXPECT_TRUE(b.searchField.OnSearchEscape(&window));
    EXPECT_TRUE(b.SearchText().empty());
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock", "Rock FM", "Speech"}));
}

TEST_F(Browser, ATabWithoutItsSectionIsAbsentAndTheOthersKeepTheirIndexes) {
    PresetBrowser& b = Make();
    ASSERT_TRUE(b.tabs[2]->available);
    EXPECT_FALSE(b.tabs[4]->available);
    EXPECT_EQ(b.tabs[4]->parent, nullptr);
    // Five tabs exist as objects, but the one without its section is not put in the row, which
    // leaves four.
    EXPECT_EQ(b.tabsRow.children.size(), 4u);
    // The click goes through the tab to the browser, while the SelectTab call further down reaches
    // the same state directly.
    EXPECT_TRUE(b.tabs[2]->Click(nullptr));
    EXPECT_EQ(b.CurrentTab(), 2);
    EXPECT_EQ(Shown(), (Names{"Évening", "declip light"}));
    b.SelectTab(0);
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock", "Rock FM", "Speech", "declip light"}));
}

TEST_F(Browser, LastLoadedShowsTheClearButtonWhichReturnsTheSortToCreationTime) {
    PresetBrowser& b = Make();
    b.SelectTab(0);
    ASSERT_NE(b.clearRecent, nullptr);
    EXPECT_TRUE(b.clearRecent->hidden);
    // Key 1 sorts by last load and is what brings the clear button into view.
    b.sortList.Select(1);
    EXPECT_FALSE(b.clearRecent->hidden);
    // Load numbers 0 and 2 appear in that order. Lost has 1 but its file is missing.
    EXPECT_EQ(Shown(), (Names{"Évening", "Speech"}));
    EXPECT_TRUE(b.clearRecent->Click(nullptr));
    // The click does more than clear the model's list: it also moves the sort back to key 0, and
    // that hides the button again.
    EXPECT_EQ(b.sortList.SelectedKey(), 0);
    EXPECT_TRUE(b.clearRecent->hidden);
}

TEST_F(Browser, SortsAlphabeticallyAndFiltersBuiltInAndUserPresets) {
    PresetBrowser& b = Make();
    b.SelectTab(0);
    b.sortList.Select(2);
    EXPECT_EQ(Shown(), (Names{"declip light", "Rock", "Rock FM", "Speech", "Évening"}));
    // The alphabetical sort stays in force while the filter changes, so each result is a subset of
    // the list above in the same order.
    b.filterList.Select(1);
    EXPECT_EQ(Shown(), (Names{"declip light", "Rock FM", "Speech"}));
    b.filterList.Select(2);
    EXPECT_EQ(Shown(), (Names{"Rock", "Évening"}));
    b.filterList.Select(1);
    b.ResetBuiltInFilter();
    EXPECT_EQ(b.filterList.SelectedKey(), 0);
}

TEST_F(Browser, AMissingFileHidesItsCardAfterARefresh) {
    PresetBrowser& b = Make();
    {
        // The inner block keeps the locked section short, so the lock is released before the
        // browser reads the library again.
        model.Presets().Lock();
        model.Presets().presets[4].present = false;  // "Rock"
        model.Presets().Unlock();
    }
    // Changing the entry does not touch the card; this refresh picks up the new flag.
    b.UpdateValue();
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock FM", "Speech"}));
}

TEST_F(Browser, TheInactiveZivoTabShowsItsHintWhenSelected) {
    PresetBrowser& b = Make();
    // Marks the ZIVO parameter inactive. The tab learns of it through the UpdateActiveState call
    // that follows.
    active[1]->active.store(false);
    b.tabs[1]->UpdateActiveState();
    EXPECT_TRUE(b.tabs[1]->inactive);
    EXPECT_TRUE(b.zivoHint.hidden) << "only on the ZIVO tab";
    b.SelectTab(1);
    EXPECT_FALSE(b.zivoHint.hidden);
    // An inactive tab still lists its cards, with the hint shown as well.
    EXPECT_EQ(Shown(), (Names{"Rock"}));
    b.SelectTab(3);
    EXPECT_TRUE(b.zivoHint.hidden);
}

TEST_F(Browser, CardsLookActiveOnTheirCategoryAndOpenTheDetailsWithTheTab) {
    PresetBrowser& b = Make();
    // The text is compared with an entry's path, so it carries the file ending that Fill adds to
    // the name.
    active[3]->SetText("Rock.kzs");
    model.PeriodicUpdate();  // the new value reaches the tab, and through it the cards
    PresetCard* rock = nullptr;
    for (auto& c : b.cards)
        if (c->Entry()->name == "Rock") rock = c.get();
    ASSERT_NE(rock, nullptr);
    // Rock lacks the Repair section and is hidden on tab 2, but its active state can still be
    // asked for there.
    for (auto [tab, on] : {std::pair{3, true}, {0, true}, {2, false}}) {
        b.SelectTab(tab);
        EXPECT_EQ(rock->IsActive(), on) << "tab " << tab;
    }
    EXPECT_TRUE(rock->Click(nullptr));
    ASSERT_EQ(details.shown.size(), 1u);
    EXPECT_EQ(details.shown[0].first, rock->Entry());
    // The loop above ended on tab 2, and that selected tab is the kind handed to the details view.
    EXPECT_EQ(details.shown[0].second, 2);
}

TEST_F(Browser, NewEntriesGetACardOnceAndEntriesAreNeverDropped) {
    PresetBrowser& b = Make();
    // Every entry has its card already, so a second call must add none.
    b.AddCards();
    EXPECT_EQ(b.cards.size(), 6u);
    PresetInfo p;
    p.SetName("Newest");
    p.path = "Newest.kzs";
    // Later than the 300 of Évening, so it sorts to the front.
    p.datetime = 999;
    // The browser starts on the Processing tab, so without this section the new card would not be
    // visible there.
    p.sections[ID_SUBLEVEL_TOP2] = 1;
    model.Presets().Lock();
    model.Presets().presets.push_back(p);
    model.Presets().AssignPositions();
    model.Presets().Unlock();
    // The new entry gets its card first, and the refresh then places and filters it with the
    // others.
    b.AddCards();
    b.UpdateValue();
    EXPECT_EQ(b.cards.size(), 7u);
    EXPECT_EQ(Shown().front(), "Newest") << "the newest user preset first";
}

}  // namespace
