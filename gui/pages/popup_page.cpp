#include "gui/pages/popup_page.h"

#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

void PopupPage::Init() {
    SetMessageHandler(MSG_ESCAPE, &closeAction);
    VisualSources* s = GetVisualSources();
    if (s && s->theme) SetColourStyle(&s->theme->blockBackground);
    if (s && s->metrics) SetSizeStyle(&s->metrics->popupPanel);
}

bool PopupPage::Open() {
    selector->ShowPage(this);
    return true;
}

void PopupPage::SetTitle(Param* param) { Page::SetTitle(param); }

void PopupPage::AttachContent() { Page::AttachContent(); }
