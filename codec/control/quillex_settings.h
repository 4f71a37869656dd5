#pragma once
// The codec's two typed settings tables, addressed by small integer keys: QuillexSettings, which
// the host writes through the handle, and QuillexInternalSettings, the rates, limits and values
// the library reports to itself. The key numbers are the interface between the host bridge and
// the library and never change.
//
// Every codec thread reads the tables live, so ints, flags and floats are relaxed atomics (a
// reader sees the old or the new value, never a torn one) and each table's texts are copied in
// and out under that table's one lock. A key outside its array is a caller error.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Keys of QuillexSettings' ints. Ints 1, 5, 7, 8, 9, 11, 12, 13 and 22 are reserved.
enum class QuillexIntKey : int {
    Bitrate = 0,               // kbit/s
    RateLimit = 2,             // bytes per second; 0 = limiter off
    FecDataPackets = 3,        // k; 0 = no redundancy
    FecRedundancyPackets = 4,  // m; 0 = no redundancy
    StreamFormat = 6,          // 0 legacy, 1 and 2 double precision, 3 four-wide float
    GpsDevice = 10,            // -2 system clock, -1 GpsDevicePath, 0-99 ttyUSB, 100+ ttyACM
    LoggerPriority = 14,       // priority codes of the codec's threads
    SenderPriority = 15,
    GpsReaderPriority = 16,
    EncoderPriority = 17,
    CpuMask = 18,  // CPUs 0-31 of every codec thread; 0 = no restriction
    VbrBits = 19,
    VbrQuality = 20,
    GpsBaudRate = 21,
    Count = 23,
};

// Keys of QuillexSettings' flags; flags not named here are reserved (0 and 15 start true).
enum class QuillexBoolKey : int {
    ProtectStream = 6,
    GpsStamping = 7,
    ResetRequest = 14,
    PlusMode = 16,
    VariableBitrate = 17,
    Mono = 19,
    Count = 24,
};

// Keys of QuillexSettings' floats; the others are reserved.
enum class QuillexFloatKey : int {
    ResetInterval = 5,     // seconds between reset packets
    GpsStampingDelay = 8,  // seconds
    GpsClockOffset = 21,   // seconds
    Count = 23,
};

// Keys of QuillexSettings' texts; text 0 is reserved.
enum class QuillexStringKey : int {
    CurrentKey = 1,
    PendingKey = 2,
    GpsDevicePath = 3,
    Count = 4,
};

// Keys of QuillexInternalSettings' ints; 2, 4, 6 and 7 are reserved.
enum class QuillexInternalIntKey : int {
    HostSampleRate = 0,  // Hz
    CoreSampleRate = 1,  // Hz, as given at construction
    CodecRate = 3,       // Hz
    LogFolderLimit = 5,  // MiB
    Count = 8,
};

enum class QuillexInternalBoolKey : int {
    PilotPresent = 7,
    Count = 12,
};

enum class QuillexInternalFloatKey : int {
    PeakLevel = 5,
    PilotLevel = 6,
    RdsLevel = 7,
    Count = 9,
};

// The internal table's one text has no name.
enum class QuillexInternalStringKey : int {
    Count = 1,
};

// One typed table: the shared form of both.
template <class IntKey, class BoolKey, class FloatKey, class StringKey>
class QuillexSettingsTable {
public:
    static constexpr int kInts = static_cast<int>(IntKey::Count);
    static constexpr int kBools = static_cast<int>(BoolKey::Count);
    static constexpr int kFloats = static_cast<int>(FloatKey::Count);
    static constexpr int kStrings = static_cast<int>(StringKey::Count);

    QuillexSettingsTable() = default;
    QuillexSettingsTable(const QuillexSettingsTable&) = delete;
    QuillexSettingsTable& operator=(const QuillexSettingsTable&) = delete;

    int32_t GetInt(IntKey k) const { return ints_[at(k)].load(std::memory_order_relaxed); }
    bool GetBool(BoolKey k) const { return bools_[at(k)].load(std::memory_order_relaxed); }
    float GetFloat(FloatKey k) const { return floats_[at(k)].load(std::memory_order_relaxed); }
    void SetInt(IntKey k, int32_t v) { ints_[at(k)].store(v, std::memory_order_relaxed); }
    void SetBool(BoolKey k, bool v) { bools_[at(k)].store(v, std::memory_order_relaxed); }
    void SetFloat(FloatKey k, float v) { floats_[at(k)].store(v, std::memory_order_relaxed); }

    // A copy of the text (a reference could see the text replaced while it is read).
    std::string GetString(StringKey k) const {
        std::lock_guard<std::mutex> lock(textMutex_);
        return strings_[at(k)];
    }
    void SetString(StringKey k, const std::string& v) {
        std::lock_guard<std::mutex> lock(textMutex_);
        strings_[at(k)] = v;
    }
    // Whether test holds for the text, read in place (nothing copied, nothing allocated).
    template <class Test>
    bool TestString(StringKey k, Test test) const {
        std::lock_guard<std::mutex> lock(textMutex_);
        return test(strings_[at(k)]);
    }
    // A null text sets the empty text.
    void SetStringText(StringKey k, const char* v) {
        std::lock_guard<std::mutex> lock(textMutex_);
        strings_[at(k)] = v ? v : "";
    }

protected:
    template <class K>
    static int at(K k) {
        return static_cast<int>(k);
    }
    // Fills every array from the defaults; keys without one start at zero (texts empty).
    void Fill(const int32_t* ints, const bool* bools, const float* floats) {
        for (int i = 0; i < kInts; ++i) ints_[i].store(ints[i], std::memory_order_relaxed);
        for (int i = 0; i < kBools; ++i) bools_[i].store(bools[i], std::memory_order_relaxed);
        for (int i = 0; i < kFloats; ++i) floats_[i].store(floats[i], std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(textMutex_);
        for (auto& s : strings_) s.clear();
    }

private:
    std::atomic<int32_t> ints_[kInts] = {};
    std::atomic<bool> bools_[kBools] = {};
    std::atomic<float> floats_[kFloats] = {};
    mutable std::mutex textMutex_;
    std::string strings_[kStrings];
};

class QuillexSettings
    : public QuillexSettingsTable<QuillexIntKey, QuillexBoolKey, QuillexFloatKey, QuillexStringKey> {
public:
    QuillexSettings() { SetDefaults(); }
    void SetDefaults();
};

class QuillexInternalSettings : public QuillexSettingsTable<QuillexInternalIntKey, QuillexInternalBoolKey,
                                                            QuillexInternalFloatKey, QuillexInternalStringKey> {
public:
    QuillexInternalSettings() { SetDefaults(); }
    // Internal ints 0 and 1 start at -9999 until the core sets its sample rate.
    void SetDefaults();
};
