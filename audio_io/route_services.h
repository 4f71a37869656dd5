#pragma once
// The device manager and the instance's audio route as the process entry drives them: the
// manager's threads, its instance mutex and count, the route's states, its set-up (which
// starts the application and pre-rolls it with silence) and the orderly stop.
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "engine/aligned.h"

struct CpuAffinitySetting;
struct InstanceDescriptor;

// What the route calls of the application.
class RouteApplication {
public:
    virtual ~RouteApplication() = default;
    // Starts the instance; 0 on success, 1 when a failure was caught.
    virtual int StartInstance(bool with_window, InstanceDescriptor& descriptor) = 0;
    // The per-block entry (used for the silent pre-roll).
    virtual int ModifySamples(bool flag, const void* in, void* out, int frames, int bits, int channels,
                              int rate, const float* second) = 0;
};

// Route states.
enum RouteState : int {
    kRouteNone = 0,
    kRouteSetUp = 1,
    kRouteRunning = 2,
    kRouteStopRequested = 3,
    kRouteStopping = 4,
    kRouteDisabled = 6,
};

class RouteServices : public AlignedNew<RouteServices> {
public:
    explicit RouteServices(int instance);
    // Starts the application (with or without window), pre-rolls it with silence and marks
    // the route set up.
    void Setup(RouteApplication* app, int flags, bool gui, InstanceDescriptor& descriptor);
    int State() const { return state.load(std::memory_order_acquire); }
    void SetState(int s) { state.store(s, std::memory_order_release); }
    // Polls every 10 ms until the route is disabled, at most timeout_ms; true when it is.
    bool WaitDisabled(int timeout_ms);
    // Asks the input devices of the instance to resynchronise.
    void RequestInputResync() { resync_requests.fetch_add(1); }
    int ResyncRequests() const { return resync_requests.load(); }
    RouteApplication* Application() const { return app; }

private:
    int instance;
    std::atomic<int> state{kRouteNone};
    std::atomic<int> resync_requests{0};
    RouteApplication* app = nullptr;
};

class DeviceManagerServices {
public:
    // The process-wide manager, built on first use.
    static DeviceManagerServices& Instance();
    DeviceManagerServices();
    ~DeviceManagerServices();
    DeviceManagerServices(const DeviceManagerServices&) = delete;
    DeviceManagerServices& operator=(const DeviceManagerServices&) = delete;

    // Starts the overseer and processing threads.
    void Start(int flags);
    // Stops the threads (posting every 1 ms until each reports that it ended), destroys the
    // route and joins.
    void Stop();

    std::recursive_mutex& InstanceMutex() { return instance_mutex; }
    RouteServices* Route() const { return route.load(std::memory_order_acquire); }
    void SetRoute(RouteServices* r) { route.store(r, std::memory_order_release); }
    std::atomic<int> instance_count{0};

    // Affinity of the manager's own threads.
    void SetAffinityUse(bool on, const CpuAffinitySetting* server);
    void SetProcessingAffinity(const CpuAffinitySetting* setting);
    bool AffinityUse() const { return affinity_use.load(); }

    bool Running() const { return processing_running.load(); }

private:
    static void* OverseerEntry(void* self);
    static void* ProcessingEntry(void* self);
    void ProcessingPass();

    std::recursive_mutex instance_mutex;
    std::atomic<RouteServices*> route{nullptr};
    std::atomic<bool> affinity_use{false};
    std::atomic<const CpuAffinitySetting*> server_affinity{nullptr};
    std::atomic<const CpuAffinitySetting*> processing_affinity{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<bool> overseer_ended{true};
    std::atomic<bool> processing_ended{true};
    std::atomic<bool> processing_running{false};
    pthread_t overseer{};
    pthread_t processing{};
    bool started = false;
    bool overseer_created = false;
    struct Semaphores;
    std::unique_ptr<Semaphores> sems;
};

// Stops the listener of stream announcements (audio over IP).
void stop_stream_announcement_listener();
