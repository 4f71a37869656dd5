/*
 * Feeds an audio-over-IP multicast stream into the rings of an input device. OpenAes67Input stores
 * the stream's parameters and builds a receiver whose callback is DeliverFrames; Open then joins
 * the group and allocates the rings, and Start runs the receiver's threads. Both of these threads
 * deliver through the callback, one at a time, into the rings at the shared write position. The
 * receiver's lastStatus is the channel by which failed joins and polls reach HasError.
 */
#include "audio_io/aoip/pavolen_input_device.h"

#include <arpa/inet.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "audio_io/aoip/aes67_receivers.h"
#include "platform/relaxed_samples.h"
#include "platform/thread_failure.h"
#include "platform/thread_registry.h"

namespace {

PrintOnce g_realtimeRefused;

// Zero and negative values count as 1, which keeps GetBufferSeconds from dividing by zero once a
// stream has been opened.
int normalised_repeat(int repeat) { return repeat < 1 ? 1 : repeat; }

// The decimal number at the start of text (digits only, at most 5 of them), from *at on.
int leading_number(const char* text, int& at) {
    // Five digits reach 99999 at most, so the value can't overflow. Text without a leading digit
    // gives 0 and leaves the position where it was.
    int value = 0;
    for (int digits = 0; digits < 5 && text[at] >= '0' && text[at] <= '9'; ++digits, ++at)
        value = value * 10 + (text[at] - '0');
    return value;
}

}  // namespace

// The group is written only on success, in network byte order. The stream number fills the last
// two bytes: 300 gives 1 and 44.
bool aoip_group_address(int addressPlan, int subrange, int streamNumber, const char* streamText, uint32_t& group) {
    const uint32_t number = static_cast<uint32_t>(streamNumber) & 0xFFFFu;
    uint32_t second = 0;
    uint32_t low16 = number;
    switch (addressPlan) {
        case 0: second = static_cast<uint32_t>(subrange) & 0xFFu; break;
        case 1: second = 192; break;
        case 2: {
            second = 69;
            const char* text = streamText ? streamText : "";
            int at = 0;
            // For "12.34" x is 12 and y is 34, so low16 is 12 * 256 + 34 = 3106 and the last two
            // bytes are 12 and 34 again. Without a dot y stays 0.
            const int x = leading_number(text, at);
            int y = 0;
            if (const char* dot = std::strchr(text, '.')) {
                at = static_cast<int>(dot - text) + 1;
                y = leading_number(text, at);
            }
            low16 = static_cast<uint32_t>(x * 256 + y) & 0xFFFFu;
            break;
        }
        case 3: second = 1; break;
        default: return false;
    }
    group = htonl((239u << 24) | (second << 16) | low16);
    return true;
}

SCPavolenInputDevice::SCPavolenInputDevice() = default;

SCPavolenInputDevice::~SCPavolenInputDevice() {
    // Stops both threads and leaves the groups before the rings go.
    delete receiver;
    receiver = nullptr;
}

Aes67::TimedAes67Receiver* SCPavolenInputDevice::CreateReceiver(uint32_t iface) {
    return new Aes67::TimedAes67Receiver(iface);
}

void SCPavolenInputDevice::OpenAes67Input(uint32_t iface, int plan, int sub, int number, const char* text, int repeat,
                                          float jitter) {
    interfaceAddress = iface;
    addressPlan = plan;
    subrange = sub;
    streamNumber = number;
    // Zeroing the whole field and copying one byte less than its size keeps it terminated, however
    // long the text is.
    std::memset(streamText, 0, sizeof streamText);
    if (text) std::strncpy(streamText, text, sizeof streamText - 1);
    sampleRepeat = normalised_repeat(repeat);
    maxJitter = jitter;
    // The old receiver goes first, since the new one is created on the same port.
    delete receiver;
    receiver = CreateReceiver(iface);
    // The callback holds a bare pointer to this device, so the receiver must not outlive it; the
    // destructor deletes it. It is set before Start, while no thread can call it.
    receiver->callback = [this](const float* samples, int frames, int channelCount, bool fromPacketPath) {
        DeliverFrames(samples, frames, channelCount, fromPacketPath);
    };
    receiver->maxJitter = jitter;
    // A jitter of 0.1 s allows gaps of up to 0.4 s to be filled.
    receiver->maxGap = 4.0 * jitter;
    hardwareChannels.store(2);
    Reset();
}

bool SCPavolenInputDevice::MatchesParameters(uint32_t iface, int plan, int sub, int number, const char* text,
                                             int repeat, float jitter) const {
    if (iface != interfaceAddress || plan != addressPlan || sub != subrange) return false;
    // Under plan 2 the address comes from the text, so a different number alone is no mismatch;
    // the other plans ignore the text.
    if (plan == 2) {
        if (std::strncmp(streamText, text ? text : "", 7) != 0) return false;
    } else if (number != streamNumber) {
        return false;
    }
    // Both repeats are normalised, so 0 matches a device opened with 1.
    return normalised_repeat(repeat) == sampleRepeat && !(jitter < maxJitter) && !(jitter > maxJitter);
}

// The text is rebuilt from the latest status on each call, so an error disappears once a later
// operation succeeds.
bool SCPavolenInputDevice::HasError() {
    const int32_t status = receiver ? receiver->lastStatus.load() : 0;
    if (status < 0) {
        char text[kScTextSize];
        std::snprintf(text, sizeof text, "%s", rtp::rtp_error_text(status));
        SetStatus(text);
    } else {
        sc_clear_text(statusText);
    }
    return sc_has_text(statusText);
}

bool SCPavolenInputDevice::Open() {
    if (GetAssignedChannelCount() == 0) return true;
    affinityApplied[0] = affinityApplied[1] = false;
    uint32_t group = 0;
    if (!receiver || !aoip_group_address(addressPlan, subrange, streamNumber, streamText, group)) return false;
    // Leaving first keeps a repeated Open from adding a second group to the session.
    receiver->LeaveAllMulticastGroups();
    // Kept for the receiver's own re-join after long silence.
    receiver->groupAddress.store(group);
    const int32_t status = receiver->JoinMulticastGroup(group);
    receiver->lastStatus.store(status);
    if (status < 0) return false;
    for (int k = 0; k < 2; ++k) channelReady[k] = false;
    return AllocateRings(kRingLength);
}

bool SCPavolenInputDevice::Start() {
    if (GetActiveChannelCount() == 0) return true;
    if (!receiver) return false;
    receiver->StartThread();
    // The status may still be that of the join, or already that of a first poll.
    return receiver->lastStatus.load() >= 0;
}

bool SCPavolenInputDevice::Stop() {
    if (receiver) receiver->StopThread();
    return true;
}

std::string SCPavolenInputDevice::StreamName() const {
    uint32_t group = 0;
    // Stays "?" when the plan gives no address.
    char address[INET_ADDRSTRLEN] = "?";
    if (aoip_group_address(addressPlan, subrange, streamNumber, streamText, group)) {
        in_addr a{};
        a.s_addr = group;
        inet_ntop(AF_INET, &a, address, sizeof address);
    }
    char text[96];
    if (addressPlan == 1)
        std::snprintf(text, sizeof text, "Pavolen stream %d (%s:%u)", streamNumber, address, Aes67::kRtpPort);
    else
        std::snprintf(text, sizeof text, "AES67 stream %s:%u", address, Aes67::kRtpPort);
    return text;
}

bool SCPavolenInputDevice::Receiving() const { return receiver && receiver->receiving.load(std::memory_order_relaxed); }

bool SCPavolenInputDevice::GetBufferSeconds(int instance, bool forWrite, int route, float& ringSeconds,
                                            float& availableSeconds) {
    const bool ok = SCInputDevice::GetBufferSeconds(instance, forWrite, route, ringSeconds, availableSeconds);
    // Each received sample takes sampleRepeat ring positions, so with a repeat of 2 a figure of
    // 0.5 s becomes 0.25 s.
    ringSeconds /= static_cast<float>(sampleRepeat);
    availableSeconds /= static_cast<float>(sampleRepeat);
    return ok;
}

void SCPavolenInputDevice::DeliverFrames(const float* samples, int frames, int channelCount, bool fromPacketPath) {
    set_callback_thread_realtime(g_realtimeRefused,
                                 "Audio over IP delivery: real-time priority 13 refused, running without it.\n");
    // Tells the two delivering threads apart, as each keeps its own affinity state. Silence for
    // lost packets counts as packet path too, since the poll thread emits it.
    const int path = fromPacketPath ? 1 : 0;
    if (cpuAffinity.Read(affinity_[path])) apply_cpu_affinity(pthread_self(), affinity_[path], affinityApplied[path]);
    const int len = ringLength.load(std::memory_order_acquire);
    if (len <= 0 || frames <= 0) return;
    const int mask = len - 1;  // a power of two
    const int repeat = sampleRepeat;
    // Reading the position and publishing it later needs no lock here, because the receiver's
    // mutex lets one delivery in at a time.
    const int wp = writePosition.Peek();
    const int active = GetActiveChannelCount();
    int served = 0;
    for (int k = 0; k < kScChannels && served < active; ++k) {
        if (!channelReady[k] || channels[k].old_ <= 0) continue;
        // Columns go to the ready channels in ascending order: if 3 and 7 are ready, 3 gets column
        // 0 and 7 gets column 1. A channel without a ring still uses up its column, so the others
        // keep theirs.
        const int column = served++;
        float* ring = rings[k];
        if (!ring || column >= channelCount) continue;
        int p = wp;
        for (int i = 0; i < frames; ++i) {
            const float v = samples[i * channelCount + column] * 32768.0f;
            // 48 frames with a repeat of 2 fill 96 positions, wrapping at the ring's end.
            for (int q = 0; q < repeat; ++q, p = (p + 1) & mask) relaxed_put(ring, static_cast<size_t>(p), v);
        }
    }
    RestartReadersAt(wp);
    // Comes last, when the samples are in the rings, and counts ring positions rather than
    // received frames.
    PublishCapture(wp, frames * repeat, len);
}
