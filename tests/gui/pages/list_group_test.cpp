// List groups: the add and delete buttons follow the list's count, bounds, first removable
// entry, activity and inclusion; rows beyond the count are hidden; presses insert and remove
// entries through the list manager (whose entry operations are recorded here); the columns the
// layout asks for by index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/pages/freeflow_section.h"
#include "gui/pages/list_group.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/widgets/text.h"
#include "params/p_list_manager.h"

using namespace pagetest;

namespace {

constexpr int kRows = 4;

struct ListGroupRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        page = Page("/list", 1701, true);
        section = page->AddSection(nullptr);
    }
    void TearDown() override {
        for (auto& w : cells) w.first->RemoveChild(w.second.get());
        cells.clear();
        PageRig::TearDown();
    }
    // A list of kRows entries, first removable entry `fixed`, with count n, and a group over it
    // with a row of one cell per entry.
    ListGroup* Make(int fixed, int32_t minimum, int32_t n, bool hasHeaders = false, bool advanced = false) {
        list = numtest::declare<PListManager>(
            model, numtest::pool(model), nextId++, fixed, minimum, kRows, 1, n, numtest::key_of("Ls"),
            numtest::names_of("List"), numtest::names_of("Entries"), "Entries|%d",
            [this](int i) { items[static_cast<size_t>(i)] = 0; },
            [this](int from, int to) {
                moves.push_back(std::to_string(from) + ">" + std::to_string(to));
                items[static_cast<size_t>(to)] = items[static_cast<size_t>(from)];
            },
            [](int, bool) {});
        list->Compact();
        for (int i = 0; i < kRows; ++i) items[static_cast<size_t>(i)] = i < n ? 10 + i : 0;
        ListGroup* g = section->AddListGroup(list, hasHeaders, advanced);
        EXPECT_NE(g, nullptr);
        for (int r = 0; r < kRows; ++r) {
            g->AddRow();
            MenuColumn* column = g->GetOrAddColumn(0, false);
            cells.emplace_back(column, visible_box(&content, Point{80, 24}));
            column->AddWidget(cells.back().second.get(), false, nullptr, 0.0f);
        }
        moves.clear();
        return g;
    }
    std::string Enabled(ListGroup* g) {
        std::string s;
        for (ListGroup::DeleteButton* b : g->deleteButtons) s.push_back(b->enabled ? '1' : '0');
        return s;
    }
    std::string Hidden(ListGroup* g) {
        std::string s;
        for (ListGroup::DeleteButton* b : g->deleteButtons) s.push_back(b->hiddenByModel ? 'h' : '-');
        return s;
    }

    MainPage* page = nullptr;
    FreeflowSection* section = nullptr;
    PListManager* list = nullptr;
    int32_t nextId = 1702;
    std::vector<int> items = std::vector<int>(kRows, 0);  // what each entry holds
    std::vector<std::string> moves;
    std::vector<std::pair<MenuColumn*, std::unique_ptr<Box>>> cells;
};

TEST_F(ListGroupRig, ButtonsFollowTheCountAndTheBounds) {
    struct Case {
        const char* name;
        int fixed;
        int32_t minimum;
        int32_t count;
        bool add;
        const char* deletes;
        const char* hidden;
    };
    const Case cases[] = {
        {"at the maximum", 0, 0, kRows, false, "1111", "----"},
        {"at the minimum", 0, 2, 2, true, "0000", "--hh"},
        {"before the first removable", 2, 0, 3, true, "0010", "---h"},
        {"empty", 0, 0, 0, true, "0000", "hhhh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListGroup* g = Make(c.fixed, c.minimum, c.count);
        ASSERT_EQ(list->value.load(), c.count);
        EXPECT_EQ(g->addButton.enabled, c.add);
        EXPECT_EQ(Enabled(g), c.deletes);
        EXPECT_EQ(Hidden(g), c.hidden);
    }
}

TEST_F(ListGroupRig, AnInactiveOrExcludedListOffersNothing) {
    ListGroup* g = Make(0, 0, 2);
    EXPECT_EQ(Enabled(g), "1100");
    list->active.store(false);
    g->UpdateActiveState();
    EXPECT_TRUE(g->addButton.inactive);
    EXPECT_TRUE(g->deleteButtons[0]->inactive);
    list->active.store(true);
    list->SetIncluded(false);
    g->UpdateValue();
    EXPECT_FALSE(g->addButton.inactive);
    EXPECT_FALSE(g->addButton.enabled);
    EXPECT_EQ(Enabled(g), "0000");
}

TEST_F(ListGroupRig, DeletingRowZeroMovesTheOthersUpAndAddAppends) {
    ListGroup* g = Make(0, 0, 3);
    navigation->NavigateToUrl("/list");
    Open(Point{600, 500});
    Paint();
    ListGroup::DeleteButton* first = g->deleteButtons[0];
    ASSERT_FALSE(first->hidden);
    EXPECT_TRUE(PressAt(centre(first)));
    EXPECT_EQ(moves, (std::vector<std::string>{"1>0", "2>1"}));
    EXPECT_EQ(items, (std::vector<int>{11, 12, 0, 0}));
    EXPECT_EQ(list->value.load(), 2);
    g->controller.Refresh();  // what the model does on a change of the count
    EXPECT_EQ(Hidden(g), "--hh");
    Paint();
    moves.clear();
    items[2] = 99;  // left over: the new entry must come cleared
    ASSERT_FALSE(g->addButton.hidden);
    EXPECT_TRUE(PressAt(centre(&g->addButton)));
    EXPECT_EQ(list->value.load(), 3);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(items, (std::vector<int>{11, 12, 0, 0}));
    // A press on a row beyond the count changes nothing.
    EXPECT_TRUE(g->deleteButtons[3]->OnPressed(&window));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(list->value.load(), 3);
}

TEST_F(ListGroupRig, ColumnsByIndexAndTheAddButton) {
    ListGroup* g = Make(0, 0, 1, true, true);
    // Column 0 holds the delete buttons; index -1 names it, index 0 the first cell column.
    EXPECT_EQ(g->deleteColumn, g->columns.front());
    EXPECT_EQ(g->GetOrAddColumn(-1, false), g->deleteColumn);
    ASSERT_EQ(g->columns.size(), 2u);
    EXPECT_EQ(g->GetOrAddColumn(0, false), g->columns[1]);
    EXPECT_EQ(g->columns[1]->headerFlag, 1);  // the list's columns have headers
    MenuColumn* added = g->GetOrAddColumn(1, true);
    EXPECT_EQ(g->columns.size(), 3u);
    EXPECT_TRUE(added->advanced);
    EXPECT_EQ(g->deleteColumn->stretch[0], 0);
    EXPECT_EQ(g->deleteButtons[0]->icon->content->codePoint, 0xF2ED);
    EXPECT_EQ(g->addButton.icon->content->codePoint, 0xF0FE);
    ASSERT_NE(g->addButton.caption, nullptr);
    EXPECT_EQ(controltest::utf8_of(g->addButton.caption->codepoints), "Add item");
    // The columns scroll inside the menu; an advanced list's add button shows with the advanced
    // widgets.
    EXPECT_EQ(g->columnsRow.parent, g->scrollBox);
    EXPECT_EQ(g->children.back(), &g->addArea);
    EXPECT_TRUE(g->addArea.hiddenByCode);
    section->ShowAdvanced(true);
    EXPECT_FALSE(g->addArea.hiddenByCode);
    section->ShowAdvanced(false);
    EXPECT_TRUE(g->addArea.hiddenByCode);
    // Without headers the new columns have none.
    ListGroup* plain = Make(0, 0, 1);
    EXPECT_EQ(plain->columns[1]->headerFlag, 0);
    EXPECT_EQ(plain->GetOrAddColumn(-1, false)->headerFlag, 1);
}

}  // namespace
