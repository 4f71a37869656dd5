#include "gui/displays/framework/display_content.h"

#include <cstring>

#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/theme.h"

namespace display_detail {

uint32_t display_background(const Theme* theme) { return theme->backgroundColour | 0xFF000000u; }

float half_line_width(const GuiMetrics* metrics) {
    // A scale factor of 0 (or not a number) would make every coverage value NaN further on.
    constexpr float smallest = 1.0f / 256.0f;
    const float h = 0.5f * metrics->pixelScale;
    return h > smallest ? h : smallest;
}

void resolve_coverage(float* coverage, int64_t cells, uint32_t colour, float gain) {
    for (int64_t i = 0; i < cells; ++i) {
        float v = gain * coverage[i];
        if (!(v > 0.0f)) v = 0.0f;  // negative or not a number
        else if (v > 1.0f) v = 1.0f;
        const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu;
        const uint32_t cell = premultiply(colour, alpha);
        std::memcpy(coverage + i, &cell, sizeof cell);
    }
}

}  // namespace display_detail
