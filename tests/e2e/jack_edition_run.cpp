/*
 * Drives the real program against a private JACK server and checks what comes out. A run goes in a
 * fixed order: Start brings up server, settings file, program and probe client, WaitConnected
 * waits for the program's own routing, ConnectProbe adds the probe's links, and QuitAndCheck ends
 * the program while server and probe still live. The waits also end when the program dies, so a
 * crash is reported at once with its captured output instead of after a full timeout.
 * play_through_normal_output strings these steps together and hands the running server on to the
 * next call at the same rate.
 */
#include "jack_edition_run.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::wait_until;

std::vector<std::string> port_list(jack_client_t* c, const char* pattern, unsigned long flags) {
    std::vector<std::string> names;
    // A null result means that no port matched and gives an empty list. The names are copied into
    // strings, so the JACK array can be freed before returning.
    if (const char** ports = jack_get_ports(c, pattern, nullptr, flags)) {
        for (int i = 0; ports[i]; ++i) names.emplace_back(ports[i]);
        jack_free(ports);
    }
    return names;
}

::testing::AssertionResult link_when_connected(JackProbe& probe, OrlavexProcess& program, const std::string& own,
                                               const std::string& to,
                                               const std::vector<std::pair<std::string, std::string>>& links) {
    // The wait also succeeds when the program has died, so Alive is asked again afterwards to tell
    // a made connection from an exit.
    if (!wait_until([&] { return !program.Alive() || port_connections(probe.Client(), own) == std::vector<std::string>{to}; },
                    20000ms) ||
        !program.Alive())
        return ::testing::AssertionFailure() << own << " did not connect to " << to << "; alive " << program.Alive()
                                             << "\nstderr:\n" << program.Err();
    for (const auto& [from, dest] : links)
        if (!probe.Connect(from, dest)) return ::testing::AssertionFailure() << "cannot connect " << from << " to " << dest;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult JackEditionRun::Start(int rate, int period, int recordFrames,
                                                 const std::string& settingsFile, int playbackPorts,
                                                 int probeChannels) {
    // A second start on a server that still runs (a second run of the program) keeps it.
    if (!server || !server->Running()) server = std::make_unique<JackServer>(period, rate, playbackPorts);
    if (!server->Running()) return ::testing::AssertionFailure() << "jackd did not start";
    // Written before the program starts, since it is the program's settings file at its start.
    // With an empty settingsFile nothing is touched, so a second run in the same directory finds
    // the file the first one left.
    if (!settingsFile.empty()) testsupport::write_file(dir.file("." + name + ".rc"), settingsFile);
    exe = install_executable(dir.path(), name);
    if (exe.empty()) return ::testing::AssertionFailure() << "cannot place the executable in " << dir.path();
    if (!program.Start(exe, dir.path(), {"--no-gui"})) return ::testing::AssertionFailure() << "fork failed";
    probe = std::make_unique<JackProbe>(probeName.c_str(), probeChannels, recordFrames);
    if (!probe->Ok()) return ::testing::AssertionFailure() << "the probe client did not open";
    return ::testing::AssertionSuccess();
}

// Looks at the second input and the right output only, and wants exactly one connection on each.
// Once ConnectProbe has linked in_2 to the probe as well, this is false, so wait for the
// connection before connecting the probe.
bool JackEditionRun::Connected() {
    return port_connections(probe->Client(), Port("in_2")) == std::vector<std::string>{"system:capture_2"} &&
           port_connections(probe->Client(), Port("out_r")) == std::vector<std::string>{"system:playback_2"};
}

::testing::AssertionResult JackEditionRun::WaitConnected() {
    if (!wait_until([&] { return Connected() || !program.Alive(); }, 20000ms) || !program.Alive())
        return ::testing::AssertionFailure() << "the program's ports did not connect; alive " << program.Alive()
                                             << "\nstdout:\n" << program.Out() << "\nstderr:\n" << program.Err();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult JackEditionRun::ConnectProbe(const char* left, const char* right) {
    const std::pair<std::string, std::string> links[] = {{probeName + ":src_1", Port("in_1")},
                                                         {probeName + ":src_2", Port("in_2")},
                                                         {Port(left), probeName + ":rec_1"},
                                                         {Port(right), probeName + ":rec_2"}};
    for (const auto& [from, to] : links)
        if (!probe->Connect(from, to)) return ::testing::AssertionFailure() << "cannot connect " << from << " to " << to;
    return ::testing::AssertionSuccess();
}

RunWatch JackEditionRun::WatchRecording(int frames, int warmupFrames, std::chrono::seconds limit) {
    RunWatch w;
    const auto deadline = Clock::now() + limit;
    while (probe->Recorded() < frames && Clock::now() < deadline && program.Alive()) {
        std::this_thread::sleep_for(250ms);
        const long rss = program.RssKb();
        // A negative rssWarm marks the warm-up as not yet taken. The first poll at or past
        // warmupFrames takes it, which can be late by about one poll: at 48000 Hz, 250 ms is 12000
        // frames. Hence the real count goes into warmRecorded, for callers that work out CPU time
        // per second of audio.
        if (w.rssWarm < 0 && probe->Recorded() >= warmupFrames) {
            w.rssWarm = rss;
            w.cpuWarm = program.CpuSeconds();
            w.warmRecorded = probe->Recorded();
        } else if (w.rssWarm >= 0) {
            // Stays at -1 when the recording ends on the pass that took the warm-up, so a caller
            // should add a last reading of its own.
            w.rssMax = std::max(w.rssMax, rss);
        }
    }
    return w;
}

void JackEditionRun::QuitAndCheck() {
    ASSERT_TRUE(program.Alive()) << program.Err();
    // The file the quit writes, not one left from the start.
    const std::string settingsPath = dir.file("." + name + ".rc");
    std::remove(settingsPath.c_str());
    ASSERT_TRUE(program.Signal(SIGTERM));
    const auto t0 = Clock::now();
    const int code = program.WaitExit(e2e::kQuitMs);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_EQ(code, 0) << "after " << ms << " ms\nstdout:\n" << program.Out() << "\nstderr:\n" << program.Err();
    std::printf("quit on SIGTERM took %lld ms\n", static_cast<long long>(ms));
    const std::string settings = testsupport::read_file(settingsPath);
    EXPECT_NE(settings.find("[Orlavex]"), std::string::npos) << "settings file: '" << settings << "'";
    // Signal 0 delivers nothing; it only asks whether the process still exists.
    EXPECT_TRUE(server->Running() && kill(server->Pid(), 0) == 0) << "jackd is gone";
    EXPECT_TRUE(wait_for_jack_server(2000)) << "jackd no longer accepts clients";
    // The caret and the colon limit the match to this client's ports, so the probe's ports do not
    // count.
    EXPECT_TRUE(wait_until([&] { return port_list(probe->Client(), ("^" + name + ":").c_str()).empty(); }, 2000ms))
        << "the program's ports stay registered";
    EXPECT_EQ(port_connections(probe->Client(), "system:capture_1"), std::vector<std::string>{});
}

std::vector<float> play_through_normal_output(int rate, const std::string& settingsFile,
                                              const std::vector<std::vector<float>>& programme, int frames,
                                              const std::string& name, const std::string& probeName) {
    using namespace std::chrono_literals;
    // One server for all the runs of a test process at one rate: the process's JACK client library
    // does not reach a second server started after its first one went away (the start of the
    // second test run then fails), so a test's runs with and without a file share the server.
    static std::unique_ptr<JackServer> kept;
    static int keptRate = 0;
    JackEditionRun run;
    run.name = name;
    run.probeName = probeName;
    if (kept && keptRate == rate && kept->Running()) run.server = std::move(kept);
    // Destroys a server of another rate, or one that stopped, before Start makes a new one. After
    // the move above kept is already empty and this does nothing.
    kept.reset();
    const ::testing::AssertionResult started = run.Start(rate, 256, frames, settingsFile);
    keptRate = rate;
    if (!started) {
        ADD_FAILURE() << started.message();
        return {};
    }
    ::testing::AssertionResult step = run.WaitConnected();
    if (step) step = run.ConnectProbe();
    if (!step) {
        ADD_FAILURE() << step.message() << "\n" << run.program.Err();
        return {};
    }
    JackProbe& probe = *run.probe;
    probe.Play(programme);
    // Playing time in whole seconds plus 20 s of slack: 480000 frames at 48000 Hz give 10 + 20 =
    // 30 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(frames / rate + 20);
    while (probe.Recorded() < frames && std::chrono::steady_clock::now() < deadline && run.program.Alive())
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(run.program.Alive()) << run.program.Err();
    EXPECT_EQ(probe.Recorded(), frames) << "the server stalled";
    run.QuitAndCheck();
    std::vector<float> heard = probe.Record(0);
    // Taken out of run before run is destroyed, so the server outlives this call while the probe
    // closes with run. The early returns above skip this, and the next call then starts a fresh
    // server.
    kept = std::move(run.server);
    return heard;
}

std::string decode_mpx_stereo(const std::vector<float>& mpx, int rate, int toneHz, const std::string& rawPath) {
    // The decoder counts in 16-bit full scale.
    std::vector<float> scaled(mpx.size());
    // The samples stay floats, so nothing is rounded or clipped: 0.5 becomes 16383.5.
    for (size_t i = 0; i < mpx.size(); ++i) scaled[i] = mpx[i] * 32767.0f;
    FILE* f = std::fopen(rawPath.c_str(), "wb");
    if (!f) return "";
    const bool written = std::fwrite(scaled.data(), sizeof(float), scaled.size(), f) == scaled.size();
    // fclose comes first in the test so that the file is closed even after a short write. Its own
    // failure counts too, because buffered data may reach the disk only then.
    if (std::fclose(f) != 0 || !written) return "";
    return testsupport::command_output("/usr/bin/python3 " + testsupport::source_file("tests/engine/multiplex/mpx_stereo_decode.py") +
                                       " " + rawPath + " " + std::to_string(rate) + " " + std::to_string(toneHz));
}

}  // namespace e2e
