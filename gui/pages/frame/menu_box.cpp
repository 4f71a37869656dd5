/*
 * Lays out a menu as a header row over a row of columns, with the advanced parts folded away
 * behind a toggle. Widgets enter through a column, which reports the advanced ones to the menu
 * and, if there is a size divider, gives the widget a share of the width. The menu keeps its
 * advanced items in one list, so that one flag shows or hides them together. Visibility travels
 * upward: when a column updates its hidden state, the menu checks again whether it has anything
 * advanced to offer.
 */
#include "gui/pages/frame/menu_box.h"

#include <algorithm>

#include "gui/pages/interface.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/theme.h"
#include "params/param.h"

namespace {

// The folded look of a meter-bar menu's header row and toggle.
constexpr uint64_t kFoldedLook = 8;

// Reads wantsHidden rather than hidden: an item put away by folding is hidden by code but still
// counts as present. If folding made it count as gone, UpdateHasAdvanced would take away the
// toggle that brings it back.
bool hidden_or_filler(Box* b) { return b->wantsHidden || b->filler; }

}  // namespace

// ---- MenuBox ----

MenuBox::MenuBox(VisualSources* s, Page* page_, Param* param, Navigation* navigation_, const std::string& url_,
                 bool headerStyle_, int32_t kind_, SizeDivider* divider)
    : OrderedMultiBox(1),
      sources(s),
      kind(kind_),
      headerStyle(headerStyle_),
      sizeDivider(divider),
      page(page_),
      navigation(navigation_),
      url(url_),
      columnsVertical(kind_ != 1),
      controller(param, this) {
    this->divider = divider;
    const CodePoints caption = param_caption_code_points(param);
    Box::UpdateHiddenState(false);
    GuiMetrics* m = s->metrics;
    Theme* t = s->theme;
    columnsRow.SetSizeStyle(kind == 1 ? &m->menuTight : &m->itemSpacing);
    columnsRow.SetAlignment(DISTRIBUTE_BY_STRETCH);
    // Other kinds, such as the control group's label menu of kind 2, get no title; title stays
    // null and later uses test for it.
    if (kind == 0 || kind == 3) {
        title = new TextBox(s, 4, caption, TEXT_ELIDE, true, 2, -1);
        title->SetSizeStyle(headerStyle ? &m->menuHeaderGap : &m->menuHeaderRow);
        title->SetStretch(0, 3);
        title->SetColourStyle(&t->menuText);
        headerRow.SetSizeStyle(&m->menuHeaderRow);
    } else if (kind == 1) {
        // A meter menu asks for room for its whole caption (its meters alone are narrower than
        // "Input"); squeezed, the caption is cut as any other.
        title = new TextBox(s, 3, caption, TEXT_ELIDE, true, 0, -1);
        title->SetSizeStyle(&m->paramLabel);
        title->SetStretch(3, 3);
        title->SetColourStyle(&t->meterLabelText);
        headerRow.SetSizeStyle(&m->iconRow);
        headerRow.SetColourStyle(&t->transparent);
        headerRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    } else {
        SetSizeStyle(&m->controlGroup);
    }
    if (title) headerRow.AddChild(title);
    Box::AddChild(&headerRow);
    Box::AddChild(&columnsRow);
    if (!url.empty()) {
        SetColourStyle(&t->greyLink);
        SetMessageHandler(MSG_LEFT_DOWN, &linkPressHandler);
        SetMessageHandler(MSG_POINTER_MOVE, &linkHoverHandler);
        SetCursorShape(2);
    } else {
        SetColourStyle(&t->blockBackground);
    }
    controller.AttachHelpText(&headerRow, s);
    if (kind != 3) controller.Refresh();
}

MenuBox::~MenuBox() {
    // The lists are emptied first, so that the relayouts the parts ask for while they go never
    // read a part already deleted.
    std::vector<MenuColumn*> owned;
    owned.swap(columns);
    advancedItems.clear();
    // The columns go before the toggle, because a column's hidden-state update can reach
    // UpdateHasAdvanced, which still uses it.
    for (MenuColumn* c : owned) delete c;
    delete foldToggle;
    delete title;
    delete spacer;
    foldToggle = nullptr;
    title = nullptr;
    spacer = nullptr;
    Box::RemoveChild(&columnsRow);
    Box::RemoveChild(&headerRow);
}

bool MenuBox::IsUnfolded() {
    if (hidden) return false;
    // A visible menu with nothing advanced counts as unfolded whatever the field says.
    if (hasAdvanced) return unfolded;
    return true;
}

int64_t MenuBox::GetColumnMinWidth() {
    if (!sizeDivider) return -1;
    return sizeStyle ? sizeStyle->minWidth : 0;
}

MenuColumn* MenuBox::AddColumn(bool advanced, uint8_t headerFlag) {
    auto* column = new MenuColumn(sources, this, columnsVertical ? 1 : 0, advanced, headerFlag);
    columns.push_back(column);
    // Registered before it joins the row, so that in a folded menu the column enters it already
    // hidden.
    if (advanced) AddAdvancedItem(column);
    columnsRow.AddChild(column);
    UpdateColumnsStretch();
    return column;
}

MenuColumn* MenuBox::GetOrAddColumn(int index, bool advanced) {
    // Indices start at -1 for the first column. With three columns, -1, 0 and 1 return slots 0, 1
    // and 2, while 2 or 5 would each append a single new one. The cast to int matters for an empty
    // list, where the unsigned size less one would wrap round.
    if (index >= -1 && index < static_cast<int>(columns.size()) - 1) return columns[index + 1];
    const bool withHeader = index == -1 || ColumnsHaveHeaders();
    return AddColumn(advanced, withHeader ? 1 : 0);
}

void MenuBox::SetFullHeight() {
    for (MenuColumn* c : columns) c->SetStretch(4, 4);
    UpdateColumnsStretch();
    if (page) page->SetStandalone(true);
}

void MenuBox::AddAdvancedWidget(Box* item) {
    if (item) AddAdvancedItem(item);
}

void MenuBox::UpdateColumnsStretch() {
    // One present column with a non-zero first stretch is enough to make the row stretch; columns
    // set to 0 by UseFixedWidth do not count.
    bool stretching = false;
    for (MenuColumn* c : columns)
        if (!hidden_or_filler(c) && c->stretch[0] != 0) stretching = true;
    if (stretching) columnsRow.SetStretch(4, 4);
    else columnsRow.SetStretch(3, 4);
}

void MenuBox::ForgetItem(Box* item) {
    auto it = std::find(advancedItems.begin(), advancedItems.end(), item);
    if (it != advancedItems.end()) advancedItems.erase(it);
}

void MenuBox::AddAdvancedItem(Box* item) {
    advancedItems.push_back(item);
    if (!unfolded) item->Hide();
    // The toggle must exist before UpdateHasAdvanced, which shows it, and SetUnfolded does nothing
    // without one.
    EnsureFoldToggle();
    UpdateHasAdvanced();
}

void MenuBox::UpdateHasAdvanced() {
    bool any = false;
    for (Box* b : advancedItems)
        if (!hidden_or_filler(b)) any = true;
    // Goes on only after a change, in either direction: when the model hides the last advanced
    // item of an unfolded menu, the toggle goes and the menu folds. hasAdvanced is stored first,
    // so a nested call finds no change and returns.
    if (any == hasAdvanced) return;
    hasAdvanced = any;
    if (foldToggle) foldToggle->SetVisible(any);
    SetUnfolded(false);
    UpdateVisibility(true);
}

void MenuBox::EnsureFoldToggle() {
    if (foldToggle) return;
    GuiMetrics* m = sources->metrics;
    Theme* t = sources->theme;
    if (kind == 1) {
        foldToggle = new Toggle(sources, make_icon_spec(13, 0xF053), make_icon_spec(13, 0xF141), true);
        foldToggle->SetSizeStyle(&m->iconRow);
        foldToggle->iconA.SetColourStyle(&t->backgroundIcon);
        foldToggle->iconB.SetColourStyle(&t->blockFaintIcon);
        headerRow.SetStateBits(kFoldedLook, true);
        if (title) title->Hide();
    } else {
        headerRow.SetColourStyle(&t->groupHeader);
        foldToggle = new Toggle(sources, make_icon_spec(16, 0xF078), make_icon_spec(16, 0xF054), true);
        foldToggle->SetSizeStyle(&m->iconSquare);
        foldToggle->iconA.SetColourStyle(&t->blockIcon);
        foldToggle->iconB.SetColourStyle(&t->blockFaintIcon);
        foldToggle->iconA.SetStretch(1, 3);
        foldToggle->iconB.SetStretch(1, 3);
        spacer = new Box();
        spacer->SetStretch(4, 4);
    }
    foldToggle->SetVisible(hasAdvanced);
    foldToggle->ShowIcon(unfolded ? 1 : 0);
    headerRow.AddChild(foldToggle);
    if (spacer) Box::AddChild(spacer);
    headerRow.SetMessageHandler(MSG_LEFT_DOWN, &foldHandler);
    headerRow.SetMessageHandler(MSG_POINTER_MOVE, &headerHoverHandler);
    headerRow.SetCursorShape(2);
}

void MenuBox::SetUnfolded(bool flag) {
    if (!foldToggle || flag == unfolded) return;
    unfolded = flag;
    foldToggle->ShowIcon(unfolded ? 1 : 0);
    for (Box* b : advancedItems) b->SetVisible(flag);
    UpdateFoldLook();
    ScrollIntoView();
}

// LayoutChildren calls this at each layout, so repeated calls must settle on the same look. The
// spacer, which meter menus lack, comes in only when the menu is folded and no column is left to
// show; in a meter menu a hidden columns row hides the title instead.
void MenuBox::UpdateFoldLook() {
    if (spacer) {
        if (unfolded) spacer->Hide();
        else if (columnsRow.hidden) spacer->Show();
        return;
    }
    if (unfolded && title && title->hiddenByCode) {
        title->Show();
        headerRow.SetStateBits(kFoldedLook, false);
        if (foldToggle) foldToggle->SetStateBits(kFoldedLook, false);
    } else if (columnsRow.hidden) {
        if (title) title->Hide();
        headerRow.SetStateBits(kFoldedLook, true);
        if (foldToggle) foldToggle->SetStateBits(kFoldedLook, true);
    }
}

bool MenuBox::OnFoldPress(WidgetWindow* window) {
    if (!headerRow.AcquirePointerGrab(window)) return false;
    SetUnfolded(!unfolded);
    return true;
}

bool MenuBox::OnHeaderHover(WidgetWindow* window) {
    if (!hasAdvanced) return false;
    return headerRow.ApplyCursorShape(window, headerRow.GetCursorShape());
}

bool MenuBox::OnLinkPress(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    if (navigation) navigation->NavigateToUrl(url);
    return true;
}

bool MenuBox::OnLinkHover(WidgetWindow* window) {
    if (!navigation || !navigation->IsUrlAvailable(url)) return false;
    return ApplyCursorShape(window, GetCursorShape());
}

bool MenuBox::WantsHidden() {
    if (hiddenByModel) return true;
    for (MenuColumn* c : columns)
        if (!hidden_or_filler(c)) return false;
    return true;
}

bool MenuBox::ComputeHidden() {
    if (hiddenByCode || wantsHidden) return true;
    // With advanced items the menu stays visible even when folding has hidden the whole columns
    // row, since its header row holds the toggle that unfolds it.
    if (hasAdvanced) return false;
    return columnsRow.hidden;
}

void MenuBox::LayoutChildren() {
    UpdateColumnsStretch();
    if (foldToggle) UpdateFoldLook();
    OrderedMultiBox::LayoutChildren();
}

void MenuBox::UpdateValue() {
    Param* p = controller.GetParam();
    // Only a parameter of type code 46 renews the title here, and a null caption leaves the old
    // text.
    if (title && p && param_type_code(p) == 46) {
        if (const char* caption = p->GetCaption(0, 0)) title->SetText(caption, false);
    }
}

void MenuBox::UpdateActiveState() {
    Param* p = controller.GetParam();
    const bool inactive = p && !p->active.load();
    SetStateBits(STATE_INACTIVE, inactive);
    if (title) title->SetStateBits(STATE_INACTIVE, inactive);
    if (foldToggle) foldToggle->SetStateBits(STATE_INACTIVE, inactive);
}

// ---- WidgetHolder ----

WidgetHolder::WidgetHolder(MenuBox* menu_, uint8_t axis, bool advanced_)
    : OrderedMultiBox(axis), menu(menu_), advanced(advanced_) {
    Box::UpdateHiddenState(false);
}

void WidgetHolder::PlaceWidget(Box* widget, bool advancedWidget, float weight) {
    Box::AddChild(widget);
    if (menu && (advancedWidget || advanced)) menu->AddAdvancedItem(widget);
    if (menu && menu->sizeDivider) {
        // The divider is given the menu's inner width: 200 wide with insets of 8 on both sides
        // gives 184.
        const Insets in = menu->GetInsets();
        menu->sizeDivider->AddMember(menu, widget, menu->size.x - in.left - in.right, weight);
    }
}

void WidgetHolder::AddWidget(Box* widget, bool advancedWidget, Param*, float weight) {
    if (widget) PlaceWidget(widget, advancedWidget, weight);
}

bool WidgetHolder::RemoveChild(Box* child) {
    // The advanced list holds plain pointers that each fold walks, so a leaving widget must not
    // stay in it.
    if (menu) menu->ForgetItem(child);
    // A widget that leaves (or is deleted) no longer takes a share of the menus' width.
    if (menu && menu->sizeDivider) menu->sizeDivider->RemoveMember(child);
    return OrderedMultiBox::RemoveChild(child);
}

bool WidgetHolder::WantsHidden() {
    if (hiddenByModel) return true;
    for (Box* c : children)
        if (!hidden_or_filler(c)) return false;
    return true;
}

WidgetHolder::Filler::Filler(SizeStyle* style) {
    SetSizeStyle(style);
    SetHitChildrenOnly(true);
    // A filler takes up a row's room, yet WantsHidden skips it, so a holder with nothing but
    // fillers hides.
    MarkAsFiller();
}

WidgetGroup::WidgetGroup(VisualSources* s, MenuBox* menu, uint8_t axis, bool advanced)
    : WidgetHolder(menu, axis, advanced) {
    SetSizeStyle(&s->metrics->itemSpacing);
}

// ---- MenuColumn ----

MenuColumn::MenuColumn(VisualSources* s, MenuBox* menu, uint8_t axis, bool advanced, uint8_t headerFlag_)
    : WidgetHolder(menu, axis, advanced), headerFlag(headerFlag_), headerLabel(s, 2, true, TEXT_ELIDE) {
    if (menu && menu->headerStyle) {
        // As a filler, the header text alone does not keep a column visible.
        headerLabel.MarkAsFiller();
        Box::AddChild(&headerLabel);
    }
    const bool meterMenu = menu && menu->kind == 1;
    SetSizeStyle(meterMenu ? &s->metrics->menuTight : &s->metrics->menuColumn);
    if (meterMenu) SetAlignment(DISTRIBUTE_BY_STRETCH);
    else SetStretch(4, 0);
}

MenuColumn::~MenuColumn() {
    // The widgets belong to their makers; they leave the column as it goes.
    Box::RemoveChild(&headerLabel);
}

void MenuColumn::UseFixedWidth() {
    headerLabel.SetStretch(3, 3);
    SetStretch(0, 0);
}

void MenuColumn::AddWidget(Box* widget, bool advancedWidget, Param* header, float weight) {
    if (!widget) return;
    // A column made with header flag 1 keeps its label; in others each widget that brings a header
    // rebinds it, so the last one wins.
    if (headerFlag != 1 && header) headerLabel.BindParam(header);
    // One widget with a first stretch of 3 fixes the column's width, and later widgets do not undo
    // it.
    if (menu && menu->headerStyle && widget->stretch[0] == 3) UseFixedWidth();
    PlaceWidget(widget, advancedWidget, weight);
}

void MenuColumn::AddChild(Box* child) {
    if (!child) return;
    if (menu && menu->headerStyle && child->stretch[0] == 3) UseFixedWidth();
    Box::AddChild(child);
    // Here only the column's own flag makes the child advanced, and its weight in the divider is
    // 0.
    if (menu && advanced) menu->AddAdvancedItem(child);
    if (menu && menu->sizeDivider) {
        const Insets in = menu->GetInsets();
        menu->sizeDivider->AddMember(menu, child, menu->size.x - in.left - in.right, 0.0f);
    }
}

bool MenuColumn::UpdateHiddenState(bool relayoutParent) {
    // The base goes first, so that the menu counts with this column's new state.
    const bool changed = Box::UpdateHiddenState(relayoutParent);
    if (menu) menu->UpdateHasAdvanced();
    return changed;
}
