// The microphone chain's section as rows. The chain mixes one or two microphones (the virtual
// console), removes hum learned from a noise print (the dehummer), reverberation and noise in
// seven bands, levels the result (the AGC) and injects it into the processed output. Every item
// is bound to the record the chain's block of it is built on, in the engine's audio settings:
//  - virtual console: micMixer (the section's input selection is its mode, the injection level
//    its master gain, a strip's switch, balance and gain its enable, pan and gain);
//  - dehummer: micDehummer (the section's noise print "learned" is its printReady, "valid" the
//    main framework's print match, "collect data" its learningRequest);
//  - DeReverb: micDeReverb;
//  - noise gate: micNoiseGate (its total and relative levels are noise_level and noise_band, the
//    band thresholds max_volume, the band frequencies band_label_hz);
//  - AGC: micAgc and its band record micAgcBand (the band record holds the compressor's core
//    values: switch, drive, target, speeds, gate level and ratio).
// The noise gate's and the AGC's records are read whole by their blocks: pass 4 brackets its
// stores behind their sequence counts.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/microphone_rows.h"

#include <atomic>
#include <cstring>
#include <iterator>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/noise/pnr_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_meter.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

// Declares the microphone section as constant tables of rows and supplies the conditions and hooks
// those rows call. A walk goes through the rows in order, asks a row's condition whether its item
// is shown, moves values between item and engine field, and runs the row's hook in the passes it
// names. Hooks hand facts to later rows through the latches in the ParSet, so row order is part of
// the logic: the dehummer page comes before its items and a limiting value before the item it
// limits. Engine records are reached through atomics or published stores, with a sequence count
// bracketing the noise gate and AGC records. Strips and bands are written once and repeated as
// families.
bool microphone_chain_offered(const StartupFlags& flags) { return flags.scheduler_available; }

// Defined outside the unnamed namespace, so other units can ask the same question; the rows here
// go through the wrapper hear_and_difference. Without an engine the answer is false, which keeps
// the difference switches hidden.
bool microphone_hear_and_difference(ParSet& set) {
    const Common* e = set.GetEngine();
    return e && e->engineSettings.guiEnableHearAndDifference != 0;
}

// Keeps one item from lying below another. With a floor of 6, an item at 4 becomes 6 and an item
// at 9 is left alone. The item itself is corrected in whatever walk calls this; the engine's field
// is written here in the store pass alone. The item must be a PFloat, since it is cast without a
// check.
void microphone_raise_to_floor(ParSet& set, Param& item, int32_t floorId, int mode) {
    const float own = get_current_float_value(&item), floor = get_current_float_value(set.GetParam(floorId));
    // An item equal to its floor passes this test too and is simply set to the same value again. A
    // value that is not a number also fails the comparison and is therefore replaced by the floor.
    if (own > floor) return;
    auto& number = static_cast<PFloat&>(item);
    number.SetValue(floor);
    // Outside the store pass the correction stays in the item. Writing the engine from another
    // pass would happen without the bracket that pass 4 holds around the record.
    if (mode != kWalkStore) return;
    const WalkStep* step = set.CurrentStep();
    Common* engine = set.GetEngine();
    // The field's address is worked out from the walk's current step, so that step has to belong
    // to this very item; otherwise the value would land in another row's field. The step counts
    // repeated items from one while the field index counts from zero, hence the minus one below:
    // step 1 addresses index 0.
    if (!step || !engine || step->item != &item) return;
    // The row's field is a float; pass 4 has the record's bracket open.
    if (void* field = row_engine_field(*step->row, *engine, step->number - 1, step->inner))
        PublishedAccess::Store(*static_cast<float*>(field), number.GetValue(kValueCurrent));
}

namespace {

// The rows are constant expressions and these five objects are not, so the rows can refer to them
// but not hold their values; they need static storage for as long as the table is used. Each is
// given to one row: this one to the first heading, the other four to the pages of their processing
// stages.
const ParamNames kMicrophone = section_names(find_section_names("Microphone", nullptr));
const ParamNames kDevovodi = section_names(find_section_names("Microphone - Devovodi", nullptr));
const ParamNames kDeReverb = section_names(find_section_names("Microphone - DeReverb", nullptr));
const ParamNames kNoiseGate = section_names(find_section_names("Microphone - Noise gate", nullptr));
const ParamNames kAgc = section_names(find_section_names("Microphone - AGC", nullptr));

// Rights category of every item of the section (processing).
constexpr int32_t kProcessing = 8;

// The walk's latches of this section.
constexpr uint32_t kUsable = 1u << 0;          // the learned print is usable, taken at the dehummer page
// Needed because asking an item for its change also consumes it. By the time the adding switch's
// hook runs, the plain switch can no longer be asked, so plain_training leaves the answer here for
// adding_training.
constexpr uint32_t kPlainTrainingChanged = 1u << 1;  // the plain training switch changed in this walk

// Gives null while there is no engine or the engine has no settings. The hooks and conditions can
// run in that state, so each caller tests the pointer and falls back to "no print", "not
// collecting" or no store.
PnrSettings* dehummer(ParSet& set) {
    Common* e = set.GetEngine();
    return e && e->settings ? &e->settings->micDehummer : nullptr;
}
// The noise gate's counterpart of dehummer, with the same null result. Its callers then skip the
// threshold or report a frequency of 0.
Multiband2Settings* gate(ParSet& set) {
    Common* e = set.GetEngine();
    return e && e->settings ? &e->settings->micNoiseGate : nullptr;
}

using mixer_record = settings_record<&AudioSubchainSettings::micMixer>;
using pnr_record = settings_record<&AudioSubchainSettings::micDehummer>;
using dereverb_record = settings_record<&AudioSubchainSettings::micDeReverb>;
using gate_record = settings_record<&AudioSubchainSettings::micNoiseGate>;
using mic_agc_record = settings_record<&AudioSubchainSettings::micAgc>;
using mic_agc_core_record = settings_record<&AudioSubchainSettings::micAgcBand>;
// The AGC's switch: the first byte of its band record's first word.
void* agc_on(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).micAgcBand.ints[0]); }
// Named by each row bound to a field of the gate's record, so that pass 4 stores under this count.
// A new row on that record needs it as well, or the block could read a half-changed record.
PublishedSequence* gate_sequence(Common& c) { return &sub(c).micNoiseGate.sequence; }
// One count covers two records: the rows bound to micAgcBand name it just as those bound to micAgc
// do. A row added for either record has to name this count, because the band record is given none
// of its own here.
PublishedSequence* agc_sequence(Common& c) { return &sub(c).micAgc.sequence; }

// ---- conditions ----

bool on(ParSet& s, int32_t id) { return is_on(s.GetParam(id)); }
// The operator shows the Hear and Difference switches.
bool hear_and_difference(ParSet& s) { return microphone_hear_and_difference(s); }
// Reads the latch and not the engine, so the rows of one walk agree with each other even if a
// training starts or ends while the walk is under way. The value is as old as the last run of
// dehummer_entered.
bool usable(ParSet& s) { return (s.walkLatches & kUsable) != 0; }
// The 3 is the "Mono" entry of kInputSelection, so the two have to change together. With stereo,
// left or right selected, the balances are hidden and disabled.
bool mono(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_ZIVO_InputSelection)) == 3; }
// The learned print is usable: learned, valid for the current framing, and no training running.
bool print_usable(const PnrSettings* p) {
    // A null record counts as unusable. The ready flag is read first with acquire order, which
    // keeps the relaxed read of the match flag from moving ahead of it. A running training makes
    // the print unusable even if an earlier one is complete, and this decides which training
    // switch is offered while collecting.
    return p && p->printReady.load(std::memory_order_acquire) != 0 &&
           p->print[0].match.load(std::memory_order_relaxed) != 0 &&
           p->learningRequest.load(std::memory_order_acquire) == 0;
}

// Binds the identifier at compile time, which gives a plain function with the signature a row's
// condition needs. The row's own item is ignored: the question is about another item, usually the
// main switch of the page.
template <int32_t Id>
bool switch_on(ParSet& s, Param&) { return on(s, Id); }
// Another item's active flag (its value is not read).
template <int32_t Id>
bool active_of(ParSet& s, Param&) {
    // Used by the main headings of the dehummer, the noise gate and the AGC, which stand ahead of
    // the switch they follow. While the tree is being built that switch does not exist yet, so a
    // null lookup is expected and gives false. Following the active flag rather than the value
    // keeps the heading in place when the switch is turned off, so that it can be turned on again.
    Param* p = s.GetParam(Id);
    return p && p->enabled.load();
}
// The strip of the item (identifier Base + strip) is switched on.
template <int32_t Base>
bool strip_on(ParSet& s, Param& item) { return on(s, PARAM_MIC_Virtual_0_on + (item.id - Base)); }
// Combines the strip's own switch with the mono test. The strip is found by distance: the second
// balance is one above the first, so it reads the identifier one above PARAM_MIC_Virtual_0_on.
// This holds as long as each kind of strip item has consecutive identifiers.
bool balance_shown(ParSet& s, Param& item) { return strip_on<PARAM_MIC_Virtual_0_balance>(s, item) && mono(s); }

// The condition for the chain as a whole, read from an item that no row of this section declares.
// The main switches of the dehummer, DeReverb, noise gate and AGC are shown by it, while the
// controls behind them follow the stage's own switch.
constexpr auto kM = switch_on<PARAM_INPUT2_MODE_ZIVO>;
constexpr auto kPnr = switch_on<PARAM_pnr_on_MIC>;
constexpr auto kDr = switch_on<PARAM_DeReverb_Enabled_MIC>;
constexpr auto kNg = switch_on<PARAM_NoiseEnabled_MIC>;
constexpr auto kAgcOn = switch_on<PARAM_DualbandEnabled_MIC>;
// Shows the detailed settings of the sudden jump protection. It tests that switch alone and not
// the AGC's, unlike the row of the switch itself, which follows kAgcOn.
constexpr auto kSjp = switch_on<PARAM_AGC2_sudden_jump_protection_on_MIC>;
// Serves two purposes: it shows the learning interval, and in pnr_not_continuous it takes the
// manual training switches away.
constexpr auto kCl = switch_on<PARAM_pnr_continuous_learning_MIC>;
// The dehummer's difference switch needs three things at once: a usable print, the stage switched
// on, and the operator's permission. The noise gate and AGC versions below have no print to wait
// for and so test just the last two.
bool pnr_hd(ParSet& s, Param& i) { return usable(s) && kPnr(s, i) && hear_and_difference(s); }
// Used for the filter strengths and the two spectra. While a training runs the print is not
// usable, so these items disappear for that time and come back once a walk finds a valid print.
bool pnr_usable(ParSet& s, Param& i) { return usable(s) && kPnr(s, i); }
// Manual training and continuous learning exclude each other in the display. Turning continuous
// learning on hides both training switches, whatever the state of the print.
bool pnr_not_continuous(ParSet& s, Param& i) { return kPnr(s, i) && !kCl(s, i); }
// The Hear switch follows the operator's setting alone and stays shown while the dehummer is off,
// unlike the difference switch in pnr_hd.
bool hd_only(ParSet& s, Param&) { return hear_and_difference(s); }
bool ng_hd(ParSet& s, Param& i) { return kNg(s, i) && hear_and_difference(s); }
bool agc_hd(ParSet& s, Param& i) { return kAgcOn(s, i) && hear_and_difference(s); }
// Deliberately weaker than usable: a finished print is enough, even if it does not match the
// current framing or a new training is running. The button that clears the training data therefore
// stays within reach for a print that the filter cannot use.
bool print_learned(ParSet& s, Param&) {
    const PnrSettings* p = dehummer(s);
    return p && p->printReady.load(std::memory_order_acquire) != 0;
}

// ---- hooks (the declaration's and every walk's) ----

// A switch of the session (a Hear switch, a difference switch never shown): false after every
// load from the engine, whatever a file held.
void loaded_false(ParSet&, Param& item, int mode, int) {
    // The value is forced in the load pass alone, so a switch turned on by the operator survives
    // the other passes. The cast is unchecked, which limits this hook to rows that build a PBool.
    if (mode == kWalkLoad) static_cast<PBool&>(item).SetValue(false);
}

// Sets the active flag by the same mono test that balance_shown uses for visibility. The input
// selection's row stands ahead of the strips, so its item already exists when this runs for the
// first time during declaration.
void balance_enabled(ParSet& set, Param& item, int, int) { item.SetEnabled(mono(set)); }
void top_scale_enabled(ParSet& set, Param& item, int, int) {
    // The scale beside the top meters serves both strips, so one active strip is enough. Both
    // switches are named one by one; a third strip in kStripFamily would have to be added here
    // too.
    item.SetEnabled(on(set, PARAM_MIC_Virtual_0_on) || on(set, PARAM_MIC_Virtual_1_on));
}

// Hooked to the dehummer's page row, the first row of that page, so that the latch is fresh before
// any item of the page asks usable. Moving the page row behind those items would make them act on
// the previous result.
void dehummer_entered(ParSet& set, Param&, int, int) {
    const bool u = print_usable(dehummer(set));
    // Sets or clears this one bit and leaves the other latches as they are. The clearing half
    // matters: without it a print that was usable once would count as usable for good.
    set.walkLatches = u ? set.walkLatches | kUsable : set.walkLatches & ~kUsable;
}

constexpr char kStatusOff[] = "Off.";
constexpr char kStatusTraining[] = "Training...";
// The longest of the five texts with 85 characters, which fits the status row's text length of
// 128. It is also the text dehummer_status begins with, so it covers each state that none of the
// other tests claims, including a learned print that does not match the framing.
constexpr char kStatusNoData[] = "No filter data, please train based on silence with ONLY the disturbing tones present.";
constexpr char kStatusContinuous[] = "Filtering based on continuous learning.";
constexpr char kStatusPrevious[] = "Filtering based on previous training.";

// Chooses the text by rank: switched off comes first, then a running training, then a usable
// print, and otherwise there is no data. A dehummer that is off reads "Off." even while the
// collecting flag is set. The training test reads the engine directly and precedes the latch, so a
// training begun since the page was entered is already reported.
void dehummer_status(ParSet& set, Param& item, int, int) {
    const PnrSettings* p = dehummer(set);
    const char* text = kStatusNoData;
    if (!on(set, PARAM_pnr_on_MIC)) {
        text = kStatusOff;
    } else if (p && p->learningRequest.load(std::memory_order_acquire) != 0) {
        text = kStatusTraining;
    } else if (usable(set)) {
        // While the tree is built the continuous-learning switch comes later: its engine value
        // (the switch's initial value) stands in for it.
        Param* continuous = set.GetParam(PARAM_pnr_continuous_learning_MIC);
        // Once built, the item decides, so the text follows a change by the operator even before
        // the engine has received it. With neither the item nor a record the result is false and
        // the text names the previous training.
        const bool learning = continuous ? get_current_bool_value(continuous)
                                         : p && PublishedAccess::Load(p->continuousLearning) != 0;
        text = learning ? kStatusContinuous : kStatusPrevious;
    }
    // The bound is one less than the size of the buffer, which leaves room for the terminating
    // zero. A longer text would be cut and not run past the end.
    copy_bounded(set.devovodiStatusMic, text, static_cast<int>(sizeof set.devovodiStatusMic) - 1);
    static_cast<PString&>(item).SetText(set.devovodiStatusMic);
}

// The collecting flag of the dehummer as the training switches start.
double collecting(Common& c, int) { return sub(c).micDehummer.learningRequest.load(std::memory_order_acquire); }
// The release order goes with the acquire loads of the same flag in this section: a thread that
// sees the new value also sees what was written before it. With no record the request is dropped,
// and adding_training then shows both switches as off.
void store_collecting(ParSet& set, bool on) {
    if (PnrSettings* p = dehummer(set)) p->learningRequest.store(on ? 1 : 0, std::memory_order_release);
}
// The two training switches share the collecting flag: the plain one is offered while no print
// is usable, the adding one while one is. Neither is saved. A switch changed since the last walk
// hands its value to the engine; then both show the engine's flag (the adding switch's value
// wins when both changed). Showing the flag is no operator's change: it is not handed back at the
// next walk, which could restart a training the engine has ended meanwhile.
// Pass 5 first shows the engine's collecting flag, as the item's load.
void load_collecting(ParSet& set, Param& item, int mode) {
    // Outside a load the item keeps its value. Overwriting it with the engine's flag in another
    // pass would wipe out the operator's click before the calling hook could hand it on.
    if (mode != kWalkLoad) return;
    const PnrSettings* p = dehummer(set);
    static_cast<PBool&>(item).SetValue(p && p->learningRequest.load(std::memory_order_acquire) != 0);
}
// Runs before adding_training, because its row stands first in kRows. The order inside matters
// too: the load comes first, then the change is taken, and only a change reaches the engine. In a
// walk without one, the engine's flag is left exactly as the engine set it.
void plain_training(ParSet& set, Param& item, int mode, int) {
    load_collecting(set, item, mode);
    item.SetSaved(false);
    // The opposite of the test in adding_training. Both read the same latch, so exactly one of the
    // two switches is available in a walk. Since a running training makes the print unusable, the
    // plain switch is the one offered while collecting, even if the adding switch started it.
    item.SetAvailable(!usable(set));
    const bool changed = item.TakeChanged(30);
    // Written on each run and not just when a change is found, so that a change from an earlier
    // walk cannot make adding_training overwrite the two switches again.
    set.walkLatches = changed ? set.walkLatches | kPlainTrainingChanged : set.walkLatches & ~kPlainTrainingChanged;
    if (changed) store_collecting(set, get_current_bool_value(&item));
}
// Completes what plain_training began and depends on its latch. If the plain switch was turned on,
// the engine's flag is already 1 and both switches end up on. If both changed, plain to on and
// adding to off, the flag goes to 1 and then to 0, and both end up off.
void adding_training(ParSet& set, Param& item, int mode, int) {
    load_collecting(set, item, mode);
    item.SetSaved(false);
    item.SetAvailable(usable(set));
    const bool changed = item.TakeChanged(30);
    if (changed) store_collecting(set, get_current_bool_value(&item));
    // Without a change in either switch nothing is copied back. The items then keep what they show
    // until the next load or the next change, even if the engine has cleared its flag in between.
    if (!changed && !(set.walkLatches & kPlainTrainingChanged)) return;
    const PnrSettings* p = dehummer(set);
    // Reads the flag back from the engine and does not reuse the item's value. This gives both
    // switches the same source and yields false when there is no record to start a training in.
    const bool flag = p && p->learningRequest.load(std::memory_order_acquire) != 0;
    // The checked cast covers a missing item as well as one of another type. In either case just
    // the adding switch is updated.
    if (auto* plain = dynamic_cast<PBool*>(set.GetParam(PARAM_analysis_collect_data_MIC))) {
        // The plain switch has to show a training started by the adding one, because at the next
        // walk the running training makes the print unusable and the plain switch takes the
        // other's place. It must then read "on" so that it can be used to stop the training.
        plain->SetValue(flag);
        plain->TakeChanged(30);
    }
    static_cast<PBool&>(item).SetValue(flag);
    item.TakeChanged(30);
}

// Takes part in neither kind of reset; false again after every load from the engine.
void never_reset(ParSet& set, Param& item, int mode, int number) {
    // Set again on each run, together with the false value after a load. The row has no engine
    // field, so nothing else in this section gives the switch a value.
    item.SetResetMode(0);
    loaded_false(set, item, mode, number);
}
// The heading's row gives no shown condition, so the dehummer's switch acts through the active
// flag instead: turning the dehummer off disables the heading rather than hiding it by condition.
void spectra_heading(ParSet& set, Param& item, int, int) { item.SetEnabled(on(set, PARAM_pnr_on_MIC)); }

// A relative band level is shown scaled by the gate's total level; the band's threshold follows
// from the engine's values of both (never from the items), stored only when it changes. Pass 4
// has the record's bracket open; the other walks bracket their own store.
void band_level(ParSet& set, Param& item, int mode, int number) {
    // The scale is refreshed in each walk because the total level can change while this band's own
    // value does not. The row of the total level stands ahead of the bands, so its item is already
    // there when the tree is built.
    static_cast<PFloat&>(item).SetDisplayScale(get_current_float_value(set.GetParam(PARAM_NoiseLevel_MIC)));
    Multiband2Settings* g = gate(set);
    // Index 0 is not a band here: the rows bind noise_band from index 1, and the seven bands use 1
    // to 7. A number outside the arrays, or a missing engine, leaves the threshold untouched after
    // the display scale has been set.
    if (!g || number < 1 || number >= Multiband2Settings::kEntries) return;
    // Both inputs come from the gate's record, so the threshold matches what the block reads next
    // to it. A change of the total level therefore reaches all seven thresholds as the walk passes
    // their rows, without any band item being touched.
    const float t = noise_gate_band_threshold(PublishedAccess::Load(g->noise_level),
                                              PublishedAccess::Load(g->noise_band[number]));
    const float before = PublishedAccess::Load(g->max_volume[number]);
    // Compares the bits and not the numbers. A value that is not a number never equals itself, so
    // an ordinary comparison would store it again on every walk; by its bits it counts as
    // unchanged. Skipping equal values also avoids a needless write bracket on each pass.
    if (std::memcmp(&t, &before, sizeof t) == 0) return;
    const bool bracket = mode != kWalkStore;
    // The closing call has to follow on the same path, which is why nothing returns between the
    // two. Both depend on the one flag, so the count cannot be opened here and left open.
    if (bracket) g->BeginWrite();
    Multiband2Settings::Store(g->max_volume[number], t);
    if (bracket) g->EndWrite();
}
// The number counts from one and is used directly as the index, as in band_level. A missing engine
// or a number outside 1 to kEntries - 1 gives 0, so callers always get a value to print and need
// no check of their own.
float band_frequency(ParSet& set, int number) {
    Multiband2Settings* g = gate(set);
    return g && number >= 1 && number < Multiband2Settings::kEntries ? PublishedAccess::Load(g->band_label_hz[number])
                                                                      : 0.0f;
}
void band_caption(ParSet& set, Param& item, int, int number) {
    // Set again in each walk, so the meter's caption follows when the engine's band frequencies
    // change. The text label of make_band_label gets its frequency when it is built.
    static_cast<PDisplayTwo&>(item).SetNumber("%d Hz", frequency_to_hz(band_frequency(set, number)));
}
// A band's label: its frequency in whole hertz as the caption, with no value part.
Param* make_band_label(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    // Turns the identifier back into a band number: the first label gives 0 + 1 = 1 and the
    // seventh 6 + 1 = 7. The label identifiers must therefore be consecutive.
    const int32_t hz = frequency_to_hz(band_frequency(set, id - PARAM_NoiseGate_Label_Band1_MIC + 1));
    // A frequency of 1000 gives "1000 Hz|": the part before the bar is the caption, and the empty
    // part after it leaves no value format. The result goes into the set's shared label record,
    // which the constructor below takes as its argument, so nothing may refill that record in
    // between.
    make_param_labels_cleared(set.labelsRecord, set.FormatText("%d Hz|", &hz));
    // Returned as a plain new object that the caller takes over. The row supplies text type and
    // length, and a row without a text is given an empty one in place of a null pointer.
    return new PDisplayText(set.GetModel(), set.TextPool(), id, row.payload.textType, row.payload.textLength,
                            row.payload.text ? row.payload.text : "", set.labelsRecord);
}
// As with spectra_heading, the row has no shown condition and the stage's switch sets the active
// flag instead.
void gate_closed_heading(ParSet& set, Param& item, int, int) { item.SetEnabled(on(set, PARAM_NoiseEnabled_MIC)); }

// The AGC's difference switch is never shown and never saved.
void agc_difference(ParSet& set, Param& item, int mode, int number) {
    // The row's post flags hide the switch and keep it out of saved settings at declaration; this
    // hook runs in the passes after that and applies both again, whatever the row's shown
    // condition agc_hd says. The row names no engine field, so its value does not reach the AGC
    // from here.
    item.SetVisible(false);
    item.SetSaved(false);
    loaded_false(set, item, mode, number);
}
// Shown speed scales from the times: 7500 / attack time, 1260 / release time, the times held
// at 0.003 and 0.0018 ms at least; the high end reads "unlimited".
template <int32_t Time, float Numerator, float Least>
void speed_scale(ParSet& set, Param& item, int mode, int number) {
    // The time's row stands ahead of the speed's row in both cases, attack and release, so the
    // item can be found when the speed is declared. Swapping them would make this look up an item
    // that has not been built.
    float t = get_current_float_value(set.GetParam(Time));
    // Written as a negated comparison so that a value that is not a number is caught along with
    // zero and negative times. The limit keeps the division finite: at 0.003 the attack scale tops
    // out at 2,500,000, and at 0.0018 the release scale at 700,000.
    if (!(t >= Least)) t = Least;
    // An attack time of 250 gives 7500 / 250 = 30, and halving the time to 125 doubles the scale
    // to 60. The scale changes how the item is shown, not the value stored in the engine, and is
    // set in each walk because the time may have moved.
    static_cast<PFloat&>(item).SetDisplayScale(Numerator / t);
    // The special text does not depend on the time, so setting it up once at declaration is
    // enough, while the scale above has to follow in each pass.
    if (mode == kWalkDeclare) high_special<kUnlimited, 49.0f>(set, item, 0, number);
}
// Holds the full detection threshold at or above the minimum one. With a minimum of 24, a full
// threshold of 20 is raised to 24. Lowering the minimum again does not bring the old value back,
// since the item itself was changed. The minimum's row has to stay ahead of this one.
void full_threshold(ParSet& set, Param& item, int mode, int) {
    microphone_raise_to_floor(set, item, PARAM_AGC2_sudden_jump_minimum_detection_threshold_MIC, mode);
}
// Holds the level at which the gate slows the release at or above the level at which it freezes
// it: with a freeze level of 1000, a slowdown level of 500 becomes 1000. The "off" text is set up
// first and once; the limit is applied in each pass because either level may have changed.
void gate_level(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) low_special<kOff, 0.3f>(set, item, 0, number);
    microphone_raise_to_floor(set, item, PARAM_AGC2_gate_threshold_hard_MIC, mode);
}

// The first number of an entry is the value kept in the mixer's mode field, and mono depends on
// the 3. The row passes the count of 4 by hand, so a new entry needs that number raised as well.
const EnumOption kInputSelection[] = {
    {0, "Stereo", ""}, {1, "Left", "Left channel only"}, {2, "Right", "Right channel only"},
    {3, "Mono", "Mono (left + right)"}};

// These names are arrays with static storage because a string literal cannot be a template
// argument, whereas the address of such an array can. Each is used twice in its row, with true and
// with false, to give the meter its two level sources.
constexpr char kStripMeter[] = "PARAM_MIC_Virtual_0_OUTPUT";
constexpr char kStripTopMeter[] = "PARAM_MIC_Virtual_0_OUTPUT_TOP";
constexpr char kBandMeter[] = "PARAM_NoiseGate_OutBar_Band1_MIC";
constexpr char kAgcMeter[] = "ID_Agc_OutBar_2_MIC";

// Every row: offered with the chain, its rights level and category, its shown condition.
// A level meter: scale type, range, start, primary and secondary step; its two level sources,
// the second mode byte, the style code and the last int 4.

// The two channel strips, microphone by microphone.
constexpr SectionRow kStripRows[] = {
    heading_row(PARAM_MIC_NAME_0, "%d").exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(kM),
    switch_row(PARAM_MIC_Virtual_0_on, "MicEna%02d", "Mic %d enabled", "ON|%s").style(1)
        .field(mixer_record::field<&MicMixerSettings::enable>).fixedLabels().engineStep(sizeof(uint8_t))
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(kM).web(50),
    // Both balances are named "Balance" in one section: stored files carry two such lines, the
    // first for microphone 1.
    float_row(PARAM_MIC_Virtual_0_balance, "MicBal%02d", "Balance", "Balance|%+.2f", "Bal|%+.2f").decimals(1)
        .range(-1, 1).field(mixer_record::field<&MicMixerSettings::pan>).fixedLabels().sharedName()
        .engineStep(sizeof(float)).exists(microphone_chain_offered).category(kProcessing).shownWhen(balance_shown)
        .web(50).hook(balance_enabled, kDeclareAndAllPasses),
    db_row(PARAM_MIC_Virtual_0_level, "MicLvl%02d", "Mic %d level", "Gain|%.1f dB").decimals(1).range(0, 1, 100)
        .field(mixer_record::field<&MicMixerSettings::gain>).fixedLabels().engineStep(sizeof(float))
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(strip_on<PARAM_MIC_Virtual_0_level>)
        .web(50),
    row_of(RowClass::DisplayTwo, PARAM_MIC_Virtual_0_OUTPUT).secondAt(meter_record<kStripMeter, true>)
        .meter(1, 36, -36, 6, 1).peakMode().color(4).shortText("").extra(4)
        .fieldAt(meter_record<kStripMeter, false>).init(InitSource::Constant).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(strip_on<PARAM_MIC_Virtual_0_OUTPUT>).web(50),
    row_of(RowClass::DisplayTwo, PARAM_MIC_Virtual_0_OUTPUT_TOP).secondAt(meter_record<kStripTopMeter, true>)
        .meter(1, 36, -36, 6, 1).peakMode().color(4).shortText("").extra(4)
        .fieldAt(meter_record<kStripTopMeter, false>).init(InitSource::Constant).post(kPostEnabledFollowsShown)
        .exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(strip_on<PARAM_MIC_Virtual_0_OUTPUT_TOP>),
};
// Repeats the strip rows for two microphones, one complete strip after the other. The engine
// fields advance by the step given in the row, one byte for the switch and one float for balance
// and gain, and each identifier by the strip's distance from the first.
constexpr RowFamily kStripFamily = row_family(kStripRows, 2);

// The noise gate's seven bands, band by band.
constexpr SectionRow kBandRows[] = {
    db_row(PARAM_NoiseGate_Band1_MIC, "bNoisLv%d", "Relative noise gate level - Band %d",
           "Relative band {%d} noise removal|%%+.0f dB")
        .decimals(1).range(0, 10, 100).curve(4).ref(100).field(gate_record::field<&Multiband2Settings::noise_band, 1>)
        .engineStep(sizeof(float)).exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(kNg)
        .published(gate_sequence).web(50).hook(band_level, kDeclareAndAllPasses),
    row_of(RowClass::Built, PARAM_NoiseGate_Label_Band1_MIC).text("").make(make_band_label)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kNg),
    row_of(RowClass::DisplayTwo, PARAM_NoiseGate_OutBar_Band1_MIC).secondAt(meter_record<kBandMeter, true>)
        .meter(1, -18, 0, 6, 1).color(6).shortText("").extra(4).fieldAt(meter_record<kBandMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kNg).web(50).hook(band_caption, kDeclareAndAllPasses),
};
// Repeats the band rows seven times. The level's field starts at index 1, so band 1 uses entry 1
// and band 7 entry 7, the same numbers band_level and band_caption use as indices.
constexpr RowFamily kBandFamily = row_family(kBandRows, 7);

// The order of the rows carries meaning beyond the layout. The input selection precedes the
// balances, the dehummer page its items, the plain training switch the adding one, the total noise
// level the bands, the attack and release times their speed limits, and each lower threshold the
// item it limits. When a row is moved, check what its condition and hook read, since a hook can
// run at declaration, before later items exist.
constexpr SectionRow kRows[] = {
    // ---- overview and virtual console ----
    page_row(ID_SUBLEVEL_ZIVO, "The ZIVO").depth(0).title("The ZIVO").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(nullptr),
    heading_row(ID_SUBLEVEL_ZIVO_TOGGLES, "The ZIVO").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kM).in(kMicrophone),
    heading_row(ID_OPEN_ZIVO_TOGGLES, "ZIVO overview").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kM),
    heading_row(ID_OPEN_ZIVO, "Generic").style(2).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kM),
    enum_row(PARAM_ZIVO_InputSelection, "MicSelec", "Use channels", "Use channels|%s").range(0, 1, 32).flag(false)
        .options(kInputSelection, 4).field(mixer_record::field<&MicMixerSettings::mode>).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kM),
    db_row(PARAM_ZIVO_OutputLevel, "MicPosA", "Microphone injection level",
           "Post-processing injection level|%+.1f dB (%.0f%%)", "Injection level|%+.1f dB (%.0f%%)")
        .decimals(1).range(0, 10, 100).times(100).field(mixer_record::field<&MicMixerSettings::master_gain>)
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(kM),
    heading_row(ID_OPEN_ZIVO_OUT, "ZIVO").exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(nullptr),
    heading_row(ID_OPEN_ZIVO_OUT2, "ZIVO").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(nullptr),
    heading_row(ID_OPEN_ZIVO_MICROPHONES, "Microphones").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kM),
    heading_row(PARAM_MIC_NAMES, "Mic").exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(kM),
    heading_row(ID_OPEN_ZIVO_VIRTUAL_CONSOLE, "Virtual console").style(2).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kM),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kStripFamily),
    row_of(RowClass::DisplayDbs, PARAM_MIC_DBS).meter(0, 36, -36, 6, 1).exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kM),
    row_of(RowClass::DisplayDbs, PARAM_MIC_DBS_TOP).meter(0, 36, -36, 6, 1).exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kM).hook(top_scale_enabled, kDeclareAndAllPasses),
    page_row(ID_SUBLEVEL_ZIVO_VIRTUAL_CONSOLE, "Virtual console", "Console").depth(1)
        .title("The ZIVO - Virtual console").exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(nullptr),
    heading_row(ID_OPEN_ZIVO_VIRTUAL_CONSOLE2, "Virtual console").style(4).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(nullptr),

    // ---- dehummer ----
    page_row(ID_SUBLEVEL_PNR_MIC, "Devovodi").depth(1).title("The ZIVO - Devovodi").exists(microphone_chain_offered)
        .level(1).category(kProcessing).shownWhen(nullptr).hook(dehummer_entered, kDeclareAndAllPasses)
        .in(kDevovodi),
    heading_row(ID_OPEN_PNR_MIC, "Devovodi main").exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(active_of<PARAM_pnr_on_MIC>),
    switch_row(PARAM_pnr_on_MIC, "bPnEnabl", "Enabled", "Devovodi|%s").style(1)
        .field(pnr_record::field<&PnrSettings::on>).exists(microphone_chain_offered).category(kProcessing).shownWhen(kM),
    heading_row(ID_OPEN_PNR_SOUND_MIC, "Sound").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_LEARNING_MIC, "Training").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_FILTERING_MIC, "Filtering").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kPnr),
    text_row(NOSAVEPARAM_devovodi_status_MIC, "", "", "Status|%s").textLength(128).text("")
        .post(kPostNotSaved | kPostNotIncluded).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kPnr).hook(dehummer_status, kDeclareAndAllPasses),
    switch_row(PARAM_pnr_hear_MIC, "PnHearMC", "Hear", "Hear|%s").post(kPostHear)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(hd_only)
        .hook(loaded_false, walk_mode_bit(kWalkLoad)),
    switch_row(PARAM_pnr_diff_MIC, "bPnDiff", "Differenec", "Difference|%s")
        .field(pnr_record::field<&PnrSettings::diff>).post(kPostEnabledFollowsShown).exists(microphone_chain_offered)
        .level(1).category(kProcessing).shownWhen(pnr_hd),
    db_row(PARAM_pnr_min_multiplier_MIC, "bPnMiMul", "Minimum Multiplier", "Minimum Multiplier|%+.1f dB (%.0f%%)")
        .decimals(1).range(0.25, 2, 10).times(100).field(pnr_record::field<&PnrSettings::minimumWeight>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(pnr_usable),
    db_row(PARAM_pnr_avg_multiplier_MIC, "bPnAvMul", "AVG Multiplier", "AVG Multiplier|%+.1f dB (%.0f%%)")
        .decimals(1).range(0.25, 2, 10).times(100).field(pnr_record::field<&PnrSettings::meanWeight>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(pnr_usable),
    float_row(PARAM_pnr_sigma_multiplier_MIC, "bPnSiMul", "Sigma", "Sigma (variance multiplier)|%+.1f", "Sigma|%+.1f")
        .decimals(1).range(0, 5, 10).field(pnr_record::field<&PnrSettings::sigmaMultiplier>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(pnr_usable),
    float_row(PARAM_pnr_sigma_steepness_MIC, "bPnSiStp", "Sigma Steepness", "Sigma Steepness|%.0f%%").times(100)
        .field(pnr_record::field<&PnrSettings::sigmaSteepness>).exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(pnr_usable),
    heading_row(ID_OPEN_PNR_ANALYSIS_MIC, "ANALYSIS STEP").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_ANALYSIS_LEARN_MIC, "Train").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS_MIC, "Training parameters")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_MIC, "Parameters that affect training - must be set before training")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_FILTER_SETTINGS_MIC, "Devovodi filter strength")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_FILTER_SETTINGS2_MIC, "Devovodi active filtering settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_MEDIAN_MIC, "Minimum value")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kPnr),
    heading_row(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_AVERAGE_MIC, "Average and Sigma values")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kPnr),
    float_row(PARAM_pnr_analysis_min_median_position_MIC, "bPnAnMMP", "Minimum Median Position",
              "Ignore lowest measurements for minimum|%.0f%%")
        .times(100).field(pnr_record::field<&PnrSettings::medianPosition>).exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(kPnr),
    float_row(PARAM_pnr_analysis_ignore_lowest_values_MIC, "bPnAnILV", "Ignore lowest values",
              "Ignore lowest measurements|%.0f%%")
        .range(0, 0.5).times(100).field(pnr_record::field<&PnrSettings::ignoreLowest>).exists(microphone_chain_offered)
        .level(3).category(kProcessing).shownWhen(kPnr),
    float_row(PARAM_pnr_analysis_ignore_highest_values_MIC, "bPnAnIHV", "Ignore highest values",
              "Ignore highest measurements|%.0f%%")
        .range(0, 0.5).times(100).field(pnr_record::field<&PnrSettings::ignoreHighest>).exists(microphone_chain_offered)
        .level(3).category(kProcessing).shownWhen(kPnr),
    // The training switches show the engine's collecting flag and hand it changes in their
    // common rule (no plain store: the engine clears the flag when a training ends).
    switch_row(PARAM_analysis_collect_data_MIC, "PnColleM", "Collect Data", "Train with current input|%s").style(1)
        .read(collecting).post(kPostNotSaved).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(pnr_not_continuous).hook(plain_training, kDeclareAndAllPasses),
    switch_row(PARAM_analysis_collect_data_add_MIC, "PnCollM2", "Collect Data",
               "Train with current input, add to existing training data|%s")
        .style(1).read(collecting).post(kPostNotSaved).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(pnr_not_continuous).hook(adding_training, kDeclareAndAllPasses),
    row_of(RowClass::Button, PARAM_PNR_RESET_MIC, "Clear training data|").action(&Model::ClearMicDevovodiTraining)
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(print_learned),
    heading_row(ID_OPEN_PNR_CONTINUOUS_MIC, "Continuous Learning").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kPnr),
    switch_row(PARAM_pnr_continuous_learning_MIC, "bPnCont", "Continuous learning",
               "Continuous learning (EXTREME CPU)|%s", "Continuous (HIGH CPU)|%s")
        .style(1).field(pnr_record::field<&PnrSettings::continuousLearning>).exists(microphone_chain_offered)
        .level(3).category(kProcessing).shownWhen(kPnr),
    float_row(PARAM_pnr_continuous_learning_time_MIC, "bPnCLTm", "Continuous learning interval",
              "Learn from the past (EXTREME CPU LOAD)|%+.1f sec", "Interval|%+.1f s")
        .decimals(1).range(0.1, 0.5, 3600).field(pnr_record::field<&PnrSettings::learningTime>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kCl),
    switch_row(PARAM_pnr_new_valid_data_available_MIC, "bPnExter", "External PNR data available",
               "External Devovodi data available|%s")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kPnr)
        .hook(never_reset, kDeclareAndAllPasses),
    heading_row(ID_OPEN_DEVOVODI_SPECTRA_MIC, "Devovodi").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(nullptr).hook(spectra_heading, kDeclareAndAllPasses),
    // The microphone dehummer's spectra before and after it.
    row_of(RowClass::Spectrum, INPUT_DEVOVODI_INPUT_MIC).source(chain_spectrum<&ProcessingChain::micPnrSpectrum>)
        .post(kPostTrackBypass).exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(pnr_usable),
    row_of(RowClass::Spectrum, INPUT_DEVOVODI_OUTPUT_MIC).style(1)
        .source(chain_spectrum<&ProcessingChain::micPnrSpectrum>).post(kPostTrackBypass)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(pnr_usable),

    // ---- DeReverb ----
    page_row(ID_SUBLEVEL_DEREVERB_MIC, "DeReverb").depth(1).title("The ZIVO - DeReverb")
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(nullptr).in(kDeReverb),
    heading_row(ID_OPEN_DEREVERB_MAIN_MIC, "Mic DeReverb").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kDr),
    switch_row(PARAM_DeReverb_Enabled_MIC, "bDerMEna", "Enabled", "DeReverb|%s").style(1)
        .field(dereverb_record::field<&DeReverbSettings::enabled>).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kM),
    db_row(PARAM_DeReverb_reverb_level_MIC, "bDerMLev", "Reverb level", "Reverb level|%+.0f dB").decimals(1)
        .range(0, 10, 100).field(dereverb_record::field<&DeReverbSettings::reverbLevel>).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kDr),
    float_row(PARAM_DeReverb_reverb_6dBfade_ms_MIC, "bDerMDrp", "Reverb 6 dB drop speed",
              "Reverb fadeout|%.1f ms / 6dB", "Drop speed|%.1f ms/6dB", "Drop speed|%.1f ms")
        .decimals(1).range(0, 2000, 10000).field(dereverb_record::field<&DeReverbSettings::fadeMs>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kDr),

    // ---- noise gate ----
    page_row(ID_SUBLEVEL_NOISE_MIC, "Noise gate").depth(1).title("The ZIVO - Noise gate")
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(nullptr).in(kNoiseGate),
    row_of(RowClass::DisplayDbs, PARAM_NoiseGate_Display_DBS_MIC).meter(0, -18, 0, 6, 1).post(kPostTrackBypass)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kNg),
    heading_row(ID_OPEN_NOISEGATEMAIN_MIC, "Mic Noise gate").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(active_of<PARAM_NoiseEnabled_MIC>),
    switch_row(PARAM_NoiseEnabled_MIC, "bNoisEna", "Enabled", "Noise gate|%s").style(1)
        .field(gate_record::field<&Multiband2Settings::enabled>).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kM).published(gate_sequence),
    switch_row(PARAM_NoiseDiff_MIC, "bNoisDif", "Difference", "Difference|%s")
        .field(gate_record::field<&Multiband2Settings::difference>).post(kPostEnabledFollowsShown)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(ng_hd).published(gate_sequence),
    heading_row(ID_OPEN_NOISEGATELEVELS_MIC, "Noise gate").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kNg),
    db_row(PARAM_NoiseLevel_MIC, "bNoisLev", "Noise level", "Total noise removal|%+.0f dB").decimals(1)
        .range(0, 10, 100).curve(4).ref(100).field(gate_record::field<&Multiband2Settings::noise_level>)
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(kNg).published(gate_sequence),
    heading_row(ID_OPEN_NOISEGATELEVELBAND_BAND_MIC, "Filtering per band").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kNg),
    heading_row(ID_OPEN_NOISEGATELEVELBAND_MIC, "Noise gate level per band")
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(kNg),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kBandFamily),
    heading_row(ID_OPEN_NOISEGATE_OUT3_MIC, "Noise gate").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(nullptr).hook(gate_closed_heading, kDeclareAndAllPasses),

    // ---- AGC ----
    page_row(ID_SUBLEVEL_AGC_MIC, "AGC").depth(1).title("The ZIVO - AGC").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(nullptr).in(kAgc),
    heading_row(ID_OPEN_AGC_MIC, "Main").exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(active_of<PARAM_DualbandEnabled_MIC>),
    switch_row(PARAM_DualbandEnabled_MIC, "bAgEnabl", "Enabled", "AGC|%s").style(1)
        .field(agc_on, FieldWidth::Byte).exists(microphone_chain_offered).category(kProcessing).shownWhen(kM)
        .published(agc_sequence),
    switch_row(PARAM_DualbandDiff_MIC, "bAgDif", "Difference", "Difference|%s")
        .post(kPostNotSaved | kPostHidden).exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(agc_hd).hook(agc_difference, kAllPasses),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBar_2_MIC).secondAt(meter_record<kAgcMeter, true>).meter(1, -36, 0, 6, 1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kAgcMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).exists(microphone_chain_offered).category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC_OUT3_METERBAR_MIC, "AGC").post(kPostEnabledFollowsShown)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kAgcOn),
    row_of(RowClass::DisplayDbs, PARAM_AGC_Display_DBS2_MIC).meter(0, -36, 0, 6, 1).extra(1).post(kPostTrackBypass)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC2_GATE_MIC, "Release gate").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC2_ATTACK_MIC, "Attack").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC2_RELEASE_MIC, "Release").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC2_WINDOW_MIC, "Window").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC2_SPEEDS3_MIC, "Levels").exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kAgcOn),
    db_row(PARAM_DualbandDrive_MIC, "bAgDrive", "Drive", "Drive|%+.1f dB").decimals(1).range(1, 32, 100).times(100)
        .field(mic_agc_core_record::field<&BandRecord::gains, 4>).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kAgcOn).published(agc_sequence),
    db_row(PARAM_DualbandVol1_MIC, "bAgTarge", "Maximum volume - Band 1", "Target level|%+4.1f dB").decimals(1)
        .range(1000, 150000, 327680).ref(32768).field(mic_agc_core_record::field<&BandRecord::threshold>)
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(kAgcOn).published(agc_sequence)
        .hook(display_scale<0.3838f>, kDeclareOnly),
    heading_row(ID_OPEN_AGC2_ATTACK3_MIC, "Attack").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kAgcOn),
    // The long name carries its two percent signs as they stand.
    float_row(PARAM_AGC2_downspeed_MIC, "bSi2Dwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .decimals(0x12000000 - 1).range(0, 8000, 10000).curve(3).field(mic_agc_core_record::field<&BandRecord::downspeed>)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(kAgcOn).published(agc_sequence)
        .hook(display_scale<0.25f>, kDeclareOnly),
    float_row(PARAM_AGC2_attackSpeedThreshold_MIC, "bA2AThre", "Max Attack Speed", "Max attack speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(mic_agc_record::field<&Compressor2Settings::attackSpeedThreshold>).exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(kAgcOn).published(agc_sequence)
        .hook(speed_scale<PARAM_AGC2_downspeed_MIC, 7500.0f, 0.003f>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_AGC2_SJP_MIC, "Sudden jump protection").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kAgcOn),
    switch_row(PARAM_AGC2_sudden_jump_protection_on_MIC, "bA2SJPOn", "Sudden Jump Protection",
               "Sudden Jump Protection|%s")
        .field(mic_agc_record::field<&Compressor2Settings::sudden_jump_protection_on>)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(kAgcOn).published(agc_sequence),
    heading_row(ID_OPEN_AGC2_SJP_MIC_MORE, "Sudden jump protection settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSjp),
    heading_row(ID_OPEN_AGC2_SJP_MIC_MORE2, "Sudden jump protection").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kSjp),
    float_row(PARAM_AGC2_sudden_jump_minimum_detection_threshold_MIC, "bA2SJPTM",
              "Sudden Jump Protection Minimum detection threshold", "Minimum detection threshold|%.1f")
        .decimals(1).range(0, 24, 96)
        .field(mic_agc_record::field<&Compressor2Settings::sudden_jump_minimum_detection_threshold>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kSjp).published(agc_sequence),
    float_row(PARAM_AGC2_sudden_jump_full_detection_threshold_MIC, "bA2SJPTF",
              "Sudden Jump Protection Full detection threshold", "Full detection threshold|%.1f")
        .decimals(1).range(0, 24, 96)
        .field(mic_agc_record::field<&Compressor2Settings::sudden_jump_full_detection_threshold>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kSjp).published(agc_sequence)
        .hook(full_threshold, kDeclareAndAllPasses),
    float_row(PARAM_AGC2_sudden_jump_level_boost_MIC, "bA2SJPTB", "Sudden Jump Protection Use Level Boost",
              "Level boost|%.1f")
        .decimals(1).range(0, 12, 96).field(mic_agc_record::field<&Compressor2Settings::sudden_jump_level_boost>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kSjp).published(agc_sequence),
    heading_row(ID_OPEN_AGC2_RELEASE3_MIC, "Release").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kAgcOn),
    float_row(PARAM_AGC2_upspeed_MIC, "bAg2Ups", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .decimals(0x12000000 - 1).range(0.001, 100000, 1000000).curve(8)
        .field(mic_agc_core_record::field<&BandRecord::upspeed>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kAgcOn).published(agc_sequence).hook(display_scale<0.4f>, kDeclareOnly),
    float_row(PARAM_AGC2_releaseSpeedThreshold_MIC, "bA2RThre", "Max Release Speed", "Max release speed|%.3f dB/s",
              "Max Rel Speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(mic_agc_record::field<&Compressor2Settings::releaseSpeedThreshold>).exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(kAgcOn).published(agc_sequence)
        .hook(speed_scale<PARAM_AGC2_upspeed_MIC, 1260.0f, 0.0018f>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_AGC2_GATE3_MIC, "Release Gate").exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kAgcOn),
    db_row(PARAM_AGC2_gate_threshold_hard_MIC, "bAg2GStp", "Release Gate Stop", "Gate freeze|%+.1f dB",
           "Freeze|%+.1f dB")
        .decimals(1).range(0, 524288, 33554432).curve(5).ref(32768)
        .field(mic_agc_record::field<&Compressor2Settings::gate_threshold_hard>).exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kAgcOn).published(agc_sequence).hook(low_special<kOff, 0.3f>, kDeclareOnly),
    db_row(PARAM_AGC2_gate_MIC, "bAg2Gat", "Gate level", "Gate slowdown|%+.1f dB", "Gate|%+.1f dB").decimals(1)
        .range(0, 524288, 33554432).curve(5).ref(32768).field(mic_agc_core_record::field<&BandRecord::gate>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kAgcOn).published(agc_sequence)
        .hook(gate_level, kDeclareAndAllPasses),
    // A heading numbered among the page's value identifiers.
    heading_row(ID_OPEN_AGC2_FEEDBACK3_MIC, "Behavior").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC2_DETECTION4_MIC, "Detection settings").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kAgcOn),
    heading_row(ID_OPEN_AGC2_RATIO3_MIC, "Ratio").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kAgcOn),
    rev_row(PARAM_Dualband_Ratio_MIC, "bAgRat", "Ratio", "Ratio|%.1f : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5).field(mic_agc_core_record::field<&BandRecord::ratio>)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(kAgcOn).published(agc_sequence)
        .hook(high_special<kOff, 1000.0f>, kDeclareOnly),
    db_row(PARAM_AGC2_max_release_speedup_MIC, "bA2MRS", "Symmetry: Relative release distance",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).field(mic_agc_record::field<&Compressor2Settings::max_release_speedup>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kAgcOn).published(agc_sequence),
    // The stage's preset holds a window of 100, beyond the item's range: the item starts "off".
    float_row(PARAM_Dualband_Window_MIC, "bAgWin", "Window", "Window|%.1f dB").decimals(1).range(0, 12, 20)
        .source(mic_agc_record::field<&Compressor2Settings::window>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kAgcOn).published(agc_sequence).hook(low_special<kOff, 0.0f>, kDeclareOnly),
};


// Exists for the check below, which runs at compile time: a table that breaks the row rules stops
// the build and does not surface when the section is opened. The rows must therefore stay constant
// expressions.
constexpr RowSpan kSpans[] = {row_span(kRows)};
// The balances are the one pair that shares a name (marked sharedName).
static_assert(section_rows_sound(kSpans));

}  // namespace

// The one object through which the rows leave this unit; the tables, conditions and hooks above
// are local to it. It is built on kRows, and the strip and band families are reached through the
// family rows inside that table.
const SectionTable kMicrophoneTable = section_table("microphone", kRows);
