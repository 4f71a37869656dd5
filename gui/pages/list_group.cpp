/*
 * Lets the items of a list parameter be added and deleted from inside a menu. The constructor
 * moves the menu's columns into a scroll box and puts the add button below it, then AddRow gives
 * each row its delete button. Presses go straight to the list, and UpdateValue reads the list's
 * count and bounds back to show, hide, enable or disable the buttons.
 */
#include "gui/pages/list_group.h"

#include "gui/pages/navigation/page.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/p_list_manager.h"

namespace {

VisualSources* list_group_sources(Page* page) { return page ? page->GetVisualSources() : nullptr; }

constexpr int32_t kListButtonFont = 14;
constexpr int32_t kAddGlyph = 0xF0FE;     // square-plus
constexpr int32_t kDeleteGlyph = 0xF2ED;  // trash-can
constexpr int16_t kListButtonVariant = 1;

}  // namespace

ListGroup::ListGroup(Page* page_, PListManager* list_, Navigation* navigation_, bool hasHeaders_, bool advanced)
    : MenuBox(list_group_sources(page_), page_, list_, navigation_, std::string(), true, 3, nullptr),
      hasHeaders(hasHeaders_ ? 1 : 0),
      list(list_),
      addButton(sources, make_icon_spec(kListButtonFont, kAddGlyph), make_codepoints("Add item"), &addHandler, true,
                kListButtonVariant) {
    deleteColumn = columns.empty() ? AddColumn(advanced, 1) : columns.front();
    deleteColumn->SetStretch(0, 0);

    // The columns scroll sideways inside the menu.
    GuiMetrics* m = sources->metrics;
    // The row of columns has to leave the menu's own box before it becomes the content of
    // scrollBox, which then takes its place in the menu.
    Box::RemoveChild(&columnsRow);
    columnsRow.SetSizeStyle(&m->blockSpacing);
    scrollBox = new ScrollableBox(sources, &columnsRow, 0);
    scrollBox->SetSizeStyle(&m->listGroup);
    scrollBox->ApplyStyle(&m->scrollArea);
    OrderedMultiBox::AddChild(scrollBox);

    if (advanced) AddAdvancedWidget(&addArea);
    addArea.SetSizeStyle(&m->itemRow);
    addButton.SetSizeStyle(&m->thickButtonRow);
    addArea.AddChildAndSelect(&addButton, true);
    OrderedMultiBox::AddChild(&addArea);

    controller.Refresh();
}

ListGroup::~ListGroup() {
    // The swap empties deleteButtons first, so an UpdateValue during the deletions finds no button
    // that is already gone.
    std::vector<DeleteButton*> owned;
    owned.swap(deleteButtons);
    for (DeleteButton* b : owned) delete b;
    delete scrollBox;
    scrollBox = nullptr;
    // addArea and addButton are members, so they are only detached here and destroyed after this
    // body.
    ForgetItem(&addArea);
    addArea.RemoveChild(&addButton);
    Box::RemoveChild(&addArea);
}

// The new button's row is the number of buttons before it, so this must run once per row, in row
// order.
void ListGroup::AddRow() {
    auto* button = new DeleteButton(sources, list, static_cast<int>(deleteButtons.size()));
    deleteButtons.push_back(button);
    deleteColumn->AddWidget(button, false, nullptr, 0.0f);
    UpdateValue();
}

void ListGroup::UpdateValue() {
    MenuBox::UpdateValue();
    if (!list) return;
    const int64_t n = list->value.load();
    const int64_t min = list->minimum.load();
    const int64_t max = list->maximum.load();
    const int64_t first = list->fixedCount;
    const bool inactive = !list->active.load();
    const bool included = list->IsIncluded(0);
    addButton.SetInactive(inactive, inactive);
    addButton.Button::SetEnabled(included && n < max);
    // With 3 items, a minimum of 1 and fixedCount 1, row 0 is shown but disabled, rows 1 and 2 can
    // be deleted, and row 3 is hidden.
    for (DeleteButton* b : deleteButtons) {
        const int64_t i = b->row;
        b->SetInactive(inactive, inactive);
        b->Button::SetEnabled(included && n > min && first <= i && i < n);
        b->SetHiddenByModel(i >= n);
    }
}

bool ListGroup::OnAddPressed(WidgetWindow*) {
    // The current count is the position just past the last item, so the new item goes at the end.
    if (list) list->ShiftItemsDown(0, static_cast<int>(list->value.load()));
    return true;
}

// ---- ListGroup::DeleteButton ----

ListGroup::DeleteButton::DeleteButton(VisualSources* s, PListManager* list_, int row_)
    : ThickButton(s, make_icon_spec(kListButtonFont, kDeleteGlyph), CodePoints{}, &deletePressHandler, false,
                  kListButtonVariant),
      list(list_),
      row(row_) {
    if (icon) icon->SetColourStyle(&s->theme->blockIcon);
}

bool ListGroup::DeleteButton::OnPressed(WidgetWindow*) {
    if (list) list->ShiftItemsUp(0, row);
    return true;
}
