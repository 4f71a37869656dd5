#pragma once
// Menus of parameter widgets. A MenuBox is a header row (title and fold toggle) above a row of
// columns (MenuColumn) that hold the widgets; widgets and columns marked advanced show only while
// the menu is unfolded. A menu may link to a page by URL. WidgetHolder is the container that
// takes widgets for a menu (a column is one), WidgetGroup a holder with the plain container
// style, WidgetHolder::Filler an empty filler for holders.
//
// Kinds: 0 the menu of a section or page, 1 of a meter bar (its columns are rows), 2 of a
// control group (no title), 3 of a list group (no refresh at construction).
//
// As a MenuHolder::Menu its advanced-widget switch is its fold: the advanced items show while
// the menu is unfolded.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/icon_switcher.h"
#include "gui/controls/param_text_field.h"
#include "gui/controls/text_box.h"
#include "gui/pages/menu_holder.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/size_divider.h"
#include "params/param_control.h"

class MenuColumn;
class Navigation;
class Page;
class SizeStyle;

class MenuBox : public OrderedMultiBox, public SizeGroup, public MenuHolder::Menu {
public:
    // sources: the page's visual sources; page: the page the menu lives on (not used here
    // beyond keeping it); divider: the meter bar's divider that shares column widths across its
    // menus, or null.
    MenuBox(VisualSources* sources, Page* page, Param* param, Navigation* navigation, const std::string& url,
            bool headerStyle, int32_t kind, SizeDivider* divider);
    ~MenuBox() override;

    // ---- own operations ----
    // False while hidden; else the unfolded flag when the menu has advanced items; else true.
    virtual bool IsUnfolded();
    // -1 without a size divider, else the minimum width of the menu's size style.
    virtual int64_t GetColumnMinWidth();

    MenuColumn* AddColumn(bool advanced, uint8_t headerFlag);
    // The column of a document index: index -1 is the first column and index i the one after
    // it (i + 1) while such a column exists; otherwise a new column, with a header for index -1
    // or when the menu's columns have headers.
    MenuColumn* GetOrAddColumn(int index, bool advanced);
    // Whether the columns that GetOrAddColumn makes have headers (a list group's choice).
    virtual bool ColumnsHaveHeaders() const { return false; }
    // Every column stretches both ways and the page stands alone.
    void SetFullHeight();
    // A box (not a widget of a column) shown only with the advanced widgets.
    void AddAdvancedWidget(Box* item);
    // A widget or column shown only while unfolded.
    void AddAdvancedItem(Box* item);
    // An item that left its holder is no longer an advanced item.
    void ForgetItem(Box* item);
    void UpdateHasAdvanced();
    void EnsureFoldToggle();
    void SetUnfolded(bool flag) override;
    void SetAdvancedShown(bool shown) override { SetUnfolded(shown); }
    void UpdateFoldLook();
    // The columns row stretches when a shown column stretches along it.
    void UpdateColumnsStretch();

    bool OnFoldPress(WidgetWindow* window);
    bool OnHeaderHover(WidgetWindow* window);
    bool OnLinkPress(WidgetWindow* window);
    bool OnLinkHover(WidgetWindow* window);

    // ---- SizeGroup ----
    bool IsGroupActive() override { return IsUnfolded(); }
    int64_t GetGroupLength() override { return GetColumnMinWidth(); }

    // ---- Box ----
    bool WantsHidden() override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    bool ComputeHidden() override;
    // Does nothing: the header row and the columns row are the menu's children.
    void AddChild(Box*) override {}
    void LayoutChildren() override;

    VisualSources* sources;
    int32_t kind;
    bool headerStyle;
    SizeDivider* sizeDivider;
    Page* page;
    Navigation* navigation;
    std::string url;
    bool columnsVertical;
    ControlFunctionW<MenuBox> foldHandler{this, &MenuBox::OnFoldPress};
    ControlFunctionW<MenuBox> headerHoverHandler{this, &MenuBox::OnHeaderHover};
    ControlFunctionW<MenuBox> linkPressHandler{this, &MenuBox::OnLinkPress};
    ControlFunctionW<MenuBox> linkHoverHandler{this, &MenuBox::OnLinkHover};
    Toggle* foldToggle = nullptr;  // owned
    TextBox* title = nullptr;      // owned
    OrderedMultiBox headerRow{0};
    Box* spacer = nullptr;  // owned
    OrderedMultiBox columnsRow{0};
    std::vector<MenuColumn*> columns;  // owned
    std::vector<Box*> advancedItems;
    bool hasAdvanced = false;
    bool unfolded = false;
    ParamController<Param> controller;
};

class WidgetHolder : public OrderedMultiBox {
public:
    WidgetHolder(MenuBox* menu, uint8_t axis, bool advanced);

    // Adds the widget as a child; advanced (or in an advanced holder) it shows only while the
    // menu is unfolded; with the menu's size divider it joins the divider with the weight.
    virtual void AddWidget(Box* widget, bool advanced, Param* header, float weight);
    // Hidden by the model, or every child wants to be hidden or is a filler.
    bool WantsHidden() override;
    // Does nothing: widgets come through AddWidget.
    void AddChild(Box*) override {}
    // A widget that leaves (also when it is deleted) stops being an advanced item of the menu.
    bool RemoveChild(Box* child) override;

    class Filler;

    MenuBox* menu;
    bool advanced;

protected:
    // Child, advanced item and size divider (the steps every holder shares).
    void PlaceWidget(Box* widget, bool advanced, float weight);
};

class WidgetHolder::Filler : public Box {
public:
    explicit Filler(SizeStyle* style);
};

class WidgetGroup : public WidgetHolder {
public:
    WidgetGroup(VisualSources* sources, MenuBox* menu, uint8_t axis, bool advanced);
};

class MenuColumn : public WidgetHolder {
public:
    MenuColumn(VisualSources* sources, MenuBox* menu, uint8_t axis, bool advanced, uint8_t headerFlag);
    ~MenuColumn() override;

    void AddWidget(Box* widget, bool advanced, Param* header, float weight) override;
    void AddChild(Box* child) override;
    bool UpdateHiddenState(bool relayoutParent) override;
    // The header label keeps the width: the label stretches, the column does not.
    void UseFixedWidth();

    uint8_t headerFlag;
    ParamLabel headerLabel;
};
