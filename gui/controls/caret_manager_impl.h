/*
 * Moves and shows the caret of a list and turns keys and presses into selections. The arrow and
 * Return handlers take the pointer grab, let ShowCaretOrFirst reveal a hidden caret, and only then
 * move or activate. Caret changes end in SetCaretShown, which sets STATE_CARET and scrolls;
 * SetCaretRow first clears the bit on the old row. Activation reads the key from rowKeys, and
 * selection finds the row again through keyRows. Keys and pointer share anchorPoint, which holds
 * the pointer's place at the last key until a pointer handler replaces it.
 */
#pragma once
// The bodies of CaretManager<T, K> (gui/controls/caret_manager.h). Included by the file that
// instantiates the template for a row type; everything else includes caret_manager.h alone.
#include <algorithm>

#include "gui/controls/caret_manager.h"
#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/widget_window.h"

template <class T>
Box* CaretRowHooks<T>::HitBox(T* row) {
    return row;
}

template <class T, class K>
CaretManager<T, K>::CaretManager(Box* owner_, bool markSelection_, bool activateWithoutGrab_)
    : owner(owner_),
      markSelection(markSelection_),
      activateWithoutGrab(activateWithoutGrab_),
      escapeHandler(this, &CaretManager::OnEscape),
      leftHandler(this, &CaretManager::OnKeyLeft),
      rightHandler(this, &CaretManager::OnKeyRight),
      upHandler(this, &CaretManager::OnKeyUp),
      downHandler(this, &CaretManager::OnKeyDown),
      returnHandler(this, &CaretManager::OnReturn),
      pressHandler(this, &CaretManager::OnPointerPress),
      moveHandler(this, &CaretManager::OnPointerMove) {
    owner->SetMessageHandler(MSG_ESCAPE, &escapeHandler);
    owner->SetMessageHandler(MSG_KEY_LEFT, &leftHandler);
    owner->SetMessageHandler(MSG_KEY_RIGHT, &rightHandler);
    owner->SetMessageHandler(MSG_KEY_UP, &upHandler);
    owner->SetMessageHandler(MSG_KEY_DOWN, &downHandler);
    owner->SetMessageHandler(MSG_RETURN, &returnHandler);
    owner->SetMessageHandler(MSG_MULTI_KEY, &returnHandler);
    owner->SetMessageHandler(MSG_LEFT_DOWN, &pressHandler);
    owner->SetMessageHandler(MSG_POINTER_MOVE, &moveHandler);
}

template <class T, class K>
CaretManager<T, K>::~CaretManager() = default;

template <class T, class K>
bool CaretManager<T, K>::PointerLeftAnchor(WidgetWindow* window) {
    return !window || window->pointerPosition != anchorPoint;
}

// ---- Caret and selection ----

template <class T, class K>
void CaretManager<T, K>::SetCaretShown(bool show, bool suppress, bool scroll) {
    // Only show decides about the anchor: a call with show and suppress both true hides the caret
    // but keeps the anchor.
    if (!show) anchorPoint = kNoPoint;
    caretShown = show && !suppress;
    if (!caretRow) return;
    caretRow->SetStateBits(STATE_CARET, caretShown);
    CaretRowHooks<T>::ExpandAncestors(caretRow);
    if (caretShown && scroll) CaretRowHooks<T>::HitBox(caretRow)->ScrollIntoView();
}

template <class T, class K>
bool CaretManager<T, K>::SetCaretRow(T* row, bool show, bool scroll) {
    const bool changed = row != caretRow;
    if (changed) {
        if (caretRow) caretRow->SetStateBits(STATE_CARET, false);
        caretRow = row;
    }
    // A new row inherits a visible caret even when show is false; a null row with show false hides
    // it. This runs for an unchanged row too, which may still need showing or scrolling.
    SetCaretShown(show || (row && caretShown), false, scroll);
    return changed;
}

template <class T, class K>
bool CaretManager<T, K>::SetSelectedKey(K key) {
    // The first selection counts as a change even when key equals the default selectedKey, because
    // hasSelection is still false.
    const bool changed = !hasSelection || !(key == selectedKey);
    selectedKey = key;
    hasSelection = true;
    if (markSelection) {
        // A key without a row, or whose row is not in the list now, leaves no row selected (and
        // adds no entry for it).
        auto it = keyRows.find(key);
        T* row = it == keyRows.end() ? nullptr : it->second;
        if (row && std::find(rows.begin(), rows.end(), row) == rows.end()) row = nullptr;
        SetCaretRow(row, false, true);
        for (T* row : rows) row->SetStateBits(STATE_PRESSED, caretRow && row == caretRow);
    }
    return changed;
}

template <class T, class K>
T* CaretManager<T, K>::GetSelectedRow() {
    if (!hasSelection) return nullptr;
    auto it = keyRows.find(selectedKey);
    return it == keyRows.end() ? nullptr : it->second;
}

template <class T, class K>
void CaretManager<T, K>::SetNodeKey(T* row, K key) {
    // The entry is written before RefreshKnown, which derives the hidden flag from it. keyRows is
    // not touched: SetRowForKey fills that direction.
    rowKeys[row] = key;
    row->RefreshKnown();
}

template <class T, class K>
void CaretManager<T, K>::Forget(T* row) {
    rowKeys.erase(row);
    row->RefreshKnown();
}

template <class T, class K>
T* CaretManager<T, K>::FindPrevious(const std::vector<T*>& list, T* row) {
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), row);
    if (it == list.begin()) return row;
    T* prev = it == list.end() ? list.back() : *(it - 1);
    if (!prev->hidden) return prev;
    // A hidden row passes the question on, so that runs of hidden rows are skipped.
    prev = RowAbove(prev);
    // With nothing visible above, the row itself comes back, so the caret can stay where it is.
    return prev && !prev->hidden ? prev : row;
}

template <class T, class K>
T* CaretManager<T, K>::FindNext(const std::vector<T*>& list, T* row) {
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), row);
    // The last row yields itself, and a row outside the list yields the last one, without a look
    // at its hidden flag.
    if (it == list.end() || it + 1 == list.end()) return list.back();
    T* next = *(it + 1);
    if (!next->hidden) return next;
    next = RowBelow(next);
    return next && !next->hidden ? next : row;
}

template <class T, class K>
T* CaretManager<T, K>::FirstVisibleRow() {
    for (T* row : rows)
        if (!row->hidden) return row;
    return nullptr;
}

template <class T, class K>
T* CaretManager<T, K>::LastVisibleRow() {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (!(*it)->hidden) return *it;
    return nullptr;
}

// ---- Keys, presses and pointer motion ----

template <class T, class K>
bool CaretManager<T, K>::ShowCaretOrFirst(WidgetWindow* window) {
    // The pointer's place is stored before the caret moves or the list scrolls, so that a resting
    // pointer can be told from a moved one.
    anchorPoint = window ? window->pointerPosition : kNoPoint;
    if (caretRow) {
        // False is returned only with a shown caret row, so callers may use caretRow without a
        // null check.
        if (caretShown) return false;
        SetCaretShown(true, false, true);
        return true;
    }
    SetCaretRow(FirstVisibleRow(), true, true);
    return true;
}

template <class T, class K>
bool CaretManager<T, K>::MoveCaret(WidgetWindow* window, bool vertical, bool forward) {
    if (!owner->AcquirePointerGrab(window)) return false;
    if (ShowCaretOrFirst(window)) return true;
    if (CaretRowHooks<T>::ExpandOrCollapse(caretRow, vertical, forward)) return true;
    // Left (vertical and forward both false) reaches RowLeftOf, Up (vertical only) reaches
    // RowAbove, and forward sends both Right and Down to RowBelow. A null target clears the caret
    // row, so the next key starts at the first visible row.
    T* target = forward ? RowBelow(caretRow) : vertical ? RowAbove(caretRow) : RowLeftOf(caretRow);
    SetCaretRow(target, true, true);
    return true;
}

template <class T, class K>
bool CaretManager<T, K>::OnReturn(WidgetWindow* window) {
    if (!owner->AcquirePointerGrab(window)) return false;
    if (ShowCaretOrFirst(window)) return true;
    ActivateCaretRow(window, false);
    return true;
}

template <class T, class K>
void CaretManager<T, K>::ActivateCaretRow(WidgetWindow* window, bool byPointer) {
    SetCaretShown(true, false, true);
    if (!caretRow) return;
    // A disabled list, or a missing grab when one is required, still toggles the row's expansion
    // but leaves the selection alone.
    if (!enabled || !(activateWithoutGrab || owner->HasPointerGrab(window))) {
        CaretRowHooks<T>::ToggleExpansion(caretRow, true);
        return;
    }
    auto it = rowKeys.find(caretRow);
    if (it == rowKeys.end()) {
        CaretRowHooks<T>::ToggleExpansion(caretRow, true);
        return;
    }
    // The result decides the forced argument below: choosing key 7 after key 3 passes false,
    // choosing 7 again passes true.
    const bool changed = SetSelectedKey(it->second);
    if (byPointer) OnRowActivated(window);
    else OnRowActivatedByKey(window);
    // The hook may have moved the caret: the row is read again.
    if (caretRow) CaretRowHooks<T>::ToggleExpansion(caretRow, !changed);
}

template <class T, class K>
bool CaretManager<T, K>::OnPointerPress(WidgetWindow* window) {
    // The grab result is kept rather than tested at once, because the chevron is tried even
    // without the grab.
    const bool grabbed = owner->AcquirePointerGrab(window);
    if (!caretRow) {
        SetCaretShown(grabbed, caretShown, true);
        anchorPoint = kNoPoint;
        return false;
    }
    if (CaretRowHooks<T>::ToggleChevronUnderPointer(caretRow)) {
        anchorPoint = kNoPoint;
        return true;
    }
    if (!grabbed) {
        SetCaretShown(false, caretShown, true);
        return false;
    }
    if (CaretRowHooks<T>::HitBox(caretRow)->IsUnderPointer()) {
        ActivateCaretRow(window, true);
        anchorPoint = kNoPoint;
        return true;
    }
    // Passing caretShown as suppress flips it: a shown caret is hidden and a hidden one shown.
    SetCaretShown(true, caretShown, true);
    anchorPoint = kNoPoint;
    return false;
}

template <class T, class K>
bool CaretManager<T, K>::OnPointerMove(WidgetWindow* window) {
    if (owner->ApplyCursor(window)) {
        bool onRow = false;
        if (owner->AcquirePointerGrab(window)) {
            for (T* row : rows) {
                if (row->hidden || !CaretRowHooks<T>::HitBox(row)->IsUnderPointer()) continue;
                // Right after a key the pointer has not moved yet: it leaves the caret alone.
                if (owner->YieldPointerGrab(nullptr)) SetCaretRow(row, true, false);
                // The anchor is reset even if the caret stayed, so a resting pointer does not hold
                // it back at the next move.
                anchorPoint = kNoPoint;
                onRow = true;
                break;
            }
            if (onRow) return true;
        }
        anchorPoint = window ? window->pointerPosition : kNoPoint;
    }
    const bool held = owner->HasPointerGrab(window);
    // Suppressing with !caretShown means this can hide the caret or keep it, never turn it on.
    SetCaretShown(held, !caretShown, false);
    return held;
}

template <class T, class K>
bool CaretManager<T, K>::OnEscape() {
    // caretRow is kept, so the next arrow key or Return shows the caret on the same row again.
    anchorPoint = kNoPoint;
    SetCaretShown(false, false, false);
    return false;
}
