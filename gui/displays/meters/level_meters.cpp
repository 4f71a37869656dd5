/*
 * Builds the level and resampler meter boxes, the number scales that go with them, and the texts
 * of the resampler's caption row. A sliding meter owns one renderer picked by overload on its
 * parameter type, while a scale box holds its text content as a member and takes its size from it.
 * Measuring and painting the numbers share one walk over the scale's divisions, so both visit the
 * same labels. Measuring has to come before layout asks for a size, which is why it runs in the
 * constructor and again when the text changes.
 */
#include "gui/displays/meters/level_meters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <type_traits>

#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/param_control.h"
#include "params/param_records.h"

namespace {

// The active flag and the bypass rule of a display box.
template <class P>
bool plain_rule(P* p) {
    // Bypass counts only for a parameter that tracks it. The loads are relaxed, so each flag is
    // read on its own and nothing may rely on their order.
    return p->active.load(std::memory_order_relaxed) &&
           !(p->tracksBypass.load(std::memory_order_relaxed) && p->bypassed.load(std::memory_order_relaxed));
}

GUI_KZ_Content<PDisplayOne>* make_renderer(const VisualSources& s, PDisplayOne* p, int mode, bool) {
    return new GUI_PDisplayOne(s.theme, mode, p);
}
GUI_KZ_Content<PDisplayTwo>* make_renderer(const VisualSources& s, PDisplayTwo* p, int mode, bool mono) {
    return new GUI_PDisplayTwo(s.theme, mode, p, mono);
}
GUI_KZ_Content<PResample>* make_renderer(const VisualSources& s, PResample* p, int mode, bool) {
    if (mode == 0) return new RateMeter(s.theme, p);
    if (mode == 1) return new FillingMeter(s.theme, p);
    // Other kinds leave the meter without a renderer, so users of content must test it for null.
    return nullptr;
}

const ParamScaled* scale_of(PDisplayOne* p, int) { return p; }
const ParamScaled* scale_of(PDisplayDbs* p, int) { return p; }
// The address is kept in ScaleText::scale, so the scale returned by reference has to outlive the
// text.
const ParamScaled* scale_of(PResample*, int kind) { return kind == 0 ? &RateMeter::Scale() : &FillingMeter::Scale(); }

// Walks the labelled interior divisions of a scale: f(label text, division index, pitch).
// A label step of 0 or below labels nothing.
template <class F>
void for_each_label(const ParamScaled& scale, int axis, int kind, int64_t length, GuiMetrics* metrics, F f) {
    // Widened before taking the absolute value, so that a 32-bit minimum cannot overflow.
    const int64_t n = std::llabs(int64_t{scale.range});
    if (n < 2 || scale.primary_step <= 0 || !metrics || !metrics->ScaleLabels()) return;
    const int64_t step = axis == 0 ? 1 : -1;
    int64_t v = scale.start;
    // Horizontally the walk starts at the low end and counts up; vertically it starts at the high
    // end and counts down, as y grows downwards. With start 0 and range 10, axis 0 visits 1 to 9
    // and axis 1 visits 9 to 1.
    if ((axis == 1 && scale.range >= 0) || (axis == 0 && scale.range < 0)) v = int64_t{scale.start} + scale.range;
    v += step;
    const float pitch = static_cast<float>(length) / static_cast<float>(n);
    for (int64_t i = 1; i < n; ++i, v += step) {
        // The value is tested, not the division index: start -5, range 20 and step 10 label 0 at
        // division 5 and 10 at division 15.
        if (v % scale.primary_step != 0) continue;
        Text* label = metrics->ScaleLabels()->GetLabel(static_cast<int32_t>(v), kind);
        if (label) f(label, i, pitch);
    }
}

}  // namespace

// ---- Caption row texts ----

namespace {
// "%.<decimals>f%" of v into out (size n, terminated), in the "C" notation.
void format_percent(char* out, size_t n, double v, int decimals) {
    char digits[64];
    // Two bytes are held back for the percent sign and the terminator. If the number does not fit,
    // the text is just "%".
    const auto r = std::to_chars(digits, digits + sizeof(digits) - 2, v, std::chars_format::fixed, decimals);
    char* end = r.ec == std::errc() ? r.ptr : digits;
    *end++ = '%';
    *end = '\0';
    copy_bounded(out, digits, static_cast<int>(n - 1));
}
void copy_text(char* out, size_t n, const char* text) { copy_bounded(out, text, static_cast<int>(n - 1)); }
}  // namespace

ResampleLabelTexts resample_label_texts(int kind, float ratio, bool rateWarning) {
    ResampleLabelTexts t;
    if (kind == 1) {
        copy_text(t.caption, sizeof(t.caption), "Buffer filling");
        // A ratio of 1 reads "50%" and a ratio of 2 reads "100%".
        format_percent(t.value, sizeof(t.value), double(ratio * 50.0f), 0);
        t.valueStretch = ratio >= 1.0f ? 1 : 2;
        return t;
    }
    copy_text(t.caption, sizeof(t.caption), rateWarning ? "Resample rate (turbo mode)" : "Resample rate");
    // A ratio of 1.25 reads "25.0000%", one of 0.75 "-25.0000%".
    format_percent(t.value, sizeof(t.value), double((ratio - 1.0f) * 100.0f), 4);
    t.valueStretch = rateWarning ? 2 : (ratio >= 1.0f ? 1 : 2);
    return t;
}

// ---- SlidingMeter ----

template <class P>
SlidingMeter<P>::SlidingMeter(const VisualSources& sources, P* param, int mode, bool mono)
    : KZ_ContentBox<P, GUI_KZ_Content<P>>(sources, nullptr) {
    constexpr bool resampler = std::is_same_v<P, PResample>;
    kind = resampler ? static_cast<int16_t>(mode) : int16_t{2};
    orientation = resampler ? uint8_t{0} : static_cast<uint8_t>(mode);
    this->content = make_renderer(sources, param, mode, mono);
    this->SetSizeStyle(&sources.metrics->thinExtent);
}

template <class P>
SlidingMeter<P>::~SlidingMeter() {
    // The renderer came from make_renderer and belongs to this box. Clearing the pointer keeps
    // later destruction steps from seeing a dangling one.
    delete this->content;
    this->content = nullptr;
}

template <class P>
void SlidingMeter<P>::OnExtentChanged() {
    if constexpr (!std::is_same_v<P, PResample>) {
        SizeStyle* style = this->sizeStyle;
        if (!style || !style->extentSet || !this->content) return;
        using Renderer = std::conditional_t<std::is_same_v<P, PDisplayOne>, GUI_PDisplayOne, GUI_PDisplayTwo>;
        // The cast holds because make_renderer creates exactly this type for P.
        static_cast<Renderer*>(this->content)->markerHalfThickness = style->extent;
    }
}

template <class P>
bool SlidingMeter<P>::IsParamActive() {
    if constexpr (std::is_same_v<P, PResample>) {
        PResample* p = this->content ? this->content->param : nullptr;
        if (!p) return true;
        if (!p->active.load(std::memory_order_relaxed) || !p->IsLocked()) return false;
        // The rate meter ignores bypass; the filling meter follows it.
        return kind == 0 || plain_rule(p);
    } else {
        return KZ_ContentBox<P, GUI_KZ_Content<P>>::IsParamActive();
    }
}

// ---- ScaleText ----

template <class P>
ScaleText<P>::ScaleText(GuiMetrics* m, P* param, int axis_, int kind_)
    : GUI_KZ_Content<P>(param),
      axis(static_cast<uint8_t>(axis_)),
      kind(static_cast<int16_t>(kind_)),
      scale(scale_of(param, kind_)),
      metrics(m) {}

template <class P>
void ScaleText<P>::Paint(Point position) {
    if (!scale) return;
    const int64_t length = axis == 0 ? this->size.x : this->size.y;
    // Labels are looked up by the scale's own type, not by this object's kind.
    const int labelKind = scale->scaleType;
    for_each_label(*scale, axis, labelKind, length, metrics, [&](Text* label, int64_t i, float pitch) {
        const Point extent = label->size;
        const int64_t along = axis == 0 ? extent.x : extent.y;
        // Rounded to the nearest pixel: with length 200 and 10 divisions, division 3 is centred on
        // 60, and a label 24 long starts at 48.
        const int64_t centre = static_cast<int64_t>(static_cast<float>(i) * pitch + 0.5f);
        int64_t offset = centre - along / 2;
        // The far edge is applied first and zero last, so a label longer than the content starts
        // at its beginning.
        offset = std::min(offset, std::max<int64_t>(length - along, 0));
        offset = std::max<int64_t>(offset, 0);
        const Point at = axis == 0 ? Point{position.x + offset, position.y} : Point{position.x, position.y + offset};
        const Rect own{at.x, at.x + extent.x, at.y, at.y + extent.y};
        // The previous clip must be put back after each label, or the next one would be cut to
        // this label's box.
        const Rect old = this->drawBuffer->IntersectClip(own);
        label->Draw(this->drawBuffer, at, this->drawColour);
        this->drawBuffer->SetClip(old);
    });
}

template <class P>
void ScaleText<P>::Measure() {
    measured = Point{0, 0};
    if (!scale) return;
    int64_t largestW = 0, largestH = 0, sumW = 0, sumH = 0;
    bool any = false;
    for_each_label(*scale, axis, scale->scaleType, 0, metrics, [&](Text* label, int64_t, float) {
        const Point e = label->size;
        largestW = std::max(largestW, e.x);
        largestH = std::max(largestH, e.y);
        // Overwritten at each label, not accumulated: widths 20, 30 and 24 end at 30 + 24 = 54.
        sumW = largestW + e.x;
        sumH = largestH + e.y;
        any = true;
    });
    if (!any) return;
    measured = axis == 0 ? Point{sumW, largestH} : Point{largestW, sumH};
}

// ---- Scale ----

template <class P>
Scale<P>::Scale(const VisualSources& sources, P* param, Param* meterParam, int axis, int kind)
    : KZ_ContentBox<P, ScaleText<P>>(sources, nullptr), text(sources.metrics, param, axis, kind), metrics(sources.metrics) {
    // The text is a member built after the base class, so it can only be linked here.
    this->content = &text;
    // Has to precede the help text and the refresh below, which go through paramControl.
    new ParamController<P>(static_cast<Param*>(param), this, meterParam);  // owned as paramControl
    if (metrics->ScaleLabels()) metrics->ScaleLabels()->AddFontListener(this);
    OnTextChanged();
    this->SetColourStyle(&sources.theme->scaleText);
    // The help entry keeps the bundle's window-wide objects, never the bundle itself.
    VisualSources copy = sources;
    this->paramControl->AttachHelpText(this, &copy);
    this->paramControl->Refresh();
}

template <class P>
Scale<P>::~Scale() {
    // Pairs with the registration in the constructor; otherwise the label cache would keep a
    // pointer to a destroyed box.
    if (metrics->ScaleLabels()) metrics->ScaleLabels()->RemoveFontListener(this);
}

template <class P>
void Scale<P>::OnTextChanged() {
    // Measured before the relayout request, since the content size getters return this result.
    text.Measure();
    this->RequestRelayout();
    this->InvalidateRect(this->childrenRect, 3);
}

template <class P>
bool Scale<P>::IsParamActive() {
    P* p = text.param;
    if (!p) return true;
    if constexpr (std::is_same_v<P, PResample>) {
        if (!p->active.load(std::memory_order_relaxed) || !p->IsLocked()) return false;
        // The rate scale is inactive during a rate warning and ignores bypass.
        return text.kind == 0 ? !p->IsRateWarning() : plain_rule(p);
    } else if constexpr (std::is_same_v<P, PDisplayOne>) {
        // The single meter's scale gives way while the parameter has a caption.
        return plain_rule(p) && !p->HasCaption();
    } else {
        return plain_rule(p);
    }
}

// The member templates are defined only in this source file, so a new parameter type needs its
// instantiation here to link.
template class SlidingMeter<PDisplayOne>;
template class SlidingMeter<PDisplayTwo>;
template class SlidingMeter<PResample>;
template class ScaleText<PDisplayOne>;
template class ScaleText<PDisplayDbs>;
template class ScaleText<PResample>;
template class Scale<PDisplayOne>;
template class Scale<PDisplayDbs>;
template class Scale<PResample>;
