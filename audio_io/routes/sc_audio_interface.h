#pragma once
// Route objects of the instance route: combiners gather input channels into the instance,
// splitters carry its processed output to the devices. Each holds eight subtargets, one device
// selection each.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio_io/devices/sc_values.h"
#include "audio_io/devices/output_stream.h"
#include "audio_io/devices/sc_device.h"

class InstanceAudioRoute;
class SCAudioInterface;
class SCCombiner;

// What one write of a route's output met in its streams.
struct OutputWriteTrouble {
    // A stream's reader had passed its writer (or played the period it would write): the output
    // ran dry, and the writer went on one output latency ahead of the reader.
    bool underflow = false;
    // Frames were dropped: the reader had not played what they would overwrite.
    bool overflow = false;
};

class SCSplitter;

// Settings of the selected device kind (PortAudio and audio-over-IP values), compared and
// copied as a whole.
struct SubtargetKindSettings {
    ScOldNew<int> latencyMode{-1, -1};
    ScOldNew<int> framesPerBuffer{-1, -1};
    ScOldNew<bool> exclusive{false, false};
    ScOldNew<int> addressPlan{0, 0};
    ScOldNew<double> latencyFactor{-1.0, -1.0};
    ScOldNew<int> subrange{-1, -1};
    ScOldNew<int> streamNumber{-1, -1};
    ScOldNew<int> maxJitter{-1, -1};
    OldNew_cstr<64> deviceName;
    OldNew_cstr<64> apiName;
    ScOldNew<bool> sampleRepeat{false, false};
    ScOldNew<bool> flagB{false, false};
    OldNew_cstr<128> streamName;
    OldNew_cstr<128> streamAddress;
    OldNew_cstr<64> streamText;
    OldNew_cstr<128> sourceName;
    OldNew_cstr<64> interfaceAddress;
    OldNew_cstr<128> sessionText;

    bool Changed() const;
    void Accept();
    void Reset(bool applied, bool requested);
};

// The bound device of a subtarget: bound and released on the overseer, read by the exchange.
class DeviceRef {
public:
    DeviceRef& operator=(SCDeviceBase* d) {
        p_.store(d, std::memory_order_release);
        return *this;
    }
    operator SCDeviceBase*() const { return p_.load(std::memory_order_acquire); }
    SCDeviceBase* operator->() const { return p_.load(std::memory_order_acquire); }

private:
    std::atomic<SCDeviceBase*> p_{nullptr};
};

class SubtargetBase {
public:
    int32_t routeSlot = 0;
    int32_t index = 0;
    std::atomic<bool> valid{true};
    std::atomic<bool> active{false};
    ScOldNew<bool> enabled{false, false};
    DeviceRef device;
    ScOldNew<int> sampleRate{-1, -1};
    ScOldNew<int> deviceIndex{-1, -1};
    ScOldNew<SCDeviceType> deviceType{SC_DEVICE_PORTAUDIO, SC_DEVICE_PORTAUDIO};
    bool rateConflict = false;
    bool channelConflict = false;
    ScOldNew<int> channelA{-1, -1};
    ScOldNew<int> channelB{-1, -1};
    float gains[2] = {1.0f, 1.0f};
    std::atomic<int64_t> bindTime{0};
    SubtargetKindSettings kind;
    char statusText[kScTextSize] = {};
    int32_t assignedA = -1;
    int32_t assignedB = -1;
    std::atomic<bool> bindWanted{false};
    std::atomic<bool> bindPending{false};
    std::atomic<bool> releasePending{false};
    std::atomic<int32_t> request{0};

    SubtargetBase(int slot, int idx);
    virtual ~SubtargetBase() = default;
    virtual bool Assign(InstanceAudioRoute& route) = 0;
    virtual bool Release(SCAudioInterface& owner, InstanceAudioRoute& route) = 0;
    virtual bool ValidateChannels(InstanceAudioRoute& route) = 0;

    void SetStatus(const char* text) { sc_set_text(statusText, text); }
    bool DeviceHasStatus() const { return device && sc_has_text(device->statusText); }
    // Marks the bound device failed (its status text becomes its last error).
    void FailDevice();
    // Every value of the selection differs between current and wanted copies.
    bool SelectionChanged(bool forceJack) const;
    void AcceptSelection();
    void ResetSelection(bool applied, bool requested);
};

class SCAudioInterface {
public:
    virtual ~SCAudioInterface() = default;
    virtual void ResetBuffers(bool applied, bool requested) = 0;
    virtual SubtargetBase& Subtarget(int i) = 0;
    virtual const SubtargetBase& Subtarget(int i) const = 0;
    virtual void UpdateTargets() = 0;
    virtual bool ApplyChannelConfig(bool forceJack) = 0;
    virtual SCCombiner* AsCombiner() = 0;
    virtual SCSplitter* AsSplitter() = 0;

    // Some subtarget is bound to the device.
    bool UsesDevice(const SCDeviceBase* device) const;
    // Deactivates every subtarget bound to the device; answers whether any was bound.
    bool DetachDevice(const SCDeviceBase* device);

    // Request handshake: targets at 3 move to 4; true only when every request is 0.
    bool RequestsIdle();
    // Applies the pending selection of every target at 4 and returns it to 0.
    void ApplyPendingSelections();
    // Readiness check of an enabled route whose target 0 is not ready; true when usable.
    bool CheckReadiness(InstanceAudioRoute& route);
    // Every target that has a device is ready, without status text on it or its device.
    bool IsReadyForExchange() const;

protected:
    void ResetSubtargets(bool applied, bool requested);
    bool ApplyChannelConfigTargets(bool forceJack);
};

// A splitter's subtarget: two output streams used in turn, and the output latency.
class SplitterSubtarget : public SubtargetBase {
public:
    OutputStream streams[2];
    std::atomic<int32_t> currentStream{-1};
    ScOldNew<float> latency{0.0f, 0.0f};
    std::atomic<bool> rebuild{false};

    SplitterSubtarget(int slot, int idx) : SubtargetBase(slot, idx) {}
    bool Assign(InstanceAudioRoute& route) override;
    bool Release(SCAudioInterface& owner, InstanceAudioRoute& route) override;
    bool ValidateChannels(InstanceAudioRoute& route) override;
    OutputStream* Current() {
        int c = currentStream.load(std::memory_order_acquire);
        return c < 0 ? nullptr : &streams[c];
    }
};

// A combiner's subtarget with the input route's read bookkeeping.
class CombinerSubtarget : public SubtargetBase {
public:
    std::atomic<int32_t> lastAvailable{-1};
    bool freeRun = false;
    bool readDone = false;
    SCCombiner* link = nullptr;

    CombinerSubtarget(int slot, int idx) : SubtargetBase(slot, idx) {}
    bool Assign(InstanceAudioRoute& route) override;
    bool Release(SCAudioInterface& owner, InstanceAudioRoute& route) override;
    bool ValidateChannels(InstanceAudioRoute& route) override;
    // Bound, started and usable for audio.
    bool Ready() const { return active.load(std::memory_order_acquire) && device != nullptr; }
};

class SCSplitter : public SCAudioInterface {
public:

    int32_t routeSlot;

    explicit SCSplitter(int slot);
    ~SCSplitter() override;
    void ResetBuffers(bool applied, bool requested) override;
    SubtargetBase& Subtarget(int i) override { return *targets_[i]; }
    const SubtargetBase& Subtarget(int i) const override { return *targets_[i]; }
    SplitterSubtarget& Target(int i) { return *targets_[i]; }
    void UpdateTargets() override;
    bool ApplyChannelConfig(bool forceJack) override;
    SCCombiner* AsCombiner() override { return nullptr; }
    SCSplitter* AsSplitter() override { return this; }

    // Writes processed output (32768 = full scale, channel c at c × 25088) into the streams.
    // The caller holds the device mutex; nothing here waits: frames that would overwrite frames
    // the reader has not played yet are dropped and counted on the stream. With trouble given,
    // a stream that had run dry (its reader past the writer) sets its underflow, frames dropped
    // for want of room its overflow.
    bool WriteSamples(int instance, int routeSlot, int channels, const float* data, int frames, int lookAheadFrames,
                      const float* gains, int offset, bool waitForReader, OutputWriteTrouble* trouble = nullptr);
    // Waits (without any lock) until paced streams have room for frames, at most 50 × 10 ms.
    void PaceWriters(int frames);
    void FreeBuffers(bool all);
    float GetTargetLatency(int i) const { return targets_[i]->latency.old_; }
    void SetTargetLatency(int i, float seconds) { targets_[i]->latency.new_ = seconds; }
    void MarkDeviceForRebuild(const SCDeviceBase* device);
    void MarkAllForRebuild();

private:
    SplitterSubtarget* targets_[kScSubtargets];
    std::recursive_mutex updateMutex_;
    // Gives back a stream's buffers once no playback callback holds them any more.
    static bool TryRetire(OutputStream& s);
};

constexpr int kCombinerBackupFloats = 8192;

class SCCombiner : public SCAudioInterface {
public:

    int32_t routeSlot;

    // Backup switch (Input 2 as backup of Input).
    float backupThreshold = 0.0f;
    float fadeInTime = 1.0f;
    float fadeBackTime = 0.25f;
    float minimumSilence = 65.0f;
    float silenceSoFar = 0.0f;
    bool fadingBack = false;
    std::atomic<bool> switchedToBackup{false};
    float backupGain = 0.0f;
    float backupBuffer[kCombinerBackupFloats] = {};
    float backupGainStep = 0.0f;
    SCCombiner* backupRoute = nullptr;
    // Processor-clock free run. The clock is also read by playback callbacks aligning a stream
    // (under the device mutex); the exchange moves it on under the same mutex.
    std::atomic<bool> freeRunRestart{true};
    std::atomic<int32_t> freeRunRate{0};
    int32_t freeRunQuantum = 0;
    int64_t freeRunLastNs = 0;
    double freeRunElapsed = 0.0;   // seconds accumulated since the restart
    double freeRunConsumed = 0.0;  // seconds handed out by passes
    // Signal-loss tone.
    float toneLevel = 0.0f;
    float toneLevelStep = 0.0f;
    float tonePhase = 0.0f;
    int32_t toneHalfCycles = 0;
    int32_t toneInterval = 512;
    int32_t toneCycles = 0;

    explicit SCCombiner(int slot);
    ~SCCombiner() override;
    void ResetBuffers(bool applied, bool requested) override;
    SubtargetBase& Subtarget(int i) override { return *targets_[i]; }
    const SubtargetBase& Subtarget(int i) const override { return *targets_[i]; }
    CombinerSubtarget& Target(int i) { return *targets_[i]; }
    void UpdateTargets() override {}
    bool ApplyChannelConfig(bool forceJack) override;
    SCCombiner* AsCombiner() override { return this; }
    SCSplitter* AsSplitter() override { return nullptr; }

    // Frames available on this route (and the routes linked to it); -1 when none can be read.
    int AvailableFrames(bool timed, InstanceAudioRoute& route, int quantum);
    // Moves the read bookkeeping on by count frames (reading: the instance position; finishing:
    // the links' positions and the free-run time).
    void Advance(bool reading, int instance, int count);
    // Reads frames of the route into interleaved output; false when the read failed.
    bool Read(InstanceAudioRoute& route, int frames, int channels, float* out);
    bool ReadTargets(InstanceAudioRoute& route, int frames, int channels, float* out, bool add);
    // Sets or clears the backup route, clearing the backup state.
    void SetBackupRoute(SCCombiner* backup);

private:
    CombinerSubtarget* targets_[kScSubtargets];
    float scratch_[2 * 4096] = {};
    int FreeRunFrames(int rate, int quantum);
    void WriteTone(int frames, int channels, float* out, bool add);
};
