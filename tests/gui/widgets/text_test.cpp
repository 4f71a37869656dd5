/*
 * Follows text from shaping to painted pixels: the glyph records of a Text, wrapping and elision,
 * the units, ranges and sizes a TextBox derives, and whole windows painted into a buffer. Layout
 * tests make a cursor, shape or lay out through it and end with FinishLayout, which stores the
 * records and tells whether they changed. Painting tests add boxes to the fixture's root, call
 * Open for the first layout and Paint after later changes. The boxes are locals that die before
 * the root, so each test takes them out again at its end.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include <freetype/freetype.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/alloc_counter.h"
#include "gui/controls/text_box.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/png_golden.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/icon_codes.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "support/test_support.h"

namespace {

CodePoints cps(const char* s) { return make_codepoints(s); }

// Line breaks have records of their own, so wrapped text reads back with its newlines. Code points
// from 128 up become question marks.
std::string text_of(const Text& t) {
    std::string s;
    for (const GlyphRecord& r : t.records) s += r.codePoint < 128 ? static_cast<char>(r.codePoint) : '?';
    return s;
}

// A column that counts as shown without a parent: the root of the test window.
class Column : public OrderedMultiBox {
public:
    // Called here because a virtual call made during the base constructor would not reach the
    // override below.
    Column() : OrderedMultiBox(1) { UpdateEffectivelyHidden(); }
    // With no parent the answer is the box's own hidden flag, so a root that is not hidden counts
    // as shown.
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

struct TextFixture : ::testing::Test {
    void SetUp() override {
        // Boxes take metrics and theme from sources while painting takes them from the window.
        // Both must point to the same objects, or text would be measured with one set of fonts and
        // painted with another.
        sources.metrics = &metrics;
        sources.theme = &theme;
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(&root);
        background.SetBackgroundColour(0xFF000000);
        root.SetColourStyle(&background);
    }
    // Only records the size and raises the flag; the paint that follows does the layout, so
    // outerRect is meaningful only afterwards.
    void Open(Point size) {
        window.windowSize = size;
        window.resizePending = true;
        Paint();
    }
    void Paint() { paint_window(window, buffer); }
    FontFace* Face(int variant) { return metrics.Font(variant); }

    // Members are destroyed in reverse order: root goes first, while the style, theme and metrics
    // used by it still exist.
    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources;
    WidgetWindow window;
    DrawBufferBase buffer;
    ColourStyle background;
    Column root;
};

TEST_F(TextFixture, KerningIsInTheRecordsAndTheDrawnPosition) {
    FontFace* f = Face(6);  // Huge: kerning of whole pixels is clear at 32 px
    // Kerning is asked of the right-hand glyph, with the left-hand character as the argument.
    const int64_t k = f->GetGlyph('o')->GetKerning('T');
    // With a kerning of 0 the checks below would pass even if kerning were ignored.
    ASSERT_NE(k, 0);
    Text to(f, cps("To"), -1);
    ASSERT_EQ(to.records.size(), 2u);
    const int64_t advT = f->GetGlyph('T')->advance;
    // A record's x is the pen position after its glyph, not where the glyph starts. With advances
    // of 20 and 18 and a kerning of -2, the two records hold 20 and 36.
    EXPECT_EQ(to.records[0].x, advT);
    EXPECT_EQ(to.records[1].x, advT + k + f->GetGlyph('o')->advance);
    EXPECT_EQ(to.size.x, to.records[1].x);

    // The pair drawn as one text must equal the two letters drawn separately, with the o moved by
    // hand to the kerned position. This shows that Draw uses the kerning as well as the records.
    DrawBufferBase together, apart;
    together.Resize(Point{80, 48});
    apart.Resize(Point{80, 48});
    to.Draw(&together, Point{4, 4}, 0xFFFFFFFF);
    Text t(f, cps("T"), -1), o(f, cps("o"), -1);
    t.Draw(&apart, Point{4, 4}, 0xFFFFFFFF);
    o.Draw(&apart, Point{4 + advT + k, 4}, 0xFFFFFFFF);
    EXPECT_TRUE(golden::pictures_match("kerned_pair", apart.pixels.data(), together.pixels.data(), 80, 48));
}

TEST_F(TextFixture, LinesAndEmptyTexts) {
    FontFace* f = Face(2);
    Text lines(f, cps("A\nB"), -1);
    // The newline has a record too, which already stands at the start of the second line.
    ASSERT_EQ(lines.records.size(), 3u);
    EXPECT_EQ(lines.records[1].x, 0);
    EXPECT_EQ(lines.records[1].y, f->lineHeight);
    // The last line adds its text height, not a full line step: a step of 20 and a text height of
    // 16 give 36 for two lines.
    EXPECT_EQ(lines.size.y, f->lineHeight + f->textHeight);
    Text empty(f, CodePoints{}, -1);
    // An empty text has no width but keeps the height of one line.
    EXPECT_EQ(empty.size, (Point{0, f->textHeight}));
    DrawBufferBase b;
    b.Resize(Point{8, 8});
    empty.Draw(&b, Point{0, 0}, 0xFFFFFFFF);
    lines.Draw(&b, Point{0, 0}, 0x00FFFFFF);  // alpha 0 draws nothing
    for (uint32_t p : b.pixels) EXPECT_EQ(p, 0u);
}

TEST_F(TextFixture, WellKnownWrapsAfterTheHyphen) {
    TextBox box(&sources, 2, cps("well-known"), TEXT_WRAP, false, 0, -1);
    ASSERT_NE(box.units, nullptr);
    ASSERT_EQ(box.units->wrapUnits.size(), 2u);
    // Units are half-open ranges, so 0 to 5 is "well-" with its hyphen and 5 to 10 is "known".
    EXPECT_EQ(box.units->wrapUnits[0], (CharRange{0, 5}));
    EXPECT_EQ(box.units->wrapUnits[1], (CharRange{5, 10}));
    Text& t = *box.content;
    TextLayoutCursor c = t.MakeCursor(false);
    const int64_t wellWidth = [&] {
        // A cursor made with true only measures. What is shaped through it leaves no records, so t
        // can be measured while c waits for its layout.
        TextLayoutCursor m = t.MakeCursor(true);
        t.Shape(cps("well-"), m, 5);
        return m.x;
    }();
    // The line is exactly as wide as "well-": the first unit fits with nothing to spare and
    // "known" has to wrap.
    t.LayoutSegments(box.codepoints, c, Point{wellWidth, 1000}, box.units->wrapUnits);
    t.FinishLayout(c);
    EXPECT_EQ(text_of(t), "well-\nknown");
    // Which half is wider depends on the font, so the expected value is measured instead of
    // written as a number.
    EXPECT_EQ(box.units->widestUnit, std::max(wellWidth, [&] {
                  TextLayoutCursor m = t.MakeCursor(true);
                  t.Shape(cps("known"), m, 5);
                  return m.x;
              }()));
}

// Word runs classify characters in a UTF-8 locale of their own: letters beyond ASCII belong to
// their word even while the process runs in the "C" locale.
TEST_F(TextFixture, WordRunsDoNotFollowTheProcessLocale) {
    // In any other process locale the test could pass without showing that the box classifies
    // independently.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    TextBox box(&sources, 2, cps("caf\xC3\xA9 au\tlait"), TEXT_SINGLE_LINE, false, 0, -1);
    // The two bytes of the accented letter make one code point, so the first word ends at 4. The
    // space at 4 and the tab at 7 belong to no run.
    const std::vector<CharRange> expected{{0, 4}, {5, 7}, {8, 12}};
    EXPECT_EQ(box.units->wordRuns, expected);
}

TEST_F(TextFixture, BlanksAtAWrapAreDroppedAndANewlineAlwaysBreaks) {
    TextBox box(&sources, 2, cps("ab cd\nef"), TEXT_WRAP, false, 0, -1);
    Text& t = *box.content;
    TextLayoutCursor c = t.MakeCursor(false);
    // At width 0 no piece fits, yet the first one is placed without an empty line before it.
    t.LayoutSegments(box.codepoints, c, Point{0, 1000}, box.units->wrapUnits);
    t.FinishLayout(c);
    EXPECT_EQ(text_of(t), "ab\ncd\nef") << "the blank goes, a piece wider than 0 starts its own line";
}

TEST_F(TextFixture, ElisionKeepsWhatFitsAndEndsInDots) {
    FontFace* f = Face(2);
    Text t(f, CodePoints{}, -1);
    TextLayoutCursor m = t.MakeCursor(true);
    t.Shape(cps("abc"), m, 3);
    TextLayoutCursor c = t.MakeCursor(false);
    // The width holds "abc" and the dots exactly, so a fourth character would be too much.
    t.LayoutElided(cps("abcdef"), c, Point{m.x + f->ellipsisWidth, 100}, 0);
    EXPECT_TRUE(t.FinishLayout(c));
    EXPECT_EQ(text_of(t), "abc...");
    // The kept characters are placed whatever the width.
    TextLayoutCursor k = t.MakeCursor(false);
    // The last argument is the number of characters to keep. Ten is more than the six present, so
    // all stay and no dots follow, even at width 0.
    t.LayoutElided(cps("abcdef"), k, Point{0, 0}, 10);
    t.FinishLayout(k);
    EXPECT_EQ(text_of(t), "abcdef");
}

TEST_F(TextFixture, ReLayingTheSameTextReportsNoChange) {
    Text t(Face(2), cps("level"), -1);
    TextLayoutCursor c = t.MakeCursor(false);
    t.Shape(cps("level"), c, 5);
    EXPECT_FALSE(t.FinishLayout(c));
    TextLayoutCursor d = t.MakeCursor(false);
    // The new word has the same length and differs in one letter, so comparing only the number of
    // records would miss the change.
    t.Shape(cps("lever"), d, 5);
    EXPECT_TRUE(t.FinishLayout(d));
    EXPECT_EQ(text_of(t), "lever");
}

TEST_F(TextFixture, TouchingRangesMergeButTheSelectionStaysApart) {
    TextBox box(&sources, 2, cps("0123456789"), TEXT_FIXED, false, 0, -1);
    box.AddHighlightRange(CharRange{2, 5});
    // The ranges share the bound 5 without overlapping, which is enough to join them.
    box.AddHighlightRange(CharRange{5, 8});
    ASSERT_EQ(box.highlightRanges.size(), 1u);
    EXPECT_EQ(box.highlightRanges[0], (CharRange{2, 8}));
    // The ends are given backwards and stored in ascending order. The selection lies wholly inside
    // 2 to 8 and still gets its own entry, whose index is currentRange.
    box.SetSelection(7, 2);
    ASSERT_EQ(box.currentRange, 1);
    EXPECT_EQ(box.highlightRanges[1], (CharRange{2, 7})) << "never merged";
    // Clearing drops the ordinary highlight but keeps the selection, whose index therefore moves
    // from 1 to 0.
    box.ClearHighlightRanges();
    ASSERT_EQ(box.highlightRanges.size(), 1u);
    EXPECT_EQ(box.currentRange, 0);
    // A selection with equal ends is none at all: its entry goes and the index becomes -1.
    box.SetSelection(3, 3);
    EXPECT_EQ(box.currentRange, -1);
    EXPECT_TRUE(box.highlightRanges.empty());
}

TEST_F(TextFixture, AnEmptyHideWhenEmptyLabelTakesNoRoom) {
    TextBox label(&sources, 2, CodePoints{}, TEXT_FIXED, true, 0, -1);
    TextBox other(&sources, 2, cps("x"), TEXT_FIXED, false, 0, -1);
    label.SetColourStyle(&theme.blockText);
    other.SetColourStyle(&theme.blockText);
    root.AddChild(&label);
    root.AddChild(&other);
    Open(Point{200, 200});
    EXPECT_TRUE(label.hidden);
    EXPECT_EQ(other.outerRect.top, 0);
    label.SetText("Shown", false);
    Paint();
    EXPECT_FALSE(label.hidden);
    EXPECT_GT(other.outerRect.top, 0);
    label.SetText("", false);
    Paint();
    EXPECT_TRUE(label.hidden);
    EXPECT_EQ(other.outerRect.top, 0);
    root.RemoveChild(&label);
    root.RemoveChild(&other);
}

// A zoom change re-sizes the faces; their texts re-measure and their boxes lay out again.
TEST_F(TextFixture, AZoomChangeRelaysTheLabelsOut) {
    TextBox label(&sources, 2, cps("Input gain"), TEXT_FIXED, false, 0, -1);
    label.SetColourStyle(&theme.blockText);
    root.AddChild(&label);
    Open(Point{400, 200});
    const Point before = label.preferredContentSize;
    ASSERT_GT(before.x, 0);
    metrics.zoom = 2.0f;
    // Setting the zoom field is not enough; Recompute applies it to the faces, and the next paint
    // lays out the boxes.
    metrics.Recompute(nullptr, false);
    Paint();
    // Twice the zoom gives about twice the width, but glyph sizes need not scale exactly, so
    // anything above one and a half times passes: 60 must grow beyond 90.
    EXPECT_GT(label.preferredContentSize.x, before.x * 3 / 2);
    EXPECT_EQ(label.content->size, label.preferredContentSize);
    EXPECT_GE(label.outerRect.bottom - label.outerRect.top, label.content->size.y);
    root.RemoveChild(&label);
}

TEST_F(TextFixture, TheSameTextAgainCausesNoRedraw) {
    TextBox label(&sources, 2, cps("-12.5 dB"), TEXT_FIXED, false, 0, 12);
    label.SetColourStyle(&theme.blockText);
    root.AddChild(&label);
    Open(Point{200, 60});
    // Forgets the rows dirtied by the first paint, which would otherwise look like a repaint
    // below.
    buffer.ClearDirty();
    EXPECT_FALSE(label.SetText("-12.5 dB", false));
    EXPECT_EQ(label.damageLevel, 0);
    Paint();
    EXPECT_LE(buffer.dirtyRowEnd, buffer.dirtyRowBegin) << "nothing repainted";
    EXPECT_TRUE(label.SetText("-12.6 dB", false));
    Paint();
    EXPECT_GT(buffer.dirtyRowEnd, buffer.dirtyRowBegin);
    root.RemoveChild(&label);
}

TEST_F(TextFixture, AnElideBoxAsksForItsTextAndShrinksToTheKeptCharacters) {
    TextBox elide(&sources, 2, cps("Composite clipper drive"), TEXT_ELIDE, false, 3, -1);
    TextBox shrink(&sources, 2, cps("Composite clipper drive"), TEXT_ELIDE_SHRINK, false, 3, -1);
    // These boxes are never painted, so the test itself calls the measuring that fills naturalSize
    // and minContentSize.
    elide.MeasureChildren();
    shrink.MeasureChildren();
    EXPECT_EQ(elide.QueryPreferredContentSize(Point{}), elide.naturalSize);
    EXPECT_EQ(shrink.QueryPreferredContentSize(Point{}), shrink.minContentSize);
    Text& t = *elide.content;
    TextLayoutCursor m = t.MakeCursor(true);
    // Three kept characters and three dots make the minimum, measured here as ordinary text of six
    // characters.
    t.Shape(cps("Com..."), m, 6);
    EXPECT_EQ(elide.minContentSize.x, m.x);
}

// A read-out refreshed every frame within its reserved characters allocates nothing.
TEST_F(TextFixture, AReadOutUpdatedEveryFrameAllocatesNothing) {
    TextBox readout(&sources, 8, cps("-00.0 dB"), TEXT_SINGLE_LINE, false, 0, 10);
    readout.SetColourStyle(&theme.blockText);
    root.AddChild(&readout);
    // The first layout and paint happen before counting starts, so only the steady state is held
    // to zero allocations.
    Open(Point{200, 60});
    // Five characters of equal-width digits: the value changes, the box's size does not.
    char text[16];
    long allocations = 0;
    int relayouts = 0;
    for (int frame = 0; frame < 200; ++frame) {
        // Zero padding keeps the number at five characters from -20.0 to -00.1, and each frame's
        // text differs from the one before, so SetText must report a change every time.
        std::snprintf(text, sizeof text, "%05.1f dB", -20.0 + frame * 0.1);
        allocs::Counting counting;
        EXPECT_TRUE(readout.SetText(text, false));
        // Read before the paint, which would work off a pending layout and hide it.
        if (root.layoutLevel != 0) ++relayouts;
        Paint();
        allocations += counting.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(relayouts, 0) << "a changing value is redrawn, not laid out again";
    root.RemoveChild(&readout);
}

TEST_F(TextFixture, KeepSquareIconsCentreOnWholePixels) {
    IconBox icon(&metrics, make_icon_spec(13, ICON_POWER_OFF), true);
    const int64_t width = icon.content->size.x;
    ASSERT_GT(width, 0);
    root.AddChild(&icon);
    Open(Point{200, 24});
    // The width takes the icon's parity so that the margins are whole pixels: an icon 14 wide in
    // 24 leaves 5 on each side, and one 15 wide in 25 also leaves 5.
    EXPECT_EQ(icon.fixedSize.x, (width % 2) != 0 ? 25 : 24) << "height 24, icon " << width << " wide";
    icon.SetColourStyle(&theme.transparent);
    EXPECT_TRUE(icon.HasSurface());
    // The style paints nothing, so the content alone gave the box a surface until now.
    icon.contentAlpha = 0;
    EXPECT_FALSE(icon.HasSurface()) << "no background, no border, no content";
    root.RemoveChild(&icon);
}

// Labels in all 21 font variants, drawn through the boxes.
TEST_F(TextFixture, EveryFontVariantMatchesTheGoldenScene) {
    std::vector<std::unique_ptr<TextBox>> labels;
    const CodePoints icons{ICON_POWER_OFF, ' ', ICON_SQUARE_CHECK, ' ', ICON_SQUARE, ' ', ICON_CHEVRON_RIGHT, ' ',
                           ICON_CIRCLE_QUESTION, ' ', '0', '7'};
    for (int v = 0; v < FONT_VARIANT_COUNT; ++v) {
        const int kind = GuiMetrics::FaceKindOfVariant(v);
        CodePoints text;
        // The comparison relies on the icon kinds having consecutive values, from solid to brands.
        if (kind >= FONT_KIND_ICONS_SOLID && kind <= FONT_KIND_ICONS_BRANDS)
            text = kind == FONT_KIND_ICONS_BRANDS ? CodePoints{0xF081, ' ', 0xF082} : icons;
        else if (kind == FONT_KIND_LCD)
            text = cps("88.0 MHZ 12:34");
        else
            text = cps("To AV Wave -12.5 dB \xC3\x85ngstr\xC3\xB6m");
        labels.push_back(std::make_unique<TextBox>(&sources, v, text, TEXT_FIXED, false, 0, -1));
        labels.back()->SetColourStyle(&theme.blockText);
        root.AddChild(labels.back().get());
    }
    Open(Point{360, 640});
    const uint32_t* pixels = buffer.pixels.data();
    std::vector<uint32_t> golden;
    int w = 0, h = 0;
    const std::string path = testsupport::source_file("tests/gui/goldens/font_variants.png");
    // With the variable set, the golden is rewritten before it is read, so such a run compares the
    // picture with itself.
    if (std::getenv("ORLAVEX_UPDATE_GOLDENS")) golden::write_png(path, pixels, 360, 640);
    ASSERT_TRUE(golden::read_png(path, golden, w, h)) << path;
    ASSERT_EQ(w, 360);
    ASSERT_EQ(h, 640);
    // Exact with the FreeType the golden was drawn with (Debian 12's 2.12.1); another rasteriser
    // may move a few edge pixels by a step or two.
    const bool sameRasteriser = FREETYPE_MAJOR == 2 && FREETYPE_MINOR == 12 && FREETYPE_PATCH == 1;
    // Counts differing pixels, while worst keeps the largest difference in a single channel.
    size_t off = 0;
    int worst = 0;
    for (size_t i = 0; i < golden.size(); ++i) {
        int d = 0;
        for (int shift = 0; shift < 32; shift += 8)
            d = std::max(d, std::abs(static_cast<int>((golden[i] >> shift) & 0xFF) - static_cast<int>((pixels[i] >> shift) & 0xFF)));
        if (d != 0) ++off;
        worst = std::max(worst, d);
    }
    if (sameRasteriser) {
        EXPECT_TRUE(golden::matches_golden("font_variants", pixels, 360, 640));
    } else {
        // Both limits must hold: no channel off by more than 2, and at most 1152 of the 230400
        // pixels different.
        EXPECT_LE(worst, 2);
        EXPECT_LE(off, golden.size() / 200) << "at most 0.5 % of the pixels";
    }
    for (auto& l : labels) root.RemoveChild(l.get());
}

}  // namespace
