#include "audio_io/devices/device_factory.h"

#include <pa_jack.h>
#include <portaudio.h>

#include <cstdio>

#include "audio_io/aoip/pavolen_input_device.h"
#include "audio_io/devices/jack_device.h"
#include "audio_io/devices/library_messages.h"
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

bool RealDeviceFactory::MatchesAoip(SCDeviceBase* device, const AoipArgs& a) {
    SCPavolenInputDevice* p = device ? device->AsPavolenInputDevice() : nullptr;
    return p && p->MatchesParameters(a.interfaceAddress, a.addressPlan, a.subrange, a.streamNumber, a.streamText,
                                     a.sampleRepeat, a.maxJitter);
}

SCDeviceBase* RealDeviceFactory::CreateAoip(const AoipArgs& a) {
    auto* d = new SCPavolenInputDevice();
    d->OpenAes67Input(a.interfaceAddress, a.addressPlan, a.subrange, a.streamNumber, a.streamText, a.sampleRepeat,
                      a.maxJitter);
    return d;
}

void RealDeviceFactory::InitializeHost() {
    // PortAudio's own JACK host interface would hold a JACK client of its own for as long as
    // PortAudio is initialised. The program never plays through it (JACK has its own device, and
    // ALSA's "jack" PCM goes through the ALSA host interface), and that client breaks a server
    // restart: the JACK client library deletes every client of a lost server when the next client
    // opens, so PortAudio would later close a handle that no longer exists. A client name one
    // character longer than JACK accepts (63) makes that host interface decline at start-up.
    static const char kNoJackHostClient[] = "orlavex-portaudio-jack-host-interface-is-not-used-by-the-program";
    static_assert(sizeof(kNoJackHostClient) == 65);
    PaJack_SetClientName(kNoJackHostClient);
    route_alsa_library_messages();
    PaError e;
    {
        // Listing the sound devices tries every device of the ALSA configuration, most of which
        // are absent on any one machine: what the libraries say about each is summed up in one
        // line, with the first of it.
        LibraryMessageCollector listing;
        {
            PortAudioPrintCatcher prints;
            e = Pa_Initialize();
        }
        if (listing.Count() > 0)
            std::fprintf(stderr, "%s: %d messages while listing the sound devices, the first: %s\n",
                         sound_library_name(listing.FirstLibrary()), listing.Count(), listing.First());
    }
    if (e != paNoError) std::fprintf(stderr, "PortAudio: %s\n", Pa_GetErrorText(e));
    library_messages_flush();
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
