#pragma once
// The factory of the real sound devices: the JACK client, PortAudio sound cards, and the host
// audio library's set-up on the overseer thread.
#include "audio_io/routes/sound_card_manager.h"

class RealDeviceFactory : public ScDeviceFactory {
public:
    SCDeviceBase* CreateJackDevice() override;
    void ConnectJack(SCDeviceBase* jack, const char* clientName) override;
    bool MatchesPortAudio(SCDeviceBase* device, const PortAudioArgs& args) override;
    SCDeviceBase* CreatePortAudio(const PortAudioArgs& args) override;
    void InitializeHost() override;
    void TerminateHost() override;
};

// The factory the device manager uses unless another one is installed.
RealDeviceFactory& real_device_factory();
