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
#include "settings/declarations/microphone_rows.h"

#include <atomic>
#include <cstring>
#include <iterator>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/noise/pnr_settings.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_meter.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

bool microphone_chain_offered(const StartupFlags& flags) { return flags.scheduler_available; }

bool microphone_hear_and_difference(ParSet& set) {
    const Common* e = set.GetEngine();
    return e && e->engineSettings.guiEnableHearAndDifference != 0;
}

void microphone_raise_to_floor(ParSet& set, Param& item, int32_t floorId, int mode) {
    const float own = get_current_float_value(&item), floor = get_current_float_value(set.GetParam(floorId));
    if (own > floor) return;
    auto& number = static_cast<PFloat&>(item);
    number.SetValue(floor);
    if (mode != kWalkStore) return;
    const WalkStep* step = set.CurrentStep();
    Common* engine = set.GetEngine();
    if (!step || !engine || step->item != &item) return;
    // The row's field is a float; pass 4 has the record's bracket open.
    if (void* field = row_engine_field(*step->row, *engine, step->number - 1, step->inner))
        PublishedAccess::Store(*static_cast<float*>(field), number.GetValue(kValueCurrent));
}

namespace {

const ParamNames kMicrophone = section_names(find_section_names("Microphone", nullptr));
const ParamNames kDevovodi = section_names(find_section_names("Microphone - Devovodi", nullptr));
const ParamNames kDeReverb = section_names(find_section_names("Microphone - DeReverb", nullptr));
const ParamNames kNoiseGate = section_names(find_section_names("Microphone - Noise gate", nullptr));
const ParamNames kAgc = section_names(find_section_names("Microphone - AGC", nullptr));

constexpr uint32_t kDeclareAndPasses = walk_mode_bit(kWalkDeclare) | kAllPasses;
constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
// Rights category of every item of the section (processing).
constexpr int32_t kProcessing = 8;

// The walk's latches of this section.
constexpr uint32_t kUsable = 1u << 0;          // the learned print is usable, taken at the dehummer page
constexpr uint32_t kPlainTrainingChanged = 1u << 1;  // the plain training switch changed in this walk

AudioSubchainSettings& sub(Common& c) { return *c.settings; }
PnrSettings* dehummer(ParSet& set) {
    Common* e = set.GetEngine();
    return e && e->settings ? &e->settings->micDehummer : nullptr;
}
Multiband2Settings* gate(ParSet& set) {
    Common* e = set.GetEngine();
    return e && e->settings ? &e->settings->micNoiseGate : nullptr;
}

#define MIXER_FIELD(member) [](Common& c) -> void* { return &sub(c).micMixer.member; }
#define PNR_FIELD(member) [](Common& c) -> void* { return &sub(c).micDehummer.member; }
#define DEREVERB_FIELD(member) [](Common& c) -> void* { return &sub(c).micDeReverb.member; }
#define GATE_FIELD(member) [](Common& c) -> void* { return &sub(c).micNoiseGate.member; }
#define AGC_FIELD(member) [](Common& c) -> void* { return &sub(c).micAgc.member; }
#define AGC_CORE_FIELD(member) [](Common& c) -> void* { return &sub(c).micAgcBand.member; }
// The AGC's switch: the first byte of its band record's first word.
void* agc_on(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).micAgcBand.ints[0]); }
PublishedSequence* gate_sequence(Common& c) { return &sub(c).micNoiseGate.sequence; }
PublishedSequence* agc_sequence(Common& c) { return &sub(c).micAgc.sequence; }

// ---- conditions ----

bool on(ParSet& s, int32_t id) { return is_on(s.GetParam(id)); }
// The operator shows the Hear and Difference switches.
bool hear_and_difference(ParSet& s) { return microphone_hear_and_difference(s); }
bool usable(ParSet& s) { return (s.walkLatches & kUsable) != 0; }
bool mono(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_ZIVO_InputSelection)) == 3; }
// The learned print is usable: learned, valid for the current framing, and no training running.
bool print_usable(const PnrSettings* p) {
    return p && p->printReady.load(std::memory_order_acquire) != 0 &&
           p->print[0].match.load(std::memory_order_relaxed) != 0 &&
           p->learningRequest.load(std::memory_order_acquire) == 0;
}

template <int32_t Id>
bool switch_on(ParSet& s, Param&) { return on(s, Id); }
// Another item's active flag (its value is not read).
template <int32_t Id>
bool active_of(ParSet& s, Param&) {
    Param* p = s.GetParam(Id);
    return p && p->enabled.load();
}
// The strip of the item (identifier Base + strip) is switched on.
template <int32_t Base>
bool strip_on(ParSet& s, Param& item) { return on(s, PARAM_MIC_Virtual_0_on + (item.id - Base)); }
bool balance_shown(ParSet& s, Param& item) { return strip_on<PARAM_MIC_Virtual_0_balance>(s, item) && mono(s); }

constexpr auto kM = switch_on<PARAM_INPUT2_MODE_ZIVO>;
constexpr auto kPnr = switch_on<PARAM_pnr_on_MIC>;
constexpr auto kDr = switch_on<PARAM_DeReverb_Enabled_MIC>;
constexpr auto kNg = switch_on<PARAM_NoiseEnabled_MIC>;
constexpr auto kAgcOn = switch_on<PARAM_DualbandEnabled_MIC>;
constexpr auto kSjp = switch_on<PARAM_AGC2_sudden_jump_protection_on_MIC>;
constexpr auto kCl = switch_on<PARAM_pnr_continuous_learning_MIC>;
bool pnr_hd(ParSet& s, Param& i) { return usable(s) && kPnr(s, i) && hear_and_difference(s); }
bool pnr_usable(ParSet& s, Param& i) { return usable(s) && kPnr(s, i); }
bool pnr_not_continuous(ParSet& s, Param& i) { return kPnr(s, i) && !kCl(s, i); }
bool hd_only(ParSet& s, Param&) { return hear_and_difference(s); }
bool ng_hd(ParSet& s, Param& i) { return kNg(s, i) && hear_and_difference(s); }
bool agc_hd(ParSet& s, Param& i) { return kAgcOn(s, i) && hear_and_difference(s); }
bool print_learned(ParSet& s, Param&) {
    const PnrSettings* p = dehummer(s);
    return p && p->printReady.load(std::memory_order_acquire) != 0;
}

// ---- hooks (the declaration's and every walk's) ----

// A switch of the session (a Hear switch, a difference switch never shown): false after every
// load from the engine, whatever a file held.
void loaded_false(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkLoad) static_cast<PBool&>(item).SetValue(false);
}

void balance_enabled(ParSet& set, Param& item, int, int) { item.SetEnabled(mono(set)); }
void top_scale_enabled(ParSet& set, Param& item, int, int) {
    item.SetEnabled(on(set, PARAM_MIC_Virtual_0_on) || on(set, PARAM_MIC_Virtual_1_on));
}

void dehummer_entered(ParSet& set, Param&, int, int) {
    const bool u = print_usable(dehummer(set));
    set.walkLatches = u ? set.walkLatches | kUsable : set.walkLatches & ~kUsable;
}

constexpr char kStatusOff[] = "Off.";
constexpr char kStatusTraining[] = "Training...";
constexpr char kStatusNoData[] = "No filter data, please train based on silence with ONLY the disturbing tones present.";
constexpr char kStatusContinuous[] = "Filtering based on continuous learning.";
constexpr char kStatusPrevious[] = "Filtering based on previous training.";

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
        const bool learning = continuous ? get_current_bool_value(continuous)
                                         : p && PublishedAccess::Load(p->continuousLearning) != 0;
        text = learning ? kStatusContinuous : kStatusPrevious;
    }
    copy_bounded(set.devovodiStatusMic, text, static_cast<int>(sizeof set.devovodiStatusMic) - 1);
    static_cast<PString&>(item).SetText(set.devovodiStatusMic);
}

// The collecting flag of the dehummer as the training switches start.
double collecting(Common& c, int) { return sub(c).micDehummer.learningRequest.load(std::memory_order_acquire); }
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
    if (mode != kWalkLoad) return;
    const PnrSettings* p = dehummer(set);
    static_cast<PBool&>(item).SetValue(p && p->learningRequest.load(std::memory_order_acquire) != 0);
}
void plain_training(ParSet& set, Param& item, int mode, int) {
    load_collecting(set, item, mode);
    item.SetSaved(false);
    item.SetAvailable(!usable(set));
    const bool changed = item.TakeChanged(30);
    set.walkLatches = changed ? set.walkLatches | kPlainTrainingChanged : set.walkLatches & ~kPlainTrainingChanged;
    if (changed) store_collecting(set, get_current_bool_value(&item));
}
void adding_training(ParSet& set, Param& item, int mode, int) {
    load_collecting(set, item, mode);
    item.SetSaved(false);
    item.SetAvailable(usable(set));
    const bool changed = item.TakeChanged(30);
    if (changed) store_collecting(set, get_current_bool_value(&item));
    if (!changed && !(set.walkLatches & kPlainTrainingChanged)) return;
    const PnrSettings* p = dehummer(set);
    const bool flag = p && p->learningRequest.load(std::memory_order_acquire) != 0;
    if (auto* plain = dynamic_cast<PBool*>(set.GetParam(PARAM_analysis_collect_data_MIC))) {
        plain->SetValue(flag);
        plain->TakeChanged(30);
    }
    static_cast<PBool&>(item).SetValue(flag);
    item.TakeChanged(30);
}

// Takes part in neither kind of reset; false again after every load from the engine.
void never_reset(ParSet& set, Param& item, int mode, int number) {
    item.SetResetMode(0);
    loaded_false(set, item, mode, number);
}
void spectra_heading(ParSet& set, Param& item, int, int) { item.SetEnabled(on(set, PARAM_pnr_on_MIC)); }

// A relative band level is shown scaled by the gate's total level; the band's threshold follows
// from the engine's values of both (never from the items), stored only when it changes. Pass 4
// has the record's bracket open; the other walks bracket their own store.
void band_level(ParSet& set, Param& item, int mode, int number) {
    static_cast<PFloat&>(item).SetDisplayScale(get_current_float_value(set.GetParam(PARAM_NoiseLevel_MIC)));
    Multiband2Settings* g = gate(set);
    if (!g || number < 1 || number >= Multiband2Settings::kEntries) return;
    const float t = noise_gate_band_threshold(PublishedAccess::Load(g->noise_level),
                                              PublishedAccess::Load(g->noise_band[number]));
    const float before = PublishedAccess::Load(g->max_volume[number]);
    if (std::memcmp(&t, &before, sizeof t) == 0) return;
    const bool bracket = mode != kWalkStore;
    if (bracket) g->BeginWrite();
    Multiband2Settings::Store(g->max_volume[number], t);
    if (bracket) g->EndWrite();
}
float band_frequency(ParSet& set, int number) {
    Multiband2Settings* g = gate(set);
    return g && number >= 1 && number < Multiband2Settings::kEntries ? PublishedAccess::Load(g->band_label_hz[number])
                                                                      : 0.0f;
}
void band_caption(ParSet& set, Param& item, int, int number) {
    static_cast<PDisplayTwo&>(item).SetNumber("%d Hz", frequency_to_hz(band_frequency(set, number)));
}
// A band's label: its frequency in whole hertz as the caption, with no value part.
Param* make_band_label(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    const int32_t hz = frequency_to_hz(band_frequency(set, id - PARAM_NoiseGate_Label_Band1_MIC + 1));
    make_param_labels_cleared(set.labelsRecord, set.FormatText("%d Hz|", &hz));
    return new PDisplayText(set.GetModel(), set.TextPool(), id, row.payload.textType, row.payload.textLength,
                            row.payload.text ? row.payload.text : "", set.labelsRecord);
}
void gate_closed_heading(ParSet& set, Param& item, int, int) { item.SetEnabled(on(set, PARAM_NoiseEnabled_MIC)); }

// The AGC's difference switch is never shown and never saved.
void agc_difference(ParSet& set, Param& item, int mode, int number) {
    item.SetVisible(false);
    item.SetSaved(false);
    loaded_false(set, item, mode, number);
}
// Shown speed scales from the times: 7500 / attack time, 1260 / release time, the times held
// at 0.003 and 0.0018 ms at least; the high end reads "unlimited".
template <int32_t Time, float Numerator, float Least>
void speed_scale(ParSet& set, Param& item, int mode, int number) {
    float t = get_current_float_value(set.GetParam(Time));
    if (!(t >= Least)) t = Least;
    static_cast<PFloat&>(item).SetDisplayScale(Numerator / t);
    if (mode == kWalkDeclare) high_special<kUnlimited, 49.0f>(set, item, 0, number);
}
void full_threshold(ParSet& set, Param& item, int mode, int) {
    microphone_raise_to_floor(set, item, PARAM_AGC2_sudden_jump_minimum_detection_threshold_MIC, mode);
}
void gate_level(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) low_special<kOff, 0.3f>(set, item, 0, number);
    microphone_raise_to_floor(set, item, PARAM_AGC2_gate_threshold_hard_MIC, mode);
}

const EnumOption kInputSelection[] = {
    {0, "Stereo", ""}, {1, "Left", "Left channel only"}, {2, "Right", "Right channel only"},
    {3, "Mono", "Mono (left + right)"}};

constexpr char kStripMeter[] = "PARAM_MIC_Virtual_0_OUTPUT";
constexpr char kStripTopMeter[] = "PARAM_MIC_Virtual_0_OUTPUT_TOP";
constexpr char kBandMeter[] = "PARAM_NoiseGate_OutBar_Band1_MIC";
constexpr char kAgcMeter[] = "ID_Agc_OutBar_2_MIC";

// Every row: offered with the chain, its rights level and category, its shown condition.
#define TAIL(lvl, cond) .exists = microphone_chain_offered, .requiredLevel = lvl, .category = kProcessing, .shownWhen = cond
#define HEAD(ident, caption, lvl, cond) \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = 1}, TAIL(lvl, cond)}
#define HEAD_STYLED(ident, caption, style_, lvl, cond) \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = style_}, TAIL(lvl, cond)}
#define PAGE(ident, lvl, title_, ...) \
    .cls = RowClass::Page, .id = ident, .labels = {__VA_ARGS__}, .payload = {.level = lvl, .title = title_}
#define SWITCH(ident, k, n, style_, ...)                                                    \
    .cls = RowClass::Bool, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__},       \
    .payload = {.style = style_, .flag = false}
// A level meter: scale type, range, start, primary and secondary step; its two level sources,
// the second mode byte, the style code and the last int 4.
#define METER(ident, name, peak, colour, s0, s1, s2, s3, s4)                                                   \
    .cls = RowClass::DisplayTwo, .id = ident,                                                                 \
    .payload = {.secondAt = meter_record<name, true>, .meter = {s0, s1, s2, s3, s4}, .meterMode = 0,           \
                .peakMode = peak, .color = colour, .shortText = "", .extra = 4},                              \
    .engineAt = meter_record<name, false>
#define DBS(ident, range, start, flag_) \
    .cls = RowClass::DisplayDbs, .id = ident, .payload = {.meter = {0, range, start, 6, 1}, .extra = flag_}

// The two channel strips, microphone by microphone.
constexpr SectionRow kStripRows[] = {
    {.cls = RowClass::Heading, .id = PARAM_MIC_NAME_0, .labels = {"%d"}, .payload = {.style = 1}, TAIL(100, kM)},
    {.cls = RowClass::Bool, .id = PARAM_MIC_Virtual_0_on, .key = "MicEna%02d", .name = "Mic %d enabled",
     .labels = {"ON|%s"}, .fixedLabels = true, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, .engine = MIXER_FIELD(enable[0]), .engineStep = sizeof(uint8_t), .webWidth = 50,
     TAIL(0, kM)},
    // Both balances are named "Balance" in one section: stored files carry two such lines, the
    // first for microphone 1.
    {.cls = RowClass::Float, .id = PARAM_MIC_Virtual_0_balance, .key = "MicBal%02d", .name = "Balance",
     .labels = {"Balance|%+.2f", "Bal|%+.2f"}, .fixedLabels = true, .sharedName = true,
     .payload = {.decimals = 1, .minimum = -1, .maximum = 1, .resolution = 1}, .init = InitSource::Engine,
     .engine = MIXER_FIELD(pan[0]), .engineStep = sizeof(float), .webWidth = 50,
     TAIL(0, balance_shown), .hook = balance_enabled, .hookModes = kDeclareAndPasses},
    {.cls = RowClass::FloatDb, .id = PARAM_MIC_Virtual_0_level, .key = "MicLvl%02d", .name = "Mic %d level",
     .labels = {"Gain|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 100}, .init = InitSource::Engine,
     .engine = MIXER_FIELD(gain[0]), .engineStep = sizeof(float), .webWidth = 50,
     TAIL(0, strip_on<PARAM_MIC_Virtual_0_level>)},
    {METER(PARAM_MIC_Virtual_0_OUTPUT, kStripMeter, true, 4, 1, 36, -36, 6, 1), .webWidth = 50,
     TAIL(0, strip_on<PARAM_MIC_Virtual_0_OUTPUT>)},
    {METER(PARAM_MIC_Virtual_0_OUTPUT_TOP, kStripTopMeter, true, 4, 1, 36, -36, 6, 1),
     .post = kPostEnabledFollowsShown, TAIL(100, strip_on<PARAM_MIC_Virtual_0_OUTPUT_TOP>)},
};
constexpr RowFamily kStripFamily = row_family(kStripRows, 2);

// The noise gate's seven bands, band by band.
constexpr SectionRow kBandRows[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NoiseGate_Band1_MIC, .key = "bNoisLv%d",
     .name = "Relative noise gate level - Band %d", .labels = {"Relative band {%d} noise removal|%%+.0f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 100, .curve = 4, .reference = 100},
     .init = InitSource::Engine, .engine = GATE_FIELD(noise_band[1]), .engineStep = sizeof(float),
     .webWidth = 50, TAIL(1, kNg), .hook = band_level, .hookModes = kDeclareAndPasses,
     .published = gate_sequence},
    {.cls = RowClass::Built, .id = PARAM_NoiseGate_Label_Band1_MIC,
     .payload = {.textLength = 0, .text = "", .textType = 46, .make = make_band_label}, TAIL(100, kNg)},
    {METER(PARAM_NoiseGate_OutBar_Band1_MIC, kBandMeter, false, 6, 1, -18, 0, 6, 1), .post = kPostTrackBypass,
     .webWidth = 50, TAIL(1, kNg), .hook = band_caption, .hookModes = kDeclareAndPasses},
};
constexpr RowFamily kBandFamily = row_family(kBandRows, 7);

constexpr SectionRow kRows[] = {
    // ---- overview and virtual console ----
    {PAGE(ID_SUBLEVEL_ZIVO, 0, "The ZIVO", "The ZIVO"), TAIL(0, nullptr)},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_ZIVO_TOGGLES, .labels = {"The ZIVO"}, .payload = {.style = 1},
     TAIL(100, kM), .section = &kMicrophone},
    HEAD(ID_OPEN_ZIVO_TOGGLES, "ZIVO overview", 100, kM),
    HEAD_STYLED(ID_OPEN_ZIVO, "Generic", 2, 0, kM),
    {.cls = RowClass::Enum, .id = PARAM_ZIVO_InputSelection, .key = "MicSelec", .name = "Use channels",
     .labels = {"Use channels|%s"},
     .payload = {.resolution = 32, .flag = false, .options = kInputSelection, .optionCount = 4, .enumType = 12},
     .init = InitSource::Engine, .engine = MIXER_FIELD(mode), TAIL(0, kM)},
    {.cls = RowClass::FloatDb, .id = PARAM_ZIVO_OutputLevel, .key = "MicPosA", .name = "Microphone injection level",
     .labels = {"Post-processing injection level|%+.1f dB (%.0f%%)", "Injection level|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engine = MIXER_FIELD(master_gain), TAIL(0, kM)},
    HEAD(ID_OPEN_ZIVO_OUT, "ZIVO", 100, nullptr),
    HEAD(ID_OPEN_ZIVO_OUT2, "ZIVO", 100, nullptr),
    HEAD(ID_OPEN_ZIVO_MICROPHONES, "Microphones", 100, kM),
    HEAD(PARAM_MIC_NAMES, "Mic", 100, kM),
    HEAD_STYLED(ID_OPEN_ZIVO_VIRTUAL_CONSOLE, "Virtual console", 2, 0, kM),
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kStripFamily},
    {DBS(PARAM_MIC_DBS, 36, -36, 0), TAIL(100, kM)},
    {DBS(PARAM_MIC_DBS_TOP, 36, -36, 0), TAIL(100, kM), .hook = top_scale_enabled, .hookModes = kDeclareAndPasses},
    {PAGE(ID_SUBLEVEL_ZIVO_VIRTUAL_CONSOLE, 1, "The ZIVO - Virtual console", "Virtual console", "Console"),
     TAIL(0, nullptr)},
    HEAD_STYLED(ID_OPEN_ZIVO_VIRTUAL_CONSOLE2, "Virtual console", 4, 0, nullptr),

    // ---- dehummer ----
    {PAGE(ID_SUBLEVEL_PNR_MIC, 1, "The ZIVO - Devovodi", "Devovodi"), TAIL(1, nullptr), .hook = dehummer_entered,
     .hookModes = kDeclareAndPasses, .section = &kDevovodi},
    HEAD(ID_OPEN_PNR_MIC, "Devovodi main", 0, active_of<PARAM_pnr_on_MIC>),
    {SWITCH(PARAM_pnr_on_MIC, "bPnEnabl", "Enabled", 1, "Devovodi|%s"), .init = InitSource::Engine,
     .engine = PNR_FIELD(on), TAIL(0, kM)},
    HEAD(ID_OPEN_PNR_SOUND_MIC, "Sound", 100, kPnr),
    HEAD(ID_OPEN_PNR_LEARNING_MIC, "Training", 100, kPnr),
    HEAD(ID_OPEN_PNR_FILTERING_MIC, "Filtering", 100, kPnr),
    {.cls = RowClass::String, .id = NOSAVEPARAM_devovodi_status_MIC, .key = "", .name = "", .labels = {"Status|%s"},
     .payload = {.textLength = 128, .text = ""}, .post = kPostNotSaved | kPostNotIncluded, TAIL(0, kPnr),
     .hook = dehummer_status, .hookModes = kDeclareAndPasses},
    {SWITCH(PARAM_pnr_hear_MIC, "PnHearMC", "Hear", 0, "Hear|%s"), .post = kPostHear, TAIL(100, hd_only),
     .hook = loaded_false, .hookModes = walk_mode_bit(kWalkLoad)},
    {SWITCH(PARAM_pnr_diff_MIC, "bPnDiff", "Differenec", 0, "Difference|%s"), .init = InitSource::Engine,
     .engine = PNR_FIELD(diff), .post = kPostEnabledFollowsShown, TAIL(1, pnr_hd)},
    {.cls = RowClass::FloatDb, .id = PARAM_pnr_min_multiplier_MIC, .key = "bPnMiMul", .name = "Minimum Multiplier",
     .labels = {"Minimum Multiplier|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0.25, .maximum = 2, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = PNR_FIELD(minimumWeight), TAIL(3, pnr_usable)},
    {.cls = RowClass::FloatDb, .id = PARAM_pnr_avg_multiplier_MIC, .key = "bPnAvMul", .name = "AVG Multiplier",
     .labels = {"AVG Multiplier|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0.25, .maximum = 2, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = PNR_FIELD(meanWeight), TAIL(2, pnr_usable)},
    {.cls = RowClass::Float, .id = PARAM_pnr_sigma_multiplier_MIC, .key = "bPnSiMul", .name = "Sigma",
     .labels = {"Sigma (variance multiplier)|%+.1f", "Sigma|%+.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine,
     .engine = PNR_FIELD(sigmaMultiplier), TAIL(2, pnr_usable)},
    {.cls = RowClass::Float, .id = PARAM_pnr_sigma_steepness_MIC, .key = "bPnSiStp", .name = "Sigma Steepness",
     .labels = {"Sigma Steepness|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = PNR_FIELD(sigmaSteepness), TAIL(3, pnr_usable)},
    HEAD(ID_OPEN_PNR_ANALYSIS_MIC, "ANALYSIS STEP", 0, kPnr),
    HEAD(ID_OPEN_PNR_ANALYSIS_LEARN_MIC, "Train", 100, kPnr),
    HEAD(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS_MIC, "Training parameters", 100, kPnr),
    HEAD(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_MIC, "Parameters that affect training - must be set before training",
         100, kPnr),
    HEAD(ID_OPEN_PNR_FILTER_SETTINGS_MIC, "Devovodi filter strength", 100, kPnr),
    HEAD(ID_OPEN_PNR_FILTER_SETTINGS2_MIC, "Devovodi active filtering settings", 100, kPnr),
    HEAD(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_MEDIAN_MIC, "Minimum value", 100, kPnr),
    HEAD(ID_OPEN_PNR_ANALYSIS_LEARN_PARAMS2_AVERAGE_MIC, "Average and Sigma values", 100, kPnr),
    {.cls = RowClass::Float, .id = PARAM_pnr_analysis_min_median_position_MIC, .key = "bPnAnMMP",
     .name = "Minimum Median Position", .labels = {"Ignore lowest measurements for minimum|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = PNR_FIELD(medianPosition), TAIL(3, kPnr)},
    {.cls = RowClass::Float, .id = PARAM_pnr_analysis_ignore_lowest_values_MIC, .key = "bPnAnILV",
     .name = "Ignore lowest values", .labels = {"Ignore lowest measurements|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 0.5, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = PNR_FIELD(ignoreLowest), TAIL(3, kPnr)},
    {.cls = RowClass::Float, .id = PARAM_pnr_analysis_ignore_highest_values_MIC, .key = "bPnAnIHV",
     .name = "Ignore highest values", .labels = {"Ignore highest measurements|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 0.5, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = PNR_FIELD(ignoreHighest), TAIL(3, kPnr)},
    // The training switches show the engine's collecting flag and hand it changes in their
    // common rule (no plain store: the engine clears the flag when a training ends).
    {SWITCH(PARAM_analysis_collect_data_MIC, "PnColleM", "Collect Data", 1, "Train with current input|%s"),
     .init = InitSource::Read, .initRead = collecting, .post = kPostNotSaved, TAIL(0, pnr_not_continuous),
     .hook = plain_training, .hookModes = kDeclareAndPasses},
    {SWITCH(PARAM_analysis_collect_data_add_MIC, "PnCollM2", "Collect Data", 1,
            "Train with current input, add to existing training data|%s"),
     .init = InitSource::Read, .initRead = collecting, .post = kPostNotSaved, TAIL(0, pnr_not_continuous),
     .hook = adding_training, .hookModes = kDeclareAndPasses},
    {.cls = RowClass::Button, .id = PARAM_PNR_RESET_MIC, .labels = {"Clear training data|"},
     .payload = {.action = &Model::ClearMicDevovodiTraining}, TAIL(0, print_learned)},
    HEAD(ID_OPEN_PNR_CONTINUOUS_MIC, "Continuous Learning", 0, kPnr),
    {SWITCH(PARAM_pnr_continuous_learning_MIC, "bPnCont", "Continuous learning", 1,
            "Continuous learning (EXTREME CPU)|%s", "Continuous (HIGH CPU)|%s"),
     .init = InitSource::Engine, .engine = PNR_FIELD(continuousLearning), TAIL(3, kPnr)},
    {.cls = RowClass::Float, .id = PARAM_pnr_continuous_learning_time_MIC, .key = "bPnCLTm",
     .name = "Continuous learning interval",
     .labels = {"Learn from the past (EXTREME CPU LOAD)|%+.1f sec", "Interval|%+.1f s"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 0.5, .resolution = 3600}, .init = InitSource::Engine,
     .engine = PNR_FIELD(learningTime), TAIL(3, kCl)},
    {SWITCH(PARAM_pnr_new_valid_data_available_MIC, "bPnExter", "External PNR data available", 0,
            "External Devovodi data available|%s"),
     TAIL(100, kPnr), .hook = never_reset, .hookModes = kDeclareAndPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_DEVOVODI_SPECTRA_MIC, .labels = {"Devovodi"}, .payload = {.style = 1},
     TAIL(100, nullptr), .hook = spectra_heading, .hookModes = kDeclareAndPasses},
    // The microphone dehummer's spectra before and after it.
    {.cls = RowClass::Spectrum, .id = INPUT_DEVOVODI_INPUT_MIC, .payload = {.style = 0},
     .engine = chain_spectrum<&ProcessingChain::micPnrSpectrum>, .post = kPostTrackBypass, TAIL(100, pnr_usable)},
    {.cls = RowClass::Spectrum, .id = INPUT_DEVOVODI_OUTPUT_MIC, .payload = {.style = 1},
     .engine = chain_spectrum<&ProcessingChain::micPnrSpectrum>, .post = kPostTrackBypass, TAIL(100, pnr_usable)},

    // ---- DeReverb ----
    {PAGE(ID_SUBLEVEL_DEREVERB_MIC, 1, "The ZIVO - DeReverb", "DeReverb"), TAIL(1, nullptr), .section = &kDeReverb},
    HEAD(ID_OPEN_DEREVERB_MAIN_MIC, "Mic DeReverb", 0, kDr),
    {SWITCH(PARAM_DeReverb_Enabled_MIC, "bDerMEna", "Enabled", 1, "DeReverb|%s"), .init = InitSource::Engine,
     .engine = DEREVERB_FIELD(enabled), TAIL(0, kM)},
    {.cls = RowClass::FloatDb, .id = PARAM_DeReverb_reverb_level_MIC, .key = "bDerMLev", .name = "Reverb level",
     .labels = {"Reverb level|%+.0f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 100},
     .init = InitSource::Engine, .engine = DEREVERB_FIELD(reverbLevel), TAIL(0, kDr)},
    {.cls = RowClass::Float, .id = PARAM_DeReverb_reverb_6dBfade_ms_MIC, .key = "bDerMDrp",
     .name = "Reverb 6 dB drop speed",
     .labels = {"Reverb fadeout|%.1f ms / 6dB", "Drop speed|%.1f ms/6dB", "Drop speed|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 2000, .resolution = 10000}, .init = InitSource::Engine,
     .engine = DEREVERB_FIELD(fadeMs), TAIL(3, kDr)},

    // ---- noise gate ----
    {PAGE(ID_SUBLEVEL_NOISE_MIC, 1, "The ZIVO - Noise gate", "Noise gate"), TAIL(1, nullptr), .section = &kNoiseGate},
    {DBS(PARAM_NoiseGate_Display_DBS_MIC, -18, 0, 0), .post = kPostTrackBypass, TAIL(100, kNg)},
    HEAD(ID_OPEN_NOISEGATEMAIN_MIC, "Mic Noise gate", 0, active_of<PARAM_NoiseEnabled_MIC>),
    {SWITCH(PARAM_NoiseEnabled_MIC, "bNoisEna", "Enabled", 1, "Noise gate|%s"), .init = InitSource::Engine,
     .engine = GATE_FIELD(enabled), TAIL(0, kM), .published = gate_sequence},
    {SWITCH(PARAM_NoiseDiff_MIC, "bNoisDif", "Difference", 0, "Difference|%s"), .init = InitSource::Engine,
     .engine = GATE_FIELD(difference), .post = kPostEnabledFollowsShown, TAIL(1, ng_hd), .published = gate_sequence},
    HEAD(ID_OPEN_NOISEGATELEVELS_MIC, "Noise gate", 0, kNg),
    {.cls = RowClass::FloatDb, .id = PARAM_NoiseLevel_MIC, .key = "bNoisLev", .name = "Noise level",
     .labels = {"Total noise removal|%+.0f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 100, .curve = 4, .reference = 100},
     .init = InitSource::Engine, .engine = GATE_FIELD(noise_level), TAIL(0, kNg), .published = gate_sequence},
    HEAD(ID_OPEN_NOISEGATELEVELBAND_BAND_MIC, "Filtering per band", 100, kNg),
    HEAD(ID_OPEN_NOISEGATELEVELBAND_MIC, "Noise gate level per band", 1, kNg),
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kBandFamily},
    {.cls = RowClass::Heading, .id = ID_OPEN_NOISEGATE_OUT3_MIC, .labels = {"Noise gate"}, .payload = {.style = 1},
     TAIL(100, nullptr), .hook = gate_closed_heading, .hookModes = kDeclareAndPasses},

    // ---- AGC ----
    {PAGE(ID_SUBLEVEL_AGC_MIC, 1, "The ZIVO - AGC", "AGC"), TAIL(1, nullptr), .section = &kAgc},
    HEAD(ID_OPEN_AGC_MIC, "Main", 0, active_of<PARAM_DualbandEnabled_MIC>),
    {SWITCH(PARAM_DualbandEnabled_MIC, "bAgEnabl", "Enabled", 1, "AGC|%s"), .init = InitSource::Engine,
     .engine = agc_on, .width = FieldWidth::Byte, TAIL(0, kM), .published = agc_sequence},
    {SWITCH(PARAM_DualbandDiff_MIC, "bAgDif", "Difference", 0, "Difference|%s"),
     .post = kPostNotSaved | kPostHidden, TAIL(100, agc_hd), .hook = agc_difference, .hookModes = kAllPasses},
    {METER(ID_Agc_OutBar_2_MIC, kAgcMeter, false, 9, 1, -36, 0, 6, 1), .post = kPostTrackBypass, TAIL(0, kAgcOn)},
    {.cls = RowClass::Heading, .id = ID_OPEN_AGC_OUT3_METERBAR_MIC, .labels = {"AGC"}, .payload = {.style = 1},
     .post = kPostEnabledFollowsShown, TAIL(100, kAgcOn)},
    {DBS(PARAM_AGC_Display_DBS2_MIC, -36, 0, 1), .post = kPostTrackBypass, TAIL(100, kAgcOn)},
    HEAD(ID_OPEN_AGC2_GATE_MIC, "Release gate", 100, kAgcOn),
    HEAD(ID_OPEN_AGC2_ATTACK_MIC, "Attack", 100, kAgcOn),
    HEAD(ID_OPEN_AGC2_RELEASE_MIC, "Release", 100, kAgcOn),
    HEAD(ID_OPEN_AGC2_WINDOW_MIC, "Window", 100, kAgcOn),
    HEAD(ID_OPEN_AGC2_SPEEDS3_MIC, "Levels", 0, kAgcOn),
    {.cls = RowClass::FloatDb, .id = PARAM_DualbandDrive_MIC, .key = "bAgDrive", .name = "Drive",
     .labels = {"Drive|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 32, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engine = AGC_CORE_FIELD(gains[4]), TAIL(0, kAgcOn), .published = agc_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_DualbandVol1_MIC, .key = "bAgTarge", .name = "Maximum volume - Band 1",
     .labels = {"Target level|%+4.1f dB"},
     .payload = {.decimals = 1, .minimum = 1000, .maximum = 150000, .resolution = 327680, .reference = 32768},
     .init = InitSource::Engine, .engine = AGC_CORE_FIELD(threshold), TAIL(0, kAgcOn),
     .hook = display_scale<0.3838f>, .hookModes = kDeclareOnly, .published = agc_sequence},
    HEAD(ID_OPEN_AGC2_ATTACK3_MIC, "Attack", 1, kAgcOn),
    // The long name carries its two percent signs as they stand.
    {.cls = RowClass::Float, .id = PARAM_AGC2_downspeed_MIC, .key = "bSi2Dwn", .name = "Attack (time to drop 86%% in ms)",
     .labels = {"Attack time|%.1f$ ms"},
     .payload = {.decimals = 0x12000000 - 1, .minimum = 0, .maximum = 8000, .resolution = 10000, .curve = 3},
     .init = InitSource::Engine, .engine = AGC_CORE_FIELD(downspeed), TAIL(1, kAgcOn),
     .hook = display_scale<0.25f>, .hookModes = kDeclareOnly, .published = agc_sequence},
    {.cls = RowClass::Float, .id = PARAM_AGC2_attackSpeedThreshold_MIC, .key = "bA2AThre", .name = "Max Attack Speed",
     .labels = {"Max attack speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5},
     .init = InitSource::Engine, .engine = AGC_FIELD(attackSpeedThreshold), TAIL(3, kAgcOn),
     .hook = speed_scale<PARAM_AGC2_downspeed_MIC, 7500.0f, 0.003f>, .hookModes = kDeclareAndPasses,
     .published = agc_sequence},
    HEAD(ID_OPEN_AGC2_SJP_MIC, "Sudden jump protection", 1, kAgcOn),
    {SWITCH(PARAM_AGC2_sudden_jump_protection_on_MIC, "bA2SJPOn", "Sudden Jump Protection", 0,
            "Sudden Jump Protection|%s"),
     .init = InitSource::Engine, .engine = AGC_FIELD(sudden_jump_protection_on), TAIL(1, kAgcOn),
     .published = agc_sequence},
    HEAD(ID_OPEN_AGC2_SJP_MIC_MORE, "Sudden jump protection settings", 100, kSjp),
    HEAD(ID_OPEN_AGC2_SJP_MIC_MORE2, "Sudden jump protection", 100, kSjp),
    {.cls = RowClass::Float, .id = PARAM_AGC2_sudden_jump_minimum_detection_threshold_MIC, .key = "bA2SJPTM",
     .name = "Sudden Jump Protection Minimum detection threshold", .labels = {"Minimum detection threshold|%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96}, .init = InitSource::Engine,
     .engine = AGC_FIELD(sudden_jump_minimum_detection_threshold), TAIL(3, kSjp), .published = agc_sequence},
    {.cls = RowClass::Float, .id = PARAM_AGC2_sudden_jump_full_detection_threshold_MIC, .key = "bA2SJPTF",
     .name = "Sudden Jump Protection Full detection threshold", .labels = {"Full detection threshold|%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96}, .init = InitSource::Engine,
     .engine = AGC_FIELD(sudden_jump_full_detection_threshold), TAIL(3, kSjp), .hook = full_threshold,
     .hookModes = kDeclareAndPasses, .published = agc_sequence},
    {.cls = RowClass::Float, .id = PARAM_AGC2_sudden_jump_level_boost_MIC, .key = "bA2SJPTB",
     .name = "Sudden Jump Protection Use Level Boost", .labels = {"Level boost|%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 96}, .init = InitSource::Engine,
     .engine = AGC_FIELD(sudden_jump_level_boost), TAIL(3, kSjp), .published = agc_sequence},
    HEAD(ID_OPEN_AGC2_RELEASE3_MIC, "Release", 1, kAgcOn),
    {.cls = RowClass::Float, .id = PARAM_AGC2_upspeed_MIC, .key = "bAg2Ups", .name = "Release (time to rise 10 dB in ms)",
     .labels = {"Release time|%.1f$ ms"},
     .payload = {.decimals = 0x12000000 - 1, .minimum = 0.001, .maximum = 100000, .resolution = 1000000, .curve = 8},
     .init = InitSource::Engine, .engine = AGC_CORE_FIELD(upspeed), TAIL(1, kAgcOn),
     .hook = display_scale<0.4f>, .hookModes = kDeclareOnly, .published = agc_sequence},
    {.cls = RowClass::Float, .id = PARAM_AGC2_releaseSpeedThreshold_MIC, .key = "bA2RThre", .name = "Max Release Speed",
     .labels = {"Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5},
     .init = InitSource::Engine, .engine = AGC_FIELD(releaseSpeedThreshold), TAIL(3, kAgcOn),
     .hook = speed_scale<PARAM_AGC2_upspeed_MIC, 1260.0f, 0.0018f>, .hookModes = kDeclareAndPasses,
     .published = agc_sequence},
    HEAD(ID_OPEN_AGC2_GATE3_MIC, "Release Gate", 2, kAgcOn),
    {.cls = RowClass::FloatDb, .id = PARAM_AGC2_gate_threshold_hard_MIC, .key = "bAg2GStp", .name = "Release Gate Stop",
     .labels = {"Gate freeze|%+.1f dB", "Freeze|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 524288, .resolution = 33554432, .curve = 5,
                 .reference = 32768},
     .init = InitSource::Engine, .engine = AGC_FIELD(gate_threshold_hard), TAIL(2, kAgcOn),
     .hook = low_special<kOff, 0.3f>, .hookModes = kDeclareOnly, .published = agc_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_AGC2_gate_MIC, .key = "bAg2Gat", .name = "Gate level",
     .labels = {"Gate slowdown|%+.1f dB", "Gate|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 524288, .resolution = 33554432, .curve = 5,
                 .reference = 32768},
     .init = InitSource::Engine, .engine = AGC_CORE_FIELD(gate), TAIL(2, kAgcOn), .hook = gate_level,
     .hookModes = kDeclareAndPasses, .published = agc_sequence},
    // A heading numbered among the page's value identifiers.
    HEAD(ID_OPEN_AGC2_FEEDBACK3_MIC, "Behavior", 1, kAgcOn),
    HEAD(ID_OPEN_AGC2_DETECTION4_MIC, "Detection settings", 100, kAgcOn),
    HEAD(ID_OPEN_AGC2_RATIO3_MIC, "Ratio", 100, kAgcOn),
    {.cls = RowClass::FloatRev, .id = PARAM_Dualband_Ratio_MIC, .key = "bAgRat", .name = "Ratio",
     .labels = {"Ratio|%.1f : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5},
     .init = InitSource::Engine, .engine = AGC_CORE_FIELD(ratio), TAIL(1, kAgcOn),
     .hook = high_special<kOff, 1000.0f>, .hookModes = kDeclareOnly, .published = agc_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_AGC2_max_release_speedup_MIC, .key = "bA2MRS",
     .name = "Symmetry: Relative release distance",
     .labels = {"Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = AGC_FIELD(max_release_speedup), TAIL(3, kAgcOn),
     .published = agc_sequence},
    // The stage's preset holds a window of 100, beyond the item's range: the item starts "off".
    {.cls = RowClass::Float, .id = PARAM_Dualband_Window_MIC, .key = "bAgWin", .name = "Window",
     .labels = {"Window|%.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20},
     .initValue = 0, .engine = AGC_FIELD(window), TAIL(1, kAgcOn), .hook = low_special<kOff, 0.0f>,
     .hookModes = kDeclareOnly, .published = agc_sequence},
};

#undef TAIL
#undef HEAD
#undef HEAD_STYLED
#undef PAGE
#undef SWITCH
#undef METER
#undef DBS
#undef MIXER_FIELD
#undef PNR_FIELD
#undef DEREVERB_FIELD
#undef GATE_FIELD
#undef AGC_FIELD
#undef AGC_CORE_FIELD

constexpr RowSpan kSpans[] = {{kRows, std::size(kRows)}};
static_assert(row_families_well_formed(kSpans), "a microphone family is malformed");
static_assert(row_ids_unique(kSpans), "two microphone rows declare one identifier");
static_assert(row_keys_unique(kSpans), "two microphone keys agree in their first 8 characters");
// The balances are the one pair that shares a name (marked sharedName).
static_assert(row_saved_names_unique(kSpans), "two saved microphone items share section and long name");
static_assert(row_hears_unsaved(kSpans), "the microphone dehummer's Hear switch would be saved");

}  // namespace

const SectionTable kMicrophoneTable{"microphone", kRows, static_cast<int>(std::size(kRows))};
