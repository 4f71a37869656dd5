// The microphone chain's two compressors ("The ZIVO"): the multiband compressor (its section
// page, overview, the seven band pages and the bands page with the graph, nine bands each) and
// the wideband compressor. Bound to the records the chain's blocks run on:
//  - multiband: micMultiband (the section's own fields), a band's compressor record
//    compressors[k] and its band record bands[k] (the band's core values: speeds, threshold,
//    knee, band mix, limiter, detection type, ratio, gate level); the left and right slopes are
//    the section's perBand[k] and perBand[9 + k] as the block names them, the band speeds'
//    display factors its tiltGainA / tiltGainB and the shape factors a compressor's endPair;
//  - wideband: micSingleband3 and its band record micSingleband3Band (switch and Difference
//    switch in its first word, density and aggressiveness gains[0] and [1], drive gains[4]).
// A band's two records are read whole by the block: pass 4 brackets their stores behind the
// compressor record's sequence count, and the wideband compressor's behind its own.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "platform/published_record.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/microphone_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// The two record names are handed to just two rows of kRows, the depth 1 page rows of the
// multiband and the wideband compressor, through in(). No other row names a record, so a row moved
// from one half of the table to the other has nothing of its own that says which compressor it
// belongs to.
const ParamNames kMultiband = section_record("Microphone - Multiband compressor");
const ParamNames kWideband = section_record("Microphone - Singleband Compressor");

// The category of each row here apart from the family rows in kRows, which carry only their offer
// condition and a pointer. The rows inside a family bring the category themselves, so a new band
// row must name it too.
constexpr int32_t kProcessing = 8;
// Taken from the section, so that the families, the bounds test in band_sequence and the loop in
// behaviour_end stay as long as the engine's arrays. The identifiers depend on it as well: code
// below forms a band's item as the band 0 identifier plus k, so the nine identifiers of each band
// setting must be consecutive numbers.
constexpr int kBands = MultibandSection::kBands;

// The walk's latch of these pages: some band in use gates its release (set over the gate page).
constexpr uint32_t kBandGate = 1u << 8;

// Two ways to the same section. This overload starts from an engine and gives a reference, for
// band_sequence; the one taking a ParSet is for hooks, which can run while there is no engine to
// look at.
MultibandSection& mb(Common& c) { return sub(c).micMultiband; }
// Null while the set has no engine or the engine has no settings, so a caller must test the
// pointer before use. The hooks that do so leave the item's display scale as it was when there is
// nothing to read, and they only read through it, hence the const.
const MultibandSection* mb(ParSet& set) {
    Common* e = set.GetEngine();
    return e && e->settings ? &e->settings->micMultiband : nullptr;
}

using mic_multiband_record = settings_record<&AudioSubchainSettings::micMultiband>;
using mic_singleband_record = settings_record<&AudioSubchainSettings::micSingleband3>;
using mic_singleband_core_record = settings_record<&AudioSubchainSettings::micSingleband3Band>;
// The count a band row names through publishedAt. Rows of the band record use it as well as rows
// of the compressor record, because the two are read as one: a band field stored without it could
// be seen together with values from a different moment.
PublishedSequence* band_sequence(Common& c, int k) {
    // The range test has to come before the index: k = 9 or k = -1 gives null without touching the
    // array. The entries are pointers and one may itself be null, which the next line turns into a
    // null sequence rather than the address of a member of nothing.
    Compressor2Settings* d = k >= 0 && k < kBands ? mb(c).compressors[k] : nullptr;
    return d ? &d->sequence : nullptr;
}
// Needs no null test of its own, unlike band_sequence, since micSingleband3 is a member of the
// subchain settings and not a pointer. Rows stored in micSingleband3Band name this same count,
// because that band record has its stores bracketed by the compressor record's.
PublishedSequence* wideband_sequence(Common& c) { return &sub(c).micSingleband3.sequence; }
// The wideband compressor's switch and Difference switch: the first two bytes of its band
// record's first word.
void* wideband_on(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).micSingleband3Band.ints[0]); }
// One byte past the master switch, in the same word. Both rows are bound with FieldWidth::Byte for
// this reason: a store of four bytes through wideband_on would overwrite the Difference switch,
// and one through this address would run into the next word.
void* wideband_difference(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).micSingleband3Band.ints[0]) + 1; }

// ---- conditions ----

bool on(ParSet& s, int32_t id) { return is_on(s.GetParam(id)); }
// Asks whether the item can be used, not whether it is switched on, which is what on() answers.
// The flag is the one the hooks set with SetEnabled, so a condition built on it sees the state the
// item was last given. An item that does not exist counts as not active.
bool active(ParSet& s, int32_t id) {
    Param* p = s.GetParam(id);
    return p && p->enabled.load();
}
// Tells a float item that stands at an ordinary number from one that stands at a special such as
// "off". The dynamic cast covers two cases at once: a missing item and an item of another class
// both give null and so false, where a static cast would let the wrong class through.
bool regular(ParSet& s, int32_t id) {
    auto* f = dynamic_cast<PFloat*>(s.GetParam(id));
    return f && f->IsRegularValue();
}
// Both halves matter: a limiter or gate may still hold a number while its item is disabled, and it
// then counts as not working. The gate speed hooks ask regular() alone, so their answer can differ
// from the shown condition that uses this function.
bool active_regular(ParSet& s, int32_t id) { return active(s, id) && regular(s, id); }
float value(ParSet& s, int32_t id) { return get_current_float_value(s.GetParam(id)); }
// The band of the item a walk is at (0 outside a family).
int band(ParSet& s) {
    // Conditions receive no item number, unlike hooks, so they take it from the walk. Steps count
    // from 1 and bands from 0: the third item of a family has number 3 and gives band 2, which is
    // what is then added to a band 0 identifier. Evaluated outside a walk, a band condition
    // therefore answers for the first band.
    const WalkStep* step = s.CurrentStep();
    return step ? step->number - 1 : 0;
}
// n: the number of bands in use.
int64_t bands(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_MULTIBAND3_MIC_Bands)); }

// Shown condition of both master switches, multiband and wideband. It looks at the mode of the
// chain and not at either compressor, since a switch that hid itself when off could not be turned
// on again.
bool zivo(ParSet& s, Param&) { return on(s, PARAM_INPUT2_MODE_ZIVO); }
bool mb_on(ParSet& s) { return on(s, PARAM_MULTIBAND3_MIC_on); }
bool kMB(ParSet& s, Param&) { return mb_on(s); }
// Leaves the compressor's own switch out of the question, so the Hear rows of both compressors
// share it. The wideband Difference switch uses sb_hd instead, which adds that the wideband
// compressor is on.
bool mb_hd(ParSet& s, Param&) { return microphone_hear_and_difference(s); }
// The identifier is a template argument because a row holds a plain function with a fixed
// signature, and there is no other place to pass it. The first headings of the two sections use
// it: they follow whether the master switch is enabled, not whether it is on.
template <int32_t Id>
bool active_of(ParSet& s, Param&) { return active(s, Id); }
bool flat_tops(ParSet& s) { return on(s, PARAM_MULTIBAND3_MIC_wavessquared); }
// Flat tops and the flat response amount exclude each other. This condition hides the amount while
// flat tops is on, and the hook flat_new disables it at the same time, so that tests of its
// enabled flag, such as ffrn, see the same answer.
bool mb_not_flat_tops(ParSet& s, Param&) { return mb_on(s) && !flat_tops(s); }
bool flat_tops_on(ParSet& s, Param&) { return flat_tops(s); }
// Shows the compatibility switch just while the flat response has an effect to be compatible with.
// The enabled test comes first and is needed: with flat tops on, flat_new disables the amount but
// leaves its value, so an amount of 50 % would otherwise keep this switch on the page.
bool ffrn(ParSet& s, Param&) {
    return active(s, PARAM_MULTIBAND3_MIC_flat_frequency_response_new) &&
           value(s, PARAM_MULTIBAND3_MIC_flat_frequency_response_new) > 0.0f;
}
// Either of the two thresholds is enough: freeze at a number with slowdown off, or the other way
// round, shows the wideband gate speed. With both off the speed is hidden.
bool wide_gate_regular(ParSet& s) {
    return active_regular(s, PARAM_MULTIBAND3_MIC_gate_threshold_hard) || active_regular(s, PARAM_MULTIBAND3_MIC_gate);
}
bool gr(ParSet& s, Param&) { return wide_gate_regular(s); }
// The items that refine the coupling are shown above 0 only. Their hook, enabled_when_regular on
// the same coupling item, settles the enabled flag separately, so a change to what counts as "no
// coupling" has to be made in both places.
bool mb_coupled(ParSet& s, Param&) { return mb_on(s) && value(s, PARAM_MULTIBAND3_MIC_band_coupling) > 0.0f; }
// Strictly above: mb_bands_above<1> needs two bands and mb_bands_above<3> needs four. With two or
// three bands the pages offer just the links 2->1 and second to last->last; from four on, 3->2 and
// third to last->second to last join them. At four bands those last two links run from 2 to 3 and
// from 3 to 4.
template <int64_t Above>
bool mb_bands_above(ParSet& s, Param&) { return mb_on(s) && bands(s) > Above; }
// Bands in use are the first ones, without gaps. With five bands in use k = 0 to 4 passes and k =
// 5 to 8 does not; the rows of the unused bands still exist and keep their values, and are
// disabled and hidden.
bool band_used(ParSet& s, int k) { return k < bands(s); }
// The base of the other band conditions. It is meaningful for a row inside a family, where the
// walk's step supplies the band; on a row outside one it would test the first band.
bool mb_band(ParSet& s, Param&) { return mb_on(s) && band_used(s, band(s)); }
bool mb_band_hd(ParSet& s, Param& i) { return mb_band(s, i) && microphone_hear_and_difference(s); }
// For the slope towards the next band, which the last band in use does not have. With five bands
// in use, bands 0 to 3 pass and band 4 fails, although a band 5 exists in the arrays. The count is
// signed, so a count of 0 compares against -1 and nothing passes.
bool mb_band_before_last(ParSet& s, Param&) { return mb_on(s) && band(s) < bands(s) - 1; }
bool mb_band_flat_tops(ParSet& s, Param& i) { return mb_band(s, i) && flat_tops(s); }
// Limit time and "limit before compress" describe the limiter, so they appear when this band's
// limiter is enabled and stands at a number. The clipper on the same page is not asked: with the
// clipper set and the limiter off, both stay hidden.
bool band_clips(ParSet& s, Param& i) {
    return mb_band(s, i) && active_regular(s, PARAM_MULTIBAND3_MIC_clip_band0 + band(s));
}
int64_t detection(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_MULTIBAND3_MIC_DetectionType_band0 + band(s))); }
// The set overlaps with symmetric() in type 9. In a band in use, type 5 or 6 brings up the RMS
// size, type 8 or 10 the relative release distance, and type 9 both. Whoever adds a detection type
// has to decide on each of the two sets.
bool rms_sized(ParSet& s, Param& i) {
    const int64_t t = detection(s);
    return mb_band(s, i) && (t == 5 || t == 6 || t == 9);
}
// One list for the bands and for the wideband compressor, as both offer their detection types from
// the same options table. Adding a type here changes the release distance item on both pages.
bool symmetric(int64_t t) { return t == 8 || t == 9 || t == 10; }
bool band_symmetric(ParSet& s, Param& i) { return mb_band(s, i) && symmetric(detection(s)); }
// The position of the maximum ratio matters while the ratio has room to grow. A ratio of 4 with a
// maximum of 10 shows the item; 4 with 4, or 6 with 4, hides it, since the comparison is strict.
// Both numbers are the items' values of the same band.
bool band_ratio_below_max(ParSet& s, Param& i) {
    const int k = band(s);
    return mb_band(s, i) && value(s, PARAM_MULTIBAND3_MIC_ratio_band0 + k) < value(s,
        PARAM_MULTIBAND3_MIC_ratio_band0_max + k);
}

bool sb_on(ParSet& s) { return on(s, PARAM_Singleband2_on_MIC); }
bool kSB(ParSet& s, Param&) { return sb_on(s); }
bool sb_hd(ParSet& s, Param&) { return sb_on(s) && microphone_hear_and_difference(s); }
// Asks the limiter item alone: enabled, and at a number instead of "off". The limiter's time, its
// type, the order switch and a heading hang on it.
bool sb_clips(ParSet& s, Param&) { return active_regular(s, PARAM_Singleband2_clip_MIC); }
// The value 1 is the entry named Legacy in kLimitTypes. The other two values, 0 and 2, both count
// as not legacy, so the time to the right is offered with either of them.
bool legacy_limiter(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_Singleband3_legacy_limiter_MIC)) == 1; }
// The separate time to the right belongs to the newer limiter types. The condition hides it for
// the legacy type, and sb_limit_right disables it by the same test.
bool sb_clips_not_legacy(ParSet& s, Param& i) { return sb_clips(s, i) && !legacy_limiter(s); }
// The wideband compressor's counterpart of wide_gate_regular: one threshold at a number is enough
// to show the gate speed.
bool sb_gate_regular(ParSet& s, Param&) {
    return active_regular(s, PARAM_Singleband3_gate_threshold_hard_MIC) || active_regular(s,
        PARAM_Singleband2_gate_MIC);
}
// Kept apart from sb_symmetric because the hook sb_symmetry needs the answer without the
// compressor's switch: the release distance item is enabled by detection type alone, and shown by
// type and switch together.
bool sb_symmetric_now(ParSet& s) { return symmetric(get_current_int_value(s.GetParam(PARAM_Singleband2_DetectionType_MIC))); }
bool sb_symmetric(ParSet& s, Param&) { return sb_on(s) && sb_symmetric_now(s); }
// The same strict comparison as for a band: at equal ratios there is no way left to the maximum,
// so its position is not offered.
bool sb_ratio_below_max(ParSet& s, Param&) {
    return sb_on(s) && value(s, PARAM_Singleband2_ratio_MIC) < value(s, PARAM_Singleband3_ratio_max_MIC);
}

// ---- hooks of the declaration and of every walk ----

// The floor rule, before pass 4's store reaches the engine: an item not above its floor item
// takes the floor's value, and in pass 4 the raised value is what the engine gets.
void raise_to(ParSet& set, Param& item, int32_t floorId,
    int mode) { microphone_raise_to_floor(set, item, floorId, mode); }

// A hook that makes an item follow a switch. It is run when the item is declared and again in each
// pass, so the item catches up with the switch on the next walk without anyone having to tell it.
// The mode and the number go unused, because the answer does not depend on either.
template <int32_t Id>
void enabled_when_on(ParSet& set, Param& item, int, int) { item.SetEnabled(on(set, Id)); }
// Hook numbers count from 1, hence the subtraction. The row for the number of bands stands above
// every family in kRows, so a walk in table order meets the count before the first band item that
// asks for it; moving it below a family would break that.
void enabled_when_band(ParSet& set, Param& item, int, int number) { item.SetEnabled(band_used(set, number - 1)); }
// Follows whether another float item stands at a number. Used for the items that refine the band
// coupling: at the coupling's "off" special they are disabled. A missing item, or one that is not
// a float, disables them too.
template <int32_t Id>
void enabled_when_regular(ParSet& set, Param& item, int, int) { item.SetEnabled(regular(set, Id)); }

// The cast is unchecked, so this may be hooked to heading rows alone. Because band_heading runs on
// the declaration and on each pass, the style given in the row does not last: the attack heading
// is declared with style 7 and ends with 2, the levels heading goes from 7 to 6 and the behavior
// heading from 4 to 6.
void heading_restyled(ParSet&, Param& item, int style) {
    item.webColumnWidth = 54;
    static_cast<PHr&>(item).SetStyle(style);
}
// The band pages' headings: the column count at the view level the registry keeps (-1).
template <int32_t Style>
void band_heading(ParSet& set, Param& item, int, int) { heading_restyled(set, item, Style); }

// Forces the switch off whenever settings are loaded, whatever the file or preset held. Listening
// to a partial signal is a momentary aid, and the median display switch that shares this hook goes
// back to false the same way. The unchecked cast limits it to switch rows.
void hear_reset(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkLoad) static_cast<PBool&>(item).SetValue(false);
}
void flat_response_reset(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkLoad) static_cast<PFloat&>(item).SetValue(0.0f);
}
// The two halves run at different times. The popup is attached on every walk, through an atomic
// store; the count is handed to the set's build data at declaration alone. A later change of the
// number of bands therefore acts through the enabled and shown tests of the band items, which read
// the item's current value.
void band_count(ParSet& set, Param& item, int mode, int) {
    static_cast<PEnum&>(item).popupId.store(PARAM_WARNING_MB3MICBANDS);
    if (mode == kWalkDeclare) set.build.SetBands(get_current_int_value(&item));
}
// The other side of mb_not_flat_tops. The value is left as it is, so turning flat tops off again
// brings back the earlier amount.
void flat_new(ParSet& set, Param& item, int,
    int) { item.SetEnabled(!get_current_bool_value(set.GetParam(PARAM_MULTIBAND3_MIC_wavessquared))); }
// The special is settled first and the floor applied after it. The floor is the freeze threshold:
// a slowdown below the freeze is raised to it. With freeze at 328 (about -40 dB against 32768) and
// slowdown set to 104 (about -50 dB), the slowdown becomes 328. The freeze row stands above this
// one, so its own special has been dealt with earlier in the same walk.
void wide_gate(ParSet& set, Param& item, int mode, int number) {
    low_special<kOff, 0.3f>(set, item, mode, number);
    raise_to(set, item, PARAM_MULTIBAND3_MIC_gate_threshold_hard, mode);
}
// Sets availability, not the enabled flag, and asks the two thresholds for a number without asking
// whether they are enabled. It comes after both rows in the table, so it judges their values as
// this walk left them.
void wide_gate_speed(ParSet& set, Param& item, int, int) {
    item.SetAvailable(regular(set, PARAM_MULTIBAND3_MIC_gate_threshold_hard) || regular(set, PARAM_MULTIBAND3_MIC_gate));
}
// A row names one hook, so a band hook that does more has to do this part itself. The band hooks
// below therefore begin with this call, apart from band_right_slope and band_flat_top, which set
// the flag by a narrower rule. A new band hook without either would leave the items of unused
// bands enabled.
void band_item(ParSet& set, Param& item, int mode, int number) { enabled_when_band(set, item, mode, number); }

// The band speeds' display scales. T: the aggressiveness, 0.01 at least; A = 0.25 x the attack
// multiplier and R = (1 / T) x the release multiplier / 2.5, each 0.001 at least; single
// precision in this order.
float attack_scale(ParSet& set) {
    // A master attack time of 1 gives 0.25 and one of 2 gives 0.5. Over the multiplier's range of
    // 0.1 to 10 the result runs from 0.025 to 2.5.
    const float a = 0.25f * value(set, PARAM_MULTIBAND3_MIC_AttackMultiplier);
    // The floor is reached below a multiplier of 0.004, outside the item's range. It keeps a zero
    // or negative value from producing a scale that would show each time as zero or negative.
    return a < 0.001f ? 0.001f : a;
}
float release_scale(ParSet& set) {
    // The floor has to be applied before the division below: an aggressiveness of 0 counts as 0.01
    // and gives 1 / T = 100 where the bare value would divide by zero.
    const float t = std::max(0.01f, value(set, PARAM_MULTIBAND3_MIC_TotalMultiplier));
    // Worked through: aggressiveness 2 and release multiplier 1 give 1 / 2 x 1 / 2.5 = 0.2, so a
    // hotter setting shows shorter release times. At the item limits the result runs from 0.004
    // (10 and 0.1) to 40 (0.1 and 10). Regrouping the factors could change the last bit of a
    // float.
    const float r = 1.0f / t * value(set, PARAM_MULTIBAND3_MIC_ReleaseMultiplier) / 2.5f;
    return r < 0.001f ? 0.001f : r;
}
// Only the display changes: the stored time stays what it was, while the master attack multiplier
// changes what is shown for it. The scale is worked out again on every walk, as the multiplier can
// change without this item changing.
void attack_time(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    static_cast<PFloat&>(item).SetDisplayScale(attack_scale(set));
}
// Follows two items, the aggressiveness and the master release multiplier, where the attack time
// follows its own multiplier alone. The cast needs a float row.
void release_time(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    static_cast<PFloat&>(item).SetDisplayScale(release_scale(set));
}
// A maximum speed shows its value scaled by the band's time, the time held at a floor.
template <int32_t TimeBase, float Numerator, float Least>
void band_speed(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    // The template argument is the band 0 time, so number - 1 leads to the time of the same band.
    // The time is taken as the item's value, without the display scale that attack_time or
    // release_time puts on it.
    float t = value(set, TimeBase + number - 1);
    // Written as a negated comparison so that a value that is not a number also ends up at the
    // floor: every ordered comparison with it is false, and a plain t < Least would let it through
    // into the division.
    if (!(t >= Least)) t = Least;
    // For the attack, 3000 / 500 ms gives a scale of 6 and 3000 / 5000 ms gives 0.6. For the
    // release, 1260 / 1260 ms gives 1. A time at its floor gives about 1,000,000 for the attack
    // and 700,000 for the release, so the scale stays finite.
    static_cast<PFloat&>(item).SetDisplayScale(Numerator / t);
    // The limit of 49 lies just under the columns' maximum of 50 and is compared in the item's own
    // units, not in the scaled dB/s on the page: what is shown at the switch to "unlimited" moves
    // with the band's time.
    high_special<kUnlimited, 49.0f>(set, item, mode, number);
}
// The shapes' display factors, which the engine keeps per band.
template <int Which>
void band_shape(ParSet& set, Param& item, int mode, int number) {
    // Which is 0 for the attack shape and 1 for the release shape, the index into the compressor's
    // endPair. The factor is not computed here; the page repeats what the engine's record holds at
    // the time of the walk.
    band_item(set, item, mode, number);
    const MultibandSection* s = mb(set);
    // A band's record may be absent even when the section exists. In that case, and without an
    // engine, the item keeps the scale it had.
    const Compressor2Settings* d = s ? s->compressors[number - 1] : nullptr;
    // Read through PublishedAccess::Load and not as a plain float, because this record is one the
    // chain's blocks work with. It is a single value, so no bracket by the sequence count is
    // needed to get it in one piece.
    if (d) static_cast<PFloat&>(item).SetDisplayScale(PublishedAccess::Load(d->endPair[Which]));
}
// The flag picks the array: the band density row uses the true form and tiltGainA, the band mix
// row the false form and tiltGainB. The two rows share everything else, and swapping the arguments
// would show each level with the other's factor.
template <bool Density>
void band_level_scaled(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    // Without a section the scale stays as it was. The factors are arrays inside the section, so
    // unlike band_shape there is no pointer per band to test.
    const MultibandSection* s = mb(set);
    if (s)
        static_cast<PFloat&>(item).SetDisplayScale(
            PublishedAccess::Load(Density ? s->tiltGainA[number - 1] : s->tiltGainB[number - 1]));
}

// The gate page: a band's gate speed is enabled while the band is in use (the behaviour page's
// end decides again); its freeze and slowdown collect whether a band in use gates.
void band_gate_speed(ParSet& set, Param& item, int mode, int number) {
    // Provisional: whether a band in use gates is not known yet, since the freeze and slowdown
    // rows come after the speed. behaviour_end gives the final answer.
    band_item(set, item, mode, number);
    // Starts the collection afresh once per walk, at the first band. The gate speed has to stay
    // the first row of its family for this: cleared after band 1's freeze or slowdown, the latch
    // would lose what they had noted, and not cleared at all it would carry a gate that has since
    // been switched off.
    if (number == 1) set.walkLatches &= ~kBandGate;
}
void note_band_gate(ParSet& set, Param& item, int number) {
    // Sets the latch and does not clear it, so one gating band is enough and the order of the
    // bands does not matter. A band out of use is ignored: with five bands in use, a freeze left
    // at a number in band 6 does not count. The callers apply their specials first, so the value
    // tested is the settled one.
    if (band_used(set, number - 1) && static_cast<PFloat&>(item).IsRegularValue()) set.walkLatches |= kBandGate;
}
void band_freeze(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    // The special comes before the note below, so that a value turned into "off" in this walk is
    // not taken for a working gate.
    low_special<kOff, 0.3f>(set, item, mode, number);
    note_band_gate(set, item, number);
}
void band_slowdown(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    low_special<kOff, 0.3f>(set, item, mode, number);
    // The floor is the freeze of the same band. The freeze row precedes the slowdown row in the
    // family, so the floor is already settled. The latch is noted after the raise, since that can
    // change the slowdown's value.
    raise_to(set, item, PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0 + number - 1, mode);
    note_band_gate(set, item, number);
}
// Joins the band rule with a special at the low end of the range, such as "off" for the window at
// 0. The name and the limit are template arguments, as a hook has no parameter to carry them; a
// float as a template argument needs C++20.
template <const char* Name, float Value>
void band_low_special(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    low_special<Name, Value>(set, item, mode, number);
}
// The counterpart for the top of a range: the ratios turn into "infinite" at 1000, which is also
// their maximum, and the relative stop threshold into "off" at 130072, 1000 short of its maximum
// of 131072.
template <const char* Name, float Value>
void band_high_special(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    high_special<Name, Value>(set, item, mode, number);
}
// After the behaviour page's last item: a band's gate speed stays enabled only while some band
// in use gates its release.
void behaviour_end(ParSet& set, Param& item, int mode, int number) {
    // Hooked to the lowpass row, so that row's items get the usual band rule here. The rest of the
    // function uses the row as a marker for the end of the page.
    band_item(set, item, mode, number);
    // Compared with the nine bands there are and not with the number in use, because the walk goes
    // through all nine items whatever the count. Testing the count would also fire too early,
    // before the family is through.
    if (number != kBands) return;
    // Depends on the gate family having been walked before the behaviour family, as it is in
    // kRows. Hooks of rows in between must leave this bit of walkLatches alone.
    const bool gate = (set.walkLatches & kBandGate) != 0;
    // Overrides the provisional flag of each gate speed. With three bands in use and only band 2's
    // slowdown at a number, the speeds of bands 1, 2 and 3 become enabled and those of 4 to 9
    // disabled. The item is looked up among the declared ones and may be missing, which is why the
    // pointer is tested.
    for (int k = 0; k < kBands; ++k)
        if (Param* p = set.FindDeclared(PARAM_MULTIBAND3_MIC_gate_speed_band0 + k)) p->SetEnabled(band_used(set, k) && gate);
}

// A band's frequency counts in files and presets. Pass 1 keeps the frequencies in order when one
// changed: not below the band before, not above the next band in use; the adjustment is no
// user change of its own.
void band_frequency(ParSet& set, Param& item, int mode, int number) {
    // The band rule applies in every mode; the ordering further down is confined to the pass that
    // looks for changes. In the other passes the frequencies are left as they are, even if they
    // are out of order.
    band_item(set, item, mode, number);
    if (mode == kWalkDeclare) item.SetIncluded(true);
    if (mode != kWalkChanges) return;
    // Both marks are taken before they are tested. Put together in one expression with "or", a set
    // first mark would skip the second call, and the state mark would stay behind for the next
    // walk to find.
    const bool changed = item.TakeChanged(30);
    const bool stateChanged = item.TakeStateChanged(30);
    if (!changed && !stateChanged) return;
    const int k = number - 1;
    auto& f = static_cast<PFloat&>(item);
    // The moved band gives way and its neighbours stay. With 100, 500 and 2000 Hz in three bands,
    // moving the middle one to 50 puts it at 100, and moving it to 3000 puts it at 2000. The first
    // band has no lower neighbour and skips this step.
    if (k > 0) raise_to(set, item, PARAM_MULTIBAND3_MIC_Freq_band0 + k - 1, mode);
    // The last band in use has no ceiling from the next one, which still holds a frequency
    // although it is not used: with three bands in use, band 3 may go above whatever band 4 was
    // left at.
    if (k < bands(set) - 1) {
        const float next = value(set, PARAM_MULTIBAND3_MIC_Freq_band0 + k + 1);
        // Reads the value again, since the raise above may have changed it. Equal frequencies are
        // accepted; the negated form also replaces a value that is not a number with the
        // neighbour's.
        if (!(f.GetValue(kValueCurrent) < next)) f.SetValue(next);
    }
    // Needed because SetValue and the raise may have marked the item as changed again. Left in
    // place, that mark would make the next walk treat the correction as a new move.
    item.TakeChanged(30);
}
// A band's frequency text: the frequency in whole hertz, made when declared and by passes 4 and 5
// after the frequency's store or load.
constexpr char kHzFormat[] = "%.0f Hz";
void band_label(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    // The other passes leave the text alone, so while a frequency is being moved the label follows
    // with the store and not before it. On a load the frequency row stands ahead of the label row
    // in the family, so the new value is the one formatted.
    if (mode != kWalkDeclare && mode != kWalkStore && mode != kWalkLoad) return;
    const float f = value(set, PARAM_MULTIBAND3_MIC_Freq_band0 + number - 1);
    // The value goes in by address, so f has to outlive the call, as a local does. A frequency of
    // 1000.4 reads "1000 Hz". The cast is unchecked and needs a text display row.
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat(kHzFormat, &f));
}
// The narrower rule that replaces band_item: with three bands in use the right slopes of bands 1
// and 2 are enabled and that of band 3 is not, having no band to its right. It matches
// mb_band_before_last without the compressor's switch.
void band_right_slope(ParSet& set, Param& item, int, int number) {
    item.SetEnabled(number - 1 < bands(set) - 1);
}
// Needs two things at once, a band in use and flat tops switched on. The same two decide whether
// the item is shown, where the compressor's switch is asked as well.
void band_flat_top(ParSet& set, Param& item, int, int number) {
    item.SetEnabled(band_used(set, number - 1) && get_current_bool_value(set.GetParam(PARAM_MULTIBAND3_MIC_wavessquared)));
}
// A single band has no boundary to draw, so the graph needs two at least.
void graph_enabled(ParSet& set, Param& item, int, int) { item.SetEnabled(bands(set) > 1); }

// The wideband compressor.
void sb_gate(ParSet& set, Param& item, int mode, int number) {
    // The wideband form of wide_gate: the special first, then the freeze as the floor. The freeze
    // row comes earlier in the table and is settled by then.
    low_special<kOff, 0.3f>(set, item, mode, number);
    raise_to(set, item, PARAM_Singleband3_gate_threshold_hard_MIC, mode);
}
void sb_gate_speed(ParSet& set, Param& item, int, int) {
    // Uses the thresholds' values without their enabled flags, as wide_gate_speed does. At "off"
    // for both, the speed is not available.
    item.SetAvailable(regular(set, PARAM_Singleband3_gate_threshold_hard_MIC) || regular(set, PARAM_Singleband2_gate_MIC));
}
// Ties "limit before compress" and a heading to the limiter: at "off" they are disabled. It tests
// for a number alone, while the shown condition sb_clips also asks that the limiter item be
// enabled.
void sb_limit_follower(ParSet& set, Param& item, int,
    int) { item.SetEnabled(regular(set, PARAM_Singleband2_clip_MIC)); }
void sb_limit_right(ParSet& set, Param& item, int mode, int) {
    // The limiter type's row stands further down in the table, so on the declaration walk it may
    // not exist yet. The mode is tested first, which keeps legacy_limiter from being asked at that
    // point: the item starts disabled and the passes that follow settle it.
    item.SetEnabled(mode != kWalkDeclare && !legacy_limiter(set));
}
void sb_release_time(ParSet& set, Param& item, int, int) {
    // An aggressiveness of 1 gives 1 / 1 / 2.5 = 0.4 and one of 2 gives 0.2. The wideband
    // compressor has no release multiplier, so the aggressiveness alone decides. The floor of 0.01
    // keeps the division defined. The wideband attack time has a constant scale of 0.25, set once
    // at declaration, while this one must be renewed on each walk.
    const float a = std::max(0.01f, value(set, PARAM_Singleband2_TotalMultiplier_MIC));
    static_cast<PFloat&>(item).SetDisplayScale(1.0f / a / 2.5f);
}
template <int32_t Time, float Numerator, float Least>
void sb_speed(ParSet& set, Param& item, int mode, int number) {
    // Time is a single identifier here, as there is one band and nothing to add to it. The floor
    // catches a value that is not a number in the same way as in band_speed.
    float t = value(set, Time);
    if (!(t >= Least)) t = Least;
    // The attack uses 7500, so a time of 500 ms gives a scale of 15, where a band of the multiband
    // compressor gets 6 from its 3000. The release uses 1260 in both compressors.
    static_cast<PFloat&>(item).SetDisplayScale(Numerator / t);
    high_special<kUnlimited, 49.0f>(set, item, mode, number);
}
template <int Which>
void sb_shape(ParSet& set, Param& item, int, int) {
    // Goes to the settings directly, since mb() leads to the multiband section. The compressor
    // record is a member and not a pointer, so the two tests here are enough; when either fails
    // the scale is left alone.
    Common* e = set.GetEngine();
    if (e && e->settings)
        static_cast<PFloat&>(item).SetDisplayScale(PublishedAccess::Load(e->settings->micSingleband3.endPair[Which]));
    // Done on each walk and outside the test above, as the width depends on the view level and not
    // on the engine: half the width at level 4, the full width at any other.
    item.webWidth = set.level == 4 ? 50 : 100;
}
// Uses the same list of detection types as the shown condition, without the compressor's switch,
// so turning the compressor off hides the item but leaves its enabled flag as it was.
void sb_symmetry(ParSet& set, Param& item, int, int) { item.SetEnabled(sb_symmetric_now(set)); }

// The order of the entries is not the order of their values: the first entry has the value 2. Code
// compares the value, as legacy_limiter does with 1, so entries may be rearranged, while a changed
// number would alter what a stored setting means. The row passes the length 3 by hand.
const EnumOption kLimitTypes[] = {
    {2, "2", "Follow RMS/Ratio of Compressor"}, {0, "0", "Normal (infinite ratio)"}, {1, "1", "Legacy"}};

// Named arrays because a string literal cannot be a template argument. Each meter row uses its
// name twice, once for either half of the display.
constexpr char kBandMeter[] = "ID_MULTIBAND3_MIC_OutBar_band0";
constexpr char kWidebandMeter[] = "ID_Singleband2_OutBar_MIC";

// Every row: offered with the chain, its rights level and category, its shown condition.
// A band row: class, identifier, key, long name and the value labels as they stand.
// The band records are read whole behind the compressor record's count.
constexpr RowPayload kGateColumns = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 33554432, .curve = 5,
    .reference = 32768};
// Measured against the reference 32768, the range runs from 4096 / 32768 = 1/8, about -18 dB, to
// 262144 / 32768 = 8, about +18 dB. The bands' limiter and clipper and the wideband limiter share
// these columns, so a change here moves all three.
constexpr RowPayload kLimitColumns = {.decimals = 1, .minimum = 4096, .maximum = 262144, .resolution = 33554432,
    .curve = 5, .reference = 32768};
// The maximum of 1000 is also the number the ratio hooks turn into "infinite". If one is changed
// the other has to follow, or the special would lie outside the range or swallow its upper part.
constexpr RowPayload kRatioColumns = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000,
    .curve = 5};
// Shared by the attack and release shapes of both compressors. These are the items' own units; the
// page shows them multiplied by the factor from the engine's endPair, which band_shape and
// sb_shape fetch.
constexpr RowPayload kShapeColumns = {.decimals = 0, .minimum = 0.25, .maximum = 500, .resolution = 16384, .curve = 8};
// The maximum of 50 leaves a small stretch above 49, where the hooks switch to "unlimited". The
// dB/s on the page result from the display scale, so the range has no fixed meaning in dB/s.
constexpr RowPayload kSpeedColumns = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5};
// Times: decimals -1 in the third rounding mode.
constexpr int32_t kTimeDecimals = 0x12000000 - 1;

// ---- multiband: the overview, band by band ----
constexpr SectionRow kOverviewRows[] = {
    row_of(RowClass::DisplayTwo, ID_MULTIBAND3_MIC_OutBar_band0).secondAt(meter_record<kBandMeter, true>)
        .meter(1, -24, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kBandMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(mb_band).web(65).hook(band_item, kDeclareAndAllPasses),
    switch_row(PARAM_MULTIBAND3_MIC_monitor_band0, "bMbMon%2d", "Monitor", "Monitor|%s", "Mon|%s", "M|%s").style(1)
        .field(mic_multiband_record::field<&MultibandSection::monitor>).fixedLabels()
        .engineStep(sizeof(uint8_t)).post(kPostNotSaved).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(mb_band_hd).web(35).hook(band_item, kDeclareAndAllPasses),
};
// The base identifier, the key and the long name are those of band 0, and the family repeats the
// rows for nine bands. The monitor switch lies in an array of bytes in the section, so its address
// moves by one byte a band; the step has to match the element size, as it does with four bytes in
// the float arrays of the bands page.
constexpr RowFamily kOverviewFamily = row_family(kOverviewRows, kBands);

// The time is kept in the band record, the maximum speed and the shape in the compressor record,
// and all three name the same sequence count. The time row stands first because band_speed reads
// it. Over its range of 0.5 to 5000 ms, the scale of the maximum speed goes from 6000 down to 0.6.
constexpr SectionRow kAttackRows[] = {
    float_row(PARAM_MULTIBAND3_MIC_downspeed_band0, "bSi2Dw%02d", "Attack (time to drop 86% in ms) band %d",
              "Attack time|%.1f$ ms")
        .decimals(kTimeDecimals).range(0.5, 5000, 10000).curve(2).fieldAt(mic_multiband_record::band<&BandRecord::downspeed>)
        .fixedLabels().exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(attack_time, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band0, "bMMAT%2d", "Max Attack Speed band %d",
              "Max attack speed|%.3f dB/s")
        .payload(kSpeedColumns).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::attackSpeedThreshold>)
        .fixedLabels().exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence)
        .hook((band_speed<PARAM_MULTIBAND3_MIC_downspeed_band0, 3000.0f, 0.003f>), kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_attackResistance_band0, "bMMNSA%2d", "Attack Shape band %d", "Attack Shape|%4.1f",
              "Shape|%4.1f")
        .payload(kShapeColumns).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::attackResistance>).fixedLabels()
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_shape<0>, kDeclareAndAllPasses),
};
constexpr RowFamily kAttackFamily = row_family(kAttackRows, kBands);

// Built like the attack rows, with the exponential release added, which has no scale of its own
// and takes the plain band rule. Over 0.3125 to 5000 ms the scale of the maximum speed goes from
// 4032 down to 0.252. The time has to stay above the speed that depends on it.
constexpr SectionRow kReleaseRows[] = {
    float_row(PARAM_MULTIBAND3_MIC_upspeed_band0, "MMUps%2d", "Release (time to rise 10 dB in ms) band %d",
              "Release time|%.1f$ ms")
        .decimals(kTimeDecimals).range(0.3125, 5000, 1000000).curve(8).fieldAt(mic_multiband_record::band<&BandRecord::upspeed>)
        .fixedLabels().exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(release_time, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_releaseSpeedThreshold_band0, "MMRTh%2d", "Max Release Speed band %d",
              "Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s")
        .payload(kSpeedColumns).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::releaseSpeedThreshold>)
        .fixedLabels().exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence)
        .hook((band_speed<PARAM_MULTIBAND3_MIC_upspeed_band0, 1260.0f, 0.0018f>), kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_releaseResistance_band0, "bMMNR%2d", "Release Shape band %d", "Release Shape|%4.1f",
              "Shape|%4.1f")
        .payload(kShapeColumns).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::releaseResistance>).fixedLabels()
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_shape<1>, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_nonlinearRelease_band0, "bMMRNL%2d", "Exponential Release band %d",
              "Exponential Release|%.0f %%")
        .times(100).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::nonlinearRelease>).fixedLabels()
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
};
constexpr RowFamily kReleaseFamily = row_family(kReleaseRows, kBands);

// The order carries meaning: the speed clears the walk's latch, the freeze notes itself and serves
// as the floor of the slowdown, and the slowdown comes last. The freeze lives in the compressor
// record and the slowdown in the band record as gate, which makes the shared sequence count matter
// for the pair.
constexpr SectionRow kGateRows[] = {
    float_row(PARAM_MULTIBAND3_MIC_gate_speed_band0, "bMMGSp%2d", "Release Gate Speed band %d", "Gate speed|x %.1f",
              "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::gate_speed>).fixedLabels()
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_gate_speed, kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0, "bMMGSt%2d", "Release Gate Stop band %d",
           "Gate freeze|%+.1f dB")
        .payload(kGateColumns).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::gate_threshold_hard>)
        .fixedLabels().exists(microphone_chain_offered).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_freeze, kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_gate_threshold_soft_band0, "bMMGSl%2d", "Release Gate Slowdown band %d",
           "Gate slowdown|%+.1f dB")
        .payload(kGateColumns).fieldAt(mic_multiband_record::band<&BandRecord::gate>).fixedLabels()
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(mb_band).publishedAt(band_sequence)
        .hook(band_slowdown, kDeclareAndAllPasses),
};
constexpr RowFamily kGateFamily = row_family(kGateRows, kBands);

// In decibels, the density spans 0.25 to 4, about -12 to +12 dB, and the threshold 1024 to 65536
// against 32768, about -30 to +6 dB. Density and band mix carry a display factor from the engine,
// so the page can show other figures than these; threshold, stop and knee are shown without one.
constexpr SectionRow kLevelRows[] = {
    db_row(PARAM_MULTIBAND3_MIC_DensityDrive_band0, "bMbMDD%2d", "Density drive band %d", "Density|%+.1f dB")
        .decimals(1).range(0.25, 4, 1024).curve(2.5)
        .fieldAt(mic_multiband_record::compressor<&Compressor2Settings::DensityDrive>).fixedLabels()
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_level_scaled<true>, kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_threshold_band0, "bMbMTh%2d", "Threshold level band %d", "Threshold|%+.1f dB")
        .decimals(1).range(1024, 65536, 524288).curve(5).ref(32768).fieldAt(mic_multiband_record::band<&BandRecord::threshold>)
        .fixedLabels().exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_threshold_stop_band0, "MbMST%2d", "Relative stop threshold level band %d",
           "Relative stop threshold|%.1f dB", "Relative stop|%+.1f dB")
        .decimals(1).range(0, 131072, 16).curve(5).ref(32768)
        .fieldAt(mic_multiband_record::compressor<&Compressor2Settings::threshold_stop>).fixedLabels()
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook((band_high_special<kOff, 130072.0f>), kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_knee_band0, "bMbKn%2d", "Knee band %d", "Knee|%.1f dB", "Knee|%.1f").decimals(1)
        .range(0, 32, 100).fieldAt(mic_multiband_record::band<&BandRecord::knee>).fixedLabels().exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(mb_band).publishedAt(band_sequence)
        .hook(band_item, kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_amplification_out_band0, "bMbMAO%2d", "Output Level band %d", "Band mix|%+.1f dB")
        .decimals(1).range(0.5, 2, 100).times(100).fieldAt(mic_multiband_record::band<&BandRecord::amplification_out>)
        .fixedLabels().exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_level_scaled<false>, kDeclareAndAllPasses),
};
constexpr RowFamily kLevelFamily = row_family(kLevelRows, kBands);

// Limiter and clipper are separate settings with the same range and the same "off". The two rows
// between them belong to the limiter and hide with it. The limiter level is in the band record and
// the clip level in the compressor record, so one change of both touches two records.
constexpr SectionRow kLimitRows[] = {
    db_row(PARAM_MULTIBAND3_MIC_clip_band0, "bMbMLi%2d", "Limit level band %d", "Limiter|%+.1f dB")
        .payload(kLimitColumns).fieldAt(mic_multiband_record::band<&BandRecord::clip>).fixedLabels()
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(mb_band).publishedAt(band_sequence)
        .hook((band_high_special<kOff, 2050000.0f>), kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_limit_speed_band0, "bMMLTI%2d", "Limit speed band %d", "Limit time|%.1f$ ms")
        .decimals(1).range(0.1, 50, 1000).curve(2).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::limit_speed>)
        .fixedLabels().exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(band_clips)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
    switch_row(PARAM_MULTIBAND3_MIC_limit_before_compress_band0, "bMMLBC%2d", "Limit before compress band %d",
               "Limit before compress|%s", "Before compress|%s", "Before|%s")
        .fieldAt(mic_multiband_record::band<&BandRecord::limit_before_compress>).fixedLabels()
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(band_clips)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_clip_instead_band0, "bMMCLP%2d", "Clip level band %d", "Clipper|%+.1f dB")
        .payload(kLimitColumns).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::clip_instead>).fixedLabels()
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(mb_band).publishedAt(band_sequence)
        .hook((band_high_special<kOff, 2050000.0f>), kDeclareAndAllPasses),
};
constexpr RowFamily kLimitFamily = row_family(kLimitRows, kBands);

// The detection type decides what else is shown: the RMS size below it and the release distance on
// the behaviour page read it through detection(). The RMS size is a whole number and states its
// width of 32 bits, since the field behind it must be written in exactly that size.
constexpr SectionRow kDetectionRows[] = {
    enum_row(PARAM_MULTIBAND3_MIC_DetectionType_band0, "bMbMDe%2d", "Detection type band %d", "Detection type|%s",
             "Detection|%s", "Det|%s")
        .range(0, 1, 20).flag(false).options(kDetectionTypes, 7).fieldAt(mic_multiband_record::band<&BandRecord::DetectionType>)
        .fixedLabels().exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
    int_row(PARAM_MULTIBAND3_MIC_rms_size_band0, "bMMRS%2d", "RMS size (ms) band %d", "RMS size|%d ms")
        .range(0, 40, 500).width(FieldWidth::Int32).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::rms_size>)
        .fixedLabels().exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(rms_sized)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_lookahead_band0, "bMMAh%2d", "Lookahead (ms) band %d", "Lookahead|%.1f ms")
        .decimals(1).range(0, 5, 100).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::lookahead>).fixedLabels()
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
};
constexpr RowFamily kDetectionFamily = row_family(kDetectionRows, kBands);

// The lowpass row has to remain the last one: its hook ends the page by deciding the gate speeds
// of all bands, and a row after it would be walked once that is done. The two ratios share range
// and special, so a ratio and its maximum can be compared directly in band_ratio_below_max.
constexpr SectionRow kBehaviourRows[] = {
    rev_row(PARAM_MULTIBAND3_MIC_ratio_band0, "bMbMRa%2d", "Ratio band %d", "Ratio|%.1f$ : 1")
        .payload(kRatioColumns).fieldAt(mic_multiband_record::band<&BandRecord::ratio>).fixedLabels()
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(mb_band).publishedAt(band_sequence)
        .hook((band_high_special<kInfinite, 1000.0f>), kDeclareAndAllPasses),
    rev_row(PARAM_MULTIBAND3_MIC_ratio_band0_max, "bMbMRM%2d", "Ratio max band %d", "Max Ratio|%.1f : 1")
        .payload(kRatioColumns).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::ratio_max>).fixedLabels()
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(mb_band).publishedAt(band_sequence)
        .hook((band_high_special<kInfinite, 1000.0f>), kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_ratio_band0_max_at, "bMbMM%2d", "Ratio max position band %d",
              "Max ratio at|-%.1f dB", "Max at|-%.1f dB", "At|-%.1f dB")
        .decimals(1).range(0, 24, 96).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::ratio_max_at>)
        .fixedLabels().exists(microphone_chain_offered).category(kProcessing).shownWhen(band_ratio_below_max)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_max_release_speedup_band0, "bMbMRS%2d", "Symmetry: Relative release distance band %d",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::max_release_speedup>)
        .fixedLabels().exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(band_symmetric)
        .publishedAt(band_sequence).hook(band_item, kDeclareAndAllPasses),
    // The band presets hold a window of 100, beyond the item's range: the items start "off".
    float_row(PARAM_MULTIBAND3_MIC_window_band0, "bMbMWi%2d", "Window band %d", "Window|%.1f dB").decimals(1)
        .range(0, 12, 20).fieldAt(mic_multiband_record::compressor<&Compressor2Settings::window>).init(InitSource::Constant)
        .fixedLabels().exists(microphone_chain_offered).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook((band_low_special<kOff, 0.0f>), kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_lowpass_filter_start_band0, "bMMLPF%2d", "Lowpass Filter frequency band %d",
              "Lowpass below|%.0f")
        .decimals(-1).range(10, 24000, 65536).curve(2)
        .fieldAt(mic_multiband_record::compressor<&Compressor2Settings::lowpass_filter_start>).fixedLabels()
        .exists(microphone_chain_offered).level(4).category(kProcessing).shownWhen(mb_band)
        .publishedAt(band_sequence).hook(behaviour_end, kDeclareAndAllPasses),
};
constexpr RowFamily kBehaviourFamily = row_family(kBehaviourRows, kBands);

// The bands page: band 1 has no left slope, band 9 no right slope. A slope's labels name the
// neighbouring band.
constexpr SectionRow kBandRows[] = {
    float_row(PARAM_MULTIBAND3_MIC_Freq_band0, "bMbMFr%02d", "Center frequency band %d", "Frequency|%.0f Hz",
              "Freq|%.0f Hz")
        .decimals(-1).range(0, 24000, 44100).curve(-3).field(mic_multiband_record::field<&MultibandSection::Freq_band>)
        .fixedLabels().engineStep(sizeof(float)).exists(microphone_chain_offered).level(2).category(kProcessing)
        .shownWhen(mb_band).web(120).hook(band_frequency, kDeclareAndAllPasses),
    row_of(RowClass::TextDisplay, ID_MULTIBAND3_MIC_Label_band0, "%s|").textLength(31).text("").fixedLabels()
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(mb_band)
        .hook(band_label, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_steepness_left_band1 - 1, "bMbMSt%2d", "Steepness left band %d",
              "Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(mic_multiband_record::field<&MultibandSection::perBand>).firstK(1).labelBase(0)
        .engineStep(sizeof(float)).exists(microphone_chain_offered).level(2).category(kProcessing)
        .shownWhen(mb_band).web(90).hook(band_item, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_steepness_right_band0, "bMbMS%2d", "Steepness right band %d",
              "Slope to {%d}|%%.0f dB/oct", "To {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(mic_multiband_record::field<&MultibandSection::perBand, kBands>).lastK(kBands - 2)
        .labelBase(2).engineStep(sizeof(float)).exists(microphone_chain_offered).level(2).category(kProcessing)
        .shownWhen(mb_band_before_last).web(90).hook(band_right_slope, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_wavessquaredvalue_band0, "bMbMFV%2d", "Flat band tops value band %d",
              "Flat tops|%.0f%%")
        .range(0.5, 1).times(100).field(mic_multiband_record::field<&MultibandSection::wavessquaredvalue>).fixedLabels()
        .engineStep(sizeof(float)).exists(microphone_chain_offered).level(2).category(kProcessing)
        .shownWhen(mb_band_flat_tops).hook(band_flat_top, kDeclareAndAllPasses),
};
// The slopes are shifted by one. Left slopes start from the band 1 identifier less one, so that k
// = 1 meets band 1, and k = 0 is skipped; right slopes stop at k = 7 and lie nine floats further
// on in perBand. Their labels name neighbours: at k = 1 the left slope comes from band 1, base 0,
// and at k = 0 the right slope goes to band 2, base 2.
constexpr RowFamily kBandFamily = row_family(kBandRows, kBands);

// The order is more than layout, because hooks read items placed above them: the number of bands
// and the master multipliers precede the families, each freeze its slowdown, each time its maximum
// speed, the gate family the behaviour family. The limiter type is the exception, read by a row
// above it. A page row opens each page, and the wideband section begins at the second page row of
// depth 1.
constexpr SectionRow kRows[] = {
    // ---- multiband compressor: the section page ----
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC, "Multiband").depth(1).title("The ZIVO - Multiband Compressor")
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(nullptr).in(kMultiband),
    heading_row(ID_MULTIBAND3_MIC_MAIN, "Main").exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(active_of<PARAM_MULTIBAND3_MIC_on>),
    switch_row(PARAM_MULTIBAND3_MIC_on, "bMbMEnab", "Enabled", "Multiband 2|%s").style(1)
        .field(mic_multiband_record::field<&MultibandSection::on>).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(zivo),
    switch_row(PARAM_MULTIBAND3_MIC_Hear, "MbMHear", "Hear", "Hear|%s").post(kPostHear | kPostDisabled)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(mb_hd)
        .hook(hear_reset, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND3_MIC_BANDSETTINGS, "Band settings").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_OUT3, "Multiband").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(nullptr)
        .hook(enabled_when_on<PARAM_MULTIBAND3_MIC_on>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND3_MIC_LINKING_COUPLING, "Band interactions")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MISC, "Miscellaneous").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MISC_MORE, "More miscellaneous settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_BANDSETTINGS4, "Band controls").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_BANDMIX, "Band mix").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_GATE_SPEED, "More gate settings").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_ATTACK, "More attack settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_ATTACK_SHAPE, "Shape").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE, "More release settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_DETECTION, "Detection")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_SHAPE, "Shape").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_SPEEDUP, "Speedups").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_THRESHOLD, "More threshold settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_SUBLEVEL_MULTIBAND3_MIC_RATIO, "Ratio").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_LIMIT, "Limit").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_LIMITER, "More limiter settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_SUBLEVEL_MULTIBAND3_MIC_HOLD, "Gating").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_DETECTION, "More detection settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_DETECTION_LOOKAHEAD, "Lookahead")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_BEHAVIOR, "More behavior settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_SIDECHAIN, "Side chain settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_GATE, "More gate settings").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MORE_GATE_SPEED, "Gate speed").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_MULTIBAND3_MIC_QUICKADJUST, "Speeds").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kMB),
    db_row(PARAM_MULTIBAND3_MIC_DensityDrive, "bMbMDens", "Density", "Density|%+.1f dB").decimals(1)
        .range(0.25, 4, 1024).curve(2.5).field(mic_multiband_record::field<&MultibandSection::DensityDrive>)
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(kMB),
    float_row(PARAM_MULTIBAND3_MIC_TotalMultiplier, "bMbMAggr", "Aggressiveness", "Hotter|%c %.1f").decimals(1)
        .range(0.1, 10, 100).curve(2).ratioSlider().field(mic_multiband_record::field<&MultibandSection::TotalMultiplier>)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    heading_row(ID_OPEN_Multiband3_MIC_Compatibility, "Compatibility").exists(microphone_chain_offered)
        .level(3).category(kProcessing).shownWhen(kMB),
    switch_row(PARAM_MULTIBAND3_MIC_allow_SPEEDUP, "bMbMFast", "Low CPU", "Heavy CPU (compatibility)|%s",
               "Heavy CPU (old)|%s", "Heavy CPU|%s").flag(true)
        .field(mic_multiband_record::field<&MultibandSection::allow_SPEEDUP>).exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(kMB).deprecated(),
    heading_row(ID_OPEN_MULTIBAND3_MIC_MAINLEVELS, "Levels").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kMB),
    db_row(PARAM_MULTIBAND3_MIC_Drive, "bMbMDriv", "Drive", "Drive|%+.1f dB").decimals(1).range(1, 32, 1024)
        .curve(2.5).field(mic_multiband_record::field<&MultibandSection::Drive>).exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kMB),
    db_row(PARAM_MULTIBAND3_MIC_Amplification, "bMbMAmp", "Output level", "Output level|%+.1f dB").decimals(1)
        .range(0.125, 1, 32).times(100).field(mic_multiband_record::field<&MultibandSection::Amplification>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kMB),
    float_row(PARAM_MULTIBAND3_MIC_AttackMultiplier, "bMbMAttM", "Attack multiplier", "Master attack time|%c %.1f")
        .decimals(1).range(0.1, 10, 100).curve(2).ratioSlider()
        .field(mic_multiband_record::field<&MultibandSection::AttackMultiplier>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kMB),
    float_row(PARAM_MULTIBAND3_MIC_ReleaseMultiplier, "bMbMRelM", "Release multiplier", "Master release time|%c %.1f")
        .decimals(1).range(0.1, 10, 100).curve(2).ratioSlider()
        .field(mic_multiband_record::field<&MultibandSection::ReleaseMultiplier>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kMB),
    switch_row(PARAM_MULTIBAND3_MIC_HIDEMEDIAN, "bMbMHiMe", "Hide median", "Show median display|%s", "Hide|%s").flag(true)
        .post(kPostNotInPresets | kPostNotSaved).exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(kMB).hook(hear_reset, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND3_MIC_NOFBANDS, "Bands").exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kMB),
    enum_row(PARAM_MULTIBAND3_MIC_Bands, "bMbMBand", "Number of bands", "Bands|%s").range(0, 1, 32).flag(false)
        .options(kBandCountOptions, 9).field(mic_multiband_record::field<&MultibandSection::Bands>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kMB)
        .hook(band_count, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND3_MIC_FLATNESS, "Flat frequency response")
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kMB),
    // The old flat response: never saved, always 0 after a load.
    float_row(PARAM_MULTIBAND3_MIC_flat_frequency_response, "bMbMFlat", "Flat frequency response",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100).post(kPostNotInPresets | kPostNotSaved).exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB).hook(flat_response_reset, kDeclareAndAllPasses),
    switch_row(PARAM_MULTIBAND3_MIC_wavessquared, "bMbMFltT", "Flat band tops", "Flat band tops|%s", "Flat tops|%s")
        .field(mic_multiband_record::field<&MultibandSection::wavessquared>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(kMB),
    float_row(PARAM_MULTIBAND3_MIC_flat_frequency_response_new, "bMbMFlaN", "Flat frequency response new",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::flat_frequency_response>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(mb_not_flat_tops)
        .hook(flat_new, kDeclareAndAllPasses),
    switch_row(PARAM_MULTIBAND3_MIC_protect_weird_shapes, "bMbMFltP", "Flat band tops - Protect weird shapes",
               "Protect|%s", "Prot|%s")
        .field(mic_multiband_record::field<&MultibandSection::protect_weird_shapes>)
        .post(kPostNotInPresets | kPostNotSaved).exists(microphone_chain_offered).level(100).category(kProcessing)
        .shownWhen(flat_tops_on),
    switch_row(PARAM_MULTIBAND3_MIC__compatibility_skip_flat_frequency, "bMbMFltB",
               "Flat Frequency Response compatibility mode (bad)", "Compatibility mode (bad)|%s",
               "Compatibility (bad)|%s", "Compatibility|%s")
        .field(mic_multiband_record::field<&MultibandSection::skip_flat_frequency>)
        .exists(microphone_chain_offered).level(4).category(kProcessing).shownWhen(ffrn).deprecated(),
    heading_row(ID_OPEN_MULTIBAND3_MIC_WIDEBAND_GATE, "Wideband release gate")
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kMB),
    db_row(PARAM_MULTIBAND3_MIC_gate_threshold_hard, "bMMGStpW", "Release Gate Stop", "Gate freeze|%+.1f dB",
           "Freeze|%+.1f dB")
        .decimals(1).range(0, 524288, 33554432).curve(5).ref(32768)
        .field(mic_multiband_record::field<&MultibandSection::gate_threshold_hard>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(kMB).hook((low_special<kOff, 0.3f>), kDeclareAndAllPasses),
    db_row(PARAM_MULTIBAND3_MIC_gate, "bMbMGatW", "Gate level", "Gate slowdown|%+4.1f dB", "Gate|%+4.1f")
        .decimals(1).range(0, 524288, 524288).curve(5).ref(32768)
        .field(mic_multiband_record::field<&MultibandSection::gate>).exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kMB).hook(wide_gate, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_gate_speed, "bMMGSpdW", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).field(mic_multiband_record::field<&MultibandSection::gate_speed>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(gr)
        .hook(wide_gate_speed, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND3_MIC_COUPLING, "Band coupling").exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kMB),
    float_row(PARAM_MULTIBAND3_MIC_band_coupling, "bMbMCoup", "Band coupling", "Band coupling|%.0f%%",
              "Coupling|%.0f%%", "Couple|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::band_coupling>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(kMB).hook((low_special<kOff, 0.0f>), kDeclareAndAllPasses),
    switch_row(PARAM_MULTIBAND3_MIC_band_coupling_only_pull_down, "bMbMCoDo", "Band coupling - only pull down",
               "Only pull down|%s", "Only down|%s")
        .field(mic_multiband_record::field<&MultibandSection::band_coupling_only_pull_down>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(mb_coupled)
        .hook(enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_loosen_lowest, "bMbMLoLo", "Band coupling - First band freedom",
              "Lowest band freedom|%.0f%%", "Lo Free|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::loosen_lowest>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(mb_coupled).web(50)
        .hook(enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>, kDeclareAndAllPasses),
    float_row(PARAM_MULTIBAND3_MIC_loosen_highest, "bMbMLoHi", "Band coupling - Last band freedom",
              "Highest band freedom|%.0f%%", "Hi Free|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::loosen_highest>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(mb_coupled).web(50)
        .hook(enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND3_MIC_LINKING, "Band linking").exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kMB),
    switch_row(PARAM_MULTIBAND3_MIC_link_method, "bMbMNonL", "Band coupling - Non-linear", "Non-linear|%s")
        .field(mic_multiband_record::field<&MultibandSection::link_method>, FieldWidth::Int32)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kMB),
    float_row(PARAM_MULTIBAND3_MIC_link_1_0, "bMbML1_0", "Band coupling - 2 -> 1", "Link 2->1|%.0f%%", "2->1|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::link_1_0>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(mb_bands_above<1>),
    float_row(PARAM_MULTIBAND3_MIC_link_2_1, "bMbML2_1", "Band coupling - 3 -> 2", "Link 3->2|%.0f%%", "3->2|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::link_2_1>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(mb_bands_above<3>),
    float_row(PARAM_MULTIBAND3_MIC_link_Nm2_Nm1, "bMbMLN2N", "Band coupling - N-2 -> N-1",
              "Link third to last -> second to last|%.0f%%", "3rd to last -> 2nd to last|%.0f%%",
              "N - 2 -> N - 1|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::link_Nm2_Nm1>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(mb_bands_above<3>),
    float_row(PARAM_MULTIBAND3_MIC_link_Nm1_N, "bMbMLN1N", "Band coupling - N-1 -> N",
              "Link second to last -> last|%.0f%%", "2nd to last -> last|%.0f%%", "N - 1 -> N|%.0f%%")
        .times(100).field(mic_multiband_record::field<&MultibandSection::link_Nm1_N>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(mb_bands_above<1>),
    heading_row(ID_OPEN_MULTIBAND3_MIC_OVERVIEW, "Overview").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(nullptr),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kOverviewFamily),
    row_of(RowClass::DisplayDbs, PARAM_MULTIBAND3_MIC_Display_DBS).meter(0, -24, 0, 6, 1).post(kPostTrackBypass)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kMB),
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_OVERVIEW, "Quick overview").depth(2).title(nullptr)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_OVERVIEW, "Quick overview").style(9).webThird(54).exists(microphone_chain_offered)
        .level(1).category(kProcessing).shownWhen(kMB),

    // ---- multiband compressor: the band pages ----
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_ATTACK, "Attack").depth(2).title(nullptr).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_ATTACK, "Attack").style(7).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kMB).hook(band_heading<2>, kDeclareAndAllPasses),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kAttackFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_RELEASE, "Release").depth(2).title(nullptr).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_RELEASE, "Release").style(8).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kMB).hook(band_heading<2>, kDeclareAndAllPasses),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kReleaseFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_GATE, "Release Gate", "Gate").depth(2).title(nullptr)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_GATE, "Release Gate").style(5).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kMB).hook(band_heading<4>, kDeclareAndAllPasses),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kGateFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_LEVELS, "Levels").depth(2).title(nullptr).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_LEVELS, "Levels").style(7).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kMB).hook(band_heading<6>, kDeclareAndAllPasses),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kLevelFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_LIMIT, "Limit / Clip").depth(2).title(nullptr)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_LIMIT, "Limiters and clippers").style(5).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kMB).hook(band_heading<4>, kDeclareAndAllPasses),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kLimitFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_SOUND, "Detection").depth(2).title(nullptr).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_SOUND, "Detection").style(13).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kMB).hook(band_heading<2>, kDeclareAndAllPasses),
    heading_row(ID_MULTIBAND3_MIC_CHANNELS, "Channels").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kDetectionFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_BEHAVIOR, "Behavior").depth(2).title(nullptr)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_BEHAVIOR, "Behavior").style(4).exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kMB).hook(band_heading<6>, kDeclareAndAllPasses),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kBehaviourFamily),

    // ---- multiband compressor: the bands page ----
    page_row(ID_SUBLEVEL_MULTIBAND3_MIC_BANDS, "Bands").depth(2).title(nullptr).exists(microphone_chain_offered)
        .level(1).category(kProcessing).shownWhen(nullptr),
    heading_row(ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS, "Bands").style(5).exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kMB),
    heading_row(ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS2, "Bands").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    heading_row(ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS3, "Band frequencies").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    heading_row(PARAM_MULTIBAND3_MIC_slope_left, "Left slope").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kMB),
    heading_row(PARAM_MULTIBAND3_MIC_slope_right, "Right slope").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kMB),
    row_of(RowClass::Family, -1).exists(microphone_chain_offered).family(&kBandFamily),
    heading_row(ID_MULTIBAND3_MIC_MAIN_BANDS_GRAPH, "Graph").style(4).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kMB),
    // The band graph of the microphone compressor's bands.
    row_of(RowClass::MbBands, ID_MULTIBAND3_MIC_GRAPH).source(chain_multiband<&ChainBlocks::micMultiband>)
        .post(kPostTrackBypass).exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(kMB)
        .web(400, 450).hook(graph_enabled, kDeclareAndAllPasses),

    // ---- wideband compressor ----
    page_row(ID_SUBLEVEL_SINGLEBAND2_MIC, "Wideband Compressor").depth(1).title("The ZIVO - Wideband Compressor")
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(nullptr).in(kWideband),
    heading_row(ID_OPEN_SINGLE_GEN2_MIC, "General").exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(active_of<PARAM_Singleband2_on_MIC>),
    switch_row(PARAM_Singleband2_on_MIC, "bSiEnab", "Enabled", "Wideband compressor|%s").style(1)
        .field(wideband_on, FieldWidth::Byte).exists(microphone_chain_offered).category(kProcessing).shownWhen(zivo)
        .published(wideband_sequence),
    heading_row(ID_OPEN_SINGLEBAND2_OUT3_MIC, "SB").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(nullptr)
        .hook(enabled_when_on<PARAM_Singleband2_on_MIC>, kDeclareAndAllPasses),
    switch_row(PARAM_Singleband2_diff_MIC, "bSiDiff", "Difference", "Difference|%s")
        .field(wideband_difference, FieldWidth::Byte).post(kPostEnabledFollowsShown)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(sb_hd)
        .published(wideband_sequence),
    switch_row(PARAM_Singleband2_hear_MIC, "Si2HearM", "Hear", "Hear|%s").post(kPostHear)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(mb_hd)
        .hook(hear_reset, kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLEBAND_OTHER_MIC, "Other settings").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_COMPATIBILITY_MIC, "Compatibility settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLEBAND2_QUICKADJUST_MIC, "Quick adjust").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kSB),
    db_row(PARAM_Singleband2_DensityDrive_MIC, "bSiDens", "Density", "Density|%+.1f dB").decimals(1)
        .range(0.25, 4, 1024).curve(2.5).field(mic_singleband_core_record::field<&BandRecord::gains>)
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    float_row(PARAM_Singleband2_TotalMultiplier_MIC, "bSiAggr", "Aggressiveness", "Hotter|%c %.1f").decimals(1)
        .range(0.1, 10, 100).curve(2).ratioSlider().field(mic_singleband_core_record::field<&BandRecord::gains, 1>)
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSB)
        .published(wideband_sequence),
    row_of(RowClass::DisplayTwo, ID_Singleband2_OutBar_MIC).secondAt(meter_record<kWidebandMeter, true>)
        .meter(1, -24, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kWidebandMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).exists(microphone_chain_offered).category(kProcessing)
        .shownWhen(kSB),
    row_of(RowClass::DisplayDbs, PARAM_SBNEW_Display_DBS_MIC).meter(0, -24, 0, 6, 1).post(kPostTrackBypass)
        .exists(microphone_chain_offered).category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_Singleband3_SPEEDUP_MIC, "Compatibility").exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(kSB),
    switch_row(PARAM_Singleband3_allow_SPEEDUP_MIC, "bSbFast", "Low CPU", "Heavy CPU (compatibility)|%s",
               "Heavy CPU (old)|%s", "Heavy CPU|%s").flag(true)
        .field(mic_singleband_record::field<&Compressor2Settings::allow_SPEEDUP>).exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(kSB).deprecated().published(wideband_sequence),
    heading_row(ID_OPEN_SINGLE_SPEEDS3_MIC, "Levels").exists(microphone_chain_offered)
        .category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_THRESHOLD_MIC, "More threshold settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSB),
    db_row(PARAM_Singleband2_amplification_MIC, "bSiAmp", "Singleband Drive", "Drive|%+.1f dB").decimals(1)
        .range(0.5, 8, 100).curve(2).field(mic_singleband_core_record::field<&BandRecord::gains, 4>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    db_row(PARAM_Singleband2_amplification_out_MIC, "bSiAmpO", "Output Level", "Output Level|%+.1f dB").decimals(1)
        .range(0.125, 1, 100).times(100).field(mic_singleband_core_record::field<&BandRecord::amplification_out>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    db_row(PARAM_Singleband2_threshold_MIC, "bSiThre", "Threshold level", "Threshold|%+.1f dB").decimals(1)
        .range(4096, 32768, 524288).curve(5).ref(32768).field(mic_singleband_core_record::field<&BandRecord::threshold>)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    db_row(PARAM_Singleband3_threshold_stop_MIC, "bSiThrS", "Threshold stop level", "Threshold stop|%+.1f dB")
        .decimals(1).range(1024, 131072, 524288).curve(5).ref(32768)
        .field(mic_singleband_record::field<&Compressor2Settings::threshold_stop>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    float_row(PARAM_Singleband2_knee_MIC, "bSiKnee", "Knee", "Knee|%.1f dB").decimals(1).range(0, 32, 100)
        .field(mic_singleband_core_record::field<&BandRecord::knee>).exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    heading_row(ID_OPEN_SINGLE_LIMIT3_MIC, "Limit").exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kSB),
    db_row(PARAM_Singleband2_clip_MIC, "bSiLim", "Limit level", "Limiter|%+.1f dB").payload(kLimitColumns)
        .field(mic_singleband_core_record::field<&BandRecord::clip>).exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook((high_special<kOff, 2050000.0f>), kDeclareAndAllPasses),
    float_row(PARAM_Singleband3_limit_speed_MIC, "bSiLTIME", "Limit speed", "Limit time|%.1f$ ms").decimals(1)
        .range(0.1, 50, 1000).curve(2).field(mic_singleband_record::field<&Compressor2Settings::limit_speed>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(sb_clips)
        .published(wideband_sequence),
    float_row(PARAM_Singleband3_limit_speed_right_MIC, "bSiLTIMR", "Limit speed to the future",
              "Relative limit time to the right|x %.2f")
        .decimals(2).range(1, 50, 1000).curve(2)
        .field(mic_singleband_record::field<&Compressor2Settings::limit_speed_right>).exists(microphone_chain_offered)
        .level(3).category(kProcessing).shownWhen(sb_clips_not_legacy).published(wideband_sequence)
        .hook(sb_limit_right, kDeclareAndAllPasses),
    switch_row(PARAM_Singleband3_limit_before_compress_MIC, "bSiLBC", "Limit before compress",
               "Limit before compress|%s", "Before compress|%s", "Before|%s")
        .field(mic_singleband_core_record::field<&BandRecord::limit_before_compress>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(sb_clips)
        .published(wideband_sequence).web(50).hook(sb_limit_follower, kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_LIMITER_MIC, "More limiter settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(sb_clips)
        .hook(sb_limit_follower, kDeclareAndAllPasses),
    enum_row(PARAM_Singleband3_legacy_limiter_MIC, "bSiLEGLI", "Legacy limiter", "Limit type|%s").range(0, 1, 16)
        .flag(false).options(kLimitTypes, 3).field(mic_singleband_record::field<&Compressor2Settings::legacy_limiter>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(sb_clips)
        .published(wideband_sequence).web(50),
    heading_row(ID_OPEN_SINGLE_ATTACK3_MIC, "Attack").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB),
    // The long name carries its two percent signs as they stand.
    float_row(PARAM_Singleband2_downspeed_MIC, "bSiDwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .decimals(kTimeDecimals).range(0.5, 5000, 10000).curve(3)
        .field(mic_singleband_core_record::field<&BandRecord::downspeed>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook(display_scale<0.25f>, walk_mode_bit(kWalkDeclare)),
    // Its key of nine characters is stored as its first eight.
    float_row(PARAM_Singleband3_attackSpeedThreshold_MIC, "bSiAThres", "Max Attack Speed", "Max attack speed|%.3f dB/s")
        .payload(kSpeedColumns).field(mic_singleband_record::field<&Compressor2Settings::attackSpeedThreshold>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook((sb_speed<PARAM_Singleband2_downspeed_MIC, 7500.0f, 0.003f>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_ATTACK_MIC, "More attack settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSB),
    float_row(PARAM_Singleband3_attackResistance_MIC, "bSiNSlA", "Attack Shape", "Attack Shape|%4.1f", "Shape|%4.1f")
        .payload(kShapeColumns).field(mic_singleband_record::field<&Compressor2Settings::attackResistance>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook(sb_shape<0>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLE_RELEASE3_MIC, "Release").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB),
    float_row(PARAM_Singleband2_upspeed_MIC, "bSiUps", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .decimals(kTimeDecimals).range(0.3125, 5000, 1000000).curve(8)
        .field(mic_singleband_core_record::field<&BandRecord::upspeed>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook(sb_release_time, kDeclareAndAllPasses),
    float_row(PARAM_Singleband3_releaseSpeedThreshold_MIC, "bSiRThre", "Max Release Speed",
              "Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s")
        .payload(kSpeedColumns).field(mic_singleband_record::field<&Compressor2Settings::releaseSpeedThreshold>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook((sb_speed<PARAM_Singleband2_upspeed_MIC, 1260.0f, 0.0018f>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_RELEASE_MIC, "More release settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSB),
    float_row(PARAM_Singleband3_releaseResistance_MIC, "bSiNSloR", "Release Shape", "Release Shape|%4.1f", "Shape|%4.1f")
        .payload(kShapeColumns).field(mic_singleband_record::field<&Compressor2Settings::releaseResistance>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook(sb_shape<1>, kDeclareAndAllPasses),
    float_row(PARAM_Singleband3_nonlinearRelease_MIC, "bSiRNonL", "Exponential Release", "Exponential Release|%.0f %%")
        .times(100).field(mic_singleband_record::field<&Compressor2Settings::nonlinearRelease>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    heading_row(ID_OPEN_SINGLE_GATE3_MIC, "Release Gate").exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLEBAND3_GATE_SPEED_MIC, "More gate settings").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kSB),
    db_row(PARAM_Singleband3_gate_threshold_hard_MIC, "bSiGStp", "Release Gate Stop", "Gate freeze|%+.1f dB")
        .payload(kGateColumns).field(mic_singleband_record::field<&Compressor2Settings::gate_threshold_hard>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook((low_special<kOff, 0.3f>), kDeclareAndAllPasses),
    db_row(PARAM_Singleband2_gate_MIC, "bSiGat", "Gate level", "Gate slowdown|%+.1f dB").payload(kGateColumns)
        .field(mic_singleband_core_record::field<&BandRecord::gate>).exists(microphone_chain_offered).level(2)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence).hook(sb_gate, kDeclareAndAllPasses),
    float_row(PARAM_Singleband3_gate_speed_MIC, "bSiGSpd", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).field(mic_singleband_record::field<&Compressor2Settings::gate_speed>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(sb_gate_regular)
        .published(wideband_sequence).hook(sb_gate_speed, kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLE_FEEDBACK3_MIC, "Detection").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLE2_MORE_DETECTION_MIC, "More behavior settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLE2_MORE_BEHAVIOR_MIC, "More behavior settings")
        .exists(microphone_chain_offered).level(100).category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLE_TRADITIONAL_MIC, "Non-standard tweaks").exists(microphone_chain_offered)
        .level(100).category(kProcessing).shownWhen(kSB),
    enum_row(PARAM_Singleband2_DetectionType_MIC, "bSiDete", "Detection type", "Detection type|%s", "Detection|%s")
        .range(0, 1, 20).flag(false).options(kDetectionTypes, 7)
        .field(mic_singleband_core_record::field<&BandRecord::DetectionType>).exists(microphone_chain_offered).level(3)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    switch_row(PARAM_Singleband2_itu1770_bass_MIC, "bSiB177B", "ITU-BS.1770 Bass", "ITU-BS.1770 Bass|%s",
               "ITU1770 Bass|%s", "ITU Bass|%s")
        .field(mic_singleband_core_record::field<&BandRecord::itu1770_bass>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    switch_row(PARAM_Singleband2_itu1770_head_MIC, "bSiB177H", "ITU-BS.1770 Head", "ITU-BS.1770 Head|%s",
               "ITU1770 Head|%s", "ITU Head|%s")
        .field(mic_singleband_core_record::field<&BandRecord::itu1770_head>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    float_row(PARAM_Singleband3_lookahead_MIC, "bSiAhead", "Lookahead (ms)", "Lookahead|%.1f ms").decimals(1)
        .range(0, 5, 100).field(mic_singleband_record::field<&Compressor2Settings::lookahead>)
        .exists(microphone_chain_offered).level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    heading_row(ID_OPEN_SINGLE_RATIO4_MIC, "Ratio").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLE_RATIO3_MIC, "Behavior").exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB),
    heading_row(ID_OPEN_SINGLE_CHANNELS_MIC, "Channels").exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kSB),
    rev_row(PARAM_Singleband2_ratio_MIC, "bSiRat", "Ratio", "Ratio|%.1f$ : 1").payload(kRatioColumns)
        .field(mic_singleband_core_record::field<&BandRecord::ratio>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook((high_special<kInfinite, 1000.0f>), kDeclareAndAllPasses),
    rev_row(PARAM_Singleband3_ratio_max_MIC, "bSiRatM", "Ratio Max", "Max Ratio|%.1f : 1").payload(kRatioColumns)
        .field(mic_singleband_record::field<&Compressor2Settings::ratio_max>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook((high_special<kInfinite, 1000.0f>), kDeclareAndAllPasses),
    float_row(PARAM_Singleband3_ratio_max_at_MIC, "bSiRatMX", "Ratio max position", "Max ratio at|-%.1f dB",
              "Max at|-%.1f dB", "At|-%.1f dB")
        .decimals(1).range(0, 24, 96).field(mic_singleband_record::field<&Compressor2Settings::ratio_max_at>)
        .exists(microphone_chain_offered).level(1).category(kProcessing).shownWhen(sb_ratio_below_max)
        .published(wideband_sequence),
    db_row(PARAM_Singleband3_max_release_speedup_MIC, "bSiMRS", "Symmetry: Relative release distance",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).field(mic_singleband_record::field<&Compressor2Settings::max_release_speedup>)
        .exists(microphone_chain_offered).level(3).category(kProcessing).shownWhen(sb_symmetric)
        .published(wideband_sequence).hook(sb_symmetry, kDeclareAndAllPasses),
    // The preset's window of 100 lies beyond the item's range: the item starts "off".
    float_row(PARAM_Singleband3_window_MIC, "bSiWin", "Window", "Window|%.1f dB").decimals(1).range(0, 12, 20)
        .source(mic_singleband_record::field<&Compressor2Settings::window>).exists(microphone_chain_offered).level(1)
        .category(kProcessing).shownWhen(kSB).published(wideband_sequence)
        .hook((low_special<kOff, 0.0f>), kDeclareAndAllPasses),
    float_row(PARAM_Singleband3_lowpass_filter_start_MIC, "bSiLPFS", "Lowpass Filter frequency", "Lowpass below|%.0f")
        .decimals(-1).range(10, 24000, 65536).curve(2)
        .field(mic_singleband_record::field<&Compressor2Settings::lowpass_filter_start>).exists(microphone_chain_offered)
        .level(2).category(kProcessing).shownWhen(kSB).published(wideband_sequence),
    heading_row(ID_OPEN_SINGLE2_SIDECHAIN_MIC, "Side chain").style(3).exists(microphone_chain_offered).level(100)
        .category(kProcessing).shownWhen(kSB),
};


// Holds the one table. The families are not listed, since kRows leads to them through the pointers
// in its family rows.
constexpr RowSpan kSpans[] = {row_span(kRows)};
// Checked at compile time, so a table that fails the row checks stops the build and does not wait
// to show up in a running program. This is the reason the rows and families are constexpr.
static_assert(section_rows_sound(kSpans));

}  // namespace

// Defined outside the unnamed namespace so that other code can refer to it. A const object at
// namespace scope is local to its source unless an earlier declaration makes it extern, so such a
// declaration has to be in view at this point. The table keeps a reference to rows in static
// storage, which live as long as the program.
const SectionTable kMicrophoneCompressorTable = section_table("microphone compressors", kRows);
