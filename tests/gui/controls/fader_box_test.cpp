// The fading edge: it stays in one fade style's listener list at a time (also when given another
// style), takes the fade style's spacing, counts as opaque only without colours, damages and
// draws only its fade strips, nothing at all with zero widths, and lets presses through to the
// content below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gui/controls/control_rig.h"
#include "gui/controls/fader_box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/size_style.h"

using namespace controltest;

namespace {

bool listens(const SizeStyle& s, const Box* b) {
    return std::find(s.listeners.begin(), s.listeners.end(), b) != s.listeners.end();
}

TEST(FaderBoxTest, StaysInOneFadeStyleAtATime) {
    Theme theme;
    SizeStyle first, second;
    first.SetSpacing(21, 13);
    second.SetSpacing(8, 9);
    {
        FaderBox fader(&theme.backgroundBorder);
        fader.SetFadeStyle(&first);
        fader.OnSpacingChanged();
        EXPECT_TRUE(listens(first, &fader));
        EXPECT_EQ(fader.ownStyle.spacingX, 21);
        EXPECT_EQ(fader.ownStyle.spacingY, 13);
        fader.SetFadeStyle(&second);
        EXPECT_FALSE(listens(first, &fader));  // the earlier style lets it go
        EXPECT_TRUE(listens(second, &fader));
        fader.SetFadeStyle(&second);
        EXPECT_EQ(std::count(second.listeners.begin(), second.listeners.end(), &fader), 1);
        // A spacing change of the fade style reaches the own style.
        second.SetSpacing(4, 5);
        EXPECT_EQ(fader.ownStyle.spacingX, 4);
        EXPECT_EQ(fader.ownStyle.spacingY, 5);
        // The earlier style changing reaches it no more.
        first.SetSpacing(30, 30);
        EXPECT_EQ(fader.ownStyle.spacingX, 4);
    }
    EXPECT_TRUE(first.listeners.empty());
    EXPECT_TRUE(second.listeners.empty());
}

TEST(FaderBoxTest, OpaqueOnlyWithoutColours) {
    Theme theme;
    FaderBox coloured(&theme.backgroundBorder);
    EXPECT_FALSE(coloured.IsOpaque());  // also at widths 0
    coloured.ownStyle.SetBorder(3, 3, 3, 3);
    EXPECT_FALSE(coloured.IsOpaque());
    FaderBox plain(nullptr);
    EXPECT_TRUE(plain.IsOpaque());
}

// A coloured content under a fader, stacked in an overlay.
struct FaderRig : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        face.SetBackgroundColour(0xFF204080);
        content.SetColourStyle(&face);
        content.SetMessageHandler(MSG_LEFT_DOWN, &press);
        stack.AddChild(&content);
        stack.AddChild(&fader);
        root.AddChild(&stack);
        Open(Point{100, 60});
        ASSERT_EQ(stack.size, (Point{100, 60}));
    }
    void TearDown() override {
        root.RemoveChild(&stack);
        ControlRig::TearDown();
    }
    bool Pressed() {
        ++presses;
        return true;
    }
    ColourStyle face;
    Box content;
    int presses = 0;
    ControlFunction<FaderRig> press{this, &FaderRig::Pressed};
    FaderBox fader{&theme.backgroundBorder};
    OverlayBox stack;
};

TEST_F(FaderRig, ZeroWidthsDrawAndDamageNothing) {
    EXPECT_TRUE(fader.hidden);
    const std::vector<uint32_t> before = buffer.pixels;
    fader.InvalidateRect(Rect{0, 100, 0, 60}, DAMAGE_FULL);
    EXPECT_TRUE(fader.damageRect.IsEmpty());
    Paint();
    EXPECT_EQ(buffer.pixels, before);
}

TEST_F(FaderRig, DamageCoversTheFadeStripsOnly) {
    fader.ownStyle.SetBorder(0, 0, 0, 7);
    Paint();
    ASSERT_FALSE(fader.hidden);
    ASSERT_EQ(fader.size, (Point{100, 60}));
    const Rect bottom{0, 100, 53, 60};
    fader.InvalidateRect(Rect{0, 100, 0, 60}, DAMAGE_FULL);
    EXPECT_EQ(fader.damageRect, bottom);
    Paint();
    fader.InvalidateRect(Rect{10, 40, 5, 30}, DAMAGE_FULL);  // the interior: the content's
    EXPECT_TRUE(fader.damageRect.IsEmpty());
    Paint();
    // The fade lies over the content: the rows next to the edge are tinted, the interior is not.
    const uint32_t* px = buffer.pixels.data();
    const int64_t w = buffer.width;
    EXPECT_EQ(px[30 * w + 50], 0xFF204080u);
    EXPECT_EQ(px[52 * w + 50], 0xFF204080u);
    EXPECT_NE(px[59 * w + 50], 0xFF204080u);
}

TEST_F(FaderRig, APressOnTheFadeReachesTheContent) {
    fader.ownStyle.SetBorder(20, 20, 20, 20);
    Paint();
    ASSERT_FALSE(fader.hidden);
    window.pointerPosition = Point{5, 5};  // inside two fade strips
    EXPECT_TRUE(window.DispatchMessage(MSG_LEFT_DOWN));
    window.DispatchMessage(MSG_LEFT_UP);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(fader.IsUnderPointer());
}

}  // namespace
