// Sections (visibility, folding, advanced widgets) and the meter bar (unit limit, collapse,
// widths shared by weight), on pages of a small navigation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/controls/icon_switcher.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/title_bar.h"
#include "gui/widgets/size_style.h"
#include "params/param_control.h"

using namespace pagetest;

namespace {

struct AdvancedMenu : MenuHolder::Menu {
    void SetUnfolded(bool) override {}
    void SetAdvancedShown(bool shown) override { advanced = shown; }
    int advanced = -1;
};

enum class PartState { Visible, HiddenByModel, Filler };

TEST_F(PageRig, SectionIsHiddenWhenNothingOfItCanBeSeen) {
    struct Case {
        const char* name;
        std::vector<PartState> parts;
        bool titleHidden;
        bool hidden;
    };
    const Case cases[] = {
        {"no parts", {}, false, true},
        {"all parts hidden or fillers", {PartState::HiddenByModel, PartState::Filler}, false, true},
        {"title hidden, parts visible", {PartState::Visible}, true, true},
        {"one part visible", {PartState::HiddenByModel, PartState::Visible}, false, false},
    };
    int32_t id = 1301;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPage* page = Page("/s", id++, true);
        PSubLevel* title = PageParam(id++, "Section");
        FreeflowSection* section = page->AddSection(title);
        std::vector<std::unique_ptr<Box>> parts;
        for (PartState s : c.parts) {
            parts.push_back(visible_box(&content));
            if (s == PartState::HiddenByModel) parts.back()->SetHiddenByModel(true);
            if (s == PartState::Filler) parts.back()->MarkAsFiller();
            section->AddChild(parts.back().get());
        }
        EXPECT_EQ(section->GetParts(), section->parts.parts);
        EXPECT_EQ(section->GetParts().size(), c.parts.size());
        if (c.titleHidden) {
            title->member[0].store(false);  // out of the window's scope: the model hides it
            section->titleBar->controller->Refresh();
            EXPECT_TRUE(section->titleBar->wantsHidden);
        }
        EXPECT_EQ(section->WantsHidden(), c.hidden);
        for (auto& p : parts) section->RemoveChild(p.get());
    }
    // Parts go to the parts box; the section keeps its title bar and the parts box.
    MainPage* page = Page("/t", id++, true);
    FreeflowSection* section = page->AddSection(PageParam(id++, "Section"));
    EXPECT_EQ(section->children, (std::vector<Box*>{section->titleBar, &section->parts}));
    FreeflowSection* untitled = page->AddSection(nullptr);
    EXPECT_EQ(untitled->children, (std::vector<Box*>{&untitled->parts}));
    untitled->AddFoldToggle(&sources);
    EXPECT_EQ(untitled->foldToggle, nullptr);
}

TEST_F(PageRig, FoldToggleFoldsThePartsAndKeepsTheTitle) {
    MainPage* page = Page("/fold", 1321, true);
    FreeflowSection* section = page->AddSection(PageParam(1322, "Folding"));
    auto part = visible_box(&content);
    section->AddChild(part.get());
    auto widget = visible_box(&content, Point{16, 16});
    section->titleBar->AddTitleWidget(widget.get());
    section->AddFoldToggle(&sources);
    Toggle* toggle = section->foldToggle;
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->parent, &section->titleBar->widgetRow);
    EXPECT_EQ(toggle->iconA.content->codePoint, 0xF078);
    EXPECT_EQ(toggle->iconB.content->codePoint, 0xF054);
    EXPECT_EQ(toggle->iconA.content->font, metrics.Font(16));
    EXPECT_EQ(toggle->shownIndex, 1);
    navigation->NavigateToUrl("/fold");
    Open(Point{600, 400});
    // Without the pointer grab a press does nothing.
    window.pointerPosition = centre(toggle);
    window.DispatchMessage(MSG_POINTER_MOVE);
    ASSERT_TRUE(window.GrabPointer(widget.get()));
    EXPECT_FALSE(section->OnFoldPress(&window));
    EXPECT_TRUE(section->unfolded);
    window.ReleasePointerGrab();
    // With it the section folds: icon, parts box and stretch follow; the title stays.
    EXPECT_TRUE(PressAt(centre(toggle)));
    Paint();
    EXPECT_FALSE(section->unfolded);
    EXPECT_EQ(toggle->shownIndex, 0);
    EXPECT_TRUE(section->parts.hidden);
    EXPECT_EQ(section->stretch[0], 4);
    EXPECT_EQ(section->stretch[1], 0);
    EXPECT_FALSE(section->titleBar->hidden);
    EXPECT_FALSE(widget->hidden);
    EXPECT_FALSE(toggle->hidden);
    EXPECT_FALSE(section->hidden);
    EXPECT_TRUE(PressAt(centre(toggle)));
    Paint();
    EXPECT_TRUE(section->unfolded);
    EXPECT_EQ(toggle->shownIndex, 1);
    EXPECT_FALSE(section->parts.hidden);
    EXPECT_EQ(section->stretch[1], 4);
    // Advanced widgets: the menus follow, and the section folds and unfolds with them.
    AdvancedMenu menu;
    section->MenuHolder::AddMenu(&menu);
    section->ShowAdvanced(false);
    EXPECT_EQ(menu.advanced, 0);
    EXPECT_FALSE(section->unfolded);
    EXPECT_EQ(toggle->shownIndex, 0);
    EXPECT_TRUE(section->parts.hiddenByCode);
    section->ShowAdvanced(true);
    EXPECT_EQ(menu.advanced, 1);
    EXPECT_TRUE(section->unfolded);
    EXPECT_FALSE(section->parts.hiddenByCode);
    section->RemoveChild(part.get());
    section->titleBar->widgetRow.RemoveChild(widget.get());
}

// A meter menu's size group: always active, no length of its own.
struct MeterGroup : SizeGroup {
    bool IsGroupActive() override { return true; }
    int64_t GetGroupLength() override { return 0; }
};

struct MeterBarRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        page = Page("/m", 1341, true);
        root.RemoveChild(&stack);  // the bar alone in the window
        bar = std::make_unique<MeterBar>(page);
        style.SetOffsets(60, -1000);  // full height H = 80
        bar->SetSizeStyle(&style);
    }
    void TearDown() override {
        for (auto& m : meters) menu.RemoveChild(m.get());
        if (menu.parent) bar->strip->RemoveChild(&menu);
        if (bar->parent) root.RemoveChild(bar.get());
        bar.reset();
        PageRig::TearDown();
    }
    // A menu of meters of these weights.
    void AddMeters(std::initializer_list<float> weights) {
        bar->AddMeterMenu(&menu, &group);
        for (float w : weights) {
            meters.push_back(visible_box(&content, Point{1, 20}));
            menu.AddChild(meters.back().get());
            bar->AddMember(&group, meters.back().get(), bar->totalLength, w);
        }
    }
    void Show(Point size) {
        if (bar->parent) root.RemoveChild(bar.get());
        bar->SetFixedSize(size);
        bar->SetStretch(3, 0);  // the window's width, the height asked for
        root.AddChild(bar.get());
        Open(Point{size.x, size.y + 100});
        Paint();
    }

    MainPage* page = nullptr;
    SizeStyle style;
    std::unique_ptr<MeterBar> bar;
    OrderedMultiBox menu{0};
    MeterGroup group;
    std::vector<std::unique_ptr<Box>> meters;
};

TEST_F(MeterBarRig, UnitLimitIsASeventhOfTheInnerHeightOrTheMinimumWidth) {
    AddMeters({1});
    for (int64_t minWidth : {4, 12}) {
        SCOPED_TRACE(minWidth);
        style.SetMinSize(minWidth, 0);
        Show(Point{400, 70});
        EXPECT_EQ(bar->cachedMinWidth, minWidth);
        ASSERT_EQ(bar->size.y, 70);
        EXPECT_EQ(bar->maxUnit, minWidth == 4 ? 10 : 12);
    }
}

TEST_F(MeterBarRig, MetersShareTheInnerWidthByWeight) {
    AddMeters({1, 2, 1});
    for (int64_t height : {700, 70}) {
        SCOPED_TRACE(height);
        Show(Point{400, height});
        ASSERT_EQ(bar->size.x, 400);
        ASSERT_EQ(bar->size.y, height);
        const int64_t unit = height == 700 ? 100 : 10;
        EXPECT_EQ(meters[0]->fixedSize.x, unit);
        EXPECT_EQ(meters[1]->fixedSize.x, 2 * unit);
        EXPECT_EQ(meters[2]->fixedSize.x, unit);
    }
}

TEST_F(MeterBarRig, CollapseIsClampedToTheFullHeight) {
    AddMeters({1});
    Show(Point{300, 120});
    const int64_t H = 80;
    EXPECT_EQ(bar->FullHeight(), H);
    EXPECT_EQ(bar->GetCollapse(), 0);
    bar->SetCollapse(H + 50);
    EXPECT_EQ(bar->collapse, H);
    EXPECT_EQ(bar->GetCollapse(), H);
    EXPECT_EQ(bar->GetShrinkable(), 0);
    bar->SetCollapse(30);
    EXPECT_EQ(bar->GetCollapse(), 30);
    EXPECT_EQ(bar->GetShrinkable(), H - 30);
    bar->SetCollapse(-1);
    EXPECT_EQ(bar->collapse, -1);
    EXPECT_EQ(bar->GetCollapse(), 0);
    EXPECT_EQ(bar->GetShrinkable(), 0);  // no minimum height of its own any more
    EXPECT_EQ(bar->contentStyle.minHeight, 0);
    bar->SetCollapse(20);
    bar->SetCollapse(-5);  // only the minimum size is reset: measuring applies the collapse again
    EXPECT_EQ(bar->collapse, 20);
    Paint();
    EXPECT_EQ(bar->contentStyle.minHeight, H - 20);
    EXPECT_EQ(bar->strip->fixedSize.y, H);
}

TEST_F(MeterBarRig, OnlyMeterMenusJoinTheBar) {
    auto stray = visible_box(&content);
    bar->AddChild(stray.get());
    EXPECT_EQ(stray->parent, nullptr);
    EXPECT_TRUE(bar->GetParts().empty());
    EXPECT_TRUE(bar->WantsHidden());
    AddMeters({1});
    EXPECT_EQ(bar->GetParts(), (std::vector<Box*>{&menu}));
    EXPECT_FALSE(bar->WantsHidden());
}

}  // namespace

namespace {

// A shown page with everything the frame gives it, then torn down with the page area: every
// owned box leaves its container before it goes (the address-checked build proves it).
TEST_F(PageRig, FullPageGoesWithEverythingItOwns) {
    MainPage* page = Page("/full", 1501, true);
    page->SetTitle(page->GetParam());
    FreeflowSection* section = page->AddSection(PageParam(1502, "Section"));
    section->AddFoldToggle(&sources);
    auto part = visible_box(&content);
    section->AddChild(part.get());
    MeterGroup groups[2];
    OrderedMultiBox menus[2] = {OrderedMultiBox(0), OrderedMultiBox(0)};
    std::vector<std::unique_ptr<Box>> meters;
    MeterBar* bars[2] = {page->AddMeterBarSection(PageParam(1503, "Meters")), page->AddMeterBar()};
    for (int i = 0; i < 2; ++i) {
        bars[i]->AddMeterMenu(&menus[i], &groups[i]);
        meters.push_back(visible_box(&content, Point{1, 20}));
        menus[i].AddChild(meters.back().get());
        bars[i]->AddMember(&groups[i], meters.back().get(), 0, 1.0f);
    }
    FreeflowSection* meterSection = static_cast<FreeflowSection*>(page->content.children.back());
    ASSERT_NE(meterSection->foldToggle, nullptr);
    EXPECT_EQ(meterSection->meterBars, (std::vector<MeterBar*>{bars[0]}));
    EXPECT_EQ(page->meterBar, bars[1]);
    navigation->NavigateToUrl("/full");
    Open(Point{800, 600});
    EXPECT_EQ(Current(), page);
    EXPECT_FALSE(section->hidden);
    EXPECT_FALSE(bars[0]->hidden);
    // The boxes of this test leave first; the page area and its pages go in TearDown.
    for (int i = 0; i < 2; ++i) menus[i].RemoveChild(meters[static_cast<size_t>(i)].get());
}

}  // namespace

namespace {

// The menus a holder makes for the layout: a section's are plain menus with their link, a
// meter bar's are meter menus on the bar's divider; both own them and go with the page.
TEST_F(PageRig, HoldersMakeAndOwnTheirMenus) {
    MainPage* page = Page("/holders", 1521, true);
    page->SetStandalone(false);
    FreeflowSection* section = page->AddSection(PageParam(1522, "Section"));
    MenuBox* menu = section->AddMenu(PageParam(1523, "Menu"), true, "/holders");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->kind, 0);
    EXPECT_FALSE(menu->headerStyle);
    EXPECT_EQ(menu->url, "/holders");
    EXPECT_EQ(menu->navigation, navigation.get());
    EXPECT_EQ(menu->sizeDivider, nullptr);
    EXPECT_EQ(section->GetParts(), (std::vector<Box*>{menu}));
    EXPECT_EQ(section->menus, (std::vector<MenuHolder::Menu*>{menu}));
    // The section's advanced switch reaches the menus it made: their advanced items fold.
    MenuColumn* column = menu->AddColumn(false, 0);
    auto widget = visible_box(&content);
    column->AddWidget(widget.get(), true, nullptr, 0.0f);
    section->ShowAdvanced(true);
    EXPECT_TRUE(menu->unfolded);
    EXPECT_FALSE(widget->hiddenByCode);
    section->ShowAdvanced(false);
    EXPECT_FALSE(menu->unfolded);
    EXPECT_TRUE(widget->hiddenByCode);
    // Full height: every column stretches both ways and the page stands alone.
    menu->AddColumn(false, 0);
    menu->SetFullHeight();
    for (MenuColumn* c : menu->columns) {
        EXPECT_EQ(c->stretch[0], 4);
        EXPECT_EQ(c->stretch[1], 4);
    }
    EXPECT_TRUE(page->standalone);

    MeterBar* bar = page->AddMeterBar();
    MenuBox* meters = bar->AddMenu(PageParam(1524, "Meters"), false, "");
    ASSERT_NE(meters, nullptr);
    EXPECT_EQ(meters->kind, 1);
    EXPECT_EQ(meters->sizeDivider, static_cast<SizeDivider*>(bar));
    EXPECT_EQ(bar->GetParts(), (std::vector<Box*>{meters}));
    EXPECT_TRUE(bar->groups.count(meters));
    column->RemoveChild(widget.get());
}

}  // namespace
