// Trees: check states passing down and up, group headings that follow their children, the
// chevron column, emptying and refilling, keyboard walking, presses on the check box and beside
// it, and the cost of one check change in a large tree.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/tree_box.h"
#include "gui/widgets/colour_style.h"

using namespace controltest;

namespace {

Point centre_of(const Box* b) {
    return Point{(b->outerRect.left + b->outerRect.right) / 2, (b->outerRect.top + b->outerRect.bottom) / 2};
}

struct TreeRig : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        CaretManager<TreeNode, int>::anchorPoint = kNoPoint;
        tree = std::make_unique<TreeBox<int>>(&sources, 1, 0, true, false);
    }
    void TearDown() override {
        window.ReleasePointerGrab();
        window.SetCursorBox(nullptr);
        if (tree && tree->parent) root.RemoveChild(tree.get());
        tree.reset();
        ControlRig::TearDown();
    }
    TreeNode* Node(const char* text, TreeNode* parent, int key, bool checkable = true) {
        TreeNode* n = tree->CreateNode(text, parent, checkable);
        if (key >= 0) {
            tree->SetRowForKey(n, key);
            tree->SetNodeKey(n, key);
        }
        return n;
    }
    void Show(Point size = Point{300, 400}) {
        root.AddChild(tree.get());
        Open(size);
    }
    bool MoveOnto(const Box* box) {
        window.pointerPosition = centre_of(box);
        return window.DispatchMessage(MSG_POINTER_MOVE);
    }
    std::unique_ptr<TreeBox<int>> tree;
};

// A parent with three checkable children, all unchecked.
struct FamilyRig : TreeRig {
    void SetUp() override {
        TreeRig::SetUp();
        parent = Node("Parent", nullptr, 1);
        for (int i = 0; i < 3; ++i) child[i] = Node("Child", parent, 10 + i);
    }
    TreeNode* parent = nullptr;
    TreeNode* child[3] = {};
};

TEST_F(FamilyRig, CheckingPassesDownToEnabledChildrenOnly) {
    child[1]->SetEnabled(false);
    parent->ToggleChecked(false);
    EXPECT_EQ(parent->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(child[0]->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(child[1]->GetCheckState(), CHECK_UNCHECKED);  // its box is not enabled
    EXPECT_EQ(child[2]->GetCheckState(), CHECK_CHECKED);
    // The node itself is not evaluated from its children: it stays checked.
    EXPECT_EQ(parent->GetCheckState(), CHECK_CHECKED);
    // A disabled box does not toggle unless forced.
    child[1]->ToggleChecked(false);
    EXPECT_EQ(child[1]->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_FALSE(child[1]->IsCheckEnabled());
    child[1]->ToggleChecked(true);
    EXPECT_EQ(child[1]->GetCheckState(), CHECK_CHECKED);
    // A disabled tree passes nothing down.
    tree->SetEnabled(false);
    parent->ToggleChecked(true);
    EXPECT_EQ(parent->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(child[0]->GetCheckState(), CHECK_CHECKED);
}

TEST_F(FamilyRig, ParentShowsTheStateOfItsChildren) {
    struct Case {
        std::vector<int> checkedChildren;
        int32_t parentState;
    };
    const Case cases[] = {{{}, CHECK_UNCHECKED}, {{0}, CHECK_PARTIAL}, {{0, 2}, CHECK_PARTIAL}, {{0, 1, 2}, CHECK_CHECKED}};
    for (const Case& c : cases) {
        for (TreeNode* n : child) n->SetCheckState(CHECK_UNCHECKED);
        for (int i : c.checkedChildren) child[i]->ToggleChecked(false);
        EXPECT_EQ(parent->GetCheckState(), c.parentState) << c.checkedChildren.size();
    }
    // Unchecking the last checked child of a checked parent unchecks it.
    for (TreeNode* n : child) n->SetCheckState(CHECK_UNCHECKED);
    child[0]->ToggleChecked(false);
    child[0]->ToggleChecked(false);
    EXPECT_EQ(parent->GetCheckState(), CHECK_UNCHECKED);
    // A hidden-by-model unchecked child does not count: two checked and a hidden one is checked.
    tree->Forget(child[2]);
    ASSERT_TRUE(child[2]->hiddenByModel);
    child[0]->ToggleChecked(false);
    child[1]->ToggleChecked(false);
    EXPECT_EQ(child[2]->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(parent->GetCheckState(), CHECK_CHECKED);
    // The alternative look of a parent shows in its evaluated state.
    parent->SetAlternativeCheck(true);
    child[1]->ToggleChecked(false);
    child[1]->ToggleChecked(false);
    EXPECT_EQ(parent->GetCheckState(), CHECK_CHECKED_ALTERNATIVE);
}

TEST_F(FamilyRig, PartialNodesToggleToCheckedAndSetCheckStateOneLeavesTheChildren) {
    child[0]->ToggleChecked(false);
    ASSERT_EQ(parent->GetCheckState(), CHECK_PARTIAL);
    child[2]->SetAlternativeCheck(true);
    parent->ToggleChecked(false);
    EXPECT_EQ(parent->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(child[1]->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(child[2]->GetCheckState(), CHECK_CHECKED_ALTERNATIVE);
    // With its own alternative flag a partial node goes to 3.
    child[0]->ToggleChecked(false);
    ASSERT_EQ(parent->GetCheckState(), CHECK_PARTIAL);
    parent->SetAlternativeCheck(true);
    parent->ToggleChecked(false);
    EXPECT_EQ(parent->GetCheckState(), CHECK_CHECKED_ALTERNATIVE);
    // Checked goes to unchecked, and the children follow.
    parent->ToggleChecked(false);
    EXPECT_EQ(parent->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(child[0]->GetCheckState(), CHECK_UNCHECKED);

    parent->SetCheckState(CHECK_PARTIAL);
    EXPECT_EQ(parent->GetCheckState(), CHECK_PARTIAL);
    for (TreeNode* n : child) EXPECT_EQ(n->GetCheckState(), CHECK_UNCHECKED);
    parent->SetCheckState(CHECK_CHECKED);
    for (TreeNode* n : child) EXPECT_NE(n->GetCheckState(), CHECK_UNCHECKED);
}

TEST_F(TreeRig, GroupHeadingFollowsItsChildAndTheChevronColumnFollowsTheTopRows) {
    TreeNode* plain = Node("Plain", nullptr, 1, false);
    EXPECT_FALSE(plain->hidden);
    EXPECT_TRUE(plain->row.indentation.hiddenByCode);  // no row can expand: no indentation at all
    TreeNode* heading = Node("Heading", nullptr, -1, false);
    EXPECT_TRUE(heading->hidden);  // no key, no shown child
    TreeNode* item = Node("Item", heading, 2, false);
    EXPECT_FALSE(heading->hidden);
    EXPECT_TRUE(heading->row.IsToggleShown());
    EXPECT_EQ(item->row.depth, 1);
    EXPECT_EQ(item->parentNode, heading);
    // One expandable top row indents every top row by the chevron column.
    EXPECT_TRUE(tree->HasExpandableRows());
    EXPECT_FALSE(plain->row.indentation.hiddenByCode);
    EXPECT_FALSE(item->row.indentation.hiddenByCode);
    const int64_t w = item->row.chevron.iconA.content->size.x;
    const int64_t s = item->row.sizeStyle->spacingX;
    EXPECT_EQ(plain->row.indentationStyle.minWidth, w);
    EXPECT_EQ(item->row.indentationStyle.minWidth, w + (w + s));

    tree->Forget(item);
    EXPECT_TRUE(item->hidden);
    EXPECT_TRUE(heading->hidden);
    EXPECT_FALSE(tree->HasExpandableRows());
    EXPECT_TRUE(plain->row.indentation.hiddenByCode);
}

TEST_F(FamilyRig, RemoveAllChildrenKeepsTheNodesAndAddNodeBringsThemBack) {
    Show();
    parent->SetCollapsed(false);
    tree->SetCaretRow(child[1], true, false);
    const size_t owned = tree->ownedNodes.size();
    tree->RemoveAllChildren();
    EXPECT_EQ(tree->caretRow, nullptr);
    EXPECT_TRUE(tree->attachedNodes.empty());
    EXPECT_TRUE(tree->topNodes.empty());
    EXPECT_TRUE(tree->rows.empty());
    EXPECT_TRUE(tree->HasNoOptions());
    EXPECT_EQ(tree->ownedNodes.size(), owned);
    EXPECT_EQ(child[0]->parentNode, nullptr);
    EXPECT_EQ(parent->parent, nullptr);
    EXPECT_TRUE(parent->hidden);  // no key any more
    tree->AddNode(parent, nullptr);
    tree->AddNode(child[0], parent);
    EXPECT_TRUE(parent->hidden);
    tree->SetNodeKey(parent, 1);
    tree->SetNodeKey(child[0], 10);
    EXPECT_FALSE(parent->hidden);
    EXPECT_EQ(child[0]->parentNode, parent);
    EXPECT_EQ(parent->ChildCount(), 1u);
    Paint();
}

// Two top rows A (children a1, a2) and B (child b1), a third top row C without children.
struct WalkRig : TreeRig {
    void SetUp() override {
        TreeRig::SetUp();
        a = Node("A", nullptr, 1);
        a1 = Node("a1", a, 11);
        a2 = Node("a2", a, 12);
        b = Node("B", nullptr, 2);
        b1 = Node("b1", b, 21);
        c = Node("C", nullptr, 3);
        Show();
        ASSERT_TRUE(window.GrabPointer(tree.get()));
    }
    TreeNode* Key(int message) {
        window.DispatchMessage(message);
        return tree->caretRow;
    }
    TreeNode *a, *a1, *a2, *b, *b1, *c;
};

TEST_F(WalkRig, ArrowKeys) {
    EXPECT_EQ(Key(MSG_KEY_DOWN), a);  // the first key shows the caret on the first row
    EXPECT_TRUE(a->row.IsCollapsed());
    EXPECT_EQ(Key(MSG_KEY_DOWN), b);  // collapsed rows are passed by
    // Right on a collapsed expandable row expands it and stays.
    EXPECT_EQ(Key(MSG_KEY_RIGHT), b);
    EXPECT_FALSE(b->row.IsCollapsed());
    EXPECT_EQ(Key(MSG_KEY_DOWN), b1);
    EXPECT_EQ(Key(MSG_KEY_DOWN), c);
    EXPECT_EQ(Key(MSG_KEY_DOWN), c);  // the last row stays
    EXPECT_EQ(Key(MSG_KEY_UP), b1);   // into the expanded row above
    EXPECT_EQ(Key(MSG_KEY_UP), b);    // up from the first child: its parent
    EXPECT_EQ(Key(MSG_KEY_LEFT), b);  // Left collapses an expanded row
    EXPECT_TRUE(b->row.IsCollapsed());
    EXPECT_EQ(Key(MSG_KEY_LEFT), a);  // Left on a collapsed top row: the row above
    EXPECT_EQ(Key(MSG_KEY_RIGHT), a);
    EXPECT_EQ(Key(MSG_KEY_DOWN), a1);
    EXPECT_EQ(Key(MSG_KEY_DOWN), a2);
    EXPECT_EQ(Key(MSG_KEY_LEFT), a);  // Left on a child: its parent
    EXPECT_EQ(Key(MSG_KEY_UP), a);    // the first row stays
    // A caret moved onto a row inside a collapsed parent opens the parent.
    a->SetCollapsed(true);
    tree->SetCaretRow(a2, true, false);
    EXPECT_FALSE(a->row.IsCollapsed());
    // Up from below a collapsed row lands on that row.
    b->SetCollapsed(true);
    tree->SetCaretRow(c, true, false);
    EXPECT_EQ(Key(MSG_KEY_UP), b);
    EXPECT_EQ(Key(MSG_KEY_UP), a2);  // the last visible child of the expanded row above
}

TEST_F(WalkRig, PressOnTheCheckBoxTogglesElsewhereExpands) {
    Paint();
    ASSERT_TRUE(a->row.IsCollapsed());
    // Beside the check box (on the text): the row expands, no check.
    EXPECT_TRUE(MoveOnto(&a->row.text));
    ASSERT_EQ(tree->caretRow, a);
    EXPECT_TRUE(Press());
    EXPECT_FALSE(a->row.IsCollapsed());
    EXPECT_EQ(a->GetCheckState(), CHECK_UNCHECKED);
    Paint();
    // On the check box: it toggles and the row stays open.
    EXPECT_TRUE(MoveOnto(a->checkBox));
    EXPECT_TRUE(Press());
    EXPECT_EQ(a->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(a1->GetCheckState(), CHECK_CHECKED);
    EXPECT_FALSE(a->row.IsCollapsed());
    // Return toggles the check box of the caret row.
    EXPECT_TRUE(window.DispatchMessage(MSG_RETURN));
    EXPECT_EQ(a->GetCheckState(), CHECK_UNCHECKED);
    // A row without children toggles wherever it is pressed.
    Paint();
    EXPECT_TRUE(MoveOnto(&c->row.text));
    EXPECT_TRUE(Press());
    EXPECT_EQ(c->GetCheckState(), CHECK_CHECKED);
}

TEST_F(TreeRig, OneCheckChangeInALargeTreeVisitsOnlyItsPath) {
    // 10 top rows of 10 groups of 10 leaves: 1110 rows.
    std::vector<TreeNode*> tops, groups, leaves;
    int key = 0;
    for (int t = 0; t < 10; ++t) {
        tops.push_back(Node("T", nullptr, key++));
        for (int g = 0; g < 10; ++g) {
            groups.push_back(Node("G", tops.back(), key++));
            for (int l = 0; l < 10; ++l) leaves.push_back(Node("L", groups.back(), key++));
        }
    }
    // A leaf: its group and its top row are evaluated, nothing else.
    tree->checkVisits = 0;
    leaves[555]->ToggleChecked(false);
    EXPECT_EQ(groups[55]->GetCheckState(), CHECK_PARTIAL);
    EXPECT_EQ(tops[5]->GetCheckState(), CHECK_PARTIAL);
    EXPECT_EQ(tree->checkVisits, 2u);
    // A group: its ten leaves passed down (one already checked, still looked at); the top row
    // stays partial, so the walk up ends there.
    tree->checkVisits = 0;
    groups[55]->ToggleChecked(false);
    EXPECT_EQ(tree->checkVisits, 10u + 1u);
    // A leaf whose group stays partial: the group alone, on and off.
    groups[55]->ToggleChecked(false);
    leaves[550]->ToggleChecked(false);
    ASSERT_EQ(groups[55]->GetCheckState(), CHECK_PARTIAL);
    tree->checkVisits = 0;
    leaves[554]->ToggleChecked(false);
    leaves[554]->ToggleChecked(false);
    EXPECT_EQ(tree->checkVisits, 2u);
}

TEST_F(TreeRig, DestroyedWhileShownLeavesNoRowInTheWindow) {
    TreeNode* p = Node("P", nullptr, 1);
    Node("c", p, 2);
    Show();
    p->SetCollapsed(false);
    Paint();
    root.RemoveChild(tree.get());
    tree.reset();
    Paint();
    EXPECT_TRUE(root.children.empty());
}

}  // namespace
