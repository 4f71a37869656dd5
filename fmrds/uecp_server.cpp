// The remote-control server's sockets and threads: listener, worker and the hand-over between
// them.
#include "fmrds/uecp_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cxxabi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kz_thread.h"
#include "platform/thread_failure.h"
#include "fmrds/uecp_config.h"

namespace {

// How long a blocking wait lasts before it looks at the stop flag again. Stop also wakes the
// waits directly (socket shutdown, semaphore posts); this only bounds a missed wake.
constexpr int kPollMs = 200;
constexpr int kJoinBudgetMs = 1000;


// Waits until fd is readable (or hung up); false on time-out.
bool wait_readable(int fd, int ms) {
    struct pollfd p;
    p.fd = fd;
    p.events = POLLIN;
    p.revents = 0;
    int r = poll(&p, 1, ms);
    return r != 0;  // an error is left for the following call to report
}

}  // namespace

// Thread bodies: each catches every failure, leaves its thread's name in the last-error text and
// ends (a cancellation's unwinding is passed on, never swallowed).
void uecp_listen_thread(UecpServer* server) {
    try {
        server->Listen();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error("UECP Server");
        on_thread_exception();
    }
}

void uecp_worker_thread(UecpServer* server) {
    try {
        server->ParseCommands();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error("UECP Server - Worker");
        on_thread_exception();
    }
}

class UecpListenThread : public KZ_Thread {
public:
    explicit UecpListenThread(UecpServer* server) : KZ_Thread(0, "UECP Server"), server_(server) {}
    ~UecpListenThread() override { Stop(); }
    void LocalThreadFunction() override {
        LinuxThreadAllowNice();
        uecp_listen_thread(server_);
    }
    void OnException() override { on_thread_exception(); }

private:
    UecpServer* server_;
};

class UecpWorkerThread : public KZ_Thread {
public:
    explicit UecpWorkerThread(UecpServer* server) : KZ_Thread(0, "UECP Server - Worker"), server_(server) {}
    ~UecpWorkerThread() override { Stop(); }
    void LocalThreadFunction() override {
        LinuxThreadAllowNice();
        uecp_worker_thread(server_);
    }
    void OnException() override { on_thread_exception(); }

private:
    UecpServer* server_;
};

namespace {

// Joins a thread whose blocking calls Stop has woken. It is never cancelled: a thread that
// takes longer than the budget is reported and then waited for.
void finish_thread(KZ_Thread* t) {
    const pthread_t h = t->Handle();
    if (h != 0) {
        bool joined = false;
        join_thread_timeout(h, kJoinBudgetMs, joined);
        if (!joined) {
            std::fprintf(stderr, "%s did not end within %d ms after stop; waiting for it.\n", t->Name(),
                         kJoinBudgetMs);
            pthread_join(h, nullptr);
            forget_thread_registration(h);
        }
    }
    t->OnJoined();
}

}  // namespace

UecpServer::UecpServer() = default;

UecpServer::~UecpServer() { Stop(); }

void UecpServer::Attach(int slotIndex, UecpConfig* cfg, RdsSettings* s) {
    slot = slotIndex & 3;
    config = cfg;
    settings = s;
    ResetParser();
}

bool UecpServer::Start(int slotIndex, int udpFlag, int portNumber, UecpConfig* cfg, RdsSettings* s,
                       const CpuAffinitySetting& affinity) {
    Stop();
    slot = slotIndex & 3;
    listenSocket.store(-1);
    {
        std::lock_guard<std::mutex> lock(socketLock);
        clientSocket = -1;
    }
    go.Reset(0);
    done.Reset(0);
    semaphoresMade = true;
    done.Post();
    sessionActive.store(0);
    udp = udpFlag ? 1 : 0;
    settings = s;
    config = cfg;
    port = portNumber & 0xFFFF;
    boundPort.store(0);
    stop.store(0);
    // The parser state is set before the worker can run.
    ResetParser();
    listener = new UecpListenThread(this);
    worker = new UecpWorkerThread(this);
    listener->Start(kPriorityNice10);
    worker->Start(kPriorityNice10);
    if (listener->Handle() == 0 || worker->Handle() == 0) {
        Stop();
        return false;
    }
    SetAffinity(affinity);
    return true;
}

void UecpServer::Stop() {
    if (!semaphoresMade && !listener && !worker) return;
    if (config) config->connected[slot] = 0;
    stop.store(1);
    if (semaphoresMade) {
        go.Post();
        done.Post();
    }
    const int ls = listenSocket.load();
    if (ls >= 0) shutdown(ls, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(socketLock);
        if (clientSocket >= 0 && clientSocket != ls) shutdown(clientSocket, SHUT_RDWR);
    }
    if (worker) {
        finish_thread(worker);
        delete worker;
        worker = nullptr;
    }
    if (listener) {
        finish_thread(listener);
        delete listener;
        listener = nullptr;
    }
    // Both threads have ended: the sockets are closed once each.
    {
        std::lock_guard<std::mutex> lock(socketLock);
        if (clientSocket >= 0 && clientSocket != ls) close(clientSocket);
        clientSocket = -1;
    }
    if (ls >= 0) close(ls);
    listenSocket.store(-1);
    if (semaphoresMade) {
        semaphoresMade = false;
    }
    sessionActive.store(0);
    boundPort.store(0);
    if (config) {
        config->connected[slot] = 0;
        config->packetCount[slot] = 0;
    }
}

int UecpServer::PendingSessionStarts() {
    int value = 0;
    if (semaphoresMade) value = go.Value();
    return value;
}

void UecpServer::SetAffinity(const CpuAffinitySetting& affinity) {
    affinitySetting = affinity;
    if (listener && listener->Handle() != 0) apply_cpu_affinity(listener->Handle(), affinity, affinityApplied[0]);
    if (worker && worker->Handle() != 0) apply_cpu_affinity(worker->Handle(), affinity, affinityApplied[1]);
}

void UecpServer::Listen() {
    // Any way out before the socket serves marks the listener as failed.
    struct Failed {
        std::atomic<int>& port;
        bool serving = false;
        ~Failed() {
            if (!serving) port.store(-1, std::memory_order_release);
        }
    } failed{boundPort};
    const int fd = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, udp ? IPPROTO_UDP : IPPROTO_TCP);
    if (fd < 0) return;
    listenSocket.store(fd);
    if (Stopping()) return;  // Stop may not have seen the socket; it closes it all the same
    const int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return;
    if (udp && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) return;

    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = udp ? SOCK_DGRAM : SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    struct addrinfo* found = nullptr;
    if (getaddrinfo(nullptr, service, &hints, &found) != 0 || !found) return;
    bool bound = false;
    for (struct addrinfo* a = found; a && !bound; a = a->ai_next)
        bound = bind(fd, a->ai_addr, a->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!bound) return;
    if (!udp && listen(fd, 4) != 0) return;
    struct sockaddr_in local;
    socklen_t localLength = sizeof local;
    int actual = port;
    if (getsockname(fd, reinterpret_cast<struct sockaddr*>(&local), &localLength) == 0) actual = ntohs(local.sin_port);
    boundPort.store(actual, std::memory_order_release);
    failed.serving = true;

    if (udp) {
        {
            std::lock_guard<std::mutex> lock(socketLock);
            clientSocket = fd;
        }
        // A session starts whenever the worker is idle, i.e. after it posted done.
        while (!Stopping()) {
            if (!done.WaitFor(kPollMs)) continue;
            if (Stopping()) break;
            go.Post();
        }
        return;
    }

    while (!Stopping()) {
        if (!wait_readable(fd, kPollMs)) continue;
        if (Stopping()) break;
        const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
            break;
        }
        // End the running session, then wait until its worker has finished with the old socket
        // before the new connection is handed over.
        {
            std::lock_guard<std::mutex> lock(socketLock);
            if (clientSocket >= 0) shutdown(clientSocket, SHUT_RDWR);
        }
        bool idle = false;
        while (!Stopping() && !(idle = done.WaitFor(kPollMs))) {
        }
        if (!idle || Stopping()) {
            close(c);
            break;
        }
        {
            std::lock_guard<std::mutex> lock(socketLock);
            clientSocket = c;
        }
        go.Post();
    }
}

void UecpServer::ParseCommands() {
    if (Stopping()) return;
    for (;;) {
        if (go.WaitOnce() != 0) {
            if (errno != EINTR) std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
            continue;
        }
        if (Stopping()) return;
        Session();
        if (Stopping()) return;
    }
}

namespace {

// Where the text's complete lines end (0 when none has): past its last line end. A line end is
// "\r", 0x1A, a zero byte, or "\n" not followed by "=" (a keyword's value may follow on the next
// line after "="). A "\n" that ends the text ends its line unless the line holds no separator of a
// value ("=", " " or ":" after its leading spaces): such a line can only be a keyword whose value
// is still to come on the next line. (An empty line there, the end of a CR LF pair, ends.)
int complete_lines(const char* text, int n) {
    int end = 0;
    for (int p = 0; p < n; ++p) {
        const char c = text[p];
        if (c == '\r' || c == 0x1A || c == 0) {
            end = p + 1;
        } else if (c == '\n') {
            if (p + 1 < n) {
                if (text[p + 1] != '=') end = p + 1;
                continue;
            }
            int q = end;
            while (q < p && text[q] == ' ') ++q;
            bool separated = q == p;  // an empty line waits for nothing
            for (; q < p && !separated; ++q) separated = text[q] == '=' || text[q] == ' ' || text[q] == ':';
            if (separated) end = p + 1;
        }
    }
    return end;
}

int64_t steady_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void UecpServer::Session() {
    int fd;
    {
        std::lock_guard<std::mutex> lock(socketLock);
        fd = clientSocket;
    }
    if (config) config->connected[slot] = 1;
    sessionActive.store(1);
    int kept = 0;
    // ASCII over TCP: the bytes of a line whose end has not come yet, kept at the buffer's start,
    // and when the last of them arrived.
    int held = 0;
    int64_t heldSince = 0;
    const auto flushHeld = [&] {
        if (held <= 0) return;
        buffer[held] = 0;
        ParseAscii(reinterpret_cast<char*>(buffer), held);
        held = 0;
    };
    while (fd >= 0 && !Stopping()) {
        const bool ascii = config && config->mode[slot] != 0;
        if (!ascii) held = 0;
        if (ascii || kept > kUecpKeepLimit) kept = 0;
        // Only what fits after the kept bytes; text mode keeps room for the terminator.
        const int start = ascii ? held : kept;
        const int room = kUecpBufferSize - start - (ascii ? 1 : 0);
        int waitMs = kPollMs;
        if (held > 0) {
            const int64_t left = heldSince + kUecpLineQuietMs - steady_ms();
            waitMs = left <= 0 ? 0 : int(left < kPollMs ? left : kPollMs);
        }
        if (!wait_readable(fd, waitMs)) {
            // A line without its end is taken as it stands once the client has been quiet.
            if (held > 0 && steady_ms() - heldSince >= kUecpLineQuietMs) flushHeld();
            continue;
        }
        if (Stopping()) break;
        const ssize_t n = recv(fd, buffer + start, static_cast<size_t>(room), 0);
        if (n <= 0 || n > room || Stopping()) {
            // The connection closed (or failed): what is held is all the client sent.
            if (!Stopping()) flushHeld();
            break;
        }
        if (!ascii) {
            kept = ParseUecp(buffer, kept + static_cast<int>(n));
        } else if (udp) {
            // Each datagram is one message, whole.
            buffer[n] = 0;
            ParseAscii(reinterpret_cast<char*>(buffer), static_cast<int>(n));
        } else {
            // A TCP segment may end inside a line: the complete lines run now, the rest waits for
            // its line end (or the quiet time, or the connection's end). A line that fills the
            // buffer without an end is taken as it stands.
            const int total = held + static_cast<int>(n);
            int done = complete_lines(reinterpret_cast<const char*>(buffer), total);
            if (done == 0 && total >= kUecpBufferSize - 1) done = total;
            if (done > 0) {
                const char keep = static_cast<char>(buffer[done]);
                buffer[done] = 0;
                ParseAscii(reinterpret_cast<char*>(buffer), done);
                buffer[done] = static_cast<uint8_t>(keep);
                std::memmove(buffer, buffer + done, static_cast<size_t>(total - done));
            }
            held = total - done;
            heldSince = steady_ms();
        }
    }
    EndSession();
}

void UecpServer::EndSession() {
    if (config) config->connected[slot] = 0;
    if (!Stopping() && !udp) {
        std::lock_guard<std::mutex> lock(socketLock);
        if (clientSocket >= 0) {
            shutdown(clientSocket, SHUT_RDWR);
            close(clientSocket);
            clientSocket = -1;
        }
    }
    sessionActive.store(0);
    done.Post();
}
