/*
 * Checks how a FontFace opens a font source at a pixel size, falls back or ends the process when
 * the source is unusable, and hands out glyphs with their kerning. Tests on the fixture share one
 * FreeType library for the length of a test and build local faces from it, sizing a face before
 * asking it for glyphs. The last two tests take their fonts from a GuiMetrics object instead, to
 * check the cached scale labels and the icons that the tables name.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include <freetype/freetype.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/icon_codes.h"
#include "gui/widgets/icon_names.h"
#include "gui/widgets/text.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class FontFaceTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test goes on with a null
    // library.
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library), 0); }
    // FT_Done_FreeType also discards the faces that still belong to the library, so every FontFace
    // must be gone by now. They are, being locals of the test bodies.
    void TearDown() override { FT_Done_FreeType(library); }
    FT_Library library = nullptr;
};

TEST_F(FontFaceTest, TwelvePointsAt96DpiIsSixteenPixels) {
    FontFace face(library);
    // A point is 1/72 inch, so 12 points at 96 DPI are 12 * 96 / 72 = 16 pixels while both other
    // factors are 1.
    face.SetSize(font_source_of_kind(FONT_KIND_INTERFACE), 12.0f, 1.0f, 96.0f, 1.0f);
    ASSERT_TRUE(face.IsOpen());
    EXPECT_EQ(face.face->size->metrics.x_ppem, 16);
    EXPECT_EQ(face.face->size->metrics.y_ppem, 16);
    EXPECT_EQ(face.FamilyName(), "DejaVu Sans");
    EXPECT_EQ(face.textHeight % 2, 0);
    // The ellipsis is measured as three full stops, not as the single ellipsis character.
    EXPECT_EQ(face.ellipsisWidth, 3 * face.GetGlyph('.')->advance);
}

TEST_F(FontFaceTest, TheSameSizeTwiceOpensTheFaceOnce) {
    FontFace face(library);
    const FontSource& source = font_source_of_kind(FONT_KIND_MONO);
    face.SetSize(source, 10.0f, 1.0f, 96.0f, 1.0f);
    face.SetSize(source, 10.0f, 1.0f, 96.0f, 1.0f);
    EXPECT_EQ(face.OpenCount(), 1);
    // Only the factor changes, from 1.0 to 1.5, and that alone must open the face again.
    face.SetSize(source, 10.0f, 1.5f, 96.0f, 1.0f);
    EXPECT_EQ(face.OpenCount(), 2);
}

TEST(FontSources, AFileInFontsReplacesThatKindOnly) {
    testsupport::TempDir dir;
    const std::string base = dir.path() + "/";
    // With no fonts directory yet, each source carries its bytes in memory, which a non-null data
    // pointer shows.
    for (const FontSource& s : make_font_sources(base)) EXPECT_NE(s.data, nullptr) << s.path << ": built in";
    fs::create_directories(base + "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", base + "fonts/lcd.ttf");
    const std::vector<FontSource> sources = make_font_sources(base);
    for (int k = 0; k < FONT_KIND_COUNT; ++k) {
        if (k == FONT_KIND_LCD) {
            // Null data means that the font is to be read from path. The other kinds must keep
            // their built-in bytes.
            EXPECT_EQ(sources[k].data, nullptr);
            EXPECT_EQ(sources[k].path, base + "fonts/lcd.ttf");
        } else {
            EXPECT_NE(sources[k].data, nullptr) << k;
        }
    }
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    {
        // The inner block destroys the face before FT_Done_FreeType below releases the library it
        // belongs to.
        FontFace face(library);
        face.SetSize(sources[FONT_KIND_LCD], 12.0f, 1.0f, 96.0f, 1.0f);
        EXPECT_EQ(face.FamilyName(), "DejaVu Sans Mono");
        // Kind and size are the same as before and only the source differs, so SetSize must
        // compare the source too or the old family would stay.
        face.SetSize(font_source_of_kind(FONT_KIND_LCD), 12.0f, 1.0f, 96.0f, 1.0f);
        EXPECT_EQ(face.FamilyName(), "DSEG14 Classic");
    }
    FT_Done_FreeType(library);
}

TEST_F(FontFaceTest, AnUnopenableFileFallsBackToTheBuiltInCopy) {
    testsupport::TempDir dir;
    const std::string base = dir.path() + "/";
    fs::create_directories(base + "fonts");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the sources are built.
    std::ofstream(base + "fonts/segoeuib.ttf") << "not a font";
    const std::vector<FontSource> sources = make_font_sources(base);
    // The file is chosen because it exists, without a look at its contents. The fallback therefore
    // has to happen later, in SetSize.
    ASSERT_EQ(sources[FONT_KIND_INTERFACE_BOLD].data, nullptr);
    FontFace face(library);
    face.SetSize(sources[FONT_KIND_INTERFACE_BOLD], 12.0f, 1.0f, 96.0f, 1.0f);
    ASSERT_TRUE(face.IsOpen());
    EXPECT_EQ(face.FamilyName(), "DejaVu Sans");
    EXPECT_GT(face.GetGlyph('A')->advance, 0);
}

TEST_F(FontFaceTest, ABuiltInCopyThatCannotBeOpenedEndsTheProcessWithItsName) {
    // The threadsafe style runs the test binary anew for the child process instead of only
    // forking, so the child goes through its own SetUp.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const unsigned char garbage[64] = {1, 2, 3};
    // The data pointer is set, so this source counts as a built-in copy and there is nothing
    // further to fall back to.
    FontSource broken{"fonts/broken.ttf", garbage, sizeof garbage};
    // The child must exit with code 1 and its error output must match the pattern, so an abort or
    // a silent exit fails the test.
    EXPECT_EXIT(
        {
            FontFace face(library);
            face.SetSize(broken, 12.0f, 1.0f, 96.0f, 1.0f);
        },
        ::testing::ExitedWithCode(1), "fonts/broken.ttf");
}

TEST_F(FontFaceTest, KerningIsFreeTypesWholePixels) {
    FontFace face(library);
    // Cached glyphs built from another face first: after the switch every pair is the new face's.
    face.SetSize(font_source_of_kind(FONT_KIND_LCD), 24.0f, 1.0f, 96.0f, 1.0f);
    face.GetGlyph(0xE9);
    face.GetGlyph(0x152);
    face.SetSize(font_source_of_kind(FONT_KIND_INTERFACE), 24.0f, 1.0f, 96.0f, 1.0f);
    const int64_t k = face.FreeTypeKerning('T', 'o');
    // A negative value is required first, as otherwise the comparison below could pass with zero
    // on both sides.
    ASSERT_LT(k, 0) << "DejaVu Sans kerns T o";
    // The right-hand glyph is asked and the left-hand code point is the argument, the reverse of
    // the order in FreeTypeKerning.
    EXPECT_EQ(face.GetGlyph('o')->GetKerning('T'), k);
    EXPECT_EQ(face.GetGlyph('o')->GetKerning('x'), face.FreeTypeKerning('x', 'o'));
    EXPECT_EQ(face.GetGlyph('A')->GetKerning(300), 0) << "nothing stored for a code point above 127";
    // A pair with a glyph outside the direct table is kept in the map.
    Glyph* e = face.GetGlyph(0xE9);
    const int64_t ke = face.FreeTypeKerning('T', 0xE9);
    EXPECT_EQ(e->GetKerning('T'), ke);
    EXPECT_EQ(face.GetGlyph('T')->GetKerning(0xE9), face.FreeTypeKerning(0xE9, 'T'));
    // This pair is checked in both orders with both code points above 127, so neither side can
    // rely on the direct table.
    EXPECT_EQ(face.GetGlyph(0x152)->GetKerning(0xE9), face.FreeTypeKerning(0xE9, 0x152));
    EXPECT_EQ(face.GetGlyph(0xE9)->GetKerning(0x152), face.FreeTypeKerning(0x152, 0xE9));
}

TEST_F(FontFaceTest, AMissingGlyphIsIndexZero) {
    FontFace face(library);
    face.SetSize(font_source_of_kind(FONT_KIND_LCD), 12.0f, 1.0f, 96.0f, 1.0f);
    // A code point that the face does not cover still yields a glyph object, with FreeType's index
    // 0 for the missing glyph.
    EXPECT_EQ(face.GetGlyph(0x4E2D)->glyphIndex, 0u);
}

TEST(ScaleLabels, LabelsAreMadeOnceAndKeptByKind) {
    GuiMetrics m(true);
    ScaleLabelCache* cache = m.ScaleLabels();
    Text* minus20 = cache->GetLabel(-20, 0);
    ASSERT_EQ(minus20->records.size(), 3u);
    EXPECT_EQ(minus20->records[0].codePoint, static_cast<uint32_t>('-'));
    EXPECT_EQ(minus20->records[1].codePoint, static_cast<uint32_t>('2'));
    EXPECT_EQ(minus20->records[2].codePoint, static_cast<uint32_t>('0'));
    // Kind 2 adds a percent sign, so 50 becomes the three records 5, 0 and %.
    Text* percent = cache->GetLabel(50, 2);
    ASSERT_EQ(percent->records.size(), 3u);
    EXPECT_EQ(percent->records[2].codePoint, static_cast<uint32_t>('%'));
    // Pointers are compared, not texts: a repeated request must return the very same object. The
    // kind is part of the key, so 50 with kind 0 is another label.
    EXPECT_EQ(cache->GetLabel(-20, 0), minus20);
    EXPECT_EQ(cache->GetLabel(50, 2), percent);
    EXPECT_NE(cache->GetLabel(50, 0), percent);
    EXPECT_EQ(minus20->font, m.Font(0));
}

// Every icon the widgets or the layouts name draws something in its face.
TEST(IconFaces, EveryNamedCodePointRendersAGlyph) {
    GuiMetrics m(true);
    // Pairs each icon style with the font variant that draws it, so a changed variant number must
    // be changed here too.
    const std::pair<const char*, int> styles[] = {{"fas", 13}, {"far", 12}, {"fab", 15}};
    for (auto [style, variant] : styles) {
        FontFace* face = m.Font(variant);
        for (const auto& [name, code] : *IconNameTable::Instance().Style(style)) {
            const Glyph* g = face->GetGlyph(code);
            EXPECT_NE(g->glyphIndex, 0u) << style << " " << name;
            // An index other than 0 only proves that the face maps the code point. The coverage
            // check also catches a glyph that is mapped but blank.
            EXPECT_FALSE(g->bitmap.coverage.empty()) << style << " " << name;
        }
    }
    for (int32_t code : kWidgetIconCodes) {
        // Widget icons must exist in both variants, whichever of the two they are drawn with.
        for (int variant : {13, 12}) {
            const Glyph* g = m.Font(variant)->GetGlyph(code);
            EXPECT_NE(g->glyphIndex, 0u) << std::hex << code << " in variant " << variant;
            EXPECT_FALSE(g->bitmap.coverage.empty()) << std::hex << code << " in variant " << variant;
        }
    }
}

}  // namespace
