#pragma once
// ValueParam<char*>: the value layer with text values. The four stored texts (current,
// factory, last loaded, reference) are copies of at most `len` characters, kept under the
// parameter's own lock: texts are read and written by the window, the web workers and the
// settings passes, so readers always get a copy, never a pointer into a buffer that another
// thread rewrites.
#include <mutex>
#include <string>

#include "params/value_param.h"

template <>
class ValueParam<char*> : public ValueParamBase {
public:
    ValueParam(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const ParamLabels& labels,
               const ParamKey& key, const ParamNames& altNames, const ParamNames& longNames, int len,
               const char* initial);

    // ---- Param slots ----
    bool ResetIfUnmodified() override;
    const char* GetLabelText(int scope, int index) override;
    bool ResetValue(int kind, bool notify) override;
    bool SetFromSettingText(int index, const char* text) override;
    int SettingTextLimit(int index) override;
    std::string GetSettingValueText(int index) override;
    std::string GetDisplayText() override;
    float GetSliderPosition() override;
    bool SetSliderPosition(float position) override;
    bool IsAtDefault() override;

    // ---- slots of the value layer ----
    // Kinds 0 and 1 the factory text, 2 the reference, 3 and 4 the last loaded, others current.
    virtual std::string GetValue(int kind);
    virtual bool SetValue(const char* text);
    // The label format printed with the text as its first two arguments.
    virtual const char* FormatLabel(int scope, int index, const char* text);
    virtual bool IsOwnType() = 0;
    // Equal in the first `len` characters.
    virtual bool ValuesEqual(const char* a, const char* b);
    virtual const char* ParseValueText(int index, const char* text);
    virtual bool IsValidValue(const char* text);

    // ---- helpers ----
    bool ApplyIfChanged(const char* text);
    // The common tail of a value change: bounded copy, all scopes marked, queued.
    bool ApplyValue(const char* text);
    void SetReferenceValue(const char* text);
    bool SetAndNotify(const char* text);
    ValueParam& SetLoadedValue(const char* text);
    std::string Current() { return GetValue(kValueCurrent); }
    // Copies the current text into out (capacity bytes: at most capacity - 1 characters, then a
    // NUL) without allocating; the copied length.
    size_t CopyCurrent(char* out, size_t capacity);
    // Whether the current text equals text (ValuesEqual), compared in place without a copy.
    bool CurrentEquals(const char* text);

    const int len;

protected:
    // The text cut to len characters (and at a NUL).
    std::string Bounded(const char* text) const;

    std::mutex textMutex;  // guards the four texts
    std::string value;
    std::string factoryValue;
    std::string loadedValue;
    std::string referenceValue;
};
