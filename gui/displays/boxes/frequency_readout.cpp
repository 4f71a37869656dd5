/*
 * Turns a pointer position over a curve display into a line, a frequency text and, for the
 * equaliser, two value markers. The owner's call to Update drives it all: it stores the display
 * geometry, derives the pointer's fraction and frequency from it, then places the boxes and shows
 * them last. Both curve look-ups start from that stored fraction, so the geometry must be stored
 * before any text or marker is built. Positions are computed in window coordinates and converted
 * to the floating layer's own at the moment of placing. The free functions at the top hold the
 * arithmetic and touch no widget.
 */
#include "gui/displays/boxes/frequency_readout.h"

#include <cmath>

#include "gui/displays/boxes/readout_text.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/p_eq_curve.h"
#include "params/spectrum_displays.h"

namespace frequency_readout {

// The scale is logarithmic: 2.3025851 is ln 10 and 7.7832236 is ln 2400, the span from 10 Hz to 24
// kHz. The last two factors multiply to about 1, so the result is in effect exp of the bracket.
// With x0 = 100, w = 800 and px = 500 the fraction is 0.5 and the frequency about 490 Hz, the
// geometric middle.
void pointer_frequency(int64_t px, int64_t x0, int64_t w, float& fraction, float& frequency) {
    if (w == 0) {
        fraction = 1.0f;
        frequency = 23999.98f;
        return;
    }
    fraction = float(px - x0) / float(w);
    frequency = std::exp((fraction * 7.7832236f + 2.3025851f) * 0.43429446f * 2.3025851f);
}

// Scales by n, not n - 1, so the upper limit is reached before the right edge: with n = 10, a =
// 0.26 gives 2.6 and point 3, while a = 0.95 gives 9.5, rounds to 10 and is limited to 9.
int set_point_index(float a, int n) {
    if (n <= 0) return 0;
    const float x = a * float(n);
    // Halves away from zero; a fraction far outside the display still names an edge point.
    const float r = x >= 0.0f ? std::floor(x + 0.49999997f) : std::ceil(x - 0.49999997f);
    // Written as a negated comparison so that a NaN also ends at point 0 instead of reaching the
    // integer conversion.
    if (!(r > 0.0f)) return 0;
    if (r >= float(n - 1)) return n - 1;
    return int(r);
}

bool effective_value(float a, const float* curve, int N, float sampleRate, float& value) {
    value = 0.0f;
    if (N <= 1 || !curve) return false;
    if (a >= 1.0f) {
        value = curve[N - 1];
        return true;
    }
    const float f = std::exp(a * 7.7832236f + 2.3025851f);
    const float half = sampleRate * 0.5f;
    const float last = GUI_PPeq::BinFrequency(N - 1, half, N);
    // The negated test catches NaN as well as frequencies at or below 10 Hz, so neither gets as
    // far as the index computation.
    if (!(f > 10.0f)) {
        value = curve[0];
    } else if (f >= 24000.0f || f >= last || !(half > 0.0f)) {
        value = curve[N - 1];
    } else {
        // With half = 24000 and N = 2401, f = 1005 gives 100.5 and so k = 100. The limit of N - 2
        // keeps k + 1 inside the curve, and the test fk1 > fk below keeps the division from having
        // a zero divisor.
        int k = int(std::floor(f * float(N - 1) / half));
        if (k < 0) k = 0;
        if (k > N - 2) k = N - 2;
        const float fk = GUI_PPeq::BinFrequency(k, half, N);
        const float fk1 = GUI_PPeq::BinFrequency(k + 1, half, N);
        value = fk1 > fk ? curve[k] + (f - fk) * (curve[k + 1] - curve[k]) / (fk1 - fk) : curve[k];
    }
    return true;
}

// The first branch takes label 2 as the lower one, the second label 1. For t1 = 100, t2 = 110 and
// both heights 20, the overlap is 10, so the tops become 95 and 115 and the labels just touch.
// Halving truncates, so an odd overlap leaves one pixel. Labels that do not overlap stay where
// they are.
void separate_labels(int64_t& t1, int64_t h1, int64_t& t2, int64_t h2) {
    if (t2 < t1 + h1 && t2 + h2 >= t1 + h1) {
        const int64_t d = (t1 + h1 - t2) / 2;
        t1 -= d;
        t2 += d;
    } else if (t1 < t2 + h2 && t1 + h1 >= t2 + h2) {
        const int64_t d = (t2 + h2 - t1) / 2;
        t2 -= d;
        t1 += d;
    }
}

}  // namespace frequency_readout

namespace {

Box* floating_layer(const VisualSources& sources) {
    return sources.interface ? sources.interface->GetFloatingLayer() : nullptr;
}

// The text box constructor takes a non-const pointer, while the read-outs receive their sources as
// const.
VisualSources* mutable_sources(const VisualSources& sources) { return const_cast<VisualSources*>(&sources); }

}  // namespace

// ---- FrequencyDisplay ----

template <class P>
FrequencyDisplay<P>::FrequencyDisplay(const VisualSources& sources, P* param_)
    : TextBox(mutable_sources(sources), 2, CodePoints{}, TEXT_FIXED, true, -1, 32),
      param(param_),
      escape(this, &FrequencyDisplay<P>::HideOnEscape),
      layer(floating_layer(sources)) {
    SetSizeStyle(&sources.metrics->floaterLabel);
    SetColourStyle(&sources.theme->frequencyEditor);
    SetStretch(0, 0);
    cursorLineStyle.SetMinSize(1, 1);
    cursorLine.SetSizeStyle(&cursorLineStyle);
    cursorLine.SetColourStyle(&sources.theme->accentFill);
    cursorLine.SetStretch(0, 0);
    if (layer) {
        layer->AddChild(&cursorLine);
        layer->AddChild(this);
    }
    SetMessageHandler(MSG_ESCAPE, &escape);
}

template <class P>
FrequencyDisplay<P>::~FrequencyDisplay() {
    // The line and the text are children of a layer this object does not own, so both are taken
    // out before their storage goes. The line's style is declared after the line and is therefore
    // destroyed first, which is why the line must let go of it here.
    if (cursorLine.parent) cursorLine.parent->RemoveChild(&cursorLine);
    if (parent) parent->RemoveChild(this);
    cursorLine.ClearSizeStyle();
}

template <class P>
bool FrequencyDisplay<P>::HideOnEscape() {
    // The call is virtual, so on the equaliser Escape hides the markers too. The next Update with
    // show set brings everything back.
    SetVisible(false);
    return false;
}

template <class P>
bool FrequencyDisplay<P>::SetVisible(bool visible) {
    // Both calls run before the results are combined; joining them directly with || would skip the
    // line whenever the text had changed.
    const bool a = Box::SetVisible(visible);
    const bool b = cursorLine.SetVisible(visible);
    return a || b;
}

template <class P>
bool FrequencyDisplay<P>::InvalidateLayout(bool recheckVisibility) {
    // The line's thickness follows the extent of the text's size style, or 1 when none is set.
    // Only the width is replaced here, as the height belongs to Update, which in turn leaves the
    // width alone.
    const int64_t width = sizeStyle && sizeStyle->extentSet && sizeStyle->extent > 0 ? sizeStyle->extent : 1;
    cursorLineStyle.SetMinSize(width, cursorLineStyle.minHeight);
    return Box::InvalidateLayout(recheckVisibility);
}

template <class P>
Point FrequencyDisplay<P>::ShownSize(Box* box) {
    // The preferred size wins as soon as either of its sides is positive; the current size is only
    // the fallback.
    if (box->preferredSize.x > 0 || box->preferredSize.y > 0) return box->preferredSize;
    return box->size;
}

template <class P>
void FrequencyDisplay<P>::PlaceInLayer(Box* box, int64_t x, int64_t y) {
    // With the layer's content origin at (10, 20), window position (110, 70) becomes (100, 50).
    // Without a layer the position is used unchanged.
    const Point origin = layer ? layer->contentOrigin : Point{};
    box->SetPosition(Point{x - origin.x, y - origin.y});
}

template <class P>
void FrequencyDisplay<P>::ShowFrequencyText() {
    readout_text::compose(frequencyText, sizeof frequencyText, "", pointerFrequency, 0, false, " Hz");
    // The text is set before the size is asked for, because the size is used to centre the text on
    // the pointer and to put its bottom edge on the display's top.
    SetText(frequencyText, false);
    const Point s = ShownSize(this);
    PlaceInLayer(this, pointerX - s.x / 2, displayY - s.y);
}

template <class P>
void FrequencyDisplay<P>::Update(bool show, int64_t w, int64_t h, int64_t x0, int64_t y0, int64_t px) {
    if (!show) {
        SetVisible(false);
        return;
    }
    // The exponential is recomputed only when the pointer or the geometry moved. Everything after
    // this block runs on each shown update, since the curves can change under a resting pointer.
    if (px != pointerX || w != displayWidth || h != displayHeight || x0 != displayX || y0 != displayY) {
        pointerX = px;
        displayWidth = w;
        displayHeight = h;
        displayX = x0;
        displayY = y0;
        frequency_readout::pointer_frequency(px, x0, w, pointerFraction, pointerFrequency);
    }
    cursorLineStyle.SetMinSize(cursorLineStyle.minWidth, h);
    PlaceInLayer(&cursorLine, px, y0);
    SetMarkerColours();
    ShowFrequencyText();
    UpdateMarkers();
    SetVisible(true);
}

// The member definitions live in this source file and the header declares these two instantiations
// extern, so a further parameter class needs its own line in both places.
template class FrequencyDisplay<PPeq>;
template class FrequencyDisplay<PMbBands>;

// ---- ValueMarker ----

ValueMarker::ValueMarker(const VisualSources& sources, Box* layer, uint32_t colour) {
    labelColours.SetBackgroundColour(0);
    labelColours.SetBackgroundAlpha(0.2f);
    labelColours.SetContentColour(colour);
    dotColours.SetBackgroundAlpha(0.0f);
    dotColours.SetContentColour(colour);
    label = new TextBox(mutable_sources(sources), 2, CodePoints{}, TEXT_FIXED, true, -1, 32);
    label->SetColourStyle(&labelColours);
    label->SetStretch(0, 0);
    dot = new IconBox(sources.metrics, make_icon_spec(5, 0x2022), false);
    dot->SetColourStyle(&dotColours);
    dot->SetStretch(0, 0);
    if (layer) {
        layer->AddChild(label);
        layer->AddChild(dot);
    }
}

ValueMarker::~ValueMarker() {
    // The two boxes point at the colour styles held in this struct, so they are deleted here,
    // before the styles are destroyed as members.
    delete dot;
    delete label;
}

// ---- FrequencyDisplayPEQ ----

FrequencyDisplayPEQ::FrequencyDisplayPEQ(const VisualSources& sources, PPeq* p)
    : FrequencyDisplay<PPeq>(sources, p),
      setMarker(sources, layer, kSetColour),
      effectiveMarker(sources, layer, kEffectiveColour) {}

FrequencyDisplayPEQ::~FrequencyDisplayPEQ() = default;

bool FrequencyDisplayPEQ::SetVisible(bool visible) {
    // The results are gathered with |=, which does not short-circuit, so each box is switched even
    // after an earlier one reported a change.
    bool changed = FrequencyDisplay<PPeq>::SetVisible(visible);
    changed |= effectiveMarker.label->SetVisible(visible);
    changed |= effectiveMarker.dot->SetVisible(visible);
    changed |= setMarker.label->SetVisible(visible);
    changed |= setMarker.dot->SetVisible(visible);
    return changed;
}

void FrequencyDisplayPEQ::SetMarkerColours() {
    setMarker.labelColours.SetContentColour(kSetColour);
    setMarker.dotColours.SetContentColour(kSetColour);
    effectiveMarker.labelColours.SetContentColour(kEffectiveColour);
    effectiveMarker.dotColours.SetContentColour(kEffectiveColour);
}

void FrequencyDisplayPEQ::UpdateMarkers() {
    if (!param) return;
    const float H = float(displayHeight);
    const int n = param->SettingValueCount();
    const int range = param->EditorRange();
    const bool unipolar = param->CurveMode() != 0;
    const bool ms = false;  // the equaliser curves are in dB
    const int i = frequency_readout::set_point_index(pointerFraction, n);
    const float b = n > 0 ? param->GetBandValue(i) : 0.0f;
    readout_text::compose(setMarker.text, sizeof setMarker.text, "Set value: ", b, ms ? 1 : 2, true,
                          ms ? " ms" : " dB");
    setMarker.label->SetText(setMarker.text, false);

    // Centres the dot on the curve and returns the top for its label without placing it: a label
    // 18 high starts 12 above the curve point. The labels wait until both tops are known.
    const auto place = [&](ValueMarker& m, int64_t y) -> int64_t {
        const Point dot = ShownSize(m.dot);
        const Point label = ShownSize(m.label);
        PlaceInLayer(m.dot, pointerX - int64_t(float(dot.x) * 0.5f), y - int64_t(float(dot.y) * 0.5f));
        return y - 2 * (label.y / 3);
    };
    const int64_t ys = displayY + int64_t(GUI_PPeq::ValueToYOn(b, range, unipolar, H));
    int64_t t1 = place(setMarker, ys);

    // A curve without a positive Nyquist value counts as having no points. The look-up then fails,
    // e stays 0, and the dot sits at the 0 dB height beside the "No value found" label.
    const int N = param->CurveNyquist() > 0 ? PPeq::kCurveFftSize / 2 : 0;
    float e = 0.0f;
    if (frequency_readout::effective_value(pointerFraction, param->CurveCache(), N, param->EngineSampleRate(), e)) {
        readout_text::compose(effectiveMarker.text, sizeof effectiveMarker.text, "Effective value: ", e, ms ? 1 : 2,
                              true, ms ? " ms" : " dB");
        effectiveMarker.label->SetText(effectiveMarker.text, false);
    } else {
        effectiveMarker.label->SetText("No value found", false);
    }
    const int64_t ye = displayY + int64_t(GUI_PPeq::ValueToYOn(e, range, unipolar, H));
    int64_t t2 = place(effectiveMarker, ye);

    const int64_t h1 = ShownSize(setMarker.label).y, h2 = ShownSize(effectiveMarker.label).y;
    // Only the labels are moved apart; the dots stay on their curve heights.
    frequency_readout::separate_labels(t1, h1, t2, h2);
    const auto labelX = [&](ValueMarker& m) { return pointerX + int64_t(float(ShownSize(m.dot).x) * 0.5f); };
    PlaceInLayer(setMarker.label, labelX(setMarker), t1);
    PlaceInLayer(effectiveMarker.label, labelX(effectiveMarker), t2);
}

// ---- FrequencyDisplayMB ----

FrequencyDisplayMB::FrequencyDisplayMB(const VisualSources& sources, PMbBands* p) : FrequencyDisplay<PMbBands>(sources, p) {}
