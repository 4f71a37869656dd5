// The JACK edition with its low-latency output switched on in the settings file: started as an
// operator starts it, against a private jackd with the dummy driver whose graph has four
// playback ports (the low-latency output plays to the third and fourth), noise played into the
// program comes back on low_l/low_r after one constant latency, whole and without dropouts.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <jack/jack.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kJackName[] = "orlavex_jack";
constexpr int kRate = 48000;
constexpr int kPeriod = 256;

using testsupport::wait_until;

std::string port(const char* short_name) { return std::string(kJackName) + ":" + short_name; }

// The status line of a plain HTTP request for the start page on the loopback port ("" when
// nothing answers there).
std::string http_status_line(int tcpPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(tcpPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "GET /index.html HTTP/1.0\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[256];
        while (answer.find("\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const size_t end = answer.find("\r\n");
    return end == std::string::npos ? answer : answer.substr(0, end);
}

// A settings file of the plain I/O path (e2e::plain_settings) with these lines; a file of the
// earlier form ("ScLqEnab") leaves out the new switch line, which would take its place.
std::string plain_with(const std::string& settings) {
    std::string text = e2e::plain_settings(settings);
    const std::string off = "[Low latency output]\nEnabled=0\n";
    if (settings.find("ScLqEnab") != std::string::npos)
        if (const size_t at = text.find(off); at != std::string::npos) text.replace(at, off.size(), "[Low latency output]\n");
    return text;
}

class LowLatencyPath : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    // Starts the server with four playback ports and the program with the low-latency output
    // switched on in its settings file, over the plain I/O path's lines (the default file is
    // of the earlier form, which is read where the new line is absent).
    ::testing::AssertionResult Start(int recordFrames, const std::string& settings = "[Orlavex]\nScLqEnab=1\n") {
        server = std::make_unique<JackServer>(kPeriod, kRate, 4);
        if (!server->Running()) return ::testing::AssertionFailure() << "jackd did not start";
        testsupport::write_file(dir.file(std::string(".") + kJackName + ".rc"), plain_with(settings));
        const std::string exe = e2e::install_executable(dir.path(), kJackName);
        if (exe.empty()) return ::testing::AssertionFailure() << "cannot place the executable in " << dir.path();
        if (!program.Start(exe, dir.path(), {"--no-gui"})) return ::testing::AssertionFailure() << "fork failed";
        probe = std::make_unique<JackProbe>("probe", 2, recordFrames);
        if (!probe->Ok()) return ::testing::AssertionFailure() << "the probe client did not open";
        return ::testing::AssertionSuccess();
    }
    // The program connects its input and both outputs to the graph's hardware ports.
    bool Connected() {
        using V = std::vector<std::string>;
        jack_client_t* c = probe->Client();
        return port_connections(c, port("in_2")) == V{"system:capture_2"} &&
               port_connections(c, port("out_r")) == V{"system:playback_2"} &&
               port_connections(c, port("low_l")) == V{"system:playback_3"} &&
               port_connections(c, port("low_r")) == V{"system:playback_4"};
    }

    testsupport::TempDir dir;
    std::unique_ptr<JackServer> server;
    e2e::OrlavexProcess program;
    std::unique_ptr<JackProbe> probe;
};

ORLAVEX_LABELS("serial");
TEST_F(LowLatencyPath, NoiseComesBackOnTheLowLatencyOutputAfterOneConstantLatency) {
    const int seconds = e2e::e2e_seconds();
    const int frames = seconds * kRate;
    ASSERT_TRUE(Start(frames));
    ASSERT_TRUE(wait_until([&] { return Connected() || !program.Alive(); }, 20000ms) && program.Alive())
        << "the low-latency output did not connect; alive " << program.Alive() << "\nstdout:\n"
        << program.Out() << "\nstderr:\n" << program.Err();
    ASSERT_TRUE(probe->Connect("probe:src_1", port("in_1")));
    ASSERT_TRUE(probe->Connect("probe:src_2", port("in_2")));
    ASSERT_TRUE(probe->Connect(port("low_l"), "probe:rec_1"));
    ASSERT_TRUE(probe->Connect(port("low_r"), "probe:rec_2"));

    const auto signal = seeded_noise(2, frames, 1919);
    const double cpuStart = program.CpuSeconds();
    probe->Play(signal);
    ASSERT_TRUE(wait_until([&] { return probe->Recorded() >= frames || !program.Alive(); },
                           std::chrono::milliseconds(seconds * 1000 + 20000)));
    ASSERT_TRUE(program.Alive()) << program.Err();
    ASSERT_EQ(probe->Recorded(), frames) << "the server stalled";
    std::printf("CPU of the whole program with the low-latency output on: %.4f s per second of audio at 48 kHz\n",
                (program.CpuSeconds() - cpuStart) / seconds);

    // The quit: in order, with the setting kept in the settings file.
    const std::string settingsPath = dir.file(std::string(".") + kJackName + ".rc");
    std::remove(settingsPath.c_str());
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << "stdout:\n" << program.Out() << "\nstderr:\n" << program.Err();
    // The file of the earlier form switched the output on; the rewrite holds the page's switch.
    EXPECT_NE(testsupport::read_file(settingsPath).find("[Low latency output]\nEnabled=1\n"), std::string::npos)
        << testsupport::read_file(settingsPath);
    const std::string both = program.Out() + program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;

    // Judged from the first recorded sample: the output may be silent until its stream is
    // placed (well under a second), and from the first sample heard it plays the input at one
    // latency to the end. The signal's first frames are then never heard, so the lag is found
    // from the first heard frame on, not from the start of the signal.
    const e2e::FirstSampleCheck left = e2e::check_from_first_sample(signal[0], probe->Record(0), frames, kRate);
    const e2e::FirstSampleCheck right = e2e::check_from_first_sample(signal[1], probe->Record(1), frames, kRate);
    std::printf("low-latency output, left: %s\nlow-latency output, right: %s\n", left.Describe().c_str(),
                right.Describe().c_str());
    ASSERT_GE(left.firstHeard, 0) << "the low-latency output stayed silent";
    ASSERT_GE(right.firstHeard, 0) << "the low-latency output stayed silent on the right";
    ASSERT_GE(left.lag, 0) << left.Describe();
    // The default set-up: frame 128, overlap three quarters, one worker.
    const int bound = e2e::low_latency_bound(128, kPeriod, 1);
    std::printf("low latency path latency: %d frames, %.2f ms at 48 kHz (bound %d frames)\n", left.lag,
                left.lag * 1000.0 / kRate, bound);
    EXPECT_EQ(right.lag, left.lag) << "left: " << left.Describe() << "; right: " << right.Describe();
    EXPECT_LE(left.lag, bound) << left.Describe();
    for (const e2e::FirstSampleCheck* c : {&left, &right}) {
        EXPECT_GE(c->compared, (seconds - 1) * kRate) << c->Describe();
        EXPECT_LE(c->errorDb, -80.0) << c->Describe();
        EXPECT_LE(c->worstQuarterDb, -80.0) << c->Describe();
    }
}

// An operator's settings file switches the web interface on at port 8321 and the low-latency
// output on, each in its page's own section and under the items' long names: the running program
// answers HTTP on 8321 and plays the input on low_l/low_r.
ORLAVEX_LABELS("serial");
TEST_F(LowLatencyPath, WebPortAndLowLatencyOutputComeFromTheirOwnSections) {
    constexpr int kWebPort = 8321;
    if (!http_status_line(kWebPort).empty()) GTEST_SKIP() << "something else answers on port " << kWebPort;
    constexpr int kSeconds = 2;
    constexpr int frames = kSeconds * kRate;
    ASSERT_TRUE(Start(frames, "[Orlavex Configuration]\nEnable web interface=1\nPort=8321\n"
                              "[Low latency output]\nEnabled=1\n"));
    ASSERT_TRUE(wait_until([&] { return Connected() || !program.Alive(); }, 20000ms) && program.Alive())
        << "the low-latency output did not connect\nstderr:\n" << program.Err();
    std::string status;
    ASSERT_TRUE(wait_until(
        [&] {
            status = http_status_line(kWebPort);
            return !status.empty() || !program.Alive();
        },
        20000ms))
        << "nothing answers on " << kWebPort << "\nstdout:\n" << program.Out() << "\nstderr:\n" << program.Err();
    EXPECT_EQ(status, "HTTP/1.0 200 OK");

    ASSERT_TRUE(probe->Connect("probe:src_1", port("in_1")));
    ASSERT_TRUE(probe->Connect("probe:src_2", port("in_2")));
    ASSERT_TRUE(probe->Connect(port("low_l"), "probe:rec_1"));
    ASSERT_TRUE(probe->Connect(port("low_r"), "probe:rec_2"));
    const auto signal = seeded_noise(2, frames, 8321);
    probe->Play(signal);
    ASSERT_TRUE(wait_until([&] { return probe->Recorded() >= frames || !program.Alive(); },
                           std::chrono::milliseconds(kSeconds * 1000 + 20000)));
    ASSERT_TRUE(program.Alive()) << program.Err();
    ASSERT_EQ(probe->Recorded(), frames) << "the server stalled";
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    // The quit closes the web server with the program.
    EXPECT_EQ(http_status_line(kWebPort), "");
    const std::string saved = testsupport::read_file(dir.file(std::string(".") + kJackName + ".rc"));
    EXPECT_NE(saved.find("Port=8321\n"), std::string::npos) << saved;
    // The file holds the instance's network settings: its owner's alone.
    struct stat st{};
    ASSERT_EQ(::stat(dir.file(std::string(".") + kJackName + ".rc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // What the output plays is the input at one latency (the bound of the default set-up).
    const int bound = e2e::low_latency_bound(128, kPeriod, 1);
    for (int c = 0; c < 2; ++c) {
        const e2e::FirstSampleCheck check = e2e::check_from_first_sample(signal[c], probe->Record(c), frames, bound);
        SCOPED_TRACE(check.Describe());
        ASSERT_GE(check.firstHeard, 0) << "the low-latency output stayed silent";
        EXPECT_GE(check.lag, 0);
        EXPECT_GE(check.compared, kRate);
        EXPECT_LE(check.errorDb, -80.0);
    }
}

// The output's volume, a settings-file line of its page ("[Low latency output] Volume"): this
// output has no clipper, so the volume is what keeps its headroom. The output plays the input
// scaled by it, sample for sample after its latency, on both channels.
class LowLatencyVolume : public LowLatencyPath, public ::testing::WithParamInterface<const char*> {};

TEST_P(LowLatencyVolume, ScalesTheOutput) {
    const char* volume = GetParam();
    const float gain = std::strtof(volume, nullptr);
    constexpr int kSeconds = 2;
    constexpr int frames = kSeconds * kRate;
    ASSERT_TRUE(Start(frames, std::string("[Low latency output]\nEnabled=1\nVolume=") + volume + "\n"));
    ASSERT_TRUE(wait_until([&] { return Connected() || !program.Alive(); }, 20000ms) && program.Alive())
        << "the low-latency output did not connect\nstderr:\n" << program.Err();
    ASSERT_TRUE(probe->Connect("probe:src_1", port("in_1")));
    ASSERT_TRUE(probe->Connect("probe:src_2", port("in_2")));
    ASSERT_TRUE(probe->Connect(port("low_l"), "probe:rec_1"));
    ASSERT_TRUE(probe->Connect(port("low_r"), "probe:rec_2"));
    const auto signal = seeded_noise(2, frames, 4242);
    probe->Play(signal);
    ASSERT_TRUE(wait_until([&] { return probe->Recorded() >= frames || !program.Alive(); },
                           std::chrono::milliseconds(kSeconds * 1000 + 20000)));
    ASSERT_TRUE(program.Alive()) << program.Err();
    ASSERT_EQ(probe->Recorded(), frames) << "the server stalled";
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    const std::string saved = testsupport::read_file(dir.file(std::string(".") + kJackName + ".rc"));
    EXPECT_NE(saved.find(std::string("\nVolume=") + volume + "\n"), std::string::npos) << saved;

    const int bound = e2e::low_latency_bound(128, kPeriod, 1);
    for (int c = 0; c < 2; ++c) {
        std::vector<float> scaled = signal[c];
        for (float& v : scaled) v *= gain;
        const e2e::FirstSampleCheck check = e2e::check_from_first_sample(scaled, probe->Record(c), frames, bound);
        SCOPED_TRACE(check.Describe());
        ASSERT_GE(check.firstHeard, 0) << "the low-latency output stayed silent";
        EXPECT_GE(check.lag, 0);
        EXPECT_GE(check.compared, kRate);
        // Float rounding of the scaled samples only: far under the -40 dB that a volume off by
        // 1 % would leave.
        EXPECT_LE(check.errorDb, -80.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, LowLatencyVolume, ::testing::Values("0.5", "0.1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[2] == '5' ? "Half" : "Tenth");
                         });

// ---- the latency from the first sample, per period, frame and worker count ----

struct LatencyCase {
    int period;   // JACK period (frames)
    int order;    // the path's frame as its FFT order (setting "LQLLLate")
    int workers;  // its worker threads (setting "CPU threads LQLL")
};
void PrintTo(const LatencyCase& c, std::ostream* os) {
    *os << "period " << c.period << ", frame " << (1 << c.order) << ", " << c.workers << " workers";
}

class LowLatencyFromFirstSample : public ::testing::TestWithParam<LatencyCase> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    testsupport::TempDir dir;
    std::unique_ptr<JackServer> server;
    e2e::OrlavexProcess program;
    std::unique_ptr<JackProbe> probe;
};

// Noise played into the program from the moment its low-latency output is connected comes back
// on low_l/low_r as silence, then the noise at one constant latency to the end: no restart, no
// second delay, no dropout. The latency stays within the path's frame, two device periods and
// the chain's own latency (its overlap: each block's oldest hop is the one that is complete),
// plus one hop per worker beyond the first.
ORLAVEX_LABELS("serial");
TEST_P(LowLatencyFromFirstSample, SilenceThenTheInputAtOneConstantLowLatency) {
    const LatencyCase& tc = GetParam();
    constexpr int kSeconds = 2;
    constexpr int frames = kSeconds * kRate;
    const int frame = 1 << tc.order;
    const int bound = e2e::low_latency_bound(frame, tc.period, tc.workers);

    server = std::make_unique<JackServer>(tc.period, kRate, 4);
    ASSERT_TRUE(server->Running()) << "jackd did not start";
    testsupport::write_file(dir.file(std::string(".") + kJackName + ".rc"),
                            plain_with("[Orlavex Configuration]\nCPU threads LQLL=" + std::to_string(tc.workers) +
                                       "\n[Low latency output]\nEnabled=1\nLatency (samples)=" + std::to_string(frame) +
                                       "\n"));
    const std::string exe = e2e::install_executable(dir.path(), kJackName);
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    probe = std::make_unique<JackProbe>("probe", 2, frames);
    ASSERT_TRUE(probe->Ok());
    using V = std::vector<std::string>;
    ASSERT_TRUE(wait_until(
        [&] {
            return (port_connections(probe->Client(), port("in_2")) == V{"system:capture_2"} &&
                    port_connections(probe->Client(), port("low_r")) == V{"system:playback_4"}) ||
                   !program.Alive();
        },
        20000ms) &&
                program.Alive())
        << "the low-latency output did not connect\nstderr:\n" << program.Err();
    ASSERT_TRUE(probe->Connect("probe:src_1", port("in_1")));
    ASSERT_TRUE(probe->Connect("probe:src_2", port("in_2")));
    ASSERT_TRUE(probe->Connect(port("low_l"), "probe:rec_1"));
    ASSERT_TRUE(probe->Connect(port("low_r"), "probe:rec_2"));

    const auto signal = seeded_noise(2, frames, 2606);
    probe->Play(signal);
    ASSERT_TRUE(wait_until([&] { return probe->Recorded() >= frames || !program.Alive(); },
                           std::chrono::milliseconds(kSeconds * 1000 + 20000)));
    ASSERT_TRUE(program.Alive()) << program.Err();
    ASSERT_EQ(probe->Recorded(), frames) << "the server stalled";
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(5000), 0) << program.Err();

    const e2e::FirstSampleCheck left = e2e::check_from_first_sample(signal[0], probe->Record(0), frames, 9600);
    const e2e::FirstSampleCheck right = e2e::check_from_first_sample(signal[1], probe->Record(1), frames, 9600);
    std::printf("low-latency output at period %d, frame %d, %d worker(s): latency %d frames (%.2f ms), "
                "bound %d frames (%.2f ms) at 48 kHz\n  left: %s\n  right: %s\n",
                tc.period, frame, tc.workers, left.lag, left.lag * 1000.0 / kRate, bound, bound * 1000.0 / kRate,
                left.Describe().c_str(), right.Describe().c_str());
    ASSERT_GE(left.firstHeard, 0) << "the low-latency output stayed silent";
    ASSERT_GE(left.lag, 0) << left.Describe();
    EXPECT_EQ(right.lag, left.lag) << right.Describe();
    EXPECT_LE(left.lag, bound);
    for (const e2e::FirstSampleCheck* c : {&left, &right}) {
        EXPECT_GE(c->compared, kRate) << c->Describe();
        EXPECT_LE(c->errorDb, -80.0) << c->Describe();
        EXPECT_LE(c->worstQuarterDb, -80.0) << c->Describe() << "\nstderr:\n" << program.Err() << "\nstdout:\n" << program.Out();
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, LowLatencyFromFirstSample,
                         ::testing::Values(LatencyCase{64, 7, 1}, LatencyCase{128, 7, 1}, LatencyCase{256, 7, 1},
                                           LatencyCase{64, 8, 1}, LatencyCase{128, 8, 1}, LatencyCase{256, 8, 1},
                                           LatencyCase{64, 7, 3}, LatencyCase{128, 7, 3}, LatencyCase{256, 7, 3},
                                           LatencyCase{64, 8, 3}, LatencyCase{128, 8, 3}, LatencyCase{256, 8, 3}),
                         [](const ::testing::TestParamInfo<LatencyCase>& info) {
                             const LatencyCase& c = info.param;
                             return "Period" + std::to_string(c.period) + "Frame" + std::to_string(1 << c.order) +
                                    "Workers" + std::to_string(c.workers);
                         });

// Without the setting the low-latency ports stay unconnected and the setting is saved off.
ORLAVEX_LABELS("serial");
TEST_F(LowLatencyPath, StaysOffWithoutTheSetting) {
    server = std::make_unique<JackServer>(kPeriod, kRate, 4);
    ASSERT_TRUE(server->Running());
    const std::string exe = e2e::install_executable(dir.path(), kJackName);
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    probe = std::make_unique<JackProbe>("probe", 2, 1024);
    ASSERT_TRUE(probe->Ok());
    ASSERT_TRUE(wait_until(
        [&] {
            return port_connections(probe->Client(), port("out_r")) == std::vector<std::string>{"system:playback_2"} ||
                   !program.Alive();
        },
        20000ms));
    ASSERT_TRUE(program.Alive()) << program.Err();
    EXPECT_EQ(port_connections(probe->Client(), port("low_l")), std::vector<std::string>{});
    EXPECT_EQ(port_connections(probe->Client(), port("low_r")), std::vector<std::string>{});
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    EXPECT_NE(testsupport::read_file(dir.file(std::string(".") + kJackName + ".rc")).find("[Low latency output]\nEnabled=0\n"),
              std::string::npos);
}

}  // namespace
