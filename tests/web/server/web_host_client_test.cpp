// The test client's reading of an answer: what the server sent up to its close is the answer; a
// read the receive watchdog ended is marked cut short, so that a head whose body was still being
// worked out never passes for a whole answer without a body.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "web/server/web_host.h"

namespace {

using namespace webtest;

// A listening socket on the loopback with a port of the system's choosing.
struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    uint16_t port = 0;
    Listener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

TEST(TestClient, AnAnswerEndsAtTheServersCloseAndAWatchdogsEndIsMarked) {
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n";
    struct Case {
        const char* name;
        bool closed;  // the server closes after the head and body; otherwise it sends the head only
        std::string expected;
    };
    const Case cases[] = {
        {"closed after the body", true, head + "{ }\n"},
        {"the body still to come", false, head + kAnswerCutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener server;
        ASSERT_NE(server.port, 0);
        const int client = connect_to("127.0.0.1", server.port);
        ASSERT_GE(client, 0);
        // A short watchdog stands for the long one: nobody sends the rest, so only its end
        // ends the read.
        timeval shortWatch{0, 200000};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &shortWatch, sizeof shortWatch);
        const int peer = ::accept(server.fd, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        send_all(peer, head);
        if (c.closed) {
            send_all(peer, "{ }\n");
            ::close(peer);
        }
        EXPECT_EQ(read_to_end(client), c.expected);
        ::close(client);
        if (!c.closed) ::close(peer);
    }
}

}  // namespace
