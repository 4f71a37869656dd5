// The overview and configuration sections: their counts under the start-up conditions, where
// their items are filed, the login forms per view, the CPU page's reactions and engine exchange,
// and the scheduler's entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/instance/affinity_entry.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/configuration_actions.h"
#include "settings/declarations/configuration_rows.h"
#include "settings/declarations/overview_rows.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/configuration_work.h"
#include "settings/sync/section_walk.h"
#include "settings/users.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

StartupFlags flags(bool plm, bool vlk, bool lowLatency) { return {plm, vlk, lowLatency, !plm && !vlk}; }

// A registry on an engine that knows its model (the login actions reach the registry through it).
class Configured : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
    void Build(const StartupFlags& f = flags(false, false, true)) {
        engine = testsupport::make_test_engine(&model);
        set.AttachEngine(engine.get());
        set.startup = f;
        set.walkChecks = true;
        build_parameter_tree(set);
    }
    void TearDown() override {
        if (engine) set.AttachEngine(nullptr);
    }
    template <class T>
    T& Item(int32_t id) {
        auto* p = dynamic_cast<T*>(set.GetParam(id));
        EXPECT_NE(p, nullptr) << param_id_name(id);
        return *p;
    }
    int SpanCount(const char* name) {
        for (const SectionSpan& s : set.Sections())
            if (std::strcmp(s.table->name, name) == 0) return static_cast<int>(s.count);
        return 0;
    }
    Model model;
    ParSet& set = *model.GetParSet();
    testsupport::TestEngine engine;
};

TEST_F(Configured, SectionCountsFollowTheStartupConditions) {
    struct Case {
        StartupFlags f;
        int cpu, scheduler;
    };
    // Without the low-latency path the CPU page lacks 18 items; VLK mode removes the two
    // real-time items, PLM mode the CPU-heavy monitoring switch; the scheduler exists only
    // outside both.
    for (const Case& c : {Case{flags(false, false, true), 107, 59}, Case{flags(false, false, false), 89, 59},
                          Case{flags(false, true, false), 87, 0}, Case{flags(true, false, false), 88, 0}}) {
        SCOPED_TRACE(std::to_string(c.cpu));
        Model m;
        ParSet& s = *m.GetParSet();
        testsupport::TestEngine e_owner = testsupport::make_test_engine(&m);
        ModelCommon& e = *e_owner;
        s.AttachEngine(&e);
        s.startup = c.f;
        build_parameter_tree(s);
        ASSERT_GE(s.Params().size(), 2u);
        EXPECT_EQ(s.Params()[0]->id, ID_SUBLEVEL_KZX);
        EXPECT_EQ(s.Params()[1]->id, ID_GLOBAL_OVERVIEW);
        int overview = 0, login = 0, cpu = 0, scheduler = 0;
        for (const SectionSpan& span : s.Sections()) {
            const std::string name = span.table->name;
            if (name == "overview") overview = static_cast<int>(span.count);
            if (name == "login") login = static_cast<int>(span.count);
            if (name == "CPU and latency") cpu = static_cast<int>(span.count);
            if (name == "scheduler") scheduler = static_cast<int>(span.count);
        }
        EXPECT_EQ(overview, 75);
        EXPECT_EQ(login, 258);
        EXPECT_EQ(cpu, c.cpu);
        EXPECT_EQ(scheduler, c.scheduler);
        EXPECT_EQ(s.GetParam(NOSAVEPARAM_PollKzsTimeScheduleTime_0 + 11) != nullptr, c.scheduler > 0);
        EXPECT_EQ(s.GetParam(NOSAVEPARAM_PollKzsTimeScheduleTime_0 + 12), nullptr);
        s.AttachEngine(nullptr);
    }
}

TEST_F(Configured, SwitchesWhoseCaptionsSayTheOppositeAreShownInverted) {
    Build();
    // "Old mouse behavior", "Show median levels" and "Clean up unused deprecated settings" name
    // the opposite of what the stored flag means: their views show the negated value.
    for (int32_t id : {PARAM_GUI_oldmouse, PARAM_ALL_HIDEMEDIAN, PARAM_Force_keep_deprecated_settings}) {
        SCOPED_TRACE(param_id_name(id));
        auto& flag = Item<PBool>(id);
        EXPECT_TRUE(flag.inverted.load());
        flag.SetValue(false);
        EXPECT_EQ(flag.GetDisplayText(), "YES");
        flag.SetValue(true);
        EXPECT_EQ(flag.GetDisplayText(), "NO");
    }
    auto& plain = Item<PBool>(PARAM_GUI_show_tooltips);
    EXPECT_FALSE(plain.inverted.load());
    plain.SetValue(true);
    EXPECT_EQ(plain.GetDisplayText(), "YES");
}

TEST_F(Configured, ItemsAreFiledUnderTheirSectionsAndAccountsHoldDigestsOnly) {
    Build();
    testsupport::TempDir dir;
    // A typed administrator password is stored as its digest.
    auto& stored = Item<PString>(PARAM_PASSWORD_STRING_0);
    ASSERT_TRUE(stored.SetFieldText("open sesame", false));
    EXPECT_EQ(stored.Current().size(), 64u);
    Item<PFloat>(PARAM_Framerate).SetValue(25.0f);
    const std::string path = dir.file("all.kzs");
    ASSERT_EQ(save_settings_file(&set, path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    const std::string text = testsupport::read_file(path);
    EXPECT_EQ(text.find("open sesame"), std::string::npos);
    const SettingsMap map = SettingsMap::Parse(text);
    struct Where {
        const char* section;
        const char* key;
    };
    for (const Where& w : {Where{"Orlavex Configuration", "Main Window position X"},
                           Where{"Orlavex Configuration", "Framerate"}, Where{"Preset info", "Transmitter source"},
                           Where{"User rights", "Password 0"}, Where{"Skin and sizes", "Title bar color"},
                           Where{"Common", "Latency (samples)"}, Where{"Orlavex Configuration", "Ignore high frequencies"},
                           Where{"Orlavex Dynamic Settings", "Schedule file 11"}})
        EXPECT_NE(map.Find(w.section, w.key), nullptr) << w.section << " / " << w.key;
    EXPECT_EQ(*map.Find("User rights", "Password 0"), stored.Current());
    // The administrator's name and active flag, the pending account and the login forms stay out.
    for (const char* key : {"User name 0", "New password 0", "Password protection on 0"})
        EXPECT_EQ(map.Find("User rights", key), nullptr) << key;
    EXPECT_STREQ(set.GetParam(ID_PRESETBRASTEL_ACTIVE_TRANSMITTER)->GetKey(), "ActTrans");

    // An all-settings preset holds no overview or login item and no file path of the scheduler.
    const std::string preset = dir.file("preset.kzs");
    ASSERT_TRUE(set.ExportPreset(preset, 5, {}));
    const std::string presetText = testsupport::read_file(preset);
    for (const char* absent : {"Main Window position X", "Password 0", "Poll KZS File name", "Schedule file",
                               "Schedule time", "Transmitter source"})
        EXPECT_EQ(presetText.find(absent), std::string::npos) << absent;
    EXPECT_NE(presetText.find("Framerate"), std::string::npos);
}

TEST_F(Configured, EachViewSeesOnlyItsOwnLoginForm) {
    Build();
    auto& protection = Item<PBool>(PARAM_PASSWORD_PROTECTIONON_ANY);
    auto& webOnly = Item<PBool>(PARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE);
    struct Case {
        bool on, web;
        bool loginShown[3];  // views 0, 5, 6
    };
    for (const Case& c : {Case{false, false, {false, false, false}}, Case{true, false, {true, true, true}},
                          Case{true, true, {false, true, true}}}) {
        SCOPED_TRACE(std::string(c.on ? "on" : "off") + (c.web ? " web only" : ""));
        protection.SetValue(c.on);
        webOnly.SetValue(c.web);
        set.ProcessChanges();
        const int views[] = {0, 5, 6};
        for (int k = 0; k < 3; ++k) {
            const int v = views[k];
            EXPECT_EQ(set.GetParam(NOSAVEPARAM_PASSWORD_LOGIN2_0 + v)->visible.load(), c.loginShown[k]) << v;
            EXPECT_EQ(set.GetParam(ID_OPEN_PASSWORD_LOGIN1_0 + v)->visible.load(), c.loginShown[k]) << v;
            EXPECT_FALSE(set.GetParam(NOSAVEPARAM_PASSWORD_LOGOUT2_0 + v)->visible.load()) << v;
        }
        EXPECT_EQ(set.GetParam(ID_OPEN_ACCOUNT)->visible.load(), c.on);
        EXPECT_EQ(set.GetParam(ID_OPEN_ACCOUNT_TEXT)->visible.load(), !c.on);
    }
    // View 5's form belongs to view 5 alone.
    set.ApplyUserRights();
    Param& five = *set.GetParam(NOSAVEPARAM_USERNAME2_0 + 5);
    for (int s = 0; s < kScopeCount; ++s) EXPECT_EQ(five.member[s].load(), s == 5) << s;
}

TEST_F(Configured, TheLoginNameIsAdminAndNoViewReadsAnEnteredPasswordBack) {
    Build();
    auto& name = Item<PString>(NOSAVEPARAM_USERNAME2_0 + 5);
    auto& password = Item<PString>(NOSAVEPARAM_PASSWORD2_0 + 5);
    for (const char* typed : {"Admin ", "admin", ""}) {
        name.SetText(typed);
        set.ProcessChanges();
        EXPECT_EQ(name.Current(), "Admin") << '"' << typed << '"';
    }
    name.TakeChanged(30);
    set.ProcessChanges();
    EXPECT_FALSE(name.TakeChanged(30)) << "\"Admin\" is left as it is";
    // An entered password reaches the engine in pass 4 and never comes back in pass 5.
    ASSERT_TRUE(password.SetFieldText("typed", false));
    const std::string digest = password.Current();
    set.StoreToEngine();
    EXPECT_EQ(std::string(engine->userPasswords[5].New()), digest);
    password.SetText("");
    std::strcpy(engine->userPasswords[5].new_, digest.c_str());
    set.LoadFromEngine();
    EXPECT_EQ(password.Current(), "");
    EXPECT_EQ(name.Current(), "Admin");
}

TEST_F(Configured, LoginLogoutAndAccountChecksFollowTheEngine) {
    Build();
    // The account in force: protection on, user 0 active with a password.
    auto& stored = Item<PString>(PARAM_PASSWORD_STRING_0);
    Item<PString>(PARAM_PASSWORD_USERNAME_0).SetText("Admin");
    ASSERT_TRUE(stored.SetFieldText("pw", false));
    Item<PBool>(PARAM_PASSWORD_PROTECTIONON_ANY).SetValue(true);
    Item<PBool>(PARAM_PASSWORD_PROTECTIONON_0).SetValue(true);
    set.StoreToEngine();
    engine->adminName.Accept();
    set.ProcessChanges();
    const int v = 6;
    auto& password = Item<PString>(NOSAVEPARAM_PASSWORD2_0 + v);
    // A wrong password: rejected, the field emptied, no login.
    ASSERT_TRUE(password.SetFieldText("wrong", false));
    gui_accept_user_account(&model, v);
    EXPECT_FALSE(set.LoggedIn(v));
    EXPECT_EQ(password.Current(), "");
    // The right one logs the view in; its form then offers the logout.
    ASSERT_TRUE(password.SetFieldText("pw", false));
    gui_accept_user_account(&model, v);
    EXPECT_TRUE(set.LoggedIn(v));
    EXPECT_EQ(password.Current(), "");
    set.ProcessChanges();
    EXPECT_TRUE(set.GetParam(NOSAVEPARAM_PASSWORD_LOGOUT2_0 + v)->visible.load());
    EXPECT_FALSE(set.GetParam(NOSAVEPARAM_PASSWORD_LOGIN2_0 + v)->visible.load());
    EXPECT_FALSE(set.LoggedIn(5)) << "another view stays out";
    // "Log out" clears the view's user.
    gui_reset_user_account(&model, v);
    EXPECT_FALSE(set.LoggedIn(v));
    set.ProcessChanges();
    EXPECT_TRUE(set.GetParam(NOSAVEPARAM_PASSWORD_LOGIN2_0 + v)->visible.load());
}

TEST_F(Configured, PendingPasswordsRunTheLoginUpdateOnceAndMarkADifferingRepetition) {
    Build();
    Item<PBool>(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY).SetValue(true);
    Item<PBool>(NOSAVEPARAM_PASSWORD_PROTECTIONON_0).SetValue(true);
    Item<PString>(NOSAVEPARAM_PASSWORD_USERNAME_0).SetText("Admin");
    set.ProcessChanges();
    auto& first = Item<PString>(NOSAVEPARAM_PASSWORD_STRING_0);
    auto& again = Item<PString>(NOSAVEPARAM_PASSWORD2_STRING_0);
    const int before = set.userLoginUpdates;
    ASSERT_TRUE(first.SetFieldText("alpha", false));
    ASSERT_TRUE(again.SetFieldText("beta", false));
    set.ProcessChanges();
    EXPECT_EQ(set.userLoginUpdates, before + 1);
    EXPECT_TRUE(first.highlighted.load());
    EXPECT_TRUE(again.highlighted.load());
    set.ProcessChanges();
    EXPECT_EQ(set.userLoginUpdates, before + 1) << "every changed flag was taken";
    ASSERT_TRUE(again.SetFieldText("alpha", false));
    set.ProcessChanges();
    EXPECT_FALSE(first.highlighted.load());
    EXPECT_FALSE(again.highlighted.load());
    // The apply button shows while anything is pending.
    set.UpdateVisibility();
    EXPECT_TRUE(set.GetParam(NOSAVEPARAM_PASSWORD_ACTIVATE)->enabled.load());
}

TEST_F(Configured, CpuPreferencesReactToCoreChoicesAndThreadChanges) {
    Build();
    auto& pref = Item<PEnum>(PARAM_CPU_PREFERENCES);
    auto& latency = Item<PEnum>(PARAM_CPU_OPT_LATENCY);
    set.ProcessChanges();
    // Latency with the one-core choice is "None", planned once.
    latency.SetValue(1);
    pref.SetValue(2);
    int applied = set.cpuPreferenceApplications;
    set.ProcessChanges();
    EXPECT_EQ(pref.GetValue(kValueCurrent), 0);
    EXPECT_EQ(set.cpuPreferenceApplications, applied + 1);
    EXPECT_EQ(Item<PEnum>(PARAM_CPU_PRESETS).GetValue(kValueCurrent), 1);
    set.ProcessChanges();
    EXPECT_EQ(pref.GetValue(kValueCurrent), 0) << "the plan itself counts as no manual change";
    // A core selection or the thread count makes it manual, the low-latency thread count not.
    for (int32_t id : {int32_t{PARAM_CPU_AFFINITY_GUI}, int32_t{PARAM_cpu_nof_threads},
                       int32_t{PARAM_CPU_AFFINITY_NORM_2_E_NEW_0 + 3}}) {
        SCOPED_TRACE(param_id_name(id));
        pref.SetValue(0);
        set.ProcessChanges();
        if (auto* mask = dynamic_cast<PHex*>(set.GetParam(id))) mask->SetValue(0x3);
        if (auto* choice = dynamic_cast<PEnum*>(set.GetParam(id))) choice->SetValue(id == PARAM_cpu_nof_threads ? 3 : 1);
        set.ProcessChanges();
        EXPECT_EQ(pref.GetValue(kValueCurrent), 3);
        EXPECT_TRUE(set.GetParam(ID_OPEN_PER_THREAD_SETTINGS_ALWAYS)->active.load());
        EXPECT_FALSE(set.GetParam(ID_OPEN_PER_THREAD_SETTINGS)->active.load());
    }
    pref.SetValue(0);
    set.ProcessChanges();
    Item<PEnum>(PARAM_cpu_nof_threads_LQLL).SetValue(2);
    set.ProcessChanges();
    EXPECT_EQ(pref.GetValue(kValueCurrent), 0);
    // With three processing threads, the masks of threads 0 to 2 are enabled.
    pref.SetValue(3);
    Item<PEnum>(PARAM_cpu_nof_threads).SetValue(3);
    set.ProcessChanges();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(set.GetParam(PARAM_CPU_AFFINITY_NORM_1_NEW_0 + i)->active.load(), i < 3) << i;
}

TEST_F(Configured, CoreMasksAndPriorityItemsCrossTheEngine) {
    Build();
    auto& mask = Item<PHex>(PARAM_CPU_AFFINITY_NORM_1_NEW_0 + 2);
    const int64_t bit40 = int64_t{1} << 40 | 0x5;
    mask.SetValue(bit40);
    set.StoreToEngine();
    EXPECT_EQ(engine->affinityMain[4].setting.mask, static_cast<uint64_t>(bit40));
    mask.SetValue(0);
    set.LoadFromEngine();
    EXPECT_EQ(mask.GetValue(kValueCurrent), bit40);
    // The real-time items have no engine field: pass 5 sets them back.
    Item<PBool>(PARAM_PROCESS_PRIORITY_RT).SetValue(true);
    set.LoadFromEngine();
    EXPECT_FALSE(Item<PBool>(PARAM_PROCESS_PRIORITY_RT).GetValue(kValueCurrent));
    EXPECT_EQ(Item<PInt>(PARAM_PROCESS_PRIORITY_RT_VALUE).GetValue(kValueCurrent), 0);
    // The high-frequency limit keeps values up to 192000 Hz; its slider reaches 24000 Hz.
    auto& target = Item<PInt>(PARAM_process_at_38K_target);
    EXPECT_TRUE(target.SetValue(192000));
    EXPECT_EQ(target.GetValue(kValueCurrent), 192000);
    EXPECT_FALSE(target.IsValidValue(192001));
    EXPECT_EQ(target.SliderPositionToValue(1.0f), 24000);
    EXPECT_FLOAT_EQ(target.GetSliderPos(kValueCurrent), 1.0f);
}

TEST_F(Configured, UnknownLegacyPresetIsReportedOncePerProcess) {
    Build();
    auto& preset = Item<PEnum>(PARAM_CPU_PRESETS);
    ::testing::internal::CaptureStderr();
    for (int n = 0; n < 2; ++n) {
        engine->config.cpuPreset = -9999;
        set.ConvertLegacyCpuPreset();
        preset.value.store(-9999);
        set.ConvertLegacyCpuPreset();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string message = "Legacy CPU preset has an unknown value -9999";
    const size_t first = said.find(message);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(message, first + 1), std::string::npos) << said;
    // Known legacy presets become preferences.
    preset.value.store(5);
    set.ConvertLegacyCpuPreset();
    EXPECT_EQ(Item<PEnum>(PARAM_CPU_PREFERENCES).GetValue(kValueCurrent), 2);
    EXPECT_EQ(Item<PEnum>(PARAM_CPU_OPT_LATENCY).GetValue(kValueCurrent), 5);
}

TEST_F(Configured, MovingScheduleEntriesCarriesTheActiveEntry) {
    Build();
    auto active = [&](int i) { return Item<PBool>(NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + i).GetValue(kValueCurrent); };
    auto& manager = Item<PListManager>(PARAM_LISTMANAGER_TIMESCHEDULE);
    EXPECT_EQ(manager.GetMaximum(), 12);
    engine->config.scheduleActive = 5;
    Item<PString>(NOSAVEPARAM_PollKzsTimeScheduleTime_0 + 5).SetText("mon 10:30");
    move_schedule_entry(set, 5, 1);
    EXPECT_EQ(engine->config.scheduleActive, 1);
    EXPECT_TRUE(active(1));
    EXPECT_FALSE(active(5));
    EXPECT_EQ(Item<PString>(NOSAVEPARAM_PollKzsTimeScheduleTime_0 + 1).Current(), "mon 10:30");
    move_schedule_entry(set, 5, 1);
    EXPECT_EQ(engine->config.scheduleActive, -1);
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(active(i)) << i;
    // An edited entry is in use and the schedule is parsed again; one test switch at a time
    // (passes 3 and 4 apply both).
    set.schedulerChanged = false;
    Item<PBool>(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + 2).SetValue(true);
    set.UpdateVisibility();
    Item<PBool>(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + 4).SetValue(true);
    set.StoreToEngine();
    EXPECT_TRUE(set.schedulerChanged);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Item<PBool>(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + i).GetValue(kValueCurrent), i == 4) << i;
}

}  // namespace

namespace {

// Password protection holds after a start: the file's account is in force, the pending copies
// agree with it (no apply pending), and a view logs in with the password.
TEST_F(Configured, PasswordProtectionHoldsAfterAStart) {
    testsupport::TempDir dir;
    std::string digest;
    {
        Build();
        auto& stored = Item<PString>(PARAM_PASSWORD_STRING_0);
        ASSERT_TRUE(stored.SetFieldText("pw", false));
        digest = stored.Current();
        ASSERT_EQ(digest.size(), 64u);
    }
    const std::string path = dir.file("settings.kzs");
    testsupport::write_file(path, "[User rights]\nPassword protection on=1\nPassword 0=" + digest + "\n");
    Model m;
    ParSet& s = *m.GetParSet();
    testsupport::TestEngine e_owner = testsupport::make_test_engine(&m);
    ModelCommon& e = *e_owner;
    s.AttachEngine(&e);
    build_parameter_tree(s);
    ASSERT_EQ(LoadKzs(&s, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    EXPECT_TRUE(e.passwordProtectionOn.Old());
    EXPECT_TRUE(e.passwordProtectionOn.New());
    EXPECT_TRUE(e.loginCheckPending.Old());
    EXPECT_FALSE(pending_account_changes(s));
    auto* password = dynamic_cast<PString*>(s.GetParam(NOSAVEPARAM_PASSWORD2_0 + 3));
    ASSERT_NE(password, nullptr);
    ASSERT_TRUE(password->SetFieldText("pw", false));
    gui_accept_user_account(&m, 3);
    EXPECT_TRUE(s.LoggedIn(3));
    s.AttachEngine(nullptr);
}

}  // namespace

namespace {

TEST_F(Configured, TheUptimeItemShowsTheFormattedDuration) {
    Build();
    set.UpdateVisibility();
    const std::string text = set.UptimeText();
    EXPECT_EQ(text.rfind("0 days, 0:00:0", 0), 0u) << text;
    EXPECT_EQ(std::string(Item<PDisplayText>(NOSAVEPARAM_SWUPTIME).GetText(0)), text);
}

}  // namespace
