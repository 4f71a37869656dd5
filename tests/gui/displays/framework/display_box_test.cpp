/*
 * Checks how a content box drives a buffered display under a root. Layout gives the display its
 * size, at which point it borrows a pool buffer; updating the value polls for new data and raises
 * damage; hiding returns the buffer. A test adds the box to the root, calls Lay, acts on the box
 * or the parameter, then reads damage levels and counters.
 */
#include "gui/displays/framework/display_box.h"

#include <gtest/gtest.h>

#include <atomic>

#include "gui/widgets/containers.h"

namespace {

struct FakeModel {};
// The fields of a display parameter that the box reads.
struct FakeParam {
    FakeModel* GetModel() const { return nullptr; }
    std::atomic<bool> active{true};
    std::atomic<bool> tracksBypass{false};
    std::atomic<bool> bypassed{false};
};

class Display : public GUI_KZ_BufferedContent<FakeParam> {
public:
    Display(Theme* t, FakeParam* p, PixelBufferPool* own) : GUI_KZ_BufferedContent<FakeParam>(t, p) { pool = own; }
    void Render() override { ++renders; }
    // The base call runs for its effect on the render state; its result is dropped so that newData
    // alone decides what the box is told.
    bool PollData() override {
        ++polls;
        GUI_KZ_BufferedContent<FakeParam>::PollData();
        return newData;
    }
    bool newData = true;
    int renders = 0;
    int polls = 0;
};

// A root that counts as shown without a parent.
class Root : public OverlayBox {
public:
    Root() { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

struct DisplayBoxTest : ::testing::Test {
    // Sizes the root to 40 x 20, then makes a second pass over the allocated size if layoutLevel
    // is still nonzero. Damage is cleared last, so later expectations see only what the test
    // itself raises.
    void Lay() {
        root.ApplySize(Point{40, 20}, false);
        if (root.layoutLevel != 0) root.ApplySize(root.allocatedSize, true);
        root.damageLevel = DAMAGE_NONE;
        box.damageLevel = DAMAGE_NONE;
    }
    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources{&metrics, &theme};
    PixelBufferPool pool;
    FakeParam param;
    Display display{&theme, &param, &pool};
    Root root;
    KZ_ContentBox<FakeParam, Display> box{sources, &display};
};

}  // namespace

TEST_F(DisplayBoxTest, LayoutSizesTheContentAndPollsDamageOnlyWhenReady) {
    EXPECT_EQ(box.GetMinContentSize().x, 0);
    EXPECT_EQ(box.GetPreferredContentSize().y, 0);
    root.AddChild(&box);
    Lay();
    ASSERT_GT(display.GetSize().x, 0);
    EXPECT_EQ(display.GetSize().x, box.contentSize.x);
    EXPECT_EQ(display.GetSize().y, box.contentSize.y);
    EXPECT_GE(display.poolIndex, 0);

    box.UpdateValue();
    EXPECT_EQ(box.damageLevel, DAMAGE_CONTENT);
    box.damageLevel = DAMAGE_NONE;
    display.newData = false;
    box.UpdateValue();
    EXPECT_EQ(box.damageLevel, DAMAGE_NONE);
    // New data while not ready damages nothing.
    display.newData = true;
    display.SetParamActive(false);
    box.UpdateValue();
    // All three updates polled, including the one while not ready: readiness holds back the
    // damage, not the poll.
    EXPECT_EQ(display.polls, 3);
    EXPECT_EQ(box.damageLevel, DAMAGE_NONE);
    root.RemoveChild(&box);
}

TEST_F(DisplayBoxTest, ActiveStateFollowsTheParameterAndBypass) {
    root.AddChild(&box);
    Lay();
    box.UpdateActiveState();  // unchanged: nothing happens
    EXPECT_EQ(box.damageLevel, DAMAGE_NONE);
    EXPECT_EQ(box.stateBits & 2, 0u);

    param.bypassed = true;  // a parameter that does not follow bypass ignores it
    EXPECT_TRUE(box.IsParamActive());
    param.tracksBypass = true;
    EXPECT_FALSE(box.IsParamActive());
    box.UpdateActiveState();
    EXPECT_EQ(box.damageLevel, DAMAGE_FULL);
    EXPECT_EQ(box.stateBits & 2, 2u);
    EXPECT_FALSE(display.IsActive());

    // The cause of inactivity moves from bypass to the parameter's own flag, but the combined
    // state stays false, so no damage is due.
    param.bypassed = false;
    param.active = false;
    box.damageLevel = DAMAGE_NONE;
    box.UpdateActiveState();  // still inactive
    EXPECT_EQ(box.damageLevel, DAMAGE_NONE);
    param.active = true;
    box.UpdateActiveState();
    EXPECT_EQ(box.stateBits & 2, 0u);
    EXPECT_TRUE(display.IsActive());
    root.RemoveChild(&box);
}

TEST_F(DisplayBoxTest, HidingGivesTheBufferBackAndShowingTakesItAgain) {
    root.AddChild(&box);
    Lay();
    ASSERT_GE(display.poolIndex, 0);
    const uint64_t allocations = pool.Allocations();
    box.SetVisible(false);
    EXPECT_TRUE(box.effectivelyHidden);
    EXPECT_EQ(display.poolIndex, -1);
    box.SetVisible(true);
    EXPECT_FALSE(box.effectivelyHidden);
    EXPECT_GE(display.poolIndex, 0);
    box.UpdateEffectivelyHidden();  // unchanged visibility: the content ignores the repeat
    // One entry and an unchanged allocation count show that showing reused the buffer which hiding
    // released.
    EXPECT_EQ(pool.EntryCount(), 1u);
    EXPECT_EQ(pool.Allocations(), allocations);
    root.RemoveChild(&box);
}
