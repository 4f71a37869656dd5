// The icon switchers: which indexes ShowIcon takes, the size that follows the largest icon
// whichever is shown, state bits that reach the hidden icons, the two icons of a toggle and the
// four of a three-state check box with their fonts and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gui/controls/control_rig.h"
#include "gui/controls/icon_switcher.h"

using namespace controltest;

namespace {

// Three icons of fixed index stand in one switcher inside the rig's tree, and the tests on this
// fixture switch icons or set state bits on it, then read the result back from the icons and the
// switcher. Each test starts with icon 0 shown. The later tests use the plain rig instead and
// build their own control from its visual sources, since a toggle and a check box bring their own
// icons.
struct SwitcherRig : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        // The first number picks a font and is not a size: the icon from font 20 is the smallest,
        // and the size test needs it at index 0.
        small = std::make_unique<IconBox>(&metrics, make_icon_spec(20, 0xf14a), false);
        large = std::make_unique<IconBox>(&metrics, make_icon_spec(14, 0xf057), false);
        mid = std::make_unique<IconBox>(&metrics, make_icon_spec(14, 0xf058), false);
        // The returned index is the icon's place in switcher.icons, which the tests use to look
        // icons up.
        EXPECT_EQ(switcher.AddIcon(small.get()), 0);
        EXPECT_EQ(switcher.AddIcon(large.get()), 1);
        EXPECT_EQ(switcher.AddIcon(mid.get()), 2);
        root.AddChild(&switcher);
        Open();
    }
    void TearDown() override {
        // The switcher is a member of this fixture and dies before the base's root, so it leaves
        // the tree first.
        root.RemoveChild(&switcher);
        ControlRig::TearDown();
    }
    // Declared before the switcher, so destroyed after it: the switcher holds plain pointers to
    // these icons.
    std::unique_ptr<IconBox> small, large, mid;
    IconSwitcher switcher;
};

TEST_F(SwitcherRig, ShowIconTakesOnlyANewIndexAmongTheIcons) {
    ASSERT_EQ(switcher.shownIndex, 0);
    EXPECT_FALSE(small->hidden);
    EXPECT_TRUE(large->hidden);
    struct Case {
        int32_t index;
        bool result;
        int32_t shown;  // afterwards
    };
    // The rows run in order on one switcher, so each starts from the index the row before left.
    // The first 0 is refused because icon 0 is already shown, 3 because it is one past the last
    // index; 2 is taken once and refused when repeated.
    const Case cases[] = {{0, false, 0}, {3, false, 0}, {7, false, 0}, {-1, false, 0},
                          {2, true, 2},  {2, false, 2}, {1, true, 1},  {-5, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(switcher.ShowIcon(c.index), c.result);
        EXPECT_EQ(switcher.shownIndex, c.shown);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(switcher.icons[static_cast<size_t>(i)]->hidden, i != c.shown) << i;
        EXPECT_EQ(switcher.selected, switcher.icons[static_cast<size_t>(c.shown)]);
    }
}

TEST_F(SwitcherRig, TheLargestIconSetsTheSizeWhicheverIsShown) {
    // Per axis the largest of the three glyphs (two fonts of different sizes; the first is the
    // smallest).
    Point big{};
    for (IconBox* icon : switcher.icons)
        big = Point{std::max(big.x, icon->content->size.x), std::max(big.y, icon->content->size.y)};
    // The first 0 changes nothing and checks the opening state; the last one returns from a larger
    // icon, where a size taken from the shown icon would shrink.
    for (int32_t shown : {0, 1, 2, 0}) {
        SCOPED_TRACE(shown);
        switcher.ShowIcon(shown);
        Paint();
        const Point own = switcher.icons[static_cast<size_t>(shown)]->content->size;
        if (shown == 0) {
            EXPECT_LT(own.x, big.x);  // the small icon shown: the size stays
        }
        EXPECT_EQ(switcher.minSize, big);
        EXPECT_EQ(switcher.preferredSize, big);
    }
    // With equal glyphs the checks above would pass without proving that the maximum is used.
    EXPECT_FALSE(small->content->size == large->content->size);
}

TEST_F(SwitcherRig, StateBitsReachTheHiddenIcons) {
    switcher.SetStateBits(STATE_HOVER | STATE_PRESSED, true);
    for (IconBox* icon : switcher.icons) EXPECT_EQ(icon->stateBits & (STATE_HOVER | STATE_PRESSED), STATE_HOVER | STATE_PRESSED);
    EXPECT_EQ(switcher.stateBits & STATE_PRESSED, STATE_PRESSED);
    // Icon 1 has been hidden through both calls, so finding only the pressed bit on it below
    // proves that clearing reaches hidden icons as well as setting.
    switcher.SetStateBits(STATE_HOVER, false);
    ASSERT_TRUE(switcher.ShowIcon(1));  // the next icon comes with the current look
    EXPECT_EQ(large->stateBits & (STATE_HOVER | STATE_PRESSED), STATE_PRESSED);
}

TEST_F(ControlRig, AToggleShowsIconBFirstAndIconAAtIndexOne) {
    // The glyph codes are given as A then B, but the icon list holds B then A, so index 1 shows
    // the first code, 0xf14a.
    auto toggle = std::make_unique<Toggle>(&sources, ToggleGlyphs{11, 0xf14a, 0xf0c8}, true);
    root.AddChild(toggle.get());
    Open();
    EXPECT_EQ(toggle->icons.size(), 2u);
    EXPECT_EQ(toggle->icons[0], &toggle->iconB);
    EXPECT_EQ(toggle->icons[1], &toggle->iconA);
    EXPECT_EQ(toggle->iconA.content->codePoint, 0xf14a);
    EXPECT_EQ(toggle->iconB.content->codePoint, 0xf0c8);
    EXPECT_TRUE(toggle->iconA.keepSquare);
    EXPECT_FALSE(toggle->iconB.hidden);
    EXPECT_TRUE(toggle->iconA.hidden);
    EXPECT_TRUE(toggle->ShowIcon(1));
    EXPECT_FALSE(toggle->iconA.hidden);
    // Destroyed while shown in a tree: the icons leave first.
    toggle.reset();
    EXPECT_TRUE(root.children.empty());
    // A paint after the destruction walks the tree once more, where a pointer left behind would be
    // used.
    Paint();
}

TEST_F(ControlRig, PartialCheckboxFontsAndColoursByType) {
    struct Case {
        int16_t type;
        int32_t boxFont, markFont;
        ColourStyle* icon;
        ColourStyle* mark;
    };
    // Fonts split after the second icon, colours after the third. For type 0, icons 0 and 1 use
    // font 12 and icons 2 and 3 font 13, while icons 0 to 2 take blockIcon and only icon 3
    // checkMark. Type 9 expects the same looks as type 1.
    const Case cases[] = {{0, 12, 13, &theme.blockIcon, &theme.checkMark},
                          {1, 14, 14, &theme.titleBarItemIcon, &theme.checkMarkTitleBar},
                          {2, 20, 20, &theme.titleBarItemIcon, &theme.checkMarkTitleBar},
                          {3, 17, 17, &theme.titleBarItemIcon, &theme.checkMarkTitleBar},
                          {4, 18, 18, &theme.titleBarItemIcon, &theme.checkMarkTitleBar},
                          {9, 14, 14, &theme.titleBarItemIcon, &theme.checkMarkTitleBar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PartialCheckbox box(&sources, c.type);
        ASSERT_EQ(box.icons.size(), 4u);
        const int32_t glyphs[4] = {0xf0c8, 0xf146, 0xf14a, 0xf0e2};
        for (int i = 0; i < 4; ++i) {
            IconBox* icon = box.icons[static_cast<size_t>(i)];
            EXPECT_EQ(icon->content->codePoint, glyphs[i]) << i;
            EXPECT_EQ(icon->content->font, metrics.Font(i < 2 ? c.boxFont : c.markFont)) << i;
            EXPECT_EQ(icon->colourStyle, i < 3 ? c.icon : c.mark) << i;
        }
        EXPECT_EQ(box.shownIndex, CHECK_UNCHECKED);
        EXPECT_EQ(box.alternative, 0);
        EXPECT_EQ(box.checkEnabled, 1);
        EXPECT_TRUE(box.ShowIcon(CHECK_CHECKED_ALTERNATIVE));
    }
}

}  // namespace
