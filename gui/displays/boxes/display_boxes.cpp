/*
 * Builds the display boxes that tie a parameter to its renderer, and gives some of them pointer
 * input. Each constructor selects a numbered size style and installs its handlers before the
 * closing Finish or Refresh. The two curve displays recompute their frequency readout from the
 * window's pointer whenever the cursor, the value or the active state changes; the equaliser
 * display also writes a dragged curve back into its parameter. The spectrum and wave boxes instead
 * create their own controller around an inner display and forward value and state updates to it.
 */
#include "gui/displays/boxes/display_boxes.h"

#include <cmath>

#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_dc_wave.h"
#include "params/p_eq_curve.h"
#include "params/p_graph.h"

// The result points into m and is not a copy, so it lives only as long as the metrics. Null
// metrics and unlisted numbers such as 14 to 31 give null, which callers must check. Number 5
// gives scopeDisplay and 7 gives graphDisplay.
SizeStyle* numbered_size_style(GuiMetrics* m, int number) {
    if (!m) return nullptr;
    // The numbered list in its order: 0-13 the display sets, 32-34 the mini meter's.
    SizeStyle* const displays[] = {&m->meterBox,    &m->narrowDisplay, &m->wideDisplay, &m->azimuthDisplay,
                                   &m->smallDisplay, &m->scopeDisplay, &m->scopeInset, &m->graphDisplay,
                                   &m->infoDisplay,  &m->rdsPadding,   &m->rdsLeft,    &m->rdsRight,
                                   &m->lcdField,     &m->lcdFieldLarge};
    if (number >= 0 && number < int(sizeof displays / sizeof displays[0])) return displays[number];
    if (number == 32) return &m->miniMeter;
    if (number == 33) return &m->marker;
    if (number == 34) return &m->miniInfo;
    return nullptr;
}

namespace {

// A mask, not a bit position: it goes to SetStateBits as it stands.
constexpr uint64_t kInactiveBit = 2;

// Fixed size (2 x extent, extent) of a box's size style, when it has one with an extent.
void fix_to_extent(Box& box) {
    // Without a set extent the box keeps whatever size it had.
    if (!box.sizeStyle || !box.sizeStyle->extentSet) return;
    const int64_t e = box.sizeStyle->extent;
    // An extent of 60 fixes the box at 120 by 60.
    box.SetFixedSize(Point{2 * e, e});
}

// The curve displays ask for twice their style's minimum size.
bool double_minimum(Box& box) {
    // A minimum of 100 by 40 asks for 200 by 80. Box's own calculation runs only when there is no
    // style or SetFixedSize returns false.
    if (box.sizeStyle &&
        box.SetFixedSize(Point{2 * box.sizeStyle->minWidth, 2 * box.sizeStyle->minHeight}))
        return true;
    // The qualified call bypasses virtual dispatch. A plain call would land in the override that
    // called this helper and recurse without end.
    return box.Box::UpdatePreferredSize();
}

// The window's last pointer x limited to the content, and whether the pointer is over the box.
template <class B>
void track_readout(B& box, bool dragging, bool curveReady, bool rendererActive) {
    // The destructors of the curve displays null the pointer after deleting the readout; an update
    // after that ends here.
    if (!box.readout) return;
    WidgetWindow* w = WidgetWindow::Current();
    // Without a current window the readout falls back to the left edge of the content.
    int64_t x = w ? w->pointerPosition.x : box.contentOrigin.x;
    if (x < box.contentOrigin.x) x = box.contentOrigin.x;
    // The right edge itself is allowed: with origin 10 and width 200, a pointer at 250 is reported
    // as 210.
    if (x > box.contentOrigin.x + box.contentSize.x) x = box.contentOrigin.x + box.contentSize.x;
    bool show;
    // The order matters: a missing curve hides the readout even during a drag, while a drag keeps
    // it shown after the pointer has left the box or the renderer has gone inactive.
    if (!curveReady) show = false;
    else if (dragging) show = true;
    else show = box.hovered && box.IsUnderPointer() && rendererActive;
    box.readout->Update(show, box.contentSize.x, box.contentSize.y, box.contentOrigin.x, box.contentOrigin.y, x);
}

}  // namespace

// ---- The plain boxes ----

AzimuthBox::AzimuthBox(const VisualSources& s, PAzimuth* p)
    : DisplayBox<PAzimuth, GUI_PAzimuth>(s, p, 3, s.theme, s.metrics, p) {
    Finish(s);
}

Bs412Box::Bs412Box(const VisualSources& s, PBs412* p) : DisplayBox<PBs412, GUI_PBs412>(s, p, 1, s.theme, p) {
    Finish(s);
}

PhaseRotatorBox::PhaseRotatorBox(const VisualSources& s, PPhaseRotator* p)
    : DisplayBox<PPhaseRotator, GUI_PPhaseRotator>(s, p, 1, s.theme, s.metrics, p) {
    Finish(s);
}

DcWaveBox::DcWaveBox(const VisualSources& s, PDcWave* p) : DisplayBox<PDcWave, GUI_PDcWave>(s, p, 5, s.theme, p) {
    Finish(s);
    // Sets the 2:1 size once at construction, after the base has been given its style number.
    OnExtentChanged();
}

void DcWaveBox::OnExtentChanged() { fix_to_extent(*this); }

// The spectrum and the goniometer take a scope's size (numbered style 5) as the waves do: with
// only the frame's style they would ask for no room at all and show nothing in a menu column.
MpxBox::MpxBox(const VisualSources& s, PMpx* p) : DisplayBox<PMpx, GUI_PMpx>(s, p, 5, s.theme, p) { Finish(s); }

GonioBox::GonioBox(const VisualSources& s, PGonio* p)
    : DisplayBox<PGonio, GUI_PGonio>(s, p, 5, s.theme, s.metrics, p) {
    Finish(s);
}

// Makes the requested width follow the height: a box allotted 300 by 180 asks for a width of 180
// and keeps its fixed height. A hidden box accepts the proposal untouched.
Point GonioBox::ApplySize(Point proposed, bool relayout) {
    if (hidden) return proposed;
    if (layoutLevel == 2 || !(proposed == size)) {
        // The height just allotted becomes the preferred width.
        if (SetSize(proposed, true)) SetFixedSize(Point{allocatedSize.y, fixedSize.y});
    }
    return DisplayBox<PGonio, GUI_PGonio>::ApplySize(proposed, relayout);
}

RfBox::RfBox(const VisualSources& s, PRf* p)
    : DisplayBox<PRf, GUI_PRf>(s, p, 0, s.theme, p), rightPress(this, &RfBox::OnRightPress) {
    // Before the help entry: with a help text its context menu takes the right press.
    SetMessageHandler(MSG_RIGHT_DOWN, &rightPress);
    Finish(s);
}

bool RfBox::OnRightPress(WidgetWindow* window) {
    // Without the grab the peak hold stays as it is and the press is reported as unhandled.
    if (!AcquirePointerGrab(window)) return false;
    if (PRf* p = controller ? controller->GetTyped() : nullptr) p->ResetPeakHold();
    return true;
}

// ---- MultiBands ----

MultiBands::MultiBands(const VisualSources& s, PMbBands* p)
    : DisplayBox<PMbBands, GUI_PMbBands>(s, p, 7, s.theme, s.metrics, p), readout(new FrequencyDisplayMB(s, p)) {
    SetMessageHandler(MSG_POINTER_MOVE, &cursorMove);
    SetCursorShape(CURSOR_CROSSHAIR);
    Finish(s);
}

MultiBands::~MultiBands() {
    delete readout;
    readout = nullptr;
}

bool MultiBands::ApplyCursor(WidgetWindow* window) {
    const bool r = ApplyCursorShape(window, GetCursorShape());
    // Runs after the shape is applied but does not affect the result, which is that of the cursor
    // call alone.
    UpdateReadout();
    return r;
}

// There is no dragging here and the curve counts as ready, so the readout depends only on hovering
// and an active renderer.
void MultiBands::UpdateReadout() { track_readout(*this, false, true, IsRendererActive()); }

void MultiBands::UpdateValue() {
    UpdateReadout();
    DisplayBox<PMbBands, GUI_PMbBands>::UpdateValue();
}

void MultiBands::UpdateActiveState() {
    // The base goes first because UpdateReadout asks IsRendererActive, which should already
    // reflect the new state.
    DisplayBox<PMbBands, GUI_PMbBands>::UpdateActiveState();
    UpdateReadout();
}

bool MultiBands::UpdatePreferredSize() { return double_minimum(*this); }

bool MultiBands::IsParamActive() {
    const PMbBands* p = controller ? controller->GetTyped() : nullptr;
    // A box without parameter counts as active. Relaxed order is enough, since the flag is read
    // alone and guards no other data here.
    return !p || p->active.load(std::memory_order_relaxed);
}

// ---- ParametricEQ ----

ParametricEQ::ParametricEQ(const VisualSources& s, PPeq* p)
    : DisplayBox<PPeq, GUI_PPeq>(s, p, 7, s.theme, s.metrics, p),
      readout(new FrequencyDisplayPEQ(s, p)),
      press(this, &ParametricEQ::OnPress),
      drag(this, &ParametricEQ::OnDrag),
      release(this, &ParametricEQ::OnRelease),
      resetFactory(this, &ParametricEQ::ResetToFactoryDefault),
      resetLoaded(this, &ParametricEQ::ResetToLastLoaded) {
    SetMessageHandler(MSG_POINTER_MOVE, &cursorMove);
    SetMessageHandler(MSG_LEFT_DOWN, &press);
    SetMessageHandler(MSG_LEFT_DRAG, &drag);
    SetMessageHandler(MSG_LEFT_UP, &release);
    SetCursorShape(CURSOR_CROSSHAIR);
    // The sources arrive as const, so the context actions get a pointer to a local copy.
    VisualSources copy = s;
    AddContextAction(&copy, CA_RESET_FACTORY, &resetFactory);
    AddContextAction(&copy, CA_RESET_LAST_LOADED, &resetLoaded);
    Finish(s);
}

ParametricEQ::~ParametricEQ() {
    // A box destroyed in the middle of a drag gets no OnRelease, so the hidden-pointer drag has to
    // be ended here.
    if (Dragging()) end_hidden_pointer_drag(dragAnchor);
    delete readout;
    readout = nullptr;
}

bool ParametricEQ::ApplyCursor(WidgetWindow* window) {
    const bool r = ApplyCursorShape(window, GetCursorShape());
    UpdateReadout();
    return r;
}

void ParametricEQ::UpdateReadout() {
    PPeq* p = controller ? controller->GetTyped() : nullptr;
    // No parameter or a CurveNyquist of 0 means no curve to read, and the readout stays hidden.
    const bool curve = p && p->CurveNyquist() > 0;
    track_readout(*this, Dragging(), curve, IsRendererActive());
}

void ParametricEQ::UpdateValue() {
    UpdateReadout();
    DisplayBox<PPeq, GUI_PPeq>::UpdateValue();
}

void ParametricEQ::UpdateActiveState() {
    DisplayBox<PPeq, GUI_PPeq>::UpdateActiveState();
    UpdateReadout();
}

bool ParametricEQ::UpdatePreferredSize() { return double_minimum(*this); }

bool ParametricEQ::IsParamActive() {
    const PPeq* p = controller ? controller->GetTyped() : nullptr;
    return !p || p->active.load(std::memory_order_relaxed);
}

void ParametricEQ::SetEnabled(bool enabled) {
    DisplayBox<PPeq, GUI_PPeq>::SetEnabled(enabled);
    // Enabling and disabling both end a running drag. The window may be null because OnRelease
    // ignores it.
    OnRelease(WidgetWindow::Current());
}

// Turns the pointer position into the nearest point index and a curve value. On false, index and
// value are left unchanged.
bool ParametricEQ::PointerToPoint(WidgetWindow* window, int& index, float& value) {
    PPeq* p = controller ? controller->GetTyped() : nullptr;
    // An empty box names no point (its fractions would divide by 0).
    if (!p || !window || contentSize.x <= 0 || contentSize.y <= 0) return false;
    const int n = p->SettingValueCount();
    if (n <= 0) return false;
    const Point at = window->pointerPosition;
    const float fx = float(at.x - contentOrigin.x) / float(contentSize.x);
    const float fy = float(at.y - contentOrigin.y) / float(contentSize.y);
    // Point i lies at i/n of the width. With 32 points across 320 pixels, a pointer 96 pixels in
    // gives 9.6 and selects point 10.
    const float x = fx * float(n);
    float r = x >= 0.0f ? std::floor(x + 0.49999997f) : std::ceil(x - 0.49999997f);
    // The negated test also sends a NaN to 0. Both limits are needed because a drag can leave the
    // box, and even its right edge gives n, one past the last index.
    if (!(r > 0.0f)) r = 0.0f;
    if (r > float(n - 1)) r = float(n - 1);
    index = int(r);
    const bool unipolar = p->CurveMode() != 0;
    const float u = unipolar ? fy : 2.0f * fy;
    // The top edge gives plus the range; the bottom gives minus the range, or 0 when unipolar.
    // With a range of 12 and fy 0.25 the value is 6, or 9 when unipolar. Only the index is
    // limited, so a pointer above the box exceeds the range.
    value = (u - 1.0f) * -float(p->EditorRange());
    return true;
}

bool ParametricEQ::OnPress(WidgetWindow* window) {
    PPeq* p = controller ? controller->GetTyped() : nullptr;
    if (!p || !IsRendererActive() || !p->IsIncluded(0)) return false;
    int i = 0;
    float v = 0.0f;
    // A box without content ignores the press before taking the grab.
    if (contentSize.x <= 0 || contentSize.y <= 0) return false;
    if (!AcquirePointerGrab(window)) return false;
    if (!PointerToPoint(window, i, v)) return false;
    // The first drag step interpolates from this point, so index and value are stored together.
    lastIndex = i;
    lastValue = v;
    // Press and drag apply the same scale: a value of 8 is written as 0.25.
    p->SetPointSliderPosition(i, v / 32.0f);
    get_pointer_position(dragAnchor);
    return true;
}

// Fills in the points a fast pointer skipped by interpolating from the last position. Going from
// point 10 at 0 to point 14 at 8 writes 0, 2, 4, 6 and 8, each divided by 32.
bool ParametricEQ::OnDrag(WidgetWindow* window) {
    if (!Dragging()) return false;
    PPeq* p = controller ? controller->GetTyped() : nullptr;
    int i = 0;
    float v = 0.0f;
    if (!p || !PointerToPoint(window, i, v)) return false;
    int lo = lastIndex, hi = i;
    float vlo = lastValue, vhi = v;
    // A leftward drag swaps index and value together, so the loop can always count upwards.
    if (hi < lo) {
        std::swap(lo, hi);
        std::swap(vlo, vhi);
    }
    // Stores the pointer's own end, not the swapped hi, so the next step continues from where the
    // pointer is.
    lastIndex = i;
    lastValue = v;
    // When the pointer stays on one point the loop does not run, so hi - lo is never 0 in the
    // division; the line after the loop writes that point.
    for (int k = lo; k < hi; ++k) {
        const float t = float(k - lo) / float(hi - lo);
        p->SetPointSliderPosition(k, (vhi * t + vlo * (1.0f - t)) / 32.0f);
    }
    p->SetPointSliderPosition(hi, vhi / 32.0f);
    get_pointer_position(dragAnchor);
    return true;
}

bool ParametricEQ::OnRelease(WidgetWindow*) {
    if (Dragging()) {
        end_hidden_pointer_drag(dragAnchor);
        // Must follow the end of the drag, because the readout is forced on while Dragging()
        // holds.
        UpdateReadout();
    }
    return false;
}

// Differs from the last-loaded reset only in the code passed on, 1 against 2. Both report success
// even without a parameter.
bool ParametricEQ::ResetToFactoryDefault() {
    if (PPeq* p = controller ? controller->GetTyped() : nullptr) p->ResetAndFlagModel(1);
    return true;
}

bool ParametricEQ::ResetToLastLoaded() {
    if (PPeq* p = controller ? controller->GetTyped() : nullptr) p->ResetAndFlagModel(2);
    return true;
}

// ---- SpectrumBox ----

SpectrumBox::SpectrumBox(const VisualSources& s, PSpectrum* p) : inner(s, s.theme, p) {
    controller = new ParamController<PSpectrum>(static_cast<Param*>(p), this, nullptr);
    if (SizeStyle* style = numbered_size_style(s.metrics, 5)) SetSizeStyle(style);
    AddChildAndSelect(&inner, true);
    VisualSources copy = s;
    controller->AttachHelpText(this, &copy);
    controller->Refresh();
    // Needs the style set above, since the fixed size is read from its extent.
    OnExtentChanged();
}

void SpectrumBox::UpdateValue() { inner.UpdateValue(); }

void SpectrumBox::UpdateActiveState() {
    inner.UpdateActiveState();
    // Read after the inner update, so the box takes over the renderer's current state.
    SetStateBits(kInactiveBit, !inner.renderer.active);
}

void SpectrumBox::OnExtentChanged() { fix_to_extent(*this); }

// ---- WaveBox ----

WaveBox::WaveBox(const VisualSources& s, PWave* p)
    : inner(s, s.theme, p), overlay(nullptr), scroll(this, &WaveBox::OnScroll), pointerMove(this, &Box::ApplyCursor) {
    VisualSources copy = s;
    overlay = new TextBox(&copy, 0, CodePoints{}, TEXT_FIXED, true, -1, 23);
    overlay->SetColourStyle(&s.theme->meterLabelText);
    overlay->SetStretch(0, 0);
    controller = new ParamController<PWave>(static_cast<Param*>(p), this, nullptr);
    if (SizeStyle* style = numbered_size_style(s.metrics, 5)) SetSizeStyle(style);
    if (SizeStyle* style = numbered_size_style(s.metrics, 6)) overlay->SetSizeStyle(style);
    AddChildAndSelect(&inner, true);
    AddChild(overlay);
    SetMessageHandler(MSG_SCROLL, &scroll);
    SetMessageHandler(MSG_POINTER_MOVE, &pointerMove);
    SetCursorShape(CURSOR_CROSSHAIR);
    controller->AttachHelpText(this, &copy);
    controller->Refresh();
    OnExtentChanged();
}

WaveBox::~WaveBox() {
    // Unlinked before it is deleted, so the child list never holds a freed box.
    RemoveChild(overlay);
    delete overlay;
    overlay = nullptr;
}

void WaveBox::UpdateValue() {
    if (PWave* p = controller ? controller->GetTyped() : nullptr) {
        const char* note = p->GetLabelValuePart(0, 0);
        // A null label clears the overlay instead of reaching SetText.
        overlay->SetText(note ? note : "", true);
    }
    inner.UpdateValue();
}

void WaveBox::UpdateActiveState() {
    inner.UpdateActiveState();
    const bool a = inner.renderer.active;
    SetStateBits(kInactiveBit, !a);
    bool shown = a;
    if (!a) {
        PWave* p = controller ? controller->GetTyped() : nullptr;
        if (p) {
            // An inactive wave still shows its overlay when value 5 is at most 0.0025025, the 0.1
            // percent margin absorbing float rounding, or when both bypass flags are set. Without
            // a parameter it is hidden.
            shown = p->GetValue(5) <= 1.001f * 0.0025f ||
                    (p->tracksBypass.load(std::memory_order_relaxed) && p->bypassed.load(std::memory_order_relaxed));
        }
    }
    overlay->SetVisible(shown);
}

void WaveBox::SetStateBits(uint64_t mask, bool on) {
    // The overlay is null until the constructor body creates it, and state bits may be set before
    // that.
    if (overlay) overlay->SetStateBits(mask, on);
    OverlayBox::SetStateBits(mask, on);
}

void WaveBox::OnExtentChanged() { fix_to_extent(*this); }

bool WaveBox::OnScroll(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    const float d = -scrollGesture.delta[1];
    if (d == 0.0f) return false;
    // A gesture already claimed by another box is left to that box, with its delta unconsumed.
    if (scrollGesture.target[1] && scrollGesture.target[1] != this) return false;
    // The exponential makes equal and opposite steps cancel and keeps the factor positive: a delta
    // of -1 zooms by about 1.105, +1 by about 0.905.
    if (PWave* p = controller ? controller->GetTyped() : nullptr) p->ZoomBy(std::exp(0.1f * d));
    // Clearing the delta keeps this step from being applied twice, and the target claims the
    // gesture for this box.
    scrollGesture.delta[1] = 0.0f;
    scrollGesture.target[1] = this;
    return true;
}
