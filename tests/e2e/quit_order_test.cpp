// The quit of the JACK edition with its low-latency output on, by SIGTERM or by SIGHUP (the
// terminal closed): a server that runs on its driver's clock logs no late client while the
// program quits, another client playing through the server meanwhile hears itself without a gap,
// and the settings are saved. Three runs on one server.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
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
using testsupport::wait_until;

using e2e::kJackName;
constexpr int kRate = 48000;
constexpr int kPeriod = 256;

std::string port(const char* short_name) { return std::string(kJackName) + ":" + short_name; }

// The lines of the server's log that tell of a client late for its cycle. (The dummy driver's
// own timer lines, "JackTimedDriver::Process XRun", tell of the machine's load, not a client.)
std::string late_client_lines(const std::string& log) {
    static const std::regex late("was not finished|not triggered|client.*xrun|xrun.*client|timed out",
                                 std::regex::icase);
    std::istringstream in(log);
    std::string line, found;
    while (std::getline(in, line))
        if (std::regex_search(line, late)) found += line + "\n";
    return found;
}

class QuitWithLowLatencyOutput : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
};

// Alone (`serial`): the server runs on the driver's clock and logs every client late for its
// cycle, and beside fourteen other real-time runs the test's own probe was.
ORLAVEX_LABELS("long serial");
TEST_P(QuitWithLowLatencyOutput, OtherClientsPlayOnAndTheSettingsAreSaved) {
    const int signal = GetParam();
    constexpr int kFrames = 3 * kRate;
    testsupport::TempDir logDir;
    const std::string logPath = logDir.file("jackd.log");
    // Four playback ports: the low-latency output plays to the third and fourth.
    JackServer server(kPeriod, kRate, 4, std::string(), logPath, false);
    ASSERT_TRUE(server.Running()) << testsupport::read_file(logPath);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        testsupport::TempDir dir;
        const std::string settingsPath = dir.file(std::string(".") + kJackName + ".rc");
        testsupport::write_file(settingsPath, "[Orlavex]\nScLqEnab=1\n");
        const std::string exe = e2e::install_executable(dir.path(), kJackName);
        ASSERT_FALSE(exe.empty());
        e2e::OrlavexProcess program;
        ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
        // The probe's third channel plays to its own third recorder through the server.
        JackProbe probe("probe", 3, kFrames);
        ASSERT_TRUE(probe.Ok());
        ASSERT_TRUE(e2e::link_when_connected(probe, program, port("low_r"), "system:playback_4",
                                             {{"probe:src_1", port("in_1")},
                                              {"probe:src_2", port("in_2")},
                                              {port("low_l"), "probe:rec_1"},
                                              {port("low_r"), "probe:rec_2"},
                                              {"probe:src_3", "probe:rec_3"}}));
        const auto played = seeded_noise(3, kFrames, 77 + static_cast<unsigned>(round));
        probe.Play(played);
        // The quit in the middle of the recording; the file it writes, not the one it started with.
        ASSERT_TRUE(wait_until([&] { return probe.Recorded() >= kFrames / 3 || !program.Alive(); }, 20000ms));
        const size_t logBefore = testsupport::read_file(logPath).size();
        std::remove(settingsPath.c_str());
        ASSERT_TRUE(program.Signal(signal));
        EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
        ASSERT_TRUE(wait_until([&] { return probe.Recorded() >= kFrames; }, 20000ms)) << "the server stalled";
        // The earlier key read at the start is written back as the low-latency output's own item.
        EXPECT_NE(testsupport::read_file(settingsPath).find("\n[Low latency output]\nEnabled=1\n"), std::string::npos)
            << "settings file: '" << testsupport::read_file(settingsPath) << "'";
        EXPECT_EQ(testsupport::read_file(settingsPath).find("ScLqEnab"), std::string::npos);

        const std::string log = testsupport::read_file(logPath);
        EXPECT_EQ(late_client_lines(log.substr(logBefore)), "") << "server log:\n" << log;

        // The probe's own loop: one constant lag from its first frame to its last.
        const std::vector<float>& heard = probe.Record(2);
        const int lag = find_lag(heard, kFrames, played[2]);
        ASSERT_GE(lag, 0);
        int wrong = 0, firstWrong = -1;
        for (int i = lag; i < kFrames; ++i)
            if (heard[static_cast<size_t>(i)] != played[2][static_cast<size_t>(i - lag)]) {
                if (firstWrong < 0) firstWrong = i;
                ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "from frame " << firstWrong << " (lag " << lag << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitWithLowLatencyOutput, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGHUP ? "Hangup" : "Terminate");
                         });

}  // namespace
