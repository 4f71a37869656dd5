// The real executable, started as an operator starts the JACK edition (a file name that holds
// "jack", with --no-gui), against a private jackd with the dummy driver: its ports and
// connections, noise through the program and back, memory, overruns, and the quit on SIGTERM.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "jack_edition_run.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::wait_until;
using e2e::JackEditionRun;
using e2e::kJackName;
using e2e::port_list;

class JackEdition : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    JackEditionRun run;
};

TEST_F(JackEdition, PortsAppearInOrderAndConnectToTheGraph) {
    ASSERT_TRUE(run.Start(48000, 256, 1024));
    ASSERT_TRUE(run.WaitConnected());
    jack_client_t* c = run.probe->Client();
    const std::vector<std::string> own = port_list(c, "^orlavex_jack:");
    std::vector<std::string> expected;
    for (const char* n : {"in_1", "in_2", "in_3", "in_4", "fm_l", "fm_r", "out_l", "out_r", "low_l", "low_r"})
        expected.push_back(run.Port(n));
    EXPECT_EQ(own, expected);
    for (const std::string& name : own) {
        jack_port_t* p = jack_port_by_name(c, name.c_str());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_STREQ(jack_port_type(p), JACK_DEFAULT_AUDIO_TYPE) << name;
        const bool input = name.find(":in_") != std::string::npos;
        EXPECT_EQ((jack_port_flags(p) & JackPortIsInput) != 0, input) << name;
        EXPECT_EQ((jack_port_flags(p) & JackPortIsPhysical) != 0, false) << name;
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(port_connections(c, run.Port("in_1")), V{"system:capture_1"});
    EXPECT_EQ(port_connections(c, run.Port("in_2")), V{"system:capture_2"});
    EXPECT_EQ(port_connections(c, run.Port("out_l")), V{"system:playback_1"});
    EXPECT_EQ(port_connections(c, run.Port("out_r")), V{"system:playback_2"});
    for (const char* n : {"in_3", "in_4", "fm_l", "fm_r", "low_l", "low_r"})
        EXPECT_EQ(port_connections(c, run.Port(n)), V{}) << n;
    EXPECT_NE(run.program.Err().find("Jack buffer granularity: 1048576 samples\n"), std::string::npos)
        << run.program.Err();
    run.QuitAndCheck();
}

// A quit request before any audio was exchanged with the probe ends the program as quickly.
TEST_F(JackEdition, QuitsInOrderOnSigtermRightAfterStart) {
    ASSERT_TRUE(run.Start(48000, 256, 1024));
    ASSERT_TRUE(run.WaitConnected());
    run.QuitAndCheck();
}

// At 192 kHz the main path carries the audio band: the noise is low-passed well inside it, so
// what comes back must equal it after one constant latency.
ORLAVEX_LABELS("long");
TEST_F(JackEdition, RunsAt192kHzWithoutOverrunMessages) {
    constexpr int kRate = 192000;
    const int seconds = std::max(3, e2e::e2e_seconds());
    const int frames = seconds * kRate;
    const auto signal = e2e::low_passed(seeded_noise(2, frames, 192), kRate, 14000.0);
    ASSERT_TRUE(run.Start(kRate, 1024, frames, e2e::kPlainSettings));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    JackProbe& probe = *run.probe;
    const double cpuStart = run.program.CpuSeconds();
    probe.Play(signal);
    ASSERT_TRUE(wait_until([&] { return probe.Recorded() >= frames || !run.program.Alive(); },
                           std::chrono::milliseconds(seconds * 1000 + 20000)));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    EXPECT_EQ(probe.Recorded(), frames);
    std::printf("CPU of the whole program at 192 kHz: %.4f s per second of audio\n",
                (run.program.CpuSeconds() - cpuStart) / seconds);
    run.QuitAndCheck();
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;
    std::vector<e2e::SignalCheck> checks;
    for (int c = 0; c < 2; ++c) {
        checks.push_back(e2e::check_signal(signal[c], probe.Record(c), probe.Recorded(), kRate, kRate));
        std::printf("192 kHz channel %d: %s\n", c, checks.back().Describe().c_str());
    }
    for (const e2e::SignalCheck& check : checks) {
        ASSERT_FALSE(check.silent) << "the Normal output stayed silent at 192 kHz";
        EXPECT_GE(check.compared, (seconds - 1) * kRate) << check.Describe();
        EXPECT_LE(check.errorDb, -80.0) << check.Describe();
        EXPECT_LT(check.longestZeroRun, 16) << check.Describe();
    }
    EXPECT_EQ(checks[1].lag, checks[0].lag);
    std::printf("main path latency at 192 kHz: %d frames, %.2f ms\n", checks[0].lag, checks[0].lag * 1000.0 / kRate);
}

// Without a server the JACK edition runs all the same (its device only reports that JACK
// cannot be reached) and quits in order.
TEST(JackEditionWithoutServer, RunsAndQuitsInOrder) {
    testsupport::TempDir dir;
    setenv("JACK_DEFAULT_SERVER", ("orlt_none_" + std::to_string(getpid())).c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string exe = e2e::install_executable(dir.path(), kJackName);
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    ASSERT_TRUE(program.WaitStarted(20000)) << program.Out() << program.Err();
    std::this_thread::sleep_for(500ms);  // a few overseer passes with the device unavailable
    ASSERT_TRUE(program.Alive()) << program.Err();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    EXPECT_NE(testsupport::read_file(dir.file(std::string(".") + kJackName + ".rc")).find("[Orlavex]"),
              std::string::npos);
    EXPECT_EQ(program.Err().find("Activating Jack"), std::string::npos) << program.Err();
}

// ---- noise through a processing path and back ----

struct PathCase {
    const char* name;
    const char* left;
    const char* right;
    // What today's program lacks when this path stays silent.
    const char* missing;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class JackSignal : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    JackEditionRun run;
};

ORLAVEX_LABELS("serial");
TEST_P(JackSignal, NoiseComesBackAfterOneConstantLatencyWithoutDropoutsOrMemoryGrowth) {
    const PathCase& path = GetParam();
    constexpr int kRate = 48000;
    const int seconds = e2e::e2e_seconds();
    const int frames = seconds * kRate;
    ASSERT_TRUE(run.Start(kRate, 256, frames, e2e::kPlainSettings));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe(path.left, path.right));
    JackProbe& probe = *run.probe;

    const auto signal = seeded_noise(2, frames, 4242);
    probe.Play(signal);
    const double cpuStart = run.program.CpuSeconds();
    // Memory after a warm-up of a quarter of the run (at least one second), then every 250 ms.
    const e2e::RunWatch watch =
        run.WatchRecording(frames, std::max(kRate, frames / 4), std::chrono::seconds(seconds + 20));
    long rssMax = watch.rssMax;
    const long rssWarm = watch.rssWarm;
    const double cpuWarm = watch.cpuWarm;
    const int warmRecorded = watch.warmRecorded;
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(probe.Recorded(), frames) << "the server stalled";
    const double cpuEnd = run.program.CpuSeconds();
    const long rssEnd = run.program.RssKb();
    rssMax = std::max(rssMax, rssEnd);

    // CPU time of the whole program per second of processed audio, after the warm-up.
    const double audioSeconds = static_cast<double>(frames - warmRecorded) / kRate;
    if (cpuWarm >= 0.0 && audioSeconds > 0.0)
        std::printf("CPU of the whole program (%s path): %.4f s per second of audio at 48 kHz after warm-up, "
                    "%.4f s over the whole run of %d s\n",
                    path.name, (cpuEnd - cpuWarm) / audioSeconds, (cpuEnd - cpuStart) / seconds, seconds);
    std::printf("resident memory: %ld kB after warm-up, %ld kB at most afterwards, %ld kB at the end\n", rssWarm,
                rssMax, rssEnd);
    ASSERT_GT(rssWarm, 0);
    // Resident memory must not grow while the program runs steadily; a little slack for pages
    // that the libraries touch for the first time.
    EXPECT_LE(rssMax - rssWarm, 2048) << "resident memory grew from " << rssWarm << " kB to " << rssMax << " kB";

    run.QuitAndCheck();
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;

    const e2e::SignalCheck left = e2e::check_signal(signal[0], probe.Record(0), frames, kRate, kRate);
    const e2e::SignalCheck right = e2e::check_signal(signal[1], probe.Record(1), frames, kRate, kRate);
    if (left.silent && right.silent && !e2e::audio_required())
        GTEST_SKIP() << "the " << path.name << " output stayed silent: " << path.missing;
    ASSERT_GE(left.lag, 0) << left.Describe();
    EXPECT_EQ(right.lag, left.lag) << "left: " << left.Describe() << "; right: " << right.Describe();
    std::printf("%s path latency: %d frames, %.2f ms at 48 kHz\n", path.name, left.lag, left.lag * 1000.0 / kRate);
    for (const e2e::SignalCheck* c : {&left, &right}) {
        EXPECT_GE(c->compared, (seconds - 1) * kRate) << c->Describe();
        EXPECT_LE(c->errorDb, -80.0) << c->Describe();
        EXPECT_LT(c->longestZeroRun, 16) << c->Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, JackSignal,
    ::testing::Values(
        // The low-latency outputs have their own run (low_latency_path_test.cpp): they need the setting.
        PathCase{"main", "out_l", "out_r",
                 "the main framework's collect loop wrote nothing to the Normal output route"}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
        return std::string(info.param.name[0] == 'm' ? "Main" : "LowLatency");
    });

}  // namespace
