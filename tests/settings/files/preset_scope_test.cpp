// Presets of the save scopes: each scope writes exactly its items, and a section load resets
// its scope before it reads the preset.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/plain_sections.h"
#include "params/p_bool.h"
#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/preset_scope_rows.h"
#include "support/test_support.h"

using testsupport::TempDir;

namespace {


// One item in every stretch between the scope markers.
const SectionRow kOverviewRows[] = {ITEM(PARAM_PreAmp, "O1")};
// C1 comes before the markers, so only the all-settings scope and the whole settings file include
// it.
const SectionRow kIoRows[] = {ITEM(PARAM_PostAmp, "C1")};
// R1 belongs to the PNR page and R2 to the page after it. That split is what separates code 1,
// which takes both, from code 23, which takes R2 alone. The closing marker opens processing for
// the next table.
const SectionRow kInputCleaningRows[] = {
    MARKER(ID_BEGIN_AUDIOFM_START),  MARKER(ID_BEGIN_AUDIO_START),    MARKER(ID_BEGIN_REPAIR_START),
    PAGE(ID_SUBLEVEL_PNR, "PNR"),    ITEM(PARAM_Loudness, "R1"),      PAGE(ID_SUBLEVEL_ZIVIRAZID, "Declip"),
    ITEM(PARAM_FM_Enabled, "R2"),    MARKER(ID_BEGIN_REPAIR_END),     MARKER(ID_BEGIN_PROCESSING_START),
};
// P1 is on the EQ page; P2, N1 and Opt share the Stereo page. N1 carries kPostNotInPresets, so it
// is written to the whole settings file but to no preset, even when its page is selected. Opt
// starts as an ordinary item and gets its special flags in the fixture.
const SectionRow kProcessingRows[] = {
    PAGE(ID_SUBLEVEL_EQ, "EQ"),
    ITEM(PARAM_PhaseRotator_Enabled, "P1"),
    PAGE(ID_SUBLEVEL_STEREO, "Stereo"),
    ITEM(PARAM_phaseRotator_hear, "P2"),
    {.cls = RowClass::Bool, .id = PARAM_phaseequalizer_on, .key = "N1", .name = "N1", .labels = {"N1|%s"},
     .post = kPostNotInPresets, .section = &kTestSection},
    ITEM(PARAM_phaseEqualizer_hear, "Opt"),
};
// F1 lies inside the audio and FM scope (code 4) but outside audio alone (code 3).
const SectionRow kFmRows[] = {PAGE(ID_SUBLEVEL_FM, "FM"), ITEM(PARAM_AllPhase_Enabled, "F1")};
#undef ITEM
#undef PAGE
#undef MARKER

const SectionTable kOverview = rows_table("overview", kOverviewRows);
const SectionTable kIo = rows_table("io", kIoRows);
const SectionTable kInputCleaning = rows_table("input cleaning", kInputCleaningRows);
const SectionTable kProcessing = rows_table("processing", kProcessingRows);
const SectionTable kFm = rows_table("fm", kFmRows);
const SectionTable kNoClipping{"no clipping", nullptr, 0};
const SectionTable kNoMicrophone{"no microphone", nullptr, 0};

class PresetScopes : public ::testing::Test {
protected:
    // No preset folder is set here; the tests that save or import by name set one themselves.
    PresetScopes() {
        TreeBuilders b = testsupport::without_configuration();
        b.overview = build_section_table<kOverview>;
        b.io = build_section_table<kIo>;
        b.inputCleaning = build_section_table<kInputCleaning>;
        b.processing = build_section_table<kProcessing>;
        b.microphone = build_section_table<kNoMicrophone>;
        b.bassHighsClipping = build_section_table<kNoClipping>;
        b.fm = build_section_table<kFm>;
        // Must come before the call on Opt, which looks the item up in the finished tree.
        build_parameter_tree(set, b);
        // In presets only optionally: written and read with them, never reset by a section load.
        Item("Opt").SetInPresets(false)->SetInPresetsOptional(true);
    }
    // The key must name a switch, as the cast is unchecked. An unknown key fails the test and
    // returns the first item in its place.
    PBool& Item(const std::string& key) {
        for (Param* p : set.Params())
            if (p->SettingValueCount() == 1 && key == p->GetSettingName(0)) return *static_cast<PBool*>(p);
        ADD_FAILURE() << "no item " << key;
        return *static_cast<PBool*>(set.Params().front());
    }
    // The keys a file holds, in file order, header section left out.
    static std::vector<std::string> Keys(const std::string& path) {
        SettingsMap map;
        // An ASSERT would not compile here, since it returns without a value. After a failed read
        // the function goes on with whatever the map holds.
        EXPECT_TRUE(SettingsMap::ReadFile(path, map));
        std::vector<std::string> keys;
        for (const SettingsSection& s : map.Sections())
            if (s.name != "Preset info")
                for (const SettingsLine& l : s.lines) keys.push_back(l.key);
        return keys;
    }
    // Lists the switches that are on in the order of kAll, so expected lists must keep that order
    // too.
    std::vector<std::string> OnItems() {
        std::vector<std::string> on;
        for (const char* k : kAll)
            if (Item(k).value.load()) on.push_back(k);
        return on;
    }
    // In tree order. An item added to the rows has to be added here as well, or the tests neither
    // switch it on nor report it.
    static constexpr const char* kAll[] = {"O1", "C1", "R1", "R2", "P1", "P2", "N1", "Opt", "F1"};

    Model model;
    ParSet& set = *model.GetParSet();
    TempDir dir;
};

TEST_F(PresetScopes, EachScopeWritesExactlyItsItems) {
    using Keys_ = std::vector<std::string>;
    // The pages matter to the row for selected sublevels; the other rows pass none.
    struct Case {
        int32_t code;
        std::vector<int32_t> pages;
        Keys_ keys;
    };
    // The scopes nest. From 5 to 4 C1 drops out, from 4 to 3 F1 does, and 1 and 2 split the rest
    // into repair and processing. O1 lies outside all of them and N1 is barred from presets, so
    // both appear only in the whole file. The last row names the Stereo page twice, yet its items
    // are written once.
    const Case cases[] = {
        {ID_SAVE_TOTALINI, {}, {"O1", "C1", "R1", "R2", "P1", "P2", "N1", "Opt", "F1"}},
        {5, {}, {"C1", "R1", "R2", "P1", "P2", "Opt", "F1"}},  // all settings
        {4, {}, {"R1", "R2", "P1", "P2", "Opt", "F1"}},        // audio and FM
        {3, {}, {"R1", "R2", "P1", "P2", "Opt"}},              // audio
        {1, {}, {"R1", "R2"}},                                 // repair
        {23, {}, {"R2"}},                                      // repair without noise reduction
        {2, {}, {"P1", "P2", "Opt"}},                          // processing
        {ID_SUBLEVEL_STEREO, {}, {"P2", "Opt"}},               // a page: its items that are in presets
        {ID_SAVE_SELECTED_SUBLEVELS, {ID_SUBLEVEL_PNR, ID_SUBLEVEL_STEREO, ID_SUBLEVEL_STEREO}, {"R1", "P2", "Opt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string path = dir.file("p" + std::to_string(c.code) + ".kzs");
        // The whole settings file goes through save_settings_file, while the preset scopes go
        // through ExportPreset.
        if (c.code == ID_SAVE_TOTALINI) {
            ASSERT_EQ(save_settings_file(&set, path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
        } else {
            ASSERT_TRUE(set.ExportPreset(path, c.code, c.pages));
        }
        // Comparing the lists also checks the order of the lines and that no key is written twice.
        EXPECT_EQ(Keys(path), c.keys);
    }
    EXPECT_FALSE(set.ExportPreset(dir.file("none.kzs"), 0, {})) << "code 0 names no scope";
}

TEST_F(PresetScopes, APartialSaveLeavesOutTheItemsWithoutThePartialSaveFlag) {
    // Mind the sense of this flag: setting it to false is what takes P1 out of the partial save.
    // The whole save still writes P1.
    Item("P1").SetSkippedInPartialSave(false);
    // An item that is not saved is missing from both files, partial or whole.
    Item("F1").SetSaved(false);
    const std::string partial = dir.file("partial.kzs"), whole = dir.file("whole.kzs");
    // The fourth argument makes the difference: 1 asks for the partial save, 0 on the next line
    // for the whole one.
    ASSERT_EQ(save_settings_file(&set, partial.c_str(), ID_SAVE_TOTALINI, 1, 1, -1), kSaveDone);
    ASSERT_EQ(save_settings_file(&set, whole.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    EXPECT_EQ(Keys(partial), (std::vector<std::string>{"O1", "C1", "R1", "R2", "P2", "N1", "Opt"}));
    EXPECT_EQ(Keys(whole), (std::vector<std::string>{"O1", "C1", "R1", "R2", "P1", "P2", "N1", "Opt"}));
}

TEST_F(PresetScopes, SectionLoadResetsItsScopeFirst) {
    struct Case {
        const char* name;
        int32_t code;
        const char* file;
        std::vector<std::string> on;  // after the load, every item having been on
    };
    // Every switch starts on and defaults to off, so an item missing from a list was reset or read
    // as off. In the first case code 1 resets R1 and R2, then the file turns R1 on again, leaving
    // only R2 off. N1 and Opt are never reset. Lines outside the scope are ignored: R1=Off does
    // nothing to a load of the Stereo page, nor O1=Off to code 5.
    const Case cases[] = {
        {"repair: R2 back to its default, R1 from the file", 1, "[Test]\nR1=On\n",
         {"O1", "C1", "R1", "P1", "P2", "N1", "Opt", "F1"}},
        {"repair without noise reduction leaves R1", 23, "[Test]\n",
         {"O1", "C1", "R1", "P1", "P2", "N1", "Opt", "F1"}},
        {"audio: the optional item keeps its value when the preset lacks it", 3, "[Test]\nP2=On\n",
         {"O1", "C1", "P2", "N1", "Opt", "F1"}},
        {"audio: the optional item is read when the preset holds it", 3, "[Test]\nOpt=Off\n",
         {"O1", "C1", "N1", "F1"}},
        {"a page", ID_SUBLEVEL_STEREO, "[Test]\nR1=Off\n", {"O1", "C1", "R1", "R2", "P1", "N1", "Opt", "F1"}},
        {"all settings: lines of other scopes' items are read too when in scope", 5, "[Test]\nO1=Off\nF1=On\n",
         {"O1", "N1", "Opt", "F1"}},
    };
    // The switches' own texts for on and off ("Off" is no value of a switch: it keeps its state).
    const std::string on = [&] {
        // O1 is only borrowed to get the texts; its state does not matter, as each case switches
        // everything on first.
        Item("O1").SetValue(true);
        return Item("O1").GetSettingValueText(0);
    }();
    const std::string off = [&] {
        Item("O1").SetValue(false);
        return Item("O1").GetSettingValueText(0);
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* k : kAll) Item(k).SetValue(true);
        std::string text = c.file;
        // Puts the switch's own text in place of the placeholder. The # after it keeps the result
        // from matching "On\n" again, which would loop forever if the switch's text were itself
        // "On". For example "R1=On\n" becomes "R1=", the text, "#\n", and the third loop removes
        // the mark. The case texts must therefore hold no # of their own.
        for (size_t at; (at = text.find("On\n")) != std::string::npos;) text.replace(at, 2, on + "#");
        for (size_t at; (at = text.find("Off\n")) != std::string::npos;) text.replace(at, 3, off + "#");
        for (size_t at; (at = text.find('#')) != std::string::npos;) text.erase(at, 1);
        PresetInfo preset;
        preset.path = dir.file("load.kzs");
        testsupport::write_file(preset.path, "[Preset info]\n" + text);
        {
            std::lock_guard<std::mutex> lock(model.Presets().mutex);
            // A load is refused for a preset that is not in the library, so the list is made to
            // hold exactly this one. The call below passes the local copy, so the entry is not
            // matched by its address.
            model.Presets().presets = {preset};
        }
        ASSERT_TRUE(model.LoadPresetSection(preset, c.code, 0));
        EXPECT_EQ(OnItems(), c.on);
    }
}

TEST_F(PresetScopes, AFailedSectionLoadResetsNothing) {
    for (const char* k : kAll) Item(k).SetValue(true);
    // This one will be in the library without a file; the next one has both an entry and a file,
    // so only its scope code can make the load fail.
    PresetInfo missing;
    missing.path = dir.file("absent.kzs");
    PresetInfo listed = missing;
    listed.path = dir.file("listed.kzs");
    testsupport::write_file(listed.path, "[Preset info]\n");
    model.Presets().presets = {missing, listed};
    EXPECT_FALSE(model.LoadPresetSection(missing, 1, 0)) << "file cannot be read";
    EXPECT_FALSE(model.LoadPresetSection(listed, 0, 0)) << "code 0 names no scope";
    PresetInfo unlisted = listed;
    unlisted.path = dir.file("other.kzs");
    EXPECT_FALSE(model.LoadPresetSection(unlisted, 1, 0)) << "not in the library";
    // All nine switches are still on, so the reset must come only after the preset, the file and
    // the scope code have been accepted.
    EXPECT_EQ(OnItems(), std::vector<std::string>(std::begin(kAll), std::end(kAll)));
}

TEST_F(PresetScopes, SavedPresetHoldsItsHeaderAndTheAllSettingsScope) {
    model.SetPresetFolder(dir.file("presets"));
    // Each of these would not give a plain file name inside the preset folder, so the save is
    // refused.
    for (const char* bad : {"", "..", "a/b"}) {
        model.Presets().newPreset.name = bad;
        EXPECT_FALSE(model.SavePreset(0)) << bad;
    }
    for (const char* k : kAll) Item(k).SetValue(true);
    model.Presets().newPreset.name = "Morning";
    model.Presets().newPreset.author = "Ann";
    // An equals sign and a line break both have a meaning in a file of key=value lines, so this
    // text checks that they survive writing and reading.
    model.Presets().newPreset.description = "a = b\nsecond line";
    ASSERT_TRUE(model.SavePreset(0));
    const std::string path = dir.file("presets/Morning.kzs");
    SettingsMap map;
    ASSERT_TRUE(SettingsMap::ReadFile(path, map));
    ASSERT_EQ(map.Sections().front().name, "Preset info");
    EXPECT_EQ(*map.Find("Preset info", "Author"), "Ann");
    EXPECT_EQ(*map.Find("Preset info", "Description"), "a = b\nsecond line");
    EXPECT_EQ(Keys(path), (std::vector<std::string>{"C1", "R1", "R2", "P1", "P2", "Opt", "F1"}));
    // One entry only: the three refused names left nothing in the list.
    ASSERT_EQ(model.Presets().presets.size(), 1u);
    // The path is kept relative to the preset folder, not as a full path.
    EXPECT_EQ(model.Presets().presets[0].path, "Morning.kzs");
    EXPECT_EQ(model.Presets().presets[0].displayText, "Morning (Ann)");
    // The saved preset loads back into its library entry's scope.
    for (const char* k : kAll) Item(k).SetValue(false);
    // O1 and N1 stay off, because the file does not hold them. Opt comes back on, because the file
    // does.
    ASSERT_TRUE(model.LoadPresetSection(model.Presets().presets[0], 5, 0));
    EXPECT_EQ(OnItems(), (std::vector<std::string>{"C1", "R1", "R2", "P1", "P2", "Opt", "F1"}));
}

}  // namespace

// The window's export and import actions: the selected pages of a slot, the preset scope, and a
// settings file taken in as a new user preset of the library.
TEST_F(PresetScopes, WindowExportsWriteTheirScopesAndAnImportBecomesASelectedPreset) {
    const std::string selected = dir.file("selected.kzs");
    // The selection belongs to a slot; the saves below name the same slot 0.
    model.SetSelectedSublevels(0, {ID_SUBLEVEL_PNR, ID_SUBLEVEL_STEREO});
    ASSERT_TRUE(model.SaveSelectedSublevels(selected, 0));
    EXPECT_EQ(Keys(selected), (std::vector<std::string>{"R1", "P2", "Opt"}));
    // This save succeeds as well, but writes no items, since the first one used up the selection.
    ASSERT_TRUE(model.SaveSelectedSublevels(selected, 0));
    EXPECT_EQ(Keys(selected), std::vector<std::string>{}) << "the selection is forgotten after a save";
    EXPECT_FALSE(model.SaveSelectedSublevels(selected, 7));
    const std::string preset = dir.file("preset.kzs");
    // The 0 is not a scope code here, as ParSet::ExportPreset refuses code 0. The result is the
    // same scope as its code 5.
    ASSERT_TRUE(model.ExportPreset(preset, 0));
    EXPECT_EQ(Keys(preset), (std::vector<std::string>{"C1", "R1", "R2", "P1", "P2", "Opt", "F1"}));

    model.SetPresetFolder(dir.file("presets"));
    struct Case {
        const char* name;
        std::string text;  // null text: no file
        bool ok;
        std::string presetName, message;
    } cases[] = {
        {"named in its header", "[Preset info]\nName=Imported\nAuthor=Me\n[Test]\nR1=X\n", true, "Imported", ""},
        {"named by its file", "[Test]\nR2=X\n", true, "nameless", ""},
        {"no settings file", "", false, "", "Could not parse preset file\n"},
        {"a name that is no file name", "[Preset info]\nName=../up\n[Test]\nR1=X\n", false, "",
         "Could not export new preset\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case without a header takes its preset name from the file name, so it needs a source
        // called nameless.kzs.
        const std::string source = dir.file(c.ok && c.presetName == "nameless" ? "nameless.kzs" : "source.kzs");
        // Clears away the file of an earlier case; otherwise the case without a file would find
        // one and import it.
        std::remove(source.c_str());
        if (!c.text.empty()) testsupport::write_file(source, c.text);
        // The capture has to be fetched in every round before the loop can go on, so the continue
        // stands after it. A successful import is expected to print nothing.
        testing::internal::CaptureStderr();
        EXPECT_EQ(model.ImportPresetFile(source), c.ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        if (!c.ok) continue;
        SettingsMap written;
        ASSERT_TRUE(SettingsMap::ReadFile(dir.file("presets/" + c.presetName + ".kzs"), written));
        ASSERT_NE(written.Find("Preset info", "Name"), nullptr);
        // The name is written into the header even when the source had none.
        EXPECT_EQ(*written.Find("Preset info", "Name"), c.presetName);
        ASSERT_NE(written.Find("Preset info", "Date"), nullptr);
        // Four digits for the year, five times two for the rest and five separators make 19.
        EXPECT_EQ(written.Find("Preset info", "Date")->size(), 19u) << "YYYY-MM-DD hh:mm:ss";
        EXPECT_EQ(model.SelectedPreset(0), c.presetName + ".kzs");
        std::lock_guard<std::mutex> lock(model.Presets().mutex);
        int entries = 0;
        // Each comparison adds 0 or 1, so the sum is the number of user presets with this name.
        for (const PresetInfo& p : model.Presets().presets) entries += p.name == c.presetName && !p.builtin;
        EXPECT_EQ(entries, 1);
    }
    SettingsMap imported;
    ASSERT_TRUE(SettingsMap::ReadFile(dir.file("presets/Imported.kzs"), imported));
    ASSERT_NE(imported.Find("Preset info", "Author"), nullptr);
    EXPECT_EQ(*imported.Find("Preset info", "Author"), "Me");
    ASSERT_NE(imported.Find("Test", "R1"), nullptr);
    // X arrives unchanged, so the import carries the text over instead of reading it into the
    // switch and writing the switch's state.
    EXPECT_EQ(*imported.Find("Test", "R1"), "X");
    // A second import of the same name replaces its entry.
    testsupport::write_file(dir.file("again.kzs"), "[Preset info]\nName=Imported\n[Test]\nR1=Y\n");
    ASSERT_TRUE(model.ImportPresetFile(dir.file("again.kzs")));
    // Taken only after the import has returned, for the same reason as any lock here: the mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(model.Presets().mutex);
    int entries = 0;
    for (const PresetInfo& p : model.Presets().presets) entries += p.name == "Imported";
    EXPECT_EQ(entries, 1);
}
