// Reading request heads and stream frames from bytes: methods, the path rules, the headers the
// server looks at, cross-site requests, the handshake value and the frame reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "web/server/http_request.h"

namespace {

// Holds one parse result together with the bytes it was read from, so that anything in the head
// that points into the buffer stays valid as long as the result does. The tests get these from
// parse() and compare the path, the flags and the header values with what each request should
// give.
struct Parsed {
    bool ok;
    std::string path;
    RequestHead head;
    std::vector<char> buffer;
};

// Copies the text into a writable buffer and puts a NUL behind it, while the length passed on
// leaves that NUL out. The path is copied only on success and stays empty for a refused head.
Parsed parse(const std::string& text) {
    Parsed p;
    p.buffer.assign(text.begin(), text.end());
    p.buffer.push_back('\0');
    p.ok = parse_request_head(p.buffer.data(), static_cast<int>(text.size()), p.head);
    if (p.ok) p.path = p.head.path;
    return p;
}

TEST(RequestHead, MethodsAndPaths) {
    struct Case {
        const char* request;
        bool ok;
        const char* path;
    };
    // Methods match in any letter case and may be followed by a tab or several spaces. In
    // "/a/orlavex.png/orlavex/kz" the first "/orlavex" is followed by a dot and is passed over;
    // the second is followed by a slash, which leaves "/kz".
    const Case cases[] = {
        {"GET /index.html HTTP/1.0\r\n\r\n", true, "/index.html"},
        {"get /a HTTP/1.1\r\n\r\n", true, "/a"},
        {"PoSt\t/upload/x HTTP/1.1\r\n\r\n", true, "/upload/x"},
        {"PUT /a HTTP/1.1\r\n\r\n", false, ""},
        {"GETX /a\r\n\r\n", false, ""},
        {"GE", false, ""},
        {"GET   /spaced\r\n\r\n", true, "/spaced"},
        // "/orlavex" moves the path behind it; only in the request line.
        {"GET /proxy/orlavex/update-1/ HTTP/1.1\r\n\r\n", true, "/update-1/"},
        {"GET /image/orlavex.png HTTP/1.1\r\n\r\n", true, "/image/orlavex.png"},
        {"GET /a/orlavex.png/orlavex/kz HTTP/1.1\r\n\r\n", true, "/kz"},
        {"GET /index.html HTTP/1.1\r\nReferer: http://x/orlavex/json\r\n\r\n", true, "/index.html"},
        {"GET /x\tHTTP/1.0\r\n\r\n", true, "/x"},
        {"GET FAKEWEBSOCKET HTTP/1.0\r\n\r\n", true, "FAKEWEBSOCKET"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.request);
        EXPECT_EQ(p.ok, c.ok) << c.request;
        if (c.ok) {
            EXPECT_EQ(p.path, c.path) << c.request;
        }
    }
    // The flag depends on the target starting with the word itself: more text may follow it, but a
    // leading slash makes it an ordinary path.
    EXPECT_TRUE(parse("GET FAKEWEBSOCKET/x\r\n\r\n").head.fakeWebSocket);
    EXPECT_FALSE(parse("GET /FAKEWEBSOCKET\r\n\r\n").head.fakeWebSocket);
}

TEST(RequestHead, HeadersAndCrossSite) {
    // Header names are sent in lower case and the key has spaces on both sides, so this covers
    // both name matching and trimming.
    Parsed p = parse(
        "GET /update-1/ HTTP/1.1\r\nhost: 192.0.2.1:8080\r\nsec-websocket-key:  dGhlIHNhbXBsZSBub25jZQ== \r\n"
        "Origin: http://192.0.2.1:8080\r\n\r\n");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.head.webSocketKey, "dGhlIHNhbXBsZSBub25jZQ==");
    EXPECT_EQ(p.head.host, "192.0.2.1:8080");
    EXPECT_FALSE(is_cross_site(p.head));

    struct Case {
        const char* headers;
        bool cross;
    };
    // Origin must equal Host including the port, while letter case, the scheme and a closing slash
    // don't count. An Origin without a Host is cross-site, and so is "same-site", since only
    // "same-origin" and "none" pass.
    const Case cases[] = {
        {"", false},                                           // tools send neither header
        {"Host: a:1\r\nOrigin: http://a:1\r\n", false},
        {"Host: A:1\r\nOrigin: https://a:1/\r\n", false},
        {"Host: a:1\r\nOrigin: http://evil.example\r\n", true},
        {"Host: a:1\r\nOrigin: http://a:2\r\n", true},
        {"Host: a:1\r\nOrigin: null\r\n", true},
        {"Origin: http://a:1\r\n", true},
        {"Host: a:1\r\nSec-Fetch-Site: cross-site\r\n", true},
        {"Host: a:1\r\nSec-Fetch-Site: same-origin\r\n", false},
        {"Host: a:1\r\nSec-Fetch-Site: same-site\r\n", true},
        {"Host: a:1\r\nSec-Fetch-Site: none\r\n", false},
    };
    for (const Case& c : cases) {
        // Each header text ends its own lines, so the final line break forms the empty line that
        // closes the head, even when there are no headers.
        const Parsed q = parse(std::string("GET /update-1/ HTTP/1.1\r\n") + c.headers + "\r\n");
        ASSERT_TRUE(q.ok);
        EXPECT_EQ(is_cross_site(q.head), c.cross) << c.headers;
    }
}

TEST(RequestHead, HeaderEndAndInstancePrefix) {
    const std::string a = "GET / HTTP/1.0\r\n\r\nbody";
    // The result is the offset of the first body byte: 14 characters of request line plus 4
    // line-end bytes give 18.
    EXPECT_EQ(find_header_end(a.data(), 0, static_cast<int>(a.size())), 18);
    // Found when the end arrives across two receives.
    EXPECT_EQ(find_header_end(a.data(), 16, static_cast<int>(a.size())), 18);
    // With 17 bytes the last line feed is still to come, so the end is not found.
    EXPECT_EQ(find_header_end(a.data(), 0, 17), -1);
    const std::string b = "GET / HTTP/1.0\r\rrest";
    // Two bare carriage returns also end a head, here at 14 + 2 = 16.
    EXPECT_EQ(find_header_end(b.data(), 0, static_cast<int>(b.size())), 16);

    // The digits after "/instance" are optional. Without a further slash nothing remains and the
    // result is empty; other paths come back unchanged.
    EXPECT_STREQ(strip_instance_prefix("/instance2/objects.js"), "/objects.js");
    EXPECT_STREQ(strip_instance_prefix("/instance/x"), "/x");
    EXPECT_STREQ(strip_instance_prefix("/instance12"), "");
    EXPECT_STREQ(strip_instance_prefix("/inst/x"), "/inst/x");
}

TEST(WebSocketHandshake, AcceptValueOfTheProtocolSample) {
    // Base64 of the 20-byte SHA-1 digest takes 28 characters, plus the terminating NUL.
    char accept[29];
    websocket_accept_value("dGhlIHNhbXBsZSBub25jZQ==", accept);
    EXPECT_STREQ(accept, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

class BytesSource : public ByteSource {
public:
    explicit BytesSource(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    bool Read(uint8_t* out, size_t n) override {
        // A read is all or nothing: when too few bytes remain, nothing is copied and the position
        // stays put.
        if (at + n > bytes.size()) return false;
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return true;
    }
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

// A client frame: masked with the key 1, 2, 3, 4.
std::vector<uint8_t> client_frame(uint8_t first, const std::string& payload) {
    std::vector<uint8_t> f{first};
    const size_t n = payload.size();
    // The top bit of the second byte marks a masked frame. Lengths from 126 use the marker 126 and
    // two bytes, high byte first: 300 becomes 0xFE 0x01 0x2C.
    if (n < 126) {
        f.push_back(static_cast<uint8_t>(0x80 | n));
    } else if (n <= 0xFFFF) {
        f.insert(f.end(), {0xFE, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    } else {
        f.push_back(0xFF);
        // Widening to 64 bits keeps the shift by 56 defined where size_t has only 32.
        for (int i = 7; i >= 0; --i) f.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
    }
    const uint8_t key[4] = {1, 2, 3, 4};
    f.insert(f.end(), key, key + 4);
    for (size_t i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(payload[i]) ^ key[i % 4]);
    return f;
}

TEST(FrameReader, OpcodesLengthsAndLimits) {
    std::vector<uint8_t> buffer(kRequestBufferBytes);
    struct Case {
        uint8_t first;
        size_t length;
        FrameKind kind;
    };
    // 32768 payload bytes are the most a frame may carry; one more fails. Continuation (0x80) and
    // reserved (0x83) opcodes are unsupported.
    const Case cases[] = {
        {0x81, 10, FrameKind::Data},     {0x82, 300, FrameKind::Data},       {0x81, 32768, FrameKind::Data},
        {0x81, 32769, FrameKind::Failed}, {0x82, 40000, FrameKind::Failed},  {0x88, 2, FrameKind::Close},
        {0x89, 4, FrameKind::Ping},      {0x8A, 0, FrameKind::Pong},         {0x80, 3, FrameKind::Unsupported},
        {0x83, 3, FrameKind::Unsupported},
    };
    for (const Case& c : cases) {
        std::string payload(c.length, 'x');
        // The pong case has an empty payload, and its terminator must not be overwritten.
        if (c.length > 0) payload[0] = '/';
        BytesSource src(client_frame(c.first, payload));
        const Frame f = read_frame(src, false, buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_EQ(f.kind, c.kind) << int(c.first) << " " << c.length;
        if (c.kind != FrameKind::Failed) {
            EXPECT_EQ(f.length, static_cast<int>(c.length));
            EXPECT_EQ(std::memcmp(buffer.data(), payload.data(), c.length), 0);
            // The reader puts a NUL behind the payload, so the buffer needs one byte beyond the
            // longest one: for 32768 bytes it lies at index 32768.
            EXPECT_EQ(buffer[c.length], 0);
            EXPECT_EQ(f.first, c.first);
        }
    }
    // Cut short anywhere: a failed read.
    const std::vector<uint8_t> whole = client_frame(0x81, "/update-1/");
    // The frame has 2 header, 4 key and 10 payload bytes, so the cuts from 0 to 15 end inside each
    // of these parts.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        BytesSource src(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        EXPECT_EQ(read_frame(src, false, buffer.data(), static_cast<int>(buffer.size())).kind, FrameKind::Failed)
            << cut;
    }
    // The handshake-less stream: 2 header bytes, a 4-byte key, 8 payload bytes, always data.
    std::vector<uint8_t> fake{0x00, 0x80, 0, 0, 0, 0};
    for (char ch : std::string("/update-")) fake.push_back(static_cast<uint8_t>(ch));
    BytesSource src(fake);
    // The second argument selects this mode. The length bits say 0, yet 8 payload bytes are
    // delivered, and the string comparison below also needs the NUL after them.
    const Frame f = read_frame(src, true, buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(f.kind, FrameKind::Data);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "/update-");
}

TEST(FrameReader, HeaderEncoding) {
    // The longest header is 2 bytes plus an 8-byte length.
    uint8_t h[10];
    EXPECT_EQ(write_frame_header(0x82, 125, h), 2);
    EXPECT_EQ(h[1], 125);
    // 126 is the first length that no longer fits the second byte, which now holds the marker 126
    // before the two length bytes.
    EXPECT_EQ(write_frame_header(0x82, 126, h), 4);
    EXPECT_EQ(h[1], 126);
    EXPECT_EQ(h[2], 0);
    EXPECT_EQ(h[3], 126);
    // 70000 is 0x11170, so the last three of the eight length bytes are 0x01, 0x11 and 0x70. The
    // first byte is written as given, even 0x00.
    EXPECT_EQ(write_frame_header(0x00, 70000, h), 10);
    EXPECT_EQ(h[0], 0x00);
    EXPECT_EQ(h[1], 127);
    EXPECT_EQ(h[7], 0x01);
    EXPECT_EQ(h[8], 0x11);
    EXPECT_EQ(h[9], 0x70);
}

}  // namespace
