/*
 * Turns the flat parameter list into a tree of pages, mirrors it as rows with check boxes, and
 * keeps those boxes in step with a selection of pages. BuildSubLevelTree nests the pages by level
 * and creates their rows; UpdateRowStates later works down from each root, deriving a row's state
 * from the selection, the scope flags and the parent's state. A titled page with settings of its
 * own besides titled subpages gets an extra row for them, whose id is the page's id plus
 * kOwnRowOffset. PSublevelTreeBox owns the root nodes and answers which pages are checked or
 * excluded.
 */
#include "gui/controls/param_tree.h"

#include <cstdio>
#include <string>

#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

int level_of(const ParamTreeNode* node) { return node->param ? node->param->GetLevel() : 0; }
bool titled(const ParamTreeNode* node) { return node->param && node->param->HasTitle(); }
bool is_own_row(const ParamTreeNode* node) { return node->id > kLastParamId; }

}  // namespace

ParamTreeNode::ParamTreeNode(PSubLevel* param_, int32_t id_, ParamTreeNode* parent_)
    : param(param_), id(id_), parent(parent_) {}

// Climbs from the previous page to the nearest one whose level is not deeper. After a chain of
// levels 1, 2, 3, a new level 2 becomes a sibling of the old 2; a level 3 straight after a 1
// becomes its child. If the climb runs past the root, the parent stays null and the caller keeps
// the node as a root.
void ParamTreeNode::InsertByLevel(ParamTreeNode* node, ParamTreeNode* previous) {
    if (previous) {
        const int level = level_of(node);
        ParamTreeNode* p = previous;
        while (p && level_of(p) > level) p = p->parent;
        if (p) node->parent = level_of(p) == level ? p->parent : p;
    }
    if (node->parent) node->parent->children.push_back(node);
}

void ParamTreeNode::AddToTree(ParamTreeNode* node, IntTreeBox* box) {
    if (!box) return;
    std::u32string caption;
    if (node->param) set_text_to_param_caption(caption, node->param);
    std::u32string text = caption;
    if (is_own_row(node)) {
        static const std::u32string before = U"Other '";
        static const std::u32string after = U"' settings";
        text = before + caption + after;
    }
    // The parent's row must already exist, or the new row is created with a null parent row. List
    // order ensures this, as a page comes before its subpages.
    TreeNode* parentRow = node->parent ? node->parent->widget : nullptr;
    TreeNode* row = box->CreateNode(CodePoints(text.begin(), text.end()), parentRow, true);
    box->SetRowForKey(row, node->id);
    box->SetNodeKey(row, node->id);
    node->widget = row;
}

// Adds only the own-settings rows; the pages have theirs already. Children go first, so an
// untitled child has gathered the settings below it before passing them up. Titled children pass
// nothing up. The new node is appended after the loop, which keeps the iteration valid.
void ParamTreeNode::AddChildrenToTree(ParamTreeNode* node, IntTreeBox* box) {
    bool titledChild = false;
    for (ParamTreeNode* child : node->children) {
        AddChildrenToTree(child, box);
        if (titled(child)) titledChild = true;
        else node->holdsSettings = node->holdsSettings || child->holdsSettings;
    }
    if (titled(node) && titledChild && node->holdsSettings && !node->ownNode) {
        auto* own = new ParamTreeNode(node->param, node->id + kOwnRowOffset, node);
        node->ownNode = own;
        AddToTree(own, box);
        node->children.push_back(own);
    }
}

int32_t ParamTreeNode::GetParamId(const ParamTreeNode* node) {
    return is_own_row(node) ? node->id - kOwnRowOffset : node->id;
}

// An own-settings node reports its page's id, but the page is tested before its children, so the
// page is what is found.
ParamTreeNode* ParamTreeNode::FindById(ParamTreeNode* node, int32_t id) {
    if (!node) return nullptr;
    if (GetParamId(node) == id) return node;
    for (ParamTreeNode* child : node->children)
        if (ParamTreeNode* hit = FindById(child, id)) return hit;
    return nullptr;
}

TreeNode* ParamTreeNode::SelectById(ParamTreeNode* node, int32_t id, bool& notFullyChecked, bool preferOwn) {
    if (!node) return nullptr;
    int32_t look = id;
    // From here the search is for the own row's id, which the page itself no longer matches, so
    // the loop below finds it among the children.
    if (preferOwn && node->ownNode && GetParamId(node->ownNode) == id) look = node->ownNode->id;
    if (node->id == look) {
        const TreeNode* row = node->widget;
        const int32_t state = row ? row->GetCheckState() : 0;
        // Written only on a match. A partly checked row, or one without a check box, counts as not
        // fully checked.
        notFullyChecked = !row || !row->checkBox || (state != CHECK_CHECKED && state != CHECK_CHECKED_ALTERNATIVE);
        return node->widget;
    }
    for (ParamTreeNode* child : node->children)
        if (TreeNode* hit = SelectById(child, look, notFullyChecked, preferOwn)) return hit;
    return nullptr;
}

// Takes the key of an own-settings row, toggles that row and copies its state to the page's
// untitled children whose boxes are enabled; titled subpages keep theirs. Returns true once the
// page is found, even if it has no such row, which ends the caller's search.
bool ParamTreeNode::RevealById(ParamTreeNode* node, int32_t key) {
    if (!node) return false;
    if (node->id + kOwnRowOffset != key) {
        for (ParamTreeNode* child : node->children)
            if (RevealById(child, key)) return true;
        return false;
    }
    if (node->ownNode && node->ownNode->widget) {
        TreeNode* ownRow = node->ownNode->widget;
        ownRow->ToggleChecked(false);
        const int32_t state = ownRow->checkBox ? ownRow->GetCheckState() : 0;
        for (ParamTreeNode* child : node->children) {
            if (child == node->ownNode || titled(child) || !child->widget) continue;
            if (child->widget->IsCheckEnabled()) child->widget->SetCheckState(state);
        }
    }
    return true;
}

// Collapses nothing: it sets each row below and including this one to checked, enabled and without
// the alternative look, the starting point for UpdateRowStates.
void ParamTreeNode::CollapseAll(ParamTreeNode* node) {
    if (!node) return;
    if (node->widget) {
        node->widget->SetAlternativeCheck(false);
        node->widget->SetCheckState(CHECK_CHECKED);
        node->widget->SetEnabled(true);
    }
    for (ParamTreeNode* child : node->children) CollapseAll(child);
}

void ParamTreeNode::ForwardEvent(ParamTreeNode* node, int kind, int scope, int state,
                                 const std::map<int, int>* selection) {
    if (node && node->widget && selection) UpdateRowStates(node, kind, scope, state, selection);
}

bool ParamTreeNode::AllowedUpTheTree(const ParamTreeNode* node, int kind, int scope) {
    // Passing the root counts as allowed, so the result is true only if the node and each ancestor
    // carry the scope flag.
    if (!node) return true;
    if (!AllowedUpTheTree(node->parent, kind, scope)) return false;
    if (kind != 0 && kind != 1) return false;
    return node->param && node->param->GetScopeFlag(kind, scope);
}

void ParamTreeNode::UpdateRowStates(ParamTreeNode* node, int kind, int scope, int inherited,
                                    const std::map<int, int>* selection) {
    if (!node || !node->widget) return;
    int state = 0;
    bool alternative = false;
    // With a parent in state 2, a titled page gets 3 and the alternative look, while an untitled
    // one copies the 2. A root, or a page whose parent is 0, gets 0.
    auto inherit = [&] {
        if (node->parent && inherited != 0) {
            if (titled(node)) {
                state = 3;
                alternative = true;
            } else {
                state = inherited;
                alternative = inherited == 3;
            }
        } else {
            state = 0;
        }
    };
    if (kind == 1) {
        state = node->param && node->param->GetScopeFlag(1, scope) ? 2 : 0;
    } else if (kind == 0) {
        if (node->param && node->param->GetScopeFlag(0, scope)) {
            auto it = selection ? selection->find(node->id) : std::map<int, int>::const_iterator();
            // A null selection takes the same path as a missing id, so the iterator is not read in
            // either case.
            if (!selection || it == selection->end()) {
                std::fprintf(stderr, "Couldn't find sublevel %s\n", param_id_name(node->id));
                inherit();
            } else if (it->second == 1) {
                state = 2;
            } else if (it->second == 0) {
                state = 0;
            } else {
                inherit();
            }
        }
    }
    TreeNode* row = node->widget;
    TreeNode* ownRow = node->ownNode ? node->ownNode->widget : nullptr;
    for (TreeNode* r : {ownRow, row}) {
        if (!r) continue;
        r->SetAlternativeCheck(alternative);
        r->SetCheckState(state);
    }
    // The own-settings row took this page's state above.
    for (ParamTreeNode* child : node->children)
        if (child != node->ownNode && child->widget) UpdateRowStates(child, kind, scope, state, selection);
    // Partial rows open to show which of their sections are in; the others close.
    row->SetCollapsed(row->GetCheckState() != CHECK_PARTIAL);
    // The state is read back from the row after the children are done, because it can then be
    // partial and differ from the local state.
    const bool enable = AllowedUpTheTree(node, kind, scope) && row->GetCheckState() != CHECK_UNCHECKED;
    if (enable != row->IsCheckEnabled()) {
        if (ownRow) ownRow->SetEnabled(enable);
        row->SetEnabled(enable);
    }
    // True for an untitled page whatever its state, and for a titled root that is unchecked; a
    // titled page below a root gets false.
    bool hidden = false;
    if (!titled(node)) hidden = true;
    else if (!node->parent) hidden = row->GetCheckState() == CHECK_UNCHECKED;
    (ownRow ? ownRow : row)->SetHiddenByModel(hidden);
}

// Leaves the node itself to the caller. The own-settings node is also in children, so it is
// deleted there and its pointer is only cleared.
void ParamTreeNode::DeleteChildren(ParamTreeNode* node) {
    if (!node) return;
    for (ParamTreeNode* child : node->children) {
        DeleteChildren(child);
        delete child;
    }
    node->children.clear();
    node->ownNode = nullptr;
}

void ParamTreeNode::BuildSubLevelTree(const std::vector<Param*>& list, std::vector<ParamTreeNode*>& roots,
                                      IntTreeBox* treeBox) {
    ParamTreeNode* previous = nullptr;
    for (Param* p : list) {
        if (auto* page = p->typeCode == TYPE_SUBLEVEL ? static_cast<PSubLevel*>(p) : nullptr) {
            auto* node = new ParamTreeNode(page, page->id, nullptr);
            ParamTreeNode::InsertByLevel(node, previous);
            if (!node->parent) roots.push_back(node);
            ParamTreeNode::AddToTree(node, treeBox);
            previous = node;
        } else if (previous && p->IsSaved()) {
            // A saved parameter belongs to the page last seen in the list; those ahead of the
            // first page are ignored.
            previous->holdsSettings = true;
        }
    }
    // Waits for the whole list, since holdsSettings is not final for a page until its parameters
    // have been read.
    for (ParamTreeNode* root : roots) ParamTreeNode::AddChildrenToTree(root, treeBox);
}

// ---------------------------------------------------------------- PSublevelTreeBox

PSublevelTreeBox::PSublevelTreeBox(VisualSources* sources, Model* model_, uint32_t scope_)
    : TreeBox<int>(sources, 0, 1, true, false), SublevelSelection(model_, scope_) {
    if (model_ && model_->GetParSet()) ParamTreeNode::BuildSubLevelTree(model_->GetParSet()->Params(), topNodes, this);
}

PSublevelTreeBox::~PSublevelTreeBox() {
    for (ParamTreeNode* top : topNodes) {
        ParamTreeNode::DeleteChildren(top);
        delete top;
    }
    topNodes.clear();
}

void PSublevelTreeBox::ToggleRowCheck(TreeNode* node) {
    auto it = rowKeys.find(node);
    // An unknown row gets key 0 and so the ordinary toggle; keys from kOwnRowOffset up are
    // own-settings rows.
    const int key = it == rowKeys.end() ? 0 : it->second;
    if (key < ParamTreeNode::kOwnRowOffset) {
        TreeBox<int>::ToggleRowCheck(node);
        return;
    }
    for (ParamTreeNode* top : topNodes)
        if (ParamTreeNode::RevealById(top, key)) return;
}

bool PSublevelTreeBox::IsSubLevelExcluded(int32_t id, bool ownSettings) {
    for (ParamTreeNode* top : topNodes) {
        bool notFullyChecked = false;
        if (!ParamTreeNode::SelectById(top, id, notFullyChecked, ownSettings)) continue;
        // The scope flag tested is that of the root page, not of the page asked for. An id without
        // a row under any root is reported as not excluded.
        const bool inScope = top->param && top->param->GetScopeFlag(0, static_cast<int>(scope));
        return !inScope || notFullyChecked;
    }
    return false;
}

void PSublevelTreeBox::UpdateSelection(const std::map<int, int>& contents, int16_t mode) {
    SetCaretRow(nullptr, false, false);
    int32_t keep = 0;
    switch (mode) {
        case 1: keep = ID_SUBLEVEL_ZIVO; break;
        case 2: keep = ID_SUBLEVEL_TOP1; break;
        case 3: keep = ID_SUBLEVEL_TOP2; break;
        case 4: keep = ID_SUBLEVEL_SIGNAL; break;
        default: break;
    }
    for (ParamTreeNode* top : topNodes) {
        ParamTreeNode::CollapseAll(top);
        ParamTreeNode::UpdateRowStates(top, 0, static_cast<int>(scope), CHECK_CHECKED, &contents);
        if (!top->widget || mode == 5) continue;
        // Has to follow UpdateRowStates, which would overwrite the state. Mode 2 leaves
        // ID_SUBLEVEL_TOP1 as computed and unchecks the other roots; mode 5 changes none; modes
        // outside 1 to 5 uncheck the three roots named here.
        bool uncheck = false;
        if (mode >= 1 && mode <= 4) uncheck = top->id != keep;
        else uncheck = top->id == ID_SUBLEVEL_IO || top->id == ID_SUBLEVEL_ZIVO || top->id == ID_SUBLEVEL_GLOBAL;
        if (uncheck) top->widget->SetCheckState(CHECK_UNCHECKED);
    }
}

// Looks at root pages only, so the id of a deeper page gives false. A partly checked root counts
// as checked, unlike in IsSubLevelExcluded.
bool PSublevelTreeBox::IsSubLevelChecked(int32_t id) {
    for (ParamTreeNode* top : topNodes) {
        if (ParamTreeNode::GetParamId(top) != id) continue;
        return top->widget && top->widget->checkBox && top->widget->GetCheckState() != CHECK_UNCHECKED;
    }
    return false;
}
