/*
 * Shows a viewport of a content box that may be larger, with two bars, a corner and an edge fader
 * as member boxes. A bar's value is the scrolled fraction; ApplyScroll turns it into a pixel
 * shift, and RederiveValues goes the opposite way. Wheel, drag, pan and SetScrollFractions end in
 * Scrollbar::MoveValue, which drops the scroll target and calls ApplyScroll on the owner.
 * ArrangeChildren sizes the content before the bars, then brings the target into view, then
 * settles the offsets. A locked list of live containers lets ForgetTarget clear pointers to one
 * box from all of them.
 */
#include "gui/widgets/scrollable_box.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

namespace {

int64_t along(const Point& p, int axis) { return axis == 0 ? p.x : p.y; }
int64_t& along(Point& p, int axis) { return axis == 0 ? p.x : p.y; }

// The live scroll containers, so that a box destroyed anywhere below one (also after its
// branch left the container) never stays its scroll target.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
std::vector<ScrollableBox*>& registry() {
    static std::vector<ScrollableBox*> list;
    return list;
}

}  // namespace

// ---- Scrollbar ----

Scrollbar::Scrollbar(VisualSources* sources, uint8_t axis_, ScrollableBox* owner_)
    : ScrollingSplitController(this, axis_), owner(owner_) {
    SetSizeStyle(&sources->metrics->scrollbar);
    SetColourStyle(&sources->theme->scrollTrack);
    thumb.SetColourStyle(&sources->theme->scrollThumb);
    AddChildAndSelect(&thumb, true);
}

void Scrollbar::SetPageFraction(float f) {
    // An equal fraction ends here, so repeated layouts of the owner do not lay out the bar again
    // each time.
    if (f == pageFraction) return;
    pageFraction = f;
    layoutLevel = 2;
    ApplySize(allocatedSize, true);
}

bool Scrollbar::MoveValue(float v) {
    if (!ScrollingSplitController::SetValue(v)) return false;
    if (owner) {
        // The target goes first, so that the next layout does not undo a move by the user; code
        // that moves the bars on behalf of the target has to restore it.
        owner->scrollTarget = nullptr;
        owner->ApplyScroll();
    }
    return true;
}

bool Scrollbar::SetValue(float v) { return MoveValue(v); }

void Scrollbar::UpdateHandleRect() { handleRect = thumb.outerRect; }

bool Scrollbar::OnDrag() {
    // With value 0.9 and 0.3 pending, a stop at 1 leaves 0.2 in accumulator; dragOffset becomes
    // the same rest in pixels.
    const float x = value;
    MoveValue(x + accumulator);
    // What clamping refused stays pending: the pointer must come back before the thumb moves.
    accumulator = x + accumulator - value;
    dragOffset = FractionToPixels(accumulator);
    return true;
}

int64_t Scrollbar::GetHandleOffset() { return along(thumb.offset, SplitController::axis); }

int64_t Scrollbar::GetHandleLength() {
    return thumb.hidden ? 0 : along(thumb.allocatedSize, SplitController::axis);
}

void Scrollbar::ApplyWheelStep() {
    // A step is a fifth of the visible page: with a page fraction of 0.25 and an accumulator of 1
    // the value moves by 0.05.
    MoveValue(value + GetStepFraction() * accumulator * GetPageFraction());
    accumulator = 0.0f;
}

void Scrollbar::JumpToPressedPosition() {
    // Here accumulator holds the wanted value itself, not a difference. Clearing it and dragOffset
    // lets a following drag start from the new place.
    MoveValue(accumulator);
    accumulator = 0.0f;
    dragOffset = 0;
}

float Scrollbar::GetPageFraction() { return pageFraction; }

float Scrollbar::GetStepFraction() { return 0.2f; }

void Scrollbar::UpdateHover(WidgetWindow* window) {
    OverlayBox::UpdateHover(window);
    thumb.SetStateBits(STATE_HOVER, hovered);
}

bool Scrollbar::UpdateContentRect(bool tellParent) {
    const bool changed = OverlayBox::UpdateContentRect(tellParent);
    UpdateHandleRect();
    return changed;
}

void Scrollbar::ArrangeChildren(bool) {
    const int a = SplitController::axis;
    const int64_t length = round_half_away(static_cast<double>(pageFraction) * static_cast<double>(along(contentSize, a)));
    Point s = contentSize;
    along(s, a) = length;
    thumb.ApplySize(s, false);
    UpdateHandleRect();
}

void Scrollbar::PositionChildren() {
    Point at{};
    along(at, SplitController::axis) = GetHandleStart();
    thumb.SetPosition(at);
    UpdateHandleRect();
}

// ---- ScrollableBox ----

ScrollableBox::ScrollableBox(VisualSources* sources, Box* content_, uint8_t flag_)
    : content(content_), flag(flag_), fader(&sources->theme->backgroundBorder), horizontal(sources, 0, this),
      vertical(sources, 1, this), bars{&horizontal, &vertical} {
    corner.SetSizeStyle(&sources->metrics->scrollbar);
    corner.SetColourStyle(&sources->theme->scrollTrack);
    hidden = content ? content->hidden : true;
    if (content) Box::AddChild(content);
    // All start hidden: ArrangeChildren shows the bars and the corner once the content overflows,
    // ApplyStyle the fader once there is a style.
    for (Box* b : {static_cast<Box*>(&fader), static_cast<Box*>(&horizontal), static_cast<Box*>(&vertical), &corner}) {
        b->Hide();
        Box::AddChild(b);
    }
    SetMessageHandler(MSG_SCROLL, &wheelHandler);
    SetMessageHandler(MSG_PAN_START, &panStartHandler);
    SetMessageHandler(MSG_PAN_END, &panEndHandler);
    SetMessageHandler(MSG_PAN_MOVE, &panMoveHandler);
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry().push_back(this);
}

ScrollableBox::~ScrollableBox() {
    {
        // The lock ends before the boxes are removed: the mutex is not recursive, so a
        // ForgetTarget reached from there would block.
        std::lock_guard<std::mutex> lock(registry_mutex());
        auto& list = registry();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    scrollTarget = nullptr;
    // These boxes are members and die before the base class, so the child list must not keep their
    // addresses.
    RemoveChild(&corner);
    RemoveChild(&vertical);
    RemoveChild(&horizontal);
    RemoveChild(&fader);
}

void ScrollableBox::ForgetTarget(Box* box) {
    // Compares addresses only and does not touch the box, which may be half destroyed by now.
    std::lock_guard<std::mutex> lock(registry_mutex());
    for (ScrollableBox* s : registry())
        if (s->scrollTarget == box) s->scrollTarget = nullptr;
}

Point ScrollableBox::FullSize() const {
    return (content && !content->hidden) ? content->allocatedSize : Point{};
}

void ScrollableBox::ApplyStyle(SizeStyle* style) {
    if (!style) return;
    fader.SetFadeStyle(style);
    fader.OnSpacingChanged();
    if (!faderShown) {
        faderShown = true;
        fader.Show();
    }
    const int64_t before[4] = {fadeWidths[0], fadeWidths[1], fadeWidths[2], fadeWidths[3]};
    if (style->spacingX != NO_POINT_VALUE) fadeWidths[0] = fadeWidths[1] = style->spacingX;
    if (style->spacingY != NO_POINT_VALUE) fadeWidths[2] = fadeWidths[3] = style->spacingY;
    if (!std::equal(std::begin(before), std::end(before), std::begin(fadeWidths))) ApplyScroll();
}

void ScrollableBox::SetScrollTarget(Box* child, int32_t mode) {
    if (child == scrollTarget && mode == targetMode) return;
    scrollTarget = child;
    targetMode = mode;
    RaiseLayoutLevel(2);
}

void ScrollableBox::SetScrollFractions(float x, float y) {
    horizontal.SetValue(x);
    vertical.SetValue(y);
}

void ScrollableBox::ScrollChildIntoView(Box* child) {
    SetScrollTarget(child, 1);
    Box::ScrollChildIntoView(child);
}

void ScrollableBox::ReleaseChildScroll(Box* child) {
    if (scrollTarget == child) scrollTarget = nullptr;
    Box::ReleaseChildScroll(child);
}

void ScrollableBox::OnExtentChanged() { RequestRelayout(); }

bool ScrollableBox::RemoveChild(Box* child) {
    if (child && child == content) {
        // The pointer goes first, so that whatever the removal triggers already sees a container
        // without content.
        content = nullptr;
        scrollTarget = nullptr;
    }
    return Box::RemoveChild(child);
}

bool ScrollableBox::ComputeHidden() {
    if (!content || content->hidden) return true;
    return hiddenByCode || wantsHidden || (!HasSurface() && IsEmpty());
}

void ScrollableBox::MeasureChildren() {
    if (!content) {
        minContent = preferredContent = Point{};
        return;
    }
    minContent = content->minSize;
    preferredContent = content->preferredSize;
    // An offset of 0 or more caps the minimum: content that needs 400 with an offset of 100
    // reports 100, and the rest is reached by scrolling. A negative one leaves it.
    if (sizeStyle && sizeStyle->offsetX >= 0) minContent.x = std::min(sizeStyle->offsetX, minContent.x);
    if (sizeStyle && sizeStyle->offsetY >= 0) minContent.y = std::min(sizeStyle->offsetY, minContent.y);
    preferredContent = Point{std::max(preferredContent.x, minContent.x), std::max(preferredContent.y, minContent.y)};
}

void ScrollableBox::SizeFader() {
    if (!faderShown || fader.hidden) return;
    if (fader.allocatedSize == contentSize && fader.size == contentSize && fader.layoutLevel == 0) return;
    fader.ApplySize(contentSize, false);
}

void ScrollableBox::ArrangeChildren(bool keepPixelPosition) {
    if (hidden) return;
    const Point view = contentSize;
    // The content takes its full size from the viewport and shows the viewport of it.
    if (content && !content->hidden) {
        content->ApplySize(view, true);
        content->SetOuterSize(view);
    }
    SizeFader();
    const Point full = FullSize();
    scrollNeeded[0] = view.x < full.x;
    scrollNeeded[1] = view.y < full.y;
    const int64_t t = sizeStyle ? sizeStyle->extent : 0;
    for (int u = 0; u < 2; ++u) {
        Scrollbar* bar = bars[u];
        if (!scrollNeeded[u]) {
            bar->Hide();
            bar->SetPageFraction(1.0f);
            continue;
        }
        bar->Show();
        Point s = view;
        along(s, 1 - u) = t;
        // With both bars shown each leaves room for the corner: a 300 by 200 view with t = 12
        // gives bars of 288 by 12 and 12 by 188.
        if (scrollNeeded[1 - u]) along(s, u) -= t;
        bar->ApplySize(s, false);
        const int64_t f = along(full, u);
        bar->SetPageFraction(f == 0 ? 1.0f : static_cast<float>(along(view, u)) / static_cast<float>(f));
    }
    if (scrollNeeded[0] && scrollNeeded[1]) {
        corner.Show();
        corner.ApplySize(Point{t, t}, false);
    } else {
        corner.Hide();
    }
    // Runs after the bars have their page fractions and before the choice below, which reads the
    // offsets it may have changed.
    KeepTargetInView();
    // Keeping pixels recomputes the fractions from the old offsets; otherwise the fractions stay
    // and the offsets follow the new sizes.
    if (keepPixelPosition && (scrollOffsets.x != 0 || scrollOffsets.y != 0)) RederiveValues();
    else ApplyScroll();
}

void ScrollableBox::PositionChildren() {
    const int64_t t = sizeStyle ? sizeStyle->extent : 0;
    const int64_t w = contentSize.x, h = contentSize.y;
    horizontal.SetPosition(Point{0, h - t});
    vertical.SetPosition(Point{w - t, 0});
    corner.SetPosition(Point{w - t, h - t});
}

void ScrollableBox::ApplyScroll() {
    // left, right, top, bottom
    int64_t fades[4] = {fadeWidths[0], fadeWidths[1], fadeWidths[2], fadeWidths[3]};
    const Point full = FullSize();
    const Point view = contentSize;
    for (int a = 0; a < 2; ++a) {
        const int64_t range = along(full, a) - along(view, a);
        int64_t& start = fades[2 * a];
        int64_t& end = fades[2 * a + 1];
        int64_t shift = 0;
        if (scrollNeeded[a]) {
            // The shift is zero or negative: full 1000, view 400 and value 0.5 give -300. A fade
            // is no wider than what is hidden on its side, so at a shift of -6 a start fade of 20
            // shrinks to 6.
            shift = round_half_away(static_cast<double>(bars[a]->value) * static_cast<double>(-range));
            start = std::min(start, -shift);
            end = std::min(end, shift + range);
        } else {
            start = std::min<int64_t>(start, 0);
            end = std::min(end, range);
        }
        if (content) content->SetContentOffset(a, shift);
        along(scrollOffsets, a) = shift;
    }
    if (content) content->AlignContent();
    if (faderShown) {
        // A side whose content fits has a negative room left: it shows no fade at all.
        for (int64_t& f : fades) f = std::max<int64_t>(f, 0);
        fader.ownStyle.SetBorder(fades[0], fades[1], fades[2], fades[3]);
        SizeFader();
    }
}

void ScrollableBox::RederiveValues() {
    const Point full = FullSize();
    const Point view = contentSize;
    float v[2] = {0.0f, 0.0f};
    for (int a = 0; a < 2; ++a) {
        // d is minus the range. Content grown to 1200 in a view of 400 with offset -300 gives -300
        // / -800 = 0.375, the same pixels under a new fraction.
        const int64_t d = along(view, a) - along(full, a);
        if (d < 0) v[a] = static_cast<float>(along(scrollOffsets, a)) / static_cast<float>(d);
    }
    // Both values are computed before either is set: a bar that moves calls ApplyScroll, which
    // overwrites the offsets of both axes.
    horizontal.SetValue(v[0]);
    vertical.SetValue(v[1]);
}

void ScrollableBox::KeepTargetInView() {
    Box* target = scrollTarget;
    if (!target || !target->parent) return;
    const Insets parentInsets = target->parent->GetInsets();
    Point size = target->hidden ? Point{} : target->size;
    // Lets the parent's right and bottom insets come into view together with the target.
    size.x += parentInsets.right;
    size.y += parentInsets.bottom;
    // The target's place in this container's coordinates, with every scroll shift on the way.
    Point position{};
    Box* child = target;
    Box* box = target->parent;
    while (box) {
        const Insets in = box->GetInsets();
        position += box->contentOffset + Point{in.left, in.top} + child->offset;
        if (box == this) break;
        child = box;
        box = box->parent;
    }
    if (box != this) return;
    const Point full = FullSize();
    const Point view = contentSize;
    float values[2] = {0.0f, 0.0f};
    for (int a = 0; a < 2; ++a) {
        const int64_t visible = along(view, a);
        const int64_t range = along(full, a) - visible;
        if (!scrollNeeded[a] || range <= 0) continue;
        const int64_t f = along(scrollOffsets, a);
        int64_t p = along(position, a);
        int64_t s = along(size, a);
        if (faderShown) {
            // Widened by the fades so that the target does not end up under one.
            p -= fadeWidths[2 * a];
            s += fadeWidths[2 * a] + fadeWidths[2 * a + 1];
        }
        // p already contains the current shift f, so c is the shift that puts the target's start
        // at the view's start.
        const int64_t c = f - p;
        int64_t o = 0;
        if (targetMode == 0) {
            o = c;
        } else if (targetMode == 1) {
            // r would align the ends instead. With view 400, f = -300 and a target of 50 at p =
            // 450, c is -750 and r is -400, so o becomes -400 and the target stands at the far
            // edge. A target already in view keeps f; one longer than the view gets c.
            const int64_t r = visible - s + c;
            o = std::max(c, std::min(std::max(r, c), f));
        }
        values[a] = static_cast<float>(o) / static_cast<float>(-range);
    }
    const int32_t mode = targetMode;
    horizontal.SetValue(values[0]);
    vertical.SetValue(values[1]);
    // Moving the bars released the target: it stays in force until the user scrolls.
    scrollTarget = target;
    targetMode = mode;
}

bool ScrollableBox::OnWheel(WidgetWindow* window) {
    if (!IsHoveredOrCursorBox(window)) {
        for (Box*& t : scrollGesture.target)
            if (t == &horizontal || t == &vertical) t = nullptr;
        return false;
    }
    const bool h = scrollNeeded[0] && !horizontal.outerRect.IsEmpty();
    const bool v = scrollNeeded[1] && !vertical.outerRect.IsEmpty();
    // A Step that returns false passes the wheel on, so the order of these attempts sets their
    // priority.
    if (h && horizontal.Step(0)) return true;
    if (v && vertical.Step(1)) return true;
    // Only a horizontal bar: the vertical wheel drives it.
    if (h) return horizontal.Step(1);
    return false;
}

bool ScrollableBox::OnPanStart(WidgetWindow* window) {
    if (!window || !AcquirePointerGrab(window)) return false;
    panAnchor = window->panPosition;
    const Point full = FullSize();
    const Point view = contentSize;
    for (int a = 0; a < 2; ++a) {
        // Range 600 and value 0.5 give a start distance of 300; adding 0.5 before the cast rounds
        // to the nearest pixel.
        const int64_t range = along(full, a) - along(view, a);
        if (scrollNeeded[a] && range > 0)
            along(panStartDistance, a) =
                static_cast<int64_t>(static_cast<double>(range) * static_cast<double>(bars[a]->value) + 0.5);
    }
    return true;
}

bool ScrollableBox::OnPanMove() {
    if (!point_is_set(panAnchor)) return false;
    WidgetWindow* window = WidgetWindow::Current();
    const Point pan = window ? window->panPosition : panAnchor;
    const Point full = FullSize();
    const Point view = contentSize;
    float v[2] = {bars[0]->value, bars[1]->value};
    bool move[2] = {false, false};
    for (int a = 0; a < 2; ++a) {
        const int64_t range = along(full, a) - along(view, a);
        if (!scrollNeeded[a] || range <= 0) continue;
        // Measured from the start of the pan, so rounding does not build up: start 300, anchor 200
        // and pointer 150 give 350, or 0.583 of 600.
        const int64_t d = along(panStartDistance, a) + along(panAnchor, a) - along(pan, a);
        v[a] = static_cast<float>(d) / static_cast<float>(range);
        move[a] = true;
    }
    for (int a = 0; a < 2; ++a)
        if (move[a]) bars[a]->SetValue(v[a]);
    return true;
}

bool ScrollableBox::OnPanEnd() {
    // The unset anchor makes OnPanMove refuse later moves. The distances are cleared too, because
    // OnPanStart writes only the axes that scroll.
    panAnchor = kNoPoint;
    panStartDistance = Point{};
    return false;
}
