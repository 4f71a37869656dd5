#pragma once
// What a button press runs: ParamAction is the interface, ParamButton the implementation that
// has the owner run a member function of the model.
#include <string>

#include "params/param_owner.h"

// Something a button press runs.
class ParamAction {
public:
    virtual ~ParamAction() = default;
    // The argument goes to the action unchanged (a web client's press passes its scope).
    virtual void Press(int argument) = 0;
};

// A button's action: a member function of the model, which the owner runs under the action
// mutex, followed by the model's parameter update (ParamOwner::RunAction).
class ParamButton : public ParamAction {
public:
    ParamButton(ParamOwner* model, ModelAction action, std::string text);
    void Press(int argument) override;

    ParamOwner* const model;
    const ModelAction action;
    const std::string text;
};
