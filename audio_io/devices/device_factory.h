#pragma once
// The factory of the real sound devices: the JACK client, PortAudio sound cards, the
// audio-over-IP inputs, and the host audio library's set-up on the overseer thread.
#include "platform/program_paths.h"
#include "audio_io/routes/sound_card_manager.h"

class RealDeviceFactory : public ScDeviceFactory {
public:
    SCDeviceBase* CreateJackDevice() override;
    void ConnectJack(SCDeviceBase* jack, const char* clientName) override;
    bool MatchesPortAudio(SCDeviceBase* device, const PortAudioArgs& args) override;
    SCDeviceBase* CreatePortAudio(const PortAudioArgs& args) override;
    bool MatchesAoip(SCDeviceBase* device, const AoipArgs& args) override;
    SCDeviceBase* CreateAoip(const AoipArgs& args) override;
    void InitializeHost() override;
    void TerminateHost() override;
    // The base name of the running executable (its own file name unless that is one of the
    // shipped names), so that an executable named for JACK opens the JACK client.
    const char* ProgramName() override;
    bool OwnProgramName() override;

private:
    void ResolveName();
    ProgramPaths paths_{};
};

// The factory the device manager uses unless another one is installed.
RealDeviceFactory& real_device_factory();
