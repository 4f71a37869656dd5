/*
 * Checks the life of a display's pixels, from borrowing a pool buffer at the first size, through
 * rendering on demand and copying to a window, to giving the buffer back when hidden. A display
 * renders again only after something clears its rendered flag, such as a new size, a fresh buffer
 * or a poll. The anti-aliased variant borrows a second buffer of float coverage, which must be
 * begun, filled and then resolved to pixels.
 */
#include "gui/displays/framework/display_content.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

namespace {

struct FakeModel {};
// A display parameter as the templates see it.
struct FakeParam {
    FakeModel* GetModel() const { return &model; }
    static FakeModel model;
};
FakeModel FakeParam::model;

bool refuseAllocation = false;
// Handed to the pool as its allocator, so setting the flag makes the next allocation fail with
// null.
void* maybe_malloc(size_t bytes) { return refuseAllocation ? nullptr : std::malloc(bytes); }

// Renders a diagonal of one colour and counts its renders.
class CountingDisplay : public GUI_KZ_BufferedContent<FakeParam> {
public:
    CountingDisplay(Theme* t, FakeParam* p, PixelBufferPool* own) : GUI_KZ_BufferedContent<FakeParam>(t, p) {
        pool = own;
    }
    void Render() override {
        ++renders;
        // Stops at the shorter side: a 4 x 3 display gets (0,0), (1,1) and (2,2), and the other
        // pixels keep the background.
        for (int32_t i = 0; i < size.x && i < size.y; ++i) SetPixel(i, i, 0xFF123456);
    }
    int renders = 0;
};

class AntiAliasedDisplay : public GUI_KZ_AntiAliasedContent<FakeParam> {
public:
    AntiAliasedDisplay(Theme* t, GuiMetrics* m, FakeParam* p, PixelBufferPool* own)
        : GUI_KZ_AntiAliasedContent<FakeParam>(t, m, p) {
        pool = own;
    }
    void Render() override {}
};

class DisplayContentTest : public ::testing::Test {
protected:
    DisplayContentTest() : pool(&maybe_malloc) {
        theme.backgroundColour = 0x00203040;  // alpha 0 in the setting
        window.Resize(Point{16, 16});
    }
    // The flag is global, so it is reset here even when a failed ASSERT leaves a test early;
    // otherwise later tests would inherit the refusal.
    ~DisplayContentTest() override { refuseAllocation = false; }

    Theme theme;
    FakeParam param;
    PixelBufferPool pool;
    DrawBufferBase window;
};

}  // namespace

TEST_F(DisplayContentTest, ResizingRendersOnceAndTheSameSizeKeepsEverything) {
    CountingDisplay d(&theme, &param, &pool);
    EXPECT_EQ(d.poolIndex, -1);  // nothing before the first size
    d.SetSize(Point{4, 3});
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_TRUE(d.resized);
    EXPECT_EQ(d.GetPixel(3, 2), 0xFF203040u);  // background, alpha forced to 255
    d.Draw(&window, Point{2, 5}, 0);
    d.Draw(&window, Point{2, 5}, 0);
    EXPECT_EQ(d.renders, 1);
    // With the offset (2,5), window row 6, column 3 is display pixel (1,1), on the diagonal; row
    // 7, column 2 is pixel (0,2), which is background.
    EXPECT_EQ(window.Row(6)[3], 0xFF123456u);
    EXPECT_EQ(window.Row(7)[2], 0xFF203040u);

    uint32_t* before = d.pixels;
    d.SetSize(Point{4, 3});
    EXPECT_EQ(d.pixels, before);
    EXPECT_TRUE(d.rendered);
    EXPECT_EQ(d.GetPixel(1, 1), 0xFF123456u);  // contents kept
    d.SetSize(Point{-1, 3});                    // ignored
    EXPECT_EQ(d.GetSize().x, 4);

    // Cleared by hand so that the next check proves SetSize raised it again.
    d.resized = false;
    d.SetSize(Point{6, 5});
    EXPECT_TRUE(d.resized);
    EXPECT_FALSE(d.rendered);
    d.Draw(&window, Point{0, 0}, 0);
    d.Draw(&window, Point{0, 0}, 0);
    EXPECT_EQ(d.renders, 2);
}

TEST_F(DisplayContentTest, HideAndShowTakeABufferOfTheRememberedSize) {
    CountingDisplay d(&theme, &param, &pool);
    d.SetSize(Point{5, 4});
    d.Draw(&window, Point{0, 0}, 0);
    d.SetActive(false);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.poolIndex, -1);
    EXPECT_FALSE(pool.EntryAt(0).inUse);
    d.SetActive(false);  // nothing to give back
    const uint64_t allocations = pool.Allocations();
    d.SetActive(true);
    d.SetActive(true);  // acquires once
    EXPECT_EQ(pool.EntryCount(), 1u);
    EXPECT_EQ(pool.Allocations(), allocations);
    EXPECT_EQ(d.GetSize().x, 5);
    EXPECT_EQ(d.GetSize().y, 4);
    EXPECT_EQ(d.GetPixel(1, 1), 0xFF203040u);  // filled with the background again
    EXPECT_FALSE(d.rendered);
    d.Draw(&window, Point{0, 0}, 0);
    EXPECT_EQ(d.renders, 2);
}

TEST_F(DisplayContentTest, PollingAndTheActiveFlag) {
    CountingDisplay d(&theme, &param, &pool);
    EXPECT_EQ(d.model, &FakeParam::model);
    // Set by hand to show that a poll clears the flag even when it returns false.
    d.rendered = true;
    EXPECT_FALSE(d.PollData());  // empty size: no data to show, but not rendered either
    EXPECT_FALSE(d.rendered);
    d.SetSize(Point{3, 0});
    EXPECT_FALSE(d.PollData());
    d.SetSize(Point{3, 3});
    EXPECT_TRUE(d.PollData());

    // The return value tells whether the flag changed: a display starts active, so true changes
    // nothing.
    EXPECT_FALSE(d.SetParamActive(true));
    EXPECT_TRUE(d.SetParamActive(false));
    window.ClearDirty();
    d.Draw(&window, Point{0, 0}, 0);  // inactive: nothing painted
    EXPECT_EQ(d.renders, 0);
    EXPECT_EQ(window.Row(1)[1], 0u);
}

TEST_F(DisplayContentTest, FailedAllocationDrawsNothing) {
    CountingDisplay d(&theme, &param, &pool);
    refuseAllocation = true;
    d.SetSize(Point{8, 8});
    EXPECT_TRUE(d.bufferMissing);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_FALSE(d.IsReady());
    d.Draw(&window, Point{0, 0}, 0);
    EXPECT_EQ(d.renders, 0);
    EXPECT_EQ(window.Row(0)[0], 0u);
    // Shown again once memory can be had: a buffer of the size it was given.
    refuseAllocation = false;
    // No hide came before this; the call takes a buffer because none is held, using the 8 x 8 size
    // remembered from the failed attempt.
    d.SetActive(true);
    EXPECT_FALSE(d.bufferMissing);
    ASSERT_NE(d.pixels, nullptr);
    d.Draw(&window, Point{0, 0}, 0);
    EXPECT_EQ(d.renders, 1);
}

TEST_F(DisplayContentTest, CoverageResolvesToPremultipliedLayers) {
    GuiMetrics metrics{true};
    AntiAliasedDisplay d(&theme, &metrics, &param, &pool);
    d.SetSize(Point{4, 1});
    ASSERT_NE(d.coverageBuffer, nullptr);
    EXPECT_NE(d.coveragePoolIndex, d.poolIndex);
    d.BeginCoverage();
    EXPECT_EQ(d.coverageSize.x, 4);
    // Alpha is value times gain, clamped and scaled to 255. 0.5 * 2 gives 1.0 and alpha 255; 0.3
    // gives 76.5, cut to 76 rather than rounded up; -0.2 gives 0.
    const float values[4] = {0.5f, 0.3f, -0.2f, 0.0f};
    const float gains[4] = {2.0f, 1.0f, 1.0f, 1.0f};
    uint32_t got[4];
    for (int i = 0; i < 4; ++i) {
        float cell[1] = {values[i]};
        d.BeginCoverageIn(cell, Point{1, 1});
        // Written again after the begin call, so the result does not depend on whether that call
        // clears the cell.
        cell[0] = values[i];
        d.ResolveCoverage(0x10FFFFFF, gains[i]);  // the colour's own alpha never counts
        // Resolving replaces the float with a 32-bit pixel in the same storage; memcpy reads those
        // bits without breaking the aliasing rules.
        std::memcpy(&got[i], cell, sizeof got[i]);
        // Resolving also drops the target, so another begin call is needed before more coverage is
        // drawn.
        EXPECT_EQ(d.coverage, nullptr);
        EXPECT_EQ(d.coverageSize.x, 0);
    }
    EXPECT_EQ(got[0], 0xFFFFFFFFu);
    EXPECT_EQ(got[1] >> 24, 76u);
    EXPECT_EQ(got[1], premultiply(0xFFFFFF, 76));
    EXPECT_EQ(got[2], 0u);

    // One layer over the pixel buffer: full coverage replaces, none keeps the background.
    d.BeginCoverage();
    // Only the first cell is set; the expectation for pixel (1,0) relies on BeginCoverage having
    // left the others at zero.
    d.coverage[0] = 1.0f;
    d.DrawCoverage(0xFF00FF00, 1.0f);
    EXPECT_EQ(d.GetPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(d.GetPixel(1, 0), 0xFF203040u);
}

TEST_F(DisplayContentTest, HalfLineWidthStaysAboveZero) {
    GuiMetrics metrics{true};
    AntiAliasedDisplay d(&theme, &metrics, &param, &pool);
    d.SetSize(Point{2, 2});
    metrics.pixelScale = 2.0f;
    d.BeginCoverage();
    EXPECT_FLOAT_EQ(d.halfLineWidth, 1.0f);
    // The width is worked out anew at each begin call, so the changed scale takes effect here; a
    // scale of zero must still give a positive width.
    metrics.pixelScale = 0.0f;
    d.BeginCoverage();
    EXPECT_GT(d.halfLineWidth, 0.0f);
    d.ResolveCoverage(0, 1);
    d.SetActive(false);  // both buffers go back
    EXPECT_EQ(d.coveragePoolIndex, -1);
    EXPECT_FALSE(pool.EntryAt(0).inUse);
    EXPECT_FALSE(pool.EntryAt(1).inUse);
}
