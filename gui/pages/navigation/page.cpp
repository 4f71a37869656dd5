/*
 * Builds a page as nested boxes, the content column inside a scroll area inside an overlay, and
 * keeps its wish to be hidden in step with what the column holds. Adding content, measuring or a
 * change in the model leads to RecheckWish, whose virtual UpdateHiddenState lets a navigable page
 * drop itself from the history and tell its navigators before visibility and the current selector
 * follow. The selector pointer doubles as the sign of life: once it is null, these updates stop. A
 * main page with a meter bar also splits wheel movement between collapsing that bar and scrolling
 * the content.
 */
#include "gui/pages/navigation/page.h"

#include <algorithm>
#include <string>

#include "gui/pages/freeflow_section.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/menu_holder.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/navigation.h"
#include "gui/pages/navigation/navigators.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/title_bar.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_control.h"

namespace {

constexpr int kMsgZoomOut = 49;  // Ctrl+Shift+minus
constexpr int kMsgZoomIn = 50;   // Ctrl+Shift+plus
constexpr int32_t kTypeButton = 30;

}  // namespace

// ---- Page ----

Page::Page(const CodePoints& title_, PageSelector* selector_)
    : OrderedMultiBox(1), title(title_), selector(selector_), scrollArea(selector_->GetVisualSources(), &content, 0) {
    SetUp();
}

Page::Page(Param* param, PageSelector* selector_)
    : OrderedMultiBox(1), title(param_caption_code_points(param)), selector(selector_),
      scrollArea(selector_->GetVisualSources(), &content, 0) {
    // Set before SetUp hands the page to the selector, so GetParam can already answer there; the
    // refresh waits until the boxes are linked.
    controller = new ParamController<Param>(param, this);
    SetUp();
    controller->Refresh();
}

void Page::SetUp() {
    VisualSources* s = GetVisualSources();
    if (s && s->theme) SetColourStyle(&s->theme->pageBackground);
    if (s && s->metrics) scrollArea.ApplyStyle(&s->metrics->pageScroll);
    // The content column is still empty here, so a new page starts out wanting to be hidden. The
    // virtual call reaches Page's own version, since derived parts do not exist yet.
    wantsHidden = hiddenByModel || HasNoVisibleContent();
    selector->AddPage(this);
    overlay.AddChildAndSelect(&scrollArea, true);
    // The qualified call is needed because Page::AddChild is overridden to do nothing.
    OrderedMultiBox::AddChild(&overlay);
    SetMessageHandler(kMsgZoomOut, &zoomOutHandler);
    SetMessageHandler(kMsgZoomIn, &zoomInHandler);
}

Page::~Page() {
    // No wish changes reach selectors and navigators while the page goes.
    selector = nullptr;
    delete controller;
    controller = nullptr;
    // Title bars that SetTitle has replaced are in this list too; panels from AddPanel are not and
    // stay with their owner.
    for (Box* b : ownedWidgets) delete b;
    ownedWidgets.clear();
    delete popupSelector;
    popupSelector = nullptr;
    // Both boxes are members, destroyed after this body ends, so they are unlinked first and no
    // parent keeps a pointer to a destroyed child.
    overlay.RemoveChild(&scrollArea);
    Box::RemoveChild(&overlay);
}

VisualSources* Page::GetVisualSources() const { return selector ? selector->GetVisualSources() : nullptr; }

void Page::SetTitle(Param* param) {
    if (titleBar) content.RemoveChild(titleBar);
    auto* bar = new TitleBar(GetVisualSources(), param, true);
    titleBar = bar;
    ownedWidgets.push_back(bar);
    content.AddChild(bar);
    RecheckWish();
}

bool Page::Close() {
    if (!selector || !selector->IsCurrentPage(this)) return false;
    // The selector sends the page it leaves Escape, which a popup answers by closing.
    if (closing) return true;
    closing = true;
    selector->ShowPage(nullptr);
    closing = false;
    return true;
}

void Page::AttachContent() {
    if (popupSelector) overlay.AddChild(popupSelector);
}

PopupPageSelector* Page::GetPopupSelector() {
    if (!popupSelector) {
        popupSelector = new PopupPageSelector(GetVisualSources());
        AttachContent();
    }
    return popupSelector;
}

Page* Page::GetOpenPopup() const { return popupSelector ? popupSelector->CurrentPage() : nullptr; }

void Page::SetStandalone(bool flag) {
    standalone = flag;
    // Asks the virtual IsStandalone rather than the flag just stored: a main page showing nothing
    // but its meter bar counts as standalone even when the flag is false.
    content.SetStretch(4, IsStandalone() ? 4 : 1);
}

// The title bar does not count, so a page with only a title still wants to be hidden.
bool Page::IsContentChildVisible(Box* child) const { return child != titleBar && !child->wantsHidden && !child->filler; }

bool Page::HasNoVisibleContent() {
    for (Box* c : content.children)
        if (IsContentChildVisible(c)) return false;
    return true;
}

bool Page::WantsHidden() { return hiddenByModel || HasNoVisibleContent(); }

// Returns whether the wish changed, not the wish itself; overrides and RecheckWish rely on that to
// react only to a change.
bool Page::UpdateHiddenState(bool) {
    const bool w = WantsHidden();
    if (w == wantsHidden) return false;
    wantsHidden = w;
    return true;
}

// Call after any change to the content. For example, the first visible section turns wantsHidden
// from true to false, which updates the visibility; a second one changes nothing and returns
// early.
void Page::RecheckWish() {
    if (!selector) return;
    if (!UpdateHiddenState(true)) return;
    UpdateVisibility(true);
    if (selector && selector->IsCurrentPage(this)) selector->UpdateHiddenState(true);
}

void Page::MeasureChildren() {
    OrderedMultiBox::MeasureChildren();
    RecheckWish();
}

void Page::SetHiddenByModel(bool hiddenNow) {
    if (hiddenNow == hiddenByModel) return;
    hiddenByModel = hiddenNow;
    RecheckWish();
}

void Page::UpdateActiveState() {
    // A page without a controller or parameter counts as active.
    const bool inactive = controller && controller->param && !controller->param->enabled.load();
    SetStateBits(STATE_INACTIVE, inactive);
    content.SetStateBits(STATE_INACTIVE, inactive);
}

void Page::AddPanel(Box* widget) {
    VisualSources* s = GetVisualSources();
    if (s && s->theme) widget->SetColourStyle(&s->theme->blockCard);
    content.AddChild(widget);
    RecheckWish();
}

FreeflowSection* Page::AddSection(Param* param) {
    auto* section = new FreeflowSection(this, param, false);
    // Listed twice for different ends: menuHolders lets the zoom handlers fold it, ownedWidgets
    // makes the destructor delete it.
    menuHolders.push_back(section);
    ownedWidgets.push_back(section);
    content.AddChild(section);
    RecheckWish();
    return section;
}

MeterBar* Page::AddMeterBarSection(Param* title) {
    content.SetAlignment(DISTRIBUTE_EQUAL);
    FreeflowSection* section = AddSection(title);
    if (title) section->AddFoldToggle(GetVisualSources());
    return section->AddMeterBar();
}

bool Page::OnZoomOut(WidgetWindow*) {
    for (MenuHolder* h : menuHolders) h->SetAllUnfolded(false);
    scrollArea.SetScrollTarget(&content, 0);
    return true;
}

bool Page::OnZoomIn(WidgetWindow*) {
    for (MenuHolder* h : menuHolders) h->SetAllUnfolded(true);
    scrollArea.SetScrollTarget(&content, 0);
    return true;
}

// ---- NavigablePage ----

NavigablePage::NavigablePage(Param* param, Navigation* navigation) : Page(param, navigation) { ApplyStyles(); }

// The cast holds because the constructor accepts only a Navigation as selector.
Navigation* NavigablePage::GetNavigation() const { return static_cast<Navigation*>(selector); }

Param* NavigablePage::GetParam() const { return controller ? controller->GetParam() : nullptr; }

int32_t NavigablePage::GetParamId() const {
    Param* p = GetParam();
    return p ? p->id : -1;
}

void NavigablePage::ApplyStyles() {
    OnStyleReplaced();
    VisualSources* s = GetVisualSources();
    if (s && s->metrics) {
        content.SetSizeStyle(&s->metrics->blockPanel);
        // The page scroll style's offsets cap the page's minimum size: a page asks for up to
        // that much room and scrolls in whatever it gets.
        scrollArea.SetSizeStyle(&s->metrics->pageScroll);
    }
}

bool NavigablePage::Close() {
    const bool wasCurrent = Page::Close();
    if (wasCurrent) NotifyShown(false);
    return wasCurrent;
}

bool NavigablePage::UpdateHiddenState(bool relayoutParent) {
    if (!Page::UpdateHiddenState(relayoutParent)) return false;
    if (!selector) return true;
    // Leaves the history before the navigators hear of the change, so they are told when the page
    // is already out of it.
    if (wantsHidden) GetNavigation()->RemoveFromHistory(this);
    // Indexing, unlike iterators, stays valid if a call adds to the list.
    for (size_t i = 0; i < navigators.size(); ++i) navigators[i]->SetEntryVisible(this, !wantsHidden);
    return true;
}

NavigablePage::~NavigablePage() {
    // The counterpart of AddNavigator: drops the back references so that no navigator keeps a
    // pointer to this page.
    for (Navigator* n : navigators) std::erase(n->entered, this);
}

void NavigablePage::AddNavigator(Navigator* navigator) {
    navigators.push_back(navigator);
    navigator->entered.push_back(this);
    // The navigator missed earlier changes of the wish, so it gets the present state at once.
    navigator->SetEntryVisible(this, !wantsHidden);
}

void NavigablePage::NotifyShown(bool shown) {
    for (Navigator* n : navigators) n->SetPageShown(this, shown);
}

void NavigablePage::OnShown(bool store) {
    NotifyShown(true);
    if (Page* popup = GetOpenPopup()) popup->Close();
    if (Param* p = GetParam()) {
        p->ShowInDetailDisplay(store);
        // With store false, or on a page without a parameter, the history is left alone.
        if (store) GetNavigation()->NoteShownPage(this);
    }
}

// ---- MainPage ----

MainPage::MainPage(Param* param, Navigation* navigation) : NavigablePage(param, navigation) {
    // Computed again because the base constructors could not reach MainPage's HasNoVisibleContent.
    // The flag is written directly, without notifying navigators.
    wantsHidden = hiddenByModel || HasNoVisibleContent();
}

// Also sets meterBarOnly as a side effect. A visible section gives meterBarOnly false and result
// false; only a visible meter bar gives true and false; nothing visible gives true and true.
bool MainPage::HasNoVisibleContent() {
    meterBarOnly = true;
    for (Box* c : content.children)
        if (IsContentChildVisible(c) && c != meterBar) {
            meterBarOnly = false;
            return false;
        }
    // The meter bar sits beside the content column, above the scroll area.
    return !(meterBar && !meterBar->wantsHidden && !meterBar->filler);
}

bool MainPage::UpdateHiddenState(bool relayoutParent) {
    const bool changed = NavigablePage::UpdateHiddenState(relayoutParent);
    // Done even when the wish did not change: hiding the last section beside a visible meter bar
    // flips meterBarOnly alone. It must follow the base call, which refreshes meterBarOnly unless
    // the model hides the page, in which case the last value stays.
    if (titleBar) titleBar->SetVisible(!meterBarOnly);
    SetStandalone(standalone);
    return changed;
}

void MainPage::OnShown(bool store) {
    NavigablePage::OnShown(store);
    // Pressed each time the page is shown, whatever store says.
    for (Param* trigger : loadTriggers)
        if (auto* button = dynamic_cast<PButton*>(trigger)) button->Press(0);
}

void MainPage::AddLoadTrigger(Param* param) {
    if (param && param->typeCode == kTypeButton) loadTriggers.push_back(param);
}

MeterBar* MainPage::AddMeterBar() {
    meterBar = new MeterBar(this);
    menuHolders.push_back(meterBar);
    ownedWidgets.push_back(meterBar);
    // The meter bar sits above the scroll area.
    Box::RemoveChild(&overlay);
    OrderedMultiBox::AddChild(meterBar);
    OrderedMultiBox::AddChild(&overlay);
    VisualSources* s = GetVisualSources();
    if (s && s->interface && s->interface->meterBarScroll) {
        meterBar->SetCollapse(0);
        scrollArea.SetMessageHandler(MSG_SCROLL, &wheelHandler);
        scrollArea.vertical.SetMessageHandler(MSG_SCROLL, &scrollbarWheelHandler);
    }
    RecheckWish();
    return meterBar;
}

bool MainPage::OnWheel(WidgetWindow* window) {
    if (!scrollArea.IsHoveredOrCursorBox(window)) return false;
    if (!meterBar) return scrollArea.OnWheel(window);
    return ShareWheel(window);
}

bool MainPage::OnScrollbarWheel(WidgetWindow* window) {
    if (!scrollArea.vertical.IsHandleActive(window)) return false;
    if (!meterBar) return scrollArea.vertical.Step(1);
    return ShareWheel(window);
}

bool MainPage::IsScrollable() const {
    const Box* c = scrollArea.content;
    return c && !c->hidden && scrollArea.FullSize().y > scrollArea.contentSize.y;
}

bool MainPage::ShareWheel(WidgetWindow* window) {
    ScrollGesture& g = scrollGesture;
    const float delta = g.delta[1];
    if (delta == 0.0f) return false;
    Box* own = &scrollArea.vertical;
    // Another scroller has this gesture.
    if (g.target[1] && g.target[1] != own) return false;
    // Claims the gesture and moves its delta into wheelRemainder; ScrollMeterBar puts back only
    // the share meant for normal scrolling.
    g.target[1] = own;
    g.delta[1] = 0.0f;
    // A notch turned down (+1) goes forward: it collapses the meter bar, then scrolls on.
    wheelRemainder += delta;
    SettleRemainder();
    ScrollMeterBar(window);
    NotifyHitTestChanged();
    return true;
}

void MainPage::SettleRemainder() {
    const bool scrollable = IsScrollable();
    const float p = scrollArea.vertical.value;
    // Forward: the bar cannot shrink further and the content is at its end (or fits).
    if (wheelRemainder > 0 && meterBar->GetShrinkable() == 0 && !(scrollable && p != 1.0f)) wheelRemainder = 0;
    // Back: the bar is at its full height and the content at its start (or fits).
    if (wheelRemainder < 0 && meterBar->GetCollapse() == 0 && !(scrollable && p != 0.0f)) wheelRemainder = 0;
}

void MainPage::ScrollMeterBar(WidgetWindow* window) {
    ScrollGesture& g = scrollGesture;
    Scrollbar& bar = scrollArea.vertical;
    const int64_t c = meterBar->GetCollapse();
    const int64_t s = meterBar->GetShrinkable();
    const int64_t t = bar.GetTrackLength();
    const double f = bar.GetPageFraction();
    // Pixels per wheel step: one step moves the scroll position by 0.2 of the page fraction.
    const double E = static_cast<double>(c + s + t) * f * bar.GetStepFraction();
    const Box* content = scrollArea.content;
    if (!content || content->hidden) {
        g.delta[1] = wheelRemainder;
    } else {
        const int64_t o = round_half_away(E * wheelRemainder);
        // The overflow of the content, which caps the collapse: shrinking the bar further would
        // make room the content does not need.
        const int64_t m = std::max<int64_t>(0, scrollArea.FullSize().y - scrollArea.contentSize.y);
        if (m > 0 && o > 0) {
            meterBar->SetCollapse(c + std::min(o, m));
            // Read back, as the bar may take less than asked. If one step wants 40 pixels and the
            // bar gives 30, the remainder is 1 - 30/40 = 0.25 step, left for scrolling.
            const int64_t d = meterBar->GetCollapse() - c;
            if (d == o || d == m) {
                wheelRemainder = 0;
                g.delta[1] = 0.0f;
            } else {
                wheelRemainder -= static_cast<float>(static_cast<double>(d) / E);
                g.delta[1] = wheelRemainder;
            }
        } else {
            g.delta[1] = wheelRemainder;
        }
    }
    // The normal scrolling takes what is left. Over the scrollbar the scroll area is not the
    // hovered box, so the bar steps itself.
    const bool scrollable = IsScrollable();
    const float before = bar.value;
    if (g.delta[1] != 0.0f) {
        if (scrollArea.IsHoveredOrCursorBox(window))
            scrollArea.OnWheel(window);
        else if (scrollable)
            bar.Step(1);
    }
    // Negative after scrolling forward, so adding the remainder below cancels what was taken: a
    // move of 0.025 at 0.1 per step gives -0.25 + 0.25 = 0.
    const double l = scrollable ? static_cast<double>(before) - static_cast<double>(bar.value) : 0.0;
    // What the scrolling could not take, in wheel steps; going back it expands the bar.
    const double stepFraction = bar.GetStepFraction() * f;
    const double x = (stepFraction > 0.0 ? l / stepFraction : 0.0) + wheelRemainder;
    const int64_t v = round_half_away(E * x);
    // Going back one step with the content at its start leaves x at -1 and v at -40; with c 30 the
    // limit -c expands the bar by 30, to a collapse of 0.
    if (v < 0 && c > 0) meterBar->SetCollapse(c + std::max(-c, v));
    wheelRemainder = 0;
    // Passing relayout true matters: with false, ApplySize could hand spare height back and undo
    // the collapse just made.
    if (layoutLevel > 0) ApplySize(allocatedSize, true);
}

Point MainPage::ApplySize(Point proposed, bool relayout) {
    if (!hidden && !relayout && meterBar) {
        const int64_t c = meterBar->GetCollapse();
        // Its spare height: how far it is taller than its minimum.
        const int64_t h = meterBar->hidden ? 0 : std::max<int64_t>(0, meterBar->size.y - meterBar->minSize.y);
        // Spare height first reduces the collapse. With c 50, a height of 120 and a minimum of
        // 100, the collapse becomes 30; with 80 spare it stops at 0.
        if (c > 0 && h > 0) meterBar->SetCollapse(c - std::min(h, c));
    }
    return Page::ApplySize(proposed, relayout);
}
