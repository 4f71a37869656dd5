#pragma once
// The codec's status facilities besides its log: the ring of the 16 newest dated status messages
// for the operator, the statistics block (with the GPS status the host's status page reads) and
// the status observer whose hooks let a host follow stream events.
//
// Messages are posted from any codec thread and copied by host threads; the GPS status record is
// written by the encoding thread and read by the host: each slot write, copy and record copy
// takes a short lock, so that nobody sees a half-written text or record.
#include <fmt/core.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QuillexCore;

struct StatusMessage {
    static constexpr int kTextChars = 1024;
    int32_t severity = 4;  // 0-3; 4 marks an empty slot
    int32_t code = 0;
    char text[kTextChars] = {};
};

class StatusMessageRing {
public:
    static constexpr int kSlots = 16;
    static constexpr int kTextChars = StatusMessage::kTextChars;

    StatusMessageRing() { Clear(); }
    StatusMessageRing(const StatusMessageRing&) = delete;
    StatusMessageRing& operator=(const StatusMessageRing&) = delete;

    // Every slot empty, next index 0, host object cleared.
    void Clear();
    // Copies the entry into the next slot (its text cut to 1023 characters).
    void Push(const StatusMessage& entry);
    // Overwrites the newest non-empty slot with the entry's code, else pushes.
    void PushOrReplace(const StatusMessage& entry);
    // "Y/MM/DD hh:mm:ss " in local time, then the message, in 1024 characters: a short message is
    // stored as it is; a cut one ends with a newline after its first 1022 characters.
    template <class... Args>
    void PostDated(int32_t severity, int32_t code, fmt::format_string<Args...> format, Args&&... args) {
        StatusMessage m;
        const int prefix = DatePrefix(m.text);
        const auto r =
            fmt::format_to_n(m.text + prefix, size_t(kTextChars - prefix), format, std::forward<Args>(args)...);
        FinishDated(m, severity, code, size_t(prefix) + r.size);
    }
    // The texts of the non-empty slots, oldest first, into out; returns their number.
    int CopyMessages(char (*out)[kTextChars]) const;
    // Every slot empty and next index 0 (texts and host object kept).
    void MarkAllEmpty();

    // The host's object (QuillexEncoderHandle::SetStatusCallback); nothing in the codec calls it.
    void SetHostObject(void* host) { host_.store(host, std::memory_order_release); }
    void* HostObject() const { return host_.load(std::memory_order_acquire); }

private:
    // Writes the local date and time prefix; returns its length.
    static int DatePrefix(char* text);
    void FinishDated(StatusMessage& m, int32_t severity, int32_t code, size_t length);
    void PushLocked(const StatusMessage& entry);
    static void CopyEntry(StatusMessage& to, const StatusMessage& from);

    mutable std::mutex mutex_;
    StatusMessage entries_[kSlots];
    uint32_t next_ = 0;
    std::atomic<void*> host_{nullptr};
};

// What the GPS time stamping publishes for the host's status page.
struct GpsStatusRecord {
    uint8_t nmeaPresent = 0;  // NMEA time received and matching
    uint8_t reservedFlag = 0;
    int32_t lockState = 0;  // 0 off, 2 acquiring, 4 settling, 1 locked
    uint8_t reservedFlags[2] = {};
    double reservedDouble = 0.0;
    float reservedFloat = 3600.0f;
    int32_t reservedInt = 0;
    int32_t matchedTimeOfDay = 0;  // seconds
    int32_t latestTimeOfDay = 0;   // seconds
    int32_t reservedWords[5] = {};
    float meanOffset = 0.0f;  // seconds
    float inputRate = 0.0f;   // Hz
};

// One period of the statistics ring.
struct StatisticsSlot {
    static constexpr int32_t kNoOffset = INT32_MAX;
    uint8_t flags[3] = {};
    int32_t minOffset[3] = {kNoOffset, kNoOffset, kNoOffset};  // ordinary, late, third
    int32_t events = 0;
};

// Per-period arrival records over the last 1024 periods of the packet counter, and the GPS status.
class QuillexStatistics {
public:
    static constexpr int kSlots = 1024;

    QuillexStatistics(int32_t blockSize, int32_t sampleRate);
    QuillexStatistics(const QuillexStatistics&) = delete;
    QuillexStatistics& operator=(const QuillexStatistics&) = delete;

    GpsStatusRecord GetGpsStatus() const;
    void SetGpsStatus(const GpsStatusRecord& record);
    bool IsGpsLocked() const;

    // The slot of a counter: -1 when it lies 1023 or more periods behind the newest. A counter
    // past the newest slot moves the ring on, clearing the slots it passes (all of them once at
    // most).
    int Slot(uint64_t counter);
    // Record an arrival offset in the counter's slot as the minimum seen (ordinary, late, or the
    // ordinary and the third minimum), count an event and set the slot's first flag.
    void MarkOrdinary(uint64_t counter) { Mark(counter, false, false); }
    void MarkLate(uint64_t counter) { Mark(counter, true, false); }
    void MarkOrdinaryAndThird(uint64_t counter) { Mark(counter, false, true); }
    // Whether a slot changed since the last call (cleared here); copies the slots (kSlots of
    // them, oldest first) when out is not null; period in *period.
    bool TakeChanged(StatisticsSlot* out, int32_t* period);

    void SetLevel(int which, float value) { levels_[which & 1].store(value, std::memory_order_relaxed); }
    float Level(int which) const { return levels_[which & 1].load(std::memory_order_relaxed); }

    int32_t State() const { return state_.load(std::memory_order_relaxed); }
    void SetState(int32_t s) { state_.store(s, std::memory_order_relaxed); }

private:
    int SlotLocked(uint64_t counter, int32_t* offset);
    void Mark(uint64_t counter, bool late, bool third);

    mutable std::mutex mutex_;  // the ring and the base counter
    uint64_t base_ = 0;
    bool changed_ = false;
    std::atomic<int32_t> state_{0};
    int32_t blockSize_;
    StatisticsSlot slots_[kSlots];
    int32_t writeSlot_ = 0;
    int32_t window_;
    int32_t period_;
    mutable std::mutex gpsMutex_;
    GpsStatusRecord gps_;
    std::atomic<float> levels_[2] = {};
};

// The status observer of a codec instance. The library itself calls only UpdateGpsStatus; the
// other operations and hooks are for hosts that follow stream sources and counter ranges.
class QuillexStatus {
public:
    static constexpr int kRanges = 10;
    static constexpr int kSources = 10;
    static constexpr int64_t kSourceIdleNs = 5000000000;

    struct Range {
        uint32_t sequence = 0;
        int64_t created_ns = 0;
        uint64_t first = 0, last = 0;
        int32_t succeeded = 0, failed = 0;
        int32_t pending = 0;
        bool changed = false;
    };

    explicit QuillexStatus(QuillexCore& core) : core_(core) {}
    virtual ~QuillexStatus() = default;
    QuillexStatus(const QuillexStatus&) = delete;
    QuillexStatus& operator=(const QuillexStatus&) = delete;

    // Marks the address active now. A new one takes a never used slot, else the oldest idle one
    // (OnFirstSource when no other is active, else OnSourceAdded), else OnSourcesFull; slots
    // idle for more than 5 s turn idle with OnSourceLost.
    virtual void SourceSeen(const sockaddr_storage& address);
    virtual void OnEvent3() {}
    virtual void OnEvent4() {}
    virtual void OnEvent5() {}
    virtual void OnEvent6() {}
    virtual void OnEvent7() {}
    virtual void OnEvent8() {}
    virtual void OnEvent9() {}
    // Adds value to the succeeded count of the newest range that holds the counter.
    virtual void AddRangeValue(uint64_t counter, int32_t value);
    virtual void OpenRange(uint64_t first, uint64_t last);
    virtual void OnRangeMissing() {}
    // One more pending result in each range that meets from..to.
    virtual void MarkRange(uint64_t from, uint64_t to);
    virtual void ResolveCounter(uint64_t counter, bool success);
    virtual void OnRangeChanged(const Range&) {}
    virtual void OnSourceAdded(const char*) {}
    virtual void OnSourceLost(const char*) {}
    virtual void OnFirstSource(const char*) {}
    virtual void OnSourcesFull() {}
    virtual void SetFlagA(bool on) { flagA_.store(on, std::memory_order_relaxed); }
    virtual void SetFlagB(bool on) { flagB_.store(on, std::memory_order_relaxed); }
    // Copies the record into the core's statistics.
    virtual void UpdateGpsStatus(const GpsStatusRecord& record);
    virtual void SetContext(void* pointer, intptr_t value);

    // The i-th newest range (0 the newest).
    Range RangeAt(int i) const;

private:
    struct Source {
        sockaddr_storage address{};
        bool used = false;
        bool active = false;
        int64_t seen_ns = 0;
    };
    Range* RangeHolding(uint64_t counter);

    QuillexCore& core_;
    mutable std::mutex mutex_;  // ranges, sources and context
    void* contextPointer_ = nullptr;
    intptr_t contextValue_ = 0;
    Range ranges_[kRanges];
    int nextRange_ = 0;
    uint32_t sequence_ = 0;
    Source sources_[kSources];
    std::atomic<bool> flagA_{false}, flagB_{false};
};
