/*
 * Manages a column of text rows through separate records: ownedRows holds what AddOption created
 * until the destructor frees it, while rows and the box children hold what is in the list now. A
 * row can therefore be taken out and later put back with AddRow, without being rebuilt. Rows
 * report back when they are reshaped or change visibility, and the list then recomputes its glyph
 * reserve and notifies its hooks. The caret moves along rows, so that vector has to follow the
 * order of the children.
 */
#include "gui/controls/option_list.h"

#include <algorithm>

#include "gui/controls/caret_manager_impl.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

// The header declares this instantiation extern, so other units rely on the one emitted here;
// without it they would fail to link.
template class CaretManager<SimpleOption, int>;

namespace {

// Row fonts by style variant: the title-bar variants 2 to 4 have fonts of their own.
int row_font_variant(int16_t styleVariant) {
    switch (styleVariant) {
        case 2: return 7;
        case 3: return 4;
        case 4: return 5;
        default: return 2;
    }
}

}  // namespace

// ---------------------------------------------------------------- SimpleOption

SimpleOption::SimpleOption(OptionList* list_, VisualSources* sources, int fontVariant, const CodePoints& text)
    : TextBox(sources, fontVariant, text, TEXT_ELIDE, true, 10, -1), list(list_) {}

SimpleOption::~SimpleOption() = default;

bool SimpleOption::UpdateHiddenState(bool relayoutParent) {
    const bool before = hidden;
    const bool result = TextBox::UpdateHiddenState(relayoutParent);
    // Only a real change is reported. The list pointer is null while the list is destroying its
    // rows.
    if (hidden != before && list) {
        list->OnRowWidthsChanged();
        list->UpdateReservedChars();
    }
    return result;
}

void SimpleOption::ShapeText() {
    // Shaping comes first, so that the list measures the row as it is now.
    TextBox::ShapeText();
    if (!list) return;
    list->OnRowWidthsChanged();
    list->UpdateReservedChars();
}

// A row without a list counts as unknown and is hidden too.
void SimpleOption::RefreshKnown() { SetHiddenByModel(!(list && list->HasRow(this))); }

// ---------------------------------------------------------------- OptionList

OptionList::OptionList(VisualSources* sources_, bool markSelection_, int16_t styleVariant_)
    : OrderedMultiBox(1),
      CaretManager<SimpleOption, int>(this, markSelection_, true),
      sources(sources_),
      styleVariant(styleVariant_) {
    SetSizeStyle(&sources->metrics->listRows);
}

OptionList::~OptionList() {
    caretRow = nullptr;
    rows.clear();
    std::vector<SimpleOption*> owned;
    // The swap leaves ownedRows empty, so code that walks it during the deletions meets no freed
    // row.
    owned.swap(ownedRows);
    // A row leaving as it goes must not call back into a list that is going too.
    for (SimpleOption* row : owned) row->list = nullptr;
    for (SimpleOption* row : owned) delete row;
}

bool OptionList::YieldPointerGrab(Box*) { return PointerLeftAnchor(WidgetWindow::Current()); }

void OptionList::SetEnabled(bool e) {
    enabled = e;
    SetStateBits(STATE_DISABLED, !e);
    // Rows added later are not reached by this loop; AddOption and AddRow copy the flag from
    // enabled instead.
    for (size_t i = 0; i < children.size(); ++i) children[i]->SetStateBits(STATE_DISABLED, !e);
}

void OptionList::AddChild(Box*) {}

bool OptionList::RemoveChild(Box* child) {
    auto it = std::find(rows.begin(), rows.end(), child);
    if (it != rows.end()) {
        // A row taken out of the list does not keep the caret.
        if (*it == caretRow) ClearCaret();
        rows.erase(it);
    }
    return OrderedMultiBox::RemoveChild(child);
}

void OptionList::RemoveAllChildren() {
    // ownedRows is left alone, so the rows survive and can return through AddRow.
    ClearCaret();
    OrderedMultiBox::RemoveAllChildren();
    hasSelection = false;
}

int64_t OptionList::GetWidestTextWidth() {
    const Insets in = GetInsets();
    // Content width plus both side insets: 120 with insets of 8 and 8 gives 136.
    return GetPreferredContentSize().x + in.left + in.right;
}

int64_t OptionList::GetWidestRowWidth() { return GetWidestTextWidth(); }

bool OptionList::HasNoOptions() { return children.empty(); }

SimpleOption* OptionList::RowLeftOf(SimpleOption* row) { return RowAbove(row); }
SimpleOption* OptionList::RowAbove(SimpleOption* row) { return FindPrevious(rows, row); }
SimpleOption* OptionList::RowBelow(SimpleOption* row) { return FindNext(rows, row); }

// Builds a new row on every call, even for a key already in use; a caller that wants to reuse a
// row must look it up first and call AddRow.
SimpleOption* OptionList::AddOption(const CodePoints& text, int key) {
    auto* row = new SimpleOption(this, sources, row_font_variant(styleVariant), text);
    row->SetStretch(4, 3);
    row->SetSizeStyle(&sources->metrics->itemRow);
    row->SetColourStyle(styleVariant == 0 ? &sources->theme->optionRow : &sources->theme->optionRowTitleBar);
    // Hidden until it has its key; greyed like the rows before it while the list is disabled.
    row->SetHiddenByModel(!HasRow(row));
    row->SetStateBits(STATE_DISABLED, !enabled);
    ownedRows.push_back(row);
    rows.push_back(row);
    // The qualified call is needed because this class's own AddChild does nothing.
    Box::AddChild(row);
    SetRowForKey(row, key);
    SetNodeKey(row, key);
    return row;
}

void OptionList::AddRow(SimpleOption* row) {
    // A row already in the list is refused, so it cannot appear twice in rows. Ownership is not
    // taken here: a row that did not come from AddOption is not freed by the list.
    if (!row || row->parent == this) return;
    row->SetStateBits(STATE_DISABLED, !enabled);
    rows.push_back(row);
    Box::AddChild(row);
}

int32_t OptionList::ComputeReservedChars() const {
    int32_t n = 0;
    bool anyShown = false;
    for (const SimpleOption* row : ownedRows) {
        // Rows taken out of the list are not shown, whatever their own flag says.
        if (row->hidden || row->parent != this) continue;
        anyShown = true;
        n = std::max(n, row->content->reserve);
    }
    // Shown rows with reserves 12 and 20 and an ellipsis of three elements give 20 + 3 - 1 = 22.
    // With no row shown the result stays 0.
    if (anyShown && !ellipsis_text().empty()) n += static_cast<int32_t>(ellipsis_text().size()) - 1;
    return n;
}

void OptionList::UpdateReservedChars() {
    const int32_t n = ComputeReservedChars();
    if (n == reservedChars) return;
    // Stored before the hook runs, because an override such as ParamOptionList's reads
    // reservedChars.
    reservedChars = n;
    OnReservedCharsChanged();
}
