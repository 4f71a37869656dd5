#pragma once
// The window's bar meters and their numbered scales:
// - SlidingMeter<P>: a display box owning one bar-meter renderer (a single or dual level meter,
//   or the resampler's rate or buffer-filling meter).
// - ScaleText<P>: the content that writes the numbers of a meter scale at its interior
//   divisions; ticks are the renderers' own.
// - CompoundMeter<P>: a sliding meter with, over it, an optional row of a caption and a value
//   text; a right press runs the meter parameter's click action.
// - Scale<P>: the display box that shows a ScaleText, sized by the labels it measured.
// - ScaledMeter<P, Q>: a column of a compound meter and the scale below it.
// Instances: SlidingMeter and CompoundMeter of PDisplayOne, PDisplayTwo and PResample; ScaleText
// and Scale of PDisplayOne, PDisplayDbs and PResample; ScaledMeter of (PDisplayOne, PDisplayOne),
// (PDisplayTwo, PDisplayDbs) and (PResample, PResample). Everything runs on the window's
// event-loop thread; drawing creates no text objects after the first frame (the labels come from
// the metrics' label cache, the caption row's texts reserve their glyphs).
#include <cstdint>

#include "gui/displays/framework/display_box.h"
#include "gui/displays/meters/meter_renderers.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"

class PDisplayDbs;
class TextBox;
template <class P>
class ParamController;

template <class P>
class SlidingMeter : public KZ_ContentBox<P, GUI_KZ_Content<P>> {
public:
    // mode: the orientation (0 horizontal, 1 vertical) for the level meters, the kind for the
    // resampler (0 rate, 1 buffer filling; any other kind gets no renderer). mono: a dual meter
    // shows the mean of its channels as one bar.
    SlidingMeter(const VisualSources& sources, P* param, int mode, bool mono = false);
    ~SlidingMeter() override;

    // The size style's extent, when it sets one, is the marker's half thickness (the meter takes
    // the metrics' thinExtent style, no border of its own: its compound meter frames it).
    void OnExtentChanged() override;
    bool IsParamActive() override;

    int16_t kind;         // 2 for the level meters; the resampler's 0 rate, 1 filling
    uint8_t orientation;  // 0 horizontal, 1 vertical (0 for the resampler)
};

template <class P>
class ScaleText : public GUI_KZ_Content<P> {
public:
    // axis: 0 horizontal, 1 vertical. kind: the resampler's 0 rate or other filling; for the
    // other parameters the scale is the parameter's own and kind is kept only.
    ScaleText(GuiMetrics* metrics, P* param, int axis, int kind);

    // The labels at the interior divisions, values rising left to right and bottom to top,
    // each kept inside the content.
    void Paint(Point position) override;
    // The size the labels need: the largest label, with the length along the axis that of the
    // largest plus the last label.
    void Measure();

    uint8_t axis;
    int16_t kind;
    Point measured;
    const ParamScaled* scale;
    GuiMetrics* metrics;
};

template <class P>
class Scale : public KZ_ContentBox<P, ScaleText<P>> {
public:
    // meterParam: the meter the scale belongs to (watched; may be the scale's own parameter).
    Scale(const VisualSources& sources, P* param, Param* meterParam, int axis, int kind);
    ~Scale() override;

    void OnTextChanged() override;
    Point GetMinContentSize() override { return text.measured; }
    Point GetPreferredContentSize() override { return text.measured; }
    bool IsParamActive() override;

    ScaleText<P> text;
    GuiMetrics* metrics;
};

// The caption and value texts of a resampler meter's caption row, with the value's horizontal
// stretch mode (1 or 2; its vertical mode is always 3). Rate (kind 0): "%.4f%%" of the ratio's
// deviation from 1 in percent, the caption naming the turbo mode while the rate warning holds.
// Filling (other kinds): "%.0f%%" of half the filling ratio. The numbers are written with a '.'
// whatever the process locale; the texts are cut to their buffers.
struct ResampleLabelTexts {
    char caption[128] = {};
    char value[32] = {};
    int32_t valueStretch = 1;
};
ResampleLabelTexts resample_label_texts(int kind, float ratio, bool rateWarning);

// The caption row of a compound meter: a caption (elided) and a value text in a row that lies
// over the bar. Both texts hide while empty. Owned by its compound meter.
struct CompoundMeterLabel {
    CompoundMeterLabel(const VisualSources& sources, const char* captionText);
    // The row, the value text, then the caption text.
    ~CompoundMeterLabel();
    CompoundMeterLabel(const CompoundMeterLabel&) = delete;
    CompoundMeterLabel& operator=(const CompoundMeterLabel&) = delete;

    char captionBuffer[128] = {};
    TextBox* caption = nullptr;
    char valueBuffer[32] = {};
    TextBox* value = nullptr;
    OrderedMultiBox* row = nullptr;
};

// Whether a state colour counts as bright: its red, green and blue add up to more than 272. The
// caption row's texts then take the pressed state bit (dark ink over the bar).
bool is_bright_state_colour(uint32_t argb);

template <class P>
class CompoundMeter : public OverlayBox {
public:
    // mode: the orientation for the level meters, the kind for the resampler (as SlidingMeter).
    // bare: no caption row. The single meter builds its caption row only when horizontal and not
    // bare, the resampler's unless bare ("Resampling rate (turbo mode)" for the rate,
    // "Buffer filling" for the filling), the dual meter never.
    CompoundMeter(const VisualSources& sources, P* param, int mode, bool bare, bool mono = false);
    // The caption row, then the sliding meter (with its renderer).
    ~CompoundMeter() override;

    // The sliding meter's poll, then the caption row's texts.
    void UpdateValue() override;
    // The sliding meter's active state; this box's inactive bit follows the renderer, and the
    // caption row shows only while the renderer is active.
    void UpdateActiveState() override;
    // The caption row from the parameter (single meter and resampler).
    void RefreshLabel();
    // The right press: the parameter's click action once the pointer grab is taken.
    bool OnRightPress(WidgetWindow* window);
    // Whether the renderer draws (false without one).
    bool IsRendererActive() const { return meter.content && meter.content->active; }

    uint8_t bare;
    SlidingMeter<P> meter;
    CompoundMeterLabel* label = nullptr;
    ControlFunctionW<CompoundMeter<P>> rightPress;
    ParamController<P>* controller = nullptr;  // owned as paramControl
};

template <class P, class Q>
class ScaledMeter : public OrderedMultiBox {
public:
    // meterParam drives the compound meter (mode 0, or the resampler's kind), scaleParam the
    // scale below it (horizontal; percent labels for the level meters, the resampler's own scale
    // of that kind), which also watches the meter's parameter.
    ScaledMeter(const VisualSources& sources, P* meterParam, Q* scaleParam, int kind, bool bare, bool mono = false);
    // The scale, then the compound meter.
    ~ScaledMeter() override = default;

    uint8_t bare;
    CompoundMeter<P> meter;
    Scale<Q> scale;
};

extern template class SlidingMeter<PDisplayOne>;
extern template class SlidingMeter<PDisplayTwo>;
extern template class SlidingMeter<PResample>;
extern template class ScaleText<PDisplayOne>;
extern template class ScaleText<PDisplayDbs>;
extern template class ScaleText<PResample>;
extern template class Scale<PDisplayOne>;
extern template class Scale<PDisplayDbs>;
extern template class Scale<PResample>;
extern template class CompoundMeter<PDisplayOne>;
extern template class CompoundMeter<PDisplayTwo>;
extern template class CompoundMeter<PResample>;
extern template class ScaledMeter<PDisplayOne, PDisplayOne>;
extern template class ScaledMeter<PDisplayTwo, PDisplayDbs>;
extern template class ScaledMeter<PResample, PResample>;
