// The built-in presets: compiled into the program, listed by the preset library as built-in,
// loaded by name at a first start whatever the working folder holds, every line of them taken
// by the settings reader with its value unchanged; and a built-in preset that cannot be loaded
// leaves its scope on the plain defaults and says so once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/engine_fixture.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/preset_library.h"
#include "platform/program_paths.h"
#include "platform/thread_failure.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/builtin_presets.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "settings/par_set.h"
#include "support/test_support.h"

namespace {

constexpr char kProcessing[] = "S01000_-_Standard_processing.kzs";
constexpr char kRepair[] = "R01300_-_Standard_declipping.kzs";

// Two value texts name the same value: equal texts, or numbers equal to the text's precision.
bool same_value(const std::string& a, const std::string& b) {
    if (a == b) return true;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
    if (a.empty() || b.empty() || *endA || *endB) return false;
    return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x));
}

std::string setting_text(ModelServices& m, int id) {
    Param* p = m.FindParam(id);
    return p ? p->GetSettingValueText(0) : std::string("(no item)");
}

// Every line of a built-in preset lands in an item of the scope it is loaded into, with the
// value it gives: the scope's items written out again hold each (section, key) with that value.
void expect_every_line_read_back(ParSet& set, const char* name, int32_t scope) {
    const SettingsMap preset = SettingsMap::Parse(builtin_preset_text(name));
    SettingsMap written;
    set.WriteSettings(written, false, scope);
    int lines = 0;
    for (const SettingsSection& section : preset.Sections()) {
        if (section.name == "Preset info") continue;
        for (const SettingsLine& line : section.lines) {
            ++lines;
            const std::string* back = written.Find(section.name, line.key);
            if (!back) {
                ADD_FAILURE() << name << ": [" << section.name << "] " << line.key
                              << " is no setting of the scope the preset is loaded into";
                continue;
            }
            EXPECT_TRUE(same_value(*back, line.value))
                << name << ": [" << section.name << "] " << line.key << "=" << line.value << " reads back as " << *back;
        }
    }
    EXPECT_GT(lines, 0) << name << " holds no setting";
}

class DefaultPresets : public EngineWiring {
protected:
    std::string SettingsFile() const {
        ProgramPaths paths{};
        resolve_program_paths(paths, 0);
        return paths.settings_path;
    }
};

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(DefaultPresets, FirstStartLoadsTheBuiltInPresetsByNameWhateverTheWorkingFolderHolds) {
    // Files of the presets' names in the working folder are not what is loaded.
    testsupport::ScopedChdir here(dir.path());
    testsupport::write_file(dir.file(kProcessing), "[Preset info]\nName=Impostor\n[Bass Clipper]\nEnabled=0\n");
    testsupport::write_file(dir.file(kRepair), "not a settings file\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(app->Start(false, descriptor), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("built-in preset"), std::string::npos) << err;
    ModelServices& m = *app->GetModel();
    ASSERT_NE(m.GetCommon(), nullptr);
    EXPECT_TRUE(app->EngineValues()->first_start.load());

    // The factory choices over both presets, in the engine and in the items.
    const AudioSubchainSettings& s = *m.GetCommon()->settings;
    EXPECT_EQ(s.zivirazid.on, 0);
    EXPECT_EQ(s.vizuror.on, 0);
    EXPECT_EQ(s.bassClipper.enabled, 1);
    EXPECT_FLOAT_EQ(s.bassClipper.drive, 1.26f);
    EXPECT_FLOAT_EQ(s.simpleClipper.drive, 0.7f);
    EXPECT_EQ(setting_text(m, PARAM_BassClipper_Enabled), "1");
    EXPECT_TRUE(same_value(setting_text(m, PARAM_BASSCLIPPER_drive), "1.26")) << setting_text(m, PARAM_BASSCLIPPER_drive);
    EXPECT_TRUE(same_value(setting_text(m, PARAM_FinalLimiterPreAmp), "0.7")) << setting_text(m, PARAM_FinalLimiterPreAmp);
    EXPECT_EQ(setting_text(m, PARAM_zivirazid_on), "0");
    EXPECT_EQ(setting_text(m, PARAM_NATURALDYNAMICS_On), "0");

    // The library lists both as built-in presets, with the texts of their headers and the
    // sections they hold.
    PresetLibrary& library = m.GetRegistryModel()->Presets();
    std::vector<PresetInfo> builtins;
    for (const PresetInfo& p : library.Lock())
        if (p.builtin) builtins.push_back(p);
    library.Unlock();
    ASSERT_EQ(builtins.size(), 2u);
    EXPECT_EQ(builtins[0].path, kProcessing);
    EXPECT_EQ(builtins[0].name, "Standard processing");
    EXPECT_EQ(builtins[1].path, kRepair);
    EXPECT_EQ(builtins[1].name, "Standard declipping");
    for (const PresetInfo& p : builtins) {
        EXPECT_EQ(p.GetDate(), 0);
        int held = 0;
        for (const auto& [section, count] : p.sections) held += count;
        EXPECT_GT(held, 0) << p.path << " holds no section";
    }
    app->Teardown();
}

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(DefaultPresets, EveryLineOfTheBuiltInPresetsIsReadBackWithItsValue) {
    ModelServices m(0, {}, &descriptor);
    ParSet& set = *m.GetParSet();
    testing::internal::CaptureStderr();
    // The processing preset holds the FM transmitter's settings too: the first start loads it into
    // the audio and FM scope.
    EXPECT_TRUE(m.LoadBuiltinPreset(kProcessing, SettingsScope::AudioFm));
    expect_every_line_read_back(set, kProcessing, ID_SAVE_AUDIOFM);
    EXPECT_TRUE(m.LoadBuiltinPreset(kRepair, SettingsScope::Repair));
    expect_every_line_read_back(set, kRepair, ID_SAVE_REPAIR);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << "loading the built-in presets said something";
    m.StopThreads();
}

// A built-in preset's name loads the built-in preset wherever it is given (the settings loader,
// the model's load, the preset library's entry), not a file of that name in the working folder.
ORLAVEX_LABELS("threads_elsewhere");
TEST_F(DefaultPresets, TheNameOfABuiltInPresetLoadsItEverywhere) {
    testsupport::ScopedChdir here(dir.path());
    testsupport::write_file(dir.file(kProcessing), "[Preset info]\nName=Impostor\n[Pre Compressor]\nEnabled=0\n");
    ModelServices m(0, {}, &descriptor);
    ParSet& set = *m.GetParSet();
    Param* agc = m.FindParam(PARAM_DualbandEnabled);
    ASSERT_NE(agc, nullptr);
    const auto agc_off = [&] {
        agc->SetFromSettingText(0, "0");
        ASSERT_EQ(agc->GetSettingValueText(0), "0");
    };
    agc_off();
    EXPECT_EQ(LoadKzs(&set, 0, kProcessing, ID_SAVE_AUDIOFM, TwoByteFlags{}, -1), kLoadDone);
    EXPECT_EQ(agc->GetSettingValueText(0), "1") << "the settings loader";
    agc_off();
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.LoadKzs(kProcessing, SettingsScope::AudioFm), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the header's lines are no stray lines";
    EXPECT_EQ(agc->GetSettingValueText(0), "1") << "the model's load";
    agc_off();
    int code = -1;
    for (int c = 0; c < 64 && code < 0; ++c)
        if (preset_section_to_id(c) == ID_SAVE_AUDIOFM) code = c;
    ASSERT_GE(code, 0);
    PresetInfo entry;
    PresetLibrary& library = m.GetRegistryModel()->Presets();
    for (const PresetInfo& p : library.Lock())
        if (p.builtin && p.path == kProcessing) entry = p;
    library.Unlock();
    ASSERT_TRUE(entry.builtin);
    EXPECT_TRUE(m.GetRegistryModel()->LoadPresetSection(entry, code, 0));
    EXPECT_EQ(agc->GetSettingValueText(0), "1") << "the library's entry";
    m.StopThreads();
}

// A second start reads the settings file the first one saved: no preset is loaded again, so an
// operator's change of a preset's setting stays.
ORLAVEX_LABELS("threads_elsewhere");
TEST_F(DefaultPresets, ASecondStartKeepsTheSavedSettingsInsteadOfThePresets) {
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ASSERT_TRUE(app->GetModel()->FindParam(PARAM_BassClipper_Enabled)->SetFromSettingText(0, "0"));
    app->GetModel()->GetParSet()->RunUpdateCycle();
    app->Teardown();
    ASSERT_NE(testsupport::read_file(SettingsFile()), "");
    app = std::make_unique<Orlavex>(-1);
    ASSERT_EQ(app->Start(false, descriptor), 0);
    EXPECT_FALSE(app->EngineValues()->first_start.load());
    EXPECT_EQ(setting_text(*app->GetModel(), PARAM_BassClipper_Enabled), "0");
    EXPECT_EQ(app->GetModel()->GetCommon()->settings->bassClipper.enabled, 0);
    app->Teardown();
}

// A built-in preset that cannot be loaded whole leaves its scope on the plain defaults (the lines
// before the bad one undone) and says so once, on standard error and in the last-error text.
ORLAVEX_LABELS("threads_elsewhere");
TEST_F(DefaultPresets, APresetThatFailsToLoadLeavesThePlainDefaultsAndSaysSoOnce) {
    ModelServices m(0, {}, &descriptor);
    const std::string plain = setting_text(m, PARAM_BassClipper_Enabled);
    const std::string changed = plain == "1" ? "0" : "1";
    struct Case {
        const char* what;
        const char* text;
        const char* said;
    };
    const std::string good = "[Preset info]\nName=Broken\n[Bass Clipper]\nEnabled=" + changed + "\n";
    const std::string stray = good + "[Bass Clipper]\nNo such setting=3\n";
    const std::string headless = "[Bass Clipper]\nEnabled=" + changed + "\n";
    const Case cases[] = {
        {"a line no reader takes", stray.c_str(), "\"No such setting\" in [Bass Clipper] is no setting"},
        {"no header", headless.c_str(), "no [Preset info] header"},
        {"not built in", nullptr, "not built into this program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_last_error();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m.LoadPresetText("Broken.kzs", c.text, SettingsScope::Audio));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(setting_text(m, PARAM_BassClipper_Enabled), plain) << "a half-applied scope";
        EXPECT_EQ(m.GetCommon()->settings->bassClipper.enabled, plain == "1" ? 1 : 0);
        const std::string head = "The built-in preset \"Broken.kzs\" could not be loaded";
        size_t lines = 0;
        for (size_t at = err.find(head); at != std::string::npos; at = err.find(head, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "more than the one message: " << err;
        char last[kLastErrorSize];
        read_last_error(last, sizeof last);
        EXPECT_NE(std::string(last).find(head), std::string::npos) << last;
    }
    // The good text alone loads.
    EXPECT_TRUE(m.LoadPresetText("Good.kzs", good.c_str(), SettingsScope::Audio));
    EXPECT_EQ(setting_text(m, PARAM_BassClipper_Enabled), changed);
    m.StopThreads();
}

}  // namespace
