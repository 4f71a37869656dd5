#pragma once
// The frequency read-out of the curve displays: while the pointer is over the display, a
// vertical line through it at the pointer and the frequency under the pointer as text just above
// it; on the equaliser display also two value markers (a dot on each curve and a label with the
// value of the set curve and of the effective curve there). The text, the line and the markers
// lie in the interface's floating layer, so they may reach beyond the display. The owning box
// drives the read-out through Update. Event-loop thread only.
#include <cstdint>

#include "gui/controls/text_box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/text.h"

class PPeq;
class PMbBands;
struct VisualSources;

namespace frequency_readout {
// The pointer's fraction across a display of width w at x0 and the frequency there (10 Hz at
// the left edge, 24 kHz at the right); width 0 gives a = 1 and 23999.98 Hz.
void pointer_frequency(int64_t px, int64_t x0, int64_t w, float& fraction, float& frequency);
// The set-curve point nearest to fraction a of n points (halves away from zero), limited to
// 0 .. n - 1.
int set_point_index(float a, int n);
// The effective curve's value at fraction a: N <= 1 gives no value (false, 0); else the points
// at the edges, or the straight line between the two points around the frequency.
bool effective_value(float a, const float* curve, int N, float sampleRate, float& value);
// Moves two overlapping labels (tops t1, t2, heights h1, h2) apart by half their overlap each.
void separate_labels(int64_t& t1, int64_t h1, int64_t& t2, int64_t h2);
}  // namespace frequency_readout

template <class P>
class FrequencyDisplay : public TextBox {
public:
    FrequencyDisplay(const VisualSources& sources, P* param);
    ~FrequencyDisplay() override;

    // Shows (show set) or hides the read-out for a display of size (w, h) at (x0, y0) with the
    // pointer at px (limited to the display by the owner).
    void Update(bool show, int64_t w, int64_t h, int64_t x0, int64_t y0, int64_t px);
    // The text and the line; the markers too in the equaliser's form.
    virtual bool SetVisible(bool visible) override;
    virtual void SetMarkerColours() {}
    virtual void UpdateMarkers() {}
    bool InvalidateLayout(bool recheckVisibility) override;
    void ShowFrequencyText();
    bool HideOnEscape();

    // The size a box shows: its outer size after layout, else its preferred size.
    static Point ShownSize(Box* box);
    // Places a box of the floating layer at window position (x, y).
    void PlaceInLayer(Box* box, int64_t x, int64_t y);

    P* param;
    char frequencyText[32] = {};
    Box cursorLine;
    SizeStyle cursorLineStyle;
    int64_t displayWidth = 0, displayHeight = 0;
    int64_t displayX = 0, displayY = 0;
    int64_t pointerX = 0;
    float pointerFraction = 0.0f;
    float pointerFrequency = 0.0f;
    ControlFunction<FrequencyDisplay<P>> escape;
    Box* layer;  // the interface's floating layer, or null
};

// One value marker of the equaliser read-out: a label beside a dot on its curve.
struct ValueMarker {
    ValueMarker(const VisualSources& sources, Box* layer, uint32_t colour);
    ~ValueMarker();
    ValueMarker(const ValueMarker&) = delete;
    ValueMarker& operator=(const ValueMarker&) = delete;

    ColourStyle labelColours;
    ColourStyle dotColours;
    char text[32] = {};
    TextBox* label;
    IconBox* dot;
};

class FrequencyDisplayPEQ : public FrequencyDisplay<PPeq> {
public:
    static constexpr uint32_t kSetColour = 0xFF408030;
    static constexpr uint32_t kEffectiveColour = 0xFF00FFFF;
    FrequencyDisplayPEQ(const VisualSources& sources, PPeq* param);
    ~FrequencyDisplayPEQ() override;
    bool SetVisible(bool visible) override;
    void SetMarkerColours() override;
    void UpdateMarkers() override;

    ValueMarker setMarker;
    ValueMarker effectiveMarker;
};

class FrequencyDisplayMB : public FrequencyDisplay<PMbBands> {
public:
    FrequencyDisplayMB(const VisualSources& sources, PMbBands* param);
};

extern template class FrequencyDisplay<PPeq>;
extern template class FrequencyDisplay<PMbBands>;
