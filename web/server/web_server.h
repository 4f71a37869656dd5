#pragma once
// The built-in HTTP and WebSocket server. The listen thread runs one event loop over every
// client connection: it accepts, judges each client by the IP whitelist and the connection
// limits, receives request heads, upload bodies and stream messages under deadlines, and hands
// a connection to one of ten workers only once a whole request or message is there. The workers
// route it under one request mutex and answer (built-in files, value updates by polling, or
// messages of WebSocket streams paced by the processed blocks); a stream then goes back to the
// loop, so an open stream holds no worker between its messages.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/aligned.h"
#include "platform/semaphore.h"
#include "platform/thread_registry.h"
#include "params/web_client.h"
#include "web/pages/classic_pages.h"
#include "web/server/session_id.h"

class Model;
class KZ_Thread;
struct IpWhitelist;

// The application's record handed to every web server it creates: the model the workers reach
// and the number of requests using it at this moment.
struct WebServerShared {
    std::atomic<Model*> model{nullptr};
    std::atomic<int> users{0};
};

// The whitelist's live text, copied on each call (the caller copies under its own lock).
using WhitelistSource = std::function<std::string()>;

constexpr int kWebWorkers = 10;
constexpr int kWebScopes = 31;
constexpr int kWebSessions = 13;
// What one client may hold and how long it may take (see docs/web-interface.md).
constexpr int kWebConnectionsPerAddress = 16;
constexpr int kWebConnections = 256;        // all clients together
constexpr int kWebListenBacklog = 128;
constexpr int kWebHeadMs = 5000;            // a request head, from the connection's start
constexpr int kWebMessageMs = 5000;         // a stream message, from its first byte
constexpr int kWebStreamIdleMs = 120000;    // an open stream without any message
constexpr int kWebBodyGraceMs = 5000;       // an upload body: this long, then at least
constexpr long long kWebBodyMinRate = 16384;  // this many bytes a second on average
constexpr int kNoSessionScope29 = 29;
// The reply buffer: 263,168 words; the first 18 stay free for a frame header.
constexpr int kReplyWords = 263168;
constexpr int kReplyStartWord = 18;
constexpr int kReplyFragmentWords = 131072;
// Every record starts at word 131,072 or earlier (a reply is sent as a fragment once it passes
// that word), so a record of this many words with its separator always fits; a longer one is
// refused. (The longest record any parameter writes, a wave of 2048 columns, is about 16,400
// words; graph sizes from the client are limited by the parameters.)
constexpr int kMaxRecordWords = kReplyWords - kReplyFragmentWords - 1;
constexpr int kUpdateValues = 2048;

struct WebSessionSlot {
    SessionId id = -1;
    int scope = -1;
    int age = -1;
    WebSession state;  // the session's flags as the parameters see them
};

struct WebWorker;
struct ClientConnection;

class WebServer : public AlignedNew<WebServer> {
public:
    WebServer();
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Starts the listen thread and the ten workers. The whitelist is read from the source at
    // start and again before each new connection is judged.
    void Start(Model* model, uint16_t port, WhitelistSource whitelist, WebServerShared* shared);
    // Stops every thread (each joined within one second) and releases what Start made.
    void Stop();
    // Sets the stop flag, shuts the sockets down, wakes the workers and joins every thread,
    // each within timeoutMs (a thread that misses it is then joined without a bound, after a
    // message). True when all met the bound.
    bool StopThreads(int timeoutMs);
    // Once per processed block: posts every scope's wake semaphore once.
    void WakeSessions();
    void ApplyAffinity(const CpuAffinitySetting& setting);
    // True after 60 seconds in which a whole request or message waited and no worker was free
    // (workers only ever hold a connection while they answer one of its messages).
    bool NeedsRestart() const { return noFreeWorker.load(std::memory_order_relaxed) > 600; }

    uint16_t Port() const { return port; }
    // The whitelist's live text as the source gives it now.
    std::string Whitelist() const { return whitelistSource ? whitelistSource() : std::string(); }
    bool Listening() const { return listening.load(std::memory_order_acquire); }
    int NoFreeWorkerCount() const { return noFreeWorker.load(std::memory_order_relaxed); }
    // Passes of the listen loop that paused for want of a worker.
    int PausedPasses() const { return pausedPasses.load(std::memory_order_relaxed); }
    // Client connections the server holds now (in the loop or at a worker).
    int HeldConnections() const { return heldConnections.load(std::memory_order_acquire); }
    // The threads that ran this server's bodies (for the teardown checks of the tests).
    int RunningThreads() const { return runningThreads.load(std::memory_order_acquire); }

    // ---- sessions (under the session mutex) ----
    SessionId NewSession();
    // The scope of a session (29 for -1, -1 for an unknown id); refreshes its age.
    int SessionView(SessionId id);
    // The session's flags record (the one of scope 29 for -1); null for an unknown id.
    WebSession* SessionState(SessionId id);

    // Thread bodies.
    void ListenLoop();
    void WorkerLoop(WebWorker& w);
    // A worker gives a connection back when it is done with its message: the loop closes it,
    // or keeps it as an open stream when `conn.keep` is set.
    void ReturnConnection(ClientConnection* conn);

    // ---- used by the request handling ----
    Model* CurrentModel() const;
    std::recursive_mutex& RequestMutex() { return requestMutex; }
    bool StopFlag() const { return stop.load(std::memory_order_acquire); }
    bool HasWebFolder() const { return webFolder; }
    // Raises or lowers the model holder's users count.
    void AddUser(int delta);
    // Waits until the scope's wake semaphore is posted or 150 ms passed.
    void WaitForWake(int scope);
    // The classic interface's page state: one current page for the whole server (every browser
    // of the classic interface shares it), used under the request mutex.
    ClassicPageState& ClassicPages() { return classicPages; }

private:
    friend struct WebServerAccess;
    friend class ClientLoop;
    void WakeLoop();
    void CloseAllConnections();

    Model* model = nullptr;
    WebServerShared* shared = nullptr;
    uint16_t port = 0;
    WhitelistSource whitelistSource;
    std::unique_ptr<IpWhitelist> whitelist;  // listen thread only, after Start

    Semaphore wake[kWebScopes];
    bool semaphoresMade = false;
    std::atomic<int> noFreeWorker{0};
    std::atomic<int> pausedPasses{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> listening{false};
    std::atomic<int> listenSocket{-1};
    std::atomic<int> runningThreads{0};
    bool webFolder = false;
    bool openFailureReported = false;  // listen thread only

    // The client connections: the loop's own, and those lent to workers (returned through
    // `returned`). Only the listen thread touches the table while it runs.
    std::vector<std::unique_ptr<ClientConnection>> connections;
    std::atomic<int> heldConnections{0};
    std::mutex returnedMutex;
    std::vector<ClientConnection*> returned;
    int wakeFd = -1;  // an eventfd that wakes the loop

    std::recursive_mutex requestMutex;
    ClassicPageState classicPages;
    std::mutex sessionMutex;
    WebSessionSlot sessions[kWebSessions];
    WebSession noSession;  // the flags of session -1

    std::unique_ptr<KZ_Thread> listenThread;
    std::vector<std::unique_ptr<WebWorker>> workers;
    bool affinityApplied[kWebWorkers + 1] = {};
};

// A session id: 63 random bits from libsodium, never 0 (nor negative).
SessionId new_session_id();
