// The general containers: rows and columns sharing their length by the four distribution modes,
// overlays with a selected child and floating children, the flowing rows of a ResizableMultiBox,
// and the shared width scale of size groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/pages/interface_base.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/resizable_multi_box.h"
#include "gui/widgets/size_divider.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/sized_box.h"

namespace {

using Part = SizedBox;

// A container inside a root, with parts made from (min, preferred, stretch along) triples.
struct Spec {
    int64_t min;
    int64_t pref;
    int32_t stretch;
};

struct RowFixture {
    RowFixture(std::initializer_list<Spec> specs, int32_t mode, uint8_t axis = 0) : row(axis) {
        root.AddChild(&row);
        row.SetAlignment(mode);
        for (const Spec& s : specs) {
            parts.push_back(std::make_unique<Part>(Point{s.min, 5}, Point{s.pref, 5}));
            Part* p = parts.back().get();
            if (axis == 0) p->SetStretch(s.stretch, 4);
            else p->SetStretch(4, s.stretch);
            row.AddChild(p);
        }
    }
    std::vector<int64_t> Lengths(int64_t length) {
        row.ApplySize(row.axis == 0 ? Point{length, 20} : Point{20, length}, false);
        std::vector<int64_t> out;
        for (auto& p : parts) out.push_back(row.axis == 0 ? p->size.x : p->size.y);
        return out;
    }
    InterfaceBase root;
    OrderedMultiBox row;
    std::vector<std::unique_ptr<Part>> parts;
};

using Lengths = std::vector<int64_t>;

TEST(OrderedMultiBoxTest, DistributionModes) {
    struct Case {
        const char* label;
        int32_t mode;
        std::vector<Spec> parts;
        int64_t length;
        Lengths want;
    };
    const Case cases[] = {
        {"by stretch: surplus by preferred length", 0, {{0, 40, 0}, {0, 50, 4}, {0, 150, 4}}, 300, {40, 65, 195}},
        {"by stretch: a fixed child in the middle", 0, {{0, 50, 4}, {0, 40, 0}, {0, 150, 4}}, 300, {65, 40, 195}},
        {"by stretch: shortfall by what each can give", 0, {{10, 50, 4}, {20, 100, 4}, {30, 30, 4}}, 130, {33, 67, 30}},
        {"by stretch: a fixed child gives too", 0, {{10, 50, 0}, {10, 50, 4}}, 60, {30, 30}},
        {"by stretch: exactly preferred", 0, {{0, 50, 4}, {0, 70, 0}}, 120, {50, 70}},
        {"equal: shares computed on what remains", 2, {{0, 10, 4}, {0, 10, 4}, {0, 10, 4}}, 100, {33, 34, 33}},
        {"equal: fixed children keep their length", 2, {{0, 30, 0}, {0, 10, 4}, {0, 10, 4}}, 101, {30, 36, 35}},
        {"packed from the first", 1, {{10, 50, 0}, {10, 100, 4}, {10, 60, 0}}, 300, {50, 190, 60}},
        {"packed from the last", 3, {{10, 50, 0}, {10, 100, 4}, {10, 60, 0}}, 300, {50, 190, 60}},
        {"packed from the first, short", 1, {{10, 50, 0}, {10, 100, 4}, {10, 60, 0}}, 120, {50, 60, 10}},
        {"packed from the last, short", 3, {{10, 50, 0}, {10, 100, 4}, {10, 60, 0}}, 120, {10, 50, 60}},
        {"packed: later stretching children share by give", 1, {{0, 40, 4}, {0, 100, 4}, {0, 100, 4}}, 140,
         {40, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (uint8_t axis : {0, 1}) {
            SCOPED_TRACE(axis == 0 ? "row" : "column");
            RowFixture f({}, c.mode, axis);
            for (const Spec& s : c.parts) {
                f.parts.push_back(std::make_unique<Part>(Point{s.min, s.min}, Point{s.pref, s.pref}));
                Part* p = f.parts.back().get();
                if (axis == 0) p->SetStretch(s.stretch, 4);
                else p->SetStretch(4, s.stretch);
                f.row.AddChild(p);
            }
            const Lengths got = f.Lengths(c.length);
            EXPECT_EQ(got, c.want);
            // The children lie one after the other from the content origin.
            int64_t at = 0;
            for (auto& p : f.parts) {
                EXPECT_EQ(axis == 0 ? p->offset.x : p->offset.y, at);
                at += axis == 0 ? p->size.x : p->size.y;
            }
        }
    }
}

TEST(OrderedMultiBoxTest, AcrossTheAxisPerMode) {
    // A child that keeps its own height (stretch 0 across) and one that stretches across, in a
    // row 80 high.
    struct Case {
        int32_t mode;
        int64_t wantFixedHeight;
    };
    const Case cases[] = {{0, 40}, {1, 20}, {2, 20}, {3, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        InterfaceBase root;
        OrderedMultiBox row(0);
        root.AddChild(&row);
        row.SetAlignment(c.mode);
        Part own(Point{10, 20}, Point{30, 40});
        Part across(Point{10, 10}, Point{10, 10});
        own.SetStretch(4, 0);
        row.AddChild(&own);
        row.AddChild(&across);
        row.ApplySize(Point{200, 80}, false);
        EXPECT_EQ(own.size.y, c.wantFixedHeight);
        EXPECT_EQ(across.size.y, 80);
    }
}

TEST(OrderedMultiBoxTest, SpacingFillersAndAlignmentChanges) {
    // The styles outlive the boxes that use them.
    ColourStyle opaque;
    SizeStyle spaced;
    spaced.SetSpacing(4, 9);
    InterfaceBase root;
    OrderedMultiBox row(0);
    EXPECT_TRUE(row.hidden);  // a new container has nothing to show
    root.AddChild(&row);
    row.SetSizeStyle(&spaced);
    Part a(Point{10, 10}, Point{10, 10}), b(Point{10, 10}, Point{10, 10}), c(Point{10, 10}, Point{10, 10});
    row.AddChild(&a);
    EXPECT_EQ(row.GetSpacingSize(), Point{});
    row.AddChild(&b);
    row.AddChild(&c);
    EXPECT_EQ(row.GetSpacingSize(), (Point{8, 0}));
    EXPECT_EQ(row.preferredSize, (Point{38, 10}));
    row.ApplySize(Point{100, 10}, false);
    EXPECT_EQ(c.offset.x, 28);  // 10 + 4 + 10 + 4
    // The spacing between the children is the row's own background.
    EXPECT_EQ(row.childrenRect, row.clipRect);

    // Only fillers left: hidden, although it paints an opaque background.
    row.SetColourStyle(&opaque);
    a.MarkAsFiller();
    b.MarkAsFiller();
    EXPECT_FALSE(row.hidden);
    c.MarkAsFiller();
    EXPECT_TRUE(row.hidden);

    // A mode change that does not touch the equal mode waits for the next arrangement.
    OrderedMultiBox column(1);
    root.AddChild(&column);
    Part d(Point{10, 10}, Point{10, 10});
    column.AddChild(&d);
    column.ApplySize(Point{10, 50}, false);
    column.ApplySize(column.allocatedSize, true);
    column.SetAlignment(1);
    ASSERT_EQ(column.layoutLevel, 0);
    column.SetAlignment(3);
    EXPECT_EQ(column.layoutLevel, 0);
    EXPECT_EQ(column.distribution, 3);
    column.SetAlignment(2);
    EXPECT_EQ(column.layoutLevel, 2);
}

TEST(OrderedMultiBoxTest, TheLazyWalkVisitsOnlyMarkedBoxes) {
    InterfaceBase root;
    OrderedMultiBox column(1), upper(0), lower(0);
    Part a(Point{10, 10}, Point{10, 10}), b(Point{10, 10}, Point{10, 10});
    Part c(Point{10, 10}, Point{10, 10}), d(Point{10, 10}, Point{10, 10});
    root.AddChild(&column);
    column.AddChild(&upper);
    column.AddChild(&lower);
    upper.AddChild(&a);
    upper.AddChild(&b);
    lower.AddChild(&c);
    lower.AddChild(&d);
    column.ApplySize(Point{200, 100}, false);
    column.ApplySize(column.allocatedSize, true);
    ASSERT_EQ(column.layoutLevel, 0);
    for (Part* p : {&a, &b, &c, &d}) p->applied = 0;

    // Nothing marked: nothing is visited.
    column.ApplySize(column.allocatedSize, true);
    EXPECT_EQ(a.applied + b.applied + c.applied + d.applied, 0);

    // A stretch change that keeps both modes non-zero re-arranges only the leaf's own row.
    d.SetStretch(3, 4);
    EXPECT_EQ(lower.layoutLevel, 2);
    EXPECT_EQ(upper.layoutLevel, 0);
    EXPECT_EQ(column.layoutLevel, 1);
    column.ApplySize(column.allocatedSize, true);
    EXPECT_EQ(a.applied + b.applied, 0);
    EXPECT_EQ(c.applied, 1);
    EXPECT_EQ(d.applied, 2);  // the first stretching child of the walk is sized again at its end
    EXPECT_EQ(lower.layoutLevel, 0);
    EXPECT_EQ(column.layoutLevel, 0);

    // A leaf that grows re-measures up the tree; the unchanged row is left alone.
    c.applied = d.applied = 0;
    c.Resize(Point{10, 10}, Point{30, 10});
    column.ApplySize(column.allocatedSize, true);
    EXPECT_EQ(a.applied + b.applied, 0);
    EXPECT_EQ(c.size.x, 30);
    EXPECT_EQ(d.offset.x, 30);
}

TEST(OverlayBoxTest, TheSelectedChildDecidesSizeAndVisibility) {
    InterfaceBase root;
    OverlayBox overlay;
    root.AddChild(&overlay);
    Part page1(Point{50, 40}, Point{100, 80}), page2(Point{20, 20}, Point{300, 30});
    Part floater(Point{10, 10}, Point{500, 500});
    floater.clampToParent = true;
    overlay.AddChild(&page1);
    overlay.AddChild(&page2);
    overlay.AddChild(&floater);
    // No selection: the largest ordinary child; the floating one does not count.
    EXPECT_EQ(overlay.preferredSize, (Point{300, 80}));
    EXPECT_EQ(overlay.minSize, (Point{50, 40}));

    EXPECT_TRUE(overlay.Select(&page1));
    EXPECT_EQ(overlay.preferredSize, (Point{100, 80}));
    EXPECT_TRUE(overlay.Select(&page2));
    EXPECT_FALSE(overlay.Select(&page2));
    EXPECT_EQ(overlay.preferredSize, (Point{300, 30}));

    // Every visible child covers the content area, the selected one or not.
    overlay.ApplySize(Point{400, 200}, false);
    EXPECT_EQ(page1.size, (Point{400, 200}));
    EXPECT_EQ(page2.size, (Point{400, 200}));

    page2.Hide();
    EXPECT_TRUE(overlay.hidden);
    page2.Show();
    EXPECT_FALSE(overlay.hidden);

    // A selected child that leaves (and is destroyed) leaves no selection behind.
    {
        Part passing(Point{1, 1}, Point{1, 1});
        overlay.AddChildAndSelect(&passing, true);
        EXPECT_EQ(overlay.selected, &passing);
    }
    EXPECT_EQ(overlay.selected, nullptr);
    EXPECT_FALSE(overlay.hidden);
}

TEST(OverlayBoxTest, FloatingChildrenAreKeptInside) {
    struct Case {
        Point offset;
        Point preferred;
        Point wantSize;
        Point wantPosition;
    };
    // In an overlay of 300 x 200.
    const Case cases[] = {
        {Point{250, 0}, Point{200, 50}, Point{200, 50}, Point{100, 0}},
        {Point{20, 30}, Point{100, 50}, Point{100, 50}, Point{20, 30}},
        {Point{0, 180}, Point{400, 50}, Point{300, 50}, Point{0, 150}},
        {Point{-20, 0}, Point{100, 50}, Point{100, 50}, Point{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset.x << "," << c.offset.y);
        InterfaceBase root;
        OverlayBox overlay;
        root.AddChild(&overlay);
        Part page(Point{0, 0}, Point{300, 200});
        overlay.AddChildAndSelect(&page, true);
        Part floater(Point{10, 10}, c.preferred);
        floater.clampToParent = true;
        floater.SetStretch(0, 0);
        overlay.AddChild(&floater);
        floater.SetPosition(c.offset);
        overlay.ApplySize(Point{300, 200}, false);
        EXPECT_EQ(floater.size, c.wantSize);
        EXPECT_EQ(floater.position, c.wantPosition);
    }
}

// ---- Flowing rows ----

struct FlowFixture {
    explicit FlowFixture(int count, int64_t width = 100) : flow(1, false) {
        style.SetSpacing(10, 0);
        root.AddChild(&flow);
        flow.SetSizeStyle(&style);
        for (int i = 0; i < count; ++i) Add(width, std::string(1, static_cast<char>('a' + i)));
    }
    Part* Add(int64_t width, std::string name) {
        parts.push_back(std::make_unique<Part>(Point{width, 20}, Point{width, 20}, std::move(name)));
        Part* p = parts.back().get();
        p->SetStretch(0, 4);
        flow.AddChild(p);
        return p;
    }
    // The names of the parts per shown row, e.g. "abc|de".
    std::string Rows(int64_t width) {
        flow.ApplySize(Point{width, 200}, false);
        return Layout();
    }
    std::string Layout() {
        std::string out;
        for (OrderedMultiBox* row : flow.rows) {
            if (row->hidden) continue;
            if (!out.empty()) out += '|';
            for (Box* b : row->children) out += static_cast<Part*>(b)->hidden ? "" : static_cast<Part*>(b)->name;
        }
        return out;
    }
    SizeStyle style;
    InterfaceBase root;
    ResizableMultiBox flow;
    std::vector<std::unique_ptr<Part>> parts;
};

TEST(ResizableMultiBoxTest, PartsFlowIntoRows) {
    struct Case {
        const char* label;
        int count;
        int32_t maxPerRow;
        int64_t width;
        std::string want;
    };
    const Case cases[] = {
        {"five in 350: the fourth needs 3 x 10 + 400", 5, 0, 350, "abc|de"},
        {"five in 320", 5, 0, 320, "abc|de"},
        {"five in 319", 5, 0, 319, "ab|cd|e"},
        {"four with at most three: 2 + 2", 4, 3, 350, "ab|cd"},
        {"five with at most three", 5, 3, 1000, "abc|de"},
        {"seven with at most three", 7, 3, 1000, "abc|de|fg"},
        {"one per row", 3, 1, 1000, "a|b|c"},
        {"a single part wider than the room", 1, 0, 50, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FlowFixture f(c.count);
        f.flow.SetMaxPerRow(c.maxPerRow);
        EXPECT_EQ(f.Rows(c.width), c.want);
        EXPECT_EQ(f.flow.rows.size(), static_cast<size_t>(c.count));
    }
}

TEST(ResizableMultiBoxTest, APartThatStandsAloneAndHiddenParts) {
    FlowFixture f(4);
    f.parts[1]->SetStretch(5, 4);
    EXPECT_EQ(f.Rows(1000), "a|b|cd");
    f.parts[0]->SetStretch(5, 4);
    f.parts[1]->SetStretch(0, 4);
    EXPECT_EQ(f.Rows(1001), "a|bcd");

    // A hidden part keeps its place; showing it flows the parts again.
    FlowFixture g(5);
    g.parts[1]->Hide();
    EXPECT_EQ(g.Rows(350), "acd|e");
    EXPECT_EQ(g.parts[1]->parent, g.flow.rows[0]);
    g.parts[1]->Show();
    EXPECT_EQ(g.Rows(350), "abc|de");
    EXPECT_EQ(g.flow.visiblePartCount, 5);
}

TEST(ResizableMultiBoxTest, RemovingSortingAndRowSpacing) {
    FlowFixture f(3);
    Part stranger(Point{1, 1}, Point{1, 1});
    EXPECT_FALSE(f.flow.RemoveChild(&stranger));
    EXPECT_EQ(f.Rows(1000), "abc");
    EXPECT_TRUE(f.flow.RemoveChild(f.parts[1].get()));
    EXPECT_EQ(f.parts[1]->parent, nullptr);
    EXPECT_EQ(f.flow.parts.size(), 2u);
    EXPECT_EQ(f.Rows(1000), "ac");

    f.parts[0]->name = "z";
    f.flow.SortParts([](Box* x, Box* y) { return static_cast<Part*>(x)->name < static_cast<Part*>(y)->name; });
    EXPECT_EQ(f.Layout(), "cz");

    // A part destroyed by its owner leaves the list as well.
    f.parts.pop_back();
    EXPECT_EQ(f.flow.parts.size(), 1u);
    EXPECT_EQ(f.Rows(1001), "z");

    // The rows take the container's spacing; without a size style, none.
    EXPECT_EQ(f.flow.rowStyle.spacingX, 10);
    f.flow.ClearSizeStyle();
    EXPECT_EQ(f.flow.rowStyle.spacingX, 0);
    EXPECT_EQ(f.flow.rowStyle.spacingY, 0);
}

TEST(ResizableMultiBoxTest, EqualRowsMeasureByTheWidestPart) {
    SizeStyle style;
    style.SetSpacing(10, 0);
    InterfaceBase root;
    ResizableMultiBox flow(1, true);
    root.AddChild(&flow);
    flow.SetSizeStyle(&style);
    Part a(Point{50, 20}, Point{80, 20}, "a"), b(Point{60, 20}, Point{100, 20}, "b"), c(Point{40, 20}, Point{90, 20}, "c");
    for (Part* p : {&a, &b, &c}) {
        p->SetStretch(4, 4);
        flow.AddChild(p);
    }
    EXPECT_EQ(flow.preferredContent.x, 3 * 100 + 2 * 10);
    EXPECT_EQ(flow.minContent.x, 60);
    flow.SetMaxPerRow(2);
    EXPECT_EQ(flow.preferredContent.x, 2 * 100 + 10);
    // Two equal shares need 2 x 100 + 10; the third part would need 3 x 100 + 20.
    flow.ApplySize(Point{310, 200}, false);
    EXPECT_EQ(flow.rows[0]->children.size(), 2u);
    EXPECT_EQ(a.size.x, 150);
    EXPECT_EQ(b.size.x, 150);
}

// ---- Size groups ----

class TestGroup : public SizeGroup {
public:
    TestGroup(bool active_, int64_t length_) : active(active_), length(length_) {}
    bool IsGroupActive() override { return active; }
    int64_t GetGroupLength() override { return length; }
    bool active;
    int64_t length;
};

TEST(SizeDividerTest, OneUnitForAllMembers) {
    struct Member {
        int group;
        int64_t minWidth;
        float weight;
        bool hidden;
    };
    struct Case {
        const char* label;
        std::vector<TestGroup> groups;
        std::vector<Member> members;
        int64_t total;
        int64_t maxUnit;
        std::vector<int64_t> wantWidths;  // -1000: left alone
    };
    const Case cases[] = {
        {"weights 1 and 2 in 300", {{true, 50}, {true, 90}}, {{0, 50, 1, false}, {1, 90, 2, false}}, 300, 0, {100, 200}},
        {"a minimum of 120 raises the unit", {{true, 120}, {true, 20}}, {{0, 120, 1, false}, {1, 20, 2, false}}, 300, 0,
         {120, 240}},
        {"maxUnit 80 caps it", {{true, 50}, {true, 90}}, {{0, 50, 1, false}, {1, 90, 2, false}}, 300, 80, {80, 160}},
        {"an inactive group keeps its length", {{true, 50}, {false, 60}}, {{0, 50, 1, false}, {1, 60, 1, false}}, 300, 0,
         {240, NO_POINT_VALUE}},
        {"hidden members are skipped", {{true, 20}}, {{0, 10, 1, false}, {0, 500, 1, true}, {0, 10, 1, false}}, 300, 0,
         {150, NO_POINT_VALUE, 150}},
        {"weight 0 keeps its width and its length is fixed", {{true, 100}},
         {{0, 10, 1, false}, {0, 60, 0, false}}, 300, 0, {270, NO_POINT_VALUE}},
        {"not laid out yet", {{true, 50}}, {{0, 50, 1, false}}, 0, 0, {NO_POINT_VALUE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<TestGroup> groups = c.groups;
        std::vector<std::unique_ptr<Part>> boxes;
        SizeDivider divider;
        for (const Member& m : c.members) {
            boxes.push_back(std::make_unique<Part>(Point{m.minWidth, 10}, Point{m.minWidth, 10}));
            boxes.back()->ComputeSizes();
            if (m.hidden) boxes.back()->Hide();
        }
        divider.maxUnit = c.maxUnit;
        for (size_t i = 0; i < c.members.size(); ++i)
            divider.AddMember(&groups[static_cast<size_t>(c.members[i].group)], boxes[i].get(), c.total, c.members[i].weight);
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->fixedSize.x, c.wantWidths[i]) << "member " << i;
    }
}

// A member taken out (a widget that leaves its menu, or goes) is neither listed nor measured nor
// resized again: the others share the length without it (the address-checked build also sees
// that nothing reads the freed box).
TEST(SizeDividerTest, ARemovedMemberIsForgotten) {
    TestGroup group(true, 20);
    Part a(Point{10, 10}, Point{10, 10});
    auto b = std::make_unique<Part>(Point{10, 10}, Point{10, 10});
    a.ComputeSizes();
    b->ComputeSizes();
    SizeDivider divider;
    divider.AddMember(&group, &a, 200, 1);
    divider.AddMember(&group, b.get(), 200, 3);
    ASSERT_EQ(a.fixedSize.x, 50);
    divider.RemoveMember(b.get());
    b.reset();
    EXPECT_EQ(divider.weights.size(), 1u);
    EXPECT_EQ(divider.groups[&group].size(), 1u);
    divider.Distribute(400);
    EXPECT_EQ(a.fixedSize.x, 390);  // all but the group's own 10 unweighted pixels
}

TEST(SizeDividerTest, DistributeRecomputesOnlyOnAChange) {
    TestGroup group(true, 20);
    Part a(Point{10, 10}, Point{10, 10}), b(Point{10, 10}, Point{10, 10});
    a.ComputeSizes();
    b.ComputeSizes();
    SizeDivider divider;
    divider.AddMember(&group, &a, 200, 1);
    divider.AddMember(&group, &b, 200, 3);
    EXPECT_EQ(a.fixedSize.x, 50);
    EXPECT_EQ(b.fixedSize.x, 150);
    a.SetFixedSize(Point{7, NO_POINT_VALUE});
    divider.Distribute(200);  // nothing changed: the widths are not set again
    EXPECT_EQ(a.fixedSize.x, 7);
    divider.Distribute(400);
    EXPECT_EQ(a.fixedSize.x, 100);
    EXPECT_EQ(b.fixedSize.x, 300);
    // A member that joins with the unit and the lengths unchanged still gets its width, and the
    // others make room for it.
    Part c(Point{0, 10}, Point{0, 10});
    c.ComputeSizes();
    divider.AddMember(&group, &c, 400, 1);
    EXPECT_EQ(c.fixedSize.x, 80);
    EXPECT_EQ(a.fixedSize.x, 80);
    EXPECT_EQ(b.fixedSize.x, 240);
    group.active = false;
    divider.Distribute(100);
    EXPECT_EQ(a.fixedSize.x, 80);  // an inactive group's members are not resized
    EXPECT_EQ(divider.fixedLength, 20);  // all of the group's length
}

}  // namespace
