// The window frame's pieces as drawn into the memory draw buffer at 1280 x 800, against the
// golden picture tests/gui/goldens/frame_pieces.png: a main page with its title bar and a title
// widget, an unfolded and a folded section with their fold toggles, a collapsed meter bar with
// one meter-bar menu, two warnings stacked in the warning host in the order they were shown, and
// a modal page open over the dimmed page and warnings (the warning host lies below the popup
// selector).
#include <gtest/gtest.h>

#include "gui/controls/icon_switcher.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/title_bar.h"
#include "gui/pages/warning.h"
#include "gui/png_golden.h"
#include "gui/widgets/sized_box.h"
#include "params/p_popup.h"

using namespace pagetest;

namespace {

TEST_F(PageRig, FramePiecesAsDrawn) {
    ColourStyle widgetColour, partColour, meterColour, modalColour;
    widgetColour.SetBackgroundColour(0xFFD04040);
    partColour.SetBackgroundColour(0xFFC8A040);
    meterColour.SetBackgroundColour(0xFF40C060);
    modalColour.SetBackgroundColour(0xFF5080D0);
    MainPage* page = Page("/frame", 1601, true);
    page->SetTitle(page->GetParam());
    auto* title = static_cast<TitleBar*>(page->titleBar);
    SizedBox widget(Point{24, 24}, Point{24, 24});
    widget.SetColourStyle(&widgetColour);
    title->AddTitleWidget(&widget);

    // The bar is collapsed by hand below, not by the wheel: the frame does not let it scroll.
    navRoot.meterBarScroll = false;
    MeterBar* bar = page->AddMeterBar();
    MenuBox* menu = bar->AddMenu(PageParam(1607, "Levels"), false, "");
    ASSERT_NE(menu, nullptr);
    MenuColumn* column = menu->AddColumn(false, 0);
    SizedBox meter(Point{1, 40}, Point{1, 40});
    meter.SetColourStyle(&meterColour);
    column->AddWidget(&meter, false, nullptr, 1.0f);

    FreeflowSection* open = page->AddSection(PageParam(1602, "Unfolded section"));
    open->AddFoldToggle(&sources);
    SizedBox openPart(Point{200, 60}, Point{200, 60});
    openPart.SetColourStyle(&partColour);
    open->AddChild(&openPart);
    FreeflowSection* folded = page->AddSection(PageParam(1603, "Folded section"));
    folded->AddFoldToggle(&sources);
    SizedBox foldedPart(Point{200, 60}, Point{200, 60});
    foldedPart.SetColourStyle(&partColour);
    folded->AddChild(&foldedPart);
    folded->SetUnfolded(false);

    navigation->NavigateToUrl("/frame");
    ASSERT_EQ(Current(), page);
    // The warning host between the pages and the popup selector, as in the frame.
    // Its Escape goes to a layer of its own (the frame's overlay layer), not to the pages.
    OverlayBox overlay;
    WarningHost host(&sources, &overlay);
    host.SetSizeStyle(&metrics.blockExtent);
    stack.AddChild(&host);
    PWarning* first = numtest::declare<PWarning>(model, numtest::pool(model), 1605, nullptr, "Input clips",
                                                 "The input clips: lower the sound card's level", 0, 0, false);
    PWarning* second = numtest::declare<PWarning>(model, numtest::pool(model), 1606, nullptr, "Output muted",
                                                  "The FM output is muted", 0, 0, false);
    Warning firstBox(&sources, first, &host);
    Warning secondBox(&sources, second, &host);
    first->Show(true);
    model.PeriodicUpdate();
    second->Show(true);
    model.PeriodicUpdate();
    ShowPopupLayer();
    ModalPage* modal = popups->CreateModalPage(nullptr, make_codepoints("Modal"));
    modal->SetTitle(PageParam(1604, "Modal page"));
    SizedBox modalPart(Point{240, 80}, Point{240, 80});
    modal->AddPanel(&modalPart);
    modalPart.SetColourStyle(&modalColour);
    Open(Point{1280, 800});
    bar->SetCollapse(1000);
    ASSERT_TRUE(modal->Open());
    Paint();
    Paint();

    // The layout the picture shows.
    EXPECT_EQ(page->content.children[0], title);
    EXPECT_FALSE(open->parts.hidden);
    EXPECT_TRUE(folded->parts.hidden);
    EXPECT_FALSE(folded->titleBar->hidden);
    EXPECT_EQ(folded->foldToggle->shownIndex, 0);
    EXPECT_EQ(open->foldToggle->shownIndex, 1);
    // Collapsed down to the meter menu's own height.
    EXPECT_GT(bar->GetCollapse(), 0);
    EXPECT_EQ(bar->GetShrinkable(), 0);
    EXPECT_FALSE(menu->effectivelyHidden);
    EXPECT_EQ(popups->CurrentPage(), modal);
    EXPECT_EQ(modal->children[0], modal->titleBar);
    EXPECT_EQ(host.column->children, (std::vector<Box*>{&firstBox, &secondBox}));
    EXPECT_FALSE(secondBox.effectivelyHidden);
    EXPECT_GE(secondBox.outerRect.top, firstBox.outerRect.bottom);
    EXPECT_TRUE(golden::matches_golden("frame_pieces", buffer.pixels.data(), static_cast<int>(buffer.width),
                                       static_cast<int>(buffer.height)));

    for (Box* b : {static_cast<Box*>(&openPart), static_cast<Box*>(&foldedPart)}) b->parent->RemoveChild(b);
    title->widgetRow.RemoveChild(&widget);
    column->RemoveChild(&meter);
    modal->content.RemoveChild(&modalPart);
    first->Show(false);
    second->Show(false);
    model.PeriodicUpdate();
    stack.RemoveChild(&host);
}

}  // namespace
