#pragma once
// PInt: the integer setting, a 64-bit signed value with a range, a slider, a display offset,
// a named special value and an optional blank value. PDec and PHex are integers entered as a
// fixed number of decimal or hexadecimal digits (codes, addresses, identifiers); PHex
// compares, parses and writes its value as an unsigned 64-bit number, so every 64-bit
// pattern survives a save and reload.
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

#include "params/label_format.h"
#include "params/param_slider.h"
#include "params/value_param.h"

class PInt : public ParamSlider, public ParamTextfield, public ValueParam<int64_t> {
public:
    PInt(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, int64_t minimum, int64_t maximum,
         uint64_t step, int64_t value, const ParamKey& key, const ParamNames& altNames, const ParamNames& longNames,
         const ParamLabels& labels);

    // ---- Param slots ----
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    void UpdateTextWidth() override;
    std::string GetSettingValueText(int index) override;
    std::string GetDisplayText() override;
    float GetSliderPosition() override;

    bool TakesSettingText(int index, const char* text) override;

    // ---- value layer ----
    bool SetValue(int64_t v) override;
    const char* FormatLabel(int scope, int label, int64_t v) override;
    bool IsOwnType() override;
    int64_t ParseValueText(int index, const char* text) override;
    int64_t SliderPositionToValue(float position) override;
    bool IsValidValue(int64_t v) override;
    // Values outside the range become its nearest end.
    bool BoundValue(int index, int64_t& x) override;

    // ---- text field ----
    int GetMaxLen() override;
    int GetReservedLen() override;
    const char* GetText(int scope) override;
    bool SetFieldText(const char* text, bool raw) override;
    void WriteFieldState(uint16_t* values, int& count) override;

    // ---- slider ----
    float GetSliderPos(int kind) override;
    bool EqualsValueOfKind(int kind) override;
    float GetNumberSliderPos() override;
    bool SetSliderPos(float fraction) override;
    void GetStepSizes(int& normal, int& normalDrag, int& fast) override;
    void WriteSliderState(uint16_t* values, int& count) override;

    // ---- setters of the builders ----
    void SetDisplayOffset(int64_t offset);
    void SetMinimum(int64_t x);
    // The value shown by a name at the top of the range ("Unlimited"); always stored.
    void SetSpecialValueName(int64_t v, const char* name);
    int64_t GetMinimum() const { return minimum.load(); }
    int64_t GetMaximum() const { return maximum.load(); }

    // ---- fields ----
    std::atomic<int64_t> minimum;
    std::atomic<int64_t> maximum;
    const uint64_t step;
    std::atomic<int64_t> displayOffset{0};
    // The slider's top when it is below the maximum: values up to the maximum may be typed or
    // read, the slider covers the minimum to this value.
    std::atomic<int64_t> sliderMaximum{std::numeric_limits<int64_t>::max()};
    int digits = 20;
    std::atomic<int> maxLen{-1};
    std::atomic<int> reservedLen{-1};
    std::atomic<int64_t> lowSpecialValue;
    std::atomic<int64_t> highSpecialValue;
    std::atomic<const char*> lowSpecialName{nullptr};
    std::atomic<const char*> highSpecialName{nullptr};
    bool blankInLabel = false;
    bool blankInField = false;
    int64_t blankValue = 0;

protected:
    // PHex compares and converts its values as unsigned numbers.
    virtual bool IsUnsigned() const { return false; }
    // Number of slider positions as a double (the range's span).
    double Span();
    // Blank: the field shows nothing for the blank value.
    bool IsBlank() { return blankInField && value.load() == blankValue; }
    // The value-text half of the scope's slot.
    char* ValueTextSlot(int scope) const;
    // Stores a value typed into the field: checked, set and notified.
    bool ApplyTypedValue(int64_t x);
};

// Value range 0 .. 10^digits - 1, entered as decimal digits.
class PDec : public PInt {
public:
    PDec(ParamOwner* model, char* textPool, int32_t id, int digits, int64_t value, const ParamKey& key,
         const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels);
    bool IsOwnType() override;
    std::string GetDisplayText() override;
    const char* GetText(int scope) override;
    bool SetFieldText(const char* text, bool raw) override;
};

// Value range 0 .. 16^digits - 1 (all 64 bits for 16 digits), entered as hexadecimal digits.
class PHex : public PInt {
public:
    PHex(ParamOwner* model, char* textPool, int32_t id, int digits, int64_t value, const ParamKey& key,
         const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels);
    bool IsOwnType() override;
    bool IsValidValue(int64_t v) override;
    int64_t ParseValueText(int index, const char* text) override;
    bool TakesSettingText(int index, const char* text) override;
    bool BoundValue(int index, int64_t& x) override;
    std::string GetSettingValueText(int index) override;
    std::string GetDisplayText() override;
    const char* GetText(int scope) override;
    bool SetFieldText(const char* text, bool raw) override;

    // A skin colour: which of the window's five theme colours (1 to 5) the value sets; 0 for
    // a plain hexadecimal value (a mask). The window maps the number to its theme.
    std::atomic<int32_t> colorReference{0};

protected:
    bool IsUnsigned() const override { return true; }
};

// 10^n - 1 computed exactly; n <= 0 gives 0, n of 19 or more the largest int64.
int64_t decimal_digits_maximum(int n);
// 16^n - 1; n <= 0 gives 0, n of 16 or more all 64 bits set (-1).
int64_t hex_digits_maximum(int n);
