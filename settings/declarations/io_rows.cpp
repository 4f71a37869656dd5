// The I/O builder: the web interface (first instance only), the sound cards, the sample rate,
// the two inputs, the HD, FM and low-latency outputs, the FM output calibration, the I/O self
// test and, when the engine has a codec link, the codec's stream, GPS and statistics pages.
//
// Its FM output switch is the engine's FM output switch: the stream settings hand it to the I/O
// record (the rate plan's FM upsampling, the collect loop's FM device output), the device choice
// taken at start asks the route for the FM output with it, and the value-copying pass also gives
// it to the entry copy that the block start reads (the processing mode and the composite
// switches).
//
// The sections the items are written under follow the pages: a page's record is switched before
// its first row, also when the page does not exist, so that the record in force at the end is
// always the codec's.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/io_rows.h"
#include "settings/declarations/parameter_tree.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_io/aoip/stream_announcement_listener.h"
#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "codec/control/quillex_bridge.h"
#include "dsp/calibrate/calibration_frequencies.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/affinity_entry.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/instance/tilt.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_graph.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "platform/net_interfaces.h"
#include "platform/published_record.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/section_names.h"
#include "settings/lists/io_device_kind.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// The sections are objects at namespace scope because rows keep a pointer to them (in_section
// stores &kWebSection), so they have to live as long as the tables. build_params_io also copies
// kCodecSection into its caller's group.
const ParamNames kWebSection = section_names(find_section_names("BrastelZQV Configuration", "Orlavex Configuration"));
const ParamNames kInputSection = section_names(find_section_names("Soundcard - Input", nullptr));
const ParamNames kInput2Section = section_names(find_section_names("Soundcard - Input 2", nullptr));
const ParamNames kNormalSection = section_names(find_section_names("Soundcard - Normal output", nullptr));
const ParamNames kDirectSoundcard = section_names(find_section_names("Direct soundcard access", nullptr));
// Shares its first name with kDirectSoundcard and differs in the second, so the calibration page
// writes under a section record of its own.
const ParamNames kCalibrationSection = section_names(find_section_names("Direct soundcard access", "FM Transmitter"));
const ParamNames kLowLatencySection = section_names(find_section_names("Low latency output", nullptr));
const ParamNames kSelfTestSection = section_names(find_section_names("I/O self test", nullptr));
const ParamNames kCodecSection = section_names(find_section_names("Varnok Quillex", nullptr));

// took_change and the statements' own TakeChanged calls all take the flag of this one scope. A
// change taken by one statement is therefore gone for a later one, which is why a rule that needs
// the changes of several items collects them in one place.
constexpr int32_t kChangeScope = 30;  // the scope whose changed flags the section's statements take

// Option lists by number.
constexpr int32_t kBitratesV0 = 1, kBitratesV1 = 2, kBitratesPlus = 3, kVbrMaximum = 4, kVbrNoise = 5,
                  kCodecVersions = 6, kGpsDevices = 9, kGpsBaudRates = 10, kTestTones = 13, kSelfTestTypes = 23,
                  kLowLatencyBlocks = 26, kLowLatencyQualities = 27, kChannelSelections = 40, kDisplaySync = 44,
                  kFollowModes = 81, kBlockSizeOverrule = 82, kInput2Modes = 87, kSampleRates = 88,
                  kWatchcatTargets = 89, kHostOutputs = 90, kMpxChannels = 92;
// enabled_while_following compares the current value with this number; each other value of the
// list counts as following.
constexpr int32_t kFollowOff = 2;  // option list 81: "Off"

// These filters test the startup flags and go into a row's exists, so they decide whether an item
// is made at all. The conditions further down that take a ParSet decide in a later pass whether an
// existing item is shown.
bool outside_vlk(const StartupFlags& f) { return !f.vlk; }
bool outside_plm(const StartupFlags& f) { return !f.plm; }
bool outside_plm_vlk(const StartupFlags& f) { return !f.plm && !f.vlk; }
bool low_latency(const StartupFlags& f) { return f.low_latency_available; }

// ---- row makers ----

struct Labels {
    // Label texts in the order in which a row takes them; one that is not given stays null. Where
    // a row has several, they are alternatives for the same item, such as "Buffer size / Diversity
    // Delay" and the shorter "Buffer size".
    const char* a = nullptr;
    const char* b = nullptr;
    const char* c = nullptr;
};
constexpr SectionRow page(int32_t id, int level, const char* title, Labels l) {
    // A page row takes two label texts, so a third one in l would be dropped here.
    return page_row(id, l.a, l.b).depth(level).title(title);
}
constexpr SectionRow heading(int32_t id, const char* caption) {
    return heading_row(id, caption);
}
// An integer the engine hands back out of the item's range loads as the nearest limit.
constexpr bool integer_class(RowClass cls) { return cls == RowClass::Int || cls == RowClass::Hex || cls == RowClass::Dec; }
// Builds a plain row: the payload carries the numbers that belong to the class, such as digits, a
// range or an option list. Int, Hex and Dec rows get clampOnLoad; an enumeration or a float row
// does not, so a value read back for one of those is not limited through this flag.
constexpr SectionRow item(RowClass cls, int32_t id, const char* key, const char* name, Labels l, RowPayload p) {
    return item_row(cls, id, key, name, l.a, l.b, l.c).payload(p).clampOnLoad(integer_class(cls));
}
// A switch (style 1), check box (0) or status lamp (2).
constexpr SectionRow boolean(int32_t id, const char* key, const char* name, Labels l, int style = 0) {
    // Passes flag as false. The two switches for the second tilt stage set it to true and are
    // therefore built through item directly.
    return item(RowClass::Bool, id, key, name, l, {.style = style, .flag = false});
}
constexpr RowPayload enum_list(int32_t list, int32_t divisor, bool keepsOthers = false, bool tree = false) {
    // The divisor travels in resolution. List 0 stands for an enumeration without a numbered list:
    // the AES67 NIC and the JACK port rows use it and get their options at run time through
    // SetOptionList. Those rows also set keepsOthers, so that a value the list lacks is allowed.
    return {.resolution = static_cast<double>(divisor), .flag = tree, .optionList = list,
        .unknownAllowed = keepsOthers};
}
constexpr RowPayload float_range(double lo, double hi, int decimals, double step, double multiplier = 1.0,
                                 double power = 1.0) {
    // The range is in the stored unit, and multiplier turns it into the shown one: a relative
    // adjustment of 0.005 with multiplier 100 reads 0.50 %, and a phase of 0.25 with multiplier
    // 180 reads 45 degrees. step goes to resolution and power to curve, which stays 1 unless a row
    // asks for more, as the test tone's frequency does with 4.
    return {.decimals = decimals, .minimum = lo, .maximum = hi, .resolution = step, .curve = power,
            .multiplier = multiplier};
}
// dB values: linear factors, 0 dB at 1, the percentage as the second number.
constexpr RowPayload db_range(double lo, double hi, int decimals, double step) {
    // The limits are factors, not decibels. As amplitude ratios, db_range(1, 40, 1, 100) spans 0
    // to about +32 dB and db_range(0.71, 1.41, 2, 100) about -3 to +3 dB. With multiplier 100 a
    // factor of 0.5 gives 50 as the percentage.
    return {.decimals = decimals, .minimum = lo, .maximum = hi, .resolution = step, .reference = 1.0,
            .multiplier = 100.0};
}
constexpr RowPayload int_range(double lo, double hi, double divisor) {
    // The third number lands in resolution, the same place as the step of float_range and the
    // divisor of enum_list.
    return {.minimum = lo, .maximum = hi, .resolution = divisor};
}
constexpr RowPayload digits(int d) { return {.digits = d}; }
constexpr RowPayload text(int length) { return {.textLength = length, .text = ""}; }
// Like the wrappers below, it changes its own copy of the row and returns it, so calls nest and a
// whole table can be a compile-time constant. The outermost wrapper is applied last: where two of
// them write the same member, the outer one wins.
constexpr SectionRow width(SectionRow r, int w) {
    r.webWidth = w;
    return r;
}
constexpr SectionRow posts(SectionRow r, uint32_t p) {
    // Adds to the flags that are already in the row, while hooked, only and in_section replace
    // what was there.
    r.post |= p;
    return r;
}
constexpr SectionRow hooked(SectionRow r, RowHookFn fn, uint32_t modes = kDeclareAndAllPasses) {
    // A row has room for one hook. Wrapping a hooked row again replaces the first function, which
    // is why marks that have to go with a statement are folded into it (through also, or a call of
    // marks at its start) and are not added with marked.
    r.hook = fn;
    r.hookModes = modes;
    return r;
}
constexpr SectionRow only(SectionRow r, ExistsFn fn) {
    // Replaces an earlier filter and does not combine with it. A row that depends on two flags
    // needs one function that tests both, like outside_plm_vlk.
    r.exists = fn;
    return r;
}
constexpr SectionRow in_section(SectionRow r, const ParamNames* s) {
    // Set on the page rows, not on each row: the section stays in force for the rows that follow
    // until another row names a new one. It is switched even if the page itself is filtered out,
    // so the rows after a missing page do not end up under the section before it.
    r.section = s;
    return r;
}
constexpr SectionRow read_from(SectionRow r, double (*fn)(Common&, int)) {
    // The item starts from the function's result, which lets a row name a fallback for an engine
    // without the record, such as 192 for the multicast subrange. It binds no field; a row that
    // should also store and load adds io_field or calibration_field.
    r.init = InitSource::Read;
    r.initRead = fn;
    return r;
}
constexpr SectionRow bound(SectionRow r, EngineFieldFn fn, FieldWidth w = FieldWidth::Natural) {
    // Unlike io_field, this makes the engine field the source of the start value as well as the
    // target of the store and load passes. FieldWidth has to match the type behind the pointer,
    // for example AtomicByte for an atomic flag, because fn hands over a plain void pointer that
    // says nothing about it.
    r.init = InitSource::Engine;
    r.engine = fn;
    r.width = w;
    return r;
}
constexpr SectionRow constant(SectionRow r, double v) {
    // Sets just the number and leaves init untouched, so it belongs on rows that have not been
    // through read_from or bound.
    r.initValue = v;
    return r;
}
// A buffer-usage display of an I/O route (its I/O index).
constexpr SectionRow buffer_usage(int32_t id, const char* label, int32_t io) {
    // io is the route's I/O index and goes to extra: 0 FM output, 1 low latency, 2 input 1, 3
    // input 2, 4 HD output. The same numbers index jackPorts and the block-size fields. They do
    // not index collect.routes, where 2 is the HD output, 3 the low-latency and 4 the FM output.
    return row_of(RowClass::DisplayOne, id, label).meter(2, 100, 0, 25, 5).extra(io).labelShowsValue()
            .post(kPostEnabledFollowsShown);
}

// ---- who sees the I/O items (pass 2) ----
// Every I/O item needs the I/O right (category 32) at level 0, the web interface's items the
// web right (256); the items below need a higher level (or, for the web page's small buttons,
// level 2 of the web right).
struct RowRights {
    int32_t id;
    int32_t level;
    // An entry that names no category gets this value, which has to stay equal to kIoRight. An
    // item under another right must name its own, as the web interface's small buttons do, or
    // with_rights would move it to the I/O right.
    int32_t category = 32;
};
constexpr int32_t kIoRight = 32, kWebRight = 256;
// An item that is not listed needs level 0 unless its row sets a level itself. with_rights reads
// the list to its end, so of two entries for one id the later one would count.
constexpr RowRights kIoRights[] = {
    {PARAM_web_interface_small_buttons, 2, kWebRight},
    // Sound cards and input 1.
    {ID_OPEN_SC_MANAGEMENT, 100}, {ID_OPEN_SOUNDCARDS_INPUT_AND_OUTPUT, 100}, {ID_OPEN_SOUNDCARDS, 100},
    {ID_OPEN_SOUNDCARDS_ASIO, 100}, {ID_OPEN_INPUTSOUNDCARD_DEVICE_TOP, 100}, {ID_OPEN_INPUT_PA_BLOCKSIZE, 100},
    {ID_OPEN_INPUT_MORE0, 100}, {ID_OPEN_INPUT_MORE, 100}, {ID_OPEN_INPUT_LEVELS, 100}, {ID_OPEN_INPUT_TILT, 100},
    {PARAM_INPUT1_Overrule_default_blocksize, 4}, {PARAM_INPUT1_Blocksize_samples, 4},
    {ID_OPEN_AES67_DISCOVERY_SETTINGS, 100},
    {ID_ADVANCED_SYNC_INPUT_TO_OUTPUTS, 100}, {PARAM_sample_rate_follow_speed, 2},
    {PARAM_sample_rate_follow_resample_quality, 3},
    {ID_OPEN_INPUTSOUNDCARDTILT, 1}, {PARAM_inputtilt_on, 1}, {PARAM_inputtilt_rc, 1},
    {PARAM_inputtilt_rc2_link_to_rc, 4}, {PARAM_inputtilt_rc2, 4}, {PARAM_inputtilt_fadespeed, 4},
    // Input 2.
    {PARAM_INPUT2_MODE_ZIVO, 100}, {PARAM_INPUT2_ExternalRDS, 100}, {PARAM_INPUT2_AddToInput1, 100},
    {PARAM_INPUT2_AddToInput1_AsBackup, 100}, {ID_INPUT2_ADVANCED_SYNC_INPUT_TO_OUTPUTS, 100},
    {PARAM_input2_sample_rate_follow_speed, 2}, {PARAM_input2_sample_rate_follow_resample_quality, 3},
    {ID_OPEN_INPUTSOUNDCARDTILT_2, 1}, {PARAM_inputtilt2_on, 1}, {PARAM_inputtilt2_rc, 1},
    // HD output.
    {ID_OPEN_NORMAL_OUTPUT_PA_BLOCKSIZE, 100}, {ID_OPEN_NORMAL_OUTPUT_MORE, 100},
    {NOSAVEPARAM_DSO_SeparateProcessing, 100}, {ID_ADVANCED_SYNC_NO_TO_OTHER_IO, 100},
    {PARAM_NORMALOUTPUT_Overrule_default_blocksize, 4}, {PARAM_NORMALOUTPUT_Blocksize_samples, 4},
    {ID_OPEN_NORMALSOUNDCARD_RESTART, 1}, {PARAM_NORMALOUTPUT_AutoRestart, 1},
    {PARAM_NORMALOUTPUT_AutoRestart_Below, 1}, {PARAM_NORMALOUTPUT_AutoRestart_Above, 1},
    {ID_OPEN_SCFM_SYNC2_NORMAL, 1}, {PARAM_sample_rate_follow_extraoffset_NORMAL, 1},
    {PARAM_sample_rate_follow_speed_NORMAL, 3}, {PARAM_sample_rate_follow_maxchange_NORMAL, 3},
    {PARAM_sample_rate_follow_maxchange_NORMAL_CONST, 3}, {PARAM_sample_rate_follow_turbo_NORMAL, 3},
    {PARAM_resample_view_NORMAL, 3}, {PARAM_sample_rate_follow_resample_quality_NORMAL, 3},
    // FM output.
    {ID_OPEN_OUTPUT_FM_MORE, 100}, {ID_OPEN_OUTPUT_FM_CALIBRATION, 100}, {ID_OPEN_OUTPUT_FM_LEVELS, 100},
    {ID_OPEN_OUTPUT_FM_PA_BLOCKSIZE, 100}, {ID_OPEN_FM_TILT, 100}, {ID_OPEN_SOUNDCARDS_SYNCHRONIZATION, 100},
    {ID_OPEN_SOUNDCARDS_LATENCY, 100}, {ID_OPEN_SOUNDCARDS_LATENCY_PER_TYPE, 100},
    {ID_OPEN_SOUNDCARDS_LATENCY_PER_OUTPUT, 100},
    {PARAM_DSO_Overrule_default_blocksize, 4}, {PARAM_DSO_Blocksize_samples, 4},
    {PARAM_fmoutputtilt_rc2_link_to_rc, 4}, {PARAM_fmoutputtilt_rc2, 4}, {PARAM_fmoutputtilt_fadespeed, 4},
    {PARAM_DSO_Volume2_Separate, 2}, {PARAM_DSO_Volume2, 2}, {ID_OPEN_FMSOUNDCARD_OFFSET, 2},
    {PARAM_fm_sampleReadPosOffset_on, 2}, {PARAM_fm_sampleReadPosOffset, 2}, {PARAM_fm_sampleReadPosOffset_drop, 2},
    {ID_OPEN_SCFM_SYNC2, 1}, {PARAM_sample_rate_follow_extraoffset, 1}, {ID_OPEN_FMSOUNDCARD_RESTART, 1},
    {PARAM_FMOUTPUT_AutoRestart, 1}, {PARAM_FMOUTPUT_AutoRestart_Below, 1}, {PARAM_FMOUTPUT_AutoRestart_Above, 1},
    {PARAM_sample_rate_follow_maxchange, 3}, {PARAM_sample_rate_follow_maxchange_CONST, 3},
    {PARAM_sample_rate_follow_turbo, 3}, {ID_OPEN_SCFM_SYNC3, 3}, {PARAM_fm_mpx12_sync_on, 3},
    {PARAM_fm_mpx12_sync_channel, 3}, {PARAM_fm_mpx12_invert, 3}, {PARAM_fm_mpx12_sync_delay, 3},
    // FM output calibration: the band frequency texts are added by their rows.
    {ID_FM_Calibrate_Testing, 100}, {ID_FM_Calibrate_Frequency, 100},
    // Low-latency output, self test and watchdog.
    {PARAM_QualityLatency_Quality2_LQLL, 3},
    {NOSAVEPARAM__watchcat_overrule_hostoutput, 100}, {NOSAVEPARAM__watchcat_overrule_hostoutput_target, 100},
    // The codec's stream, destinations and GPS pages.
    {ID_SUBLEVEL_QLX_PHR_STREAM, 100}, {ID_SUBLEVEL_QLX_PHR_TOP, 100}, {NOSAVEPARAM_QLX_FEC_INFO, 100},
    {ID_OPEN_QLX_SECURITY_TOP, 100}, {NOSAVEPARAM_QLX_NOHASH, 100}, {PARAM_QLX_OUTPUTCOUNT, 100},
    {ID_OPEN_QLX_GPS_SFN, 100}, {ID_OPEN_QLX_GPS, 100}, {ID_OPEN_QLX_GPS_NMEA_PPS, 100},
};
// A row with its pass-2 rights: the table's right at the row's own level (0 unless the row sets
// one) unless the list above names it.
constexpr SectionRow with_rights(SectionRow r, int32_t category) {
    // requiredLevel is left alone here: a row that brings its own level, like the bands' frequency
    // texts with 100, keeps it when the list has no entry for it.
    r.category = category;
    for (const RowRights& x : kIoRights)
        if (x.id == r.id) {
            // Level and category are replaced together, so an entry decides both, whatever right
            // the table was given.
            r.requiredLevel = x.level;
            r.category = x.category;
        }
    return r;
}
template <size_t N>
constexpr std::array<SectionRow, N> rights_of(const SectionRow (&rows)[N], int32_t category = kIoRight) {
    // Turns the built-in array into a std::array, which can be returned and passed on to io_shown
    // by value. The tables that use it are constexpr, so the list is searched by the compiler and
    // not while the program runs.
    std::array<SectionRow, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = with_rights(rows[i], category);
    return out;
}
template <size_t N>
constexpr std::array<SectionRow, N> rights_of(const std::array<SectionRow, N>& rows, int32_t category = kIoRight) {
    // The same for rows that already come as a std::array, as band_rows and calibration_rows
    // return them.
    std::array<SectionRow, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = with_rights(rows[i], category);
    return out;
}

// ---- marks set at declaration (several marks share one row's hook through `also`) ----

enum Mark : uint32_t {
    kResetIndividually = 1u << 0,  // reset on its own, not by a section reset
    // Applied by switching the item's skip flag off, so an item without this mark keeps whatever
    // its class starts with.
    kKeptInPartialSaves = 1u << 1,
    kMultiLine = 1u << 2,
    kDisplayScaleMs = 1u << 3,  // seconds shown in milliseconds
    kKeptNumber = 1u << 4,      // a list filled at run time: a value it lacks is kept as its number
    kFineSteps = 1u << 5,       // keys and buttons step by the fixed fine table, whatever the range
};
template <uint32_t Marks>
void marks(ParSet&, Param& item, int mode, int) {
    // Marks are set once, when the item is declared. This test allows a statement that runs in
    // each pass to call marks at its start without setting them again.
    if (mode != kWalkDeclare) return;
    if (Marks & kResetIndividually) item.SetResetMode(1);
    if (Marks & kKeptInPartialSaves) item.SetSkippedInPartialSave(false);
    // A mark that belongs to one class asks for that class first and does nothing on another, so
    // kMultiLine or kDisplayScaleMs on an integer row would be ignored without a message.
    if (Marks & kMultiLine)
        if (auto* s = dynamic_cast<PString*>(&item)) s->supportsNewline.store(true);
    // The stored value stays in seconds and just the shown number is scaled: 0.05 s reads 50.0 ms.
    // The ranges of such rows are therefore given in seconds too.
    if (Marks & kDisplayScaleMs)
        if (auto* f = dynamic_cast<PFloat*>(&item)) f->SetDisplayScale(1000.0f);
    if (Marks & kKeptNumber)
        if (auto* e = dynamic_cast<PEnum*>(&item)) e->KeepValueAsNumber();
    if (Marks & kFineSteps)
        if (auto* f = dynamic_cast<PFloat*>(&item)) f->fineSteps.store(true);
}
// A row's marks and then a statement of the section.
template <uint32_t Marks, RowHookFn Statement>
void also(ParSet& set, Param& item, int mode, int number) {
    // The marks come first but act in the declaring walk alone. The statement runs in each mode
    // for which the row's hook is called, the declaring one included.
    marks<Marks>(set, item, mode, number);
    Statement(set, item, mode, number);
}
template <uint32_t Marks>
constexpr SectionRow marked(SectionRow r) {
    // kDeclareOnly suffices, since marks ignores the other modes. This sets the row's hook and
    // would displace one that is already there.
    return hooked(r, marks<Marks>, kDeclareOnly);
}

// ---- engine fields ----

// A field of the I/O record that pass 4 stores and pass 5 loads; the item keeps its own start.
using io_settings_record = record_fields<pointee_of<engine_room, &Common::ioSettings>>;
constexpr SectionRow io_field(SectionRow r, EngineFieldFn fn, FieldWidth w = FieldWidth::Natural) {
    // init stays as the row has it. Put around read_from, this gives an item that starts from a
    // function with a fallback and from then on exchanges its value with the field in passes 4 and
    // 5.
    r.engine = fn;
    r.width = w;
    return r;
}
// The collect loop's output values (route slots: 2 the HD output, 3 the low-latency output, 4 the
// FM output device), which the block start hands to the collect thread.
using collect_record = record_fields<part_of<engine_room, &Common::collect>>;
using codec_record = settings_record<&AudioSubchainSettings::codec>;
// The calibration record (points, running test, test tone) is read whole by the output stage:
// pass 4 writes it behind its sequence count.
PublishedSequence* calibration_published(Common& c) { return c.settings ? &c.settings->fmCalibrationSequence : nullptr; }
constexpr SectionRow calibration_field(SectionRow r, EngineFieldFn fn) {
    // fn points into the calibration record, so published has to go with it: the store pass then
    // writes behind the sequence count, and a reader that copies the whole record can tell that it
    // changed meanwhile. A calibration row built with bound alone would lack this.
    r.engine = fn;
    r.published = calibration_published;
    return r;
}

// ---- statements ----

bool value_of(ParSet& set, int32_t id) { return get_current_bool_value(set.GetParam(id)); }
bool took_change(ParSet& set, int32_t id) {
    // An item that is not declared counts as unchanged. Asking takes the flag, so a second call in
    // the same pass answers false. Callers that join several items must not let a short circuit
    // skip one of them.
    Param* p = set.GetParam(id);
    return p && p->TakeChanged(kChangeScope);
}
// A route's device value: its enumeration's value, or JACK when the enumeration does not exist.
int32_t device_value(ParSet& set, int32_t id) {
    // The cast fails both for a missing item and for one of another class. A missing one is
    // normal: make_device returns none when the registry has no device list, and the route then
    // counts as JACK, which makes its port items available.
    auto* device = dynamic_cast<PEnum*>(set.GetParam(id));
    return device ? device->GetValue(kValueCurrent) : kDeviceValueJack;
}

// The sound route's own I/O record, which its device selection reads: the application's once the
// registry is attached to the routes (ParSet::routeInputs), else the engine's record.
IoSettings* route_io(ParSet& set) {
    // Before the routes are attached the engine's record stands in, and without an engine or a
    // record the result is null, which the callers here test. The answer can change during the
    // set's life, so it is asked for anew in each walk and not kept.
    if (set.routeInputs) return &set.routeInputs->io;
    Common* c = set.GetEngine();
    return c ? c->ioSettings : nullptr;
}

// The JACK port items of a route are offered while the route's device is JACK.
template <int32_t Device>
void jack_ports_available(ParSet& set, Param& item, int, int) {
    // The mode is ignored, so availability follows the device in each walk the hook gets. Changing
    // from JACK to a sound card withdraws the ports without any change of the port items
    // themselves.
    item.SetAvailable(device_value(set, Device) == kDeviceValueJack);
}
template <int32_t Device>
void jack_port_row(ParSet& set, Param& item, int mode, int number) {
    // The row's single hook has to carry the marks as well. kKeptNumber lets a port item hold the
    // number of a port that its list does not contain at the moment.
    also<kResetIndividually | kKeptNumber, jack_ports_available<Device>>(set, item, mode, number);
}

// The "AES67 Device" item is enabled while the input's device is an audio-over-IP one.
template <int32_t Device, int32_t Channel>
void aoip_device(ParSet& set, Param& item, int mode, int number) {
    // The mark lets the selector hold the number of a stream that is not in its list, for example
    // before the first announcement has arrived.
    marks<kKeptNumber>(set, item, mode, number);
    // Kind 3 is audio over IP. aoip_chosen makes the same test for what is shown, so the two have
    // to agree on this number.
    item.SetEnabled(io_device_kind(device_value(set, Device)) == 3);
    // A stream chosen from the list sets the channel to its number; a channel typed in selects
    // that stream.
    if (item.TakeChanged(kChangeScope)) {
        // The caption begins with the stream's number, because stream_options_refresh writes it
        // so, and strtol stops at the first character that is no digit: "12 Studio A" gives 12. A
        // caption without a leading number gives 0 and leaves the channel as it is.
        auto* list = dynamic_cast<PEnum*>(&item);
        auto* channel = dynamic_cast<PInt*>(set.GetParam(Channel));
        const std::string caption = list ? list->CaptionText() : std::string();
        const long n = std::strtol(caption.c_str(), nullptr, 10);
        if (channel && n > 0) {
            // The number is limited to the channel's maximum, and the channel's own change flag is
            // taken straight away. Without that, aoip_channel, whose row comes later in the same
            // walk, would take it for typed input and write the value back to this selector.
            channel->SetValue(std::min<int64_t>(n, channel->GetMaximum()));
            channel->TakeChanged(kChangeScope);
        }
    }
}
template <int32_t Device>
void aoip_channel(ParSet& set, Param& item, int mode, int number) {
    // The channel number is what the settings keep for a stream; the selector beside it is filled
    // from announcements and is brought back in step from this number.
    marks<kResetIndividually | kKeptInPartialSaves>(set, item, mode, number);
    // If both items changed before the same walk, a stream choice with a number wins: aoip_device
    // runs first and has by then taken this flag.
    if (!item.TakeChanged(kChangeScope)) return;
    auto* device = dynamic_cast<PEnum*>(set.GetParam(Device));
    auto* channel = dynamic_cast<PInt*>(&item);
    if (device && channel) {
        // 0 to 99999 is what the channel item's five digits can hold. Taking the selector's flag
        // afterwards keeps aoip_device from answering in the next walk with a change of the
        // channel.
        device->SetValue(static_cast<int32_t>(std::clamp<int64_t>(channel->GetValue(kValueCurrent), 0, 99999)));
        device->TakeChanged(kChangeScope);
    }
}

// A new interface for the audio-over-IP announcements restarts a running listener on it; a
// listener that discovery does not use only takes it for its next start, so that no thread runs
// while every discovery is off. The item holds the IPv4 address with its first byte highest; the
// listener takes network order.
void announcement_interface(ParSet& set, Param& item, int, int) {
    // The flag is taken before the listener is tested, so a change made without a listener is used
    // up here. The rest runs once for each change and not in each walk, since a restart is too
    // costly to repeat.
    if (!item.TakeChanged(kChangeScope) || !set.announcementListener) return;
    const uint32_t address = __builtin_bswap32(static_cast<uint32_t>(get_current_int_value(&item)));
    // discoveryRunning is the set's own note of what it asked the listener for; discovery_switches
    // keeps it.
    if (set.discoveryRunning)
        set.announcementListener->RequestRestart(address);
    else
        set.announcementListener->SetInterface(address);
}
// The "AES67 NIC" items offer the machine's IPv4 interfaces: the system's choice (0), then each
// interface by its address (first byte highest), shown as "name (address)" and written as the
// address's number. A stored address that no interface has now is kept as its number.
void network_interface_list(ParSet& set, Param& item, int mode, int number) {
    marks<kKeptNumber>(set, item, mode, number);
    // The list is built and handed over at declaration. An interface that comes up later is
    // therefore not offered until the set is declared again, though its stored number is kept
    // meanwhile.
    if (mode != kWalkDeclare) return;
    // The list is read from the machine once and then shared by the NIC items of both inputs. The
    // first entry goes in before the scan, so the list is not empty afterwards even on a machine
    // without an IPv4 interface, and the second item does not scan again.
    if (set.networkInterfaces.empty()) {
        set.networkInterfaces.emplace_back(0, "0", "Any interface");
        for (const InterfaceEntry& e : list_interfaces(false)) {
            uint8_t a[4];
            // A result of 1 means that the text was a valid address. An entry whose text is empty
            // or not IPv4 is left out.
            if (parse_ipv4_address(AF_INET, e.ipv4_text.c_str(), a) != 1) continue;
            const uint32_t v = uint32_t{a[0]} << 24 | uint32_t{a[1]} << 16 | uint32_t{a[2]} << 8 | a[3];
            // The settings file keeps the address as its number, as it did before the list, so
            // that an interface that is not up at the next start keeps its choice.
            set.networkInterfaces.emplace_back(static_cast<int32_t>(v), std::to_string(static_cast<int32_t>(v)),
                                               e.name + " (" + e.ipv4_text + ")");
        }
    }
    // The item gets a pointer into the set's vector. This function adds nothing to the vector once
    // it has been filled, so the entries stay where they are for both items.
    if (auto* e = dynamic_cast<PEnum*>(&item))
        e->SetOptionList(set.networkInterfaces.data(), static_cast<int>(set.networkInterfaces.size()));
}
void input1_network_interface(ParSet& set, Param& item, int mode, int number) {
    // Input 1 alone drives the listener's interface, so its row is hooked for the later passes
    // too, where it notices a change. Input 2's row uses the plain list and is hooked for the
    // declaration only.
    network_interface_list(set, item, mode, number);
    announcement_interface(set, item, mode, number);
}

// After the three discovery switches: the listener runs while any discovery is on (Pavolen's
// alone keeps it running), and each family listens as its switch says. The listener's thread
// does the work; the walk only asks.
void discovery_switches(ParSet& set, Param&, int, int) {
    // The hook hangs on the last of the three switches, so by the time it runs the walk has been
    // through all of them. The wishes are noted in the set before the listener is looked for and
    // are thus kept when there is none.
    set.discoveryPavolen = value_of(set, PARAM_Input1_Pavolen_Discovery_Enabled) ? 1 : 0;
    set.discoveryDante = value_of(set, PARAM_Input1_Dante_Discovery_Enabled) ? 1 : 0;
    set.discoveryRavenna = value_of(set, PARAM_Input1_Ravenna_Discovery_Enabled) ? 1 : 0;
    StreamAnnouncementListener* listener = set.announcementListener;
    if (!listener) return;
    // Pavolen's switch starts a listener that is not running and leaves a running one alone; there
    // is nothing to stop in this branch.
    if (set.discoveryPavolen) {
        if (!set.discoveryRunning) {
            set.discoveryRunning = 1;
            listener->StartThread();
        }
    } else {
        // Without Pavolen the other two decide. Example: Dante is switched off while Ravenna is
        // off too: wanted is 0 and running was 1, so the thread is asked to stop and the families
        // are left as they are. If wanted and running are both 0, there is nothing to do either.
        const uint8_t wanted = set.discoveryDante || set.discoveryRavenna ? 1 : 0;
        if (wanted != set.discoveryRunning) {
            // The note is changed together with the request, so the next walk finds wanted and
            // running equal and does not ask a second time.
            set.discoveryRunning = wanted;
            if (!wanted) {
                listener->RequestStop();
                return;
            }
            listener->StartThread();
        } else if (!wanted) {
            return;
        }
    }
    // Toggle flips a family and takes no target state, so each state is compared first. A further
    // walk with unchanged switches therefore changes nothing. This part is reached just while the
    // listener is to run.
    const struct {
        int family;
        uint8_t on;
    } kFamilies[] = {{StreamAnnouncementListener::kPavolen, set.discoveryPavolen},
                     {StreamAnnouncementListener::kDante, set.discoveryDante},
                     {StreamAnnouncementListener::kRavenna, set.discoveryRavenna}};
    for (const auto& f : kFamilies)
        if (listener->IsEnabled(f.family) != (f.on != 0)) listener->Toggle(f.family);
}

// The synchronisation block of a route is enabled while its synchronisation is not "Off"
// (and never where its choice is not declared).
template <int32_t Follow>
void enabled_while_following(ParSet& set, Param& item, int, int) {
    // The choice is found by its id, so the rows that use this may stand anywhere after it. A
    // choice that is not declared disables them, for instance when a mode has no such output.
    auto* follow = dynamic_cast<PEnum*>(set.GetParam(Follow));
    item.SetEnabled(follow && follow->GetValue(kValueCurrent) != kFollowOff);
}
// A resampler display also follows its relative adjustment (and the HD output's its maximum
// change): a change of either is marked on the display so that its warning is drawn again.
template <int32_t Follow, int32_t Speed, int32_t MaxChange>
void resample_view_statement(ParSet& set, Param& item, int mode, int number) {
    enabled_while_following<Follow>(set, item, mode, number);
    // Taking the flag here means that this display is the place where a changed relative
    // adjustment is noticed in this scope; another statement asking for it later in the walk would
    // get no.
    bool changed = took_change(set, Speed);
    // The call stands before the || so that it runs even when the speed changed. Otherwise the
    // maximum change's flag would remain for the next walk and mark the display once more. A
    // MaxChange of -1 means that the display has no such item.
    if (MaxChange >= 0) changed = took_change(set, MaxChange) || changed;
    if (changed) item.MarkChangedAllScopes();
}

// After the quality of an input's synchronisation: the synchroniser's turbo takes the relative
// adjustment (the engine's input-1 synchroniser; input 2 has no synchroniser of its own here).
void input1_turbo_from_speed(ParSet& set, Param& item, int mode, int number) {
    enabled_while_following<PARAM_sample_rate_follow_enabled>(set, item, mode, number);
    // The FM page's turbo item comes later in this table and reads its start from the same
    // turbo_speed, so where that page exists the turbo starts at the relative adjustment: with
    // 0.005 there, it starts at 0.50 %. The later passes leave the field alone.
    if (mode != kWalkDeclare) return;
    Common* c = set.GetEngine();
    if (c && c->ioSettings) c->ioSettings->inputFollower.turbo_speed = current_float(set,
        PARAM_sample_rate_follow_speed);
}

// The turbo of a synchronisation is never below its relative adjustment.
template <int32_t Speed, int32_t Turbo>
void turbo_at_least_speed(ParSet& set) {
    auto* turbo = dynamic_cast<PFloat*>(set.GetParam(Turbo));
    // Example: an adjustment of 0.02 and a turbo of 0.01 set the turbo to 0.02; a turbo of 0.1
    // gets its own value again. The call comes from the last row of each synchronisation block,
    // after both items have been visited in the walk.
    if (turbo) turbo->SetValue(std::max(current_float(set, Speed), current_float(set, Turbo)));
}
void hd_sync_end(ParSet& set, Param& item, int mode, int number) {
    enabled_while_following<PARAM_sample_rate_follow_enabled2_NORMAL>(set, item, mode, number);
    // Runs in each walk, not just after a change, so a turbo loaded from a file below the
    // adjustment is raised as well.
    turbo_at_least_speed<PARAM_sample_rate_follow_speed_NORMAL, PARAM_sample_rate_follow_turbo_NORMAL>(set);
}
void fm_sync_end(ParSet& set, Param&, int, int) {
    // The two items stand on different pages: the adjustment belongs to input 1 and the turbo to
    // the FM output. The FM page comes later, so both are declared when this runs.
    turbo_at_least_speed<PARAM_sample_rate_follow_speed, PARAM_sample_rate_follow_turbo>(set);
}

// Lows tilt second stage: offered while it is in use (the link switch shown and off, so that the
// second time constant is its own, and that one not off), or while deprecated settings are shown.
// The link switch's value true means that the second stage follows the first.
template <int32_t On, int32_t Link, int32_t Rc2>
bool second_tilt_offered(ParSet& set) {
    // A correction that is off offers no second stage, and the deprecated-settings switch does not
    // change that.
    if (!is_on(set.GetParam(On))) return false;
    Param* link = set.GetParam(Link);
    // The stage is in use when three things hold: the link switch is enabled, it is off, and the
    // second time constant is not the off value. Failing that, the engine's forceShowDeprecated
    // still brings the items up.
    if (link && link->enabled.load() && !get_current_bool_value(link) && current_float(set, Rc2) != Tilt::kOff)
        return true;
    Common* c = set.GetEngine();
    return c && c->engineSettings.forceShowDeprecated != 0;
}
template <int32_t On, int32_t Different, int32_t Rc2>
void second_tilt_enabled(ParSet& set, Param& item, int mode, int number) {
    marks<0>(set, item, mode, number);
    // Evaluated in each walk. The link switch is thus judged by its own state from the walk
    // before, since its enabled flag is one of the inputs of the rule that sets it here.
    item.SetEnabled(second_tilt_offered<On, Different, Rc2>(set));
}
template <int32_t Rc, int32_t Rc2>
void rc_changed(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    // The second stage can follow the first, so a new first time constant is marked on the second
    // item too, in all scopes. The flag is left untaken when there is no second item.
    if (Param* rc2 = set.GetParam(Rc2); rc2 && item.TakeChanged(kChangeScope)) rc2->MarkChangedAllScopes();
}
template <int32_t On, int32_t Different, int32_t Rc2>
void rc2_enabled(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    // The second time constant obeys the same rule as the link switch, so the two items are
    // enabled and disabled together.
    item.SetEnabled(second_tilt_offered<On, Different, Rc2>(set));
}

// The tilt blocks' settings (input 1, input 2, FM output): pass 4 stores an item's value into
// its block, pass 5 takes the block's value back, a time constant of 0 (or not a number) as 5 s
// (off); then the row's own statement.
enum TiltField { kTiltRc, kTiltRc2, kTiltLink, kTiltFade };
template <int Which>
Tilt* tilt_block(ParSet& set) {
    // Which is 0 for input 1 and 1 for input 2; any other value means the FM output. The result is
    // null without an engine, and the callers also allow for a block that has not been made.
    Common* c = set.GetEngine();
    if (!c) return nullptr;
    return Which == 0 ? c->tiltInput1 : Which == 1 ? c->tiltInput2 : c->tiltFmOutput;
}
template <int Which, TiltField Field, RowHookFn Statement>
void tilt_bound(ParSet& set, Param& item, int mode, int number) {
    // Without a block neither store nor load happens, but the row's own statement below still
    // runs, so marks and enabling do not depend on the engine's blocks. The other walks skip this
    // part as well.
    if (Tilt* t = tilt_block<Which>(set); t && (mode == kWalkStore || mode == kWalkLoad)) {
        // For the link field this pointer is set to the fade speed and not used; the link takes
        // the branch below, which works on its own member.
        std::atomic<float>* value = Field == kTiltRc ? &t->rc : Field == kTiltRc2 ? &t->rc2 : &t->fadeSpeed;
        // The link is a switch and the other three fields are floats, hence the two branches. If
        // the item is of the wrong class, the cast fails and the block is left alone.
        if (Field == kTiltLink) {
            auto* sw = dynamic_cast<PBool*>(&item);
            if (sw && mode == kWalkStore) t->link.store(sw->GetValue(kValueCurrent), std::memory_order_relaxed);
            if (sw && mode == kWalkLoad) sw->SetValue(t->link.load(std::memory_order_relaxed));
        } else if (auto* f = dynamic_cast<PFloat*>(&item)) {
            if (mode == kWalkStore) {
                value->store(static_cast<float>(f->GetValue(kValueCurrent)), std::memory_order_relaxed);
            } else {
                float v = value->load(std::memory_order_relaxed);
                // The fade speed is exempt, since 0 lies within its range. A time constant of 0 or
                // one that is not a number becomes the off value, so the item shows the stage as
                // off. isnan is needed beside the comparison because not-a-number equals nothing,
                // not even itself.
                if (Field != kTiltFade && (v == 0.0f || std::isnan(v))) v = Tilt::kOff;
                f->SetValue(v);
            }
        }
    }
    // The statement comes last and so sees the value that this pass has just stored or loaded.
    Statement(set, item, mode, number);
}

// Input 2's use follows its four switches.
void input2_mode(ParSet& set, Param&, int, int) {
    // The result is gathered over all four switches before anything is derived, so one walk leads
    // to one new mode, however many switches were changed.
    bool changed = false;
    for (int32_t id : {PARAM_INPUT2_MODE_ZIVO, PARAM_INPUT2_AddToInput1, PARAM_INPUT2_AddToInput1_AsBackup,
                       PARAM_INPUT2_ExternalRDS})
        changed = took_change(set, id) || changed;
    if (!changed) return;
    // The first match wins: The ZIVO goes before adding to input 1, and that before external RDS;
    // with none of them the mode is 4. Example: with both AddToInput1 and ExternalRDS on, the
    // result is 1, or 2 when the backup switch is on as well.
    int32_t use = 4;
    if (value_of(set, PARAM_INPUT2_MODE_ZIVO))
        use = 0;
    else if (value_of(set, PARAM_INPUT2_AddToInput1))
        use = value_of(set, PARAM_INPUT2_AddToInput1_AsBackup) ? 2 : 1;
    else if (value_of(set, PARAM_INPUT2_ExternalRDS))
        use = 3;
    // A new mode then reaches input2_mode_to_switches in pass 4, which switches off whatever that
    // mode excludes. In the example of adding to input 1 with external RDS on, the external RDS
    // switch goes off there.
    if (auto* mode = dynamic_cast<PEnum*>(set.GetParam(PARAM_INPUT2_Mode))) mode->SetValue(use);
}

// Pass 4, once the mode is stored: a changed mode (or a changed enable) sets the four switches
// from it (mode 0 The ZIVO, 1 added to input 1, 2 as its backup, 3 external RDS, 4 none; a mode
// above 4 leaves them). In every pass 4 the engine's use bytes then hold the switches while input
// 2 is enabled and nothing while it is off, so a disabled input is used for nothing and the bytes
// never alternate between passes.
void input2_mode_to_switches(ParSet& set, Param& item, int mode, int) {
    if (mode != kWalkStore) return;
    // Both flags are taken into variables first. Inside one || the second would be left untaken
    // whenever the first was set, and the switches would be set once more in the next pass.
    const bool enabledChanged = took_change(set, PARAM_INPUT2_Enabled);
    const bool modeChanged = item.TakeChanged(kChangeScope);
    // The reference cast throws on another class, so it relies on the row being an enumeration, as
    // the row of PARAM_INPUT2_Mode is.
    const int32_t use = static_cast<PEnum&>(item).GetValue(kValueCurrent);
    if ((enabledChanged || modeChanged) && use >= 0 && use <= 4) {
        // Example: mode 2 switches AddToInput1 and its backup switch on and the other two off;
        // mode 4 switches all four off.
        const std::pair<int32_t, bool> switches[] = {{PARAM_INPUT2_AddToInput1, use == 1 || use == 2},
                                                     {PARAM_INPUT2_AddToInput1_AsBackup, use == 2},
                                                     {PARAM_INPUT2_ExternalRDS, use == 3},
                                                     {PARAM_INPUT2_MODE_ZIVO, use == 0}};
        for (const auto& [id, on] : switches)
            if (auto* sw = dynamic_cast<PBool*>(set.GetParam(id))) {
                // Each switch is set, also to the value it has, so a switch that contradicts the
                // mode cannot remain. A switch that is not declared is passed over.
                sw->SetValue(on);
                // Set from the mode: the mode's own rule need not derive it again.
                sw->TakeChanged(kChangeScope);
            }
    }
    Common* c = set.GetEngine();
    if (!c) return;
    const bool enabled = value_of(set, PARAM_INPUT2_Enabled);
    // The engine's copies are written in each store pass and not just after a change, so enabling
    // or disabling input 2 takes effect without a use switch being touched. Each is written once,
    // with its final value; writing the switch first and the enable afterwards would let the
    // processing thread see a use that is not meant.
    const auto in_use = [&](int32_t id) { return enabled && value_of(set, id); };
    PublishedAccess::Store(c->engineSettings.input2AddToInput1, uint8_t{in_use(PARAM_INPUT2_AddToInput1)});
    PublishedAccess::Store(c->engineSettings.input2ExternalRds, uint8_t{in_use(PARAM_INPUT2_ExternalRDS)});
    PublishedAccess::Store(c->planSettings.input2ModeZivo, int32_t{in_use(PARAM_INPUT2_MODE_ZIVO)});
}

// The engine's input rate. The rate plan writes it on the processing thread: the passes read the
// I/O record's atomic copy once a plan has run, the engine's start value before.
int32_t engine_input_rate(const Common& c) {
    // The slot holds 0 until a plan has run, so a positive rate tells which of the two sources
    // applies. Relaxed order is enough because a single number is read and no other data is
    // reached through it.
    const int32_t planned = c.ioSettings ? c.ioSettings->ioRates[0].load(std::memory_order_relaxed) : 0;
    return planned > 0 ? planned : c.engineSettings.sampleRate;
}

// The engine's sample rate as the external sample-rate display shows it.
void sample_rate_display(ParSet& set, Param& item, int, int) {
    Common* c = set.GetEngine();
    char text[33];
    // Without an engine the text is 0. The buffer holds the 32 characters of the row's text length
    // and the terminator.
    std::snprintf(text, sizeof text, "%d", c ? engine_input_rate(*c) : 0);
    if (auto* d = dynamic_cast<PDisplayText*>(&item)) d->SetValue(text);
}

// The web interface heading is shown in the program's own window only.
void own_window_only(ParSet&, Param& item, int mode, int) {
    if (mode != kWalkDeclare) return;
    // The restriction is set at declaration and holds from then on; no later pass renews it.
    item.singleScope.store(true);
    item.singleScopeIndex.store(0);
}

// The test tone's frequency applies to the sine, square and sawtooth tones.
void tone_frequency_enabled(ParSet& set, Param& item, int, int) {
    const int64_t tone = current_int(set, PARAM_fmoutputtilt_tone_square);
    // fm_tone_frequency_shown tests the same four waveform numbers. A further waveform with a
    // frequency of its own has to be added in both places, or the item would be shown but not
    // enabled, or the other way round.
    item.SetEnabled(value_of(set, PARAM_fmoutputtilt_tone_on) && (tone == 0 || tone == 1 || tone == 9 || tone == 10));
}
// The high tilt items are enabled while the engine's rate plan keeps the internal rate unreduced
// and the stream status is updated.
void high_tilt_enabled(ParSet& set, Param& item, int mode, int number) {
    marks<0>(set, item, mode, number);
    Common* c = set.GetEngine();
    // high_tilt_possible applies the same two conditions to what is shown, there together with a
    // running FM output. The internal rate's flag is written by the rate plan on another thread,
    // hence the atomic load.
    item.SetEnabled(c && c->internalRateUnreduced.load(std::memory_order_relaxed) != 0 && c->streamStatus.flag != 0);
}
void high_tilt_rc_enabled(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    // The time constant follows the rule of its switch. The mark is set by the line above, and the
    // rule itself does not look at the mode it is given.
    high_tilt_enabled(set, item, kWalkVisibility, number);
}

// The display follows the input or the HD output only in VLK mode (2 options, else 4).
void display_sync_options(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    // Only the count is changed and not the list, so the options that VLK mode offers have to be
    // the first ones of the numbered list.
    if (auto* e = dynamic_cast<PEnum*>(&item)) e->SetOptionCount(display_sync_option_count(set.startup.vlk));
}

// Statement R: the output routing may be stored from here on.
void routing_requested(ParSet& set, Param&, int mode, int) {
    // Set when the signal selection item is declared, so in a mode without that item this hook
    // does not raise the flag.
    if (mode == kWalkDeclare) set.outputRoutingRequested = 1;
}


// ---- what the I/O pages show (pass 3) ----
// K: the real I/O switch, which this program does not declare (its absence counts as on).
bool real_io(ParSet&, Param&) { return true; }
// For rows that stay declared but are not shown, such as the block-size items. They keep their
// keys and hooks, so their values still travel to the sound route in passes 4 and 5.
bool never(ParSet&, Param&) { return false; }
bool always(ParSet&, Param&) { return true; }
template <int32_t Id>
bool on(ParSet& set, Param&) {
    // Makes a condition out of an item's id, so the lists below can name a switch directly and
    // need no function for each.
    return is_on(set.GetParam(Id));
}
// A check box shown while its switch is on; its companion shown while the check box is not
// shown or off (the second tilt stage while it is not linked to the first).
template <int32_t On, int32_t Link>
bool second_stage_shown(ParSet& set, Param&) {
    if (!is_on(set.GetParam(On))) return false;
    Param* link = set.GetParam(Link);
    // Missing, not enabled or off: each of these means that nothing links the second stage to the
    // first, so its item is shown. second_tilt_offered is stricter and wants the link switch
    // present and enabled.
    return !link || !link->enabled.load() || !get_current_bool_value(link);
}
// X: the input's sample rate comes from outside (a running Pavolen stream, JACK).
bool external_rate(ParSet& set) {
    // Any one of three is enough: the input route, index 2, is running, there is no input device
    // list, or the device is JACK. Without a device list the device item is not made either, and
    // device_value reports JACK for it as well.
    return (set.engineIo && io_is_running(*set.engineIo, 2)) || set.no_input_device_list ||
           device_value(set, NOSAVEPARAM_INPUT1_Device) == kDeviceValueJack;
}
// own_rate_shown and external_rate_shown are exact opposites, so one of the choice and the
// external display is shown, and not both.
bool own_rate_shown(ParSet& set, Param&) { return !external_rate(set); }
bool external_rate_shown(ParSet& set, Param&) { return external_rate(set); }
// The sample rate the operator chooses for a sound-card input, which the sound route opens the
// card at (pass 4); while the rate comes from outside (the item is then inactive) and the engine
// runs at a planned rate, the item shows that rate (pass 5), when it is one of its choices. An
// engine that has planned no rate yet leaves the item as it is.
void input_sample_rate(ParSet& set, Param& item, int mode, int) {
    Common* c = set.GetEngine();
    auto* rate = dynamic_cast<PEnum*>(&item);
    // Without the engine's record or with an item of another class nothing is exchanged. The
    // record is also needed for the load below, which reads the planned rate from it.
    if (!c || !c->ioSettings || !rate) return;
    if (mode == kWalkStore) {
        // The two directions use different sources: the choice goes to the route's own record,
        // where the card is opened with it, while the running rate is read from the engine's
        // ioRates.
        if (IoSettings* io = route_io(set)) io->requestedInputRate.store(rate->GetValue(kValueCurrent),
            std::memory_order_relaxed);
    } else if (mode == kWalkLoad && external_rate(set)) {
        const int32_t running = c->ioSettings->ioRates[0].load(std::memory_order_relaxed);
        // Example: the item holds 48000 while an external source runs at 96000. The item changes
        // to 96000 if the list has that rate and stays at 48000 if not. An equal rate is skipped,
        // so the item is not set without need.
        if (running > 0 && running != rate->GetValue(kValueCurrent) && rate->IsValidValue(running))
            rate->SetValue(running);
    }
}
// An input's audio-over-IP items by its device value: the AES67 choice (A) and its kind.
template <int32_t Device>
int32_t aes67_kind_of(ParSet& set) {
    // The kind splits the audio-over-IP items: kind 0 shows the subrange, kind 2 the stream port,
    // and the channel goes with every kind but 2. The interface and the jitter allowance just need
    // an audio-over-IP device.
    return io_aes67_kind(device_value(set, Device));
}
template <int32_t Device>
bool aoip_chosen(ParSet& set) {
    return io_device_kind(device_value(set, Device)) == 3;
}
template <int32_t Device>
bool aoip_generic(ParSet& set, Param&) {
    // Tests the kind without aoip_chosen, so it relies on io_aes67_kind not answering 0 for a
    // device that is no AES67 input.
    return aes67_kind_of<Device>(set) == 0;
}
template <int32_t Device>
bool aoip_any(ParSet& set, Param&) {
    return aoip_chosen<Device>(set);
}
template <int32_t Device>
bool aoip_channel_shown(ParSet& set, Param&) {
    // The exact counterpart of aoip_dante: for a chosen audio-over-IP device, the item shown is
    // either the numbered channel or the text port.
    return aoip_chosen<Device>(set) && aes67_kind_of<Device>(set) != 2;
}
template <int32_t Device>
bool aoip_dante(ParSet& set, Param&) {
    return aoip_chosen<Device>(set) && aes67_kind_of<Device>(set) == 2;
}
// O: an output runs that an input can follow (the FM output outside VLK mode, else the HD
// output outside PLM mode).
bool output_runs(ParSet& set, Param&) {
    // In VLK mode the FM output is not asked and the HD output decides; in PLM mode it is the
    // reverse. With both modes set no output counts, and the inputs have nothing to follow.
    if (!set.startup.vlk && set.DsoCondition(1)) return true;
    return !set.startup.plm && set.NormalOutputCondition(1);
}
// A route's follower follows now (0 Input, 1 Input 2, 2 the HD output), as the route reports.
template <int Route>
bool following(ParSet& set) {
    // Without the status array nothing counts as following, and the advanced synchronisation items
    // stay hidden. The flag is written by the route, so this shows what happens and not what the
    // operator chose.
    return set.routeFollowerStatus && set.routeFollowerStatus[Route].following.load(std::memory_order_relaxed);
}
template <int Route>
bool output_runs_and_following(ParSet& set, Param& p) {
    // The choice whether to follow is shown as soon as an output runs; its details need this
    // stronger condition and appear once the follower is at work.
    return output_runs(set, p) && following<Route>(set);
}
bool input2_in_use(ParSet& set, Param&) { return set.InputCondition(1); }
// External RDS through input 2: only at a composite rate (above 120 kHz), with the RDS encoder,
// and not while input 2 is added to input 1.
bool external_rds_shown(ParSet& set, Param&) {
    Common* c = set.GetEngine();
    // The bound separates the rates: at 192000 the switch can be shown, at 96000 or 48000 it
    // cannot. engine_input_rate takes the planned rate where there is one, so the answer follows a
    // change of the input.
    return set.InputCondition(1) && is_on(set.GetParam(PARAM_FM_RdsEncoder)) && c &&
           engine_input_rate(*c) > 120000 && !is_on(set.GetParam(PARAM_INPUT2_AddToInput1));
}
// Input 2's tilt correction is not offered: its heading keeps what its switch showed, the switch
// is hidden and with it the rest.
bool input2_tilt_heading(ParSet& set, Param&) {
    // Reads the switch's enabled flag and not its value, so a switch that is shown but off would
    // still have its heading.
    Param* p = set.GetParam(PARAM_inputtilt2_on);
    return p && p->enabled.load();
}
bool normal_output(ParSet& set, Param&) { return set.NormalOutputCondition(1); }
bool fm_output(ParSet& set, Param&) { return set.DsoCondition(1); }
bool separate_processing(ParSet& set, Param&) {
    Common* c = set.GetEngine();
    return c && c->separateFmProcessing.load(std::memory_order_relaxed) != 0;
}
// S4: the HD output follows the FM output only while both run.
bool hd_follows_fm(ParSet& set, Param&) { return set.NormalOutputCondition(1) && set.DsoCondition(1); }
// 2 is the HD output's place in routeFollowerStatus and not its I/O index, which is 4.
bool hd_follows_fm_following(ParSet& set, Param& p) { return hd_follows_fm(set, p) && following<2>(set); }
bool fm_tone_shape_shown(ParSet& set, Param&) {
    // The shape list is shown with the tone switch on. The frequency needs one of the four
    // waveforms as well, so noise-like or fixed tones show a shape and no frequency.
    return set.DsoCondition(1) && get_current_bool_value(set.GetParam(PARAM_fmoutputtilt_tone_on));
}
bool fm_tone_frequency_shown(ParSet& set, Param&) {
    const int64_t tone = current_int(set, PARAM_fmoutputtilt_tone_square);
    return set.DsoCondition(1) && get_current_bool_value(set.GetParam(PARAM_fmoutputtilt_tone_on)) &&
           (tone == 0 || tone == 1 || tone == 9 || tone == 10);
}
bool stream_updated(ParSet& set) {
    // The flag belongs to the engine's stream status; without an engine the stream counts as not
    // updated, which hides both tilt blocks of the FM output.
    Common* c = set.GetEngine();
    return c && c->streamStatus.flag != 0;
}
bool fm_tilt_shown(ParSet& set, Param&) { return set.DsoCondition(1) && stream_updated(set); }
// H: the high tilt needs the unreduced internal rate and an updated stream.
bool high_tilt_possible(ParSet& set) {
    Common* c = set.GetEngine();
    // Kept apart from high_tilt_shown, so that the engine's part of the rule does not depend on
    // whether the FM output is in use.
    return c && c->internalRateUnreduced.load(std::memory_order_relaxed) != 0 && stream_updated(set);
}
bool high_tilt_shown(ParSet& set, Param&) { return high_tilt_possible(set) && set.DsoCondition(1); }
bool fm_waves_shown(ParSet& set, Param&) {
    // The two wave displays serve the lows and the highs correction, so either switch brings them
    // up.
    return is_on(set.GetParam(PARAM_fmoutputtilt_on)) || is_on(set.GetParam(PARAM_fm_calibrate_hightilt_on));
}
// The items that use this stand on the FM page but belong to input 1's follower: their start
// values come from inputFollower. They are therefore shown when input 1 follows, not when the FM
// output does.
bool input1_following(ParSet& set, Param&) { return following<0>(set); }
bool diversity_delay_shown(ParSet& set, Param&) {
    return is_on(set.GetParam(PARAM_FM_Enabled)) && set.DsoCondition(1);
}
bool calibration_shown(ParSet& set, Param&) {
    Common* c = set.GetEngine();
    // A reduced internal rate hides the whole page, the calibration switch included. The bands ask
    // that switch and not this function.
    return set.DsoCondition(1) && c && c->internalRateUnreduced.load(std::memory_order_relaxed) != 0;
}
bool low_latency_in_use(ParSet& set, Param&) { return set.LowLatencyCondition(1); }

struct RowShown {
    // The id is the link between the list and the row. An id that no row has does no harm:
    // io_shown looks from each row into the list and not the other way round.
    int32_t id;
    ConditionFn when;
};
// Conditions are kept in a list of their own so that the long row tables hold just what an item
// is. An item that is not listed and brings no condition in its row is shown.
constexpr RowShown kIoShown[] = {
    // Web interface.
    {PARAM_WebserverPort, on<PARAM_WebserverEnable>}, {PARAM_WebServer_Whitelist, on<PARAM_WebserverEnable>},
    {PARAM_web_interface_small_buttons, on<PARAM_WebserverEnable>},
    // Sample rate and input 1.
    {PARAM_INPUT_SampleRate, own_rate_shown}, {PARAM_INPUT_SampleRate_display, external_rate_shown},
    {ID_OPEN_INPUT_PA_BLOCKSIZE, never}, {PARAM_INPUT1_Overrule_default_blocksize, never},
    {PARAM_INPUT1_Blocksize_samples, never}, {ID_Sc_Input, real_io},
    {PARAM_Input1_Pavolen_SubIP, aoip_generic<NOSAVEPARAM_INPUT1_Device>},
    {PARAM_Input1_Pavolen_NIC, aoip_any<NOSAVEPARAM_INPUT1_Device>},
    {PARAM_Input1_Pavolen_MaxDelay, aoip_any<NOSAVEPARAM_INPUT1_Device>},
    {PARAM_Input1_Pavolen_Port, aoip_channel_shown<NOSAVEPARAM_INPUT1_Device>},
    {PARAM_Input1_Dante_Port, aoip_dante<NOSAVEPARAM_INPUT1_Device>},
    {PARAM_sample_rate_follow_enabled, output_runs},
    {ID_ADVANCED_SYNC_INPUT_TO_OUTPUTS, output_runs_and_following<0>},
    {PARAM_sample_rate_follow_speed, output_runs_and_following<0>},
    {PARAM_resample_view, output_runs_and_following<0>},
    {PARAM_sample_rate_follow_resample_quality, output_runs_and_following<0>},
    {PARAM_inputtilt_rc, on<PARAM_inputtilt_on>}, {PARAM_inputtilt_rc2_link_to_rc, on<PARAM_inputtilt_on>},
    {PARAM_inputtilt_fadespeed, on<PARAM_inputtilt_on>}, {INPUT_WAVE2, on<PARAM_inputtilt_on>},
    {INPUT_WAVE_DETILTED, on<PARAM_inputtilt_on>},
    {PARAM_inputtilt_rc2, second_stage_shown<PARAM_inputtilt_on, PARAM_inputtilt_rc2_link_to_rc>},
    // Input 2.
    {PARAM_INPUT2_Enabled, real_io}, {NOSAVEPARAM_INPUT2_Device, input2_in_use}, {PARAM_INPUT2_JackL, input2_in_use},
    {PARAM_INPUT2_JackR, input2_in_use}, {ID_Sc_Input2, input2_in_use}, {PARAM_INPUT2_MODE_ZIVO, input2_in_use},
    {PARAM_INPUT2_AddToInput1, input2_in_use}, {PARAM_INPUT2_Mode, input2_in_use},
    {PARAM_INPUT2_Gain, input2_in_use}, {PARAM_INPUT2_ExternalRDS, external_rds_shown},
    {PARAM_INPUT2_AddToInput1_AsBackup, on<PARAM_INPUT2_AddToInput1>},
    {PARAM_INPUT2_AddToInput1_AsBackup_Level, on<PARAM_INPUT2_AddToInput1_AsBackup>},
    {PARAM_INPUT2_AddToInput1_AsBackup_Time, on<PARAM_INPUT2_AddToInput1_AsBackup>},
    {PARAM_Input2_Pavolen_SubIP, aoip_generic<NOSAVEPARAM_INPUT2_Device>},
    {PARAM_Input2_Pavolen_NIC, aoip_any<NOSAVEPARAM_INPUT2_Device>},
    {PARAM_Input2_Pavolen_MaxDelay, aoip_any<NOSAVEPARAM_INPUT2_Device>},
    {PARAM_Input2_Pavolen_Port, aoip_channel_shown<NOSAVEPARAM_INPUT2_Device>},
    {PARAM_Input2_Dante_Port, aoip_dante<NOSAVEPARAM_INPUT2_Device>},
    {PARAM_input2_sample_rate_follow_enabled, output_runs},
    {ID_INPUT2_ADVANCED_SYNC_INPUT_TO_OUTPUTS, output_runs_and_following<1>},
    {PARAM_input2_sample_rate_follow_speed, output_runs_and_following<1>},
    {PARAM_input2_resample_view, output_runs_and_following<1>},
    {PARAM_input2_sample_rate_follow_resample_quality, output_runs_and_following<1>},
    {ID_OPEN_INPUTSOUNDCARDTILT_2, input2_tilt_heading}, {PARAM_inputtilt2_on, never},
    {PARAM_inputtilt2_rc, on<PARAM_inputtilt2_on>}, {ID_OPEN_INPUT2SOUNDCARDTILT2, on<PARAM_inputtilt2_on>},
    {INPUT2_WAVE2, on<PARAM_inputtilt2_on>}, {INPUT2_WAVE_DETILTED, on<PARAM_inputtilt2_on>},
    // HD output.
    {NOSAVEPARAM_NORMALOUTPUT_Device, normal_output}, {PARAM_OUTPUT_NORMAL_JackL, normal_output},
    {PARAM_OUTPUT_NORMAL_JackR, normal_output}, {PARAM_NORMALOUTPUT_Volume, normal_output},
    {PARAM_NORMALOUTPUT_BufferSize, normal_output}, {ID_Sc_Normal, normal_output},
    {PARAM_NORMALOUTPUT_AutoRestart, normal_output},
    {PARAM_NORMALOUTPUT_AutoRestart_Below, on<PARAM_NORMALOUTPUT_AutoRestart>},
    {PARAM_NORMALOUTPUT_AutoRestart_Above, on<PARAM_NORMALOUTPUT_AutoRestart>},
    {ID_OPEN_NORMAL_OUTPUT_PA_BLOCKSIZE, never}, {PARAM_NORMALOUTPUT_Overrule_default_blocksize, never},
    {PARAM_NORMALOUTPUT_Blocksize_samples, never},
    {NOSAVEPARAM_DSO_SeparateProcessing, separate_processing}, {PARAM_DSO_HostOutput, separate_processing},
    {PARAM_sample_rate_follow_enabled2_NORMAL, hd_follows_fm},
    {ID_ADVANCED_SYNC_NO_TO_OTHER_IO, hd_follows_fm_following},
    {PARAM_sample_rate_follow_speed_NORMAL, hd_follows_fm_following},
    {PARAM_sample_rate_follow_maxchange_NORMAL, hd_follows_fm_following},
    {PARAM_sample_rate_follow_maxchange_NORMAL_CONST, hd_follows_fm_following},
    {PARAM_sample_rate_follow_turbo_NORMAL, hd_follows_fm_following},
    {PARAM_resample_view_NORMAL, hd_follows_fm_following},
    {PARAM_sample_rate_follow_resample_quality_NORMAL, hd_follows_fm_following},
    {PARAM_sample_rate_follow_extraoffset_NORMAL, hd_follows_fm_following},
    // FM output.
    {NOSAVEPARAM_DSO_Device, fm_output}, {ID_OPEN_OUTPUT_FM_MORE, fm_output},
    {ID_OPEN_OUTPUT_FM_CALIBRATION, fm_output}, {ID_OPEN_OUTPUT_FM_LEVELS, fm_output},
    {PARAM_OUTPUT_DSO_JackL, fm_output}, {PARAM_OUTPUT_DSO_JackR, fm_output}, {PARAM_DSO_Volume, fm_output},
    {PARAM_DSO_Volume2_Separate, fm_output}, {PARAM_DSO_BufferSize, fm_output}, {ID_Sc_Fm, fm_output},
    {PARAM_fmoutputtilt_tone_on, fm_output}, {ID_OPEN_SCFM_SYNC3, fm_output}, {PARAM_fm_mpx12_sync_on, fm_output},
    {ID_OPEN_FMSOUNDCARD_RESTART, fm_output}, {PARAM_FMOUTPUT_AutoRestart, fm_output},
    {ID_OPEN_FMSOUNDCARD_OFFSET, fm_output},
    {ID_OPEN_OUTPUT_FM_PA_BLOCKSIZE, never}, {PARAM_DSO_Overrule_default_blocksize, never},
    {PARAM_DSO_Blocksize_samples, never}, {PARAM_DSO_Volume2, on<PARAM_DSO_Volume2_Separate>},
    {PARAM_fmoutputtilt_tone_square, fm_tone_shape_shown}, {PARAM_fmoutputtilt_tone_freq, fm_tone_frequency_shown},
    {ID_OPEN_SCFMTILT, fm_tilt_shown}, {PARAM_fmoutputtilt_on, fm_tilt_shown},
    {PARAM_fmoutputtilt_rc, on<PARAM_fmoutputtilt_on>}, {PARAM_fmoutputtilt_rc2_link_to_rc, on<PARAM_fmoutputtilt_on>},
    {PARAM_fmoutputtilt_fadespeed, on<PARAM_fmoutputtilt_on>}, {ID_OPEN_FM_TILT, on<PARAM_fmoutputtilt_on>},
    {PARAM_fmoutputtilt_rc2, second_stage_shown<PARAM_fmoutputtilt_on, PARAM_fmoutputtilt_rc2_link_to_rc>},
    {PARAM_fm_calibrate_hightilt_on, high_tilt_shown},
    {PARAM_fm_calibrate_hightilt_rc, on<PARAM_fm_calibrate_hightilt_on>},
    {FMOUTPUT_WAVE2, fm_waves_shown}, {FMOUTPUT_WAVE_DETILTED, fm_waves_shown},
    {PARAM_sample_rate_follow_maxchange, input1_following},
    {PARAM_sample_rate_follow_maxchange_CONST, input1_following},
    {PARAM_sample_rate_follow_turbo, input1_following}, {PARAM_sample_rate_follow_extraoffset, input1_following},
    {PARAM_fm_mpx12_sync_channel, on<PARAM_fm_mpx12_sync_on>}, {PARAM_fm_mpx12_invert, on<PARAM_fm_mpx12_sync_on>},
    {PARAM_fm_mpx12_sync_delay, on<PARAM_fm_mpx12_sync_on>},
    {PARAM_FMOUTPUT_AutoRestart_Below, on<PARAM_FMOUTPUT_AutoRestart>},
    {PARAM_FMOUTPUT_AutoRestart_Above, on<PARAM_FMOUTPUT_AutoRestart>},
    {PARAM_fm_sampleReadPosOffset_on, diversity_delay_shown},
    {PARAM_fm_sampleReadPosOffset, on<PARAM_fm_sampleReadPosOffset_on>},
    {PARAM_fm_sampleReadPosOffset_drop, on<PARAM_fm_sampleReadPosOffset_on>},
    // FM output calibration (the bands' rows carry their own).
    {ID_OPEN_FMCALIB, calibration_shown}, {PARAM_FM_Calibrate_Enabled, calibration_shown},
    {ID_OPEN_FMCALIBBANDS, on<PARAM_FM_Calibrate_Enabled>}, {ID_FM_Calibrate_Testing, on<PARAM_FM_Calibrate_Enabled>},
    {ID_FM_Calibrate_Frequency, on<PARAM_FM_Calibrate_Enabled>},
    {PARAM_FM_Calibrate_StereoTest_0, on<PARAM_FM_Calibrate_Enabled>},
    {PARAM_FM_Calibrate_StereoTest_1, on<PARAM_FM_Calibrate_Enabled>},
    {PARAM_FM_Calibrate_StereoTest_2, on<PARAM_FM_Calibrate_Enabled>},
    // Low-latency output.
    {PARAM_LQLL_Enabled, real_io}, {NOSAVEPARAM_LQLLOUTPUT_Device, low_latency_in_use},
    {PARAM_OUTPUT_LQLL_JackL, low_latency_in_use}, {PARAM_OUTPUT_LQLL_JackR, low_latency_in_use},
    {PARAM_LQLL_Volume, low_latency_in_use}, {PARAM_QualityLatency_BlockSize_LQLL, low_latency_in_use},
    {PARAM_QualityLatency_Quality2_LQLL, low_latency_in_use}, {PARAM_LQLL_BufferSize, low_latency_in_use},
    {ID_Sc_Lqll, low_latency_in_use},
};
// Items whose enable follows K in every pass, and input 2's gain, always enabled.
constexpr RowShown kIoEnabled[] = {
    {ID_OPEN_SC_INPUTS, real_io}, {ID_SUBLEVEL_SOUNDCARDS_SCAINPUT, real_io},
    {ID_SUBLEVEL_SOUNDCARDS_NORMAL, real_io}, {ID_SUBLEVEL_SOUNDCARDS_LQLL, real_io}, {PARAM_INPUT2_Gain, always},
};
// A row with its pass-3 condition (shown unless the lists name it) and its enable rule.
constexpr SectionRow io_shown(SectionRow r) {
    // A row that brings its own condition keeps it, and of two entries for one id the first
    // counts, because shownWhen is set by then. codec_shown is different: there the list overrides
    // the row.
    for (const RowShown& x : kIoShown)
        if (x.id == r.id && !r.shownWhen) r.shownWhen = x.when;
    // Enabling follows the same rule as showing, and the two are independent: input 2's gain is
    // shown under a condition but enabled in each pass.
    for (const RowShown& x : kIoEnabled)
        if (x.id == r.id && !r.enabledWhen) r.enabledWhen = x.when;
    return r;
}
template <size_t N>
constexpr std::array<SectionRow, N> io_shown(std::array<SectionRow, N> rows) {
    // The array is taken by value and changed in place, so the result of rights_of can be passed
    // straight in and goes back out without a second array.
    for (SectionRow& r : rows) r = io_shown(r);
    return rows;
}

// ---- made items ----

// A route's device enumeration over the registry's device list; none without the list.
template <bool Input>
Param* make_device(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                   const ParamNames& longNames) {
    // Returning null leaves the item undeclared. device_value then reports JACK for the route, and
    // jack_ports_available offers its ports.
    if (Input ? set.no_input_device_list : set.no_output_device_list) return nullptr;
    // The id decides which list applies: input 2 has one of its own, the other input uses the
    // shared input list, and the outputs use the output list. give_io_device_lists chooses in the
    // same way and has to stay in step.
    const std::vector<EnumOption>& list =
        !Input ? set.outputDeviceList : id == NOSAVEPARAM_INPUT2_Device ? set.Input2DeviceList() : set.inputDeviceList;
    Common* c = set.GetEngine();
    // JACK is the start without an engine record, the same answer that device_value gives for a
    // route without an item.
    int32_t value = kDeviceValueJack;
    if (c && c->ioSettings) {
        // The same pairs of item and I/O index as in give_io_device_lists. A device item that is
        // missing from this table would start as JACK whatever the record says.
        static constexpr struct {
            int32_t id;
            int route;
        } kRoutes[] = {{NOSAVEPARAM_INPUT1_Device, 2},
                       {NOSAVEPARAM_INPUT2_Device, 3},
                       {NOSAVEPARAM_NORMALOUTPUT_Device, 4},
                       {NOSAVEPARAM_DSO_Device, 0},
                       {NOSAVEPARAM_LQLLOUTPUT_Device, 1}};
        for (const auto& r : kRoutes)
            if (r.id == id) value = io_device_value(*c->ioSettings, r.route);
    }
    // The divisor comes from the third number of the row's range, 1024 for a device row. The list
    // is handed over as a pointer and a count, and give_io_device_lists can replace both later.
    auto* choice = new PEnum(set.GetModel(), set.TextPool(), id, TYPE_ENUM, list.data(), true,
                             static_cast<int>(list.size()), static_cast<int32_t>(row.payload.resolution), value,
                             set.keyRecord, group, longNames, set.labelsRecord, true);
    // The engine's start choice (a device index before any choice) is kept as its number.
    choice->KeepValueAsNumber();
    return choice;
}
constexpr SectionRow device(int32_t id, const char* key, const char* label, bool input) {
    // input is a function argument and cannot be a template argument, so both instances of
    // make_device are named and one is picked. The hook set here is declare-only; a row that needs
    // more replaces it through as_row.
    return item_row(RowClass::Built, id, key, "Device ID", label).range(0, 1, 1024)
            .make(input ? make_device<true> : make_device<false>).hook(marks<kResetIndividually>, kDeclareOnly);
}
// The JACK port enumerations of a route (Route its I/O index, Channel 0 left, 1 right): the
// hardware port of the channel, numbered in the server's order (their lists come with the JACK
// client, give_io_device_lists; a stored port the server lacks is kept). Pass 4 writes the choice
// into the set of the route's record that its device selection reads, pass 5 shows what the
// record holds. The items start from the route's own choice (give_io_device_lists; the JACK
// edition's when no settings file chose one), so an item nobody set changes nothing.
template <int Route, int Channel>
double jack_port_start(Common& c, int) {
    // Without a record the left channel starts on port 0 and the right one on port 1. jackSet & 1
    // selects one of two port sets, and jack_port_choice uses the same mask.
    return c.ioSettings ? c.ioSettings->jackPorts[c.ioSettings->jackSet & 1][Route][Channel].load() : Channel;
}
template <int Route, int Channel>
void jack_port_choice(ParSet& set, Param& item, int mode, int) {
    // Reads and writes go to the route's record, although the start value came from the engine's;
    // the two are the same until the routes are attached.
    IoSettings* io = route_io(set);
    auto* port = dynamic_cast<PEnum*>(&item);
    if (!io || !port) return;
    // The set is chosen anew in each pass, so after a change of jackSet the item works on the
    // other pair of ports.
    std::atomic<int32_t>& choice = io->jackPorts[io->jackSet & 1][Route][Channel];
    if (mode == kWalkStore) {
        choice.store(port->GetValue(kValueCurrent), std::memory_order_relaxed);
    } else if (mode == kWalkLoad) {
        const int32_t v = choice.load(std::memory_order_relaxed);
        // The item is set just when the record differs, so a load pass does not touch an item
        // whose port has not moved.
        if (v != port->GetValue(kValueCurrent)) port->SetValue(v);
    }
}
template <int32_t Device, int Route, int Channel>
void jack_port_hook(ParSet& set, Param& item, int mode, int number) {
    // Marks and availability come first, then the exchange with the record. An item that is not
    // available is still stored and loaded, so the port choice survives a time with another
    // device.
    jack_port_row<Device>(set, item, mode, number);
    jack_port_choice<Route, Channel>(set, item, mode, number);
}
template <int32_t Device, int Route, int Channel>
constexpr SectionRow jack_port(int32_t id, const char* key, const char* name) {
    // Built from the inside out: the enumeration, its hook, the width and the start value. List 0
    // leaves the options to give_io_device_lists; until they arrive, the item holds its port as a
    // number.
    return read_from(width(hooked(item(RowClass::Enum, id, key, name, {Channel == 0 ? "Left|%s" : "Right|%s"},
                                       enum_list(0, 1024, true, true)),
                                  jack_port_hook<Device, Route, Channel>),
                           50),
                     jack_port_start<Route, Channel>);
}

// Input 1's device: a change to the Pavolen AES67 input, which runs at 48 kHz, while the sample
// rate is another shows the sample-rate popup.
constexpr int32_t kPavolenDevice = -299998;
void input1_device(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    // In the declaring walk the function returns before it takes the flag, so no popup comes up
    // while the items are being made. After that it acts once for each change of the device.
    if (mode == kWalkDeclare || !item.TakeChanged(kChangeScope)) return;
    Model* model = set.GetModel();
    // Both must hold: the device is this one and the rate is not 48000. A later change of the
    // rate, with the device already chosen, does not come through here, since the popup hangs on a
    // change of the device.
    if (model && device_value(set, NOSAVEPARAM_INPUT1_Device) == kPavolenDevice &&
        current_int(set, PARAM_INPUT_SampleRate) != 48000)
        model->ShowPopup(PARAM_WARNING_PAVOLEN_48KHZ, true);
}

// The resampler displays: the warning applies to the HD output only.
template <int32_t Threshold, int32_t Adjustment, bool Warning>
Param* make_resample(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // A Threshold of -1 means that there is no limit item, as for the displays of the two inputs.
    // Both items are looked up when the display is made, so their rows have to stand before it in
    // the table.
    auto* threshold = Threshold >= 0 ? dynamic_cast<PFloat*>(set.GetParam(Threshold)) : nullptr;
    auto* adjustment = dynamic_cast<PFloat*>(set.GetParam(Adjustment));
    return new PResample(set.GetModel(), set.TextPool(), id, threshold, adjustment, Warning);
}

// The waveform displays; the second of a pair follows the first one's zoom.
// A tilt-correction scope of the history ring in payload.second (written while the correction runs).
Param* make_wave(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group, const ParamNames& longNames) {
    // initItem carries the id of the wave to follow and not a start value; -1 means that this one
    // leads. The leading wave must be declared first, or the lookup finds nothing and the second
    // display is made without one to follow.
    auto* follows = row.initItem >= 0 ? dynamic_cast<PWave*>(set.GetParam(row.initItem)) : nullptr;
    return new PWave(set.GetModel(), set.TextPool(), id, TYPE_WAVE, row_ring(set, row.payload.second), 0.2f, nullptr,
                     follows, true, true, true, group, longNames, set.labelsRecord, set.keyRecord);
}
constexpr SectionRow wave(int32_t id, void* (*ring)(Common&), const char* key, const char* name, int32_t follows,
                          int height) {
    // The leading wave of a pair has a key and a name and is marked as not saved; the second one
    // has neither. second carries the accessor of the history ring, which make_wave turns into the
    // ring itself.
    SectionRow r = item_row(RowClass::Built, id, key, name).second(ring).make(make_wave).initItem(follows)
            .init(InitSource::Constant).post(kPostEnabledFollowsShown | (follows < 0 ? kPostNotSaved : 0u))
            .web(50, height);
    return r;
}

// ---- the web interface page (first instance only) ----

constexpr SectionRow kWebRowsDeclared[] = {
    in_section(page(ID_SUBLEVEL_GLOBAL_WEB, 1, "Web interface", {"Web interface"}), &kWebSection),
    hooked(heading(ID_OPEN_WEB, "Web interface"), own_window_only, kDeclareOnly),
    marked<kKeptInPartialSaves>(
        boolean(PARAM_WebserverEnable, "WebEnab", "Enable web interface", {"Enable web interface|%s"}, 1)),
    marked<kResetIndividually | kKeptInPartialSaves>(
        constant(item(RowClass::Dec, PARAM_WebserverPort, "WebPort", "Port", {"Port|%d"}, digits(5)), 8080)),
    marked<kResetIndividually | kKeptInPartialSaves | kMultiLine>(
        item(RowClass::String, PARAM_WebServer_Whitelist, "WebWhite", "Whitelist", {"Whitelist|%s"}, text(1024))),
    bound(boolean(PARAM_web_interface_small_buttons, "WebSmall", "Small buttons", {"Small buttons|%s"}),
          [](Common& c) -> void* { return &c.engineSettings.webInterfaceSmallButtons; }),
};
// Rights and conditions are worked into the rows at compile time, so the table holds finished
// rows. The web right applies to the whole page, and the list entry for the small buttons repeats
// it while it raises their level.
constexpr auto kWebRows = io_shown(rights_of(kWebRowsDeclared, kWebRight));

// ---- the I/O pages up to the FM output ----

void copy_fm_output_to_entry(ParSet& set, Param& item, int, int) {
    // The row calls this in the store pass alone. It runs there whether or not the switch changed,
    // so the entry copy cannot stay behind the item for longer than one pass.
    if (Common* engine = set.GetEngine())
        engine->entry.fmOutputOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}

// The audio-over-IP rows of an input (input 1 outside VLK mode, input 2 outside PLM and VLK
// mode): the announced stream, its channel, the stream's address part and the jitter allowance.
template <int32_t Device, int32_t Id, int32_t Channel>
constexpr SectionRow aoip_device_row(const char* key, int webWidth) {
    // Device is the item whose value tells the kind of input, Id the row's own, and Channel the
    // partner that aoip_device keeps in step. The row's filter follows from Id: input 1's is
    // absent in VLK mode, input 2's in PLM mode too.
    return only(width(hooked(item(RowClass::Enum, Id, key, "AES67 Device", {"Device|%s"}, enum_list(0, 32768, true)),
                             aoip_device<Device, Channel>),
                      webWidth),
                Id == PARAM_Input1_Pavolen_PavolenDevices ? outside_vlk : outside_plm_vlk);
}
template <int32_t Id, int32_t DeviceList>
constexpr SectionRow aoip_channel_row(const char* key, int input) {
    // input is 0 or 1 and picks the aoip slot both for the start value, which is 5001 without a
    // record, and for the bound field. The two places have to name the same slot, or the item
    // would start from one input and store to the other.
    return only(width(hooked(posts(io_field(read_from(item(RowClass::Dec, Id, key, "AES67 Port", {"Channel|%d"},
                                                           digits(5)),
                                                      input == 0 ? [](Common& c,
                                                          int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->aoip[0].port) : (5001); }
                                                                 : [](Common& c,
                                                                     int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->aoip[1].port) : (5001); }),
                                            input == 0 ? io_settings_record::field<&IoSettings::aoip, 0,
                                            &IoSettings::Aoip::port> : io_settings_record::field<&IoSettings::aoip, 1,
                                            &IoSettings::Aoip::port>,
                                            FieldWidth::Int32),
                                   kPostEnabledFollowsShown),
                             aoip_channel<DeviceList>),
                      50),
                input == 0 ? outside_vlk : outside_plm_vlk);
}
constexpr SectionRow aoip_stream_port_row(int32_t id, const char* key, ExistsFn exists) {
    return only(width(marked<kResetIndividually | kKeptInPartialSaves>(
                          posts(item(RowClass::String, id, key, "AES67 IP-style-port",
                                     {"Port (239.69.*:5004)|239.69.%s:5004"}, text(7)),
                                kPostEnabledFollowsShown)),
                      50),
                exists);
}
// The jitter allowance: the item holds seconds (shown in milliseconds), the I/O record
// milliseconds. Pass 4 converts once; pass 5 takes the record's value back only when it is not
// the item's own, so that the conversion never marks an unchanged item.
template <int Input>
void aoip_jitter(ParSet& set, Param& item, int mode, int number) {
    marks<kDisplayScaleMs>(set, item, mode, number);
    Common* c = set.GetEngine();
    auto* seconds = dynamic_cast<PFloat*>(&item);
    // The hook comes in the declaring walk too, for the mark above; the exchange below needs the
    // record and is skipped without it.
    if (!c || !c->ioSettings || !seconds) return;
    std::atomic<float>& ms = c->ioSettings->aoip[Input].maxJitterMs;
    // Store and comparison use the same product, so after a store of 0.004 s the record holds
    // exactly what the next load computes, and the item is left alone. Comparing in seconds
    // instead could differ in the last bit and mark the item as changed in each pass.
    const float held = static_cast<float>(get_current_float_value(seconds)) * 1000.0f;
    if (mode == kWalkStore) {
        ms.store(held, std::memory_order_relaxed);
    } else if (mode == kWalkLoad) {
        const float engine = ms.load(std::memory_order_relaxed);
        if (engine != held) seconds->SetValue(engine / 1000.0f);
    }
}
// Passes 1 and 3, after input 1's jitter allowance: the stream selector's options follow the
// announced streams of the family that input 1's AES67 kind takes its streams from: the session
// announcements (SAP, the Ravenna family, whose numbers are the last two octets of their
// addresses) for the generic plan, the Pavolen and the Dante family's own for theirs; none for
// another choice. The table is rebuilt whenever the listener's list changed (a stream came, went
// or turned stale) or the kind did; pass 3 runs with every frame of the window and every web
// request, so the list follows the announcements while nothing else changes. The listener keeps
// its list under its own lock; the options are what its listing returns.
constexpr int kMaxStreamOptions = 1024;
// The same index is used for the listener's thread, so moving the window thread to other
// processors in the settings moves the listener along.
constexpr int kGuiAffinity = 21;  // the GUI thread's entry of the engine's affinity table
void stream_options_refresh(ParSet& set) {
    StreamAnnouncementListener* listener = set.announcementListener;
    // The selector is missing in VLK mode, where its row is filtered out. The refresh then ends
    // here and notes nothing.
    auto* devices = dynamic_cast<PEnum*>(set.GetParam(PARAM_Input1_Pavolen_PavolenDevices));
    if (!listener || !devices) return;
    // The listener's thread runs where the program's window thread may (its CPU setting).
    if (Common* c = set.GetEngine(); c && c->affinityMain) listener->SetAffinity(c->affinityMain[kGuiAffinity].setting);
    // The counter is read before the list. If a stream comes while the list is being copied, the
    // noted count is already out of date and the next call builds the table again; read
    // afterwards, the counter could hide that stream.
    const int32_t updates = listener->UpdateCounter();
    const int32_t kind = io_aes67_kind(device_value(set, NOSAVEPARAM_INPUT1_Device));
    // Nothing to do while both are as noted, which keeps the frequent calls of pass 3 cheap. The
    // kind is compared as well, because another input device can want another family without any
    // new announcement.
    if (updates == set.announcedStreamCount && kind == set.announcedStreamKind) return;
    set.announcedStreamCount = updates;
    // The listener's family numbers: 1 Pavolen, 2 Dante, 3 the session announcements.
    const int family = kind == 0 ? 3 : (kind == 1 || kind == 2) ? kind : 0;
    std::vector<StreamEntry> streams;
    int n = 0;
    // Family 0 stands for a device without announced streams. The table then becomes empty and
    // does not keep the streams of the previous choice.
    if (family != 0) {
        streams.resize(kMaxStreamOptions);
        // The count is limited on both sides, so neither a negative result nor one above the
        // buffer's size reaches the loop or the option list.
        n = std::clamp(listener->ListStreams(streams.data(), kMaxStreamOptions, family), 0, kMaxStreamOptions);
    }
    std::vector<EnumOption> options;
    options.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const StreamEntry& e = streams[static_cast<size_t>(i)];
        // snprintf cuts a long stream name so that each text fits 39 characters and its
        // terminator. Both texts start with the number, which aoip_device reads back from the
        // caption, so a cut at the end does not affect the channel.
        char name[40], label[40];
        std::snprintf(name, sizeof name, "%d: %s", e.number, e.name);
        std::snprintf(label, sizeof label, "%d %s%s", e.number, e.name, e.stale ? " (offline?)" : "");
        // Valued by the stream's number, which the channel item holds and hands back to the
        // selector, so that the selector shows the stream the channel chose.
        options.emplace_back(e.number, name, label);
    }
    // The selector holds the new table before the old one goes.
    devices->SetOptionList(options.data(), n);
    // The swap moves the old table into options, which is freed on return, after the selector has
    // been given the new one. The pointer passed above stays valid, because swapping two vectors
    // does not move their elements.
    set.streamOptions.swap(options);
    // Noted at the end, beside the count above; the next call compares both.
    set.announcedStreamKind = kind;
}
// Declared ahead because aoip_jitter_row names it before its definition.
void input1_jitter(ParSet& set, Param& item, int mode, int number);

template <int Input>
constexpr SectionRow aoip_jitter_row(int32_t id, const char* key, ExistsFn exists) {
    // Input 1's hook also runs in the change and visibility passes, since it refreshes the stream
    // list there; input 2's has work in the declaration, store and load passes alone. The start
    // value converts the factory's milliseconds to the item's seconds, and the range of 0.001 to 1
    // s reads as 1 to 1000 ms.
    return only(width(hooked(posts(constant(item(RowClass::Float, id, key, "AES67 Max jitter",
                                                 {"Maximum jitter|%.1f ms"}, float_range(0.001, 1, 4, 10)),
                                            IoSettings::kFactoryMaxJitterMs / 1000.0),
                                   kPostEnabledFollowsShown),
                             Input == 0 ? input1_jitter : aoip_jitter<Input>,
                             kDeclareOnly | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad) |
                                 (Input == 0 ? walk_mode_bit(kWalkChanges) | walk_mode_bit(kWalkVisibility) : 0u)),
                      50),
                exists);
}

void input1_jitter(ParSet& set, Param& item, int mode, int number) {
    aoip_jitter<0>(set, item, mode, number);
    // aoip_jitter does nothing in these two passes, so a refresh does not touch the allowance, and
    // a store or load of the allowance does not rebuild the list.
    if (mode == kWalkChanges || mode == kWalkVisibility) stream_options_refresh(set);
}

// A route's buffer restart limits (fractions of the nominal filling).
constexpr SectionRow restart_below(int32_t id, const char* key, double highest, ExistsFn exists) {
    // The start value 0.25 reads 25 %. The highest setting is the caller's: 0.75 for the HD output
    // and 1, the nominal filling, for the FM output.
    return only(posts(constant(item(RowClass::Float, id, key, "Auto-restart if below",
                                    {"Restart if buffer filling gets below|%.0f%%", "Restart below|%.0f%%",
                                     "Below|%.0f%%"},
                                    float_range(0, highest, 0, 10, 100)),
                               0.25),
                      kPostEnabledFollowsShown),
                exists);
}
constexpr SectionRow restart_above(int32_t id, const char* key, double lowest, ExistsFn exists) {
    // Counterpart of restart_below: it starts at 1.75, which reads 175 %, and goes up to twice the
    // nominal filling. The lower limit is 1.25 or 1, so the two thresholds can meet at the nominal
    // filling but not cross.
    return only(posts(constant(item(RowClass::Float, id, key, "Auto-restart if above",
                                    {"Restart if buffer filling gets above|%.0f%%", "Restart above|%.0f%%",
                                     "Above|%.0f%%"},
                                    float_range(lowest, 2, 0, 10, 100)),
                               1.75),
                      kPostEnabledFollowsShown),
                exists);
}
// A route's sound-card block size workaround: whether it overrules the default, and the size.
// A route's block-size choice for a sound card (Route its I/O index): the overrule mode and the
// block size, which the sound route takes when it opens the card (in the route's own record).
template <int Route, bool Size>
void block_size_choice(ParSet& set, Param& item, int mode, int) {
    IoSettings* io = route_io(set);
    // The other walks have nothing to exchange. The declaring one is among them: the items start
    // from their rows and not from the record.
    if (!io || (mode != kWalkStore && mode != kWalkLoad)) return;
    // Size chooses the field at compile time and Route the slot: 0 for the FM output, 2 for input
    // 1 and 4 for the HD output.
    std::atomic<int32_t>& field = Size ? io->status.blocksizeSamples[Route] : io->status.overruleBlocksize[Route];
    const int64_t current = get_current_int_value(&item);
    if (mode == kWalkStore) {
        field.store(static_cast<int32_t>(current), std::memory_order_relaxed);
        return;
    }
    const int32_t v = field.load(std::memory_order_relaxed);
    // Equal values end the load here, so an unchanged item is not set again in each pass.
    if (v == current) return;
    if (auto* e = dynamic_cast<PEnum*>(&item)) e->SetValue(v);
    // One of the two casts succeeds, since the overrule item is an enumeration and the size an
    // integer. A size outside the item's range is brought to the nearest limit, so 100 becomes
    // 160. The record keeps its own number until the next store.
    if (auto* n = dynamic_cast<PInt*>(&item)) n->SetValue(std::clamp<int64_t>(v, n->GetMinimum(), n->GetMaximum()));
}
template <int Route>
constexpr SectionRow overrule_block_size(int32_t id, const char* key) {
    // The template argument false picks the overrule field in block_size_choice; block_size passes
    // true for the size. The route has to be the same for both rows of a pair.
    return width(hooked(posts(item(RowClass::Enum, id, key, "Overrule block size", {"Overrule I/O block size|%s"},
                                   enum_list(kBlockSizeOverrule, 64)),
                              kPostEnabledFollowsShown),
                        block_size_choice<Route, false>),
                 50);
}
template <int Route>
constexpr SectionRow block_size(int32_t id, const char* key) {
    // The row starts at 1024 samples. Its range of 160 to 48000 is also what block_size_choice
    // limits a loaded value to.
    return width(hooked(posts(constant(item(RowClass::Int, id, key, "Block size",
                                            {"Block size (@44/48)|%d", "Block size|%d"}, int_range(160, 48000, 64000)),
                                       1024),
                              kPostEnabledFollowsShown),
                        block_size_choice<Route, true>),
                 50);
}

double follower_mode(Common& c, int) { return c.ioSettings ? c.ioSettings->inputFollower.follow_mode : 0; }

// Rows are declared and walked in this order, and several depend on it: a resampler display looks
// up its adjustment when it is made, a second wave display its first, the discovery statement sits
// on the third switch, and the last row of a synchronisation block raises the turbo. Keep these
// orders when rows are added or moved.
constexpr SectionRow kIoRowsDeclared[] = {
    // I/O root and sound cards.
    page(ID_SUBLEVEL_IO, 0, "I/O", {"I/O"}),
    heading(OUTPUT_FM_RDS_BOTH_2, "RDS"),
    in_section(heading(ID_OPEN_SC_MANAGEMENT, "Miscellaneous"), &kInputSection),
    page(ID_SUBLEVEL_SOUNDCARDS, 1, "Sound cards", {"Sound cards"}),
    heading(ID_OPEN_SOUNDCARDS_INPUT_AND_OUTPUT, "I/O"),
    heading(ID_OPEN_SOUNDCARDS, "Sound cards"),
    heading(ID_OPEN_SOUNDCARDS_ASIO, "ASIO"),
    heading(ID_OPEN_SC_INPUTS, "Inputs"),
    heading(ID_OPEN_SC_DISPLAY_SYNC, "Display synchronization"),
    hooked(item(RowClass::Enum, PARAM_DISPLAY_SYNC, "ScSync", "Synchronize display with",
                {"Synchronize display with|%s"}, enum_list(kDisplaySync, 10)),
           display_sync_options, kDeclareOnly),
    heading(ID_SOUND_CARDS_RESTART, "Restart sound cards"),
    row_of(RowClass::Button, PARAM_SOUND_CARDS_RESTART, "Restart sound cards|").action(&Model::RestartSoundCards),
    heading(ID_OPEN_SC_OUTPUTS, "Outputs"),

    // Sample rate.
    page(ID_SUBLEVEL_SOUNDCARDS_GENERIC, 2, nullptr, {"Sample rate"}),
    heading(ID_OPEN_SCFREQ, "General"),
    only(hooked(posts(constant(item(RowClass::Enum, PARAM_INPUT_SampleRate, "ScInSamp", "Sample rate",
                                    {"Sample rate|%s"}, enum_list(kSampleRates, 384000)),
                               48000),
                      kPostEnabledFollowsShown),
                input_sample_rate, walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad)),
         outside_vlk),
    hooked(posts(item(RowClass::TextDisplay, PARAM_INPUT_SampleRate_display, nullptr, nullptr,
                      {"External sample rate|%s"}, text(32)),
                 kPostEnabledFollowsShown),
           sample_rate_display),
    bound(boolean(PARAM_SoundCardBuffer_Redundancy, "ScRedund", "Redundant buffer protection",
                  {"Try to mask buffer underruns (clicking)|%s"}),
          [](Common& c) -> void* { return &c.engineSettings.soundCardBufferRedundancy; }),

    // Input 1.
    in_section(page(ID_SUBLEVEL_SOUNDCARDS_INPUT, 2, "Sound card - Input", {"Input"}), &kInputSection),
    heading(ID_OPEN_INPUTSOUNDCARD_DEVICE_TOP, "Input"),
    heading(ID_OPEN_INPUTSOUNDCARD, "Input"),
    as_row(device(NOSAVEPARAM_INPUT1_Device, "ScInDevi", "Main input|%s", true), [](SectionRow& r) {
        // device has already set a hook that just marks the item. input1_device replaces it and
        // sets the same mark itself, and the modes are widened so that it sees changes in the
        // later passes.
        r.hook = input1_device;
        r.hookModes = kDeclareAndAllPasses;
    }),
    heading(ID_OPEN_INPUT_PA_BLOCKSIZE, "Sound card driver issues workaround, use only if you get constant glitches"),
    heading(ID_OPEN_INPUT_MORE0, "Input sound card"),
    heading(ID_OPEN_INPUT_MORE, "More input sound card settings"),
    heading(ID_OPEN_INPUT_LEVELS, "Levels"),
    heading(ID_OPEN_INPUT_TILT, "Tilt correction"),
    overrule_block_size<2>(PARAM_INPUT1_Overrule_default_blocksize, "ScInOvBO"),
    block_size<2>(PARAM_INPUT1_Blocksize_samples, "ScInOvBS"),
    jack_port<NOSAVEPARAM_INPUT1_Device, 2, 0>(PARAM_INPUT1_JackL, "ScInJac1", "Jack ID 1"),
    as_row(jack_port<NOSAVEPARAM_INPUT1_Device, 2, 1>(PARAM_INPUT1_JackR, "ScInJac2", "Jack ID 2"),
           [](SectionRow& r) { r.labels[0] = "Right|%s"; }),
    buffer_usage(ID_Sc_Input, "Input buffer usage|%.1f %%", 2),
    only(heading(ID_OPEN_INPUTSOUNDCARD_PAVOLEN, "AES67"), outside_vlk),
    only(marked<kResetIndividually>(posts(io_field(read_from(item(RowClass::Dec, PARAM_Input1_Pavolen_SubIP, "PVI1SubR",
                                                                  "AES67 Subrange", {"Subrange|%d"}, digits(3)),
                                                             [](Common& c,
                                                                 int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->aoip[0].multicastSubrange) : (192); }),
                                                   io_settings_record::field<&IoSettings::aoip, 0,
                                                   &IoSettings::Aoip::multicastSubrange>, FieldWidth::Int32),
                                          kPostEnabledFollowsShown)),
         outside_vlk),
    only(hooked(posts(item(RowClass::Enum, PARAM_Input1_Pavolen_NIC, "PVI1Nic", "AES67 NIC", {"NIC|%s"},
                           enum_list(0, 1024, true)),
                      kPostEnabledFollowsShown),
                input1_network_interface),
         outside_vlk),
    only(heading(ID_OPEN_AES67_DISCOVERY_SETTINGS, "AES67 discovery"), outside_vlk),
    only(width(io_field(read_from(boolean(PARAM_Input1_Pavolen_Discovery_Enabled, "PVI1DisP",
                                          "Discover Pavolen devices on the network", {"Enable Pavolen discovery|%s"}),
                                  [](Common& c,
                                      int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->pavolenDiscovery) : (1); }),
                        io_settings_record::field<&IoSettings::pavolenDiscovery>),
               50),
         outside_vlk),
    only(width(io_field(read_from(boolean(PARAM_Input1_Dante_Discovery_Enabled, "PVI1DisD",
                                          "Discover Dante devices on the network", {"Enable Dante discovery|%s"}),
                                  [](Common& c,
                                      int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->danteDiscovery) : (0); }),
                        io_settings_record::field<&IoSettings::danteDiscovery>),
               50),
         outside_vlk),
    only(width(hooked(io_field(read_from(boolean(PARAM_Input1_Ravenna_Discovery_Enabled, "PVI1DisR",
                                                 "Discover Ravenna devices on the network",
                                                 {"Enable Ravenna discovery|%s"}),
                                         [](Common& c,
                                             int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->ravennaDiscovery) : (1); }),
                               io_settings_record::field<&IoSettings::ravennaDiscovery>),
                      discovery_switches),
               50),
         outside_vlk),
    aoip_device_row<NOSAVEPARAM_INPUT1_Device, PARAM_Input1_Pavolen_PavolenDevices, PARAM_Input1_Pavolen_Port>(
        "PVI1Dev", 50),
    aoip_channel_row<PARAM_Input1_Pavolen_Port, PARAM_Input1_Pavolen_PavolenDevices>("PVI1Port", 0),
    aoip_stream_port_row(PARAM_Input1_Dante_Port, "DaI1Port", outside_vlk),
    aoip_jitter_row<0>(PARAM_Input1_Pavolen_MaxDelay, "PV1MDel", outside_vlk),
    heading(ID_OPEN_INPUTSOUNDCARD_GAIN, "Low input level correction"),
    width(bound(item(RowClass::FloatDb, PARAM_INPUT1_Gain, "ScInGain", "Gain", {"Gain|%+.1f dB"},
                     db_range(1, 40, 1, 100)),
                [](Common& c) -> void* { return &c.planSettings.input1Gain; }),
          60),
    width(bound(item(RowClass::FloatDb, PARAM_INPUT1_Gain_Balance, "ScInGaiB", "Balance", {"Balance|%+.2f dB"},
                     db_range(0.71, 1.41, 2, 100)),
                [](Common& c) -> void* { return &c.planSettings.input1Balance; }),
          40),
    item(RowClass::Enum, PARAM_TRIPLEAUDIO_select_different_channels, "TripleCh", "Channel selection",
         {"Channel selection|%s"}, enum_list(kChannelSelections, 1024)),
    only(heading(ID_OPEN_SCFM_SYNC, "Synchronize input to output sound cards"), outside_plm_vlk),
    only(width(read_from(item(RowClass::Enum, PARAM_sample_rate_follow_enabled, "ScFmFoOn",
                              "Synchronize to output enabled", {"Synchronize to output|%s", "Sync output|%s"},
                              enum_list(kFollowModes, 64)),
                         follower_mode),
               50),
         outside_plm_vlk),
    hooked(heading(ID_ADVANCED_SYNC_INPUT_TO_OUTPUTS, "Advanced synchronisation settings"),
           enabled_while_following<PARAM_sample_rate_follow_enabled>),
    width(hooked(read_from(item(RowClass::Float, PARAM_sample_rate_follow_speed, "ScFmFoSp",
                                "Synchronize to output - Relative adjustment", {"Relative adjust|%.2f %%"},
                                float_range(0, 1, 2, 1, 100)),
                           [](Common& c,
                               int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->inputFollower.adjust_speed) : (0.005); }),
                 enabled_while_following<PARAM_sample_rate_follow_enabled>),
          50),
    row_of(RowClass::Built, PARAM_resample_view, "|").make(make_resample<-1, PARAM_sample_rate_follow_speed, false>)
        .web(50)
        .hook(resample_view_statement<PARAM_sample_rate_follow_enabled, PARAM_sample_rate_follow_speed, -1>, kDeclareAndAllPasses),
    width(hooked(read_from(item(RowClass::Int, PARAM_sample_rate_follow_resample_quality, "ScFmFoQu",
                                "Synchronize to output - Quality", {"Resampling quality|%d"}, int_range(4, 32, 256)),
                           [](Common& c,
                               int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->inputFollower.quality) : (16); }),
                 input1_turbo_from_speed),
          50),
    heading(ID_OPEN_INPUTSOUNDCARDTILT, "Input tilt"),
    bound(boolean(PARAM_inputtilt_on, "ScInTiEn", "Tilt correction - Enabled", {"Tilt correction enabled|%s"}),
          [](Common& c) -> void* { return &c.entry.inputTiltOn; }, FieldWidth::AtomicByte),
    hooked(item_row(RowClass::Tilt, PARAM_inputtilt_rc, "ScInRc", "Tilt correction - RC", "Lows tilt correction (RC)|%s")
            .decimals(6).range(0, 5, 50).second([](Common& c) -> void* { return c.tiltInput1; }).value(Tilt::kOff),
           tilt_bound<0, kTiltRc, rc_changed<PARAM_inputtilt_rc, PARAM_inputtilt_rc2>>),
    width(hooked(constant(item(RowClass::Bool, PARAM_inputtilt_rc2_link_to_rc, "ScInRcCp",
                               "Tilt correction - Use RC value for RC2",
                               {"Second tilt correction different from first|%s", "RC2 different from RC|%s",
                                "RC2 != RC|%s"},
                               {.style = 0, .flag = true}),
                          1),
                 tilt_bound<0, kTiltLink,
                            second_tilt_enabled<PARAM_inputtilt_on, PARAM_inputtilt_rc2_link_to_rc,
                            PARAM_inputtilt_rc2>>),
          50),
    width(hooked(item_row(RowClass::Tilt, PARAM_inputtilt_rc2, "ScInRc2", "Tilt correction - RC 2", "Override second lows tilt correction stage|%s")
            .decimals(6).range(0, 5, 50).second([](Common& c) -> void* { return c.tiltInput1; }).value(5.0),
                 tilt_bound<0, kTiltRc2, rc2_enabled<PARAM_inputtilt_on, PARAM_inputtilt_rc2_link_to_rc,
                 PARAM_inputtilt_rc2>>),
          50),
    width(hooked(posts(constant(item(RowClass::Float, PARAM_inputtilt_fadespeed, "ScInFade",
                                     "Tilt correction - Fade speed", {"Fade speed|%.0f%%"},
                                     float_range(0, 1, 0, 10, 100)),
                                0.5),
                       kPostEnabledFollowsShown),
                 tilt_bound<0, kTiltFade, marks<kResetIndividually>>),
          50),
    heading(ID_OPEN_INPUTSOUNDCARDTILT2, "Input & detilted input"),
    wave(INPUT_WAVE2, history_ring<&History::input1Wave>, "ScInTilt", "Tilt correction - waveform display", -1, 300),
    wave(INPUT_WAVE_DETILTED, history_ring<&History::input1Detilted>, nullptr, nullptr, INPUT_WAVE2, 300),

    // Input 2 (not in PLM mode).
    only(in_section(page(ID_SUBLEVEL_SOUNDCARDS_SCAINPUT, 2, "Sound card - Input 2", {"Input #2"}), &kInput2Section),
         outside_plm),
    only(heading(ID_OPEN_SCA, "Input #2"), outside_plm),
    only(bound(boolean(PARAM_INPUT2_Enabled, "ScI2Enab", "Enabled", {"Input 2|%s"}, 1),
               [](Common& c) -> void* { return &c.engineSettings.input2Enabled; }),
         outside_plm),
    only(device(NOSAVEPARAM_INPUT2_Device, "ScI2Devi", "Input 2|%s", true), outside_plm),
    only(jack_port<NOSAVEPARAM_INPUT2_Device, 3, 0>(PARAM_INPUT2_JackL, "ScI2Jac1", "Jack ID 1"), outside_plm),
    only(as_row(jack_port<NOSAVEPARAM_INPUT2_Device, 3, 1>(PARAM_INPUT2_JackR, "ScI2Jac2", "Jack ID 2"),
                [](SectionRow& r) { r.labels[0] = "Right|%s"; }),
         outside_plm),
    only(buffer_usage(ID_Sc_Input2, "Input 2 buffer usage|%.1f %%", 3), outside_plm),
    only(heading(ID_OPEN_SCA_NONSCA, "Input #2 usage"), outside_plm),
    only(bound(boolean(PARAM_INPUT2_MODE_ZIVO, "ScI2ZIVO", "Use secondary input for The ZIVO",
                       {"Use for The ZIVO|%s", "The ZIVO|%s"}),
               [](Common& c) -> void* { return &c.planSettings.input2ModeZivo; }, FieldWidth::Int32),
         outside_plm),
    only(bound(as_row(boolean(PARAM_INPUT2_ExternalRDS, "ScI2ERDS", "Use secondary input for external RDS input",
                              {"Use SCA Input as external RDS input|%s", "External RDS input|%s", "External RDS|%s"}),
                      [](SectionRow& r) { r.altName = "Use SCA Input as external RDS input"; }),
               [](Common& c) -> void* { return &c.engineSettings.input2ExternalRds; }),
         outside_plm),
    only(bound(as_row(boolean(PARAM_INPUT2_AddToInput1, "ScI2Add1", "Use secondary input as backup",
                              {"No SCA, add this sound card input to normal Input|%s",
                               "Add this sound card input to normal Input|%s"}),
                      [](SectionRow& r) { r.altName = "Add to normal Input"; }),
               [](Common& c) -> void* { return &c.engineSettings.input2AddToInput1; }),
         outside_plm),
    only(hooked(boolean(PARAM_INPUT2_AddToInput1_AsBackup, "ScI2AdBK", "Add to normal Input - Backup",
                        {"Use as Backup Input|%s", "Backup Input|%s"}),
                input2_mode),
         outside_plm),
    only(hooked(posts(bound(item(RowClass::Enum, PARAM_INPUT2_Mode, nullptr, "Input 2 Mode", {"Use for|%s"},
                                 enum_list(kInput2Modes, 128)),
                            [](Common& c) -> void* { return &c.planSettings.input2Mode; }),
                      kPostEnabledFollowsShown),
                input2_mode_to_switches, walk_mode_bit(kWalkStore)),
         outside_plm),
    only(marked<kResetIndividually>(posts(constant(item(RowClass::FloatDb, PARAM_INPUT2_AddToInput1_AsBackup_Level,
                                                        "ScI2AdBL", "Add to normal Input - Backup - Threshold level",
                                                        {"Threshold level|%+.1f dB (%.1f%%)"}, db_range(0, 1, 1, 1)),
                                                   0.01),
                                          kPostEnabledFollowsShown)),
         outside_plm),
    only(marked<kResetIndividually>(posts(constant(item(RowClass::Float, PARAM_INPUT2_AddToInput1_AsBackup_Time,
                                                        "ScI2AdBT", "Add to normal Input - Backup - Threshold time",
                                                        {"Minimum silence|%.1f sec", "Silence|%.1f sec"},
                                                        float_range(0, 120, 1, 600)),
                                                   10),
                                          kPostEnabledFollowsShown)),
         outside_plm),
    only(heading(ID_OPEN_INPUTSOUNDCARD_GAIN2, "Low input level correction"), outside_plm),
    only(heading(ID_OPEN_INPUT2SOUNDCARD_PAVOLEN, "AES67"), outside_plm_vlk),
    only(marked<kResetIndividually>(posts(io_field(read_from(item(RowClass::Dec, PARAM_Input2_Pavolen_SubIP, "P2I1SubR",
                                                                  "AES67 Subrange", {"Subrange|%d"}, digits(3)),
                                                             [](Common& c,
                                                                 int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->aoip[1].multicastSubrange) : (192); }),
                                                   io_settings_record::field<&IoSettings::aoip, 1,
                                                   &IoSettings::Aoip::multicastSubrange>, FieldWidth::Int32),
                                          kPostEnabledFollowsShown)),
         outside_plm_vlk),
    only(hooked(posts(item(RowClass::Enum, PARAM_Input2_Pavolen_NIC, "P2I1Nic", "AES67 NIC", {"NIC|%s"},
                           enum_list(0, 1024, true)),
                      kPostEnabledFollowsShown),
                network_interface_list, kDeclareOnly),
         outside_plm_vlk),
    aoip_device_row<NOSAVEPARAM_INPUT2_Device, PARAM_Input2_Pavolen_PavolenDevices, PARAM_Input2_Pavolen_Port>(
        "P2I1Dev", -1),
    aoip_channel_row<PARAM_Input2_Pavolen_Port, PARAM_Input2_Pavolen_PavolenDevices>("P2I1Port", 1),
    aoip_stream_port_row(PARAM_Input2_Dante_Port, "D2I1Port", outside_plm_vlk),
    aoip_jitter_row<1>(PARAM_Input2_Pavolen_MaxDelay, "P21MDel", outside_plm_vlk),
    only(constant(item(RowClass::FloatDb, PARAM_INPUT2_Gain, "ScInGai2", "Gain", {"Gain|%+.2f dB"},
                       db_range(1, 40, 2, 100)),
                  1),
         outside_plm),
    only(heading(ID_OPEN_SCFM2_SYNC, "Synchronize input 2 to output sound cards"), outside_plm),
    only(width(item(RowClass::Enum, PARAM_input2_sample_rate_follow_enabled, "ScFmF2On",
                    "Synchronize to output enabled", {"Synchronize to output|%s", "Sync output|%s"},
                    enum_list(kFollowModes, 64)),
               50),
         outside_plm),
    only(hooked(heading(ID_INPUT2_ADVANCED_SYNC_INPUT_TO_OUTPUTS, "Advanced synchronisation settings"),
                enabled_while_following<PARAM_input2_sample_rate_follow_enabled>),
         outside_plm),
    only(width(hooked(constant(item(RowClass::Float, PARAM_input2_sample_rate_follow_speed, "ScFmF2Sp",
                                    "Synchronize to output - Relative adjustment", {"Relative adjust|%.2f %%"},
                                    float_range(0, 1, 2, 1, 100)),
                               0.005),
                      enabled_while_following<PARAM_input2_sample_rate_follow_enabled>),
               50),
         outside_plm),
    only(row_of(RowClass::Built, PARAM_input2_resample_view, "|")
            .make(make_resample<-1, PARAM_input2_sample_rate_follow_speed, false>).web(50)
            .hook(resample_view_statement<PARAM_input2_sample_rate_follow_enabled, PARAM_input2_sample_rate_follow_speed, -1>, kDeclareAndAllPasses),
         outside_plm),
    only(width(hooked(constant(item(RowClass::Int, PARAM_input2_sample_rate_follow_resample_quality, "ScFmF2Qu",
                                    "Synchronize to output - Quality", {"Resampling quality|%d"},
                                    int_range(4, 32, 256)),
                               16),
                      enabled_while_following<PARAM_input2_sample_rate_follow_enabled>),
               50),
         outside_plm),
    only(heading(ID_OPEN_INPUTSOUNDCARDTILT_2, "Input 2 tilt"), outside_plm),
    only(posts(bound(boolean(PARAM_inputtilt2_on, "ScI2TiEn", "Tilt correction - Enabled", {"Correction enabled|%s"}),
                     [](Common& c) -> void* { return &c.entry.input2TiltOn; }, FieldWidth::AtomicByte),
               kPostDisabled),
         outside_plm),
    only(hooked(posts(item_row(RowClass::Tilt, PARAM_inputtilt2_rc, "ScI2Rc", "Tilt correction - RC", "RC|%s")
            .decimals(6).range(0, 5, 50).second([](Common& c) -> void* { return c.tiltInput2; }).value(Tilt::kOff),
                      kPostDisabled),
                tilt_bound<1, kTiltRc, marks<kResetIndividually>>),
         outside_plm),
    only(heading(ID_OPEN_INPUT2SOUNDCARDTILT2, "Input & detilted input"), outside_plm),
    only(wave(INPUT2_WAVE2, history_ring<&History::input2Wave>, "ScI2Tilt", "Tilt correction - waveform display", -1, 300),
        outside_plm),
    only(wave(INPUT2_WAVE_DETILTED, history_ring<&History::input2Detilted>, nullptr, nullptr, INPUT2_WAVE2, 300),
        outside_plm),

    // HD output (not in PLM mode).
    only(in_section(page(ID_SUBLEVEL_SOUNDCARDS_NORMAL, 2, "Sound card - HD output", {"HD Output", "HD Out"}),
                    &kNormalSection),
         outside_plm),
    only(heading(ID_OPEN_NORMALSOUNDCARD, "Normal"), outside_plm),
    only(bound(boolean(PARAM_NORMALOUTPUT_Enabled, "ScNoEnab", "Enabled", {"HD output|%s", "HD out|%s"}, 1),
               [](Common& c) -> void* { return &c.engineSettings.normalOutputEnabled; }),
         outside_plm),
    only(device(NOSAVEPARAM_NORMALOUTPUT_Device, "ScNoDevi", "HD output|%s", false), outside_plm),
    only(heading(ID_OPEN_NORMAL_OUTPUT_PA_BLOCKSIZE,
                 "Sound card driver issues workaround, use only if you get constant glitches"),
         outside_plm),
    only(heading(ID_OPEN_NORMAL_OUTPUT_MORE, "More HD Output settings"), outside_plm),
    only(overrule_block_size<4>(PARAM_NORMALOUTPUT_Overrule_default_blocksize, "ScNoOvBO"), outside_plm),
    only(block_size<4>(PARAM_NORMALOUTPUT_Blocksize_samples, "ScNoOvBS"), outside_plm),
    only(jack_port<NOSAVEPARAM_NORMALOUTPUT_Device, 4, 0>(PARAM_OUTPUT_NORMAL_JackL, "ScNoDev1", "Jack ID 1"),
         outside_plm),
    only(as_row(jack_port<NOSAVEPARAM_NORMALOUTPUT_Device, 4, 1>(PARAM_OUTPUT_NORMAL_JackR, "ScNoDev2", "Jack ID 2"),
                [](SectionRow& r) { r.labels[0] = "Right|%s"; }),
         outside_plm),
    only(posts(item(RowClass::TextDisplay, NOSAVEPARAM_DSO_SeparateProcessing, nullptr, nullptr,
                    {"Separate processing paths active for FM and non-FM|"}, text(0)),
               kPostEnabledFollowsShown),
         outside_plm),
    only(hooked(posts(bound(item(RowClass::Enum, PARAM_DSO_HostOutput, "ScFmWina", "Signal selection",
                                 {"Signal selection|%s", "Normal/Stream signal|%s"}, enum_list(kHostOutputs, 10)),
                            [](Common& c) -> void* { return &c.planSettings.dsoHostOutput; }),
                      kPostEnabledFollowsShown),
                routing_requested, kDeclareOnly),
         outside_plm_vlk),
    only(bound(item(RowClass::FloatDb, PARAM_NORMALOUTPUT_Volume, "ScNoVol", "Volume",
                    {"Volume|%+.2f dB (%.1f%%)"}, db_range(0, 1, 2, 1)),
               [](Common& c) -> void* { return &c.collect.routes[2].gain; }, FieldWidth::AtomicFloat),
         outside_plm),
    only(marked<kDisplayScaleMs | kFineSteps>(bound(item(RowClass::Float, PARAM_NORMALOUTPUT_BufferSize, "ScNoBuff", "Buffer size",
                                            {"Buffer size / Diversity Delay|%.1f ms", "Buffer size / Diversity|%.1f ms",
                                             "Buffer size|%.1f ms"},
                                            float_range(0, 12.5, 4, 100)),
                                       [](Common& c) -> void* { return &c.planSettings.normalOutputBufferSize; })),
         outside_plm),
    only(buffer_usage(ID_Sc_Normal, "Web/HD output buffer usage|%.1f %%", 4), outside_plm),
    only(heading(ID_OPEN_NORMALSOUNDCARD_RESTART, "Restart on buffer issues"), outside_plm),
    only(boolean(PARAM_NORMALOUTPUT_AutoRestart, "ScNoAuto", "Auto-restart",
                 {"Auto-restart on buffer issues|%s", "Restart|%s"}),
         outside_plm),
    restart_below(PARAM_NORMALOUTPUT_AutoRestart_Below, "ScNoAuBe", 0.75, outside_plm),
    restart_above(PARAM_NORMALOUTPUT_AutoRestart_Above, "ScNoAuAb", 1.25, outside_plm),
    only(heading(ID_OPEN_SCFM_SYNC2_NORMAL, "Synchronize HD output to FM output"), outside_plm_vlk),
    only(as_row(item(RowClass::Enum, PARAM_sample_rate_follow_enabled2_NORMAL, "ScFmFoN2", "Synchronize to FM output",
                     {"Synchronize to FM or input|%s", "Sync|%s"}, enum_list(kFollowModes, 64)),
                [](SectionRow& r) { r.altName = "FM transmitter synchronization enabled"; }),
         outside_plm_vlk),
    only(hooked(heading(ID_ADVANCED_SYNC_NO_TO_OTHER_IO, "Advanced synchronisation settings"),
                enabled_while_following<PARAM_sample_rate_follow_enabled2_NORMAL>),
         outside_plm_vlk),
    only(hooked(constant(item(RowClass::Float, PARAM_sample_rate_follow_speed_NORMAL, "ScFmFoSN",
                              "Synchronize via FM sample rate - Relative adjustment", {"Relative adjust|%.2f %%"},
                              float_range(0, 1, 2, 1, 100)),
                         0.005),
                enabled_while_following<PARAM_sample_rate_follow_enabled2_NORMAL>),
         outside_plm_vlk),
    only(width(hooked(constant(item(RowClass::Float, PARAM_sample_rate_follow_maxchange_NORMAL, "ScFmFoMN",
                                    "Synchronize via FM sample rate - Maximum sample rate change",
                                    {"Max dynamic adjustment|%.2f %%", "Max dyn adjust|%.2f %%", "Max dynamic|%.2f %%"},
                                    float_range(0, 1, 2, 1, 100)),
                               0.01),
                      enabled_while_following<PARAM_sample_rate_follow_enabled2_NORMAL>),
               50),
         outside_plm_vlk),
    only(width(hooked(constant(item(RowClass::Float, PARAM_sample_rate_follow_maxchange_NORMAL_CONST, "ScFmFMNC",
                                    "Synchronize via FM sample rate - Maximum const sample rate change",
                                    {"Max const adjustment|%.2f %%", "Max const adjust|%.2f %%", "Max const|%.2f %%"},
                                    float_range(0, 1, 2, 1, 100)),
                               0.001),
                      enabled_while_following<PARAM_sample_rate_follow_enabled2_NORMAL>),
               50),
         outside_plm_vlk),
    only(width(hooked(constant(item(RowClass::Float, PARAM_sample_rate_follow_turbo_NORMAL, "ScFmFoTN",
                                    "Synchronize via FM sample rate - Turbo",
                                    {"Turbo (when opening device)|%.2f %%", "When opening device|%.2f %%",
                                     "Turbo|%.2f %%"},
                                    float_range(0, 1, 2, 1, 100)),
                               0.1),
                      enabled_while_following<PARAM_sample_rate_follow_enabled2_NORMAL>),
               50),
         outside_plm_vlk),
    only(row_of(RowClass::Built, PARAM_resample_view_NORMAL, "|")
            .make(make_resample<PARAM_sample_rate_follow_maxchange_NORMAL, PARAM_sample_rate_follow_speed_NORMAL, true>)
            .web(50)
            .hook(resample_view_statement<PARAM_sample_rate_follow_enabled2_NORMAL, PARAM_sample_rate_follow_speed_NORMAL, PARAM_sample_rate_follow_maxchange_NORMAL>, kDeclareAndAllPasses),
         outside_plm_vlk),
    only(hooked(constant(item(RowClass::Int, PARAM_sample_rate_follow_resample_quality_NORMAL, "ScFmFoQN",
                              "Synchronize via FM sample rate - Quality", {"Resampling quality|%d"},
                              int_range(4, 32, 256)),
                         16),
                enabled_while_following<PARAM_sample_rate_follow_enabled2_NORMAL>),
         outside_plm_vlk),
    only(hooked(item(RowClass::Float, PARAM_sample_rate_follow_extraoffset_NORMAL, "ScFmFoXN",
                     "Synchronize via FM sample rate - Extra delay",
                     {"Extra delay (added to buffer size)|%.3f sec", "Extra delay|%.3f sec"},
                     float_range(-1, 1, 3, 60)),
                hd_sync_end),
         outside_plm_vlk),

    // FM output (not in VLK mode).
    only(in_section(page(ID_SUBLEVEL_SOUNDCARDS_FM, 2, "Sound card - FM output", {"FM Output", "FM Out"}),
                    &kDirectSoundcard),
         outside_vlk),
    only(heading(ID_OPEN_SCFM, "FM"), outside_vlk),
    only(hooked(bound(boolean(PARAM_DSO_Enabled, "ScFmEnab", "Enabled", {"FM output|%s", "FM out|%s"}, 1),
                      [](Common& c) -> void* { return &c.engineSettings.dsoEnabled; }),
                copy_fm_output_to_entry, walk_mode_bit(kWalkStore)),
         outside_vlk),
    only(as_row(device(NOSAVEPARAM_DSO_Device, "ScFmDevi", "FM output|%s", false),
                [](SectionRow& r) { r.hook = marks<kResetIndividually | kKeptInPartialSaves>; }),
         outside_vlk),
    only(heading(ID_OPEN_OUTPUT_FM_MORE, "More FM output settings"), outside_vlk),
    only(heading(ID_OPEN_OUTPUT_FM_CALIBRATION, "FM output calibration"), outside_vlk),
    only(heading(ID_OPEN_OUTPUT_FM_LEVELS, "FM sound card output levels"), outside_vlk),
    only(heading(ID_OPEN_OUTPUT_FM_PA_BLOCKSIZE,
                 "Sound card driver issues workaround, use only if you get constant glitches"),
         outside_vlk),
    only(overrule_block_size<0>(PARAM_DSO_Overrule_default_blocksize, "ScFmOvBO"), outside_vlk),
    only(block_size<0>(PARAM_DSO_Blocksize_samples, "ScFmOvBS"), outside_vlk),
    only(jack_port<NOSAVEPARAM_DSO_Device, 0, 0>(PARAM_OUTPUT_DSO_JackL, "ScFmDev1", "Jack ID 1"), outside_vlk),
    only(as_row(jack_port<NOSAVEPARAM_DSO_Device, 0, 1>(PARAM_OUTPUT_DSO_JackR, "ScFmDev2", "Jack ID 2"),
                [](SectionRow& r) { r.labels[0] = "Right|%s"; }),
         outside_vlk),
    only(marked<kResetIndividually | kFineSteps>(bound(item(RowClass::FloatDb, PARAM_DSO_Volume, "ScFmVol", "Volume",
                                               {"Composite output level|%+.2f dB (%.1f%%)"},
                                               db_range(0.03125, 1, 2, 10)),
                                          [](Common& c) -> void* { return &c.collect.routes[4].gain; },
                                          FieldWidth::AtomicFloat)),
         outside_vlk),
    only(width(bound(boolean(PARAM_DSO_Volume2_Separate, "ScFmVo2E", "Volume separate setting for channel 2",
                             {"Separate channel 2|%s", "Separate ch 2|%s", "Separate|%s"}),
                     [](Common& c) -> void* { return &c.collect.routes[4].separateGain; }, FieldWidth::AtomicByte),
               40),
         outside_vlk),
    only(width(marked<kResetIndividually>(bound(
                   item(RowClass::FloatDb, PARAM_DSO_Volume2, "ScFmVol2", "Volume channel 2",
                        {"Separate second channel output level|%+.2f dB (%.1f%%)", "Comp out 2|%+.2f dB (%.1f%%)",
                         "Out 2|%+.2f dB (%.1f%%)"},
                        db_range(0, 1, 2, 10)),
                   [](Common& c) -> void* { return &c.collect.routes[4].secondGain; }, FieldWidth::AtomicFloat)),
               60),
         outside_vlk),
    only(marked<kDisplayScaleMs | kFineSteps>(bound(item(RowClass::Float, PARAM_DSO_BufferSize, "ScFmBuff", "Buffer size",
                                            {"Buffer size|%.1f ms"}, float_range(0, 12.5, 4, 100)),
                                       [](Common& c) -> void* { return &c.planSettings.dsoBufferSize; })),
         outside_vlk),
    only(buffer_usage(ID_Sc_Fm, "FM output buffer usage|%.1f %%", 0), outside_vlk),
    only(heading(ID_OPEN_FMSOUNDCARDTILT2, "Test signals"), outside_vlk),
    only(width(posts(calibration_field(
                         read_from(boolean(PARAM_fmoutputtilt_tone_on, nullptr, nullptr,
                                           {"Generate test tone|%s", "Test tone|%s", "Test tn|%s"}, 1),
                                   [](Common& c,
                                       int) -> double { return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? ((c).settings ? &(c).settings->fmCalibration : nullptr)->toneOn : 0; }),
                         [](Common& c) -> void* { return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? &((c).settings ? &(c).settings->fmCalibration : nullptr)->toneOn : nullptr; }),
                     kPostNotSaved),
               50),
         outside_vlk),
    only(width(posts(calibration_field(read_from(item(RowClass::Enum, PARAM_fmoutputtilt_tone_square, nullptr,
                                                      nullptr, {"Test tone|%s"}, enum_list(kTestTones, 64)),
                                                 [](Common& c, int) -> double {
                                                     // The start value is read from the calibration
                                                     // record; without settings the list starts at
                                                     // waveform 0.
                                                     return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? ((c).settings ? &(c).settings->fmCalibration : nullptr)->toneWaveform : 0;
                                                 }),
                                       [](Common& c) -> void* {
                                           // Gives the address of the field in the record, or null
                                           // without settings. calibration_field adds the sequence
                                           // count, so a new waveform is written in the same way
                                           // as the gains and phases that the output stage reads
                                           // with it.
                                           return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? &((c).settings ? &(c).settings->fmCalibration : nullptr)->toneWaveform : nullptr;
                                       }),
                     kPostNotSaved),
               50),
         outside_vlk),
    only(hooked(posts(calibration_field(read_from(item(RowClass::Float, PARAM_fmoutputtilt_tone_freq, nullptr, nullptr,
                                                       {"Frequency|%6.1f Hz", "Freq|%6.1f Hz"},
                                                       float_range(0, 80000, 1, 100000, 1, 4)),
                                                  [](Common& c, int) -> double {
                                                      // 400 Hz is the start without settings. The range
                                                      // goes up to 80000 Hz, and the curve of 4 in the
                                                      // row's payload applies to it.
                                                      return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? ((c).settings ? &(c).settings->fmCalibration : nullptr)->toneFrequency : 400;
                                                  }),
                                        [](Common& c) -> void* {
                                            return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? &((c).settings ? &(c).settings->fmCalibration : nullptr)->toneFrequency : nullptr;
                                        }),
                      kPostNotSaved),
                tone_frequency_enabled),
         outside_vlk),
    only(posts(heading(ID_OPEN_SCFMTILT, "FM Tilt correction"), kPostEnabledFollowsShown), outside_vlk),
    only(bound(boolean(PARAM_fmoutputtilt_on, "ScFmTiEn", "Tilt correction - Enabled", {"Correction enabled|%s"}),
               [](Common& c) -> void* { return &c.entry.fmOutputTiltOn; }, FieldWidth::AtomicByte),
         outside_vlk),
    only(hooked(item_row(RowClass::Tilt, PARAM_fmoutputtilt_rc, "ScFmRc", "Tilt correction - RC", "Lows tilt correction (RC)|%s", "RC|%s")
            .decimals(6).range(0, 5, 50).second([](Common& c) -> void* { return c.tiltFmOutput; }).value(Tilt::kOff),
                tilt_bound<2, kTiltRc, rc_changed<PARAM_fmoutputtilt_rc, PARAM_fmoutputtilt_rc2>>),
         outside_vlk),
    only(width(hooked(constant(item(RowClass::Bool, PARAM_fmoutputtilt_rc2_link_to_rc, "ScFmTiCp",
                                    "Tilt correction - Use RC value for RC2",
                                    {"Second tilt correction different from first|%s", "RC2 different from RC|%s",
                                     "RC2 != RC|%s"},
                                    {.style = 0, .flag = true}),
                               1),
                      tilt_bound<2, kTiltLink,
                                 second_tilt_enabled<PARAM_fmoutputtilt_on, PARAM_fmoutputtilt_rc2_link_to_rc,
                                                     PARAM_fmoutputtilt_rc2>>),
               50),
         outside_vlk),
    only(width(hooked(item_row(RowClass::Tilt, PARAM_fmoutputtilt_rc2, "ScFmRc2", "Tilt correction - RC 2", "Override second lows tilt correction stage|(%s) %s", "RC2|(%s) %s")
            .decimals(6).range(0, 5, 50).second([](Common& c) -> void* { return c.tiltFmOutput; }).value(5.0),
                      tilt_bound<2, kTiltRc2,
                                 rc2_enabled<PARAM_fmoutputtilt_on, PARAM_fmoutputtilt_rc2_link_to_rc,
                                             PARAM_fmoutputtilt_rc2>>),
               50),
         outside_vlk),
    only(width(hooked(posts(constant(item(RowClass::Float, PARAM_fmoutputtilt_fadespeed, "ScFmFade",
                                          "Tilt correction - Fade speed", {"Fade speed|%.0f%%"},
                                          float_range(0, 1, 0, 10, 100)),
                                     0.5),
                            kPostEnabledFollowsShown),
                      tilt_bound<2, kTiltFade, marks<kResetIndividually>>),
               50),
         outside_vlk),
    only(width(hooked(bound(boolean(PARAM_fm_calibrate_hightilt_on, "ScFmTiHE", "High tilt correction - Enabled",
                                    {"High frequency dropoff|%s"}),
                            [](Common& c) -> void* { return &c.entry.hightiltOn; }, FieldWidth::AtomicByte),
                      high_tilt_enabled),
               50),
         outside_vlk),
    only(width(hooked(bound(item(RowClass::Float, PARAM_fm_calibrate_hightilt_rc, "ScFmTiHT",
                                 "High tilt correction - RC", {"Highs dropoff|%.3f"}, float_range(0, 10, 6, 50, 1, 3)),
                            [](Common& c) -> void* { return &c.entry.hightiltRc; }, FieldWidth::AtomicFloat),
                      high_tilt_rc_enabled),
               50),
         outside_vlk),
    only(wave(FMOUTPUT_WAVE2, history_ring<&History::fmOutputWave>, "ScOuTilt", "Tilt correction - waveform display", -1, 150),
        outside_vlk),
    only(wave(FMOUTPUT_WAVE_DETILTED, history_ring<&History::fmOutputDetilted>, nullptr, nullptr, FMOUTPUT_WAVE2, 150),
        outside_vlk),
    only(heading(ID_OPEN_FM_TILT, "More tilt correction settings"), outside_vlk),
    only(heading(ID_OPEN_SOUNDCARDS_SYNCHRONIZATION, "Synchronization between different sound cards"),
         outside_plm_vlk),
    only(heading(ID_OPEN_SOUNDCARDS_LATENCY, "Latency settings"), outside_plm_vlk),
    only(heading(ID_OPEN_SOUNDCARDS_LATENCY_PER_TYPE, "OS safety settings"), outside_plm_vlk),
    only(heading(ID_OPEN_SOUNDCARDS_LATENCY_PER_OUTPUT, "Output buffers"), outside_plm_vlk),
    only(hooked(heading(ID_OPEN_SCFM_SYNC2, "Synchronize FM transmitters"),
                [](ParSet& set, Param&, int, int) {
                    // The item itself is not touched: the hook sets the width of the set's shared
                    // copy at this point of the walk, where there is one.
                    if (PCopy* copy = set.SharedCopy()) copy->webWidth = 100;
                }),
         outside_vlk),
    only(width(read_from(item(RowClass::Float, PARAM_sample_rate_follow_maxchange, "ScFmFoSS",
                              "Synchronize via FM sample rate - Maximum sample rate change",
                              {"Max dynamic adjustment|%.2f %%", "Max dyn adjust|%.2f %%", "Max dyn|%.2f %%"},
                              float_range(0, 1, 2, 1, 100)),
                         [](Common& c,
                             int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->inputFollower.max_change) : (0.01); }),
               50),
         outside_vlk),
    only(width(read_from(item(RowClass::Float, PARAM_sample_rate_follow_maxchange_CONST, "ScFmFMCS",
                              "Synchronize via FM sample rate - Maximum const sample rate change",
                              {"Max const adjustment|%.2f %%", "Max const adjust|%.2f %%", "Max const|%.2f %%"},
                              float_range(0, 1, 2, 1, 100)),
                         [](Common& c,
                             int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->inputFollower.max_const_change) : (0.001); }),
               50),
         outside_vlk),
    only(width(hooked(read_from(item(RowClass::Float, PARAM_sample_rate_follow_turbo, "ScFmFoTS",
                                     "Synchronize via FM sample rate - Turbo",
                                     {"Turbo (when opening device)|%.2f %%", "When opening device|%.2f %%",
                                      "Turbo|%.2f %%"},
                                     float_range(0, 1, 2, 1, 100)),
                                [](Common& c,
                                    int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->inputFollower.turbo_speed) : (0.1); }),
                      [](ParSet& set, Param&, int, int) {
                          if (PCopy* copy = set.SharedCopy()) copy->webWidth = 100;
                      }),
               50),
         outside_vlk),
    only(hooked(read_from(item(RowClass::Float, PARAM_sample_rate_follow_extraoffset, "ScFmFoXS",
                               "Synchronize via FM sample rate - Extra delay",
                               {"Extra delay (added to buffer size)|%.3f sec", "Extra delay|%.3f sec"},
                               float_range(-1, 1, 3, 60)),
                          [](Common& c,
                              int) -> double { return c.ioSettings ? static_cast<double>(c.ioSettings->inputFollower.extra_delay) : (0); }),
                fm_sync_end),
         outside_vlk),
    only(heading(ID_OPEN_SCFM_SYNC3, "Single Frequency Networks (SFN)"), outside_vlk),
    only(bound(boolean(PARAM_fm_mpx12_sync_on, "ScFmM12O", "Delay one of the MPX outputs",
                       {"Delay one of the MPX outputs|%s", "Delay one MPX|%s", "Delay MPX|%s"}),
               collect_record::field<&Common::CollectSettings::delayOn>, FieldWidth::AtomicByte),
         outside_vlk),
    only(width(bound(item(RowClass::Enum, PARAM_fm_mpx12_sync_channel, "ScFm12C",
                          "Delay one of the MPX outpus - channel", {"Channel|%s"}, enum_list(kMpxChannels, 64)),
                     collect_record::field<&Common::CollectSettings::delayChannel>, FieldWidth::AtomicInt32),
               60),
         outside_vlk),
    only(width(bound(boolean(PARAM_fm_mpx12_invert, "ScFmMInv", "Invert one of the MPX outputs", {"Invert|%s"}),
                     collect_record::field<&Common::CollectSettings::polarity>, FieldWidth::AtomicByte),
               40),
         outside_vlk),
    only(bound(item(RowClass::Float, PARAM_fm_mpx12_sync_delay, "ScFmM12D",
                    "Delay one of the MPX outputs - Delay (samples)", {"Delay|%.0f samples", "Delay|%.0f smp"},
                    float_range(0, 192, 1, 65536)),
               collect_record::field<&Common::CollectSettings::delay>, FieldWidth::AtomicFloat),
         outside_vlk),
    only(heading(ID_OPEN_FMSOUNDCARD_RESTART, "Restart on buffer issues"), outside_vlk),
    only(boolean(PARAM_FMOUTPUT_AutoRestart, "ScFmAuto", "Auto-restart", {"Auto-restart on buffer issues|%s", "Restart|%s"}),
         outside_vlk),
    restart_below(PARAM_FMOUTPUT_AutoRestart_Below, "ScFmAuBe", 1, outside_vlk),
    restart_above(PARAM_FMOUTPUT_AutoRestart_Above, "ScFmAuAb", 1, outside_vlk),
    only(heading(ID_OPEN_FMSOUNDCARD_OFFSET, "Synchronization with HD"), outside_vlk),
    only(bound(boolean(PARAM_fm_sampleReadPosOffset_on, "ScFmMXDE", "Use FM diversity delay",
                       {"Diversity delay enabled|%s"}),
               [](Common& c) -> void* { return &c.engineSettings.fmSampleReadPosOffsetOn; }),
         outside_vlk),
    only(item(RowClass::Float, PARAM_fm_sampleReadPosOffset, "ScFmMXDD", "Extra delay of FM output",
              {"Delay|%+.4f sec", "Delay|%+.4f s"}, float_range(-2, 15, 4, 60)),
         outside_vlk),
    only(posts(bound(boolean(PARAM_fm_sampleReadPosOffset_drop, nullptr, nullptr,
                             {"Temporarily drop diversity delay (not saved)|%s"}),
                     [](Common& c) -> void* { return &c.engineSettings.fmSampleReadPosOffsetDrop; }),
               kPostNotSaved),
         outside_vlk),
};
// Rights first, then conditions. The two steps write different members of the row, so their order
// makes no difference to the result.
constexpr auto kIoRows = io_shown(rights_of(kIoRowsDeclared));

// ---- the FM output calibration page (not in VLK mode) ----

constexpr int kBands = 19;
// Declaration position i (0-based) holds band b: 1, 11, 2, 12, ..., 9, 19, 10.
constexpr int band_at(int i) { return (i + 1) % 2 == 1 ? (i + 2) / 2 : (i + 1) / 2 + 10; }
// The band frequencies of frequency_choice, as whole Hz (checked against it in the tests).
constexpr int kBandHz[kBands + 1] = {0,    20,    40,    80,    160,   320,   640,   1280,  2560,  5120,
                                     10240, 19000, 23000, 28000, 33000, 38000, 43000, 48000, 53000, 57000};
// Bands count from 1, so base + 0 is not a band: here it is the Frequency heading, and for the
// volumes below it is the calibration switch. Band 1 takes the next id and band 19 the one 19
// places on, so no other item may have an id in that stretch.
constexpr int32_t kBandFrequencyBase = ID_FM_Calibrate_Frequency;  // band b's frequency display: base + b
constexpr int32_t kVolumeBase = PARAM_FM_Calibrate_Enabled;        // band b's volume: base + b
// Band b's phase is base + b, which gives the ids 182 to 200.
constexpr int32_t kPhaseBase = 181;
// The volume tests take the ids 9000 to 9018, and the phase tests, from base 9018, follow directly
// with 9019 to 9037, so the two groups do not overlap.
constexpr int32_t kVolumeTestBase = 8999;
constexpr int32_t kPhaseTestBase = 9018;

// The running test of band b as the volume or phase test switch shows it.
bool volume_test_running(const FmCalibrationSettings& s, int b) { return s.testMode == 1 && s.testIndex == b; }
bool phase_test_running(const FmCalibrationSettings& s, int b) {
    // Bands 1 to 10 use mode 2 with the band as index; those above use modes 3 to 5, where the
    // index is not the band. phase_tone_of holds the same mapping for selecting a tone and has to
    // agree with this one: band 13, for example, is mode 4 with index 10 in both.
    if (b <= 10) return s.testMode == 2 && s.testIndex == b;
    switch (b) {
        case 11: return s.testMode == 3;
        case 13: return s.testMode == 4 && s.testIndex == 10;
        case 14: return s.testMode == 4 && s.testIndex == 9;
        case 16: return s.testMode == 5 && s.testIndex == 9;
        case 17: return s.testMode == 5 && s.testIndex == 10;
        // Bands 12, 15, 18 and 19 end here, as they have no phase test.
        default: return false;
    }
}
template <int B>
double volume_test(Common& c, int) {
    // Gives the switch its state when it is made, so a test that already runs shows as on. Without
    // settings it starts off. From then on show_playing_tone keeps it in step with the record.
    return ((c).settings ? &(c).settings->fmCalibration : nullptr) && volume_test_running(*((c).settings ? &(c).settings->fmCalibration : nullptr),
        B) ? 1.0 : 0.0;
}
template <int B>
double phase_test(Common& c, int) {
    return ((c).settings ? &(c).settings->fmCalibration : nullptr) && phase_test_running(*((c).settings ? &(c).settings->fmCalibration : nullptr),
        B) ? 1.0 : 0.0;
}
template <int Index>
double stereo_test(Common& c, int) {
    // The stereo tests share mode -1 and are told apart by the index: -1 for right silence, -2 for
    // the lower and -3 for the higher sideband. The negative indexes keep them clear of the band
    // numbers.
    return ((c).settings ? &(c).settings->fmCalibration : nullptr) && ((c).settings ? &(c).settings->fmCalibration : nullptr)->testMode == -1 && ((c).settings ? &(c).settings->fmCalibration : nullptr)->testIndex == Index ? 1.0 : 0.0;
}
template <int B>
double band_volume(Common& c, int) {
    // Without settings a band starts at 1.0, which is 0 dB, so it changes nothing; band_phase
    // likewise starts at 0.
    return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? ((c).settings ? &(c).settings->fmCalibration : nullptr)->gain[B] : 1.0;
}
template <int B>
double band_phase(Common& c, int) {
    return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? ((c).settings ? &(c).settings->fmCalibration : nullptr)->phase[B] : 0.0;
}
// The record's fields of band b.
template <int B>
void* band_volume_field(Common& c) {
    // Element B of the array belongs to band B, so element 0 is not reached by these rows. Without
    // settings the result is null and there is no field to store to.
    return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? &((c).settings ? &(c).settings->fmCalibration : nullptr)->gain[B] : nullptr;
}
template <int B>
void* band_phase_field(Common& c) {
    return ((c).settings ? &(c).settings->fmCalibration : nullptr) ? &((c).settings ? &(c).settings->fmCalibration : nullptr)->phase[B] : nullptr;
}

// The one calibration tone the engine plays is the record's (test mode, test index). In pass 4
// a tone switch that changed selects its tone when switched on and stops it when switched off
// while it is the one playing (the index stays); changes of one pass apply in walk order, so the
// last tone switched on wins. The bands whose phase has no test of its own (12, 15, 18, 19) play
// nothing: their switch never selects a tone. Passes 4 and 5 then show on every switch whether
// its tone is the one playing (show_playing_tone).
struct Tone {
    int32_t mode = 0;  // 0: the switch has no tone
    int32_t index = 0;
    bool anyIndex = false;  // the phase tone of band 11 keeps whatever index the record holds
};
constexpr Tone phase_tone_of(int b) {
    if (b <= 10) return {2, b};
    switch (b) {
        // The index 0 is a filler: with anyIndex set it is neither stored nor compared.
        case 11: return {3, 0, true};
        case 13: return {4, 10};
        case 14: return {4, 9};
        case 16: return {5, 9};
        case 17: return {5, 10};
        // Gives a tone of mode 0, which select_tone and tone_playing both treat as no tone.
        default: return {};
    }
}
bool tone_playing(const FmCalibrationSettings& s, const Tone& t) {
    // The test for mode 0 comes first because an idle record has mode 0 too. Without it, the phase
    // switches of bands 12, 15, 18 and 19 would show as on whenever no test runs and the index
    // happens to be 0.
    return t.mode != 0 && s.testMode == t.mode && (t.anyIndex || s.testIndex == t.index);
}
void select_tone(ParSet& set, Param& item, const Tone& t) {
    Common* engine = set.GetEngine();
    FmCalibrationSettings* s = engine ? ((*engine).settings ? &(*engine).settings->fmCalibration : nullptr) : nullptr;
    // The flag is taken before the other tests, so a change on a switch without a tone is used up
    // and not found again in the next pass. show_playing_tone then sets that switch back to off.
    if (!item.TakeChanged(kChangeScope) || !s || t.mode == 0) return;
    if (get_current_bool_value(&item)) {
        // Example: band 3's volume tone is playing (mode 1, index 3) and band 5's volume test is
        // switched on, which writes mode 1 and index 5. Band 3's switch has not changed and does
        // nothing here; it goes off when show_playing_tone runs at the end of the pass.
        PublishedAccess::Store(s->testMode, t.mode);
        if (!t.anyIndex) PublishedAccess::Store(s->testIndex, t.index);
    } else if (tone_playing(*s, t)) {
        // Reached when the switch's own tone is the one playing. Switching off a test that another
        // one has already replaced therefore does not stop the other.
        PublishedAccess::Store(s->testMode, int32_t{0});
    }
}
template <int Mode, int Index, bool AnyIndex = false>
void tone_switch(ParSet& set, Param& item, int mode, int) {
    // The tone comes in as template arguments, so one function serves the volume tests (mode 1,
    // index B) and the stereo tests (mode -1). In the other passes the record is left alone.
    if (mode == kWalkStore) select_tone(set, item, Tone{Mode, Index, AnyIndex});
}
template <int B>
void phase_tone_switch(ParSet& set, Param& item, int mode, int) {
    // The phase tones do not follow one formula, so the tone is looked up by band and not passed
    // as mode and index.
    if (mode == kWalkStore) select_tone(set, item, phase_tone_of(B));
}
void show_playing_tone(ParSet& set, int mode) {
    Common* engine = set.GetEngine();
    const FmCalibrationSettings* s = engine ? ((*engine).settings ? &(*engine).settings->fmCalibration : nullptr) : nullptr;
    // Without settings there is no record to show, and the switches keep their state.
    if (!s) return;
    const auto show = [&](int32_t id, bool on) {
        // A switch that is not declared fails the cast and is skipped, so the loop below can go
        // through all bands without knowing which of them exist.
        auto* sw = dynamic_cast<PBool*>(set.GetParam(id));
        if (!sw) return;
        // Each switch is set from the record, on or off. This takes back a switch-on that another
        // tone overtook in the same pass, and one on a band that has no tone.
        sw->SetValue(on);
        // Pass 4's own write-back is no operator's choice: the next pass does not take it as one.
        if (mode == kWalkStore) sw->TakeChanged(kChangeScope);
    };
    // The volume tone of band b is mode 1 with index b, just as band_rows passes it to
    // tone_switch. At most one of all these comparisons is true, because the record holds a single
    // mode and index.
    for (int b = 1; b <= 19; ++b) {
        show(kVolumeTestBase + b, tone_playing(*s, Tone{1, b}));
        show(kPhaseTestBase + b, tone_playing(*s, phase_tone_of(b)));
    }
    // t of 0, 1 and 2 gives the indexes -1, -2 and -3, the arguments that the three stereo rows
    // pass to their switches.
    for (int t = 0; t < 3; ++t) show(PARAM_FM_Calibrate_StereoTest_0 + t, tone_playing(*s, Tone{-1, -1 - t}));
}
// The last stereo test switch: its own change, then every switch shows the tone playing.
void last_stereo_test_switch(ParSet& set, Param& item, int mode, int number) {
    // Its own change has to be applied before the switches are shown. The row must also stay the
    // last tone switch of the table: for one that came later, show_playing_tone would already have
    // reset the switch and taken its change flag, and the operator's choice would be lost.
    tone_switch<-1, -3>(set, item, mode, number);
    if (mode == kWalkStore || mode == kWalkLoad) show_playing_tone(set, mode);
}

// The frequency display's text: the band's frequency (also set again by passes 4 and 5).
template <int B>
void band_frequency_text(ParSet&, Param& item, int mode, int) {
    // The three modes are listed one by one, so the visibility and change passes leave the text
    // alone.
    if (mode != kWalkDeclare && mode != kWalkStore && mode != kWalkLoad) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d Hz", kBandHz[B]);
    if (auto* d = dynamic_cast<PDisplayText*>(&item)) d->SetValue(text);
}

// A band's phase items are shown with the calibration, except at 23000, 38000, 53000 and
// 57000 Hz (bands 12, 15, 18, 19), which have no phase calibration.
template <int B>
bool phase_shown(ParSet& set, Param& p) {
    // B is a template argument, so for these four bands the answer is false without asking the
    // calibration switch. phase_tone_of gives the same four bands no tone; a change to one list
    // needs the same change in the other.
    return B != 12 && B != 15 && B != 18 && B != 19 && on<PARAM_FM_Calibrate_Enabled>(set, p);
}

// One band's five items; keys carry b, long names and the phase label the frequency. Each band
// is a family of one so that its numbers are its own.
template <int B>
constexpr std::array<SectionRow, 5> band_rows() {
    // textBase(B) makes the key's number B, and nameShift(f - B) turns it into the frequency for
    // the long name. Band 3, at 80 Hz, gets the key FmCaV3 and a name that ends in "Volume 80 Hz",
    // through a shift of 77. A changed frequency therefore changes the name that a settings file
    // finds the item by.
    constexpr int f = kBandHz[B];
    // The phase label is formatted twice: the first time puts in the frequency and turns %%.2f
    // into %.2f, the second puts in the value. The other four rows have fixedLabels, are formatted
    // once and write their value formats with a single percent sign.
    return {{
        row_of(RowClass::TextDisplay, kBandFrequencyBase + B, "%s|").textLength(31).text("").fixedLabels()
            .exists(outside_vlk).level(100).shownWhen(on<PARAM_FM_Calibrate_Enabled>)
            .hook(band_frequency_text<B>, kDeclareAndAllPasses),
        db_row(kVolumeBase + B, "FmCaV%d", "FM Transmitter Calibration - Volume %d Hz", "Volume|%.2f dB (%.2f%%)")
            .payload(db_range(0, 2, 2, 10)).source(band_volume_field<B>).read(band_volume<B>).fixedLabels()
            .textBase(B).nameShift(f - B).exists(outside_vlk).shownWhen(on<PARAM_FM_Calibrate_Enabled>)
            .published(calibration_published).web(100).hook(marks<kResetIndividually>, kDeclareOnly),
        switch_row(kVolumeTestBase + B, nullptr, nullptr, "Vol test|%s", "Vol|%s").read(volume_test<B>)
            .fixedLabels().post(kPostNotSaved).exists(outside_vlk).shownWhen(on<PARAM_FM_Calibrate_Enabled>).web(50)
            .hook(tone_switch<1, B>, kAllPasses),
        float_row(kPhaseBase + B, "FmCaP%d", "FM Transmitter Calibration - Phase shift %d Hz", "Phase {%d} Hz|%%.2f deg")
            .payload(float_range(-0.25, 0.25, 2, 2, 180)).source(band_phase_field<B>).read(band_phase<B>)
            .textBase(B).labelBase(f).nameShift(f - B).exists(outside_vlk).shownWhen(phase_shown<B>)
            .published(calibration_published).web(100).hook(marks<kResetIndividually>, kDeclareOnly),
        switch_row(kPhaseTestBase + B, nullptr, nullptr, "Phase test|%s", "Phase|%s", "Ph|%s")
            .read(phase_test<B>).fixedLabels().post(kPostNotSaved).exists(outside_vlk).shownWhen(phase_shown<B>)
            .web(50).hook(phase_tone_switch<B>, kAllPasses),
    }};
}
template <int... I>
constexpr auto all_band_rows(std::integer_sequence<int, I...>) {
    // The pack runs over positions, and band_at turns each into its band: position 0 gives band 1,
    // position 1 band 11. The rights are added here because the rows inside a family do not pass
    // through the rights_of call for the calibration table.
    return std::array<std::array<SectionRow, 5>, kBands>{rights_of(band_rows<band_at(I)>())...};
}
constexpr auto kBandRows = all_band_rows(std::make_integer_sequence<int, kBands>{});
template <int... I>
constexpr auto all_band_families(std::integer_sequence<int, I...>) {
    return std::array<RowFamily, kBands>{row_family(kBandRows[I], 1)...};
}
// calibration_rows stores the addresses of these families, so they need static storage and cannot
// be made inside that function.
constexpr auto kBandFamilies = all_band_families(std::make_integer_sequence<int, kBands>{});

template <int... I>
constexpr auto calibration_rows(std::integer_sequence<int, I...>) {
    // Six rows before the bands, one family row for each band and three stereo tests after them: 6
    // + 19 + 3 = 28. The size has to be changed with each added row. A size that is too small
    // stops the compiler, but one that is too large is filled up with empty rows without a
    // message.
    return std::array<SectionRow, 6 + kBands + 3>{{
        only(in_section(page(ID_SUBLEVEL_FM_CALIBRATE, 3, "Sound card - FM output calibration",
                             {"Extreme calibration settings"}),
                        &kCalibrationSection),
             outside_vlk),
        only(heading(ID_OPEN_FMCALIB, "Extreme calibration settings"), outside_vlk),
        only(bound(boolean(PARAM_FM_Calibrate_Enabled, "FmCaEnab", "FM Transmitter Calibration Enabled",
                           {"Calibrate|%s"}, 1),
                   [](Common& c) -> void* { return &c.entry.calibrateEnabled; }, FieldWidth::AtomicByte),
             outside_vlk),
        only(as_row(heading(ID_OPEN_FMCALIBBANDS, "Per frequency"), [](SectionRow& r) { r.payload.style = 6; }),
             outside_vlk),
        only(heading(ID_FM_Calibrate_Testing, "Testing"), outside_vlk),
        only(heading(ID_FM_Calibrate_Frequency, "Frequency"), outside_vlk),
        row_of(RowClass::Family, -1).exists(outside_vlk).family(&kBandFamilies[I])...,
        only(width(hooked(posts(read_from(boolean(PARAM_FM_Calibrate_StereoTest_0, nullptr, nullptr,
                                                  {"Test right silence|%s", "Right silence|%s", "R. silence|%s"}),
                                          stereo_test<-1>),
                                kPostNotSaved),
                          tone_switch<-1, -1>, kAllPasses),
                   100),
             outside_vlk),
        only(width(hooked(posts(read_from(boolean(PARAM_FM_Calibrate_StereoTest_1, nullptr, nullptr,
                                                  {"Test SSB lower|%s", "Low SSB|%s"}),
                                          stereo_test<-2>),
                                kPostNotSaved),
                          tone_switch<-1, -2>, kAllPasses),
                   100),
             outside_vlk),
        only(width(hooked(posts(read_from(boolean(PARAM_FM_Calibrate_StereoTest_2, nullptr, nullptr,
                                                  {"Test SSB higher|%s", "High SSB|%s"}),
                                          stereo_test<-3>),
                                kPostNotSaved),
                          last_stereo_test_switch, kAllPasses),
                   100),
             outside_vlk),
    }};
}
// The family rows have the id -1 and match no entry in either list. The bands' own rows received
// their rights in all_band_rows and carry their conditions themselves.
constexpr auto kCalibrationRows = io_shown(rights_of(calibration_rows(std::make_integer_sequence<int, kBands>{})));

// ---- the low-latency output and the I/O self test ----

// The main framework's self-test settings: the type and the threshold are plain fields; the two
// switches go through the framework, which makes its test object at the first switch-on (both
// stay off when it cannot); the report folder is taken when its text changed.
SelfTestSettings* self_test_settings(Common& c) { return c.frameworkB ? &c.frameworkB->self_test_settings : nullptr; }
template <bool Send>
double self_test_switch(Common& c, int) {
    // Send picks the send switch or the check switch. Without a framework both read as off, which
    // is also the start value of the items.
    const SelfTestSettings* t = self_test_settings(c);
    return t && (Send ? t->send : t->check).load(std::memory_order_relaxed) ? 1.0 : 0.0;
}
template <bool Send>
void self_test_switch_row(ParSet& set, Param& item, int mode, int) {
    Common* c = set.GetEngine();
    SelfTestSettings* t = c ? self_test_settings(*c) : nullptr;
    auto* sw = dynamic_cast<PBool*>(&item);
    if (!t || !sw) return;
    // The store work is done once, from the input switch's row, which comes after the output
    // switch's. The output row does nothing in the store pass; its value is read here by its id.
    if (mode == kWalkStore && !Send) {
        // After both switches: the framework takes them together.
        const bool send = get_current_bool_value(set.GetParam(NOSAVEPARAM_RUNSELFTEST_OUTPUT));
        const bool check = sw->GetValue(kValueCurrent);
        // The framework is called just when one of the two differs from its state, so an ordinary
        // pass does not reach it. It gets both values in one call and so does not act on one new
        // and one outdated switch.
        if (send != (t->send.load() != 0) || check != (t->check.load() != 0)) c->frameworkB->SetSelfTestSwitches(send,
            check);
    } else if (mode == kWalkLoad) {
        // The item takes the framework's own state. If the test object could not be made, the
        // switch goes back to off here, where the operator can see it.
        sw->SetValue(self_test_switch<Send>(*c, 0) != 0.0);
    }
}
void self_test_directory(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    Common* c = set.GetEngine();
    SelfTestSettings* t = c ? self_test_settings(*c) : nullptr;
    auto* text = dynamic_cast<PString*>(&item);
    if (!t || !text) return;
    char folder[SelfTestSettings::kDirectorySize] = {};
    if (mode == kWalkStore) {
        // The text is taken once for each change, so the folder is not set again in every store
        // pass.
        if (text->TakeTextIfChanged(folder, sizeof folder)) t->SetDirectory(folder);
    } else if (mode == kWalkLoad) {
        t->CopyDirectory(folder, sizeof folder);
        const char* held = text->GetText(0);
        // An item that holds no text yet counts as different. Equal texts are left alone, so
        // loading does not set the item without need.
        if (!held || std::strcmp(held, folder) != 0) text->SetValue(folder);
    }
}

// The rows up to the buffer meter exist where low_latency allows them; the self-test rows and the
// two overrule items have no such filter. The input switch must stay behind the output switch,
// because its hook hands both values to the framework.
constexpr SectionRow kOutputTailRowsDeclared[] = {
    only(in_section(page(ID_SUBLEVEL_SOUNDCARDS_LQLL, 2, "Sound card - Low latency output",
                         {"Low Latency monitoring (lower quality)"}),
                    &kLowLatencySection),
         low_latency),
    only(heading(ID_OPEN_LATENCY, "Latency"), low_latency),
    only(bound(boolean(PARAM_LQLL_Enabled, "ScLqEnab", "Enabled", {"Low Latency output|%s"}, 1),
               [](Common& c) -> void* { return &c.engineSettings.lqllEnabled; }),
         low_latency),
    only(device(NOSAVEPARAM_LQLLOUTPUT_Device, "ScLqDevi", "Monitoring output|%s", false), low_latency),
    only(jack_port<NOSAVEPARAM_LQLLOUTPUT_Device, 1, 0>(PARAM_OUTPUT_LQLL_JackL, "ScLqDev1", "Jack ID 1"),
         low_latency),
    only(as_row(jack_port<NOSAVEPARAM_LQLLOUTPUT_Device, 1, 1>(PARAM_OUTPUT_LQLL_JackR, "ScLqDev2", "Jack ID 2"),
                [](SectionRow& r) { r.labels[0] = "Right|%s"; }),
         low_latency),
    only(marked<kResetIndividually>(bound(item(RowClass::FloatDb, PARAM_LQLL_Volume, "ScLqVol", "Volume",
                                               {"Volume|%+.2f dB (%.1f%%)"}, db_range(0, 1, 2, 10)),
                                          [](Common& c) -> void* { return &c.collect.routes[3].gain; },
                                          FieldWidth::AtomicFloat)),
         low_latency),
    only(bound(item(RowClass::Enum, PARAM_QualityLatency_BlockSize_LQLL, "LQLLLate", "Latency (samples)",
                    {"Processing latency|%s"}, enum_list(kLowLatencyBlocks, 20)),
               [](Common& c) -> void* { return &c.planSettings.blockSizeLqll; }),
         low_latency),
    only(bound(item(RowClass::Enum, PARAM_QualityLatency_Quality2_LQLL, "LQLLQual", "CPU usage - Quality LQLL",
                    {"Audio quality|%s", "Quality|%s"}, enum_list(kLowLatencyQualities, 16)),
               [](Common& c) -> void* { return &c.planSettings.quality2Lqll; }),
         low_latency),
    only(marked<kDisplayScaleMs | kFineSteps>(bound(item(RowClass::Float, PARAM_LQLL_BufferSize, "ScLqBuff", "Buffer size",
                                            {"Buffer size|%.1f ms"}, float_range(0, 5, 4, 100)),
                                       [](Common& c) -> void* { return &c.planSettings.lqllBufferSize; })),
         low_latency),
    only(buffer_usage(ID_Sc_Lqll, "Low latency output buffer usage|%.1f %%", 1), low_latency),

    in_section(page(ID_SUBLEVEL_SOUNDCARDS_SELFTEST, 2, nullptr, {"I/O self test"}), &kSelfTestSection),
    heading(ID_OPEN_SELFTEST, "I/O Self test"),
    bound(item(RowClass::Enum, PARAM_RUNSELFTEST_TYPE, "ScTestGl", "Test type", {"Test type|%s"},
               enum_list(kSelfTestTypes, 16)),
          [](Common& c) -> void* { return self_test_settings(c) ? &self_test_settings(c)->test_type : nullptr; },
          FieldWidth::AtomicInt32),
    bound(item(RowClass::Float, PARAM_RUNSELFTEST_GLITCH_THRESHOLD, "ScTestGT", "Glitch threshold",
               {"Glitch threshold|%.02f %%"}, float_range(0, 10, 2, 1000)),
          [](Common& c) -> void* { return self_test_settings(c) ? &self_test_settings(c)->glitch_threshold : nullptr; },
          FieldWidth::AtomicFloat),
    hooked(read_from(posts(boolean(NOSAVEPARAM_RUNSELFTEST_OUTPUT, "ScTEST_O", "Run self test - output",
                                   {"Send self test audio|%s"}, 1),
                           kPostNotSaved),
                     self_test_switch<true>),
           self_test_switch_row<true>),
    hooked(read_from(posts(boolean(NOSAVEPARAM_RUNSELFTEST_INPUT, "ScTEST_I", "Run self test - input",
                                   {"Check self test audio|%s"}, 1),
                           kPostNotSaved),
                     self_test_switch<false>),
           self_test_switch_row<false>),
    hooked(item(RowClass::String, PARAM_RUNSELFTEST_DIRECTORY, "ScTestDr", "Run self test - Directory",
                {"Output folder|%s"}, text(256)),
           self_test_directory),
    posts(boolean(NOSAVEPARAM__watchcat_overrule_hostoutput, nullptr, nullptr, {"|%s"}), kPostNotSaved),
    posts(constant(item(RowClass::Enum, NOSAVEPARAM__watchcat_overrule_hostoutput_target, nullptr, nullptr, {"|%s"},
                        enum_list(kWatchcatTargets, 10)),
                   1),
          kPostNotSaved),
};
constexpr auto kOutputTailRows = io_shown(rights_of(kOutputTailRowsDeclared));

// ---- the codec pages (only with a codec link) ----

QuillexBridge* codec_link(ParSet& set) {
    // Null without an engine or without a codec link. The statements that use the link test it
    // first, so the items work without one.
    Common* c = set.GetEngine();
    return c ? c->codecLink : nullptr;
}
// Statement A: every change of the codec switch's on-state (and the first walk that finds it
// on) restarts the codec's packet counter at a random value.
void codec_enabled(ParSet& set, Param& item, int, int) {
    const uint8_t on = is_on(&item) ? 1 : 0;
    // The set remembers the last state it has seen, so the counter restarts once for each change
    // of the state, in either direction, and not in each walk.
    if (on == set.codecEnabledMemory) return;
    if (QuillexBridge* link = codec_link(set)) link->RandomizeCounter();
    // Updated with or without a link, so the memory follows the item and not the codec.
    set.codecEnabledMemory = on;
}
void codec_version_loaded(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare)
        if (auto* e = dynamic_cast<PEnum*>(&item)) e->SetLoadedValue(0);
}
// Version 0 has a bitrate item of its own. For the versions above it Plus decides between the
// other two, so exactly one of bitrate_v1 and plus_only makes its item available there.
void bitrate_v0(ParSet& set, Param& item, int, int) { item.SetAvailable(current_int(set, PARAM_QLX_Version) == 0); }
void bitrate_v1(ParSet& set, Param& item, int, int) {
    item.SetAvailable(current_int(set, PARAM_QLX_Version) > 0 && !value_of(set, PARAM_QLX_PlusEnabled));
}
void plus_only(ParSet& set, Param& item, int, int) { item.SetAvailable(value_of(set, PARAM_QLX_PlusEnabled)); }
void vbr_only(ParSet& set, Param& item, int, int) {
    // Plus has to be on as well: the variable-bitrate switch keeps its value while Plus is off and
    // would otherwise bring these items up alone.
    item.SetAvailable(value_of(set, PARAM_QLX_PlusEnabled) && value_of(set, PARAM_QLX_VariableBitrate));
}

// Statement B: the decoder latency that error correction needs.
void fec_info(ParSet& set, Param& item, int, int) {
    // Both the delay and the overhead must be above 0. With either at 0 no error correction is in
    // use and the text stays empty. codec_error_correction applies the same rule to what is shown.
    const bool on = value_of(set, PARAM_QLX_Encoder_Enabled) && current_int(set, PARAM_QLX_RedundancyPacketDelay) > 0 &&
                    current_int(set, PARAM_QLX_RedundancyPacketOverhead) > 0;
    // Starts empty, so the display is cleared when the condition fails. Example for the other
    // case: a delay of 200 packets gives 200 / 94.117 + 0.09, which reads 2.2 seconds; the row's
    // largest delay, 255, gives 2.8.
    char text[95] = "";
    // The codec's packet rate: 192000 samples per second in blocks of 2040 (single precision).
    if (on)
        std::snprintf(text, sizeof text, "Minimum required decoder latency for error correction: %.1f seconds",
                      static_cast<double>(static_cast<float>(current_int(set, PARAM_QLX_RedundancyPacketDelay)) /
                                              94.117f +
                                          0.09f));
    if (auto* d = dynamic_cast<PDisplayText*>(&item)) d->SetValue(text);
}

// Statement C: the stream key is always a terminated text of at most 32 characters in the
// codec's area. The row before the key keeps the area's key aside; the key's own row (after its
// store, the only step that writes the area's key) hands a key that differs to the codec.
char* area_key(ParSet& set) {
    Common* c = set.GetEngine();
    // A null result stands for no key at all, and both callers allow for it.
    if (!c || !c->settings) return nullptr;
    char* key = c->settings->codec.key;
    // The terminator goes one place after the last of the kKeyChars characters, so the area needs
    // room for that extra byte. It is written on each call, and a key that fills the whole length
    // is then still a proper text for the %s and strncmp of the callers.
    key[QuillexSettingsArea::kKeyChars] = '\0';
    return key;
}
void key_aside(ParSet& set, Param&, int, int) {
    const char* key = area_key(set);
    // A missing key is noted as an empty one, so the buffer holds a terminated text in any case.
    // This hook sits on the protect switch, whose row stands directly before the key's.
    std::snprintf(set.codecKeyAside, sizeof set.codecKeyAside, "%s", key ? key : "");
}
void stream_key(ParSet& set, Param&, int, int) {
    char* key = area_key(set);
    // By now the row has stored its text, so a difference from the copy set aside means that this
    // walk changed the key. Equal keys return here, and the codec is not handed the same key again
    // in each pass.
    if (!key || std::strncmp(key, set.codecKeyAside, QuillexSettingsArea::kKeyChars) == 0) return;
    if (QuillexBridge* link = codec_link(set)) link->SetPendingKey(key);
    // The copy is brought up to date as well, so a further call before the next key_aside finds no
    // difference. It is done without a link too, and the key then simply stays in the area.
    std::snprintf(set.codecKeyAside, sizeof set.codecKeyAside, "%s", key);
}
void key_missing(ParSet& set, Param& item, int, int) {
    auto* key = dynamic_cast<PString*>(set.GetParam(PARAM_QLX_Key));
    const char* text = key ? key->GetText(0) : nullptr;
    // The notice is enabled while protection is on and the key item exists but holds nothing; a
    // null text and an empty one count alike.
    item.SetEnabled(value_of(set, PARAM_QLX_PasswordProtectStream) && key && (!text || !text[0]));
}
// Statement D: the destinations heading's style follows the level value.
// The shared line break takes the same number as its level (before the heading, in every walk).
void destinations_style(ParSet& set, Param& item, int, int) {
    // Levels 0 to 2 give style 4 and higher ones style 5. The row itself is declared with style 5,
    // and this replaces it in each walk, so a change of the level takes effect without a new
    // declaration.
    const int32_t style = set.level > 2 ? 5 : 4;
    if (PBr* lineBreak = set.SharedBreak()) lineBreak->SetLevel(style);
    if (auto* h = dynamic_cast<PHr*>(&item)) h->SetStyle(style);
}

constexpr int kDestinations = QuillexSettingsArea::kSlots;
// The destinations' items are numbered from their first: base + d.
constexpr int32_t kDestinationEnabled0 = PARAM_QLX_Enabled_0, kDestinationHost0 = PARAM_QLX_IP_0,
                  kDestinationPort0 = PARAM_QLX_Port_0,
                  kDestinationInterface0 = PARAM_QLX_Interface_0, kDestinationName0 = 8300;

Param* make_destination_list(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                             const ParamNames& longNames) {
    // The first ids of the five item groups of a destination; destination d adds d to each.
    // destination_declared walks the same array, so a further item for each destination has to be
    // entered here to be noticed there.
    set.codecDestinationEntries.baseIds = {kDestinationEnabled0, kDestinationHost0, kDestinationPort0,
                                           kDestinationInterface0, kDestinationName0};
    // The switch's base stands in the array and here again, so a new base id has to be changed in
    // both.
    set.codecDestinationEntries.onOffBaseId = kDestinationEnabled0;
    // The callbacks keep this pointer and not a copy, so the set has to outlive the list manager
    // that it is given to.
    ParSet* s = &set;
    // The smallest and the largest count come from the row's range, 1 and kDestinations. The three
    // callbacks clear, move and switch destinations in the set, so the manager itself needs no
    // knowledge of the codec's slots.
    return new PListManager(
        set.GetModel(), set.TextPool(), id, 0, static_cast<int32_t>(row.payload.minimum),
        static_cast<int32_t>(row.payload.maximum), static_cast<int32_t>(row.payload.resolution), 1, set.keyRecord,
        group, longNames, "Quillex targets|", [s](int i) { s->ClearCodecDestination(i); },
        [s](int from, int to) { s->MoveCodecDestination(from, to); },
        [s](int i, bool used) { s->SetCodecDestinationUsed(i, used); });
}
// A destination that the operator changed counts as in use.
void destination_declared(ParSet& set, Param&, int, int number) {
    // number counts the destinations from 1, while the ids and the list manager count from 0.
    const int d = number - 1;
    bool changed = false;
    // The hook sits on the name row, the last of the five, so the other items of this destination
    // are declared by then. TakeChanged stands left of the || so that all five flags are taken in
    // the same walk.
    for (int32_t first : set.codecDestinationEntries.baseIds)
        if (Param* p = set.FindDeclared(first + d)) changed = p->TakeChanged(kChangeScope) || changed;
    auto* manager = dynamic_cast<PListManager*>(set.FindDeclared(PARAM_QLX_OUTPUTCOUNT));
    // A change to any one of the five is enough: typing a host for the third destination makes the
    // list include index 2. Without a manager the changes are still taken and have no further
    // effect.
    if (changed && manager) manager->EnsureItem(d);
}


// One set of rows serves all destinations: the family repeats it, fieldAt gets the repetition k
// and returns that slot's field, and textBase(0) numbers the keys from 0, so the first
// destination's switch is QLXOn0. The name row has to stay last, as its hook reads the other four.
constexpr SectionRow kDestinationRowsDeclared[] = {
    switch_row(kDestinationEnabled0, "QLXOn%d", "Varnok Quillex Enabled %d", "On|%s").style(1)
        .fieldAt([](Common& c, int k) -> void* { return c.settings ? &c.settings->codec.slotEnabled[k] : nullptr; })
        .fixedLabels().textBase(0),
    text_row(kDestinationHost0, "QLXIP%d", "Varnok Quillex IP %d", "IP|%s").payload(text(64))
        .fieldAt([](Common& c, int k) -> void* { return c.settings ? c.settings->codec.slotHost[k] : nullptr; })
        .init(InitSource::Constant).fixedLabels().textBase(0).hook(marks<kResetIndividually>, kDeclareOnly),
    item_row(RowClass::Dec, kDestinationPort0, "QLXPo%d", "Varnok Quillex Port %d", "Port|%d").payload(digits(5))
        .width(FieldWidth::Int32)
        .fieldAt([](Common& c, int k) -> void* { return c.settings ? &c.settings->codec.slotPort[k] : nullptr; })
        .fixedLabels().textBase(0).clampOnLoad().hook(marks<kResetIndividually>, kDeclareOnly),
    enum_row(kDestinationInterface0, "QLXIf%d", "Varnok Quillex Interface %d", "NIC|%s")
        .payload(enum_list(0, 256, true))
        .fieldAt([](Common& c, int k) -> void* { return c.settings ? &c.settings->codec.slotInterface[k] : nullptr; })
        .fixedLabels().textBase(0).hook(marks<kKeptNumber>, kDeclareOnly),
    text_row(kDestinationName0, "QLXDe%d", "Varnok Quillex target description %d", "Description (for info only)|%s")
        .payload(text(32))
        .fieldAt([](Common& c, int k) -> void* { return c.settings ? c.settings->codec.slotName[k] : nullptr; })
        .init(InitSource::Constant).fixedLabels().textBase(0).hook(destination_declared, kDeclareAndAllPasses),
};
// ---- what the codec pages show (pass 3) ----
// E: the encoder is on; V the codec version; R: error correction is in use (E, a delay and an
// overhead above 0); G: GPS time stamping is on.
bool codec_encoder_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_QLX_Encoder_Enabled)); }
bool codec_fm_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_FM_Enabled)); }
int64_t codec_version(ParSet& set) { return current_int(set, PARAM_QLX_Version); }
// Version 2 and below do not offer Plus, and the comparison also covers version 0, which has a
// bitrate item of its own.
bool codec_plus_shown(ParSet& set, Param& p) { return codec_encoder_on(set, p) && codec_version(set) > 2; }
bool codec_v0_shown(ParSet& set, Param& p) { return codec_encoder_on(set, p) && codec_version(set) == 0; }
bool codec_v1_shown(ParSet& set, Param& p) {
    // The same split that bitrate_v1 applies to availability; here the encoder has to be on too.
    // The function and codec_v0_shown exclude each other through the version.
    return codec_encoder_on(set, p) && codec_version(set) > 0 && !is_on(set.GetParam(PARAM_QLX_PlusEnabled));
}
bool codec_plus_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_QLX_PlusEnabled)); }
bool codec_vbr_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_QLX_VariableBitrate)); }
bool codec_error_correction(ParSet& set, Param& p) {
    // Follows the rule of fec_info, so the notice comes up when that function has a text for it.
    // The rate limit is shown under the same condition.
    return codec_encoder_on(set, p) && current_int(set, PARAM_QLX_RedundancyPacketDelay) > 0 &&
           current_int(set, PARAM_QLX_RedundancyPacketOverhead) > 0;
}
bool codec_protect_shown(ParSet& set, Param& p) {
    Common* c = set.GetEngine();
    // keyPresent is read from the codec's area and not from the key item, so the switch waits
    // until the area reports a key.
    return codec_encoder_on(set, p) && c && c->settings && c->settings->codec.keyPresent != 0;
}
bool codec_key_shown(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_QLX_PasswordProtectStream)); }
bool codec_password_entered(ParSet& set, Param&) {
    Common* c = set.GetEngine();
    // The first character of the area's text decides, so the button appears once the store pass
    // has written a password there, and goes when the area's text is emptied. codec_hash_entered
    // does the same for the hash.
    return c && c->settings && c->settings->codec.password[0] != '\0';
}
bool codec_hash_entered(ParSet& set, Param&) {
    Common* c = set.GetEngine();
    return c && c->settings && c->settings->codec.hash[0] != '\0';
}
// A destination's address, port, interface and name: while the encoder is on and the
// destination's own switch is on.
bool codec_destination_shown(ParSet& set, Param& p) {
    // The current step tells which destination is being walked. Its number counts from 1, so
    // number 3 asks the switch PARAM_QLX_Enabled_0 + 2. Without a step there is no destination to
    // ask for, and the item is not shown.
    const WalkStep* step = set.CurrentStep();
    return codec_encoder_on(set, p) && step && is_on(set.GetParam(PARAM_QLX_Enabled_0 + step->number - 1));
}
bool codec_gps_on(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_QLX_gps_stamping_enabled)); }
bool codec_gps_device_shown(ParSet& set, Param&) {
    Param* selection = set.GetParam(PARAM_QLX_GpsNmeaDeviceSelection);
    // Selection -1 is the choice that needs a device name, and -2 the one that works with the
    // system clock. A selection that is itself not enabled hides both follow-up items, whatever
    // value it holds.
    return selection && selection->enabled.load() && current_int(set, PARAM_QLX_GpsNmeaDeviceSelection) == -1;
}
bool codec_gps_clock_shown(ParSet& set, Param&) {
    Param* selection = set.GetParam(PARAM_QLX_GpsNmeaDeviceSelection);
    return selection && selection->enabled.load() && current_int(set, PARAM_QLX_GpsNmeaDeviceSelection) == -2;
}
bool never_shown(ParSet&, Param&) { return false; }
bool codec_timestamps_shown(ParSet& set, Param&) {
    return get_current_bool_value(set.GetParam(NOSAVEPARAM_has_nmea_timestamps));
}

// An item that is not listed keeps the condition of its row, if it has one. The entry 8300 is
// kDestinationName0. The destinations' rows are matched by the id of their first destination, and
// codec_destination_shown then tells the destinations apart by the walk's step.
constexpr RowShown kCodecShown[] = {
    {ID_SUBLEVEL_QLX_PHR_STREAM, codec_encoder_on}, {ID_SUBLEVEL_QLX_PHR_TOP, codec_encoder_on},
    {ID_SUBLEVEL_QLX_PHR, codec_encoder_on},        {PARAM_QLX_Encoder_Enabled, codec_fm_on},
    {PARAM_QLX_Version, codec_encoder_on},          {PARAM_QLX_ResetInterval, codec_encoder_on},
    {NOSAVEPARAM_QLX_FEED_INFO, codec_encoder_on},
    {ID_OPEN_QLX_SETTINGS_SENDTOHOST, codec_encoder_on}, {ID_SUBLEVEL_QLX_PHR_RECOVERY, codec_encoder_on},
    {PARAM_QLX_RedundancyPacketDelay, codec_encoder_on}, {PARAM_QLX_RedundancyPacketOverhead, codec_encoder_on},
    {ID_OPEN_QLX_SECURITY, codec_encoder_on},       {ID_OPEN_QLX_SECURITY_TOP, codec_encoder_on},
    {NOSAVEPARAM_QLX_NOHASH, codec_encoder_on},     {PARAM_QLX_PlusEnabled, codec_plus_shown},
    {PARAM_QLX_Bitrate_V0, codec_v0_shown},         {PARAM_QLX_Bitrate_V1, codec_v1_shown},
    {PARAM_QLX_Bitrate_V4PLUS, codec_plus_on},      {PARAM_QLX_VariableBitrate, codec_plus_on},
    {PARAM_QLX_VariableBitrateBits, codec_vbr_on},  {PARAM_QLX_VariableBitrateQuality, codec_vbr_on},
    {PARAM_QLX_VXPMaxBytesPerSecond, codec_error_correction}, {NOSAVEPARAM_QLX_FEC_INFO, codec_error_correction},
    {PARAM_QLX_PasswordProtectStream, codec_protect_shown}, {PARAM_QLX_Key, codec_key_shown},
    {NOSAVEPARAM_QLX_Password_Apply, codec_password_entered}, {NOSAVEPARAM_QLX_Hash_Apply, codec_hash_entered},
    {ID_OPEN_QLX, codec_encoder_on},                {PARAM_QLX_OUTPUTCOUNT, codec_encoder_on},
    {PARAM_QLX_Enabled_0, codec_encoder_on},        {PARAM_QLX_IP_0, codec_destination_shown},
    {PARAM_QLX_Port_0, codec_destination_shown},    {PARAM_QLX_Interface_0, codec_destination_shown},
    {8300, codec_destination_shown},
    {ID_OPEN_QLX_GPS_SFN, codec_encoder_on},        {ID_OPEN_QLX_GPS, codec_encoder_on},
    {ID_OPEN_QLX_SETTINGS_GPS, codec_encoder_on},   {PARAM_QLX_gps_stamping_enabled, codec_encoder_on},
    {ID_OPEN_QLX_GPS_NMEA_PPS, codec_gps_on},       {PARAM_QLX_GpsNmeaDeviceSelection, codec_gps_on},
    {PARAM_QLX_GpsNmeaDeviceBaudrate, codec_gps_on}, {PARAM_QLX_GpsStampingDelay, codec_gps_on},
    {ID_OPEN_QLX_GPS_STATUS, codec_gps_on},         {PARAM_QLX_GpsNmeaDeviceName, codec_gps_device_shown},
    {PARAM_QLX_GpsSystemClockOffset, codec_gps_clock_shown}, {NOSAVEPARAM_has_gps_lock, never_shown},
    {NOSAVEPARAM_has_nmea_timestamps, never_shown}, {NOSAVEPARAM_has_nmea_timestamps_timestamp, codec_timestamps_shown},
    {NOSAVEPARAM_has_gps_encoderOffset, codec_timestamps_shown},
    {NOSAVEPARAM_gpsStatus_stamperSampleRate, codec_timestamps_shown},
    {ID_OPEN_QLX_STATIC, codec_encoder_on},         {NOSAVEPARAM_QLX_STATS_AVG_BITRATE, codec_encoder_on},
};
// A codec row with its pass-3 condition (shown unless the list names it).
template <size_t N>
constexpr std::array<SectionRow, N> codec_shown(std::array<SectionRow, N> rows) {
    // There is no test for an existing condition here: an entry replaces the row's own, and of two
    // entries for one id the last counts. io_shown does the opposite.
    for (SectionRow& r : rows)
        for (const RowShown& x : kCodecShown)
            if (x.id == r.id) r.shownWhen = x.when;
    return rows;
}

// The first nine destinations are everyone's (their name from level 3); the others are
// offered at level 100 only. Each row stands twice, once for each range of destinations, so that
// every destination still meets its five items in their order.
constexpr int32_t kEveryonesDestinations = 9;
constexpr auto destination_rows() {
    // The size follows the declared rows, so a row added there is doubled here without a change to
    // this function.
    constexpr size_t n = std::size(kDestinationRowsDeclared);
    std::array<SectionRow, 2 * n> out{};
    for (size_t i = 0; i < n; ++i) {
        // Of what this call sets, just the category remains; the level is given for each of the
        // two ranges below.
        SectionRow first = with_rights(kDestinationRowsDeclared[i], kIoRight);
        SectionRow rest = first;
        // lastK is inclusive and k counts from 0, so the first range is 0 to 8 and the second
        // starts at 9. The two leave no gap and do not overlap.
        first.lastK = kEveryonesDestinations - 1;
        // Among the first nine, the name needs level 3 and the other four items level 0.
        first.requiredLevel = first.id == kDestinationName0 ? 3 : 0;
        rest.firstK = kEveryonesDestinations;
        rest.requiredLevel = 100;
        // Row i goes to the places 2i and 2i + 1, so the two copies of an item lie side by side
        // and the items keep their order. Each destination matches one copy of a pair and so meets
        // its items once.
        out[2 * i] = first;
        out[2 * i + 1] = rest;
    }
    return out;
}
// The conditions are added after the split, so both copies of a row get the same one.
constexpr auto kDestinationRows = codec_shown(destination_rows());
constexpr RowFamily kDestinationFamily = row_family(kDestinationRows, kDestinations);

double gps_lock(Common&, int) { return 0.0; }
void gps_device_name(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    // The name belongs to selection -1. With any other choice the item stays declared and keeps
    // its text but is not available.
    item.SetAvailable(current_int(set, PARAM_QLX_GpsNmeaDeviceSelection) == -1);
}
void gps_clock_offset(ParSet& set, Param& item, int, int) {
    item.SetAvailable(current_int(set, PARAM_QLX_GpsNmeaDeviceSelection) == -2);
}
void gps_baud_rate(ParSet& set, Param& item, int mode, int number) {
    marks<kResetIndividually>(set, item, mode, number);
    // Any choice but the system clock reads from a device and so needs a baud rate. The item is
    // therefore available with -1 as well as with a device from the list.
    item.SetAvailable(current_int(set, PARAM_QLX_GpsNmeaDeviceSelection) != -2);
}
void enabled_while_stamping(ParSet& set, Param& item, int, int) {
    item.SetEnabled(is_on(set.GetParam(PARAM_QLX_gps_stamping_enabled)));
}
// Statement E: the codec link's measured sent bit rate.
void average_bitrate(ParSet& set, Param& item, int, int) {
    const QuillexBridge* link = codec_link(set);
    // Without a link -1 goes in, which codec_bitrate_text, as for any negative rate, turns into
    // the waiting text.
    if (auto* s = dynamic_cast<PString*>(&item))
        s->SetValue(codec_bitrate_text(link ? link->GetSentBitrate() : -1.0).c_str());
}

// For texts that the program writes itself. Saving them would bring back a state that no longer
// holds at the next start.
constexpr uint32_t kStatusText = kPostNotSaved | kPostNotIncluded;

// The order carries several rules: the protect switch's row sets the old key aside right before
// the key's row stores the new one, and the list manager is declared before the destinations,
// whose last row looks it up. No row that writes the area's key may come between the first two.
constexpr SectionRow kCodecRowsDeclared[] = {
    in_section(page(ID_SUBLEVEL_QLX, 1, "Quillex", {"Quillex"}), &kCodecSection),
    heading(ID_SUBLEVEL_QLX_PHR_STREAM, "Stream"),
    heading(ID_SUBLEVEL_QLX_PHR_TOP, "Stream"),
    heading(ID_SUBLEVEL_QLX_PHR, "Quality settings"),
    hooked(bound(boolean(PARAM_QLX_Encoder_Enabled, "QLXOn", "Varnok Quillex Enabled", {"Quillex Enabled|%s"}, 1),
                 codec_record::field<&QuillexSettingsArea::encoderEnabled>),
           codec_enabled),
    // Why the codec sends nothing, while it does not (the main loop's watch of what the chain
    // hands it: ModelServices::UpdateCodecFeed).
    posts(item(RowClass::String, NOSAVEPARAM_QLX_FEED_INFO, nullptr, nullptr, {"Status|%s"}, text(160)), kStatusText),
    hooked(bound(item(RowClass::Enum, PARAM_QLX_Version, "QLXVers", "Varnok Quillex  version", {"Version|%s"},
                      enum_list(kCodecVersions, 1024)),
                 codec_record::field<&QuillexSettingsArea::streamFormat>),
           codec_version_loaded, kDeclareOnly),
    bound(boolean(PARAM_QLX_PlusEnabled, "QLXPlus", "Use Varnok Quillex Plus",
                  {"Encode Quillex+ (very low bitrates)|%s", "Encode Quillex+|%s", "Quillex+|%s"}),
          codec_record::field<&QuillexSettingsArea::plusEnabled>),
    hooked(bound(item(RowClass::Enum, PARAM_QLX_Bitrate_V0, "QLXBaud", "Varnok Quillex Bitrate", {"Bitrate (V1)|%s"},
                      enum_list(kBitratesV0, 4096)),
                 codec_record::field<&QuillexSettingsArea::bitrateV0>),
           bitrate_v0),
    hooked(bound(item(RowClass::Enum, PARAM_QLX_Bitrate_V1, "QLXBau1", "Varnok Quillex Bitrate V2", {"Bitrate|%s"},
                      enum_list(kBitratesV1, 4096)),
                 codec_record::field<&QuillexSettingsArea::bitrateV1>),
           bitrate_v1),
    hooked(bound(item(RowClass::Enum, PARAM_QLX_Bitrate_V4PLUS, "QLXBa4P", "Varnok Quillex Bitrate Quillex Plus",
                      {"Bitrate|%s"}, enum_list(kBitratesPlus, 4096)),
                 codec_record::field<&QuillexSettingsArea::bitratePlus>),
           plus_only),
    hooked(bound(boolean(PARAM_QLX_VariableBitrate, "QLXVBR", "Use Varnok Quillex Plus variable bitrate",
                         {"Variable bitrate|%s"}),
                 codec_record::field<&QuillexSettingsArea::variableBitrate>),
           plus_only),
    hooked(bound(item(RowClass::Enum, PARAM_QLX_VariableBitrateBits, "QLXVBRB",
                      "Use Varnok Quillex Plus variable bitrate - Noise level", {"VBR noise threshold|%s"},
                      enum_list(kVbrNoise, 32768)),
                 codec_record::field<&QuillexSettingsArea::vbrBits>),
           vbr_only),
    hooked(bound(item(RowClass::Enum, PARAM_QLX_VariableBitrateQuality, "QLXVBRM",
                      "Use Varnok Quillex Plus variable bitrate - Maximum bitrate",
                      {"VBR maximum bitrate|%s", "VBR max|%s", "Max|%s"}, enum_list(kVbrMaximum, 4096)),
                 codec_record::field<&QuillexSettingsArea::vbrQuality>),
           vbr_only),
    bound(item(RowClass::Float, PARAM_QLX_ResetInterval, "QLXRInt", "Varnok Quillex Reset packet interval",
               {"Keyframe interval|%.1f sec", "Keyframe|%.1f sec"}, float_range(0, 5, 1, 3600)),
          codec_record::field<&QuillexSettingsArea::resetInterval>),
    heading(ID_OPEN_QLX_SETTINGS_SENDTOHOST, "HD output"),
    heading(ID_SUBLEVEL_QLX_PHR_RECOVERY, "Error correction"),
    bound(item(RowClass::Int, PARAM_QLX_RedundancyPacketDelay, "QLXRPD", "Varnok Quillex Redundancy packet delay",
               {"Send error recovery data every|%d packets", "Span|%d packets"}, int_range(0, 255, 4096)),
          codec_record::field<&QuillexSettingsArea::redundancyPacketDelay>, FieldWidth::Int32),
    bound(item(RowClass::Int, PARAM_QLX_RedundancyPacketOverhead, "QLXRPO", "Varnok Quillex Redundancy packet overhead",
               {"Number of errror recovery packets to send|%d packets", "Overhead|%d packets"},
               int_range(0, 255, 4096)),
          codec_record::field<&QuillexSettingsArea::redundancyPacketOverhead>, FieldWidth::Int32),
    bound(item(RowClass::Int, PARAM_QLX_VXPMaxBytesPerSecond, "QLXVMBS", "Varnok Quillex Rate limiter",
               {"Limit total bitrate to|%d kbit/s"}, int_range(0, 512, 16384)),
          codec_record::field<&QuillexSettingsArea::maxKbitPerSecond>, FieldWidth::Int32),
    hooked(posts(item(RowClass::TextDisplay, NOSAVEPARAM_QLX_FEC_INFO, nullptr, nullptr, {"%s|"}, text(95)),
                 kPostEnabledFollowsShown),
           fec_info),
    heading(ID_OPEN_QLX_SECURITY, "Security"),
    heading(ID_OPEN_QLX_SECURITY_TOP, "Security"),
    hooked(bound(boolean(PARAM_QLX_PasswordProtectStream, "QLXPWP", "Password protect stream",
                         {"Password protect stream|%s", "Protect stream|%s"}),
                 codec_record::field<&QuillexSettingsArea::passwordProtect>),
           key_aside),
    // The stream key is the instance's own: written to its settings file, never to a preset.
    hooked(posts(text_row(PARAM_QLX_Key, "QLXPWKe", "Stream hash key", "Active hash|%s", "Active|%s")
            .payload(text(32))
            .source([](Common& c) -> void* { return c.settings ? c.settings->codec.key : nullptr; }),
                 kPostNotIncluded | kPostNotInPresets),
           stream_key),
    hooked(item(RowClass::TextDisplay, NOSAVEPARAM_QLX_NOHASH, nullptr, nullptr,
                {"Password protection requires a hash code|"}, text(0)),
           key_missing),
    posts(text_row(NOSAVEPARAM_QLX_Password, "QLXPW", "Password (unsaved)", "New password|%s", "Password|%s", "Pwd|%s")
            .payload(text(128))
            .source([](Common& c) -> void* { return c.settings ? c.settings->codec.password : nullptr; }),
          kPostNotSaved),
    row_of(RowClass::Button, NOSAVEPARAM_QLX_Password_Apply, "Password to hash|").action(&Model::CodecPasswordToKey),
    posts(text_row(NOSAVEPARAM_QLX_Hash, "QLXKE", "Hash key (unsaved)", "New hash|%s", "Hash|%s").payload(text(32))
            .source([](Common& c) -> void* { return c.settings ? c.settings->codec.hash : nullptr; }),
          kPostNotSaved),
    row_of(RowClass::Button, NOSAVEPARAM_QLX_Hash_Apply, "Activate hash|").action(&Model::CodecActivateKey),
    hooked(as_row(heading(ID_OPEN_QLX, "Destinations"), [](SectionRow& r) { r.payload.style = 5; }),
           destinations_style),
    item_row(RowClass::Built, PARAM_QLX_OUTPUTCOUNT, "qlxNofO", "Number of active outputs")
        .range(1, kDestinations, 1000).make(make_destination_list),
    row_of(RowClass::Family, -1).family(&kDestinationFamily),

    // GPS time stamping.
    page(ID_SUBLEVEL_QLX_GPS, 2, nullptr, {"GPS"}),
    heading(ID_OPEN_QLX_GPS_SFN, "Single Frequency Network (SFN) GPS synchronization"),
    heading(ID_OPEN_QLX_GPS, "SFN synchronization"),
    heading(ID_OPEN_QLX_SETTINGS_GPS, "GPS synchronization"),
    bound(boolean(PARAM_QLX_gps_stamping_enabled, "QLXGPSON", "Varnok Quillex GPS time stamping enabled",
                  {"GPS time stamping|%s"}, 1),
          codec_record::field<&QuillexSettingsArea::gpsStamping>),
    heading(ID_OPEN_QLX_GPS_NMEA_PPS, "GPS USB device"),
    marked<kResetIndividually>(bound(item(RowClass::Enum, PARAM_QLX_GpsNmeaDeviceSelection, "QLXGPSSe",
                                          "Varnok Quillex GPS NMEA device", {"GPS NMEA device|%s", "NMEA device|%s"},
                                          enum_list(kGpsDevices, 256)),
                                     codec_record::field<&QuillexSettingsArea::gpsDevice>)),
    hooked(text_row(PARAM_QLX_GpsNmeaDeviceName, "QLXGPSDe", "Varnok Quillex GPS NMEA device name", "Device name|%s")
            .payload(text(256))
            .source([](Common& c) -> void* { return c.settings ? c.settings->codec.gpsDevicePath : nullptr; }),
           gps_device_name),
    hooked(bound(item(RowClass::Float, PARAM_QLX_GpsSystemClockOffset, "QLXGPSCO",
                      "Varnok Quillex GPS System clock offset", {"System clock offset vs GPS clock|%+.2f s"},
                      float_range(-1, 1, 2, 10)),
                 codec_record::field<&QuillexSettingsArea::gpsClockOffset>),
           gps_clock_offset),
    hooked(bound(item(RowClass::Enum, PARAM_QLX_GpsNmeaDeviceBaudrate, "QLXGPSBa",
                      "Varnok Quillex GPS NMEA device baud rate", {"Baudrate|%s"}, enum_list(kGpsBaudRates, 256000)),
                 codec_record::field<&QuillexSettingsArea::gpsBaudRate>),
           gps_baud_rate),
    bound(item(RowClass::Float, PARAM_QLX_GpsStampingDelay, "QLXGPSSO",
               "Varnok Quillex GPS NMEA USB timestamp reception delay", {"USB reception delay|%.3f s"},
               float_range(0, 0.25, 3, 10)),
          codec_record::field<&QuillexSettingsArea::gpsStampingDelay>),
    posts(heading(ID_OPEN_QLX_GPS_STATUS, "Status"), kPostEnabledFollowsShown),
    hooked(read_from(boolean(NOSAVEPARAM_has_gps_lock, nullptr, nullptr, {"GPS lock|%s"}, 2), gps_lock),
           enabled_while_stamping),
    width(hooked(boolean(NOSAVEPARAM_has_nmea_timestamps, nullptr, nullptr, {"NMEA data|%s"}, 2),
                 enabled_while_stamping),
          50),
    width(hooked(posts(item(RowClass::String, NOSAVEPARAM_has_nmea_timestamps_timestamp, nullptr, nullptr,
                            {"GPS NMEA data|%s"}, text(64)),
                       kStatusText),
                 enabled_while_stamping),
          50),
    hooked(posts(item(RowClass::String, NOSAVEPARAM_has_gps_encoderOffset, nullptr, nullptr,
                      {"Remaining offset to be compensated|%s"}, text(64)),
                 kStatusText),
           enabled_while_stamping),
    hooked(posts(item(RowClass::String, NOSAVEPARAM_gpsStatus_stamperSampleRate, nullptr, nullptr,
                      {"Average samples between NMEA|%s"}, text(64)),
                 kStatusText),
           enabled_while_stamping),

    // Statistics.
    page(ID_SUBLEVEL_QLX_STATS, 2, nullptr, {"Statistics"}),
    heading(ID_OPEN_QLX_STATIC, "Quillex statistics"),
    hooked(posts(item(RowClass::String, NOSAVEPARAM_QLX_STATS_AVG_BITRATE, nullptr, nullptr, {"Average bitrate|%s"},
                      text(33)),
                 kStatusText),
           average_bitrate),
    row_of(RowClass::Button, NOSAVEPARAM_QLX_STATS_RESET, "RESET MEASUREMENTS|")
        .action(&Model::ResetCodecMeasurements),
};
// The family row has the id -1 and so no entry in either list; the destinations were given their
// rights and conditions when kDestinationRows was made.
constexpr auto kCodecRows = codec_shown(rights_of(kCodecRowsDeclared));

// Saved items are distinct by their section and long name (the pair a settings file finds them by).
// Each table writes under sections of its own, so each is checked alone; the codec's
// destinations carry their number in their names.
constexpr RowSpan kWebSpan[] = {row_span(kWebRows)};
// The check takes an array of spans, so each table is wrapped in an array of one.
constexpr RowSpan kIoSpan[] = {row_span(kIoRows)};
constexpr RowSpan kCalibrationSpan[] = {row_span(kCalibrationRows)};
constexpr RowSpan kTailSpan[] = {row_span(kOutputTailRows)};
// Checked by the compiler: a second row with the same section and long name stops the build here,
// before two items could read each other's value from a settings file.
static_assert(row_saved_names_unique(kWebSpan), "two saved web interface items share section and long name");
static_assert(row_saved_names_unique(kIoSpan), "two saved I/O items share section and long name");
static_assert(row_saved_names_unique(kCalibrationSpan), "two saved calibration items share section and long name");
static_assert(row_saved_names_unique(kTailSpan), "two saved I/O items share section and long name");

}  // namespace

// The parts are separate tables because they are declared under different conditions: the web page
// goes with the first instance and the codec pages with a codec link. The texts name the tables
// and do not appear as item names.
const SectionTable kIoWebTable = section_table("I/O web interface", kWebRows);
const SectionTable kIoTable = section_table("I/O", kIoRows);
const SectionTable kIoCalibrationTable = section_table("I/O FM output calibration", kCalibrationRows);
const SectionTable kIoOutputTailTable = section_table("I/O low latency and self test", kOutputTailRows);
const SectionTable kIoCodecTable = section_table("I/O codec", kCodecRows);

// Rounds to whole kbit/s by adding a half before the cast cuts the fraction off: 128500 gives 129
// and 128499 gives 128. A negative rate stands for no measurement; 0 is a real value and reads 0
// kbit/s.
std::string codec_bitrate_text(double bitsPerSecond) {
    char text[32];
    if (bitsPerSecond < 0)
        std::snprintf(text, sizeof text, "Waiting for sufficient data");
    else
        std::snprintf(text, sizeof text, "%d kbit/s", static_cast<int>(bitsPerSecond / 1000.0 + 0.5));
    return text;
}

// Bands run from 1 (20 Hz) to 19 (57000 Hz), and element 0 of the table is a filler. Any other
// number, 0 and negative ones included, gives 0 and does not read outside the table.
float io_band_frequency(int band) { return band >= 1 && band <= kBands ? static_cast<float>(kBandHz[band]) : 0.0f; }

void build_params_io(ParSet& set, uint32_t& index, void*&, ParamNames& group, int32_t&, const int32_t*,
                     const int32_t*) {
    Common* c = set.GetEngine();
    // A set without an engine counts as the first instance and gets the web page. The same index
    // and group go through each call, so the order of the calls is the order of the sections.
    if (!c || c->instanceNumber == 0) set.DeclareSection(kIoWebTable, index, group);
    // These three tables are declared in each instance; the rows' own filters leave out what a
    // mode does not have. The calibration page follows the FM page it belongs to.
    set.DeclareSection(kIoTable, index, group);
    set.DeclareSection(kIoCalibrationTable, index, group);
    set.DeclareSection(kIoOutputTailTable, index, group);
    // The codec's record is in force at the end, with or without its pages.
    group = kCodecSection;
    // group has been set by the line above, so it names the codec's section on return whether or
    // not this call is made. The link is tested while the set is being built, along with the
    // engine itself.
    if (c && c->codecLink) set.DeclareSection(kIoCodecTable, index, group);
}
