#pragma once
// The shared callback type of the widgets: a target object and one of its member functions.
// Invoke calls the member function on the target with the arguments passed through.

template <class... Args>
class ControlFunctionBase {
public:
    virtual ~ControlFunctionBase() = default;
    // False when no target or function is bound, else what the member function returns.
    virtual bool Invoke(Args... args) = 0;
};

template <class T, class... Args>
class ControlFunction : public ControlFunctionBase<Args...> {
public:
    using Member = bool (T::*)(Args...);

    ControlFunction() = default;
    ControlFunction(T* target_, Member member_) : target(target_), member(member_) {}

    void Bind(T* target_, Member member_) {
        target = target_;
        member = member_;
    }
    bool Invoke(Args... args) override {
        if (!target || !member) return false;
        return (target->*member)(args...);
    }

    T* GetTarget() const { return target; }

private:
    T* target = nullptr;
    Member member = nullptr;
};
