// The audio source and its encoding loop: one packet per block of 2040 input samples, reset
// blocks when due, the pilot phase, ancillary data, format and rate changes, refused rates and
// formats, blocks that do not fit a packet; and the whole stream over loopback UDP decoded by the
// tests' own decoder, which must follow the encoder's codes and reconstruction bit for bit.
#include "codec/encoder/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/encoder/adaptive_smoother.h"
#include "codec/decoder/stream_decoder.h"
#include "codec/transport/vxp_sender.h"
#include "rds_waveform.h"
#include "support/pty_pair.h"
#include "support/test_support.h"
#include "support/thread_checks.h"
#include "support/transport_rig.h"

namespace {

constexpr uint32_t kBlock = 2040;
constexpr uint32_t kStride = AudioSource::kMaxBlock;

struct Captured {
    AudioSource::BlockReport report;
    int32_t lockState = 0;
    int32_t matches = 0;
    std::vector<uint8_t> payload;
    std::vector<int32_t> codes;  // channel k at k * m
    std::vector<float> input;    // the encoder's channels after coding, channel k at k * m
};

class FedSource : public AudioSource {
public:
    FedSource(VXPSender* sender, QuillexCore* core) : AudioSource(sender, core) {}
    ~FedSource() override { StopEncoding(); }
    std::vector<Captured> Taken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return blocks_;
    }
    size_t TakenCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return blocks_.size();
    }
    using AudioSource::Samples;

protected:
    void OnBlockEncoded(const BlockReport& r) override {
        Captured c;
        c.report = r;
        c.payload.assign(r.payload, r.payload + r.payloadLength);
        c.codes.resize(3 * size_t(r.codecCount));
        c.input.resize(3 * size_t(r.codecCount));
        for (uint32_t k = 0; k < 3; ++k)
            std::memcpy(c.input.data() + k * r.codecCount, r.input + k * kStride, sizeof(float) * r.codecCount);
        for (uint32_t k = 0; k < 3; ++k)
            std::memcpy(c.codes.data() + k * r.codecCount, r.codes + k * kStride, sizeof(int32_t) * r.codecCount);
        c.lockState = Stamper().Status().lockState;
        c.matches = Stamper().MatchCount();
        c.report.payload = nullptr;
        c.report.input = nullptr;
        c.report.codes = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_.push_back(std::move(c));
    }

private:
    std::mutex mutex_;
    std::vector<Captured> blocks_;
};

// The programme: two channels of tones over noise, a quieter third channel, the pilot's phase.
struct Programme {
    explicit Programme(float noise = 0.05f, uint32_t seed = 5) : noise_(noise), random_(seed) {}
    AudioFrame Next() {
        const double t = double(index_++) / 192000.0;
        AudioFrame f;
        f.channel1 = float(0.3 * std::sin(2 * M_PI * 440 * t) + noise_ * gauss_(random_));
        f.channel2 = float(0.25 * std::sin(2 * M_PI * 660 * t + 0.3) + noise_ * gauss_(random_));
        f.channel3 = float(0.05 * std::sin(2 * M_PI * 3000 * t) + 0.2f * noise_ * gauss_(random_));
        f.pilotPhase = float(std::fmod(19000.0 * t, 1.0));
        if (varied && t >= 1.0 && t < 1.5) {
            // Both channels alike and the third silent: the difference coding and the empty
            // third channel's flag.
            f.channel2 = f.channel1;
            f.channel3 = 0.0f;
        }
        f.rds = index_ - 1 < rds.size() ? rds[index_ - 1] : 0.0f;
        f.level = 1.0f;
        return f;
    }
    float noise_;
    std::mt19937 random_;
    std::normal_distribution<float> gauss_{0.0f, 1.0f};
    uint64_t index_ = 0;
    std::vector<float> rds;  // the host's RDS waveform, sample by sample (then silence)
    bool varied = false;
};

struct Rig {
    explicit Rig(const std::string& address = "127.0.0.1") : receiver(address) {
        core = std::make_unique<QuillexCore>(192000, 2040);
        sender = std::make_unique<VXPSender>(*core, random);
        sender->SetAddPause(0);
        // The rig feeds blocks as fast as they are encoded, faster than real time.
        sender->SetPacing(false);
        address_ = address;
    }
    ~Rig() {
        source.reset();
        sender.reset();
    }
    QuillexSettings& Settings() { return core->Settings(); }
    void Start() {
        EXPECT_GE(sender->AddDestination(address_.c_str(), receiver.PortText().c_str(), "", false), 0);
        ASSERT_TRUE(testsupport::wait_until([&] { return sender->OpenDestinations() == 1; }));
        source = std::make_unique<FedSource>(sender.get(), core.get());
    }
    // Feeds blocks of size records (2040 by default), each after the last was encoded.
    void Feed(int blocks, Programme& programme, float lastPhase = NAN, uint32_t size = kBlock) {
        std::vector<AudioFrame> records(size);
        for (int b = 0; b < blocks; ++b) {
            for (AudioFrame& f : records) f = programme.Next();
            if (keepInput)
                for (uint32_t i = 0; i < size; i += 5) input.push_back(records[i]);
            if (!std::isnan(lastPhase)) records.back().pilotPhase = lastPhase;
            const uint64_t done = source->BlocksDone();
            ASSERT_TRUE(source->WriteSamples(records.data(), size));
            ASSERT_TRUE(testsupport::wait_until([&] { return source->BlocksDone() > done; }));
        }
    }
    std::vector<std::vector<uint8_t>> Packets(size_t count) {
        std::vector<std::vector<uint8_t>> out;
        for (auto& d : receiver.Take(count)) out.push_back(std::move(d.bytes));
        return out;
    }

    CounterRandom random{11};
    std::unique_ptr<QuillexCore> core;
    std::unique_ptr<VXPSender> sender;
    std::unique_ptr<FedSource> source;
    transportrig::Receiver receiver;
    std::string address_;
    bool keepInput = false;
    std::vector<AudioFrame> input;  // every fifth record: the codec-rate input
};

int status_count(QuillexCore& core, const std::string& text) {
    static char messages[StatusMessageRing::kSlots][StatusMessageRing::kTextChars];
    const int n = core.MessageRing().CopyMessages(messages);
    int c = 0;
    for (int i = 0; i < n; ++i)
        if (std::string(messages[i]).find(text) != std::string::npos) ++c;
    return c;
}

TEST(AudioSourceValues, CompressedStepFactor) {
    struct Case {
        uint32_t v;
        uint8_t byte;
        uint32_t smallest;  // what a receiver reads back
    };
    const Case cases[] = {{0, 0, 0},     {32, 32, 32},    {33, 32, 32},     {34, 33, 34},   {64, 48, 64},
                          {65, 48, 64},  {100, 57, 100},  {1000, 111, 999}, {8192, 160, 8185}, {16384, 176, 16369}};
    for (const Case& c : cases) {
        EXPECT_EQ(codec_compress_value(c.v), c.byte) << c.v;
        const uint32_t s = codec_smallest_with_compressed(c.byte);
        EXPECT_EQ(codec_compress_value(s), c.byte) << c.v;
        EXPECT_LE(s, c.v) << c.v;
        if (s > 0) {
            EXPECT_LT(codec_compress_value(s - 1), c.byte) << c.v;
        }
    }
}

ORLAVEX_LABELS("threads");
TEST(AudioSourceValues, HeaderBytesAreWhatThePacketiserWrites) {
    QuillexCore core(192000, 2040);
    CounterRandom random(3);
    VXPSender sender(core, random);
    transportrig::Receiver rx("127.0.0.1");
    sender.SetAddPause(0);
    sender.AddDestination("127.0.0.1", rx.PortText().c_str(), "", false);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 1; }));
    const uint8_t payload[10] = {};
    for (int format : {0, 1, 3})
        for (bool stamp : {false, true})
            for (float level : {1.0f, 0.5f}) {
                sender.Write(payload, format, sizeof payload, 2040, false, 10.0, level, false, false, 0, stamp, 7);
                transportrig::Datagram d;
                ASSERT_TRUE(rx.Next(d));
                EXPECT_EQ(d.bytes.size(), VXPSender::HeaderBytes(format, stamp, level) + sizeof payload)
                    << format << stamp << level;
            }
}

// n = 2040, m = 408, 10625 µs; reset blocks on the first block and then after more than 5 s of
// input (the 471st block), and with the block after a counter restart.
ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, BlockSizesAndTheResetSchedule) {
    Rig rig;
    rig.Start();
    Programme programme;
    rig.Feed(473, programme);
    std::vector<Captured> blocks = rig.source->Taken();
    ASSERT_EQ(blocks.size(), 473u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& r = blocks[i].report;
        ASSERT_EQ(r.inputCount, 2040u);
        ASSERT_EQ(r.codecCount, 408u);
        ASSERT_EQ(r.durationUs, 10625u);
        ASSERT_EQ(r.resetLength != 0, i == 0 || i == 471) << i;
    }
    EXPECT_EQ(blocks[0].report.resetLength, 41u);
    auto packets = rig.Packets(473);
    ASSERT_EQ(packets.size(), 473u);
    codectest::DataHeader first, h;
    ASSERT_TRUE(codectest::parse_data_header(packets[0].data(), packets[0].size(), first));
    for (size_t i = 0; i < packets.size(); ++i) {
        ASSERT_TRUE(codectest::parse_data_header(packets[i].data(), packets[i].size(), h));
        EXPECT_EQ(h.sampleCount, 2040u);
        EXPECT_EQ(h.counter, uint32_t(first.counter + 2040 * i)) << i;
        EXPECT_EQ(h.reset, i == 0 || i == 471) << i;
        EXPECT_EQ(packets[i].size(), blocks[i].report.packetLength);
    }

    const double counter = rig.source->RandomizeCounter();
    rig.Feed(2, programme);
    blocks = rig.source->Taken();
    EXPECT_NE(blocks[473].report.resetLength, 0u);
    EXPECT_EQ(blocks[474].report.resetLength, 0u);
    packets = rig.Packets(2);
    ASSERT_EQ(packets.size(), 2u);
    ASSERT_TRUE(codectest::parse_data_header(packets[0].data(), packets[0].size(), h));
    EXPECT_EQ(h.counter, uint32_t(uint64_t(counter)));
}

ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, FormatChangesCreateEncodersWithAResetBlock) {
    Rig rig;
    rig.Start();
    Programme programme;
    struct Step {
        int32_t format;
        bool reset;
    };
    const Step steps[] = {{3, true}, {3, false}, {1, true}, {1, false}, {2, false}, {0, true}, {0, false}, {3, true}};
    size_t i = 0;
    for (const Step& s : steps) {
        rig.Settings().SetInt(QuillexIntKey::StreamFormat, s.format);
        rig.Feed(1, programme);
        const auto blocks = rig.source->Taken();
        ASSERT_EQ(blocks.size(), i + 1);
        EXPECT_EQ(blocks[i].report.resetLength != 0, s.reset) << "step " << i << " format " << s.format;
        EXPECT_EQ(blocks[i].report.format, s.format);
        ++i;
    }
    const auto packets = rig.Packets(i);
    ASSERT_EQ(packets.size(), i);
    for (size_t k = 0; k < i; ++k) EXPECT_EQ(packets[k][0], uint8_t(steps[k].format));
}

ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, ResetBlockBytesAndThePilotPhase) {
    struct Case {
        bool mono;
        float pilotLevel;
        float lastPhase;
        uint8_t byte0, flags, phaseHigh, phaseLow;
    };
    // 0.09 × (1/0.18) = 0.5 → 128; phase -0.25 → 0.75 → 49152.
    const Case cases[] = {{false, 0.09f, -0.25f, 128, 0x00, 0xC0, 0x00},
                          {true, 0.09f, -0.25f, 0, 0x08, 0xC0, 0x00},
                          {false, 0.5f, 0.5f, 255, 0x00, 0x80, 0x00},
                          {false, 0.0f, 0.0f, 0, 0x00, 0x00, 0x00}};
    for (const Case& c : cases) {
        Rig rig;
        rig.Settings().SetBool(QuillexBoolKey::Mono, c.mono);
        rig.Start();
        rig.source->SetPilotLevel(c.pilotLevel);
        rig.source->SetCallerFlag(true);
        Programme programme;
        rig.Feed(1, programme, c.lastPhase);
        const auto blocks = rig.source->Taken();
        ASSERT_EQ(blocks.size(), 1u);
        const auto& p = blocks[0].payload;
        ASSERT_EQ(blocks[0].report.resetLength, 41u);
        EXPECT_EQ(p[0], c.byte0) << c.mono << " " << c.pilotLevel;
        EXPECT_EQ(p[4], 0x80 | c.flags);
        EXPECT_EQ((p[2] << 8) | p[3], 320);
        EXPECT_EQ(p[41], c.phaseHigh);
        EXPECT_EQ(p[42], c.phaseLow);
    }
}

ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, AncillaryDataTravelsInTheNextResetBlock) {
    Rig rig;
    rig.Start();
    Programme programme;
    rig.Feed(2, programme);
    std::vector<uint8_t> data(1024);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
    AudioSource& s = *rig.source;
    EXPECT_FALSE(s.WriteAncillaryData(data.data(), 1024, 0, false));
    EXPECT_TRUE(s.WriteAncillaryData(data.data(), 1023, 0, false));
    EXPECT_FALSE(s.WriteAncillaryData(data.data(), 10, 1, false));  // data waits
    EXPECT_FALSE(s.WriteAncillaryData(data.data(), 1024, 2, false));  // discards, then refuses
    EXPECT_TRUE(s.WriteAncillaryData(data.data() + 5, 300, 2, true));  // kind 1: with the next block
    rig.Feed(3, programme);
    const auto blocks = rig.source->Taken();
    ASSERT_EQ(blocks.size(), 5u);
    // The offered block carries the data, the repeat flag one more reset block.
    EXPECT_EQ(blocks[2].report.resetLength, 41u + 2 + 300);
    const auto& p = blocks[2].payload;
    EXPECT_EQ(p[4] & 0x10, 0x10);
    EXPECT_EQ(p[41] | (p[42] << 8), 300);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 43, p.begin() + 343), std::vector<uint8_t>(data.begin() + 5, data.begin() + 305));
    EXPECT_EQ(blocks[3].report.resetLength, 41u);
    EXPECT_EQ(blocks[4].report.resetLength, 0u);
    EXPECT_TRUE(s.WriteAncillaryData(data.data(), 4, 0, false));  // the area is free again
}

// A new input rate empties the ring and forces a reset block; at 96 kHz a block is 1020 input
// samples, 510 codec samples (every second), still 2040 samples of the packet counter.
ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, ANewInputRateForcesAResetBlock) {
    Rig rig;
    rig.Start();
    Programme programme;
    rig.Feed(3, programme);
    rig.source->SetSampleRate(96000);
    rig.Feed(1, programme);  // waited for at the rate before
    const uint64_t before = rig.source->Taken().size();
    rig.Feed(3, programme, NAN, 1020);
    const auto blocks = rig.source->Taken();
    ASSERT_EQ(blocks.size(), before + 3);
    EXPECT_NE(blocks[3].report.resetLength, 0u);  // the ring emptied at the new rate
    for (size_t i = before; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].report.inputCount, 1020u);
        EXPECT_EQ(blocks[i].report.codecCount, 510u);
        EXPECT_EQ(blocks[i].report.resetLength, 0u) << i;
    }
    const auto packets = rig.Packets(blocks.size());
    ASSERT_EQ(packets.size(), blocks.size());
    codectest::DataHeader h;
    ASSERT_TRUE(codectest::parse_data_header(packets.back().data(), packets.back().size(), h));
    EXPECT_EQ(h.sampleCount, 2040u);
}

// The reset request is taken only while GPS stamping is on: it waits while stamping is off.
ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, TheResetRequestWaitsForGpsStamping) {
    Rig rig;
    rig.Settings().SetInt(QuillexIntKey::GpsDevice, -2);  // the system clock: no device needed
    rig.Settings().SetBool(QuillexBoolKey::ResetRequest, true);
    rig.Start();
    Programme programme;
    rig.Feed(3, programme);
    EXPECT_TRUE(rig.Settings().GetBool(QuillexBoolKey::ResetRequest));
    EXPECT_FALSE(rig.source->Stamper().IsRunning());
    rig.Settings().SetBool(QuillexBoolKey::GpsStamping, true);
    rig.Feed(1, programme);
    EXPECT_FALSE(rig.Settings().GetBool(QuillexBoolKey::ResetRequest));
    rig.Settings().SetBool(QuillexBoolKey::GpsStamping, false);
    rig.Feed(1, programme);
    EXPECT_EQ(rig.source->PacketsMade(), 5u);
}

ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, AShortRingMakesNoPacket) {
    Rig rig;
    rig.Start();
    transportrig::LogCapture log(*rig.core);
    Programme programme;
    rig.Feed(1, programme);
    std::vector<AudioFrame> records(1000);
    for (AudioFrame& f : records) f = programme.Next();
    ASSERT_TRUE(rig.source->WriteSamples(records.data(), 1000));
    rig.source->Samples().Post(int32_t(kBlock) - 1000);  // counted but never stored
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.source->BlocksDone() == 2; }));
    EXPECT_EQ(rig.source->PacketsMade(), 1u);
    EXPECT_TRUE(log.WaitFor("Not enough audio data to send"));
    EXPECT_TRUE(log.WaitFor("Buffer empty, but 2040 samples requested @ AudioSource.inputBuffer (reading 1000"));
    rig.Feed(1, programme);
    EXPECT_EQ(rig.source->PacketsMade(), 2u);
}

// Input rates whose blocks the staging array cannot hold, or that give no codec samples, make no
// packets and are said once; stream formats below 0 likewise; above 3 the float encoder codes.
ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, RefusedRatesAndFormats) {
    Rig rig;
    rig.Start();
    transportrig::LogCapture log(*rig.core);
    Programme programme;
    rig.Feed(1, programme);
    // The loop takes the rate before it waits: the block it waits for when the rate changes is
    // still coded at the rate before.
    for (uint32_t rate : {100u, 30000u, 960000u}) {
        const uint64_t before = rig.source->PacketsMade();
        rig.source->SetSampleRate(rate);
        rig.Feed(4, programme);
        EXPECT_LE(rig.source->PacketsMade(), before + 1) << rate;
        const std::string said = "Input sample rate " + std::to_string(rate) + " Hz gives";
        EXPECT_TRUE(log.WaitFor(said)) << rate;
        EXPECT_EQ(log.Count(said), 1) << rate;
    }
    rig.source->SetSampleRate(192000);
    rig.Feed(2, programme);
    const uint64_t made = rig.source->PacketsMade();
    rig.Feed(1, programme);
    EXPECT_EQ(rig.source->PacketsMade(), made + 1);

    rig.Settings().SetInt(QuillexIntKey::StreamFormat, -1);
    rig.Feed(3, programme);
    EXPECT_EQ(rig.source->PacketsMade(), made + 1);
    EXPECT_TRUE(log.WaitFor("Stream format -1 does not exist"));
    EXPECT_EQ(log.Count("Stream format -1 does not exist"), 1);
    rig.Settings().SetInt(QuillexIntKey::StreamFormat, 5);
    rig.Feed(2, programme);
    EXPECT_EQ(rig.source->PacketsMade(), made + 3);
    const auto packets = rig.Packets(size_t(made + 3));
    ASSERT_EQ(packets.size(), size_t(made + 3));
    EXPECT_EQ(packets.back()[0], 5);
    EXPECT_EQ(rig.source->Taken().back().report.format, 5);
}

// Full-scale noise at 1000 kbit/s fits a packet block after block. A reset block with 1023
// bytes of ancillary data on top of such a block does not: that block makes no packet (the
// counter moves on), the outage is said once, and the next packet carries a reset block.
ORLAVEX_LABELS("threads");
TEST(AudioSourceLoop, BlocksThatDoNotFitAPacket) {
    Rig rig;
    rig.Settings().SetInt(QuillexIntKey::Bitrate, 1000);
    rig.Start();
    transportrig::LogCapture log(*rig.core);
    Programme programme(0.9f, 17);
    std::vector<uint8_t> data(1023, 0x5A);
    rig.Feed(150, programme);
    ASSERT_TRUE(rig.source->WriteAncillaryData(data.data(), 1023, 1, false));
    rig.Feed(40, programme);
    ASSERT_TRUE(rig.source->WriteAncillaryData(data.data(), 1023, 1, false));
    rig.Feed(10, programme);
    const auto blocks = rig.source->Taken();
    ASSERT_EQ(blocks.size(), 200u);
    std::vector<size_t> lost;
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_LE(blocks[i].report.packetLength, 2047u) << i;
        if (blocks[i].report.packetLength == 0) lost.push_back(i);
    }
    ASSERT_EQ(lost, (std::vector<size_t>{150, 190}));
    for (size_t i : lost) {
        EXPECT_GT(blocks[i].report.payloadLength, 1023u) << i;
        EXPECT_EQ(blocks[i + 1].report.resetLength, 41u) << i;
    }
    EXPECT_EQ(status_count(*rig.core, "Encoded blocks do not fit a packet"), 2);
    EXPECT_TRUE(log.WaitFor("does not fit a packet; block not sent", 2));
    EXPECT_TRUE(log.WaitFor("Ancillary data of 1023 bytes lost with the block", 2));
    const auto packets = rig.Packets(198);
    ASSERT_EQ(packets.size(), 198u);
    codectest::DataHeader a, b;
    ASSERT_TRUE(codectest::parse_data_header(packets[149].data(), packets[149].size(), a));
    ASSERT_TRUE(codectest::parse_data_header(packets[150].data(), packets[150].size(), b));
    EXPECT_EQ(b.counter - a.counter, 2u * 2040);
    EXPECT_TRUE(b.reset);
}

// ---- the whole stream through the tests' decoder ------------------------------------------------

struct StreamCase {
    const char* name;
    int32_t format;  // -1: 3, 1, 0 and 3 again, one after the other
    bool mono;
    bool plus;
    const char* address;
    bool redundancy;
    bool protect;
    bool rds;
};

// Protected packets deciphered by the outside script (AES-128-ECB and the CRC-8 check of other
// libraries); every check byte must be right.
std::vector<std::vector<uint8_t>> decipher(const std::vector<std::vector<uint8_t>>& packets, const std::string& key) {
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
        key + ",@" + in + ":" + out);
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

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class AudioSourceStream : public testing::TestWithParam<StreamCase> {};

ORLAVEX_LABELS("threads");
TEST_P(AudioSourceStream, DecoderFollowsTheEncoderBitForBit) {
    const StreamCase& c = GetParam();
    // The thread checker looks at the hand-overs between the feeding thread, the encoder's worker
    // and the sender: protection, redundancy and RDS (Format3), ancillary data offered from the
    // feeding thread (Format3Plus) and encoders replaced while running (FormatChanges). The other
    // formats run the same threads the same way; the plain and the address-checked runs check them.
    const std::string name = c.name;
    if (testsupport::kUnderThreadChecks && name != "Format3" && name != "Format3Plus" && name != "FormatChanges")
        GTEST_SKIP() << "the same threads run in the Format3, Format3Plus and FormatChanges cases";
    Rig rig(c.address);
    ASSERT_TRUE(rig.receiver.Bound());
    auto& settings = rig.Settings();
    const int32_t formats[] = {3, 1, 0, 3};
    settings.SetInt(QuillexIntKey::StreamFormat, c.format < 0 ? formats[0] : c.format);
    settings.SetBool(QuillexBoolKey::Mono, c.mono);
    settings.SetFloat(QuillexFloatKey::ResetInterval, 0.5f);
    if (c.plus) {
        settings.SetBool(QuillexBoolKey::PlusMode, true);
        settings.SetBool(QuillexBoolKey::VariableBitrate, true);
        settings.SetInt(QuillexIntKey::VbrBits, 33);  // travels as 32
        settings.SetInt(QuillexIntKey::VbrQuality, 400);
    }
    const std::string key = "8a1f0c3b5d7e9f2041628394a5b6c7d8";
    if (c.protect) {
        settings.SetStringText(QuillexStringKey::CurrentKey, key.c_str());
        settings.SetBool(QuillexBoolKey::ProtectStream, true);
    }
    if (c.redundancy) {
        settings.SetInt(QuillexIntKey::FecDataPackets, 16);
        settings.SetInt(QuillexIntKey::FecRedundancyPackets, 4);
    }
    rig.Start();
    Programme programme(0.1f, 23);
    programme.varied = true;
    const int kBlocks = 192;  // about 2 s: four reset blocks, a rate change at the second
    std::vector<uint8_t> sent;
    if (c.rds) {
        sent = rdswave::differential_group_bits(size_t(2.2 * 1187.5));
        programme.rds = rdswave::render_biphase(sent, 1187.5, size_t(kBlocks) * kBlock, 0.05f);
    }
    const uint32_t rates[] = {320, 576, 160, 1000};
    // Plus mode also carries ancillary data: one offer for the next block, one for the next
    // scheduled reset block.
    std::vector<std::vector<uint8_t>> offered;
    for (int b = 0; b < kBlocks; b += 48) {
        settings.SetInt(QuillexIntKey::Bitrate, int32_t(rates[(b / 48) % 4]));
        if (c.format < 0) settings.SetInt(QuillexIntKey::StreamFormat, formats[b / 48]);
        if (c.plus && (b == 48 || b == 96)) {
            std::vector<uint8_t> bytes(b == 48 ? 200 : 50);
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + size_t(b));
            ASSERT_TRUE(rig.source->WriteAncillaryData(bytes.data(), int32_t(bytes.size()), b == 48 ? 1 : 0, false));
            offered.push_back(bytes);
        }
        rig.Feed(48, programme);
    }
    const auto blocks = rig.source->Taken();
    ASSERT_EQ(blocks.size(), size_t(kBlocks));
    const size_t expected = size_t(kBlocks) + (c.redundancy ? size_t(kBlocks / 16) * 4 : 0);
    auto packets = rig.Packets(expected);
    ASSERT_EQ(packets.size(), expected);
    if (c.protect) {
        packets = decipher(packets, key);
        ASSERT_EQ(packets.size(), expected);
    }

    std::vector<std::vector<uint8_t>> data;
    if (c.redundancy) {
        // Lose up to m = 4 data packets of every group; the redundancy gives them back.
        codectest::Regrouper regroup;
        int dataIndex = 0;
        for (auto& p : packets) {
            codectest::DataHeader h;
            if (codectest::parse_data_header(p.data(), p.size(), h)) {
                const int inGroup = dataIndex++ % 16;
                if (inGroup < (dataIndex / 16) % 5) continue;
            }
            regroup.Add(p);
        }
        ASSERT_GT(regroup.Rebuild(), 0);
        EXPECT_EQ(regroup.Unrecoverable(), 0);
        for (const auto& [counter, p] : regroup.Data()) data.push_back(p);
        ASSERT_EQ(data.size(), size_t(kBlocks));
    } else {
        data = packets;
    }

    codectest::StreamDecoder decoder;
    // Channel 2 is smoothed on the encoder's worker, as this smoother does it (formats 1 to 3).
    AdaptiveSmoother smoother;
    smoother.Reset();
    uint64_t checked = 0, overloads = 0;
    int resets = 0, differences = 0, emptyThirds = 0, lastKind = -1;
    std::vector<std::vector<uint8_t>> carried;
    std::vector<uint8_t> rdsBits;  // the sections' bits from 0.5 s on
    for (size_t i = 0; i < data.size(); ++i) {
        const codectest::DecodedPacket d = decoder.Decode(data[i]);
        ASSERT_TRUE(d.ok) << "packet " << i << ": " << d.error;
        const Captured& e = blocks[i];
        ASSERT_EQ(d.m, e.report.codecCount);
        ASSERT_EQ(d.resetLength, e.report.resetLength) << i;
        ASSERT_EQ(d.rds.size(), e.report.rdsLength) << i;
        if (i >= 48)
            for (int b = 0; b < (d.rds[0] & 63); ++b) rdsBits.push_back(uint8_t((d.rds[3 + b / 8] >> (7 - b % 8)) & 1));
        const int format = d.header.format;
        resets += d.header.reset;
        differences += d.header.difference;
        emptyThirds += d.header.encoder;
        EXPECT_EQ(format, c.format < 0 ? formats[i / 48] : c.format) << i;
        EXPECT_EQ(d.pilotPhase, (e.payload[d.resetLength] << 8) | e.payload[d.resetLength + 1]) << i;
        if (!d.ancillary.empty()) carried.push_back(d.ancillary);
        if (d.header.reset) {
            EXPECT_EQ(d.bitRate, uint32_t(format == 0 ? std::clamp<uint32_t>(rates[(i / 48) % 4], 64, 543) : rates[(i / 48) % 4])) << i;
            EXPECT_EQ(d.plus, c.plus);
            EXPECT_EQ(d.mono, c.mono);
            if (c.plus) {
                EXPECT_EQ(d.compressedFactor, 32);
            }
        }
        const uint32_t m = d.m;
        for (uint32_t k = 0; k < 3; ++k) {
            if (c.mono && format != 0 && k == 1) {
                continue;
            }
            for (uint32_t j = 0; j < m; ++j)
                ASSERT_EQ(d.codes[k * kStride + j], e.codes[k * m + j]) << "packet " << i << " channel " << k << " sample " << j;
        }
        // Before the smoothers' inverse every reconstruction lies within its quantizer's error of
        // the smoothed input (channel 1 smoothed in place by the encoder, channel 3 unsmoothed).
        // A new encoder (another kind of format) starts its smoothers afresh.
        const int kind = format == 0 ? 0 : (format <= 2 ? 1 : 3);
        if (kind != lastKind) smoother.Reset();
        lastKind = kind;
        if (format != 0 && !c.mono) {
            std::vector<float> second(e.input.begin() + m, e.input.begin() + 2 * m);
            smoother.Encode(second.data(), m);
            for (int k = 0; k < 3; ++k)
                for (uint32_t j = 0; j < m; ++j) {
                    const double x = k == 1 ? second[j] : e.input[k * m + j];
                    double bound = 0;
                    if (!decoder.ErrorBound(k, j, d.codes[k * kStride + j], bound)) {
                        ++overloads;
                        continue;
                    }
                    ++checked;
                    ASSERT_LE(std::fabs(decoder.Reconstruction(k, j) - x), bound)
                        << "packet " << i << " channel " << k << " sample " << j;
                }
        }
        uint32_t a, b;
        std::memcpy(&a, &d.energy, 4);
        std::memcpy(&b, &e.report.energy, 4);
        ASSERT_EQ(a, b) << "packet " << i << ": reconstruction energy " << d.energy << " vs " << e.report.energy;
    }
    EXPECT_GE(resets, 4);
    EXPECT_LE(overloads, checked / 1000);
    if (c.format > 0 && !c.mono) {
        EXPECT_GT(checked, uint64_t(kBlocks) * 408 * 2);
    }
    EXPECT_EQ(carried, offered);
    EXPECT_GT(emptyThirds, 0);
    if (!c.mono || c.format == 0) {
        EXPECT_GT(differences, 0);
    } else {
        EXPECT_EQ(differences, 0);  // mono codes the one channel alone
    }
    if (c.rds) {
        // The RDS encoder's bits reach the receiver: every bit after 0.5 s at one offset.
        int polarity = 0;
        EXPECT_GT(rdsBits.size(), 1700u);
        EXPECT_GE(rdswave::find_bit_offset(rdsBits, sent, int64_t(0.5 * 1187.5), polarity), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioSourceStream,
    testing::Values(StreamCase{"Format0", 0, false, false, "::1", false, true, true},
                    StreamCase{"Format1", 1, false, false, "127.0.0.1", false, false, false},
                    StreamCase{"Format2", 2, false, false, "::1", false, false, true},
                    StreamCase{"Format3", 3, false, false, "127.0.0.1", true, true, true},
                    StreamCase{"Format3Plus", 3, false, true, "::1", true, false, false},
                    StreamCase{"Format3Mono", 3, true, false, "127.0.0.1", false, false, false},
                    StreamCase{"Format0Mono", 0, true, false, "127.0.0.1", false, false, false},
                    StreamCase{"FormatChanges", -1, false, false, "::1", true, false, true}),
    [](const testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

// The receiver's signal against the codec-rate input, per channel: SNR and the mean SNR of 10 ms
// segments (each held within -10 .. 90 dB so silence and overloads do not dominate).
struct Quality {
    double snr[3] = {};
    double segmental[3] = {};
};

Quality measure(const std::vector<AudioFrame>& input, const std::vector<std::vector<float>>& output) {
    Quality q;
    for (int k = 0; k < 3; ++k) {
        double signal = 0, noise = 0, segSum = 0;
        int segments = 0;
        double s = 0, n = 0;
        for (size_t i = 0; i < input.size() && i < output[k].size(); ++i) {
            const double x = k == 0 ? input[i].channel1 : (k == 1 ? input[i].channel2 : input[i].channel3);
            const double e = double(output[k][i]) - x;
            signal += x * x;
            noise += e * e;
            s += x * x;
            n += e * e;
            if ((i + 1) % 384 == 0) {
                segSum += std::clamp(10 * std::log10((s + 1e-20) / (n + 1e-20)), -10.0, 90.0);
                ++segments;
                s = n = 0;
            }
        }
        q.snr[k] = 10 * std::log10(signal / std::max(noise, 1e-30));
        q.segmental[k] = segments ? segSum / segments : 0;
    }
    return q;
}

// Lossy side: two items (tones over light noise, strong noise) at four rates through formats 3
// and 1. The floors are the first accepted run's figures less 0.5 dB; the codec is deterministic
// (fixed material, fixed seeds), so a drop means the coding changed.
ORLAVEX_LABELS("long");
TEST(AudioSourceQualityLong, SignalToNoiseAtFourRates) {
    struct Floor {
        int32_t format;
        float noise;
        int32_t rate;
        double snr[3];
        double segmental[3];
    };
    const Floor floors[] = {
        // format, noise, kbit/s, SNR and segmental SNR of channels 1-3 (dB)
        {3, 0.05f, 160, {27.27, 25.84, 14.43}, {27.30, 25.87, 14.45}},
        {3, 0.05f, 320, {27.24, 25.81, 14.34}, {27.27, 25.85, 14.36}},
        {3, 0.05f, 576, {46.82, 45.41, 16.10}, {46.84, 45.45, 16.10}},
        {3, 0.05f, 1000, {71.18, 69.76, 16.10}, {71.23, 69.81, 16.10}},
        {3, 0.50f, 160, {16.44, 16.25, 6.61}, {16.48, 16.29, 6.65}},
        {3, 0.50f, 320, {16.48, 16.24, 6.62}, {16.51, 16.27, 6.65}},
        {3, 0.50f, 576, {30.92, 30.73, 17.93}, {30.97, 30.78, 17.94}},
        {3, 0.50f, 1000, {57.16, 56.97, 18.91}, {57.24, 57.04, 18.92}},
        {1, 0.05f, 160, {10.70, 10.74, 8.25}, {24.83, 23.60, 12.67}},
        {1, 0.05f, 320, {11.20, 11.17, 8.44}, {24.99, 23.80, 12.78}},
        {1, 0.05f, 576, {27.95, 26.69, 13.62}, {45.97, 44.58, 15.61}},
        {1, 0.05f, 1000, {25.63, 24.48, 13.11}, {45.67, 44.34, 15.54}},
        {1, 0.50f, 160, {8.71, 9.07, 4.79}, {14.53, 14.44, 5.52}},
        {1, 0.50f, 320, {9.13, 9.14, 4.79}, {14.59, 14.47, 5.52}},
        {1, 0.50f, 576, {13.16, 12.75, 10.67}, {28.76, 28.58, 16.32}},
        {1, 0.50f, 1000, {13.16, 12.60, 10.62}, {28.70, 28.50, 16.28}},
    };
    for (const Floor& f : floors) {
        Rig rig;
        rig.keepInput = true;
        rig.Settings().SetInt(QuillexIntKey::StreamFormat, f.format);
        rig.Settings().SetInt(QuillexIntKey::Bitrate, f.rate);
        rig.Start();
        Programme programme(f.noise, 29);
        const int blocks = 188;  // 2 s
        rig.Feed(blocks, programme);
        auto packets = rig.Packets(size_t(blocks));
        ASSERT_EQ(packets.size(), size_t(blocks));
        codectest::StreamDecoder decoder;
        std::vector<std::vector<float>> output(3);
        for (const auto& p : packets) {
            const auto d = decoder.Decode(p);
            ASSERT_TRUE(d.ok) << d.error;
            for (int k = 0; k < 3; ++k)
                output[k].insert(output[k].end(), d.output.begin() + k * kStride, d.output.begin() + k * kStride + d.m);
        }
        const Quality q = measure(rig.input, output);
        std::printf("    {%d, %.2ff, %d, {%.2f, %.2f, %.2f}, {%.2f, %.2f, %.2f}},\n", f.format, double(f.noise), f.rate,
                    q.snr[0], q.snr[1], q.snr[2], q.segmental[0], q.segmental[1], q.segmental[2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(q.snr[k], f.snr[k] - 0.5) << f.format << " " << f.rate << " channel " << k;
            EXPECT_GE(q.segmental[k], f.segmental[k] - 0.5) << f.format << " " << f.rate << " channel " << k;
        }
    }
}

// Over stationary noise the payload without reset blocks, Σ(P - H) × 8 × 94.1176 per block,
// keeps to the rate the reset block carries within 3 %: the rate control's reservoir may hold
// at most ten packets' worth (10 × rate × 10.625 ms), under 0.4 % of 30 s.
void expect_rate(int32_t format, int32_t rate, double seconds) {
    Rig rig;
    rig.Settings().SetInt(QuillexIntKey::StreamFormat, format);
    rig.Settings().SetInt(QuillexIntKey::Bitrate, rate);
    rig.Start();
    Programme programme(0.3f, 41);
    const int blocks = int(seconds * 192000 / kBlock);
    rig.Feed(blocks, programme);
    const auto taken = rig.source->Taken();
    double bytes = 0;
    for (const auto& b : taken) bytes += double(b.report.packetLength) - double(b.report.resetLength);
    const double kbits = bytes * 8 * (192000.0 / kBlock) / double(taken.size()) / 1000.0;
    const double target = format == 0 ? std::min(rate, 543) : rate;
    std::printf("format %d at %d kbit/s over %.0f s: %.2f kbit/s\n", format, rate, seconds, kbits);
    EXPECT_NEAR(kbits, target, 0.03 * target) << format;
    rig.receiver.Drain(50);
}

// Under the thread checker 10 s (the reservoir's share is then 1.1 %).
ORLAVEX_LABELS("threads");
TEST(AudioSourceRate, StationaryNoiseKeepsTheBitRate) {
    expect_rate(3, 320, testsupport::kUnderThreadChecks ? 10.0 : 30.0);
}

ORLAVEX_LABELS("long");
TEST(AudioSourceRateLong, StationaryNoiseKeepsTheBitRateInEveryFormat) {
    expect_rate(3, 1000, 60.0);
    expect_rate(2, 320, 60.0);
    expect_rate(1, 576, 60.0);
    expect_rate(0, 1000, 60.0);
}

// GPS stamps from scripted NMEA over a pseudo-terminal, with the audio delivered in real time
// (192 kHz, the host's pace measured by MeasureRate): the lock goes 2 → 4 → 1, packets carry
// stamps only after more than 32 matched pulses, then one a second with consecutive codes, and
// the stamped instants (packet counter plus stamp position) lie one second of input apart. The
// bound ±400 samples (2 ms) covers the scheduling of the writer threads on a loaded machine;
// a missed or doubled pulse is 192,000 samples off.
ORLAVEX_LABELS("long");
TEST(AudioSourceGpsLong, PacedPulsesLockAndStampOncePerSecond) {
    testsupport::TempDir dir;
    testsupport::PtyPair pty(dir);
    Rig rig;
    auto& settings = rig.Settings();
    settings.SetInt(QuillexIntKey::GpsDevice, -1);
    settings.SetString(QuillexStringKey::GpsDevicePath, pty.device);
    settings.SetBool(QuillexBoolKey::GpsStamping, true);
    rig.Start();
    std::atomic<bool> done{false};
    // The receiver's sentences and the sound card's blocks keep their hardware's pace: the
    // program's threads that take them run real-time, and so do the stand-ins, so that a compile
    // or a neighbouring test on the same cores cannot delay a second of either past the stamper's
    // tolerance (a block or a sentence late by that much resets the lock, which then takes more
    // than 32 further seconds to come back).
    std::thread nmea([&] {
        testsupport::pace_like_hardware();
        FILE* out = std::fopen(pty.feed.c_str(), "w");
        if (!out) return;
        auto next = std::chrono::steady_clock::now();
        for (int t = 43000; !done.load(); ++t) {
            char text[160];
            std::snprintf(text, sizeof text, "$GPRMC,%02d%02d%02d.00,A,4807.038,N*6A\r\n$GPGGA,%02d%02d%02d.00,4807.038,N*47\r\n",
                          t / 3600, (t / 60) % 60, t % 60, t / 3600, (t / 60) % 60, (t + 7) % 60);
            std::fputs(text, out);
            std::fflush(out);
            next += std::chrono::seconds(1);
            std::this_thread::sleep_until(next);
        }
        std::fclose(out);
    });
    const int blocks = int(58.0 * 192000 / kBlock);
    std::thread card([&] {
        testsupport::pace_like_hardware();
        Programme programme;
        std::vector<AudioFrame> records(kBlock);
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) {
            for (AudioFrame& f : records) f = programme.Next();
            rig.source->WriteSamples(records.data(), kBlock);
            rig.source->MeasureRate(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count(),
                                    double(kBlock));
            next += std::chrono::microseconds(10625);
            std::this_thread::sleep_until(next);
        }
    });
    card.join();
    done = true;
    nmea.join();
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.source->BlocksDone() == uint64_t(blocks); }));
    const auto taken = rig.source->Taken();
    ASSERT_EQ(taken.size(), size_t(blocks));

    std::vector<int32_t> states;
    for (const auto& c : taken)
        if (c.lockState != 0 && (states.empty() || states.back() != c.lockState)) states.push_back(c.lockState);
    EXPECT_EQ(states, (std::vector<int32_t>{2, 4, 1}));
    for (const auto& c : taken)
        if (c.report.stampPresent) {
            EXPECT_GT(c.matches, 32);
            EXPECT_EQ(c.lockState, 1);
        }

    const auto packets = rig.Packets(size_t(blocks));
    ASSERT_EQ(packets.size(), size_t(blocks));
    std::vector<double> instants;
    std::vector<uint32_t> codes;
    std::vector<size_t> where;
    for (size_t i = 0; i < packets.size(); ++i) {
        codectest::DataHeader h;
        ASSERT_TRUE(codectest::parse_data_header(packets[i].data(), packets[i].size(), h));
        if (!h.stampPresent) continue;
        instants.push_back(double(h.counter) + double(h.stampPosition) / 16.0);
        codes.push_back(h.stampCode);
        where.push_back(i);
    }
    ASSERT_GE(instants.size(), 4u);
    double worst = 0;
    for (size_t i = 1; i < instants.size(); ++i) worst = std::max(worst, std::fabs(instants[i] - instants[i - 1] - 192000.0));
    std::printf("%zu stamps from block %zu on, worst spacing error %.1f samples\n", instants.size(), where[0], worst);
    for (size_t i = 1; i < instants.size(); ++i) {
        EXPECT_EQ(codes[i], codes[i - 1] + 1) << i;
        EXPECT_NEAR(instants[i] - instants[i - 1], 192000.0, 400.0) << i;
        EXPECT_NEAR(double(where[i] - where[i - 1]), 94.1, 1.5) << i;
    }
}

}  // namespace
