// What one client may hold of the server: connections per address and in all, and the deadlines
// of request heads, upload bodies and stream messages. Clients come from several loopback
// addresses (the whitelist admits 127.0.0.0/24; 127.0.1.x stands for an outside address).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "web/server/web_host.h"

namespace {

using namespace webtest;
using testsupport::wait_until;

// Whether the server closed the connection (what it sent before is in `answer`).
bool closed_by_server(int fd, std::string& answer) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return n == 0 || errno == ECONNRESET;
        answer.append(buf, static_cast<size_t>(n));
    }
}

const char kTooMany[] =
    "HTTP/1.0 503 SERVICE UNAVAILABLE\r\nContent-Type: text/html; charset=UTF-8\r\nCache-Control: no-cache\r\n\r\n"
    "Too many connections from your address.";

ORLAVEX_LABELS("threads");
TEST(WebConnectionLimits, EachAddressHoldsAtMostItsShareAndTheTableMakesRoomForNewcomers) {
    Host host;
    host.Start("127.0.0.0/24");
    std::vector<int> idle;
    for (int i = 0; i < kWebConnectionsPerAddress; ++i) idle.push_back(connect_from("127.0.0.4", host.port));
    ASSERT_TRUE(wait_until([&] { return host.server->HeldConnections() == kWebConnectionsPerAddress; }));
    // One more from the same address is answered and closed at once; other addresses get in.
    const int extra = connect_from("127.0.0.4", host.port);
    std::string answer;
    EXPECT_TRUE(closed_by_server(extra, answer));
    EXPECT_EQ(answer, kTooMany);
    ::close(extra);
    EXPECT_EQ(http_exchange(host.port, "GET /websocket HTTP/1.0\r\n\r\n"), "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n");

    // The table full of idle connections of many addresses: a newcomer of an address holding
    // fewer takes the place of the busiest address's oldest one.
    for (int a = 10; static_cast<int>(idle.size()) < kWebConnections; ++a)
        for (int i = 0; i < kWebConnectionsPerAddress && static_cast<int>(idle.size()) < kWebConnections; ++i) {
            const std::string source = "127.0.0." + std::to_string(a);
            idle.push_back(connect_from(source.c_str(), host.port));
        }
    ASSERT_TRUE(wait_until([&] { return host.server->HeldConnections() == kWebConnections; }));
    EXPECT_EQ(http_exchange(host.port, "GET /websocket HTTP/1.0\r\n\r\n"), "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n");
    int evicted = 0;
    for (int fd : idle) {
        char c;
        if (::recv(fd, &c, 1, MSG_DONTWAIT) >= 0) ++evicted;  // data or the close
    }
    EXPECT_EQ(evicted, 1);
    for (int fd : idle) ::close(fd);
    EXPECT_TRUE(wait_until([&] { return host.server->HeldConnections() == 0; }));
}

ORLAVEX_LABELS("threads");
TEST(WebConnectionLimits, HeadsBodiesAndMessagesHaveDeadlines) {
    Host host;
    host.Start("127.0.0.0/24");
    const auto start = std::chrono::steady_clock::now();
    // Half a request head; nothing at all; half of an upload body; half of a stream message;
    // an outside client that sends nothing.
    const int half = connect_from("127.0.0.5", host.port);
    send_all(half, "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const int silent = connect_from("127.0.0.5", host.port);
    const int upload = connect_from("127.0.0.6", host.port);
    send_all(upload, "POST /upload/preset/-1/0/x HTTP/1.1\r\nContent-Length: 100000\r\n\r\n----b\r\n");
    WsClient stream;
    ASSERT_TRUE(stream.Open(host.port, "", "127.0.0.7"));
    send_all(stream.fd, std::string("\x81\x8A\x11\x22", 4));
    const int outside = connect_from("127.0.1.9", host.port);

    const std::string timedOut =
        "HTTP/1.0 408 REQUEST TIMEOUT\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nThe request did not arrive in time.";
    std::string answer;
    EXPECT_TRUE(closed_by_server(half, answer));
    EXPECT_EQ(answer, timedOut);
    // No connection is closed before its deadline.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWebHeadMs));
    answer.clear();
    EXPECT_TRUE(closed_by_server(silent, answer));
    EXPECT_EQ(answer, timedOut);
    answer.clear();
    EXPECT_TRUE(closed_by_server(upload, answer));
    EXPECT_NE(answer.find("Bad data received"), std::string::npos) << answer;
    EXPECT_EQ(stream.Receive().first, 0x88);
    EXPECT_TRUE(stream.Closed());
    answer.clear();
    EXPECT_TRUE(closed_by_server(outside, answer));
    EXPECT_NE(answer.find("Your IP address is: 127.0.1.9"), std::string::npos) << answer;
    for (int fd : {half, silent, upload, outside}) ::close(fd);
    EXPECT_TRUE(wait_until([&] { return host.server->HeldConnections() == 0; }));
}

}  // namespace
