// The title bar (text and widget row, bound to a parameter) and the top bar (its two areas in
// order for every combination of the frame options).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/controls/param_switch.h"
#include "gui/displays/boxes/text_readouts.h"
#include "gui/pages/navigation/navigators.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/title_bar.h"
#include "gui/pages/top_bar.h"
#include "gui/widgets/colour_style.h"
#include "params/p_bool.h"
#include "params/p_status.h"
#include "params/param_ids.h"

using namespace pagetest;
using namespace numtest;

namespace {

// Only the text box reacts to an empty title. The bar and its widget row stay visible, so a title
// widget can still be shown without a caption.
TEST_F(PageRig, EmptyTitleHidesTheTextAndKeepsTheWidgetRow) {
    TitleBar bar(&sources, CodePoints{}, false);
    auto widget = visible_box(&content, Point{20, 20});
    bar.AddTitleWidget(widget.get());
    root.AddChild(&bar);
    Open();
    EXPECT_TRUE(bar.text.hidden);
    EXPECT_FALSE(bar.widgetRow.hidden);
    EXPECT_FALSE(bar.hidden);
    // A hidden text stays in the tree: hiding sets a flag and does not remove the child, so the
    // inner row still lists the text before the widget row.
    EXPECT_EQ(bar.children, (std::vector<Box*>{&bar.innerRow}));
    EXPECT_EQ(bar.innerRow.children, (std::vector<Box*>{&bar.text, &bar.widgetRow}));
    EXPECT_EQ(bar.sizeStyle, &metrics.titleBar);
    // The bar is a local while the root belongs to the fixture and outlives it, so the bar is
    // taken out before it is destroyed.
    root.RemoveChild(&bar);
}

// The text's first stretch goes from 3 to 2 when a widget is added and to 0 on end alignment. The
// second is still 3 after the widget is added. The constructor's last argument picks the size
// style: true gives the page title bar's, false the plain title bar's.
TEST_F(PageRig, TitleWidgetsAndEndAlignmentSetTheStretches) {
    TitleBar bar(&sources, make_codepoints("Levels"), true);
    EXPECT_EQ(bar.sizeStyle, &metrics.pageTitleBar);
    EXPECT_EQ(bar.text.stretch[0], 3);
    EXPECT_EQ(bar.text.stretch[1], 3);
    EXPECT_EQ(bar.distribution, DISTRIBUTE_FROM_FIRST);
    EXPECT_EQ(bar.innerRow.distribution, DISTRIBUTE_EQUAL);
    auto widget = visible_box(&content, Point{20, 20});
    bar.AddTitleWidget(widget.get());
    EXPECT_EQ(bar.widgetRow.children, (std::vector<Box*>{widget.get()}));
    EXPECT_EQ(bar.text.stretch[0], 2);
    EXPECT_EQ(bar.text.stretch[1], 3);
    bar.SetEndAligned();
    EXPECT_EQ(bar.text.stretch[0], 0);
    EXPECT_EQ(bar.widgetRow.stretch[0], 0);
    EXPECT_EQ(bar.widgetRow.stretch[1], 4);
    EXPECT_EQ(bar.innerRow.distribution, DISTRIBUTE_FROM_LAST);
    // Packed from the end: the widget ends at the bar's right edge.
    root.AddChild(&bar);
    Open();
    // End alignment leaves the spare width in front of the text, so the text starts to the right
    // of the row's own left edge.
    EXPECT_GT(bar.text.outerRect.left, bar.innerRow.outerRect.left);
    EXPECT_EQ(widget->outerRect.right, bar.innerRow.childrenRect.right);
    root.RemoveChild(&bar);
}

TEST_F(PageRig, BoundTitleFollowsTheModel) {
    PSubLevel* p = PageParam(1201, "Limiter");
    TitleBar bar(&sources, p, false);
    EXPECT_EQ(controltest::utf8_of(bar.text.codepoints), "Limiter");
    EXPECT_FALSE(bar.hiddenByModel);
    p->active.store(false);
    // The test changes the parameter directly and then asks the bar to update. The update must set
    // or clear the inactive bit on both the bar and its text.
    bar.UpdateActiveState();
    EXPECT_TRUE(bar.stateBits & STATE_INACTIVE);
    EXPECT_TRUE(bar.text.stateBits & STATE_INACTIVE);
    p->active.store(true);
    bar.UpdateActiveState();
    EXPECT_FALSE(bar.stateBits & STATE_INACTIVE);
    EXPECT_FALSE(bar.text.stateBits & STATE_INACTIVE);
    p->member[0].store(false);  // hidden in the window's scope
    // Hiding takes a different path from the inactive look: the controller's refresh carries it
    // from the parameter to the bar.
    bar.controller->Refresh();
    EXPECT_TRUE(bar.hiddenByModel);
    EXPECT_TRUE(bar.wantsHidden);
    // Without a parameter a bar is never inactive.
    TitleBar plain(&sources, make_codepoints("Plain"), false);
    plain.UpdateActiveState();
    EXPECT_FALSE(plain.stateBits & STATE_INACTIVE);
}

struct TopBarCase {
    int32_t placement;
    int32_t navigators;
    int32_t frameWidgets;
};

// Runs 24 combinations: two RDS rounds, three switch placements, navigators off or on, and frame
// widgets absent or present.
TEST_F(PageRig, TopBarAreasFollowTheFrameOptions) {
    PBool* hidden = declare<PBool>(model, pool(model), PARAM_NavMenu_Hidden, false, PBool::kCheckBox,
                                   key_of("GlobNavH"), names_of("Section"), names_of("Nav"), labels("Nav|%s"), true);
    PRds* rds = nullptr;
    // The round without RDS must come first. The parameter is declared into the fixture's model,
    // which lasts through the whole test, so it would still be there in a later round.
    for (bool withRds : {false, true}) {
        // The RDS texts on air exist from the second round on.
        if (withRds) rds = declare<PRds>(model, pool(model), OUTPUT_FM_RDS_BOTH, nullptr, 1);
    for (int32_t placement : {0, 1, 2})
        for (int32_t navigators : {0, 1})
            for (int32_t frameWidgets : {0, 2}) {
                SCOPED_TRACE(testing::Message() << "placement " << placement << ", navigators " << navigators
                                                << ", frame widgets " << frameWidgets << ", RDS " << withRds);
                // A new bar for each combination keeps areas filled by one set of options from
                // affecting the next.
                TopBar top(&sources);
                top.SetHosts(navigation.get(), &stack);
                top.Configure(TopBarOptions{placement, navigators, 1, frameWidgets}, &model);
                // The expected children are built in display order. With placement 2, navigators
                // 1, frame widgets 2 and RDS, left holds the left navigator and the frame widgets;
                // right holds the RDS display, right navigator, right widgets and switch.
                std::vector<Box*> left, right;
                ParamSwitchBase* sw = top.menuSwitch;
                if (placement == 1) left.push_back(sw);
                if (navigators == 1) left.push_back(top.leftNavigator);
                if (frameWidgets != 0) left.push_back(&top.frameWidgets);
                if (withRds) right.push_back(top.rdsDisplay);
                if (navigators == 1) right.push_back(top.rightNavigator);
                // Unlike the frame widgets, the right widgets are expected under every
                // combination, even when nothing else is in that area.
                right.push_back(&top.rightWidgets);
                if (placement == 2) right.push_back(sw);
                EXPECT_EQ(top.children, (std::vector<Box*>{&top.leftArea, &top.rightArea}));
                EXPECT_EQ(top.leftArea.children, left);
                EXPECT_EQ(top.rightArea.children, right);
                // Switched off, the navigators still exist.
                ASSERT_NE(top.leftNavigator, nullptr);
                ASSERT_NE(top.rightNavigator, nullptr);
                // Comparing the two conditions checks both directions: a navigator that is
                // switched off has no parent, and one that is switched on has one.
                EXPECT_EQ(top.leftNavigator->parent == nullptr, navigators == 0);
                if (placement == 0) {
                    EXPECT_EQ(sw, nullptr);
                } else {
                    // A fatal check, because the lines below dereference the switch. A failure
                    // here ends the whole test, including the remaining combinations.
                    ASSERT_NE(sw, nullptr);
                    EXPECT_EQ(sw->BoundParam(), hidden);
                    EXPECT_TRUE(sw->iconOnly);
                    EXPECT_EQ(sw->toggle.iconA.content->codePoint, 0xF347);
                    EXPECT_EQ(sw->toggle.iconA.content->font, metrics.Font(20));
                    EXPECT_EQ(sw->toggle.iconB.content->codePoint, 0xF34B);
                }
                // The RDS display is the compact one, bound to the texts on air.
                if (withRds) {
                    ASSERT_NE(top.rdsDisplay, nullptr);
                    EXPECT_EQ(top.rdsDisplay->controller->GetParam(), rds);
                    EXPECT_EQ(top.rdsDisplay->compact, 1);
                } else {
                    EXPECT_EQ(top.rdsDisplay, nullptr);
                }
            }
    }
}

}  // namespace
