/*
 * Sets up popup and modal pages and closes them when they become hidden. Init has to follow
 * construction, which the selector's create methods see to. A visibility change is settled from
 * the base up: only if Page reports a change does PopupPage close a page that wants to be hidden,
 * and only then does ModalPage pass the news to its openers.
 */
#include "gui/pages/popup_page.h"

#include "gui/controls/button.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/title_bar.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

void PopupPage::Init() {
    SetMessageHandler(MSG_ESCAPE, &closeAction);
    VisualSources* s = GetVisualSources();
    if (s && s->theme) SetColourStyle(&s->theme->blockBackground);
    if (s && s->metrics) {
        SetSizeStyle(&s->metrics->popupPanel);
        content.SetSizeStyle(&s->metrics->blockSpacing);
        scrollArea.SetSizeStyle(&s->metrics->popupScroll);
    }
}

bool PopupPage::Open() {
    // The selector refuses a page that wants to be hidden or is a filler; the result here is true
    // all the same.
    selector->ShowPage(this);
    return true;
}

void PopupPage::SetTitle(Param* param) {
    if (titleBar && titleBar->parent) titleBar->parent->RemoveChild(titleBar);
    auto* bar = new TitleBar(GetVisualSources(), param, true);
    bar->SetEndAligned();
    titleBar = bar;
    ownedWidgets.push_back(bar);
    // The title comes first, over the page's content area.
    Box::RemoveChild(&overlay);
    OrderedMultiBox::AddChild(bar);
    OrderedMultiBox::AddChild(&overlay);
    RecheckWish();
}

void PopupPage::AttachContent() {
    if (popupSelector && selector) selector->Box::AddChild(popupSelector);
}

bool PopupPage::UpdateHiddenState(bool relayoutParent) {
    if (!Page::UpdateHiddenState(relayoutParent)) return false;
    if (wantsHidden) Close();
    return true;
}

void ModalPage::AddOpener(FlatButton* button) {
    UpdateHiddenState(true);
    VisualSources* s = GetVisualSources();
    // Replaces the blockSpacing style that Init gave the content, so Init has to run before the
    // first opener is added.
    if (s && s->metrics) content.SetSizeStyle(&s->metrics->popupPanel);
    if (button) openers.push_back(button);
}

bool ModalPage::UpdateHiddenState(bool relayoutParent) {
    if (!PopupPage::UpdateHiddenState(relayoutParent)) return false;
    for (FlatButton* b : openers) b->UpdateHiddenState(true);
    return true;
}
