// The processing builder's last section as rows: the level-1 page "Stereo" with its master
// switches, overview headings and goniometers, then the stereo boost, stereo image, stereo delay
// ("ACR"), L-R stereo reverb (with its room information line and equalizer curve) and fake
// stereo (channel delay) pages. Settings-file sections "Stereo", "Stereo Delay", "Stereo L-R
// Reverb" and "Channel Delay"; "Stereo" is current again after the last item.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/stereo_rows.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "platform/published_record.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

// Declares the stereo section of the parameter tree as one table of rows, with the hooks and
// conditions that the columns call. A walk goes through the rows from top to bottom, both when the
// items are declared and in the later passes, so a hook may only read items whose rows stand above
// its own. Passes 3 and 4 share one piece of state: a flag in the build context, taken at the
// overview heading and read by the last heading. Before the table is handed out, rows without a
// shown condition get the one of their page. The room text formatter works on plain values alone
// and needs no parameter set.
void reverb_room_text(char* out, size_t size, int type, float x, float y, float z) {
    // A size of zero has to leave here: the sums below compute size - 1 in an unsigned type, which
    // would wrap round to a huge number and lift the limit on the copies.
    if (!out || size == 0) return;
    // Counts the characters written so far. It never passes size - 1, which keeps the last byte of
    // the buffer free for the terminator.
    size_t used = 0;
    // Appends n characters and silently cuts what does not fit. With a size of 10, "Room, " brings
    // `used` to 6 and leaves room for 3, so "5.0" still fits whole; the next " x " finds room 0
    // and adds nothing, and the result is "Room, 5.0".
    auto put = [&](const char* text, size_t n) {
        // Cannot wrap below zero, because `used` grows by at most this amount in each call and so
        // stays at or below size - 1.
        const size_t room = size - 1 - used;
        if (n > room) n = room;
        // Copies characters without a terminator, so the buffer is not a valid C string until the
        // last line of the function has run.
        std::memcpy(out + used, text, n);
        used += n;
    };
    // Measures up to the terminator and leaves it out; copying it as well would end the text in
    // the middle once more pieces follow.
    auto put_text = [&](const char* text) { put(text, std::strlen(text)); };
    // A float with one decimal, as "%.1f" prints it in the "C" locale (the widest float fits).
    auto put_size = [&](float v) {
        // The largest finite float has 39 digits before the point; with a sign, the point and one
        // decimal that makes 42 characters.
        char digits[64];
        // std::to_chars does not look at the locale, so the decimal separator is a point even if
        // this runs before the process has set its locale. It rounds to the one decimal asked for:
        // 12.34 gives "12.3".
        const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 1);
        // std::to_chars writes no terminator, so the length comes from the end pointer it returns.
        // If the conversion fails, the length is 0 and the number is left out, while the words
        // around it still appear.
        put(digits, r.ec == std::errc() ? static_cast<size_t>(r.ptr - digits) : 0);
    };
    // The numbers 0 and 1 are the values of the reverb type options. Type 0 prints all three
    // lengths: 5, 4 and 2.5 give "Room, 5.0 x 4.0 x 2.5 meters".
    if (type == 0) {
        put_text("Room, ");
        put_size(x);
        put_text(" x ");
        put_size(y);
        put_text(" x ");
        put_size(z);
        put_text(" meters");
    } else if (type == 1) {
        // A plate has two dimensions, so z is accepted but not printed: 2 and 1.5 give "Plate, 2.0
        // x 1.5 meters" whatever z holds.
        put_text("Plate, ");
        put_size(x);
        put_text(" x ");
        put_size(y);
        put_text(" meters");
    } else {
        // Reached for every type other than 0 and 1, negative ones included, so the display line
        // still gets a text for a number outside the option list.
        put_text("Error");
    }
    // In bounds even after a cut, because `used` is at most size - 1. With a size of 1 nothing but
    // this terminator is written and the text is empty.
    out[used] = '\0';
}

namespace {

// The `section` column of a row is a pointer, so these records need to live as long as the table
// does. A record stays current until a later row switches it: the Stereo Image page names none and
// goes on under "Stereo" from the boost page before it.
const ParamNames kStereoSection = section_record("Stereo");
// Current from the delay page's row up to the reverb page's row. A new row placed between those
// two is written to this file section without naming it.
const ParamNames kStereoDelaySection = section_record("Stereo Delay");
// The reverb equalizer's items belong here too, since no row between the reverb page and the fake
// stereo page switches the record.
const ParamNames kReverbSection = section_record("Stereo L-R Reverb");
// The page shown as "Fake Stereo" keeps its items under this title. The title is the section name
// in settings and preset files, so changing it to match the page would move the items to another
// section.
const ParamNames kChannelDelaySection = section_record("Channel Delay");

// The mask is 1 << 3 = 8, the bit of pass 4 alone. Hooks with it stay silent while the tree is
// built, so declaring a switch does not write the engine's entry copy.
constexpr uint32_t kStoreOnly = walk_mode_bit(kWalkStore);
// Passes 3 and 4: an effect of the group was on as the overview page found the switches.
constexpr uint32_t kEffectActive = 1u << 31;

// Follows the table pointer at once, so the equalizer's band table has to be in place before a
// pass reaches a row bound to it. Returning a reference matters: the sequence count taken from it
// must be the one in the engine's own table, not in a copy.
PeqSettings& reverb_bands(Common& c) { return *sub(c).stereoReverb.peq.table; }
// The reverb equalizer's band settings are read whole by its curve updates.
PublishedSequence* reverb_bands_published(Common& c) { return &reverb_bands(c).sequence; }

using reverb_bands_record = record_fields<pointee_of<settings_room, &AudioSubchainSettings::stereoReverb,
        &ReverbSettings::peq, &peq_data::table>>;

// The goniometer pairs of the engine's history: the unprocessed input, the repaired and the
// processed stereo signal.
template <int Pair, int Axis>
void* gonio_ring(Common& c) {
    // Gives null while the engine has no history. Pair and axis are template arguments because a
    // row's column holds a plain function pointer and can pass no extra values: gonio_ring<1, 0>
    // is the source of the goniometer after repair and gonio_ring<1, 1> its second ring.
    return c.history ? c.history->gonio[Pair][Axis] : nullptr;
}

// The meter names are arrays rather than literals in the rows because they serve as template
// arguments of meter_record: C++ does not accept a string literal there, but does accept an array
// with static storage.
constexpr char kBoostMeter[] = "ID_StereoBoost_Output";
constexpr char kBoostMeterIn[] = "ID_StereoBoost_Output_IN";
constexpr char kBoostMeterOut[] = "ID_StereoBoost_Output_OUT";
// Boost, phase and width each have three meter rows: a plain one, an _IN and an _OUT. Only the
// plain one of each carries kPostEnabledFollowsShown; the other two just track the bypass.
constexpr char kPhaseMeter[] = "ID_StereoImage_PhaseOutput";
constexpr char kPhaseMeterIn[] = "ID_StereoImage_PhaseOutput_IN";
constexpr char kPhaseMeterOut[] = "ID_StereoImage_PhaseOutput_OUT";
constexpr char kWidthMeter[] = "ID_StereoImage_WidthOutput";
constexpr char kWidthMeterIn[] = "ID_StereoImage_WidthOutput_IN";
constexpr char kWidthMeterOut[] = "ID_StereoImage_WidthOutput_OUT";
// The delay page has no plain meter, just this pair, and here both rows carry
// kPostEnabledFollowsShown.
constexpr char kDelayMeterIn[] = "ID_StereoDelay_In";
constexpr char kDelayMeterOut[] = "ID_StereoDelay_Out";

// ---- hooks ----

void loaded_on(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
// Pass 4: the delay's and the reverb's switches also go to the engine's entry copy, which the
// block start reads.
void stereo_delay_stored(ParSet& set, Param& item, int, int) {
    // Runs after the pass has stored the row's own field and takes the value from the item again.
    // Without an engine it does nothing. The atomic store gives a reader on another thread either
    // the old or the new value; being relaxed, it promises nothing about the order in which that
    // reader sees the other fields.
    if (Common* engine = set.GetEngine())
        engine->entry.stereoDelayOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}
// The reverb's counterpart of the hook above. It fills a flag of its own in the entry copy, so
// putting the wrong one of the two hooks on a row would switch the other effect.
void stereo_reverb_stored(ParSet& set, Param& item, int, int) {
    if (Common* engine = set.GetEngine())
        engine->entry.stereoReverbOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}
// The phase flip means something only while the difference is delayed.
void flip_declared(ParSet& set, Param& item, int, int) {
    // Finds the delay because its row stands above the flip row, and the delay's own declare hook,
    // which sets up its special low value 0, has run by then. If the flip row moved above it, the
    // lookup would have no declared delay to return.
    PFloat* delay = find_declared_float(set, PARAM_StereoDelay_Delay);
    // A missing delay counts the same as one at its special value: the flip is disabled. The null
    // test has to come first, as the second half calls a method on the pointer.
    item.SetEnabled(delay && delay->IsRegularValue());
    // Hooks run after the declaration's own work, so the flip starts switched off even if the
    // engine's field holds something else at that moment.
    static_cast<PBool&>(item).SetLoadedValue(false);
}
// Repeats the test of flip_declared for passes 3 and 4, because the enabledWhen column is not used
// while the tree is declared. Both have to change together, or the flip's state would jump at the
// first pass after the build.
bool flip_enabled(ParSet& set, Param&) {
    PFloat* delay = find_declared_float(set, PARAM_StereoDelay_Delay);
    return delay && delay->IsRegularValue();
}
// The Z items have no meaning for a plate (1).
bool not_plate(ParSet& set, Param&) { return current_int(set, PARAM_StereoReverb_plate) != 1; }
// Covers the declaration, where the enabledWhen column does not act yet, with the same condition
// the column uses later. The type row stands above the three Z rows, so its value is already there
// to read.
void z_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(not_plate(set, item)); }
// The room description, when the tree is built and by every pass 4 (the text changes only when
// it differs).
void room_text_declared(ParSet& set, Param& item, int, int) {
    // Matches the row's text length of 63 plus the terminator. The longest room the size items
    // allow, "Room, 50.0 x 50.0 x 50.0 meters", takes 31 characters.
    char text[64];
    // Reads the items and not the engine, so the line describes what the user has set. The type
    // and the three sizes are declared above this row; placed before them, the row would ask for
    // items that do not exist yet when the tree is built. For a plate, z is passed as well but the
    // formatter leaves it out.
    reverb_room_text(text, sizeof text, static_cast<int>(current_int(set, PARAM_StereoReverb_plate)),
                     current_float(set, PARAM_StereoReverb_size_room_x),
                     current_float(set, PARAM_StereoReverb_size_room_y),
                     current_float(set, PARAM_StereoReverb_size_room_z));
    // The cast holds only because the row is of class TextDisplay; this hook must not be put on a
    // row of another class.
    static_cast<PDisplayText&>(item).SetValue(text);
}
// The wall roughness is a relative dispersion of the reflection paths, shown against the image
// distance the reverb's build last computed (100 times it); until the block has computed one,
// against the reverb's length factor of 10.
constexpr float kReverbLengthFactor = 10.0f;
// Sets the factor between the relative value and the number on the screen. With the fallback of 10
// the factor is 1000, so the item's upper limit of 0.005 reads 5.0; after the reverb has computed
// a distance of 4 the factor is 400 and the same setting reads 2.0.
void roughness_declared(ParSet& set, Param& item, int mode, int) {
    // Starts from the fallback, so every branch that finds no usable distance below ends with a
    // factor that is not zero.
    float distance = kReverbLengthFactor;
    const Common* engine = set.GetEngine();
    // While the tree is built the fallback is used even if an engine is present. In passes 3 and 4
    // both the engine and its settings may be missing, so the two pointers are tested before the
    // distance is read.
    if (mode != kWalkDeclare && engine && engine->settings) {
        // Written by the reverb's build on its own thread.
        const float computed = PublishedAccess::Load(engine->settings->stereoReverb.computedDistance);
        // Zero and negative distances keep the fallback, and so does a NaN, for which the
        // comparison is false. Without the test, a distance of 0 would make every roughness read
        // as 0.0.
        if (computed > 0.0f) distance = computed;
    }
    // Changes how the value is displayed, not the value: the relative dispersion that pass 4
    // stores in the engine stays the same when the room changes.
    static_cast<PFloat&>(item).SetDisplayScale(100.0f * distance);
}
// The hand-drawn curve counts in files and presets only while the parametric bands are not in
// force.
void reverb_parametric_declared(ParSet& set, Param& item, int, int) {
    // The item handed in is the row's own switch between the two kinds of equalizer; the curve is
    // named by its identifier. The curve's row stands above this one, so it is already declared
    // when the hook first runs.
    include_curve_unless_parametric(set, item, PARAM_reverb_equalizer_peq);
}
// Both settings count: with the equalizer off the result is false even if the parametric mode is
// still selected, and the selection is kept for when the equalizer is switched on again.
bool reverb_parametric_heading(ParSet& set, Param&) {
    return current_on(set, PARAM_reverb_equalizer_on) && current_int(set, PARAM_REVERB_EQ_PEQ_on) == 1;
}
// Gives the heading its state at declaration; from then on the enabledWhen column applies the same
// condition in passes 3 and 4. The equalizer's switch and its mode are both declared above the
// heading.
void reverb_parametric_heading_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(reverb_parametric_heading(set, item));
}
// After the last setting that shapes the reverb's equalizer curve.
void reverb_change_report(ParSet& set, Param&, int, int) {
    // Hangs on the row of the LF slope, the last one that shapes the curve, so one walk has
    // handled every band before the changes are reported. The first list names nine single items;
    // the second gives the first identifier of three numbered runs and the 6 is their length, 27
    // settings together. The 6 has to follow the rows' repeat count, and a new curve setting has
    // to go into a list and above the row with this hook.
    report_curve_changes(set, PARAM_reverb_equalizer_peq,
                         {PARAM_REVERB_EQ_PEQ_Gain_LF, PARAM_REVERB_EQ_PEQ_Frequency_LF, PARAM_REVERB_EQ_PEQ_Q_LF,
                          PARAM_REVERB_EQ_PEQ_Gain_HF, PARAM_REVERB_EQ_PEQ_Frequency_HF, PARAM_REVERB_EQ_PEQ_Q_HF,
                          PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE, PARAM_REVERB_EQ_PEQ_Frequency_LF_SLOPE,
                          PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE},
                         {PARAM_REVERB_EQ_PEQ_Gain_0, PARAM_REVERB_EQ_PEQ_Frequency_0, PARAM_REVERB_EQ_PEQ_Q_0}, 6,
                         set.reverbCurveRefresh);
}
// For the two headings over the later goniometers. Their enabledWhen conditions act from passes 3
// and 4 on; until then the headings start enabled, as the state they depend on has not been
// gathered while the tree is still being declared.
void enabled_now(ParSet&, Param& item, int, int) { item.SetEnabled(true); }

// ---- passes 3 and 4 ----
// The stereo group switch and each effect's switch behind the hear gate before its block
// (stereo boost 8, image 9, L-R phase 10, delay 11, fake stereo 12, reverb 13).
bool stereo_on(ParSet& set) { return front_rules::on(set, PARAM_AllStereo_Enabled); }
// The group switch and the gate both have to allow it, so switching the group off hides all six
// effect switches. The argument is the gate in front of the block, one below the block's number:
// boost passes 7, image 8, L-R phase 9, delay 10, fake stereo 11 and reverb 12.
template <int Gate>
bool effect_switch_shown(ParSet& set, Param&) { return stereo_on(set) && front_rules::hear_gate_at(set, Gate); }
// Not the same as leaving the column empty: an empty one is filled with the page's condition. The
// delay page's heading needs this, or it would vanish with the delay switched off. So does the
// goniometer after processing, which stands on the fake stereo page but shows the result of the
// whole chain.
bool always(ParSet&, Param&) { return true; }
// On the overview, before the effects' switches are refreshed: whether any of them was on.
void effects_taken(ParSet& set, Param&, int mode, int) {
    // At declaration the four switches below have no items yet, since their rows come later in the
    // table, so there is nothing to ask.
    if (mode == kWalkDeclare) return;
    bool any = false;
    // Boost, image, delay and reverb count here; the L-R phase and fake stereo switches do not.
    // The call stands on the left of the `||`, so each switch is asked even after an earlier one
    // was found on.
    for (int32_t id : {PARAM_StereoBoost_Enabled, PARAM_StereoImage_Enabled, PARAM_StereoDelay_Enabled,
                       PARAM_stereo_reverb_on})
        any = front_rules::on(set, id) || any;
    // Clears the flag as well as setting it, so the answer of an earlier walk cannot remain once
    // the last effect is switched off. The heading that reads it comes at the end of the same
    // table, after this row.
    set.build.SetFlag(kEffectActive, any);
}
// Reads the flag rather than the switches. By the time the walk reaches the last heading it has
// already refreshed those switches, so asking them here could give another answer than the one
// taken at the overview.
bool effect_active(ParSet& set, Param&) { return set.build.Flag(kEffectActive); }
// Asks the two repair switches directly, with no flag in between, because neither is declared in
// this table and the walk of these rows does not refresh them. One of them being on is enough.
bool repair_active(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_StereoAzimuth_Enabled) || front_rules::on(set, PARAM_StereoFixPhase_on);
}
// Hides the flip together with the delay it belongs to. The delay's row comes first in the walk,
// so its shown state is already up to date for this pass. A delay at its special value hides the
// flip as well, where flip_enabled alone would only grey it out.
bool flip_shown(ParSet& set, Param&) {
    return front_rules::shown(set, PARAM_StereoDelay_Delay) && front_rules::regular(set, PARAM_StereoDelay_Delay);
}
// The delay's high-pass needs blocks longer than 256 samples (block size index above 8).
bool highpass_shown(ParSet& set, Param&) {
    // Index 8 hides the two high-pass items and 9 shows them. The delay's switch is tested here
    // too because a row with its own condition no longer gets the page's, and without it the items
    // would stay visible with the delay off.
    return front_rules::on(set, PARAM_StereoDelay_Enabled) && current_int(set, PARAM_QualityLatency_BlockSize) > 8;
}
// Repeats the reverb switch that the page's condition would otherwise supply, then adds the type.
// For a plate the Z items are therefore both hidden and disabled, the latter through their
// enabledWhen column.
bool z_shown(ParSet& set, Param& item) { return front_rules::on(set, PARAM_stereo_reverb_on) && not_plate(set, item); }

// The numbers are what the engine's shape field stores, and not_plate and reverb_room_text compare
// with the same 0 and 1, so they cannot be renumbered here alone. The type's row gives the number
// of entries as 2; a third type needs that count, the item's range and both functions changed.
const EnumOption kReverbTypes[] = {{0, "Room", "Room (3D)"}, {1, "Plate", "Plate (2D)"}};

// ---- column shorthands ----

// A level meter of the analysis block (style 7 on the boost and delay pages, 8 on the image page).

constexpr SectionRow kStereoRows[] = {
    // Page "Stereo".
    page_row(ID_SUBLEVEL_STEREO, "Stereo").depth(1).title("Stereo").in(kStereoSection),
    // On whatever the engine holds, and never saved.
    switch_row(PARAM_StereoEnabled, "StEnable", "Enabled", "Stereo enhancements|%s").style(1).value(1)
        .post(kPostNotSaved),
    heading_row(ID_OPEN_STEREO_ALL, "Stereo").hook(effects_taken, kPasses34),
    // The engine's stereo group switch (the block start reads it beside each block's own).
    switch_row(PARAM_AllStereo_Enabled, "StEnablA", "Enabled", "Stereo enhancements|%s").style(1)
        .field([](Common& c) -> void* { return &c.engineSettings.allStereoEnabled; }, FieldWidth::Byte)
        .post(kPostNotSaved).hook(loaded_on, kDeclareOnly).shownWhen(front_rules::gate_at<7>),
    heading_row(ID_OPEN_GONIO1, "Original stereo"),
    row_of(RowClass::Gonio, OUTPUT_GONIO1).second(gonio_ring<0, 1>).source(gonio_ring<0, 0>).web(-1, 500),
    heading_row(ID_OPEN_STEREO_AZIMUTHOVERVIEW, "Azimuth"),
    heading_row(ID_OPEN_STEREO_BOOSTOVERVIEW, "Stereo Boost"),
    heading_row(ID_OPEN_STEREO_BOOST_SHORT, "Boost"),
    heading_row(ID_OPEN_STEREO_IMAGEOVERVIEW, "Stereo Image"),
    heading_row(ID_OPEN_STEREO_IMAGEOVERVIEW_SHORT, "Phase Width"),
    heading_row(ID_OPEN_STEREO_DELAYOVERVIEW, "ACR Stereo"),
    heading_row(ID_OPEN_STEREO_DELAY_SHORT, "Delay"),
    // The record passes through "Stereo Delay" and back to "Stereo" here; no item lies between.
    heading_row(ID_OPEN_STEREO_REVERBOVERVIEW, "L-R Reverb").in(kStereoSection),
    heading_row(ID_OPEN_GONIO2, "Stereo after repair").enabledWhen(repair_active)
        .hook(enabled_now, kDeclareOnly),
    row_of(RowClass::Gonio, OUTPUT_GONIO2).second(gonio_ring<1, 1>).source(gonio_ring<1, 0>).post(kPostTrackBypass)
        .web(-1, 500),
    // Page "Stereo Boost".
    page_row(ID_SUBLEVEL_STEREO_BOOST, "Stereo Boost", "St Boost").depth(2).title("Stereo Boost").in(kStereoSection),
    heading_row(ID_OPEN_STEREO_BOOST, "Stereo Boost").shownWhen(front_rules::on_is<PARAM_StereoBoost_Enabled>),
    switch_row(PARAM_StereoBoost_Enabled, "StBoosEn", "Stereo Boost Enabled", "Multiband Stereo Enhancer|%s")
        .style(1)
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::boostEnabled>)
        .shownWhen(effect_switch_shown<7>),
    switch_row(PARAM_StereoBoost_ExcessiveReverbProtection_Enabled, "StBoRevb",
               "Stereo Boost Excessive Reverb Protection Enabled", "Protect against excessive reverb|%s")
        .field(settings_field<&AudioSubchainSettings::reverbProtection>),
    switch_row(PARAM_StereoBoost_NotBelowOriginal, "StBoAbov", "Stereo Boost - Never reduce below original level",
               "Never reduce stereo level below original|%s")
        
        .field(settings_field<&AudioSubchainSettings::oldMultiband, &Multiband2WideSettings::enhancer_not_below_input>),
    float_row(PARAM_StereoBoost_Strength, "StBoStr", "Stereo Boost strength", "Effect strength|%.1f").decimals(1)
        .range(0, 10, 100)
        .field(settings_field<&AudioSubchainSettings::oldMultiband, &Multiband2WideSettings::enhancer_strength>),
    float_row(PARAM_StereoBoost_MaxIncrease, "StBoMxIn", "Stereo Boost maximum amplification", "Maximum increase|%.2fx",
              "Max increase|%.2fx")
        .decimals(2).range(0, 10, 100)
        .field(settings_field<&AudioSubchainSettings::oldMultiband, &Multiband2WideSettings::enhancer_max_increase>),
    float_row(PARAM_StereoBoost_Multiply, "StBoMul", "Stereo Boost multiplier", "Reduce resulting stereo to|%.f%%",
              "Stereo mult|%.0f%%")
        .range(0, 1, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::oldMultiband, &Multiband2WideSettings::enhancer_multiply>),
    row_of(RowClass::DisplayOne, ID_StereoBoost_Output, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode().color(7)
        .extra(-1).fieldAt(meter_record<kBoostMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown),
    row_of(RowClass::DisplayOne, ID_StereoBoost_Output_IN, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(7).extra(-1).fieldAt(meter_record<kBoostMeterIn, false>).init(InitSource::Constant)
        .post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_StereoBoost_Output_OUT, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(7).extra(-1).fieldAt(meter_record<kBoostMeterOut, false>).init(InitSource::Constant)
        .post(kPostTrackBypass),
    // Page "Stereo Image".
    page_row(ID_SUBLEVEL_STEREO_IMAGE, "Stereo Image", "St Image").depth(2).title("Stereo Image"),
    heading_row(ID_SUBLEVEL_STEREO_REPAIR, "Stereo phase repair filters")
        .shownWhen(front_rules::shown_is<PARAM_StereoImage_Enabled>),
    heading_row(ID_OPEN_STEREO_IMAGE, "Stereo Image").style(2).shownWhen(front_rules::shown_is<PARAM_StereoImage_Enabled>),
    switch_row(PARAM_StereoImage_Enabled, "StImagEn", "Stereo Image Enabled", "Stereo Image enabled|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::enabled>)
        .shownWhen(effect_switch_shown<8>),
    switch_row(PARAM_StereoDiff, "StImDiff", "Stereo Image Difference", "Stereo Image Difference|%s")
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::diff>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_StereoImage_Enabled>),
    heading_row(ID_STEREOIMAGE_BASS, "Bass"),
    heading_row(ID_STEREOIMAGE_PHASESHIFT, "Phase shift"),
    heading_row(ID_STEREOIMAGE_DYNAMIC, "Dynamic effects"),
    heading_row(ID_STEREOIMAGE_LIMIT, "Limit phase differences"),
    heading_row(ID_STEREOIMAGE_RESULT, "Result"),
    switch_row(PARAM_StereoCenterBass, "StImCBas", "Center bass", "Center bass|%s")
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::centerBass>),
    float_row(PARAM_StereoPhaseShift, "StImPhas", "Extra phase shift", "Phase shift|%+4.f deg").range(-1, 1, 2)
        .times(180).field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::shift>),
    float_row(PARAM_StereoPhaseAmplifier, "StImWidt", "Image phase amplifier", "Image phase amplifier|%4.f%%",
              "Phase|%4.f%%")
        .range(0, 8, 25).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::amplifier>),
    row_of(RowClass::DisplayOne, ID_StereoImage_PhaseOutput, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(8).extra(-1).fieldAt(meter_record<kPhaseMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown),
    row_of(RowClass::DisplayOne, ID_StereoImage_PhaseOutput_IN, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(8).extra(-1).fieldAt(meter_record<kPhaseMeterIn, false>).init(InitSource::Constant)
        .post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_StereoImage_PhaseOutput_OUT, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(8).extra(-1).fieldAt(meter_record<kPhaseMeterOut, false>).init(InitSource::Constant)
        .post(kPostTrackBypass),
    float_row(PARAM_StereoPhaseWidth, "StImSepa", "Image width amplifier", "Image width amplifier|%4.f%%",
              "Width|%4.f%%")
        .range(0, 8, 25).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::width>),
    row_of(RowClass::DisplayOne, ID_StereoImage_WidthOutput, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(8).extra(-1).fieldAt(meter_record<kWidthMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown),
    row_of(RowClass::DisplayOne, ID_StereoImage_WidthOutput_IN, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(8).extra(-1).fieldAt(meter_record<kWidthMeterIn, false>).init(InitSource::Constant)
        .post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_StereoImage_WidthOutput_OUT, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode()
        .color(8).extra(-1).fieldAt(meter_record<kWidthMeterOut, false>).init(InitSource::Constant)
        .post(kPostTrackBypass),
    // Starts at 0 whatever the engine holds, and is never saved.
    float_row(PARAM_StereoPhaseMaxStrength, "StImMxPh", "Image phase amplifier maximum separation strength (new)",
              "Image phase amplifier maximum separation strength|%4.f%%", "Max separ|%4.f%%")
        .times(100).post(kPostNotSaved),
    float_row(PARAM_StereoPhaseMaxAngle, "StImLim", "Image phase amplifier maximum angle (new)",
              "Limit phase difference|%+4.f deg", "Limit phase|%4.f deg")
        .times(180).field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::maxAngle>),
    float_row(PARAM_StereoStereoOnly, "StImStSt", "Mono or stereo only", "Keep only stereo sounds|%+3.f%%")
        .range(-1, 1, 2).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::stereoOnly>),
    heading_row(ID_OPEN_STEREO_LMINR, "Stereo Phase").style(2).shownWhen(front_rules::shown_is<PARAM_StereoLminR_Enabled>),
    switch_row(PARAM_StereoLminR_Enabled, "StImLREn", "Stereo L-R effects enabled", "Stereo L-R effects enabled|%s")
        .style(1)
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::lminREnabled>)
        .shownWhen(effect_switch_shown<9>),
    heading_row(ID_OPEN_STEREO_PHASE, "Stereo Phase").shownWhen(front_rules::on_is<PARAM_StereoLminR_Enabled>),
    float_row(PARAM_StereoLminRPhase, "StImLRDe", "L-R Phase", "L-R Phase|%+4.f deg").times(180)
        .field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::lminRPhase>)
        .shownWhen(front_rules::on_is<PARAM_StereoLminR_Enabled>),
    db_row(PARAM_StereoLminRBoost, "StImLRBo", "L-R Boost", "L-R Boost|%+.1f dB").decimals(1).range(0.5, 2, 10)
        .times(100).field(settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::lminRBoost>)
        .shownWhen(front_rules::on_is<PARAM_StereoLminR_Enabled>),
    // Page "Stereo Delay".
    page_row(ID_SUBLEVEL_STEREO_DELAY, "Stereo Delay", "ACR").depth(2).title("Stereo Delay").in(kStereoDelaySection),
    heading_row(ID_OPEN_STEREO_DELAY, "ACR Stereo").shownWhen(always),
    switch_row(PARAM_StereoDelay_Enabled, "StDlOn", "Enabled", "Wideband delayed stereo enhancer|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::on>)
        .hook(stereo_delay_stored, kStoreOnly).shownWhen(effect_switch_shown<10>),
    switch_row(PARAM_StereoDelay_Difference, "StDlDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::diff>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_StereoDelay_Enabled>),
    switch_row(PARAM_StereoDelay_hear, "StDlHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearDelayedStereo>)
        .post(kPostHear).shownWhen(front_rules::hear_allowed),
    heading_row(ID_OPEN_ACR_BEHAVIOR, "Behavior"),
    float_row(PARAM_StereoDelay_Level, "StDlLvl", "Boost", "L-R enhancement|%.0f %%").range(0, 3, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::level>),
    float_row(PARAM_StereoDelay_Delay, "StDlChan", "Delay", "L-R Delay|%.1f msec", "Delay|%.1f msec").decimals(1)
        .range(0, 20, 1000)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::delayMs>)
        .hook((low_special<kOff, 0.0f>), kDeclareOnly),
    db_row(PARAM_StereoDelay_Maximum, "StDlMax", "Limit below", "Threshold|%+.1f dB").decimals(1).range(0.01, 1, 10)
        .times(100).field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::limitBelow>),
    float_row(PARAM_StereoDelay_Maximum_Zero, "StDlMaxZ", "Do nothing if wider than",
              "Stop all action if input is wider than|%.0f %%", "Stop if input wider than|%.0f %%", "Stop above|%.0f %%")
        .range(0.01, 2, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::stopIfWider>).web(60),
    float_row(PARAM_StereoDelay_Minimum_Zero, "StDlMinZ", "Do nothing if smaller than", "Or smaller than|%.0f %%",
              "Stop below|%.0f %%")
        .range(0, 0.1).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::nothingBelow>).web(40),
    switch_row(PARAM_StereoDelay_flip_phase, "StDlFlip", "Flip phase", "Flip phase|%s")
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::flipPhase>)
        .enabledWhen(flip_enabled).hook(flip_declared, kDeclareOnly).shownWhen(flip_shown),
    heading_row(ID_STEREODELAY_MORE, "More Stereo Delay settings"),
    heading_row(ID_OPEN_STEREO_DELAY_DISPLAY, "Input, Extra Stereo & Limiter"),
    row_of(RowClass::DisplayOne, ID_StereoDelay_In, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode().color(7)
        .extra(-1).fieldAt(meter_record<kDelayMeterIn, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown),
    row_of(RowClass::DisplayOne, ID_StereoDelay_Out, "|").meter(0, 0, 0, -1, -1).meterMode(1).peakMode().color(7)
        .extra(-1).fieldAt(meter_record<kDelayMeterOut, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown),
    heading_row(ID_OPEN_STEREO_DELAY_BANDPASS, "Frequency range"),
    float_row(PARAM_StereoDelay_highpass_start, "StDlHipS", "Highpass start frequency", "Highpass from|%.0f Hz")
        .range(0, 1000, 192000)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::highpassFrom>).web(50)
        .shownWhen(highpass_shown),
    float_row(PARAM_StereoDelay_highpass_end, "StDlHipE", "Highpass stop frequency", "Highpass to|%.0f Hz")
        .range(0, 1000, 192000)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::highpassTo>).web(50)
        .shownWhen(highpass_shown),
    float_row(PARAM_StereoDelay_lowpass_start, "StDlLopS", "Lowpass start frequency", "Lowpass from|%.0f Hz")
        .range(2500, 24000, 192000)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::lowpassFrom>).web(35),
    float_row(PARAM_StereoDelay_lowpass_end, "StDlLopE", "Lowpass stop frequency", "Lowpass to|%.0f Hz")
        .range(2500, 24000, 192000)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::lowpassTo>).web(35),
    db_row(PARAM_StereoDelay_lowpass_end_level, "StDlLopL", "Lowpass end level", "End level|%.0f dB (%.0f%%)",
           "End level|%.0f dB")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::lowpassEndLevel>).web(30),
    heading_row(ID_OPEN_STEREO_DELAY_PUNCH_DETECTION, "Punch detection"),
    float_row(PARAM_StereoDelay_peak_detection_effect_strength, "StDlPVES", "Peak detection volume effect strength",
              "Volume effect|%.0f%%")
        .times(100).field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::volumeEffect>),
    float_row(PARAM_StereoDelay_SPARTACUS_release_speed, "StDlMETH", "Peak detection method 1 release speed",
              "Fadeout|%.7f")
        .decimals(6).range(1e-07, 0.001).curve(4)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::method1Release>),
    float_row(PARAM_StereoDelay_peak_detection_contrast_lplusr, "StDlPDCM", "Peak detection contrast L+R",
              "L+R Contrast|%.0f%%")
        .range(1, 1.5, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::contrastSum>).web(50),
    float_row(PARAM_StereoDelay_peak_detection_contrast_lminr, "StDlPDCS", "Peak detection contrast L-R",
              "L-R Contrast|%.0f%%")
        .range(1, 5, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::contrastDiff>).web(50),
    float_row(PARAM_StereoDelay_peak_detection_attack_speed, "StDlPDAS", "Peak detection attack speed", "Attack|%.5f")
        .decimals(3).range(0.0001, 1).curve(3)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::attack>).web(50),
    float_row(PARAM_StereoDelay_peak_detection_release_speed, "StDlPDRS", "Peak detection release speed", "Release|%.6f")
        .decimals(5).range(1e-06, 0.01).curve(4)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::release>).web(50),
    float_row(PARAM_StereoDelay_peak_detection_release_speed_slow, "StDlPDR2",
              "Peak detection relative release speed for volume", "Relative volume release|%.1f%%",
              "Rel. vol. release|%.1f%%")
        .decimals(1).range(0.1, 0.9).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::relativeRelease>),
    float_row(PARAM_StereoDelay_peak_detection_follow_speed, "StDlPDFS", "Peak detection drop speed",
              "Speedup drop speed|%.5f", "Speedup drop|%.5f")
        .decimals(4).range(1e-05, 0.1).curve(2)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::peakDrop>).web(50),
    float_row(PARAM_StereoDelay_peak_detection_speedup_multiplier, "StDlPDSM",
              "Peak detection response speedup multiplier", "Relative speedup|x%.1f", "Speedup|x%.1f")
        .decimals(1).range(0, 10, 100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::speedUp>).web(50),
    heading_row(ID_OPEN_STEREO_DELAY_SPEEDS, "Response speeds"),
    float_row(PARAM_StereoDelay_peak_follow_attack_speed, "StDlPFAS", "Peak follow attack speed",
              "Peak follow attack|%.7f", "Peak attack|%.7f")
        .decimals(3).range(0.0001, 1).curve(4)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::peakAttack>),
    float_row(PARAM_StereoDelay_peak_follow_release_speed, "StDlPFRS", "Peak follow release speed",
              "Peak follow release|%.7f", "Peak release|%.7f")
        .decimals(6).range(1e-07, 0.001).curve(4)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::peakRelease>),
    float_row(PARAM_StereoDelay_secondary_speedup, "StDl2nd", "Secundary measurement speedup",
              "Secondary tightness speedup|x%.1f", "Secondary|x%.1f")
        .decimals(1).range(1, 50, 1024)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::secondarySpeedUp>),
    float_row(PARAM_StereoDelay_attenuation_attack_speed, "StDlAtAS", "Attenuation attack speed",
              "Attenuation attack|%.7f", "Att. attack|%.7f")
        .decimals(3).range(0.0001, 1).curve(4)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::attenuationAttack>),
    float_row(PARAM_StereoDelay_attenuation_release_speed, "StDlAtRS", "Attenuation release speed",
              "Attenuation release|%.7f", "Att. release|%.7f")
        .decimals(5).range(1e-06, 0.01).curve(4)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::attenuationRelease>),
    float_row(PARAM_StereoDelay_switch_off_if_too_much_stereo_speed, "StDlSOIT", "Switch off if too much stereo speed",
              "Switch off speed|%.7f")
        .decimals(6).range(1e-07, 0.001).curve(4)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::switchOffSpeed>),
    float_row(PARAM_StereoDelay_lookahead, "StDlLook", "Lookahead time", "Lookahead time|%.1f ms", "Lookahead|%.1f ms")
        .decimals(1).range(0, 4, 100)
        .field(settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::lookAheadMs>),
    // Page "Stereo Reverb" (the record passes through "Stereo" on its way).
    page_row(ID_SUBLEVEL_STEREO_REVERB, "Stereo Reverb", "Reverb").depth(2).title("Stereo Reverb")
        .in(kReverbSection),
    heading_row(ID_OPEN_STEREO_REVERB, "L-R Stereo Reverb").shownWhen(front_rules::shown_is<PARAM_stereo_reverb_on>),
    switch_row(PARAM_stereo_reverb_on, "StRvOn", "Stereo Reverb Enabled", "L-R Stereo Reverb enabled|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::on>)
        .hook(stereo_reverb_stored, kStoreOnly).shownWhen(effect_switch_shown<12>),
    heading_row(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_CONFIG, "Room/plate details"),
    heading_row(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_SPEAKER, "Speaker placement"),
    heading_row(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_MICROPHONE, "Microphone placement"),
    heading_row(ID_OPEN_STEREO_REVERB_BLOCKING, "Blocking"),
    switch_row(PARAM_stereo_reverb_diff, "StRvDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::diff>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_stereo_reverb_on>),
    switch_row(PARAM_stereo_reverb_hear, "StRvHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearLminRReverb>)
        .post(kPostHear).shownWhen(front_rules::hear_allowed),
    // Neither files nor presets carry it.
    switch_row(PARAM_stereo_reverb_collect_immediately, "StRvBLOC", "Block during calculation of room shape",
               "Block on startup|%s")
        
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::collectImmediately>)
        .post(kPostNotSaved | kPostNotInPresets),
    db_row(PARAM_stereo_reverb_wet, "StRvWet", "Wet", "Effect strength|%+.1f dB").decimals(1).range(0.0625, 1, 16)
        .times(100).field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::wet>),
    heading_row(ID_OPEN_STEREO_REVERB_SETTINGS, "Settings"),
    heading_row(ID_OPEN_STEREO_REVERB_BEHAVIOR_STRENGTH, "Effect"),
    heading_row(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE, "Room / Plate size"),
    heading_row(ID_OPEN_STEREO_REVERB_BEHAVIOR_DIMMING, "Fading"),
    heading_row(ID_OPEN_STEREO_REVERB_BEHAVIOR, "Room / Plate properties").style(3),
    enum_row(PARAM_StereoReverb_plate, "StRvPlat", "Reverb type", "Type|%s").range(0, 1, 16)
        .options(kReverbTypes, 2)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::shape>),
    float_row(PARAM_StereoReverb_size_room_x, "StRvSRX", "Room size X", "Room size X|%.2f m").decimals(2)
        .range(0.5, 50, 1000).field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::room>),
    float_row(PARAM_StereoReverb_size_room_y, "StRvSRY", "Room size Y", "Room size Y|%.2f m").decimals(2)
        .range(0.5, 50, 1000).field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::room, 1>),
    float_row(PARAM_StereoReverb_size_room_z, "StRvSRZ", "Room size Z", "Room size Z|%.2f m").decimals(2)
        .range(0.5, 50, 1000).field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::room, 2>)
        .enabledWhen(not_plate).hook(z_declared, kDeclareOnly).shownWhen(z_shown),
    float_row(PARAM_StereoReverb_source_room_x, "StRvSoX", "Source X", "Source X|%.1f %%").decimals(1).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::source>),
    float_row(PARAM_StereoReverb_source_room_y, "StRvSoY", "Source Y", "Source Y|%.1f %%").decimals(1).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::source, 1>),
    float_row(PARAM_StereoReverb_source_room_z, "StRvSoZ", "Source Z", "Source Z|%.1f %%").decimals(1).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::source, 2>)
        .enabledWhen(not_plate).hook(z_declared, kDeclareOnly).shownWhen(z_shown),
    float_row(PARAM_StereoReverb_pos_room_x, "StRvMiX", "Microphone X", "Microphone X|%.1f %%").decimals(1)
        .times(100).field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::microphone>),
    float_row(PARAM_StereoReverb_pos_room_y, "StRvMiY", "Microphone Y", "Microphone Y|%.1f %%").decimals(1)
        .times(100).field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::microphone, 1>),
    float_row(PARAM_StereoReverb_pos_room_z, "StRvMiZ", "Microphone Z", "Microphone Z|%.1f %%").decimals(1)
        .times(100).field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::microphone, 2>)
        .enabledWhen(not_plate).hook(z_declared, kDeclareOnly).shownWhen(z_shown),
    row_of(RowClass::TextDisplay, ID_TEXT_ROOMINFO, "%s|").textLength(63).text("")
        .hook(room_text_declared, kDeclareAndStore),
    float_row(PARAM_StereoReverb_distance_from_microphone, "StRvDMic", "Main microphone distance",
              "Microphone distance|%.1f %%")
        .decimals(1).range(0, 1, 16).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::micDistance>),
    float_row(PARAM_StereoReverb_wall_fade, "StRvWFad", "Wall reflectiveness", "Wall reflectiveness|%.2f %%")
        .decimals(2).times(100)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::wallReflectiveness>),
    float_row(PARAM_StereoReverb_wall_smoothness_errors, "StRvWRou", "Wall roughness",
              "Wall roughness/dispersion|%.1f mm")
        .decimals(5).range(0, 0.005)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::wallRoughness>)
        .hook(roughness_declared, kDeclareAnd34),
    item_row(RowClass::Peq, PARAM_reverb_equalizer_peq, "REqPeq", "PEQ", "PEQ|")
        .source(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::peq>)
        .post(kPostTrackBypass | kPostEnabledFollowsShown).shownWhen(front_rules::on_is<PARAM_reverb_equalizer_on>),
    heading_row(ID_REVERB_EQ_MAIN, "Equalizer").style(2),
    switch_row(PARAM_reverb_equalizer_on, "REqOn", "Enabled", "Equalizer|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::equalizerOn>),
    enum_row(PARAM_REVERB_EQ_PEQ_on, "REqPOn", "Use parametric equalizer", "Parametric EQ|%s").range(0, 1, 10)
        .options(kParametricOptions, 2).field(reverb_bands_record::field<&PeqSettings::mode>)
        .published(reverb_bands_published).hook(reverb_parametric_declared, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_reverb_equalizer_on>),
    heading_row(ID_REVERB_EQ_POSTFILTER, "Post filtering").shownWhen(front_rules::on_is<PARAM_reverb_equalizer_on>),
    heading_row(ID_OPEN_REVERB_EQ_SETTINGS, "Post filter settings").post(kPostEnabledFollowsShown)
        .shownWhen(front_rules::on_is<PARAM_reverb_equalizer_on>),
    heading_row(ID_REVERB_EQ, "Parametric equalizer").style(3).shownWhen(front_rules::on_is<PARAM_reverb_equalizer_on>),
    heading_row(ID_REVERB_EQ_PEQ, "Parametric equalizer").style(3).enabledWhen(reverb_parametric_heading)
        .hook(reverb_parametric_heading_declared, kDeclareOnly)
        .shownWhen(front_rules::parametric_shown<PARAM_REVERB_EQ_PEQ_on>),
    // The six parametric bands: one loop over l = 1 to 6 (identifiers 6779 + l, 6789 + l, 6799 + l).
    float_row(PARAM_REVERB_EQ_PEQ_Gain_0, "RStPGai%d", "Parametric equalizer gain %d", "Gain|%.1f dB").decimals(1)
        .range(-12, 12, 100).field(reverb_bands_record::field<&PeqSettings::gains>).fixedLabels().repeat(6)
        .engineStep(sizeof(float)).published(reverb_bands_published)
        .shownWhen(front_rules::parametric_shown<PARAM_REVERB_EQ_PEQ_on>),
    float_row(PARAM_REVERB_EQ_PEQ_Frequency_0, "RStPFr%d", "Parametric equalizer frequency %d", "Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(reverb_bands_record::field<&PeqSettings::frequencies>)
        .fixedLabels().repeat(6).engineStep(sizeof(float)).published(reverb_bands_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_0>),
    float_row(PARAM_REVERB_EQ_PEQ_Q_0, "RStPQ%d", "Parametric equalizer Q %d", "Q|%.2f").decimals(2)
        .range(0.125, 8, 100).curve(2).field(reverb_bands_record::field<&PeqSettings::q>).fixedLabels().repeat(6)
        .engineStep(sizeof(float)).published(reverb_bands_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_0>),
    float_row(PARAM_REVERB_EQ_PEQ_Gain_LF, "RStLGain", "Parametric equalizer LF gain", "LF Gain|%.2f dB")
        .decimals(2).range(-12, 12, 100).field(reverb_bands_record::field<&PeqSettings::gains, 10>)
        .published(reverb_bands_published).shownWhen(front_rules::parametric_shown<PARAM_REVERB_EQ_PEQ_on>),
    float_row(PARAM_REVERB_EQ_PEQ_Frequency_LF, "RStLFrq", "Parametric equalizer LF frequency", "LF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(reverb_bands_record::field<&PeqSettings::lowFrequency>)
        .published(reverb_bands_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_LF>),
    float_row(PARAM_REVERB_EQ_PEQ_Q_LF, "RStLQ", "Parametric equalizer LF Q", "LF Q|%.2f").decimals(2)
        .range(0.125, 8, 100).curve(2).field(reverb_bands_record::field<&PeqSettings::group>)
        .published(reverb_bands_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_LF>),
    float_row(PARAM_REVERB_EQ_PEQ_Gain_HF, "RStHGain", "Parametric equalizer HF gain", "HF Gain|%.2f dB")
        .decimals(2).range(-12, 12, 100).field(reverb_bands_record::field<&PeqSettings::gains, 11>)
        .published(reverb_bands_published).shownWhen(front_rules::parametric_shown<PARAM_REVERB_EQ_PEQ_on>),
    float_row(PARAM_REVERB_EQ_PEQ_Frequency_HF, "RStHFrq", "Parametric equalizer HF frequency", "HF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(reverb_bands_record::field<&PeqSettings::highFrequency>)
        .published(reverb_bands_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_HF>),
    float_row(PARAM_REVERB_EQ_PEQ_Q_HF, "RStHQ", "Parametric equalizer HF Q", "HF Q|%.2f").decimals(2)
        .range(0.125, 8, 100).curve(2).field(reverb_bands_record::field<&PeqSettings::group, 1>)
        .published(reverb_bands_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_HF>),
    float_row(PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE, "RStLGaiO", "Parametric equalizer LF slope gain",
              "LF Gain (slope)|%.2f dB")
        .decimals(2).range(-12, 12, 100).field(reverb_bands_record::field<&PeqSettings::gains, 12>)
        .published(reverb_bands_published).shownWhen(front_rules::parametric_shown<PARAM_REVERB_EQ_PEQ_on>),
    float_row(PARAM_REVERB_EQ_PEQ_Frequency_LF_SLOPE, "RStLFrqO", "Parametric equalizer LF slope frequency",
              "LF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(reverb_bands_record::field<&PeqSettings::slopeFrequency>)
        .published(reverb_bands_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE>),
    float_row(PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE, "RStLQOR", "Parametric equalizer LF slope", "LF Slope|%.1f dB/oct")
        .decimals(1).range(3, 32, 100).field(reverb_bands_record::field<&PeqSettings::group, 3>)
        .published(reverb_bands_published).hook(reverb_change_report, kDeclareAnd34)
        .shownWhen(front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE>),
    // Page "Fake Stereo".
    page_row(ID_SUBLEVEL_STEREO_FAKE, "Fake Stereo", "Fake").depth(2).title("Fake Stereo").in(kChannelDelaySection),
    heading_row(ID_OPEN_STEREO_FAKE, "Fake Stereo").shownWhen(front_rules::on_is<PARAM_stereo_channeldelay_on>),
    switch_row(PARAM_stereo_channeldelay_on, "StAzFake", "Fake Stereo Enabled", "Fake Stereo enabled|%s").style(1)
        
        .field(settings_field<&AudioSubchainSettings::channelDelay, &decltype(AudioSubchainSettings::channelDelay)::on>)
        .shownWhen(effect_switch_shown<11>),
    row_of(RowClass::TextDisplay, ID_NEEDS_NON_HQ_MODE,
           "Fake Stereo currently does not work for Quality settings above 100%|")
        .text(""),
    float_row(PARAM_ChannelDelayLeftDelay, "StAzChan", "Left Delay", "Delay right channel by|%.3f msec").decimals(3)
        .range(-0.1, 0.1, 10)
        .field(settings_field<&AudioSubchainSettings::channelDelay, &decltype(AudioSubchainSettings::channelDelay)::leftDelay>),
    heading_row(ID_OPEN_GONIO2_2, "Stereo after processing").enabledWhen(effect_active)
        .hook(enabled_now, kDeclareOnly).in(kStereoSection).shownWhen(always),
    row_of(RowClass::Gonio, OUTPUT_GONIO2_2).second(gonio_ring<2, 1>).source(gonio_ring<2, 0>).web(-1, 500)
        .shownWhen(always),
};

// The pages' shown conditions, for the rows that carry none of their own.
const PageShown kStereoPages[] = {
    {ID_SUBLEVEL_STEREO, always},
    {ID_SUBLEVEL_STEREO_BOOST, front_rules::on_is<PARAM_StereoBoost_Enabled>},
    {ID_SUBLEVEL_STEREO_IMAGE, front_rules::on_is<PARAM_StereoImage_Enabled>},
    {ID_SUBLEVEL_STEREO_DELAY, front_rules::on_is<PARAM_StereoDelay_Enabled>},
    {ID_SUBLEVEL_STEREO_REVERB, front_rules::on_is<PARAM_stereo_reverb_on>},
    {ID_SUBLEVEL_STEREO_FAKE, front_rules::on_is<PARAM_stereo_channeldelay_on>},
};
// Fills empty shown conditions from the page a row stands on and keeps those already given. The
// boost strength has none and becomes visible with the boost's switch; the switch itself keeps
// effect_switch_shown<7>, otherwise turning the boost off would hide the only means of turning it
// on again. Moving a row to another page therefore also changes when it is shown.
const auto kStereoRowsWalked = with_shown_fallback_by_page(kStereoRows, always, kStereoPages);

// The check takes a list of spans, so that a section made of several arrays can be tested as one;
// this section has a single array. It looks at the constexpr rows, since the filled-in ones above
// are merely const and cannot be read at compile time.
constexpr RowSpan kStereoSpans[] = {row_span(kStereoRows)};
// A row that breaks the rules of the check stops the build here, before any settings file could be
// written with it.
static_assert(section_rows_sound(kStereoSpans));

}  // namespace

// Holds a pointer to the filled-in rows and their count, not the rows, so those have to be defined
// above and live as long as the program. A const at namespace scope is private to its source file
// unless an extern declaration is seen first, so other files can use the table only if an included
// header declares it. The name "stereo" is the table's own and not a section title in files.
const SectionTable kStereoTable = section_table("stereo", kStereoRowsWalked);
