/*
 * Implements the list items that carry no setting of their own, mostly by answering the label,
 * inclusion and web calls of Param. Copies, pages and buttons share one inclusion scheme:
 * UpdateViewMembership passes the rights words to a ScopedInclusion, which marks each scope whose
 * flag changed, and the mark queues the parameter so that its widgets are enabled or disabled at
 * the next update. Buttons add a press, which is carried out only while they are enabled and
 * included in the scope concerned.
 */
#include "params/p_structural.h"

#include <cstring>

#include "params/param_owner.h"
#include "params/param_slider.h"
#include "params/web_client.h"

namespace {

ParamLabels caption_labels(const char* caption) {
    ParamLabels r;
    // A null caption leaves the record as constructed, unlike an empty caption, which is passed on
    // as a label.
    if (caption) make_param_labels_cleared(r, caption);
    return r;
}

ParamLabels one_empty_label() {
    ParamLabels r;
    return make_param_labels_cleared(r, "");
}

// The marking rule of the per-scope value-changed flags: -1 all 31 scopes, 0..2 all three,
// 30 only raises the change, others the scope and its partner; then queued.
void mark_scope_changed(Param& p, ScopeFlags& flags, int scope) {
    if (scope == -1) flags.MarkAll();
    else flags.Mark(scope, 1);
    // Queuing comes after the mark, so that the update it leads to finds the flag set.
    p.QueueAtModel();
}

// Takes the caption part of the first label, up to the bar and at most 100 characters: "Start|now"
// gives "Start". A record without labels gives an empty text.
std::string button_text(const ParamLabels& labels) {
    if (labels.count < 1) return std::string();
    std::string text = labels.labels[0];
    const size_t bar = text.find('|');
    if (bar != std::string::npos) text.resize(bar);
    if (text.size() > 100) text.resize(100);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- PBegin, PHr, PBr, PEmpty

PBegin::PBegin(ParamOwner* model, char* textPool, int32_t id, const char* caption)
    : Param(model, textPool, id, TYPE_BEGIN, caption_labels(caption)) {}

const char* PBegin::GetLabelText(int scope, int index) { return CopyLabelToSlot(scope, index); }

PHr::PHr(ParamOwner* model, char* textPool, int32_t id, const char* caption, bool flag_, int32_t style_, int32_t level_,
         int32_t third_)
    : Param(model, textPool, id, TYPE_HR, caption_labels(caption)), flag(flag_), style(style_), level(level_),
      third(third_) {}

const char* PHr::GetLabelText(int scope, int index) {
    char* slot = TextSlot(scope);
    const ParamLabels shown = GetShownLabels();
    if (!slot || index < 0 || index >= shown.count) return nullptr;
    // The added bar ends the caption, so a reader that splits at the bar finds an empty value
    // part. An overlong caption is cut to the slot, and the bar may then be lost.
    std::snprintf(slot, kLabelSlotSize, "%s|", shown.labels[index]);
    return slot;
}

PBr::PBr(ParamOwner* model, char* textPool, int32_t id, const ParamLabels& labels, bool compact_, bool startsColumns_,
         int32_t columns_)
    : Param(model, textPool, id, TYPE_BR, labels), compact(compact_), startsColumns(startsColumns_),
      columns(columns_) {}

// Any index gives an empty text; null is returned only when the scope has no slot.
const char* PBr::GetLabelText(int scope, int) {
    char* slot = TextSlot(scope);
    if (!slot) return nullptr;
    slot[0] = '\0';
    return slot;
}

PEmpty::PEmpty(ParamOwner* model, char* textPool, int32_t id, const ParamLabels& labels)
    : Param(model, textPool, id, TYPE_EMPTY, labels) {}

const char* PEmpty::GetLabelText(int scope, int) {
    char* slot = TextSlot(scope);
    if (!slot) return nullptr;
    slot[0] = '\0';
    return slot;
}

// ---------------------------------------------------------------- per-scope inclusion

ScopedInclusion::ScopedInclusion() {
    // Every scope starts included, so the first Update marks just the scopes that lose inclusion.
    // Relaxed stores are enough while the object is still being constructed.
    for (auto& s : scopes) s.store(true, std::memory_order_relaxed);
}

void ScopedInclusion::Update(Param& owner, int rightsMask, const int32_t* inclusionWords) {
    // Without inclusion words the flags stay as they were.
    if (!inclusionWords) return;
    for (int s = 0; s < kScopeCount; ++s) {
        // As for a value: the scope's word must grant the parameter's rights category.
        const bool flag = (inclusionWords[s] & rightsMask) != 0;
        // The exchange comes first so that the scope's flag is kept up to date even while included
        // is off. No mark is needed then, because Get answers false whatever the flag says. With a
        // word of 6, a mask of 4 gives true and a mask of 8 gives false.
        if (scopes[s].exchange(flag) != flag && included.load()) owner.MarkValueChanged(s);
    }
}

bool ScopedInclusion::Get(int scope) const {
    if (!included.load()) return false;
    // A negative scope asks for the overall switch alone; a scope past the end is not included.
    return scope < 0 || (scope < kScopeCount && scopes[scope].load());
}

// ---------------------------------------------------------------- PCopy

PCopy::PCopy(ParamOwner* model, char* textPool) : Param(model, textPool, -1, TYPE_COPY, one_empty_label()) {
    webWidth = 0;
    webHeight = 0;
}

void PCopy::UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                                 const int32_t* inclusionWords) {
    // The base keeps membership and visibility but ignores the inclusion words, so both calls are
    // needed.
    Param::UpdateViewMembership(threshold, level, rightsMask, rights, inclusionWords);
    inclusion.Update(*this, rightsMask, inclusionWords);
}

bool PCopy::IsIncluded(int scope) { return inclusion.Get(scope); }

Param* PCopy::SetIncluded(bool flag) {
    // The switch affects every scope at once, hence the mark for -1; setting it to its present
    // state marks nothing.
    if (inclusion.included.exchange(flag) != flag) MarkValueChanged(-1);
    return this;
}

Param* PCopy::MarkValueChanged(int scope) {
    mark_scope_changed(*this, valueChanged, scope);
    return this;
}

// Reading the flag also clears it. Param::UpdateControls does so for scope 0 and then sets the
// enabled state of the widgets from IsIncluded.
bool PCopy::TakeValueChanged(int scope) { return valueChanged.Take(scope); }

// ---------------------------------------------------------------- PSubLevel

PSubLevel::PSubLevel(ParamOwner* model, char* textPool, int32_t id, int32_t level_, const char* title_,
                     const ParamNames& names_, const ParamLabels& labels)
    : Param(model, textPool, id, TYPE_SUBLEVEL, labels), level(level_), title(title_ ? title_ : ""),
      hasTitle(title_ != nullptr), names(names_) {
    for (auto& f : pageFlags) f.store(true, std::memory_order_relaxed);
}

void PSubLevel::UpdateViewMembership(int threshold, int lvl, int rightsMask, const int32_t* rights,
                                     const int32_t* inclusionWords) {
    Param::UpdateViewMembership(threshold, lvl, rightsMask, rights, inclusionWords);
    inclusion.Update(*this, rightsMask, inclusionWords);
}

bool PSubLevel::IsIncluded(int scope) { return inclusion.Get(scope); }

Param* PSubLevel::MarkValueChanged(int scope) {
    mark_scope_changed(*this, valueChanged, scope);
    return this;
}

bool PSubLevel::TakeValueChanged(int scope) { return valueChanged.Take(scope); }
const ParamNames* PSubLevel::GetAltNames() { return &names; }

bool PSubLevel::GetScopeFlag(int kind, int scope) {
    // The range test guards both arrays, which have one entry for each scope.
    if (scope < 0 || scope >= kScopeCount) return false;
    if (kind == 0) return pageFlags[scope].load();
    if (kind == 1) return member[scope].load();
    return false;
}

void PSubLevel::SetPageFlag(int scope, bool flag) {
    if (scope < 0 || scope >= kScopeCount) return;
    pageFlags[scope].store(flag);
}

// A page titled "Audio" gives "Contains Audio settings", or "Contains other Audio settings" when
// other is set.
std::string make_contains_text(const PSubLevel* subLevel, bool other) {
    return std::string("Contains ") + (other ? "other " : "") + (subLevel ? subLevel->title : std::string()) +
           " settings";
}

// ---------------------------------------------------------------- PLink

PLink::PLink(ParamOwner* model, char* textPool, int32_t id, const char* target_, int32_t isUpload_,
             const ParamLabels& labels)
    : Param(model, textPool, id, TYPE_LINK, labels), target(target_ ? target_ : ""), isUpload(isUpload_) {}

// The order is part of the record: the target text moves pos past itself, and the flag goes into
// the word after it.
void PLink::WriteWebSetup(uint16_t* out, int& pos) {
    append_web_text(out, pos, target.c_str());
    out[pos++] = static_cast<uint16_t>(isUpload);
}

// ---------------------------------------------------------------- PButton

PButton::PButton(ParamOwner* model, char* textPool, int32_t id, ModelAction action, const ParamLabels& labels)
    : Param(model, textPool, id, TYPE_BUTTON, labels), ParamButton(model, action, button_text(labels)) {}

void PButton::UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                                   const int32_t* inclusionWords) {
    Param::UpdateViewMembership(threshold, level, rightsMask, rights, inclusionWords);
    inclusion.Update(*this, rightsMask, inclusionWords);
}

// Depends on changeable as well, which is why Param::SetEditable calls MarkValueChanged when that
// flag changes: the mark makes the widgets ask again.
bool PButton::IsIncluded(int scope) { return changeable.load() && inclusion.Get(scope); }

Param* PButton::MarkValueChanged(int scope) {
    mark_scope_changed(*this, valueChanged, scope);
    return this;
}

bool PButton::TakeValueChanged(int scope) { return valueChanged.Take(scope); }

bool PButton::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    if (!request || inputCount < 1) return false;
    // Press makes the same test but returns nothing, so it is made here as well to tell the caller
    // that a press was refused.
    if (!enabled.load() || !IsIncluded(client.scope)) return false;
    Press(client.scope);
    return true;
}

void PButton::Press(int scope) {
    if (!enabled.load() || !IsIncluded(scope)) return;
    // The base is named explicitly; an unqualified call would enter this override again.
    ParamButton::Press(scope);
}
