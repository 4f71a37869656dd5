// The overview section as rows. Window values live in the engine's history, the start-up
// pages in the registry, the active preset names in the preset library and the account in the
// engine's user block: the protection switches and user 0's login check keep the setting in
// force in their old copy and the pending one in their new copy (`ParSet::UpdateUserLogin`).
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/overview_rows.h"

#include <string>

#include "engine/common.h"
#include "engine/history.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_graph.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/declarations/configuration_marks.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "settings/users.h"

namespace {

const ParamNames kConfigurationSection = section_record("BrastelZQV Configuration", "Orlavex Configuration");
const ParamNames kPresetInfoSection = section_record("Preset info");
const ParamNames kUserRightsSection = section_record("User rights");

template <auto... P>
constexpr EngineFieldFn history_field = engine_field<pointee_of<engine_room, &Common::history>, P...>;

// The registry's start-up pages.
void* startup_top(Common& c) {
    ParSet* set = c.model ? c.model->GetParSet() : nullptr;
    return set ? &set->startupTop : nullptr;
}
void* startup_bottom(Common& c) {
    ParSet* set = c.model ? c.model->GetParSet() : nullptr;
    return set ? &set->startupBottom : nullptr;
}
// The preset library's active name of preset section k (configuration, repair, processing,
// transmitter, ZIVO).
template <int K>
void* active_preset(Common& c) {
    static_assert(text_buffer_fits(sizeof(PresetLibrary::activeNames[K]), 384), "an active preset name fits");
    return c.model ? c.model->Presets().activeNames[K] : nullptr;
}
template <int K>
std::string active_preset_text(const Common& c, int) {
    return c.model ? std::string(c.model->Presets().activeNames[K]) : std::string();
}
template <size_t N>
std::string bounded(const char* text) {
    return std::string(text, strnlen(text, N));
}
std::string admin_name(const Common& c, int) { return bounded<32>(c.adminName.Old()); }
std::string admin_name_pending(const Common& c, int) { return bounded<32>(c.adminName.New()); }
std::string admin_password(const Common& c, int) { return bounded<kStoredPasswordLength>(c.adminPassword.Old()); }
std::string admin_password_pending(const Common& c, int) { return bounded<64>(c.adminPassword.New()); }
std::string admin_password_repeated(const Common& c, int) { return bounded<64>(c.adminPasswordConfirm); }

// ---- declare-time marks and the common rules ----


template <uint32_t Marks>
void marked(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) apply_declare_marks(item, Marks);
}

// The client size applies only while the main window is embedded in a host window.
template <uint32_t Marks>
void client_size(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) apply_declare_marks(item, Marks);
    item.SetEnabled(set.GetEngineValue() != 0);
}

// The pending account items: masked texts mirror their user name; the changed marks are taken
// at each item and the login update runs once after the last of the five (declare mode: the
// marks of fresh items are clear, so nothing runs).
void pending_protection(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) apply_declare_marks(item, kMarkNotSaved);
    set.loginMarks = item.TakeChanged(30) ? 1u : 0u;
}
void pending_active(ParSet& set, Param& item, int, int) { set.loginMarks |= item.TakeChanged(30) ? 2u : 0u; }
void pending_name(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) apply_declare_marks(item, kMarkNotSaved);
    set.loginMarks |= item.TakeChanged(30) ? 4u : 0u;
}
void pending_password(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) {
        apply_declare_marks(item, kMarkNotSaved | kMarkMasked);
        mirror_text_of(set, item, NOSAVEPARAM_PASSWORD_USERNAME_0);
    }
    set.loginMarks |= item.TakeChanged(30) ? 8u : 0u;
}
void pending_password_repeated(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) {
        apply_declare_marks(item, kMarkNotSaved | kMarkMasked);
        mirror_text_of(set, item, NOSAVEPARAM_PASSWORD_USERNAME_0);
    }
    const bool changed = item.TakeChanged(30);
    if ((set.loginMarks != 0 || changed) && mode != kWalkDeclare) set.UpdateUserLogin(0);
    set.loginMarks = 0;
}
void stored_password(ParSet& set, Param& item, int mode, int) {
    if (mode != kWalkDeclare) return;
    apply_declare_marks(item, kMarkNotIncluded | kMarkMasked);
    mirror_text_of(set, item, PARAM_PASSWORD_USERNAME_0);
}

// When a settings file is applied, the pending account follows the account it puts in force, and
// user 0 is active again when protection is on with a stored password (its active flag is not
// saved): protection holds after every start. Each pending row comes after its in-force row, so
// pass 4 hands both to the engine in the same walk.
template <int32_t Pending>
void account_in_force(ParSet& set, Param& item, int mode, int) {
    if (mode != kWalkStore || !set.presetLoading) return;
    if (auto* on = dynamic_cast<PBool*>(&item)) {
        if (auto* pending = dynamic_cast<PBool*>(set.GetParam(Pending))) pending->SetValue(on->GetValue(kValueCurrent));
    } else if (auto* text = dynamic_cast<PString*>(&item)) {
        if (auto* pending = dynamic_cast<PString*>(set.GetParam(Pending))) pending->SetText(text->Current().c_str());
    }
}
void stored_password_in_force(ParSet& set, Param& item, int mode, int number) {
    stored_password(set, item, mode, number);
    if (mode != kWalkStore || !set.presetLoading) return;
    if (!get_current_bool_value(set.GetParam(PARAM_PASSWORD_PROTECTIONON_ANY)) ||
        static_cast<PString&>(item).Current().empty())
        return;
    if (auto* active = dynamic_cast<PBool*>(set.GetParam(PARAM_PASSWORD_PROTECTIONON_0))) active->SetValue(true);
    if (auto* pending = dynamic_cast<PBool*>(set.GetParam(NOSAVEPARAM_PASSWORD_PROTECTIONON_0))) pending->SetValue(true);
    if (Common* c = set.GetEngine()) c->loginCheckPending.old_ = true;
}

// ---- pass-3 conditions ----
bool on_any(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_PASSWORD_PROTECTIONON_ANY)); }
bool pending_on_any(ParSet& set, Param&) { return is_on(set.GetParam(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY)); }
bool user_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_PASSWORD_PROTECTIONON_0)); }
bool pending_user_on(ParSet& set, Param&) { return is_on(set.GetParam(NOSAVEPARAM_PASSWORD_PROTECTIONON_0)); }
bool zivo_preset_shown(ParSet& set, Param&) {
    return !set.startup.plm && is_on(set.GetParam(PARAM_INPUT2_MODE_ZIVO));
}
bool wave_above_floor(ParSet&, Param& item) { return !is_level_below_floor(&item); }

// The waveform interval: its sample sources are bound by the display side.
Param* make_interval_wave(ParSet& set, const SectionRow&, int32_t id, const ParamNames& group,
                          const ParamNames& longNames) {
    // The main waveform: the raw input of channel 0, delayed as the other input rings are.
    OldSamples* input = row_ring(set, history_input_ring<0>);
    return new PWave(set.GetModel(), set.TextPool(), id, TYPE_WAVE, input, 0.0125f, nullptr, nullptr, false, false,
                     false, group, longNames, set.labelsRecord, set.keyRecord);
}

constexpr uint32_t kWindowMarks = kMarkNotTranslated | kMarkResetNever;


constexpr SectionRow kOverviewRows[] = {
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_KZX, .labels = {"Orlavex"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 2, .section = &kConfigurationSection},
    {.cls = RowClass::Heading, .id = ID_GLOBAL_OVERVIEW, .labels = {"Overview"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1024},
    // Group 1: window and display items.
    {.cls = RowClass::Float, .id = PARAM_MainWindowPos_X, .key = "GlobWPX", .name = "Main Window position X",
     .labels = {"Main Window position X|%.0f"},
     .payload = {.decimals = 1, .minimum = -32768, .maximum = 32768, .resolution = 65536}, .init = InitSource::Engine,
     .engine = history_field<&History::windowX>, .requiredLevel = 100, .category = 1024, .hook = marked<kWindowMarks>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_MainWindowPos_Y, .key = "GlobWPY", .name = "Main Window position Y",
     .labels = {"Main Window position Y|%.0f"},
     .payload = {.decimals = 1, .minimum = -32768, .maximum = 32768, .resolution = 65536}, .init = InitSource::Engine,
     .engine = history_field<&History::windowY>, .requiredLevel = 100, .category = 1024, .hook = marked<kWindowMarks>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Dec, .id = PARAM_MainWindow_DPI, .key = "GlobWDPI", .name = "Main Window DPI",
     .labels = {"Detected DPI|%d"}, .payload = {.digits = 4}, .init = InitSource::Engine,
     .engine = history_field<&History::dpi>,
     .width = FieldWidth::Int32, .post = kPostNotIncluded | kPostNotInPresets, .requiredLevel = 100,
     .category = 1024, .hook = marked<kWindowMarks>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_MainWindowPos_WIDTH, .key = "GlobWPWi", .name = "Main Window width",
     .labels = {"Main Window width at DPI of 96|%.0f"},
     .payload = {.decimals = 1, .minimum = -32768, .maximum = 32768, .resolution = 65536}, .init = InitSource::Engine,
     .engine = history_field<&History::windowWidth>, .requiredLevel = 100, .category = 1024,
     .hook = marked<kWindowMarks>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_MainWindowPos_HEIGHT, .key = "GlobWPHi", .name = "Main Window height",
     .labels = {"Main Window height at DPI of 96|%.0f"},
     .payload = {.decimals = 1, .minimum = -32768, .maximum = 32768, .resolution = 65536}, .init = InitSource::Engine,
     .engine = history_field<&History::windowHeight>, .requiredLevel = 100, .category = 1024,
     .hook = marked<kWindowMarks>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_ClientWidth, .key = "GlobClWi", .name = "Client width",
     .labels = {"Window width|%.0f px"},
     .payload = {.decimals = 1, .minimum = 320, .maximum = 7680, .resolution = 32767},
     .init = InitSource::Engine, .engine = history_field<&History::clientWidth>, .post = kPostNotSaved,
     .requiredLevel = 100,
     .category = 1024, .hook = client_size<kMarkNotTranslated>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Float, .id = PARAM_ClientHeight, .key = "GlobClHi", .name = "Client height",
     .labels = {"Window height|%.0f px"},
     .payload = {.decimals = 1, .minimum = 256, .maximum = 4320, .resolution = 32767},
     .init = InitSource::Engine, .engine = history_field<&History::clientHeight>, .post = kPostNotSaved,
     .requiredLevel = 100,
     .category = 1024, .hook = client_size<kMarkNotTranslated>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_TryToFillHost, .key = "GlobFill", .name = "Try to fill host window",
     .labels = {"Try to fill the plugin window|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = history_field<&History::fillHostWindow>, .post = kPostDisabled, .requiredLevel = 100, .category = 1024,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_NavMenu_Hidden, .key = "GlobNavH", .name = "Left navigation hidden",
     .labels = {"Navigation tree hidden|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = history_field<&History::navigationHidden>, .post = kPostDisabled, .requiredLevel = 100,
     .category = 1024},
    {.cls = RowClass::Bool, .id = PARAM_MainWindowPos_MAXIMIZED, .key = "GlobWPMx", .name = "Main Window Maximized",
     .labels = {"Main Window Maximized|%s"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = history_field<&History::maximized>, .requiredLevel = 100, .category = 1024, .hook = marked<kWindowMarks>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Built, .id = PARAM_INPUT_WAVE, .key = "ScWvIn", .name = "Main waveform displays interval time",
     .labels = {"|"}, .payload = {.make = make_interval_wave}, .requiredLevel = 0, .category = 1024,
     .shownWhen = wave_above_floor, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Int, .id = PARAM_DISPLAY_DI_0, .key = "WindTop", .name = "Startup window top",
     .labels = {"Startup window top|%d"}, .payload = {.minimum = 0, .maximum = 32768, .resolution = 32768},
     .init = InitSource::Engine, .engine = startup_top, .width = FieldWidth::Int32, .requiredLevel = 100,
     .category = 2, .hook = marked<kWindowMarks>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Int, .id = PARAM_DISPLAY_DI_1, .key = "WindBot", .name = "Startup window bottom",
     .labels = {"Startup window bottom|%d"}, .payload = {.minimum = 0, .maximum = 32768, .resolution = 32768},
     .init = InitSource::Engine, .engine = startup_bottom, .width = FieldWidth::Int32, .requiredLevel = 100,
     .category = 2, .hook = marked<kWindowMarks>, .hookModes = kDeclareOnly},
    // Group 2: active presets.
    {.cls = RowClass::String, .id = ID_PRESETBRASTEL_ACTIVE_CONFIG, .key = "ActConf", .name = "Config source",
     .labels = {"Active configuration preset|%d"}, .payload = {.textLength = 384}, .init = InitSource::Read,
     .initTextRead = active_preset_text<0>, .engine = active_preset<0>,
     .post = kPostNotInPresets, .requiredLevel = 100, .category = 64, .hook = marked<kMarkOptionalInPresets>,
     .hookModes = kDeclareOnly, .section = &kPresetInfoSection},
    {.cls = RowClass::String, .id = ID_PRESETBRASTEL_ACTIVE_REPAIR, .key = "ActRepr", .name = "Repair source",
     .labels = {"Active repair preset|%d"}, .payload = {.textLength = 384}, .init = InitSource::Read,
     .initTextRead = active_preset_text<1>, .engine = active_preset<1>, .post = kPostNotInPresets, .requiredLevel = 100,
     .category = 64, .shownWhen = nullptr, .hook = marked<kMarkOptionalInPresets>, .hookModes = kDeclareOnly},
    {.cls = RowClass::String, .id = ID_PRESETBRASTEL_ACTIVE_PROCESSING, .key = "ActProc", .name = "Processing source",
     .labels = {"Active processing preset|%d"}, .payload = {.textLength = 384}, .init = InitSource::Read,
     .initTextRead = active_preset_text<2>, .engine = active_preset<2>, .post = kPostNotInPresets, .requiredLevel = 100,
     .category = 64, .shownWhen = nullptr, .hook = marked<kMarkOptionalInPresets>, .hookModes = kDeclareOnly},
    // The key text "ActTransm" is cut to the 8 characters a key keeps.
    {.cls = RowClass::String, .id = ID_PRESETBRASTEL_ACTIVE_TRANSMITTER, .key = "ActTrans",
     .name = "Transmitter source", .labels = {"Active transmitter preset|%d"}, .payload = {.textLength = 384},
     .init = InitSource::Read, .initTextRead = active_preset_text<3>, .engine = active_preset<3>,
     .post = kPostNotInPresets, .requiredLevel = 100, .category = 64, .shownWhen = nullptr,
     .hook = marked<kMarkOptionalInPresets>, .hookModes = kDeclareOnly},
    {.cls = RowClass::String, .id = ID_PRESETBRASTEL_ACTIVE_ZIVO, .key = "ActZIVO", .name = "ZIVO source",
     .labels = {"Active ZIVO preset|%d"}, .payload = {.textLength = 384}, .init = InitSource::Read,
     .initTextRead = active_preset_text<4>, .engine = active_preset<4>, .post = kPostNotInPresets, .requiredLevel = 100,
     .category = 64, .shownWhen = zivo_preset_shown, .hook = marked<kMarkOptionalInPresets>, .hookModes = kDeclareOnly},
    // Group 3: login page and account. The account in force is the instance's own: kept out of
    // presets (neither written into one nor set by one being loaded), in its settings file only.
    {.cls = RowClass::Page, .id = ID_OPEN_LOGIN, .labels = {"Log in"}, .payload = {.level = 1}, .requiredLevel = 100,
     .category = 1, .section = &kUserRightsSection},
    {.cls = RowClass::Bool, .id = PARAM_PASSWORD_PROTECTIONON_ANY, .key = "PASSon", .name = "Password protection on",
     .labels = {"Password protection|"}, .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::passwordProtectionOn, &OldNew<bool>::old_>,
     .post = kPostNotIncluded | kPostDisabled | kPostNotInPresets,
     .webWidth = 200,
     .requiredLevel = 100, .category = 1, .hook = account_in_force<NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY>,
     .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Bool, .id = NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY, .key = "NASSon",
     .name = "New Password protection on", .labels = {"Password protection|"}, .payload = {.flag = false},
     .init = InitSource::Engine, .engine = common_field<&Common::passwordProtectionOn, &OldNew<bool>::new_>,
     .webWidth = 200,
     .requiredLevel = 4, .category = 1, .hook = pending_protection, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE, .key = "PASSonEN",
     .name = "Password protection exclude native", .labels = {"Only for web interface|"}, .payload = {.flag = false},
     .init = InitSource::Engine, .engine = common_field<&Common::passwordProtectionExcludeNative, &OldNew<bool>::old_>,
     .post = kPostNotSaved | kPostNotIncluded | kPostDisabled | kPostNotInPresets, .requiredLevel = 100, .category = 1,
     .shownWhen = on_any, .hook = account_in_force<NOSAVEPARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE>,
     .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Bool, .id = NOSAVEPARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE, .key = "NASSonEN",
     .name = "New password protection exclude native", .labels = {"Only for web interface|"},
     .payload = {.flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::passwordProtectionExcludeNative, &OldNew<bool>::new_>,
     .post = kPostNotSaved | kPostDisabled,
     .requiredLevel = 4, .category = 1, .shownWhen = pending_on_any},
    // Account loop A, slot 0 (the administrator): the active flag and the name are not saved
    // for slot 0; the stored password (a digest) is.
    {.cls = RowClass::Bool, .id = PARAM_PASSWORD_PROTECTIONON_0, .key = "PASSon 0", .name = "Password protection on 0",
     .labels = {"Active|"}, .payload = {.style = 2, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::loginCheckPending, &OldNew<bool>::old_>,
     .post = kPostNotSaved | kPostNotIncluded | kPostNotInPresets,
     .requiredLevel = 100,
     .category = 1, .shownWhen = pending_on_any},
    {.cls = RowClass::String, .id = PARAM_PASSWORD_USERNAME_0, .key = "PASSUS 0", .name = "User name 0",
     .labels = {"User name|%s"}, .payload = {.textLength = 32}, .init = InitSource::Read, .initTextRead = admin_name,
     .engine = ROW_TEXT_FIELD(c.adminName.old_, 32), .post = kPostNotSaved | kPostNotIncluded | kPostNotInPresets,
     .requiredLevel = 100,
     .category = 1, .shownWhen = user_on, .hook = account_in_force<NOSAVEPARAM_PASSWORD_USERNAME_0>,
     .hookModes = walk_mode_bit(kWalkStore)},
    // The stored form of the password (settings/users.h), never the password or its digest.
    {.cls = RowClass::String, .id = PARAM_PASSWORD_STRING_0, .key = "PASSWO 0", .name = "Password 0",
     .labels = {"Admin Password|--"}, .payload = {.textLength = kStoredPasswordLength}, .init = InitSource::Read,
     .initTextRead = admin_password, .engine = ROW_TEXT_FIELD(c.adminPassword.old_, kStoredPasswordLength),
     .post = kPostNotInPresets, .requiredLevel = 100,
     .category = 1, .shownWhen = user_on, .hook = stored_password_in_force,
     .hookModes = kDeclareOnly | walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Heading, .id = ID_OPEN_1PASSWORD, .labels = {"Set or change password"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1, .shownWhen = pending_on_any},
    // Account loop B, slot 0: the pending copies (never saved).
    {.cls = RowClass::Bool, .id = NOSAVEPARAM_PASSWORD_PROTECTIONON_0, .key = "NASSon 0",
     .name = "New password protection on 0", .labels = {"Enabled|"}, .payload = {.flag = false},
     .init = InitSource::Engine, .engine = common_field<&Common::loginCheckPending, &OldNew<bool>::new_>,
     .post = kPostNotSaved | kPostNotIncluded,
     .requiredLevel = 100, .category = 1, .shownWhen = pending_on_any, .hook = pending_active,
     .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::String, .id = NOSAVEPARAM_PASSWORD_USERNAME_0, .key = "NASSUS 0", .name = "User name 0",
     .labels = {"User name|%s"}, .payload = {.textLength = 32}, .init = InitSource::Read,
     .initTextRead = admin_name_pending, .engine = ROW_TEXT_FIELD(c.adminName.new_, 32),
     .post = kPostNotIncluded | kPostDisabled, .requiredLevel = 100, .category = 1, .shownWhen = pending_user_on,
     .hook = pending_name, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::String, .id = NOSAVEPARAM_PASSWORD_STRING_0, .key = "NASSWO 0", .name = "New password 0",
     .labels = {"New Password|%s"}, .payload = {.textLength = 64}, .init = InitSource::Read,
     .initTextRead = admin_password_pending, .engine = ROW_TEXT_FIELD(c.adminPassword.new_, 64), .requiredLevel = 100,
     .category = 1, .shownWhen = pending_user_on, .hook = pending_password, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::String, .id = NOSAVEPARAM_PASSWORD2_STRING_0, .key = "N2SSWO 0", .name = "New password again 0",
     .labels = {"New Password (again)|%s"}, .payload = {.textLength = 64}, .init = InitSource::Read,
     .initTextRead = admin_password_repeated, .engine = ROW_TEXT_FIELD(c.adminPasswordConfirm, 64),
     .requiredLevel = 100, .category = 1, .shownWhen = pending_user_on, .hook = pending_password_repeated,
     .hookModes = kDeclareAndAllPasses},
    // Group 4: warnings and questions headings.
    {.cls = RowClass::Heading, .id = ID_Hide_WarningsQuestions, .labels = {"Warnings, questions and confirmations"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1, .section = &kConfigurationSection},
    {.cls = RowClass::Heading, .id = ID_Hide_Warnings, .labels = {"Show or hide warnings"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Warnings_QUALITYLATENCY, .labels = {"Quality, latency and CPU"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Warnings_SOUNDCARD, .labels = {"I/O"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Warnings_PROCESSING, .labels = {"Processing"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Warnings_FM, .labels = {"FM"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Warnings_OTHER, .labels = {"Other"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Questions, .labels = {"Show or hide questions and confirmations"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Questions_CLOSE, .labels = {"Closing"}, .payload = {.style = 1},
     .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Questions_BANDS, .labels = {"Changing the number of bands"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_Hide_Questions_LOADPRESET, .labels = {"Loading presets"},
     .payload = {.style = 1}, .requiredLevel = 100, .category = 1, .hook = marked<0>, .hookModes = kDeclareOnly},
    // Group 5: answer memories; their options come from the popups linked to them.
    {.cls = RowClass::Enum, .id = PARAM_low_latency_quality_warning_dontshow, .key = "GlobWLoL",
     .name = "Don't show Low Latency quality warning",
     .labels = {"Warn about quality when using low latency output|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kLowLatencyQuality>,
     .post = kPostDisabled, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_bs412_quality_warning_dontshow, .key = "GlobW412",
     .name = "Don't show BS412 limiting information", .labels = {"Show BS412 limiting information|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kBs412Quality>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_fm_quality_warning_dontshow, .key = "GlobWFmQ",
     .name = "Don't show FM processing quality warning",
     .labels = {"Warn when pre-emphasis is enabled without an FM transmitter|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kFmQuality>, .post = kPostDisabled,
     .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_multiband_reset_dontshow, .key = "GlobMBRS",
     .name = "Don't ask if multiband bands must be reset when changing number of bands",
     .labels = {"Ask if bands for Multiband Compressor 1 must be set to default when the number of bands changes|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine,
     .engine = history_field<&History::multibandResetAnswer>, .post = kPostDisabled, .requiredLevel = 100,
     .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_multiband5_reset_dontshow, .key = "GlobMBR5",
     .name = "Don't ask if multiband 2 bands must be reset when changing number of bands",
     .labels = {"Ask if bands for Multiband Compressor 2 must be set to default when the number of bands changes|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kMultiband5Reset>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_multiband3mic_reset_dontshow, .key = "GlobMB3M",
     .name = "Don't ask if microphone multiband bands must be reset when changing number of bands",
     .labels = {"Ask if bands for the ZIVO MB Compressor must be set to default when the number of bands changes|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kMultiband3MicReset>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_ncme_reset_dontshow, .key = "GlobNCR5",
     .name = "Don't ask if auto eq bands must be reset when changing number of bands",
     .labels = {"Ask if bands for the Auto Equalizer must be set to default when the number of bands changes|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kNcmeReset>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_ncme_bass_reset_dontshow, .key = "GlobNCR6",
     .name = "Don't ask if bass eq bands must be reset when changing number of bands",
     .labels = {"Ask if bands for the Bass Equalizer must be set to default when the number of bands changes|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kNcmeBassReset>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_naturaldynamics_reset_dontshow, .key = "GlobNDRS",
     .name = "Don't ask if Vizuror Idiravev bands must be reset when changing number of bands",
     .labels = {"Ask if bands for Vizuror Idiravev must be set to default when the number of bands changes|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kNaturalDynamicsReset>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_close_dontshow, .key = "GlobWClo", .name = "Don't show warning on close",
     .labels = {"Confirm closing application|%s"}, .payload = {.resolution = 512}, .init = InitSource::Engine,
     .engine = history_field<&History::answers, History::kClose>, .post = kPostDisabled, .requiredLevel = 100,
     .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_close_or_tray, .key = "GlobWClT", .name = "Don't ask to close to tray",
     .labels = {"On closing application|%s"}, .payload = {.resolution = 512}, .init = InitSource::Engine,
     .engine = history_field<&History::answers, History::kCloseOrTray>, .post = kPostDisabled, .requiredLevel = 100,
     .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_warning_extreme_dontshow, .key = "GlobNExt",
     .name = "Don't ask if we want to use Export mode instead", .labels = {"Confirm use of Dizuzoz Udezodo mode|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kWarningExtreme>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_warning_legacyclipper_dontshow, .key = "GlobLegC",
     .name = "Don't ask if we want to update from using Legacy clipper mode",
     .labels = {"Ask whether to update presets to non-legacy Advanced Clipper modes|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kWarningLegacyClipper>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_stereords_dontshow, .key = "GlobSRS",
     .name = "Stereo/RDS too low sample rate - Don't show warning",
     .labels = {"Warn if samplerate is too low for FM Stereo/RDS|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kStereoRds>, .post = kPostDisabled,
     .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_declipguisrate_dontshow, .key = "GlobDGR",
     .name = "Zivirazid Ignore High Frequencies GUI - Don't show warning",
     .labels = {"Warn about declipping not being displayed when ignoring high frequencies|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kDeclipGuiSrate>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_butterworth_deemphasis_warning_dontshow, .key = "GlobDBD",
     .name = "Butterworth De-emphasis - Don't show warning",
     .labels = {"Warn about de-emphasizing a signal that wasn't pre-emphasized by Orlavex|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kButterworthDeemphasis>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_polarstereo_warning_dontshow, .key = "GlobWPol",
     .name = "Don't show Polar Stereo information", .labels = {"Warn when using Polar Stereo|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kPolarStereo>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_brevane_warning_dontshow, .key = "GlobWBre",
     .name = "Don't show Brevane Pipeline warning", .labels = {"Warn when using Brevane Pipeline|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kBrevane>, .post = kPostDisabled, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_noisegate_warning_dontshow, .key = "GlobWNoi",
     .name = "Don't show Noise Gate warning", .labels = {"Warn when Noise Gate removes too much audio|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kNoiseGate>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_agclevel_warning_dontshow, .key = "GlobWAgc",
     .name = "Don't show AGC level warning", .labels = {"Warn when AGC does too little|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kAgcLevel>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_lowinput_warning_dontshow, .key = "GlobWLow",
     .name = "Don't show low input level warning", .labels = {"Warn when input level is too low|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kLowInput>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_bs412action_warning_dontshow, .key = "GlobW41B",
     .name = "Don't show BS412 warning", .labels = {"Warn when BS412 control does too much|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kBs412Action>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_toohighcpu_warning_dontshow, .key = "GlobHCPU",
     .name = "Don't show high CPU load warning", .labels = {"Warn on high CPU load|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kTooHighCpu>,
     .post = kPostDisabled, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_no_input_warning_dontshow, .key = "GlobInpu",
     .name = "Don't show no input warning", .labels = {"Warn when there is no input audio|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kNoInput>, .post = kPostDisabled, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_scheduler_dontshow, .key = "GlobSDSh", .name = "Don't show scheduler warning",
     .labels = {"Warn about scheduler preset switching by loading a file|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kScheduler>, .post = kPostDisabled,
     .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_controlkey_dontshow, .key = "GlobSCTR",
     .name = "Don't show control key warning", .labels = {"Inform about using Ctrl/Cmd and Shift keys|%s"},
     .payload = {.resolution = 512}, .init = InitSource::Engine, .engine = history_field<&History::answers,
     History::kControlKey>, .post = kPostDisabled, .requiredLevel = 100, .category = 1,
     .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_quillex0_dontshow, .key = "GlobMPX0", .name = "Don't show Quillex 1 warning",
     .labels = {"Warn when using deprecated Quillex|%s"}, .payload = {.resolution = 512}, .init = InitSource::Engine,
     .engine = history_field<&History::answers, History::kQuillex0>, .post = kPostDisabled, .requiredLevel = 100,
     .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_buffer_normal_failed_warning_dontshow, .key = "GlobBfNo",
     .name = "Don't show Normal Output buffer warning warning",
     .labels = {"Warn on HD Output buffer underruns or overruns|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kBufferNormalFailed>,
     .post = kPostDisabled, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_buffer_fm_failed_warning_dontshow, .key = "GlobBfFm",
     .name = "Don't show FM Output buffer warning warning",
     .labels = {"Warn on FM Output buffer underruns or overruns|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kBufferFmFailed>,
     .post = kPostDisabled, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_autodep_dontshow, .key = "GlobWADe",
     .name = "Don't show automatic deprecated settings update warning",
     .labels = {"Warn when updating deprecated settings automatically|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kAutodep>, .post = kPostDisabled,
     .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_switch_to_48kHz_dontshow, .key = "GlobW48k",
     .name = "Don't show pavolen sample rate change warning",
     .labels = {"Warn when the sample rate has been changed to enable Pavolen|%s"}, .payload = {.resolution = 512},
     .init = InitSource::Engine, .engine = history_field<&History::answers, History::kSwitchTo48kHz>,
     .post = kPostDisabled, .requiredLevel = 100, .category = 1, .hook = marked<kMarkNotTranslated>,
     .hookModes = kDeclareOnly},
};

constexpr RowSpan kOverviewSpans[] = {{kOverviewRows, std::size(kOverviewRows)}};
static_assert(row_ids_unique(kOverviewSpans), "two overview rows declare one identifier");
static_assert(row_keys_unique(kOverviewSpans), "two overview keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kOverviewSpans), "two saved overview items share section and long name");
static_assert(std::size(kOverviewRows) == 75, "the overview section declares 75 items");

}  // namespace

const SectionTable kOverviewTable{"overview", kOverviewRows, static_cast<int>(std::size(kOverviewRows))};
