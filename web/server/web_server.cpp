/*
 * Runs the web server's threads from start to stop and keeps its table of browser sessions. Start
 * resets the state, starts the workers and then the listen thread, which lends a connection to a
 * worker and posts its semaphore; the worker answers and gives the connection back. Stop raises
 * the stop flag, wakes and joins the threads, and only then frees what they share. Where both
 * locks are needed, sessionMutex is taken inside requestMutex, not the other way round.
 */
#include "web/server/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/eventfd.h>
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
    // The thread must end here, while body and running still exist: the base destructor runs after
    // they are destroyed.
    ~ServerThread() override { Stop(); }
    void LocalThreadFunction() override {
        LinuxThreadAllowNice();
        running.fetch_add(1, std::memory_order_acq_rel);
        // Lowers the count in a destructor, so it stays right even when body throws.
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

// Returns only once a wait succeeds. An interruption by a signal is retried silently, another
// error is printed before the retry.
void sem_wait_retrying(Semaphore* s) {
    while (s->WaitOnce() != 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
    }
}

}  // namespace

SessionId new_session_id() {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    for (;;) {
        uint64_t bits = 0;
        randombytes_buf(&bits, sizeof bits);
        // Clearing the top bit keeps the id non-negative, so it cannot collide with -1, which
        // stands for no session; 0 is drawn again.
        const auto id = static_cast<SessionId>(bits & 0x7FFFFFFFFFFFFFFFull);
        if (id != 0) return id;
    }
}

WebServer::WebServer() = default;

WebServer::~WebServer() { Stop(); }

// The shared record wins over the server's own pointer, so a model stored there reaches the next
// request without a restart.
Model* WebServer::CurrentModel() const { return shared ? shared->model.load(std::memory_order_acquire) : model; }

void WebServer::Start(Model* model_, uint16_t port_, WhitelistSource source, WebServerShared* shared_) {
    Stop();
    model = model_;
    shared = shared_;
    if (shared) shared->model.store(model, std::memory_order_release);
    struct stat st;
    // Looked up once per start: a folder created later is not noticed until the next Start.
    webFolder = ::stat(".web", &st) == 0 && S_ISDIR(st.st_mode);
    openFailureReported = false;
    noFreeWorker.store(0);
    whitelistSource = std::move(source);
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        // An age of -1 marks a slot as free, so ids from an earlier run become unknown.
        for (WebSessionSlot& s : sessions) s.id = s.scope = s.age = -1;
    }
    whitelist = std::make_unique<IpWhitelist>();
    whitelist->Parse(whitelistSource ? whitelistSource().c_str() : "");
    port = port_;
    stop.store(false, std::memory_order_release);
    for (Semaphore& s : wake) s.Reset(0);
    semaphoresMade = true;
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    workers.clear();
    workers.reserve(kWebWorkers);
    for (int i = 0; i < kWebWorkers; ++i) {
        auto w = std::make_unique<WebWorker>();
        w->server = this;
        w->index = i;
        w->sem.Reset(0);
        w->request.assign(kRequestBufferBytes, 0);
        w->reply.assign(kReplyWords, 0);
        // The raw pointer stays good after the move below, because the vector owns the worker
        // through a pointer and the object itself does not move.
        WebWorker* raw = w.get();
        w->thread = std::make_unique<ServerThread>("HTTP Worker", [this, raw] { WorkerLoop(*raw); }, runningThreads);
        workers.push_back(std::move(w));
        raw->thread->Start(kPriorityNice10);
    }
    // The listen thread hands clients to the workers: it starts once they all exist.
    listenThread = std::make_unique<ServerThread>("HTTP Server", [this] { if (port != 0) ListenLoop(); },
                                                  runningThreads);
    // With port 0 the body returns at once, so the workers run but nothing listens.
    listenThread->Start(kPriorityNice10);
}

void WebServer::Stop() {
    if (!listenThread && workers.empty()) return;
    StopThreads(1000);
    listenThread.reset();
    // Every thread has ended: what is left of the connections (those that came back from a
    // worker after the loop ended) is closed here.
    CloseAllConnections();
    workers.clear();
    // Workers call WakeLoop at the end of each turn, so the eventfd may be closed only after they
    // are joined.
    if (wakeFd >= 0) ::close(wakeFd);
    wakeFd = -1;
    if (semaphoresMade) {
        semaphoresMade = false;
    }
    whitelist.reset();
}

// The bound counts per thread: with 1000 ms, one listen thread and ten workers can take up to 11
// seconds before the wait without a bound begins.
bool WebServer::StopThreads(int timeoutMs) {
    stop.store(true, std::memory_order_release);
    WakeLoop();
    const int ls = listenSocket.load();
    if (ls >= 0) ::shutdown(ls, SHUT_RDWR);
    for (auto& w : workers) {
        // The lock keeps the worker from giving its socket back between the load and the shutdown,
        // when the number could already belong to another connection.
        std::lock_guard<std::mutex> lock(w->socketMutex);
        const int s = w->socket.load();
        if (s >= 0) ::shutdown(s, SHUT_RDWR);
    }
    bool inTime = true;
    // JoinWithin stands first in the && so that a thread is still joined after an earlier one
    // missed its bound.
    if (listenThread && listenThread->Handle() != 0) inTime = listenThread->JoinWithin(timeoutMs) && inTime;
    // One post each gets idle workers out of their wait, so that they see the stop flag.
    for (auto& w : workers) w->sem.Post();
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
    for (Semaphore& s : wake) s.Post();
}

void WebServer::WaitForWake(int scope) {
    // An unknown session has scope -1; the range check makes it return at once instead of indexing
    // outside the array.
    if (scope < 0 || scope >= kWebScopes || !semaphoresMade) return;
    wake[scope].WaitFor(150);
}

void WebServer::ApplyAffinity(const CpuAffinitySetting& setting) {
    if (listenThread && listenThread->Handle() != 0)
        apply_cpu_affinity(listenThread->Handle(), setting, affinityApplied[0]);
    // Slot 0 of affinityApplied belongs to the listen thread, so worker i uses slot i + 1.
    for (size_t i = 0; i < workers.size(); ++i)
        if (workers[i]->thread && workers[i]->thread->Handle() != 0)
            apply_cpu_affinity(workers[i]->thread->Handle(), setting, affinityApplied[i + 1]);
}

// ---------------------------------------------------------------- workers

void WebServer::WorkerLoop(WebWorker& w) {
    // The busy flag starts clear; from here only the listen thread sets it and only this
    // worker clears it.
    while (!stop.load(std::memory_order_acquire)) {
        sem_wait_retrying(&w.sem);
        w.fragmentInProgress = false;
        ClientConnection* conn = w.conn;
        // A worker that was lent a connection goes on even during a stop: it skips the answer but
        // still returns the connection, so that it gets closed.
        if (stop.load(std::memory_order_acquire) && !conn) break;
        if (conn) {
            Connection c{*this, w, conn->fd};
            c.client = conn->client;
            bool keep = false;
            if (!stop.load(std::memory_order_acquire)) {
                begin_send_budget(conn->fd);
                keep = handle_connection(c, *conn);
                // end_send_budget comes first so that it runs even when keep is false; a false
                // result from it also ends the connection.
                keep = end_send_budget() && keep;
            }
            {
                std::lock_guard<std::mutex> lock(w.socketMutex);
                // Cleared before the connection goes back: afterwards the loop may close the
                // descriptor, and StopThreads must not shut down a reused number.
                w.socket.store(-1, std::memory_order_release);
            }
            conn->keep = keep;
            w.conn = nullptr;
            ReturnConnection(conn);
        }
        // Cleared last, after conn and socket, so the listen thread finds both reset when it sees
        // the worker free.
        w.busy.store(false, std::memory_order_release);
        WakeLoop();
    }
}

// ---------------------------------------------------------------- sessions

SessionId WebServer::NewSession() {
    SessionId id = 0;
    int scope = -1;
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        int slot = -1;
        // The first free slot is taken; with none free, the session with the highest age, the one
        // longest unused, loses its slot.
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
        // Slots 0 to 12 give the odd scopes 3 to 27, below scope 29 of session -1 and within
        // kWebScopes.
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
        // Locks sessionMutex itself, which is not recursive, so the block above must have released
        // it.
        SessionView(id);
        if (Common* engine = m->GetParSet()->GetEngine()) gui_reset_user_account(*engine, scope);
    }
    return id;
}

int WebServer::SessionView(SessionId id) {
    if (id == -1) return kNoSessionScope29;
    std::lock_guard<std::mutex> lock(sessionMutex);
    int scope = -1;
    for (WebSessionSlot& s : sessions) {
        // Age counts lookups, not time: with ages 0 and 4, a lookup of the first session leaves 0
        // and 5. The limit keeps the counter from overflowing.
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

WebSession* WebServer::SessionState(SessionId id) {
    if (id == -1) return &noSession;
    std::lock_guard<std::mutex> lock(sessionMutex);
    // The pointer leads into the fixed table and outlives the lock, but the slot can pass to
    // another session later. Unlike SessionView, this leaves the ages alone.
    for (WebSessionSlot& s : sessions)
        if (s.id == id && s.scope >= 0) return &s.state;
    return nullptr;
}
