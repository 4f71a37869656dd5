// The box tree: attaching and removing children, state bits and colours, visibility and the
// effective visibility that a bound parameter follows, and what a box leaves behind when it
// is destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "gui/pages/interface_base.h"
#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/size_style.h"
#include "params/param_control.h"

namespace {

// Counts the content recolourings (one per real state change).
class CountingBox : public Box {
public:
    void UpdateContentColour(bool) override { ++contentColours; }
    int contentColours = 0;
};

// A style that paints nothing: boxes using it show only their children.
struct Clear {
    Clear() {
        style.SetBackgroundAlpha(0.0f);
        style.SetBorderAlpha(0.0f);
    }
    ColourStyle style;
};

TEST(BoxTreeTest, SurfaceAndEmptinessDecideHidden) {
    // Styles outlive the boxes that use them (the window destroys its styles last).
    Clear clear;
    ColourStyle bordered;
    SizeStyle border;
    InterfaceBase root;
    Box bare, framed, plain;
    Box filler1, filler2, filler3;
    for (Box* b : {&bare, &framed, &plain}) root.AddChild(b);
    bare.SetColourStyle(&clear.style);
    bare.AddChild(&filler1);
    filler1.MarkAsFiller();
    EXPECT_TRUE(bare.hidden);  // no surface and only a filler

    // The same with a visible border stays shown.
    bordered.SetBackgroundAlpha(0.0f);
    bordered.SetBorderAlpha(200.0f / 255.0f);
    border.SetBorder(1, 1, 1, 1);
    framed.SetSizeStyle(&border);
    framed.SetColourStyle(&bordered);
    framed.AddChild(&filler2);
    filler2.MarkAsFiller();
    EXPECT_FALSE(framed.hidden);

    // Without any colour style a box paints its inherited background: shown.
    plain.AddChild(&filler3);
    filler3.MarkAsFiller();
    EXPECT_FALSE(plain.hidden);
}

TEST(BoxTreeTest, HidingTheLastContentChildHidesASurfacelessParent) {
    InterfaceBase root;
    Clear clear;
    Box column, content, filler;
    root.AddChild(&column);
    column.SetColourStyle(&clear.style);
    column.AddChild(&content);
    column.AddChild(&filler);
    filler.MarkAsFiller();
    ASSERT_FALSE(column.hidden);
    EXPECT_EQ(column.visibleChildCount, 2);
    EXPECT_EQ(column.visibleFillerCount, 1);

    content.SetHiddenByModel(true);
    EXPECT_TRUE(content.hidden);
    EXPECT_TRUE(column.hidden);
    EXPECT_TRUE(column.effectivelyHidden);
    EXPECT_TRUE(filler.effectivelyHidden);
    EXPECT_EQ(root.visibleChildCount, 0);

    content.SetHiddenByModel(false);
    EXPECT_FALSE(column.hidden);
    EXPECT_FALSE(content.effectivelyHidden);
    EXPECT_EQ(root.visibleChildCount, 1);

    // The same through the code's own flag.
    content.Hide();
    EXPECT_TRUE(column.hidden);
    EXPECT_TRUE(content.SetVisible(true));
    EXPECT_FALSE(column.hidden);
}

TEST(BoxTreeTest, RepeatedShowHideAndStateBitsChangeNothing) {
    InterfaceBase root;
    CountingBox box;
    root.AddChild(&box);
    root.layoutLevel = 0;
    box.Show();  // already shown
    EXPECT_EQ(root.layoutLevel, 0);
    EXPECT_FALSE(box.SetVisible(true));
    box.Hide();
    EXPECT_EQ(root.layoutLevel, 2);
    root.layoutLevel = 0;
    box.Hide();  // already hidden
    EXPECT_EQ(root.layoutLevel, 0);
    EXPECT_TRUE(box.SetVisible(false));  // hiding a hidden box reports true

    box.contentColours = 0;
    box.SetStateBits(STATE_HOVER, true);
    box.SetStateBits(STATE_HOVER, true);
    EXPECT_EQ(box.contentColours, 1);
    box.SetStateBits(STATE_HOVER, false);
    EXPECT_EQ(box.contentColours, 2);
    EXPECT_EQ(box.stateBits, 0u);
}

TEST(BoxTreeTest, ColoursInheritAndFollowState) {
    InterfaceBase root;
    ColourStyle page;
    page.SetBackgroundColour(0xFF102030);
    ColourStyle glass;
    glass.SetBackgroundColour(0xFFFFFFFF);
    glass.SetBackgroundColour(0xFFFF0000, STATE_PRESSED);
    glass.SetBackgroundAlpha(0.5f);
    Box panel, inner, pane;
    root.AddChild(&panel);
    panel.SetColourStyle(&page);
    panel.AddChild(&inner);
    panel.AddChild(&pane);
    pane.SetColourStyle(&glass);
    // No style: the nearest painted ancestor's colour, opaque.
    EXPECT_EQ(inner.backgroundColour, 0xFF102030u);
    // A translucent style composites over the inherited colour and carries its own alpha.
    EXPECT_EQ(pane.backgroundColour, (blend_over(0xFF102030, 0xFFFFFFFF) & 0xFFFFFFu) | (127u << 24));
    pane.SetStateBits(STATE_PRESSED, true);
    EXPECT_EQ(pane.backgroundColour, (blend_over(0xFF102030, 0xFFFF0000) & 0xFFFFFFu) | (127u << 24));
    // A style change reaches every box that uses it, and their children.
    page.SetBackgroundColour(0xFF405060);
    EXPECT_EQ(inner.backgroundColour, 0xFF405060u);
    EXPECT_EQ(pane.GetInheritedBackground(), pane.backgroundColour);
    EXPECT_EQ(inner.GetInheritedBackground(), 0xFF405060u);
}

TEST(BoxTreeTest, RemoveAndMoveChildren) {
    InterfaceBase root;
    Box a, b, c, stranger;
    root.AddChild(&a);
    root.AddChild(&b);
    EXPECT_FALSE(root.RemoveChild(&stranger));
    EXPECT_EQ(root.children, (std::vector<Box*>{&a, &b}));

    root.layoutLevel = 0;
    Box::MoveTo(&b, &root, nullptr);  // already last: nothing
    EXPECT_EQ(root.children, (std::vector<Box*>{&a, &b}));
    EXPECT_EQ(root.layoutLevel, 0);
    const std::vector<Box*> order{&a, &b};
    Box::MoveTo(&a, &root, &order);  // b follows a in the order too: left where it is
    EXPECT_EQ(root.children, (std::vector<Box*>{&a, &b}));
    Box::MoveTo(&a, &root, nullptr);
    EXPECT_EQ(root.children, (std::vector<Box*>{&b, &a}));

    b.AddChild(&c);
    Box::MoveTo(&c, &root, nullptr);  // another parent: to the end of the new one's children
    EXPECT_EQ(root.children, (std::vector<Box*>{&b, &a, &c}));
    EXPECT_TRUE(b.children.empty());
    EXPECT_EQ(c.parent, &root);

    root.RemoveAllChildren();
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_TRUE(a.effectivelyHidden);
}

TEST(BoxTreeTest, TheParameterLinkFollowsEffectiveVisibility) {
    InterfaceBase root;
    Box group, widget;
    auto* link = new ParamControlBase(nullptr, &widget);  // the widget deletes it
    EXPECT_EQ(widget.paramControl, link);
    group.AddChild(&widget);
    EXPECT_TRUE(widget.effectivelyHidden);  // a tree that is not attached to a shown root
    EXPECT_FALSE(link->widget_shown);
    root.AddChild(&group);
    EXPECT_FALSE(widget.effectivelyHidden);
    EXPECT_TRUE(link->widget_shown);
    group.Hide();
    EXPECT_FALSE(link->widget_shown);
    group.Show();
    EXPECT_TRUE(link->widget_shown);
    root.RemoveChild(&group);
    EXPECT_FALSE(link->widget_shown);
}

TEST(BoxTreeTest, ADestroyedBoxLeavesItsParentAndChildren) {
    InterfaceBase root;
    Box first, last, grandchild;
    auto middle = std::make_unique<Box>();
    root.AddChild(&first);
    root.AddChild(middle.get());
    root.AddChild(&last);
    middle->AddChild(&grandchild);
    ASSERT_FALSE(grandchild.effectivelyHidden);
    middle.reset();
    EXPECT_EQ(root.children, (std::vector<Box*>{&first, &last}));
    EXPECT_EQ(grandchild.parent, nullptr);
    EXPECT_TRUE(grandchild.effectivelyHidden);
    // Leaving a style's listeners too.
    SizeStyle size;
    ColourStyle colour;
    {
        Box styled;
        styled.SetSizeStyle(&size);
        styled.SetColourStyle(&colour);
        EXPECT_EQ(size.listeners.size(), 1u);
    }
    EXPECT_TRUE(size.listeners.empty());
    EXPECT_TRUE(colour.listeners.empty());
}

}  // namespace
