#pragma once
// The tree box of the window and its rows, as far as the parameter model uses them: rows are
// created under a parent row, carry a text, a toggle state (0 collapsed, 1 a state without
// expanding, 2 expanded, 3 expanded with the alternative icon), an icon choice, a check mark
// and an enabled state, and are bound to an int key by the caret manager. This build records
// every operation, so that the model's tree code can be checked without a window.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/widgets/box.h"

class TreeBox;

class TreeNode : public Box {
public:
    TreeNode(TreeBox* box, std::u32string text, TreeNode* parent);

    void SetToggleState(int state);
    int GetToggleState() const { return toggleState; }
    // A row has a toggle once it has child rows.
    bool HasToggle() const { return !children.empty(); }
    void SetAlternativeIcon(bool flag);
    // Switches between collapsed (0) and expanded (2); the flag is passed through.
    void ToggleExpanded(bool flag);
    // A row can expand while it is enabled.
    bool CanExpand() const { return enabled; }
    void SetChecked(bool flag);
    void SetEnabled(bool flag) override;

    TreeBox* const box;
    const std::u32string text;
    TreeNode* const parent;
    std::vector<TreeNode*> children;
    int toggleState = 2;
    bool alternativeIcon = false;
    bool checked = false;
    bool enabled = true;
};

// The row keys of the tree (the caret itself comes with the real tree box); named apart from
// the toolkit's CaretManager template.
class TreeCaretKeys {
public:
    template <class K>
    void SetNodeKey(TreeNode* row, K key) {
        keys[row] = static_cast<int>(key);
    }
    std::map<TreeNode*, int> keys;
};

class TreeBox {
public:
    template <class K>
    TreeNode* CreateNode(const std::u32string& text, TreeNode* parent, bool flag) {
        (void)flag;
        rows.push_back(std::make_unique<TreeNode>(this, text, parent));
        TreeNode* row = rows.back().get();
        if (parent) parent->children.push_back(row);
        return row;
    }

    // Every row in creation order.
    std::vector<std::unique_ptr<TreeNode>> rows;
    // Identifier of a page to its row.
    std::map<int, TreeNode*> rowsById;
    TreeCaretKeys caret;
};
