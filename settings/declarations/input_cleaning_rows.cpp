// The input-cleaning builder's rows, in registration order: home banners, the zivirazid's left
// waveform displays, the repair overview and the three scope markers; the dehummer, zivirazid,
// dequantizer, dadiruzadud, DeReverb, noise gate, FM hiss and phase issues pages; the end of the
// repair scope, the start of the processing scope and its top page; the amplifiers, Quick
// adjust, the ITU 1770 loudness meters, the overview headings and the speech detection page.
//
// Engine names: the dehummer's record is the noise-print reduction's PnrSettings
// (AudioSubchainSettings::dehummer; the synchronisation's `pnr`), the DeReverb's is `deReverb`
// (the synchronisation's `dereverb`); the dehummer's placement and the pre amplifier live in the
// engine's plan settings, the post amplifier in its entry settings, the limit in the history
// record and the Quick adjust values in Common::quickAdjust. The Hear switches are the flags of
// the chain's single-choice set at the repair blocks' chain positions.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "dsp/fmhiss/fm_hiss_display.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/zivirazid/declip_block.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_dc_wave.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/input_cleaning_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// The names are const but not constexpr, so the constexpr rows below cannot read their contents
// while the table is built by the compiler; .in(...) can only refer to the object itself. These
// records must therefore stay at namespace scope, where they live as long as the table. In kRows a
// record is named on the first row of its run and the rows after it name none, so a row moved
// across such a boundary ends up under a different record.
const ParamNames kGlobal = section_record("Global processing settings", "Common");
const ParamNames kPnr = section_record("PNR");
const ParamNames kZivirazid = section_record("Zivirazid");
const ParamNames kDequantizer = section_record("Dequantizer");
const ParamNames kDadiruzadud = section_record("Dadiruzadud");
const ParamNames kDeReverb = section_record("DeReverb");
const ParamNames kNoiseGate = section_record("Noise Gate");
const ParamNames kFmHiss = section_record("FM Hiss");
const ParamNames kStereo = section_record("Stereo");
const ParamNames kQuick = section_record("Quick adjust");
const ParamNames kSpeech = section_record("Speech Detection");


// Chain positions of the repair blocks' Hear switches (the "heard before" stages).
constexpr int kHearDehummer = 0, kHearZivirazid = 1, kHearDequantizer = 2, kHearDadiruzadud = 3,
              kHearHoleFiller = 4, kHearPhase = 6, kHearNoiseGate = 7;

// Flags one walk keeps in the registry's context: the dehummer's filter data is usable (taken
// before its items), and which training switch the user changed (taken at the first, read at the
// second).
constexpr uint32_t kFilterUsable = 1u << 24;
// This flag is written by the first training switch in each walk except the declaring one and read
// by the adding switch in the same walk. It holds a single bit of its own beside bit 24, because
// both flags sit in the same registry context and one must be changeable without touching the
// other.
constexpr uint32_t kFirstTrainingChanged = 1u << 25;


// ---- the engine fields ----
PublishedSequence* noise_gate_sequence(Common& c) { return c.settings ? &sub(c).noiseGate.sequence : nullptr; }
// Gives the address of the limit byte inside the history record, or null while the engine has no
// history record. The row that uses it states FieldWidth::Byte, so the width there has to follow
// the type of postAmpLimit if that ever changes.
void* post_amp_limit(Common& c) { return c.history ? &c.history->postAmpLimit : nullptr; }
// The record number is a template argument, not a function argument, so that each record yields
// its own plain function pointer, which is what a constexpr row can store. The result is null
// while the engine has no analysis block. The type is lost in the void pointer: whoever casts it
// back has to use the element type of records, as make_zivirazid_meter does.
template <int K>
void* track(Common& c) {
    return c.analysis ? static_cast<void*>(&c.analysis->records[K]) : nullptr;
}
// The noise gate's level records come in pairs, two for each band, starting at kNoiseGate: this
// getter takes the even one and gate_track_b the odd one next to it. For k = 3 the two are
// kNoiseGate + 6 and kNoiseGate + 7. Adding a third series per band would mean changing the factor
// 2 in both getters and moving the records that follow.
void* gate_track_a(Common& c, int k) {
    return c.analysis ? static_cast<void*>(&c.analysis->records[analysis_track::kNoiseGate + 2 * k]) : nullptr;
}
// Partner of gate_track_a, with the same k and the same null result without an analysis block; the
// + 1 picks the second record of the band's pair. No range check is made on k, so it has to come
// from the family's own count.
void* gate_track_b(Common& c, int k) {
    return c.analysis ? static_cast<void*>(&c.analysis->records[analysis_track::kNoiseGate + 2 * k + 1]) : nullptr;
}

// ---- the section's makers, over the shared row makers ----

// Every row of the section needs the processing right (category 8).
constexpr Row base(RowClass cls, int32_t id) { return row_of(cls, id).category(8); }
// Two different levels meet in a page row. The level passed here goes into the payload and is the
// page's depth in the tree: 0 for Repair and Processing, 1 for a block such as the dequantizer, 2
// and 3 for pages inside it. The .level(...) that many rows chain on afterwards is a separate
// property of the row. The title may be null while the label is given, as on the inner pages of
// the zivirazid.
constexpr Row page(int32_t id, int32_t level, const char* title, const char* label) {
    Row x = base(RowClass::Page, id);
    x.r.labels[0] = label;
    x.r.payload.level = level;
    x.r.payload.title = title;
    return x;
}
// A heading carries a caption but no key, name or engine field, so nothing of it is tied to a
// stored value. Style 1 is the default; the rows pass 2 or 9 where they want another. Code
// elsewhere in this table finds a heading by its identifier, not by its caption, and several
// headings share the same caption.
constexpr Row head(int32_t id, const char* caption, int32_t style = 1) {
    Row x = base(RowClass::Heading, id);
    x.r.labels[0] = caption;
    x.r.payload.style = style;
    return x;
}
// Markers delimit stretches of the table by their position: the rows between a START and its END
// belong to that scope. The repair scope is opened in the first part of kRows and closed after the
// phase pages, so a new repair row has to be placed between the two. They hold no value and are
// flagged as not saved.
constexpr Row marker(int32_t id, const char* caption) {
    Row x = base(RowClass::Marker, id).post(kPostNotSaved);
    x.r.labels[0] = caption;
    return x;
}
// Works on a copy of the row and returns it, which lets the makers be chained inside a constant
// expression. All three labels are assigned, so a null argument clears a label instead of leaving
// an earlier one. The labels have the form caption|value format, and where more than one is given
// the later ones are shorter wordings of the first.
constexpr Row named(Row x, const char* key, const char* name, const char* l1, const char* l2, const char* l3) {
    x.r.key = key;
    x.r.name = name;
    x.r.labels[0] = l1;
    x.r.labels[1] = l2;
    x.r.labels[2] = l3;
    return x;
}
// A switch (style 0 check box, 1 switch); its value comes from its engine field.
constexpr Row sw(int32_t id, const char* key, const char* name, int32_t style, const char* l1,
                 const char* l2 = nullptr, const char* l3 = nullptr) {
    // The remaining labels may be null. Rows that have no engine field, such as the external data
    // switch, add .value(0) and a constant initial source after this call; the others chain
    // .field(...) or .read(...) to say where the state comes from.
    Row x = named(base(RowClass::Bool, id), key, name, l1, l2, l3);
    x.r.payload.style = style;
    x.r.payload.flag = false;
    return x;
}
// Common part of the number rows: flt and db differ in the row class and, for db, the reference.
// Minimum and maximum are in the units of the engine field, and the multiplier turns a field value
// into the number shown. With a range of 0 to 0.5 and a multiplier of 100, a stored 0.25 reads as
// 25 %; a tilt limit of 0.125 with a multiplier of 180 reads as 22.5 degrees. Changing a
// multiplier alters the display but not the stored range.
constexpr Row num(RowClass cls, int32_t id, const char* key, const char* name, int32_t decimals, double minimum,
                  double maximum, double resolution, double multiplier, const char* l1, const char* l2,
                  const char* l3) {
    Row x = named(base(cls, id), key, name, l1, l2, l3);
    x.r.payload.decimals = decimals;
    x.r.payload.minimum = minimum;
    x.r.payload.maximum = maximum;
    x.r.payload.resolution = resolution;
    x.r.payload.multiplier = multiplier;
    return x;
}
// For a plain number the display follows the field linearly through the multiplier. The trailing
// labels may be left out, and then reach named as null. Use db instead when the field is a gain
// factor that people should read in decibels.
constexpr Row flt(int32_t id, const char* key, const char* name, int32_t decimals, double minimum, double maximum,
                  double resolution, double multiplier, const char* l1, const char* l2 = nullptr,
                  const char* l3 = nullptr) {
    return num(RowClass::Float, id, key, name, decimals, minimum, maximum, resolution, multiplier, l1, l2, l3);
}
// The bounds are linear factors, not decibels: 0.5 to 2 spans about -6 to +6 dB and 0.70710677 to
// 1.4142135 about -3 to +3 dB. The reference is the field value that reads as 0 dB. It is 1 for
// gains, while the absolute clipping floor uses 32768, so there a field value of 16384 reads as
// about -6 dB. A lower bound of 0 has no finite decibel value, so such a slider can go all the way
// to silence.
constexpr Row db(int32_t id, const char* key, const char* name, int32_t decimals, double minimum, double maximum,
                 double resolution, double reference, double multiplier, const char* l1, const char* l2 = nullptr,
                 const char* l3 = nullptr) {
    Row x = num(RowClass::FloatDb, id, key, name, decimals, minimum, maximum, resolution, multiplier, l1, l2, l3);
    x.r.payload.reference = reference;
    return x;
}
// The row keeps a pointer to the option array and a count given by hand. The array has to outlive
// the table, which is why the option lists are at namespace scope, and the count has to be changed
// together with the list: too small a count drops the last options, too large a one reads past the
// array.
constexpr Row choice(int32_t id, const char* key, const char* name, const EnumOption* options, int32_t count,
                     double resolution, const char* l1, const char* l2 = nullptr) {
    Row x = named(base(RowClass::Enum, id), key, name, l1, l2, nullptr);
    x.r.payload.options = options;
    x.r.payload.optionCount = count;
    x.r.payload.resolution = resolution;
    x.r.payload.flag = false;
    return x;
}
// A status line: a text without key or long name, never in files.
constexpr Row status(int32_t id) {
    // The empty key and name leave the line without an identity in a settings file, and the two
    // post flags keep it out of saving as well. The text starts empty; the row's hook composes it
    // in every walk, so a status row without such a hook would stay blank.
    Row x = named(base(RowClass::String, id), "", "", "Status|%s", nullptr, nullptr);
    x.r.payload.textLength = ParSet::kStatusTextLength;
    x.r.payload.text = "";
    return x.post(kPostNotSaved | kPostNotIncluded);
}
// Two rows share one spectrum record and differ in the side: 0 is used for the input display and 1
// for the output display. The side is stored in the style member, which means something else in
// heading and switch rows. The record is given as a getter because the chain it lives in may not
// exist when the table is compiled.
constexpr Row spectrum(int32_t id, int32_t side, EngineFieldFn record) {
    Row x = base(RowClass::Spectrum, id);
    x.r.payload.style = side;
    x.r.engine = record;
    return x.post(kPostTrackBypass | kPostEnabledFollowsShown);
}
// For items whose constructor needs more than a row can describe, such as the waveform displays.
// The row carries a plain function that creates the item, while visibility, width and hooks are
// still chained on like for any other row. The default label is a bare bar, an empty caption with
// no value format.
constexpr Row built(int32_t id, Param* (*make)(ParSet&, const SectionRow&, int32_t, const ParamNames&,
                                               const ParamNames&)) {
    Row x = base(RowClass::Built, id);
    x.r.labels[0] = "|";
    x.r.payload.make = make;
    return x;
}
// A meter of one level series: its five numbers, then mode, peak mode, colour and last int.
constexpr Row meter1(int32_t id, const char* label, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                     bool peak, int32_t color) {
    // The order of the five numbers is the same as in the rows that fill payload.meter by hand
    // further down, so they can be compared one by one. The loudness meters, for instance, pass 1,
    // 30, -30, 6, 1. The extra value of -1 is a default; a row that needs another sets it after
    // this call.
    Row x = base(RowClass::DisplayOne, id);
    x.r.labels[0] = label;
    x.r.payload.meter[0] = a;
    x.r.payload.meter[1] = b;
    x.r.payload.meter[2] = c;
    x.r.payload.meter[3] = d;
    x.r.payload.meter[4] = e;
    x.r.payload.peakMode = peak;
    x.r.payload.color = color;
    x.r.payload.extra = -1;
    return x;
}
// All speech meters share one scale and colour, so that the levels, the decision and the result
// can be read against each other. A caller adds its record with .source(...); this maker leaves it
// open.
constexpr Row speech_meter(int32_t id, const char* label) {
    return meter1(id, label, 0, 0, 0, -1, -1, false, 3).post(kPostTrackBypass);
}
// A button has no value, key or engine field: it holds a pointer to a member function of Model
// that takes over when it is pressed. Whether it can be seen depends on its shownWhen condition
// alone, so a button that acts on data should be shown under a condition about that data, as the
// one that clears the training is.
constexpr Row button(int32_t id, ModelAction action, const char* l1, const char* l2 = nullptr) {
    Row x = base(RowClass::Button, id);
    x.r.labels[0] = l1;
    x.r.labels[1] = l2;
    x.r.payload.action = action;
    return x;
}

// ---- what the walks read ----

bool never(ParSet&, Param&) { return false; }
// The identifier is a template argument so that each instantiation is a plain function of the
// shape shownWhen expects, without captured state. It looks up the item in the registry instead of
// the engine's field, so it follows the value the user sees and can also ask about items of other
// sections, such as the multiband switches. The item it is called for is not used.
template <int32_t Id>
bool on(ParSet& s, Param&) {
    return is_on(s.GetParam(Id));
}
// The item's active state as the last refresh left it.
template <int32_t Id>
bool active(ParSet& s, Param&) {
    // This asks whether the other item can be operated, not whether it is on. A General heading
    // stays listed while its block is switched off, as long as the block's switch is enabled,
    // because the user still needs the way to switch it on. An item that is not in the registry
    // counts as inactive.
    Param* p = s.GetParam(Id);
    return p && p->enabled.load();
}
// One engine flag decides whether all the Hear and Difference switches of this section are on
// offer. Without an engine the answer is false, so those switches are hidden. The load is relaxed
// because the flag stands alone and no other data is read on the strength of it.
bool hear_and_difference(ParSet& s, Param&) {
    const Common* c = s.GetEngine();
    return c && c->entry.hearAndDifference.load(std::memory_order_relaxed) != 0;
}
// No block before stage K is heard (the Hear monitoring off, or at K or later).
template <int K>
bool not_heard_before(ParSet& s, Param& item) {
    // Blocks behind the point being listened to have no audible effect, so their main switches are
    // withdrawn. With the Hear position at 1, the zivirazid, the test for the dequantizer (K = 2)
    // gives 1 >= 2, false, and its switch disappears, while the zivirazid's own test 1 >= 1 keeps
    // its switch. A missing engine or missing settings count as nothing being heard early, so the
    // switches stay.
    const Common* c = s.GetEngine();
    if (!c || !c->settings || !hear_and_difference(s, item)) return true;
    return c->settings->singleChoice.HearPosition() >= K;
}
// The block size as the base-2 logarithm: the setting where it is declared, else the engine's copy.
int64_t block_size_order(ParSet& s) {
    // The setting belongs to another section and may not be declared yet when this one asks. The
    // result is a logarithm: 12 stands for 4096 samples, and that is also the answer when there is
    // neither a setting nor an engine. Callers compare it with whole steps, so > 11 means 4096
    // samples or more and > 10 means 2048 or more.
    if (Param* p = s.GetParam(PARAM_QualityLatency_BlockSize)) return get_current_int_value(p);
    const Common* c = s.GetEngine();
    return c ? c->planSettings.blockSize : 12;
}
// Reads the answer that dehummer_page stored for this walk instead of asking the engine again.
// Training can begin or finish while a walk is under way; with one stored answer, all rows of the
// page agree on it, and exactly one of the two training switches is offered.
bool filter_usable(ParSet& s) { return s.build.Flag(kFilterUsable); }
// Usable data needs three things: a print marked as ready, a non-zero match in its first entry and
// no training under way. The last one means that old data counts as unusable while a new training
// runs, which hides the filter sliders and spectra for that time.
bool engine_filter_usable(const Common& c) {
    if (!c.settings) return false;
    const PnrSettings& p = c.settings->dehummer;
    // The flag is loaded with acquire before the print is looked at, so the read of the match
    // cannot be moved ahead of it. The order of the conditions is therefore part of the logic:
    // testing the match first would look at data before knowing that it has been announced.
    return p.printReady.load(std::memory_order_acquire) != 0 && p.print[0].match.load(std::memory_order_relaxed) != 0 &&
           p.learningRequest.load(std::memory_order_relaxed) == 0;
}

// ---- hooks ----

// The page: whether the dehummer's filter data is usable, taken once per walk from the engine.
void dehummer_page(ParSet& s, Param&, int, int) {
    // The page row comes before all rows that call filter_usable, and its hook is registered for
    // the declaration and every pass. Both matter: a row placed ahead of it would see the answer
    // of an earlier walk. Without an engine the flag is cleared, so the page behaves as if nothing
    // had been trained.
    const Common* c = s.GetEngine();
    s.build.SetFlag(kFilterUsable, c && engine_filter_usable(*c));
}

// Chooses one of four messages by priority and puts it in the buffer as well as in the item. The
// order is what makes the message right: each test assumes that the ones before it failed, so off
// wins over training and training wins over the state of the filter data.
void compose_dehummer_status(ParSet& s, PString& item) {
    const Common* c = s.GetEngine();
    const char* text;
    if (!is_on(s.GetParam(PARAM_pnr_on))) {
        text = "Off.";
    } else if (c && c->settings && c->settings->dehummer.learningRequest.load(std::memory_order_relaxed)) {
        // This test has to stand before the one for usable data. A training request already makes
        // engine_filter_usable false, so further down the line would ask the user to train while
        // training is in progress.
        text = "Training...";
    } else if (filter_usable(s)) {
        // While the tree is built the switch comes later: its engine value is its initial value.
        Param* continuous = s.GetParam(PARAM_pnr_continuous_learning);
        // The lookup returns null during the declaration because the continuous learning row
        // stands further down in kRows. The engine's field is the same one that row is bound to,
        // so both ways give the same message once the item exists.
        const bool learning = continuous ? get_current_bool_value(continuous)
                                         : (c && c->settings && c->settings->dehummer.continuousLearning);
        text = learning ? "Filtering based on continuous learning." : "Filtering based on previous training.";
    } else {
        text = "No filter data, please train based on silence with ONLY the disturbing tones present.";
    }
    // The message passes through a %s format, so a percent sign in a future text would be printed
    // and not interpreted. The size limit cuts a message that is too long and still ends it with a
    // zero, which keeps the buffer a valid string for the next walk.
    std::snprintf(s.dehummerStatus, sizeof s.dehummerStatus, "%s", text);
    item.SetText(s.dehummerStatus);
}

// A status line's own transfer: pass 4 takes a changed text into the buffer, pass 5 gives the
// buffer back; then the status is composed into the buffer and set.
void status_transfer(PString& item, char* buffer, size_t size, int mode) {
    // Both callers compose a fresh status right after this, so a text taken over here lasts for
    // the moment and is then overwritten. The mode is tested for these two passes alone; in the
    // declaration and the other passes the buffer and the item are left as they are.
    if (mode == kWalkStore) item.TakeTextIfChanged(buffer, size);
    if (mode == kWalkLoad) item.SetText(buffer);
}

// Hook of the dehummer's status line. The cast relies on the row being made by status, which gives
// it the String class. It has to run after the page's hook in the same walk because the message
// depends on the flag set there.
void dehummer_status(ParSet& s, Param& item, int mode, int) {
    auto& text = static_cast<PString&>(item);
    status_transfer(text, s.dehummerStatus, sizeof s.dehummerStatus, mode);
    compose_dehummer_status(s, text);
}

// Reader for both training switches: it turns the engine's request into the number a row's read
// source returns. The integer argument is not needed because there is one request for the whole
// engine. Without settings it reports 0, so the switches start in the off position.
double learning_requested(Common& c, int) {
    return c.settings && c.settings->dehummer.learningRequest.load(std::memory_order_relaxed) ? 1.0 : 0.0;
}

// Hands out the address of the request so that training_switch can both load and store it through
// one lookup. Null means no engine or no settings, and each use there tests for it first.
std::atomic<uint8_t>* learning_request(ParSet& s) {
    Common* c = s.GetEngine();
    return c && c->settings ? &c->settings->dehummer.learningRequest : nullptr;
}

// The two training switches show one state: the plain one is offered while no usable training
// data exists, the adding one once it does; a change of either starts or stops the training.
void training_switch(ParSet& s, Param& item, int mode, int first) {
    // The value is a view of the engine's request, not a setting in its own right. That is why the
    // item is marked unsaved on each visit and why the load pass copies the request into it: a
    // training that was started or ended elsewhere then shows up here.
    auto& value = static_cast<PBool&>(item);
    std::atomic<uint8_t>* request = learning_request(s);
    const bool usable = filter_usable(s);
    if (mode == kWalkLoad && request) value.SetValue(request->load(std::memory_order_relaxed) != 0);
    item.SetSaved(false);
    // The two conditions are opposites of the same flag, so exactly one switch is available in a
    // walk. While training runs the data counts as unusable, so from the next walk on it is the
    // plain switch that is offered, even if the adding one started the training; that is the
    // switch the user then turns off to stop.
    item.SetAvailable(first ? !usable : usable);
    // During the declaration the item has just been made and holds no change by a user. Returning
    // here also leaves the other switch alone, which may not exist yet.
    if (mode == kWalkDeclare) return;
    const bool changed = item.TakeChanged(30);
    // The request is written only when the user changed the item. Storing the value on every visit
    // would let a switch with an old state cancel a training that was started by the other one or
    // by the engine.
    if (changed && request) request->store(value.GetValue(kValueCurrent) ? 1 : 0, std::memory_order_relaxed);
    if (first) {
        // The first switch cannot bring its partner up to date itself, because the partner still
        // has to be asked whether it was changed. So it leaves a note for it, also when nothing
        // changed, which clears the note of the walk before.
        s.build.SetFlag(kFirstTrainingChanged, changed);
        return;
    }
    // Second half of the hand-over, run at the adding switch. Suppose the user turns the plain
    // switch on: the request becomes 1 and the flag is set, then this visit finds its own change
    // false but the flag true, reads 1 and sets both items on. If both were changed in one walk,
    // the adding switch was stored last and decides. The order of the two rows must stay as it is.
    if ((changed || s.build.Flag(kFirstTrainingChanged)) && request) {
        const bool now = request->load(std::memory_order_relaxed) != 0;
        if (auto* a = dynamic_cast<PBool*>(s.GetParam(PARAM_analysis_collect_data))) a->SetValue(now);
        value.SetValue(now);
    }
}
// The hook signature has no room for telling the two rows apart, so each gets a thin function that
// fixes the last argument. This one marks the first switch, whose availability is the opposite of
// the filter flag and which sets the note for the other.
void first_training_switch(ParSet& s, Param& item, int mode, int) { training_switch(s, item, mode, 1); }
// Marks the second switch, the one that reads the note and brings both items into line. It must
// belong to the row that comes later in the table.
void adding_training_switch(ParSet& s, Param& item, int mode, int) { training_switch(s, item, mode, 0); }

void never_reset(ParSet&, Param& item, int, int) { item.SetResetMode(0); }
// Kept false: a loaded value is replaced.
void reset_on_load(ParSet&, Param& item, int mode, int) {
    // The cast requires a switch row, so this hook cannot be put on a number or a text. Outside
    // the load pass the value is left alone, which means that a switch turned on by hand stays on
    // until the next load.
    if (mode == kWalkLoad) static_cast<PBool&>(item).SetValue(false);
}
// A row can have one hook, so effects that belong together are joined in a function like this one.
// The reset mode is set on every visit, the value is replaced in the load pass alone.
void external_data(ParSet& s, Param& item, int mode, int n) {
    never_reset(s, item, mode, n);
    reset_on_load(s, item, mode, n);
}
// Used for a row that exists for its identifier but keeps no state: it is taken out of saving on
// each visit, and whatever a load brings is replaced by false.
void unsaved_reset_on_load(ParSet& s, Param& item, int mode, int n) {
    item.SetSaved(false);
    reset_on_load(s, item, mode, n);
}

// Enables an item while another one holds a given number, without touching its visibility. The two
// spectra headings of the dehummer use it with 0 and 1 for the placement before or after the
// zivirazid, so the one that matches the current place is enabled and the other is greyed out.
template <int32_t Id, int64_t Value>
void enabled_at(ParSet& s, Param& item, int, int) {
    item.SetEnabled(get_current_int_value(s.GetParam(Id)) == Value);
}
// The number 1 is the Smart entry of kTopStyleOptions. The refinements of that style are enabled
// for it alone; with Never or Always they are greyed out. If the numbers of the options change,
// this hook and slow_rise have to change with them.
void top_style_rows(ParSet& s, Param& item, int mode, int n) {
    enabled_at<PARAM_Dadiruzadud_SpectralHole_reconstruct_top_type, 1>(s, item, mode, n);
}
// Adds a fixed width to the shared behaviour for the first row of the group. The width is left
// alone during the declaration and set to 100 in every pass after it, so a width chained onto the
// row would hold only until the first pass.
void first_top_style_row(ParSet& s, Param& item, int mode, int n) {
    top_style_rows(s, item, mode, n);
    if (mode != kWalkDeclare) item.webWidth = 100;
}

// The noise gate: the band slider shows its relative level scaled by the total removal, and the
// band's absolute removal level is derived from the engine's fields (published with the record).
void noise_band(ParSet& s, Param& item, int mode, int number) {
    // The total and the band are linear factors, so scaling one by the other multiplies them,
    // which adds their decibels. With a total of 0.1 (-20 dB) and a band at 0.5 (about -6 dB) the
    // slider shows 0.05, about -26 dB. The row of the total stands before the bands, so its value
    // for this walk is already in place.
    static_cast<PFloat&>(item).SetDisplayScale(get_current_float_value(s.GetParam(PARAM_NoiseLevel)));
    Common* c = s.GetEngine();
    // Bands count from 1, and entry 0 of the arrays is not a band of this page, so it is turned
    // away like a number past the end. The test comes after the display scale is set: without an
    // engine the slider still shows its scaled value, and nothing is written.
    if (!c || !c->settings || number < 1 || number >= Multiband2Settings::kEntries) return;
    Multiband2Settings& gate = c->settings->noiseGate;
    // Pass 4 brackets the section's writes itself; every other walk brackets its one write.
    const bool bracket = mode != kWalkStore;
    // The processing reads the gate's record as a whole, and the sequence tells it when a write is
    // going on. In the store pass the bracket is already open around the section's writes, so
    // opening it again here would nest one inside the other. In the other walks this single store
    // needs a bracket of its own.
    if (bracket) gate.BeginWrite();
    // The array holds plain floats that another thread may read, so the store goes through
    // atomic_ref, which makes the single value indivisible. The limit is computed by the gate from
    // its own fields, not from the slider, so it reflects what has been stored in the engine so
    // far.
    std::atomic_ref<float>(gate.max_volume[number]).store(gate.DerivedLimit(number), std::memory_order_relaxed);
    // Must be reached whenever the matching BeginWrite was called. There is no return between the
    // two, and an early exit added there would leave the record marked as being written.
    if (bracket) gate.EndWrite();
}
// Looks up the frequency that the caption and the meter of a band share, so the two cannot
// disagree about the source. Without an engine, or for a number outside the bands, it gives 0, and
// the caption then reads 0 Hz.
int band_frequency(ParSet& s, int number) {
    const Common* c = s.GetEngine();
    if (!c || !c->settings || number < 1 || number >= Multiband2Settings::kEntries) return 0;
    return frequency_to_hz(c->settings->noiseGate.band_label_hz[number]);
}
// Sets the frequency anew in every walk, so the meter follows when the engine's band frequencies
// change. The cast relies on the row having the DisplayTwo class.
void band_meter(ParSet& s, Param& item, int, int number) {
    static_cast<PDisplayTwo&>(item).SetNumber("%d Hz", band_frequency(s, number));
}
// The band number comes from the distance to the first label's identifier: the first label gives 1
// and the one six further on gives 7. The seven identifiers must therefore be consecutive and in
// band order. The frequency is read when the item is made and becomes part of its label, with
// nothing after the bar, so there is no value to format. Unlike band_meter this does not refresh
// it later.
Param* make_band_label(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    const int32_t hz = band_frequency(s, id - PARAM_NoiseGate_Label_Band1 + 1);
    ParamLabels labels;
    make_param_labels(labels, s.FormatText("%d Hz|", &hz), nullptr, nullptr, nullptr);
    return new PDisplayText(s.GetModel(), s.TextPool(), id, 46, 0, "", labels);
}

// The hook of the phase inversion line, built like the dehummer's: first the buffer is exchanged
// with the item, then a new message is composed into the buffer and set. It needs no flag from the
// page, because everything it reports comes from the switch and one engine value.
void phase_status(ParSet& s, Param& item, int mode, int) {
    auto& text = static_cast<PString&>(item);
    status_transfer(text, s.phaseStatus, sizeof s.phaseStatus, mode);
    if (!is_on(s.GetParam(PARAM_StereoImage_PhaseFix_Enabled))) {
        std::snprintf(s.phaseStatus, sizeof s.phaseStatus, "Off.");
    } else {
        const Common* c = s.GetEngine();
        // The value is a share of a half turn, 0 for in phase and 1 for opposite phase. When the
        // engine or its second chain is missing it is taken as 0, which leads to the message that
        // the phase is fine. It is loaded once, so the tests and the printed angle refer to the
        // same reading.
        const float x = c && c->chainB ? c->chainB->inputPhaseShift.load(std::memory_order_relaxed) : 0.0f;
        // Written as a negated comparison so that a value that is not a number lands here as well,
        // since every comparison with it is false. The next branch turns the share into degrees
        // and rounds by adding a half before cutting: 0.25 gives 45.5 and prints 45, 0.5 gives
        // 90.5 and prints 90. From 0.999 upwards the input counts as fully inverted.
        if (!(x >= 0.001f))
            std::snprintf(s.phaseStatus, sizeof s.phaseStatus, "Input phase ok.");
        else if (x < 0.999f)
            std::snprintf(s.phaseStatus, sizeof s.phaseStatus, "SHIFTING INPUT PHASE BY %d DEGREES.",
                          static_cast<int>(x * 180.0f + 0.5f));
        else
            std::snprintf(s.phaseStatus, sizeof s.phaseStatus, "INPUT IS IN ANTI-PHASE, INVERTING.");
    }
    // The item gets its text from the buffer, after all branches have written to it, so buffer and
    // item agree at the end of each visit. The load pass depends on that, since it starts by
    // giving the buffer back to the item.
    text.SetText(s.phaseStatus);
}

// A post amplifier above 0 dB switches the limit off; with the limit on the post amplifier's
// slider ends at 0 dB.
void post_amp_rule(ParSet& s, Param& item, int, int) {
    // Runs at the limit's row, which follows the post amplifier's row, so the slider already
    // exists during the declaration. Should it be missing or be of another class, the cast gives
    // null and the rule is skipped, leaving the limit as the user set it.
    auto& limit = static_cast<PBool&>(item);
    auto* amp = dynamic_cast<PFloat*>(s.GetParam(PARAM_PostAmp));
    if (!amp) return;
    // Both values are linear, so 1.0 is 0 dB and 10 is +20 dB. The order of the two steps matters.
    // With the slider at 2.0 and the limit on, the limit is first switched off and the maximum
    // then becomes 10. Choosing the maximum first would put it at 1.0 while the slider stands at
    // 2.0. It also means that the limit cannot be switched on until the slider is at 0 dB or
    // lower.
    if (get_current_float_value(amp) > 1.0f) limit.SetValue(false);
    // Reads the limit again after the line above may have changed it. The upper value of 10
    // repeats the maximum that the post amplifier's row declares, so the two have to be changed
    // together.
    amp->SetMaximum(limit.GetValue(kValueCurrent) ? 1.0f : 10.0f);
}

// The row states the same width in its declaration, and this hook, registered for the passes but
// not for the declaration, sets it again in each of them. Change both places or the width will
// jump after the first pass.
void quick_loudness(ParSet&, Param& item, int, int) { item.webWidth = 200; }
// Hides the item on every visit, since the walk may show it again through the row's condition. The
// mark as deprecated is set once, during the declaration. The row stays in the table, so its value
// still takes part in quick_hand_over.
void quick_bb(ParSet&, Param& item, int mode, int) {
    item.SetVisible(false);
    if (mode == kWalkDeclare) item.SetDeprecated(true, false);
}

// Makes a store to a plain float field indivisible for a thread that reads it at the same time. It
// gives no order between fields: a reader may see some new factors next to some old ones for a
// moment. That is acceptable for independent gain factors, but not for values that are valid only
// together, which need a bracket as in noise_band.
void relaxed(float& field, float v) { std::atomic_ref<float>(field).store(v, std::memory_order_relaxed); }

// Quick adjust into the blocks it steers: both multiband compressors get the same factors (their
// square roots while both run, so that the two in series give the full factor); the deep bass
// synthesis and the bass harmonics get theirs unchanged.
void quick_hand_over(ParSet& s, Param&, int, int) {
    // Hangs on the last row of the Quick adjust group, so that all sliders above it have been
    // visited when the factors are computed. A new Quick adjust row that feeds this function has
    // to go before that one. Its own item is not used.
    Common* c = s.GetEngine();
    if (!c || !c->settings) return;
    const Common::QuickAdjust& q = c->quickAdjust;
    // The switches are read from the registry and belong to the multiband section. The square root
    // is taken only when both run: a density of 2 becomes about 1.414 in each, and the two in
    // series multiply back to 2. With one of them running the factor stays 2 and is written to
    // both, so the idle one already holds a value. Switching either compressor on or off changes
    // the result at the next walk.
    const bool both = is_on(s.GetParam(PARAM_multiband3_on)) && is_on(s.GetParam(PARAM_multiband5_on));
    const auto factor = [both](float v) { return both ? std::sqrt(v) : v; };
    AudioSubchainSettings& a = *c->settings;
    for (MultibandSection* m : {&a.multiband1, &a.multiband2}) {
        MultibandSection::QuickAdjust& k = m->quick;
        // The aggressiveness is inverted on its way into the blocks: a slider at 2 gives 0.5, and
        // about 0.707 for each compressor when both run. The floor of 0.01 keeps the division
        // finite if the field holds 0 or less, so the factor cannot exceed 100.
        relaxed(k.aggressiveness, factor(1.0f / std::max(0.01f, q.aggressiveness)));
        relaxed(k.density, factor(q.density));
        relaxed(k.bass_density, factor(q.bassDensity));
        relaxed(k.mids_density, factor(q.midsDensity));
        relaxed(k.presence_density, factor(q.presenceDensity));
        relaxed(k.highs_density, factor(q.highsDensity));
        relaxed(k.bass_bandmix, factor(q.bassBandMix));
        relaxed(k.mids_bandmix, factor(q.midsBandMix));
        relaxed(k.presence_bandmix, factor(q.presenceBandMix));
        relaxed(k.highs_bandmix, factor(q.highsBandMix));
    }
    // One slider feeds three places of the same effect, both bands and the equalizer. They do not
    // run in series in the way the compressors do, as far as this hand-over is concerned, so no
    // square root is taken and each gets the slider's factor as it is.
    relaxed(a.vozaZiri.band1_settings.quick_amount, q.biyf);
    relaxed(a.vozaZiri.band2_settings.quick_amount, q.biyf);
    relaxed(a.vozaZiri.equalizerQuick, q.biyf);
    // The harmonics slider goes to two blocks, again unchanged. These stores take place even
    // though the slider itself is hidden, so the field's value has an effect whether or not the
    // user can see it.
    relaxed(a.bassBoost.quick_amount, q.bb);
    relaxed(a.vudadororeza.quick_amount, q.bb);
}

// The loudness measurement follows the CPU-heavy display setting, whatever the item was set to.
void loudness_switch(ParSet& s, Param&, int, int) {
    // The copied setting is the same one that cpu_heavy_shown tests, so the measurement runs
    // exactly when its meters can be seen. Because the copy is made in every walk, a click on the
    // switch does not last.
    if (Common* c = s.GetEngine()) c->engineSettings.itu1770Display = c->engineSettings.outputFmRfOn;
}
// Condition of the loudness meters and their scale. It looks at the engine's field directly, not
// at an item, and is false without an engine.
bool cpu_heavy_shown(ParSet& s, Param&) {
    const Common* c = s.GetEngine();
    return c && c->engineSettings.outputFmRfOn != 0;
}
// Keeps the loudness meters at double width in every pass, like quick_loudness. It is also
// attached to the combined meter, so all of them stay equally wide.
void loudness_meter(ParSet&, Param& item, int, int) { item.webWidth = 200; }

// The registry's shared layout copy beside the Levels heading: shown, double wide, while that
// heading is listed, and hidden again with the next heading; after the first overview heading it
// returns to the normal width, still hidden, which is how the section leaves it.
void copy_beside_levels(ParSet& s, Param& item, int, int) {
    // There is one copy for the whole registry, so this hook, copy_hidden and copy_normal_width
    // act on the same object and each leaves it in a state the next one starts from. The result
    // depends on the order of the three headings in the table. A registry without a copy is
    // accepted, and then nothing happens.
    if (PCopy* copy = s.SharedCopy()) {
        copy->SetVisible(item.visible.load() && item.IsInUse(-1));
        copy->webWidth = 200;
    }
}
// Ends the stretch in which the copy is shown. It does not touch the width, which stays double
// until copy_normal_width resets it, so a row placed between the two headings would still find the
// wide copy.
void copy_hidden(ParSet& s, Param&, int, int) {
    if (PCopy* copy = s.SharedCopy()) copy->SetVisible(false);
}
void copy_normal_width(ParSet& s, Param&, int, int) {
    // Restores the width for the sections that come after this one and use the same copy. It hides
    // the copy again as well, so the section leaves the same state behind even if the heading
    // before it was removed.
    if (PCopy* copy = s.SharedCopy()) {
        copy->webWidth = 100;
        copy->SetVisible(false);
    }
}

// The "SD" heading starts greyed out while speech detection is off.
void speech_heading(ParSet& s, Param& item, int, int) { item.SetEnabled(is_on(s.GetParam(PARAM_VoiceDetection_On))); }

// ---- the waveform displays of the zivirazid ----
// The left channel's input, veil and output displays, then the right channel's: each centres on
// its channel's output, shows its trace with the restored-sample marks as companion, and the veil
// display adds the upper and lower veils (the wrapper's integer traces, engine scale).
Param* make_wave(ParSet& s, int32_t id, int32_t follows, bool veil) {
    // The items are made even when there is no engine or the block has not been created: then z is
    // null and so are all traces, the counter and the update mark handed to the display. The
    // constructor call has to keep guarding each use of z for that reason.
    Common* c = s.GetEngine();
    ZivirazidWrapper<1>* z = c && c->chainB ? c->chainB->blocks.zivirazid1 : nullptr;
    // The link ties a display to one made earlier. On the left the veil follows the input and the
    // output follows the veil; on the right each display follows its left counterpart. The
    // followed item must already be in the registry, so its row has to come first; otherwise the
    // lookup or the cast gives null and the display stands alone. A negative number means no link.
    auto* link = follows >= 0 ? dynamic_cast<PDcWave*>(s.GetParam(follows)) : nullptr;
    // The channel and the kind of display are worked out from the identifier alone. This needs
    // input, veil and output to be numbered consecutively in that order for each channel, and the
    // right channel's identifiers to lie above the left's. For the right veil display the first
    // test gives channel 1 and the subtraction gives 1, the veil.
    const int channel = id >= PARAM_DCWAVE_IN_R ? 1 : 0;
    const int shown = id - (channel ? PARAM_DCWAVE_IN_R : PARAM_DCWAVE_IN);  // 0 input, 1 veil, 2 output
    using W = ZivirazidWrapper<1>;
    // The traces of the two channels lie next to each other, the right one directly after the
    // left, so adding the channel to a curve's number picks the right trace. The curve constants
    // therefore name the left channel. The result points into the wrapper and is not a copy, so
    // the display reads the data the block updates.
    const auto trace = [&](int curve) -> const int32_t* { return z ? z->traces[curve + channel] : nullptr; };
    const int shownCurve = shown == 0 ? W::kInputCurve : shown == 1 ? W::kDetectionCurve : W::kOutputCurve;
    // The output trace comes first as the one to centre on, then the trace to show and the marks.
    // The veils are passed to the veil displays alone, null for the others, and the same flag is
    // passed on behind the link so that the display knows its kind.
    return new PDcWave(s.GetModel(), s.TextPool(), id, z ? z->display_updated : nullptr,
        z ? &z->display_count : nullptr,
                       trace(W::kOutputCurve), trace(shownCurve), trace(W::kMarkCurve),
                       veil ? trace(W::kUpperVeilCurve) : nullptr, veil ? trace(W::kLowerVeilCurve) : nullptr, link,
                       veil, 0, 1);
}
// Turns the two choices of a display into template arguments, so that each combination is a plain
// function that a built row can hold. The followed identifier is -1 for the first display, which
// has nothing before it to follow.
template <int32_t Follows, bool Veil>
Param* wave(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return make_wave(s, id, Follows, Veil);
}
// The meter compares two level series held in neighbouring records, the first at kZivirazid. The
// getters return untyped pointers, which are cast back here. Without an engine both stay null, and
// without an analysis block the getters return null themselves, so the meter is made in any case.
Param* make_zivirazid_meter(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    Common* c = s.GetEngine();
    auto* a = c ? static_cast<MeterHistory*>(track<analysis_track::kZivirazid>(*c)) : nullptr;
    auto* b = c ? static_cast<MeterHistory*>(track<analysis_track::kZivirazid + 1>(*c)) : nullptr;
    return new PDisplayTwo(s.GetModel(), s.TextPool(), id, 1, 12, -12, 6, 1, a, b, 1, true, 5, "", 4);
}
Param* make_fm_hiss(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PFmHiss(s.GetModel(), s.TextPool(), id, nullptr);
}
// The display reads the first stereo block of the second chain, or gets null while there is no
// chain. The height is set here on the item because the row gives no size of its own; a size
// chained onto the row would be a second place for the same thing.
Param* make_azimuth(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    Common* c = s.GetEngine();
    Stereo* block = c && c->chainB ? c->chainB->blocks.stereo[0] : nullptr;
    auto* item = new PAzimuth(s.GetModel(), s.TextPool(), id, block);
    item->webHeight = 250;
    return item;
}

// The numbers are what the engine's field holds and what the two spectra headings are compared
// with: 0 selects the heading for the place before the zivirazid, 1 the one after it. Renumbering
// the list would break both.
const EnumOption kPlacementOptions[] = {{0, "0", "Before Zivirazid"}, {1, "1", "After Zivirazid"}};
const EnumOption kDeclipIfOptions[] = {{1, "1", "Short term"}, {2, "2", "Long term"}, {3, "3", "Either"},
    {4, "4", "Both"}};
const EnumOption kBlockSizeOptions[] = {
    {0, "Big only", "Big only (worst quality)"}, {1, "Big and intermediate", ""}, {2, "All", "All (best quality)"}};
// The order of the entries is the order of the list, which is why 1 stands before 0. Code that
// depends on the choice, such as top_style_rows and slow_rise, compares the number and not the
// position, so entries can be moved but not renumbered.
const EnumOption kTopStyleOptions[] = {
    {1, "Smart", "Smart, based on audio"}, {0, "Never", "Never generate top end"},
    {2, "Always", "Always generate top end"}};

// Flags shared by the left channel's displays and the zivirazid's meter. The right channel's
// displays pass the bypass flag without the other, so this constant is not for every waveform.
constexpr uint32_t kWave = kPostTrackBypass | kPostEnabledFollowsShown;
// For the test switches of the pre-ringing killer: left out of presets and files, hidden and
// disabled from the start. Two of the three rows that use it add further flags to it.
constexpr uint32_t kUnsavedHidden = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled;

// Pass-3 conditions of this section that combine several items.
bool pnr_on_usable(ParSet& s, Param& i) { return on<PARAM_pnr_on>(s, i) && filter_usable(s); }
// The difference of the dehummer can be heard only if it has something to filter with, so the
// usable data is required on top of the two conditions that the other difference switches have.
bool pnr_diff(ParSet& s, Param& i) { return pnr_on_usable(s, i) && hear_and_difference(s, i); }
// The choice of before or after makes sense only while both blocks run, so the placement is hidden
// when either is off. The stored choice is not changed by that and applies again when both are
// back on.
bool pnr_place(ParSet& s, Param& i) {
    return on<PARAM_pnr_on>(s, i) && get_current_bool_value(s.GetParam(PARAM_zivirazid_on));
}
// Training by hand and continuous learning exclude each other on the page: while the latter is on,
// both training switches are hidden. Which of the two is offered otherwise is decided in
// training_switch, not here.
bool training(ParSet& s, Param& i) { return on<PARAM_pnr_on>(s, i) && !on<PARAM_pnr_continuous_learning>(s, i); }
// Deliberately weaker than engine_filter_usable: it asks only whether a print exists. The button
// that clears the data thus stays within reach while a training runs or when the print has no
// match.
bool print_learned(ParSet& s, Param&) {
    const Common* c = s.GetEngine();
    return c && c->settings && c->settings->dehummer.printReady.load(std::memory_order_acquire) != 0;
}
// An overshoot margin applies to a number of samples around a peak. With that number at 0 there is
// nothing for it to act on, so the slider appears from 1 sample upwards and only with lossy input
// selected.
bool lossy_margin(ParSet& s, Param& i) {
    return on<PARAM_zivirazid_mp3>(s, i) && get_current_int_value(s.GetParam(PARAM_zivirazid_mp3_margin_samples)) > 0;
}
// Needs a block size order of 12 or more, that is 4096 samples, besides the main switch and the
// Hear position. At 2048 samples the switch is hidden even though the hole filler below is still
// offered.
bool preringing(ParSet& s, Param& i) {
    return on<PARAM_DadiruzadudEnabled>(s, i) && block_size_order(s) > 11 && not_heard_before<kHearDadiruzadud>(s, i);
}
bool preringing_diff(ParSet& s, Param& i) {
    return on<PARAM_Dadiruzadud_PreringingKiller_Enabled>(s, i) && hear_and_difference(s, i);
}
// The hole filler works from order 11, 2048 samples, upwards. The setting for heavy processing
// belongs to another section and narrows this only if it exists, is enabled and stands above 2; if
// it is missing or greyed out the filler is allowed.
bool hole_filler(ParSet& s, Param& i) {
    Param* heavy = s.GetParam(PARAM_block_heavy_processing);
    const bool light = !heavy || !heavy->enabled.load() || get_current_int_value(heavy) <= 2;
    return on<PARAM_DadiruzadudEnabled>(s, i) && block_size_order(s) > 10 && not_heard_before<kHearHoleFiller>(s, i) &&
           light;
}
// The style has to be operable as well as set to Smart, so the slow rise switch goes away when the
// hole filler is off and its style list is disabled. A missing item counts as no.
bool slow_rise(ParSet& s, Param&) {
    Param* type = s.GetParam(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_type);
    return type && type->enabled.load() && get_current_int_value(type) == 1;
}
// Offered while the stronger variant is off. When that one is on it takes the place of this
// switch, so just one of the two levels of protection is left to operate.
bool flutter(ParSet& s, Param& i) {
    return on<PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby_slow_up>(s, i) &&
           !on<PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby_slow_up_flutter_stronger>(s, i);
}
// Asks for three states of the neighbouring switch: present, enabled and off. Its current value
// alone would not do, because a disabled item still has one.
bool top_part(ParSet& s, Param& i) {
    Param* nearby = s.GetParam(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby);
    return on<PARAM_Dadiruzadud_SpectralHole_On>(s, i) && nearby && nearby->enabled.load() &&
           !get_current_bool_value(nearby);
}
bool dereverb_diff(ParSet& s, Param& i) { return on<PARAM_DeReverb_Enabled>(s, i) && hear_and_difference(s, i); }
bool noise_diff(ParSet& s, Param& i) { return on<PARAM_NoiseEnabled>(s, i) && hear_and_difference(s, i); }
// One difference switch serves the azimuth, the phase limit and the phase inversion, since all
// three are parts of the same block. It is offered as soon as any of them is on.
bool phase_diff(ParSet& s, Param& i) {
    return (on<PARAM_StereoAzimuth_Enabled>(s, i) || on<PARAM_StereoFixPhase_on>(s, i) ||
            on<PARAM_StereoImage_PhaseFix_Enabled>(s, i)) &&
           hear_and_difference(s, i);
}
// Most Quick adjust sliders act through the multiband compressors, so one running compressor is
// enough to show them. The same two switches decide in quick_hand_over whether the factors are
// split.
bool multibands(ParSet& s, Param& i) { return on<PARAM_multiband3_on>(s, i) || on<PARAM_multiband5_on>(s, i); }
// The deep bass slider feeds both bands and the equalizer, so any one of the three being on gives
// it something to act on.
bool deep_bass(ParSet& s, Param& i) {
    return on<PARAM_biyf1_on>(s, i) || on<PARAM_biyf2_on>(s, i) || on<PARAM_biyf_equalizer_on>(s, i);
}
// For headings that concern the effect of the speech detection on another block: they are listed
// only while the detection and that block are both on.
template <int32_t Id>
bool speech_and(ParSet& s, Param& i) {
    return on<PARAM_VoiceDetection_On>(s, i) && on<Id>(s, i);
}


// Each of these names one instantiation of on, so the rows stay short and a condition used by many
// rows is stated once. They are function pointers fixed by the compiler; the items are looked up
// when the condition is called.
constexpr auto kZivOn = on<PARAM_zivirazid_on>;
constexpr auto kTilt = on<PARAM_tilt_level_detection>;
constexpr auto kMp3 = on<PARAM_zivirazid_mp3>;
constexpr auto kHole = on<PARAM_Dadiruzadud_SpectralHole_On>;
constexpr auto kGate = on<PARAM_NoiseEnabled>;
constexpr auto kHiss = on<PARAM_FmHiss_on>;
constexpr auto kSibilance = on<PARAM_VoiceDetection_VoiceSibilanceOn>;
constexpr auto kMono = on<PARAM_VoiceDetection_VoiceMonoOn>;

// The noise gate's seven bands, each a slider, its frequency caption and its meter.
constexpr SectionRow kNoiseBandRows[] = {
    [] {
        // The row is completed in a lambda called on the spot, because the curve and the step have
        // no chaining call and a constexpr array needs finished values. The %d in key and name
        // takes the band number, so band 3 is stored as NoisLvl3. In the label the value format is
        // written with a doubled percent sign, so that after the band number has been filled in,
        // %+.0f is left for the value.
        Row x = db(PARAM_NoiseGate_Band1, "NoisLvl%d", "Relative noise gate level - Band %d", 0, 0, 10, 100, 100, 1,
                   "Relative band {%d} noise removal|%%+.0f dB")
                    .field(settings_field<&AudioSubchainSettings::noiseGate, &Multiband2Settings::noise_band, 1>)
                    .published(noise_gate_sequence)
                    .web(50)
                    .level(1)
                    .shownWhen(kGate)
                    .hook(noise_band, kDeclareAndAllPasses);
        x.r.payload.curve = 4;
        // The field getter points at entry 1 of the band array and each further band lies one
        // float on, so band 3 is found two floats after band 1. The step is in bytes and has to
        // follow the element type of noise_band.
        x.r.engineStep = sizeof(float);
        return x.r;
    }(),
    [] {
        // The label given here has the same form as the one make_band_label composes, and replaces
        // the bare bar that built puts in. What the user reads is the frequency, not the band
        // number.
        Row x = built(PARAM_NoiseGate_Label_Band1, make_band_label).level(100).shownWhen(kGate);
        x.r.labels[0] = "%d Hz|";
        x.r.fixedLabels = true;
        return x.r;
    }(),
    [] {
        Row x = base(RowClass::DisplayTwo, PARAM_NoiseGate_OutBar_Band1)
                    .post(kPostTrackBypass | kPostEnabledFollowsShown)
                    .web(50)
                    .level(1)
                    .shownWhen(kGate)
                    .hook(band_meter, kDeclareAndAllPasses);
        // The same five places that meter1 fills, written out because this class shows two series
        // and has no maker. The frequency caption is added by band_meter in every walk.
        x.r.payload.meter[0] = 1;
        x.r.payload.meter[1] = -18;
        x.r.payload.meter[2] = 0;
        x.r.payload.meter[3] = 6;
        x.r.payload.meter[4] = 1;
        x.r.payload.color = 6;
        x.r.payload.shortText = "";
        x.r.payload.extra = 4;
        // Both sources are the getters with a band index, so one template row serves all seven
        // meters. They must stay a pair from the same band, since the two series are drawn in one
        // meter.
        x.r.payload.secondAt = gate_track_b;
        x.r.engineAt = gate_track_a;
        return x.r;
    }(),
};
// The three template rows are repeated for seven bands. The count has to fit the rest: seven
// consecutive identifiers for each of the three items, two level records per band, and more than
// seven entries in the gate's arrays, because noise_band turns away numbers from kEntries up.
constexpr RowFamily kNoiseBands = row_family(kNoiseBandRows, 7);

// The order of the rows is part of the behaviour, because hooks run as a walk reaches them. The
// dehummer's page must precede its items, the plain training switch the adding one, a followed
// waveform its follower, the total noise removal the bands, the post amplifier its limit, and the
// last Quick adjust row must stay last in its group. The three headings that handle the shared
// copy depend on their order too. Before moving a row, check its hook and the hooks that look it
// up.
constexpr SectionRow kRows[] = {
    // Home banners and the zivirazid's left-channel waveforms.
    head(ID_OPEN_KZX_HOME_NAME, "Varnok Orlavex").post(kPostEnabledFollowsShown).level(100).in(kGlobal),
    head(ID_OPEN_KZX_LOW_LATENCY_MODE, "Varnok Orlavex - Extreme low latency mode activated")
        .post(kPostEnabledFollowsShown).level(100).shownWhen(never),
    head(ID_OPEN_KZX_LOW_LATENCY_MODE_GLITCHES,
        "Meter displays are disabled to protect against possible audio glitches")
        .post(kPostEnabledFollowsShown).level(100).shownWhen(never),
    head(ID_OPEN_KZX_HOME_NAME_ENABLEDISABLE, "Extreme low latency, show meters anyway")
        .post(kPostEnabledFollowsShown).level(100).shownWhen(never),
    built(PARAM_DCWAVE_IN, wave<-1, false>).post(kWave).web(50, 400).level(100).shownWhen(kZivOn),
    built(PARAM_DCWAVE_VEIL, wave<PARAM_DCWAVE_IN, true>).post(kWave).web(33, 400).level(100).shownWhen(kZivOn),
    built(PARAM_DCWAVE_OUT, wave<PARAM_DCWAVE_VEIL, false>).post(kWave).web(50, 400).level(100).shownWhen(kZivOn),
    // The repair overview.
    page(ID_SUBLEVEL_TOP1, 0, "Repair", "Repair"),
    head(ID_OPEN_PNR_OVERVIEW, "Devovodi noise and hum removal").shownWhen(active<PARAM_pnr_on>),
    head(ID_OPEN_DECLIPMAIN_OVERVIEW, "Zivirazid"),
    head(ID_OPEN_DEQUANTMAIN_OVERVIEW, "Dequantizer").shownWhen(active<PARAM_dequantizer_on>),
    head(ID_OPEN_DADIRUZADUD, "Settings").level(100).shownWhen(active<PARAM_DadiruzadudEnabled>),
    head(ID_OPEN_DADIRUZADUDMAIN_OVERVIEW, "Dadiruzadud (MP3/MPEG2 repair)").shownWhen(active<PARAM_DadiruzadudEnabled>),
    spectrum(INPUT_MP3HOLE_2, 0, chain_spectrum<&ProcessingChain::holeSpectrum>).web(50, 355).shownWhen(kHole),
    spectrum(OUTPUT_MP3HOLE_2, 1, chain_spectrum<&ProcessingChain::holeSpectrum>).web(50, 355).shownWhen(kHole),
    head(ID_OPEN_NOISEGATEMAIN_OVERVIEW, "Noise gate").shownWhen(active<PARAM_NoiseEnabled>),
    // The scopes: audio and FM, audio, repair.
    marker(ID_BEGIN_AUDIOFM_START, "---AUDIO/FM START---"),
    marker(ID_BEGIN_AUDIO_START, "---AUDIO START---"),
    marker(ID_BEGIN_REPAIR_START, "---REPAIR START---"),

    // ---- the dehummer ----
    page(ID_SUBLEVEL_PNR, 1, "Devovodi", "Devovodi").level(1).in(kPnr).hook(dehummer_page, kDeclareAndAllPasses),
    head(ID_OPEN_PNR, "General").shownWhen(active<PARAM_pnr_on>),
    sw(PARAM_pnr_on, "PnEnable", "Enabled", 1, "Devovodi|%s").field(settings_field<&AudioSubchainSettings::dehummer,
        &PnrSettings::on>, FieldWidth::Byte)
        .shownWhen(not_heard_before<kHearDehummer>),
    head(ID_OPEN_PNR_SOUND, "Sound").level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_LEARNING, "Training").level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_FILTERING, "Filtering").level(100).shownWhen(on<PARAM_pnr_on>),
    status(NOSAVEPARAM_devovodi_status).shownWhen(on<PARAM_pnr_on>).hook(dehummer_status, kDeclareAndAllPasses),
    sw(PARAM_pnr_diff, "PnDiff", "Differenec", 0,
        "Difference|%s").field(settings_field<&AudioSubchainSettings::dehummer, &PnrSettings::diff>, FieldWidth::Byte)
        .post(kPostEnabledFollowsShown).level(1).shownWhen(pnr_diff),
    sw(PARAM_pnr_hear, "PnHear", "Hear", 0, "Hear|%s").field(settings_field<&AudioSubchainSettings::singleChoice,
        &SingleChoiceFlags::flags, kHearDehummer>).post(kPostHear).level(1)
        .shownWhen(hear_and_difference),
    choice(PARAM_pnr_after_zivirazid, "PnAftDc", "After zivirazid", kPlacementOptions, 2, 1, "Location|%s")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::pnrAfterZivirazid>,
            FieldWidth::Byte).post(kPostEnabledFollowsShown).level(3)
        .shownWhen(pnr_place),
    db(PARAM_pnr_min_multiplier, "PnMiMul", "Minimum Multiplier", 1, 0.25, 2, 10, 1, 100,
       "Minimum Multiplier|%+.1f dB (%.0f%%)").field(settings_field<&AudioSubchainSettings::dehummer,
       &PnrSettings::minimumWeight>).level(3).shownWhen(pnr_on_usable),
    db(PARAM_pnr_avg_multiplier, "PnAvMul", "AVG Multiplier", 1, 0.25, 2, 10, 1, 100,
       "AVG Multiplier|%+.1f dB (%.0f%%)").field(settings_field<&AudioSubchainSettings::dehummer,
       &PnrSettings::meanWeight>).level(2).shownWhen(pnr_on_usable),
    flt(PARAM_pnr_sigma_multiplier, "PnSiMul", "Sigma", 1, 0, 5, 10, 1, "Sigma (variance multiplier)|%+.1f",
        "Sigma|%+.1f").field(settings_field<&AudioSubchainSettings::dehummer,
        &PnrSettings::sigmaMultiplier>).level(2).shownWhen(pnr_on_usable),
    flt(PARAM_pnr_sigma_steepness, "PnSiStp", "Sigma Steepness", 0, 0, 1, 1, 100, "Sigma Steepness|%.0f%%")
        .field(settings_field<&AudioSubchainSettings::dehummer,
            &PnrSettings::sigmaSteepness>).level(3).shownWhen(pnr_on_usable),
    head(ID_OPEN_PNR_ANALYSIS, "ANALYSIS STEP").shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_ANALYSIS_LEARN, "Train").level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS, "Training parameters").level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2, "Parameters that affect training - must be set before training")
        .level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_FILTER_SETTINGS, "Devovodi filter strength").level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_FILTER_SETTINGS2, "Devovodi active filtering settings").level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_MEDIAN, "Minimum value").level(100).shownWhen(on<PARAM_pnr_on>),
    head(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_AVERAGE, "Average and Sigma values").level(100).shownWhen(on<PARAM_pnr_on>),
    flt(PARAM_pnr_analysis_min_median_position, "PnAnMMP", "Minimum Median Position", 0, 0, 1, 1, 100,
        "Ignore lowest measurements for minimum|%.0f%%").field(settings_field<&AudioSubchainSettings::dehummer,
        &PnrSettings::medianPosition>).level(3).shownWhen(on<PARAM_pnr_on>),
    flt(PARAM_pnr_analysis_ignore_lowest_values, "PnAnILV", "Ignore lowest values", 0, 0, 0.5, 1, 100,
        "Ignore lowest measurements|%.0f%%").field(settings_field<&AudioSubchainSettings::dehummer,
        &PnrSettings::ignoreLowest>).level(3).shownWhen(on<PARAM_pnr_on>),
    flt(PARAM_pnr_analysis_ignore_highest_values, "PnAnIHV", "Ignore highest values", 0, 0, 0.5, 1, 100,
        "Ignore highest measurements|%.0f%%").field(settings_field<&AudioSubchainSettings::dehummer,
        &PnrSettings::ignoreHighest>).level(3).shownWhen(on<PARAM_pnr_on>),
    // The training switches: both show the engine's learning request (pass 5 loads it at each),
    // only a user's change writes it.
    sw(PARAM_analysis_collect_data, "PnCollec", "Collect Data", 1, "Train with current input|%s")
        .read(learning_requested).post(kPostNotSaved).shownWhen(training).hook(first_training_switch, kDeclareAndAllPasses),
    sw(PARAM_analysis_collect_data_add, "PnColle2", "Collect Data", 1,
       "Train with current input, add to existing training data|%s")
        .read(learning_requested).post(kPostNotSaved).shownWhen(training).hook(adding_training_switch, kDeclareAndAllPasses),
    button(PARAM_PNR_RESET, &Model::ClearDevovodiTraining, "Clear training data|").shownWhen(print_learned),
    head(ID_OPEN_PNR_CONTINUOUS, "Continuous Learning").shownWhen(on<PARAM_pnr_on>),
    sw(PARAM_pnr_continuous_learning, "PnCont", "Continuous learning", 1, "Continuous learning (EXTREME CPU)|%s",
       "Continuous (HIGH CPU)|%s").field(settings_field<&AudioSubchainSettings::dehummer,
       &PnrSettings::continuousLearning>, FieldWidth::Byte).level(3).shownWhen(on<PARAM_pnr_on>),
    flt(PARAM_pnr_continuous_learning_time, "PnCLTime", "Continuous learning interval", 1, 0.1, 0.5, 3600, 1,
        "Learn from the past (EXTREME CPU LOAD)|%+.1f sec", "Interval|%+.1f s")
        .field(settings_field<&AudioSubchainSettings::dehummer,
            &PnrSettings::learningTime>).level(3).shownWhen(on<PARAM_pnr_continuous_learning>),
    sw(PARAM_pnr_new_valid_data_available, "PnExtern", "External PNR data available", 0,
       "External Devovodi data available|%s").value(0).init(InitSource::Constant).level(100).shownWhen(on<PARAM_pnr_on>).hook(external_data, kDeclareAndAllPasses),
    head(ID_OPEN_DEVOVODI_SPECTRA, "Devovodi"),
    head(ID_OPEN_DEVOVODI_SPECTRA_0, "Devovodi").level(100).hook(enabled_at<PARAM_pnr_after_zivirazid, 0>, kDeclareAndAllPasses),
    head(ID_OPEN_DEVOVODI_SPECTRA_1, "Devovodi").level(100).hook(enabled_at<PARAM_pnr_after_zivirazid, 1>, kDeclareAndAllPasses),
    spectrum(INPUT_DEVOVODI_INPUT, 0, chain_spectrum<&ProcessingChain::pnrSpectrum>).web(50, 600).shownWhen(pnr_on_usable),
    spectrum(INPUT_DEVOVODI_OUTPUT, 1, chain_spectrum<&ProcessingChain::pnrSpectrum>).web(50, 600).shownWhen(pnr_on_usable),

    // ---- the zivirazid ----
    page(ID_SUBLEVEL_ZIVIRAZID, 1, "Zivirazid", "Zivirazid").level(1).in(kZivirazid),
    head(ID_OPEN_DECLIPMAIN, "General").shownWhen(active<PARAM_zivirazid_on>),
    sw(PARAM_zivirazid_on, "DcEnable", "Enabled", 1,
        "Zivirazid|%s").field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::on>,
        FieldWidth::Byte)
        .shownWhen(not_heard_before<kHearZivirazid>),
    sw(PARAM_zivirazid_Hear, "DcHear", "Hear", 0, "Hear|%s").field(settings_field<&AudioSubchainSettings::singleChoice,
        &SingleChoiceFlags::flags, kHearZivirazid>).post(kPostHear).level(1)
        .shownWhen(hear_and_difference),
    built(OUTPUT_ZIVIRAZID, make_zivirazid_meter).post(kWave).shownWhen(kZivOn),
    page(ID_SUBLEVEL_ZIVIRAZID_TYPE, 2, nullptr, "Input").level(1),
    head(ID_OPEN_DECLIPANALOG, "Input signal").level(1).shownWhen(kZivOn),
    sw(PARAM_zivirazid_analog_input, "DcAnalog", "Analog input", 0, "Input is analog or resampled|%s")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::analogInput>,
            FieldWidth::Byte).level(1).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPMP3, "Input MP3").level(1).shownWhen(kMp3),
    sw(PARAM_zivirazid_mp3, "DcMp3", "MP3 input", 0, "Input might be lossy (MP3, AAC etc.)|%s")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::mp3>,
            FieldWidth::Byte).level(1).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPANALOG_MORE, "Lossy input settings").post(kPostEnabledFollowsShown).level(100).shownWhen(kMp3),
    [] {
        // The only whole-number row of the table, so it is put together here without a maker of
        // its own. Its range of 0 to 10 samples includes 0 on purpose: lossy_margin then hides the
        // overshoot slider that follows.
        Row x = named(base(RowClass::Int, PARAM_zivirazid_mp3_margin_samples), "DcMp3Smp", "MP3 number of samples",
                      "Smearing by lossy codec|%d samples", nullptr, nullptr)
                    .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::mp3MarginSamples>,
                        FieldWidth::Int32)
                    .web(50)
                    .level(2)
                    .shownWhen(kMp3);
        x.r.payload.minimum = 0;
        x.r.payload.maximum = 10;
        x.r.payload.resolution = 100;
        return x.r;
    }(),
    db(PARAM_zivirazid_mp3_margin, "DcMp3Mar", "MP3 margin", 2, 0.70710677, 1, 1, 1, 100,
       "Expect lossy overshoots up to|%+.2f dB (%.0f%%)").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::mp3Margin>).web(50).level(2).shownWhen(lossy_margin),
    head(ID_OPEN_DECLIPTILT, "Input tilt").level(1).shownWhen(kTilt),
    sw(PARAM_tilt_level_detection, "DcTiltOn", "Tilt level detection enabled", 0, "Input might be tilted|%s")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::tiltLevelDetection>,
            FieldWidth::Byte).level(1).shownWhen(kZivOn),
    sw(PARAM_only_declip_if_tilt_found, "DcChkTil", "Only declip if tilt can be determined", 0,
       "Stop declipping if no tilt level (including 0) can be detected|%s", "No declipping if no tilt|%s")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::onlyIfTiltFound>,
            FieldWidth::Byte).level(2).shownWhen(kTilt),
    flt(PARAM_default_center_tilt, "DcTilDef", "Tilt default level", 1, -0.125, 0.125, 2, 180, "Default tilt|%.1f deg")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::defaultCenterTilt>).level(2).shownWhen(kTilt),
    flt(PARAM_tilt_minimum_level, "DcTilMin", "Tilt minimum level", 1, -0.5, 0.5, 2, 180,
        "Lowest possible tilt|%.1f deg").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::tiltMinimumLevel>).level(2).shownWhen(kTilt),
    flt(PARAM_tilt_maximum_level, "DcTilMax", "Tilt maximum level", 1, -0.5, 0.5, 2, 180,
        "Highest possible tilt|%.1f deg").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::tiltMaximumLevel>).level(2).shownWhen(kTilt),
    flt(PARAM_tilt_maximum_motion, "DcTilMov", "Tilt maximum adjustment per measurement", 1, 0, 1, 1, 180,
        "Max tilt adjustment per measurement|%.1f deg").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::tiltMaximumMotion>).level(2).shownWhen(kTilt),
    head(ID_OPEN_DECLIPTILTDISPLAY, "Input and detilted").shownWhen(kTilt),
    page(ID_SUBLEVEL_ZIVIRAZID_RESTORATION, 2, nullptr, "Restoration").level(1),
    head(ID_OPEN_ZIVIRAZID_RESTORATION, "Restoration").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPSETTINGS, "CPU usage").level(1).shownWhen(kZivOn),
    flt(PARAM_zivirazid_stepreduction, "DcStepRd", "Reduction precision", 0, 0, 0.98, 1, 100,
        "Quality (increases CPU load)|%3.f%%").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::stepReduction>).level(1).shownWhen(kZivOn),
    flt(PARAM_zivirazid_quality, "DcQual", "Quality", 3, 1, 40, 100, 0.1,
        "Quality / Precision (increases CPU load)|%3.1f").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::quality>).level(4).shownWhen(kZivOn),
    flt(PARAM_zivirazid_maxdistortion, "DcMaxDis", "Maximum expected distortion level", 1, 0.01, 0.25, 1, 100,
        "Max. input distortion (increases CPU load)|%5.2f%%", "Max distortion|%5.2f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::maxDistortion>).level(4).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPSETTINGS_SOUND, "Sound").level(1).shownWhen(kZivOn),
    db(PARAM_zivirazid_AllowAddDynamics_static, "DcDynSta", "Allow more dynamics (static)", 1, 1, 4, 128, 1, 1,
       "Maximum constant allowed increase of tone levels|%+.1f dB").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::allowAddDynamics>).level(1).shownWhen(kZivOn),
    flt(PARAM_zivirazid_AllowAddDynamics_dynamic, "DcDynDyn", "Allow more dynamics (dynamic)", 0, 0, 1, 1, 100,
        "Extra dynamic allowed increase of tone levels per waveform peak increase|%3.f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::allowAddDynamicsDynamic>).level(1).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPMAX, "Peak restoration").level(2).shownWhen(kZivOn),
    sw(PARAM_zivirazid_do_not_allow_peaks_to_become_lower, "DcForHi",
       "Do not allow restored peaks to be lower than clipped signal", 0,
       "Force restored samples to be higher than original (bad)|%s", "Force higher|%s")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::doNotAllowPeaksLower>,
            FieldWidth::Byte).level(2).shownWhen(kZivOn),
    db(PARAM_zivirazid_max_restored_peak, "DcMaxPk", "Maximum restored peak", 1, 1, 8, 25, 1, 100,
       "Maximum peak restoration|%+.1f dB").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::maxRestoredPeak>).level(2).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPMAX_OUTPUT, "Output").shownWhen(kZivOn),
    page(ID_SUBLEVEL_ZIVIRAZID_DETECTION, 2, nullptr, "Detection").level(2),
    head(ID_OPEN_DECLIPDETECT, "Clipping detection", 2).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_EXTRA, "Clipping detection settings").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_SCOPES, "Input and output scopes").post(kPostEnabledFollowsShown).level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_SCOPES_LEFT, "Left channel").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_SCOPES_RIGHT, "Right channel").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPTILT_EXTRA, "Input tilt detection settings").post(kPostEnabledFollowsShown).level(100).shownWhen(kTilt),
    head(ID_OPEN_DECLIPVEIL_EXTRA, "Veil settings").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPINSANE, "Waveform straight line detection").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPINSANE_EXTRA, "Waveform straight line detection settings").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_EXTRA_STOP, "Verify that audio quality has improved").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_EXTRA_DETECT, "Thresholds").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_EXTRA_PROTECT_AGAINST_ARTIFACTS, "Artifact protection").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDETECT_EXTRA_CPU, "CPU usage settings").level(100).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPSETTINGS_SOUND_EXTRA, "More restoration settings").level(100).shownWhen(kZivOn),
    flt(PARAM_declipping_do_not_declip_if_not_needed_strength, "DcIncStr",
        "Do not reconstruct if reconstructed signal resembles original - threshold", 0, 0, 3, 32, 100,
        "Do not declip if resuling peaks are below|%3.f%% of input", "Peaks must increase above|%3.f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::notIfNotNeededStrength>).shownWhen(kZivOn),
    flt(PARAM_declipping_do_not_declip_if_not_needed_strength_more, "DcIncTxt",
        "Do not reconstruct if reconstructed signal resembles original - texture threshold", 0, 0, 2, 32, 100,
        "Do not declip if resulting texture is below|%3.f%% of input", "Texture must increase above|%3.f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::notIfNotNeededStrengthMore>).shownWhen(kZivOn),
    flt(PARAM_declip_margin_definitely, "DcMarDef", "Definitely clipped if below (relative)", 0, 0.5, 1, 1, 100,
        "Sample definitely clipped if above|%3.f%%", "Definitely clipped|%3.f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::marginDefinitely>).web(120).shownWhen(kZivOn),
    flt(PARAM_declip_margin_likely, "DcMarLik", "Probably clipped if below (relative)", 0, 0.5, 1, 1, 100,
        "Sample probably clipped if above|%3.f%%", "Probably clipped above|%3.f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::marginLikely>).web(120).shownWhen(kZivOn),
    sw(PARAM_dynamically_adjust_likely, "DcDynLik", "Dynamically increase probably clipped level", 0,
       "Dynamically increase probably clipped level|%s").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::adjustLikely>, FieldWidth::Byte).web(80)
        .shownWhen(kZivOn),
    flt(PARAM_declip_margin_maybe, "DcMarMay", "Maybe clipped if below (relative)", 0, 0.5, 1, 1, 100,
        "Sample possibly clipped if above|%3.f%%", "Possibly clipped above|%3.f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::marginMaybe>).web(120).shownWhen(kZivOn),
    sw(PARAM_dynamically_adjust_maybe, "DcDynMay", "Dynamically increase maybe clipped level", 0,
       "Dynamically increase possibly clipped level|%s").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::adjustMaybe>, FieldWidth::Byte).web(80)
        .shownWhen(kZivOn),
    db(PARAM_not_clipped_if_below, "DcNotBel", "Not clipped if below (absolute)", 1, 0, 32768, 32768, 32768, 1,
       "Sample is not clipped if below|%.1f dB", "Never clipped below|%.1f dB")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::notClippedIfBelow>).shownWhen(kZivOn),
    flt(PARAM_straight_line_margin, "DcStrMar", "Clipping straight line margin", 0, 0, 1, 1, 100,
        "Sample is not clipped if distance from a straight line is more than|%3.f%%", "Straight line|%3.f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::straightLineMargin>).shownWhen(kZivOn),
    sw(PARAM_clipped_if_below_short_term_margin_on, "DcShoMOn", "Clipped if below short term margin Enabled", 0,
       "Sample is not clipped if surrounding higher peaks|%s", "No higher peaks|%s")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::clippedIfBelowShortTermOn>,
            FieldWidth::Byte).shownWhen(kZivOn),
    flt(PARAM_clipped_if_below_short_term_margin, "DcShoMar", "Clipped if below short term margin", 0, 0, 1, 1, 100,
        "Sample is not clipped if it is surrounded by spikes that are at least|%3.f%% higher",
        "Higher peaks margin|%3.f%%").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::clippedIfBelowShortTermMargin>).shownWhen(kZivOn),
    flt(PARAM_percentage_of_samples_in_history_to_remove, "DcLMIgnL", "Amount of peak samples to remove - long term",
        2, 0, 1, 1, 1, "Peak level measurement: Long term: Ignore loudest|%4.2f%%", "Ignore loudest (long)|%4.2f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::percentageToRemove>).shownWhen(kZivOn),
    flt(PARAM_percentage_of_samples_in_history_to_remove_short, "DcLMIgnS",
        "Amount of peak samples to remove - short term", 2, 0, 1, 1, 1,
        "Peak level measurement: Short term: Ignore loudest|%4.2f%%", "Ignore loudest (short)|%4.2f%%")
        .field(settings_field<&AudioSubchainSettings::zivirazid,
            &ZivirazidSettings::percentageToRemoveShort>).shownWhen(kZivOn),
    choice(PARAM_declip_if, "DcIfType", "Declip if (type)", kDeclipIfOptions, 4, 10, "Declip if|%s")
        .field(settings_field<&AudioSubchainSettings::zivirazid, &ZivirazidSettings::declipIf>).shownWhen(kZivOn),
    db(PARAM_declip_if_long_margin, "DcIfMar", "Declip if type 4 long term margin", 2, 0, 1, 1, 1, 100,
       "Long term vs short term margin|%+.2f dB (%.0f%%)").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::declipIfLongMargin>).shownWhen(kZivOn),
    sw(PARAM_histogram_clipping_must_be_symmetrical, "DcChkSym",
        "Only declip if clipping histogram spike is symmetrical",
       0, "Only detect clipping if noise above and below line is symmetrical|%s",
       "Only detect symmetrical histogram clipping|%s").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::histogramSymmetrical>, FieldWidth::Byte).shownWhen(kZivOn),
    page(ID_SUBLEVEL_ZIVIRAZID_VEIL, 2, nullptr, "Veil").level(2),
    head(ID_OPEN_DECLIPVEIL, "Veil").shownWhen(kZivOn),
    flt(PARAM_veil_normal_downspeed_dB_ms, "DcVeiNDw", "Veil normal down speed (dB/ms)", 1, 0, 5, 64, 1,
        "Steepness|%.1f (dB/ms)").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::veilNormalDownspeed>).shownWhen(kZivOn),
    flt(PARAM_veil_after_spike_downspeed_dB_ms, "DcVeiSDw", "Veil after spike down speed (dB/ms)", 1, 0, 5, 64, 1,
        "Higher steepness near spikes|%.1f (dB/ms)").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::veilAfterSpikeDownspeed>).shownWhen(kZivOn),
    flt(PARAM_veil_downspeed_reduction_time_ms, "DcVeiS2N", "Veil speed drop time reduction time after spike (ms)", 1,
        0, 10, 64, 1,
        "Width around spikes for higher steepness|%.1f ms").field(settings_field<&AudioSubchainSettings::zivirazid,
        &ZivirazidSettings::veilReductionTime>).shownWhen(kZivOn),
    db(PARAM_veil_margin, "DcVeiMar", "Veil margin", 1, 0.5, 1, 1, 1, 100,
       "Treat samples as clipped if distance to veil is less than|%+.1f dB").field(settings_field<&AudioSubchainSettings::zivirazid,
       &ZivirazidSettings::veilMargin>).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDISPLAY_LV_3, "Display (Left)").shownWhen(kZivOn),
    page(ID_SUBLEVEL_ZIVIRAZID_DISPLAY, 2, nullptr, "Display (L, hor)"),
    head(ID_OPEN_ZIVIRAZID_DISPLAY_IN_LEFT, "Zivirazid input (L)").level(100),
    head(ID_OPEN_ZIVIRAZID_DISPLAY_OUT_LEFT, "Zivirazid output (L)").level(100),
    head(ID_OPEN_DECLIPDISPLAY, "Display (Left)", 9).shownWhen(kZivOn),
    page(ID_SUBLEVEL_ZIVIRAZID_DISPLAY_R, 3, nullptr, "Display (R, hor)"),
    head(ID_OPEN_DECLIPDISPLAY_R, "Display (Right)", 9).shownWhen(kZivOn),
    built(PARAM_DCWAVE_IN_R, wave<PARAM_DCWAVE_IN, false>).post(kPostTrackBypass).web(300, 1200).shownWhen(kZivOn),
    built(PARAM_DCWAVE_VEIL_R, wave<PARAM_DCWAVE_VEIL, true>).post(kPostTrackBypass).web(300, 1200).shownWhen(kZivOn),
    built(PARAM_DCWAVE_OUT_R, wave<PARAM_DCWAVE_OUT, false>).post(kPostTrackBypass).web(300, 1200).shownWhen(kZivOn),
    page(ID_SUBLEVEL_ZIVIRAZID_DISPLAY_LV, 3, nullptr, "Display (L+R)"),
    head(ID_OPEN_DECLIPDISPLAY_LV, "Display (Left)", 9).shownWhen(kZivOn),
    head(ID_OPEN_DECLIPDISPLAY_LV_R, "Display (Right)", 9).shownWhen(kZivOn),

    // ---- the dequantizer ----
    page(ID_SUBLEVEL_DEQUANTIZER, 1, "Dequantizer", "Dequantizer").level(1).in(kDequantizer),
    head(ID_OPEN_DEQUANTIZER, "Dequantizer").level(100).shownWhen(on<PARAM_dequantizer_on>),
    head(ID_OPEN_DEQUANTMAIN, "General").shownWhen(active<PARAM_dequantizer_on>),
    sw(PARAM_dequantizer_on, "DqEnable", "Enabled", 1,
        "Dequantizer|%s").field(settings_field<&AudioSubchainSettings::dequantizer, &DequantizerSettings::on>,
        FieldWidth::Byte)
        .shownWhen(not_heard_before<kHearDequantizer>),
    sw(PARAM_dequantizer_Hear, "DqHear", "Hear", 0,
        "Hear|%s").field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags,
        kHearDequantizer>).post(kPostHear).level(1)
        .shownWhen(hear_and_difference),
    flt(PARAM_dequantizer_bits, "DqBits", "Input bits", 1, 1, 20, 100, 1, "Input|%5.1f bit")
        .field(settings_field<&AudioSubchainSettings::dequantizer,
            &DequantizerSettings::bits>).shownWhen(on<PARAM_dequantizer_on>),
    head(ID_OPEN_DEQUANTIZER_MORE, "More Dequantizer settings").level(100).shownWhen(on<PARAM_dequantizer_on>),
    head(ID_OPEN_DEQUANTIZER_MORE2, "Behavior").level(100).shownWhen(on<PARAM_dequantizer_on>),
    head(ID_OPEN_DEQUANTIZER_CPU, "CPU usage").level(100).shownWhen(on<PARAM_dequantizer_on>),
    head(ID_OPEN_DEQUANTSETTINGS, "Reduction strength").level(3).shownWhen(on<PARAM_dequantizer_on>),
    flt(PARAM_dequantizer_maximum_reduction_multiplier, "DqMxRed", "Maximum reduction", 2, 0, 20, 100, 1,
        "Maximum reduction|x%5.2f").field(settings_field<&AudioSubchainSettings::dequantizer,
        &DequantizerSettings::maxReductionMultiplier>).level(3).shownWhen(on<PARAM_dequantizer_on>),
    flt(PARAM_dequantizer_reduction_start_multiplier, "DqRdStar", "Reduction start", 2, 0, 20, 100, 1,
        "Reduction start|x%5.2f").field(settings_field<&AudioSubchainSettings::dequantizer,
        &DequantizerSettings::reductionStartMultiplier>).level(4).shownWhen(on<PARAM_dequantizer_on>),
    flt(PARAM_dequanter_stepreduction, "DqStepRd", "Reduction precision", 0, 0, 0.99, 1, 100,
        "Precision (increases CPU load)|%3.f%%").field(settings_field<&AudioSubchainSettings::dequantizer,
        &DequantizerSettings::stepReduction>).level(4).shownWhen(on<PARAM_dequantizer_on>),
    flt(PARAM_dequanter_quality, "DqQual", "Quality", -1, 0, 1, 1, 100,
        "Quality / Precision (increases CPU load)|%3.0f%%",
        "Quality|%3.0f%%").field(settings_field<&AudioSubchainSettings::dequantizer,
        &DequantizerSettings::quality>).level(4).shownWhen(on<PARAM_dequantizer_on>),
    choice(PARAM_dequanter_sizes, "DqSizes", "Block sizes", kBlockSizeOptions, 3, 20, "Block sizes|%s", "Sizes|%s")
        .field(settings_field<&AudioSubchainSettings::dequantizer,
            &DequantizerSettings::sizes>).level(4).shownWhen(on<PARAM_dequantizer_on>),

    // ---- the dadiruzadud ----
    page(ID_SUBLEVEL_DADIRUZADUD, 1, "Dadiruzadud", "Dadiruzadud").level(1).in(kDadiruzadud),
    head(ID_OPEN_DADIRUZADUDMAIN0, "Dadiruzadud"),
    sw(PARAM_DadiruzadudEnabled, "DlEnab", "Enabled", 1,
        "Dadiruzadud|%s").field(settings_field<&AudioSubchainSettings::dadiruzadud, &DaDiruzadudSettings::enabled>,
        FieldWidth::Byte)
        .shownWhen(not_heard_before<kHearDadiruzadud>),
    head(ID_OPEN_DADIRUZADUDMAIN, "Dadiruzadud").level(100),
    head(ID_OPEN_DADIRUZADUDDETECT, "MPEG").level(100),
    head(ID_OPEN_DADIRUZADUD_PRERINGING, "Pre-ringing killer").shownWhen(on<PARAM_DadiruzadudEnabled>),
    head(ID_OPEN_DADIRUZADUD_PRERINGING_SETTINGS, "More pre-ringing killer settings").level(100)
        .shownWhen(on<PARAM_DadiruzadudEnabled>),
    sw(PARAM_Dadiruzadud_PreringingKiller_Enabled, "DLPrEnab", "Pre-ringing killer enabled", 1,
       "Kill pre-ringing (adds latency)|%s").field(settings_field<&AudioSubchainSettings::dadiruzadud,
       &DaDiruzadudSettings::preringingKillerOn>, FieldWidth::Byte).shownWhen(preringing),
    sw(PARAM_Dadiruzadud_PreringingKiller_Diff, "DLPrDiff", "Difference", 0, "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::dadiruzadud, &DaDiruzadudSettings::preringingKillerDiff>,
            FieldWidth::Byte).post(kUnsavedHidden | kPostEnabledFollowsShown)
        .web(50).level(1).shownWhen(preringing_diff),
    sw(PARAM_Dadiruzadud_PreringingKiller_Hear, "DLPrHear", "Hear", 0,
        "Hear|%s").field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags,
        kHearDadiruzadud>)
        .post(kUnsavedHidden | kPostHear).web(50).level(1).shownWhen(hear_and_difference),
    flt(PARAM_Dadiruzadud_volume_effect_strength, "DLPrEff", "Maximum relative volume reduction", 0, 1, 3, 10, 100,
        "Effect strength|%.0f%%", "Max rel volume reduction|%.0f%%", "Max. rel. vol. reduction|%.0f%%")
        .field(settings_field<&AudioSubchainSettings::dadiruzadud,
            &DaDiruzadudSettings::volumeEffectStrength>).post(kPostEnabledFollowsShown).level(2)
        .shownWhen(on<PARAM_Dadiruzadud_PreringingKiller_Enabled>),
    sw(PARAM_DadiruzadudTestLeftOnly, "DLPrTEST", "Left channel only (testing)", 0, "Left channel only (testing)|%s")
        .field(settings_field<&AudioSubchainSettings::dadiruzadud, &DaDiruzadudSettings::testLeftOnly>,
            FieldWidth::Byte).post(kUnsavedHidden).level(3)
        .shownWhen(on<PARAM_Dadiruzadud_PreringingKiller_Enabled>),
    head(ID_OPEN_DADIRUZADUDSPECTRAL, "Spectral hole filler").shownWhen(kHole),
    head(ID_OPEN_DADIRUZADUDSPECTRAL_SETTINGS, "More spectral hole filler settings").level(100).shownWhen(kHole),
    sw(PARAM_Dadiruzadud_SpectralHole_On, "DLPrHole", "Spectral hole filler - Enabled", 1, "Fill spectral holes|%s")
        .field(settings_field<&AudioSubchainSettings::spectralHoleFiller, &HighInYourFaceSettings::on>,
            FieldWidth::Byte).shownWhen(hole_filler),
    head(ID_OPEN_DADIRUZADUD_MP3, "MP3").level(100).shownWhen(kHole),
    sw(PARAM_Dadiruzadud_SpectralHole_Diff, "", "Difference", 0, "Difference|%s").value(0).init(InitSource::Constant).post(kPostNotSaved)
        .level(100).shownWhen(never).hook(unsaved_reset_on_load, kDeclareAndAllPasses),
    sw(PARAM_Dadiruzadud_SpectralHole_Hear, "DLPrHoHe", "Spectral hole filler - Hear", 0, "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags,
            kHearHoleFiller>).post(kPostHear).web(50).level(1).shownWhen(hear_and_difference),
    flt(PARAM_Dadiruzadud_SpectralHole_Volume, "DLPrHoVo", "Spectral hole filler - strength", 0, 1, 2, 10, 100,
        "Effect strength|%.0f%%").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
        &HighInYourFaceSettings::volume>).level(2).shownWhen(kHole),
    flt(PARAM_Dadiruzadud_SpectralHole_Threshold, "DLPrHoTh", "Spectral hole filler - threshold", 0, 1, 10, 100, 100,
        "Aggressiveness|%.0f%%").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
        &HighInYourFaceSettings::threshold>).level(2).shownWhen(kHole),
    sw(PARAM_Dadiruzadud_SpectralHole_SPECTRAL_detect_mp3, "DLPrDMP3", "Spectral hole filler - Detect MPEG", 0,
       "Detect MPEG|%s").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
       &HighInYourFaceSettings::detect_mpeg>, FieldWidth::Byte).web(50).level(2).shownWhen(kHole),
    [] {
        // Shown while detection is switched on, beside the switch that controls it. It uses a
        // single record, and unlike the speech meters it asks for peak mode.
        Row x = meter1(PARAM_Dadiruzadud_SpectralHole_SPECTRAL_detect_mp3_VIEW, "MPEG-ness|", 0, 0, 0, -1, -1, true, 6)
                    .post(kPostTrackBypass | kPostEnabledFollowsShown)
                    .web(50)
                    .level(2)
                    .shownWhen(on<PARAM_Dadiruzadud_SpectralHole_SPECTRAL_detect_mp3>);
        // The getter is a template instantiation without a band index, so it goes into the plain
        // engine member and not into engineAt, which the noise gate's meters use.
        x.r.engine = track<analysis_track::kDadiruzadud>;
        return x.r;
    }(),
    flt(PARAM_Dadiruzadud_SpectralHole_Maximum_gap_size, "DLPrHoGp", "Spectral hole filler - maximum gap size", 0, 0, 1,
        1, 100, "Maximum gap size|%.0f%%",
        "Max gap|%.0f%%").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
        &HighInYourFaceSettings::max_gap_size>).web(50).level(2).shownWhen(kHole),
    [] {
        // The range is that of a linear level from 0 to 1, shown in decibels, so the top of the
        // slider reads 0 dB. The field lives in the extra settings and not in the hole filler's
        // own record like its neighbours.
        Row x = db(PARAM_Dadiruzadud_SpectralHole_background_noise, "DLPrHoBg",
                   "Spectral hole filler - detection background noise level", 0, 0, 1, 1, 1, 1,
                   "Ignore background noise|%.0f dB", "Bg noise|%.0f dB")
                    .field(settings_field<&AudioSubchainSettings::extra,
                        &AudioSubchainExtra::Dadiruzadud_SpectralHole_background_noise>)
                    .web(50)
                    .level(2)
                    .shownWhen(kHole);
        x.r.payload.curve = 4;
        return x.r;
    }(),
    flt(PARAM_Dadiruzadud_SpectralHole_start_at_freq_2, "DLHF", "Spectral hole filler - Minimum frequency", 0, 200,
        2000, 48000, 1,
        "No reconstruction below|%.0f Hz").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
        &HighInYourFaceSettings::start_at_freq_2>).level(2).shownWhen(kHole),
    choice(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_type, "DLPrHoT2",
           "Spectral hole filler - Reconstruct top style", kTopStyleOptions, 3, 32, "Generate highest frequencies|%s")
        .field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
            &HighInYourFaceSettings::top_type>).level(4).shownWhen(kHole),
    sw(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby, "DLPrHoTN",
       "Spectral hole filler - Reconstruct top part if likely", 0, "Do not reconstruct top part|%s")
        .value(0).init(InitSource::Constant).post(kPostNotSaved).level(100).shownWhen(kHole).hook(reset_on_load, kDeclareAndAllPasses),
    sw(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby_slow_up, "DLPrHoTS",
       "Spectral hole filler - Reconstruct top part if likely - Slow rise", 0, "Ignore short spikes in spectrum|%s")
        .field(settings_field<&AudioSubchainSettings::spectralHoleFiller, &HighInYourFaceSettings::slow_up>,
            FieldWidth::Byte).level(3).shownWhen(slow_rise).hook(first_top_style_row, kDeclareAndAllPasses),
    sw(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby_slow_up_flutter, "DLPrHoTF",
       "Spectral hole filler - Reconstruct top part if likely - Slow rise - Avoid highs flutter", 0,
       "Avoid highs flutter|%s").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
       &HighInYourFaceSettings::flutter>, FieldWidth::Byte).web(50).level(3).shownWhen(flutter)
        .hook(top_style_rows, kDeclareAndAllPasses),
    sw(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby_slow_up_flutter_stronger, "DLPrHFTS",
       "Spectral hole filler - Reconstruct top part if likely - Slow rise - Avoid highs flutter - Stronger", 0,
       "Stronger flutter protection|%s").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
       &HighInYourFaceSettings::stronger_flutter>, FieldWidth::Byte).web(50).level(3)
        .shownWhen(on<PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby_slow_up>).hook(top_style_rows, kDeclareAndAllPasses),
    sw(PARAM_Dadiruzadud_SpectralHole_reconstruct_top_part, "DLPrHoTp", "Spectral hole filler - Reconstruct top part",
        0,
       "Reconstruct top part|%s").value(0).init(InitSource::Constant).post(kPostNotSaved).level(100).shownWhen(top_part).hook(reset_on_load, kDeclareAndAllPasses),
    head(ID_MP3HOLE_MAIN_INSPECTRUM, "Input spectrum").shownWhen(kHole),
    spectrum(INPUT_MP3HOLE, 0, chain_spectrum<&ProcessingChain::holeSpectrum>).web(-1, 355).shownWhen(kHole),
    sw(PARAM_Dadiruzadud_SpectralHole_ShowHistograms, "DLPrHist", "Spectral hole filler - Show histograms", 0,
       "Show histograms|%s").field(settings_field<&AudioSubchainSettings::spectralHoleFiller,
       &HighInYourFaceSettings::show_histograms>, FieldWidth::Byte).level(3).shownWhen(kHole),
    head(ID_MP3HOLE_MAIN_OUTSPECTRUM, "Output spectrum").shownWhen(kHole),
    spectrum(OUTPUT_MP3HOLE, 1, chain_spectrum<&ProcessingChain::holeSpectrum>).web(-1, 355).shownWhen(kHole),

    // ---- DeReverb ----
    page(ID_SUBLEVEL_DEREVERB, 1, "DeReverb", "DeReverb").level(4).in(kDeReverb),
    head(ID_OPEN_DEREVERB_MAIN, "DeReverb").shownWhen(on<PARAM_DeReverb_Enabled>),
    sw(PARAM_DeReverb_Enabled, "bDerEna", "Enabled", 1,
        "DeReverb|%s").field(settings_field<&AudioSubchainSettings::deReverb, &DeReverbSettings::enabled>,
        FieldWidth::Byte),
    sw(PARAM_DeReverb_Diff, "DeReDiff", "Difference", 0,
        "Difference|%s").field(settings_field<&AudioSubchainSettings::deReverb, &DeReverbSettings::diff>,
        FieldWidth::Byte)
        .post(kPostEnabledFollowsShown).level(1).shownWhen(dereverb_diff),
    db(PARAM_DeReverb_reverb_level, "bDerLev", "Reverb level", 1, 0, 10, 100, 1, 1, "Reverb level|%+.0f dB")
        .field(settings_field<&AudioSubchainSettings::deReverb,
            &DeReverbSettings::reverbLevel>).shownWhen(on<PARAM_DeReverb_Enabled>),
    flt(PARAM_DeReverb_reverb_6dBfade_ms, "bDerDrp", "Reverb 6 dB drop speed", 1, 0, 2000, 10000, 1,
        "Reverb drop speed|%.1f ms / 6dB", "Drop speed|%.1f ms/6dB", "Drop speed|%.1f ms")
        .field(settings_field<&AudioSubchainSettings::deReverb,
            &DeReverbSettings::fadeMs>).level(3).shownWhen(on<PARAM_DeReverb_Enabled>),

    // ---- the noise gate (its record is read whole by the processing) ----
    page(ID_SUBLEVEL_NOISE, 1, "Noise gate", "Noise gate").level(1).in(kNoiseGate),
    head(ID_OPEN_NOISEGATEMAIN, "Noise gate"),
    sw(PARAM_NoiseEnabled, "NoisEnab", "Enabled", 1,
        "Noise gate|%s").field(settings_field<&AudioSubchainSettings::noiseGate, &Multiband2Settings::enabled>,
        FieldWidth::Byte)
        .published(noise_gate_sequence).shownWhen(not_heard_before<kHearNoiseGate>),
    sw(PARAM_NoiseDiff, "NoisDiff", "Difference", 0,
        "Difference|%s").field(settings_field<&AudioSubchainSettings::noiseGate, &Multiband2Settings::difference>,
        FieldWidth::Byte)
        .published(noise_gate_sequence).post(kPostEnabledFollowsShown).level(1).shownWhen(noise_diff),
    sw(PARAM_NoiseHear, "NoisHear", "Hear", 0, "Hear|%s").field(settings_field<&AudioSubchainSettings::singleChoice,
        &SingleChoiceFlags::flags, kHearNoiseGate>).post(kPostHear).level(1)
        .shownWhen(hear_and_difference),
    head(ID_OPEN_NOISEGATELEVELS, "Noise gate").shownWhen(kGate),
    head(ID_OPEN_NOISEGATE_SETTINGS, "Settings").level(100).shownWhen(kGate),
    [] {
        // This row has to stay ahead of the band family: noise_band reads its value to scale each
        // band's display. It is published with the gate's record because the processing must not
        // combine a new total with a half-written set of bands. At 0.1 it reads -20 dB.
        Row x = db(PARAM_NoiseLevel, "NoisLevl", "Noise level", 0, 0, 10, 100, 100, 1, "Total noise removal|%+.0f dB")
                    .field(settings_field<&AudioSubchainSettings::noiseGate, &Multiband2Settings::noise_level>)
                    .published(noise_gate_sequence)
                    .shownWhen(kGate);
        x.r.payload.curve = 4;
        return x.r;
    }(),
    head(ID_OPEN_NOISEGATELEVELBAND_BAND, "Filtering per band").level(100).shownWhen(kGate),
    head(ID_OPEN_NOISEGATELEVELBAND, "Noise gate level per band").level(1).shownWhen(kGate),
    row_of(RowClass::Family, -1).family(&kNoiseBands),

    // ---- FM hiss ----
    page(ID_OPEN_FMNOISE, 1, "FM hiss", "FM hiss").level(3).in(kFmHiss),
    head(ID_OPEN_FMHISSMAIN, "FM Hiss (removes FM hiss in the INPUT signal)").level(3).shownWhen(kHiss),
    sw(PARAM_FmHiss_on, "FmHiEnab", "Enabled", 1, "FM Stereo hiss removal|%s", "FM Hiss|%s")
        .field(settings_field<&AudioSubchainSettings::fmHiss, &FmHissSettings::on>, FieldWidth::Byte).level(3),
    head(ID_OPEN_FMNOISE_METERBAR, "FM").level(100),
    sw(PARAM_FmHiss_diff, "FmHiDiff", "Difference", 0,
        "Difference|%s").field(settings_field<&AudioSubchainSettings::fmHiss, &FmHissSettings::diff>, FieldWidth::Byte)
        .post(kPostEnabledFollowsShown).level(3).shownWhen(kHiss),
    built(OUTPUT_FMHISS, make_fm_hiss).level(3).shownWhen(kHiss),
    head(ID_OPEN_FMHISSSETTINGS, "Settings").level(3).shownWhen(kHiss),
    flt(PARAM_FmHiss_measure_median_pos, "FmHiMed", "FM median pos", 0, 0, 100, 1000, 1,
        "FM median pos: Ordered histogram position that determines noise level|%.0f%%", "Median pos|%.0f%%")
        .field(settings_field<&AudioSubchainSettings::fmHiss, &FmHissSettings::medianPosition>).level(3).shownWhen(kHiss),
    flt(PARAM_FmHiss_measure_max_multiplier, "FmHiMMul", "FM measure max multiplier", 2, 0, 5, 10, 1,
        "Multiply median at most with|%.2fx",
        "Median multiplier|%.2fx").field(settings_field<&AudioSubchainSettings::fmHiss,
        &FmHissSettings::maxMultiplier>).level(3)
        .shownWhen(kHiss),
    flt(PARAM_FmHiss_fm_reduce, "FmHiRed", "FM reduce", 0, 0, 300, 1000, 1,
        "Reduction strength of estimated FM hiss level|%.0f%%", "Reduction strength|%.0f%%")
        .field(settings_field<&AudioSubchainSettings::fmHiss, &FmHissSettings::reduction>).level(3).shownWhen(kHiss),
    flt(PARAM_FmHiss_fm_delay, "FmHiHist", "FM delay", 1, 0, 10, 60, 1, "History size (Response speed)|%.1f sec",
        "History|%.1f sec").field(settings_field<&AudioSubchainSettings::fmHiss,
        &FmHissSettings::delay>).level(3).shownWhen(kHiss),
    flt(PARAM_FmHiss_fm_delay_median, "FmHiHiMe", "FM delay median", 0, 0, 100, 100, 1,
        "Rough/smooth: Median position in ordered history histogram|%.0f%%", "History median|%.0f%%")
        .field(settings_field<&AudioSubchainSettings::fmHiss, &FmHissSettings::medianDelay>).level(3).shownWhen(kHiss),

    // ---- phase issues, the end of the repair scope and the processing scope ----
    page(ID_SUBLEVEL_STEREO_PHASEERRORS, 1, "Phase issues", "Phase issues").in(kStereo),
    page(ID_SUBLEVEL_STEREO_AZIMUTH, 2, "Azimuth correction", "Azimuth correction"),
    head(ID_OPEN_STEREO_AZIM, "Azimuth").shownWhen(on<PARAM_StereoAzimuth_Enabled>),
    sw(PARAM_StereoAzimuth_Enabled, "StAzimEn", "Stereo AZIMUTH Enabled", 1, "Auto-detect and fix Azimuth errors|%s")
        .field(settings_field<&AudioSubchainSettings::azimuth, &StereoSettings::azimuthEnabled>,
            FieldWidth::Byte).shownWhen(not_heard_before<kHearPhase>),
    head(ID_OPEN_STEREO_AZIM_METERBAR, "Azimuth").level(100),
    flt(PARAM_StereoLimitAzimuth, "StAzLim", "AZIMUTH limit", 0, 0, 100, 1000, 1, "Azimuth limit|%.0f µm")
        .field(settings_field<&AudioSubchainSettings::azimuth,
            &StereoSettings::limitAzimuth>).level(2).shownWhen(on<PARAM_StereoAzimuth_Enabled>),
    flt(PARAM_StereoAzimuthChangeSpeed, "StAzSpd", "AZIMUTH change speed", 2, 0, 2, 10, 1,
        "Azimuth change speed|%.2f µm/s").field(settings_field<&AudioSubchainSettings::azimuth,
        &StereoSettings::azimuthChangeSpeed>).level(2).shownWhen(on<PARAM_StereoAzimuth_Enabled>),
    built(OUTPUT_AZIMUTH, make_azimuth).post(kPostTrackBypass | kPostEnabledFollowsShown)
        .shownWhen(on<PARAM_StereoAzimuth_Enabled>),
    page(ID_SUBLEVEL_STEREO_IMAGE_ANTIPHASE, 2, "Single instrument phase errors", "Single instrument phase errors"),
    head(ID_SUBLEVEL_STEREO_IMAGE_ANTIPHASE2, "Single instrument phase errors").shownWhen(on<PARAM_StereoFixPhase_on>),
    sw(PARAM_StereoFixPhase_on, "StPhasLi", "Limit Phase Enabled", 1, "Limit maximum phase offset|%s")
        .field(settings_field<&AudioSubchainSettings::azimuth, &StereoSettings::fixPhaseOn>,
            FieldWidth::Byte).shownWhen(not_heard_before<kHearPhase>),
    flt(PARAM_StereoFixPhase_MaxPhase, "StPhasMx", "Limit Phase Maximum angle", 0, 0, 1, 1, 180,
        "Limit maximum phase offset below|%+4.f deg").field(settings_field<&AudioSubchainSettings::azimuth,
        &StereoSettings::maxAngle>).shownWhen(on<PARAM_StereoFixPhase_on>),
    flt(PARAM_StereoFixPhase_MaxPhase_to_0, "StPhasM0", "Remove phase difference above angle", 0, 0, 1, 1, 180,
        "Fully move to center if above|%+4.f deg").field(settings_field<&AudioSubchainSettings::azimuth,
        &StereoSettings::strength>).shownWhen(on<PARAM_StereoFixPhase_on>),
    page(ID_OPEN_STEREO_IMAGE_PHASEFIX, 2, "Phase inversion", "Phase inversion").level(2),
    head(ID_OPEN_STEREO_IMAGE_PHASEFIX2, "Phase inversion").level(100).shownWhen(on<PARAM_StereoImage_PhaseFix_Enabled>),
    sw(PARAM_StereoImage_PhaseFix_Enabled, "StImagPh", "Auto-detect and fix phase inversion", 1,
       "Auto-detect and fix input phase inversion|%s").field(settings_field<&AudioSubchainSettings::azimuth,
       &StereoSettings::phaseFixEnabled>, FieldWidth::Byte).level(2)
        .shownWhen(not_heard_before<kHearPhase>),
    flt(PARAM_StereoImage_PhaseFix_BadThreshold, "StImPhBS", "Auto detect and fix phase inversion - sensitivity", 0,
        120, 180, 180, 1,
        "Flip if phase offset stays above|%.0f for 5 seconds").field(settings_field<&AudioSubchainSettings::azimuth,
        &StereoSettings::phaseFixBadThreshold>)
        .level(2).shownWhen(on<PARAM_StereoImage_PhaseFix_Enabled>),
    status(NOSAVEPARAM_stereo_phase_inversion).shownWhen(on<PARAM_StereoImage_PhaseFix_Enabled>).hook(phase_status, kDeclareAndAllPasses),
    head(ID_OPEN_STEREO_PHASE_DIFF, "Difference").level(2),
    sw(PARAM_StereoPhaseFilters_diff, "StPhDiff", "Limit Phase Difference", 0, "Difference (combined)|%s")
        .field(settings_field<&AudioSubchainSettings::azimuth, &StereoSettings::diff>,
            FieldWidth::Byte).post(kPostEnabledFollowsShown).level(1).shownWhen(phase_diff),
    sw(PARAM_StereoAzimuth_hear, "StAzHear", "Hear", 0,
        "Hear|%s").field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags,
        kHearPhase>).post(kPostHear).level(1)
        .shownWhen(hear_and_difference),
    marker(ID_BEGIN_REPAIR_END, "---REPAIR END---"),
    marker(ID_BEGIN_PROCESSING_START, "---PROCESSING START---"),
    page(ID_SUBLEVEL_TOP2, 0, "Processing", "Processing"),

    // ---- the amplifiers ----
    db(PARAM_PreAmp, "MainPreA", "Pre amplifier", 1, 0, 40, 100, 1, 100, "Pre amplifier|%+.1f dB (%.1f%%)")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::preAmp>).level(100).in(kGlobal),
    db(PARAM_PostAmp, "MainPosA", "Post amplifier", 1, 0, 10, 100, 1, 100, "Post amplifier|%+.1f dB (%.1f%%)")
        .field(common_field<&Common::entry, &Common::EntrySettings::outputGain>, FieldWidth::AtomicFloat).level(100),
    sw(PARAM_PostAmpLimit, "MainPosL", "Post amplifier - Limit at 0 dB", 0, "Don't allow above 0 dB|%s",
       "Not above 0 dB|%s", "Max 0 dB|%s").field(post_amp_limit, FieldWidth::Byte).level(100).hook(post_amp_rule, kDeclareAndAllPasses),

    // ---- Quick adjust ----
    head(ID_SUBLEVEL_NONAME, "").level(100).category(4).in(kQuick),
    head(ID_SUBLEVEL_QUICKADJUST, "Quick Adjust").level(100).category(4),
    head(ID_SUBLEVEL_PROCESSING_TOGGLES, "Processing overview").level(100).category(4),
    head(ID_OPEN_PROCESSING_TOGGLES, "Processing overview").level(100).category(4),
    head(ID_SUBLEVEL_REPAIR_TOGGLES, "Repair overview").level(100).category(4),
    head(ID_OPEN_REPAIR_TOGGLES, "Repair overview").level(100).category(4),
    head(ID_QUICK_SETUP0, "Loudness", 2).category(4),
    db(PARAM_QUICK_ExtraLoudness, "QLoud", "Loudness", 1, 0.70710677, 1.4142135, 100, 1, 1, "Loudness|%+.1f dB")
        .field(common_field<&Common::quickAdjust,
            &Common::QuickAdjust::extraLoudness>).web(200).category(4).shownWhen(on<PARAM_LoudnessOn>).hook(quick_loudness,
            kAllPasses),
    head(ID_QUICK_SETUP1, "Texture", 2).category(4),
    [] {
        // The range of 0.5 to 2 is symmetrical as a ratio, with 1 as the neutral middle. The label
        // asks for a character in front of the number, unlike the other number rows, and the ratio
        // slider is set for this row alone, so the two belong together. The value reaches the
        // compressors inverted, through quick_hand_over.
        Row x = flt(PARAM_QUICK_Aggressiveness, "QAggress", "Aggressiveness", 1, 0.5, 2, 100, 1,
                    "Attack/Release speeds|%c %.1f")
                    .field(common_field<&Common::quickAdjust, &Common::QuickAdjust::aggressiveness>)
                    .category(4)
                    .shownWhen(multibands);
        x.r.payload.curve = 2;
        x.r.payload.ratioSlider = true;
        return x.r;
    }(),
    db(PARAM_QUICK_Density, "QDensity", "Density", 1, 0.5, 2, 100, 1, 1,
        "Density|%+.1f dB").field(common_field<&Common::quickAdjust, &Common::QuickAdjust::density>)
        .category(4).shownWhen(multibands),
    head(ID_QUICK_SETUP2, "Audio spectrum", 2).category(4),
    db(PARAM_QUICK_Bass_Density, "QBaDens", "Lows Density", 1, 0.5, 2, 100, 1, 1, "Lows density|%+.1f dB")
        .field(common_field<&Common::quickAdjust, &Common::QuickAdjust::bassDensity>).category(4).shownWhen(multibands),
    db(PARAM_QUICK_Bass_BandMix, "QBaBM", "Lows Band Mix", 1, 0.70710677, 1.4142135, 100, 1, 1, "Lows gain|%+.1f dB")
        .field(common_field<&Common::quickAdjust, &Common::QuickAdjust::bassBandMix>).category(4).shownWhen(multibands),
    db(PARAM_QUICK_BIYF, "QBIYF", "Bass In Your Face", 1, 0.5, 2, 100, 1, 1, "Deep bass synthesis|%+.1f dB")
        .field(common_field<&Common::quickAdjust, &Common::QuickAdjust::biyf>).category(4).shownWhen(deep_bass),
    db(PARAM_QUICK_BB, "QBB", "Bass harmonics", 1, 0.5, 2, 100, 1, 1,
        "Veze Vode|%+.1f dB").field(common_field<&Common::quickAdjust, &Common::QuickAdjust::bb>)
        .post(kPostHidden).category(4).shownWhen(on<PARAM_BassBoost_Enabled>).hook(quick_bb, kDeclareAndAllPasses),
    db(PARAM_QUICK_Mids_Density, "QMiDens", "Mids Density", 1, 0.5, 2, 100, 1, 1, "Mids density|%+.1f dB")
        .field(common_field<&Common::quickAdjust, &Common::QuickAdjust::midsDensity>).category(4).shownWhen(multibands),
    db(PARAM_QUICK_Mids_BandMix, "QMiBM", "Mids Band Mix", 1, 0.70710677, 1.4142135, 100, 1, 1, "Mids gain|%+.1f dB")
        .field(common_field<&Common::quickAdjust, &Common::QuickAdjust::midsBandMix>).category(4).shownWhen(multibands),
    db(PARAM_QUICK_Presence_Density, "QPrDens", "Presence Density", 1, 0.5, 2, 100, 1, 1,
       "Presence density|%+.1f dB").field(common_field<&Common::quickAdjust,
       &Common::QuickAdjust::presenceDensity>).category(4).shownWhen(multibands),
    db(PARAM_QUICK_Presence_BandMix, "QPrBM", "Presence Band Mix", 1, 0.70710677, 1.4142135, 100, 1, 1,
       "Presence gain|%+.1f dB").field(common_field<&Common::quickAdjust,
       &Common::QuickAdjust::presenceBandMix>).category(4).shownWhen(multibands),
    db(PARAM_QUICK_Highs_Density, "QHiDens", "Highs Density", 1, 0.5, 2, 100, 1, 1, "Highs density|%+.1f dB")
        .field(common_field<&Common::quickAdjust, &Common::QuickAdjust::highsDensity>).category(4).shownWhen(multibands),
    db(PARAM_QUICK_Highs_BandMix, "QHiBM", "Highs Band Mix", 1, 0.70710677, 1.4142135, 100, 1, 1,
       "Highs gain|%+.1f dB").field(common_field<&Common::quickAdjust,
       &Common::QuickAdjust::highsBandMix>).category(4).shownWhen(multibands).hook(quick_hand_over, kDeclareAndAllPasses),

    // ---- levels and the loudness meters ----
    head(ID_OPEN_INPUT2, "Levels", 2).in(kGlobal).hook(copy_beside_levels, kDeclareAndAllPasses),
    head(ID_OPEN_INPUT_ITU1770, "ITU 1770", 2).level(2).hook(copy_hidden, kDeclareAndAllPasses),
    sw(PARAM_itu1770_Display, "ITU177On", "Measure ITU.1770", 1, "Measure ITU.1770|%s", "Measure|%s")
        .field(common_field<&Common::engineSettings,
            &Common::EngineSettings::itu1770Display>).post(kPostNotInPresets | kPostNotSaved).level(2)
        .hook(loudness_switch, kDeclareAndAllPasses),
    button(PARAM_itu1170_Reset, &Model::ResetLoudnessMeter, "Reset ITU.1770 measurement|", "Reset|").level(2),
    meter1(ID_r128_normal_level, "|", 1, 30, -30, 6, 1, false, 4).source(track<analysis_track::kLoudness>)
        .post(kPostEnabledFollowsShown).web(200).level(2).shownWhen(cpu_heavy_shown).hook(loudness_meter, kAllPasses),
    meter1(ID_r128_normal_level_400ms, "|", 1, 30, -30, 6, 1, false, 4).source(track<analysis_track::kLoudness + 1>)
        .post(kPostEnabledFollowsShown).web(200).level(2).shownWhen(cpu_heavy_shown).hook(loudness_meter, kAllPasses),
    meter1(ID_r128_normal_level_3s, "|", 1, 30, -30, 6, 1, false, 4).source(track<analysis_track::kLoudness + 2>)
        .post(kPostEnabledFollowsShown).web(200).level(2).shownWhen(cpu_heavy_shown).hook(loudness_meter, kAllPasses),
    meter1(ID_r128_normal_level_10s, "|", 1, 30, -30, 6, 1, false, 4).source(track<analysis_track::kLoudness + 3>)
        .post(kPostEnabledFollowsShown).web(200).level(2).shownWhen(cpu_heavy_shown).hook(loudness_meter, kAllPasses),
    meter1(ID_r128_normal_level_30s, "|", 1, 30, -30, 6, 1, false, 4).source(track<analysis_track::kLoudness + 4>)
        .post(kPostEnabledFollowsShown).web(200).level(2).shownWhen(cpu_heavy_shown).hook(loudness_meter, kAllPasses),
    [] {
        // Sixth loudness record, with the same five numbers as the single meters above so that
        // they can be compared. It differs in its meter mode and in showing its value in the
        // label, which is why it needs a lambda.
        Row x = meter1(ID_r128_normal_level_400m_3s, "|", 1, 30, -30, 6, 1, false, 4)
                    .source(track<analysis_track::kLoudness + 5>)
                    .post(kPostEnabledFollowsShown)
                    .web(200)
                    .level(100)
                    .shownWhen(cpu_heavy_shown)
                    .hook(loudness_meter, kAllPasses);
        x.r.payload.meterMode = 1;
        x.r.payload.labelShowsValue = true;
        return x.r;
    }(),
    [] {
        // The scale beside the loudness meters repeats their numbers from the second place on: 30,
        // -30, 6, 1. If the range of the meters is changed, it has to be changed here as well, or
        // scale and bars no longer match. It has no source, since it shows no level.
        Row x = base(RowClass::DisplayDbs, ID_r128_normal_level_DBS).post(kPostEnabledFollowsShown).level(100)
                    .shownWhen(cpu_heavy_shown);
        x.r.payload.meter[1] = 30;
        x.r.payload.meter[2] = -30;
        x.r.payload.meter[3] = 6;
        x.r.payload.meter[4] = 1;
        return x.r;
    }(),
    head(ID_NATURALDYNAMICS_MAIN_2, "Vizuror Idiravev").hook(copy_normal_width, kDeclareAndAllPasses),
    head(ID_OPEN_PR_GEN_2, "Phase Rotator").shownWhen(active<PARAM_PhaseRotator_Enabled>),
    head(ID_OPEN_AUTOEQ_2, "Auto EQ"),
    head(ID_OPEN_AGC_2, "AGC").shownWhen(active<PARAM_DualbandEnabled>),
    head(ID_OPEN_STEREO_AZIMUTHOVERVIEW_2, "Stereo"),
    head(ID_EQ_MAIN_2, "Equalizer"),
    head(ID_MULTIBAND3_MAIN_2, "Multiband compressor 1"),
    head(ID_MULTIBAND5_MAIN_2, "Multiband compressor 2"),
    head(ID_OPEN_AUTOEQ_BASS_2, "Bass EQ"),
    head(ID_HIYF_MAIN_2, "Dezedere Rediv"),
    head(ID_OPEN_OUTPUT_GEN_2, "Bandpass filter").shownWhen(active<PARAM_LowpassFilterEnabled>),
    head(ID_OPEN_SINGLE_GEN2_2, "Wideband compressor").shownWhen(active<PARAM_Singleband2_on>),
    head(ID_BIYF_MAIN_2, "Bass effects"),
    head(ID_OPEN_CLIPPER_GEN_2, "Clipping"),

    // ---- speech detection ----
    page(ID_SUBLEVEL_VOICEDETECTION, 1, "Speech detection", "Speech detection").level(1).in(kSpeech),
    head(ID_VOICEDETECTION_MAIN, "Main"),
    sw(PARAM_VoiceDetection_On, "VDEnab", "Enabled", 1,
        "Speech detection|%s").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::on>, FieldWidth::Byte),
    speech_meter(ID_VoiceDetection_decision_is_voice, "Voice|").source(track<analysis_track::kVoice + 6>)
        .shownWhen(on<PARAM_VoiceDetection_On>),
    head(ID_VOICEDETECTION_VOICE_STEREO, "Stereo/mono detection").shownWhen(on<PARAM_VoiceDetection_On>),
    sw(PARAM_VoiceDetection_VoiceMonoOn, "VDMOEnab", "Mono test Enabled", 1, "Check mono|%s")
        .field(settings_field<&AudioSubchainSettings::voiceDetection, &VoiceDetectionSettings::monoDetection>,
            FieldWidth::Byte).shownWhen(on<PARAM_VoiceDetection_On>),
    head(ID_SPEECHDETECTION_MONO_SETTINGS, "Mono detection settings").level(100).shownWhen(on<PARAM_VoiceDetection_On>),
    head(ID_OPEN_SPEECHDETECTION_OUT3, "SD").level(100).hook(speech_heading, kDeclareAndAllPasses),
    speech_meter(ID_VoiceDetection_voice_stereo_is_music, "Stereo is music|").source(track<analysis_track::kVoice + 5>)
        .shownWhen(kMono),
    flt(PARAM_VoiceDetection_mono_adjust_time_seconds, "VDMOAdjT", "Stereo detection adjustment time", 1, 0.1, 5, 60,
        1, "Measure time interval|%.1f sec").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::monoAdjustTime>).level(1).shownWhen(kMono),
    flt(PARAM_VoiceDetection_stereo_voice_below, "VDMOVoBe", "Stereo level voice below", 0, -90, 0, 200, 1,
        "Input is speech if stereo more than|%.0f dB below mono").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::stereoVoiceBelow>).level(1).shownWhen(kMono)
        .hook(display_scale<-1.0f>, kDeclareOnly),
    flt(PARAM_VoiceDetection_stereo_music_above, "VDMOMuAb", "Stereo level music above", 0, -90, 0, 200, 1,
        "Input is music if stereo less than|%.0f dB below mono").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::stereoMusicAbove>).level(1).shownWhen(kMono)
        .hook(display_scale<-1.0f>, kDeclareOnly),
    head(ID_VOICEDETECTION_VOICE_SIBILANCE,
        "Vowel/sibilance anticorrelation detection").shownWhen(on<PARAM_VoiceDetection_On>),
    head(ID_VOICEDETECTION_VOICE_SIBILANCE_SETTINGS, "Vowel/sibilance anticorrelation detection settings").level(100)
        .shownWhen(on<PARAM_VoiceDetection_On>),
    sw(PARAM_VoiceDetection_VoiceSibilanceOn, "VDVSEnab", "Vowel/sibilance anticorrelation test Enabled", 1,
       "Check anticorrelation|%s").field(settings_field<&AudioSubchainSettings::voiceDetection,
       &VoiceDetectionSettings::sibilanceDetection>, FieldWidth::Byte).shownWhen(on<PARAM_VoiceDetection_On>),
    speech_meter(ID_VoiceDetection_voice_sillables_follower, "Decision|").source(track<analysis_track::kVoice + 4>)
        .shownWhen(kSibilance),
    head(ID_VOICEDETECTION_VOICE_SIBILANCE_FREQUENCIES, "Frequencies and speeds").level(3).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_VoiceVowelsStart, "VDVSVSta", "Vowels start frequency", 0, 0, 16000, 24000, 1,
        "Vowels start frequency|%.0f Hz").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::vowelsFrom>).level(3).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_VoiceVowelsStop, "VDVSVSto", "Vowels stop frequency", 0, 0, 16000, 24000, 1,
        "Vowels stop frequency|%.0f Hz").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::vowelsTo>).level(3).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_VoiceSiliblesStart, "VDVSSSta", "Sibilances start frequency", 0, 0, 16000, 24000, 1,
        "Sibilances start frequency|%.0f Hz").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::sibilantsFrom>).level(3).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_VoiceSiliblesStop, "VDVSSSto", "Sibilances stop frequency", 0, 0, 16000, 24000, 1,
        "Sibilances stop frequency|%.0f Hz").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::sibilantsTo>).level(3).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_time_to_move_top_sliders_seconds, "VDVSTMTS", "Vocals/sibilances adjust time", 1, 0.1, 5,
        60, 1, "Vowels/sibilances adjust time|%.1f sec").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::topSliderTime>).level(3).shownWhen(kSibilance),
    head(ID_VOICEDETECTION_VOICE_SIBILANCE_VOCALS, "Vowels").level(1).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_threshold_vocals, "VDVSTVoc", "Vocals threshold", -1, 0, 1, 2, 100,
        "Measure sibilances if vowels level above|%.0f %%").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::vowelThreshold>).level(1).shownWhen(kSibilance),
    speech_meter(ID_VoiceDetection_moving_level_vocals, "Vowels|").source(track<analysis_track::kVoice + 1>)
        .shownWhen(kSibilance),
    head(ID_VOICEDETECTION_VOICE_SIBILANCE_SIBILANCES, "Sibilances").level(1).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_threshold_sillables, "VDVSTSil", "Sibilances threshold", -1, 0, 1, 2, 100,
        "Measure vowels if sibilance level above|%.0f %%").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::sibilantThreshold>).level(1).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_sil_multiplier, "VDVSTSiM", "Sibilances level multiplier", 1, 0.5, 2.5, 10, 1,
        "Sibilance/Vowels multiplier|x %.1f").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::sibilantMultiplier>).level(3).shownWhen(kSibilance),
    speech_meter(ID_VoiceDetection_moving_level_sillables, "Silables|").source(track<analysis_track::kVoice + 2>)
        .shownWhen(kSibilance),
    head(ID_VOICEDETECTION_VOICE_SIBILANCE_CONCLUSION, "Conclusion").level(1).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_voice_threshold, "VDVSVThr", "Speech if below threshold", 0, 0.01, 1, 2, 100,
        "Input is speech if below|%.0f %%").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::voiceThreshold>).level(1).shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_music_threshold, "VDVSMThr", "Music if above threshold", 0, 0.01, 1, 2, 100,
        "Input is music if above|%.0f %%").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::musicThreshold>).level(1).shownWhen(kSibilance),
    speech_meter(ID_VoiceDetection_maximum_level, "Maximum level|").source(track<analysis_track::kVoice + 3>)
        .shownWhen(kSibilance),
    flt(PARAM_VoiceDetection_voice_decided_speed_seconds, "VDVSVDSS", "Speech detected adjust time", 1, 0.1, 5, 60, 1,
        "Result adjust time|%.1f sec").field(settings_field<&AudioSubchainSettings::voiceDetection,
        &VoiceDetectionSettings::decisionSpeed>).level(3).shownWhen(kSibilance),
    head(ID_VOICEDETECTION_EFFECTS, "Vizuror Idiravev").level(100).shownWhen(on<PARAM_VoiceDetection_On>),
    head(ID_VOICEDETECTION_NATURALYDYNAMICS3, "Effect strength").level(100).shownWhen(speech_and<PARAM_NATURALDYNAMICS_On>),
    head(ID_VOICEDETECTION_NCME, "Auto EQ").level(100).shownWhen(speech_and<PARAM_NCME_on>),
    head(ID_VOICEDETECTION_AGC, "AGC").level(100).shownWhen(speech_and<PARAM_DualbandEnabled>),
    head(ID_VOICEDETECTION_NCME_BASS, "Bass EQ").level(100).shownWhen(speech_and<PARAM_NCME_BASS_on>),
    head(ID_VOICEDETECTION_BIYF, "Voza Ziri").level(100).shownWhen(speech_and<PARAM_biyf_on>),
    head(ID_VOICEDETECTION_BE, "Bass Exciter").level(100).shownWhen(speech_and<PARAM_BE_on>),
};


// The check below takes a list of spans, so the single table is wrapped in an array of one.
// Further row arrays for this section would be added here in order to be checked as well.
constexpr RowSpan kSpans[] = {row_span(kRows)};
// Runs in the compiler, which is possible because kRows is constexpr, so a row that breaks the
// rules stops the build instead of showing up at run time. The second argument states how equal
// keys are treated in this section.
static_assert(section_rows_sound(kSpans, kKeysMayAgree));

}  // namespace

// The one object the rest of the program needs from here; everything above has internal linkage. A
// const object at namespace scope is internal too unless an extern declaration comes first, so the
// include of this section's header has to stay. The table refers to kRows, which therefore must
// keep its static lifetime.
const SectionTable kInputCleaningTable = section_table("input cleaning", kRows);
