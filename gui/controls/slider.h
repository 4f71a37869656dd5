#pragma once
// The slider of numeric parameters. Slider is a selector of two rows: the normal row (the bar
// with the caption and value printed over it, a minus and a plus button, and a marker under the
// bar at the last-loaded value) and the editing row (an entry field with a check and a cancel
// button) that "Type a value" brings up. ParamSplitBox is the bar: a filled rectangle from the
// start to the value whose end is a drag handle; presses, drags, the wheel and the arrow keys
// become steps of the parameter's slider interface, and in fine mode (Control, a right press or
// a long press during a drag) the hidden pointer moves the value slowly. The bar never moves by
// itself: it shows what the parameter took at the next refresh.
//
// One slider is built per parameter of the six numeric classes (PFloat, PFloatDb,
// PFloatInvDisp, PFloatRev, PTilt, PInt); the class only decides which type codes the
// slider's control link accepts.
#include <cstdint>
#include <memory>
#include <string>

#include "gui/controls/button.h"
#include "gui/controls/param_text_field.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/screen_splitter.h"
#include "gui/widgets/split_controller.h"
#include "gui/widgets/text.h"
#include "params/param.h"
#include "params/param_control.h"
#include "params/param_slider.h"

class Slider;

// The filled part of the bar.
class SliderBar : public Content {
public:
    void Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) override;
};

// The step kinds handed to the parameter's slider interface: normal, one position (fine), large.
constexpr int SLIDER_STEP_NORMAL = 0;
constexpr int SLIDER_STEP_FINE = 1;
constexpr int SLIDER_STEP_LARGE = 2;

class ParamSplitBox : public ContentBox<SliderBar>, public ScrollingSplitController {
public:
    ParamSplitBox(VisualSources* sources, uint8_t axis, Slider* owner);
    // The content is the member bar: it is not deleted as an owned content.
    ~ParamSplitBox() override;

    // ---- Box ----
    void SetEnabled(bool enabled) override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    void OnExtentChanged() override;
    bool UpdateContentRect(bool tellParent) override;
    void UpdateHover(WidgetWindow* window) override;
    void ArrangeChildren(bool relayout) override;
    Point GetMinContentSize() override { return Point{}; }
    Point GetPreferredContentSize() override { return Point{}; }

    // ---- controller ----
    bool ApplyHandleCursor(WidgetWindow* window) override;
    void UpdateHandleRect() override;
    bool OnDrag() override;
    bool OnDragEnd(bool flag) override;
    int64_t GetHandleOffset() override { return bar.size.x; }
    int64_t GetHandleLength() override { return 0; }
    void OnHandlePressed() override;
    // One wheel step of the accumulated notches, which are then cleared.
    void ApplyWheelStep() override;
    void JumpToPressedPosition() override;
    float GetPageFraction() override { return 1.0f; }
    float GetStepFraction() override { return 1.0f; }
    bool UsesNormalWheelDirection(int) override { return false; }
    bool IsVertical() override { return true; }

    // ---- handlers and actions ----
    bool EnterFineMode();
    bool OnKeyLeft(WidgetWindow* window);
    bool OnKeyRight(WidgetWindow* window);
    bool OnKeyUp(WidgetWindow* window);
    bool OnKeyDown(WidgetWindow* window);
    // The minus and plus buttons: one position down or up (nothing while disabled).
    bool StepMinus();
    bool StepPlus();

    // A drag is in progress with the pointer hidden.
    bool InFineMode() const;
    // The kind of presses, drags and the wheel: fine, else large with Shift, else normal.
    int PointerKind() const;

    Slider* owner;
    ControlFunction<ParamSplitBox> fineModeHandler{this, &ParamSplitBox::EnterFineMode};
    SliderBar bar;
    ControlFunctionW<ParamSplitBox> keyLeft{this, &ParamSplitBox::OnKeyLeft};
    ControlFunctionW<ParamSplitBox> keyRight{this, &ParamSplitBox::OnKeyRight};
    ControlFunctionW<ParamSplitBox> keyUp{this, &ParamSplitBox::OnKeyUp};
    ControlFunctionW<ParamSplitBox> keyDown{this, &ParamSplitBox::OnKeyDown};

private:
    // Accumulator := amount, the step, then nothing is left pending.
    bool KeyStep(WidgetWindow* window, int kind, float amount);
};

// The interface's one "Last loaded value" label, shown above the hovered marker of a slider.
struct LastLoadedLabel {
    Slider* owner = nullptr;  // the slider that shows it, not owned
    std::unique_ptr<TextBox> label;
};
// Builds the label (hidden) into the record.
void build_last_loaded_label(LastLoadedLabel& record, VisualSources* sources);

class Slider : public SelectorBox {
public:
    template <class P>
    Slider(VisualSources* sources, P* param, bool withCaption, Param* secondParameter)
        : Slider(sources, static_cast<Param*>(param), static_cast<ParamTextfield*>(param),
                 static_cast<ParamSlider*>(param)) {
        new ParamController<P>(static_cast<Param*>(param), this, secondParameter);  // owned as paramControl
        labelOfKind = [this](int kind) -> std::string {
            auto* link = dynamic_cast<ParamController<P>*>(paramControl);
            P* p = link ? link->GetTyped() : nullptr;
            if (!p) return std::string();
            const char* t = p->FormatLabel(0, 0, p->GetValue(kind));
            return value_part_of(t);
        };
        Build(sources, withCaption);
    }
    // Clears the window-wide links that still name it, then the control link goes first.
    ~Slider() override;

    // ---- Box ----
    void SetEnabled(bool enabled) override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    void OnMoved() override { RefreshMarkerLook(); }
    void OnExtentChanged() override;
    void ArrangeChildren(bool relayout) override;
    void MeasureChildren() override;

    // ---- own operations ----
    void UpdateMarker();
    void RefreshMarkerLook();
    void OnBarHoverChanged(bool hovered);
    bool OnMarkerPointerMove(WidgetWindow* window);
    bool OnMarkerPressed(WidgetWindow* window);
    bool ResetToFactory();
    bool ResetToLoaded();
    bool StartEditing(WidgetWindow* window);
    // The entry field's edit ended: back to the normal row.
    void EndEditing();
    // The pointer is over the shown check or cancel button (their press does not end the edit:
    // their click commits or cancels it).
    bool EditButtonUnderPointer();

    // The parameter while the control link yields it, else null.
    Param* GetParam() const;
    // The slider interface while the control link yields the parameter, else null.
    ParamSlider* SliderInterface() const;
    // The text after the first '|' of a label, empty without one (or without a label).
    static std::string value_part_of(const char* label);

    // The slider whose editing row is shown (one in the process), or null.
    static Slider* editingSlider;

    ParamTextfield* textfield;
    ParamSlider* sliderParam;
    LastLoadedLabel* lastLoadedLabel = nullptr;
    // Set while every member exists: the bar tells its parent (this) of its extent as it is made
    // and as it goes, before the rows the measuring reads are made and after they are gone.
    bool membersMade = false;
    ParamSplitBox bar;
    IconBox* marker = nullptr;
    OverlayBox barOverlay;
    OverlayBox valueOverlay;
    ControlFunction<ParamSplitBox> plusAction{&bar, &ParamSplitBox::StepPlus};
    ControlFunction<ParamSplitBox> minusAction{&bar, &ParamSplitBox::StepMinus};
    FlatButton minusButton;
    FlatButton plusButton;
    OrderedMultiBox normalRow{0};
    ContextLabel factoryLabelText;
    ContextLabel lastLoadedLabelText;
    ControlFunction<Slider> resetFactoryAction{this, &Slider::ResetToFactory};
    ControlFunction<Slider> resetLastLoadedAction{this, &Slider::ResetToLoaded};
    ControlFunctionW<Slider> markerPressHandler{this, &Slider::OnMarkerPressed};
    ControlFunctionW<Slider> markerMoveHandler{this, &Slider::OnMarkerPointerMove};
    bool lastLoadedEnabled = false;
    bool factoryEnabled = false;
    bool markerHovered = false;
    bool barHovered = false;
    // The user may change the value (the parameter is included): the bar, the buttons, the
    // entry, the resets and the marker follow it.
    bool enabled = true;
    TextBox* caption = nullptr;
    TextBox valueText;
    OrderedMultiBox valueRow{0};
    ControlFunctionW<Slider> startEditingAction{this, &Slider::StartEditing};
    ParamTextEntryField valueEntry;
    FlatButton checkButton;
    FlatButton cancelButton;
    OrderedMultiBox editingRow{0};

private:
    // Steps 1 to 14 of the build (the boxes, before the control link).
    Slider(VisualSources* sources, Param* param, ParamTextfield* field, ParamSlider* slider);
    // The rest, with the control link in place: styles, the tree, the resets, the first refresh.
    void Build(VisualSources* sources, bool withCaption);
    void MakeResetStuff(VisualSources* sources);

    // The label callbacks' common part: the value text of a value kind.
    std::function<std::string(int)> labelOfKind;
    VisualSources* sources;
};

class Keypad;
// The slider of a numeric parameter, of the class its type code names (FLOAT, FLOATDB,
// FLOATINVDISP, FLOATREV, TILT; INT, HEX, DEC and LISTMANAGER as integers), its entry field
// served by the keypad when one is given; null for any other parameter.
std::unique_ptr<Slider> build_slider(VisualSources* sources, Param* param, bool withCaption, Param* secondParameter,
                                     Keypad* keypad);
