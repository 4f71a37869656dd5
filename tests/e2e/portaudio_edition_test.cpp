// The real executable under its own name (the PortAudio edition) with an ALSA configuration in
// its HOME whose "jack" PCM goes through ALSA's JACK plugin to the private jackd of the test.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// ALSA's JACK plugin connects to the server named by JACK_DEFAULT_SERVER, which the test's
// JackServer sets and the program inherits.
constexpr char kAsoundrc[] =
    "pcm.jack {\n"
    "    type jack\n"
    "    playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
    "    capture_ports { 0 system:capture_1 1 system:capture_2 }\n"
    "}\n";

int client_count(jack_client_t* c) {
    int n = 0;
    std::vector<std::string> seen;
    if (const char** ports = jack_get_ports(c, nullptr, nullptr, 0)) {
        for (int i = 0; ports[i]; ++i) {
            const std::string client = std::string(ports[i]).substr(0, std::string(ports[i]).find(':'));
            bool known = false;
            for (const auto& s : seen) known = known || s == client;
            if (!known) {
                seen.push_back(client);
                ++n;
            }
        }
        jack_free(ports);
    }
    return n;
}

int pa_silence(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
               void*) {
    if (out) std::memset(out, 0, frames * 2 * sizeof(float));
    return paContinue;
}

TEST(PortAudioEdition, RunsWithTheAlsaJackPcmAndQuitsInOrder) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    testsupport::TempDir dir;
    testsupport::write_file(dir.file(".asoundrc"), kAsoundrc);
    JackServer server(256, 48000);
    ASSERT_TRUE(server.Running());
    jack_client_t* watcher = jack_client_open("watcher", JackNoStartServer, nullptr);
    ASSERT_NE(watcher, nullptr);
    const int clientsBefore = client_count(watcher);

    // The harness itself: PortAudio, reading the same ALSA configuration, lists the "jack" PCM
    // and an open stream on it appears on the private server as a client.
    setenv("HOME", dir.path().c_str(), 1);
    ASSERT_EQ(Pa_Initialize(), paNoError);
    int device = -1;
    for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info && std::strcmp(info->name, "jack") == 0) device = i;
    }
    ASSERT_GE(device, 0) << "PortAudio does not list the ALSA jack PCM";
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    out.suggestedLatency = Pa_GetDeviceInfo(device)->defaultHighOutputLatency;
    PaStream* stream = nullptr;
    ASSERT_EQ(Pa_OpenStream(&stream, nullptr, &out, 48000, 256, paNoFlag, pa_silence, nullptr), paNoError);
    ASSERT_EQ(Pa_StartStream(stream), paNoError);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (client_count(watcher) == clientsBefore && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(client_count(watcher), clientsBefore) << "the PCM did not reach the private server";
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    Pa_Terminate();

    // The program under its own name: PortAudio devices, no JACK client of its own.
    const std::string exe = e2e::install_executable(dir.path(), "orlavex");
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    // The program is up once its settings are loaded and its start-up lines are out.
    ASSERT_TRUE([&] {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until && program.Alive()) {
            if (program.Out().find("Disabling GUI because of --no-gui option") != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }()) << program.Out() << program.Err();
    std::this_thread::sleep_for(500ms);  // a few overseer passes
    ASSERT_TRUE(program.Alive()) << program.Err();
    EXPECT_EQ(jack_port_by_name(watcher, "orlavex:in_1"), nullptr) << "the PortAudio edition opened a JACK client";
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(2000), 0) << program.Err();
    EXPECT_NE(testsupport::read_file(dir.file(".orlavex.rc")).find("[Orlavex]"), std::string::npos);
    EXPECT_TRUE(wait_for_jack_server(2000)) << "jackd no longer accepts clients";
    jack_client_close(watcher);

    GTEST_SKIP() << "no setting selects a PortAudio device for the Input or the Normal output: the device items "
                    "NOSAVEPARAM_INPUT1_Device (setting ScInDevi) and NOSAVEPARAM_NORMALOUTPUT_Device (setting "
                    "ScNoDevi) and the device lists whose option names they store are not built, so the "
                    "application's I/O record keeps its start values; the noise round trip through the jack PCM "
                    "waits for them";
}

}  // namespace
