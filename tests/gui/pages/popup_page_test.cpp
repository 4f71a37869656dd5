// Popup and modal pages: Escape, self-closing, their title bars, nested popups and the buttons
// that open a modal page.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/controls/button.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/title_bar.h"

using namespace pagetest;

namespace {

// Runs popup and modal pages on a page rig and checks what the popup selector shows after each
// step. Base setup comes first, then a main page is navigated to, the popup layer is shown, and a
// popup with one content box is created in it. The tests open pages, send Escape, hide a page or
// its content, and read the selector's current page or the widget tree. A change to the content
// needs a paint before the page reacts, while the page's own hidden flag acts at once.
struct PopupPageRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        under = Page("/", 1401);
        navigation->NavigateToUrl("/");
        ShowPopupLayer();
        popup = popups->CreatePopupPage(make_codepoints("Popup"));
        part = Fill(popup);
    }
    MainPage* under = nullptr;
    PopupPage* popup = nullptr;
    Box* part = nullptr;
};

TEST_F(PopupPageRig, EscapeClosesOnlyAShownPage) {
    Open(Point{500, 400});
    // A false return means the page did not take the key.
    EXPECT_FALSE(popup->DispatchMessage(MSG_ESCAPE, &window));  // not shown: nothing
    EXPECT_EQ(popups->CurrentPage(), nullptr);
    ASSERT_TRUE(popup->Open());
    Paint();
    ASSERT_EQ(popups->CurrentPage(), popup);
    EXPECT_TRUE(popup->DispatchMessage(MSG_ESCAPE, &window));
    EXPECT_EQ(popups->CurrentPage(), nullptr);
}

TEST_F(PopupPageRig, PageHiddenWhileShownClosesItself) {
    ASSERT_TRUE(popup->Open());
    Open(Point{500, 400});
    // No paint runs between this call and the check, so setting the flag must itself close the
    // page.
    popup->SetHiddenByModel(true);
    EXPECT_EQ(popups->CurrentPage(), nullptr);
    // So does one whose content all goes.
    popup->SetHiddenByModel(false);
    ASSERT_TRUE(popup->Open());
    part->SetHiddenByModel(true);
    Paint();
    EXPECT_EQ(popups->CurrentPage(), nullptr);
    part->SetHiddenByModel(false);
    Paint();
    EXPECT_TRUE(popup->Open());
    EXPECT_EQ(popups->CurrentPage(), popup);
}

TEST_F(PopupPageRig, SecondTitleReplacesTheFirstAtTheHeadOfThePage) {
    popup->SetTitle(PageParam(1402, "First"));
    // SetTitle overwrites titleBar, so the old pointer is kept here for the comparisons below.
    Box* first = popup->titleBar;
    popup->SetTitle(PageParam(1403, "Second"));
    auto* bar = static_cast<TitleBar*>(popup->titleBar);
    ASSERT_NE(bar, first);
    EXPECT_EQ(first->parent, nullptr);
    // Comparing the whole list proves both the order, title ahead of overlay, and that the first
    // bar left no entry behind.
    EXPECT_EQ(popup->children, (std::vector<Box*>{bar, &popup->overlay}));
    EXPECT_EQ(controltest::utf8_of(bar->text.codepoints), "Second");
    EXPECT_EQ(bar->innerRow.distribution, DISTRIBUTE_FROM_LAST);
    EXPECT_TRUE(bar->pageTitle);
    // The first stays owned by the page until it goes.
    EXPECT_EQ(std::count(popup->ownedWidgets.begin(), popup->ownedWidgets.end(), first), 1);
}

TEST_F(PopupPageRig, PopupOfAPopupShowsInTheSameSelector) {
    PopupPage* nested = popup->GetPopupSelector()->CreatePopupPage(make_codepoints("Nested"));
    Fill(nested);
    // The nested selector hangs on the outer popup layer, not inside the first popup's overlay,
    // which the loop below confirms.
    EXPECT_EQ(popup->popupSelector->parent, popups.get());
    EXPECT_FALSE(popup->content.children.empty());
    for (Box* c : popup->overlay.children) EXPECT_NE(c, popup->popupSelector);
    ASSERT_TRUE(popup->Open());
    ASSERT_TRUE(nested->Open());
    Open(Point{500, 400});
    EXPECT_FALSE(nested->hidden);
    // The first popup stays open beneath and reports the nested one as its open popup.
    EXPECT_EQ(popup->GetOpenPopup(), nested);
}

// An opener that is hidden while its page wants to be, as the modal-page buttons are.
struct Opener : FlatButton {
    Opener(VisualSources* s) : FlatButton(s, make_codepoints("Open"), nullptr, 0) {}
    // The null check matters because CreateModalPage needs an existing opener, so page is still
    // null while the modal page is being created.
    bool WantsHidden() override { return hiddenByModel || (page && page->wantsHidden); }
    ModalPage* page = nullptr;
};

TEST_F(PopupPageRig, ModalPageOpenersFollowItsVisibility) {
    Opener first(&sources), second(&sources);
    ModalPage* modal = popups->CreateModalPage(&first, make_codepoints("Modal"));
    first.page = modal;
    Box* content = Fill(modal);
    second.page = modal;
    modal->AddOpener(&second);
    // The opener given at creation comes first, and added ones follow.
    EXPECT_EQ(modal->openers, (std::vector<FlatButton*>{&first, &second}));
    for (Opener* o : {&first, &second}) {
        o->UpdateHiddenState(false);
        root.AddChild(o);
    }
    Open(Point{500, 400});
    EXPECT_FALSE(first.wantsHidden);
    EXPECT_FALSE(second.wantsHidden);
    // Everything on the page hidden: the buttons go.
    content->SetHiddenByModel(true);
    Paint();
    // The change travels upwards: hidden content makes the page want to be hidden, and the openers
    // read that through their WantsHidden.
    EXPECT_TRUE(modal->wantsHidden);
    EXPECT_TRUE(first.wantsHidden);
    EXPECT_TRUE(second.wantsHidden);
    EXPECT_TRUE(first.hidden);
    // Visible again: they come back.
    content->SetHiddenByModel(false);
    Paint();
    EXPECT_FALSE(modal->wantsHidden);
    EXPECT_FALSE(first.wantsHidden);
    EXPECT_FALSE(second.hidden);
    // Both openers are stack objects, so they leave the root before they are destroyed.
    for (Opener* o : {&first, &second}) root.RemoveChild(o);
}

}  // namespace
