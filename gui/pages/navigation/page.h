#pragma once
// Pages: one screen of the interface. A page is a column with an optional title bar and the
// sections, menus and meter bar of the layout document, inside a scroll area, with its own
// layer for popups. NavigablePage has a URL and appears in navigators; MainPage is made for
// each page of the layout document (optional meter bar, on-load trigger buttons); MeterPage
// for the layout's meter page. Every page belongs to one page selector, which owns it.
//
// A page that has nothing visible to show wants to be hidden, and no selector shows it.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/geometry.h"
#include "gui/widgets/scrollable_box.h"

class FreeflowSection;
class MenuHolder;
class MeterBar;
class Navigation;
class Navigator;
class PageSelector;
class PopupPageSelector;
class Param;
class ParamControlBase;
struct VisualSources;

class Page : public OrderedMultiBox {
public:
    Page(const CodePoints& title, PageSelector* selector);
    Page(Param* param, PageSelector* selector);
    ~Page() override;

    // ---- Page operations ----
    // A title bar bound to the parameter replaces the one before (which stays owned).
    virtual void SetTitle(Param* param);
    // Hides this page when it is its selector's current one; whether it was.
    virtual bool Close();
    // Adds the page's popup selector to the overlay layer.
    virtual void AttachContent();
    virtual bool IsStandalone() { return standalone; }
    // Every child of the content column but the title bar wants to be hidden or is a filler.
    virtual bool HasNoVisibleContent();

    // ---- Box ----
    bool WantsHidden() override;
    // Toggles the wants-hidden flag when the wish changed; no relayout (the selector reacts).
    bool UpdateHiddenState(bool relayoutParent) override;
    void UpdateActiveState() override;
    void SetHiddenByModel(bool hidden) override;
    // Content comes only through the operations below.
    void AddChild(Box*) override {}
    // The content's wish is re-read whenever the page is measured.
    void MeasureChildren() override;

    VisualSources* GetVisualSources() const;
    PageSelector* GetSelector() const { return selector; }
    PopupPageSelector* GetPopupSelector();
    Page* GetOpenPopup() const;
    void SetStandalone(bool flag);
    // Appends a panel to the content column (not owned), in the menu-panel colours.
    void AddPanel(Box* widget);
    // A section for the parameter (or none), owned by the page.
    FreeflowSection* AddSection(Param* param);
    // A section (folding when titled) holding one meter bar; the bar.
    MeterBar* AddMeterBarSection(Param* title);
    // Re-reads the wish; when it changed the page's visibility follows and the selector hears
    // of it when this is its current page.
    void RecheckWish();

    bool OnZoomOut(WidgetWindow* window);
    bool OnZoomIn(WidgetWindow* window);
    bool OnClose(WidgetWindow*) { return Close(); }

    CodePoints title;
    PageSelector* selector;
    ControlFunctionW<Page> closeAction{this, &Page::OnClose};
    OrderedMultiBox content{1};
    ScrollableBox scrollArea;
    OverlayBox overlay;
    PopupPageSelector* popupSelector = nullptr;  // owned
    bool standalone = true;
    ControlFunctionW<Page> zoomOutHandler{this, &Page::OnZoomOut};
    ControlFunctionW<Page> zoomInHandler{this, &Page::OnZoomIn};
    Box* titleBar = nullptr;
    std::vector<Box*> ownedWidgets;
    std::vector<MenuHolder*> menuHolders;
    ParamControlBase* controller = nullptr;  // owned
    bool closing = false;

protected:
    void SetUp();
    // Whether the content column holds a child other than the title bar that can be seen.
    bool IsContentChildVisible(Box* child) const;
};

class NavigablePage : public Page {
public:
    NavigablePage(Param* param, Navigation* navigation);
    // Leaves the navigators that list it.
    ~NavigablePage() override;

    bool Close() override;
    bool UpdateHiddenState(bool relayoutParent) override;
    // The page is shown: navigators mark it, an open popup closes, the model hears of it.
    virtual void OnShown(bool store);

    void ApplyStyles();
    void AddNavigator(Navigator* navigator);
    void NotifyShown(bool shown);
    Navigation* GetNavigation() const;
    Param* GetParam() const;
    int32_t GetParamId() const;

    int32_t placement = 0;  // 0 menu tree, 1 first top bar, 2 second top bar
    std::string url;
    std::vector<Navigator*> navigators;
};

class MainPage : public NavigablePage {
public:
    MainPage(Param* param, Navigation* navigation);

    bool IsStandalone() override { return standalone || meterBarOnly; }
    bool HasNoVisibleContent() override;
    bool UpdateHiddenState(bool relayoutParent) override;
    void OnShown(bool store) override;
    Point ApplySize(Point proposed, bool relayout) override;

    // Kept only when it is a push button parameter.
    void AddLoadTrigger(Param* param);
    // The meter bar above the scroll area. When the interface lets the meter bar scroll, the
    // wheel over the page first collapses the bar (making room for the content) and expands it
    // again once the content is back at its start.
    MeterBar* AddMeterBar();

    // ---- wheel handlers (message 1) ----
    // On the scroll area, while it is the hovered or cursor box.
    bool OnWheel(WidgetWindow* window);
    // On the vertical scrollbar, while its handle is active.
    bool OnScrollbarWheel(WidgetWindow* window);

    // Drops a remainder that neither the meter bar nor the scroll area can take.
    void SettleRemainder();
    // Shares the remainder between the meter bar's collapse and the normal scrolling.
    void ScrollMeterBar(WidgetWindow* window);

    MeterBar* meterBar = nullptr;
    bool meterBarOnly = true;
    float wheelRemainder = 0;
    ControlFunctionW<MainPage> wheelHandler{this, &MainPage::OnWheel};
    ControlFunctionW<MainPage> scrollbarWheelHandler{this, &MainPage::OnScrollbarWheel};
    std::vector<Param*> loadTriggers;  // push buttons, not owned

private:
    // The steps shared by both wheel handlers once a meter bar is there.
    bool ShareWheel(WidgetWindow* window);
    // The content is taller than the scroll area's view.
    bool IsScrollable() const;
};

class MeterPage : public NavigablePage {
public:
    MeterPage(Param* param, Navigation* navigation) : NavigablePage(param, navigation) {}
};
