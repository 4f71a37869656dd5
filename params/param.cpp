/*
 * Provides the common base of all parameters: labels, text slots, rights per scope, change flags
 * and links to widgets. A setter stores its new state, marks a flag set such as redraw or changed,
 * and calls QueueAtModel, which hands the parameter to the model once. UpdateControls then takes
 * the flags of scope 0 and calls the linked widgets, while flags of other scopes stay set for
 * their own readers. Whether a parameter is listed or shown is not stored but worked out from
 * several flags, so the setters compare the result before and after a change. Most virtual methods
 * here give neutral answers for derived classes to replace.
 */
#include "params/param.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "params/param_control.h"
#include "params/param_owner.h"
#include "params/value_param.h"

namespace {

// Indexed by type code, so the order must match the TYPE_ constants. The array has a fixed size: a
// name left out shifts the later ones and leaves a null pointer at the end.
const char* const kTypeCodeNames[TYPE_CODE_COUNT] = {
    "TYPE_DUMMY", "TYPE_EMPTY", "TYPE_BOOL", "TYPE_FLOAT", "TYPE_FLOATDB", "TYPE_FLOATINVDISP", "TYPE_FLOATREV",
    "TYPE_TILT", "TYPE_INT", "TYPE_HEX", "TYPE_DEC", "TYPE_PRESETS", "TYPE_ENUM", "TYPE_ENUMACTION",
    "TYPE_ENUMACTION2", "TYPE_SUBLEVEL", "TYPE_STRING", "TYPE_PEQ", "TYPE_DISPLAYONE", "TYPE_DISPLAYTWO",
    "TYPE_DISPLAYDBS", "TYPE_WAVE", "TYPE_DCWAVE", "TYPE_MPX", "TYPE_PHASEROTATOR", "TYPE_AZIMUTH",
    "TYPE_MBBANDS", "TYPE_BS412", "TYPE_RDS", "TYPE_ASIOBUFFERINFO", "TYPE_BUTTON", "TYPE_FMHISS",
    "TYPE_RESAMPLE", "TYPE_WARNING", "TYPE_WARNINGMINI", "TYPE_QUESTION", "TYPE_BANDPASSMINI", "TYPE_FMMINI",
    "TYPE_QUALITYLATENCYMINI", "TYPE_SOUNDCARDMINI", "TYPE_HR", "TYPE_BR", "TYPE_BEGIN", "TYPE_COPY",
    "TYPE_BOTTOMSWITCH", "TYPE_RF", "TYPE_DISPLAYTEXT", "TYPE_PRECLIP", "TYPE_SPECTRUM", "TYPE_VARNOKKOEKERROR",
    "TYPE_QLXRECEIVER", "TYPE_GONIO", "TYPE_LINK", "TYPE_LISTMANAGER",
};

// Web kinds of the type codes; codes 0 to 2 are not served by the base table.
const int32_t kWebKinds[TYPE_CODE_COUNT] = {
    OMITTED, OMITTED, OMITTED,                 // DUMMY, EMPTY, BOOL (the class chooses)
    SLIDER, SLIDER, SLIDER, SLIDER, SLIDER,    // FLOAT .. TILT
    SLIDER, HEX, DEC,                          // INT, HEX, DEC
    ENUMACTION2A, ENUM, ENUM, OMITTED,         // PRESETS, ENUM, ENUMACTION, ENUMACTION2
    HEADER, STRING, PEQ, DISPLAYONE, DISPLAYTWO, DISPLAYDBS, WAVE, DCWAVE, MPX,
    OMITTED, OMITTED, MBBANDS, OMITTED, OMITTED, OMITTED,  // PHASEROTATOR .. ASIOBUFFERINFO
    BUTTON, OMITTED, OMITTED, OMITTED, STRING, OMITTED,    // BUTTON .. QUESTION
    OMITTED, OMITTED, OMITTED, OMITTED,                    // BANDPASSMINI .. SOUNDCARDMINI
    HEADER, OMITTED, OMITTED, OMITTED, OMITTED,            // HR, BR, BEGIN, COPY, BOTTOMSWITCH
    RF, STRING, OMITTED, SPECTRUM, VARNOKKOEKERROR, QUILLEXRECEIVER, OMITTED, LINK, LISTMANAGER,
};

// Stands in for labels when none are given: one label whose caption and value part are both empty.
ParamLabels unlabelled_record() {
    ParamLabels r;
    make_param_labels_cleared(r, "|");
    return r;
}

ParamLabels copy_labels(const ParamLabels& source) {
    ParamLabels r;
    // The count is forced into the range of the array here, and the later loops over labels rely
    // on it.
    r.count = std::clamp(source.count, 0, kMaxLabels);
    for (int i = 0; i < r.count; ++i) copy_bounded(r.labels[i], source.labels[i], kLabelLength);
    return r;
}

// The shown labels: the declared ones without braces.
ParamLabels shown_labels_of(const ParamLabels& declared) {
    ParamLabels r;
    r.count = declared.count;
    for (int i = 0; i < r.count; ++i) {
        int n = 0;
        // Dropping characters can only shorten a label, so the result fits an array of the same
        // size. "Gain|{x} dB" becomes "Gain|x dB".
        for (const char* c = declared.labels[i]; *c; ++c)
            if (*c != '{' && *c != '}') r.labels[i][n++] = *c;
        r.labels[i][n] = '\0';
    }
    return r;
}

}  // namespace

const char* type_code_name(int32_t typeCode) {
    // Guards the table against codes that are negative or too large, which get a name of their
    // own.
    if (typeCode < 0 || typeCode >= TYPE_CODE_COUNT) return "TYPE_UNKNOWN";
    return kTypeCodeNames[typeCode];
}

int32_t web_kind_of_type_code(int32_t typeCode) {
    // The first three codes get OMITTED here; a class that has a web widget under such a code must
    // override WebWidgetType.
    if (typeCode < 3 || typeCode >= TYPE_CODE_COUNT) return OMITTED;
    return kWebKinds[typeCode];
}

Param::Param(ParamOwner* model_, char* textPool_, int32_t id_, int32_t typeCode_, const ParamLabels& labels_)
    : model(model_), id(id_), typeCode(typeCode_), declaredLabels(copy_labels(labels_)),
      labels(shown_labels_of(declaredLabels)), textPool(textPool_) {
    for (int s = 0; s < kScopeCount; ++s) {
        // All scopes begin as members and shown, so the first UpdateViewMembership acts on those
        // that turn out to lack the rights.
        shown[s].store(true, std::memory_order_relaxed);
        member[s].store(true, std::memory_order_relaxed);
    }
}

Param::Param(ParamOwner* model_, char* textPool_, int32_t id_, int32_t typeCode_)
    : Param(model_, textPool_, id_, typeCode_, unlabelled_record()) {}

Param::~Param() = default;

// ---------------------------------------------------------------- base virtual operations

bool makes_page_widget(int32_t t) {
    // Lists the type codes that get a widget on a page. A code added later falls to the default
    // and gets none until it is listed here.
    switch (t) {
        case TYPE_BOOL: case TYPE_FLOAT: case TYPE_FLOATDB: case TYPE_FLOATINVDISP: case TYPE_FLOATREV:
        case TYPE_TILT: case TYPE_INT: case TYPE_HEX: case TYPE_DEC: case TYPE_PRESETS: case TYPE_ENUM:
        case TYPE_ENUMACTION: case TYPE_ENUMACTION2: case TYPE_STRING: case TYPE_PEQ: case TYPE_DISPLAYONE:
        case TYPE_DISPLAYTWO: case TYPE_DISPLAYDBS: case TYPE_WAVE: case TYPE_DCWAVE: case TYPE_MPX:
        case TYPE_PHASEROTATOR: case TYPE_AZIMUTH: case TYPE_MBBANDS: case TYPE_BS412: case TYPE_RDS:
        case TYPE_ASIOBUFFERINFO: case TYPE_BUTTON: case TYPE_RESAMPLE: case TYPE_BANDPASSMINI: case TYPE_RF:
        case TYPE_DISPLAYTEXT: case TYPE_SPECTRUM: case TYPE_GONIO:
            return true;
        default:
            return false;
    }
}

// Works out two flags for each scope: member, from the rights alone, and shown, which also needs
// the level to reach the threshold. With rights 6, mask 4, level 1 and threshold 2 a scope is a
// member but not shown. The rights array must hold kScopeCount words.
void Param::UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                                 const int32_t*) {
    const bool single = singleScope.load(std::memory_order_relaxed);
    const int singleIndex = singleScopeIndex.load(std::memory_order_relaxed);
    for (int s = 0; s < kScopeCount; ++s) {
        bool isMember = (rights[s] & rightsMask) != 0;
        // A parameter bound to a single scope is a member there at most, whatever rights the other
        // scopes have.
        if (single) isMember = isMember && s == singleIndex;
        const bool isShown = isMember && level >= threshold;
        // The exchange stands before the test of active so that the flag is stored in any case. An
        // inactive parameter is hidden already, so its widgets need no redraw.
        if (member[s].exchange(isMember) != isMember && active.load()) {
            redraw.Mark(s, 1);
            QueueAtModel();
        }
        // A change of the shown state goes to the model with its scope, and only while the
        // parameter is visible and a GUI is running.
        if (shown[s].exchange(isShown) != isShown && visible.load() && model && model->IsGuiActive())
            model->NotifyChannelRights(s);
    }
}

// From here on come the neutral answers: a parameter with no value, no settings, no web record and
// nothing to reset. A derived class overrides those that apply to it.
bool Param::ResetIfUnmodified() { return false; }

const char* Param::GetLabelText(int scope, int index) { return CopyLabelToSlot(scope, index); }

bool Param::HandleWebInput(WebClient&, const int32_t*, int, WebUpdateState&) { return false; }
void Param::WriteWebUpdate(WebClient&, WebUpdateState&, uint16_t*, int&) {}
void Param::WriteWebSetup(uint16_t*, int&) {}
int32_t Param::WebWidgetType() { return web_kind_of_type_code(typeCode); }
void Param::UpdateTextWidth() {}

int Param::CaptionLength(int scope) {
    // Goes through the virtual GetLabelText, so it measures the label as the derived class shows
    // it; "Gain|dB" gives 4. For labels built in the slot, the call overwrites what that slot
    // held.
    const char* text = GetLabelText(scope, 0);
    if (!text) return 0;
    int n = 0;
    while (text[n] && text[n] != '|') ++n;
    return n;
}

bool Param::TakeContentChanged(int) { return false; }
bool Param::IsContentChanged(int) { return false; }
bool Param::IsLiveDisplay() { return false; }
bool Param::IsStreamingDisplay() { return false; }
void Param::RefreshFromEngine(int, float) {}
bool Param::IsSectionResettable() { return false; }
bool Param::IsResettable() { return false; }
Param* Param::SetResetMode(int) { return this; }
bool Param::ResetValue(int, bool) { return false; }
bool Param::IsInPresets(bool) { return false; }
bool Param::IsInPresetScope(bool, int) { return false; }
Param* Param::SetInPresets(bool) { return this; }
Param* Param::SetInPresetsOptional(bool) { return this; }
bool Param::IsIncluded(int) { return false; }
Param* Param::SetIncluded(bool) { return this; }
Param* Param::MarkValueChanged(int) { return this; }
bool Param::TakeValueChanged(int) { return false; }
const char* Param::GetAltName() { return ""; }
const ParamNames* Param::GetAltNames() { return nullptr; }
const ParamNames* Param::GetLongNames() { return nullptr; }
int Param::SettingValueCount() { return 0; }
const char* Param::GetSettingName(int) { return ""; }
const char* Param::GetOlderSettingName(int) { return nullptr; }
bool Param::IsSaved() { return false; }
bool Param::IsSavedInScope(int) { return false; }
Param* Param::SetSaved(bool) { return this; }
std::string Param::GetSettingValueText(int) { return std::string(); }
bool Param::SetFromSettingText(int, const char*) { return false; }
bool Param::TakesSettingText(int, const char*) { return true; }
int Param::SettingTextLimit(int) { return -1; }

void report_setting_bounds(const char* section, const char* name, const char* text, const char* taken) {
    // Null arguments are printed as empty texts and a missing section as "Settings", because
    // passing null to %s is undefined. The refused text is cut to 64 characters.
    std::fprintf(stderr, "Settings: \"%s\" in [%s]: \"%.64s\" is outside its range; %s is used\n", name ? name : "",
                 section && section[0] ? section : "Settings", text ? text : "", taken ? taken : "");
}
std::string Param::GetDisplayText() { return std::string(); }
const char* Param::GetAltKey() { return ""; }
bool Param::HasKey() { return false; }
const char* Param::GetKey() { return ""; }
bool Param::IsSkippedInPartialSave() { return false; }
Param* Param::SetSkippedInPartialSave(bool) { return this; }
float Param::GetSliderPosition() { return 0.0f; }
bool Param::SetSliderPosition(float) { return false; }
Param* Param::MarkContentChanged() { return this; }
bool Param::IsAtDefault() { return false; }

// ---------------------------------------------------------------- slots

char* Param::TextSlot(int scope) const {
    if (!textPool || scope < 0 || scope >= kScopeCount) return nullptr;
    // The pool is one block with kTextSlotSize bytes for each scope, so the slot of scope 2 starts
    // at twice that size. The pool must hold kScopeCount slots.
    return textPool + static_cast<size_t>(scope) * kTextSlotSize;
}

const char* Param::CopyLabelToSlot(int scope, int index) {
    char* slot = TextSlot(scope);
    if (!slot || index < 0) return nullptr;
    // The lock covers the count and the copy together, so a label is not read while a holder of
    // the same mutex changes it. The returned slot is read without the lock and lasts until its
    // next write.
    std::lock_guard<std::mutex> lock(labelsMutex);
    if (index >= labels.count) return nullptr;
    copy_bounded(slot, labels.labels[index], kLabelLength);
    slot[kLabelLength] = '\0';
    return slot;
}

// Returns a copy, so the caller can read the labels without holding the mutex.
ParamLabels Param::GetShownLabels() {
    std::lock_guard<std::mutex> lock(labelsMutex);
    return labels;
}

// ---------------------------------------------------------------- marking

void Param::QueueAtModel() {
    // Without controls there is no widget to update. The flags marked before the call stay set, so
    // readers of other scopes still find them.
    if (!hasControls.load(std::memory_order_acquire)) return;
    // Only the first caller adds the parameter; later changes join the same pending entry until
    // UpdateControls clears the flag.
    if (queued.exchange(true, std::memory_order_acq_rel)) return;
    if (model) model->AddPendingParam(this);
}

void Param::MarkChanged(int scope, int kind) {
    // The mark comes before the queuing, so that an update running at once already sees it.
    changed.Mark(scope, kind);
    QueueAtModel();
    changeKind.store(5, std::memory_order_relaxed);
}

// Unlike MarkChangedAllScopes, this uses MarkScopes and leaves changeKind as it is.
void Param::MarkAllChanged() {
    changed.MarkScopes();
    QueueAtModel();
}

void Param::MarkChangedAllScopes() {
    changed.MarkAll();
    QueueAtModel();
    changeKind.store(5, std::memory_order_relaxed);
}

void Param::UpdateControls() {
    // Cleared before the flags are taken, so a change made during this update queues the parameter
    // again instead of being lost.
    queued.store(false, std::memory_order_release);
    // Held throughout the widget calls, which keeps the links in place. The mutex is not
    // recursive: a widget called from here must not add or remove links of this parameter.
    std::lock_guard<std::mutex> lock(linksMutex);
    if (redraw.Take(0)) {
        const bool hidden = IsHiddenInScope(0);
        for (ParamControlBase* link : controls)
            if (link->widget) link->widget->SetHiddenByModel(hidden);
    }
    // Goes to the dependents, the widgets that follow this parameter's state, whereas the other
    // steps go to the controls.
    if (stateChanged.Take(0)) {
        for (ParamControlBase* link : dependents)
            if (link->widget) link->widget->UpdateActiveState();
    }
    // Options are refreshed before the value, so a value update meets widgets that already have
    // the new options.
    if (TakeContentChanged(0)) {
        for (ParamControlBase* link : controls)
            if (link->widget) link->widget->UpdateOptions();
    }
    if (changed.Take(0)) {
        for (ParamControlBase* link : controls)
            if (link->widget) link->widget->UpdateValue();
    }
    if (TakeValueChanged(0)) {
        for (ParamControlBase* link : controls) {
            // The link is asked for its parameter instead of taking this one, and a link without a
            // parameter gets a disabled widget.
            Param* p = link->GetParam();
            if (link->widget) link->widget->SetEnabled(p ? p->IsIncluded(0) : false);
        }
    }
}

void Param::RefreshDisplayIfWatched() {
    // Skips the engine when nobody watches. RefreshFromEngine does nothing in the base, so this
    // matters to classes that override it.
    if (liveWatchers.load(std::memory_order_relaxed) > 0)
        RefreshFromEngine(0, model ? model->GetDisplayDelay(0) : 0.0f);
}

// ---------------------------------------------------------------- derived states

bool Param::DeprecatedClauseHolds() {
    // A deprecated parameter stays in view if deprecated ones are to be shown, or if it is enabled
    // and differs from its default. The base IsAtDefault answers false, so a class that does not
    // override it counts as differing.
    return !deprecated.load() || showDeprecated.load() || (enabled.load() && !IsAtDefault());
}

bool Param::IsListedNow() { return visible.load() && DeprecatedClauseHolds(); }

bool Param::IsInUse(int scope) {
    if (scope >= kScopeCount) return false;
    // A negative scope skips the rights test and asks about the parameter as a whole.
    if (scope >= 0 && !shown[scope].load()) return false;
    return DeprecatedClauseHolds();
}

bool Param::AreWidgetsShownNow() { return active.load() && DeprecatedClauseHolds() && overrideShown.load(); }

// Adds membership of the scope to the conditions of AreWidgetsShownNow and gives the opposite
// answer; a scope out of range counts as hidden.
bool Param::IsHiddenInScope(int scope) {
    if (scope < 0 || scope >= kScopeCount) return true;
    if (!(active.load() && member[scope].load() && DeprecatedClauseHolds())) return true;
    return !overrideShown.load();
}

// ---------------------------------------------------------------- state setters

bool Param::IsShownDespiteDeprecation(int scope) {
    if (scope >= kScopeCount) return false;
    if (scope >= 0 && !shown[scope].load()) return false;
    if (!deprecated.load() || showDeprecated.load()) return true;
    // Differs from DeprecatedClauseHolds in that enabled plays no part, while the parameter must
    // have at least one setting value.
    return SettingValueCount() > 0 && !IsAtDefault();
}

void Param::SetVisible(bool flag) {
    // A visibility that follows the rights is set by RefreshShown, and a locked one keeps its
    // value, so requests from elsewhere are ignored.
    if (visibleFollowsRights.load() || visibilityLocked.load()) return;
    if (visible.exchange(flag) == flag) return;
    // layoutSilent suppresses the notice only; the new state has been stored by then.
    if (!layoutSilent.load() && model && model->IsGuiActive()) model->NotifyChannelRights(-1);
}

// Sets active, not the field named enabled, which RefreshShown maintains from the argument it is
// given.
void Param::SetEnabled(bool flag) {
    if (active.exchange(flag) == flag) return;
    redraw.MarkAll();
    // The widgets that show the parameter's active state (the displays draw nothing while it is
    // clear) refresh it at the next update, as they do when the shown state changes it.
    stateChanged.MarkAll();
    QueueAtModel();
}

void Param::SetAvailable(bool flag) {
    SetVisible(flag);
    SetEnabled(flag);
}

bool Param::IsWebActive() {
    // A parameter that cannot be changed is not active on the web. A deprecated one that is not to
    // be shown must also be active and away from its default.
    return changeable.load() && !(deprecated.load() && !showDeprecated.load() && (!active.load() || IsAtDefault()));
}

bool Param::IsWebActiveIn(int scope) {
    if (!enabled.load() || scope < 0 || scope >= kScopeCount || !member[scope].load()) return false;
    return IsWebActive();
}

void Param::SetEditable(bool shownFlag, bool changeableFlag) {
    if (overrideShown.exchange(shownFlag) != shownFlag) {
        redraw.MarkAll();
        QueueAtModel();
    }
    // Inclusion can depend on changeable, as it does for buttons, so the widgets are made to check
    // their enabled state again.
    if (changeable.exchange(changeableFlag) != changeableFlag) MarkValueChanged(-1);
}

void Param::SetDeprecated(bool deprecatedFlag, bool showDeprecatedFlag) {
    // Both results must be taken before the flags are stored, or there would be nothing to compare
    // with. Setting deprecated on a parameter with a changed value may alter neither, and then
    // nothing is redrawn.
    const bool listedBefore = IsListedNow();
    const bool shownBefore = AreWidgetsShownNow();
    deprecated.store(deprecatedFlag);
    showDeprecated.store(showDeprecatedFlag);
    if (IsListedNow() != listedBefore && model && model->IsGuiActive())
        model->NotifyChannelRights(-1);
    if (AreWidgetsShownNow() != shownBefore) {
        redraw.MarkAll();
        QueueAtModel();
    }
}

bool Param::SetValueAndGet(int32_t* engineCopy, int value) {
    bool changed = false;
    // The casts find which value type the object holds; for a bool, any number but 0 means true.
    // Parameters of other value types, such as texts, are left alone and give false.
    if (auto* b = dynamic_cast<ValueParam<bool>*>(this)) changed = b->SetValue(value != 0);
    else if (auto* e = dynamic_cast<ValueParam<int32_t>*>(this)) changed = e->SetValue(value);
    else if (auto* i = dynamic_cast<ValueParam<int64_t>*>(this)) changed = i->SetValue(value);
    // The caller's copy gets the requested number, not the stored one, whether or not the
    // parameter changed.
    if (engineCopy) *engineCopy = value;
    return changed;
}

void Param::TrackBypass() {
    tracksBypass.store(true);
    const bool engineBypassed = model ? model->IsBypassed() : false;
    // A disabled parameter is inoperable with or without bypass, so the flag is recorded without
    // waking the dependents.
    if (!enabled.load()) {
        bypassed.store(engineBypassed);
        return;
    }
    if (bypassed.exchange(engineBypassed) != engineBypassed) {
        stateChanged.MarkAll();
        QueueAtModel();
    }
}

// The caller takes both arguments before its change; this compares them with the present results.
// A change of listing goes to the model, a change of the shown widgets to the redraw flags.
void Param::UpdateAfterValueChange(bool listedBefore, bool shownBefore) {
    if (IsListedNow() != listedBefore && model && model->IsGuiActive())
        model->NotifyChannelRights(-1);
    if (AreWidgetsShownNow() != shownBefore) {
        redraw.MarkAll();
        QueueAtModel();
    }
}

void Param::RefreshShown(bool newEnabled) {
    auto operable = [this] { return enabled.load() && (!tracksBypass.load() || !bypassed.load()); };
    // Taken before bypassed and enabled change, for the comparison at the end. With tracking on
    // and enabled unchanged at true, a bypass that switches on turns operable from true to false
    // and refreshes the dependents.
    const bool operableBefore = operable();
    bypassed.store(model ? model->IsBypassed() : false);
    if (newEnabled != enabled.load()) {
        // The enabled flag is part of the deprecation rule, so changing it can add or remove a
        // deprecated parameter from the list.
        const bool listedBefore = IsListedNow();
        const bool shownBefore = AreWidgetsShownNow();
        enabled.store(newEnabled);
        UpdateAfterValueChange(listedBefore, shownBefore);
        if (activeFollowsRights.load() && active.load() != newEnabled) {
            active.store(newEnabled);
            redraw.MarkAll();
            QueueAtModel();
        }
        if (visibleFollowsRights.load() && visible.load() != newEnabled) {
            // Stored directly because SetVisible returns early for a parameter whose visibility
            // follows the rights.
            visible.store(newEnabled);
            if (model && model->IsGuiActive()) model->NotifyChannelRights(-1);
        }
    }
    bool levelMoved = false;
    if (tracksAccessLevel.load(std::memory_order_relaxed) && model) {
        const int32_t level = model->GetAccessLevel();
        // A moved access level wakes the dependents even if the parameter itself is as operable as
        // before.
        levelMoved = accessLevel.exchange(level, std::memory_order_relaxed) != level;
    }
    if (operable() != operableBefore || levelMoved) {
        stateChanged.MarkAll();
        QueueAtModel();
    }
}

void Param::TrackAccessLevel() {
    tracksAccessLevel.store(true, std::memory_order_relaxed);
    // Records the present level, so that the next RefreshShown does not take it for a change.
    accessLevel.store(model ? model->GetAccessLevel() : 0, std::memory_order_relaxed);
}

void Param::ResetAndFlagModel(int kind) {
    const bool changedValue = ResetValue(kind, true);
    // The settings are flagged only if the reset altered the value, so resetting an untouched
    // parameter leaves them unflagged.
    if (changedValue && model) model->SetSettingsChanged();
}

void Param::ShowInDetailDisplay(bool flag) {
    if (model) model->SetDisplayedParam(this, flag);
}

// ---------------------------------------------------------------- widget links

void Param::AddControl(ParamControlBase* link) {
    std::lock_guard<std::mutex> lock(linksMutex);
    controls.push_back(link);
}

void Param::AddDependent(ParamControlBase* link) {
    std::lock_guard<std::mutex> lock(linksMutex);
    dependents.push_back(link);
}

// Removes the link from both lists, as it may be in either. The lock makes the call wait for a
// running update, after which this parameter no longer uses the link; call it before the link is
// destroyed.
void Param::RemoveLink(ParamControlBase* link) {
    std::lock_guard<std::mutex> lock(linksMutex);
    controls.erase(std::remove(controls.begin(), controls.end(), link), controls.end());
    dependents.erase(std::remove(dependents.begin(), dependents.end(), link), dependents.end());
}

size_t Param::ControlCount() {
    std::lock_guard<std::mutex> lock(linksMutex);
    return controls.size();
}

size_t Param::DependentCount() {
    std::lock_guard<std::mutex> lock(linksMutex);
    return dependents.size();
}

// Refreshes the dependents at once, without flags or the queue. As in UpdateControls, the links
// stay locked during the calls.
void Param::UpdateDependentStates() {
    std::lock_guard<std::mutex> lock(linksMutex);
    for (ParamControlBase* link : dependents)
        if (link->widget) link->widget->UpdateActiveState();
}

bool Param::OnHelpRequested() {
    if (model) model->ShowHelp(this);
    // The request counts as handled even when there is no model to show the help.
    return true;
}
