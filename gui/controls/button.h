#pragma once
// The clickable boxes of the interface. ButtonBase is a row (or column) with an optional caption
// that clicks at the moment it is pressed; Button adds an icon, a click callback, a push-button
// parameter's action and a pressed state, and clicks on release over the button; FlatButton
// lays icon and caption out in its own row, ThickButton raises them on an inner face.
#include <cstdint>

#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/geometry.h"

class IconBox;
class ParamButton;
class TextBox;
struct VisualSources;

class ButtonBase : public OrderedMultiBox {
public:
    ButtonBase(VisualSources* sources, uint8_t orientation);
    ~ButtonBase() override;

    virtual void SetInactive(bool inactive, bool captionInactive);
    virtual bool CanPress(WidgetWindow*) { return enabled; }
    virtual bool Click(WidgetWindow*) { return false; }
    // Clicks at once when the button is under the pointer and takes the grab.
    virtual bool Press(WidgetWindow* window);
    void UpdateHover(WidgetWindow* window) override;

    // The caption text box, added as the next child.
    void AddText(const CodePoints& text, int16_t variant, int fontVariant);

    VisualSources* sources;
    ControlFunctionW<ButtonBase> pressHandler{this, &ButtonBase::Press};
    ControlFunctionW<Box> moveHandler{this, &Box::ApplyCursor};
    TextBox* caption = nullptr;
    bool inactive = false;
    bool enabled = true;
};

class Button : public ButtonBase {
public:
    // variant 0 to 4 picks the styles; sized gives variants 2 to 4 their row size style.
    Button(VisualSources* sources, ParamButton* action, ControlFunctionBase* callback, int16_t variant, bool sized,
           uint8_t orientation);
    ~Button() override;

    void SetInactive(bool inactive, bool captionInactive) override;
    bool Click(WidgetWindow* window) override;
    // Takes the grab and shows the pressed look; the click waits for the release.
    bool Press(WidgetWindow* window) override;
    bool Release(WidgetWindow* window);
    void SetEnabled(bool enabled) override;

    void SetIcon(int64_t iconCode, bool keepSquare);
    void AddCaption(const CodePoints& text);
    void AddActionCaption(ParamButton* action);
    // The selected look of a tab or header.
    void SetPressedLook(bool on);

    // The caption face of a variant.
    static int CaptionFont(int16_t variant);

    int16_t variant;
    ControlFunctionBase* callback;
    ParamButton* action;
    ControlFunctionW<Button> releaseHandler{this, &Button::Release};
    IconBox* icon = nullptr;
    bool pressed = false;

protected:
    void SetPressedBits(bool on);
    void ApplyPressCursor();
};

class FlatButton : public Button {
public:
    FlatButton(VisualSources* sources, const CodePoints& text, ControlFunctionBase* callback, int16_t variant);
    FlatButton(VisualSources* sources, int64_t icon, const CodePoints& text, ControlFunctionBase* callback,
               int16_t variant, bool withText);
    FlatButton(VisualSources* sources, int64_t icon, ParamButton* action, ControlFunctionBase* callback, bool withText,
               int16_t variant);
    FlatButton(VisualSources* sources, ParamButton* action, ControlFunctionBase* callback, int16_t variant);
};

class ThickButton : public Button {
public:
    ThickButton(VisualSources* sources, int64_t icon, const CodePoints& text, ControlFunctionBase* callback,
                bool withText, int16_t variant);
    ThickButton(VisualSources* sources, int64_t icon, ParamButton* action, ControlFunctionBase* callback,
                bool withText, int16_t variant);
    // The action's caption alone, no icon (sized).
    ThickButton(VisualSources* sources, ParamButton* action, ControlFunctionBase* callback, int16_t variant);
    void SetInactive(bool inactive, bool captionInactive) override;
    void UpdateHover(WidgetWindow* window) override;

    // Holds the icon and the caption; destroyed first, leaving them to the Button parts.
    OrderedMultiBox face{0};

private:
    void BuildFace();
};
