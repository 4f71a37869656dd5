// The AES67 receivers without sockets: datagrams go straight into the session's datagram entry,
// time is the sound layer's fake clock, and the timed thread's wake-ups are called by hand.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "audio_io/aoip/aoip_test_packets.h"
#include "audio_io/aoip/aes67_receivers.h"
#include "audio_io/test_devices.h"

namespace {

using aoiptest::delivery_word;
using aoiptest::rtcp_bye;
using aoiptest::rtp_datagram;

// Feeds hand-made RTP and RTCP datagrams to the receivers and checks which frames reach the device
// callback, in which order and from which path. A case is a list of events; Rig sets the fake
// clock for each, passes the datagram or wake-up on and collects one word per delivery. In a word,
// p stands for the packet path and t for the timed one, z for silence, then come the timestamp, if
// any, and the frames: p1000+48, pz144, tz456. At 48 frames per millisecond, times and timestamps
// can be worked out from each other. Later tests cover long gaps, decoding, bad datagrams and the
// re-join.
constexpr uint32_t kA = 0x11111111;
// The second sender. Its packets count as foreign until kA has been silent for the longest gap, 40
// ms in Rig, or has said goodbye: at 30 ms one is still dropped, at 45 ms one is followed.
constexpr uint32_t kB = 0x22222222;

// One event of a case: 'p' a packet, 'w' a wake-up of the timed thread whose wait ran out,
// 'b' a goodbye; at microseconds after the start.
struct Event {
    char kind;
    int64_t atUs;
    uint16_t seq = 0;
    uint32_t ts = 0;
    int frames = 48;
    uint32_t ssrc = kA;
};
// Times are milliseconds from the start of the case, not from the event before, and fractions are
// allowed: 0.5 becomes 500 microseconds.
Event P(double ms, uint16_t seq, uint32_t ts, int frames = 48, uint32_t ssrc = kA) {
    return {'p', static_cast<int64_t>(ms * 1000), seq, ts, frames, ssrc};
}
Event W(double ms) { return {'w', static_cast<int64_t>(ms * 1000)}; }
Event B(double ms, uint32_t ssrc) { return {'b', static_cast<int64_t>(ms * 1000), 0, 0, 0, ssrc}; }

// A receiver with a maximum jitter of 10 ms (gaps up to 1920 frames are filled) that writes
// every delivery as a word.
struct Rig {
    // Members are set up in this order, and the fake clock has to be in place before start is read
    // from it and the receiver is built.
    ScopedFakeClock clock;
    int64_t start = FakeClock::Now();
    Aes67::TimedAes67Receiver r{0, 0, false};
    std::string words;
    Rig() {
        r.maxJitter = 0.01;
        r.maxGap = 0.04;
        // The callback holds this object's address, so a Rig must stay where it was built. The
        // path flag is written into the word, which lets a case tell silence filled in by a packet
        // from silence passed on by a wake-up.
        r.callback = [this](const float* s, int frames, int channels, bool fromPacketPath) {
            if (!words.empty()) words += ' ';
            words += delivery_word(s, frames, channels, fromPacketPath);
        };
    }
    // The fake clock counts nanoseconds, hence the factor of 1000.
    void At(int64_t us) { FakeClock::now.store(start + us * 1000); }
    void Run(const Event& e) {
        // The clock moves first, because the receiver judges waits and gaps by the time at which
        // the event arrives.
        At(e.atUs);
        if (e.kind == 'p') {
            const std::vector<uint8_t> d = rtp_datagram(e.seq, e.ts, e.frames, e.ssrc);
            r.ProcessDatagram(d.data(), d.size(), false);
        } else if (e.kind == 'b') {
            const std::vector<uint8_t> d = rtcp_bye(e.ssrc);
            // The last argument marks a control datagram; ordinary audio packets are passed with
            // false.
            r.ProcessDatagram(d.data(), d.size(), true);
        } else {
            // Stands for the timed thread: without this call no silence comes from the timed path,
            // however far the clock has moved.
            r.ConcealDue();
        }
    }
};

struct Case {
    const char* name;
    std::vector<Event> events;
    const char* delivered;
    // The counters default to 0 and are always compared, so a row that names none still demands
    // that nothing was counted as dropped.
    uint64_t foreign = 0;
    uint64_t oversize = 0;
    uint64_t late = 0;
};

// Expected words follow from the timestamps. A packet at 1000 with 48 frames ends at 1048; if the
// next one starts at 1192, the 144 frames between become pz144. A missing number is waited for
// until the maximum jitter of 10 ms is over, so a packet held at 4 ms is still waiting at 10 ms
// and is let go by the one at 16 ms. A wake-up at 60.5 ms is 49.5 ms overdue, which is 2376
// frames: four calls of 512 and one of 328.
TEST(Aes67Receivers, PacketsReachTheDeviceInOrderAndInTime) {
    // Packets 1 ms apart unless told.
    const Case cases[] = {
        {"any first number, each packet in its own call",
         {P(0, 40000, 1000), P(1, 40001, 1048), P(2, 40002, 1096)},
         "p1000+48 p1048+48 p1096+48"},
        {"10, 12, 11: 12 waits for 11",
         {P(0, 10, 1000), P(1, 12, 1096), P(2, 11, 1048)},
         "p1000+48 p1048+48 p1096+48"},
        {"after 65535 comes 0",
         {P(0, 65534, 1000), P(1, 65535, 1048), P(2, 0, 1096), P(3, 1, 1144)},
         "p1000+48 p1048+48 p1096+48 p1144+48"},
        {"duplicates, passed on or waiting, are dropped",
         {P(0, 1, 1000), P(1, 2, 1048), P(2, 2, 1048), P(3, 4, 1144), P(4, 4, 1144), P(5, 3, 1096)},
         "p1000+48 p1048+48 p1096+48 p1144+48",
         0,
         0,
         1},
        {"every gap, the first after a start too, is exactly its frames of silence",
         {P(0, 1, 1000), P(1, 2, 1192), P(2, 3, 1240), P(3, 4, 1384)},
         "p1000+48 pz144 p1192+48 p1240+48 pz96 p1384+48"},
        {"a gap of 2000 frames resynchronises; a lost packet is exactly its 48 frames of silence, "
         "once its wait of the maximum jitter is over",
         {P(0, 1, 1000), P(1, 2, 3048), P(2, 3, 3096), P(4, 5, 3192), P(5, 6, 3240), P(10, 7, 3288), P(16, 8, 3336)},
         "p1000+48 p3048+48 p3096+48 pz48 p3192+48 p3240+48 p3288+48 p3336+48"},
        {"a timestamp that jumps back (a restarted sender) resynchronises",
         {P(0, 1, 50000), P(1, 2, 50048), P(2, 3, 1000), P(3, 4, 1048)},
         "p50000+48 p50048+48 p1000+48 p1048+48"},
        {"a payload of 6150 bytes (1024 frames and 1 frame) reaches the device whole",
         {P(0, 1, 1000, 1025)},
         "p1000+512 p1512+512 p2024+1"},
        {"a sender that numbers afresh from lower numbers is followed after 40 old numbers",
         [] {
             std::vector<Event> e = {P(0, 5000, 1000)};
             // The 41 packets are numbered 100 to 140, far below 5000. The first 40 are dropped as
             // old; the 41st, at 90000 + 48 * 40 = 91920, is followed. It is counted as late all
             // the same, hence 41 and not 40.
             for (int i = 0; i < 41; ++i) e.push_back(P(1 + i, static_cast<uint16_t>(100 + i), 90000 + 48u * i));
             return e;
         }(),
         "p1000+48 p91920+48",
         0,
         0,
         41},
        {"late packets after substitute silence was passed on: the silence stood for their frames, the "
         "time line stays",
         [] {
             // The wake-up falls 9.51 ms after the packet period of 1 ms and the jitter of 10 ms
             // have run out, so 456 whole frames of silence are passed on and the time line stands
             // at 1048 + 456 = 1504.
             std::vector<Event> e = {P(0, 1, 1000), W(20.51)};
             // Packets ending at or before 1504 are covered by the silence and vanish without
             // being counted as late. The one at 1480 loses its first 24 frames and arrives as
             // p1504+24; the one at 1528 is whole.
             for (int k = 0; k < 11; ++k) e.push_back(P(21, static_cast<uint16_t>(2 + k), 1048 + 48u * k));
             return e;
         }(),
         "p1000+48 tz456 p1504+24 p1528+48"},
        {"late and lost: the same, the lost packet among the frames the silence stood for",
         {P(0, 1, 1000), W(20.51), P(21, 2, 1096), P(22, 3, 1480), P(23, 4, 1528)},
         "p1000+48 tz456 p1504+24 p1528+48"},
        {"a sender that paused its timestamps longer than the longest gap is heard from where it goes on",
         {P(0, 1, 1000), W(60.5), P(61, 2, 1048), P(62, 3, 1096)},
         "p1000+48 tz512 tz512 tz512 tz512 tz328 p1048+48 p1096+48"},
        {"a packet that comes after its number was given up is dropped, not kept: its frames stay the "
         "silence that stood for them",
         {P(0, 1, 1000), P(1, 3, 1096), P(12, 4, 1144), P(13, 2, 1048), P(14, 5, 1192)},
         "p1000+48 pz48 p1096+48 p1144+48 p1192+48",
         0,
         0,
         1},
        {"an out-of-order payload larger than a slot (1446 bytes) is dropped, counted and stood for by "
         "silence",
         {P(0, 1, 1000), P(1, 3, 1096, 241), P(2, 2, 1048), P(3, 4, 1337), P(15, 5, 1385)},
         "p1000+48 p1048+48 pz241 p1337+48 p1385+48",
         0,
         1},
        {"a second source is dropped and counted",
         {P(0, 1, 1000), P(0.5, 700, 90000, 48, kB), P(1, 2, 1048), P(1.5, 701, 90048, 48, kB)},
         "p1000+48 p1048+48",
         2},
        {"another source is followed once the first is silent for the longest gap",
         {P(0, 1, 1000), P(30, 700, 90000, 48, kB), P(45, 701, 90048, 48, kB)},
         "p1000+48 p90048+48",
         1},
        {"a source that said goodbye gives way at once",
         {P(0, 1, 1000), B(0.5, kA), P(1, 700, 90000, 48, kB), P(2, 2, 1048)},
         "p1000+48 p90000+48",
         1},
    };
    for (const Case& c : cases) {
        // A new Rig for each case, since source, expected number, time line and counters would
        // otherwise carry over.
        Rig rig;
        for (const Event& e : c.events) rig.Run(e);
        EXPECT_EQ(rig.words, c.delivered) << c.name;
        EXPECT_EQ(rig.r.foreignPackets.load(), c.foreign) << c.name;
        EXPECT_EQ(rig.r.oversizePackets.load(), c.oversize) << c.name;
        EXPECT_EQ(rig.r.latePackets.load(), c.late) << c.name;
    }
}

// The limit itself still belongs to the gaps that are filled; one frame more gives no silence at
// all and counts as one restart.
TEST(Aes67Receivers, AGapUpToTheLongestIsFilledWhateverItsLengthALongerOneStartsAfresh) {
    // A maximum jitter of 1 s allows gaps of 4 s (192000 frames).
    struct Case {
        uint32_t gap;
        uint64_t silence;
        uint64_t restarts;
    };
    const Case cases[] = {{192000, 192000, 0}, {192001, 0, 1}};
    for (const Case& c : cases) {
        Rig rig;
        // Both limits are replaced, as Rig has already set them to 10 ms and 40 ms; changing the
        // jitter alone would leave the longest gap at 1920 frames.
        rig.r.maxJitter = 1.0;
        rig.r.maxGap = 4.0;
        uint64_t silence = 0;
        // Replaces Rig's callback, so its words stay empty. The path flag is fixed to true here
        // because only the second letter matters: z for silence, a digit for audio.
        rig.r.callback = [&](const float* s, int frames, int channels, bool) {
            if (delivery_word(s, frames, channels, true)[1] == 'z') silence += static_cast<uint64_t>(frames);
        };
        // The second packet comes just 1 ms later by the clock. The gap lies in the timestamps
        // alone, so it is filled in the packet's own call without a wake-up.
        for (const Event& e : {P(0, 1, 1000), P(1, 2, 1048 + c.gap)}) rig.Run(e);
        EXPECT_EQ(silence, c.silence) << c.gap;
        EXPECT_EQ(rig.r.restarts.load(), c.restarts) << c.gap;
    }
}

// The divisor is the largest positive value, so full scale is exactly 1.0 and the lowest value,
// -8388608, lands slightly beyond -1.0. 0x400000 is 4194304, which gives 0.50000006.
TEST(Aes67Receivers, BigEndian24BitSamplesDecodeOver8388607) {
    struct Case {
        uint8_t b[3];
        float value;
    };
    const Case cases[] = {{{0x7F, 0xFF, 0xFF}, 1.0f},
                          {{0x80, 0x00, 0x00}, -1.0000001f},
                          {{0x40, 0x00, 0x00}, 0.50000006f},
                          {{0x00, 0x00, 0x01}, 1.1920930e-7f},
                          {{0xFF, 0xFF, 0xFF}, -1.1920930e-7f}};
    // This comparison allows a few units in the last place; the strict one below does not. The
    // cast makes a failure print the byte as a number instead of a character.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Aes67::decode_l24(c.b), c.value) << int(c.b[0]);
    // Exactly the single-precision product with 1/8388607 (0x34000001).
    const uint8_t top[3] = {0x7F, 0xFF, 0xFF};
    EXPECT_EQ(Aes67::decode_l24(top), 8388607.0f * std::bit_cast<float>(0x34000001u));
}

TEST(Aes67Receivers, ShortPayloadsAndBadHeadersGiveNothing) {
    Rig rig;
    // Zero frames leave the bare 12-byte header. The five bytes added are one short of a stereo
    // frame of two 24-bit samples, so there is nothing to deliver.
    std::vector<uint8_t> five = rtp_datagram(1, 1000, 0, kA);
    five.insert(five.end(), {1, 2, 3, 4, 5});
    rig.r.ProcessDatagram(five.data(), five.size(), false);
    std::vector<uint8_t> v1 = rtp_datagram(2, 1048, 48, kA);
    // The version is in the top two bits of the first RTP byte: 0x40 gives 1, while RTP uses 2.
    v1[0] = 0x40;  // version 1
    rig.r.ProcessDatagram(v1.data(), v1.size(), false);
    EXPECT_EQ(rig.words, "");
    // Of the two datagrams just one is counted as invalid, though neither reaches the device.
    EXPECT_EQ(rig.r.InvalidDatagrams(), 1u);
}

// A timed receiver whose session counts its leaves and joins.
struct CountingReceiver : Aes67::TimedAes67Receiver {
    CountingReceiver() : TimedAes67Receiver(0, 0, false) {}
    int leaves = 0, joins = 0;
    uint32_t lastGroup = 0;
    // Neither override calls the base class, so the re-join can be counted without any group being
    // joined.
    void LeaveAllMulticastGroups() override { ++leaves; }
    int32_t JoinMulticastGroup(uint32_t g) override {
        ++joins;
        lastGroup = g;
        return 0;
    }
};

// Sends two packets, stops, and follows the substitute silence by the clock; a third packet at 3 s
// resets the count that leads to the re-join. All times are milliseconds from the start.
TEST(Aes67Receivers, StoppedSenderGetsPacedSilenceAndARejoinAfterThirtySeconds) {
    ScopedFakeClock clock;
    const int64_t start = FakeClock::Now();
    CountingReceiver r;
    r.maxJitter = 0.01;
    r.maxGap = 0.04;
    r.groupAddress.store(0x0100C0EF);
    std::vector<int> calls;  // frames of each substitute call
    r.callback = [&](const float*, int frames, int, bool fromPacketPath) {
        // Deliveries from packets are left out, so the sums below are silence alone.
        if (!fromPacketPath) calls.push_back(frames);
    };
    auto at = [&](double ms) { FakeClock::now.store(start + static_cast<int64_t>(ms * 1e6)); };
    auto packet = [&](double ms, uint16_t seq, uint32_t ts) {
        at(ms);
        const std::vector<uint8_t> d = rtp_datagram(seq, ts, 48, kA);
        r.ProcessDatagram(d.data(), d.size(), false);
    };
    auto wake = [&](double ms) {
        at(ms);
        r.ConcealDue();
    };
    // Adding up also empties the list, so each check sees just the calls since the last one.
    // Checks on the number or size of calls must come before it.
    auto substitute = [&] {
        uint64_t n = 0;
        for (int f : calls) n += static_cast<uint64_t>(f);
        calls.clear();
        return n;
    };
    packet(0, 1, 1000);
    packet(1, 2, 1048);
    EXPECT_TRUE(r.receiving.load());
    // One period (1 ms) and the maximum jitter (10 ms) after the last packet: nothing yet.
    wake(1 + 10.9);
    EXPECT_EQ(substitute(), 0u);
    EXPECT_TRUE(r.receiving.load());
    wake(1 + 11.6);  // 0.6 ms late: 28.8 frames owed
    // Only whole frames are passed on, so 28.8 gives 28.
    EXPECT_EQ(substitute(), 28u);
    EXPECT_FALSE(r.receiving.load());
    // A late wake-up passes on at most 100 packets' worth, in calls of at most 512 frames.
    wake(1000);
    // Far more than 4800 frames are owed by now, but one wake-up stops at 100 packets of 48: nine
    // calls of 512 make 4608, and a tenth brings the last 192.
    EXPECT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls.front(), 512);
    EXPECT_EQ(substitute(), 4800u);
    // The silence keeps the pace of the clock: after 2 s in all, what was owed is passed on.
    for (double ms = 1010; ms <= 2001; ms += 10) wake(ms);
    // Silence is owed from 12 ms on: the last packet at 1 ms, its period and the jitter. The
    // backlog left by the cap has been worked off by now, and one frame of tolerance covers the
    // rounding down.
    EXPECT_NEAR(static_cast<double>(substitute() + 28 + 4800), (2.0 - 0.012) * 48000, 1.0);

    // A packet ends the concealment; then 30 s of silence (1,440,000 frames) since it.
    packet(3000, 3, 1096);
    EXPECT_TRUE(r.receiving.load());
    EXPECT_EQ(r.ConcealedTotal(), 0u);
    // Starting 1 s after the packet leaves a backlog, so each step of 100 ms reaches the cap of
    // 4800 frames exactly, and 300 steps make 30 s.
    double t = 4000;
    for (int i = 0; i < 300; ++i, t += 100) wake(t);  // 4800 frames each
    EXPECT_EQ(r.ConcealedTotal(), 1440000u);
    // Reaching the total does not yet re-join; the next wake-up does, and it sets the total back
    // to 0.
    EXPECT_EQ(r.joins, 0);
    wake(t);
    EXPECT_EQ(r.leaves, 1);
    EXPECT_EQ(r.joins, 1);
    EXPECT_EQ(r.lastGroup, 0x0100C0EFu);
    EXPECT_EQ(r.ConcealedTotal(), 0u);
    // Another 30 s, another re-join.
    for (int i = 0; i < 301; ++i) wake(t += 100);
    // From a total of 0 it again takes 300 full wake-ups and one more, which is why the loop runs
    // 301 times.
    EXPECT_EQ(r.joins, 2);
}

// The plain receiver cuts a payload at 1024 frames, where the timed one passes on calls of at most
// 512. The second piece starts at 1000 + 1024 = 2024.
TEST(Aes67Receivers, DecodingHandsOnChunksOf1024FramesWithThePacketsTimestamp) {
    Aes67::Aes67Receiver r{0, 0, false};
    std::vector<std::string> words;
    r.callback = [&](const float* s, int frames, int channels, bool fromPacketPath) {
        words.push_back(delivery_word(s, frames, channels, fromPacketPath));
    };
    const std::vector<uint8_t> d = rtp_datagram(1, 1000, 1025, kA);
    // The 12 bytes of header and 1025 frames of 6 bytes; a datagram of another size would not test
    // the split after 1024.
    ASSERT_EQ(d.size(), 12u + 6150u);
    r.ProcessDatagram(d.data(), d.size(), false);
    EXPECT_EQ(words, (std::vector<std::string>{"p1000+1024", "p2024+1"}));
}

}  // namespace
