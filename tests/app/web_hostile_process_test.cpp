// The real executable's web server under hostile and careless clients, on the loopback: slow
// clients, idle sockets and open WebSockets at once leave a probe client answered within a
// second, and once they go the server holds no connection of theirs; malformed requests add
// only a few lines to standard error. The bad clients come from loopback addresses of their
// own (the whitelist admits 127.0.0.0/8), the probe from 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process_support.h"
#include "support/test_support.h"
#include "web/server/web_host.h"

ORLAVEX_FILE_LABELS("e2e long");

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::read_file;
using testsupport::wait_until;
using webtest::connect_from;
using webtest::send_all;

// The server's side of the connections to its port that it still holds open: established, or
// closed by the client and not yet by the server (/proc/net/tcp, states 01 and 08).
int held_connections(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    int held = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && (state == "01" || state == "08")) ++held;
    }
    return held;
}

long file_size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// One request from 127.0.0.1 and its whole answer, or "" when none came within 5 s.
std::string probe(int port, const std::string& path) {
    const int fd = connect_from("127.0.0.1", static_cast<uint16_t>(port));
    if (fd < 0) return "";
    send_all(fd, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    std::string answer;
    char buf[65536];
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

class WebUnderLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir();
        port = apptest::free_tcp_port();
        run = new apptest::ProcessRun(
            apptest::start_orlavex(dir->path(), {"--no-gui", "-p", std::to_string(port), "-w", "127.0.0.0/8"}));
        listening = wait_until([] { return apptest::port_accepts(port); }, 30000);
    }
    static void TearDownTestSuite() {
        kill(run->pid, SIGTERM);
        EXPECT_EQ(apptest::wait_orlavex(*run, 10000), 0);
        delete run;
        delete dir;
    }
    void SetUp() override { ASSERT_TRUE(listening) << read_file(run->err_file); }

    static inline testsupport::TempDir* dir = nullptr;
    static inline apptest::ProcessRun* run = nullptr;
    static inline int port = 0;
    static inline bool listening = false;
};

// Clients that send their request one byte a second from four addresses, each coming back as
// soon as the server closes it.
class SlowClients {
public:
    explicit SlowClients(int port_, int count) : port(port_), fds(static_cast<size_t>(count), -1), at(fds.size(), 0) {
        thread = std::thread([this] { Run(); });
    }
    ~SlowClients() {
        stop = true;
        thread.join();
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    std::atomic<int> closedByServer{0};

private:
    void Run() {
        const std::string request = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        while (!stop) {
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] < 0) {
                    const std::string source = "127.0.2." + std::to_string(1 + i % 4);
                    fds[i] = connect_from(source.c_str(), static_cast<uint16_t>(port));
                    at[i] = 0;
                    continue;
                }
                char c;
                const ssize_t r = ::recv(fds[i], &c, 1, MSG_DONTWAIT);
                if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
                    ::send(fds[i], request.data() + at[i] % request.size(), 1, MSG_NOSIGNAL) != 1) {
                    ::close(fds[i]);
                    fds[i] = -1;
                    ++closedByServer;
                    continue;
                }
                ++at[i];
            }
            for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    int port;
    std::vector<int> fds;
    std::vector<size_t> at;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Alone: the probe's second is the program's answer time under these clients, and on a two-core
// machine a test beside it took the processor from the server (1,029 ms once).
ORLAVEX_LABELS("serial");
TEST_F(WebUnderLoad, SlowClientsIdleSocketsAndOpenStreamsLeaveAProbeAnsweredWithinASecond) {
    // The program closes the start's probe connection (port_accepts) once it reads its end.
    ASSERT_TRUE(wait_until([] { return held_connections(port) == 0; }, 10000)) << held_connections(port);
    // 50 open WebSockets from four addresses, each at its handshake's answer.
    std::vector<std::unique_ptr<webtest::WsClient>> streams;
    for (int i = 0; i < 50; ++i) {
        streams.push_back(std::make_unique<webtest::WsClient>());
        const std::string source = "127.0.4." + std::to_string(1 + i % 4);
        ASSERT_TRUE(streams.back()->Open(static_cast<uint16_t>(port), "", source.c_str())) << i;
    }
    // 500 sockets that never send a byte, from eight addresses.
    std::vector<int> idle;
    for (int i = 0; i < 500; ++i) {
        const std::string source = "127.0.3." + std::to_string(1 + i % 8);
        idle.push_back(connect_from(source.c_str(), static_cast<uint16_t>(port)));
    }
    auto slow = std::make_unique<SlowClients>(port, 50);

    // The probe's requests, one every 100 ms for eight seconds (longer than the server gives a
    // request head, so the slow clients are closed and come back while it runs).
    long long slowest = 0;
    int answered = 0, probes = 0;
    const auto end = Clock::now() + std::chrono::seconds(8);
    while (Clock::now() < end) {
        const char* path = probes % 2 == 0 ? "/update-1/" : "/index.html";
        const auto start = Clock::now();
        const std::string answer = probe(port, path);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        ++probes;
        if (answer.rfind("HTTP/1.0 200 OK\r\n", 0) == 0) ++answered;
        if (ms > slowest) slowest = ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(answered, probes);
    // The bound users feel: every probe answered within one second.
    EXPECT_LE(slowest, 1000);
    EXPECT_GT(slow->closedByServer.load(), 0) << "the slow clients outlived their deadline";
    // The streams are all still open and answered.
    for (auto& s : streams) {
        s->Send(0x89, "still there");
        EXPECT_EQ(s->Receive(), std::make_pair(0x8A, std::string("still there")));
    }

    // The bad clients go: the server holds nothing of theirs.
    slow.reset();
    streams.clear();
    for (int fd : idle)
        if (fd >= 0) ::close(fd);
    EXPECT_TRUE(wait_until([] { return held_connections(port) == 0; }, 10000)) << held_connections(port);
    EXPECT_EQ(probe(port, "/websocket"), "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n");
}

TEST_F(WebUnderLoad, MalformedRequestsAddOnlyAFewLinesToStandardError) {
    // Requests of 32 KB: an update path followed by bytes that are no part of its grammar.
    std::mt19937 random(7);
    const auto malformed = [&random] {
        std::string r = "GET /update-1/";
        while (r.size() < 32700) {
            const char c = static_cast<char>(random() % 254 + 1);
            if (c != '\r' && c != '\n' && c != ' ' && c != '\t' && c != '/') r += c;
        }
        return r + " HTTP/1.0\r\n\r\n";
    };
    const auto send_one = [](const std::string& request) {
        const int fd = connect_from("127.0.5.1", static_cast<uint16_t>(port));
        if (fd < 0) return;
        send_all(fd, request);
        webtest::read_to_end(fd);
        ::close(fd);
    };
    const long before = file_size(run->err_file);
    send_one(malformed());
    EXPECT_TRUE(wait_until([&] { return file_size(run->err_file) > before; }, 5000)) << "the first one is said";
    EXPECT_LT(file_size(run->err_file) - before, 10 * 1024);
    // A thousand more, ten at a time.
    std::vector<std::string> requests;
    for (int i = 0; i < 10; ++i) requests.push_back(malformed());
    std::vector<std::thread> senders;
    for (int t = 0; t < 10; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) send_one(requests[static_cast<size_t>((t + i) % 10)]);
        });
    for (auto& s : senders) s.join();
    EXPECT_LT(file_size(run->err_file) - before, 100 * 1024);
    const std::string err = read_file(run->err_file);
    EXPECT_NE(err.find("Bad character in string - \""), std::string::npos);
    EXPECT_NE(err.find("(client 127.0.5.1)"), std::string::npos);
}

}  // namespace
