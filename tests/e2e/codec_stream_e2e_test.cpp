// The JACK edition with a settings file that switches on the FM transmitter with its stereo and
// RDS encoders and the composite codec (format 3, 320 kbit/s, error correction 16 + 4, a
// protected stream with a known key) towards two loopback receivers, one on 127.0.0.1 and one on
// ::1, bound before the program starts. Each receiver gets the data packets at the codec's packet
// rate and a quarter as many redundancy packets; the outside script deciphers every packet with
// its check byte right, and the tests' stream decoder decodes every data packet from the first
// reset block on. A 1 kHz tone at -20 dBFS played for 20 s is the strongest tone of decoded
// channels 1 and 2 and decodes steady: its amplitude within 0.1 dB over 10 ms windows, nothing
// within 100 Hz of it less than 80 dB under it; the data packets arrive on an even grid, within
// what the pacer's rate correction and the server's period allow; the program says once that
// the codec sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>

#include "codec/decoder/stream_decoder.h"
#include "codec/transport/packet_pacer.h"
#include "jack_edition_run.h"
#include "params/param_ids.h"
#include "support/test_support.h"
#include "support/transport_rig.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

constexpr int kRate = 192000;
constexpr double kTone = 1000.0;
constexpr double kToneLevel = 0.1;  // -20 dBFS
constexpr int kToneSeconds = 20;
constexpr int kCodecRate = 38400;
constexpr int kPeriod = 1024;  // the server's period, frames
constexpr double kPeriodSeconds = double(kPeriod) / kRate;
constexpr double kPacketSeconds = 2040.0 / kRate;  // a data packet's samples
constexpr char kKey[] = "8a1f0c3b5d7e9f2041628394a5b6c7d8";

// The FM pre-emphasis keeps its factory setting (on, 50 us): the codec takes the pre-emphasized
// transmitter signal, filtered in the chain's frames as a steady filter would.
// Over the plain I/O path: the factory state's AGC and multiband compressor would ride the
// tone's level and add sidebands of their own.
std::string settings_file(int portV4, int portV6) {
    return e2e::plain_settings(std::string("[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n"
                       "[FM Transmitter]\nEnabled=1\nStereo encoder enabled=1\nRDS encoder enabled=1\n"
                       "[Varnok Quillex]\n"
                       "Varnok Quillex Enabled=1\n"
                       "Varnok Quillex Redundancy packet delay=16\n"
                       "Varnok Quillex Redundancy packet overhead=4\n"
                       "Password protect stream=1\n"
                       "Stream hash key=") +
           kKey +
           "\n"
           "Varnok Quillex Enabled 1=1\nVarnok Quillex IP 1=127.0.0.1\nVarnok Quillex Port 1=" +
           std::to_string(portV4) +
           "\n"
           "Varnok Quillex Enabled 2=1\nVarnok Quillex IP 2=::1\nVarnok Quillex Port 2=" +
           std::to_string(portV6) + "\n");
}

// Protected packets deciphered by the outside script; every check byte must be right.
std::vector<std::vector<uint8_t>> decipher(const std::vector<std::vector<uint8_t>>& packets) {
    testsupport::TempDir dir;
    std::string wire;
    for (const auto& p : packets) {
        wire += char(p.size() >> 8);
        wire += char(p.size() & 255);
        wire.append(p.begin(), p.end());
    }
    const std::string in = dir.file("wire"), out = dir.file("plain");
    testsupport::write_file(in, wire);
    const std::string report = testsupport::python_output(
        testsupport::read_file(testsupport::source_file("tests/codec/transport/decipher_packets.py")),
        std::string(kKey) + ",@" + in + ":" + out);
    EXPECT_NE(report.find("RECORDS " + std::to_string(packets.size()) + " BADCHECK 0"), std::string::npos) << report;
    const std::string plain = testsupport::read_file(out);
    std::vector<std::vector<uint8_t>> result;
    for (size_t i = 0; i + 2 <= plain.size();) {
        const size_t n = (size_t(uint8_t(plain[i])) << 8) | uint8_t(plain[i + 1]);
        result.emplace_back(plain.begin() + std::ptrdiff_t(i + 2), plain.begin() + std::ptrdiff_t(i + 2 + n));
        i += 2 + n;
    }
    return result;
}

// The frequency (10 Hz steps, 100 Hz to 15 kHz) with the most power in x at rate.
double strongest_tone(const std::vector<float>& x, double rate) {
    double best = 0.0, bestPower = -1.0;
    for (double f = 100.0; f <= 15000.0; f += 10.0) {
        const double w = 2.0 * M_PI * f / rate;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            re += x[i] * std::cos(w * double(i));
            im -= x[i] * std::sin(w * double(i));
        }
        const double p = re * re + im * im;
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

struct Capture {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int64_t> arrivals;  // the kernel's stamps, ns
};

// Times against places (seconds both) and the straight line fitted to them (least squares): its
// slope and the largest distance of a time from it.
struct LineFit {
    double slope = 1.0, worst = 0.0;
};
LineFit fit_line(const std::vector<double>& at, const std::vector<double>& place) {
    const double n = double(at.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < at.size(); ++i) {
        sx += place[i];
        sy += at[i];
        sxx += place[i] * place[i];
        sxy += place[i] * at[i];
    }
    LineFit f;
    f.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double offset = (sy - f.slope * sx) / n;
    for (size_t i = 0; i < at.size(); ++i) f.worst = std::max(f.worst, std::fabs(at[i] - (offset + f.slope * place[i])));
    return f;
}

// The decoded tone's amplitude over 10 ms windows (ten periods): the lowest and the highest.
std::pair<double, double> amplitude_range(const std::vector<float>& x, size_t from, size_t to) {
    constexpr size_t kWindow = kCodecRate / 100;
    double low = 1e30, high = 0.0;
    for (size_t at = from; at + kWindow <= to; at += kWindow) {
        double c = 0.0, q = 0.0;
        for (size_t i = 0; i < kWindow; ++i) {
            const double t = 2.0 * M_PI * kTone * double(at + i) / kCodecRate;
            c += x[at + i] * std::cos(t);
            q += x[at + i] * std::sin(t);
        }
        const double a = 2.0 * std::hypot(c, q) / double(kWindow);
        low = std::min(low, a);
        high = std::max(high, a);
    }
    return {low, high};
}

// Alone (`serial`): the grid is judged against the server's clock, which the dummy driver sets
// back by every period it ends late. Beside another test's program on a loaded two-core machine
// the server lost 0.56 % of its time (93.6 packets a second for 94.1), eleven times what the
// pacer's correction may follow, and the packets lay 38 ms off the line: that measured the
// neighbour's real-time threads, not the pacer.
ORLAVEX_LABELS("long serial");
TEST(CodecStreamLong, TheProgramStreamsItsCompositeToTwoReceivers) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    transportrig::Receiver v4("127.0.0.1"), v6("::1");
    ASSERT_TRUE(v4.Bound() && v6.Bound());
    // The tone's 20 s and the start (the program's, the destinations' opening) before it.
    const int frames = (kToneSeconds + 3) * kRate;
    e2e::JackEditionRun run;
    ASSERT_TRUE(run.Start(kRate, kPeriod, frames, settings_file(v4.Port(), v6.Port())));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i)
        tone[0][size_t(i)] = tone[1][size_t(i)] = float(kToneLevel * std::sin(2.0 * M_PI * kTone * i / kRate));
    run.probe->Play(tone);
    // Both receivers are read while the program plays.
    Capture captures[2];
    std::thread readers[2];
    transportrig::Receiver* receivers[2] = {&v4, &v6};
    for (int r = 0; r < 2; ++r)
        readers[r] = std::thread([&, r] {
            transportrig::Datagram d;
            while (receivers[r]->Next(d, 3000)) {
                captures[r].arrivals.push_back(d.arrivalNs);
                captures[r].packets.push_back(std::move(d.bytes));
            }
        });
    run.WatchRecording(frames, frames, std::chrono::seconds(kToneSeconds + 40));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    run.QuitAndCheck();
    for (auto& t : readers) t.join();
    const std::vector<JackProbe::CycleStamp> cycles = run.probe->CycleStamps();
    const std::string said = run.program.Out() + run.program.Err();
    // Every enabled slot names a host: the sender's request ring never fills.
    EXPECT_EQ(testsupport::count_occurrences(said, "Destination buffer full"), 0);
    // The program tells once that the codec sends, and never that it does not.
    EXPECT_EQ(testsupport::count_occurrences(said, "Quillex: sending\n"), 1) << said;
    EXPECT_EQ(testsupport::count_occurrences(said, "Quillex: not sending"), 0) << said;

    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r == 0 ? "127.0.0.1" : "::1");
        ASSERT_GT(captures[r].packets.size(), size_t(200)) << run.program.Out() << run.program.Err();
        const auto plain = decipher(captures[r].packets);
        ASSERT_EQ(plain.size(), captures[r].packets.size());
        std::vector<std::vector<uint8_t>> data;
        size_t redundancy = 0;
        // The data packets that arrived from 2 s after the first on: the packets made while the
        // destination was still being opened come in a burst at its start.
        const auto& at = captures[r].arrivals;
        ASSERT_GT(at.front(), 0) << "the kernel stamps arrivals";
        const int64_t from = at.front() + 2000000000;
        std::vector<double> steadyAt, steadyPlace;
        uint32_t firstCounter = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            codectest::DataHeader h;
            if (!codectest::parse_data_header(plain[i].data(), plain[i].size(), h)) {
                ++redundancy;
                continue;
            }
            data.push_back(plain[i]);
            if (at[i] >= from) {
                if (steadyAt.empty()) firstCounter = h.counter;
                steadyAt.push_back(double(at[i] - at.front()) * 1e-9);
                // The packet's place in the stream: its counter counts the samples at 192 kHz.
                steadyPlace.push_back(double(uint32_t(h.counter - firstCounter)) / double(kRate));
            }
        }
        ASSERT_GT(steadyAt.size(), size_t(400));
        const double span = steadyAt.back() - steadyAt.front();
        ASSERT_GT(span, 4.0);
        const double rate = double(steadyAt.size() - 1) / span;
        // The packets leave one packet time apart, not in the bursts of the chain's blocks of
        // 8,192 samples (42.7 ms, four packets: their packets would lie up to 16 ms either side
        // of the line), so a receiver's buffer needs no room for the pacing. What the pacer may
        // do bounds the distance from the line: it follows the server's clock, which a loaded
        // machine's late periods set back, by turning its grid at most kMaxCorrection; the line
        // fitted to a grid whose slope stays within that of its own lies within a quarter of
        // kMaxCorrection times the span of it (a V-shaped bend, the worst shape found), and half
        // is taken. Its real-time send thread may also wait behind the server's cycle, which the
        // server ends within one period.
        // The pacer follows the server's clock, and no faster than kMaxCorrection: where the
        // server itself strayed from an even clock (its dummy driver, which a loaded machine
        // wakes late, sets its clock back by every late period) the blocks come that much off
        // the line, and so do the packets made of them. The server's own distance from its line
        // over the same span, as the probe saw its cycles begin, is added to the bound: on a
        // quiet machine about a millisecond, the probe's own wake-ups.
        std::vector<double> cycleAt, cyclePlace;
        for (size_t i = 0; i < cycles.size(); ++i) {
            if (cycles[i].ns < from || cycles[i].ns > at.back()) continue;
            cycleAt.push_back(double(cycles[i].ns - at.front()) * 1e-9);
            cyclePlace.push_back(double(uint32_t(cycles[i].frames - cycles[0].frames)) / double(kRate));
        }
        ASSERT_GT(cycleAt.size(), size_t(100)) << "the probe's cycles over the packets' span";
        const LineFit server = fit_line(cycleAt, cyclePlace);
        // Paced by the server's clock, the codec makes 192000 / 2040 = 94.12 packets per second
        // of that clock; ±0.5 covers a period's jitter (1024 frames, 5 ms) at each end of a span
        // of 4 s and more. The server's clock is the one the packets follow: a loaded machine's
        // dummy driver, set back by every late period, lost 2.7 % of its time in one run (91.7
        // packets a second of the system's clock, 94.2 of the server's).
        EXPECT_NEAR(rate * server.slope, 94.1, 0.5) << rate << " packets a second of the system's clock";
        const double worst = fit_line(steadyAt, steadyPlace).worst;
        const double bend = Networking::PacketPacer::kMaxCorrection * span / 2.0;
        // The gaps between packets that arrived one after the other: paced, about one packet
        // (10.6 ms); in the chain's bursts three of every four would be close to none.
        size_t shortGaps = 0;
        for (size_t i = 1; i < steadyAt.size(); ++i)
            if (steadyAt[i] - steadyAt[i - 1] < kPacketSeconds / 2.0) ++shortGaps;
        const double drift = std::fabs(server.slope - 1.0);
        std::printf("data packets %zu (%.2f per second), redundancy packets %zu, %.2f ms off the grid at most, "
                    "%zu gaps under half a packet; the server's clock %.0f ppm off the system's, its cycles %.2f "
                    "ms off their line\n",
                    data.size(), rate, redundancy, worst * 1000.0, shortGaps, drift * 1e6, server.worst * 1000.0);
        if (drift <= Networking::PacketPacer::kMaxCorrection) {
            EXPECT_LT(worst, bend + kPeriodSeconds + server.worst) << "seconds off the even grid";
        } else {
            // A server clock further off than the pacer may follow (a loaded machine's dummy
            // driver lost up to 0.56 % of its time) leaves its blocks ever later on the grid,
            // which starts anew after each late one: the line measures the server, not the
            // pacer. The spacing still shows the pacer: a late block's packets come one packet
            // time apart after it, so short gaps stay rare (the send thread's wake-ups).
            EXPECT_LT(double(shortGaps), 0.05 * double(steadyAt.size())) << "packets sent in bursts";
        }
        // One redundancy group of 4 after every 16 data packets (a group may be open at the end).
        EXPECT_NEAR(double(redundancy), double(data.size()) / 4.0, 4.0);

        codectest::StreamDecoder decoder;
        size_t start = 0;
        while (start < data.size()) {
            codectest::DataHeader h;
            codectest::parse_data_header(data[start].data(), data[start].size(), h);
            if (h.reset) break;
            ++start;
        }
        ASSERT_LT(start, data.size());
        std::vector<float> channels[2];
        int resets = 0;
        for (size_t i = start; i < data.size(); ++i) {
            const codectest::DecodedPacket d = decoder.Decode(data[i]);
            ASSERT_TRUE(d.ok) << "packet " << i << ": " << d.error;
            EXPECT_EQ(d.header.format, 3);
            ASSERT_EQ(d.m, 408u) << "2040 samples of 192 kHz each packet";
            if (d.header.reset) {
                ++resets;
                EXPECT_EQ(d.bitRate, 320u);
                // The level handed over is the RDS level, 4.5 % (0.045 x 5.5555553 x 255 + 0.5).
                EXPECT_EQ(d.pilotLevel, 64);
            }
            for (int k = 0; k < 2; ++k)
                channels[k].insert(channels[k].end(), d.output.begin() + k * codectest::StreamDecoder::kStride,
                                   d.output.begin() + k * codectest::StreamDecoder::kStride + d.m);
        }
        EXPECT_GE(resets, 2);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE("channel " + std::to_string(k + 1));
            // The tone's last 16 s (its first seconds carry the processing's settling), less the
            // last second (the quit).
            const std::vector<float>& x = channels[k];
            ASSERT_GT(x.size(), size_t(18 * kCodecRate));
            const size_t to = x.size() - kCodecRate, from = to - 16 * kCodecRate;
            const std::vector<float> second(x.begin() + std::ptrdiff_t(to - kCodecRate), x.begin() + std::ptrdiff_t(to));
            EXPECT_NEAR(strongest_tone(second, double(kCodecRate)), kTone, 10.0);
            // A steady tone decodes steady: the hand-off adds the chain's overlapping frames up
            // without a swell at their joins (which modulated it by 5 dB at 23.4 Hz).
            const auto [low, high] = amplitude_range(x, from, to);
            ASSERT_GT(low, 0.0);
            EXPECT_LT(20.0 * std::log10(high / low), 0.1) << low << " to " << high;
            // Its spectrum over the 16 s (Blackman-Harris window: side lobes 92 dB down, main lobe
            // 4 bins of 1/16 Hz each side): the strongest line from 2 Hz to 100 Hz off the tone.
            testsupport::TempDir dir;
            const std::string raw = dir.file("decoded.f32");
            testsupport::write_file(raw, std::string(reinterpret_cast<const char*>(x.data() + from),
                                                     (to - from) * sizeof(float)));
            const std::vector<double> sideband = testsupport::python_numbers(
                "import numpy as np\n"
                "x = np.fromfile('" + raw + "', dtype=np.float32).astype(np.float64)\n"
                "n = len(x)\n"
                "k = np.arange(n) / n\n"
                "w = 0.35875 - 0.48829 * np.cos(2 * np.pi * k) + 0.14128 * np.cos(4 * np.pi * k) "
                "- 0.01168 * np.cos(6 * np.pi * k)\n"
                "p = np.abs(np.fft.rfft(x * w)) ** 2\n"
                "f = np.fft.rfftfreq(n, 1.0 / " + std::to_string(kCodecRate) + ")\n"
                "d = np.abs(f - " + std::to_string(kTone) + ")\n"
                "near = (d >= 2) & (d <= 100)\n"
                "print(10 * np.log10(p[near].max() / p[d < 2].max()))\n"
                "print(f[near][np.argmax(p[near])])\n");
            ASSERT_EQ(sideband.size(), 2u);
            EXPECT_LT(sideband[0], -80.0) << "dB under the tone, at " << sideband[1] << " Hz";
            std::printf("channel %d: amplitude %.5f to %.5f (%.4f dB), strongest sideband %.1f dB at %.2f Hz\n", k + 1,
                        low, high, 20.0 * std::log10(high / low), sideband[0], sideband[1]);
        }
    }
}

// The codec on, the FM output off (its multiplex is what the codec takes): the program says once
// why nothing is sent, and the codec page (through the web interface) says the same. With the FM
// output switched on it says once that the codec sends, the page's words go, and packets come.
TEST(CodecStatus, SaysOnceWhyNothingIsSentAndWhenItIs) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    transportrig::Receiver receiver("127.0.0.1");
    ASSERT_TRUE(receiver.Bound());
    const uint16_t port = testsupport::unused_tcp_port();
    ASSERT_NE(port, 0);
    const std::string settings = "[Orlavex]\n"
                                 "[Orlavex Configuration]\nEnable web interface=1\nPort=" +
                                 std::to_string(port) +
                                 "\n"
                                 "[FM Transmitter]\nEnabled=1\nStereo encoder enabled=1\nRDS encoder enabled=1\n"
                                 "[Varnok Quillex]\nVarnok Quillex Enabled=1\n"
                                 "Varnok Quillex Enabled 1=1\nVarnok Quillex IP 1=127.0.0.1\nVarnok Quillex Port 1=" +
                                 receiver.PortText() + "\n";
    e2e::JackEditionRun run;
    ASSERT_TRUE(run.Start(kRate, 1024, 30 * kRate, settings));
    ASSERT_TRUE(run.WaitConnected());
    const char kNotSending[] = "Quillex: not sending - it takes the FM output's multiplex at 192 kHz, and the FM output is off\n";
    ASSERT_TRUE(testsupport::wait_until(
        [&] { return run.program.Out().find(kNotSending) != std::string::npos || !run.program.Alive(); }, 20000))
        << run.program.Out() << run.program.Err();
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    const std::string ask = "{\"" + std::to_string(NOSAVEPARAM_QLX_FEED_INFO) + "\":{}}";
    EXPECT_EQ(e2e::json_field(e2e::ask_json(port, ask), NOSAVEPARAM_QLX_FEED_INFO, "value"),
              "Not sending: it takes the FM output's multiplex at 192 kHz, and the FM output is off.");
    transportrig::Datagram d;
    EXPECT_FALSE(receiver.Next(d, 100)) << "a packet without a multiplex";

    // The FM output on: the multiplex runs, the codec sends.
    e2e::ask_json(port, "{\"" + std::to_string(PARAM_DSO_Enabled) + "\":{\"new_value\":\"1\"}}");
    ASSERT_TRUE(testsupport::wait_until(
        [&] { return run.program.Out().find("Quillex: sending\n") != std::string::npos || !run.program.Alive(); },
        20000))
        << run.program.Out() << run.program.Err();
    EXPECT_TRUE(receiver.Next(d, 5000)) << "no packet once the codec sends";
    const std::string page = e2e::ask_json(port, ask);
    EXPECT_NE(page.find("\"" + std::to_string(NOSAVEPARAM_QLX_FEED_INFO) + "\": {"), std::string::npos) << page;
    EXPECT_EQ(e2e::json_field(page, NOSAVEPARAM_QLX_FEED_INFO, "value"), "") << page;
    ASSERT_TRUE(run.program.Signal(SIGTERM));
    EXPECT_EQ(run.program.WaitExit(e2e::kQuitMs), 0) << run.program.Err();
    const std::string out = run.program.Out();
    EXPECT_EQ(testsupport::count_occurrences(out, "Quillex: not sending"), 1) << out;
    EXPECT_EQ(testsupport::count_occurrences(out, "Quillex: sending\n"), 1) << out;
}

}  // namespace
