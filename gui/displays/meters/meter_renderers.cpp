/*
 * Paints bar meters as plain rectangles, for one or two channels of level values and for a
 * resampler's rate and buffer filling. Each Paint builds a MeterFrame with frame_of, which turns
 * along-axis and cross-axis coordinates into buffer x and y, so the same drawing code serves both
 * orientations. Level values first pass through meter_inputs and prepare, which tell absent values
 * from zero and mirror some of them on a reversed meter. The order of the drawing calls matters,
 * because later rectangles land on top of earlier ones.
 */
#include "gui/displays/meters/meter_renderers.h"

#include <algorithm>
#include <cmath>

#include "gui/widgets/pixels.h"
#include "gui/widgets/theme.h"
#include "params/p_status.h"
#include "params/param_owner.h"

MeterInputs meter_inputs(const MeterValues& values) {
    MeterInputs in;
    in.level = values.v[kActual];
    in.secondary = values.v[kGray];
    in.opposite = values.v[kBlack];
    in.indicator = values.v[kGate];
    in.marker = values.v[kMedian];
    return in;
}

namespace meter_detail {

namespace {
// Indices into the theme's display colour table.
enum : int {
    kTick = 0,
    kLabelTick = 1,
    kContrast = 10,
    kCurve = 11,
    kSecondCurve = 12,
    kIndicator = 13,
    kWarning = 14,
    kZoneLow = 17,
    kStateFirst = 20,  // states 0, -1, -2, -3, -4, -5, -7, -8
};
}  // namespace

uint32_t background(const Theme* theme) { return display_detail::display_background(theme); }
uint32_t tick(const Theme* theme) { return theme->displayColours[kTick]; }
uint32_t label_tick(const Theme* theme) { return theme->displayColours[kLabelTick]; }
uint32_t contrast(const Theme* theme) { return theme->displayColours[kContrast]; }
uint32_t curve(const Theme* theme) { return theme->displayColours[kCurve]; }
uint32_t second_curve(const Theme* theme) { return theme->displayColours[kSecondCurve]; }
uint32_t indicator(const Theme* theme) { return theme->displayColours[kIndicator]; }
uint32_t warning(const Theme* theme) { return theme->displayColours[kWarning]; }
uint32_t zone(const Theme* theme, int which) { return theme->displayColours[kZoneLow + std::clamp(which, 0, 2)]; }

uint32_t state_colour(const Theme* theme, int code) {
    switch (code) {
        case 0: case -1: case -2: case -3: case -4: case -5:
            return theme->displayColours[kStateFirst - code];
        case -7: case -8:
            // The codes count down while the table counts up, so -3 reads entry 23. Code -6 has no
            // entry, so the last two close up: -7 reads 26 and -8 reads 27.
            return theme->displayColours[kStateFirst + 6 + (-7 - code)];
        default:
            return background(theme);
    }
}

// Rounds to nearest from 0 up, 2.5 giving 3, but not below: -1.2 becomes -0.7 and truncates to 0.
int64_t rnd(double x) { return static_cast<int64_t>(x + 0.5); }

void MeterFrame::Fill(int64_t a, int64_t s, int64_t o, int64_t c, uint32_t colour) const {
    if (s <= 0 || c <= 0) return;
    if (vertical) {
        buffer->FillRect(static_cast<int32_t>(x + o), static_cast<int32_t>(y + a), static_cast<int32_t>(c),
                         static_cast<int32_t>(s), colour);
    } else {
        buffer->FillRect(static_cast<int32_t>(x + a), static_cast<int32_t>(y + o), static_cast<int32_t>(s),
                         static_cast<int32_t>(c), colour);
    }
}

void MeterFrame::BarFromOrigin(float f, int64_t o, int64_t c, uint32_t colour) const {
    const int64_t s = rnd(double(f) * double(length));
    // With the origin at the far edge the bar ends at the last pixel: f 0.25 on a length of 200
    // gives s = 50, starting at 150.
    Fill(originAtFarEdge ? length - s : 0, s, o, c, colour);
}

void MeterFrame::BarFromFarEnd(float f, int64_t o, int64_t c, uint32_t colour) const {
    const int64_t s = rnd(double(f) * double(length));
    Fill(originAtFarEdge ? 0 : length - s, s, o, c, colour);
}

void MeterFrame::Indicator(float f, int64_t o, int64_t c, uint32_t colour) const {
    const int64_t z = rnd(0.1 * double(length));
    Fill(originAtFarEdge ? 0 : length - z, z, o, rnd(double(f) * double(c)), colour);
}

void MeterFrame::Ticks(const ParamScaled& scale, int64_t o, int64_t c, const Theme* theme) const {
    const int64_t n = std::abs(int64_t{scale.range});
    if (n <= 1) return;
    const float step = float(length) / float(n);
    // u0 is the unit at pixel 0. Units rise from left to right and fall from top to bottom
    // whatever the sign of range: with start 0 and range 10, pixel 0 stands for 0 when horizontal
    // and for 10 when vertical.
    const bool fromFarValue = (vertical && scale.range >= 0) || (!vertical && scale.range < 0);
    const int64_t u0 = fromFarValue ? int64_t{scale.start} + scale.range : int64_t{scale.start};
    // A step of 0 or below marks no unit (a remainder by it would trap).
    const auto multiple = [](int64_t u, int32_t stepUnits) { return stepUnits > 0 && u % stepUnits == 0; };
    for (int64_t i = 1; i < n; ++i) {
        const int64_t u = vertical ? u0 - i : u0 + i;
        const bool labelled = multiple(u, scale.primary_step);
        if (!labelled && !multiple(u, scale.secondary_step)) continue;
        // Rounding can reach length when units are denser than pixels: unit 999 of 1000 on 100
        // pixels gives 99.9, which rounds to 100 and is pulled back to 99.
        const int64_t p = std::min(rnd(double(i) * double(step)), length - 1);
        Fill(p, 1, o, c, labelled ? label_tick(theme) : tick(theme));
    }
}

void MeterFrame::Marker(float f, int64_t halfThickness, int64_t o, int64_t c, uint32_t colour) const {
    const int64_t t = 2 * halfThickness;
    // The max keeps the clamp's upper bound from falling below 0 when the meter is shorter than
    // the marker is thick. With length 200 and thickness 2, f 1.0 asks for 199 and is held at 198.
    const double hi = double(std::max<int64_t>(length - t, 0));
    int64_t p = rnd(std::clamp(double(f) * double(length) - double(t) / 2.0, 0.0, hi));
    if (originAtFarEdge) p = length - p;
    Fill(p, p + t > length ? length - p : t, o, c, colour);
}

}  // namespace meter_detail

namespace {

using meter_detail::MeterFrame;

// Clamps to 0..1; a value that is not a number becomes 0 (it counts as absent anyway).
float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The inputs after preparation: which were present as read, each clamped to 0..1, and the
// level, secondary and marker measured from the other end on a reversed meter.
struct Prepared {
    MeterInputs v;
    bool level = false, secondary = false, opposite = false, indicator = false, marker = false;
};

Prepared prepare(const MeterInputs& raw, bool reversed) {
    Prepared p;
    // Presence must be read before unit runs, because unit turns a negative value into 0. A value
    // that is not a number fails the comparison and counts as absent.
    p.level = raw.level >= 0.0f;
    p.secondary = raw.secondary >= 0.0f;
    p.opposite = raw.opposite >= 0.0f;
    p.indicator = raw.indicator >= 0.0f;
    p.marker = raw.marker >= 0.0f;
    p.v.level = unit(raw.level);
    p.v.secondary = unit(raw.secondary);
    p.v.opposite = unit(raw.opposite);
    p.v.indicator = unit(raw.indicator);
    p.v.marker = unit(raw.marker);
    if (reversed) {
        // An absent value ends up as 1 here, so painting has to test the flags as well as the
        // fractions. A raw level of 0.25 becomes 0.75, drawn from the right edge of a horizontal
        // meter, which leaves its first quarter empty.
        p.v.level = 1.0f - p.v.level;
        p.v.secondary = 1.0f - p.v.secondary;
        p.v.marker = 1.0f - p.v.marker;
    }
    return p;
}

bool marker_shown(const Prepared& p, bool reversed) {
    // A raw marker of 0 draws nothing in either direction; on a reversed meter prepare has turned
    // it into 1.
    return p.marker && (reversed ? p.v.marker < 1.0f : p.v.marker > 0.0f);
}

uint32_t with_alpha(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFFu) | (alpha << 24); }

MeterFrame frame_of(IDrawBufferBase* buffer, Point position, Point size, bool vertical, bool originAtFarEdge) {
    MeterFrame f;
    f.buffer = buffer;
    f.x = position.x;
    f.y = position.y;
    f.vertical = vertical;
    f.length = vertical ? size.y : size.x;
    f.cross = vertical ? size.x : size.y;
    f.originAtFarEdge = originAtFarEdge;
    return f;
}

// A state code from a value that may not be a number or may lie far outside int.
int state_code(float v) { return std::isfinite(v) && std::fabs(v) < 1e6f ? static_cast<int>(std::trunc(v)) : 1; }

}  // namespace

// Bars start at the left of a horizontal meter and at the bottom of a vertical one; a negative
// range swaps the end. reversed and noTicks are read once here, while scale stays a reference to
// the parameter, which must outlive this object.
GUI_PDisplayOne::GUI_PDisplayOne(Theme* t, int o, PDisplayOne* p)
    : GUI_KZ_Content<PDisplayOne>(p),
      theme(t),
      orientation(o),
      reversed(p->range < 0),
      originAtFarEdge((o == 1) != reversed),
      noTicks(p->scaleType == SCALE_NONE),
      scale(*p) {}

void GUI_PDisplayOne::Paint(Point position) {
    MeterInputs raw = meter_inputs(param->ReadLevels(0));
    uint32_t bar = meter_detail::curve(theme);
    uint32_t second = meter_detail::second_curve(theme);
    const int32_t style = param->GetStyle();
    if (style == -1) {
        // The secondary value holds a state code here and must be taken from raw, as prepare
        // clamps negatives to 0. The codes with a colour are 0 or negative, so they draw no
        // secondary bar further down.
        bar = StateColour(state_code(raw.secondary));
        if (raw.secondary == -3.0f) raw.level = 1.0f;
    } else if (style == 34) {
        // The zone follows the raw level, before any mirroring, and colours the whole bar: 0.6
        // paints all of it in the middle colour.
        bar = meter_detail::zone(theme, raw.level < 0.5f ? 0 : raw.level < 0.8f ? 1 : 2);
        second = blend_over(bar, 0x7F000000u);
    }
    const bool faded = param->HasFadedSecondary();
    const uint32_t background = meter_detail::background(theme);
    // Runs after the style choice so that it picks up the final bar colour; 0x99 is 153 of 255, or
    // 60 percent.
    if (faded) second = blend_over(background, with_alpha(bar, 0x99));
    const Prepared p = prepare(raw, reversed);

    const MeterFrame f = frame_of(drawBuffer, position, size, orientation == 1, originAtFarEdge);
    const int64_t c = f.cross;
    f.Fill(0, f.length, 0, c, background);
    // The longer secondary bar goes down first and the level bar covers its start. With level 0.5,
    // secondary 0.7 and a length of 200, pixels 100 to 139 from the origin keep the secondary
    // colour.
    if (p.secondary && p.v.secondary > 0.0f && p.v.secondary > p.v.level) f.BarFromOrigin(p.v.secondary, 0, c, second);
    if (p.level && p.v.level > 0.0f) f.BarFromOrigin(p.v.level, 0, c, bar);
    // A strip a fifth of the cross size lies over the level bar, so a secondary value shorter than
    // the level still shows where it ends.
    if (faded && p.secondary && p.v.secondary > 0.0f)
        f.BarFromOrigin(std::min(p.v.level, p.v.secondary), 0, meter_detail::rnd(0.2 * double(c)), second);
    if (p.opposite && p.v.opposite > 0.0f) f.BarFromFarEnd(p.v.opposite, 0, c, meter_detail::contrast(theme));
    if (p.indicator && p.v.indicator > 0.0f) f.Indicator(p.v.indicator, 0, c, meter_detail::indicator(theme));
    if (!noTicks) f.Ticks(scale, 0, c, theme);
    if (marker_shown(p, reversed)) f.Marker(p.v.marker, markerHalfThickness, 0, c, meter_detail::contrast(theme));
}

GUI_PDisplayTwo::GUI_PDisplayTwo(Theme* t, int o, PDisplayTwo* p, bool m)
    : GUI_KZ_Content<PDisplayTwo>(p),
      theme(t),
      orientation(o),
      reversed(p->range < 0),
      originAtFarEdge((o == 1) != reversed),
      noTicks(p->scaleType == SCALE_NONE),
      mono(m),
      centreStyle(p->IsStyle27()),
      scale(*p) {}

void GUI_PDisplayTwo::Paint(Point position) {
    MeterValues a, b;
    param->ReadLevels(0, a, b);
    // Both channels are clamped before the mono mean below, so a raw 2.0 enters it as 1.0. The
    // mean lands in channel 0, whose presence flags then apply.
    Prepared ch[2] = {prepare(meter_inputs(a), reversed), prepare(meter_inputs(b), reversed)};

    const float rate = model ? model->GetScaleFactor() : 60.0f;
    const float frames = rate < 60.0f ? rate / 60.0f : 1.0f;

    const MeterFrame f = frame_of(drawBuffer, position, size, orientation == 1, originAtFarEdge);
    const int64_t h = mono ? f.cross : f.cross / 2;
    // The extra pixel keeps offset h free for the dividing line drawn at the end. A cross size of
    // 21 gives h = 10, with bands at 0 to 9 and 11 to 20.
    const int64_t offsets[2] = {0, h + 1};
    int32_t styles[2] = {0, 0};
    int channels = 2;
    if (mono) {
        channels = 1;
        MeterInputs& m = ch[0].v;
        const MeterInputs& o = ch[1].v;
        m.level = (m.level + o.level) * 0.5f;
        m.secondary = (m.secondary + o.secondary) * 0.5f;
        m.opposite = (m.opposite + o.opposite) * 0.5f;
        m.indicator = (m.indicator + o.indicator) * 0.5f;
        m.marker = (m.marker + o.marker) * 0.5f;
        if (centreStyle) {
            // The value nearer the centre is moved onto it. Level 0.4 and secondary 0.8 become 0.5
            // and 0.8: the secondary bar is drawn to 0.8, then the level bar paints the background
            // colour over it up to 0.5, leaving 0.5 to 0.8 visible.
            if (std::fabs(m.level - 0.5f) < std::fabs(m.secondary - 0.5f)) {
                m.level = 0.5f;
            } else {
                m.secondary = 0.5f;
            }
        }
        styles[0] = param->AdvanceFlash(frames);
    } else {
        styles[0] = param->CurrentStyleB(frames);
        styles[1] = param->CurrentStyleA(frames);
    }

    const uint32_t background = meter_detail::background(theme);
    const bool faded = param->GetMode() != 0;
    f.Fill(0, f.length, 0, f.cross, background);
    for (int k = 0; k < channels; ++k) {
        const Prepared& p = ch[k];
        const int64_t o = offsets[k];
        uint32_t bar = centreStyle ? background : meter_detail::curve(theme);
        if (styles[k] == 16) bar = meter_detail::state_colour(theme, -3);
        if (styles[k] == 28) bar = meter_detail::state_colour(theme, -8);
        uint32_t second = meter_detail::second_curve(theme);
        if (centreStyle) {
            // The colour tells the side of the centre. The limit sits just under 0.5 so that a
            // level moved onto the centre counts as the upper side.
            second = p.v.level < 0.4999f ? meter_detail::curve(theme) : meter_detail::second_curve(theme);
        } else if (faded) {
            second = with_alpha(bar, 0x99);
        }
        if (p.secondary && p.v.secondary > 0.0f && p.v.secondary > p.v.level) f.BarFromOrigin(p.v.secondary, o, h, second);
        if (p.level && p.v.level > 0.0f) f.BarFromOrigin(p.v.level, o, h, bar);
        if (faded && p.secondary && p.v.secondary > 0.0f)
            f.BarFromOrigin(std::min(p.v.level, p.v.secondary), o, meter_detail::rnd(0.2 * double(h)),
                            blend_over(background, with_alpha(bar, 0x99)));
        // Outside the range style this bar grows from the origin, unlike the one in
        // GUI_PDisplayOne, and covers the start of the level bar.
        if (p.opposite && p.v.opposite > 0.0f) {
            if (centreStyle) {
                f.BarFromFarEnd(p.v.opposite, o, h, meter_detail::contrast(theme));
            } else {
                f.BarFromOrigin(p.v.opposite, o, h, meter_detail::contrast(theme));
            }
        }
        if (p.indicator && p.v.indicator > 0.0f) f.Indicator(p.v.indicator, o, h, meter_detail::indicator(theme));
        if (!noTicks) f.Ticks(scale, o, h, theme);
        if (marker_shown(p, reversed)) f.Marker(p.v.marker, markerHalfThickness, o, h, meter_detail::contrast(theme));
    }
    if (!mono) f.Fill(0, f.length, h, 1, meter_detail::label_tick(theme));
}

RateMeter::RateMeter(Theme* t, PResample* p) : GUI_KZ_Content<PResample>(p), theme(t) {}

const ParamScaled& RateMeter::Scale() {
    static const ParamScaled scale(SCALE_PERCENT, 4, -2, 1, 1);
    return scale;
}

void RateMeter::Paint(Point position) {
    const MeterFrame f = frame_of(drawBuffer, position, size, false, false);
    if (param->IsRateWarning()) {
        f.Fill(0, f.length, 0, f.cross, meter_detail::warning(theme));
        return;
    }
    f.Fill(0, f.length, 0, f.cross, meter_detail::background(theme));
    const float r = param->GetMeasuredRatio();
    if (std::isfinite(r)) {
        constexpr float kFull = 0.02f;  // 2 % deviation fills half the meter
        const float d = std::clamp(std::fabs(r - 1.0f), 0.0f, kFull);
        // The exact comparison works because clamp returns its bound unchanged; the second colour
        // marks a deviation at or beyond the limit.
        const uint32_t colour = d == kFull ? meter_detail::second_curve(theme) : meter_detail::curve(theme);
        const int64_t c = static_cast<int64_t>((double(f.length) + 1.0) * 0.5);
        // 25 times 0.02 is one half, so the largest deviation spans half the length. On 200 pixels
        // a ratio of 1.01 fills 50 pixels right of the centre and 0.99 the 50 left of it.
        const int64_t s = meter_detail::rnd(25.0 * double(f.length) * double(d));
        f.Fill(r < 1.0f ? c - s : c, s, 0, f.cross, colour);
    }
    f.Ticks(Scale(), 0, f.cross, theme);
}

FillingMeter::FillingMeter(Theme* t, PResample* p) : GUI_KZ_Content<PResample>(p), theme(t) {}

const ParamScaled& FillingMeter::Scale() {
    static const ParamScaled scale(SCALE_PERCENT, 100, 0, 25, 5);
    return scale;
}

void FillingMeter::Paint(Point position) {
    const MeterFrame f = frame_of(drawBuffer, position, size, false, false);
    f.Fill(0, f.length, 0, f.cross, meter_detail::background(theme));
    const float v = param->GetBufferFilling();
    // Not clamped: 1.0 fills half the meter, 2.0 all of it; what lies beyond is cut here rather
    // than by the fill (so that a runaway value cannot overflow the fill's width).
    if (v > 0.0f) {
        // A filling of 0.5 on 200 pixels gives 50 pixels, level with the scale's 25 mark. Infinity
        // is cut to the full length, and a value that is not a number draws nothing.
        const int64_t s = meter_detail::rnd(std::min(0.5 * double(f.length) * double(v), double(f.length)));
        f.Fill(0, s, 0, f.cross, meter_detail::curve(theme));
    }
    f.Ticks(Scale(), 0, f.cross, theme);
}
