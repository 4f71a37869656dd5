// The preset library on real preset files in a temporary instance folder: saving the current
// settings, the list order, header rewrites, loading selected sections, deleting and rescans.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "params/p_bool.h"
#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sublevel_selection.h"
#include "support/plain_sections.h"
#include "support/preset_scope_rows.h"
#include "support/test_support.h"

using testsupport::TempDir;

namespace {


// C1 stands in the io table, ahead of the scope markers that the repair rows bring in.
const SectionRow kIoRows[] = {ITEM(PARAM_PostAmp, "C1")};
// Three scopes open together before R1, the repair one closes after it, and the last row opens
// processing. The items of the next table therefore start inside the processing stretch without a
// marker of their own.
const SectionRow kRepairRows[] = {
    MARKER(ID_BEGIN_AUDIOFM_START), MARKER(ID_BEGIN_AUDIO_START), MARKER(ID_BEGIN_REPAIR_START),
    PAGE(ID_SUBLEVEL_TOP1, "Repair"), ITEM(PARAM_Loudness, "R1"),  MARKER(ID_BEGIN_REPAIR_END),
    MARKER(ID_BEGIN_PROCESSING_START),
};
const SectionRow kProcessingRows[] = {PAGE(ID_SUBLEVEL_TOP2, "Processing"), ITEM(PARAM_PhaseRotator_Enabled, "P1")};
const SectionRow kFmRows[] = {PAGE(ID_SUBLEVEL_FM, "FM"), ITEM(PARAM_AllPhase_Enabled, "F1")};
#undef ITEM
#undef PAGE
#undef MARKER

const SectionTable kIo = rows_table("io", kIoRows);
const SectionTable kRepair = rows_table("repair", kRepairRows);
const SectionTable kProcessing = rows_table("processing", kProcessingRows);
const SectionTable kFm = rows_table("fm", kFmRows);
// No rows and a count of 0: the builders given this table add no items, which keeps the tree down
// to C1, R1, P1 and F1.
const SectionTable kNone{"none", nullptr, 0};

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, just like an empty file.
std::string read_text(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// Any failure of stat counts as not existing, and a directory counts as existing.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class PresetLibraryFiles : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so the tree, the folder path and the
    // model can be used here. The tree has to be built before Item can find anything.
    PresetLibraryFiles() {
        TreeBuilders b = testsupport::without_configuration();
        b.io = build_section_table<kIo>;
        b.inputCleaning = build_section_table<kRepair>;
        b.processing = build_section_table<kProcessing>;
        b.microphone = build_section_table<kNone>;
        b.bassHighsClipping = build_section_table<kNone>;
        b.fm = build_section_table<kFm>;
        build_parameter_tree(set, b);
        // Only the path is set here; the directory is made by the first test for its own file,
        // while the other tests go straight to saving.
        model.SetPresetFolder(folder);
        PresetInfo builtin;
        builtin.builtin = true;
        // The built-in entry goes directly into the list and has no file in the folder, which is
        // what the delete and header tests rely on.
        builtin.path = builtin.name = "Factory";
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        model.Presets().presets.push_back(builtin);
    }
    // Finds a switch by its settings key among the items that hold a single value. The cast is
    // unchecked, so the key must name a switch. An unknown key fails the test but still returns
    // the first item, because a reference has to refer to something.
    PBool& Item(const std::string& key) {
        for (Param* p : set.Params())
            if (p->SettingValueCount() == 1 && key == p->GetSettingName(0)) return *static_cast<PBool*>(p);
        ADD_FAILURE() << "no item " << key;
        return *static_cast<PBool*>(set.Params().front());
    }
    // Asks the switch itself how it writes "on", so the files made by hand do not depend on a
    // fixed wording. R1 gets its former state back, so callers may use this in mid-test.
    std::string On() {
        const bool was = Item("R1").value.load();
        Item("R1").SetValue(true);
        std::string on = Item("R1").GetSettingValueText(0);
        Item("R1").SetValue(was);
        return on;
    }
    // Gives the first entry with this name, built-in or not, or null. The pointer outlives the
    // lock, so it is only good as long as the library keeps its entries in place, which the first
    // test checks.
    PresetInfo* Entry(const std::string& name) {
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        for (PresetInfo& p : model.Presets().presets)
            if (p.name == name) return &p;
        return nullptr;
    }
    // Fills in the record for a new preset and saves it. The inner block ends the lock before
    // SavePreset runs, since a std::mutex must not be locked twice by one thread.
    bool Save(const std::string& name, const std::string& author) {
        {
            std::lock_guard<std::mutex> lock(model.Presets().mutex);
            model.Presets().newPreset.SetName(name);
            model.Presets().newPreset.SetAuthor(author);
        }
        return model.SavePreset(0);
    }

    // The order of these members matters: folder is derived from dir, and set refers into model,
    // so each must follow the one it needs.
    TempDir dir;
    std::string folder = dir.file(".presets");
    Model model;
    ParSet& set = *model.GetParSet();
};

TEST_F(PresetLibraryFiles, SavingWritesAFileThatComesFirstInTheList) {
    ::mkdir(folder.c_str(), 0700);
    // Written behind the library's back, so it shows up only after the rescan. The old date puts
    // it behind a preset saved now, and R1 is its only item.
    testsupport::write_file(folder + "/Old.kzs", "[Preset info]\nName=Old one\nDate=2020-01-02 03:04:05\n[Test]\nR1=" + On() + "\n");
    model.RescanPresets();
    ASSERT_NE(Entry("Old one"), nullptr);
    EXPECT_EQ(Entry("Old one")->GetDateText(), "2020-01-02 03:04:05");

    Item("P1").SetValue(true);
    ASSERT_TRUE(Save("Fresh", "Me"));
    ASSERT_TRUE(exists(folder + "/Fresh.kzs"));
    PresetInfo* fresh = Entry("Fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetAuthor(), "Me");
    EXPECT_TRUE(fresh->GetTypeCode());
    EXPECT_FALSE(fresh->GetDateText().empty());
    EXPECT_EQ(fresh->position, 0) << "the newest user preset first";
    EXPECT_EQ(Entry("Old one")->position, 1);
    EXPECT_EQ(Entry("Factory")->position, 2) << "built-in presets after the user presets";
    // Which sections each file holds.
    EXPECT_EQ(fresh->sections.at(ID_SUBLEVEL_TOP1), 1);
    // A section counts when the file holds its items, whatever their values: R1 was never left on,
    // yet the repair page is marked as well.
    EXPECT_EQ(fresh->sections.at(ID_SUBLEVEL_TOP2), 1);
    EXPECT_EQ(Entry("Old one")->sections.at(ID_SUBLEVEL_TOP1), 1);
    // Old.kzs has no P1 line, so the processing page is 0 while the repair page is 1.
    EXPECT_EQ(Entry("Old one")->sections.at(ID_SUBLEVEL_TOP2), 0);
    // The saved preset is the active one of the categories it holds.
    EXPECT_STREQ(model.Presets().activeNames[1], "Fresh.kzs");
    EXPECT_STREQ(model.Presets().activeNames[2], "Fresh.kzs");
    EXPECT_STREQ(model.Presets().activeNames[3], "");

    // A second rescan keeps the entries (and so every pointer to them).
    model.RescanPresets();
    // Comparing addresses shows that a rescan updates the known entries in place instead of
    // building new ones.
    EXPECT_EQ(Entry("Fresh"), fresh);
    // Fresh, Old one and Factory: a known file gets no second entry.
    EXPECT_EQ(model.Presets().presets.size(), 3u);
}

TEST_F(PresetLibraryFiles, ASaveOfSelectedSectionsHoldsOnlyThose) {
    // The selection must be made before the save, which then writes only the items of these pages.
    model.SetSelectedSections({ID_SUBLEVEL_TOP2});
    ASSERT_TRUE(Save("Proc", ""));
    const std::string text = read_text(folder + "/Proc.kzs");
    EXPECT_NE(text.find("P1="), std::string::npos);
    EXPECT_EQ(text.find("R1="), std::string::npos);
    EXPECT_EQ(Entry("Proc")->sections.at(ID_SUBLEVEL_TOP1), 0);
    // Category 1 stays empty because the file holds no repair item; only category 2 takes the
    // name.
    EXPECT_STREQ(model.Presets().activeNames[1], "");
    EXPECT_STREQ(model.Presets().activeNames[2], "Proc.kzs");
}

TEST_F(PresetLibraryFiles, EditingTheAuthorRewritesOnlyTheHeader) {
    Item("R1").SetValue(true);
    ASSERT_TRUE(Save("Fresh", "Me"));
    const std::string before = read_text(folder + "/Fresh.kzs");
    PresetInfo* fresh = Entry("Fresh");
    // LoadPresetHeader takes no preset, it works on the current entry, so that has to be set
    // first.
    model.SetCurrentPresetEntry(fresh);
    EXPECT_EQ(model.SelectedPreset(0), "Fresh.kzs");
    {
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        fresh->SetAuthor("Ann");
    }
    // Despite its name this call writes: the author changed in memory reaches the file's header.
    ASSERT_TRUE(model.LoadPresetHeader(0));
    SettingsMap map;
    ASSERT_TRUE(SettingsMap::ReadFile(folder + "/Fresh.kzs", map));
    EXPECT_EQ(*map.Find("Preset info", "Author"), "Ann");
    EXPECT_EQ(*map.Find("Preset info", "Name"), "Fresh");
    ASSERT_NE(map.Find("Preset info", "Date"), nullptr) << "the other header lines stay";
    EXPECT_EQ(*map.Find("Test", "R1"), On());
    // The rest of the file is as it was: only the author line differs.
    std::string expected = before;
    // "Author=Me" is 9 characters long. If the line were missing, find would give npos and replace
    // would throw, so the test cannot pass by accident.
    expected.replace(expected.find("Author=Me"), 9, "Author=Ann");
    EXPECT_EQ(read_text(folder + "/Fresh.kzs"), expected);

    // The current-settings record has no file: nothing is written.
    model.SetCurrentPresetEntry(&model.Presets().newPreset);
    EXPECT_TRUE(model.LoadPresetHeader(0));
}

TEST_F(PresetLibraryFiles, AFailedHeaderWriteRescansTheLibrary) {
    ASSERT_TRUE(Save("Gone", ""));
    PresetInfo* gone = Entry("Gone");
    model.SetCurrentPresetEntry(gone);
    // The file vanishes while its entry still counts as present, so the header write below has
    // nothing to update.
    ASSERT_EQ(::unlink((folder + "/Gone.kzs").c_str()), 0);
    {
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        gone->SetAuthor("Someone");
    }
    EXPECT_FALSE(model.LoadPresetHeader(0));
    // No RescanPresets call stands in this test, so the changed flag shows that the failed write
    // started the rescan.
    EXPECT_FALSE(gone->present) << "the rescan found the file missing";
    EXPECT_FALSE(exists(folder + "/Gone.kzs")) << "no file made by the failed write";

    model.SetCurrentPresetEntry(Entry("Factory"));
    EXPECT_FALSE(model.LoadPresetHeader(0)) << "a built-in preset has no header to write";
}

TEST_F(PresetLibraryFiles, LoadingFromRepairChangesOnlyThatSection) {
    ASSERT_TRUE(Save("Quiet", ""));  // everything off
    PresetInfo* quiet = Entry("Quiet");
    // The number counts loads from -1: 0 after the first, 1 after the second. Saving does not
    // raise it.
    EXPECT_EQ(quiet->GetNumber(), -1) << "never loaded";
    // All three switches differ from the saved file, so a load reaching beyond repair would show
    // up as P1 or F1 going off.
    Item("R1").SetValue(true);
    Item("P1").SetValue(true);
    Item("F1").SetValue(true);
    model.SetSelectedSections({ID_SUBLEVEL_TOP1});
    ASSERT_TRUE(model.LoadPresetSection(*quiet, ID_SAVE_SELECTED_SUBLEVELS, 0));
    EXPECT_FALSE(Item("R1").value.load()) << "the repair section came from the preset";
    EXPECT_TRUE(Item("P1").value.load());
    EXPECT_TRUE(Item("F1").value.load());
    EXPECT_EQ(quiet->GetNumber(), 0);
    // A second load raises the load number again; nothing selected loads nothing.
    ASSERT_TRUE(model.LoadPresetSection(*quiet, ID_SAVE_SELECTED_SUBLEVELS, 0));
    // The selection made before the first load still held for the second; loading does not use it
    // up.
    EXPECT_EQ(quiet->GetNumber(), 1);
    model.SetSelectedSections(std::vector<int32_t>{});
    EXPECT_FALSE(model.LoadPresetSection(*quiet, ID_SAVE_SELECTED_SUBLEVELS, 0));
}

// A selection that leaves out one page.
class LeaveOut : public SublevelSelection {
public:
    // In out(out) the outer name is the member and the inner one the parameter.
    LeaveOut(Model* m, int32_t out) : SublevelSelection(m, 0), out(out) {}
    bool IsSubLevelExcluded(int32_t id, bool) override { return id == out; }
    int32_t out;
};

TEST_F(PresetLibraryFiles, ATreeSelectionBecomesItsPages) {
    LeaveOut selection(&model, ID_SUBLEVEL_TOP1);
    // The model turns the exclusions into a list of pages. The counts of exactly 1 below also rule
    // out duplicates.
    model.SetSelectedSections(selection);
    const std::vector<int32_t> pages = model.SelectedSections();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), ID_SUBLEVEL_TOP1), 0);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), ID_SUBLEVEL_TOP2), 1);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), ID_SUBLEVEL_FM), 1);
}

TEST_F(PresetLibraryFiles, DeletingRemovesTheFileAndKeepsTheEntryNotPresent) {
    ASSERT_TRUE(Save("Doomed", ""));
    PresetInfo* doomed = Entry("Doomed");
    // The entry is only marked as not present, so doomed stays valid for the checks that follow.
    ASSERT_TRUE(model.DeletePreset(*doomed));
    EXPECT_FALSE(exists(folder + "/Doomed.kzs"));
    EXPECT_EQ(Entry("Doomed"), doomed) << "the entry stays for the views that point at it";
    EXPECT_FALSE(doomed->present);
    EXPECT_FALSE(model.DeletePreset(*doomed)) << "already gone";
    EXPECT_FALSE(model.DeletePreset(*Entry("Factory"))) << "built-in presets have no file";
    EXPECT_TRUE(Entry("Factory")->present);
    // A file that comes back makes its entry present again.
    testsupport::write_file(folder + "/Doomed.kzs", "[Preset info]\nName=Doomed\n");
    model.RescanPresets();
    EXPECT_TRUE(doomed->present);
}

}  // namespace
