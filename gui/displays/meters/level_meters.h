#pragma once
// The window's bar meters and their numbered scales:
// - SlidingMeter<P>: a display box owning one bar-meter renderer (a single or dual level meter,
//   or the resampler's rate or buffer-filling meter).
// - ScaleText<P>: the content that writes the numbers of a meter scale at its interior
//   divisions; ticks are the renderers' own.
// - Scale<P>: the display box that shows a ScaleText, sized by the labels it measured.
// Instances: SlidingMeter of PDisplayOne, PDisplayTwo and PResample; ScaleText and Scale of
// PDisplayOne, PDisplayDbs and PResample. Everything runs on the window's event-loop thread;
// drawing creates no text objects after the first frame (the labels come from the metrics'
// label cache).
#include <cstdint>

#include "gui/displays/framework/display_box.h"
#include "gui/displays/meters/meter_renderers.h"

class PDisplayDbs;

template <class P>
class SlidingMeter : public KZ_ContentBox<P, GUI_KZ_Content<P>> {
public:
    // mode: the orientation (0 horizontal, 1 vertical) for the level meters, the kind for the
    // resampler (0 rate, 1 buffer filling; any other kind gets no renderer). mono: a dual meter
    // shows the mean of its channels as one bar.
    SlidingMeter(const VisualSources& sources, P* param, int mode, bool mono = false);
    ~SlidingMeter() override;

    // The size style's extent, when it sets one, is the marker's half thickness.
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

extern template class SlidingMeter<PDisplayOne>;
extern template class SlidingMeter<PDisplayTwo>;
extern template class SlidingMeter<PResample>;
extern template class ScaleText<PDisplayOne>;
extern template class ScaleText<PDisplayDbs>;
extern template class ScaleText<PResample>;
extern template class Scale<PDisplayOne>;
extern template class Scale<PDisplayDbs>;
extern template class Scale<PResample>;
