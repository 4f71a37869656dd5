#pragma once
// Option lists: a column of one-line text rows, each standing for an integer key, with the
// keyboard caret and the optional marked selection of CaretManager<SimpleOption, int>.
//
// OptionList is filled row by row by code (the preset browser's lists); SimpleOption is one row,
// a TextBox that tells its list when its width or visibility changes; ParamOptionList<W>
// (gui/controls/param_option_list.h) fills itself from an enumeration parameter.
//
// Rows are created once per key and kept for the life of the list (ownedRows): a changed option
// set takes rows out and puts them back instead of building new widgets.
#include <cstdint>
#include <vector>

#include "gui/controls/caret_manager.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"

class OptionList;
struct VisualSources;

class SimpleOption : public TextBox {
public:
    SimpleOption(OptionList* list, VisualSources* sources, int fontVariant, const CodePoints& text);
    ~SimpleOption() override;

    // A change of the hidden state tells the list that its widths and reserve may have changed.
    bool UpdateHiddenState(bool relayoutParent) override;
    void ShapeText() override;
    // Hidden by model exactly when the list's caret manager has no key for the row.
    void RefreshKnown();

    OptionList* list;  // not owned
};

// Instantiated once, in option_list.cpp.
extern template class CaretManager<SimpleOption, int>;

class OptionList : public OrderedMultiBox, public CaretManager<SimpleOption, int> {
public:
    OptionList(VisualSources* sources, bool markSelection, int16_t styleVariant);
    // Deletes every row the list created.
    ~OptionList() override;

    // ---- Box ----
    // True exactly when the pointer has left the place where the keyboard last took the caret,
    // so that a list steered by keys keeps the grab (and the keyboard) until the pointer moves.
    bool YieldPointerGrab(Box* other) override;
    void SetEnabled(bool enabled) override;
    // Rows come only through AddOption and AddRow: this adds nothing.
    void AddChild(Box* child) override;
    bool RemoveChild(Box* child) override;
    // Clears the caret and the selection and takes every row out (rows are not destroyed).
    void RemoveAllChildren() override;

    // ---- Caret manager ----
    int64_t GetWidestTextWidth() override;
    int64_t GetWidestRowWidth() override;
    bool HasNoOptions() override;
    SimpleOption* RowLeftOf(SimpleOption* row) override;
    SimpleOption* RowAbove(SimpleOption* row) override;
    SimpleOption* RowBelow(SimpleOption* row) override;

    // A new row for the key, shown and owned by the list.
    SimpleOption* AddOption(const CodePoints& text, int key);
    // Puts an existing row back at the end; its key is left as it is.
    void AddRow(SimpleOption* row);
    // reservedChars := the largest glyph reserve of the shown rows, plus 2 for the ellipsis;
    // tells OnReservedCharsChanged when it changed.
    void UpdateReservedChars();
    // The reserve that UpdateReservedChars stores.
    int32_t ComputeReservedChars() const;

    VisualSources* sources;
    int16_t styleVariant;
    int32_t reservedChars = 0;
    std::vector<SimpleOption*> ownedRows;  // owning, in creation order
};
