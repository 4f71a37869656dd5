#pragma once
// ListGroup: an editable list bound to a list parameter (PListManager). Each row shows the
// settings of one list item, with a delete button in front; an "Add item" button below appends
// an item. Rows at or beyond the list's count are hidden; the buttons follow the list's bounds
// (no adding at the maximum, no deleting at the minimum or before the first removable item).
#include <vector>

#include "gui/controls/button.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"

class Navigation;
class PListManager;
class Page;
class ScrollableBox;

class ListGroup : public MenuBox {
public:
    // hasHeaders: the document gave the columns headers; advanced: the add button shows only
    // with the advanced widgets.
    ListGroup(Page* page, PListManager* list, Navigation* navigation, bool hasHeaders, bool advanced);
    ~ListGroup() override;

    class DeleteButton;

    // The delete button of the next row.
    void AddRow();
    // The buttons follow the list's count, bounds and activity.
    void UpdateValue() override;
    void UpdateActiveState() override { UpdateValue(); }
    void SetEnabled(bool) override { UpdateValue(); }
    bool ColumnsHaveHeaders() const override { return hasHeaders != 0; }

    // Appends an item to the list; always handled.
    bool OnAddPressed(WidgetWindow* window);

    int hasHeaders;
    PListManager* list;  // not owned
    ControlFunctionW<ListGroup> addHandler{this, &ListGroup::OnAddPressed};
    ScrollableBox* scrollBox = nullptr;  // owned
    OverlayBox addArea;
    ThickButton addButton;
    std::vector<DeleteButton*> deleteButtons;  // owned, one per row
    MenuColumn* deleteColumn = nullptr;        // owned by the menu
};

class ListGroup::DeleteButton : public ThickButton {
public:
    DeleteButton(VisualSources* sources, PListManager* list, int row);

    // Removes the row's item from the list; always handled.
    bool OnPressed(WidgetWindow* window);

    PListManager* list;  // not owned
    int row;
    ControlFunctionW<DeleteButton> deletePressHandler{this, &DeleteButton::OnPressed};
};
