// The server's threads under load: workers held by idle streams are not a hung server, workers
// stuck inside requests are; the stop joins every thread within its bound whatever they do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/thread_failure.h"
#include "support/test_support.h"
#include "web/server/web_host.h"

// Plain build only: the server's real threads and sockets on the loopback, whose timing an
// instrumented program does not keep.
ORLAVEX_FILE_LABELS("plain");

namespace {

using namespace webtest;
using testsupport::wait_until;

TEST(WebServerThreads, OnlyWorkersStuckInAMessageCount) {
    Host host;
    host.Start();
    // Ten open streams waiting for their clients' next message hold all ten workers.
    std::vector<std::unique_ptr<WsClient>> streams;
    for (int i = 0; i < kWebWorkers; ++i) {
        streams.push_back(std::make_unique<WsClient>());
        ASSERT_TRUE(streams.back()->Open(host.port));
    }
    const int fd = connect_to("127.0.0.1", host.port);
    send_all(fd, "GET /websocket HTTP/1.0\r\n\r\n");
    const int base = host.server->PausedPasses();
    ASSERT_TRUE(wait_until([&] { return host.server->PausedPasses() >= base + 3; }));
    EXPECT_EQ(host.server->NoFreeWorkerCount(), 0);
    EXPECT_FALSE(host.server->NeedsRestart());
    // A stream that ends frees its worker for the waiting client.
    streams.back()->Send(0x88, "");
    EXPECT_EQ(streams.back()->Receive().first, 0x88);
    EXPECT_EQ(read_to_end(fd), "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n");
    ::close(fd);
    streams.clear();

    // Ten clients stuck inside their requests' heads: every pause counts.
    std::vector<int> stuck;
    for (int i = 0; i < kWebWorkers; ++i) {
        stuck.push_back(connect_to("127.0.0.1", host.port));
        send_all(stuck.back(), "GET /index.html HTTP/1.1\r\n");
    }
    const int waiting = connect_to("127.0.0.1", host.port);
    send_all(waiting, "GET /websocket HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(wait_until([&] { return host.server->NoFreeWorkerCount() >= 2; }));
    // The stop ends them all within its bound: sockets shut, workers woken, threads joined.
    EXPECT_TRUE(host.server->StopThreads(1000));
    EXPECT_EQ(host.server->RunningThreads(), 0);
    for (int s : stuck) ::close(s);
    ::close(waiting);
}

TEST(WebServerThreads, StopEndsWaitingUpdatesAndStreams) {
    Host host;
    host.Start();
    const int session = host.server->NewSession();
    ASSERT_TRUE(wait_until([&] { return host.server->RunningThreads() == kWebWorkers + 1; }));
    std::vector<std::unique_ptr<WsClient>> streams;
    for (int i = 0; i < 4; ++i) {
        streams.push_back(std::make_unique<WsClient>());
        ASSERT_TRUE(streams.back()->Open(host.port));
        // Two of them inside an update that waits for the next block.
        if (i < 2) streams.back()->Send(0x81, "/update" + std::to_string(session) + "/");
    }
    const int poll = connect_to("127.0.0.1", host.port);
    send_all(poll, "GET /update" + std::to_string(session) + "/ HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(host.server->StopThreads(1000));
    EXPECT_EQ(host.server->RunningThreads(), 0);
    ::close(poll);
}

TEST(WebServerThreads, PortTakenIsSaidOnceAndTheStopEndsTheRetryWait) {
    uint16_t port = 0;
    const int taken = testsupport::listen_on_free_port(port);
    ASSERT_GE(taken, 0);

    Host host;
    clear_last_error();
    testing::internal::CaptureStderr();
    host.server->Start(&host.model, port, nullptr, &host.shared);
    const std::string message = "Error: Opening web server http socket on port " + std::to_string(port) + " failed!";
    char last[kLastErrorSize] = {};
    EXPECT_TRUE(wait_until([&] {
        read_last_error(last, sizeof last);
        return message == last;
    }));
    // The listen thread now waits to retry; the stop ends it at once.
    EXPECT_TRUE(host.server->StopThreads(1000));
    EXPECT_EQ(host.server->RunningThreads(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, message + "\nOpening HTTP server failed, retrying in 60 seconds...\n");
    EXPECT_FALSE(host.server->Listening());
    ::close(taken);
}

}  // namespace
