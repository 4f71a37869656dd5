#pragma once
// The audio route of one instance: two input routes (combiners) and four output routes
// (splitters), the application start with its pre-roll, and the exchange pass that moves input
// frames from the devices into the application's queue.
#include <atomic>
#include <cstdint>

#include "audio_io/devices/sc_values.h"
#include "audio_io/devices/sc_device.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/routes/follower_params.h"
#include "platform/aligned.h"

class AudioRouteClient;
class SCAudioInterface;
class SCCombiner;
class SCSplitter;
class SubtargetBase;
struct EngineAudioIo;

constexpr int kRouteSlotToIo[kScRouteSlots] = {2, 3, 4, 1, 0, 5};
constexpr int kIoToRouteSlot[kScRouteSlots] = {4, 3, 0, 1, 2, 5};
constexpr int kMaxPassFrames = 2048;
constexpr int kOutputChannelStride = 25088;

// Route slot for an I/O index, -1 above 5.
int route_slot_for_io(int io);

struct RouteSlot {
    ScOldNew<int> selA{-1, -1};
    ScOldNew<int> selB{-1, -1};
    ScOldNew<bool> enabled{false, false};
    ScOldNew<int> selC{-1, -1};
    ScOldNew<int> selD{-1, -1};
    ScOldNew<float> selLatency{-1.0f, -1.0f};
    ScOldNew<SCDeviceType> selKind{SC_DEVICE_PORTAUDIO, SC_DEVICE_PORTAUDIO};
    SCAudioInterface* object = nullptr;
    bool deviceIsJack = false;
    SCDeviceBase* firstDevice = nullptr;
    std::atomic<bool> ready{false};
    int32_t firstChannels[2] = {-1, -1};
    std::atomic<bool> usable{false};
    std::atomic<bool> changed{false};
    RateFollowerParams followerParams;
};

class InstanceAudioRoute : public AlignedNew<InstanceAudioRoute> {
public:
    int32_t instance;
    int32_t instanceCopy;
    std::atomic<InstanceRouteState> state{InstanceRouteState::Created};
    std::atomic<AudioRouteClient*> application{nullptr};
    std::atomic<bool> resyncRequest{false};
    AudioRouteClient* application2 = nullptr;
    bool prerollDone = false;
    float lowestExcess = 0.0f;
    float inputBuffer[2 * 4096] = {};
    float input2Buffer[2 * 4096] = {};
    RouteSlot slots[kScRouteSlots];
    ScOldNew<int> routeSelA{-1, -1};
    ScOldNew<int> routeSelB{-1, -1};
    std::atomic<bool> deviceChange{false};
    bool linkAdd = false;
    bool linkBackup = false;
    std::atomic<bool> resyncPending{false};
    std::atomic<bool> drainRequest{false};
    // Set by the first exchange pass that moves frames after Setup. A resynchronisation asked
    // for before it has nothing to realign: every device aligns its own first capture and
    // playback, and a drain would only throw away the first frames that were captured.
    std::atomic<bool> audioExchanged{false};

    explicit InstanceAudioRoute(int instanceNumber);
    ~InstanceAudioRoute();

    void Setup(AudioRouteClient* app, int startFlag, void* startData);
    void Destroy();
    void ResetRoutes(bool applied, bool requested);
    void ApplyRouteChanges();
    void UpdateOutputTargets();
    void ReleaseOutputBuffers(bool all);
    SubtargetBase* Subtarget(int slot, int target);
    SubtargetBase* SubtargetForIo(int io, int target);
    RouteSlot* SlotForIo(int io);
    SCCombiner* Combiner(int slot);
    SCSplitter* Splitter(int slot);
    int AvailableFrames(bool timed);
    void ExchangeAudio();
    void RequestResync() { resyncPending.store(true); }
    void RealignInputs();
    void RestartChangedOutputs(bool all);
    void RebuildEnabledOutputs();
    void MarkDeviceChange() { deviceChange.store(true); }
    bool TakeDeviceChange() { return deviceChange.exchange(false); }
    void AddDevice(SCDeviceBase* device);
    void RemoveDevice(SCDeviceBase* device);
    // Writes one route's processed output. The caller must not hold the device mutex: paced
    // writers wait for room first, then the write runs under the device mutex.
    bool WriteOutput(int slot, int channels, const float* data, int frames, int lookAheadFrames, int offset,
                     const float* gains = nullptr);
    void WaitDisabled();

    // Overseer steps of the request handshake and the binding cycle.
    void CollectReleases();
    void BindDevices();
    void AdvanceRequests();
    void ConfirmRequests();
    void ApplyInputLinks();

    EngineAudioIo* Engine();

private:
    void FollowClocks(EngineAudioIo* engine);
    void InputLatencyWatchdog(EngineAudioIo* engine, int count);
    void Input2BacklogWatchdog(EngineAudioIo* engine);

public:
    // Times Input 2's reading was realigned because its backlog outgrew the input buffer.
    std::atomic<int32_t> input2Realigns{0};
};
