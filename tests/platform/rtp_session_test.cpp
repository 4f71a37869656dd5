// The receive side of RTP: header checks, goodbyes, and a session on the loopback interface
// (unicast datagrams to its own free ports; nothing leaves the machine).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/rtp/rtp_session.h"

namespace {

using rtp::RtpPacket;

// A 12-byte RTP header with fixed sequence 0x1234, timestamp 0xDEADBEEF and source 0x01020304, all
// in network byte order. b0 holds the version, padding and extension bits and the count of
// contributing sources: 0xB2 is version 2 with padding, an extension and two sources. b1 holds the
// marker bit and the payload type.
std::vector<uint8_t> header(uint8_t b0, uint8_t b1) {
    return {b0, b1, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04};
}
std::vector<uint8_t> cut(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}
// The left operand is taken by value and extended, so the shared pieces used in the tables below
// stay unchanged.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RtpPackets, HeaderChecksFindThePayload) {
    const std::vector<uint8_t> payload = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> csrc2 = {9, 9, 9, 9, 8, 8, 8, 8};
    const std::vector<uint8_t> ext1 = {0xBE, 0xDE, 0, 1, 7, 7, 7, 7};
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        bool ok;
        size_t payloadAt;
        size_t payloadLength;
    };
    // In the case with everything, the payload starts at 12 + 8 + 8 = 28, and the last byte, 3,
    // counts itself among the padding bytes removed. The extension length is in 32-bit words after
    // its own 4-byte header: 9 asks for 36 bytes where 4 are present.
    const Case cases[] = {
        {"plain", header(0x80, 97) + payload, true, 12, 6},
        {"header only", header(0x80, 97), true, 12, 0},
        {"eleven bytes", cut(header(0x80, 97), 11), false, 0, 0},
        {"version 1", header(0x40, 97) + payload, false, 0, 0},
        {"version 3", header(0xC0, 97) + payload, false, 0, 0},
        {"two contributing sources skipped", header(0x82, 97) + csrc2 + payload, true, 20, 6},
        {"contributing sources beyond the end", header(0x83, 97) + csrc2, false, 0, 0},
        {"extension of one word skipped", header(0x90, 97) + ext1 + payload, true, 20, 6},
        {"extension beyond the end", header(0x90, 97) + std::vector<uint8_t>{0xBE, 0xDE, 0, 9, 7, 7, 7, 7}, false, 0, 0},
        {"extension header cut", header(0x90, 97) + std::vector<uint8_t>{0xBE, 0xDE}, false, 0, 0},
        {"padding of 2 stripped", header(0xA0, 97) + payload + std::vector<uint8_t>{0, 2}, true, 12, 6},
        {"padding count 0", header(0xA0, 97) + payload + std::vector<uint8_t>{0}, false, 0, 0},
        {"padding longer than the rest", header(0xA0, 97) + std::vector<uint8_t>{1, 5}, false, 0, 0},
        {"all of it: sources, extension, padding", header(0xB2, 97) + csrc2 + ext1 + payload + std::vector<uint8_t>{0, 0, 3},
         true, 28, 6},
        {"an RTCP packet type on the RTP port", header(0x80, 200) + payload, false, 0, 0},
        {"marker with payload type 127", header(0x80, 0xFF) + payload, true, 12, 6},
    };
    for (const Case& c : cases) {
        RtpPacket p;
        const bool ok = rtp::parse_rtp_packet(c.datagram.data(), c.datagram.size(), p);
        EXPECT_EQ(ok, c.ok) << c.name;
        // The fields are compared only after an expected success; a wrong result has already been
        // reported above.
        if (!ok || !c.ok) continue;
        EXPECT_EQ(p.payload - c.datagram.data(), static_cast<ptrdiff_t>(c.payloadAt)) << c.name;
        EXPECT_EQ(p.payloadLength, c.payloadLength) << c.name;
        EXPECT_EQ(p.sequence, 0x1234) << c.name;
        EXPECT_EQ(p.timestamp, 0xDEADBEEFu) << c.name;
        EXPECT_EQ(p.ssrc, 0x01020304u) << c.name;
    }
    RtpPacket p;
    // 0xE1 is the marker bit 0x80 plus payload type 0x61, so the marker must not leak into the
    // type.
    const std::vector<uint8_t> marked = header(0x80, 0xE1) + payload;
    ASSERT_TRUE(rtp::parse_rtp_packet(marked.data(), marked.size(), p));
    EXPECT_TRUE(p.marker);
    EXPECT_EQ(p.payloadType, 0x61);
}

TEST(RtpPackets, GoodbyesOfACompoundPacket) {
    // A receiver report without blocks, then a BYE of two sources.
    const std::vector<uint8_t> rr = {0x80, 201, 0, 1, 0, 0, 0, 7};
    // The length field counts 32-bit words less one: 2 means 12 bytes, the 4-byte header and two
    // sources.
    const std::vector<uint8_t> bye = {0x82, 203, 0, 2, 0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB};
    uint32_t sources[4] = {};
    std::vector<uint8_t> compound = rr + bye;
    EXPECT_EQ(rtp::parse_rtcp_bye(compound.data(), compound.size(), sources, 4), 2);
    EXPECT_EQ(sources[0], 0xAAAAAAAAu);
    EXPECT_EQ(sources[1], 0xBBBBBBBBu);
    // Cut short: nothing is believed.
    EXPECT_EQ(rtp::parse_rtcp_bye(compound.data(), compound.size() - 1, sources, 4), 0);
    // A count above what the packet's length holds takes only what is inside.
    std::vector<uint8_t> short_bye = {0x83, 203, 0, 2, 1, 1, 1, 1, 2, 2, 2, 2};
    // The count says 3, but the 12 bytes of the packet leave room for (12 - 4) / 4 = 2 sources.
    EXPECT_EQ(rtp::parse_rtcp_bye(short_bye.data(), short_bye.size(), sources, 4), 2);
    // Not version 2.
    compound[0] = 0x40;
    // Only the leading report is altered; the intact BYE behind it must not be used either.
    EXPECT_EQ(rtp::parse_rtcp_bye(compound.data(), compound.size(), sources, 4), 0);
}

// Keeps what Poll() delivers through the two callbacks, so that the test can look at it
// afterwards.
struct Recorder : rtp::RtpSession {
    std::vector<RtpPacket> packets;
    std::vector<uint32_t> byes;
    void OnRtpPacket(const RtpPacket& p) override {
        packets.push_back(p);
        packets.back().payload = nullptr;  // valid only during the call
    }
    void OnByePacket(uint32_t s) override { byes.push_back(s); }
};

// ASSERT_GE needs a function returning void and leaves only this helper, so the calling test goes
// on after a failure here.
void send_to(uint16_t port, const std::vector<uint8_t>& d) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(d.size()));
    close(fd);
}

TEST(RtpSession, PollsItsTwoSocketsWithoutBlocking) {
    Recorder s;
    EXPECT_EQ(s.Poll(), rtp::kRtpErrNotCreated);
    EXPECT_EQ(s.WaitForData(1), rtp::kRtpErrNotCreated);
    EXPECT_EQ(s.JoinMulticastGroup(inet_addr("239.192.0.1")), rtp::kRtpErrNotCreated);
    // By RTP convention data uses an even port and RTCP the odd one above it, so 5005 is refused
    // as a base. The refusal leaves the session uncreated, and the next Create can succeed.
    EXPECT_EQ(s.Create(5005, 0), rtp::kRtpErrPortBase);
    // Port 0 asks for free ports, which RtpPort() and RtcpPort() then report.
    ASSERT_EQ(s.Create(0, 0), rtp::kRtpOk);
    EXPECT_EQ(s.Create(0, 0), rtp::kRtpErrAlreadyCreated);
    ASSERT_NE(s.RtpPort(), 0);
    ASSERT_NE(s.RtcpPort(), 0);
    EXPECT_EQ(s.Poll(), 0);
    EXPECT_EQ(s.WaitForData(0), 0);

    send_to(s.RtpPort(), header(0x80, 97) + std::vector<uint8_t>{1, 2, 3});
    send_to(s.RtpPort(), header(0x40, 97));  // fails the checks
    send_to(s.RtcpPort(), {0x81, 203, 0, 1, 0xAB, 0xCD, 0xEF, 0x01});
    int32_t got = 0;
    // Datagrams may arrive over several polls, so the counts are added up, with a limit of 200
    // rounds to end the test if one is lost. Poll() counts the rejected datagram too: one packet,
    // one invalid and one goodbye make 3.
    for (int i = 0; i < 200 && got < 3; ++i) {
        s.WaitForData(10);
        const int32_t n = s.Poll();
        ASSERT_GE(n, 0);
        got += n;
    }
    EXPECT_EQ(got, 3);
    ASSERT_EQ(s.packets.size(), 1u);
    EXPECT_EQ(s.packets[0].payloadLength, 3u);
    EXPECT_EQ(s.packets[0].sequence, 0x1234);
    EXPECT_EQ(s.InvalidDatagrams(), 1u);
    EXPECT_EQ(s.byes, std::vector<uint32_t>{0xABCDEF01u});
    EXPECT_EQ(s.Poll(), 0);

    EXPECT_EQ(s.JoinMulticastGroup(inet_addr("127.0.0.1")), rtp::kRtpErrNotMulticast);
    EXPECT_EQ(s.LeaveMulticastGroup(inet_addr("239.192.0.1")), rtp::kRtpErrNotJoined);
    s.Destroy();
    EXPECT_FALSE(s.IsCreated());
    EXPECT_EQ(s.Poll(), rtp::kRtpErrNotCreated);
}

TEST(RtpSession, EveryErrorHasItsOwnText) {
    std::set<std::string> texts;
    // Walks the codes as an unbroken range of integers, so a code placed outside these two ends
    // would not be covered.
    for (int32_t code = rtp::kRtpErrReceive; code <= rtp::kRtpErrNotCreated; ++code) {
        const std::string t = rtp::rtp_error_text(code);
        EXPECT_FALSE(t.empty()) << code;
        texts.insert(t);
    }
    // The set drops duplicates, so its size equals the number of codes only if no two share a
    // text.
    EXPECT_EQ(texts.size(), static_cast<size_t>(rtp::kRtpErrNotCreated - rtp::kRtpErrReceive + 1));
    EXPECT_STREQ(rtp::rtp_error_text(-1000), "Unknown RTP error");
}

}  // namespace
