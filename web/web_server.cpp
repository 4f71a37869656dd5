/*
 * Keeps a TCP port open with a single thread that accepts each connection and closes it at once.
 * Start replaces a running thread with a new one; Stop asks the loop to end, waits for it and then
 * drops the thread object, which the loop itself reads for its stop request.
 */
#include "web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kz_thread.h"

class WebServer::ListenThread : public KZ_Thread {
public:
    explicit ListenThread(WebServer* owner_) : KZ_Thread(0, "Webserver listen thread"), owner(owner_) {}
    ~ListenThread() override {
        // Asks for the stop first, because the loop ends only on request and the join would
        // otherwise wait for it.
        RequestStop();
        Stop();
    }
    void LocalThreadFunction() override {
        LinuxThreadAllowNice();
        owner->ListenLoop();
    }
    WebServer* owner;
    CpuAffinitySetting setting;
};

WebServer::WebServer() = default;

WebServer::~WebServer() { Stop(); }

void WebServer::Start(void* model_, uint16_t port_, const char* whitelist_, WebServerShared* shared_) {
    Stop();
    model = model_;
    port = port_;
    whitelist = whitelist_ ? whitelist_ : "";
    shared = shared_;
    failed_opens.store(0);
    // The member must be set before the thread starts, since ListenLoop reads it at once.
    thread = std::make_unique<ListenThread>(this);
    thread->Start(0);
}

void WebServer::Stop() {
    if (!thread) return;
    thread->RequestStop();
    thread->Stop();
    thread.reset();
    listening.store(false, std::memory_order_release);
}

void WebServer::ApplyAffinity(const CpuAffinitySetting& setting) {
    if (!thread) return;
    thread->setting = setting;
    const pthread_t h = thread->Handle();
    bool restricted = false;
    if (h != 0) apply_cpu_affinity(h, setting, restricted);
}

void WebServer::ListenLoop() {
    int fd = -1;
    while (!thread->StopRequested()) {
        // Opening inside the loop lets a failed attempt, such as a port still in use, be counted
        // and repeated after 100 ms.
        if (fd < 0) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int one = 1;
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_ANY);
            if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
                ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
                if (fd >= 0) ::close(fd);
                fd = -1;
                failed_opens.fetch_add(1, std::memory_order_relaxed);
                ::usleep(100000);
                continue;
            }
            listening.store(true, std::memory_order_release);
        }
        pollfd p{fd, POLLIN, 0};
        // The 100 ms limit makes the loop look at the stop request about ten times a second even
        // when no client comes.
        if (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            // No page is served yet: the connection is closed at once.
            if (client >= 0) ::close(client);
        }
    }
    if (fd >= 0) ::close(fd);
    listening.store(false, std::memory_order_release);
}
