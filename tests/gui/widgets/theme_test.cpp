/*
 * Checks how a Theme derives its colour sets from a few base colours and the block fade. A new
 * Theme already holds the sets for its defaults; most tests then change a field, call Recompute
 * and resolve a colour for some state bits. One test goes through a Model instead, where new
 * parameter values wait until paint_window takes them up. Recompute is tied to the painting
 * thread, which the death test at the end enforces.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "settings/model.h"
#include "support/test_support.h"
#include "gui/widgets/style_settings.h"

namespace {

uint32_t content_of(const ColourStyle& s, uint64_t state) { return resolve_state_colour(s.content, state); }
uint32_t background_of(const ColourStyle& s, uint64_t state) { return resolve_state_colour(s.background, state); }

TEST(Theme, DefaultBlockGivesWhiteTextAndFullBlockGivesBlack) {
    Theme theme;
    // 0x26 is 38, the fade of 0.15 times 255 (38.25) cut to a whole number.
    const uint32_t BK = blend_over(0xFF000000, 0x26FFFFFF);
    EXPECT_EQ(background_of(theme.blockBackground, 0), BK) << "white at 0.15 over black";
    EXPECT_FALSE(is_light_colour(BK));
    EXPECT_EQ(content_of(theme.blockText, 0), 0xFFFFFFFFu);
    // The inactive ink keeps its colour and drops to an alpha of 51, a fifth of 255.
    EXPECT_EQ(content_of(theme.blockText, STATE_INACTIVE), 0x33FFFFFFu);
    theme.blockFade = 1.0f;
    // Changing a field has no effect on the sets until this call.
    theme.Recompute(nullptr);
    EXPECT_EQ(background_of(theme.blockBackground, 0), 0xFFFFFFFFu);
    EXPECT_EQ(content_of(theme.blockText, 0), 0xFF000000u);
    EXPECT_EQ(content_of(theme.blockText, STATE_INACTIVE), 0x33000000u);
}

TEST(Theme, CaretAndInactiveMarkedRowTakesTheCombinedOverride) {
    Theme theme;
    const uint32_t ink51 = 0x33FFFFFF;  // INK(BK, 51) on the dark default block
    // The override for both bits is tried before those for single bits and uses up both, so
    // neither the accent nor the dark veil comes on top.
    EXPECT_EQ(background_of(theme.treeRowMarked, STATE_CARET | STATE_INACTIVE), ink51);
    EXPECT_EQ(background_of(theme.treeRowMarked, STATE_CARET), 0xFFFF6400u) << "the main accent";
    // With the inactive bit alone, black at 60 % is blended over the row's ordinary colour.
    EXPECT_EQ(background_of(theme.treeRowMarked, STATE_INACTIVE), blend_over(ink51, 0x99000000));
}

TEST(Theme, WhiteBackgroundInvertsTheFloaterAndDarkensHover) {
    Theme theme;
    // The hover colour is a veil over nothing: white at a fifth on a dark background, black at a
    // fifth on a light one.
    EXPECT_EQ(background_of(theme.backgroundHover, STATE_HOVER), blend_over(0, 0x33FFFFFF));
    theme.backgroundColour = 0xFFFFFF;
    theme.Recompute(nullptr);
    EXPECT_EQ(resolve_state_colour(theme.invertedFrame.border, 0), 0xFF000000u);
    EXPECT_EQ(content_of(theme.invertedFrame, 0), 0xFF000000u);
    EXPECT_EQ(background_of(theme.backgroundHover, STATE_HOVER), blend_over(0, 0x33000000));
}

TEST(Theme, RecomputingTwiceKeepsTheSameOverrides) {
    Theme theme;
    std::vector<int> counts;
    auto count = [](const ColourList& l) {
        int n = 0;
        for (ColourOverride* o = l.overrides; o; o = o->next) ++n;
        return n;
    };
    // Taken before the second run, because overrides appended instead of replaced would show up as
    // longer lists.
    for (const NamedColourSet& n : named_colour_sets()) counts.push_back(count((theme.*n.member).background));
    theme.Recompute(nullptr);
    size_t i = 0;
    for (const NamedColourSet& n : named_colour_sets()) EXPECT_EQ(count((theme.*n.member).background), counts[i++]) << n.name;
    // A fixed total, to be changed along with the list of named sets.
    EXPECT_EQ(named_colour_sets().size(), 142u);
    EXPECT_EQ(theme.displayColours[DISPLAY_COLOUR_COUNT - 1], 0xCC999999u);
}

// The texts over a compound meter's bar: the display's ink, black over a bright bar (the pressed
// bit), on either background; they paint no background of their own.
TEST(Theme, MeterCaptionInkFollowsTheDisplayBackground) {
    Theme theme;
    EXPECT_EQ(theme.meterLabelText.backgroundAlpha, 0);
    EXPECT_EQ(content_of(theme.meterLabelText, 0), 0xFFFFFFFFu);
    EXPECT_EQ(content_of(theme.meterLabelText, STATE_PRESSED), 0xFF000000u);
    // A light background turns the normal ink black, the same as the pressed ink, which stays as
    // it was.
    theme.backgroundColour = 0xF0F0F0;
    theme.Recompute(nullptr);
    EXPECT_EQ(content_of(theme.meterLabelText, 0), 0xFF000000u);
    EXPECT_EQ(content_of(theme.meterLabelText, STATE_PRESSED), 0xFF000000u);
}

// The lightness test against the WCAG relative-luminance formula, computed apart in Python,
// on every grey and on the colours the theme uses.
TEST(Theme, LightnessFollowsTheRelativeLuminance) {
    std::vector<uint32_t> colours;
    // The multiplication copies the grey into all three channels: 0x80 becomes 0x808080.
    for (uint32_t v = 0; v < 256; ++v) colours.push_back(v * 0x010101);
    Theme theme;
    for (uint32_t c : theme.displayColours) colours.push_back(c & 0xFFFFFF);
    for (uint32_t c : {0x821E82u, 0x00D2FFu, 0xFF6400u, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x666666u,
                       0x808080u, 0x757575u, 0x767676u, 0x777777u})
        colours.push_back(c);
    std::ostringstream arg;
    for (size_t i = 0; i < colours.size(); ++i) {
        // Six digits and the terminator take seven bytes; every colour in the list is below
        // 0x1000000.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", colours[i]);
        arg << (i ? "," : "") << hex;
    }
    const std::string out = testsupport::python_output(
        testsupport::read_file(testsupport::source_file("tests/gui/widgets/wcag_luminance.py")), arg.str());
    std::istringstream lines(out);
    // The script's answers are matched to the colours by order alone, and a missing one stops the
    // test.
    for (uint32_t c : colours) {
        int expected = -1;
        ASSERT_TRUE(lines >> expected) << out;
        EXPECT_EQ(is_light_colour(0xFF000000 | c), expected == 1) << std::hex << c;
        EXPECT_EQ(is_light_colour(c), expected == 1) << "the alpha byte is ignored";
    }
}

ORLAVEX_LABELS("threads");
TEST(Theme, ColourSettingsReachTheSetsAtTheNextPaint) {
    Model model;
    styletest::StyleSettings s(model);
    Theme theme;
    // Registered before the values change, so the theme can take them from the model at the paint.
    theme.RegisterWithModel(&model);
    WidgetWindow window;
    window.theme = &theme;
    DrawBufferBase buffer;
    s.blockFade->SetValue(1.0f);
    s.mainAccent->SetValue(0x123456);
    // The mark is set on another thread, which must not recompute anything there. The join makes
    // sure it is set before the checks.
    std::thread pass([&] { model.MarkThemeDirty(); });
    pass.join();
    EXPECT_EQ(content_of(theme.blockText, 0), 0xFFFFFFFFu) << "nothing changes before the paint";
    paint_window(window, buffer);
    EXPECT_EQ(content_of(theme.blockText, 0), 0xFF000000u);
    EXPECT_EQ(background_of(theme.accentBackground, 0), 0xFF123456u);
}

TEST(ThemeDeathTest, RecomputeOffThePaintingThreadIsCaught) {
    // This style runs the test program afresh for the child instead of only forking, which suits a
    // statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Theme theme;
    EXPECT_DEATH(
        {
            std::thread t([&] { theme.Recompute(nullptr); });
            t.join();
        },
        "Theme::Recompute runs off the painting thread");
}

}  // namespace
