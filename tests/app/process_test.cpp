// The real executable: version, build verification, command-line messages, and an orderly
// quit on SIGTERM and SIGINT that saves the settings.
#include <signal.h>

#include <chrono>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_support.h"
#include "settings/files/settings_map.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e");

using apptest::run_orlavex;
using testsupport::TempDir;

namespace {

const std::string kBanner = "Orlavex 10.11 (for Linux with Jack)\n";

TEST(Process, VersionPrintsOnlyTheVersionWithoutDisplay) {
    TempDir dir;
    const auto r = run_orlavex(dir.path(), {"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "10.11\n");
    EXPECT_EQ(r.err, "");
}

struct VerifyCase {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    // The window is built: its widgets may report on their parameters, but the built-in
    // document is read without a complaint.
    bool window = false;
};

void PrintTo(const VerifyCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
}

class VerifyBuild : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyBuild, PrintsOkAndExitsZero) {
    TempDir dir;
    const auto r = run_orlavex(dir.path(), GetParam().args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, GetParam().out);
    if (GetParam().window) {
        EXPECT_EQ(r.err.find("structure file"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Layout document"), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, GetParam().err);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyBuild,
    ::testing::Values(
        VerifyCase{{"--no-gui", "--verify-build"}, kBanner + "Disabling GUI because of --no-gui option\nOK\n", ""},
        // The first argument prints nothing: no banner at all.
        VerifyCase{{"--verify-build", "--no-gui"}, "Disabling GUI because of --no-gui option\nOK\n", ""},
        VerifyCase{{"--no-gui", "--plm", "--verify-build"},
                   kBanner + "Disabling GUI because of --no-gui option\n"
                             "Switching to PLM mode because of --plm option\nOK\n",
                   ""},
        // Without --no-gui the window is built (no display is opened) and the build verified.
        VerifyCase{{"--verify-build"}, "OK\n", "", true},
        VerifyCase{{"--verify-build", "--no-gui", "-p", "0"}, "Disabling GUI because of --no-gui option\nOK\n",
                   "Invalid port number for -p / --port option: 0\n"},
        // A missing value ends the reading; the start goes on.
        VerifyCase{{"--verify-build", "--no-gui", "-w"},
                   "Disabling GUI because of --no-gui option\nOK\n",
                   "Missing whitelist for -w / --whitelist option\n"}));

TEST(Process, UnknownOptionPrintsUsageWithProgramName) {
    TempDir dir;
    const auto r = run_orlavex(dir.path(), {"--no-gui", "--bogus", "--verify-build"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kBanner + "Disabling GUI because of --no-gui option\nOK\n");
    const std::string usage =
        "Unknown command line option: --bogus\n\n"
        "Valid options are:\n"
        "  -p or --port (web interface port number)\n"
        "  -w or --whitelist (web interface whitelist)\n"
        "  --version prints version number.\n"
        "  --no-gui starts without GUI\n\n"
        "Example: " + apptest::orlavex_path() + " -p 8080 -w \"/0\"";
    EXPECT_EQ(r.err, usage);
}

class QuitSignal : public ::testing::TestWithParam<int> {};

// The web server listens once the instance has started and its main loop runs. Bounded
// generously: under the sanitizers the start-up through the sound libraries is slow.
bool web_server_up(int port) {
    bool up = false;
    for (int i = 0; i < 3000 && !up; ++i) {
        up = apptest::port_accepts(port);
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return up;
}

// A watchdog for a quit, not a timing check: the windowed instance's quit waits a quarter of a
// second for the window's users and up to a second more for a busy one (under a second on an idle
// machine), and a loaded two-core machine stretches that.
constexpr int kQuitWatchdogMs = 15000;

// The instance runs with or without its window; without a display none is opened.
void quit_on_signal(int sig, bool headless) {
    TempDir dir;
    const int port = apptest::free_tcp_port();
    std::vector<std::string> args = {"-p", std::to_string(port)};
    if (headless) args.insert(args.begin(), "--no-gui");
    auto run = apptest::start_orlavex(dir.path(), args);
    ASSERT_GT(run.pid, 0);
    const bool up = web_server_up(port);
    ASSERT_TRUE(up) << testsupport::read_file(run.err_file);
    EXPECT_FALSE(testsupport::read_file(dir.file(".orlavex.rc")).size() > 0) << "saved before the quit";
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(run.pid, sig), 0);
    const int code = apptest::wait_orlavex(run, kQuitWatchdogMs);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(code, 0) << testsupport::read_file(run.err_file);
    EXPECT_LT(ms, kQuitWatchdogMs);
    const std::string settings = testsupport::read_file(dir.file(".orlavex.rc"));
    EXPECT_NE(SettingsMap::Parse(settings).Find("Orlavex Configuration", "Enable web interface"), nullptr) << settings;
    EXPECT_EQ(apptest::without_plan_notice(testsupport::read_file(run.out_file)),
              kBanner + (headless ? "Disabling GUI because of --no-gui option\n" : "") +
                  "Enabling web interface on port " + std::to_string(port) + " because of -p/--port option\n" +
                  "Opened web server http socket on port " + std::to_string(port) + ".\nClosed web server http socket.\n");
    EXPECT_FALSE(apptest::port_accepts(port));
}

TEST_P(QuitSignal, HeadlessInstanceQuitsInOrderAndSavesSettings) { quit_on_signal(GetParam(), true); }

TEST_P(QuitSignal, WindowedInstanceQuitsInOrderAndSavesSettings) { quit_on_signal(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT));

// The file is of the earlier form (the web server's keys in "[Orlavex]"): its values are read, and
// the rewrite holds them as the web interface page's items.
TEST(Process, SettingsWrittenOnQuitAreReadAtTheNextStart) {
    TempDir dir;
    testsupport::write_file(dir.file(".orlavex.rc"), "[Orlavex]\nWebserverEnable=1\nWebserverPort=1\n");
    const int port = apptest::free_tcp_port();
    // The port from the settings file is replaced by -p; the file's other values survive.
    auto run = apptest::start_orlavex(dir.path(), {"--no-gui", "-p", std::to_string(port)});
    const bool up = web_server_up(port);
    ASSERT_TRUE(up);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(apptest::wait_orlavex(run, kQuitWatchdogMs), 0);
    const std::string settings = testsupport::read_file(dir.file(".orlavex.rc"));
    const SettingsMap map = SettingsMap::Parse(settings);
    const std::string* enabled = map.Find("Orlavex Configuration", "Enable web interface");
    const std::string* savedPort = map.Find("Orlavex Configuration", "Port");
    ASSERT_TRUE(enabled && savedPort) << settings;
    EXPECT_EQ(*enabled, "1");
    EXPECT_EQ(*savedPort, "1");
    EXPECT_EQ(settings.find("WebserverEnable="), std::string::npos) << settings;
    EXPECT_EQ(settings.find("WebserverPort="), std::string::npos) << settings;
}


// A file with a nine-band microphone compressor: the program starts with it, runs, and writes
// the same values back when SIGTERM ends it (the band layout stays ordered and whole).
TEST(Process, NineBandMicrophoneCompressorSurvivesAStartAndAQuit) {
    TempDir dir;
    const std::string mb = "Microphone - Multiband compressor";
    const std::string sb = "Microphone - Singleband Compressor";
    std::vector<std::pair<std::string, std::pair<std::string, double>>> values = {
        {mb, {"Enabled", 1}}, {mb, {"Number of bands", 9}}, {mb, {"Density", 1.5}},
        {sb, {"Enabled", 1}}, {sb, {"Knee", 6}}};
    for (int b = 1; b <= 9; ++b) {
        values.push_back({mb, {"Center frequency band " + std::to_string(b), 100.0 * b * b}});
        values.push_back({mb, {"Knee band " + std::to_string(b), double(b)}});
    }
    std::string file;
    for (const std::string& section : {mb, sb}) {
        file += "[" + section + "]\n";
        for (const auto& [s, kv] : values)
            if (s == section) {
                // Whole numbers as a file writes them (the band count is its option's text).
                const double v = kv.second;
                file += kv.first + "=" + (v == double(int(v)) ? std::to_string(int(v)) : std::to_string(v)) + "\n";
            }
    }
    testsupport::write_file(dir.file(".orlavex.rc"), file);
    const int port = apptest::free_tcp_port();
    auto run = apptest::start_orlavex(dir.path(), {"--no-gui", "-p", std::to_string(port)});
    const bool up = web_server_up(port);
    ASSERT_TRUE(up) << testsupport::read_file(run.err_file);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(apptest::wait_orlavex(run, kQuitWatchdogMs), 0) << testsupport::read_file(run.err_file);
    const std::string settings = testsupport::read_file(dir.file(".orlavex.rc"));
    const SettingsMap map = SettingsMap::Parse(settings);
    for (const auto& [section, kv] : values) {
        const std::string* v = map.Find(section, kv.first);
        ASSERT_NE(v, nullptr) << section << " / " << kv.first << "\n" << settings;
        EXPECT_DOUBLE_EQ(std::stod(*v), kv.second) << section << " / " << kv.first;
    }
}

}  // namespace
