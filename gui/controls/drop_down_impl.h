#pragma once
// The bodies of DropDownBase<T, K>, for the file that instantiates it.
#include "gui/controls/drop_down.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

namespace dropdown_detail {

// A quarter of a length, rounded half away from zero in single precision.
inline int64_t quarter_of(int64_t length) {
    const float v = static_cast<float>(length) * 0.25f;
    return static_cast<int64_t>(v + (v >= 0.0f ? 0.49999997f : -0.49999997f));
}

}  // namespace dropdown_detail

template <class T, class K>
Point DropDownBase<T, K>::DropDownFloater::ApplySize(Point proposed, bool relayout) {
    if (hidden) return size;
    const Point before = size;
    const Point result = OrderedMultiBox::ApplySize(proposed, relayout);
    if (!(size == before) && dropDown->anchorModes[0] == 1) dropDown->UpdateFloaterPosition();
    return result;
}

template <class T, class K>
DropDownBase<T, K>::DropDownBase(VisualSources* sources_, const WidgetPlacement& options, int32_t verticalMode,
                                 bool listActivateWithoutGrab_)
    : OrderedMultiBox(0),
      styleVariant(options.placement),
      listActivateWithoutGrab(listActivateWithoutGrab_),
      sources(sources_),
      floater(this),
      floaterHost(options.popupHost),
      floaterMoveHandler(&floater, &OrderedMultiBox::ApplyCursor) {
    SetColourStyle(styleVariant == 0 ? &sources->theme->dropDownBase : &sources->theme->titleBarHover);
    SetMessageHandler(MSG_POINTER_MOVE, &moveHandler);
    SetMessageHandler(MSG_LEFT_DOWN, &pressHandler);
    SetMessageHandler(MSG_ESCAPE, &escapeHandler);
    SetCursorShape(CURSOR_HAND);
    SetItemValue(1, verticalMode);

    floater.SetSizeStyle(&floaterSizes);
    floater.SetColourStyle(&floaterColours);
    floater.clampToParent = true;
    floater.Hide();
    floater.SetMessageHandler(MSG_LEFT_DOWN, &floaterPressHandler);
    floater.SetMessageHandler(MSG_POINTER_MOVE, &floaterMoveHandler);
    floater.SetMessageHandler(MSG_ESCAPE, &escapeHandler);
    floater.SetCursorShape(CURSOR_HAND);
    if (floaterHost) floaterHost->AddChild(&floater);
}

template <class T, class K>
DropDownBase<T, K>::~DropDownBase() {
    DetachFloater();
    ScrollableBox* container = listContainer;
    listContainer = nullptr;
    if (container) {
        floater.RemoveChild(container);
        delete container;
    }
}

template <class T, class K>
void DropDownBase<T, K>::DetachFloater() {
    // The host outlives the drop-down: it must hold no child that is about to be freed.
    if (floater.parent) floater.parent->RemoveChild(&floater);
}

template <class T, class K>
void DropDownBase<T, K>::OnMoved() {
    UpdateFloaterPosition();
}

template <class T, class K>
Point DropDownBase<T, K>::ApplySize(Point proposed, bool relayout) {
    if (hidden) return size;
    const Point before = allocatedSize;
    const Point result = OrderedMultiBox::ApplySize(proposed, relayout);
    if (!(allocatedSize == before)) UpdateFloaterMinSize();
    return result;
}

template <class T, class K>
void DropDownBase<T, K>::UpdateHover(WidgetWindow* window) {
    hovered = IsHoveredOrCursorBox(window);
    SetStateBits(STATE_HOVER, hovered || open);
}

template <class T, class K>
void DropDownBase<T, K>::UpdateChildColours() {
    OrderedMultiBox::UpdateChildColours();
    floaterColours.SetBackgroundColour(backgroundColour);
}

template <class T, class K>
void DropDownBase<T, K>::SetInactive(bool inactive, bool) {
    SetStateBits(STATE_INACTIVE, inactive);
    floater.SetStateBits(STATE_INACTIVE, inactive);
    if (listContainer) listContainer->SetStateBits(STATE_INACTIVE, inactive);
}

template <class T, class K>
void DropDownBase<T, K>::UpdateFloaterMinSize() {
    floaterSizes.SetMinSize(allocatedSize.x, 0);
}

template <class T, class K>
void DropDownBase<T, K>::AttachList(CaretManager<T, K>* list) {
    if (!list || caret) return;
    caret = list;
    listContainer = new ScrollableBox(sources, list->owner, 0);
    listContainer->SetSizeStyle(&sources->metrics->floaterList);
    floater.AddChild(listContainer);
    // Replaces the manager's own pointer-move handler on the list, which it calls first.
    list->owner->SetMessageHandler(MSG_POINTER_MOVE, &listMoveHandler);
    RequestRelayout();
}

template <class T, class K>
void DropDownBase<T, K>::SetOpen(bool want) {
    if (want == open || !caret) return;
    open = want;
    SetStateBits(STATE_HOVER, want || hovered);
    floater.SetVisible(want);
    if (!want) {
        caret->SetCaretShown(false, false, false);
        return;
    }
    caret->OnListOpen();
    UpdateFloaterMinSize();
    UpdateFloaterPosition();
    if (!open) return;  // out of view: closed again
    if (caret->HasNoOptions()) {
        SetOpen(false);
        return;
    }
    if (caret->HasSelection()) {
        auto it = caret->keyRows.find(caret->selectedKey);
        caret->SetCaretRow(it == caret->keyRows.end() ? nullptr : it->second, false, true);
    }
}

template <class T, class K>
void DropDownBase<T, K>::SetItemValue(int axis, int32_t mode) {
    if (axis < 0 || axis > 1 || anchorModes[axis] == mode) return;
    anchorModes[axis] = mode;
    UpdateFloaterPosition();
}

template <class T, class K>
void DropDownBase<T, K>::UpdateFloaterPosition() {
    if (!open) return;
    const Rect r = outerRect;
    const Point at = position;
    const Point s = hidden ? Point{} : size;
    if (r.left > at.x + 5 || r.right - r.left < dropdown_detail::quarter_of(s.x) || r.top > at.y + 5 ||
        r.bottom - r.top < dropdown_detail::quarter_of(s.y)) {
        SetOpen(false);
        return;
    }
    WidgetWindow* window = WidgetWindow::Current();
    int64_t x = at.x, y = at.y;
    switch (anchorModes[0]) {
        case 1: x += s.x - (floater.hidden ? 0 : floater.size.x); break;
        case 2:
            if (window) x = window->pointerPosition.x;
            break;
        default: break;
    }
    switch (anchorModes[1]) {
        case 1: y += s.y; break;
        case 2:
            if (window) y = window->pointerPosition.y;
            break;
        default: break;
    }
    const Point origin = floaterHost ? floaterHost->contentOrigin : Point{};
    floater.SetPosition(Point{x - origin.x, y - origin.y});
}

template <class T, class K>
bool DropDownBase<T, K>::OnPress(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    SetOpen(!open);
    if (open) return true;
    HandleMessage(MSG_ACTIVATE, window);
    return true;
}

template <class T, class K>
bool DropDownBase<T, K>::CloseIfOpen() {
    if (!open) return false;
    SetOpen(false);
    return true;
}

template <class T, class K>
bool DropDownBase<T, K>::OnFloaterPress(WidgetWindow* window) {
    const bool grab = floater.AcquirePointerGrab(window);
    if (IsHoveredOrCursorBox(window)) return grab;
    if (!grab || !listContainer || !listContainer->IsUnderPointer()) CloseIfOpen();
    return grab;
}

template <class T, class K>
bool DropDownBase<T, K>::OnPointerMove(WidgetWindow* window) {
    const bool result = ApplyCursor(window);
    if (result && caret) caret->SetCaretShown(true, !caret->IsCaretShown(), false);
    return result;
}

template <class T, class K>
bool DropDownBase<T, K>::OnListPointerMove(WidgetWindow* window) {
    if (!caret) return false;
    if (caret->OnPointerMove(window)) return true;
    if (floater.AcquirePointerGrab(window)) {
        caret->SetCaretShown(true, !caret->IsCaretShown(), false);
    } else if ((listContainer && listContainer->AcquirePointerGrab(window)) || IsHoveredOrCursorBox(window)) {
        // The pointer is on the container's bars or back on the drop-down: the caret stays.
    } else {
        caret->SetCaretShown(false, false, false);
    }
    return false;
}
