#pragma once
// Trees: rows that expand and collapse, walked with the keyboard caret and, in a tree built
// with check boxes, checked with three-state boxes whose states pass down to the children and
// up to the parents.
//
// TreeNode is one node: a column holding its row (Root) and, below it, the container of its
// child nodes. Root is the row line: the indentation with the expand/collapse chevron, the
// optional check box and the text. NodeOwner is what a node asks of its tree; TreeBox<K> is the
// tree widget over the key type K (option values and parameter identifiers as int, pages as
// NavigablePage*), with the keyboard caret of CaretManager<TreeNode, K>.
//
// The tree owns every node it ever created (ownedNodes); a node's child container only links
// the child nodes. Width, text-length and check-state updates walk up only while a value
// changes, and check propagation down stops below every child whose state did not change, so
// one change costs the path, not the tree.
#include <cstdint>
#include <vector>

#include "gui/controls/caret_manager.h"
#include "gui/controls/icon_switcher.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/size_style.h"

class NavigablePage;
class TreeNode;
struct VisualSources;

class NodeOwner {
public:
    NodeOwner(VisualSources* sources, int16_t checkBoxType, uint8_t rowColourFlag)
        : sources(sources), checkBoxType(checkBoxType), rowColourFlag(rowColourFlag) {}
    virtual ~NodeOwner() = default;

    // A top-level node's pair of widths changed.
    virtual void WidthsChanged(uint64_t rowWidth, uint64_t textWidth) = 0;
    // A top-level node's text length changed.
    virtual void TextLengthChanged() = 0;
    // A top-level node's visibility or chevron changed.
    virtual void UpdateToggleColumn() = 0;
    virtual bool HasExpandableRows() = 0;
    // The node has a key in the tree's caret manager.
    virtual bool IsKnownNode(TreeNode* node) = 0;
    virtual bool IsEnabled() = 0;

    VisualSources* sources;
    int16_t checkBoxType;   // 0: plain rows; also the check boxes' font type
    uint8_t rowColourFlag;  // the colour variant of plain rows
    // Nodes whose check state was evaluated or passed on since the count was last cleared.
    uint64_t checkVisits = 0;
};

// The row line of a node.
class Root : public OrderedMultiBox {
public:
    Root(VisualSources* sources, const CodePoints& text, uint8_t rowColourFlag, int16_t checkBoxType,
         PartialCheckbox* checkBox);
    ~Root() override;

    // Every child, the chevron inside the indentation, then the row.
    void SetStateBits(uint64_t mask, bool on) override;
    bool OnSpacingChanged() override;

    // False while the chevron is hidden; else whether it shows the collapsed icon.
    bool IsCollapsed() const;
    void ShowExpandedIcon(bool expanded);
    void SetToggleShown(bool shown);
    bool IsToggleShown() const { return !chevron.hiddenByCode; }
    // True when the depth changed.
    bool SetDepth(int32_t depth);
    void SetReserveChevronColumn(bool flag);
    // The text's preferred width plus the row's left and right insets.
    uint64_t GetTextWidth();
    void UpdateIndentation();

    SizeStyle indentationStyle;  // only its minimum size is set, by the row
    OverlayBox indentation;
    Toggle chevron;  // index 1 expanded, 0 collapsed
    TextBox text;
    uint8_t reserveChevronColumn = 0;
    int32_t depth = 0;
};

class TreeNode : public OrderedMultiBox {
public:
    // Hidden until the tree's caret manager gives it a key.
    TreeNode(NodeOwner* owner, const CodePoints& text, bool checkable);
    // Deletes the check box and the child container (not the child nodes), then the row.
    ~TreeNode() override;

    // ---- Box ----
    // The row, the check box and the node; with a check box its check-enabled flag, and the
    // parent re-evaluates its check state.
    void SetEnabled(bool enabled) override;
    // A key-less node without check box stays shown while one of its children is.
    bool WantsHidden() override;
    bool UpdateHiddenState(bool propagate) override;
    // The row, not the subtree, is kept in view.
    void ScrollIntoView() override;
    void ReleaseScrollIntoView() override;
    void SetStateBits(uint64_t mask, bool on) override;
    // Child nodes come only through AddChildNode and RemoveChildNode.
    void AddChild(Box* child) override;
    bool RemoveChild(Box* child) override;
    void MeasureChildren() override;

    void SetText(const char* utf8);
    void SetReservedChars(int32_t count);
    void AddChildNode(TreeNode* child);
    bool RemoveChildNode(TreeNode* child);
    void SetParent(TreeNode* newParent);
    void SetCollapsed(bool collapsed);

    // ---- Check states (0 unchecked, 1 partial, 2 checked, 3 checked, alternative look) ----
    int32_t GetCheckState() const { return checkBox ? checkBox->shownIndex : 0; }
    void SetCheckState(int32_t state);
    void ToggleChecked(bool force);
    void PropagateCheckState(int32_t state);
    void UpdateParentCheckState(int32_t childState);
    void SetAlternativeCheck(bool flag);
    bool IsCheckEnabled();

    void RefreshKnown();
    TreeNode* GetParentOrSelf() { return parentNode ? parentNode : this; }
    TreeNode* GetTopNode();
    int32_t GetTextLength();
    TreeNode* LastVisibleChild();
    TreeNode* FindPreviousRow(TreeNode* from);
    TreeNode* FindNextRow(TreeNode* from);

    // The child nodes in order (empty without container).
    size_t ChildCount() const { return childBox ? childBox->children.size() : 0; }
    TreeNode* Child(size_t i) const { return static_cast<TreeNode*>(childBox->children[i]); }
    bool IsExpanded() const { return childBox && row.IsToggleShown() && !row.IsCollapsed(); }

    void UpdateWidths();
    void UpdateTextLength();

    NodeOwner* const owner;
    PartialCheckbox* checkBox = nullptr;  // owned; only in checkable nodes
    Root row;
    TreeNode* parentNode = nullptr;
    OrderedMultiBox* childBox = nullptr;  // owned, created hidden with the first child
    uint8_t hasVisibleChild = 0;
    uint64_t rowWidth = 0;
    uint64_t textWidth = 0;
    uint64_t textLength = 0;
};

// Tree rows for the caret manager: the row line takes the pointer, the chevron expands.
template <>
struct CaretRowHooks<TreeNode> {
    static Box* HitBox(TreeNode* row) { return &row->row; }
    static bool ExpandOrCollapse(TreeNode* row, bool vertical, bool forward);
    static void ToggleExpansion(TreeNode* row, bool forced);
    static void ExpandAncestors(TreeNode* row);
    static bool ToggleChevronUnderPointer(TreeNode* row);
};

extern template class CaretManager<TreeNode, int>;
extern template class CaretManager<TreeNode, NavigablePage*>;

template <class K>
class TreeBox : public OverlayBox, public NodeOwner, public CaretManager<TreeNode, K> {
public:
    using Caret = CaretManager<TreeNode, K>;

    TreeBox(VisualSources* sources, int16_t checkBoxType, uint8_t rowColourFlag, bool activateWithoutGrab,
            bool markSelection);
    // Destroys every node it created, in creation order.
    ~TreeBox() override;

    // A new node under parent (top-level without), owned by the tree; it shows once the caller
    // gives it a key (SetNodeKey).
    TreeNode* CreateNode(const char* utf8, TreeNode* parent, bool checkable);
    TreeNode* CreateNode(const CodePoints& text, TreeNode* parent, bool checkable);
    // Attaches a node (a new one, or one that RemoveAllChildren took out).
    void AddNode(TreeNode* node, TreeNode* parent);
    void DetachNode(TreeNode* node);
    // A press or Return on a row with a check box.
    virtual void ToggleRowCheck(TreeNode* node);
    void SetInactive(bool inactive);

    // ---- Box ----
    bool YieldPointerGrab(Box* other) override;
    void SetEnabled(bool enabled) override;
    void AddChild(Box* child) override;
    // Takes every node out (they stay owned, without keys) and clears caret, selection and keys.
    void RemoveAllChildren() override;
    void MeasureChildren() override;

    // ---- NodeOwner ----
    void WidthsChanged(uint64_t rowWidth, uint64_t textWidth) override;
    void TextLengthChanged() override;
    void UpdateToggleColumn() override;
    bool HasExpandableRows() override { return hasExpandableRows != 0; }
    bool IsKnownNode(TreeNode* node) override { return Caret::HasRow(node); }
    bool IsEnabled() override { return Caret::enabled; }

    // ---- Caret manager ----
    int64_t GetWidestTextWidth() override { return static_cast<int64_t>(textWidthColumn); }
    int64_t GetWidestRowWidth() override { return static_cast<int64_t>(rowWidthColumn); }
    bool HasNoOptions() override { return attachedNodes.empty(); }
    // With a check box: the chevron's rows expand unless the press is on the check box, which
    // toggles. The page tree opens the page instead (its menu overrides this).
    void OnRowActivated(WidgetWindow* window) override;
    void OnRowActivatedByKey(WidgetWindow* window) override;
    TreeNode* RowLeftOf(TreeNode* row) override;
    TreeNode* RowAbove(TreeNode* row) override;
    TreeNode* RowBelow(TreeNode* row) override;

    std::vector<TreeNode*> attachedNodes;
    std::vector<TreeNode*> ownedNodes;
    uint64_t rowWidthColumn = 0;
    uint64_t textWidthColumn = 0;
    uint32_t reservedTextLength = 0;
    std::vector<TreeNode*> topNodes;
    uint8_t hasExpandableRows = 0;
    OrderedMultiBox rowContainer;

private:
    bool RecomputeColumns();
};

extern template class TreeBox<int>;
extern template class TreeBox<NavigablePage*>;
