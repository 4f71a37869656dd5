#pragma once
// The bar-meter renderers: level meters drawn as plain rectangles straight into the window's
// draw buffer, without a pixel buffer of their own and without anti-aliasing.
// - GUI_PDisplayOne: one channel (level bar, secondary bar, bar from the far end, end-zone
//   indicator, scale ticks, marker line).
// - GUI_PDisplayTwo: two channels as two half-width bars, or their mean as one bar, with each
//   channel's flash colours and a range style drawn around the centre.
// - RateMeter: the resampler's rate deviation as a bar from the centre, on a fixed percent scale.
// - FillingMeter: the resampler's buffer filling as a bar from the left, on a fixed percent scale.
// Each is the content of a meter box; the box's update tick damages it on every tick and the
// framework's Draw calls Paint at the content's position. Painting allocates nothing. Window
// thread only.
#include <cstdint>

#include "gui/displays/framework/display_content.h"
#include "params/p_meter.h"
#include "params/p_status.h"

class Theme;

// What a meter draws, as fractions of its length from the origin end; negative: absent.
struct MeterInputs {
    float level = -1.0f;
    float secondary = -1.0f;
    float opposite = -1.0f;
    float indicator = -1.0f;
    float marker = -1.0f;
};
// The renderers' view of a parameter's six values: the actual value is the bar, the gray one
// the secondary bar (the state code of a state display), the black one the bar from the far
// end, the gate value the end-zone indicator and the median value the marker.
MeterInputs meter_inputs(const MeterValues& values);

namespace meter_detail {
// Colours of the theme's display table that the meters read.
uint32_t background(const Theme* theme);
uint32_t tick(const Theme* theme);
uint32_t label_tick(const Theme* theme);
uint32_t contrast(const Theme* theme);
uint32_t curve(const Theme* theme);
uint32_t second_curve(const Theme* theme);
uint32_t indicator(const Theme* theme);
uint32_t warning(const Theme* theme);
uint32_t zone(const Theme* theme, int which);  // 0 low, 1 mid, 2 high
// The state colour of a state code (0, -1 .. -5, -7, -8); the display background for others.
uint32_t state_colour(const Theme* theme, int code);

// rnd(x): x + 0.5 truncated toward zero.
int64_t rnd(double x);

// One meter's geometry on the draw buffer: its position, length along the axis, cross extent.
struct MeterFrame {
    IDrawBufferBase* buffer = nullptr;
    int64_t x = 0;
    int64_t y = 0;
    int64_t length = 0;
    int64_t cross = 0;
    bool vertical = false;
    bool originAtFarEdge = false;

    // The rectangle from along-axis start a, size s, cross offset o and cross size c.
    void Fill(int64_t a, int64_t s, int64_t o, int64_t c, uint32_t colour) const;
    // A bar of fraction f from the origin end, or from the far end.
    void BarFromOrigin(float f, int64_t o, int64_t c, uint32_t colour) const;
    void BarFromFarEnd(float f, int64_t o, int64_t c, uint32_t colour) const;
    // The end zone of a tenth of the length at the end opposite the origin, cross size rnd(f·c).
    void Indicator(float f, int64_t o, int64_t c, uint32_t colour) const;
    // The interior ticks of a scale across the band [o, o + c). A step <= 0 marks nothing.
    void Ticks(const ParamScaled& scale, int64_t o, int64_t c, const Theme* theme) const;
    // The marker of thickness 2·halfThickness at fraction f across the band.
    void Marker(float f, int64_t halfThickness, int64_t o, int64_t c, uint32_t colour) const;
};
}  // namespace meter_detail

class GUI_PDisplayOne : public GUI_KZ_Content<PDisplayOne> {
public:
    GUI_PDisplayOne(Theme* theme, int orientation, PDisplayOne* param);

    bool IsReady() override { return active; }
    void Paint(Point position) override;
    uint32_t StateColour(int code) const { return meter_detail::state_colour(theme, code); }

    Theme* theme;
    int orientation;  // 0 horizontal, 1 vertical
    bool reversed;
    bool originAtFarEdge;
    bool noTicks;
    // Half the marker's thickness: 1 until the owning meter box sets its size style's extent.
    int64_t markerHalfThickness = 1;
    const ParamScaled& scale;
};

class GUI_PDisplayTwo : public GUI_KZ_Content<PDisplayTwo> {
public:
    GUI_PDisplayTwo(Theme* theme, int orientation, PDisplayTwo* param, bool mono);

    bool IsReady() override { return active; }
    void Paint(Point position) override;

    Theme* theme;
    int orientation;
    bool reversed;
    bool originAtFarEdge;
    bool noTicks;
    bool mono;
    bool centreStyle;  // the range style: only the part away from the centre shows
    int64_t markerHalfThickness = 1;
    const ParamScaled& scale;
};

class RateMeter : public GUI_KZ_Content<PResample> {
public:
    RateMeter(Theme* theme, PResample* param);

    bool IsReady() override { return active; }
    void Paint(Point position) override;
    // The fixed rate scale: -2 % .. +2 % in steps of 1 %.
    static const ParamScaled& Scale();

    Theme* theme;
};

class FillingMeter : public GUI_KZ_Content<PResample> {
public:
    FillingMeter(Theme* theme, PResample* param);

    bool IsReady() override { return active; }
    void Paint(Point position) override;
    // The fixed filling scale: 0 .. 100 % with ticks every 5 and labels every 25.
    static const ParamScaled& Scale();

    Theme* theme;
};
