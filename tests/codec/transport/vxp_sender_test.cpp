// The packetiser: data packet headers as the tests' reader parses them from a loopback receiver,
// the counter and its random restarts, the refusal of oversized packets; the redundancy group's
// padding, headers, limits and settings; and a stream of protected packets on the wire, deciphered
// outside, thinned by a lossy receiver and rebuilt bit for bit.
#include "codec/transport/vxp_sender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/decoder/packet_reader.h"
#include "support/test_support.h"
#include "support/transport_rig.h"

// Exercises the packetiser at two levels. Wire joins a VXPSender to a loopback Receiver, so its
// tests write a packet, take the datagram off the socket and parse it back; Group hands made-up
// packets straight to an FecGroup and collects what its callback emits, with no socket between.
// The last test runs the whole path: protected packets with redundancy go over loopback, are
// deciphered by a separate script, lose some of their number and are rebuilt by Regrouper.
// Counters matter throughout, since the header carries the value before a packet and Write returns
// the value after it.
ORLAVEX_FILE_LABELS("threads");

namespace {

using codectest::DataHeader;
using codectest::RedundancyHeader;
using transportrig::Datagram;
using transportrig::LogCapture;
using transportrig::Receiver;

// A packetiser sending to one loopback receiver.
struct Wire {
    // Declaration order matters here: the log and the sender are built on core, and the receiver
    // must exist before the constructor asks for its port. Destruction runs the other way, so the
    // sender goes first, while everything it was given still exists.
    QuillexCore core{192000, 2040};
    LogCapture log{core};
    CounterRandom random{12345};
    Receiver receiver{"127.0.0.1"};
    VXPSender sender{core, random};
    // The checks are EXPECT because gtest's ASSERT returns from the function, which a constructor
    // does not allow.
    Wire() {
        sender.SetAddPause(0);
        EXPECT_GE(sender.AddDestination("127.0.0.1", receiver.PortText().c_str(), "", false), 0);
        // The destination opens some time after AddDestination returns, so the constructor waits
        // for it; a test's first packet then has an open socket to go to.
        EXPECT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 1; }));
    }
    // Moves the counter to value with one packet of the right sample count, which it takes in.
    void SteerCounter(uint32_t value) {
        const uint8_t payload[4] = {};
        // The step is the distance modulo 2^32, so it may be negative and still land on value.
        // From counter 0 to 2147497928 the step is -2147469368, and adding it wraps round to the
        // target.
        const int32_t step = int32_t(value - uint32_t(sender.Counter()));
        sender.Write(payload, 1, 4, step, false, 0, 1.0f, false, false, 0, false, 0);
        Datagram d;
        // Taking the steering packet off the socket here means the next datagram a test reads is
        // its own.
        ASSERT_TRUE(receiver.Next(d));
    }
};

// A repeatable pattern that depends on the seed and wraps at 256: seed 2 gives 2, 15, 28 and so
// on. Different seeds keep payloads from being mistaken for each other.
std::vector<uint8_t> payload_of(size_t n, uint8_t seed) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(seed + 13 * i);
    return p;
}

// One Write call and the header expected from it. The expected level codes fit 2048 times the
// square root of the level, rounded: 0.25 gives 1024 and 0.01 gives 204.8, so 205; silence is 1,
// not 0. The stamp positions fit position * 1048575 / 65536, cut to a whole number and kept to 20
// bits: 12.5 gives 199, and 65537 gives 1048590, which wraps to 14.
struct HeaderCase {
    const char* label;
    int format;
    bool stamp;
    double position;
    float level;
    uint8_t pilot;
    bool reset, difference, encoder;
    size_t headerBytes;
    bool levelFlag;
    uint32_t levelCode;
    uint32_t stampPosition;  // as it should arrive
};

TEST(VxpDataHeader, FieldsAndLengthsAsTheReaderParsesThem) {
    Wire w;
    const HeaderCase cases[] = {
        {"format 0 ignores the stamp", 0, true, 100.0, 0.5f, 0, false, false, false, 8, false, 0, 0},
        {"format 1 plain", 1, false, 0, 1.0f, 0, true, false, false, 8, false, 0, 0},
        {"format 2 with flags", 2, false, 0, 1.0f, 0, false, true, true, 8, false, 0, 0},
        {"pilot flag", 1, false, 0, 1.0f, 1, false, false, false, 8, false, 0, 0},
        {"format 3 at 0.9995", 3, false, 0, 0.9995f, 0, false, false, false, 9, false, 0, 0},
        {"format 3 at 0.25", 3, false, 0, 0.25f, 0, false, false, false, 10, true, 1024, 0},
        {"format 3 silent", 3, false, 0, 0.0f, 0, false, false, false, 10, true, 1, 0},
        {"format 1 stamped", 1, true, 12.5, 1.0f, 1, false, false, false, 13, false, 0, 199},
        {"format 3 stamped at full level", 3, true, 65536.0, 1.0f, 0, false, false, false, 13, false, 0, 1048575},
        {"format 3 stamped and low", 3, true, 65537.0, 0.01f, 0, true, true, false, 15, true, 205, 14},
    };
    // Grows by 0x11111 with every case, stamped or not, and soon passes 17 bits. The first stamped
    // format 1 case gets 0x92344, of which the header keeps 0x12344, so the mask in the check
    // below is put to use.
    uint32_t stampCode = 0x1ABCDu;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Counter bit 31 set, so format 0 shows it in byte 1 bit 0.
        w.SteerCounter(0x80000000u + 2040u * 7u);
        // Saved before Write, because the header must carry this value while Write returns it
        // advanced by the sample count.
        const uint32_t counter = uint32_t(w.sender.Counter());
        const auto payload = payload_of(50, uint8_t(c.format + 1));
        const auto written = w.sender.Write(payload.data(), c.format, payload.size(), 2040, c.reset, c.position,
                                            c.level, c.difference, c.encoder, c.pilot, c.stamp, stampCode);
        EXPECT_EQ(written.length, c.headerBytes + payload.size());
        EXPECT_EQ(written.counter, uint64_t(counter) + 2040u);
        Datagram d;
        ASSERT_TRUE(w.receiver.Next(d));
        ASSERT_EQ(d.bytes.size(), c.headerBytes + payload.size());
        DataHeader h;
        ASSERT_TRUE(codectest::parse_data_header(d.bytes.data(), d.bytes.size(), h));
        EXPECT_EQ(h.headerBytes, c.headerBytes);
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.counter, counter);
        EXPECT_EQ(h.sampleCount, 2040u);
        EXPECT_EQ(h.reset, c.reset);
        EXPECT_EQ(h.difference, c.difference);
        EXPECT_EQ(h.encoder, c.encoder);
        EXPECT_EQ(h.pilotField, c.pilot);
        // Bit 7 of byte 1 tells redundancy packets from data packets, so it must be clear here;
        // the wire test sorts its packets by the same bit.
        EXPECT_EQ(d.bytes[1] & 0x80, 0);
        EXPECT_EQ(d.bytes[1] & 0x0C, 0) << "pad marks are the padded copies'";
        EXPECT_EQ((d.bytes[1] >> 1) & 1, c.pilot);
        EXPECT_EQ(h.levelFlag, c.levelFlag);
        EXPECT_EQ(h.levelCode, c.levelCode);
        // Format 0 has no stamp even when one is asked for: its first case passes stamp as true
        // and still expects 8 header bytes.
        if (c.format == 0) {
            EXPECT_EQ(d.bytes[1] & 1, 1) << "counter bit 31";
            EXPECT_FALSE(h.stampPresent);
        } else {
            EXPECT_EQ(h.stampPresent, c.stamp);
            if (c.stamp) {
                EXPECT_EQ(h.stampCode, stampCode & 0x1FFFFu);
                EXPECT_EQ(h.stampPosition, c.stampPosition);
            }
        }
        EXPECT_EQ(std::vector<uint8_t>(d.bytes.begin() + std::ptrdiff_t(c.headerBytes), d.bytes.end()), payload);
        stampCode += 0x11111u;
    }
    // The largest block level went to PeakLevel.
    EXPECT_FLOAT_EQ(w.core.InternalSettings().GetFloat(QuillexInternalFloatKey::PeakLevel), 1.0f);
}

TEST(VxpDataHeader, CounterWrapsAndRandomRestartsTakeEffectAtTheNextPacket) {
    Wire w;
    // 296 below 2^32, so one packet of 2040 samples wraps the counter to 2040 - 296 = 1744.
    w.SteerCounter(4294967000u);
    const uint8_t payload[10] = {};
    auto written = w.sender.Write(payload, 3, 10, 2040, false, 0, 1.0f, false, false, 0, false, 0);
    EXPECT_EQ(written.counter, 1744u);
    written = w.sender.Write(payload, 3, 10, 2040, false, 0, 1.0f, false, false, 0, false, 0);
    EXPECT_EQ(written.counter, 1744u + 2040u);
    const double start = w.sender.RandomizeCounter();
    EXPECT_GE(start, 0.0);
    // The upper bound is included, so a start of exactly 2^32 passes; the modulo and the casts
    // below turn it into counter 0.
    EXPECT_LE(start, 4294967296.0);
    EXPECT_EQ(start, std::floor(start));
    // Not yet taken: the encoding side still has the old counter until its next packet.
    EXPECT_EQ(w.sender.Counter(), 1744u + 2040u);
    written = w.sender.Write(payload, 3, 10, 2040, false, 0, 1.0f, false, false, 0, false, 0);
    // The packet after the restart goes out with the new start in its header, and the returned
    // counter is already 2040 past it.
    EXPECT_EQ(written.counter, (uint64_t(start) + 2040u) % (uint64_t(1) << 32));
    std::vector<Datagram> got = w.receiver.Take(3);
    ASSERT_EQ(got.size(), 3u);
    std::vector<uint32_t> counters;
    for (const auto& d : got) {
        DataHeader h;
        ASSERT_TRUE(codectest::parse_data_header(d.bytes.data(), d.bytes.size(), h));
        counters.push_back(h.counter);
    }
    // The counters as sent, one packet behind the returned ones: the wrap shows in the second and
    // the random start in the third.
    EXPECT_EQ(counters, (std::vector<uint32_t>{4294967000u, 1744u, uint32_t(uint64_t(start))}));
}

// A packet above 2047 bytes is not sent (a cut payload cannot be decoded): the length is logged
// and 0 returned; the counter moves on so receivers see the gap.
TEST(VxpDataHeader, PacketsAbove2047BytesAreRefusedWithTheirLength) {
    Wire w;
    struct SizeCase {
        size_t total;
        bool sent;
    };
    // The limit from both sides, then a packet well above it, then the smallest one: 9 bytes is a
    // format 3 header with an empty payload. It also shows that sending goes on after a refusal.
    const SizeCase cases[] = {{2047, true}, {2048, false}, {2100, false}, {9, true}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.total);
        const uint64_t before = w.sender.Counter();
        const auto payload = payload_of(c.total - 9, 3);  // format 3 at full level: 9 header bytes
        const auto written = w.sender.Write(payload.data(), 3, payload.size(), 2040, false, 0, 1.0f, false, false, 0,
                                            false, 0);
        EXPECT_EQ(written.length, c.sent ? c.total : 0u);
        // Holds for refused packets as well, which is how a receiver gets to see the gap.
        EXPECT_EQ(written.counter, (before + 2040) % (uint64_t(1) << 32));
        if (!c.sent) {
            EXPECT_TRUE(w.log.WaitFor("Packet too large! " + std::to_string(c.total) + " bytes"));
        }
    }
    // Only the two that fit arrived, in order.
    const std::vector<Datagram> got = w.receiver.Take(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes.size(), 2047u);
    EXPECT_EQ(got[1].bytes.size(), 9u);
    EXPECT_EQ(w.log.Count("Packet too large!"), 2);
}

// ---- redundancy group, driven directly

struct Group {
    // Drives one FecGroup without a sender. Each redundancy packet is copied into out with its
    // priority at the same index in priorities. The callback holds this object's address, so a
    // Group has to stay where it was built; a test that needs to end one early keeps it behind a
    // unique_ptr.
    QuillexCore core{192000, 2040};
    LogCapture log{core};
    std::vector<std::vector<uint8_t>> out;
    std::vector<VXP::Priority> priorities;
    std::unique_ptr<VXPSender::FecGroup> group;
    Group(int k, int m) {
        // The settings are in place before the group is constructed, and the group is made in the
        // body, after out and priorities exist for its callback.
        Set(k, m);
        auto take = [this](const uint8_t* p, size_t n, int64_t counter, VXP::Priority pr) {
            // Redundancy packets come with -1 in place of a counter.
            EXPECT_EQ(counter, -1);
            out.emplace_back(p, p + n);
            priorities.push_back(pr);
        };
        group.reset(new VXPSender::FecGroup(core, take));
    }
    // Changes the settings only; the group acts on them when the next packet is added.
    void Set(int k, int m) {
        core.Settings().SetInt(QuillexIntKey::FecDataPackets, k);
        core.Settings().SetInt(QuillexIntKey::FecRedundancyPackets, m);
    }
    // A data packet of n bytes as the packetiser makes it (format 3, 9 header bytes).
    static std::vector<uint8_t> packet(size_t n, uint32_t counter, uint8_t seed) {
        // n must be at least 9, since the header fields written below reach into byte 8.
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i) p[i] = uint8_t(seed * 7 + i * 29);
        p[0] = 3;
        p[1] = 0x40;  // a reset packet, kind 0, no pad marks
        // counter at bits 17..48 of the byte stream after byte 0 (format 3, level flag 0)
        uint64_t bits = (uint64_t(counter) << 16) | 2040u;
        // Writes 48 bits, highest first: the 32-bit counter, then a 16-bit sample count of 2040.
        // The first goes to bit 17, which is byte 2 under mask 0x40, and the last to bit 64, the
        // top bit of byte 8. The field is not byte-aligned, so each bit is set or cleared alone
        // and its neighbours keep the filler pattern.
        for (int b = 0; b < 48; ++b) {
            const int at = 17 + b;
            const int v = int((bits >> (47 - b)) & 1);
            uint8_t& byte = p[size_t(at / 8)];
            byte = uint8_t((byte & ~(0x80 >> (at % 8))) | (v ? (0x80 >> (at % 8)) : 0));
        }
        p[2] &= 0x7F;  // level flag 0
        return p;
    }
    // The counter and sample count are passed beside the bytes, so a test can give a sample count
    // that differs from the 2040 in the header.
    void add(const std::vector<uint8_t>& p, uint32_t counter, int32_t samples = 2040) {
        group->AddPacket(p.data(), p.size(), counter, samples);
    }
};

TEST(VxpRedundancy, FourPacketsTwoRecoveryBlocks) {
    Group g(4, 2);
    const size_t lengths[] = {300, 310, 305, 298};
    std::vector<std::vector<uint8_t>> sent;
    for (int i = 0; i < 4; ++i) {
        sent.push_back(Group::packet(lengths[i], 5000u + 2040u * uint32_t(i), uint8_t(i)));
        // The sample counts run from 2040 to 2043 while every header says 2040. The 2043 expected
        // in the redundancy header can therefore only come from the argument of the packet that
        // completed the group.
        g.add(sent.back(), 5000u + 2040u * uint32_t(i), 2040 + i);
    }
    ASSERT_EQ(g.out.size(), 2u);
    // The pad brings each packet to the common 312 bytes, and its last byte holds the pad's whole
    // length, itself included: 300 + 12, 310 + 2, 305 + 7, 298 + 14. Bit 2 of byte 1 marks a pad
    // with a one-byte count.
    const uint8_t pads[] = {12, 2, 7, 14};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* copy = g.group->StoredPacket(i);
        EXPECT_EQ(copy[311], pads[i]);
        EXPECT_EQ(copy[1], sent[size_t(i)][1] | 4);
        EXPECT_EQ(std::vector<uint8_t>(copy, copy + 312), codectest::pad_to(sent[size_t(i)], 312));
    }
    // The first recovery block must be the plain XOR of the padded packets. It covers their
    // headers, pad marks and counts too, which lets a lost packet come back whole and be cut to
    // its own length.
    std::vector<uint8_t> parity(312, 0);
    for (const auto& p : sent) {
        const auto padded = codectest::pad_to(p, 312);
        for (size_t b = 0; b < 312; ++b) parity[b] ^= padded[b];
    }
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(g.priorities[size_t(j)], VXP::Priority::Redundancy);
        // 11 header bytes and the 312-byte block.
        ASSERT_EQ(g.out[size_t(j)].size(), 323u);
        RedundancyHeader h;
        ASSERT_TRUE(codectest::parse_redundancy_header(g.out[size_t(j)].data(), g.out[size_t(j)].size(), h));
        EXPECT_EQ(h.format, 3);
        EXPECT_EQ(h.index, j);
        EXPECT_EQ(h.groupSize, 4);
        EXPECT_EQ(h.m, 2);
        EXPECT_EQ(h.blockLength, 312u);
        // The first data packet's counter field; the completing packet's sample count.
        DataHeader first;
        ASSERT_TRUE(codectest::parse_data_header(sent[0].data(), sent[0].size(), first));
        EXPECT_EQ(h.firstCounter, first.counter);
        EXPECT_EQ(h.sampleCount, 2043u);
    }
    EXPECT_EQ(std::vector<uint8_t>(g.out[0].begin() + 11, g.out[0].end()), parity);
}

TEST(VxpRedundancy, TwoCountBytesFrom256AndOversizedRedundancySkipped) {
    {
        Group g(2, 1);
        g.add(Group::packet(400, 1, 1), 1);
        g.add(Group::packet(100, 2041, 2), 2041);
        ASSERT_EQ(g.out.size(), 1u);
        const uint8_t* copy = g.group->StoredPacket(1);
        // The pad is 400 - 100 = 300 bytes, too many for one count byte, so the last two bytes
        // hold 0x012C, high byte first, and bit 3 of byte 1 marks the longer count.
        EXPECT_EQ(copy[398], 0x01);
        EXPECT_EQ(copy[399], 0x2C);
        EXPECT_EQ(copy[1] & 0x0C, 8);
        EXPECT_EQ(codectest::unpad(std::vector<uint8_t>(copy, copy + 400)), Group::packet(100, 2041, 2));
    }
    {
        Group g(2, 2);
        g.add(Group::packet(2040, 1, 1), 1);
        g.add(Group::packet(500, 2041, 2), 2041);
        // The 2040-byte block and 11 header bytes make 2051, above the 2047 limit, so neither
        // recovery packet reaches the callback.
        EXPECT_TRUE(g.out.empty());
        EXPECT_TRUE(g.log.WaitFor("Redundancy packet too large: 2051 bytes", 2));
    }
}

// Two packetisers share the field tables: the first to go leaves them to the other.
TEST(VxpRedundancy, SharedTablesOutliveTheFirstGroup) {
    auto first = std::make_unique<Group>(2, 2);
    Group second(2, 2);
    const uint8_t* tables = gf256_mul_table();
    ASSERT_NE(tables, nullptr);
    first.reset();
    EXPECT_EQ(gf256_mul_table(), tables);
    // The same pointer does not prove the contents are still there, so the second group now
    // encodes with them, and the packet withheld from the receiver has to come back from the
    // redundancy, trimmed to its 180 bytes.
    second.add(Group::packet(200, 1, 1), 1);
    second.add(Group::packet(180, 2041, 2), 2041);
    ASSERT_EQ(second.out.size(), 2u);
    codectest::Regrouper receiver;
    receiver.Add(Group::packet(200, 1, 1));
    for (const auto& p : second.out) receiver.Add(p);
    EXPECT_EQ(receiver.Rebuild(), 1);
    ASSERT_EQ(receiver.Data().count(2041u), 1u);
    EXPECT_EQ(receiver.Data().at(2041u), Group::packet(180, 2041, 2));
}

// The group follows k and m at every packet: 0 stores nothing, an unusable pair stores nothing
// and says so once, a lowered k completes the group at once, and a pause drops the partial group.
TEST(VxpRedundancy, SettingsReadAtEveryPacket) {
    Group g(0, 2);
    g.add(Group::packet(200, 1, 1), 1);
    EXPECT_EQ(g.group->Count(), 0);
    g.Set(3, 0);
    g.add(Group::packet(200, 1, 1), 1);
    EXPECT_EQ(g.group->Count(), 0);
    // Pairs that cannot be coded: 300 data packets, 250 + 7 = 257 packets in all, one more than a
    // byte field has elements, and a negative count.
    for (auto [k, m] : {std::pair{300, 2}, std::pair{250, 7}, std::pair{-1, 2}}) {
        SCOPED_TRACE(k);
        g.Set(k, m);
        for (int i = 0; i < 5; ++i) g.add(Group::packet(200, 1, 1), 1);
        EXPECT_EQ(g.group->Count(), 0);
    }
    EXPECT_TRUE(g.out.empty());
    // Three pairs with five packets each leave three entries: a repeated packet adds none, a new
    // unusable pair does.
    EXPECT_EQ(transportrig::status_count(g.core, "Failed to generate data for redundant blocks"), 3);
    g.Set(5, 2);
    for (int i = 0; i < 3; ++i) g.add(Group::packet(200, 1, 1), 1);
    EXPECT_EQ(g.group->Count(), 3);
    g.Set(3, 2);
    g.add(Group::packet(200, 1, 1), 1);
    ASSERT_EQ(g.out.size(), 2u);
    RedundancyHeader h;
    ASSERT_TRUE(codectest::parse_redundancy_header(g.out[0].data(), g.out[0].size(), h));
    // The group has 4 packets although k is now 3: three were stored under k = 5, and the packet
    // that brings the new setting in is stored before the group completes.
    EXPECT_EQ(h.groupSize, 4);
    // Two packets, a pause, then a fresh group of three.
    g.out.clear();
    g.add(Group::packet(200, 1, 1), 1);
    g.add(Group::packet(200, 1, 1), 1);
    g.Set(0, 2);
    g.add(Group::packet(200, 1, 1), 1);
    g.Set(3, 2);
    for (int i = 0; i < 2; ++i) g.add(Group::packet(200, 1, 1), 1);
    // Had the two packets from before the pause been kept, the first one after it would have made
    // three and sent redundancy.
    EXPECT_TRUE(g.out.empty());
    EXPECT_EQ(g.group->Count(), 2);
}

// ---- on the wire

void append_record(std::string& file, const std::vector<uint8_t>& packet) {
    // Each record is a two-byte length, high byte first, followed by the packet.
    file += char(packet.size() >> 8);
    file += char(packet.size() & 255);
    file.append(packet.begin(), packet.end());
}

std::vector<std::vector<uint8_t>> read_records(const std::string& file) {
    std::vector<std::vector<uint8_t>> out;
    size_t i = 0;
    while (i + 2 <= file.size()) {
        // The casts to uint8_t matter where char is signed: a length byte above 127 would
        // otherwise turn negative.
        const size_t n = (size_t(uint8_t(file[i])) << 8) | uint8_t(file[i + 1]);
        out.emplace_back(file.begin() + std::ptrdiff_t(i + 2), file.begin() + std::ptrdiff_t(i + 2 + n));
        i += 2 + n;
    }
    return out;
}

TEST(VxpOnTheWire, ProtectedGroupsRebuiltAfterLosses) {
    // 1000 packets make 62 full groups of 16 and a remainder of 8 that never gets redundancy, so
    // 1000 + 62 * 4 = 1248 datagrams are expected.
    const int k = 16, m = 4, total = 1000;
    const std::string key = "3c5a7e9f00112233445566778899aabb";
    QuillexCore core(192000, 2040);
    core.Settings().SetInt(QuillexIntKey::FecDataPackets, k);
    core.Settings().SetInt(QuillexIntKey::FecRedundancyPackets, m);
    core.Settings().SetStringText(QuillexStringKey::CurrentKey, key.c_str());
    core.Settings().SetBool(QuillexBoolKey::ProtectStream, true);
    CounterRandom random(99);
    Receiver receiver("127.0.0.1");
    VXPSender sender(core, random);
    sender.SetAddPause(0);
    // A thousand packets written as fast as they go, faster than real time.
    sender.SetPacing(false);
    ASSERT_GE(sender.AddDestination("127.0.0.1", receiver.PortText().c_str(), "", false), 0);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 1; }));

    std::mt19937 rng(2024);
    std::vector<std::vector<uint8_t>> payloads;
    std::string wire;
    size_t datagrams = 0;
    for (int i = 0; i < total; ++i) {
        // Payloads of 100 to 1800 bytes: the spread calls for both one-byte and two-byte pad
        // counts, and the longest still leaves room for the headers under 2047 bytes.
        std::vector<uint8_t> payload(100 + rng() % 1701);
        for (auto& b : payload) b = uint8_t(rng());
        const auto written = sender.Write(payload.data(), 3, payload.size(), 2040, i % 50 == 0, 0, 1.0f, false, false,
                                          1, false, 0);
        ASSERT_GT(written.length, 0u);
        payloads.push_back(payload);
        // One group at a time, so the send ring never fills.
        const size_t expected = (i % k == k - 1) ? size_t(k + m) : 0;
        if (expected || i == total - 1) {
            // A completed group brings 20 datagrams at once; the last packet, number 999,
            // completes none, and only the 8 data packets left over are awaited.
            const size_t want = expected ? expected : size_t(total % k);
            const auto got = receiver.Take(want);
            ASSERT_EQ(got.size(), want) << "packet " << i;
            // Records are kept in order of arrival. The checks below rely on it, both to match
            // payloads by index and to cut the capture into runs of 20, data first.
            for (const auto& d : got) append_record(wire, d.bytes);
            datagrams += got.size();
        }
    }
    ASSERT_EQ(datagrams, size_t(total + (total / k) * m));

    // An outside decipher of the whole capture.
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("wire"), wire);
    const std::string report = testsupport::python_output(
        testsupport::read_file(testsupport::source_file("tests/codec/transport/decipher_packets.py")),
        key + ",@" + dir.file("wire") + ":" + dir.file("plain"));
    ASSERT_NE(report.find("RECORDS " + std::to_string(datagrams) + " BADCHECK 0"), std::string::npos) << report;
    const auto plain = read_records(testsupport::read_file(dir.file("plain")));
    ASSERT_EQ(plain.size(), datagrams);

    // Every data packet carries its payload; the reference copy of the stream.
    std::vector<std::vector<uint8_t>> data;
    for (const auto& p : plain)
        if (!(p[1] & 0x80)) data.push_back(p);
    ASSERT_EQ(data.size(), size_t(total));
    for (int i = 0; i < total; ++i) {
        DataHeader h;
        ASSERT_TRUE(codectest::parse_data_header(data[size_t(i)].data(), data[size_t(i)].size(), h));
        ASSERT_EQ(std::vector<uint8_t>(data[size_t(i)].begin() + std::ptrdiff_t(h.headerBytes), data[size_t(i)].end()),
                  payloads[size_t(i)]);
    }

    // A lossy receiver: up to m of the k + m packets of each complete group go missing.
    codectest::Regrouper receiverSide;
    int lostData = 0;
    const size_t groupPackets = size_t(k + m);
    for (size_t g = 0; g * groupPackets < plain.size(); ++g) {
        std::vector<size_t> members;
        for (size_t i = g * groupPackets; i < std::min(plain.size(), (g + 1) * groupPackets); ++i) members.push_back(i);
        std::vector<bool> drop(members.size(), false);
        // The short last run has no redundancy and could not be repaired, so nothing is dropped
        // from it.
        if (members.size() == groupPackets) {
            // From 0 to 4 losses, never more than the m recovery packets can make good.
            const int losses = int(rng() % unsigned(m + 1));
            std::vector<size_t> order(members.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            // Every fifth group loses data packets only.
            int dropped = 0;
            for (size_t i = 0; i < order.size() && dropped < losses; ++i) {
                // Positions from 16 up are redundancy packets; skipping them puts all of this
                // group's losses on data, the hardest case for the rebuild.
                if (g % 5 == 0 && order[i] >= size_t(k)) continue;
                drop[order[i]] = true;
                ++dropped;
            }
        }
        for (size_t i = 0; i < members.size(); ++i) {
            if (drop[i]) {
                if (!(plain[members[i]][1] & 0x80)) ++lostData;
                continue;
            }
            receiverSide.Add(plain[members[i]]);
        }
    }
    // Guards the test itself: with 50 or fewer data packets lost, the rebuild would hardly have
    // been tried.
    ASSERT_GT(lostData, total / 20);
    EXPECT_EQ(receiverSide.Rebuild(), lostData);
    EXPECT_EQ(receiverSide.Unrecoverable(), 0);
    ASSERT_EQ(receiverSide.Data().size(), size_t(total));
    for (const auto& original : data) {
        DataHeader h;
        ASSERT_TRUE(codectest::parse_data_header(original.data(), original.size(), h));
        // The counter serves as a key because it does not repeat here: 1000 packets of 2040
        // samples cover about two million values, far below 2^32.
        const auto found = receiverSide.Data().find(h.counter);
        ASSERT_NE(found, receiverSide.Data().end());
        // Compares the whole packet, so a rebuilt one must have its header, length and payload
        // right and no padding left on.
        ASSERT_EQ(found->second, original) << "counter " << h.counter;
    }
}

}  // namespace
