#pragma once
// Discovery of audio-over-IP streams: the listener hears the announcements of three families on
// their multicast groups (Pavolen 239.192.255.3:4001, Ravenna 239.255.255.255:9875, Dante
// 224.0.0.251:5353), keeps the streams they announce in one list sorted by number, with their
// ages, and lets the settings switch each family on and off and list the streams of one family.
//
// The receive thread alone opens, reads and closes the sockets; the settings side only sets
// flags and wakes it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/kz_thread.h"
#include "platform/thread_registry.h"

struct StreamEntry {
    int32_t source[4] = {};  // the announcing source's address, byte by byte
    int32_t number = 0;      // channel number (Pavolen) or 256 x third + fourth octet (Ravenna)
    char name[17] = {};
    bool stale = false;  // older than the stale age at the last rebuild
    int64_t time = 0;    // wall-clock seconds of the last announcement
    int32_t family = 0;  // 0 Pavolen, 1 Ravenna, 2 Dante
};

// The listener's clocks and its pause while no socket is open; tests replace them.
class ListenerTime {
public:
    virtual ~ListenerTime() = default;
    virtual int64_t MonotonicMs();
    virtual int64_t WallSeconds();
    // Waits until the wake descriptor is signalled or ms have passed.
    virtual void Pause(int wakeFd, int ms);
};

class StreamAnnouncementListener {
public:
    enum Family : int { kPavolen = 0, kRavenna = 1, kDante = 2, kFamilies = 3 };
    static constexpr int kListSize = 1024;
    static constexpr int kMaxStreams = 1023;
    static constexpr int kMaxSources = 1023;
    static constexpr int kFirstRetryMs = 1500;
    static constexpr int kMaxRetryMs = 600000;
    static constexpr int kMaxAgeSeconds = 900;
    static constexpr int kStaleSeconds = 300;
    static constexpr int kJoinBoundMs = 1500;

    StreamAnnouncementListener();
    ~StreamAnnouncementListener();
    StreamAnnouncementListener(const StreamAnnouncementListener&) = delete;
    StreamAnnouncementListener& operator=(const StreamAnnouncementListener&) = delete;

    // Families numbered 0 Pavolen, 1 Ravenna, 2 Dante; other numbers: false, nothing.
    bool IsEnabled(int family) const;
    void Toggle(int family);
    // Ends the receive thread, takes the interface (network byte order, 0 = any), empties the
    // list and starts the thread again.
    void Start(uint32_t interfaceAddress);
    // Starts the receive thread unless it runs; a thread asked to end and not yet ended listens
    // on (the caller never waits for it, unless it is past its last step).
    void StartThread();
    // Ends the receive thread (which closes its sockets).
    void Stop();
    // The settings' forms, which never wait for the receive thread: a restart on another
    // interface is done by the thread itself (started when it does not run), and a stop request
    // only asks the thread to end (the next start or the destructor joins it).
    void RequestRestart(uint32_t interfaceAddress);
    // Takes the interface for the next start without restarting.
    void SetInterface(uint32_t interfaceAddress) { interface_.store(interfaceAddress); }
    void RequestStop();
    int StreamCount();
    // Copies the entries of one kind (1 Pavolen, 2 Dante, 3 Ravenna), in list order, at most
    // capacity of them; the count.
    int ListStreams(StreamEntry* out, int capacity, int kind);
    // The CPU-affinity setting that the receive thread applies on every pass.
    void SetAffinity(const CpuAffinitySetting& setting);
    CpuAffinitySetting Affinity();

    // Parses one announcement as the receive thread does (the tests feed datagrams here).
    void HandleDatagram(int family, const uint8_t* data, size_t length);
    // Null: the real clocks. Only while the thread does not run.
    void SetTime(ListenerTime* time);
    // The first socket error since the last open attempt.
    void CopyErrorText(char* out, size_t size);
    int UpdateCounter();
    int RetryIntervalMs(int family);
    // Whether the family's socket is open and joined.
    bool FamilyOpen(int family);
    bool Running() const { return Live()->Handle() != 0; }
    // Running and not asked to end.
    bool Listening() const { return Running() && !stop_.load(); }

private:
    class ReceiveThread : public KZ_Thread {
    public:
        explicit ReceiveThread(StreamAnnouncementListener& l) : KZ_Thread(0, "Pavolen_receive"), listener_(l) {}
        ~ReceiveThread() override { Stop(); }
        void LocalThreadFunction() override;

    private:
        StreamAnnouncementListener& listener_;
    };

    void ListenLoop();
    void Wake();
    void DrainWake();
    bool OpenFamily(int family);
    void CloseFamily(int family);
    // Closes the family's socket and opens it again when the family is on; a failed retry
    // doubles the family's retry interval.
    void Reopen(int family, bool retry);
    void ReadFamily(int family);
    void SetError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ParsePavolen(const uint8_t* data, size_t length);
    void ParseRavenna(const uint8_t* data, size_t length);
    // Copies the list into the working copy without the entries drop() names and those past the
    // maximum age, flagging the stale ones (list mutex held); the working count.
    template <class Drop>
    int RebuildLocked(int64_t now, Drop drop);
    // Takes the working copy as the list and sorts it (list mutex held).
    void CommitLocked(int count);
    // Ends a thread that was asked to stop: bounded, never cancelled.
    void EndThread();

    std::atomic<bool> enabled_[kFamilies] = {};
    std::atomic<bool> reopen_[kFamilies] = {};
    std::atomic<bool> fresh_[kFamilies] = {};
    std::atomic<bool> stop_{false};
    // The thread's life: a start while a stop is pending lets the thread listen on instead of
    // waiting for it to end; ending_ is set (under lifeMutex_) once the thread has decided to end.
    std::mutex lifeMutex_;
    bool ending_ = false;
    std::atomic<bool> restartRequest_{false};
    std::atomic<uint32_t> interface_{0};
    int wakeFd_ = -1;

    // Receive thread only.
    int fd_[kFamilies] = {-1, -1, -1};
    bool joined_[kFamilies] = {};
    std::atomic<bool> open_[kFamilies] = {};  // fd_ is open (read by other threads)
    int64_t lastAttemptMs_[kFamilies] = {};
    std::atomic<int32_t> retryMs_[kFamilies] = {};
    bool affinityRestricted_ = false;
    uint8_t buffer_[65535];
    struct Source {
        uint8_t address[4];
        uint32_t version;
    };
    Source sources_[kMaxSources];
    int sourceCount_ = 0;

    std::mutex errorMutex_;
    char errorText_[256] = {};

    std::mutex listMutex_;
    StreamEntry list_[kListSize];
    StreamEntry work_[kListSize];
    int count_ = 0;
    int updateCounter_ = 0;

    std::mutex affinityMutex_;
    CpuAffinitySetting affinity_;

    ListenerTime realTime_;
    ListenerTime* time_ = &realTime_;
    // Two thread objects: a start that comes while the receive thread is past its last step
    // runs on the other one, so that it never waits for the old thread to return. live_ is the
    // one that listens or last listened.
    ReceiveThread threads_[2]{ReceiveThread{*this}, ReceiveThread{*this}};
    std::atomic<ReceiveThread*> live_{&threads_[0]};
    ReceiveThread* Live() const { return live_.load(); }
    ReceiveThread* Spare() { return live_.load() == &threads_[0] ? &threads_[1] : &threads_[0]; }
};

// The process's one listener.
StreamAnnouncementListener& stream_announcement_listener();
