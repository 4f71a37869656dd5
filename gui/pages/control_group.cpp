/*
 * Builds a foldable table of settings: a row of headers on top, and below it a label menu, a
 * scroll box with the column menus and, on request, a complement menu. AddMenu makes a column menu
 * together with the header that folds it. A press on a header goes through OnPressed to
 * FoldColumns, which decides the new state of the headers, and SetExpanded carries that state to
 * the column, the icon and the look. The group reads the headers' hidden state back to decide
 * whether the header row shows.
 */
#include "gui/pages/control_group.h"

#include "gui/controls/param_text_field.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/param.h"

namespace {

VisualSources* control_group_sources(Page* page) { return page ? page->GetVisualSources() : nullptr; }

// The header's fold icons: index 0 (shown while the column is unfolded) and index 1.
constexpr int32_t kHeaderIconFont = 13;
constexpr int32_t kHeaderUnfoldedGlyph = 0xF422;
constexpr int32_t kHeaderFoldedGlyph = 0xF424;
// The order is the reverse of MenuBox, whose toggle shows icon 1 while unfolded.
constexpr int32_t kHeaderUnfoldedIcon = 0;
constexpr int32_t kHeaderFoldedIcon = 1;

}  // namespace

// ---- ControlGroup ----

ControlGroup::ControlGroup(Page* page_, Param* param)
    : OrderedMultiBox(1),
      MenuHolder(page_),
      labelMenu(control_group_sources(page_), page_, param, navigation_of(page_), std::string(), true, 2, nullptr),
      scrollBox(control_group_sources(page_), &columnsRow, 0),
      controller(param, this) {
    VisualSources* s = control_group_sources(page);
    GuiMetrics* m = s->metrics;
    headerRow.Hide();
    SetSizeStyle(&m->controlGroup);
    scrollBox.SetSizeStyle(&m->controlGroupScroll);
    scrollBox.ApplyStyle(&m->scrollArea);
    headerRow.SetSizeStyle(&m->menuHeaderRow);
    headerRow.SetAlignment(DISTRIBUTE_BY_STRETCH);
    headerRow.SetStretch(3, 4);
    // The call names the base class because the group's own AddChild override does nothing and
    // would drop the row.
    OrderedMultiBox::AddChild(&headerRow);

    labelMenu.SetStretch(0, 4);
    bodyRow.AddChild(&labelMenu);
    columnsRow.SetSizeStyle(&m->blockSpacing);
    bodyRow.SetSizeStyle(&m->blockSpacing);
    columnsRow.SetAlignment(DISTRIBUTE_BY_STRETCH);
    bodyRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    bodyRow.SetStretch(4, 4);
    bodyRow.AddChild(&scrollBox);
    OrderedMultiBox::AddChild(&bodyRow);

    controller.AttachHelpText(this, s);
    controller.Refresh();
}

ControlGroup::~ControlGroup() {
    std::vector<ControlGroupHeader*> ownedHeaders;
    // UpdateHeaderRow walks headers, so the list is emptied before the first delete; a call made
    // meanwhile finds no headers instead of a deleted one.
    ownedHeaders.swap(headers);
    for (ControlGroupHeader* h : ownedHeaders) delete h;
    std::vector<Box*> ownedLabels;
    ownedLabels.swap(labelHolders);
    for (Box* b : ownedLabels) delete b;
    delete complement;
    complement = nullptr;
    // The column menus leave the columns row before they go.
    while (!columnsRow.children.empty()) columnsRow.RemoveChild(columnsRow.children.back());
    DeleteOwnedMenus();
    // These boxes are members, destroyed after this body, so they are only detached from their
    // parents and not deleted.
    bodyRow.RemoveChild(&scrollBox);
    bodyRow.RemoveChild(&labelMenu);
    Box::RemoveChild(&bodyRow);
    Box::RemoveChild(&headerRow);
}

bool ControlGroup::WantsHidden() {
    if (hiddenByModel) return true;
    return AllPartsHidden();
}

bool ControlGroup::UpdateHiddenState(bool relayoutParent) {
    UpdateHeaderRow();
    return OrderedMultiBox::UpdateHiddenState(relayoutParent);
}

void ControlGroup::UpdateActiveState() {
    Param* p = controller.GetParam();
    SetStateBits(STATE_INACTIVE, p && !p->active.load());
}

void ControlGroup::OnExtentChanged() {
    ApplyComplementWidth();
    OrderedMultiBox::OnExtentChanged();
}

void ControlGroup::ApplyComplementWidth() {
    // Takes the width from the group's style and leaves the height alone. AddComplement calls this
    // too, because the menu may be made after the last extent change.
    if (complement && sizeStyle) complement->SetFixedSize(Point{sizeStyle->extent, complement->fixedSize.y});
}

void ControlGroup::UpdateHeaderRow() {
    bool show = false;
    int visible = 0;
    // Stops at the first reason to show the row. With one hidden and two visible ordinary headers,
    // visible goes to 1, then 2, and the row appears; a single visible ordinary header leaves it
    // hidden.
    for (ControlGroupHeader* h : headers) {
        if (h->hidden) continue;
        if (h->advanced || ++visible >= 2) {
            show = true;
            break;
        }
    }
    headerRow.SetVisible(show);
}

MenuBox* ControlGroup::AddMenu(Param* param, bool advanced, const std::string& url) {
    VisualSources* s = control_group_sources(page);
    auto* menu = new MenuBox(s, page, param, navigation_of(page), url, true, 0, nullptr);
    AdoptMenu(menu);
    columnsRow.AddChild(menu);
    auto* header = new ControlGroupHeader(param, this, menu, advanced);
    headers.push_back(header);
    UpdateHeaderRow();
    headerRow.AddChild(header);
    return menu;
}

// Ordinary columns follow the flag as well, so false folds them too. Headers that are hidden keep
// their state, and the view scrolls to the column of the first visible one.
void ControlGroup::ShowAdvanced(bool shown) {
    ControlGroupHeader* first = nullptr;
    for (ControlGroupHeader* h : headers) {
        if (h->hidden) continue;
        h->SetExpanded(shown);
        if (!first) first = h;
    }
    MenuHolder::ShowAdvanced(shown);
    if (first) scrollBox.SetScrollTarget(first->column, 1);
}

MenuColumn* ControlGroup::EnsureLabelColumn() {
    // Header flag 1 keeps MenuColumn::AddWidget from binding the header label; SetHeaderParam
    // binds it instead.
    if (!labelColumn) labelColumn = labelMenu.AddColumn(false, 1);
    return labelColumn;
}

void ControlGroup::SetHeaderParam(Param* param) { EnsureLabelColumn()->headerLabel.BindParam(param); }

void ControlGroup::AddLabel(Param* param) {
    MenuColumn* column = EnsureLabelColumn();
    VisualSources* s = control_group_sources(page);
    Box* holder;
    if (param) {
        auto* label = new ParamLabel(s, 2, true, TEXT_ELIDE);
        label->BindParam(param);
        holder = label;
    } else {
        // An empty row keeps later labels level with their widgets. The label menu is of kind 2,
        // so its column has axis 1 and the filler takes rowMinHeight.
        holder = new WidgetHolder::Filler(column->axis ? &s->metrics->rowMinHeight : &s->metrics->rowMinWidth);
    }
    labelHolders.push_back(holder);
    holder->SetStretch(2, 3);
    column->AddWidget(holder, false, nullptr, 0.0f);
}

MenuBox* ControlGroup::AddComplement() {
    if (complement) return complement;
    VisualSources* s = control_group_sources(page);
    Param* p = controller.param;
    if (!ParamController<Param>::AcceptsParam(p)) p = nullptr;
    complement = new MenuBox(s, page, p, navigation_of(page), std::string(), true, 2, nullptr);
    complement->SetSizeStyle(&s->metrics->controlGroup);
    bodyRow.AddChild(complement);
    ApplyComplementWidth();
    return complement;
}

void ControlGroup::FoldColumns(ControlGroupHeader* h, bool onToggle) {
    // Must be worked out before any header changes. Take ordinary A and B, advanced C and only A
    // unfolded: a press on A's text finds true, A folds, and the last step unfolds A and B and
    // leaves C folded. With A and B both unfolded the same press finds false, so A stays and B
    // folds.
    bool only = h->unfolded;
    for (ControlGroupHeader* o : headers)
        if (o != h && o->unfolded) only = false;
    if (onToggle) {
        h->SetExpanded(!h->unfolded);
    } else {
        h->SetExpanded(!only);
        for (ControlGroupHeader* o : headers)
            if (o != h) o->SetExpanded(false);
    }
    if (only && !h->unfolded)
        for (ControlGroupHeader* o : headers) o->SetExpanded(!o->advanced);
}

// ---- ControlGroupHeader ----

ControlGroupHeader::ControlGroupHeader(Param* param, ControlGroup* group_, MenuBox* column_, bool advanced_)
    : FlatButton(control_group_sources(group_->page), param_caption_code_points(param), nullptr, 1),
      advanced(advanced_),
      column(column_),
      group(group_),
      foldToggle(sources, ToggleGlyphs{kHeaderIconFont, kHeaderFoldedGlyph, kHeaderUnfoldedGlyph}, true),
      controller(param, this) {
    // The press is the header's own: the fold logic runs at once, not on release.
    SetMessageHandler(MSG_LEFT_DOWN, &headerPressHandler);
    SetMessageHandler(MSG_POINTER_MOVE, &hoverHandler);
    GuiMetrics* m = sources->metrics;
    Theme* t = sources->theme;
    SetSizeStyle(&m->groupPanel);
    SetPressedLook(true);
    OrderedMultiBox::AddChild(&foldToggle);
    SetColourStyle(advanced ? &t->groupHeaderFillTitle : &t->groupHeaderFill);
    foldToggle.iconB.SetColourStyle(advanced ? &t->groupHeaderTitle : &t->groupHeader);
    foldToggle.iconA.SetColourStyle(&t->groupHeader);
    if (caption) caption->SetColourStyle(advanced ? &t->titleBarItemText : &t->groupHeaderText);
    foldToggle.ShowIcon(kHeaderUnfoldedIcon);
    // Field, icon, column and look are set together, because SetExpanded returns early when the
    // field already matches and would not put a stray one right.
    if (advanced) {
        unfolded = false;
        foldToggle.ShowIcon(kHeaderFoldedIcon);
        if (column) column->Hide();
        SetPressedLook(false);
    }
    controller.AttachHelpText(this, sources);
    controller.Refresh();
}

ControlGroupHeader::~ControlGroupHeader() { OrderedMultiBox::RemoveChild(&foldToggle); }

bool ControlGroupHeader::SetExpanded(bool expanded) {
    if (expanded == unfolded) return false;
    unfolded = expanded;
    foldToggle.ShowIcon(unfolded ? kHeaderUnfoldedIcon : kHeaderFoldedIcon);
    if (column) column->SetVisible(unfolded);
    SetPressedLook(unfolded);
    return true;
}

bool ControlGroupHeader::OnPressed(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    const bool onToggle = foldToggle.IsUnderPointer();
    ScrollableBox& scroll = group->scrollBox;
    // A press on a column that is unfolded but partly scrolled away only brings it into view: with
    // a width of 300 and 120 left inside the clip, fold stays false. The press also makes the
    // column the scroll target, so the next one folds if that still holds.
    bool fold = scroll.scrollTarget == column || !unfolded || onToggle;
    if (!fold && column) {
        // Wholly shown: nothing of the column is clipped away by the scroll box.
        const Rect& clip = column->clipRect;
        fold = clip.right - clip.left == column->size.x;
    }
    if (fold) group->FoldColumns(this, onToggle);
    SetPressedLook(unfolded);
    if (column) {
        // Tests the state after folding, since FoldColumns may have unfolded this column again as
        // one of the ordinary ones.
        if (unfolded) {
            column->ScrollIntoView();
            scroll.SetScrollTarget(column, 1);
        } else {
            column->ReleaseScrollIntoView();
        }
    }
    return true;
}

bool ControlGroupHeader::UpdateHiddenState(bool relayoutParent) {
    // The base goes first, so that UpdateHeaderRow reads this header's new hidden state.
    const bool changed = FlatButton::UpdateHiddenState(relayoutParent);
    if (group) group->UpdateHeaderRow();
    return changed;
}

bool ControlGroupHeader::ApplyCursor(WidgetWindow* window) {
    const bool applied = ApplyCursorShape(window, GetCursorShape());
    foldToggle.SetStateBits(STATE_HOVER, applied && foldToggle.IsUnderPointer());
    return applied;
}

void ControlGroupHeader::UpdateActiveState() {
    Param* p = controller.GetParam();
    const bool inactive = p && !p->active.load();
    SetInactive(inactive, inactive);
    foldToggle.SetStateBits(STATE_INACTIVE, (stateBits & STATE_INACTIVE) != 0);
}
