#pragma once
// ParamWidget: what a parameter and its control link need of a widget that shows the
// parameter. The parameter model calls it from the model's periodic update and from the
// control link; the widgets (gui's Box and everything built on it) implement it.
#include "params/control_function.h"

class ParamControlBase;
// The bundle every widget constructor receives (gui/pages/visual_sources.h); may be null.
struct VisualSources;

// Kinds of context-menu entries, in the menu's order.
enum ContextAction : int {
    CA_TYPE_VALUE = 0,
    CA_PASTE = 1,
    CA_COPY = 2,
    CA_RESET_LAST_LOADED = 3,
    CA_RESET_FACTORY = 4,
    CA_WHAT_IS_THIS = 5,
};
constexpr int kContextActionKinds = 6;

class ParamWidget {
public:
    virtual ~ParamWidget() = default;

    // Enables or disables the control.
    virtual void SetEnabled(bool enabled) = 0;
    // Re-reads the value from the parameter.
    virtual void UpdateValue() = 0;
    // Re-reads the parameter's option set (option list, preset list).
    virtual void UpdateOptions() = 0;
    // Re-reads the active state of the parameter (or of the second parameter it watches).
    virtual void UpdateActiveState() = 0;
    // Sets the hidden-by-model flag; the widget re-evaluates its visibility and, when its
    // effective visibility flips, tells its control link (ParamControlBase::SetWidgetShown).
    virtual void SetHiddenByModel(bool hidden) = 0;
    // Registers a context-menu action of a kind, with no availability and no label callback and
    // no reserved label width; the action is not owned and must live as long as the widget (the
    // link's actions do).
    virtual void AddContextAction(VisualSources* sources, int kind, ControlFunctionBase* action) = 0;

    // The control link that drives the widget: set by the link's constructor, cleared by its
    // destructor. A link still set when the widget goes is deleted with it.
    ParamControlBase* paramControl = nullptr;
};
