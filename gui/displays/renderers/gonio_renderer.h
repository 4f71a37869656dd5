#pragma once
// GUI_PGonio: the goniometer (vector scope). Every new (x, y) pair of the parameter's window
// becomes an anti-aliased square dot in the curve colour, added over a picture that fades toward
// the background at every render (or is erased when the goniometer is off); the two centre lines
// and the two diagonals are drawn over it. The pairs come through the draw buffer's shared sample
// scratch (x in the first array, y in the second, full scale +-32768). A component that is not a
// number or lies beyond +-400,000 pixels is drawn at the centre; every other one is clamped into
// the picture. Window thread only.
#include <cstdint>

#include "gui/displays/framework/display_content.h"
#include "params/p_graph.h"

class GUI_PGonio : public GUI_KZ_AntiAliasedContent<PGonio> {
public:
    GUI_PGonio(Theme* theme, GuiMetrics* metrics, PGonio* gonio);

    void SetSize(Point s) override;
    bool PollData() override;
    void Render() override;
    // Dots for points overlap .. n - 1 of the scratch arrays, the fade and the grid.
    void DrawPoints(const float* xs, const float* ys, int32_t n, bool reset);
    // The grid over the picture (levels by the background's lightness).
    void DrawGrid();

    WaveScopeState& displayState;
    int32_t overlap = -1;
};
