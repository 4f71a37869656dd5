#pragma once
// Variants of PFloat that change how a float setting is shown and how its slider maps to the
// value: PFloatDb (a linear gain shown and slid in decibels), PFloatRev (the slider moves the
// reciprocal linearly), PFloatInvDisp (the label also shows a constant divided by the value,
// such as a frequency next to a time constant) and PTilt (the time constant of a tilt filter
// in microseconds, with a bipolar slider whose centre means disabled).
#include <atomic>
#include <string>

#include "params/p_float.h"

class Tilt;

class PFloatDb : public PFloat {
public:
    // A minimum of 0 makes the first slider position mean exactly 0 (silence). A reference
    // level of 0 or below is taken as 1.
    PFloatDb(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key, float minimum,
             float maximum, float step, float value, float curve, float referenceLevel, float displayMultiplier,
             const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels);

    float GetNumberSliderPos() override;
    void GetStepSizes(int& normal, int& normalDrag, int& fast) override;
    const char* FormatLabel(int scope, int label, float x) override;
    void SetMinimum(float x) override;
    void SetMaximum(float x) override;
    void SetLowSpecialValue(const char* name, float v) override;
    void SetHighSpecialValue(const char* name, float v) override;
    const char* GetText(int scope) override;
    bool SetFieldText(const char* text, bool raw) override;
    float ValueToFraction(float v) override;
    float FractionToValue(float f) override;
    bool IsOwnType() override;

    const float referenceLevel;
    // Recomputed by the range setters while web workers map slider positions.
    std::atomic<float> log2Minimum{0.0f};
    std::atomic<float> log2Maximum{0.0f};
    std::atomic<float> log2SliderMinimum{0.0f};
    std::atomic<float> log2SliderMaximum{0.0f};
    bool dbMode = false;

private:
    // The level that is 0 dB.
    float Unity() const { return referenceLevel > 0.0f ? referenceLevel : 1.0f; }
    void UpdateLogs();
};

class PFloatRev : public PFloat {
public:
    PFloatRev(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key, float minimum,
              float maximum, float step, float value, float curve, float displayMultiplier,
              const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels);
    float ValueToFraction(float v) override;
    float FractionToValue(float f) override;
    bool IsOwnType() override;
};

class PFloatInvDisp : public PFloat {
public:
    PFloatInvDisp(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key,
                  float minimum, float maximum, float step, float value, float curve, float numerator,
                  float displayMultiplier, const ParamNames& altNames, const ParamNames& longNames,
                  const ParamLabels& labels);
    const char* FormatLabel(int scope, int label, float x) override;
    bool IsOwnType() override;

    const float numerator;
};

class PTilt : public PFloat {
public:
    // Range -range..range; the tilt block (may be null) supplies the combined time constant
    // that the label shows next to the setting's own.
    PTilt(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key, float range,
          float step, float value, const ParamNames& altNames, const ParamNames& longNames,
          const ParamLabels& labels, Tilt* tiltBlock);

    float GetNumberSliderPos() override;
    bool SetSliderPos(float fraction) override;
    const char* FormatLabel(int scope, int label, float x) override;
    bool SetValue(float x) override;
    const char* GetText(int scope) override;
    float ValueToFraction(float x) override;
    bool IsOwnType() override;

    Tilt* const tiltBlock;
};

// A time constant in microseconds with thousands separators ("+1,234,500 µs"), or "DISABLED"
// above 4.5 s.
std::string tilt_value_text(float seconds);
