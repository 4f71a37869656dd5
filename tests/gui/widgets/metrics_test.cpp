/*
 * Checks the sizes that GuiMetrics derives from DPI, zoom and the model's style settings, and when
 * and on which thread they are computed. A changed setting reaches the named size styles only
 * through a recomputation, so most tests set a value, call Recompute with the model and read the
 * styles. A new DPI takes effect in SetDpi itself. Another thread may only mark the metrics
 * through the model, and the next paint applies the mark.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/widget_window.h"
#include "settings/model.h"
#include "support/test_support.h"
#include "gui/widgets/style_settings.h"

namespace {

// Only groups marked as set are printed, so a group set to zero differs from an unset one in the
// golden table. Any change to this format changes the golden file.
std::string describe(const SizeStyle& s) {
    std::ostringstream o;
    if (s.minSizeSet) o << " min(" << s.minWidth << "," << s.minHeight << ")";
    if (s.paddingSet)
        o << " pad(" << s.paddingLeft << "," << s.paddingRight << "," << s.paddingTop << "," << s.paddingBottom << ")";
    if (s.borderSet)
        o << " border(" << s.borderLeft << "," << s.borderRight << "," << s.borderTop << "," << s.borderBottom << ")";
    if (s.offsetsSet) o << " off(" << s.offsetX << "," << s.offsetY << ")";
    if (s.spacingSet) o << " sp(" << s.spacingX << "," << s.spacingY << ")";
    if (s.extentSet) o << " ext(" << s.extent << ")";
    return o.str();
}

std::string table_of(const GuiMetrics& m) {
    std::string out;
    // Each entry holds a member pointer, so one list serves every GuiMetrics object. The order of
    // the list is the order of lines in the golden file.
    for (const NamedSizeStyle& n : named_size_styles()) out += std::string(n.name) + ":" + describe(m.*n.member) + "\n";
    return out;
}

// Metrics at a DPI and zoom, through the model's zoom setting.
struct MetricsAt {
    MetricsAt(int dpi, float zoom) : settings(model), metrics(true) {
        settings.zoom->SetValue(zoom);
        metrics.SetDpi(dpi);
        // The zoom needs this explicit call, because SetDpi does nothing when the DPI is already
        // the default 96.
        metrics.Recompute(&model, false);
    }
    // Members are initialised in the order of declaration, so the model must stay ahead of the
    // settings that are built from it.
    Model model;
    styletest::StyleSettings settings;
    GuiMetrics metrics;
};

TEST(GuiMetrics, DefaultsAt96Dpi) {
    // No Recompute follows, so the constructor alone must leave usable sizes for 96 DPI and zoom
    // 1.
    GuiMetrics m(true);
    EXPECT_EQ(m.blockExtent.extent, 7) << "U";
    EXPECT_EQ(m.popupPadding.paddingLeft, 2) << "C2";
    EXPECT_EQ(m.controlSpacing.spacingX, 5) << "C5";
    EXPECT_EQ(m.itemSpacing.spacingX, 7) << "C7";
    EXPECT_EQ(m.wideDisplay.minWidth, 200) << "W";
    EXPECT_EQ(m.graphDisplay.minHeight, 200) << "W";
    EXPECT_EQ(m.narrowDisplay.minHeight, 100) << "even(H)";
    EXPECT_EQ(m.blockPanel.paddingLeft, 7);
    EXPECT_EQ(m.blockPanel.paddingRight, 7);
    EXPECT_EQ(m.blockPanel.paddingTop, 7);
    EXPECT_EQ(m.blockPanel.paddingBottom, 7);
    EXPECT_EQ(m.blockPanel.spacingX, 7);
    EXPECT_EQ(m.blockPanel.spacingY, 7);
    EXPECT_EQ(m.sliderBar.minWidth, 200);
    EXPECT_EQ(m.sliderBar.extent, 200);
    EXPECT_EQ(m.scrollbar.minWidth, 7);
    EXPECT_EQ(m.scrollbar.minHeight, 7);
    EXPECT_EQ(m.scrollbar.paddingLeft, 1) << "7 / 4 truncated";
    EXPECT_EQ(m.scrollFade.spacingX, 21);
    EXPECT_FALSE(m.sliderBar.paddingSet) << "groups no row names stay unset";
}

TEST(GuiMetrics, DpiAndZoomScaleTheUnits) {
    struct Case {
        int dpi;
        float zoom;
        int64_t W, U;
    };
    // Halves round up: 7 * 1.5 = 10.5 becomes 11 and 7 * 0.5 = 3.5 becomes 4.
    for (const Case c : {Case{96, 1.0f, 200, 7}, Case{144, 1.0f, 300, 11}, Case{96, 0.5f, 100, 4}}) {
        MetricsAt at(c.dpi, c.zoom);
        EXPECT_EQ(at.metrics.wideDisplay.minWidth, c.W) << c.dpi << " dpi, zoom " << c.zoom;
        EXPECT_EQ(at.metrics.blockExtent.extent, c.U) << c.dpi << " dpi, zoom " << c.zoom;
    }
}

// One hand-checked table of every named set at (96, 1), (144, 1) and (96, 0.5).
TEST(GuiMetrics, EveryNamedSetMatchesTheGoldenTable) {
    std::string actual;
    for (auto [dpi, zoom] : {std::pair{96, 1.0f}, std::pair{144, 1.0f}, std::pair{96, 0.5f}}) {
        MetricsAt at(dpi, zoom);
        char head[64];
        std::snprintf(head, sizeof head, "== %d dpi, zoom %.1f\n", dpi, zoom);
        actual += head + table_of(at.metrics);
    }
    const std::string path = testsupport::source_file("tests/gui/goldens/size_styles.txt");
    // With the variable set, the golden file is rewritten from the current output, so the
    // comparison below then passes whatever the sizes are. The temporary stream closes at the end
    // of the statement, before the file is read back.
    if (std::getenv("ORLAVEX_UPDATE_GOLDENS")) std::ofstream(path) << actual;
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

TEST(GuiMetrics, BlocksPerLineSixIsUnlimited) {
    Model model;
    styletest::StyleSettings s(model);
    GuiMetrics m(true);
    // An extent of 0 stands for no limit, so the setting 6 must not arrive as six blocks.
    for (auto [value, extent] : {std::pair{6, 0}, std::pair{5, 5}, std::pair{3, 3}}) {
        s.blocksPerLine->SetValue(value);
        m.Recompute(&model, false);
        EXPECT_EQ(m.blockGrid.extent, extent) << value;
    }
}

TEST(GuiMetrics, SettingsFarOutsideTheirRangeUseTheFactoryDefault) {
    Model model;
    styletest::StyleSettings s(model);
    GuiMetrics m(true);
    // Storing into value directly goes around SetValue, so Recompute itself has to deal with the
    // number. It takes 1.0, not the nearest allowed zoom.
    s.zoom->value.store(5.0f);  // as a damaged settings file could leave it
    m.Recompute(&model, false);
    EXPECT_EQ(m.zoom, 1.0f);
    EXPECT_EQ(m.wideDisplay.minWidth, 200);
    s.zoom->value.store(1.9f);
    m.Recompute(&model, false);
    EXPECT_EQ(m.wideDisplay.minWidth, 380) << "inside the range the value counts";
}

TEST(GuiMetrics, BlockSpacingIsKeptInsideItsRange) {
    Model model;
    styletest::StyleSettings s(model);
    GuiMetrics m(true);
    // Unlike the zoom, a spacing out of range moves to the nearest bound, here 1 or 10: -3 becomes
    // 1 and 25 becomes 10.
    for (auto [value, u] : {std::pair{0.0f, 1}, std::pair{-3.0f, 1}, std::pair{25.0f, 10}, std::pair{4.0f, 4}}) {
        s.blockSpacing->value.store(value);
        m.Recompute(&model, false);
        EXPECT_EQ(m.blockPanel.paddingLeft, u) << value;
        EXPECT_GE(m.indentedSidePadding.paddingLeft, 0) << value;
    }
}

TEST(GuiMetrics, SameDpiDoesNothingAndUnchangedSizesOpenNoFace) {
    GuiMetrics m(true);
    const int64_t opened = m.fonts[2]->OpenCount();
    m.SetDpi(96);
    // A null model is allowed, and with the sizes unchanged the open face must be kept.
    m.Recompute(nullptr, false);
    EXPECT_EQ(m.fonts[2]->OpenCount(), opened);
    m.SetDpi(144);
    // One DPI change opens the face exactly once more. The width below is already 200 * 1.5 = 300
    // without a call to Recompute.
    EXPECT_EQ(m.fonts[2]->OpenCount(), opened + 1);
    EXPECT_EQ(m.wideDisplay.minWidth, 300);
}

TEST(GuiMetricsDeathTest, RecomputeOffThePaintingThreadIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GuiMetrics m(true);
    // The metrics are made on the test's own thread and recomputed on a second one. The check must
    // end the process with this message before the join returns.
    EXPECT_DEATH(
        {
            std::thread t([&] { m.Recompute(nullptr, false); });
            t.join();
        },
        "GuiMetrics::Recompute runs off the painting thread");
}

// A pass on another thread only marks; the next paint on the painting thread applies the mark.
ORLAVEX_LABELS("threads");
TEST(GuiMetrics, AMarkFromAnotherThreadChangesTheNextPaint) {
    Model model;
    styletest::StyleSettings s(model);
    GuiMetrics m(true);
    // Registration links the metrics to the model, so that a mark set on the model reaches them.
    m.RegisterWithModel(&model);
    WidgetWindow window;
    window.metrics = &m;
    DrawBufferBase buffer;
    s.zoom->SetValue(0.5f);
    std::thread pass([&] { model.MarkMetricsDirty(); });
    // Joining first guarantees that the mark is set before the paint, so the result does not
    // depend on timing.
    pass.join();
    EXPECT_EQ(m.wideDisplay.minWidth, 200) << "nothing changes before the paint";
    paint_window(window, buffer);
    EXPECT_EQ(m.wideDisplay.minWidth, 100);
    // Setting a value does not mark the metrics by itself, and the first paint has used up the
    // earlier mark, so the width stays at 200 * 0.5 = 100.
    s.zoom->SetValue(1.0f);
    paint_window(window, buffer);
    EXPECT_EQ(m.wideDisplay.minWidth, 100) << "no mark, no recomputation";
}

}  // namespace
