#pragma once
// The built-in web server as the application starts and stops it: a listen thread on the
// configured port with the IP whitelist, restarted by the application when its listening
// socket keeps failing to open.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/aligned.h"

struct CpuAffinitySetting;

// The application's record handed to every web server it creates.
struct WebServerShared {
    uint64_t value = 0;
    int32_t count = 0;
};

class WebServer : public AlignedNew<WebServer> {
public:
    WebServer();
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Starts the listen thread on port (all interfaces). model is the settings model.
    void Start(void* model, uint16_t port, const char* whitelist, WebServerShared* shared);
    // Stops the listen thread; the caller then frees the object.
    void Stop();
    // True when the listening socket failed to open more than 600 times.
    bool NeedsRestart() const { return failed_opens.load(std::memory_order_relaxed) > 600; }
    void ApplyAffinity(const CpuAffinitySetting& setting);
    // Wakes the client sessions (once per processed block).
    void WakeSessions() { wakes.fetch_add(1, std::memory_order_relaxed); }

    uint16_t Port() const { return port; }
    const std::string& Whitelist() const { return whitelist; }
    bool Listening() const { return listening.load(std::memory_order_acquire); }
    int FailedOpens() const { return failed_opens.load(std::memory_order_relaxed); }

private:
    class ListenThread;
    void ListenLoop();

    uint16_t port = 0;
    std::string whitelist;
    void* model = nullptr;
    WebServerShared* shared = nullptr;
    std::atomic<int> failed_opens{0};
    std::atomic<bool> listening{false};
    std::atomic<uint64_t> wakes{0};
    std::unique_ptr<ListenThread> thread;
};
