// The overview section as rows. Window values live in the engine's history, the start-up
// pages in the registry, the active preset names in the preset library and the account in the
// engine's user block: the protection switches and user 0's login check keep the setting in
// force in their old copy and the pending one in their new copy (`ParSet::UpdateUserLogin`).
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/overview_rows.h"

#include <string>

#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_graph.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/declarations/configuration_marks.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "settings/users.h"

namespace {

const ParamNames kConfigurationSection = section_record("BrastelZQV Configuration", "Orlavex Configuration");
const ParamNames kPresetInfoSection = section_record("Preset info");
const ParamNames kUserRightsSection = section_record("User rights");

using history_record = record_fields<pointee_of<engine_room, &Common::history>>;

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
    heading_row(ID_SUBLEVEL_KZX, "Orlavex").level(100).in(kConfigurationSection),
    heading_row(ID_GLOBAL_OVERVIEW, "Overview").level(100).category(1024),
    // Group 1: window and display items.
    float_row(PARAM_MainWindowPos_X, "GlobWPX", "Main Window position X", "Main Window position X|%.0f").decimals(1)
        .range(-32768, 32768, 65536).field(history_record::field<&History::windowX>).level(100).category(1024)
        .hook(marked<kWindowMarks>, kDeclareOnly),
    float_row(PARAM_MainWindowPos_Y, "GlobWPY", "Main Window position Y", "Main Window position Y|%.0f").decimals(1)
        .range(-32768, 32768, 65536).field(history_record::field<&History::windowY>).level(100).category(1024)
        .hook(marked<kWindowMarks>, kDeclareOnly),
    item_row(RowClass::Dec, PARAM_MainWindow_DPI, "GlobWDPI", "Main Window DPI", "Detected DPI|%d").digits(4)
        .field(history_record::field<&History::dpi>, FieldWidth::Int32).post(kPostNotIncluded | kPostNotInPresets)
        .level(100).category(1024).hook(marked<kWindowMarks>, kDeclareOnly),
    float_row(PARAM_MainWindowPos_WIDTH, "GlobWPWi", "Main Window width", "Main Window width at DPI of 96|%.0f")
        .decimals(1).range(-32768, 32768, 65536).field(history_record::field<&History::windowWidth>).level(100)
        .category(1024).hook(marked<kWindowMarks>, kDeclareOnly),
    float_row(PARAM_MainWindowPos_HEIGHT, "GlobWPHi", "Main Window height", "Main Window height at DPI of 96|%.0f")
        .decimals(1).range(-32768, 32768, 65536).field(history_record::field<&History::windowHeight>).level(100)
        .category(1024).hook(marked<kWindowMarks>, kDeclareOnly),
    float_row(PARAM_ClientWidth, "GlobClWi", "Client width", "Window width|%.0f px").decimals(1)
        .range(320, 7680, 32767).field(history_record::field<&History::clientWidth>).post(kPostNotSaved).level(100)
        .category(1024).hook(client_size<kMarkNotTranslated>, kDeclareAndAllPasses),
    float_row(PARAM_ClientHeight, "GlobClHi", "Client height", "Window height|%.0f px").decimals(1)
        .range(256, 4320, 32767).field(history_record::field<&History::clientHeight>).post(kPostNotSaved).level(100)
        .category(1024).hook(client_size<kMarkNotTranslated>, kDeclareAndAllPasses),
    switch_row(PARAM_TryToFillHost, "GlobFill", "Try to fill host window", "Try to fill the plugin window|%s")
        .field(history_record::field<&History::fillHostWindow>).post(kPostDisabled).level(100).category(1024)
        .hook(marked<kMarkNotTranslated>, kDeclareOnly),
    switch_row(PARAM_NavMenu_Hidden, "GlobNavH", "Left navigation hidden", "Navigation tree hidden|%s").style(1)
        .field(history_record::field<&History::navigationHidden>).post(kPostDisabled).level(100).category(1024),
    switch_row(PARAM_MainWindowPos_MAXIMIZED, "GlobWPMx", "Main Window Maximized", "Main Window Maximized|%s")
        .field(history_record::field<&History::maximized>).level(100).category(1024)
        .hook(marked<kWindowMarks>, kDeclareOnly),
    item_row(RowClass::Built, PARAM_INPUT_WAVE, "ScWvIn", "Main waveform displays interval time", "|")
        .make(make_interval_wave).category(1024).shownWhen(wave_above_floor)
        .hook(marked<kMarkNotTranslated>, kDeclareOnly),
    int_row(PARAM_DISPLAY_DI_0, "WindTop", "Startup window top", "Startup window top|%d").range(0, 32768, 32768)
        .field(startup_top, FieldWidth::Int32).level(100).hook(marked<kWindowMarks>, kDeclareOnly),
    int_row(PARAM_DISPLAY_DI_1, "WindBot", "Startup window bottom", "Startup window bottom|%d")
        .range(0, 32768, 32768).field(startup_bottom, FieldWidth::Int32).level(100)
        .hook(marked<kWindowMarks>, kDeclareOnly),
    // Group 2: active presets.
    text_row(ID_PRESETBRASTEL_ACTIVE_CONFIG, "ActConf", "Config source", "Active configuration preset|%d")
        .textLength(384).source(active_preset<0>).readText(active_preset_text<0>).post(kPostNotInPresets).level(100)
        .category(64).hook(marked<kMarkOptionalInPresets>, kDeclareOnly).in(kPresetInfoSection),
    text_row(ID_PRESETBRASTEL_ACTIVE_REPAIR, "ActRepr", "Repair source", "Active repair preset|%d").textLength(384)
        .source(active_preset<1>).readText(active_preset_text<1>).post(kPostNotInPresets).level(100).category(64)
        .shownWhen(nullptr).hook(marked<kMarkOptionalInPresets>, kDeclareOnly),
    text_row(ID_PRESETBRASTEL_ACTIVE_PROCESSING, "ActProc", "Processing source", "Active processing preset|%d")
        .textLength(384).source(active_preset<2>).readText(active_preset_text<2>).post(kPostNotInPresets).level(100)
        .category(64).shownWhen(nullptr).hook(marked<kMarkOptionalInPresets>, kDeclareOnly),
    // The key text "ActTransm" is cut to the 8 characters a key keeps.
    text_row(ID_PRESETBRASTEL_ACTIVE_TRANSMITTER, "ActTrans", "Transmitter source", "Active transmitter preset|%d")
        .textLength(384).source(active_preset<3>).readText(active_preset_text<3>).post(kPostNotInPresets).level(100)
        .category(64).shownWhen(nullptr).hook(marked<kMarkOptionalInPresets>, kDeclareOnly),
    text_row(ID_PRESETBRASTEL_ACTIVE_ZIVO, "ActZIVO", "ZIVO source", "Active ZIVO preset|%d").textLength(384)
        .source(active_preset<4>).readText(active_preset_text<4>).post(kPostNotInPresets).level(100).category(64)
        .shownWhen(zivo_preset_shown).hook(marked<kMarkOptionalInPresets>, kDeclareOnly),
    // Group 3: login page and account. The account in force is the instance's own: kept out of
    // presets (neither written into one nor set by one being loaded), in its settings file only.
    page_row(ID_OPEN_LOGIN, "Log in").depth(1).level(100).category(1).in(kUserRightsSection),
    switch_row(PARAM_PASSWORD_PROTECTIONON_ANY, "PASSon", "Password protection on", "Password protection|")
        .field(common_field<&Common::passwordProtectionOn, &OldNew<bool>::old_>)
        .post(kPostNotIncluded | kPostDisabled | kPostNotInPresets).level(100).category(1).web(200)
        .hook(account_in_force<NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY>, walk_mode_bit(kWalkStore)),
    switch_row(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY, "NASSon", "New Password protection on", "Password protection|")
        .field(common_field<&Common::passwordProtectionOn, &OldNew<bool>::new_>).level(4).category(1)
        .web(200).hook(pending_protection, kDeclareAndAllPasses),
    switch_row(PARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE, "PASSonEN", "Password protection exclude native",
               "Only for web interface|")
        .field(common_field<&Common::passwordProtectionExcludeNative, &OldNew<bool>::old_>)
        .post(kPostNotSaved | kPostNotIncluded | kPostDisabled | kPostNotInPresets).level(100).category(1)
        .shownWhen(on_any)
        .hook(account_in_force<NOSAVEPARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE>, walk_mode_bit(kWalkStore)),
    switch_row(NOSAVEPARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE, "NASSonEN", "New password protection exclude native",
               "Only for web interface|")
        .field(common_field<&Common::passwordProtectionExcludeNative, &OldNew<bool>::new_>)
        .post(kPostNotSaved | kPostDisabled).level(4).category(1).shownWhen(pending_on_any),
    // Account loop A, slot 0 (the administrator): the active flag and the name are not saved
    // for slot 0; the stored password (a digest) is.
    switch_row(PARAM_PASSWORD_PROTECTIONON_0, "PASSon 0", "Password protection on 0", "Active|").style(2)
        .field(common_field<&Common::loginCheckPending, &OldNew<bool>::old_>)
        .post(kPostNotSaved | kPostNotIncluded | kPostNotInPresets).level(100).category(1).shownWhen(pending_on_any),
    text_row(PARAM_PASSWORD_USERNAME_0, "PASSUS 0", "User name 0", "User name|%s").textLength(32)
        .source(ROW_TEXT_FIELD(c.adminName.old_, 32)).readText(admin_name)
        .post(kPostNotSaved | kPostNotIncluded | kPostNotInPresets).level(100).category(1).shownWhen(user_on)
        .hook(account_in_force<NOSAVEPARAM_PASSWORD_USERNAME_0>, walk_mode_bit(kWalkStore)),
    // The stored form of the password (settings/users.h), never the password or its digest.
    text_row(PARAM_PASSWORD_STRING_0, "PASSWO 0", "Password 0", "Admin Password|--")
        .textLength(kStoredPasswordLength).source(ROW_TEXT_FIELD(c.adminPassword.old_, kStoredPasswordLength))
        .readText(admin_password).post(kPostNotInPresets).level(100).category(1).shownWhen(user_on)
        .hook(stored_password_in_force, kDeclareOnly | walk_mode_bit(kWalkStore)),
    heading_row(ID_OPEN_1PASSWORD, "Set or change password").level(100).category(1)
        .shownWhen(pending_on_any),
    // Account loop B, slot 0: the pending copies (never saved).
    switch_row(NOSAVEPARAM_PASSWORD_PROTECTIONON_0, "NASSon 0", "New password protection on 0", "Enabled|")
        .field(common_field<&Common::loginCheckPending, &OldNew<bool>::new_>)
        .post(kPostNotSaved | kPostNotIncluded).level(100).category(1).shownWhen(pending_on_any)
        .hook(pending_active, kDeclareAndAllPasses),
    text_row(NOSAVEPARAM_PASSWORD_USERNAME_0, "NASSUS 0", "User name 0", "User name|%s").textLength(32)
        .source(ROW_TEXT_FIELD(c.adminName.new_, 32)).readText(admin_name_pending)
        .post(kPostNotIncluded | kPostDisabled).level(100).category(1).shownWhen(pending_user_on)
        .hook(pending_name, kDeclareAndAllPasses),
    text_row(NOSAVEPARAM_PASSWORD_STRING_0, "NASSWO 0", "New password 0", "New Password|%s").textLength(64)
        .source(ROW_TEXT_FIELD(c.adminPassword.new_, 64)).readText(admin_password_pending).level(100).category(1)
        .shownWhen(pending_user_on).hook(pending_password, kDeclareAndAllPasses),
    text_row(NOSAVEPARAM_PASSWORD2_STRING_0, "N2SSWO 0", "New password again 0", "New Password (again)|%s")
        .textLength(64).source(ROW_TEXT_FIELD(c.adminPasswordConfirm, 64)).readText(admin_password_repeated)
        .level(100).category(1).shownWhen(pending_user_on).hook(pending_password_repeated, kDeclareAndAllPasses),
    // Group 4: warnings and questions headings.
    heading_row(ID_Hide_WarningsQuestions, "Warnings, questions and confirmations").level(100).category(1)
        .in(kConfigurationSection),
    heading_row(ID_Hide_Warnings, "Show or hide warnings").level(100).category(1)
        .hook(marked<kMarkNotTranslated>, kDeclareOnly),
    heading_row(ID_Hide_Warnings_QUALITYLATENCY, "Quality, latency and CPU").level(100).category(1)
        .hook(marked<0>, kDeclareOnly),
    heading_row(ID_Hide_Warnings_SOUNDCARD, "I/O").level(100).category(1).hook(marked<0>, kDeclareOnly),
    heading_row(ID_Hide_Warnings_PROCESSING, "Processing").level(100).category(1)
        .hook(marked<0>, kDeclareOnly),
    heading_row(ID_Hide_Warnings_FM, "FM").level(100).category(1).hook(marked<0>, kDeclareOnly),
    heading_row(ID_Hide_Warnings_OTHER, "Other").level(100).category(1).hook(marked<0>, kDeclareOnly),
    heading_row(ID_Hide_Questions, "Show or hide questions and confirmations").level(100).category(1)
        .hook(marked<kMarkNotTranslated>, kDeclareOnly),
    heading_row(ID_Hide_Questions_CLOSE, "Closing").level(100).category(1).hook(marked<0>, kDeclareOnly),
    heading_row(ID_Hide_Questions_BANDS, "Changing the number of bands").level(100).category(1)
        .hook(marked<0>, kDeclareOnly),
    heading_row(ID_Hide_Questions_LOADPRESET, "Loading presets").level(100).category(1)
        .hook(marked<0>, kDeclareOnly),
    // Group 5: answer memories; their options come from the popups linked to them.
    enum_row(PARAM_low_latency_quality_warning_dontshow, "GlobWLoL", "Don't show Low Latency quality warning",
             "Warn about quality when using low latency output|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kLowLatencyQuality>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_bs412_quality_warning_dontshow, "GlobW412", "Don't show BS412 limiting information",
             "Show BS412 limiting information|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kBs412Quality>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_fm_quality_warning_dontshow, "GlobWFmQ", "Don't show FM processing quality warning",
             "Warn when pre-emphasis is enabled without an FM transmitter|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kFmQuality>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_multiband_reset_dontshow, "GlobMBRS",
             "Don't ask if multiband bands must be reset when changing number of bands",
             "Ask if bands for Multiband Compressor 1 must be set to default when the number of bands changes|%s")
        .range(0, 1, 512).field(history_record::field<&History::multibandResetAnswer>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_multiband5_reset_dontshow, "GlobMBR5",
             "Don't ask if multiband 2 bands must be reset when changing number of bands",
             "Ask if bands for Multiband Compressor 2 must be set to default when the number of bands changes|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kMultiband5Reset>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_multiband3mic_reset_dontshow, "GlobMB3M",
             "Don't ask if microphone multiband bands must be reset when changing number of bands",
             "Ask if bands for the ZIVO MB Compressor must be set to default when the number of bands changes|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kMultiband3MicReset>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_ncme_reset_dontshow, "GlobNCR5",
             "Don't ask if auto eq bands must be reset when changing number of bands",
             "Ask if bands for the Auto Equalizer must be set to default when the number of bands changes|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kNcmeReset>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_ncme_bass_reset_dontshow, "GlobNCR6",
             "Don't ask if bass eq bands must be reset when changing number of bands",
             "Ask if bands for the Bass Equalizer must be set to default when the number of bands changes|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kNcmeBassReset>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_naturaldynamics_reset_dontshow, "GlobNDRS",
             "Don't ask if Vizuror Idiravev bands must be reset when changing number of bands",
             "Ask if bands for Vizuror Idiravev must be set to default when the number of bands changes|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kNaturalDynamicsReset>)
        .post(kPostDisabled).level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_close_dontshow, "GlobWClo", "Don't show warning on close", "Confirm closing application|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kClose>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_close_or_tray, "GlobWClT", "Don't ask to close to tray", "On closing application|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kCloseOrTray>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_warning_extreme_dontshow, "GlobNExt", "Don't ask if we want to use Export mode instead",
             "Confirm use of Dizuzoz Udezodo mode|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kWarningExtreme>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_warning_legacyclipper_dontshow, "GlobLegC",
             "Don't ask if we want to update from using Legacy clipper mode",
             "Ask whether to update presets to non-legacy Advanced Clipper modes|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kWarningLegacyClipper>)
        .post(kPostDisabled).level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_stereords_dontshow, "GlobSRS", "Stereo/RDS too low sample rate - Don't show warning",
             "Warn if samplerate is too low for FM Stereo/RDS|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kStereoRds>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_declipguisrate_dontshow, "GlobDGR", "Zivirazid Ignore High Frequencies GUI - Don't show warning",
             "Warn about declipping not being displayed when ignoring high frequencies|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kDeclipGuiSrate>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_butterworth_deemphasis_warning_dontshow, "GlobDBD", "Butterworth De-emphasis - Don't show warning",
             "Warn about de-emphasizing a signal that wasn't pre-emphasized by Orlavex|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kButterworthDeemphasis>)
        .post(kPostDisabled).level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_polarstereo_warning_dontshow, "GlobWPol", "Don't show Polar Stereo information",
             "Warn when using Polar Stereo|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kPolarStereo>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_brevane_warning_dontshow, "GlobWBre", "Don't show Brevane Pipeline warning",
             "Warn when using Brevane Pipeline|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kBrevane>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_noisegate_warning_dontshow, "GlobWNoi", "Don't show Noise Gate warning",
             "Warn when Noise Gate removes too much audio|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kNoiseGate>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_agclevel_warning_dontshow, "GlobWAgc", "Don't show AGC level warning",
             "Warn when AGC does too little|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kAgcLevel>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_lowinput_warning_dontshow, "GlobWLow", "Don't show low input level warning",
             "Warn when input level is too low|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kLowInput>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_bs412action_warning_dontshow, "GlobW41B", "Don't show BS412 warning",
             "Warn when BS412 control does too much|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kBs412Action>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_toohighcpu_warning_dontshow, "GlobHCPU", "Don't show high CPU load warning",
             "Warn on high CPU load|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kTooHighCpu>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_no_input_warning_dontshow, "GlobInpu", "Don't show no input warning",
             "Warn when there is no input audio|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kNoInput>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_scheduler_dontshow, "GlobSDSh", "Don't show scheduler warning",
             "Warn about scheduler preset switching by loading a file|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kScheduler>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_controlkey_dontshow, "GlobSCTR", "Don't show control key warning",
             "Inform about using Ctrl/Cmd and Shift keys|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kControlKey>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_quillex0_dontshow, "GlobMPX0", "Don't show Quillex 1 warning",
             "Warn when using deprecated Quillex|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kQuillex0>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_buffer_normal_failed_warning_dontshow, "GlobBfNo", "Don't show Normal Output buffer warning warning",
             "Warn on HD Output buffer underruns or overruns|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kBufferNormalFailed>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_buffer_fm_failed_warning_dontshow, "GlobBfFm", "Don't show FM Output buffer warning warning",
             "Warn on FM Output buffer underruns or overruns|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kBufferFmFailed>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_autodep_dontshow, "GlobWADe", "Don't show automatic deprecated settings update warning",
             "Warn when updating deprecated settings automatically|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kAutodep>).post(kPostDisabled).level(100)
        .category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
    enum_row(PARAM_switch_to_48kHz_dontshow, "GlobW48k", "Don't show pavolen sample rate change warning",
             "Warn when the sample rate has been changed to enable Pavolen|%s")
        .range(0, 1, 512).field(history_record::field<&History::answers, History::kSwitchTo48kHz>).post(kPostDisabled)
        .level(100).category(1).hook(marked<kMarkNotTranslated>, kDeclareOnly),
};

constexpr RowSpan kOverviewSpans[] = {row_span(kOverviewRows)};
static_assert(section_rows_sound(kOverviewSpans));
static_assert(std::size(kOverviewRows) == 75, "the overview section declares 75 items");

}  // namespace

const SectionTable kOverviewTable = section_table("overview", kOverviewRows);
