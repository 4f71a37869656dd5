/*
 * Builds a heading as nested rows: the bar holds an inner row, which holds the text and then the
 * row of title widgets. Both constructors share Build for sizes, colours and nesting; the
 * parameter form then binds a controller to the finished bar. The destructor undoes the nesting
 * from the inside out.
 */
#include "gui/pages/title_bar.h"

#include <string>

#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/param.h"
#include "params/param_control.h"

namespace {

constexpr int kPageTitleFont = 5;
constexpr int kSectionTitleFont = 4;

}  // namespace

TitleBar::TitleBar(VisualSources* sources, const CodePoints& caption, bool pageTitle_)
    : OrderedMultiBox(0), pageTitle(pageTitle_),
      text(sources, pageTitle_ ? kPageTitleFont : kSectionTitleFont, caption, TEXT_SINGLE_LINE, true, 0, -1) {
    Build(sources);
}

TitleBar::TitleBar(VisualSources* sources, Param* param, bool pageTitle_)
    : OrderedMultiBox(0), pageTitle(pageTitle_),
      text(sources, pageTitle_ ? kPageTitleFont : kSectionTitleFont, param_caption_code_points(param), TEXT_SINGLE_LINE, true,
           0, -1) {
    Build(sources);
    if (!param) return;
    // Created after Build, so the refresh below works on a bar whose text is already in place.
    controller = new ParamController<Param>(param, this);
    controller->AttachHelpText(this, sources);
    controller->Refresh();
}

void TitleBar::Build(VisualSources* sources) {
    // Without metrics or a theme the matching styles stay unset, but the rows are nested all the
    // same.
    if (sources && sources->metrics) {
        SetSizeStyle(pageTitle ? &sources->metrics->pageTitleBar : &sources->metrics->titleBar);
        innerRow.SetSizeStyle(&sources->metrics->itemRow);
    }
    if (sources && sources->theme) {
        SetColourStyle(&sources->theme->titleBarBackground);
        text.SetColourStyle(&sources->theme->titleBarText);
    }
    text.SetStretch(3, 3);
    widgetRow.SetStretch(1, 4);
    innerRow.SetAlignment(DISTRIBUTE_EQUAL);
    innerRow.SetStretch(3, 4);
    innerRow.AddChild(&text);
    innerRow.AddChild(&widgetRow);
    SetAlignment(DISTRIBUTE_FROM_FIRST);
    AddChild(&innerRow);
}

TitleBar::~TitleBar() {
    delete controller;
    controller = nullptr;
    // The widgets in the row belong to whoever added them.
    while (!widgetRow.children.empty()) widgetRow.RemoveChild(widgetRow.children.back());
    innerRow.RemoveChild(&widgetRow);
    innerRow.RemoveChild(&text);
    RemoveChild(&innerRow);
}

void TitleBar::UpdateActiveState() {
    const bool inactive = controller && controller->param && !controller->param->active.load();
    SetStateBits(STATE_INACTIVE, inactive);
    text.SetStateBits(STATE_INACTIVE, inactive);
}

void TitleBar::AddTitleWidget(Box* widget) {
    widgetRow.AddChild(widget);
    // Lowers the text's first stretch value from 3 to 2 while the widget row keeps its 1; further
    // calls leave the same 2.
    text.SetStretch(2, 3);
}

void TitleBar::SetEndAligned() {
    // A later AddTitleWidget sets this first value back to 2, so call SetEndAligned after the
    // widgets are added.
    text.SetStretch(0, 3);
    widgetRow.SetStretch(0, 4);
    innerRow.SetAlignment(DISTRIBUTE_FROM_LAST);
}
