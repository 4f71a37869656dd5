#pragma once
// Callback objects: a target object and one of its member functions behind the one virtual
// operation Invoke, so that widgets, menus and parameters can store and call reactions without
// knowing the target's class. Whoever stores a ControlFunctionBase* (a handler map, a button, a
// context-menu entry, a parameter link) holds it without owning it.
//
// ControlFunction<T> binds a member that takes no window; the forms that take the window live
// with the widgets (gui/widgets/control_functions.h).

// The window as the widget toolkit sees it (gui/widgets/widget_window.h); only passed through here.
class WidgetWindow;

class ControlFunctionBase {
public:
    virtual ~ControlFunctionBase() = default;
    // Calls the bound function and returns its result (true: handled). Callers pass the window
    // they have, or null.
    virtual bool Invoke(WidgetWindow* window) = 0;
};

template <class T>
class ControlFunction : public ControlFunctionBase {
public:
    using Member = bool (T::*)();

    ControlFunction() = default;
    ControlFunction(T* target_, Member member_) : target(target_), member(member_) {}

    void Bind(T* target_, Member member_) {
        target = target_;
        member = member_;
    }
    // The window is not passed on. False while nothing is bound. A virtual member is resolved
    // on the target at call time, so an override in a class derived from T is reached.
    bool Invoke(WidgetWindow*) override {
        if (!target || !member) return false;
        return (target->*member)();
    }

    T* GetTarget() const { return target; }

private:
    T* target = nullptr;
    Member member = nullptr;
};
