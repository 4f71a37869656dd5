#pragma once
// Base classes of every sound device: the supervised common state (SCDeviceBase), the capture
// side with one ring per channel (SCInputDevice) and the playback side whose channels are fed
// by the output streams of splitter subtargets (SCOutputDevice).
#include <atomic>
#include <cstdint>

#include "platform/published_pointer.h"
#include "platform/relaxed_samples.h"
#include "platform/spsc_ring.h"
#include "platform/thread_registry.h"
#include "audio_io/devices/sc_values.h"
#include "audio_io/devices/output_stream.h"

struct RateFollower;
class SCInputDevice;
class SCOutputDevice;
class SCJackDevice;
class SCPortAudioDevice;
class SCPavolenInputDevice;

enum SCDeviceType : int32_t { SC_DEVICE_PORTAUDIO = 0, SC_DEVICE_JACK = 1, SC_DEVICE_PAVOLEN = 3 };

constexpr int kScInstances = 1;
constexpr int kScRouteSlots = 6;
// The route slot of the "Low latency output".
constexpr int kLowLatencyRouteSlot = 3;
constexpr int kScSubtargets = 8;
constexpr int kScRouteLinks = kScInstances * kScRouteSlots * kScSubtargets;
constexpr int kScChannels = 64;
constexpr int kScTextSize = 128;

struct RouteLink {
    std::atomic<bool> rateFollow{false};
    std::atomic<int32_t> readCount{-1};
    std::atomic<int32_t> framesToRead{-1};
    RateFollower* follower = nullptr;
    RingPosition<> readPosition;
    std::atomic<bool> ready{false};
    std::atomic<bool> readyCopy{false};
};

// A CPU-affinity setting handed from one writer to a device's delivering threads. Readers keep
// their last whole copy while a write is under way (a sequence count, odd while writing).
class SharedAffinity {
public:
    void Publish(const CpuAffinitySetting& setting) {
        const uint32_t s = sequence_.load(std::memory_order_relaxed);
        sequence_.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        choice_.store(setting.choice, std::memory_order_relaxed);
        mask_.store(setting.mask, std::memory_order_relaxed);
        sequence_.store(s + 2, std::memory_order_release);
        attached_.store(true, std::memory_order_release);
    }
    // Whether a setting is attached; out takes the newest whole copy when one can be read.
    bool Read(CpuAffinitySetting& out) const {
        if (!attached_.load(std::memory_order_acquire)) return false;
        const uint32_t s = sequence_.load(std::memory_order_acquire);
        if (s & 1u) return true;
        CpuAffinitySetting copy;
        copy.choice = choice_.load(std::memory_order_relaxed);
        copy.mask = mask_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == s) out = copy;
        return true;
    }

private:
    std::atomic<uint32_t> sequence_{0};
    std::atomic<int32_t> choice_{CpuAffinitySetting::kAll};
    std::atomic<uint64_t> mask_{~0ull};
    std::atomic<bool> attached_{false};
};

// Status and error texts (128 characters) are written by the overseer and the processing thread
// and read by both: whole texts are written and copied under one lock, the first byte is an
// atomic so that emptiness checks need no lock.
// Writes text into a status field when it differs; always terminated.
void sc_set_text(char* field, const char* text);
void sc_clear_text(char* field);
bool sc_has_text(const char* field);
// Copies a status field into out (size bytes, at most 127 characters), terminated.
void sc_copy_text(char* out, const char* field, int size);

// The buffer measurement a follower takes: half the queued seconds (plus the offset) over the
// block seconds, 0.5 on target; 0.5 while the figures are not known.
float follower_fill(double a, double b, double offset);

class SCDeviceBase {
public:
    ScOldNew<bool> open{false, false};
    ScOldNew<bool> closed{false, false};
    ScOldNew<bool> started{false, false};
    std::atomic<bool> failed{false};
    ScOldNew<int> sampleRate{-1, -1};
    std::atomic<int32_t> callbackFrames{0};
    std::atomic<int32_t> msSinceData{0};
    std::atomic<bool> dataArrived{false};
    int32_t timeoutMs = 40000;
    int32_t reopenAttempt = 0;
    char statusText[kScTextSize] = {};
    char lastErrorText[kScTextSize] = {};
    std::atomic<int32_t> deviceId{-1};
    int32_t openRetries = 0;
    int64_t lastOpenAttempt = 0;
    // Attached by the device selection (processing thread), applied by delivering threads.
    SharedAffinity cpuAffinity;
    bool reopenRequested = false;
    RouteLink routeLinks[kScRouteLinks];

    SCDeviceBase() = default;
    SCDeviceBase(const SCDeviceBase&) = delete;
    SCDeviceBase& operator=(const SCDeviceBase&) = delete;
    virtual ~SCDeviceBase();

    virtual const char* GetName() = 0;
    virtual bool HasError() = 0;
    virtual void ApplyPendingConfig() = 0;
    virtual void CheckTimeout(int elapsedMs);
    virtual bool ConfigChanged();
    virtual bool IsBusy() { return false; }
    virtual bool RetryDue();
    virtual double GetClockRatio() { return 1.0; }
    virtual int GetActiveChannelCount() = 0;
    virtual int GetAssignedChannelCount() = 0;
    virtual SCInputDevice* AsInputDevice() { return nullptr; }
    virtual SCOutputDevice* AsOutputDevice() { return nullptr; }
    virtual void* AsReservedKindA() { return nullptr; }
    virtual SCJackDevice* AsJackDevice() { return nullptr; }
    virtual void* AsReservedKindB() { return nullptr; }
    virtual SCPortAudioDevice* AsPortAudioDevice() { return nullptr; }
    virtual void* AsReservedKindC() { return nullptr; }
    virtual void* AsReservedKindD() { return nullptr; }
    virtual SCPavolenInputDevice* AsPavolenInputDevice() { return nullptr; }
    virtual bool ChannelsFreeFor(int instance) = 0;
    virtual void Reset();
    virtual void ClearAssignments() = 0;
    virtual void UpdateDeviceId() = 0;
    virtual void RefreshRoutes() = 0;
    virtual bool RecountChannels() = 0;
    virtual bool IsUnused() = 0;
    virtual bool Open() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool IsAvailable() { return true; }
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual void ReleaseStreams() = 0;

    // Device passes of the supervisor (overseer thread only).
    void CloseIfNeeded();
    void OpenIfWanted();
    void StartIfOpened();
    bool IsRemovable();

    RouteLink& Link(int instance, int route, int subtarget) {
        return routeLinks[instance * 48 + route * 8 + subtarget];
    }
    // Switches the follower of a route link on or off and sets its ratio (allocating it once).
    void ConfigureFollower(int instance, int route, int subtarget, bool on, double a, double b, double offset,
                           double ratio);
    // Marks the device failed; a status text becomes the last-error text.
    void MarkFailed();
    // Sets the status text (only when it differs).
    void SetStatus(const char* text) { sc_set_text(statusText, text); }
};

class SCInputDevice : public virtual SCDeviceBase {
public:
    ScOldNew<int> channelCounts{0, 0};
    std::atomic<bool> channelCountKnown{false};
    std::atomic<int32_t> hardwareChannels{-1};
    ScOldNew<int> channels[kScChannels];
    bool channelReady[kScChannels] = {};
    RingPosition<> writePosition;
    std::atomic<int32_t> ringLength{0};
    int32_t users[kScInstances] = {};
    RingPosition<> instanceReadPosition[kScInstances];
    std::atomic<bool> restartReading[kScInstances] = {};
    std::atomic<bool> reading[kScInstances] = {};
    float* rings[kScChannels] = {};
    int32_t ringBytes[kScChannels] = {};
    std::atomic<int32_t> pendingFrames{0};
    std::atomic<int32_t> lastCallbackFrames{0};

    SCInputDevice();
    ~SCInputDevice() override;

    void ApplyPendingConfig() override { InputApplyPendingConfig(); }
    int GetActiveChannelCount() override { return channelCounts.old_; }
    int GetAssignedChannelCount() override { return channelCounts.new_; }
    bool ChannelsFreeFor(int instance) override;
    virtual bool GetReadPosition(int instance, bool forWrite, int route, int& ringLen, int& available,
                                 bool& notReady);
    virtual bool GetBufferSeconds(int instance, bool forWrite, int route, float& ringSeconds,
                                  float& availableSeconds);
    virtual int GetFillLevel(int instance, int route, int subtarget);
    SCInputDevice* AsInputDevice() override { return this; }
    void ClearAssignments() override;
    void RefreshRoutes() override;
    bool RecountChannels() override;
    bool IsUnused() override;
    void Enable() override;
    void Disable() override;
    void ReleaseStreams() override;

    void RestartReading(int instance);
    void SetReadCount(int instance, int route, int subtarget, int count);

    // Bodies of the input side, shared with duplex devices.
    void InputApplyPendingConfig();
    // Allocates the rings of the channels in use (ringFrames samples each); false on failure.
    bool AllocateRings(int ringFrames);
    // Capture path: stores frames of interleaved samples (full scale 1.0) of `channels` device
    // channels into the rings (× 32768), restarts the readers when asked, publishes the write
    // position and wakes the device manager's processing thread.
    void WriteCapture(const float* interleaved, int frames, int channels);
    // The two ends of a capture write at write position wp: readers asked to restart start
    // there; then written samples are published in a ring of len, the time-out is cleared and
    // the processing thread woken.
    void RestartReadersAt(int wp);
    void PublishCapture(int wp, int written, int len);
};

class SCOutputDevice : public virtual SCDeviceBase {
public:
    struct CHANNEL_OWNER {
        int32_t instance = -1;
        int32_t route = -1;
        int32_t subtarget = -1;
        bool operator==(const CHANNEL_OWNER& o) const {
            return instance == o.instance && route == o.route && subtarget == o.subtarget;
        }
        bool Complete() const { return instance >= 0 && route >= 0 && subtarget >= 0; }
    };

    ScOldNew<int> channelCounts{0, 0};
    std::atomic<bool> channelCountKnown{false};
    std::atomic<int32_t> hardwareChannels{-1};
    OldNew<CHANNEL_OWNER> owners[kScChannels];
    // The current owner of each channel in one atomic word, for readers on other threads.
    std::atomic<uint64_t> currentOwner[kScChannels] = {};
    std::atomic<bool> serviced{false};
    std::atomic<bool> pacedWriters{false};
    bool channelReady[kScChannels] = {};
    PublishedPointer<OutputStream> streams[kScChannels];
    std::atomic<int32_t> streamChannel[kScChannels];
    std::atomic<bool> accessTaken[kScInstances * kScRouteSlots] = {};
    std::atomic<bool> accessToEnd[kScInstances * kScRouteSlots] = {};
    std::atomic<bool> routingChanged{false};
    std::atomic<bool> bufferSizeMismatch{false};
    // Streams whose buffers the running playback callback holds (callback thread only).
    OutputStream* held[kScChannels] = {};

    SCOutputDevice();
    ~SCOutputDevice() override;

    void ApplyPendingConfig() override { OutputApplyPendingConfig(); }
    int GetActiveChannelCount() override { return channelCounts.old_; }
    int GetAssignedChannelCount() override { return channelCounts.new_; }
    bool ChannelsFreeFor(int instance) override;
    virtual void GetTiming(int rate, OutputStream& stream, float latencySeconds, float extraSeconds);
    virtual bool GetWritePosition(int channel, int& block, int& fill, bool& notReady, bool fresh);
    SCOutputDevice* AsOutputDevice() override { return this; }
    void ClearAssignments() override;
    void RefreshRoutes() override {}
    bool RecountChannels() override;
    void Enable() override;
    void Disable() override;
    void ReleaseStreams() override;
    bool IsUnused() override;

    // The channel's samples at the read position of the stream it plays from, or null. The
    // stream is held (its buffers are not given back) until AdvanceRead; a callback that reads
    // more of it takes the stream and its channel from here (stream, streamChan), never from
    // another load of the published pointer, which may name a stream it does not hold.
    float* GetOutputBuffer(int channel, bool* flag, OutputStream** stream = nullptr, int* streamChan = nullptr);
    void AdvanceRead(int frames);
    bool GetOutputSeconds(int channel, float& blockSeconds, float& queuedSeconds);
    void SetPacedWriters(bool paced, bool force);

    void OutputApplyPendingConfig();
    // Current owner of a channel as the callbacks and the exchange see it.
    CHANNEL_OWNER CurrentOwner(int channel) const;
    // Publishes the current owners of all channels (after they were set directly).
    void PublishOwners();
    // Points a channel at a stream (null to detach); the stream channel is 0 or 1.
    void PublishStream(int channel, OutputStream* stream, int streamChan);
};

// A device with both sides, combining their bodies (sums of counts, both sides in turn).
class SCDuplexDevice : public SCInputDevice, public SCOutputDevice {
public:
    void ApplyPendingConfig() override;
    int GetActiveChannelCount() override;
    int GetAssignedChannelCount() override;
    bool ChannelsFreeFor(int instance) override;
    void ClearAssignments() override;
    void RefreshRoutes() override;
    bool RecountChannels() override;
    bool IsUnused() override;
    void Enable() override;
    void Disable() override;
    void ReleaseStreams() override;
};
