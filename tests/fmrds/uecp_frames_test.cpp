// UECP frames: framing, byte stuffing, CRC, the address filter and the message elements, fed to
// the parser of a server that runs no threads.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"
#include "fmrds/uecp_config.h"
#include "fmrds/uecp_server.h"
#include "rds_test_util.h"
#include "uecp_test_util.h"

using uecptest::Bytes;
using uecptest::frame;
using uecptest::script;

namespace {

// Plays the part of the receiving side for slot 1: frames go into one buffer and straight through
// ParseUecp, and the bytes of an unfinished frame stay at its front for the next Feed. The raw
// pointers lead into the encoder and are valid only until the next Fresh.
class UecpFrames : public ::testing::Test {
protected:
    std::unique_ptr<rdstest::Encoder> enc;
    UecpConfig config;
    UecpServer server;
    RDS* rds = nullptr;
    RdsGroupSource* ps = nullptr;
    EonTable* eon = nullptr;

    void SetUp() override { Fresh(); }

    // A new encoder and parser state.
    void Fresh() {
        // Destroys the old encoder before the next is built; the assignment alone would have both
        // alive for a moment. config is not renewed here, so filters set by a test outlast a call
        // of Fresh.
        enc.reset();
        enc = std::make_unique<rdstest::Encoder>();
        rds = &enc->rds();
        ps = rds->sources[GroupPs];
        eon = rds->sources[GroupEon]->eon;
        server.Attach(1, &config, enc->engine.settings);
        kept = 0;
    }

    // Feeds bytes as one receive; returns the bytes kept.
    int Feed(const Bytes& bytes) {
        // New bytes go behind those kept from the last call, as a second receive would put them.
        // Kept and new bytes together must fit into the 4096 of the buffer.
        std::memcpy(buffer + kept, bytes.data(), bytes.size());
        kept = server.ParseUecp(buffer, kept + static_cast<int>(bytes.size()));
        return kept;
    }
    void Send(const Bytes& elements) { Feed(frame(elements)); }

    // The code is twice the group type, plus one for version B: 5B is 11, 6A is 12 and 8A is 16.
    uint64_t FreeGroup(int code, int index) { return rds->sources[GroupFree]->rings->ring[code][index].load(); }
    int FreeWritten(int code) { return rds->sources[GroupFree]->rings->writeIndex[code]; }

    uint8_t buffer[4096] = {};
    int kept = 0;
};

// Builds the word expected in a free-group ring: block D in bits 0 to 15, block C from 16, the low
// bits of block B from 32, the kind from 40, and bit 63 set. packed(2, 7, 0x1234, 0x5678) is
// 0x8000020712345678. The casts come before the shifts because shifting an int by 32 or more is
// undefined.
uint64_t packed(int kind, int b, int c, int d) {
    return static_cast<uint64_t>(d) | (static_cast<uint64_t>(c) << 16) | (static_cast<uint64_t>(b) << 32) |
           (static_cast<uint64_t>(kind) << 40) | (1ull << 63);
}

}  // namespace

// Checks the bitwise CRC of the test helpers and the server's own against the same known value, so
// that an error common to frame builder and parser cannot hide in the other tests.
TEST(UecpCrc, CheckValue) {
    const char* check = "123456789";
    EXPECT_EQ(uecptest::crc_bitwise(reinterpret_cast<const uint8_t*>(check), 9), 0xD64E);
    EXPECT_EQ(uecp_crc16(reinterpret_cast<const uint8_t*>(check), 9), 0xD64E);
}

TEST_F(UecpFrames, MainProgrammeElements) {
    struct Case {
        const char* name;
        Bytes elements;
        std::function<void()> check;
    } cases[] = {
        {"PI", {0x01, 0, 0, 0xC2, 0x01}, [&] { EXPECT_EQ(ps->pi, 0xC201); }},
        {"PS", {0x02, 0, 0, 'A', '/', 'B', ' ', 'C', 'D', 'E', 'F'},
         [&] {
             // The element carries plain text, so the slash is escaped on its way into the script.
             // In the short form below, a zero byte ends the name and the X bytes after it are
             // ignored.
             EXPECT_EQ(script(*rds, GroupPs), "A\\/B CDEF");
             EXPECT_EQ(rds->restart[GroupPs], 1);
         }},
        {"PS short", {0x02, 0, 0, 'O', 'K', 0, 'X', 'X', 'X', 'X', 'X'}, [&] { EXPECT_EQ(script(*rds, GroupPs), "OK"); }},
        {"TA/TP", {0x03, 0, 0, 0x03},
         [&] {
             // Bit 0 is TA and bit 1 is TP; ProgrammeAddressing sends 0x02 to tell them apart.
             EXPECT_EQ(ps->ta, 1);
             EXPECT_EQ(ps->tp, 1);
         }},
        {"DI", {0x04, 0, 0, 0x0E},
         [&] {
             // 0x0E has bit 0 clear, which turns stereo off, and bits 1 to 3 set, which turn the
             // other three on.
             EXPECT_EQ(ps->diStereo, 0);
             EXPECT_EQ(ps->diArtificialHead, 1);
             EXPECT_EQ(ps->diCompressed, 1);
             EXPECT_EQ(ps->diDynamicPty, 1);
         }},
        {"MS", {0x05, 0, 0, 0x00}, [&] { EXPECT_EQ(ps->ms, 0); }},
        {"PIN", {0x06, 0, 0, 0x12, 0x34}, [&] { EXPECT_EQ(rds->sources[GroupProgrammeItem]->pin, 0x1234); }},
        {"PTY", {0x07, 0, 0, 9}, [&] { EXPECT_EQ(ps->pty, 9); }},
        {"PTY above 31", {0x07, 0, 0, 9, 0x07, 0, 0, 40}, [&] { EXPECT_EQ(ps->pty, 9); }},
        {"RT", {0x0A, 0, 0, 6, 0x01, 'H', 'E', 'L', '|', 'O'},
         [&] {
             // The length 6 counts the flag byte and the five characters. The flag byte 0x01 gives
             // text mode 2.
             EXPECT_EQ(script(*rds, GroupRadioText), "HEL\\|O");
             EXPECT_EQ(rds->textModes[GroupRadioText], 2);
             EXPECT_EQ(rds->radioTextOn, 1);
         }},
        {"RT empty", {0x0A, 0, 0, 6, 0x00, 'H', 'E', 'L', 'L', 'O', 0x0A, 0, 0, 0},
         [&] {
             EXPECT_EQ(script(*rds, GroupRadioText), " ");  // the encoder's form of an empty text
             EXPECT_EQ(rds->radioTextOn, 0);
         }},
        {"AF", {0x13, 0, 0, 5, 0x00, 0x02, 10, 20, 30},
         [&] {
             // The length 5 counts the two bytes of the start index and three table bytes. Start 2
             // puts 10, 20 and 30 into entries 2, 3 and 4.
             EXPECT_EQ(ps->rawAf, 1);
             EXPECT_EQ(ps->rawAfTable[2], 10);
             EXPECT_EQ(ps->rawAfTable[4], 30);
         }},
        {"clock time off", {0x19, 0x00}, [&] { EXPECT_EQ(rds->clockTimeOn, 0); }},
        {"slow labelling", {0x1A, 0, 0x31, 0x23}, [&] { EXPECT_EQ(rds->sources[GroupProgrammeItem]->slowLabel[3], 0x123); }},
        {"group data", {0x24, (5 << 1) | 1, (2 << 5) | 7, 0x12, 0x34, 0x56, 0x78},
         [&] {
             // The first byte after the element code, 11, names group 5B. The second splits into
             // kind 2 in its upper three bits and 7 in its lower five.
             EXPECT_EQ(FreeWritten(11), 1);
             EXPECT_EQ(FreeGroup(11, 0), packed(2, 7, 0x1234, 0x5678));
         }},
        {"group 6 data", {0x25, 0x00, 0x01, 0, 1, 0, 2}, [&] { EXPECT_EQ(FreeGroup(12, 0), packed(0, 1, 1, 2)); }},
        {"group 9A data", {0x2B, (1 << 5) | 3, 0xAB, 0xCD, 0xEF, 0x01},
         [&] { EXPECT_EQ(FreeGroup(18, 0), packed(1, 3, 0xABCD, 0xEF01)); }},
        {"linkage", {0x2E, 0, 0, 0x80, 0x00}, [&] { EXPECT_EQ(rds->sources[GroupProgrammeItem]->linkageActuator, 1); }},
        {"group 8A data", {0x30, 11, (2 << 1) | (1 << 5), 1, 0, 2, 0, 3, 4, 0, 5, 0, 6},
         [&] {
             // The length 11 is one control byte and two groups of five bytes. The control byte
             // asks for two rounds and sets kind 1 through bit 5, so four groups are written, and
             // the third is the first one again.
             EXPECT_EQ(FreeWritten(16), 4);
             EXPECT_EQ(FreeGroup(16, 0), packed(1, 1, 2, 3));
             EXPECT_EQ(FreeGroup(16, 1), packed(1, 4, 5, 6));
             EXPECT_EQ(FreeGroup(16, 2), packed(1, 1, 2, 3));
         }},
        {"PTYN", {0x3E, 0, 0, 'R', 'O', 'C', 'K', 0, 0, 0, 0},
         [&] {
             EXPECT_EQ(script(*rds, GroupPtyn), "ROCK");
             EXPECT_EQ(rds->ptynOn, 1);
         }},
        {"EON flags", {0x3F, 0, 5, 0x41},
         [&] {
             EXPECT_EQ(eon->sendPs[5], 1);
             EXPECT_EQ(eon->sendAf[5], 0);
             EXPECT_EQ(eon->sendPin[5], 0);
             EXPECT_EQ(eon->taSwitching[5], 1);
         }},
        {"ODA", {0x40, 0x16, 0x4B, 0xD7, 0x00, 0x12, 0x34, 0x00},
         [&] { EXPECT_EQ(FreeGroup(6, 0), packed(0, 0x16 & 31, 0x1234, 0x4BD7)); }},
        {"read over", {0x09, 0, 0, 0x1C, 0, 0x17, 2, 9, 9, 0x01, 0, 0, 0x12, 0x34}, [&] { EXPECT_EQ(ps->pi, 0x1234); }},
        {"unknown code stops", {0x01, 0, 0, 0x11, 0x11, 0x99, 0x07, 0, 0, 5}, [&] {
             // The parser cannot know how long an unknown element is, so it cannot find the next
             // one and gives up the rest of the frame. What came before it stays applied.
             EXPECT_EQ(ps->pi, 0x1111);
             EXPECT_EQ(ps->pty, 0);
         }},
        {"overrunning element", {0x01, 0, 0, 0x22, 0x22, 0x0A, 0, 0, 60, 0, 'X'}, [&] {
             // The length 60 reaches past the end of the frame, so the text is dropped whole,
             // while the PI before it counts.
             EXPECT_EQ(ps->pi, 0x2222);
             EXPECT_EQ(script(*rds, GroupRadioText), " ");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new encoder for each case, ring positions and values of one case would show up
        // in the checks of the next.
        Fresh();
        Send(c.elements);
        c.check();
        // remote changes never reach the stored settings
        RdsSettings& st = *enc->engine.settings;
        char text[kRdsTextField + 1];
        st.GetPsText(text);
        EXPECT_STREQ(text, "");
        st.GetRadioText(text);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(st.GetPi(), 0xFFFF);
        EXPECT_EQ(st.GetPty(), 0);
        EXPECT_EQ(st.GetTa(), 0);
        EXPECT_EQ(st.GetPin(), -1);
        EXPECT_EQ(st.GetDiStereo(), 1);
        EXPECT_EQ(st.GetClockTimeEnabled(), 1);
        EXPECT_EQ(st.GetPtynEnabled(), 0);
    }
}

TEST_F(UecpFrames, ProgrammeAddressing) {
    // filtering off: every element is for the main programme, whatever its PSN
    Send({0x01, 0, 5, 0xAB, 0xCD});
    EXPECT_EQ(ps->pi, 0xABCD);
    // Switched on after Attach: the parser looks at config while it parses, so no second Attach is
    // needed.
    config.specific = 1;
    config.psn = 3;
    config.dsn = 2;
    // PSN 5 addresses entry 5 of the other-networks table
    Send({0x01, 0, 5, 0x12, 0x34, 0x07, 2, 5, 7, 0x03, 0, 5, 0x02, 0x06, 0, 5, 0x55, 0x66,
          0x02, 0, 5, 'O', 'T', 'H', 'E', 'R', ' ', ' ', ' '});
    EXPECT_EQ(ps->pi, 0xABCD);
    // These elements came with DSN 0 or the own DSN 2, and both are accepted. The 0x02 in the
    // TA/TP element sets TP alone.
    EXPECT_EQ(eon->pi[5], 0x1234);
    EXPECT_EQ(eon->pty[5], 7);
    EXPECT_EQ(eon->tp[5], 1);
    EXPECT_EQ(eon->ta[5], 0);
    EXPECT_EQ(eon->pin[5], 0x5566);
    EXPECT_EQ(eon->ps[5][0], 'O');
    // own PSN and PSN 0 address the main programme; a foreign DSN nothing
    Send({0x01, 2, 3, 0x00, 0x03, 0x07, 0, 0, 4, 0x01, 9, 0, 0x77, 0x77});
    // 0x7777 did not arrive although its PSN was 0, because DSN 9 was refused first.
    EXPECT_EQ(ps->pi, 0x0003);
    EXPECT_EQ(ps->pty, 4);
}

TEST_F(UecpFrames, EonEntriesMadeRemotelyStartWithPty0) {
    config.specific = 1;
    config.psn = 1;
    Send({0x01, 0, 9, 0x12, 0x34});
    EXPECT_EQ(eon->pi[9], 0x1234);
    EXPECT_EQ(eon->pty[9], -1);  // never set
    // the PTY that goes out for the entry is 0, not 31
    rds->SetEonEnabled(1);
    bool seen = false;
    // Groups of other types come in between, so the loop pulls up to 4000 until the wanted one
    // turns up.
    for (int i = 0; i < 4000 && !seen; ++i) {
        rdstest::Group g = rdstest::next_group(*rds);
        // Code 28 is group 14A. Its variant 13 carries the PTY in the top five bits of block C,
        // and block D names the other network's PI. An unset PTY of -1 masked to five bits would
        // read 31.
        if (g.code() == 28 && (g.b & 15) == 13 && g.d == 0x1234) {
            EXPECT_EQ((g.c >> 11) & 31, 0);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(UecpFrames, BadCrcLengthOrAddressChangesNothing) {
    const Bytes pi = {0x01, 0, 0, 0x12, 0x34};
    // The elements are five bytes long, so 4 and 6 are length fields just below and just above the
    // truth. Refused frames are not counted either.
    Feed(uecptest::frame_bad_crc(pi));
    Feed(uecptest::frame_bad_mfl(pi, 4));
    Feed(uecptest::frame_bad_mfl(pi, 6));
    EXPECT_EQ(ps->pi, 0xFFFF);
    EXPECT_EQ(server.PacketCounter(), 0);

    struct Case {
        int site, encoder;
        bool passes;
    } cases[] = {{17, 5, true}, {17, 6, false}, {18, 5, false}, {0, 5, true}, {17, 0, true}, {99, 2, true}};
    // Site and encoder filters are separate lists, and a frame must match an enabled entry in
    // each. Address 0 passes as a general one: 0/5 and 17/0 get through, while 17/6 fails on the
    // encoder and 18/5 on the site.
    config.specific = 1;
    config.siteFilterOn[0] = 1;
    config.siteAddress[0] = 17;
    config.encoderFilterOn[1] = 1;
    config.encoderAddress[1] = 5;
    config.siteFilterOn[2] = 1;
    config.siteAddress[2] = 99;
    config.encoderFilterOn[3] = 1;
    config.encoderAddress[3] = 2;
    int value = 0x100;
    for (const Case& c : cases) {
        // Each frame carries a PI not sent before, so a match can only come from this frame.
        ++value;
        Feed(frame({0x01, 0, 0, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}, c.site, c.encoder));
        EXPECT_EQ(ps->pi == value, c.passes) << c.site << "/" << c.encoder;
    }
}

TEST_F(UecpFrames, StuffedBytesInDataAndCrc) {
    // find a sequence number whose CRC holds a byte that must be stuffed
    for (int seq = 0; seq < 256; ++seq) {
        Bytes elements = {0x01, 0, 0, 0xFD, 0xFE};
        Bytes f = frame(elements, 0, 0, seq);
        // The CRC runs over the bytes before stuffing: two address bytes, the sequence number, the
        // length 5 and the elements.
        Bytes body = {0, 0, static_cast<uint8_t>(seq), 5, 0x01, 0, 0, 0xFD, 0xFE};
        uint16_t crc = uecptest::crc_bitwise(body.data(), body.size());
        // Bytes from 0xFD up are the ones that need stuffing. A CRC without such a byte would
        // leave the case untested, so the next sequence number is tried.
        if ((crc >> 8) < 0xFD && (crc & 0xFF) < 0xFD) continue;
        Feed(f);
        EXPECT_EQ(ps->pi, 0xFDFE) << seq;
        Feed(frame({0x01, 0, 0, 0xFF, 0x00}, 0, 0, seq));
        EXPECT_EQ(ps->pi, 0xFF00);
        return;
    }
    // Keeps the test from passing without having checked a stuffed CRC.
    FAIL() << "no sequence number gives a CRC byte to stuff";
}

TEST_F(UecpFrames, FramesAcrossReceivesAndNoise) {
    Bytes f = frame({0x01, 0, 0, 0x43, 0x21});
    // noise, an empty FE FF pair, then a frame split in three receives
    Bytes first = {0x00, 0x13, 0xFE, 0xFF};
    first.insert(first.end(), f.begin(), f.begin() + 3);
    // The noise and the empty pair are thrown away, and only the three bytes from the opening FE
    // on are kept.
    EXPECT_EQ(Feed(first), 3);
    EXPECT_EQ(Feed(Bytes(f.begin() + 3, f.begin() + 6)), 6);
    // The end byte completes the frame, so nothing is left over and PI changes only now.
    EXPECT_EQ(Feed(Bytes(f.begin() + 6, f.end())), 0);
    EXPECT_EQ(ps->pi, 0x4321);
    EXPECT_EQ(server.ElementCount(0x01), 1);
    EXPECT_EQ(config.packetCount[1], 1);
    // two frames in one receive
    Bytes two = frame({0x07, 0, 0, 3});
    Bytes g = frame({0x05, 0, 0, 0});
    two.insert(two.end(), g.begin(), g.end());
    EXPECT_EQ(Feed(two), 0);
    EXPECT_EQ(ps->pty, 3);
    EXPECT_EQ(ps->ms, 0);
}

TEST_F(UecpFrames, BlockedTextsAndSlowLabelling) {
    config.blockTexts[1] = 1;
    config.blockSlowLabelling = 1;
    // The slow labelling elements carry the variant in the upper half of their first data byte: 0,
    // 7 and 3. Blocking holds back 0 and 7 but lets 3 through. PI at the end shows that the parser
    // steps over blocked elements and goes on.
    Send({0x02, 0, 0, 'B', 'L', 'O', 'C', 'K', 'E', 'D', ' ', 0x0A, 0, 0, 3, 0, 'R', 'T', 0x3E, 0, 0, 'P', 'T', 'Y', 'N', 0,
          0, 0, 0, 0x1A, 0, 0x01, 0x23, 0x1A, 0, 0x71, 0x23, 0x1A, 0, 0x31, 0x23, 0x01, 0, 0, 0x11, 0x22});
    EXPECT_EQ(script(*rds, GroupPs), " ");  // unchanged since construction
    EXPECT_EQ(script(*rds, GroupRadioText), " ");  // unchanged since construction
    EXPECT_EQ(script(*rds, GroupPtyn), " ");  // unchanged since construction
    EXPECT_EQ(rds->sources[GroupProgrammeItem]->slowLabel[0], 0);
    EXPECT_EQ(rds->sources[GroupProgrammeItem]->slowLabel[7], 0);
    EXPECT_EQ(rds->sources[GroupProgrammeItem]->slowLabel[3], 0x123);
    EXPECT_EQ(ps->pi, 0x1122);
}

TEST_F(UecpFrames, RealTimeClock) {
    // An all-zero date and time selects the fixed test time. In the last byte bit 5 is the sign
    // and the low bits are the offset, so 0x22 gives -2.
    Send({0x0D, 0, 0, 0, 0, 0, 0, 0, 0x22});
    RdsGroupSource* ct = rds->sources[GroupClockTime];
    EXPECT_EQ(ct->manualOffset, 1);
    EXPECT_EQ(ct->fixedTestTime, 1);
    EXPECT_EQ(ct->localOffset, -2);
    // a remote clock one day and a half second ahead of the system
    time_t ahead = std::time(nullptr) + 86400;
    struct tm t;
    gmtime_r(&ahead, &t);
    // The element counts years from 2000 and months from 1, while struct tm counts from 1900 and
    // 0. The 50 is in hundredths of a second and gives the half second.
    Send({0x0D, static_cast<uint8_t>(t.tm_year - 100), static_cast<uint8_t>(t.tm_mon + 1), static_cast<uint8_t>(t.tm_mday),
          static_cast<uint8_t>(t.tm_hour), static_cast<uint8_t>(t.tm_min), static_cast<uint8_t>(t.tm_sec), 50, 0x03});
    EXPECT_EQ(ct->fixedTestTime, 0);
    EXPECT_EQ(ct->localOffset, 3);
    // The tolerance covers the cut to whole seconds by std::time and the time that passes before
    // the frame is parsed.
    EXPECT_NEAR(ct->extraSeconds, 86400.5, 3.0);
    // Going back to the stored settings drops the offset set remotely.
    enc->engine.settings->ReapplyStored();
    EXPECT_EQ(ct->manualOffset, 0);
}

// From 23:00 on 28 February to 01:00 on the 29th in 2024 is two hours, or 7200 seconds, and the
// fraction is added on top. With the dates swapped the result is negative.
TEST(UecpDates, SecondsBetweenDates) {
    struct tm a = {}, b = {};
    a.tm_year = 124;
    a.tm_mon = 1;
    a.tm_mday = 28;
    a.tm_hour = 23;
    b = a;
    b.tm_mday = 29;  // leap day
    b.tm_hour = 1;
    EXPECT_DOUBLE_EQ(seconds_between_dates(a, 0.25, b), 7200.25);
    EXPECT_DOUBLE_EQ(seconds_between_dates(b, 0.0, a), -7200.0);
}
