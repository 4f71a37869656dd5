#pragma once
// What the curve displays share: the logarithmic frequency axis (10 Hz at the left edge, 24 kHz
// at the right), the theme's grid and curve colours, one-pixel grid lines blended into a
// renderer's pixel buffer, the vertical frequency grid of the band and equaliser displays, and
// the float clamp that every coordinate passes before it becomes an integer.
#include <cmath>
#include <cstdint>

#include "gui/widgets/pixels.h"

class Theme;

namespace curve_display {

// 1 / ln 2400: the fraction of the frequency axis per natural-log unit above 10 Hz.
constexpr float kLogAxis = 0.12848146f;
constexpr float kLn10 = 2.3025851f;

// v clamped to lo .. hi; a value that is not a number gives lo.
inline float clampf(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
// (ln f - ln 10) / ln 2400 below 24 kHz, 1 from there on.
float frequency_to_fraction(float f);
// Column of frequency f on a display W wide (lnScale = W / ln 2400), clamped to 0 .. W - 1;
// 24 kHz and above: W - 1.
inline float frequency_x(float f, float W, float lnScale) {
    return clampf(f >= 24000.0f ? W : (std::log(f) - kLn10) * lnScale, 0.0f, W - 1.0f);
}

uint32_t grid_strong(const Theme* theme);
uint32_t grid_medium(const Theme* theme);
uint32_t grid_faint(const Theme* theme);
uint32_t curve_colour(const Theme* theme);
uint32_t second_curve_colour(const Theme* theme);
// Whether the opaque display background is light (sRGB relative luminance above 0.179).
bool light_background(const Theme* theme);

// One-pixel lines over the whole view, blended: column x, row y.
void blend_column(const PixelView& view, int64_t x, uint32_t colour);
void blend_row(const PixelView& view, int64_t y, uint32_t colour);
// The vertical frequency grid: 20..90, 100..900, 1000..9000, 10000 and 20000 Hz; strong at
// 100, 1000 and 10000 Hz, medium at 50, 500 and 5000 Hz, faint elsewhere; lines at columns 0,
// 1, W - 1 and beyond are left out.
void draw_frequency_grid(const PixelView& view, const Theme* theme);

}  // namespace curve_display
