// The preset browser's tabs, filter lists and search field in a small window, over a fake
// browser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/pages/presets/preset_browser_widgets.h"
#include "gui/pages/widget_options.h"
#include "params/numbers_test_support.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "support/test_labels.h"

namespace {

using namespace numtest;

// Tests the category tabs, the filter list and the search field one at a time against a fake
// browser that only records what they report. The tabs read their section and active-preset
// parameters from a model, so a test declares the ones it needs before it constructs a tab. The
// search callback also probes whether the field holds the browser's mutex during the call.
// Recorded calls are kept in order, and the tests compare either the whole list or its last entry.
class FakeBrowser : public PresetBrowserHost {
public:
    PresetLibrary& CardLibrary() override { return library; }
    bool CardsIconOnly() const override { return false; }
    bool IsCardHidden(const PresetCardFacts&) override { return false; }
    bool IsActiveInTab(int, const PresetCard&) override { return false; }
    void ShowCardDetails(PresetInfo*) override {}
    void OnCardRefreshed(PresetCard&) override {}
    void SelectTab(int index) override { tabs.push_back(index); }
    void OnListChanged(PresetFilterList& list) override { changes.push_back(list.SelectedKey()); }
    void OnSearchTextChanged(const CodePoints& lowered) override {
        // Another thread cannot take the mutex while the field holds it.
        bool taken = false;
        // The probe needs its own thread because the mutex is recursive: on the calling thread
        // try_lock would succeed even while the field holds it.
        std::thread other([&] {
            taken = mutex.try_lock();
            if (taken) mutex.unlock();
        });
        // Joining before taken is read makes the plain bool enough, with no atomic.
        other.join();
        lockedDuringSearch = !taken;
        searches.push_back(lowered);
    }
    std::recursive_mutex& BrowserMutex() override { return mutex; }
    void SetZivoAvailable(bool available) override { zivo.push_back(available); }
    void OnActivePresetChanged() override { ++activeChanges; }
    int activeChanges = 0;

    PresetLibrary library;
    std::recursive_mutex mutex;
    std::vector<int> tabs, changes;
    std::vector<CodePoints> searches;
    std::vector<bool> zivo;
    bool lockedDuringSearch = false;
};

struct BrowserWidgets : controltest::PointerRig {
    FakeBrowser browser;
    Model model;
};

// Returns the parameter itself, so a test can change its text or active flag after the tabs are
// built.
PString* declare_string(Model& model, int32_t id) {
    return declare<PString>(model, pool(model), id, 384, "", key_of("Act"), names_of("Preset info"),
                            names_of("Active"), labels("Active|%s"));
}

TEST_F(BrowserWidgets, TabsWithoutTheirSectionAreUnavailableAndKeepTheirIndex) {
    // Only the Repair section is declared, so of the five tabs just All and Repair can be
    // available.
    declare<PBool>(model, pool(model), ID_SUBLEVEL_TOP1, false, PBool::kCheckBox, key_of("T1"), names_of("S"),
                   names_of("T1"), labels("Repair|%s"), true);
    PString* repair = declare_string(model, ID_PRESETBRASTEL_ACTIVE_REPAIR);
    repair->SetText("Rock.kzs");
    std::vector<std::unique_ptr<CategoryTab>> tabs;
    // Unavailable tabs are constructed too, which keeps the vector index equal to the tab index.
    for (int16_t i = 0; i < kPresetTabCount; ++i)
        tabs.push_back(std::make_unique<CategoryTab>(&sources, i, &browser, &model, false));
    EXPECT_TRUE(tabs[0]->available) << "All is always there";
    EXPECT_FALSE(tabs[1]->available);
    EXPECT_TRUE(tabs[2]->available);
    EXPECT_FALSE(tabs[3]->available);
    EXPECT_FALSE(tabs[4]->available);
    // Stops the test here if there is no path, since the next line dereferences it.
    ASSERT_NE(tabs[2]->ActivePresetPath(), nullptr);
    EXPECT_EQ(*tabs[2]->ActivePresetPath(), "Rock.kzs");
    EXPECT_EQ(tabs[0]->ActivePresetPath(), nullptr) << "no configuration parameter in this model";
    EXPECT_TRUE(tabs[2]->Click(nullptr));
    EXPECT_EQ(browser.tabs, (std::vector<int>{2}));
    // A new active preset reaches the browser through the tab.
    const int before = browser.activeChanges;
    repair->SetText("Pop.kzs");
    model.PeriodicUpdate();
    // Only a rise is required; how often the tab reports one change is left open.
    EXPECT_GT(browser.activeChanges, before);
    EXPECT_EQ(*tabs[2]->ActivePresetPath(), "Pop.kzs");

    // The tab looks inactive while its parameter is inactive.
    repair->active.store(false);
    tabs[2]->UpdateActiveState();
    EXPECT_TRUE(tabs[2]->inactive);
    repair->active.store(true);
    tabs[2]->UpdateActiveState();
    EXPECT_FALSE(tabs[2]->inactive);
}

TEST_F(BrowserWidgets, TheZivoTabTellsTheBrowserWhetherZivoIsAvailable) {
    declare<PBool>(model, pool(model), ID_SUBLEVEL_ZIVO, false, PBool::kCheckBox, key_of("Z"), names_of("S"),
                   names_of("Z"), labels("ZIVO|%s"), true);
    PString* zivo = declare_string(model, ID_PRESETBRASTEL_ACTIVE_ZIVO);
    CategoryTab tab(&sources, 1, &browser, &model, false);
    ASSERT_TRUE(tab.available);
    zivo->active.store(false);
    tab.UpdateActiveState();
    EXPECT_TRUE(tab.inactive);
    // More than one report may have arrived by now, so the checks look at the last one only.
    ASSERT_FALSE(browser.zivo.empty());
    EXPECT_FALSE(browser.zivo.back());
    zivo->active.store(true);
    tab.UpdateActiveState();
    EXPECT_TRUE(browser.zivo.back());
}

TEST_F(BrowserWidgets, AListTellsTheBrowserOfEveryNewSelection) {
    WidgetPlacement options;
    PresetFilterList list(Ready(), &browser, options, 0xE17C);
    list.AddOption(controltest::cps("Show everything"), 0);
    list.AddOption(controltest::cps("Show built-in"), 1);
    list.AddOption(controltest::cps("Show user-saved"), 2);
    // The first call reports 1, the repeat reports nothing and the last reports 0, which gives {1,
    // 0}.
    list.Select(1);
    list.Select(1);
    list.Select(0);
    EXPECT_EQ(browser.changes, (std::vector<int>{1, 0})) << "a key already selected changes nothing";
    EXPECT_FALSE(list.button.IsOpen());
}

ORLAVEX_LABELS("threads");
TEST_F(BrowserWidgets, TheSearchFieldLowersItsTextAndEscapeEmptiesIt) {
    PresetSearchField field(&sources, &browser);
    root.AddChild(&field);
    Open();
    field.SetText("ÉTÉ Rock", false);
    ASSERT_FALSE(browser.searches.empty());
    // The expected text is written in lower case already, so the check does not depend on the
    // lowering function it is testing. É becomes é along with the ASCII letters.
    EXPECT_EQ(browser.searches.back(), make_codepoints("été rock"));
    EXPECT_TRUE(browser.lockedDuringSearch);
    // Remembers the count so that the search caused by Escape can be told from the one caused by
    // SetText.
    const size_t before = browser.searches.size();
    EXPECT_TRUE(field.OnSearchEscape(&window));
    EXPECT_TRUE(field.codepoints.empty());
    ASSERT_GT(browser.searches.size(), before);
    EXPECT_TRUE(browser.searches.back().empty()) << "emptying the field runs the search again";
    EXPECT_FALSE(field.OnSearchEscape(&window)) << "an empty field leaves Escape to others";

    // Typing: at most 256 characters, and Escape ends the edit and empties the field.
    EXPECT_EQ(field.maxChars, 256);
    // Pressing on the field starts an edit, so the characters go through typing and not through
    // SetText.
    PointAt(field, 0);
    Press();
    const std::string many(300, 'x');
    Type(many.c_str());
    // Of the 300 typed characters the last 44 are refused, and the browser is given the same 256.
    EXPECT_EQ(field.codepoints.size(), 256u);
    EXPECT_EQ(browser.searches.back().size(), 256u);
    EXPECT_TRUE(field.OnSearchEscape(&window));
    EXPECT_TRUE(field.codepoints.empty());
    EXPECT_FALSE(field.IsEditing());
    // The field is a local, so it leaves the root before it goes out of scope.
    root.RemoveChild(&field);
}

}  // namespace
