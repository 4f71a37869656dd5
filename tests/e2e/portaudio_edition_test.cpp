// The real executable under its own name (the PortAudio edition) with an ALSA configuration in
// its HOME whose "jack" PCM goes through ALSA's JACK plugin to the private jackd of the test; with
// a settings file that chooses that PCM, the probe's noise goes through the program and back.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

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
    // Each step takes a few seconds at most; the time-outs below are under this limit. A step
    // past it (a PortAudio or ALSA call of the harness that never returns) ends the run naming it.
    testsupport::StepWatch watch(60000ms);
    testsupport::TempDir dir;
    testsupport::write_file(dir.file(".asoundrc"), kAsoundrc);
    watch.Step("the private server's start");
    JackServer server(256, 48000);
    ASSERT_TRUE(server.Running());
    jack_client_t* watcher = jack_client_open("watcher", JackNoStartServer, nullptr);
    ASSERT_NE(watcher, nullptr);
    const int clientsBefore = client_count(watcher);

    // The harness itself: PortAudio, reading the same ALSA configuration, lists the "jack" PCM
    // and an open stream on it appears on the private server as a client.
    setenv("HOME", dir.path().c_str(), 1);
    watch.Step("Pa_Initialize");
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
    watch.Step("Pa_OpenStream and Pa_StartStream on the jack PCM");
    ASSERT_EQ(Pa_OpenStream(&stream, nullptr, &out, 48000, 256, paNoFlag, pa_silence, nullptr), paNoError);
    ASSERT_EQ(Pa_StartStream(stream), paNoError);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (client_count(watcher) == clientsBefore && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(client_count(watcher), clientsBefore) << "the PCM did not reach the private server";
    watch.Step("Pa_StopStream, Pa_CloseStream and Pa_Terminate");
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    Pa_Terminate();

    // The program under its own name: PortAudio devices, no JACK client of its own.
    watch.Step("the program's start, run and quit");
    const std::string exe = e2e::install_executable(dir.path(), "orlavex");
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    ASSERT_TRUE(program.WaitStarted(20000)) << program.Out() << program.Err();
    std::this_thread::sleep_for(500ms);  // a few overseer passes
    ASSERT_TRUE(program.Alive()) << program.Err();
    EXPECT_EQ(jack_port_by_name(watcher, "orlavex:in_1"), nullptr) << "the PortAudio edition opened a JACK client";
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    EXPECT_NE(testsupport::read_file(dir.file(".orlavex.rc")).find("[Orlavex]"), std::string::npos);
    EXPECT_TRUE(wait_for_jack_server(2000)) << "jackd no longer accepts clients";
    watch.Step("the watcher's close and the server's end");
    jack_client_close(watcher);
}

// The settings file chooses the ALSA "jack" PCM for the Input and the Normal output; that PCM
// takes its capture from the probe's sources and plays into the probe's recorders, so the
// probe's noise goes through PortAudio, the program and back.
constexpr char kProbeAsoundrc[] =
    "pcm.jack {\n"
    "    type jack\n"
    "    playback_ports { 0 probe:rec_1 1 probe:rec_2 }\n"
    "    capture_ports { 0 probe:src_1 1 probe:src_2 }\n"
    "}\n";

// The devices on the plain I/O path, which passes the noise unchanged.
const std::string kDeviceSettings = e2e::plain_settings(
    "[Soundcard - Input]\nDevice ID=jack (ALSA)\n[Soundcard - Normal output]\nDevice ID=jack (ALSA)\n");

// Ports of other clients connected to a port of the probe.
std::vector<std::string> peers(jack_client_t* c, const char* port) {
    std::vector<std::string> out;
    jack_port_t* p = jack_port_by_name(c, port);
    if (const char** list = p ? jack_port_get_all_connections(c, p) : nullptr) {
        for (int i = 0; list[i]; ++i) out.emplace_back(list[i]);
        jack_free(list);
    }
    return out;
}

ORLAVEX_LABELS("serial");
TEST(PortAudioEdition, NoiseComesBackThroughTheChosenDeviceAfterOneConstantLatency) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    constexpr int kRate = 48000;
    const int seconds = e2e::e2e_seconds();
    const int frames = seconds * kRate;
    testsupport::TempDir dir;
    testsupport::write_file(dir.file(".asoundrc"), kProbeAsoundrc);
    testsupport::write_file(dir.file(".orlavex.rc"), kDeviceSettings);
    JackServer server(256, kRate);
    ASSERT_TRUE(server.Running());
    JackProbe probe("probe", 2, frames);
    ASSERT_TRUE(probe.Ok());

    const std::string exe = e2e::install_executable(dir.path(), "orlavex");
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    // The chosen device's streams are open once both directions reach the probe.
    const auto connected = [&] {
        return !peers(probe.Client(), "probe:src_1").empty() && !peers(probe.Client(), "probe:src_2").empty() &&
               !peers(probe.Client(), "probe:rec_1").empty() && !peers(probe.Client(), "probe:rec_2").empty();
    };
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && program.Alive() && !connected())
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(program.Alive()) << program.Out() << program.Err();
    ASSERT_TRUE(connected()) << "the program did not open the jack PCM for input and output\n"
                             << program.Out() << program.Err();
    // Let the streams settle (the enumeration opens the PCM briefly too), then check the
    // connections are still the program's.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(connected()) << program.Err();
    EXPECT_EQ(jack_port_by_name(probe.Client(), "orlavex:in_1"), nullptr) << "a JACK client of its own";

    const auto signal = seeded_noise(2, frames, 1919);
    probe.Play(signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 20);
    while (probe.Recorded() < frames && std::chrono::steady_clock::now() < deadline && program.Alive())
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(program.Alive()) << program.Err();
    ASSERT_EQ(probe.Recorded(), frames) << "the server stalled";

    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    // The quit writes the settings file and keeps the operator's device choice in it.
    const std::string settings = testsupport::read_file(dir.file(".orlavex.rc"));
    EXPECT_NE(settings.find("[Orlavex]"), std::string::npos) << settings;
    // Each device is its page's "Device ID" line, in the page's own section.
    for (const char* section : {"[Soundcard - Input]", "[Soundcard - Normal output]"})
        EXPECT_TRUE(testsupport::section_holds(settings, section, "Device ID=jack (ALSA)")) << section << settings;
    EXPECT_TRUE(wait_for_jack_server(2000)) << "jackd no longer accepts clients";

    const e2e::SignalCheck left = e2e::check_signal(signal[0], probe.Record(0), frames, kRate, kRate);
    const e2e::SignalCheck right = e2e::check_signal(signal[1], probe.Record(1), frames, kRate, kRate);
    ASSERT_FALSE(left.silent) << "nothing came back through the jack PCM\n" << program.Err();
    ASSERT_GE(left.lag, 0) << left.Describe();
    EXPECT_EQ(right.lag, left.lag) << "left: " << left.Describe() << "; right: " << right.Describe();
    std::printf("PortAudio path latency (ALSA jack PCM, period 256): %d frames, %.2f ms at 48 kHz; error %.1f dB\n",
                left.lag, left.lag * 1000.0 / kRate, left.errorDb);
    for (const e2e::SignalCheck* c : {&left, &right}) {
        EXPECT_GE(c->compared, (seconds - 2) * kRate) << c->Describe();
        EXPECT_LE(c->errorDb, -80.0) << c->Describe();
        EXPECT_LT(c->longestZeroRun, 16) << c->Describe();
        EXPECT_TRUE(c->lagChanges.empty()) << c->Describe();
    }
}

}  // namespace
