#include "gui/pages/preset_selector.h"

#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"

PresetSelector::PresetSelector(const VisualSources& sources, Param* param, Box* popupSelector_, bool noLabel_)
    : OrderedMultiBox(1), popupSelector(popupSelector_), noLabel(noLabel_), cardRow(0) {
    controller = new ParamController<Param>(param, this, nullptr);
    if (sources.metrics) cardRow.SetSizeStyle(&sources.metrics->presetRow);
    AddChild(&cardRow);
    VisualSources copy = sources;
    controller->AttachHelpText(this, &copy);
    controller->Refresh();
}

PresetSelector::~PresetSelector() = default;

void PresetSelector::ResetFilterSelection() {
    if (filterMode == 1) filterSelection.clear();
}
