#pragma once
// The tree of settings pages: one ParamTreeNode per sub-level, built over the registry's list
// in declaration order (a sub-level belongs below the nearest earlier sub-level of a smaller
// level). A titled page with titled child pages and settings of its own gets one more child
// row, its own-settings row ("Other '<caption>' settings"), whose identifier is the page's +
// kOwnRowOffset. Every node keeps its checkable tree row, keyed by its identifier; the check
// states say which sections a preset load or save covers (PSublevelTreeBox).
//
// The model's names for these operations: AddToTree is CreateRow, AddChildrenToTree is
// AddCompanions, SelectById is FindCheckById, RevealById is ToggleCompanionById, CollapseAll
// is ResetChecks and UpdateRowStates is ApplyContents.
#include <cstdint>
#include <map>
#include <vector>

#include "gui/controls/tree_box.h"
#include "settings/sublevel_selection.h"

class Model;
class Param;
class PSubLevel;
struct VisualSources;

using IntTreeBox = TreeBox<int>;

class ParamTreeNode {
public:
    static constexpr int32_t kOwnRowOffset = 14649;

    ParamTreeNode(PSubLevel* param, int32_t id, ParamTreeNode* parent);
    ParamTreeNode(const ParamTreeNode&) = delete;
    ParamTreeNode& operator=(const ParamTreeNode&) = delete;

    // Builds the tree over the registry's list (in declaration order) into the tree box: the
    // top pages are appended to roots, which the caller frees (DeleteChildren, then delete).
    static void BuildSubLevelTree(const std::vector<Param*>& list, std::vector<ParamTreeNode*>& roots,
                                  IntTreeBox* treeBox);
    static void InsertByLevel(ParamTreeNode* node, ParamTreeNode* previous);
    // The node's row, checkable, under its parent's row; keyed by the node's identifier.
    static void AddToTree(ParamTreeNode* node, IntTreeBox* box);
    static void AddChildrenToTree(ParamTreeNode* node, IntTreeBox* box);
    static ParamTreeNode* FindById(ParamTreeNode* node, int32_t id);
    static int32_t GetParamId(const ParamTreeNode* node);
    // The row of the node with the identifier (the own-settings row instead when preferOwn
    // and the node has one for that identifier); notFullyChecked tells whether that row is
    // unchecked or partial or has no check box. Null when no node has the identifier.
    static TreeNode* SelectById(ParamTreeNode* node, int32_t id, bool& notFullyChecked, bool preferOwn);
    // The own-settings row of key (a page's identifier + kOwnRowOffset) toggles and passes its
    // new state to the page's untitled child rows whose check is enabled. False when no page
    // of the subtree owns the key.
    static bool RevealById(ParamTreeNode* node, int32_t key);
    // Every row of the subtree: plain look, checked, enabled.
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

// The check-box tree of the settings sections for one scope: the preset pages let the user pick
// the sections a preset load or save covers, and hand the tree to the preset code.
class PSublevelTreeBox : public TreeBox<int>, public SublevelSelection {
public:
    PSublevelTreeBox(VisualSources* sources, Model* model, uint32_t scope);
    // Frees the page nodes (the rows go with the tree).
    ~PSublevelTreeBox() override;

    // Keys of own-settings rows go to the page that owns them; an unclaimed one does nothing.
    void ToggleRowCheck(TreeNode* node) override;
    // True when the first top page that knows id is closed to the scope, or the row found is
    // not fully checked; false for an identifier no page knows.
    bool IsSubLevelExcluded(int32_t id, bool ownSettings) override;
    // Sets the rows from a preset's contents, then unchecks top rows by the page's mode (5:
    // none; 1 to 4: all but one section; others: the I/O, ZIVO and global sections).
    void UpdateSelection(const std::map<int, int>& contents, int16_t mode);
    // The top page of id is checked or partial.
    bool IsSubLevelChecked(int32_t id);

    std::vector<ParamTreeNode*> topNodes;  // owned
};
