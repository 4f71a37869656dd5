// Box sizes and geometry: the size computation from content, insets, style minimum and fixed
// size; the stretch modes; content alignment; floating boxes kept inside their parent; hidden
// boxes; and the damage that a move leaves.
#include <gtest/gtest.h>

#include "gui/pages/interface_base.h"
#include "gui/widgets/box.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/sized_box.h"

namespace {

// Content of a given preferred size (and minimum).
class ContentBox : public SizedBox {
public:
    explicit ContentBox(Point pref, Point min = Point{}) : SizedBox(min, pref) {}
};

TEST(LayoutTest, FixedSizeIncludesTheInsetsAndTheStyleMinimumWins) {
    struct Case {
        const char* label;
        Point fixed;
        int64_t styleMinWidth;
        int64_t padding;
        Point wantPreferred;
    };
    const Case cases[] = {
        {"no fixed size", kNoPoint, 0, 0, Point{200, 30}},
        {"padding adds to the content", kNoPoint, 0, 5, Point{210, 40}},
        {"fixed width", Point{120, NO_POINT_VALUE}, 0, 0, Point{120, 30}},
        {"fixed width holds the padding", Point{120, NO_POINT_VALUE}, 0, 5, Point{120, 40}},
        {"style minimum above the fixed width", Point{120, NO_POINT_VALUE}, 150, 0, Point{150, 30}},
        {"fixed height", Point{NO_POINT_VALUE, 12}, 0, 0, Point{200, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SizeStyle style;
        style.SetMinSize(c.styleMinWidth, 0);
        style.SetPadding(c.padding, c.padding, c.padding, c.padding);
        InterfaceBase root;
        ContentBox box(Point{200, 30});
        box.SetSizeStyle(&style);
        root.AddChild(&box);
        box.SetFixedSize(c.fixed);
        EXPECT_EQ(box.preferredSize, c.wantPreferred);
        EXPECT_EQ(box.minSize.x, std::max<int64_t>(c.styleMinWidth, 2 * c.padding));
    }
}

TEST(LayoutTest, StretchModesDecideTheAllocatedSizeAndTheContentPlace) {
    struct Case {
        int32_t mode;
        int64_t proposed;
        int64_t wantWidth;
        int64_t wantContent;
        int64_t wantOffset;
    };
    // Content 20 wide; the box is proposed 27 or 10 pixels.
    const Case cases[] = {
        {0, 27, 20, 20, 0},  // never larger than preferred
        {1, 27, 27, 20, 0},  // content at the start
        {2, 27, 27, 20, 7},  // content at the end
        {3, 27, 27, 20, 4},  // centred: 3.5 rounds away from zero
        {4, 27, 27, 27, 0},  // content fills the box
        {3, 10, 10, 10, 0},  // squeezed: the content takes what there is
        {0, 10, 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " proposed " << c.proposed);
        SizeStyle style;
        InterfaceBase root;
        ContentBox box(Point{20, 20});
        box.SetSizeStyle(&style);
        root.AddChild(&box);
        box.SetStretch(c.mode, 4);
        EXPECT_EQ(box.ApplySize(Point{c.proposed, 20}, false).x, c.wantWidth);
        EXPECT_EQ(box.size.x, c.wantWidth);
        EXPECT_EQ(box.contentSize.x, c.wantContent);
        EXPECT_EQ(box.contentOffset.x, c.wantOffset);
        EXPECT_EQ(box.contentOrigin.x, box.position.x + c.wantOffset);
    }
}

TEST(LayoutTest, AlignContentLeavesSqueezedAndScrolledContentAlone) {
    struct Case {
        const char* label;
        int64_t freeSpace;
        int64_t offsetBefore;
        int64_t wantOffset;
    };
    const Case cases[] = {
        {"7 free pixels centre at 4", 7, 0, 4},
        {"-7 free pixels keep the offset", -7, 4, 4},
        {"a scrolled offset survives", 7, -30, -30},
        {"no free space", 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InterfaceBase root;
        Box box;
        root.AddChild(&box);
        box.SetStretch(3, 4);
        box.allocatedSize = Point{100, 10};
        box.contentSize = Point{100 - c.freeSpace, 10};
        box.contentOffset = Point{c.offsetBefore, 0};
        box.AlignContent();
        EXPECT_EQ(box.contentOffset.x, c.wantOffset);
    }
}

TEST(LayoutTest, FloatingBoxesStayInsideTheirParent) {
    struct Case {
        int64_t width;
        int64_t offset;
        int64_t wantLeft;
    };
    // The parent is 300 wide.
    const Case cases[] = {
        {100, 250, 200},  // pulled back so that the far edge stays inside
        {100, -20, 0},    // to the near edge when it fits
        {400, 50, 0},     // wider than the parent: the near edge wins
        {310, -20, -10},  // aligned to the far edge when not wider than the room
        {400, -20, -20},  // wider than the room: stays
        {100, 100, 100},  // inside: untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " at " << c.offset);
        InterfaceBase root;
        root.ApplySize(Point{300, 200}, false);
        Box box;
        box.clampToParent = true;
        root.AddChild(&box);
        box.ApplySize(Point{c.width, 50}, false);
        box.SetPosition(Point{c.offset, 0});
        EXPECT_EQ(box.position.x, c.wantLeft);
        EXPECT_EQ(box.clampCorrection.x, c.offset - c.wantLeft);
    }
}

TEST(LayoutTest, AHiddenBoxKeepsItsSizeAndReportsNothing) {
    InterfaceBase root;
    ContentBox box(Point{80, 40});
    root.AddChild(&box);
    box.ApplySize(Point{120, 60}, false);
    ASSERT_EQ(box.preferredSize, (Point{80, 40}));
    box.Hide();
    EXPECT_EQ(box.minSize, Point{});
    EXPECT_EQ(box.preferredSize, Point{});
    EXPECT_EQ(box.ApplySize(Point{500, 500}, false), (Point{500, 500}));
    EXPECT_EQ(box.allocatedSize, (Point{120, 60}));
    EXPECT_FALSE(box.UpdatePreferredSize());
    EXPECT_EQ(box.preferredSize, Point{});
    EXPECT_TRUE(box.outerRect.IsEmpty());
    box.Show();
    EXPECT_EQ(box.preferredSize, (Point{80, 40}));
}

TEST(LayoutTest, ABoxWithoutParentSitsAtTheOrigin) {
    InterfaceBase root;
    root.SetPosition(Point{40, 30});
    root.ApplySize(Point{50, 50}, false);
    EXPECT_EQ(root.position, Point{});
    EXPECT_EQ(root.outerRect, (Rect{0, 50, 0, 50}));
}

TEST(LayoutTest, MovingDamagesTheAreaLeftAndTheAreaCovered) {
    InterfaceBase root;
    root.ApplySize(Point{300, 200}, false);
    Box box;
    root.AddChild(&box);
    box.ApplySize(Point{40, 30}, false);
    box.SetPosition(Point{10, 10});
    root.ClearDamage();
    box.ClearDamage();

    box.SetPosition(Point{10, 10});  // no move: no damage
    EXPECT_EQ(root.damageLevel, DAMAGE_NONE);
    EXPECT_EQ(box.damageLevel, DAMAGE_NONE);

    box.SetPosition(Point{100, 50});
    EXPECT_EQ(box.outerRect, (Rect{100, 140, 50, 80}));
    EXPECT_EQ(box.damageLevel, DAMAGE_FULL);
    EXPECT_EQ(box.damageRect, box.outerRect);
    // The parent repaints the area left; the new area is the opaque box's own.
    EXPECT_EQ(root.damageLevel, DAMAGE_FULL);
    EXPECT_EQ(root.damageRect, (Rect{10, 50, 10, 40}));
}

}  // namespace
