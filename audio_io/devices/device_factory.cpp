#include "audio_io/devices/device_factory.h"

#include <portaudio.h>

#include <cstdio>

#include "audio_io/devices/jack_device.h"
#include "audio_io/devices/portaudio_device.h"

SCDeviceBase* RealDeviceFactory::CreateJackDevice() { return new SCJackDevice(); }

void RealDeviceFactory::ConnectJack(SCDeviceBase* jack, const char* clientName) {
    SCJackDevice* j = jack ? jack->AsJackDevice() : nullptr;
    if (!j) {
        ScDeviceFactory::ConnectJack(jack, clientName);
        return;
    }
    j->SetClientName(clientName);
    j->Reset();
}

bool RealDeviceFactory::MatchesPortAudio(SCDeviceBase* device, const PortAudioArgs& a) {
    SCPortAudioDevice* pa = device ? device->AsPortAudioDevice() : nullptr;
    return pa && pa->MatchesParameters(a.paDeviceIndex, a.reservedA, a.reservedB, a.latencyMode, a.framesPerBuffer,
                                       static_cast<float>(a.latencyFactor));
}

SCDeviceBase* RealDeviceFactory::CreatePortAudio(const PortAudioArgs& a) {
    auto* d = new SCPortAudioDevice();
    d->Configure(a.paDeviceIndex, a.reservedA, a.reservedB, a.latencyMode, a.framesPerBuffer,
                 static_cast<float>(a.latencyFactor));
    return d;
}

void RealDeviceFactory::InitializeHost() {
    const PaError e = Pa_Initialize();
    if (e != paNoError) std::fprintf(stderr, "PortAudio: %s\n", Pa_GetErrorText(e));
}

void RealDeviceFactory::TerminateHost() { Pa_Terminate(); }

void RealDeviceFactory::ResolveName() {
    if (!paths_.resolved) resolve_program_paths(paths_, 0);
}

const char* RealDeviceFactory::ProgramName() {
    ResolveName();
    return paths_.base_name ? paths_.base_name : kDefaultBaseName;
}

bool RealDeviceFactory::OwnProgramName() {
    ResolveName();
    return paths_.own_name;
}

RealDeviceFactory& real_device_factory() {
    static RealDeviceFactory factory;
    return factory;
}
