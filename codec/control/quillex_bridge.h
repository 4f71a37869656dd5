#pragma once
#include <atomic>
// The host's link between the engine's codec settings area and the codec library.
#include <cstdint>

#include "codec/control/quillex_settings_area.h"
#include "platform/net_interfaces.h"
#include "platform/aligned.h"

class QuillexEncoderHandle : public AlignedNew<QuillexEncoderHandle> {
public:
    static constexpr int kInternalSwitches = 16;
    QuillexEncoderHandle(const char* path, void* hostContext, int zero, void* hostSettings, int sampleRate,
                         int blockSize);
    virtual ~QuillexEncoderHandle();
    QuillexEncoderHandle(const QuillexEncoderHandle&) = delete;
    QuillexEncoderHandle& operator=(const QuillexEncoderHandle&) = delete;
    // (Re)creates the encoder controller and the audio source bound to the sender.
    void Start();
    void SetInternalBool(int key, bool value);
    bool InternalBool(int key) const;
    // Audio intake: one piece of at most 256 samples of left, right, the auxiliary signal (may be
    // null), composite, with the pilot phase (cycles) at its first sample and the level (0..1).
    virtual void WriteAudio(const float* left, const float* right, const float* aux, const float* composite, int n,
                            float phase, float level);
    // Whether the encoder runs (started and not stopped).
    virtual bool IsRunning() const { return starts > 0; }

    char path[384];
    void* hostContext = nullptr;
    void* hostSettings = nullptr;
    int32_t sampleRate = 0;
    int32_t blockSize = 0;
    int32_t starts = 0;
    bool internalSwitches[kInternalSwitches] = {};
};

class QuillexBridge : public AlignedNew<QuillexBridge> {
public:
    static constexpr int kDestinations = 100;
    explicit QuillexBridge(QuillexSettingsArea* codecArea);
    ~QuillexBridge();
    QuillexBridge(const QuillexBridge&) = delete;
    QuillexBridge& operator=(const QuillexBridge&) = delete;

    // Hands the parameter to the codec's status message ring.
    void SetStatusCallback(void* param) { statusParam = param; }
    // Network interfaces known to the codec library.
    int InterfaceCount() { return interfaces.Count(); }
    // Entry i; call InterfaceCount first.
    InterfaceEntry Interface(int i) const { return interfaces.Get(i); }
    // Applies the stream settings to the codec; returns whether the codec runs.
    bool ApplySettings();
    // Asks the codec's encoding loop to reset (taken up by the loop at its next pass).
    void RequestReset() { resetRequested.store(true, std::memory_order_release); }
    std::atomic<bool> resetRequested{false};

    int32_t streamSampleRate = 0;  // the codec's stream settings: sample rate of the pieces

    QuillexEncoderHandle* handle = nullptr;  // owned
    QuillexSettingsArea* codecArea = nullptr;  // view of the audio settings object's codec area
    void* statusParam = nullptr;
    struct Destination {
        uint8_t enabled = 0;
        int32_t port = 0;
        char address[64] = {};
        int32_t marker = -1;
    } destinations[kDestinations];
    int32_t markers[2] = {-1, -1};
    NetworkInterfaceList interfaces;
};
