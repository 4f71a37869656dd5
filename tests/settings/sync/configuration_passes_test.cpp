// The configuration section in passes 3 and 4 over the whole declared tree: shown conditions,
// the processor-feature switches against injected capabilities, the theme and metrics marks
// (counted by a fake of the window's marks), the schedule's test switches and its reparse, the
// login items under the three protection states, and the items that VLK and PLM mode leave out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/gui_style_marks.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_engine.h"
#include "support/test_support.h"

namespace {

StartupFlags flags(bool plm, bool vlk, bool lowLatency) { return {plm, vlk, lowLatency, !plm && !vlk}; }

// The window's marks as a fake: counts each kind and remembers what the records held when the
// mark came (a mark must never arrive before the values it stands for).
class CountingMarks : public GuiStyleMarks {
public:
    explicit CountingMarks(Model& m) : model(m) {}
    void MarkThemeDirty() override {
        ++theme;
        colourAtMark = model.skin.colors[0];
    }
    void MarkMetricsDirty() override {
        ++metrics;
        zoomAtMark = model.metrics.zoom;
    }
    Model& model;
    int theme = 0, metrics = 0;
    int64_t colourAtMark = -1;
    float zoomAtMark = -1.0f;
};

class ConfigurationPasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
    void SetUp() override {
        savedSse2 = sse2_supported;
        savedAvx2 = avx2_supported;
        savedTarget = avx2_target.load();
    }
    void TearDown() override {
        model.RegisterThemeMarks(nullptr);
        model.RegisterMetricsMarks(nullptr);
        if (engine) set.AttachEngine(nullptr);
        sse2_supported = savedSse2;
        avx2_supported = savedAvx2;
        avx2_target.store(savedTarget);
        update_display_flags();
    }
    void Build(const StartupFlags& f = flags(false, false, true)) {
        // One translation beside the built-in language.
        testsupport::write_file(languages.file("Testish.kzl"), "Show tooltips|%s=Tooltips zeigen|%s\n");
        set.languageFolder = languages.path();
        engine = testsupport::make_test_engine(&model);
        set.AttachEngine(engine.get());
        set.startup = f;
        set.walkChecks = true;
        build_parameter_tree(set);
    }
    // An operator's change as the model runs it: pass 4 with its follow-ups, then pass 3; twice,
    // so that conditions reading later items settle.
    void Cycle(int runs = 2) {
        for (int i = 0; i < runs; ++i) {
            set.ApplyToEngine();
            set.UpdateVisibility();
        }
    }
    Param& At(int32_t id) {
        Param* p = set.GetParam(id);
        EXPECT_NE(p, nullptr) << param_id_name(id);
        return p ? *p : *set.Params().front();
    }
    bool Shown(int32_t id) { return At(id).enabled.load(); }
    bool Available(int32_t id) { return At(id).visible.load() && At(id).active.load(); }
    void Put(int32_t id, int64_t v) {
        Param& p = At(id);
        switch (p.typeCode) {
            case TYPE_BOOL: static_cast<PBool&>(p).SetValue(v != 0); break;
            case TYPE_ENUM: static_cast<PEnum&>(p).SetValue(static_cast<int32_t>(v)); break;
            default: static_cast<PInt&>(p).SetValue(v); break;
        }
    }
    bool Flag(int32_t id) { return get_current_bool_value(&At(id)); }

    testsupport::TempDir languages;
    Model model;
    ParSet& set = *model.GetParSet();
    testsupport::TestEngine engine;
    bool savedSse2 = false, savedAvx2 = false, savedTarget = true;
};

// The shown conditions of the general, application-settings and scheduler pages as a table:
// settings put before a change cycle, then the items' shown states.
TEST_F(ConfigurationPasses, ShownConditionsFollowTheirSettings) {
    Build();
    struct Setting {
        int32_t id;
        int64_t value;
    };
    struct Expect {
        int32_t id;
        bool shown;
    };
    struct Case {
        const char* name;
        std::vector<Setting> puts;
        std::vector<Expect> expect;
    };
    const int32_t entry2 = 2;
    const Case cases[] = {
        {"built-in language", {{PARAM_Language, 0}}, {{PARAM_GUI_show_tooltips, true}, {PARAM_Language, true}}},
        {"a translation", {{PARAM_Language, 1}}, {{PARAM_GUI_show_tooltips, false}, {PARAM_Language, true}}},
        {"medians shown", {{PARAM_ALL_HIDEMEDIAN, 0}}, {{PARAM_ALL_RESETMEDIAN, true}}},
        {"medians hidden", {{PARAM_ALL_HIDEMEDIAN, 1}}, {{PARAM_ALL_RESETMEDIAN, false}}},
        {"polling off",
         {{NOSAVEPARAM_PollKzsFileEnabled, 0}},
         {{NOSAVEPARAM_PollKzsFileName, false}, {NOSAVEPARAM_PollKzsFileLoadAll, false}, {ID_OPEN_SCHEDULE, true}}},
        {"polling on",
         {{NOSAVEPARAM_PollKzsFileEnabled, 1}},
         {{NOSAVEPARAM_PollKzsFileName, true}, {NOSAVEPARAM_PollKzsFileLoadAll, true}}},
        {"schedule off",
         {{PARAM_PollKzsTimeSchedule, 0}},
         {{ID_OPEN_SCHEDULED_POLLING_MODAL, false}, {ID_OPEN_SCHEDULE2, false},
          {PARAM_PollKzsTimeScheduleLoadAll, false}, {PARAM_LISTMANAGER_TIMESCHEDULE, false},
          {NOSAVEPARAM_PollKzsTimeScheduleTime_0 + entry2, false}, {NOSAVEPARAM_PollKzsTimeScheduleFile_0 + entry2, false},
          {NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + entry2, false}, {PARAM_PollKzsTimeSchedule, true}}},
        {"schedule on",
         {{PARAM_PollKzsTimeSchedule, 1}},
         {{ID_OPEN_SCHEDULED_POLLING_MODAL, true}, {ID_OPEN_SCHEDULE2, true},
          {PARAM_PollKzsTimeScheduleLoadAll, true}, {PARAM_LISTMANAGER_TIMESCHEDULE, true},
          {NOSAVEPARAM_PollKzsTimeScheduleTime_0 + entry2, true}, {NOSAVEPARAM_PollKzsTimeScheduleFile_0 + entry2, true},
          {NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + entry2, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Setting& p : c.puts) Put(p.id, p.value);
        Cycle();
        for (const Expect& e : c.expect) EXPECT_EQ(Shown(e.id), e.shown) << param_id_name(e.id);
    }
    // The low-latency headings follow the engine's low-latency condition.
    EXPECT_EQ(Shown(ID_OPEN_KZX_IO_LATENCY_LQLL), set.LowLatencyCondition(1));
    EXPECT_EQ(Shown(ID_OPEN_KZX_IO_QUALITY_MENU_LQLL), set.LowLatencyCondition(1));
    // The language item can never be reset.
    Cycle(1);
    EXPECT_FALSE(At(PARAM_Language).IsResettable());
    EXPECT_FALSE(At(PARAM_Language).IsSectionResettable());
}

// The active item of an entry is shown and on only while the schedule runs with that entry.
TEST_F(ConfigurationPasses, TheActiveEntryIsShownAndOnWhileTheScheduleRunsWithIt) {
    Build();
    engine->config.scheduleActive = 1;
    Put(PARAM_PollKzsTimeSchedule, 1);
    Cycle();
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(Shown(NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + j), j == 1) << j;
        EXPECT_EQ(Flag(NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + j), j == 1) << j;
    }
    Put(PARAM_PollKzsTimeSchedule, 0);
    Cycle();
    EXPECT_FALSE(Shown(NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + 1));
    EXPECT_TRUE(Flag(NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + 1)) << "the value still names the entry in force";
    engine->config.scheduleActive = -1;
    Cycle();
    EXPECT_FALSE(Flag(NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + 1));
}

// The processor-feature switches against injected capabilities: without AVX2 its switch is
// hidden and the kernels' AVX2 flag stays off whatever the switch says; with it the flag follows
// the switch right after pass 3 as after pass 4.
TEST_F(ConfigurationPasses, ProcessorFeatureSwitchesFollowTheCapabilities) {
    struct Case {
        bool sse2, avx2, avx2Switch;
        bool avx2Shown, avx2InUse;
    };
    Build();
    for (const Case& c : {Case{true, false, true, false, false}, Case{true, true, true, true, true},
                          Case{true, true, false, true, false}, Case{false, false, true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.sse2) + std::to_string(c.avx2) + std::to_string(c.avx2Switch));
        sse2_supported = c.sse2;
        avx2_supported = c.avx2;
        Put(PARAM_CPUFEATURES_TARGET_AVX2, c.avx2Switch);
        set.StoreToEngine();
        // Pass 3 alone refreshes the flags from the target pass 4 set.
        avx2_enabled.store(!c.avx2InUse);
        set.UpdateVisibility();
        EXPECT_EQ(Shown(PARAM_CPUFEATURES_TARGET_SSE2), c.sse2);
        EXPECT_EQ(Shown(PARAM_CPUFEATURES_TARGET_AVX2), c.avx2Shown);
        EXPECT_EQ(avx2_enabled.load(), c.avx2InUse);
        avx2_enabled.store(!c.avx2InUse);
        set.StoreToEngine();
        EXPECT_EQ(avx2_enabled.load(), c.avx2InUse);
    }
}

// One theme mark per pass run however many colours changed, only the metrics mark for a zoom
// change, and none for a run without a change; the first pass after the change marks, on records
// that already hold the new values.
TEST_F(ConfigurationPasses, ColourAndSizeChangesMarkTheWindowOncePerRunOnFreshRecords) {
    Build();
    CountingMarks marks(model);
    model.RegisterThemeMarks(&marks);
    model.RegisterMetricsMarks(&marks);
    Cycle();
    ASSERT_EQ(marks.theme + marks.metrics, 0) << "nothing changed since the declaration";

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void(ParSet&)> firstPass;
        int theme, metrics;
    };
    auto pass3 = [](ParSet& s) { s.UpdateVisibility(); };
    auto pass4 = [](ParSet& s) { s.StoreToEngine(); };
    const Case cases[] = {
        {"one colour, pass 3 first", [&] { Put(PARAM_SKIN_MAIN_DARK, 0x102030); }, pass3, 1, 0},
        {"one colour, pass 4 first", [&] { Put(PARAM_SKIN_MAIN_DARK, 0x405060); }, pass4, 1, 0},
        {"three colours and the block weight",
         [&] {
             Put(PARAM_SKIN_MAIN_DARK, 0x112233);
             Put(PARAM_SKIN_BACKGROUND, 0x010101);
             Put(PARAM_SKIN_BLOCK, 0x020202);
             static_cast<PFloat&>(At(PARAM_SKIN_BLOCKFADE)).SetValue(0.8f);
         },
         pass3, 1, 0},
        {"zoom, pass 3 first", [&] { static_cast<PFloat&>(At(PARAM_Zoom)).SetValue(1.5f); }, pass3, 0, 1},
        {"zoom, pass 4 first", [&] { static_cast<PFloat&>(At(PARAM_Zoom)).SetValue(1.25f); }, pass4, 0, 1},
        {"a font and the blocks per line",
         [&] {
             static_cast<PFloat&>(At(PARAM_FONT_PT_HEADER)).SetValue(12.0f);
             Put(PARAM_BlocksPerLine, 3);
         },
         pass4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        marks.theme = marks.metrics = 0;
        c.change();
        c.firstPass(set);
        EXPECT_EQ(marks.theme, c.theme);
        EXPECT_EQ(marks.metrics, c.metrics);
        // The mark came on the new values.
        if (c.theme) {
            EXPECT_EQ(marks.colourAtMark, get_current_int_value(&At(PARAM_SKIN_MAIN_DARK)));
        }
        if (c.metrics) {
            EXPECT_EQ(marks.zoomAtMark, get_current_float_value(&At(PARAM_Zoom)));
        }
        // The marks are taken: the other pass and a further cycle add nothing.
        Cycle();
        EXPECT_EQ(marks.theme, c.theme);
        EXPECT_EQ(marks.metrics, c.metrics);
    }
    EXPECT_EQ(model.skin.blockIntensity, 0.8f);
    EXPECT_EQ(model.metrics.fontSizes[3], 12.0f);
    EXPECT_EQ(model.metrics.blocksPerRow, 3);
}

// Switching entry 3's test on while entry 1 is under test leaves only entry 3 under test, the
// entry in use, and one reparse at the next ApplyToEngine (the parse's forced entry shows it).
TEST_F(ConfigurationPasses, ASecondTestSwitchLeavesOnlyItsEntryAndTheScheduleIsParsedOnce) {
    Build();
    auto& count = static_cast<PListManager&>(At(PARAM_LISTMANAGER_TIMESCHEDULE));
    Put(PARAM_PollKzsTimeSchedule, 1);
    Put(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + 1, 1);
    Cycle();
    ASSERT_EQ(engine->scheduler.forcedIndex, 1);
    ASSERT_FALSE(set.schedulerChanged);

    Put(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + 3, 1);
    set.UpdateVisibility();
    for (int j = 0; j < 6; ++j) EXPECT_EQ(Flag(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + j), j == 3) << j;
    EXPECT_TRUE(set.schedulerChanged);
    EXPECT_TRUE(count.IsItemMarked(3));
    set.ApplyToEngine();
    EXPECT_FALSE(set.schedulerChanged);
    EXPECT_EQ(engine->scheduler.testSwitches[1], 0);
    EXPECT_EQ(engine->scheduler.testSwitches[3], 1);
    EXPECT_EQ(engine->scheduler.forcedIndex, 3);
    // No further parse without a further change.
    engine->scheduler.forcedIndex = -7;
    Cycle();
    EXPECT_EQ(engine->scheduler.forcedIndex, -7);
}

// The login items after pass 4 with protection off, on, and on "only for web interface": the
// page and the information text, and the login and logout items of the window's slot 0 and a
// web slot.
TEST_F(ConfigurationPasses, LoginItemsFollowTheProtectionState) {
    Build();
    struct Case {
        const char* name;
        bool protection, webOnly;
        bool page, info, slot0Login, slot1Login;
    };
    for (const Case& c : {Case{"off", false, false, false, true, false, false},
                          Case{"on", true, false, true, false, true, true},
                          Case{"only for web interface", true, true, true, false, false, true}}) {
        SCOPED_TRACE(c.name);
        Put(PARAM_PASSWORD_PROTECTIONON_ANY, c.protection);
        Put(PARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE, c.webOnly);
        Cycle();
        EXPECT_EQ(Available(ID_OPEN_ACCOUNT), c.page);
        EXPECT_EQ(Available(ID_OPEN_PASSWORD_INFO), c.info);
        EXPECT_EQ(Available(ID_OPEN_ACCOUNT_TEXT), c.info);
        for (int slot : {0, 1, 30}) {
            const bool login = slot == 0 ? c.slot0Login : c.slot1Login;
            SCOPED_TRACE(slot);
            EXPECT_EQ(Available(ID_OPEN_PASSWORD_LOGIN1_0 + slot), login);
            EXPECT_EQ(Available(NOSAVEPARAM_PASSWORD_LOGIN2_0 + slot), login);
            // Nobody is logged in: no logout item anywhere.
            EXPECT_FALSE(Available(ID_OPEN_PASSWORD_LOGOUT1_0 + slot));
            EXPECT_FALSE(Available(NOSAVEPARAM_PASSWORD_LOGOUT2_0 + slot));
            EXPECT_FALSE(Available(NOPARAM_LoggedInAs_0 + slot));
        }
    }
    // A logged-in web slot offers the logout and its name instead of the login.
    std::snprintf(engine->userTexts[1], sizeof engine->userTexts[1], "%s", "Admin");
    Cycle();
    EXPECT_FALSE(Available(ID_OPEN_PASSWORD_LOGIN1_0 + 1));
    EXPECT_TRUE(Available(ID_OPEN_PASSWORD_LOGOUT1_0 + 1));
    EXPECT_TRUE(Available(NOSAVEPARAM_PASSWORD_LOGOUT2_0 + 1));
    EXPECT_TRUE(Available(NOPARAM_LoggedInAs_0 + 1));
    // The user name is always "Admin", whatever was typed.
    static_cast<PString&>(At(NOSAVEPARAM_USERNAME2_0 + 2)).SetText("someone");
    Cycle(1);
    EXPECT_EQ(static_cast<PString&>(At(NOSAVEPARAM_USERNAME2_0 + 2)).Current(), "Admin");
}

// In VLK and PLM mode the polling and schedule items are not declared, and every pass still ends
// exactly at the list's end.
TEST_F(ConfigurationPasses, VlkAndPlmModesDeclareNoPollingOrScheduleItems) {
    for (const StartupFlags& f : {flags(false, true, false), flags(true, false, false)}) {
        Model m;
        ParSet& s = *m.GetParSet();
        testsupport::TestEngine e = testsupport::make_test_engine(&m);
        s.AttachEngine(e.get());
        s.startup = f;
        s.walkChecks = true;
        build_parameter_tree(s);
        SCOPED_TRACE(f.plm ? "PLM" : "VLK");
        const int32_t absent[] = {ID_SUBLEVEL_GLOBAL_SCHEDULER,          NOSAVEPARAM_PollKzsFileEnabled,
                                  NOSAVEPARAM_PollKzsFileName,           PARAM_PollKzsTimeSchedule,
                                  PARAM_LISTMANAGER_TIMESCHEDULE,        NOSAVEPARAM_PollKzsTimeScheduleTime_0,
                                  NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + 11};
        for (int32_t id : absent)
            EXPECT_EQ(s.GetParam(id), nullptr) << param_id_name(id);
        uint32_t end = 0;
        s.sectionDone = [](void* context, const SectionSpan&, uint32_t index, ptrdiff_t) {
            *static_cast<uint32_t*>(context) = index;
        };
        s.sectionDoneContext = &end;
        s.UpdateVisibility();
        EXPECT_EQ(end, s.WalkRecord().size());
        end = 0;
        s.ApplyToEngine();
        EXPECT_EQ(end, s.WalkRecord().size());
        EXPECT_FALSE(s.schedulerChanged);
        s.AttachEngine(nullptr);
    }
}

}  // namespace
