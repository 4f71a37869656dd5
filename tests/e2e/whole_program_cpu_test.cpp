// The whole program's CPU time per second of audio on a settings file that the environment
// names, for bench/whole_program_cpu.sh: ORLAVEX_E2E_CPU_RATE (the server rate) starts the run,
// ORLAVEX_E2E_CPU_SETTINGS names the settings file (none: the factory state),
// ORLAVEX_E2E_CPU_PERIOD the server's period (1024 when unset) and ORLAVEX_E2E_CPU_SAVED a file
// that receives the settings the program saved at its quit. Noise, low-passed
// inside the audio band, is played into both inputs for ORLAVEX_E2E_SECONDS seconds through a
// private dummy-driver server with six playback ports (room for the FM output beside the Normal
// output); the CPU time is taken from the end of the first quarter on, once the chain's levels and
// its tables have settled. The run itself is checked like the other JACK runs: the program keeps
// the server fed to the end and reports no overruns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <atomic>
#include <thread>
#include <unistd.h>

#include "e2e_support.h"
#include "jack_edition_run.h"
#include "params/param_ids.h"
#include "support/test_support.h"

namespace {

// "[Section] key; ..." for every line of a settings text whose key names a switch (it ends in
// "Enabled", "enabled", " On" or " on") and whose value is 1.
std::string switches_on(const std::string& settings) {
    std::string list;
    for (const auto& [section, line] : e2e::settings_lines(settings)) {
        const size_t eq = line.find('=');
        if (line.substr(eq + 1) != "1") continue;
        const std::string key = line.substr(0, eq);
        auto ends = [&](const char* tail) {
            const size_t n = std::char_traits<char>::length(tail);
            return key.size() >= n && key.compare(key.size() - n, n, tail) == 0;
        };
        if (ends("Enabled") || ends("enabled") || ends(" On") || ends(" on"))
            list += (list.empty() ? "" : "; ") + ("[" + section + "] ") + key;
    }
    return list.empty() ? "none" : list;
}

// The run's CPU seconds per second of audio over each third after the first quarter: no client,
// a JSON client asking for the RF spectrum display every 200 ms, no client again (printed); the
// watch of the whole time after the first quarter is answered.
e2e::RunWatch WatchWithRfReader(e2e::JackEditionRun& run, int rate, int frames, int port, std::chrono::seconds limit) {
    using Clock = std::chrono::steady_clock;
    e2e::RunWatch w;
    const int warm = frames / 4, third = (frames - warm) / 3;
    const int bounds[4] = {warm, warm + third, warm + 2 * third, frames};
    double cpu[4] = {-1.0, -1.0, -1.0, -1.0};
    int at[4] = {0, 0, 0, 0};
    const std::string ask = "{\"" + std::to_string(OUTPUT_FM_RF) + "\":{}}";
    std::atomic<bool> reading{false}, stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            if (reading.load()) e2e::ask_json(port, ask);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the client's pace
        }
    });
    const auto deadline = Clock::now() + limit;
    int next = 0;
    while (next < 4 && Clock::now() < deadline && run.program.Alive()) {
        const int recorded = run.probe->Recorded();
        if (recorded >= bounds[next]) {
            cpu[next] = run.program.CpuSeconds();
            at[next] = recorded;
            if (next == 1) reading.store(true);
            if (next == 2) reading.store(false);
            ++next;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop.store(true);
    reader.join();
    if (next < 4) return w;
    const char* names[3] = {"no display reads the RF spectrum", "a JSON client reads it", "the client stopped"};
    for (int k = 0; k < 3; ++k)
        std::printf("CPU of the whole program while %s: %.4f s per second of audio\n", names[k],
                    (cpu[k + 1] - cpu[k]) / (double(at[k + 1] - at[k]) / double(rate)));
    w.cpuWarm = cpu[0];
    w.warmRecorded = at[0];
    return w;
}

TEST(WholeProgramCpu, NamedSettingsFileAtTheNamedRate) {
    const char* rateText = std::getenv("ORLAVEX_E2E_CPU_RATE");
    if (!rateText || !*rateText) GTEST_SKIP() << "ORLAVEX_E2E_CPU_RATE is not set (bench/whole_program_cpu.sh sets it)";
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    const int rate = std::atoi(rateText);
    ASSERT_GE(rate, 8000) << rateText;
    const char* path = std::getenv("ORLAVEX_E2E_CPU_SETTINGS");
    std::string settings;
    if (path && *path) {
        settings = testsupport::read_file(path);
        ASSERT_FALSE(settings.empty()) << "cannot read the settings file " << path;
    }
    const int seconds = std::max(4, e2e::e2e_seconds());
    const int frames = seconds * rate;
    const auto signal = e2e::low_passed(seeded_noise(2, frames, 4242), rate, 14000.0);
    const char* periodText = std::getenv("ORLAVEX_E2E_CPU_PERIOD");
    const int period = periodText && *periodText ? std::atoi(periodText) : 1024;
    ASSERT_GE(period, 16) << periodText;
    // ORLAVEX_E2E_CPU_READ_RF=1: the web interface on, and the time after the warm-up in three
    // thirds: no client, a JSON client reading the RF spectrum display five times a second, no
    // client again (the RF analysis runs only while a display reads it).
    const char* readRfText = std::getenv("ORLAVEX_E2E_CPU_READ_RF");
    const bool readRf = readRfText && std::string(readRfText) == "1";
    uint16_t webPort = 0;
    if (readRf) {
        const int held = testsupport::listen_on_free_port(webPort);
        ASSERT_GE(held, 0);
        ::close(held);
        settings += "\n[Orlavex Configuration]\nEnable web interface=1\nPort=" + std::to_string(webPort) + "\n";
    }
    e2e::JackEditionRun run;
    ASSERT_TRUE(run.Start(rate, period, frames, settings, 6));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    run.probe->Play(signal);
    const e2e::RunWatch watch = readRf ? WatchWithRfReader(run, rate, frames, webPort, std::chrono::seconds(seconds + 30))
                                       : run.WatchRecording(frames, frames / 4, std::chrono::seconds(seconds + 30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
    ASSERT_GE(watch.cpuWarm, 0.0);
    ASSERT_GT(frames, watch.warmRecorded);
    const double perSecond =
        (run.program.CpuSeconds() - watch.cpuWarm) / (double(frames - watch.warmRecorded) / double(rate));
    const std::string out = run.program.Out();
    run.QuitAndCheck();
    std::printf("CPU of the whole program (%s) at %d Hz: %.4f s per second of audio after warm-up; FM output %s\n",
                path && *path ? path : "factory state", rate, perSecond,
                out.find("\nFM output: Jack\n") != std::string::npos ? "on" : "off");
    const std::string saved = testsupport::read_file(run.dir.file("." + run.name + ".rc"));
    if (const char* keep = std::getenv("ORLAVEX_E2E_CPU_SAVED"); keep && *keep) testsupport::write_file(keep, saved);
    // What the program really ran: the switches on in the settings it saved at the quit (a block
    // the file names but the program left off shows here as missing), and whether it measured
    // transform plans during the run (which its CPU time then includes).
    std::printf("switches on in the saved settings: %s\n", switches_on(saved).c_str());
    std::printf("transform plans measured during the run: %s\n",
                out.find("Transforms: measuring") != std::string::npos ? "yes" : "no");
    const std::string both = out + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;
}

}  // namespace
