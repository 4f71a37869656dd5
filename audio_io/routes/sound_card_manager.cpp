/*
 * Owns the sound device table and moves the instance's audio route through its states with two
 * threads. SetupInstance gives the route its client, the processing thread turns Ready into
 * Running and exchanges audio, and after StopInstance the overseer takes the route from Stopped to
 * Disabled. The overseer's passes also close, open, start and delete devices. Both threads reach
 * the route and the devices through PublishedPointer entries. Shutdown gives the route about five
 * seconds to be disabled, then waits for both threads' done flags before it deletes the devices
 * and the route.
 */
#include "audio_io/routes/sound_card_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "audio_io/aoip/stream_announcement_listener.h"
#include "audio_io/devices/device_factory.h"
#include "audio_io/devices/jack_device.h"
#include "audio_io/devices/library_messages.h"
#include "audio_io/routes/audio_route_client.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/route_report.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/sc_clock.h"
#include "platform/thread_failure.h"

bool SoundCardManager::prefer_jack = false;
bool SoundCardManager::prefer_alsa = false;

// The client name is ignored here; a factory that needs it overrides this method.
void ScDeviceFactory::ConnectJack(SCDeviceBase* jack, const char*) {
    if (jack) jack->Reset();
}

namespace {

// Waits on a semaphore until ms from now on the monotonic clock (no wait when it cannot be read).
void timed_wait(Semaphore* sem, int ms) {
    // The deadline is absolute and computed once, so retries after EINTR do not lengthen the wait.
    const timespec ts = semaphore_deadline_in(static_cast<long>(ms) * 1000000L, CLOCK_MONOTONIC);
    while (sem->WaitUntil(ts, CLOCK_MONOTONIC) == EINTR) {
    }
}

// strstr is case-sensitive, hence the three spellings; a match anywhere in the name counts.
bool name_has(const char* name, const char* a, const char* b, const char* c) {
    return std::strstr(name, a) || std::strstr(name, b) || std::strstr(name, c);
}

}  // namespace

SoundCardManager& SoundCardManager::Instance() {
    // Never deleted, so a thread still running at process exit does not meet a destroyed manager.
    static SoundCardManager* manager = new SoundCardManager();
    return *manager;
}

SoundCardManager::SoundCardManager() {
    processingSem_.Reset(0);
    overseerSem_.Reset(0);
    defaultFactory_ = &real_device_factory();
    factory_ = defaultFactory_;
}

void SoundCardManager::Start(bool runThreads) {
    if (started_) return;
    threads_ = runThreads;
    route_.PublishOrdered(nullptr);
    stop_.store(false);
    quitting_.store(false);
    overseerDone_.store(false);
    moreInputPending_.store(false);
    InstanceAudioRoute* route = new InstanceAudioRoute(0);
    route_.PublishOrdered(route);

    for (auto& d : devices_) d.PublishOrdered(nullptr);
    deviceCount_.store(0);
    fixedDeviceCount_ = 0;
    jackDevice_ = factory_->CreateJackDevice();
    // Entry 0 is reserved even when the factory returns null: fixedDeviceCount_ becomes 1, so
    // AddDevice and the searches begin at entry 1.
    devices_[0].PublishOrdered(jackDevice_);
    jackIndex_ = 0;
    deviceCount_.store(1);
    fixedDeviceCount_ = 1;

    const char* name = factory_->ProgramName();
    if (!name) name = "";
    prefer_jack = name_has(name, "jack", "Jack", "JACK");
    prefer_alsa = name_has(name, "alsa", "Alsa", "ALSA");
    if (prefer_jack && jackDevice_) {
        char client[65] = "orlavex";
        if (factory_->OwnProgramName()) {
            // strncpy leaves no terminator when the name has 64 characters or more, so the last
            // byte is set by hand; an 80-character name keeps its first 64.
            std::strncpy(client, name, 64);
            client[64] = '\0';
        }
        factory_->ConnectJack(jackDevice_, client);
    }

    if (!runThreads) {
        lastTickNs_ = 0;
        factory_->InitializeHost();
        // No thread will set the done flags in this mode; preset to true, they let Shutdown's wait
        // loops fall through.
        overseerDone_.store(true);
        processingDone_.store(true);
        started_ = true;
        return;
    }
    startupSem_.Reset(0);
    // The overseer posts startupSem_ after InitializeHost, so the processing thread starts only
    // once the host audio library has been set up.
    overseer_.Start(kPriorityNice0);
    while (startupSem_.WaitOnce() != 0) std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
    StartProcessingThread();
    started_ = true;
}

void SoundCardManager::StartProcessingThread() {
    // Cleared before the thread starts, so that Shutdown cannot take a leftover true for a
    // finished thread.
    processingDone_.store(false);
    processing_.Start(9);  // SCHED_FIFO 9; a refusal is reported once by the priority layer
}

void SoundCardManager::SetProcessingAffinity(CpuAffinitySetting* setting) { processing_.setting.store(setting); }

void SoundCardManager::SetOverseerAffinity(CpuAffinitySetting* setting, bool on) {
    // The pointer is stored before the flag: an overseer that sees the flag on also loads the new
    // setting.
    overseer_.setting.store(setting);
    overseerAffinityOn_.store(on);
}

void ScManagerThread::LocalThreadFunction() {
    LinuxThreadAllowNice();
    if (overseer_)
        manager_.OverseerThread();
    else
        manager_.ProcessingThread();
}

InstanceAudioRoute* SoundCardManager::Route(int instance) { return instance == 0 ? route_.GetOrdered() : nullptr; }

SCDeviceBase* SoundCardManager::Device(int index) {
    // The acquire load pairs with the release store in AddDevice, so an index below the count has
    // had its entry published. The result can still be null, because TickDevices empties entries
    // without lowering the count.
    if (index < 0 || index >= deviceCount_.load(std::memory_order_acquire) || index >= kScMaxDevices) return nullptr;
    return devices_[index].Get();
}

InstanceAudioRoute* SoundCardManager::ForActiveRoute() {
    InstanceAudioRoute* r = route_.GetOrdered();
    if (!r) return nullptr;
    const InstanceRouteState s = r->state.load();
    if (s == InstanceRouteState::Running || s == InstanceRouteState::StopRequested ||
        s == InstanceRouteState::Stopped || s == InstanceRouteState::Disabling)
        return r;
    return nullptr;
}

// Without a client pending becomes 0; without a route it keeps the caller's value.
bool SoundCardManager::BeginOutputAccess(int instance, bool lowLatency, int& pending) {
    InstanceAudioRoute* r = Route(instance);
    if (!r) return false;
    AudioRouteClient* app = r->application.load();
    if (!app) {
        pending = 0;
        return false;
    }
    return lowLatency ? app->LockLowLatencyOutput(pending) : app->LockMainOutput(pending);
}

void SoundCardManager::EndOutputAccess(int instance, bool lowLatency) {
    InstanceAudioRoute* r = Route(instance);
    if (!r) return;
    const InstanceRouteState s = r->state.load();
    if (s != InstanceRouteState::Running && s != InstanceRouteState::StopRequested) return;
    AudioRouteClient* app = r->application.load();
    if (!app) return;
    if (lowLatency)
        app->UnlockLowLatencyOutput();
    else
        app->UnlockMainOutput();
}

// Reuses an entry emptied by TickDevices before it grows the table. With a count of 3 and entry 1
// empty it returns 1 and the count stays 3; with no gap it returns 3 and the count becomes 4. On
// -1 the caller still owns the device.
int SoundCardManager::AddDevice(SCDeviceBase* device) {
    const int count = deviceCount_.load();
    for (int i = fixedDeviceCount_; i < count; ++i) {
        if (!devices_[i].GetOrdered()) {
            devices_[i].Publish(device);
            return i;
        }
    }
    if (count >= kScMaxDevices) return -1;
    devices_[count].Publish(device);
    deviceCount_.store(count + 1, std::memory_order_release);
    return count;
}

int SoundCardManager::FindOrCreateDevice(bool create, SCDeviceType kind, const PortAudioArgs& pa, const AoipArgs& aoip) {
    if (kind == SC_DEVICE_JACK) return jackIndex_;
    if (kind != SC_DEVICE_PORTAUDIO && kind != SC_DEVICE_PAVOLEN) return -1;
    // Search and creation share one lock, so two callers with equal arguments get the same entry
    // instead of two devices. The lock also keeps TickDevices from deleting a device while it is
    // being compared.
    std::lock_guard<std::mutex> lock(tableMutex_);
    const int count = deviceCount_.load();
    for (int i = fixedDeviceCount_; i < count; ++i) {
        SCDeviceBase* d = devices_[i].GetOrdered();
        if (!d) continue;
        if (kind == SC_DEVICE_PAVOLEN ? factory_->MatchesAoip(d, aoip) : factory_->MatchesPortAudio(d, pa)) return i;
    }
    if (!create) return -1;
    SCDeviceBase* d = kind == SC_DEVICE_PAVOLEN ? factory_->CreateAoip(aoip) : factory_->CreatePortAudio(pa);
    if (!d) return -1;
    const int index = AddDevice(d);
    if (index < 0) delete d;
    return index;
}

// Both the old and the new index count as use, as does a device pointer still held, so a target in
// the middle of a switch keeps its device. The entry must not be empty: a null device would match
// any target that holds none.
bool SoundCardManager::Referenced(int index) {
    InstanceAudioRoute* r = route_.GetOrdered();
    if (!r) return false;
    SCDeviceBase* d = devices_[index].GetOrdered();
    for (int s = 0; s < kScRouteSlots; ++s) {
        for (int t = 0; t < kScSubtargets; ++t) {
            SubtargetBase* st = r->Subtarget(s, t);
            if (!st) continue;
            if (st->deviceIndex.new_ == index || st->deviceIndex.old_ == index || st->device == d) return true;
        }
    }
    return false;
}

void SoundCardManager::TickDevices() {
    const int64_t now = sc_now_ns();
    int64_t elapsed = lastTickNs_ == 0 ? 0 : (now - lastTickNs_) / 1000000;
    // The first tick counts as 0 ms, and a stall of 5 s counts as 1000 ms, which limits how far
    // one tick can advance the devices' timeouts.
    elapsed = std::clamp<int64_t>(elapsed, 0, 1000);
    lastTickNs_ = now;
    int removable = 0;
    const int count = deviceCount_.load();
    for (int i = 0; i < count; ++i) {
        SCDeviceBase* d = devices_[i].GetOrdered();
        if (!d) continue;
        d->CheckTimeout(static_cast<int>(elapsed));
        if (!d->IsRemovable()) continue;
        // Deletion needs a removable device counted in the previous tick. From a count of 0, two
        // removable devices are only counted in the first tick and, if unreferenced, deleted in
        // the second. The JACK device is counted but not deleted here.
        if (removableCount_ > 0 && d != jackDevice_) {
            std::lock_guard<std::mutex> lock(tableMutex_);
            if (Referenced(i)) continue;
            // The entry is emptied before the delete, so later lookups find null rather than a
            // dead device.
            devices_[i].Publish(nullptr);
            delete d;
        } else {
            ++removable;
        }
    }
    removableCount_ = removable;
}

void SoundCardManager::OverseerPass() {
    InstanceAudioRoute* route = route_.GetOrdered();
    // A stopped route goes through Disabling to Disabled within this one pass. Disabling still
    // counts as active, so the binding and device steps below run on the route before its final
    // state is stored.
    if (route && route->state.load() == InstanceRouteState::Stopped) {
        route->state.store(InstanceRouteState::Disabling);
        route->ApplyRouteChanges();
        route->ResetRoutes(false, true);
        route->ApplyRouteChanges();
        route->CollectReleases();
        route->UpdateOutputTargets();
    }
    if (InstanceAudioRoute* r = ForActiveRoute()) {
        r->CollectReleases();
        r->BindDevices();
        r->AdvanceRequests();
    }
    TickDevices();
    // Three sweeps over the whole table: all closing comes before any opening, so hardware
    // released by one entry is free for another, and the last sweep can start what the second has
    // just opened.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < deviceCount_.load(); ++i) {
            SCDeviceBase* d = devices_[i].GetOrdered();
            if (!d) continue;
            if (pass == 0)
                d->CloseIfNeeded();
            else if (pass == 1)
                d->OpenIfWanted();
            else
                d->StartIfOpened();
        }
    }
    // Asked again because other threads may have changed the state during the device sweeps.
    if (InstanceAudioRoute* r = ForActiveRoute()) {
        r->ConfirmRequests();
        if (r->state.load() == InstanceRouteState::Running) routeReport_.Update(*r, sc_now_ns());
    }
    if (route && route->state.load() == InstanceRouteState::Disabling) {
        route->ApplyRouteChanges();
        // At the quit the JACK client leaves the server's graph before the instance's workers
        // stop: the other clients never wait for a period it can no longer fill.
        if (quitting_.load() && jackDevice_) jackDevice_->Stop();
        // Stored last, since Shutdown takes Disabled as the sign that it may stop waiting for the
        // route.
        route->state.store(InstanceRouteState::Disabled);
    }
    library_messages_flush();
}

void SoundCardManager::OverseerThread() {
    lastTickNs_ = 0;
    factory_->InitializeHost();
    startupSem_.Post();
    while (!stop_.load()) {
        // The try is inside the loop, so an exception costs one pass, provided on_thread_exception
        // returns.
        try {
            if (overseerAffinityOn_.load()) overseer_.ApplySetting();
            timed_wait(&overseerSem_, 100);
            if (stop_.load()) break;
            OverseerPass();
        } catch (...) {
            record_last_error("OverseerThread");
            on_thread_exception();
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
        TickDevices();
    }
    factory_->TerminateHost();
    library_messages_flush();
    overseerDone_.store(true);
    stop_.store(false);
}

void SoundCardManager::ProcessingThread() {
    while (!stop_.load()) {
        try {
            // Input flagged as pending skips the wait, and with it the affinity update.
            if (!moreInputPending_.load()) {
                processing_.ApplySetting();
                timed_wait(&processingSem_, 250);
            }
            // Cleared before the pass, so input flagged while the pass runs brings another one
            // without a wait.
            moreInputPending_.store(false);
            if (stop_.load()) break;
            ProcessActiveInstance();
        } catch (...) {
            record_last_error("SCProcessingThread");
            on_thread_exception();
        }
    }
    processingDone_.store(true);
}

void SoundCardManager::ProcessActiveInstance() {
    InstanceAudioRoute* r = route_.GetOrdered();
    if (!r) return;
    InstanceRouteState s = r->state.load();
    if (s == InstanceRouteState::Ready) {
        r->ResetRoutes(true, false);
        r->state.store(InstanceRouteState::Running);
    } else if (s == InstanceRouteState::StopRequested) {
        r->state.store(InstanceRouteState::Stopped);
        r->application.store(nullptr);
    }
    // Read again because the state may just have changed: Ready has become Running and exchanges
    // audio in this same pass, while a route just set to Stopped does not.
    s = r->state.load();
    if (s == InstanceRouteState::Running || s == InstanceRouteState::StopRequested) r->ExchangeAudio();
}

bool SoundCardManager::SetupInstance(AudioRouteClient* app, int startFlag, void* startData) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    InstanceAudioRoute* r = route_.GetOrdered();
    // Shutdown removes the route, so a set-up without one creates it here.
    if (!r) {
        r = new InstanceAudioRoute(0);
        route_.PublishOrdered(r);
    }
    activeInstances_.fetch_add(1);
    r->Setup(app, startFlag, startData);
    return true;
}

void SoundCardManager::StopInstance() {
    overseerAffinityOn_.store(false);
    SetProcessingAffinity(nullptr);
    sc_sleep_ms(10);
    InstanceAudioRoute* r;
    {
        std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
        activeInstances_.fetch_sub(1);
        r = route_.GetOrdered();
        if (!r) return;
        // A Ready route has not begun to exchange audio, so it skips StopRequested and goes
        // directly to the overseer's part of the stop.
        if (r->state.load() == InstanceRouteState::Ready)
            r->state.store(InstanceRouteState::Stopped);
        else
            r->state.store(InstanceRouteState::StopRequested);
    }
    // Waits outside the lock, so other users of instanceMutex_ are not held up until the route is
    // disabled.
    r->WaitDisabled();
}

void SoundCardManager::BeginQuit() {
    // Set before the route is disabled, so that the overseer pass which disables it also stops the
    // JACK device.
    quitting_.store(true);
    if (jackDevice_)
        if (SCJackDevice* jack = jackDevice_->AsJackDevice()) jack->StopReaderWaits();
}

void SoundCardManager::Shutdown() {
    if (!started_) return;
    InstanceAudioRoute* r = route_.GetOrdered();
    if (r) {
        const int64_t start = sc_now_ns();
        bool announced = false;
        // Polls every 50 ms, prints one notice after a second and gives up after five. Created
        // also ends the wait, as such a route was never set up. This loop runs no passes itself:
        // without threads the caller must already have brought the route to Disabled, or the full
        // wait elapses.
        for (;;) {
            const InstanceRouteState s = r->state.load();
            if (s == InstanceRouteState::Disabled || s == InstanceRouteState::Created) break;
            const int64_t waited = (sc_now_ns() - start) / 1000000;
            if (waited > 5000) {
                std::fprintf(stderr, "Instance %d did not enter Disabled state after %d seconds, aborting wait.\n",
                             r->instance + 1, 5);
                break;
            }
            if (waited > 1000 && !announced) {
                std::printf("Waining for instance %d to enter Disabled state...\n", r->instance + 1);
                std::fflush(stdout);
                announced = true;
            }
            sc_sleep_ms(50);
        }
    }
    stop_.store(true);
    // The posts cut short the timed waits of up to 250 ms here and 100 ms for the overseer below.
    while (!processingDone_.load()) {
        processingSem_.Post();
        sc_sleep_ms(1);
    }
    while (!overseerDone_.load()) {
        overseerSem_.Post();
        sc_sleep_ms(1);
    }
    const int count = deviceCount_.load();
    for (int i = 0; i < count; ++i) {
        // Emptied entries yield null, for which delete does nothing.
        SCDeviceBase* d = devices_[i].Exchange(nullptr);
        delete d;
    }
    jackDevice_ = nullptr;
    deviceCount_.store(0);
    if (r) {
        route_.PublishOrdered(nullptr);
        // Still set when the route was stopped from Ready, because only the StopRequested step
        // clears the client.
        if (AudioRouteClient* app = r->application.load()) app->SetRoute(nullptr);
        delete r;
    }
    overseer_.Stop();
    processing_.Stop();
    if (!vlkMode_) stream_announcement_listener().Stop();
    // With threads the overseer has already done this at its end; without them it balances the
    // InitializeHost call in Start.
    if (!threads_) factory_->TerminateHost();
    stop_.store(false);
    started_ = false;
}
