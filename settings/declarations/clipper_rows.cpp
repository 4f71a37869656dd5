// The bass, highs and clipping builder's pages after the bass effects, as rows: the highs effects
// (Dezedere Rediv and the highs exciter), the limiting and clipping page with the final peak
// remover, the lossy-stream preparation and the BS412 limiter (its time intervals and the Hot Sound
// compressor), the bass clipper and the simple clipper, and the advanced clipper's pages (main
// page and pre-limiter, bass, highs and CPU, bass intermodulation protection, sound and Tirvane).
// The advanced clipper's enable switch is the engine's loudness switch (the block start hands it
// to the chains' output paths, whose clipper section runs only while it is set).
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/clipper_rows.h"

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

#include "dsp/clipper/preclip_display.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_status.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/clipper_levels.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

using namespace front_rules;

// Declares these pages' settings as constexpr tables of rows; a row ties an identifier and saved
// key to texts, a range, an engine field, and the conditions and hooks the settings walk runs. The
// small functions before the tables answer those conditions by reading other items of the ParSet.
// Row order therefore matters: a condition on an earlier row sees the current run, one on a later
// row sees what the previous run left. State carried between rows sits in walkLatches and the
// legacy clipper flags. At the end the tables get fallback shown conditions and are published
// together.
const ParamNames kClipperCommon = section_names(find_section_names("Clipper", "Common"));
// Used by the limiting page's row and once more inside the advanced clipper table, where the
// non-FM drive row switches to it and the meter row right after switches back to kClipperCommon.
// The tables call .in() where the section changes, so a row moved to another place may need its
// own .in().
const ParamNames kGlobalCommon = section_names(find_section_names("Global processing settings", "Common"));
// Named by the "Highs effects" page row alone; the Dezedere Rediv page row directly below it names
// its own section, so none of the effect's settings are declared under this one.
const ParamNames kBassExciterSection = section_record("Bass Exciter");
// The rows are constexpr while these records are plain const objects, so a row can refer to a
// record but cannot copy its contents at compile time. The records therefore need static storage,
// as they have here, for as long as the tables are in use.
const ParamNames kDezedereSection = section_record("Dezedere Rediv");
// Taken over at the highs exciter's page row in the middle of the highs effects table. The
// exciter's rows must stay below that page row, because the rows above it are declared under the
// Dezedere Rediv's section.
const ParamNames kHighsExciterSection = section_record("Highs Exciter");
// A two-part name, section and subsection. It is named by the heading for the lossy FM stream
// protection; the BS412 page row that follows a few rows later names its own section again.
const ParamNames kClipperLossySection = section_record("Clipper", "Lossy compression output optimization");
// Holds the page row, several headings and the graphs of the BS412 limiter, while the limiter's
// settings are declared under kBs412Section. The limiting table switches between the two more than
// once, so check the nearest .in() above a row before adding one beside it.
const ParamNames kFmBs412Section = section_record("FM Transmitter", "BS412");
// The section of the BS412 limiter's own settings and of the time interval page. The Hot Sound
// page shares that table and names no other section.
const ParamNames kBs412Section = section_record("BS412");
// Entered at the attack speed row and left at the next "MPX output power" heading, which returns
// to kFmBs412Section. The rows in between, the decay speed and the remaining peaks level, name no
// section themselves.
const ParamNames kBs412CompressorSection = section_record("BS412", "Singleband Compressor");
// Named by the bass clipper's page row, which also carries the hook that takes the clipper
// latches. The rows down to the simple clipper's page row name no section of their own.
const ParamNames kBassClipperSection = section_record("Bass Clipper");
// The record says "Final Limiter" while the page is titled "Simple Clipper". Settings are saved
// under the pair of section and long name, so changing this text to match the title would change
// the pairs under which existing values are kept.
const ParamNames kFinalLimiterSection = section_record("Final Limiter");


// Hear flags: the Dezedere Rediv's position, the highs exciter's and bass clipper's group flags
// (expanded by their places into the variants the blocks sit at).
constexpr int kDezederePosition = 34, kHighsExciterGroup = 35, kBassClipperGroup = 57;

// The width a field of this type is stored in by a row of class C; the compiler refuses a field
// whose type the class cannot hold.
template <RowClass C, class T>
constexpr FieldWidth width_of() {
    // The branches are chosen with if constexpr, so the static_assert of a class is instantiated
    // for that class alone. The rows call this with the field's type taken through declval in an
    // unevaluated context, so changing a field's type in the settings struct stops the build at
    // its row instead of misreading memory at run time.
    if constexpr (C == RowClass::Bool) {
        // A switch is one byte, plain or atomic. A field of another type, such as an int32_t or a
        // bool, stops the build here, because the row reaches it through an untyped pointer and
        // has no other way to notice the mismatch.
        static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, std::atomic<uint8_t>>);
        // The assert above leaves two types, so a type that is not the plain byte must be the
        // atomic one and no third case is needed.
        return std::is_same_v<T, uint8_t> ? FieldWidth::Natural : FieldWidth::AtomicByte;
    } else if constexpr (C == RowClass::Int) {
        // Three integer types pass: 64 bit, 32 bit and atomic 32 bit. An unsigned or 16 bit field
        // is refused.
        static_assert(std::is_same_v<T, int64_t> || std::is_same_v<T, int32_t> || std::is_same_v<T,
            std::atomic<int32_t>>);
        // The natural width of an integer row is 64 bits, so a plain int32_t field has to be
        // marked Int32. For example, an int64_t gives Natural and an int32_t gives Int32; treating
        // the second as natural would touch four bytes beyond the field.
        return std::is_same_v<T, int64_t>   ? FieldWidth::Natural
               : std::is_same_v<T, int32_t> ? FieldWidth::Int32
                                            : FieldWidth::AtomicInt32;
    } else if constexpr (C == RowClass::Enum) {
        // Choice rows also accept a single byte, which integer rows do not. A 64 bit field is
        // refused here although it is the natural type of an integer row.
        static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T,
            std::atomic<int32_t>>);
        // The natural width depends on the class: an int32_t field is Natural for a choice row but
        // Int32 for an integer row. This is why the class is a template argument and the width
        // cannot be derived from the field type alone.
        return std::is_same_v<T, int32_t>   ? FieldWidth::Natural
               : std::is_same_v<T, uint8_t> ? FieldWidth::Byte
                                            : FieldWidth::AtomicInt32;
    } else if constexpr (C == RowClass::Float || C == RowClass::FloatDb || C == RowClass::FloatRev) {
        // The linear, decibel and reversed float rows share one storage rule, since they differ in
        // how the value is presented and not in the field's type. A double field is refused.
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, std::atomic<float>>);
        // Plain floats are Natural and atomic floats get their own width, so the code that follows
        // the untyped pointer knows which of the two kinds of access the field needs.
        return std::is_same_v<T, float> ? FieldWidth::Natural : FieldWidth::AtomicFloat;
    } else {
        // This branch has no static_assert, so a class that reaches it gets no check of its field
        // type. In these tables it is used for the distortion curve row, whose source is the whole
        // clipperPeq record.
        return FieldWidth::Natural;  // a record the item's class reads itself (a curve)
    }
}
// A field of the audio settings object, with the width its type asks for.

// The Hot Sound compressor's records, which its block reads whole behind the stage record's
// sequence count: the band record (switch, density, drive, levels, speeds, ratio) and the stage
// record (limit times, exponential release, progressive ratio).
Compressor2Settings* hot_sound(Common& c) { return c.settings ? sub(c).bs412.compressor : nullptr; }
// Gives the rows of the Hot Sound compressor the address of the record's sequence count, passed to
// them through .published(). A new row whose field lies inside the compressor's record needs it as
// well, while a row on the ordinary audio settings, such as the extra dynamics, goes without.
PublishedSequence* hot_sound_published(Common& c) {
    // Goes through hot_sound so that both empty cases end in null here: no audio settings yet, and
    // settings whose compressor pointer is not set.
    Compressor2Settings* s = hot_sound(c);
    return s ? &s->sequence : nullptr;
}
// The switch is the low byte of the band record's first word.

template <int K>
void* track(Common& c) {
    // The index is a template argument, so track<241> is an ordinary function that captures
    // nothing and can be named in a constexpr row. It returns null while the analysis data does
    // not exist. K is not checked against the size of records, so a new index has to lie inside
    // that array.
    return c.analysis ? static_cast<void*>(&c.analysis->records[K]) : nullptr;
}

// A named array because low_special takes its text as a template argument, and a string literal
// cannot be one. The harmonics removal row uses it as low_special<kNo, 0.0f>, so the text belongs
// to the lowest setting.
inline constexpr char kNo[] = "no";

// The meters of the BS412 time intervals: a level scale of 12 dB in 6 dB steps, style 4.

template <float Offset>
void display_offset(ParSet&, Param& item, int, int) {
    // The cast is unchecked, so this hook may sit on rows that build a PFloat and on no others. It
    // is used with -100 on the even harmonics limit row: that row stores 1 to 11 and multiplies by
    // 100, so a stored 1 reads as 0 % instead of 100 %.
    static_cast<PFloat&>(item).SetDisplayOffset(Offset);
}

// Several hooks of one row, in order.
template <RowHookFn... Hooks>
void hooks(ParSet& set, Param& item, int mode, int number) {
    (Hooks(set, item, mode, number), ...);
}
// The enabled flag from a condition on the items before, at the build and in passes 3 and 4.
template <bool (*Condition)(ParSet&)>
void enabled_by(ParSet& set, Param& item, int, int) {
    // The answer is written anew at each call, so it lasts until the next one of the registered
    // passes. The Condition has the signature bool(ParSet&) and does not see the item; a condition
    // that needs the item cannot be used here. Being enabled is separate from being shown, which
    // the row's shownWhen decides.
    item.SetEnabled(Condition(set));
}
// A page or heading kept for older settings: deprecated, hidden unless deprecated settings are
// shown, but kept in view while the switch Keep is on (at the declaration, before that switch
// exists, kept).
template <int32_t Keep>
void deprecated_kept(ParSet& set, Param& item, int mode, int) {
    // The engine pointer may be null here, which is why the next lines test it before they read
    // engineSettings.
    Common* c = set.GetEngine();
    // The short circuit matters: in the declaration mode on() is not called at all, since the item
    // named by Keep is declared further down than the page or heading carrying this hook. Both
    // uses follow that order, the pre-limiter page and the old bass protection heading.
    const bool keep = mode == kWalkDeclare || on(set, Keep);
    // Without an engine the first argument is true, the same as with forceShowDeprecated at 0; a
    // nonzero setting makes it false. With the setting at 0 and the Keep switch off, the arguments
    // are true and false, and the page or heading falls under the deprecated rule with nothing to
    // keep it in view.
    item.SetDeprecated(!(c && c->engineSettings.forceShowDeprecated != 0), keep);
}

// Turns an identifier into a function of the signature that enabled_by expects. It reads the value
// alone and not whether the switch is shown, so a heading hooked with it stays enabled while its
// switch is true but hidden.
template <int32_t Id>
bool on_value(ParSet& set) { return value_on(set, Id); }

// ---- highs effects ----
// The dadiruzadud's highpass detection is followed only while its spectral hole filler is shown
// and on.
bool spectral_hole_follow(ParSet& set) { return on(set, PARAM_Dadiruzadud_SpectralHole_On); }
// The gate's per-band levels from its threshold and weights.
// Pass 3 derives them from the copy the last pass 4 stored (pass 4 stores the copy first).
void gate_levels(ParSet& set, Param& item, int mode, int) {
    // The three accepted modes are the ones that kDeclareAnd34 registers. Any other mode returns
    // before it touches the engine, so registering the hook for more passes would have no effect
    // until this test is widened too.
    if (mode != kWalkDeclare && mode != kWalkVisibility && mode != kWalkStore) return;
    // The hook can run before an engine or its audio settings exist; the levels are then left
    // uncomputed and a later pass with both present fills them in.
    Common* c = set.GetEngine();
    // Both pointers have to be tested before sub(), which is given the dereferenced engine and
    // leads into the audio settings.
    if (!c || !c->settings) return;
    // The threshold, the band weights and the resulting gate levels lie in the same part of the
    // settings, so one reference serves both the inputs and the outputs of the loop.
    AudioSubchainExtra& x = sub(*c).extra;
    // In the store pass the item's own value is newer than the engine's copy and is taken
    // directly. In the other two modes the engine's copy decides, so a value changed in the item
    // but not yet stored has no effect on the levels. The field is a plain float, and atomic_ref
    // makes this one read whole.
    const float t = mode == kWalkStore ? value_float(set, item.id)
                                       : std::atomic_ref<float>(x.hiyf_NoiseLevel).load(std::memory_order_relaxed);
    // Seven bands, each level worked out from the same threshold t and the band's own weight, so
    // changing one weight moves one level. The 7 is written out and has to match the lengths of
    // hiyfGateLevel and hiyfBandWeight. Relaxed order makes each store whole but sets no order
    // among the seven.
    for (int i = 0; i < 7; ++i)
        std::atomic_ref<float>(x.hiyfGateLevel[i]).store(highs_gate_level(t, x.hiyfBandWeight[i]),
                                                            std::memory_order_relaxed);
}

// ---- the clippers' shared notions ----
// The advanced clipper's switch as the walk finds it at the bass clipper page, before the switch
// itself is refreshed: its value, and whether it is on (shown and true). The clipper pages after
// the switch read it from here, so they follow it one run later.
constexpr uint32_t kClipperValueLatch = 1u << 16, kClipperOnLatch = 1u << 17;
// Hook of the bass clipper's page row. It ignores the item and the mode, so it does the same work
// at the declaration and in passes 3 and 4. It has to stay on a row ahead of the first reader of
// the two latches, which is the simple clipper's page.
void take_clipper_state(ParSet& set, Param&, int, int) {
    // Works on a local copy with both bits cleared, so a switch that went off since the last run
    // leaves no old bit behind. The other bits of walkLatches are carried over untouched, since
    // they do not belong to this hook.
    uint32_t l = set.walkLatches & ~(kClipperValueLatch | kClipperOnLatch);
    // The plain value, whether or not the switch is shown. This bit feeds advanced_clipper_off.
    if (value_on(set, PARAM_LoudnessOn)) l |= kClipperValueLatch;
    // The stricter test, shown and true. This bit feeds clipper_on. With the switch true but
    // hidden, the value bit is set and this one is not.
    if (on(set, PARAM_LoudnessOn)) l |= kClipperOnLatch;
    // Written back once at the end, so both bits change together in a single assignment.
    set.walkLatches = l;
}
// Reads the latch and not the switch, so the whole run works with one answer even after the switch
// itself has been refreshed on the way. The pages of the advanced clipper depend on this for their
// visibility.
bool clipper_on(ParSet& set) { return (set.walkLatches & kClipperOnLatch) != 0; }
// Not the opposite of clipper_on. A switch that is true but hidden gives false in both functions:
// the advanced clipper's pages stay hidden, and the simple clipper stays disabled all the same.
// The opposite of clipper_on would enable the simple clipper in that case.
bool advanced_clipper_off(ParSet& set) { return (set.walkLatches & kClipperValueLatch) == 0; }
// The advanced clipper runs as a limiter only for outputs without a transmitter.
bool transmitter_or_clipping(ParSet& set) {
    // With FM or AM on the answer is true whatever the limiter switch says. Without a transmitter
    // it is true while the limiter switch is off or hidden. So no transmitter and limiter mode on
    // is the one case that gives false, and it closes the pages that need real clipping.
    return on(set, PARAM_FM_Enabled) || on(set, PARAM_AM_Enabled) || !on(set, PARAM_clipper_run_as_limiter);
}
// The common condition for the pre-limiter, the de-esser, the gap protection and the priority
// rows. In limiter mode without a transmitter it is false, although the advanced clipper itself is
// on.
bool prelimiter_allowed(ParSet& set) { return clipper_on(set) && transmitter_or_clipping(set); }
// Uses the latched state. The streaming heading in the limiting table asks the same question but
// reads the switch directly, because that table comes before the bass clipper page where the latch
// is taken.
bool streaming_in_use(ParSet& set) { return set.FmAmCondition(1) && clipper_on(set); }
// The bass protection of the advanced clipper.
bool protection_on(ParSet& set) { return on(set, PARAM_bass_clip_enabled); }
// Settings tuned away for a lossy stream count only while no transmitter is in use.
bool lossy_tuning_inactive(ParSet& set) {
    // True means the lossy settings do not interfere and the rows may appear. Traced: override off
    // gives true; override on with FM on gives true; override on with FM and AM both off gives
    // false, which hides the open sound, even harmonics and controlled distortion rows.
    return !on(set, PARAM_override_optimize_for_lossy_codec) || on(set, PARAM_FM_Enabled) || on(set, PARAM_AM_Enabled);
}
// The condition behind kOpenSound. It needs the clipper on, a mode that really clips or a
// transmitter, and no lossy tuning in force; losing one of the three hides the airy highs, time
// spread and sparkling highs rows.
bool open_sound_allowed(ParSet& set) { return prelimiter_allowed(set) && lossy_tuning_inactive(set); }
// Serves as the enable condition of the even harmonics detail rows. It leaves out whether the
// clipper is on; even_shown adds that for the visibility.
bool even_harmonics_possible(ParSet& set) {
    // Reads the switch's value and not its visibility, so the detail rows keep their enabled state
    // when the switch is merely hidden because the clipper is off.
    return lossy_tuning_inactive(set) && value_on(set, PARAM_Clipper_even_harmonics_on);
}
// The enable side of the controlled distortion rows. controlled_distortion_shown has the same two
// conditions with the clipper's state in place of the switch's value, since the switch itself has
// to be visible while it is still off.
bool controlled_distortion_possible(ParSet& set) {
    // Protection alone is enough even when the first part is false. For example, with no
    // transmitter, limiter mode on and the bass protection on, the result still depends on the
    // lossy tuning and on the switch's value.
    return (transmitter_or_clipping(set) || protection_on(set)) && lossy_tuning_inactive(set) &&
           value_on(set, PARAM_ControlledDistortion);
}

// ---- bass clipper ----
bool bass_clipper_configurable(ParSet& set) { return value_int(set, PARAM_BASSCLIPPER_clipper_mode) == 3; }
// The post clipper counts while the overshoot is softened, or the shape is the configurable one.
bool bass_post_clip(ParSet& set) {
    // A softness of 0 with the shape Hard, Cubic or Sine gives false; a softness of 0.1 is enough
    // for true with any shape, and the asymptotic shape gives true even at 0. Both items are
    // declared above the rows that ask this.
    return value_float(set, PARAM_BASSCLIPPER_extra_soft_mode) > 0.0f || bass_clipper_configurable(set);
}
// The enable condition of the switch that moves the post clipper behind the harmonics filter. It
// has no meaning without a post clipper, so both the possibility and the post clipper's own switch
// are required.
bool bass_post_clip_after(ParSet& set) {
    // The switch's value is read here, while bass_post_after_shown asks for the switch being on,
    // that is shown as well. The two can differ while the bass clipper is off: the row is then
    // hidden but may remain enabled.
    return bass_post_clip(set) && value_on(set, PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on);
}
// Type 1 is "Limit below" in T5 and uses a maximum level per harmonic; type 0 reduces by one
// amount. The offset row and the nine level rows are therefore enabled for type 1.
bool harmonics_limited(ParSet& set) { return value_int(set, PARAM_BASSCLIPPER_remove_harmonics_type_experimental) == 1; }
// Each harmonic's level is shown with the global offset added.
void harmonic_offset(ParSet& set, Param& item, int, int) {
    // Affects how the level reads and not the level kept: a level of -40 dB with an offset of +6
    // reads -34. The offset's row stands above the nine level rows, so they pick up a change of it
    // in the same run.
    static_cast<PFloat&>(item).SetDisplayOffset(value_float(set, PARAM_BASSCLIPPER_remove_all_harmonics_offset));
}

// ---- advanced clipper ----
// The drive display factor: the simple clipper's drive while the simple clipper is shown and on.
float drive_factor(ParSet& set) {
    // 1 is the neutral factor for the multiplications it goes into. A simple clipper that is off
    // or hidden therefore leaves the drive displays unchanged, while a drive of 0.8 makes a
    // clipper drive of 2 read as 1.6. The simple clipper's rows come before the advanced
    // clipper's, so the value is current.
    return on(set, PARAM_FinalLimiterEnabled) ? value_float(set, PARAM_FinalLimiterPreAmp) : 1.0f;
}
// The clipper drive: shown times quick loudness and the drive factor; the engine keeps it less 1.
double drive_initial(Common& c, int) { return static_cast<double>(c.loudnessOffset) + 1.0; }
// Handles the drive both ways, since its row has no field: the engine's loudnessOffset differs
// from the item by 1 and cannot be bound directly. The row registers it for the load pass in
// addition to kDeclareAnd34; without that bit the engine's value would not reach the item after
// the build.
void drive_declared(ParSet& set, Param& item, int mode, int) {
    // Unchecked cast; the hook belongs on a row that builds a PFloat, as the decibel row of the
    // drive does.
    auto& drive = static_cast<PFloat&>(item);
    // The scale is recomputed in each of these modes because both factors are settings of their
    // own and may have changed without the drive being touched. It needs no engine, so it stands
    // before the null test. It changes the reading and not the stored drive.
    if (mode == kWalkDeclare || mode == kWalkVisibility || mode == kWalkStore)
        drive.SetDisplayScale(value_float(set, PARAM_QUICK_ExtraLoudness) * drive_factor(set));
    // Fetched after the display step on purpose: the display is right even while no engine is
    // attached.
    Common* c = set.GetEngine();
    // Nothing to store into or load from without an engine; the item keeps its value.
    if (!c) return;
    // Writes the item's current value less 1, so the neutral drive of 1 is kept as 0 and a drive
    // of 1.5 as 0.5. drive_initial and the load branch below add the 1 back; all three places have
    // to change together. The declaration writes too, so the engine agrees with the item from the
    // build on.
    if (mode == kWalkDeclare || mode == kWalkStore)
        std::atomic_ref<float>(c->loudnessOffset).store(drive.GetValue(kValueCurrent) - 1.0f,
            std::memory_order_relaxed);
    // The reverse direction: an offset of 0.5 in the engine becomes a drive of 1.5 in the item.
    // Load and store are different modes, so one call performs one direction and cannot undo
    // itself.
    if (mode == kWalkLoad)
        drive.SetValue(std::atomic_ref<float>(c->loudnessOffset).load(std::memory_order_relaxed) + 1.0f);
}
// The counterpart for the non-FM drive. Its row has an ordinary field, loudnessNormal, so this
// hook has nothing to load or store and sets the display scale alone.
void normal_drive_declared(ParSet& set, Param& item, int mode, int) {
    // The setting is relative to the main drive, so the reading is the product: with a main drive
    // of 2, no simple clipper and a relative value of 0.5, the scale is 2 and the row reads 1. The
    // main drive's row stands directly above, so its value is current.
    if (mode == kWalkDeclare || mode == kWalkVisibility || mode == kWalkStore)
        static_cast<PFloat&>(item).SetDisplayScale(value_float(set, PARAM_Loudness) * drive_factor(set));
}
// The highs gap protection: its method M and stage count S.
int64_t gap_method_value(ParSet& set) {
    // The value is one of those in kGapMethods; 0 is the legacy method. It is read whether or not
    // the method row is shown.
    return value_int(set, PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod);
}
// The stage count row allows 0 to 5, and 0 means that the newer protection does no work, which
// hands over to the older settings through gap_legacy.
int64_t gap_stage_count(ParSet& set) { return value_int(set, PARAM_clipper_new_highs_gap_protection); }
// The lead condition for the rows below the stage count. It is used for enabling directly, and
// gap_stages_shown adds that the pre-limiter conditions hold.
bool gap_stages(ParSet& set) { return gap_stage_count(set) > 0; }
// For the two bass stage counts. A stage count of 0 disables them even while the "also do bass"
// switch is still true, so the switch keeps its value for when stages are added again.
bool gap_bass_stages(ParSet& set) { return gap_stages(set) && value_on(set, PARAM_clipper_new_bass_gap_protection_on); }
bool gap_threshold(ParSet& set) { return gap_method_value(set) != 3 && gap_stages(set); }
// False for the legacy method alone. The priority slider and its legacy switch are enabled and
// shown from this test, the latter together with prelimiter_allowed.
bool gap_method(ParSet& set) { return gap_method_value(set) != 0; }
// The offset and the pre-clip switch work with the newer priority behaviour, so they need a method
// other than 0 and the legacy priority switch at false.
bool gap_priority(ParSet& set) {
    // Reads the switch's value, so a hidden legacy switch that is still true goes on disabling
    // these rows. gap_priority_shown asks for the switch being shown in addition.
    return gap_method(set) && !value_on(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on);
}
// The last link of a chain: method, then priority behaviour, then the pre-clip switch, and then
// this level. Each function calls the one before, so a new condition belongs at the earliest link
// it concerns.
bool gap_preclip_level(ParSet& set) {
    // The pre-clip switch is declared directly above the level row, so the level follows a change
    // of it within the same run.
    return gap_priority(set) && value_on(set, PARAM_clipper_new_highs_gap_protection_preclip_on);
}
// The exact opposite of gap_stages. The deprecated "always" and "preemphasized" switches are
// enabled from it, so those and the newer bass rows are not enabled at the same time.
bool gap_legacy(ParSet& set) { return gap_stage_count(set) <= 0; }
// Dirty sound is in use while any of the three dirty settings holds a value, not "off".
// (or the sparkling highs switch is true); shown: each counted only while shown, the switch while on.
bool dirty_sound(ParSet& set) {
    // Values count here even while their rows are hidden, since this decides enabling. The
    // sparkling highs switch is declared further down than the two rows that ask, so its part of
    // the answer is the state from before that row's own turn in this run.
    return regular(set, PARAM_Loudness_dirty_bass_protection) || regular(set, PARAM_Loudness_allow_more_distortion) ||
           regular(set, PARAM_MAIN_loudness_allow_more_distortion_highs) || value_on(set, PARAM_sparkling_highs_on);
}
// Joins the two tests that several detail conditions need: the item is in view, and it holds a
// real value instead of its special "off" text. The bass shape details use it as well.
bool shown_regular(ParSet& set, int32_t id) { return shown(set, id) && regular(set, id); }
// The visibility twin of dirty_sound. Keeping both lets the tone protection rows disappear
// together with the sliders they belong to, while their enabled state still follows the stored
// values.
bool dirty_sound_shown(ParSet& set) {
    // One slider in view with a real value is enough. For instance, in limiter mode with the bass
    // protection on, Dirty Bass may be the visible slider, and setting it above "off" brings up
    // the tone protection rows.
    return shown_regular(set, PARAM_Loudness_dirty_bass_protection) ||
           shown_regular(set, PARAM_Loudness_allow_more_distortion) ||
           shown_regular(set, PARAM_MAIN_loudness_allow_more_distortion_highs) || on(set, PARAM_sparkling_highs_on);
}
// The controlled distortion's curve offset from its base level, into the engine's curve record.
void distortion_offset_store(ParSet& set, Param&, int mode, int) {
    // This hook sits on the sand filter threshold row but does not use that item: it reads the
    // base level, declared a few rows above. The curve row that reads the stored floor follows
    // further down, so the hook must stay between those two rows for a change to reach the display
    // in one run.
    if (mode != kWalkDeclare && mode != kWalkVisibility && mode != kWalkStore) return;
    // The engine may not exist yet; the curve's floor is then left as it is until a pass finds
    // one.
    Common* c = set.GetEngine();
    // The settings are tested as well because clipperPeq lies inside the audio settings.
    if (!c || !c->settings) return;
    // The floor of the clipper's distortion curve, which every clipper instance reads: written
    // under the curve's lock, its change counter raised only when the offset changes.
    peq_set_floor(&sub(*c).clipperPeq, distortion_offset_db(value_float(set, PARAM_ControlledDistortion_lowerlimit)));
}
// The display half of the pair: takes the floor that distortion_offset_store put into the record
// and sets it as the offset of the drawn curve. It runs as the first of the two hooks on the
// curve's row.
void distortion_curve_declared(ParSet& set, Param& item, int mode, int) {
    // Accepts the same three modes as distortion_offset_store, so each pass that may have written
    // the floor also refreshes the curve that shows it.
    if (mode != kWalkDeclare && mode != kWalkVisibility && mode != kWalkStore) return;
    // Fetched anew in each call, because the engine can be attached after the item was declared.
    Common* c = set.GetEngine();
    // Reads the floor back from the record instead of converting the base level a second time, so
    // the display and the clipper use one number. The cast needs a row that builds a PPeq, as the
    // curve row does.
    if (c && c->settings) static_cast<PPeq&>(item).SetCurveOffset(sub(*c).clipperPeq.floorLevel);
}

// The "Legacy clipper mode" question: raised when a settings file was applied (the reader asks for
// the check) with both legacy options on, taken away as soon as one of them goes off; switching
// both on by hand does not raise it.
void legacy_clipper_check(ParSet& set, Param&, int mode, int) {
    // Left out at the declaration, so the build neither raises the question nor uses up a pending
    // request. A request made by the reader waits in legacyClipperRecheck until the next of these
    // two passes.
    if (mode != kWalkVisibility && mode != kWalkStore) return;
    // Both options must be shown and true. Their rows lie in the bass and highs table and in the
    // distortion table, ahead of the curve row that carries this hook, so the walk has already
    // refreshed them.
    const bool legacy = on(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on) &&
                        on(set, PARAM_clipper_bass_high_imd_reduction_legacy);
    // Two ways in: a pending request after a settings file, whatever the options now say, or a
    // change from both on in the last pass to not both on now. Switching both on by hand meets
    // neither, since legacyClipperSeen is still false and no request is pending.
    if (set.legacyClipperRecheck || (set.legacyClipperSeen && !legacy)) {
        // Cleared before the model is looked up, so one request is answered at most once even if
        // no model is attached. Left set, the question would be raised again in each later pass.
        set.legacyClipperRecheck = false;
        // The flag passes on the present state: true raises the question and false takes it away.
        // A file with one legacy option off therefore ends in false, which also removes a question
        // left over from an earlier file.
        if (Model* m = set.GetModel()) m->ShowPopup(PARAM_WARNING_LEGACYCLIPPER, legacy);
    }
    // Remembered in each of the two passes, also when both options were switched on by hand.
    // Switching one off later then calls ShowPopup with false even though no question was raised
    // for them.
    set.legacyClipperSeen = legacy;
}

// The BS.412 limiter's graphs of the main chain's limiter: its multiplex peaks, and its power with
// the gain and the threshold (a range of 9 dB); both over the last 300 s.
BS412* bs412_block(ParSet& s) {
    // The items are built from a ParSet, and the engine behind it may be absent, so it is tested
    // before the chain.
    Common* c = s.GetEngine();
    // Three pointers in a row, and the result is null when the engine or chainB is missing; the
    // block pointer itself may be null too. The graph items are built in these cases as well, with
    // null as their block.
    return c && c->chainB ? c->chainB->blocks.bs412 : nullptr;
}
// The signature is the one that .make() expects; the row and the two name arguments are not used
// because this graph needs the identifier alone. The block pointer is looked up once, at the
// moment the item is built.
Param* make_bs412_peaks(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // The two flags select the graph: false and true here for the peaks, the reverse in
    // make_bs412_power. Exchanging them would draw the other graph under this heading without any
    // complaint from the compiler.
    return new PBs412(s.GetModel(), s.TextPool(), id, bs412_block(s), false, true, 300, 9.0f);
}
// Used by two rows, the power graph near the top of the limiter's page and the repeated one
// further down. Each call makes a separate item, told apart by the identifier that is passed in.
Param* make_bs412_power(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // Keeps the span of 300 and the range of 9.0f equal to those of the peaks graph. The two calls
    // hold their own copies of the numbers, so a change of scale has to be made in both.
    return new PBs412(s.GetModel(), s.TextPool(), id, bs412_block(s), true, false, 300, 9.0f);
}
// A Built row has no field or source of its own, so a function like this one has to supply the
// item. The three unused arguments are there to satisfy the common signature.
Param* make_preclip(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // The last argument is null: the item is built without a data source, and its row in the
    // advanced clipper table names none either.
    return new PPreclip(s.GetModel(), s.TextPool(), id, nullptr);
}

// Shared by the Dezedere Rediv and the highs exciter, so a changed entry concerns both effects.
// The numbers are what the place fields hold; the position in the list has no meaning of its own,
// and the rows pass the length 3 separately.
const EnumOption T1[] = {{0, "Before Multibands", "Before Multibands"},
                         {1, "Between Multibands", "Between Multibands"},
                         {2, "After Multibands", "After Multibands"}};
// The number is not the factor: 0 is no oversampling, 1 is 2x and 2 is 4x, so the factor is 2 to
// the power of the number. Code that reads the field as a factor would be wrong for 1 and for 0.
const EnumOption T2[] = {{0, "No", "Not oversampled"}, {1, "2", "2x oversampled"}, {2, "4", "4x oversampled"}};
// Two places for the bass clipper. The number is stored in the placement array beside the hear
// flags, not in the bass clipper's own settings.
const EnumOption T3[] = {{0, "Before clipper", "Before clipper"},
                         {1, "Before singleband compressor", "Before singleband compressor"}};
// The shapes from hard to configurable. Number 3 is tested by bass_clipper_configurable, which
// opens the deform factor and makes a post clipper possible; renumbering the list would have to
// change that test as well.
const EnumOption T4[] = {{0, "Hard", "Hard"}, {1, "Soft", "Cubic (soft)"}, {2, "Ultrasoft", "Sine (ultrasoft)"},
                         {3, "Configurable", "Asymptotic (configurable)"}};
// Listed with 1 ahead of 0, so the order on the page differs from the order of the numbers.
// harmonics_limited compares with the number 1, which keeps working however the two lines are
// arranged.
const EnumOption T5[] = {{1, "Limit below thesholds", "Limit harmonics below thresholds"},
                         {0, "Reduce by specified amount", "Reduce all harmonics by a specified amount"}};
// The number is one more than the power of two it stands for: 4 gives 2^3 = 8 bands and 12 gives
// 2^11 = 2048. The row limits the value to 4 to 12, which are exactly these nine entries, and
// clamps what lies outside.
const EnumOption kPreLimiterBands[] = {{4, "8", "8 bands"},       {5, "16", "16 bands"},     {6, "32", "32 bands"},
                                       {7, "64", "64 bands"},     {8, "128", "128 bands"},   {9, "256", "256 bands"},
                                       {10, "512", "512 bands"},  {11, "1024", "1024 bands"},
                                       {12, "2048", "2048 bands"}};
// Number 0 is the legacy method that gap_method tests for. The stage count is a separate item, so
// choosing a method here does not by itself put the newer protection to work.
const EnumOption kGapMethods[] = {
    {0, "Legacy", "Legacy (bad, for compatibility)"},
    {1, "Moving slopes", "Improved protection"},
    {2, "Moving slopes Composite", "Improved protection (slightly better, higher CPU when using Composite Clipper)"}};

// ---- the passes' shown conditions of the highs effects, the limiting head and the BS412 pages ----
// (the rows without one of their own take their page's; chain positions as in front_rules)
// The Dezedere Rediv (HI: its switch on) and the highs exciter (HE), neither under the master switch.
bool dezedere_shown(ParSet& set, Param&) { return hear_gate_at(set, kDezederePosition - 1); }
// The exciter can sit at any of the three places of T1, so its group flag is used, which stands
// for the variants at those places. The Dezedere Rediv's condition above asks about one fixed
// position instead.
bool highs_exciter_shown(ParSet& set, Param&) { return block_audible(set, kHighsExciterGroup); }
bool dezedere_follow_shown(ParSet& set, Param&) {
    // Needs both effects on: the one whose detection is followed and the one that follows. The
    // enabled hook of the same row uses the first half alone, so the row's enabled state does not
    // depend on the Dezedere Rediv's own switch.
    return spectral_hole_follow(set) && on(set, PARAM_hiyf_on);
}
// Automatic detection and following the other effect exclude each other, so this row gives way
// while the follow switch is on.
bool dezedere_auto_shown(ParSet& set, Param&) {
    // The follow switch has to be shown and true to suppress the row. When the spectral hole
    // filler goes off, the follow row disappears, its true value no longer counts, and automatic
    // detection comes back into view. The follow row stands above, so this happens within one run.
    return on(set, PARAM_hiyf_on) && !on(set, PARAM_hiyf_highpass_detection_dadiruzadud);
}
// The band width has no use with one single band, so the wideband switch hides it. The band
// distance and the startup option follow the width's visibility, so they go with it.
bool dezedere_shape_shown(ParSet& set, Param&) {
    // The wideband switch is declared near the end of the effect's rows, below this one. Its state
    // here is therefore the one left by the previous run.
    return on(set, PARAM_hiyf_on) && !on(set, PARAM_hiyf_on_beta008_one_band);
}
// The streaming outputs' heading: the streaming output is in use (no FM or AM output, or the host
// output streams) and the advanced clipper on (its switch as the previous run left it).
bool streaming_heading_shown(ParSet& set, Param&) { return set.FmAmCondition(1) && on(set, PARAM_LoudnessOn); }
// The BS412 limiter's pages: its FM switch on (B4, as the previous run left it; declared later);
// MOD also out of legacy mode.
bool bs412_shown(ParSet& set, Param&) { return on(set, PARAM_bs412_on); }
// Also the fallback of the whole table with the time intervals and the Hot Sound page. A switch to
// legacy mode therefore hides the interval meters and weights, while the Hot Sound rows name
// conditions of their own.
bool bs412_modern_shown(ParSet& set, Param&) { return on(set, PARAM_bs412_on) && !on(set, PARAM_bs412_legacy_mode); }
// For the two limit time rows. The limit level above them must be in view and hold a real value;
// at its special "off" setting there is no limiter whose times could matter, and both rows
// disappear.
bool hot_limit_shown(ParSet& set,
    Param&) { return shown(set, PARAM_Singleband2_clip_412) && regular(set, PARAM_Singleband2_clip_412); }

// The limiting head: the final peak remover's switch and headings always, its settings while it is
// on; then the BS412 limiter's page (B4 for the rows without their own).
// The time intervals (MOD for the rows without their own) and the Hot Sound compressor (HOT: its switch on).
constexpr auto kHotOn = front_rules::on_is<PARAM_Singleband2_on_412>;

// ---- the passes' shown conditions of the clipper pages ----
template <bool (*Condition)(ParSet&)>
bool when(ParSet& set, Param&) {
    // Adapts a condition on the ParSet to the signature of a row's shown and enabled conditions,
    // which also receive the item. The item is dropped. enabled_by does the same for hooks, so one
    // condition can serve both without being written twice.
    return Condition(set);
}
// Keeps a row declared, with its identifier and key, while it stays out of view in each run. The
// Tirvane output level row uses it.
bool never_shown(ParSet&, Param&) { return false; }
// The bass clipper: its switch while it can be heard (the hear gate before its place) and the
// block size is above 128 samples; its settings while it is on.
constexpr auto kBassClipperOn = front_rules::on_is<PARAM_BassClipper_Enabled>;
// The block size is a separate setting that is read by value, so the switch disappears as soon as
// a small block size is chosen. The headings that ask for the switch being shown disappear with
// it, and so do the settings that need it on.
bool bass_clipper_switch_shown(ParSet& set, Param&) {
    // The setting holds the power of two and not the sample count: 7 stands for 128 samples and
    // fails, 8 stands for 256 and passes.
    return block_audible(set, kBassClipperGroup) && value_int(set, PARAM_QualityLatency_BlockSize) > 7;
}
// The plain ParSet form, to be combined with other conditions below. kBassClipperOn asks the same
// question in the form that the fallback needs.
bool bass_clipper_on(ParSet& set) { return on(set, PARAM_BassClipper_Enabled); }
// Zero is the special "no" setting of the removal strength; any strength above it, 1 % included,
// makes the rows for the filter's type and position relevant.
bool harmonics_removed(ParSet& set) { return value_float(set, PARAM_BASSCLIPPER_remove_harmonics) > 0.0f; }
// The deform factor belongs to the asymptotic shape alone. The row also disables itself through
// bass_clipper_configurable, so for the other shapes it is both hidden and out of action.
bool bass_deform_shown(ParSet& set, Param&) { return bass_clipper_on(set) && bass_clipper_configurable(set); }
// Once the bass clipper is on, the post clipper's switch appears with a softness above 0 or with
// the asymptotic shape, whichever comes first.
bool bass_post_clip_shown(ParSet& set, Param&) { return bass_clipper_on(set) && bass_post_clip(set); }
// Placing the post clipper behind the harmonics filter needs both parts to exist.
bool bass_post_after_shown(ParSet& set, Param&) {
    // The first test already covers the bass clipper being on, because the post clipper's switch
    // is shown under that condition. So bass_clipper_on need not be repeated here. The removal
    // strength is declared further down the table than this row.
    return on(set, PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on) && harmonics_removed(set);
}
// The type can be chosen when there is something to remove. A strength of 0 hides the choice and,
// through its visibility, the levels below it as well.
bool bass_harmonics_type_shown(ParSet& set, Param&) { return bass_clipper_on(set) && harmonics_removed(set); }
// Gathers the rule for the offset, the cleanup bypass and the nine level rows in one place, so the
// group appears and disappears as a whole.
bool bass_harmonic_levels_shown(ParSet& set, Param&) {
    // Asks for the type row being in view, not just for its value of 1. The value stays at 1 when
    // the bass clipper or the removal is switched off, and without the second test the levels
    // would remain on the page alone.
    return harmonics_limited(set) && shown(set, PARAM_BASSCLIPPER_remove_harmonics_type_experimental);
}
// The simple clipper's pre-limiter only while the advanced clipper is off.
bool simple_prelimit_shown(ParSet& set, Param&) {
    // The simple clipper's own switch stands above this row and is current; the advanced clipper's
    // state comes from the latch. The value latch is used, so an advanced clipper that is true but
    // hidden still removes this row.
    return on(set, PARAM_FinalLimiterEnabled) && advanced_clipper_off(set);
}
// A short alias for use in the table, where eleven rows name this condition.
constexpr auto kBassLevels = bass_harmonic_levels_shown;
// One table holds two pages with different switches, so the fallback depends on the page a row
// stands under. A row without its own condition below the simple clipper's page row follows that
// clipper's switch. Moving a row across the page row therefore changes when it is shown.
const PageShown kClipperPages[] = {{ID_SUBLEVEL_BASSCLIPPER, kBassClipperOn},
                                   {ID_SUBLEVEL_FINALLIMITER, front_rules::on_is<PARAM_FinalLimiterEnabled>}};

// The advanced clipper's main page (limiter mode for the rows without their own) and its pre-limiter
// page (the pre-limiter on).
constexpr auto kClipperOn = when<clipper_on>;
// The fallback of the advanced clipper's main page, where most rows without a condition are the
// limiter's times, levels and detection settings. Rows on that page that do not belong to limiter
// mode must name a condition themselves.
constexpr auto kLimiterMode = front_rules::on_is<PARAM_clipper_run_as_limiter>;
// The fallback below the pre-limiter's page row. The pre-limiter's own switch names a different
// condition, since it has to be reachable while it is off.
constexpr auto kPreLimiterOn = front_rules::on_is<PARAM_Loudness_PreLimiter_On>;
// With the BS412 limiter on, the clipper drive is out of view. Its value stays in force and is
// still used by the non-FM drive's display. The composite clipping heading is tied to this row's
// visibility and goes with it.
bool drive_shown(ParSet& set, Param&) { return clipper_on(set) && !on(set, PARAM_bs412_on); }
// Also decides the text row that points to the FM signal settings, because that row asks whether
// this heading is shown.
bool fm_signal_shown(ParSet& set, Param&) { return on(set, PARAM_FM_Enabled) && clipper_on(set); }
// The notice "Requires advanced clipper" is available while the clipper is off or hidden, and goes
// as soon as it is on. Its shown condition separately asks for the stereo encoder, so both have to
// hold.
bool clipper_needed_available(ParSet& set, Param&) { return !clipper_on(set); }
// The first entry repeats the fallback that is passed for the table's beginning; the second takes
// over at the pre-limiter's page row. The entries name page identifiers, so a new page in this
// table needs an entry if its rows should follow another switch.
const PageShown kAdvancedClipperPages[] = {{ID_SUBLEVEL_LOUDNESS, kLimiterMode},
                                           {ID_SUBLEVEL_LOUDNESS_PRELIMITER, kPreLimiterOn}};

// The bass, highs and CPU pages (the advanced clipper on for the rows without their own).
constexpr auto kPreLimiterAllowed = when<prelimiter_allowed>;
// The frequency and badness rows appear when the bass shape's strength is in view and above its
// "off" setting of 0. The strength row stands directly above them.
bool bass_shape_detail_shown(ParSet& set, Param&) { return shown_regular(set, PARAM_clipper_bassshape_strength); }
// Covers the slope and the meter, which say nothing while the de-esser is off.
bool deesser_detail_shown(ParSet& set, Param&) {
    // 199998 is the same limit that the de-esser row passes to high_special for its "off" text,
    // slightly below the range's end of 200000. A threshold of 87000 shows the details; 200000
    // hides them. Both places must keep the same number, or the details would disagree with the
    // text.
    return prelimiter_allowed(set) && value_float(set, PARAM_MAIN_loudness_deesser) < 199998.0f;
}
// An exact match and not a minimum: the extra filter is offered at one block size, named in its
// heading and texts.
bool small_filter_shown(ParSet& set, Param&) {
    // 10 is the power of two for 1024 samples. At 9 or 11 the row is hidden, whatever the value of
    // its switch.
    return value_int(set, PARAM_QualityLatency_BlockSize) == 10 && clipper_on(set);
}
// For rows that stay in view once there is at least one stage. Their hooks disable them
// separately, so the bass rows can be visible and disabled at the same time.
bool gap_stages_shown(ParSet& set, Param&) { return gap_stages(set) && prelimiter_allowed(set); }
// Shown from the method alone; the stage count plays no part, so the priority settings are visible
// with a non-legacy method even at 0 stages.
bool gap_method_shown(ParSet& set, Param&) { return gap_method(set) && prelimiter_allowed(set); }
// Follows the legacy priority switch, whose own visibility already contains the method and the
// pre-limiter condition. Neither is repeated here.
bool gap_priority_shown(ParSet& set, Param&) {
    // In view and false. Asking for "not on" instead would also be true while the switch is
    // hidden, and the offset and pre-clip rows would then appear without it.
    return shown(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on) &&
           !value_on(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on);
}
// The older switches appear at a stage count of 0 and give way to the newer rows at 1. They are
// also marked as deprecated in their rows.
bool gap_legacy_shown(ParSet& set, Param&) { return gap_legacy(set) && prelimiter_allowed(set); }
// For a row that is shown for information but cannot be changed. The bass priority row combines it
// with kPostDisabled and kPostNotSaved.
bool never_enabled(ParSet&, Param&) { return false; }
// The strictness row has a composite counterpart, and one of them at most is in view through this
// condition.
bool quality_shown(ParSet& set, Param&) {
    // Asks whether the composite strictness is shown and not whether the composite clipper is on,
    // so this row follows whatever rule that other row has for itself.
    return prelimiter_allowed(set) && !shown(set, PARAM_clipper_quality_composite);
}
// The oversampling shortcut is withheld while the composite clipper is on.
bool oversample_shortcut_shown(ParSet& set, Param&) {
    // The clipper's state comes from the latch and the composite switch is read directly. A
    // composite switch that is true but hidden does not count as on and leaves the row in view.
    return clipper_on(set) && !on(set, PARAM_composite_clipper_on);
}
// Stronger clipping is offered in the lower strictness range and without the composite clipper.
bool reflection_shown(ParSet& set, Param&) {
    // A strictness of 5 shows the row and 6 hides it. The value is read directly, and the
    // strictness row stands above, so the slider reacts in the same run.
    return prelimiter_allowed(set) && !on(set, PARAM_composite_clipper_on) && value_int(set, PARAM_clipper_quality) < 6;
}

// The bass intermodulation distortion protection (the protection on for the rows without their own).
bool protection_lossy_shown(ParSet& set, Param&) { return protection_on(set) && lossy_tuning_inactive(set); }
// One condition for the pre-bass and the post-bass clipper, whose detail rows have the same
// structure. The identifier of the stage's switch is a template argument so that the result fits a
// row's plain function.
template <int32_t Stage>
bool stage_shown(ParSet& set, Param&) {
    // The stage's switch is read by value. Its own visibility is the protection being on, which is
    // tested here directly, so nothing is lost by not asking for it.
    return protection_on(set) && value_on(set, Stage);
}
// For rows that replace a legacy behaviour. It is used for the bass reduction rows and for the
// mid-bass stage count, each with its own switch.
template <int32_t Legacy>
bool not_legacy_shown(ParSet& set, Param&) {
    // The visibility test keeps the replacing rows off the page when the legacy switch itself is
    // out of view; its value alone would be false then too and would bring them up.
    return shown(set, Legacy) && !value_on(set, Legacy);
}
// The five detail rows of the pre-bass clipper pair this with an enabled hook on the same switch's
// value.
constexpr auto kStage1 = stage_shown<PARAM_stage1_clipper_lowbass_on>;
// The same for the four detail rows of the post-bass clipper, with its own switch.
constexpr auto kStage3 = stage_shown<PARAM_stage3_clipper_lowbass_on>;
// Strength, threshold and start frequency of the newer bass reduction share this alias. The same
// legacy switch is one of the two that legacy_clipper_check watches.
constexpr auto kNewImd = not_legacy_shown<PARAM_clipper_bass_high_imd_reduction_legacy>;

// The sound and Tirvane pages (the advanced clipper on for the rows without their own).
constexpr auto kOpenSound = when<open_sound_allowed>;
// For the detail rows below the sparkling highs switch. The switch itself uses kOpenSound, because
// a switch that depended on being on could not be brought back once off.
constexpr auto kSparklingOn = front_rules::on_is<PARAM_sparkling_highs_on>;
// Covers the artistic heading and the Dirty Bass slider, which need less than the Dirty Mids and
// Dirty Highs sliders beside them.
bool artistic_shown(ParSet& set, Param&) {
    // The bass protection is an alternative to the pre-limiter condition. In limiter mode without
    // a transmitter but with the protection on, Dirty Bass is still shown, while the two sliders
    // under kOpenSound are hidden.
    return clipper_on(set) && (prelimiter_allowed(set) || protection_on(set)) && lossy_tuning_inactive(set);
}
// The wider condition of the pair: it ignores limiter mode. The even harmonics switch uses it and
// is therefore offered in limiter mode too, unlike the open sound rows.
bool clipper_lossy_shown(ParSet& set, Param&) { return clipper_on(set) && lossy_tuning_inactive(set); }
// Adds the clipper's state to the enable condition, so the detail rows need the switch's value, no
// lossy tuning and the clipper on. The same rows use even_harmonics_possible alone for enabling.
bool even_shown(ParSet& set, Param&) { return even_harmonics_possible(set) && clipper_on(set); }
// The balance between punch and purity concerns tones that are being protected, so it needs the
// tone protection and the sparkling highs, both shown and true.
bool tone_purity_shown(ParSet& set, Param&) {
    // The soft focus goes from 0 to 1 with two decimals. 0.99 passes, while the full 1.00 fails
    // and hides the row. Testing against 0.995 instead of 1 keeps a float that is marginally below
    // the end from counting as a lower setting.
    return on(set, PARAM_disable_distortion_on_tones) && on(set, PARAM_sparkling_highs_on) &&
           value_float(set, PARAM_small_filter_minimum_spread) < 0.995f;
}
// For the switch itself, so its own value is left out; with it, the switch would vanish as soon as
// it was turned off.
bool controlled_distortion_shown(ParSet& set, Param&) {
    // Clipping, a transmitter or the bass protection must give the distortion a place to happen,
    // and the lossy tuning must not be in force. Limiter mode with none of the others hides the
    // switch and, since the detail rows need the switch on, those too.
    return clipper_on(set) && (transmitter_or_clipping(set) || protection_on(set)) && lossy_tuning_inactive(set);
}
// The visible side of the detail rows: the switch is shown and true.
constexpr auto kControlledOn = front_rules::on_is<PARAM_ControlledDistortion>;
// The enable side of the same rows, from the switch's value and the settings behind its
// visibility. The rows start out with kPostDisabled, so this condition is what makes them usable.
constexpr auto kControlledPossible = when<controlled_distortion_possible>;
// A sensitivity of 0 means that the intermodulation part is not in use, which makes its threshold
// pointless.
bool sensitivity_used(ParSet& set) { return value_float(set, PARAM_ControlledDistortion_sensitivity) > 0.0f; }
// The sensitivity row stands directly above the threshold row, so moving it off 0 brings the
// threshold up in the same run.
bool cd_threshold_shown(ParSet& set, Param&) { return on(set, PARAM_ControlledDistortion) && sensitivity_used(set); }
// Mirrors cd_threshold_shown on the enable side. The two differ in how the switch is read, by
// value here and as shown and true there, in the same way as the other controlled distortion rows.
bool cd_threshold_enabled(ParSet& set, Param&) { return controlled_distortion_possible(set) && sensitivity_used(set); }
// The smoothing options apply to Tirvane together with the composite clipper, and both rows that
// use this are not saved.
bool tirvane_smoothing_shown(ParSet& set, Param&) {
    // Both switches are declared outside these tables, and both have to be shown and true. Hiding
    // either of them takes the two smoothing rows off this page.
    return on(set, PARAM_clipper_tirvane) && on(set, PARAM_composite_clipper_on);
}

// The getters return null until the audio settings exist. The table's fallback condition is the
// Dezedere Rediv's switch, so the exciter's settings rows each name PARAM_HE_on or a condition of
// their own; a new exciter row without one would follow the wrong effect. The follow switch stands
// above the automatic detection, which reads it. The two spectrum rows use the same source and
// differ in style, 1 being the output. The hear flags lie in singleChoice, apart from the effects'
// other fields, at the indexes kDezederePosition and kHighsExciterGroup.
constexpr SectionRow kHighsEffectsRows[] = {
    page_row(ID_SUBLEVEL_HIGHSEFFECTS, "Highs").depth(1).title("Highs effects").in(kBassExciterSection),
    page_row(ID_SUBLEVEL_HIYF, "Dezedere Rediv").depth(2).title("Dezedere Rediv").in(kDezedereSection),
    heading_row(ID_ALLBASSHIGHS_MAIN2, "Bass & Highs").shownWhen(front_rules::shown_always),
    heading_row(ID_HIYF_MAIN, "Effect").shownWhen(front_rules::on_is<PARAM_hiyf_on>),
    switch_row(PARAM_hiyf_on, "HiyfOn", "Highs On", "Dezedere Rediv|%s").style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.on)>>())
        .shownWhen(dezedere_shown),
    switch_row(PARAM_hiyf_diff, "HiyfDiff", "Difference", "Difference|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.difference : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.difference)>>())
        .post(kPostEnabledFollowsShown).web(50).shownWhen(front_rules::on_with_hear<PARAM_hiyf_on>),
    switch_row(PARAM_hiyf_hear, "HiyfHear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).singleChoice.flags[kDezederePosition] : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().singleChoice.flags[kDezederePosition])>>())
        .post(kPostHear).web(50).shownWhen(front_rules::hear_allowed),
    switch_row(PARAM_hiyf_highpass_detection_dadiruzadud, "HiyfHpMp", "Highpass filter follows Dadiruzadud",
               "Follow Dadiruzadud (off if no MPEG)|%s", "Follow Dadiruzadud|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.follow_dadiruzadud : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.follow_dadiruzadud)>>())
        .hook(enabled_by<spectral_hole_follow>, kDeclareAnd34).shownWhen(dezedere_follow_shown),
    enum_row(PARAM_hiyf_before_mb, "HiyfBefM", "Before Multibands", "Before multibands|%s").range(0, 1, 16)
        .options(T1, 3)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.place : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.place)>>())
        .post(kPostEnabledFollowsShown),
    switch_row(PARAM_hiyf_highpass_detection_auto, "HiyfHpAu", "Auto detect highpass filter", "Auto detect highpass|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.auto_highpass : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.auto_highpass)>>())
        .web(50).shownWhen(dezedere_auto_shown),
    float_row(PARAM_hiyf_volume, "HiyfVol", "Effect strength", "Effect strength|%.0f%%", "Strength|%.0f%%")
        .range(0, 1, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.volume : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.volume)>>()),
    int_row(PARAM_hiyf_shape_width, "HiyfSW", "Highs - Shape width", "Band width|%d").range(1, 1024, 4096)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.shape_width : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.shape_width)>>())
        .post(kPostEnabledFollowsShown).shownWhen(dezedere_shape_shown),
    float_row(PARAM_hiyf_shape_distance, "HiyfSD", "Highs - Band distance", "Band distance|%.0f%%").range(0, 1, 10)
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.shape_distance : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.shape_distance)>>())
        .post(kPostEnabledFollowsShown).web(100).shownWhen(front_rules::shown_is<PARAM_hiyf_shape_width>),
    heading_row(ID_HIYF_FREQS, "Frequency range"),
    heading_row(ID_OPEN_HIYF_INSANE_SETTINGS, "More Dezedere Rediv settings"),
    heading_row(ID_OPEN_HIYF_INSANE_SETTINGS_QUALITY, "Quality"),
    heading_row(ID_OPEN_HIYF_INSANE_SETTINGS_FILTERING, "Filtering"),
    heading_row(ID_OPEN_HIYF_INSANE_SETTINGS_OTHER, "Miscellaneous"),
    float_row(PARAM_hiyf_start_at_freq_2, "HiyfEF", "Maximum working above", "Generate highs above|%.0f Hz")
        .range(200, 20000, 48000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.start_at_freq_2 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.start_at_freq_2)>>())
        .web(100),
    float_row(PARAM_hiyf_start_at_freq_1, "HiyfSF", "Slope up to", "Slope up to|%.0f Hz").range(200, 20000, 48000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.start_at_freq_1 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.start_at_freq_1)>>())
        .web(100),
    float_row(PARAM_hiyf_peak_distance_multiplier, "HiyfPDM", "Peak Distance Multiplier",
              "Peak Distance Multiplier|%.1f x")
        .decimals(1).range(1, 4, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.peak_distance_multiplier : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.peak_distance_multiplier)>>())
        .web(35),
    float_row(PARAM_hiyf_peak_distance_maximum, "HiyfPDX", "Peak Distance Maximum", "Peak Distance Maximum|%.0f Hz")
        .range(100, 5000, 96000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.peak_distance_maximum : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.peak_distance_maximum)>>())
        .web(35),
    switch_row(PARAM_hiyf_shape_collect_immediately, "HiyfBLOC", "Highs - Block during collection of shape",
               "Block on startup|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.collect_immediately : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.collect_immediately)>>())
        .post(kPostNotInPresets | kPostNotSaved).shownWhen(front_rules::shown_is<PARAM_hiyf_shape_width>),
    switch_row(PARAM_hiyf_x4, "HiyfX4", "Highs - Oversampled", "4x oversampling|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.x4 : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.x4)>>())
        .web(35),
    switch_row(PARAM_hiyf_on_beta008_one_band, "Hiyf008", "Highs - 1 Band (7.85 BETA008)", "Wideband|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsEnhancer.wideband : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsEnhancer.wideband)>>())
        .web(35),
    heading_row(ID_HIYF_MAIN_INSPECTRUM, "Input spectrum"),
    row_of(RowClass::Spectrum, INPUT_HIYF).source(chain_spectrum<&ProcessingChain::highsSpectrum>)
        .post(kPostTrackBypass | kPostEnabledFollowsShown).web(-1, 355),
    heading_row(ID_HIYF_MAIN_OUTSPECTRUM, "Output spectrum"),
    row_of(RowClass::Spectrum, OUTPUT_HIYF).style(1).source(chain_spectrum<&ProcessingChain::highsSpectrum>)
        .post(kPostTrackBypass | kPostEnabledFollowsShown).web(-1, 355),
    heading_row(ID_HIYF_MAIN_GATE, "Gating"),
    db_row(PARAM_hiyf_NoiseLevel, "HiyfNL", "Threshold (gate)", "Threshold (gate)|%+.1f dB (%.1f%%)").decimals(1)
        .range(0, 100, 1000).curve(2).ref(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).extra.hiyf_NoiseLevel : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().extra.hiyf_NoiseLevel)>>())
        .hook(gate_levels, kDeclareAnd34),
    page_row(ID_SUBLEVEL_HIGHS_EXCITER, "Highs exciter").depth(2).title("Highs exciter").in(kHighsExciterSection),
    heading_row(ID_HE_MAIN, "Highs exciter").shownWhen(front_rules::on_is<PARAM_HE_on>),
    switch_row(PARAM_HE_on, "HEOn", "Highs Exciter On", "Highs exciter|%s").style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.on)>>())
        .shownWhen(highs_exciter_shown),
    switch_row(PARAM_HE_diff, "HEDiff", "Difference", "Difference|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.difference : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.difference)>>())
        .post(kPostEnabledFollowsShown).web(50).shownWhen(front_rules::on_with_hear<PARAM_HE_on>),
    switch_row(PARAM_HE_hear, "HEHear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).singleChoice.flags[kHighsExciterGroup] : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().singleChoice.flags[kHighsExciterGroup])>>())
        .post(kPostHear).web(50).shownWhen(front_rules::hear_allowed),
    enum_row(PARAM_HE_place, "HEPlace", "Place in chain", "Location|%s").range(0, 1, 16).options(T1, 3)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.place : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.place)>>())
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_is<PARAM_HE_on>),
    db_row(PARAM_HE_effectStrength, "HEStre", "Effect strength", "Effect strength|%.1f dB (%.0f %%)").decimals(1)
        .range(0.25, 8, 64).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.effect_strength : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.effect_strength)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    float_row(PARAM_HE_start_freq, "HEStaFrq", "Start frequency", "No effect below|%.0f Hz")
        .range(2000, 20000, 1920000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.start_freq : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.start_freq)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    float_row(PARAM_HE_end_freq, "HEEndFrq", "End frequency", "Full effect above|%.0f Hz")
        .range(2000, 20000, 1920000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.end_freq : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.end_freq)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    switch_row(PARAM_HE_invert, "HEInvert", "Invert", "Invert phase (reduces existing highs)|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.invert : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.invert)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    switch_row(PARAM_HE_swap_channels, "HESwapCh", "Swap channels", "Swap channels|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.swap_channels : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.swap_channels)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    float_row(PARAM_HE_percentage_of_peak, "HEPerPea", "Part of peak", "Roughness|%.1f%%").decimals(1)
        .range(0.05, 0.75).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.percentage_of_peak : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.percentage_of_peak)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    float_row(PARAM_HE_percentage_of_adjustment, "HEPerAdj", "Adjustment speed",
              "Tightness (follow dropping levels faster)|%.1f%%")
        .decimals(1).range(0.001, 0.1).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.percentage_of_adjustment : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.percentage_of_adjustment)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    switch_row(PARAM_HE_use_climbing_offset, "HEClimb", "Use climbing offset", "Use climbing offset|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.use_climbing_offset : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.use_climbing_offset)>>())
        .post(kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled)
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    enum_row(PARAM_HE_oversample, "HEOver", "Oversampling", "Oversampling|%s").range(0, 1, 16).options(T2, 3)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).highsExciter.oversample : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().highsExciter.oversample)>>())
        .shownWhen(front_rules::on_is<PARAM_HE_on>),
    heading_row(ID_OPEN_HE_INSANE_SETTINGS, "Advanced settings").shownWhen(front_rules::on_is<PARAM_HE_on>),
};

// The rows above the BS412 page row name their own conditions, because the table falls back to the
// BS412 switch; a peak remover row without one would vanish with BS412 off. The peak remover's
// switch comes first so its difference, time and heading rows see the current state. The two
// de-emphasis settings live in engineSettings, inside Common itself, so their getters need no null
// test. The deprecated switches carry switch_loaded_at hooks with the value that matters for each:
// true for the compatibility and legacy modes, false for the automatic drive adjustment.
constexpr SectionRow kLimitingBs412Rows[] = {
    page_row(ID_SUBLEVEL_LIMITINGCLIPPING, "Limiting & Clipping", "Limit & Clip").depth(1)
        .title("Limiting & Clipping").in(kGlobalCommon),
    heading_row(ID_OPEN_GENCOM_HARDLIMIT, "Final peak remover").shownWhen(front_rules::shown_always),
    switch_row(PARAM_HardLimit, "HaEnab", "Hard limit output", "Remove any remaining peaks after clipper|%s",
               "Hard Limit|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).hardLimit.on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().hardLimit.on)>>())
        .in(kClipperCommon).shownWhen(front_rules::shown_always),
    switch_row(PARAM_HardLimit_Diff, "HaDiff", "Hard limit - difference", "Difference|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).hardLimit.diff : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().hardLimit.diff)>>())
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_is<PARAM_HardLimit>),
    float_row(PARAM_HardLimit_Faster, "LdHLFast", "Hard limit - faster", "Limit time|%4.1f ms/dB").decimals(1)
        .range(2, 230, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).hardLimit.faster : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().hardLimit.faster)>>())
        .shownWhen(front_rules::on_is<PARAM_HardLimit>),
    float_row(PARAM_HardLimit_Headroom_UNUSED, "LdHLHead", "Hard limit - headroom", "Headroom|%.2f dB").decimals(3)
        .range(0, 0.01).post(kPostNotSaved).shownWhen(front_rules::on_is<PARAM_HardLimit>),
    heading_row(ID_OPEN_GENCOM_HARDLIMIT_MORE, "Final peak remover settings")
        .hook(enabled_by<on_value<PARAM_HardLimit>>, kDeclareAnd34).shownWhen(front_rules::on_is<PARAM_HardLimit>),
    heading_row(ID_OPEN_GENCOM_LOSSY, "Prepare for lossy compression (MP3/AAC/OGG/...)")
        .shownWhen(front_rules::shown_always),
    heading_row(ID_OPEN_GENCOM_LOSSY_FM, "Protect lossy FM stream to transmitter")
        .post(kPostEnabledFollowsShown).in(kClipperLossySection)
        .shownWhen(front_rules::shown_is<PARAM_SpikeProtection_preemphasize_on_FM>),
    heading_row(ID_OPEN_GENCOM_ATTENUATEHIGHS, "Reduce highs on streaming outputs").shownWhen(streaming_heading_shown),
    switch_row(PARAM_StreamingOutput_deemphasize_on, "StAtEnab", "De-emhpasize stream", "Reduce brightness|%s")
        
        .field([](Common& c) -> void* { return &c.engineSettings.streamingDeemphasizeOn; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<Common&>().engineSettings.streamingDeemphasizeOn)>>())
        .shownWhen(front_rules::shown_is<PARAM_SpikeProtection_preemphasize_on>),
    float_row(PARAM_StreamingOutput_deemphasize_emphasis, "StAtTime", "De-emhpasize stream time",
              "Reduce brightness (de-emphasis)|%.1f µs", "Attenuation|%.1f µs")
        .decimals(1).range(0, 25, 100)
        .field([](Common& c) -> void* { return &c.engineSettings.streamingDeemphasizeTime; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<Common&>().engineSettings.streamingDeemphasizeTime)>>())
        .shownWhen(front_rules::on_is<PARAM_StreamingOutput_deemphasize_on>),
    page_row(ID_SUBLEVEL_FM_BS412_SETTINGS, "BS412 Limiter (FM)").depth(2).title("FM: BS412 Limiter")
        .post(kPostDisabled).in(kFmBs412Section).enabledWhen(bs412_shown),
    heading_row(ID_SUBLEVEL_FM_BS412_MORE, "More BS412 settings"),
    heading_row(ID_OPEN_412_AMP, "Input signal strength"),
    db_row(PARAM_bs412_amplification, "B412Amp", "Input amplification", "Drive|%.1f dB (%.0f%%)").decimals(1)
        .range(0.125, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.input_amplification : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.input_amplification)>>())
        .in(kBs412Section),
    switch_row(PARAM_bs412_amplification_autoadjust, "B412AmA", "Input amplification auto-adjust for target",
               "Auto-adjust for target level|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.amplification_autoadjust : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.amplification_autoadjust)>>())
        .deprecated().hook(switch_loaded_at<false>, kDeclareAnd34),
    heading_row(ID_OPEN_412_OUTPUT1, "MPX output peak levels").in(kFmBs412Section).shownWhen(front_rules::shown_always),
    row_of(RowClass::Built, OUTPUT_BS412_1).make(make_bs412_peaks).post(kPostEnabledFollowsShown | kPostTrackBypass)
        .web(-1, 200),
    heading_row(ID_OPEN_412_OUTPUT2, "MPX output power").shownWhen(front_rules::shown_always),
    row_of(RowClass::Built, OUTPUT_BS412_2).make(make_bs412_power).post(kPostEnabledFollowsShown | kPostTrackBypass)
        .web(-1, 250),
    heading_row(ID_OPEN_412_COMPRESS, "Safety limiter"),
    float_row(PARAM_bs412_power_push, "B412Dyn", "Allowed dynamics (dB)", "Dynamics|%+.2f dB").decimals(2)
        .range(-5, 5, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.power_push : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.power_push)>>())
        .in(kBs412Section),
    float_row(PARAM_bs412_compr_upspeed, "412Up", "BS412 Attack speed", "BS412 Compressor upspeed|%7.5f dB/sec/6 dB")
        .decimals(-1).curve(20).times(381735)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.upspeed : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.upspeed)>>())
        .in(kBs412CompressorSection),
    float_row(PARAM_bs412_compr_downspeed, "412Down", "BS412 Decay speed",
              "BS412 Compressor downspeed|%7.5f dB/sec/6 dB")
        .decimals(1).curve(10).times(37279.5625)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.downspeed : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.downspeed)>>()),
    float_row(PARAM_bs412_remove_remaining_peaks_above, "412RPA", "BS412 Remove remaining peaks above",
              "BS412 Remove remaining peaks above|%3.f%%", "Remove above|%3.f%%")
        .range(1, 5, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.remove_remaining_peaks_above : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.remove_remaining_peaks_above)>>()),
    heading_row(ID_OPEN_412_OUTPUT2A, "MPX output power").in(kFmBs412Section),
    row_of(RowClass::Built, OUTPUT_BS412_2B).make(make_bs412_power).post(kPostTrackBypass).web(-1, 250),
    heading_row(ID_OPEN_412_SLOW, "Slow response limiter"),
    heading_row(ID_OPEN_412_LIMITERS, "Limiters"),
    float_row(PARAM_bs412_drop_power, "B412Dow", "Volume dropping shape (power)", "Attack shape|^%.2f").decimals(2)
        .range(1, 5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.drop_power : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.drop_power)>>())
        .in(kBs412Section),
    float_row(PARAM_bs412_smart_deesser, "B412DeE", "De-esser threshold (dB)", "HF limiter threshold|%+.2f dB")
        .decimals(2).range(-5, 5, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.smart_deesser : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.smart_deesser)>>()),
    float_row(PARAM_bs412_smart_debasser, "B412DeB", "De-basser threshold (dB)", "LF limiter threshold|%+.2f dB")
        .decimals(2).range(-5, 5, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.smart_debasser : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.smart_debasser)>>()),
    float_row(PARAM_bs412_smart_debasser_pump, "B412DeBP", "De-basser pumping vs. bass reduction",
              "Bass coupling|%.0f%%")
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.debasser_pump : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.debasser_pump)>>()),
    switch_row(PARAM_bs412_compatibility_no_itu1770_for_bass, "B412CoBs", "De-basser compatibility mode (no ITU.1770)",
               "De-basser non-ITU.1770 compatibility mode (bad)|%s", "De-basser compatibility mode (bad)|%s",
               "De-basser comp.|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.no_itu1770_for_bass : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.no_itu1770_for_bass)>>())
        .deprecated().hook(switch_loaded_at<true>, kDeclareAnd34),
    switch_row(PARAM_bs412_legacy_mode, "B412Lega", "BS412 legacy mode", "Legacy compatibility mode (bad)|%s",
               "Legacy mode (bad)|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.legacy_mode : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.legacy_mode)>>())
        .deprecated().hook(switch_loaded_at<true>, kDeclareAnd34),
    float_row(PARAM_bs412_extra_pw_multiplier, "B412PwMu", "Rise speed multiplier", "Rise faster|%.2f x")
        .decimals(2).range(1, 10, 32)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.extra_pw_multiplier : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.extra_pw_multiplier)>>())
        .shownWhen(bs412_modern_shown),
    heading_row(ID_OPEN_412_HEADROOM, "Headroom").in(kFmBs412Section),
    float_row(PARAM_bs412_headroom, "B412Head", "Headroom", "Headroom|-%.2f dB").decimals(2).range(0, 0.5)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.headroom : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.headroom)>>()),
    heading_row(ID_OPEN_412_TEST, "Experimental settings"),
    switch_row(PARAM_bs412_TEST_rise_faster_if_deep, "B4T_RiDe", "Rise faster if deep",
               "Progressive rise on deep levels|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.test_rise_faster_if_deep : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.test_rise_faster_if_deep)>>())
        .shownWhen(bs412_modern_shown),
    switch_row(PARAM_bs412_TEST_linear_down_speeds, "B4T_LiDr", "Linear drop speeds",
               "Use more linear level drop behavior|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.test_linear_down_speeds : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.test_linear_down_speeds)>>())
        .shownWhen(bs412_modern_shown),
    switch_row(PARAM_bs412_TEST_combine_multiplier_methods, "B4T_CoMu", "Combine multiplier methods",
               "Combine methods to determine rise speed (slower)|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.test_combine_multiplier_methods : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.test_combine_multiplier_methods)>>())
        .shownWhen(bs412_modern_shown),
    switch_row(PARAM_bs412_TEST_linear_rise_speed, "B4T_LiRi", "Linear rise speeds",
               "Linear rise speeds, don't speed up as much if distance from target gets bigger|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.test_linear_rise_speed : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.test_linear_rise_speed)>>())
        .shownWhen(bs412_modern_shown),
    switch_row(PARAM_bs412_TEST_forced_drop_on_high_output_levels, "B4T_FoDr",
               "Lower level more if output exceeds target", "Lower level more if output exceeds target|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.test_forced_drop_on_high_output_levels : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.test_forced_drop_on_high_output_levels)>>())
        .shownWhen(bs412_modern_shown),
};

// Interval k uses three matching indexes: meter track 241 + k, weight window_weights[k] and
// weighted meter track 251 + k. For k = 4 these are 245, 4 and 255, and the length is 60 / 16 =
// 3.75 s, printed as 3.8 and as 4. Tracks 261 and 262 hold the totals. The Hot Sound rows whose
// fields lie in the compressor's record pass hot_sound_published; their getters test the record,
// and the band pointer too where the field lies in the band. Their conditions are named one by
// one, since the fallback is for the interval rows.
constexpr SectionRow kBs412PagesRows[] = {
    page_row(ID_SUBLEVEL_TIME_LEVELS_412, "Time intervals").depth(3).in(kBs412Section),
    heading_row(ID_OPEN_TIME_LEVELS_412, "Level per time interval").style(3).shownWhen(front_rules::shown_always),
    // The eight time intervals, 60 s halved down to 0.46875 s (60 / 2^k in single precision): a meter of
    // the measured level, its weight and a meter of the weighted level. The texts are those that
    // "Multiply %3.1f sec by" and "Adjust weight of latest %d (or %.1f) seconds|by %%+.1f dB" print.
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band0, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<241>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band0, "B412MB1", "Multiply 60.0 sec by",
           "Adjust weight of latest 60 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[0] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[0])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band0, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<251>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band1, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<242>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band1, "B412MB2", "Multiply 30.0 sec by",
           "Adjust weight of latest 30 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[1] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[1])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band1, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<252>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band2, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<243>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band2, "B412MB3", "Multiply 15.0 sec by",
           "Adjust weight of latest 15 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[2] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[2])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band2, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<253>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band3, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<244>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band3, "B412MB4", "Multiply 7.5 sec by",
           "Adjust weight of latest 7.5 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[3] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[3])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band3, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<254>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band4, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<245>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band4, "B412MB5", "Multiply 3.8 sec by",
           "Adjust weight of latest 4 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[4] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[4])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band4, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<255>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band5, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<246>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band5, "B412MB6", "Multiply 1.9 sec by",
           "Adjust weight of latest 2 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[5] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[5])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band5, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<256>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band6, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<247>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band6, "B412MB7", "Multiply 0.9 sec by",
           "Adjust weight of latest 1 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[6] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[6])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band6, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<257>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_band7, "1 sec|").meter(1, -12, 0, 6, 1).color(4).extra(-1)
        .source(track<248>).post(kPostTrackBypass),
    db_row(PARAM_bs412_interval_level_band7, "B412MB8", "Multiply 0.5 sec by",
           "Adjust weight of latest 0.5 seconds|by %+.1f dB")
        .decimals(1).range(0.5, 2, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.window_weights[7] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.window_weights[7])>>()),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_band7, "1 sec|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<258>).post(kPostTrackBypass),
    row_of(RowClass::TextDisplay, ID_BS412_PEAK, "Weighed peak|").text(""),
    row_of(RowClass::TextDisplay, ID_BS412_PREDICTED, "Predicted level|").text(""),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_total, "Peak|").meter(1, -12, 0, 6, 1).color(4)
        .extra(-1).source(track<261>).post(kPostTrackBypass),
    row_of(RowClass::DisplayOne, ID_bs412_interval_level_multiplied_total_out, "Predicted output|")
        .meter(1, -12, 0, 6, 1).color(4).extra(-1).source(track<262>).post(kPostTrackBypass),
    heading_row(ID_OPEN_BS412_DROP, "Time interval measurement effect"),
    float_row(PARAM_bs412_drop_mix_strength, "B412DroP", "Mix in Drop result", "Mix in time interval behavior|%.0f%%")
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.drop_mix_strength : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.drop_mix_strength)>>()),
    float_row(PARAM_bs412_drop_down_multiplier, "B412DrDM", "Drop down speed", "Drop Down speed|%.0f%%")
        .range(0, 5, 32).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.drop_down_multiplier : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.drop_down_multiplier)>>()),
    float_row(PARAM_bs412_drop_up_multiplier, "B412DrUM", "Drop up speed", "Drop Up speed|%.0f%%").range(0, 5, 32)
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.drop_up_multiplier : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.drop_up_multiplier)>>()),
    page_row(ID_SUBLEVEL_SINGLEBAND_412, "Hot Sound").depth(3),
    heading_row(ID_OPEN_SINGLE_GEN2_412, "Hot sound").shownWhen(bs412_shown),
    switch_row(PARAM_Singleband2_on_412, "Bi2Enab", "Hot Compressor Enabled", "Hot Sound compressor|%s").style(1)
        
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? reinterpret_cast<uint8_t*>(&s->band->ints[0]) : nullptr; })
        .published(hot_sound_published).shownWhen(bs412_shown),
    heading_row(ID_OPEN_SINGLEBAND2_QUICKADJUST_412, "Quick adjust").shownWhen(kHotOn),
    db_row(PARAM_Singleband2_DensityDrive_412, "Bi2Dens", "Hot Compressor Density", "Density|%+.1f dB").decimals(1)
        .range(0.25, 4, 1024).curve(2.5)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->gains[0] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<BandRecord&>().gains[0])>>())
        .published(hot_sound_published).shownWhen(kHotOn),
    row_of(RowClass::DisplayTwo, ID_Singleband_OutBar3_412).second(track<101>).meter(1, -24, 0, 6, 1).color(19)
        .shortText("").extra(4).source(track<100>).post(kPostTrackBypass).shownWhen(kHotOn),
    heading_row(ID_OPEN_SINGLE_SPEEDS3_412, "Levels").shownWhen(kHotOn),
    db_row(PARAM_Singleband2_amplification_412, "Bi2Amp", "Hot Compressor Singleband Drive", "Drive|%+.1f dB")
        .decimals(1).range(1, 2, 100).curve(2)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->gains[4] : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<BandRecord&>().gains[4])>>())
        .published(hot_sound_published).shownWhen(kHotOn),
    db_row(PARAM_Singleband2_threshold_412, "Bi2Thre", "Hot Compressor Threshold level", "Relative Threshold|%+.1f dB")
        .decimals(1).range(4096, 16384, 524288).curve(5).ref(7770.516)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->threshold : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<BandRecord&>().threshold)>>())
        .published(hot_sound_published).shownWhen(kHotOn),
    db_row(PARAM_Singleband2_412_extra_dynamics, "Bi2XtreD", "Hot Compressor extra dynamics",
           "Safety compressor extra dynamics|%+.1f dB")
        .decimals(1).range(1, 2, 100).curve(2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bs412.hot_extra_dynamics : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bs412.hot_extra_dynamics)>>())
        .shownWhen(kHotOn),
    float_row(PARAM_Singleband2_knee_412, "Bi2Knee", "Hot Compressor Knee", "Knee|%.1f dB").decimals(1)
        .range(0, 32, 100)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->knee : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<BandRecord&>().knee)>>())
        .published(hot_sound_published).shownWhen(kHotOn),
    heading_row(ID_OPEN_SINGLE_LIMIT3_412, "Limit").shownWhen(kHotOn),
    db_row(PARAM_Singleband2_clip_412, "Bi2Lim", "Hot Compressor Limit level", "Limiter|%+.1f dB").decimals(1)
        .range(4096, 262144, 33554432).curve(5).ref(32768)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->clip : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<BandRecord&>().clip)>>())
        .published(hot_sound_published).hook(high_special<kOff, 2050000.0f>, kDeclareAnd34).shownWhen(kHotOn),
    float_row(PARAM_Singleband3_limit_speed_412, "B3LTIME", "Hot Compressor Limit speed", "Limit time|%.1f$ ms")
        .decimals(1).range(0.1, 50, 1000).curve(2)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s ? &s->limit_speed : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<Compressor2Settings&>().limit_speed)>>())
        .published(hot_sound_published).shownWhen(hot_limit_shown),
    float_row(PARAM_Singleband3_limit_speed_right_412, "B3LIRS", "Hot Compressor Limit speed to the future",
              "Relative limit time to the right|x %.2f")
        .decimals(2).range(1, 50, 1000).curve(2)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s ? &s->limit_speed_right : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<Compressor2Settings&>().limit_speed_right)>>())
        .published(hot_sound_published).shownWhen(hot_limit_shown),
    heading_row(ID_OPEN_SINGLE_LEVELS4_412, "Levels").shownWhen(kHotOn),
    heading_row(ID_OPEN_SINGLE_SPEEDS4_412, "Speeds").shownWhen(kHotOn),
    heading_row(ID_OPEN_SINGLE_ATTACK3_412, "Attack").shownWhen(kHotOn),
    float_row(PARAM_Singleband2_downspeed_412, "Bi2Dwn", "Hot Compressor Attack Time", "Attack time|%.1f$ ms")
        .decimals(0x12000000 - 1).range(0.5, 5000, 10000).curve(3)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->downspeed : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<BandRecord&>().downspeed)>>())
        .published(hot_sound_published).hook(display_scale<0.25f>, kDeclareAnd34).shownWhen(kHotOn),
    heading_row(ID_OPEN_SINGLE_RELEASE3_412, "Release").shownWhen(kHotOn),
    float_row(PARAM_Singleband2_upspeed_412, "Bi2Ups", "Hot Compressor Release Time", "Release time|%.1f$ ms")
        .decimals(0x12000000 - 1).range(0.3125, 5000, 1000000).curve(8)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->upspeed : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<BandRecord&>().upspeed)>>())
        .published(hot_sound_published).hook(display_scale<0.4f>, kDeclareAnd34).shownWhen(kHotOn),
    float_row(PARAM_Singleband3_nonlinearRelease_412, "B3RNonL", "Hot Compressor Exponential Release",
              "Exponential Release|%.0f %%")
        .times(100)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s ? &s->nonlinearRelease : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<Compressor2Settings&>().nonlinearRelease)>>())
        .published(hot_sound_published).shownWhen(kHotOn),
    heading_row(ID_OPEN_SINGLE_RATIO3_412, "Ratio").shownWhen(kHotOn),
    rev_row(PARAM_Singleband2_ratio_412, "Bi2Rat", "Hot Compressor Ratio", "Ratio|%.1f$ : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5)
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s && s->band ? &s->band->ratio : nullptr; }, width_of<RowClass::FloatRev, std::remove_cvref_t<decltype(std::declval<BandRecord&>().ratio)>>())
        .published(hot_sound_published).hook(high_special<kInfinite, 1000.0f>, kDeclareAnd34).shownWhen(kHotOn),
    switch_row(PARAM_Singleband3_ratio_progressive_412, "Bi2RatPr", "Hot Compressor Ratio progressive",
               "Progressive ratio|%s")
        
        .field([](Common& c) -> void* { Compressor2Settings* s = hot_sound(c); return s ? &s->ratio_progressive : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<Compressor2Settings&>().ratio_progressive)>>())
        .published(hot_sound_published).shownWhen(kHotOn),
};

// The page row must stay first: its hook takes the latches that the simple clipper's rows read.
// Within the bass clipper, shape and softness come before the post clipper rows, and type and
// offset before the nine levels, so changes take effect in one run. harmonicLevels is indexed by
// the harmonic itself, so x3 is element 3 and x19 is element 19; the even elements have no row
// here. Both the simple clipper's page and its switch are disabled while the advanced clipper's
// value is true. The simple clipper's drive is read later by drive_factor.
constexpr SectionRow kClipperPagesRows[] = {
    page_row(ID_SUBLEVEL_BASSCLIPPER, "Bass Clipper").depth(2).title("Bass Clipper")
        .hook(take_clipper_state, kDeclareAnd34).in(kBassClipperSection),
    heading_row(ID_OPEN_BASSCLIPPER2, "Settings").shownWhen(front_rules::shown_is<PARAM_BassClipper_Enabled>),
    heading_row(ID_OPEN_BASSCLIPPER, "General").shownWhen(front_rules::shown_is<PARAM_BassClipper_Enabled>),
    switch_row(PARAM_BassClipper_Enabled, "BcEnable", "Enabled", "Bass clipper|%s").style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.enabled : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.enabled)>>())
        .shownWhen(bass_clipper_switch_shown),
    switch_row(PARAM_BassClipper_Difference, "BcDiff", "Difference", "Difference|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.difference : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.difference)>>())
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_BassClipper_Enabled>),
    switch_row(PARAM_BassClipper_Hear, "BcHear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).singleChoice.flags[kBassClipperGroup] : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().singleChoice.flags[kBassClipperGroup])>>())
        .post(kPostHear).shownWhen(front_rules::hear_allowed),
    heading_row(ID_OPEN_BASSCLIPPER_PLACE, "Place in chain"),
    enum_row(PARAM_BassClipper_Location, "BcPos", "Location", "Location|%s").range(0, 1, 16).options(T3, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).singleChoice.placement[SingleChoiceFlags::kBassClipperLocation] : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().singleChoice.placement[SingleChoiceFlags::kBassClipperLocation])>>())
        .post(kPostEnabledFollowsShown),
    heading_row(ID_BASSCLIPPER_CLIPPERMODE, "Clipper type"),
    heading_row(ID_BASSCLIPPER_INPUT, "Lowpass input"),
    heading_row(ID_BASSCLIPPER_OUTPUT, "Lowpass output"),
    heading_row(ID_BASSCLIPPER_LEVELS, "Levels"),
    heading_row(ID_OPEN_BASSCLIPPER_INSANE_SETTINGS, "More bass clipper settings"),
    heading_row(ID_OPEN_BASSFILTER_INSANE_SETTINGS, "Unwanted harmonics settings"),
    heading_row(ID_BASSCLIPPER_CLIPPERFILTER, "Harmonics levels"),
    heading_row(ID_BASSCLIPPER_FREQS_1, "Frequency response"),
    float_row(PARAM_BASSCLIPPER_lowpass_freq, "BcILPF", "Input lowpass frequency", "Input lowpass frequency|%.0f Hz")
        .range(0, 150, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.lowpassFreq : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.lowpassFreq)>>()),
    float_row(PARAM_BASSCLIPPER_lowpass_slope, "BcILPS", "Input lowpass slope", "Input lowpass slope|%.1f dB/oct")
        .decimals(1).range(6, 32, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.lowpassSlope : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.lowpassSlope)>>()),
    float_row(PARAM_BASSCLIPPER_output_lowpass_freq, "BcOLPF", "Output lowpass frequency",
              "Output lowpass frequency|%.0f Hz")
        .range(0, 400, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.outputLowpassFreq : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.outputLowpassFreq)>>()),
    float_row(PARAM_BASSCLIPPER_output_lowpass_slope, "BcOLPS", "Output lowpass slope",
              "Output lowpass slope|%.1f dB/oct")
        .decimals(1).range(6, 32, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.outputLowpassSlope : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.outputLowpassSlope)>>()),
    heading_row(ID_BASSCLIPPER_FREQS, "Stage 1"),
    enum_row(PARAM_BASSCLIPPER_clipper_mode, "BcMode", "Mode", "Shape|%s").range(0, 1, 32).options(T4, 4)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.mode : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.mode)>>()),
    float_row(PARAM_BASSCLIPPER_extra_soft_mode, "BcExtra", "Extra soft", "Overshoot softness|%.1f", "Oversh.soft|%.1f")
        .decimals(1).range(0, 2, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.softness : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.softness)>>()),
    switch_row(PARAM_BASSCLIPPER_reduce_valleys, "BcVall", "Reduce valleys",
               "Create flat top areas instead of valleys|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.reduceValleys : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.reduceValleys)>>()),
    db_row(PARAM_BASSCLIPPER_drive, "BcDrive", "Drive", "Drive|%.1f dB").decimals(1).range(1, 2, 100).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.drive : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.drive)>>()),
    db_row(PARAM_BASSCLIPPER_threshold, "BcThres", "Threshold", "Threshold|%.1f dB").decimals(2)
        .range(0.125, 2, 100).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.threshold : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.threshold)>>()),
    float_row(PARAM_BASSCLIPPER_mode_3_deform_factor, "BcDeFFac", "Deform factor",
              "Asymptotic mode deform factor (strictness)|%.2f", "Deform factor|%.2f")
        .decimals(2).range(0.75, 1.5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.deformFactor : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.deformFactor)>>())
        .hook(enabled_by<bass_clipper_configurable>, kDeclareAnd34).shownWhen(bass_deform_shown),
    heading_row(ID_BASSCLIPPER_FREQS_2, "Stage 2 - overshoot protection"),
    switch_row(PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on, "BcExtraC", "Extra soft - post clipper",
               "Post clipper|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.postClip : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.postClip)>>())
        .hook(enabled_by<bass_post_clip>, kDeclareAnd34).shownWhen(bass_post_clip_shown),
    db_row(PARAM_BASSCLIPPER_extra_soft_mode_post_clip_level, "BcExtraL", "Extra soft - post clipper level",
           "Post clipper (relative)|%+.1f dB")
        .decimals(1).range(1, 2, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.postLevel : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.postLevel)>>())
        .hook(enabled_by<bass_post_clip>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on>),
    switch_row(PARAM_BASSCLIPPER_post_clipper_after_harmonics_filter, "BcExtraA",
               "Extra soft - post clipper after harmonics filter", "Perform post clipping after harmonics filter|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.postClipAfterHarmonics : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.postClipAfterHarmonics)>>())
        .hook(enabled_by<bass_post_clip_after>, kDeclareAnd34).shownWhen(bass_post_after_shown),
    heading_row(ID_BASSCLIPPER_CLEANUP, "Harmonics filtering"),
    float_row(PARAM_BASSCLIPPER_remove_harmonics, "BcClean", "Remove harmonics", "Cleanup unwanted harmonics|%.0f %%")
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.removeHarmonics : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.removeHarmonics)>>())
        .hook(low_special<kNo, 0.0f>, kDeclareAnd34),
    enum_row(PARAM_BASSCLIPPER_remove_harmonics_type_experimental, "BcClType", "Remove harmonics type",
             "Configurable levels|%s")
        .range(0, 1, 32).options(T5, 2)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.removeHarmonicsType : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.removeHarmonicsType)>>())
        .shownWhen(bass_harmonics_type_shown),
    float_row(PARAM_BASSCLIPPER_remove_all_harmonics_offset, "BcClOff", "Maximum harmonic global offset",
              "Apply offset on all these values|%+.1f dB")
        .decimals(1).range(-12, 12, 64)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicsOffset : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicsOffset)>>())
        .hook(enabled_by<harmonics_limited>, kDeclareAnd34).shownWhen(kBassLevels),
    switch_row(PARAM_BASSCLIPPER_bypass_artifact_cleanup_filter, "BcClFilt", "Bypass remove harmonics artifacts",
               "Bypass artifact cleanup filter (debugging)|%s", "Bypass artifact cleanup filter|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.bypassCleanup : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.bypassCleanup)>>())
        .post(kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled).shownWhen(kBassLevels),
    heading_row(ID_BASSCLIPPER_CLEANUP_MAXLEVELS, "Harmonics maximum levels"),
    // The odd harmonics 3 to 19 (identifiers 7177 + n), each shown with the global offset added.
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x3, "BcCl03", "Maximum harmonic x3", "Maximum level x3|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[3] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[3])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x5, "BcCl05", "Maximum harmonic x5", "Maximum level x5|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[5] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[5])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x7, "BcCl07", "Maximum harmonic x7", "Maximum level x7|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[7] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[7])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x9, "BcCl09", "Maximum harmonic x9", "Maximum level x9|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[9] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[9])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x11, "BcCl11", "Maximum harmonic x11",
              "Maximum level x11|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[11] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[11])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x13, "BcCl13", "Maximum harmonic x13",
              "Maximum level x13|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[13] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[13])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x15, "BcCl15", "Maximum harmonic x15",
              "Maximum level x15|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[15] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[15])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x17, "BcCl17", "Maximum harmonic x17",
              "Maximum level x17|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[17] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[17])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    float_row(PARAM_BASSCLIPPER_remove_specific_harmonic_x19, "BcCl19", "Maximum harmonic x19",
              "Maximum level x19|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassClipper.harmonicLevels[19] : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassClipper.harmonicLevels[19])>>())
        .hook(hooks<enabled_by<harmonics_limited>, harmonic_offset>, kDeclareAnd34).shownWhen(kBassLevels),
    page_row(ID_SUBLEVEL_FINALLIMITER, "Simple Clipper").depth(2).title("Simple Clipper")
        .hook(enabled_by<advanced_clipper_off>, kDeclareAnd34).in(kFinalLimiterSection),
    heading_row(ID_OPEN_FINALCLIP_GEN, "General").shownWhen(front_rules::shown_is<PARAM_FinalLimiterEnabled>),
    switch_row(PARAM_FinalLimiterEnabled, "FiLiEnab", "Enabled", "Simple clipper|%s").style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).simpleClipper.enabled : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().simpleClipper.enabled)>>())
        .hook(enabled_by<advanced_clipper_off>, kDeclareAnd34).shownWhen(front_rules::shown_always),
    switch_row(PARAM_FinalLimiterDiff, "FiLiDiff", "Difference", "Difference|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).simpleClipper.difference : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().simpleClipper.difference)>>())
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_FinalLimiterEnabled>),
    heading_row(ID_OPEN_FINALCLIP_AMP, "Loudness"),
    float_row(PARAM_FinalLimiterPreAmp, "FiLiAmp", "Pre-amp", "Simple clipper drive|%.0f%%").range(0.1, 1.5, 25)
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).simpleClipper.drive : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().simpleClipper.drive)>>()),
    heading_row(ID_OPEN_FINALCLIP_CPU, "CPU usage"),
    switch_row(PARAM_FinalLimiterLowCpu, "FiLiLoCp", "Reduced CPU processing", "Reduced CPU usage|%s")
        .field([](Common& c) -> void* { return c.settings ? &sub(c).simpleClipper.lowCpu : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().simpleClipper.lowCpu)>>()),
    heading_row(ID_OPEN_FINALCLIP_PRELIMIT, "Pre Limiter"),
    switch_row(PARAM_FinalLimiterPreLimit, "FiLiPrOn", "Pre-limiter enabled",
               "Pre-limiter enabled (avoids distortion)|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).simpleClipper.preLimit : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().simpleClipper.preLimit)>>())
        .shownWhen(simple_prelimit_shown),
    float_row(PARAM_FinalLimiterPreLimitVolume, "FiLiPrAm", "Pre-limiter relative volume", "Pre-limiter volume|%3.f%%")
        .range(1, 3, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).simpleClipper.preLimitLevel : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().simpleClipper.preLimitLevel)>>())
        .shownWhen(front_rules::on_is<PARAM_FinalLimiterPreLimit>),
};

// The clipper's switch lies in engineSettings and not in the audio settings, so its getter needs
// no null test. The main drive has no field: drive_initial supplies the first value and
// drive_declared does the rest. The text rows that point to the broadcasting pages ask whether the
// headings above them are shown, so they must stay below those. Rows without a condition appear in
// limiter mode on the main page and with the pre-limiter on below its page row. The band row
// passes a count of 9, which has to equal the length of kPreLimiterBands.
constexpr SectionRow kAdvancedClipperRows[] = {
    page_row(ID_SUBLEVEL_LOUDNESS, "Advanced Clipper", "Clipper").depth(2).title("Advanced Clipper")
        .in(kClipperCommon),
    heading_row(ID_OPEN_LOUDNESS_MAIN, "Main").shownWhen(front_rules::shown_always),
    heading_row(ID_OPEN_CLIPVOL, "Loudness").shownWhen(front_rules::shown_always),
    switch_row(PARAM_LoudnessOn, "LdEnab", "Extra loudness - Enabled", "Advanced Clipper|%s").style(1)
        .field([](Common& c) -> void* { return &c.engineSettings.loudnessOn; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<Common&>().engineSettings.loudnessOn)>>())
        .shownWhen(front_rules::gate_at<62>),
    row_of(RowClass::TextDisplay, ID_NEEDS_ADVANCED_CLIPPER, "Requires advanced clipper|").text("")
        .shownWhen(front_rules::on_is<PARAM_FM_StereoEncoder>).availableWhen(clipper_needed_available),
    db_row(PARAM_Loudness, "LdVal", "Extra loudness", "Clipper drive|%+.1f dB (%.1fx)").decimals(1)
        .range(0.25, 4, 4).read(drive_initial).value(1)
        .hook(drive_declared, kDeclareAnd34 | walk_mode_bit(kWalkLoad)).shownWhen(drive_shown),
    db_row(PARAM_Loudness_Normal, "LdValNor", "Relative loudness for non-FM",
           "Web/HD/DAB clipper drive|%+.1f dB (%.1fx)")
        .decimals(1).range(0.5, 2, 4)
        .field([](Common& c) -> void* { return &c.planSettings.loudnessNormal; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<Common&>().planSettings.loudnessNormal)>>())
        .hook(normal_drive_declared, kDeclareAnd34).in(kGlobalCommon).shownWhen(when<streaming_in_use>),
    row_of(RowClass::DisplayTwo, ID_Loudness_OutBar).second(track<53>).meter(1, -12, 0, 6, 1).color(13)
        .shortText("").extra(4).source(track<52>).post(kPostTrackBypass | kPostEnabledFollowsShown)
        .in(kClipperCommon).shownWhen(kClipperOn),
    heading_row(ID_OPEN_CLIPFM, "FM and HD signals").shownWhen(kClipperOn),
    heading_row(ID_OPEN_GENCOM_OVERSAMPLE, "Oversample limiters and clippers")
        .shownWhen(front_rules::shown_is<PARAM_MAIN_loudness_oversampling_on>),
    heading_row(ID_OPEN_COMPOSITE2, "Composite clipping (FM)").shownWhen(front_rules::shown_is<PARAM_Loudness>),
    heading_row(ID_SUBLEVEL_LOUDNESS_COMPOSITE2_MORE, "More Composite Clipper settings")
        .shownWhen(front_rules::on_is<PARAM_composite_clipper_on>),
    heading_row(ID_SUBLEVEL_LOUDNESS_COMPOSITE2_MORE_CPU, "Composite Clipper CPU usage settings")
        .shownWhen(front_rules::on_is<PARAM_composite_clipper_on>),
    heading_row(ID_OPEN_ALLOWQUADRATURE2, "\"Rules are there to be broken\" - Louder!")
        .shownWhen(front_rules::shown_always),
    heading_row(ID_OPEN_MULTIPATH_STEREO2, "FM signal").shownWhen(fm_signal_shown),
    heading_row(ID_OPEN_STREAMING_STEREO2, "HD signal").shownWhen(when<streaming_in_use>),
    row_of(RowClass::TextDisplay, ID_GOTO_FM_COMPOSITE, "More under Broadcasting > FM signal settings|").text("")
        .shownWhen(front_rules::shown_is<ID_OPEN_MULTIPATH_STEREO2>),
    row_of(RowClass::TextDisplay, ID_GOTO_HD, "More under Broadcasting > HD signal settings|").text("")
        .shownWhen(front_rules::shown_is<ID_OPEN_STREAMING_STEREO2>),
    heading_row(ID_SUBLEVEL_LOUDNESS_OPEN_STREAMING, "Streaming specific settings").shownWhen(when<streaming_in_use>),
    heading_row(ID_SUBLEVEL_LOUDNESS_OPEN_FM, "FM specific settings").shownWhen(kClipperOn),
    switch_row(PARAM_clipper_run_as_limiter, "LdRAL", "Extra loudness - Run as limiter", "Limit instead of clip|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_run_as_limiter : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_run_as_limiter)>>())
        .shownWhen(when<streaming_in_use>),
    heading_row(ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT, "Limiter settings")
        .hook(enabled_by<on_value<PARAM_clipper_run_as_limiter>>, kDeclareAnd34),
    heading_row(ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT2, "Limiter settings").shownWhen(kClipperOn),
    heading_row(ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT_TIMES, "Speeds"),
    heading_row(ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT_LEVELS, "Levels"),
    heading_row(ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT_DETECT, "Detection"),
    float_row(PARAM_clipper_limit_instead_attack_time_ms, "LdLAtt",
              "Extra loudness - Limit instead - Maximum limit attack time", "Max limit attack|%.2f$ ms")
        .decimals(1).range(1, 50, 10000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_limit_instead_attack_time_ms : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_limit_instead_attack_time_ms)>>()),
    float_row(PARAM_clipper_limit_instead_release_time_ms, "LdLRel",
              "Extra loudness - Limit instead - Maximum limit release time", "Max limit release|%.2f$ ms")
        .decimals(1).range(1, 2000, 10000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_limit_instead_release_time_ms : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_limit_instead_release_time_ms)>>()),
    float_row(PARAM_clipper_limit_instead_bass_size_hz, "LdLRelHz",
              "Extra loudness - Limit instead - Bass max frequency", "Detect bass below|%.0f Hz")
        .range(50, 500, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_limit_instead_bass_size_hz : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_limit_instead_bass_size_hz)>>()),
    float_row(PARAM_clipper_limit_instead_smooth_to_right_time, "LdLISRT",
              "Extra loudness - Limit instead - Bass detection fadeout", "Bass detection fadeout|%.2f$ ms")
        .decimals(1).range(0.1, 1000, 10000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_limit_instead_smooth_to_right_time : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_limit_instead_smooth_to_right_time)>>()),
    float_row(PARAM_clipper_limit_instead_bass_sensitivity, "LdLIBS",
              "Extra loudness - Limit instead - Bass sensitivity", "Bass sensitivity|%.2f")
        .decimals(2).range(0, 10, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_limit_instead_bass_sensitivity : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_limit_instead_bass_sensitivity)>>()),
    float_row(PARAM_clipper_limit_instead_maximum_relative_time, "LdLIMRT",
              "Extra loudness - Limit instead - Minimum relative times",
              "Relative attack/release times for no bass|%.0f %%", "Relative times no bass|%.0f %%")
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_limit_instead_maximum_relative_time : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_limit_instead_maximum_relative_time)>>()),
    db_row(PARAM_clipper_limit_instead_attenuation, "LdLIMAt", "Extra loudness - Limit instead - Attenuation",
           "Attenuate output|%+.2f dB (%.0f%%)", "Attenuate|%+.2f dB (%.0f%%)")
        .decimals(2).range(0.9, 1).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).extra.clipper_limit_instead_attenuation : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().extra.clipper_limit_instead_attenuation)>>()),
    switch_row(PARAM_clipper_limit_instead_legacy, "LdLIMLg", "Extra loudness - Limit instead - Legacy mode",
               "Legacy mode|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_limit_instead_legacy : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_limit_instead_legacy)>>())
        .deprecated().hook(switch_loaded_at<true>, kDeclareAnd34),
    heading_row(ID_OPEN_LOUDNESS_DEPRECATED, "Miscellaneous settings").shownWhen(kClipperOn),
    page_row(ID_SUBLEVEL_LOUDNESS_PRELIMITER, "Pre-limiter").depth(3)
        .hook(deprecated_kept<PARAM_Loudness_PreLimiter_On>, kDeclareAnd34),
    heading_row(ID_OPEN_LOUDNESS_PRELIMITER, "Pre-Limiter"),
    switch_row(PARAM_Loudness_PreLimiter_On, "LdPreOn", "Extra loudness - Pre-limiter enabled", "Enable Pre-Limiter|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_On : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_On)>>())
        .shownWhen(when<prelimiter_allowed>),
    switch_row(PARAM_Loudness_PreLimiter_Diff, "LdPreDIF", "Extra loudness - Pre-limiter Difference", "Difference|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Diff : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Diff)>>())
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_Loudness_PreLimiter_On>),
    switch_row(PARAM_Loudness_PreLimiter_Hear, "LdPreHea", "Extra loudness - Pre-limiter Monitor Output",
               "Monitor Output|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Hear : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Hear)>>())
        .web(50).shownWhen(front_rules::hear_allowed),
    enum_row(PARAM_Loudness_PreLimiter_Bands, "LdPreBnd", "Extra loudness - Pre-limiter bands", "Bands|%s")
        .range(4, 12, 32).options(kPreLimiterBands, 9)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Bands : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Bands)>>())
        .clamp(),
    db_row(PARAM_Loudness_PreLimiter_Level_Clip, "LdPreLvC", "Extra loudness - Pre-limiter level clipping",
           "Reference clipping level (0 dB to match clipper level)|%+.2f dB (%.0f%%)",
           "Reference clipping level|%+.2f dB (%.0f%%)")
        .decimals(2).range(0.25, 1.28, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Level_Clip : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Level_Clip)>>()),
    db_row(PARAM_Loudness_PreLimiter_Level_Clip_Threshold, "LdPreLvT",
           "Extra loudness - Pre-limiter level clipping threshold",
           "Never limit bands below (relative)|%+.2f dB (%.0f%%)")
        .decimals(2).range(0.25, 1.28, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Level_Clip_Threshold : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Level_Clip_Threshold)>>()),
    float_row(PARAM_Loudness_PreLimiter_Smother, "LdPreSmo", "Extra loudness - Pre-limiter smothering",
              "Smothering (0 for normal, 1 for top half only)|%4.2f", "Smothering|%4.2f")
        .decimals(2).range(0, 1, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Smother : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Smother)>>()),
    float_row(PARAM_Loudness_PreLimiter_Tones_Only, "LdPreTon", "Extra loudness - Pre-limiter tones only",
              "Tones only (0 for any sound)|%.0f", "Tones only|%.0f")
        .range(0, 1, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Tones_Only : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Tones_Only)>>()),
    float_row(PARAM_Loudness_PreLimiter_Tones_Only_Threshold, "LdPreToT",
              "Extra loudness - Pre-limiter tones only threshold", "Tones threshold (100 for any sound)|%.0f",
              "Tones threshold|%.0f")
        .range(0, 0.5, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_Tones_Only_Threshold : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_Tones_Only_Threshold)>>()),
    switch_row(PARAM_Loudness_PreLimiter_After_ABDP, "LdPreAB", "Extra loudness - Pre-limiter after ABDP",
               "After ABDP|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_PreLimiter_After_ABDP : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_PreLimiter_After_ABDP)>>()),
    heading_row(ID_OPEN_PRECLIP_OUTPUT, "Pre-Limiter effect"),
    row_of(RowClass::Built, OUTPUT_PRECLIP).make(make_preclip),
};

// No row here calls .in(), so the table depends on the section in force before it. The gap
// protection's method and stage count come first, because the rows after them are enabled and
// shown from those two values; then come the legacy priority switch, the pre-clip switch and its
// level, in the order of their dependence. At 0 stages the deprecated switches take over. Hooks
// joined with hooks<> run from left to right, enabling first and the deprecated switch's handling
// second. The DC removal lies in planSettings, outside the audio settings.
constexpr SectionRow kClipperBassHighsRows[] = {
    page_row(ID_SUBLEVEL_LOUDNESS_BASS, "Bass").depth(3),
    heading_row(ID_OPEN_CLIPBASSHIGHS, "Bass and highs"),
    heading_row(ID_OPEN_CLIPBASS, "Bass shape"),
    float_row(PARAM_clipper_bassshape_strength, "LdBsShSt", "Extra loudness - Bass shape - Strength", "Strength|%.1f")
        .decimals(1).range(0, 1, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bassshape_strength : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bassshape_strength)>>())
        .hook(low_special<kOff, 0.0f>, kDeclareAnd34),
    float_row(PARAM_clipper_bassshape_maxharmfreq, "LdBsShFr",
              "Extra loudness - Bass shape - Maximum harmonics frequency", "Allow harmonics up to|%.0f Hz")
        .range(0, 300, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bassshape_maxharmfreq : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bassshape_maxharmfreq)>>())
        .shownWhen(bass_shape_detail_shown),
    float_row(PARAM_clipper_bassshape_badness, "LdBsShBa", "Extra loudness - Bass shape - Badness",
              "Bass shape: Badness (may cause knocking sound)|%.0f %%", "Bass shape: Badness|%.0f %%")
        .range(0, 2, 100).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bassshape_badness : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bassshape_badness)>>())
        .shownWhen(bass_shape_detail_shown),
    heading_row(ID_OPEN_CLIPBASSDC, "DC offset").shownWhen(front_rules::on_is<PARAM_AM_Enabled>),
    switch_row(PARAM_LoudnessRemoveDC, "LdBsDc", "Extra loudness - Forcibly remove DC component caused by Loudness",
               "Forcibly remove DC caused by Advanced Clipper (reduces quality)|%s",
               "Forcibly remove DC caused by Adv. Clipper|%s", "Remove DC|%s")
        
        .field([](Common& c) -> void* { return &c.planSettings.loudnessRemoveDc; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<Common&>().planSettings.loudnessRemoveDc)>>()),
    heading_row(ID_OPEN_CLIPBASSBOOST, "Bass protection (deprecated)")
        .hook(deprecated_kept<PARAM_BassProtection_Enabled>, kDeclareAnd34),
    switch_row(PARAM_BassProtection_Enabled, "LdBsPrEn", "Bass protection - Enabled", "Bass protection|%s").style(1)
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassProtection.enabled : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassProtection.enabled)>>())
        .deprecated(),
    switch_row(PARAM_BassProtection_2Steps, "LdBsPr2S", "Bass protection - Two steps", "Bass protection: 2 steps|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassProtection.two_steps : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassProtection.two_steps)>>())
        .deprecated().shownWhen(front_rules::on_is<PARAM_BassProtection_Enabled>),
    float_row(PARAM_BassProtection_FilterLevel, "LdBsFilt", "Bass protection - Clip level",
              "Bass protection: Clip level|%.0f%%")
        .range(0, 200, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassProtection.clip_level : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassProtection.clip_level)>>())
        .deprecated().shownWhen(front_rules::on_is<PARAM_BassProtection_Enabled>),
    float_row(PARAM_BassProtection_BassBoost, "LdBsShap", "Bass protection - Deep bass boost",
              "Bass protection: Deep bass boost|%.0f%%")
        .range(0, 100, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).bassProtection.deep_bass_boost : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().bassProtection.deep_bass_boost)>>())
        .deprecated().shownWhen(front_rules::on_is<PARAM_BassProtection_Enabled>),
    page_row(ID_SUBLEVEL_LOUDNESS_HIGHS, "Highs").depth(3),
    heading_row(ID_OPEN_CLIPHIGHS, "Highs de-esser").shownWhen(front_rules::shown_is<PARAM_MAIN_loudness_deesser>),
    db_row(PARAM_MAIN_loudness_deesser, "LdHiDees", "Extra loudness - De-esser limit", "De-esser limit|%+.2f dB")
        .decimals(2).range(16384, 200000, 262144).ref(87000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).deesserLimit : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().deesserLimit)>>())
        .hook(high_special<kOff, 199998.0f>, kDeclareAnd34).shownWhen(kPreLimiterAllowed),
    float_row(PARAM_deesser_slope, "LdHiDeSl", "Extra loudness - De-esser slope", "De-esser slope|%.0f%%")
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).deesserSlope : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().deesserSlope)>>())
        .shownWhen(deesser_detail_shown),
    row_of(RowClass::DisplayOne, ID_Loudness_DeEsser, "|").meter(0, 0, 0, -1, -1).peakMode().color(15).extra(-1)
        .source(track<59>).post(kPostTrackBypass).shownWhen(deesser_detail_shown),
    heading_row(ID_OPEN_SMALLFILTER, "Small filter (latency 1024)"),
    switch_row(PARAM_clipper_smallfilter, "LdSmallF", "Extra loudness - Small Filter 1024",
               "Extra filtering at latency 1024|%s", "Extra filtering|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_smallfilter : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_smallfilter)>>())
        .shownWhen(small_filter_shown),
    heading_row(ID_OPEN_CLIP_HOLE, "Bass/Highs hole punch protection"),
    heading_row(ID_OPEN_CLIP_HOLE_MORE, "Bass/Highs hole punch protection settings"),
    heading_row(ID_OPEN_CLIP_HOLE_OLD, "Deprecated settings"),
    heading_row(ID_OPEN_CLIPHIGHS_HOLE, "Highs hole punch protection"),
    enum_row(PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod, "LdGapMe",
             "Drom's protection Kettra/Tenk method", "Method|%s")
        .range(0, 1, 8).options(kGapMethods, 3)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod : nullptr; }, width_of<RowClass::Enum, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod)>>())
        .shownWhen(kPreLimiterAllowed),
    int_row(PARAM_clipper_new_highs_gap_protection, "LdGapNw", "Extra loudness - New highs gap protection",
            "Drom's highs gap protection stages (CPU)|%d", "Drom's protection|%d")
        .range(0, 5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_highs_gap_protection : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_highs_gap_protection)>>())
        .shownWhen(kPreLimiterAllowed),
    switch_row(PARAM_clipper_new_bass_gap_protection_on, "LdGapABO",
               "Extra loudness - Highs gap protection: Also do bass", "Also reduce loud bass if affects other sounds|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_bass_gap_protection_on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_bass_gap_protection_on)>>())
        .hook(enabled_by<gap_stages>, kDeclareAnd34).shownWhen(gap_stages_shown),
    float_row(PARAM_clipper_new_bass_gap_protection_bassfreq, "LdGapABF",
              "Extra loudness - New bass gap protection bass frequency",
              "If it affects other sounds, also reduce loud bass below|%.0f Hz")
        .range(40, 160, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_bass_gap_protection_bassfreq : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_bass_gap_protection_bassfreq)>>())
        .hook(enabled_by<gap_stages>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_clipper_new_bass_gap_protection_on>),
    int_row(PARAM_clipper_new_bass_gap_protection_separate_stages, "LdGapNB",
            "Extra loudness - New bass gap protection extra stages",
            "Dynamically drop lowest bass to make room for highs|%d", "Drop lowest bass to make room for highs|%d",
            "Make room for highs|%d")
        .range(0, 2, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_bass_gap_protection_separate_stages : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_bass_gap_protection_separate_stages)>>())
        .hook(enabled_by<gap_bass_stages>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_clipper_new_bass_gap_protection_on>),
    int_row(PARAM_clipper_new_bass_gap_protection_total_stages, "LdGapNBT",
            "Extra loudness - New bass gap protection total stages",
            "Maximum hole punch protection bass reduction stages|%d")
        .range(0, 7, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_bass_gap_protection_total_stages : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_bass_gap_protection_total_stages)>>())
        .hook(enabled_by<gap_bass_stages>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_clipper_new_bass_gap_protection_on>),
    float_row(PARAM_new_highs_gap_protection_bass_priority, "LdGapBP",
              "Extra loudness - New highs gap protection - Bass priority", "Bass priority|%.0f%%")
        .times(100).post(kPostDisabled | kPostNotSaved).shownWhen(gap_stages_shown).enabledWhen(never_enabled),
    float_row(PARAM_new_highs_gap_protection_threshold, "LdGapHBT",
              "Extra loudness - New highs gap protection - Highs vs. Bass Threshold", "Highs/Rest Threshold|%.0f%%")
        .range(1, 5, 100).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.new_highs_gap_protection_threshold : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.new_highs_gap_protection_threshold)>>())
        .hook(enabled_by<gap_threshold>, kDeclareAnd34).shownWhen(gap_stages_shown),
    float_row(PARAM_loudHighsGapProtection_high_frequency_priority, "LdGapHHH",
              "Extra loudness - New highs gap protection - Highest highs vs lowest highs priority",
              "Highest vs lowest highs priority|%.0f %%", "Highest vs lowest highs|%.0f %%")
        .range(0, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.loudHighsGapProtection_high_frequency_priority : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.loudHighsGapProtection_high_frequency_priority)>>())
        .hook(enabled_by<gap_method>, kDeclareAnd34).shownWhen(gap_method_shown),
    switch_row(PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on, "LdGapHHL",
               "Extra loudness - New highs gap protection - Highest highs vs lowest highs priority legacy method",
               "Legacy highest vs lowest highs priority behavior|%s", "Legacy highest behavior|%s", "Legacy behavior|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.loudHighsGapProtection_high_frequency_priority_legacy_on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.loudHighsGapProtection_high_frequency_priority_legacy_on)>>())
        .deprecated().hook(hooks<enabled_by<gap_method>, switch_loaded_at<true>>, kDeclareAnd34)
        .shownWhen(gap_method_shown),
    float_row(PARAM_loudHighsGapProtection_highs_offset, "LdGapHHO",
              "Extra loudness - New highs gap protection - Highest highs vs lowest highs priority - offset",
              "Protect against highs above|%.0f Hz")
        .range(1500, 5000, 10000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.loudHighsGapProtection_highs_offset : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.loudHighsGapProtection_highs_offset)>>())
        .hook(enabled_by<gap_priority>, kDeclareAnd34).shownWhen(gap_priority_shown),
    switch_row(PARAM_clipper_new_highs_gap_protection_preclip_on, "LdGapHPO",
               "Extra loudness - New highs gap protection - Highest highs vs lowest highs pre-clip", "Pre-clip|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_highs_gap_protection_preclip_on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_highs_gap_protection_preclip_on)>>())
        .hook(enabled_by<gap_priority>, kDeclareAnd34).shownWhen(gap_priority_shown),
    db_row(PARAM_clipper_new_highs_gap_protection_preclip_level, "LdGapHPL",
           "Extra loudness - New highs gap protection - Highest highs vs lowest highs pre-clip level",
           "Pre-clip|%+.1f dB")
        .decimals(1).range(0.5, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_new_highs_gap_protection_preclip_level : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_new_highs_gap_protection_preclip_level)>>())
        .hook(enabled_by<gap_preclip_level>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_clipper_new_highs_gap_protection_preclip_on>),
    switch_row(PARAM_clipper_highs_gap_protection_always, "LdGapAlw", "Extra loudness - Highs gap protection: Always",
               "Highs gap protection: Always|%s", "Gap protection Always|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_highs_gap_protection_always : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_highs_gap_protection_always)>>())
        .deprecated().hook(enabled_by<gap_legacy>, kDeclareAnd34).shownWhen(gap_legacy_shown),
    switch_row(PARAM_clipper_highs_gap_protection_always_hq, "LdGapAHq",
               "Extra loudness - Highs gap protection: Always HQ", "Highs gap protection: Always HQ|%s",
               "Gap protection Always HQ|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_highs_gap_protection_always_hq : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_highs_gap_protection_always_hq)>>())
        .deprecated().hook(enabled_by<gap_legacy>, kDeclareAnd34).shownWhen(gap_legacy_shown),
    switch_row(PARAM_clipper_highs_gap_protection_preemphasized, "LdGapPre",
               "Extra loudness - Highs gap protection: Preemphasized", "Highs gap protection: Preemphasized|%s",
               "Gap protection Preemphasized|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_highs_gap_protection_preemphasized : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_highs_gap_protection_preemphasized)>>())
        .deprecated().hook(hooks<enabled_by<gap_legacy>, switch_loaded_at<true>>, kDeclareAnd34)
        .shownWhen(gap_legacy_shown),
    switch_row(PARAM_clipper_highs_gap_protection_preemphasized_hq, "LdGapPHq",
               "Extra loudness - Highs gap protection: Preemphasized HQ", "Highs gap protection: Preemphasized HQ|%s",
               "Gap protection Preemphasized HQ|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_highs_gap_protection_preemphasized_hq : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_highs_gap_protection_preemphasized_hq)>>())
        .deprecated().hook(hooks<enabled_by<gap_legacy>, switch_loaded_at<true>>, kDeclareAnd34)
        .shownWhen(gap_legacy_shown),
    switch_row(PARAM_clipper_smoothe_highs_early, "LdGapSE", "Extra loudness - Smoothe highs early",
               "Smoothe highs early (potentially more distortion)|%s", "Smoothe highs early|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_smoothe_highs_early : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_smoothe_highs_early)>>())
        .deprecated().shownWhen(kPreLimiterAllowed),
    page_row(ID_SUBLEVEL_LOUDNESS_CPU, "CPU").depth(3),
    heading_row(ID_OPEN_CLIPCPU, "CPU"),
    int_row(PARAM_clipper_quality, "LdQual", "Extra loudness - Clipping strictness", "Strictness (CPU)|%d",
            "Strictness|%d")
        .range(0, 20, 50)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_quality : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_quality)>>())
        .clamp().shownWhen(quality_shown),
    heading_row(ID_OPEN_LOUDNESS_CPU_MORE, "CPU usage settings"),
    switch_row(PARAM_clipper_small_overlap_lq_mode, "LdSomeLq", "Extra loudness - Take some shortcuts (CPU)",
               "Take some shortcuts (CPU, reduces quality)|%s", "Shortcuts|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_small_overlap_lq_mode : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_small_overlap_lq_mode)>>()),
    switch_row(PARAM_clipper_oversample_lq_mode, "LdOverLq", "Extra loudness - Take oversampling shortcuts",
               "Take oversampling shortcuts|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_oversample_lq_mode : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_oversample_lq_mode)>>())
        .shownWhen(oversample_shortcut_shown),
    float_row(PARAM_Loudness_reflection_strength, "LdRefl", "Extra loudness - Reflection strength",
              "Stronger clipping|%.0f%%")
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_reflection_strength : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_reflection_strength)>>())
        .shownWhen(reflection_shown),
    int_row(PARAM_clipper_quality_reps_medium_size, "LdMQual", "Extra loudness - Medium filtering steps",
            "Medium stop (CPU)|%d", "Medium|%d")
        .range(0, 20, 50).post(kPostNotSaved).shownWhen(kPreLimiterAllowed),
};

// The table falls back to the protection being on. The protection's own switch and the headings
// above it name kClipperOn instead: under the fallback the switch would hide itself when turned
// off and could not be turned on again. The details of the pre and post bass clippers are both
// hidden by a shown condition and disabled by a hook, each stage with its own switch. The legacy
// bass reduction switch stands directly above the three rows that replace it and ahead of the
// curve row whose hook checks both legacy options.
constexpr SectionRow kClipperDistortionRows[] = {
    page_row(ID_SUBLEVEL_LOUDNESS_DISTORTION, "Bass intermodulation distortion protection").depth(3),
    heading_row(ID_OPEN_LOUDNESS_DISTORTION, "Bass intermodulation distortion protection").shownWhen(kClipperOn),
    heading_row(ID_OPEN_LOUDNESS_DISTORTION_BASSHIGHS, "Distortion protection").shownWhen(kClipperOn),
    heading_row(ID_OPEN_CLIPPROTECT, "Protect").shownWhen(kClipperOn),
    switch_row(PARAM_bass_clip_enabled, "LdBsEnab", "Extra loudness - Advanced Bass Protection",
               "Intermodulation distortion protection|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_clip_enabled : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_clip_enabled)>>())
        .shownWhen(kClipperOn),
    heading_row(ID_OPEN_LOUDNESS_DISTORTION_MORE, "Bass intermodulation distortion protection settings")
        .hook(enabled_by<on_value<PARAM_bass_clip_enabled>>, kDeclareAnd34),
    heading_row(ID_OPEN_LOUDNESS_DISTORTION_MORE_MAIN, "Global"),
    switch_row(PARAM_bass_clip_Diff, "LdProDIF", "Extra loudness - Bass protection Difference", "Difference|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_clip_Diff : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_clip_Diff)>>())
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_bass_clip_enabled>),
    db_row(PARAM_Loudness_sloppy_followup_distortion, "LdBsSlop",
           "Extra loudness - New Bass Protection - Sloppy follow-up",
           "Sloppy (louder, more open, more distortion)|%+.2f dB (%.0f%%)", "Sloppy (louder)|%+.2f dB (%.0f%%)",
           "Sloppy|%+.2f dB (%.0f%%)")
        .decimals(1).range(1, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_sloppy_followup_distortion : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_sloppy_followup_distortion)>>())
        .shownWhen(protection_lossy_shown),
    switch_row(PARAM_clipper_protect_voice_vibrations, "LdVoice", "Extra loudness - Detect and reduce voice vibrations",
               "Reduce voice vibrations|%s", "Reduce vibrations|%s", "Fix vibrations|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_protect_voice_vibrations : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_protect_voice_vibrations)>>())
        .shownWhen(protection_lossy_shown),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_DELAY, "More punchy bass delayed clipping settings"),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_DELAY_EXTRA, "More punch settings"),
    float_row(PARAM_bass_clipping_delay, "LdBsDely", "Extra loudness - New Bass Protection - Delay clipping",
              "Punch duration|%.3f sec")
        .decimals(3).range(0, 0.1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_clipping_delay : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_clipping_delay)>>()),
    db_row(PARAM_bass_clipping_delay_maxlevel, "LdBsDeMx",
           "Extra loudness - New Bass Protection - Delay clipping - Fallback clipping level",
           "Punch delayed clipped threshold|%+.1f dB")
        .decimals(2).range(0.125, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_clipping_delay_maxlevel : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_clipping_delay_maxlevel)>>()),
    float_row(PARAM_bass_clipping_delay_strength, "LdBsDeSt",
              "Extra loudness - New Bass Protection - Delay clipping - Relative sensitivity",
              "Relative sensitivity|%.0f%%", "Rel. Sensitivity|%.0f%%", "Rel. Sens.|%.0f%%")
        .times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_clipping_delay_strength : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_clipping_delay_strength)>>()),
    float_row(PARAM_bass_clipping_delay_response_speed, "LdBsDeRs",
              "Extra loudness - New Bass Protection - Delay clipping - Response speed", "Response speed|%.1f Hz",
              "Response spd|%.1f Hz")
        .decimals(1).range(1, 25, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_clipping_delay_response_speed : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_clipping_delay_response_speed)>>()),
    heading_row(ID_OPEN_CLIPPROTECT_STAGE13_EXTRALOWBASS, "Pre and post bass filter"),
    heading_row(ID_OPEN_CLIPPROTECT_STAGE1_EXTRALOWBASS, "Pre bass filter"),
    switch_row(PARAM_stage1_clipper_lowbass_on, "LdBsC1On", "Extra loudness - New Bass Protection - Stage 1 clipping",
               "Pre-bass clipper|%s", "Pre-bass clipper|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage1_clipper_lowbass_on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage1_clipper_lowbass_on)>>())
        .deprecated(),
    float_row(PARAM_stage1_clipper_lowbass_static_clip_stopfreq_1, "LdBsC1F1",
              "Extra loudness - New Bass Protection - Stage 1 frequency 1", "Bass clipping from 0 Hz up to|%.0f Hz")
        .range(0, 400, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage1_clipper_lowbass_static_clip_stopfreq_1 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage1_clipper_lowbass_static_clip_stopfreq_1)>>())
        .hook(enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage1),
    float_row(PARAM_stage1_clipper_lowbass_static_clip_stopfreq_2, "LdBsC1F2",
              "Extra loudness - New Bass Protection - Stage 1 frequency 2", "Bass drop to no clipping at|%.0f Hz")
        .range(0, 400, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage1_clipper_lowbass_static_clip_stopfreq_2 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage1_clipper_lowbass_static_clip_stopfreq_2)>>())
        .hook(enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage1),
    db_row(PARAM_stage1_lowbass_clip_level, "LdBsN1A", "Extra loudness - New Bass Protection - Stage 1 - Clip level",
           "Bass clip threshold|%+.1f dB")
        .decimals(1).range(0, 1, 2).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage1_lowbass_clip_level : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage1_lowbass_clip_level)>>())
        .hook(enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage1),
    int_row(PARAM_stage1_clipper_bass_strict_clipping_reps, "LdBsC1St",
            "Extra loudness - Bass protection - Stage 1 bass clipping strictness", "Bass clipping strictness|%d")
        .range(0, 10, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage1_clipper_bass_strict_clipping_reps : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage1_clipper_bass_strict_clipping_reps)>>())
        .hook(enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage1),
    switch_row(PARAM_stage1_bol, "LdBsC1Bo", "Extra loudness - New Bass Protection - Stage 1 ^2", "Shape ^2|%s", "^2|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage1_bol : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage1_bol)>>())
        .hook(enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage1),
    heading_row(ID_OPEN_CLIPPROTECT_BASS, "Bass"),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_EXTRA, "More bass clipper settings"),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_MIDS_EXTRA, "Behavior"),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_HIGHS_EXTRA, "Behavior"),
    switch_row(PARAM_clipper_reduce_asymmetric_bass, "LdAsymBs", "Extra loudness - Reduce asymmetric bass",
               "Reduce asymmetric bass|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_reduce_asymmetric_bass : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_reduce_asymmetric_bass)>>()),
    switch_row(PARAM_bass_clipping_smooth_slope, "LdBsSmSl", "Extra loudness - New Bass Protection - Smooth Slope",
               "Smooth slope|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_clipping_smooth_slope : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_clipping_smooth_slope)>>())
        .deprecated(),
    int_row(PARAM_clipper_bass_strict_clipping_reps, "LdBsClSt",
            "Extra loudness - Bass protection - Bass clipping strictness", "Bass clipping strictness|%d")
        .range(0, 10, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_strict_clipping_reps : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_strict_clipping_reps)>>()),
    int_row(PARAM_clipper_mids_strict_clipping_reps, "LdMdClSt",
            "Extra loudness - Bass protection - Mids clipping strictness", "Mids clipping strictness|%d")
        .range(0, 3, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_mids_strict_clipping_reps : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_mids_strict_clipping_reps)>>()),
    float_row(PARAM_clipper_lowbass_static_clip_stopfreq_1, "LdBsClF1",
              "Extra loudness - New Bass Protection - Strict clipping frequency 1",
              "Very low bass - Clipping from 0 Hz up to|%.0f Hz", "Bass clip from 0 up to|%.0f Hz")
        .range(0, 400, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_lowbass_static_clip_stopfreq_1 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_lowbass_static_clip_stopfreq_1)>>()),
    float_row(PARAM_clipper_lowbass_static_clip_stopfreq_2, "LdBsClF2",
              "Extra loudness - New Bass Protection - Strict clipping frequency 2",
              "Very low bass - Drop to no clipping at|%.0f Hz", "No clipping above|%.0f Hz")
        .range(0, 400, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_lowbass_static_clip_stopfreq_2 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_lowbass_static_clip_stopfreq_2)>>()),
    db_row(PARAM_Loudness_strict_never_raise_above, "LdBsNRA",
           "Extra loudness - New Bass Protection - Strict clipping - Never dynamically raise bass level above",
           "Clip threshold|%+.1f dB")
        .decimals(1).range(0.125, 2, 2).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_strict_never_raise_above : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_strict_never_raise_above)>>()),
    db_row(PARAM_Loudness_clipat, "LdBsClDy", "Extra loudness - New Bass Protection - Clip very deep bass at",
           "Protection threshold|%+.1f dB")
        .decimals(1).range(0.125, 2).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_clipat : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_clipat)>>()),
    row_of(RowClass::DisplayTwo, ID_Loudness_BassClip).second(track<58>).meter(0, 0, 0, -1, -1).color(14)
        .shortText("").extra(4).source(track<57>).post(kPostEnabledFollowsShown | kPostTrackBypass),
    switch_row(PARAM_bass_legacy_855_bass_clipper, "LdBsL855",
               "Extra loudness - New Bass Protection - Pre-9.00 legacy mode", "Mid-bass protection|%s").flag(true)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_legacy_855_bass_clipper : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_legacy_855_bass_clipper)>>()),
    int_row(PARAM_bass_new_900_bass_clipper_steps, "LdBs900S", "Extra loudness - New Bass Protection - Post-900 steps",
            "Mid-bass protection|%d stages", "Mid-bass stages|%d")
        .range(1, 8, 32)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.bass_new_900_bass_clipper_steps : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.bass_new_900_bass_clipper_steps)>>())
        .shownWhen(not_legacy_shown<PARAM_bass_legacy_855_bass_clipper>),
    heading_row(ID_OPEN_CLIPPROTECT_STAGE3_EXTRALOWBASS, "Post bass filter"),
    switch_row(PARAM_stage3_clipper_lowbass_on, "LdBsC3On", "Extra loudness - New Bass Protection - Stage 3 clipping",
               "Secondary bass clipper|%s", "Post bass clipper|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage3_clipper_lowbass_on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage3_clipper_lowbass_on)>>())
        .deprecated(),
    float_row(PARAM_stage3_clipper_lowbass_static_clip_stopfreq_1, "LdBsC3F1",
              "Extra loudness - New Bass Protection - Stage 3 frequency 1", "Bass clipping from 0 Hz up to|%.0f Hz")
        .range(0, 400, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage3_clipper_lowbass_static_clip_stopfreq_1 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage3_clipper_lowbass_static_clip_stopfreq_1)>>())
        .hook(enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage3),
    float_row(PARAM_stage3_clipper_lowbass_static_clip_stopfreq_2, "LdBsC3F2",
              "Extra loudness - New Bass Protection - Stage 3 frequency 2", "Bass drop to no clipping at|%.0f Hz")
        .range(0, 400, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage3_clipper_lowbass_static_clip_stopfreq_2 : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage3_clipper_lowbass_static_clip_stopfreq_2)>>())
        .hook(enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage3),
    db_row(PARAM_stage3_lowbass_clip_level, "LdBsN3A", "Extra loudness - New Bass Protection - Stage 3 - Clip level",
           "Bass clip threshold|%+.1f dB")
        .decimals(1).range(0, 1, 2).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage3_lowbass_clip_level : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage3_lowbass_clip_level)>>())
        .hook(enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage3),
    int_row(PARAM_stage3_clipper_bass_strict_clipping_reps, "LdBsC3St",
            "Extra loudness - Bass protection - Stage 3 bass clipping strictness", "Bass clipping strictness|%d")
        .range(0, 10, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.stage3_clipper_bass_strict_clipping_reps : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.stage3_clipper_bass_strict_clipping_reps)>>())
        .hook(enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, kDeclareAnd34).shownWhen(kStage3),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_MIDBASS, "Mid-bass protection"),
    db_row(PARAM_Loudness_abdp_midbass_clipping_level, "LdMBClip", "Extra loudness - Mids-bass clipping level",
           "Mid-bass clipping|%+.1f dB")
        .decimals(1).range(0.5, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_abdp_midbass_clipping_level : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_abdp_midbass_clipping_level)>>()),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_MIDS, "Mids protection"),
    db_row(PARAM_Loudness_abdp_mids_clipping_level, "LdMdClip", "Extra loudness - Mids clipping level",
           "Mids clipping|%+.1f dB")
        .decimals(1).range(0.5, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_abdp_mids_clipping_level : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_abdp_mids_clipping_level)>>()),
    float_row(PARAM_clipper_bass_nonconstant_tone_sensitivity, "LdSensMi",
              "Extra loudness - Non constant sound vibrations - Sensitivity (new)", "Reduce bass for mids|%.2fx")
        .decimals(2).range(0, 5, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_nonconstant_tone_sensitivity : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_nonconstant_tone_sensitivity)>>()),
    float_row(PARAM_clipper_smoothe_mids_width, "LdSmooW", "Bass protection - Smoothe mid frequencies",
              "Constant tone distortion protection: Smoothe mid frequencies|%.1f", "Smoothe mid frequencies|%.1f")
        .decimals(1).range(0, 10, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_smoothe_mids_width : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_smoothe_mids_width)>>()),
    float_row(PARAM_clipper_smoothe_peak_detection_steepness, "LdSmooSt",
              "Bass protection - Smoothe peak detection steepness",
              "Constant tone distortion protection: Peak detection steepness|%.2f%%", "Peak detection steepness|%.2f%%")
        .decimals(2).range(0, 5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_smoothe_peak_detection_steepness : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_smoothe_peak_detection_steepness)>>()),
    heading_row(ID_OPEN_CLIPPROTECT_BASS_HIGHS, "Highs protection"),
    db_row(PARAM_Loudness_abdp_highs_clipping_level, "LdHiClip", "Extra loudness - Highs clipping level",
           "Highs clipping|%+.2f dB (%.1f%%)")
        .decimals(2).range(0.5, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_abdp_highs_clipping_level : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_abdp_highs_clipping_level)>>()),
    float_row(PARAM_clipper_bass_nonconstant_tone_sensitivity_highs, "LdSensHi",
              "Extra loudness - Non constant sound vibrations - Relative highs sensitivity (new)",
              "Reduce bass for highs|%.2fx")
        .decimals(2).range(0, 5, 20)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_nonconstant_tone_sensitivity_highs : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_nonconstant_tone_sensitivity_highs)>>()),
    float_row(PARAM_clipper_bass_allowed_highs_distortion, "LdHiDiAl", "Bass protection - Allowed highs distortion",
              "Allowed highs distortion|%.2f%%")
        .decimals(2).range(0, 0.25, 5).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_allowed_highs_distortion : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_allowed_highs_distortion)>>()),
    float_row(PARAM_clipper_bass_allowed_highs_distortion_add_tone_threshold, "LdHiDiAT",
              "Bass protection - Allowed highs distortion tone threshold",
              "Allow distortion on thunder bass (threshold)|%.0f", "Allow thunder bass distortion (threshold)|%.0f",
              "Allow thunder distortion|%.0f")
        .range(0, 0.5, 5).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_allowed_highs_distortion_add_tone_threshold : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_allowed_highs_distortion_add_tone_threshold)>>()),
    int_row(PARAM_clipper_highs_protection_reps, "LdHiPrRe", "Extra loudness - Highs vs bass protection - strictness",
            "Allowed highs distortion clipping strictness|%d", "Highs distortion protection strictness|%d",
            "Highs distortion strictness|%d")
        .range(0, 10, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_highs_protection_reps : nullptr; }, width_of<RowClass::Int, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_highs_protection_reps)>>()),
    db_row(PARAM_clipper_highs_priority, "LdHiPrio", "Extra loudness - Highs priority",
           "Highs priority|%.2f dB (%.1f%%)")
        .ref(0).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_highs_priority : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_highs_priority)>>()),
    switch_row(PARAM_clipper_upsampled_highs_clipping, "LdBsHClp", "Extra loudness - Upsampled highs clipping",
               "Upsampled highs clipping (useless)|%s", "Upsampled clipping|%s", "Upsampled|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_upsampled_highs_clipping : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_upsampled_highs_clipping)>>())
        .deprecated(),
    switch_row(PARAM_clipper_bass_high_imd_reduction_legacy, "LdBsBCLe", "Extra loudness - Legacy bass killer",
               "Legacy highs/bass IMD protection|%s", "Legacy IMD protection|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_high_imd_reduction_legacy : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_high_imd_reduction_legacy)>>())
        .deprecated().hook(switch_loaded_at<true>, kDeclareAnd34),
    float_row(PARAM_clipper_bass_high_imd_reduction_strength, "LdBsBCSt", "Extra loudness - Bass killer strength",
              "Reduce bass to avoid highs distortion strength|%.0f%%", "Strength|%.0f%%")
        .range(0, 1.5, 8).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_high_imd_reduction_strength : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_high_imd_reduction_strength)>>())
        .shownWhen(kNewImd),
    float_row(PARAM_clipper_bass_high_imd_reduction_threshold, "LdBsBCST", "Extra loudness - Bass killer threshold",
              "Reduce bass to avoid highs distortion threshold|%.1f%%", "Threshold|%.1f%%")
        .decimals(1).range(0, 0.1, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_high_imd_reduction_threshold : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_high_imd_reduction_threshold)>>())
        .shownWhen(kNewImd),
    float_row(PARAM_clipper_bass_high_imd_reduction_start, "LdBsBCSF",
              "Extra loudness - Bass killer reduce from frequency",
              "Reduce bass to avoid highs distortion for bass up to|%.0f Hz - 200 Hz", "Up to|%.0f Hz - 200 Hz")
        .range(0, 150, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_bass_high_imd_reduction_start : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_bass_high_imd_reduction_start)>>())
        .shownWhen(kNewImd),
};

// The controlled distortion rows form a chain that must keep its order: the base level, then the
// sand filter threshold whose hook stores the curve's floor, then the curve row that displays it
// and runs the legacy check. The three dirty sliders stand above the tone protection rows that
// depend on them. The asymptotic threshold uses 3.91 both as the end of its range and as the limit
// of its "off" text, so the two must move together. The two Tirvane smoothing switches have no
// field and are not saved.
constexpr SectionRow kClipperSoundRows[] = {
    page_row(ID_SUBLEVEL_LOUDNESS_OPEN, "Sound").depth(3),
    heading_row(ID_OPEN_LOUDNESS_SOUND, "Sound"),
    heading_row(ID_SUBLEVEL_LOUDNESS_MISC, "Miscellaneous"),
    heading_row(ID_OPEN_CLIPOPEN, "Open sound").shownWhen(kOpenSound),
    heading_row(ID_OPEN_CLIPOPEN_MORE, "Open sound settings").shownWhen(kOpenSound),
    float_row(PARAM_clipper_hiss_local_distortion_multiplier, "LdAirSho",
              "Extra loudness - Airy highs multiplier - short", "Airy Highs short|%.2f")
        .decimals(2).range(0, 5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_hiss_local_distortion_multiplier : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_hiss_local_distortion_multiplier)>>())
        .shownWhen(kOpenSound),
    float_row(PARAM_clipper_hiss_longterm_distortion_multiplier, "LdAirLon",
              "Extra loudness - Airy highs multiplier - long", "Airy Highs long|%.2f")
        .decimals(2).range(0, 5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_hiss_longterm_distortion_multiplier : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_hiss_longterm_distortion_multiplier)>>())
        .shownWhen(kOpenSound),
    float_row(PARAM_clipper_hiss_local_distortion_multiplier_beepsens, "LdAirSen",
              "Extra loudness - Airy highs detection - tone sensitivity", "Airy Highs tone sensitivity|%.2f")
        .decimals(2).range(0, 5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_hiss_local_distortion_multiplier_beepsens : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_hiss_local_distortion_multiplier_beepsens)>>())
        .shownWhen(kOpenSound),
    float_row(PARAM_clipper_max_audio_time_spread_short, "LdTimeSh", "Extra loudness - Time spread - Short",
              "Time spread Short|%.0f%%")
        .range(0, 0.5).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_max_audio_time_spread_short : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_max_audio_time_spread_short)>>())
        .shownWhen(kOpenSound),
    float_row(PARAM_clipper_max_audio_time_spread_medium, "LdTimeMi", "Extra loudness - Time spread - Medium",
              "Time spread Medium|%.0f%%")
        .range(0, 0.5).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_max_audio_time_spread_medium : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_max_audio_time_spread_medium)>>())
        .shownWhen(kOpenSound),
    heading_row(ID_OPEN_PRIORITIZEMIDSGAIN, "Priorities").shownWhen(kPreLimiterAllowed),
    heading_row(ID_OPEN_PRIORITIZEMIDS, "Prioritize loud sounds").shownWhen(kPreLimiterAllowed),
    switch_row(PARAM_clipper_prioritize_mids, "LdPMid", "Extra loudness - Prioritize loud sounds",
               "Prioritize loud sounds|%s", "Prioritize loud|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_prioritize_mids : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_prioritize_mids)>>())
        .shownWhen(kPreLimiterAllowed),
    heading_row(ID_OPEN_CLIPOPEN_GRAIN, "Grain"),
    switch_row(PARAM_clipper_filter__on__N7_REPS20__off__N8_REPS2, "LdN7R20",
               "Extra loudness - N7/REPS20 instead of N8/REPS2", "Softer and duller but less grainy|%s",
               "Softer, duller, less grainy|%s", "Duller, less grainy|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.clipper_filter__on__N7_REPS20__off__N8_REPS2 : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.clipper_filter__on__N7_REPS20__off__N8_REPS2)>>()),
    heading_row(ID_OPEN_CLIPARTISTIC, "Artistic effects").shownWhen(artistic_shown),
    float_row(PARAM_Loudness_dirty_bass_protection, "LdDisBs", "Extra loudness - Dirty Bass", "Dirty Bass|%.0f%%")
        .range(0, 5, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_dirty_bass_protection : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_dirty_bass_protection)>>())
        .hook(low_special<kOff, 0.0f>, kDeclareAnd34).shownWhen(artistic_shown),
    float_row(PARAM_Loudness_allow_more_distortion, "LdDisMi", "Extra loudness - Allow more distortion",
              "Dirty Mids|%.0f%%")
        .range(0, 2.5, 5).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Loudness_allow_more_distortion : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Loudness_allow_more_distortion)>>())
        .hook(low_special<kOff, 0.0f>, kDeclareAnd34).shownWhen(kOpenSound),
    float_row(PARAM_MAIN_loudness_allow_more_distortion_highs, "LdDisHi",
              "Extra loudness - Allow more distortion - highs", "Dirty Highs|%.0f%%")
        .range(0, 1, 5).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.MAIN_loudness_allow_more_distortion_highs : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.MAIN_loudness_allow_more_distortion_highs)>>())
        .hook(low_special<kOff, 0.0f>, kDeclareAnd34).shownWhen(kOpenSound),
    switch_row(PARAM_disable_distortion_on_tones, "LdDisPr", "Extra loudness - Allow more distortion - tone protection",
               "Protect tones|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.disable_distortion_on_tones : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.disable_distortion_on_tones)>>())
        .hook(enabled_by<dirty_sound>, kDeclareAnd34).shownWhen(when<dirty_sound_shown>),
    switch_row(PARAM_disable_distortion_on_little_highs, "LdDDiHi",
               "Extra loudness - Allow more distortion - only for loud highs", "Only for loud highs|%s")
        
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.disable_distortion_on_little_highs : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.disable_distortion_on_little_highs)>>())
        .hook(enabled_by<dirty_sound>, kDeclareAnd34).shownWhen(when<dirty_sound_shown>),
    heading_row(ID_OPEN_CLIPASYMPTOTIC, "Asymptotic"),
    db_row(PARAM_asymptotic_clipper, "ClipAsym", "Extra loudness - Asymptotic clipper",
           "Asymptotic -3 dB threshold|%.1f dB")
        .decimals(1).range(1, 3.91, 16)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.asymptotic_clipper : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.asymptotic_clipper)>>())
        .hook(high_special<kOff, 3.91f>, kDeclareAnd34),
    heading_row(ID_OPEN_SPARKLINGHIGHS, "Sparkling highs").shownWhen(kOpenSound),
    switch_row(PARAM_sparkling_highs_on, "LdDisSpr", "Extra loudness - Allow more distortion - Sparkling Highs",
               "Sparkling highs|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.sparkling_highs_on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.sparkling_highs_on)>>())
        .shownWhen(kOpenSound),
    heading_row(ID_OPEN_SPARKLING_MORE, "Sparkling highs settings")
        .hook(enabled_by<on_value<PARAM_sparkling_highs_on>>, kDeclareAnd34).shownWhen(kSparklingOn),
    heading_row(ID_OPEN_SPARKLING_MORE_ALWAYS, "Sparkling highs settings").shownWhen(kSparklingOn),
    float_row(PARAM_sparkling_highs_multiplier, "LdDisSpM",
              "Extra loudness - Allow more distortion - Sparkling Highs Multiplier", "Strength|%.0f%%")
        .range(0, 2, 10).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.sparkling_highs_multiplier : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.sparkling_highs_multiplier)>>())
        .shownWhen(kSparklingOn),
    float_row(PARAM_small_filter_minimum_spread, "LdDisSmS",
              "Extra loudness - Allow more distortion - Sparkling Highs Soft Focus", "Soft focus|%.2f")
        .decimals(2).range(0, 1, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.small_filter_minimum_spread : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.small_filter_minimum_spread)>>())
        .shownWhen(kSparklingOn),
    float_row(PARAM_tone_purity_vs_punch, "LdDisPur",
              "Extra loudness - Allow more distortion - Sparkling Highs tone punch vs purity",
              "Punch (distorts tones)|%.2f")
        .decimals(2).range(0, 4, 50)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.tone_purity_vs_punch : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.tone_purity_vs_punch)>>())
        .shownWhen(tone_purity_shown),
    float_row(PARAM_big_filter_highs_distortion, "LdDisBig",
              "Extra loudness - Allow more distortion - Sparkling Highs Highs Brilliance", "Highs brilliance|%.1f")
        .decimals(1).range(0, 100, 1000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.big_filter_highs_distortion : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.big_filter_highs_distortion)>>())
        .shownWhen(kSparklingOn),
    heading_row(ID_OPEN_CLIPPER_EVENHARMONICS, "Even harmonics").shownWhen(clipper_lossy_shown),
    switch_row(PARAM_Clipper_even_harmonics_on, "LdEvenOn", "Extra loudness - Even harmonics generation",
               "Generate even harmonics|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Clipper_even_harmonics_on : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Clipper_even_harmonics_on)>>())
        .shownWhen(clipper_lossy_shown),
    heading_row(ID_OPEN_CLIPPER_EVENHARMONICS_MORE, "Even harmonics settings").post(kPostDisabled).shownWhen(even_shown)
        .enabledWhen(when<even_harmonics_possible>),
    heading_row(ID_OPEN_CLIPPER_EVENHARMONICS_MORE2, "Even harmonics settings").shownWhen(clipper_lossy_shown),
    float_row(PARAM_Clipper_even_upto_start, "LdEvenFr", "Extra loudness - Even harmonics mostly below",
              "Maximum up to|%.0f Hz")
        .range(0, 10000, 32768)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Clipper_even_upto_start : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Clipper_even_upto_start)>>())
        .post(kPostDisabled).shownWhen(even_shown).enabledWhen(when<even_harmonics_possible>),
    float_row(PARAM_Clipper_even_upto_end, "LdEvenTo", "Extra loudness - Even harmonics none above",
              "None above|%.0f Hz")
        .range(0, 10000, 32768)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Clipper_even_upto_end : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Clipper_even_upto_end)>>())
        .post(kPostDisabled).shownWhen(even_shown).enabledWhen(when<even_harmonics_possible>),
    float_row(PARAM_Clipper_even_multiply, "LdEvenMl", "Extra loudness - Even harmonics expected generation",
              "Maximum generation|%.1f %%")
        .decimals(1).range(0, 0.5).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Clipper_even_multiply : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Clipper_even_multiply)>>())
        .post(kPostDisabled).shownWhen(even_shown).enabledWhen(when<even_harmonics_possible>),
    float_row(PARAM_Clipper_even_limit, "LdEvenLm", "Extra loudness - Even harmonics limit effect",
              "Limit effect|%.1f %%")
        .decimals(1).range(1, 11, 128).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.Clipper_even_limit : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.Clipper_even_limit)>>())
        .post(kPostDisabled).hook(display_offset<-100.0f>, kDeclareAnd34).shownWhen(even_shown)
        .enabledWhen(when<even_harmonics_possible>),
    heading_row(ID_OPEN_CLIPDISTORTIONPER, "Controlled distortion").style(2).shownWhen(clipper_lossy_shown),
    switch_row(PARAM_ControlledDistortion, "LdDisCo", "Extra loudness - Controlled Distortion Enabled",
               "Controlled distortion|%s")
        .style(1)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.ControlledDistortion : nullptr; }, width_of<RowClass::Bool, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.ControlledDistortion)>>())
        .shownWhen(controlled_distortion_shown),
    heading_row(ID_OPEN_CLIPDISTORTIONPER_EXTRA, "Distortion detail settings").post(kPostDisabled)
        .shownWhen(kControlledOn).enabledWhen(kControlledPossible),
    heading_row(ID_OPEN_CONTROLLEDDISTORTION_IMD, "Intermodulation distortion").post(kPostDisabled)
        .shownWhen(kControlledOn).enabledWhen(kControlledPossible),
    db_row(PARAM_ControlledDistortion_lowerlimit, "LdDisCB", "Extra loudness - Controlled Distortion - Base",
           "Base level|%+.1f dB")
        .decimals(1).range(0, 2, 10).ref(0).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).extra.ControlledDistortion_lowerlimit : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().extra.ControlledDistortion_lowerlimit)>>())
        .post(kPostDisabled).shownWhen(kControlledOn).enabledWhen(kControlledPossible),
    float_row(PARAM_ControlledDistortion_sensitivity, "LdDisCS",
              "Extra loudness - Controlled Distortion - IMD sensitivity", "Sensitivity|%.1f")
        .decimals(1).range(0, 30, 100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.ControlledDistortion_sensitivity : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.ControlledDistortion_sensitivity)>>())
        .post(kPostDisabled).shownWhen(kControlledOn).enabledWhen(kControlledPossible),
    float_row(PARAM_ControlledDistortion_threshold, "LdDisCT", "Extra loudness - Controlled Distortion - IMD threshold",
              "Threshold|%.2f")
        .decimals(2).range(1, 5, 10)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.ControlledDistortion_threshold : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.ControlledDistortion_threshold)>>())
        .post(kPostDisabled).shownWhen(cd_threshold_shown).enabledWhen(cd_threshold_enabled),
    heading_row(ID_OPEN_CONTROLLEDDISTORTION_SAND, "'Sand paper' sound prevention").post(kPostDisabled)
        .shownWhen(kControlledOn).enabledWhen(kControlledPossible),
    float_row(PARAM_ControlledDistortion_controlled_distortion_sand_filter_width, "LdDisSW",
              "Extra loudness - Controlled Distortion - Sand filter width", "Filter width|%.0f Hz")
        .range(0, 10000, 50000)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.ControlledDistortion_controlled_distortion_sand_filter_width : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.ControlledDistortion_controlled_distortion_sand_filter_width)>>())
        .post(kPostDisabled).shownWhen(kControlledOn).enabledWhen(kControlledPossible),
    db_row(PARAM_ControlledDistortion_controlled_distortion_sand_filter_threshold, "LdDisST",
           "Extra loudness - Controlled Distortion - Sand filter threshold", "Filter threshold|%.1f dB")
        .decimals(1).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).clipper.ControlledDistortion_controlled_distortion_sand_filter_threshold : nullptr; }, width_of<RowClass::FloatDb, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipper.ControlledDistortion_controlled_distortion_sand_filter_threshold)>>())
        .post(kPostDisabled).hook(distortion_offset_store, kDeclareAnd34).shownWhen(kControlledOn)
        .enabledWhen(kControlledPossible),
    item_row(RowClass::Peq, PARAM_Distortion_per, "ClPEQ", "PER", "Maximum distortion per frequency|").curveMode(1)
        .source([](Common& c) -> void* { return c.settings ? &sub(c).clipperPeq : nullptr; }, width_of<RowClass::Peq, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().clipperPeq)>>())
        .post(kPostTrackBypass | kPostEnabledFollowsShown).web(200, 350)
        .hook(hooks<distortion_curve_declared, legacy_clipper_check>, kDeclareAnd34).shownWhen(kControlledOn),
    page_row(ID_SUBLEVEL_LOUDNESS_TIRVAN, "Tirvane FM", "Tirvane", "Tirvan FM").depth(3),
    heading_row(ID_OPEN_CLIPTIRVAN, "Tirvane (same as under FM MPX)"),
    heading_row(ID_OPEN_TIRVAN_CPU, "Tirvane CPU usage"),
    float_row(PARAM_clipper_tirvane_amplification, "LdTirvLv",
              "Extra loudness - Tirvane output level (if no MPX output)",
              "Tirvane output level (if no MPX output)|%.1f%%")
        .decimals(1).times(100)
        .field([](Common& c) -> void* { return c.settings ? &sub(c).fm.tirvaneAmplification : nullptr; }, width_of<RowClass::Float, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().fm.tirvaneAmplification)>>())
        .post(kPostNotSaved).shownWhen(never_shown),
    switch_row(PARAM_tirvan_skip_smoothing, "LdTirvSm", "Extra loudness - Tirvane - CPU - skip smoothing",
               "Skip smoothing (less strict)|%s")
        .post(kPostNotSaved).shownWhen(tirvane_smoothing_shown),
    switch_row(PARAM_tirvan_faster_smoothing, "LdTirvFS", "Extra loudness - Tirvane - CPU - faster smoothing",
               "Sloppy smoothing (lower audio quality)|%s")
        .post(kPostNotSaved).shownWhen(tirvane_smoothing_shown),
    heading_row(ID_OPEN_RF3, "RF spectrum analyzer").style(2).shownWhen(front_rules::shown_always),
};
// Identifiers, keys cut to 8 characters and saved (section, long name) pairs are unique over the
// builder's tables.
constexpr RowSpan kClipperSpans[] = {row_span(kHighsEffectsRows), row_span(kLimitingBs412Rows),
    row_span(kBs412PagesRows), row_span(kClipperPagesRows), row_span(kAdvancedClipperRows),
    row_span(kClipperBassHighsRows), row_span(kClipperDistortionRows), row_span(kClipperSoundRows)};
// Evaluated while building, so a repeated identifier or a key that clashes within its first 8
// characters stops the build instead of mixing up two saved settings. The check covers the tables
// listed in kClipperSpans; a new table has to be added to that list to be included.
static_assert(section_rows_sound(kClipperSpans));

// The highs pages' rows without a shown condition of their own are the Dezedere Rediv's (HI).
const auto kHighsEffectsRowsWalked = with_shown_fallback(kHighsEffectsRows, front_rules::on_is<PARAM_hiyf_on>);
// Fills in the BS412 switch where a row names no condition. The walked tables are separate objects
// made from the constexpr ones, so the uniqueness check and the walk work on the same rows, the
// second with the gaps filled.
const auto kLimitingBs412RowsWalked = with_shown_fallback(kLimitingBs412Rows, bs412_shown);
// This table uses the stricter fallback: the interval rows need the BS412 switch on and legacy
// mode off, whereas the limiter's main page above stays in view in legacy mode.
const auto kBs412PagesRowsWalked = with_shown_fallback(kBs412PagesRows, bs412_modern_shown);
// Takes the bass clipper's switch for rows at the start and changes to the simple clipper's at its
// page row. A single fallback would tie one clipper's settings to the other's switch.
const auto kClipperPagesRowsWalked =
    with_shown_fallback_by_page(kClipperPagesRows, kBassClipperOn, kClipperPages);
// Starts with limiter mode and changes to the pre-limiter's switch at that page row. A row on the
// main page that is meant to be seen with the plain clipper must therefore name kClipperOn or
// another condition.
const auto kAdvancedClipperRowsWalked =
    with_shown_fallback_by_page(kAdvancedClipperRows, kLimiterMode, kAdvancedClipperPages);
// Rows on the bass, highs and CPU pages without a condition follow the clipper's latch, so they
// stay in view in limiter mode as well. Those that need real clipping name kPreLimiterAllowed or a
// condition built on it.
const auto kClipperBassHighsRowsWalked = with_shown_fallback(kClipperBassHighsRows, kClipperOn);
// Most rows on this page are details of the protection, so its switch is the fallback and the few
// rows needed to reach the switch name the clipper's state themselves.
const auto kClipperDistortionRowsWalked =
    with_shown_fallback(kClipperDistortionRows, front_rules::on_is<PARAM_bass_clip_enabled>);
// The sound and Tirvane pages fall back to the clipper's latch alone. The open sound, artistic and
// controlled distortion rows name narrower conditions, which take the lossy tuning into account.
const auto kClipperSoundRowsWalked = with_shown_fallback(kClipperSoundRows, kClipperOn);

}  // namespace

// Built from the walked copy and not from the raw rows; using the raw table here would leave its
// rows without their fallback condition. The walked copies are defined earlier in the same source,
// so they are initialized before the tables that refer to them.
const SectionTable kHighsEffectsTable = section_table("highs effects", kHighsEffectsRowsWalked);
// Comes ahead of the bass clipper's page in the list below, which is why its streaming heading
// reads the advanced clipper's switch itself and not the latch.
const SectionTable kLimitingBs412Table = section_table("limiting and BS412", kLimitingBs412RowsWalked);
// Depends on switches in the table before it: the legacy mode row there decides whether the
// interval rows here are shown, and standing earlier it takes effect in the same run.
const SectionTable kBs412PagesTable = section_table("BS412 intervals and Hot Sound", kBs412PagesRowsWalked);
// Its first row takes the clipper latches, so it has to be walked ahead of the four advanced
// clipper tables that read them.
const SectionTable kClipperPagesTable = section_table("bass and simple clippers", kClipperPagesRowsWalked);
// Walked after the simple clipper's rows, whose switch and drive feed the drive display, and
// before the three tables with the clipper's further pages. The limiter mode switch is refreshed
// here, and transmitter_or_clipping reads it for the pages that follow.
const SectionTable kAdvancedClipperTable = section_table("advanced clipper", kAdvancedClipperRowsWalked);
// Follows the advanced clipper table, which last names kClipperCommon as its section; the rows of
// this table name none themselves.
const SectionTable kClipperBassHighsTable = section_table("advanced clipper bass, highs and CPU", kClipperBassHighsRowsWalked);
// Needs the clipper latch from the bass clipper page, and supplies the protection switch that the
// sound table's artistic and controlled distortion conditions read.
const SectionTable kClipperDistortionTable = section_table("advanced clipper distortion protection", kClipperDistortionRowsWalked);
// Last of the clipper's tables. The legacy check on its curve row reads one switch from the bass
// and highs table and one from the distortion table, so both have to come before it.
const SectionTable kClipperSoundTable = section_table("advanced clipper sound and Tirvane", kClipperSoundRowsWalked);
// The order of the pointers repeats the order of the definitions and carries the dependences
// between the tables: the latches, the sections named once for several tables, and the switches
// read by later pages. The length 8 is written out, so a ninth table needs a new length as well as
// an entry. The array is const itself, so neither the pointers nor the tables behind them can be
// changed through it.
const SectionTable* const kHighsClippingTables[8] = {
    &kHighsEffectsTable,   &kLimitingBs412Table,    &kBs412PagesTable,        &kClipperPagesTable,
    &kAdvancedClipperTable, &kClipperBassHighsTable, &kClipperDistortionTable, &kClipperSoundTable};
