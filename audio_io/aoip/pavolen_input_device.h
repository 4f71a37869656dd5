#pragma once
// The audio-over-IP input (device kind 3): a two-channel input fed by an AES67 stream from an
// IPv4 multicast group on RTP port 5004. Its timed receiver hands it frames on the receiver's
// threads; it writes them into its rings and wakes the device manager's processing thread, as a
// sound card's capture callback does.
#include <cstdint>
#include <string>

#include "audio_io/devices/sc_device.h"

namespace Aes67 {
class TimedAes67Receiver;
}

// The multicast group (network byte order) of a stream under one of the address plans: 0
// generic 239.<subrange>.<hi>.<lo>, 1 Pavolen 239.192.<hi>.<lo>, 2 Dante 239.69.<X>.<Y> from the
// text "X.Y", 3 Ravenna 239.1.<hi>.<lo>, where hi and lo are the bytes of the stream number
// modulo 65536. False for any other plan.
bool aoip_group_address(int addressPlan, int subrange, int streamNumber, const char* streamText, uint32_t& group);

class SCPavolenInputDevice : public SCInputDevice {
public:
    static constexpr int kRingLength = 65536;

    SCPavolenInputDevice();
    ~SCPavolenInputDevice() override;

    bool GetBufferSeconds(int instance, bool forWrite, int route, float& ringSeconds, float& availableSeconds) override;
    const char* GetName() override { return "Pavolen"; }
    bool HasError() override;
    SCPavolenInputDevice* AsPavolenInputDevice() override { return this; }
    void UpdateDeviceId() override { deviceId = 0x67676767; }
    bool Start() override;
    bool Open() override;
    bool Stop() override;

    // Set-up, once, right after construction. interfaceAddress in network byte order (0: the
    // system's choice); streamText keeps 7 characters; a sample repeat below 1 counts as 1.
    void OpenAes67Input(uint32_t interfaceAddress, int addressPlan, int subrange, int streamNumber,
                        const char* streamText, int sampleRepeat, float maxJitter);
    bool MatchesParameters(uint32_t interfaceAddress, int addressPlan, int subrange, int streamNumber,
                           const char* streamText, int sampleRepeat, float maxJitter) const;
    // The receiver's delivery (poll thread with fromPacketPath, else the timed thread).
    void DeliverFrames(const float* samples, int frames, int channelCount, bool fromPacketPath);

    // Whether the receiver hears its stream (false without a receiver).
    bool Receiving() const;
    // The stream as the route line names it: "AES67 stream <group>:5004" ("Pavolen stream <n>
    // (<group>:5004)" in that plan).
    std::string StreamName() const;
    Aes67::TimedAes67Receiver* Receiver() { return receiver; }

    uint32_t interfaceAddress = 0;
    int32_t addressPlan = 0;
    int32_t subrange = 0;
    int32_t streamNumber = 0;
    char streamText[8] = {};
    int32_t sampleRepeat = 1;
    float maxJitter = 0.0f;

protected:
    // Makes the receiver for the interface (tests make one without sockets).
    virtual Aes67::TimedAes67Receiver* CreateReceiver(uint32_t interfaceAddress);

private:
    Aes67::TimedAes67Receiver* receiver = nullptr;
    // Per delivering thread (1 the poll thread, 0 the timed thread): a restricting CPU mask was
    // applied to it.
    bool affinityApplied[2] = {false, false};
    CpuAffinitySetting affinity_[2];
};
