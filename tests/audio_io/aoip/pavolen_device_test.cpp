// The audio-over-IP input without sockets: address plans, matching, delivery into the rings,
// the open's failures and the input status codes.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_io/aoip/aes67_receivers.h"
#include "audio_io/aoip/aoip_test_packets.h"
#include "audio_io/aoip/pavolen_input_device.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/test_devices.h"

namespace {

// The address is in network byte order, as in_addr keeps it, so the octets print in memory order.
// The buffer holds the longest dotted IPv4 text with its terminator.
std::string group_text(uint32_t group) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{group};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

TEST(AoipAddressPlans, GroupOfEachPlan) {
    struct Case {
        int plan, subrange, number;
        const char* text;
        const char* group;
    };
    // Numbers fill the last two octets from their low 16 bits: 65537 is 0x10001 and gives 0.1,
    // 0x1234 gives 18.52, and 515 = 2 × 256 + 3 gives 2.3. Plan 2 takes these octets from the text
    // instead: a missing second part counts as 0, and 300 wraps to 300 − 256 = 44. The subrange is
    // the second octet under plan 0, where 300 also becomes 44; plan 1 gives 239.192 for subrange
    // 7 as well.
    const Case cases[] = {
        {1, 0, 1, "", "239.192.0.1"},        {1, 0, 65537, "", "239.192.0.1"},  {1, 7, 0x1234, "", "239.192.18.52"},
        {2, 0, 99, "2.10", "239.69.2.10"},   {2, 0, 0, "7", "239.69.7.0"},      {2, 0, 0, "300.5", "239.69.44.5"},
        {0, 300, 0x0102, "", "239.44.1.2"},  {0, 192, 5, "", "239.192.0.5"},    {3, 0, 515, "", "239.1.2.3"},
    };
    for (const Case& c : cases) {
        uint32_t g = 0;
        ASSERT_TRUE(aoip_group_address(c.plan, c.subrange, c.number, c.text, g)) << c.group;
        EXPECT_EQ(group_text(g), c.group);
    }
    uint32_t g = 0;
    EXPECT_FALSE(aoip_group_address(4, 0, 1, "", g));
    EXPECT_FALSE(aoip_group_address(-1, 0, 1, "", g));
}

// An input whose receiver has no sockets.
struct OfflineDevice : SCPavolenInputDevice {
    Aes67::TimedAes67Receiver* CreateReceiver(uint32_t) override { return new Aes67::TimedAes67Receiver(0, 0, false); }
};

// Assigns device channels as the route binding does and makes the rings.
void assign(SCPavolenInputDevice& d, std::initializer_list<int> channels) {
    // The marks come first because the later steps work from them. Open on a device with nothing
    // assigned returns true without trying to join, so the failure tests need this call before
    // they open.
    for (int c : channels) d.channels[c].new_ = 1;
    d.RecountChannels();
    d.Enable();
    d.InputApplyPendingConfig();
}

TEST(AoipDevice, SetUpAndMatching) {
    OfflineDevice d;
    d.OpenAes67Input(0x0100007F, 1, 0, 5, "ignored-long", 0, 0.002f);
    EXPECT_STREQ(d.GetName(), "Pavolen");
    EXPECT_EQ(d.deviceId.load(), 0x67676767);
    EXPECT_EQ(d.hardwareChannels.load(), 2);
    EXPECT_EQ(d.timeoutMs, 5000);
    // The text keeps 7 characters, so "ignored-long" is stored without its tail.
    EXPECT_STREQ(d.streamText, "ignored");
    EXPECT_EQ(d.sampleRepeat, 1);  // a repeat of 0 writes every sample once
    ASSERT_NE(d.Receiver(), nullptr);
    // The expected values start from the float 0.002f because the jitter is passed as a float; the
    // double 0.002 is a different number and would fail this comparison. The gap is four jitters,
    // here 8 ms.
    EXPECT_DOUBLE_EQ(d.Receiver()->maxJitter, 0.002f);
    EXPECT_DOUBLE_EQ(d.Receiver()->maxGap, 4.0 * 0.002f);
    EXPECT_EQ(d.AsPavolenInputDevice(), &d);
    struct Case {
        uint32_t iface;
        int plan, sub, number;
        const char* text;
        int repeat;
        float jitter;
        bool match;
    };
    // The first two rows match although the text differs, as plan 1 leaves it out, and although
    // the repeat is 0 or 1, as both mean one write. The other rows each change one further
    // parameter, so a mismatch there points at that parameter alone.
    const Case cases[] = {
        {0x0100007F, 1, 0, 5, "x", 0, 0.002f, true},   {0x0100007F, 1, 0, 5, "y", 1, 0.002f, true},
        {0x0200007F, 1, 0, 5, "x", 1, 0.002f, false},  {0x0100007F, 3, 0, 5, "x", 1, 0.002f, false},
        {0x0100007F, 1, 1, 5, "x", 1, 0.002f, false},  {0x0100007F, 1, 0, 6, "x", 1, 0.002f, false},
        {0x0100007F, 1, 0, 5, "x", 2, 0.002f, false},  {0x0100007F, 1, 0, 5, "x", 1, 0.003f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.MatchesParameters(c.iface, c.plan, c.sub, c.number, c.text, c.repeat, c.jitter), c.match)
            << c.plan << " " << c.sub << " " << c.number << " " << c.repeat << " " << c.jitter;
    // The Dante plan compares the first 7 characters of the text, not the number.
    OfflineDevice dante;
    dante.OpenAes67Input(0, 2, 0, 1, "2.10", 1, 0.001f);
    EXPECT_TRUE(dante.MatchesParameters(0, 2, 0, 99, "2.10", 1, 0.001f));
    EXPECT_FALSE(dante.MatchesParameters(0, 2, 0, 1, "2.11", 1, 0.001f));
}

TEST(AoipDevice, OpenFailsOnAnUnknownPlanOrAFailedJoin) {
    OfflineDevice d;
    d.OpenAes67Input(0, 4, 0, 1, "", 1, 0.001f);
    EXPECT_TRUE(d.Open());  // nothing assigned: nothing to do
    assign(d, {0, 1});
    // 7 is a marker that shows whether the open touched the status at all.
    d.Receiver()->lastStatus.store(7);
    EXPECT_FALSE(d.Open());
    EXPECT_EQ(d.Receiver()->lastStatus.load(), 7);  // an unknown plan leaves the status
    EXPECT_FALSE(d.HasError());
    EXPECT_STREQ(d.statusText, "");

    OfflineDevice e;
    e.OpenAes67Input(0, 1, 0, 1, "", 1, 0.001f);
    assign(e, {0, 1});
    EXPECT_FALSE(e.Open());  // the session has no sockets: the join fails
    EXPECT_EQ(e.Receiver()->lastStatus.load(), rtp::kRtpErrNotCreated);
    // The group is stored even though the join fails, so a failed open still shows which address
    // it was meant for.
    EXPECT_EQ(group_text(e.Receiver()->groupAddress.load()), "239.192.0.1");
    EXPECT_TRUE(e.HasError());
    EXPECT_STREQ(e.statusText, rtp::rtp_error_text(rtp::kRtpErrNotCreated));
}

struct AoipDelivery : ::testing::Test {
    OfflineDevice d;
    std::vector<float> frames;
    void SetUp() override {
        d.OpenAes67Input(0, 1, 0, 1, "", 1, 0.001f);
        // The samples are multiples of 1/64, which floats hold exactly: frame i becomes (i + 1) ×
        // 512 in the ring, so the tests can compare with EXPECT_EQ. No sample is 0, and left and
        // right differ in sign, which exposes swapped channels.
        for (int i = 0; i < 48; ++i) {
            frames.push_back(static_cast<float>(i + 1) / 64.0f);
            frames.push_back(-static_cast<float>(i + 1) / 64.0f);
        }
    }
    void Ready(std::initializer_list<int> channels) {
        assign(d, channels);
        // The open state is set by hand, since a real open fails without sockets.
        d.open.old_ = true;
        // A failed ASSERT here leaves only Ready; the calling test goes on.
        ASSERT_TRUE(d.AllocateRings(SCPavolenInputDevice::kRingLength));
    }
    // There is no check: the channel needs a ring and the index must lie inside it.
    float Ring(int channel, int at) { return d.rings[channel][at]; }
};

TEST_F(AoipDelivery, FramesGoIntoTheRingsTimes32768) {
    Ready({0, 1});
    d.restartReading[0].store(true);
    d.msSinceData.store(900);
    d.DeliverFrames(frames.data(), 48, 2, true);
    EXPECT_EQ(d.writePosition.Observe(), 48);
    EXPECT_EQ(d.lastCallbackFrames.load(), 48);
    EXPECT_EQ(d.msSinceData.load(), 0);
    EXPECT_TRUE(d.dataArrived.load());
    EXPECT_TRUE(d.reading[0].load());
    // The restarted reader begins where this block begins, not behind it at 48, so the block that
    // restarts it is also read.
    EXPECT_EQ(d.Link(0, 0, 0).readPosition.Observe(), 0);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(Ring(0, i), static_cast<float>(i + 1) * 512.0f);
        EXPECT_EQ(Ring(1, i), -static_cast<float>(i + 1) * 512.0f);
    }
    // The ring wraps: the last frames of the ring and the first of the next lap.
    d.writePosition.Reset(SCPavolenInputDevice::kRingLength - 8);
    d.DeliverFrames(frames.data(), 48, 2, false);
    // Frames 0 to 7 fill the last 8 places and frames 8 to 47 the places 0 to 39, so the position
    // ends at 40.
    EXPECT_EQ(d.writePosition.Observe(), 40);
    EXPECT_EQ(Ring(0, SCPavolenInputDevice::kRingLength - 8), 512.0f);
    EXPECT_EQ(Ring(0, 39), 48.0f * 512.0f);
}

TEST_F(AoipDelivery, SampleRepeatWritesEverySampleAgainAndHalvesTheBufferTimes) {
    d.OpenAes67Input(0, 1, 0, 1, "", 2, 0.001f);
    Ready({0, 1});
    d.sampleRate.old_ = 96000;
    d.DeliverFrames(frames.data(), 48, 2, true);
    EXPECT_EQ(d.writePosition.Observe(), 96);
    EXPECT_EQ(d.lastCallbackFrames.load(), 96);
    // Places 0 and 1 both hold frame 0, places 94 and 95 both hold frame 47.
    for (int i = 0; i < 96; ++i) EXPECT_EQ(Ring(1, i), -static_cast<float>(i / 2 + 1) * 512.0f) << i;
    float ring = 0, avail = 0;
    d.reading[0].store(true);
    d.Link(0, 0, 0).readPosition.Reset(0);
    ASSERT_TRUE(d.GetBufferSeconds(0, false, 0, ring, avail));
    // 65536 / 96000 is about 0.683 s, halved to 0.341 s; the 96 waiting places give 1 ms, halved
    // to 0.5 ms.
    EXPECT_FLOAT_EQ(ring, 65536.0f / 96000.0f / 2.0f);
    EXPECT_FLOAT_EQ(avail, 96.0f / 96000.0f / 2.0f);
}

TEST_F(AoipDelivery, OneAssignedChannelTakesTheFirstColumn) {
    Ready({1});
    d.DeliverFrames(frames.data(), 48, 2, true);
    // Positive values show that channel 1 got the left column, although its own number would point
    // at the right one.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(Ring(1, i), static_cast<float>(i + 1) * 512.0f);
    EXPECT_EQ(d.rings[0], nullptr);
}

TEST_F(AoipDelivery, AMissingRingIsNeverWritten) {
    Ready({0, 1});
    std::free(d.rings[1]);
    // The pointer must be cleared with the free, or the delivery would write into freed memory.
    d.rings[1] = nullptr;
    d.DeliverFrames(frames.data(), 48, 2, true);
    EXPECT_EQ(Ring(0, 47), 48.0f * 512.0f);
    EXPECT_EQ(d.writePosition.Observe(), 48);
}

TEST_F(AoipDelivery, ReceiverFramesArriveThroughTheCallback) {
    ScopedFakeClock clock;
    Ready({0, 1});
    const std::vector<uint8_t> packet = aoiptest::rtp_datagram(1, 1000, 48, 7);
    d.Receiver()->ProcessDatagram(packet.data(), packet.size(), false);
    ASSERT_EQ(d.writePosition.Observe(), 48);
    // Dividing by 32768 undoes the ring's scale, so marker_of finds the packet's left markers 1000
    // to 1047.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(aoiptest::marker_of(Ring(0, i) / 32768.0f), 1000 + i);
}

// The input's status code from io_input_fill.
struct AoipStatusFixture : ::testing::Test {
    struct RouteDeleter {
        void operator()(InstanceAudioRoute* r) const { delete r; }
    };
    // Declared before io and so destroyed after it, because io.status keeps a pointer to this
    // route.
    std::unique_ptr<InstanceAudioRoute, RouteDeleter> route{new InstanceAudioRoute(0)};
    IoSettings io{false};
    void SetUp() override {
        route->Setup(nullptr, 0, nullptr);
        io.status.route.store(route.get());
        io.status.appliedKind[2].store(SC_DEVICE_PAVOLEN);
    }
    int Code() {
        float fill = -1.0f;
        // The start value is none of the codes the test expects, so a call that sets no code is
        // noticed.
        int code = -5;
        io_input_fill(io.status, 2, fill, code);
        return code;
    }
};

TEST_F(AoipStatusFixture, ReceivingIsMinus7AndSilenceMinus8) {
    ScopedFakeClock clock;
    const int64_t start = FakeClock::Now();
    OfflineDevice d;
    d.OpenAes67Input(0, 1, 0, 1, "", 1, 0.01f);
    assign(d, {0, 1});
    d.open.old_ = true;
    ASSERT_TRUE(d.AllocateRings(SCPavolenInputDevice::kRingLength));
    route->SubtargetForIo(2, 0)->device = &d;
    EXPECT_EQ(Code(), -8);  // nothing heard yet
    const std::vector<uint8_t> packet = aoiptest::rtp_datagram(1, 1000, 48, 7);
    d.Receiver()->ProcessDatagram(packet.data(), packet.size(), false);
    EXPECT_EQ(Code(), -7);
    // 20 ms is past the 10 ms jitter given at the open. ConcealDue is then called by hand to act
    // on the new time.
    FakeClock::now.store(start + 20000000);  // 20 ms without a packet
    d.Receiver()->ConcealDue();
    EXPECT_EQ(Code(), -8);
    // A device of another kind under the audio-over-IP kind: no usable device.
    TestDevice other(1, 2, 2);
    // The other device is open too, so −3 comes from its kind and not from a closed device.
    other.open.old_ = true;
    route->SubtargetForIo(2, 0)->device = &other;
    EXPECT_EQ(Code(), -3);
    // Both devices are locals and die before the fixture's route, so the route must let go of them
    // here. An ASSERT added above that returns early would leave it pointing at a dead device.
    route->SubtargetForIo(2, 0)->device = nullptr;
}

}  // namespace
