// A control group and a list group as drawn into the memory draw buffer at 900 x 600, against
// the golden picture tests/gui/goldens/groups.png: the group with its labels, two ordinary
// columns and a folded advanced one under the header row, and a complement; the list of four
// rows of which three are in use, the first one fixed, with its add button.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/pages/control_group.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/list_group.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/png_golden.h"
#include "gui/widgets/sized_box.h"
#include "params/p_list_manager.h"

using namespace pagetest;

namespace {

TEST_F(PageRig, ControlAndListGroupsAsDrawn) {
    ColourStyle cellColour, complementColour, rowColour;
    cellColour.SetBackgroundColour(0xFFC8A040);
    complementColour.SetBackgroundColour(0xFF5080D0);
    rowColour.SetBackgroundColour(0xFF40C060);
    std::vector<std::pair<WidgetHolder*, std::unique_ptr<SizedBox>>> cells;
    auto cell = [&](WidgetHolder* holder, ColourStyle* colour) {
        cells.emplace_back(holder, std::make_unique<SizedBox>(Point{90, 28}, Point{90, 28}));
        cells.back().second->SetColourStyle(colour);
        holder->AddWidget(cells.back().second.get(), false, nullptr, 0.0f);
    };

    MainPage* page = Page("/groups", 1801, true);
    FreeflowSection* section = page->AddSection(PageParam(1802, "Groups"));
    ControlGroup* group = section->AddControlGroup(PageParam(1803, "Group"));
    group->SetHeaderParam(PageParam(1804, "Band"));
    group->AddLabel(PageParam(1805, "Drive"));
    group->AddLabel(PageParam(1806, "Release"));
    int32_t id = 1810;
    for (const char* caption : {"Low", "High", "Expert"}) {
        MenuBox* menu = group->AddMenu(PageParam(id++, caption), caption[0] == 'E', "");
        MenuColumn* column = menu->AddColumn(false, 0);
        cell(column, &cellColour);
        cell(column, &cellColour);
    }
    MenuColumn* complement = group->AddComplement()->AddColumn(false, 0);
    cell(complement, &complementColour);

    PListManager* list = numtest::declare<PListManager>(
        model, numtest::pool(model), 1820, 1, 0, 4, 1, 3, numtest::key_of("Gp"), numtest::names_of("List"),
        numtest::names_of("Entries"), "Entries|%d", [](int) {}, [](int, int) {}, [](int, bool) {});
    list->Compact();
    FreeflowSection* listSection = page->AddSection(PageParam(1821, "List"));
    ListGroup* rows = listSection->AddListGroup(list, false, false);
    for (int r = 0; r < 4; ++r) {
        rows->AddRow();
        cell(rows->GetOrAddColumn(0, false), &rowColour);
    }

    navigation->NavigateToUrl("/groups");
    ASSERT_EQ(Current(), page);
    Open(Point{900, 600});
    Paint();
    Paint();

    // The state the picture shows.
    EXPECT_FALSE(group->headerRow.hidden);
    EXPECT_EQ(group->headers.size(), 3u);
    EXPECT_TRUE(group->headers[2]->column->hidden);
    EXPECT_FALSE(group->headers[0]->column->hidden);
    EXPECT_FALSE(rows->deleteButtons[0]->enabled);
    EXPECT_TRUE(rows->deleteButtons[1]->enabled);
    EXPECT_TRUE(rows->deleteButtons[3]->hidden);
    EXPECT_TRUE(rows->addButton.enabled);
    EXPECT_TRUE(golden::matches_golden("groups", buffer.pixels.data(), static_cast<int>(buffer.width),
                                       static_cast<int>(buffer.height)));

    for (auto& [holder, box] : cells) holder->RemoveChild(box.get());
}

}  // namespace
