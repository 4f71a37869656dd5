// Control groups: the header row rule, folding by the headers' toggles and texts, the advanced
// switch, labels and complement, visibility; on a shown page of a small navigation, torn down
// with it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/controls/param_text_field.h"
#include "gui/pages/control_group.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/text.h"

using namespace pagetest;

namespace {

// Each test starts from a page with one section and one empty control group, adds the columns it
// needs, and calls Show when it presses on or reads something that depends on a painted page.
struct ControlGroupRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        page = Page("/group", 1601, true);
        section = page->AddSection(nullptr);
        group = section->AddControlGroup(PageParam(1602, "Group"));
        // A failed ASSERT in SetUp keeps the test body from running, so tests can use group
        // unchecked.
        ASSERT_NE(group, nullptr);
    }
    void TearDown() override {
        // The widgets of this test leave their columns; the group goes with the page area.
        for (auto& [column, widget] : widgets) column->RemoveChild(widget.get());
        // The columns hold bare pointers to boxes owned by this list, and the columns themselves
        // live until the base TearDown. Hence the order: detach, then free the boxes, then let the
        // page go.
        widgets.clear();
        PageRig::TearDown();
    }
    // A column with one visible widget under a header with the caption.
    MenuBox* Column(const char* caption, bool advanced) {
        MenuBox* menu = group->AddMenu(PageParam(nextId++, caption), advanced, "");
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a method that returns a
        // pointer cannot do.
        EXPECT_NE(menu, nullptr);
        MenuColumn* column = menu->AddColumn(false, 0);
        // Each box has its own allocation, so the pointer given to the column stays good when the
        // list grows and moves its elements.
        widgets.emplace_back(column, visible_box(&content, Point{80, 30}));
        column->AddWidget(widgets.back().second.get(), false, nullptr, 0.0f);
        return menu;
    }
    void Show(Point size = Point{900, 500}) {
        navigation->NavigateToUrl("/group");
        Open(size);
        Paint();
    }
    ControlGroupHeader* Header(size_t i) { return group->headers.at(i); }
    // The headers' own state, in the order the columns were added. ColumnsShown reads the matching
    // flag on the columns; tests compare both because folding has to change the two together.
    std::vector<bool> Unfolded() {
        std::vector<bool> v;
        for (ControlGroupHeader* h : group->headers) v.push_back(h->unfolded);
        return v;
    }
    std::vector<bool> ColumnsShown() {
        std::vector<bool> v;
        for (ControlGroupHeader* h : group->headers) v.push_back(!h->column->hiddenByCode);
        return v;
    }
    static bool PressedLook(ControlGroupHeader* h) { return (h->stateBits & STATE_PRESSED) != 0; }
    // The pointer on the header's text, away from its toggle.
    bool PressText(ControlGroupHeader* h) {
        // Reads the painted rectangle, so the page must have been painted since the last change of
        // layout. A caption with left 40, top 10 and bottom 30 is pressed at (42, 20).
        const Rect& r = h->caption->outerRect;
        return PressAt(Point{r.left + 2, (r.top + r.bottom) / 2});
    }

    MainPage* page = nullptr;
    FreeflowSection* section = nullptr;
    ControlGroup* group = nullptr;
    // Counts up per column, between the 1601 and 1602 of the page and group and the 1690 and 1691
    // of the label test, so no two parameters share an identifier.
    int32_t nextId = 1610;
    std::vector<std::pair<MenuColumn*, std::unique_ptr<Box>>> widgets;
};

TEST_F(ControlGroupRig, HeaderRowShowsOnlyWithASecondOrAnAdvancedColumn) {
    EXPECT_TRUE(group->headerRow.hiddenByCode);  // no headers yet
    MenuBox* first = Column("First", false);
    EXPECT_TRUE(group->headerRow.hiddenByCode);
    EXPECT_EQ(group->headers.size(), 1u);
    EXPECT_EQ(Header(0)->column, first);
    EXPECT_EQ(group->GetParts(), (std::vector<Box*>{first}));
    Column("Second", false);
    EXPECT_FALSE(group->headerRow.hiddenByCode);
    // The header of a hidden column does not count, on a shown page too.
    Header(1)->SetHiddenByModel(true);
    EXPECT_TRUE(group->headerRow.hiddenByCode);
    Header(1)->SetHiddenByModel(false);
    EXPECT_FALSE(group->headerRow.hiddenByCode);
    Show();
    // From here hidden is read rather than hiddenByCode: the first is up to date after a paint,
    // the second already after SetHiddenByModel.
    ASSERT_FALSE(group->headerRow.hidden);
    Header(1)->SetHiddenByModel(true);
    Paint();
    EXPECT_TRUE(group->headerRow.hidden);
    Header(1)->SetHiddenByModel(false);
    Paint();
    EXPECT_FALSE(group->headerRow.hidden);
}

TEST_F(ControlGroupRig, OneAdvancedColumnShowsTheHeaderRow) {
    Column("Advanced", true);
    // One header is enough here because an advanced column starts folded: without the row there
    // would be no toggle to unfold it with.
    EXPECT_FALSE(group->headerRow.hiddenByCode);
    // The column menus are made compact, linking nowhere, in the group's holder list.
    MenuBox* menu = Header(0)->column;
    EXPECT_TRUE(menu->headerStyle);
    EXPECT_EQ(menu->kind, 0);
    EXPECT_EQ(group->menus.size(), 1u);
}

TEST_F(ControlGroupRig, InactiveParametersGiveTheInactiveLook) {
    Column("A", false);
    ControlGroupHeader* h = Header(0);
    Param* columnParam = h->controller.param;
    columnParam->active.store(false);
    // Refresh carries the parameter's flag over to the header and on to its toggle, which is why
    // both are checked after it.
    h->controller.Refresh();
    EXPECT_TRUE(h->inactive);
    EXPECT_NE(h->foldToggle.stateBits & STATE_INACTIVE, 0u);
    columnParam->active.store(true);
    h->controller.Refresh();
    EXPECT_FALSE(h->inactive);
    EXPECT_EQ(h->foldToggle.stateBits & STATE_INACTIVE, 0u);
    Param* groupParam = group->controller.param;
    groupParam->active.store(false);
    group->controller.Refresh();
    EXPECT_NE(group->stateBits & STATE_INACTIVE, 0u);
    groupParam->active.store(true);
    group->controller.Refresh();
    EXPECT_EQ(group->stateBits & STATE_INACTIVE, 0u);
}

TEST_F(ControlGroupRig, AdvancedColumnStartsFoldedAndItsToggleUnfoldsItAlone) {
    Column("A", false);
    Column("B", false);
    Column("C", true);
    EXPECT_EQ(Unfolded(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(ColumnsShown(), (std::vector<bool>{true, true, false}));
    ControlGroupHeader* c = Header(2);
    // shownIndex is 1 while the column is folded and 0 while it is unfolded, as the press below
    // shows for this same toggle.
    EXPECT_EQ(c->foldToggle.shownIndex, 1);
    EXPECT_EQ(c->foldToggle.iconA.content->codePoint, 0xF424);
    EXPECT_EQ(c->foldToggle.iconB.content->codePoint, 0xF422);
    EXPECT_EQ(c->foldToggle.iconB.content->font, metrics.Font(13));
    EXPECT_FALSE(PressedLook(c));
    EXPECT_EQ(Header(0)->foldToggle.shownIndex, 0);
    Show();
    ASSERT_FALSE(c->foldToggle.hidden);
    EXPECT_TRUE(PressAt(centre(&c->foldToggle)));
    Paint();
    EXPECT_EQ(Unfolded(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ColumnsShown(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(c->foldToggle.shownIndex, 0);
    // Unfolding makes the column the scroll target, and folding it again clears the target.
    EXPECT_EQ(group->scrollBox.scrollTarget, c->column);
    // Its toggle again folds it alone.
    EXPECT_TRUE(PressAt(centre(&c->foldToggle)));
    EXPECT_EQ(Unfolded(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(group->scrollBox.scrollTarget, nullptr);
}

TEST_F(ControlGroupRig, TextPressShowsAColumnAloneAndASecondShowsEveryOrdinaryColumn) {
    Column("First", false);
    Column("Second", false);
    Column("Third", false);
    Column("Expert", true);
    Show();
    // The advanced column would start folded; unfolding it first lets the press show that it folds
    // with the rest.
    Header(3)->SetExpanded(true);  // every column unfolded, the advanced one too
    Paint();
    ControlGroupHeader* second = Header(1);
    ASSERT_NE(second->caption, nullptr);
    EXPECT_TRUE(PressText(second));
    Paint();
    EXPECT_EQ(Unfolded(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(ColumnsShown(), (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(PressedLook(second));
    EXPECT_EQ(group->scrollBox.scrollTarget, second->column);
    // The column is the scroll target since the first press, so this one reaches the fold logic
    // and does not stop at scrolling.
    EXPECT_TRUE(PressText(second));
    Paint();
    // It folded as the only unfolded one: the ordinary columns come back, the advanced stays.
    EXPECT_EQ(Unfolded(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(ColumnsShown(), (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(PressedLook(second));
    EXPECT_FALSE(PressedLook(Header(3)));
}

TEST_F(ControlGroupRig, TextPressOnAPartlyHiddenColumnOnlyScrollsItIntoView) {
    // Eight boxes 80 wide take at least 640, more than twice the 300 the page is given, so the
    // last column cannot be in view.
    for (const char* caption : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"}) Column(caption, false);
    Show(Point{300, 400});
    ControlGroupHeader* last = group->headers.back();
    const Rect& clip = last->column->clipRect;
    ASSERT_LT(clip.right - clip.left, last->column->size.x) << "the last column must be scrolled out";
    ASSERT_NE(group->scrollBox.scrollTarget, last->column);
    // The header row does not scroll: its header is in view.
    EXPECT_TRUE(PressText(last));
    EXPECT_EQ(Unfolded(), std::vector<bool>(8, true));
    EXPECT_EQ(group->scrollBox.scrollTarget, last->column);
    // Now the scroll target: the next press runs the fold logic.
    EXPECT_TRUE(PressText(last));
    std::vector<bool> alone(8, false);
    alone.back() = true;
    EXPECT_EQ(Unfolded(), alone);
}

TEST_F(ControlGroupRig, ShowAdvancedFoldsAndUnfoldsEveryVisibleColumn) {
    Column("A", false);
    Column("B", false);
    Column("C", true);
    Header(1)->SetHiddenByModel(true);  // a hidden column keeps its state
    // False folds the ordinary A as well, not just the advanced C; B keeps its true because its
    // header is hidden.
    section->ShowAdvanced(false);
    EXPECT_EQ(Unfolded(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(ColumnsShown(), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(PressedLook(Header(0)));
    section->ShowAdvanced(true);
    EXPECT_EQ(Unfolded(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ColumnsShown(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(group->scrollBox.scrollTarget, Header(0)->column);
}

TEST_F(ControlGroupRig, LabelsComplementAndVisibility) {
    // Without columns there is nothing to see.
    EXPECT_TRUE(group->WantsHidden());
    EXPECT_EQ(group->labelColumn, nullptr);
    PSubLevel* header = PageParam(1690, "Band");
    PSubLevel* label = PageParam(1691, "Drive");
    group->SetHeaderParam(header);
    ASSERT_NE(group->labelColumn, nullptr);
    EXPECT_EQ(group->labelColumn->headerFlag, 1);
    EXPECT_NE(group->labelColumn->headerLabel.paramControl, nullptr);
    group->AddLabel(label);
    // A null label still adds a holder, marked as filler, so the list grows by one row either way.
    group->AddLabel(nullptr);
    ASSERT_EQ(group->labelHolders.size(), 2u);
    EXPECT_EQ(group->labelColumn->children.back(), group->labelHolders[1]);
    EXPECT_NE(dynamic_cast<ParamLabel*>(group->labelHolders[0]), nullptr);
    EXPECT_TRUE(group->labelHolders[1]->filler);
    EXPECT_EQ(group->labelHolders[0]->stretch[0], 2);
    EXPECT_EQ(group->labelHolders[0]->stretch[1], 3);
    MenuBox* complement = group->AddComplement();
    EXPECT_EQ(group->AddComplement(), complement);
    // The labels and the complement are siblings of the scroll box, not its children, so scrolling
    // the columns leaves them in place.
    EXPECT_EQ(group->bodyRow.children,
              (std::vector<Box*>{&group->labelMenu, &group->scrollBox, complement}));
    EXPECT_EQ(complement->kind, 2);
    ASSERT_NE(group->sizeStyle, nullptr);
    EXPECT_EQ(complement->fixedSize.x, group->sizeStyle->extent);
    EXPECT_TRUE(group->WantsHidden());  // labels and complement alone are no content
    MenuBox* column = Column("Column", false);
    EXPECT_FALSE(group->WantsHidden());
    column->SetHiddenByModel(true);
    // The page is not shown yet, so the hidden state is brought up to date by hand; after Show the
    // paint does it.
    column->UpdateHiddenState(false);
    EXPECT_TRUE(group->WantsHidden());
    column->SetHiddenByModel(false);
    column->UpdateHiddenState(false);
    Show();
    EXPECT_FALSE(group->hidden);
    EXPECT_FALSE(section->hidden);
    // The model hides the only column on the shown page: the group goes, and comes back.
    column->SetHiddenByModel(true);
    Paint();
    EXPECT_TRUE(group->hidden);
    column->SetHiddenByModel(false);
    Paint();
    EXPECT_FALSE(group->hidden);
    // Hiding and showing left the structure alone: both rows are still the group's children, in
    // the same order.
    EXPECT_EQ(group->children, (std::vector<Box*>{&group->headerRow, &group->bodyRow}));
}

}  // namespace
