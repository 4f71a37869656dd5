/*
 * Drives HttpGetClient over real loopback connections and checks its two static helpers on plain
 * strings. OneShotServer replays canned pieces from its own thread, while fetch takes a client
 * through Resolve, Connect, Get, Close and FreeBuffer against it. Tests compare Get's return value
 * and the stored bytes with what the pieces allow. The request text belongs to the server thread
 * until that thread is joined, which request() and the destructor both do.
 */
#include "app/http_get.h"
#include "support/test_labels.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A server on 127.0.0.1 that takes one connection, reads the request up to its blank line and
// answers with the given pieces, each in its own send, then closes.
class OneShotServer {
public:
    // The port is left at 0, so bind picks a free one and getsockname reads it back. Listening
    // starts before the thread does, so a client can connect before Serve has reached accept.
    explicit OneShotServer(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 1) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The join comes first because Serve still uses listener_. If no client ever connects, it
    // returns once the poll's 5 seconds are over.
    ~OneShotServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }
    // The request as received; waits for the server to finish.
    std::string request() {
        // Joining makes the thread's writes to request_ visible here; the joinable check allows a
        // second call, and the destructor after it.
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    // False on a timeout as well as on a poll error, so a client that never connects or stops
    // sending ends Serve instead of hanging the join.
    static bool wait_readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 5000) == 1;
    }
    void Serve() {
        if (!wait_readable(listener_)) return;
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        char buf[2048];
        // The search runs over all text received so far, so a blank line cut between two receives
        // is still found.
        while (request_.find("\r\n\r\n") == std::string::npos && wait_readable(fd)) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request_.append(buf, static_cast<size_t>(n));
        }
        for (const std::string& piece : pieces_) {
            size_t sent = 0;
            // send may take only part of a piece, so the loop goes on from sent. MSG_NOSIGNAL
            // turns a client that has already closed into an error return rather than a SIGPIPE
            // that would end the process.
            while (sent < piece.size()) {
                ssize_t n = send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            if (sent < piece.size()) break;
        }
        ::close(fd);
    }

    std::vector<std::string> pieces_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::string request_;
    std::thread thread_;
};

// Runs one fetch against the server; returns Get's result and fills body.
int fetch(OneShotServer& server, int capacity, std::string& body, const std::string& path = "/notice.txt") {
    HttpGetClient client;
    client.Resolve("127.0.0.1", server.port());
    EXPECT_EQ(client.address_text, "127.0.0.1");
    if (client.Connect() != 0) {
        ADD_FAILURE() << "connect failed";
        // Differs from Get's -1, so a failed connection cannot pass for a rejected answer.
        return -2;
    }
    // The 16 bytes behind the capacity keep their '#' unless Get writes too far; with capacity 7
    // these are indexes 7 to 22.
    std::vector<char> buffer(static_cast<size_t>(capacity) + 16, '#');
    int n = client.Get("127.0.0.1", path, buffer.data(), capacity);
    client.Close();
    EXPECT_EQ(client.socket, -1);
    client.FreeBuffer();
    body.assign(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
    // Nothing is written past the capacity.
    for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#');
    return n;
}

TEST(HttpGetSplitUrl, Cases) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"http://a/b/c", true, "a", "/b/c"},
        {"http://example.org/", true, "example.org", "/"},
        {"http://127.0.0.1:8080/x?y=1", true, "127.0.0.1:8080", "/x?y=1"},
        {"http://a", false, "", ""},
        {"https://a/b", false, "", ""},
        {"HTTP://a/b", false, "", ""},
        {"http:///x", false, "", ""},
        {"http://", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string host, path;
        EXPECT_EQ(HttpGetClient::SplitUrl(c.url, host, path), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(path, c.path) << c.url;
        }
    }
}

ORLAVEX_LABELS("threads");
TEST(HttpGet, PlainAnswerWithContentLengthAndExactRequest) {
    OneShotServer server({"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"});
    std::string body;
    EXPECT_EQ(fetch(server, 1023, body, "/msg/notice.txt"), 5);
    EXPECT_EQ(body, "hello");
    EXPECT_EQ(server.request(), "GET /msg/notice.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

ORLAVEX_LABELS("threads");
TEST(HttpGet, BodyInLaterSegments) {
    OneShotServer server({"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", "hello", " world"});
    std::string body;
    EXPECT_EQ(fetch(server, 1023, body), 11);
    EXPECT_EQ(body, "hello world");
}

struct LengthCase {
    const char* name;
    std::string headers;  // between the status line and the blank line
    std::string body;
    int capacity;
    int result;
    const char* stored;
};

class HttpGetLengths : public ::testing::TestWithParam<LengthCase> {};

ORLAVEX_LABELS("threads");
TEST_P(HttpGetLengths, ReadsWhatTheLengthAndCapacityAllow) {
    const LengthCase& c = GetParam();
    OneShotServer server({"HTTP/1.1 200 OK\r\n" + c.headers + "\r\n" + c.body});
    std::string body;
    EXPECT_EQ(fetch(server, c.capacity, body), c.result);
    if (c.result >= 0) {
        EXPECT_EQ(body, c.stored);
    }
}

const std::string k20 = "abcdefghijklmnopqrst";

// The result is the smallest of the declared length, the capacity and the bytes sent: 100 declared
// with 10 sent gives 10. A missing or zero length sets no limit of its own. 4294967296 is 2^32 and
// would become 0 in 32 bits, which reads until close, so its row expects -1 and not those 20
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Lengths, HttpGetLengths,
    ::testing::Values(
        LengthCase{"NoLengthCutToCapacity", "", k20, 7, 7, "abcdefg"},
        LengthCase{"NoLengthUntilClose", "", k20, 1023, 20, "abcdefghijklmnopqrst"},
        LengthCase{"LengthBelowBody", "Content-Length: 3\r\n", k20, 1023, 3, "abc"},
        LengthCase{"LengthAboveCapacityClamped", "Content-Length: 2147483647\r\n", k20, 7, 7, "abcdefg"},
        LengthCase{"LengthZeroReadsUntilClose", "Content-Length: 0\r\n", "xyz", 1023, 3, "xyz"},
        LengthCase{"ServerClosesEarly", "Content-Length: 100\r\n", "0123456789", 1023, 10, "0123456789"},
        LengthCase{"CapacityZero", "Content-Length: 5\r\n", "hello", 0, 0, ""},
        LengthCase{"NegativeLengthRejected", "Content-Length: -5\r\n", k20, 1023, -1, ""},
        LengthCase{"MinimumInt64Rejected", "Content-Length: -9223372036854775808\r\n", k20, 1023, -1, ""},
        LengthCase{"LengthBeyond32BitsRejected", "Content-Length: 4294967296\r\n", k20, 1023, -1, ""},
        LengthCase{"LengthBeyond64BitsRejected", "Content-Length: 99999999999999999999999\r\n", k20, 1023, -1, ""},
        LengthCase{"LengthWithoutDigitsRejected", "Content-Length: abc\r\n", k20, 1023, -1, ""},
        LengthCase{"EmptyLengthRejected", "Content-Length: \r\n", k20, 1023, -1, ""}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// Get returns the chunked body raw: 3 bytes of size line, 6 of data with its line end and 5 of
// closing chunk make 14. StripChunkFraming then works in place, lowers n to 4 through its
// reference and puts a zero byte at index 4.
ORLAVEX_LABELS("threads");
TEST(HttpGet, ChunkedAnswerLosesItsFraming) {
    OneShotServer server({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "4\r\nabcd\r\n0\r\n\r\n"});
    std::string raw;
    int n = fetch(server, 1023, raw);
    ASSERT_EQ(n, 14);
    std::vector<char> buffer(raw.begin(), raw.end());
    buffer.push_back('#');
    HttpGetClient::StripChunkFraming(buffer.data(), n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(buffer.data(), 4), "abcd");
    EXPECT_EQ(buffer[4], '\0');
}

// Headers that break off or grow too long give -1, while a connection closed with no byte at all
// gives 0, so callers can tell the two apart.
ORLAVEX_LABELS("threads");
TEST(HttpGet, BrokenHeadersFail) {
    {
        // The peer closes in the middle of the headers.
        OneShotServer server({"HTTP/1.1 200 OK\r\nContent-Len"});
        std::string body;
        EXPECT_EQ(fetch(server, 1023, body), -1);
    }
    {
        // Headers longer than the first 4096 bytes.
        OneShotServer server({"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(5000, 'p') + "\r\n\r\nbody"});
        std::string body;
        EXPECT_EQ(fetch(server, 1023, body), -1);
    }
    {
        // The peer closes without answering: no headers, no body.
        OneShotServer server({});
        std::string body;
        EXPECT_EQ(fetch(server, 1023, body), 0);
    }
}

TEST(HttpGet, ConnectFailuresAndMisuse) {
    HttpGetClient client;
    char buffer[16];
    EXPECT_EQ(client.Get("h", "/", buffer, sizeof buffer), -1) << "no connection";

    client.Resolve("localhost", 1);
    EXPECT_EQ(client.address_text, "127.0.0.1");
    EXPECT_EQ(client.port, 1);

    // A port nobody listens on.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 and closing again yields a port number that was free a moment ago, so the
    // connection below is refused.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(probe);
    client.Resolve("127.0.0.1", ntohs(a.sin_port));
    EXPECT_EQ(client.Connect(), -1);
    EXPECT_EQ(client.socket, -1);

    client.address_text.clear();
    EXPECT_EQ(client.Connect(), -1);
    EXPECT_EQ(client.socket, -1);
    client.Close();  // closing twice closes nothing else
    EXPECT_EQ(client.socket, -1);
    client.FreeBuffer();
    EXPECT_TRUE(client.address_text.empty());
}

// A size line at the front is dropped by its form alone, without comparing the size with the data:
// cafe would be 51966 bytes, yet the four of text stay whole. terminated tells whether a zero byte
// is expected at the new length.
TEST(HttpGetStripChunkFraming, Cases) {
    struct Case {
        std::string in;
        std::string out;
        bool terminated;
    };
    const Case cases[] = {
        {"4\r\nabcd\r\n0\r\n\r\n", "abcd", true},
        {"abc", "abc", false},                       // nothing to strip, nothing written
        {"cafe\r\ntext", "text", false},             // cannot be told from a size line
        {"1234567\r\ntext", "1234567\r\ntext", false},  // seven digits are no size line
        {"text\r\n\r\n", "text", true},
        {"A\r\n0123456789\r\n0\r\n\r\n", "0123456789", true},
        {"0\r\n\r\n", "", true},
        {"\r\n", "", true},
        {"4\r\n", "", false},                        // a size line alone
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(c.in.begin(), c.in.end());
        buffer.push_back('#');
        int length = static_cast<int>(c.in.size());
        HttpGetClient::StripChunkFraming(buffer.data(), length);
        ASSERT_GE(length, 0);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), c.out) << c.in;
        if (c.terminated)
            EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0') << c.in;
        else
            EXPECT_NE(buffer[static_cast<size_t>(length)], '\0') << c.in;
    }
    // With length 0 even the first byte must stay as it is, since there is no room for a zero
    // byte.
    int zero = 0;
    char one[1] = {'x'};
    HttpGetClient::StripChunkFraming(one, zero);
    EXPECT_EQ(one[0], 'x');
}

}  // namespace
