#pragma once
// The callback forms that take the window (see params/control_function.h for the base and the
// form without a window). The window may be null: a button's second click action, for one,
// is invoked without a window, and every bound function of these forms must accept that.
#include "params/control_function.h"

class WidgetWindow;

// A member of T that receives the window: input-message handlers.
template <class T>
class ControlFunctionW : public ControlFunctionBase {
public:
    using Member = bool (T::*)(WidgetWindow*);

    ControlFunctionW() = default;
    ControlFunctionW(T* target_, Member member_) : target(target_), member(member_) {}

    void Bind(T* target_, Member member_) {
        target = target_;
        member = member_;
    }
    bool Invoke(WidgetWindow* window) override {
        if (!target || !member) return false;
        return (target->*member)(window);
    }
    T* GetTarget() const { return target; }

private:
    T* target = nullptr;
    Member member = nullptr;
};

// Command callbacks: the same as ControlFunction<T>, a type of their own.
template <class T>
class ControlFunctionC : public ControlFunction<T> {
public:
    using ControlFunction<T>::ControlFunction;
};

// Window-dependent tests and commands: the same as ControlFunctionW<T>, a type of their own.
template <class T>
class ControlFunctionWC : public ControlFunctionW<T> {
public:
    using ControlFunctionW<T>::ControlFunctionW;
};

// A plain function that receives the callback object itself and the window.
class ControlFunctionS : public ControlFunctionBase {
public:
    using Function = bool (*)(ControlFunctionBase* self, WidgetWindow* window);

    explicit ControlFunctionS(Function function_ = nullptr) : function(function_) {}
    bool Invoke(WidgetWindow* window) override { return function ? function(this, window) : false; }

private:
    Function function;
};
