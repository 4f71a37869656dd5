#include "gui/pages/title_bar.h"

#include <string>

#include "gui/controls/text_box.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/param.h"

namespace {

CodePoints title_caption_of(Param* param) {
    std::u32string text;
    if (param) set_text_to_param_caption(text, param);
    return CodePoints(text.begin(), text.end());
}

}  // namespace

TitleBar::TitleBar(VisualSources* sources, Param* param, bool) : OrderedMultiBox(0) {
    caption = new TextBox(sources, 2, title_caption_of(param), TEXT_FIXED, false, 0, 0);
    if (sources && sources->metrics) SetSizeStyle(&sources->metrics->pageTitleBar);
    if (sources && sources->theme) {
        SetColourStyle(&sources->theme->titleBarBackground);
        caption->SetColourStyle(&sources->theme->titleBarText);
    }
    SetStretch(4, 0);
    AddChild(caption);
}

TitleBar::~TitleBar() {
    RemoveChild(caption);
    delete caption;
}
