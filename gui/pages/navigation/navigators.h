#pragma once
// Navigators: the widgets through which the user reaches the navigable pages. MenuNavigator is
// a tree of pages (the side menu); TopBarNavigator is a row of drop-down buttons, one per
// top-level page, each dropping down a tree of that page's sub-pages, with, on one bar, the
// back and forward buttons of the history. Pages keep their navigators informed of their
// visibility; navigators tell the Navigation when an entry becomes available or unavailable.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gui/controls/drop_down_box.h"
#include "gui/controls/tree_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"

class FlatButton;
class Navigation;
class NavigablePage;
class Page;

class Navigator {
public:
    virtual void AddNavigablePage(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText) = 0;
    virtual void AddPage(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText) = 0;
    // Whether the navigator is empty to the eye afterwards.
    virtual bool SetEntryVisible(NavigablePage* page, bool visible) = 0;
    virtual void SetPageShown(NavigablePage* page, bool shown) = 0;

protected:
    // Leaves the pages it was entered on, so that a page that changes afterwards (as the widgets
    // in it go) does not reach a navigator that has gone.
    ~Navigator();

private:
    friend class NavigablePage;
    std::vector<NavigablePage*> entered;  // the pages that list this navigator
};

class MenuNavigator : public TreeBox<NavigablePage*>, public Navigator {
public:
    // flag true: the side menu's tree style; false: the drop-down trees' style.
    MenuNavigator(Navigation* navigation, bool flag);

    // A row under the parent's row (a root row when the parent has none here).
    void AddEntry(NavigablePage* page, NavigablePage* parent);
    bool HasNode(const Page* page) const { return nodes.count(page) != 0; }
    TreeNode* NodeOf(const Page* page) const;

    // ---- Navigator ----
    void AddNavigablePage(NavigablePage* page, NavigablePage* parent, int32_t, bool) override { AddEntry(page, parent); }
    void AddPage(NavigablePage* page, NavigablePage* parent, int32_t, bool) override { AddEntry(page, parent); }
    bool SetEntryVisible(NavigablePage* page, bool visible) override;
    void SetPageShown(NavigablePage* page, bool shown) override;

    // A picked row opens its page.
    void OnRowActivated(WidgetWindow* window) override;
    void OnRowActivatedByKey(WidgetWindow* window) override { OnRowActivated(window); }

    Navigation* navigation;
    std::unordered_map<const Page*, TreeNode*> nodes;
    // The drop-down that floats this tree, closed after a pick; null for the side menu.
    DropDownBase<TreeNode, NavigablePage*>* dropDown = nullptr;
    // The top-bar entry whose sub-pages this tree holds; null for the side menu.
    class TopBarItem* item = nullptr;
};

class TopBarNavigator;

class TopBarItem {
public:
    TopBarItem(TopBarNavigator* bar, NavigablePage* page, int32_t icon, bool renderAsText);
    ~TopBarItem();

    bool OnActivate(WidgetWindow* window);
    // The button shows while the entry's page or one of its sub-pages can be shown.
    void UpdateButtonVisibility();

    NavigablePage* page;
    TopBarNavigator* bar;
    MenuNavigator menu;
    DropDownButton<TreeNode, NavigablePage*>* button = nullptr;  // owned
    ControlFunctionW<TopBarItem> activateHandler{this, &TopBarItem::OnActivate};
};

class TopBarNavigator : public OrderedMultiBox, public Navigator {
public:
    TopBarNavigator(Navigation* navigation, int32_t iconStyle, Box* dropDownAnchor, bool withHistory);
    ~TopBarNavigator() override;

    // The back and forward buttons, appended to the bar.
    void CreateHistoryButtons();
    bool OnBackHover(WidgetWindow* window);
    bool OnForwardHover(WidgetWindow* window);

    // ---- Navigator ----
    void AddNavigablePage(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText) override;
    void AddPage(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText) override;
    bool SetEntryVisible(NavigablePage* page, bool visible) override;
    void SetPageShown(NavigablePage* page, bool shown) override;

    Navigation* navigation;
    int32_t iconStyle;
    Box* dropDownAnchor;
    FlatButton* backButton = nullptr;     // owned
    FlatButton* forwardButton = nullptr;  // owned
    ControlFunctionW<TopBarNavigator> backHoverHandler{this, &TopBarNavigator::OnBackHover};
    ControlFunctionW<TopBarNavigator> forwardHoverHandler{this, &TopBarNavigator::OnForwardHover};
    ControlFunctionS unavailableHandler;  // answers not handled
    std::vector<TopBarItem*> entries;     // owned

private:
    // False when no entry takes a page with a parent.
    bool Add(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText);
    void AddTopLevel(NavigablePage* page, int32_t icon, bool renderAsText);
    bool HoverHistoryButton(WidgetWindow* window, FlatButton* button, const char* text);
};
