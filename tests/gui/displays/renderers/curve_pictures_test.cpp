// The band display (three bands, flat response on) and the equaliser (both curves) drawn into
// the window's memory draw buffer and written as PNG pictures into the test's working folder;
// checked against the formulas of curve_reference: the grid lines at their rows, and per column
// the brightest curve pixel within one row of the curve's row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gui/displays/renderers/curve_reference.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "gui/displays/renderers/curve_grid.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/theme.h"
#include "gui/png_golden.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/peq_param.h"

namespace {

constexpr int W = 800, H = 300, kMargin = 10;

uint32_t brightness(uint32_t p) { return std::max({(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu}); }
uint32_t over_black(uint32_t colour) {
    uint32_t p = 0xFF000000u;
    fill_rect_blended(PixelView{&p, 1, 1}, 0, 1, 0, 1, colour);
    return p;
}

struct PictureRig : ::testing::Test {
    PictureRig() {
        metrics.pixelScale = 1.0f;
        window.Resize(Point{W + 2 * kMargin, H + 2 * kMargin});
    }
    uint32_t At(int x, int y) { return window.Row(y + kMargin)[x + kMargin]; }
    // The display's picture out of the window.
    std::vector<uint32_t> Picture() {
        std::vector<uint32_t> p(size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) p[size_t(y) * W + x] = At(x, y);
        return p;
    }
    // Row of the brightest pixel of column x within rows [0, limit).
    int BrightestRow(int x, int limit) {
        int best = 0;
        for (int y = 1; y < limit; ++y)
            if (brightness(At(x, y)) > brightness(At(x, best))) best = y;
        return best;
    }
    Theme theme;
    GuiMetrics metrics{true};
    Model model;
    DrawBufferBase window;
};

// Band j's response: a bell of 1.5 octaves around 100 Hz, 1 kHz and 8 kHz.
float band_gain(int j, float f) {
    static const float centres[3] = {100.0f, 1000.0f, 8000.0f};
    const float d = (std::log2(std::max(f, 10.0f)) - std::log2(centres[j])) / 1.5f;
    return std::exp(-d * d);
}

TEST_F(PictureRig, BandDisplayThreeBandsWithTheFlatPass) {
    MultibandSection section;
    std::unique_ptr<Multiband3> block(new Multiband3(false, &section, 30, false, false, false));
    section.Bands = 3;
    section.Drive = 1.0f;
    block->shownSampleRate.store(48000.0f);
    block->shownFftSize.store(4096);
    block->shownFlatResponse.store(0.5f);
    constexpr float kFlat = 0.7f;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k <= 2048; ++k) {
            block->bandWeights[j][k] = band_gain(j, float(k) * 48000.0f / 4096.0f);
            block->bandFlatGains[j][k] = kFlat;
        }
    PMbBands param(&model, model.GetParSet()->TextPool(), 8701, block.get(), nullptr, nullptr);
    GUI_PMbBands view(&theme, &metrics, &param);
    view.SetSize(Point{W, H});
    ASSERT_TRUE(view.PollData());
    view.Draw(&window, Point{kMargin, kMargin}, 0);
    const std::vector<uint32_t> picture = Picture();
    EXPECT_TRUE(golden::write_png("curve_band_display.png", picture.data(), W, H));

    int checked = 0;
    for (int x = 1; x < W - 1; ++x) {
        const float f = curve_reference::column_frequency(x, W);
        if (f < 100.0f || f > 20000.0f) continue;  // bins sparser than columns below 100 Hz
        float rows[3];
        for (int j = 0; j < 3; ++j) rows[j] = curve_reference::gain_row(band_gain(j, f) * kFlat, H);
        const int top = int(std::min_element(rows, rows + 3) - rows);
        const float y = rows[top];
        // Only where that band is alone near its row, above the bottom rows and not steep.
        bool clear = y < float(H - 8);
        for (int j = 0; j < 3; ++j)
            if (j != top && std::fabs(rows[j] - y) < 8.0f) clear = false;
        const float slope = std::fabs(curve_reference::gain_row(band_gain(top, curve_reference::column_frequency(x + 1, W)) * kFlat, H) -
                                      curve_reference::gain_row(band_gain(top, curve_reference::column_frequency(x - 1, W)) * kFlat, H));
        if (!clear || slope > 1.0f) continue;
        EXPECT_NEAR(BrightestRow(x, H - 4), int(y), 1) << "column " << x;
        ++checked;
    }
    EXPECT_GT(checked, 200);

    // The grid lines, away from the curves: the level lines every row of the table, the strong
    // line at m = 6 and the frequency lines at their columns.
    const std::vector<int> columns = curve_reference::frequency_grid_columns(W);
    const std::vector<int> rows = curve_reference::level_grid_rows(H);
    ASSERT_EQ(rows.size(), 47u);
    const int x = 20;  // 13 Hz
    ASSERT_TRUE(std::find(columns.begin(), columns.end(), x) == columns.end());
    for (int y = 0; y < 190; ++y) {  // band 0 lies below row 200 there
        const auto at = std::find(rows.begin(), rows.end(), y);
        const int m = at == rows.end() ? 0 : int(at - rows.begin()) + 1;
        const uint32_t expected = m == 0 ? 0xFF000000u
                                  : m == 6 ? over_black(curve_display::grid_strong(&theme))
                                  : m % 6 == 0 ? over_black(curve_display::grid_medium(&theme))
                                               : over_black(curve_display::grid_faint(&theme));
        EXPECT_EQ(At(x, y), expected) << "row " << y;
    }
    for (int c : columns) EXPECT_NE(At(c, 5), 0xFF000000u) << "column " << c;
    EXPECT_EQ(columns.size(), 28u);  // 20..100, 200..1000, 2000..10000 and 20000 Hz
}

TEST_F(PictureRig, EqualiserWithBothCurves) {
    std::unique_ptr<peq_data> engine(new peq_data());
    engine->valueCount = 256;
    engine->intC = 12;
    for (int i = 0; i < 256; ++i) engine->values[i] = 6.0f * std::sin(float(i) * 0.04f);
    std::unique_ptr<PPeq> param = testsupport::make_peq_param(model, 8702, engine.get(), false);
    GUI_PPeq view(&theme, &metrics, param.get());
    view.SetSize(Point{W, H});
    ASSERT_TRUE(view.PollData());
    view.Draw(&window, Point{kMargin, kMargin}, 0);
    const std::vector<uint32_t> picture = Picture();
    EXPECT_TRUE(golden::write_png("curve_equaliser.png", picture.data(), W, H));

    // The effective curve (cyan, drawn last) from the parameter's own response at each column's
    // frequency, interpolated between its bins.
    const float* curve = param->CurveCache();
    const int count = PPeq::kCurveFftSize / 2;
    const float half = view.SampleRate() * 0.5f;
    int checked = 0;
    for (int x = 1; x < W - 1; ++x) {
        const float f = curve_reference::column_frequency(x, W);
        if (f < 100.0f || f > 20000.0f) continue;
        const float pos = f * float(count - 1) / half;
        const int k = int(pos);
        const float v = curve[k] + (pos - float(k)) * (curve[k + 1] - curve[k]);
        EXPECT_NEAR(BrightestRow(x, H), int(curve_reference::value_row(v, H, 12, false)), 1) << "column " << x;
        ++checked;
    }
    EXPECT_GT(checked, 500);

    // The value grid at its rows where no curve passes (column 20: the curves near row 150).
    const std::vector<int> rows = curve_reference::value_grid_rows(H, 12, false);
    ASSERT_EQ(rows.size(), 23u);
    // Column 20 holds set point 20 x 255 / 800 (interpolated) and the effective curve near 0.
    const float point = 20.0f * 255.0f / float(W);
    const float setRow = curve_reference::value_row(6.0f * std::sin(point * 0.04f), H, 12, false);
    const float effectiveRow = float(BrightestRow(20, H));
    for (int y = 0; y < H; ++y) {
        if (std::fabs(float(y) - setRow) < 6.0f || std::fabs(float(y) - effectiveRow) < 6.0f) continue;
        const auto at = std::find(rows.begin(), rows.end(), y);
        const int k = at == rows.end() ? 100 : int(at - rows.begin()) - 11;
        const uint32_t expected = k == 100 ? 0xFF000000u
                                  : k == 0 ? over_black(curve_display::grid_strong(&theme))
                                  : k % 6 == 0 ? over_black(curve_display::grid_medium(&theme))
                                               : over_black(curve_display::grid_faint(&theme));
        EXPECT_EQ(At(20, y), expected) << "row " << y;
    }
}

}  // namespace
