/*
 * Keeps a selection from a replaceable option list as a 32-bit value with its name and caption, so
 * that the choice can survive a change of list. ParseValueText turns settings text into a value
 * and leaves the text in nameText; SetValue settles on a listed option, a kept number, an unknown
 * entry or the factory value. New lists go through ReapplySelection, and changes mark scope flags
 * that WriteWebUpdate takes to send value and list. optionsMutex guards list, count and texts, and
 * is recursive because methods call one another while holding it. PEnumAction builds commands on
 * the same selection.
 */
#include "params/p_enum.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "params/label_format.h"
#include "params/number_text.h"
#include "params/param_ids.h"
#include "params/param_owner.h"
#include "params/param_slider.h"
#include "params/param_web.h"
#include "params/web_client.h"

// Scope -1 means every scope; other values outside 0 to kLastScope - 1 are ignored.
void mark_content_scopes(ScopeFlags& flags, int scope) {
    if (scope == -1) {
        flags.MarkAll();
    } else if (scope >= 0 && scope < kLastScope) {
        flags.Mark(scope, 0);
    }
}

namespace {

void copy_text(char* target, const char* source) { copy_bounded(target, source, kEnumTextLength); }

}  // namespace

PEnum::PEnum(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const EnumOption* options_,
             bool unknownAllowed_, int optionCount_, int32_t sliderRange_, int32_t initial, const ParamKey& key,
             const ParamNames& names, const ParamNames& longNames, const ParamLabels& labels, bool treeOptions_)
    : ValueParam<int32_t>(model, textPool, id, typeCode, labels, key, names, longNames, initial),
      unknownAllowed(unknownAllowed_), treeOptions(treeOptions_), sliderRange(sliderRange_), options(options_),
      optionCount(options_ ? optionCount_ : 0) {
    // Every view receives the parameter and its list once; the changed-by-user byte stays clear.
    changed.MarkScopes();
    optionsChanged.MarkAll();
    if (!changeable.load()) return;
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    // The initial value is settled in the same order as in SetValue: a listed option, then the
    // unknown state, then the factory value. TYPE_ENUMACTION2 skips that last step.
    const int found = optionCount > 0 ? LastIndexOfValue(initial) : -1;
    if (found >= 0) {
        ApplyIfChanged(initial);
        copy_text(nameText, options[found].name.c_str());
        copy_text(captionText, options[found].caption.c_str());
        unknownActive.store(false);
    } else if (unknownAllowed) {
        ApplyIfChanged(initial);
        unknownActive.store(true);
        MarkContentChanged(-1);
    } else if (optionCount > 0 && typeCode != TYPE_ENUMACTION2) {
        ApplyIfChanged(factoryValue.load());
        nameText[0] = '\0';
        captionText[0] = '\0';
    }
}

// Returns the last match, or -1 for none, while IndexOfValue returns the first match, or
// optionCount. With values 1, 2, 2 a search for 2 gives index 2 here and 1 there. It takes no
// lock, so callers hold optionsMutex.
int PEnum::LastIndexOfValue(int32_t v) const {
    int found = -1;
    for (int i = 0; i < optionCount; ++i)
        if (options[i].value == v) found = i;
    return found;
}

int PEnum::IndexOfValue(int32_t v) {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    if (v == kEnumUnknownValue || !options) return optionCount;
    for (int i = 0; i < optionCount; ++i)
        if (options[i].value == v) return i;
    return optionCount;
}

int32_t PEnum::SelectedOptionKey() {
    const int32_t v = value.load();
    // The unknown state uses the index just past the list, which IsIndexInvalid rejects without a
    // report while unknownActive is set.
    const int index = IsUnknownActive() ? OptionCount() : IndexOfValue(v);
    // The item's own factory value that its list lacks selects no option, without an overrun
    // report (as in LabelArguments).
    if (!IsUnknownActive() && v == factoryValue.load() && index >= OptionCount()) return kEnumUnknownValue;
    if (IsIndexInvalid(index)) return kEnumUnknownValue;
    const EnumOption* options = Options();
    return options ? options[index].value : kEnumUnknownValue;
}

bool PEnum::IsIndexInvalid(int index) {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    if (optionCount == 0) return true;
    if (index >= 0 && index < optionCount) return false;
    // The exchange stands last, so the flag is set by a real overrun and not by the cases ruled
    // out before it; after that the message is not repeated.
    if (!unknownAllowed && !unknownActive.load() && typeCode == TYPE_ENUM && !overrunReported.exchange(true))
        std::fprintf(stderr, "Enum %s index is %d/%d while unknown is not active\n", param_id_name(id), index,
                     optionCount);
    return true;
}

std::string PEnum::NameText() {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    // The conversion to std::string copies the buffer under the lock, so the caller's text cannot
    // change when a new name is parsed.
    return nameText;
}

std::string PEnum::CaptionText() {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    return captionText;
}

int PEnum::OptionCount() {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    return optionCount;
}

// The lock covers reading the pointer, not later use of the array, so the list must outlive
// whatever the caller does with it.
const EnumOption* PEnum::Options() {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    return options;
}

// ---------------------------------------------------------------- value layer

bool PEnum::SetValue(int32_t v) {
    if (!changeable.load()) return false;
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    const bool unknownBefore = unknownActive.load();
    // Already unknown and staying so: the texts keep the name that was parsed, and the list needs
    // no resend.
    if (v == kEnumUnknownValue && unknownBefore) return ApplyIfChanged(v);
    const int found = LastIndexOfValue(v);
    bool result = false;
    if (found >= 0) {
        result = ApplyIfChanged(v);
        copy_text(nameText, options[found].name.c_str());
        copy_text(captionText, options[found].caption.c_str());
        unknownActive.store(false);
    } else if (unknownAllowed && keepsNumbers.load() && v != kEnumUnknownValue) {
        // A number kept as it is, with no name.
        result = ApplyIfChanged(v);
        nameText[0] = '\0';
        captionText[0] = '\0';
        unknownActive.store(false);
    } else if (unknownAllowed) {
        // nameText is left alone here, so the name stored by ParseValueText remains available for
        // saving and for a later list that contains it.
        result = ApplyIfChanged(v);
        unknownActive.store(true);
    } else {
        // A TYPE_ENUMACTION2 item refuses an unlisted value and keeps its selection; other types
        // fall back to the factory value with empty texts.
        if (typeCode == TYPE_ENUMACTION2) return false;
        result = ApplyIfChanged(factoryValue.load());
        nameText[0] = '\0';
        captionText[0] = '\0';
        unknownActive.store(false);
    }
    // WriteWebUpdate adds an extra row while the unknown state is active, so entering or leaving
    // that state changes the list that views show.
    if (unknownActive.load() != unknownBefore) MarkContentChanged(-1);
    return result;
}

bool PEnum::TakesSettingText(int, const char* text) {
    if (!text) return false;
    // Lists that keep any text (device names and the like) take every value.
    if (unknownAllowed || typeCode != TYPE_ENUM) return true;
    // Trailing blanks are dropped from the length, not from the text, so names are compared by
    // length and bytes, with case significant.
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    if (length == 0) return false;
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    for (int i = 0; i < optionCount; ++i)
        if (options[i].name.size() == length && std::memcmp(options[i].name.data(), text, length) == 0) return true;
    int64_t number = 0;
    // The item's own initial value, which its list lacks, written as its number.
    if (LastIndexOfValue(factoryValue.load()) < 0 && parse_leading_int64(text, number) && number == factoryValue.load())
        return true;
    if (keepsNumbers.load()) {
        char* end = nullptr;
        const long long n = std::strtoll(text, &end, 10);
        // The number must fill the trimmed text: "12 " passes because strtoll stops at length 2,
        // while "12x" fails. INT32_MIN is outside the accepted range.
        return end == text + length && n > INT32_MIN && n <= INT32_MAX && n != kEnumUnknownValue;
    }
    return false;
}

// Besides returning a value, this writes nameText and captionText, which SetValue relies on when
// the value turns out to be unknown. The text is therefore kept even if no option matches.
int32_t PEnum::ParseValueText(int, const char* text) {
    parsed.store(true);
    if (!text) text = "";
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    int32_t result = kEnumUnknownValue;
    // No early exit: with duplicate names the last option wins.
    for (int i = 0; i < optionCount; ++i) {
        const std::string& name = options[i].name;
        if (name.size() == length && std::memcmp(name.data(), text, length) == 0) result = options[i].value;
    }
    if (result == kEnumUnknownValue && LastIndexOfValue(factoryValue.load()) < 0) {
        // The item's own initial value, which its list lacks, is written as its number.
        int64_t number = 0;
        if (parse_leading_int64(text, number) && number == factoryValue.load()) return factoryValue.load();
    }
    if (result == kEnumUnknownValue && keepsNumbers.load()) {
        // A kept number: the whole text is a number within the value range.
        int64_t number = 0;
        char* end = nullptr;
        number = std::strtoll(text, &end, 10);
        if (length > 0 && end == text + length && number > INT32_MIN && number <= INT32_MAX &&
            number != kEnumUnknownValue) {
            // An empty name together with an inactive unknown state is how ReapplySelection
            // recognises a kept number, so both texts are cleared.
            nameText[0] = '\0';
            captionText[0] = '\0';
            return static_cast<int32_t>(number);
        }
    }
    // The caller may pass nameText itself, and copying a buffer onto itself is avoided.
    if (text != nameText) copy_text(nameText, text);
    // 113 characters of the name plus the 15 of the suffix make at most 128. For a listed value,
    // SetValue replaces this caption with the option's own.
    std::snprintf(captionText, sizeof captionText, "%.113s (not detected)", nameText);
    return result;
}

// Returns true when x was replaced.
bool PEnum::BoundValue(int, int32_t& x) {
    // A text that names no option of a list that allows no other: the factory value.
    if (x != kEnumUnknownValue || unknownAllowed || typeCode != TYPE_ENUM) return false;
    x = factoryValue.load();
    return true;
}

int32_t PEnum::SliderPositionToValue(float position) {
    // The 0.125 offset makes up for float rounding before the cast truncates toward zero: 0.7f
    // times a range of 10 is slightly below 7 and would become 6, but 7.12 gives 7.
    const double x = static_cast<double>(position) * sliderRange + (position < 0 ? -0.125 : 0.125);
    // Written as a negated comparison so that NaN is caught too and gives INT32_MAX; casting such
    // values to int32_t would be undefined.
    if (!(std::fabs(x) < 2147483647.0)) return x < 0 ? INT32_MIN : INT32_MAX;
    return static_cast<int32_t>(x);
}

bool PEnum::IsValidValue(int32_t v) {
    if (unknownAllowed) return true;
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    return LastIndexOfValue(v) >= 0;
}

// Relies on the enum type codes being consecutive from TYPE_ENUM to TYPE_ENUMACTION2.
bool PEnum::IsOwnType() { return typeCode >= TYPE_ENUM && typeCode <= TYPE_ENUMACTION2; }

// Supplies the text and number for a label; the caller holds optionsMutex. An unlisted or unknown
// value yields captionText and the value itself, a listed one its caption and, for the current
// selection, its index.
void PEnum::LabelArguments(int32_t v, bool forCurrent, std::string& text, long long& index) {
    const int found = (v == kEnumUnknownValue || !options) ? optionCount : IndexOfValue(v);
    const bool unknown = forCurrent && unknownActive.load();
    if (unknown || v == kEnumUnknownValue || optionCount == 0 || found >= optionCount) {
        // The item's own factory value, which its list lacks, is a state of the item (an engine
        // value for "none of these", as the normal output's signal selection starts), not an
        // overrun: it is taken from settings files and written back as its number too.
        const bool ownFactoryValue = v == factoryValue.load() && found >= optionCount;
        // Called for its overrun report; the result is not needed.
        if (!unknown && !ownFactoryValue && v != kEnumUnknownValue && optionCount > 0) IsIndexInvalid(found);
        text = captionText;
        index = v;
        return;
    }
    text = options[found].selectable ? options[found].caption : std::string();
    // A label for a value other than the current selection gets 0, so a "%d" there does not show
    // an option index.
    index = forCurrent ? found : 0;
}

const char* PEnum::FormatLabel(int scope, int label, int32_t v) {
    char* slot = TextSlot(scope);
    const ParamLabels shownLabels = GetShownLabels();
    if (!slot || label < 0 || label >= shownLabels.count) return nullptr;
    std::string text;
    long long index = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(optionsMutex);
        LabelArguments(v, false, text, index);
    }
    // Formatting can run outside the lock because text is a local copy of the caption.
    format_label(slot, kLabelSlotSize, shownLabels.labels[label], {.ints = {index}, .texts = {text.c_str()}});
    return slot;
}

const char* PEnum::GetLabelText(int scope, int label) {
    char* slot = TextSlot(scope);
    const ParamLabels shownLabels = GetShownLabels();
    if (!slot || label < 0 || label >= shownLabels.count) return nullptr;
    std::string text;
    long long index = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(optionsMutex);
        // Passing true makes this label follow the unknown state and show the option index, unlike
        // FormatLabel, which describes a value given by the caller.
        LabelArguments(value.load(), true, text, index);
    }
    format_label(slot, kLabelSlotSize, shownLabels.labels[label], {.ints = {index}, .texts = {text.c_str()}});
    return slot;
}

// ---------------------------------------------------------------- Param slots

bool PEnum::TakeContentChanged(int scope) { return optionsChanged.Take(scope); }
bool PEnum::IsContentChanged(int scope) { return optionsChanged.Get(scope); }

bool PEnum::IsSavedInScope(int scope) {
    if (!ValueParam<int32_t>::IsSavedInScope(scope)) return false;
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    // An empty list that allows no unknown entry has no name worth saving, so the item is left
    // out.
    return optionCount > 0 || unknownAllowed;
}

std::string PEnum::GetSettingValueText(int) {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    // In the unknown state the parsed name is written back, so a selection missing from the
    // present list is not lost on saving.
    std::string text = nameText;
    if (!unknownActive.load()) {
        const int found = optionCount > 0 ? LastIndexOfValue(value.load()) : -1;
        // A value outside the list (the engine's own initial value) is written as its number,
        // which the reader takes back.
        text = found >= 0 ? options[found].name : std::to_string(value.load());
    }
    if (text.size() > 127) text.resize(127);
    return text;
}

std::string PEnum::GetDisplayText() {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    if (unknownActive.load() || optionCount == 0) return "---";
    const int found = IndexOfValue(value.load());
    if (found >= optionCount) return "---";
    return options[found].caption;
}

float PEnum::GetSliderPosition() {
    // Range 0 means no slider travel and would divide by zero.
    if (sliderRange == 0) return 0.0f;
    return static_cast<float>(value.load()) / static_cast<float>(sliderRange);
}

Param* PEnum::MarkContentChanged() {
    MarkContentChanged(-1);
    return this;
}

// Marks both the list and the value, because WriteWebUpdate tests and sends them separately; a
// view that gets a new list also gets the selection that belongs to it.
void PEnum::MarkContentChanged(int scope) {
    mark_content_scopes(optionsChanged, scope);
    mark_content_scopes(changed, scope);
    QueueAtModel();
    changeKind.store(5);
}

void PEnum::KeepValueAsNumber() {
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    keepsNumbers.store(true);
    // An unlisted value that was put in the unknown state without a name, as the constructor does,
    // becomes a kept number. With a name present the unknown state stays.
    if (unknownActive.load() && nameText[0] == '\0' && value.load() != kEnumUnknownValue) unknownActive.store(false);
}

// Finds the selection again after the list or count changed; the caller holds optionsMutex. The
// name goes first because a new list may give the same option another value.
void PEnum::ReapplySelection() {
    if (keepsNumbers.load() && !unknownActive.load() && nameText[0] == '\0') {
        // A value kept as its number: selected once a list holds it, else kept.
        if (LastIndexOfValue(value.load()) >= 0) SetValue(value.load());
        return;
    }
    if (unknownAllowed || nameText[0] != '\0') {
        // A local copy is needed because parsing writes to nameText while reading its argument.
        char name[kEnumTextLength + 1];
        copy_text(name, nameText);
        SetFromSettingText(0, name);
    } else if (value.load() != kEnumUnknownValue) {
        SetValue(value.load());
    }
}

void PEnum::SetOptionCount(int count) {
    {
        std::lock_guard<std::recursive_mutex> lock(optionsMutex);
        // A negative count becomes 0, and without a list the count stays 0.
        optionCount = options ? std::max(count, 0) : 0;
        ReapplySelection();
    }
    MarkContentChanged(-1);
}

void PEnum::SetOptions(const EnumOption* newOptions) {
    {
        std::lock_guard<std::recursive_mutex> lock(optionsMutex);
        // The same pointer returns early with no marks, so a list edited in place needs
        // SetOptionList, SetOptionCount or MarkContentChanged. The count carries over, so a new
        // list must hold at least optionCount entries.
        if (newOptions == options) return;
        options = newOptions;
        if (!options) optionCount = 0;
        else ReapplySelection();
    }
    MarkContentChanged(-1);
}

void PEnum::SetOptionList(const EnumOption* newOptions, int count) {
    {
        std::lock_guard<std::recursive_mutex> lock(optionsMutex);
        // Pointer and count change under one lock, so a reader holding it does not pair the new
        // list with the old count. Unlike SetOptions, the same pointer is processed again.
        options = newOptions;
        optionCount = options ? std::max(count, 0) : 0;
        if (options) ReapplySelection();
    }
    MarkContentChanged(-1);
}

// A plain list has nothing to run; HandleWebInput calls this hook and PEnumAction overrides it.
bool PEnum::Execute(int) { return false; }
void PEnum::AfterExecute() {}

bool PEnum::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    // The value comes as two 16-bit halves, low first; both must be there.
    if (!request || inputCount < 2 || !IsIncluded(client.scope)) return false;
    // Summed in 64 bits so that large halves cannot overflow: low 5 and high 1 give 65541, while
    // 65535 in both gives 4294967295, which becomes -1 as int32_t.
    const int64_t sum = static_cast<int64_t>(request[2]) * 65536 + static_cast<int64_t>(request[1]);
    const auto v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum)));
    bool result = false;
    if (IsValidValue(v)) {
        result = SetValue(v);
        if (result) NotifyUserChange();
    }
    // Runs even if the value did not change, so choosing the same action twice executes it twice.
    Execute(client.scope);
    return result;
}

void PEnum::WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) {
    const bool full = wants_full_update(client, state);
    // Take stands before the full test so that a full update also clears the mark.
    const bool valueDue = changed.Take(state.viewScope) || full;
    // This word tells the reader whether two value words follow.
    out[pos++] = valueDue ? 1 : 0;
    if (valueDue) append_web_word32(out, pos, static_cast<uint32_t>(value.load()));
    if (!(optionsChanged.Take(state.viewScope) || full)) return;
    std::lock_guard<std::recursive_mutex> lock(optionsMutex);
    const bool unknown = unknownActive.load();
    // The count includes the unknown row appended after the options, so it must agree with the
    // unknown flag read just above, under the same lock.
    out[pos++] = static_cast<uint16_t>(optionCount + (unknown ? 1 : 0));
    for (int i = 0; i < optionCount; ++i) {
        append_web_word32(out, pos, static_cast<uint32_t>(options[i].value));
        out[pos++] = static_cast<uint16_t>(options[i].level);
        out[pos++] = options[i].selectable ? 1 : 0;
        append_web_text(out, pos, options[i].caption.c_str());
    }
    if (unknown) {
        append_web_word32(out, pos, static_cast<uint32_t>(kEnumUnknownValue));
        // Level -1 goes out as 65535 in the 16-bit word.
        out[pos++] = static_cast<uint16_t>(-1);
        out[pos++] = 1;
        append_web_text(out, pos, captionText);
    }
}

// ---------------------------------------------------------------- PEnumAction

namespace {

ParamNames action_names(const ParamNames& longNames) {
    (void)longNames;
    ParamNames r;
    return make_param_names(r, "", nullptr);
}

}  // namespace

// Starts with nothing selected: unknown entries are not allowed, the slider range is 0 and the key
// and setting names are empty.
PEnumAction::PEnumAction(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const EnumOption* options,
                         int optionCount, const ParamNames& longNames, const ParamLabels& labels, bool treeOptions)
    : PEnum(model, textPool, id, typeCode, options, false, optionCount, 0, kEnumUnknownValue, ParamKey{},
            action_names(longNames), longNames, labels, treeOptions) {}

bool PEnumAction::IsOwnType() { return typeCode == TYPE_ENUMACTION || typeCode == TYPE_ENUMACTION2; }

bool PEnumAction::Execute(int scope) {
    if (id == ID_ENUMACTION_RESET) {
        // HandleWebInput stores the chosen option before calling Execute, so value already names
        // the section to reset.
        if (model) model->ResetSection(value.load(), scope);
        return false;
    }
    std::printf("Trying to execute an unknown PEnumAction\n");
    std::fflush(stdout);
    return false;
}

void PEnumAction::AfterExecute() {
    if (model) {
        // dynamic_cast yields null for a missing parameter or one of another type, and that id is
        // skipped.
        for (int32_t actionId : {ID_ENUMACTION_RESET, ID_ENUMACTION_LOAD, ID_ENUMACTION_SAVE})
            if (auto* e = dynamic_cast<PEnum*>(model->GetParam(actionId)))
                model->BuildSectionCatalogueForPresets(e);
    }
    // Comes last so that the controls are updated after the catalogues are rebuilt; it runs
    // without a model too.
    UpdateControls();
}
