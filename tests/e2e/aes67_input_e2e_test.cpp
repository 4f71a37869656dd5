// An AES67 stream into the real program: the JACK edition on a private dummy server takes its
// input from GStreamer's L24 payloader, in a network namespace the test makes (loopback only,
// the multicast range routed through it), and the program's stream list, read over its JSON
// interface, holds a stream announced by SAP. Without root no namespace can be made: skipped.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/aoip/announcement_fixtures.h"
#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "params/param_ids.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack netns");

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::wait_until;

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr char kProgram[] = "orlavex_jack_aes67";
constexpr char kProbe[] = "probe_aes67";
// The generic plan's group 239.<subrange>.<hi>.<lo> of stream number 261 in subrange 69.
constexpr char kGroup[] = "239.69.1.5";
constexpr char kStreamLine[] = "Input: AES67 stream 239.69.1.5:5004";
constexpr double kAmplitude = 0.25;

std::string port(const char* name) { return std::string(kProgram) + ":" + name; }

// seconds of a 1 kHz tone, stereo, 24-bit big-endian, with a 10 ms gap at 0.5 s into every
// second: the gaps mark the stream's time line in what comes out.
std::string marked_tone(int seconds) {
    std::string raw;
    raw.reserve(static_cast<size_t>(seconds) * kRate * 6);
    for (int n = 0; n < seconds * kRate; ++n) {
        const int inSecond = n % kRate;
        const bool gap = inSecond >= kRate / 2 && inSecond < kRate / 2 + kRate / 100;
        const double v = gap ? 0.0 : kAmplitude * std::sin(2.0 * kPi * 1000.0 * n / kRate);
        const int32_t s = static_cast<int32_t>(std::lround(v * 8388607.0));
        const uint32_t u = static_cast<uint32_t>(s) & 0xFFFFFFu;
        for (int c = 0; c < 2; ++c) {
            raw += static_cast<char>(u >> 16);
            raw += static_cast<char>(u >> 8);
            raw += static_cast<char>(u);
        }
    }
    return raw;
}

std::vector<std::string> gstreamer_sender(const std::string& file, const char* group = kGroup) {
    return {"gst-launch-1.0", "-q", "filesrc", "location=" + file, "!", "rawaudioparse", "use-sink-caps=false",
            "format=pcm", "pcm-format=s24be", "sample-rate=48000", "num-channels=2", "!", "rtpL24pay",
            "min-ptime=1000000", "max-ptime=1000000", "!", "udpsink", std::string("host=") + group, "port=5004",
            "multicast-iface=lo"};
}

using aoiptest::send_multicast;
using e2e::ask_json;

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double s = 0.0;
    size_t n = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i, ++n) s += static_cast<double>(x[i]) * x[i];
    return n ? std::sqrt(s / static_cast<double>(n)) : 0.0;
}

// Where the tone's 10 ms gaps come out: the first frame of each run of at least 400 frames
// below -80 dBFS that lies between two stretches of tone, from `from` to `to`.
std::vector<size_t> marks(const std::vector<float>& x, size_t from, size_t to) {
    std::vector<size_t> found;
    size_t run = 0;
    bool toneBefore = false;
    for (size_t i = from; i < std::min(to, x.size()); ++i) {
        if (std::fabs(x[i]) < 1e-4f) {
            ++run;
            continue;
        }
        // A gap of the tone, not the end of the stream: 10 ms, with tone on both sides.
        if (toneBefore && run >= 400 && run <= 600) found.push_back(i - run);
        run = 0;
        toneBefore = true;
    }
    return found;
}

// The JACK edition on a private dummy server, started in dir with a settings file, the probe
// recording out_l and out_r once the Normal output is connected. The caller's network namespace
// is the program's.
struct Aes67Run {
    testsupport::TempDir dir;
    std::unique_ptr<JackServer> server;
    e2e::OrlavexProcess program;
    std::unique_ptr<JackProbe> probe;
    ::testing::AssertionResult Start(const std::string& settings, int frames) {
        testsupport::write_file(dir.file(std::string(".") + kProgram + ".rc"), std::string(e2e::kPlainSettings) + settings);
        server = std::make_unique<JackServer>(256, kRate);
        if (!server->Running()) return ::testing::AssertionFailure() << "jackd did not start";
        const std::string exe = e2e::install_executable(dir.path(), kProgram);
        if (exe.empty() || !program.Start(exe, dir.path(), {"--no-gui"}))
            return ::testing::AssertionFailure() << "the program did not start";
        probe = std::make_unique<JackProbe>(kProbe, 2, frames);
        if (!probe->Ok()) return ::testing::AssertionFailure() << "the probe did not open";
        if (!wait_until([&] {
                return !program.Alive() || port_connections(probe->Client(), port("out_r")) ==
                                               std::vector<std::string>{"system:playback_2"};
            }, 20000ms) ||
            !program.Alive())
            return ::testing::AssertionFailure() << program.Out() << program.Err();
        const std::pair<const char*, const char*> links[] = {{"out_l", ":rec_1"}, {"out_r", ":rec_2"}};
        for (const auto& [own, recorder] : links)
            if (!probe->Connect(port(own), kProbe + std::string(recorder)))
                return ::testing::AssertionFailure() << "cannot connect the probe";
        return ::testing::AssertionSuccess();
    }
    // Records silence-fed frames from now on.
    void Record(int frames) {
        probe->Play({std::vector<float>(static_cast<size_t>(frames), 0.0f), std::vector<float>(static_cast<size_t>(frames), 0.0f)});
    }
};

ORLAVEX_LABELS("long");
TEST(Aes67Input, TheProgramPlaysAnAnnouncedStreamAtOneLatencyAndRidesOutASenderRestart) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    testsupport::ScopedNetNamespace ns;
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    const uint16_t webPort = testsupport::unused_tcp_port();
    ASSERT_NE(webPort, 0);
    Aes67Run run;
    testsupport::TempDir& dir = run.dir;
    testsupport::write_file(dir.file("first.raw"), marked_tone(6));
    testsupport::write_file(dir.file("again.raw"), marked_tone(3));
    const int frames = 12 * kRate;
    ASSERT_TRUE(run.Start("[Soundcard - Input]\nDevice ID=AES67 Generic\nAES67 Subrange=69\nAES67 Port=261\n"
                          // The sender and the dummy server run on this machine's clock, the
                          // server a little behind it when loaded: the rate follower (off: 2)
                          // would stretch the stream to the server's clock, and the marks would
                          // show that, not the receiver's time line.
                          "Synchronize to output enabled=2\n"
                          "[Orlavex Configuration]\nEnable web interface=1\nPort=" +
                              std::to_string(webPort) + "\n",
                          frames));
    e2e::OrlavexProcess& program = run.program;
    JackProbe& probe = *run.probe;

    // A SAP announcement of the stream every half second: the program's stream list (the "AES67
    // Device" item, read over JSON) holds it within 10 s of the first.
    const std::vector<uint8_t> sap = aoiptest::sap_announcement(std::string("c=IN IP4 ") + kGroup + "/32");
    const std::string devices = "{\"" + std::to_string(PARAM_Input1_Pavolen_PavolenDevices) + "\":{}}";
    ASSERT_TRUE(wait_until([&] { return !ask_json(webPort, "{}").empty() || !program.Alive(); }, 30000ms));
    const auto announced = Clock::now();
    std::string reply;
    const bool listed = wait_until([&] {
        send_multicast("239.255.255.255", 9875, sap);
        reply = ask_json(webPort, devices);
        return reply.find("\"value\": \"261: Studio A stream\"") != std::string::npos;
    }, 10000ms);
    const double listedAfter = std::chrono::duration<double>(Clock::now() - announced).count();
    EXPECT_TRUE(listed) << reply << "\n" << program.Err();
    std::printf("SAP-announced stream listed %.2f s after the first announcement: %s\n", listedAfter, reply.c_str());

    // The stream: 6 s, a pause of 2 s (the sender is gone), then a new sender for 3 s.
    run.Record(frames);
    const auto played = Clock::now();
    const auto frame_at = [&](Clock::time_point t) {
        return static_cast<size_t>(std::chrono::duration<double>(t - played).count() * kRate);
    };
    ASSERT_TRUE(wait_until([&] { return probe.Recorded() > 0; }, 5000ms));
    const size_t firstSent = frame_at(Clock::now());
    {
        testsupport::ChildProcess gst(gstreamer_sender(dir.file("first.raw")));
        EXPECT_EQ(gst.Wait(std::chrono::milliseconds(20000)), 0) << gst.Output();
    }
    const size_t stopped = frame_at(Clock::now());
    const std::string lostLine = std::string(kStreamLine) + " - no packets: the stream is lost, waiting for it";
    EXPECT_TRUE(wait_until([&] { return program.Out().find(lostLine) != std::string::npos; }, 5000ms)) << program.Out();
    const size_t restarted = frame_at(Clock::now());
    {
        testsupport::ChildProcess gst(gstreamer_sender(dir.file("again.raw")));
        EXPECT_EQ(gst.Wait(std::chrono::milliseconds(20000)), 0) << gst.Output();
    }
    ASSERT_TRUE(wait_until([&] { return probe.Recorded() >= frames || !program.Alive(); }, 30000ms));
    const std::string printed = program.Out();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    const std::vector<float>& out = probe.Record(0);

    // The first sender's marks, one a second: the stream plays at one latency throughout.
    const std::vector<size_t> first = marks(out, firstSent, stopped + kRate);
    ASSERT_GE(first.size(), 4u) << "the stream did not come through\n" << printed << program.Err();
    // Without the rate follower every frame of the stream is played once: the marks are a second
    // of frames apart, to the frame (a step of the time line would move them by its length).
    long shortest = kRate, longest = 0;
    for (size_t k = 1; k < first.size(); ++k) {
        const long spacing = static_cast<long>(first[k] - first[k - 1]);
        shortest = std::min(shortest, spacing);
        longest = std::max(longest, spacing);
        EXPECT_NEAR(static_cast<double>(spacing), kRate, 1.0) << "mark " << k;
    }
    // Its first mark is sent 0.5 s after the sender's start (the sender's own start-up included).
    const double latency = (static_cast<double>(first[0]) - static_cast<double>(firstSent)) / kRate - 0.5;
    std::printf("AES67 stream to the Normal output: %zu marks, spaced %ld to %ld frames; latency from the sender's "
                "start %.3f s\n",
                first.size(), shortest, longest, latency);
    // The tone at the level it was sent with (a second between two marks).
    const double level = rms(out, first[1] + kRate / 10, first[1] + kRate / 10 + kRate / 3);
    std::printf("level %.2f dBFS, sent %.2f dBFS\n", 20.0 * std::log10(level), 20.0 * std::log10(kAmplitude / std::sqrt(2.0)));
    EXPECT_NEAR(20.0 * std::log10(level), 20.0 * std::log10(kAmplitude / std::sqrt(2.0)), 1.0);
    // The new sender is heard within a second of its start.
    size_t back = restarted;
    while (back < out.size() && std::fabs(out[back]) < 1e-3f) ++back;
    ASSERT_LT(back, out.size()) << "the restarted sender was not heard\n" << printed;
    const double backAfter = static_cast<double>(back - restarted) / kRate;
    std::printf("restarted sender heard %.3f s after its start\n", backAfter);
    EXPECT_LT(backAfter, 1.0);
    const std::vector<size_t> again = marks(out, restarted, out.size());
    EXPECT_GE(again.size(), 2u);
    // The route said so: the stream, lost, and back.
    const size_t heard = printed.find(std::string(kStreamLine) + "\n");
    ASSERT_NE(heard, std::string::npos) << printed;
    const size_t lostAt = printed.find(lostLine, heard);
    ASSERT_NE(lostAt, std::string::npos) << printed;
    EXPECT_NE(printed.find(std::string(kStreamLine) + "\n", lostAt), std::string::npos) << printed;
}

// Input 2 takes an AES67 stream too: its device list offers none, but a device value of an AES67
// choice in its section (kept as its number) with its own stream items does, here added to the
// normal input, which stays silent on JACK.
TEST(Aes67Input, Input2TakesAStreamOfItsOwn) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    testsupport::ScopedNetNamespace ns;
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    Aes67Run run;
    testsupport::write_file(run.dir.file("tone.raw"), marked_tone(3));
    const int frames = 5 * kRate;
    ASSERT_TRUE(run.Start("[Soundcard - Input 2]\nEnabled=1\nDevice ID=-299999\nAdd to normal Input=1\n"
                          "AES67 Subrange=69\nAES67 Port=262\n",
                          frames));
    e2e::OrlavexProcess& program = run.program;
    JackProbe& probe = *run.probe;
    run.Record(frames);
    {
        testsupport::ChildProcess gst(gstreamer_sender(run.dir.file("tone.raw"), "239.69.1.6"));
        EXPECT_EQ(gst.Wait(std::chrono::milliseconds(20000)), 0) << gst.Output();
    }
    ASSERT_TRUE(wait_until([&] { return probe.Recorded() >= frames || !program.Alive(); }, 30000ms));
    const std::string printed = program.Out();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    EXPECT_NE(printed.find("Input 2: AES67 stream 239.69.1.6:5004\n"), std::string::npos) << printed;
    const std::vector<float>& out = probe.Record(0);
    const std::vector<size_t> found = marks(out, 0, out.size());
    ASSERT_GE(found.size(), 2u) << "the stream did not come through\n" << printed << program.Err();
    const double level = rms(out, found[0] + kRate / 10, found[0] + kRate / 10 + kRate / 3);
    EXPECT_NEAR(20.0 * std::log10(level), 20.0 * std::log10(kAmplitude / std::sqrt(2.0)), 1.0);
}

}  // namespace
