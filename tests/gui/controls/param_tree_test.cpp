// The page tree: building by level, own-settings rows, lookups and the per-scope row states on
// the real check-box rows; the section tree of the preset pages (selection modes, exclusion,
// own-settings rows).
#include <gtest/gtest.h>

#include "gui/controls/control_rig.h"
#include "gui/controls/param_tree.h"
#include "gui/controls/tree_box.h"
#include "params/numbers_test_support.h"
#include "params/p_structural.h"
#include "params/param_ids.h"

using namespace numtest;
using controltest::utf8_of;

namespace {

struct Styles {
    Styles() {
        sources.metrics = &metrics;
        sources.theme = &theme;
    }
    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources;
};

PSubLevel* page(Model& model, int32_t id, int level, const char* title) {
    return declare<PSubLevel>(model, pool(model), id, level, title, names_of("Page"),
                              labels(title ? title : "Untitled"));
}

struct Tree : Styles {
    std::vector<ParamTreeNode*> roots;
    TreeBox<int> box{&sources, 0, 1, true, false};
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

    // Rows mirror the tree, carry the captions, are bound to the identifiers and checkable
    // (a row without check box would leave its section out of every preset load and save).
    ASSERT_EQ(tree.box.ownedNodes.size(), 5u);
    EXPECT_EQ(tree.box.keyRows.at(4)->parentNode, tree.box.keyRows.at(3));
    EXPECT_EQ(utf8_of(tree.box.keyRows.at(3)->row.text.codepoints), "C");
    EXPECT_EQ(tree.box.rowKeys.at(tree.box.keyRows.at(2)), 2);
    EXPECT_EQ(tree.box.topNodes.size(), 2u);
    for (TreeNode* row : tree.box.ownedNodes) {
        EXPECT_NE(row->checkBox, nullptr);
        EXPECT_FALSE(row->hidden);
    }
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
    EXPECT_EQ(utf8_of(audio->ownNode->widget->row.text.codepoints), "Other 'Audio' settings");
    EXPECT_EQ(tree.box.rowKeys.at(audio->ownNode->widget), 10 + 14649);
    EXPECT_EQ(audio->ownNode->widget->parentNode, audio->widget);
    EXPECT_EQ(ParamTreeNode::FindById(audio, 10), audio);
    EXPECT_EQ(ParamTreeNode::FindById(audio, 11), audio->children[0]);
    EXPECT_EQ(ParamTreeNode::FindById(audio, 12), nullptr);

    bool notFullyChecked = false;
    EXPECT_EQ(ParamTreeNode::SelectById(audio, 10, notFullyChecked, true), audio->ownNode->widget);
    EXPECT_EQ(ParamTreeNode::SelectById(audio, 10, notFullyChecked, false), audio->widget);
    // A new row is unchecked; once the checks are reset it is fully checked.
    EXPECT_TRUE(notFullyChecked);
    ParamTreeNode::CollapseAll(audio);
    ParamTreeNode::SelectById(audio, 10, notFullyChecked, false);
    EXPECT_FALSE(notFullyChecked);
    EXPECT_EQ(ParamTreeNode::SelectById(audio, 99, notFullyChecked, false), nullptr);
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
    TreeNode* child = tree.box.keyRows.at(31);
    TreeNode* untitled = tree.box.keyRows.at(32);
    EXPECT_EQ(root->widget->GetCheckState(), 2);
    EXPECT_EQ(child->GetCheckState(), 3);  // inherits: titled rows show the alternative check
    EXPECT_TRUE(child->checkBox->alternative);
    EXPECT_EQ(untitled->GetCheckState(), 2);
    EXPECT_TRUE(untitled->hiddenByModel);
    EXPECT_FALSE(root->widget->hiddenByModel);
    EXPECT_TRUE(child->IsCheckEnabled());
    EXPECT_TRUE(root->widget->row.IsCollapsed());  // not partial: closed

    // The page is closed to the scope: every row below goes with it.
    top->SetPageFlag(4, false);
    ParamTreeNode::ForwardEvent(root, 0, 4, 0, &selection);
    EXPECT_EQ(root->widget->GetCheckState(), 0);
    EXPECT_TRUE(root->widget->hiddenByModel);
    EXPECT_FALSE(child->IsCheckEnabled());
    EXPECT_EQ(child->GetCheckState(), 0);

    ParamTreeNode::CollapseAll(root);
    EXPECT_EQ(child->GetCheckState(), 2);
    EXPECT_FALSE(child->checkBox->alternative);
    EXPECT_TRUE(child->IsCheckEnabled());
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
    EXPECT_EQ(tree.box.keyRows.at(41)->GetCheckState(), 3);
}

// ---------------------------------------------------------------- the preset pages' section tree

constexpr int kScope = 2;

// Three top sections (global, the first processing section and I/O) and, under the first
// processing section, a titled child section, an untitled child and settings of its own.
struct SectionTree : Styles {
    SectionTree() {
        global = page(model, ID_SUBLEVEL_GLOBAL, 0, "Global");
        top1 = page(model, ID_SUBLEVEL_TOP1, 0, "Processing");
        make_int(model, 100, 0, 10, 1);
        page(model, 501, 1, "Bass");
        page(model, 502, 1, nullptr);
        make_int(model, 101, 0, 10, 1);
        io = page(model, ID_SUBLEVEL_IO, 0, "I/O");
        tree = std::make_unique<PSublevelTreeBox>(&sources, &model, kScope);
    }
    TreeNode* Row(int key) { return tree->keyRows.at(key); }
    Model model;
    PSubLevel* global = nullptr;
    PSubLevel* top1 = nullptr;
    PSubLevel* io = nullptr;
    std::unique_ptr<PSublevelTreeBox> tree;
};

TEST(SectionTreeTest, SelectionModesFollowThePresetContents) {
    SectionTree t;
    ASSERT_EQ(t.tree->topNodes.size(), 3u);
    const std::map<int, int> contents = {{ID_SUBLEVEL_GLOBAL, 1}, {ID_SUBLEVEL_TOP1, 1}, {501, -1},
                                         {502, -1},               {ID_SUBLEVEL_IO, 0}};
    // Mode 5: every top row as the contents left it.
    t.tree->UpdateSelection(contents, 5);
    EXPECT_EQ(t.tree->caretRow, nullptr);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_GLOBAL)->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_TOP1)->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_IO)->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(t.Row(501)->GetCheckState(), CHECK_CHECKED_ALTERNATIVE);  // inherited by a titled section
    EXPECT_TRUE(t.tree->IsSubLevelChecked(ID_SUBLEVEL_GLOBAL));
    EXPECT_FALSE(t.tree->IsSubLevelChecked(ID_SUBLEVEL_IO));
    EXPECT_FALSE(t.tree->IsSubLevelChecked(501));  // not a top section

    // Mode 2: only the first processing section can stay checked.
    t.tree->UpdateSelection(contents, 2);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_GLOBAL)->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_TOP1)->GetCheckState(), CHECK_CHECKED);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_IO)->GetCheckState(), CHECK_UNCHECKED);
    // Another mode: global, I/O and ZIVO go; the rest stays.
    t.tree->UpdateSelection(contents, 0);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_GLOBAL)->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(t.Row(ID_SUBLEVEL_TOP1)->GetCheckState(), CHECK_CHECKED);
}

TEST(SectionTreeTest, ExclusionFollowsTheChecksAndTheScope) {
    SectionTree t;
    for (PSubLevel* p : {t.global, t.top1, t.io}) p->SetPageFlag(kScope, true);
    const std::map<int, int> contents = {{ID_SUBLEVEL_GLOBAL, 1}, {ID_SUBLEVEL_TOP1, 1}, {501, -1},
                                         {502, -1},               {ID_SUBLEVEL_IO, 1}};
    t.tree->UpdateSelection(contents, 5);
    // A checked section of the scope is covered, its titled child too.
    EXPECT_FALSE(t.tree->IsSubLevelExcluded(ID_SUBLEVEL_TOP1, false));
    EXPECT_FALSE(t.tree->IsSubLevelExcluded(501, false));
    EXPECT_FALSE(t.tree->IsSubLevelExcluded(ID_SUBLEVEL_TOP1, true));  // its own settings' row
    EXPECT_FALSE(t.tree->IsSubLevelExcluded(9999, false));             // unknown: not excluded
    // Unchecked by the user: out.
    t.Row(ID_SUBLEVEL_IO)->ToggleChecked(false);
    EXPECT_TRUE(t.tree->IsSubLevelExcluded(ID_SUBLEVEL_IO, false));
    // A section whose top is closed to the scope is out, checked or not.
    t.top1->SetPageFlag(kScope, false);
    EXPECT_TRUE(t.tree->IsSubLevelExcluded(501, false));
    t.top1->SetPageFlag(kScope, true);
    // An unchecked child makes its section partial, which is out; the section's own settings
    // (their row still checked) stay in.
    t.Row(501)->ToggleChecked(false);
    ASSERT_EQ(t.Row(ID_SUBLEVEL_TOP1)->GetCheckState(), CHECK_PARTIAL);
    EXPECT_TRUE(t.tree->IsSubLevelExcluded(501, false));
    EXPECT_TRUE(t.tree->IsSubLevelExcluded(ID_SUBLEVEL_TOP1, false));
    EXPECT_FALSE(t.tree->IsSubLevelExcluded(ID_SUBLEVEL_TOP1, true));
}

TEST(SectionTreeTest, OwnSettingsRowPassesItsStateToTheUntitledSiblings) {
    SectionTree t;
    t.top1->SetPageFlag(kScope, true);
    const std::map<int, int> contents = {{ID_SUBLEVEL_TOP1, 1}, {501, -1}, {502, -1}};
    t.tree->UpdateSelection(contents, 5);
    ParamTreeNode* top1 = t.tree->topNodes[1];
    ASSERT_NE(top1->ownNode, nullptr);
    TreeNode* own = top1->ownNode->widget;
    TreeNode* bass = t.Row(501);
    TreeNode* untitled = t.Row(502);
    ASSERT_NE(own->GetCheckState(), CHECK_UNCHECKED);
    ASSERT_NE(untitled->GetCheckState(), CHECK_UNCHECKED);
    const int bassBefore = bass->GetCheckState();
    t.tree->ToggleRowCheck(own);
    EXPECT_EQ(own->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(untitled->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_EQ(bass->GetCheckState(), bassBefore);  // a titled section keeps its own check
    EXPECT_EQ(t.Row(ID_SUBLEVEL_TOP1)->GetCheckState(), CHECK_PARTIAL);
    EXPECT_TRUE(t.tree->IsSubLevelExcluded(ID_SUBLEVEL_TOP1, true));
    EXPECT_FALSE(t.tree->IsSubLevelExcluded(501, false));
    t.tree->ToggleRowCheck(own);
    EXPECT_NE(own->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_NE(untitled->GetCheckState(), CHECK_UNCHECKED);
    EXPECT_NE(t.Row(ID_SUBLEVEL_TOP1)->GetCheckState(), CHECK_PARTIAL);
    // A key of an own-settings row that no section owns changes nothing.
    TreeNode* stray = t.tree->CreateNode("Stray", nullptr, true);
    t.tree->SetNodeKey(stray, 777 + ParamTreeNode::kOwnRowOffset);
    t.tree->ToggleRowCheck(stray);
    EXPECT_EQ(stray->GetCheckState(), CHECK_UNCHECKED);
}

}  // namespace
