// The update reply as it leaves the worker's reply buffer: long replies in fragments, records
// that start near the fragment limit, records too long for any reply, and the WebSocket framing
// of the fragments. The reply buffer has exactly its size, so a write past it is an address fault.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "params/value_param.h"
#include "params/web_client.h"
#include "platform/thread_failure.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/server/web_worker.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

// A parameter whose record carries as many words as the client's first value asks for (word i
// holds i & 0xFFFF).
class SizedRecord : public ValueParam<float> {
public:
    SizedRecord(Model* model, int32_t id, const ParamLabels& labels)
        : ValueParam<float>(model, model->GetParSet()->TextPool(), id, TYPE_FLOAT, labels, ParamKey{}, ParamNames{},
                            ParamNames{}, 0.0f) {}
    const char* FormatLabel(int, int, float) override { return nullptr; }
    bool IsOwnType() override { return true; }
    float ParseValueText(int, const char*) override { return 0.0f; }
    float SliderPositionToValue(float p) override { return p; }
    bool IsValidValue(float) override { return true; }
    bool HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState&) override {
        words = inputCount >= 1 ? request[1] : 0;
        return false;
    }
    void WriteWebUpdate(WebClient&, WebUpdateState&, uint16_t* out, int& pos) override {
        for (int i = 0; i < words; ++i) out[pos++] = static_cast<uint16_t>(i);
    }
    int words = 0;
};

struct Reply {
    Model model;
    WebServer server;  // never started: the reply needs only the worker and the socket
    WebWorker worker;
    int fds[2] = {-1, -1};
    std::string received;
    std::thread reader;

    Reply() {
        ParamLabels l;
        make_param_labels_cleared(l, "Sized|%.1f");
        auto* p = new SizedRecord(&model, 100, l);
        model.GetParSet()->AddParam(p, 0);
        model.GetParSet()->Own(p);
        worker.reply.assign(kReplyWords, 0);
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        reader = std::thread([this] {
            char buf[65536];
            for (;;) {
                const ssize_t n = ::recv(fds[1], buf, sizeof buf, 0);
                if (n <= 0) break;
                received.append(buf, static_cast<size_t>(n));
            }
        });
    }
    // Answers the items and gives what the client received.
    std::string Answer(const char* items, bool upgraded, const char* client = "") {
        Connection c{server, worker, fds[0]};
        c.client = client;
        c.upgraded = c.frameMode = upgraded;
        answer_update_items(c, model, 29, nullptr, items);
        ::shutdown(fds[0], SHUT_WR);
        reader.join();
        return received;
    }
    ~Reply() {
        if (reader.joinable()) {
            ::shutdown(fds[0], SHUT_WR);
            reader.join();
        }
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

std::vector<uint16_t> words_of(const std::string& bytes) {
    std::vector<uint16_t> w(bytes.size() / 2);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return w;
}

// The payload lengths of the records in a word stream, checking each record's words.
std::vector<int> record_sizes(const std::vector<uint16_t>& w) {
    std::vector<int> sizes;
    size_t at = 0;
    while (at + 6 <= w.size()) {
        const int n = w[at + 1] | (w[at + 2] << 16);
        EXPECT_EQ(w[at + 3], 100);
        for (int i = 0; i < n && at + 6 + static_cast<size_t>(i) < w.size(); ++i)
            if (w[at + 6 + static_cast<size_t>(i)] != static_cast<uint16_t>(i)) {
                ADD_FAILURE() << "word " << i << " of a record";
                break;
            }
        sizes.push_back(n);
        at += 6 + static_cast<size_t>(n);
        EXPECT_EQ(at < w.size() ? w[at] : 0, 9999);
        ++at;
    }
    EXPECT_EQ(at, w.size());
    return sizes;
}

TEST(UpdateReply, RecordsNearTheFragmentLimitAndTooLongOnes) {
    // The first record ends at word 131,000 of the buffer; the next, of the longest length a
    // reply takes, starts there and fills the buffer to its last word. One word more is refused
    // (it was written from the buffer's start). Control word 64 is identifier 100.
    Reply r;
    const std::string reply = r.Answer("10064,130975/10064,132089/10064,132090/10064,5/", false);
    EXPECT_EQ(record_sizes(words_of(reply)), (std::vector<int>{130975, 132089, 5}));
    char last[kLastErrorSize];
    read_last_error(last, sizeof last);
    EXPECT_STREQ(last, "HttpServer: record of widget ID 100 too long");
}

TEST(UpdateReply, WebSocketFragments) {
    Reply r;
    const std::string s = r.Answer("10064,131100/10064,10/", true);
    // Two frames: a non-final binary one with the 2-byte prefix, then the final continuation.
    ASSERT_GE(s.size(), 20u);
    EXPECT_EQ(static_cast<uint8_t>(s[0]), 0x02);
    EXPECT_EQ(static_cast<uint8_t>(s[1]), 127);
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | static_cast<uint8_t>(s[2 + static_cast<size_t>(i)]);
    EXPECT_EQ(n, 2u + 2u * (6 + 131100 + 1));
    EXPECT_EQ(s.substr(10, 2), std::string("\0\0", 2));
    const size_t second = 10 + static_cast<size_t>(n);
    ASSERT_LT(second + 2, s.size());
    EXPECT_EQ(static_cast<uint8_t>(s[second]), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(s[second + 1]), 34);  // 17 words, no prefix
    std::string words = s.substr(12, static_cast<size_t>(n) - 2) + s.substr(second + 2);
    EXPECT_EQ(record_sizes(words_of(words)), (std::vector<int>{131100, 10}));
}

TEST(UpdateReply, ItemGrammar) {
    Reply r;
    // Negative numbers, hexadecimal control words, bad characters skipped, unknown identifiers.
    testing::internal::CaptureStderr();
    const std::string s = r.Answer("10064,x3/65/1006,4/", false, "192.0.2.7");
    const std::string err = testing::internal::GetCapturedStderr();
    // Once for the request, whatever its number of bad characters.
    EXPECT_EQ(err, "Bad character in string - \"10064,x3/65/1006,4/\" (client 192.0.2.7)\n");
    EXPECT_EQ(record_sizes(words_of(s)), (std::vector<int>{3}));
    char last[kLastErrorSize];
    read_last_error(last, sizeof last);
    EXPECT_STREQ(last, "HttpServer: Got unknown widget ID: 4102");
}

}  // namespace
