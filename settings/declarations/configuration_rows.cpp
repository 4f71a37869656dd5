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

#include "engine/instance/affinity_entry.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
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
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/configuration_work.h"
#include "settings/sync/section_walk.h"

namespace {

// Of the five section records this is the one that leaves the unit: configuration_section_record()
// at the end hands out a reference to it, so it must keep static storage and not become a
// temporary.
const ParamNames kConfigurationSection = section_record("BrastelZQV Configuration", "Orlavex Configuration");
const ParamNames kUserRightsSection = section_record("User rights");
const ParamNames kSkinSection = section_record("Skin and sizes");
const ParamNames kGlobalProcessingSection = section_record("Global processing settings", "Common");
const ParamNames kPollingSection = section_record("Polling", "Orlavex Dynamic Settings");

using history_record = record_fields<pointee_of<engine_room, &Common::history>>;
using skin_record = record_fields<pointee_of<engine_room, &Common::model>>;


// Wraps apply_declare_marks in the hook signature. The marks are a template argument, so each
// combination becomes its own plain function whose address a constexpr row can hold, as in
// marked<kMarkInverted>.
template <uint32_t Marks>
void marked(ParSet&, Param& item, int mode, int) {
    // Any mode but declaration falls through, so a row that registers this hook for more passes
    // gains nothing from it.
    if (mode == kWalkDeclare) apply_declare_marks(item, Marks);
}

// ---- general page ----

// The title-bar text of the history (31 characters and the terminator).
void* title_text(Common& c) {
    // The 31 is written out here and again as textLength(31) in the PARAM_NOVST_TITLE_EXTRA_INFO
    // row. The check compares the buffer with this literal alone, so raising the row's length
    // without raising it here would go unnoticed by the compiler.
    static_assert(text_buffer_fits(sizeof(History::titleText), 31), "the title-bar text fits");
    return c.history ? c.history->titleText : nullptr;
}

// The uptime is formatted when a view refreshes what it shows (declaration and pass 3); pass 4
// shows the text as last formatted.
void uptime_hook(ParSet& set, Param& item, int mode, int) {
    // The row registers the hook for declaration and all passes, so pass 5 arrives here too and is
    // turned away; an uptime has no engine field to be loaded from.
    if (mode != kWalkVisibility && mode != kWalkDeclare && mode != kWalkStore) return;
    if (mode != kWalkStore) set.FormatDuration();
    const std::string text = set.UptimeText();
    auto& display = static_cast<PDisplayText&>(item);
    // The text is compared first, so a walk that finds the same uptime text again leaves the item
    // alone and does not set it a second time.
    if (text != display.GetText(0)) display.SetValue(text.c_str());
}

// The program's version, given again by pass 4.
constexpr char kVersionText[] = "10.11";
// Registered for pass 4 alone. The row's own .text(kVersionText) supplies the text at declaration,
// and this puts it back if the display has come to hold something else. Both use the one constant,
// so a new version number is entered in a single place.
void version_hook(ParSet&, Param& item, int, int) {
    auto& display = static_cast<PDisplayText&>(item);
    if (std::strcmp(display.GetText(0), kVersionText) != 0) display.SetValue(kVersionText);
}

// Maker for a RowClass::Built row: the row supplies the id and this function the object. The list
// takes no group or long names, so those arguments stay unnamed. The new object goes to the caller
// as a raw pointer and nothing here keeps or frees it.
Param* make_error_list(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PVarnokKoekError(set.GetModel(), set.TextPool(), id);
}

// Without a history the index is 0, the same value that tooltips_shown below takes for the
// built-in language, so a set without a history behaves as if no translation were chosen.
double language_index(Common& c, int) { return c.history ? c.history->language : 0; }

// The language choice: pass 4 applies it (loading the texts when it changed), pass 5 shows the
// engine's index.
void language_hook(ParSet& set, Param& item, int mode, int) {
    // The mark is set at declaration and again in each pass 3, so a reset mode changed in between
    // returns to 0 and resetting the settings leaves the user's language alone.
    if (mode == kWalkDeclare || mode == kWalkVisibility) apply_declare_marks(item, kMarkResetNever);
    if (mode == kWalkStore) set.ApplyLanguageChoice(item);
    // The engine and its history are both checked before the index is read. When either is missing
    // the item keeps the value it has, where language_index would have given 0.
    if (mode == kWalkLoad && set.GetEngine() && set.GetEngine()->history)
        static_cast<PEnum&>(item).SetValue(set.GetEngine()->history->language);
}

// The processor-feature switches: pass 4 sets the targets, pass 5 shows them; right after the
// AVX2 switch (declaration, passes 3 and 4) the kernels' use flags follow the targets and what
// the processor supports. Each switch is shown only on a processor that has the feature.
template <bool Avx2>
void cpu_feature_hook(ParSet&, Param& item, int mode, int) {
    // One body serves both switches: the template argument picks which of the two global targets
    // this instance reads and writes. The targets are not reached through the engine, which is why
    // the hook ignores its set.
    std::atomic<bool>& target = Avx2 ? avx2_target : sse2_target;
    auto& flag = static_cast<PBool&>(item);
    if (mode == kWalkStore) target.store(flag.GetValue(kValueCurrent));
    if (mode == kWalkLoad) flag.SetValue(target.load());
    // The SSE2 row stands before the AVX2 row, so by the time this runs in pass 4 both targets
    // hold the new choices. With SSE2 just switched off, its row stores false, the AVX2 row stores
    // its own value, and one update then sees both. Swapping the rows would update the flags from
    // a stale SSE2 target.
    if (Avx2 && (mode == kWalkDeclare || mode == kWalkVisibility || mode == kWalkStore)) update_display_flags();
}
// Visibility depends on what the processor supports and not on the target, so a switch the user
// has turned off stays on the page and can be turned on again.
bool sse2_shown(ParSet&, Param&) { return sse2_supported; }
bool avx2_shown(ParSet&, Param&) { return avx2_supported; }
// Tooltips are texts of the built-in language: a translation has none to show.
bool tooltips_shown(ParSet& set, Param&) { return get_current_int_value(set.GetParam(PARAM_Language)) == 0; }
// Resetting the medians means something only while they are shown.
bool reset_medians_shown(ParSet& set, Param&) {
    // The item's value means "hide" although its label reads "Show median levels", because the row
    // is marked inverted. An off value therefore means the medians are visible. If the item is
    // missing or disabled, the reset button is not shown.
    Param* hide = set.GetParam(PARAM_ALL_HIDEMEDIAN);
    return hide && hide->enabled.load() && !get_current_bool_value(hide);
}
// These two switches have no engine field, so their rows name a read function. Rows read their
// values as doubles, hence the 1 or 0 for a flag.
double sse2_target_value(Common&, int) { return sse2_target.load() ? 1 : 0; }
double avx2_target_value(Common&, int) { return avx2_target.load() ? 1 : 0; }


// Order matters where hooks share state, as with the SSE2 row before the AVX2 row. Some labels say
// the opposite of the field they are bound to: "Clean up unused deprecated settings" sits on
// forceKeepDeprecated and "Show median levels" on hideMedians. The kMarkInverted hook turns the
// display round, so label, field and mark have to be changed together.
constexpr SectionRow kGeneralRows[] = {
    marker_row(ID_BEGIN_ALLSETTINGS_START, "---ALLSETTINGS START---").post(kPostNotSaved),
    switch_row(PARAM_HACK_LowLatencyDualProcessingHack, "HACK_Dua", "HACK: LowLatencyDualProcessingHack",
               "LowLatencyDualProcessingHack|%s")
        .post(kPostNotSaved | kPostHidden).in(kConfigurationSection),
    page_row(ID_SUBLEVEL_GLOBAL, "Configuration", "Config").depth(0).title("Configuration"),
    row_of(RowClass::TextDisplay, NOSAVEPARAM_SWVERSION, "Software version|%s").textLength(24).text(kVersionText)
        .hook(version_hook, walk_mode_bit(kWalkStore)),
    row_of(RowClass::TextDisplay, NOSAVEPARAM_SWUPTIME, "Uptime|%s").textLength(64).text("")
        .hook(uptime_hook, kDeclareAndAllPasses),
    row_of(RowClass::Button, NOSAVEPARAM_BUTTON_VISITWEBSITE, "Visit the Orlavex web site for information and updates|")
        .action(&Model::OpenHomePage),
    row_of(RowClass::Built, ID_VARNOK_KOEK_ERRORS).make(make_error_list),
    heading_row(ID_OPEN_BYPASS, "Bypass"),
    switch_row(PARAM_Bypass, "GlobByps", "Bypass Orlavex", "Bypass processing|%s", "BYPASS|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::bypass>),
    heading_row(ID_OPEN_LANGUAGE, "Language"),
    enum_row(PARAM_Language, "LANGUAGE", "Language", "Language|%s").range(0, 1, 256).optionList(kRuntimeLanguages)
        .unknownAllowed().read(language_index).level(100).web(100)
        .hook(language_hook, kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)),
    row_of(RowClass::Button, NOSAVEPARAM_EXPORT_LANGUAGE, "Export language file Export.kzl|")
        .action(&Model::ExportLanguageFile).web(50),
    heading_row(ID_OPEN_SYSTEM_UPTIME, "System info"),
    heading_row(ID_Debug_Settings, "Developer and debugging settings"),
    heading_row(ID_OPEN_ICONIFY, "User interface").style(2),
    switch_row(PARAM_Iconify, "AnyIcon", "Iconify on minimize", "Minimize to system tray|%s")
        .field(history_record::field<&History::iconify>),
    switch_row(PARAM_IconifyAtStartup, "GlobIcon", "Iconify at startup", "Start minimized in system tray|%s",
               "Start in tray|%s")
        .field(history_record::field<&History::iconifyAtStartup>),
    enum_row(PARAM_OperatingMode, "MODE", "Operating mode", "Operating mode|%s").range(0, 1, 16).optionList(47)
        .field(common_field<&Common::config, &Common::ConfigSettings::operatingMode>),
    as_row(switch_row(PARAM_GUI_show_tooltips, "GuiToolT", "Show tooltips", "Show tooltips|%s")
            .field(history_record::field<&History::tooltips>),
           [](SectionRow& r) { r.shownWhen = tooltips_shown; }),
    switch_row(PARAM_Force_show_deprecated_settings, "GlobDepr", "Force display deprecated settings",
               "Show deprecated settings|%s", "Show deprecated|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::forceShowDeprecated>),
    switch_row(PARAM_Force_keep_deprecated_settings, "GlobDepK", "Keep deprecated settings",
               "Clean up unused deprecated settings on preset load|%s", "Clean up deprecated|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::forceKeepDeprecated>)
        .hook(marked<kMarkInverted>, kDeclareOnly),
    enum_row(PARAM_Skin, "Skin", "GUI Skin", "Skin|%s").range(0, 1, 256).optionList(52)
        .field(history_record::field<&History::skin>),
    float_row(PARAM_Skin_Brightness, "SkinLite", "GUI Brightness", "Brightness|%.2f").decimals(2)
        .range(0.75, 1.25, 10).field(history_record::field<&History::skinBrightness>),
    switch_row(PARAM_fullscreen, "GlobFull", "Full screen mode", "Full screen mode|%s", "Full screen|%s")
        .field(history_record::field<&History::fullscreen>),
    switch_row(PARAM_GUI_draw_waves_half_size, "GlobGWHH", "Draw scopes at half height",
               "Draw scopes at half height|%s", "Half height scopes|%s", "Small scopes|%s")
        .field(history_record::field<&History::halfSizeWaves>),
    switch_row(PARAM_GUI_center_texts, "GlobCenT", "Center texts", "Center texts|%s")
        .field(history_record::field<&History::centredTexts>),
    switch_row(PARAM_GUI_oldmouse, "GlobMou1", "New mouse behavior", "Old mouse behavior|%s", "Old mouse|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::guiOldmouse>).deprecated()
        .hook(marked<kMarkInverted>, kDeclareOnly),
    switch_row(PARAM_GUI_enable_hear_and_difference, "GlobEHD", "Enable Hear and Difference buttons",
               "Enable Hear and Difference/Monitor buttons|%s", "Enable Hear and Difference|%s",
               "Enable Hear/Difference|%s")
        
        .field(common_field<&Common::entry, &Common::EntrySettings::hearAndDifference>, FieldWidth::AtomicByte),
    text_row(PARAM_NOVST_TITLE_EXTRA_INFO, "XtraInfo", "Extra info in title bar", "Title bar info|%s")
        .textLength(31).source(title_text)
        .readText([](const Common& c, int) { return c.history ? std::string(c.history->titleText) : std::string(); }),
    heading_row(ID_OPEN_ALL_PROCESSING_BLOCK, "Processing settings"),
    switch_row(PARAM_ALL_collect_immediately, "CollLOCK", "Block all processing when doing difficult calculations",
               "Temporarily block processing chain when changing settings requires long recalculation|%s")
        .field(common_field<&Common::config, &Common::ConfigSettings::blockDuringRecalculation>),
    heading_row(ID_OPEN_ALL_MEDIAN, "Median displays"),
    switch_row(PARAM_ALL_HIDEMEDIAN, "AllHiMed", "Hide medians", "Show median levels|%s")
        .field(common_field<&Common::config, &Common::ConfigSettings::hideMedians>)
        .hook(marked<kMarkInverted>, kDeclareOnly),
    row_of(RowClass::Button, PARAM_ALL_RESETMEDIAN, "Reset medians|").action(&Model::ResetMedians)
        .shownWhen(reset_medians_shown),
    heading_row(ID_OPEN_ENVIRONMENT, "Environment"),
    enum_row(PARAM_VMware, "VMWARE", "Running in VMware", "Running in VMware|%s").range(0, 1, 10).optionList(54)
        .field(history_record::field<&History::virtualMachineMode>),
    heading_row(ID_CPUFEATURES_SSEAVX, "CPU feature support"),
    switch_row(PARAM_CPUFEATURES_TARGET_SSE2, "CPUSSE2", "CPU FEATURES SSE2", "CPU SSE2|%s")
        .read(sse2_target_value).post(kPostNotSaved).shownWhen(sse2_shown)
        .hook(cpu_feature_hook<false>, walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)),
    switch_row(PARAM_CPUFEATURES_TARGET_AVX2, "CPUAVX2", "CPU FEATURES AVX2", "CPU AVX2|%s")
        .read(avx2_target_value).post(kPostNotSaved).shownWhen(avx2_shown)
        .hook(cpu_feature_hook<true>, kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)),
};

// ---- login section ----

// Every item of a login form belongs to its view alone.
void bind_to_view(Param& item, int view) {
    // The index is stored before the flag. Code that finds singleScope set can then rely on the
    // index being this view's; in the other order there would be a moment when the item looked
    // bound to whatever index it held before.
    item.singleScopeIndex.store(view);
    item.singleScope.store(true);
}

// Protection is read from view 0 because the page belongs to no single view. account_info below
// asks the same question and negates it, so with the same login state the page and the "No user
// accounts" items are never available together.
void account_page(ParSet& set, Param& item, int, int) { item.SetAvailable(login_state(set, 0).protection); }
void account_info(ParSet& set, Param& item, int, int) { item.SetAvailable(!login_state(set, 0).protection); }
template <bool LoggedIn>
void view_heading(ParSet& set, Param& item, int mode, int number) {
    // Hooks receive a member number counted from 1, while views count from 0, so number 1 binds to
    // view 0. Binding happens once, at declaration; the availability below is worked out again in
    // each mode.
    if (mode == kWalkDeclare) bind_to_view(item, number - 1);
    const LoginState s = login_state(set, number - 1);
    // The same template makes both "Account" headings. The one above the login fields is available
    // while the view must log in, the one above the logout button while it is logged in.
    item.SetAvailable(LoggedIn ? s.loggedIn : s.mustLogIn);
}
// Sets up the user name field of one view. What is typed here serves the login and is no setting,
// so at declaration the item is taken out of saving and out of presets.
void view_user_name(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) {
        bind_to_view(item, number - 1);
        apply_declare_marks(item, kMarkNotSaved | kMarkDisabled);
        // A direct call, because no DeclareMark takes an item out of presets altogether;
        // kMarkOptionalInPresets would still let it be written when optional items are asked for.
        item.SetInPresets(false);
    }
    // Runs in each mode, at declaration too, and after the marks. Whatever it sets on the item
    // therefore takes precedence over the disabled state given above.
    login_user_name_statement(set, item);
}
// Sets up and runs the password field of one view: at declaration the text is masked, kept from
// being saved and tied to the view's user name; in each mode the store and the error marks follow.
void view_password(ParSet& set, Param& item, int mode, int number) {
    const int view = number - 1;
    if (mode == kWalkDeclare) {
        bind_to_view(item, view);
        apply_declare_marks(item, kMarkNotSaved | kMarkMasked);
        // The partner is found by arithmetic on ids, so the user name ids must follow one another
        // in view order: number 3 gives view 2 and the partner NOSAVEPARAM_USERNAME2_0 + 2. The
        // user name row must also come before this one, because mirror_text_of does nothing when
        // the partner is not there yet.
        mirror_text_of(set, item, NOSAVEPARAM_USERNAME2_0 + view);
    }
    // The store comes first and the error marks after it, so the marks are set on the item as this
    // call's store has left it.
    login_password_store(set, item, mode, view);
    login_error_marks(set, item, view);
}
void view_login_button(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) bind_to_view(item, number - 1);
    // The same condition as view_heading<false>, so the button and the login heading above it
    // become available and unavailable together.
    item.SetAvailable(login_state(set, number - 1).mustLogIn);
}
void view_logged_in_as(ParSet& set, Param& item, int mode, int number) {
    const int view = number - 1;
    // The text comes from login_logged_in_text and is not typed by the user, so there is nothing
    // to keep: the item is marked neither saved nor included.
    if (mode == kWalkDeclare) {
        bind_to_view(item, view);
        apply_declare_marks(item, kMarkNotSaved | kMarkNotIncluded);
    }
    login_logged_in_text(set, item, mode, view);
    item.SetAvailable(login_state(set, view).loggedIn);
}
void view_logout_button(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) bind_to_view(item, number - 1);
    // The counterpart of the login button: available under the condition of view_heading<true>, so
    // the logout heading and its button go together.
    item.SetAvailable(login_state(set, number - 1).loggedIn);
}
void view_rights_issue(ParSet&, Param& item, int mode, int number) {
    // Nothing is left to do after declaration: the item is bound to its view and disabled once.
    // The row registers this hook for declaration only, and the guard keeps that true if more
    // modes are added to the row.
    if (mode != kWalkDeclare) return;
    bind_to_view(item, number - 1);
    item.SetEnabled(false);
}
// Here k counts from 0, unlike the member number given to the hooks. An index outside 0 to kUsers
// - 1 gives null, so no address past the array is handed out.
void* view_entered_name(Common& c, int k) { return k >= 0 && k < Common::kUsers ? c.userNames[k].new_ : nullptr; }
std::string view_entered_name_text(const Common& c, int k) {
    // strnlen stops after 32 characters, the row's textLength, so the copy ends there even when no
    // terminator is found. An index out of range gives an empty text.
    return k >= 0 && k < Common::kUsers ? std::string(c.userNames[k].New(), strnlen(c.userNames[k].New(), 32))
                                        : std::string();
}

// The name and password fields also appear before protection is in force, as soon as the
// NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY switch is on. Protection is again taken from view 0,
// whichever view the item belongs to.
bool view_protected_or_pending(ParSet& set, Param&) {
    return login_state(set, 0).protection || is_on(set.GetParam(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY));
}
// Conditions get no member number, so this one and view_logged_in take the view from the item
// itself. That works only after bind_to_view has run, so a row using either condition needs a hook
// that binds it at declaration.
bool view_login_ready(ParSet& set, Param& item) { return login_texts_entered(set, item.singleScopeIndex.load()); }
bool view_logged_in(ParSet& set, Param& item) { return set.LoggedIn(item.singleScopeIndex.load()); }
bool account_changes_pending(ParSet& set, Param&) { return pending_account_changes(set); }

// One view's login form, repeated by the family below; the ids ending in _0 are those of the first
// view. The user name row has to stay ahead of the password row, which looks it up at declaration.
// The typed fields have null for key and long name and carry fixed labels.
constexpr SectionRow kLoginViewRows[] = {
    heading_row(ID_OPEN_PASSWORD_LOGIN1_0, "Account")
        .shownWhen([](ParSet& s, Param&) { return login_state(s, 0).protection; })
        .hook(view_heading<false>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_PASSWORD_LOGOUT1_0, "Account")
        .shownWhen([](ParSet& s, Param&) { return login_state(s, 0).protection; })
        .hook(view_heading<true>, kDeclareAndAllPasses),
    text_row(NOSAVEPARAM_USERNAME2_0, nullptr, nullptr, "User name|%s").textLength(32).fieldAt(view_entered_name)
        .readText(view_entered_name_text).fixedLabels().level(4).shownWhen(view_protected_or_pending)
        .hook(view_user_name, kDeclareAndAllPasses),
    text_row(NOSAVEPARAM_PASSWORD2_0, nullptr, nullptr, "Password|%s").textLength(64).fixedLabels().level(4)
        .shownWhen(view_protected_or_pending).hook(view_password, kDeclareAndAllPasses),
    row_of(RowClass::Button, NOSAVEPARAM_PASSWORD_LOGIN2_0, "Log in|").action(&Model::AcceptUserAccount).level(4)
        .shownWhen(view_login_ready).hook(view_login_button, kDeclareAndAllPasses),
    text_row(NOPARAM_LoggedInAs_0, nullptr, nullptr, "Logged in as|%s").textLength(64).fixedLabels().level(4)
        .shownWhen(view_logged_in).hook(view_logged_in_as, kDeclareAndAllPasses),
    row_of(RowClass::Button, NOSAVEPARAM_PASSWORD_LOGOUT2_0, "Log out|").action(&Model::ResetUserAccount).level(4)
        .shownWhen(view_logged_in).hook(view_logout_button, kDeclareAndAllPasses),
    row_of(RowClass::TextDisplay, NOSAVEPARAM_RIGHTS_ISSUE_0,
           "The entered user does not have the required rights to apply these changes.|")
        .text("").level(100).hook(view_rights_issue, kDeclareOnly),
};
// The member count is the same kUsers that view_entered_name checks against, so members use
// indices 0 to kUsers - 1 and their hooks get numbers 1 to kUsers.
constexpr RowFamily kLoginViews = row_family(kLoginViewRows, Common::kUsers);

// Leaves the decision to the hook: rows with this condition raise no objection of their own, and
// account_info settles through SetAvailable whether they can be seen.
bool always(ParSet&, Param&) { return true; }

// The row with id -1 is no item itself; it marks the place in the order where the rows of
// kLoginViews are put, between the account page's own items and the password protection page. The
// apply button is shown only while account changes are pending, so it cannot be pressed with
// nothing to apply.
constexpr SectionRow kLoginRows[] = {
    page_row(ID_OPEN_ACCOUNT, "Account").depth(1).hook(account_page, kDeclareAndAllPasses).in(kUserRightsSection),
    heading_row(ID_OPEN_PASSWORD_INFO, "Account").shownWhen(always)
        .hook(account_info, kDeclareAndAllPasses),
    row_of(RowClass::TextDisplay, ID_OPEN_ACCOUNT_TEXT,
           "No user accounts have been set up. You have full access to all the settings.|")
        .text("").level(100).shownWhen(always).hook(account_info, kDeclareAndAllPasses),
    row_of(RowClass::Family, -1).family(&kLoginViews),
    page_row(ID_SUBLEVEL_PASSWORD_LOGIN, "Password protection").depth(1).level(4).category(1),
    heading_row(ID_SUBLEVEL_PASSWORD_LOGIN_USERACCOUNTS, "Password protection").level(100).category(1),
    page_row(ID_SUBLEVEL_PASSWORD_ACCOUNTS, "Password protection").depth(2).level(4).category(1),
    heading_row(ID_OPEN_PASSWORD_ACCOUNTS_MORE, "Password protection").level(100).category(1),
    heading_row(ID_OPEN_PASSWORD_ACCOUNTS_ACTIVATE, "Apply changes").level(100).category(1),
    heading_row(ID_OPEN_PASSWORD_LOGIN2A, "Modify user accounts").style(14).category(1),
    row_of(RowClass::Button, NOSAVEPARAM_PASSWORD_ACTIVATE, "Apply changes (BE CAREFUL!)|")
        .action(&Model::CheckAdminLoginAction).level(4).category(1).shownWhen(account_changes_pending).web(500),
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
// The position carries meaning for the first seven entries: store_metrics_values writes entry n to
// fontSizes[n], so entry 3, PARAM_FONT_PT_HEADER, lands in fontSizes[3]. Reordering them would
// exchange font sizes without an error. The last four are stored by name and are listed here so
// that their change marks are taken. kThemeItems follows the same rule with its first five
// entries.
constexpr int32_t kMetricsItems[] = {PARAM_FONT_PT_TINY,     PARAM_FONT_PT_MEDIUM,     PARAM_FONT_PT_NORMAL,
                                     PARAM_FONT_PT_HEADER,   PARAM_FONT_PT_PAGEHEADER, PARAM_FONT_PT_HUGE,
                                     PARAM_FONT_PT_TOPBAR,   PARAM_Zoom,               PARAM_Compact,
                                     PARAM_BlockSpacing,     PARAM_BlocksPerLine};

// The fields are plain members that the window reads on its own thread. The atomic reference makes
// each store indivisible, so a reader cannot catch half a value. Relaxed order promises nothing
// between fields: a paint during the copying may see some new values beside old ones. Other
// accesses that can overlap with these stores must be atomic as well.
template <class T>
void store_style(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
float float_of(ParSet& set, int32_t id) { return get_current_float_value(set.GetParam(id)); }
// Returns int64_t because store_style deduces one type from both arguments: the colours and
// blocksPerRow take this function's result, the other fields float_of's. A field of another type
// would fail to compile and not be converted silently.
int64_t int_of(ParSet& set, int32_t id) { return get_current_int_value(set.GetParam(id)); }

// Pass 3's copies into the records (pass 4's are the rows' own engine fields, written by the walk
// before the hooks run). An item that is not declared leaves its field as it is.
void store_theme_values(ParSet& set, Model& m) {
    // Five of the six theme items are colours and go by position: n = 4 is PARAM_SKIN_BLOCK and
    // fills colors[4], the element its row writes as 5 - 1. The sixth is the block intensity, a
    // float in a field of its own, and is stored after the loop.
    for (int n = 0; n < 5; ++n)
        if (set.GetParam(kThemeItems[n])) store_style(m.skin.colors[n], int_of(set, kThemeItems[n]));
    if (set.GetParam(PARAM_SKIN_BLOCKFADE)) store_style(m.skin.blockIntensity, float_of(set, PARAM_SKIN_BLOCKFADE));
}
void store_metrics_values(ParSet& set, Model& m) {
    // The loop stops at 7, where the font sizes end; entries 7 to 10 of the list are zoom,
    // compactness, spacing and blocks per line, each with its own field and type, and follow one
    // by one.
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
    // TakeChanged stands on the left of the "or" so that it is called for each item. Written the
    // other way round, a mark on PARAM_Zoom would cut the call short for PARAM_BlockSpacing, whose
    // mark would survive into the next pass and mark the metrics a second time.
    for (int32_t id : ids)
        if (Param* p = set.GetParam(id)) any = p->TakeChanged(30) || any;
    return any;
}
Model* style_model(ParSet& set) {
    const Common* engine = set.GetEngine();
    // The engine's model comes first because the rows' fields are reached through Common::model,
    // and pass 3 has to copy into the same record that pass 4 writes. The set's own model stands
    // in when there is no engine or the engine has none.
    return engine && engine->model ? engine->model : set.GetModel();
}
// At the group's last item in passes 3 and 4: the values stored, then the marks taken and the
// window's theme (Theme true) or metrics marked once.
template <bool Theme>
void style_group_end(ParSet& set, int mode) {
    // Declaration and pass 5 end here. Marks raised while values are loaded in pass 5 stay on the
    // items until the next pass 3 or 4 takes them.
    if (mode != kWalkVisibility && mode != kWalkStore) return;
    Model* m = style_model(set);
    // Copying is needed in pass 3 only. By the time pass 4 reaches the last item of the group, the
    // walk has already written each row's field.
    if (m && mode == kWalkVisibility) {
        if (Theme) store_theme_values(set, *m);
        else store_metrics_values(set, *m);
    }
    // The marks are taken before the model is looked at, so without a model they are cleared as
    // well and do not pile up. Example: the user changes the zoom and pass 3 comes first. It
    // stores the zoom, takes the mark and marks the metrics; pass 4 then finds no mark and does
    // not mark them again.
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
    // Colour counts from 1 while the record's array counts from 0, so the row of colour 3 pairs
    // colour_declared<3> with colors[3 - 1]; both numbers have to change together. Taking the
    // changed flag here keeps the initial value from passing for a user's change, which would mark
    // the theme in the first pass.
    if (mode == kWalkDeclare) {
        static_cast<PHex&>(item).colorReference.store(Colour);
        item.TakeChanged(30);
    }
}
// A font or size setting likewise; the block intensity, which the theme reads, ends the theme's
// group, the blocks per line the metrics' group.
template <bool GroupEnd, bool Theme>
void style_size_declared(ParSet& set, Param& item, int mode, int) {
    // At declaration nothing but the flag is cleared. The return matters for the last item of a
    // group, which would otherwise go on to the group's work before any pass has run.
    if (mode == kWalkDeclare) {
        item.TakeChanged(30);
        return;
    }
    // Of the rows using this hook, only those with GroupEnd true do anything in a pass. Zoom,
    // compactness and spacing register for passes 3 and 4 as well, but with GroupEnd false the
    // call ends here without effect, and their changes are picked up at the blocks-per-line row.
    if (GroupEnd) style_group_end<Theme>(set, mode);
}
void blocks_per_line_declared(ParSet& set, Param& item, int mode, int scope) {
    // The limits are set before style_size_declared is called, so a changed flag that they might
    // raise is cleared by it along with the rest. The cast needs the row's class to build a PInt.
    if (mode == kWalkDeclare) {
        auto& count = static_cast<PInt&>(item);
        count.SetMinimum(1);
        // The value 6 is shown as "Unlimited" but is stored as the number 6, so code that reads
        // blocksPerRow has to know that 6 stands for no limit.
        count.SetSpecialValueName(6, "Unlimited");
    }
    style_size_declared<true, false>(set, item, mode, scope);
}

// Without a model the items start from the records' own defaults.
constexpr SkinRecord kSkinDefaults{};
// Being constexpr, the record can be read while the row table is built at compile time. A default
// changed in MetricsRecord thus reaches the .value() of its row without an edit here.
constexpr MetricsRecord kMetricsDefaults{};

// Gets the startup flags and nothing else, so it decides whether a row exists in this run at all.
// Conditions given to shownWhen, in contrast, see the set and the item and can change their answer
// while the program runs.
bool low_latency_exists(const StartupFlags& f) { return f.low_latency_available; }

// The block intensity must remain the last theme row and the blocks per line the last metrics row,
// since their hooks end the groups. In pass 4 the walk writes a row's field just before its hook,
// so a row moved behind the end of its group would be written only after the window had been
// marked. Percentages are kept as fractions: a zoom of 0.5 to 2 with times(100) is shown as 50 to
// 200 %.
constexpr SectionRow kSkinRows[] = {
    page_row(ID_SUBLEVEL_SKINNING, "Skin & sizes").depth(1).title("Skinning").in(kSkinSection),
    heading_row(ID_OPEN_SKINNING, "Skin, fonts and sizes"),
    heading_row(ID_OPEN_CUSTOMIZATION_COLORS, "Colors"),
    item_row(RowClass::Hex, PARAM_SKIN_MAIN_DARK, "ColDark", "Title bar color", "Title bar color|%06X").digits(6)
        .field(skin_record::field<&Model::skin, &SkinRecord::colors, 1 - 1>)
        .value(static_cast<double>(kSkinDefaults.colors[1 - 1])).hook(colour_declared<1>, kDeclareOnly),
    item_row(RowClass::Hex, PARAM_SKIN_MAIN_LIGHT, "ColLight", "Light accent color", "Light accent color|%06X")
        .digits(6).field(skin_record::field<&Model::skin, &SkinRecord::colors, 2 - 1>)
        .value(static_cast<double>(kSkinDefaults.colors[2 - 1])).hook(colour_declared<2>, kDeclareOnly),
    item_row(RowClass::Hex, PARAM_SKIN_MAIN_ACCENT, "ColAccen", "Main accent color", "Main accent color|%06X")
        .digits(6).field(skin_record::field<&Model::skin, &SkinRecord::colors, 3 - 1>)
        .value(static_cast<double>(kSkinDefaults.colors[3 - 1])).hook(colour_declared<3>, kDeclareOnly),
    item_row(RowClass::Hex, PARAM_SKIN_BACKGROUND, "ColBack", "Background color", "Background color|%06X").digits(6)
        .field(skin_record::field<&Model::skin, &SkinRecord::colors, 4 - 1>)
        .value(static_cast<double>(kSkinDefaults.colors[4 - 1])).hook(colour_declared<4>, kDeclareOnly),
    item_row(RowClass::Hex, PARAM_SKIN_BLOCK, "ColBlock", "Block color", "Contrasting color|%06X").digits(6)
        .field(skin_record::field<&Model::skin, &SkinRecord::colors, 5 - 1>)
        .value(static_cast<double>(kSkinDefaults.colors[5 - 1])).hook(colour_declared<5>, kDeclareOnly),
    float_row(PARAM_SKIN_BLOCKFADE, "BlckFade", "Block weight", "Block intensity|%.0f %%").range(0, 1, 100)
        .times(100).field(skin_record::field<&Model::skin, &SkinRecord::blockIntensity>).value(kSkinDefaults.blockIntensity)
        .hook(style_size_declared<true, true>, kDeclareOnly | kPasses34),
    heading_row(ID_OPEN_CUSTOMIZATION_FONTS, "Fonts"),
    float_row(PARAM_FONT_PT_TINY, "ptTiny", "Font pt Tiny", "Size of tiny text|%.2f").decimals(1).range(6, 30, 100)
        .field(skin_record::field<&Model::metrics, &MetricsRecord::fontSizes>).value(kMetricsDefaults.fontSizes[0])
        .hook(style_size_declared<false, false>, kDeclareOnly),
    float_row(PARAM_FONT_PT_MEDIUM, "ptSmall", "Font pt Medium", "Size of medium text|%.2f").decimals(1)
        .range(6, 30, 100).field(skin_record::field<&Model::metrics, &MetricsRecord::fontSizes, 1>)
        .value(kMetricsDefaults.fontSizes[1]).hook(style_size_declared<false, false>, kDeclareOnly),
    float_row(PARAM_FONT_PT_NORMAL, "ptNormal", "Font pt Normal", "Size of normal text|%.2f").decimals(1)
        .range(6, 30, 100).field(skin_record::field<&Model::metrics, &MetricsRecord::fontSizes, 2>)
        .value(kMetricsDefaults.fontSizes[2]).hook(style_size_declared<false, false>, kDeclareOnly),
    float_row(PARAM_FONT_PT_HEADER, "ptHeader", "Font pt Header", "Size of header text|%.2f").decimals(1)
        .range(6, 30, 100).field(skin_record::field<&Model::metrics, &MetricsRecord::fontSizes, 3>)
        .value(kMetricsDefaults.fontSizes[3]).hook(style_size_declared<false, false>, kDeclareOnly),
    float_row(PARAM_FONT_PT_PAGEHEADER, "ptPageHe", "Font pt PageHeader", "Size of page headers|%.2f").decimals(1)
        .range(6, 30, 100).field(skin_record::field<&Model::metrics, &MetricsRecord::fontSizes, 4>)
        .value(kMetricsDefaults.fontSizes[4]).hook(style_size_declared<false, false>, kDeclareOnly),
    float_row(PARAM_FONT_PT_HUGE, "ptSoloIc", "Font pt Huge", "Size of big numbers/icons (e.g. keypad)|%.2f")
        .decimals(1).range(6, 30, 100).field(skin_record::field<&Model::metrics, &MetricsRecord::fontSizes, 5>)
        .value(kMetricsDefaults.fontSizes[5]).hook(style_size_declared<false, false>, kDeclareOnly),
    float_row(PARAM_FONT_PT_TOPBAR, "ptTopBar", "Font pt TopBar", "Size of top bar contents|%.2f").decimals(1)
        .range(6, 30, 100).field(skin_record::field<&Model::metrics, &MetricsRecord::fontSizes, 6>)
        .value(kMetricsDefaults.fontSizes[6]).hook(style_size_declared<false, false>, kDeclareOnly),
    page_row(ID_SUBLEVEL_SIZES_SUPPORTLEGACY, "Sizes").depth(2),
    heading_row(ID_OPEN_CUSTOMIZATION_SIZES, "Dimensions"),
    float_row(PARAM_Zoom, "TomZoomt", "Zoom", "Zoom|%3.f%%").decimals(-1).range(0.5, 2, 10).times(100)
        .field(skin_record::field<&Model::metrics, &MetricsRecord::zoom>).value(kMetricsDefaults.zoom)
        .hook(style_size_declared<false, false>, kDeclareOnly | kPasses34),
    float_row(PARAM_Compact, "TomKrimp", "Compactness", "Compactness|%3.f%%").decimals(-1).range(0.25, 1.25, 10)
        .times(100).field(skin_record::field<&Model::metrics, &MetricsRecord::compactness>)
        .value(kMetricsDefaults.compactness).hook(style_size_declared<false, false>, kDeclareOnly | kPasses34),
    float_row(PARAM_BlockSpacing, "TomSpace", "Spacing", "Default margin and spacing|%.1f").decimals(1)
        .range(1, 10, 25).field(skin_record::field<&Model::metrics, &MetricsRecord::spacing>)
        .value(kMetricsDefaults.spacing).hook(style_size_declared<false, false>, kDeclareOnly | kPasses34),
    item_row(RowClass::Dec, PARAM_BlocksPerLine, "TomPlopt", "Max blocks per line",
             "Maximum number of setting blocks in a row|%d")
        .digits(1).field(skin_record::field<&Model::metrics, &MetricsRecord::blocksPerRow>)
        .value(static_cast<double>(kMetricsDefaults.blocksPerRow))
        .hook(blocks_per_line_declared, kDeclareOnly | kPasses34),
    // The application-settings page: headings that group items of other builders.
    page_row(ID_SUBLEVEL_SYSTEM, "Application settings").depth(1).in(kConfigurationSection),
    heading_row(ID_OPEN_SYSTEM2, "System"),
    heading_row(ID_OPEN_SYSTEM, "Firmware"),
    heading_row(ID_OPEN_SYSTEM_SETTINGS, "Preferences"),
    heading_row(ID_OPEN_UI_SETTINGS, "User interface settings"),
    heading_row(ID_OPEN_UI_DRAW_SETTINGS, "Graphical settings"),
    heading_row(ID_OPEN_KZX_IO_LATENCY_LQLL, "Low latency monitoring").exists(low_latency_exists)
        .shownWhen(cpu_low_latency_shown),
    heading_row(ID_OPEN_KZX_IO_LATENCY_MENU_LQLL, "Processing latency").exists(low_latency_exists)
        .shownWhen(cpu_low_latency_shown),
    heading_row(ID_OPEN_KZX_IO_QUALITY_MENU_LQLL, "Audio quality").exists(low_latency_exists)
        .shownWhen(cpu_low_latency_shown),
    heading_row(ID_OPEN_KZX_IO_LATENCY, "Processing latency"),
    heading_row(ID_OPEN_KZX_IO_QUALITY, "Audio quality"),
    heading_row(ID_OPEN_KZX_IO_LATENCY_FMNORMAL, "FM / HD"),
    heading_row(ID_SUBLEVEL_SOUNDCARDS_IO, "Audio I/O"),
    heading_row(ID_OPEN_SOUNDCARDS_IO, "I/O"),
    heading_row(ID_OPEN_SAMPLERATE, "Sample rate"),
};

// ---- CPU and latency page ----

bool not_vlk(const StartupFlags& f) { return !f.vlk; }

// The real-time priority: 0 to the system's highest FIFO priority.
Param* make_priority(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                     const ParamNames& longNames) {
    // The call returns -1 when it fails; the range then shrinks to 0 to 0. Where the system
    // reports 99, the item runs from 0 to 99. The maximum of 1 in the row's range is not used:
    // this maker reads only the resolution, 1024, from the row.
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
    // The entry used is Entry + Step * k. For second threads, affinity_choice<1, 2> with k = 3
    // gives entry 7. A step of 0 pins a fixed thread: <22, 0> is entry 22 for any k. Without a
    // table the result is null. The arguments are not checked here, so they must agree with the
    // layout described above and with the member count of the family.
    return c.affinityMain ? &c.affinityMain[Entry + Step * k].setting.choice : nullptr;
}
template <int Entry, int Step>
void* affinity_mask(Common& c, int k) {
    // The mask lies in the same entry as the choice, so the two rows of one thread must be given
    // the same template arguments; otherwise the list would set one thread and the mask field
    // another.
    return c.affinityMain ? &c.affinityMain[Entry + Step * k].setting.mask : nullptr;
}


// A thread's CPU choice over the CPU core list, its mask, and a share-of-time meter.
constexpr SectionRow core_choice(int32_t id, const char* key, const char* name, EngineItemFn field, const char* l0,
    const char* l1 = nullptr,
                                 const char* l2 = nullptr) {
    // Returns the row by value, so thread_member, low_latency_only or as_row can still change it
    // before it enters a table. Rows used as they come keep cpu_io_affinity_hook; rows for
    // processing threads get their own hook in its place.
    return enum_row(id, key, name, l0, l1, l2).range(0, 1, 1024).optionList(kRuntimeCpuCores).unknownAllowed()
            .fieldAt(field).level(3).category(512).hook(cpu_io_affinity_hook, kDeclareAndAllPasses);
}
constexpr SectionRow core_mask(int32_t id, const char* key, const char* name, EngineItemFn field) {
    // Sixteen hexadecimal digits show a full 64-bit mask, matching the long long in the format.
    // Level, category and hook are those of core_choice, so a mask is treated like the list it
    // belongs to unless a caller replaces them.
    return item_row(RowClass::Hex, id, key, name, "Mask|%llX").digits(16).fieldAt(field).level(3).category(512)
            .hook(cpu_io_affinity_hook, kDeclareAndAllPasses);
}
constexpr SectionRow meter(int32_t id, int32_t level, const char* label) {
    return row_of(RowClass::DisplayOne, id, label).meter(2, 100, 0, 25, 5).meterMode(34).extra(-1).labelShowsValue()
            .level(level).category(512);
}
// A member of a thread family: counted from 0 in its key, from 1 in its long name (thread 0's
// name has no number), with the pass hook and pass-3 condition of its row.
constexpr SectionRow thread_member(SectionRow row, bool first, ConditionFn shown, RowHookFn hook, int32_t web = -1) {
    // With textBase 0 and nameShift 1, member k = 3 of the main list gets the key GlobEN13 and the
    // long name "Affinity Processing main - list 4". The keys are what stored settings are found
    // by, so changing the base would cut existing settings off from their items.
    row.textBase = 0;
    row.nameShift = 1;
    // A thread family is written as two rows with the same id and key: one ends at k = 0, the
    // other starts at k = 1. In a family of seven the second covers k = 1 to 6, so no member is
    // declared twice and none is left out. A row given without its partner would leave a gap.
    if (first) row.lastK = 0;
    else row.firstK = 1;
    row.shownWhen = shown;
    // Replaces the hook that core_choice or core_mask put in; a row has one hook, so
    // cpu_io_affinity_hook no longer runs for these members.
    row.hook = hook;
    row.hookModes = kDeclareAndAllPasses;
    row.webWidth = web;
    return row;
}
constexpr SectionRow low_latency_only(SectionRow row) {
    // Wraps a finished row and touches nothing but exists, so it can be put around the result of
    // any other maker without undoing it.
    row.exists = low_latency_exists;
    return row;
}

// Labels in a family are formatted twice, first with the member number and later with the value,
// so the value's own format is written with doubled percent signs: "Processing second thread
// %d|%%s" becomes "Processing second thread 2|%s" for number 2. A single percent sign there would
// be used up in the first round.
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
// Seven threads with a step of 2 take entries 0 to 13: the last main thread is 0 + 2 * 6 = 12 and
// its second thread 13. An eighth member would reach entry 14, which belongs to the first
// low-latency thread. The thread meter in kCpuRows repeats seven times too and has to follow this
// count.
constexpr RowFamily kCpuThreads = row_family(kCpuThreadRows, 7);

// The choice is split into a first and a remaining row, as for the main threads, but the mask is
// one row for all members. Its long name therefore carries a number from the first thread on,
// "Affinity Low Latency Processing LQLL 1".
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
               // The same numbering as in thread_member, which is not used here because it would
               // also set firstK or lastK and so confine the row to some of the threads.
               r.textBase = 0;
               r.nameShift = 1;
               r.shownWhen = cpu_low_latency_thread_shown;
               // Only the hook is exchanged. The modes, declaration and all passes, are still
               // those core_mask has set.
               r.hook = cpu_low_latency_thread_hook;
               // Assigns the post flags and does not add to them, so anything the row makers put
               // there is dropped for this row.
               r.post = 0;
           }),
    as_row(low_latency_only(meter(ID_CPU_ACTUAL_INTERNAL_THREAD_0_LQLL, 0, "Thread %d|")), [](SectionRow& r) {
        r.webWidth = 50;
        r.shownWhen = cpu_low_latency_thread_shown;
        r.hook = cpu_low_latency_thread_hook;
        // meter() gives its row no hook, so the modes have to be set here along with it; in the
        // mask row above they came from core_mask.
        r.hookModes = kDeclareAndAllPasses;
    }),
};
// Three threads with a step of 2 take entries 14, 16 and 18. A fourth would reach entry 20, which
// is the server thread's.
constexpr RowFamily kLowLatencyThreads = row_family(kLowLatencyThreadRows, 3);

// Low-latency rows mostly carry two conditions: exists settles at startup whether the item is
// declared at all, shownWhen whether it is shown at the moment. The page's items depend on each
// other through the hooks of the CPU page, so a row needs its hook and its modes as well as its
// field. Fractions are shown as percentages here too: a quality of 0.2 to 1.5 reads 20 to 150 %.
constexpr SectionRow kCpuRows[] = {
    page_row(ID_SUBLEVEL_GLOBAL_CPU, "CPU & Latency", "CPU").depth(1).title("CPU").category(512),
    heading_row(ID_OPEN_KZX_RESOURCES_CPU_LQLL, "Low latency monitoring").exists(low_latency_exists)
        .level(100).category(512).shownWhen(cpu_low_latency_shown),
    heading_row(ID_OPEN_KZX_IO_CPU_MENU_LQLL, "Processing resources").exists(low_latency_exists).level(100)
        .category(512).shownWhen(cpu_low_latency_shown),
    heading_row(ID_OPEN_KZX_RESOURCES, "Resource usage").level(100).category(512),
    heading_row(ID_OPEN_KZX_RESOURCES_APP, "Application").level(100).category(512),
    heading_row(ID_OPEN_KZX_RESOURCES_CPU, "Resource allocation").level(100).category(512),
    heading_row(ID_OPEN_KZX_RESOURCES_CPU_PROCESS, "Processing").level(100).category(512),
    heading_row(ID_OPEN_KZX_RESOURCES_CPU_GUI, "Graphical User Interface").level(100).category(512),
    heading_row(ID_OPEN_KZX_RESOURCES_CPU_WEB, "Webserver").level(100).category(512),
    heading_row(ID_OPEN_KZX_RESOURCES_CPU_IO, "I/O").level(100).category(512),
    heading_row(ID_OPEN_KZX_IO_CPU, "Processing resources").level(100).category(512),
    heading_row(ID_OPEN_CPU_AND_LATENCY, "CPU and latency").category(512),
    enum_row(PARAM_CPU_PRESETS, "GlobCPUS", "CPU preset", "CPU usage|%s").range(0, 1, 256)
        .optionList(kRuntimeCpuPresets).unknownAllowed()
        .field(common_field<&Common::config, &Common::ConfigSettings::cpuPreset>).level(100).category(512)
        .hook(cpu_presets_hook, kDeclareAndAllPasses),
    enum_row(PARAM_CPU_PREFERENCES, "GlobCPUP", "CPU preferences", "Processing thread distribution|%s", "Prefer|%s")
        .range(0, 1, 256).optionList(93)
        .field(common_field<&Common::config, &Common::ConfigSettings::cpuPreference>).level(1).category(512)
        .hook(cpu_preference_hook, kDeclareAndAllPasses),
    enum_row(PARAM_CPU_OPT_THRGHPT, "GlobCPUT", "CPU opt throughput", "Number of CPU cores|%s").range(0, 1, 256)
        .optionList(kRuntimeCpuThroughput).unknownAllowed()
        .field(common_field<&Common::config, &Common::ConfigSettings::throughputChoice>).level(1).category(512)
        .shownWhen(cpu_throughput_shown).hook(cpu_throughput_hook, kDeclareAndAllPasses),
    enum_row(PARAM_CPU_OPT_LATENCY, "GlobCPUL", "CPU opt latency", "Number of CPU cores|%s").range(0, 1, 256)
        .optionList(kRuntimeCpuLatency).unknownAllowed()
        .field(common_field<&Common::config, &Common::ConfigSettings::latencyChoice>).level(1).category(512)
        .shownWhen(cpu_latency_shown).hook(cpu_latency_hook, kDeclareAndAllPasses),
    switch_row(PARAM_CPU_MULTIPLE, "GlobCPUM", "No affinities", "Assign threads to preferred CPU cores|%s",
               "Set affinities|%s")
        .field(common_field<&Common::config, &Common::ConfigSettings::assignCores>).level(1)
        .category(512).shownWhen(cpu_multiple_shown).hook(cpu_multiple_hook, kDeclareAndAllPasses),
    // Real-time scheduling: kept as settings of the page; no engine field takes them.
    switch_row(PARAM_PROCESS_PRIORITY_RT, "GlobPrRt", "Processing CPU priority: Real-time scheduling", "Realtime|%s")
        .post(kPostNotSaved).exists(not_vlk).level(100).category(512)
        .hook(cpu_priority_hook, walk_mode_bit(kWalkLoad)),
    item_row(RowClass::Built, PARAM_PROCESS_PRIORITY_RT_VALUE, "GlobRtVl",
             "Processing CPU priority: Real-time Priority", "Priority|%lld")
        .range(0, 1, 1024).make(make_priority).post(kPostNotSaved).exists(not_vlk).level(100).category(512)
        .shownWhen(cpu_priority_value_shown).hook(cpu_priority_hook, walk_mode_bit(kWalkLoad)),
    enum_row(PARAM_QualityLatency_BlockSize, "GlobLate", "Latency (samples)", "Processing latency|%s")
        .range(7, 12, 20).optionList(25)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::blockSize>).category(512).clamp()
        .in(kGlobalProcessingSection),
    float_row(PARAM_QualityLatency_Quality2, "GlobQual", "CPU usage - Quality (new style)", "Audio quality|%3.f%%",
              "Quality|%.f%%")
        .range(0.2, 1.5, 2).times(100)
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::quality2>).category(512)
        .hook(cpu_vlk_marks, kDeclareOnly),
    enum_row(PARAM_block_heavy_processing, "BlockHea", "Block heavy CPU processing", "Limit CPU|%s").range(0, 1, 16)
        .optionList(29).field(common_field<&Common::planSettings, &Common::PlanSettings::blockHeavyProcessing>)
        .category(512).hook(cpu_vlk_marks, kDeclareOnly),
    switch_row(PARAM_process_at_38K, "Glob38K", "Ignore high frequencies",
               "Don't process high frequencies above lowpass filter|%s", "Don't process high freqs|%s",
               "Don't process highs|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::processAt38K>)
        .category(512).hook(cpu_vlk_marks, kDeclareOnly).in(kConfigurationSection),
    switch_row(PARAM_process_at_38K_auto_target, "Glob38KA", "Ignore high frequencies automatic frequency",
               "Automatic frequency|%s", "Auto frequency|%s", "Auto freq|%s")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::autoTarget>)
        .post(kPostNotSaved).level(100).category(512).shownWhen(cpu_auto_target_shown).web(100),
    // Any frequency up to 192000 Hz is kept; the slider covers 16000 to 24000 Hz.
    int_row(PARAM_process_at_38K_target, "Glob38KF", "Ignore high frequencies above", "Frequency|%d Hz", "Freq|%d Hz")
        .range(16000, 192000, 192000)
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::processAt38KTarget>, FieldWidth::Int32)
        .post(kPostNotSaved).level(100).category(512).shownWhen(cpu_target_shown).web(34)
        .hook(cpu_target_declared, kDeclareOnly),
    heading_row(ID_OPEN_SCREENUPDATESPEED, "Screen updates").level(3).category(512),
    float_row(PARAM_Framerate, "TomFrmrt", "Framerate", "Framerate|%.1f").decimals(1).range(1, 60, 500)
        .field(history_record::field<&History::frameRate>).level(100).category(512),
    float_row(PARAM_ScreenUpdate, "GlobRefr", "CPU usage - Screen refresh speed",
              "Display refresh speed (CPU load)|%3.f%%", "Display refresh|%3.f%%")
        .times(100).field(common_field<&Common::config, &Common::ConfigSettings::screenRefresh>).level(1)
        .category(512).web(100),
    switch_row(PARAM_ScreenUpdate_auto, "GlobRefA", "CPU usage - Screen refresh speed - Automatically adjust", "Auto|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::screenUpdateAuto>)
        .level(4).category(512).web(30),
    switch_row(OUTPUT_FM_RF_On, "VwRf", "CPU usage - Show GUI elements that are CPU heavy",
               "Hide CPU heavy monitoring|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::outputFmRfOn>)
        .exists(not_plm).category(512).hook(marked<kMarkInverted>, kDeclareOnly),
    switch_row(PARAM_OVERRULE_GUI_BEHAVIOR, "GlobRefT", "CPU usage - Screen refresh optimize for low latency",
               "Safe drawing for extreme low latency|%s", "Safe drawing for latency|%s")
        .field(history_record::field<&History::guiOverride>).level(4).category(512),
    float_row(PARAM_OVERRULE_GUI_BEHAVIOR_LINES_PER_STEP, "GlobRefL", "CPU usage - Screen refresh x1000 pixels per ms",
              "Drawing speed|%.1f Mpixels/sec")
        .decimals(1).range(0, 100, 1000).field(history_record::field<&History::linesPerStep>).level(4).category(512)
        .shownWhen(cpu_drawing_speed_shown),
    switch_row(PARAM_OVERRULE_GUI_BEHAVIOR_TEST_FULL_REDRAW, "Redraw", "Unlimited draw mode",
               "Avoid screen tearing (can cause hiccups on lowest latencies)|%s")
        .field(common_field<&Common::config, &Common::ConfigSettings::unlimitedDraw>).level(100)
        .category(512),
    heading_row(ID_OPEN_AFFINITY0, "I/O - CPU core selection").level(3).category(512),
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
               // Low-latency recombination differs from the other I/O threads in being shown by a
               // condition, and it swaps the common hook for cpu_io_affinity_always_hook. The
               // modes set by core_choice stay.
               r.shownWhen = cpu_low_latency_shown;
               r.hook = cpu_io_affinity_always_hook;
           }),
    as_row(low_latency_only(core_mask(PARAM_CPU_AFFINITY_COLLECT_LQLL, "GlobACLM", "Affinity Recombine LQLL",
                                      affinity_mask<24, 0>)),
           [](SectionRow& r) {
               // The same condition and hook as for the list above, so the choice and the mask of
               // entry 24 stay together on the page.
               r.shownWhen = cpu_low_latency_shown;
               r.hook = cpu_io_affinity_always_hook;
           }),
    heading_row(ID_OPEN_AFFINITY1, "GUI - CPU core selection").level(3).category(512),
    core_choice(PARAM_CPU_AFFINITY_GUI_E, "GlobAGui", "Affinity GUI - list", affinity_choice<21, 0>,
        "GUI Thread CPU core|%s",
                 "GUI|%s"),
    core_mask(PARAM_CPU_AFFINITY_GUI, "GlobAGuM", "Affinity GUI", affinity_mask<21, 0>),
    core_choice(PARAM_CPU_AFFINITY_SERVER_E, "GlobASer", "Affinity Server - list", affinity_choice<20, 0>,
        "Server thread CPU core|%s", "Server|%s"),
    core_mask(PARAM_CPU_AFFINITY_SERVER, "GlobASeM", "Affinity Server", affinity_mask<20, 0>),
    heading_row(ID_OPEN_AFFINITY, "Processing - CPU core selection").style(3).level(3).category(512),
    enum_row(PARAM_cpu_nof_threads, "GlobTHRD", "CPU threads", "Parallel threads (adds latency)|%s",
             "Threads (adds latency)|%s", "Threads|%s")
        .range(0, 1, 1024).optionList(11)
        .field(common_field<&Common::entry, &Common::EntrySettings::workerCount>, FieldWidth::AtomicInt32).level(3)
        .category(512).hook(cpu_io_affinity_hook, kDeclareAndAllPasses),
    switch_row(PARAM_ALLOW_MULTICORE_new, "GlobMCor", "Allow multicore processing (new)",
               "Use subthread per channel|%s", "Subthread per channel|%s", "Subthread / channel|%s")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::allowMulticore>).level(3)
        .category(512).hook(cpu_io_affinity_hook, kDeclareAndAllPasses),
    row_of(RowClass::TextDisplay, PARAM_CPU_AFFINITY_1, "Main thread CPU core|").text("").level(100).category(512)
        .shownWhen(cpu_main_caption_shown),
    row_of(RowClass::TextDisplay, PARAM_CPU_AFFINITY_2, "Second thread CPU core|").text("").level(100).category(512)
        .shownWhen(cpu_second_caption_shown),
    row_of(RowClass::Family, -1).family(&kCpuThreads),
    heading_row(ID_OPEN_PER_THREAD_SETTINGS_ALWAYS, "Threads and CPU core selection").level(100)
        .category(512).hook(cpu_manual_heading_hook, kDeclareAndAllPasses),
    heading_row(ID_OPEN_PER_THREAD_SETTINGS, "Threads and CPU core selection").level(100).category(512)
        .hook(cpu_automatic_heading_hook, kDeclareAndAllPasses),
    heading_row(ID_OPEN_SHARED_PER_THREAD_SETTINGS, "Threads and CPU core selection").level(100)
        .category(512),
    heading_row(ID_OPEN_KZX_CPU_AND_LATENCY_VIEW, "CPU usage").level(100).category(512),
    heading_row(ID_OPEN_CPU_AND_LATENCY_VIEW, "Percentage of time in processing").category(512),
    as_row(meter(ID_CPU_ACTUAL_INTERNAL_THREAD_0, 0, "Thread %d|%%.1f %%%%"), [](SectionRow& r) {
        // One meter for each of the seven main threads, the count given to kCpuThreads; the two
        // numbers have to be changed together. The label goes through two rounds of formatting:
        // "Thread %d|%%.1f %%%%" becomes "Thread 2|%.1f %%" for number 2, and a value of 12.5 then
        // prints as "12.5 %".
        r.repeat = 7;
        r.shownWhen = cpu_meter_shown;
    }),
    meter(ID_CPU_ACTUAL, 100, "CPU usage|%.1f %%"),
    heading_row(ID_OPEN_CPU_AND_LATENCY_VIEW2, "Percentage of time in GUI display").category(512),
    meter(ID_CPU_GUI, 0, "CPU usage (GUI)|%.1f %%"),
    heading_row(ID_OPEN_THREADS_LQLL, "LQLL number of threads").exists(low_latency_exists).level(3)
        .category(512).shownWhen(cpu_low_latency_shown),
    enum_row(PARAM_cpu_nof_threads_LQLL, "GloLTHRD", "CPU threads LQLL", "Low latency threads|%s", "Threads|%s")
        .range(0, 1, 1024).optionList(12)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::cpuThreadsLqll>)
        .exists(low_latency_exists).level(4).category(512).shownWhen(cpu_low_latency_shown),
    heading_row(ID_OPEN_AFFINITY_LQLL, "Low latency CPU core selection").exists(low_latency_exists)
        .category(512).shownWhen(cpu_low_latency_shown),
    heading_row(ID_OPEN_CPU_AND_LATENCY_VIEW_LQLL, "Percentage of time in processing")
        .exists(low_latency_exists).level(100).category(512).shownWhen(cpu_low_latency_shown),
    row_of(RowClass::Family, -1).exists(low_latency_exists).family(&kLowLatencyThreads),
    as_row(low_latency_only(meter(ID_CPU_ACTUAL_LQLL, 100, "|%.1f %%")),
           [](SectionRow& r) { r.shownWhen = cpu_low_latency_shown; }),
};

// ---- scheduler page ----

bool scheduler_exists(const StartupFlags& f) { return f.scheduler_available; }

// Builds the list that shows, clears, moves and switches schedule entries. Besides returning the
// new item it writes to the set, so it is more than a plain constructor call.
Param* make_schedule_manager(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                             const ParamNames& longNames) {
    // These are the ids of the first entry's four items, the same four that begin the rows of
    // kScheduleEntryRows. They are filled in before the manager exists, so its callbacks, which
    // work on the set, find them in place from the first call.
    set.scheduleEntries.baseIds = {NOSAVEPARAM_PollKzsTimeScheduleTime_0, NOSAVEPARAM_PollKzsTimeScheduleFile_0,
                                   NOSAVEPARAM_PollKzsTimeSchedule_Test_0, NOSAVEPARAM_PollKzsTimeSchedule_Active_0};
    const Common* engine = set.GetEngine();
    // Unlike the priority item, this maker takes its limits from the row: range(1, 12, 127) gives
    // a lowest count of 1, a highest of 12 and the resolution 127.
    const auto lowest = static_cast<int32_t>(row.payload.minimum), highest = static_cast<int32_t>(row.payload.maximum);
    int32_t shown = engine ? engine->config.scheduleShown : lowest;
    // Brings a stored count into the row's range, so the list never starts outside its limits: 0
    // becomes 1, 20 becomes 12 and 5 stays. Without an engine the count starts at the lowest, 1.
    shown = shown < lowest ? lowest : shown > highest ? highest : shown;
    // The three callbacks keep this pointer for as long as the manager lives, so the set must
    // outlive the manager and must stay at the same address.
    ParSet* s = &set;
    return new PListManager(set.GetModel(), set.TextPool(), id, 0, lowest, highest,
                            static_cast<int32_t>(row.payload.resolution), shown, set.keyRecord, group, longNames,
                            "Time schedule (example times: 'mon 10:30', '22:45', 'sat sun 12:00')|",
                            [s](int i) { clear_schedule_entry(*s, i); },
                            [s](int from, int to) { move_schedule_entry(*s, from, to); },
                            [s](int i, bool on) { enable_schedule_entry(*s, i, on); });
}
// Family members count from 0, so the upper bound is the one tested; past the last entry the row
// gets null and no address. The file and test fields below follow the same rule.
void* schedule_time(Common& c, int k) { return k < Scheduler::kEntries ? c.scheduler.timeTexts[k] : nullptr; }
void* schedule_file(Common& c, int k) { return k < Scheduler::kEntries ? c.scheduler.presetNames[k] : nullptr; }
void* schedule_test(Common& c, int k) { return k < Scheduler::kEntries ? &c.scheduler.testSwitches[k] : nullptr; }
std::string schedule_time_text(const Common& c, int k) {
    // At most kTextSize - 1 characters are copied, which leaves out the place of the terminator,
    // so the read stays within the entry's text even if no terminator is found.
    return std::string(c.scheduler.timeTexts[k], strnlen(c.scheduler.timeTexts[k], Scheduler::kTextSize - 1));
}
std::string schedule_file_text(const Common& c, int k) {
    // The limit of 256 matches the textLength of the file row; a change to one needs the other.
    return std::string(c.scheduler.presetNames[k], strnlen(c.scheduler.presetNames[k], 256));
}
// Derived from a single index and not kept per entry, so at most one entry reads 1 at a time. With
// scheduleActive at 2, k = 2 gives 1, the other entries 0.
double schedule_active_value(Common& c, int k) { return c.config.scheduleActive == k ? 1 : 0; }
bool poll_file_on(ParSet& set, Param&) { return is_on(set.GetParam(NOSAVEPARAM_PollKzsFileEnabled)); }
// Looks at the switch item and not at the engine, so the schedule's items appear as soon as the
// user turns the switch on, before a pass has stored it.
bool schedule_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_PollKzsTimeSchedule)); }
// An entry's active item is shown while the schedule runs with that entry in force.
bool schedule_active_shown(ParSet& set, Param&) {
    const Common* engine = set.GetEngine();
    // A condition gets no member number, so the entry is taken from the walk's current step.
    // Numbers there count from 1: with scheduleActive at 2 the item with number 3 is shown.
    // Without a step, an engine or a running scheduler nothing is shown. Testing both the switch
    // item and the engine's flag keeps the mark hidden until the engine has taken the switch over.
    const WalkStep* step = set.CurrentStep();
    return is_on(set.GetParam(PARAM_PollKzsTimeSchedule)) && engine && engine->scheduler.enabled != 0 &&
           step && engine->config.scheduleActive == step->number - 1;
}
std::string poll_file_text(const Common& c, int) { return std::string(c.config.pollFile); }

// The %4d pads the number to four places, so with textBase 0 the first key is "GlPS" followed by
// three spaces and a 0, eight characters, and it stays that long for entry 11. The active row has
// neither key nor long name, because its value is worked out from the engine and not saved.
constexpr SectionRow kScheduleEntryRows[] = {
    text_row(NOSAVEPARAM_PollKzsTimeScheduleTime_0, "GlPS%4d", "Schedule time %d", "Time|%s").textLength(31)
        .fieldAt(schedule_time).readText(schedule_time_text).fixedLabels().textBase(0).post(kPostNotInPresets)
        .shownWhen(schedule_on),
    // A file path chosen here is the program's to open: kept out of presets, so that a preset
    // from elsewhere cannot point the scheduler at another file.
    text_row(NOSAVEPARAM_PollKzsTimeScheduleFile_0, "GlPT%4d", "Schedule file %d", "File|%s").textLength(256)
        .fieldAt(schedule_file).readText(schedule_file_text).fixedLabels().textBase(0).post(kPostNotInPresets)
        .shownWhen(schedule_on),
    switch_row(NOSAVEPARAM_PollKzsTimeSchedule_Test_0, "GlTT%4d", "Test scheduler %d", "Test|%s").style(1)
        .fieldAt(schedule_test).fixedLabels().textBase(0).post(kPostNotSaved).shownWhen(schedule_on)
        .web(50),
    switch_row(NOSAVEPARAM_PollKzsTimeSchedule_Active_0, nullptr, nullptr, "Active|%s").style(1)
        .read(schedule_active_value).fixedLabels().textBase(0).post(kPostNotSaved | kPostNotIncluded)
        .shownWhen(schedule_active_shown).web(50).hook(schedule_entry_statements, kDeclareOnly | kPasses34),
};
// Twelve members, the same as the highest count in the list manager's range(1, 12, 127), so each
// count that can be chosen there has its items declared. Raising one means raising the other.
constexpr RowFamily kScheduleEntries = row_family(kScheduleEntryRows, 12);

// Each row repeats the startup condition, since it applies row by row; the rows inside the family
// carry none and depend on the one given to the family row. The list manager comes before the
// family, so the set's base ids are filled in before the entries' rows are reached.
constexpr SectionRow kSchedulerRows[] = {
    page_row(ID_SUBLEVEL_GLOBAL_SCHEDULER, "Scheduler").depth(1).title("Scheduler").exists(scheduler_exists)
        .in(kPollingSection),
    heading_row(ID_OPEN_SCHEDULE, "Preset file polling").exists(scheduler_exists),
    switch_row(NOSAVEPARAM_PollKzsFileEnabled, "GlobPolE", "Poll KZS Enabled", "Poll KZS file|%s").style(1)
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::pollKzsFileEnabled>)
        .exists(scheduler_exists),
    // The polled file, like the schedule's files, stays out of presets.
    text_row(NOSAVEPARAM_PollKzsFileName, "GlobPolF", "Poll KZS File name", "Poll KZS file path|%s").textLength(256)
        .source(ROW_TEXT_FIELD(c.config.pollFile, 256)).readText(poll_file_text).post(kPostNotInPresets)
        .exists(scheduler_exists).shownWhen(poll_file_on),
    switch_row(NOSAVEPARAM_PollKzsFileLoadAll, "GlobPolA", "Poll KZS Load all settings",
               "Include configuration settings (can overwrite polling settings)|%s",
               "Also configuration settings (risky)|%s")
        .field(common_field<&Common::config, &Common::ConfigSettings::pollLoadAll>)
        .exists(scheduler_exists).shownWhen(poll_file_on),
    heading_row(ID_OPEN_SCHEDULED_POLLING, "Scheduled preset file switching").exists(scheduler_exists),
    heading_row(ID_OPEN_SCHEDULED_POLLING_MODAL, "Time schedule settings").exists(scheduler_exists)
        .shownWhen(schedule_on),
    heading_row(ID_OPEN_SCHEDULE2, "Time schedule (example times: 'mon 10:30', '22:45', 'sat sun 12:00')").style(3)
        .exists(scheduler_exists).shownWhen(schedule_on),
    switch_row(PARAM_PollKzsTimeSchedule, "GlobPolS", "Scheduler Enabled", "Time schedule|%s").style(1)
        .field(common_field<&Common::scheduler, &Scheduler::enabled>).exists(scheduler_exists),
    switch_row(PARAM_PollKzsTimeScheduleLoadAll, "GlobPoSA", "Scheduler load config",
               "Include configuration settings (can overwrite scheduling settings)|%s",
               "Also configuration settings (risky)|%s")
        .field(common_field<&Common::scheduler, &Scheduler::loadAll>).exists(scheduler_exists)
        .shownWhen(schedule_on),
    item_row(RowClass::Built, PARAM_LISTMANAGER_TIMESCHEDULE, "GlobPolN", "Scheduler items shown").range(1, 12, 127)
        .make(make_schedule_manager).exists(scheduler_exists).shownWhen(schedule_on)
        .hook(schedule_count_hook, walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)),
    row_of(RowClass::Family, -1).exists(scheduler_exists).family(&kScheduleEntries),
};


// Gathers the tables of this unit for the compile-time check below, in the same order as the
// definitions at the end. A new table has to be added here as well, or its rows are not covered by
// the check.
constexpr RowSpan kConfigurationSpans[] = {row_span(kGeneralRows), row_span(kLoginRows), row_span(kSkinRows),
    row_span(kCpuRows), row_span(kSchedulerRows)};
// A mistake the check can find in the rows stops the build here, before the program can declare a
// faulty item.
static_assert(section_rows_sound(kConfigurationSpans));

}  // namespace

// Defined outside the unnamed namespace so that other units can reach the tables. A const object
// at namespace scope has internal linkage unless it was declared extern before, so a new table
// needs that declaration visible ahead of its definition. The text names the table; the rows
// themselves stay private to this unit.
const SectionTable kGeneralTable = section_table("configuration", kGeneralRows);
const SectionTable kLoginTable = section_table("login", kLoginRows);
const SectionTable kSkinTable = section_table("skin and application settings", kSkinRows);
const SectionTable kCpuTable = section_table("CPU and latency", kCpuRows);
const SectionTable kSchedulerTable = section_table("scheduler", kSchedulerRows);

// A function and not an extern object, so the record can stay in the unnamed namespace. Callers
// get a reference and no copy. They should ask for it only once static initialization is over,
// since the order between units is not fixed.
const ParamNames& configuration_section_record() { return kConfigurationSection; }
