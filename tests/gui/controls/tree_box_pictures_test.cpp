// A tree with partial checks as drawn: an expanded group with one checked and one unchecked
// child (so it shows partial), a collapsed group and a checked row without children, painted
// into the memory draw buffer and written as PNG. The test first places every chevron and check
// box by the row rules (indentation of one chevron width plus one chevron width and spacing per
// level, the chevron at the end of its indentation, the check box after it), then paints a
// reference from the faces of the laid-out boxes; glyphs are masked.
#include <gtest/gtest.h>

#include <memory>

#include "gui/controls/control_rig.h"
#include "gui/controls/tree_box.h"
#include "gui/picture_reference.h"

using namespace controltest;

namespace {

constexpr uint32_t kWindow = 0xFF3A5F7D;

struct TreePictures : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        background.SetBackgroundColour(kWindow);
        tree = std::make_unique<TreeBox<int>>(&sources, 0, 1, true, false);
    }
    void TearDown() override {
        if (tree->parent) root.RemoveChild(tree.get());
        tree.reset();
        ControlRig::TearDown();
    }
    TreeNode* Node(const char* text, TreeNode* parent, int key) {
        TreeNode* n = tree->CreateNode(text, parent, true);
        tree->SetRowForKey(n, key);
        tree->SetNodeKey(n, key);
        return n;
    }
    // Faces of the box and its shown descendants, parents first; glyph rectangles masked.
    void Paint(picref::Reference& ref, Box& b, uint32_t under) {
        if (b.effectivelyHidden) return;
        const uint32_t face = ref.Face(b, b.stateBits, under);
        if (auto* t = dynamic_cast<TextBox*>(&b)) ref.MaskContent(*t);
        if (auto* i = dynamic_cast<IconBox*>(&b)) ref.MaskContent(*i);
        for (Box* c : b.children) Paint(ref, *c, face);
    }
    std::unique_ptr<TreeBox<int>> tree;
};

TEST_F(TreePictures, PartialChecksChevronsAndCheckBoxes) {
    TreeNode* a = Node("Processing", nullptr, 1);
    TreeNode* a1 = Node("Bass", a, 11);
    TreeNode* a2 = Node("Highs", a, 12);
    TreeNode* b = Node("Input", nullptr, 2);
    Node("Levels", b, 21);
    TreeNode* c = Node("Output", nullptr, 3);
    a1->ToggleChecked(false);
    c->ToggleChecked(false);
    a->SetCollapsed(false);
    root.AddChild(tree.get());
    Open(Point{260, 200});

    ASSERT_EQ(a->GetCheckState(), CHECK_PARTIAL);
    ASSERT_EQ(a2->GetCheckState(), CHECK_UNCHECKED);
    ASSERT_EQ(b->GetCheckState(), CHECK_UNCHECKED);
    ASSERT_EQ(c->GetCheckState(), CHECK_CHECKED);
    ASSERT_FALSE(a->row.IsCollapsed());
    ASSERT_TRUE(b->row.IsCollapsed());

    const int64_t w = a->row.chevron.iconA.content->size.x;
    for (TreeNode* n : {a, a1, a2, b, c}) {
        SCOPED_TRACE(utf8_of(n->row.text.codepoints));
        const Root& r = n->row;
        ASSERT_FALSE(r.effectivelyHidden);
        const int64_t s = r.sizeStyle->spacingX;
        const int64_t contentLeft = r.position.x + r.GetInsets().left;
        // The indentation column: every row reserves it, one chevron width plus a step per level.
        ASSERT_FALSE(r.indentation.hiddenByCode);
        EXPECT_EQ(r.indentation.position.x, contentLeft);
        EXPECT_EQ(r.indentation.size.x, w + r.depth * (w + s));
        // The chevron (on rows with children) at the end of the indentation, centred across.
        EXPECT_EQ(r.IsToggleShown(), n == a || n == b);
        if (r.IsToggleShown()) {
            EXPECT_EQ(r.chevron.position.x + r.chevron.size.x, r.indentation.position.x + r.indentation.size.x);
            EXPECT_EQ(r.chevron.icons[static_cast<size_t>(r.chevron.shownIndex)], n == a ? &r.chevron.iconA
                                                                                           : &r.chevron.iconB);
        }
        // The check box right after the indentation, the text after the check box; the shown
        // icon is the node's check state.
        ASSERT_NE(n->checkBox, nullptr);
        EXPECT_EQ(n->checkBox->position.x, r.indentation.position.x + r.indentation.size.x + s);
        EXPECT_EQ(r.text.position.x, n->checkBox->position.x + n->checkBox->size.x + s);
        EXPECT_EQ(n->checkBox->shownIndex, n->GetCheckState());
    }
    // Rows stack in display order: a's children right below it, b's child hidden.
    EXPECT_LT(a->row.position.y, a1->row.position.y);
    EXPECT_LT(a1->row.position.y, a2->row.position.y);
    EXPECT_LT(a2->row.position.y, b->row.position.y);
    EXPECT_LT(b->row.position.y, c->row.position.y);
    EXPECT_TRUE(b->childBox->effectivelyHidden);

    picref::Reference ref(buffer.width, buffer.height, kWindow);
    Paint(ref, root, kWindow);
    EXPECT_TRUE(ref.Compare("tree_partial_checks", buffer));
}

}  // namespace
