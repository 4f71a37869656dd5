#pragma once
// The tree of settings pages: one ParamTreeNode per sub-level, built over the registry's list
// in declaration order (a sub-level belongs below the nearest earlier sub-level of a smaller
// level). A titled page with titled child pages and settings of its own gets one more child
// row, its own-settings row ("Other '<caption>' settings"), whose identifier is the page's +
// kOwnRowOffset. The tree shows in a tree box, per scope, which pages a user may open; each
// node keeps its tree-box row.
#include <cstdint>
#include <map>
#include <vector>

class Param;
class PSubLevel;
class TreeBox;
class TreeNode;

class ParamTreeNode {
public:
    static constexpr int32_t kOwnRowOffset = 14649;

    ParamTreeNode(PSubLevel* param, int32_t id, ParamTreeNode* parent);
    ParamTreeNode(const ParamTreeNode&) = delete;
    ParamTreeNode& operator=(const ParamTreeNode&) = delete;

    // Builds the tree over the registry's list (in declaration order) into the tree box: the
    // top pages are appended to roots, which the caller frees (DeleteChildren, then delete).
    static void BuildSubLevelTree(const std::vector<Param*>& list, std::vector<ParamTreeNode*>& roots,
                                  TreeBox* treeBox);
    static void InsertByLevel(ParamTreeNode* node, ParamTreeNode* previous);
    static void AddToTree(ParamTreeNode* node, TreeBox* box);
    static void AddChildrenToTree(ParamTreeNode* node, TreeBox* box);
    static ParamTreeNode* FindById(ParamTreeNode* node, int32_t id);
    static int32_t GetParamId(const ParamTreeNode* node);
    // The row of the node with the identifier (the own-settings row instead when preferOwn
    // and the node has one for that identifier); collapsed tells whether it is not expanded.
    static TreeNode* SelectById(ParamTreeNode* node, int32_t id, bool& collapsed, bool preferOwn);
    static bool RevealById(ParamTreeNode* node, int32_t id);
    static void CollapseAll(ParamTreeNode* node);
    static void ForwardEvent(ParamTreeNode* node, int kind, int scope, int state, const std::map<int, int>* selection);
    static void UpdateRowStates(ParamTreeNode* node, int kind, int scope, int state,
                                const std::map<int, int>* selection);
    static bool AllowedUpTheTree(const ParamTreeNode* node, int kind, int scope);
    // Frees the node's subtree (not the node itself).
    static void DeleteChildren(ParamTreeNode* node);

    PSubLevel* param;
    int32_t id;
    ParamTreeNode* parent;
    TreeNode* widget = nullptr;
    std::vector<ParamTreeNode*> children;
    ParamTreeNode* ownNode = nullptr;
    bool holdsSettings = false;
};
