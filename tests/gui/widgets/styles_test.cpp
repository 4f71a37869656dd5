// Size and colour styles: what each setter tells the boxes that use the style, and how a
// colour is resolved for a box's state bits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/pages/interface_base.h"
#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/size_style.h"

namespace {

// Records the notifications a size style sends.
class ListeningBox : public Box {
public:
    bool UpdatePreferredSize() override {
        log.push_back("preferred");
        return false;
    }
    bool InvalidateLayout(bool recheck) override {
        log.push_back(recheck ? "invalidate(true)" : "invalidate(false)");
        return false;
    }
    bool OnSpacingChanged() override {
        log.push_back("spacing");
        return false;
    }
    void OnExtentChanged() override { log.push_back("extent"); }
    std::vector<std::string> log;
};

TEST(SizeStyleTest, SettersNotifyOnlyOnAChange) {
    SizeStyle style;
    ListeningBox a, b;
    a.SetSizeStyle(&style);
    b.SetSizeStyle(&style);
    a.log.clear();
    b.log.clear();

    style.SetMinSize(0, 0);  // the current values: the group becomes part of the style, nobody hears
    EXPECT_TRUE(style.minSizeSet);
    EXPECT_TRUE(a.log.empty());

    struct Step {
        std::function<void()> change;
        std::vector<std::string> heard;
    } steps[] = {
        {[&] { style.SetBorder(1, 1, 1, 1); }, {"invalidate(true)"}},   // a border comes into being
        {[&] { style.SetBorder(2, 2, 2, 2); }, {"invalidate(false)"}},  // it only grows
        {[&] { style.SetBorder(2, 2, 2, 2); }, {}},
        {[&] { style.SetBorder(0, 0, 0, 0); }, {"invalidate(true)"}},   // it goes away
        {[&] { style.SetPadding(1, 2, 3, 4); }, {"invalidate(false)"}},
        {[&] { style.SetMinSize(10, 5); }, {"preferred"}},
        {[&] { style.SetSpacing(3, 3); }, {"spacing"}},
        {[&] { style.SetExtent(7); }, {"extent"}},
        {[&] { style.SetExtent(7); }, {}},
    };
    for (const Step& s : steps) {
        a.log.clear();
        b.log.clear();
        s.change();
        EXPECT_EQ(a.log, s.heard);
        EXPECT_EQ(b.log, s.heard);  // every listener, in joining order
    }

    // Offsets make the box relayout.
    a.layoutLevel = 0;
    style.SetOffsets(-1000, -1000);  // the default values: nothing
    EXPECT_EQ(a.layoutLevel, 0);
    style.SetOffsets(40, -1000);
    EXPECT_EQ(a.layoutLevel, 2);

    // A box that leaves hears nothing more.
    style.RemoveListener(&b);
    b.log.clear();
    style.SetExtent(9);
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(style.listeners, std::vector<Box*>{&a});
}

TEST(SizeStyleTest, ApplyCopiesSetGroupsInOrder) {
    SizeStyle target;
    ListeningBox box;
    box.SetSizeStyle(&target);
    box.log.clear();
    SizeStyle empty;
    target.Apply(empty);  // no group set: nothing changes
    EXPECT_TRUE(box.log.empty());
    EXPECT_FALSE(target.paddingSet);

    SizeStyle b, c;
    b.SetSpacing(4, 4);
    b.SetExtent(3);
    b.SetBorder(1, 1, 1, 1);
    c.SetMinSize(20, 10);
    c.SetExtent(5);
    target.Apply(b).Apply(c);
    // b: extent, border, spacing (its order); then c: extent, minimum size.
    EXPECT_EQ(box.log, (std::vector<std::string>{"extent", "invalidate(true)", "spacing", "extent", "preferred"}));
    EXPECT_EQ(target.extent, 5);
    EXPECT_EQ(target.minWidth, 20);
    EXPECT_EQ(target.borderTop, 1);
    EXPECT_FALSE(target.paddingSet);
}

TEST(ColourStyleTest, ResolveStateColours) {
    constexpr uint32_t X = 0xFF0000AA, Y = 0xFF00AA00, Z = 0xFFAA0000, W = 0xFF777777, base = 0xFF101010;
    ColourList list;
    list.baseColour = base;
    // Inserted out of order: the list keeps descending masks.
    add_state_colour(list, STATE_CARET, W, false);
    add_state_colour(list, STATE_PRESSED | STATE_INACTIVE, X, false);
    add_state_colour(list, STATE_CARET | STATE_INACTIVE, Z, false);
    add_state_colour(list, STATE_PRESSED, Y, false);
    std::vector<uint64_t> masks;
    for (const ColourOverride* o = list.overrides; o; o = o->next) masks.push_back(o->mask);
    EXPECT_EQ(masks, (std::vector<uint64_t>{10, 8, 6, 4}));

    struct Case {
        uint64_t state;
        uint32_t colour;
    } cases[] = {
        {0, base},
        {STATE_HOVER, base},                              // no override matches
        {STATE_CARET | STATE_INACTIVE, Z},                // mask 6 before 4
        {STATE_PRESSED | STATE_CARET | STATE_INACTIVE, W},  // X takes 10, then W the caret bit
        {STATE_PRESSED | STATE_HOVER, Y},
        {STATE_INACTIVE, base},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_state_colour(list, c.state), c.colour) << c.state;

    // A blended override composites over what was resolved before it.
    constexpr uint32_t accent = 0xFF3080F0;
    ColourList pressed;
    add_state_colour(pressed, STATE_PRESSED, accent, false);
    add_state_colour(pressed, STATE_INACTIVE, 0x99000000, true);
    EXPECT_EQ(resolve_state_colour(pressed, STATE_PRESSED | STATE_INACTIVE), blend_over(accent, 0x99000000));
}

TEST(ColourStyleTest, AddStateColourReplacesAndRefusesMaskZero) {
    ColourList list;
    EXPECT_TRUE(add_state_colour(list, STATE_HOVER, 0xFF111111, false));
    EXPECT_FALSE(add_state_colour(list, STATE_HOVER, 0xFF111111, false));
    EXPECT_TRUE(add_state_colour(list, STATE_HOVER, 0xFF222222, false));
    EXPECT_TRUE(add_state_colour(list, STATE_HOVER, 0xFF222222, true));  // the blend flag counts
    ASSERT_NE(list.overrides, nullptr);
    EXPECT_EQ(list.overrides->next, nullptr);  // still one override
    EXPECT_EQ(list.overrides->overrideColour, 0xFF222222u);
    // An override that no state bit consumes would make resolution loop for ever: refused.
    EXPECT_FALSE(add_state_colour(list, 0, 0xFF333333, false));
    EXPECT_EQ(list.overrides->next, nullptr);
    EXPECT_EQ(resolve_state_colour(list, STATE_PRESSED), 0u);

    // Merge takes a non-zero base colour and every override.
    ColourList other;
    other.baseColour = 0xFF010203;
    add_state_colour(other, STATE_PRESSED, 0xFF445566, false);
    EXPECT_TRUE(list.Merge(other));
    EXPECT_FALSE(list.Merge(other));
    EXPECT_EQ(list.baseColour, 0xFF010203u);
    EXPECT_EQ(resolve_state_colour(list, STATE_PRESSED), 0xFF445566u);
    ColourList zeroBase;
    EXPECT_FALSE(list.Merge(zeroBase));  // base 0 means not set
    EXPECT_EQ(list.baseColour, 0xFF010203u);
}

TEST(ColourStyleTest, AlphasAndApply) {
    ColourStyle style;
    struct Case {
        float fraction;
        uint8_t alpha;
    } cases[] = {{0.5f, 127}, {2.0f, 255}, {-1.0f, 0}, {1.0f, 255}, {0.0f, 0}};
    for (const Case& c : cases) {
        style.SetBackgroundAlpha(c.fraction);
        EXPECT_EQ(style.backgroundAlpha, c.alpha) << c.fraction;
    }

    ColourStyle target;
    ColourStyle opaque;  // alphas 255: not set
    target.SetBorderAlpha(0.5f);
    target.Apply(opaque);
    EXPECT_EQ(target.borderAlpha, 127);
    ColourStyle clear;
    clear.SetBackgroundAlpha(0.0f);
    target.Apply(clear);
    EXPECT_EQ(target.backgroundAlpha, 0);
    EXPECT_EQ(target.borderAlpha, 127);
}

TEST(ColourStyleTest, AlphaFromZeroRechecksVisibility) {
    // A box whose style paints nothing and which has no content hides itself; when the style
    // gains a background the box shows again.
    InterfaceBase root;
    ColourStyle style;
    style.SetBackgroundColour(0xFF204060);
    style.SetBackgroundAlpha(0.0f);
    Box box;
    root.AddChild(&box);
    box.SetColourStyle(&style);
    EXPECT_TRUE(box.hidden);
    style.SetBackgroundAlpha(0.5f);
    EXPECT_FALSE(box.hidden);
    EXPECT_EQ(box.backgroundColour >> 24, 127u);
    style.SetBackgroundAlpha(0.0f);
    EXPECT_TRUE(box.hidden);
}

}  // namespace
