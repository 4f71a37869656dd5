#pragma once
// Box: the base of every widget of the window interface (containers, texts, icons, buttons,
// sliders, displays, pages, the root interface). The interface is a retained tree of boxes owned
// by one window; all box code runs on the window's event-loop thread and takes no lock.
//
// A box knows its parent and its children, takes its spacing and colours from two shared styles,
// carries state bits that select state colours, decides its own visibility, keeps its layout
// sizes and rectangles and its pending damage, routes the input messages it is sent to the
// handlers it and its descendants installed, and may show a parameter (paramControl).
//
// Ownership: a box owns neither its children, nor its styles, its callback objects or its
// parent; widgets own the boxes they create. A box leaves its parent through RemoveChild; one
// destroyed while still attached leaves its parent, its children and every window-wide
// reference to it (hovered, cursor and grab box, the editing field, the scroll targets).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/widgets/geometry.h"
#include "params/param_widget.h"

class ColourStyle;
class IDrawBufferBase;
class SizeStyle;
class WidgetWindow;
struct ContextActionTable;
struct MessageHandlerMap;

// The label text of a context-menu entry, and whether the entry is offered now.
using ContextLabel = std::function<std::string()>;
using ContextAvailability = std::function<bool()>;

// Damage levels: nothing, descendants only, content, everything.
constexpr int32_t DAMAGE_NONE = 0;
constexpr int32_t DAMAGE_DESCENDANTS = 1;
constexpr int32_t DAMAGE_CONTENT = 2;
constexpr int32_t DAMAGE_FULL = 3;

class Box : public ParamWidget {
public:
    Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    // Frees the handler map and the context-action table, leaves the styles' listener lists,
    // clears every window-wide reference to this box, leaves the parent (RemoveChild), clears
    // the children's parent links, and deletes a control link still attached.
    ~Box() override;

    // ---- Virtual operations ----
    // Routing (box_routing.cpp).
    virtual bool ApplyCursor(WidgetWindow* window);
    // The area that answers hit tests in this subtree changed; forwards to the parent.
    virtual void NotifyHitTestChanged();
    // Asked when another box (null after a message) wants the grab; true lets it go.
    virtual bool YieldPointerGrab(Box* other);
    void SetEnabled(bool enabled) override;
    // Base: hiddenByModel.
    virtual bool WantsHidden();
    virtual bool UpdateHiddenState(bool relayoutParent);
    void UpdateValue() override;
    void UpdateOptions() override;
    void UpdateActiveState() override;
    virtual void OnMoved();
    virtual void OnContentMoved();
    virtual void ScrollIntoView();
    virtual void ReleaseScrollIntoView();
    // Base: forward to the parent; a scroll container records or clears its scroll target.
    virtual void ScrollChildIntoView(Box* child);
    virtual void ReleaseChildScroll(Box* child);
    // Layout (box_layout.cpp).
    virtual bool UpdatePreferredSize();
    virtual bool InvalidateLayout(bool recheckVisibility);
    virtual bool OnSpacingChanged();
    virtual void OnExtentChanged();
    virtual void OnTextChanged();
    virtual Point GetSpacingSize();
    virtual Point ApplySize(Point proposed, bool relayout);
    virtual bool UpdateContentRect(bool tellParent);
    // State and colours.
    virtual void SetStateBits(uint64_t mask, bool on);
    virtual bool SetStretch(int32_t horizontal, int32_t vertical);
    virtual void UpdateHover(WidgetWindow* window);
    virtual bool SetVisible(bool visible);
    virtual bool ComputeHidden();
    // Repaints what lies above a freshly drawn area of child: the later siblings, then up the tree.
    virtual void RedrawOverlapping(IDrawBufferBase* buffer, Box* child, const Rect& rect);
    virtual bool HasSurface();
    virtual bool IsOpaque();
    // Tree.
    virtual void AddChild(Box* child);
    virtual bool RemoveChild(Box* child);
    virtual void RemoveAllChildren();
    // Container hooks (base: nothing, or (0, 0)).
    virtual void ArrangeChildren(bool relayout);
    virtual void PositionChildren();
    virtual bool CountVisibleChildren();
    virtual void MeasureChildren();
    virtual Point GetMinContentSize();
    virtual Point GetPreferredContentSize();
    virtual Point QueryPreferredContentSize(Point insets);
    virtual void LayoutChildren();
    virtual void UpdateContentColour(bool damage);
    virtual void UpdateChildColours();
    virtual bool IsEmpty();
    virtual bool ComputeEffectivelyHidden();
    virtual void UpdateEffectivelyHidden();
    // Drawing (base: nothing).
    virtual void DrawContent(IDrawBufferBase* buffer);
    virtual void DrawBorder(IDrawBufferBase* buffer);
    virtual void AddDamage(const Rect& rect);

    // ---- Tree ----
    // Moves box to the end of newParent's children unless it is already placed right.
    static void MoveTo(Box* box, Box* newParent, const std::vector<Box*>* order);
    static bool IsOrderConsistent(Box* box, const std::vector<Box*>* order);

    // ---- State, colours and styles ----
    void UpdateBackgroundColour(bool damage, bool recheckVisibility);
    void UpdateBorderColour(bool damage, bool recheckVisibility);
    // After an opacity change to or from 0: damages the whole outer area (with damage) and
    // re-decides visibility.
    void RecheckSurface(bool damage);
    uint32_t GetInheritedBackground();
    void SetSizeStyle(SizeStyle* style);
    void ClearSizeStyle();
    void OnSizeStyleChanged(bool recheckVisibility);
    void SetColourStyle(ColourStyle* style);
    void ClearColourStyle();
    void OnStyleReplaced();

    // ---- Visibility ----
    void Show();
    void Hide();
    void SetHiddenByModel(bool hidden) override;
    bool UpdateVisibility(bool relayoutParent);
    void MarkAsFiller();

    // ---- Derived predicates ----
    // The box has a colour style that paints neither a background nor a border.
    bool LacksSurface() const;
    // outerRect when the box paints a surface of its own, else childrenRect.
    Rect VisibleRect() const;
    bool HasBorder() const;
    // Padding plus border per side; zero without a size style.
    Insets GetInsets() const;

    // ---- Layout and geometry (box_layout.cpp) ----
    bool ComputeSizes();
    bool SetFixedSize(Point size);
    // Raises the layout levels and re-measures from this box up while sizes or visibility change.
    void RequestRelayout();
    void RaiseLayoutLevel(int32_t level);
    bool SetSize(Point allocated, bool relayout);
    void AlignContent();
    void SetPosition(Point offset);
    void SetContentOffset(int axis, int64_t value);
    void SetOuterSize(Point size);
    // Stores the outer size and re-places the box (damaging a border that moved with it).
    void ResizeOuter(Point size);
    bool ClampIntoArea(Point& size, Point limit);
    void UpdatePosition();
    bool UpdateGeometry(const Rect& oldVisible);
    void Relocate();

    // ---- Damage (box_damage.cpp) ----
    void InvalidateRect(const Rect& rect, int32_t level);
    void MergeDamage(Rect rect, int32_t level);
    void PropagateDamage(const Rect& rect, int32_t level);
    bool CoversRect(const Rect& rect);
    void ClearDamage();
    // Hands every pending damage rectangle (levels 2 and 3) to the window; boxes at level 0 are
    // not entered.
    void CollectDamage(WidgetWindow* window);
    // The paint entry, on the root after CollectDamage: repaints the pending damage in tree order
    // and clears it.
    void DrawDamaged(IDrawBufferBase* buffer);
    // Draws rect of this box at level 3 (background, border, content) or 2 (content), then its
    // children: all of them over rect when full, else those with damage pending.
    void Draw(IDrawBufferBase* buffer, const Rect& rect, int32_t level, bool full);
    void DrawChildren(IDrawBufferBase* buffer, const Rect& rect, int32_t level, bool full);
    // The background over the current clip: opaque, blended, or nothing for alpha 0.
    void FillBackground(IDrawBufferBase* buffer);
    // Repaints rect of this subtree unless pending damage will; true when pending damage takes
    // care of it.
    bool DrawRegion(IDrawBufferBase* buffer, const Rect& rect);
    // The first step of RedrawOverlapping: true when this box's own pending damage takes care of
    // rect (where it overlaps only part of it, the rest has been repaired through
    // RedrawOverlapping here).
    bool RepairOutsideOwnDamage(IDrawBufferBase* buffer, Box* child, const Rect& rect);
    // Repaints the children from index from on over rect, leaving out the areas that their own
    // pending damage will repaint, then repairs what lies above this box over what is left.
    void RepairAbove(IDrawBufferBase* buffer, size_t from, const Rect& rect);
    // DrawChildren's step for a child that holds damage of its own beside rect (which this box
    // repainted): true when it drew the child's damage and the rest of rect separately.
    bool DrawBesidePendingDamage(IDrawBufferBase* buffer, Box* child, const Rect& rect);

    // ---- Routing (box_routing.cpp) ----
    // Installs handler for the message (replacing an earlier one, which is left alone); true when
    // the message's bit was new. The handler is not owned.
    bool SetMessageHandler(int message, ControlFunctionBase* handler);
    static void PropagateMessageMask(Box* box, int message);
    void AttachChildMessages(Box* child);
    // The window's entry with the root box; true when some handler took the message.
    bool DispatchMessage(int message, WidgetWindow* window);
    bool DispatchToChildren(int message, WidgetWindow* window);
    bool HandleMessage(int message, WidgetWindow* window);
    bool IsHovered(WidgetWindow* window) const;
    bool IsHoveredOrCursorBox(WidgetWindow* window) const;
    bool HasPointerGrab(WidgetWindow* window) const;
    bool AcquirePointerGrab(WidgetWindow* window);
    bool ApplyCursorShape(WidgetWindow* window, int32_t shape);
    void SetCursorShape(int32_t shape);
    int32_t GetCursorShape() const;
    void MakeCursorBox(WidgetWindow* window);
    bool IsUnderPointer();
    bool IsPointerInContent();
    void SetHitChildrenOnly(bool flag);
    // A wheel step: MSG_SCROLL with the gesture's deltas and source set.
    bool DispatchScroll(WidgetWindow* window, float dx, float dy, uint8_t source);

    // ---- Context actions (box_routing.cpp) ----
    void AddContextAction(VisualSources* sources, int kind, ControlFunctionBase* action) override;
    void AddContextAction(VisualSources* sources, int kind, ControlFunctionBase* action,
                          const ContextAvailability* availability, const ContextLabel* label,
                          int32_t reservedChars);
    std::string GetContextActionLabel(int kind) const;
    bool IsContextActionAvailable(int kind) const;
    // The action registered for the kind, or null.
    ControlFunctionBase* GetContextAction(int kind) const;
    // The right-press handler: opens the window's context menu for this box.
    bool OpenContextMenu(WidgetWindow* window);

    // ---- The record ----
    bool clampToParent = false;
    bool stylesApplied = false;
    Box* parent = nullptr;
    std::vector<Box*> children;  // drawing order: the last lies on top and is asked first
    bool hitChildrenOnly = false;
    bool hovered = false;
    Point position;
    Point contentOrigin;
    Point offset;
    Point contentOffset;
    Point clampCorrection;
    SizeStyle* sizeStyle = nullptr;
    Point fixedSize = kNoPoint;
    Point size;
    Point allocatedSize;
    Point contentSize;
    Point minSize;
    Point preferredSize;
    Rect outerRect;
    Rect clipRect;
    Rect childrenRect;
    ColourStyle* colourStyle = nullptr;
    uint64_t stateBits = 0;
    uint32_t backgroundColour = 0;
    uint32_t borderColour = 0;
    int32_t stretch[2] = {4, 4};
    int32_t visibleChildCount = 0;
    int32_t visibleFillerCount = 0;
    bool hiddenByCode = false;
    bool hiddenByModel = false;
    bool wantsHidden = false;
    bool hidden = false;
    bool effectivelyHidden = true;
    int32_t layoutLevel = 2;
    int32_t damageLevel = 0;
    Rect damageRect;
    uint64_t subtreeMessages = 0;  // bit m: some strict descendant handles message m
    MessageHandlerMap* handlers = nullptr;
    ContextActionTable* contextActions = nullptr;
    bool filler = false;
    // Counts every change of children, so that a walk over them notices a handler that added
    // or removed children.
    uint64_t childrenVersion = 0;

private:
    void SetParent(Box* newParent);
    void Recolour(bool recheck);
};
