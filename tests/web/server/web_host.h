#pragma once
// A web server on loopback in front of the real model: the generated declaration rows (one item
// per class) and a switch under identifier 0x2A, an engine attached, and small clients that speak
// HTTP and WebSocket byte for byte.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/server/web_server.h"

#include "support/test_support.h"
#include "support/web_host_rows.h"

namespace webtest {

struct Host {
    Model model;
    std::unique_ptr<ModelCommon> engine{new ModelCommon(nullptr, nullptr)};
    WebServerShared shared;
    std::unique_ptr<WebServer> server{new WebServer()};
    uint16_t port = 0;
    std::mutex textMutex;
    std::string whitelist;

    Host() {
        ParSet& set = *model.GetParSet();
        static const SectionTable table{"web", host_rows().data(), static_cast<int>(host_rows().size())};
        ParamNames group;
        uint32_t index = 0;
        set.DeclareSection(table, index, group);
        set.AttachEngine(engine.get());
    }
    ~Host() { Stop(); }
    // The listen thread binds the port after the start returns: the host waits until it listens
    // (a bound for liveness only), so that a test's first connection does not come first. A port
    // another process took in between is given up for another one.
    void Start(const std::string& text = "") {
        SetWhitelist(text);
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = free_port();
            server->Start(&model, port, [this] { std::lock_guard<std::mutex> l(textMutex); return whitelist; },
                          &shared);
            if (testsupport::wait_until([this] { return server->Listening(); }, 10000)) return;
        }
        ADD_FAILURE() << "the web server listens on no port";
    }
    void Stop() {
        if (server) server->Stop();
    }
    void SetWhitelist(const std::string& text) {
        std::lock_guard<std::mutex> l(textMutex);
        whitelist = text;
    }
    PBool* Switch() { return dynamic_cast<PBool*>(model.GetParSet()->GetParam(kSwitchId)); }
};

// The clients' receive watchdog, a liveness bound only. It must exceed the longest silence of an
// answer that is still coming: a "/json" answer's head goes out before its items are worked
// through, and a whole-tree change takes about 0.2 s of a plain build, ten to twenty times that
// under ThreadSanitizer and three times that again on a machine loaded to three times its cores.
constexpr int kClientWatchdogS = 60;

// What read_to_end appends when the watchdog ended the read before the server closed: an answer
// cut short never passes for a whole one.
constexpr const char kAnswerCutShort[] = "\n<no end of the answer within the client's watchdog>";

// A connection to address:port, from the local source address when one is given; -1 when
// none is made.
inline int connect_socket(const char* address, uint16_t port, const char* source = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{kClientWatchdogS, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (source) inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    if ((source && ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline int connect_to(const char* address, uint16_t port) { return connect_socket(address, port); }

// A connection to the server on the loopback from another local source address (any of
// 127.0.0.0/8), as a client of another address would come.
inline int connect_from(const char* source, uint16_t port) { return connect_socket("127.0.0.1", port, source); }

inline void send_all(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// Everything the server sends up to its close (or a reset); kAnswerCutShort follows what came
// when the socket's receive watchdog ran out first.
inline std::string read_to_end(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) out += kAnswerCutShort;
        return out;
    }
}

// One request, the whole answer up to the server's close.
inline std::string http_exchange(uint16_t port, const std::string& request) {
    const int fd = connect_to("127.0.0.1", port);
    if (fd < 0) return "<no connection>";
    send_all(fd, request);
    ::shutdown(fd, SHUT_WR);  // the request ends here, whatever it holds
    std::string out = read_to_end(fd);
    ::close(fd);
    return out;
}

inline std::string get(uint16_t port, const std::string& path, const std::string& headers = "") {
    return http_exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
}

// The body of an answer (after the empty line), "" when there is none.
inline std::string body_of(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

inline std::vector<uint16_t> words_of(const std::string& bytes, size_t from = 0) {
    std::vector<uint16_t> w;
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        w.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return w;
}

// A WebSocket client of its own: the handshake, masked frames out, frames in.
struct WsClient {
    int fd = -1;
    std::string handshake;
    bool Open(uint16_t port, const std::string& extraHeaders = "", const char* source = nullptr,
              const std::string& path = "/ws") {
        fd = source ? connect_from(source, port) : connect_to("127.0.0.1", port);
        if (fd < 0) return false;
        send_all(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                         "Sec-WebSocket-Version: 13\r\n" + extraHeaders + "\r\n");
        char c;
        while (handshake.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) handshake.push_back(c);
        return handshake.rfind("HTTP/1.1 101 ", 0) == 0;
    }
    ~WsClient() {
        if (fd >= 0) ::close(fd);
    }
    void Send(uint8_t first, const std::string& payload) {
        std::string f(1, static_cast<char>(first));
        const size_t n = payload.size();
        if (n < 126) {
            f.push_back(static_cast<char>(0x80 | n));
        } else if (n <= 0xFFFF) {
            f += {static_cast<char>(0xFE), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
        } else {
            f.push_back(static_cast<char>(0xFF));
            for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>((static_cast<uint64_t>(n) >> (8 * i)) & 0xFF));
        }
        const char key[4] = {0x11, 0x22, 0x33, 0x44};
        f.append(key, 4);
        for (size_t i = 0; i < n; ++i) f.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
        send_all(fd, f);
    }
    bool ReadExact(std::string& out, size_t n) {
        out.resize(n);
        size_t at = 0;
        while (at < n) {
            const ssize_t r = ::recv(fd, out.data() + at, n - at, 0);
            if (r <= 0) return false;
            at += static_cast<size_t>(r);
        }
        return true;
    }
    // One frame: its first byte and payload; first = -1 when the connection ended.
    std::pair<int, std::string> Receive() {
        std::string h;
        if (!ReadExact(h, 2)) return {-1, ""};
        uint64_t n = static_cast<uint8_t>(h[1]) & 0x7F;
        std::string ext;
        if (n == 126) {
            if (!ReadExact(ext, 2)) return {-1, ""};
            n = (static_cast<uint64_t>(static_cast<uint8_t>(ext[0])) << 8) | static_cast<uint8_t>(ext[1]);
        } else if (n == 127) {
            if (!ReadExact(ext, 8)) return {-1, ""};
            n = 0;
            for (char ch : ext) n = (n << 8) | static_cast<uint8_t>(ch);
        }
        std::string payload;
        if (!ReadExact(payload, static_cast<size_t>(n))) return {-1, ""};
        return {static_cast<uint8_t>(h[0]), payload};
    }
    bool Closed() {
        char c;
        return ::recv(fd, &c, 1, 0) <= 0;
    }
};

}  // namespace webtest
