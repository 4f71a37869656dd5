/*
 * Mirrors the pages of a Navigation as a bar of top-level buttons, each with a drop-down tree of
 * sub-pages. Adding a page makes it a button or a node in the menu that knows its parent, and
 * enters the navigator with the page. Visibility changes come in through SetEntryVisible and are
 * passed on to Navigation, which may open another page in response; SetPageShown only changes how
 * an entry looks. Activating a button or a row goes the other way and ends in
 * Navigation::OpenPage.
 */
#include "gui/pages/navigation/navigators.h"

#include <cstdio>

#include "gui/controls/button.h"
#include "gui/controls/text_box.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/navigation/navigation.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/widget_window.h"

namespace {

constexpr int32_t kBackGlyph = 0xF060;
constexpr int32_t kForwardGlyph = 0xF061;
constexpr int16_t kDropDownStyle = 2;

bool not_handled(ControlFunctionBase*, WidgetWindow*) { return false; }

// The button that last showed the history tooltip.
Box* tooltip_owner = nullptr;

}  // namespace

// Each page entered here holds a plain pointer to this navigator in its own list, which would
// dangle if it were not erased.
Navigator::~Navigator() {
    for (NavigablePage* page : entered) std::erase(page->navigators, this);
}

// ---- MenuNavigator ----

MenuNavigator::MenuNavigator(Navigation* navigation_, bool flag)
    : TreeBox<NavigablePage*>(navigation_->GetVisualSources(), 0, static_cast<uint8_t>(flag ? 0 : 2), false, true),
      navigation(navigation_) {}

TreeNode* MenuNavigator::NodeOf(const Page* page) const {
    auto it = nodes.find(page);
    return it == nodes.end() ? nullptr : it->second;
}

// The bar passes a null parent for a page directly below its button. NodeOf finds nothing for
// null, so the node is made without a parent node.
void MenuNavigator::AddEntry(NavigablePage* page, NavigablePage* parent) {
    TreeNode* node = CreateNode(page->title, NodeOf(parent), false);
    nodes[page] = node;
    SetRowForKey(node, page);
    page->AddNavigator(this);
}

// The row key is updated before Navigation hears of the change, because SetPageShown selects a
// page only if its node has a row. The node is looked up through the page, with or without a key,
// so a page that was hidden can get its row back.
bool MenuNavigator::SetEntryVisible(NavigablePage* page, bool visible) {
    if (TreeNode* node = NodeOf(page)) {
        if (!HasRow(node) && visible) SetNodeKey(node, page);
        else if (HasRow(node) && !visible) Forget(node);
        if (navigation->OnEntryAvailabilityChanged(page, visible)) SetPageShown(page, visible);
    }
    if (item) item->UpdateButtonVisibility();
    // A row shows exactly while its page has a key here (a key-less parent only with a child).
    return rowKeys.empty();
}

// Taking the mark away does nothing unless this page is still the selected one. So it does not
// matter whether the old page reports first or the new one: a late report from the old page leaves
// the new selection alone.
void MenuNavigator::SetPageShown(NavigablePage* page, bool shown) {
    if (!page) return;
    if (shown) {
        TreeNode* node = NodeOf(page);
        if (node && HasRow(node)) SetSelectedKey(page);
    } else if (HasSelection() && selectedKey == page) {
        hasSelection = false;
        selectedKey = nullptr;
        if (TreeNode* node = NodeOf(page)) node->SetStateBits(STATE_PRESSED, false);
    }
}

// Rows without a key, or with a null page, do nothing and leave the drop-down open.
void MenuNavigator::OnRowActivated(WidgetWindow*) {
    TreeNode* row = caretRow;
    if (!row) return;
    auto it = rowKeys.find(row);
    if (it == rowKeys.end() || !it->second) return;
    navigation->OpenPage(it->second, true);
    if (dropDown) dropDown->SetOpen(false);
}

// ---- TopBarItem ----

TopBarItem::TopBarItem(TopBarNavigator* bar_, NavigablePage* page_, int32_t icon, bool renderAsText)
    : page(page_), bar(bar_), menu(bar_->navigation, false) {
    VisualSources* sources = page->GetVisualSources();
    WidgetPlacement options;
    options.popupHost = bar->dropDownAnchor;
    options.placement = kDropDownStyle;
    const int64_t iconSpec = icon > 0 ? make_icon_spec(bar->iconStyle, icon) : 0;
    if (renderAsText)
        button = new DropDownButton<TreeNode, NavigablePage*>(sources, options, page->title, iconSpec);
    else
        button = new DropDownButton<TreeNode, NavigablePage*>(sources, options, iconSpec);
    button->AttachList(&menu);
    // The menu points back to its button and item: it closes the drop-down after a choice and has
    // the button's visibility worked out again when its rows change.
    menu.dropDown = button;
    menu.item = this;
}

void TopBarItem::UpdateButtonVisibility() {
    const bool pageShowable = page && !page->wantsHidden && !page->filler;
    button->SetVisible(pageShowable || !menu.rowKeys.empty());
}

// The button was allocated by this item but sits in the bar as a child, so it has to leave its
// parent before it is deleted.
TopBarItem::~TopBarItem() {
    if (button && button->parent) button->parent->RemoveChild(button);
    delete button;
    button = nullptr;
}

// The page opens only when the grab succeeds. The grab's result is returned either way, so a
// refused grab is not reported as handled.
bool TopBarItem::OnActivate(WidgetWindow* window) {
    const bool grabbed = button->AcquirePointerGrab(window);
    if (grabbed && page) {
        bar->navigation->OpenPage(page, true);
        button->SetOpen(false);
    }
    return grabbed;
}

// ---- TopBarNavigator ----

TopBarNavigator::TopBarNavigator(Navigation* navigation_, int32_t iconStyle_, Box* anchor, bool withHistory)
    : OrderedMultiBox(0), navigation(navigation_), iconStyle(iconStyle_), dropDownAnchor(anchor),
      unavailableHandler(&not_handled) {
    VisualSources* s = navigation->GetVisualSources();
    if (s && s->metrics) SetSizeStyle(&s->metrics->topBar);
    // This calls back into CreateHistoryButtons, which reads navigation and iconStyle, so both
    // must be set by now.
    if (withHistory) navigation->AddTopBarNavigator(this);
}

// The navigation pointer is null here if a Navigation that listed this bar among its history bars
// was destroyed first.
TopBarNavigator::~TopBarNavigator() {
    if (navigation) navigation->RemoveTopBarNavigator(this);
    for (TopBarItem* e : entries) delete e;
    entries.clear();
    for (FlatButton* b : {backButton, forwardButton}) {
        if (!b) continue;
        // The tooltip owner is shared by all bars and would otherwise keep pointing to a deleted
        // button.
        if (tooltip_owner == b) tooltip_owner = nullptr;
        RemoveChild(b);
        delete b;
    }
    backButton = forwardButton = nullptr;
}

void TopBarNavigator::CreateHistoryButtons() {
    VisualSources* s = navigation->GetVisualSources();
    // Both buttons use the handler objects that Navigation also sets for its back and forward
    // messages, so clicks and those messages take the same path.
    backButton = new FlatButton(s, make_icon_spec(iconStyle, kBackGlyph), CodePoints{}, &navigation->backHandler, 0, false);
    forwardButton =
        new FlatButton(s, make_icon_spec(iconStyle, kForwardGlyph), CodePoints{}, &navigation->forwardHandler, 0, false);
    AddChild(backButton);
    AddChild(forwardButton);
    backButton->SetMessageHandler(MSG_POINTER_MOVE, &backHoverHandler);
    forwardButton->SetMessageHandler(MSG_POINTER_MOVE, &forwardHoverHandler);
}

// Both history buttons share one tooltip, and tooltip_owner records which of them showed it last.
// A button that has nothing to show hides the tooltip only if it is that owner; otherwise a
// pointer move handled by one button would hide the other's text. The result tells whether the
// cursor was applied, whatever happens to the tooltip.
bool TopBarNavigator::HoverHistoryButton(WidgetWindow* window, FlatButton* button, const char* text) {
    const bool applied = button->ApplyCursor(window);
    const bool show = applied && !button->inactive;
    InterfaceBase* root = navigation->owner;
    TextBox* tooltip = root ? root->GetTooltip() : nullptr;
    if (!tooltip) return applied;
    if (show) {
        tooltip_owner = button;
        tooltip->SetCodepoints(make_codepoints(text));
        // The tooltip is raised by one text height: with the pointer at y 200 and a height of 16
        // it is placed at y 184. Without a font it is not raised.
        const int64_t raise = tooltip->content && tooltip->content->font ? tooltip->content->font->textHeight : 0;
        if (window) tooltip->SetPosition(Point{window->pointerPosition.x, window->pointerPosition.y - raise});
    } else if (tooltip_owner != button) {
        return applied;
    }
    tooltip->SetVisible(show);
    return applied;
}

bool TopBarNavigator::OnBackHover(WidgetWindow* window) {
    return HoverHistoryButton(window, backButton, "Previous page (Alt + Left)");
}

bool TopBarNavigator::OnForwardHover(WidgetWindow* window) {
    return HoverHistoryButton(window, forwardButton, "Next page (Alt + Right)");
}

void TopBarNavigator::AddTopLevel(NavigablePage* page, int32_t icon, bool renderAsText) {
    auto* item = new TopBarItem(this, page, icon, renderAsText);
    AddChild(item->button);
    entries.push_back(item);
    page->AddNavigator(this);
}

// The parent must have been added before its children, as a button or somewhere in a button's
// menu. The first item that knows it takes the page.
bool TopBarNavigator::Add(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText) {
    if (!parent) {
        AddTopLevel(page, icon, renderAsText);
        return true;
    }
    for (TopBarItem* e : entries) {
        if (e->page != parent && !e->menu.HasNode(parent)) continue;
        e->menu.AddEntry(page, e->page == parent ? nullptr : parent);
        return true;
    }
    std::fprintf(stderr, "Parent \"%s\" of page \"%s\" is not a level in this navigator\n", parent->url.c_str(),
                 page->url.c_str());
    return false;
}

// With an unknown parent the page still gets a button of its own here, whereas AddPage leaves it
// out after the message.
void TopBarNavigator::AddNavigablePage(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText) {
    if (!Add(page, parent, icon, renderAsText)) AddTopLevel(page, icon, renderAsText);
}

void TopBarNavigator::AddPage(NavigablePage* page, NavigablePage* parent, int32_t icon, bool renderAsText) {
    Add(page, parent, icon, renderAsText);
}

// For a top-level page the result is true when it is now hidden, for a sub-page when its menu has
// no keyed rows left. A page this bar does not know gives false.
bool TopBarNavigator::SetEntryVisible(NavigablePage* page, bool visible) {
    for (TopBarItem* e : entries) {
        if (e->page == page) {
            // While the page is hidden, activating its button runs a handler that only returns
            // false, so the page is not opened.
            e->button->SetMessageHandler(MSG_ACTIVATE, visible ? static_cast<ControlFunctionBase*>(&e->activateHandler)
                                                               : &unavailableHandler);
            navigation->OnEntryAvailabilityChanged(page, visible);
            // The sub-pages stay reachable through the button while the entry's page is hidden.
            e->button->SetVisible(visible || !e->menu.rowKeys.empty());
            return !visible;
        }
        if (e->menu.HasNode(page)) return e->menu.SetEntryVisible(page, visible);
    }
    return false;
}

// Only top-level pages are marked here. A sub-page is marked by its menu, which AddEntry enters
// with the page as a navigator of its own.
void TopBarNavigator::SetPageShown(NavigablePage* page, bool shown) {
    if (!page) return;
    for (TopBarItem* e : entries)
        if (e->page == page) {
            e->button->SetIconState(STATE_CARET, shown);
            return;
        }
}
