// The page tree: building by level, own-settings rows, lookups and the per-scope row states.
#include <gtest/gtest.h>

#include "gui/controls/param_tree.h"
#include "gui/controls/tree_box.h"
#include "params/numbers_test_support.h"
#include "params/p_structural.h"

using namespace numtest;

namespace {

PSubLevel* page(Model& model, int32_t id, int level, const char* title) {
    return declare<PSubLevel>(model, pool(model), id, level, title, names_of("Page"),
                              labels(title ? title : "Untitled"));
}

struct Tree {
    std::vector<ParamTreeNode*> roots;
    TreeBox box;
    ~Tree() {
        for (ParamTreeNode* r : roots) {
            ParamTreeNode::DeleteChildren(r);
            delete r;
        }
    }
};

void walk(ParamTreeNode* node, std::vector<int32_t>& ids) {
    ids.push_back(node->id);
    for (ParamTreeNode* c : node->children) walk(c, ids);
}

TEST(PageTreeTest, LevelsGiveRootsAndChildrenInDeclarationOrder) {
    Model model;
    page(model, 1, 0, "A");
    page(model, 2, 1, "B");
    page(model, 3, 1, "C");
    page(model, 4, 2, "D");
    page(model, 5, 0, "E");
    Tree tree;
    ParamTreeNode::BuildSubLevelTree(model.GetParSet()->Params(), tree.roots, &tree.box);
    ASSERT_EQ(tree.roots.size(), 2u);
    ParamTreeNode* a = tree.roots[0];
    ASSERT_EQ(a->children.size(), 2u);
    EXPECT_EQ(a->children[0]->id, 2);
    EXPECT_EQ(a->children[1]->id, 3);
    ASSERT_EQ(a->children[1]->children.size(), 1u);
    EXPECT_EQ(a->children[1]->children[0]->id, 4);
    EXPECT_EQ(tree.roots[1]->id, 5);
    EXPECT_EQ(tree.roots[1]->parent, nullptr);

    std::vector<int32_t> ids;
    for (ParamTreeNode* r : tree.roots) walk(r, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));

    // Rows mirror the tree, carry the captions and are bound to the identifiers.
    ASSERT_EQ(tree.box.rows.size(), 5u);
    EXPECT_EQ(tree.box.rowsById.at(4)->parent, tree.box.rowsById.at(3));
    EXPECT_EQ(tree.box.rowsById.at(3)->text, U"C");
    EXPECT_EQ(tree.box.caret.keys.at(tree.box.rowsById.at(2)), 2);
}

TEST(PageTreeTest, LevelBelowEveryOpenLevelStartsANewRoot) {
    Model model;
    page(model, 1, 1, "A");
    page(model, 2, 2, "B");
    page(model, 3, 0, "C");
    Tree tree;
    ParamTreeNode::BuildSubLevelTree(model.GetParSet()->Params(), tree.roots, &tree.box);
    ASSERT_EQ(tree.roots.size(), 2u);
    EXPECT_EQ(tree.roots[1]->id, 3);
}

TEST(PageTreeTest, TitledPageWithTitledChildAndOwnSettingsGetsAnOwnRow) {
    Model model;
    page(model, 10, 0, "Audio");
    make_int(model, 100, 0, 10, 1);  // a saved setting of the page itself
    page(model, 11, 1, "Input");
    make_int(model, 101, 0, 10, 1);
    Tree tree;
    ParamTreeNode::BuildSubLevelTree(model.GetParSet()->Params(), tree.roots, &tree.box);
    ASSERT_EQ(tree.roots.size(), 1u);
    ParamTreeNode* audio = tree.roots[0];
    ASSERT_NE(audio->ownNode, nullptr);
    EXPECT_EQ(audio->children.back(), audio->ownNode);
    EXPECT_EQ(audio->ownNode->id, 10 + 14649);
    EXPECT_EQ(ParamTreeNode::GetParamId(audio->ownNode), 10);
    EXPECT_EQ(audio->ownNode->widget->text, U"Other 'Audio' settings");
    EXPECT_EQ(ParamTreeNode::FindById(audio, 10), audio);
    EXPECT_EQ(ParamTreeNode::FindById(audio, 11), audio->children[0]);
    EXPECT_EQ(ParamTreeNode::FindById(audio, 12), nullptr);

    bool collapsed = false;
    EXPECT_EQ(ParamTreeNode::SelectById(audio, 10, collapsed, true), audio->ownNode->widget);
    EXPECT_EQ(ParamTreeNode::SelectById(audio, 10, collapsed, false), audio->widget);
    EXPECT_FALSE(collapsed);
    EXPECT_EQ(make_contains_text(audio->param, true), "Contains other Audio settings");
}

TEST(PageTreeTest, UntitledChildPagesPassTheirSettingsUpAndStayWithoutOwnRow) {
    Model model;
    page(model, 20, 0, "Output");
    page(model, 21, 1, nullptr);
    make_int(model, 200, 0, 10, 1);
    page(model, 22, 1, "Codec");
    Tree tree;
    ParamTreeNode::BuildSubLevelTree(model.GetParSet()->Params(), tree.roots, &tree.box);
    ParamTreeNode* output = tree.roots[0];
    EXPECT_TRUE(output->holdsSettings);
    ASSERT_NE(output->ownNode, nullptr);  // settings of the untitled child count for the page
}

TEST(PageTreeTest, RowStatesForAScope) {
    Model model;
    PSubLevel* top = page(model, 30, 0, "Top");
    page(model, 31, 1, "Child");
    page(model, 32, 1, nullptr);
    Tree tree;
    ParamTreeNode::BuildSubLevelTree(model.GetParSet()->Params(), tree.roots, &tree.box);
    ParamTreeNode* root = tree.roots[0];
    const std::map<int, int> selection = {{30, 1}, {31, -1}, {32, -1}};
    ParamTreeNode::ForwardEvent(root, 0, 4, 0, &selection);
    TreeNode* child = tree.box.rowsById.at(31);
    TreeNode* untitled = tree.box.rowsById.at(32);
    EXPECT_EQ(root->widget->GetToggleState(), 2);
    EXPECT_EQ(child->GetToggleState(), 3);  // inherits: titled rows show the alternative icon
    EXPECT_TRUE(child->alternativeIcon);
    EXPECT_EQ(untitled->GetToggleState(), 2);
    EXPECT_TRUE(untitled->hiddenByModel);
    EXPECT_FALSE(root->widget->hiddenByModel);
    EXPECT_TRUE(child->enabled);

    // The page is closed to the scope: every row below goes with it.
    top->SetPageFlag(4, false);
    ParamTreeNode::ForwardEvent(root, 0, 4, 0, &selection);
    EXPECT_EQ(root->widget->GetToggleState(), 0);
    EXPECT_TRUE(root->widget->hiddenByModel);
    EXPECT_FALSE(child->enabled);

    ParamTreeNode::CollapseAll(root);
    EXPECT_EQ(child->GetToggleState(), 2);
    EXPECT_FALSE(child->alternativeIcon);
    EXPECT_TRUE(child->enabled);
}

TEST(PageTreeTest, MissingSelectionEntryIsReportedAndInherits) {
    Model model;
    page(model, 40, 0, "Top");
    page(model, 41, 1, "Child");
    Tree tree;
    ParamTreeNode::BuildSubLevelTree(model.GetParSet()->Params(), tree.roots, &tree.box);
    const std::map<int, int> selection = {{40, 1}};
    testing::internal::CaptureStderr();
    ParamTreeNode::UpdateRowStates(tree.roots[0], 0, 5, 0, &selection);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't find sublevel Unknown ID\n");
    EXPECT_EQ(tree.box.rowsById.at(41)->GetToggleState(), 3);
}

}  // namespace
