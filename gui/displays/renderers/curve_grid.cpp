/*
 * Supplies the curve displays with frequency positions, colours and blended grid lines. The grid
 * colours are indexed here, while the curve colours come through meter_detail. draw_frequency_grid
 * turns frequencies into columns on a logarithmic axis and draws them with blend_column, which
 * clips to the view.
 */
#include "gui/displays/renderers/curve_grid.h"

#include <cmath>

#include "gui/displays/framework/display_content.h"
#include "gui/displays/meters/meter_renderers.h"
#include "gui/widgets/theme.h"

namespace curve_display {

namespace {
// Indices into the theme's display colour table.
enum : int { kGridStrong = 5, kGridMedium = 6, kGridFaint = 7 };
}  // namespace

float frequency_to_fraction(float f) {
    if (f >= 24000.0f) return 1.0f;
    // f must be above 0 for the logarithm. 100 Hz gives 2.3026 * 0.1285, about 0.296; below 10 Hz
    // the result is negative, as nothing is clamped here.
    return (std::log(f) - kLn10) * kLogAxis;
}

uint32_t grid_strong(const Theme* theme) { return theme->displayColours[kGridStrong]; }
uint32_t grid_medium(const Theme* theme) { return theme->displayColours[kGridMedium]; }
uint32_t grid_faint(const Theme* theme) { return theme->displayColours[kGridFaint]; }
// The curve colours are the meters' (one place holds the table's layout for them).
uint32_t curve_colour(const Theme* theme) { return meter_detail::curve(theme); }
uint32_t second_curve_colour(const Theme* theme) { return meter_detail::second_curve(theme); }
bool light_background(const Theme* theme) { return is_light_colour(display_detail::display_background(theme)); }

void blend_column(const PixelView& view, int64_t x, uint32_t colour) {
    const Rect all{0, view.width, 0, view.height};
    fill_rect_blended_clipped(view, all, Rect{x, x + 1, 0, view.height}, colour);
}

void blend_row(const PixelView& view, int64_t y, uint32_t colour) {
    const Rect all{0, view.width, 0, view.height};
    fill_rect_blended_clipped(view, all, Rect{0, view.width, y, y + 1}, colour);
}

void draw_frequency_grid(const PixelView& view, const Theme* theme) {
    const float W = float(view.width);
    const float scale = W * kLogAxis;
    for (int d = 10; d <= 10000; d *= 10) {
        const int top = d * 10 < 20000 ? d * 10 : 20000;
        // Later decades start at 2 * d because the one before ended on d, so no frequency is
        // blended twice.
        for (int f = d == 10 ? 10 : 2 * d; f <= top; f += d) {
            const float x = f >= 24000 ? W + 0.5f : (std::log(float(f)) - kLn10) * scale + 0.5f;
            const int64_t px = static_cast<int64_t>(clampf(x, 0.0f, W + 1.0f));
            if (px <= 1) continue;
            // Columns rise with f, so nothing further in this decade can fit.
            if (px >= view.width - 1) break;
            const uint32_t colour = f == 10 * d ? grid_strong(theme) : f == 5 * d ? grid_medium(theme) : grid_faint(theme);
            blend_column(view, px, colour);
        }
    }
}

}  // namespace curve_display
