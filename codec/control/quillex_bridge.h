#pragma once
#include <atomic>
// The host's link between the engine's codec settings area and the codec library.
#include <cstdint>
#include <string>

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

    // ---- the link operations the settings pages call ----
    // Until the codec's own stream control is linked in, these keep their state here and behave
    // deterministically: the counter restarts from a fixed-seed generator, the pending key is
    // only remembered, and the sent bit rate is whatever the sender last reported (negative:
    // nothing measured yet).
    // Restarts the packet sample counter at a random value.
    void RandomizeCounter();
    // Takes the text (at most 32 characters) as the pending stream key and applies the settings.
    void SetPendingKey(const char* key);
    // Takes the text as the pending key when it is a valid key (32 hexadecimal characters);
    // whether it was taken.
    bool SetKeyIfValid(const char* key);
    // A key of 32 hexadecimal characters derived from the password (empty for an empty
    // password), taken as the pending key.
    std::string DeriveKeyFromPassword(const char* password);
    // The measured sent bit rate in bits per second; negative while not enough has been sent.
    float GetSentBitrate() const { return sentBitrate.load(std::memory_order_relaxed); }
    // Starts the sent bit-rate measurement again.
    void ResetSentBitrate() { sentBitrate.store(-1.0f, std::memory_order_relaxed); }
    // The sender's report of its measured bit rate.
    void ReportSentBitrate(float bitsPerSecond) { sentBitrate.store(bitsPerSecond, std::memory_order_relaxed); }

    uint32_t packetCounter = 0;
    int32_t counterRestarts = 0;
    char pendingKey[QuillexSettingsArea::kKeyChars + 1] = {};
    int32_t pendingKeyCalls = 0;
    std::atomic<float> sentBitrate{-1.0f};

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
