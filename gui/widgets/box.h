#pragma once
// Base of every widget. This holds what the parameters rely on: the hidden-by-model flag,
// the effective visibility that feeds the control link, the refresh hooks that the
// parameter model calls from the model's periodic update, and the entries of the widget's
// context menu.
#include <vector>

#include "gui/widgets/control_function.h"

class ParamControlBase;
// The window-side context in which a widget's context menu is built (may be null).
struct WidgetContext;

// Kinds of context-menu entries.
constexpr int kContextActionHelp = 5;

class Box {
public:
    Box() = default;
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    // Deletes the widget's controller, which leaves its parameters' lists.
    virtual ~Box();

    // Enables or disables a control; nothing in Box itself.
    virtual void SetEnabled(bool enabled);
    // Re-reads the value from the parameter; nothing in Box itself.
    virtual void UpdateValue();
    // Re-reads the parameter's content (option list, preset list); nothing in Box itself.
    virtual void UpdateContent();
    // Re-reads the state of a parameter the widget depends on; nothing in Box itself.
    virtual void UpdateState();

    // Sets the hidden-by-model flag and re-evaluates the widget's visibility.
    void SetHiddenByModel(bool hidden);
    bool IsHiddenByModel() const { return hiddenByModel; }
    bool IsEffectivelyHidden() const { return effectivelyHidden; }
    // When the effective visibility flips, tells the controller (ParamControlBase::SetWidgetShown).
    void UpdateEffectivelyHidden();

    // Adds an entry of a kind to the widget's context menu; the action is not owned and must
    // live as long as the widget (the controller's actions do).
    void AddContextAction(WidgetContext* context, int kind, ControlFunctionBase<>* action);
    int ContextActionCount(int kind) const;
    // What choosing the first entry of a kind in the menu does: runs its action. False when
    // there is no such entry.
    bool InvokeContextAction(int kind);

    // Set by the control link's constructor.
    ParamControlBase* controller = nullptr;

private:
    struct ContextEntry {
        WidgetContext* context;
        int kind;
        ControlFunctionBase<>* action;
    };
    std::vector<ContextEntry> contextEntries;
    bool hiddenByModel = false;
    bool effectivelyHidden = true;  // not shown until the first evaluation
};
