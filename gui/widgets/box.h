#pragma once
// Base of every widget. This holds what the parameters rely on: the hidden-by-model flag,
// the effective visibility that feeds the control link, and the refresh hooks that the
// parameter model calls from the model's periodic update.

class ParamControlBase;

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

    // Set by the control link's constructor.
    ParamControlBase* controller = nullptr;

private:
    bool hiddenByModel = false;
    bool effectivelyHidden = true;  // not shown until the first evaluation
};
