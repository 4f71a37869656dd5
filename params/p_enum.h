#pragma once
// PEnum: an integer setting that must be one of a list of options (sound cards, rates, modes).
// Option lists are static tables or lists the model rebuilds at run time, so the parameter
// survives options that appear and vanish: a value that names no option can be kept as
// "unknown" with its name, and is selected again by name when the list is rebuilt.
// PEnumAction: an enumeration whose selection runs a command in the model.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "params/value_param.h"

// The value that selects no option.
constexpr int32_t kEnumUnknownValue = -9999;
constexpr int kEnumTextLength = 128;

// One option. The arrays are owned by whoever built them; a parameter only points to them.
struct EnumOption {
    EnumOption() = default;
    EnumOption(int32_t value_, std::string name_, std::string caption_)
        : value(value_), name(std::move(name_)), caption(std::move(caption_)) {}
    EnumOption(int32_t value_, std::string name_, std::string caption_, int32_t level_, bool selectable_,
               int64_t extra_)
        : value(value_), name(std::move(name_)), caption(std::move(caption_)), level(level_),
          selectable(selectable_), extra(extra_) {}

    int32_t value = 0;
    std::string name;     // what settings files store and text input is matched against
    std::string caption;  // what widgets and web clients show
    int32_t level = 0;    // > 0 a group heading at that level, 0 a plain entry, < 0 back to the top
    bool selectable = true;
    int64_t extra = 0;
};

// The long form: every field given (device lists: headings of level 1, not selectable).
inline EnumOption EnumOptionEx(int32_t value, std::string name, std::string caption, int32_t level, bool selectable,
                               int64_t extra) {
    return EnumOption(value, std::move(name), std::move(caption), level, selectable, extra);
}

class PEnum : public ValueParam<int32_t> {
public:
    PEnum(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const EnumOption* options,
          bool unknownAllowed, int optionCount, int32_t sliderRange, int32_t value, const ParamKey& key,
          const ParamNames& names, const ParamNames& longNames, const ParamLabels& labels, bool treeOptions);

    // ---- Param slots ----
    const char* GetLabelText(int scope, int label) override;
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    bool TakeContentChanged(int scope) override;
    bool IsContentChanged(int scope) override;
    bool IsSavedInScope(int scope) override;
    std::string GetSettingValueText(int index) override;
    bool TakesSettingText(int index, const char* text) override;
    std::string GetDisplayText() override;
    float GetSliderPosition() override;
    Param* MarkContentChanged() override;

    // ---- value layer ----
    bool SetValue(int32_t v) override;
    const char* FormatLabel(int scope, int label, int32_t v) override;
    bool IsOwnType() override;
    int32_t ParseValueText(int index, const char* text) override;
    int32_t SliderPositionToValue(float position) override;
    // A value is valid when it names an option, or when unknown values are allowed.
    bool IsValidValue(int32_t v) override;
    // A text that names no option of a list without unknown values: the factory value.
    bool BoundValue(int index, int32_t& x) override;

    // ---- own operations ----
    virtual bool Execute(int scope);
    virtual void AfterExecute();
    // Scope rules: -1 all 31 scopes, 0..2 all three, 30 none (only queued), others the scope
    // and its partner.
    void MarkContentChanged(int scope);
    void SetOptionCount(int count);
    // Installs a new array; the current count must not exceed its length (SetOptionList
    // installs both at once, for lists that may shrink).
    void SetOptions(const EnumOption* options);
    void SetOptionList(const EnumOption* options, int count);
    // True when there are no options or the index is not below their count; prints the
    // overrun for a plain enumeration without unknown values, once in the parameter's life (its
    // widgets ask at every refresh).
    bool IsIndexInvalid(int index);
    // The index of the first option with the value; the option count when none.
    int IndexOfValue(int32_t v);
    // The value of the option the current value selects, or kEnumUnknownValue while the unknown
    // entry is active or no option matches (the shown row of a list or tree).
    int32_t SelectedOptionKey();

    bool IsUnknownActive() const { return unknownActive.load(); }
    // For a list filled at run time (devices, ports, network interfaces): a value that no option
    // and no stored name stands for is kept as its number, written as that number and read back
    // from it; a list given later selects it when it holds the value.
    void KeepValueAsNumber();
    std::string NameText();
    std::string CaptionText();
    int OptionCount();
    const EnumOption* Options();

    const bool unknownAllowed;
    const bool treeOptions;
    const int32_t sliderRange;
    std::atomic<bool> parsed{false};

protected:
    // Index of the last option with the value, -1 when none (under optionsMutex).
    int LastIndexOfValue(int32_t v) const;
    void ReapplySelection();
    // The option text and index argument of a label for a value (under optionsMutex).
    void LabelArguments(int32_t v, bool forCurrent, std::string& text, long long& index);

    std::recursive_mutex optionsMutex;  // guards options, optionCount, nameText, captionText
    const EnumOption* options;
    int optionCount;
    std::atomic<bool> unknownActive{false};
    std::atomic<bool> keepsNumbers{false};
    std::atomic<bool> overrunReported{false};
    char nameText[kEnumTextLength + 1] = {};
    char captionText[kEnumTextLength + 1] = {};
    ScopeFlags optionsChanged;
};

class PEnumAction : public PEnum {
public:
    PEnumAction(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const EnumOption* options,
                int optionCount, const ParamNames& longNames, const ParamLabels& labels, bool treeOptions);

    bool IsOwnType() override;
    // ID_ENUMACTION_RESET resets the selected settings section in the scope; any other
    // identifier has no action.
    bool Execute(int scope) override;
    // Has the model rebuild the section lists of the reset, load and save actions, then
    // pushes the window's state into the bound widgets.
    void AfterExecute() override;
};

// Marks a per-scope flag set with the content rule of the enumerations and presets: -1 all
// 31 scopes, 0..2 all three, 30 none, others the scope and its partner.
void mark_content_scopes(ScopeFlags& flags, int scope);
