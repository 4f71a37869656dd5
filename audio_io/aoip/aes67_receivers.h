#pragma once
// The AES67 receivers, one layer per class: the RTP session with its poll thread and the one
// source it follows (RtpReceiver), the reorder buffer (OrderedRtpAudioReceiver), decoding of
// 24-bit linear audio (Aes67Receiver) and timed delivery with concealment of missing packets
// and multicast re-join (TimedAes67Receiver, the one the audio-over-IP input creates).
//
// Threads: the whole packet path runs on the poll thread; the timed thread only passes on
// substitute silence. Both deliver under the timed receiver's mutex, never at the same time.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/kz_thread.h"
#include "platform/rtp/rtp_session.h"

namespace Aes67 {

constexpr uint16_t kRtpPort = 5004;
constexpr uint16_t kRtcpPort = 5005;

// Interleaved float samples (full scale 1.0), frame count, channel count, and whether the frames
// came with a packet (poll thread) or are substitute silence (timed thread).
using FrameCallback = std::function<void(const float* samples, int frames, int channels, bool fromPacketPath)>;

// One of the receiver's threads: registers itself and runs a loop of its owner.
class ReceiverThread : public KZ_Thread {
public:
    ReceiverThread(const char* name, void (*body)(void*), void* owner) : KZ_Thread(0, name), body_(body), owner_(owner) {}
    ~ReceiverThread() override { Stop(); }
    void LocalThreadFunction() override;

private:
    void (*body_)(void*);
    void* owner_;
};

class RtpReceiver : public rtp::RtpSession {
public:
    // Creates the session on portbase (0: free ports) and interfaceAddress (network byte order,
    // 0 = the system's choice); without sockets (tests) the session stays uncreated.
    RtpReceiver(uint32_t interfaceAddress, uint16_t portbase, bool sockets);
    ~RtpReceiver() override;

    virtual void StartThread();
    virtual void StopThread();
    // One payload of the followed source, in arrival order.
    virtual void OnRtpPayload(const uint8_t*, size_t, uint16_t, uint32_t) {}

    // Result of the last session operation (Create, each Poll, each join); negative: an error
    // code of the session layer.
    std::atomic<int32_t> lastStatus{0};
    std::atomic<bool> running{false};
    // The device's maximum jitter and the longest gap filled with silence, in seconds. Set before
    // the threads start; the source silence after which another source is followed is maxGap.
    double maxJitter = 0.1;
    double maxGap = 0.4;
    // Packets of sources other than the followed one (dropped).
    std::atomic<uint64_t> foreignPackets{0};

protected:
    void OnRtpPacket(const rtp::RtpPacket& packet) override;
    void OnByePacket(uint32_t ssrc) override;
    // A packet of the followed source came, before it is put in order (poll thread).
    virtual void OnArrival() {}
    // A poll found nothing (poll thread).
    virtual void OnIdle() {}
    // Another source is followed from the next payload on (poll thread, or before a start).
    virtual void OnSourceChanged() {}
    // Forgets the followed source (threads stopped).
    void ForgetSource() { following_ = false; }

private:
    static void PollLoop(void* self);

    bool following_ = false;
    uint32_t ssrc_ = 0;
    int64_t lastPacketNs_ = 0;
    ReceiverThread pollThread_{"AES67 receive", &RtpReceiver::PollLoop, this};
};

struct ReorderSlot {
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint8_t payload[1440] = {};
    uint32_t length = 0;
    bool occupied = false;
    int64_t arrivalNs = 0;
};

class OrderedRtpAudioReceiver : public RtpReceiver {
public:
    static constexpr int kSlots = 40;
    static constexpr size_t kSlotBytes = sizeof(ReorderSlot::payload);

    using RtpReceiver::RtpReceiver;

    // Passes payloads on in sequence order: the expected successor at once, newer ones from the
    // reorder buffer once their predecessors came, or, when a predecessor has not come within
    // maxJitter of the oldest buffered arrival (or the buffer is full), from the lowest buffered
    // number on. Older ones (late or duplicate) are dropped.
    void OnRtpPayload(const uint8_t* payload, size_t length, uint16_t sequence, uint32_t timestamp) override;
    virtual void OnOrderedPayload(const uint8_t*, size_t, uint32_t, bool) {}

    // Skips over missing payloads whose wait is over (poll thread).
    void CheckReorderWait(int64_t nowNs);

    uint32_t lastSequence = 0;
    bool discontinuity = false;
    // Whether lastSequence holds a number of the followed source yet.
    bool sequenceKnown = false;
    ReorderSlot slots[kSlots];
    // Counts of the packet path (poll thread writes, anyone reads).
    std::atomic<uint64_t> latePackets{0};       // older than the expected one: late or duplicate
    std::atomic<uint64_t> duplicatePackets{0};  // already waiting in the buffer
    std::atomic<uint64_t> oversizePackets{0};   // out of order and larger than a slot
    std::atomic<uint64_t> skippedPackets{0};    // numbers given up as lost

protected:
    void OnIdle() override;
    void OnSourceChanged() override { ResetOrder(); }
    // Empties the buffer and forgets the sequence.
    void ResetOrder();

private:
    void Drain();
    // Gives up the numbers before the lowest buffered one and passes on from there.
    void SkipToLowest();
    int consecutiveOld_ = 0;
};

// 24-bit big-endian two's complement to float: v / 8388607 in single precision.
float decode_l24(const uint8_t* bytes);

class Aes67Receiver : public OrderedRtpAudioReceiver {
public:
    Aes67Receiver(uint32_t interfaceAddress, uint16_t portbase, bool sockets);
    ~Aes67Receiver() override;

    // Decodes a payload into frames of `channels` samples, in chunks of up to 2048 samples,
    // each handed to Deliver with the packet's timestamp.
    void OnOrderedPayload(const uint8_t* payload, size_t length, uint32_t timestamp, bool discontinuity) override;
    virtual void Deliver(const float* samples, uint32_t frames, uint32_t timestamp);

    FrameCallback callback;
    const uint32_t sampleRate = 48000;
    const uint32_t channels = 2;
    float decodeBuffer[2048] = {};
    // The group the device joined (network byte order), for the re-join.
    std::atomic<uint32_t> groupAddress{0};
};

// Timed delivery. The stream's RTP timestamps are its time line: every frame the device is handed
// stands for one timestamp, in order, so the device's frames follow the sender's clock exactly and
// only the route's rate follower moves the time line against the output's clock, smoothly.
//  - Packets in order are handed on at once, in the call that brought them.
//  - A gap in the timestamps (lost packets, given up by the reorder stage after the maximum
//    jitter) is handed on as exactly that many frames of silence.
//  - When nothing arrives for one packet period and the maximum jitter, the timed thread hands on
//    silence at the clock's pace. Packets that then come for frames the silence already stood for
//    lose those frames (they were late by more than the maximum jitter); the time line stays.
//  - Only a real discontinuity starts the time line afresh at a packet: timestamps that go back
//    behind the last frame of sound, a gap not yet covered by silence that is longer than the
//    longest gap (a sender that restarted with other timestamps), or a packet more than the
//    longest gap behind the silence (a sender that paused its timestamps).
class TimedAes67Receiver : public Aes67Receiver {
public:
    static constexpr uint32_t kEmitSamples = 1024;

    explicit TimedAes67Receiver(uint32_t interfaceAddress, uint16_t portbase = kRtpPort, bool sockets = true);
    ~TimedAes67Receiver() override;

    void StartThread() override;
    void StopThread() override;
    // Places the packet's frames on the time line and hands on what is due (see above).
    void Deliver(const float* samples, uint32_t frames, uint32_t timestamp) override;
    // One wake-up of the timed thread whose wait ran out: passes on the silence owed since the
    // last packet beyond one period and the maximum jitter, and re-joins after 30 s of it.
    void ConcealDue();

    // Packets are arriving (read by the status report).
    std::atomic<bool> receiving{false};
    std::atomic<uint64_t> framesPerPacket{8};
    std::atomic<bool> timedRunning{false};
    // Substitute frames passed on since the last packet (for the status and the tests).
    uint64_t ConcealedTotal();
    // Frames of packets that came after silence had stood for them, and the times the time line
    // started afresh at a packet (after the first): counts for the status and the tests.
    std::atomic<uint64_t> overtakenFrames{0};
    std::atomic<uint64_t> restarts{0};

protected:
    void OnArrival() override;

private:
    static void ConcealLoop(void* self);
    void ConcealDueLocked();
    // Hands on count frames of silence, or of interleaved samples, in chunks of the emit buffer.
    void EmitSilence(uint64_t count, bool fromPacketPath);
    void EmitSamples(const float* samples, uint32_t frames, bool fromPacketPath);

    std::mutex mutex_;
    std::condition_variable wake_;
    // The time line: the timestamp of the next frame handed on, and how many frames of silence
    // were handed on beyond the last frame of sound (those a late packet finds already played).
    uint32_t playPos_ = 0;
    uint64_t silenceAhead_ = 0;
    bool started_ = false;
    // Substitute frames since the last arrival: what the timed thread already paid of what the
    // clock owes since then, and (concealedTotal_) what drives the re-join.
    uint64_t concealedSinceArrival_ = 0;
    uint64_t concealedTotal_ = 0;
    int64_t lastArrivalNs_ = 0;
    bool signalled_ = false;
    float emitBuffer_[kEmitSamples] = {};
    ReceiverThread timedThread_{"AES67 timed", &TimedAes67Receiver::ConcealLoop, this};
};

}  // namespace Aes67
