#pragma once
// The codec's transport engine: a fixed ring of outgoing packets filled by the encoding thread;
// a send thread that paces them by the rate limiter (shedding late redundancy packets), protects
// each one and sends it to every open destination; a destination thread that opens and closes
// destinations on request; and a meter of the sent bit rate.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "codec/transport/counting_semaphore.h"
#include "codec/transport/packet_pacer.h"
#include "codec/transport/stream_protection.h"
#include "codec/transport/vxp_priority.h"
#include "platform/kz_thread.h"

class QuillexCore;

namespace Networking {

class UdpDestination;

struct SendSlot {
    static constexpr size_t kBytes = 2048;
    uint8_t data[kBytes];
    uint64_t length = 0;
    VXP::Priority priority = VXP::Priority::Data;
    int64_t queued_ns = 0;    // steady clock, when the packet was put
    int64_t duration_ns = 0;  // of the audio a data packet carries (0: sent as soon as it is reached)
    // The send thread's: the packet's due time on the even grid, once it has been given one.
    bool paced = false;
    int64_t due_ns = 0;
};

constexpr int32_t kCancelledRequest = -2;

struct DestinationRequest {
    std::string host, port, interfaceName;
    uint8_t qos = 0;
    // -1: a free slot. kCancelledRequest: a remove whose add the destination thread dropped with
    // it; the slot stays taken until that thread reaches it in its turn, so that no later request
    // is written there and taken up ahead of the requests before it.
    int32_t id = -1;
    uint8_t erase = 0;
};

// The rate limiter's allowance for a redundancy packet, in milliseconds: 1.5 times the time the
// redundancy packets of one group need at the limit, plus 51 ms, in single precision in this order.
int32_t rate_limiter_allowance_ms(int32_t blockSize, int32_t sampleRate, int32_t redundancyPackets,
                                  int32_t bitrateKbps, int32_t limitBytesPerSecond);

class Sender {
public:
    static constexpr int kSlots = 256;
    static constexpr int kRequests = 64;
    static constexpr int64_t kDefaultAddPauseNs = 1000000000;

    // Starts the send and destination threads, each registered before the core's CPU mask and
    // the sender's priority code are applied.
    explicit Sender(QuillexCore& core);
    virtual ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Copies the packet (at most 2048 bytes) into the ring; the encoding thread's side. Drops it
    // with a critical line when 256 packets wait. A data packet's duration (the audio it carries)
    // spaces it from the one before: the send thread sends data packets one duration apart
    // (PacketPacer), the other packets as soon as it reaches them.
    void Put(const uint8_t* data, size_t length, VXP::Priority priority, int64_t durationNs = 0);

    // Queues an add request and returns the new destination's id; -1 when 64 requests wait.
    int32_t AddDestination(const char* host, const char* port, const char* interfaceName, bool qos);
    // Queues a remove request: 1, or 0 when 64 requests wait.
    int32_t RemoveDestination(int32_t id);
    // QoS of an open destination (the result of its SetQos) or of a pending add (1); 0 for an
    // unknown id.
    int32_t ChangeDestination(int32_t id, bool qos);
    // Releases every open destination.
    void ClearDestinations();

    void ResetSentBitrate();
    // Bits per second since the meter's start; 0 for its first 2000 ms.
    float GetSentBitrate() const;

    // Open destinations now.
    int32_t OpenDestinations() const;
    // Requests the destination thread has not yet taken up.
    int32_t PendingRequests() const;
    // Packets not sent because protection was on without a valid key.
    uint64_t ProtectionDrops() const { return encryptor_.DroppedPackets(); }
    // The pause of the destination thread after each destination it opened (1 s).
    void SetAddPause(int64_t ns);
    // Even spacing of the data packets (on by default); a producer that runs faster than real
    // time (a test driving the encoding loop) turns it off to have its packets sent at once.
    void SetPacing(bool on) { pacing_.store(on, std::memory_order_relaxed); }
    pthread_t SendThreadHandle() const { return sendThread_.Handle(); }
    pthread_t DestinationThreadHandle() const { return destinationThread_.Handle(); }

protected:
    // Sends the oldest queued packet; its length (0 when none was queued).
    size_t PopAndSend();
    // Protects the packet in place (room for one more byte) and sends it to every destination.
    void SendToAll(uint8_t* data, size_t length);
    void EraseDestination(int32_t id);

private:
    class Loop : public KZ_Thread {
    public:
        Loop(Sender& owner, void (Sender::*body)(), const char* name) : KZ_Thread(0, name), owner_(owner), body_(body) {}
        ~Loop() override { Stop(); }
        void LocalThreadFunction() override { (owner_.*body_)(); }

    private:
        Sender& owner_;
        void (Sender::*body_)();
    };
    using Destinations = std::vector<std::pair<int32_t, std::shared_ptr<UdpDestination>>>;

    void SendLoop();
    // Waits until the packet at the head of the ring is due (data packets on the even grid).
    void PaceHead();
    void DestinationLoop();
    void Place(Loop& thread);
    void AddPause();
    void OpenDestination(int slot, DestinationRequest request);
    bool Running() const { return running_.load(std::memory_order_acquire); }

    QuillexCore& core_;
    StreamEncryptor encryptor_;

    // Send ring: one producer (Put), one consumer (the send thread); queued is the shared word.
    std::unique_ptr<SendSlot[]> ring_;
    int readIndex_ = 0;
    int writeIndex_ = 0;
    std::atomic<int64_t> queued_{0};
    std::atomic<int32_t> dropped_{0};
    PacketPacer pacer_;  // the send thread's
    std::atomic<bool> pacing_{true};

    // Bit-rate meter, written by the send thread, reset and read by host threads.
    std::atomic<int64_t> sentBytes_{0};
    std::atomic<int64_t> meterStart_{0};
    std::atomic<int64_t> lastSend_{0};

    // Newest first. Guards the list and every send to its destinations.
    mutable std::mutex destinationMutex_;
    Destinations destinations_;

    // The request ring is shared by the host threads and the destination thread; its mutex is
    // never held across a socket call. Taken after destinationMutex_ where both are held.
    mutable std::mutex requestMutex_;
    DestinationRequest requests_[kRequests];
    int requestWrite_ = 0;
    int requestsWaiting_ = 0;  // written slots the destination thread has not visited
    int32_t nextId_ = 0;

    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    int64_t addPauseNs_ = kDefaultAddPauseNs;

    std::atomic<bool> running_{true};
    std::atomic<bool> sendExited_{false};
    std::atomic<bool> destinationExited_{false};
    CountingSemaphore sendSemaphore_;
    CountingSemaphore destinationSemaphore_;
    Loop sendThread_;
    Loop destinationThread_;
};

}  // namespace Networking
