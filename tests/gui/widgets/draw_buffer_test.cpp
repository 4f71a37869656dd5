// The window's pixel buffer: dirty spans, the clip, and its drawing operations, the last as a
// picture kept beside the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/widgets/draw_buffer.h"
#include "gui/png_golden.h"
#include "support/test_support.h"

namespace {

struct DirtyRow {
    int64_t row, left, right;
};

std::vector<DirtyRow> dirty_rows(const DrawBufferBase& b) {
    std::vector<DirtyRow> rows;
    for (int64_t y = 0; y < b.height; ++y)
        if (b.rowDirty[static_cast<size_t>(y)]) rows.push_back({y, b.spanLeft[static_cast<size_t>(y)], b.spanRight[static_cast<size_t>(y)]});
    return rows;
}

TEST(DrawBufferTest, MarkDirtySpans) {
    DrawBufferBase b;
    b.Resize(Point{100, 100});
    // A resize marks everything, full width.
    ASSERT_EQ(dirty_rows(b).size(), 100u);
    EXPECT_EQ(b.spanLeft[50], 0);
    EXPECT_EQ(b.spanRight[50], 100);
    EXPECT_EQ(b.dirtyRowBegin, 0);
    EXPECT_EQ(b.dirtyRowEnd, 100);

    struct Case {
        Rect rect;
        bool recorded;
        int64_t firstRow, lastRow, left, right;
    } cases[] = {
        {{0, 10, 0, 10}, true, 0, 10, 0, 11},     // one column and one row further
        {{-5, 3, 99, 200}, true, 99, 99, 0, 4},   // cut to the buffer
        {{100, 120, 0, 5}, false, 0, 0, 0, 0},    // right of the buffer
        {{10, 20, -30, -1}, false, 0, 0, 0, 0},   // above it
        {{30, 20, 5, 8}, false, 0, 0, 0, 0},      // inverted
        {{95, 99, 40, 41}, true, 40, 41, 95, 100},
    };
    for (const Case& c : cases) {
        b.ClearDirty();
        EXPECT_EQ(b.MarkDirty(c.rect), c.recorded);
        const std::vector<DirtyRow> rows = dirty_rows(b);
        if (!c.recorded) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.lastRow - c.firstRow + 1));
        EXPECT_EQ(rows.front().row, c.firstRow);
        for (const DirtyRow& r : rows) {
            EXPECT_EQ(r.left, c.left);
            EXPECT_EQ(r.right, c.right);
        }
        EXPECT_EQ(b.dirtyRowBegin, c.firstRow);
        EXPECT_EQ(b.dirtyRowEnd, c.lastRow + 1);
    }
    // Spans of one row widen to cover both marks.
    b.ClearDirty();
    b.MarkDirty(Rect{10, 20, 5, 6});
    b.MarkDirty(Rect{40, 50, 6, 7});
    EXPECT_EQ(b.spanLeft[6], 10);
    EXPECT_EQ(b.spanRight[6], 51);
    EXPECT_EQ(b.dirtyRowBegin, 5);
    EXPECT_EQ(b.dirtyRowEnd, 8);
}

TEST(DrawBufferTest, ResizeKeepsStorageAndResetsTheClip) {
    DrawBufferBase b;
    b.Resize(Point{8, 8});
    const uint32_t* storage = b.pixels.data();
    b.Fill(0xFF112233);
    b.Resize(Point{4, 4});  // smaller: the storage stays, the pixels are cleared
    EXPECT_EQ(b.pixels.data(), storage);
    EXPECT_EQ(b.Row(3)[3], 0u);
    b.SetClip(Rect{1, 2, 1, 2});
    b.Fill(0xFF445566);
    b.ClearDirty();
    b.Resize(Point{4, 4});  // same size: pixels and spans kept, the clip is the whole buffer again
    EXPECT_EQ(b.Row(1)[1], 0xFF445566u);
    EXPECT_TRUE(dirty_rows(b).empty());
    EXPECT_EQ(b.GetClip(), (Rect{0, 4, 0, 4}));
}

TEST(DrawBufferTest, ClipOperations) {
    DrawBufferBase b;
    b.Resize(Point{20, 10});
    EXPECT_EQ(b.IntersectClip(Rect{5, 30, -5, 5}), (Rect{0, 20, 0, 10}));
    EXPECT_EQ(b.GetClip(), (Rect{5, 20, 0, 5}));
    // SetClip cuts to the buffer, so that no caller's rectangle makes a loop write outside it.
    EXPECT_EQ(b.SetClip(Rect{-100, 100, -100, 100}), (Rect{5, 20, 0, 5}));
    EXPECT_EQ(b.GetClip(), (Rect{0, 20, 0, 10}));
    b.SetClip(Rect{50, 60, 0, 10});
    EXPECT_TRUE(b.GetClip().IsEmpty());
    b.Fill(0xFFFFFFFF);
    for (uint32_t p : b.pixels) EXPECT_EQ(p, 0u);
}

TEST(DrawBufferTest, FillRectChoosesByAlphaAndRestoresTheClip) {
    DrawBufferBase b;
    b.Resize(Point{6, 1});
    b.Fill(0xFF000000);
    b.SetClip(Rect{1, 5, 0, 1});
    b.FillRect(0, 0, 2, 1, 0xFF00FF00);   // opaque, cut to the clip: column 1 only
    b.FillRect(2, 0, 1, 1, 0x80FFFFFF);   // blended
    b.FillRect(3, 0, 1, 1, 0x00FFFFFF);   // alpha 0: nothing
    b.FillRect(4, 0, 9, 1, 0xFF0000FF);   // past the clip's right edge
    EXPECT_EQ(b.GetClip(), (Rect{1, 5, 0, 1}));
    uint32_t half = 0xFF000000;
    blend_pixel(&half, premultiply(0xFFFFFF, 0x80));
    const std::vector<uint32_t> expected{0xFF000000, 0xFF00FF00, half, 0xFF000000, 0xFF0000FF, 0xFF000000};
    EXPECT_EQ(std::vector<uint32_t>(b.pixels.begin(), b.pixels.begin() + 6), expected);
}

TEST(DrawBufferTest, BlitAndCoverageCopyOnlyTheOverlap) {
    DrawBufferBase b;
    b.Resize(Point{4, 4});
    b.SetClip(Rect{1, 4, 1, 4});
    const std::vector<uint32_t> image{1, 2, 3, 4, 5, 6, 7, 8, 9};
    b.BlitImage(image.data(), Point{3, 3}, Point{-1, 0});  // starts left of the clip and the buffer
    EXPECT_EQ(b.GetClip(), (Rect{1, 4, 1, 4}));
    const std::vector<uint32_t> expected{0, 0, 0, 0, 0, 6, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint32_t>(b.pixels.begin(), b.pixels.begin() + 16), expected);

    // Full coverage of an opaque colour writes its RGB with alpha 255 over any pixel; none
    // leaves the pixel.
    b.SetClip(Rect{0, 4, 0, 4});
    b.Fill(0x12345678);
    const std::vector<float> mask{1.0f, 0.0f, 0.5f, 1.5f};
    b.DrawCoverage(mask.data(), Point{4, 1}, Point{0, 2}, 0xFF336699);
    EXPECT_EQ(b.Row(2)[0], 0xFF336699u);
    EXPECT_EQ(b.Row(2)[1], 0x12345678u);
    uint32_t half = 0x12345678;
    blend_pixel(&half, premultiply(0x336699, 127));  // 0.5 x 255 truncated
    EXPECT_EQ(b.Row(2)[2], half);
    EXPECT_EQ(b.Row(2)[3], 0xFF336699u);  // clamped to 1
    EXPECT_EQ(b.Row(1)[0], 0x12345678u);
}

// Every primitive once, in a small picture: fills, frames (plain, translucent, fading), an
// opaque and a premultiplied image, glyph-like coverage, each partly cut by the clip.
void draw_primitives(DrawBufferBase& b) {
    b.Resize(Point{96, 64});
    b.Fill(0xFF203040);
    b.FillRect(4, 4, 40, 24, 0xFFE0C020);
    b.FillRect(24, 12, 40, 24, 0x8020A0E0);
    b.DrawFrame(Rect{2, 46, 2, 30}, Insets{1, 2, 1, 3}, 0xFFFFFFFF);
    b.DrawFrameTranslucent(Rect{50, 92, 4, 28}, Insets{3, 3, 3, 3}, 0x80FF4040);
    b.DrawFrameBlended(Rect{52, 90, 34, 60}, Insets{6, 4, 5, 3}, 0xFF40FF80);
    std::vector<uint32_t> image(16 * 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) image[y * 16 + x] = 0xFF000000u | (static_cast<uint32_t>(x * 16) << 16) | (y * 20u);
    const Rect old = b.SetClip(Rect{0, 96, 40, 64});
    b.BlitImage(image.data(), Point{16, 12}, Point{2, 34});  // its top rows cut by the clip
    b.SetClip(old);
    std::vector<uint32_t> premultiplied(10 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            premultiplied[y * 10 + x] = premultiply(0xFF2080, static_cast<uint32_t>((x + y) * 13));
    blit_premultiplied(b.View(), b.GetClip(), premultiplied.data(), Point{10, 10}, Point{22, 40});
    // A ring of coverage, as a glyph would give.
    std::vector<float> ring(20 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 9.5f, static_cast<float>(y) - 9.5f);
            ring[y * 20 + x] = std::max(0.0f, 1.0f - std::fabs(d - 6.0f) / 2.5f);
        }
    b.DrawCoverage(ring.data(), Point{20, 20}, Point{30, 38}, 0xFFFFFFFF);
    b.DrawCoverage(ring.data(), Point{20, 20}, Point{84, 50}, 0xC0FFE000);  // past the right edge
}

TEST(DrawBufferTest, PrimitivesPicture) {
    DrawBufferBase b;
    draw_primitives(b);
    EXPECT_TRUE(golden::matches_golden("draw_buffer_primitives", b.pixels.data(), 96, 64));
}

// A picture one pixel off fails, and leaves the actual picture and a difference picture that
// marks just that pixel.
TEST(DrawBufferTest, AMismatchLeavesTheActualAndADifferencePicture) {
    if (const char* update = std::getenv("ORLAVEX_UPDATE_GOLDENS"); update && std::string(update) == "1")
        GTEST_SKIP() << "goldens are being rewritten";
    DrawBufferBase b;
    draw_primitives(b);
    b.Row(20)[30] ^= 0x00010000u;
    testsupport::TempDir dir;
    testsupport::ScopedChdir into(dir.path());
    const ::testing::AssertionResult result =
        golden::matches_golden("draw_buffer_primitives", b.pixels.data(), 96, 64);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("1 pixels differ"), std::string::npos) << result.message();
    std::vector<uint32_t> actual, diff;
    int w = 0, h = 0;
    ASSERT_TRUE(golden::read_png(dir.file("draw_buffer_primitives.actual.png"), actual, w, h));
    EXPECT_EQ(actual, std::vector<uint32_t>(b.pixels.begin(), b.pixels.begin() + 96 * 64));
    ASSERT_TRUE(golden::read_png(dir.file("draw_buffer_primitives.diff.png"), diff, w, h));
    ASSERT_EQ(diff.size(), b.pixels.size());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ(diff[static_cast<size_t>(y * 96 + x)] == 0xFFFF0000u, x == 30 && y == 20) << x << "," << y;
}

}  // namespace
