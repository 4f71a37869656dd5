// The remote-control server on real loopback sockets with its real threads: TCP and UDP, both
// protocols, take-over by a second client, restart on the same port, and a clean stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"
#include "fmrds/rds_text.h"
#include "fmrds/uecp_config.h"
#include "fmrds/uecp_server.h"
#include "rds_test_util.h"
#include "uecp_test_util.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

using uecptest::eventually;
using uecptest::script;

namespace {

int thread_count() {
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

// The thread count once joined threads have left /proc: a joined thread's entry can stay listed
// for a moment after its join returns, so the smallest count over a few short looks.
int settled_thread_count() {
    int n = thread_count();
    for (int look = 0; look < 20; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = std::min(n, thread_count());
    }
    return n;
}

// True when the peer closed the connection (within about two seconds).
bool closed_by_peer(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return false;
    char c;
    return recv(fd, &c, 1, 0) <= 0;
}

class UecpServerTest : public ::testing::Test {
protected:
    rdstest::Encoder enc;
    UecpConfig config;
    UecpServer server;
    RDS& rds = enc.rds();
    RdsGroupSource& ps = *enc.rds().sources[GroupPs];

    int StartServer(int slot, int udp, int mode, int port = 0) {
        config.mode[slot] = mode;
        EXPECT_TRUE(server.Start(slot, udp, port, &config, enc.engine.settings, CpuAffinitySetting{}));
        EXPECT_TRUE(eventually([&] { return server.ListeningPort() > 0; }));
        return server.ListeningPort();
    }
    bool SendText(int fd, const std::string& s) { return uecptest::send_all(fd, s.data(), s.size()); }
};

}  // namespace

TEST_F(UecpServerTest, TcpUecpFramesInPieces) {
    const int port = StartServer(0, 0, 0);
    EXPECT_EQ(server.GetPort(), 0);
    EXPECT_EQ(server.IsUdp(), 0);
    int fd = uecptest::tcp_connect(port);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(eventually([&] { return config.connected[0] == 1; }));
    uecptest::Bytes f = uecptest::frame({0x01, 0, 0, 0xC2, 0x01, 0x07, 0, 0, 10});
    ASSERT_TRUE(uecptest::send_all(fd, f.data(), 5));
    ASSERT_TRUE(eventually([&] { return config.packetCount[0] == 0; }));
    ASSERT_TRUE(uecptest::send_all(fd, f.data() + 5, f.size() - 5));
    EXPECT_TRUE(eventually([&] { return ps.pi == 0xC201 && ps.pty == 10; }));
    EXPECT_EQ(config.packetCount[0], 2);
    close(fd);
    EXPECT_TRUE(eventually([&] { return config.connected[0] == 0; }));
    server.Stop();
}

TEST_F(UecpServerTest, LongUnfinishedFrameIsDroppedWithoutOverrun) {
    const int port = StartServer(2, 0, 0);
    int fd = uecptest::tcp_connect(port);
    ASSERT_GE(fd, 0);
    // an opening byte and 1500 bytes without an end, then a good frame
    std::string noise(1501, 'x');
    noise[0] = static_cast<char>(0xFE);
    ASSERT_TRUE(SendText(fd, noise));
    uecptest::Bytes f = uecptest::frame({0x01, 0, 0, 0x0B, 0x0C});
    // send the frame repeatedly until it is seen: how the noise splits into receives varies
    EXPECT_TRUE(eventually([&] {
        uecptest::send_all(fd, f.data(), f.size());
        return ps.pi == 0x0B0C;
    }));
    close(fd);
    server.Stop();
}

TEST_F(UecpServerTest, TcpTextAndSecondClientTakesOver) {
    const int port = StartServer(1, 0, 1);
    int first = uecptest::tcp_connect(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(SendText(first, "PARSE=1\r\nRT=Artist Title\r\n"));
    ASSERT_TRUE(eventually([&] { return script(rds, GroupRadioText) == "Artist Title"; }));

    int second = uecptest::tcp_connect(port);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(closed_by_peer(first));
    // the parser state carries over to the new session
    ASSERT_TRUE(SendText(second, "RT+=1,0,4,4,6,5\n"));
    EXPECT_TRUE(eventually([&] { return script(rds, GroupRadioText) == "\\+01Artis\\-t\\+04 Title\\-"; }));
    ASSERT_TRUE(SendText(second, "DPS=Hi\n"));
    EXPECT_TRUE(eventually([&] { return script(rds, GroupPs) == "<Hi"; }));
    EXPECT_EQ(config.connected[1], 1);
    // a long line is cut into receives without overrunning the buffer
    ASSERT_TRUE(SendText(second, "PTYN=" + std::string(3000, 'y') + "\nPI=FACE\n"));
    EXPECT_TRUE(eventually([&] { return ps.pi == 0xFACE; }));
    close(first);
    close(second);
    server.Stop();
    EXPECT_EQ(config.connected[1], 0);
    EXPECT_EQ(config.packetCount[1], 0);
}

// Text commands over TCP as a playout sends them, in several segments: a command runs when its
// line end arrives, never on a segment boundary; a line without an end runs once the client has
// been quiet for kUecpLineQuietMs or closes the connection; a keyword alone on a line takes its
// value from the next segment.
TEST_F(UecpServerTest, TcpTextRunsWhenItsLineEndArrives) {
    const int port = StartServer(1, 0, 1);
    struct Case {
        const char* what;
        std::vector<std::string> segments;  // sent 100 ms apart
        bool close;                         // the client closes after the last
        std::string ps;                     // the PS script it gives, and not before the last segment
    };
    const Case cases[] = {
        {"split inside the text", {"PS=HAL", "FCMD\r\n"}, false, "HALFCMD"},
        {"split before the line end", {"PS=WHOLE", "\n"}, false, "WHOLE"},
        {"split after the keyword", {"PS", "=KEYWORD\r\n"}, false, "KEYWORD"},
        {"value on the next line", {"PS\n", "=NEXT\n"}, false, "NEXT"},
        {"two commands, the second split", {"PI=C201\r\nPS=TW", "O\r\n"}, false, "TWO"},
        {"no line end: the close", {"PS=CLOSED"}, true, "CLOSED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rds.SetText(GroupPs, "START", 0, 0);
        int fd = uecptest::tcp_connect(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(eventually([&] { return config.connected[1] == 1; }));
        for (size_t i = 0; i < c.segments.size(); ++i) {
            if (i > 0) {
                // Nothing of the command runs while its line is unfinished.
                EXPECT_FALSE(eventually([&] { return script(rds, GroupPs) != "START"; }, 100)) << script(rds, GroupPs);
            }
            ASSERT_TRUE(SendText(fd, c.segments[i]));
        }
        if (c.close) {
            EXPECT_FALSE(eventually([&] { return script(rds, GroupPs) != "START"; }, 100)) << script(rds, GroupPs);
            close(fd);
            fd = -1;
        }
        EXPECT_TRUE(eventually([&] { return script(rds, GroupPs) == c.ps; })) << script(rds, GroupPs);
        if (fd >= 0) close(fd);
        ASSERT_TRUE(eventually([&] { return config.connected[1] == 0; }));
    }
    EXPECT_EQ(ps.pi, 0xC201);
    // A line without an end on an open connection runs after the quiet time, not before.
    int fd = uecptest::tcp_connect(port);
    ASSERT_GE(fd, 0);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendText(fd, "PI=BEEF"));
    ASSERT_TRUE(eventually([&] { return ps.pi == 0xBEEF; }));
    // The server counts the quiet time in whole milliseconds of the steady clock (its start cut
    // down to one), so it may run up to 1 ms before the full time has passed.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(kUecpLineQuietMs - 1));
    close(fd);
    server.Stop();
}

// The bad-input table on each kind of server: random bytes, a command cut off by its
// connection's end, and 200 connections one after the other; the server then takes the next
// command.
TEST_F(UecpServerTest, BadInputLeavesTheServerTakingCommands) {
    struct Case {
        const char* what;
        int udp, mode;
    };
    for (const Case& c : {Case{"text over TCP", 0, 1}, Case{"frames over TCP", 0, 0}, Case{"text over UDP", 1, 1}}) {
        SCOPED_TRACE(c.what);
        const int port = StartServer(0, c.udp, c.mode);
        std::mt19937 random(182);
        std::string noise(64 * 1024, '\0');
        for (char& ch : noise) ch = char(random());
        if (c.udp) {
            int fd = uecptest::udp_socket();
            for (size_t at = 0; at < noise.size(); at += 1024) uecptest::send_udp(fd, port, noise.data() + at, 1024);
            close(fd);
        } else {
            int fd = uecptest::tcp_connect(port);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(SendText(fd, noise));
            close(fd);
            fd = uecptest::tcp_connect(port);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(SendText(fd, c.mode ? std::string("PTY=") : std::string("\xFE\x00\x00\x00", 4)));
            close(fd);
            EXPECT_TRUE(uecptest::connections_one_by_one(port, 200));
        }
        const uecptest::Bytes f = uecptest::frame({0x01, 0, 0, 0x12, 0x34});
        const std::string line = "PI=1234\r\n";
        int fd = c.udp ? uecptest::udp_socket() : uecptest::tcp_connect(port);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(eventually(
            [&] {
                if (c.udp)
                    uecptest::send_udp(fd, port, line.data(), line.size());
                else if (c.mode)
                    SendText(fd, line);
                else
                    uecptest::send_all(fd, f.data(), f.size());
                return ps.pi == 0x1234;
            },
            10000));
        close(fd);
        server.Stop();
        ps.pi = 0;
    }
}

TEST_F(UecpServerTest, UdpTextAndFrames) {
    const int port = StartServer(3, 1, 1);
    EXPECT_EQ(server.IsUdp(), 1);
    // a UDP server is in session while it listens
    EXPECT_TRUE(eventually([&] { return config.connected[3] == 1; }));
    int fd = uecptest::udp_socket();
    ASSERT_GE(fd, 0);
    std::string line = "PI=ABCD\n";
    EXPECT_TRUE(eventually([&] {
        uecptest::send_udp(fd, port, line.data(), line.size());
        return ps.pi == 0xABCD;
    }));
    // A datagram is one message, whole: a command without a line end runs as it came.
    const std::string bare = "PI=DCBA";
    EXPECT_TRUE(eventually([&] {
        uecptest::send_udp(fd, port, bare.data(), bare.size());
        return ps.pi == 0xDCBA;
    }, 400));
    // an empty datagram ends the session; the next one starts again on the same socket
    uecptest::send_udp(fd, port, "", 0);
    config.mode[3] = 0;
    uecptest::Bytes f = uecptest::frame({0x05, 0, 0, 0x00});
    EXPECT_TRUE(eventually([&] {
        uecptest::send_udp(fd, port, f.data(), f.size());
        return ps.ms == 0;
    }));
    // an idle listener does not pile up session starts while the worker is in session
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_LE(server.PendingSessionStarts(), 1);
    close(fd);
    server.Stop();
    EXPECT_EQ(config.connected[3], 0);
}

TEST_F(UecpServerTest, NewConnectionWaitsForASlowSessionToEnd) {
    const int port = StartServer(0, 0, 1);
    int first = uecptest::tcp_connect(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(eventually([&] { return config.connected[0] == 1; }));
    int second = -1;
    {
        // Hold the PS script so that the first session's worker is stuck in its command for
        // longer than a hand-over used to wait.
        RdsTextSource* source = rds.texts[GroupPs];
        std::unique_lock<std::mutex> hold(source->scriptLock);
        ASSERT_TRUE(SendText(first, "PS=FIRST\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        second = uecptest::tcp_connect(port);
        ASSERT_GE(second, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
    }
    ASSERT_TRUE(SendText(second, "PI=5EC0\n"));
    EXPECT_TRUE(eventually([&] { return ps.pi == 0x5EC0; }));
    EXPECT_EQ(script(rds, GroupPs), "FIRST");
    close(first);
    close(second);
    server.Stop();
}

TEST_F(UecpServerTest, StopLeavesNoThreadAndThePortCanBeBoundAgain) {
    // a first thread lets sanitizer runtimes start their own helper threads before the count
    std::thread([] {}).join();
    const int before = settled_thread_count();
    const int port = StartServer(0, 0, 1);
    int fd = uecptest::tcp_connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendText(fd, "PI=1111\n"));
    ASSERT_TRUE(eventually([&] { return ps.pi == 0x1111; }));
    // stop in the middle of a session
    server.Stop();
    EXPECT_TRUE(eventually([&] { return thread_count() == before; })) << thread_count() << " threads, " << before << " before";
    EXPECT_TRUE(closed_by_peer(fd));
    close(fd);
    // the same port again at once
    EXPECT_EQ(StartServer(0, 0, 1, port), port);
    fd = uecptest::tcp_connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendText(fd, "PI=2222\n"));
    EXPECT_TRUE(eventually([&] { return ps.pi == 0x2222; }));
    close(fd);
    server.Stop();
    server.Stop();  // idempotent
    EXPECT_TRUE(eventually([&] { return thread_count() == before; })) << thread_count() << " threads, " << before << " before";
}

TEST_F(UecpServerTest, PortInUseStaysSilent) {
    int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    socklen_t len = sizeof a;
    getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    config.mode[0] = 1;
    ASSERT_TRUE(server.Start(0, 0, port, &config, enc.engine.settings, CpuAffinitySetting{}));
    EXPECT_EQ(server.GetPort(), port);
    EXPECT_TRUE(eventually([&] { return server.ListeningPort() == -1; }));
    EXPECT_EQ(config.connected[0], 0);
    server.Stop();
    close(blocker);
}

TEST_F(UecpServerTest, AffinityOnBothThreads) {
    StartServer(0, 0, 0);
    CpuAffinitySetting one;
    one.choice = 0;
    server.SetAffinity(one);  // CPU 0 exists everywhere; failures would only be printed
    server.SetAffinity(CpuAffinitySetting{});
    server.Stop();
}
