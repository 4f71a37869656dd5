// The root's own items, declared after the all-settings end marker and so in no save scope: the
// preset buttons and web links, the meter bar with its scopes and per-block headings, the
// update-notification switch, and the warnings, questions and messages the program raises by
// identifier.
#include "settings/declarations/root_rows.h"

#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"

#include <array>
#include <iterator>
#include <mutex>
#include <string>

#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_graph.h"
#include "params/p_meter.h"
#include "params/p_popup.h"
#include "params/p_presets.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/display_sources.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// ---- makers of the classes the row block has no case for -------------------------------------

Param* make_action(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames& longNames) {
    // The action options are filled at run time with the choices on offer; none at declaration.
    return new PEnumAction(set.GetModel(), set.TextPool(), id, TYPE_ENUMACTION, nullptr, 0, longNames,
                           set.labelsRecord, false);
}

// The preset display starts with the preset library's text of the active preset.
Param* make_presets(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    // Remains empty when the set has no model. The display is built all the same, with no text,
    // and preset_text also does nothing for such a set.
    std::string initial;
    if (Model* model = set.GetModel()) {
        PresetLibrary& library = model->Presets();
        // The library's text may be read and written from more than one thread, so it is touched
        // only under this mutex, here and in preset_text. The lock ends with the block around it,
        // before the display is constructed.
        const std::lock_guard<std::mutex> lock(library.mutex);
        // At most textLength characters are taken, 64 for this row, so a longer preset text is cut
        // to the display's capacity. A shorter one is copied whole, since substr stops at the end
        // of the string.
        initial = library.presetsDisplayText.substr(0, static_cast<size_t>(row.payload.textLength));
    }
    return new PPresets(set.GetModel(), set.TextPool(), id, row.payload.textLength, initial.c_str(), set.labelsRecord);
}

Param* make_link(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    // A link takes its target from the row's text and its look from the row's style; the name
    // records handed to the maker are not used. The load links set style 1, while the save links
    // leave the style at the row's default.
    return new PLink(set.GetModel(), set.TextPool(), id, row.payload.text, row.payload.style, set.labelsRecord);
}

// A scope of the history ring the row's payload names; the scope it follows takes over that
// one's zoom.
Param* make_wave(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group, const ParamNames&) {
    // The followed scope is looked up while this one is being made, so its row must come earlier:
    // the rotator's output scope names the input scope declared directly above it. A negative
    // initItem, or an item that is not a scope, gives null, and the new scope then follows
    // nothing.
    auto* follows = row.initItem >= 0 ? dynamic_cast<PWave*>(set.GetParam(row.initItem)) : nullptr;
    // An empty name record and, below, an empty key are passed in place of real ones, so a scope
    // brings no long name or key of its own to saving.
    const ParamNames noNames{};
    // The row's second accessor says which history ring to draw, and row_ring resolves it against
    // this set. The accessor is a function and not a pointer because the rows are compile-time
    // constants, made before an engine exists.
    return new PWave(set.GetModel(), set.TextPool(), id, TYPE_WAVE, row_ring(set, row.payload.second), 0.025f, nullptr,
                     follows, false, false, false, group, noNames, set.labelsRecord, ParamKey{});
}

// Finds the setting that keeps a popup's remembered answer. It is shared by make_warning and
// make_question and, like the lookup in make_wave, needs the setting to be declared already; the
// root's items come after the settings, which makes this hold.
PEnum* remember_setting(ParSet& set, const SectionRow& row) {
    // Null is a regular result: popups such as the help and message boxes have no initItem and
    // nothing to remember. The same comes out if the identifier names an item that is not an enum.
    return row.initItem >= 0 ? dynamic_cast<PEnum*>(set.GetParam(row.initItem)) : nullptr;
}

// Popups: title in payload.title, text in payload.text, size in meter[0] x meter[1], the
// remember setting in initItem, the remember options in payload.flag; a text capacity in
// payload.textLength reserves room for run-time texts.
Param* make_warning(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    const RowPayload& v = row.payload;
    // The flag and the remember setting go together: the warnings that name no setting say
    // flag(false), and those that name one leave the flag alone. A new warning should keep this
    // pairing, or it offers a choice with no setting to hold it. The two meter values are the
    // window's width and height here, not a scale.
    auto* w = new PWarning(set.GetModel(), set.TextPool(), id, remember_setting(set, row), v.title, v.text,
                           v.meter[0], v.meter[1], v.flag);
    // Reserved only for warnings whose text is replaced when they are raised, such as the sound
    // card error with room for 780 characters. Rows with a fixed text leave textLength at 0 and
    // skip this.
    if (v.textLength > 0) w->ReserveMessage(v.textLength);
    return w;
}

Param* make_warning_bar(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    // A bar entry has no title, starting text or remember setting, so it comes from the plain
    // factory and the row supplies nothing but the identifier and the capacity.
    PWarning* w = PWarning::PWarningPlain(set.GetModel(), set.TextPool(), id);
    // Not conditional as in make_warning, because a bar entry has no other text: the three rows
    // give 1024, 192 and 128 characters. A new entry must state a textLength.
    w->ReserveMessage(row.payload.textLength);
    return w;
}

// The answers of a question: the plain ones first where they come first in the list.
struct Answer {
    // The wording offered in the popup itself. For a remembered answer it differs from the
    // remember text, which names the same choice as it reads in the remember setting.
    const char* text;
    const char* remember;  // null: never remembered
    // The model's member function for this answer. Null where the answer leaves the model as it
    // is, as with the plain No of the legacy clipper question.
    ModelAction action;
    // The number of the answer, different for each answer within one question. It does not stand
    // for yes or no by itself: 1 is the remembered No of the band questions but the remembered Yes
    // of the close question, so a number has to be read together with its question's table.
    int32_t value;
};

// The answers and their count are template arguments, so each question gets a function of its own
// that fits the row's plain make pointer. The rows take the count from std::size of the same
// array; a hand-written larger count would read past its end.
template <const Answer* Answers, int N>
Param* make_question(ParSet& set, const SectionRow& row, int32_t id, const ParamNames&, const ParamNames&) {
    const RowPayload& v = row.payload;
    // Unlike make_warning, no flag is passed: whether a question can be remembered follows from
    // its answers, each of which says so itself.
    auto* q = new PQuestion(set.GetModel(), set.TextPool(), id, remember_setting(set, row), v.title, v.text,
                            v.meter[0], v.meter[1]);
    // The answers are handed over in table order, so the order in the table is the order in which
    // the question receives them.
    for (int i = 0; i < N; ++i) {
        const Answer& a = Answers[i];
        // A remember text selects the form that also records the choice for the future; null
        // selects the one-time form. The band questions produce two of each: two plain answers
        // first, then two remembered ones.
        if (a.remember)
            q->SetAnswers(a.text, a.remember, a.action, a.value);
        else
            q->AddAnswer(a.text, a.action, a.value);
    }
    return q;
}

// The band answers: "Yes" sets the block group's bands with their default frequencies, "No"
// keeps the current ones; the remembered forms act alike.
template <int Group>
constexpr Answer kBandAnswers[] = {
    {"Yes", nullptr, &Model::ResetBandsOf<Group, true>, 3},
    {"No", nullptr, &Model::ResetBandsOf<Group, false>, 2},
    {"Yes, and don't ask again", "Always set to default", &Model::ResetBandsOf<Group, true>, 7},
    {"No, and don't ask again", "Always keep settings", &Model::ResetBandsOf<Group, false>, 1},
};
// The interface mode has already been changed when this question appears, so it is No that has
// work to do, setting the mode back to Expert, while both forms of Yes carry no action. There is
// no remembered No.
constexpr Answer kExtremeAnswers[] = {
    {"No", nullptr, &Model::SetExpertMode, 2},
    {"Yes", nullptr, nullptr, 3},
    {"Yes, and don't ask again", "Always use Dizuzoz Udezodo", nullptr, 1},
};
// Both forms of Yes run the same update and differ only in being remembered. Both forms of No have
// a null action, so the preset keeps its legacy clipper behaviour.
constexpr Answer kLegacyClipperAnswers[] = {
    {"Yes", nullptr, &Model::UpdateLegacyClipper, 3},
    {"No", nullptr, nullptr, 2},
    {"Yes, and don't ask again", "Always update", &Model::UpdateLegacyClipper, 7},
    {"No, and don't ask again", "Never update", nullptr, 1},
};
// Closing quits by the road SIGTERM takes: the application stops in order and saves.
constexpr Answer kCloseAnswers[] = {
    {"No", nullptr, nullptr, 2},
    {"Yes", nullptr, &Model::RequestClose, 3},
    {"Yes, and don't ask again", "Always close", &Model::RequestClose, 1},
};

// The long texts of the three messages about potential issues (paragraphs joined by two line
// feeds); the declaration and passes 4 and 5 give the same.
constexpr const char* message_text_of(int32_t id) {
    // Usable at compile time and at run time: the rows take their starting text from it while the
    // table is built, and message_text asks it again with the item's identifier. Keeping the texts
    // here prevents the two from drifting apart. The rows reserve 1023 characters, which a longer
    // text has to respect.
    switch (id) {
        case PARAM_MESSAGE_NOISEGA_LONG:
            return "The noise gate is removing more audio than what's usually needed. This may result in a very dull "
                   "and weird sound. Please reduce the noise gate level or adjust the input sound card gain (under "
                   "Sound cards -> Input) to compensate.\n\nIf you are playing content with a lot of noise that "
                   "you're trying to remove, or content that's often extremely quiet such as classical music or talk "
                   "radio, this might be ok and you can ignore this message.";
        case PARAM_MESSAGE_LOWINPU_LONG:
            return "If the preset wasn't built for this, this may result in less consistent output audio.\n\nMost of "
                   "the built-in presets were built for an input level with peaks between 0 and -6 dB. If you are "
                   "playing content that's often extremely quiet such as classical music, and want to keep those "
                   "dynamics, this might be ok and you can ignore this message.\n\nYou can adjust the input sound "
                   "card gain (under Sound cards -> Input) to compensate. Increasing the input sound card gain under "
                   "Sound Cards -> Input will NEVER cause clipping distortion.";
        case ID_MESSAGE_PNR_CONTIN_LONG:
            return "Continuous Learning constantly adjusts what it removes based on recent input. This is useful for "
                   "example to remove the sound of a driving car from speech, and to some extent to remove reverb, "
                   "but it sounds really bad on music. It can also use a lot of CPU processing power.";
        // An identifier without a case gets an empty text. Because message_text writes the result
        // into the display, a new message row that uses the hook but has no case here would lose
        // even the text given in its row.
        default: return "";
    }
}

// The preset display's text, as long as the preset library's text of the active preset.
constexpr int kPresetDisplayText = 64;

// ---- the tail's rules ---------------------------------------------------------------------------
// Every walk of these items (the declaration and the five passes) applies the common rules
// below to the item it reaches, from the values current at that moment; pass 2 applies the
// rights of kTailRights, pass 3 the active conditions of kTailActive first.

constexpr uint32_t kStoreAndLoad = walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad);

// The tail's rules read other items through this and the two helpers below, at the moment they
// run, and keep no copies. A rule therefore sees a change of place or type in the next walk
// without being told of it.
int32_t current(ParSet& set, int32_t id) { return static_cast<int32_t>(get_current_int_value(set.GetParam(id))); }
bool on(ParSet& set, int32_t id) { return is_on(set.GetParam(id)); }
// Tells whether an item can be seen at present, which is more than its visible flag alone. The
// wideband and AGC compressor rules use it to let a scale appear together with the output bar it
// belongs to.
bool displayed(ParSet& set, int32_t id) {
    Param* p = set.GetParam(id);
    // The null test comes first, so an identifier with no item counts as not displayed. Callers
    // rely on this: agc_wideband_active uses its pointer only after this answer was true.
    return p && p->visible.load() && p->IsInUse(-1);
}
// Answers from the running engine's state, not from the FM switch, so it can differ from on(set,
// PARAM_FM_Enabled) while the two are out of step.
bool fm_processing(ParSet& set) {
    const Common* engine = set.GetEngine();
    // Without an engine FM processing counts as off. The relaxed load is enough because the flag
    // is read by itself and no other data is reached through it.
    return engine && engine->fmProcessingActive.load(std::memory_order_relaxed) != 0;
}

// The place-k heading of a movable block: shown at its current place, enabled there while on.
// The bass block's place-0 heading is shown from the start and its visible flag is never set
// again; the shared copy item goes with the bass block's third place.
template <int32_t PlaceId, int K, int32_t OnId>
void at_place(ParSet& set, Param& item, int mode, int) {
    // Exactly one K matches the current place. With the bass block at place 2, the headings of
    // places 0, 1, 3, 4 and 5 get false here and the one of place 2 gets true.
    const bool here = current(set, PlaceId) == K;
    // A compile-time constant, true in a single instantiation: place 0 of the bass block. The bass
    // enhancer's place 0 is an ordinary case and is hidden when the block moves away.
    constexpr bool alwaysShown = K == 0 && PlaceId == PARAM_BassTolvenk_place;
    if (!alwaysShown) item.SetVisible(here);
    else if (mode == kWalkDeclare) item.SetVisible(true);
    // The enabled state is set in each walk for all places, including the bass heading that stays
    // visible. With the bass block at place 2, its place-0 heading is therefore still shown but
    // disabled.
    item.SetEnabled(here && on(set, OnId));
    // Only the bass heading for place 2 steers the shared copy; the first two tests are constant
    // for each instantiation. The copy may not exist, hence the null test. It is shown whenever
    // the block stands at that place, even while the block is off.
    if (PlaceId == PARAM_BassTolvenk_place && K == 2 && set.SharedCopy()) set.SharedCopy()->SetVisible(here);
}
// Only the enabled state follows the place (the "SBB" equalizer headings and the bass clipper).
template <int32_t PlaceId, int K, int32_t OnId, int32_t AlsoOnId = -1>
void enabled_at_place(ParSet& set, Param& item, int, int) {
    // The default of -1 for the last argument means no second switch, and the test on it comes
    // first so that -1 is never looked up as an identifier. The bass clipper uses this short form;
    // the SBB headings also require PARAM_biyf_equalizer_on.
    item.SetEnabled(current(set, PlaceId) == K && on(set, OnId) && (AlsoOnId < 0 || on(set, AlsoOnId)));
}
template <int32_t Id>
void enabled_when_on(ParSet& set, Param& item, int, int) {
    // Follows one switch and nothing else. The MB1 headings use it at declaration and in all
    // passes, whereas the FM meters start disabled through their row and use it in the passes
    // alone.
    item.SetEnabled(on(set, Id));
}
// For the compact panel's headings, which stay enabled whether or not their block is on. It runs
// in every pass and not just once, so a state set by another rule does not last.
void enabled_always(ParSet&, Param& item, int, int) { item.SetEnabled(true); }
// Sets availability, a separate state from enabled and visible: the second AGC scale stays
// available here while its active condition still follows the AGC's switch.
void available_always(ParSet&, Param& item, int, int) { item.SetAvailable(true); }
template <bool WhileFm>
void enabled_by_fm(ParSet& set, Param& item, int, int) {
    // One template serves both sides. The played output's scope uses false and the transmitter's
    // scope uses true, so after a pass exactly one of the two is enabled; without an engine it is
    // the played output's.
    item.SetEnabled(fm_processing(set) == WhileFm);
}
// Acts on the FM scale, which its row starts as hidden and disabled. Only the availability follows
// the FM state here; its active condition is while_fm in kTailActive.
void available_by_fm(ParSet& set, Param& item, int, int) { item.SetAvailable(fm_processing(set)); }
void mb3_front_panel(ParSet& set, Param& item, int, int) {
    // Differs from the ordinary Multiband heading, which follows PARAM_multiband3_on. On the
    // compact panel the block yields to the first multiband: the MB1 heading there is enabled
    // exactly when PARAM_MultibandEnabled is on, so the two are never enabled together. A band
    // count of 0 disables this one as well.
    item.SetEnabled(!on(set, PARAM_MultibandEnabled) && current(set, PARAM_Multiband3_Bands) != 0);
}
void agc_pre_scale(ParSet& set, Param& item, int, int) {
    // The pre-AGC's scale makes sense only with the AGC of type 2, so both tests are needed: the
    // pre-AGC's switch can keep its value while another type is chosen.
    item.SetAvailable(current(set, PARAM_Agc_Type12) == 2 && on(set, PARAM_DualbandEnabled_PRE));
}
void agc_comp_scale(ParSet& set, Param& item, int, int) {
    // The compressor can be metered by either of two output bars, and one displayed bar is enough
    // to make the scale available.
    item.SetAvailable(displayed(set, ID_Singleband1_OutBar) || displayed(set, ID_Singleband1_OutBar2));
}
template <int K>
void bass_eq_scale(ParSet& set, Param& item, int, int) {
    // The bass equalizer has one scale for each of its two places, 0 and 1, at different points of
    // the meter bar. Since K is compared with a single value, at most one of them is visible, and
    // neither is while the equalizer is off.
    item.SetVisible(on(set, PARAM_NCME_BASS_on) && current(set, PARAM_NCME_BASS_after_mb1) == K);
}
void wideband_heading(ParSet& set, Param& item, int, int) {
    // The heading needs the switch as well as the displayed bar, while wideband_scale asks for the
    // bar alone; whether the block is on reaches the scale through its entry in kTailActive.
    item.SetEnabled(displayed(set, ID_Singleband_OutBar2) && on(set, PARAM_Singleband_on));
}
void wideband_scale(ParSet& set, Param& item, int, int) { item.SetAvailable(displayed(set, ID_Singleband_OutBar2)); }
bool wideband2_displayed(ParSet& set) {
    // The second bar here has a name close to the first wideband block's ID_Singleband_OutBar2,
    // yet it counts for the second block. Swapping the two would tie a heading and a scale to the
    // wrong compressor.
    return displayed(set, ID_Singleband2_OutBar) || displayed(set, ID_Singleband_OutBar3);
}
void wideband2_heading(ParSet& set, Param& item, int, int) {
    // The same rule as for the first wideband block, but with two possible bars, which is why the
    // test is kept in wideband2_displayed for the heading and the scale to share.
    item.SetEnabled(wideband2_displayed(set) && on(set, PARAM_Singleband2_on));
}
void wideband2_scale(ParSet& set, Param& item, int, int) { item.SetAvailable(wideband2_displayed(set)); }

// The two large meters: blink range and the input meter's alert style at declaration; the
// output meter's fall factor follows the engine's internal rate (slow while unreduced), at
// declaration and, for the meter bar's own one, in every pass.
template <int FlashMode, bool FallInPasses>
void large_meter(ParSet& set, Param& item, int mode, int) {
    // The cast is unchecked, so the hook belongs on rows of class DisplayTwo. Four meters use it:
    // two for the input with mode 1 and two for the output with mode 2.
    auto& meter = static_cast<PDisplayTwo&>(item);
    // These properties do not change afterwards, so they are set once. The input meters are
    // finished here; in later passes this function does nothing for them.
    if (mode == kWalkDeclare) {
        meter.SetRange(FlashMode, 16);
        if (FlashMode == 1) meter.SetAlertStyle(28);
    }
    // Chooses between the two output meters: OUTPUT_LEVEL_HARDLIMIT2 has FallInPasses set and
    // follows the rate in each pass, while OUTPUT_LEVEL_HARDLIMIT keeps the factor it got at
    // declaration.
    if (FlashMode == 2 && (FallInPasses || mode == kWalkDeclare)) {
        const Common* engine = set.GetEngine();
        // A missing engine counts as an unreduced rate, so the meter then starts with the slow
        // fall. The flag stands alone, so a relaxed load is sufficient.
        meter.SetDecayFactor(!engine || engine->internalRateUnreduced.load(std::memory_order_relaxed) != 0);
    }
}

// Passes 4 and 5: the preset display and the preset library's text, the update notification
// and the model's byte, each popup's remembered answer and its remember setting.
void preset_text(ParSet& set, Param& item, int mode, int) {
    Model* model = set.GetModel();
    // A set without a model has no preset library to exchange text with, so neither direction does
    // anything.
    if (!model) return;
    auto& display = static_cast<PPresets&>(item);
    PresetLibrary& library = model->Presets();
    // In the storing walk the text goes from the display to the library, in the loading walk the
    // other way. The row registers the hook for these two walks only.
    if (mode == kWalkStore) {
        char text[kPresetDisplayText + 1];
        // Nothing is written unless the display's text has changed. Otherwise each storing walk
        // would put the displayed text back over a newer one that the library received in the
        // meantime. The buffer has one character more than the 64 of the display, for the
        // terminating zero.
        if (!display.TakeTextIfChanged(text, sizeof text)) return;
        const std::lock_guard<std::mutex> lock(library.mutex);
        library.presetsDisplayText = text;
    } else if (mode == kWalkLoad) {
        std::string text;
        {
            const std::lock_guard<std::mutex> lock(library.mutex);
            // The text is copied out under the lock and shown after the inner block has released
            // it, so the library's mutex is not held while the display is updated. The same limit
            // of 64 characters applies as in make_presets.
            text = library.presetsDisplayText.substr(0, kPresetDisplayText);
        }
        display.SetValue(text.c_str());
    }
}
void new_version_switch(ParSet& set, Param& item, int mode, int) {
    Model* model = set.GetModel();
    if (!model) return;
    auto& flag = static_cast<PBool&>(item);
    // The switch is not saved with the settings, so the model holds the value between walks:
    // storing hands the switch's current value to the model, loading brings the model's value back
    // to the switch.
    if (mode == kWalkStore) model->SetShowNewVersion(flag.GetValue(kValueCurrent));
    else if (mode == kWalkLoad) flag.SetValue(model->ShowNewVersion());
}
void mirror_popup(ParSet&, Param& item, int mode, int) {
    // Most popups register this for the storing and loading walks alone, where the test changes
    // nothing. It matters for close_question, which also runs at declaration and calls this
    // without testing the mode: no mirroring may happen there yet.
    if (mode == kWalkStore || mode == kWalkLoad) mirror_enum_value(static_cast<PPopup*>(&item));
}
// The close question: its remember setting is enabled after it.
void close_question(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) {
        // Runs as a side effect of declaring the question, on another item. PARAM_close_dontshow
        // was declared earlier, since make_question has already looked it up as the remember
        // setting; the null test covers a set that lacks it.
        if (Param* remember = set.GetParam(PARAM_close_dontshow)) remember->SetEnabled(true);
    }
    mirror_popup(set, item, mode, number);
}
// The long messages: shown as paragraphs, their texts set again by passes 4 and 5 (an equal text
// changes nothing).
void message_text(ParSet&, Param& item, int mode, int) {
    auto& message = static_cast<PDisplayText&>(item);
    // The texts contain blank lines between paragraphs, so line feeds have to be supported before
    // the first text is set below. The cast relies on the rows asking for TYPE_DISPLAYTEXT.
    if (mode == kWalkDeclare) message.supportsNewline.store(true);
    message.SetValue(message_text_of(item.id));
}
// After the last item: the six placements of the chain's movable blocks.
void last_item(ParSet& set, Param&, int mode, int) {
    // Hooked to the last row, so it runs once per pass, when the other items have been dealt with.
    // An item added behind that row would be handled after the placements were stored, so the hook
    // has to move to the new last row. At declaration nothing is stored.
    if (mode != kWalkDeclare) set.StorePlacements();
}

// Gives the address of one record of the analysis, or null while the engine has no analysis, so a
// meter can be declared before there is data. The index is not checked and has to be one of the
// analysis_track numbers or the one right after it.
void* track(Common& c, int k) { return c.analysis ? &c.analysis->records[k] : nullptr; }
template <int K>
void* track_at(Common& c) {
    // Turns a track number into a function without arguments of its own, the form a row can hold.
    // The level meters use two neighbouring tracks: kInputLevel as source and kInputLevel + 1 as
    // the second one.
    return track(c, K);
}

// ---- the rows ---------------------------------------------------------------------------------

// The plain warning-bar entry; its name is missing from the identifier table.
constexpr int32_t kWarnMiniPlain = 10409;

// A further form of a heading for the compact front panel: always enabled.
// The headings of the movable bass block "IB", the bass enhancer "TB" and its equalizer "SBB" at
// place k of the chain.
// The actions lie outside every save scope; the instance's settings file, which covers the whole
// list, must not write them either.
// The large input and output meters: a pair of level tracks, the scale +30 .. -30 dB.

// Registered but left out of the page navigation.
void unlist(ParSet&, Param& item, int, int) { item.navigable.store(false); }
// Hooked to the last save link although it changes a different item, so it runs once, at the end
// of the web buttons.
void copy_half_wide(ParSet& set, Param&, int, int) {
    if (set.SharedCopy()) set.SharedCopy()->webWidth = 50;
}

// Shared by the six band questions. Its warning about losing the frequency settings describes the
// Yes answers of kBandAnswers, which call ResetBandsOf with true; the No answers pass false.
constexpr const char* kBandText =
    "Do you want to load the default frequency settings for the newly selected number of bands?\n\n"
    "If you choose yes, you will lose all current frequency settings.";

// The rows as written, without their rights and active conditions: those are kept in the lists
// below and merged by with_tail_rules, so a level or condition for an item is changed there. The
// order counts, because scopes and popups look up earlier items while they are made and last_item
// needs to be last. The payload's meter values have two uses: a scale in the meter rows, as in +30
// to -30, and a window size in the popups, as in 400 by 300.
constexpr SectionRow kRootBase[] = {
    // The preset buttons and the preset display.
    page_row(ID_SUBLEVEL_BUTTONS, "BUTTONS").depth(0).hook(unlist, kDeclareOnly),
    heading_row(ID_OPEN_BUTTONS, "").style(5),
    item_row(RowClass::Built, ID_ENUMACTION_RESET, nullptr, "Reset", "Reset|%s").make(make_action)
        .post(kPostNotSaved).web(85),
    item_row(RowClass::Built, ID_ENUMACTION_LOAD, nullptr, "Load", "Load|%s").make(make_action).post(kPostNotSaved)
        .web(85),
    item_row(RowClass::Built, ID_ENUMACTION_SAVE, nullptr, "Save", "Save|%s").make(make_action).post(kPostNotSaved)
        .web(85),
    row_of(RowClass::Built, ID_ENUMACTION_PRESETBRASTEL, "Presets|Preset: %s").textLength(kPresetDisplayText)
        .make(make_presets).post(kPostNotSaved).hook(preset_text, kStoreAndLoad),
    heading_row(ID_OPEN_PRESETBRASTEL_RECENT, "Recently used presets"),
    heading_row(ID_OPEN_PRESETBRASTEL_CUSTOM, "Custom presets"),
    heading_row(ID_OPEN_PRESETBRASTEL_REPAIR, "Repair presets"),
    heading_row(ID_OPEN_PRESETBRASTEL_PROCES, "Processing presets"),
    heading_row(ID_OPEN_PRESETBRASTEL_FM_AM, "FM/AM presets"),
    heading_row(ID_OPEN_PRESETBRASTEL_INFO, "Preset information"),
    heading_row(ID_OPEN_PRESETBRASTEL_OPTIONS, "Preset options"),
    heading_row(ID_OPEN_PRESETBRASTEL_LOAD, "Load preset"),
    heading_row(ID_OPEN_PRESETBRASTEL_MANAGE, "Manage preset"),
    // Importing and exporting run on the window's modal thread (the window requests).
    row_of(RowClass::Button, ID_PRESETBRASTEL_CREATE, "Import preset from file|")
        .action(&Model::ImportPresetFromFile),
    row_of(RowClass::Button, ID_PRESETBRASTEL_EXPORT_CURRENT, "Export current settings to file|")
        .action(&Model::ExportCurrentSettingsToFile),
    row_of(RowClass::Button, ID_PRESETBRASTEL_EXPORT_PRESET, "Export preset to file|")
        .action(&Model::ExportPresetToFile),
    row_of(RowClass::Button, ID_PRESETBRASTEL_CLEAR_RECENT, "Clear recent presets|")
        .action(&Model::ClearRecentPresets),
    heading_row(ID_OPEN_BUTTONS2, "").style(2),
    // About shows a window page, help and download open the desktop's browser.
    row_of(RowClass::Button, ID_ENUMACTION_ABOUT, "About|%s").action(&Model::ShowAbout).web(100),
    row_of(RowClass::Button, ID_ENUMACTION_HELP, "Help|%s", "?|%s").action(&Model::OpenHelpPage).web(100),
    row_of(RowClass::Button, ID_ENUMACTION_DOWNLOAD, "Download|%s", "?|%s").action(&Model::OpenDownloadPage)
        .post(kPostHidden),
    heading_row(ID_OPEN_BUTTONS3, ""),
    page_row(ID_SUBLEVEL_BUTTONS_WEBINTERFACE, "BUTTONS").depth(0).hook(unlist, kDeclareOnly),
    row_of(RowClass::Built, ID_LINK_LOAD_AUDIO, "LOAD AUDIO|%s").style(1).text("upload/preset/10384/")
        .make(make_link),
    row_of(RowClass::Built, ID_LINK_LOAD_AUDIO_FM, "LOAD AUDIO+FM|%s").style(1).text("upload/preset/10385/")
        .make(make_link),
    row_of(RowClass::Built, ID_LINK_LOAD_ALL, "LOAD ALL|%s").style(1).text("upload/preset/10386/").make(make_link),
    row_of(RowClass::Built, ID_LINK_SAVE_AUDIO, "SAVE AUDIO|%s").text("download/preset/10384/preset.kzs")
        .make(make_link),
    row_of(RowClass::Built, ID_LINK_SAVE_AUDIO_FM, "SAVE AUDIO+FM|%s").text("download/preset/10385/preset.kzs")
        .make(make_link),
    row_of(RowClass::Built, ID_LINK_SAVE_ALL, "SAVE ALL|%s").text("download/preset/10386/preset.kzs")
        .make(make_link).hook(copy_half_wide, kDeclareOnly),

    // The meter bar.
    row_of(RowClass::DisplayTwo, OUTPUT_LEVEL_INPUT2).second(track_at<analysis_track::kInputLevel + 1>)
        .meter(1, 30, -30, 6, 1).peakMode().color(4).shortText("IN ").extra(4)
        .source(track_at<analysis_track::kInputLevel>).webThird(36).web(1800, 0)
        .hook(large_meter<1, false>, kDeclareAndAllPasses),
    row_of(RowClass::DisplayTwo, OUTPUT_LEVEL_HARDLIMIT2).second(track_at<analysis_track::kOutputLevel + 1>)
        .meter(1, 30, -30, 6, 1).peakMode().color(4).shortText("OUT").extra(4)
        .source(track_at<analysis_track::kOutputLevel>).webThird(36).web(1800, 0)
        .hook(large_meter<2, true>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_WAVE_INPUT, "Input"),
    heading_row(ID_OPEN_WAVE_INPUT_KZXFP, "Input").hook(enabled_always, kAllPasses),
    heading_row(ID_OPEN_WAVE_OUTPUT, "Output"),
    heading_row(ID_OPEN_WAVE_OUTPUT_KZXFP, "Output").hook(enabled_always, kAllPasses),
    // The played output's scope and the transmitter audio; the phase rotator's input and output.
    row_of(RowClass::Built, OUTPUT_NORMAL_WAVE).second(history_ring<&History::normalOutput>).make(make_wave)
        .initItem(PARAM_INPUT_WAVE).init(InitSource::Constant).hook(enabled_by_fm<false>, kAllPasses),
    row_of(RowClass::Built, OUTPUT_FM_WAVE).second(history_output_ring<3>).make(make_wave)
        .initItem(PARAM_INPUT_WAVE).init(InitSource::Constant).post(kPostDisabled)
        .hook(enabled_by_fm<true>, kAllPasses),
    row_of(RowClass::Built, INPUT_WAVE_PHASEROTATION).second(history_aux_ring<HistoryAux::kPreRotationSlot>)
        .make(make_wave),
    row_of(RowClass::Built, OUTPUT_WAVE_PHASEROTATION).second(history_aux_ring<HistoryAux::kPostRotationSlot>)
        .make(make_wave).initItem(INPUT_WAVE_PHASEROTATION).init(InitSource::Constant),
    heading_row(ID_OPEN_IO_IN, "IN"),
    heading_row(ID_OPEN_IO_IN_METERBAR, "IN"),
    heading_row(ID_OPEN_IO_IN_KZXFP, "IN").hook(enabled_always, kAllPasses),
    heading_row(ID_OPEN_IO_OUT, "OUT"),
    heading_row(ID_OPEN_IO_OUT_KZXFP, "OUT").hook(enabled_always, kAllPasses),
    heading_row(ID_OPEN_IO_MPX, "MP"),
    heading_row(ID_OPEN_IO_ITU, "ITU"),
    heading_row(ID_OPEN_IO_IN_SC, "I"),
    heading_row(ID_OPEN_IO_IN2_SC, "I2"),
    heading_row(ID_OPEN_IO_IN_WAVE, "IN SCOPE"),
    heading_row(ID_OPEN_IO_OUT_WAVE, "OUT SCOPE"),
    heading_row(ID_OPEN_IO_OUT_MPX, "OUT SPECTRUM"),
    heading_row(ID_OPEN_IO_OUT_SC, "O"),
    heading_row(ID_OPEN_IO_FMO_SC, "FM"),
    heading_row(ID_OPEN_IO_LLO_SC, "LL"),
    heading_row(ID_OPEN_IO_I_OVERVIEW, "Input scope"),
    heading_row(ID_OPEN_IO_O_OVERVIEW, "Output scope"),
    row_of(RowClass::DisplayDbs, PARAM_OutputLevel_Display_DBS).meter(1, 30, -30, 6, 1),
    row_of(RowClass::DisplayOne, ID_MpxPowerOut, "|").meter(1, 18, -6, 6, 1).meterMode(1).peakMode().color(21)
        .extra(-1).source([](Common& c) { return track(c, analysis_track::kMpxPower); }).post(kPostDisabled)
        .hook(enabled_when_on<PARAM_FM_Enabled>, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_MpxputLevel_Display_DBS).meter(1, 18, -6, 6, 1).post(kPostDisabled)
        .hook(enabled_when_on<PARAM_FM_Enabled>, kAllPasses),
    row_of(RowClass::DisplayTwo, OUTPUT_LEVEL_INPUT).second(track_at<analysis_track::kInputLevel + 1>)
        .meter(1, 30, -30, 6, 1).peakMode().color(4).shortText("IN ").extra(4)
        .source(track_at<analysis_track::kInputLevel>).webThird(44).web(1400, 0)
        .hook(large_meter<1, false>, kDeclareAndAllPasses),
    row_of(RowClass::DisplayTwo, OUTPUT_LEVEL_HARDLIMIT).second(track_at<analysis_track::kOutputLevel + 1>)
        .meter(1, 30, -30, 6, 1).peakMode().color(4).shortText("OUT").extra(4)
        .source(track_at<analysis_track::kOutputLevel>).webThird(48).web(1400, 0)
        .hook(large_meter<2, false>, kDeclareAndAllPasses),

    // One heading and level display per processing block, in the order of the chain.
    heading_row(ID_OPEN_NOISEGATE_OUT3, "Noise gate").style(7).depth(ID_SUBLEVEL_NOISE).third(ID_SUBLEVEL_TOP1),
    row_of(RowClass::DisplayDbs, PARAM_NoiseGate_Display_DBS).meter(1, -18, 0, 6, 1).post(kPostEnabledFollowsShown),
    row_of(RowClass::DisplayOne, ID_FMHISS_OutBar3, "|").meter(1, -12, 0, 3, 1).color(6).extra(-1)
        .source([](Common& c) { return track(c, analysis_track::kFmHiss); }).post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_NATURALDYNAMICS_OUT3, "Vizuror Idiravev").style(10).depth(ID_SUBLEVEL_NATURALYDYNAMICS3)
        .third(ID_SUBLEVEL_TOP2),
    heading_row(ID_OPEN_NATURALDYNAMICS_OUT3_METERBAR, "Vizuror Idiravev").post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_BASSHARLUND_OUT3_0, "IB").depth(ID_SUBLEVEL_BASSTOLVENK).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_BassTolvenk_place, 0, PARAM_BassTolvenk_Enabled>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_PHASEROTATOR_OUT3, "Phase rotator").style(2).depth(ID_SUBLEVEL_PHASEROTATION)
        .third(ID_SUBLEVEL_TOP2),
    heading_row(ID_OPEN_NCME_OUT3, "Auto EQ").depth(ID_SUBLEVEL_NCME).third(ID_SUBLEVEL_TOP2),
    heading_row(ID_OPEN_NCME_OUT3_METERBAR, "Auto EQ").post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_NCME_OUT3_KZXFP, "Auto EQ").hook(enabled_always, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_NCME_Display_DBS).meter(1, -24, 12, 6, 1),
    heading_row(ID_OPEN_BASSHARLUND_OUT3_1, "IB").depth(ID_SUBLEVEL_BASSTOLVENK).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_BassTolvenk_place, 1, PARAM_BassTolvenk_Enabled>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_AGC_OUT3, "AGC").depth(ID_SUBLEVEL_AGC).third(ID_SUBLEVEL_TOP2),
    heading_row(ID_OPEN_AGC_OUT3_METERBAR, "AGC").post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_AGC_OUT3_KZXFP, "AGC").hook(enabled_always, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_AGC_Display_DBS).meter(1, -36, 0, 6, 1).extra(1).web(-1, 100)
        .hook(agc_pre_scale, kDeclareAndAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_AGC_Display_DBS2).meter(1, -36, 0, 6, 1).extra(1).web(-1, 100)
        .hook(available_always, kDeclareAndAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_AGC_Wideband_Display_DBS).meter(1, -36, 0, 6, 1).extra(1)
        .post(kPostEnabledFollowsShown),
    row_of(RowClass::DisplayDbs, PARAM_AGCCOMP_Display_DBS).meter(1, -24, 0, 6, 1)
        .hook(agc_comp_scale, kDeclareAndAllPasses),
    heading_row(ID_OPEN_BASSHARLUND_OUT3_2, "IB").depth(ID_SUBLEVEL_BASSTOLVENK).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_BassTolvenk_place, 2, PARAM_BassTolvenk_Enabled>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_NCME_BASS_OUT3, "BEQ").depth(ID_SUBLEVEL_NCME_BASS).third(ID_SUBLEVEL_TOP2)
        .post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_NCME_BASS_OUT3_METERBAR, "BEQ").post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_NCME_BASS_OUT3_KZXFP, "BQ").hook(enabled_always, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_NCME_BASS_Display_DBS).meter(1, -24, 12, 6, 1)
        .hook(bass_eq_scale<0>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_WB_AMP_3, "TB").style(2).depth(ID_SUBLEVEL_BIYF).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_biyf_before_mb, 0, PARAM_biyf_on>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_BIYF_SBB_0, "SBB")
        .hook((enabled_at_place<PARAM_biyf_before_mb, 0, PARAM_biyf_on, PARAM_biyf_equalizer_on>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_BASSHARLUND_OUT3_3, "IB").depth(ID_SUBLEVEL_BASSTOLVENK).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_BassTolvenk_place, 3, PARAM_BassTolvenk_Enabled>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND_OUT3, "MB1").style(10).depth(ID_SUBLEVEL_MULTIBAND).third(ID_SUBLEVEL_TOP2)
        .hook(enabled_when_on<PARAM_MultibandEnabled>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND_OUT3_KZXFP, "MB1")
        .hook(enabled_when_on<PARAM_MultibandEnabled>, kDeclareAndAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_MBOLD_Display_DBS).meter(1, -18, 0, 6, 1),
    heading_row(ID_OPEN_MULTIBAND3_OUT3, "Multiband").depth(ID_SUBLEVEL_MULTIBAND3).third(ID_SUBLEVEL_TOP2)
        .hook(enabled_when_on<PARAM_multiband3_on>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND3_OUT3_KZXFP, "Multiband").hook(mb3_front_panel, kDeclareAndAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_MULTIBAND3_Display_DBS).meter(1, -36, 0, 6, 1),
    heading_row(ID_OPEN_BASSHARLUND_OUT3_4, "IB").depth(ID_SUBLEVEL_BASSTOLVENK).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_BassTolvenk_place, 4, PARAM_BassTolvenk_Enabled>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_NCME_BASS_OUT3_METERBAR_1, "BEQ").post(kPostEnabledFollowsShown),
    row_of(RowClass::DisplayDbs, PARAM_NCME_BASS_Display_DBS_1).meter(1, -24, 12, 6, 1).web(-1, 100)
        .hook(bass_eq_scale<1>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_WB_AMP_3_1, "TB").style(2).depth(ID_SUBLEVEL_BIYF).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_biyf_before_mb, 1, PARAM_biyf_on>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_BIYF_SBB_1, "SBB")
        .hook((enabled_at_place<PARAM_biyf_before_mb, 1, PARAM_biyf_on, PARAM_biyf_equalizer_on>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND5_OUT3, "Multiband 2").depth(ID_SUBLEVEL_MULTIBAND5)
        .third(ID_SUBLEVEL_TOP2).hook(enabled_when_on<PARAM_multiband5_on>, kDeclareAndAllPasses),
    heading_row(ID_OPEN_MULTIBAND5_OUT3_KZXFP, "Multiband 2").hook(enabled_always, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_MULTIBAND5_Display_DBS).meter(1, -24, 0, 6, 1),
    heading_row(ID_OPEN_BASSHARLUND_OUT3_5, "IB").depth(ID_SUBLEVEL_BASSTOLVENK).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_BassTolvenk_place, 5, PARAM_BassTolvenk_Enabled>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_WB_AMP_3_2, "TB").style(2).depth(ID_SUBLEVEL_BIYF).third(ID_SUBLEVEL_TOP2)
        .hook((at_place<PARAM_biyf_before_mb, 2, PARAM_biyf_on>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_BIYF_SBB_2, "SBB")
        .hook((enabled_at_place<PARAM_biyf_before_mb, 2, PARAM_biyf_on, PARAM_biyf_equalizer_on>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_CLIPPER_BC3_1, "BC").depth(ID_SUBLEVEL_BASSCLIPPER).third(ID_SUBLEVEL_BASSCLIPPER)
        .hook((enabled_at_place<PARAM_BassClipper_Location, 1, PARAM_BassClipper_Enabled>), kDeclareAndAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_CLIP_BC_Display_DBS3_1).meter(1, -12, 0, 3, 1).extra(1),
    heading_row(ID_OPEN_SINGLEBAND_OUT3, "WB").depth(ID_SUBLEVEL_SINGLEBAND).third(ID_SUBLEVEL_TOP2)
        .hook(wideband_heading, kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLEBAND_OUT3_KZXFP, "W").hook(available_always, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_SBOLD_Display_DBS).meter(1, -12, 0, 3, 1)
        .hook(wideband_scale, kDeclareAndAllPasses),
    heading_row(ID_OPEN_SINGLEBAND2_OUT3, "WB").depth(ID_SUBLEVEL_SINGLEBAND2).third(ID_SUBLEVEL_TOP2)
        .hook(wideband2_heading, kDeclareAndAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_SBNEW_Display_DBS).meter(1, -24, 0, 6, 1)
        .hook(wideband2_scale, kDeclareAndAllPasses),
    heading_row(ID_OPEN_CLIPPER_BC3, "BC").depth(ID_SUBLEVEL_BASSCLIPPER).third(ID_SUBLEVEL_BASSCLIPPER)
        .hook((enabled_at_place<PARAM_BassClipper_Location, 0, PARAM_BassClipper_Enabled>), kDeclareAndAllPasses),
    heading_row(ID_OPEN_CLIPPER_BC3_KZXFP, "BC").hook(enabled_always, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_CLIP_BC_Display_DBS3).meter(1, -12, 0, 3, 1).extra(1).web(-1, 100),
    heading_row(ID_OPEN_CLIPPER_OUT3, "Clip").style(3).depth(ID_SUBLEVEL_LOUDNESS).third(ID_SUBLEVEL_LOUDNESS),
    heading_row(ID_OPEN_CLIPPER_OUT3_KZXFP, "Clip").hook(enabled_always, kAllPasses),
    row_of(RowClass::DisplayDbs, PARAM_CLIP_Display_DBS).meter(1, -12, 0, 3, 1).extra(1)
        .post(kPostEnabledFollowsShown),
    row_of(RowClass::DisplayDbs, PARAM_FM_Display_DummyFillerShouldBeRemoved).meter(1, 0, 0, -1, -1).extra(1),
    heading_row(ID_SUBLEVEL_FM2, "FM").style(3).depth(ID_SUBLEVEL_FM).third(ID_SUBLEVEL_FM),
    row_of(RowClass::DisplayDbs, PARAM_FM_Display_DBS).meter(1, 16, -12, 3, 1).extra(1)
        .post(kPostHidden | kPostDisabled).hook(available_by_fm, kAllPasses),
    row_of(RowClass::DisplayTwo, ID_FM_LRBar)
        .second([](Common& c) { return track(c, analysis_track::kFmLevels + 1); }).meter(1, 16, -12, 6, 1)
        .meterMode(1).peakMode().color(24).shortText("").extra(4)
        .source([](Common& c) { return track(c, analysis_track::kFmLevels); }).post(kPostDisabled)
        .hook(enabled_by_fm<true>, kAllPasses),

    // The update notification: the model's choice for this process, never saved.
    switch_row(PARAM_SHOW_NEWVERSION, "ShowNewV", "Display update notification",
               "Show notification when a newer version is available|%s").flag(true)
        .value(1.0).post(kPostNotSaved).hook(new_version_switch, kStoreAndLoad),

    // Warning bar entries: their texts are set when they are raised.
    row_of(RowClass::Built, ID_WARNMINI_NEWVERSION).textLength(1024).make(make_warning_bar).post(kPostHidden),
    row_of(RowClass::Built, kWarnMiniPlain).textLength(192).make(make_warning_bar).post(kPostHidden),
    row_of(RowClass::Built, ID_WARNMINI__HEAR).textLength(128).make(make_warning_bar).post(kPostHidden),

    // Titled warnings; a set flag adds the remember options to the linked setting.
    row_of(RowClass::Built, ID_KzHelpBox).flag(false).title("Help")
        .text("Information about the requested setting should appear here").meter(400, 300).make(make_warning)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, ID_KzMessageBox).flag(false).title("Message").textLength(512)
        .text("There's a message for you").meter(400, 300).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_EXCEPTION).flag(false).title("Error").textLength(512)
        .text("An exception occurred in Orlavex").meter(400, 300).make(make_warning)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_QUILLEXE).flag(false).title("Quillex error!")
        .text("A Quillex error occurred").meter(400, 300).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_PNR).flag(false).title("Devovodi")
        .text("Devovodi is disabled because the current processing settings differ from those used when the Devovodi " "data was collected and analysed. Restore the previous settings (Latency, Quality, Sample rate, number " "of channels) or re-run the analysis.")
        .meter(256, 140).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_ADBP_SMOOTH_SLOPE).flag(false)
        .title("Preset upgrade warning: Advanced Clipper")
        .text("The \"Smooth Slope\" setting (Advanced Clipper, Distortion page), introduced in version 7.60, has been " "switched on automatically.\n\nIn rare cases it removes too many highs; then switch it off or change " "the bass clipping settings.\n\nIts settings are only visible in the Dizuzoz Udezodo interface mode.")
        .meter(320, 220).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_ERROR_SOUNDCARD).flag(false).title("Sound card error").textLength(780)
        .text("A sound card error occurred").meter(400, 150).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_LATENCY).title("Low latency quality warning")
        .text("Lowering the latency reduces the audio quality. Recommended Quality settings per latency:\n" "4096 samples (93 ms), 2048 samples (46 ms): 100 %\n1024 samples (23 ms), 512 samples (12 ms): above " "100 %\n256 samples (6 ms), 128 samples (3 ms): 150 %")
        .meter(550, 240).make(make_warning).initItem(PARAM_low_latency_quality_warning_dontshow)
        .init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_FMCALIB).flag(false).title("FM Calibration info")
        .text("FM calibration has been superseded by FM tilt calibration.\n\nSet the volume for 75 kHz deviation " "with a tone near 400 Hz. Then run the volume test per frequency, the pilot phase test, and the phase " "tests per frequency from 640 Hz up to 10 kHz and from 320 Hz down.\n\nWarning: these adjustments can " "cause spikes in the broadcast. Use one of the three test modes while off air.")
        .meter(600, 420).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_BS412).title("Important information about BS412")
        .text("The ITU-R BS.412 limiter works best with a constant input level; stereo may be 3 dB louder than " "mono. Keep the 60-second output line near 0 dB and the short-term lines above -2 dB.\n\nDer ITU-R " "BS.412-Begrenzer arbeitet am besten mit konstantem Eingangspegel; Stereo darf 3 dB lauter sein als " "Mono. Die 60-Sekunden-Linie sollte nahe 0 dB, die Kurzzeitlinien ueber -2 dB liegen.")
        .meter(640, 420).make(make_warning).initItem(PARAM_bs412_quality_warning_dontshow)
        .init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_BS412AC).title("BS412 level warning")
        .text("The BS412 control is working too hard: it is meant for the last 1 to 2 dB. Lower the BS412 input " "drive until the short-term lines stay within 2 dB of the top, but not so far that the output line " "drops.")
        .meter(320, 224).make(make_warning).initItem(PARAM_bs412action_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_POLARST).title("Important information about Polar Stereo")
        .text("Polar Stereo is an old stereo standard that is still in use in some Eastern European countries, on FM " "stations on the OIRT band (64-73 MHz). YOU PROBABLY DON'T WANT THIS.")
        .meter(320, 192).make(make_warning).initItem(PARAM_polarstereo_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_FM_QUAL).title("FM processing warning")
        .text("Pre-emphasis is needed for FM broadcasts, but it reduces the audio quality.\n\nIf you don't use an FM " "transmitter, turn FM processing off to get brighter highs.")
        .meter(286, 170).make(make_warning).initItem(PARAM_fm_quality_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_STRDS).title("Stereo/RDS encoder not working!")
        .text("The current FM sound card output sample rate is too low to output a stereo coded signal with RDS. " "Please set the sample rate to 176.4 or 192 kHz.")
        .meter(227, 160).make(make_warning).initItem(PARAM_stereords_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_WEBINTE).flag(false).title("Web interface")
        .text("Set a proper whitelist and use a protected network: while the web interface is enabled, anyone who " "can reach it can change Orlavex settings.")
        .meter(256, 168).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_TRANSLA).flag(false).title("Translations")
        .text("Translations are made by Orlavex users and may be inaccurate. Problems can be reported, and improved " "translations found or uploaded, in the forum.")
        .meter(240, 160).make(make_warning).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_BUT_DEE).title("Butterworth FM de-emphasis")
        .text("When another device pre-emphasizes the de-emphasized output, its pre-emphasis is usually a " "first-order Butterworth filter, which is not phase linear. \"Non-phase linear de-emphasis\" matches " "it for better peak control, at the cost of peaks that need headroom.")
        .meter(555, 176).make(make_warning).initItem(PARAM_butterworth_deemphasis_warning_dontshow)
        .init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_BREVANE).title("Brevane Pipeline warning")
        .text("The older version of the Brevane Pipeline program adds loud hiss unless it is combined with certain " "other products. The version from Brevane One works fine.")
        .meter(320, 176).make(make_warning).initItem(PARAM_brevane_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_NOISEGA).title("Noise gate warning")
        .text("The noise gate seems to remove more audio than usual. Reduce its level or raise the input sound card " "gain (under Sound cards -> Input). This can be ignored for noisy or very quiet material.")
        .meter(320, 256).make(make_warning).initItem(PARAM_noisegate_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_AGC).title("AGC level warning")
        .text("The AGC seems to do very little. Raise the AGC drive or the input gain. This can be ignored for very " "quiet material.")
        .meter(320, 200).make(make_warning).initItem(PARAM_agclevel_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_LOWINPU).title("Low input level warning")
        .text("The input level is very low, which troubles the noise gate and the AGC. Raise the input sound card " "gain: the built-in presets expect music peaks between -6 and 0 dB. Raising that gain never causes " "clipping distortion.")
        .meter(320, 256).make(make_warning).initItem(PARAM_lowinput_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_HIGHCPU).title("CPU load warning")
        .text("The CPU load is very high. This can lead to audio hiccups.\n\nYou can change the CPU Usage setting " "under Configuration -> CPU & Latency to have more processing power available.")
        .meter(300, 300).make(make_warning).initItem(PARAM_toohighcpu_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_NOINPUT).title("No audio warning")
        .text("No audio is arriving. Orlavex expects its input from the sound card chosen under I/O -> Sound cards " "-> Input. Audio of another program on this computer can be fed through that program's plug-in " "interface or through a virtual sound card driver.")
        .meter(400, 256).make(make_warning).initItem(PARAM_no_input_warning_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),

    // Questions and their answers.
    row_of(RowClass::Built, PARAM_WARNING_MBBANDS).title("Multiband compressor 1 - Bands").text(kBandText)
        .meter(356, 136).make(make_question<kBandAnswers<0>, static_cast<int>(std::size(kBandAnswers<0>))>)
        .initItem(PARAM_multiband_reset_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_MB5BANDS).title("Multiband compressor 2 - Bands").text(kBandText)
        .meter(356, 136).make(make_question<kBandAnswers<2>, static_cast<int>(std::size(kBandAnswers<2>))>)
        .initItem(PARAM_multiband5_reset_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_MB3MICBANDS).title("Microphone Multiband compressor bands")
        .text(kBandText).meter(356, 136)
        .make(make_question<kBandAnswers<1>, static_cast<int>(std::size(kBandAnswers<1>))>)
        .initItem(PARAM_multiband3mic_reset_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_NCMEBANDS).title("Auto eq bands").text(kBandText).meter(356, 136)
        .make(make_question<kBandAnswers<4>, static_cast<int>(std::size(kBandAnswers<4>))>)
        .initItem(PARAM_ncme_reset_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_NCMEBASSBANDS).title("Bass eq bands").text(kBandText).meter(356, 136)
        .make(make_question<kBandAnswers<5>, static_cast<int>(std::size(kBandAnswers<5>))>)
        .initItem(PARAM_ncme_bass_reset_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_NDBANDS).title("Vizuror Idiravev bands").text(kBandText).meter(356, 136)
        .make(make_question<kBandAnswers<3>, static_cast<int>(std::size(kBandAnswers<3>))>)
        .initItem(PARAM_naturaldynamics_reset_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_EXTREME).title("Dizuzoz Udezodo mode")
        .text("You have just set the user interface mode to Dizuzoz Udezodo. Dizuzoz Udezodo contains extra settings " "that (almost) no-one should ever need; they are mainly there for testing purposes.\n\nAre you sure you " "want to continue?\n('No' will set the mode back to Expert)")
        .meter(340, 136).make(make_question<kExtremeAnswers, static_cast<int>(std::size(kExtremeAnswers))>)
        .initItem(PARAM_warning_extreme_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_LEGACYCLIPPER).title("Legacy clipper mode")
        .text("The advanced clipper has been improved since this preset was made. Enabling the improvements may " "change the sound slightly; it switches off \"Advanced Clipper: Highs: Legacy highest vs lowest highs " "priority behavior\" and \"Advanced Clipper: Distortion: Legacy highs/bass IMD protection\".\n\n" "Enable the improvements?")
        .meter(400, 168)
        .make(make_question<kLegacyClipperAnswers, static_cast<int>(std::size(kLegacyClipperAnswers))>)
        .initItem(PARAM_warning_legacyclipper_dontshow).init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_CLOSE).title("Close warning")
        .text("Do you really want to close Orlavex? If you choose YES, processing will stop!").meter(400, 84)
        .make(make_question<kCloseAnswers, static_cast<int>(std::size(kCloseAnswers))>)
        .initItem(PARAM_close_dontshow).init(InitSource::Constant)
        .hook(close_question, kDeclareOnly | kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_PAVOLEN_48KHZ).title("Adjust sample rate")
        .text("Your sample rate was changed to match the sample rate required by Pavolen.").meter(450, 160)
        .make(make_warning).initItem(PARAM_switch_to_48kHz_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_DECLIPGUISRATE).title("Declipping not shown in GUI")
        .text("When 'Ignore high frequencies' is enabled, the input waveform in the GUI doesn't show which samples " "are detected as being clipped.")
        .meter(207, 160).make(make_warning).initItem(PARAM_declipguisrate_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_SCHEDULER).title("Scheduler info")
        .text("Loading a preset resets nothing: settings that are missing from the preset file keep their values.\n\n" "Presets with other algorithms or band counts may glitch when they are switched, while thresholds and " "speeds change safely. Use \"Test\" to check loading and the transitions.")
        .meter(256, 280).make(make_warning).initItem(PARAM_scheduler_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_CONTROLKE).title("Precise control")
        .text("For fine slider control, hold CONTROL, or click the right mouse key while dragging with the left.\n\n" "The cursor keys move a slider: slower with CONTROL, faster with SHIFT.")
        .meter(440, 256).make(make_warning).initItem(PARAM_controlkey_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_QUILLEX0).title("Legacy Quillex version")
        .text("You're using a legacy Quillex stream format.\nUpdate all decoders and then switch to Version 2 for " "improved codec behavior.")
        .meter(440, 128).make(make_warning).initItem(PARAM_quillex0_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_NORBUFF).title("Sound card buffer problem - HD Output")
        .text("The sound card buffer of the HD output deviates too far from its target, usually because of clock " "differences between sound cards; this can cause dropouts.\n\nCheck that synchronisation to the output " "(and to the FM output when it is used) is Auto or On; Auto compares the sound card names. Very large " "clock offsets need settings that allow bigger adjustments.")
        .meter(512, 256).make(make_warning).initItem(PARAM_buffer_normal_failed_warning_dontshow)
        .init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_FM_BUFF).title("Sound card buffer problem - FM Output")
        .text("The sound card buffer of the FM output deviates too far from its target, usually because of clock " "differences between sound cards; this can cause dropouts.\n\nCheck that synchronisation of the input " "is Auto or On; Auto compares the sound card names. Very large clock offsets need settings that allow " "bigger adjustments.")
        .meter(512, 232).make(make_warning).initItem(PARAM_buffer_fm_failed_warning_dontshow)
        .init(InitSource::Constant).hook(mirror_popup, kStoreAndLoad),
    row_of(RowClass::Built, PARAM_WARNING_AUTODEP).title("Deprecated settings modified")
        .text("Some deprecated settings that are not currently used in this preset have been automatically updated " "to their new default values.\n\nIf you don't want this to happen in the future, enable 'Keep " "deprecated settings on preset load' under Configuration.")
        .meter(440, 160).make(make_warning).initItem(PARAM_autodep_dontshow).init(InitSource::Constant)
        .hook(mirror_popup, kStoreAndLoad),

    // Potential issues.
    heading_row(ID_OPEN_WEIRD, "Potential issues"),
    heading_row(PARAM_MESSAGE_NOISEGA, "Noise gate may be doing too much").post(kPostDisabled),
    row_of(RowClass::TextDisplay, PARAM_MESSAGE_NOISEGA_LONG, "%s|").textLength(1023)
        .text(message_text_of(PARAM_MESSAGE_NOISEGA_LONG)).textType(TYPE_DISPLAYTEXT)
        .hook(message_text, kDeclareOnly | kStoreAndLoad),
    heading_row(PARAM_MESSAGE_LOWINPU, "The input level is very low").post(kPostDisabled),
    row_of(RowClass::TextDisplay, PARAM_MESSAGE_LOWINPU_LONG, "%s|").textLength(1023)
        .text(message_text_of(PARAM_MESSAGE_LOWINPU_LONG)).textType(TYPE_DISPLAYTEXT)
        .hook(message_text, kDeclareOnly | kStoreAndLoad),
    heading_row(ID_MESSAGE_PNR_CONTIN, "Devovodi Continuous Learning is enabled").post(kPostDisabled),
    row_of(RowClass::TextDisplay, ID_MESSAGE_PNR_CONTIN_LONG, "%s|").textLength(1023)
        .text(message_text_of(ID_MESSAGE_PNR_CONTIN_LONG)).textType(TYPE_DISPLAYTEXT)
        .hook(message_text, kDeclareOnly | kStoreAndLoad),
    // The last item: after it every walk stores the chain's placements.
    row_of(RowClass::Button, ID_MESSAGE_PNR_CONTIN_BUTTON, "Turn Continuous Learning off|%s")
        .action(&Model::TurnOffContinuousLearning).hook(last_item, kAllPasses),
};

// ---- pass 2: rights; pass 3: active conditions; access-level displays ----

// The preset items need the presets right (category 64); the meter bar's further forms, the
// scopes' headings and the messages need level 100. Every other item: category 2, level 0.
struct TailRights {
    // Must be the identifier of a row in kRootBase; rules_name_root_items checks this during
    // compilation.
    int32_t id;
    // The access level the item requires. The list uses two: 0 for the preset buttons and web
    // links, and 100 for the preset menu's entries, the scopes and the messages.
    int32_t level;
    // The right the item belongs to, one of the two constants below. It is independent of the
    // level: the preset menu needs both the presets right and level 100.
    int32_t category;
};
constexpr int32_t kPresetsRight = 64, kEveryScope = 2;
// An item that is missing here keeps the level and category of its row, so a new preset button has
// to be entered to be put under the presets right. Should an identifier appear twice, the later
// entry wins, because with_tail_rules goes through the whole list.
constexpr TailRights kTailRights[] = {
    {ID_SUBLEVEL_BUTTONS, 0, kPresetsRight}, {ID_OPEN_BUTTONS, 0, kPresetsRight},
    {ID_ENUMACTION_RESET, 0, kPresetsRight}, {ID_ENUMACTION_LOAD, 0, kPresetsRight},
    {ID_ENUMACTION_SAVE, 0, kPresetsRight}, {ID_OPEN_BUTTONS3, 0, kPresetsRight},
    {ID_SUBLEVEL_BUTTONS_WEBINTERFACE, 0, kPresetsRight}, {ID_LINK_LOAD_AUDIO, 0, kPresetsRight},
    {ID_LINK_LOAD_AUDIO_FM, 0, kPresetsRight}, {ID_LINK_LOAD_ALL, 0, kPresetsRight},
    {ID_LINK_SAVE_AUDIO, 0, kPresetsRight}, {ID_LINK_SAVE_AUDIO_FM, 0, kPresetsRight},
    {ID_LINK_SAVE_ALL, 0, kPresetsRight},
    {ID_ENUMACTION_PRESETBRASTEL, 100, kPresetsRight}, {ID_OPEN_PRESETBRASTEL_RECENT, 100, kPresetsRight},
    {ID_OPEN_PRESETBRASTEL_CUSTOM, 100, kPresetsRight}, {ID_OPEN_PRESETBRASTEL_REPAIR, 100, kPresetsRight},
    {ID_OPEN_PRESETBRASTEL_PROCES, 100, kPresetsRight}, {ID_OPEN_PRESETBRASTEL_FM_AM, 100, kPresetsRight},
    {ID_OPEN_PRESETBRASTEL_INFO, 100, kPresetsRight}, {ID_OPEN_PRESETBRASTEL_OPTIONS, 100, kPresetsRight},
    {ID_OPEN_PRESETBRASTEL_LOAD, 100, kPresetsRight}, {ID_OPEN_PRESETBRASTEL_MANAGE, 100, kPresetsRight},
    {ID_PRESETBRASTEL_CREATE, 100, kPresetsRight}, {ID_PRESETBRASTEL_EXPORT_CURRENT, 100, kPresetsRight},
    {ID_PRESETBRASTEL_EXPORT_PRESET, 100, kPresetsRight}, {ID_PRESETBRASTEL_CLEAR_RECENT, 100, kPresetsRight},
    {ID_OPEN_WAVE_INPUT, 100, kEveryScope}, {ID_OPEN_WAVE_INPUT_KZXFP, 100, kEveryScope},
    {ID_OPEN_WAVE_OUTPUT, 100, kEveryScope}, {ID_OPEN_WAVE_OUTPUT_KZXFP, 100, kEveryScope},
    {INPUT_WAVE_PHASEROTATION, 100, kEveryScope}, {OUTPUT_WAVE_PHASEROTATION, 100, kEveryScope},
    {ID_OPEN_IO_IN, 100, kEveryScope}, {ID_OPEN_IO_IN_METERBAR, 100, kEveryScope},
    {ID_OPEN_IO_IN_KZXFP, 100, kEveryScope}, {ID_OPEN_IO_OUT, 100, kEveryScope},
    {ID_OPEN_IO_OUT_KZXFP, 100, kEveryScope}, {ID_OPEN_IO_MPX, 100, kEveryScope},
    {ID_OPEN_IO_ITU, 100, kEveryScope}, {ID_OPEN_IO_IN_SC, 100, kEveryScope},
    {ID_OPEN_IO_IN2_SC, 100, kEveryScope}, {ID_OPEN_IO_IN_WAVE, 100, kEveryScope},
    {ID_OPEN_IO_OUT_WAVE, 100, kEveryScope}, {ID_OPEN_IO_OUT_MPX, 100, kEveryScope},
    {ID_OPEN_IO_OUT_SC, 100, kEveryScope}, {ID_OPEN_IO_FMO_SC, 100, kEveryScope},
    {ID_OPEN_IO_LLO_SC, 100, kEveryScope}, {ID_OPEN_IO_I_OVERVIEW, 100, kEveryScope},
    {ID_OPEN_IO_O_OVERVIEW, 100, kEveryScope}, {ID_MpxPowerOut, 100, kEveryScope},
    {ID_OPEN_NATURALDYNAMICS_OUT3_METERBAR, 100, kEveryScope}, {ID_OPEN_NCME_OUT3_METERBAR, 100, kEveryScope},
    {ID_OPEN_NCME_OUT3_KZXFP, 100, kEveryScope}, {ID_OPEN_AGC_OUT3_METERBAR, 100, kEveryScope},
    {ID_OPEN_AGC_OUT3_KZXFP, 100, kEveryScope}, {ID_OPEN_NCME_BASS_OUT3_METERBAR, 100, kEveryScope},
    {ID_OPEN_NCME_BASS_OUT3_KZXFP, 100, kEveryScope}, {ID_OPEN_MULTIBAND_OUT3_KZXFP, 100, kEveryScope},
    {ID_OPEN_MULTIBAND3_OUT3_KZXFP, 100, kEveryScope}, {ID_OPEN_NCME_BASS_OUT3_METERBAR_1, 100, kEveryScope},
    {ID_OPEN_MULTIBAND5_OUT3_KZXFP, 100, kEveryScope}, {ID_OPEN_SINGLEBAND_OUT3_KZXFP, 100, kEveryScope},
    {ID_OPEN_CLIPPER_BC3_KZXFP, 100, kEveryScope}, {ID_OPEN_CLIPPER_OUT3_KZXFP, 100, kEveryScope},
    {ID_OPEN_BIYF_SBB_0, 100, kEveryScope}, {ID_OPEN_BIYF_SBB_1, 100, kEveryScope},
    {ID_OPEN_BIYF_SBB_2, 100, kEveryScope}, {ID_FM_LRBar, 100, kEveryScope},
    {PARAM_SHOW_NEWVERSION, 100, kEveryScope}, {ID_OPEN_WEIRD, 100, kEveryScope},
    {PARAM_MESSAGE_NOISEGA, 100, kEveryScope}, {PARAM_MESSAGE_NOISEGA_LONG, 100, kEveryScope},
    {PARAM_MESSAGE_LOWINPU, 100, kEveryScope}, {PARAM_MESSAGE_LOWINPU_LONG, 100, kEveryScope},
    {ID_MESSAGE_PNR_CONTIN, 100, kEveryScope}, {ID_MESSAGE_PNR_CONTIN_LONG, 100, kEveryScope},
    {ID_MESSAGE_PNR_CONTIN_BUTTON, 100, kEveryScope},
};

template <int32_t Id>
bool active_when_on(ParSet& set, Param&) {
    // The identifier is that of the switch to ask, not of the item being decided; a block's
    // heading, meter bar form and scale can thus share one condition.
    return on(set, Id);
}
// Looks at the item itself instead of a setting: an output scope counts as active while its level
// is not below the floor, so a silent output's scope drops out by itself.
bool above_floor(ParSet&, Param& item) { return !is_level_below_floor(&item); }
// Used for the filler scale alone, which keeps its place in the list but is not to be active at
// any time.
bool never_active(ParSet&, Param&) { return false; }
// Wraps fm_processing in the form of a condition, so the FM heading and scale follow the same
// engine flag as the hooks that enable the FM meters.
bool while_fm(ParSet& set, Param&) { return fm_processing(set); }
template <int K>
bool bass_eq_bar_active(ParSet& set, Param&) {
    // The same test as in bass_eq_scale, so a place's heading becomes active together with the
    // scale of that place. A new place would need an instance of both.
    return on(set, PARAM_NCME_BASS_on) && current(set, PARAM_NCME_BASS_after_mb1) == K;
}
// The AGC's wideband scale: with the two-band AGC (type 2) while the multiband block meters its
// wideband stage, otherwise while the AGC's own wideband bar is displayed and active.
bool agc_wideband_active(ParSet& set, Param&) {
    // The two sources do not mix: with type 2 the function returns here, and the AGC's own bar is
    // not asked even if the engine's flag is off. Without an engine the answer is false.
    if (current(set, PARAM_Agc_Type12) == 2) {
        const Common* engine = set.GetEngine();
        return engine && engine->widebandMeterActive.load(std::memory_order_relaxed) != 0;
    }
    Param* bar = set.GetParam(ID_Agc_OutBar_S);
    // The order of the two tests matters. displayed returns false for a missing item, so the
    // pointer is used only when the bar exists.
    return displayed(set, ID_Agc_OutBar_S) && bar->enabled.load();
}

struct TailActive {
    int32_t id;
    // Becomes the row's shownWhen. It receives the item as well as the set, which above_floor
    // needs; the conditions on switches ignore the item.
    ConditionFn when;
};
// The bass block's headings for places 1 to 5 are listed, but not the one for place 0: at_place
// shows that heading once at declaration and then leaves its visible flag alone, and a condition
// here would interfere with that. Headings whose enabled state is already set by a hook, such as
// MB1, need no entry either.
constexpr TailActive kTailActive[] = {
    {OUTPUT_NORMAL_WAVE, above_floor},
    {OUTPUT_FM_WAVE, above_floor},
    {PARAM_NoiseGate_Display_DBS, active_when_on<PARAM_NoiseEnabled>},
    {ID_FMHISS_OutBar3, active_when_on<PARAM_FmHiss_on>},
    {ID_OPEN_NATURALDYNAMICS_OUT3, active_when_on<PARAM_NATURALDYNAMICS_On>},
    {ID_OPEN_NATURALDYNAMICS_OUT3_METERBAR, active_when_on<PARAM_NATURALDYNAMICS_On>},
    {ID_OPEN_NCME_OUT3, active_when_on<PARAM_NCME_on>},
    {ID_OPEN_NCME_OUT3_METERBAR, active_when_on<PARAM_NCME_on>},
    {PARAM_NCME_Display_DBS, active_when_on<PARAM_NCME_on>},
    {ID_OPEN_BASSHARLUND_OUT3_1, active_when_on<PARAM_BassTolvenk_Enabled>},
    {ID_OPEN_BASSHARLUND_OUT3_2, active_when_on<PARAM_BassTolvenk_Enabled>},
    {ID_OPEN_BASSHARLUND_OUT3_3, active_when_on<PARAM_BassTolvenk_Enabled>},
    {ID_OPEN_BASSHARLUND_OUT3_4, active_when_on<PARAM_BassTolvenk_Enabled>},
    {ID_OPEN_BASSHARLUND_OUT3_5, active_when_on<PARAM_BassTolvenk_Enabled>},
    {ID_OPEN_AGC_OUT3, active_when_on<PARAM_DualbandEnabled>},
    {ID_OPEN_AGC_OUT3_METERBAR, active_when_on<PARAM_DualbandEnabled>},
    {PARAM_AGC_Display_DBS2, active_when_on<PARAM_DualbandEnabled>},
    {PARAM_AGC_Display_DBS, active_when_on<PARAM_DualbandEnabled_PRE>},
    {PARAM_AGC_Wideband_Display_DBS, agc_wideband_active},
    {PARAM_AGCCOMP_Display_DBS, active_when_on<PARAM_Singleband1_on>},
    {ID_OPEN_NCME_BASS_OUT3, active_when_on<PARAM_NCME_BASS_on>},
    {PARAM_NCME_BASS_Display_DBS, active_when_on<PARAM_NCME_BASS_on>},
    {PARAM_NCME_BASS_Display_DBS_1, active_when_on<PARAM_NCME_BASS_on>},
    {ID_OPEN_NCME_BASS_OUT3_METERBAR, bass_eq_bar_active<0>},
    {ID_OPEN_NCME_BASS_OUT3_METERBAR_1, bass_eq_bar_active<1>},
    {PARAM_MBOLD_Display_DBS, active_when_on<PARAM_MultibandEnabled>},
    {PARAM_MULTIBAND3_Display_DBS, active_when_on<PARAM_multiband3_on>},
    {PARAM_MULTIBAND5_Display_DBS, active_when_on<PARAM_multiband5_on>},
    {ID_OPEN_CLIPPER_BC3_1, active_when_on<PARAM_BassClipper_Enabled>},
    {PARAM_CLIP_BC_Display_DBS3_1, active_when_on<PARAM_BassClipper_Enabled>},
    {PARAM_CLIP_BC_Display_DBS3, active_when_on<PARAM_BassClipper_Enabled>},
    {PARAM_SBOLD_Display_DBS, active_when_on<PARAM_Singleband_on>},
    {PARAM_SBNEW_Display_DBS, active_when_on<PARAM_Singleband2_on>},
    {PARAM_CLIP_Display_DBS, active_when_on<PARAM_LoudnessOn>},
    {PARAM_FM_Display_DummyFillerShouldBeRemoved, never_active},
    {ID_SUBLEVEL_FM2, while_fm},
    {PARAM_FM_Display_DBS, while_fm},
};

// Displays whose shown state depends on the model's access level.
constexpr int32_t kTracksAccessLevel[] = {
    INPUT_WAVE_PHASEROTATION, OUTPUT_WAVE_PHASEROTATION, PARAM_NoiseGate_Display_DBS, ID_FMHISS_OutBar3,
    PARAM_NCME_Display_DBS, PARAM_AGC_Display_DBS, PARAM_AGC_Display_DBS2, PARAM_AGC_Wideband_Display_DBS,
    PARAM_AGCCOMP_Display_DBS, PARAM_NCME_BASS_Display_DBS, PARAM_MBOLD_Display_DBS, PARAM_MULTIBAND3_Display_DBS,
    PARAM_NCME_BASS_Display_DBS_1, PARAM_MULTIBAND5_Display_DBS, PARAM_CLIP_BC_Display_DBS3_1,
    PARAM_SBOLD_Display_DBS, PARAM_SBNEW_Display_DBS, PARAM_CLIP_BC_Display_DBS3, PARAM_CLIP_Display_DBS,
    PARAM_FM_Display_DummyFillerShouldBeRemoved,
};

template <size_t N>
constexpr std::array<SectionRow, N> with_tail_rules(const SectionRow (&base)[N]) {
    // A new array is filled because kRootBase is constant. The size follows from the argument, so
    // rows can be added without changing a count.
    std::array<SectionRow, N> rows{};
    for (size_t i = 0; i < N; ++i) {
        SectionRow row = base[i];
        // No break after a match, so the search runs on to the end of the list. An identifier
        // without a row simply matches nothing here, which is why the check further down is
        // needed.
        for (const TailRights& r : kTailRights)
            if (r.id == row.id) {
                row.requiredLevel = r.level;
                row.category = r.category;
            }
        // Replaces the row's condition instead of adding to it. A shownWhen written in kRootBase
        // for an item that is also in kTailActive would be lost without notice.
        for (const TailActive& a : kTailActive)
            if (a.id == row.id) row.shownWhen = a.when;
        // The flag is joined to the row's own ones, so the noise gate's scale keeps
        // kPostEnabledFollowsShown and gains kPostTrackAccessLevel. An assignment would drop the
        // first.
        for (int32_t id : kTracksAccessLevel)
            if (id == row.id) row.post |= kPostTrackAccessLevel;
        rows[i] = row;
    }
    return rows;
}
// Computed by the compiler, so the merging costs nothing at start. From here on this array is the
// one in use; kRootBase serves only as its source and for the check of the rules.
constexpr auto kRootRows = with_tail_rules(kRootBase);

// Every rule names an item of the root.
constexpr bool names_root_item(int32_t id) {
    // Searches the rows from before the merge, which is enough: with_tail_rules changes levels,
    // conditions and flags but not the identifiers.
    for (const SectionRow& row : kRootBase)
        if (row.id == id) return true;
    return false;
}
// Goes through all three lists and stops at the first identifier that no row has. A fourth list of
// rules would have to be added here by hand to be covered.
constexpr bool rules_name_root_items() {
    for (const TailRights& r : kTailRights)
        if (!names_root_item(r.id)) return false;
    for (const TailActive& a : kTailActive)
        if (!names_root_item(a.id)) return false;
    for (int32_t id : kTracksAccessLevel)
        if (!names_root_item(id)) return false;
    return true;
}
// Catches a mistyped identifier or a rule left behind after its row was removed. Without this the
// rule would just have no effect, and an item meant for level 100 would quietly keep its default
// level.
static_assert(rules_name_root_items(), "a tail rule names an item the root does not declare");

// Identifiers are unique over the root's rows, and so are its keys in their first 8 characters.
constexpr RowSpan kRootSpans[] = {row_span(kRootRows)};
// Covers the root's rows among themselves. It runs on the merged rows, the same ones that are
// registered below.
static_assert(section_rows_sound(kRootSpans));

}  // namespace

// Has to be built from kRootRows. With kRootBase it would compile and show the same items, but
// without their required levels, categories and active conditions.
const SectionTable kRootTable = section_table("root items", kRootRows);
