/*
 * Carries audio from RTP packets to a callback as an unbroken run of frames. The poll thread takes
 * each packet through source choice, reordering, 24-bit decoding and placement on the time line;
 * when packets stay away, a second thread fills in silence. The two share the time line and the
 * emit buffer under mutex_, which is also held while the callback runs. Sequence and source state
 * has no lock: it belongs to the poll thread and may be reset from outside only while that thread
 * is stopped.
 */
#include "audio_io/aoip/aes67_receivers.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "audio_io/sc_clock.h"
#include "platform/thread_registry.h"

namespace Aes67 {

namespace {

constexpr int64_t kNsPerSecond = 1000000000LL;

int64_t seconds_to_ns(double s) { return static_cast<int64_t>(s * 1e9); }

// Serial-number distance of a 16-bit sequence number from another (RFC 1982): positive when
// `of` comes after `from`.
int sequence_ahead(uint16_t of, uint16_t from) { return static_cast<int16_t>(static_cast<uint16_t>(of - from)); }

}  // namespace

void ReceiverThread::LocalThreadFunction() {
    LinuxThreadAllowNice();
    body_(owner_);
}

// ---------------------------------------------------------------------------------------------
// RtpReceiver

RtpReceiver::RtpReceiver(uint32_t interfaceAddress, uint16_t portbase, bool sockets) {
    lastStatus.store(sockets ? Create(portbase, interfaceAddress) : rtp::kRtpErrNotCreated);
}

RtpReceiver::~RtpReceiver() {
    // The timed receiver stops both threads first; this guards a bare receiver.
    running.store(false);
    pollThread_.Stop();
}

void RtpReceiver::StartThread() {
    // Set before the thread starts, because PollLoop tests it on entry and would return at once.
    running.store(true);
    pollThread_.Start(kPriorityUnchanged);
}

void RtpReceiver::StopThread() {
    running.store(false);
    pollThread_.Stop();
}

// A positive status polls again without sleeping, so a burst is read in one go. A negative one
// ends the loop for good and stays in lastStatus until something else is stored there.
void RtpReceiver::PollLoop(void* self) {
    auto* r = static_cast<RtpReceiver*>(self);
    while (r->running.load(std::memory_order_acquire)) {
        const int32_t status = r->Poll();
        r->lastStatus.store(status, std::memory_order_relaxed);
        if (status < 0) break;
        if (status == 0) {
            r->OnIdle();
            // Sleeps at most a millisecond, less when a datagram comes first.
            if (r->WaitForData(1) < 0) break;
        }
    }
}

// With maxGap at 0.4 s, a packet of another source 0.3 s after the last followed one is counted
// and dropped; at 0.5 s it takes over the stream.
void RtpReceiver::OnRtpPacket(const rtp::RtpPacket& packet) {
    const int64_t now = sc_now_ns();
    // One stream: the first source heard, until it has been silent for maxGap or said goodbye.
    if (!following_ || (packet.ssrc != ssrc_ && now - lastPacketNs_ > seconds_to_ns(maxGap))) {
        following_ = true;
        ssrc_ = packet.ssrc;
        // Must come before OnRtpPayload, or the new source's first number would be measured
        // against the old source's sequence.
        OnSourceChanged();
    }
    if (packet.ssrc != ssrc_) {
        foreignPackets.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Only the followed source refreshes this time, so foreign packets can't keep a silent source
    // in place.
    lastPacketNs_ = now;
    OnArrival();
    OnRtpPayload(packet.payload, packet.payloadLength, packet.sequence, packet.timestamp);
}

// After a goodbye the next packet of whatever source is followed, with no wait for maxGap.
void RtpReceiver::OnByePacket(uint32_t ssrc) {
    if (following_ && ssrc == ssrc_) following_ = false;
}

// ---------------------------------------------------------------------------------------------
// OrderedRtpAudioReceiver

void OrderedRtpAudioReceiver::ResetOrder() {
    for (ReorderSlot& s : slots) s.occupied = false;
    sequenceKnown = false;
    discontinuity = false;
    consecutiveOld_ = 0;
}

void OrderedRtpAudioReceiver::OnRtpPayload(const uint8_t* payload, size_t length, uint16_t sequence,
                                          uint32_t timestamp) {
    const int64_t now = sc_now_ns();
    if (!sequenceKnown) {
        // Whatever number a stream starts with is its first.
        sequenceKnown = true;
        // One less than the first number, so that the loop below finds it expected. For 0 this is
        // 65535, whose successor wraps back to 0.
        lastSequence = static_cast<uint16_t>(sequence - 1);
    }
    // A second round only after the buffer made room or the numbering started over.
    for (int round = 0; round < 2; ++round) {
        const uint16_t expected = static_cast<uint16_t>(lastSequence + 1);
        if (sequence == expected) {
            consecutiveOld_ = 0;
            // Passed on straight from the caller's memory, so an in-order payload may be larger
            // than a slot.
            OnOrderedPayload(payload, length, timestamp, discontinuity);
            discontinuity = false;
            lastSequence = sequence;
            Drain();
            CheckReorderWait(now);
            return;
        }
        // With 10 expected, 13 is 3 ahead; with 2 expected, 65535 is 3 behind, as the distance
        // wraps.
        const int ahead = sequence_ahead(sequence, expected);
        if (ahead < 0) {
            latePackets.fetch_add(1, std::memory_order_relaxed);
            // More old numbers in a row than the buffer holds: the sender numbers afresh.
            if (++consecutiveOld_ <= kSlots) return;
            // The 41st old number in a row gets here. What was buffered under the old numbering is
            // discarded, and the second round then finds this packet expected.
            ResetOrder();
            sequenceKnown = true;
            lastSequence = static_cast<uint16_t>(sequence - 1);
            // Set after ResetOrder, which clears it.
            discontinuity = true;
            continue;
        }
        consecutiveOld_ = 0;
        if (length > kSlotBytes) {
            oversizePackets.fetch_add(1, std::memory_order_relaxed);
            CheckReorderWait(now);
            return;
        }
        // One pass over the slots looks for a duplicate, the first free slot and the lowest
        // number; the slots themselves are in no order.
        int free = -1;
        int lowest = -1;
        for (int i = 0; i < kSlots; ++i) {
            const ReorderSlot& s = slots[i];
            if (!s.occupied) {
                if (free < 0) free = i;
                continue;
            }
            if (s.sequence == sequence) {
                duplicatePackets.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            if (lowest < 0 || sequence_ahead(s.sequence, slots[lowest].sequence) < 0) lowest = i;
        }
        // Say 10 is expected and the slots hold 12 to 51. If 11 comes, only 10 is given up, 11
        // passes in the second round and Drain follows with 12 to 51. If 52 comes, SkipToLowest
        // gives up 10 and 11 and drains the slots, after which 52 is the expected one.
        if (free < 0) {
            // Full: the missing payloads are lost. Go on from this one when it is the lowest.
            if (sequence_ahead(sequence, slots[lowest].sequence) < 0) {
                skippedPackets.fetch_add(static_cast<uint64_t>(ahead), std::memory_order_relaxed);
                lastSequence = static_cast<uint16_t>(sequence - 1);
                discontinuity = true;
            } else {
                SkipToLowest();
            }
            continue;
        }
        ReorderSlot& s = slots[free];
        std::memcpy(s.payload, payload, length);
        std::memset(s.payload + length, 0, kSlotBytes - length);
        s.length = static_cast<uint32_t>(length);
        s.sequence = sequence;
        s.timestamp = timestamp;
        s.arrivalNs = now;
        s.occupied = true;
        CheckReorderWait(now);
        return;
    }
}

// Sweeps until one pass delivers nothing, since a slot may hold the successor of a later slot.
// With 10 passed on and the slots holding 12 then 11, the first sweep delivers 11 and the second
// 12. Afterwards each number still buffered lies ahead of the expected one, which SkipToLowest
// relies on for its count.
void OrderedRtpAudioReceiver::Drain() {
    for (;;) {
        int occupied = 0;
        int passed = 0;
        for (ReorderSlot& s : slots) {
            if (!s.occupied) continue;
            ++occupied;
            const uint16_t expected = static_cast<uint16_t>(lastSequence + 1);
            if (s.sequence == expected) {
                OnOrderedPayload(s.payload, s.length, s.timestamp, discontinuity);
                discontinuity = false;
                lastSequence = s.sequence;
                s.occupied = false;
                ++passed;
            } else if (sequence_ahead(s.sequence, expected) < 0) {
                // Overtaken by a skip: too late now.
                s.occupied = false;
                latePackets.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (occupied == 0 || passed == 0) return;
    }
}

void OrderedRtpAudioReceiver::SkipToLowest() {
    const uint16_t expected = static_cast<uint16_t>(lastSequence + 1);
    int lowest = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!slots[i].occupied) continue;
        if (lowest < 0 || sequence_ahead(slots[i].sequence, slots[lowest].sequence) < 0) lowest = i;
    }
    if (lowest < 0) return;
    skippedPackets.fetch_add(static_cast<uint64_t>(sequence_ahead(slots[lowest].sequence, expected)),
                             std::memory_order_relaxed);
    // With 10 expected and 13 the lowest, 3 numbers count as skipped and 12 becomes the last one,
    // so Drain starts at 13.
    lastSequence = static_cast<uint16_t>(slots[lowest].sequence - 1);
    discontinuity = true;
    Drain();
}

// The wait runs from the oldest arrival in the buffer, not from the lowest number. Each skip
// empties at least one slot, so kSlots rounds are enough to clear them all.
void OrderedRtpAudioReceiver::CheckReorderWait(int64_t nowNs) {
    const int64_t wait = seconds_to_ns(maxJitter);
    for (int guard = 0; guard < kSlots; ++guard) {
        int64_t oldest = 0;
        bool any = false;
        for (const ReorderSlot& s : slots) {
            if (!s.occupied) continue;
            if (!any || s.arrivalNs < oldest) oldest = s.arrivalNs;
            any = true;
        }
        if (!any || nowNs - oldest <= wait) return;
        SkipToLowest();
    }
}

// Without this a gap would be given up only when another packet came.
void OrderedRtpAudioReceiver::OnIdle() { CheckReorderWait(sc_now_ns()); }

// ---------------------------------------------------------------------------------------------
// Aes67Receiver

float decode_l24(const uint8_t* b) {
    static const float kScale = std::bit_cast<float>(0x34000001u);  // 1 / 8388607 in single precision
    // The low 23 bits are read as positive, and the sign bit takes off 2^23: FF FF FF gives
    // 8388607 - 8388608 = -1. The lowest value, 80 00 00, ends up just past -1.0.
    int32_t v = ((b[0] & 0x7F) << 16) | (b[1] << 8) | b[2];
    if (b[0] & 0x80) v -= 8388608;
    return static_cast<float>(v) * kScale;
}

Aes67Receiver::Aes67Receiver(uint32_t interfaceAddress, uint16_t portbase, bool sockets)
    : OrderedRtpAudioReceiver(interfaceAddress, portbase, sockets) {}

Aes67Receiver::~Aes67Receiver() { LeaveAllMulticastGroups(); }

void Aes67Receiver::OnOrderedPayload(const uint8_t* payload, size_t length, uint32_t timestamp, bool) {
    // 48 bytes make 24 per channel and so 8 frames. Bytes at the end that don't fill a whole frame
    // are ignored.
    const size_t perChannel = length / channels;
    if (perChannel < 3) return;
    const uint32_t frames = static_cast<uint32_t>(perChannel / 3);
    const uint32_t chunk = static_cast<uint32_t>(std::size(decodeBuffer)) / channels;
    const uint8_t* p = payload;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(chunk, frames - done);
        for (uint32_t i = 0; i < n * channels; ++i, p += 3) decodeBuffer[i] = decode_l24(p);
        Deliver(decodeBuffer, n, timestamp);
        done += n;
    }
}

void Aes67Receiver::Deliver(const float* samples, uint32_t frames, uint32_t) {
    if (callback) callback(samples, static_cast<int>(frames), static_cast<int>(channels), true);
}

// ---------------------------------------------------------------------------------------------
// TimedAes67Receiver

TimedAes67Receiver::TimedAes67Receiver(uint32_t interfaceAddress, uint16_t portbase, bool sockets)
    : Aes67Receiver(interfaceAddress, portbase, sockets) {
    lastArrivalNs_ = sc_now_ns();
}

TimedAes67Receiver::~TimedAes67Receiver() { StopThread(); }

void TimedAes67Receiver::StartThread() {
    // A start while running would leave two threads of each kind on one receiver.
    StopThread();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = false;
        silenceAhead_ = 0;
        concealedSinceArrival_ = 0;
        concealedTotal_ = 0;
        lastArrivalNs_ = sc_now_ns();
        signalled_ = false;
    }
    // From here to the starts no thread is running, which is what lets ResetOrder and ForgetSource
    // work without a lock.
    receiving.store(false);
    // The packet path starts over too: a new first number, a new source.
    ResetOrder();
    ForgetSource();
    timedRunning.store(true);
    timedThread_.Start(kPriorityUnchanged);
    // Named with its class, since a plain StartThread would call this override again.
    Aes67Receiver::StartThread();
}

void TimedAes67Receiver::StopThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the mutex, so the change can't fall between the timed thread's test of its
        // condition and its sleep, where the notify would be missed. The lock is released before
        // Stop, as the timed thread needs it to wake up and leave.
        timedRunning.store(false);
    }
    wake_.notify_all();
    timedThread_.Stop();
    Aes67Receiver::StopThread();
    receiving.store(false);
}

uint64_t TimedAes67Receiver::ConcealedTotal() {
    std::lock_guard<std::mutex> lock(mutex_);
    return concealedTotal_;
}

// Callers hold mutex_, so the callback must not call ConcealedTotal, StartThread or StopThread,
// which lock it too. With two channels a chunk is 512 frames: 1200 frames go out as 512, 512 and
// 176.
void TimedAes67Receiver::EmitSilence(uint64_t count, bool fromPacketPath) {
    const uint32_t chunk = kEmitSamples / channels;
    // EmitSamples uses the same buffer, so earlier sound may still be in it.
    std::fill(std::begin(emitBuffer_), std::end(emitBuffer_), 0.0f);
    while (count > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, chunk));
        if (callback) callback(emitBuffer_, static_cast<int>(n), static_cast<int>(channels), fromPacketPath);
        count -= n;
    }
}

void TimedAes67Receiver::EmitSamples(const float* samples, uint32_t frames, bool fromPacketPath) {
    const uint32_t chunk = kEmitSamples / channels;
    while (frames > 0) {
        const uint32_t n = std::min(frames, chunk);
        std::copy(samples, samples + n * channels, emitBuffer_);
        if (callback) callback(emitBuffer_, static_cast<int>(n), static_cast<int>(channels), fromPacketPath);
        samples += n * channels;
        frames -= n;
    }
}

void TimedAes67Receiver::OnArrival() {
    receiving.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    // The timed thread's account starts over from this arrival: a packet held back by the
    // reorder stage is no reason for silence.
    lastArrivalNs_ = sc_now_ns();
    // Clearing both counts means that only silence unbroken by an arrival can add up to a re-join.
    concealedSinceArrival_ = 0;
    concealedTotal_ = 0;
    signalled_ = true;
    wake_.notify_all();
}

// Takes 48-frame packets with playPos_ at 1000. Packet 1000 is handed on and moves it to 1048; if
// 1096 comes next, 48 frames of silence go out first. Should the timed thread then add 20 frames
// of silence after 1144, packet 1144 loses its first 20 frames and the other 28 are handed on, up
// to 1192.
void TimedAes67Receiver::Deliver(const float* samples, uint32_t frames, uint32_t timestamp) {
    receiving.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    framesPerPacket.store(frames);
    if (frames == 0) return;
    // The end of the last frame of sound handed on; an in-order packet starts there or later.
    const uint32_t soundEnd = playPos_ - static_cast<uint32_t>(silenceAhead_);
    const int64_t fromSound = static_cast<int32_t>(timestamp - soundEnd);
    const int64_t ahead = static_cast<int32_t>(timestamp - playPos_);
    // At 48000 Hz and a maxGap of 0.4 s this is 19200 frames.
    const int64_t limit = static_cast<int64_t>(static_cast<double>(sampleRate) * maxGap);
    // A packet more than the longest gap behind the silence handed on is no late packet but a
    // sender that paused its timestamps: its frames are not dropped for the silence.
    if (!started_ || fromSound < 0 || ahead > limit || -ahead > limit) {
        // The first packet, or a discontinuity: the time line starts afresh here.
        if (started_) restarts.fetch_add(1, std::memory_order_relaxed);
        started_ = true;
        playPos_ = timestamp;
        silenceAhead_ = 0;
    } else if (ahead > 0) {
        // Lost packets: exactly their frames, as silence.
        EmitSilence(static_cast<uint64_t>(ahead), true);
        playPos_ = timestamp;
        silenceAhead_ = 0;
    }
    // Frames that silence already stood for are not handed on again.
    const int64_t overtaken = static_cast<int32_t>(playPos_ - timestamp);
    if (overtaken >= static_cast<int64_t>(frames)) {
        overtakenFrames.fetch_add(frames, std::memory_order_relaxed);
        // With 60 frames of silence ahead, a 48-frame packet is dropped whole and leaves 12.
        // playPos_ stays, so the end of sound moves to this packet's end and the next packet isn't
        // taken for a jump back.
        silenceAhead_ = static_cast<uint32_t>(overtaken) - frames;
        return;
    }
    const uint32_t skip = overtaken > 0 ? static_cast<uint32_t>(overtaken) : 0;
    if (skip > 0) overtakenFrames.fetch_add(skip, std::memory_order_relaxed);
    EmitSamples(samples + static_cast<size_t>(skip) * channels, frames - skip, true);
    playPos_ = timestamp + frames;
    silenceAhead_ = 0;
}

// For callers that don't hold the mutex; ConcealLoop already does and calls the locked form, as a
// second lock would block it.
void TimedAes67Receiver::ConcealDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    ConcealDueLocked();
}

// The debt is worked out afresh from the clock, so late wake-ups don't add drift. With 48 frames
// per packet and 0.1 s of jitter, 111 ms after an arrival is about 10 ms late, or 480 frames; if
// 432 are paid, 48 go out. One call pays at most 100 packets' worth and later calls pay the rest.
void TimedAes67Receiver::ConcealDueLocked() {
    const uint64_t perPacket = framesPerPacket.load();
    const double period = static_cast<double>(perPacket) / sampleRate;
    const double late = static_cast<double>(sc_now_ns() - lastArrivalNs_) / 1e9 - (period + maxJitter);
    if (late <= 0.0) return;
    receiving.store(false, std::memory_order_relaxed);
    const uint64_t owed = static_cast<uint64_t>(late * sampleRate);
    const uint64_t n = std::min(owed > concealedSinceArrival_ ? owed - concealedSinceArrival_ : 0, 100 * perPacket);
    concealedSinceArrival_ += n;
    EmitSilence(n, false);
    // Moving the time line along with the silence is what lets Deliver recognise frames that come
    // too late.
    playPos_ += static_cast<uint32_t>(n);
    silenceAhead_ += n;
    concealedTotal_ += n;
    if (concealedTotal_ > 30ull * sampleRate) {
        // Cleared so that the next re-join needs another 30 s, or 1440000 frames.
        // concealedSinceArrival_ is kept, or silence already paid would be owed again.
        concealedTotal_ = 0;
        LeaveAllMulticastGroups();
        lastStatus.store(JoinMulticastGroup(groupAddress.load()));
    }
}

void TimedAes67Receiver::ConcealLoop(void* self) {
    auto* r = static_cast<TimedAes67Receiver*>(self);
    std::unique_lock<std::mutex> lock(r->mutex_);
    while (r->timedRunning.load()) {
        const uint64_t perPacket = r->framesPerPacket.load();
        // Rounded up to a whole nanosecond: 8 frames give 166667 ns.
        const int64_t periodNs = static_cast<int64_t>((perPacket * kNsPerSecond + r->sampleRate - 1) / r->sampleRate);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(periodNs);
        // The wait gives up the mutex while asleep; the loop holds it the rest of the time.
        // Testing signalled_ also catches an arrival noted before the wait began.
        const bool woken =
            r->wake_.wait_until(lock, deadline, [r] { return r->signalled_ || !r->timedRunning.load(); });
        if (!r->timedRunning.load()) break;
        // Only a wait that ran out owes silence; an arrival just starts a new period.
        if (!woken) r->ConcealDueLocked();
        r->signalled_ = false;
    }
}

}  // namespace Aes67
