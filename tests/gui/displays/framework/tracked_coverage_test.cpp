// Tracked coverage layers (clear, resolve and blit by the chunks the segments touched) give the
// picture of untracked ones, layer after layer, also after a resize.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "gui/displays/framework/display_content.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

namespace {

struct NoModel {};
struct Param {
    // The drawing base gets a parameter without a model, so nothing in these pictures can depend
    // on one.
    NoModel* GetModel() const { return nullptr; }
};

// Draws the same layers with either kind of pass.
class Layers : public GUI_KZ_AntiAliasedContent<Param> {
public:
    Layers(Theme* t, GuiMetrics* m, Param* p, bool tracked) : GUI_KZ_AntiAliasedContent<Param>(t, m, p), tracked(tracked) {}
    void Render() override {
        FillBackground();
        // Reseeding on each call makes both instances, and every repeated frame, draw the same
        // random polyline; otherwise the pictures could not be compared.
        std::srand(3);
        const float W = float(size.x), H = float(size.y);
        for (int layer = 0; layer < 4; ++layer) {
            tracked ? BeginTrackedCoverage() : BeginCoverage();
            float x = 0.0f, y = H * float(std::rand()) / float(RAND_MAX);
            for (int i = 0; i < 60; ++i) {
                // Each step moves right by at most 3% of the width, so 60 steps cover at most 1.8
                // widths and a line may run past the right edge.
                const float nx = x + W * 0.03f * float(std::rand()) / float(RAND_MAX);
                const float ny = H * float(std::rand()) / float(RAND_MAX);
                DrawSegment(x, y, nx, ny);
                x = nx;
                y = ny;
            }
            DrawCoverage(layer % 2 ? 0x00FF8000u : 0x0000FFFFu, layer == 0 ? 0.4f : 1.0f);
        }
    }
    bool tracked;
};

TEST(TrackedCoverage, GivesThePictureOfFullLayers) {
    Theme theme;
    GuiMetrics metrics{true};
    metrics.pixelScale = 1.5f;
    Param param;
    Layers full(&theme, &metrics, &param, false), tracked(&theme, &metrics, &param, true);
    // The second size is narrower but taller, and the third returns to the first, so both
    // dimensions shrink and grow.
    for (const Point s : {Point{200, 90}, Point{37, 211}, Point{200, 90}}) {
        full.SetSize(s);
        tracked.SetSize(s);
        // The second frame starts from what the first left behind, so coverage not cleared between
        // frames would show up as a difference.
        for (int frame = 0; frame < 2; ++frame) {
            full.Render();
            tracked.Render();
            for (int64_t i = 0; i < s.x * s.y; ++i) ASSERT_EQ(tracked.pixels[i], full.pixels[i]) << i;
        }
    }
}

}  // namespace
