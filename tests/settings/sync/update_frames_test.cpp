// The frames around the passes: the update cycle, the engine-transfer entry and what it hands
// on, the Hear election at the end of pass 4, the automatic update of deprecated settings, the
// section reset and the language switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/plain_sections.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "engine/block_settings/single_choice_flags.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "platform/thread_failure.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// Visibility condition of the two number rows below. Returning false on every call keeps both
// hidden through pass 3, and being hidden is what makes them candidates for the automatic update
// of deprecated settings.
bool never_shown(ParSet&, Param&) { return false; }

// A store hook that throws while armed.
bool throw_in_store = false;
// Disarms itself before throwing, so one arming gives exactly one failure and the next store pass
// gets through. If the flag were cleared after the throw it would stay set and every later pass
// would fail too.
void throwing_hook(ParSet&, Param&, int, int) {
    if (throw_in_store) {
        throw_in_store = false;
        throw std::runtime_error("hook failed");
    }
}

// Hands the chosen item to the language switch. Since its row registers it for the store mode
// only, setting the item's value changes no translation until an update cycle runs the store pass.
void language_hook(ParSet& set, Param& item, int, int) { set.ApplyLanguageChoice(item); }

// The language list of the test row: values 0..2.
const EnumOption kLanguages[] = {{0, "Standard (English)", "Standard (English)"}, {1, "Deutsch", "Deutsch"},
                                 {2, "Nederlands", "Nederlands"}};

// The smallest section these tests need: two hidden numbers, a switch whose hook can fail, and a
// language choice. Both numbers start at 1, which differs from the 5 and 6 the tests give them, so
// a return to the factory value can't be mistaken for a value left alone.
const SectionRow kFrameRows[] = {
    {.cls = RowClass::Float, .id = PARAM_PreAmp, .key = "PreAmp", .name = "Pre amp", .labels = {"Pre|%.1f"},
     .payload = {.minimum = -10, .maximum = 10, .resolution = 0.1}, .initValue = 1, .shownWhen = never_shown},
    {.cls = RowClass::Float, .id = PARAM_PostAmp, .key = "PostAmp", .name = "Post amp", .labels = {"Post|%.1f"},
     .payload = {.minimum = -10, .maximum = 10, .resolution = 0.1}, .initValue = 1, .shownWhen = never_shown},
    {.cls = RowClass::Bool, .id = PARAM_Loudness, .key = "Throws", .name = "Throws", .labels = {"Throws|%s"},
     .hook = throwing_hook, .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Enum, .id = PARAM_Language, .key = "Language", .name = "Language", .labels = {"Language|%s"},
     .payload = {.options = kLanguages, .optionCount = 3}, .hook = language_hook,
     .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Marker, .id = -1, .labels = {"---FRAMES---"}},
};
// The row count is taken from the array, so a row can be added without touching this line. The
// table is a named object at namespace scope because it is passed as a template argument to
// build_section_table.
const SectionTable kFrameTable{"frame test", kFrameRows, static_cast<int>(std::size(kFrameRows))};

// A model with its parameter tree attached to a test engine, brought through one full update so
// that each test starts from a settled state. Tests that count pass runs must therefore take a
// starting count first. Member order matters: set refers into model, so model has to be
// constructed before it, and engine is declared first so that it is destroyed last, while the
// parameter set still holds its pointer.
struct Frames {
    Frames() {
        engine = testsupport::make_test_engine();
        set.walkChecks = true;
        set.AttachEngine(engine.get());
        TreeBuilders builders = testsupport::without_configuration();
        builders.io = build_section_table<kFrameTable>;
        build_parameter_tree(set, builders);
        model.UpdateParSet();
    }
    // The id must belong to a switch present in the tree: a missing item or one of another type
    // makes the cast yield null, which is dereferenced here without a check. Number below has the
    // same precondition.
    PBool& Switch(int32_t id) { return *dynamic_cast<PBool*>(set.GetParam(id)); }
    PFloat& Number(int32_t id) { return *dynamic_cast<PFloat*>(set.GetParam(id)); }
    // The two hidden numbers marked for the automatic update, compared against 5: the first left
    // at 5, the second changed to 6.
    void MarkForAutomaticUpdate() {
        // Each pair is an id and its current value. PreAmp ends with 5 against a loaded 5 and
        // counts as untouched; PostAmp ends with 6 against 5 and counts as changed by the user.
        for (const auto& [id, value] : {std::pair{PARAM_PreAmp, 5.0f}, std::pair{PARAM_PostAmp, 6.0f}}) {
            Number(id).SetLoadedValue(5.0f);
            Number(id).SetValue(value);
        }
    }
    SingleChoiceFlags& Flags() { return engine->settings->singleChoice; }
    // Counts the requests that match both the popup and the direction, so a request to hide a
    // popup is not taken for one to show it. Each comparison adds 0 or 1.
    int Popups(int32_t id, bool show) {
        int n = 0;
        for (const auto& [popup, shown] : model.PopupRequests()) n += popup == id && shown == show;
        return n;
    }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

TEST(UpdateFrames, HearSwitchesElectOnePointAndTheLosersFollow) {
    Frames f;
    ASSERT_EQ(f.Flags().HearPosition(), SingleChoiceFlags::kNone);
    f.Switch(PARAM_phaseRotator_hear).SetValue(true);
    f.model.UpdateParSet();
    EXPECT_EQ(f.Flags().HearPosition(), kHearPhaseRotation);
    // A second Hear switched on wins; the first goes off in the engine and on its item, and only
    // the Hear items are taken back (a value set since is not overwritten from the engine).
    const int visibilityRuns = f.set.PassRuns(3);
    f.Switch(PARAM_equalizer_hear).SetValue(true);
    f.model.UpdateParSet();
    EXPECT_EQ(f.Flags().HearPosition(), kHearEqualizer);
    EXPECT_EQ(f.Flags().flags[kHearPhaseRotation], 0);
    EXPECT_FALSE(f.Switch(PARAM_phaseRotator_hear).GetValue(kValueCurrent));
    EXPECT_TRUE(f.Switch(PARAM_equalizer_hear).GetValue(kValueCurrent));
    EXPECT_EQ(f.set.PassRuns(3), visibilityRuns + 2);  // the refresh and the cycle's own
    EXPECT_EQ(f.set.PassRuns(5), 0);
    // Nothing changed: no refresh.
    f.model.UpdateParSet();
    // One run more than above, 3 against 2: the cycle's own visibility run, with no refresh added
    // to it.
    EXPECT_EQ(f.set.PassRuns(3), visibilityRuns + 3);
}

// Both switches are on at once, so the election has a loser either way. When not loading, pass 3
// runs once more and the loser's item goes off; while loading, the engine's choice is made just
// the same, but pass 3 does not run and the item keeps its value.
TEST(UpdateFrames, AnElectionWhileASettingsFileIsAppliedRefreshesNothing) {
    for (bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "loading" : "not loading");
        Frames f;
        f.Switch(PARAM_phaseRotator_hear).SetValue(true);
        f.Switch(PARAM_equalizer_hear).SetValue(true);
        // Makes phase rotation the previous choice, so the equalizer counts as the newly switched
        // one and wins.
        f.Flags().last_choice = kHearPhaseRotation;
        f.set.presetLoading = loading;
        const int before = f.set.PassRuns(3);
        // Called directly instead of through the model, so the cycle's own visibility run does not
        // enter the count: any difference comes from the refresh.
        f.set.ApplyToEngine();
        EXPECT_EQ(f.Flags().HearPosition(), kHearEqualizer);
        EXPECT_EQ(f.set.PassRuns(3), before + (loading ? 0 : 1));
        // The expected value is the loop variable itself: the losing switch still reads true while
        // loading and false otherwise.
        EXPECT_EQ(f.Switch(PARAM_phaseRotator_hear).GetValue(kValueCurrent), loading);
    }
}

TEST(UpdateFrames, ApplyToEngineRelevelsAndReparsesOncePerRequest) {
    Frames f;
    Common& c = *f.engine;
    c.outputGainTracking = true;
    c.agcTarget = 1000.0f;
    struct Case {
        bool relevel, schedule;
    };
    // All four combinations, to show that neither request triggers the other's work.
    for (const Case& k : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(k.relevel) + std::to_string(k.schedule));
        f.set.relevelRequested = k.relevel;
        f.set.schedulerChanged = k.schedule;
        for (int run = 0; run < 2; ++run) {
            // Marker values written before each run, so that any rewrite shows. With relevel
            // requested, run 0 replaces the -1 and run 1 leaves it, because the first run has used
            // up the request.
            c.presetGain = -1.0f;
            c.scheduler.entryCount = -7;
            f.set.ApplyToEngine();
            const bool first = run == 0;
            EXPECT_EQ(c.presetGain != -1.0f, k.relevel && first) << run;
            EXPECT_EQ(c.scheduler.entryCount != -7, k.schedule && first) << run;
        }
        EXPECT_FALSE(f.set.relevelRequested);
        EXPECT_FALSE(f.set.schedulerChanged);
    }
}

TEST(UpdateFrames, AThrowingPassLeavesTheErrorTextAndTheNextUpdateCompletes) {
    Frames f;
    int titles = 0;
    f.model.titleUpdateHook = [&titles] { ++titles; };
    // Emptied first, so that the text read below can only come from this update.
    clear_last_error();
    throw_in_store = true;
    f.model.SetSettingsChanged();
    f.model.UpdateParSet();
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "Parset update by model");
    // The title hook did not run: the failure ended the update before reaching it.
    EXPECT_EQ(titles, 0);
    // The change is kept, so the next update retries it.
    EXPECT_TRUE(f.model.IsSettingsChanged());
    // Taken after the failed update, so the check holds whether or not the aborted store pass was
    // counted.
    const int stores = f.set.PassRuns(4);
    f.model.PeriodicUpdate();
    EXPECT_EQ(f.set.PassRuns(4), stores + 1);
    EXPECT_EQ(titles, 1);
    EXPECT_FALSE(f.model.IsSettingsChanged());
}

// Pending without the keep setting, PreAmp goes from 5 to its factory 1, PostAmp stays at 6, and
// the popup is asked for. With the keep setting both stay and the request remains pending, so it
// can still be served later.
TEST(UpdateFrames, AutomaticUpdateResetsOnlyHiddenUntouchedItems) {
    struct Case {
        const char* name;
        bool pending;
        bool keepDeprecated;
        bool result;
        bool stillPending;
    };
    const Case cases[] = {
        {"nothing pending", false, false, false, false},
        {"pending", true, false, true, false},
        {"keep deprecated", true, true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Frames f;
        PFloat& untouched = f.Number(PARAM_PreAmp);
        PFloat& changed = f.Number(PARAM_PostAmp);
        f.MarkForAutomaticUpdate();
        f.engine->engineSettings.forceKeepDeprecated = k.keepDeprecated;
        f.set.autoDependenciesPending = k.pending;
        const int visibility = f.set.PassRuns(3), stores = f.set.PassRuns(4);
        EXPECT_EQ(f.set.CheckAutoDependencies(), k.result);
        EXPECT_EQ(f.set.autoDependenciesPending, k.stillPending);
        EXPECT_FLOAT_EQ(untouched.GetValue(kValueCurrent), k.result ? 1.0f : 5.0f);
        EXPECT_FLOAT_EQ(changed.GetValue(kValueCurrent), 6.0f);
        // Settling runs are expected only when the update is really carried out; in the other two
        // cases pass 3 must not run at all.
        const bool ran = k.pending && !k.keepDeprecated;
        // Pass 3 until settled (a second run that changes nothing ends it), then 1 and 4.
        EXPECT_EQ(f.set.PassRuns(3) - visibility, ran ? f.set.lastSettleRuns : 0);
        if (ran) {
            EXPECT_GE(f.set.lastSettleRuns, 1);
            EXPECT_LE(f.set.lastSettleRuns, ParSet::kVisibilitySettleRuns);
        }
        EXPECT_EQ(f.set.PassRuns(4) - stores, k.result ? 1 : 0);
        EXPECT_EQ(f.Popups(PARAM_WARNING_AUTODEP, true), k.result ? 1 : 0);
        // A request to hide the popup is expected only in the keep case. With nothing pending,
        // neither kind of request is made.
        EXPECT_EQ(f.Popups(PARAM_WARNING_AUTODEP, false), k.pending && !k.result ? 1 : 0);
    }
}

// Reading a settings file asks for the automatic update, which the update cycle at the end of
// the reading runs: a hidden item the file left at its compared value goes back to its factory
// value, unless deprecated settings are kept.
TEST(UpdateFrames, ASettingsFileAsksForTheAutomaticUpdate) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep deprecated" : "update");
        Frames f;
        PFloat& untouched = f.Number(PARAM_PreAmp);
        PFloat& changed = f.Number(PARAM_PostAmp);
        f.MarkForAutomaticUpdate();
        SettingsMap file;
        // The file now holds 5 and 6. The items are then moved to 2 and 3, so finding 5 or 6 after
        // the reading proves that the value came from the file.
        f.set.WriteSettings(file, false, ID_SAVE_TOTALINI);
        untouched.SetValue(2.0f);
        changed.SetValue(3.0f);
        f.model.UpdateParSet();
        f.engine->engineSettings.forceKeepDeprecated = keep;
        // Nothing is pending beforehand, so a request found after the reading was made by the
        // reading.
        EXPECT_FALSE(f.set.autoDependenciesPending);
        f.set.ReadSettings(file, ID_SAVE_TOTALINI);
        EXPECT_FLOAT_EQ(untouched.GetValue(kValueCurrent), keep ? 5.0f : 1.0f);
        EXPECT_FLOAT_EQ(changed.GetValue(kValueCurrent), 6.0f);
        EXPECT_EQ(f.set.autoDependenciesPending, keep) << "kept deprecated settings keep the request";
        EXPECT_EQ(f.Popups(PARAM_WARNING_AUTODEP, true), keep ? 0 : 1);
    }
}

// The first reset brings everything to factory values, so the second one finds either nothing to
// do or exactly the one number changed here. Its return value tells which, and passes 3 and 4 each
// run once only in the second case.
TEST(UpdateFrames, ASectionResetRunsVisibilityThenTheEngineOnlyWhenItResetSomething) {
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified ? "modified" : "at defaults");
        Frames f;
        // Items whose initial values came from the engine are not at their factory values yet.
        f.set.ResetScope(ID_SAVE_TOTALINI, kValueFactory, false);
        PFloat* value = nullptr;
        for (Param* p : f.set.Params())
            if ((value = dynamic_cast<PFloat*>(p)) && p->IsSaved() && p->IsResettable()) break;
        ASSERT_NE(value, nullptr);
        const float factory = value->GetValue(kValueFactory);
        // Needs a value that differs from the factory one. Adding 1 is lost on a very large float,
        // for example 16777216 + 1 rounds back to 16777216, and in that case the value is doubled
        // instead.
        if (modified) value->SetValue(factory + 1.0f == factory ? factory * 2.0f : factory + 1.0f);
        const int visibility = f.set.PassRuns(3), stores = f.set.PassRuns(4);
        EXPECT_EQ(f.set.ResetScope(ID_SAVE_TOTALINI, kValueFactory, false), modified);
        EXPECT_EQ(f.set.PassRuns(3) - visibility, modified ? 1 : 0);
        EXPECT_EQ(f.set.PassRuns(4) - stores, modified ? 1 : 0);
        EXPECT_FLOAT_EQ(value->GetValue(kValueCurrent), factory);
    }
}

// Each test gets a new folder and a new Frames, so the parameter set starts with no language
// applied yet. The temporary folder is declared before f and so outlives it.
class LanguageSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp.path();
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the folder is scanned below. The file's name matches the language's option, and the text
        // before the equals sign is the row name to translate.
        std::ofstream(dir + "/Deutsch.kzl") << "Pre amp=Vorverstaerkung\n";
        std::ofstream(dir + "/Nederlands.kzl") << "Pre amp=Voorversterking\n";
        f.set.languageFolder = dir;
        f.set.BuildLanguageList(dir);
    }
    // Index is a value from kLanguages, 0 being the built-in texts. The update afterwards is what
    // runs the store hook and so applies the choice.
    void Choose(int32_t index) {
        dynamic_cast<PEnum*>(f.set.GetParam(PARAM_Language))->SetValue(index);
        f.model.UpdateParSet();
    }
    // An empty result means that no translation is loaded for the row, which is the state expected
    // with the built-in texts.
    std::string Translation() {
        auto it = f.set.translations.find("Pre amp");
        return it == f.set.translations.end() ? std::string() : it->second;
    }
    int TranslationPopups() { return f.Popups(PARAM_WARNING_TRANSLA, true); }
    testsupport::TempDir temp;
    std::string dir;
    Frames f;
};

TEST_F(LanguageSwitch, TheFirstSwitchAfterStartUpLoadsWithoutThePopup) {
    // With -1 no language has been applied yet, which differs from 0, the built-in texts. That is
    // why going from -1 to 1 asks for no popup, while going from 0 to 2 further down does.
    EXPECT_EQ(f.set.lastLanguage, -1);
    Choose(1);
    EXPECT_EQ(Translation(), "Vorverstaerkung");
    EXPECT_EQ(f.engine->history->language, 1);
    EXPECT_EQ(TranslationPopups(), 0);
    EXPECT_EQ(f.set.lastLanguage, 1);
    // The same language again loads nothing.
    std::ofstream(dir + "/Deutsch.kzl") << "Pre amp=geaendert\n";
    Choose(1);
    // The old text although the file has changed, which shows that the file was not read again.
    EXPECT_EQ(Translation(), "Vorverstaerkung");
    // Another translation: no popup; back to the built-in texts: none either.
    Choose(2);
    EXPECT_EQ(Translation(), "Voorversterking");
    EXPECT_EQ(TranslationPopups(), 0);
    Choose(0);
    EXPECT_EQ(Translation(), "");
    EXPECT_EQ(f.set.lastLanguage, 0);
    EXPECT_EQ(TranslationPopups(), 0);
    // From the built-in texts to a translation: the popup, once.
    Choose(2);
    EXPECT_EQ(TranslationPopups(), 1);
    Choose(1);
    EXPECT_EQ(TranslationPopups(), 1);
    // Coming from another language the file is read again, so the text rewritten earlier appears
    // now.
    EXPECT_EQ(Translation(), "geaendert");
}

}  // namespace
