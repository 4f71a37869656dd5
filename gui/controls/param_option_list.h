#pragma once
// ParamOptionList<W>: the option list of an enumeration parameter, shown in the floater of the
// drop-down W that owns it. It builds its rows from the parameter's options (a not-detected row
// last while the value is kept as unknown), keeps the selection in step with the value (a plain
// enumeration marks the selected row; an action enumeration marks none) and sets the value when
// the user picks a row. The window, the context menu and the help action see the drop-down as
// the parameter's widget: the owner's control link is this list's controller.
//
// What the list needs of W: the style variant (`styleVariant`), the Box operations SetEnabled,
// SetHiddenByModel and RequestRelayout, SetInactive (inactive, captionInactive) and SetOpen
// (bool); a drop-down that shows the value as text also gives GetValueText () and
// GetHeaderValueText () (TextBox pointers), which the list fills and sizes.
#include <concepts>
#include <cstdint>
#include <string>

#include "gui/controls/option_list.h"
#include "gui/widgets/colour_style.h"
#include "params/p_enum.h"
#include "params/param.h"
#include "params/param_control.h"

// The drop-down shows the value in two texts of its own (the drop-down box does, a button not).
template <class W>
concept ShowsValueTexts = requires(W* w) {
    { w->GetValueText() } -> std::convertible_to<TextBox*>;
    { w->GetHeaderValueText() } -> std::convertible_to<TextBox*>;
};

// Shown in the value texts while the value has no text of its own.
inline constexpr const char* kNothingEnteredText = "-- nothing entered --";

template <class W>
class ParamOptionList : public OptionList {
public:
    ParamOptionList(VisualSources* sources, Param* parameter, W* owner_, Param* secondary)
        : OptionList(sources, param_type_code(parameter) == TYPE_ENUM, owner_->styleVariant),
          owner(owner_),
          controller(parameter, this, secondary) {
        // The drop-down stands for the parameter; the list is driven through the same link.
        paramControl = nullptr;
        owner->paramControl = &controller;
        controller.AttachHelpText(owner, sources);
        controller.Refresh();
    }
    // The controller goes with the list and leaves the parameter's lists; the owner, which may
    // outlive the list, no longer names it.
    ~ParamOptionList() override {
        if (owner && owner->paramControl == &controller) owner->paramControl = nullptr;
    }

    // ---- Box ----
    void SetEnabled(bool e) override {
        owner->SetEnabled(e);
        OptionList::SetEnabled(e);
    }
    bool UpdateHiddenState(bool relayoutParent) override {
        const bool before = wantsHidden;
        const bool result = OptionList::UpdateHiddenState(relayoutParent);
        // The drop-down is hidden exactly when the parameter hides the list.
        if (wantsHidden != before) owner->SetHiddenByModel(hiddenByModel);
        return result;
    }
    void UpdateValue() override {
        PEnum* e = controller.GetTyped();
        if (!e) return;
        SetSelectedKey(e->SelectedOptionKey());
        if constexpr (ShowsValueTexts<W>) {
            ShowValueText(owner->GetValueText());
            ShowValueText(owner->GetHeaderValueText());
        }
    }
    void UpdateOptions() override {
        OptionList::RemoveAllChildren();
        PEnum* e = controller.GetTyped();
        if (!e) return;
        const int count = e->OptionCount();
        const int n = count + (e->IsUnknownActive() ? 1 : 0);
        rowKeys.reserve(static_cast<size_t>(n));
        keyRows.reserve(static_cast<size_t>(n));
        reservedChars = 0;
        const EnumOption* options = e->Options();
        for (int i = 0; i < n; ++i) {
            std::string text;
            int key = kEnumUnknownValue;
            if (e->IsIndexInvalid(i) || !options) {
                text = e->CaptionText();
            } else {
                text = options[i].caption;
                key = options[i].value;
            }
            auto it = keyRows.find(key);
            SimpleOption* row = it == keyRows.end() ? nullptr : it->second;
            if (row && row->parent != this) {
                // The row of a key that comes back: the same widget with the new text.
                row->SetText(text, false);
                AddRow(row);
            } else {
                AddOption(make_codepoints(text), key);
            }
        }
        reservedChars = ComputeReservedChars();
        OnReservedCharsChanged();
    }
    void UpdateActiveState() override {
        Param* p = controller.GetParam();
        if (!p || !owner) return;
        const bool inactive = !p->active.load();
        const bool captionInactive = controller.watched_param ? !controller.watched_param->active.load() : inactive;
        owner->SetInactive(inactive, captionInactive);
        SetStateBits(STATE_INACTIVE, inactive);
        for (size_t i = 0; i < children.size(); ++i) children[i]->SetStateBits(STATE_INACTIVE, inactive);
    }

    // ---- Caret manager ----
    void OnRowWidthsChanged() override {
        if (owner) owner->RequestRelayout();
    }
    void OnReservedCharsChanged() override {
        if constexpr (ShowsValueTexts<W>) {
            if (!owner) return;
            owner->GetValueText()->SetReservedChars(reservedChars);
            owner->GetHeaderValueText()->SetReservedChars(reservedChars);
        }
    }
    void OnListOpen() override {
        // An action enumeration has the model rebuild what it offers before the list is shown.
        if (PEnum* e = controller.GetTyped()) e->AfterExecute();
    }
    void OnRowActivated(WidgetWindow*) override {
        PEnum* e = controller.GetTyped();
        if (!e || !enabled) return;
        e->SetAndNotify(selectedKey);
        e->Execute(0);
        owner->SetOpen(false);
    }

    // The parameter's value text into box, or the placeholder when it has none.
    void ShowValueText(TextBox* box) {
        PEnum* e = controller.GetTyped();
        if (!e || !box) return;
        const char* value = e->GetLabelValuePart(0, 0);
        if (value && value[0] != '\0') box->SetText(value, false);
        else box->SetCodepoints(make_codepoints(kNothingEnteredText));
    }

    W* owner;  // the drop-down that shows and owns this list; not owned
    ParamController<PEnum> controller;
};
