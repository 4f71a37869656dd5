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
#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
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
#include "settings/declarations/row_makers.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/section_names.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

// These name the settings section that a row's saved key and long name belong to. A row opens a
// section with .in(...), and the rows after it stay in that section until another .in(...), so
// inserting or moving a row in the table below can change the section its neighbours are saved
// under.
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
// Identifiers of option lists, resolved through option_list() or given to a row's optionList().
// Two AF code lists exist because the same item switches between the European and the American one
// when the pre-emphasis time changes.
constexpr int32_t kAfMethods = 14, kAfCodesEurope = 18, kAfCodesAmerica = 19, kEonPsnNumbers = 22, kUecpModes = 35,
                  kUecpTransports = 86, kAmAsymmetryDirections = 91;
// The live texts of the encoder come in buffers of this size.
constexpr int kRdsLiveTextBytes = 65;
// The index in this table is the remote input's slot, which also indexes engine->uecp.connected.
// The identifiers are listed singly instead of being computed, so no code may assume that they are
// consecutive. uecp_slot_of takes an array of exactly kUecpServerSlots elements, so a table of
// another length does not compile.
constexpr int32_t kUecpConnectedIds[] = {NOSAVEPARAM_UECP_CONNECTED, NOSAVEPARAM_UECP_CONNECTED_1,
                                         NOSAVEPARAM_UECP_CONNECTED_2, NOSAVEPARAM_UECP_CONNECTED_3};

using fm_record = settings_record<&AudioSubchainSettings::fm>;
// An initial value from the stored RDS settings (k the item's counter); 0 without them.

// After the audio settings object took the item's value, the entry copy takes it too.
void copy_to_entry(ParSet& set, Param& item, int, int) {
    // Without an engine there is no entry copy to fill, so the call does nothing; the item keeps
    // its value and a later store pass, run with an engine, copies it.
    Common* engine = set.GetEngine();
    if (!engine) return;
    Common::EntrySettings& e = engine->entry;
    // Relaxed order is enough because each value stands alone: a reader on another thread sees the
    // old or the new one. Nothing here promises that two values changed in the same pass, such as
    // the pilot level and the RDS level, become visible together or in table order.
    constexpr auto r = std::memory_order_relaxed;
    switch (item.id) {
        // Switches are stored as exactly 1 or 0 and levels as floats. The value comes from the
        // item itself, not from the audio settings object, so the copy does not depend on reading
        // that object back.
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
        // An identifier without a case is dropped silently. A new row that carries copy_to_entry
        // therefore needs its own case above, or its value never reaches the entry copy.
        default: break;
    }
}
// A mask for the storing pass alone. Hooks registered with it run neither in the declaration nor
// in the loading pass, so they see an item only when its value is being handed to the engine.
constexpr uint32_t kOnStore = walk_mode_bit(kWalkStore);

// The FM transmitter page is open while the engine runs on the transmitter settings.
void transmitter_page_declared(ParSet& set, Param& item, int, int) {
    // The flag is read once, as the page is declared, because the rows register this hook for the
    // declaration only. Without an engine the page starts closed. Both the FM and the AM page use
    // it.
    const Common* engine = set.GetEngine();
    item.SetEnabled(engine && engine->entry.usesTransmitterSettings.load(std::memory_order_relaxed) != 0);
}

// A settings heading is open while the switch declared before it is on.
template <int32_t Switch>
void open_while_on(ParSet& set, Param& item, int, int) {
    // The switch has to stand earlier in the table, since its current value is read while the
    // heading is declared. The hook is used for the declaration only; rows that must follow the
    // switch later also carry enabledWhen(value_is<...>) for the same switch.
    item.SetEnabled(current_on(set, Switch));
}

// The quadrature mode belongs to the stored RDS settings, which keep the configured choice and
// the effective mode: the item starts from the configured choice and, in pass 4, hands a changed
// value back; the effective mode then follows it, except that a running codec encoder (whose
// stream carries the RDS without quadrature) keeps it off. An unchanged item writes nothing.
void quadrature_hook(ParSet& set, Param& item, int mode, int) {
    // Both the engine and its RDS settings may be missing; then the item keeps whatever value it
    // has and nothing is stored.
    Common* engine = set.GetEngine();
    RdsSettings* rds = engine ? engine->rdsSettings : nullptr;
    if (!rds) return;
    auto& flag = static_cast<PBool&>(item);
    if (mode == kWalkStore) {
        const int configured = get_current_bool_value(&item) ? 1 : 0;
        // The comparison is with the configured choice, not the effective one. With a codec
        // encoder running the effective mode is 0 while the configured one may be 1; comparing
        // with the effective mode would then report a change in every storing pass.
        if (configured == rds->GetQuadrature()) return;
        const bool codec = get_current_bool_value(set.GetParam(PARAM_QLX_Encoder_Enabled));
        // The first argument is the effective mode, the second the configured one. Switching the
        // item on while the codec encoder is enabled gives SetQuadrature(0, 1): the choice is
        // remembered but not used. With the encoder off the same action gives SetQuadrature(1, 1).
        rds->SetQuadrature(codec ? 0 : configured, configured);
    } else {
        // Reached for the declaration and the loading pass. The direction is from the stored
        // settings to the item here, the opposite of the storing branch above.
        flag.SetValue(rds->GetQuadrature() != 0);
    }
}
// The hook treats any mode other than the store as a load. A further pass added to this mask would
// overwrite the item from the stored settings, and a user's change not yet stored would be lost.
constexpr uint32_t kQuadratureModes =
    walk_mode_bit(kWalkDeclare) | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad);

// The second input's mode that puts the subcarrier programme on the second input.
constexpr int64_t kInput2ModeSca = 4;
// The SCA page is open while the second input carries the subcarrier programme; without the
// second input's mode item it starts closed.
void sca_page_declared(ParSet& set, Param& item, int, int) {
    // The mode item can be absent from the set, so the pointer is tested before its shown flag is
    // read. All three conditions must hold: the item exists, it is shown, and its value is the
    // subcarrier mode. A hidden mode item thus keeps the page closed even if its value is still 4.
    Param* mode = set.GetParam(PARAM_INPUT2_Mode);
    item.SetEnabled(mode && mode->shown[0].load(std::memory_order_relaxed) &&
                   current_int(set, PARAM_INPUT2_Mode) == kInput2ModeSca);
}

// The subcarrier page exists neither in PLM nor in VLK mode.
bool sca_exists(const StartupFlags& flags) { return !flags.plm && !flags.vlk; }

// The RF spectrum of the transmitter output, the analyser the collect loop feeds.
Param* make_rf(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // A Built row calls a maker like this one in place of the standard constructors. The source is
    // looked up once, when the item is made, and is null when there is no engine or no history.
    Common* engine = set.GetEngine();
    return new PRf(set.GetModel(), set.TextPool(), id,
        engine && engine->history ? engine->history->fmOutputRf : nullptr,
                   -1);
}
// The span handed to the multiplex display along with its ring; make_mpx is its only user.
constexpr int kMpxSpan = 62000;
// The multiplex spectrum of the transmitter output's ring.
Param* make_mpx(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // row_ring turns a missing engine or history into a null ring, so the item is still created
    // and the table keeps the same rows with or without an engine.
    return new PMpx(set.GetModel(), set.TextPool(), id, row_ring(set, history_ring<&History::fmOutputMpx>), kMpxSpan,
                    true);
}
Param* make_rds_status(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // The display receives the stored settings object itself rather than values from it, or null
    // when the engine or its RDS settings are missing.
    Common* engine = set.GetEngine();
    return new PRds(set.GetModel(), set.TextPool(), id, engine ? engine->rdsSettings : nullptr, 2);
}

// A heading whose settings are open while the switch declared before it is on.
template <int32_t Switch>
constexpr Row heading_open_while(int32_t id, const char* caption) {
    // The hook opens or closes the heading only at declaration. The table adds shownWhen and
    // enabledWhen to these headings for the passes, and both must name the same switch as the
    // template argument, or the heading would change its state after the first pass.
    return heading_row(id, caption).hook(open_while_on<Switch>, kDeclareOnly);
}


// A note that points to another page: a text display without a text of its own.
constexpr Row note(int32_t id, const char* label, uint32_t post = 0) {
    // The labels of notes end in a bar with nothing behind it: the caption stands before the bar,
    // and the value format, empty here, after it. Post flags such as kPostHidden let a note start
    // out of sight until a pass decides about it.
    return row_of(RowClass::TextDisplay, id, label).text("").post(post);
}

// The shared copy item shows beside the transmitter's clipping headings while the advanced
// clipper is off (its value, whatever its shown state).
void copy_item_without_clipper(ParSet& set, Param&, int, int) {
    // The hook is attached to a heading but changes the set's shared copy item, which is why its
    // item parameter has no name. Two headings carry it, the RF bandwidth one and the composite
    // clipping one. Both compute the same state, so it does not matter which runs last. A set
    // without a copy item is left alone.
    if (PCopy* copy = set.SharedCopy()) copy->SetVisible(!get_current_bool_value(set.GetParam(PARAM_LoudnessOn)));
}

// The legacy Tirvane mode counts as loaded on: a preset without its key keeps the legacy mode.
void tirvane_legacy_declared(ParSet&, Param& item, int, int) {
    // This sets the value that counts as loaded, not the current one. It has to happen at
    // declaration, before a preset is read, so that a key found in the preset can still replace
    // it.
    static_cast<PBool&>(item).SetLoadedValue(true);
}

// The note that composite clipping needs a high-rate output shows while FM is on and no such
// output exists (a forced composite counts as one).
void high_rate_note_declared(ParSet& set, Param& item, int, int) {
    // At declaration only the forced composite switch and the engine's planned FM output are known
    // to count as a high rate. The visibility pass decides again through high_rate_needed, which
    // outside VLK mode also accepts DsoCondition(1).
    const Common* engine = set.GetEngine();
    const bool highRate = current_on(set, PARAM_always_encode_for_high_sample_rate) ||
                          (engine && engine->entry.fmOutputOn.load(std::memory_order_relaxed) != 0);
    // Both halves are needed: with FM off the note would ask for an output that nobody wants, and
    // with a high-rate output it would be untrue.
    item.SetAvailable(!highRate && current_on(set, PARAM_FM_Enabled));
}


// ---- the RDS pages: initial values from the stored RDS settings ----

RdsSettings* rds_of(ParSet& set) {
    // The one way the code below reaches the stored RDS settings from a parameter set. The result
    // is null without an engine as well as with an engine that has no RDS settings, so one test
    // covers both cases.
    Common* engine = set.GetEngine();
    return engine ? engine->rdsSettings : nullptr;
}

// A text the stored settings hand out into a buffer of the given size.
template <class Getter>
std::string rds_text(const RdsSettings& rds, size_t size, Getter get) {
    // The buffer is one byte longer than the field and filled with zeros, so a getter that writes
    // all `size` characters without a terminator still leaves a terminated text. The getter must
    // not write more than size + 1 bytes.
    std::string text(size + 1, '\0');
    get(rds, text.data());
    // Cuts the text at its first zero byte or at `size`, whichever comes first. With a size of 8,
    // a stored "RADIO" gives a string of 5 characters and a full eight-character name gives 8;
    // without the cut the string would carry its padding zeros along.
    text.resize(strnlen(text.data(), size));
    return text;
}

// The texts the encoder sends now, cut to the item's capacity (an empty text when none).
void live_text_declared(ParSet& set, Param& item, int, int) {
    // Used at declaration and again in each pass, so the displays follow the encoder. The text
    // starts empty and is filled only if there are settings and the service concerned is on.
    RdsSettings* rds = rds_of(set);
    std::string text;
    if (rds) {
        // A fresh zeroed buffer for each call. The three limits used below, 8, 64 and 65, equal
        // the text lengths declared for the three rows, and none exceeds the buffer, so strnlen
        // stays inside it even when no zero byte is found.
        char live[kRdsLiveTextBytes] = {};
        // The getters require these two outputs, but the text is measured with strnlen instead,
        // and the change flag is ignored because the item is refreshed in any case.
        int length = 0, changed = 0;
        switch (item.id) {
            case OUTPUT_FM_RDS_PS:
                rds->GetLivePs(live, &length, &changed);
                text.assign(live, strnlen(live, 8));
                break;
            case OUTPUT_FM_RDS_RT:
                // With RadioText off the display goes empty and does not keep the last text that
                // was sent. The clock time below is treated the same way.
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
    // Runs also without settings and with a service switched off. That is what clears a text left
    // over from an earlier pass.
    static_cast<PString&>(item).SetFieldText(text.c_str(), false);
}

// Items that start from the stored RDS settings.
void rds_value_declared(ParSet& set, Param& item, int, int) {
    // The items keep their declared defaults when there are no stored settings.
    RdsSettings* rds = rds_of(set);
    if (!rds) return;
    const RdsSettings& r = *rds;
    // The stored flags are integers, so a nonzero value counts as on. The casts in these helpers
    // are unchecked: the class named for an identifier here must be the one its row declares.
    auto flag = [&item](int v) { static_cast<PBool&>(item).SetValue(v != 0); };
    auto text = [&item](const std::string& t) { static_cast<PString&>(item).SetValue(t.c_str()); };
    // rds_range_hook sends here the items of the range that need no special treatment at
    // declaration. Headings, buttons and items bound to an engine field arrive too and fall
    // through to the empty default.
    switch (item.id) {
        case OUTPUT_FM_RDS_PI: static_cast<PInt&>(item).SetValue(r.GetLivePi()); break;
        case PARAM_FM_RDS_PI: static_cast<PInt&>(item).SetValue(r.GetPi()); break;
        case NOSAVEPARAM_RdsPS:
            // The field size passed to rds_text must match the one the getter writes and the one
            // the item is declared with. Both sequences use kRdsSequenceField and the three free
            // texts kRdsTextField, here, in the rows and in kRdsTexts.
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
    // No value is set without settings; the row's own factory value then remains.
    RdsSettings* rds = rds_of(set);
    if (!rds) return;
    // Passing the NaN back in is deliberate: the setter replaces a timeout that is no number. The
    // line after it must read the getter again, since the value fetched before the call would
    // still be NaN.
    if (std::isnan(rds->GetTaTimeout())) rds->SetTaTimeout(0, rds->GetTaTimeout());
    static_cast<PFloat&>(item).SetValue(rds->GetTaTimeout());
}

// "Sending TA now" shows while the TA timeout counts down.
void ta_display_declared(ParSet& set, Param& item, int, int) {
    RdsSettings* rds = rds_of(set);
    // Without settings no countdown can run, so the indicator is not available. The passes repeat
    // this test, as the countdown ends without any item being changed.
    item.SetAvailable(rds && rds->IsTaTimeoutRunning());
}

// The programme types carry the North American names at 75 us pre-emphasis.
void pty_declared(ParSet& set, Param& item, int mode, int number) {
    // The value comes first, then the names. The row is declared with the European list, so only
    // the 75 us case needs another one here; the passes choose between both lists because the time
    // may change in either direction.
    rds_value_declared(set, item, mode, number);
    if (current_int(set, PARAM_FM_PreemphasisTime) == 1)
        static_cast<PEnum&>(item).SetOptions(option_list(kRbdsProgrammeTypes).options);
}

// The programme item number of the PIN items; -1 with the switch off.
constexpr int pin_code(bool on, int day, int hour, int minute) {
    // The minus one tells SetPin that no number is to be sent, and cannot be mistaken for a packed
    // number, as those are not negative.
    return on ? rds_programme_item_number(day, hour, minute) : -1;
}
// Called for the minute item, the last of the four PIN items, so that the switch, the day and the
// hour are already up to date when the number is put together.
void pin_declared(ParSet& set, Param& item, int, int) {
    // The minute item is asked first and the other three in the loop. As |= does not stop at the
    // first change, all of them are asked, and changing day and hour together still leads to one
    // SetPin call instead of two.
    bool changed = item.TakeChanged(30);
    for (int32_t id : {PARAM_FM_RDS_PIN_ON, PARAM_FM_RDS_PIN_DAY, PARAM_FM_RDS_PIN_HOUR})
        if (Param* p = set.FindDeclared(id)) changed |= p->TakeChanged(30);
    // The change flags are taken before the settings are tested, so a change made while there are
    // none does not lead to a send from here later.
    RdsSettings* rds = rds_of(set);
    if (!changed || !rds) return;
    // The four values are packed anew from the items on each change. With the switch off, pin_code
    // gives -1 whatever the day, hour and minute are.
    rds->SetPin(pin_code(current_on(set, PARAM_FM_RDS_PIN_ON), static_cast<int>(current_int(set, PARAM_FM_RDS_PIN_DAY)),
                         static_cast<int>(current_int(set, PARAM_FM_RDS_PIN_HOUR)),
                         static_cast<int>(get_current_int_value(&item))),
                0);
}
// Checks the packing at compile time. Day 31 in the top five bits gives 0xF800, hour 23 in the
// next five gives 0x05C0 and minute 59 in the low six gives 0x003B; together they make 0xFDFB. The
// second half proves that a switched-off PIN ignores its fields.
static_assert(pin_code(true, 31, 23, 59) == 0xFDFB && pin_code(false, 5, 5, 5) == -1);

// A switch that is never offered (its row is kept for files of other builds).
constexpr bool never(const BuildContext&, int, int) { return false; }

// ---- alternative frequencies ----

constexpr int kAfMethodMultiple = 2;  // method B with multiple lists
// Bounds the loops and the identifier run of method A. The identifiers kAfEntryA1 to kAfEntryA1 +
// 24 must stay reserved for these entries, because in_run recognises them by range alone.
constexpr int kAfEntriesA = 25;
constexpr int32_t kAfEntryA1 = PARAM_FM_RDS_AltFreq1;  // method-A entry j has this identifier + j
// From 87.5 to 107.9 are 204 steps, hence 205 channels with both ends counted. Channel n stands
// for 87.5 + n / 10 MHz, so channel 0 is 87.5 and channel 204 is 107.9.
constexpr int kAfChannels = 205;     // 87.5 to 107.9 MHz in 0.1 MHz steps
constexpr int kAfGridColumns = 16;

// Without stored settings the answer is 0, which is method A, so the method-A entries are the ones
// treated as active in that case.
int af_method(ParSet& set) {
    const RdsSettings* rds = rds_of(set);
    return rds ? rds->GetAfMethod() : 0;
}

// Method-A entries: only the first starts enabled, and only with method A; at 75 us the
// medium-wave codes follow the North American 10 kHz raster.
void af_entry_declared(ParSet& set, Param& item, int, int number) {
    // The number passed by the walk counts from 1, unlike the index j of af_entry_work, which
    // counts from 0. How many entries are really open is settled by the passes, once the values of
    // all of them are known.
    item.SetEnabled(number == 1 && af_method(set) == 0);
    const bool america = current_int(set, PARAM_FM_PreemphasisTime) == 1;
    static_cast<PEnum&>(item).SetOptions(option_list(america ? kAfCodesAmerica : kAfCodesEurope).options);
}

// The method-B channel switches, column by column of a 16-column grid: column c holds the
// channels c, c + 16, ... (13 of them in columns 0 to 12, 12 in columns 13 to 15).
constexpr std::array<int32_t, kAfChannels> af_grid_ids(int32_t first) {
    // The bound of the inner loop gives the column its length: column 12 runs 12, 28, up to 204,
    // which is 13 channels, and column 13 runs 13, 29, up to 189, which is 12. In all 13 x 13 + 3
    // x 12 = 205. Since the function is evaluated at compile time, ids.at turns an overrun into a
    // compile error.
    std::array<int32_t, kAfChannels> ids{};
    size_t m = 0;
    for (int c = 0; c < kAfGridColumns; ++c)
        for (int n = c; n < (c <= 12 ? 208 + c : 192 + c); n += kAfGridColumns) ids.at(m++) = first + n;
    return ids;
}
// The order of the identifiers decides only the order in which the items are declared. The channel
// belonging to a switch is found from its identifier minus the first one, so another grid shape
// would change neither the keys nor the stored flags.
constexpr auto kAfSameIds = af_grid_ids(PARAM_RDS_AFB_SAME_875);
constexpr auto kAfLocalIds = af_grid_ids(PARAM_RDS_AFB_LOCAL_875);
// The second item is one grid row further, channel 16, and the last one is the end of column 15:
// 15 + 11 x 16 = 191. A loop bound that is off by one breaks this check.
static_assert(kAfSameIds[1] == PARAM_RDS_AFB_SAME_875 + 16 && kAfSameIds[kAfChannels - 1] == PARAM_RDS_AFB_SAME_875 + 191);

// Gives the first identifier of the run for a list. Both runs are kAfChannels long and use the
// same channel numbering, which lets the maker and the hook share one body.
constexpr int32_t af_first_id(int list) { return list == 0 ? PARAM_RDS_AFB_SAME_875 : PARAM_RDS_AFB_LOCAL_875; }

// A channel switch of list 0 (same programme) or 1 (regional variants): its key, name and label
// carry the channel's frequency; it starts from the stored flag.
template <int List>
Param* make_af_flag(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group, const ParamNames&) {
    // The channel comes from the identifier, not from the position in the repeat, because the
    // identifiers arrive in grid order.
    const int n = id - af_first_id(List);
    // The frequency in tenths of a MHz. Channel 33 gives 908, so its key is AFBS908 or AFBL908 and
    // its name ends in 90.8. Keys are built from this integer and contain no decimal point; the
    // float is used for the visible texts only.
    const int32_t code = 875 + n;
    const float mhz = static_cast<float>(code) / 10.0f;
    // The key record and the label record belong to the set and are shared by its items. They must
    // be filled for this switch before the constructor below reads them, or it would get the texts
    // of an item made earlier.
    make_param_key(set.keyRecord, set.FormatText(List == 0 ? "AFBS%d" : "AFBL%d", &code), nullptr);
    ParamNames names;
    make_param_names(names, set.FormatFloat(List == 0 ? "AF same %.1f" : "AF local %.1f", &mhz), nullptr);
    // The doubled percent sign survives the first formatting as a single one: channel 33 gives
    // "90.8|%s", and the remaining placeholder is for the switch's value.
    make_param_labels_cleared(set.labelsRecord, set.FormatFloat("%.1f|%%s", &mhz));
    const RdsSettings* rds = rds_of(set);
    // Without stored settings the switch starts off. Later the storing pass writes only
    // differences, so starting from the stored flag avoids a write for each of the 205 channels.
    return new PBool(set.GetModel(), set.TextPool(), id, rds && rds->GetAfBFlag(List, n) != 0, row.payload.style,
                     set.keyRecord, group, names, set.labelsRecord, row.payload.flag);
}
// Texts of the stored settings for items k: the multiple list k's part, EON entry k's PS and AF.
template <int Part>
std::string af_list_text(const Common& c, int k) {
    // k is the multiple list, 0 to 4, and Part the text within it: 0 main, 1 same programme, 2
    // regional. The same part numbers are the row order of kAfListRows, which the hook relies on
    // when it calls the setter.
    if (!c.rdsSettings) return {};
    return rds_text(*c.rdsSettings, kRdsAfBTextField,
                    [k](const RdsSettings& r, char* out) { r.GetAfBListText(k, Part, out); });
}
// Reads the eight-character name of entry k. The length 8 appears again in the item's payload and
// in eon_item_work, and the three must agree.
std::string eon_ps_text(const Common& c, int k) {
    if (!c.rdsSettings) return {};
    return rds_text(*c.rdsSettings, 8, [k](const RdsSettings& r, char* out) { r.GetEonPs(k, out); });
}
// The frequency text of an entry has its own capacity, which is not that of the method-B list
// texts, so the two readers are not interchangeable.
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
    // The set's Clear, Move and SetUsed operations get from this table which items make up an
    // entry. It has to be filled before the manager exists, since the manager's callbacks lead to
    // those operations. An item added to kEonEntryItems is picked up here without further work.
    set.eonEntries.baseIds.assign(std::begin(kEonEntryItems), std::end(kEonEntryItems));
    set.eonEntries.onOffBaseId = PARAM_UECP_EonOn_S000;
    const Common* engine = set.GetEngine();
    const auto lowest = static_cast<int64_t>(row.payload.minimum), highest = static_cast<int64_t>(row.payload.maximum);
    // A count outside the row's limits is pulled back to them. The row allows 1 to 9, so a stored
    // 0 becomes 1 and a 12 becomes 9; without an engine the count starts at the lowest value.
    const int64_t active = std::clamp<int64_t>(engine ? engine->rdsCodes.eonActive : lowest, lowest, highest);
    // The callbacks capture the set by pointer and are kept by the manager, so the set must live
    // at least as long as this item.
    ParSet* s = &set;
    return new PListManager(
        set.GetModel(), set.TextPool(), id, 0, static_cast<int32_t>(lowest), static_cast<int32_t>(highest),
        static_cast<int32_t>(row.payload.resolution), static_cast<int32_t>(active), set.keyRecord, group, longNames,
        "Enhanced other networks (EON)|", [s](int i) { s->ClearEonEntry(i); },
        [s](int from, int to) { s->MoveEonEntry(from, to); }, [s](int i, bool used) { s->SetEonEntryUsed(i, used); });
}

// After the last item of an entry: an entry the user changed counts as in use.
void eon_entry_declared(ParSet& set, Param&, int, int number) {
    // The walk numbers entries from 1, the identifiers and the manager from 0.
    const int entry = number - 1;
    bool changed = false;
    // The loop goes through all thirteen items of the entry without stopping at the first change,
    // so several edits in one entry are handled together. Items not declared yet, or not at all,
    // are skipped.
    for (int32_t first : kEonEntryItems)
        if (Param* p = set.FindDeclared(first + entry)) changed |= p->TakeChanged(30);
    // The manager stands before the entries in the table, so it is normally found. The dynamic
    // cast gives null both when the item is absent and when it is of another class, and the edit
    // then leaves the count as it is.
    auto* manager = dynamic_cast<PListManager*>(set.FindDeclared(PARAM_LISTMANAGER_EON));
    if (changed && manager) manager->EnsureItem(entry);
}

// ---- remote control and monitoring ----

// The remote inputs after the first have identifiers of their own runs.
constexpr int32_t kUecpEnable1 = 6344, kUecpMode1 = 6353, kUecpTransport1 = 6362, kUecpPort1 = 6371,
                  kUecpTextProtection0 = 8783;
// Indexed by slot like the other remote input tables: the first identifier is separate and the
// next three form a run of their own, so a slot cannot be computed by a simple subtraction.
constexpr int32_t kUecpCountIds[] = {NOSAVEPARAM_UECP_COUNT, 11420, 11421, 11422};

void partial_save_declared(ParSet&, Param& item, int, int) { item.SetSkippedInPartialSave(false); }

// The group counters: group type g of the m-th counter, a 4 x 4 grid filled column by column.
constexpr int kRdsGroupTypes = 16;
// The visible length of a counter text. It is also the declared text length of the counter rows,
// so the text cut in rds_group_count_text fits the item.
constexpr int kGroupCountText = 30;
// The m-th item gets type m / 4 + 4 * (m % 4). Items 0 to 3 are the types 0, 4, 8 and 12 and form
// the first grid row, items 4 to 7 are 1, 5, 9 and 13; read downwards, the first column therefore
// shows 0, 1, 2, 3.
constexpr std::array<int32_t, kRdsGroupTypes> group_counter_ids(int32_t first) {
    std::array<int32_t, kRdsGroupTypes> ids{};
    for (int m = 0; m < kRdsGroupTypes; ++m) ids.at(static_cast<size_t>(m)) = first + m / 4 + 4 * (m % 4);
    return ids;
}
// Both versions use the same layout, so a type sits at the same place in either grid. The pointers
// given to the rows refer to these arrays, which have static lifetime.
constexpr auto kGroupCountIdsA = group_counter_ids(NOSAVEPARAM_RDS_COUNT_0A);
constexpr auto kGroupCountIdsB = group_counter_ids(NOSAVEPARAM_RDS_COUNT_0B);

}  // namespace

// "0" without groups, else the count and its share of all groups sent (at most 30 characters).
std::string rds_group_count_text(int64_t count, int64_t total) {
    // A group type never sent shows a plain zero without a share. A negative count is treated the
    // same way.
    if (count <= 0) return "0";
    // Keeps the division below defined if a caller passes a positive count together with a total
    // of zero.
    if (total < 1) total = 1;
    char text[96];
    // The conversion to float comes before the multiplication, so a large count cannot overflow an
    // integer. For 25 groups out of 200 the share is 12.5 and the text reads "25 (12.5 %)".
    const float share = static_cast<float>(count) * 100.0f / static_cast<float>(total);
    std::snprintf(text, sizeof text, "%lld (%.1f %%)", static_cast<long long>(count), static_cast<double>(share));
    // Cuts an overlong text to 30 characters. The write lies inside the 96-byte buffer, and for a
    // shorter text it falls behind the terminator that is already there, where it changes nothing.
    text[kGroupCountText] = '\0';
    return text;
}

namespace {

// A group counter of version 0 (A) or 1 (B), from the encoder's counts.
template <int Version>
Param* make_group_counter(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    // The group type comes from the identifier, so the grid order of the items does not disturb
    // the pairing of label and count.
    const int32_t g = id - (Version == 0 ? NOSAVEPARAM_RDS_COUNT_0A : NOSAVEPARAM_RDS_COUNT_0B);
    int64_t total = 0, count = 0;
    // The total covers both versions, so the 32 shares refer to the same sum and together make
    // about 100 percent. Without settings both numbers stay 0 and the text is "0".
    if (const RdsSettings* rds = rds_of(set)) {
        for (int v = 0; v < 2; ++v)
            for (int t = 0; t < kRdsGroupTypes; ++t) total += static_cast<int64_t>(rds->GetGroupCount(t, v));
        count = static_cast<int64_t>(rds->GetGroupCount(g, Version));
    }
    // The label is formatted twice: here the group type goes in, giving for example "14A|%s", and
    // the placeholder left over takes the count text later. The width of 2 keeps one-digit and
    // two-digit types aligned.
    make_param_labels_cleared(set.labelsRecord, set.FormatText(Version == 0 ? "%2dA|%%s" : "%2dB|%%s", &g));
    return new PDisplayText(set.GetModel(), set.TextPool(), id, row.payload.textType, row.payload.textLength,
                            rds_group_count_text(count, total).c_str(), set.labelsRecord);
}

// ---- AM and HD ----

// The asymmetry headroom is open while asymmetry is on.
void am_headroom_declared(ParSet& set, Param& item, int, int) {
    // Decides the state at declaration only; in the passes the row's enabledWhen looks at the same
    // switch.
    item.SetEnabled(current_on(set, PARAM_AM_AsymmetryEnabled));
}

// The note that no HD or normal signal is produced; the passes decide later whether it applies.
void no_hd_note_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(!set.FmAmCondition(kWalkDeclare)); }

// The RDS item range: every item from the current-data heading to the counter reset button does
// its work in the declaration and in every pass through one hook, shows by one pass-3 condition and
// needs the level of rds_required_level in rights category 16 (below).
void rds_range_hook(ParSet& set, Param& item, int mode, int number);
// These two functions are declared ahead of their bodies because of a circle: rds_row needs their
// addresses to build the row tables, while the bodies search kAfListRows, which is itself built
// with rds_row.
bool rds_range_shown(ParSet& set, Param& item);
// Pass 2: the level a view's user needs for an item of the range.
constexpr int32_t rds_required_level(int32_t id) {
    // Levels are assigned by identifier, not in the row, so the whole scheme of the range can be
    // seen in one place. An item without a case gets level 0, the lowest used here; a new item
    // that needs a higher level must be listed.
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
        // The items for the address filters and for the behaviour on a closed connection need
        // level 3. The live PI code shares this level, while the other live displays are in the
        // group above.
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
        // The slow-labelling codes, the programme item number and the group sequence switch need
        // level 2. A switch and the value item it opens are kept at the same level for ECC,
        // language, EWS and PIN.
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
// The rights category stamped on each row that passes through rds_row; the levels above are levels
// within this category.
constexpr int32_t kRdsRights = 16;
// Assigns these five properties after the row was built, so a shownWhen or hook given inside the
// parentheses is overwritten. Special behaviour of an RDS item belongs in rds_range_shown or
// rds_range_hook. Makers, fields, texts and post flags of the row are kept.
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
    rds_row(text_row(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_MAIN_0, "FmRABM%d", "RDS AF B Multiple %d Main", "Main|%s")
            .textLength(kRdsAfBTextField).text("").readText(af_list_text<0>).fixedLabels().textBase(0).nameShift(1)),
    rds_row(text_row(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_SAME_0, "FmRABS%d", "RDS AF B Multiple %d Same", "Same|%s")
            .textLength(kRdsAfBTextField).text("").readText(af_list_text<1>).fixedLabels().textBase(0).nameShift(1)
            .web(250)),
    rds_row(text_row(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_REGIONAL_0, "FmRABR%d", "RDS AF B Multiple %d Regional", "Regional|%s")
            .textLength(kRdsAfBTextField).text("").readText(af_list_text<2>).fixedLabels().textBase(0).nameShift(1)
            .web(250)),
};
// Bounds the three identifier runs, one for each part. The hook and the visibility condition use
// it with in_run, so five consecutive identifiers must be free from each of the three first ones.
constexpr int kAfLists = 5;
constexpr RowFamily kAfListFamily = row_family(kAfListRows, kAfLists);

// One EON entry, numbered from 0 in its keys and names.
constexpr SectionRow eon_row(RowClass cls, int32_t id, const char* key, const char* name, const char* label) {
    // The common shape of an entry's rows: a value read from the stored settings through a
    // function, numbering from 0, and the same label for each entry. The row's lambda then
    // supplies the reader and, where the class needs it, the payload.
    return item_row(cls, id, key, name, label).flag(false).init(InitSource::Read).fixedLabels().textBase(0);
}
constexpr SectionRow kEonRows[] = {
    // The list manager keeps at least its first entry in use and switches that entry's Enable on
    // whenever it applies its count: entry 0 starts enabled, so that a reset to factory settles.
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_UECP_EonOn_S000, "EON%03d", "EON Enable %3d", "Enable|%s"),
           [](SectionRow& r) {
               // k is the entry, counted from 0. Entry 0 reads as on whether or not the stored
               // settings say so or even exist; entries 1 to 8 need a stored flag that is on.
               r.initRead = [](Common& c, int k) -> double {
                   return k < kEonEntriesAlwaysUsed || (c.rdsSettings && c.rdsSettings->GetEonEnabled(k)) ? 1.0 : 0.0;
               };
           })),
    rds_row(as_row(eon_row(RowClass::Enum, PARAM_UECP_EonPsnSelection_S000, "UEEP%03d", "PSN %3d", "PSN|%s"),
           [](SectionRow& r) {
               // Assigning the payload as a whole resets the fields not named here to their
               // defaults, including those eon_row has set. A field needed from there must be
               // written into the braces. The same holds for the other entry rows that assign a
               // payload.
               r.payload = {.resolution = 260, .optionList = kEonPsnNumbers};
               // Numeric starting values travel as double whatever the item's class is, so the
               // integer from the getter is converted here. Without stored settings the value is
               // 0.
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPsn(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::Hex, PARAM_UECP_EonPsnPi_S000, "EONPi%03d", "EON PI %3d", "PI|%X"),
           [](SectionRow& r) {
               // Four hexadecimal digits cover the 16 bits of a PI code. The PIN and linkage rows
               // below use the same width for their 16-bit values.
               r.payload = {.digits = 4};
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPi(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::String, PARAM_UECP_EonPsnPs_S000, "EONPs%03d", "EON PS %3d", "PS|%s"),
           [](SectionRow& r) {
               r.payload = {.textLength = 8, .text = ""};
               // Text items start from a text reader rather than from the numeric one. The reader
               // is the same size as the payload's eight characters.
               r.initTextRead = eon_ps_text;
           })),
    rds_row(as_row(eon_row(RowClass::Enum, PARAM_UECP_EonPsnPty_S000, "EONPt%03d", "EON PTY %3d", "PTY|%s"),
           [](SectionRow& r) {
               // Thirty-two options match the five-bit programme type. The entries keep this list
               // in the passes: only the main PTY item changes its names with the pre-emphasis
               // time.
               r.payload = {.resolution = 64, .optionCount = 32, .optionList = kRdsProgrammeTypes};
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPty(k)) : 0.0; };
           })),
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_PSN_SendPIN_S000, "EONPO%03d", "EON PIN on %3d", "Send PIN|%s"),
           [](SectionRow& r) {
               // The second label is a shorter alternative. eon_row accepts a single label, so it
               // is added to the finished row here.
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
               // The switch and the code it releases are stored separately, so the linkage value
               // survives while sending it is off.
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
               // The capacity is the same constant that eon_af_text and the text synchronisation
               // use. A larger item would accept characters that are neither stored nor compared.
               r.payload = {.textLength = kRdsEonAfField, .text = ""};
               r.initTextRead = eon_af_text;
           })),
    rds_row(as_row(eon_row(RowClass::Bool, PARAM_PSN_SendBurst14B_S000, "EON14%03d", "EON 14B burst on %3d", "14B burst|%s"),
           [](SectionRow& r) {
               r.initRead = [](Common& c,
                   [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEon14bBurstOn(k)) : 0.0; };
           })),
};
// Each row needs its place in kEonEntryItems and the other way round. The check covers only the
// count; the order matters at the end, because the hook takes the last element of that table as
// the signal that all items of the entry have been visited.
static_assert(std::size(kEonRows) == std::size(kEonEntryItems));
// Nine repetitions of the thirteen rows. Entry j uses each first identifier plus j, so the first
// identifiers must lie at least nine apart, or in_run would assign an item to the wrong row.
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
    // The extra byte holds the terminator that sync_text writes at position `length`, so no text
    // synchronised through this buffer may be longer than kRdsTextField. The next call on the same
    // thread hands out the same memory, so the contents are valid only until then.
    static thread_local std::array<char, kRdsTextField + 1> scratch;
    return scratch.data();
}
// A second buffer of the same size: the item's own text, compared with the stored one.
char* item_scratch() {
    // It must not be merged with rds_scratch: sync_text holds the stored text and the item's text
    // at the same moment, and in one buffer they would always compare equal.
    static thread_local std::array<char, kRdsTextField + 1> scratch;
    return scratch.data();
}
// Whether two texts differ in their first n characters.
bool texts_differ(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) != 0; }

// The regional option lists at 75 us pre-emphasis.
bool rbds_mode(ParSet& set) { return current_int(set, PARAM_FM_PreemphasisTime) == 1; }

// Sets a switch, list or integer item to v (for the item's class).
void set_item_int(Param& item, int64_t v) {
    // The cast is chosen by the item's runtime type code. All types other than switch and list are
    // taken for integers, which covers the hexadecimal, decimal and list manager items passed in
    // here. Float and text items must not be passed.
    switch (item.typeCode) {
        case TYPE_BOOL: static_cast<PBool&>(item).SetValue(v != 0); break;
        case TYPE_ENUM: static_cast<PEnum&>(item).SetValue(static_cast<int32_t>(v)); break;
        default: static_cast<PInt&>(item).SetValue(v); break;
    }
}
// The settings' getters and setters work with int, so the item's value is brought to that type
// once, here, before it is compared.
int item_int(Param& item) { return static_cast<int>(get_current_int_value(&item)); }

// A stored scalar of the RDS settings and its setter (remote false).
struct RdsScalar {
    // One row describes how an item and its stored value belong together. The getter is a member
    // pointer since all of them look alike; the setter is a plain function because the setters
    // differ in their parameters, and a small lambda hides that difference.
    int32_t id;
    int (RdsSettings::*get)() const;
    void (*put)(RdsSettings&, int);
};
// TP, TA and the TA timeout are missing on purpose: the first two are sent together and the
// timeout is a float, so rds_range_hook handles them itself. An item listed here is synchronised
// in passes 4 and 5 without any further code.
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
    // The length is the number of characters compared and stored. It must not exceed
    // kRdsTextField, the size of the two scratch buffers.
    int32_t id;
    size_t length;
    void (RdsSettings::*get)(char*) const;
    void (*put)(RdsSettings&, const char*);
};
// The three free texts share one capacity and the two group sequences another. The zeros in the
// setters mark the text as coming from the settings rather than from a remote command.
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
    // The stored text is fetched whatever the mode is, although only passes 4 and 5 use it; in
    // other modes the call has no effect on the item or the settings.
    char* stored = rds_scratch();
    get(stored);
    // Ends the text at the item's capacity, also when the getter filled the field completely.
    stored[length] = '\0';
    auto& text = static_cast<PString&>(item);
    if (mode == kWalkStore) {
        char* current = item_scratch();
        // The size passed is the buffer size with the terminator, one more than the number of
        // characters compared.
        text.CopyCurrent(current, length + 1);
        // Without this test each storing pass would send the text again and push a text received
        // from a remote command off the air, although nobody had touched the item.
        if (texts_differ(current, stored, length)) put(current);
    } else if (mode == kWalkLoad) {
        text.SetValue(stored);
    }
}
// The same for a scalar.
template <class Get, class Put>
void sync_scalar(Param& item, int mode, Get get, Put put) {
    // For example, with 10 in the item and 10 stored, nothing is sent; after the user picks 11,
    // put(11) is called once, and the next pass finds both equal again. The other direction, in
    // the loading pass, needs no comparison.
    if (mode == kWalkStore) {
        const int v = item_int(item);
        if (v != get()) put(v);
    } else if (mode == kWalkLoad) {
        set_item_int(item, get());
    }
}

// The slow-labelling pair of a value item: its switch and its group variant.
struct SlowCode {
    // Two identifiers are needed because the code to send depends on both items: the value while
    // the switch is on, and -1 while it is off.
    int32_t on, value;
    int variant;
};
// The variants 0, 3 and 7 are the positions of the country code, the language code and the
// emergency warning value in the RDS slow-labelling group.
constexpr SlowCode kSlowCodes[] = {{PARAM_FM_RDS_ECC_ON, PARAM_FM_RDS_ECC, 0},
                                   {PARAM_FM_RDS_LAN_ON, PARAM_FM_RDS_LAN, 3},
                                   {PARAM_FM_RDS_EWS_ON, PARAM_FM_RDS_EWS, 7}};
// After the pair's value item: a change of either item sends the code (or -1 with the switch off).
void slow_code_reaction(ParSet& set, Param& item, const SlowCode& code) {
    Param* on = set.GetParam(code.on);
    // The single bar is deliberate: with a double one, a change of the switch would leave the
    // value item unasked. The double ampersand guards only against a switch item that does not
    // exist.
    const bool changed = (on && on->TakeChanged(30)) | item.TakeChanged(30);
    RdsSettings* rds = rds_of(set);
    if (!changed || !rds) return;
    // Switching ECC off sends -1 for variant 0, and switching it on again sends the value still
    // held by the item. The value item must follow its switch in the table, so that the switch
    // already has its new state here.
    rds->SetSlowLabellingCode(code.variant, current_on(set, code.on) ? item_int(item) : -1);
}

// The highest method-A entry with a frequency chosen, -1 when none is.
int last_af_entry(ParSet& set) {
    // An entry counts as filled from value 0 on; a negative value means no frequency. Gaps are
    // allowed: with entries 0 and 3 filled the result is 3, not 1, so an entry behind a gap stays
    // within reach.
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
    // Taken when the walk reaches entry 0 and kept for the other 24 calls, so a pass must visit
    // the entries in order from the first. Counting anew at each entry would mix old values with
    // those the loading pass has already replaced.
    if (j == 0) last = last_af_entry(set);
    // Loading precedes the choice of options and the enabling, so both are applied to an item that
    // already holds its new value.
    if (mode == kWalkLoad && rds) set_item_int(item, rds->GetAfEntryA(j));
    // With entries 0 to 2 filled, last is 2 and entries 0 to 3 are open. With none filled, last is
    // -1 and only entry 0 is open. Under another method, or without settings, all of them are
    // closed.
    item.SetEnabled(rds && rds->GetAfMethod() == 0 && j <= last + 1);
    // Chosen in each pass because the pre-emphasis time can change while the page exists.
    static_cast<PEnum&>(item).SetOptions(option_list(rbds_mode(set) ? kAfCodesAmerica : kAfCodesEurope).options);
    if (mode == kWalkStore && rds) {
        const int v = item_int(item);
        // Only the entry that differs is written, so editing one frequency does not send the other
        // 24 again.
        if (v != rds->GetAfEntryA(j)) rds->SetAfEntryA(j, v, 0);
    }
}

// The group counters: the same total for all 32 displays.
void group_counter_work(ParSet& set, Param& item, int version, int g) {
    // Each display computes the total for itself, because the items are visited one at a time and
    // no state is kept between them. A count that rises during the pass can make neighbouring
    // displays refer to slightly different totals.
    const RdsSettings* rds = rds_of(set);
    int64_t total = 0, count = 0;
    if (rds) {
        for (int v = 0; v < 2; ++v)
            for (int t = 0; t < kRdsGroupTypes; ++t) total += static_cast<int64_t>(rds->GetGroupCount(t, v));
        count = static_cast<int64_t>(rds->GetGroupCount(g, version));
    }
    // Without settings both numbers are 0 and the display shows "0" instead of an old value.
    static_cast<PDisplayText&>(item).SetValue(rds_group_count_text(count, total).c_str());
}

// EON entry j's item `which` (its place in kEonEntryItems).
void eon_item_work(ParSet& set, Param& item, int mode, int j, int which) {
    RdsSettings* rds = rds_of(set);
    // The other passes have nothing to do for an entry's values: the starting values come from the
    // rows' readers, and visibility is decided by rds_range_shown.
    if (!rds || (mode != kWalkStore && mode != kWalkLoad)) return;
    RdsSettings& r = *rds;
    // Binds the entry number to an indexed getter, so that the general sync_scalar, which knows
    // nothing of entries, can be used. The put function passed in must write the same entry j.
    auto scalar = [&](int (RdsSettings::*get)(int) const, auto put) {
        sync_scalar(item, mode, [&] { return (r.*get)(j); }, [&](int v) { put(v); });
    };
    // The switch is over the first entry's identifiers, taken from the table by `which`. One case
    // thus serves all nine entries, and j selects the entry within it.
    switch (kEonEntryItems[which]) {
        case PARAM_UECP_EonOn_S000: scalar(&RdsSettings::GetEonEnabled, [&](int v) { r.SetEonEnabled(j, v); }); break;
        case PARAM_UECP_EonPsnSelection_S000:
            scalar(&RdsSettings::GetEonPsn, [&](int v) { r.SetEonPsn(j, v, 0); });
            break;
        case PARAM_UECP_EonPsnPi_S000: scalar(&RdsSettings::GetEonPi, [&](int v) { r.SetEonPi(j, v); }); break;
        case PARAM_UECP_EonPsnPs_S000:
            // Compares eight characters, the capacity declared for the item. A difference behind
            // them could not be seen and would not be sent.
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
            // Longer than the name and therefore with its own field length, which must still fit
            // the shared scratch buffers.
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
    // An item opens if either of two switches is on: `before` is the filter one step earlier,
    // `own` the filter the item belongs to. In the rows of the filter switches, `own` is the item
    // itself.
    int32_t id, before, own;
};
// The filters open one after the other: switching filter 0 on opens filter 1, and so on. A filter
// that is on stays open after the one before it is switched off, so it can still be switched off
// itself. Filter 0 of either kind has no row and depends on nothing here.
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

// Sorts the item by identifier and does its work at the first match. Repeated items come first,
// then those that act alike in the declaration and the passes, then the starting values, and last
// the storing and loading through the tables. The order matters: the early groups must return
// before the declaration branch, whose default would treat them as simple values. Items that match
// nothing, such as headings, pass through untouched.
void rds_range_hook(ParSet& set, Param& item, int mode, int number) {
    const int32_t id = item.id;
    RdsSettings* rds = rds_of(set);
    Common* engine = set.GetEngine();
    const bool declare = mode == kWalkDeclare;

    // j counts from 0 and comes from the identifier, while number comes from the walk and counts
    // from 1. Each is handed to the function that expects it.
    if (int j = in_run(id, kAfEntryA1, kAfEntriesA); j >= 0) {
        if (declare) af_entry_declared(set, item, mode, number);
        else af_entry_work(set, item, mode, j);
        return;
    }
    for (int list = 0; list < 2; ++list) {
        // Both runs are tested, since an identifier belongs to at most one of them. After a match
        // the function returns at the end of the loop body, in whatever mode it was called.
        if (in_run(id, af_first_id(list), kAfChannels) < 0) continue;
        const int n = id - af_first_id(list);
        // Only a flag that differs goes to the stored settings (and on to the encoder).
        if (declare) {
            // At declaration the item's flag is handed over without a comparison; the test for a
            // difference belongs to pass 4.
            if (rds) rds->SetAfBFlag(list, n, get_current_bool_value(&item) ? 1 : 0, 0);
        } else if (rds && mode == kWalkStore) {
            // The value is reduced to 1 or 0 so that the comparison with the stored flag is one
            // between like values.
            const int v = get_current_bool_value(&item) ? 1 : 0;
            if (v != rds->GetAfBFlag(list, n)) rds->SetAfBFlag(list, n, v, 0);
        } else if (rds && mode == kWalkLoad) {
            set_item_int(item, rds->GetAfBFlag(list, n));
        }
        return;
    }
    // The loop index is both the row in kAfListRows and the part number of the setter, so these
    // rows must stay in the order main, same programme, regional.
    for (int part = 0; part < 3; ++part) {
        const int32_t first = kAfListRows[part].id;
        if (int j = in_run(id, first, kAfLists); j >= 0) {
            // Evaluated in each mode, so the texts close as soon as another method has been
            // stored. Without settings they are closed.
            item.SetEnabled(rds && rds->GetAfMethod() == kAfMethodMultiple);
            // At declaration the row's own text reader has already filled the item, and there is
            // nothing to compare.
            if (rds && !declare)
                sync_text(item, mode, kRdsAfBTextField, [&](char* out) { rds->GetAfBListText(j, part, out); },
                          [&](const char* t) { rds->SetAfBListText(j, part, t); });
            return;
        }
    }
    for (int which = 0; which < static_cast<int>(std::size(kEonEntryItems)); ++which) {
        // Finds both the kind of item and its entry: an identifier two above the first PS
        // identifier gives that kind and j = 2, the third entry.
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
            // The maker has already written the text at declaration, so only the passes need to
            // refresh it.
            if (!declare) group_counter_work(set, item, version, g);
            return;
        }
    }
    for (int s = 0; s < kUecpServerSlots; ++s) {
        if (id == kUecpConnectedIds[s]) {
            // A display, so the item follows the engine in each mode and nothing is stored.
            // Without an engine it shows unconnected.
            set_item_int(item, engine && engine->uecp.connected[s] != 0);
            return;
        }
        if (id == kUecpCountIds[s]) {
            // Unlike the connection state, the packet count is left as it is when there is no
            // engine.
            if (engine) set_item_int(item, engine->uecp.packetCount[s]);
            return;
        }
    }
    // Reached in the declaration too, so a code changed by then is sent at once. The switches
    // ECC_ON, LAN_ON and EWS_ON are not matched here; their changes are noticed when the value
    // item behind them is visited.
    for (const SlowCode& code : kSlowCodes)
        if (id == code.value) return slow_code_reaction(set, item, code);
    // Needs neither the engine nor the stored settings: the state depends only on two switches of
    // the set.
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
            // These four get their starting value from the reader in their row, so the hook leaves
            // them alone.
            case PARAM_FM_RDS_AFAB:
            case PARAM_FM_RDS_AFB_TUNINGFREQ:
            case PARAM_UECP_EonPsnSelection_on:
            case PARAM_UECP_EonFilterOnPSN: break;
            // Takes in everything else, headings included. rds_value_declared ignores the
            // identifiers it does not know, so nothing has to be listed twice.
            default: rds_value_declared(set, item, mode, number); break;
        }
        // Ends the declaration here. Going on would let the code for the passes run on an item
        // that has just received its starting value.
        return;
    }

    // The passes.
    switch (id) {
        case OUTPUT_FM_RDS_PI:
            // The code on the air may differ from the configured one after a remote command, which
            // is why it has its own display, refreshed in each pass.
            if (rds) set_item_int(item, rds->GetLivePi());
            return;
        case OUTPUT_FM_RDS_PS:
        case OUTPUT_FM_RDS_RT:
        case OUTPUT_FM_RDS_CLOCKTIME: return live_text_declared(set, item, mode, number);
        case PARAM_FM_RDS_TP:
        case PARAM_FM_RDS_TA:
            // TP and TA share a case because neither can be sent without looking at the other.
            if (!rds) return;
            if (mode == kWalkLoad) {
                // Loading treats the two separately, each from its own stored flag. The rule that
                // joins them applies only when storing.
                set_item_int(item, id == PARAM_FM_RDS_TP ? rds->GetTp() : rds->GetTa());
            } else if (mode == kWalkStore && id == PARAM_FM_RDS_TA) {
                // TA never goes out without TP: a TP change sends TA again, a TA on with TP off
                // is sent as TA off.
                const int tp = current_on(set, PARAM_FM_RDS_TP) ? 1 : 0;
                // Both values are read when TA is visited. TA follows TP in the table, so TP
                // already holds its new value; the visit to TP in the storing pass itself does
                // nothing.
                const int ta = get_current_bool_value(&item) ? 1 : 0;
                // Suppose TP and TA are on and the user switches TP off: TP is sent as 0 and TA as
                // 0. When TP comes back while the TA item still reads on, TP is sent as 1 and TA
                // as 1, so the announcement returns with it.
                if (tp != rds->GetTp()) {
                    rds->SetTp(tp, 0);
                    rds->SetTa(ta && tp, 0);
                } else if ((ta && tp) != rds->GetTa()) {
                    // Only TA has changed here. With TP off the value to send is 0 whatever the
                    // item says, and as 0 is stored already, this branch is then not entered.
                    rds->SetTa(ta && tp, 0);
                }
            }
            return;
        case PARAM_FM_RDS_TA_TIMEOUT_VALUE: {
            if (!rds) return;
            // Read for the repair below as well as for the storing pass, so the item's value is
            // needed in each mode.
            const float v = get_current_float_value(&item);
            // A stored timeout that is no number takes the item's value (once, not in every pass).
            if (std::isnan(rds->GetTaTimeout())) rds->SetTaTimeout(0, v);
            // A NaN in the item differs from any number, itself included, so without the isnan
            // test it would be written in each storing pass.
            if (mode == kWalkStore && !std::isnan(v) && v != rds->GetTaTimeout()) rds->SetTaTimeout(0, v);
            // Reads the getter again, because the repair above may have changed the stored timeout
            // in this same call.
            if (mode == kWalkLoad) static_cast<PFloat&>(item).SetValue(rds->GetTaTimeout());
            return;
        }
        case PARAM_FM_RDS_TA_DISPLAY:
            // The indicator says something only by being available or not. Loading sets it on
            // again, so it reads as on whenever it can be seen.
            if (mode == kWalkLoad) set_item_int(item, 1);
            item.SetAvailable(rds && rds->IsTaTimeoutRunning());
            return;
        case PARAM_FM_RDS_PIN_MINUTE: return pin_declared(set, item, mode, number);
        case PARAM_LISTMANAGER_EON:
            // The count of entries in use lives in the engine, not in the stored RDS settings, so
            // this item is handled without looking at them.
            if (!engine) return;
            if (mode == kWalkStore) engine->rdsCodes.eonActive = static_cast<PInt&>(item).GetValue(kValueCurrent);
            if (mode == kWalkLoad) set_item_int(item, engine->rdsCodes.eonActive);
            return;
        default: break;
    }
    // In the passes that neither store nor load only the names have to follow the pre-emphasis
    // time. This stands before the test for stored settings, so the list is right without them
    // too.
    if (id == PARAM_FM_RDS_PTY && mode != kWalkStore && mode != kWalkLoad) {
        static_cast<PEnum&>(item).SetOptions(
            option_list(rbds_mode(set) ? kRbdsProgrammeTypes : kRdsProgrammeTypes).options);
        return;
    }
    // From here on everything exchanges values with the stored settings and has nothing to do
    // without them.
    if (!rds) return;
    for (const RdsScalar& s : kRdsScalars) {
        if (id != s.id) continue;
        // The programme type's list first, so that pass 5 sets the value among the right names.
        if (id == PARAM_FM_RDS_PTY)
            static_cast<PEnum&>(item).SetOptions(
                option_list(rbds_mode(set) ? kRbdsProgrammeTypes : kRdsProgrammeTypes).options);
        // Modes other than store and load change nothing in sync_scalar, so no test of the mode is
        // needed here.
        sync_scalar(item, mode, [&] { return (rds->*s.get)(); }, [&](int v) { s.put(*rds, v); });
        return;
    }
    for (const RdsText& t : kRdsTexts) {
        if (id != t.id) continue;
        // The table row supplies the capacity, the getter and the setter; the setter is called
        // only in the storing pass and only for a text that differs.
        sync_text(item, mode, t.length, [&](char* out) { (rds->*t.get)(out); },
                  [&](const char* text) { t.put(*rds, text); });
        return;
    }
}

// ---- what pass 3 shows of the range ----

// The shown-guarded value of an item: its value while it is shown.
bool gv(ParSet& set, int32_t id) { return permitted_and_on(set, id); }
// The switch must be permitted as well as on, so hiding the RDS encoder switch also hides what
// depends on it.
bool rds_on(ParSet& set) { return gv(set, PARAM_FM_RdsEncoder); }
// The RDS is made here: the encoder on and the last block not driven by an external RDS signal.
bool rds_local(ParSet& set) {
    // Without stored settings no external signal can be known, and the RDS counts as made here as
    // long as the encoder is on.
    const RdsSettings* rds = rds_of(set);
    return rds_on(set) && !(rds && rds->GetHostSyncActive() == 1);
}
// Gives the slot of an identifier, or -1. The parameter is a reference to an array of fixed size,
// so the compiler rejects a table that does not have one identifier for each slot.
int uecp_slot_of(int32_t id, const int32_t (&ids)[kUecpServerSlots]) {
    for (int s = 0; s < kUecpServerSlots; ++s)
        if (ids[s] == id) return s;
    return -1;
}
// In this table and the ones below, the index is the slot: the same index gives the enable switch,
// the mode, the transport and the port of one remote input. The first input has identifiers of its
// own, the other three lie in a run.
constexpr int32_t kUecpEnableIds[] = {PARAM_UECP_Enable, kUecpEnable1, kUecpEnable1 + 1, kUecpEnable1 + 2};
constexpr int32_t kUecpModeIds[] = {PARAM_UECP_Mode, kUecpMode1, kUecpMode1 + 1, kUecpMode1 + 2};
constexpr int32_t kUecpTransportIds[] = {PARAM_UECP_TCPUDP, kUecpTransport1, kUecpTransport1 + 1,
                                         kUecpTransport1 + 2};
constexpr int32_t kUecpPortIds[] = {PARAM_UECP_Port, kUecpPort1, kUecpPort1 + 1, kUecpPort1 + 2};
// Here the first input belongs to the run as well, so all four identifiers are counted from one
// start.
constexpr int32_t kUecpProtectionIds[] = {kUecpTextProtection0, kUecpTextProtection0 + 1, kUecpTextProtection0 + 2,
                                          kUecpTextProtection0 + 3};
// The index pairs a filter with its address in the next table: address s is shown while filter s
// is on. Changing the order in one table only would tie an address to the wrong filter.
constexpr int32_t kSiteFilterIds[] = {PARAM_UECP_SFilter0, PARAM_UECP_SFilter1, PARAM_UECP_SFilter2,
                                      PARAM_UECP_SFilter3};
constexpr int32_t kSiteAddressIds[] = {PARAM_UECP_SiteAddress, PARAM_UECP_SiteAddress1, PARAM_UECP_SiteAddress2,
                                       PARAM_UECP_SiteAddress3};
// The same pairing for the encoder addresses. They are checked separately from the site filters,
// so one kind can be used without the other.
constexpr int32_t kEncoderFilterIds[] = {PARAM_UECP_EFilter0, PARAM_UECP_EFilter1, PARAM_UECP_EFilter2,
                                         PARAM_UECP_EFilter3};
constexpr int32_t kEncoderAddressIds[] = {PARAM_UECP_EncoderAddress, PARAM_UECP_EncoderAddress1,
                                          PARAM_UECP_EncoderAddress2, PARAM_UECP_EncoderAddress3};
bool any_uecp(ParSet& set) {
    // One input that is permitted and on is enough. The headings of the additional inputs use
    // this, so they appear once at least one input is in use.
    for (int32_t id : kUecpEnableIds)
        if (gv(set, id)) return true;
    return false;
}
// A remote input on that takes frames rather than text commands.
bool uecp_frames(ParSet& set) {
    // Both conditions must hold for the same slot; an input with mode 0 that is switched off does
    // not count. Addresses, filters and blocked groups exist only in frames, so the items for them
    // depend on this.
    for (int s = 0; s < kUecpServerSlots; ++s)
        if (gv(set, kUecpEnableIds[s]) && current_int(set, kUecpModeIds[s]) == 0) return true;
    return false;
}

// Decides in pass 3 whether an item of the range is shown; the hook runs afterwards and can still
// change availability and enabling. Repeated items are found by their runs, input items by their
// slot and the rest by the switch at the end. Most answers ask permitted_and_on for a switch that
// stands earlier, so hiding one switch hides the chain behind it.
bool rds_range_shown(ParSet& set, Param& item) {
    const int32_t id = item.id;
    const RdsSettings* rds = rds_of(set);
    const int method = rds ? rds->GetAfMethod() : 0;
    // Joins the two conditions shared by the AF items: the stored method is the given one and the
    // RDS is made here. The stored method is used, so after a change in the item the page follows
    // once the new method has been stored.
    auto af = [&](int m) { return method == m && rds_local(set); };
    if (in_run(id, kAfEntryA1, kAfEntriesA) >= 0) return af(0);
    // Both channel grids belong to method B with single lists, value 1; the texts of value 2 are
    // tested separately below.
    if (in_run(id, PARAM_RDS_AFB_SAME_875, kAfChannels) >= 0 || in_run(id, PARAM_RDS_AFB_LOCAL_875, kAfChannels) >= 0)
        return af(1);
    for (const SectionRow& row : kAfListRows)
        if (in_run(id, row.id, kAfLists) >= 0) return af(kAfMethodMultiple);
    for (int which = 0; which < static_cast<int>(std::size(kEonEntryItems)); ++which) {
        const int j = in_run(id, kEonEntryItems[which], kEonEntries);
        if (j < 0) continue;
        // The entry's own enable switch opens the rest of the entry. Entry j is tested with the
        // first identifier plus j, just as the items themselves are numbered.
        const bool entryOn = gv(set, PARAM_UECP_EonOn_S000 + j);
        switch (kEonEntryItems[which]) {
            // This asks the stored EON switch, not the entry's own, for an entry switched off must
            // stay visible to be switched on again.
            case PARAM_UECP_EonOn_S000: return rds && rds->GetEonPsnSelectionOn() && rds_local(set);
            case PARAM_UECP_EonPsnSelection_S000: return gv(set, PARAM_UECP_EonFilterOnPSN);
            // Three steps must be on here: the entry, its Send PIN switch, and, through the
            // entry's visibility, EON as a whole. The linkage code below works the same way.
            case PARAM_UECP_EonPsnPin_S000: return entryOn && gv(set, PARAM_PSN_SendPIN_S000 + j);
            case PARAM_UECP_EonPsnLink_S000: return entryOn && gv(set, PARAM_PSN_SendLinkage_S000 + j);
            default: return entryOn;
        }
    }
    // The connection display of a slot is shown only while that slot's input is enabled.
    if (int s = uecp_slot_of(id, kUecpConnectedIds); s >= 0) return gv(set, kUecpEnableIds[s]);
    // The four tables have the same type, so one loop can test them all. Each match leads to the
    // enable switch of the same slot.
    for (const auto* ids : {&kUecpModeIds, &kUecpTransportIds, &kUecpPortIds, &kUecpProtectionIds})
        if (int s = uecp_slot_of(id, *ids); s >= 0) return gv(set, kUecpEnableIds[s]);
    // The enable switches themselves must not depend on being on; they need only an RDS signal
    // made here.
    if (uecp_slot_of(id, kUecpEnableIds) >= 0) return rds_local(set);
    if (uecp_slot_of(id, kUecpCountIds) >= 0) return true;
    if (uecp_slot_of(id, kSiteFilterIds) >= 0 || uecp_slot_of(id, kEncoderFilterIds) >= 0)
        return gv(set, PARAM_UECP_Specific);
    // An address is shown while its own filter is on. The filter in turn needs the
    // specific-address switch, so switching that off removes filters and addresses together.
    if (int s = uecp_slot_of(id, kSiteAddressIds); s >= 0) return gv(set, kSiteFilterIds[s]);
    if (int s = uecp_slot_of(id, kEncoderAddressIds); s >= 0) return gv(set, kEncoderFilterIds[s]);
    // The counters stay visible even when nothing is sent; they then show "0".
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
        // The encoder switch alone decides for these, not whether the RDS is made here. Live data
        // and monitoring therefore stay visible while an external RDS signal drives the output.
        case ID_OPEN_RDS_GROUPCOUNT_A: return rds_on(set);
        // With RadioText off the live text would be empty, so the display disappears instead. Null
        // settings are tested before the call.
        case OUTPUT_FM_RDS_RT: return rds_on(set) && rds && rds->GetRadioTextEnabled();
        case ID_OPEN_FMRDS: return gv(set, PARAM_FM_Enabled);
        case NOSAVEPARAM_RdsRadioText: return gv(set, PARAM_FM_RDS_RadioTextEnabled);
        case NOSAVEPARAM_RdsPtynText: return gv(set, PARAM_FM_RDS_PTYNEnabled);
        case PARAM_FM_RDS_TA:
        // TA makes no sense without TP, so both the announcement and its timeout switch depend on
        // TP, in line with the storing rule of the hook.
        case PARAM_FM_RDS_TA_TIMEOUT_ON: return gv(set, PARAM_FM_RDS_TP);
        // One link further down the chain: TP opens the timeout switch and the timeout switch
        // opens its value.
        case PARAM_FM_RDS_TA_TIMEOUT_VALUE: return gv(set, PARAM_FM_RDS_TA_TIMEOUT_ON);
        // The indicator's availability is the TA countdown's (the hook after this).
        case PARAM_FM_RDS_TA_DISPLAY: return false;
        case ID_OPEN_UECP_MORE_PORTS:
        case ID_OPEN_UECP_MORE_PORTS_1:
        case ID_OPEN_UECP_MORE_PORTS_2:
        // The heading for the additional inputs and those for the second to fourth input share one
        // condition, any input in use, so a second input can be set up after the first one is on.
        case ID_OPEN_UECP_MORE_PORTS_3: return any_uecp(set);
        case PARAM_FM_RDS_ECC: return gv(set, PARAM_FM_RDS_ECC_ON);
        case PARAM_FM_RDS_LAN: return gv(set, PARAM_FM_RDS_LAN_ON);
        case PARAM_FM_RDS_EWS: return gv(set, PARAM_FM_RDS_EWS_ON);
        case PARAM_FM_RDS_PIN_DAY:
        case PARAM_FM_RDS_PIN_HOUR:
        // Day, hour and minute appear and disappear together, since the number sent is packed from
        // all three.
        case PARAM_FM_RDS_PIN_MINUTE: return gv(set, PARAM_FM_RDS_PIN_ON);
        case PARAM_FM_RDS_GS:
        case PARAM_FM_RDS_EXGS: return gv(set, PARAM_FM_RDS_GS_ON);
        // Exactly one of the three groups of AF items can be shown at a time, as each asks for a
        // different stored method.
        case ID_OPEN_RDS_AF_A_FREQS: return af(0);
        case ID_OPEN_RDS_AF_B_MYFREQ:
        case PARAM_FM_RDS_AFB_TUNINGFREQ:
        case ID_OPEN_RDS_AF_B_SAME:
        case ID_OPEN_RDS_AF_B_LOCAL: return af(1);
        case ID_OPEN_RDS_AF_B_MULTIPLE: return af(kAfMethodMultiple);
        // Filtering by PSN concerns received frames, so besides EON itself at least one input has
        // to take frames.
        case PARAM_UECP_EonFilterOnPSN: return gv(set, PARAM_UECP_EonPsnSelection_on) && uecp_frames(set);
        // The manager follows the stored EON switch, like the enable switches of the entries it
        // manages.
        case PARAM_LISTMANAGER_EON: return rds && rds->GetEonPsnSelectionOn();
        case PARAM_selvorn_block_access_to_slow_labeling_groups:
        case PARAM_UECP_Specific: return uecp_frames(set);
        case PARAM_UECP_DSN:
        case PARAM_UECP_PSN: return gv(set, PARAM_UECP_Specific);
        case PARAM_UECP_UseStandardRdsSettingsWhenClosed: return gv(set, PARAM_UECP_Enable);
        case ID_OPEN_UECP_CONNECTED:
        case ID_OPEN_RDS_GROUPCOUNT_B:
        case ID_OPEN_FMOUTPUT3:
        // The reset button and the headings around it do not depend on the encoder, just like the
        // counters.
        case PARAM_RDS_RESET_COUNTERS: return true;
        // The RDS settings made here: the data page's headings and switches.
        default: return rds_local(set);
    }
}


using uecp_record = record_fields<part_of<engine_room, &Common::uecp>>;
// An address filter switch and an address of the remote inputs.

// ---- what the visibility pass shows of the transmitter pages ----
// The states the FM section reads as the walk reaches it, before any of its items is refreshed:
// the switches declared later in the section are seen as the previous run left them.
constexpr uint32_t kClipperNow = 1u << 20, kHardLimiter = 1u << 21, kFmWas = 1u << 22, kAmWas = 1u << 23,
                   kStereoWas = 1u << 24, kRdsWas = 1u << 25;
// Hooked to the first row of the table in passes 3 and 4, so the six states are taken before any
// row that uses them is visited. Rows above a switch need this, because reading the switch
// directly would give them a different answer from the rows below it within one pass.
void take_transmitter_states(ParSet& set, Param&, int, int) {
    using front_rules::on;
    // Clears only the six bits of this section. The other bits belong to other users of
    // walkLatches and must survive; without the clearing, a switch turned off would keep its bit
    // from the last walk.
    uint32_t l = set.walkLatches & ~(kClipperNow | kHardLimiter | kFmWas | kAmWas | kStereoWas | kRdsWas);
    // The pairs tie an item to its bit. A new state needs three changes: a bit of its own, a pair
    // here and a place in the mask above.
    const std::pair<int32_t, uint32_t> taken[] = {{PARAM_LoudnessOn, kClipperNow}, {PARAM_HardLimit, kHardLimiter},
                                                  {PARAM_FM_Enabled, kFmWas},       {PARAM_AM_Enabled, kAmWas},
                                                  {PARAM_FM_StereoEncoder, kStereoWas}, {PARAM_FM_RdsEncoder, kRdsWas}};
    for (const auto& [id, bit] : taken)
        if (on(set, id)) l |= bit;
    // Written back in one step at the end, after all bits have been decided.
    set.walkLatches = l;
}
template <uint32_t Bits>
bool latched(ParSet& set) {
    // True when at least one of the given bits is set. latched<kStereoWas | kRdsWas> means stereo
    // or RDS; to require both, call it twice and join the results with &&.
    return (set.walkLatches & Bits) != 0;
}
template <uint32_t Bits>
bool was(ParSet& set, Param&) {
    // Gives a latched state the signature shownWhen expects; the item itself plays no part.
    return latched<Bits>(set);
}
// Reads the switch as it stands at this point of the walk. It suits rows behind the FM switch; the
// headings above it use was<kFmWas>, which was taken at the start of the section.
bool fm_on(ParSet& set) { return front_rules::on(set, PARAM_FM_Enabled); }
bool fm_on_shown(ParSet& set, Param&) { return fm_on(set); }
bool fm_with_clipper(ParSet& set, Param&) { return fm_on(set) && latched<kClipperNow>(set); }
bool clipper_now(ParSet& set, Param&) { return latched<kClipperNow>(set); }
bool stereo_or_rds(ParSet& set) { return latched<kStereoWas | kRdsWas>(set); }
bool lossy_fm_shown(ParSet& set, Param&) {
    // FM or AM on, neither stereo nor RDS encoded, and the hard limiter or the clipper on. With
    // FM, the clipper and stereo all on, the second part fails and the item is hidden.
    return latched<kFmWas | kAmWas>(set) && !stereo_or_rds(set) && latched<kHardLimiter | kClipperNow>(set);
}
bool composite_in_use(ParSet& set) {
    // Composite clipping needs stereo encoding and the clipper besides its own switch. The first
    // two are latched, so this function gives the same answer for them throughout the section; the
    // composite switch is read live.
    return latched<kStereoWas>(set) && latched<kClipperNow>(set) && front_rules::on(set, PARAM_composite_clipper_on);
}
bool composite_shown(ParSet& set, Param&) { return composite_in_use(set); }
bool tirvane_on(ParSet& set) { return front_rules::on(set, PARAM_clipper_tirvane); }
// Heavy processing counts as limited only if the blocking item is shown and its value is above 2.
// A hidden item imposes no limit, whatever value it still holds.
bool heavy_processing_limited(ParSet& set) {
    return front_rules::shown(set, PARAM_block_heavy_processing) &&
           front_rules::value_int(set, PARAM_block_heavy_processing) > 2;
}
// An output runs at a rate that carries the multiplex (a forced encoding counts as one).
bool high_rate_possible(ParSet& set) {
    const Common* engine = set.GetEngine();
    const bool planned = engine && engine->entry.fmOutputOn.load(std::memory_order_relaxed) != 0;
    const bool forced = front_rules::on(set, PARAM_always_encode_for_high_sample_rate);
    // In VLK mode DsoCondition is not considered: only a planned FM output or the forced encoding
    // count. In the other modes any one of the three is enough.
    if (set.startup.vlk) return forced || planned;
    return set.DsoCondition(1) || forced || planned;
}
bool overdrive_shown(ParSet& set, Param&) {
    // The overdrive belongs to the limiter for the composite signal, so it is shown only as long
    // as the composite clipper does not take over that work.
    return stereo_or_rds(set) && latched<kHardLimiter>(set) && !front_rules::on(set, PARAM_composite_clipper_on);
}
bool overdrive_bar_shown(ParSet& set, Param& item) {
    // The volume is a factor, shown in percent through the row's times(100). At 1.00 nothing is
    // overdriven and the bar stays hidden; above 1.01, that is 101 percent, it appears. The small
    // margin keeps rounding of the neutral value from showing it.
    return overdrive_shown(set, item) && front_rules::value_float(set, PARAM_FM_overdrive_volume) > 1.01f;
}
bool preemphasis_time_shown(ParSet& set, Param&) {
    return fm_on(set) && front_rules::on(set, PARAM_FM_PreemphasisEnabled);
}
bool preemphasized_output_shown(ParSet& set, Param&) {
    // Three things are required: the time item is shown, its value is not -1, and neither stereo
    // nor RDS is encoded.
    return front_rules::shown(set, PARAM_FM_PreemphasisTime) &&
           front_rules::value_int(set, PARAM_FM_PreemphasisTime) != -1 && !stereo_or_rds(set);
}
bool nonlinear_deemphasis_shown(ParSet& set, Param&) {
    // Visibility and value are asked separately. Testing only that the output switch is not on
    // would also hold while that switch is hidden, and the row would then appear where it has no
    // meaning.
    return front_rules::shown(set, PARAM_FM_PreemphasizeOutput) && !front_rules::value_on(set,
        PARAM_FM_PreemphasizeOutput);
}
bool rf_display_shown(ParSet& set, Param&) { return stereo_or_rds(set) && front_rules::on(set, OUTPUT_FM_RF_On); }
// Polar stereo and RDS exclude each other here: with the polar switch on, the RDS heading and the
// switch disappear. The polar switch stands earlier in the table, so its new state is already
// known.
bool rds_switch_shown(ParSet& set, Param&) { return fm_on(set) && !front_rules::on(set, PARAM_FM_StereoEncoder_Polar); }
bool quadrature_shown(ParSet& set, Param&) {
    // Hidden while the codec encoder is enabled, the same case in which quadrature_hook keeps the
    // effective mode off.
    return latched<kRdsWas>(set) && !front_rules::on(set, PARAM_QLX_Encoder_Enabled);
}
bool mpx_display_shown(ParSet& set, Param&) { return latched<kAmWas>(set) || fm_on(set); }
bool sca_page_enabled(ParSet& set, Param&) {
    // The same condition as sca_page_declared, evaluated again in the passes so that the page
    // follows a change of the second input's mode.
    return front_rules::shown(set, PARAM_INPUT2_Mode) && front_rules::value_int(set,
        PARAM_INPUT2_Mode) == kInput2ModeSca;
}
bool sca_switch_shown(ParSet& set, Param&) {
    // The channel switches need FM, the subcarrier mode on the second input and processing that
    // does not run at 38K. The other SCA items follow from these switches.
    return !front_rules::on(set, PARAM_process_at_38K) &&
           front_rules::value_int(set, PARAM_INPUT2_Mode) == kInput2ModeSca && fm_on(set);
}
bool sca_lowpass_shown(ParSet& set, Param&) {
    // One low-pass serves both channels, so it stays visible while either of them is on.
    return front_rules::on(set, PARAM_FM_Sca1On) || front_rules::on(set, PARAM_FM_Sca2On);
}
bool tirvane_allowed(ParSet& set, Param&) {
    // Tirvane needs stereo and the clipper, and also either composite clipping or the switch that
    // forces it without. That switch is itself shown only while Tirvane is on, see
    // tirvane_force_shown.
    return latched<kStereoWas>(set) && latched<kClipperNow>(set) &&
           (front_rules::on(set, PARAM_composite_clipper_on) ||
            front_rules::on(set, PARAM_force_tirvane_even_if_no_composite_bad));
}
bool tirvane_shown(ParSet& set, Param&) { return tirvane_on(set); }
bool tirvane_value(ParSet& set, Param&) { return front_rules::value_on(set, PARAM_clipper_tirvane); }
// The forcing switch matters only without composite clipping; the finer settings below need
// composite clipping, so the two groups are never shown together.
bool tirvane_force_shown(ParSet& set, Param&) { return tirvane_on(set) && !composite_in_use(set); }
bool tirvane_composite_shown(ParSet& set, Param&) { return tirvane_on(set) && composite_in_use(set); }
bool tirvane_strict_shown(ParSet& set, Param&) {
    // The strict post filter belongs to the newer method, so the legacy mode hides it, and so does
    // a limit on heavy processing.
    return tirvane_on(set) && !front_rules::on(set,
        PARAM_tirvane_before902_legacy_mode) && !heavy_processing_limited(set);
}
// Looks at the value alone, not at whether the switch is shown. The notes that ask for the
// composite clipper thus remain available when that switch is hidden because something else is
// missing.
bool composite_off_value(ParSet& set, Param&) { return !front_rules::value_on(set, PARAM_composite_clipper_on); }
bool composite_switch_shown(ParSet& set, Param&) {
    // Shown only when all requirements are met. If one is missing, the notes beside it, made
    // available by stereo_was_off or high_rate_needed, say what to change.
    return high_rate_possible(set) && latched<kStereoWas>(set) && latched<kClipperNow>(set);
}
bool stereo_was_off(ParSet& set, Param&) { return !latched<kStereoWas>(set); }
bool high_rate_needed(ParSet& set, Param&) { return !high_rate_possible(set) && fm_on(set); }
bool composite_drive_shown(ParSet& set, Param&) {
    // The extra drive is added to the main loudness drive, so it also requires that item to be
    // shown.
    return composite_in_use(set) && front_rules::shown(set, PARAM_Loudness);
}
bool composite_not_mirror_shown(ParSet& set, Param&) {
    // There are two strictness items, one for each clipping method. This one is hidden while the
    // other method is on, so only the setting in use is visible.
    return composite_in_use(set) && !front_rules::on(set, PARAM_new_clip_method_mirror_drom);
}
bool mirror_reps_shown(ParSet& set, Param&) {
    // The precision item belongs to the mirror method and is dropped while Tirvane is on.
    return front_rules::on(set, PARAM_new_clip_method_mirror_drom) && !tirvane_on(set);
}
bool composite_high_shown(ParSet& set, Param&) {
    // The switch for high frequencies is offered only while the one for low frequencies is off.
    return composite_in_use(set) && !front_rules::on(set, PARAM_composite_low_frequencies_traditional_method);
}
bool composite_ssb_shown(ParSet& set, Param&) {
    // The single side band mode is not offered while the codec encoder is enabled.
    return composite_in_use(set) && !front_rules::on(set, PARAM_QLX_Encoder_Enabled);
}
bool multipath_clipper_shown(ParSet& set, Param&) { return composite_in_use(set) && !tirvane_on(set); }
bool quadrature_add_shown(ParSet& set, Param&) {
    // L-R asymmetry and the single side band mode exclude each other, so switching SSB on removes
    // the heading and the switch for asymmetry.
    return composite_in_use(set) && !front_rules::on(set, PARAM_composite_ssb_on);
}
bool quadrature_steps_shown(ParSet& set, Param&) {
    // The extra steps cost processing time, so a limit on heavy processing hides them although
    // asymmetry itself stays available.
    return front_rules::on(set, PARAM_composite_add_quadrature) && !heavy_processing_limited(set);
}
// AM and HD.
bool am_on(ParSet& set) { return front_rules::on(set, PARAM_AM_Enabled); }
bool am_on_shown(ParSet& set, Param&) { return am_on(set); }
// The AM switch disappears while FM is on, so the user cannot switch on both at once from these
// pages.
bool am_switch_shown(ParSet& set, Param&) { return !fm_on(set); }
// With the downmix to mono on there is no stereo left to encode, so the C-QUAM switch is hidden.
bool am_stereo_shown(ParSet& set, Param&) { return am_on(set) && !front_rules::on(set, PARAM_AM_Downmix); }
bool asymmetry_shown(ParSet& set, Param&) {
    // For the experimental FM use the plain value of the switch is read, not whether it is shown.
    // That switch is shown only while asymmetry is on, so asking for its visibility here would
    // make each of the two wait for the other.
    const bool relevant = am_on(set) || (fm_on(set) && front_rules::value_on(set, PARAM_AM_Asymmetry_AlsoForFM));
    // Composite clipping rules asymmetry out in both cases, for AM as well as for FM.
    return relevant && !composite_in_use(set);
}
bool asymmetry_for_fm_shown(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_AM_AsymmetryEnabled) && fm_on(set);
}
bool streaming_selected(ParSet& set) { return set.FmAmCondition(1); }
// The note about the missing HD signal is open in exactly the opposite case to the one in which
// the HD settings are shown, so one of them explains the absence of the other.
bool no_hd_enabled(ParSet& set, Param&) { return !streaming_selected(set); }
bool streaming_oversampling_shown(ParSet& set, Param&) {
    // Either the hard limiter or the clipper is enough here, because oversampling serves both;
    // streaming_with_clipper below insists on the clipper.
    return latched<kHardLimiter | kClipperNow>(set) && streaming_selected(set);
}
bool streaming_with_clipper(ParSet& set, Param&) { return streaming_selected(set) && latched<kClipperNow>(set); }
bool streaming_shown(ParSet& set, Param&) { return streaming_selected(set); }
template <int32_t Id>
bool value_is(ParSet& set, Param&) {
    // Tests the value alone. Used with enabledWhen, where visibility is already decided by the
    // row's own shownWhen.
    return front_rules::value_on(set, Id);
}

using front_rules::on_is;
using front_rules::shown_always;
using front_rules::shown_is;

// The order of these rows is part of their meaning. The first row takes the latched states that
// later conditions read. A section opened with .in stays in force for the rows behind it.
// Conditions that read a switch directly expect it further up, and the RDS reactions expect TP
// before TA, each switch before its value, and the PIN minute last. Family rows stand for whole
// groups repeated in place. Rows in rds_row get visibility and hook from there; the others name
// their own.
constexpr SectionRow kFmSignalRows[] = {
    page_row(ID_SUBLEVEL_SIGNAL, "Broadcasting").depth(0).title("Broadcasting").hook(take_transmitter_states, kPasses34),
    page_row(ID_SUBLEVEL_FM, "FM signal settings").depth(1).title("FM transmitter").hook(transmitter_page_declared, kDeclareOnly).in(kFmTransmitter),
    page_row(ID_SUBLEVEL_FM_SIGNAL, "FM signal").depth(2).title("FM transmitter - FM signal"),
    page_row(ID_SUBLEVEL_FM_SIGNAL_LEVELS, "Pilot and RDS").depth(3).title("FM transmitter - FM signal - pilot and RDS"),
    switch_row(PARAM_SpikeProtection_preemphasize_on_FM, "LoEnabFM", "Enabled FM", "Extra FM pre/de-emphasis (bad!)|%s",
               "Extra FM pre/de-emph|%s")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::spikePreemphOnFm>)
        .in(kLossyFm).shownWhen(lossy_fm_shown),
    float_row(PARAM_SpikeProtection_preemphasize_emphasis_FM, "LoTimeFM", "Spike Protation pre-emphasis time FM",
              "Pre-emphasis time|%.1f \xC2\xB5s", "Pre-emphasis|%.1f \xC2\xB5s")
        .decimals(1).range(0, 40, 100)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::spikePreemphEmphasisFm>)
        .shownWhen(on_is<PARAM_SpikeProtection_preemphasize_on_FM>),
    heading_row(ID_OPEN_FM_MAIN, "Main").in(kFmTransmitter).shownWhen(was<kFmWas>),
    heading_row(ID_OPEN_FM_AUDIO, "Audio settings").shownWhen(was<kFmWas>),
    heading_row(ID_OPEN_FM_EXTRA_AUDIO, "More audio settings").shownWhen(was<kFmWas>),
    heading_row(ID_OPEN_FM_STEREO, "Encode stereo").shownWhen(was<kFmWas>),
    heading_row(ID_OPEN_FM_STEREO_CARRIER, "Stereo carrier settings").shownWhen(was<kStereoWas>),
    heading_row(ID_OPEN_FM_EXTRA_STEREO, "More stereo coder settings").shownWhen(was<kStereoWas>),
    heading_row(ID_OPEN_FM_RDS, "RDS carrier settings").shownWhen(was<kRdsWas>),
    heading_row(ID_OPEN_FM_EXTRA_RDS, "More carrier settings").shownWhen(was<kRdsWas>),
    heading_row(ID_OPEN_FM, "General").shownWhen(was<kFmWas>),
    switch_row(PARAM_FM_Enabled, "FmEnab", "Enabled", "Enabled|%s").style(1)
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::enabled>).hook(copy_to_entry, kOnStore)
        .shownWhen(shown_always),
    switch_row(PARAM_FM_LowpassFilterFrequency_Enabled, "FmLowPEn", "FM lowpass enabled", "Lowpass|%s")
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::fmLowpassOn>)
        .web(40).shownWhen(fm_on_shown),
    float_row(PARAM_FM_LowpassFilterFrequency, "FmLowP", "FM lowpass frequency", "Lowpass filter|%.0f Hz",
              "Lowpass|%.0f Hz")
        .decimals(0x12000000).range(0, 16400, 3840000)
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::fmLowpassFrequency>)
        .web(60).shownWhen(on_is<PARAM_FM_LowpassFilterFrequency_Enabled>),
    switch_row(PARAM_MultipathStereo_on, "MPImagEn", "Multipath Stereo Enabled", "Mono reception compatibility|%s")
        .field(settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::enabled>)
        .hook(copy_to_entry, kOnStore).in(kCompositeBs412).shownWhen(fm_with_clipper),
    switch_row(PARAM_MultipathStereo_diff, "MPImDiff", "Multipath Stereo Difference", "Multipath Stereo Difference|%s")
        .field(settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::diff>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_MultipathStereo_on>),
    float_row(PARAM_MultipathStereo_Filter1, "MpImagF1", "Normal phase difference below",
              "Normal phase difference below|%.0f Hz", "Normal phase diff below|%.0f Hz", "Normal below|%.0f Hz")
        .range(0, 15000, 3840000)
        .field(settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::filterStart>)
        .shownWhen(on_is<PARAM_MultipathStereo_on>),
    float_row(PARAM_MultipathStereo_Filter2, "MpImagF2", "No phase difference above",
              "No phase difference above|%.0f Hz", "No phase diff below|%.0f Hz", "None below|%.0f Hz")
        .range(0, 15000, 3840000)
        .field(settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::filterEnd>)
        .shownWhen(on_is<PARAM_MultipathStereo_on>),
    float_row(PARAM_MultipathStereo_MaxAngle, "MpImagMA", "Limit angle", "Limit phase difference|%+4.f deg")
        .times(180).field(settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::maxAngle>)
        .shownWhen(on_is<PARAM_MultipathStereo_on>),
    switch_row(PARAM_MultipathStereo_StereoCenterBass, "MpImCBas", "Mono bass", "Center bass|%s")
        .field(settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::centerBassAtFrequency>)
        .web(100).shownWhen(fm_with_clipper),
    float_row(PARAM_MultipathStereo_StereoCenterBass_Freq, "MpImBasF", "Mono bass upto frequency", "Up to|%.0f Hz")
        .range(0, 200, 1000)
        .field(settings_field<&AudioSubchainSettings::multipathStereo, &StereoSettings::centerBassFrequency>)
        .web(50).shownWhen(on_is<PARAM_MultipathStereo_StereoCenterBass>),
    heading_open_while<PARAM_MultipathStereo_on>(ID_OPEN_MULTIPATH_STEREO2_MORE,
                           "Mono reception compatibility settings").shownWhen(on_is<PARAM_MultipathStereo_on>)
        .enabledWhen(value_is<PARAM_MultipathStereo_on>),
    heading_row(ID_OPEN_MULTIPATH_STEREO2_MORE_ALWAYS, "Mono reception compatibility settings")
        .shownWhen(on_is<PARAM_MultipathStereo_on>),
    heading_open_while<PARAM_MultipathStereo_StereoCenterBass>(ID_OPEN_MULTIPATH_STEREO2_MORE_BASS,
                           "Center bass settings").shownWhen(on_is<PARAM_MultipathStereo_StereoCenterBass>)
        .enabledWhen(value_is<PARAM_MultipathStereo_StereoCenterBass>),
    heading_row(ID_OPEN_MULTIPATH_STEREO2_MORE_BASS_ALWAYS, "Center bass settings")
        .shownWhen(on_is<PARAM_MultipathStereo_StereoCenterBass>),
    heading_row(ID_OPEN_FMPREEMP, "Pre-emp").in(kFmTransmitter).shownWhen(fm_on_shown),
    switch_row(PARAM_FM_PreemphasisEnabled, "FmPreOn", "Pre-emphasize", "Pre-emphasis|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::preemphasisEnabled>).hook(copy_to_entry, kOnStore)
        .shownWhen(fm_on_shown),
    enum_row(PARAM_FM_PreemphasisTime, "FmPreTm", "Pre-emphasis time", "Pre-emphasis|%s").optionList(33)
        .field(common_field<&Common::entry, &Common::EntrySettings::fmPreemphasisTime>, FieldWidth::AtomicFloat)
        .shownWhen(preemphasis_time_shown),
    switch_row(PARAM_FM_PreemphasizeOutput, "FmPreOut", "Output is pre-emphasized", "Pre-emphasize output|%s",
               "Pre-emph output|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::preemphasizeOutput>)
        .post(kPostEnabledFollowsShown).shownWhen(preemphasized_output_shown),
    switch_row(PARAM_FM_NonLinearDeemphasis, "FmDeNPL", "Non-phase linear de-emphasis",
               "Non-phase linear deemphasis|%s", "Non-phase linear|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::nonLinearDeemphasis>)
        .post(kPostEnabledFollowsShown).hook(copy_to_entry, kOnStore).shownWhen(nonlinear_deemphasis_shown),
    heading_row(ID_OPEN_RF1, "RF spectrum analyzer").shownWhen(shown_always),
    row_of(RowClass::Built, OUTPUT_FM_RF, "|").make(make_rf).post(kPostEnabledFollowsShown).web(-1, 100)
        .shownWhen(rf_display_shown),
    heading_row(ID_OPEN_FMSTEREO, "Stereo").shownWhen(fm_on_shown),
    switch_row(PARAM_FM_StereoEncoder, "FmEncSte", "Stereo encoder enabled", "Encode Stereo|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::stereoEncoder>).shownWhen(fm_on_shown),
    float_row(PARAM_FM_PilotVolume, "FmPilVol", "Pilot signal volume", "Pilot injection level|%.1f%%").decimals(2)
        .range(0, 18, 100).field(fm_record::field<&decltype(AudioSubchainSettings::fm)::pilotVolume>)
        .hook(copy_to_entry, kOnStore).shownWhen(was<kStereoWas>),
    switch_row(PARAM_FM_StereoEncoder_Polar, "FmEncStP", "Polar stereo",
               "Polar stereo (Eastern Europe OIRT band stations, 64-73 MHz)|%s", "Polar stereo (Eastern Europe)|%s",
               "Polar stereo|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::stereoEncoderPolar>).shownWhen(was<kStereoWas>),
    heading_row(ID_OPEN_FMRDS1, "RDS").shownWhen(fm_on_shown),
    heading_row(ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS, "Encode RDS").shownWhen(rds_switch_shown),
    switch_row(PARAM_FM_RdsEncoder, "FmEncRds", "RDS encoder enabled", "Encode RDS|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::rdsEncoder>).shownWhen(rds_switch_shown),
    float_row(PARAM_FM_RdsVolume, "FmRdsVol", "RDS signal volume", "RDS injection level|%.1f%%").decimals(1)
        .range(0, 9, 100).field(fm_record::field<&decltype(AudioSubchainSettings::fm)::rdsVolume>)
        .hook(copy_to_entry, kOnStore).shownWhen(was<kRdsWas>),
    switch_row(PARAM_FM_RdsEncoderQuadrature, "FmEncRQm", "RDS encoder quadrature mode",
               "Use quadrature mode for slightly more audio loudness|%s", "Quadrature|%s")
        .hook(quadrature_hook, kQuadratureModes).shownWhen(quadrature_shown),
    heading_row(ID_OPEN_FMDRIVE, "Drive").shownWhen(fm_on_shown),
    float_row(PARAM_FM_overdrive_volume, "FmOverdr", "FM overdrive volume", "FM composite limiter overdrive|%.0f%%")
        .range(1, 1.2, 10).times(100)
        .field(common_field<&Common::entry, &Common::EntrySettings::fmOverdriveVolume>, FieldWidth::AtomicFloat)
        .deprecated().web(100).shownWhen(overdrive_shown),
    row_of(RowClass::DisplayOne, ID_OVERDRIVE_bar, "|").meter(0, 0, 0, -1, -1).color(13).extra(-1)
        .source([](Common& c) -> void* { return c.analysis ? &c.analysis->records[analysis_track::kOverdrive] : nullptr; })
        .post(kPostTrackBypass).web(100).shownWhen(overdrive_bar_shown),
    enum_row(PARAM_FM_MPX_oversampling, "FmMpxOv", "MPX Oversampling mode", "MPX Oversampling mode|%s",
             "MPX Oversampling|%s")
        .range(0, 1, 10).optionList(30).value(2).post(kPostNotSaved).shownWhen(fm_on_shown),
    heading_row(ID_OPEN_FMOUTPUT, "Output signal").shownWhen(fm_on_shown),
    switch_row(PARAM_always_encode_for_high_sample_rate, "FmAlways",
               "Calculate FM signal even if no FM high samplerate output is generated",
               "Force generate Composite even if no output (for testing only, not saved)|%s",
               "Force generate Composite|%s", "Force Composite|%s")
        
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::alwaysEncodeForHighSampleRate>)
        .post(kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled).shownWhen(fm_on_shown),
    row_of(RowClass::Built, OUTPUT_FM_MPX).make(make_mpx).post(kPostEnabledFollowsShown).web(-1, 200)
        .shownWhen(mpx_display_shown),
    row_of(RowClass::Built, OUTPUT_FM_RDS_BOTH, "|").make(make_rds_status).shownWhen(was<kRdsWas>),
    // The subcarrier page.
    page_row(ID_SUBLEVEL_FM_SCA, "SCA").depth(3).title("FM transmitter - FM signal - SCA").exists(sca_exists).hook(sca_page_declared, kDeclareOnly)
        .enabledWhen(sca_page_enabled),
    heading_row(ID_OPEN_FMSCA, "SCA").style(2).exists(sca_exists).shownWhen(fm_on_shown),
    switch_row(PARAM_FM_Sca1On, "FmSca1En", "Channel 1 Enabled", "SCA Channel 1 Enabled|%s").style(1)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::sca1On>).exists(sca_exists).in(kFmSca)
        .shownWhen(sca_switch_shown),
    switch_row(PARAM_FM_Sca2On, "FmSca2En", "Channel 2 Enabled", "SCA Channel 2 Enabled|%s").style(1)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::sca2On>).exists(sca_exists)
        .shownWhen(sca_switch_shown),
    float_row(PARAM_FM_Sca1Volume, "FmSca1Vo", "Channel 1 Volume", "SCA 1 injection|%.1f%%").decimals(1)
        .range(0, 20, 100).field(common_field<&Common::planSettings, &Common::PlanSettings::sca1Volume>)
        .exists(sca_exists).shownWhen(on_is<PARAM_FM_Sca1On>),
    float_row(PARAM_FM_Sca2Volume, "FmSca2Vo", "Channel 2 Volume", "SCA 2 injection|%.1f%%").decimals(1)
        .range(0, 20, 100).field(common_field<&Common::planSettings, &Common::PlanSettings::sca2Volume>)
        .exists(sca_exists).shownWhen(on_is<PARAM_FM_Sca2On>),
    float_row(PARAM_FM_Sca1Frequency, "FmSca1Fr", "Channel 1 Frequency", "SCA 1 frequency|%.0f Hz")
        .range(0, 96000, 192000).field(common_field<&Common::planSettings, &Common::PlanSettings::sca1Frequency>)
        .exists(sca_exists).shownWhen(on_is<PARAM_FM_Sca1On>),
    float_row(PARAM_FM_Sca2Frequency, "FmSca2Fr", "Channel 2 Frequency", "SCA 2 frequency|%.0f Hz")
        .range(0, 96000, 192000).field(common_field<&Common::planSettings, &Common::PlanSettings::sca2Frequency>)
        .exists(sca_exists).shownWhen(on_is<PARAM_FM_Sca2On>),
    float_row(PARAM_FM_ScaLowpass, "FmScaLow", "Lowpass frequency", "SCA lowpass|%.0f Hz").decimals(0x12000000)
        .range(0, 22050, 22050).field(common_field<&Common::planSettings, &Common::PlanSettings::scaLowpass>)
        .exists(sca_exists).web(200).shownWhen(sca_lowpass_shown),

    // BS412, the RF bandwidth limiter and composite clipping.
    page_row(ID_SUBLEVEL_FM_BS412, "BS412").depth(3).title("FM transmitter - FM signal - BS412").in(kFmBs412),
    heading_row(ID_OPEN_412_GEN, "BS412").shownWhen(fm_on_shown),
    switch_row(PARAM_bs412_on, "B412On", "BS412 Enabled", "BS412|%s").style(1)
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::bs412On>).altName("Enabled")
        .shownWhen(fm_on_shown),
    heading_row(ID_OPEN_412_GEN_AUDIO, "BS412 limiter audio settings").shownWhen(on_is<PARAM_bs412_on>),
    heading_row(ID_OPEN_412_TARGET, "Target level").shownWhen(on_is<PARAM_bs412_on>),
    note(ID_GOTO_BS412_FM, "More under Broadcasting > FM signal settings > BS412|").shownWhen(on_is<PARAM_bs412_on>),
    note(ID_GOTO_BS412_AUDIO, "More under Processing > Limiting & Clipping > BS412 Limiter|")
        .shownWhen(on_is<PARAM_bs412_on>),
    float_row(PARAM_bs412_target_level, "B412Tar", "Target maximum level (dB)", "Target maximum level (60 s)|%+.1f dBr")
        .decimals(1).range(-3, 7, 20)
        .field(settings_field<&AudioSubchainSettings::bs412, &Bs412Settings::target_level>)
        .shownWhen(on_is<PARAM_bs412_on>),
    float_row(PARAM_bs412_maxdev, "B412Dev", "Max MPX deviation", "Max MPX deviation|%.0f kHz").range(37.5, 75, 100)
        .field(settings_field<&AudioSubchainSettings::bs412, &Bs412Settings::max_deviation>)
        .shownWhen(on_is<PARAM_bs412_on>),
    page_row(ID_SUBLEVEL_LOUDNESS_TIRVAN2, "Tirvane", "Tirvan").depth(3)
        .title("FM transmitter - FM signal - Tirvane").in(kFmTransmitter),
    switch_row(PARAM_clipper_tirvane, "LdTirvan", "Extra loudness - Tirvane enabled",
               "RF bandwidth limiter (ITU-R SM.1268, Tirvane)|%s")
        .style(1).field(fm_record::field<&decltype(AudioSubchainSettings::fm)::tirvane>).in(kFmCommon)
        .shownWhen(tirvane_allowed),
    heading_open_while<PARAM_clipper_tirvane>(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE, "Tirvane settings")
        .shownWhen(tirvane_shown).enabledWhen(tirvane_value),
    heading_row(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_ALWAYS, "Tirvane settings").shownWhen(tirvane_shown),
    heading_open_while<PARAM_clipper_tirvane>(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_CPU, "Tirvane CPU usage settings")
        .shownWhen(tirvane_shown).enabledWhen(tirvane_value),
    switch_row(PARAM_force_tirvane_even_if_no_composite_bad, "LdTirvFo",
               "Extra loudness - Tirvane enabled even if not using composite clipping",
               "Force Tirvane even if not using Composite Clipping (bad for audio)|%s",
               "Force Tirvane even if not using Composite Clipping|%s", "Force Tirvane non-Composite Clipping|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::forceTirvane>).deprecated()
        .shownWhen(tirvane_force_shown),
    db_row(PARAM_clipper_tirvane_loosen, "TirvLoos", "Extra loudness - Tirvane - Allow some overshoots",
           "Allow overshoots|%.1f dB")
        .decimals(1).range(1, 2, 10).value(1).post(kPostNotSaved).shownWhen(tirvane_composite_shown),
    float_row(PARAM_tirvan_move_mask_up, "TirvMUp", "Extra loudness - Tirvane - Move mask",
              "Maximum RF bandwidth (< 0 reduces stereo, > 0 breaks compliance)|%.1f dB", "Move mask|%+.1f dB")
        .decimals(1).range(-6, 6, 32)
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::maskMove>)
        .shownWhen(tirvane_composite_shown),
    int_row(PARAM_tirvan_audioquality, "LdTirvAQ", "Extra loudness - Tirvane - CPU - audio quality",
            "Strictness (CPU)|%d")
        .range(0, 3, 10)
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::maskAudioQuality>, FieldWidth::Int32)
        .shownWhen(tirvane_composite_shown),
    float_row(PARAM_tirvan_UseArea, "LdTirvUA", "Extra loudness - Tirvane - CPU - use area", "Use area (CPU)|%.0f%%")
        .range(0.5, 1, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::maskUseArea>)
        .shownWhen(tirvane_composite_shown),
    switch_row(PARAM_tirvane_before902_legacy_mode, "LdTirvMn", "Extra loudness - Tirvane - Legacy mode (bad)",
               "Legacy mode (bad, lower CPU)|%s", "Legacy mode (bad)|%s", "Legacy mode|%s")
        
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::maskLegacy>)
        .deprecated().hook(tirvane_legacy_declared, kDeclareOnly).shownWhen(tirvane_shown),
    switch_row(PARAM_tirvane_final_strict_filter, "LdTirvSF", "Extra loudness - Tirvane - Strict post filter",
               "Strict post filter (CPU)|%s", "Post filter|%s")
        
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::maskStrictPostFilter>)
        .shownWhen(tirvane_strict_shown),
    float_row(PARAM_tirvan_sides_level, "LdTirvSL", "Extra loudness - Tirvane - Sides level", "Sides level|%.1f dB")
        .decimals(1).range(36, 40, 50)
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::maskSidesLevel>)
        .shownWhen(tirvane_shown),
    heading_row(ID_OPEN_CLIPTIRVAN2, "FM reception optimization: RF bandwidth limiting").in(kFmBs412)
        .shownWhen(fm_with_clipper),
    heading_row(ID_OPEN_CLIPTIRVAN2_FM, "FM reception optimization: RF bandwidth limiting").hook(copy_item_without_clipper, kOnStore)
        .shownWhen(on_is<PARAM_FM_StereoEncoder>),
    note(ID_NEEDS_COMPOSITE_CLIPPER, "Requires composite clipper|", kPostHidden | kPostDisabled)
        .shownWhen(fm_with_clipper).availableWhen(composite_off_value),
    note(ID_NEEDS_COMPOSITE_CLIPPER_FM, "Requires composite clipper|", kPostHidden | kPostDisabled)
        .shownWhen(on_is<PARAM_FM_StereoEncoder>).availableWhen(composite_off_value),
    heading_row(ID_OPEN_TIRVAN_CPU2, "Tirvane CPU usage").shownWhen(clipper_now),
    heading_row(ID_OPEN_RF2, "RF spectrum analyzer").style(2).shownWhen(shown_always),
    page_row(ID_SUBLEVEL_LOUDNESS_COMPOSITE, "Composite Clipping", "Clipping").depth(3)
        .title("FM transmitter - FM signal - Composite clipping").in(kCompositeBs412),
    heading_row(ID_OPEN_COMPOSITE, "Composite clipping").shownWhen(fm_with_clipper),
    heading_row(ID_OPEN_COMPOSITE_FM, "Composite clipping").hook(copy_item_without_clipper, kOnStore)
        .shownWhen(was<kStereoWas>),
    switch_row(PARAM_composite_clipper_on, "COMPOS", "Use composite clipping", "Composite clipping|%s").style(1)
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::compositeClipperOn>)
        .shownWhen(composite_switch_shown),
    note(ID_NEEDS_STEREO_ENCODING, "Requires stereo encoding|").shownWhen(fm_with_clipper).availableWhen(stereo_was_off),
    note(ID_NEEDS_HIGH_SAMPLERATE_OUTPUT_FM, "Requires high sample rate output|").hook(high_rate_note_declared, kDeclareOnly)
        .shownWhen(on_is<PARAM_FM_StereoEncoder>).availableWhen(high_rate_needed),
    db_row(PARAM_Loudness_composite, "LdValCom", "Compposite clipping - Extra loudness", "Extra drive|%+.2f dB (%.2fx)")
        .decimals(2).range(1, 1.2, 2)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::loudnessComposite>)
        .shownWhen(composite_drive_shown),
    switch_row(PARAM_new_clip_method_mirror_drom, "LdMQDrom", "Extra loudness - Drom's CPU load trick",
               "Drom's clipper efficiency modification|%s", "Drom's efficiency mod|%s")
        
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::new_clip_method_mirror_vantor>)
        .deprecated().shownWhen(composite_shown),
    int_row(PARAM_clipper_quality_composite_drom, "LdQualCL",
            "Composite clipping - Extra loudness - Drom's clipping strictness",
            "Composite clipping Strictness (Drom) (CPU)|%d", "Composite Strictness (Drom)|%d")
        .range(0, 18, 50)
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::clipper_quality_composite_vantor>, FieldWidth::Int32)
        .web(50).shownWhen(on_is<PARAM_new_clip_method_mirror_drom>),
    int_row(PARAM_clipper_quality_composite_drom_reps_upsampled, "LdQualUp",
            "Composite clipping - Extra loudness - Drom's clipping Upsample quality",
            "True Peak precision (Drom) (CPU)|%d", "True Peak (Drom)|%d")
        .range(1, 12, 50)
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::clipper_quality_composite_vantor_reps_upsampled>, FieldWidth::Int32)
        .web(50).shownWhen(mirror_reps_shown),
    int_row(PARAM_clipper_quality_composite, "LdQualCo", "Composite clipping - Extra loudness - Clipping strictness",
            "Composite clipping Strictness (CPU)|%d", "Composite Strictness|%d")
        .range(0, 20, 50)
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::clipper_quality_composite>, FieldWidth::Int32)
        .deprecated().shownWhen(composite_not_mirror_shown),
    switch_row(PARAM_composite_clipper_normal_also, "COMPLimP", "Composite clipper - Clip demodulated peaks",
               "Clip demodulated peaks|%s", "Clip demod peaks|%s")
        
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::normalAlso>)
        .web(50).shownWhen(composite_shown),
    db_row(PARAM_composite_clipper_normal_also_level, "COMPLimV", "Compposite clipping - Clip demodulated peaks at",
           "Maximum audio peak levels after demodulation|%+.1f dB (%.0f%%)", "Clip demod at|%+.1f dB (%.0f%%)",
           "Clip at|%+.1f dB (%.0f%%)")
        .decimals(1).range(1, 1.5, 2).times(100)
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::normalAlsoLevel>)
        .web(50).shownWhen(on_is<PARAM_composite_clipper_normal_also>),
    switch_row(PARAM_composite_low_frequencies_traditional_method, "COMPOST",
               "Composite clipping - Not for low frequencies", "Also composite clip low frequencies (CPU!)|%s",
               "Also low freqs (CPU!)|%s", "Also lows|%s")
        
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::composite_low_frequencies_traditional_method>)
        .web(33).shownWhen(composite_shown),
    switch_row(PARAM_composite_high_frequencies_traditional_method, "COMPOSH",
               "Composite clipping - Also for high frequencies", "Also composite clip high frequencies (CPU!)|%s",
               "Also high freqs (CPU!)|%s", "Also highs|%s")
        
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::composite_high_frequencies_traditional_method>)
        .web(34).shownWhen(composite_high_shown),
    switch_row(PARAM_preclip_oversample_x16, "COMPMpPO", "Composite clipping - Use oversampling during pre-clipping",
               "Oversampled pre-clipping (CPU!)|%s", "Oversampled pre-clip (CPU!)|%s", "HQ Pre-clip (CPU!)|%s")
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::preclip_oversample_x16>)
        .web(33).shownWhen(composite_shown),
    switch_row(PARAM_composite_ssb_on, "COMPOSSB", "Composite clipping - Single Side Band mode",
               "Single Side Band (SSB)|%s", "SSB|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::ssbOn>).web(50).shownWhen(composite_ssb_shown),
    enum_row(PARAM_composite_ssb_type, "COMPSSBT", "Composite clipper - Single sideband type", "Single sideband|%s")
        .range(0, 1, 16).optionList(43)
        .field(settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::composite_ssb_type>).web(50)
        .shownWhen(on_is<PARAM_composite_ssb_on>),
    switch_row(PARAM_multipath_clipper_on, "COMPMpOn", "Composite clipping - Multipath clipper", "Multipath clipper|%s")
        .field(fm_record::field<&decltype(AudioSubchainSettings::fm)::multipathClipperOn>)
        .post(kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled).web(50)
        .shownWhen(multipath_clipper_shown),
    float_row(PARAM_multipath_clipper, "COMPMp", "Multipath clipper - level", "Multipath clipper level|%.0f%%")
        .range(1, 2, 5).times(100).field(fm_record::field<&decltype(AudioSubchainSettings::fm)::multipathClipper>)
        .post(kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled).web(50)
        .shownWhen(on_is<PARAM_multipath_clipper_on>),
    heading_row(ID_OPEN_ALLOWQUADRATURE, "\"Rules are made to be broken\" - Louder!").shownWhen(quadrature_add_shown),
    switch_row(PARAM_composite_add_quadrature, "COMPQ", "Composite clipping - Allow L-R asymmetry", "L-R asymmetry|%s")
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::composite_add_quadrature>)
        .shownWhen(quadrature_add_shown),
    int_row(PARAM_composite_add_quadrature_steps, "COMPQSt", "Composite clipping - Allow L-R asymmetry - Extra steps",
            "Extra L-R asymmetry steps (more CPU)|%d")
        .range(0, 6, 50)
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::quadratureSteps>, FieldWidth::Int32)
        .shownWhen(quadrature_steps_shown),
    float_row(PARAM_composite_add_quadrature_cliplevel, "COMPQLvl",
              "Composite clipping - Allow L-R asymmetry - Maximum level", "Allow L-R asymmetry|%.0f%%")
        .range(0, 0.3, 2).times(100)
        .field(settings_field<&AudioSubchainSettings::composite, &decltype(AudioSubchainSettings::composite)::quadratureClipLevel>)
        .shownWhen(on_is<PARAM_composite_add_quadrature>),
    heading_row(ID_OPEN_MULTIPATH_STEREO, "Multipath Stereo Phase Difference Remover").shownWhen(composite_shown),

    // What the RDS encoder sends now, and the RDS data page.
    rds_row(heading_row(ID_SUBLEVEL_RDS_CURRENTDISPLAY, "Current data").in(kFmTransmitter))
        ,
    rds_row(item_row(RowClass::Hex, OUTPUT_FM_RDS_PI, "", "", "Current PI code|%X").digits(4)
            .post(kPostNotIncluded | kPostNotSaved)),
    rds_row(text_row(OUTPUT_FM_RDS_PS, "", "", "Current PS text|%s").textLength(8).text("")
            .post(kPostNotIncluded | kPostNotSaved | kPostDisabled)),
    rds_row(text_row(OUTPUT_FM_RDS_RT, "", "", "Current RadioText|%s").textLength(64).text("")
            .post(kPostNotIncluded | kPostNotSaved | kPostDisabled)),
    rds_row(text_row(OUTPUT_FM_RDS_CLOCKTIME, "", "", "Latest ClockTime|%s").textLength(65).text("")
            .post(kPostNotIncluded | kPostNotSaved)),
    rds_row(page_row(ID_SUBLEVEL_FM_RDS, "RDS data").depth(2).title("RDS data")),
    rds_row(heading_row(ID_OPEN_FMRDS, "RDS").style(5)),
    rds_row(heading_row(ID_OPEN_FMRDS_VISIBLE, "Basic visible data")),
    rds_row(item_row(RowClass::Hex, PARAM_FM_RDS_PI, "FmRdsPi", "RDS PI", "PI code|%X", "PI|%X").digits(4)),
    rds_row(text_row(NOSAVEPARAM_RdsPS, "FmRdsPS", "RDS PS text", "PS text|%s", "PS text|%s", "PS|%s")
            .textLength(kRdsTextField).text("").web(330)),
    rds_row(switch_row(PARAM_FM_RDS_DecodeLatin, "FmRdsLat", "RDS decode Windows-1252", "Windows-1252 input|%s", "Windows-1252|%s", "Win-1252|%s")
            .web(70)),
    rds_row(switch_row(PARAM_FM_RDS_RadioTextEnabled, "FmRdsRad", "RDS RadioText Enabled", "RDS RadioText on|%s", "RadioText on|%s", "RT on|%s")
            ),
    rds_row(text_row(NOSAVEPARAM_RdsRadioText, "FmRdsRT", "RDS RadioText text", "RadioText|%s", "RadioText|%s", "RT|%s")
            .textLength(kRdsTextField).text("").web(400)),
    rds_row(enum_row(PARAM_FM_RDS_PTY, "FmRdsPty", "RDS PTY", "PTY|%s").range(0, 1, 64).optionCount(32)
            .optionList(kRdsProgrammeTypes)),
    rds_row(switch_row(PARAM_FM_RDS_DynamicPTY, "FmRdsDPt", "RDS Dynamic PTY", "Dynamic PTY|%s")),
    rds_row(switch_row(PARAM_FM_RDS_PTYNEnabled, "FmRdsPNE", "RDS PTYN Enabled", "Send PTYN|%s", "PTYN on|%s", "PTYN|%s")
            ),
    rds_row(text_row(NOSAVEPARAM_RdsPtynText, "FmRdsPNT", "RDS PTYN text", "Send PTYN text|%s", "PTYN|%s")
            .textLength(kRdsTextField).text("").web(200)),
    rds_row(heading_row(ID_OPEN_FMRDS_TRAFFIC, "Traffic info (TA/TP)")),
    rds_row(switch_row(PARAM_FM_RDS_TP, "FmRdsTp", "RDS TP", "Traffic Protocol (TP)|%s", "TP|%s")),
    rds_row(switch_row(PARAM_FM_RDS_TA, "FmRdsTa", "RDS TA", "Traffic Announcement (TA)|%s", "TA|%s")
            .post(kPostNotSaved)),
    rds_row(switch_row(PARAM_FM_RDS_TA_TIMEOUT_ON, "FmRdsTaT", "RDS TA timeout on", "Use TA timeout|%s", "Use timeout|%s")
            ),
    rds_row(float_row(PARAM_FM_RDS_TA_TIMEOUT_VALUE, "FmRdsTaV", "RDS TA timeout", "Turn off TA after|%.0f sec", "Timeout|%.0f sec")
            .range(0, 300, 3600).value(kRdsFactoryTaTimeout)),
    rds_row(switch_row(PARAM_FM_RDS_TA_DISPLAY, "FmRdsTaO", "", "Sending TA now|%s", "Sending|%s").style(2)
            .value(1)),
    rds_row(heading_row(ID_OPEN_FMRDS_METADATA, "Basic metadata")),
    rds_row(switch_row(PARAM_FM_RDS_Music, "FmRdsMus", "RDS Music", "Music|%s")),
    rds_row(switch_row(PARAM_FM_RDS_ArtificialHead, "FmRdsArt", "RDS Artificial Head", "Artificial Head|%s", "Art Hd|%s")
            ),
    rds_row(switch_row(PARAM_FM_RDS_Compressed, "FmRdsCom", "RDS Compressed", "Compressed|%s", "Compr|%s")
            ),
    rds_row(switch_row(PARAM_FM_RDS_ClockTimeEnabled, "FmRdsClo", "RDS ClockTime Enabled", "Transmit ClockTime|%s", "ClockTime|%s", "Time|%s")
            ),
    rds_row(switch_row(NOSAVEPARAM_UECP_CONNECTED, "", "", "UECP is connected|%s", "UECP connected|%s", "UECP|%s")
            .style(2).fixedLabels().repeat(4).ids(kUecpConnectedIds)
            .post(kPostNotIncluded | kPostNotSaved).web(25)),
    rds_row(heading_row(ID_OPEN_FMRDSADVANCED, "Advanced RDS").style(5)),
    rds_row(heading_row(ID_OPEN_UECP_MORE_PORTS, "Additional remote inputs")),
    rds_row(heading_row(ID_OPEN_UECP_MORE_PORTS_1, "2nd UECP input")),
    rds_row(heading_row(ID_OPEN_UECP_MORE_PORTS_2, "3rd UECP input")),
    rds_row(heading_row(ID_OPEN_UECP_MORE_PORTS_3, "4th UECP input")),
    rds_row(switch_row(PARAM_FM_RDS_ECC_ON, "FmRdsECO", "Transmit ECC", "ECC on|%s")
            .field(common_field<&Common::rdsCodes, &Common::RdsCodes::eccOn>)),
    rds_row(item_row(RowClass::Hex, PARAM_FM_RDS_ECC, "FmRdsECC", "ECC value", "Extended Country Code (ECC)|%llX")
            .digits(2).field(common_field<&Common::rdsCodes, &Common::RdsCodes::ecc>)),
    rds_row(switch_row(PARAM_FM_RDS_LAN_ON, "FmRdsLAO", "Transmit Language code", "Language code on|%s")
            .field(common_field<&Common::rdsCodes, &Common::RdsCodes::languageOn>)),
    rds_row(item_row(RowClass::Hex, PARAM_FM_RDS_LAN, "FmRdsLAN", "Language code value", "Language code|%llX")
            .digits(2).field(common_field<&Common::rdsCodes, &Common::RdsCodes::language>)),
    rds_row(heading_row(ID_OPEN_FMRDS_METADATA_ADVANCED, "Advanced metadata")),
    rds_row(switch_row(PARAM_FM_RDS_EWS_ON, "FmRdsEWO", "Transmit EWS", "EWS on|%s")
            .field(common_field<&Common::rdsCodes, &Common::RdsCodes::ewsOn>)),
    rds_row(item_row(RowClass::Hex, PARAM_FM_RDS_EWS, "FmRdsEWS", "EWS value", "Emergency Warning System (EWS) value|%llX")
            .digits(2).field(common_field<&Common::rdsCodes, &Common::RdsCodes::ews>)),
    rds_row(switch_row(PARAM_FM_RDS_PIN_ON, "FmRdsPiO", "Transmit PIN", "Program Item Number (PIN)|%s")
            .field(common_field<&Common::rdsCodes, &Common::RdsCodes::pinOn>)),
    rds_row(enum_row(PARAM_FM_RDS_PIN_DAY, "FmRdAPiD", "PIN day", "Day|%s").range(0, 1, 32).optionCount(31)
            .optionList(kPinDays).field(common_field<&Common::rdsCodes, &Common::RdsCodes::pinDay>)
            .post(kPostEnabledFollowsShown)),
    rds_row(enum_row(PARAM_FM_RDS_PIN_HOUR, "FmRdAPiH", "PIN hour", "Hour|%s").range(0, 1, 24).optionCount(24)
            .optionList(kPinHours).field(common_field<&Common::rdsCodes, &Common::RdsCodes::pinHour>)
            .post(kPostEnabledFollowsShown)),
    rds_row(enum_row(PARAM_FM_RDS_PIN_MINUTE, "FmRdAPiM", "PIN minute", "Minute|%s").range(0, 1, 60).optionCount(60)
            .optionList(kPinMinutes).field(common_field<&Common::rdsCodes, &Common::RdsCodes::pinMinute>)
            .post(kPostEnabledFollowsShown)),
    rds_row(heading_row(ID_OPEN_FMRDS_PACKET_ORDER, "Group Sequence")),
    rds_row(switch_row(PARAM_FM_RDS_GS_ON, "FmRdsGSO", "Enable Group Sequence", "Enable Group Sequence|%s")
            ),
    rds_row(text_row(PARAM_FM_RDS_GS, "FmRdsGS", "Group sequence", "Group sequence|%s")
            .textLength(kRdsSequenceField).text("").web(250)),
    rds_row(text_row(PARAM_FM_RDS_EXGS, "FmRdsEGS", "Extended group sequence", "Extended group sequence|%s")
            .textLength(kRdsSequenceField).text("").web(150)),

    // The alternative frequencies.
    rds_row(page_row(ID_SUBLEVEL_RDS_AF, "AF").depth(3).title("RDS data - Alternative Frequencies (AF)")),
    rds_row(heading_row(ID_OPEN_RDS_AF_AB, "Alternative Frequencies (AF)")),
    rds_row(enum_row(PARAM_FM_RDS_AFAB, "FmRdAFAB", "AF method", "AF method|%s").range(0, 1, 8)
            .optionList(kAfMethods)
            .read([](Common& c, [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetAfMethod()) : 0.0; })),
    rds_row(heading_row(ID_OPEN_RDS_AF_A_FREQS, "AF method A shared frequencies").style(5)),
    rds_row(enum_row(kAfEntryA1, "FmRAF%d", "RDS Alternative frequency %d", "RDS Alt Freq {%d}|%%s", "Alt Freq {%d}|%%s", "AF{%2d}|%%s")
            .range(0, 1, 512).optionList(kAfCodesEurope)
            .read([](Common& c, [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetAfEntryA(k)) : 0.0; })
            .repeat(kAfEntriesA)),
    rds_row(heading_row(ID_OPEN_RDS_AF_B_MYFREQ, "AF method B tuning frequency")),
    // Of the codes only the FM channels (-1 to 204).
    rds_row(enum_row(PARAM_FM_RDS_AFB_TUNINGFREQ, "FmRAFBT", "RDS AF method B tuning frequency", "Tuning frequency|%s")
            .range(0, 1, 512).optionCount(206).optionList(kAfCodesEurope)
            .read([](Common& c, [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetAfBTuningFrequency()) : 0.0; })),
    rds_row(page_row(ID_SUBLEVEL_RDS_AF_B_SAME, "AF B Same").depth(4).title("")),
    rds_row(heading_row(ID_OPEN_RDS_AF_B_SAME, "RDS AF method B - Same program").style(13)),
    rds_row(row_of(RowClass::Built, PARAM_RDS_AFB_SAME_875).flag(false).make(make_af_flag<0>).repeat(kAfChannels)
            .ids(kAfSameIds.data())),
    rds_row(page_row(ID_SUBLEVEL_RDS_AF_B_LOCAL, "AF B Regional").depth(4).title("")),
    rds_row(heading_row(ID_OPEN_RDS_AF_B_LOCAL, "RDS AF method B - Regional variants").style(13)),
    rds_row(row_of(RowClass::Built, PARAM_RDS_AFB_LOCAL_875).flag(false).make(make_af_flag<1>).repeat(kAfChannels)
            .ids(kAfLocalIds.data())),
    rds_row(page_row(ID_SUBLEVEL_RDS_AF_B_MULTIPLE, "AF B multiple").depth(4).title("")),
    rds_row(heading_row(ID_OPEN_RDS_AF_B_MULTIPLE, "RDS AF method B - Multiple lists (Advanced RDS)").style(6)),
    row_of(RowClass::Family, -1).family(&kAfListFamily),

    // Enhanced other networks.
    rds_row(page_row(ID_SUBLEVEL_GLOBAL_EON, "EON").depth(3).title("RDS data - EON")),
    rds_row(heading_row(ID_OPEN_UECP_EONPSNSELECT, "Enhanced Other Networks (EON)").style(13)),
    rds_row(switch_row(PARAM_UECP_EonPsnSelection_on, "EonOn", "Enable EON", "Transmit EON data|%s")
            .read([](Common& c, [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonPsnSelectionOn()) : 0.0; })),
    rds_row(switch_row(PARAM_UECP_EonFilterOnPSN, "EonFPsn", "Filter EON PSN", "Filter UECP PSN|%s")
            .read([](Common& c, [[maybe_unused]] int k) -> double { return c.rdsSettings ? double(c.rdsSettings->GetEonFilterPsn()) : 0.0; })),
    rds_row(heading_row(ID_OPEN_EON, "EON settings")),
    rds_row(item_row(RowClass::Built, PARAM_LISTMANAGER_EON, "EonNAct", "Number of active EON items")
            .range(kEonEntriesAlwaysUsed, kEonEntries, 127).make(make_eon_manager)),
    row_of(RowClass::Family, -1).family(&kEonFamily),

    // Remote control and monitoring.
    rds_row(heading_row(ID_OPEN_GLOBAL_RDS_REMOTE_MONITOR, "RDS remote control and monitoring")),
    rds_row(page_row(ID_SUBLEVEL_GLOBAL_UECP, "UECP (Remote)", "UECP").depth(3).title("RDS data - UECP (Remote)")),
    rds_row(heading_row(ID_OPEN_UECP, "UECP (Remote)").style(2)),
    rds_row(switch_row(PARAM_UECP_Enable, "UECPEnab", "Enable UECP", "Enable UECP|%s")
            .field(uecp_record::field<&UecpConfig::enable>, FieldWidth::AtomicByte).web(50)),
    rds_row(switch_row(kUecpEnable1, "UECPEna%d", "Enable UECP %d", "Enable UECP|%s")
            .field(uecp_record::field<&UecpConfig::enable, 1>, FieldWidth::AtomicByte).fixedLabels()
            .repeat(kUecpServerSlots - 1).engineStep(sizeof(Relaxed<uint8_t>)).web(50)),
    rds_row(enum_row(PARAM_UECP_Mode, "UECPMode", "Mode", "Mode|%s").range(0, 1, 16).optionList(kUecpModes)
            .field(uecp_record::field<&UecpConfig::mode>, FieldWidth::AtomicInt32).web(50)),
    rds_row(enum_row(kUecpMode1, "UECPMod%d", "Mode %d", "Mode|%s").range(0, 1, 16).optionList(kUecpModes)
            .field(uecp_record::field<&UecpConfig::mode, 1>, FieldWidth::AtomicInt32).fixedLabels()
            .repeat(kUecpServerSlots - 1).engineStep(sizeof(Relaxed<int32_t>)).web(50)),
    rds_row(enum_row(PARAM_UECP_TCPUDP, "UECPTCP", "TCP/UDP", "TCP/UDP|%s").range(0, 1, 16)
            .optionList(kUecpTransports).field(uecp_record::field<&UecpConfig::udp>, FieldWidth::AtomicInt32).web(50)),
    // Files of the other inputs spell their transports "UCP/UDP".
    rds_row(enum_row(kUecpTransport1, "UECPTCP%d", "UCP/UDP %d", "TCP/UDP|%s").range(0, 1, 16)
            .optionList(kUecpTransports).field(uecp_record::field<&UecpConfig::udp, 1>, FieldWidth::AtomicInt32)
            .fixedLabels().repeat(kUecpServerSlots - 1).engineStep(sizeof(Relaxed<int32_t>)).web(50)),
    rds_row(item_row(RowClass::Dec, PARAM_UECP_Port, "UECPPort", "UECP Port", "Port|%d").digits(5)
            .field(uecp_record::field<&UecpConfig::port>, FieldWidth::AtomicInt32).web(50)),
    rds_row(item_row(RowClass::Dec, kUecpPort1, "UECPPor%d", "UECP Port %d", "Port|%d").digits(5)
            .field(uecp_record::field<&UecpConfig::port, 1>, FieldWidth::AtomicInt32).fixedLabels()
            .repeat(kUecpServerSlots - 1).engineStep(sizeof(Relaxed<int32_t>)).web(50)),
    rds_row(heading_row(ID_OPEN_UECP_CONNECTED, "Connected?").style(2)),
    rds_row(switch_row(kUecpTextProtection0, "UECPHac%d", "Protect UECP %d against text hacking", "Block access to text fields|%%s")
            .field(uecp_record::field<&UecpConfig::blockTexts>, FieldWidth::AtomicByte).repeat(kUecpServerSlots)
            .textBase(0).nameShift(1).engineStep(sizeof(Relaxed<uint8_t>))),
    rds_row(item_row(RowClass::Dec, NOSAVEPARAM_UECP_COUNT, "", "", "Packets|%d").digits(10).fixedLabels()
            .repeat(kUecpServerSlots).ids(kUecpCountIds).post(kPostNotSaved | kPostNotIncluded).web(50)),
    rds_row(heading_row(ID_OPEN_UECP_SELVORN, "Customer specific features")),
    rds_row(switch_row(PARAM_selvorn_block_access_to_slow_labeling_groups, "SELVORN", "UECP block access to EWS and ECC (Selvorn)", "Block access to EWS and ECC|%s")
            .field(uecp_record::field<&UecpConfig::blockSlowLabelling>, FieldWidth::AtomicByte)
            .post(kPostNotInPresets | kPostNotSaved).declareAvailable(never)),
    rds_row(heading_row(ID_OPEN_UECP_SPECIFIC, "Specific address")),
    rds_row(switch_row(PARAM_UECP_Specific, "UESpecOn", "UECP listen on specific encoder address", "Specific address|%s")
            .field(uecp_record::field<&UecpConfig::specific>, FieldWidth::AtomicByte)),
    rds_row(switch_row(PARAM_UECP_SFilter0, "UESpSO0", "UECP filter on Site Address", "Filter|%s")
            .field(uecp_record::field<&UecpConfig::siteFilterOn>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_SiteAddress, "UESpSiAd", "UECP Site Address", "Allow traffic for site |0x%llX")
            .digits(4).field(uecp_record::field<&UecpConfig::siteAddress>, FieldWidth::AtomicInt32).web(60)),
    rds_row(switch_row(PARAM_UECP_SFilter1, "UESpSO1", "UECP filter on site 1", "Filter (or)|%s")
            .field(uecp_record::field<&UecpConfig::siteFilterOn, 1>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_SiteAddress1, "UESpSiA1", "UECP Site Address 1", "or|0x%llX")
            .digits(4).field(uecp_record::field<&UecpConfig::siteAddress, 1>, FieldWidth::AtomicInt32).web(60)),
    rds_row(switch_row(PARAM_UECP_SFilter2, "UESpSO2", "UECP filter on site 2", "Filter (or)|%s")
            .field(uecp_record::field<&UecpConfig::siteFilterOn, 2>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_SiteAddress2, "UESpSiA2", "UECP Site Address 2", "or|0x%llX")
            .digits(4).field(uecp_record::field<&UecpConfig::siteAddress, 2>, FieldWidth::AtomicInt32).web(60)),
    rds_row(switch_row(PARAM_UECP_SFilter3, "UESpSO3", "UECP filter on site 3", "Filter (or)|%s")
            .field(uecp_record::field<&UecpConfig::siteFilterOn, 3>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_SiteAddress3, "UESpSiA3", "UECP Site Address 3", "or|0x%llX")
            .digits(4).field(uecp_record::field<&UecpConfig::siteAddress, 3>, FieldWidth::AtomicInt32).web(60)),
    rds_row(switch_row(PARAM_UECP_EFilter0, "UESpEO0", "UECP filter on encoder", "Filter|%s")
            .field(uecp_record::field<&UecpConfig::encoderFilterOn>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_EncoderAddress, "UESpEnAd", "UECP Encoder Address", "Allow traffic for Encoder Address|0x%llX")
            .digits(2).field(uecp_record::field<&UecpConfig::encoderAddress>, FieldWidth::AtomicInt32).web(60)),
    rds_row(switch_row(PARAM_UECP_EFilter1, "UESpEO1", "UECP filter on encoder 1", "Filter (or)|%s")
            .field(uecp_record::field<&UecpConfig::encoderFilterOn, 1>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_EncoderAddress1, "UESpEnA1", "UECP Encoder Address 1", "or|0x%llX")
            .digits(2).field(uecp_record::field<&UecpConfig::encoderAddress, 1>, FieldWidth::AtomicInt32).web(60)),
    rds_row(switch_row(PARAM_UECP_EFilter2, "UESpEO2", "UECP filter on encoder 2", "Filter (or)|%s")
            .field(uecp_record::field<&UecpConfig::encoderFilterOn, 2>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_EncoderAddress2, "UESpEnA2", "UECP Encoder Address 2", "or|0x%llX")
            .digits(2).field(uecp_record::field<&UecpConfig::encoderAddress, 2>, FieldWidth::AtomicInt32).web(60)),
    rds_row(switch_row(PARAM_UECP_EFilter3, "UESpEO3", "UECP filter on encoder 3", "Filter (or)|%s")
            .field(uecp_record::field<&UecpConfig::encoderFilterOn, 3>, FieldWidth::AtomicByte).web(40)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_EncoderAddress3, "UESpEnA3", "UECP Encoder Address 3", "or|0x%llX")
            .digits(2).field(uecp_record::field<&UecpConfig::encoderAddress, 3>, FieldWidth::AtomicInt32).web(60)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_DSN, "UESpDsn", "UECP DSN", "DSN|0x%llX").digits(3)
            .field(uecp_record::field<&UecpConfig::dsn>, FieldWidth::AtomicInt32).web(50)),
    rds_row(item_row(RowClass::Hex, PARAM_UECP_PSN, "UESpPsn", "UECP PSN", "PSN|0x%llX").digits(3)
            .field(uecp_record::field<&UecpConfig::psn>, FieldWidth::AtomicInt32).web(50)),
    rds_row(heading_row(ID_OPEN_UECP_ERROR, "Error behavior")),
    rds_row(switch_row(PARAM_UECP_UseStandardRdsSettingsWhenClosed, "UERevert", "UECP use standard RDS settings when connection closed", "Use standard RDS settings when connection closed|%s", "Standard RDS when connection closed|%s", "Standard when connection closed|%s")
            .field(uecp_record::field<&UecpConfig::useStandardSettingsWhenClosed>, FieldWidth::AtomicByte)),
    rds_row(page_row(ID_SUBLEVEL_RDS_GROUPCOUNT, "Monitoring", "Monitor").depth(3).title("")),
    rds_row(heading_row(ID_OPEN_RDS_GROUPCOUNT_A, "Monitoring").style(4)),
    rds_row(row_of(RowClass::Built, NOSAVEPARAM_RDS_COUNT_0A).textLength(kGroupCountText)
            .make(make_group_counter<0>).repeat(kRdsGroupTypes).ids(kGroupCountIdsA.data())),
    rds_row(heading_row(ID_OPEN_RDS_GROUPCOUNT_B, "Monitoring").style(4)),
    rds_row(row_of(RowClass::Built, NOSAVEPARAM_RDS_COUNT_0B).textLength(kGroupCountText)
            .make(make_group_counter<1>).repeat(kRdsGroupTypes).ids(kGroupCountIdsB.data())),
    rds_row(heading_row(ID_OPEN_FMOUTPUT3, "Control & Current output").style(4)),
    rds_row(row_of(RowClass::Button, PARAM_RDS_RESET_COUNTERS, "RESET COUNTERS|")
            .action(&Model::ResetRdsGroupCounters)),

    // The AM transmitter.
    page_row(ID_SUBLEVEL_AM, "AM signal settings").depth(1).title("AM transmitter").hook(transmitter_page_declared, kDeclareOnly).in(kAmTransmitter),
    heading_row(ID_OPEN_GENCOM_AM, "Main").shownWhen(on_is<PARAM_AM_Enabled>),
    switch_row(PARAM_AM_Enabled, "AmOn", "AM Enabled", "AM signal|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::enabled>)
        .shownWhen(am_switch_shown),
    switch_row(PARAM_AM_LowpassFilterFrequency_Enabled, "AmLowPEn", "AM lowpass enabled", "Lowpass|%s")
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::amLowpassOn>)
        .web(40).shownWhen(am_on_shown),
    float_row(PARAM_AM_LowpassFilterFrequency, "AmLowP", "AM lowpass frequency", "Lowpass filter|%.0f Hz",
              "Lowpass|%.0f Hz")
        .decimals(0x12000000).range(0, 15000, 3840000)
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::amLowpassFrequency>)
        .web(60).shownWhen(on_is<PARAM_AM_LowpassFilterFrequency_Enabled>),
    heading_row(ID_OPEN_GENCOM_AM3, "AM Pre-emphasis").shownWhen(am_on_shown),
    switch_row(PARAM_AM_Preemphasis, "AmPreemp", "AM modified 75us Pre-emphasis",
               "NRSC Modified 75 \xC2\xB5s AM Standard Preemphasis (US)|%s",
               "NRSC 75 \xC2\xB5s AM Standard Preemphasis (US)|%s", "NRSC AM Preemphasis (US)|%s")
        
        .field(settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::preemphasis>)
        .hook(copy_to_entry, kOnStore).shownWhen(am_on_shown),
    switch_row(PARAM_AM_Preemphasize_output, "AmPreOut", "Pre-emphasized AM output", "Pre-emphasize output|%s")
        
        .field(settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::preemphasizeOutput>)
        .hook(open_while_on<PARAM_AM_Preemphasis>, kDeclareOnly).shownWhen(on_is<PARAM_AM_Preemphasis>)
        .enabledWhen(value_is<PARAM_AM_Preemphasis>),
    heading_row(ID_OPEN_GENCOM_AM4, "AM Stereo").shownWhen(am_on_shown),
    switch_row(PARAM_AM_Downmix, "AmMono", "AM mono output", "AM Downmix to mono|%s", "AM Mono|%s")
        .field(settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::downmix>)
        .hook(copy_to_entry, kOnStore).shownWhen(am_on_shown),
    switch_row(PARAM_AM_Stereo, "AmStQUAM", "AM Stereo C-QUAM", "AM Stereo (C-QUAM) clipping/limiting|%s",
               "AM Stereo (C-QUAM)|%s", "AM Stereo|%s")
        .field(settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::stereo>)
        .shownWhen(am_stereo_shown),
    heading_row(ID_OPEN_GENCOM_AM2, "AM asymmetry").shownWhen(shown_is<PARAM_AM_AsymmetryEnabled>),
    switch_row(PARAM_AM_AsymmetryEnabled, "AmAsymOn", "Asymmetry Enabled", "AM asymmetric limiting and clipping|%s",
               "AM asymmetric lim/clip|%s", "AM asymmetric|%s")
        
        .field(settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::asymmetryEnabled>)
        .hook(copy_to_entry, kOnStore).shownWhen(asymmetry_shown),
    enum_row(PARAM_AM_AsymmetryDirection, "AmAsymDr", "Asymmetry Direction", "Allow bigger peaks to|%s",
             "Bigger peaks to|%s", "To|%s")
        .range(0, 1, 2).optionList(kAmAsymmetryDirections)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::amAsymmetryDirection>, FieldWidth::Byte)
        .hook(open_while_on<PARAM_AM_AsymmetryEnabled>, kDeclareOnly).shownWhen(on_is<PARAM_AM_AsymmetryEnabled>)
        .enabledWhen(value_is<PARAM_AM_AsymmetryEnabled>),
    float_row(PARAM_AM_AsymmetryStrength, "AmAsymSt", "Asymmetry Strength", "Asymmetry Strength|%.0f %%")
        .range(1, 2, 3).times(100)
        .field(settings_field<&AudioSubchainSettings::am, &decltype(AudioSubchainSettings::am)::asymmetryStrength>)
        .hook(copy_to_entry, kOnStore).shownWhen(on_is<PARAM_AM_AsymmetryEnabled>),
    db_row(PARAM_AM_AsymmetryHeadroom, "AmAsymHd", "Volume reduction for asymmetry headroom",
           "Volume reduction for asymmetry headroom|%+.1f dB (%.0f%%)", "Asymmetry headroom|%+.1f dB (%.0f%%)")
        .decimals(1).range(0.5, 1).times(100)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::amAsymmetryHeadroom>).deprecated()
        .hook(am_headroom_declared, kDeclareOnly).shownWhen(on_is<PARAM_AM_AsymmetryEnabled>)
        .enabledWhen(value_is<PARAM_AM_AsymmetryEnabled>),
    switch_row(PARAM_AM_Asymmetry_AlsoForFM, "AmAsymFM", "Asymmetry also for FM",
               "Use asymmetry settings also for FM (Experimental)|%s",
               "Use asymmetry settings for FM (Experimental)|%s", "Also for FM (Experimental)|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::amAsymmetryAlsoForFm>)
        .post(kPostNotInPresets | kPostNotSaved).declareAvailable(never).shownWhen(asymmetry_for_fm_shown),

    // The HD signal.
    page_row(ID_SUBLEVEL_HD, "HD signal settings").depth(1).title("HD Signal").in(kClipperCommon),
    note(ID_NO_HD_MESSAGE, "Not currently outputting HD/Normal signal|").hook(no_hd_note_declared, kDeclareOnly)
        .shownWhen(shown_always).enabledWhen(no_hd_enabled),
    switch_row(PARAM_MAIN_loudness_oversampling_on, "OvEnab", "Oversample limiters",
               "Oversampled limiting and clipping|%s")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::mainLoudnessOversampling>)
        .shownWhen(streaming_oversampling_shown),
    switch_row(PARAM_SpikeProtection_preemphasize_on, "LoEnab", "Enabled",
               "Pre-emphasized clipping/limiting (MP3/AAC/OGG/...)|%s", "Pre-emphasized clipping (MP3/AAC/OGG/...)|%s",
               "Pre-emphasize|%s")
        
        .field(common_field<&Common::entry, &Common::EntrySettings::spikePreemphasisOn>, FieldWidth::AtomicByte)
        .in(kClipperLossy).shownWhen(streaming_with_clipper),
    float_row(PARAM_SpikeProtection_preemphasize_emphasis, "LoTime", "Spike Protation pre-emphasis time",
              "Pre-emphasized clipping/limiting to reduce codec overshoots|%.1f \xC2\xB5s")
        .decimals(1).range(0, 30, 100)
        .field(common_field<&Common::entry, &Common::EntrySettings::spikePreemphasisTime>, FieldWidth::AtomicFloat)
        .shownWhen(on_is<PARAM_SpikeProtection_preemphasize_on>),
    // The clipper record's switch: the clipper's channel engines read it.
    switch_row(PARAM_override_optimize_for_lossy_codec, "FiLossy", "Optimize clipper for lossy compression",
               "Optimize audio for lossy compression (clean)|%s", "Optimize audio for lossy compression|%s",
               "Optimize for lossy compress|%s")
        
        .field(settings_field<&AudioSubchainSettings::clipper, &ClipSettings::override_optimize_for_lossy_codec>)
        .shownWhen(streaming_shown),
    switch_row(PARAM_StreamingStereo_on, "STImagEn", "Stream - Streaming Stereo Enabled",
               "Reduce parts of the stereo to help low bitrate codecs|%s")
        .field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::enabled>)
        .hook(copy_to_entry, kOnStore).in(kClipperCommon).shownWhen(streaming_with_clipper),
    heading_open_while<PARAM_StreamingStereo_on>(ID_OPEN_STREAMING_STEREO2_MORE,
                           "Stereo reduction for streaming settings").shownWhen(on_is<PARAM_StreamingStereo_on>)
        .enabledWhen(value_is<PARAM_StreamingStereo_on>),
    heading_row(ID_OPEN_STREAMING_STEREO2_MORE_ALWAYS, "Stereo reduction for streaming settings")
        .shownWhen(on_is<PARAM_StreamingStereo_on>),
    switch_row(PARAM_StreamingStereo_diff, "STImDiff", "Stream - Streaming Stereo Difference",
               "Streaming Stereo Difference|%s", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::diff>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_StreamingStereo_on>),
    float_row(PARAM_StreamingStereo_Filter1, "STImagF1", "Stream - Normal phase difference below",
              "Normal stereo below|%.0f Hz")
        .range(0, 15000, 3840000)
        .field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::filterStart>)
        .shownWhen(on_is<PARAM_StreamingStereo_on>),
    float_row(PARAM_StreamingStereo_Filter2, "STImagF2", "Stream - No phase difference above",
              "Minimum stereo above|%.0f Hz")
        .range(0, 15000, 3840000)
        .field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::filterEnd>)
        .shownWhen(on_is<PARAM_StreamingStereo_on>),
    // Two items share this long name in the section; their keys tell them apart.
    float_row(PARAM_StreamingStereo_MultPhase, "STImagMP", "Stream - Reduce stereo to",
              "Reduce stereo phase differences to|%.0f %%")
        .times(100).field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::amplifier>)
        .shownWhen(on_is<PARAM_StreamingStereo_on>),
    float_row(PARAM_StreamingStereo_MultSeparation, "STImagMS", "Stream - Reduce stereo to",
              "Reduce stereo separation to|%.0f %%")
        .times(100).field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::width>)
        .sharedName().shownWhen(on_is<PARAM_StreamingStereo_on>),
    float_row(PARAM_StreamingStereo_MaxAngle, "STImagMA", "Stream - Limit angle", "Limit phase difference|%+4.f deg")
        .times(180).field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::maxAngle>)
        .shownWhen(on_is<PARAM_StreamingStereo_on>),
    switch_row(PARAM_StreamingStereo_StereoCenterBass, "STImCBas", "Stream - Mono bass", "Center bass|%s")
        
        .field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::centerBassAtFrequency>)
        .web(100).shownWhen(on_is<PARAM_StreamingStereo_on>),
    float_row(PARAM_StreamingStereo_StereoCenterBass_Freq, "STImBasF", "Stream - Mono bass upto frequency",
              "Up to|%.0f Hz")
        .range(0, 200, 1000)
        .field(settings_field<&AudioSubchainSettings::streamingStereo, &StereoSettings::centerBassFrequency>)
        .web(50).shownWhen(on_is<PARAM_StreamingStereo_StereoCenterBass>),
    heading_open_while<PARAM_StreamingStereo_StereoCenterBass>(ID_OPEN_STREAMING_STEREO2_MORE_BASS,
                           "Center bass settings").shownWhen(on_is<PARAM_StreamingStereo_StereoCenterBass>)
        .enabledWhen(value_is<PARAM_StreamingStereo_StereoCenterBass>),
    heading_row(ID_OPEN_STREAMING_STEREO2_MORE_BASS_ALWAYS, "Center bass settings")
        .shownWhen(on_is<PARAM_StreamingStereo_StereoCenterBass>),
    switch_row(PARAM_StreamingOutput_HD_deemphasize_on, "StAtHDEn", "De-emhpasize stream",
               "Reduce brightness to protect codec|%s")
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::streamingHdDeemphasizeOn>)
        .in(kHd).shownWhen(shown_is<PARAM_StreamingStereo_on>),
    float_row(PARAM_StreamingOutput_HD_deemphasize_emphasis, "StAtHDTi", "De-emhpasize stream time",
              "Reduce brightness to protect codec (de-emphasis)|%.1f \xC2\xB5s")
        .decimals(1).range(0, 25, 100)
        .field(common_field<&Common::engineSettings, &Common::EngineSettings::streamingHdDeemphasizeTime>)
        .shownWhen(on_is<PARAM_StreamingOutput_HD_deemphasize_on>),
    // No item: the builder after this one starts in the watermarking section.
    {.exists = [](const StartupFlags&) { return false; }, .section = &kWatermarking},
};

// Saved items are distinct by their section and long name (the pair a settings file finds them by).
constexpr RowSpan kFmSpans[] = {row_span(kFmSignalRows)};
// A duplicate within the table stops the build instead of making a settings file ambiguous. The
// option passed relaxes the check for keys only; the one pair of equal long names is marked with
// sharedName in its row.
static_assert(section_rows_sound(kFmSpans, kKeysMayAgree));

}  // namespace

namespace {
// The transmitter rows as the passes walk them: the RDS range keeps its own condition, the rows
// without a shown condition of their own are always shown.
const auto kFmSignalRowsWalked = with_shown_fallback(kFmSignalRows, front_rules::shown_always);
}  // namespace
// Built from the walked copy, not from the rows as written, so that rows without a condition, such
// as most page rows, are shown. The copy is defined earlier in the same source file, so it is
// initialised before the table that refers to it.
const SectionTable kFmTable = section_table("FM transmitter", kFmSignalRowsWalked);
