// The whitelist from outside addresses: in a network namespace of the test's own, one end of a
// virtual link pair (this kernel offers no dummy links) holds 192.0.2.1 (the server's side), .2
// and .5; curl speaks from .2 or .5.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/test_support.h"
#include "web/server/web_host.h"

// Checks the address whitelist with connections whose source address is not loopback. The fixture
// enters a fresh network namespace and gives one interface three addresses, so the server and its
// clients run on one machine yet meet under different addresses. Plain requests made with curl
// show the verdict by their answer: the "NO WEBSOCKETS" reply means the whitelist let the client
// through, the 403 page means it did not. One WebSocket opened early is used again after the last
// text change, which by then refuses its address.
ORLAVEX_FILE_LABELS("netns");

namespace {

using namespace webtest;
using testsupport::ChildProcess;

struct WebNetns : ::testing::Test {
    std::unique_ptr<testsupport::ScopedNetNamespace> ns;
    void SetUp() override {
        ns = std::make_unique<testsupport::ScopedNetNamespace>();
        if (!ns->ok()) GTEST_SKIP() << ns->error();
        // The link has to exist before it can take addresses, so the order of the commands
        // matters. A failing command ends the set-up with its own output as the message.
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{"ip", "link", "add", "web0", "type", "veth", "peer", "name", "web1"},
              std::vector<std::string>{"ip", "addr", "add", "192.0.2.1/24", "dev", "web0"},
              std::vector<std::string>{"ip", "addr", "add", "192.0.2.2/24", "dev", "web0"},
              std::vector<std::string>{"ip", "addr", "add", "192.0.2.5/24", "dev", "web0"},
              std::vector<std::string>{"ip", "link", "set", "web0", "up"},
              std::vector<std::string>{"ip", "link", "set", "web1", "up"}}) {
            ChildProcess ip(argv);
            ASSERT_EQ(ip.Wait(), 0) << ip.Output();
        }
    }
    // Runs after a skipped set-up too, so it must cope with a namespace that was never usable.
    void TearDown() override { ns.reset(); }
};

// What curl receives from the server's address when it speaks from `from` (status line and body).
std::string curl_from(const char* from, uint16_t port) {
    // The -i option puts the status line and headers in front of the body, which lets a test
    // compare the reply from its first byte.
    ChildProcess curl({"curl", "-s", "-i", "--max-time", "10", "--interface", from,
                       "http://192.0.2.1:" + std::to_string(port) + "/websocket"});
    curl.Wait();
    return curl.Output();
}

TEST_F(WebNetns, OutsideAddressesByTheWhitelist) {
    Host host;
    host.Start("192.0.2.0/30");
    const uint16_t port = host.port;
    const std::string admitted = "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n";
    EXPECT_EQ(curl_from("192.0.2.2", port), admitted);
    const std::string refused = curl_from("192.0.2.5", port);
    EXPECT_EQ(refused.rfind("HTTP/1.0 403 FORBIDDEN\r\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("<b>Your IP address is: 192.0.2.5</b>"), std::string::npos) << refused;

    // A WebSocket from .2 stays open while the text changes; the next connection is judged anew.
    WsClient ws;
    {
        ws.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, "192.0.2.2", &local.sin_addr);
        // Binding before connecting fixes the source address the server sees; port 0 leaves the
        // port to the kernel.
        ASSERT_EQ(::bind(ws.fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        timeval tv{10, 0};
        ::setsockopt(ws.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, "192.0.2.1", &a.sin_addr);
        ASSERT_EQ(::connect(ws.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        send_all(ws.fd, "GET / HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        char c;
        // Reading one byte at a time stops exactly after the blank line, so no byte of a following
        // frame is lost. The receive timeout ends the loop if the server stays silent.
        while (ws.handshake.find("\r\n\r\n") == std::string::npos && ::recv(ws.fd, &c, 1, 0) == 1)
            ws.handshake.push_back(c);
        ASSERT_EQ(ws.handshake.rfind("HTTP/1.1 101 ", 0), 0u);
    }
    struct Step {
        const char* text;
        bool admitsTwo;
        bool admitsFive;
    };
    const Step steps[] = {
        {"192.0.2.*", true, true},
        {"192.0/16", true, true},
        {"", false, false},
        {"/", false, false},
        {"1.2.3.4/40", false, false},
        {"192.0.2.5", false, true},
    };
    for (const Step& s : steps) {
        host.SetWhitelist(s.text);
        EXPECT_EQ(curl_from("192.0.2.2", port) == admitted, s.admitsTwo) << s.text;
        EXPECT_EQ(curl_from("192.0.2.5", port) == admitted, s.admitsFive) << s.text;
        // 127.0.0.1 is always admitted.
        EXPECT_EQ(http_exchange(port, "GET /websocket HTTP/1.0\r\n\r\n"), admitted) << s.text;
    }
    // The last step admits .5 but not .2, yet this socket from .2 must still be answered. 0x81 is
    // a final text frame, 0x82 a final binary one.
    ws.Send(0x81, "/update-1/");
    const auto reply = ws.Receive();
    EXPECT_EQ(reply.first, 0x82);
    EXPECT_EQ(reply.second, std::string("\0\0", 2));
}

}  // namespace
