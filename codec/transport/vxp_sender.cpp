/*
 * Builds codec packets from a bit-packed header and a payload, and adds redundancy packets to
 * them. Write sends each finished data packet and then gives a copy to the redundancy group, which
 * after the configured number of packets encodes them and sends the result through the output
 * callback. Both kinds meet in VXPSender::Send and go to the underlying sender's Put with their
 * priority. The sample counter ties it together: it advances with each written or skipped packet,
 * and another thread can replace it only through pendingCounter_.
 */
#include "codec/transport/vxp_sender.h"

#include <cmath>
#include <cstring>

#include "codec/control/quillex_core.h"
#include "codec/encoder/bit_cursor.h"
#include "codec/transport/transport_report.h"

namespace {

// Header fields most significant bit first from byte 1 on (byte 0 holds the stream format).
class HeaderBits {
public:
    explicit HeaderBits(uint8_t* buffer) : buffer_(buffer) { cursor_.SetPosition(1, 0); }
    void Put(uint32_t value, int width) { cursor_.WriteBits(buffer_, value, uint32_t(width)); }
    // Bytes up to the next whole byte.
    size_t Bytes() const { return size_t(cursor_.Length()); }

private:
    uint8_t* buffer_;
    BitCursor cursor_;
};

// Makes position 65536 come out as exactly 1048575, the largest value of the 20-bit field: 65536 *
// 16 - 1.
constexpr float kStampScale = 16.0f - 1.0f / 65536.0f;
constexpr const char* kRedundancyFailed = "Failed to generate data for redundant blocks";

}  // namespace

// Brings a packet to the common block length and records the pad size in its last bytes, with a
// flag in byte 1 telling how wide that count is. From 1001 to 1008 bytes the pad is 7, in one
// byte; a pad of 300 is stored as 0x01, 0x2C. The zeroing also removes bytes left by an earlier
// group.
void fec_pad_packet(uint8_t* packet, size_t length, size_t L) {
    if (length >= L) return;
    const size_t pad = L - length;
    std::memset(packet + length, 0, pad);
    if (pad < 256) {
        packet[1] |= 4;
        packet[L - 1] = uint8_t(pad);
    } else {
        packet[1] |= 8;
        packet[L - 2] = uint8_t(pad >> 8);
        packet[L - 1] = uint8_t(pad);
    }
}

// ---- redundancy group

VXPSender::FecGroup::FecGroup(QuillexCore& core, Output output) : core_(core), output_(std::move(output)) {
    std::memset(slots_, 0, sizeof slots_);
    std::memset(recovery_, 0, sizeof recovery_);
    std::memset(packet_, 0, sizeof packet_);
    workspace_ = fec_workspace_create(kPacketBytes);
    codeReady_ = fec_code_init(2) == 0;
    if (!codeReady_) core_.Log().Log(QuillLogger::kCritical, "Failed to initialize cauchy 256");
    // The pointers lead into this object's own slots, so the group must stay at its address.
    for (int i = 0; i < kSlots; ++i) dataPointers_[i] = slots_[i].data;
}

VXPSender::FecGroup::~FecGroup() {
    fec_workspace_release(workspace_);
    if (codeReady_) gf256_release_tables();
}

// The settings are read for each packet, so a change takes effect inside a running group. If five
// packets are held and k drops from 10 to 4, the sixth closes the group. count_ stays below k_
// between calls, which keeps the slot index in range.
void VXPSender::FecGroup::AddPacket(const uint8_t* data, size_t length, uint64_t counter, int32_t sampleCount) {
    QuillexSettings& settings = core_.Settings();
    const int k = settings.GetInt(QuillexIntKey::FecDataPackets);
    const int m = settings.GetInt(QuillexIntKey::FecRedundancyPackets);
    if (k == 0 || m == 0) {
        Restart();
        reportedK_ = reportedM_ = 0;
        return;
    }
    if (k < 0 || m < 0 || k + m > kSlots) {
        Restart();
        // Remembering the rejected pair limits the warning to one per bad setting instead of one
        // per packet; a valid or switched-off setting clears the memory.
        if (k != reportedK_ || m != reportedM_) {
            Networking::report(core_, 1, QuillLogger::kWarning, "{}", kRedundancyFailed);
            reportedK_ = k;
            reportedM_ = m;
        }
        return;
    }
    reportedK_ = reportedM_ = 0;
    k_ = k;
    m_ = m;
    if (length > longest_) longest_ = length;
    Slot& slot = slots_[count_];
    std::memcpy(slot.data, data, length < kPacketBytes ? length : kPacketBytes);
    slot.length = length;
    if (count_ == 0) firstCounter_ = counter;
    ++count_;
    if (count_ >= k_) {
        SendRedundancy(sampleCount);
        Restart();
    }
}

void VXPSender::FecGroup::SendRedundancy(int32_t sampleCount) {
    // The encoder needs blocks of equal length in multiples of 8: a longest packet of 1001 bytes
    // gives L = 1008, one of 1000 stays at 1000.
    size_t L = (longest_ + 7) / 8 * 8;
    if (L > kPacketBytes) L = kPacketBytes;
    for (int i = 0; i < count_; ++i) fec_pad_packet(slots_[i].data, size_t(slots_[i].length), L);
    if (m_ < 1 || !workspace_ ||
        fec_code_encode(workspace_, count_, m_, dataPointers_, recovery_, L) != 0) {
        Networking::report(core_, 1, QuillLogger::kWarning, "{}", kRedundancyFailed);
        return;
    }
    const uint8_t format = uint8_t(core_.Settings().GetInt(QuillexIntKey::StreamFormat));
    for (int j = 0; j < m_; ++j) {
        if (kHeaderBytes + L > kLargestPacket) {
            core_.Log().Log(QuillLogger::kError, "Redundancy packet too large: {} bytes", kHeaderBytes + L);
            continue;
        }
        std::memset(packet_, 0, kHeaderBytes);
        packet_[0] = format;
        HeaderBits bits(packet_);
        // This leading 1 marks a redundancy packet; Write leaves the same bit 0 in data packets.
        bits.Put(1, 1);
        bits.Put(uint32_t(firstCounter_), 32);
        bits.Put(uint32_t(sampleCount) & 0xFFFFu, 16);
        // The block's index, the number of packets actually held and the number of redundancy
        // blocks describe the group to the receiver.
        bits.Put(uint32_t(j), 8);
        bits.Put(uint32_t(count_) & 0xFFu, 8);
        bits.Put(uint32_t(m_) & 0xFFu, 8);
        // The recovery blocks lie back to back, L bytes apart: with L = 1008, block 2 starts at
        // 2016.
        std::memcpy(packet_ + kHeaderBytes, recovery_ + size_t(j) * L, L);
        output_(packet_, kHeaderBytes + L, -1, VXP::Priority::Redundancy);
    }
}

// ---- packetiser

VXPSender::VXPSender(QuillexCore& core, CounterRandom& random)
    : Networking::Sender(core), core_(core), random_(random) {
    output_ = [this](const uint8_t* data, size_t length, int64_t counter, VXP::Priority priority) {
        Send(data, length, counter, priority);
    };
    // The group receives output_ as it is now, so the callback has to be set first.
    group_.reset(new FecGroup(core, output_));
    counter_ = random_.CounterStart();
}

VXPSender::~VXPSender() {
    // The group's callback refers to this object, so the group goes first.
    group_.reset();
    output_ = nullptr;
}

double VXPSender::RandomizeCounter() {
    const uint64_t start = random_.CounterStart();
    // counter_ itself is left alone: the next Write or SkipPacket takes the value with an
    // exchange, so a new start is used once and between packets.
    pendingCounter_.store(start, std::memory_order_release);
    return double(start);
}

void VXPSender::Send(const uint8_t* data, size_t length, int64_t, VXP::Priority priority, int64_t durationNs) {
    Put(data, length, priority, durationNs);
}

void VXPSender::SkipPacket(int32_t sampleCount) {
    const uint64_t pending = pendingCounter_.exchange(kNoPendingCounter, std::memory_order_acquire);
    if (pending != kNoPendingCounter) counter_ = pending;
    counter_ = (counter_ + uint64_t(uint32_t(sampleCount))) % kCounterModulus;
    // The unfinished group is dropped without redundancy, so no group spans the skipped samples.
    if (group_) group_->Restart();
}

// Must match the fields of Write bit for bit, including the 0.9995 limit. With format 3, a stamp
// and a low level: 15 + 38 + 12 + 48 = 113 bits, so 15 bytes.
size_t VXPSender::HeaderBytes(int32_t streamFormat, bool stampPresent, float level) {
    size_t bits = 8 + 7;
    if (streamFormat >= 1) bits += 1 + (stampPresent ? 37 : 0);
    if (streamFormat >= 3) bits += 1 + (level < 0.9995f ? 11 : 0);
    return (bits + 48 + 7) / 8;
}

VXPSender::Written VXPSender::Write(const uint8_t* payload, int32_t streamFormat, size_t payloadLength,
                                    int32_t sampleCount, bool reset, double stampPosition, float level,
                                    bool difference, bool encoder, uint8_t pilot, bool stampPresent,
                                    uint32_t stampCode) {
    const uint64_t pending = pendingCounter_.exchange(kNoPendingCounter, std::memory_order_acquire);
    if (pending != kNoPendingCounter) counter_ = pending;

    std::memset(packet_, 0, 16);
    packet_[0] = uint8_t(streamFormat);
    // The reset bit is inverted: it is set when there is no reset. With no reset, encoder set and
    // pilot 1, flags are 0x52; the shift and the 7-bit field put them back at the same place in
    // byte 1, leaving its lowest bit for the next field.
    const unsigned flags = (reset ? 0x40u : 0u) | (difference ? 0x20u : 0u) | (encoder ? 0x10u : 0u) |
                           (unsigned(pilot & 7u) << 1);
    HeaderBits bits(packet_);
    bits.Put(flags >> 1, 7);
    if (streamFormat >= 1) {
        bits.Put(stampPresent ? 1u : 0u, 1);
        if (stampPresent) {
            bits.Put(stampCode & 0x1FFFFu, 17);
            // Converting NaN or infinity to an integer is undefined, so such positions are sent as
            // 0.
            const double scaled = std::isfinite(stampPosition) ? stampPosition * double(kStampScale) : 0.0;
            bits.Put(uint32_t(int64_t(scaled)) & 0xFFFFFu, 20);
        }
    }
    auto& internal = core_.InternalSettings();
    if (level > internal.GetFloat(QuillexInternalFloatKey::PeakLevel))
        internal.SetFloat(QuillexInternalFloatKey::PeakLevel, level);
    if (streamFormat >= 3) {
        const bool low = level < 0.9995f;
        bits.Put(low ? 1u : 0u, 1);
        if (low) {
            const float root = std::sqrt(level > 0.0f ? level : 0.0f);
            // The square root gives low levels finer steps. A level of 0.25 has root 0.5 and
            // becomes 1023 + 1 = 1024; 0 and negative levels become 1, so code 0 does not occur.
            int code = int(root * 2047.0f) + 1;
            if (code > 2047) code = 2047;
            bits.Put(uint32_t(code), 11);
        }
    }
    bits.Put(uint32_t(counter_), 32);
    bits.Put(uint32_t(sampleCount) & 0xFFFFu, 16);
    const size_t header = bits.Bytes();
    const size_t length = header + payloadLength;
    const uint64_t before = counter_;
    // Advances before the size check, so a packet that is too large still uses up its samples and
    // shows as a gap in the counter.
    counter_ = (counter_ + uint64_t(uint32_t(sampleCount))) % kCounterModulus;
    if (length > kLargestPacket) {
        // No receiver could decode the rest of a cut payload.
        core_.Log().Log(QuillLogger::kError, "Packet too large! {} bytes", length);
        if (group_) group_->Restart();
        return {0, counter_};
    }
    if (payloadLength) std::memcpy(packet_ + header, payload, payloadLength);
    // The packet's duration at the core's rate spaces it on the wire (Sender::Put).
    const int32_t rate = core_.SampleRate();
    // Widened to 64 bits before multiplying: 480 samples at 48000 Hz give 10,000,000 ns.
    const int64_t duration = rate > 0 ? int64_t(uint32_t(sampleCount)) * 1000000000 / rate : 0;
    Send(packet_, length, int64_t(before), VXP::Priority::Data, duration);
    // Comes after the send because this packet may complete the group, and its redundancy should
    // follow the data.
    if (group_) group_->AddPacket(packet_, length, before, sampleCount);
    return {length, counter_};
}
