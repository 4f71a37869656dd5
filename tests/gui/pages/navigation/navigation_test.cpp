// The page area's history and registry, through the navigation alone: revisits drop the entries
// up to the earlier visit, a new page after steps back cuts the forward entries, back stops at
// the first entry and passes over pages that became hidden, the later "/" is home, a request by
// parameter waits for its page, showing the current page again changes nothing, and an unknown
// URL is said once and keeps the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/pages/navigation/page_rig.h"
#include "params/param_ids.h"

using namespace pagetest;

namespace {

struct HistoryRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        a = Page("/a", 901);
        b = Page("/b", 902);
        c = Page("/c", 903);
        d = Page("/d", 904);
        Open(Point{400, 300});
    }
    MainPage *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(HistoryRig, RevisitDropsEntriesUpToTheEarlierVisit) {
    for (const char* u : {"/a", "/b", "/c"}) navigation->NavigateToUrl(u);
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{a, b, c}));
    navigation->NavigateToUrl("/b");
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{c, b}));
    EXPECT_EQ(navigation->historyIndex, 1);
    EXPECT_EQ(Current(), b);
    EXPECT_TRUE(navigation->GoBack());
    EXPECT_EQ(Current(), c);
    EXPECT_EQ(navigation->historyIndex, 0);
    // Every shown page asked for the menu panel.
    EXPECT_EQ(navRoot.menuShows, 5);
}

TEST_F(HistoryRig, NewPageAfterStepsBackCutsTheForwardEntries) {
    for (const char* u : {"/a", "/b", "/c"}) navigation->NavigateToUrl(u);
    ASSERT_TRUE(navigation->GoBack());
    ASSERT_TRUE(navigation->GoBack());
    EXPECT_EQ(Current(), a);
    // Forward goes where it came from; then back again to the start.
    EXPECT_TRUE(navigation->GoForward());
    EXPECT_EQ(Current(), b);
    ASSERT_TRUE(navigation->GoBack());
    navigation->NavigateToUrl("/d");
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{a, d}));
    EXPECT_EQ(navigation->historyIndex, 1);
    EXPECT_FALSE(navigation->GoForward());
}

TEST_F(HistoryRig, BackStopsAtTheStartAndPassesOverHiddenPages) {
    EXPECT_FALSE(navigation->GoBack());  // empty history
    for (const char* u : {"/a", "/b", "/c"}) navigation->NavigateToUrl(u);
    // B loses its content: it leaves the history at once.
    b->SetHiddenByModel(true);
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{a, c}));
    EXPECT_TRUE(navigation->GoBack());
    EXPECT_EQ(Current(), a);
    EXPECT_FALSE(navigation->GoBack());
    EXPECT_EQ(Current(), a);
    // The same when the page is found hidden only while stepping: the entry is dropped then.
    navigation->NavigateToUrl("/c");
    navigation->NavigateToUrl("/d");
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{a, c, d}));
    c->wantsHidden = true;  // hidden without telling the history
    EXPECT_TRUE(navigation->GoBack());
    EXPECT_EQ(Current(), a);
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{a, d}));
    EXPECT_EQ(navigation->historyIndex, 0);
}

TEST_F(PageRig, LaterHomeUrlWinsAndTheFirstPageIsHomeUntilThen) {
    MainPage* first = Page("/x", 911);
    EXPECT_EQ(navigation->homePage, first);
    MainPage* home1 = Page("/", 912);
    MainPage* home2 = Page("/", 913);
    EXPECT_EQ(navigation->homePage, home2);
    navigation->NavigateToUrl("/");
    EXPECT_EQ(Current(), home2);
    // Both stay owned.
    EXPECT_EQ(navigation->pages.size(), 3u);
    (void)home1;
}

TEST_F(PageRig, RequestByParameterOpensThePageWhenItRegisters) {
    Page("/a", 921);
    EXPECT_FALSE(navigation->NavigateToParam(922));
    EXPECT_EQ(navigation->requestedId, 922);
    EXPECT_EQ(Current(), nullptr);
    // Registration opens it: a page with content from its first moment.
    auto* param = PageParam(922, "Late");
    auto* late = new MainPage(param, navigation.get());
    Fill(late);
    late->url = "/late";
    navigation->RegisterPage(late);
    EXPECT_EQ(Current(), late);
    EXPECT_EQ(navigation->requestedPage, late);
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{late}));
}

TEST_F(HistoryRig, ShowingTheCurrentPageAgainSucceedsWithoutChange) {
    navigation->NavigateToUrl("/a");
    navigation->NavigateToUrl("/b");
    const int menus = navRoot.menuShows;
    EXPECT_TRUE(navigation->ShowPage(b));
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{a, b}));
    EXPECT_EQ(navRoot.menuShows, menus);
}

TEST_F(HistoryRig, UnknownUrlIsSaidAndKeepsThePage) {
    navigation->NavigateToUrl("/a");
    testing::internal::CaptureStderr();
    navigation->NavigateToUrl("/nowhere");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "URL \"/nowhere\" should exist\n");
    EXPECT_EQ(Current(), a);
    EXPECT_EQ(History(), (std::vector<NavigablePage*>{a}));
    EXPECT_TRUE(navigation->IsUrlAvailable("/b"));
    EXPECT_FALSE(navigation->IsUrlAvailable("/nowhere"));
}

// The current page losing its content: back when there is somewhere to go, else home.
TEST_F(HistoryRig, CurrentPageThatBecomesHiddenFallsBackThenHome) {
    navigation->NavigateToUrl("/b");
    navigation->NavigateToUrl("/c");
    c->SetHiddenByModel(true);
    EXPECT_EQ(Current(), b);
    b->SetHiddenByModel(true);
    EXPECT_EQ(Current(), a);  // the home page: the first registered
}

// Nowhere back and no home to show: the account page when the model has one, else the first
// registered page that shows.
TEST_F(PageRig, WithoutBackOrHomeTheAccountPageThenTheFirstShowablePageOpens) {
    navigation->model = &model;
    MainPage* home = Page("/home", 1201);
    MainPage* spare = Page("/spare", 1202);
    MainPage* account = Page("/account", ID_OPEN_ACCOUNT);
    MainPage* other = Page("/other", 1203);
    navigation->NavigateToUrl("/other");
    home->SetHiddenByModel(true);
    other->SetHiddenByModel(true);
    EXPECT_EQ(Current(), account);
    EXPECT_EQ(navigation->requestedId, ID_OPEN_ACCOUNT);
    EXPECT_EQ(navigation->requestedPage, account);
    // The account page goes too: the first page that shows, in registration order.
    account->SetHiddenByModel(true);
    EXPECT_EQ(Current(), spare) << (Current() ? Current()->url : std::string("none"));
}

}  // namespace
