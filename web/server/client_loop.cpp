// The listen thread: opens the listen socket (retrying every minute when that fails) and runs
// one event loop over every client connection. The loop does all receiving, without blocking and
// under deadlines, and lends a connection to a worker only once a whole request head (with its
// upload body) or a whole stream message is there; a worker's answer is bounded by the send
// budget (socket_send.h). So no client, admitted or not, holds a worker while it is slow or
// silent, and an open stream holds none between its messages.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/thread_failure.h"
#include "web/server/client_log.h"
#include "web/server/route_guards.h"
#include "web/server/transfers.h"
#include "web/server/web_worker.h"
#include "web/server/whitelist.h"

namespace {

using Clock = ClientConnection::Clock;
using Phase = ClientConnection::Phase;

long long elapsed_ms(Clock::time_point since, Clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
}

constexpr const char* kTooManyFromAddress =
    "HTTP/1.0 503 SERVICE UNAVAILABLE\r\nContent-Type: text/html; charset=UTF-8\r\nCache-Control: no-cache\r\n\r\n"
    "Too many connections from your address.";
constexpr const char* kServerFull =
    "HTTP/1.0 503 SERVICE UNAVAILABLE\r\nContent-Type: text/html; charset=UTF-8\r\nCache-Control: no-cache\r\n\r\n"
    "Too many connections.";
constexpr const char* kHeadTimedOut =
    "HTTP/1.0 408 REQUEST TIMEOUT\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nThe request did not arrive in time.";
const uint8_t kCloseFrame[2] = {0x88, 0x00};

// A stream holds one message of the largest size and the header in front of it.
constexpr size_t kStreamCapacity = static_cast<size_t>(kRequestBytes) + 14;

// Sends a short answer on a socket that is about to be closed: what the client already sent is
// read first, so that the close does not reset the connection under the answer.
void answer_and_drop(int fd, const void* bytes, size_t length) {
    char sink[4096];
    for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    (void)::send(fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// The epoll tags of the two sockets that are not client connections.
char listenTag, wakeTag;

}  // namespace

class ClientLoop {
public:
    ClientLoop(WebServer& s_, int listenFd_) : s(s_), listenFd(listenFd_) {
        ep = ::epoll_create1(EPOLL_CLOEXEC);
        spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    ~ClientLoop() {
        if (ep >= 0) ::close(ep);
        if (spareFd >= 0) ::close(spareFd);
    }

    // Runs until the stop flag is set or the listen socket fails; then closes every connection
    // that is not at a worker (those are closed when they come back, or by the server's stop).
    void Run() {
        if (ep < 0 || !Watch(listenFd, &listenTag) || !Watch(s.wakeFd, &wakeTag)) return;
        epoll_event events[64];
        bool failed = false;
        while (!s.stop.load(std::memory_order_acquire) && !failed) {
            const bool waiting = !ready.empty();
            const int n = ::epoll_wait(ep, events, 64, waiting ? 100 : 250);
            if (n < 0 && errno != EINTR) break;
            const Clock::time_point now = Clock::now();
            for (int i = 0; i < n; ++i) {
                void* tag = events[i].data.ptr;
                if (tag == &listenTag) {
                    failed = !AcceptAll(now) || failed;
                } else if (tag == &wakeTag) {
                    uint64_t count;
                    while (::read(s.wakeFd, &count, sizeof count) > 0) {
                    }
                } else {
                    Receive(*static_cast<ClientConnection*>(tag), now);
                }
            }
            TakeReturned(now);
            if (elapsed_ms(lastSweep, now) >= 100) {
                Sweep(now);
                lastSweep = now;
            }
            Dispatch(now);
            graveyard.clear();
        }
        TakeReturned(Clock::now());
        for (size_t i = s.connections.size(); i-- > 0;) {
            ClientConnection* conn = s.connections[i].get();
            if (conn->phase != Phase::AtWorker) Close(*conn);
        }
        ready.clear();
        graveyard.clear();
    }

private:
    bool Watch(int fd, void* tag) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = tag;
        return ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e) == 0;
    }
    void Listen(ClientConnection& conn) {
        if (conn.inEpoll) return;
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.ptr = &conn;
        conn.inEpoll = ::epoll_ctl(ep, EPOLL_CTL_ADD, conn.fd, &e) == 0;
    }
    void Unlisten(ClientConnection& conn) {
        if (!conn.inEpoll) return;
        ::epoll_ctl(ep, EPOLL_CTL_DEL, conn.fd, nullptr);
        conn.inEpoll = false;
    }

    // ---- accepting ----

    // False when the listen socket failed.
    bool AcceptAll(Clock::time_point now) {
        for (int round = 0; round < 256; ++round) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int fd =
                ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                if ((errno == EMFILE || errno == ENFILE) && spareFd >= 0) {
                    // Out of descriptors: the spare one makes room to take the client off the
                    // queue and close it, instead of waking up for it again and again.
                    ::close(spareFd);
                    const int taken = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (taken >= 0) ::close(taken);
                    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    client_log().Say("descriptors", "", "Web server: out of file descriptors, a client was refused");
                    continue;
                }
                return s.stop.load(std::memory_order_acquire);
            }
            Admit(fd, ntohl(peer.sin_addr.s_addr), now);
        }
        return true;
    }

    void Admit(int fd, uint32_t address, Clock::time_point now) {
        char client[16] = {};
        in_addr a{};
        a.s_addr = htonl(address);
        inet_ntop(AF_INET, &a, client, sizeof client);
        int& held = perAddress[address];
        if (held >= kWebConnectionsPerAddress) {
            answer_and_drop(fd, kTooManyFromAddress, std::strlen(kTooManyFromAddress));
            ::close(fd);
            client_log().Say("too many", client, "Web server: too many connections from one address, one refused");
            return;
        }
        if (static_cast<int>(s.connections.size()) >= kWebConnections && !MakeRoomFor(held)) {
            answer_and_drop(fd, kServerFull, std::strlen(kServerFull));
            ::close(fd);
            client_log().Say("full", client, "Web server: the connection table is full, a connection was refused");
            return;
        }
        if (s.whitelistSource) s.whitelist->Refresh(s.whitelistSource().c_str(), false);
        auto conn = std::make_unique<ClientConnection>();
        conn->fd = fd;
        conn->address = address;
        std::memcpy(conn->client, client, sizeof client);
        conn->whitelisted = s.whitelist->Admits(address);
        conn->phaseStart = now;
        conn->index = s.connections.size();
        ++held;
        ClientConnection& c = *conn;
        s.connections.push_back(std::move(conn));
        s.heldConnections.store(static_cast<int>(s.connections.size()), std::memory_order_release);
        Listen(c);
    }

    // With the table full, the address that holds the most connections gives up its oldest one
    // that waits in the loop, when that address holds more than the newcomer's. False when no
    // connection can go.
    bool MakeRoomFor(int newcomersHeld) {
        uint32_t busiest = 0;
        int most = -1;
        for (const auto& [address, count] : perAddress)
            if (count > most) {
                most = count;
                busiest = address;
            }
        if (most <= newcomersHeld) return false;
        ClientConnection* oldest = nullptr;
        for (const auto& conn : s.connections)
            if (conn->address == busiest && (conn->phase == Phase::Head || conn->phase == Phase::Stream) &&
                (!oldest || conn->phaseStart < oldest->phaseStart))
                oldest = conn.get();
        if (!oldest) return false;
        if (oldest->phase == Phase::Stream)
            answer_and_drop(oldest->fd, kCloseFrame, sizeof kCloseFrame);
        else if (oldest->phase == Phase::Head)
            answer_and_drop(oldest->fd, kServerFull, std::strlen(kServerFull));
        Close(*oldest);
        return true;
    }

    // ---- receiving ----

    void Reserve(ClientConnection& conn, size_t capacity) {
        if (conn.capacity >= capacity) return;
        auto grown = std::make_unique<uint8_t[]>(capacity + 1);
        if (conn.fill > 0) std::memcpy(grown.get(), conn.buf.get(), conn.fill);
        conn.buf = std::move(grown);
        conn.capacity = capacity;
    }

    void Receive(ClientConnection& conn, Clock::time_point now) {
        if (conn.fd < 0) return;  // closed earlier in this pass
        switch (conn.phase) {
            case Phase::Head: ReceiveHead(conn, now); break;
            case Phase::Body: ReceiveBody(conn); break;
            case Phase::Stream: ReceiveStream(conn, now); break;
            default: Unlisten(conn); break;
        }
    }

    // Reads once into the connection's buffer, up to its capacity: the bytes read, 0 when the
    // peer closed, -1 when nothing is there now, -2 after an error.
    static long ReadSome(ClientConnection& conn) {
        if (conn.fill >= conn.capacity) return -1;
        for (;;) {
            const ssize_t n = ::recv(conn.fd, conn.buf.get() + conn.fill, conn.capacity - conn.fill, 0);
            if (n > 0) {
                conn.fill += static_cast<size_t>(n);
                return static_cast<long>(n);
            }
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
        }
    }

    void ReceiveHead(ClientConnection& conn, Clock::time_point now) {
        Reserve(conn, static_cast<size_t>(kRequestBytes));
        const size_t before = conn.fill;
        const long n = ReadSome(conn);
        if (n == -2 || (n == 0 && conn.fill == 0)) {
            Close(conn);
            return;
        }
        if (n == 0) conn.peerClosed = true;
        conn.headEnd = find_header_end(reinterpret_cast<const char*>(conn.buf.get()), static_cast<int>(before),
                                       static_cast<int>(conn.fill));
        if (conn.headEnd >= 0 || conn.peerClosed || conn.fill >= static_cast<size_t>(kRequestBytes)) HeadArrived(conn, now);
    }

    // The head is there (or all of it that will come): a refused client is answered here, an
    // upload's body is received next, anything else goes to a worker.
    void HeadArrived(ClientConnection& conn, Clock::time_point now) {
        conn.buf[conn.fill] = 0;
        conn.headBytes = conn.headEnd >= 0 ? conn.headEnd : static_cast<int>(conn.fill);
        if (!conn.whitelisted) {
            Refuse(conn);
            return;
        }
        char* text = reinterpret_cast<char*>(conn.buf.get());
        if (!parse_request_head(text, conn.headBytes, conn.head)) {
            Close(conn);
            return;
        }
        conn.headParsed = true;
        const bool streamOpening = conn.head.fakeWebSocket || !conn.head.webSocketKey.empty();
        const Route* route = streamOpening ? nullptr : find_route(strip_instance_prefix(conn.head.path));
        if (route && route->receivesBody) {
            const UploadBodyPlan plan = plan_upload_body(conn.head);
            conn.bodyLength = plan.length;
            conn.keepBody = plan.keep;
            if (plan.read) {
                // What came with the head is the body's start.
                const size_t early = conn.fill - static_cast<size_t>(conn.headBytes);
                const size_t take = static_cast<long long>(early) < conn.bodyLength ? early
                                                                                    : static_cast<size_t>(conn.bodyLength);
                if (conn.keepBody) {
                    conn.body.reserve(static_cast<size_t>(conn.bodyLength));
                    conn.body.assign(text + conn.headBytes, take);
                }
                conn.bodyReceived = static_cast<long long>(take);
                conn.bodyComplete = conn.bodyReceived >= conn.bodyLength;
                if (!conn.bodyComplete && !conn.peerClosed) {
                    conn.phase = Phase::Body;
                    conn.phaseStart = now;
                    return;
                }
            }
        }
        MakeReady(conn);
    }

    void ReceiveBody(ClientConnection& conn) {
        char chunk[65536];
        for (;;) {
            const long long want = conn.bodyLength - conn.bodyReceived;
            const ssize_t n = ::recv(conn.fd, chunk, static_cast<size_t>(want < 65536 ? want : 65536), 0);
            if (n > 0) {
                if (conn.keepBody) conn.body.append(chunk, static_cast<size_t>(n));
                conn.bodyReceived += n;
                if (conn.bodyReceived < conn.bodyLength) return;  // the next readiness brings more
                conn.bodyComplete = true;
                break;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            conn.peerClosed = true;  // closed or failed before the body was all there
            break;
        }
        MakeReady(conn);
    }

    void ReceiveStream(ClientConnection& conn, Clock::time_point now) {
        Reserve(conn, kStreamCapacity);
        const bool empty = conn.fill == 0;
        const long n = ReadSome(conn);
        if (n == 0 || n == -2) {
            // The peer closed (or the connection failed): the stream ends with a close frame.
            answer_and_drop(conn.fd, kCloseFrame, sizeof kCloseFrame);
            Close(conn);
            return;
        }
        if (empty && conn.fill > 0) conn.partialSince = now;
        CheckStream(conn);
    }

    // A stream with a whole message in its buffer goes to a worker; one whose next message is
    // larger than any the server takes ends.
    void CheckStream(ClientConnection& conn) {
        const long long need = frame_bytes_needed(conn.buf.get(), conn.fill, conn.fake);
        if (need < 0) {
            answer_and_drop(conn.fd, kCloseFrame, sizeof kCloseFrame);
            Close(conn);
        } else if (need > 0) {
            MakeReady(conn);
        }
    }

    void MakeReady(ClientConnection& conn) {
        Unlisten(conn);
        conn.phase = Phase::Ready;
        ready.push_back(&conn);
    }

    void Refuse(ClientConnection& conn) {
        char page[2048];
        write_refusal_page(page, sizeof page, conn.client);
        answer_and_drop(conn.fd, page, std::strlen(page));
        Close(conn);
    }

    // ---- deadlines ----

    void Sweep(Clock::time_point now) {
        for (size_t i = s.connections.size(); i-- > 0;) {
            ClientConnection& conn = *s.connections[i];
            const long long since = elapsed_ms(conn.phaseStart, now);
            if (conn.phase == Phase::Head && since > kWebHeadMs) {
                if (!conn.whitelisted) {
                    Refuse(conn);
                    continue;
                }
                if (conn.fill > 0)
                    client_log().Say("head time", conn.client,
                                     "Web server: a request did not arrive within " + std::to_string(kWebHeadMs / 1000) +
                                         " s, the connection was closed");
                answer_and_drop(conn.fd, kHeadTimedOut, std::strlen(kHeadTimedOut));
                Close(conn);
            } else if (conn.phase == Phase::Body) {
                // After the grace time the body must keep to the minimum rate on average.
                const long long due = (since - kWebBodyGraceMs) * kWebBodyMinRate / 1000;
                if (since > kWebBodyGraceMs && conn.bodyReceived < due) {
                    client_log().Say("body time", conn.client,
                                     "Web server: an upload arrived too slowly, it was given up");
                    MakeReady(conn);  // answered as an incomplete upload
                }
            } else if (conn.phase == Phase::Stream) {
                const bool partial = conn.fill > 0;
                if ((partial && elapsed_ms(conn.partialSince, now) > kWebMessageMs) ||
                    (!partial && since > kWebStreamIdleMs)) {
                    answer_and_drop(conn.fd, kCloseFrame, sizeof kCloseFrame);
                    Close(conn);
                }
            }
        }
    }

    // ---- workers ----

    void Dispatch(Clock::time_point now) {
        while (!ready.empty()) {
            WebWorker* free = nullptr;
            for (auto& w : s.workers)
                if (!w->busy.load(std::memory_order_acquire)) {
                    free = w.get();
                    break;
                }
            if (!free) {
                // Whole requests wait and every worker is busy: each 100 ms of it counts towards
                // the rebuild of a server that looks hung.
                if (elapsed_ms(lastPause, now) >= 100 && !s.stop.load(std::memory_order_acquire)) {
                    s.noFreeWorker.fetch_add(1, std::memory_order_relaxed);
                    s.pausedPasses.fetch_add(1, std::memory_order_relaxed);
                    lastPause = now;
                }
                return;
            }
            ClientConnection* conn = ready.front();
            ready.pop_front();
            s.noFreeWorker.store(0, std::memory_order_relaxed);
            conn->phase = Phase::AtWorker;
            free->conn = conn;
            free->busy.store(true, std::memory_order_release);
            free->socket.store(conn->fd, std::memory_order_release);
            if (s.stop.load(std::memory_order_acquire)) ::shutdown(conn->fd, SHUT_RDWR);
            free->sem.Post();
        }
    }

    void TakeReturned(Clock::time_point now) {
        std::vector<ClientConnection*> back;
        {
            std::lock_guard<std::mutex> lock(s.returnedMutex);
            back.swap(s.returned);
        }
        for (ClientConnection* conn : back) {
            if (!conn->keep || s.stop.load(std::memory_order_acquire)) {
                Close(*conn);
                continue;
            }
            if (!conn->stream) {
                // The opening request is used: the stream's messages start behind its head.
                const size_t rest = conn->fill - static_cast<size_t>(conn->headBytes);
                if (rest > 0) std::memmove(conn->buf.get(), conn->buf.get() + conn->headBytes, rest);
                conn->fill = rest;
                conn->head = RequestHead{};
                conn->headParsed = false;
                conn->stream = true;
                conn->body.clear();
            }
            conn->phase = Phase::Stream;
            conn->phaseStart = now;
            if (conn->fill > 0) conn->partialSince = now;
            Listen(*conn);
            CheckStream(*conn);
        }
    }

    // Closes the connection and takes it out of the table; the object itself lives until the end
    // of the loop's pass, as events of the same pass may still name it.
    void Close(ClientConnection& conn) {
        Unlisten(conn);
        ::shutdown(conn.fd, SHUT_RD);
        ::close(conn.fd);
        conn.fd = -1;
        auto it = perAddress.find(conn.address);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        for (auto r = ready.begin(); r != ready.end(); ++r)
            if (*r == &conn) {
                ready.erase(r);
                break;
            }
        const size_t at = conn.index;
        if (at + 1 != s.connections.size()) {
            std::swap(s.connections[at], s.connections.back());
            s.connections[at]->index = at;
        }
        graveyard.push_back(std::move(s.connections.back()));
        s.connections.pop_back();
        s.heldConnections.store(static_cast<int>(s.connections.size()), std::memory_order_release);
    }

    WebServer& s;
    int listenFd;
    int ep = -1;
    int spareFd = -1;
    std::deque<ClientConnection*> ready;
    std::vector<std::unique_ptr<ClientConnection>> graveyard;
    std::unordered_map<uint32_t, int> perAddress;
    Clock::time_point lastSweep{};
    Clock::time_point lastPause{};
};

void WebServer::WakeLoop() {
    if (wakeFd < 0) return;
    const uint64_t one = 1;
    (void)::write(wakeFd, &one, sizeof one);
}

void WebServer::ReturnConnection(ClientConnection* conn) {
    {
        std::lock_guard<std::mutex> lock(returnedMutex);
        returned.push_back(conn);
    }
    WakeLoop();
}

void WebServer::CloseAllConnections() {
    {
        std::lock_guard<std::mutex> lock(returnedMutex);
        returned.clear();
    }
    for (auto& conn : connections) {
        ::shutdown(conn->fd, SHUT_RD);
        ::close(conn->fd);
    }
    connections.clear();
    heldConnections.store(0, std::memory_order_release);
}

void WebServer::ListenLoop() {
    while (!stop.load(std::memory_order_acquire)) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        bool opened = fd >= 0;
        if (opened) {
            const int one = 1;
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_ANY);
            opened = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                     ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     ::listen(fd, kWebListenBacklog) == 0;
        }
        if (!opened) {
            if (fd >= 0) ::close(fd);
            // Said once per server (a port that stays taken is not repeated every minute).
            if (!openFailureReported && !stop.load(std::memory_order_acquire)) {
                char text[96];
                std::snprintf(text, sizeof text, "Error: Opening web server http socket on port %d failed!\n", port);
                std::fputs(text, stderr);
                std::fputs("Opening HTTP server failed, retrying in 60 seconds...\n", stderr);
                text[std::strlen(text) - 1] = '\0';
                record_last_error(text);
                openFailureReported = true;
            }
        } else {
            listenSocket.store(fd, std::memory_order_release);
            if (stop.load(std::memory_order_acquire)) ::shutdown(fd, SHUT_RDWR);
            std::printf("Opened web server http socket on port %d.\n", port);
            std::fflush(stdout);
            listening.store(true, std::memory_order_release);
            {
                ClientLoop loop(*this, fd);
                loop.Run();
            }
            listenSocket.store(-1, std::memory_order_release);
            ::close(fd);
            listening.store(false, std::memory_order_release);
            std::printf("Closed web server http socket.\n");
            std::fflush(stdout);
        }
        if (stop.load(std::memory_order_acquire)) return;
        if (!openFailureReported) std::fputs("Opening HTTP server failed, retrying in 60 seconds...\n", stderr);
        openFailureReported = true;
        for (int i = 0; i < 600 && !stop.load(std::memory_order_acquire); ++i) ::usleep(100000);
    }
}
