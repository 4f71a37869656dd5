/*
 * Runs the sound layer's two manager threads and moves the audio route through its states.
 * RouteServices::Setup starts the application, pushes silence through it and publishes the set-up
 * state; the processing thread then takes the route to running and, after a stop request, through
 * stopping to disabled, which WaitDisabled polls for. DeviceManagerServices::Stop waits until both
 * threads report their end before it deletes the route, because a processing pass works on the
 * bare pointer.
 */
#include "audio_io/route_services.h"

#include <cxxabi.h>
#include <unistd.h>

#include <vector>

#include "app/semaphore.h"
#include "app/thread_registry.h"
#include "engine/thread_failure.h"

RouteServices::RouteServices(int instance_) : instance(instance_) {}

void RouteServices::Setup(RouteApplication* app_, int, bool gui, InstanceDescriptor& descriptor) {
    app = app_;
    if (app == nullptr) return;
    app->StartInstance(gui, descriptor);
    // Pre-roll the engine with silence so that the first real block meets a primed chain.
    constexpr int kPrerollFrames = 4096;
    std::vector<float> silence(kPrerollFrames * 2, 0.0f);
    app->ModifySamples(false, silence.data(), silence.data(), kPrerollFrames, 32, 2, 48000, nullptr);
    // Stored last and with release, so a thread that reads the set-up state through State() also
    // sees app and the work done above.
    state.store(kRouteSetUp, std::memory_order_release);
}

bool RouteServices::WaitDisabled(int timeout_ms) {
    for (int waited = 0;; waited += 10) {
        if (State() == kRouteDisabled) return true;
        // The state is tested before the limit, so a timeout of 0 still checks once; with 25 the
        // tests come at counts 0, 10, 20 and 30, and the last one gives up.
        if (waited >= timeout_ms) return false;
        ::usleep(10000);
    }
}

struct DeviceManagerServices::Semaphores {
    Semaphore overseer;
    Semaphore processing;
};

DeviceManagerServices& DeviceManagerServices::Instance() {
    static DeviceManagerServices manager;
    return manager;
}

DeviceManagerServices::DeviceManagerServices() : sems(std::make_unique<Semaphores>()) {}

DeviceManagerServices::~DeviceManagerServices() { Stop(); }

void* DeviceManagerServices::OverseerEntry(void* self) {
    LinuxThreadAllowNice();
    auto* m = static_cast<DeviceManagerServices*>(self);
    try {
        while (!m->stop.load(std::memory_order_acquire)) m->sems->overseer.WaitFor(1000);
    } catch (abi::__forced_unwind&) {
        // In glibc, cancellation and pthread_exit unwind the thread with this exception; a handler
        // that swallowed it would abort the process.
        throw;
    } catch (...) {
        record_last_error("SoundCard overseer thread");
        count_error();
    }
    m->overseer_ended.store(true, std::memory_order_release);
    return nullptr;
}

void* DeviceManagerServices::ProcessingEntry(void* self) {
    LinuxThreadAllowNice();
    auto* m = static_cast<DeviceManagerServices*>(self);
    bool restricted = false;
    try {
        while (!m->stop.load(std::memory_order_acquire)) {
            m->sems->processing.WaitFor(10);
            // Stop posts the semaphore to cut the wait short; this second test keeps that wake-up
            // from running one more pass.
            if (m->stop.load(std::memory_order_acquire)) break;
            if (m->affinity_use.load()) {
                if (const CpuAffinitySetting* a = m->processing_affinity.load())
                    apply_cpu_affinity(pthread_self(), *a, restricted);
            }
            m->ProcessingPass();
        }
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error("SoundCard processing thread");
        count_error();
    }
    m->processing_ended.store(true, std::memory_order_release);
    return nullptr;
}

void DeviceManagerServices::ProcessingPass() {
    // The entry holds the instance mutex while it waits for the route to be disabled, so the
    // states move without it.
    RouteServices* r = Route();
    if (r == nullptr) return;
    // One step per pass: a requested stop takes two passes, 3 to 4 and then 4 to 6. Other states
    // stay as they are.
    switch (r->State()) {
        case kRouteSetUp: r->SetState(kRouteRunning); break;
        case kRouteStopRequested: r->SetState(kRouteStopping); break;
        case kRouteStopping: r->SetState(kRouteDisabled); break;
        default: break;
    }
}

void DeviceManagerServices::Start(int) {
    if (started) return;
    stop.store(false);
    overseer_ended.store(false);
    processing_ended.store(false);
    overseer_created = pthread_create(&overseer, nullptr, OverseerEntry, this) == 0;
    // A thread that was never created cannot report its end, so the flag is set for it; otherwise
    // Stop would wait for it forever.
    if (!overseer_created) overseer_ended.store(true);
    if (pthread_create(&processing, nullptr, ProcessingEntry, this) != 0) {
        processing_ended.store(true);
    } else {
        processing_running.store(true);
    }
    started = true;
}

void DeviceManagerServices::Stop() {
    if (!started) return;
    stop.store(true, std::memory_order_release);
    while (!overseer_ended.load(std::memory_order_acquire)) {
        sems->overseer.Post();
        ::usleep(1000);
    }
    while (!processing_ended.load(std::memory_order_acquire)) {
        sems->processing.Post();
        ::usleep(1000);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(instance_mutex);
        delete route.exchange(nullptr);
    }
    if (overseer_created) {
        pthread_join(overseer, nullptr);
        forget_thread_registration(overseer);
    }
    if (processing_running.load()) {
        pthread_join(processing, nullptr);
        forget_thread_registration(processing);
    }
    overseer_created = false;
    processing_running.store(false);
    started = false;
}

void DeviceManagerServices::SetAffinityUse(bool on, const CpuAffinitySetting* server) {
    server_affinity.store(server);
    affinity_use.store(on);
}

void DeviceManagerServices::SetProcessingAffinity(const CpuAffinitySetting* setting) {
    // Only the pointer is kept, and the processing thread reads through it while affinity use is
    // on, so the setting must stay valid that long.
    processing_affinity.store(setting);
}

void stop_stream_announcement_listener() {}
