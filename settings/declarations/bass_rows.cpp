// The bass effects of the bass, highs and clipping builder as rows: the "Bass effects" page with
// its overview meters, the Bass EQ (main page and its levels, sound, silence and bands pages),
// Vidodevez Eded, Voza Ziri with the Sub Bass Boost, the deprecated Vudadororeza page with the
// legacy bass boost, and the bass exciter. Initial values come from the blocks' own records in the
// audio settings object (the Bass EQ section, the Vidodevez Eded and Vudadororeza records, the bass
// boost's, Voza Ziri's with its equalizer and compressor, the bass exciter's generator record).
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/clipper_rows.h"

#include <algorithm>
#include <atomic>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/block_settings/single_choice_flags.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

// The row tables further down name these section objects through in(). Those tables are constexpr
// while these objects are only const, so a table can refer to them but cannot copy their contents
// at compile time. They therefore have to stay at namespace scope and live as long as the tables.
// Voza Ziri's section is named by its own page and its overview heading, and also by the master
// switch for all bass/highs effects, so renaming its text affects that switch too.
const ParamNames kVozaZiriSection = section_names(find_section_names("Voza Ziri", nullptr));
// The bass boost's section is named in three places: by the hidden lock switch on the overview, by
// the Vudadororeza page row, and again by the heading that opens the legacy strength settings.
// That last one is needed because the rows just before it were put under the Vudadororeza section.
const ParamNames kBassBoostSection = section_names(find_section_names("Bass Boost", nullptr));
// The bass clipper has no page in these tables; its section is named here only for the clipper's
// heading and meter rows at the end of the overview.
const ParamNames kBassClipperSection = section_names(find_section_names("Bass Clipper", nullptr));
// The text is the key the section is looked up by, not the title on the page, which reads "Bass
// EQ". Changing it to match the title would look up a different section.
const ParamNames kBassEqSection = section_names(find_section_names("Spectrum Bass Correction", nullptr));
// The bass harmonics block's file section (one text for the section its builder names).
const ParamNames kVidodevezSection = section_names(find_section_names("Bassharlundzer", nullptr));
// The Vudadororeza page starts in the bass boost's section, because the switch, the location and
// the legacy mode belong there. This section takes over at the page's "Effect" heading, ahead of
// the current mode's strength, headroom, lookahead and filter rows.
const ParamNames kVudadororezaSection = section_names(find_section_names("Vudadororeza", nullptr));
// The bass exciter shares one row table with the Vudadororeza page, so its page row has to name
// this section itself; otherwise nothing in the table would separate it from the bass boost rows
// above it.
const ParamNames kBassExciterSection = section_names(find_section_names("Bass Exciter", nullptr));

// Every Bass EQ row family is built for this many bands, however many the user has chosen. The
// chosen count N only decides, through the band conditions below, which of the built rows are
// enabled and shown, so changing N never adds or removes rows.
constexpr int kBands = MultibandSection::kBands;


using bass_record = settings_record<&AudioSubchainSettings::bassEq>;
// The Sub Bass Boost's parametric band.
PeqSettings& sub_bass_bands(Common& c) { return *sub(c).vozaZiri.equalizer.peq.table; }
// The rows for the parametric mode, frequency and Q all pass this to published(), so the three
// share the one sequence that lives in the same table as the values they write. The table pointer
// is dereferenced on the way, so the equalizer's table must exist before this is called.
PublishedSequence* sub_bass_published(Common& c) { return &sub_bass_bands(c).sequence; }
using sub_bass_bands_record = record_fields<pointee_of<settings_room, &AudioSubchainSettings::vozaZiri,
        &AudioSubchainSettings::VozaZiri::equalizer, &EqualizerSettings::peq, &peq_data::table>>;

// ---- the builder's context: the Bass EQ's band count N (bands) and matt mode M ----

constexpr uint32_t kMatt = 1u << 0;       // the matt mode M is not 0
// The two flags are separate bits of one word, so a hook can set its own without disturbing the
// other. A further flag needs the next free bit.
constexpr uint32_t kFlatTops = 1u << 1;   // the Bass EQ's flat band tops switch is on

// Band k is a bass band: below the top band of the count.
constexpr bool bass_band(const BuildContext& c, int k, int) { return k < c.bands - 1; }
// Band k counts in matt mode: every band in use while M is set, the bass bands otherwise.
constexpr bool matt_band(const BuildContext& c, int k, int) { return c.Flag(kMatt) ? k < c.bands : k < c.bands - 1; }
// Both conditions have to hold, since the value of a flat top means something only for a band that
// exists and only while flat tops are switched on. The row index j is passed on because
// band_in_use takes the same arguments as every context condition.
constexpr bool flat_top_in_use(const BuildContext& c, int k,
    int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
// The exact opposite of the flag test above, used for the flat frequency response amount: that
// setting is enabled only while flat tops are off, so the two ways of shaping the bands are not
// adjustable at the same time.
constexpr bool flat_tops_off(const BuildContext& c, int, int) { return !c.Flag(kFlatTops); }

// Turns the mode into a flag that matt_band reads later. The mode's row stands before the band
// families in the Bass EQ table, so the flag is up to date when their rows are evaluated; moving
// the row below them would make them use the previous flag. With N = 4, mode 0 enables bands 0 to
// 2 in the matt rows and any other mode enables bands 0 to 3.
void matt_declared(ParSet& set, Param& item, int, int) { set.build.SetFlag(kMatt, get_current_int_value(&item) != 0); }
// Puts the band count into the build context for all rows that follow and, in the storing pass,
// repairs a count outside 2 to 5 in the engine's settings. It works as a pair with
// bass_eq_count_in_range: that condition lets the pass store a count that is in range, and this
// hook stores the clamped one when it is not.
void bass_bands_declared(ParSet& set, Param& item, int mode, int) {
    // The warning's id is put on the item before the value is examined, so the item carries it for
    // a valid count as well as for one that gets clamped.
    static_cast<PEnum&>(item).popupId.store(PARAM_WARNING_NCMEBASSBANDS);
    const int64_t value = get_current_int_value(&item);
    // The clamp is done in 64 bits and only its result is narrowed. Narrowing first could turn a
    // huge value into one that looks valid: 4294967299 would become 3 in 32 bits, while this order
    // gives 5.
    const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(value, 2, 5));
    // This happens in every pass the hook runs in and does not need an engine, because bass_band
    // and matt_band compare the band index with this count when the families further down the
    // table are evaluated.
    set.build.SetBands(count);
    Common* c = set.GetEngine();
    // Three things must hold before the engine is written: the pass is the storing one, the clamp
    // changed the value, and an engine with settings is attached. A count of 9 is stored as 5 and
    // a count of 0 as 2, while 4 is left to the normal store. The field is a plain integer, so
    // atomic_ref makes this one write indivisible; relaxed order is enough because no other data
    // is handed over with it.
    if (mode == kWalkStore && count != value && c && c->settings)
        std::atomic_ref<int32_t>(c->settings->bassEq.Bands).store(count, std::memory_order_relaxed);
}
// Works like the matt mode hook, but for the flat tops switch. Its row has to stay ahead of the
// new flat frequency response row, which tests the flag through flat_tops_off, and ahead of the
// Bands family, which tests it through flat_top_in_use.
void flat_tops_declared(ParSet& set, Param& item, int, int) {
    set.build.SetFlag(kFlatTops, get_current_bool_value(&item));
}
// Hooked on the centre frequencies at declaration only, so the mark is set once for each of them
// and no later pass repeats it.
void included(ParSet&, Param& item, int, int) { item.SetIncluded(true); }
// A band's frequency text: its frequency as declared, without decimals.
void frequency_text(ParSet& set, Param& item, int, int number) {
    // The number counts bands from 1 while the parameter ids start at band 0, hence the minus one:
    // number 3 reads the id of band 2. This relies on the frequency ids being consecutive. In the
    // family the frequency row precedes the text row, so within one band the frequency has been
    // handled before its text is made.
    const float f = current_float(set, PARAM_NCME_BASS_Freq_band0 + number - 1);
    // The float is passed by address because the formatter takes a pointer to its value. A
    // frequency of 80.4 gives the text "80 Hz".
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat("%.0f Hz", &f));
}
// The shared copy item's layout size where a page's rows place it (a height below 0 keeps its
// height).
template <int Width, int Height = -1>
void copy_item_size(ParSet& set, Param&, int, int) {
    // There is one copy item for the whole set, placed by several pages in turn, so a size written
    // here stays until another row's hook writes a new one. That is why each row that cares about
    // the layout sets the size itself instead of assuming an earlier one.
    PCopy* copy = set.SharedCopy();
    // The copy item may not exist yet, in which case there is nothing to size and the row itself
    // is unaffected.
    if (!copy) return;
    copy->webWidth = Width;
    // With the default of -1 only the width changes: copy_item_size<100> keeps whatever height the
    // item had, while copy_item_size<400, 400>, used beside the Sub Bass Boost's Hear switch, sets
    // both.
    if (Height >= 0) copy->webHeight = Height;
}
// The band mix is shown scaled by the band's output scale, which the engine keeps; in passes 3
// and 4 the shared copy item after it takes a whole row.
void band_mix_declared(ParSet& set, Param& item, int mode, int number) {
    // An engine, its settings and a band record are all needed for the scale. If any of them is
    // absent the pointer is null and the item keeps the display scale it had, so the row can still
    // be declared without a running engine.
    Common* engine = set.GetEngine();
    // The hook's number starts at 1 and the array of band pointers at 0, so number 1 looks up the
    // first band.
    const BandRecord* band = engine && engine->settings ? engine->settings->bassEq.bands[number - 1] : nullptr;
    // Only the display is scaled; the stored band mix is not touched. With a mix of 1.5 and an
    // engine scale of 0.8 the row shows the level for 1.2.
    if (band) static_cast<PFloat&>(item).SetDisplayScale(band->gains[6]);
    // Skipped at declaration, where the shared copy item is still being laid out by the rows that
    // build the tree. The band mix is the last row of the levels family, so the width is set once
    // the band's other level rows are done.
    if (mode != kWalkDeclare) copy_item_size<100>(set, item, mode, number);
}
// The "All bass/highs effects" switch counts as loaded on.
void all_bass_highs_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
// The registry's Vudadororeza overview flag (false since the registry was made) shows the
// overview's deprecated Vudadororeza rows.
// Both passes show them by the lock switch and that flag alike, so that no run toggles them (and
// lays every view out again).
void vudadororeza_overview(ParSet& set, Param& item, int, int) {
    // The lock switch is read with value_on and not with on, because its own row is kept hidden by
    // p_never. The on test counts a hidden switch as off, so with it these overview rows could
    // never appear. The second operand keeps them hidden whenever the registry flag is false,
    // whatever value the lock switch holds.
    item.SetVisible(front_rules::value_on(set, LOCK_BB_VISIBLE) && set.vudadororezaOverview);
}
// The same, and the shared copy item (beside the overview's heading and its place heading) or the
// shared line break (after its meter) follows the rows. Not at declaration: the root's rows lay
// the copy item out while the tree is built.
template <bool LineBreak>
void vudadororeza_overview_shared(ParSet& set, Param& item, int mode, int number) {
    // The row's own visibility is settled first, in every pass including declaration; only the
    // handling of the shared item depends on the pass.
    vudadororeza_overview(set, item, mode, number);
    if (mode == kWalkDeclare) return;
    // The state is read back from the item instead of being worked out a second time, so the
    // shared item always takes the same visibility as the row it stands beside.
    const bool v = item.visible.load();
    // The two shared items have different types and different getters, so the choice is made at
    // compile time and each version of the hook touches just one of them. The overview's heading
    // and place heading use the copy item, and its meter uses the line break.
    if constexpr (LineBreak) {
        // Either shared item may be absent, which leaves only the row itself switched.
        if (PBr* lineBreak = set.SharedBreak()) lineBreak->SetVisible(v);
    } else {
        if (PCopy* copy = set.SharedCopy()) copy->SetVisible(v);
    }
}
// Copies the registry's flag into the lock switch at declaration, so both operands in
// vudadororeza_overview start out equal. The lock row comes before the four overview rows that
// read it, and so already holds this value when they are declared.
void vudadororeza_lock_declared(ParSet& set, Param& item, int, int) {
    static_cast<PBool&>(item).SetValue(set.vudadororezaOverview);
}

// A strength shown times a quick-adjust factor (the factor's current value).
template <int32_t Factor>
void quick_scaled(ParSet& set, Param& item, int, int) {
    // Only what the user sees is scaled; the stored strength stays as it was. A strength of 2.0
    // with a quick-adjust factor of 1.5 is shown as 3.0. The hook also runs in passes 3 and 4,
    // because the factor can change while the strength itself does not.
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, Factor));
}
// A value shown as a multiple of another item's current value (the peak frequency).
template <int32_t Item>
void scaled_by(ParSet& set, Param& item, int, int) {
    // Lets a setting that is stored as a plain ratio be read in Hz. Voza Ziri's "look at
    // frequencies up to" is stored as 1 to 10 times the band's peak frequency: a ratio of 2.5 with
    // a peak of 60 Hz shows 150 Hz, and moving the peak to 80 Hz shows 200 Hz without any change
    // to the ratio. The peak's row stands before the ratio's row, so the new peak is used in the
    // same run.
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, Item));
}
// The parametric switch of the Sub Bass Boost: the hand-drawn curve counts while it is not in force.
void sub_bass_parametric_declared(ParSet& set, Param& item, int, int) {
    // The hook is on the mode switch, but what it changes is another item, the drawn curve, which
    // is named by its id. It runs at declaration and in passes 3 and 4, so the curve follows each
    // change of the mode.
    include_curve_unless_parametric(set, item, PARAM_biyf_equalizer_peq);
}
// After the Sub Bass Boost's last setting: when its curve or its parametric frequency or Q was
// changed for scope 30, every view of the curve redraws it (the curve asks for no refresh of
// its own).
void sub_bass_change_report(ParSet& set, Param&, int, int) {
    // The helper needs somewhere to add its refresh request. The variable is local and is dropped
    // on return, which is how this curve comes to ask for no refresh of its own.
    int32_t refresh = 0;
    // The curve depends on two scalar settings besides its drawn points, so both ids are given
    // here. A further parametric band would need its frequency and Q added to this list, or
    // changes to it would not be reported. The hook sits on the table's last row, after the
    // frequency and Q rows have been walked.
    report_curve_changes(set, PARAM_biyf_equalizer_peq, {PARAM_BIYF_EQ_PEQ_Frequency_0, PARAM_BIYF_EQ_PEQ_Q_0}, {}, 0,
                         refresh);
}
// Enables the parametric heading, frequency and Q only in mode 1. Whether they are visible is
// decided separately by sub_bass_parametric_shown, so a change to the rule for parametric mode has
// to be made in both places.
void sub_bass_parametric_enabled(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_int(set, PARAM_BIYF_EQ_PEQ_on) == 1);
}
// Gives one row a named value at both ends of its range; the texts and limits are template
// arguments, so the result is an ordinary function pointer that fits the row's hook. The reduction
// for already loud bass uses it with "off" at 0.0 and the maximum label at 1.0, where other rows
// need only the low or the high end.
template <const char* Low, float LowAt, const char* High, float HighAt>
void both_specials(ParSet&, Param& item, int mode, int) {
    // The names belong to the item once they are set, so later passes have nothing to do. The
    // check keeps the hook harmless if it is ever attached to more passes.
    if (mode != kWalkDeclare) return;
    static_cast<PFloat&>(item).SetHighSpecialValue(High, HighAt);
    static_cast<PFloat&>(item).SetLowSpecialValue(Low, LowAt);
}
// A string literal cannot be a template argument, but a named array with static storage can. This
// one is the text for the Vidodevez Eded clean-up amount at 0.
inline constexpr char kNo[] = "no";

// The Vudadororeza page: the BS headings by the switch (shown and on) and its place; the current
// Vudadororeza's settings while the legacy mode is off, the legacy bass boost's while it is on.
template <int64_t Place>
void boost_place_heading(ParSet& set, Param& item, int, int) {
    // The page has two headings with the same text, one for place 1 (between the multibands) and
    // one for place 2 (after them). At most one is enabled at a time, and neither while the
    // boost's switch is off. The rows keep both shown, so only the enabled state tells them apart.
    item.SetEnabled(is_on(set.GetParam(PARAM_BassBoost_Enabled)) && current_int(set, PARAM_bassboost_before_mb) == Place);
}
// Used with false on the current Vudadororeza settings and with true on the legacy bass boost
// settings. As both compare the same switch, exactly one of the two groups is enabled in each run.
// A new setting on this page needs the version that matches its group.
template <bool Legacy>
void legacy_mode_enabled(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, PARAM_VUDADOROREZA_on) == Legacy);
}
// The legacy strength needs both the enabling rule and a display scale, and its row names a single
// hook, so the two steps are joined here.
template <bool Legacy>
void legacy_strength_declared(ParSet& set, Param& item, int mode, int number) {
    // The arguments are passed on unchanged, so the strength is enabled by the very same rule as
    // its neighbours on the page.
    legacy_mode_enabled<Legacy>(set, item, mode, number);
    // A stored strength of 1.5 with a bass boost quick-adjust of 0.8 is shown as 1.2, which the
    // row's factor of 100 turns into 120 %. The stored 1.5 is not changed.
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, PARAM_QUICK_BB));
}

// The bass exciter's harmonic volumes show the exciter strength E; their multipliers E x V.
void harmonic_volume_declared(ParSet& set, Param& item, int, int) {
    // E is read afresh in each pass the hook runs in, so moving the strength slider also moves the
    // figures shown for both harmonics. The strength's row stands before the harmonics, so they
    // see its new value in the same run. With E = 0.8 a stored volume of 0.5 is shown as 40 %.
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, PARAM_BE_volume));
}
// Each excitation multiplier names the volume of its own harmonic as the template argument: the
// second harmonic's three multipliers use exciter_volume_2 and the third's use exciter_volume_3.
// Naming the other one would still compile and would show wrong levels.
template <int32_t Volume>
void harmonic_multiplier_declared(ParSet& set, Param& item, int, int) {
    // The scale is the product of both levels above the multiplier, so the row shows the final
    // level. With E = 0.8 and V = 0.5 the scale is 0.4, and a stored multiplier of 0.5 is shown as
    // 0.2, or 20 %. If either is 0, every multiplier of that harmonic is shown as 0.
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, Volume) * current_float(set, PARAM_BE_volume));
}

// ---- pass conditions ----
// Notions of front_rules: "on" is shown and true (a hidden switch counts as off), "shown" the
// state the last run left (an item later in the list is seen as the previous run left it). The
// blocks are audible while the hear gate holds before their chain positions, which follow the
// placement fields of the Hear flags (Vidodevez Eded group 15, Bass EQ 27, Voza Ziri 30, Sub Bass
// Boost 32, bass boost 46, bass clipper 57; the bass exciter sits at 55).
using front_rules::block_audible;
using front_rules::hear_buttons;
using front_rules::hear_gate_at;
using front_rules::on;
using front_rules::value_int;

// The Group numbers go to block_audible, while the two Position numbers go to hear_gate_at after
// subtracting one, so the two kinds cannot be swapped. Where a block has a Hear row in these
// tables, the number equals the index into the single-choice flags used by that row: 15, 27, 30,
// 32, 46, and 55 for the exciter. If one of them changes, the matching row has to change with it.
constexpr int kVidodevezGroup = 15, kBassEqGroup = 27, kVozaGroup = 30, kSubBassGroup = 32, kBoostGroup = 46,
              kBassClipperGroup = 57, kBassExciterPosition = 55, kDezederePosition = 34;

// The processing block as a base-2 logarithm of its length (7: 128 samples .. 12: 4096).
int64_t block_size_index(ParSet& set) { return value_int(set, PARAM_QualityLatency_BlockSize); }

// For a row that only carries a value and must not appear. The lock switch uses it, and its
// readers therefore have to look at the bare value, since the on test needs a visible switch.
bool p_never(ParSet&, Param&) { return false; }
// For settings that depend on two switches at once. The speech reductions of Voza Ziri and of the
// bass exciter use it with their own switch and the voice detection's, as reducing an effect on
// speech has no meaning while no speech is being detected.
template <int32_t A, int32_t B>
bool p_on_both(ParSet& set, Param&) { return on(set, A) && on(set, B); }

// The master switch: shown while any of the bass blocks it governs, or the Dezedere Rediv, can be heard.
bool all_bass_highs_shown(ParSet& set, Param&) {
    // One audible block is enough to show the master. The Bass EQ and the bass exciter are left
    // out because their switches do not depend on it. The Sub Bass Boost is not listed either, as
    // it can be reached only through Voza Ziri's switch. A new block that uses under_master_shown
    // belongs in this list, or its master could be hidden while the block is audible.
    return block_audible(set, kVidodevezGroup) || block_audible(set, kVozaGroup) || block_audible(set, kBoostGroup) ||
           hear_gate_at(set, kDezederePosition - 1) || block_audible(set, kBassClipperGroup);
}
// A block's switch under the master switch: shown while the master is on and the block audible.
template <int Group>
bool under_master_shown(ParSet& set, Param&) {
    // The on test also fails while the master is hidden, so the blocks' switches disappear
    // together with it and not only when the user turns it off. The master's row is in the
    // overview table, which stands first in the list of tables.
    return on(set, PARAM_AllBassHighs_Enabled) && block_audible(set, Group);
}
// Voza Ziri needs blocks of at least 512 samples; the bass exciter 1024 and ignores the master.
bool voza_shown(ParSet& set, Param& item) {
    // The size is a power of two, so "above 8" means 9 or more: 2 to the 9th is 512 samples. At 8,
    // or 256 samples, the switch is hidden, and everything that tests it with on goes with it,
    // including both bands and the Sub Bass Boost.
    return under_master_shown<kVozaGroup>(set, item) && block_size_index(set) > 8;
}
// This tests the hear gate directly instead of going through under_master_shown, which is what
// makes the exciter independent of the master switch. The gate is asked for the position before
// the exciter's own, 54.
bool bass_exciter_shown(ParSet& set, Param&) {
    // Above 9 means an index of at least 10, which is 1024 samples; at 9, or 512 samples, Voza
    // Ziri is still offered but the exciter is not.
    return hear_gate_at(set, kBassExciterPosition - 1) && block_size_index(set) > 9;
}
// The Sub Bass Boost is part of Voza Ziri, so Voza Ziri's switch must be shown and on. Through
// that switch the master switch and the 512-sample minimum apply here as well, without being
// tested again.
bool sub_bass_shown(ParSet& set, Param&) { return on(set, PARAM_biyf_on) && block_audible(set, kSubBassGroup); }
// The relative highpass frequency is offered only while the main framework reports a level above
// 0. This condition reads the engine directly and not another row, so the row can appear or vanish
// without any setting having changed.
bool voza_filter_shown(ParSet& set, Param&) {
    // The engine itself may be missing as well as its framework; both cases fall back to 1.0.
    const Common* c = set.GetEngine();
    // The main framework's level value (its factory 1 while no framework runs).
    const float level = c && c->frameworkA ? c->frameworkA->levelValue.load(std::memory_order_relaxed) : 1.0f;
    // With the fallback of 1.0 the second test always passes, so without a running framework the
    // row depends on Voza Ziri's switch alone. A reported level of exactly 0 hides it.
    return on(set, PARAM_biyf_on) && level > 0.0f;
}
// Governs visibility for the parametric heading, frequency and Q; their enabled state comes from
// sub_bass_parametric_enabled.
bool sub_bass_parametric_shown(ParSet& set, Param&) { return front_rules::parametric(set, PARAM_BIYF_EQ_PEQ_on); }
// The Vidodevez Eded clean-up: its amount shown and above 0.
bool cleanup_shown(ParSet& set, Param&) {
    // Hides the offset and all nine maximum levels while the clean-up amount stands at 0, the
    // value labelled "no". Since the amount must also be shown, turning off the whole block hides
    // them too, even though the stored amount is still above 0. The amount's row comes before all
    // rows that use this condition.
    return front_rules::shown(set, PARAM_BASSTOLVENK_remove_harmonics) &&
           front_rules::value_float(set, PARAM_BASSTOLVENK_remove_harmonics) > 0.0f;
}
// The Vudadororeza's own settings while its legacy mode is shown and off; the legacy bass boost's
// while the block is on and the legacy mode on.
bool vudadororeza_current_shown(ParSet& set, Param&) {
    // The two tests cannot be shortened to "not on". A hidden switch also counts as not on, so
    // that form would show these settings while the whole block is off. Asking for shown and for a
    // false value separately keeps them hidden then.
    return front_rules::shown(set, PARAM_VUDADOROREZA_on) && !front_rules::value_on(set, PARAM_VUDADOROREZA_on);
}
// Together with the condition above this gives three cases: block off, neither group is shown;
// block on with legacy mode off, the current settings; block on with legacy mode on, the legacy
// ones. The two groups are never shown together.
bool bass_boost_legacy_shown(ParSet& set, Param&) {
    return on(set, PARAM_BassBoost_Enabled) && on(set, PARAM_VUDADOROREZA_on);
}

// The Bass EQ: E is its switch on; N the band count (2 to 5), L = N - 1 the bands in use; a band
// in matt mode counts up to N, otherwise up to L.
int bass_eq_count(ParSet& set) { return static_cast<int>(std::clamp<int64_t>(value_int(set, PARAM_NCME_BASS_Bands), 2, 5)); }
// A switch hidden by the hear gate counts as off, so when the Bass EQ cannot be heard all its rows
// vanish without the stored switch being changed.
bool bass_eq_on(ParSet& set) { return on(set, PARAM_NCME_BASS_on); }
// Passes 3 and 4: the deprecated bass-boost page stays in view, even with deprecated settings
// hidden, while the bass boost was on in the previous run.
void bass_boost_page_marked(ParSet& set, Param& item, int, int) {
    // The page row stands before the boost's own switch in the table, so the switch tested below
    // still has the state left by the previous run.
    const Common* c = set.GetEngine();
    // Without an engine the forced display of deprecated settings counts as off, so the first
    // argument is then true. The second argument is what keeps the page reachable for a user who
    // already has the boost on.
    item.SetDeprecated(!(c && c->engineSettings.forceShowDeprecated != 0), on(set, PARAM_BassBoost_Enabled));
}
// The fallback for all Bass EQ rows that bring no condition of their own, such as the mode, the
// times and the band count.
bool bass_eq_shown(ParSet& set, Param&) { return bass_eq_on(set); }
// The switch must not use the page's fallback: that requires the switch to be on, so once turned
// off it would hide itself and could not be turned on again. It tests only whether the block is
// audible and does not involve the master switch.
bool bass_eq_switch_shown(ParSet& set, Param&) { return block_audible(set, kBassEqGroup); }
// The flat frequency response amount and the flat tops replace each other on the page. This
// condition does for visibility what flat_tops_off does for the enabled state.
bool bass_eq_flat_response_shown(ParSet& set, Param&) {
    // Flat tops may count as off because its switch is false or because it is hidden; the first
    // test rules out the second case when the whole Bass EQ is off.
    return bass_eq_on(set) && !on(set, PARAM_NCME_BASS_wavessquared);
}
// Reducing the Bass EQ on speech is offered only while voice detection is on as well, the same
// rule the other effects express with p_on_both.
bool bass_eq_voice_shown(ParSet& set, Param&) { return bass_eq_on(set) && on(set, PARAM_VoiceDetection_On); }
// The Bass EQ's own switch need not be tested here: the protection's switch takes the page's
// fallback, so it is hidden when the Bass EQ is off and then counts as off itself.
bool bass_eq_jump_shown(ParSet& set, Param&) { return on(set, PARAM_NCME_BASS_sudden_jump_protection_on); }
// Band k of a Bass EQ family (0-based) against N (Below = 0), L (Below = 1) or the matt rule.
template <int Below>
bool bass_eq_band_shown(ParSet& set, Param&) {
    // With N = 3, Below = 0 shows bands 0, 1 and 2, and Below = 1 shows bands 0 and 1, leaving out
    // the top band. The second form suits the rows that adjust a bass band, the first the rows
    // that describe every band, such as frequency and silence threshold.
    return bass_eq_on(set) && front_rules::band(set) < bass_eq_count(set) - Below;
}
// The visible counterpart of matt_band, used by the relative targets and the ITU-BS.1770 switches.
// It reads the mode and the count from the items, while matt_band reads them from the build
// context, so the two rules must be changed together or a row could be shown yet disabled.
bool bass_eq_matt_shown(ParSet& set, Param&) {
    // The count comes back clamped to 2 to 5, so n - 1 is at least 1 and the first band passes
    // whenever the Bass EQ is on.
    const int n = bass_eq_count(set);
    // Any mode other than 0 includes the top band. With n = 4 that shows bands 0 to 3, and mode 0
    // shows bands 0 to 2.
    return bass_eq_on(set) && front_rules::band(set) < (value_int(set, PARAM_ncme_bass_mode_kelvor) != 0 ? n : n - 1);
}
// A monitor switch also needs the hear buttons to be available, as it serves for listening to a
// single band; without them it is hidden for every band.
bool bass_eq_monitor_shown(ParSet& set, Param& item) { return bass_eq_band_shown<0>(set, item) && hear_buttons(set); }
// Here the switch must be on, the opposite of bass_eq_flat_response_shown, so a band's flat top
// amount and the common response amount do not appear together.
bool bass_eq_flat_top_shown(ParSet& set, Param& item) {
    return bass_eq_band_shown<0>(set, item) && on(set, PARAM_NCME_BASS_wavessquared);
}
// A band's silence speeds: its silence threshold shown and not at "off".
bool bass_eq_silence_speed_shown(ParSet& set, Param&) {
    // The threshold ids are consecutive by band, so adding the band index finds the threshold of
    // the same band: band 2 uses the id of band 0 plus 2.
    const int32_t threshold = PARAM_NCME_BASS_gate_threshold_hard_band0 + front_rules::band(set);
    // Without a threshold there is no silence to react to, so the two speeds are hidden at "off".
    // The threshold's row comes first within each band of the family, so the speeds see its state
    // from the same run. Each band is judged by itself: one may show its speeds while the next
    // hides them.
    return front_rules::shown(set, threshold) && front_rules::regular(set, threshold);
}
// Pass 4 stores a band count within the offered 2 to 5 as it is; the count hook stores any other
// clamped into them (a count from outside must not run the section past its band records).
bool bass_eq_count_in_range(ParSet& set, Param&) {
    // The raw value is read here and not bass_eq_count, because the clamped result would always
    // pass the test.
    const int64_t n = value_int(set, PARAM_NCME_BASS_Bands);
    // These limits must equal the ones used in bass_bands_declared. If this range were wider, an
    // unclamped count could be stored; if it were narrower, a count in the gap would be stored
    // neither here nor by the hook, which writes only when the clamp changes the value.
    return n >= 2 && n <= 5;
}

// ---- row shorthands ----

// A dual meter on the level records of `name` (meter series of the engine's history).

constexpr char kVidodevezMeter[] = "OUTPUT_BASSVELDRIK";
// This series is read by two overview rows, the normal meter and its "_AA" twin, which the table
// marks as hidden. The name is an array at namespace scope because meter_record takes it as a
// template argument, which a string literal cannot be. Each meter asks for the series twice, once
// with true for its second value and once with false for its source, and both must use the same
// name.
constexpr char kWide1Meter[] = "OUTPUT_WB1";
// The second Voza Ziri band's series, again read by two meters. Both depend on that band's own
// switch, so one band's meters can be visible without the other's.
constexpr char kWide2Meter[] = "OUTPUT_WB2";
// Read by the overview's bass boost meter, whose visibility follows the registry flag through
// vudadororeza_overview_shared.
constexpr char kBoostMeter[] = "OUTPUT_BB";
// Unlike the boost meters in the overview, the row reading this one has a scale from -12 to 0, as
// a clipper only takes level away.
constexpr char kClipperMeter[] = "OUTPUT_BASSCLIPPER";
// The name mentions band 0 but the series serves every band: the overview family passes the
// function itself to fieldAt and secondAt, so it is called with the band's index, where the single
// meters pass a fixed 0.
constexpr char kBassEqMeter[] = "ID_NCME_BASS_OutBar_band0";
// The Sub Bass Boost has two meters. This series is the change its compressor makes, shown beside
// the effect strength.
constexpr char kSubBassEffectMeter[] = "ID_BIYF_CompressorEffect";
// The second series is the loudness shown with the detection settings, on a scale from -24 to 0.
// Its row is the last in the Voza Ziri table and so also carries the hook that reports curve
// changes.
constexpr char kSubBassMeter[] = "ID_BIYF_Singleband_OutBar";

// ---- the overview page ----


// Voza Ziri (TB, its switch on, for the rows without their own), its two bands (B1, B2) and the Sub Bass
// Boost (EQ, its switch on).
constexpr auto kSubBassOn = front_rules::on_is<PARAM_biyf_equalizer_on>;

// The Vudadororeza page (BB, the bass boost's switch on; the current settings while the legacy
// mode is shown and off, the legacy ones while the block and the legacy mode are on) and the bass
// exciter (BE, its switch on, for the rows without their own: its harmonics).
constexpr auto kBoostOn = front_rules::on_is<PARAM_BassBoost_Enabled>;

// For each block the heading follows the block's switch being shown, while its meters mostly
// follow the switch being on, so a block that is off still leaves its heading in view. The lock
// switch has to stay above the four Vudadororeza rows, since their hook reads its value. Rows
// without a condition of their own, such as the page and its first heading, are shown always, as
// the walked copy of this table adds that fallback.
constexpr SectionRow kOverviewRows[] = {
    page_row(ID_SUBLEVEL_BASSEFFECTS, "Bass").depth(1).title("Bass effects"),
    heading_row(ID_OPEN_BASSHIGHS_ALL, "Bass & Highs"),
    switch_row(PARAM_AllBassHighs_Enabled, "BHEnable", "All bass/highs effects Enabled", "All bass/highs effects|%s")
        .style(1).field([](Common& c) -> void* { return &c.engineSettings.allBassHighsEnabled; })
        .post(kPostNotSaved).hook(all_bass_highs_declared, kDeclareOnly).in(kVozaZiriSection)
        .shownWhen(all_bass_highs_shown),
    heading_row(ID_OPEN_BASSTOLVENK, "Settings").shownWhen(front_rules::shown_is<PARAM_BassTolvenk_Enabled>),
    heading_row(ID_OPEN_BASSTOLVENK_GEN2, "Vidodevez eded").shownWhen(front_rules::shown_is<PARAM_BassTolvenk_Enabled>),
    heading_row(ID_TolvenkBass_PLACE_0, "Place in chain").shownWhen(front_rules::on_is<PARAM_BassTolvenk_Enabled>),
    row_of(RowClass::DisplayTwo, OUTPUT_BASSTOLVENK)
        .second([](Common& c) -> void* { return meter_record<kVidodevezMeter, true>(c, 0); }).meter(0, 0, 0, -1, -1)
        .peakMode(1 != 0).color(12).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kVidodevezMeter, false>(c, 0); })
        .post(kPostTrackBypass).shownWhen(front_rules::on_is<PARAM_BassTolvenk_Enabled>),
    heading_row(ID_BIYF_MAIN_0, "Voza Ziri (restores subharmonics)").in(kVozaZiriSection)
        .shownWhen(front_rules::shown_is<PARAM_biyf_on>),
    heading_row(ID_BIYF_PLACE_0, "Place in chain").shownWhen(front_rules::on_is<PARAM_biyf_on>),
    heading_row(ID_OPEN_TB_AMP_0, "Bass before/after").shownWhen(front_rules::on_is<PARAM_biyf_on>),
    row_of(RowClass::DisplayTwo, OUTPUT_WB1)
        .second([](Common& c) -> void* { return meter_record<kWide1Meter, true>(c, 0); }).meter(0, 0, 0, -1, -1)
        .meterMode(1).peakMode(1 != 0).color(12).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kWide1Meter, false>(c, 0); })
        .post(kPostTrackBypass | kPostEnabledFollowsShown).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
    row_of(RowClass::DisplayTwo, OUTPUT_WB2)
        .second([](Common& c) -> void* { return meter_record<kWide2Meter, true>(c, 0); }).meter(0, 0, 0, -1, -1)
        .meterMode(1).peakMode(1 != 0).color(12).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kWide2Meter, false>(c, 0); })
        .post(kPostTrackBypass | kPostEnabledFollowsShown).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
    row_of(RowClass::DisplayTwo, OUTPUT_WB1_AA)
        .second([](Common& c) -> void* { return meter_record<kWide1Meter, true>(c, 0); }).meter(0, 0, 0, -1, -1)
        .meterMode(1).peakMode(1 != 0).color(12).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kWide1Meter, false>(c, 0); })
        .post(kPostTrackBypass | kPostHidden).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
    row_of(RowClass::DisplayTwo, OUTPUT_WB2_AA)
        .second([](Common& c) -> void* { return meter_record<kWide2Meter, true>(c, 0); }).meter(0, 0, 0, -1, -1)
        .meterMode(1).peakMode(1 != 0).color(12).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kWide2Meter, false>(c, 0); })
        .post(kPostTrackBypass | kPostHidden).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
    switch_row(LOCK_BB_VISIBLE, "", "", "|%s").post(kPostNotSaved)
        .hook(vudadororeza_lock_declared, kDeclareOnly).in(kBassBoostSection).shownWhen(p_never),
    heading_row(ID_OPEN_BB_GEN_0, "Vudadororeza (adds upper harmonics, deprecated)")
        .hook(vudadororeza_overview_shared<false>, kDeclareAnd34)
        .shownWhen(front_rules::shown_is<PARAM_BassBoost_Enabled>),
    heading_row(ID_OPEN_BB_PLACE_0, "Place in chain")
        .hook(vudadororeza_overview_shared<false>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_BassBoost_Enabled>),
    heading_row(ID_OPEN_BB_AMP_0, "Bass before/after").hook(vudadororeza_overview, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_BassBoost_Enabled>),
    row_of(RowClass::DisplayTwo, OUTPUT_BB)
        .second([](Common& c) -> void* { return meter_record<kBoostMeter, true>(c, 0); }).meter(0, 0, 0, -1, -1)
        .meterMode(1).peakMode(1 != 0).color(12).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kBoostMeter, false>(c, 0); }).post(kPostTrackBypass)
        .hook(vudadororeza_overview_shared<true>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_BassBoost_Enabled>),
    heading_row(ID_OPEN_BASSEXITER, "Bass Exciter").shownWhen(front_rules::shown_is<PARAM_BE_on>),
    heading_row(ID_OPEN_BE_MAIN, "Main settings").shownWhen(front_rules::on_is<PARAM_BassClipper_Enabled>),
    heading_row(ID_OPEN_BASSCLIPPER_0, "Bass Clipper").in(kBassClipperSection)
        .shownWhen(front_rules::shown_is<PARAM_BassClipper_Enabled>),
    heading_row(ID_OPEN_BASSCLIPPER_PLACE_0, "Place in chain").shownWhen(front_rules::on_is<PARAM_BassClipper_Enabled>),
    heading_row(ID_OPEN_BC_RED_0, "Bass reduction").shownWhen(front_rules::on_is<PARAM_BassClipper_Enabled>),
    row_of(RowClass::DisplayTwo, OUTPUT_BASSCLIPPER)
        .second([](Common& c) -> void* { return meter_record<kClipperMeter, true>(c, 0); }).meter(1, -12, 0, 6, 1)
        .peakMode(0 != 0).color(14).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kClipperMeter, false>(c, 0); }).post(kPostTrackBypass)
        .shownWhen(front_rules::on_is<PARAM_BassClipper_Enabled>),
};

// ---- the Bass EQ ----

const EnumOption kBassEqPlaceOptions[] = {{0, "Before Multibands", "Before Multibands"},
                                          {1, "Between Multibands", "Between Multibands"}};
// The stored number is all the code looks at: 0 keeps the top band out of the matt rows, and any
// other value brings it in. A third mode would therefore behave like mode 1 in matt_band and
// bass_eq_matt_shown until both are extended.
const EnumOption kMattOptions[] = {{0, "0", "Adjust bass bands relative to each other (ignore top band levels)"},
                                   {1, "1", "Adjust bass bands relative to top band"}};
// Eight rows; only the first four (two to five bands) are offered.
const EnumOption kBassBandOptions[] = {{2, "2", "1"}, {3, "3", "2"}, {4, "4", "3"}, {5, "5", "4"},
                                       {6, "6", "5"}, {7, "7", "6"}, {8, "8", "7"}, {9, "9", "8"}};

// One meter and one monitor switch per band, with widths of 65 and 35 that fill one row of 100
// together. The monitor flags lie one byte apart in the engine, hence an engine step of 1, whereas
// the float settings in the other families use the size of a float.
constexpr SectionRow kBassEqOverview[] = {
    row_of(RowClass::DisplayTwo, ID_NCME_BASS_OutBar_band0).secondAt(meter_record<kBassEqMeter, true>)
        .meter(1, -24, 12, 6, 1).color(27).shortText("").extra(4).fieldAt(meter_record<kBassEqMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).shownWhen(bass_eq_band_shown<1>)
        .declareEnabled(bass_band).enabledByContext(bass_band).web(65),
    switch_row(PARAM_NCME_BASS_monitor_band0, "NCBMon%d", "Monitor", "Monitor|%s", "Mon|%s", "M|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::monitor>).fixedLabels()
        .engineStep(1).post(kPostNotSaved).shownWhen(bass_eq_monitor_shown).declareEnabled(bass_band)
        .enabledByContext(bass_band).web(35),
};
// The family repeats its rows for every band, and the Bass EQ table includes it by address. It
// must therefore keep static storage and be defined before that table, as must the four families
// below.
constexpr RowFamily kBassEqOverviewFamily = row_family(kBassEqOverview, kBands);

// Five items per band (the level rows the page lists).
constexpr SectionRow kBassEqLevels[] = {
    db_row(PARAM_NCME_BASS_threshold_band0, "NCBThr%02d", "Relative target band %d", "Relative target|%+.1f dB")
        .decimals(1).range(8192, 131072, 524288).curve(5).ref(32768)
        .fieldAt(bass_record::band<&BandRecord::threshold>).fixedLabels().shownWhen(bass_eq_matt_shown)
        .declareEnabled(matt_band).enabledByContext(matt_band),
    float_row(PARAM_NCME_BASS_effect_strength_band0, "NCBEf%02d", "Effect strength band %d", "Effect strength|%.0f%%",
              "Strength|%.0f%%")
        .times(100).field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::effectStrength>)
        .fixedLabels().engineStep(sizeof(float)).shownWhen(bass_eq_band_shown<1>).declareEnabled(bass_band)
        .enabledByContext(bass_band),
    float_row(PARAM_NCME_BASS_minimum_level_band0, "NCBEMn%02d", "Max cut band %d", "Max cut|%+.1f dB").decimals(1)
        .range(-12, 0, 96).field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::minimumLevel>)
        .fixedLabels().engineStep(sizeof(float)).shownWhen(bass_eq_band_shown<1>).declareEnabled(bass_band)
        .enabledByContext(bass_band),
    float_row(PARAM_NCME_BASS_maximum_level_band0, "NCBEMx%02d", "Max boost band %d", "Max boost|%+.1f dB")
        .decimals(1).range(0, 24, 96)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::maximumLevel>).fixedLabels()
        .engineStep(sizeof(float)).shownWhen(bass_eq_band_shown<1>).declareEnabled(bass_band)
        .enabledByContext(bass_band),
    db_row(PARAM_NCME_BASS_amplification_out_band0, "NCMAmO%02d", "Output Level band %d", "Band mix|%+.1f dB")
        .decimals(1).range(0.5, 2, 100).times(100).fieldAt(bass_record::band<&BandRecord::amplification_out>)
        .fixedLabels().shownWhen(bass_eq_band_shown<1>).declareEnabled(bass_band).enabledByContext(bass_band)
        .hook(band_mix_declared, kDeclareAnd34),
};
// The relative target is stored as a linear level against a reference of 32768: the limits 8192
// and 131072 are a quarter and four times that, so about -12 and +12 dB. The band mix is linear
// with 1 as its neutral point, from 0.5 to 2, or about -6 to +6 dB. The maximum cut and boost are
// already in dB and are stored as shown.
constexpr RowFamily kBassEqLevelsFamily = row_family(kBassEqLevels, kBands);

// The two rows follow different band rules. Channel linking applies to the bass bands only, while
// the ITU-BS.1770 switch follows the matt rule and so includes the top band when the matt mode is
// set. At 32 dB, the top of its range, linking shows the text for "none" instead of a number.
constexpr SectionRow kBassEqSound[] = {
    float_row(PARAM_NCME_BASS_channel_linking_band0, "NCBhLi%02d", "Channel linking band %d", "Channel linking|%.1f dB",
              "Linking|%.1f dB", "Lnk|%.1f dB")
        .decimals(1).range(0, 32, 100).fieldAt(bass_record::compressor<&Compressor2Settings::channel_linking>)
        .fixedLabels().shownWhen(bass_eq_band_shown<1>).declareEnabled(bass_band).enabledByContext(bass_band)
        .hook(high_special<kNone, 32.0f>, kDeclareOnly),
    switch_row(PARAM_NCME_BASS_itu1770_bass_band0, "NCB177%02d", "ITU-BS.1770 band %d", "ITU-BS.1770|%s", "ITU1770|%s")
        .fieldAt(bass_record::band<&BandRecord::itu1770_bass>).fixedLabels().shownWhen(bass_eq_matt_shown)
        .declareEnabled(matt_band).enabledByContext(matt_band),
};
// Channel linking lives in each band's compressor record and the ITU switch in the band record, so
// the rows look their fields up per band with fieldAt and need no engine step.
constexpr RowFamily kBassEqSoundFamily = row_family(kBassEqSound, kBands);

// All three rows cover every band in use, the top one included, unlike the level rows. The
// threshold must stay first, because the visibility of both speeds is read from it. It runs from
// 0.015625 to 0.5, about -36 to -6 dB, and its "off" point of 0.016 lies just above the lower end.
constexpr SectionRow kBassEqSilence[] = {
    db_row(PARAM_NCME_BASS_gate_threshold_hard_band0, "NCBStp%d", "Silence threshold band %d",
           "Move to center for input below|%+.1f dB")
        .decimals(1).range(0.015625, 0.5, 4)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::gateThresholdHardBand>)
        .fixedLabels().engineStep(sizeof(float)).shownWhen(bass_eq_band_shown<0>).declareEnabled(band_in_use)
        .enabledByContext(band_in_use).hook(low_special<kOff, 0.016f>, kDeclareOnly),
    float_row(PARAM_NCME_BASS_gate_target_max_speed_db_per_second_band0, "NCBTCS%d",
              "Silence maximum move to target speed band %d", "Reduce level by at most|%.1f dB/s")
        .decimals(1).range(0, 12, 128)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::gatePullSpeed>).fixedLabels()
        .engineStep(sizeof(float)).shownWhen(bass_eq_silence_speed_shown).declareEnabled(band_in_use)
        .enabledByContext(band_in_use),
    float_row(PARAM_NCME_BASS_gate_recovery_max_speed_db_per_second_band0, "NCBTCR%d",
              "Silence maximum recovery speed band %d", "Increase level by at most|%.1f dB/s")
        .decimals(1).range(0, 12, 128)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::gateRecoverySpeed>).fixedLabels()
        .engineStep(sizeof(float)).shownWhen(bass_eq_silence_speed_shown).declareEnabled(band_in_use)
        .enabledByContext(band_in_use),
};
// The values of each setting lie in one float array, so with an engine step of 4 bytes band k is
// found 4k bytes after band 0: band 3 is at byte 12.
constexpr RowFamily kBassEqSilenceFamily = row_family(kBassEqSilence, kBands);

// The frequency must precede the text row that prints it. Both slopes share the array perBand,
// left slopes in the first kBands places and right slopes after them. The lowest band has no left
// neighbour, so left slopes start at k = 1, and right slopes end one band before the last. The
// label bases of 0 and 2 name the neighbour: for k = 1, the second band, the left slope names band
// 1 and the right slope band 3.
constexpr SectionRow kBassEqBands[] = {
    float_row(PARAM_NCME_BASS_Freq_band0, "NCBFrq%02d", "Center frequency band %d", "Frequency|%.0f Hz", "Freq|%.0f Hz")
        .decimals(-1).range(0, 24000, 44100).curve(-3)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::Freq_band>).fixedLabels()
        .engineStep(sizeof(float)).shownWhen(bass_eq_band_shown<0>).declareEnabled(band_in_use)
        .enabledByContext(band_in_use).web(120).hook(included, kDeclareOnly),
    row_of(RowClass::TextDisplay, PARAM_NCME_BASS_Label_band0, "%s|").textLength(31).text("").fixedLabels()
        .shownWhen(bass_eq_band_shown<0>).declareEnabled(matt_band).enabledByContext(matt_band)
        .hook(frequency_text, kDeclareAndStore),
    float_row(PARAM_NCME_BASS_steepness_left_band1 - 1, "NCBStL%02d", "Steepness left band %d",
              "Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::perBand>)
        .firstK(1).labelBase(0).engineStep(sizeof(float)).shownWhen(bass_eq_band_shown<0>)
        .declareEnabled(band_in_use).enabledByContext(band_in_use).web(90),
    float_row(PARAM_NCME_BASS_steepness_right_band0, "NCBStR%02d", "Steepness right band %d",
              "Slope to {%d}|%%.0f dB/oct", "To {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::perBand, kBands>)
        .lastK(kBands - 2).labelBase(2).engineStep(sizeof(float)).shownWhen(bass_eq_band_shown<1>)
        .declareEnabled(bass_band).enabledByContext(bass_band).web(90),
    float_row(PARAM_NCME_BASS_wavessquaredvalue_band0, "NCBFlV%02d", "Flat band tops value band %d", "Flat tops|%.0f%%")
        .range(0.5, 1).times(100)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::wavessquaredvalue>).fixedLabels()
        .engineStep(sizeof(float)).shownWhen(bass_eq_flat_top_shown).declareEnabled(flat_top_in_use)
        .enabledByContext(flat_top_in_use).hook(copy_item_size<100>, kPasses34),
};
// With N = 3 this family shows three frequencies, left slopes for bands 1 and 2, and right slopes
// for bands 0 and 1, so each pair of neighbours has both of its slopes. The flat top rows come
// last in each band and set the shared copy item to full width in passes 3 and 4.
constexpr RowFamily kBassEqBandsFamily = row_family(kBassEqBands, kBands);

// Order matters here: the matt mode, the band count and the flat tops switch each leave a value in
// the build context, and the families on the later pages read it, so those three rows have to stay
// on the first page above them. Rows without a condition get the Bass EQ's own switch as fallback,
// which is why that switch, its heading and Hear bring their own. The adjustment time is stored in
// thousandths of what is shown: 2500 reads as 2.5 sec.
constexpr SectionRow kBassEqRows[] = {
    page_row(ID_SUBLEVEL_NCME_BASS, "Bass EQ").depth(2).title("Bass EQ").in(kBassEqSection),
    enum_row(PARAM_NCME_BASS_after_mb1, "NCMEAfte", "After multiband", "Location|%s").range(0, 1, 20)
        .options(kBassEqPlaceOptions, 2)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::after_mb1>, FieldWidth::Byte)
        .post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_NCME_BASS_BANDSETTINGS, "Band settings"),
    heading_row(ID_NCME_BASS_SPEEDETC, "Responsiveness"),
    heading_row(ID_NCME_BASS_MAIN, "Main").shownWhen(front_rules::shown_is<PARAM_NCME_BASS_on>),
    switch_row(PARAM_NCME_BASS_on, "NCBEnab", "Enabled", "Enable Bass EQ|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::on>).shownWhen(bass_eq_switch_shown),
    switch_row(PARAM_NCME_BASS_Hear, "NCBHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 27>).post(kPostHear)
        .shownWhen(front_rules::hear_allowed),
    enum_row(PARAM_ncme_bass_mode_kelvor, "NCBMatt", "Matt mode", "Mode|%s").range(0, 1, 20)
        .options(kMattOptions, 2)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::bass_mode>, FieldWidth::Byte)
        .hook(matt_declared, kDeclareAnd34),
    heading_row(ID_NCME_BASS_SPEED, "Response speed"),
    float_row(PARAM_NCME_BASS_ReleaseMultiplier, "NCBRelM", "Adjust time", "Adjustment time|%.1f sec").decimals(-2)
        .range(500, 2500, 25000).curve(2)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::ReleaseMultiplier>)
        .hook(display_scale<0.001f>, kDeclareOnly),
    float_row(PARAM_NCME_BASS_AttackMultiplier, "NCBAttM", "Relative kick time",
              "Acceleration at sudden gain jumps|%c %.1f")
        .decimals(1).range(0.1, 2, 1024).curve(2).ratioSlider()
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::AttackMultiplier>),
    int_row(PARAM_NCME_BASS_rms_size, "NCBRMSS", "RMS size (ms)", "RMS size|%d ms").range(0, 40, 500)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::rms_size>, FieldWidth::Int32)
        .clamp(),
    heading_row(ID_NCME_BASS_ABRUPT, "Loud bands protection"),
    switch_row(PARAM_NCME_BASS_sudden_jump_protection_on, "NCBSJPO", "Abrupt change protection",
               "Reduce boost at sudden jumps (per band) above|%s")
        
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::sudden_jump_protection_on>),
    float_row(PARAM_NCME_BASS_sudden_jump_level_boost, "NCBSJLv", "Abrupt change protection - Reduce effect",
              "Reduce boost at sudden jumps (per band) above|%.1f dB")
        .decimals(1).range(0, 6, 96)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::sudden_jump_level_boost>)
        .shownWhen(bass_eq_jump_shown),
    heading_row(ID_OPEN_NCME_BASS_MISC, "Median display"),
    heading_row(ID_NCME_BASS_SPEECH, "Speech"),
    float_row(PARAM_NCME_BASS_voice_effect_allbands, "NCBEVoic", "Reduce on speech",
              "Reduce Bass EQ for speech by|%.0f %%")
        .times(100).field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::voice_effect_allbands>)
        .shownWhen(bass_eq_voice_shown),
    heading_row(ID_OPEN_NCME_BASS_NOFBANDS, "Bands"),
    enum_row(PARAM_NCME_BASS_Bands, "NCBBands", "Number of bands", "Bands|%s").range(0, 1, 32)
        .options(kBassBandOptions, 4)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::Bands>)
        .storedWhen(bass_eq_count_in_range).hook(bass_bands_declared, kDeclareAnd34),
    heading_row(ID_OPEN_NCME_BASS_FLATNESS, "Flat frequency response"),
    float_row(PARAM_NCME_BASS_flat_frequency_response, "NCBFlat", "Flat frequency response",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100).post(kPostNotInPresets | kPostNotSaved),
    switch_row(PARAM_NCME_BASS_wavessquared, "NCBFlatTp", "Flat band tops", "Flat band tops|%s", "Flat tops|%s")
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::wavessquared>)
        .hook(flat_tops_declared, kDeclareAnd34),
    float_row(PARAM_NCME_BASS_flat_frequency_response_new, "NCBFlaN", "Flat frequency response new",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::flat_frequency_response>)
        .declareEnabled(flat_tops_off).enabledByContext(flat_tops_off).shownWhen(bass_eq_flat_response_shown),
    switch_row(PARAM_NCME_BASS_protect_weird_shapes, "NCBFlatP", "Flat band tops - Protect weird shapes", "Protect|%s",
               "Prot|%s")
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::protect_weird_shapes>)
        .post(kPostNotInPresets | kPostNotSaved).shownWhen(front_rules::on_is<PARAM_NCME_BASS_wavessquared>),
    switch_row(PARAM_NCME_BASS_HIDEMEDIAN, "NCBHiMed", "Hide median", "Show median display|%s", "Hide|%s").flag(true)
        .post(kPostNotInPresets | kPostNotSaved),
    heading_row(ID_NCME_BASS_COMPAT, "Compatibility"),
    switch_row(PARAM_BASSEQ_immediate_attack, "NCBESRIA", "Immediate attack", "Legacy attack|%s").flag(true)
        .field(settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::immediate_attack>).deprecated()
        .hook(switch_loaded_at<false>, kDeclareOnly),
    heading_row(ID_OPEN_NCME_BASS_OVERVIEW, "Overview"),
    row_of(RowClass::Family, -1).family(&kBassEqOverviewFamily),
    // Levels page.
    page_row(ID_SUBLEVEL_NCME_BASS_LEVELS, "Levels").depth(3),
    heading_row(ID_NCME_BASS_LEVELS, "Levels").style(8).webThird(54),
    heading_row(ID_OPEN_NCME_BASS_BANDCONTROLS3, "Levels"),
    heading_row(ID_OPEN_NCME_BASS_BANDCONTROLS, "Band controls"),
    row_of(RowClass::Family, -1).family(&kBassEqLevelsFamily),
    // Sound page.
    page_row(ID_SUBLEVEL_NCME_BASS_SOUND, "Sound").depth(3),
    heading_row(ID_OPEN_NCME_BASS_STRENGTH, "Strength"),
    heading_row(ID_OPEN_NCME_BASS_LIMITS, "Limits"),
    heading_row(ID_OPEN_NCME_BASS_LINKING, "Linking"),
    heading_row(ID_OPEN_NCME_BASS_ITU1770, "Side chain"),
    heading_row(ID_OPEN_NCME_BASS_BANDMIX, "Band mix"),
    // Its column count: 2 at the builder's layout width number (-1), 4 only above 1.
    heading_row(ID_NCME_BASS_SOUND, "Sound").style(4).webThird(54).hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kBassEqSoundFamily),
    // Silence page.
    page_row(ID_SUBLEVEL_NCME_BASS_GATE, "Silence").depth(3),
    heading_row(ID_NCME_BASS_GATE, "Silence").style(6).webThird(54).hook(restyle<6>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kBassEqSilenceFamily),
    // Bands page.
    page_row(ID_SUBLEVEL_NCME_BASS_BANDS, "Bands").depth(3),
    heading_row(ID_NCME_BASS_MAIN_BANDS_DETAILS, "Bands").style(5),
    heading_row(ID_NCME_BASS_MAIN_BANDS_DETAILS2, "Band frequencies"),
    heading_row(ID_NCME_BASS_MAIN_BANDS_DETAILS3, "Band frequencies"),
    heading_row(PARAM_NCME_BASS_slope_left, "Left slope"),
    heading_row(PARAM_NCME_BASS_slope_right, "Right slope"),
    row_of(RowClass::Family, -1).family(&kBassEqBandsFamily),
    heading_row(ID_NCME_BASS_MAIN_BANDS_GRAPH, "Graph").style(4),
    row_of(RowClass::MbBands, ID_NCME_BASS_GRAPH).source(chain_multiband<&ChainBlocks::bassEqMultiband>)
        .post(kPostTrackBypass).declareEnabled(bands_above_one).enabledByContext(bands_above_one).web(400, 450),
};

// ---- Vidodevez Eded ----

const EnumOption kVidodevezPlaceOptions[] = {
    {0, "Before Phase Delay", "Before Auto EQ"},
    {1, "Before AGC", "Before AGC"},
    {2, "After AGC", "Before Multibands"},
    {3, "Before Multibands", "Before Multibands, after Voza Ziri if set to Before Multibands (bad)"},
    {4, "Between Multibands", "Between Multibands"},
    {5, "After Multibands", "After Multibands"}};

// The maximum level of harmonic h (2, 4, ..., 18; hh its two digits): item k = h / 2 - 1 of the
// harmonics loop.

constexpr SectionRow kVidodevezRows[] = {
    page_row(ID_SUBLEVEL_BASSTOLVENK, "Vidodevez Eded").depth(2).title("Vidodevez Eded").in(kVidodevezSection),
    heading_row(ID_OPEN_BASSTOLVENK_GEN, "General").shownWhen(front_rules::shown_is<PARAM_BassTolvenk_Enabled>),
    switch_row(PARAM_BassTolvenk_Enabled, "BMEnable", "Enabled", "Vidodevez Eded|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::enabled>)
        .shownWhen(under_master_shown<kVidodevezGroup>),
    switch_row(PARAM_BassTolvenk_Difference, "BMDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::difference>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_BassTolvenk_Enabled>),
    switch_row(PARAM_BassTolvenk_Hear, "BMHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 15>).post(kPostHear)
        .shownWhen(front_rules::hear_allowed),
    heading_row(ID_BM_PLACE, "Place in chain"),
    enum_row(PARAM_BassTolvenk_place, "BMPlace", "Place in chain", "Location|%s").range(0, 1, 16)
        .options(kVidodevezPlaceOptions, 6)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::place>)
        .post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_BASSTOLVENK_AMP, "Bass amplification"),
    heading_row(ID_BASSTOLVENK_MAIN, "Vidodevez Eded"),
    heading_row(ID_BASSTOLVENK_MAIN_STRENGTH, "Effect"),
    heading_row(ID_BASSTOLVENK_MAIN_INPUT, "Input lowpass filter"),
    heading_row(ID_BASSTOLVENK_MAIN_OUTPUT, "Output bandpass filter"),
    heading_row(ID_BASSTOLVENK_IBFILTER, "Harmonics levels"),
    heading_row(ID_OPEN_BASSTOLVENK_INSANE_SETTINGS, "Unwanted harmonics settings"),
    db_row(PARAM_BASSTOLVENK_multiply_effect, "BMMulE", "Strength", "Effect strength|%+.1f dB").decimals(1)
        .range(0.125, 1, 10)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::multiply_effect>),
    db_row(PARAM_BASSTOLVENK_even_min_amp, "BMMulMiA", "Min amplification", "Minimum amplification|%+.1f dB")
        .decimals(1).range(0.0625, 1, 96)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::even_min_amp>),
    db_row(PARAM_BASSTOLVENK_even_max_amp, "BMMulMaA", "Max amplification", "Maximum amplification|%+.1f dB")
        .decimals(1).range(1, 8, 96)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::even_max_amp>),
    float_row(PARAM_BASSTOLVENK_lowpass_freq, "BMILPF", "Input lowpass frequency", "Frequency|%.0f Hz")
        .range(0, 200, 1000)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::lowpass_freq>),
    float_row(PARAM_BASSTOLVENK_lowpass_slope, "BMILPS", "Input lowpass slope", "Slope|%.1f dB/oct").decimals(1)
        .range(6, 32, 100)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::lowpass_slope>),
    float_row(PARAM_BASSTOLVENK_output_highpass_freq, "BMOHPF", "Output highpass frequency",
              "Highpass frequency|%.0f Hz")
        .range(0, 100, 1000)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_highpass_freq>),
    float_row(PARAM_BASSTOLVENK_output_highpass_slope, "BMOHPS", "Output highpass slope", "Highpass slope|%.1f dB/oct")
        .decimals(1).range(6, 32, 100)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_highpass_slope>),
    float_row(PARAM_BASSTOLVENK_output_lowpass_freq, "BMOLPF", "Output lowpass frequency", "Lowpass frequency|%.0f Hz")
        .range(0, 250, 1000)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_lowpass_freq>),
    float_row(PARAM_BASSTOLVENK_output_lowpass_slope, "BMOLPS", "Output lowpass slope", "Lowpass slope|%.1f dB/oct")
        .decimals(1).range(6, 32, 100)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_lowpass_slope>),
    heading_row(ID_BASSTOLVENK_CLEANUP, "Harmonics filtering"),
    float_row(PARAM_BASSTOLVENK_remove_harmonics, "BMClean", "Remove harmonics", "Cleanup unwanted harmonics|%.0f %%")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::remove_harmonics>)
        .hook(low_special<kNo, 0.0f>, kDeclareOnly),
    float_row(PARAM_BASSTOLVENK_remove_all_harmonics_offset, "BMClOff", "Maximum harmonic global offset",
              "Offset|%.1f dB")
        .decimals(1).range(-12, 12, 64)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::remove_all_harmonics_offset>)
        .shownWhen(cleanup_shown),
    switch_row(PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter, "BMClFilt", "Bypass remove harmonics artifacts",
               "Bypass artifact cleanup filter (for testing only)|%s", "Bypass artifact cleanup filter|%s")
        .style(1)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::bypass_artifact_cleanup_filter>)
        .post(kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled).shownWhen(cleanup_shown),
    heading_row(ID_BASSTOLVENK_CLEANUP_MAXLEVELS, "Harmonics maximum levels").shownWhen(cleanup_shown),
    float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2, "BMCl" "02", "Maximum harmonic x" "2",
              "Maximum level x" "2" "|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 2>)
        .fixedLabels().shownWhen(cleanup_shown),
     float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x4, "BMCl" "04", "Maximum harmonic x" "4",
               "Maximum level x" "4" "|%.1f dB")
         .decimals(1).range(-80, 0, 100)
         .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 4>)
         .fixedLabels().shownWhen(cleanup_shown),
     float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x6, "BMCl" "06", "Maximum harmonic x" "6",
               "Maximum level x" "6" "|%.1f dB")
         .decimals(1).range(-80, 0, 100)
         .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 6>)
         .fixedLabels().shownWhen(cleanup_shown),
     float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x8, "BMCl" "08", "Maximum harmonic x" "8",
               "Maximum level x" "8" "|%.1f dB")
         .decimals(1).range(-80, 0, 100)
         .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 8>)
         .fixedLabels().shownWhen(cleanup_shown),
    float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x10, "BMCl" "10", "Maximum harmonic x" "10",
              "Maximum level x" "10" "|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 10>)
        .fixedLabels().shownWhen(cleanup_shown),
     float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x12, "BMCl" "12", "Maximum harmonic x" "12",
               "Maximum level x" "12" "|%.1f dB")
         .decimals(1).range(-80, 0, 100)
         .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 12>)
         .fixedLabels().shownWhen(cleanup_shown),
     float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x14, "BMCl" "14", "Maximum harmonic x" "14",
               "Maximum level x" "14" "|%.1f dB")
         .decimals(1).range(-80, 0, 100)
         .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 14>)
         .fixedLabels().shownWhen(cleanup_shown),
     float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x16, "BMCl" "16", "Maximum harmonic x" "16",
               "Maximum level x" "16" "|%.1f dB")
         .decimals(1).range(-80, 0, 100)
         .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 16>)
         .fixedLabels().shownWhen(cleanup_shown),
    float_row(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x18, "BMCl" "18", "Maximum harmonic x" "18",
              "Maximum level x" "18" "|%.1f dB")
        .decimals(1).range(-80, 0, 100)
        .field(settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 18>)
        .fixedLabels().shownWhen(cleanup_shown),
};

// ---- Voza Ziri ----

const EnumOption kVozaPlaceOptions[] = {{0, "Before Multibands", "Before Multibands"},
                                        {1, "Between Multibands", "Between Multibands"},
                                        {2, "After Multibands", "After Multibands"}};

// One band of Voza Ziri: its switch, Difference, strength and shape (band 2 differs in its
// advanced heading and the upper slope's maximum).

// The Sub Bass Boost compressor's fields: its band record and its own record.

constexpr SectionRow kVozaZiriRows[] = {
    page_row(ID_SUBLEVEL_BIYF, "Voza Ziri").depth(2).title("Voza Ziri").in(kVozaZiriSection),
    heading_row(ID_ALLBASSHIGHS_MAIN4, "Bass & Highs").shownWhen(front_rules::shown_always),
    heading_row(ID_BIYF_MAIN, "General").shownWhen(front_rules::shown_is<PARAM_biyf_on>),
    switch_row(PARAM_biyf_on, "BiyfOn12", "Enabled", "Voza Ziri|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::on>)
        .shownWhen(voza_shown),
    switch_row(PARAM_biyf_hear, "BiyfHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 30>).post(kPostHear)
        .shownWhen(front_rules::hear_allowed),
    heading_row(ID_BIYF_PLACE, "Place in chain"),
    enum_row(PARAM_biyf_before_mb, "BiyfBefM", "Before Multibands", "Location|%s").range(0, 1, 16)
        .options(kVozaPlaceOptions, 3)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::location>)
        .post(kPostEnabledFollowsShown),
    heading_row(ID_BIYF_HPF, "Filter input"),
    float_row(PARAM_biyf_relative_non_phase_linear_hpf_frequency, "BiyfHPF",
              "Non-phase linear relative highpass filter frequency", "Relative highpass filter frequency|%.0f%%",
              "Relative HPF frequency|%.0f%%", "Rel HPF freq|%.0f%%")
        .range(0, 1, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::relative_hpf_frequency>)
        .shownWhen(voza_filter_shown),
    heading_row(ID_BIYF_HPF_COMPATIBILITY, "Compatibility"),
    switch_row(PARAM_biyf_compatibility_legacy_incoming_copy, "BiyfLega", "Legacy incoming_copy",
               "Legacy level calculation (bad!)|%s", "Legacy (bad!)|%s")
        
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::legacy_incoming_copy>)
        .deprecated().hook(switch_loaded_at<true>, kDeclareOnly),
    heading_row(ID_biyf_SPEECH, "Speech"),
    float_row(PARAM_BIYF_voice_effect, "BiyfVoic", "Reduce on speech", "Reduce Voza Ziri for speech by|%.0f %%")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::voice_effect>)
        .shownWhen(p_on_both<PARAM_biyf_on, PARAM_VoiceDetection_On>),
    heading_row(ID_OPEN_BIYF_1, "Voza Ziri 1"),
    heading_row(ID_OPEN_BIYF_2, "Voza Ziri 2"),
    heading_row(ID_OPEN_BIYF_BANDS, "Voza Ziri bands"),
    heading_row(ID_OPEN_BIYF_BANDS_MAIN, "Main"),
    heading_row(ID_OPEN_BIYF_INSANE_SETTINGS, "More Voza Ziri settings"),
    heading_row(ID_BIYF1_MAIN, "Band " "1").shownWhen(front_rules::shown_is<PARAM_biyf1_on>),
     switch_row(PARAM_biyf1_on, "BiyfOn", "Enabled " "1", "Band " "1" "|%s", "1" "|%s").style(1)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::on>)
        .shownWhen(front_rules::on_is<PARAM_biyf_on>),
     switch_row(PARAM_biyf1_diff, "Biyf" "Diff", "Difference " "1", "Difference|%s")
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::diff>)
         .post(kPostNotSaved).shownWhen(front_rules::on_with_hear<PARAM_biyf1_on>),
     float_row(PARAM_biyf1_volume, "Biyf" "Vol", "Volume " "1", "Strength|%.1f").decimals(1).range(0, 4, 32)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::volume>)
         .hook(quick_scaled<PARAM_QUICK_BIYF>, kDeclareAnd34).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
     heading_row(ID_BIYF1_INTERNAL, "Advanced").shownWhen(front_rules::on_is<PARAM_biyf_on>),
     float_row(PARAM_biyf1_lowpass_freq, "Biyf" "LPF", "Peak frequency " "1", "Peak frequency|%.0f Hz")
         .range(20, 150, 24000)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::lowpass_freq>)
        .shownWhen(front_rules::on_is<PARAM_biyf1_on>),
     float_row(PARAM_biyf1_lpf_pre_filter, "Biyf" "LPPF", "Look at frequencies upto " "1",
               "Look at frequencies up to|%.1f Hz")
         .decimals(1).range(1, 10, 128)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::lpf_pre_filter>)
         .hook(scaled_by<PARAM_biyf1_lowpass_freq>, kDeclareAnd34).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
     float_row(PARAM_biyf1_drop_per_oct, "Biyf" "LPDP", "Upper slope per octave " "1", "Upper slope|%.1f dB/oct")
         .decimals(1).range(12, 64, 256)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::drop_per_oct>)
        .shownWhen(front_rules::on_is<PARAM_biyf1_on>),
     float_row(PARAM_biyf1_drop_steepness, "Biyf" "DStp", "Downward drop steepness " "1",
               "Drop steepness (relative to 300%%/oct)|%.0f%%", "Drop steepness|%.0f%%")
         .range(0, 5, 100).times(100)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::drop_steepness>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
     float_row(PARAM_biyf1_prering_clip_level, "Biyf" "PCL", "Pre-ringing filter level " "1",
               "Pre-ringing filter level|%.0f%%", "Pre-ringing|%.0f%%")
         .range(0, 1, 8).times(100)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::prering_clip_level>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
     float_row(PARAM_biyf1_voice_start_freq, "Biyf" "VSF", "Voice start freq " "1", "Assume voices are above|%.0f Hz",
               "Voices are above|%.0f Hz", "Voices above|%.0f Hz")
         .range(50, 300, 24000)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::voice_start_freq>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
     float_row(PARAM_biyf1_lows_vs_voice_multiplier, "Biyf" "LVM", "Allow voice rumble " "1",
               "Allowed voice rumble|x%.1f", "Voices rumble|x%.1f")
         .decimals(1).range(0, 5, 128)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::lows_vs_voice_multiplier>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf1_on>),
    heading_row(ID_BIYF2_MAIN, "Band " "2").shownWhen(front_rules::shown_is<PARAM_biyf2_on>),
     switch_row(PARAM_biyf2_on, "Biy2On", "Enabled " "2", "Band " "2" "|%s", "2" "|%s").style(1)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::on>)
        .shownWhen(front_rules::on_is<PARAM_biyf_on>),
     switch_row(PARAM_biyf2_diff, "Biy2" "Diff", "Difference " "2", "Difference|%s")
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::diff>)
         .post(kPostNotSaved).shownWhen(front_rules::on_with_hear<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_volume, "Biy2" "Vol", "Volume " "2", "Strength|%.1f").decimals(1).range(0, 4, 32)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::volume>)
         .hook(quick_scaled<PARAM_QUICK_BIYF>, kDeclareAnd34).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     heading_row(ID_BIYF2_INTERNAL, "Advanced band controls").shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_lowpass_freq, "Biy2" "LPF", "Peak frequency " "2", "Peak frequency|%.0f Hz")
         .range(20, 150, 24000)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::lowpass_freq>)
        .shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_lpf_pre_filter, "Biy2" "LPPF", "Look at frequencies upto " "2",
               "Look at frequencies up to|%.1f Hz")
         .decimals(1).range(1, 10, 128)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::lpf_pre_filter>)
         .hook(scaled_by<PARAM_biyf2_lowpass_freq>, kDeclareAnd34).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_drop_per_oct, "Biy2" "LPDP", "Upper slope per octave " "2", "Upper slope|%.1f dB/oct")
         .decimals(1).range(12, 96, 256)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::drop_per_oct>)
        .shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_drop_steepness, "Biy2" "DStp", "Downward drop steepness " "2",
               "Drop steepness (relative to 300%%/oct)|%.0f%%", "Drop steepness|%.0f%%")
         .range(0, 5, 100).times(100)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::drop_steepness>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_prering_clip_level, "Biy2" "PCL", "Pre-ringing filter level " "2",
               "Pre-ringing filter level|%.0f%%", "Pre-ringing|%.0f%%")
         .range(0, 1, 8).times(100)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::prering_clip_level>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_voice_start_freq, "Biy2" "VSF", "Voice start freq " "2", "Assume voices are above|%.0f Hz",
               "Voices are above|%.0f Hz", "Voices above|%.0f Hz")
         .range(50, 300, 24000)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::voice_start_freq>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
     float_row(PARAM_biyf2_lows_vs_voice_multiplier, "Biy2" "LVM", "Allow voice rumble " "2",
               "Allowed voice rumble|x%.1f", "Voices rumble|x%.1f")
         .decimals(1).range(0, 5, 128)
         .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::lows_vs_voice_multiplier>)
         .web(50).shownWhen(front_rules::on_is<PARAM_biyf2_on>),
    // Sub Bass Boost.
    heading_row(ID_BIYF_EQ_MAIN2, "Sub Bass Boost"),
    page_row(ID_SUBLEVEL_BIYF_EQ, "Sub Bass Boost").depth(3),
    item_row(RowClass::Peq, PARAM_biyf_equalizer_peq, "BEqPeq", "PEQ", "PEQ|")
        .source(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizer, &EqualizerSettings::peq>)
        .post(kPostTrackBypass).shownWhen(kSubBassOn),
    heading_row(ID_BIYF_EQ_MAIN, "Equalizer").style(4).shownWhen(kSubBassOn),
    switch_row(PARAM_biyf_equalizer_on, "BEqOn", "Sub Bass Boost Enabled", "Sub Bass Boost|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizer, &EqualizerSettings::on>)
        .shownWhen(sub_bass_shown),
    enum_row(PARAM_BIYF_EQ_PEQ_on, "BEqPOn", "Use parametric equalizer", "Parametric EQ|%s").range(0, 1, 10)
        .options(kParametricOptions, 2).field(sub_bass_bands_record::field<&PeqSettings::mode>)
        .published(sub_bass_published).hook(sub_bass_parametric_declared, kDeclareAnd34).shownWhen(kSubBassOn),
    switch_row(PARAM_biyf_equalizer_diff, "BiDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizer, &EqualizerSettings::difference>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_biyf_equalizer_on>),
    switch_row(PARAM_biyf_equalizer_hear, "BEqHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 32>).post(kPostHear)
        .hook(copy_item_size<400, 400>, kPasses34).shownWhen(front_rules::on_with_hear<PARAM_biyf_on>),
    heading_row(ID_BIYF_EQ_PEQ, "Parametric equalizer").style(2).hook(sub_bass_parametric_enabled, kDeclareAnd34)
        .shownWhen(sub_bass_parametric_shown),
    float_row(PARAM_BIYF_EQ_PEQ_Frequency_0, "BStPFrq1", "Parametric equalizer frequency 1", "Frequency|%.0f Hz")
        .decimals(-1).range(10, 1000, 100000).curve(2).field(sub_bass_bands_record::field<&PeqSettings::frequencies>)
        .published(sub_bass_published).hook(sub_bass_parametric_enabled, kDeclareAnd34)
        .shownWhen(sub_bass_parametric_shown),
    float_row(PARAM_BIYF_EQ_PEQ_Q_0, "BStPQ1", "Parametric equalizer Q 1", "Q|%.2f").decimals(2).range(1, 12, 100)
        .curve(2).field(sub_bass_bands_record::field<&PeqSettings::q>).published(sub_bass_published)
        .hook(sub_bass_parametric_enabled, kDeclareAnd34).shownWhen(sub_bass_parametric_shown),
    heading_row(ID_BIYF_EQ_COMPRESSOR_OUTPUT, "Effect").style(2).shownWhen(kSubBassOn),
    db_row(PARAM_biyf_biyfEqualizer_effectStrength, "BeqStre", "Compressor Effect strength",
           "Effect strength|%.1f dB (%.0f %%)")
        .decimals(1).range(1, 4, 32).times(100)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizerStrength>)
        .hook(quick_scaled<PARAM_QUICK_BIYF>, kDeclareAnd34).shownWhen(kSubBassOn),
    row_of(RowClass::DisplayTwo, ID_BIYF_CompressorEffect)
        .second([](Common& c) -> void* { return meter_record<kSubBassEffectMeter, true>(c, 0); })
        .meter(0, 0, 0, -1, -1).meterMode(1).peakMode(1 != 0).color(12).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kSubBassEffectMeter, false>(c, 0); })
        .post(kPostTrackBypass).shownWhen(kSubBassOn),
    float_row(PARAM_biyf_biyfEqualizer_reduction, "BEqDrop", "Minimum remaining level",
              "Reduce boost for already loud bass|%.0f %%", "Not if loud|%.0f %%")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizerReduction>)
        .hook(both_specials<kOff, 0.0f, kMax, 1.0f>, kDeclareOnly).shownWhen(kSubBassOn),
    heading_row(ID_BIYF_EQ_COMPRESSOR2, "Loudness detection").style(2).shownWhen(kSubBassOn),
    db_row(PARAM_biyf_Singleband_threshold, "BICThre", "Threshold", "Threshold|%.1f dB").decimals(1)
        .range(1024, 65536, 524288).curve(5).ref(32768)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::threshold>)
        .shownWhen(kSubBassOn),
    db_row(PARAM_biyf_Singleband_clip, "BICLim", "Limit level", "Limiter|%+.1f dB").decimals(1)
        .range(4096, 262144, 33554432).curve(5).ref(32768)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::clip>)
        .hook(high_special<kOff, 2050000.0f>, kDeclareOnly).shownWhen(kSubBassOn),
    float_row(PARAM_biyf_Singleband_downspeed, "BICDwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .decimals(0x12000000 - 1).range(0.5, 5000, 10000).curve(3)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::downspeed>)
        .hook(display_scale<0.25f>, kDeclareOnly).shownWhen(kSubBassOn),
    float_row(PARAM_biyf_Singleband_upspeed, "BICUps", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .decimals(0x12000000 - 1).range(0.3125, 5000, 1000000).curve(8)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::upspeed>)
        .hook(display_scale<0.4f>, kDeclareOnly).shownWhen(kSubBassOn),
    rev_row(PARAM_biyf_Singleband_ratio, "BICRat", "Ratio", "Ratio|%.1f$ : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::ratio>)
        .hook(high_special<kInfinite, 1000.0f>, kDeclareOnly).shownWhen(kSubBassOn),
    switch_row(PARAM_biyf_Singleband_itu1770_bass, "BIC1770", "ITU-BS.1770 Bass", "ITU-BS.1770|%s")
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::itu1770_bass>)
        .hook(switch_loaded_at<false>, kDeclareOnly).shownWhen(kSubBassOn),
    float_row(PARAM_biyf_Singleband_release_hold, "BICRHold", "Release hold speed", "Release hold|%.0f ms")
        .range(0, 2500)
        .field(settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressor, &Compressor2Settings::release_hold>)
        .hook(low_special<kOff, 0.0f>, kDeclareOnly).shownWhen(kSubBassOn),
    row_of(RowClass::DisplayTwo, ID_BIYF_Singleband_OutBar)
        .second([](Common& c) -> void* { return meter_record<kSubBassMeter, true>(c, 0); }).meter(1, -24, 0, 6, 1)
        .peakMode(0 != 0).color(19).shortText("").extra(4)
        .source([](Common& c) -> void* { return meter_record<kSubBassMeter, false>(c, 0); }).post(kPostTrackBypass)
        .hook(sub_bass_change_report, kPasses34).shownWhen(kSubBassOn),
};

// ---- Vudadororeza and the bass exciter ----

const EnumOption kBoostPlaceOptions[] = {{1, "Between Multibands", "Between Multibands"},
                                         {2, "After Multibands", "After Multibands"}};
// The stored number is a divisor: the percentage in the text is 100 divided by it, giving 100, 50,
// 33 and 25 for 1 to 4. The values start at 1, so a stored number is not the same as a position in
// this list.
const EnumOption kExciterQualityOptions[] = {
    {1, "High", "High (100%)"}, {2, "Medium", "Medium (50%)"}, {3, "Low", "Low (33%)"},
    {4, "Very low", "Very low (25%)"}};

// A setting of the current Vudadororeza (enabled while the legacy mode is off) and of the legacy
// bass boost (enabled while it is on).

// The exciter's harmonic h (2 or 3): heading, volume, three excitation points with their
// multipliers, the end frequency and the phase. In the generator's record the levels and the
// breakpoints interleave the two harmonics (k = h - 2).

constexpr SectionRow kVudadororezaRows[] = {
    page_row(ID_SUBLEVEL_BASSBOOST, "Vudadororeza").depth(2).title("Vudadororeza").deprecated()
        .hook(bass_boost_page_marked, kPasses34).in(kBassBoostSection),
    heading_row(ID_ALLBASSHIGHS_MAIN3, "Bass & Highs").shownWhen(front_rules::shown_always),
    heading_row(ID_OPEN_BB_GEN, "General").shownWhen(front_rules::shown_is<PARAM_BassBoost_Enabled>),
    switch_row(PARAM_BassBoost_Enabled, "BbEnable", "Enabled", "Veze Vode|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::enabled>)
        .shownWhen(under_master_shown<kBoostGroup>),
    switch_row(PARAM_BassBoost_Difference, "BbDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::difference>)
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_BassBoost_Enabled>),
    switch_row(PARAM_BassBoost_Hear, "BbHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 46>).post(kPostHear)
        .shownWhen(front_rules::hear_allowed),
    heading_row(ID_OPEN_BB_PLACE, "Place in chain").shownWhen(kBoostOn),
    enum_row(PARAM_bassboost_before_mb, "BbBefM", "Location", "Location|%s").range(0, 1, 16)
        .options(kBoostPlaceOptions, 2)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::location>)
        .post(kPostEnabledFollowsShown).shownWhen(kBoostOn),
    heading_row(ID_OPEN_VUDADOROREZA_BETWEEN_MBS, "BS").hook(boost_place_heading<1>, kDeclareAnd34)
        .shownWhen(front_rules::shown_always),
    heading_row(ID_OPEN_VUDADOROREZA_AFTER_MBS, "BS").hook(boost_place_heading<2>, kDeclareAnd34)
        .shownWhen(front_rules::shown_always),
    heading_row(ID_BASS_BOOST_LEGACY, "Compatibility").shownWhen(kBoostOn),
    switch_row(PARAM_VUDADOROREZA_on, "TardEnab", "Legacy Bass Boost mode", "Use legacy mode (Bass Boost)|%s")
        .field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::on>)
        .hook(switch_loaded_at<true>, kDeclareOnly).shownWhen(kBoostOn),
    heading_row(ID_OPEN_BB_AMP, "Bass amplification").shownWhen(kBoostOn),
    heading_row(ID_NCME_VUDADOROREZA_MAIN, "Effect").in(kVudadororezaSection).shownWhen(kBoostOn),
    heading_row(ID_VUDADOROREZA_FREQUENCIES, "Frequency ranges").shownWhen(kBoostOn),
    db_row(PARAM_VUDADOROREZA_multiply_effect, "BASTMulE", "Strength", "Strength|%+.2f dB").decimals(2)
        .range(0.0625, 1, 10)
        .field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::multiply_effect>)
        .hook(legacy_mode_enabled<false>, kDeclareAnd34).shownWhen(vudadororeza_current_shown),
    float_row(PARAM_VUDADOROREZA_headroom, "TardHead", "Headroom", "Softness|%.0f %%").range(0.4, 10, 100)
        .times(100).field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::headroom>)
        .hook(legacy_mode_enabled<false>, kDeclareAnd34).shownWhen(vudadororeza_current_shown),
    float_row(PARAM_VUDADOROREZA_lookahead, "TardLook", "Lookahead", "Lookahead|%.1f ms").decimals(1)
        .range(0, 50, 1000)
        .field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::lookahead>)
        .hook(legacy_mode_enabled<false>, kDeclareAnd34).shownWhen(vudadororeza_current_shown),
    float_row(PARAM_VUDADOROREZA_lowpass_freq, "TardILPF", "Input lowpass frequency", "Input lowpass frequency|%.0f Hz")
        .range(0, 200, 1000)
        .field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::lowpass_freq>)
        .hook(legacy_mode_enabled<false>, kDeclareAnd34).shownWhen(vudadororeza_current_shown),
    float_row(PARAM_VUDADOROREZA_lowpass_slope, "TardILPS", "Input lowpass slope", "Input lowpass slope|%.1f dB/oct")
        .decimals(1).range(6, 64, 100)
        .field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::lowpass_slope>)
        .hook(legacy_mode_enabled<false>, kDeclareAnd34).shownWhen(vudadororeza_current_shown),
    float_row(PARAM_VUDADOROREZA_output_lowpass_freq, "TardOLPF", "Output lowpass frequency",
              "Output lowpass frequency|%.0f Hz")
        .range(0, 250, 1000)
        .field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::output_lowpass_freq>)
        .hook(legacy_mode_enabled<false>, kDeclareAnd34).shownWhen(vudadororeza_current_shown),
    float_row(PARAM_VUDADOROREZA_output_lowpass_slope, "TardOLPS", "Output lowpass slope",
              "Output lowpass slope|%.1f dB/oct")
        .decimals(1).range(6, 64, 100)
        .field(settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::output_lowpass_slope>)
        .hook(legacy_mode_enabled<false>, kDeclareAnd34).shownWhen(vudadororeza_current_shown),
    heading_row(ID_OPEN_BB_STRENGTH, "Strength").hook(legacy_mode_enabled<true>, kDeclareAnd34)
        .in(kBassBoostSection).shownWhen(bass_boost_legacy_shown),
    db_row(PARAM_BassBoost_Drive, "BbDrive", "Drive", "Drive (higher -> lower output)|%.1f dB (%3.f%%)",
           "Drive|%.1f dB (%3.f%%)")
        .decimals(1).range(0, 16, 100).times(100)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::drive>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    float_row(PARAM_BassBoost_Strength2, "BbStren", "Strength", "Strength|%.0f %%").range(0, 3, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::strength>)
        .hook(legacy_strength_declared<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    heading_row(ID_OPEN_BB_FREQS, "Frequencies").hook(legacy_mode_enabled<true>, kDeclareAnd34)
        .shownWhen(bass_boost_legacy_shown),
    float_row(PARAM_BassBoost_Freq1, "BbFrq1", "Start lowpass frequency of input filter",
              "Maximum boost from 0 up to|%4.f Hz")
        .range(0, 1000, 44100)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::input_start>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    float_row(PARAM_BassBoost_Freq2, "BbFrq2", "End lowpass frequency of input filter",
              "Then dropping to no boost at|%4.f Hz")
        .range(0, 1000, 44100)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::input_end>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    float_row(PARAM_BassBoost_HarmonicsFreq1, "BbHFrq1", "Start lowpass frequency of output filter",
              "Allow harmonics from 0 up to|%4.f Hz")
        .range(0, 1000, 44100)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::harmonics_start>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    float_row(PARAM_BassBoost_HarmonicsFreq2, "BbHFrq2", "End lowpass frequency of output filter",
              "Then drop to no harmonics at|%4.f Hz")
        .range(0, 1000, 44100)
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::harmonics_end>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    heading_row(ID_OPEN_BB_BEHAVIOR, "Behavior").hook(legacy_mode_enabled<true>, kDeclareAnd34)
        .shownWhen(bass_boost_legacy_shown),
    switch_row(PARAM_BassBoost_ClipLevelIsRelative, "BbClpRel", "Clip level is relative to estimated maximum level",
               "Relative to automatically detected peak level|%s", "Relative|%s")
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::clip_relative>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    float_row(PARAM_BassBoost_ClipLevel, "BbClp", "Clip level", "Maximum bass peak level|%3.f%%").range(0, 2.5, 10)
        .times(100).field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::clip_factor>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    switch_row(PARAM_BassBoost_PreserveLouderPeaks, "BbPreLou", "Preserve louder peaks",
               "Preserve louder peaks if needed to preserve bass volume|%s", "Preserve louder|%s")
        
        .field(settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::preserve_louder_peaks>)
        .hook(legacy_mode_enabled<true>, kDeclareAnd34).shownWhen(bass_boost_legacy_shown),
    // The bass exciter.
    page_row(ID_SUBLEVEL_BE, "Bass Exciter").depth(2).title("Bass Exciter").in(kBassExciterSection),
    heading_row(ID_BE_MAIN, "Effect"),
    switch_row(PARAM_BE_on, "BEOn", "Bass Exciter On", "Bass Exciter|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::on>)
        .shownWhen(bass_exciter_shown),
    switch_row(PARAM_BE_diff, "BEDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::difference, &decltype(AudioSubchainSettings::difference)::bassExciter>)
        .post(kPostEnabledFollowsShown).web(50).shownWhen(front_rules::on_with_hear<PARAM_BE_on>),
    switch_row(PARAM_BE_hear, "BEHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 55>).post(kPostHear)
        .web(50).shownWhen(front_rules::hear_allowed),
    float_row(PARAM_BE_volume, "BEVol", "Effect strength", "Effect strength|%.0f%%", "Strength|%.0f%%")
        .range(0, 1, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::volume>),
    switch_row(PARAM_exciter_swap_channels, "BEXSwp", "Swap channels", "Swap channels|%s")
        .field(settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::exciter_swap_channels>),
    enum_row(PARAM_exciter_extreme_quality, "BEXXQ", "Extreme quality", "Quality|%s").range(0, 1, 16)
        .options(kExciterQualityOptions, 4)
        .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::quality>),
    float_row(PARAM_BE_start_at_freq_2, "BEEF", "Maximum working above", "Generate bass above|%.0f Hz")
        .range(0, 1000, 48000)
        .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::start_at_freq_2>),
    float_row(PARAM_BE_start_at_freq_1, "BESF", "Slope up to", "Slope up to|%.0f Hz").range(0, 1000, 48000)
        .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::start_at_freq_1>),
    heading_row(ID_OPEN_BE_SPEECH, "Speech detection"),
    float_row(PARAM_BE_voice_effect, "BEVoic", "Reduce on speech", "Reduce Bass Exciter for speech by|%.0f %%")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::voice_effect>)
        .shownWhen(p_on_both<PARAM_BE_on, PARAM_VoiceDetection_On>),
    heading_row(ID_OPEN_BE_INSANE_SETTINGS, "Advanced settings"),
    heading_row(ID_BE_MAIN_EXCITER_2, "2nd Harmonic"),
     db_row(PARAM_exciter_volume_2, "BEyXV" "2", "Volume " "2", "Volume|%+.1f dB (%.0f%%)").decimals(1)
         .range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_shape_weights>)
         .hook(harmonic_volume_declared, kDeclareAnd34),
     float_row(PARAM_exciter_original_start_freq_2, "BEyXOSF" "2", "Original excited start frequency " "2",
               "Up to|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 8 + 0>)
         .web(50),
     db_row(PARAM_exciter_original_mul_start_2, "BEyXOSM" "2", "Original excited start multiplier " "2",
            "Effect strength|%+.1f dB (%.0f%%)")
         .decimals(1).range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 0 + 0>)
         .web(50).hook(harmonic_multiplier_declared<PARAM_exciter_volume_2>, kDeclareAnd34),
     float_row(PARAM_exciter_original_mid1_freq_2, "BEyXO1F" "2", "Original excited mix1 frequency " "2",
               "Above|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 10 + 0>)
         .web(50),
     db_row(PARAM_exciter_original_mul_mid1_2, "BEyXO1M" "2", "Original excited mix1 multiplier " "2",
            "Effect strength|%+.1f dB (%.0f%%)")
         .decimals(1).range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 2 + 0>)
         .web(50).hook(harmonic_multiplier_declared<PARAM_exciter_volume_2>, kDeclareAnd34),
     float_row(PARAM_exciter_original_mid2_freq_2, "BEyXO2F" "2", "Original excited mix2 frequency " "2",
               "Above|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 12 + 0>)
         .web(50),
     db_row(PARAM_exciter_original_mul_mid2_2, "BEyXO2M" "2", "Original excited mix2 multiplier " "2",
            "Effect strength|%+.1f dB (%.0f%%)")
         .decimals(1).range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 4 + 0>)
         .web(50).hook(harmonic_multiplier_declared<PARAM_exciter_volume_2>, kDeclareAnd34),
     float_row(PARAM_exciter_original_end_freq_2, "BEyXOEF" "2", "Original excited end frequency " "2",
               "Stop at|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_limits>).web(50),
     float_row(PARAM_exciter_invert_phase_2, "bEyXInv" "2", "Invert phase " "2", "Phase shift|%+4.f deg")
         .range(-1, 1, 2).times(180)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::octave_phase>),
    heading_row(ID_BE_MAIN_EXCITER_3, "3rd Harmonic"),
     db_row(PARAM_exciter_volume_3, "BEyXV" "3", "Volume " "3", "Volume|%+.1f dB (%.0f%%)").decimals(1)
         .range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_shape_weights, 1>)
         .hook(harmonic_volume_declared, kDeclareAnd34),
     float_row(PARAM_exciter_original_start_freq_3, "BEyXOSF" "3", "Original excited start frequency " "3",
               "Up to|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 8 + 1>)
         .web(50),
     db_row(PARAM_exciter_original_mul_start_3, "BEyXOSM" "3", "Original excited start multiplier " "3",
            "Effect strength|%+.1f dB (%.0f%%)")
         .decimals(1).range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 0 + 1>)
         .web(50).hook(harmonic_multiplier_declared<PARAM_exciter_volume_3>, kDeclareAnd34),
     float_row(PARAM_exciter_original_mid1_freq_3, "BEyXO1F" "3", "Original excited mix1 frequency " "3",
               "Above|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 10 + 1>)
         .web(50),
     db_row(PARAM_exciter_original_mul_mid1_3, "BEyXO1M" "3", "Original excited mix1 multiplier " "3",
            "Effect strength|%+.1f dB (%.0f%%)")
         .decimals(1).range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 2 + 1>)
         .web(50).hook(harmonic_multiplier_declared<PARAM_exciter_volume_3>, kDeclareAnd34),
     float_row(PARAM_exciter_original_mid2_freq_3, "BEyXO2F" "3", "Original excited mix2 frequency " "3",
               "Above|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 12 + 1>)
         .web(50),
     db_row(PARAM_exciter_original_mul_mid2_3, "BEyXO2M" "3", "Original excited mix2 multiplier " "3",
            "Effect strength|%+.1f dB (%.0f%%)")
         .decimals(1).range(0, 1, 10).times(100)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_curve, 4 + 1>)
         .web(50).hook(harmonic_multiplier_declared<PARAM_exciter_volume_3>, kDeclareAnd34),
     float_row(PARAM_exciter_original_end_freq_3, "BEyXOEF" "3", "Original excited end frequency " "3",
               "Stop at|%.0f Hz")
         .decimals(0x12000000).range(0, 10000, 96000).curve(2.5)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::bass_limits, 1>)
         .web(50),
     float_row(PARAM_exciter_invert_phase_3, "bEyXInv" "3", "Invert phase " "3", "Phase shift|%+4.f deg")
         .range(-1, 1, 2).times(180)
         .field(settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::third_phase>),
};
// ---- the rows as the passes walk them: a row without a shown condition takes its page's ----
const auto kOverviewRowsWalked = with_shown_fallback(kOverviewRows, front_rules::shown_always);

// The Bass EQ's page: E for the rows without their own (its families carry their own).
const auto kBassEqRowsWalked = with_shown_fallback(kBassEqRows, bass_eq_shown);
// Supplies the block's switch as the condition for the place, strength and filter rows. The switch
// itself brings under_master_shown, because with this fallback it would hide itself when turned
// off. The clean-up rows bring cleanup_shown, which already covers the block's switch. Each
// maximum level is indexed by its harmonic's own number, so harmonic 6 uses place 6 of the array
// and not its position in the list.
const auto kVidodevezRowsWalked = with_shown_fallback(kVidodevezRows, front_rules::on_is<PARAM_BassTolvenk_Enabled>);
// Voza Ziri's switch is the fallback for its place, input filter and compatibility rows. The
// settings of each band name that band's switch instead, and those of the Sub Bass Boost name the
// boost's, both of which depend on Voza Ziri in turn. In the boost's compressor the times are
// shown scaled: a stored attack of 5000 reads as 1250 ms and a stored release of 5000 as 2000 ms.
const auto kVozaZiriRowsWalked = with_shown_fallback(kVozaZiriRows, front_rules::on_is<PARAM_biyf_on>);
// The fallback is the bass exciter's switch although the table begins with the Vudadororeza page:
// the headings and settings there all bring conditions of their own, so a new row on that page
// must too, or it would follow the exciter. In the exciter's bass_curve the multipliers start at
// 0, 2 and 4 and the frequencies at 8, 10 and 12, plus 1 for the third harmonic, whose first
// middle frequency is thus at 11. The phase is stored from -1 to 1, so 0.5 reads as 90 degrees.
const auto kVudadororezaRowsWalked = with_shown_fallback(kVudadororezaRows, front_rules::on_is<PARAM_BE_on>);

// The spans point at the plain tables and not at the walked copies, because the copies are only
// const and cannot be used in a check at compile time. The copies differ just by the added
// conditions.
constexpr RowSpan kBassSpans[] = {row_span(kOverviewRows), row_span(kBassEqRows), row_span(kVidodevezRows),
    row_span(kVozaZiriRows), row_span(kVudadororezaRows)};
// A table with inconsistent rows stops the build here instead of failing while the program runs. A
// new table is checked only once it is added to the spans above.
static_assert(section_rows_sound(kBassSpans));
}  // namespace

// The five tables are built from the walked copies, so the passes always find a shown condition on
// each row. Objects in one source file are initialised in the order they are written, so the
// walked copies have to stay above these lines. The text names the table and is separate from the
// page title.
const SectionTable kBassOverviewTable = section_table("bass effects overview", kOverviewRowsWalked);
// Includes the levels, sound, silence and bands pages as well as the main one, since all of them
// are rows of the same array.
const SectionTable kBassEqTable = section_table("bass EQ", kBassEqRowsWalked);
// Its switch depends on the master switch, which is in the overview table; that table comes
// earlier in the list below, so the master's state from the same run is used.
const SectionTable kVidodevezTable = section_table("Vidodevez Eded", kVidodevezRowsWalked);
// Carries the Sub Bass Boost along with Voza Ziri, whose switch must be handled before the boost's
// rows ask for it.
const SectionTable kVozaZiriTable = section_table("Voza Ziri", kVozaZiriRowsWalked);
// One table for two independent blocks: the legacy choice concerns only the first, and the master
// switch does not govern the second.
const SectionTable kVudadororezaTable = section_table("Vudadororeza and bass exciter", kVudadororezaRowsWalked);
// The order is the order of the pages, with the overview first because the other blocks' switches
// read its master switch. It also means the overview's headings and meters, which ask for switches
// in the later tables, see those as the previous run left them. The size is written out, so a
// sixth table needs a larger number as well, and removing an entry without lowering it would leave
// a null pointer at the end.
const SectionTable* const kBassEffectsTables[5] = {&kBassOverviewTable, &kBassEqTable, &kVidodevezTable,
                                                   &kVozaZiriTable, &kVudadororezaTable};
