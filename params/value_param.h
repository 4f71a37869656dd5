#pragma once
// ValueParam<T>: a Param that holds a setting of type T with its four stored values
// (current, factory, last loaded from a preset, reference), its identity in presets and
// settings files, its per-scope inclusion and the rules of setting and resetting it.
// The classes (floats, integers, enumerations, switches, texts, the equaliser) supply the
// operations that depend on T: SetValue's mapping, FormatLabel, ParseValueText, ...
//
// The stored values are atomics: setters run on the window, the web workers and the model's
// threads, and the settings passes read them.
#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>

#include "params/param.h"
#include "params/param_owner.h"

// The value kinds of GetValue and ResetValue.
enum ValueKind : int {
    kValueFactory = 0,
    kValueFactoryReset = 1,
    kValueReference = 2,
    kValueLoaded = 3,
    kValueLoadedIfSet = 4,
    kValueCurrent = 5,
};

// The part of the value layer that does not depend on the value's type: identity in presets
// and settings files, per-scope inclusion, reset mode and the user-change notification.
class ValueParamBase : public Param {
public:
    ValueParamBase(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const ParamLabels& labels,
                   const ParamKey& key, const ParamNames& altNames, const ParamNames& longNames)
        : Param(model, textPool, id, typeCode, labels), altNames(altNames), longNames(longNames), key(key) {
        for (auto& s : scopeIncluded) s.store(true, std::memory_order_relaxed);
        copy_bounded(altName, altNames.Chosen(), kNameLength);
        copy_bounded(settingName, longNames.Chosen(), kNameLength);
    }

    // ---- Param slots ----
    void UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                              const int32_t* inclusion) override {
        Param::UpdateViewMembership(threshold, level, rightsMask, rights, inclusion);
        for (int i = 0; i < kScopeCount; ++i) {
            const bool isMember = (rightsMask & inclusion[i]) != 0;
            if (scopeIncluded[i].exchange(isMember) != isMember && included.load()) MarkValueChanged(i);
        }
    }
    bool IsSectionResettable() override { return resetMode.load() == 2 || resetMode.load() == 3; }
    bool IsResettable() override { return resetMode.load() == 1 || resetMode.load() == 3; }
    Param* SetResetMode(int mode) override {
        resetMode.store(mode);
        return this;
    }
    bool IsInPresets(bool optionalToo) override { return inPresets.load() || (optionalToo && inPresetsOptional.load()); }
    bool IsInPresetScope(bool optionalToo, int scope) override {
        if (!IsInPresets(optionalToo)) return false;
        return scope < 0 || (scope < kScopeCount && scopeIncluded[scope].load());
    }
    Param* SetInPresets(bool flag) override {
        inPresets.store(flag);
        return this;
    }
    Param* SetInPresetsOptional(bool flag) override {
        inPresetsOptional.store(flag);
        return this;
    }
    bool IsIncluded(int scope) override {
        if (!included.load()) return false;
        return scope < 0 || (scope < kScopeCount && scopeIncluded[scope].load());
    }
    Param* SetIncluded(bool flag) override {
        if (included.exchange(flag) != flag) MarkValueChanged(-1);
        return this;
    }
    Param* MarkValueChanged(int scope) override {
        if (scope == -1) {
            valueChanged.MarkAll();
        } else {
            valueChanged.Mark(scope, 1);
            valueChanged.bytes[30].store(1, std::memory_order_relaxed);
        }
        QueueAtModel();
        return this;
    }
    bool TakeValueChanged(int scope) override { return valueChanged.Take(scope); }
    const char* GetAltName() override { return altName; }
    const ParamNames* GetAltNames() override { return &altNames; }
    const ParamNames* GetLongNames() override { return &longNames; }
    int SettingValueCount() override { return 1; }
    const char* GetSettingName(int) override { return settingName; }
    bool IsSaved() override { return saved.load(); }
    bool IsSavedInScope(int scope) override {
        if (!IsSaved()) return false;
        return scope < 0 || (scope < kScopeCount && member[scope].load());
    }
    Param* SetSaved(bool flag) override {
        saved.store(flag);
        return this;
    }
    const char* GetAltKey() override { return key.legacyKey; }
    bool HasKey() override { return true; }
    const char* GetKey() override { return key.key; }
    bool IsSkippedInPartialSave() override { return skippedInPartialSave.load() && IsSaved(); }
    Param* SetSkippedInPartialSave(bool flag) override {
        skippedInPartialSave.store(flag);
        return this;
    }

    // Says once per item that a value read from a file, a preset or a remote client (text) was
    // outside the item's bounds and which value it took instead.
    void ReportOutOfBounds(int index, const char* text, const std::string& taken) {
        if (boundsReported.exchange(true)) return;
        report_setting_bounds(GetAltName(), GetSettingName(index), text, taken.c_str());
    }

    // A change made by a user: open the linked popup, flag and signal the model.
    void NotifyUserChange() {
        if (!model) return;
        const int popup = popupId.load();
        if (popup != -1) model->ShowPopup(popup, true);
        model->SetSettingsChanged();
        model->SignalChange(1);
    }

    // ---- fields ----
    std::atomic<bool> included{true};
    std::atomic<bool> scopeIncluded[kScopeCount];
    ScopeFlags valueChanged;
    std::atomic<int> resetMode{3};
    std::atomic<bool> saved{true};
    std::atomic<bool> inPresets{true};
    std::atomic<bool> inPresetsOptional{false};
    const ParamNames altNames;
    const ParamNames longNames;
    char altName[kNameLength + 1] = {};
    char settingName[kNameLength + 1] = {};
    const ParamKey key;
    std::atomic<bool> skippedInPartialSave{true};
    std::atomic<int> popupId{-1};
    std::atomic<bool> hasLoadedValue{false};
    std::atomic<bool> boundsReported{false};
};

template <class T>
class ValueParam : public ValueParamBase {
public:
    ValueParam(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const ParamLabels& labels,
               const ParamKey& key, const ParamNames& altNames, const ParamNames& longNames, T initial)
        : ValueParamBase(model, textPool, id, typeCode, labels, key, altNames, longNames), value(initial),
          factoryValue(initial), loadedValue(initial), referenceValue(initial) {}

    // ---- Param slots ----
    bool ResetIfUnmodified() override {
        if (enabled.load() || !hasLoadedValue.load()) return false;
        const bool same = ValuesEqual(GetValue(kValueCurrent), loadedValue.load());
        if (same) ResetValue(kValueFactoryReset, false);
        return same;
    }
    const char* GetLabelText(int scope, int index) override { return FormatLabel(scope, index, GetValue(kValueCurrent)); }
    bool ResetValue(int kind, bool notify) override {
        if (!changeable.load() || resetMode.load() == 0) return false;
        bool result;
        switch (kind) {
            case kValueFactory:
                SetReferenceValue(factoryValue.load());
                result = SetValue(referenceValue.load());
                break;
            case kValueFactoryReset:
                result = SetValue(factoryValue.load());
                break;
            case kValueLoadedIfSet:
                if (ValuesEqual(loadedValue.load(), factoryValue.load())) {
                    changeKind.store(4);
                    return false;
                }
                [[fallthrough]];
            case kValueLoaded:
                SetReferenceValue(loadedValue.load());
                result = SetValue(referenceValue.load());
                break;
            default:
                result = SetValue(referenceValue.load());
                break;
        }
        if (notify && result) NotifyUserChange();
        changeKind.store(kind);
        return result;
    }
    bool SetFromSettingText(int index, const char* text) override {
        // A value from a file, a preset or a remote client goes through the item's bounds.
        T x = ParseValueText(index, text);
        const bool bounded = BoundValue(index, x);
        const bool changedValue = SetValue(x);
        if (bounded) ReportOutOfBounds(index, text, GetSettingValueText(index));
        if (!ValuesEqual(referenceValue.load(), value.load())) {
            const bool listedBefore = IsListedNow();
            const bool shownBefore = AreWidgetsShownNow();
            StoreValue(&referenceValue, value.load());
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
    bool SetSliderPosition(float position) override { return SetValue(SliderPositionToValue(position)); }
    bool IsAtDefault() override {
        const T factory = factoryValue.load();
        return ValuesEqual(GetValue(kValueCurrent), factory) && ValuesEqual(referenceValue.load(), factory);
    }

    // ---- slots of the value layer ----
    virtual T GetValue(int kind) {
        switch (kind) {
            case kValueFactory:
            case kValueFactoryReset: return factoryValue.load();
            case kValueReference: return referenceValue.load();
            case kValueLoaded:
            case kValueLoadedIfSet: return loadedValue.load();
            default: return value.load();
        }
    }
    // The class maps x by its own rules and ends in ApplyIfChanged.
    virtual bool SetValue(T x) { return ApplyIfChanged(x); }
    virtual const char* FormatLabel(int scope, int index, T x) = 0;
    virtual bool IsOwnType() = 0;
    virtual bool ValuesEqual(T a, T b) {
        if constexpr (std::is_floating_point_v<T>)
            return !(a < b) && !(a > b);
        else
            return a == b;
    }
    virtual void StoreValue(std::atomic<T>* target, T x) { target->store(x); }
    virtual T ParseValueText(int index, const char* text) = 0;
    virtual T SliderPositionToValue(float position) = 0;
    virtual bool IsValidValue(T x) = 0;
    // Brings a value read from a settings text within the item's bounds; true when it changed x.
    virtual bool BoundValue(int, T&) { return false; }

    // ---- helpers ----
    // The setter rule: refuse an equal value or a blocked parameter, else the change tail.
    bool ApplyIfChanged(T x) {
        if (ValuesEqual(value.load(), x) || !changeable.load()) return false;
        return ApplyValue(x);
    }
    // The common tail of a value change.
    bool ApplyValue(T x) {
        const bool listedBefore = IsListedNow();
        const bool shownBefore = AreWidgetsShownNow();
        StoreValue(&value, x);
        MarkChangedAllScopes();
        UpdateAfterValueChange(listedBefore, shownBefore);
        return true;
    }
    void SetReferenceValue(T x) {
        if (ValuesEqual(referenceValue.load(), x)) return;
        const bool listedBefore = IsListedNow();
        const bool shownBefore = AreWidgetsShownNow();
        StoreValue(&referenceValue, x);
        MarkChangedAllScopes();
        UpdateAfterValueChange(listedBefore, shownBefore);
    }
    bool SetAndNotify(T x) {
        if (!IsValidValue(x)) return false;
        if (!SetValue(x)) return false;
        NotifyUserChange();
        return true;
    }
    // The preset loader's setter: only the loaded value changes.
    ValueParam& SetLoadedValue(T x) {
        if (ValuesEqual(loadedValue.load(), x)) return *this;
        hasLoadedValue.store(true);
        StoreValue(&loadedValue, x);
        MarkChangedAllScopes();
        return *this;
    }

    // ---- fields ----
    std::atomic<T> value;
    std::atomic<T> factoryValue;
    std::atomic<T> loadedValue;
    std::atomic<T> referenceValue;
};
