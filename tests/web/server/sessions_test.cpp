// Web sessions without a running server: unguessable ids (fresh servers in the same second do
// not repeat each other; 63 random bits), scopes per slot, the fixed session -1, and the least recently used
// session giving way to a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "web/server/web_server.h"

namespace {

TEST(WebSessions, IdsScopesAndTheOldestGivingWay) {
    // Servers made at the same moment: their first ids differ (they come from the system's
    // random source, not from a generator seeded with the time).
    std::set<SessionId> firsts;
    for (int i = 0; i < 8; ++i) firsts.insert(std::make_unique<WebServer>()->NewSession());
    EXPECT_EQ(firsts.size(), 8u);

    WebServer server;
    EXPECT_EQ(server.SessionView(-1), 29);
    EXPECT_EQ(server.SessionView(12345), -1);
    std::vector<SessionId> ids;
    for (int k = 0; k < kWebSessions; ++k) {
        ids.push_back(server.NewSession());
        EXPECT_NE(ids.back(), -1);
        EXPECT_NE(ids.back(), 0);
        EXPECT_EQ(server.SessionView(ids.back()), 2 * k + 3);
    }
    // Use every session but the fourth: it becomes the least recently used.
    for (int k = 0; k < kWebSessions; ++k)
        if (k != 3) server.SessionView(ids[static_cast<size_t>(k)]);
    const SessionId fresh = server.NewSession();
    EXPECT_EQ(server.SessionView(fresh), 2 * 3 + 3);
    EXPECT_EQ(server.SessionView(ids[3]), -1);
    EXPECT_EQ(server.SessionState(ids[3]), nullptr);
    EXPECT_NE(server.SessionState(fresh), nullptr);
    EXPECT_NE(server.SessionState(-1), nullptr);
    for (int k = 0; k < kWebSessions; ++k)
        if (k != 3) {
            EXPECT_EQ(server.SessionView(ids[static_cast<size_t>(k)]), 2 * k + 3);
        }
}

// Ids carry 63 random bits: among 64 of them the largest is at least 2^62 (all 64 below it has
// the chance 2^-64), and every one is positive (0 asks for a new session, -1 is the fixed one).
TEST(WebSessions, IdsSpanSixtyThreeRandomBits) {
    WebServer server;
    SessionId largest = 0;
    for (int i = 0; i < 64; ++i) {
        const SessionId id = server.NewSession();
        EXPECT_GT(id, 0);
        largest = std::max(largest, id);
    }
    EXPECT_GE(largest, SessionId{1} << 62);
}

}  // namespace
