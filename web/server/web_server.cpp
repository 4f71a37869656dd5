#include "web/server/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/kz_thread.h"
#include "platform/thread_failure.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/users.h"
#include "web/server/web_worker.h"
#include "web/server/whitelist.h"

namespace {

// A server thread: its body runs one of the server's loops; a failure leaves its name as the
// last error.
class ServerThread : public KZ_Thread {
public:
    ServerThread(const char* name, std::function<void()> body_, std::atomic<int>& running_)
        : KZ_Thread(0, name), body(std::move(body_)), running(running_) {}
    ~ServerThread() override { Stop(); }
    void LocalThreadFunction() override {
        LinuxThreadAllowNice();
        running.fetch_add(1, std::memory_order_acq_rel);
        struct Leave {
            std::atomic<int>& n;
            ~Leave() { n.fetch_sub(1, std::memory_order_acq_rel); }
        } leave{running};
        body();
    }
    void OnException() override { count_error(); }

private:
    std::function<void()> body;
    std::atomic<int>& running;
};

void sem_wait_retrying(sem_t* s) {
    while (sem_wait(s) != 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
    }
}

}  // namespace

int new_session_id() {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    for (;;) {
        uint32_t bits = 0;
        randombytes_buf(&bits, sizeof bits);
        const int id = static_cast<int>(bits & 0x7FFFFFFFu);
        if (id != 0) return id;
    }
}

WebServer::WebServer() = default;

WebServer::~WebServer() { Stop(); }

Model* WebServer::CurrentModel() const { return shared ? shared->model.load(std::memory_order_acquire) : model; }

void WebServer::Start(Model* model_, uint16_t port_, WhitelistSource source, WebServerShared* shared_) {
    Stop();
    model = model_;
    shared = shared_;
    if (shared) shared->model.store(model, std::memory_order_release);
    struct stat st;
    webFolder = ::stat(".web", &st) == 0 && S_ISDIR(st.st_mode);
    openFailureReported = false;
    noFreeWorker.store(0);
    whitelistSource = std::move(source);
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        for (WebSessionSlot& s : sessions) s.id = s.scope = s.age = -1;
    }
    whitelist = std::make_unique<IpWhitelist>();
    whitelist->Parse(whitelistSource ? whitelistSource().c_str() : "");
    port = port_;
    stop.store(false, std::memory_order_release);
    for (sem_t& s : wake) sem_init(&s, 0, 0);
    semaphoresMade = true;
    pollCount = 0;

    workers.clear();
    workers.reserve(kWebWorkers);
    for (int i = 0; i < kWebWorkers; ++i) {
        auto w = std::make_unique<WebWorker>();
        w->server = this;
        w->index = i;
        sem_init(&w->sem, 0, 0);
        w->request.assign(kRequestBufferBytes, 0);
        w->leftover.assign(kRequestBufferBytes, 0);
        w->reply.assign(kReplyWords, 0);
        WebWorker* raw = w.get();
        w->thread = std::make_unique<ServerThread>("HTTP Worker", [this, raw] { WorkerLoop(*raw); }, runningThreads);
        workers.push_back(std::move(w));
        raw->thread->Start(kPriorityNice10);
    }
    // The listen thread hands clients to the workers: it starts once they all exist.
    listenThread = std::make_unique<ServerThread>("HTTP Server", [this] { if (port != 0) ListenLoop(); },
                                                  runningThreads);
    listenThread->Start(kPriorityNice10);
}

void WebServer::Stop() {
    if (!listenThread && workers.empty()) return;
    StopThreads(1000);
    listenThread.reset();
    for (auto& w : workers) sem_destroy(&w->sem);
    workers.clear();
    if (semaphoresMade) {
        for (sem_t& s : wake) sem_destroy(&s);
        semaphoresMade = false;
    }
    whitelist.reset();
}

bool WebServer::StopThreads(int timeoutMs) {
    stop.store(true, std::memory_order_release);
    const int ls = listenSocket.load();
    if (ls >= 0) ::shutdown(ls, SHUT_RDWR);
    for (auto& w : workers) {
        std::lock_guard<std::mutex> lock(w->socketMutex);
        const int s = w->socket.load();
        if (s >= 0) ::shutdown(s, SHUT_RDWR);
    }
    bool inTime = true;
    if (listenThread && listenThread->Handle() != 0) inTime = listenThread->JoinWithin(timeoutMs) && inTime;
    for (auto& w : workers) sem_post(&w->sem);
    for (auto& w : workers)
        if (w->thread && w->thread->Handle() != 0) inTime = w->thread->JoinWithin(timeoutMs) && inTime;
    if (!inTime) {
        std::fprintf(stderr, "Web server: a thread did not end within %d ms, waiting for it.\n", timeoutMs);
        if (listenThread) listenThread->Stop();
        for (auto& w : workers)
            if (w->thread) w->thread->Stop();
    }
    return inTime;
}

void WebServer::WakeSessions() {
    if (!semaphoresMade) return;
    for (sem_t& s : wake) sem_post(&s);
}

void WebServer::WaitForWake(int scope) {
    if (scope < 0 || scope >= kWebScopes || !semaphoresMade) return;
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += 150 * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        deadline.tv_sec += 1;
    }
    while (sem_timedwait(&wake[scope], &deadline) != 0 && errno == EINTR) {
    }
}

void WebServer::ApplyAffinity(const CpuAffinitySetting& setting) {
    if (listenThread && listenThread->Handle() != 0)
        apply_cpu_affinity(listenThread->Handle(), setting, affinityApplied[0]);
    for (size_t i = 0; i < workers.size(); ++i)
        if (workers[i]->thread && workers[i]->thread->Handle() != 0)
            apply_cpu_affinity(workers[i]->thread->Handle(), setting, affinityApplied[i + 1]);
}

// ---------------------------------------------------------------- listen loop

void WebServer::HandOff(int pollIndex, int workerIndex) {
    WebWorker& w = *workers[static_cast<size_t>(workerIndex)];
    const PollEntry entry = poll[pollIndex];
    poll[pollIndex] = poll[--pollCount];
    w.busy.store(true, std::memory_order_release);
    w.inMessage.store(true, std::memory_order_release);
    w.refusalKind = entry.whitelisted ? 0 : 1;
    std::memset(w.clientAddress, 0, sizeof w.clientAddress);
    if (!entry.whitelisted) {
        in_addr a{};
        a.s_addr = htonl(entry.address);
        inet_ntop(AF_INET, &a, w.clientAddress, sizeof w.clientAddress);
    }
    w.socket.store(entry.socket, std::memory_order_release);
    if (stop.load(std::memory_order_acquire)) ::shutdown(entry.socket, SHUT_RDWR);
    sem_post(&w.sem);
}

void WebServer::ListenLoop() {
    while (!stop.load(std::memory_order_acquire)) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool opened = fd >= 0;
        if (opened) {
            const int one = 1;
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_ANY);
            opened = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                     ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0;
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
            poll[0] = {fd, true, 0};
            pollCount = 1;
            while (!stop.load(std::memory_order_acquire) && pollCount > 0 && poll[0].socket == fd) {
                fd_set set;
                FD_ZERO(&set);
                int top = -1;
                for (int i = 0; i < pollCount; ++i) {
                    FD_SET(poll[i].socket, &set);
                    if (poll[i].socket > top) top = poll[i].socket;
                }
                timeval tv{0, 250000};
                const int n = ::select(top + 1, &set, nullptr, nullptr, &tv);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                if (n == 0) continue;
                bool pause = false;
                bool listenFailed = false;
                for (int i = 0; i < pollCount; ++i) {
                    if (!FD_ISSET(poll[i].socket, &set)) continue;
                    if (i == 0) {
                        if (pollCount >= kWebPollEntries) {
                            pause = true;
                            continue;
                        }
                        sockaddr_in peer{};
                        socklen_t len = sizeof peer;
                        const int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
                        if (client < 0) {
                            if (stop.load(std::memory_order_acquire) || (errno != EINTR && errno != EAGAIN &&
                                                                          errno != ECONNABORTED))
                                listenFailed = true;
                            continue;
                        }
                        if (whitelistSource) whitelist->Refresh(whitelistSource().c_str(), false);
                        const uint32_t address = ntohl(peer.sin_addr.s_addr);
                        poll[pollCount++] = {client, whitelist->Admits(address), address};
                        continue;
                    }
                    // A readable client goes to the first free worker.
                    int free = -1;
                    for (int k = 0; k < kWebWorkers; ++k)
                        if (!workers[static_cast<size_t>(k)]->busy.load(std::memory_order_acquire)) {
                            free = k;
                            break;
                        }
                    if (free < 0) {
                        pause = true;
                        continue;
                    }
                    noFreeWorker.store(0, std::memory_order_relaxed);
                    HandOff(i, free);
                    --i;  // the last entry moved into this place
                }
                if (listenFailed) break;
                if (pause && !stop.load(std::memory_order_acquire)) {
                    ::usleep(100000);
                    // Only workers stuck inside a message make the server look hung: a stream
                    // that waits for its client's next message is not.
                    bool allStuck = true;
                    for (auto& w : workers)
                        if (!w->busy.load(std::memory_order_acquire) || !w->inMessage.load(std::memory_order_acquire))
                            allStuck = false;
                    if (allStuck) noFreeWorker.fetch_add(1, std::memory_order_relaxed);
                    pausedPasses.fetch_add(1, std::memory_order_relaxed);
                }
            }
            listenSocket.store(-1, std::memory_order_release);
            ::close(fd);
            for (int i = 1; i < pollCount; ++i) ::close(poll[i].socket);
            pollCount = 0;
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

// ---------------------------------------------------------------- workers

void WebServer::WorkerLoop(WebWorker& w) {
    // The busy flag starts clear; from here only the listen thread sets it and only this
    // worker clears it.
    while (!stop.load(std::memory_order_acquire)) {
        sem_wait_retrying(&w.sem);
        w.fragmentInProgress = false;
        const int sock = w.socket.load(std::memory_order_acquire);
        if (stop.load(std::memory_order_acquire) && sock < 0) break;
        if (sock >= 0) {
            Connection c{*this, w, sock};
            if (!stop.load(std::memory_order_acquire)) handle_client(c);
            std::lock_guard<std::mutex> lock(w.socketMutex);
            ::shutdown(sock, SHUT_RD);
            w.socket.store(-1, std::memory_order_release);
            ::close(sock);
        }
        w.inMessage.store(false, std::memory_order_release);
        w.busy.store(false, std::memory_order_release);
    }
}

// ---------------------------------------------------------------- sessions

int WebServer::NewSession() {
    int id = 0;
    int scope = -1;
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        int slot = -1;
        for (int k = 0; k < kWebSessions; ++k)
            if (sessions[k].age < 0) {
                slot = k;
                break;
            }
        if (slot < 0) {
            slot = 0;
            for (int k = 1; k < kWebSessions; ++k)
                if (sessions[k].age > sessions[slot].age) slot = k;
        }
        bool unique = false;
        while (!unique) {
            id = new_session_id();
            unique = true;
            for (const WebSessionSlot& s : sessions)
                if (s.id == id) unique = false;
        }
        WebSessionSlot& s = sessions[slot];
        s.id = id;
        s.scope = scope = 2 * slot + 3;
        s.age = 0;
        s.state.scope = scope;
        s.state.newClient.store(true);
    }
    // The model is touched by one request at a time (page writers call this inside the lock).
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    Model* m = CurrentModel();
    if (m && m->GetParSet()) {
        m->GetParSet()->SetEnumDisplayMode(scope);
        SessionView(id);
        if (Common* engine = m->GetParSet()->GetEngine()) gui_reset_user_account(*engine, scope);
    }
    return id;
}

int WebServer::SessionView(int id) {
    if (id == -1) return kNoSessionScope29;
    std::lock_guard<std::mutex> lock(sessionMutex);
    int scope = -1;
    for (WebSessionSlot& s : sessions) {
        if (s.age >= 0 && s.age < 2147483632) ++s.age;
    }
    for (WebSessionSlot& s : sessions)
        if (s.id == id && s.scope >= 0) {
            s.age = 0;
            scope = s.scope;
            break;
        }
    return scope;
}

WebSession* WebServer::SessionState(int id) {
    if (id == -1) return &noSession;
    std::lock_guard<std::mutex> lock(sessionMutex);
    for (WebSessionSlot& s : sessions)
        if (s.id == id && s.scope >= 0) return &s.state;
    return nullptr;
}
