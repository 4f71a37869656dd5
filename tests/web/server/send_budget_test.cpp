// The send budget of an answer: only the time the sends wait for the client counts against it,
// not the server's own time working out the answer between them; a client that stops taking its
// answer is still given up.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

#include "support/test_labels.h"
#include "web/server/socket_send.h"

namespace {

// A loopback connection whose buffers are kept small, so that a send of a few kilobytes waits
// for the reader.
struct SmallPipe {
    int sender = -1;
    int reader = -1;

    SmallPipe() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        const int small = 4096;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            reader = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Before the connect: the receive window is settled in the handshake.
            ::setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            timeval watchdog{60, 0};  // a liveness bound only
            ::setsockopt(reader, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog);
            if (::connect(reader, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                sender = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                ::setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            }
        }
        ::close(listener);
    }
    ~SmallPipe() {
        if (sender >= 0) ::close(sender);
        if (reader >= 0) ::close(reader);
    }
    bool Made() const { return sender >= 0 && reader >= 0; }
};

// The budget's clock in these tests: it moves only when a test moves it, so that what a send
// is charged does not depend on the speed of the machine.
std::atomic<int64_t> test_now_ns{0};
int64_t test_clock() { return test_now_ns.load(); }

struct SendBudgetTest : ::testing::Test {
    void TearDown() override { set_send_clock(nullptr); }
};

// What the client receives up to the end of the connection; taken(n) after each n bytes.
template <class F>
std::string read_to_end(int fd, F taken) {
    std::string received;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return received;
        received.append(buf, static_cast<size_t>(n));
        taken(n);
    }
}

std::string answer_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

ORLAVEX_LABELS("threads");
TEST_F(SendBudgetTest, TheServersTimeBetweenSendsIsNotChargedToAClientAboveTheMinimumRate) {
    SmallPipe pipe;
    ASSERT_TRUE(pipe.Made());
    set_send_clock(test_clock);
    test_now_ns.store(0);
    constexpr int kPieces = 8;
    constexpr size_t kPiece = 64 * 1024;
    // The server works 20 s of the test clock on each piece before it sends it: more than the
    // whole allowance of the first piece (5 s + 4 s), four times what the client's reading takes.
    constexpr int64_t kComputeNs = 20'000'000'000;
    const std::string answer = answer_bytes(kPieces * kPiece);

    // The client reads at twice the minimum rate of the test clock: every byte it takes moves the
    // clock by half a minimum-rate byte's time. The whole answer costs it 16 s, against the
    // budget's 5 s + 32 s, and only what passes while a send waits is charged at all.
    std::string received;
    std::thread reader([&] {
        received = read_to_end(pipe.reader, [](ssize_t n) {
            test_now_ns.fetch_add(n * 1'000'000'000LL / (2 * kWebSendMinRate));
        });
    });
    begin_send_budget(pipe.sender);
    for (int k = 0; k < kPieces; ++k) {
        test_now_ns.fetch_add(kComputeNs);
        send_bytes(pipe.sender, answer.data() + k * kPiece, kPiece);
    }
    const bool kept = end_send_budget();
    ::shutdown(pipe.sender, SHUT_WR);
    reader.join();
    EXPECT_TRUE(kept);
    EXPECT_EQ(received.size(), answer.size());
    EXPECT_TRUE(received == answer);
}

// The steady clock: a client that reads nothing of its answer is given up once the sends have
// waited the budget (the grace alone here, about 5 s, as the answer is a few bytes), and the
// socket is shut down, so that it holds the worker no longer.
TEST_F(SendBudgetTest, AClientThatStopsReadingIsGivenUpAndLaterSendsReturnAtOnce) {
    SmallPipe pipe;
    ASSERT_TRUE(pipe.Made());
    // The buffers between are full before the answer begins: its first send waits at once. (They
    // are full once the sender's buffer stays full for a while: what the kernel has in flight
    // when a send first finds it full still frees room as the reader's side acknowledges it.)
    // Single bytes last: a buffer too full for a large piece may still take a small one.
    const std::string filler(4096, 'x');
    size_t queued = 0;
    for (const size_t piece : {filler.size(), size_t{1}}) {
        for (;;) {
            const ssize_t n = ::send(pipe.sender, filler.data(), piece, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                queued += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
            pollfd pfd{pipe.sender, POLLOUT, 0};
            if (::poll(&pfd, 1, 200) == 0) break;
        }
    }
    ASSERT_GT(queued, 0u);
    begin_send_budget(pipe.sender);
    const std::string answer = answer_bytes(1000);
    send_bytes(pipe.sender, answer.data(), answer.size());
    // Given up: the rest of the answer is not sent (and does not wait again).
    send_bytes(pipe.sender, answer.data(), answer.size());
    EXPECT_FALSE(end_send_budget());
    // What the client finds: the bytes that were queued, then the end of the connection.
    const std::string received = read_to_end(pipe.reader, [](ssize_t) {});
    EXPECT_LT(received.size(), queued + 2 * answer.size());
}

}  // namespace
