#pragma once
// The small status column of the menu panel: one MiniMeter for the processor load and one per
// sound-card connection, each a compact widget under a caption that opens its settings page when
// clicked. Parameters that do not exist are left out. Event-loop thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "params/param_control.h"

class InterfaceBase;
class ParamOwner;
class WidgetFactory;

class MiniMeter : public OrderedMultiBox {
public:
    // widget: the parameter's widget from the factory (owned by the factory, placed here).
    MiniMeter(const VisualSources& sources, Param* param, Box* widget, const char* pageUrl);
    ~MiniMeter() override;

    void UpdateValue() override;
    void UpdateActiveState() override;
    bool OnPress(WidgetWindow* window);

    std::string pageUrl;
    OrderedMultiBox row;
    TextBox* caption;
    TextBox* value;
    Box* widget;
    ControlFunctionW<MiniMeter> press;
    ControlFunctionW<Box> pointerMove;
    InterfaceBase* interface;
    ParamController<Param>* controller = nullptr;  // owned as paramControl
};

// The page a mini meter of an identifier opens: the resources page for the processor loads,
// the sound-card page for the others.
const char* mini_meter_page(int32_t id);

class MiniInfo : public OrderedMultiBox {
public:
    MiniInfo(const VisualSources& sources, WidgetFactory& factory, ParamOwner* model);
    ~MiniInfo() override;

    std::vector<MiniMeter*> meters;
};
