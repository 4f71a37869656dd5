#pragma once
// ParamWidget: what a parameter and its control link need of a widget that shows the
// parameter. The parameter model calls it from the model's periodic update and from the
// control link; the widgets (gui's Box and everything built on it) implement it.
#include "params/control_function.h"

class ParamControlBase;
// The window-side context in which a widget's context menu is built (may be null).
struct WidgetContext;

// Kinds of context-menu entries.
constexpr int kContextActionHelp = 5;

class ParamWidget {
public:
    virtual ~ParamWidget() = default;

    // Enables or disables the control.
    virtual void SetEnabled(bool enabled) = 0;
    // Re-reads the value from the parameter.
    virtual void UpdateValue() = 0;
    // Re-reads the parameter's content (option list, preset list).
    virtual void UpdateContent() = 0;
    // Re-reads the state of a parameter the widget depends on.
    virtual void UpdateState() = 0;
    // Sets the hidden-by-model flag; the widget re-evaluates its visibility and, when its
    // effective visibility flips, tells its controller (ParamControlBase::SetWidgetShown).
    virtual void SetHiddenByModel(bool hidden) = 0;
    // Adds an entry of a kind to the widget's context menu; the action is not owned and must
    // live as long as the widget (the controller's actions do).
    virtual void AddContextAction(WidgetContext* context, int kind, ControlFunctionBase<>* action) = 0;

    // The control link that drives the widget: set by the link's constructor, cleared by its
    // destructor. The widget owns it.
    ParamControlBase* controller = nullptr;
};
