#pragma once
// TitleBar: the heading of a page, a popup page or a section. It shows a text (usually the
// caption of the parameter it is bound to) followed by a row of title widgets (the section's
// fold toggle, the layout's on/listen/difference switches). Bound to a parameter, the model
// hides, shows, greys and re-captions it.
#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"

class Param;
class ParamControlBase;
struct VisualSources;

class TitleBar : public OrderedMultiBox {
public:
    // A bar showing the text; pageTitle picks the larger font and the page-title size.
    TitleBar(VisualSources* sources, const CodePoints& text, bool pageTitle);
    // A bar showing the parameter's caption, kept in step with the model.
    TitleBar(VisualSources* sources, Param* param, bool pageTitle);
    ~TitleBar() override;

    // Inactive look (state bit 2) on the bar and its text while the bound parameter is not
    // active; a bar without parameter is never inactive.
    void UpdateActiveState() override;

    // Appends a widget to the widget row; the text then gives way to it.
    void AddTitleWidget(Box* widget);
    // Packs the text and its widgets at the end of the bar.
    void SetEndAligned();

    bool pageTitle;
    TextBox text;
    OrderedMultiBox widgetRow{0};
    OrderedMultiBox innerRow{0};
    ParamControlBase* controller = nullptr;  // owned

private:
    void Build(VisualSources* sources);
};
