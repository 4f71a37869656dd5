// Menus of widgets: a menu of advanced widgets only shows its title and toggle while folded and
// its columns when unfolded; hiding the last advanced widget removes the toggle and folds; a
// meter-bar menu hides its title while folded; a menu linking to a page shows the hand only
// while that page can be shown; holders take fillers and groups from the interface.
#include <gtest/gtest.h>

#include <memory>

#include "gui/controls/control_rig.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/navigation/navigation.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/interface.h"
#include "params/numbers_test_support.h"
#include "params/p_structural.h"
#include "settings/model.h"

using namespace controltest;
using namespace numtest;

namespace {

// The fixture owns the one menu under test and hands the root and the columns plain pointers, so
// each test keeps its widgets alive itself and detaches a menu before building another. Checks on
// layout or visibility come after Open or Paint, while flags set directly by a call can be read at
// once.
struct WidgetMenuRig : PointerRig {
    void SetUp() override {
        PointerRig::SetUp();
        navigation = std::make_unique<Navigation>(&sources);
        caption = declare<PBool>(model, pool(model), 950, false, PBool::kCheckBox, key_of("Mn"), names_of("Menu"),
                                 names_of("Menu"), labels("Limiter|%s"), true);
    }
    void TearDown() override {
        // The root holds only a plain pointer to the menu, so the menu is detached before it is
        // destroyed. The menu in turn was given the navigation pointer, which is why navigation is
        // released after it.
        if (menu) root.RemoveChild(menu.get());
        menu.reset();
        navigation.reset();
        PointerRig::TearDown();
    }
    // A plain widget with a surface.
    std::unique_ptr<Box> Widget() {
        auto b = std::make_unique<Box>();
        b->SetColourStyle(&theme.blockBackground);
        b->SetFixedSize(Point{40, 20});
        return b;
    }
    // Assigning the new menu destroys the previous one, so a test that calls this twice must first
    // remove the old menu from the root.
    MenuBox* Make(int32_t kind, const std::string& url = "") {
        menu = std::make_unique<MenuBox>(&sources, nullptr, caption, navigation.get(), url, true, kind, nullptr);
        root.AddChild(menu.get());
        return menu.get();
    }
    // Presses the middle of the box: one spanning 10 to 50 across and 20 to 40 down is pressed at
    // (30, 30). The rectangle comes from layout, so the window must be open first. The move is
    // sent before the button goes down, and the result is that of the button-down message, not of
    // the release.
    bool PressOn(Box& b) {
        window.pointerPosition = Point{(b.outerRect.left + b.outerRect.right) / 2, (b.outerRect.top + b.outerRect.bottom) / 2};
        window.DispatchMessage(MSG_POINTER_MOVE);
        const bool handled = window.DispatchMessage(MSG_LEFT_DOWN);
        window.DispatchMessage(MSG_LEFT_UP);
        return handled;
    }

    Model model;
    PBool* caption = nullptr;
    std::unique_ptr<Navigation> navigation;
    std::unique_ptr<MenuBox> menu;
};

TEST_F(WidgetMenuRig, OnlyAdvancedWidgetsFoldTheColumnsAndShowTitleAndToggle) {
    // Exactly one of the two flags is set in each pass: either the column is advanced and its
    // widgets plain, or the reverse. Both must leave the menu with nothing but advanced content.
    for (bool advancedColumn : {false, true}) {
        SCOPED_TRACE(advancedColumn ? "advanced column" : "advanced widgets");
        MenuBox* m = Make(0);
        MenuColumn* column = m->AddColumn(advancedColumn, 0);
        auto a = Widget(), b = Widget();
        column->AddWidget(a.get(), !advancedColumn, nullptr, 1.0f);
        column->AddWidget(b.get(), !advancedColumn, nullptr, 1.0f);
        Open();
        ASSERT_NE(m->foldToggle, nullptr);
        EXPECT_TRUE(m->hasAdvanced);
        EXPECT_FALSE(m->hidden);
        EXPECT_FALSE(m->title->hidden);
        EXPECT_FALSE(m->foldToggle->hidden);
        // The toggle's shown index is 0 while folded and 1 while unfolded.
        EXPECT_EQ(m->foldToggle->shownIndex, 0);
        EXPECT_TRUE(a->effectivelyHidden);
        EXPECT_TRUE(m->columnsRow.hidden);
        EXPECT_FALSE(m->IsUnfolded());

        EXPECT_TRUE(PressOn(m->headerRow));
        Paint();
        EXPECT_TRUE(m->unfolded);
        EXPECT_TRUE(m->IsUnfolded());
        EXPECT_EQ(m->foldToggle->shownIndex, 1);
        EXPECT_FALSE(a->effectivelyHidden);
        EXPECT_FALSE(b->effectivelyHidden);
        EXPECT_FALSE(m->columnsRow.hidden);
        EXPECT_TRUE(m->spacer->hiddenByCode);

        EXPECT_TRUE(PressOn(m->headerRow));
        EXPECT_FALSE(m->unfolded);
        // No paint comes between the press and this check, so folding has to mark the widgets
        // hidden during the press itself.
        EXPECT_TRUE(a->hiddenByCode);
        // Detached here because the next pass builds a new menu, and destroyed while the widgets
        // of this pass still exist.
        root.RemoveChild(m);
        menu.reset();
    }
}

TEST_F(WidgetMenuRig, HidingTheLastAdvancedWidgetRemovesTheToggleAndFolds) {
    MenuBox* m = Make(0);
    MenuColumn* column = m->AddColumn(false, 0);
    auto plain = Widget(), advanced = Widget();
    column->AddWidget(plain.get(), false, nullptr, 1.0f);
    column->AddWidget(advanced.get(), true, nullptr, 1.0f);
    Open();
    ASSERT_FALSE(m->unfolded);
    ASSERT_FALSE(m->foldToggle->hidden);

    // The model's flag is separate from the one folding sets. By the end of the next paint the
    // menu must have noticed that no advanced widget is left to offer.
    advanced->SetHiddenByModel(true);
    Paint();
    EXPECT_FALSE(m->hasAdvanced);
    EXPECT_FALSE(m->unfolded);
    EXPECT_TRUE(m->foldToggle->hiddenByCode);
    EXPECT_FALSE(m->IsUnfolded() && m->hasAdvanced);
    EXPECT_FALSE(m->hidden);  // the plain widget still shows
    EXPECT_FALSE(plain->effectivelyHidden);
    // Without advanced items the header takes no press and shows no hand.
    EXPECT_FALSE(m->OnHeaderHover(&window));

    advanced->SetHiddenByModel(false);
    Paint();
    EXPECT_TRUE(m->hasAdvanced);
    EXPECT_FALSE(m->foldToggle->hiddenByCode);
    EXPECT_TRUE(advanced->hiddenByCode);  // folded again
}

TEST_F(WidgetMenuRig, AMeterBarMenuHidesItsTitleWhileFolded) {
    MenuBox* m = Make(1);
    EXPECT_FALSE(m->columnsVertical);
    MenuColumn* column = m->AddColumn(false, 0);
    EXPECT_EQ(column->axis, 0);
    auto w = Widget();
    column->AddWidget(w.get(), true, nullptr, 1.0f);
    Open();
    EXPECT_EQ(m->spacer, nullptr);
    EXPECT_TRUE(m->title->hiddenByCode);
    // This state bit of the header row goes with the title: set while the title is hidden, clear
    // once the menu is unfolded.
    EXPECT_NE(m->headerRow.stateBits & 8u, 0u);
    m->SetUnfolded(true);
    Paint();
    EXPECT_FALSE(m->title->hiddenByCode);
    EXPECT_EQ(m->headerRow.stateBits & 8u, 0u);
    EXPECT_EQ(m->foldToggle->stateBits & 8u, 0u);
    m->SetUnfolded(false);
    Paint();
    // A further layout pass must not bring the title back after refolding.
    m->LayoutChildren();
    EXPECT_TRUE(m->title->hiddenByCode);
    EXPECT_NE(m->headerRow.stateBits & 8u, 0u);
}

TEST_F(WidgetMenuRig, ALinkShowsTheHandOnlyWhileItsPageCanBeShown) {
    MenuBox* m = Make(0, "/processing/bass");
    MenuColumn* column = m->AddColumn(false, 0);
    auto w = Widget();
    column->AddWidget(w.get(), false, nullptr, 1.0f);
    Open();
    // The menu reports the hand shape, 2, even though its page does not exist yet; it is the hover
    // check that holds it back.
    EXPECT_EQ(m->GetCursorShape(), 2);
    EXPECT_FALSE(m->OnLinkHover(&window));
    // Cleared so that the counts below cover only the moves sent from here on.
    window.cursors.clear();
    // Centred across and two units above the bottom edge, so with a bottom of 120 the pointer is
    // at 118, inside the menu.
    window.pointerPosition = Point{(m->outerRect.left + m->outerRect.right) / 2, m->outerRect.bottom - 2};
    window.DispatchMessage(MSG_POINTER_MOVE);
    EXPECT_EQ(std::count(window.cursors.begin(), window.cursors.end(), 2), 0);

    // The page arrives, with something to show.
    PSubLevel* pageParam = declare<PSubLevel>(model, pool(model), 951, 1, "Bass", names_of("Pages"), labels("Bass"));
    MainPage* page = navigation->CreateMainPage(pageParam, "/processing/bass");
    auto content = Widget();
    page->AddPanel(content.get());
    ASSERT_TRUE(navigation->IsUrlAvailable("/processing/bass"));
    window.DispatchMessage(MSG_POINTER_MOVE);
    // The pointer has not moved; only the page's availability changed, and the total goes from 0
    // to 1.
    EXPECT_EQ(std::count(window.cursors.begin(), window.cursors.end(), 2), 1);
    // A press on a plain widget inside the menu also follows the menu's link.
    EXPECT_TRUE(PressOn(*w));
    EXPECT_EQ(navigation->CurrentNavigablePage(), page);
    navigation.reset();  // the page goes before its content box
}

TEST_F(WidgetMenuRig, AMenuWithoutAdvancedItemsHidesWithItsColumns) {
    MenuBox* m = Make(0);
    EXPECT_TRUE(m->WantsHidden());  // no columns
    MenuColumn* column = m->AddColumn(false, 0);
    auto w = Widget();
    column->AddWidget(w.get(), false, nullptr, 1.0f);
    Open();
    EXPECT_FALSE(m->hidden);
    // With no advanced items there is nothing to fold, so a visible menu counts as unfolded and no
    // toggle is ever created. Once its only widget is hidden, the menu hides and no longer counts
    // as unfolded.
    EXPECT_TRUE(m->IsUnfolded());
    EXPECT_EQ(m->foldToggle, nullptr);
    w->SetHiddenByModel(true);
    Paint();
    EXPECT_TRUE(m->hidden);
    EXPECT_FALSE(m->IsUnfolded());
}

TEST_F(WidgetMenuRig, StretchThreeWidgetsUnderAHeaderStyleFixTheColumnsWidth) {
    MenuBox* m = Make(0);
    MenuColumn* column = m->AddColumn(false, 0);
    // The header label exists from the start as the column's first child, and acts as a filler
    // until a widget brings a parameter for it.
    EXPECT_EQ(column->children.front(), &column->headerLabel);
    EXPECT_TRUE(column->headerLabel.filler);
    auto w = Widget();
    w->SetStretch(3, 0);
    column->AddWidget(w.get(), false, caption, 1.0f);
    // The widget's horizontal stretch of 3 ends up on the header label, while the column's own
    // becomes 0.
    EXPECT_EQ(column->stretch[0], 0);
    EXPECT_EQ(column->headerLabel.stretch[0], 3);
    EXPECT_NE(column->headerLabel.paramControl, nullptr);  // the header shows the widget's parameter
}

}  // namespace
