#pragma once
// The widgets of button and on/off parameters. FlatParamButton and ThickParamButton run a push
// button parameter's action; ParamSwitch<PBool> is a two-icon toggle (check box or power switch)
// with an optional caption that flips its setting when pressed; ParamSwitch<PWarning> is a
// warning popup's "Don't show this warning again" check box; ParamStatus is a read-only lamp
// with one of four icons by value and active state. Each is bound to its parameter through a
// ParamController (owned as the box's paramControl) and follows it through the model's updates.
#include <cstdint>

#include "gui/controls/button.h"
#include "gui/controls/icon_switcher.h"

class Param;
class PBool;
class PButton;
class PWarning;
template <class P>
class ParamController;

// Where and how a parameter's widget is placed: without its own caption, the style variant
// (0 to 4, as for buttons), and a second parameter whose active state greys the caption.
struct ParamPlacement {
    bool noLabel = false;
    int16_t variant = 0;
    Param* second = nullptr;
};

// The icons of a switch: a font, whether the widget is drawn as its icon alone, and glyph A
// (shown for true) and glyph B (for false).
struct SwitchIconOptions {
    int32_t font = 14;
    bool renderAsIcon = false;
    int32_t glyphA = 0xf14a;
    int32_t glyphB = 0xf0c8;
};

class FlatParamButton : public FlatButton {
public:
    // With an icon: the action's caption when withText.
    FlatParamButton(VisualSources* sources, int64_t icon, PButton* button, ControlFunctionBase* callback, bool withText,
                    int16_t variant, Param* second);
    // The action's caption alone.
    FlatParamButton(VisualSources* sources, PButton* button, ControlFunctionBase* callback, int16_t variant,
                    Param* second);

    // Greyed, never lit and never pressed while the parameter is not active.
    void UpdateActiveState() override;
    bool CanPress(WidgetWindow*) override { return enabled && !inactive; }

    ParamController<PButton>* controller = nullptr;  // owned as paramControl
};

class ThickParamButton : public ThickButton {
public:
    ThickParamButton(VisualSources* sources, int64_t icon, PButton* button, ControlFunctionBase* callback, bool withText,
                     int16_t variant, Param* second);
    ThickParamButton(VisualSources* sources, PButton* button, ControlFunctionBase* callback, int16_t variant,
                     Param* second);

    void UpdateActiveState() override;
    bool CanPress(WidgetWindow*) override { return enabled && !inactive; }

    ParamController<PButton>* controller = nullptr;  // owned as paramControl
};

// What both switches share: the toggle, its looks and the press that flips the value.
class ParamSwitchBase : public ButtonBase {
public:
    ParamSwitchBase(VisualSources* sources, const SwitchIconOptions& icons, bool iconOnly, bool framed);

    // Icon only: the cursor is taken only over the toggle.
    bool ApplyCursor(WidgetWindow* window) override;
    void SetEnabled(bool enabled) override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    void UpdateHover(WidgetWindow* window) override;
    void SetInactive(bool inactive, bool captionInactive) override;
    // Flips the value at the press; a disabled switch swallows the press and changes nothing.
    bool Click(WidgetWindow* window) override;

    // The value shown: true shows icon A.
    virtual bool ShownValue() = 0;
    virtual void Flip() = 0;
    // The switch's parameter and the one whose state greys its caption (null when unbound).
    virtual Param* BoundParam() = 0;
    virtual Param* SecondParam() = 0;

    bool framed;
    bool iconOnly;
    Toggle toggle;
};

template <class P>
class ParamSwitch;

template <>
class ParamSwitch<PBool> : public ParamSwitchBase {
public:
    ParamSwitch(VisualSources* sources, PBool* param, const ParamPlacement& placement, const SwitchIconOptions& icons);

    // The stored value, negated for a setting shown inverted.
    bool ShownValue() override;
    // Stores the negation of the stored value (the display inversion plays no part).
    void Flip() override;
    Param* BoundParam() override;
    Param* SecondParam() override;

    ParamController<PBool>* controller = nullptr;  // owned as paramControl
};

template <>
class ParamSwitch<PWarning> : public ParamSwitchBase {
public:
    ParamSwitch(VisualSources* sources, PWarning* warning, const SwitchIconOptions& icons);

    // The don't-show-again flag.
    bool ShownValue() override;
    void Flip() override;
    Param* BoundParam() override;
    Param* SecondParam() override;

    ParamController<PWarning>* controller = nullptr;  // owned as paramControl
};

class ParamStatus : public ButtonBase {
public:
    ParamStatus(VisualSources* sources, PBool* param, const ParamPlacement& placement);
    // The icons go before the lamp.
    ~ParamStatus() override;

    void SetEnabled(bool enabled) override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    // A lamp only shows: a press changes nothing.
    bool Click(WidgetWindow*) override { return false; }

    bool noLabel;
    IconSwitcher lamp;
    // Inactive false, inactive true, active false, active true.
    IconBox* lampIcons[4] = {};
    ParamController<PBool>* controller = nullptr;  // owned as paramControl
};
