// The route table read as the dispatcher and the safety checks read it: which row a path lands
// on, what that row guards, and that no row is hidden behind an earlier one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "web/server/route_guards.h"

namespace {

// Rows are tried in order: a row placed behind a broader prefix (or the same path) would never
// be reached, and its handler and guard would silently be another row's.
TEST(RouteTable, EveryRowIsTheRowOfItsOwnPath) {
    for (const Route& row : route_table()) EXPECT_EQ(find_route(row.path), &row) << row.path;
}

// Uploads change files: each is refused for other sites' pages and needs the right to change
// presets. A direct row (served before the model is looked up) has a handler.
TEST(RouteTable, UploadsAreGuardedAndDirectRowsHaveHandlers) {
    int uploads = 0;
    for (const Route& row : route_table()) {
        if (row.receivesBody) {
            ++uploads;
            EXPECT_TRUE(row.crossSiteRefused) << row.path;
            EXPECT_EQ(row.right, RouteRight::EditPresets) << row.path;
            EXPECT_NE(row.handler, nullptr) << row.path;
        }
        if (row.direct) {
            EXPECT_NE(row.handler, nullptr) << row.path;
        }
        if (row.right == RouteRight::EditPresets) {
            EXPECT_TRUE(row.crossSiteRefused) << row.path;
        }
    }
    EXPECT_GT(uploads, 0);
}

TEST(RouteTable, PathsLandOnTheirRows) {
    struct Case {
        const char* path;
        const char* row;  // null: no row
        bool crossSiteRefused;
        RouteRight right;
        bool receivesBody;
    };
    const Case cases[] = {
        {"/update123/", "/update", true, RouteRight::Items, false},
        {"/json?5", "/json", true, RouteRight::Items, false},
        {"/websocket", "/websocket", false, RouteRight::None, false},
        {"/websocketx", nullptr, false, RouteRight::None, false},
        {"/kz", "/kz", false, RouteRight::None, false},
        {"/kzx", nullptr, false, RouteRight::None, false},
        {"/download/preset/12", "/download/preset", true, RouteRight::ViewPresets, false},
        // A family without a handler of its own is served as a file but guarded like its routes.
        {"/download/other", "/download/", true, RouteRight::ViewPresets, false},
        {"/preset.zqv/3", "/preset.zqv/", true, RouteRight::ViewPresets, false},
        {"/preset.other", "/preset.", true, RouteRight::ViewPresets, false},
        {"/presets/2?7", "/presets/", false, RouteRight::ViewPresets, false},
        {"/upload/preset.kzs?4", "/upload/preset.kzs", true, RouteRight::EditPresets, true},
        {"/upload/preset/x.kzs", "/upload/preset/", true, RouteRight::EditPresets, true},
        {"/upload/update", "/upload/update", true, RouteRight::EditPresets, true},
        {"/upload/other", "/upload/", true, RouteRight::EditPresets, false},
        {"/load/preset/1/2", "/load/preset", true, RouteRight::EditPresets, false},
        {"/load/other", "/load/", true, RouteRight::EditPresets, false},
        {"/right/300,800?9", "/right/", false, RouteRight::None, false},
        {"/index.html", nullptr, false, RouteRight::None, false},
    };
    for (const Case& c : cases) {
        const Route* row = find_route(c.path);
        if (!c.row) {
            EXPECT_EQ(row, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.path;
        EXPECT_STREQ(row->path, c.row) << c.path;
        EXPECT_EQ(row->crossSiteRefused, c.crossSiteRefused) << c.path;
        EXPECT_EQ(row->right, c.right) << c.path;
        EXPECT_EQ(row->receivesBody, c.receivesBody) << c.path;
    }
}

}  // namespace
