#pragma once
// Rigs of the transport tests: a loopback UDP receiver that reports each datagram with its
// traffic class, and a capture of a codec core's log lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codec/control/quill_log_sinks.h"
#include "codec/control/quillex_core.h"
#include "support/test_support.h"

namespace transportrig {

struct Datagram {
    std::vector<uint8_t> bytes;
    int trafficClass = -1;  // -1: the kernel gave none
    int64_t arrivalNs = 0;  // when the kernel took it in (system clock), 0 when it gave no stamp
};

// A datagram socket bound to a loopback address ("127.0.0.1" or "::1"), port 0 = any free one.
class Receiver {
public:
    explicit Receiver(const std::string& address, uint16_t port = 0) {
        v6_ = address.find(':') != std::string::npos;
        fd_ = ::socket(v6_ ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
        const int one = 1;
        // The kernel's arrival stamps: a reader woken late still sees when each datagram came.
        setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
        // Room for a whole burst of the sender while the test reads (beyond the system's limit
        // where the test may lift it).
        const int room = 8 << 20;
        if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        if (v6_) {
            setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
            setsockopt(fd_, IPPROTO_IPV6, IPV6_RECVTCLASS, &one, sizeof one);
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(port);
            inet_pton(AF_INET6, address.c_str(), &a.sin6_addr);
            bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        } else {
            setsockopt(fd_, IPPROTO_IP, IP_RECVTOS, &one, sizeof one);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            inet_pton(AF_INET, address.c_str(), &a.sin_addr);
            bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
        sockaddr_storage s{};
        socklen_t n = sizeof s;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&s), &n);
        port_ = ntohs(v6_ ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
    }
    ~Receiver() {
        if (fd_ >= 0) ::close(fd_);
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    bool Bound() const { return bound_; }
    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

    // The next datagram, waiting at most ms; false when none came.
    bool Next(Datagram& out, int ms = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        uint8_t buffer[4096];
        char control[256];
        iovec iov{buffer, sizeof buffer};
        msghdr m{};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &m, 0);
        if (n < 0) return false;
        out.bytes.assign(buffer, buffer + n);
        out.trafficClass = -1;
        out.arrivalNs = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t;
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                out.arrivalNs = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
            }
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) out.trafficClass = *CMSG_DATA(c);
            if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_TCLASS) {
                int v;
                std::memcpy(&v, CMSG_DATA(c), sizeof v);
                out.trafficClass = v;
            }
        }
        return true;
    }
    // The next count datagrams, each waited for at most ms (fewer when they stop coming).
    std::vector<Datagram> Take(size_t count, int ms = 5000) {
        std::vector<Datagram> all;
        Datagram d;
        while (all.size() < count && Next(d, ms)) all.push_back(d);
        return all;
    }
    // Every datagram that arrives within ms of the one before.
    std::vector<Datagram> Drain(int ms = 300) {
        std::vector<Datagram> all;
        Datagram d;
        while (Next(d, ms)) all.push_back(d);
        return all;
    }

private:
    int fd_ = -1;
    bool v6_ = false;
    bool bound_ = false;
    uint16_t port_ = 0;
};

// A receiver on 127.0.0.1 and one on ::1 with the same port (a name that may resolve to either).
struct DualReceiver {
    std::unique_ptr<Receiver> v4, v6;
    DualReceiver() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            v4 = std::make_unique<Receiver>("127.0.0.1");
            v6 = std::make_unique<Receiver>("::1", v4->Port());
            if (v4->Bound() && v6->Bound()) return;
        }
    }
    std::string PortText() const { return v4->PortText(); }
};

// The log lines of a core, enabled at construction. Its end stops the core's logger, whose
// writer would otherwise hand lines to a capture that is gone.
class LogCapture {
public:
    explicit LogCapture(QuillexCore& core) : core_(core) {
        core.Log().AddSink(std::make_shared<QuillLogger::CallbackLogSink>(&LogCapture::Take, reinterpret_cast<uintptr_t>(this)));
        core.Log().SetEnabled(true);
    }
    ~LogCapture() { core_.Log().Stop(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Lines holding the text.
    int Count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    // Waits (deadline ms) for at least count lines holding the text.
    bool WaitFor(const std::string& text, int count = 1, int ms = 10000) const {
        return testsupport::wait_until([&] { return Count(text) >= count; }, ms);
    }
    std::string All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string s;
        for (const auto& l : lines_) s += l;
        return s;
    }
    std::vector<std::pair<int32_t, std::string>> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::pair<int32_t, std::string>> out;
        for (size_t i = 0; i < lines_.size(); ++i) out.emplace_back(levels_[i], lines_[i]);
        return out;
    }

private:
    static void Take(int32_t level, const char* text, uintptr_t context) {
        auto* self = reinterpret_cast<LogCapture*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->levels_.push_back(level);
        self->lines_.push_back(text);
    }
    QuillexCore& core_;
    mutable std::mutex mutex_;
    std::vector<int32_t> levels_;
    std::vector<std::string> lines_;
};

// The status texts of a core's ring, oldest first.
inline std::vector<std::string> status_texts(QuillexCore& core) {
    static char texts[StatusMessageRing::kSlots][StatusMessageRing::kTextChars];
    const int n = core.MessageRing().CopyMessages(texts);
    return std::vector<std::string>(texts, texts + n);
}
inline int status_count(QuillexCore& core, const std::string& text) {
    int n = 0;
    for (const auto& s : status_texts(core))
        if (s.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace transportrig
