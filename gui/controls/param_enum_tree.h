#pragma once
// PEnumTreeBox<W>: the list of an enumeration whose options form groups, shown in the floater of
// the drop-down W that owns it (the tree form of the enumeration drop-down box). Options of level
// L >= 1 are group headings at depth L - 1 without key (shown while one of their options is),
// level 0 options go into the current group, a negative level goes back to the top. Rows are
// made once per value and reused by every rebuild. Picking a row sets the value, runs the
// parameter's execute operation and closes the drop-down; a disabled tree sets nothing.
//
// What the tree needs of W: `sources`, `styleVariant` and `listActivateWithoutGrab`, the Box
// operations SetEnabled, SetHiddenByModel and RequestRelayout, SetInactive (inactive,
// captionInactive), SetOpen (bool), GetValueText () and GetHeaderValueText () (TextBox
// pointers), and its `paramControl` link, which carries this tree's controller.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/controls/param_option_list.h"
#include "gui/controls/tree_box.h"
#include "params/p_enum.h"
#include "params/param.h"
#include "params/param_control.h"

// The preset action enumeration, whose rows reserve room for long preset names (the identifier
// table does not list it yet).
inline constexpr int32_t kPresetActionParamId = 10374;

template <class W>
class PEnumTreeBox : public TreeBox<int> {
public:
    PEnumTreeBox(Param* parameter, W* owner_, Param* secondary)
        : TreeBox<int>(owner_->sources, owner_->styleVariant, 0, owner_->listActivateWithoutGrab,
                       param_type_code(parameter) == TYPE_ENUM),
          owner(owner_),
          controller(parameter, this, secondary) {
        // The drop-down stands for the parameter: help, context actions and hiding go to it.
        paramControl = nullptr;
        owner->paramControl = &controller;
        controller.AttachHelpText(owner, owner->sources);
        controller.Refresh();
    }
    ~PEnumTreeBox() override {
        if (owner && owner->paramControl == &controller) owner->paramControl = nullptr;
    }

    // ---- Box ----
    void SetEnabled(bool e) override {
        TreeBox<int>::SetEnabled(e);
        owner->SetEnabled(e);
    }
    bool UpdateHiddenState(bool relayoutParent) override {
        const bool before = hidden;
        const bool result = TreeBox<int>::UpdateHiddenState(relayoutParent);
        // The drop-down disappears with its parameter.
        if (hidden != before) owner->SetHiddenByModel(wantsHidden);
        return result;
    }
    void UpdateValue() override {
        PEnum* e = controller.GetTyped();
        if (!e) return;
        SetSelectedKey(e->SelectedOptionKey());
        SetCaptionText(owner->GetValueText());
        SetCaptionText(owner->GetHeaderValueText());
    }
    void UpdateOptions() override {
        PEnum* e = controller.GetTyped();
        RemoveAllChildren();
        if (!e) return;
        const int count = e->OptionCount();
        const int n = count + (e->IsUnknownActive() ? 1 : 0);
        optionNodes.reserve(static_cast<size_t>(n));
        rowKeys.reserve(static_cast<size_t>(n));
        keyRows.reserve(static_cast<size_t>(n));
        const EnumOption* options = e->Options();
        // The group row of each level; level 0 is the top (no parent).
        std::vector<TreeNode*> groups(1, nullptr);
        int level = 0;
        for (int i = 0; i < n; ++i) {
            if (e->IsIndexInvalid(i) || !options) {
                CreateOptionNode(e->CaptionText(), kEnumUnknownValue, nullptr);
                level = 0;
                continue;
            }
            const EnumOption& o = options[i];
            if (o.level >= 1) {
                if (groups.size() <= static_cast<size_t>(o.level)) groups.resize(static_cast<size_t>(o.level) + 1, nullptr);
                TreeNode* parentRow = groups[static_cast<size_t>(o.level - 1)];
                groups[static_cast<size_t>(o.level)] = CreateGroupNode(o.caption, o.value, parentRow);
                level = o.level;
            } else if (o.level == 0) {
                CreateOptionNode(o.caption, o.value, groups[static_cast<size_t>(level)]);
            } else {
                CreateOptionNode(o.caption, o.value, nullptr);
                level = 0;
            }
        }
    }
    void UpdateActiveState() override {
        Param* p = controller.GetParam();
        if (!p || !owner) return;
        const bool inactive = !p->active.load();
        const bool captionInactive = controller.watched_param ? !controller.watched_param->active.load() : inactive;
        owner->SetInactive(inactive, captionInactive);
        SetInactive(inactive);
    }

    // ---- Caret manager ----
    void OnRowActivated(WidgetWindow*) override {
        PEnum* e = controller.GetTyped();
        if (!e || !enabled) return;
        e->SetAndNotify(selectedKey);
        e->Execute(0);
        owner->SetOpen(false);
    }
    // Rows have no check box: a key activates as the pointer does.
    void OnRowActivatedByKey(WidgetWindow* window) override { OnRowActivated(window); }
    void OnRowWidthsChanged() override {
        if (owner) owner->RequestRelayout();
    }
    void OnListOpen() override {
        if (PEnum* e = controller.GetTyped()) e->AfterExecute();
    }
    void OnReservedCharsChanged() override {
        if (!owner) return;
        const auto n = static_cast<int32_t>(reservedTextLength);
        if (TextBox* t = owner->GetValueText()) t->SetReservedChars(n);
        if (TextBox* t = owner->GetHeaderValueText()) t->SetReservedChars(n);
    }

    // A heading row for value: in the key-to-row map, without key.
    TreeNode* CreateGroupNode(const std::string& text, int32_t value, TreeNode* parentRow) {
        TreeNode* row = RowFor(text, value, parentRow);
        SetRowForKey(row, value);
        return row;
    }
    // An option row for value, given its key.
    TreeNode* CreateOptionNode(const std::string& text, int32_t value, TreeNode* parentRow) {
        TreeNode* row = RowFor(text, value, parentRow);
        SetRowForKey(row, value);
        SetNodeKey(row, value);
        return row;
    }
    // The parameter's value text into box, or the placeholder when it has none.
    void SetCaptionText(TextBox* box) {
        PEnum* e = controller.GetTyped();
        if (!e || !box) return;
        const char* value = e->GetLabelValuePart(0, 0);
        if (value && value[0] != '\0') box->SetText(value, false);
        else box->SetCodepoints(make_codepoints(kNothingEnteredText));
    }

    W* owner;  // the drop-down that shows and owns this tree; not owned
    std::unordered_map<int32_t, TreeNode*> optionNodes;
    ParamController<PEnum> controller;

private:
    // The row of value, reused (new text) or made, attached under parentRow.
    TreeNode* RowFor(const std::string& text, int32_t value, TreeNode* parentRow) {
        auto it = optionNodes.find(value);
        if (it != optionNodes.end()) {
            it->second->SetText(text.c_str());
            AddNode(it->second, parentRow);
            return it->second;
        }
        TreeNode* row = CreateNode(text.c_str(), parentRow, false);
        optionNodes[value] = row;
        if (controller.GetParam() && controller.GetParam()->id == kPresetActionParamId) row->SetReservedChars(128);
        return row;
    }
};
