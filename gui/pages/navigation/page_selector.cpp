/*
 * Shows at most one page at a time through a selector box. Pages are held twice: AddPage puts a
 * page in selectorBox for display, while the create methods and AdoptPage put it in the pages
 * vector, from which the destructor deletes. Both ShowPage versions go through SelectPage, which
 * can refuse a page; the popup version then moves its one close icon to suit the new page, and
 * OnPress decides whether a press closes it.
 */
#include "gui/pages/navigation/page_selector.h"

#include "gui/pages/interface_base.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

namespace {

constexpr int32_t kCloseGlyph = 0xF00D;
constexpr int32_t kCloseIconStyle = 18;
constexpr int32_t kHandCursor = 2;

}  // namespace

// ---- PageSelector ----

PageSelector::PageSelector(VisualSources* sources_)
    : owner(sources_ ? sources_->interface : nullptr), sources(sources_) {
    AddChildAndSelect(&selectorBox, true);
}

PageSelector::~PageSelector() {
    // Done in the body, while selectorBox still exists: members are destroyed only after it, and
    // the pages were added to that box.
    for (Page* p : pages) delete p;
    pages.clear();
    RemoveChild(&selectorBox);
}

Page* PageSelector::CurrentPage() const { return static_cast<Page*>(selectorBox.selected); }

bool PageSelector::ShowPage(Page* page) {
    SelectPage(page);
    // Judged by the selection afterwards, not by SelectPage's result: the page already shown gives
    // true here although SelectPage returned false.
    return CurrentPage() == page;
}

void PageSelector::AddPage(Page* page) {
    page->SetStandalone(false);
    selectorBox.AddChild(page);
}

bool PageSelector::SelectPage(Page* page) {
    if (page == CurrentPage()) return false;
    if (!page) {
        selectorBox.Select(nullptr);
        return true;
    }
    if (page->wantsHidden || page->filler) return false;
    selectorBox.Select(page);
    page->ScrollIntoView();
    return true;
}

PopupPage* PageSelector::CreatePopupPage(const CodePoints& title) {
    auto* page = new PopupPage(title, this);
    page->Init();
    pages.push_back(page);
    return page;
}

ModalPage* PageSelector::CreateModalPage(FlatButton* opener, Param* param) {
    auto* page = new ModalPage(param, this);
    page->Init();
    page->AddOpener(opener);
    pages.push_back(page);
    return page;
}

ModalPage* PageSelector::CreateModalPage(FlatButton* opener, const CodePoints& title) {
    auto* page = new ModalPage(title, this);
    page->Init();
    page->AddOpener(opener);
    pages.push_back(page);
    return page;
}

// ---- PopupPageSelector ----

PopupPageSelector::PopupPageSelector(VisualSources* sources_)
    : PageSelector(sources_), closeIcon(sources_->metrics, make_icon_spec(kCloseIconStyle, kCloseGlyph), true) {
    if (sources && sources->theme) SetColourStyle(&sources->theme->dimOverlay);
    SetMessageHandler(MSG_LEFT_DOWN, &pressHandler);
    if (sources && sources->theme) selectorBox.SetColourStyle(&sources->theme->transparent);
    selectorBox.SetStretch(3, 3);
    if (sources && sources->metrics) closeIcon.SetSizeStyle(&sources->metrics->iconSquare);
    if (sources && sources->theme) closeIcon.SetColourStyle(&sources->theme->popupIcon);
    closeIcon.SetStretch(2, 3);
    closeIcon.SetMessageHandler(MSG_POINTER_MOVE, &closeHoverHandler);
    closeIcon.SetCursorShape(kHandCursor);
    Box::AddChild(&closeIcon);
}

PopupPageSelector::~PopupPageSelector() {
    // The icon may sit in a page's title bar: it leaves before the pages go.
    if (closeIcon.parent) closeIcon.parent->RemoveChild(&closeIcon);
}

// Asking for the page already shown returns false here, unlike in the base class, and the icon
// stays where it is; null does not move it either.
bool PopupPageSelector::ShowPage(Page* page) {
    if (!SelectPage(page)) return false;
    if (!page) return true;
    if (page->titleBar) {
        // Both branches set stretch, colour and size anew, because the icon still carries what the
        // page shown before gave it.
        closeIcon.SetStretch(2, 3);
        if (sources && sources->theme) closeIcon.SetColourStyle(&sources->theme->titleBarItemIcon);
        closeIcon.ClearSizeStyle();
        Box::MoveTo(&closeIcon, page->titleBar, nullptr);
    } else {
        closeIcon.SetStretch(2, 1);
        if (sources && sources->theme) closeIcon.SetColourStyle(&sources->theme->popupIcon);
        if (sources && sources->metrics) closeIcon.SetSizeStyle(&sources->metrics->iconSquare);
        Box::MoveTo(&closeIcon, this, nullptr);
    }
    return true;
}

void PopupPageSelector::AddPage(Page* page) { selectorBox.AddChild(page); }

bool PopupPageSelector::OnPress(WidgetWindow* window) {
    Page* current = CurrentPage();
    if (!current) return false;
    // The icon is asked first: it may sit in the page's title bar, where the checks below could
    // take the press for one on the page and keep it open.
    if (closeIcon.AcquirePointerGrab(window)) {
        current->Close();
        return true;
    }
    if (!AcquirePointerGrab(window)) return false;
    // While the page has a popup of its own open, no press beside it closes the page; nor does a
    // press on the page itself or on the keypad.
    if (current->GetOpenPopup()) return false;
    if (current->IsUnderPointer()) return false;
    if (owner && owner->IsKeypadUnderPointer()) return false;
    current->Close();
    return true;
}

bool PopupPageSelector::OnCloseHover(WidgetWindow* window) { return closeIcon.ApplyCursor(window); }
