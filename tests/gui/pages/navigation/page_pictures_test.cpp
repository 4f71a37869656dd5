// A page as drawn: a main page with its title bar and one section, and a popup open over the
// dimmed backdrop, painted into the memory draw buffer and written as PNG, against a reference
// painted here: the window, the page's face, the title bar and the section at the top of the
// page's column (the title bar first, across the whole column), then the backdrop over the whole
// window and the popup centred on it. Glyphs (the title and the close icon) are masked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gui/picture_reference.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/title_bar.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/sized_box.h"

using namespace pagetest;

namespace {

constexpr uint32_t kWindow = 0xFF000000;

TEST_F(PageRig, PageWithTitleBarSectionAndOpenPopupAsDrawn) {
    ColourStyle sectionColour, itemColour, popupItemColour;
    sectionColour.SetBackgroundColour(0xFF2E6B4F);
    itemColour.SetBackgroundColour(0xFFC8A040);
    popupItemColour.SetBackgroundColour(0xFF5080D0);
    MainPage* page = Page("/", 1101, true);
    page->SetTitle(page->GetParam());
    FreeflowSection* section = page->AddSection(nullptr);
    section->SetColourStyle(&sectionColour);
    SizedBox item(Point{160, 60}, Point{160, 60});
    item.SetColourStyle(&itemColour);
    section->parts.AddChild(&item);
    navigation->NavigateToUrl("/");
    ASSERT_EQ(Current(), page);
    ShowPopupLayer();
    PopupPage* popup = popups->CreatePopupPage(make_codepoints("Popup"));
    SizedBox popupItem(Point{120, 50}, Point{120, 50});
    popupItem.SetColourStyle(&popupItemColour);
    popup->AddPanel(&popupItem);
    popupItem.SetColourStyle(&popupItemColour);  // over the content style the page gives
    ASSERT_TRUE(popup->Open());
    Open(Point{480, 320});
    Paint();

    // Where the selectors and the page place them.
    const Rect window{0, buffer.width, 0, buffer.height};
    const Rect backdrop = picref::frame_of(*popups);
    EXPECT_EQ(backdrop.left, window.left);
    EXPECT_EQ(backdrop.right, window.right);
    EXPECT_EQ(backdrop.top, window.top);
    EXPECT_EQ(backdrop.bottom, window.bottom);
    const Rect pop = picref::frame_of(*popup);
    EXPECT_LE(std::abs((pop.left - window.left) - (window.right - pop.right)), 1);
    EXPECT_LE(std::abs((pop.top - window.top) - (window.bottom - pop.bottom)), 1);
    ASSERT_EQ(page->content.children.size(), 2u);
    EXPECT_EQ(page->content.children[0], page->titleBar);
    const Rect column = page->content.childrenRect;
    const Rect bar = picref::frame_of(*page->titleBar);
    const Rect sec = picref::frame_of(*section);
    EXPECT_EQ(bar.top, column.top);
    EXPECT_EQ(bar.left, column.left);
    EXPECT_EQ(bar.right, column.right);
    EXPECT_GE(sec.top, bar.bottom);
    EXPECT_LT(sec.top, pop.top);  // the section shows above the popup

    // The backdrop dims; the page, its title bar and the popup take the theme's faces.
    EXPECT_EQ(popups->colourStyle, &theme.dimOverlay);
    EXPECT_GT(theme.dimOverlay.backgroundAlpha, 0);
    EXPECT_LT(theme.dimOverlay.backgroundAlpha, 255);
    EXPECT_EQ(page->colourStyle, &theme.pageBackground);
    EXPECT_EQ(page->titleBar->colourStyle, &theme.titleBarBackground);
    EXPECT_EQ(popup->colourStyle, &theme.blockBackground);

    picref::Reference ref(buffer.width, buffer.height, kWindow);
    const uint32_t pageFace = ref.Face(*page, 0, kWindow);
    const uint32_t barFace = ref.Face(*page->titleBar, 0, pageFace);
    // The title's glyphs: a slanted glyph's ink may reach one pixel past its advance box.
    ref.MaskContent(static_cast<TitleBar*>(page->titleBar)->text);
    ref.masks.back().left -= 1;
    ref.masks.back().right += 1;
    (void)barFace;
    const uint32_t secFace = ref.Face(*section, 0, pageFace);
    ref.Face(item, 0, secFace);
    const uint32_t dim = ref.Face(*popups, 0, pageFace);
    const uint32_t popFace = ref.Face(*popup, 0, dim);
    ref.Face(popupItem, 0, popFace);
    ref.MaskContent(popups->closeIcon);
    EXPECT_TRUE(ref.Compare("page_with_popup", buffer));
    // The section goes with the page, after the colours of this test.
    section->ClearColourStyle();
    section->parts.RemoveChild(&item);
    popup->content.RemoveChild(&popupItem);
}

}  // namespace
