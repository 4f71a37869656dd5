// The real executable's web server: the start page and updates on the command line's port, a
// quit that joins every server thread in time while clients hold them, and a port that cannot be
// used, said once while the program runs on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "process_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e");

namespace {

using testsupport::command_output;
using testsupport::count_occurrences;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::wait_until;

bool wait_for_port(int port) {
    // Bounded generously: under load the start-up through the sound libraries is slow.
    return wait_until([&] { return apptest::port_accepts(port); }, 30000);
}

int open_stream(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    const std::string h = "GET / HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    ::send(fd, h.data(), h.size(), MSG_NOSIGNAL);
    return fd;
}

TEST(Process, WebServerServesAndQuitsInTime) {
    TempDir dir;
    const int port = apptest::free_tcp_port();
    auto run = apptest::start_orlavex(dir.path(), {"--no-gui", "-p", std::to_string(port)});
    ASSERT_TRUE(wait_for_port(port));
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    command_output("curl -s -D " + dir.file("head.txt") + " -o " + dir.file("index.gz") + " " + url + "/index.html");
    EXPECT_EQ(read_file(dir.file("head.txt")),
              "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nCache-Control: hmax-age=3600\r\n"
              "Content-Encoding: gzip\r\n\r\n");
    command_output("gzip -t -S .gz " + dir.file("index.gz"));
    command_output("curl -s -D " + dir.file("update.txt") + " -o /dev/null " + url + "/update-1/");
    EXPECT_EQ(read_file(dir.file("update.txt")),
              "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nAccess-Control-Allow-Origin: *\r\n\r\n");
    // Clients hold workers while the quit comes: two open streams and a waiting client.
    const int a = open_stream(port);
    const int b = open_stream(port);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(apptest::wait_orlavex(run, 5000), 0);
    const std::string err = read_file(run.err_file);
    EXPECT_EQ(err.find("did not end within"), std::string::npos) << err;
    EXPECT_NE(read_file(run.out_file).find("Closed web server http socket."), std::string::npos);
    ::close(a);
    ::close(b);
}

// Without a display the Help button opens no browser: a fake URL opener first on PATH would
// leave a mark if it were started; the program says once where the help is instead.
TEST(Process, HelpWithoutADisplayStartsNoProcessAndSaysSoOnce) {
    TempDir dir;
    const std::string bin = dir.file("bin");
    command_output("mkdir -p " + bin);
    testsupport::write_file(bin + "/xdg-open", "#!/bin/sh\ntouch " + dir.file("opened") + "\n");
    command_output("chmod +x " + bin + "/xdg-open");
    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    const int port = apptest::free_tcp_port();
    auto run = apptest::start_orlavex(dir.path(), {"--no-gui", "-p", std::to_string(port)});
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(wait_for_port(port));
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    // The Help button (10376 = 0x2888) pressed through the fixed session.
    command_output("curl -s -o /dev/null " + url + "/update-1/2888,1/");
    const bool said = wait_until([&] { return read_file(run.err_file).find("No desktop to open") != std::string::npos; },
                                 10000);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(apptest::wait_orlavex(run, 5000), 0);
    EXPECT_TRUE(said);
    EXPECT_EQ(count_occurrences(read_file(run.err_file), "No desktop to open"), 1) << read_file(run.err_file);
    EXPECT_NE(::access(dir.file("opened").c_str(), F_OK), 0) << "no URL opener was started";
}

TEST(Process, UnusablePortIsSaidOnceAndTheProgramRunsOn) {
    struct Case {
        std::string arg;
        std::string message;
    };
    // A port another program holds.
    uint16_t held = 0;
    const int taken = testsupport::listen_on_free_port(held);
    ASSERT_GE(taken, 0);
    const int port = held;
    const Case cases[] = {
        {std::to_string(port), "Error: Opening web server http socket on port " + std::to_string(port) + " failed!\n"},
        {"abc", "Invalid port number for -p / --port option: abc\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto run = apptest::start_orlavex(dir.path(), {"--no-gui", "-p", c.arg});
        EXPECT_TRUE(wait_until([&] { return read_file(run.err_file).find(c.message) != std::string::npos; }, 30000))
            << c.arg;
        // Still running, the quit in order.
        EXPECT_EQ(kill(run.pid, 0), 0);
        kill(run.pid, SIGTERM);
        EXPECT_EQ(apptest::wait_orlavex(run, 5000), 0) << c.arg;
        EXPECT_EQ(count_occurrences(read_file(run.err_file), c.message), 1) << c.arg;
    }
    ::close(taken);
}

}  // namespace
