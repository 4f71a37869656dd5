#pragma once
// The widgets built on DropDownBase<T, K>:
// - DropDownBox<T>: the enumeration widget. Closed, it shows an optional caption, the value
//   text and a chevron pointing down; open, its floater repeats that line as a header (with a
//   chevron pointing up) right over the box, the list below it.
// - DropDownButton<T, K>: a button with an icon and/or a text that opens its list just below.
// - ParamDropDownButton: a DropDownButton<SimpleOption, int> bound to an enumeration through a
//   ParamOptionList: picking a row sets the value and runs the parameter's action.
#include <cstdint>

#include "gui/controls/drop_down.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/text.h"

class NavigablePage;
class Param;
class TreeNode;
template <class W>
class ParamOptionList;

// The placeholder the value texts show for a value without text.
inline constexpr int32_t kDropDownValueReserve = 23;  // "-- nothing entered --" plus the ellipsis less one

template <class T>
class DropDownBox : public DropDownBase<T, int> {
public:
    using Base = DropDownBase<T, int>;

    DropDownBox(VisualSources* sources, Param* parameter, bool showCaption, const WidgetPlacement& options);
    // Deletes the captions and the list, then the parts; the floater leaves its host first.
    ~DropDownBox() override;

    // ---- Box ----
    void SetEnabled(bool enabled) override;
    void OnMoved() override;
    bool UpdatePreferredSize() override;
    void OnExtentChanged() override { UpdatePreferredSize(); }
    void MeasureChildren() override;

    // ---- DropDownBase ----
    void SetInactive(bool inactive, bool captionInactive) override;
    // Also makes the header row exactly as tall as the box's inside.
    void UpdateFloaterMinSize() override;

    // Builds the parameter list for this box and attaches it (the constructor's last step).
    void CreateList(VisualSources* sources, Param* parameter, Param* secondary);
    TextBox* GetValueText() { return &valueText; }
    TextBox* GetHeaderValueText() { return &headerValueText; }
    // The least width the box needs with its list attached.
    int64_t MinimumWidth();

    OrderedMultiBox captionRow;
    TextBox* caption = nullptr;  // owning
    TextBox valueText;
    IconBox downIcon;
    SizeStyle headerSizes;
    OrderedMultiBox headerRow;
    OrderedMultiBox headerCaptionRow;
    TextBox* headerCaption = nullptr;  // owning
    TextBox headerValueText;
    IconBox upIcon;
    bool compact;
};

template <class T, class K>
class DropDownButton : public DropDownBase<T, K> {
public:
    using Base = DropDownBase<T, K>;

    // iconSpec: the glyph in the upper 32 bits (0: no icon), the font variant in the lower.
    DropDownButton(VisualSources* sources, const WidgetPlacement& options, int64_t iconSpec);
    DropDownButton(VisualSources* sources, const WidgetPlacement& options, const CodePoints& text, int64_t iconSpec);
    // Deletes the icon and the label; the floater leaves its host first.
    ~DropDownButton() override;

    // ---- Box ----
    void SetEnabled(bool enabled) override;
    // ---- DropDownBase ----
    void SetInactive(bool inactive, bool captionInactive) override;

    void SetIconState(uint64_t mask, bool on);
    void SetIconStyle(ColourStyle* style);

    IconBox* icon = nullptr;  // owning
    TextBox* label = nullptr;  // owning
};

class ParamDropDownButton : public DropDownButton<SimpleOption, int> {
public:
    // Labelled with the parameter's caption, no icon.
    ParamDropDownButton(VisualSources* sources, const WidgetPlacement& options, Param* parameter);
    // The icon, no text.
    ParamDropDownButton(VisualSources* sources, const WidgetPlacement& options, Param* parameter, int64_t iconSpec);
    // Deletes the list first.
    ~ParamDropDownButton() override;

private:
    void CreateList(VisualSources* sources, Param* parameter);
};

// The option-list form builds a ParamOptionList over the box.
template <>
void DropDownBox<SimpleOption>::CreateList(VisualSources* sources, Param* parameter, Param* secondary);

// The tree form builds a PEnumTreeBox over the box, for enumerations whose options form groups.
template <>
void DropDownBox<TreeNode>::CreateList(VisualSources* sources, Param* parameter, Param* secondary);

// Instantiated once, in drop_down_box.cpp.
extern template class DropDownBox<SimpleOption>;
extern template class DropDownBox<TreeNode>;
extern template class DropDownButton<SimpleOption, int>;
extern template class DropDownButton<TreeNode, NavigablePage*>;
