// Pages and popups: a page with nothing visible cannot be shown until something visible arrives,
// a meter-bar-only page hides its title bar, the zoom keys fold and unfold every menu of the
// page, load triggers press on every show (only button parameters are kept), closing a page that
// is not current does nothing, and a popup closes on a press on its backdrop only, with its close
// icon in its title bar when it has one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/pages/freeflow_section.h"
#include "gui/pages/menu_holder.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/title_bar.h"
#include "params/p_bool.h"
#include "params/param_ids.h"

using namespace pagetest;

namespace {

TEST_F(PageRig, PageWithoutVisibleContentCannotBeShownUntilSomethingShows) {
    MainPage* empty = Page("/empty", 931, true);
    EXPECT_TRUE(empty->wantsHidden);
    navigation->NavigateToUrl("/empty");
    EXPECT_EQ(Current(), nullptr);
    EXPECT_FALSE(navigation->IsUrlAvailable("/empty"));
    // A section with nothing in it is no content either; a shown box in it is.
    FreeflowSection* section = empty->AddSection(nullptr);
    EXPECT_TRUE(empty->wantsHidden);
    auto box = visible_box(&content);
    box->Hide();
    section->parts.AddChild(box.get());
    EXPECT_TRUE(empty->wantsHidden);  // hidden by code is still content that may show
    section->parts.RemoveChild(box.get());
    auto filler = visible_box(&content);
    filler->MarkAsFiller();
    section->parts.AddChild(filler.get());
    EXPECT_TRUE(empty->wantsHidden);
    auto shown = visible_box(&content);
    section->parts.AddChild(shown.get());
    EXPECT_FALSE(empty->wantsHidden);
    EXPECT_TRUE(navigation->IsUrlAvailable("/empty"));
    navigation->NavigateToUrl("/empty");
    EXPECT_EQ(Current(), empty);
    section->parts.RemoveChild(shown.get());
    section->parts.RemoveChild(filler.get());
}

// The size group of a meter menu: always active, no length of its own.
struct MeterGroup : SizeGroup {
    bool IsGroupActive() override { return true; }
    int64_t GetGroupLength() override { return 0; }
};

TEST_F(PageRig, MeterBarOnlyPageHidesItsTitleBarAndStretches) {
    MainPage* page = Page("/meters", 932, true);
    page->SetTitle(page->GetParam());
    MeterBar* bar = page->AddMeterBar();
    EXPECT_TRUE(page->wantsHidden);  // an empty meter bar shows nothing
    auto meter = visible_box(&content);
    bar->AddChild(meter.get());  // only meter menus join the bar
    EXPECT_TRUE(page->wantsHidden);
    MeterGroup group;
    bar->AddMeterMenu(meter.get(), &group);
    EXPECT_FALSE(page->wantsHidden);
    EXPECT_TRUE(page->meterBarOnly);
    EXPECT_TRUE(page->titleBar->hiddenByCode);
    EXPECT_TRUE(page->IsStandalone());
    EXPECT_EQ(page->content.stretch[1], 4);
    // Other content brings the title bar back.
    Fill(page);
    EXPECT_FALSE(page->meterBarOnly);
    EXPECT_FALSE(page->titleBar->hiddenByCode);
    EXPECT_FALSE(page->IsStandalone());
    EXPECT_EQ(page->content.stretch[1], 1);
    // The meter bar sits above the scroll area.
    ASSERT_EQ(page->children.size(), 2u);
    EXPECT_EQ(page->children[0], bar);
    EXPECT_EQ(page->children[1], &page->overlay);
    bar->strip->RemoveChild(meter.get());
}

// A menu that records its fold state.
struct FoldMenu : MenuHolder::Menu {
    void SetUnfolded(bool u) override { unfolded = u; }
    int unfolded = -1;
};

TEST_F(PageRig, ZoomKeysUnfoldAndFoldEveryMenuOfTheShownPage) {
    MainPage* page = Page("/menus", 933);
    FreeflowSection* s1 = page->AddSection(nullptr);
    FreeflowSection* s2 = page->AddSection(nullptr);
    MeterBar* bar = page->AddMeterBar();
    FoldMenu m[4];
    s1->AddMenu(&m[0]);
    s1->AddMenu(&m[1]);
    s2->AddMenu(&m[2]);
    bar->AddMenu(&m[3]);
    MainPage* other = Page("/other", 934);
    FreeflowSection* s3 = other->AddSection(nullptr);
    FoldMenu elsewhere;
    s3->AddMenu(&elsewhere);
    navigation->NavigateToUrl("/menus");
    Open();
    window.modifierState[2] = window.modifierState[4] = 1;  // Ctrl+Shift
    EXPECT_TRUE(window.DispatchMessage(50));
    for (const FoldMenu& f : m) EXPECT_EQ(f.unfolded, 1);
    EXPECT_TRUE(window.DispatchMessage(49));
    for (const FoldMenu& f : m) EXPECT_EQ(f.unfolded, 0);
    window.modifierState[2] = window.modifierState[4] = 0;
    EXPECT_EQ(elsewhere.unfolded, -1);  // the hidden page's menus are left alone
}

TEST_F(PageRig, LoadTriggersPressOnEveryShowAndOnlyButtonsAreKept) {
    MainPage* page = Page("/load", 935);
    Page("/else", 936);
    auto* button = numtest::declare<PButton>(model, numtest::pool(model), 937, &Model::SignalChange,
                                             numtest::labels("Load|"));
    PBool* flag = numtest::declare<PBool>(model, numtest::pool(model), 938, false, PBool::kCheckBox,
                                          numtest::key_of("Flg"), numtest::names_of("Section"),
                                          numtest::names_of("Flag"), numtest::labels("Flag|%s"), true);
    page->AddLoadTrigger(button);
    page->AddLoadTrigger(flag);
    page->AddLoadTrigger(nullptr);
    ASSERT_EQ(page->loadTriggers.size(), 1u);
    EXPECT_EQ(page->loadTriggers[0], button);
    const uint64_t before = model.ChangeSignalCount();
    navigation->NavigateToUrl("/load");
    navigation->NavigateToUrl("/else");
    navigation->NavigateToUrl("/load");
    EXPECT_EQ(model.ChangeSignalCount() - before, 2u);
    EXPECT_FALSE(flag->GetValue(kValueCurrent));
}

TEST_F(PageRig, ClosingAPageThatIsNotCurrentDoesNothing) {
    MainPage* a = Page("/a", 941);
    MainPage* b = Page("/b", 942);
    navigation->NavigateToUrl("/a");
    EXPECT_FALSE(b->Close());
    EXPECT_EQ(Current(), a);
    EXPECT_TRUE(a->Close());
    EXPECT_EQ(Current(), nullptr);
}

struct PopupRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        under = Page("/", 951);
        Fill(under);
        navigation->NavigateToUrl("/");
        ShowPopupLayer();
        popup = popups->CreatePopupPage(make_codepoints("Popup"));
        Fill(popup);
        titled = popups->CreatePopupPage(make_codepoints("Titled"));
        Fill(titled);
        titled->SetTitle(PageParam(952, "Titled popup"));
    }
    // A point on the dimmed backdrop, away from the popup.
    Point Backdrop() const { return Point{popups->outerRect.left + 3, popups->outerRect.bottom - 3}; }
    MainPage* under = nullptr;
    PopupPage* popup = nullptr;
    PopupPage* titled = nullptr;
};

TEST_F(PopupRig, BackdropPressClosesThePopupAndOthersDoNot) {
    ASSERT_TRUE(popup->Open());
    Open(Point{500, 400});
    ASSERT_EQ(popups->CurrentPage(), popup);
    ASSERT_FALSE(point_in_rect(popup->outerRect, Backdrop()));
    // Inside the popup.
    EXPECT_FALSE(PressAt(centre(popup)));
    EXPECT_EQ(popups->CurrentPage(), popup);
    // On the keypad.
    navRoot.keypadUnderPointer = true;
    EXPECT_FALSE(PressAt(Backdrop()));
    EXPECT_EQ(popups->CurrentPage(), popup);
    navRoot.keypadUnderPointer = false;
    // Over a popup opened inside the popup.
    PopupPage* nested = popup->GetPopupSelector()->CreatePopupPage(make_codepoints("Nested"));
    Fill(nested);
    ASSERT_TRUE(nested->Open());
    Open(Point{500, 400});
    // The inner popup shows in the same selector layer: the backdrop press closes it first.
    EXPECT_EQ(popup->popupSelector->parent, popups.get());
    EXPECT_TRUE(PressAt(Backdrop()));
    EXPECT_EQ(popup->GetOpenPopup(), nullptr);
    EXPECT_EQ(popups->CurrentPage(), popup);
    Paint();
    // On the backdrop.
    EXPECT_TRUE(PressAt(Backdrop()));
    EXPECT_EQ(popups->CurrentPage(), nullptr);
    // Nothing open: a press is not handled.
    EXPECT_FALSE(PressAt(Backdrop()));
}

TEST_F(PopupRig, CloseIconSitsInTheTitleBarWhenThereIsOne) {
    ASSERT_TRUE(titled->Open());
    EXPECT_EQ(popups->closeIcon.parent, titled->titleBar);
    EXPECT_EQ(popups->closeIcon.sizeStyle, nullptr);
    // Showing the current page again is refused and changes nothing.
    EXPECT_FALSE(popups->ShowPage(titled));
    ASSERT_TRUE(popup->Open());
    EXPECT_EQ(popups->closeIcon.parent, popups.get());
    EXPECT_EQ(popups->closeIcon.stretch[1], 1);
    // A press on the icon closes the popup.
    Open(Point{500, 400});
    const Rect glyph = popups->closeIcon.childrenRect;
    EXPECT_TRUE(PressAt(Point{(glyph.left + glyph.right) / 2, (glyph.top + glyph.bottom) / 2}));
    EXPECT_EQ(popups->CurrentPage(), nullptr);
    // Escape closes a popup too.
    ASSERT_TRUE(titled->Open());
    Paint();
    titled->DispatchMessage(MSG_ESCAPE, &window);
    EXPECT_EQ(popups->CurrentPage(), nullptr);
}

}  // namespace
