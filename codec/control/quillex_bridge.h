#pragma once
// The codec's host interface (QuillexEncoderHandle: the one object the host holds of the codec)
// and the host's link between the engine's codec settings area and that handle (QuillexBridge).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "codec/control/quillex_settings_area.h"
#include "platform/aligned.h"
#include "platform/net_interfaces.h"

class QuillexCore;
class QuillexLogSetup;
class QuillexEncoderController;
class ExternalDemodulatedAudioSource;
class QuillexStatistics;
namespace QuillLogger {
class HostLogCallback;
}

// The codec library's version text, "4.2.1".
const char* quillex_version();

class QuillexEncoderHandle : public AlignedNew<QuillexEncoderHandle> {
public:
    static constexpr int32_t kSampleRate = 192000;
    static constexpr int32_t kBlockSize = 2040;

    // Builds the core (settings at their defaults, the logger), the status object, the interface
    // list and the logging: the host's callback when given, else the console and daily files in
    // the log folder. cpuMask restricts every codec thread (CPUs 0-31; 0 = unrestricted).
    QuillexEncoderHandle(const char* logFolder, QuillLogger::HostLogCallback* logCallback, uint32_t cpuMask,
                         int32_t sampleRate, int32_t blockSize);
    // Audio source, controller, logging, interfaces, core: in that order.
    virtual ~QuillexEncoderHandle();
    QuillexEncoderHandle(const QuillexEncoderHandle&) = delete;
    QuillexEncoderHandle& operator=(const QuillexEncoderHandle&) = delete;

    // Creates the controller and the audio source when there is no controller yet.
    void Start();
    bool Started() const { return controller_ != nullptr; }

    // Destinations (after Start): the id, or -1 when the sender's request ring is full.
    int32_t AddDestination(const char* host, const char* port, const char* interfaceName, bool qos);
    bool ChangeDestination(int32_t id, bool qos);
    bool RemoveDestination(int32_t id);
    void ClearDestinations();

    // Settings by key (the codec's settings tables); read live by the codec's threads.
    void SetInt(int key, int32_t value);
    void SetBool(int key, bool value);
    void SetFloat(int key, float value);
    void SetString(int key, const char* value);
    std::string GetString(int key) const;
    int32_t GetInt(int key) const;
    bool GetBool(int key) const;
    float GetFloat(int key) const;
    void SetInternalInt(int key, int32_t value);
    void SetInternalBool(int key, bool value);
    bool InternalBool(int key) const;

    int GetInterfaceCount() { return interfaces_.Count(); }
    InterfaceEntry GetInterface(int i) const { return interfaces_.Get(i); }
    void RefreshInterfaces() { interfaces_.Enumerate(); }
    NetworkInterfaceList& Interfaces() { return interfaces_; }

    // One chunk of at most 8192 samples (the host hands 256): channel 1, channel 2, the RDS
    // signal (null reads as zeros), channel 3; the pilot phase (cycles) at the first sample and
    // the pilot level. False before Start or when the audio source refused the chunk.
    virtual bool WriteAudio(const float* buffer1, const float* buffer2, const float* buffer3, const float* buffer4,
                            int n, float pilotPhase, float pilotLevel);
    bool WriteAncillaryData(const uint8_t* bytes, int32_t length, int32_t kind, bool flag);

    std::string DeriveKeyFromPassword(const char* password);
    bool CheckKey(const char* key);
    // Whether the pending or the current key text is a key (32 hexadecimal digits); reads the
    // texts in place, so the chain thread may ask every block.
    bool HoldsKey() const;
    std::string GenerateKey();
    double GetCounterAfterRandomize();
    QuillexStatistics& GetStatistics();
    void ResetSentBitrate();
    float GetSentBitrate() const;
    void SetStatusCallback(void* hostObject);

    QuillexCore& Core() { return *core_; }
    ExternalDemodulatedAudioSource* Source() { return source_; }
    QuillexEncoderController* Controller() { return controller_; }

private:
    std::unique_ptr<QuillexCore> core_;
    NetworkInterfaceList interfaces_;
    std::unique_ptr<QuillexLogSetup> logSetup_;
    QuillexEncoderController* controller_ = nullptr;  // owned
    ExternalDemodulatedAudioSource* source_ = nullptr;  // owned
};

class QuillexBridge : public AlignedNew<QuillexBridge> {
public:
    static constexpr int kDestinations = 100;
    static constexpr int kTextChars = 64;

    explicit QuillexBridge(QuillexSettingsArea* codecArea);
    ~QuillexBridge();
    QuillexBridge(const QuillexBridge&) = delete;
    QuillexBridge& operator=(const QuillexBridge&) = delete;

    // Pushes every setting of the area that changed since the last pass into the codec; whether
    // the codec is enabled with a bit rate above 0. The settings pass and the chain thread both
    // call it: the chain thread uses TryApplySettings.
    bool ApplySettings();
    // The chain thread's pass: when the other caller holds the pass, this block's pass is
    // skipped and the area answers as the pass would (enabled, with a bit rate above 0).
    bool TryApplySettings();
    // The host's composite rate, written by the chain before each pass.
    void SetHostSampleRate(int32_t rate);

    float GetSentBitrate() const;
    void ResetSentBitrate();
    QuillexStatistics* GetStatistics();
    // Asks the codec for a reset (bool setting 14).
    void RequestReset();
    void SetStatusCallback(void* param);
    // Area slots: copy one to another (texts cut at 64 characters); clear one.
    void CopyDestination(int from, int to);
    void ClearDestination(int slot);
    int InterfaceCount();
    InterfaceEntry Interface(int i) const;
    // Restarts the packets' sample counter at a random value; the new counter.
    double RandomizeCounter();
    // Takes the text as the pending stream key and applies the settings.
    void SetPendingKey(const char* key);
    // The same when the codec accepts the text as a key; whether it did.
    bool SetKeyIfValid(const char* key);
    // A key made from the password and taken as the pending key ("" on failure).
    std::string DeriveKeyFromPassword(const char* password);

    // Without a handle (a bridge the settings tests make on their own) the sent bit rate is the
    // last one reported here and the counter comes from a fixed-seed generator.
    void ReportSentBitrate(float bitsPerSecond) { sentBitrate.store(bitsPerSecond, std::memory_order_relaxed); }

    // What the bridge handed on last, for the host's pages and tests.
    uint32_t packetCounter = 0;
    int32_t counterRestarts = 0;
    char pendingKey[QuillexSettingsArea::kKeyChars + 1] = {};
    int32_t pendingKeyCalls = 0;
    std::atomic<float> sentBitrate{-1.0f};

    QuillexEncoderHandle* handle = nullptr;   // owned
    QuillexSettingsArea* codecArea = nullptr;  // not owned

    // Per destination slot: the last state pushed.
    struct Destination {
        uint8_t active = 0;
        char host[kTextChars + 1] = {};
        char interfaceName[kTextChars + 1] = {};
        int32_t port = -1;
        int32_t id = -1;  // the library's; -2 after a removal
    } destinations[kDestinations];

    // The last value pushed of every setting.
    struct Pushed {
        uint8_t enabled = 0;  // the last pass's result
        int32_t format = -1;
        int32_t bitrate = -1;
        uint8_t plus = 0, vbr = 0;
        int32_t vbrBits = -1, vbrQuality = 0;
        int32_t hostRate = -1;
        float resetInterval = -1.0f;
        uint8_t protect = 0;
        int32_t k = 0, m = 0;
        int32_t rateLimit = 0;
        uint8_t gpsStamping = 0;
        int32_t gpsDevice = -1, gpsBaudRate = 9600;
        char gpsPath[QuillexSettingsArea::kPathChars + 1] = {};
        float gpsDelay = 0.0f, gpsOffset = 0.0f;
    } pushed;

private:
    bool ApplyLocked();
    // The bit rate of the area that the stream format (read once by the caller) selects, and
    // whether in plus mode.
    static int32_t AreaBitrate(const QuillexSettingsArea& a, int32_t format, bool* plusMode);
    void AddSlot(int slot, const char* host, const char* interfaceName, int32_t port);

    std::mutex applyMutex_;
    std::atomic<int32_t> hostRate_{192000};
    NetworkInterfaceList ownInterfaces_;  // without a handle
};
