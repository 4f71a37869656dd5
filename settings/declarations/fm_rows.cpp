// The FM builder: the broadcasting pages, beginning with the FM transmitter and its FM signal
// page. The multiplex switches and levels live in the audio settings object, which the
// sample-rate plan reads; the value-copying pass also hands FM on, pre-emphasis, the pilot and
// RDS levels and the block-start switches to the engine's entry copies, which the per-sample
// entries and the block start read. The pre-emphasis time constant has only the entry copy.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/fm_rows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "dsp/stereo/stereo_settings.h"
#include "engine/analysis_block.h"
#include "engine/analysis_tracks.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/history.h"
#include "fmrds/rds_settings.h"
#include "fmrds/uecp_config.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/p_graph.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "params/spectrum_displays.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/section_names.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kFmTransmitter = section_record("FM Transmitter");
const ParamNames kLossyFm = section_record("Streaming/DAB/HD", "Lossy compression output optimization");
const ParamNames kCompositeBs412 = section_record("Composite Clipper", "BS412");
const ParamNames kFmSca = section_record("FM SCA", "Side Channels");
const ParamNames kFmBs412 = section_record("FM Transmitter", "BS412");
const ParamNames kFmCommon = section_record("FM Transmitter", "Common");
const ParamNames kAmTransmitter = section_record("AM Transmitter");
const ParamNames kClipperCommon = section_record("Clipper", "Common");
const ParamNames kClipperLossy = section_record("Clipper", "Lossy compression output optimization");
const ParamNames kHd = section_record("HD");
const ParamNames kWatermarking = section_record("Watermarking");

// The fixed option lists of the RDS pages.
constexpr int32_t kPinDays = 15, kPinHours = 16, kPinMinutes = 17, kRdsProgrammeTypes = 20, kRbdsProgrammeTypes = 21;
constexpr int32_t kAfMethods = 14, kAfCodesEurope = 18, kAfCodesAmerica = 19, kEonPsnNumbers = 22, kUecpModes = 35,
                  kUecpTransports = 86, kAmAsymmetryDirections = 91;
// The live texts of the encoder come in buffers of this size.
constexpr int kRdsLiveTextBytes = 65;
constexpr int32_t kUecpConnectedIds[] = {NOSAVEPARAM_UECP_CONNECTED, NOSAVEPARAM_UECP_CONNECTED_1,
                                         NOSAVEPARAM_UECP_CONNECTED_2, NOSAVEPARAM_UECP_CONNECTED_3};

template <auto... P>
constexpr EngineFieldFn fm_field = engine_field<settings_part<&AudioSubchainSettings::fm>, P...>;
// An initial value from the stored RDS settings (k the item's counter); 0 without them.

// After the audio settings object took the item's value, the entry copy takes it too.
void copy_to_entry(ParSet& set, Param& item, int, int) {
    Common* engine = set.GetEngine();
    if (!engine) return;
    Common::EntrySettings& e = engine->entry;
    constexpr auto r = std::memory_order_relaxed;
    switch (item.id) {
        case PARAM_FM_Enabled: e.fmEnabled.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_FM_PreemphasisEnabled: e.fmPreemphasisEnabled.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_FM_PilotVolume: e.pilotVolume.store(get_current_float_value(&item), r); break;
        case PARAM_FM_RdsVolume: e.rdsVolume.store(get_current_float_value(&item), r); break;
        case PARAM_FM_NonLinearDeemphasis:
            e.fmNonLinearDeemphasis.store(get_current_bool_value(&item) ? 1 : 0, r);
            break;
        case PARAM_MultipathStereo_on: e.multipathStereoOn.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_StreamingStereo_on: e.streamingStereoOn.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_AM_Preemphasis: e.amPreemphasis.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_AM_Downmix: e.amDownmix.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_AM_AsymmetryEnabled: e.amAsymmetryOn.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_AM_AsymmetryStrength: e.amAsymmetryStrength.store(get_current_float_value(&item), r); break;
        default: break;
    }
}
constexpr uint32_t kOnStore = walk_mode_bit(kWalkStore);

// The FM transmitter page is open while the engine runs on the transmitter settings.
void transmitter_page_declared(ParSet& set, Param& item, int, int) {
    const Common* engine = set.GetEngine();
    item.SetEnabled(engine && engine->entry.usesTransmitterSettings.load(std::memory_order_relaxed) != 0);
}

// A settings heading is open while the switch declared before it is on.
template <int32_t Switch>
void open_while_on(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, Switch));
}

// The quadrature mode belongs to the stored RDS settings, which keep the configured choice and
// the effective mode: the item starts from the configured choice and, in pass 4, hands a changed
// value back; the effective mode then follows it, except that a running codec encoder (whose
// stream carries the RDS without quadrature) keeps it off. An unchanged item writes nothing.
void quadrature_hook(ParSet& set, Param& item, int mode, int) {
    Common* engine = set.GetEngine();
    RdsSettings* rds = engine ? engine->rdsSettings : nullptr;
    if (!rds) return;
    auto& flag = static_cast<PBool&>(item);
    if (mode == kWalkStore) {
        const int configured = get_current_bool_value(&item) ? 1 : 0;
        if (configured == rds->GetQuadrature()) return;
        const bool codec = get_current_bool_value(set.GetParam(PARAM_QLX_Encoder_Enabled));
        rds->SetQuadrature(codec ? 0 : configured, configured);
    } else {
        flag.SetValue(rds->GetQuadrature() != 0);
    }
}
constexpr uint32_t kQuadratureModes =
    walk_mode_bit(kWalkDeclare) | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad);

// The second input's mode that puts the subcarrier programme on the second input.
constexpr int64_t kInput2ModeSca = 4;
// The SCA page is open while the second input carries the subcarrier programme; without the
// second input's mode item it starts closed.
void sca_page_declared(ParSet& set, Param& item, int, int) {
    Param* mode = set.GetParam(PARAM_INPUT2_Mode);
    item.SetEnabled(mode && mode->shown[0].load(std::memory_order_relaxed) &&
                   current_int(set, PARAM_INPUT2_Mode) == kInput2ModeSca);
}

// The subcarrier page exists neither in PLM nor in VLK mode.
bool sca_exists(const StartupFlags& flags) { return !flags.plm && !flags.vlk; }

// The RF spectrum of the transmitter output, the analyser the collect loop feeds.
Param* make_rf(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    Common* engine = set.GetEngine();
    return new PRf(set.GetModel(), set.TextPool(), id,
        engine && engine->history ? engine->history->fmOutputRf : nullptr,
                   -1);
}
constexpr int kMpxSpan = 62000;
// The multiplex spectrum of the transmitter output's ring.
Param* make_mpx(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PMpx(set.GetModel(), set.TextPool(), id, row_ring(set, history_ring<&History::fmOutputMpx>), kMpxSpan,
                    true);
}
Param* make_rds_status(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    Common* engine = set.GetEngine();
    return new PRds(set.GetModel(), set.TextPool(), id, engine ? engine->rdsSettings : nullptr, 2);
}

constexpr SectionRow heading(int32_t id, const char* caption, int style = 1) {
    return {.cls = RowClass::Heading, .id = id, .labels = {caption}, .payload = {.style = style}};
}
// A heading whose settings are open while the switch declared before it is on.
template <int32_t Switch>
constexpr SectionRow heading_open_while(int32_t id, const char* caption) {
    SectionRow row = heading(id, caption);
    row.hook = open_while_on<Switch>;
    row.hookModes = kDeclareOnly;
    return row;
}
constexpr SectionRow page(int32_t id, int level, const char* title, const char* label) {
    return {.cls = RowClass::Page, .id = id, .labels = {label}, .payload = {.level = level, .title = title}};
}


// A note that points to another page: a text display without a text of its own.
constexpr SectionRow note(int32_t id, const char* label, uint32_t post = 0) {
    return {.cls = RowClass::TextDisplay, .id = id, .labels = {label}, .payload = {.textLength = 0, .text = ""},
            .post = post};
}

// The shared copy item shows beside the transmitter's clipping headings while the advanced
// clipper is off (its value, whatever its shown state).
void copy_item_without_clipper(ParSet& set, Param&, int, int) {
    if (PCopy* copy = set.SharedCopy()) copy->SetVisible(!get_current_bool_value(set.GetParam(PARAM_LoudnessOn)));
}

// The legacy Tirvane mode counts as loaded on: a preset without its key keeps the legacy mode.
void tirvane_legacy_declared(ParSet&, Param& item, int, int) {
    static_cast<PBool&>(item).SetLoadedValue(true);
}

// The note that composite clipping needs a high-rate output shows while FM is on and no such
// output exists (a forced composite counts as one).
void high_rate_note_declared(ParSet& set, Param& item, int, int) {
    const Common* engine = set.GetEngine();
    const bool highRate = current_on(set, PARAM_always_encode_for_high_sample_rate) ||
                          (engine && engine->entry.fmOutputOn.load(std::memory_order_relaxed) != 0);
    item.SetAvailable(!highRate && current_on(set, PARAM_FM_Enabled));
}


// ---- the RDS pages: initial values from the stored RDS settings ----

RdsSettings* rds_of(ParSet& set) {
    Common* engine = set.GetEngine();
    return engine ? engine->rdsSettings : nullptr;
}

// A text the stored settings hand out into a buffer of the given size.
template <class Getter>
std::string rds_text(const RdsSettings& rds, size_t size, Getter get) {
    std::string text(size + 1, '\0');
    get(rds, text.data());
    text.resize(strnlen(text.data(), size));
    return text;
}

// The texts the encoder sends now, cut to the item's capacity (an empty text when none).
void live_text_declared(ParSet& set, Param& item, int, int) {
    RdsSettings* rds = rds_of(set);
    std::string text;
    if (rds) {
        char live[kRdsLiveTextBytes] = {};
        int length = 0, changed = 0;
        switch (item.id) {
            case OUTPUT_FM_RDS_PS:
                rds->GetLivePs(live, &length, &changed);
                text.assign(live, strnlen(live, 8));
                break;
            case OUTPUT_FM_RDS_RT:
                if (rds->GetRadioTextEnabled()) {
                    rds->GetLiveRadioText(live, &length, &changed);
                    text.assign(live, strnlen(live, 64));
                }
                break;
            case OUTPUT_FM_RDS_CLOCKTIME:
                if (rds->GetClockTimeEnabled()) {
                    rds->GetLiveText(live, &length, &changed);
                    text.assign(live, strnlen(live, 65));
                }
                break;
            default: break;
        }
    }
    static_cast<PString&>(item).SetFieldText(text.c_str(), false);
}

// Items that start from the stored RDS settings.
void rds_value_declared(ParSet& set, Param& item, int, int) {
    RdsSettings* rds = rds_of(set);
    if (!rds) return;
    const RdsSettings& r = *rds;
    auto flag = [&item](int v) { static_cast<PBool&>(item).SetValue(v != 0); };
    auto text = [&item](const std::string& t) { static_cast<PString&>(item).SetValue(t.c_str()); };
    switch (item.id) {
        case OUTPUT_FM_RDS_PI: static_cast<PInt&>(item).SetValue(r.GetLivePi()); break;
        case PARAM_FM_RDS_PI: static_cast<PInt&>(item).SetValue(r.GetPi()); break;
        case NOSAVEPARAM_RdsPS:
            text(rds_text(r, kRdsTextField, [](const RdsSettings& s, char* out) { s.GetPsText(out); }));
            break;
        case NOSAVEPARAM_RdsRadioText:
            text(rds_text(r, kRdsTextField, [](const RdsSettings& s, char* out) { s.GetRadioText(out); }));
            break;
        case NOSAVEPARAM_RdsPtynText:
            text(rds_text(r, kRdsTextField, [](const RdsSettings& s, char* out) { s.GetPtynText(out); }));
            break;
        case PARAM_FM_RDS_GS:
            text(rds_text(r, kRdsSequenceField, [](const RdsSettings& s, char* out) { s.GetGroupSequence(out); }));
            break;
        case PARAM_FM_RDS_EXGS:
            text(rds_text(r, kRdsSequenceField,
                          [](const RdsSettings& s, char* out) { s.GetExtendedGroupSequence(out); }));
            break;
        case PARAM_FM_RDS_DecodeLatin: flag(r.GetDecodeLatin()); break;
        case PARAM_FM_RDS_RadioTextEnabled: flag(r.GetRadioTextEnabled()); break;
        case PARAM_FM_RDS_PTY: static_cast<PEnum&>(item).SetValue(r.GetPty()); break;
        case PARAM_FM_RDS_DynamicPTY: flag(r.GetDynamicPty()); break;
        case PARAM_FM_RDS_PTYNEnabled: flag(r.GetPtynEnabled()); break;
        case PARAM_FM_RDS_TP: flag(r.GetTp()); break;
        case PARAM_FM_RDS_TA: flag(r.GetTa()); break;
        case PARAM_FM_RDS_TA_TIMEOUT_ON: flag(r.GetTaTimeoutOn()); break;
        case PARAM_FM_RDS_Music: flag(r.GetMusic()); break;
        case PARAM_FM_RDS_ArtificialHead: flag(r.GetArtificialHead()); break;
        case PARAM_FM_RDS_Compressed: flag(r.GetCompressed()); break;
        case PARAM_FM_RDS_ClockTimeEnabled: flag(r.GetClockTimeEnabled()); break;
        case PARAM_FM_RDS_GS_ON: flag(r.GetGroupSequenceEnabled()); break;
        default: break;
    }
}

// The TA timeout: a timeout that is no number is replaced by the factory timeout (the stored
// settings do so), and the item shows what they then hold.
void ta_timeout_declared(ParSet& set, Param& item, int, int) {
    RdsSettings* rds = rds_of(set);
    if (!rds) return;
    if (std::isnan(rds->GetTaTimeout())) rds->SetTaTimeout(0, rds->GetTaTimeout());
    static_cast<PFloat&>(item).SetValue(rds->GetTaTimeout());
}

// "Sending TA now" shows while the TA timeout counts down.
void ta_display_declared(ParSet& set, Param& item, int, int) {
    RdsSettings* rds = rds_of(set);
    item.SetAvailable(rds && rds->IsTaTimeoutRunning());
}

// The programme types carry the North American names at 75 us pre-emphasis.
void pty_declared(ParSet& set, Param& item, int mode, int number) {
    rds_value_declared(set, item, mode, number);
    if (current_int(set, PARAM_FM_PreemphasisTime) == 1)
        static_cast<PEnum&>(item).SetOptions(option_list(kRbdsProgrammeTypes).options);
}

// The programme item number of the PIN items; -1 with the switch off.
constexpr int pin_code(bool on, int day, int hour, int minute) {
    return on ? rds_programme_item_number(day, hour, minute) : -1;
}
void pin_declared(ParSet& set, Param& item, int, int) {
    bool changed = item.TakeChanged(30);
    for (int32_t id : {PARAM_FM_RDS_PIN_ON, PARAM_FM_RDS_PIN_DAY, PARAM_FM_RDS_PIN_HOUR})
        if (Param* p = set.FindDeclared(id)) changed |= p->TakeChanged(30);
    RdsSettings* rds = rds_of(set);
    if (!changed || !rds) return;
    rds->SetPin(pin_code(current_on(set, PARAM_FM_RDS_PIN_ON), static_cast<int>(current_int(set, PARAM_FM_RDS_PIN_DAY)),
                         static_cast<int>(current_int(set, PARAM_FM_RDS_PIN_HOUR)),
                         static_cast<int>(get_current_int_value(&item))),
                0);
}
static_assert(pin_code(true, 31, 23, 59) == 0xFDFB && pin_code(false, 5, 5, 5) == -1);

// A switch that is never offered (its row is kept for files of other builds).
constexpr bool never(const BuildContext&, int, int) { return false; }

// ---- alternative frequencies ----

constexpr int kAfMethodMultiple = 2;  // method B with multiple lists
constexpr int kAfEntriesA = 25;
constexpr int32_t kAfEntryA1 = PARAM_FM_RDS_AltFreq1;  // method-A entry j has this identifier + j
constexpr int kAfChannels = 205;     // 87.5 to 107.9 MHz in 0.1 MHz steps
constexpr int kAfGridColumns = 16;

int af_method(ParSet& set) {
    const RdsSettings* rds = rds_of(set);
    return rds ? rds->GetAfMethod() : 0;
}

// Method-A entries: only the first starts enabled, and only with method A; at 75 us the
// medium-wave codes follow the North American 10 kHz raster.
void af_entry_declared(ParSet& set, Param& item, int, int number) {
    item.SetEnabled(number == 1 && af_method(set) == 0);
    const bool america = current_int(set, PARAM_FM_PreemphasisTime) == 1;
    static_cast<PEnum&>(item).SetOptions(option_list(america ? kAfCodesAmerica : kAfCodesEurope).options);
}

// The method-B channel switches, column by column of a 16-column grid: column c holds the
// channels c, c + 16, ... (13 of them in columns 0 to 12, 12 in columns 13 to 15).
constexpr std::array<int32_t, kAfChannels> af_grid_ids(int32_t first) {
    std::array<int32_t, kAfChannels> ids{};
    size_t m = 0;
    for (int c = 0; c < kAfGridColumns; ++c)
        for (int n = c; n < (c <= 12 ? 208 + c : 192 + c); n += kAfGridColumns) ids.at(m++) = first + n;
    return ids;
}
constexpr auto kAfSameIds = af_grid_ids(PARAM_RDS_AFB_SAME_875);
constexpr auto kAfLocalIds = af_grid_ids(PARAM_RDS_AFB_LOCAL_875);
static_assert(kAfSameIds[1] == PARAM_RDS_AFB_SAME_875 + 16 && kAfSameIds[kAfChannels - 1] == PARAM_RDS_AFB_SAME_875 + 191);

constexpr int32_t af_first_id(int list) { return list == 0 ? PARAM_RDS_AFB_SAME_875 : PARAM_RDS_AFB_LOCAL_875; }

// A channel switch of list 0 (same programme) or 1 (regional variants): its key, name and label
// carry the channel's frequency; it starts from the stored flag.
template <int List>
Param* make_af_flag(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group, const ParamNames&) {
    const int n = id - af_first_id(List);
    const int32_t code = 875 + n;
    const float mhz = static_cast<float>(code) / 10.0f;
    make_param_key(set.keyRecord, set.FormatText(List == 0 ? "AFBS%d" : "AFBL%d", &code), nullptr);
    ParamNames names;
    make_param_names(names, set.FormatFloat(List == 0 ? "AF same %.1f" : "AF local %.1f", &mhz), nullptr);
    make_param_labels_cleared(set.labelsRecord, set.FormatFloat("%.1f|%%s", &mhz));
    const RdsSettings* rds = rds_of(set);
    return new PBool(set.GetModel(), set.TextPool(), id, rds && rds->GetAfBFlag(List, n) != 0, row.payload.style,
                     set.keyRecord, group, names, set.labelsRecord, row.payload.flag);
}
// Texts of the stored settings for items k: the multiple list k's part, EON entry k's PS and AF.
template <int Part>
std::string af_list_text(const Common& c, int k) {
    if (!c.rdsSettings) return {};
    return rds_text(*c.rdsSettings, kRdsAfBTextField,
                    [k](const RdsSettings& r, char* out) { r.GetAfBListText(k, Part, out); });
}
std::string eon_ps_text(const Common& c, int k) {
    if (!c.rdsSettings) return {};
    return rds_text(*c.rdsSettings, 8, [k](const RdsSettings& r, char* out) { r.GetEonPs(k, out); });
}
std::string eon_af_text(const Common& c, int k) {
    if (!c.rdsSettings) return {};
    return rds_text(*c.rdsSettings, kRdsEonAfField, [k](const RdsSettings& r, char* out) { r.GetEonAfText(k, out); });
}

// ---- enhanced other networks ----

constexpr int kEonEntries = 9;
// The list manager's least count of entries in use.
constexpr int kEonEntriesAlwaysUsed = 1;
// The items of EON entry 0, in their order; entry j has each identifier + j.
constexpr int32_t kEonEntryItems[] = {
    PARAM_UECP_EonOn_S000,      PARAM_UECP_EonPsnSelection_S000, PARAM_UECP_EonPsnPi_S000,
    PARAM_UECP_EonPsnPs_S000,   PARAM_UECP_EonPsnPty_S000,       PARAM_PSN_SendPIN_S000,
    PARAM_UECP_EonPsnPin_S000,  PARAM_UECP_EonPsnTp_S000,        PARAM_UECP_EonPsnTa_S000,
    PARAM_PSN_SendLinkage_S000, PARAM_UECP_EonPsnLink_S000,      PARAM_UECP_EonPsnAf_S000,
    PARAM_PSN_SendBurst14B_S000};

// The count of EON entries in use; its entry operations work on the entry table it sets up.
Param* make_eon_manager(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                        const ParamNames& longNames) {
    set.eonEntries.baseIds.assign(std::begin(kEonEntryItems), std::end(kEonEntryItems));
    set.eonEntries.onOffBaseId = PARAM_UECP_EonOn_S000;
    const Common* engine = set.GetEngine();
    const auto lowest = static_cast<int64_t>(row.payload.minimum), highest = static_cast<int64_t>(row.payload.maximum);
    const int64_t active = std::clamp<int64_t>(engine ? engine->rdsCodes.eonActive : lowest, lowest, highest);
    ParSet* s = &set;
    return new PListManager(
        set.GetModel(), set.TextPool(), id, 0, static_cast<int32_t>(lowest), static_cast<int32_t>(highest),
        static_cast<int32_t>(row.payload.resolution), static_cast<int32_t>(active), set.keyRecord, group, longNames,
        "Enhanced other networks (EON)|", [s](int i) { s->ClearEonEntry(i); },
        [s](int from, int to) { s->MoveEonEntry(from, to); }, [s](int i, bool used) { s->SetEonEntryUsed(i, used); });
}

// After the last item of an entry: an entry the user changed counts as in use.
void eon_entry_declared(ParSet& set, Param&, int, int number) {
    const int entry = number - 1;
    bool changed = false;
    for (int32_t first : kEonEntryItems)
        if (Param* p = set.FindDeclared(first + entry)) changed |= p->TakeChanged(30);
    auto* manager = dynamic_cast<PListManager*>(set.FindDeclared(PARAM_LISTMANAGER_EON));
    if (changed && manager) manager->EnsureItem(entry);
}

// ---- remote control and monitoring ----

// The remote inputs after the first have identifiers of their own runs.
constexpr int32_t kUecpEnable1 = 6344, kUecpMode1 = 6353, kUecpTransport1 = 6362, kUecpPort1 = 6371,
                  kUecpTextProtection0 = 8783;
constexpr int32_t kUecpCountIds[] = {NOSAVEPARAM_UECP_COUNT, 11420, 11421, 11422};

void partial_save_declared(ParSet&, Param& item, int, int) { item.SetSkippedInPartialSave(false); }

// The group counters: group type g of the m-th counter, a 4 x 4 grid filled column by column.
constexpr int kRdsGroupTypes = 16;
constexpr int kGroupCountText = 30;
constexpr std::array<int32_t, kRdsGroupTypes> group_counter_ids(int32_t first) {
    std::array<int32_t, kRdsGroupTypes> ids{};
    for (int m = 0; m < kRdsGroupTypes; ++m) ids.at(static_cast<size_t>(m)) = first + m / 4 + 4 * (m % 4);
    return ids;
}
constexpr auto kGroupCountIdsA = group_counter_ids(NOSAVEPARAM_RDS_COUNT_0A);
constexpr auto kGroupCountIdsB = group_counter_ids(NOSAVEPARAM_RDS_COUNT_0B);

}  // namespace

// "0" without groups, else the count and its share of all groups sent (at most 30 characters).
std::string rds_group_count_text(int64_t count, int64_t total) {
    if (count <= 0) return "0";
    if (total < 1) total = 1;
    char text[96];
    const float share = static_cast<float>(count) * 100.0f / static_cast<float>(total);
    std::snprintf(text, sizeof text, "%lld (%.1f %%)", static_cast<long long>(count), static_cast<double>(share));
    text[kGroupCountText] = '\0';
    return text;
}

namespace {

// A group counter of version 0 (A) or 1 (B), from the encoder's counts.
template <int Version>
Param* make_group_counter(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    const int32_t g = id - (Version == 0 ? NOSAVEPARAM_RDS_COUNT_0A : NOSAVEPARAM_RDS_COUNT_0B);
    int64_t total = 0, count = 0;
    if (const RdsSettings* rds = rds_of(set)) {
        for (int v = 0; v < 2; ++v)
            for (int t = 0; t < kRdsGroupTypes; ++t) total += static_cast<int64_t>(rds->GetGroupCount(t, v));
        count = static_cast<int64_t>(rds->GetGroupCount(g, Version));
    }
    make_param_labels_cleared(set.labelsRecord, set.FormatText(Version == 0 ? "%2dA|%%s" : "%2dB|%%s", &g));
    return new PDisplayText(set.GetModel(), set.TextPool(), id, row.payload.textType, row.payload.textLength,
                            rds_group_count_text(count, total).c_str(), set.labelsRecord);
}

// ---- AM and HD ----

// The asymmetry headroom is open while asymmetry is on.
void am_headroom_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, PARAM_AM_AsymmetryEnabled));
}

// The note that no HD or normal signal is produced; the passes decide later whether it applies.
void no_hd_note_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(!set.FmAmCondition(kWalkDeclare)); }

// The RDS item range: every item from the current-data heading to the counter reset button does
// its work in the declaration and in every pass through one hook, shows by one pass-3 condition and
// needs the level of rds_required_level in rights category 16 (below).
void rds_range_hook(ParSet& set, Param& item, int mode, int number);
bool rds_range_shown(ParSet& set, Param& item);
// Pass 2: the level a view's user needs for an item of the range.
constexpr int32_t rds_required_level(int32_t id) {
    switch (id) {
        case ID_SUBLEVEL_RDS_CURRENTDISPLAY:
        case OUTPUT_FM_RDS_PS:
        case OUTPUT_FM_RDS_RT:
        case OUTPUT_FM_RDS_CLOCKTIME:
        case ID_OPEN_FMRDS_VISIBLE:
        case ID_OPEN_FMRDS_TRAFFIC:
        case ID_OPEN_FMRDS_METADATA:
        case ID_OPEN_UECP_MORE_PORTS:
        case ID_OPEN_UECP_MORE_PORTS_1:
        case ID_OPEN_UECP_MORE_PORTS_2:
        case ID_OPEN_UECP_MORE_PORTS_3:
        case ID_OPEN_FMRDS_METADATA_ADVANCED:
        case ID_OPEN_FMRDS_PACKET_ORDER:
        case ID_OPEN_EON:
        case PARAM_LISTMANAGER_EON:
        case ID_OPEN_GLOBAL_RDS_REMOTE_MONITOR:
        case ID_OPEN_UECP_SELVORN:
        case PARAM_selvorn_block_access_to_slow_labeling_groups: return 100;
        case OUTPUT_FM_RDS_PI:
        case ID_OPEN_UECP_SPECIFIC:
        case PARAM_UECP_Specific:
        case PARAM_UECP_SFilter0:
        case PARAM_UECP_SFilter1:
        case PARAM_UECP_SFilter2:
        case PARAM_UECP_SFilter3:
        case PARAM_UECP_SiteAddress:
        case PARAM_UECP_SiteAddress1:
        case PARAM_UECP_SiteAddress2:
        case PARAM_UECP_SiteAddress3:
        case PARAM_UECP_EFilter0:
        case PARAM_UECP_EFilter1:
        case PARAM_UECP_EFilter2:
        case PARAM_UECP_EFilter3:
        case PARAM_UECP_EncoderAddress:
        case PARAM_UECP_EncoderAddress1:
        case PARAM_UECP_EncoderAddress2:
        case PARAM_UECP_EncoderAddress3:
        case PARAM_UECP_DSN:
        case PARAM_UECP_PSN:
        case ID_OPEN_UECP_ERROR:
        case PARAM_UECP_UseStandardRdsSettingsWhenClosed: return 3;
        case PARAM_FM_RDS_ECC_ON:
        case PARAM_FM_RDS_ECC:
        case PARAM_FM_RDS_LAN_ON:
        case PARAM_FM_RDS_LAN:
        case PARAM_FM_RDS_EWS_ON:
        case PARAM_FM_RDS_EWS:
        case PARAM_FM_RDS_PIN_ON:
        case PARAM_FM_RDS_PIN_DAY:
        case PARAM_FM_RDS_PIN_HOUR:
        case PARAM_FM_RDS_PIN_MINUTE:
        case PARAM_FM_RDS_GS_ON: return 2;
        default: return 0;
    }
}
constexpr int32_t kRdsRights = 16;
constexpr SectionRow rds_row(SectionRow row) {
    row.requiredLevel = rds_required_level(row.id);
    row.category = kRdsRights;
    row.shownWhen = rds_range_shown;
    row.hook = rds_range_hook;
    row.hookModes = kDeclareAndAllPasses;
    return row;
}

// The five multiple lists of method B: a main, a same-programme and a regional text each.
constexpr SectionRow kAfListRows[] = {
    rds_row({.cls = RowClass::String, .id = NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_MAIN_0, .key = "FmRABM%d",
     .name = "RDS AF B Multiple %d Main", .labels = {"Main|%s"}, .fixedLabels = true, .textBase = 0, .nameShift = 1,
     .payload = {.textLength = kRdsAfBTextField, .text = ""}, .init = InitSource::Read,
     .initTextRead = af_list_text<0>}),
    rds_row({.cls = RowClass::String, .id = NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_SAME_0, .key = "FmRABS%d",
     .name = "RDS AF B Multiple %d Same", .labels = {"Same|%s"}, .fixedLabels = true, .textBase = 0, .nameShift = 1,
     .payload = {.textLength = kRdsAfBTextField, .text = ""}, .init = InitSource::Read,
     .initTextRead = af_list_text<1>, .webWidth = 250}),
    rds_row({.cls = RowClass::String, .id = NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_REGIONAL_0, .key = "FmRABR%d",
     .name = "RDS AF B Multiple %d Regional", .labels = {"Regional|%s"}, .fixedLabels = true, .textBase = 0,
     .nameShift = 1, .payload = {.textLength = kRdsAfBTextField, .text = ""}, .init = InitSource::Read,
     .initTextRead = af_list_text<2>, .webWidth = 250}),
};
constexpr int kAfLists = 5;
constexpr RowFamily kAfListFamily = row_family(kAfListRows, kAfLists);

// One EON entry, numbered from 0 in its keys and names.
constexpr SectionRow eon_row(RowClass cls, int32_t id, const char* key, const char* name, const char* label) {
    return {.cls = cls, .id = id, .key = key, .name = name, .labels = {label}, .fixedLabels = true, .textBase = 0,
            .payload = {.style = 0, .flag = false}, .init = InitSource::Read};
}
constexpr SectionRow kEonRows[] = {
    // The list manager keeps at least its first entry in use and switches that entry's Enable on
    // whenever it applies its count: entry 0 starts enabled, so that a reset to factory settles.
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_UECP_EonOn_S000, "EON%03d", "EON Enable %3d", "Enable|%s"),
           [](SectionRow& r) {
               r.initRead = [](Common& c, int k) -> double {
                   return k < kEonEntriesAlwaysUsed || (c.rdsSettings && c.rdsSettings->GetEonEnabled(k)) ? 1.0 : 0.0;
               };
           })),
    rds_row(as_row(eon_row(RowClass::Enum, PARAM_UECP_EonPsnSelection_S000, "UEEP%03d", "PSN %3d", "PSN|%s"),
           [](SectionRow& r) {
               r.payload = {.resolution = 260, .optionList = kEonPsnNumbers};
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPsn(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::Hex, PARAM_UECP_EonPsnPi_S000, "EONPi%03d", "EON PI %3d", "PI|%X"),
           [](SectionRow& r) {
               r.payload = {.digits = 4};
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPi(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::String, PARAM_UECP_EonPsnPs_S000, "EONPs%03d", "EON PS %3d", "PS|%s"),
           [](SectionRow& r) {
               r.payload = {.textLength = 8, .text = ""};
               r.initTextRead = eon_ps_text;
           })),
    rds_row(as_row(eon_row(RowClass::Enum, PARAM_UECP_EonPsnPty_S000, "EONPt%03d", "EON PTY %3d", "PTY|%s"),
           [](SectionRow& r) {
               r.payload = {.resolution = 64, .optionCount = 32, .optionList = kRdsProgrammeTypes};
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPty(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_PSN_SendPIN_S000, "EONPO%03d", "EON PIN on %3d", "Send PIN|%s"),
           [](SectionRow& r) {
               r.labels[1] = "PIN|%s";
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPinOn(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::Hex, PARAM_UECP_EonPsnPin_S000, "EONPn%03d", "EON PIN %3d", "PIN|%X"),
           [](SectionRow& r) {
               r.payload = {.digits = 4};
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPin(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_UECP_EonPsnTp_S000, "EONTp%03d", "EON TP %3d", "TP|%s"),
           [](SectionRow& r) { r.initRead = [](Common& c, [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonTp(k)) : 0.0; }; })),
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_UECP_EonPsnTa_S000, "EONTa%03d", "EON TA %3d", "TA|%s"),
           [](SectionRow& r) { r.initRead = [](Common& c, [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonTa(k)) : 0.0; }; })),
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_PSN_SendLinkage_S000, "EONLO%03d", "EON Linkage on %3d", "Send link|%s"),
           [](SectionRow& r) {
               r.labels[1] = "Link|%s";
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonLinkageOn(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::Hex, PARAM_UECP_EonPsnLink_S000, "EONLn%03d", "EON Linkage %3d", "Link|%X"),
           [](SectionRow& r) {
               r.payload = {.digits = 4};
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonLinkage(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::String, PARAM_UECP_EonPsnAf_S000, "EONAf%03d", "EON AF %3d", "AF|%s"),
           [](SectionRow& r) {
               r.payload = {.textLength = kRdsEonAfField, .text = ""};
               r.initTextRead = eon_af_text;
           })),
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_PSN_SendBurst14B_S000, "EON14%03d", "EON 14B burst on %3d", "14B burst|%s"),
           [](SectionRow& r) {
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEon14bBurstOn(k)) : 0.0; };
           })),
};
static_assert(std::size(kEonRows) == std::size(kEonEntryItems));
constexpr RowFamily kEonFamily = row_family(kEonRows, kEonEntries);

// ---- the RDS item range in the passes ----
//
// Every item from the current-data heading to the counter reset button carries rds_range_hook in
// the declaration and in every pass, and rds_range_shown as its pass-3 condition. The hook keeps
// the shared work of the range (live displays, option lists, the TA indicator, the remote inputs'
// flags and counts, the slow-labelling and PIN reactions, the AF and address-filter enabling,
// the EON entries in use, the group counters) and, in pass 4, pushes into the stored RDS
// settings only what differs from them; in pass 5 it takes the stored values back into the items.
// A value a remote command put on air (in the live encoder only) thus stays on air until the
// item or the stored value changes.

// The settings thread's text scratch for comparisons (the passes run on one thread at a time).
char* rds_scratch() {
    static thread_local std::array<char, kRdsTextField + 1> scratch;
    return scratch.data();
}
// A second buffer of the same size: the item's own text, compared with the stored one.
char* item_scratch() {
    static thread_local std::array<char, kRdsTextField + 1> scratch;
    return scratch.data();
}
// Whether two texts differ in their first n characters.
bool texts_differ(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) != 0; }

// The regional option lists at 75 us pre-emphasis.
bool rbds_mode(ParSet& set) { return current_int(set, PARAM_FM_PreemphasisTime) == 1; }

// Sets a switch, list or integer item to v (for the item's class).
void set_item_int(Param& item, int64_t v) {
    switch (item.typeCode) {
        case TYPE_BOOL: static_cast<PBool&>(item).SetValue(v != 0); break;
        case TYPE_ENUM: static_cast<PEnum&>(item).SetValue(static_cast<int32_t>(v)); break;
        default: static_cast<PInt&>(item).SetValue(v); break;
    }
}
int item_int(Param& item) { return static_cast<int>(get_current_int_value(&item)); }

// A stored scalar of the RDS settings and its setter (remote false).
struct RdsScalar {
    int32_t id;
    int (RdsSettings::*get)() const;
    void (*put)(RdsSettings&, int);
};
constexpr RdsScalar kRdsScalars[] = {
    {PARAM_FM_RDS_PI, &RdsSettings::GetPi, [](RdsSettings& r, int v) { r.SetPi(v, 0); }},
    {PARAM_FM_RDS_DecodeLatin, &RdsSettings::GetDecodeLatin, [](RdsSettings& r, int v) { r.SetDecodeLatin(v); }},
    {PARAM_FM_RDS_RadioTextEnabled, &RdsSettings::GetRadioTextEnabled,
     [](RdsSettings& r, int v) { r.SetRadioTextEnabled(v, 0); }},
    {PARAM_FM_RDS_PTY, &RdsSettings::GetPty, [](RdsSettings& r, int v) { r.SetPty(v, 0); }},
    {PARAM_FM_RDS_DynamicPTY, &RdsSettings::GetDynamicPty, [](RdsSettings& r, int v) { r.SetDynamicPty(v, 0); }},
    {PARAM_FM_RDS_PTYNEnabled, &RdsSettings::GetPtynEnabled, [](RdsSettings& r, int v) { r.SetPtynEnabled(v, 0); }},
    {PARAM_FM_RDS_TA_TIMEOUT_ON, &RdsSettings::GetTaTimeoutOn, [](RdsSettings& r, int v) { r.SetTaTimeoutOn(v, 0); }},
    {PARAM_FM_RDS_Music, &RdsSettings::GetMusic, [](RdsSettings& r, int v) { r.SetMusic(v, 0); }},
    {PARAM_FM_RDS_ArtificialHead, &RdsSettings::GetArtificialHead,
     [](RdsSettings& r, int v) { r.SetArtificialHead(v, 0); }},
    {PARAM_FM_RDS_Compressed, &RdsSettings::GetCompressed, [](RdsSettings& r, int v) { r.SetCompressed(v, 0); }},
    {PARAM_FM_RDS_ClockTimeEnabled, &RdsSettings::GetClockTimeEnabled,
     [](RdsSettings& r, int v) { r.SetClockTimeEnabled(v, 0); }},
    {PARAM_FM_RDS_GS_ON, &RdsSettings::GetGroupSequenceEnabled,
     [](RdsSettings& r, int v) { r.SetGroupSequenceEnabled(v); }},
    {PARAM_FM_RDS_AFAB, &RdsSettings::GetAfMethod, [](RdsSettings& r, int v) { r.SetAfMethod(v, 0); }},
    {PARAM_FM_RDS_AFB_TUNINGFREQ, &RdsSettings::GetAfBTuningFrequency,
     [](RdsSettings& r, int v) { r.SetAfBTuningFrequency(v, 0); }},
    {PARAM_UECP_EonPsnSelection_on, &RdsSettings::GetEonPsnSelectionOn,
     [](RdsSettings& r, int v) { r.SetEonPsnSelectionOn(v); }},
    {PARAM_UECP_EonFilterOnPSN, &RdsSettings::GetEonFilterPsn, [](RdsSettings& r, int v) { r.SetEonFilterPsn(v); }},
};

// A stored text, its capacity and its setter (remote false).
struct RdsText {
    int32_t id;
    size_t length;
    void (RdsSettings::*get)(char*) const;
    void (*put)(RdsSettings&, const char*);
};
constexpr RdsText kRdsTexts[] = {
    {NOSAVEPARAM_RdsPS, kRdsTextField, &RdsSettings::GetPsText,
     [](RdsSettings& r, const char* t) { r.SetPsText(t, 0, 0); }},
    {NOSAVEPARAM_RdsRadioText, kRdsTextField, &RdsSettings::GetRadioText,
     [](RdsSettings& r, const char* t) { r.SetRadioText(t, 0, 0, 0); }},
    {NOSAVEPARAM_RdsPtynText, kRdsTextField, &RdsSettings::GetPtynText,
     [](RdsSettings& r, const char* t) { r.SetPtynText(t, 0); }},
    {PARAM_FM_RDS_GS, kRdsSequenceField, &RdsSettings::GetGroupSequence,
     [](RdsSettings& r, const char* t) { r.SetGroupSequence(t); }},
    {PARAM_FM_RDS_EXGS, kRdsSequenceField, &RdsSettings::GetExtendedGroupSequence,
     [](RdsSettings& r, const char* t) { r.SetExtendedGroupSequence(t); }},
};

// Pass 4 pushes a text that differs from the stored one in its first `length` characters; pass 5
// takes the stored text into the item. The stored text is read through its copy getter, the
// item's into a buffer of its own (a pass that changes nothing allocates nothing).
template <class Get, class Put>
void sync_text(Param& item, int mode, size_t length, Get get, Put put) {
    char* stored = rds_scratch();
    get(stored);
    stored[length] = '\0';
    auto& text = static_cast<PString&>(item);
    if (mode == kWalkStore) {
        char* current = item_scratch();
        text.CopyCurrent(current, length + 1);
        if (texts_differ(current, stored, length)) put(current);
    } else if (mode == kWalkLoad) {
        text.SetValue(stored);
    }
}
// The same for a scalar.
template <class Get, class Put>
void sync_scalar(Param& item, int mode, Get get, Put put) {
    if (mode == kWalkStore) {
        const int v = item_int(item);
        if (v != get()) put(v);
    } else if (mode == kWalkLoad) {
        set_item_int(item, get());
    }
}

// The slow-labelling pair of a value item: its switch and its group variant.
struct SlowCode {
    int32_t on, value;
    int variant;
};
constexpr SlowCode kSlowCodes[] = {{PARAM_FM_RDS_ECC_ON, PARAM_FM_RDS_ECC, 0},
                                   {PARAM_FM_RDS_LAN_ON, PARAM_FM_RDS_LAN, 3},
                                   {PARAM_FM_RDS_EWS_ON, PARAM_FM_RDS_EWS, 7}};
// After the pair's value item: a change of either item sends the code (or -1 with the switch off).
void slow_code_reaction(ParSet& set, Param& item, const SlowCode& code) {
    Param* on = set.GetParam(code.on);
    const bool changed = (on && on->TakeChanged(30)) | item.TakeChanged(30);
    RdsSettings* rds = rds_of(set);
    if (!changed || !rds) return;
    rds->SetSlowLabellingCode(code.variant, current_on(set, code.on) ? item_int(item) : -1);
}

// The highest method-A entry with a frequency chosen, -1 when none is.
int last_af_entry(ParSet& set) {
    int last = -1;
    for (int j = 0; j < kAfEntriesA; ++j)
        if (current_int(set, kAfEntryA1 + j) >= 0) last = j;
    return last;
}
// Method-A entry j: the filled entries and the first empty one are open under method A; the
// stored entry follows the item in pass 4 and the item the stored entry in pass 5.
void af_entry_work(ParSet& set, Param& item, int mode, int j) {
    RdsSettings* rds = rds_of(set);
    // The entries as they stand before this pass sets any (pass 5 loads them one by one).
    static thread_local int last = -1;
    if (j == 0) last = last_af_entry(set);
    if (mode == kWalkLoad && rds) set_item_int(item, rds->GetAfEntryA(j));
    item.SetEnabled(rds && rds->GetAfMethod() == 0 && j <= last + 1);
    static_cast<PEnum&>(item).SetOptions(option_list(rbds_mode(set) ? kAfCodesAmerica : kAfCodesEurope).options);
    if (mode == kWalkStore && rds) {
        const int v = item_int(item);
        if (v != rds->GetAfEntryA(j)) rds->SetAfEntryA(j, v, 0);
    }
}

// The group counters: the same total for all 32 displays.
void group_counter_work(ParSet& set, Param& item, int version, int g) {
    const RdsSettings* rds = rds_of(set);
    int64_t total = 0, count = 0;
    if (rds) {
        for (int v = 0; v < 2; ++v)
            for (int t = 0; t < kRdsGroupTypes; ++t) total += static_cast<int64_t>(rds->GetGroupCount(t, v));
        count = static_cast<int64_t>(rds->GetGroupCount(g, version));
    }
    static_cast<PDisplayText&>(item).SetValue(rds_group_count_text(count, total).c_str());
}

// EON entry j's item `which` (its place in kEonEntryItems).
void eon_item_work(ParSet& set, Param& item, int mode, int j, int which) {
    RdsSettings* rds = rds_of(set);
    if (!rds || (mode != kWalkStore && mode != kWalkLoad)) return;
    RdsSettings& r = *rds;
    auto scalar = [&](int (RdsSettings::*get)(int) const, auto put) {
        sync_scalar(item, mode, [&] { return (r.*get)(j); }, [&](int v) { put(v); });
    };
    switch (kEonEntryItems[which]) {
        case PARAM_UECP_EonOn_S000: scalar(&RdsSettings::GetEonEnabled, [&](int v) { r.SetEonEnabled(j, v); }); break;
        case PARAM_UECP_EonPsnSelection_S000:
            scalar(&RdsSettings::GetEonPsn, [&](int v) { r.SetEonPsn(j, v, 0); });
            break;
        case PARAM_UECP_EonPsnPi_S000: scalar(&RdsSettings::GetEonPi, [&](int v) { r.SetEonPi(j, v); }); break;
        case PARAM_UECP_EonPsnPs_S000:
            sync_text(item, mode, 8, [&](char* out) { r.GetEonPs(j, out); }, [&](const char* t) { r.SetEonPs(j, t); });
            break;
        case PARAM_UECP_EonPsnPty_S000: scalar(&RdsSettings::GetEonPty, [&](int v) { r.SetEonPty(j, v); }); break;
        case PARAM_PSN_SendPIN_S000: scalar(&RdsSettings::GetEonPinOn, [&](int v) { r.SetEonPinOn(j, v); }); break;
        case PARAM_UECP_EonPsnPin_S000: scalar(&RdsSettings::GetEonPin, [&](int v) { r.SetEonPin(j, v); }); break;
        case PARAM_UECP_EonPsnTp_S000: scalar(&RdsSettings::GetEonTp, [&](int v) { r.SetEonTp(j, v); }); break;
        case PARAM_UECP_EonPsnTa_S000: scalar(&RdsSettings::GetEonTa, [&](int v) { r.SetEonTa(j, v); }); break;
        case PARAM_PSN_SendLinkage_S000:
            scalar(&RdsSettings::GetEonLinkageOn, [&](int v) { r.SetEonLinkageOn(j, v); });
            break;
        case PARAM_UECP_EonPsnLink_S000:
            scalar(&RdsSettings::GetEonLinkage, [&](int v) { r.SetEonLinkage(j, v); });
            break;
        case PARAM_UECP_EonPsnAf_S000:
            sync_text(item, mode, kRdsEonAfField, [&](char* out) { r.GetEonAfText(j, out); },
                      [&](const char* t) { r.SetEonAfText(j, t); });
            break;
        case PARAM_PSN_SendBurst14B_S000:
            scalar(&RdsSettings::GetEon14bBurstOn, [&](int v) { r.SetEon14bBurstOn(j, v); });
            break;
        default: break;
    }
}

// The address filter switches and addresses after the first: open while the filter before or
// their own filter is on.
struct FilterRow {
    int32_t id, before, own;
};
constexpr FilterRow kFilterRows[] = {
    {PARAM_UECP_SFilter1, PARAM_UECP_SFilter0, PARAM_UECP_SFilter1},
    {PARAM_UECP_SiteAddress1, PARAM_UECP_SFilter0, PARAM_UECP_SFilter1},
    {PARAM_UECP_SFilter2, PARAM_UECP_SFilter1, PARAM_UECP_SFilter2},
    {PARAM_UECP_SiteAddress2, PARAM_UECP_SFilter1, PARAM_UECP_SFilter2},
    {PARAM_UECP_SFilter3, PARAM_UECP_SFilter2, PARAM_UECP_SFilter3},
    {PARAM_UECP_SiteAddress3, PARAM_UECP_SFilter2, PARAM_UECP_SFilter3},
    {PARAM_UECP_EFilter1, PARAM_UECP_EFilter0, PARAM_UECP_EFilter1},
    {PARAM_UECP_EncoderAddress1, PARAM_UECP_EFilter0, PARAM_UECP_EFilter1},
    {PARAM_UECP_EFilter2, PARAM_UECP_EFilter1, PARAM_UECP_EFilter2},
    {PARAM_UECP_EncoderAddress2, PARAM_UECP_EFilter1, PARAM_UECP_EFilter2},
    {PARAM_UECP_EFilter3, PARAM_UECP_EFilter2, PARAM_UECP_EFilter3},
    {PARAM_UECP_EncoderAddress3, PARAM_UECP_EFilter2, PARAM_UECP_EFilter3},
};

// Index i of id in a run of n identifiers from first, else -1.
constexpr int in_run(int32_t id, int32_t first, int n) { return id >= first && id < first + n ? id - first : -1; }

void rds_range_hook(ParSet& set, Param& item, int mode, int number) {
    const int32_t id = item.id;
    RdsSettings* rds = rds_of(set);
    Common* engine = set.GetEngine();
    const bool declare = mode == kWalkDeclare;

    if (int j = in_run(id, kAfEntryA1, kAfEntriesA); j >= 0) {
        if (declare) af_entry_declared(set, item, mode, number);
        else af_entry_work(set, item, mode, j);
        return;
    }
    for (int list = 0; list < 2; ++list) {
        if (in_run(id, af_first_id(list), kAfChannels) < 0) continue;
        const int n = id - af_first_id(list);
        // Only a flag that differs goes to the stored settings (and on to the encoder).
        if (declare) {
            if (rds) rds->SetAfBFlag(list, n, get_current_bool_value(&item) ? 1 : 0, 0);
        } else if (rds && mode == kWalkStore) {
            const int v = get_current_bool_value(&item) ? 1 : 0;
            if (v != rds->GetAfBFlag(list, n)) rds->SetAfBFlag(list, n, v, 0);
        } else if (rds && mode == kWalkLoad) {
            set_item_int(item, rds->GetAfBFlag(list, n));
        }
        return;
    }
    for (int part = 0; part < 3; ++part) {
        const int32_t first = kAfListRows[part].id;
        if (int j = in_run(id, first, kAfLists); j >= 0) {
            item.SetEnabled(rds && rds->GetAfMethod() == kAfMethodMultiple);
            if (rds && !declare)
                sync_text(item, mode, kRdsAfBTextField, [&](char* out) { rds->GetAfBListText(j, part, out); },
                          [&](const char* t) { rds->SetAfBListText(j, part, t); });
            return;
        }
    }
    for (int which = 0; which < static_cast<int>(std::size(kEonEntryItems)); ++which) {
        if (int j = in_run(id, kEonEntryItems[which], kEonEntries); j >= 0) {
            if (!declare) eon_item_work(set, item, mode, j, which);
            // After the entry's last item: an entry somebody edited counts as in use.
            if (which + 1 == static_cast<int>(std::size(kEonEntryItems))) eon_entry_declared(set, item, mode, j + 1);
            return;
        }
    }
    for (int version = 0; version < 2; ++version) {
        const int32_t first = version == 0 ? NOSAVEPARAM_RDS_COUNT_0A : NOSAVEPARAM_RDS_COUNT_0B;
        if (int g = in_run(id, first, kRdsGroupTypes); g >= 0) {
            if (!declare) group_counter_work(set, item, version, g);
            return;
        }
    }
    for (int s = 0; s < kUecpServerSlots; ++s) {
        if (id == kUecpConnectedIds[s]) {
            set_item_int(item, engine && engine->uecp.connected[s] != 0);
            return;
        }
        if (id == kUecpCountIds[s]) {
            if (engine) set_item_int(item, engine->uecp.packetCount[s]);
            return;
        }
    }
    for (const SlowCode& code : kSlowCodes)
        if (id == code.value) return slow_code_reaction(set, item, code);
    for (const FilterRow& f : kFilterRows)
        if (id == f.id) return item.SetEnabled(current_on(set, f.before) || current_on(set, f.own));
    if (declare) {
        // The declaration's own work of the other items (their starting values).
        switch (id) {
            case OUTPUT_FM_RDS_PS:
            case OUTPUT_FM_RDS_RT:
            case OUTPUT_FM_RDS_CLOCKTIME: live_text_declared(set, item, mode, number); break;
            case PARAM_FM_RDS_PTY: pty_declared(set, item, mode, number); break;
            case PARAM_FM_RDS_TA_TIMEOUT_VALUE: ta_timeout_declared(set, item, mode, number); break;
            case PARAM_FM_RDS_TA_DISPLAY: ta_display_declared(set, item, mode, number); break;
            case PARAM_FM_RDS_PIN_MINUTE: pin_declared(set, item, mode, number); break;
            case PARAM_UECP_UseStandardRdsSettingsWhenClosed: partial_save_declared(set, item, mode, number); break;
            case PARAM_FM_RDS_AFAB:
            case PARAM_FM_RDS_AFB_TUNINGFREQ:
            case PARAM_UECP_EonPsnSelection_on:
            case PARAM_UECP_EonFilterOnPSN: break;
            default: rds_value_declared(set, item, mode, number); break;
        }
        return;
    }

    // The passes.
    switch (id) {
        case OUTPUT_FM_RDS_PI:
            if (rds) set_item_int(item, rds->GetLivePi());
            return;
        case OUTPUT_FM_RDS_PS:
        case OUTPUT_FM_RDS_RT:
        case OUTPUT_FM_RDS_CLOCKTIME: return live_text_declared(set, item, mode, number);
        case PARAM_FM_RDS_TP:
        case PARAM_FM_RDS_TA:
            if (!rds) return;
            if (mode == kWalkLoad) {
                set_item_int(item, id == PARAM_FM_RDS_TP ? rds->GetTp() : rds->GetTa());
            } else if (mode == kWalkStore && id == PARAM_FM_RDS_TA) {
                // TA never goes out without TP: a TP change sends TA again, a TA on with TP off
                // is sent as TA off.
                const int tp = current_on(set, PARAM_FM_RDS_TP) ? 1 : 0;
                const int ta = get_current_bool_value(&item) ? 1 : 0;
                if (tp != rds->GetTp()) {
                    rds->SetTp(tp, 0);
                    rds->SetTa(ta && tp, 0);
                } else if ((ta && tp) != rds->GetTa()) {
                    rds->SetTa(ta && tp, 0);
                }
            }
            return;
        case PARAM_FM_RDS_TA_TIMEOUT_VALUE: {
            if (!rds) return;
            const float v = get_current_float_value(&item);
            // A stored timeout that is no number takes the item's value (once, not in every pass).
            if (std::isnan(rds->GetTaTimeout())) rds->SetTaTimeout(0, v);
            if (mode == kWalkStore && !std::isnan(v) && v != rds->GetTaTimeout()) rds->SetTaTimeout(0, v);
            if (mode == kWalkLoad) static_cast<PFloat&>(item).SetValue(rds->GetTaTimeout());
            return;
        }
        case PARAM_FM_RDS_TA_DISPLAY:
            if (mode == kWalkLoad) set_item_int(item, 1);
            item.SetAvailable(rds && rds->IsTaTimeoutRunning());
            return;
        case PARAM_FM_RDS_PIN_MINUTE: return pin_declared(set, item, mode, number);
        case PARAM_LISTMANAGER_EON:
            if (!engine) return;
            if (mode == kWalkStore) engine->rdsCodes.eonActive = static_cast<PInt&>(item).GetValue(kValueCurrent);
            if (mode == kWalkLoad) set_item_int(item, engine->rdsCodes.eonActive);
            return;
        default: break;
    }
    if (id == PARAM_FM_RDS_PTY && mode != kWalkStore && mode != kWalkLoad) {
        static_cast<PEnum&>(item).SetOptions(
            option_list(rbds_mode(set) ? kRbdsProgrammeTypes : kRdsProgrammeTypes).options);
        return;
    }
    if (!rds) return;
    for (const RdsScalar& s : kRdsScalars) {
        if (id != s.id) continue;
        // The programme type's list first, so that pass 5 sets the value among the right names.
        if (id == PARAM_FM_RDS_PTY)
            static_cast<PEnum&>(item).SetOptions(
                option_list(rbds_mode(set) ? kRbdsProgrammeTypes : kRdsProgrammeTypes).options);
        sync_scalar(item, mode, [&] { return (rds->*s.get)(); }, [&](int v) { s.put(*rds, v); });
        return;
    }
    for (const RdsText& t : kRdsTexts) {
        if (id != t.id) continue;
        sync_text(item, mode, t.length, [&](char* out) { (rds->*t.get)(out); },
                  [&](const char* text) { t.put(*rds, text); });
        return;
    }
}

// ---- what pass 3 shows of the range ----

// The shown-guarded value of an item: its value while it is shown.
bool gv(ParSet& set, int32_t id) { return permitted_and_on(set, id); }
bool rds_on(ParSet& set) { return gv(set, PARAM_FM_RdsEncoder); }
// The RDS is made here: the encoder on and the last block not driven by an external RDS signal.
bool rds_local(ParSet& set) {
    const RdsSettings* rds = rds_of(set);
    return rds_on(set) && !(rds && rds->GetHostSyncActive() == 1);
}
int uecp_slot_of(int32_t id, const int32_t (&ids)[kUecpServerSlots]) {
    for (int s = 0; s < kUecpServerSlots; ++s)
        if (ids[s] == id) return s;
    return -1;
}
constexpr int32_t kUecpEnableIds[] = {PARAM_UECP_Enable, kUecpEnable1, kUecpEnable1 + 1, kUecpEnable1 + 2};
constexpr int32_t kUecpModeIds[] = {PARAM_UECP_Mode, kUecpMode1, kUecpMode1 + 1, kUecpMode1 + 2};
constexpr int32_t kUecpTransportIds[] = {PARAM_UECP_TCPUDP, kUecpTransport1, kUecpTransport1 + 1,
                                         kUecpTransport1 + 2};
constexpr int32_t kUecpPortIds[] = {PARAM_UECP_Port, kUecpPort1, kUecpPort1 + 1, kUecpPort1 + 2};
constexpr int32_t kUecpProtectionIds[] = {kUecpTextProtection0, kUecpTextProtection0 + 1, kUecpTextProtection0 + 2,
                                          kUecpTextProtection0 + 3};
constexpr int32_t kSiteFilterIds[] = {PARAM_UECP_SFilter0, PARAM_UECP_SFilter1, PARAM_UECP_SFilter2,
                                      PARAM_UECP_SFilter3};
constexpr int32_t kSiteAddressIds[] = {PARAM_UECP_SiteAddress, PARAM_UECP_SiteAddress1, PARAM_UECP_SiteAddress2,
                                       PARAM_UECP_SiteAddress3};
constexpr int32_t kEncoderFilterIds[] = {PARAM_UECP_EFilter0, PARAM_UECP_EFilter1, PARAM_UECP_EFilter2,
                                         PARAM_UECP_EFilter3};
constexpr int32_t kEncoderAddressIds[] = {PARAM_UECP_EncoderAddress, PARAM_UECP_EncoderAddress1,
                                          PARAM_UECP_EncoderAddress2, PARAM_UECP_EncoderAddress3};
bool any_uecp(ParSet& set) {
    for (int32_t id : kUecpEnableIds)
        if (gv(set, id)) return true;
    return false;
}
// A remote input on that takes frames rather than text commands.
bool uecp_frames(ParSet& set) {
    for (int s = 0; s < kUecpServerSlots; ++s)
        if (gv(set, kUecpEnableIds[s]) && current_int(set, kUecpModeIds[s]) == 0) return true;
    return false;
}

bool rds_range_shown(ParSet& set, Param& item) {
    const int32_t id = item.id;
    const RdsSettings* rds = rds_of(set);
    const int method = rds ? rds->GetAfMethod() : 0;
    auto af = [&](int m) { return method == m && rds_local(set); };
    if (in_run(id, kAfEntryA1, kAfEntriesA) >= 0) return af(0);
    if (in_run(id, PARAM_RDS_AFB_SAME_875, kAfChannels) >= 0 || in_run(id, PARAM_RDS_AFB_LOCAL_875, kAfChannels) >= 0)
        return af(1);
    for (const SectionRow& row : kAfListRows)
        if (in_run(id, row.id, kAfLists) >= 0) return af(kAfMethodMultiple);
    for (int which = 0; which < static_cast<int>(std::size(kEonEntryItems)); ++which) {
        const int j = in_run(id, kEonEntryItems[which], kEonEntries);
        if (j < 0) continue;
        const bool entryOn = gv(set, PARAM_UECP_EonOn_S000 + j);
        switch (kEonEntryItems[which]) {
            case PARAM_UECP_EonOn_S000: return rds && rds->GetEonPsnSelectionOn() && rds_local(set);
            case PARAM_UECP_EonPsnSelection_S000: return gv(set, PARAM_UECP_EonFilterOnPSN);
            case PARAM_UECP_EonPsnPin_S000: return entryOn && gv(set, PARAM_PSN_SendPIN_S000 + j);
            case PARAM_UECP_EonPsnLink_S000: return entryOn && gv(set, PARAM_PSN_SendLinkage_S000 + j);
            default: return entryOn;
        }
    }
    if (int s = uecp_slot_of(id, kUecpConnectedIds); s >= 0) return gv(set, kUecpEnableIds[s]);
    for (const auto* ids : {&kUecpModeIds, &kUecpTransportIds, &kUecpPortIds, &kUecpProtectionIds})
        if (int s = uecp_slot_of(id, *ids); s >= 0) return gv(set, kUecpEnableIds[s]);
    if (uecp_slot_of(id, kUecpEnableIds) >= 0) return rds_local(set);
    if (uecp_slot_of(id, kUecpCountIds) >= 0) return true;
    if (uecp_slot_of(id, kSiteFilterIds) >= 0 || uecp_slot_of(id, kEncoderFilterIds) >= 0)
        return gv(set, PARAM_UECP_Specific);
    if (int s = uecp_slot_of(id, kSiteAddressIds); s >= 0) return gv(set, kSiteFilterIds[s]);
    if (int s = uecp_slot_of(id, kEncoderAddressIds); s >= 0) return gv(set, kEncoderFilterIds[s]);
    if (in_run(id, NOSAVEPARAM_RDS_COUNT_0A, kRdsGroupTypes) >= 0 ||
        in_run(id, NOSAVEPARAM_RDS_COUNT_0B, kRdsGroupTypes) >= 0)
        return true;
    switch (id) {
        case ID_SUBLEVEL_RDS_CURRENTDISPLAY:
        case OUTPUT_FM_RDS_PI:
        case OUTPUT_FM_RDS_PS:
        case OUTPUT_FM_RDS_CLOCKTIME:
        case ID_OPEN_GLOBAL_RDS_REMOTE_MONITOR:
        case ID_OPEN_UECP:
        case ID_OPEN_UECP_SELVORN:
        case ID_OPEN_UECP_SPECIFIC:
        case ID_OPEN_UECP_ERROR:
        case ID_OPEN_RDS_GROUPCOUNT_A: return rds_on(set);
        case OUTPUT_FM_RDS_RT: return rds_on(set) && rds && rds->GetRadioTextEnabled();
        case ID_OPEN_FMRDS: return gv(set, PARAM_FM_Enabled);
        case NOSAVEPARAM_RdsRadioText: return gv(set, PARAM_FM_RDS_RadioTextEnabled);
        case NOSAVEPARAM_RdsPtynText: return gv(set, PARAM_FM_RDS_PTYNEnabled);
        case PARAM_FM_RDS_TA:
        case PARAM_FM_RDS_TA_TIMEOUT_ON: return gv(set, PARAM_FM_RDS_TP);
        case PARAM_FM_RDS_TA_TIMEOUT_VALUE: return gv(set, PARAM_FM_RDS_TA_TIMEOUT_ON);
        // The indicator's availability is the TA countdown's (the hook after this).
        case PARAM_FM_RDS_TA_DISPLAY: return false;
        case ID_OPEN_UECP_MORE_PORTS:
        case ID_OPEN_UECP_MORE_PORTS_1:
        case ID_OPEN_UECP_MORE_PORTS_2:
        case ID_OPEN_UECP_MORE_PORTS_3: return any_uecp(set);
        case PARAM_FM_RDS_ECC: return gv(set, PARAM_FM_RDS_ECC_ON);
        case PARAM_FM_RDS_LAN: return gv(set, PARAM_FM_RDS_LAN_ON);
        case PARAM_FM_RDS_EWS: return gv(set, PARAM_FM_RDS_EWS_ON);
        case PARAM_FM_RDS_PIN_DAY:
        case PARAM_FM_RDS_PIN_HOUR:
        case PARAM_FM_RDS_PIN_MINUTE: return gv(set, PARAM_FM_RDS_PIN_ON);
        case PARAM_FM_RDS_GS:
        case PARAM_FM_RDS_EXGS: return gv(set, PARAM_FM_RDS_GS_ON);
        case ID_OPEN_RDS_AF_A_FREQS: return af(0);
        case ID_OPEN_RDS_AF_B_MYFREQ:
        case PARAM_FM_RDS_AFB_TUNINGFREQ:
        case ID_OPEN_RDS_AF_B_SAME:
        case ID_OPEN_RDS_AF_B_LOCAL: return af(1);
        case ID_OPEN_RDS_AF_B_MULTIPLE: return af(kAfMethodMultiple);
        case PARAM_UECP_EonFilterOnPSN: return gv(set, PARAM_UECP_EonPsnSelection_on) && uecp_frames(set);
        case PARAM_LISTMANAGER_EON: return rds && rds->GetEonPsnSelectionOn();
        case PARAM_selvorn_block_access_to_slow_labeling_groups:
        case PARAM_UECP_Specific: return uecp_frames(set);
        case PARAM_UECP_DSN:
        case PARAM_UECP_PSN: return gv(set, PARAM_UECP_Specific);
        case PARAM_UECP_UseStandardRdsSettingsWhenClosed: return gv(set, PARAM_UECP_Enable);
        case ID_OPEN_UECP_CONNECTED:
        case ID_OPEN_RDS_GROUPCOUNT_B:
        case ID_OPEN_FMOUTPUT3:
        case PARAM_RDS_RESET_COUNTERS: return true;
        // The RDS settings made here: the data page's headings and switches.
        default: return rds_local(set);
    }
}


template <auto... P>
constexpr EngineFieldFn uecp_field = engine_field<part_of<engine_room, &Common::uecp>, P...>;
// An address filter switch and an address of the remote inputs.

// ---- what the visibility pass shows of the transmitter pages ----
// The states the FM section reads as the walk reaches it, before any of its items is refreshed:
// the switches declared later in the section are seen as the previous run left them.
constexpr uint32_t kClipperNow = 1u << 20, kHardLimiter = 1u << 21, kFmWas = 1u << 22, kAmWas = 1u << 23,
                   kStereoWas = 1u << 24, kRdsWas = 1u << 25;
void take_transmitter_states(ParSet& set, Param&, int, int) {
    using front_rules::on;
    uint32_t l = set.walkLatches & ~(kClipperNow | kHardLimiter | kFmWas | kAmWas | kStereoWas | kRdsWas);
    const std::pair<int32_t, uint32_t> taken[] = {{PARAM_LoudnessOn, kClipperNow}, {PARAM_HardLimit, kHardLimiter},
                                                  {PARAM_FM_Enabled, kFmWas},       {PARAM_AM_Enabled, kAmWas},
                                                  {PARAM_FM_StereoEncoder, kStereoWas}, {PARAM_FM_RdsEncoder, kRdsWas}};
    for (const auto& [id, bit] : taken)
        if (on(set, id)) l |= bit;
    set.walkLatches = l;
}
template <uint32_t Bits>
bool latched(ParSet& set) {
    return (set.walkLatches & Bits) != 0;
}
template <uint32_t Bits>
bool was(ParSet& set, Param&) {
    return latched<Bits>(set);
}
bool fm_on(ParSet& set) { return front_rules::on(set, PARAM_FM_Enabled); }
bool fm_on_shown(ParSet& set, Param&) { return fm_on(set); }
bool fm_with_clipper(ParSet& set, Param&) { return fm_on(set) && latched<kClipperNow>(set); }
bool clipper_now(ParSet& set, Param&) { return latched<kClipperNow>(set); }
bool stereo_or_rds(ParSet& set) { return latched<kStereoWas | kRdsWas>(set); }
bool lossy_fm_shown(ParSet& set, Param&) {
    return latched<kFmWas | kAmWas>(set) && !stereo_or_rds(set) && latched<kHardLimiter | kClipperNow>(set);
}
bool composite_in_use(ParSet& set) {
    return latched<kStereoWas>(set) && latched<kClipperNow>(set) && front_rules::on(set, PARAM_composite_clipper_on);
}
bool composite_shown(ParSet& set, Param&) { return composite_in_use(set); }
bool tirvane_on(ParSet& set) { return front_rules::on(set, PARAM_clipper_tirvane); }
bool heavy_processing_limited(ParSet& set) {
    return front_rules::shown(set, PARAM_block_heavy_processing) &&
           front_rules::value_int(set, PARAM_block_heavy_processing) > 2;
}
// An output runs at a rate that carries the multiplex (a forced encoding counts as one).
bool high_rate_possible(ParSet& set) {
    const Common* engine = set.GetEngine();
    const bool planned = engine && engine->entry.fmOutputOn.load(std::memory_order_relaxed) != 0;
    const bool forced = front_rules::on(set, PARAM_always_encode_for_high_sample_rate);
    if (set.startup.vlk) return forced || planned;
    return set.DsoCondition(1) || forced || planned;
}
bool overdrive_shown(ParSet& set, Param&) {
    return stereo_or_rds(set) && latched<kHardLimiter>(set) && !front_rules::on(set, PARAM_composite_clipper_on);
}
bool overdrive_bar_shown(ParSet& set, Param& item) {
    return overdrive_shown(set, item) && front_rules::value_float(set, PARAM_FM_overdrive_volume) > 1.01f;
}
bool preemphasis_time_shown(ParSet& set, Param&) {
    return fm_on(set) && front_rules::on(set, PARAM_FM_PreemphasisEnabled);
}
bool preemphasized_output_shown(ParSet& set, Param&) {
    return front_rules::shown(set, PARAM_FM_PreemphasisTime) &&
           front_rules::value_int(set, PARAM_FM_PreemphasisTime) != -1 && !stereo_or_rds(set);
}
bool nonlinear_deemphasis_shown(ParSet& set, Param&) {
    return front_rules::shown(set, PARAM_FM_PreemphasizeOutput) && !front_rules::value_on(set,
        PARAM_FM_PreemphasizeOutput);
}
bool rf_display_shown(ParSet& set, Param&) { return stereo_or_rds(set) && front_rules::on(set, OUTPUT_FM_RF_On); }
bool rds_switch_shown(ParSet& set, Param&) { return fm_on(set) && !front_rules::on(set, PARAM_FM_StereoEncoder_Polar); }
bool quadrature_shown(ParSet& set, Param&) {
    return latched<kRdsWas>(set) && !front_rules::on(set, PARAM_QLX_Encoder_Enabled);
}
bool mpx_display_shown(ParSet& set, Param&) { return latched<kAmWas>(set) || fm_on(set); }
bool sca_page_enabled(ParSet& set, Param&) {
    return front_rules::shown(set, PARAM_INPUT2_Mode) && front_rules::value_int(set,
        PARAM_INPUT2_Mode) == kInput2ModeSca;
}
bool sca_switch_shown(ParSet& set, Param&) {
    return !front_rules::on(set, PARAM_process_at_38K) &&
           front_rules::value_int(set, PARAM_INPUT2_Mode) == kInput2ModeSca && fm_on(set);
}
bool sca_lowpass_shown(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_FM_Sca1On) || front_rules::on(set, PARAM_FM_Sca2On);
}
bool tirvane_allowed(ParSet& set, Param&) {
    return latched<kStereoWas>(set) && latched<kClipperNow>(set) &&
           (front_rules::on(set, PARAM_composite_clipper_on) ||
            front_rules::on(set, PARAM_force_tirvane_even_if_no_composite_bad));
}
bool tirvane_shown(ParSet& set, Param&) { return tirvane_on(set); }
bool tirvane_value(ParSet& set, Param&) { return front_rules::value_on(set, PARAM_clipper_tirvane); }
bool tirvane_force_shown(ParSet& set, Param&) { return tirvane_on(set) && !composite_in_use(set); }
bool tirvane_composite_shown(ParSet& set, Param&) { return tirvane_on(set) && composite_in_use(set); }
bool tirvane_strict_shown(ParSet& set, Param&) {
    return tirvane_on(set) && !front_rules::on(set,
        PARAM_tirvane_before902_legacy_mode) && !heavy_processing_limited(set);
}
bool composite_off_value(ParSet& set, Param&) { return !front_rules::value_on(set, PARAM_composite_clipper_on); }
bool composite_switch_shown(ParSet& set, Param&) {
    return high_rate_possible(set) && latched<kStereoWas>(set) && latched<kClipperNow>(set);
}
bool stereo_was_off(ParSet& set, Param&) { return !latched<kStereoWas>(set); }
bool high_rate_needed(ParSet& set, Param&) { return !high_rate_possible(set) && fm_on(set); }
bool composite_drive_shown(ParSet& set, Param&) {
    return composite_in_use(set) && front_rules::shown(set, PARAM_Loudness);
}
bool composite_not_mirror_shown(ParSet& set, Param&) {
    return composite_in_use(set) && !front_rules::on(set, PARAM_new_clip_method_mirror_drom);
}
bool mirror_reps_shown(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_new_clip_method_mirror_drom) && !tirvane_on(set);
}
bool composite_high_shown(ParSet& set, Param&) {
    return composite_in_use(set) && !front_rules::on(set, PARAM_composite_low_frequencies_traditional_method);
}
bool composite_ssb_shown(ParSet& set, Param&) {
    return composite_in_use(set) && !front_rules::on(set, PARAM_QLX_Encoder_Enabled);
}
bool multipath_clipper_shown(ParSet& set, Param&) { return composite_in_use(set) && !tirvane_on(set); }
bool quadrature_add_shown(ParSet& set, Param&) {
    return composite_in_use(set) && !front_rules::on(set, PARAM_composite_ssb_on);
}
bool quadrature_steps_shown(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_composite_add_quadrature) && !heavy_processing_limited(set);
}
// AM and HD.
bool am_on(ParSet& set) { return front_rules::on(set, PARAM_AM_Enabled); }
bool am_on_shown(ParSet& set, Param&) { return am_on(set); }
bool am_switch_shown(ParSet& set, Param&) { return !fm_on(set); }
bool am_stereo_shown(ParSet& set, Param&) { return am_on(set) && !front_rules::on(set, PARAM_AM_Downmix); }
bool asymmetry_shown(ParSet& set, Param&) {
    const bool relevant = am_on(set) || (fm_on(set) && front_rules::value_on(set, PARAM_AM_Asymmetry_AlsoForFM));
    return relevant && !composite_in_use(set);
}
bool asymmetry_for_fm_shown(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_AM_AsymmetryEnabled) && fm_on(set);
}
bool streaming_selected(ParSet& set) { return set.FmAmCondition(1); }
bool no_hd_enabled(ParSet& set, Param&) { return !streaming_selected(set); }
bool streaming_oversampling_shown(ParSet& set, Param&) {
    return latched<kHardLimiter | kClipperNow>(set) && streaming_selected(set);
}
bool streaming_with_clipper(ParSet& set, Param&) { return streaming_selected(set) && latched<kClipperNow>(set); }
bool streaming_shown(ParSet& set, Param&) { return streaming_selected(set); }
template <int32_t Id>
bool value_is(ParSet& set, Param&) {
    return front_rules::value_on(set, Id);
}

using front_rules::on_is;
using front_rules::shown_always;
using front_rules::shown_is;
const PassRule kFmSignalRules[] = {
    {.id = PARAM_SpikeProtection_preemphasize_on_FM, .shown = lossy_fm_shown},
    {.id = PARAM_SpikeProtection_preemphasize_emphasis_FM, .shown = on_is<PARAM_SpikeProtection_preemphasize_on_FM>},
    {.id = ID_OPEN_FM_MAIN, .shown = was<kFmWas>},
    {.id = ID_OPEN_FM_AUDIO, .shown = was<kFmWas>},
    {.id = ID_OPEN_FM_EXTRA_AUDIO, .shown = was<kFmWas>},
    {.id = ID_OPEN_FM_STEREO, .shown = was<kFmWas>},
    {.id = ID_OPEN_FM_STEREO_CARRIER, .shown = was<kStereoWas>},
    {.id = ID_OPEN_FM_EXTRA_STEREO, .shown = was<kStereoWas>},
    {.id = ID_OPEN_FM_RDS, .shown = was<kRdsWas>},
    {.id = ID_OPEN_FM_EXTRA_RDS, .shown = was<kRdsWas>},
    {.id = ID_OPEN_FM, .shown = was<kFmWas>},
    // The engine offers FM from its start.
    {.id = PARAM_FM_Enabled, .shown = shown_always},
    {.id = PARAM_FM_LowpassFilterFrequency_Enabled, .shown = fm_on_shown},
    {.id = PARAM_FM_LowpassFilterFrequency, .shown = on_is<PARAM_FM_LowpassFilterFrequency_Enabled>},
    {.id = PARAM_MultipathStereo_on, .shown = fm_with_clipper},
    {.id = PARAM_MultipathStereo_diff, .shown = front_rules::on_with_hear<PARAM_MultipathStereo_on>},
    {.id = PARAM_MultipathStereo_Filter1, .shown = on_is<PARAM_MultipathStereo_on>},
    {.id = PARAM_MultipathStereo_Filter2, .shown = on_is<PARAM_MultipathStereo_on>},
    {.id = PARAM_MultipathStereo_MaxAngle, .shown = on_is<PARAM_MultipathStereo_on>},
    {.id = PARAM_MultipathStereo_StereoCenterBass, .shown = fm_with_clipper},
    {.id = PARAM_MultipathStereo_StereoCenterBass_Freq, .shown = on_is<PARAM_MultipathStereo_StereoCenterBass>},
    {.id = ID_OPEN_MULTIPATH_STEREO2_MORE, .shown = on_is<PARAM_MultipathStereo_on>,
     .enabled = value_is<PARAM_MultipathStereo_on>},
    {.id = ID_OPEN_MULTIPATH_STEREO2_MORE_ALWAYS, .shown = on_is<PARAM_MultipathStereo_on>},
    {.id = ID_OPEN_MULTIPATH_STEREO2_MORE_BASS, .shown = on_is<PARAM_MultipathStereo_StereoCenterBass>,
     .enabled = value_is<PARAM_MultipathStereo_StereoCenterBass>},
    {.id = ID_OPEN_MULTIPATH_STEREO2_MORE_BASS_ALWAYS, .shown = on_is<PARAM_MultipathStereo_StereoCenterBass>},
    {.id = ID_OPEN_FMPREEMP, .shown = fm_on_shown},
    {.id = PARAM_FM_PreemphasisEnabled, .shown = fm_on_shown},
    {.id = PARAM_FM_PreemphasisTime, .shown = preemphasis_time_shown},
    {.id = PARAM_FM_PreemphasizeOutput, .shown = preemphasized_output_shown},
    {.id = PARAM_FM_NonLinearDeemphasis, .shown = nonlinear_deemphasis_shown},
    {.id = ID_OPEN_RF1, .shown = shown_always},
    {.id = OUTPUT_FM_RF, .shown = rf_display_shown},
    {.id = ID_OPEN_FMSTEREO, .shown = fm_on_shown},
    {.id = PARAM_FM_StereoEncoder, .shown = fm_on_shown},
    {.id = PARAM_FM_PilotVolume, .shown = was<kStereoWas>},
    {.id = PARAM_FM_StereoEncoder_Polar, .shown = was<kStereoWas>},
    {.id = ID_OPEN_FMRDS1, .shown = fm_on_shown},
    {.id = ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS, .shown = rds_switch_shown},
    {.id = PARAM_FM_RdsEncoder, .shown = rds_switch_shown},
    {.id = PARAM_FM_RdsVolume, .shown = was<kRdsWas>},
    {.id = PARAM_FM_RdsEncoderQuadrature, .shown = quadrature_shown},
    {.id = ID_OPEN_FMDRIVE, .shown = fm_on_shown},
    {.id = PARAM_FM_overdrive_volume, .shown = overdrive_shown},
    {.id = ID_OVERDRIVE_bar, .shown = overdrive_bar_shown},
    {.id = PARAM_FM_MPX_oversampling, .shown = fm_on_shown},
    {.id = ID_OPEN_FMOUTPUT, .shown = fm_on_shown},
    {.id = PARAM_always_encode_for_high_sample_rate, .shown = fm_on_shown},
    {.id = OUTPUT_FM_MPX, .shown = mpx_display_shown},
    {.id = OUTPUT_FM_RDS_BOTH, .shown = was<kRdsWas>},
    {.id = ID_SUBLEVEL_FM_SCA, .enabled = sca_page_enabled},
    {.id = ID_OPEN_FMSCA, .shown = fm_on_shown},
    {.id = PARAM_FM_Sca1On, .shown = sca_switch_shown},
    {.id = PARAM_FM_Sca2On, .shown = sca_switch_shown},
    {.id = PARAM_FM_Sca1Volume, .shown = on_is<PARAM_FM_Sca1On>},
    {.id = PARAM_FM_Sca1Frequency, .shown = on_is<PARAM_FM_Sca1On>},
    {.id = PARAM_FM_Sca2Volume, .shown = on_is<PARAM_FM_Sca2On>},
    {.id = PARAM_FM_Sca2Frequency, .shown = on_is<PARAM_FM_Sca2On>},
    {.id = PARAM_FM_ScaLowpass, .shown = sca_lowpass_shown},
    {.id = ID_OPEN_412_GEN, .shown = fm_on_shown},
    {.id = PARAM_bs412_on, .shown = fm_on_shown},
    {.id = ID_OPEN_412_GEN_AUDIO, .shown = on_is<PARAM_bs412_on>},
    {.id = ID_OPEN_412_TARGET, .shown = on_is<PARAM_bs412_on>},
    {.id = ID_GOTO_BS412_FM, .shown = on_is<PARAM_bs412_on>},
    {.id = ID_GOTO_BS412_AUDIO, .shown = on_is<PARAM_bs412_on>},
    {.id = PARAM_bs412_target_level, .shown = on_is<PARAM_bs412_on>},
    {.id = PARAM_bs412_maxdev, .shown = on_is<PARAM_bs412_on>},
    {.id = PARAM_clipper_tirvane, .shown = tirvane_allowed},
    {.id = ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE, .shown = tirvane_shown, .enabled = tirvane_value},
    {.id = ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_CPU, .shown = tirvane_shown, .enabled = tirvane_value},
    {.id = ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_ALWAYS, .shown = tirvane_shown},
    {.id = PARAM_force_tirvane_even_if_no_composite_bad, .shown = tirvane_force_shown},
    {.id = PARAM_clipper_tirvane_loosen, .shown = tirvane_composite_shown},
    {.id = PARAM_tirvan_move_mask_up, .shown = tirvane_composite_shown},
    {.id = PARAM_tirvan_audioquality, .shown = tirvane_composite_shown},
    {.id = PARAM_tirvan_UseArea, .shown = tirvane_composite_shown},
    {.id = PARAM_tirvane_before902_legacy_mode, .shown = tirvane_shown},
    {.id = PARAM_tirvane_final_strict_filter, .shown = tirvane_strict_shown},
    {.id = PARAM_tirvan_sides_level, .shown = tirvane_shown},
    {.id = ID_OPEN_CLIPTIRVAN2, .shown = fm_with_clipper},
    {.id = ID_OPEN_CLIPTIRVAN2_FM, .shown = on_is<PARAM_FM_StereoEncoder>},
    {.id = ID_NEEDS_COMPOSITE_CLIPPER, .shown = fm_with_clipper, .available = composite_off_value},
    {.id = ID_NEEDS_COMPOSITE_CLIPPER_FM, .shown = on_is<PARAM_FM_StereoEncoder>, .available = composite_off_value},
    {.id = ID_OPEN_TIRVAN_CPU2, .shown = clipper_now},
    {.id = ID_OPEN_RF2, .shown = shown_always},
    {.id = ID_OPEN_COMPOSITE, .shown = fm_with_clipper},
    {.id = ID_OPEN_COMPOSITE_FM, .shown = was<kStereoWas>},
    {.id = PARAM_composite_clipper_on, .shown = composite_switch_shown},
    {.id = ID_NEEDS_STEREO_ENCODING, .shown = fm_with_clipper, .available = stereo_was_off},
    {.id = ID_NEEDS_HIGH_SAMPLERATE_OUTPUT_FM, .shown = on_is<PARAM_FM_StereoEncoder>, .available = high_rate_needed},
    {.id = PARAM_Loudness_composite, .shown = composite_drive_shown},
    {.id = PARAM_new_clip_method_mirror_drom, .shown = composite_shown},
    {.id = PARAM_clipper_quality_composite_drom, .shown = on_is<PARAM_new_clip_method_mirror_drom>},
    {.id = PARAM_clipper_quality_composite_drom_reps_upsampled, .shown = mirror_reps_shown},
    {.id = PARAM_clipper_quality_composite, .shown = composite_not_mirror_shown},
    {.id = PARAM_composite_clipper_normal_also, .shown = composite_shown},
    {.id = PARAM_composite_clipper_normal_also_level, .shown = on_is<PARAM_composite_clipper_normal_also>},
    {.id = PARAM_composite_low_frequencies_traditional_method, .shown = composite_shown},
    {.id = PARAM_composite_high_frequencies_traditional_method, .shown = composite_high_shown},
    {.id = PARAM_preclip_oversample_x16, .shown = composite_shown},
    {.id = PARAM_composite_ssb_on, .shown = composite_ssb_shown},
    {.id = PARAM_composite_ssb_type, .shown = on_is<PARAM_composite_ssb_on>},
    {.id = PARAM_multipath_clipper_on, .shown = multipath_clipper_shown},
    {.id = PARAM_multipath_clipper, .shown = on_is<PARAM_multipath_clipper_on>},
    {.id = ID_OPEN_ALLOWQUADRATURE, .shown = quadrature_add_shown},
    {.id = PARAM_composite_add_quadrature, .shown = quadrature_add_shown},
    {.id = PARAM_composite_add_quadrature_steps, .shown = quadrature_steps_shown},
    {.id = PARAM_composite_add_quadrature_cliplevel, .shown = on_is<PARAM_composite_add_quadrature>},
    {.id = ID_OPEN_MULTIPATH_STEREO, .shown = composite_shown},
    {.id = ID_OPEN_GENCOM_AM, .shown = on_is<PARAM_AM_Enabled>},
    {.id = PARAM_AM_Enabled, .shown = am_switch_shown},
    {.id = PARAM_AM_LowpassFilterFrequency_Enabled, .shown = am_on_shown},
    {.id = PARAM_AM_LowpassFilterFrequency, .shown = on_is<PARAM_AM_LowpassFilterFrequency_Enabled>},
    {.id = ID_OPEN_GENCOM_AM3, .shown = am_on_shown},
    {.id = PARAM_AM_Preemphasis, .shown = am_on_shown},
    {.id = PARAM_AM_Preemphasize_output, .shown = on_is<PARAM_AM_Preemphasis>,
     .enabled = value_is<PARAM_AM_Preemphasis>},
    {.id = ID_OPEN_GENCOM_AM4, .shown = am_on_shown},
    {.id = PARAM_AM_Downmix, .shown = am_on_shown},
    {.id = PARAM_AM_Stereo, .shown = am_stereo_shown},
    {.id = ID_OPEN_GENCOM_AM2, .shown = shown_is<PARAM_AM_AsymmetryEnabled>},
    {.id = PARAM_AM_AsymmetryEnabled, .shown = asymmetry_shown},
    {.id = PARAM_AM_AsymmetryDirection, .shown = on_is<PARAM_AM_AsymmetryEnabled>,
     .enabled = value_is<PARAM_AM_AsymmetryEnabled>},
    {.id = PARAM_AM_AsymmetryStrength, .shown = on_is<PARAM_AM_AsymmetryEnabled>},
    {.id = PARAM_AM_AsymmetryHeadroom, .shown = on_is<PARAM_AM_AsymmetryEnabled>,
     .enabled = value_is<PARAM_AM_AsymmetryEnabled>},
    {.id = PARAM_AM_Asymmetry_AlsoForFM, .shown = asymmetry_for_fm_shown},
    {.id = ID_NO_HD_MESSAGE, .shown = shown_always, .enabled = no_hd_enabled},
    {.id = PARAM_MAIN_loudness_oversampling_on, .shown = streaming_oversampling_shown},
    {.id = PARAM_SpikeProtection_preemphasize_on, .shown = streaming_with_clipper},
    {.id = PARAM_SpikeProtection_preemphasize_emphasis, .shown = on_is<PARAM_SpikeProtection_preemphasize_on>},
    {.id = PARAM_override_optimize_for_lossy_codec, .shown = streaming_shown},
    {.id = PARAM_StreamingStereo_on, .shown = streaming_with_clipper},
    {.id = ID_OPEN_STREAMING_STEREO2_MORE, .shown = on_is<PARAM_StreamingStereo_on>,
     .enabled = value_is<PARAM_StreamingStereo_on>},
    {.id = ID_OPEN_STREAMING_STEREO2_MORE_ALWAYS, .shown = on_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_diff, .shown = front_rules::on_with_hear<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_Filter1, .shown = on_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_Filter2, .shown = on_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_MultPhase, .shown = on_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_MultSeparation, .shown = on_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_MaxAngle, .shown = on_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_StereoCenterBass, .shown = on_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingStereo_StereoCenterBass_Freq, .shown = on_is<PARAM_StreamingStereo_StereoCenterBass>},
    {.id = ID_OPEN_STREAMING_STEREO2_MORE_BASS, .shown = on_is<PARAM_StreamingStereo_StereoCenterBass>,
     .enabled = value_is<PARAM_StreamingStereo_StereoCenterBass>},
    {.id = ID_OPEN_STREAMING_STEREO2_MORE_BASS_ALWAYS, .shown = on_is<PARAM_StreamingStereo_StereoCenterBass>},
    {.id = PARAM_StreamingOutput_HD_deemphasize_on, .shown = shown_is<PARAM_StreamingStereo_on>},
    {.id = PARAM_StreamingOutput_HD_deemphasize_emphasis, .shown = on_is<PARAM_StreamingOutput_HD_deemphasize_on>},
};

constexpr SectionRow kFmSignalRows[] = {
    as_row(page(ID_SUBLEVEL_SIGNAL, 0, "Broadcasting", "Broadcasting"),
           [](SectionRow& r) {
               r.hook = take_transmitter_states;
               r.hookModes = kPasses34;
           }),
    as_row(page(ID_SUBLEVEL_FM, 1, "FM transmitter", "FM signal settings"),
           [](SectionRow& r) {
               r.hook = transmitter_page_declared;
               r.hookModes = kDeclareOnly;
               r.section = &kFmTransmitter;
           }),
    page(ID_SUBLEVEL_FM_SIGNAL, 2, "FM transmitter - FM signal", "FM signal"),
    page(ID_SUBLEVEL_FM_SIGNAL_LEVELS, 3, "FM transmitter - FM signal - pilot and RDS", "Pilot and RDS"),
    {.cls = RowClass::Bool, .id = PARAM_SpikeProtection_preemphasize_on_FM, .key = "LoEnabFM", .name = "Enabled FM",
     .labels = {"Extra FM pre/de-emphasis (bad!)|%s", "Extra FM pre/de-emph|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::planSettings,
     &Common::PlanSettings::spikePreemphOnFm>,
     .section = &kLossyFm},
    {.cls = RowClass::Float, .id = PARAM_SpikeProtection_preemphasize_emphasis_FM, .key = "LoTimeFM",
     .name = "Spike Protation pre-emphasis time FM",
     .labels = {"Pre-emphasis time|%.1f \xC2\xB5s", "Pre-emphasis|%.1f \xC2\xB5s"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 40, .resolution = 100}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::spikePreemphEmphasisFm>},
    as_row(heading(ID_OPEN_FM_MAIN, "Main"), [](SectionRow& r) { r.section = &kFmTransmitter; }),
    heading(ID_OPEN_FM_AUDIO, "Audio settings"),
    heading(ID_OPEN_FM_EXTRA_AUDIO, "More audio settings"),
    heading(ID_OPEN_FM_STEREO, "Encode stereo"),
    heading(ID_OPEN_FM_STEREO_CARRIER, "Stereo carrier settings"),
    heading(ID_OPEN_FM_EXTRA_STEREO, "More stereo coder settings"),
    heading(ID_OPEN_FM_RDS, "RDS carrier settings"),
    heading(ID_OPEN_FM_EXTRA_RDS, "More carrier settings"),
    heading(ID_OPEN_FM, "General"),
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "FmEnab", .name = "Enabled", .labels = {"Enabled|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::enabled>,
     .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_FM_LowpassFilterFrequency_Enabled, .key = "FmLowPEn",
     .name = "FM lowpass enabled", .labels = {"Lowpass|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::filters,
     &AudioSubchainSettings::Filters::fmLowpassOn>, .webWidth = 40},
    {.cls = RowClass::Float, .id = PARAM_FM_LowpassFilterFrequency, .key = "FmLowP", .name = "FM lowpass frequency",
     .labels = {"Lowpass filter|%.0f Hz", "Lowpass|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 16400, .resolution = 3840000},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::filters,
     &AudioSubchainSettings::Filters::fmLowpassFrequency>, .webWidth = 60},
    {.cls = RowClass::Bool, .id = PARAM_MultipathStereo_on, .key = "MPImagEn", .name = "Multipath Stereo Enabled",
     .labels = {"Mono reception compatibility|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::multipathStereo,
     &StereoSettings::enabled>, .hook = copy_to_entry,
     .hookModes = kOnStore, .section = &kCompositeBs412},
    {.cls = RowClass::Bool, .id = PARAM_MultipathStereo_diff, .key = "MPImDiff", .name = "Multipath Stereo Difference",
     .labels = {"Multipath Stereo Difference|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::multipathStereo,
     &StereoSettings::diff>, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_Filter1, .key = "MpImagF1",
     .name = "Normal phase difference below",
     .labels = {"Normal phase difference below|%.0f Hz", "Normal phase diff below|%.0f Hz", "Normal below|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 15000, .resolution = 3840000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::filterStart>},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_Filter2, .key = "MpImagF2",
     .name = "No phase difference above",
     .labels = {"No phase difference above|%.0f Hz", "No phase diff below|%.0f Hz", "None below|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 15000, .resolution = 3840000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::filterEnd>},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_MaxAngle, .key = "MpImagMA", .name = "Limit angle",
     .labels = {"Limit phase difference|%+4.f deg"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 180},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::multipathStereo,
     &StereoSettings::maxAngle>},
    {.cls = RowClass::Bool, .id = PARAM_MultipathStereo_StereoCenterBass, .key = "MpImCBas", .name = "Mono bass",
     .labels = {"Center bass|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::centerBassAtFrequency>,
     .webWidth = 100},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_StereoCenterBass_Freq, .key = "MpImBasF",
     .name = "Mono bass upto frequency", .labels = {"Up to|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::centerBassFrequency>,
     .webWidth = 50},
    heading_open_while<PARAM_MultipathStereo_on>(ID_OPEN_MULTIPATH_STEREO2_MORE,
                           "Mono reception compatibility settings"),
    heading(ID_OPEN_MULTIPATH_STEREO2_MORE_ALWAYS, "Mono reception compatibility settings"),
    heading_open_while<PARAM_MultipathStereo_StereoCenterBass>(ID_OPEN_MULTIPATH_STEREO2_MORE_BASS,
                           "Center bass settings"),
    heading(ID_OPEN_MULTIPATH_STEREO2_MORE_BASS_ALWAYS, "Center bass settings"),
    as_row(heading(ID_OPEN_FMPREEMP, "Pre-emp"), [](SectionRow& r) { r.section = &kFmTransmitter; }),
    {.cls = RowClass::Bool, .id = PARAM_FM_PreemphasisEnabled, .key = "FmPreOn", .name = "Pre-emphasize",
     .labels = {"Pre-emphasis|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::preemphasisEnabled>, .hook = copy_to_entry,
     .hookModes = kOnStore},
    {.cls = RowClass::Enum, .id = PARAM_FM_PreemphasisTime, .key = "FmPreTm", .name = "Pre-emphasis time",
     .labels = {"Pre-emphasis|%s"}, .payload = {.resolution = 1, .optionList = 33},
     .init = InitSource::Engine, .engine = common_field<&Common::entry, &Common::EntrySettings::fmPreemphasisTime>,
     .width = FieldWidth::AtomicFloat},
    {.cls = RowClass::Bool, .id = PARAM_FM_PreemphasizeOutput, .key = "FmPreOut", .name = "Output is pre-emphasized",
     .labels = {"Pre-emphasize output|%s", "Pre-emph output|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = fm_field<&decltype(AudioSubchainSettings::fm)::preemphasizeOutput>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_FM_NonLinearDeemphasis, .key = "FmDeNPL",
     .name = "Non-phase linear de-emphasis", .labels = {"Non-phase linear deemphasis|%s", "Non-phase linear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::nonLinearDeemphasis>,
     .post = kPostEnabledFollowsShown, .hook = copy_to_entry, .hookModes = kOnStore},
    heading(ID_OPEN_RF1, "RF spectrum analyzer"),
    {.cls = RowClass::Built, .id = OUTPUT_FM_RF, .labels = {"|"}, .payload = {.make = make_rf},
     .post = kPostEnabledFollowsShown, .webHeight = 100},
    heading(ID_OPEN_FMSTEREO, "Stereo"),
    {.cls = RowClass::Bool, .id = PARAM_FM_StereoEncoder, .key = "FmEncSte", .name = "Stereo encoder enabled",
     .labels = {"Encode Stereo|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::stereoEncoder>},
    {.cls = RowClass::Float, .id = PARAM_FM_PilotVolume, .key = "FmPilVol", .name = "Pilot signal volume",
     .labels = {"Pilot injection level|%.1f%%"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 18, .resolution = 100}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::pilotVolume>, .hook = copy_to_entry,
     .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_FM_StereoEncoder_Polar, .key = "FmEncStP", .name = "Polar stereo",
     .labels = {"Polar stereo (Eastern Europe OIRT band stations, 64-73 MHz)|%s", "Polar stereo (Eastern Europe)|%s",
                "Polar stereo|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::stereoEncoderPolar>},
    heading(ID_OPEN_FMRDS1, "RDS"),
    heading(ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS, "Encode RDS"),
    {.cls = RowClass::Bool, .id = PARAM_FM_RdsEncoder, .key = "FmEncRds", .name = "RDS encoder enabled",
     .labels = {"Encode RDS|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::rdsEncoder>},
    {.cls = RowClass::Float, .id = PARAM_FM_RdsVolume, .key = "FmRdsVol", .name = "RDS signal volume",
     .labels = {"RDS injection level|%.1f%%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 9, .resolution = 100}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::rdsVolume>, .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_FM_RdsEncoderQuadrature, .key = "FmEncRQm",
     .name = "RDS encoder quadrature mode",
     .labels = {"Use quadrature mode for slightly more audio loudness|%s", "Quadrature|%s"},
     .payload = {.style = 0, .flag = false}, .hook = quadrature_hook, .hookModes = kQuadratureModes},
    heading(ID_OPEN_FMDRIVE, "Drive"),
    {.cls = RowClass::Float, .id = PARAM_FM_overdrive_volume, .key = "FmOverdr", .name = "FM overdrive volume",
     .labels = {"FM composite limiter overdrive|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 1, .maximum = 1.2, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = common_field<&Common::entry, &Common::EntrySettings::fmOverdriveVolume>,
     .width = FieldWidth::AtomicFloat,
     .webWidth = 100, .deprecated = true},
    {.cls = RowClass::DisplayOne, .id = ID_OVERDRIVE_bar, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 0, .peakMode = false, .color = 13, .extra = -1},
     .engine = [](Common& c) -> void* {
         return c.analysis ? &c.analysis->records[analysis_track::kOverdrive] : nullptr;
     },
     .post = kPostTrackBypass, .webWidth = 100},
    {.cls = RowClass::Enum, .id = PARAM_FM_MPX_oversampling, .key = "FmMpxOv", .name = "MPX Oversampling mode",
     .labels = {"MPX Oversampling mode|%s", "MPX Oversampling|%s"},
     .payload = {.resolution = 10, .optionList = 30}, .initValue = 2,
     .post = kPostNotSaved},
    heading(ID_OPEN_FMOUTPUT, "Output signal"),
    {.cls = RowClass::Bool, .id = PARAM_always_encode_for_high_sample_rate, .key = "FmAlways",
     .name = "Calculate FM signal even if no FM high samplerate output is generated",
     .labels = {"Force generate Composite even if no output (for testing only, not saved)|%s",
                "Force generate Composite|%s", "Force Composite|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::alwaysEncodeForHighSampleRate>,
     .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled},
    {.cls = RowClass::Built, .id = OUTPUT_FM_MPX, .payload = {.make = make_mpx}, .post = kPostEnabledFollowsShown,
     .webHeight = 200},
    {.cls = RowClass::Built, .id = OUTPUT_FM_RDS_BOTH, .labels = {"|"}, .payload = {.make = make_rds_status}},
    // The subcarrier page.
    as_row(page(ID_SUBLEVEL_FM_SCA, 3, "FM transmitter - FM signal - SCA", "SCA"),
           [](SectionRow& r) {
               r.exists = sca_exists;
               r.hook = sca_page_declared;
               r.hookModes = kDeclareOnly;
           }),
    as_row(heading(ID_OPEN_FMSCA, "SCA", 2), [](SectionRow& r) { r.exists = sca_exists; }),
    {.cls = RowClass::Bool, .id = PARAM_FM_Sca1On, .key = "FmSca1En", .name = "Channel 1 Enabled",
     .labels = {"SCA Channel 1 Enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::sca1On>, .exists = sca_exists,
     .section = &kFmSca},
    {.cls = RowClass::Bool, .id = PARAM_FM_Sca2On, .key = "FmSca2En", .name = "Channel 2 Enabled",
     .labels = {"SCA Channel 2 Enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::sca2On>, .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca1Volume, .key = "FmSca1Vo", .name = "Channel 1 Volume",
     .labels = {"SCA 1 injection|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 20, .resolution = 100},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings, &Common::PlanSettings::sca1Volume>,
     .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca2Volume, .key = "FmSca2Vo", .name = "Channel 2 Volume",
     .labels = {"SCA 2 injection|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 20, .resolution = 100},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings, &Common::PlanSettings::sca2Volume>,
     .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca1Frequency, .key = "FmSca1Fr", .name = "Channel 1 Frequency",
     .labels = {"SCA 1 frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 96000, .resolution = 192000}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::sca1Frequency>, .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca2Frequency, .key = "FmSca2Fr", .name = "Channel 2 Frequency",
     .labels = {"SCA 2 frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 96000, .resolution = 192000}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::sca2Frequency>, .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_ScaLowpass, .key = "FmScaLow", .name = "Lowpass frequency",
     .labels = {"SCA lowpass|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 22050, .resolution = 22050},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings, &Common::PlanSettings::scaLowpass>,
     .webWidth = 200,
     .exists = sca_exists},

    // BS412, the RF bandwidth limiter and composite clipping.
    as_row(page(ID_SUBLEVEL_FM_BS412, 3, "FM transmitter - FM signal - BS412", "BS412"),
           [](SectionRow& r) { r.section = &kFmBs412; }),
    heading(ID_OPEN_412_GEN, "BS412"),
    {.cls = RowClass::Bool, .id = PARAM_bs412_on, .key = "B412On", .name = "BS412 Enabled", .altName = "Enabled",
     .labels = {"BS412|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::bs412On>},
    heading(ID_OPEN_412_GEN_AUDIO, "BS412 limiter audio settings"),
    heading(ID_OPEN_412_TARGET, "Target level"),
    note(ID_GOTO_BS412_FM, "More under Broadcasting > FM signal settings > BS412|"),
    note(ID_GOTO_BS412_AUDIO, "More under Processing > Limiting & Clipping > BS412 Limiter|"),
    {.cls = RowClass::Float, .id = PARAM_bs412_target_level, .key = "B412Tar", .name = "Target maximum level (dB)",
     .labels = {"Target maximum level (60 s)|%+.1f dBr"},
     .payload = {.decimals = 1, .minimum = -3, .maximum = 7, .resolution = 20}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bs412, &Bs412Settings::target_level>},
    {.cls = RowClass::Float, .id = PARAM_bs412_maxdev, .key = "B412Dev", .name = "Max MPX deviation",
     .labels = {"Max MPX deviation|%.0f kHz"},
     .payload = {.decimals = 0, .minimum = 37.5, .maximum = 75, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bs412, &Bs412Settings::max_deviation>},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_TIRVAN2, .labels = {"Tirvane", "Tirvan"},
     .payload = {.level = 3, .title = "FM transmitter - FM signal - Tirvane"}, .section = &kFmTransmitter},
    {.cls = RowClass::Bool, .id = PARAM_clipper_tirvane, .key = "LdTirvan", .name = "Extra loudness - Tirvane enabled",
     .labels = {"RF bandwidth limiter (ITU-R SM.1268, Tirvane)|%s"}, .payload = {.style = 1, .flag = false},
     .init = InitSource::Engine, .engine = fm_field<&decltype(AudioSubchainSettings::fm)::tirvane>,
     .section = &kFmCommon},
    heading_open_while<PARAM_clipper_tirvane>(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE, "Tirvane settings"),
    heading(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_ALWAYS, "Tirvane settings"),
    heading_open_while<PARAM_clipper_tirvane>(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_CPU, "Tirvane CPU usage settings"),
    {.cls = RowClass::Bool, .id = PARAM_force_tirvane_even_if_no_composite_bad, .key = "LdTirvFo",
     .name = "Extra loudness - Tirvane enabled even if not using composite clipping",
     .labels = {"Force Tirvane even if not using Composite Clipping (bad for audio)|%s",
                "Force Tirvane even if not using Composite Clipping|%s", "Force Tirvane non-Composite Clipping|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::forceTirvane>,
     .deprecated = true},
    {.cls = RowClass::FloatDb, .id = PARAM_clipper_tirvane_loosen, .key = "TirvLoos",
     .name = "Extra loudness - Tirvane - Allow some overshoots", .labels = {"Allow overshoots|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 2, .resolution = 10}, .initValue = 1, .post = kPostNotSaved},
    {.cls = RowClass::Float, .id = PARAM_tirvan_move_mask_up, .key = "TirvMUp",
     .name = "Extra loudness - Tirvane - Move mask",
     .labels = {"Maximum RF bandwidth (< 0 reduces stereo, > 0 breaks compliance)|%.1f dB", "Move mask|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = -6, .maximum = 6, .resolution = 32}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::maskMove>},
    {.cls = RowClass::Int, .id = PARAM_tirvan_audioquality, .key = "LdTirvAQ",
     .name = "Extra loudness - Tirvane - CPU - audio quality", .labels = {"Strictness (CPU)|%d"},
     .payload = {.minimum = 0, .maximum = 3, .resolution = 10}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::maskAudioQuality>, .width = FieldWidth::Int32},
    {.cls = RowClass::Float, .id = PARAM_tirvan_UseArea, .key = "LdTirvUA",
     .name = "Extra loudness - Tirvane - CPU - use area",
     .labels = {"Use area (CPU)|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0.5, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::maskUseArea>},
    {.cls = RowClass::Bool, .id = PARAM_tirvane_before902_legacy_mode, .key = "LdTirvMn",
     .name = "Extra loudness - Tirvane - Legacy mode (bad)",
     .labels = {"Legacy mode (bad, lower CPU)|%s", "Legacy mode (bad)|%s", "Legacy mode|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::maskLegacy>,
     .deprecated = true, .hook = tirvane_legacy_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_tirvane_final_strict_filter, .key = "LdTirvSF",
     .name = "Extra loudness - Tirvane - Strict post filter",
     .labels = {"Strict post filter (CPU)|%s", "Post filter|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::maskStrictPostFilter>},
    {.cls = RowClass::Float, .id = PARAM_tirvan_sides_level, .key = "LdTirvSL",
     .name = "Extra loudness - Tirvane - Sides level", .labels = {"Sides level|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 36, .maximum = 40, .resolution = 50}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::maskSidesLevel>},
    as_row(heading(ID_OPEN_CLIPTIRVAN2, "FM reception optimization: RF bandwidth limiting"),
           [](SectionRow& r) { r.section = &kFmBs412; }),
    as_row(heading(ID_OPEN_CLIPTIRVAN2_FM, "FM reception optimization: RF bandwidth limiting"),
           [](SectionRow& r) {
               r.hook = copy_item_without_clipper;
               r.hookModes = kOnStore;
           }),
    note(ID_NEEDS_COMPOSITE_CLIPPER, "Requires composite clipper|", kPostHidden | kPostDisabled),
    note(ID_NEEDS_COMPOSITE_CLIPPER_FM, "Requires composite clipper|", kPostHidden | kPostDisabled),
    heading(ID_OPEN_TIRVAN_CPU2, "Tirvane CPU usage"),
    heading(ID_OPEN_RF2, "RF spectrum analyzer", 2),
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_COMPOSITE, .labels = {"Composite Clipping", "Clipping"},
     .payload = {.level = 3, .title = "FM transmitter - FM signal - Composite clipping"}, .section = &kCompositeBs412},
    heading(ID_OPEN_COMPOSITE, "Composite clipping"),
    as_row(heading(ID_OPEN_COMPOSITE_FM, "Composite clipping"),
           [](SectionRow& r) {
               r.hook = copy_item_without_clipper;
               r.hookModes = kOnStore;
           }),
    {.cls = RowClass::Bool, .id = PARAM_composite_clipper_on, .key = "COMPOS", .name = "Use composite clipping",
     .labels = {"Composite clipping|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::compositeClipperOn>},
    note(ID_NEEDS_STEREO_ENCODING, "Requires stereo encoding|"),
    as_row(note(ID_NEEDS_HIGH_SAMPLERATE_OUTPUT_FM, "Requires high sample rate output|"),
           [](SectionRow& r) {
               r.hook = high_rate_note_declared;
               r.hookModes = kDeclareOnly;
           }),
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_composite, .key = "LdValCom",
     .name = "Compposite clipping - Extra loudness", .labels = {"Extra drive|%+.2f dB (%.2fx)"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 1.2, .resolution = 2}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::loudnessComposite>},
    {.cls = RowClass::Bool, .id = PARAM_new_clip_method_mirror_drom, .key = "LdMQDrom",
     .name = "Extra loudness - Drom's CPU load trick",
     .labels = {"Drom's clipper efficiency modification|%s", "Drom's efficiency mod|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper, &ClipSettings::new_clip_method_mirror_vantor>,
     .deprecated = true},
    {.cls = RowClass::Int, .id = PARAM_clipper_quality_composite_drom, .key = "LdQualCL",
     .name = "Composite clipping - Extra loudness - Drom's clipping strictness",
     .labels = {"Composite clipping Strictness (Drom) (CPU)|%d", "Composite Strictness (Drom)|%d"},
     .payload = {.minimum = 0, .maximum = 18, .resolution = 50}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper, &ClipSettings::clipper_quality_composite_vantor>,
     .width = FieldWidth::Int32, .webWidth = 50},
    {.cls = RowClass::Int, .id = PARAM_clipper_quality_composite_drom_reps_upsampled, .key = "LdQualUp",
     .name = "Composite clipping - Extra loudness - Drom's clipping Upsample quality",
     .labels = {"True Peak precision (Drom) (CPU)|%d", "True Peak (Drom)|%d"},
     .payload = {.minimum = 1, .maximum = 12, .resolution = 50}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper,
     &ClipSettings::clipper_quality_composite_vantor_reps_upsampled>, .width = FieldWidth::Int32,
     .webWidth = 50},
    {.cls = RowClass::Int, .id = PARAM_clipper_quality_composite, .key = "LdQualCo",
     .name = "Composite clipping - Extra loudness - Clipping strictness",
     .labels = {"Composite clipping Strictness (CPU)|%d", "Composite Strictness|%d"},
     .payload = {.minimum = 0, .maximum = 20, .resolution = 50}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper, &ClipSettings::clipper_quality_composite>,
     .width = FieldWidth::Int32,
     .deprecated = true},
    {.cls = RowClass::Bool, .id = PARAM_composite_clipper_normal_also, .key = "COMPLimP",
     .name = "Composite clipper - Clip demodulated peaks",
     .labels = {"Clip demodulated peaks|%s", "Clip demod peaks|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::normalAlso>,
     .webWidth = 50},
    {.cls = RowClass::FloatDb, .id = PARAM_composite_clipper_normal_also_level, .key = "COMPLimV",
     .name = "Compposite clipping - Clip demodulated peaks at",
     .labels = {"Maximum audio peak levels after demodulation|%+.1f dB (%.0f%%)", "Clip demod at|%+.1f dB (%.0f%%)",
                "Clip at|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 1.5, .resolution = 2, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::normalAlsoLevel>, .webWidth = 50},
    {.cls = RowClass::Bool, .id = PARAM_composite_low_frequencies_traditional_method, .key = "COMPOST",
     .name = "Composite clipping - Not for low frequencies",
     .labels = {"Also composite clip low frequencies (CPU!)|%s", "Also low freqs (CPU!)|%s", "Also lows|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper,
     &ClipSettings::composite_low_frequencies_traditional_method>, .webWidth = 33},
    {.cls = RowClass::Bool, .id = PARAM_composite_high_frequencies_traditional_method, .key = "COMPOSH",
     .name = "Composite clipping - Also for high frequencies",
     .labels = {"Also composite clip high frequencies (CPU!)|%s", "Also high freqs (CPU!)|%s", "Also highs|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper,
     &ClipSettings::composite_high_frequencies_traditional_method>, .webWidth = 34},
    {.cls = RowClass::Bool, .id = PARAM_preclip_oversample_x16, .key = "COMPMpPO",
     .name = "Composite clipping - Use oversampling during pre-clipping",
     .labels = {"Oversampled pre-clipping (CPU!)|%s", "Oversampled pre-clip (CPU!)|%s", "HQ Pre-clip (CPU!)|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper, &ClipSettings::preclip_oversample_x16>, .webWidth = 33},
    {.cls = RowClass::Bool, .id = PARAM_composite_ssb_on, .key = "COMPOSSB",
     .name = "Composite clipping - Single Side Band mode", .labels = {"Single Side Band (SSB)|%s", "SSB|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::ssbOn>, .webWidth = 50},
    {.cls = RowClass::Enum, .id = PARAM_composite_ssb_type, .key = "COMPSSBT",
     .name = "Composite clipper - Single sideband type", .labels = {"Single sideband|%s"},
     .payload = {.resolution = 16, .optionList = 43}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::composite_ssb_type>, .webWidth = 50},
    {.cls = RowClass::Bool, .id = PARAM_multipath_clipper_on, .key = "COMPMpOn",
     .name = "Composite clipping - Multipath clipper", .labels = {"Multipath clipper|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = fm_field<&decltype(AudioSubchainSettings::fm)::multipathClipperOn>,
     .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_multipath_clipper, .key = "COMPMp", .name = "Multipath clipper - level",
     .labels = {"Multipath clipper level|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 1, .maximum = 2, .resolution = 5, .multiplier = 100},
     .init = InitSource::Engine, .engine = fm_field<&decltype(AudioSubchainSettings::fm)::multipathClipper>,
     .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled, .webWidth = 50},
    heading(ID_OPEN_ALLOWQUADRATURE, "\"Rules are made to be broken\" - Louder!"),
    {.cls = RowClass::Bool, .id = PARAM_composite_add_quadrature, .key = "COMPQ",
     .name = "Composite clipping - Allow L-R asymmetry", .labels = {"L-R asymmetry|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper, &ClipSettings::composite_add_quadrature>},
    {.cls = RowClass::Int, .id = PARAM_composite_add_quadrature_steps, .key = "COMPQSt",
     .name = "Composite clipping - Allow L-R asymmetry - Extra steps",
     .labels = {"Extra L-R asymmetry steps (more CPU)|%d"}, .payload = {.minimum = 0, .maximum = 6, .resolution = 50},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::quadratureSteps>, .width = FieldWidth::Int32},
    {.cls = RowClass::Float, .id = PARAM_composite_add_quadrature_cliplevel, .key = "COMPQLvl",
     .name = "Composite clipping - Allow L-R asymmetry - Maximum level", .labels = {"Allow L-R asymmetry|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 0.3, .resolution = 2, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::composite,
     &decltype(AudioSubchainSettings::composite)::quadratureClipLevel>},
    heading(ID_OPEN_MULTIPATH_STEREO, "Multipath Stereo Phase Difference Remover"),

    // What the RDS encoder sends now, and the RDS data page.
    rds_row(as_row(heading(ID_SUBLEVEL_RDS_CURRENTDISPLAY, "Current data"), [](SectionRow& r) { r.section = &kFmTransmitter; })),
    rds_row({.cls = RowClass::Hex, .id = OUTPUT_FM_RDS_PI, .key = "", .name = "", .labels = {"Current PI code|%X"},
     .payload = {.digits = 4}, .post = kPostNotIncluded | kPostNotSaved}),
    rds_row({.cls = RowClass::String, .id = OUTPUT_FM_RDS_PS, .key = "", .name = "", .labels = {"Current PS text|%s"},
     .payload = {.textLength = 8, .text = ""}, .post = kPostNotIncluded | kPostNotSaved | kPostDisabled}),
    rds_row({.cls = RowClass::String, .id = OUTPUT_FM_RDS_RT, .key = "", .name = "", .labels = {"Current RadioText|%s"},
     .payload = {.textLength = 64, .text = ""}, .post = kPostNotIncluded | kPostNotSaved | kPostDisabled}),
    rds_row({.cls = RowClass::String, .id = OUTPUT_FM_RDS_CLOCKTIME, .key = "", .name = "", .labels = {"Latest ClockTime|%s"},
     .payload = {.textLength = 65, .text = ""}, .post = kPostNotIncluded | kPostNotSaved}),
    rds_row(page(ID_SUBLEVEL_FM_RDS, 2, "RDS data", "RDS data")),
    rds_row(heading(ID_OPEN_FMRDS, "RDS", 5)),
    rds_row(heading(ID_OPEN_FMRDS_VISIBLE, "Basic visible data")),
    rds_row({.cls = RowClass::Hex, .id = PARAM_FM_RDS_PI, .key = "FmRdsPi", .name = "RDS PI", .labels = {"PI code|%X", "PI|%X"},
     .payload = {.digits = 4}}),
    rds_row({.cls = RowClass::String, .id = NOSAVEPARAM_RdsPS, .key = "FmRdsPS", .name = "RDS PS text",
     .labels = {"PS text|%s", "PS text|%s", "PS|%s"}, .payload = {.textLength = kRdsTextField, .text = ""},
     .webWidth = 330}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_DecodeLatin, .key = "FmRdsLat", .name = "RDS decode Windows-1252",
     .labels = {"Windows-1252 input|%s", "Windows-1252|%s", "Win-1252|%s"}, .payload = {.style = 0, .flag = false},
     .webWidth = 70}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_RadioTextEnabled, .key = "FmRdsRad", .name = "RDS RadioText Enabled",
     .labels = {"RDS RadioText on|%s", "RadioText on|%s", "RT on|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::String, .id = NOSAVEPARAM_RdsRadioText, .key = "FmRdsRT", .name = "RDS RadioText text",
     .labels = {"RadioText|%s", "RadioText|%s", "RT|%s"}, .payload = {.textLength = kRdsTextField, .text = ""},
     .webWidth = 400}),
    rds_row({.cls = RowClass::Enum, .id = PARAM_FM_RDS_PTY, .key = "FmRdsPty", .name = "RDS PTY", .labels = {"PTY|%s"},
     .payload = {.resolution = 64, .optionCount = 32, .optionList = kRdsProgrammeTypes}}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_DynamicPTY, .key = "FmRdsDPt", .name = "RDS Dynamic PTY",
     .labels = {"Dynamic PTY|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_PTYNEnabled, .key = "FmRdsPNE", .name = "RDS PTYN Enabled",
     .labels = {"Send PTYN|%s", "PTYN on|%s", "PTYN|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::String, .id = NOSAVEPARAM_RdsPtynText, .key = "FmRdsPNT", .name = "RDS PTYN text",
     .labels = {"Send PTYN text|%s", "PTYN|%s"}, .payload = {.textLength = kRdsTextField, .text = ""},
     .webWidth = 200}),
    rds_row(heading(ID_OPEN_FMRDS_TRAFFIC, "Traffic info (TA/TP)")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_TP, .key = "FmRdsTp", .name = "RDS TP",
     .labels = {"Traffic Protocol (TP)|%s", "TP|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_TA, .key = "FmRdsTa", .name = "RDS TA",
     .labels = {"Traffic Announcement (TA)|%s", "TA|%s"}, .payload = {.style = 0, .flag = false},
     .post = kPostNotSaved}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_TA_TIMEOUT_ON, .key = "FmRdsTaT", .name = "RDS TA timeout on",
     .labels = {"Use TA timeout|%s", "Use timeout|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::Float, .id = PARAM_FM_RDS_TA_TIMEOUT_VALUE, .key = "FmRdsTaV", .name = "RDS TA timeout",
     .labels = {"Turn off TA after|%.0f sec", "Timeout|%.0f sec"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 300, .resolution = 3600}, .initValue = kRdsFactoryTaTimeout}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_TA_DISPLAY, .key = "FmRdsTaO", .name = "",
     .labels = {"Sending TA now|%s", "Sending|%s"}, .payload = {.style = 2, .flag = false}, .initValue = 1}),
    rds_row(heading(ID_OPEN_FMRDS_METADATA, "Basic metadata")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_Music, .key = "FmRdsMus", .name = "RDS Music", .labels = {"Music|%s"},
     .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_ArtificialHead, .key = "FmRdsArt", .name = "RDS Artificial Head",
     .labels = {"Artificial Head|%s", "Art Hd|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_Compressed, .key = "FmRdsCom", .name = "RDS Compressed",
     .labels = {"Compressed|%s", "Compr|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_ClockTimeEnabled, .key = "FmRdsClo", .name = "RDS ClockTime Enabled",
     .labels = {"Transmit ClockTime|%s", "ClockTime|%s", "Time|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::Bool, .id = NOSAVEPARAM_UECP_CONNECTED, .key = "", .name = "",
     .labels = {"UECP is connected|%s", "UECP connected|%s", "UECP|%s"}, .fixedLabels = true, .repeat = 4,
     .ids = kUecpConnectedIds, .payload = {.style = 2, .flag = false}, .post = kPostNotIncluded | kPostNotSaved,
     .webWidth = 25}),
    rds_row(heading(ID_OPEN_FMRDSADVANCED, "Advanced RDS", 5)),
    rds_row(heading(ID_OPEN_UECP_MORE_PORTS, "Additional remote inputs")),
    rds_row(heading(ID_OPEN_UECP_MORE_PORTS_1, "2nd UECP input")),
    rds_row(heading(ID_OPEN_UECP_MORE_PORTS_2, "3rd UECP input")),
    rds_row(heading(ID_OPEN_UECP_MORE_PORTS_3, "4th UECP input")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_ECC_ON, .key = "FmRdsECO", .name = "Transmit ECC", .labels = {"ECC on|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::rdsCodes,
     &Common::RdsCodes::eccOn>}),
    rds_row({.cls = RowClass::Hex, .id = PARAM_FM_RDS_ECC, .key = "FmRdsECC", .name = "ECC value",
     .labels = {"Extended Country Code (ECC)|%llX"}, .payload = {.digits = 2}, .init = InitSource::Engine,
     .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::ecc>}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_LAN_ON, .key = "FmRdsLAO", .name = "Transmit Language code",
     .labels = {"Language code on|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::languageOn>}),
    rds_row({.cls = RowClass::Hex, .id = PARAM_FM_RDS_LAN, .key = "FmRdsLAN", .name = "Language code value",
     .labels = {"Language code|%llX"}, .payload = {.digits = 2}, .init = InitSource::Engine,
     .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::language>}),
    rds_row(heading(ID_OPEN_FMRDS_METADATA_ADVANCED, "Advanced metadata")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_EWS_ON, .key = "FmRdsEWO", .name = "Transmit EWS", .labels = {"EWS on|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::rdsCodes,
     &Common::RdsCodes::ewsOn>}),
    rds_row({.cls = RowClass::Hex, .id = PARAM_FM_RDS_EWS, .key = "FmRdsEWS", .name = "EWS value",
     .labels = {"Emergency Warning System (EWS) value|%llX"}, .payload = {.digits = 2}, .init = InitSource::Engine,
     .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::ews>}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_PIN_ON, .key = "FmRdsPiO", .name = "Transmit PIN",
     .labels = {"Program Item Number (PIN)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::pinOn>}),
    rds_row({.cls = RowClass::Enum, .id = PARAM_FM_RDS_PIN_DAY, .key = "FmRdAPiD", .name = "PIN day", .labels = {"Day|%s"},
     .payload = {.resolution = 32, .optionCount = 31, .optionList = kPinDays}, .init = InitSource::Engine,
     .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::pinDay>, .post = kPostEnabledFollowsShown}),
    rds_row({.cls = RowClass::Enum, .id = PARAM_FM_RDS_PIN_HOUR, .key = "FmRdAPiH", .name = "PIN hour", .labels = {"Hour|%s"},
     .payload = {.resolution = 24, .optionCount = 24, .optionList = kPinHours}, .init = InitSource::Engine,
     .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::pinHour>, .post = kPostEnabledFollowsShown}),
    rds_row({.cls = RowClass::Enum, .id = PARAM_FM_RDS_PIN_MINUTE, .key = "FmRdAPiM", .name = "PIN minute",
     .labels = {"Minute|%s"}, .payload = {.resolution = 60, .optionCount = 60, .optionList = kPinMinutes},
     .init = InitSource::Engine, .engine = common_field<&Common::rdsCodes, &Common::RdsCodes::pinMinute>,
     .post = kPostEnabledFollowsShown}),
    rds_row(heading(ID_OPEN_FMRDS_PACKET_ORDER, "Group Sequence")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_FM_RDS_GS_ON, .key = "FmRdsGSO", .name = "Enable Group Sequence",
     .labels = {"Enable Group Sequence|%s"}, .payload = {.style = 0, .flag = false}}),
    rds_row({.cls = RowClass::String, .id = PARAM_FM_RDS_GS, .key = "FmRdsGS", .name = "Group sequence",
     .labels = {"Group sequence|%s"}, .payload = {.textLength = kRdsSequenceField, .text = ""}, .webWidth = 250}),
    rds_row({.cls = RowClass::String, .id = PARAM_FM_RDS_EXGS, .key = "FmRdsEGS", .name = "Extended group sequence",
     .labels = {"Extended group sequence|%s"}, .payload = {.textLength = kRdsSequenceField, .text = ""},
     .webWidth = 150}),

    // The alternative frequencies.
    rds_row(page(ID_SUBLEVEL_RDS_AF, 3, "RDS data - Alternative Frequencies (AF)", "AF")),
    rds_row(heading(ID_OPEN_RDS_AF_AB, "Alternative Frequencies (AF)")),
    rds_row({.cls = RowClass::Enum, .id = PARAM_FM_RDS_AFAB, .key = "FmRdAFAB", .name = "AF method",
     .labels = {"AF method|%s"}, .payload = {.resolution = 8, .optionList = kAfMethods}, .init = InitSource::Read,
     .initRead = [](Common& c,
         [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetAfMethod()) : 0.0; }}),
    rds_row(heading(ID_OPEN_RDS_AF_A_FREQS, "AF method A shared frequencies", 5)),
    rds_row({.cls = RowClass::Enum, .id = kAfEntryA1, .key = "FmRAF%d", .name = "RDS Alternative frequency %d",
     .labels = {"RDS Alt Freq {%d}|%%s", "Alt Freq {%d}|%%s", "AF{%2d}|%%s"}, .repeat = kAfEntriesA,
     .payload = {.resolution = 512, .optionList = kAfCodesEurope}, .init = InitSource::Read,
     .initRead = [](Common& c,
         [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetAfEntryA(k)) : 0.0; }}),
    rds_row(heading(ID_OPEN_RDS_AF_B_MYFREQ, "AF method B tuning frequency")),
    // Of the codes only the FM channels (-1 to 204).
    rds_row({.cls = RowClass::Enum, .id = PARAM_FM_RDS_AFB_TUNINGFREQ, .key = "FmRAFBT",
     .name = "RDS AF method B tuning frequency", .labels = {"Tuning frequency|%s"},
     .payload = {.resolution = 512, .optionCount = 206, .optionList = kAfCodesEurope}, .init = InitSource::Read,
     .initRead = [](Common& c,
         [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetAfBTuningFrequency()) : 0.0; }}),
    rds_row(page(ID_SUBLEVEL_RDS_AF_B_SAME, 4, "", "AF B Same")),
    rds_row(heading(ID_OPEN_RDS_AF_B_SAME, "RDS AF method B - Same program", 13)),
    rds_row({.cls = RowClass::Built, .id = PARAM_RDS_AFB_SAME_875, .repeat = kAfChannels, .ids = kAfSameIds.data(),
     .payload = {.style = 0, .flag = false, .make = make_af_flag<0>}}),
    rds_row(page(ID_SUBLEVEL_RDS_AF_B_LOCAL, 4, "", "AF B Regional")),
    rds_row(heading(ID_OPEN_RDS_AF_B_LOCAL, "RDS AF method B - Regional variants", 13)),
    rds_row({.cls = RowClass::Built, .id = PARAM_RDS_AFB_LOCAL_875, .repeat = kAfChannels, .ids = kAfLocalIds.data(),
     .payload = {.style = 0, .flag = false, .make = make_af_flag<1>}}),
    rds_row(page(ID_SUBLEVEL_RDS_AF_B_MULTIPLE, 4, "", "AF B multiple")),
    rds_row(heading(ID_OPEN_RDS_AF_B_MULTIPLE, "RDS AF method B - Multiple lists (Advanced RDS)", 6)),
    {.cls = RowClass::Family, .family = &kAfListFamily},

    // Enhanced other networks.
    rds_row(page(ID_SUBLEVEL_GLOBAL_EON, 3, "RDS data - EON", "EON")),
    rds_row(heading(ID_OPEN_UECP_EONPSNSELECT, "Enhanced Other Networks (EON)", 13)),
    rds_row({.cls = RowClass::Bool, .id = PARAM_UECP_EonPsnSelection_on, .key = "EonOn", .name = "Enable EON",
     .labels = {"Transmit EON data|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Read,
     .initRead = [](Common& c,
         [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPsnSelectionOn()) : 0.0; }}),
    rds_row({.cls = RowClass::Bool, .id = PARAM_UECP_EonFilterOnPSN, .key = "EonFPsn", .name = "Filter EON PSN",
     .labels = {"Filter UECP PSN|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Read,
     .initRead = [](Common& c,
         [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonFilterPsn()) : 0.0; }}),
    rds_row(heading(ID_OPEN_EON, "EON settings")),
    rds_row({.cls = RowClass::Built, .id = PARAM_LISTMANAGER_EON, .key = "EonNAct", .name = "Number of active EON items",
     .payload = {.minimum = kEonEntriesAlwaysUsed, .maximum = kEonEntries, .resolution = 127,
         .make = make_eon_manager}}),
    {.cls = RowClass::Family, .family = &kEonFamily},

    // Remote control and monitoring.
    rds_row(heading(ID_OPEN_GLOBAL_RDS_REMOTE_MONITOR, "RDS remote control and monitoring")),
    rds_row({.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL_UECP, .labels = {"UECP (Remote)", "UECP"},
     .payload = {.level = 3, .title = "RDS data - UECP (Remote)"}}),
    rds_row(heading(ID_OPEN_UECP, "UECP (Remote)", 2)),
    rds_row({.cls = RowClass::Bool, .id = PARAM_UECP_Enable, .key = "UECPEnab", .name = "Enable UECP",
     .labels = {"Enable UECP|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = uecp_field<&UecpConfig::enable>, .width = FieldWidth::AtomicByte, .webWidth = 50}),
    rds_row({.cls = RowClass::Bool, .id = kUecpEnable1, .key = "UECPEna%d", .name = "Enable UECP %d",
     .labels = {"Enable UECP|%s"}, .fixedLabels = true, .repeat = kUecpServerSlots - 1,
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::enable, 1>,
     .width = FieldWidth::AtomicByte, .engineStep = sizeof(Relaxed<uint8_t>), .webWidth = 50}),
    rds_row({.cls = RowClass::Enum, .id = PARAM_UECP_Mode, .key = "UECPMode", .name = "Mode", .labels = {"Mode|%s"},
     .payload = {.resolution = 16, .optionList = kUecpModes}, .init = InitSource::Engine,
     .engine = uecp_field<&UecpConfig::mode>, .width = FieldWidth::AtomicInt32, .webWidth = 50}),
    rds_row({.cls = RowClass::Enum, .id = kUecpMode1, .key = "UECPMod%d", .name = "Mode %d", .labels = {"Mode|%s"},
     .fixedLabels = true, .repeat = kUecpServerSlots - 1, .payload = {.resolution = 16, .optionList = kUecpModes},
     .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::mode, 1>, .width = FieldWidth::AtomicInt32,
     .engineStep = sizeof(Relaxed<int32_t>), .webWidth = 50}),
    rds_row({.cls = RowClass::Enum, .id = PARAM_UECP_TCPUDP, .key = "UECPTCP", .name = "TCP/UDP", .labels = {"TCP/UDP|%s"},
     .payload = {.resolution = 16, .optionList = kUecpTransports}, .init = InitSource::Engine,
     .engine = uecp_field<&UecpConfig::udp>, .width = FieldWidth::AtomicInt32, .webWidth = 50}),
    // Files of the other inputs spell their transports "UCP/UDP".
    rds_row({.cls = RowClass::Enum, .id = kUecpTransport1, .key = "UECPTCP%d", .name = "UCP/UDP %d",
     .labels = {"TCP/UDP|%s"}, .fixedLabels = true, .repeat = kUecpServerSlots - 1,
     .payload = {.resolution = 16, .optionList = kUecpTransports}, .init = InitSource::Engine,
     .engine = uecp_field<&UecpConfig::udp, 1>, .width = FieldWidth::AtomicInt32,
     .engineStep = sizeof(Relaxed<int32_t>),
     .webWidth = 50}),
    rds_row({.cls = RowClass::Dec, .id = PARAM_UECP_Port, .key = "UECPPort", .name = "UECP Port", .labels = {"Port|%d"},
     .payload = {.digits = 5}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::port>,
     .width = FieldWidth::AtomicInt32, .webWidth = 50}),
    rds_row({.cls = RowClass::Dec, .id = kUecpPort1, .key = "UECPPor%d", .name = "UECP Port %d", .labels = {"Port|%d"},
     .fixedLabels = true, .repeat = kUecpServerSlots - 1, .payload = {.digits = 5}, .init = InitSource::Engine,
     .engine = uecp_field<&UecpConfig::port, 1>, .width = FieldWidth::AtomicInt32,
     .engineStep = sizeof(Relaxed<int32_t>),
     .webWidth = 50}),
    rds_row(heading(ID_OPEN_UECP_CONNECTED, "Connected?", 2)),
    rds_row({.cls = RowClass::Bool, .id = kUecpTextProtection0, .key = "UECPHac%d",
     .name = "Protect UECP %d against text hacking", .labels = {"Block access to text fields|%%s"},
     .repeat = kUecpServerSlots, .textBase = 0, .nameShift = 1, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::blockTexts>, .width = FieldWidth::AtomicByte,
     .engineStep = sizeof(Relaxed<uint8_t>)}),
    rds_row({.cls = RowClass::Dec, .id = NOSAVEPARAM_UECP_COUNT, .key = "", .name = "", .labels = {"Packets|%d"},
     .fixedLabels = true, .repeat = kUecpServerSlots, .ids = kUecpCountIds, .payload = {.digits = 10},
     .post = kPostNotSaved | kPostNotIncluded, .webWidth = 50}),
    rds_row(heading(ID_OPEN_UECP_SELVORN, "Customer specific features")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_selvorn_block_access_to_slow_labeling_groups, .key = "SELVORN",
     .name = "UECP block access to EWS and ECC (Selvorn)", .labels = {"Block access to EWS and ECC|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = uecp_field<&UecpConfig::blockSlowLabelling>,
     .width = FieldWidth::AtomicByte, .post = kPostNotInPresets | kPostNotSaved, .declareAvailable = never}),
    rds_row(heading(ID_OPEN_UECP_SPECIFIC, "Specific address")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_UECP_Specific, .key = "UESpecOn",
     .name = "UECP listen on specific encoder address", .labels = {"Specific address|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::specific>,
     .width = FieldWidth::AtomicByte}),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_SFilter0, .key = "UESpSO0", .name = "UECP filter on Site Address", .labels = {"Filter|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteFilterOn>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_SiteAddress, .key = "UESpSiAd", .name = "UECP Site Address", .labels = {"Allow traffic for site |0x%llX"}, .payload = {.digits = 4}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteAddress>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_SFilter1, .key = "UESpSO1", .name = "UECP filter on site 1", .labels = {"Filter (or)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteFilterOn, 1>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_SiteAddress1, .key = "UESpSiA1", .name = "UECP Site Address 1", .labels = {"or|0x%llX"}, .payload = {.digits = 4}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteAddress, 1>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_SFilter2, .key = "UESpSO2", .name = "UECP filter on site 2", .labels = {"Filter (or)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteFilterOn, 2>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_SiteAddress2, .key = "UESpSiA2", .name = "UECP Site Address 2", .labels = {"or|0x%llX"}, .payload = {.digits = 4}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteAddress, 2>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_SFilter3, .key = "UESpSO3", .name = "UECP filter on site 3", .labels = {"Filter (or)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteFilterOn, 3>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_SiteAddress3, .key = "UESpSiA3", .name = "UECP Site Address 3", .labels = {"or|0x%llX"}, .payload = {.digits = 4}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::siteAddress, 3>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_EFilter0, .key = "UESpEO0", .name = "UECP filter on encoder", .labels = {"Filter|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderFilterOn>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_EncoderAddress, .key = "UESpEnAd", .name = "UECP Encoder Address", .labels = {"Allow traffic for Encoder Address|0x%llX"}, .payload = {.digits = 2}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderAddress>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_EFilter1, .key = "UESpEO1", .name = "UECP filter on encoder 1", .labels = {"Filter (or)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderFilterOn, 1>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_EncoderAddress1, .key = "UESpEnA1", .name = "UECP Encoder Address 1", .labels = {"or|0x%llX"}, .payload = {.digits = 2}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderAddress, 1>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_EFilter2, .key = "UESpEO2", .name = "UECP filter on encoder 2", .labels = {"Filter (or)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderFilterOn, 2>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_EncoderAddress2, .key = "UESpEnA2", .name = "UECP Encoder Address 2", .labels = {"or|0x%llX"}, .payload = {.digits = 2}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderAddress, 2>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row(SectionRow { .cls = RowClass::Bool, .id = PARAM_UECP_EFilter3, .key = "UESpEO3", .name = "UECP filter on encoder 3", .labels = {"Filter (or)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderFilterOn, 3>, .width = FieldWidth::AtomicByte, .webWidth = 40 }),
    rds_row(SectionRow { .cls = RowClass::Hex, .id = PARAM_UECP_EncoderAddress3, .key = "UESpEnA3", .name = "UECP Encoder Address 3", .labels = {"or|0x%llX"}, .payload = {.digits = 2}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::encoderAddress, 3>, .width = FieldWidth::AtomicInt32, .webWidth = 60 }),
    rds_row({.cls = RowClass::Hex, .id = PARAM_UECP_DSN, .key = "UESpDsn", .name = "UECP DSN", .labels = {"DSN|0x%llX"},
     .payload = {.digits = 3}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::dsn>,
     .width = FieldWidth::AtomicInt32, .webWidth = 50}),
    rds_row({.cls = RowClass::Hex, .id = PARAM_UECP_PSN, .key = "UESpPsn", .name = "UECP PSN", .labels = {"PSN|0x%llX"},
     .payload = {.digits = 3}, .init = InitSource::Engine, .engine = uecp_field<&UecpConfig::psn>,
     .width = FieldWidth::AtomicInt32, .webWidth = 50}),
    rds_row(heading(ID_OPEN_UECP_ERROR, "Error behavior")),
    rds_row({.cls = RowClass::Bool, .id = PARAM_UECP_UseStandardRdsSettingsWhenClosed, .key = "UERevert",
     .name = "UECP use standard RDS settings when connection closed",
     .labels = {"Use standard RDS settings when connection closed|%s", "Standard RDS when connection closed|%s",
                "Standard when connection closed|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = uecp_field<&UecpConfig::useStandardSettingsWhenClosed>, .width = FieldWidth::AtomicByte}),
    rds_row({.cls = RowClass::Page, .id = ID_SUBLEVEL_RDS_GROUPCOUNT, .labels = {"Monitoring", "Monitor"},
     .payload = {.level = 3, .title = ""}}),
    rds_row(heading(ID_OPEN_RDS_GROUPCOUNT_A, "Monitoring", 4)),
    rds_row({.cls = RowClass::Built, .id = NOSAVEPARAM_RDS_COUNT_0A, .repeat = kRdsGroupTypes, .ids = kGroupCountIdsA.data(),
     .payload = {.textLength = kGroupCountText, .make = make_group_counter<0>}}),
    rds_row(heading(ID_OPEN_RDS_GROUPCOUNT_B, "Monitoring", 4)),
    rds_row({.cls = RowClass::Built, .id = NOSAVEPARAM_RDS_COUNT_0B, .repeat = kRdsGroupTypes, .ids = kGroupCountIdsB.data(),
     .payload = {.textLength = kGroupCountText, .make = make_group_counter<1>}}),
    rds_row(heading(ID_OPEN_FMOUTPUT3, "Control & Current output", 4)),
    rds_row({.cls = RowClass::Button, .id = PARAM_RDS_RESET_COUNTERS, .labels = {"RESET COUNTERS|"},
     .payload = {.action = &Model::ResetRdsGroupCounters}}),

    // The AM transmitter.
    as_row(page(ID_SUBLEVEL_AM, 1, "AM transmitter", "AM signal settings"),
           [](SectionRow& r) {
               r.hook = transmitter_page_declared;
               r.hookModes = kDeclareOnly;
               r.section = &kAmTransmitter;
           }),
    heading(ID_OPEN_GENCOM_AM, "Main"),
    {.cls = RowClass::Bool, .id = PARAM_AM_Enabled, .key = "AmOn", .name = "AM Enabled", .labels = {"AM signal|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::enabled>},
    {.cls = RowClass::Bool, .id = PARAM_AM_LowpassFilterFrequency_Enabled, .key = "AmLowPEn",
     .name = "AM lowpass enabled", .labels = {"Lowpass|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::filters,
     &AudioSubchainSettings::Filters::amLowpassOn>, .webWidth = 40},
    {.cls = RowClass::Float, .id = PARAM_AM_LowpassFilterFrequency, .key = "AmLowP", .name = "AM lowpass frequency",
     .labels = {"Lowpass filter|%.0f Hz", "Lowpass|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 15000, .resolution = 3840000},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::filters,
     &AudioSubchainSettings::Filters::amLowpassFrequency>, .webWidth = 60},
    heading(ID_OPEN_GENCOM_AM3, "AM Pre-emphasis"),
    {.cls = RowClass::Bool, .id = PARAM_AM_Preemphasis, .key = "AmPreemp", .name = "AM modified 75us Pre-emphasis",
     .labels = {"NRSC Modified 75 \xC2\xB5s AM Standard Preemphasis (US)|%s",
                "NRSC 75 \xC2\xB5s AM Standard Preemphasis (US)|%s", "NRSC AM Preemphasis (US)|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::preemphasis>,
     .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_AM_Preemphasize_output, .key = "AmPreOut", .name = "Pre-emphasized AM output",
     .labels = {"Pre-emphasize output|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::preemphasizeOutput>,
     .hook = open_while_on<PARAM_AM_Preemphasis>,
     .hookModes = kDeclareOnly},
    heading(ID_OPEN_GENCOM_AM4, "AM Stereo"),
    {.cls = RowClass::Bool, .id = PARAM_AM_Downmix, .key = "AmMono", .name = "AM mono output",
     .labels = {"AM Downmix to mono|%s", "AM Mono|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::am,
     &decltype(AudioSubchainSettings::am)::downmix>, .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_AM_Stereo, .key = "AmStQUAM", .name = "AM Stereo C-QUAM",
     .labels = {"AM Stereo (C-QUAM) clipping/limiting|%s", "AM Stereo (C-QUAM)|%s", "AM Stereo|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::stereo>},
    heading(ID_OPEN_GENCOM_AM2, "AM asymmetry"),
    {.cls = RowClass::Bool, .id = PARAM_AM_AsymmetryEnabled, .key = "AmAsymOn", .name = "Asymmetry Enabled",
     .labels = {"AM asymmetric limiting and clipping|%s", "AM asymmetric lim/clip|%s", "AM asymmetric|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::asymmetryEnabled>,
     .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Enum, .id = PARAM_AM_AsymmetryDirection, .key = "AmAsymDr", .name = "Asymmetry Direction",
     .labels = {"Allow bigger peaks to|%s", "Bigger peaks to|%s", "To|%s"},
     .payload = {.resolution = 2, .optionList = kAmAsymmetryDirections}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::amAsymmetryDirection>,
     .width = FieldWidth::Byte,
     .hook = open_while_on<PARAM_AM_AsymmetryEnabled>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_AM_AsymmetryStrength, .key = "AmAsymSt", .name = "Asymmetry Strength",
     .labels = {"Asymmetry Strength|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 1, .maximum = 2, .resolution = 3, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::am,
     &decltype(AudioSubchainSettings::am)::asymmetryStrength>, .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::FloatDb, .id = PARAM_AM_AsymmetryHeadroom, .key = "AmAsymHd",
     .name = "Volume reduction for asymmetry headroom",
     .labels = {"Volume reduction for asymmetry headroom|%+.1f dB (%.0f%%)", "Asymmetry headroom|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings,
     &Common::PlanSettings::amAsymmetryHeadroom>,
     .deprecated = true, .hook = am_headroom_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_AM_Asymmetry_AlsoForFM, .key = "AmAsymFM", .name = "Asymmetry also for FM",
     .labels = {"Use asymmetry settings also for FM (Experimental)|%s",
                "Use asymmetry settings for FM (Experimental)|%s", "Also for FM (Experimental)|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::amAsymmetryAlsoForFm>,
     .post = kPostNotInPresets | kPostNotSaved,
     .declareAvailable = never},

    // The HD signal.
    as_row(page(ID_SUBLEVEL_HD, 1, "HD Signal", "HD signal settings"),
           [](SectionRow& r) { r.section = &kClipperCommon; }),
    as_row(note(ID_NO_HD_MESSAGE, "Not currently outputting HD/Normal signal|"),
           [](SectionRow& r) {
               r.hook = no_hd_note_declared;
               r.hookModes = kDeclareOnly;
           }),
    {.cls = RowClass::Bool, .id = PARAM_MAIN_loudness_oversampling_on, .key = "OvEnab", .name = "Oversample limiters",
     .labels = {"Oversampled limiting and clipping|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings,
     &Common::PlanSettings::mainLoudnessOversampling>},
    {.cls = RowClass::Bool, .id = PARAM_SpikeProtection_preemphasize_on, .key = "LoEnab", .name = "Enabled",
     .labels = {"Pre-emphasized clipping/limiting (MP3/AAC/OGG/...)|%s", "Pre-emphasized clipping (MP3/AAC/OGG/...)|%s",
                "Pre-emphasize|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::entry, &Common::EntrySettings::spikePreemphasisOn>,
     .width = FieldWidth::AtomicByte, .section = &kClipperLossy},
    {.cls = RowClass::Float, .id = PARAM_SpikeProtection_preemphasize_emphasis, .key = "LoTime",
     .name = "Spike Protation pre-emphasis time",
     .labels = {"Pre-emphasized clipping/limiting to reduce codec overshoots|%.1f \xC2\xB5s"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 30, .resolution = 100}, .init = InitSource::Engine,
     .engine = common_field<&Common::entry, &Common::EntrySettings::spikePreemphasisTime>,
     .width = FieldWidth::AtomicFloat},
    // The clipper record's switch: the clipper's channel engines read it.
    {.cls = RowClass::Bool, .id = PARAM_override_optimize_for_lossy_codec, .key = "FiLossy",
     .name = "Optimize clipper for lossy compression",
     .labels = {"Optimize audio for lossy compression (clean)|%s", "Optimize audio for lossy compression|%s",
                "Optimize for lossy compress|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::clipper, &ClipSettings::override_optimize_for_lossy_codec>},
    {.cls = RowClass::Bool, .id = PARAM_StreamingStereo_on, .key = "STImagEn",
     .name = "Stream - Streaming Stereo Enabled",
     .labels = {"Reduce parts of the stereo to help low bitrate codecs|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::enabled>,
     .hook = copy_to_entry, .hookModes = kOnStore, .section = &kClipperCommon},
    heading_open_while<PARAM_StreamingStereo_on>(ID_OPEN_STREAMING_STEREO2_MORE,
                           "Stereo reduction for streaming settings"),
    heading(ID_OPEN_STREAMING_STEREO2_MORE_ALWAYS, "Stereo reduction for streaming settings"),
    {.cls = RowClass::Bool, .id = PARAM_StreamingStereo_diff, .key = "STImDiff",
     .name = "Stream - Streaming Stereo Difference", .labels = {"Streaming Stereo Difference|%s", "Difference|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::diff>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Float, .id = PARAM_StreamingStereo_Filter1, .key = "STImagF1",
     .name = "Stream - Normal phase difference below", .labels = {"Normal stereo below|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 15000, .resolution = 3840000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::filterStart>},
    {.cls = RowClass::Float, .id = PARAM_StreamingStereo_Filter2, .key = "STImagF2",
     .name = "Stream - No phase difference above", .labels = {"Minimum stereo above|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 15000, .resolution = 3840000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::filterEnd>},
    // Two items share this long name in the section; their keys tell them apart.
    {.cls = RowClass::Float, .id = PARAM_StreamingStereo_MultPhase, .key = "STImagMP",
     .name = "Stream - Reduce stereo to", .labels = {"Reduce stereo phase differences to|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::streamingStereo,
     &StereoSettings::amplifier>},
    {.cls = RowClass::Float, .id = PARAM_StreamingStereo_MultSeparation, .key = "STImagMS",
     .name = "Stream - Reduce stereo to", .labels = {"Reduce stereo separation to|%.0f %%"}, .sharedName = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::streamingStereo,
     &StereoSettings::width>},
    {.cls = RowClass::Float, .id = PARAM_StreamingStereo_MaxAngle, .key = "STImagMA", .name = "Stream - Limit angle",
     .labels = {"Limit phase difference|%+4.f deg"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 180},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::streamingStereo,
     &StereoSettings::maxAngle>},
    {.cls = RowClass::Bool, .id = PARAM_StreamingStereo_StereoCenterBass, .key = "STImCBas",
     .name = "Stream - Mono bass",
     .labels = {"Center bass|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::centerBassAtFrequency>,
     .webWidth = 100},
    {.cls = RowClass::Float, .id = PARAM_StreamingStereo_StereoCenterBass_Freq, .key = "STImBasF",
     .name = "Stream - Mono bass upto frequency", .labels = {"Up to|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::centerBassFrequency>,
     .webWidth = 50},
    heading_open_while<PARAM_StreamingStereo_StereoCenterBass>(ID_OPEN_STREAMING_STEREO2_MORE_BASS,
                           "Center bass settings"),
    heading(ID_OPEN_STREAMING_STEREO2_MORE_BASS_ALWAYS, "Center bass settings"),
    {.cls = RowClass::Bool, .id = PARAM_StreamingOutput_HD_deemphasize_on, .key = "StAtHDEn",
     .name = "De-emhpasize stream", .labels = {"Reduce brightness to protect codec|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::streamingHdDeemphasizeOn>,
     .section = &kHd},
    {.cls = RowClass::Float, .id = PARAM_StreamingOutput_HD_deemphasize_emphasis, .key = "StAtHDTi",
     .name = "De-emhpasize stream time", .labels = {"Reduce brightness to protect codec (de-emphasis)|%.1f \xC2\xB5s"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 25, .resolution = 100}, .init = InitSource::Engine,
     .engine = common_field<&Common::engineSettings, &Common::EngineSettings::streamingHdDeemphasizeTime>},
    // No item: the builder after this one starts in the watermarking section.
    {.exists = [](const StartupFlags&) { return false; }, .section = &kWatermarking},
};

// Saved items are distinct by their section and long name (the pair a settings file finds them by).
constexpr RowSpan kFmSpans[] = {{kFmSignalRows, std::size(kFmSignalRows)}};
static_assert(row_saved_names_unique(kFmSpans), "two saved FM items share section and long name");

}  // namespace

namespace {
// The transmitter rows as the passes walk them: the RDS range keeps its own condition, the rows
// the rules do not name are always shown.
const auto kFmSignalRowsWalked = with_pass_rules(kFmSignalRows, kFmSignalRules, front_rules::shown_always);
}  // namespace
const SectionTable kFmTable{"FM transmitter", kFmSignalRowsWalked.data(), static_cast<int>(kFmSignalRowsWalked.size())};
