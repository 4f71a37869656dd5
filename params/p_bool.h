#pragma once
// PBool: the on/off setting, shown as a check box, a switch or a read-only status lamp;
// "1" or "0" in settings files, "YES" or "NO" in labels.
#include <atomic>
#include <cstdint>
#include <string>

#include "params/value_param.h"

class PBool : public ValueParam<bool> {
public:
    enum Style : int32_t { kCheckBox = 0, kSwitch = 1, kStatus = 2 };

    // A status lamp (style 2) is neither saved nor included: it accepts no input.
    PBool(ParamOwner* model, char* textPool, int32_t id, bool value, int32_t style, const ParamKey& key,
          const ParamNames& sectionNames, const ParamNames& longNames, const ParamLabels& labels, bool setupFlag);

    // ---- Param slots ----
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    int32_t WebWidgetType() override;
    std::string GetSettingValueText(int index) override;
    std::string GetDisplayText() override;
    float GetSliderPosition() override;

    bool TakesSettingText(int index, const char* text) override;

    // ---- value layer ----
    const char* FormatLabel(int scope, int label, bool x) override;
    bool IsOwnType() override;
    bool ParseValueText(int index, const char* text) override;
    bool SliderPositionToValue(float position) override;
    bool IsValidValue(bool x) override;

    const int32_t style;
    const bool setupFlag;
    // Shown inverted: views show "NO" while the value is on and "YES" while it is off (a setting
    // whose caption says the opposite of its stored meaning); the value itself is unchanged.
    std::atomic<bool> inverted{false};
};
