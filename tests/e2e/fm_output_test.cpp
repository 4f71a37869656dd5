// The JACK edition at a 192 kHz server rate with a settings file that switches the FM output on
// (on JACK) together with the FM transmitter, its stereo encoder and its RDS encoder (the factory
// settings leave all of them off): fm_l carries the composite. A tone on the left channel alone
// and then on the right alone is decoded from the composite with the pilot as the only reference
// (the tests' stereo decoder); the pilot sits at the factory injection, the composite's peaks stay
// within full modulation, and the tests' RDS decoder reads the factory PI and PS with no block
// errors once synchronised.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fmrds/rds_render.h"
#include "fmrds/uecp_test_util.h"
#include "jack_edition_run.h"
#include "support/float_rows.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using testsupport::command_output;
using testsupport::keyed_value;
using testsupport::source_file;
using uecptest::udp_unread;

constexpr int kRate = 192000;
constexpr double kTone = 1000.0;
constexpr double kToneLevel = 0.25;    // -12 dBFS
constexpr double kFactoryPilot = 9.0;  // % of full modulation
// Full modulation at the FM output's factory level: full scale of the port, where the output's
// sample limit cuts whatever goes beyond.
constexpr double kModulationLimit = 1.0;
// A PS text without the blanks the encoder may pad it with.
std::string trimmed(const std::string& ps) {
    const size_t a = ps.find_first_not_of(' '), b = ps.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : ps.substr(a, b - a + 1);
}
constexpr char kFmOn[] =
    "[Orlavex]\n"
    "[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n"
    "[FM Transmitter]\nEnabled=1\nStereo encoder enabled=1\nRDS encoder enabled=1\n";
// The same with the station's own RDS data: PI C201, a plain PS, programme type 10 with TP on,
// and two method-A alternative frequencies (89.1 and 101.5 MHz: AF codes 16 and 140).
const std::string kFmRdsData = std::string(kFmOn) +
                               "RDS PI=49665\nRDS PS text=ORLAVEX\nRDS PTY=10\nRDS TP=1\nAF method=A\n"
                               "RDS Alternative frequency 1=89.1\nRDS Alternative frequency 2=101.5\n";
constexpr unsigned kStationPi = 0xC201, kStationPty = 10;
constexpr unsigned kAfCodes[] = {16, 140};

class FmOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    // Plays the signal into the program until the probe recorded frames frames, then quits the
    // program; out gets what the program wrote on standard output before the quit.
    void PlayAndQuit(const std::vector<std::vector<float>>& signal, int frames, std::string& out) {
        run.probe->Play(signal);
        run.WatchRecording(frames, frames, std::chrono::seconds(30));
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
        out = run.program.Out();
        run.QuitAndCheck();
    }
    // Starts the program on the settings file (the FM output on the graph's fifth and sixth
    // playback ports, recorded by the probe) and waits until its remote control takes a TCP
    // connection on tcpPort (client, left open) and has bound udpPort.
    void StartWithRemoteControl(const std::string& file, int frames, int tcpPort, int udpPort, int& client) {
        ASSERT_TRUE(run.Start(kRate, 1024, frames, file.c_str(), 6));
        ASSERT_TRUE(run.WaitConnected());
        ASSERT_TRUE(run.ConnectProbe("fm_l", "fm_r"));
        ASSERT_TRUE(testsupport::wait_until([&] { return (client = uecptest::tcp_connect(tcpPort)) >= 0; }))
            << run.program.Err();
        ASSERT_TRUE(testsupport::wait_until([&] { return udp_unread(udpPort) >= 0; }))
            << "no UDP server on port " << udpPort << "\n" << run.program.Err();
    }
    e2e::JackEditionRun run;
};

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositeCarriesStereoPilotAndRdsAt192kHz) {
    const int seconds = std::clamp(e2e::e2e_seconds(), 6, 12);
    const int frames = seconds * kRate;
    // The FM output plays to the graph's fifth and sixth playback ports.
    ASSERT_TRUE(run.Start(kRate, 1024, frames, kFmRdsData.c_str(), 6));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe("fm_l", "fm_r"));
    JackProbe& probe = *run.probe;
    // The tone on the left alone for the first half, on the right alone after that.
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames), 0.0f));
    for (int i = 0; i < frames; ++i)
        tone[i < frames / 2 ? 0 : 1][size_t(i)] = float(kToneLevel * std::sin(2.0 * M_PI * kTone * i / kRate));
    probe.Play(tone);
    run.WatchRecording(frames, frames, std::chrono::seconds(seconds + 30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(probe.Recorded(), frames) << "the server stalled";
    const std::string out = run.program.Out();
    run.QuitAndCheck();
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;
    // The route reports the FM output open on JACK, as it reports Input and Normal output.
    EXPECT_NE(out.find("\nFM output: Jack\n"), std::string::npos) << out;

    // The composite from the first second on (past the start and the latency).
    const std::vector<float>& rec = probe.Record(0);
    const std::vector<float> mpx(rec.begin() + kRate, rec.begin() + frames);
    double peak = 0.0;
    for (float v : mpx) peak = std::max(peak, double(std::fabs(v)));
    std::printf("FM output peak %.4f of full scale (limit %.2f)\n", peak, kModulationLimit);
    ASSERT_GT(peak, 0.01) << "the FM output carries no composite\n" << both;
    // The output's sample limit is full modulation, so a composite beyond it would be cut there:
    // no sample may reach it.
    EXPECT_LT(peak, kModulationLimit) << "composite peaks at or beyond full modulation";

    testsupport::TempDir dir;
    const std::string text = e2e::decode_mpx_stereo(mpx, kRate, int(kTone), dir.file("mpx.f32"));
    ASSERT_FALSE(text.empty()) << "the multiplex could not be written for the decoder";
    std::printf("%s", text.c_str());
    EXPECT_NEAR(20.0 * std::log10(keyed_value(text, "PILOT") / kFactoryPilot), 0.0, 0.2) << text;
    EXPECT_GE(keyed_value(text, "SEP_L"), 40.0) << text;
    EXPECT_GE(keyed_value(text, "SEP_R"), 40.0) << text;

    const std::string wav = dir.file("mpx.wav");
    ASSERT_TRUE(rds_write_wav(wav.c_str(), mpx.data(), int(mpx.size()), kRate));
    const std::string rds =
        command_output("/usr/bin/python3 " + source_file("tests/fmrds/rds_decode.py") + " mpx " + wav);
    EXPECT_EQ(keyed_value(rds, "ERRORS"), 0.0) << rds;
    EXPECT_GE(keyed_value(rds, "BLOCKS"), 100.0) << rds;
    // The settings file's RDS data is on air: every group carries its PI, its programme type and
    // TP; every PS the receiver reads whole (its four segments in a row) is its PS; the 0A groups
    // carry its two alternative frequencies after the count code (224 + 2).
    testsupport::PsReader reader;
    int whole = 0;
    std::string seen;
    std::vector<unsigned> afCodes;
    const std::vector<testsupport::RdsGroupWords> groups = testsupport::rds_groups(rds);
    for (const testsupport::RdsGroupWords& g : groups) {
        EXPECT_EQ(g.a, kStationPi) << std::hex << g.b;
        EXPECT_EQ((g.b >> 5) & 31, kStationPty) << std::hex << g.b;
        EXPECT_EQ((g.b >> 10) & 1, 1u) << std::hex << g.b;
        if ((g.b >> 11) != 0) continue;
        afCodes.push_back(g.c >> 8);
        afCodes.push_back(g.c & 255);
        if (!reader.Add(g)) continue;
        ++whole;
        seen += "\"" + reader.ps + "\" ";
        EXPECT_EQ(trimmed(reader.ps), "ORLAVEX") << "PS \"" << reader.ps << "\"";
    }
    std::printf("RDS: %zu groups, PS read whole: %s\n", groups.size(), seen.c_str());
    for (unsigned code : {224u + 2u, kAfCodes[0], kAfCodes[1]})
        EXPECT_NE(std::find(afCodes.begin(), afCodes.end(), code), afCodes.end()) << "AF code " << code;
    EXPECT_GE(groups.size(), 30u);
    EXPECT_GE(whole, 3) << rds;
}

// A loopback port that was free a moment ago (of the given socket type).
int free_port(int type) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

// The amplitude of a tone of hz in samples [from, from + n) at the server rate, as a share of
// full scale (a Hann-windowed single bin; exact for a tone on a bin, i.e. a whole number of
// periods in the window).
double tone_amplitude(const std::vector<float>& x, size_t from, size_t n, double hz) {
    double re = 0.0, im = 0.0, sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
        const double phase = 2.0 * M_PI * hz * double(i) / kRate;
        re += w * x[from + i] * std::cos(phase);
        im -= w * x[from + i] * std::sin(phase);
        sum += w;
    }
    return 2.0 * std::hypot(re, im) / sum;
}

// Seconds from the start of the recording to where a tone of hz played from its first frame
// shows in it: the end of the first 2 ms window (a whole number of periods of the tone, the pilot
// and the RDS carrier) in which the tone has a tenth of its amplitude over [settledFrom,
// settledFrom + 1 s); the recording's length when it never does.
double tone_onset_seconds(const std::vector<float>& x, size_t settledFrom, double hz) {
    constexpr size_t kWindow = kRate / 500;
    const double settled = tone_amplitude(x, settledFrom, kRate, hz);
    for (size_t from = 0; from + kWindow <= x.size(); from += kWindow / 2)
        if (tone_amplitude(x, from, kWindow, hz) >= 0.1 * settled) return double(from + kWindow) / kRate;
    return double(x.size()) / kRate;
}

// The PS texts the decoder read whole (a PS's four segments in a row), in order.
std::vector<std::string> whole_ps_reads(const std::vector<testsupport::RdsGroupWords>& groups) {
    std::vector<std::string> reads;
    testsupport::PsReader reader;
    for (const testsupport::RdsGroupWords& g : groups)
        if (reader.Add(g)) reads.push_back(reader.ps);
    return reads;
}

// A settings file that also opens the first two remote-control inputs: server 1 takes UECP frames
// over TCP on a loopback port, server 2 text commands over UDP on another. Both get a flood of
// malformed input (5,000 frames with bad checksums, lying lengths, broken byte stuffing and
// random bodies over TCP; 5,000 lines of 9 KB, NULs and random bytes over UDP); then a PS sent as
// a UECP frame over TCP goes on air, and halfway through the run a different PS sent as a text
// command over UDP replaces it. The tests' RDS decoder reads both whole from the composite, in
// that order, the text command's PS to the end and nothing else after it, with no block errors;
// the program's audio keeps passing to the end.
ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositeCarriesAPsSentByRemoteControl) {
    const int seconds = std::clamp(e2e::e2e_seconds(), 8, 12);
    const int frames = seconds * kRate;
    const int tcpPort = free_port(SOCK_STREAM), udpPort = free_port(SOCK_DGRAM);
    ASSERT_GT(tcpPort, 0);
    ASSERT_GT(udpPort, 0);
    const std::string file = std::string(kFmOn) + "Enable UECP=1\nMode=UECP\nTCP/UDP=TCP\nUECP Port=" +
                             std::to_string(tcpPort) + "\nEnable UECP 1=1\nMode 1=ASCII\nUCP/UDP 1=UDP\nUECP Port 1=" +
                             std::to_string(udpPort) + "\n";
    int client = -1;
    ASSERT_NO_FATAL_FAILURE(StartWithRemoteControl(file, frames, tcpPort, udpPort, client));
    const int udp = uecptest::udp_socket();
    ASSERT_GE(udp, 0);
    // Everything the text server has been sent is read (the table shows none unread).
    const auto udpRead = [&] { return testsupport::wait_until([&] { return udp_unread(udpPort) == 0; }, 5000); };

    std::mt19937 random(77);
    for (int i = 0; i < 5000; ++i) {
        const uecptest::Bytes f = uecptest::malformed_frame(i, random);
        ASSERT_TRUE(uecptest::send_all(client, f.data(), f.size())) << i;
    }
    // The lines go in small batches, each read before the next is sent, so the flood reaches the
    // parser instead of overflowing the socket's queue; some of them set a PS of their own (a
    // 9 KB "PS=XXX..." one), and the last is a line of NULs that sets nothing. Once the queue is
    // empty, the server has parsed every line but the last.
    for (int i = 0; i < 5000; ++i) {
        const std::string line = uecptest::malformed_line(i, random);
        ASSERT_TRUE(uecptest::send_udp(udp, udpPort, line.data(), line.size())) << i;
        if (i % 8 == 7) {
            ASSERT_TRUE(udpRead()) << "the text server stopped reading at line " << i;
        }
    }
    const std::string nothing = uecptest::malformed_line(1, random);
    ASSERT_TRUE(uecptest::send_udp(udp, udpPort, nothing.data(), nothing.size()));
    ASSERT_TRUE(udpRead());

    const std::string framePs = "FRAMEPS1", textPs = "TEXTCMD2";
    uecptest::Bytes element = {0x02, 0, 0};
    element.insert(element.end(), framePs.begin(), framePs.end());
    const uecptest::Bytes frame = uecptest::frame(element);
    ASSERT_TRUE(uecptest::send_all(client, frame.data(), frame.size()));
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames), 0.0f));
    for (int i = 0; i < frames; ++i)
        tone[0][size_t(i)] = tone[1][size_t(i)] = float(kToneLevel * std::sin(2.0 * M_PI * kTone * i / kRate));
    run.probe->Play(tone);
    // Halfway through the analysed part (from the first second on), the text command.
    const int half = kRate + (frames - kRate) / 2;
    run.WatchRecording(half, half, std::chrono::seconds(30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_GE(run.probe->Recorded(), half) << "the server stalled";
    const std::string command = "PS=" + textPs + "\r\n";
    ASSERT_TRUE(uecptest::send_udp(udp, udpPort, command.data(), command.size()));
    ASSERT_TRUE(udpRead());
    run.WatchRecording(frames, frames, std::chrono::seconds(30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
    run.QuitAndCheck();
    close(client);
    close(udp);
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;

    // The tone stays in the composite second by second to the end, as steady as it came in
    // (pilot and RDS alone carry nothing at 1 kHz): within 1 dB of its level in the first second
    // after the start, room for the chain's gain still settling; a stalled or broken output
    // loses it.
    const std::vector<float>& rec = run.probe->Record(0);
    const double settled = tone_amplitude(rec, size_t(kRate), kRate, kTone);
    ASSERT_GT(settled, 0.01) << "the composite carries no audio";
    for (int s = 1; s < seconds; ++s) {
        const double level = tone_amplitude(rec, size_t(s) * kRate, kRate, kTone);
        std::printf("second %d: 1 kHz at %.4f of full modulation\n", s, level);
        // 1 dB: room for the chain's gain still settling after the first second; a one-second window
        // of a steady tone reads its level to far better than that.
        EXPECT_NEAR(20.0 * std::log10(std::max(level, 1e-9) / settled), 0.0, 1.0) << "second " << s;
    }

    const std::vector<float> mpx(rec.begin() + kRate, rec.begin() + frames);
    testsupport::TempDir dir;
    const std::string wav = dir.file("mpx.wav");
    ASSERT_TRUE(rds_write_wav(wav.c_str(), mpx.data(), int(mpx.size()), kRate));
    const std::string rds =
        command_output("/usr/bin/python3 " + source_file("tests/fmrds/rds_decode.py") + " mpx " + wav);
    EXPECT_EQ(keyed_value(rds, "ERRORS"), 0.0) << rds;
    // Every PS read whole (its four segments in a row), in order.
    const std::vector<std::string> reads = whole_ps_reads(testsupport::rds_groups(rds));
    std::string seen;
    for (const std::string& ps : reads) seen += "\"" + ps + "\" ";
    std::printf("RDS PS read whole: %s\n", seen.c_str());
    const auto first = [&](const std::string& text) {
        return size_t(std::find(reads.begin(), reads.end(), text) - reads.begin());
    };
    const size_t fromFrame = first(framePs), fromText = first(textPs);
    ASSERT_LT(fromFrame, reads.size()) << "the frame's PS never went on air\n" << rds;
    ASSERT_LT(fromText, reads.size()) << "the text command's PS never went on air\n" << rds;
    ASSERT_LT(fromFrame, fromText) << "the text command's PS before the frame's";
    // The change may fall inside a read: the one read before the text command's PS may mix the
    // two texts segment by segment.
    const auto mixed = [&](const std::string& p) {
        for (size_t k = 0; k < 8; k += 2)
            if (p.compare(k, 2, framePs, k, 2) != 0 && p.compare(k, 2, textPs, k, 2) != 0) return false;
        return true;
    };
    for (size_t k = fromFrame; k < reads.size(); ++k) {
        if (k >= fromText)
            EXPECT_EQ(reads[k], textPs) << "read " << k << " after the text command's PS";
        else if (k + 1 == fromText)
            EXPECT_TRUE(mixed(reads[k])) << "read " << k << ": \"" << reads[k] << "\"";
        else
            EXPECT_EQ(reads[k], framePs) << "read " << k << " before the text command's PS";
    }
    const auto count = [&](const std::string& text) { return std::count(reads.begin(), reads.end(), text); };
    EXPECT_GE(count(framePs), 3) << rds;
    EXPECT_GE(count(textPs), 3) << rds;
}

// The remote control as a station's playout drives it, on three servers: text commands over TCP
// and over UDP, UECP frames over TCP. First the bad-input table on every port (random bytes, a
// command cut off by the connection's end, 200 connections one after the other); then on the
// TCP text port a RadioText and later a PS, each sent as two segments 100 ms apart, and a PS on
// each of the other ports. The tests' RDS decoder reads the composite: no block errors; every
// RadioText and PS read whole is one that was sent whole, never the part a segment carried; the
// new RadioText (A/B flag toggled) from its first characters on at the end of the old text's
// transmission under way when the command came, not after another one, and the whole text after
// it; the three later PS in order.
// Alone: the decoder synchronises once, so any audio the program drops from its output breaks
// the block framing from there on. Beside the other tests of a many-core run the program's output
// writer has been seen to come over 100 ms late, after which the output skips ahead (a gap the
// program does not report); alone it has not.
ORLAVEX_LABELS("long serial");
TEST_F(FmOutput, CompositeCarriesPlayoutTextsWhole) {
    constexpr int seconds = 15;
    const int frames = seconds * kRate;
    const int textPort = free_port(SOCK_STREAM), udpPort = free_port(SOCK_DGRAM), framePort = free_port(SOCK_STREAM);
    ASSERT_GT(textPort, 0);
    ASSERT_GT(udpPort, 0);
    ASSERT_GT(framePort, 0);
    // A PS of its own: the factory PS scrolls, and every new PS text sends PS groups seven to one.
    const std::string file = std::string(kFmOn) + "RDS PS text=ORLAVEX\nEnable UECP=1\nMode=ASCII\nTCP/UDP=TCP\nUECP Port=" +
                             std::to_string(textPort) + "\nEnable UECP 1=1\nMode 1=ASCII\nUCP/UDP 1=UDP\nUECP Port 1=" +
                             std::to_string(udpPort) + "\nEnable UECP 2=1\nMode 2=UECP\nUCP/UDP 2=TCP\nUECP Port 2=" +
                             std::to_string(framePort) + "\n";
    int text = -1;
    ASSERT_NO_FATAL_FAILURE(StartWithRemoteControl(file, frames, textPort, udpPort, text));
    const int udp = uecptest::udp_socket();
    ASSERT_GE(udp, 0);
    const auto send = [](int fd, const std::string& s) { return uecptest::send_all(fd, s.data(), s.size()); };
    const std::string oldRt = "OLD RADIO TEXT", newRt = "NEW RADIO TEXT FROM THE PLAYOUT";
    ASSERT_TRUE(send(text, "RT=" + oldRt + "\r\n"));
    // The programme: a tone, from which the recording starts.
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames), 0.0f));
    for (int i = 0; i < frames; ++i)
        tone[0][size_t(i)] = tone[1][size_t(i)] = float(kToneLevel * std::sin(2.0 * M_PI * kTone * i / kRate));
    run.probe->Play(tone);

    // The bad-input table: each port takes it and a later command (below).
    std::mt19937 random(182);
    const auto noise = [&](size_t n) {
        std::string b(n, '\0');
        for (char& c : b) c = char(random());
        return b;
    };
    for (int port : {textPort, framePort}) {
        SCOPED_TRACE(port);
        int fd = uecptest::tcp_connect(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send(fd, noise(64 * 1024)));
        close(fd);
        // A command cut off by the end of its connection (it runs as it stands: an empty PTY).
        fd = uecptest::tcp_connect(port);
        ASSERT_GE(fd, 0);
        const uecptest::Bytes half = uecptest::frame({0x02, 0, 0, 'H', 'A', 'L', 'F', ' ', 'F', 'R', 'M'});
        ASSERT_TRUE(port == textPort ? send(fd, "PTY=") : uecptest::send_all(fd, half.data(), half.size() / 2));
        close(fd);
        ASSERT_TRUE(uecptest::connections_one_by_one(port, 200));
    }
    for (int k = 0; k < 64; ++k) {
        const std::string d = noise(1024);
        ASSERT_TRUE(uecptest::send_udp(udp, udpPort, d.data(), d.size()));
        if (k % 8 == 7) {
            ASSERT_TRUE(testsupport::wait_until([&] { return udp_unread(udpPort) == 0; }, 5000));
        }
    }
    ASSERT_TRUE(uecptest::send_udp(udp, udpPort, "PTY=", 4));
    // The text port's client is replaced by the table's connections: a new one.
    close(text);
    text = uecptest::tcp_connect(textPort);
    ASSERT_GE(text, 0);

    // Commands in two segments, 100 ms apart (a playout that writes a line in pieces); the
    // frame at which each one was complete.
    const auto split = [&](const std::string& a, const std::string& b) {
        EXPECT_TRUE(send(text, a));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int at = run.probe->Recorded();
        EXPECT_TRUE(send(text, b));
        return at;
    };
    // The new RadioText once the rotation sends one RadioText group to each PS group (the PS
    // unchanged for its first six transmissions, about 2.6 s).
    run.WatchRecording(4 * kRate, 4 * kRate, std::chrono::seconds(30));
    const int rtSent = split("RT=NEW RADIO TE", "XT FROM THE PLAYOUT\r\n");
    run.WatchRecording(8 * kRate, 8 * kRate, std::chrono::seconds(30));
    const std::string splitPs = "SPLITPS1", udpPs = "UDPTEXT2", framePs = "UECPPS03";
    split("PS=SPLI", "TPS1\r\n");
    run.WatchRecording(10 * kRate, 10 * kRate, std::chrono::seconds(30));
    const std::string udpCommand = "PS=" + udpPs + "\n";
    ASSERT_TRUE(uecptest::send_udp(udp, udpPort, udpCommand.data(), udpCommand.size()));
    run.WatchRecording(12 * kRate, 12 * kRate, std::chrono::seconds(30));
    int frameClient = uecptest::tcp_connect(framePort);
    ASSERT_GE(frameClient, 0);
    uecptest::Bytes element = {0x02, 0, 0};
    element.insert(element.end(), framePs.begin(), framePs.end());
    const uecptest::Bytes frame = uecptest::frame(element);
    ASSERT_TRUE(uecptest::send_all(frameClient, frame.data(), frame.size()));
    run.WatchRecording(frames, frames, std::chrono::seconds(30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
    run.QuitAndCheck();
    close(text);
    close(frameClient);
    close(udp);
    // Lost or late audio breaks the decoder's block framing from there on (it synchronises once):
    // a failure says whether the program reported any, to tell it from a fault of the encoder.
    const std::string lost = e2e::overrun_lines(run.program.Out() + run.program.Err());
    const std::string lostNote =
        lost.empty() ? "the program reported no lost or late audio\n" : "the program reported:\n" + lost;

    const std::vector<float>& rec = run.probe->Record(0);
    testsupport::TempDir dir;
    const std::string wav = dir.file("mpx.wav");
    ASSERT_TRUE(rds_write_wav(wav.c_str(), rec.data(), frames, kRate));
    const std::string rds =
        command_output("/usr/bin/python3 " + source_file("tests/fmrds/rds_decode.py") + " mpx " + wav);
    EXPECT_EQ(keyed_value(rds, "ERRORS"), 0.0) << lostNote << rds;
    const double sync = keyed_value(rds, "SYNC");
    ASSERT_FALSE(std::isnan(sync)) << rds;
    const std::vector<testsupport::RdsGroupWords> groups = testsupport::rds_groups(rds);
    // Group k starts 104 k bits after the first synchronised block (no block errors).
    const auto groupSeconds = [&](size_t k) { return (sync + 104.0 * double(k)) / 1187.5; };
    const auto padded = [](const std::string& t, size_t n) { return t + std::string(n - t.size(), ' '); };

    // RadioText: every 2A group, by A/B flag; a text is read whole once its sixteen segments
    // came in a row under one flag.
    int oldAb = -1, firstNewAddress = -1;
    int lastAb = -1, lastAddress = -1, beforeNewAb = -1, beforeNewAddress = -1;  // RadioText groups
    double firstNew = -1.0, wholeNew = -1.0;
    std::vector<double> oldStarts;  // where a transmission of the old text began
    std::string rt(64, '?');
    int expect = 0, rtAb = -1;
    std::vector<std::string> rtReads;
    for (size_t k = 0; k < groups.size(); ++k) {
        const testsupport::RdsGroupWords& g = groups[k];
        if ((g.b >> 11) != 4) continue;
        const int ab = int((g.b >> 4) & 1), address = int(g.b & 15);
        const std::string chars = {char(g.c >> 8), char(g.c & 255), char(g.d >> 8), char(g.d & 255)};
        if (ab != rtAb) {
            rtAb = ab;
            expect = 0;
        }
        expect = address == expect ? expect + 1 : (address == 0 ? 1 : 0);
        rt.replace(size_t(4 * address), 4, chars);
        if (address == 0 && chars == oldRt.substr(0, 4)) {
            oldAb = ab;
            oldStarts.push_back(groupSeconds(k));
        }
        if (firstNew < 0.0 && oldAb >= 0 && ab != oldAb && chars == padded(newRt, 64).substr(size_t(4 * address), 4)) {
            firstNew = groupSeconds(k);
            firstNewAddress = address;
            beforeNewAb = lastAb;
            beforeNewAddress = lastAddress;
        }
        lastAb = ab;
        lastAddress = address;
        if (expect < 16) continue;
        expect = 0;
        rtReads.push_back(rt);
        if (wholeNew < 0.0 && rt == padded(newRt, 64)) wholeNew = groupSeconds(k);
    }
    ASSERT_GE(oldAb, 0) << "the old RadioText never went on air\n" << rds;
    for (const std::string& r : rtReads)
        EXPECT_TRUE(r == padded(oldRt, 64) || r == padded(newRt, 64)) << "a RadioText read whole: \"" << r << "\"";
    const double commanded = double(rtSent) / kRate;
    ASSERT_GT(firstNew, 0.0) << "the new RadioText never went on air with its A/B flag toggled\n" << rds;
    ASSERT_GT(wholeNew, 0.0) << "the new RadioText was never read whole\n" << rds;
    std::printf("new RadioText: first group %.2f s, read whole %.2f s after its command\n", firstNew - commanded,
                wholeNew - commanded);
    // The encoder starts a new text where the text on air ends, so the new one waits for the
    // rest of the old text's transmission under way (up to one whole transmission, 2.8 s of
    // 64 characters while RadioText takes every other group) and never for another. The
    // composite leaves the program some time after the encoder made it, at most the time the
    // programme's tone takes through the whole chain (the encoder's signal joins the programme
    // on its way through and goes out with it). A transmission of the old text that shows more
    // than that after the command, and 0.1 s more (the test reads the recorded count while the
    // server plays on, and the program's remote-control thread takes the command a little after
    // it was sent), is one the encoder began with the new text in hand.
    const double throughChain = tone_onset_seconds(rec, size_t(3 * kRate), kTone);
    const double encoderToOutput = throughChain + 0.1;
    std::printf("the tone came through after %.3f s; the old RadioText began at", throughChain);
    for (double start : oldStarts) std::printf(" %+.2f", start - commanded);
    std::printf(" s from the new one's command\n");
    EXPECT_EQ(firstNewAddress, 0) << "the new RadioText began in its middle\n" << rds;
    EXPECT_TRUE(beforeNewAb == oldAb && beforeNewAddress == 15)
        << "the new RadioText did not follow the old one's last characters\n" << rds;
    for (double start : oldStarts)
        EXPECT_FALSE(start >= commanded + encoderToOutput && start < firstNew)
            << "the old RadioText began again " << start - commanded << " s after the new one was sent\n" << rds;

    // PS: every read whole.
    const std::vector<std::string> reads = whole_ps_reads(groups);
    const auto first = [&](const std::string& t) { return size_t(std::find(reads.begin(), reads.end(), t) - reads.begin()); };
    const size_t a = first(splitPs), b = first(udpPs), c = first(framePs);
    ASSERT_LT(a, reads.size()) << "the split PS never went on air whole\n" << rds;
    ASSERT_LT(b, reads.size()) << "the UDP port's PS never went on air\n" << rds;
    ASSERT_LT(c, reads.size()) << "the frame port's PS never went on air\n" << rds;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // Every PS read whole is one that was sent whole: nothing of the split command's first
    // segment alone, nor of the bad input.
    for (const std::string& r : reads)
        EXPECT_TRUE(r == "ORLAVEX " || r == splitPs || r == udpPs || r == framePs) << "a PS read whole: \"" << r << "\"";
}

// The level of the multiplex's 6-15 kHz band (the sum signal's highs) against its 0.2-5 kHz band,
// in dB, over samples [from, to) at the server rate.
double highs_in_the_sum(const std::vector<float>& mpx, size_t from, size_t to) {
    testsupport::TempDir dir;
    const std::string file = dir.file("mpx.f32");
    if (!testsupport::write_float_rows(file, {&mpx}, from, to)) return -999.0;
    const std::string program = "import numpy as np\n"
                                "m = np.fromfile('" + file + "', dtype=np.float32).astype(np.float64)\n"
                                "p = np.abs(np.fft.rfft(m * np.hanning(len(m)))) ** 2\n"
                                "f = np.fft.rfftfreq(len(m), 1 / " + std::to_string(kRate) + ")\n"
                                "h = np.sum(p[(f >= 6000) & (f <= 15000)]); l = np.sum(p[(f >= 200) & (f <= 5000)])\n"
                                "print(10 * np.log10(max(h, 1e-30) / max(l, 1e-30)))\n";
    const std::vector<double> v = testsupport::python_numbers(program);
    return v.size() == 1 ? v[0] : -999.0;
}

// With the advanced clipper on as well (its composite clipper is on in the factory settings) at a
// 192 kHz server rate the composite clipper runs on the multiplex that the FM output carries. The
// output's sample limit is full modulation and cuts whatever goes beyond, so the run counts the
// samples at that limit. Three programmes in turn, each hot enough to be clipped hard: noise 6 dB
// over full scale, tones 12 dB over (1 kHz left, 700 Hz right) and 5 ms bursts of 2 kHz every
// 50 ms on the side only (left = -right), 12 dB over; each is judged after its first second, when
// the chain's levels have settled. The composite clipper clips the multiplex with the pilot and
// the RDS signal in it (its frames are formed with the multiplex block's additive signal), so no
// share of the deviation is set aside for them. Noise, which the plain clipper leaves past full
// modulation (about 1.6 % of its samples at the limit), touches it about a third as often (about
// 0.5 %: the isolated peaks of the highs the stereo clipper puts back after its band clips), and
// keeps its highs: the sum signal's 6-15 kHz band stays within a few dB of its 0.2-5 kHz band
// (a frame step that dropped the band above 5 kHz left it 49 dB down). The tones do not: their
// clipped multiplex overshoots by a few per cent even with the pilot and RDS off, and with both on
// about half of the 13.5 % they take lands over the limit; the bursts touch it now and then. Their
// shares are printed only. The clipper's frames carry the very pilot and RDS samples that the FM
// output adds (the engine tests' CompositeModelReal); what stays over the limit is what the
// clipper's iterations have not taken off by their last one: a correction that follows the pilot's
// or the RDS carrier's phase lies around 19 or 57 kHz, where the frame's way back to the two
// channels filters it out, so each iteration removes only part of the injection's excess (more
// iterations bring the tones' peak down step by step).
// The programmes are judged flat: FM pre-emphasis is off. With it on (and no final clipper to hold
// the lifted highs) the noise's band above 5 kHz comes up to 13.7 dB hotter and reaches the limit
// more often (about 1.8 %); the pre-emphasis runs below measure what it lifts.
constexpr char kFmClipperOn[] =
    "[Orlavex]\n"
    "[Common]\nExtra loudness - Enabled=1\n"
    "[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n"
    "[FM Transmitter]\nEnabled=1\nStereo encoder enabled=1\nRDS encoder enabled=1\nPre-emphasize=0\n";

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositeClipperHoldsTheMultiplexAt192kHz) {
    constexpr int kSegment = 4 * kRate;
    // The share of a held programme's samples that may touch the limit (isolated peaks), and how
    // far below its mids the sum's highs may lie.
    constexpr double kHeldShare = 0.01, kHighsDb = -10.0;
    struct Programme {
        const char* name;
        bool held;
        std::function<void(int, float&, float&)> sample;  // sample t of the segment, left and right
    };
    const double over12 = std::pow(10.0, 12.0 / 20.0), over6 = std::pow(10.0, 6.0 / 20.0);
    const std::vector<std::vector<float>> noise = seeded_noise(2, kSegment, 6464);
    const Programme programmes[] = {
        // Uniform noise of +-0.5 has an RMS of 0.289: scaled to 6 dB over full-scale RMS (0.707).
        {"noise +6 dB", true,
         [&](int t, float& l, float& r) {
             const double g = over6 * 0.7071 / 0.2887;
             l = float(g * noise[0][size_t(t)]);
             r = float(g * noise[1][size_t(t)]);
         }},
        {"tones +12 dB", false,
         [&](int t, float& l, float& r) {
             l = float(over12 * std::sin(2.0 * M_PI * 1000.0 * t / kRate));
             r = float(over12 * std::sin(2.0 * M_PI * 700.0 * t / kRate + 0.5));
         }},
        {"side bursts +12 dB", false,
         [&](int t, float& l, float& r) {
             const int p = t % (kRate / 20);
             l = p < kRate / 200 ? float(over12 * std::sin(2.0 * M_PI * 2000.0 * p / kRate)) : 0.0f;
             r = -l;
         }},
    };
    constexpr int kCount = int(sizeof(programmes) / sizeof(programmes[0]));
    const int frames = kCount * kSegment + kRate;
    ASSERT_TRUE(run.Start(kRate, 1024, frames, kFmClipperOn, 6));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe("fm_l", "fm_r"));
    std::vector<std::vector<float>> play(2, std::vector<float>(size_t(frames), 0.0f));
    for (int k = 0; k < kCount; ++k)
        for (int t = 0; t < kSegment; ++t) {
            const size_t i = size_t(k * kSegment + t);
            programmes[k].sample(t, play[0][i], play[1][i]);
        }
    run.probe->Play(play);
    run.WatchRecording(frames, frames, std::chrono::seconds(kCount * 4 + 60));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
    const std::string out = run.program.Out();
    run.QuitAndCheck();
    EXPECT_NE(out.find("\nFM output: Jack\n"), std::string::npos) << out;
    // The composite follows the input within the program's latency (well under a second), so
    // each programme's second to fourth second is its own.
    const std::vector<float>& mpx = run.probe->Record(0);
    for (int k = 0; k < kCount; ++k) {
        SCOPED_TRACE(programmes[k].name);
        const size_t from = size_t(k * kSegment + kRate), to = size_t((k + 1) * kSegment);
        size_t atLimit = 0;
        double peak = 0.0;
        for (size_t i = from; i < to; ++i) {
            const double v = std::fabs(double(mpx[i]));
            if (v >= kModulationLimit * 0.9999) ++atLimit;
            peak = std::max(peak, v);
        }
        const double share = double(atLimit) / double(to - from);
        std::printf("%s: %.3f %% of the composite at the output limit, peak %.4f\n", programmes[k].name,
                    100.0 * share, peak);
        ASSERT_GT(peak, 0.3) << "the FM output carries no composite";
        if (programmes[k].held) {
            EXPECT_LE(share, kHeldShare) << atLimit << " samples at full modulation";
            const double highs = highs_in_the_sum(mpx, from, to);
            std::printf("%s: the sum's 6-15 kHz band %.1f dB against its 0.2-5 kHz band\n", programmes[k].name,
                        highs);
            EXPECT_GE(highs, kHighsDb) << "the FM output lost the programme's highs";
        }
    }
}

// A graph with only two playback ports leaves no room for the FM output beside the Normal output:
// the program says so and leaves the FM output off, and the Normal output plays as ever (the
// JACK device would otherwise fail as a whole).
TEST_F(FmOutput, TooFewPlaybackPortsLeaveItOffAndTheNormalOutputPlaying) {
    constexpr int kNormalRate = 48000;
    const int frames = 3 * kNormalRate;
    ASSERT_TRUE(run.Start(kNormalRate, 256, frames, kFmOn));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    const auto signal = seeded_noise(2, frames, 8484);
    std::string out;
    ASSERT_NO_FATAL_FAILURE(PlayAndQuit(signal, frames, out));
    EXPECT_NE(run.program.Err().find("FM output: the JACK server has too few playback ports\n"), std::string::npos)
        << run.program.Err();
    EXPECT_EQ(out.find("FM output: Jack"), std::string::npos) << out;
    for (int c = 0; c < 2; ++c) {
        const e2e::SignalCheck check = e2e::check_signal(signal[c], run.probe->Record(c), frames, kNormalRate, kNormalRate);
        std::printf("Normal output, channel %d: %s\n", c, check.Describe().c_str());
        ASSERT_FALSE(check.silent) << "the Normal output stayed silent";
        EXPECT_GE(check.lag, 0) << check.Describe();
        EXPECT_GE(check.compared, kNormalRate) << check.Describe();
    }
}

// A 48 kHz server cannot carry the composite (its stereo subcarrier and RDS lie above the
// server's Nyquist frequency): the FM output stays off and silent, the program says why once,
// and the Normal output plays as ever.
TEST_F(FmOutput, AServerRateTooLowForTheCompositeLeavesItOffAndSaysWhy) {
    constexpr int kNormalRate = 48000;
    const int frames = 2 * kNormalRate;
    ASSERT_TRUE(run.Start(kNormalRate, 256, frames, kFmOn, 6, 3));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe("fm_l", "out_l"));
    const auto signal = seeded_noise(3, frames, 4848);
    std::string out;
    ASSERT_NO_FATAL_FAILURE(PlayAndQuit(signal, frames, out));
    const std::string err = run.program.Err();
    const std::string why = "FM output: the JACK server runs at 48000 Hz; the composite needs at least 120000 Hz";
    EXPECT_NE(err.find(why), std::string::npos) << err;
    EXPECT_EQ(err.find(why), err.rfind(why)) << "said more than once:\n" << err;
    EXPECT_EQ(out.find("FM output: Jack"), std::string::npos) << out;
    const std::vector<float>& fm = run.probe->Record(0);
    EXPECT_EQ(std::count_if(fm.begin(), fm.begin() + frames, [](float v) { return v != 0.0f; }), 0)
        << "the FM output port carries a signal";
    const e2e::SignalCheck check = e2e::check_signal(signal[0], run.probe->Record(1), frames, kNormalRate, kNormalRate);
    ASSERT_FALSE(check.silent) << "the Normal output stayed silent";
    EXPECT_GE(check.lag, 0) << check.Describe();
}

// The level of the 19 kHz pilot in the multiplex, as a share of full modulation (1 = 100 %), over
// samples [from, to) at the server rate (a whole number of seconds, so the pilot lies on a bin).
double pilot_share(const std::vector<float>& mpx, size_t from, size_t to) {
    testsupport::TempDir dir;
    const std::string file = dir.file("mpx.f32");
    if (!testsupport::write_float_rows(file, {&mpx}, from, to)) return -1.0;
    const std::vector<double> v = testsupport::python_numbers(
        "import numpy as np\n"
        "m = np.fromfile('" + file + "', dtype=np.float32).astype(np.float64)\n"
        "w = np.hanning(len(m))\n"
        "x = np.abs(np.fft.rfft(m * w)) * 2 / np.sum(w)\n"
        "k = int(round(19000 * len(m) / " + std::to_string(kRate) + "))\n"
        "print(max(x[k - 1:k + 2]))\n");
    return v.size() == 1 ? v[0] : -1.0;
}

// What a settings file says about the encoders decides the multiplex: the program runs 5 s with
// the file, a tone on both channels; the pilot stands at the given share of full modulation (0:
// none, below -60 dB) and RDS groups are read with no block errors, or none at all.
void expect_encoders(e2e::JackEditionRun& run, const char* settings, double pilotPercent, bool rds) {
    const int frames = 5 * kRate;
    ASSERT_TRUE(run.Start(kRate, 1024, frames, settings, 6));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe("fm_l", "fm_r"));
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames), 0.0f));
    for (int i = 0; i < frames; ++i)
        tone[0][size_t(i)] = tone[1][size_t(i)] = float(kToneLevel * std::sin(2.0 * M_PI * kTone * i / kRate));
    run.probe->Play(tone);
    run.WatchRecording(frames, frames, std::chrono::seconds(40));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
    run.QuitAndCheck();
    // Four whole seconds past the start and the latency.
    const std::vector<float>& rec = run.probe->Record(0);
    const std::vector<float> mpx(rec.begin() + kRate, rec.begin() + frames);
    const double pilot = pilot_share(mpx, 0, mpx.size());
    ASSERT_GE(pilot, 0.0) << "python3 did not run";
    std::printf("pilot %.4f %% of full modulation\n", 100.0 * pilot);
    if (pilotPercent > 0.0)
        EXPECT_NEAR(20.0 * std::log10(100.0 * pilot / pilotPercent), 0.0, 0.2);
    else
        EXPECT_LT(20.0 * std::log10(std::max(pilot, 1e-12)), -60.0) << "a pilot without the stereo encoder";
    testsupport::TempDir dir;
    const std::string wav = dir.file("mpx.wav");
    ASSERT_TRUE(rds_write_wav(wav.c_str(), mpx.data(), int(mpx.size()), kRate));
    // Without a pilot the decoder takes its carrier from the subcarrier itself.
    const std::string text = command_output("/usr/bin/python3 " + source_file("tests/fmrds/rds_decode.py") +
                                            (pilotPercent > 0.0 ? " mpx " : " carrier ") + wav);
    const size_t groups = testsupport::rds_groups(text).size();
    std::printf("%zu RDS groups\n", groups);
    if (rds) {
        EXPECT_EQ(keyed_value(text, "ERRORS"), 0.0) << text;
        EXPECT_GE(groups, 20u) << text;
    } else {
        EXPECT_EQ(groups, 0u) << text;
    }
}

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositePilotFollowsTheFilesStereoEncoderWithoutRds) {
    expect_encoders(run,
                    "[Orlavex]\n[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n[FM Transmitter]\nEnabled=1\n"
                    "Stereo encoder enabled=1\nPilot signal volume=6.5\nRDS encoder enabled=0\n",
                    6.5, false);
}

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositeRdsWithoutTheStereoEncoderHasNoPilot) {
    expect_encoders(run,
                    "[Orlavex]\n[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n[FM Transmitter]\nEnabled=1\n"
                    "Stereo encoder enabled=0\nRDS encoder enabled=1\n",
                    0.0, true);
}


// The levels of tones in the multiplex (amplitude, as a share of full modulation) over samples
// [from, to) at the server rate (a whole number of seconds, so each tone lies on a bin).
std::vector<double> tone_shares(const std::vector<float>& mpx, size_t from, size_t to, const std::vector<int>& hz) {
    testsupport::TempDir dir;
    const std::string file = dir.file("mpx.f32");
    if (!testsupport::write_float_rows(file, {&mpx}, from, to)) return {};
    std::string list;
    for (int f : hz) list += std::to_string(f) + ",";
    return testsupport::python_numbers(
        "import numpy as np\n"
        "m = np.fromfile('" + file + "', dtype=np.float32).astype(np.float64)\n"
        "w = np.hanning(len(m))\n"
        "x = np.abs(np.fft.rfft(m * w)) * 2 / np.sum(w)\n"
        "for f in [" + list + "]:\n"
        "    k = int(round(f * len(m) / " + std::to_string(kRate) + "))\n"
        "    print(max(x[k - 1:k + 2]))\n");
}

// FM pre-emphasis reaches the multiplex: the program runs 4 s with a settings file that switches
// the FM transmitter on over the plain I/O path (mono, no RDS, composite clipping off) with the
// given pre-emphasis lines;
// tones of 100 Hz, 10 kHz and 15 kHz at -30 dBFS each on both channels. The multiplex's main
// channel carries the 10 and 15 kHz tones `composite` dB above the 100 Hz tone, the Normal
// output's left channel `normal` dB above it.
struct Lift {
    double at10k, at15k, tolerance;
};
void expect_preemphasis(e2e::JackEditionRun& run, const std::string& lines, Lift composite, Lift normal) {
    const int frames = 4 * kRate;
    // Over the plain I/O path: the factory chain's clippers and its 15 kHz low-pass would shape
    // the tones.
    const std::string settings = e2e::plain_settings(
        "[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n"
        "[FM Transmitter]\nEnabled=1\nStereo encoder enabled=0\nRDS encoder enabled=0\nUse composite clipping=0\n" +
        lines);
    ASSERT_TRUE(run.Start(kRate, 1024, frames, settings.c_str(), 6));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe("fm_l", "out_l"));
    const double level = std::pow(10.0, -30.0 / 20.0);
    std::vector<std::vector<float>> tones(2, std::vector<float>(size_t(frames), 0.0f));
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        tones[0][size_t(i)] = tones[1][size_t(i)] =
            float(level * (std::sin(2.0 * M_PI * 100.0 * t) + std::sin(2.0 * M_PI * 10000.0 * t) +
                           std::sin(2.0 * M_PI * 15000.0 * t)));
    }
    run.probe->Play(tones);
    run.WatchRecording(frames, frames, std::chrono::seconds(40));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
    run.QuitAndCheck();
    // Two whole seconds past the start and the latency.
    const char* names[2] = {"multiplex", "normal output"};
    const Lift lifts[2] = {composite, normal};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(names[k]);
        const std::vector<double> v = tone_shares(run.probe->Record(k), size_t(kRate), size_t(3 * kRate), {100, 10000, 15000});
        ASSERT_EQ(v.size(), 3u) << "python3 did not run";
        ASSERT_GT(v[0], 1e-4) << "no signal";
        const double d10 = 20.0 * std::log10(v[1] / v[0]), d15 = 20.0 * std::log10(v[2] / v[0]);
        std::printf("%s: 10 kHz %+.2f dB, 15 kHz %+.2f dB over 100 Hz\n", names[k], d10, d15);
        EXPECT_NEAR(d10, lifts[k].at10k, lifts[k].tolerance);
        EXPECT_NEAR(d15, lifts[k].at15k, lifts[k].tolerance);
    }
}

// A first-order pre-emphasis of time constant t lifts f by 10 log10(1 + (2 pi f t)^2) against
// 100 Hz (which it lifts by under 0.01 dB): 50 us gives 10.35 and 13.66 dB at 10 and 15 kHz,
// 75 us 13.66 and 17.07 dB. The Normal output is de-emphasized with the same curve back to flat
// unless the settings ask for a pre-emphasized output. Off, the chain passes the three tones alike.
constexpr Lift kFlat{0.0, 0.0, 0.2}, kLift50{10.35, 13.66, 0.5}, kLift75{13.66, 17.07, 0.5};

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositePreemphasisOf50MicrosecondsLiftsTheHighs) {
    expect_preemphasis(run, "Pre-emphasize=1\nPre-emphasis time=50\n", kLift50, kFlat);
}

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositePreemphasisOf75MicrosecondsLiftsTheHighsFurther) {
    expect_preemphasis(run, "Pre-emphasize=1\nPre-emphasis time=75\n", kLift75, kFlat);
}

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositePreemphasisReachesTheNormalOutputWhenItIsToBePreemphasized) {
    expect_preemphasis(run, "Pre-emphasize=1\nPre-emphasis time=50\nOutput is pre-emphasized=1\n", kLift50, kLift50);
}

ORLAVEX_LABELS("long");
TEST_F(FmOutput, CompositeWithoutPreemphasisIsFlat) {
    expect_preemphasis(run, "Pre-emphasize=0\n", kFlat, kFlat);
}

}  // namespace
