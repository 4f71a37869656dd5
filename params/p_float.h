#pragma once
// PFloat: the ordinary numeric setting. A float with a valid range, a slider with a curve,
// a number of shown decimals with a rounding class, a display transformation (multiplier,
// scale, offset), optional named special values at the ends of the range ("off"), a ratio
// mode for factors shown as "x 2.0" or "/ 2.0", and a linked mode whose label prints values
// of three other settings. The variants (decibel, reciprocal, inverse display, tilt) derive
// from it.
#include <atomic>
#include <cstdint>
#include <string>

#include "params/label_format.h"
#include "params/param_slider.h"
#include "params/value_param.h"

// Bases of the decimals codes that select a display rounding class.
constexpr int32_t kRoundHalvesCode = 0x10000000;     // class A: multiples of 0.5
constexpr int32_t kRoundSteppedCode = 0x11000000;    // class B: steps growing with the value
constexpr int32_t kRoundThreeDigitsCode = 0x12000000;  // class C: about three significant digits

class PFloat : public ParamSlider, public ParamTextfield, public ValueParam<float> {
public:
    PFloat(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, int32_t decimalsCode, float minimum,
           float maximum, float step, float value, float curve, float displayMultiplier, const ParamKey& key,
           const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels, bool reversed,
           bool ratioMode);

    // ---- Param slots ----
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    void UpdateTextWidth() override;
    std::string GetSettingValueText(int index) override;
    bool TakesSettingText(int index, const char* text) override;
    std::string GetDisplayText() override;
    float GetSliderPosition() override;

    // ---- value layer ----
    bool SetValue(float x) override;
    const char* FormatLabel(int scope, int label, float x) override;
    bool IsOwnType() override;
    float ParseValueText(int index, const char* text) override;
    float SliderPositionToValue(float position) override;
    bool IsValidValue(float x) override;
    // NaN and the infinities become the factory value; other values outside the range (and
    // outside the special values' reach) the nearest end of the range.
    bool BoundValue(int index, float& x) override;

    // ---- own operations ----
    virtual void SetMinimum(float x);
    virtual void SetMaximum(float x);
    // The name stands for values at or below (above) the special value; the name is not
    // copied and must live as long as the program.
    virtual void SetLowSpecialValue(const char* name, float v);
    virtual void SetHighSpecialValue(const char* name, float v);

    // ---- text field ----
    int GetMaxLen() override;
    int GetReservedLen() override;
    const char* GetText(int scope) override;
    bool SetFieldText(const char* text, bool raw) override;
    void WriteFieldState(uint16_t* values, int& count) override;

    // ---- slider mapping ----
    virtual float ValueToFraction(float v);
    virtual float FractionToValue(float f);
    float GetSliderPos(int kind) override;
    bool EqualsValueOfKind(int kind) override;
    float GetNumberSliderPos() override;
    bool SetSliderPos(float fraction) override;
    void GetStepSizes(int& normal, int& normalDrag, int& fast) override;
    void WriteSliderState(uint16_t* values, int& count) override;

    // ---- setters of the builders ----
    void SetFactoryDefault(float x);
    float RoundForDisplay(float u) const;
    // False while the current value sits on a special value.
    bool IsRegularValue();
    void SetDisplayScale(float x);
    void SetDisplayOffset(float x);
    void SetLinkedDisplay(PFloat* a, PFloat* b, PFloat* c, bool divide, float factorA, float factorB);

    // ---- fields ----
    std::atomic<float> minimum;
    std::atomic<float> maximum;
    std::atomic<float> sliderMinimum;
    std::atomic<float> sliderMaximum;
    const float step;
    const float curve;
    const float displayMultiplier;
    std::atomic<float> displayScale{1.0f};
    std::atomic<float> displayOffset{0.0f};
    const bool reversed;
    const bool ratioMode;
    bool roundThreeDigits = false;
    bool roundStepped = false;
    bool roundHalves = false;
    int decimals = 0;
    float decimalFactor = 1.0f;
    std::atomic<int> maxLen{-1};
    std::atomic<int> reservedLen{-1};
    bool zeroAllowed = false;
    std::atomic<bool> fineSteps{false};
    std::atomic<float> lowSpecialValue;
    std::atomic<float> highSpecialValue;
    std::atomic<float> lowSpecialBound;
    std::atomic<float> highSpecialBound;
    std::atomic<const char*> lowSpecialName{nullptr};
    std::atomic<const char*> highSpecialName{nullptr};
    bool linkedDisplay = false;
    PFloat* linkA = nullptr;
    float factorA = 0.0f;
    PFloat* linkB = nullptr;
    float factorB = 0.0f;
    PFloat* linkC = nullptr;
    bool linkDivide = false;

protected:
    // The shown value of x: multiplier x scale x x + offset.
    float ShownValue(float x);
    // The special name that stands for x in a label, null when x is a regular value.
    const char* SpecialNameFor(float x);
    // Label `label` with everything after its first '|' replaced by the name; null when
    // there is no such label.
    const char* PrintSpecialLabel(int scope, int label, const char* name);
    // Label `label` as a format, printed with the arguments into the label half of the
    // scope's slot; null when there is no such label.
    const char* PrintLabel(int scope, int label, const LabelArgs& args);
    // The format of the field text: label 0 from its first '%' through the first 'f' (an
    // 's' becomes 'f' and ends it when sReplaced), at most 31 characters; "" without '%'.
    std::string FieldFormat(bool sReplaced);
    // The value-text half of the scope's slot (8193 characters), null outside 0..30.
    char* ValueTextSlot(int scope) const;
    // Shared part of the range setters: marks all scopes, queues, change kind 5.
    void MarkRangeChanged();
};

// Text post-processing of number labels.
// '$' marker: trailing zeros (and a bare point) of the number before the last '$' removed,
// then the '$' itself.
void strip_dollar_marker(std::string& text);
// '+' or '-' followed only by '0' and '.' up to a space or the end becomes a space.
void blank_signed_zero(std::string& text);
// 'x' or '/' followed by " 1." and only zeros up to a space or the end becomes a space.
void blank_ratio_one(std::string& text);
// Halves away from zero as the display rounds: truncation of |q| + 0.49999997 with q's sign.
float round_half_away(float q);
