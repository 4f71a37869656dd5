#pragma once
// PresetSelector: the preset browser's widget. This least form holds what the frame relies on:
// the parameter link, the popup selector its pages open in, the no-label flag, the filter list
// (a mode and a selection) that the interface resets, and the row of preset cards (empty here).
#include <cstdint>
#include <vector>

#include "gui/widgets/containers.h"
#include "params/param_control.h"

struct VisualSources;

class PresetSelector : public OrderedMultiBox {
public:
    PresetSelector(const VisualSources& sources, Param* param, Box* popupSelector, bool noLabel);
    ~PresetSelector() override;

    // The filter list's reset: in mode 1 its selection is cleared.
    void ResetFilterSelection();

    Box* popupSelector;  // not owned
    bool noLabel;
    int32_t filterMode = 0;
    std::vector<int32_t> filterSelection;
    OrderedMultiBox cardRow;
    ParamController<Param>* controller = nullptr;  // owned as paramControl
};
