/*
 * Builds a foldable tree of rows with optional three-state check boxes and moves the caret through
 * it. Each node holds a row and, once it has children, a box with the child nodes; the nodes made
 * by CreateNode are owned by the tree in one flat list. Changes to visibility, width, text length
 * or check state climb the parent links and stop where a level stays as it was. At a top node the
 * first three reach the tree, which recomputes its columns. A node must be in its parent's box
 * before it is linked, because linking triggers those recalculations.
 */
#include "gui/controls/tree_box.h"

#include <algorithm>

#include "gui/controls/caret_manager_impl.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

// The member definitions come from caret_manager_impl.h and are instantiated here, once per key
// type. A tree with another key type needs a line here as well as one beside the TreeBox
// instantiations at the end.
template class CaretManager<TreeNode, int>;
template class CaretManager<TreeNode, NavigablePage*>;

namespace {

// The chevron: expanded (index 1) points down, collapsed (index 0) points right.
constexpr ToggleGlyphs kChevronGlyphs{13, 0xf078, 0xf054};

// A nonzero type wins over the flag: such rows take the title bar look whether or not they are
// marked. row_ink decides in the same order, so frame and ink match.
ColourStyle* row_colours(Theme* t, uint8_t flag, int16_t type) {
    if (type != 0) return &t->treeRowTitleBar;
    return flag ? &t->treeRowMarked : &t->treeRow;
}

ColourStyle* row_ink(Theme* t, uint8_t flag, int16_t type) {
    if (type != 0) return &t->titleBarItemText;
    return flag ? &t->blockIcon : &t->backgroundIcon;
}

}  // namespace

// ---------------------------------------------------------------- Root

Root::Root(VisualSources* sources, const CodePoints& t, uint8_t rowColourFlag, int16_t checkBoxType,
           PartialCheckbox* checkBox)
    : OrderedMultiBox(0),
      chevron(sources, kChevronGlyphs, false),
      text(sources, 2, t, TEXT_WRAP, false, 0, -1) {
    SetSizeStyle(&sources->metrics->itemRow);
    Theme* theme = sources->theme;
    SetColourStyle(row_colours(theme, rowColourFlag, checkBoxType));
    ColourStyle* ink = row_ink(theme, rowColourFlag, checkBoxType);
    chevron.iconA.SetColourStyle(ink);
    chevron.iconB.SetColourStyle(ink);
    text.SetColourStyle(ink);
    chevron.SetStretch(2, 3);
    chevron.Hide();
    text.SetStretch(4, 3);
    // Each row has its own style object for this box, because the width that UpdateIndentation
    // writes into it depends on the depth of the row.
    indentation.SetSizeStyle(&indentationStyle);
    indentation.SetStretch(0, 3);
    indentation.AddChild(&chevron);
    AddChild(&indentation);
    if (checkBox) {
        checkBox->SetStretch(0, 3);
        AddChild(checkBox);
    }
    AddChild(&text);
    UpdateIndentation();
}

Root::~Root() {
    // Members are destroyed before the base class, so they leave the child lists first; otherwise
    // those lists would name dead boxes.
    RemoveChild(&text);
    indentation.RemoveChild(&chevron);
    RemoveChild(&indentation);
}

void Root::SetStateBits(uint64_t mask, bool on) {
    for (size_t i = 0; i < children.size(); ++i) children[i]->SetStateBits(mask, on);
    // The chevron is a child of indentation, not of the row, so the loop above does not address it
    // directly.
    chevron.SetStateBits(mask, on);
    Box::SetStateBits(mask, on);
}

bool Root::OnSpacingChanged() {
    UpdateIndentation();
    return OrderedMultiBox::OnSpacingChanged();
}

// A row without a chevron never counts as collapsed, whatever icon index the hidden chevron holds.
bool Root::IsCollapsed() const { return IsToggleShown() && chevron.shownIndex == 0; }

void Root::ShowExpandedIcon(bool expanded) { chevron.ShowIcon(expanded ? 1 : 0); }

void Root::SetToggleShown(bool shown) {
    if (shown == IsToggleShown()) return;
    if (shown) chevron.Show();
    else chevron.Hide();
    UpdateIndentation();
}

bool Root::SetDepth(int32_t d) {
    const bool changed = d != depth;
    depth = d;
    UpdateIndentation();
    return changed;
}

void Root::SetReserveChevronColumn(bool flag) {
    if ((reserveChevronColumn != 0) == flag) return;
    reserveChevronColumn = flag ? 1 : 0;
    UpdateIndentation();
}

uint64_t Root::GetTextWidth() {
    const Insets in = GetInsets();
    const int64_t w = text.GetPreferredContentSize().x + in.left + in.right;
    // A negative sum would turn into a huge unsigned number and win every maximum taken in
    // UpdateWidths, so it becomes 0.
    return w > 0 ? static_cast<uint64_t>(w) : 0;
}

void Root::UpdateIndentation() {
    if (IsToggleShown() || reserveChevronColumn) indentation.Show();
    else indentation.Hide();
    int64_t w = 0;
    for (IconBox* icon : chevron.icons) w = std::max(w, icon->content ? icon->content->size.x : int64_t{0});
    const int64_t s = sizeStyle ? sizeStyle->spacingX : 0;
    // One chevron width, plus a chevron width and a gap for each level: with w = 13, a gap of 4
    // and depth 2 the minimum is 13 + 2 * 17 = 47. Taking the widest icon keeps the text in place
    // when the chevron turns.
    indentationStyle.SetMinSize(w + depth * (w + s), w);
}

// ---------------------------------------------------------------- TreeNode

TreeNode::TreeNode(NodeOwner* owner_, const CodePoints& text, bool checkable)
    : OrderedMultiBox(1),
      owner(owner_),
      checkBox(checkable ? new PartialCheckbox(owner_->sources, owner_->checkBoxType) : nullptr),
      row(owner_->sources, text, owner_->rowColourFlag, owner_->checkBoxType, checkBox) {
    // The row is built with the check box as an argument, so checkBox has to stay declared ahead
    // of row in the class: members are initialized in declaration order, not in the order of the
    // list above.
    SetStretch(4, 0);
    OrderedMultiBox::AddChild(&row);
    SetHiddenByModel(!owner->IsKnownNode(this));
}

TreeNode::~TreeNode() {
    delete checkBox;
    checkBox = nullptr;
    if (childBox) {
        // The child nodes belong to the tree: they only lose their link here.
        while (!childBox->children.empty()) childBox->RemoveChild(childBox->children.back());
        OrderedMultiBox::RemoveChild(childBox);
        delete childBox;
        childBox = nullptr;
    }
    OrderedMultiBox::RemoveChild(&row);
}

void TreeNode::SetEnabled(bool enabled) {
    row.SetStateBits(STATE_DISABLED, !enabled);
    if (checkBox) checkBox->SetStateBits(STATE_DISABLED, !enabled);
    Box::SetStateBits(STATE_DISABLED, !enabled);
    if (!checkBox) return;
    checkBox->checkEnabled = enabled ? 1 : 0;
    if (parentNode) parentNode->UpdateParentCheckState(GetCheckState());
}

// A node that the model hides still stays as a plain heading while one of its children is visible,
// unless it has a check box.
bool TreeNode::WantsHidden() {
    if (hiddenByModel && !checkBox && childBox && hasVisibleChild) return false;
    return hiddenByModel;
}

// WantsHidden reads hasVisibleChild, so with propagate that flag is rebuilt from the children
// first. When the node's own state flips, the parent repeats the same work, and the change climbs
// until a level stays as it was.
bool TreeNode::UpdateHiddenState(bool propagate) {
    if (propagate) {
        hasVisibleChild = 0;
        for (size_t i = 0; i < ChildCount(); ++i)
            if (!Child(i)->hidden) hasVisibleChild = 1;
    }
    const bool chevronBefore = row.IsToggleShown();
    row.SetToggleShown(childBox && hasVisibleChild);
    const bool wasHidden = hidden;
    OrderedMultiBox::UpdateHiddenState(propagate);
    const bool changed = hidden != wasHidden;
    if (changed) {
        UpdateWidths();
        UpdateTextLength();
        if (parentNode) {
            if (propagate) parentNode->UpdateHiddenState(true);
            return true;
        }
    }
    // Only top rows share a chevron column that comes and goes; nested rows reserve theirs for
    // good in SetParent.
    if (!parentNode && (changed || chevronBefore != row.IsToggleShown())) owner->UpdateToggleColumn();
    return changed;
}

void TreeNode::ScrollIntoView() {
    if (parent) parent->ScrollChildIntoView(&row);
}

void TreeNode::ReleaseScrollIntoView() {
    if (parent) parent->ReleaseChildScroll(&row);
}

// Child nodes are not touched. TreeBox::SetInactive reaches them through attachedNodes, which
// lists nested nodes as well as top ones.
void TreeNode::SetStateBits(uint64_t mask, bool on) {
    row.SetStateBits(mask, on);
    if (checkBox) checkBox->SetStateBits(mask, on);
    Box::SetStateBits(mask, on);
}

// The general child calls do nothing on a node: children go through AddChildNode and
// RemoveChildNode, which also keep parentNode and the derived values right. The class itself uses
// the qualified OrderedMultiBox versions.
void TreeNode::AddChild(Box*) {}
bool TreeNode::RemoveChild(Box*) { return false; }

void TreeNode::MeasureChildren() {
    OrderedMultiBox::MeasureChildren();
    // UpdateWidths reads the minimum width of the row, so it runs after the base class has
    // measured.
    UpdateWidths();
}

void TreeNode::SetText(const char* utf8) {
    row.text.SetText(utf8, true);
    UpdateWidths();
    UpdateTextLength();
}

void TreeNode::SetReservedChars(int32_t count) {
    row.text.SetReservedChars(count);
    UpdateTextLength();
}

void TreeNode::AddChildNode(TreeNode* child) {
    if (!child) return;
    if (!childBox) {
        childBox = new OrderedMultiBox(1);
        childBox->SetStretch(4, 0);
        // The box starts hidden, so new children stay folded away until SetCollapsed shows it.
        childBox->Hide();
        OrderedMultiBox::AddChild(childBox);
    }
    // The child joins the box before SetParent runs, because SetParent makes this node look
    // through its children for visibility, widths and text length.
    childBox->AddChild(child);
    child->SetParent(this);
}

bool TreeNode::RemoveChildNode(TreeNode* child) {
    // The child leaves the box first, so that the recalculation in SetParent no longer counts it.
    if (!childBox || !childBox->RemoveChild(child)) return false;
    child->SetParent(nullptr);
    return true;
}

// Changes the link and the values derived from it; the callers have already updated the child
// boxes. The old parent is recalculated, then the depths, then the new parent.
void TreeNode::SetParent(TreeNode* newParent) {
    if (TreeNode* old = parentNode) {
        parentNode = nullptr;
        old->UpdateHiddenState(true);
        old->UpdateWidths();
        old->UpdateTextLength();
    }
    parentNode = newParent;
    // A top node with one child that moves under a node of depth 1 goes from depth 0 to 2, and its
    // child follows from 1 to 3.
    if (row.SetDepth(newParent ? newParent->row.depth + 1 : 0)) {
        // Depths below follow, descending only where they changed.
        std::vector<TreeNode*> todo{this};
        while (!todo.empty()) {
            TreeNode* n = todo.back();
            todo.pop_back();
            for (size_t i = 0; i < n->ChildCount(); ++i)
                if (n->Child(i)->row.SetDepth(n->row.depth + 1)) todo.push_back(n->Child(i));
        }
    }
    if (newParent) {
        newParent->UpdateHiddenState(true);
        newParent->UpdateWidths();
        newParent->UpdateTextLength();
        row.SetReserveChevronColumn(true);
    } else {
        row.SetReserveChevronColumn(owner->HasExpandableRows());
    }
}

void TreeNode::SetCollapsed(bool collapsed) {
    if (!childBox || !row.IsToggleShown() || row.IsCollapsed() == collapsed) return;
    row.ShowExpandedIcon(!collapsed);
    if (parent) parent->ScrollChildIntoView(this);
    if (collapsed) childBox->Hide();
    else childBox->Show();
}

void TreeNode::SetCheckState(int32_t state) {
    if (!checkBox) return;
    if (!checkBox->ShowIcon(state)) return;
    // A partial state stands for a mixture among the children, so it is passed up but not down,
    // where it would overwrite that mixture.
    if (state != CHECK_PARTIAL) PropagateCheckState(state);
    if (parentNode) parentNode->UpdateParentCheckState(state);
}

// Partial counts as not checked, so toggling it gives checked, and toggling again gives unchecked.
// With force a disabled check box changes too, but PropagateCheckState still passes over disabled
// children.
void TreeNode::ToggleChecked(bool force) {
    if (!checkBox || (!checkBox->checkEnabled && !force)) return;
    const int32_t current = checkBox->shownIndex;
    int32_t next = CHECK_UNCHECKED;
    if (current != CHECK_CHECKED && current != CHECK_CHECKED_ALTERNATIVE)
        next = checkBox->alternative ? CHECK_CHECKED_ALTERNATIVE : CHECK_CHECKED;
    if (!checkBox->ShowIcon(next)) return;
    PropagateCheckState(next);
    if (parentNode) parentNode->UpdateParentCheckState(next);
}

// Each child shows its own variant of checked, whichever variant the parent has. A child without
// an enabled check box is skipped together with its subtree, and the descent also ends where
// ShowIcon returns false.
void TreeNode::PropagateCheckState(int32_t state) {
    if (!owner->IsEnabled()) return;
    for (size_t i = 0; i < ChildCount(); ++i) {
        TreeNode* child = Child(i);
        ++owner->checkVisits;
        if (!child->checkBox || !child->checkBox->checkEnabled) continue;
        int32_t target = CHECK_UNCHECKED;
        if (state != CHECK_UNCHECKED) target = child->checkBox->alternative ? CHECK_CHECKED_ALTERNATIVE : CHECK_CHECKED;
        if (child->checkBox->ShowIcon(target)) child->PropagateCheckState(target);
    }
}

// Climbs in a loop, feeding the state found at one level into the next. A partial child settles
// its parent at once without a look at the siblings; otherwise the children are counted afresh.
// The climb ends at a node without a check box or where ShowIcon returns false.
void TreeNode::UpdateParentCheckState(int32_t childState) {
    TreeNode* node = this;
    while (node) {
        ++owner->checkVisits;
        if (!node->checkBox) return;
        int32_t state = CHECK_UNCHECKED;
        if (childState == CHECK_PARTIAL) {
            state = CHECK_PARTIAL;
        } else {
            if (!node->childBox) return;
            // One checked and one unchecked child give partial. If the unchecked one is hidden by
            // the model or is a filler it does not count, and the node becomes checked; a checked
            // child counts even when hidden. With nothing checked the node is unchecked.
            bool anyChecked = false, anyUnchecked = false, partial = false;
            for (size_t i = 0; i < node->ChildCount() && !partial; ++i) {
                TreeNode* c = node->Child(i);
                if (!c->checkBox) continue;
                const int32_t s = c->checkBox->shownIndex;
                if (s == CHECK_PARTIAL) partial = true;
                else if (s == CHECK_CHECKED || s == CHECK_CHECKED_ALTERNATIVE) anyChecked = true;
                else if (!c->hiddenByModel && !c->filler) anyUnchecked = true;
                if (anyChecked && anyUnchecked) partial = true;
            }
            if (partial) state = CHECK_PARTIAL;
            else if (anyChecked) state = node->checkBox->alternative ? CHECK_CHECKED_ALTERNATIVE : CHECK_CHECKED;
        }
        if (!node->checkBox->ShowIcon(state)) return;
        childState = state;
        node = node->parentNode;
    }
}

void TreeNode::SetAlternativeCheck(bool flag) {
    if (checkBox) checkBox->alternative = flag ? 1 : 0;
}

bool TreeNode::IsCheckEnabled() { return owner->IsEnabled() && (!checkBox || checkBox->checkEnabled); }

void TreeNode::RefreshKnown() { SetHiddenByModel(!owner->IsKnownNode(this)); }

TreeNode* TreeNode::GetTopNode() {
    TreeNode* n = this;
    while (n->parentNode) n = n->parentNode;
    return n;
}

int32_t TreeNode::GetTextLength() { return row.text.content ? row.text.content->reserve : 0; }

TreeNode* TreeNode::LastVisibleChild() {
    if (!IsExpanded()) return this;
    for (size_t i = ChildCount(); i-- > 0;)
        if (!Child(i)->hidden) return Child(i);
    return this;
}

// With no from, or from being this node, the search starts at the node itself: its first visible
// child if expanded, else whatever the parent finds after it. With a child as from, it looks at
// the later siblings and then asks further up. Having no next row is reported by returning from,
// which each level turns back into its own from. For the last leaf R in P in top node G, G returns
// P, so P returns R, and RowBelow sees its own row come back.
TreeNode* TreeNode::FindNextRow(TreeNode* from) {
    if (!from || from == this) {
        if (!IsExpanded()) return parentNode ? parentNode->FindNextRow(this) : this;
        for (size_t i = 0; i < ChildCount(); ++i)
            if (!Child(i)->hidden) return Child(i);
        return this;
    }
    size_t start = 0;
    for (size_t i = 0; i < ChildCount(); ++i)
        if (Child(i) == from) start = i + 1;
    for (size_t i = start; i < ChildCount(); ++i)
        if (!Child(i)->hidden) return Child(i);
    if (parentNode) {
        TreeNode* up = parentNode->FindNextRow(this);
        if (up != this && !up->hidden) return up;
    }
    return from;
}

// Mirrors FindNextRow: a row asks its parent, which looks at the siblings before from and, if none
// is visible, answers with itself. A top node asked about itself returns itself, which tells
// RowAbove to try the previous top node.
TreeNode* TreeNode::FindPreviousRow(TreeNode* from) {
    if (!from || from == this) {
        if (parentNode) {
            TreeNode* up = parentNode->FindPreviousRow(this);
            if (!up->hidden) return up;
        }
        return this;
    }
    if (IsExpanded() && ChildCount() > 0) {
        TreeNode* candidate = nullptr;
        bool passedFrom = false;
        // Walks backwards, so siblings after from come first. With children A, B, C and from = B,
        // C becomes the candidate, B clears it and A gives the answer. When from belongs to
        // another top node, as in the call from RowAbove, it is never met and the candidate from
        // the last visible child stands.
        for (size_t i = ChildCount(); i-- > 0;) {
            TreeNode* c = Child(i);
            if (c == from) {
                candidate = nullptr;
                passedFrom = true;
                continue;
            }
            if (c->hidden || (candidate && !passedFrom)) continue;
            TreeNode* found = c->LastVisibleChild();
            if (passedFrom) return found;
            candidate = found;
        }
        if (candidate) return candidate;
    }
    if (!hidden) return this;
    if (parentNode) {
        TreeNode* up = parentNode->FindPreviousRow(this);
        if (!up->hidden) return up;
    }
    return from;
}

// Each node stores the maximum over its own row and its children's stored values, so only the path
// to the top is recomputed. A row of 80 with children of 120 and 95 stores 120. Hidden nodes store
// 0; whether a node is collapsed is not asked, so folded children still count.
void TreeNode::UpdateWidths() {
    for (TreeNode* n = this; n; n = n->parentNode) {
        uint64_t rw = 0, tw = 0;
        if (!n->hidden) {
            rw = n->row.minSize.x > 0 ? static_cast<uint64_t>(n->row.minSize.x) : 0;
            tw = n->row.GetTextWidth();
            for (size_t i = 0; i < n->ChildCount(); ++i) {
                rw = std::max(rw, n->Child(i)->rowWidth);
                tw = std::max(tw, n->Child(i)->textWidth);
            }
        }
        if (rw == n->rowWidth && tw == n->textWidth) return;
        n->rowWidth = rw;
        n->textWidth = tw;
        if (!n->parentNode) owner->WidthsChanged(rw, tw);
    }
}

// Climbs like UpdateWidths, but with the reserved character counts. It is kept apart because a new
// text or reserve can change the length while the widths stay the same, and the other way round.
void TreeNode::UpdateTextLength() {
    for (TreeNode* n = this; n; n = n->parentNode) {
        uint64_t len = 0;
        if (!n->hidden) {
            len = static_cast<uint64_t>(std::max(n->GetTextLength(), 0));
            for (size_t i = 0; i < n->ChildCount(); ++i) len = std::max(len, n->Child(i)->textLength);
        }
        if (len == n->textLength) return;
        n->textLength = len;
        if (!n->parentNode) owner->TextLengthChanged();
    }
}

// ---------------------------------------------------------------- caret hooks of tree rows

bool CaretRowHooks<TreeNode>::ExpandOrCollapse(TreeNode* row, bool vertical, bool forward) {
    // Only horizontal moves fold: forward expands and backward collapses. The result is false when
    // the row already has the wanted state, so the caller can tell that nothing happened.
    if (vertical || !row->row.IsToggleShown()) return false;
    const bool target = !forward;
    if (row->row.IsCollapsed() == target) return false;
    row->SetCollapsed(target);
    return true;
}

// Rows with a check box are left alone, as OnRowActivated folds those. Without forced a row can
// only be opened here, not closed.
void CaretRowHooks<TreeNode>::ToggleExpansion(TreeNode* row, bool forced) {
    if (!row->row.IsToggleShown() || row->checkBox) return;
    if (forced || row->row.IsCollapsed()) row->SetCollapsed(!row->row.IsCollapsed());
}

void CaretRowHooks<TreeNode>::ExpandAncestors(TreeNode* row) {
    for (TreeNode* n = row->parentNode; n; n = n->parentNode)
        if (n->row.IsToggleShown()) n->SetCollapsed(false);
}

bool CaretRowHooks<TreeNode>::ToggleChevronUnderPointer(TreeNode* row) {
    if (!row->row.IsToggleShown() || !row->row.chevron.IsUnderPointer()) return false;
    row->SetCollapsed(!row->row.IsCollapsed());
    return true;
}

// ---------------------------------------------------------------- TreeBox<K>

template <class K>
TreeBox<K>::TreeBox(VisualSources* sources_, int16_t checkBoxType_, uint8_t rowColourFlag_, bool activateWithoutGrab_,
                    bool markSelection_)
    : NodeOwner(sources_, checkBoxType_, rowColourFlag_),
      Caret(this, markSelection_, activateWithoutGrab_),
      rowContainer(1) {
    rowContainer.SetSizeStyle(&sources_->metrics->listRows);
    rowContainer.SetStretch(4, 0);
    // The qualified call is needed, since the tree's own AddChild ignores its argument.
    OverlayBox::AddChild(&rowContainer);
    Select(&rowContainer);
}

template <class K>
TreeBox<K>::~TreeBox() {
    // The lists are emptied before any node is deleted, so a callback such as WidthsChanged, which
    // loops over topNodes, cannot meet a deleted node.
    Caret::caretRow = nullptr;
    Caret::rows.clear();
    attachedNodes.clear();
    topNodes.clear();
    std::vector<TreeNode*> owned;
    owned.swap(ownedNodes);
    // Nodes leave their parents as they go; links to nodes still to come are cut first, so no
    // node reaches back into one already gone.
    for (TreeNode* n : owned) n->parentNode = nullptr;
    for (TreeNode* n : owned) delete n;
    OverlayBox::RemoveChild(&rowContainer);
}

template <class K>
TreeNode* TreeBox<K>::CreateNode(const char* utf8, TreeNode* parent_, bool checkable) {
    return CreateNode(make_codepoints(utf8 ? utf8 : ""), parent_, checkable);
}

template <class K>
TreeNode* TreeBox<K>::CreateNode(const CodePoints& text, TreeNode* parent_, bool checkable) {
    auto* node = new TreeNode(this, text, checkable);
    // Ownership stays in this list until the destructor. DetachNode and RemoveAllChildren unlink
    // nodes without deleting them.
    ownedNodes.push_back(node);
    AddNode(node, parent_);
    return node;
}

template <class K>
void TreeBox<K>::AddNode(TreeNode* node, TreeNode* parent_) {
    if (!node) return;
    attachedNodes.push_back(node);
    Caret::rows.push_back(node);
    if (parent_) {
        parent_->AddChildNode(node);
        return;
    }
    if (!node->hidden && node->row.IsToggleShown()) hasExpandableRows = 1;
    for (TreeNode* top : topNodes) top->row.SetReserveChevronColumn(hasExpandableRows != 0);
    rowContainer.AddChild(node);
    topNodes.push_back(node);
    node->row.SetReserveChevronColumn(hasExpandableRows != 0);
    // The arguments are ignored and the columns are taken from topNodes, so both calls have to
    // follow the push_back above.
    WidthsChanged(0, 0);
    TextLengthChanged();
}

// Unlinks the node from its parent or from the top level only; attachedNodes, the caret's rows and
// the keys keep it, and RemoveAllChildren clears those itself.
template <class K>
void TreeBox<K>::DetachNode(TreeNode* node) {
    if (!node) return;
    if (node->parentNode) {
        node->parentNode->RemoveChildNode(node);
        return;
    }
    rowContainer.RemoveChild(node);
    auto it = std::find(topNodes.begin(), topNodes.end(), node);
    if (it != topNodes.end()) topNodes.erase(it);
}

template <class K>
void TreeBox<K>::ToggleRowCheck(TreeNode* node) {
    if (node) node->ToggleChecked(false);
}

template <class K>
void TreeBox<K>::SetInactive(bool inactive) {
    Box::SetStateBits(STATE_INACTIVE, inactive);
    for (TreeNode* n : attachedNodes) n->SetStateBits(STATE_INACTIVE, inactive);
}

template <class K>
bool TreeBox<K>::YieldPointerGrab(Box*) {
    return Caret::PointerLeftAnchor(WidgetWindow::Current());
}

template <class K>
void TreeBox<K>::SetEnabled(bool e) {
    Caret::enabled = e;
    Box::SetStateBits(STATE_DISABLED, !e);
    for (TreeNode* n : attachedNodes) n->SetEnabled(e);
}

template <class K>
void TreeBox<K>::AddChild(Box*) {}

template <class K>
void TreeBox<K>::RemoveAllChildren() {
    std::vector<TreeNode*> nodes;
    nodes.swap(attachedNodes);
    // The list holds nested nodes too, so each one leaves its parent and the subtrees come apart.
    for (TreeNode* n : nodes) {
        if (n == Caret::caretRow) Caret::SetCaretRow(nullptr, false, false);
        DetachNode(n);
    }
    Caret::rows.clear();
    // Reset after the loop, because detaching children can call UpdateToggleColumn, which writes
    // this flag.
    hasExpandableRows = 0;
    Caret::hasSelection = false;
    // The keyed nodes are noted before the maps are cleared, and asked to refresh afterwards, so
    // that IsKnownNode is consulted with the keys already gone.
    std::vector<TreeNode*> keyed;
    for (auto& entry : Caret::rowKeys) keyed.push_back(entry.first);
    Caret::rowKeys.clear();
    Caret::keyRows.clear();
    for (TreeNode* n : keyed) n->RefreshKnown();
}

template <class K>
void TreeBox<K>::MeasureChildren() {
    OverlayBox::MeasureChildren();
    // Replaces the measured width with the widest row, counting rows in collapsed nodes, so the
    // preferred width does not jump when a node is folded.
    preferredContent.x = static_cast<int64_t>(rowWidthColumn);
}

template <class K>
bool TreeBox<K>::RecomputeColumns() {
    uint64_t rw = 0, tw = 0;
    for (TreeNode* n : topNodes) {
        rw = std::max(rw, n->rowWidth);
        tw = std::max(tw, n->textWidth);
    }
    if (rw == rowWidthColumn && tw == textWidthColumn) return false;
    rowWidthColumn = rw;
    textWidthColumn = tw;
    return true;
}

// One node's widths are not enough, since another top node may be wider, so the maximum over all
// top nodes is taken. Measuring leads back here through UpdateWidths; asking for a new layout only
// when a column changed lets the layout settle.
template <class K>
void TreeBox<K>::WidthsChanged(uint64_t, uint64_t) {
    if (!RecomputeColumns()) return;
    RequestRelayout();
    Caret::OnRowWidthsChanged();
}

// A longest text of 20 reserves 22 characters: 19 that remain plus three dots. With no visible top
// node nothing is added.
template <class K>
void TreeBox<K>::TextLengthChanged() {
    uint64_t n = 0;
    bool anyVisible = false;
    for (TreeNode* top : topNodes) {
        n = std::max(n, top->textLength);
        if (!top->hidden) anyVisible = true;
    }
    // Room for the "..." that an elided text ends with, in place of its last character.
    if (anyVisible) n += 2;
    const auto length = static_cast<uint32_t>(n);
    if (length == reservedTextLength) return;
    reservedTextLength = length;
    Caret::OnReservedCharsChanged();
}

// Either all top rows reserve the chevron column or none does, so that their texts start at the
// same place. One visible top row with a chevron is enough.
template <class K>
void TreeBox<K>::UpdateToggleColumn() {
    bool expandable = false;
    for (TreeNode* top : topNodes)
        if (!top->hidden && top->row.IsToggleShown()) expandable = true;
    hasExpandableRows = expandable ? 1 : 0;
    for (TreeNode* top : topNodes) top->row.SetReserveChevronColumn(expandable);
}

// Handles rows with a check box only. On a row with children, a press beside the check box folds
// or unfolds it; a press on the check box, or on a row without a chevron, toggles the check.
template <class K>
void TreeBox<K>::OnRowActivated(WidgetWindow*) {
    TreeNode* row = Caret::caretRow;
    if (!row || !row->checkBox) return;
    if (row->row.IsToggleShown() && !row->checkBox->IsUnderPointer()) row->SetCollapsed(!row->row.IsCollapsed());
    else ToggleRowCheck(row);
}

// A key press says nothing about where the pointer is, so a row with a check box toggles its check
// even when it could be folded.
template <class K>
void TreeBox<K>::OnRowActivatedByKey(WidgetWindow* window) {
    TreeNode* row = Caret::caretRow;
    if (row && row->checkBox) ToggleRowCheck(row);
    else OnRowActivated(window);
}

// The parent for a nested row; a top row has none and takes the row above.
template <class K>
TreeNode* TreeBox<K>::RowLeftOf(TreeNode* row) {
    if (!row) return nullptr;
    return row->parentNode ? row->parentNode : RowAbove(row);
}

// FindPreviousRow stays within one top node. Getting the same row back means it was the first
// there, so the search goes on in the previous top node, and the row itself is returned if there
// is none.
template <class K>
TreeNode* TreeBox<K>::RowAbove(TreeNode* row) {
    if (!row) return nullptr;
    TreeNode* r = row->FindPreviousRow(nullptr);
    if (r != row) return r;
    TreeNode* top = row->GetTopNode();
    TreeNode* q = Caret::FindPrevious(topNodes, top);
    if (q && q != top) return q->FindPreviousRow(row);
    return row;
}

// When the row's own top node has nothing further, the next top node itself is the answer, since
// its row comes before its children. On the last row the same row comes back, so the caret stays
// put.
template <class K>
TreeNode* TreeBox<K>::RowBelow(TreeNode* row) {
    if (!row) return nullptr;
    TreeNode* r = row->FindNextRow(nullptr);
    if (r != row) return r;
    TreeNode* top = row->GetTopNode();
    TreeNode* q = Caret::FindNext(topNodes, top);
    return q && q != top ? q : row;
}

// The TreeBox templates are defined in this source file, so other sources can link only against
// the key types instantiated here.
template class TreeBox<int>;
template class TreeBox<NavigablePage*>;
