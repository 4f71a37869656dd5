/*
 * Keeps a text setting as four length-limited strings (current, factory, loaded, reference)
 * guarded by textMutex, since a std::string cannot sit in a std::atomic like the values of the
 * general template. Reads hand out copies made under the lock, and writes store a bounded copy
 * under it. A new text passes from SetValue through ApplyIfChanged to ApplyValue, which stores it,
 * then marks the scopes changed; resets and settings texts take the same path and may move the
 * reference too. The mutex is not recursive, so no method may hold it while calling another that
 * locks it.
 */
#include "params/value_text.h"

#include <algorithm>
#include <cstring>

#include "params/label_format.h"

// A negative length becomes 0. The initial text is cut once and copied to all four values, so a
// new item starts at its default.
ValueParam<char*>::ValueParam(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode,
                              const ParamLabels& labels, const ParamKey& key, const ParamNames& altNames,
                              const ParamNames& longNames, int len_, const char* initial)
    : ValueParamBase(model, textPool, id, typeCode, labels, key, altNames, longNames), len(len_ < 0 ? 0 : len_) {
    value = Bounded(initial);
    factoryValue = value;
    loadedValue = value;
    referenceValue = value;
}

// Cuts to len bytes and turns null into an empty text: with len 4, "studio" is stored as "stud".
std::string ValueParam<char*>::Bounded(const char* text) const {
    if (!text) return std::string();
    return std::string(text, strnlen(text, static_cast<size_t>(len)));
}

std::string ValueParam<char*>::GetValue(int kind) {
    std::lock_guard<std::mutex> lock(textMutex);
    switch (kind) {
        case kValueFactory:
        case kValueFactoryReset: return factoryValue;
        case kValueReference: return referenceValue;
        case kValueLoaded:
        case kValueLoadedIfSet: return loadedValue;
        default: return value;
    }
}

// capacity counts the terminator: with capacity 4, "studio" gives "stu" and returns 3. With
// capacity 0 nothing is written, not even the terminator.
size_t ValueParam<char*>::CopyCurrent(char* out, size_t capacity) {
    if (capacity == 0) return 0;
    std::lock_guard<std::mutex> lock(textMutex);
    const size_t n = std::min(value.size(), capacity - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

bool ValueParam<char*>::CurrentEquals(const char* text) {
    std::lock_guard<std::mutex> lock(textMutex);
    return ValuesEqual(value.c_str(), text);
}

// Compares no more than the len bytes that are stored, so with len 4 setting "studio" over "stud"
// is no change. Null equals an empty text, and with len 0 all texts are equal. It takes no lock,
// which lets CurrentEquals call it while holding textMutex.
bool ValueParam<char*>::ValuesEqual(const char* a, const char* b) {
    return std::strncmp(a ? a : "", b ? b : "", static_cast<size_t>(len)) == 0;
}

const char* ValueParam<char*>::ParseValueText(int, const char* text) { return text ? text : ""; }
bool ValueParam<char*>::IsValidValue(const char* text) { return text != nullptr; }

bool ValueParam<char*>::SetValue(const char* text) { return ApplyIfChanged(text); }

bool ValueParam<char*>::ApplyIfChanged(const char* text) {
    if (CurrentEquals(text) || !changeable.load()) return false;
    return ApplyValue(text);
}

bool ValueParam<char*>::ApplyValue(const char* text) {
    // Both states must be read before the store, because UpdateAfterValueChange needs them as they
    // were under the old text.
    const bool listedBefore = IsListedNow();
    const bool shownBefore = AreWidgetsShownNow();
    {
        // The lock ends with this block, so that code reached from the calls below can read the
        // text without deadlock.
        std::lock_guard<std::mutex> lock(textMutex);
        value = Bounded(text);
    }
    MarkChangedAllScopes();
    UpdateAfterValueChange(listedBefore, shownBefore);
    return true;
}

void ValueParam<char*>::SetReferenceValue(const char* text) {
    if (ValuesEqual(GetValue(kValueReference).c_str(), text)) return;
    const bool listedBefore = IsListedNow();
    const bool shownBefore = AreWidgetsShownNow();
    {
        std::lock_guard<std::mutex> lock(textMutex);
        referenceValue = Bounded(text);
    }
    MarkChangedAllScopes();
    UpdateAfterValueChange(listedBefore, shownBefore);
}

bool ValueParam<char*>::SetAndNotify(const char* text) {
    // Null is refused here, whereas SetValue alone would take it as an empty text.
    if (!IsValidValue(text) || !SetValue(text)) return false;
    NotifyUserChange();
    return true;
}

ValueParam<char*>& ValueParam<char*>::SetLoadedValue(const char* text) {
    if (ValuesEqual(GetValue(kValueLoaded).c_str(), text)) return *this;
    // ResetIfUnmodified does nothing until this flag is set.
    hasLoadedValue.store(true);
    {
        std::lock_guard<std::mutex> lock(textMutex);
        loadedValue = Bounded(text);
    }
    MarkChangedAllScopes();
    return *this;
}

bool ValueParam<char*>::ResetIfUnmodified() {
    if (enabled.load() || !hasLoadedValue.load()) return false;
    const bool same = ValuesEqual(Current().c_str(), GetValue(kValueLoaded).c_str());
    if (same) ResetValue(kValueFactoryReset, false);
    return same;
}

const char* ValueParam<char*>::FormatLabel(int scope, int index, const char* text) {
    char* slot = TextSlot(scope);
    const ParamLabels shownLabels = GetShownLabels();
    if (!slot || index < 0 || index >= shownLabels.count) return nullptr;
    format_label(slot, kLabelSlotSize, shownLabels.labels[index], {.texts = {text, text}, .textValue = true});
    return slot;
}

const char* ValueParam<char*>::GetLabelText(int scope, int index) {
    // The temporary string lives until FormatLabel returns, and the result points into the scope's
    // text slot, not into that string.
    return FormatLabel(scope, index, Current().c_str());
}

// With factory "A", loaded "B", reference "B" and current "C", kValueFactoryReset sets the current
// text to "A" and leaves the reference at "B", while kValueFactory sets both to "A". The result
// tells whether the current text changed; the reference may move even when it is false.
bool ValueParam<char*>::ResetValue(int kind, bool notify) {
    if (!changeable.load() || resetMode.load() == 0) return false;
    bool result;
    switch (kind) {
        case kValueFactory:
            SetReferenceValue(GetValue(kValueFactory).c_str());
            result = SetValue(GetValue(kValueReference).c_str());
            break;
        case kValueFactoryReset:
            result = SetValue(GetValue(kValueFactory).c_str());
            break;
        case kValueLoadedIfSet:
            if (ValuesEqual(GetValue(kValueLoaded).c_str(), GetValue(kValueFactory).c_str())) {
                changeKind.store(4);
                return false;
            }
            [[fallthrough]];
        case kValueLoaded:
            SetReferenceValue(GetValue(kValueLoaded).c_str());
            result = SetValue(GetValue(kValueReference).c_str());
            break;
        default:
            result = SetValue(GetValue(kValueReference).c_str());
            break;
    }
    if (notify && result) NotifyUserChange();
    changeKind.store(kind);
    return result;
}

bool ValueParam<char*>::SetFromSettingText(int index, const char* text) {
    const std::string parsed = ParseValueText(index, text);
    const bool changedValue = SetValue(parsed.c_str());
    // The text is read back rather than taken from parsed: if the item is not changeable, SetValue
    // refuses and the reference follows the current text that stayed.
    const std::string now = Current();
    if (!ValuesEqual(GetValue(kValueReference).c_str(), now.c_str())) {
        const bool listedBefore = IsListedNow();
        const bool shownBefore = AreWidgetsShownNow();
        {
            std::lock_guard<std::mutex> lock(textMutex);
            referenceValue = Bounded(now.c_str());
        }
        // A successful SetValue has already marked the change; otherwise the moved reference has
        // to be announced here.
        if (!changedValue) {
            changed.MarkScopes();
            QueueAtModel();
            changeKind.store(5);
        }
        UpdateAfterValueChange(listedBefore, shownBefore);
    }
    changeKind.store(2);
    return changedValue;
}

int ValueParam<char*>::SettingTextLimit(int) { return len; }

std::string ValueParam<char*>::GetSettingValueText(int) { return Current(); }
std::string ValueParam<char*>::GetDisplayText() { return Current(); }
// A text has no place on a slider, so the position is a fixed -1 and setting one is refused.
float ValueParam<char*>::GetSliderPosition() { return -1.0f; }
bool ValueParam<char*>::SetSliderPosition(float) { return false; }

// The reference counts too: a current text equal to the factory one is not at default while the
// reference differs.
bool ValueParam<char*>::IsAtDefault() {
    const std::string factory = GetValue(kValueFactory);
    return ValuesEqual(Current().c_str(), factory.c_str()) &&
           ValuesEqual(GetValue(kValueReference).c_str(), factory.c_str());
}
