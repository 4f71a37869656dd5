// The server's threads under load: open streams and slow clients hold no worker, workers stuck
// inside requests count towards the rebuild of the server; the stop joins every thread within
// its bound whatever they do.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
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

TEST(WebServerThreads, OpenStreamsAndSlowClientsHoldNoWorker) {
    Host host;
    host.Start("127.0.0.0/8");
    // More open streams and clients stuck inside their requests' heads than there are workers,
    // from two addresses.
    std::vector<std::unique_ptr<WsClient>> streams;
    for (int i = 0; i < kWebWorkers + 2; ++i) {
        streams.push_back(std::make_unique<WsClient>());
        ASSERT_TRUE(streams.back()->Open(host.port, "", "127.0.0.2"));
    }
    std::vector<int> stuck;
    for (int i = 0; i < kWebWorkers + 2; ++i) {
        stuck.push_back(connect_from("127.0.0.3", host.port));
        send_all(stuck.back(), "GET /index.html HTTP/1.1\r\n");
    }
    // Every stream still answers, and so does a new client.
    for (auto& s : streams) {
        s->Send(0x89, "ping");
        const auto pong = s->Receive();
        EXPECT_EQ(pong.first, 0x8A);
        EXPECT_EQ(pong.second, "ping");
    }
    EXPECT_EQ(http_exchange(host.port, "GET /websocket HTTP/1.0\r\n\r\n"), "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n");
    EXPECT_EQ(host.server->NoFreeWorkerCount(), 0);
    EXPECT_FALSE(host.server->NeedsRestart());
    EXPECT_TRUE(wait_until([&] { return host.server->HeldConnections() == 2 * (kWebWorkers + 2); }))
        << host.server->HeldConnections();
    // When the clients go, the server holds nothing.
    streams.clear();
    for (int s : stuck) ::close(s);
    EXPECT_TRUE(wait_until([&] { return host.server->HeldConnections() == 0; }));
}

TEST(WebServerThreads, WorkersStuckInsideRequestsCountTowardsTheRebuild) {
    Host host;
    host.Start();
    std::vector<int> clients;
    {
        // Every worker waits inside a request for the model (held here), and one more request
        // waits for a worker: each 100 ms of that counts.
        std::unique_lock<std::recursive_mutex> held(host.server->RequestMutex());
        for (int i = 0; i < kWebWorkers + 1; ++i) {
            clients.push_back(connect_to("127.0.0.1", host.port));
            send_all(clients.back(), "GET /websocket HTTP/1.0\r\n\r\n");
        }
        EXPECT_TRUE(wait_until([&] { return host.server->NoFreeWorkerCount() >= 3; }));
        EXPECT_FALSE(host.server->NeedsRestart());
    }
    // Once the workers are free again every request is answered and the count is back at 0.
    for (int fd : clients) {
        EXPECT_EQ(read_to_end(fd), "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n");
        ::close(fd);
    }
    EXPECT_EQ(host.server->NoFreeWorkerCount(), 0);
    EXPECT_TRUE(host.server->StopThreads(1000));
    EXPECT_EQ(host.server->RunningThreads(), 0);
}

TEST(WebServerThreads, StopEndsWaitingUpdatesAndStreams) {
    Host host;
    host.Start();
    const SessionId session = host.server->NewSession();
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
