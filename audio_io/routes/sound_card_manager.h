#pragma once
// The device manager: single owner of every sound device and of the instance's audio route.
// Its overseer thread opens, starts, closes and reopens devices every 100 ms; its processing
// thread runs one exchange pass whenever a device delivered input (or every 250 ms).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/kz_thread.h"
#include "platform/published_pointer.h"
#include "platform/semaphore.h"
#include "audio_io/devices/sc_device.h"
#include "audio_io/routes/route_report.h"

class InstanceAudioRoute;
class AudioRouteClient;

enum class InstanceRouteState : int32_t {
    Created = 0,
    Ready = 1,
    Running = 2,
    StopRequested = 3,
    Stopped = 4,
    Disabling = 5,
    Disabled = 6,
};

constexpr int kScMaxDevices = 1024;

// Values that identify a PortAudio device selection and an audio-over-IP stream.
struct PortAudioArgs {
    int paDeviceIndex = -1;
    int reservedA = 0;
    int reservedB = 1;
    int latencyMode = -1;
    int framesPerBuffer = -1;
    double latencyFactor = -1.0;
};
struct AoipArgs {
    uint32_t interfaceAddress = 0;  // network byte order, 0 = the system's choice
    int addressPlan = 0;
    int subrange = 0;
    int streamNumber = 0;
    char streamText[25] = {};
    int sampleRepeat = 1;
    float maxJitter = 0.0f;  // seconds
};

// Makes and recognises the devices of each kind. The JACK device, the PortAudio devices and the
// audio-over-IP inputs plug in here; tests install in-memory devices.
class ScDeviceFactory {
public:
    virtual ~ScDeviceFactory() = default;
    // The one JACK device (table entry 0); may be null where JACK is not built in.
    virtual SCDeviceBase* CreateJackDevice() { return nullptr; }
    // Opens the JACK client and registers its ports (the JACK device's reset).
    virtual void ConnectJack(SCDeviceBase* jack, const char* clientName);
    virtual bool MatchesPortAudio(SCDeviceBase*, const PortAudioArgs&) { return false; }
    virtual SCDeviceBase* CreatePortAudio(const PortAudioArgs&) { return nullptr; }
    virtual bool MatchesAoip(SCDeviceBase*, const AoipArgs&) { return false; }
    virtual SCDeviceBase* CreateAoip(const AoipArgs&) { return nullptr; }
    // Host audio library set-up and tear-down, run by the overseer at its start and end.
    virtual void InitializeHost() {}
    virtual void TerminateHost() {}
    // The program's name and whether it is a name of its own.
    virtual const char* ProgramName() { return "orlavex"; }
    virtual bool OwnProgramName() { return false; }
};

class SoundCardManager;

// The manager's two long-lived threads.
class ScManagerThread : public KZ_Thread {
public:
    ScManagerThread(SoundCardManager& m, const char* name, bool overseer)
        : KZ_Thread(0, name), manager_(m), overseer_(overseer) {}
    ~ScManagerThread() override { Stop(); }
    void LocalThreadFunction() override;
    // Affinity setting the thread applies to itself at the top of each pass (null: none).
    std::atomic<CpuAffinitySetting*> setting{nullptr};
    void ApplySetting() {
        affinity = setting.load();
        ApplyAffinity();
    }

private:
    SoundCardManager& manager_;
    bool overseer_;
};

class SoundCardManager {
public:
    friend class ScManagerThread;
    static SoundCardManager& Instance();

    // Devices of each kind come from this factory (installed before Start).
    void SetFactory(ScDeviceFactory* factory) { factory_ = factory ? factory : defaultFactory_; }
    ScDeviceFactory* Factory() { return factory_; }

    // Start-up. Without threads (tests) the caller runs OverseerPass and ProcessActiveInstance.
    void Start(bool runThreads = true);
    // Shut-down also stops the stream-announcement listener, except in the VLK hardware mode.
    void Shutdown();
    void SetVlkMode(bool on) { vlkMode_ = on; }
    void StartProcessingThread();
    void SetProcessingAffinity(CpuAffinitySetting* setting);
    void SetOverseerAffinity(CpuAffinitySetting* setting, bool on);

    InstanceAudioRoute* Route(int instance);
    SCDeviceBase* Device(int index);
    SCDeviceBase* JackDevice() { return jackDevice_; }
    // The quit begins: the JACK client stops waiting for output frames (see
    // SCJackDevice::StopReaderWaits) and is deactivated (by the overseer) once the route is
    // disabled, before the instance's workers stop.
    void BeginQuit();
    int DeviceCount() const { return deviceCount_.load(std::memory_order_acquire); }

    void ProcessActiveInstance();
    void TickDevices();
    // One overseer pass without its wait (steps after the timed wait).
    void OverseerPass();
    // The instance route while its state is Running, StopRequested, Stopped or Disabling.
    InstanceAudioRoute* ForActiveRoute();

    bool BeginOutputAccess(int instance, bool lowLatency, int& pending);
    void EndOutputAccess(int instance, bool lowLatency);

    int FindOrCreateDevice(bool create, SCDeviceType kind, const PortAudioArgs& pa, const AoipArgs& aoip);
    // Stores a device in the table (first free entry after the fixed ones); index or -1.
    int AddDevice(SCDeviceBase* device);

    // Shell side of the instance lifecycle.
    bool SetupInstance(AudioRouteClient* app, int startFlag, void* startData);
    void StopInstance();

    std::recursive_mutex& DeviceMutex() { return deviceMutex_; }
    std::recursive_mutex& ExchangeMutex() { return exchangeMutex_; }
    std::recursive_mutex& InstanceMutex() { return instanceMutex_; }
    void PostProcessing() { processingSem_.Post(); }
    void SetMoreInputPending() { moreInputPending_.store(true, std::memory_order_relaxed); }
    bool MoreInputPending() const { return moreInputPending_.load(std::memory_order_relaxed); }
    bool TakeMoreInputPending() { return moreInputPending_.exchange(false); }
    int ActiveInstanceCount() const { return activeInstances_.load(); }
    bool Started() const { return started_; }
    bool ThreadsRunning() const { return started_ && threads_; }

    static bool prefer_jack;
    static bool prefer_alsa;

private:
    SoundCardManager();
    void OverseerThread();
    void ProcessingThread();
    // True when a route target selects or holds the table entry.
    bool Referenced(int index);

    std::recursive_mutex deviceMutex_;
    // Guards device lookups of the device-list refresh against deletion by the overseer.
    std::mutex tableMutex_;
    std::recursive_mutex exchangeMutex_;
    int64_t lastTickNs_ = 0;
    std::recursive_mutex instanceMutex_;
    std::atomic<bool> overseerAffinityOn_{false};
    Semaphore processingSem_;
    ScManagerThread overseer_{*this, "OverseerThread", true};
    Semaphore overseerSem_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> overseerDone_{false};
    SCDeviceBase* jackDevice_ = nullptr;
    std::atomic<bool> quitting_{false};
    int jackIndex_ = 0;
    int fixedDeviceCount_ = 0;
    std::atomic<int> deviceCount_{0};
    PublishedPointer<SCDeviceBase> devices_[kScMaxDevices];
    PublishedPointer<InstanceAudioRoute> route_;
    std::atomic<int> activeInstances_{0};
    int removableCount_ = 0;
    RouteReport routeReport_;  // overseer thread only
    // Processing thread record.
    ScManagerThread processing_{*this, "SCProcessingThread", false};
    std::atomic<bool> processingDone_{true};
    std::atomic<bool> moreInputPending_{false};
    Semaphore startupSem_;
    bool started_ = false;
    bool threads_ = true;
    bool vlkMode_ = false;
    ScDeviceFactory* factory_ = nullptr;
    // The real devices (JACK, PortAudio).
    ScDeviceFactory* defaultFactory_ = nullptr;
};
