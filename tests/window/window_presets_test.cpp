// The program's interface as an engineer uses it, built in memory over the declared model with a
// preset folder of the test's: the preset browser saves ten values changed across the audio
// scope with one click on "Save as new preset" after the name is typed, and "Load selected
// settings" of that preset (opened from the "All" tab) brings all ten back after they were
// changed again (read back over the web server's JSON requests), the Processing page's own
// amplifiers among them; both built-in presets are listed, also in a second browser; the BUTTONS
// pages are reachable but in no navigator; the AGC's level meters take a readable size and the
// meter page's menus show their whole captions; the overview shows the active presets by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/displays/meters/level_meters.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/preset_selector.h"
#include "gui/pages/presets/preset_card.h"
#include "gui/widgets/gui_metrics.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "support/test_support.h"
#include "window/json_read_back.h"
#include "window/memory_interface.h"
#include "support/test_labels.h"

namespace {

using namespace wintest;

// Every box of a type below root (hidden ones too).
template <class T>
void boxes_of(Box* root, std::vector<T*>& out) {
    if (auto* t = dynamic_cast<T*>(root)) out.push_back(t);
    for (Box* c : root->children) boxes_of(c, out);
}

// A press and release in the middle of a shown box, each followed by a paint; a box scrolled out
// of its page's view is brought into it first (as the operator scrolls to it).
void click(MemoryInterface& m, Box& b) {
    m.Paint();  // a layout still pending moves the box
    ASSERT_FALSE(b.effectivelyHidden);
    if (b.outerRect.IsEmpty() || !(b.outerRect == Rect{b.position.x, b.position.x + b.size.x, b.position.y,
                                                       b.position.y + b.size.y})) {
        b.ScrollIntoView();
        m.Paint();
    }
    const Rect r = b.outerRect;
    ASSERT_FALSE(r.IsEmpty());
    const Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    m.headless->pointerPosition = at;
    m.headless->DispatchMessage(MSG_POINTER_MOVE);
    m.headless->pressLeft = at;
    m.headless->DispatchMessage(MSG_LEFT_DOWN);
    m.Paint();
    m.headless->DispatchMessage(MSG_LEFT_UP);
    m.headless->pressLeft = kNoPoint;
    m.Paint();
}

void type(MemoryInterface& m, const std::string& text) {
    for (char c : text) {
        m.headless->typedCharacter = static_cast<unsigned char>(c);
        m.headless->DispatchMessage(MSG_CHARACTER);
    }
    m.Paint();
}

ORLAVEX_FILE_LABELS("xvfb threads");

struct BuiltInterface : ::testing::Test {
    void SetUp() override {
        here = std::make_unique<InFolder>(folder.path());  // no layout.json: the built-in document
        memory = std::make_unique<MemoryInterface>();
        memory->Build(Point{1302, 704});
        ASSERT_FALSE(HasFatalFailure());
        memory->model.SetPresetFolder(folder.path());
        memory->model.AddBuiltinPresets();
        memory->Paint();
        std::vector<PresetSelector*> selectors;
        boxes_of(memory->ui, selectors);
        ASSERT_FALSE(selectors.empty());
        // The top bar's browser is the first the frame makes.
        browser = selectors.front();
        others = std::vector<PresetSelector*>(selectors.begin() + 1, selectors.end());
    }
    void TearDown() override {
        memory.reset();
        here.reset();
    }
    // The cards a browser shows now, by preset name.
    static std::vector<std::string> ShownCards(PresetSelector& s) {
        std::vector<std::string> names;
        for (auto& card : s.browser->cards)
            if (!card->hidden) names.push_back(card->entry->name);
        return names;
    }
    testsupport::TempDir folder;
    std::unique_ptr<InFolder> here;
    std::unique_ptr<MemoryInterface> memory;
    PresetSelector* browser = nullptr;
    std::vector<PresetSelector*> others;
};

// Ten float settings of the repair and processing pages in the audio scope, one a page, with the
// Processing page's own Pre and Post amplifier first.
std::vector<PFloat*> ten_settings(ParSet& set) {
    std::vector<PFloat*> picked;
    for (int32_t id : {PARAM_PostAmp, PARAM_PreAmp})
        if (auto* f = dynamic_cast<PFloat*>(set.GetParam(id))) picked.push_back(f);
    const ScopeRange audio = set.GetScopeRange(ID_SAVE_AUDIO);
    Param* page = nullptr;
    Param* lastPage = nullptr;
    for (int i = audio.first; i < audio.end && picked.size() < 10; ++i) {
        Param* p = set.Params()[static_cast<size_t>(i)];
        if (p->typeCode == TYPE_SUBLEVEL) page = p;
        auto* f = dynamic_cast<PFloat*>(p);
        if (!f || page == lastPage || !page || page->id == ID_SUBLEVEL_TOP2) continue;
        if ((p->typeCode != TYPE_FLOAT && p->typeCode != TYPE_FLOATDB) || !p->IsSaved() || !p->IsInPresets(false)) continue;
        if (!(f->maximum.load() > f->minimum.load())) continue;
        picked.push_back(f);
        lastPage = page;
    }
    return picked;
}

// The settings' values as the web server's JSON requests read them back from the model, in the
// order given (NaN for one the answer lacks).
std::vector<double> json_values(JsonReadBack& web, const std::vector<PFloat*>& settings) {
    std::vector<int32_t> ids;
    for (PFloat* f : settings) ids.push_back(f->id);
    std::vector<double> values;
    for (const std::string& text : web.Values(ids)) values.push_back(text.empty() ? std::nan("") : std::stod(text));
    return values;
}

// The setting at a fraction of its range, as the settings file (and the web's JSON requests)
// give it.
std::string set_to(PFloat* f, float fraction) {
    const float lo = f->minimum.load(), hi = f->maximum.load();
    f->SetValue(lo + fraction * (hi - lo));
    return f->GetSettingValueText(0);
}

TEST_F(BuiltInterface, TenValuesSavedWithOneClickComeBackWhenThePresetIsLoaded) {
    MemoryInterface& m = *memory;
    const std::vector<PFloat*> settings = ten_settings(m.set);
    ASSERT_EQ(settings.size(), 10u);
    std::vector<std::string> saved;
    std::vector<double> savedValues;
    for (PFloat* f : settings) {
        saved.push_back(set_to(f, 0.3f));
        savedValues.push_back(f->GetValue(kValueCurrent));
    }
    m.model.UpdateParSet();
    m.Paint();
    // The web server in front of the same model reads the values back.
    JsonReadBack web(m.model);
    ASSERT_TRUE(web.Listening());

    // The browser, "Save current settings as preset...", the name typed, one click on save.
    click(m, *browser);
    ASSERT_FALSE(browser->browserPage->effectivelyHidden);
    click(m, *browser->saveButton);
    PresetInfoPage& details = *browser->details;
    ASSERT_FALSE(details.nameField.effectivelyHidden);
    click(m, details.nameField);
    type(m, "Ten values");
    click(m, details.saveButton);
    ASSERT_TRUE(std::filesystem::exists(folder.file("Ten values.kzs"))) << "one click on save saves";

    // Changed again, then loaded from the "All" tab.
    for (size_t i = 0; i < settings.size(); ++i) {
        const std::string other = set_to(settings[i], 0.7f);
        ASSERT_NE(other, saved[i]) << param_id_name(settings[i]->id);
    }
    m.model.UpdateParSet();
    m.Paint();
    // The JSON answer prints each value with six decimals: it is within half a unit of the last
    // of them of the value held.
    constexpr double kPrinted = 0.5e-6 * 1.01;
    const std::vector<double> changed = json_values(web, settings);
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_NEAR(changed[i], settings[i]->GetValue(kValueCurrent), kPrinted) << param_id_name(settings[i]->id);
        EXPECT_GT(std::fabs(changed[i] - savedValues[i]), 2 * kPrinted) << param_id_name(settings[i]->id);
    }
    browser->browser->SelectTab(0);
    m.Paint();
    PresetCard* card = nullptr;
    for (auto& c : browser->browser->cards)
        if (c->entry->name == "Ten values") card = c.get();
    ASSERT_NE(card, nullptr) << "the saved preset has its card";
    click(m, *card);
    ASSERT_FALSE(details.loadButton.effectivelyHidden);
    click(m, details.loadButton);
    m.model.UpdateParSet();
    const std::vector<double> loaded = json_values(web, settings);
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(settings[i]->GetSettingValueText(0), saved[i]) << param_id_name(settings[i]->id);
        EXPECT_NEAR(loaded[i], savedValues[i], kPrinted) << param_id_name(settings[i]->id) << " read back over JSON";
    }
}

TEST_F(BuiltInterface, EveryBrowserListsBothBuiltInPresets) {
    const std::vector<std::string> builtins = {"Standard processing", "Standard declipping"};
    std::vector<PresetSelector*> all = others;
    all.insert(all.begin(), browser);
    ASSERT_GE(all.size(), 2u) << "the BUTTONS page has a browser of its own";
    for (PresetSelector* s : all) {
        s->browser->SelectTab(0);
        memory->Paint();
        std::vector<std::string> shown = ShownCards(*s);
        for (const std::string& name : builtins)
            EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
    }
    // The category tabs keep theirs: the processing preset under "Processing", the declipping
    // one under "Repair".
    browser->browser->SelectTab(3);
    memory->Paint();
    EXPECT_EQ(ShownCards(*browser), std::vector<std::string>{builtins[0]});
    browser->browser->SelectTab(2);
    memory->Paint();
    EXPECT_EQ(ShownCards(*browser), std::vector<std::string>{builtins[1]});
}

TEST_F(BuiltInterface, ButtonsPagesAreReachableButListedNowhere) {
    Interface& ui = *memory->ui;
    for (int32_t id : {ID_SUBLEVEL_BUTTONS, ID_SUBLEVEL_BUTTONS_WEBINTERFACE}) {
        NavigablePage* page = nullptr;
        for (const auto& [url, p] : ui.navigation.urls)
            if (p->GetParamId() == id) page = p;
        ASSERT_NE(page, nullptr) << param_id_name(id) << " is a page of the document";
        EXPECT_TRUE(page->navigators.empty()) << param_id_name(id);
        ASSERT_NE(ui.menuNavigator, nullptr);
        EXPECT_FALSE(ui.menuNavigator->HasNode(page)) << param_id_name(id);
    }
}

TEST_F(BuiltInterface, LevelMetersTakeAReadableSizeAndMeterMenusTheirCaptions) {
    MemoryInterface& m = *memory;
    GuiMetrics& metrics = *m.window->metrics;
    m.Set(PARAM_DualbandEnabled, "1");
    m.model.UpdateParSet();
    m.ui->navigation.NavigateToUrl("/processing/dynamics/agc");
    for (int i = 0; i < 3; ++i) m.Paint();
    std::vector<CompoundMeter<PDisplayTwo>*> meters;
    boxes_of(m.ui->navigation.CurrentNavigablePage(), meters);
    int shown = 0;
    for (auto* meter : meters) {
        if (meter->effectivelyHidden) continue;
        ++shown;
        // At least a row high and the meter box wide, not a bar of a few pixels.
        EXPECT_GE(meter->outerRect.bottom - meter->outerRect.top, metrics.meterBox.minHeight);
        EXPECT_GE(meter->outerRect.right - meter->outerRect.left, metrics.meterBox.minWidth);
    }
    EXPECT_GE(shown, 2) << "the AGC's current levels";

    // The meter page: each meter menu's caption is shown whole.
    m.ui->navigation.NavigateToUrl("/meters");
    for (int i = 0; i < 3; ++i) m.Paint();
    std::vector<MenuBox*> menus;
    boxes_of(m.ui->navigation.CurrentNavigablePage(), menus);
    int captions = 0;
    for (MenuBox* menu : menus) {
        if (menu->effectivelyHidden || !menu->title || menu->title->effectivelyHidden) continue;
        ++captions;
        EXPECT_GE(menu->title->contentSize.x, menu->title->GetPreferredContentSize().x) << "a cut caption";
    }
    EXPECT_GE(captions, 2);
}

TEST_F(BuiltInterface, TheOverviewShowsTheActivePresetsByName) {
    MemoryInterface& m = *memory;
    auto* repair = dynamic_cast<PString*>(m.model.GetParam(ID_PRESETBRASTEL_ACTIVE_REPAIR));
    ASSERT_NE(repair, nullptr);
    // As the preset library's active name reaches it.
    repair->SetText("R01300_-_Standard_declipping.kzs");
    const char* value = repair->GetLabelValuePart(0, 0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "R01300_-_Standard_declipping.kzs");
    m.ui->navigation.NavigateToUrl("/");
    for (int i = 0; i < 3; ++i) m.Paint();
    EXPECT_EQ(MemoryInterface::SliderIn(m.ui->navigation.CurrentNavigablePage(), PARAM_MainWindowPos_X), nullptr)
        << "the window's own place is no slider of the overview";
}

}  // namespace
