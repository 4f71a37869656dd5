// The configuration section as rows. The general page's values live in the engine's history,
// settings and configuration record; the login forms are one per view and belong to that view
// alone; the skin items set the model's skin and size records; the CPU page's items are walked
// with the common statements of settings/sync/cpu_page.cpp; the scheduler page mirrors the
// engine's schedule.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/configuration_rows.h"

#include <sched.h>

#include <atomic>
#include <cstring>
#include <string>

#include "engine/affinity_entry.h"
#include "engine/common.h"
#include "engine/history.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_meter.h"
#include "params/p_popup.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "settings/declarations/configuration_marks.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/configuration_work.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kConfigurationSection = section_record("BrastelZQV Configuration", "Orlavex Configuration");
const ParamNames kUserRightsSection = section_record("User rights");
const ParamNames kSkinSection = section_record("Skin and sizes");
const ParamNames kGlobalProcessingSection = section_record("Global processing settings", "Common");
const ParamNames kPollingSection = section_record("Polling", "Orlavex Dynamic Settings");

template <auto... P>
constexpr EngineFieldFn history_field = engine_field<pointee_of<engine_room, &Common::history>, P...>;
template <auto... P>
constexpr EngineFieldFn skin_field = engine_field<pointee_of<engine_room, &Common::model>, P...>;


template <uint32_t Marks>
void marked(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) apply_declare_marks(item, Marks);
}

// ---- general page ----

// The title-bar text of the history (31 characters and the terminator).
void* title_text(Common& c) {
    static_assert(text_buffer_fits(sizeof(History::titleText), 31), "the title-bar text fits");
    return c.history ? c.history->titleText : nullptr;
}

// The uptime is formatted when a view refreshes what it shows (declaration and pass 3); pass 4
// shows the text as last formatted.
void uptime_hook(ParSet& set, Param& item, int mode, int) {
    if (mode != kWalkVisibility && mode != kWalkDeclare && mode != kWalkStore) return;
    if (mode != kWalkStore) set.FormatDuration();
    const std::string text = set.UptimeText();
    auto& display = static_cast<PDisplayText&>(item);
    if (text != display.GetText(0)) display.SetValue(text.c_str());
}

// The program's version, given again by pass 4.
constexpr char kVersionText[] = "10.11";
void version_hook(ParSet&, Param& item, int, int) {
    auto& display = static_cast<PDisplayText&>(item);
    if (std::strcmp(display.GetText(0), kVersionText) != 0) display.SetValue(kVersionText);
}

Param* make_error_list(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PVarnokKoekError(set.GetModel(), set.TextPool(), id);
}

double language_index(Common& c, int) { return c.history ? c.history->language : 0; }

// The language choice: pass 4 applies it (loading the texts when it changed), pass 5 shows the
// engine's index.
void language_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare || mode == kWalkVisibility) apply_declare_marks(item, kMarkResetNever);
    if (mode == kWalkStore) set.ApplyLanguageChoice(item);
    if (mode == kWalkLoad && set.GetEngine() && set.GetEngine()->history)
        static_cast<PEnum&>(item).SetValue(set.GetEngine()->history->language);
}

// The processor-feature switches: pass 4 sets the targets, pass 5 shows them; right after the
// AVX2 switch (declaration, passes 3 and 4) the kernels' use flags follow the targets and what
// the processor supports. Each switch is shown only on a processor that has the feature.
template <bool Avx2>
void cpu_feature_hook(ParSet&, Param& item, int mode, int) {
    std::atomic<bool>& target = Avx2 ? avx2_target : sse2_target;
    auto& flag = static_cast<PBool&>(item);
    if (mode == kWalkStore) target.store(flag.GetValue(kValueCurrent));
    if (mode == kWalkLoad) flag.SetValue(target.load());
    if (Avx2 && (mode == kWalkDeclare || mode == kWalkVisibility || mode == kWalkStore)) update_display_flags();
}
bool sse2_shown(ParSet&, Param&) { return sse2_supported; }
bool avx2_shown(ParSet&, Param&) { return avx2_supported; }
// Tooltips are texts of the built-in language: a translation has none to show.
bool tooltips_shown(ParSet& set, Param&) { return get_current_int_value(set.GetParam(PARAM_Language)) == 0; }
// Resetting the medians means something only while they are shown.
bool reset_medians_shown(ParSet& set, Param&) {
    Param* hide = set.GetParam(PARAM_ALL_HIDEMEDIAN);
    return hide && hide->enabled.load() && !get_current_bool_value(hide);
}
double sse2_target_value(Common&, int) { return sse2_target.load() ? 1 : 0; }
double avx2_target_value(Common&, int) { return avx2_target.load() ? 1 : 0; }


constexpr SectionRow kGeneralRows[] = {
    {.cls = RowClass::Marker, .id = ID_BEGIN_ALLSETTINGS_START, .labels = {"---ALLSETTINGS START---"},
     .post = kPostNotSaved},
    {.cls = RowClass::Bool, .id = PARAM_HACK_LowLatencyDualProcessingHack, .key = "HACK_Dua",
     .name = "HACK: LowLatencyDualProcessingHack", .labels = {"LowLatencyDualProcessingHack|%s"},
     .payload = {.flag = false}, .post = kPostNotSaved | kPostHidden, .section = &kConfigurationSection},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL, .labels = {"Configuration", "Config"},
     .payload = {.level = 0, .title = "Configuration"}},
    {.cls = RowClass::TextDisplay, .id = NOSAVEPARAM_SWVERSION, .labels = {"Software version|%s"},
     .payload = {.textLength = 24, .text = kVersionText}, .hook = version_hook, .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::TextDisplay, .id = NOSAVEPARAM_SWUPTIME, .labels = {"Uptime|%s"},
     .payload = {.textLength = 64, .text = ""}, .hook = uptime_hook, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Button, .id = NOSAVEPARAM_BUTTON_VISITWEBSITE,
     .labels = {"Visit the Orlavex web site for information and updates|"},
     .payload = {.action = &Model::OpenHomePage}},
    {.cls = RowClass::Built, .id = ID_VARNOK_KOEK_ERRORS, .payload = {.make = make_error_list}},
    {.cls = RowClass::Heading, .id = ID_OPEN_BYPASS, .labels = {"Bypass"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Bypass, .key = "GlobByps", .name = "Bypass Orlavex",
     .labels = {"Bypass processing|%s", "BYPASS|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::bypass>},
    {.cls = RowClass::Heading, .id = ID_OPEN_LANGUAGE, .labels = {"Language"}, .payload = {.style = 1}},
    {.cls = RowClass::Enum, .id = PARAM_Language, .key = "LANGUAGE", .name = "Language", .labels = {"Language|%s"},
     .payload = {.resolution = 256, .optionList = kRuntimeLanguages, .unknownAllowed = true},
     .init = InitSource::Read, .initRead = language_index, .webWidth = 100, .requiredLevel = 100,
     .hook = language_hook,
     .hookModes = kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)},
    {.cls = RowClass::Button, .id = NOSAVEPARAM_EXPORT_LANGUAGE, .labels = {"Export language file Export.kzl|"},
     .payload = {.action = &Model::ExportLanguageFile}, .webWidth = 50},
    {.cls = RowClass::Heading, .id = ID_OPEN_SYSTEM_UPTIME, .labels = {"System info"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_Debug_Settings, .labels = {"Developer and debugging settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_ICONIFY, .labels = {"User interface"}, .payload = {.style = 2}},
    {.cls = RowClass::Bool, .id = PARAM_Iconify, .key = "AnyIcon", .name = "Iconify on minimize",
     .labels = {"Minimize to system tray|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = history_field<&History::iconify>},
    {.cls = RowClass::Bool, .id = PARAM_IconifyAtStartup, .key = "GlobIcon", .name = "Iconify at startup",
     .labels = {"Start minimized in system tray|%s", "Start in tray|%s"}, .payload = {.flag = false},
     .init = InitSource::Engine, .engine = history_field<&History::iconifyAtStartup>},
    {.cls = RowClass::Enum, .id = PARAM_OperatingMode, .key = "MODE", .name = "Operating mode",
     .labels = {"Operating mode|%s"}, .payload = {.resolution = 16, .optionList = 47}, .init = InitSource::Engine,
     .engine = common_field<&Common::config, &Common::ConfigSettings::operatingMode>},
    as_row({.cls = RowClass::Bool, .id = PARAM_GUI_show_tooltips, .key = "GuiToolT", .name = "Show tooltips", .labels = {"Show tooltips|%s"}, .payload = {.flag = false}, .init = InitSource::Engine, .engine = history_field<&History::tooltips>},
           [](SectionRow& r) { r.shownWhen = tooltips_shown; }),
    {.cls = RowClass::Bool, .id = PARAM_Force_show_deprecated_settings, .key = "GlobDepr",
     .name = "Force display deprecated settings", .labels = {"Show deprecated settings|%s", "Show deprecated|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::engineSettings,
     &Common::EngineSettings::forceShowDeprecated>},
    {.cls = RowClass::Bool, .id = PARAM_Force_keep_deprecated_settings, .key = "GlobDepK",
     .name = "Keep deprecated settings",
     .labels = {"Clean up unused deprecated settings on preset load|%s", "Clean up deprecated|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::engineSettings,
     &Common::EngineSettings::forceKeepDeprecated>,
     .hook = marked<kMarkInverted>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_Skin, .key = "Skin", .name = "GUI Skin", .labels = {"Skin|%s"},
     .payload = {.resolution = 256, .optionList = 52}, .init = InitSource::Engine,
     .engine = history_field<&History::skin>},
    {.cls = RowClass::Float, .id = PARAM_Skin_Brightness, .key = "SkinLite", .name = "GUI Brightness",
     .labels = {"Brightness|%.2f"}, .payload = {.decimals = 2, .minimum = 0.75, .maximum = 1.25, .resolution = 10},
     .init = InitSource::Engine, .engine = history_field<&History::skinBrightness>},
    {.cls = RowClass::Bool, .id = PARAM_fullscreen, .key = "GlobFull", .name = "Full screen mode",
     .labels = {"Full screen mode|%s", "Full screen|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = history_field<&History::fullscreen>},
    {.cls = RowClass::Bool, .id = PARAM_GUI_draw_waves_half_size, .key = "GlobGWHH",
     .name = "Draw scopes at half height",
     .labels = {"Draw scopes at half height|%s", "Half height scopes|%s", "Small scopes|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = history_field<&History::halfSizeWaves>},
    {.cls = RowClass::Bool, .id = PARAM_GUI_center_texts, .key = "GlobCenT", .name = "Center texts",
     .labels = {"Center texts|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = history_field<&History::centredTexts>},
    {.cls = RowClass::Bool, .id = PARAM_GUI_oldmouse, .key = "GlobMou1", .name = "New mouse behavior",
     .labels = {"Old mouse behavior|%s", "Old mouse|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::guiOldmouse>, .deprecated = true,
     .hook = marked<kMarkInverted>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_GUI_enable_hear_and_difference, .key = "GlobEHD",
     .name = "Enable Hear and Difference buttons",
     .labels = {"Enable Hear and Difference/Monitor buttons|%s", "Enable Hear and Difference|%s",
                "Enable Hear/Difference|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::entry,
     &Common::EntrySettings::hearAndDifference>,
     .width = FieldWidth::AtomicByte},
    {.cls = RowClass::String, .id = PARAM_NOVST_TITLE_EXTRA_INFO, .key = "XtraInfo", .name = "Extra info in title bar",
     .labels = {"Title bar info|%s"}, .payload = {.textLength = 31}, .init = InitSource::Read,
     .initTextRead = [](const Common& c, int) { return c.history ? std::string(c.history->titleText) : std::string(); },
     .engine = title_text},
    {.cls = RowClass::Heading, .id = ID_OPEN_ALL_PROCESSING_BLOCK, .labels = {"Processing settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_ALL_collect_immediately, .key = "CollLOCK",
     .name = "Block all processing when doing difficult calculations",
     .labels = {"Temporarily block processing chain when changing settings requires long recalculation|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::config,
     &Common::ConfigSettings::blockDuringRecalculation>},
    {.cls = RowClass::Heading, .id = ID_OPEN_ALL_MEDIAN, .labels = {"Median displays"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_ALL_HIDEMEDIAN, .key = "AllHiMed", .name = "Hide medians",
     .labels = {"Show median levels|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::config, &Common::ConfigSettings::hideMedians>, .hook = marked<kMarkInverted>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Button, .id = PARAM_ALL_RESETMEDIAN, .labels = {"Reset medians|"},
     .payload = {.action = &Model::ResetMedians}, .shownWhen = reset_medians_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_ENVIRONMENT, .labels = {"Environment"}, .payload = {.style = 1}},
    {.cls = RowClass::Enum, .id = PARAM_VMware, .key = "VMWARE", .name = "Running in VMware",
     .labels = {"Running in VMware|%s"}, .payload = {.resolution = 10, .optionList = 54}, .init = InitSource::Engine,
     .engine = history_field<&History::virtualMachineMode>},
    {.cls = RowClass::Heading, .id = ID_CPUFEATURES_SSEAVX, .labels = {"CPU feature support"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_CPUFEATURES_TARGET_SSE2, .key = "CPUSSE2", .name = "CPU FEATURES SSE2",
     .labels = {"CPU SSE2|%s"}, .payload = {.flag = false}, .init = InitSource::Read, .initRead = sse2_target_value,
     .post = kPostNotSaved, .shownWhen = sse2_shown, .hook = cpu_feature_hook<false>,
     .hookModes = walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)},
    {.cls = RowClass::Bool, .id = PARAM_CPUFEATURES_TARGET_AVX2, .key = "CPUAVX2", .name = "CPU FEATURES AVX2",
     .labels = {"CPU AVX2|%s"}, .payload = {.flag = false}, .init = InitSource::Read, .initRead = avx2_target_value,
     .post = kPostNotSaved, .shownWhen = avx2_shown, .hook = cpu_feature_hook<true>,
     .hookModes = kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)},
};

// ---- login section ----

// Every item of a login form belongs to its view alone.
void bind_to_view(Param& item, int view) {
    item.singleScopeIndex.store(view);
    item.singleScope.store(true);
}

void account_page(ParSet& set, Param& item, int, int) { item.SetAvailable(login_state(set, 0).protection); }
void account_info(ParSet& set, Param& item, int, int) { item.SetAvailable(!login_state(set, 0).protection); }
template <bool LoggedIn>
void view_heading(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) bind_to_view(item, number - 1);
    const LoginState s = login_state(set, number - 1);
    item.SetAvailable(LoggedIn ? s.loggedIn : s.mustLogIn);
}
void view_user_name(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) {
        bind_to_view(item, number - 1);
        apply_declare_marks(item, kMarkNotSaved | kMarkDisabled);
        item.SetInPresets(false);
    }
    login_user_name_statement(set, item);
}
void view_password(ParSet& set, Param& item, int mode, int number) {
    const int view = number - 1;
    if (mode == kWalkDeclare) {
        bind_to_view(item, view);
        apply_declare_marks(item, kMarkNotSaved | kMarkMasked);
        mirror_text_of(set, item, NOSAVEPARAM_USERNAME2_0 + view);
    }
    login_password_store(set, item, mode, view);
    login_error_marks(set, item, view);
}
void view_login_button(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) bind_to_view(item, number - 1);
    item.SetAvailable(login_state(set, number - 1).mustLogIn);
}
void view_logged_in_as(ParSet& set, Param& item, int mode, int number) {
    const int view = number - 1;
    if (mode == kWalkDeclare) {
        bind_to_view(item, view);
        apply_declare_marks(item, kMarkNotSaved | kMarkNotIncluded);
    }
    login_logged_in_text(set, item, mode, view);
    item.SetAvailable(login_state(set, view).loggedIn);
}
void view_logout_button(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) bind_to_view(item, number - 1);
    item.SetAvailable(login_state(set, number - 1).loggedIn);
}
void view_rights_issue(ParSet&, Param& item, int mode, int number) {
    if (mode != kWalkDeclare) return;
    bind_to_view(item, number - 1);
    item.SetEnabled(false);
}
void* view_entered_name(Common& c, int k) { return k >= 0 && k < Common::kUsers ? c.userNames[k].new_ : nullptr; }
std::string view_entered_name_text(const Common& c, int k) {
    return k >= 0 && k < Common::kUsers ? std::string(c.userNames[k].New(), strnlen(c.userNames[k].New(), 32))
                                        : std::string();
}

bool view_protected_or_pending(ParSet& set, Param&) {
    return login_state(set, 0).protection || is_on(set.GetParam(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY));
}
bool view_login_ready(ParSet& set, Param& item) { return login_texts_entered(set, item.singleScopeIndex.load()); }
bool view_logged_in(ParSet& set, Param& item) { return set.LoggedIn(item.singleScopeIndex.load()); }
bool account_changes_pending(ParSet& set, Param&) { return pending_account_changes(set); }

constexpr SectionRow kLoginViewRows[] = {
    {.cls = RowClass::Heading, .id = ID_OPEN_PASSWORD_LOGIN1_0, .labels = {"Account"}, .payload = {.style = 1},
     .requiredLevel = 0, .category = 2, .shownWhen = [](ParSet& s, Param&) {
         return login_state(s, 0).protection; }, .hook = view_heading<false>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_PASSWORD_LOGOUT1_0, .labels = {"Account"}, .payload = {.style = 1},
     .requiredLevel = 0, .category = 2, .shownWhen = [](ParSet& s, Param&) {
         return login_state(s, 0).protection; }, .hook = view_heading<true>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::String, .id = NOSAVEPARAM_USERNAME2_0, .labels = {"User name|%s"}, .fixedLabels = true,
     .payload = {.textLength = 32}, .init = InitSource::Read, .initTextRead = view_entered_name_text,
     .engineAt = view_entered_name, .requiredLevel = 4, .category = 2, .shownWhen = view_protected_or_pending,
     .hook = view_user_name, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::String, .id = NOSAVEPARAM_PASSWORD2_0, .labels = {"Password|%s"}, .fixedLabels = true,
     .payload = {.textLength = 64}, .requiredLevel = 4, .category = 2, .shownWhen = view_protected_or_pending,
     .hook = view_password, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Button, .id = NOSAVEPARAM_PASSWORD_LOGIN2_0, .labels = {"Log in|"},
     .payload = {.action = &Model::AcceptUserAccount}, .requiredLevel = 4, .category = 2,
     .shownWhen = view_login_ready, .hook = view_login_button, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::String, .id = NOPARAM_LoggedInAs_0, .labels = {"Logged in as|%s"}, .fixedLabels = true,
     .payload = {.textLength = 64}, .requiredLevel = 4, .category = 2, .shownWhen = view_logged_in,
     .hook = view_logged_in_as, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Button, .id = NOSAVEPARAM_PASSWORD_LOGOUT2_0, .labels = {"Log out|"},
     .payload = {.action = &Model::ResetUserAccount}, .requiredLevel = 4, .category = 2, .shownWhen = view_logged_in,
     .hook = view_logout_button, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::TextDisplay, .id = NOSAVEPARAM_RIGHTS_ISSUE_0,
     .labels = {"The entered user does not have the required rights to apply these changes.|"},
     .payload = {.textLength = 0, .text = ""}, .requiredLevel = 100, .category = 2, .hook = view_rights_issue,
     .hookModes = kDeclareOnly},
};
constexpr RowFamily kLoginViews = row_family(kLoginViewRows, Common::kUsers);

bool always(ParSet&, Param&) { return true; }

constexpr SectionRow kLoginRows[] = {
    {.cls = RowClass::Page, .id = ID_OPEN_ACCOUNT, .labels = {"Account"}, .payload = {.level = 1},
     .requiredLevel = 0, .category = 2, .hook = account_page, .hookModes = kDeclareAndAllPasses,
     .section = &kUserRightsSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_PASSWORD_INFO, .labels = {"Account"}, .payload = {.style = 1},
     .requiredLevel = 0, .category = 2, .shownWhen = always, .hook = account_info, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::TextDisplay, .id = ID_OPEN_ACCOUNT_TEXT,
     .labels = {"No user accounts have been set up. You have full access to all the settings.|"},
     .payload = {.textLength = 0, .text = ""}, .requiredLevel = 100, .category = 2, .shownWhen = always,
     .hook = account_info, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Family, .family = &kLoginViews},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_PASSWORD_LOGIN, .labels = {"Password protection"},
     .payload = {.level = 1}, .requiredLevel = 4, .category = 1},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_PASSWORD_LOGIN_USERACCOUNTS, .labels = {"Password protection"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_PASSWORD_ACCOUNTS, .labels = {"Password protection"},
     .payload = {.level = 2}, .requiredLevel = 4, .category = 1},
    {.cls = RowClass::Heading, .id = ID_OPEN_PASSWORD_ACCOUNTS_MORE, .labels = {"Password protection"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1},
    {.cls = RowClass::Heading, .id = ID_OPEN_PASSWORD_ACCOUNTS_ACTIVATE, .labels = {"Apply changes"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1},
    {.cls = RowClass::Heading, .id = ID_OPEN_PASSWORD_LOGIN2A, .labels = {"Modify user accounts"},
     .payload = {.style = 14}, .requiredLevel = 0, .category = 1},
    {.cls = RowClass::Button, .id = NOSAVEPARAM_PASSWORD_ACTIVATE, .labels = {"Apply changes (BE CAREFUL!)|"},
     .payload = {.action = &Model::CheckAdminLoginAction}, .webWidth = 500, .requiredLevel = 4, .category = 1,
     .shownWhen = account_changes_pending},
};

// ---- skin, sizes and application settings ----

// The colour settings (the theme's) and the font and size settings (the metrics'), in list
// order. Passes 3 and 4 both store their values into the model's records and then, at the last
// item of each group, take the group's change marks in list order: whichever pass runs first
// after a change marks the window's theme or metrics once, and the records it marks on already
// hold the new values. The window recomputes its styles from the records at its next paint, on
// its own thread.
constexpr int32_t kThemeItems[] = {PARAM_SKIN_MAIN_DARK, PARAM_SKIN_MAIN_LIGHT, PARAM_SKIN_MAIN_ACCENT,
                                   PARAM_SKIN_BACKGROUND, PARAM_SKIN_BLOCK, PARAM_SKIN_BLOCKFADE};
constexpr int32_t kMetricsItems[] = {PARAM_FONT_PT_TINY,     PARAM_FONT_PT_MEDIUM,     PARAM_FONT_PT_NORMAL,
                                     PARAM_FONT_PT_HEADER,   PARAM_FONT_PT_PAGEHEADER, PARAM_FONT_PT_HUGE,
                                     PARAM_FONT_PT_TOPBAR,   PARAM_Zoom,               PARAM_Compact,
                                     PARAM_BlockSpacing,     PARAM_BlocksPerLine};

template <class T>
void store_style(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
float float_of(ParSet& set, int32_t id) { return get_current_float_value(set.GetParam(id)); }
int64_t int_of(ParSet& set, int32_t id) { return get_current_int_value(set.GetParam(id)); }

// Pass 3's copies into the records (pass 4's are the rows' own engine fields, written by the walk
// before the hooks run). An item that is not declared leaves its field as it is.
void store_theme_values(ParSet& set, Model& m) {
    for (int n = 0; n < 5; ++n)
        if (set.GetParam(kThemeItems[n])) store_style(m.skin.colors[n], int_of(set, kThemeItems[n]));
    if (set.GetParam(PARAM_SKIN_BLOCKFADE)) store_style(m.skin.blockIntensity, float_of(set, PARAM_SKIN_BLOCKFADE));
}
void store_metrics_values(ParSet& set, Model& m) {
    for (int n = 0; n < 7; ++n)
        if (set.GetParam(kMetricsItems[n])) store_style(m.metrics.fontSizes[n], float_of(set, kMetricsItems[n]));
    if (set.GetParam(PARAM_Zoom)) store_style(m.metrics.zoom, float_of(set, PARAM_Zoom));
    if (set.GetParam(PARAM_Compact)) store_style(m.metrics.compactness, float_of(set, PARAM_Compact));
    if (set.GetParam(PARAM_BlockSpacing)) store_style(m.metrics.spacing, float_of(set, PARAM_BlockSpacing));
    if (set.GetParam(PARAM_BlocksPerLine)) store_style(m.metrics.blocksPerRow, int_of(set, PARAM_BlocksPerLine));
}
// Takes every mark of the group (none is left for the next pass); true when any was set.
template <size_t N>
bool take_group_marks(ParSet& set, const int32_t (&ids)[N]) {
    bool any = false;
    for (int32_t id : ids)
        if (Param* p = set.GetParam(id)) any = p->TakeChanged(30) || any;
    return any;
}
Model* style_model(ParSet& set) {
    const Common* engine = set.GetEngine();
    return engine && engine->model ? engine->model : set.GetModel();
}
// At the group's last item in passes 3 and 4: the values stored, then the marks taken and the
// window's theme (Theme true) or metrics marked once.
template <bool Theme>
void style_group_end(ParSet& set, int mode) {
    if (mode != kWalkVisibility && mode != kWalkStore) return;
    Model* m = style_model(set);
    if (m && mode == kWalkVisibility) {
        if (Theme) store_theme_values(set, *m);
        else store_metrics_values(set, *m);
    }
    const bool changed = Theme ? take_group_marks(set, kThemeItems) : take_group_marks(set, kMetricsItems);
    if (changed && m) {
        if (Theme) m->MarkThemeDirty();
        else m->MarkMetricsDirty();
    }
}

// A colour names its theme colour and its companion record; its changed flag is taken at
// declaration.
template <int Colour>
void colour_declared(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) {
        static_cast<PHex&>(item).colorReference.store(Colour);
        item.TakeChanged(30);
    }
}
// A font or size setting likewise; the block intensity, which the theme reads, ends the theme's
// group, the blocks per line the metrics' group.
template <bool GroupEnd, bool Theme>
void style_size_declared(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) {
        item.TakeChanged(30);
        return;
    }
    if (GroupEnd) style_group_end<Theme>(set, mode);
}
void blocks_per_line_declared(ParSet& set, Param& item, int mode, int scope) {
    if (mode == kWalkDeclare) {
        auto& count = static_cast<PInt&>(item);
        count.SetMinimum(1);
        count.SetSpecialValueName(6, "Unlimited");
    }
    style_size_declared<true, false>(set, item, mode, scope);
}

// Without a model the items start from the records' own defaults.
constexpr SkinRecord kSkinDefaults{};
constexpr MetricsRecord kMetricsDefaults{};

bool low_latency_exists(const StartupFlags& f) { return f.low_latency_available; }

constexpr SectionRow kSkinRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SKINNING, .labels = {"Skin & sizes"},
     .payload = {.level = 1, .title = "Skinning"}, .section = &kSkinSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_SKINNING, .labels = {"Skin, fonts and sizes"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CUSTOMIZATION_COLORS, .labels = {"Colors"}, .payload = {.style = 1}},
    {.cls = RowClass::Hex, .id = PARAM_SKIN_MAIN_DARK, .key = "ColDark", .name = "Title bar color",
     .labels = {"Title bar color|%06X"}, .payload = {.digits = 6}, .init = InitSource::Engine,
     .initValue = static_cast<double>(kSkinDefaults.colors[1 - 1]), .engine = skin_field<&Model::skin,
     &SkinRecord::colors, 1 - 1>, .hook = colour_declared<1>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Hex, .id = PARAM_SKIN_MAIN_LIGHT, .key = "ColLight", .name = "Light accent color",
     .labels = {"Light accent color|%06X"}, .payload = {.digits = 6}, .init = InitSource::Engine,
     .initValue = static_cast<double>(kSkinDefaults.colors[2 - 1]), .engine = skin_field<&Model::skin,
     &SkinRecord::colors, 2 - 1>, .hook = colour_declared<2>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Hex, .id = PARAM_SKIN_MAIN_ACCENT, .key = "ColAccen", .name = "Main accent color",
     .labels = {"Main accent color|%06X"}, .payload = {.digits = 6}, .init = InitSource::Engine,
     .initValue = static_cast<double>(kSkinDefaults.colors[3 - 1]), .engine = skin_field<&Model::skin,
     &SkinRecord::colors, 3 - 1>, .hook = colour_declared<3>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Hex, .id = PARAM_SKIN_BACKGROUND, .key = "ColBack", .name = "Background color",
     .labels = {"Background color|%06X"}, .payload = {.digits = 6}, .init = InitSource::Engine,
     .initValue = static_cast<double>(kSkinDefaults.colors[4 - 1]), .engine = skin_field<&Model::skin,
     &SkinRecord::colors, 4 - 1>, .hook = colour_declared<4>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Hex, .id = PARAM_SKIN_BLOCK, .key = "ColBlock", .name = "Block color",
     .labels = {"Contrasting color|%06X"}, .payload = {.digits = 6}, .init = InitSource::Engine,
     .initValue = static_cast<double>(kSkinDefaults.colors[5 - 1]), .engine = skin_field<&Model::skin,
     &SkinRecord::colors, 5 - 1>, .hook = colour_declared<5>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_SKIN_BLOCKFADE, .key = "BlckFade", .name = "Block weight",
     .labels = {"Block intensity|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .initValue = kSkinDefaults.blockIntensity, .engine = skin_field<&Model::skin,
     &SkinRecord::blockIntensity>, .hook = style_size_declared<true, true>, .hookModes = kDeclareOnly | kPasses34},
    {.cls = RowClass::Heading, .id = ID_OPEN_CUSTOMIZATION_FONTS, .labels = {"Fonts"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_FONT_PT_TINY, .key = "ptTiny", .name = "Font pt Tiny",
     .labels = {"Size of tiny text|%.2f"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 30, .resolution = 100},
     .init = InitSource::Engine, .initValue = kMetricsDefaults.fontSizes[0], .engine = skin_field<&Model::metrics,
     &MetricsRecord::fontSizes>, .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_FONT_PT_MEDIUM, .key = "ptSmall", .name = "Font pt Medium",
     .labels = {"Size of medium text|%.2f"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 30, .resolution = 100},
     .init = InitSource::Engine, .initValue = kMetricsDefaults.fontSizes[1], .engine = skin_field<&Model::metrics,
     &MetricsRecord::fontSizes, 1>, .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_FONT_PT_NORMAL, .key = "ptNormal", .name = "Font pt Normal",
     .labels = {"Size of normal text|%.2f"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 30, .resolution = 100},
     .init = InitSource::Engine, .initValue = kMetricsDefaults.fontSizes[2], .engine = skin_field<&Model::metrics,
     &MetricsRecord::fontSizes, 2>, .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_FONT_PT_HEADER, .key = "ptHeader", .name = "Font pt Header",
     .labels = {"Size of header text|%.2f"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 30, .resolution = 100},
     .init = InitSource::Engine, .initValue = kMetricsDefaults.fontSizes[3], .engine = skin_field<&Model::metrics,
     &MetricsRecord::fontSizes, 3>, .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_FONT_PT_PAGEHEADER, .key = "ptPageHe", .name = "Font pt PageHeader",
     .labels = {"Size of page headers|%.2f"},
     .payload = {.decimals = 1, .minimum = 6, .maximum = 30, .resolution = 100}, .init = InitSource::Engine,
     .initValue = kMetricsDefaults.fontSizes[4], .engine = skin_field<&Model::metrics, &MetricsRecord::fontSizes, 4>,
     .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_FONT_PT_HUGE, .key = "ptSoloIc", .name = "Font pt Huge",
     .labels = {"Size of big numbers/icons (e.g. keypad)|%.2f"},
     .payload = {.decimals = 1, .minimum = 6, .maximum = 30, .resolution = 100}, .init = InitSource::Engine,
     .initValue = kMetricsDefaults.fontSizes[5], .engine = skin_field<&Model::metrics, &MetricsRecord::fontSizes, 5>,
     .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_FONT_PT_TOPBAR, .key = "ptTopBar", .name = "Font pt TopBar",
     .labels = {"Size of top bar contents|%.2f"},
     .payload = {.decimals = 1, .minimum = 6, .maximum = 30, .resolution = 100}, .init = InitSource::Engine,
     .initValue = kMetricsDefaults.fontSizes[6], .engine = skin_field<&Model::metrics, &MetricsRecord::fontSizes, 6>,
     .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SIZES_SUPPORTLEGACY, .labels = {"Sizes"}, .payload = {.level = 2}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CUSTOMIZATION_SIZES, .labels = {"Dimensions"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Zoom, .key = "TomZoomt", .name = "Zoom", .labels = {"Zoom|%3.f%%"},
     .payload = {.decimals = -1, .minimum = 0.5, .maximum = 2, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .initValue = kMetricsDefaults.zoom, .engine = skin_field<&Model::metrics,
     &MetricsRecord::zoom>, .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly | kPasses34},
    {.cls = RowClass::Float, .id = PARAM_Compact, .key = "TomKrimp", .name = "Compactness",
     .labels = {"Compactness|%3.f%%"},
     .payload = {.decimals = -1, .minimum = 0.25, .maximum = 1.25, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .initValue = kMetricsDefaults.compactness, .engine = skin_field<&Model::metrics,
     &MetricsRecord::compactness>, .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly | kPasses34},
    {.cls = RowClass::Float, .id = PARAM_BlockSpacing, .key = "TomSpace", .name = "Spacing",
     .labels = {"Default margin and spacing|%.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 10, .resolution = 25, .multiplier = 1},
     .init = InitSource::Engine, .initValue = kMetricsDefaults.spacing, .engine = skin_field<&Model::metrics,
     &MetricsRecord::spacing>, .hook = style_size_declared<false, false>, .hookModes = kDeclareOnly | kPasses34},
    {.cls = RowClass::Dec, .id = PARAM_BlocksPerLine, .key = "TomPlopt", .name = "Max blocks per line",
     .labels = {"Maximum number of setting blocks in a row|%d"}, .payload = {.digits = 1}, .init = InitSource::Engine,
     .initValue = static_cast<double>(kMetricsDefaults.blocksPerRow), .engine = skin_field<&Model::metrics,
     &MetricsRecord::blocksPerRow>, .hook = blocks_per_line_declared,
     .hookModes = kDeclareOnly | kPasses34},
    // The application-settings page: headings that group items of other builders.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SYSTEM, .labels = {"Application settings"}, .payload = {.level = 1},
     .section = &kConfigurationSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_SYSTEM2, .labels = {"System"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SYSTEM, .labels = {"Firmware"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SYSTEM_SETTINGS, .labels = {"Preferences"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_UI_SETTINGS, .labels = {"User interface settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_UI_DRAW_SETTINGS, .labels = {"Graphical settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_LATENCY_LQLL, .labels = {"Low latency monitoring"},
     .payload = {.style = 1}, .exists = low_latency_exists, .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_LATENCY_MENU_LQLL, .labels = {"Processing latency"},
     .payload = {.style = 1}, .exists = low_latency_exists, .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_QUALITY_MENU_LQLL, .labels = {"Audio quality"},
     .payload = {.style = 1}, .exists = low_latency_exists, .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_LATENCY, .labels = {"Processing latency"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_QUALITY, .labels = {"Audio quality"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_LATENCY_FMNORMAL, .labels = {"FM / HD"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_SOUNDCARDS_IO, .labels = {"Audio I/O"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SOUNDCARDS_IO, .labels = {"I/O"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SAMPLERATE, .labels = {"Sample rate"}, .payload = {.style = 1}},
};

// ---- CPU and latency page ----

bool not_vlk(const StartupFlags& f) { return !f.vlk; }

// The real-time priority: 0 to the system's highest FIFO priority.
Param* make_priority(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                     const ParamNames& longNames) {
    const int highest = sched_get_priority_max(SCHED_FIFO);
    return new PInt(set.GetModel(), set.TextPool(), id, TYPE_INT, 0, highest > 0 ? highest : 0,
                    static_cast<uint64_t>(row.payload.resolution), 0, set.keyRecord, group, longNames,
                    set.labelsRecord);
}
bool not_plm(const StartupFlags& f) { return !f.plm; }

// Thread CPU settings of the engine's affinity table (entry 2i main thread i, 2i + 1 its second
// thread, 14 + 2j low-latency thread j, 20 server, 21 window, 22 input, 23 recombination, 24
// low-latency recombination).
template <int Entry, int Step>
void* affinity_choice(Common& c, int k) {
    return c.affinityMain ? &c.affinityMain[Entry + Step * k].setting.choice : nullptr;
}
template <int Entry, int Step>
void* affinity_mask(Common& c, int k) {
    return c.affinityMain ? &c.affinityMain[Entry + Step * k].setting.mask : nullptr;
}


// A thread's CPU choice over the CPU core list, its mask, and a share-of-time meter.
constexpr SectionRow core_choice(int32_t id, const char* key, const char* name, EngineItemFn field, const char* l0,
    const char* l1 = nullptr,
                                 const char* l2 = nullptr) {
    return {.cls = RowClass::Enum, .id = id, .key = key, .name = name, .labels = {l0, l1, l2},
            .payload = {.resolution = 1024, .optionList = kRuntimeCpuCores, .unknownAllowed = true},
            .init = InitSource::Engine, .engineAt = field, .requiredLevel = 3, .category = 512,
            .hook = cpu_io_affinity_hook, .hookModes = kDeclareAndAllPasses};
}
constexpr SectionRow core_mask(int32_t id, const char* key, const char* name, EngineItemFn field) {
    return {.cls = RowClass::Hex, .id = id, .key = key, .name = name, .labels = {"Mask|%llX"},
            .payload = {.digits = 16}, .init = InitSource::Engine, .engineAt = field, .requiredLevel = 3,
            .category = 512, .hook = cpu_io_affinity_hook, .hookModes = kDeclareAndAllPasses};
}
constexpr SectionRow meter(int32_t id, int32_t level, const char* label) {
    return {.cls = RowClass::DisplayOne, .id = id, .labels = {label},
            .payload = {.meter = {2, 100, 0, 25, 5}, .meterMode = 34, .extra = -1, .labelShowsValue = true},
            .requiredLevel = level, .category = 512};
}
// A member of a thread family: counted from 0 in its key, from 1 in its long name (thread 0's
// name has no number), with the pass hook and pass-3 condition of its row.
constexpr SectionRow thread_member(SectionRow row, bool first, ConditionFn shown, RowHookFn hook, int32_t web = -1) {
    row.textBase = 0;
    row.nameShift = 1;
    if (first) row.lastK = 0;
    else row.firstK = 1;
    row.shownWhen = shown;
    row.hook = hook;
    row.hookModes = kDeclareAndAllPasses;
    row.webWidth = web;
    return row;
}
constexpr SectionRow low_latency_only(SectionRow row) {
    row.exists = low_latency_exists;
    return row;
}

constexpr SectionRow kCpuThreadRows[] = {
    thread_member(core_choice(PARAM_CPU_AFFINITY_NORM_1_E_NEW_0, "GlobEN1%d", "Affinity Processing main - list",
                              affinity_choice<0, 2>,
                              "Processing main CPU core thread %d|%%s"),
                  true, cpu_main_choice_shown, cpu_main_choice_hook, 50),
    thread_member(core_choice(PARAM_CPU_AFFINITY_NORM_1_E_NEW_0, "GlobEN1%d", "Affinity Processing main - list %d",
                              affinity_choice<0, 2>,
                              "Processing main CPU core thread %d|%%s"),
                  false, cpu_main_choice_shown, cpu_main_choice_hook, 50),
    thread_member(core_mask(PARAM_CPU_AFFINITY_NORM_1_NEW_0, "GlobAN1%d", "Affinity Processing main",
                            affinity_mask<0, 2>),
                  true, cpu_main_mask_shown, cpu_main_mask_hook),
    thread_member(core_mask(PARAM_CPU_AFFINITY_NORM_1_NEW_0, "GlobAN1%d", "Affinity Processing main %d",
                            affinity_mask<0, 2>),
                  false, cpu_main_mask_shown, cpu_main_mask_hook),
    thread_member(core_choice(PARAM_CPU_AFFINITY_NORM_2_E_NEW_0, "GlobEN2%d", "Affinity Processing secondary - list",
                              affinity_choice<1, 2>, "Processing second thread %d|%%s"),
                  true, cpu_second_shown, cpu_second_choice_hook, 50),
    thread_member(core_choice(PARAM_CPU_AFFINITY_NORM_2_E_NEW_0, "GlobEN2%d",
                              "Affinity Processing secondary - list %d", affinity_choice<1, 2>,
                              "Processing second thread %d|%%s"),
                  false, cpu_second_shown, cpu_second_choice_hook, 50),
    thread_member(core_mask(PARAM_CPU_AFFINITY_NORM_2_NEW_0, "GlobAN2%d", "Affinity Processing secondary",
                            affinity_mask<1, 2>),
                  true, cpu_second_shown, cpu_second_mask_hook),
    thread_member(core_mask(PARAM_CPU_AFFINITY_NORM_2_NEW_0, "GlobAN2%d", "Affinity Processing secondary %d",
                            affinity_mask<1, 2>),
                  false, cpu_second_shown, cpu_second_mask_hook),
};
constexpr RowFamily kCpuThreads = row_family(kCpuThreadRows, 7);

constexpr SectionRow kLowLatencyThreadRows[] = {
    low_latency_only(thread_member(
        core_choice(PARAM_CPU_AFFINITY_NORM_0_E_NEW_LQLL, "GloLEN1%d", "Affinity Processing LQLL - list",
                    affinity_choice<14, 2>, "Low latency CPU core thread %d|%%s",
                    "Main thread %d core|%%s", "Main %d|%%s"),
        true, cpu_low_latency_thread_shown, cpu_low_latency_thread_hook, 50)),
    low_latency_only(thread_member(
        core_choice(PARAM_CPU_AFFINITY_NORM_0_E_NEW_LQLL, "GloLEN1%d", "Affinity Processing LQLL - list %d",
                    affinity_choice<14, 2>, "Low latency CPU core thread %d|%%s",
                    "Main thread %d core|%%s", "Main %d|%%s"),
        false, cpu_low_latency_thread_shown, cpu_low_latency_thread_hook, 50)),
    as_row(low_latency_only(core_mask(PARAM_CPU_AFFINITY_NORM_0_NEW_LQLL, "GloLAN1%d",
                                      "Affinity Low Latency Processing LQLL %d", affinity_mask<14, 2>)),
           [](SectionRow& r) {
               r.textBase = 0;
               r.nameShift = 1;
               r.shownWhen = cpu_low_latency_thread_shown;
               r.hook = cpu_low_latency_thread_hook;
               r.post = 0;
           }),
    as_row(low_latency_only(meter(ID_CPU_ACTUAL_INTERNAL_THREAD_0_LQLL, 0, "Thread %d|")), [](SectionRow& r) {
        r.webWidth = 50;
        r.shownWhen = cpu_low_latency_thread_shown;
        r.hook = cpu_low_latency_thread_hook;
        r.hookModes = kDeclareAndAllPasses;
    }),
};
constexpr RowFamily kLowLatencyThreads = row_family(kLowLatencyThreadRows, 3);

constexpr SectionRow kCpuRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL_CPU, .labels = {"CPU & Latency", "CPU"},
     .payload = {.level = 1, .title = "CPU"}, .requiredLevel = 0, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES_CPU_LQLL, .labels = {"Low latency monitoring"},
     .payload = {.style = 1}, .exists = low_latency_exists, .requiredLevel = 100, .category = 512,
     .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_CPU_MENU_LQLL, .labels = {"Processing resources"},
     .payload = {.style = 1}, .exists = low_latency_exists, .requiredLevel = 100, .category = 512,
     .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES, .labels = {"Resource usage"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES_APP, .labels = {"Application"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES_CPU, .labels = {"Resource allocation"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES_CPU_PROCESS, .labels = {"Processing"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES_CPU_GUI, .labels = {"Graphical User Interface"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES_CPU_WEB, .labels = {"Webserver"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_RESOURCES_CPU_IO, .labels = {"I/O"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_IO_CPU, .labels = {"Processing resources"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_CPU_AND_LATENCY, .labels = {"CPU and latency"}, .payload = {.style = 1},
     .requiredLevel = 0, .category = 512},
    {.cls = RowClass::Enum, .id = PARAM_CPU_PRESETS, .key = "GlobCPUS", .name = "CPU preset",
     .labels = {"CPU usage|%s"},
     .payload = {.resolution = 256, .optionList = kRuntimeCpuPresets, .unknownAllowed = true},
     .init = InitSource::Engine,
     .engine = common_field<&Common::config, &Common::ConfigSettings::cpuPreset>, .requiredLevel = 100, .category = 512,
     .hook = cpu_presets_hook,
     .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Enum, .id = PARAM_CPU_PREFERENCES, .key = "GlobCPUP", .name = "CPU preferences",
     .labels = {"Processing thread distribution|%s", "Prefer|%s"}, .payload = {.resolution = 256, .optionList = 93},
     .init = InitSource::Engine, .engine = common_field<&Common::config, &Common::ConfigSettings::cpuPreference>,
     .requiredLevel = 1, .category = 512,
     .hook = cpu_preference_hook, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Enum, .id = PARAM_CPU_OPT_THRGHPT, .key = "GlobCPUT", .name = "CPU opt throughput",
     .labels = {"Number of CPU cores|%s"},
     .payload = {.resolution = 256, .optionList = kRuntimeCpuThroughput, .unknownAllowed = true},
     .init = InitSource::Engine,
     .engine = common_field<&Common::config, &Common::ConfigSettings::throughputChoice>, .requiredLevel = 1,
     .category = 512,
     .shownWhen = cpu_throughput_shown, .hook = cpu_throughput_hook, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Enum, .id = PARAM_CPU_OPT_LATENCY, .key = "GlobCPUL", .name = "CPU opt latency",
     .labels = {"Number of CPU cores|%s"},
     .payload = {.resolution = 256, .optionList = kRuntimeCpuLatency, .unknownAllowed = true},
     .init = InitSource::Engine,
     .engine = common_field<&Common::config, &Common::ConfigSettings::latencyChoice>, .requiredLevel = 1,
     .category = 512,
     .shownWhen = cpu_latency_shown, .hook = cpu_latency_hook, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_CPU_MULTIPLE, .key = "GlobCPUM", .name = "No affinities",
     .labels = {"Assign threads to preferred CPU cores|%s", "Set affinities|%s"}, .payload = {.flag = false},
     .init = InitSource::Engine, .engine = common_field<&Common::config, &Common::ConfigSettings::assignCores>,
     .requiredLevel = 1, .category = 512,
     .shownWhen = cpu_multiple_shown, .hook = cpu_multiple_hook, .hookModes = kDeclareAndAllPasses},
    // Real-time scheduling: kept as settings of the page; no engine field takes them.
    {.cls = RowClass::Bool, .id = PARAM_PROCESS_PRIORITY_RT, .key = "GlobPrRt",
     .name = "Processing CPU priority: Real-time scheduling", .labels = {"Realtime|%s"}, .payload = {.flag = false},
     .post = kPostNotSaved, .exists = not_vlk, .requiredLevel = 100, .category = 512, .hook = cpu_priority_hook,
     .hookModes = walk_mode_bit(kWalkLoad)},
    {.cls = RowClass::Built, .id = PARAM_PROCESS_PRIORITY_RT_VALUE, .key = "GlobRtVl",
     .name = "Processing CPU priority: Real-time Priority", .labels = {"Priority|%lld"},
     .payload = {.resolution = 1024, .make = make_priority}, .post = kPostNotSaved, .exists = not_vlk,
     .requiredLevel = 100, .category = 512, .shownWhen = cpu_priority_value_shown, .hook = cpu_priority_hook,
     .hookModes = walk_mode_bit(kWalkLoad)},
    {.cls = RowClass::Enum, .id = PARAM_QualityLatency_BlockSize, .key = "GlobLate", .name = "Latency (samples)",
     .labels = {"Processing latency|%s"}, .payload = {.minimum = 7, .maximum = 12, .resolution = 20, .optionList = 25},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings, &Common::PlanSettings::blockSize>,
     .requiredLevel = 0, .category = 512,
     .section = &kGlobalProcessingSection, .clamp = true},
    {.cls = RowClass::Float, .id = PARAM_QualityLatency_Quality2, .key = "GlobQual",
     .name = "CPU usage - Quality (new style)", .labels = {"Audio quality|%3.f%%", "Quality|%.f%%"},
     .payload = {.decimals = 0, .minimum = 0.2, .maximum = 1.5, .resolution = 2, .multiplier = 100},
     .init = InitSource::Engine, .engine = common_field<&Common::engineSettings, &Common::EngineSettings::quality2>,
     .requiredLevel = 0, .category = 512,
     .hook = cpu_vlk_marks, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_block_heavy_processing, .key = "BlockHea", .name = "Block heavy CPU processing",
     .labels = {"Limit CPU|%s"}, .payload = {.resolution = 16, .optionList = 29}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::blockHeavyProcessing>, .requiredLevel = 0,
     .category = 512,
     .hook = cpu_vlk_marks, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_process_at_38K, .key = "Glob38K", .name = "Ignore high frequencies",
     .labels = {"Don't process high frequencies above lowpass filter|%s", "Don't process high freqs|%s",
                "Don't process highs|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::engineSettings,
     &Common::EngineSettings::processAt38K>,
     .requiredLevel = 0, .category = 512, .hook = cpu_vlk_marks, .hookModes = kDeclareOnly,
     .section = &kConfigurationSection},
    {.cls = RowClass::Bool, .id = PARAM_process_at_38K_auto_target, .key = "Glob38KA",
     .name = "Ignore high frequencies automatic frequency",
     .labels = {"Automatic frequency|%s", "Auto frequency|%s", "Auto freq|%s"}, .payload = {.flag = false},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings, &Common::PlanSettings::autoTarget>,
     .post = kPostNotSaved,
     .webWidth = 100, .requiredLevel = 100, .category = 512, .shownWhen = cpu_auto_target_shown},
    // Any frequency up to 192000 Hz is kept; the slider covers 16000 to 24000 Hz.
    {.cls = RowClass::Int, .id = PARAM_process_at_38K_target, .key = "Glob38KF",
     .name = "Ignore high frequencies above",
     .labels = {"Frequency|%d Hz", "Freq|%d Hz"},
     .payload = {.minimum = 16000, .maximum = 192000, .resolution = 192000},
     .init = InitSource::Engine, .engine = common_field<&Common::engineSettings,
     &Common::EngineSettings::processAt38KTarget>, .width = FieldWidth::Int32,
     .post = kPostNotSaved, .webWidth = 34, .requiredLevel = 100, .category = 512, .shownWhen = cpu_target_shown,
     .hook = cpu_target_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SCREENUPDATESPEED, .labels = {"Screen updates"}, .payload = {.style = 1},
     .requiredLevel = 3, .category = 512},
    {.cls = RowClass::Float, .id = PARAM_Framerate, .key = "TomFrmrt", .name = "Framerate",
     .labels = {"Framerate|%.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 60, .resolution = 500}, .init = InitSource::Engine,
     .engine = history_field<&History::frameRate>, .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Float, .id = PARAM_ScreenUpdate, .key = "GlobRefr", .name = "CPU usage - Screen refresh speed",
     .labels = {"Display refresh speed (CPU load)|%3.f%%", "Display refresh|%3.f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = common_field<&Common::config, &Common::ConfigSettings::screenRefresh>,
     .webWidth = 100, .requiredLevel = 1,
     .category = 512},
    {.cls = RowClass::Bool, .id = PARAM_ScreenUpdate_auto, .key = "GlobRefA",
     .name = "CPU usage - Screen refresh speed - Automatically adjust", .labels = {"Auto|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::engineSettings,
     &Common::EngineSettings::screenUpdateAuto>,
     .webWidth = 30, .requiredLevel = 4, .category = 512},
    {.cls = RowClass::Bool, .id = OUTPUT_FM_RF_On, .key = "VwRf",
     .name = "CPU usage - Show GUI elements that are CPU heavy",
     .labels = {"Hide CPU heavy monitoring|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::outputFmRfOn>, .exists = not_plm,
     .requiredLevel = 0, .category = 512,
     .hook = marked<kMarkInverted>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_OVERRULE_GUI_BEHAVIOR, .key = "GlobRefT",
     .name = "CPU usage - Screen refresh optimize for low latency",
     .labels = {"Safe drawing for extreme low latency|%s", "Safe drawing for latency|%s"}, .payload = {.flag = false},
     .init = InitSource::Engine, .engine = history_field<&History::guiOverride>, .requiredLevel = 4, .category = 512},
    {.cls = RowClass::Float, .id = PARAM_OVERRULE_GUI_BEHAVIOR_LINES_PER_STEP, .key = "GlobRefL",
     .name = "CPU usage - Screen refresh x1000 pixels per ms", .labels = {"Drawing speed|%.1f Mpixels/sec"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 100, .resolution = 1000}, .init = InitSource::Engine,
     .engine = history_field<&History::linesPerStep>, .requiredLevel = 4, .category = 512,
     .shownWhen = cpu_drawing_speed_shown},
    {.cls = RowClass::Bool, .id = PARAM_OVERRULE_GUI_BEHAVIOR_TEST_FULL_REDRAW, .key = "Redraw",
     .name = "Unlimited draw mode", .labels = {"Avoid screen tearing (can cause hiccups on lowest latencies)|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::config,
     &Common::ConfigSettings::unlimitedDraw>,
     .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_AFFINITY0, .labels = {"I/O - CPU core selection"}, .payload = {.style = 1},
     .requiredLevel = 3, .category = 512},
    core_choice(PARAM_CPU_AFFINITY_INPUT_E, "GlobAInp", "Affinity Input - list", affinity_choice<22, 0>,
        "Audio input thread CPU core|%s", "Input affinity|%s", "Input|%s"),
    core_mask(PARAM_CPU_AFFINITY_INPUT, "GlobAInM", "Affinity Input", affinity_mask<22, 0>),
    core_choice(PARAM_CPU_AFFINITY_COLLECT_E, "GlobACol", "Affinity Recombine - list", affinity_choice<23, 0>,
        "Audio recombination thread CPU core|%s", "Recombine audio|%s", "Recombine|%s"),
    core_mask(PARAM_CPU_AFFINITY_COLLECT, "GlobACoM", "Affinity Recombine", affinity_mask<23, 0>),
    as_row(low_latency_only(core_choice(PARAM_CPU_AFFINITY_COLLECT_LQLL_E, "GlobACLl", "Affinity Recombine LQLL - list",
                                        affinity_choice<24, 0>,
                                        "Low latency recombination thread CPU core|%s", "Recombine LL|%s",
                                        "Recomb LL|%s")),
           [](SectionRow& r) {
               r.shownWhen = cpu_low_latency_shown;
               r.hook = cpu_io_affinity_always_hook;
           }),
    as_row(low_latency_only(core_mask(PARAM_CPU_AFFINITY_COLLECT_LQLL, "GlobACLM", "Affinity Recombine LQLL",
                                      affinity_mask<24, 0>)),
           [](SectionRow& r) {
               r.shownWhen = cpu_low_latency_shown;
               r.hook = cpu_io_affinity_always_hook;
           }),
    {.cls = RowClass::Heading, .id = ID_OPEN_AFFINITY1, .labels = {"GUI - CPU core selection"}, .payload = {.style = 1},
     .requiredLevel = 3, .category = 512},
    core_choice(PARAM_CPU_AFFINITY_GUI_E, "GlobAGui", "Affinity GUI - list", affinity_choice<21, 0>,
        "GUI Thread CPU core|%s",
                 "GUI|%s"),
    core_mask(PARAM_CPU_AFFINITY_GUI, "GlobAGuM", "Affinity GUI", affinity_mask<21, 0>),
    core_choice(PARAM_CPU_AFFINITY_SERVER_E, "GlobASer", "Affinity Server - list", affinity_choice<20, 0>,
        "Server thread CPU core|%s", "Server|%s"),
    core_mask(PARAM_CPU_AFFINITY_SERVER, "GlobASeM", "Affinity Server", affinity_mask<20, 0>),
    {.cls = RowClass::Heading, .id = ID_OPEN_AFFINITY, .labels = {"Processing - CPU core selection"},
     .payload = {.style = 3}, .requiredLevel = 3, .category = 512},
    {.cls = RowClass::Enum, .id = PARAM_cpu_nof_threads, .key = "GlobTHRD", .name = "CPU threads",
     .labels = {"Parallel threads (adds latency)|%s", "Threads (adds latency)|%s", "Threads|%s"},
     .payload = {.resolution = 1024, .optionList = 11}, .init = InitSource::Engine,
     .engine = common_field<&Common::entry, &Common::EntrySettings::workerCount>, .width = FieldWidth::AtomicInt32,
     .requiredLevel = 3, .category = 512, .hook = cpu_io_affinity_hook, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_ALLOW_MULTICORE_new, .key = "GlobMCor",
     .name = "Allow multicore processing (new)",
     .labels = {"Use subthread per channel|%s", "Subthread per channel|%s", "Subthread / channel|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::planSettings,
     &Common::PlanSettings::allowMulticore>,
     .requiredLevel = 3, .category = 512, .hook = cpu_io_affinity_hook, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::TextDisplay, .id = PARAM_CPU_AFFINITY_1, .labels = {"Main thread CPU core|"},
     .payload = {.textLength = 0, .text = ""}, .requiredLevel = 100, .category = 512,
     .shownWhen = cpu_main_caption_shown},
    {.cls = RowClass::TextDisplay, .id = PARAM_CPU_AFFINITY_2, .labels = {"Second thread CPU core|"},
     .payload = {.textLength = 0, .text = ""}, .requiredLevel = 100, .category = 512,
     .shownWhen = cpu_second_caption_shown},
    {.cls = RowClass::Family, .family = &kCpuThreads},
    {.cls = RowClass::Heading, .id = ID_OPEN_PER_THREAD_SETTINGS_ALWAYS, .labels = {"Threads and CPU core selection"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 512, .hook = cpu_manual_heading_hook,
     .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_PER_THREAD_SETTINGS, .labels = {"Threads and CPU core selection"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 512, .hook = cpu_automatic_heading_hook,
     .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_SHARED_PER_THREAD_SETTINGS, .labels = {"Threads and CPU core selection"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_KZX_CPU_AND_LATENCY_VIEW, .labels = {"CPU usage"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 512},
    {.cls = RowClass::Heading, .id = ID_OPEN_CPU_AND_LATENCY_VIEW, .labels = {"Percentage of time in processing"},
     .payload = {.style = 1}, .requiredLevel = 0, .category = 512},
    as_row(meter(ID_CPU_ACTUAL_INTERNAL_THREAD_0, 0, "Thread %d|%%.1f %%%%"), [](SectionRow& r) {
        r.repeat = 7;
        r.shownWhen = cpu_meter_shown;
    }),
    meter(ID_CPU_ACTUAL, 100, "CPU usage|%.1f %%"),
    {.cls = RowClass::Heading, .id = ID_OPEN_CPU_AND_LATENCY_VIEW2, .labels = {"Percentage of time in GUI display"},
     .payload = {.style = 1}, .requiredLevel = 0, .category = 512},
    meter(ID_CPU_GUI, 0, "CPU usage (GUI)|%.1f %%"),
    {.cls = RowClass::Heading, .id = ID_OPEN_THREADS_LQLL, .labels = {"LQLL number of threads"},
     .payload = {.style = 1},
     .exists = low_latency_exists, .requiredLevel = 3, .category = 512, .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Enum, .id = PARAM_cpu_nof_threads_LQLL, .key = "GloLTHRD", .name = "CPU threads LQLL",
     .labels = {"Low latency threads|%s", "Threads|%s"}, .payload = {.resolution = 1024, .optionList = 12},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings, &Common::PlanSettings::cpuThreadsLqll>,
     .exists = low_latency_exists,
     .requiredLevel = 4, .category = 512, .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_AFFINITY_LQLL, .labels = {"Low latency CPU core selection"},
     .payload = {.style = 1}, .exists = low_latency_exists, .requiredLevel = 0, .category = 512,
     .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_CPU_AND_LATENCY_VIEW_LQLL, .labels = {"Percentage of time in processing"},
     .payload = {.style = 1}, .exists = low_latency_exists, .requiredLevel = 100, .category = 512,
     .shownWhen = cpu_low_latency_shown},
    {.cls = RowClass::Family, .exists = low_latency_exists, .family = &kLowLatencyThreads},
    as_row(low_latency_only(meter(ID_CPU_ACTUAL_LQLL, 100, "|%.1f %%")),
           [](SectionRow& r) { r.shownWhen = cpu_low_latency_shown; }),
};

// ---- scheduler page ----

bool scheduler_exists(const StartupFlags& f) { return f.scheduler_available; }

Param* make_schedule_manager(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                             const ParamNames& longNames) {
    set.scheduleEntries.baseIds = {NOSAVEPARAM_PollKzsTimeScheduleTime_0, NOSAVEPARAM_PollKzsTimeScheduleFile_0,
                                   NOSAVEPARAM_PollKzsTimeSchedule_Test_0, NOSAVEPARAM_PollKzsTimeSchedule_Active_0};
    const Common* engine = set.GetEngine();
    const auto lowest = static_cast<int32_t>(row.payload.minimum), highest = static_cast<int32_t>(row.payload.maximum);
    int32_t shown = engine ? engine->config.scheduleShown : lowest;
    shown = shown < lowest ? lowest : shown > highest ? highest : shown;
    ParSet* s = &set;
    return new PListManager(set.GetModel(), set.TextPool(), id, 0, lowest, highest,
                            static_cast<int32_t>(row.payload.resolution), shown, set.keyRecord, group, longNames,
                            "Time schedule (example times: 'mon 10:30', '22:45', 'sat sun 12:00')|",
                            [s](int i) { clear_schedule_entry(*s, i); },
                            [s](int from, int to) { move_schedule_entry(*s, from, to); },
                            [s](int i, bool on) { enable_schedule_entry(*s, i, on); });
}
void* schedule_time(Common& c, int k) { return k < Scheduler::kEntries ? c.scheduler.timeTexts[k] : nullptr; }
void* schedule_file(Common& c, int k) { return k < Scheduler::kEntries ? c.scheduler.presetNames[k] : nullptr; }
void* schedule_test(Common& c, int k) { return k < Scheduler::kEntries ? &c.scheduler.testSwitches[k] : nullptr; }
std::string schedule_time_text(const Common& c, int k) {
    return std::string(c.scheduler.timeTexts[k], strnlen(c.scheduler.timeTexts[k], Scheduler::kTextSize - 1));
}
std::string schedule_file_text(const Common& c, int k) {
    return std::string(c.scheduler.presetNames[k], strnlen(c.scheduler.presetNames[k], 256));
}
double schedule_active_value(Common& c, int k) { return c.config.scheduleActive == k ? 1 : 0; }
bool poll_file_on(ParSet& set, Param&) { return is_on(set.GetParam(NOSAVEPARAM_PollKzsFileEnabled)); }
bool schedule_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_PollKzsTimeSchedule)); }
// An entry's active item is shown while the schedule runs with that entry in force.
bool schedule_active_shown(ParSet& set, Param&) {
    const Common* engine = set.GetEngine();
    const WalkStep* step = set.CurrentStep();
    return is_on(set.GetParam(PARAM_PollKzsTimeSchedule)) && engine && engine->scheduler.enabled != 0 &&
           step && engine->config.scheduleActive == step->number - 1;
}
std::string poll_file_text(const Common& c, int) { return std::string(c.config.pollFile); }

constexpr SectionRow kScheduleEntryRows[] = {
    {.cls = RowClass::String, .id = NOSAVEPARAM_PollKzsTimeScheduleTime_0, .key = "GlPS%4d", .name = "Schedule time %d",
     .labels = {"Time|%s"}, .fixedLabels = true, .textBase = 0, .payload = {.textLength = 31},
     .init = InitSource::Read, .initTextRead = schedule_time_text, .engineAt = schedule_time,
     .post = kPostNotInPresets, .shownWhen = schedule_on},
    // A file path chosen here is the program's to open: kept out of presets, so that a preset
    // from elsewhere cannot point the scheduler at another file.
    {.cls = RowClass::String, .id = NOSAVEPARAM_PollKzsTimeScheduleFile_0, .key = "GlPT%4d", .name = "Schedule file %d",
     .labels = {"File|%s"}, .fixedLabels = true, .textBase = 0, .payload = {.textLength = 256},
     .init = InitSource::Read, .initTextRead = schedule_file_text, .engineAt = schedule_file,
     .post = kPostNotInPresets, .shownWhen = schedule_on},
    {.cls = RowClass::Bool, .id = NOSAVEPARAM_PollKzsTimeSchedule_Test_0, .key = "GlTT%4d", .name = "Test scheduler %d",
     .labels = {"Test|%s"}, .fixedLabels = true, .textBase = 0, .payload = {.style = 1, .flag = false},
     .init = InitSource::Engine, .engineAt = schedule_test, .post = kPostNotSaved, .webWidth = 50,
     .shownWhen = schedule_on},
    {.cls = RowClass::Bool, .id = NOSAVEPARAM_PollKzsTimeSchedule_Active_0, .labels = {"Active|%s"},
     .fixedLabels = true, .textBase = 0, .payload = {.style = 1, .flag = false}, .init = InitSource::Read,
     .initRead = schedule_active_value, .post = kPostNotSaved | kPostNotIncluded, .webWidth = 50,
     .shownWhen = schedule_active_shown,
     .hook = schedule_entry_statements, .hookModes = kDeclareOnly | kPasses34},
};
constexpr RowFamily kScheduleEntries = row_family(kScheduleEntryRows, 12);

constexpr SectionRow kSchedulerRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL_SCHEDULER, .labels = {"Scheduler"},
     .payload = {.level = 1, .title = "Scheduler"}, .exists = scheduler_exists, .section = &kPollingSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_SCHEDULE, .labels = {"Preset file polling"}, .payload = {.style = 1},
     .exists = scheduler_exists},
    {.cls = RowClass::Bool, .id = NOSAVEPARAM_PollKzsFileEnabled, .key = "GlobPolE", .name = "Poll KZS Enabled",
     .labels = {"Poll KZS file|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::pollKzsFileEnabled>,
     .exists = scheduler_exists},
    // The polled file, like the schedule's files, stays out of presets.
    {.cls = RowClass::String, .id = NOSAVEPARAM_PollKzsFileName, .key = "GlobPolF", .name = "Poll KZS File name",
     .labels = {"Poll KZS file path|%s"}, .payload = {.textLength = 256}, .init = InitSource::Read,
     .initTextRead = poll_file_text, .engine = ROW_TEXT_FIELD(c.config.pollFile, 256), .post = kPostNotInPresets,
     .exists = scheduler_exists, .shownWhen = poll_file_on},
    {.cls = RowClass::Bool, .id = NOSAVEPARAM_PollKzsFileLoadAll, .key = "GlobPolA",
     .name = "Poll KZS Load all settings",
     .labels = {"Include configuration settings (can overwrite polling settings)|%s",
                "Also configuration settings (risky)|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::config,
     &Common::ConfigSettings::pollLoadAll>,
     .exists = scheduler_exists, .shownWhen = poll_file_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_SCHEDULED_POLLING, .labels = {"Scheduled preset file switching"},
     .payload = {.style = 1}, .exists = scheduler_exists},
    {.cls = RowClass::Heading, .id = ID_OPEN_SCHEDULED_POLLING_MODAL, .labels = {"Time schedule settings"},
     .payload = {.style = 1}, .exists = scheduler_exists, .shownWhen = schedule_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_SCHEDULE2,
     .labels = {"Time schedule (example times: 'mon 10:30', '22:45', 'sat sun 12:00')"}, .payload = {.style = 3},
     .exists = scheduler_exists, .shownWhen = schedule_on},
    {.cls = RowClass::Bool, .id = PARAM_PollKzsTimeSchedule, .key = "GlobPolS", .name = "Scheduler Enabled",
     .labels = {"Time schedule|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::scheduler, &Scheduler::enabled>, .exists = scheduler_exists},
    {.cls = RowClass::Bool, .id = PARAM_PollKzsTimeScheduleLoadAll, .key = "GlobPoSA", .name = "Scheduler load config",
     .labels = {"Include configuration settings (can overwrite scheduling settings)|%s",
                "Also configuration settings (risky)|%s"},
     .payload = {.flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::scheduler,
     &Scheduler::loadAll>,
     .exists = scheduler_exists, .shownWhen = schedule_on},
    {.cls = RowClass::Built, .id = PARAM_LISTMANAGER_TIMESCHEDULE, .key = "GlobPolN", .name = "Scheduler items shown",
     .payload = {.minimum = 1, .maximum = 12, .resolution = 127, .make = make_schedule_manager},
     .exists = scheduler_exists, .shownWhen = schedule_on, .hook = schedule_count_hook,
     .hookModes = walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)},
    {.cls = RowClass::Family, .exists = scheduler_exists, .family = &kScheduleEntries},
};


constexpr RowSpan kConfigurationSpans[] = {{kGeneralRows, std::size(kGeneralRows)},
                                           {kLoginRows, std::size(kLoginRows)},
                                           {kSkinRows, std::size(kSkinRows)},
                                           {kCpuRows, std::size(kCpuRows)},
                                           {kSchedulerRows, std::size(kSchedulerRows)}};
static_assert(row_ids_unique(kConfigurationSpans), "two configuration rows declare one identifier");
static_assert(row_keys_unique(kConfigurationSpans), "two configuration keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kConfigurationSpans), "two saved configuration items share section and long name");
static_assert(row_families_well_formed(kConfigurationSpans), "a configuration family is malformed");

}  // namespace

template <int N>
constexpr SectionTable config_table(const char* name, const SectionRow (&rows)[N]) {
    return {name, rows, N};
}
const SectionTable kGeneralTable = config_table("configuration", kGeneralRows);
const SectionTable kLoginTable = config_table("login", kLoginRows);
const SectionTable kSkinTable = config_table("skin and application settings", kSkinRows);
const SectionTable kCpuTable = config_table("CPU and latency", kCpuRows);
const SectionTable kSchedulerTable = config_table("scheduler", kSchedulerRows);

const ParamNames& configuration_section_record() { return kConfigurationSection; }
