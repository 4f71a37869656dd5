#pragma once
// Page selectors: a box that shows at most one of its pages at a time and owns them.
// PageSelector is the base (the Navigation of the main page area derives from it);
// PopupPageSelector shows popup pages over the interface or over one page: it dims what lies
// below, carries a close icon and closes its popup on a press beside it.
#include <cstdint>
#include <vector>

#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/screen_splitter.h"
#include "gui/widgets/text.h"

class FlatButton;
class InterfaceBase;
class ModalPage;
class Page;
class Param;
class PopupPage;
struct VisualSources;

class PageSelector : public OverlayBox {
public:
    explicit PageSelector(VisualSources* sources);
    // Deletes every owned page.
    ~PageSelector() override;

    // Shows the page (null: none); true when it is the current page afterwards.
    virtual bool ShowPage(Page* page);
    // Called by a page's constructor: the page becomes one of the selector box's pages.
    virtual void AddPage(Page* page);
    virtual bool IsPopupSelector() { return false; }

    VisualSources* GetVisualSources() const { return sources; }
    Page* CurrentPage() const;
    bool IsCurrentPage(const Page* page) const { return CurrentPage() == page; }
    // Already current, or a page that wants to be hidden or is a filler: false. Null clears the
    // selection (true). Otherwise the page is selected and scrolled into view.
    bool SelectPage(Page* page);
    // Popup pages made in and owned by this selector.
    PopupPage* CreatePopupPage(const CodePoints& title);
    ModalPage* CreateModalPage(FlatButton* opener, Param* param);
    ModalPage* CreateModalPage(FlatButton* opener, const CodePoints& title);
    // Takes a page made elsewhere for this selector into the owned pages.
    void AdoptPage(Page* page) { pages.push_back(page); }

    InterfaceBase* owner;
    VisualSources* sources;
    SelectorBox selectorBox{false};
    std::vector<Page*> pages;  // owned
};

class PopupPageSelector : public PageSelector {
public:
    explicit PopupPageSelector(VisualSources* sources);
    ~PopupPageSelector() override;

    // Selects as SelectPage does, then places the close icon: in the page's title bar when it
    // has one, else at the selector's edge.
    bool ShowPage(Page* page) override;
    void AddPage(Page* page) override;
    bool IsPopupSelector() override { return true; }

    // A press on the close icon or on the dimmed backdrop closes the current page.
    bool OnPress(WidgetWindow* window);
    bool OnCloseHover(WidgetWindow* window);

    ControlFunctionW<PopupPageSelector> pressHandler{this, &PopupPageSelector::OnPress};
    IconBox closeIcon;
    ControlFunctionW<PopupPageSelector> closeHoverHandler{this, &PopupPageSelector::OnCloseHover};
};
