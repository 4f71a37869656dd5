// Enumeration trees on real parameters: groups by level, headings that follow their options,
// rows reused by a rebuild, a pick that sets the value, executes and closes, a disabled tree, the
// value texts, and a controller that holds no enumeration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/drop_down_box.h"
#include "gui/controls/param_enum_tree.h"
#include "gui/pages/widget_options.h"
#include "params/numbers_test_support.h"
#include "params/p_enum.h"

using namespace controltest;
using namespace numtest;

namespace {

Point centre_of(const Box* b) {
    return Point{(b->outerRect.left + b->outerRect.right) / 2, (b->outerRect.top + b->outerRect.bottom) / 2};
}

// The drop-down box as its tree sees it.
class FakeDropDown : public OrderedMultiBox {
public:
    explicit FakeDropDown(VisualSources* s)
        : OrderedMultiBox(0),
          sources(s),
          valueText(s, 2, {}, TEXT_ELIDE, true, 0, 23),
          headerValueText(s, 2, {}, TEXT_ELIDE, true, 0, 23) {}
    TextBox* GetValueText() { return &valueText; }
    TextBox* GetHeaderValueText() { return &headerValueText; }
    void SetInactive(bool i, bool c) {
        inactive = i;
        captionInactive = c;
    }
    void SetOpen(bool want) { open = want; }
    void SetEnabled(bool e) override { enabledLook = e; }

    VisualSources* sources;
    int16_t styleVariant = 0;
    bool listActivateWithoutGrab = true;
    TextBox valueText;
    TextBox headerValueText;
    bool inactive = false;
    bool captionInactive = false;
    bool open = true;
    bool enabledLook = true;
};

// An enumeration that counts its executions.
class CountingEnum : public PEnum {
public:
    using PEnum::PEnum;
    bool Execute(int) override {
        ++executed;
        return true;
    }
    void AfterExecute() override { ++afterExecuted; }
    int executed = 0;
    int afterExecuted = 0;
};

using Tree = PEnumTreeBox<FakeDropDown>;

struct EnumTreeRig : PointerRig {
    void SetUp() override {
        ControlRig::SetUp();
        CaretManager<TreeNode, int>::anchorPoint = kNoPoint;
    }
    CountingEnum* MakeEnum(int32_t id, const EnumOption* options, int count, int32_t value) {
        return declare<CountingEnum>(model, pool(model), id, TYPE_ENUM, options, false, count, 1, value, key_of(),
                                     names_of("Section"), names_of("Mode"), labels("Mode|%s"), true);
    }
    std::string Text(TreeNode* n) { return utf8_of(n->row.text.codepoints); }
    Model model;
    FakeDropDown box{Ready()};
};

// 'A' (level 1), 'a1', 'a2', 'B' (level 1), 'b1', then 'c' back at the top.
const EnumOption kGrouped[] = {EnumOptionEx(1, "A", "A", 1, false, 0), EnumOptionEx(2, "a1", "a1", 0, true, 0),
                               EnumOptionEx(3, "a2", "a2", 0, true, 0), EnumOptionEx(4, "B", "B", 1, false, 0),
                               EnumOptionEx(5, "b1", "b1", 0, true, 0), EnumOptionEx(6, "c", "c", -1, true, 0)};

TEST_F(EnumTreeRig, LevelsGiveGroupsAndATopRow) {
    CountingEnum* e = MakeEnum(951, kGrouped, 6, 2);
    Tree tree(e, &box, nullptr);
    ASSERT_EQ(tree.topNodes.size(), 3u);
    TreeNode* a = tree.topNodes[0];
    TreeNode* b = tree.topNodes[1];
    TreeNode* c = tree.topNodes[2];
    EXPECT_EQ(Text(a), "A");
    EXPECT_EQ(Text(b), "B");
    EXPECT_EQ(Text(c), "c");
    ASSERT_EQ(a->ChildCount(), 2u);
    EXPECT_EQ(Text(a->Child(0)), "a1");
    EXPECT_EQ(Text(a->Child(1)), "a2");
    ASSERT_EQ(b->ChildCount(), 1u);
    EXPECT_EQ(c->ChildCount(), 0u);
    // Headings have no key but show for their options; no row has a check box.
    EXPECT_FALSE(tree.HasRow(a));
    EXPECT_FALSE(a->hidden);
    EXPECT_FALSE(b->hidden);
    for (TreeNode* n : tree.attachedNodes) EXPECT_EQ(n->checkBox, nullptr);
    // A plain enumeration marks the row of its value and shows the value text.
    EXPECT_TRUE(tree.markSelection);
    EXPECT_EQ(tree.caretRow, a->Child(0));
    EXPECT_EQ(utf8_of(box.valueText.codepoints), "a1");
    EXPECT_EQ(utf8_of(box.headerValueText.codepoints), "a1");

    // A group whose options all go hides with them.
    tree.Forget(b->Child(0));
    EXPECT_TRUE(b->hidden);
    EXPECT_FALSE(a->hidden);
}

TEST_F(EnumTreeRig, RebuildWithTheSameValuesReusesTheRows) {
    std::vector<EnumOption> options(std::begin(kGrouped), std::end(kGrouped));
    CountingEnum* e = MakeEnum(952, options.data(), 6, 2);
    Tree tree(e, &box, nullptr);
    const std::vector<TreeNode*> before = tree.attachedNodes;
    const size_t owned = tree.ownedNodes.size();
    options[2].caption = "a2 renamed";
    tree.UpdateOptions();
    EXPECT_EQ(tree.attachedNodes, before);
    EXPECT_EQ(tree.ownedNodes.size(), owned);
    EXPECT_EQ(Text(tree.keyRows.at(3)), "a2 renamed");
    EXPECT_FALSE(tree.keyRows.at(3)->hidden);
    EXPECT_EQ(tree.keyRows.at(3)->parentNode, tree.topNodes[0]);
}

TEST_F(EnumTreeRig, APickSetsTheValueExecutesAndCloses) {
    CountingEnum* e = MakeEnum(953, kGrouped, 6, 2);
    Tree tree(e, &box, nullptr);
    root.AddChild(&tree);
    Open(Point{200, 300});
    TreeNode* c = tree.keyRows.at(6);
    window.pointerPosition = centre_of(&c->row);
    window.DispatchMessage(MSG_POINTER_MOVE);
    ASSERT_EQ(tree.caretRow, c);
    EXPECT_TRUE(Press());
    EXPECT_EQ(e->value.load(), 6);
    EXPECT_EQ(e->executed, 1);
    EXPECT_FALSE(box.open);
    // The value's refresh shows its text in both value texts.
    tree.UpdateValue();
    EXPECT_EQ(utf8_of(box.valueText.codepoints), "c");
    EXPECT_EQ(utf8_of(box.headerValueText.codepoints), "c");
    tree.OnListOpen();
    EXPECT_EQ(e->afterExecuted, 1);

    // Disabled: nothing is set, nothing runs, the drop-down stays open.
    box.open = true;
    tree.SetEnabled(false);
    EXPECT_FALSE(box.enabledLook);
    TreeNode* a1 = tree.keyRows.at(2);
    tree.SetCaretRow(a1, true, false);
    Paint();
    window.pointerPosition = centre_of(&a1->row);
    Press();
    EXPECT_EQ(e->value.load(), 6);
    EXPECT_EQ(e->executed, 1);
    EXPECT_TRUE(box.open);
    root.RemoveChild(&tree);
}

TEST_F(EnumTreeRig, AControllerWithoutEnumerationDoesNothing) {
    PInt* notAnEnum = make_int(model, 954, 0, 10, 3);
    Tree tree(notAnEnum, &box, nullptr);
    EXPECT_TRUE(tree.attachedNodes.empty());
    EXPECT_TRUE(tree.HasNoOptions());
    tree.UpdateValue();
    tree.UpdateOptions();
    tree.OnListOpen();
    tree.OnRowActivated(&window);
    EXPECT_FALSE(tree.hasSelection);
    EXPECT_TRUE(box.open);
    EXPECT_TRUE(box.valueText.codepoints.empty());
    EXPECT_EQ(notAnEnum->value.load(), 3);
}

// The tree form of the drop-down box, in a window with a layer for its floater.
struct TreeDropRig : EnumTreeRig {
    void SetUp() override {
        EnumTreeRig::SetUp();
        layers.SetColourStyle(&background);
        layers.AddChildAndSelect(&root, true);
        window.SetRoot(&layers);
        options.popupHost = &layers;
        root.SetAlignment(DISTRIBUTE_FROM_FIRST);
    }
    FloatingRoot layers;
    WidgetPlacement options;
};

TEST_F(TreeDropRig, APickInTheOpenDropDownSetsExecutesAndClosesIt) {
    CountingEnum* e = MakeEnum(955, kGrouped, 6, 2);
    DropDownBox<TreeNode> box(&sources, e, true, options);
    box.SetStretch(0, 0);
    root.AddChild(&box);
    Open(Point{300, 400});
    auto* tree = static_cast<Tree*>(static_cast<TreeBox<int>*>(box.caret));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(box.paramControl, &tree->controller);
    EXPECT_EQ(utf8_of(box.valueText.codepoints), "a1");
    window.pointerPosition = centre_of(&box);
    window.DispatchMessage(MSG_POINTER_MOVE);
    Press();
    Paint();
    ASSERT_TRUE(box.IsOpen());
    EXPECT_EQ(e->afterExecuted, 1);  // opening lets the parameter refresh what it offers
    TreeNode* b1 = tree->keyRows.at(5);
    tree->topNodes[1]->SetCollapsed(false);
    Paint();
    ASSERT_FALSE(b1->row.effectivelyHidden);
    window.pointerPosition = centre_of(&b1->row);
    window.DispatchMessage(MSG_POINTER_MOVE);
    ASSERT_EQ(tree->caretRow, b1);
    Press();
    EXPECT_EQ(e->value.load(), 5);
    EXPECT_EQ(e->executed, 1);
    EXPECT_FALSE(box.IsOpen());
    Paint();
    root.RemoveChild(&box);
}

}  // namespace
