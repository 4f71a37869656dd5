#pragma once
// Base of every widget. It implements what the parameters rely on (ParamWidget): the
// hidden-by-model flag, the effective visibility that feeds the control link, the refresh
// hooks that the parameter model calls from the model's periodic update, and the entries of
// the widget's context menu.
#include <vector>

#include "params/param_widget.h"

class Box : public ParamWidget {
public:
    Box() = default;
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    // Deletes the widget's controller, which leaves its parameters' lists.
    virtual ~Box();

    // Enables or disables a control; nothing in Box itself.
    void SetEnabled(bool enabled) override;
    // Re-reads the value from the parameter; nothing in Box itself.
    void UpdateValue() override;
    // Re-reads the parameter's content (option list, preset list); nothing in Box itself.
    void UpdateContent() override;
    // Re-reads the state of a parameter the widget depends on; nothing in Box itself.
    void UpdateState() override;

    // Sets the hidden-by-model flag and re-evaluates the widget's visibility.
    void SetHiddenByModel(bool hidden) override;
    bool IsHiddenByModel() const { return hiddenByModel; }
    bool IsEffectivelyHidden() const { return effectivelyHidden; }
    // When the effective visibility flips, tells the controller (ParamControlBase::SetWidgetShown).
    void UpdateEffectivelyHidden();

    // Adds an entry of a kind to the widget's context menu; the action is not owned and must
    // live as long as the widget (the controller's actions do).
    void AddContextAction(WidgetContext* context, int kind, ControlFunctionBase<>* action) override;
    int ContextActionCount(int kind) const;
    // What choosing the first entry of a kind in the menu does: runs its action. False when
    // there is no such entry.
    bool InvokeContextAction(int kind);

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
