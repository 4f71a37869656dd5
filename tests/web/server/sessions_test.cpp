// Web sessions without a running server: unguessable ids (fresh servers in the same second do
// not repeat each other), scopes per slot, the fixed session -1, and the least recently used
// session giving way to a new one.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "web/server/web_server.h"

namespace {

TEST(WebSessions, IdsScopesAndTheOldestGivingWay) {
    // Servers made at the same moment: their first ids differ (they come from the system's
    // random source, not from a generator seeded with the time).
    std::set<int> firsts;
    for (int i = 0; i < 8; ++i) firsts.insert(std::make_unique<WebServer>()->NewSession());
    EXPECT_EQ(firsts.size(), 8u);

    WebServer server;
    EXPECT_EQ(server.SessionView(-1), 29);
    EXPECT_EQ(server.SessionView(12345), -1);
    std::vector<int> ids;
    for (int k = 0; k < kWebSessions; ++k) {
        ids.push_back(server.NewSession());
        EXPECT_NE(ids.back(), -1);
        EXPECT_NE(ids.back(), 0);
        EXPECT_EQ(server.SessionView(ids.back()), 2 * k + 3);
    }
    // Use every session but the fourth: it becomes the least recently used.
    for (int k = 0; k < kWebSessions; ++k)
        if (k != 3) server.SessionView(ids[static_cast<size_t>(k)]);
    const int fresh = server.NewSession();
    EXPECT_EQ(server.SessionView(fresh), 2 * 3 + 3);
    EXPECT_EQ(server.SessionView(ids[3]), -1);
    EXPECT_EQ(server.SessionState(ids[3]), nullptr);
    EXPECT_NE(server.SessionState(fresh), nullptr);
    EXPECT_NE(server.SessionState(-1), nullptr);
    for (int k = 0; k < kWebSessions; ++k)
        if (k != 3) EXPECT_EQ(server.SessionView(ids[static_cast<size_t>(k)]), 2 * k + 3);
}

}  // namespace
