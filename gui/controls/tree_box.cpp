#include "gui/controls/tree_box.h"

#include <utility>

TreeNode::TreeNode(TreeBox* box_, std::u32string text_, TreeNode* parent_)
    : box(box_), text(std::move(text_)), parent(parent_) {}

void TreeNode::SetToggleState(int state) { toggleState = state; }
void TreeNode::SetAlternativeIcon(bool flag) { alternativeIcon = flag; }
void TreeNode::ToggleExpanded(bool) { toggleState = toggleState == 0 ? 2 : 0; }
void TreeNode::SetChecked(bool flag) { checked = flag; }
void TreeNode::SetEnabled(bool flag) { enabled = flag; }
