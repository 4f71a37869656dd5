// The preset browser's button and page with its details page, over a real model whose presets
// are real files in a temporary instance folder: opening a built-in preset, the trees by tab,
// saving the current settings, header edits, loading, exporting and deleting, and the lines the
// failures print.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/param_switch.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/preset_selector.h"
#include "gui/png_golden.h"
#include "params/p_bool.h"
#include "params/p_presets.h"
#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/window_requests.h"
#include "support/plain_sections.h"
#include "support/preset_scope_rows.h"
#include "support/test_support.h"

namespace preset_page_test {

// Each table pairs one page with one on/off item, and the item's short key does double duty:
// Item() finds the parameter by it, and a saved preset file lists it under [Test]. A changed key
// must therefore change in the tests and in the golden test's file text too.
const SectionRow kIoRows[] = {PAGE(ID_SUBLEVEL_IO, "I/O"), ITEM(PARAM_PostAmp, "C1")};
const SectionRow kMicRows[] = {PAGE(ID_SUBLEVEL_ZIVO, "ZIVO"), ITEM(PARAM_DeReverb_Enabled, "Z1")};
// The Repair page stands between its start and end markers, and the processing start marker
// follows it. That order is what the tab tests lean on: opening from tab 2 checks this page alone,
// while tab 0 also checks the Processing and Broadcasting pages.
const SectionRow kRepairRows[] = {
    MARKER(ID_BEGIN_AUDIOFM_START), MARKER(ID_BEGIN_AUDIO_START), MARKER(ID_BEGIN_REPAIR_START),
    PAGE(ID_SUBLEVEL_TOP1, "Repair"), ITEM(PARAM_Loudness, "R1"),  MARKER(ID_BEGIN_REPAIR_END),
    MARKER(ID_BEGIN_PROCESSING_START),
};
const SectionRow kProcessingRows[] = {PAGE(ID_SUBLEVEL_TOP2, "Processing"), ITEM(PARAM_PhaseRotator_Enabled, "P1")};
const SectionRow kFmRows[] = {PAGE(ID_SUBLEVEL_SIGNAL, "Broadcasting"), ITEM(PARAM_AllPhase_Enabled, "F1")};
#undef ITEM
#undef PAGE
#undef MARKER

const SectionTable kIo = rows_table("io", kIoRows);
const SectionTable kMic = rows_table("mic", kMicRows);
const SectionTable kRepair = rows_table("repair", kRepairRows);
const SectionTable kProcessing = rows_table("processing", kProcessingRows);
const SectionTable kFm = rows_table("fm", kFmRows);
// A table without rows, for a builder that has to be filled in but should add nothing to the tree.
const SectionTable kNone{"none", nullptr, 0};

// The window side as the page sees it: the modal actions asked for.
class RecordingRequests : public WindowRequests {
public:
    void RefreshPresetList() override {}
    // Answers true, so the caller takes the request as accepted, and keeps the actions in order.
    // Tests compare the whole list, so a doubled or extra request fails them too.
    bool RequestModalAction(int32_t action) override {
        actions.push_back(action);
        return true;
    }
    bool ShowRegisteredPage(int32_t) override { return false; }
    bool OpenWebPage(const std::string&) override { return false; }
    std::vector<int32_t> actions;
};

// An interface with the window's tooltip.
class TooltipInterface : public controltest::TestInterface {
public:
    // Hands out a plain pointer that is null until SetUp fills it in; the fixture owns the box.
    TextBox* GetTooltip() override { return tooltip; }
    TextBox* tooltip = nullptr;
};

// A failure of stat for whatever reason counts as absent, and a directory counts as existing.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The constructor fills the model, SetUp builds the window side, and a test then calls Make() once
// for the selector. Presets a test wants to open are normally stored before Make(); changes to the
// library after it reach the cards through Refresh(). The boxes hold plain pointers to one
// another, so TearDown has its own fixed order.
struct PresetPage : controltest::PointerRig {
    PresetPage() {
        TreeBuilders b = testsupport::without_configuration();
        b.io = build_section_table<kIo>;
        b.microphone = build_section_table<kMic>;
        b.inputCleaning = build_section_table<kRepair>;
        b.processing = build_section_table<kProcessing>;
        b.bassHighsClipping = build_section_table<kNone>;
        b.fm = build_section_table<kFm>;
        build_parameter_tree(set, b);
        model.SetPresetFolder(folder);
        model.SetWindowRequests(&requests);
        PresetInfo builtin;
        builtin.builtin = true;
        // The built-in entry has no file in the folder, so its path is simply its name.
        builtin.path = builtin.name = "Factory";
        // Marks all five pages declared above as contained in the preset.
        for (int32_t s : {ID_SUBLEVEL_IO, ID_SUBLEVEL_ZIVO, ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2, ID_SUBLEVEL_SIGNAL})
            builtin.sections[s] = 1;
        // The lock lasts to the end of the constructor, so the entry is added and the positions
        // are assigned under one hold of the mutex.
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        model.Presets().presets.push_back(builtin);
        model.Presets().AssignPositions();
    }
    void SetUp() override {
        // The base set-up comes first, because what follows hangs boxes on its root and uses its
        // sources.
        PointerRig::SetUp();
        tooltip = std::make_unique<TextBox>(&sources, 4, CodePoints{}, TEXT_WRAP, false, 0, -1);
        face.tooltip = tooltip.get();
        // The interface is put into the sources before a selector is made from them, so the
        // tooltip is already there when the page asks for it.
        sources.interface = &face;
        popups = std::make_unique<PopupPageSelector>(&sources);
        stack.AddChild(popups.get());
        root.AddChild(&stack);
    }
    // The fixture keeps ownership; the reference is good until TearDown. The selector takes its
    // popup host as a plain pointer, so SetUp must have run. Opening the window at 1200 by 900
    // comes last, with the selector already in the root.
    PresetSelector& Make(bool iconOnly = false) {
        selector = std::make_unique<PresetSelector>(sources, model.GetParam(ID_ENUMACTION_PRESETBRASTEL), popups.get(),
                                                    iconOnly);
        root.AddChild(selector.get());
        Open(Point{1200, 900});
        return *selector;
    }
    void TearDown() override {
        // The window lets go of the grabbed and hovered boxes before they are deleted, or it would
        // keep pointers to freed ones.
        window.ReleasePointerGrab();
        window.SetCursorBox(nullptr);
        // The selector goes before the popup host it was given, then the host leaves the stack and
        // is deleted, and the base tears down last.
        selector.reset();
        root.RemoveChild(&stack);
        stack.RemoveChild(popups.get());
        popups.reset();
        PointerRig::TearDown();
    }

    // Looks only at parameters with exactly one setting value and compares that value's name. The
    // cast relies on the key belonging to an on/off item, as the keys in the tables above do. An
    // unknown key marks the test as failed but does not stop it.
    PBool& Item(const std::string& key) {
        for (Param* p : set.Params())
            if (p->SettingValueCount() == 1 && key == p->GetSettingName(0)) return *static_cast<PBool*>(p);
        ADD_FAILURE() << "no item " << key;
        return *static_cast<PBool*>(set.Params().front());
    }
    // Entries no longer present are passed over, so null means either unknown or gone. The lock
    // ends on return while the pointer lives on, so a test that changes the entry directly has to
    // lock again.
    PresetInfo* Entry(const std::string& name) {
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        for (PresetInfo& p : model.Presets().presets)
            if (p.name == name && p.present) return &p;
        return nullptr;
    }
    // A stored preset with every section, written through the model.
    PresetInfo* Stored(const std::string& name, const std::string& description = "") {
        {
            // The inner block ends the lock before the calls below. Entry() takes the same mutex,
            // and a std::mutex cannot be locked twice by one thread.
            std::lock_guard<std::mutex> lock(model.Presets().mutex);
            model.Presets().newPreset.SetName(name);
            model.Presets().newPreset.SetAuthor("Me");
            model.Presets().newPreset.SetDescription(description);
        }
        // An empty selection stands for all sections here, not for none.
        model.SetSelectedSections(std::vector<int32_t>{});
        EXPECT_TRUE(model.SavePreset(0));
        return Entry(name);
    }
    // Searches all the browser's cards, hidden ones included, unlike Shown(). Null when no card
    // carries the name.
    PresetCard* Card(const std::string& name) {
        for (auto& c : selector->browser->cards)
            if (c->Entry()->name == name) return c.get();
        return nullptr;
    }
    // The cards box's shown cards in order.
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        // Walks the box's parts rather than the browser's card list, because the parts give the
        // order on the page. The cast needs each part to be a card.
        for (Box* part : selector->browser->cardsBox.parts) {
            auto* card = static_cast<PresetCard*>(part);
            if (!card->hiddenByModel) names.push_back(card->Entry()->name);
        }
        return names;
    }
    // What the periodic update does after a change to the library.
    void Refresh() {
        // Options first, then the value, then a paint, so that the checks afterwards see cards and
        // layout that match the library.
        selector->UpdateOptions();
        selector->UpdateValue();
        Paint();
    }
    PresetInfoPage& Details() { return *selector->details; }
    // A null entry asks whether the page is open for whichever preset.
    bool DetailsOpen() { return Details().IsShownFor(nullptr); }
    // Opens the page for a card from a tab.
    void OpenFrom(int tab, const std::string& name) {
        // The tab is chosen before the click because the details page takes its checked sections
        // from the tab it was opened from.
        selector->browser->SelectTab(tab);
        PresetCard* card = Card(name);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_NE(card, nullptr) << name;
        ASSERT_TRUE(card->Click(nullptr));
        Paint();
        ASSERT_TRUE(DetailsOpen());
    }
    // Climbs the parent links. A box counts as inside itself, and a null box is inside nothing.
    static bool Inside(const Box* box, const Box* ancestor) {
        for (const Box* b = box; b; b = b->parent)
            if (b == ancestor) return true;
        return false;
    }
    static std::string FileText(const std::string& path) { return testsupport::read_file(path); }
    // Replaces the text and ends the edit without pressing the field first; the end of the edit is
    // what stores the text. A test that needs the field in its editing state has to call PressAt()
    // itself.
    static void Edit(PresetInfoField& field, const char* text) {
        field.SetCodepoints(make_codepoints(text));
        field.EndEdit();
    }

    testsupport::TempDir dir;
    // Members are initialised in the order they are declared, so the directory must stay above the
    // folder made from it, and the model above the reference to its parameter set.
    std::string folder = dir.file(".presets");
    RecordingRequests requests;
    Model model;
    ParSet& set = *model.GetParSet();
    controltest::FloatingRoot stack;
    std::unique_ptr<PopupPageSelector> popups;
    std::unique_ptr<PresetSelector> selector;
    TooltipInterface face;
    std::unique_ptr<TextBox> tooltip;
};

TEST_F(PresetPage, TheButtonOpensTheBrowserPageWithItsRows) {
    PresetSelector& s = Make();
    ASSERT_NE(s.browserPage, nullptr);
    // The page must belong to the popup host handed to the constructor, or the click further down
    // would not make it that host's current page.
    EXPECT_EQ(s.browserPage->GetSelector(), popups.get());
    ASSERT_NE(s.actionSection, nullptr);
    EXPECT_TRUE(Inside(&s.saveOverlay, s.actionSection));
    EXPECT_TRUE(Inside(s.createButton.get(), s.actionSection));
    EXPECT_EQ(s.browser->searchRow.parent, &s.browserPage->content);
    EXPECT_EQ(s.browser->mainColumn.parent, &s.browserPage->content);
    EXPECT_EQ(model.GetPresetDetailsView(), s.details.get());
    EXPECT_TRUE(s.Click(nullptr));
    Paint();
    EXPECT_EQ(popups->CurrentPage(), s.browserPage);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Factory"}));
}

TEST_F(PresetPage, TheButtonShowsTheCurrentPreset) {
    PresetSelector& s = Make();
    ASSERT_NE(s.caption, nullptr);
    EXPECT_EQ(controltest::utf8_of(s.caption->codepoints), "Presets") << "no preset yet: the caption";
    auto* display = static_cast<PPresets*>(model.GetParam(ID_ENUMACTION_PRESETBRASTEL));
    // No preset called Evening is in the library: the caption follows the parameter's text alone,
    // and it changes once UpdateValue() runs.
    display->SetValue("Evening");
    s.UpdateValue();
    EXPECT_EQ(controltest::utf8_of(s.caption->codepoints), "Preset: Evening");
}

TEST_F(PresetPage, TheIconOnlyFormHasNoActionSectionOrSearchRow) {
    PresetSelector& s = Make(true);
    EXPECT_EQ(s.actionSection, nullptr);
    // The search row and the include row still exist as members in this form but hang in no
    // container, whereas the delete button is a null pointer. Code that uses the button has to
    // check for null.
    EXPECT_EQ(s.browser->searchRow.parent, nullptr);
    ASSERT_NE(s.caption, nullptr);
    EXPECT_TRUE(s.caption->hidden);
    EXPECT_EQ(s.details->deleteButton, nullptr);
    EXPECT_EQ(s.details->includeRow.parent, nullptr);
    // The load tree and the fields are still there.
    EXPECT_NE(s.details->loadRow.parent, nullptr);
    EXPECT_NE(s.details->nameRow.parent, nullptr);
}

TEST_F(PresetPage, ABuiltInPresetOpensReadOnly) {
    Make();
    OpenFrom(3, "Factory");
    PresetInfoPage& d = Details();
    EXPECT_EQ(model.CurrentPresetEntry(), Entry("Factory"));
    for (PresetInfoField* f : {&d.nameField, &d.authorField, &d.descriptionField}) EXPECT_FALSE(f->inputEnabled);
    EXPECT_EQ(controltest::utf8_of(d.nameField.codepoints), "Factory");
    EXPECT_TRUE(d.deleteButton->hiddenByModel);
    EXPECT_TRUE(d.dateRow.hidden) << "built-in presets have no date";
    EXPECT_TRUE(d.descriptionRow.hidden) << "an empty read-only description";
    EXPECT_TRUE(d.includeRow.hidden);
    EXPECT_TRUE(d.actionRow.hidden);
    EXPECT_FALSE(d.optionsSection->hiddenByModel);
    // Typing into a read-only field and ending the edit writes nothing.
    Edit(d.nameField, "Mine");
    // The entry is looked up under its old name, so a rename that slipped through would also show
    // here, as a null entry.
    EXPECT_EQ(Entry("Factory")->GetName(), "Factory");
}

TEST_F(PresetPage, TheLoadTreeFollowsTheTabItWasOpenedFrom) {
    // Stored with all five sections, so the unchecked boxes below come from the tab and not from a
    // gap in the preset.
    Stored("Full");
    Make();
    OpenFrom(2, "Full");
    // The same tree object serves both openings, so the reference stays good after the page
    // closes.
    PSublevelTreeBox& tree = Details().loadTree;
    EXPECT_TRUE(tree.IsSubLevelChecked(ID_SUBLEVEL_TOP1));
    for (int32_t id : {ID_SUBLEVEL_TOP2, ID_SUBLEVEL_ZIVO, ID_SUBLEVEL_IO, ID_SUBLEVEL_SIGNAL})
        EXPECT_FALSE(tree.IsSubLevelChecked(id)) << id;
    EXPECT_FALSE(Details().dateRow.hidden) << "a stored preset has its time of creation";
    EXPECT_FALSE(Details().deleteButton->hiddenByModel);
    Details().Close();
    // Tab 0 covers Repair, Processing and Broadcasting. ZIVO and I/O stay unchecked although the
    // preset holds them, so loading them takes a deliberate tick.
    OpenFrom(0, "Full");
    for (int32_t id : {ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2, ID_SUBLEVEL_SIGNAL})
        EXPECT_TRUE(tree.IsSubLevelChecked(id)) << id;
    for (int32_t id : {ID_SUBLEVEL_ZIVO, ID_SUBLEVEL_IO}) EXPECT_FALSE(tree.IsSubLevelChecked(id)) << id;
}

TEST_F(PresetPage, SavingTheCurrentSettingsWritesAFileWithTheIncludedSections) {
    PresetSelector& s = Make();
    s.browser->SelectTab(0);
    Item("R1").SetValue(true);
    // Z1 is switched on as well, so its absence from the file comes from the unticked section and
    // not from an untouched value.
    Item("Z1").SetValue(true);
    ASSERT_TRUE(s.saveButton->Click(nullptr));
    Paint();
    PresetInfoPage& d = Details();
    ASSERT_TRUE(DetailsOpen());
    // The page edits the model's pending preset itself rather than a library entry, so the name
    // and author typed below reach the file only through the save.
    EXPECT_EQ(model.CurrentPresetEntry(), &model.Presets().newPreset);
    EXPECT_FALSE(d.includeRow.hidden);
    EXPECT_FALSE(d.actionRow.hidden);
    EXPECT_TRUE(d.optionsSection->hiddenByModel) << "no options for the current settings";
    EXPECT_TRUE(d.deleteButton->hiddenByModel);
    EXPECT_TRUE(d.dateRow.hidden);
    // The include tree leaves out the I/O and ZIVO sections.
    EXPECT_TRUE(d.includeTree.IsSubLevelChecked(ID_SUBLEVEL_TOP1));
    EXPECT_FALSE(d.includeTree.IsSubLevelChecked(ID_SUBLEVEL_ZIVO));
    EXPECT_FALSE(d.includeTree.IsSubLevelChecked(ID_SUBLEVEL_IO));

    Edit(d.nameField, "Fresh");
    Edit(d.authorField, "Ann");
    ASSERT_TRUE(d.saveButton.Click(nullptr));
    EXPECT_FALSE(DetailsOpen());
    // The file name is the preset's name plus the extension.
    const std::string path = folder + "/Fresh.kzs";
    ASSERT_TRUE(exists(path));
    SettingsMap map;
    ASSERT_TRUE(SettingsMap::ReadFile(path, map));
    EXPECT_EQ(*map.Find("Preset info", "Author"), "Ann");
    EXPECT_NE(map.Find("Test", "R1"), nullptr);
    EXPECT_EQ(map.Find("Test", "Z1"), nullptr) << "the ZIVO section was not included";
    EXPECT_EQ(map.Find("Test", "C1"), nullptr) << "nor the I/O section";
    // The save puts the file in place; the cards catch up at the next update, so the order is read
    // after a refresh.
    Refresh();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Fresh", "Factory"})) << "the new preset's card first";
}

TEST_F(PresetPage, SaveAndExportOpensTheExportOfTheCurrentSettings) {
    PresetSelector& s = Make();
    s.ShowCurrentSettings();
    Edit(Details().nameField, "Both");
    ASSERT_TRUE(Details().saveExportButton.Click(nullptr));
    EXPECT_TRUE(exists(folder + "/Both.kzs"));
    // Exactly one request, and it is the one for the current settings, not the one the export
    // button of a stored preset sends.
    EXPECT_EQ(requests.actions, (std::vector<int32_t>{ID_PRESETBRASTEL_EXPORT_CURRENT}));
    // Without a name nothing is saved and nothing exported.
    requests.actions.clear();
    selector->ShowCurrentSettings();
    Edit(Details().nameField, "");
    // Calls the method itself instead of clicking, to show that it refuses an empty name without
    // help from the button's state.
    EXPECT_FALSE(Details().SaveAndExport());
    EXPECT_TRUE(requests.actions.empty());
}

TEST_F(PresetPage, ClearingAStoredNameDisablesSavingAndKeepsTheName) {
    // The pointer is kept because the entry is renamed in place: after the last edit, a search for
    // "Kept" would no longer find it.
    PresetInfo* kept = Stored("Kept");
    // The file's full text is kept, so a rewrite of whatever part of it would show in the
    // comparison.
    const std::string before = FileText(folder + "/Kept.kzs");
    Make();
    OpenFrom(3, "Kept");
    PresetInfoPage& d = Details();
    EXPECT_TRUE(d.saveButton.enabled);
    Edit(d.nameField, "");
    EXPECT_TRUE(d.nameField.activeLook);
    EXPECT_FALSE(d.saveButton.enabled);
    EXPECT_FALSE(d.saveExportButton.enabled);
    EXPECT_EQ(kept->GetName(), "Kept");
    EXPECT_EQ(FileText(folder + "/Kept.kzs"), before);
    // A name again takes the mark away.
    Edit(d.nameField, "Kept too");
    EXPECT_FALSE(d.nameField.activeLook);
    EXPECT_TRUE(d.saveButton.enabled);
    EXPECT_EQ(kept->GetName(), "Kept too");
}

TEST_F(PresetPage, EditingAStoredPresetsAuthorRewritesItsHeader) {
    Stored("Edited");
    Make();
    OpenFrom(3, "Edited");
    Edit(Details().authorField, "Bob");
    // Reads the file back from disk, since the entry in memory would show the new author even if
    // nothing had been written.
    SettingsMap map;
    ASSERT_TRUE(SettingsMap::ReadFile(folder + "/Edited.kzs", map));
    EXPECT_EQ(*map.Find("Preset info", "Author"), "Bob");
    EXPECT_EQ(*map.Find("Preset info", "Name"), "Edited");
    EXPECT_EQ(Entry("Edited")->GetAuthor(), "Bob");
}

TEST_F(PresetPage, ALongDescriptionIsStoredAsWholeCharacters) {
    PresetSelector& s = Make();
    s.ShowCurrentSettings();
    // 500 four-byte characters; the field takes 464, the entry 380 bytes (95 characters).
    std::string text;
    for (int i = 0; i < 500; ++i) text += "\xF0\x9F\x8E\xB5";
    PresetInfoField& f = Details().descriptionField;
    f.SetCodepoints(make_codepoints(text));
    f.EndEdit();
    EXPECT_EQ(model.Presets().newPreset.GetDescription().size(), 380u);
    // 380 is a multiple of four, so this prefix ends on a whole character. A cut at 381 to 383
    // bytes would leave a broken one at the end.
    EXPECT_EQ(model.Presets().newPreset.GetDescription(), text.substr(0, 380));
}

TEST_F(PresetPage, LoadingFromRepairChangesOnlyThatSection) {
    Stored("Quiet");  // everything off
    Make();
    // Both items go on after the preset was stored with them off. Loading from tab 2 must then
    // turn R1 off and leave P1 on, although the file holds P1 as off.
    Item("R1").SetValue(true);
    Item("P1").SetValue(true);
    OpenFrom(2, "Quiet");
    ASSERT_TRUE(Details().loadButton.Click(nullptr));
    EXPECT_FALSE(DetailsOpen());
    EXPECT_FALSE(Item("R1").value.load()) << "the repair section came from the preset";
    EXPECT_TRUE(Item("P1").value.load());
    EXPECT_EQ(Entry("Quiet")->GetNumber(), 0);
}

TEST_F(PresetPage, DeletingRemovesTheFileAndHidesTheCard) {
    Stored("Doomed");
    Make();
    OpenFrom(3, "Doomed");
    PresetInfoPage& d = Details();
    ASSERT_TRUE(d.deleteButton->Click(nullptr));
    Paint();
    // The first click only opens the confirmation page inside the details page; the file is still
    // there until the second button is pressed.
    ASSERT_EQ(d.page->GetOpenPopup(), d.confirmPage);
    // "Cancel" on the confirmation page keeps the preset.
    ASSERT_TRUE(d.confirmCancel->Click(nullptr));
    EXPECT_EQ(d.page->GetOpenPopup(), nullptr);
    EXPECT_TRUE(exists(folder + "/Doomed.kzs"));
    ASSERT_TRUE(d.deleteButton->Click(nullptr));
    Paint();
    ASSERT_TRUE(d.confirmButton->Click(nullptr));
    EXPECT_FALSE(exists(folder + "/Doomed.kzs"));
    EXPECT_FALSE(DetailsOpen());
    Refresh();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Factory"}));
}

TEST_F(PresetPage, ExportingRunsTheExportOfThePresetShown) {
    Stored("Out");
    Make();
    OpenFrom(3, "Out");
    ASSERT_NE(Details().exportButton, nullptr);
    ASSERT_TRUE(Details().exportButton->Click(nullptr));
    EXPECT_EQ(requests.actions, (std::vector<int32_t>{ID_PRESETBRASTEL_EXPORT_PRESET}));
    // The selection names the preset by its file name with extension, not by the name on the card.
    EXPECT_EQ(model.SelectedPreset(0), "Out.kzs") << "the export takes the preset shown";
}

TEST_F(PresetPage, AShownEntryFollowsItsCard) {
    Stored("Moving");
    Make();
    OpenFrom(3, "Moving");
    // Kept as a pointer because the preset is renamed next and then checked again through the same
    // entry.
    PresetInfo* moving = Entry("Moving");
    {
        // The entry is changed behind the page's back, so the test takes the library's lock; the
        // block releases it before the refresh.
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        moving->SetName("Moved");
    }
    Refresh();
    ASSERT_TRUE(DetailsOpen());
    EXPECT_EQ(controltest::utf8_of(Details().nameField.codepoints), "Moved");
    EXPECT_EQ(Details().currentTab, 0);
    // A refresh while the operator types keeps the typing, and its end stores it.
    PresetInfoField& description = Details().descriptionField;
    // A real press, unlike Edit(), because it is the editing state that protects the text: the
    // refresh above replaced the name in a field that was not being edited.
    description.PressAt();
    ASSERT_TRUE(description.editing);
    description.SetCodepoints(make_codepoints("typed"));
    Refresh();
    EXPECT_EQ(controltest::utf8_of(description.codepoints), "typed");
    description.EndEdit();
    EXPECT_EQ(moving->GetDescription(), "typed");
    // Its file gone, the card hides and the page closes.
    ASSERT_EQ(::unlink((folder + "/Moving.kzs").c_str()), 0);
    // Removing the file alone changes nothing in the library. The rescan notices the loss, and the
    // refresh then carries it to the card and the page.
    model.RescanPresets();
    Refresh();
    EXPECT_FALSE(DetailsOpen());
}

TEST_F(PresetPage, ADisabledBrowserShowsPresetsReadOnly) {
    Stored("Guarded");
    PresetSelector& s = Make();
    OpenFrom(3, "Guarded");
    PresetInfoPage& d = Details();
    ASSERT_TRUE(d.nameField.inputEnabled);
    // Switched off while the details page is open, so the change has to reach a page already on
    // screen. Switching on again below must restore it without reopening the card.
    s.SetEnabled(false);
    EXPECT_TRUE(DetailsOpen()) << "shown again for the same entry";
    EXPECT_FALSE(d.nameField.inputEnabled);
    EXPECT_TRUE(d.deleteButton->hiddenByModel);
    EXPECT_TRUE(d.exportButton->hiddenByModel);
    EXPECT_FALSE(d.loadButton.enabled);
    EXPECT_FALSE(d.confirmButton->enabled);
    EXPECT_TRUE(s.saveButton->hiddenByModel);
    s.SetEnabled(true);
    EXPECT_TRUE(d.nameField.inputEnabled);
    EXPECT_FALSE(d.deleteButton->hiddenByModel);
    EXPECT_FALSE(d.exportButton->hiddenByModel);
    EXPECT_TRUE(d.loadButton.enabled);
    EXPECT_FALSE(s.saveButton->hiddenByModel);
}

TEST_F(PresetPage, TheExtentSetsThePageWidths) {
    PresetSelector& s = Make();
    // The style lives on the test's stack while the selector lasts until TearDown, so it is
    // detached again before the test ends.
    SizeStyle style;
    s.SetSizeStyle(&style);
    // The browser page is three extents wide and the details page two: 200 gives 600 and 400.
    style.SetExtent(200);
    EXPECT_EQ(s.browserPage->fixedSize.x, 600);
    EXPECT_EQ(s.details->page->fixedSize.x, 400);
    s.SetSizeStyle(nullptr);
}

// Each failed operation prints its one line and changes nothing else.
TEST_F(PresetPage, FailuresPrintTheirLine) {
    Stored("Vanishing");
    Make();
    OpenFrom(3, "Vanishing");
    ASSERT_EQ(::unlink((folder + "/Vanishing.kzs").c_str()), 0);  // behind the library's back
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* line;
    };
    PresetInfoPage& d = Details();
    // The cases run in this order against one shared entry. Each expected line is the complete
    // error output, so a second message fails the case as well.
    const Case cases[] = {
        {"load", [&] { d.LoadSelected(); }, "Failed to load preset Vanishing\n"},
        {"delete", [&] { d.DeleteConfirmed(); }, "Failed to delete preset Vanishing\n"},
        {"header", [&] { Edit(d.authorField, "Someone"); }, "Failed to save preset, updated list to be sure\n"},
    };
    // Fetched once before the loop, because an operation that updates the list may leave Entry()
    // unable to find the preset.
    PresetInfo* vanishing = Entry("Vanishing");
    for (const Case& c : cases) {
        // Selected anew for each case, so none depends on what the one before left as the current
        // entry.
        model.SetCurrentPresetEntry(vanishing);
        testing::internal::CaptureStderr();
        c.act();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
    }
    // A folder that cannot be written: the save fails and says so.
    testsupport::write_file(dir.file("blocker"), "");
    // The parent of the new folder is a plain file, so the folder cannot be made even by a user
    // whom permission bits would not stop.
    model.SetPresetFolder(dir.file("blocker") + "/.presets");
    selector->ShowCurrentSettings();
    Edit(d.nameField, "Nowhere");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.SaveAsNew());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to save preset Nowhere\n");
}

TEST_F(PresetPage, TheClearRecentButtonShowsItsTooltip) {
    PresetSelector& s = Make();
    ASSERT_TRUE(s.Click(nullptr));
    // The button belongs to this sort order. The paint after it lays the button out, which the
    // pointer position below depends on.
    s.browser->sortList.Select(1);
    Paint();
    FlatParamButton* clear = s.browser->clearRecent.get();
    ASSERT_NE(clear, nullptr);
    ASSERT_FALSE(clear->effectivelyHidden);
    // The middle of the button: edges at 100 and 140 would give 120.
    window.pointerPosition = Point{(clear->outerRect.left + clear->outerRect.right) / 2,
                                   (clear->outerRect.top + clear->outerRect.bottom) / 2};
    window.DispatchMessage(MSG_POINTER_MOVE);
    EXPECT_FALSE(tooltip->hidden);
    EXPECT_EQ(controltest::utf8_of(tooltip->codepoints), "Clear recently loaded");
    // Coordinates grow downwards, so a smaller y lies higher.
    EXPECT_LT(tooltip->position.y, window.pointerPosition.y) << "above the pointer";
    // A point outside the window is outside the button too. The handler is called directly and has
    // to hide the tooltip from the position alone.
    window.pointerPosition = Point{-50, -50};
    s.ShowClearRecentTooltip(&window);
    EXPECT_TRUE(tooltip->hidden);
}

// The details page of a stored preset as drawn at 1200 x 900 over the browser page, against the
// golden picture tests/gui/goldens/preset_details.png.
TEST_F(PresetPage, TheDetailsPageAsDrawn) {
    ::mkdir(folder.c_str(), 0700);
    // The file is called Evening but its header says "Evening drive", and the card is found by the
    // header's name. The date is fixed text, so the picture does not change from run to run.
    testsupport::write_file(folder + "/Evening.kzs",
                            "[Preset info]\nName=Evening drive\nAuthor=Ann\nDate=2026-12-01 18:00:00\n"
                            "Description=Warm and loud for the evening show\n[Test]\nR1=0\nP1=0\n");
    // The file was written past the model, so the library has to be scanned before the selector is
    // made.
    model.RescanPresets();
    PresetSelector& s = Make();
    ASSERT_TRUE(s.Click(nullptr));
    Paint();
    OpenFrom(0, "Evening drive");
    Paint();
    Paint();
    PresetInfoPage& d = Details();
    EXPECT_FALSE(d.dateRow.hidden);
    EXPECT_EQ(controltest::utf8_of(d.dateText.codepoints), "2026-12-01 18:00:00");
    EXPECT_FALSE(d.deleteButton->effectivelyHidden);
    EXPECT_FALSE(d.loadButton.effectivelyHidden);
    // Compares the whole window, so a change to the browser page behind the details page also
    // calls for a new golden picture.
    EXPECT_TRUE(golden::matches_golden("preset_details", buffer.pixels.data(), static_cast<int>(buffer.width),
                                       static_cast<int>(buffer.height)));
}

}  // namespace preset_page_test
