// Input 2 in the real program (the JACK edition on a private dummy server with four capture
// ports, a probe playing into in_1..in_4 and recording out_l/out_r; the PortAudio edition with a
// second ALSA device): added to the normal input, switched in as its backup on silence and back,
// fed to the microphone chain, and absent while its switches say so.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using namespace std::chrono_literals;
using testsupport::wait_until;

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
// Own names: a second program or probe of another test on the same host must not meet these.
constexpr char kProgram[] = "orlavex_jack_input2";
constexpr char kProbe[] = "probe_input2";

std::string port(const char* name) { return std::string(kProgram) + ":" + name; }

// A tone of amplitude amp at hz from frame `from` to frame `to` (added to x).
void add_tone(std::vector<float>& x, int from, int to, double hz, double amp) {
    for (int i = std::max(from, 0); i < std::min<int>(to, static_cast<int>(x.size())); ++i)
        x[static_cast<size_t>(i)] += static_cast<float>(amp * std::sin(2.0 * kPi * hz * i / kRate));
}

double rms(const std::vector<float>& x, int from, int to) {
    double s = 0.0;
    int n = 0;
    for (int i = std::max(from, 0); i < std::min<int>(to, static_cast<int>(x.size())); ++i, ++n)
        s += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    return n ? std::sqrt(s / n) : 0.0;
}

double db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

// Amplitude of the hz component of x over [from, from + n) (a Goertzel filter over whole
// periods of the tones used here: 10 ms windows hold whole periods of 500 Hz and 1 kHz).
double tone_amplitude(const std::vector<float>& x, int from, int n, double hz) {
    const double w = 2.0 * kPi * hz / kRate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = from; i < from + n && i < static_cast<int>(x.size()); ++i) {
        const double s0 = x[static_cast<size_t>(i)] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
    return 2.0 * std::sqrt(re * re + im * im) / n;
}

double peak(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

// One start of the JACK edition on the test's server with a settings file: the probe's sources
// go to in_1..in_4, out_l and out_r to its recorders.
class Input2Run {
public:
    // input2On: the run also waits until in_3/in_4 are fed from the graph (Input 2's route is up).
    ::testing::AssertionResult Start(const std::string& settings, int recordFrames, bool input2On) {
        testsupport::write_file(dir_.file(std::string(".") + kProgram + ".rc"),
                                std::string(e2e::kPlainSettings) + settings);
        const std::string exe = e2e::install_executable(dir_.path(), kProgram);
        if (exe.empty()) return ::testing::AssertionFailure() << "cannot place the executable";
        if (!program.Start(exe, dir_.path(), {"--no-gui"})) return ::testing::AssertionFailure() << "fork failed";
        probe = std::make_unique<JackProbe>(kProbe, 4, recordFrames);
        if (!probe->Ok()) return ::testing::AssertionFailure() << "the probe did not open";
        const auto up = [&] {
            const bool main = port_connections(probe->Client(), port("in_2")) == std::vector<std::string>{"system:capture_2"} &&
                              port_connections(probe->Client(), port("out_r")) ==
                                  std::vector<std::string>{"system:playback_2"};
            const bool second = port_connections(probe->Client(), port("in_4")) ==
                                std::vector<std::string>{"system:capture_4"};
            return main && (!input2On || second);
        };
        if (!wait_until([&] { return up() || !program.Alive(); }, 20000ms) || !program.Alive())
            return ::testing::AssertionFailure() << "the routes did not come up\nstdout:\n"
                                                 << program.Out() << "\nstderr:\n" << program.Err();
        const std::pair<std::string, std::string> links[] = {
            {std::string(kProbe) + ":src_1", port("in_1")}, {std::string(kProbe) + ":src_2", port("in_2")},
            {std::string(kProbe) + ":src_3", port("in_3")}, {std::string(kProbe) + ":src_4", port("in_4")},
            {port("out_l"), std::string(kProbe) + ":rec_1"}, {port("out_r"), std::string(kProbe) + ":rec_2"}};
        for (const auto& [from, to] : links)
            if (!probe->Connect(from, to)) return ::testing::AssertionFailure() << "cannot connect " << from << " to " << to;
        return ::testing::AssertionSuccess();
    }
    // Plays the four channels and waits until as many frames were recorded; the recording of
    // out_l.
    std::vector<float> Play(const std::vector<std::vector<float>>& signal) {
        const int frames = static_cast<int>(signal[0].size());
        probe->Play(signal);
        wait_until([&] { return probe->Recorded() >= frames || !program.Alive(); },
                   std::chrono::milliseconds(frames * 1000 / kRate + 20000));
        EXPECT_EQ(probe->Recorded(), frames) << "the server stalled\n" << program.Err();
        return probe->Record(0);
    }
    void Quit() {
        ASSERT_TRUE(program.Signal(SIGTERM));
        EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
        probe.reset();
    }

    e2e::OrlavexProcess program;
    std::unique_ptr<JackProbe> probe;

private:
    testsupport::TempDir dir_;
};

// The first frame of x above threshold from `from` on (-1: none).
int first_above(const std::vector<float>& x, int from, float threshold) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return static_cast<int>(i);
    return -1;
}

class SecondInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        // Four capture ports: Input 2 takes the graph's third and fourth into in_3 and in_4.
        server = std::make_unique<JackServer>(256, kRate, 0, std::string(), std::string(), true, 4);
        ASSERT_TRUE(server->Running());
    }
    // One server for the test's runs: the test process's JACK library does not reach a second
    // server started after its first went away.
    std::unique_ptr<JackServer> server;
};

// The same tone played first into in_1/in_2, then into in_3/in_4 only: with Input 2 on and added
// to the normal input both come out alike; with its switch off the second is absent.
// Alone: a gap in the output inside a tone's middle second (the output writer over 100 ms late
// beside the other tests of a many-core run, after which the output skips ahead) lowers its
// level by more than the half decibel allowed.
ORLAVEX_LABELS("serial");
TEST_F(SecondInput, AddedToTheNormalInputWhileItsSwitchIsOn) {
    const int seg = kRate, gap = 2 * kRate / 5;
    const int frames = 2 * (seg + gap) + kRate / 2;
    std::vector<std::vector<float>> signal(4, std::vector<float>(static_cast<size_t>(frames), 0.0f));
    for (int c : {0, 1}) add_tone(signal[static_cast<size_t>(c)], 0, seg, 1000.0, 0.25);
    for (int c : {2, 3}) add_tone(signal[static_cast<size_t>(c)], seg + gap, 2 * seg + gap, 1000.0, 0.25);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "Input 2 on" : "Input 2 off");
        Input2Run run;
        ASSERT_TRUE(run.Start(std::string("[Soundcard - Input 2]\nEnabled=") + (on ? "1" : "0") +
                                  "\nAdd to normal Input=1\n",
                              frames, on));
        const std::vector<float> out = run.Play(signal);
        const std::string printed = run.program.Out();
        run.Quit();
        const int lag = first_above(out, 0, 1e-3f);
        ASSERT_GE(lag, 0) << "nothing came out";
        // The middle second of each tone.
        const double first = rms(out, lag + seg / 6, lag + seg - seg / 6);
        const double second = rms(out, lag + seg + gap + seg / 6, lag + 2 * seg + gap - seg / 6);
        std::printf("Input 2 %s: tone into in_1/in_2 %.2f dBFS, into in_3/in_4 %.2f dBFS (latency %d frames)\n",
                    on ? "on" : "off", db(first), db(second), lag);
        std::fflush(stdout);
        EXPECT_NEAR(db(first), db(0.25 / std::sqrt(2.0)), 0.5);
        if (on) {
            EXPECT_NEAR(db(second), db(first), 3.0);
            EXPECT_NE(printed.find("\nInput 2: Jack\n"), std::string::npos) << printed;
        } else {
            EXPECT_LT(db(second), -90.0);
            EXPECT_EQ(printed.find("Input 2:"), std::string::npos) << printed;
        }
    }
}

// A tone into in_3/in_4 only, 20 dB louder after its first half: with "Use secondary input for
// The ZIVO" it comes out through the microphone chain, whose AGC brings the step down; with the
// switch at 0, or both microphones off, nothing comes out.
ORLAVEX_LABELS("long");
TEST_F(SecondInput, FeedsTheMicrophoneChainWhileItsSwitchIsOn) {
    const int half = 3 * kRate;
    const int frames = 2 * half + kRate;
    std::vector<std::vector<float>> signal(4, std::vector<float>(static_cast<size_t>(frames), 0.0f));
    for (int c : {2, 3}) {
        add_tone(signal[static_cast<size_t>(c)], 0, half, 1000.0, 0.1);
        add_tone(signal[static_cast<size_t>(c)], half, 2 * half, 1000.0, 1.0);
    }
    struct Case {
        const char* name;
        const char* settings;
        bool heard;
    } const cases[] = {
        {"microphone chain", "Use secondary input for The ZIVO=1\n", true},
        {"switch at 0", "Use secondary input for The ZIVO=0\n", false},
        {"microphones off", "Use secondary input for The ZIVO=1\n[Microphone]\nMic 1 enabled=0\nMic 2 enabled=0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input2Run run;
        ASSERT_TRUE(run.Start(std::string("[Soundcard - Input 2]\nEnabled=1\n") + c.settings +
                                  (std::string(c.settings).find("[Microphone]") == std::string::npos
                                       ? "[Microphone]\nMic 1 enabled=1\nMic 2 enabled=1\n"
                                       : "") +
                                  "[Microphone - AGC]\nEnabled=1\nMaximum volume - Band 1=3000\nAttack (time to drop 86%% in ms)=50\nMax Attack Speed=50\n[Microphone - Noise gate]\nEnabled=1\n",
                              frames, true));
        const std::vector<float> out = run.Play(signal);
        run.Quit();
        const int lag = first_above(out, 0, 1e-4f);
        // The last second of each part (from where the tone was first heard).
        const int at = std::max(lag, 0);
        const double quiet = rms(out, at + half - kRate, at + half);
        const double loud = rms(out, at + 2 * half - kRate, at + 2 * half);
        std::printf("%s: quiet part %.2f dBFS, loud part %.2f dBFS (first heard at %d)\n", c.name, db(quiet), db(loud), lag);
        std::fflush(stdout);
        if (!c.heard) {
            EXPECT_LT(db(std::max(quiet, loud)), -90.0);
            continue;
        }
        ASSERT_GE(lag, 0) << "nothing came out";
        EXPECT_GT(db(quiet), -40.0);
        EXPECT_LT(db(loud) - db(quiet), 10.0) << "the 20 dB step came out uncompressed";
    }
}

// Input 2 as the backup of the normal input: the normal input's 1 kHz tone stops for longer than
// the backup's minimum silence, and Input 2's 500 Hz tone takes over; when the 1 kHz tone returns,
// the backup fades out again.
TEST_F(SecondInput, TakesOverAsBackupOnSilenceAndHandsBack) {
    constexpr double kSilenceSeconds = 1.0;  // the backup's minimum silence, set below
    constexpr double kFadeBackSeconds = 0.25;
    // The decision is taken once per exchange pass, which moves at most 2048 frames.
    constexpr int kBlock = 2048;
    constexpr int kWindow = 480;  // 10 ms: whole periods of both tones
    const int stop = 2 * kRate, back = 5 * kRate, frames = 7 * kRate + kRate / 2;
    std::vector<std::vector<float>> signal(4, std::vector<float>(static_cast<size_t>(frames), 0.0f));
    for (int c : {0, 1}) {
        add_tone(signal[static_cast<size_t>(c)], 0, stop, 1000.0, 0.25);
        add_tone(signal[static_cast<size_t>(c)], back, frames, 1000.0, 0.25);
    }
    for (int c : {2, 3}) add_tone(signal[static_cast<size_t>(c)], 0, frames, 500.0, 0.25);
    Input2Run run;
    ASSERT_TRUE(run.Start("[Soundcard - Input 2]\nEnabled=1\nAdd to normal Input=1\nAdd to normal Input - Backup=1\n"
                          "Add to normal Input - Backup - Threshold time=1.0\n",
                          frames, true));
    const std::vector<float> out = run.Play(signal);
    run.Quit();
    const int lag = first_above(out, 0, 1e-3f);
    ASSERT_GE(lag, 0) << "nothing came out";
    // The first 10 ms window from `from` on whose amplitude at hz is above (or, with below, under)
    // the limit; -1 when none.
    const auto first_window = [&](int from, double hz, double limit, bool above) {
        for (int w = from; w + kWindow <= static_cast<int>(out.size()); w += kWindow)
            if ((tone_amplitude(out, w, kWindow, hz) > limit) == above) return w;
        return -1;
    };
    // The 1 kHz tone ends where its stop comes out; the backup's tone comes in after the minimum
    // silence, within one pass.
    const int silent = lag + stop;
    const int takeover = first_window(silent, 500.0, 1e-3, true);
    ASSERT_GE(takeover, 0) << "the backup never came in";
    const double takeoverSeconds = static_cast<double>(takeover - silent) / kRate;
    std::printf("backup in %.3f s after the input fell silent (minimum silence %.1f s)\n", takeoverSeconds,
                kSilenceSeconds);
    EXPECT_GE(takeover - silent, static_cast<int>(kSilenceSeconds * kRate) - kWindow);
    EXPECT_LE(takeover - silent, static_cast<int>(kSilenceSeconds * kRate) + kBlock + kWindow);
    // Faded in over its second, the backup plays at its own level.
    EXPECT_NEAR(tone_amplitude(out, takeover + 3 * kRate / 2, kWindow, 500.0), 0.25, 0.01);
    EXPECT_LT(tone_amplitude(out, takeover + 3 * kRate / 2, kWindow, 1000.0), 1e-3);
    // The input's return is heard at once and the backup fades out.
    const int returned = lag + back;
    const int mainBack = first_window(returned - kWindow, 1000.0, 0.2, true);
    ASSERT_GE(mainBack, 0);
    EXPECT_LE(mainBack - returned, kBlock + kWindow) << "the input came back late";
    const int backupGone = first_window(returned, 500.0, 1e-3, false);
    ASSERT_GE(backupGone, 0) << "the backup never went";
    std::printf("input back %.3f s after its return, backup gone %.3f s after it\n",
                static_cast<double>(mainBack - returned) / kRate, static_cast<double>(backupGone - returned) / kRate);
    EXPECT_LE(backupGone - returned, static_cast<int>(kFadeBackSeconds * kRate) + kBlock + kWindow);
    EXPECT_LE(peak(out), 1.0) << "a sample above full scale";
}

// A JACK server with only two capture ports cannot feed in_3/in_4 from its graph: Input 2 stays
// off and says why, and the other routes on the JACK client run on (its ports would otherwise
// take the whole client down).
TEST(SecondInputJack, StaysOffOnAServerWithTooFewCapturePorts) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    JackServer server(256, kRate);
    ASSERT_TRUE(server.Running());
    Input2Run run;
    ASSERT_TRUE(run.Start("[Soundcard - Input 2]\nEnabled=1\nAdd to normal Input=1\n", kRate, false));
    std::vector<std::vector<float>> signal(4, std::vector<float>(static_cast<size_t>(kRate), 0.0f));
    for (int c : {0, 1}) add_tone(signal[static_cast<size_t>(c)], 0, kRate, 1000.0, 0.25);
    const std::vector<float> out = run.Play(signal);
    const std::string printed = run.program.Out(), said = run.program.Err();
    run.Quit();
    EXPECT_NE(said.find("Input 2: the JACK server has too few capture ports for its pair, so Input 2 stays off"),
              std::string::npos)
        << said;
    EXPECT_EQ(printed.find("Input 2:"), std::string::npos) << printed;
    EXPECT_GE(first_above(out, 0, 1e-3f), 0) << "the normal input stopped too\n" << printed << said;
}

// The PortAudio edition with Input 2 on a second ALSA device: ALSA's JACK plugin gives two PCMs,
// "jack" on the probe's first sources and recorders and "input2" on its third and fourth sources.
// The program opens both, says so on its route lines, and a tone on the second PCM alone comes
// out of the Normal output.
ORLAVEX_LABELS("long");
TEST(SecondInputPortAudio, OpensOnASecondAlsaDeviceAndReportsItsRoute) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    constexpr char kName[] = "orlavex_pa_input2";
    constexpr char kAsoundrc[] =
        "pcm.jack {\n    type jack\n"
        "    playback_ports { 0 probe_input2:rec_1 1 probe_input2:rec_2 }\n"
        "    capture_ports { 0 probe_input2:src_1 1 probe_input2:src_2 }\n}\n"
        "pcm.input2 {\n    type jack\n"
        "    playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
        "    capture_ports { 0 probe_input2:src_3 1 probe_input2:src_4 }\n}\n";
    testsupport::TempDir dir;
    testsupport::write_file(dir.file(".asoundrc"), kAsoundrc);
    testsupport::write_file(dir.file(std::string(".") + kName + ".rc"),
                            std::string(e2e::kPlainSettings) +
                                "[Soundcard - Input]\nDevice ID=jack (ALSA)\n[Soundcard - Normal output]\nDevice "
                                "ID=jack (ALSA)\n[Soundcard - Input 2]\nEnabled=1\nDevice ID=input2 (ALSA)\nAdd to "
                                "normal Input=1\n");
    JackServer server(256, kRate);
    ASSERT_TRUE(server.Running());
    const int frames = 3 * kRate;
    JackProbe probe(kProbe, 4, frames);
    ASSERT_TRUE(probe.Ok());
    const std::string exe = e2e::install_executable(dir.path(), kName);
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    const auto has_peer = [&](const std::string& p) { return !port_connections(probe.Client(), p).empty(); };
    const auto connected = [&] {
        for (const char* p : {"src_1", "src_3", "src_4", "rec_1"})
            if (!has_peer(std::string(kProbe) + ":" + p)) return false;
        return true;
    };
    ASSERT_TRUE(wait_until([&] { return connected() || !program.Alive(); }, 20000ms) && program.Alive())
        << "the program did not open both PCMs\n" << program.Out() << program.Err();
    // The route lines come once a state has held for a second.
    ASSERT_TRUE(wait_until([&] { return program.Out().find("Input 2: ") != std::string::npos; }, 10000ms))
        << program.Out() << program.Err();
    std::vector<std::vector<float>> signal(4, std::vector<float>(static_cast<size_t>(frames), 0.0f));
    for (int c : {2, 3}) add_tone(signal[static_cast<size_t>(c)], 0, frames, 1000.0, 0.25);
    probe.Play(signal);
    wait_until([&] { return probe.Recorded() >= frames || !program.Alive(); }, 30000ms);
    ASSERT_EQ(probe.Recorded(), frames) << program.Err();
    const std::string printed = program.Out();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    EXPECT_NE(printed.find("Input 2: input2 (ALSA)\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Input: jack (ALSA)\n"), std::string::npos) << printed;
    // The last second: the second card's tone at its own level.
    const std::vector<float>& out = probe.Record(0);
    EXPECT_NEAR(db(rms(out, frames - kRate, frames)), db(0.25 / std::sqrt(2.0)), 3.0);
}

}  // namespace
