#pragma once
// ControlGroup: a table of settings inside a section. A label column on the left names the
// rows; each further column is a menu whose widgets line up with the labels, under a header
// (ControlGroupHeader) that folds and unfolds the column; an optional complement column
// follows at the right end. The columns scroll when they do not fit. The header row shows only
// when there is something to choose: a second column, or an advanced one.
//
// A press on a header's text shows that column alone (a second press shows every ordinary
// column again); a press on its toggle folds or unfolds that column only. Advanced columns
// start folded. The unfolded state lives only in the headers.
#include <string>
#include <vector>

#include "gui/controls/button.h"
#include "gui/controls/icon_switcher.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/menu_holder.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/resizable_multi_box.h"
#include "gui/widgets/scrollable_box.h"
#include "params/param_control.h"

class ControlGroupHeader;
class Page;
class Param;

class ControlGroup : public OrderedMultiBox, public MenuHolder {
public:
    ControlGroup(Page* page, Param* param);
    ~ControlGroup() override;

    // ---- Box ----
    // Hidden by model, or none of the columns can be seen.
    bool WantsHidden() override;
    // The header row rule first, then the ordinary update.
    bool UpdateHiddenState(bool relayoutParent) override;
    // The inactive look while the group's parameter is not active.
    void UpdateActiveState() override;
    // The complement keeps the width of its style.
    void OnExtentChanged() override;
    // Does nothing: the group's parts come through its own operations.
    void AddChild(Box*) override {}

    // ---- MenuHolder ----
    using MenuHolder::AddMenu;
    // A column menu under a new header; advanced columns start folded.
    MenuBox* AddMenu(Param* param, bool advanced, const std::string& url) override;
    // The columns row's children (the column menus).
    const std::vector<Box*>& GetParts() override { return columnsRow.children; }
    // Every visible column unfolds (true) or folds (false); then the menus' advanced widgets.
    void ShowAdvanced(bool shown) override;

    // The label column's header text.
    void SetHeaderParam(Param* param);
    // A row label bound to the parameter, or (null) a filler row.
    void AddLabel(Param* param);
    // The complement column's menu (made once).
    MenuBox* AddComplement();

    // Shows the header row when a visible header is advanced or a second one is visible.
    void UpdateHeaderRow();
    // What a press on header h does (onToggle: the press was on its fold toggle).
    void FoldColumns(ControlGroupHeader* h, bool onToggle);

    ResizableMultiBox headerRow{1, false};  // one row of headers (more when they do not fit)
    std::vector<ControlGroupHeader*> headers;  // owned, in column order
    OrderedMultiBox columnsRow{0};
    MenuBox labelMenu;
    MenuColumn* labelColumn = nullptr;  // owned by the label menu
    std::vector<Box*> labelHolders;     // owned: the labels and fillers of the label column
    MenuBox* complement = nullptr;      // owned
    OrderedMultiBox bodyRow{0};
    ScrollableBox scrollBox;
    ParamControlBase controller;

private:
    MenuColumn* EnsureLabelColumn();
    void ApplyComplementWidth();
};

class ControlGroupHeader : public FlatButton {
public:
    ControlGroupHeader(Param* param, ControlGroup* group, MenuBox* column, bool advanced);
    ~ControlGroupHeader() override;

    // Folds or unfolds the column: the toggle's icon, the column's visibility and the pressed
    // look follow. Whether anything changed.
    bool SetExpanded(bool expanded);
    // A press on the header (message 2); handled whenever the header takes the pointer.
    bool OnPressed(WidgetWindow* window);

    // ---- Box ----
    // The style's cursor; the toggle lights only while the pointer is over it.
    bool ApplyCursor(WidgetWindow* window) override;
    // Does nothing: a header can always be pressed.
    void SetEnabled(bool) override {}
    // The ordinary update, then the group's header row rule: a header that the model hides or
    // shows changes whether the row is needed.
    bool UpdateHiddenState(bool relayoutParent) override;
    // The inactive look while the column's parameter is not active; the toggle follows.
    void UpdateActiveState() override;

    bool advanced;
    MenuBox* column;      // not owned
    ControlGroup* group;  // not owned
    Toggle foldToggle;
    bool unfolded = true;
    ControlFunctionW<ControlGroupHeader> headerPressHandler{this, &ControlGroupHeader::OnPressed};
    ControlFunctionW<ControlGroupHeader> hoverHandler{this, &ControlGroupHeader::ApplyCursor};
    ParamControlBase controller;
};
