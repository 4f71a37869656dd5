#pragma once
// The codec's packetiser: each encoded block leaves as one data packet, a bit-packed header with
// the running sample counter followed by the payload, queued with the data priority; every group
// of k data packets is followed by m redundancy packets of the erasure code (fec_code.h), queued
// with the redundancy priority.
//
// Data packet header, fields most significant bit first from bit 7 of byte 1 on, zero-padded to
// a whole byte:
//   byte 0            stream format
//   7 bits            kind 0, reset, difference, encoder, the 3-bit pilot field
//   1 bit             formats 1 and up: GPS stamp present; format 0: counter bit 31 (the counter
//                     field begins here)
//   17 + 20 bits      formats 1 and up with a stamp: stamp code, stamp position in 1/16 sample
//   1 (+ 11) bits     formats 3 and up: level flag (level below 0.9995) and the level code
//   32 bits           sample counter of the packet's first sample
//   16 bits           samples the packet covers
//
// Redundancy packet (11 + L bytes): byte 0 stream format; kind 1, the group's first counter (32),
// the sample count of the packet that completed the group (16), block index j (8), group size (8),
// m (8), 7 zero bits; then recovery block j. The group's data packets are padded to L bytes for
// the code: byte 1 ORed with 4 and the pad count in the last byte, or with 8 and the count in the
// last two bytes (high byte first) from 256 up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "codec/transport/counter_random.h"
#include "codec/transport/fec_code.h"
#include "codec/transport/sender.h"
#include "platform/aligned.h"

class QuillexCore;

// Pads a stored data packet of length bytes in place to the block length L (see above); a packet
// of L bytes or more is left as it is.
void fec_pad_packet(uint8_t* packet, size_t length, size_t L);

class VXPSender : public Networking::Sender {
public:
    static constexpr size_t kPacketBytes = 2048;
    static constexpr size_t kLargestPacket = 2047;
    static constexpr uint64_t kCounterModulus = uint64_t(1) << 32;

    // Where the redundancy group hands its packets: data, length, counter (-1), priority.
    using Output = std::function<void(const uint8_t*, size_t, int64_t, VXP::Priority)>;

    class FecGroup : public AlignedNew<FecGroup> {
    public:
        static constexpr int kSlots = 256;
        static constexpr size_t kHeaderBytes = 11;

        FecGroup(QuillexCore& core, Output output);
        ~FecGroup();
        FecGroup(const FecGroup&) = delete;
        FecGroup& operator=(const FecGroup&) = delete;

        // Stores a copy of a data packet that was sent; the k-th completes the group and sends its
        // redundancy. k and m are read live: either 0 stores nothing; a k, m that the code cannot
        // take (below 0, k + m above 256) stores nothing either and posts one status message.
        // Either way a partly filled group is dropped, so a group always holds consecutive packets.
        void AddPacket(const uint8_t* data, size_t length, uint64_t counter, int32_t sampleCount);
        // Pads the stored packets, encodes them and sends the m redundancy packets.
        void SendRedundancy(int32_t sampleCount);
        // Forgets a partly filled group.
        void Restart() {
            count_ = 0;
            longest_ = 0;
        }
        int Count() const { return count_; }
        // Stored packet i of the current group (padded once the group was sent).
        const uint8_t* StoredPacket(int i) const { return slots_[i].data; }

    private:
        struct Slot {
            uint64_t length;
            uint8_t data[kPacketBytes];
        };

        QuillexCore& core_;
        Slot slots_[kSlots];
        uint8_t* dataPointers_[kSlots];
        uint8_t recovery_[kSlots * kPacketBytes];
        uint8_t packet_[kPacketBytes];
        uint64_t longest_ = 0;
        int count_ = 0;
        uint64_t firstCounter_ = 0;
        int k_ = 0;
        int m_ = 0;
        // The k, m last reported as unusable (one message per setting).
        int reportedK_ = 0;
        int reportedM_ = 0;
        Output output_;
        FecWorkspace* workspace_ = nullptr;
        bool codeReady_ = false;
    };

    struct Written {
        size_t length;     // header plus payload; 0 when the packet was refused
        uint64_t counter;  // the counter after the packet
    };

    // Starts the sender's threads, then draws the counter's random start from random (which must
    // outlive the packetiser).
    VXPSender(QuillexCore& core, CounterRandom& random);
    ~VXPSender() override;

    // Builds and queues one data packet (the encoding thread's call). A packet above 2047 bytes
    // is not sent: its length is logged, 0 returned, the partly filled redundancy group dropped;
    // the counter still advances, so receivers see the gap.
    Written Write(const uint8_t* payload, int32_t streamFormat, size_t payloadLength, int32_t sampleCount,
                  bool reset, double stampPosition, float level, bool difference, bool encoder, uint8_t pilot,
                  bool stampPresent, uint32_t stampCode);
    // A block that makes no packet: the counter moves past its samples (receivers see the gap)
    // and the partly filled redundancy group is dropped.
    void SkipPacket(int32_t sampleCount);
    // Bytes of the data header Write makes for the format, stamp and level.
    static size_t HeaderBytes(int32_t streamFormat, bool stampPresent, float level);
    // The one exit of data and redundancy packets into the send ring.
    void Send(const uint8_t* data, size_t length, int64_t counter, VXP::Priority priority, int64_t durationNs = 0);
    // Draws a new random counter start (any thread); the encoding thread takes it before its next
    // header. Returns it.
    double RandomizeCounter();
    // The counter of the next data packet (the encoding thread's view).
    uint64_t Counter() const { return counter_; }
    FecGroup* Group() { return group_.get(); }

private:
    static constexpr uint64_t kNoPendingCounter = ~uint64_t(0);

    QuillexCore& core_;
    CounterRandom& random_;
    uint64_t counter_ = 0;
    std::atomic<uint64_t> pendingCounter_{kNoPendingCounter};
    uint8_t packet_[kPacketBytes] = {};
    Output output_;
    std::unique_ptr<FecGroup> group_;  // after output_: freed first
};
