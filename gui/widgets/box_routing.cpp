// Message routing, pointer ownership, hit tests, wheel gestures and context actions of boxes.
#include <algorithm>

#include "gui/controls/context_menu.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/box.h"
#include "gui/widgets/message_handlers.h"
#include "gui/widgets/widget_window.h"
#include "platform/thread_failure.h"

bool MessageHandlerMap::Insert(int message, ControlFunctionBase* handler) {
    if (message < 0 || message >= kGuiMessageCount) return false;
    entries[message] = handler;
    const uint64_t bit = uint64_t{1} << message;
    const bool wasNew = (mask & bit) == 0;
    mask |= bit;
    return wasNew;
}

ControlFunctionBase* MessageHandlerMap::Find(int message) const { return Has(message) ? entries[message] : nullptr; }

namespace {

uint64_t bit_of(int message) {
    return (message >= 0 && message < kGuiMessageCount) ? (uint64_t{1} << message) : 0;
}

bool has_handler(const Box* b, uint64_t bit) { return b->handlers && (b->handlers->mask & bit) != 0; }

// The box under the pointer may take the hover for this message.
void hover_step(Box* b, int message, WidgetWindow* w) {
    if (w && !w->hoveredBox && !b->hitChildrenOnly && is_hover_taking_message(message) && !b->hidden &&
        b->IsUnderPointer())
        w->SetHoveredBox(b);
}

// A handler that throws counts as not handled; the event loop goes on.
bool guarded_call(ControlFunctionBase* handler, WidgetWindow* w) {
    try {
        return handler->Invoke(w);
    } catch (...) {
        record_last_error("Widget message handler");
        on_thread_exception();
        return false;
    }
}

void make_hovered(WidgetWindow* w, Box* b) {
    if (w) w->SetHoveredBox(b);
}

}  // namespace

// ---- Handlers and masks ----

bool Box::SetMessageHandler(int message, ControlFunctionBase* handler) {
    if (message < 0 || message >= kGuiMessageCount) return false;
    if (!handlers) handlers = new MessageHandlerMap;
    const bool wasNew = handlers->Insert(message, handler);
    if (wasNew && parent) PropagateMessageMask(parent, message);
    return wasNew;
}

void Box::PropagateMessageMask(Box* box, int message) {
    const uint64_t bit = bit_of(message);
    for (Box* b = box; b && bit; b = b->parent) {
        if (b->subtreeMessages & bit) break;
        b->subtreeMessages |= bit;
    }
}

void Box::AttachChildMessages(Box* child) {
    if (!child->hidden) RequestRelayout();
    uint64_t bits = child->subtreeMessages | (child->handlers ? child->handlers->mask : 0);
    bits &= (uint64_t{1} << kGuiMessageCount) - 1;
    while (bits) {
        const int m = __builtin_ctzll(bits);
        bits &= bits - 1;
        PropagateMessageMask(this, m);
    }
}

// ---- Dispatch ----

bool Box::DispatchMessage(int message, WidgetWindow* window) {
    const uint64_t bit = bit_of(message);
    if (!bit) return false;
    if (window && ((subtreeMessages & bit) || has_handler(this, bit))) ++window->boxesVisited;
    if (subtreeMessages & bit) {
        if (DispatchToChildren(message, window)) return true;
    } else if (!has_handler(this, bit)) {
        return false;
    }
    hover_step(this, message, window);
    return has_handler(this, bit) ? guarded_call(handlers->entries[message], window) : false;
}

bool Box::HandleMessage(int message, WidgetWindow* window) {
    const uint64_t bit = bit_of(message);
    if (!bit) return false;
    hover_step(this, message, window);
    return has_handler(this, bit) ? guarded_call(handlers->entries[message], window) : false;
}

bool Box::DispatchToChildren(int message, WidgetWindow* window) {
    const uint64_t bit = bit_of(message);
    if (!bit) return false;
    const bool broadcast = is_broadcast_message(message);
    bool handled = false;
    // Handlers may add or remove children (and free the removed ones) while the walk runs: each
    // step reads the list afresh and, after a change, goes on below the child it just asked, so
    // the walk never touches a removed child.
    size_t i = children.size();
    uint64_t version = childrenVersion;
    auto still_child = [&](Box* c, size_t& at) {
        if (childrenVersion == version) return true;
        version = childrenVersion;
        auto it = std::find(children.begin(), children.end(), c);
        if (it == children.end()) {
            at = std::min(at, children.size());
            return false;
        }
        at = static_cast<size_t>(it - children.begin());
        return true;
    };
    while (i > 0) {
        --i;
        Box* c = children[i];
        if (c->hidden) continue;
        const bool inMap = has_handler(c, bit);
        const bool inSubtree = (c->subtreeMessages & bit) != 0;
        if (!inMap && !inSubtree) {
            if (broadcast && window && window->hoveredBox == c) make_hovered(window, this);
            continue;
        }
        if (window) ++window->boxesVisited;
        if (inSubtree) {
            const bool r = c->DispatchToChildren(message, window);
            const bool present = still_child(c, i);
            if (r) {
                if (!broadcast) return true;
                make_hovered(window, this);
                handled = true;
                continue;
            }
            if (!present) continue;  // removed by a handler below it: its own handler is not asked
        }
        const bool r = c->HandleMessage(message, window);
        still_child(c, i);
        handled |= r;
        if (!broadcast) {
            if (r) return true;
            continue;
        }
        if (r || (window && window->hoveredBox == c)) make_hovered(window, this);
    }
    if (handled) return true;
    hover_step(this, message, window);
    return false;
}

// ---- Pointer ownership ----

bool Box::IsHovered(WidgetWindow* window) const { return window && window->hoveredBox == this; }

bool Box::IsHoveredOrCursorBox(WidgetWindow* window) const {
    return window && (window->hoveredBox == this || window->cursorBox == this);
}

bool Box::HasPointerGrab(WidgetWindow* window) const { return window && window->grabBox == this; }

bool Box::AcquirePointerGrab(WidgetWindow* window) {
    if (!window) return false;
    if (window->grabBox == this) return true;
    if (!IsHoveredOrCursorBox(window)) return false;
    if (window->grabBox) return false;
    return window->GrabPointer(this);
}

bool Box::ApplyCursor(WidgetWindow* window) { return ApplyCursorShape(window, GetCursorShape()); }

bool Box::ApplyCursorShape(WidgetWindow* window, int32_t shape) {
    if (!IsHovered(window)) {
        hovered = false;
        return false;
    }
    window->SetCursorBox(this);
    window->SetCursor(shape);
    hovered = true;
    return true;
}

void Box::SetCursorShape(int32_t shape) {
    if (!handlers || handlers->cursorShape == shape) return;
    handlers->cursorShape = shape;
    NotifyHitTestChanged();
}

int32_t Box::GetCursorShape() const { return handlers ? handlers->cursorShape : 0; }

void Box::MakeCursorBox(WidgetWindow* window) {
    if (window) window->SetCursorBox(this);
}

// ---- Hit tests ----

bool Box::IsUnderPointer() {
    WidgetWindow* w = WidgetWindow::Current();
    if (!w) return false;
    if (hitChildrenOnly) {
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i]->IsUnderPointer()) return true;
        return false;
    }
    return point_in_rect(VisibleRect(), w->pointerPosition);
}

bool Box::IsPointerInContent() {
    WidgetWindow* w = WidgetWindow::Current();
    if (!w) return false;
    const Point p = w->pointerPosition;
    if (!hitChildrenOnly) return point_in_rect(childrenRect, p);
    for (Box* c : children) {
        if (c->hitChildrenOnly) {
            for (Box* g : c->children)
                if (g->IsUnderPointer()) return true;
        } else if (point_in_rect(c->VisibleRect(), p)) {
            return true;
        }
    }
    return false;
}

void Box::SetHitChildrenOnly(bool flag) {
    if (hitChildrenOnly == flag) return;
    hitChildrenOnly = flag;
    if (IsUnderPointer()) NotifyHitTestChanged();
}

// ---- Scrolling ----

bool Box::DispatchScroll(WidgetWindow* window, float dx, float dy, uint8_t source) {
    ScrollGesture& g = scrollGesture;
    g.source = source;
    g.delta[0] = dx;
    g.delta[1] = dy;
    const bool handled = DispatchMessage(MSG_SCROLL, window);
    if ((g.start.x == NO_POINT_VALUE || g.start.y == NO_POINT_VALUE) && window) g.start = window->pointerPosition;
    const timespec now = scroll_clock_now();
    g.time[0] = g.time[1] = now;
    return handled;
}

// ---- Context actions ----

void Box::AddContextAction(VisualSources* sources, int kind, ControlFunctionBase* action) {
    AddContextAction(sources, kind, action, nullptr, nullptr, 0);
}

void Box::AddContextAction(VisualSources* sources, int kind, ControlFunctionBase* action,
                           const ContextAvailability* availability, const ContextLabel* label,
                           int32_t reservedChars) {
    if (kind < 0 || kind >= kContextActionKinds) return;
    if (!contextActions) contextActions = new ContextActionTable(this);
    if (!contextActions->installed) {
        contextActions->installed = true;
        SetMessageHandler(MSG_RIGHT_DOWN, &contextActions->rightPress);
    }
    if (sources && sources->contextMenu) {
        contextActions->menu = sources->contextMenu;
        sources->contextMenu->SetItemWidth(kind, this, reservedChars);
    }
    ContextActionTable::Entry& e = contextActions->entries[kind];
    e.action = action;
    e.label = label;
    e.availability = availability;
}

std::string Box::GetContextActionLabel(int kind) const {
    if (!contextActions || kind < 0 || kind >= kContextActionKinds) return std::string();
    const ContextLabel* label = contextActions->entries[kind].label;
    return (label && *label) ? (*label)() : std::string();
}

bool Box::IsContextActionAvailable(int kind) const {
    if (!contextActions || kind < 0 || kind >= kContextActionKinds) return true;
    const ContextAvailability* a = contextActions->entries[kind].availability;
    return (a && *a) ? (*a)() : true;
}

ControlFunctionBase* Box::GetContextAction(int kind) const {
    if (!contextActions || kind < 0 || kind >= kContextActionKinds) return nullptr;
    return contextActions->entries[kind].action;
}

bool Box::OpenContextMenu(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    window->OpenContextMenu(this);
    return true;
}
