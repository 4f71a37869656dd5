#pragma once
// DropDownBase<T, K>: the part every widget shares that opens a floating list. The drop-down is
// a row the user presses; its floater, a column shown in the window's layer of floating parts
// (the floater host), holds the list (a box with a CaretManager<T, K>) inside a scroll container
// and sits next to the drop-down. The base opens and closes the floater, places it and keeps it
// at least as wide as the drop-down, and handles the pointer and Escape around the list. What
// the closed drop-down shows and which list it opens belong to the derived widgets
// (gui/controls/drop_down_box.h).
//
// The floater and its two styles live inside the drop-down; the floater is a child of the
// host, and the drop-down takes it out of the host before it goes. The list belongs to whoever
// made it; the scroll container around it belongs to the drop-down.
//
// The bodies are in gui/controls/drop_down_impl.h, included by the file that instantiates the
// template for a row and key type (drop_down.cpp does for option lists).
#include <cstdint>

#include "gui/controls/caret_manager.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/size_style.h"

class NavigablePage;
class ScrollableBox;
class SimpleOption;
class TreeNode;
struct VisualSources;
struct WidgetPlacement;

template <class T, class K>
class DropDownBase : public OrderedMultiBox {
public:
    class DropDownFloater : public OrderedMultiBox {
    public:
        explicit DropDownFloater(DropDownBase* owner) : OrderedMultiBox(1), dropDown(owner) {}
        ~DropDownFloater() override = default;
        // Nothing while hidden; a new size re-places the floater when right edges are aligned.
        Point ApplySize(Point proposed, bool relayout) override;

        DropDownBase* dropDown;  // not owned
    };

    // verticalMode: 0 opens the floater over the drop-down, 1 just below it (SetItemValue).
    DropDownBase(VisualSources* sources, const WidgetPlacement& options, int32_t verticalMode,
                 bool listActivateWithoutGrab);
    // Takes the floater out of its host, deletes the scroll container (the list only leaves it).
    ~DropDownBase() override;

    // ---- Box ----
    void OnMoved() override;
    Point ApplySize(Point proposed, bool relayout) override;
    // An open drop-down keeps its hover look.
    void UpdateHover(WidgetWindow* window) override;
    // The floater is painted in the drop-down's background colour.
    void UpdateChildColours() override;

    // ---- own virtual operations ----
    // STATE_INACTIVE on the drop-down, the floater and the scroll container; captionInactive is
    // for the captions of derived widgets.
    virtual void SetInactive(bool inactive, bool captionInactive);
    // The floater never narrower than the drop-down.
    virtual void UpdateFloaterMinSize();

    // Attaches the list whose caret manager is given (once, right after construction).
    void AttachList(CaretManager<T, K>* list);
    // Opens or closes the floater; nothing without a list.
    void SetOpen(bool want);
    bool IsOpen() const { return open; }
    // axis 0: horizontal mode (0 left edges aligned, 1 right edges, 2 at the pointer); axis 1:
    // vertical mode (0 over the drop-down, 1 just below, 2 at the pointer).
    void SetItemValue(int axis, int32_t mode);
    // While open: closes when the drop-down is scrolled out of view, else places the floater.
    void UpdateFloaterPosition();
    // Takes the floater out of its host (the destructors of derived widgets call it first).
    void DetachFloater();

    // ---- message handlers ----
    bool OnPress(WidgetWindow* window);
    bool CloseIfOpen();
    bool OnFloaterPress(WidgetWindow* window);
    bool OnPointerMove(WidgetWindow* window);
    bool OnListPointerMove(WidgetWindow* window);

    int16_t styleVariant;
    bool listActivateWithoutGrab;
    VisualSources* sources;
    int32_t anchorModes[2] = {0, 1};
    ColourStyle floaterColours;
    SizeStyle floaterSizes;
    DropDownFloater floater;
    ScrollableBox* listContainer = nullptr;  // owning
    Box* floaterHost;                        // not owned
    CaretManager<T, K>* caret = nullptr;     // not owned here
    bool open = false;
    ControlFunctionW<DropDownBase> moveHandler{this, &DropDownBase::OnPointerMove};
    ControlFunctionW<DropDownBase> pressHandler{this, &DropDownBase::OnPress};
    ControlFunctionW<DropDownBase> floaterPressHandler{this, &DropDownBase::OnFloaterPress};
    ControlFunctionW<DropDownBase> listMoveHandler{this, &DropDownBase::OnListPointerMove};
    ControlFunctionW<OrderedMultiBox> floaterMoveHandler;
    ControlFunction<DropDownBase> escapeHandler{this, &DropDownBase::CloseIfOpen};
};

// Instantiated once, in drop_down.cpp.
extern template class DropDownBase<SimpleOption, int>;
extern template class DropDownBase<TreeNode, int>;
extern template class DropDownBase<TreeNode, NavigablePage*>;
