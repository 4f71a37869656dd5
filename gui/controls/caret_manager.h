#pragma once
// CaretManager<T, K>: the keyboard caret of a list-like widget. One row of the widget is the
// caret row; the arrow keys move it one row at a time (no wrap, no page steps), Return or the
// Compose key activates it, the pointer moving over the rows takes it along, and every row carries
// a key of type K so that the widget's selected key and the caret stay in step.
//
// The manager is a second base of the widget that owns the rows; that widget is the owner box on
// which the manager installs its message handlers. Keyboard focus is the pointer grab: every key
// handler first takes the owner's grab and does nothing when it cannot.
//
// What the manager needs of a row T (a Box): its hidden flag, its state bits, a hit box
// (CaretRowHooks<T>::HitBox), and RefreshKnown(), which sets the row's hidden-by-model flag
// exactly when the manager has no key for it. Rows that expand and collapse (tree rows)
// specialise CaretRowHooks; for every other row type the hooks do nothing.
//
// The bodies are in gui/controls/caret_manager_impl.h, included by the file that instantiates the
// template for a row type.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gui/widgets/control_functions.h"
#include "gui/widgets/geometry.h"

class Box;
class WidgetWindow;

// Row-type hooks; this form serves rows that cannot expand (all report false).
template <class T>
struct CaretRowHooks {
    // The box whose area takes the pointer and is scrolled into view for the row.
    static Box* HitBox(T* row);
    // Left collapses, Right expands a row with a chevron; true when the row changed.
    static bool ExpandOrCollapse(T*, bool /*vertical*/, bool /*forward*/) { return false; }
    static void ToggleExpansion(T*, bool /*forced*/) {}
    static void ExpandAncestors(T*) {}
    // True when the pointer hit the row's chevron and toggled it.
    static bool ToggleChevronUnderPointer(T*) { return false; }
};

template <class T, class K>
class CaretManager {
public:
    CaretManager(Box* owner, bool markSelection, bool activateWithoutGrab);
    CaretManager(const CaretManager&) = delete;
    CaretManager& operator=(const CaretManager&) = delete;
    // Frees the maps and the row vector; rows are not deleted and the handlers stay with the
    // owner (which goes with the manager).
    virtual ~CaretManager();

    // ---- Owner hooks ----
    // The width the widest row text needs, row insets included.
    virtual int64_t GetWidestTextWidth() = 0;
    // The width the widest row needs.
    virtual int64_t GetWidestRowWidth() = 0;
    virtual void OnRowWidthsChanged() {}
    virtual void OnReservedCharsChanged() {}
    virtual bool HasNoOptions() = 0;
    // A drop-down is about to open this list.
    virtual void OnListOpen() {}
    // The caret row was activated with the pointer.
    virtual void OnRowActivated(WidgetWindow*) {}
    // The caret row was activated with Return or Compose.
    virtual void OnRowActivatedByKey(WidgetWindow* window) { OnRowActivated(window); }
    virtual T* RowLeftOf(T* row) = 0;
    virtual T* RowAbove(T* row) = 0;
    // The target of Right and of Down.
    virtual T* RowBelow(T* row) = 0;

    // ---- Caret and selection ----
    // caretShown := show and not suppress; a hidden caret resets the anchor point.
    void SetCaretShown(bool show, bool suppress, bool scroll);
    // Moves the caret; true when the row changed.
    bool SetCaretRow(T* row, bool show, bool scroll);
    void ClearCaret() { SetCaretRow(nullptr, false, false); }
    // Stores the selection (with markSelection the caret moves to the key's row, which alone
    // carries STATE_PRESSED); true when it changed.
    bool SetSelectedKey(K key);
    T* GetSelectedRow();
    void SetRowForKey(T* row, K key) { keyRows[key] = row; }
    // Gives the row its key; the row becomes shown.
    void SetNodeKey(T* row, K key);
    // Takes the row's key away; the row becomes hidden but stays in rows and keyRows.
    void Forget(T* row);
    // Neighbours of row in list, passing hidden rows on to RowAbove / RowBelow; null when list is
    // empty.
    T* FindPrevious(const std::vector<T*>& list, T* row);
    T* FindNext(const std::vector<T*>& list, T* row);
    T* FirstVisibleRow();
    T* LastVisibleRow();
    bool HasRow(T* row) const { return rowKeys.find(row) != rowKeys.end(); }
    bool HasKey(K key) const { return keyRows.find(key) != keyRows.end(); }
    bool HasSelection() const { return hasSelection; }
    bool IsCaretShown() const { return caretShown; }

    // ---- Message handlers ----
    bool OnEscape();
    bool OnKeyLeft(WidgetWindow* window) { return MoveCaret(window, false, false); }
    bool OnKeyRight(WidgetWindow* window) { return MoveCaret(window, false, true); }
    bool OnKeyUp(WidgetWindow* window) { return MoveCaret(window, true, false); }
    bool OnKeyDown(WidgetWindow* window) { return MoveCaret(window, true, true); }
    bool OnReturn(WidgetWindow* window);
    bool OnPointerPress(WidgetWindow* window);
    bool OnPointerMove(WidgetWindow* window);

    // Whether the window's pointer has left the place where the keyboard last took the caret
    // (the owner's answer to YieldPointerGrab).
    static bool PointerLeftAnchor(WidgetWindow* window);

    // Where the pointer was when the keyboard last took the caret; (-1000, -1000) lets the
    // pointer take the caret at its next move. One per row and key type.
    static inline Point anchorPoint = kNoPoint;

    Box* owner;
    bool markSelection;
    bool activateWithoutGrab;
    bool hasSelection = false;
    K selectedKey{};
    bool enabled = true;
    bool caretShown = false;
    ControlFunction<CaretManager> escapeHandler;
    ControlFunctionW<CaretManager> leftHandler;
    ControlFunctionW<CaretManager> rightHandler;
    ControlFunctionW<CaretManager> upHandler;
    ControlFunctionW<CaretManager> downHandler;
    ControlFunctionW<CaretManager> returnHandler;  // Return and Compose
    ControlFunctionW<CaretManager> pressHandler;
    ControlFunctionW<CaretManager> moveHandler;
    T* caretRow = nullptr;
    std::vector<T*> rows;                  // every row in display order
    std::unordered_map<T*, K> rowKeys;     // a row without an entry is hidden
    std::unordered_map<K, T*> keyRows;

private:
    // The first step of every key: true when it only showed the caret.
    bool ShowCaretOrFirst(WidgetWindow* window);
    bool MoveCaret(WidgetWindow* window, bool vertical, bool forward);
    void ActivateCaretRow(WidgetWindow* window, bool byPointer);
};
