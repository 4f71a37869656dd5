// The JACK edition with a settings file that switches on the FM transmitter with its stereo and
// RDS encoders and the composite codec (format 3, 320 kbit/s, error correction 16 + 4, a
// protected stream with a known key) towards two loopback receivers, one on 127.0.0.1 and one on
// ::1, bound before the program starts. Each receiver gets the data packets at the codec's packet
// rate and a quarter as many redundancy packets; the outside script deciphers every packet with
// its check byte right, and the tests' stream decoder decodes every data packet from the first
// reset block on; a 1 kHz tone played into the program is the strongest tone of decoded
// channels 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "codec/decoder/stream_decoder.h"
#include "jack_edition_run.h"
#include "support/test_support.h"
#include "support/transport_rig.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

constexpr int kRate = 192000;
constexpr double kTone = 1000.0;
constexpr char kKey[] = "8a1f0c3b5d7e9f2041628394a5b6c7d8";

std::string settings_file(int portV4, int portV6) {
    return std::string("[Orlavex]\n"
                       "[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n"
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
           std::to_string(portV6) + "\n";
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
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    std::vector<int> periods;  // the server's periods the probe had seen at each arrival
};

ORLAVEX_LABELS("long");
TEST(CodecStreamLong, TheProgramStreamsItsCompositeToTwoReceivers) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    transportrig::Receiver v4("127.0.0.1"), v6("::1");
    ASSERT_TRUE(v4.Bound() && v6.Bound());
    const int seconds = std::clamp(e2e::e2e_seconds(), 8, 12);
    const int frames = seconds * kRate;
    e2e::JackEditionRun run;
    ASSERT_TRUE(run.Start(kRate, 1024, frames, settings_file(v4.Port(), v6.Port())));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i) tone[0][size_t(i)] = tone[1][size_t(i)] = float(0.25 * std::sin(2.0 * M_PI * kTone * i / kRate));
    run.probe->Play(tone);
    // Both receivers are read while the program plays.
    Capture captures[2];
    std::thread readers[2];
    transportrig::Receiver* receivers[2] = {&v4, &v6};
    for (int r = 0; r < 2; ++r)
        readers[r] = std::thread([&, r] {
            transportrig::Datagram d;
            while (receivers[r]->Next(d, 3000)) {
                captures[r].arrivals.push_back(std::chrono::steady_clock::now());
                captures[r].periods.push_back(run.probe->Periods());
                captures[r].packets.push_back(std::move(d.bytes));
            }
        });
    run.WatchRecording(frames, frames, std::chrono::seconds(seconds + 30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    run.QuitAndCheck();
    for (auto& t : readers) t.join();
    // Every enabled slot names a host: the sender's request ring never fills.
    EXPECT_EQ(testsupport::count_occurrences(run.program.Out() + run.program.Err(), "Destination buffer full"), 0);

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
        const auto from = at.front() + std::chrono::seconds(2);
        // Each steady data packet's lag behind the server: the frames the server had played when
        // it arrived (the periods the probe saw) less the frames the packets before it carry.
        std::vector<double> lags;
        for (size_t i = 0; i < plain.size(); ++i) {
            codectest::DataHeader h;
            if (!codectest::parse_data_header(plain[i].data(), plain[i].size(), h)) {
                ++redundancy;
                continue;
            }
            data.push_back(plain[i]);
            if (at[i] >= from) lags.push_back(captures[r].periods[i] * 1024.0 - double(lags.size()) * 2040.0);
        }
        // Paced by the server's clock, the codec makes 192000 / 2040 = 94.12 packets per second of
        // the server's time: the lag neither grows nor shrinks. A packet that waits for its send
        // (a loaded machine's sender runs late, then sends what waited) only adds to its own lag,
        // so the least lag of the span's first and of its last third are compared: they may differ
        // by a period (1024 frames) at each end, as the probe counts whole periods, and by a
        // packet's 2040 frames, as the packets fall between periods.
        ASSERT_GT(lags.size(), size_t(4 * 94)) << "a span of 4 s and more";
        const size_t third = lags.size() / 3;
        const double firstLag = *std::min_element(lags.begin(), lags.begin() + long(third));
        const double lastLag = *std::min_element(lags.end() - long(third), lags.end());
        EXPECT_LE(std::fabs(lastLag - firstLag), 2.0 * 1024.0 + 2040.0)
            << "the stream drifts from the server's clock by " << lastLag - firstLag << " frames over "
            << lags.size() << " packets";
        const double rate = 94.12 * (1.0 - (lastLag - firstLag) / (double(lags.size()) * 2040.0));
        std::printf("data packets %zu (%.2f per second), redundancy packets %zu\n", data.size(), rate, redundancy);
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
            // One second from the middle of the decoded signal.
            ASSERT_GT(channels[k].size(), size_t(3 * 38400));
            const std::vector<float> second(channels[k].end() - 2 * 38400, channels[k].end() - 38400);
            EXPECT_NEAR(strongest_tone(second, 38400.0), kTone, 10.0) << "channel " << k + 1;
        }
    }
}

}  // namespace
