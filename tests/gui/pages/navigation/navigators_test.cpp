// Navigators: the side menu's tree and the top bars' drop-down entries. Sub-pages of a top-level
// entry are root rows of its drop-down tree and their sub-pages child rows; an entry whose own
// page and sub-pages are all hidden hides its button; an unavailable entry does not take the
// activation; a parent that is not a level of the bar is said once; the history buttons look
// inactive where there is nowhere to go; a page forgets a menu that has gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controls/button.h"
#include "gui/pages/navigation/navigators.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/top_bar.h"

using namespace pagetest;

namespace {

struct TopBarRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        bar = std::make_unique<TopBarNavigator>(navigation.get(), 20, &stack, true);
        stack.AddChild(bar.get());
    }
    void TearDown() override {
        stack.RemoveChild(bar.get());
        bar.reset();
        PageRig::TearDown();
    }
    std::unique_ptr<TopBarNavigator> bar;
};

TEST_F(TopBarRig, SubPagesAreRootRowsOfTheEntryTreeAndTheirSubPagesChildren) {
    MainPage* top = Page("/top", 961);
    MainPage* sub = Page("/top/sub", 962);
    MainPage* subsub = Page("/top/sub/deep", 963);
    MainPage* second = Page("/second", 964);
    bar->AddNavigablePage(top, nullptr, 0xF015, true);
    bar->AddNavigablePage(sub, top, 0, true);
    bar->AddNavigablePage(subsub, sub, 0, true);
    bar->AddNavigablePage(second, nullptr, 0, false);
    ASSERT_EQ(bar->entries.size(), 2u);
    TopBarItem* entry = bar->entries[0];
    EXPECT_EQ(entry->page, top);
    EXPECT_FALSE(entry->menu.HasNode(top));
    TreeNode* subNode = entry->menu.NodeOf(sub);
    TreeNode* deepNode = entry->menu.NodeOf(subsub);
    ASSERT_NE(subNode, nullptr);
    ASSERT_NE(deepNode, nullptr);
    EXPECT_EQ(subNode->parentNode, nullptr);
    EXPECT_EQ(deepNode->parentNode, subNode);
    EXPECT_TRUE(entry->menu.HasRow(subNode));
    // The drop-down buttons: with and without the page's title.
    EXPECT_NE(entry->button->label, nullptr);
    EXPECT_EQ(bar->entries[1]->button->label, nullptr);
    // The first entry registered became the home page and opened as it reported itself.
    EXPECT_EQ(Current(), top);
    EXPECT_TRUE(entry->button->icon->stateBits & STATE_CARET);
    // Showing a sub-page selects its row and leaves the top-level mark.
    navigation->NavigateToUrl("/top/sub/deep");
    EXPECT_EQ(entry->menu.GetSelectedRow(), deepNode);
    EXPECT_FALSE(entry->button->icon->stateBits & STATE_CARET);
}

TEST_F(TopBarRig, EntryWhosePagesAreAllHiddenHidesItsButton) {
    MainPage* home = Page("/", 971);
    MainPage* top = Page("/top", 972);
    MainPage* sub1 = Page("/top/1", 973);
    MainPage* sub2 = Page("/top/2", 974);
    bar->AddNavigablePage(home, nullptr, 0, true);
    bar->AddNavigablePage(top, nullptr, 0, true);
    bar->AddNavigablePage(sub1, top, 0, true);
    bar->AddNavigablePage(sub2, top, 0, true);
    Box* button = bar->entries[1]->button;
    // While a sub-page can be shown the button stays, to reach it.
    top->SetHiddenByModel(true);
    EXPECT_FALSE(button->hiddenByCode);
    sub1->SetHiddenByModel(true);
    EXPECT_FALSE(button->hiddenByCode);
    sub2->SetHiddenByModel(true);
    EXPECT_TRUE(button->hiddenByCode);
    sub2->SetHiddenByModel(false);
    EXPECT_FALSE(button->hiddenByCode);
    // With the entry's own page shown the button stays whatever the sub-pages do.
    top->SetHiddenByModel(false);
    sub2->SetHiddenByModel(true);
    EXPECT_FALSE(button->hiddenByCode);
}

TEST_F(TopBarRig, UnavailableEntryDoesNotTakeTheActivation) {
    MainPage* home = Page("/", 981);
    MainPage* top = Page("/top", 982);
    bar->AddNavigablePage(home, nullptr, 0, true);
    bar->AddNavigablePage(top, nullptr, 0, true);
    Open(Point{600, 300});
    TopBarItem* entry = bar->entries[1];
    window.pointerPosition = centre(entry->button);
    window.DispatchMessage(MSG_POINTER_MOVE);
    EXPECT_TRUE(entry->button->DispatchMessage(MSG_ACTIVATE, &window));
    EXPECT_EQ(Current(), top);
    window.ReleasePointerGrab();
    navigation->NavigateToUrl("/");
    top->SetHiddenByModel(true);
    top->SetHiddenByModel(false);
    top->SetHiddenByModel(true);
    EXPECT_FALSE(entry->button->DispatchMessage(MSG_ACTIVATE, &window));
    EXPECT_EQ(Current(), home);
}

TEST_F(TopBarRig, ParentThatIsNotALevelIsSaidOnce) {
    MainPage* top = Page("/top", 991);
    MainPage* stray = Page("/stray", 992);
    MainPage* orphan = Page("/orphan", 993);
    MainPage* kept = Page("/kept", 994);
    bar->AddNavigablePage(top, nullptr, 0, true);
    testing::internal::CaptureStderr();
    bar->AddPage(orphan, stray, 0, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Parent \"/stray\" of page \"/orphan\" is not a level in this navigator\n");
    EXPECT_EQ(bar->entries.size(), 1u);  // left out
    testing::internal::CaptureStderr();
    bar->AddNavigablePage(kept, stray, 0, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Parent \"/stray\" of page \"/kept\" is not a level in this navigator\n");
    ASSERT_EQ(bar->entries.size(), 2u);  // a top-level entry instead
    EXPECT_EQ(bar->entries[1]->page, kept);
}

TEST_F(TopBarRig, HistoryButtonsFollowTheHistory) {
    ASSERT_NE(bar->backButton, nullptr);
    ASSERT_NE(bar->forwardButton, nullptr);
    MainPage* a = Page("/a", 1001);
    Page("/b", 1002);
    navigation->NavigateToUrl("/a");
    EXPECT_TRUE(bar->backButton->inactive);
    EXPECT_TRUE(bar->forwardButton->inactive);
    navigation->NavigateToUrl("/b");
    EXPECT_FALSE(bar->backButton->inactive);
    EXPECT_TRUE(bar->forwardButton->inactive);
    // The back button's action and the back message go the same way.
    EXPECT_TRUE(bar->backButton->Click(&window));
    EXPECT_EQ(Current(), a);
    EXPECT_TRUE(bar->backButton->inactive);
    EXPECT_FALSE(bar->forwardButton->inactive);
    EXPECT_TRUE(navigation->DispatchMessage(47, &window));
    EXPECT_TRUE(navigation->DispatchMessage(46, &window));
    EXPECT_FALSE(navigation->DispatchMessage(46, &window));
}

TEST_F(TopBarRig, HistoryTooltipShowsOnlyWhereThereIsSomewhereToGo) {
    TextBox tip(&sources, 0, CodePoints{}, TEXT_FIXED, false, 0, 0);
    tip.Hide();
    navRoot.tooltip = &tip;
    Page("/a", 1021);
    Page("/b", 1022);
    Open(Point{600, 300});
    auto hover = [&](FlatButton* b) {
        window.pointerPosition = centre(b);
        return window.DispatchMessage(MSG_POINTER_MOVE);
    };
    navigation->NavigateToUrl("/a");
    hover(bar->backButton);
    EXPECT_TRUE(tip.hiddenByCode);  // an empty way back
    navigation->NavigateToUrl("/b");
    Paint();
    hover(bar->backButton);
    EXPECT_FALSE(tip.hiddenByCode);
    EXPECT_EQ(controltest::utf8_of(tip.codepoints), "Previous page (Alt + Left)");
    // The forward button has nowhere to go: the back button's tooltip goes.
    hover(bar->forwardButton);
    EXPECT_TRUE(tip.hiddenByCode);
    window.SetCursorBox(nullptr);
    navRoot.tooltip = nullptr;
}

TEST_F(PageRig, TopBarHoldsTwoNavigatorsAndOnlyTheFirstHasHistoryButtons) {
    TopBar top(&sources);
    top.SetHosts(navigation.get(), &stack);
    top.Configure(TopBarOptions{}, nullptr);
    ASSERT_NE(top.leftNavigator, nullptr);
    ASSERT_NE(top.rightNavigator, nullptr);
    EXPECT_NE(top.leftNavigator->backButton, nullptr);
    EXPECT_EQ(top.rightNavigator->backButton, nullptr);
    EXPECT_EQ(navigation->historyBars, (std::vector<TopBarNavigator*>{top.leftNavigator}));
}

TEST_F(PageRig, MenuTreeRowsFollowThePagesAndOpenThem) {
    MenuNavigator menu(navigation.get(), true);
    MainPage* a = Page("/a", 1011);
    MainPage* b = Page("/a/b", 1012);
    menu.AddEntry(a, nullptr);
    menu.AddEntry(b, a);
    EXPECT_EQ(menu.NodeOf(b)->parentNode, menu.NodeOf(a));
    EXPECT_EQ(Current(), a);  // home, opened as its entry became available
    EXPECT_EQ(menu.GetSelectedRow(), menu.NodeOf(a));
    b->SetHiddenByModel(true);
    EXPECT_FALSE(menu.HasRow(menu.NodeOf(b)));
    EXPECT_FALSE(menu.SetEntryVisible(b, false));  // a row still shows
    b->SetHiddenByModel(false);
    EXPECT_TRUE(menu.HasRow(menu.NodeOf(b)));
    // A picked row opens its page.
    menu.caretRow = menu.NodeOf(b);
    menu.OnRowActivated(&window);
    EXPECT_EQ(Current(), b);
    EXPECT_EQ(menu.GetSelectedRow(), menu.NodeOf(b));
}

// A frame's side menu can go before the pages it lists (the interface deletes its frame parts
// before the navigation's pages): a page that changes afterwards must not reach it.
TEST_F(PageRig, APageLeavesNoTraceOfAMenuThatWent) {
    MainPage* a = Page("/a", 1011);
    {
        MenuNavigator menu(navigation.get(), true);
        menu.AddEntry(a, nullptr);
        ASSERT_EQ(a->navigators.size(), 1u);
    }
    EXPECT_TRUE(a->navigators.empty());
    a->SetHiddenByModel(true);
    a->SetHiddenByModel(false);
}

}  // namespace
