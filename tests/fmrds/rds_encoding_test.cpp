// Group encoding: check words, character set, PS with AF, clock time, PTYN, programme item,
// other networks, RadioText with A/B and RadioText+, masking of PTY and free-group fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "fmrds/rds.h"
#include "fmrds/rds_text.h"
#include "rds_test_util.h"

using rdstest::Encoder;
using rdstest::Group;

namespace {

// Sets TZ for the lifetime of the object.
class ScopedTz {
public:
    // Copies the old value into a string, because setenv may invalidate the storage getenv
    // returned. had_ keeps an unset variable apart from one set to an empty string. tzset makes
    // the C library reread TZ, without which local time could still follow the previous zone.
    explicit ScopedTz(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Only the class under test: RadioText, clock time and the other sources quiet.
void quiet(RDS& rds) {
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    rds.SetPtynOn(0);
}

// Pulls groups until want of them have the given code, or limit have been pulled, so the result
// can be shorter than asked. A code is twice the group type plus the version: 4A is 8 and 14B is
// 29. Groups with other codes are checked for validity too, then dropped, and cannot be fetched
// again.
std::vector<Group> groups_of(RDS& rds, int code, int want, int limit = 2000) {
    std::vector<Group> out;
    for (int i = 0; i < limit && static_cast<int>(out.size()) < want; ++i) {
        Group g = rdstest::next_group(rds);
        EXPECT_TRUE(g.valid) << "group " << i;
        if (g.code() == code) out.push_back(g);
    }
    return out;
}

}  // namespace

TEST(RdsCheckWord, PiFFFFBlockAndOffsets) {
    EXPECT_EQ(rds_check_word(0xFFFF), 0x0CD);
    // The information word sits above ten check bits, which are XORed with the offset: 0xFFFF <<
    // 10 is 0x3FFFC00, and 0x0CD ^ 0x0FC gives the low bits 0x031.
    EXPECT_EQ(rds_block(0xFFFF, kRdsOffsetA), 0x3FFFC31);
    const int offsets[] = {kRdsOffsetA, kRdsOffsetB, kRdsOffsetC, kRdsOffsetCPrime, kRdsOffsetD};
    uint32_t x = 12345;
    for (int i = 0; i < 2000; ++i) {
        // A fixed seed and unsigned wraparound give the same 2000 words on each run. The middle
        // bits are used because the low bits of such a generator repeat quickly.
        x = x * 1103515245u + 12345u;
        int info = static_cast<int>((x >> 8) & 0xFFFF);
        for (int off : offsets) EXPECT_EQ(rdstest::syndrome(rds_block(info, off)), off) << std::hex << info;
    }
    // The check word of zero is zero, so here the block is the bare offset word.
    for (int off : offsets) EXPECT_EQ(rdstest::syndrome(rds_block(0, off)), off);
}

TEST(RdsCheckWord, CharacterSetConversion) {
    struct Case {
        unsigned char in, out;
    } cases[] = {{'$', 0xAB}, {0xA4, 0x24}, {0xE1, 0x80}, {0xBA, 0xB0}, {'|', '|'}, {'-', '-'}, {'A', 'A'}, {0x5E, 0x5E}};
    // The conversion must run just once per character: 0xA4 becomes 0x24, which is '$', and a
    // second pass would turn that into 0xAB. The int cast prints a failing input as a number
    // instead of a raw character.
    for (const auto& c : cases) EXPECT_EQ(rds_convert_char(c.in), c.out) << std::hex << int(c.in);
}

TEST(RdsCheckWord, ModifiedJulianDate) {
    // The year counts from 1900 as in struct tm, but the month runs from 1 to 12. From 15 December
    // to 1 January is 17 days, hence 61389 and 61406.
    EXPECT_EQ(rds_mjd(126, 12, 15), 61389);
    EXPECT_EQ(rds_mjd(127, 1, 1), 61406);
    // against the epoch arithmetic for every day of 2024 to 2027 (January and February included)
    for (int64_t day = 19723; day < 19723 + 4 * 366; ++day) {
        time_t t = static_cast<time_t>(day * 86400);
        struct tm u;
        gmtime_r(&t, &u);
        // 40587 is the Modified Julian Date of 1 January 1970, so day 19723 must give 60310.
        // tm_mon starts at 0 and needs the one added, while tm_year fits as it is.
        ASSERT_EQ(rds_mjd(u.tm_year, u.tm_mon + 1, u.tm_mday), day + 40587) << day;
    }
}

TEST(RdsEncoding, PsGroupsCarryTextDiAndFlags) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    rds.SetPi(0xC201);
    rds.SetTp(1);
    rds.SetPty(10);
    rds.SetMs(0);
    rds.SetDiStereo(1);
    rds.SetDiArtificialHead(0);
    rds.SetDiCompressed(0);
    rds.SetDiDynamicPty(1);
    rds.SetText(GroupPs, "ORLAVEX", 0, 0);
    // Twelve groups are three rounds of the four PS addresses. A segment that never arrives leaves
    // its question marks in ps.
    auto gs = groups_of(rds, 0, 12);
    ASSERT_EQ(gs.size(), 12u);
    char ps[9] = "????????";
    for (const auto& g : gs) {
        EXPECT_EQ(g.a, 0xC201);
        int address = g.b & 3;
        EXPECT_EQ((g.b >> 10) & 1, 1);         // TP
        EXPECT_EQ((g.b >> 5) & 31, 10);        // PTY
        EXPECT_EQ((g.b >> 3) & 1, 0);          // MS speech
        int di = (g.b >> 2) & 1;
        const int expected[4] = {1, 0, 0, 1};  // dynamic PTY, compressed, artificial head, stereo
        EXPECT_EQ(di, expected[address]) << address;
        ps[2 * address] = static_cast<char>(g.d >> 8);
        ps[2 * address + 1] = static_cast<char>(g.d & 255);
    }
    // The seven letters are padded with a space to the fixed eight characters, and the live text
    // below includes that padding in its length.
    EXPECT_STREQ(ps, "ORLAVEX ");
    char live[65];
    int changed = 0;
    EXPECT_EQ(rds.GetLiveText(GroupPs, live, &changed), 8);
    EXPECT_STREQ(live, "ORLAVEX ");
    EXPECT_EQ(changed, 1);
    // Reading the live text clears its changed flag, so a second read without a new text reports
    // 0.
    rds.GetLiveText(GroupPs, live, &changed);
    EXPECT_EQ(changed, 0);
}

TEST(RdsEncoding, AfMethodAList) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    rds.SetAf(0, 1);
    rds.SetAf(1, 106);
    auto gs = groups_of(rds, 0, 4);
    ASSERT_EQ(gs.size(), 4u);
    // The list opens with 224 plus the number of frequencies, here 226 for two. Codes 1 and 106
    // follow, and the filler 205 completes the last pair before the list starts again.
    EXPECT_EQ(gs[0].c, (226 << 8) | 1);
    EXPECT_EQ(gs[1].c, (106 << 8) | 205);
    EXPECT_EQ(gs[2].c, (226 << 8) | 1);
    // an LF/MF entry is sent as the filler 250 and its code
    rds.SetAf(2, 210);
    auto more = groups_of(rds, 0, 6);
    bool sawLf = false;
    // Code 210 goes out as 250 followed by 210 - 204 = 6. Both positions are accepted: 250 as the
    // second byte of a group after 106, or 250 and 6 together in one group.
    for (const auto& g : more) sawLf |= g.c == ((106 << 8) | 250) || g.c == ((250 << 8) | 6);
    EXPECT_TRUE(sawLf);
}

TEST(RdsEncoding, AfMethodBLists) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    rds.SetAfMethod(1);
    rds.SetAfBTuning(0, 10);
    rds.SetAfBFlag(0, 0, 20, 1);
    rds.SetAfBFlag(0, 0, 5, 1);
    rds.SetAfBFlag(0, 1, 30, 1);
    rds.SetAfBFlag(0, 0, 10, 1);  // the tuning frequency itself is not listed
    auto gs = groups_of(rds, 0, 5);
    ASSERT_EQ(gs.size(), 5u);
    // The header is 224 plus the three listed alternatives, 5, 20 and 30, followed by the tuning
    // frequency 10. That frequency is not part of the count.
    EXPECT_EQ(gs[0].c, (227 << 8) | 10);
    // The order inside a pair carries meaning. Entries flagged with kind 0 are sent in ascending
    // order, as 5, 10 and 10, 20, and the kind 1 entry in descending order, as 30, 10, which marks
    // a regional variant.
    EXPECT_EQ(gs[1].c, (5 << 8) | 10);
    EXPECT_EQ(gs[2].c, (10 << 8) | 20);
    EXPECT_EQ(gs[3].c, (30 << 8) | 10);
    EXPECT_EQ(gs[4].c, (227 << 8) | 10);

    // Several lists: the source moves through lists 1-10 that have a tuning frequency.
    Encoder f;
    RDS& r2 = f.rds();
    quiet(r2);
    r2.SetAfMethod(2);
    r2.SetAfBTuning(3, 40);
    r2.SetAfBTuning(7, 70);
    r2.SetAfBFlag(3, 0, 41, 1);
    r2.SetAfBFlag(7, 0, 71, 1);
    auto hs = groups_of(r2, 0, 6);
    ASSERT_EQ(hs.size(), 6u);
    EXPECT_EQ(hs[0].c, (225 << 8) | 40);
    EXPECT_EQ(hs[1].c, (40 << 8) | 41);
    EXPECT_EQ(hs[2].c, (225 << 8) | 70);
    EXPECT_EQ(hs[3].c, (70 << 8) | 71);
    // After list 7 the source returns to list 3, skipping the lists without a tuning frequency.
    EXPECT_EQ(hs[4].c, (225 << 8) | 40);
}

TEST(RdsEncoding, RawAfTableAndBounds) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    const int bytes[] = {225, 7, 33, 205};
    for (int i = 0; i < 4; ++i) rds.SetRawAfByte(i, bytes[i]);
    rds.SetRawAfByte(2048, 99);  // past the table: refused
    rds.SetRawAfByte(-1, 99);
    rds.SetRawAf(1);
    auto gs = groups_of(rds, 0, 3);
    // Raw bytes go out unchanged, two per group, and the third group shows the wrap back to the
    // start.
    EXPECT_EQ(gs[0].c, (225 << 8) | 7);
    EXPECT_EQ(gs[1].c, (33 << 8) | 205);
    EXPECT_EQ(gs[2].c, (225 << 8) | 7);
}

namespace {

struct ClockCase {
    const char* tz;
    int64_t utc;
    // Date, hour and minute are expected in UTC. The local offset is separate, as a sign flag and
    // a magnitude in half hours.
    int mjd, hour, minute, negative, halfHours;
};

Group clock_group(const ClockCase& c) {
    // The zone is set before the encoder exists and, as locals are destroyed in reverse order,
    // restored only after the encoder is gone.
    ScopedTz tz(c.tz);
    Encoder e(c.utc);
    RDS& rds = e.rds();
    rds.SetRadioTextOn(0);
    Group g = rdstest::next_group(rds);
    return g;
}

}  // namespace

TEST(RdsEncoding, ClockTimeWithOffsets) {
    // POSIX zone strings count west as positive, so EST5 is five hours behind UTC (negative, 10
    // half hours) and IST-5:30 is ahead of it (11 half hours).
    const ClockCase cases[] = {
        {"UTC0", rdstest::kDec15Noon, 61389, 12, 0, 0, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", rdstest::kDec15Noon, 61389, 12, 0, 0, 2},
        {"EST5EDT,M3.2.0,M11.1.0", rdstest::kDec15Noon, 61389, 12, 0, 1, 10},
        {"IST-5:30", rdstest::kDec15Noon, 61389, 12, 0, 0, 11},
        // 2026-10-25 00:59 UTC, one minute before summer time ends in Central Europe, and 01:00
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1792889940, 61338, 0, 59, 0, 4},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1792890000, 61338, 1, 0, 0, 2},
        // 2027-01-01 00:00 UTC
        {"UTC0", 1798761600, 61406, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Group g = clock_group(c);
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.utc));
        ASSERT_TRUE(g.valid);
        ASSERT_EQ(g.code(), 8);  // 4A: the fake clock stands at second 0
        // The 17-bit date is split across two blocks: 61389 is 1 in the low bits of B and 28621 in
        // the upper 15 bits of C. The hour is split as well, with its top bit at the bottom of C.
        int mjd = ((g.b & 3) << 15) | (g.c >> 1);
        int hour = ((g.c & 1) << 4) | (g.d >> 12);
        EXPECT_EQ(mjd, c.mjd);
        EXPECT_EQ(hour, c.hour);
        EXPECT_EQ((g.d >> 6) & 63, c.minute);
        EXPECT_EQ((g.d >> 5) & 1, c.negative);
        EXPECT_EQ(g.d & 31, c.halfHours);
    }
}

TEST(RdsEncoding, ClockTimeManualOffsetAndDescription) {
    Encoder e(rdstest::kDec15Noon);
    RDS& rds = e.rds();
    rds.SetRadioTextOn(0);
    // The manual offset of -3 half hours is sent as sign 1 and magnitude 3, and described as "-
    // 01:30". The time in the description stays in UTC.
    rds.SetClockTimeMode(1, 0, -3, 0.0);
    Group g = rdstest::next_group(rds);
    ASSERT_EQ(g.code(), 8);
    EXPECT_EQ((g.d >> 5) & 1, 1);
    EXPECT_EQ(g.d & 31, 3);
    char text[65];
    EXPECT_GT(rds.sources[GroupClockTime]->description.Read(text), 0);
    EXPECT_STREQ(text, "2026/12/15  12:00 - 01:30");
    EXPECT_EQ(rds.sources[GroupClockTime]->descriptionChanged.load(), 1);
    // one clock-time group per minute
    auto gs = rdstest::next_groups(rds, 30);
    // This minute's clock-time group was already pulled above, so none may follow.
    for (const auto& h : gs) EXPECT_NE(h.code(), 8);
}

TEST(RdsEncoding, PtynGroupsAndAbFlag) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    rds.SetPtynOn(1);
    rds.SetText(GroupPtyn, "FOOTBALL", 0, 0);
    // Each 10A group carries four of the eight characters, so four groups hold the name twice.
    auto gs = groups_of(rds, 20, 4);
    ASSERT_EQ(gs.size(), 4u);
    std::string text(8, '?');
    int ab = (gs[0].b >> 4) & 1;
    for (const auto& g : gs) {
        int address = g.b & 1;
        text[4 * address] = static_cast<char>(g.c >> 8);
        text[4 * address + 1] = static_cast<char>(g.c & 255);
        text[4 * address + 2] = static_cast<char>(g.d >> 8);
        text[4 * address + 3] = static_cast<char>(g.d & 255);
        EXPECT_EQ((g.b >> 4) & 1, ab);
    }
    EXPECT_EQ(text, "FOOTBALL");
    rds.SetText(GroupPtyn, "TENNIS", 1, 0);
    auto hs = groups_of(rds, 20, 4);
    ASSERT_EQ(hs.size(), 4u);
    // A new name flips the A/B flag. Checking the last group leaves room for earlier ones that
    // still carry the old name.
    EXPECT_EQ((hs.back().b >> 4) & 1, ab ^ 1);
}

TEST(RdsEncoding, ProgrammeItemWithPinAndEcc) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    // The day takes the top five bits, the hour the next five and the minute the low six: 30720 +
    // 1280 + 30 = 32030.
    const int pin = (15 << 11) | (20 << 6) | 30;  // day 15, 20:30
    rds.SetPin(pin);
    rds.SetSlowLabel(0, 0x0E2);  // variant 0: extended country code
    rds.SetLinkageActuator(1);
    auto gs = groups_of(rds, 2, 3);
    ASSERT_EQ(gs.size(), 3u);
    for (const auto& g : gs) {
        EXPECT_EQ(g.b & 31, 0);
        // The linkage actuator is bit 15, the variant sits in the three bits below it and the
        // label value fills the low twelve, giving 0x80E2.
        EXPECT_EQ(g.c, (1 << 15) | (0 << 12) | 0x0E2);
        EXPECT_EQ(g.d, pin);
    }
}

TEST(RdsEncoding, OtherNetworks14AAnd14B) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    rds.SetEonEnabled(1);
    // Slot 0 is mapped to entry 7. With 0 as their first argument the setters below go through the
    // slot, so their values land in entry 7, as the check of afCount[7] shows.
    rds.SetEonSlotEntry(0, 7);
    rds.SetEonSlotEnabled(0, 1);
    rds.SetEonSlotsOnly(1);
    rds.SetEonPi(0, 0, 0xC202);
    rds.SetEonPs(0, 0, "OTHER FM");
    rds.SetEonTp(0, 0, 1);
    rds.SetEonPty(0, 0, 37);  // masked to 5 bits
    rds.SetEonPin(0, 0, 0x1234);
    rds.SetEonAfCount(0, 0, 1);
    rds.SetEonAfItem(0, 0, 0, 4, 225, 60);
    rds.SetEonAfItem(0, 0, 300, 4, 1, 2);   // past the 267 items: refused
    rds.SetEonAfCount(0, 0, 5000);          // bounded to 267
    EXPECT_EQ(rds.sources[GroupEon]->eon->afCount[7].load(), 267);
    // Back to one item, so that variant 4 carries just the pair 225, 60.
    rds.SetEonAfCount(0, 0, 1);
    auto gs = groups_of(rds, 28, 9);
    ASSERT_EQ(gs.size(), 9u);
    std::string ps(8, '?');
    std::map<int, int> byVariant;
    for (const auto& g : gs) {
        EXPECT_EQ(g.d, 0xC202);
        EXPECT_EQ((g.b >> 4) & 1, 1);
        int v = g.b & 15;
        // A later group of the same variant overwrites the earlier one. The at() calls below
        // throw, and so fail the test, if a variant was never sent.
        byVariant[v] = g.c;
        if (v <= 3) {
            ps[2 * v] = static_cast<char>(g.c >> 8);
            ps[2 * v + 1] = static_cast<char>(g.c & 255);
        }
    }
    EXPECT_EQ(ps, "OTHER FM");
    EXPECT_EQ(byVariant.at(4), (225 << 8) | 60);
    // The programme type fills the top five bits: 37 & 31 is 5, and 5 << 11 is 10240. Full
    // equality also requires the TA bit at the bottom of the word to be clear.
    EXPECT_EQ(byVariant.at(13), (37 & 31) << 11);
    EXPECT_EQ(byVariant.at(14), 0x1234);
    EXPECT_EQ(byVariant.at(12), 0);

    // TA(ON) switched on: eight 14B groups for that entry
    rds.SetEonTa(0, 0, 1);
    int count14B = 0;
    // The window is far longer than the burst, so the exact count also proves that the burst ends.
    for (int i = 0; i < 200; ++i) {
        Group g = rdstest::next_group(rds);
        ASSERT_TRUE(g.valid);
        if (g.code() == 29) {
            ++count14B;
            EXPECT_TRUE(g.cPrime);
            EXPECT_EQ(g.c, 0xFFFF);  // own PI
            EXPECT_EQ(g.d, 0xC202);
            EXPECT_EQ((g.b >> 3) & 1, 1);  // TA(ON)
        }
    }
    EXPECT_EQ(count14B, 8);
}

TEST(RdsEncoding, RadioTextAbToggling) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetText(GroupRadioText, "HELLO WORLD", 0, 0);
    // Sixteen groups of four characters make up the 64 of a RadioText. The loop appends them
    // without reading the address, so it also relies on their order.
    auto first = groups_of(rds, 4, 16);
    ASSERT_EQ(first.size(), 16u);
    int ab = (first[0].b >> 4) & 1;
    std::string text;
    for (const auto& g : first) {
        EXPECT_EQ((g.b >> 4) & 1, ab);
        text += static_cast<char>(g.c >> 8);
        text += static_cast<char>(g.c & 255);
        text += static_cast<char>(g.d >> 8);
        text += static_cast<char>(g.d & 255);
    }
    EXPECT_EQ(text, "HELLO WORLD" + std::string(53, ' '));

    struct Step {
        const char* text;
        int mode;
        // Mode 0 flips the A/B flag only when the text differs, mode 1 leaves it alone and mode 2
        // flips it even for the same text. The last step repeats the text in mode 0 and expects no
        // flip.
        int toggles;
    } steps[] = {{"SECOND TEXT", 0, 1}, {"THIRD TEXT", 1, 0}, {"THIRD TEXT", 2, 1}, {"THIRD TEXT", 0, 0}};
    for (const auto& s : steps) {
        rds.SetText(GroupRadioText, s.text, 1, s.mode);
        auto gs = groups_of(rds, 4, 17);
        ASSERT_EQ(gs.size(), 17u);
        int now = (gs.back().b >> 4) & 1;
        EXPECT_EQ(now, ab ^ s.toggles) << s.text << " mode " << s.mode;
        // Each step is judged against the flag the previous one left behind.
        ab = now;
    }
}

TEST(RdsEncoding, RadioTextPlusAnnouncementAndTags) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    // After C++ escaping, \+ar and \+ti open the artist and title tags, \- closes them and \:
    // stands for a colon. These markers are not sent and do not count in the tag positions.
    rds.SetText(GroupRadioText, "NOW\\: \\+arTHE ARTIST\\- - \\+tiA LONG SONG TITLE\\-", 0, 0);
    std::vector<Group> seq;
    for (int i = 0; i < 400; ++i) {
        Group g = rdstest::next_group(rds);
        ASSERT_TRUE(g.valid);
        if (g.code() == 4 || g.code() == 6 || g.code() == 24) seq.push_back(g);
    }
    // each cycle: 16 2A, one 3A, one 12A
    ASSERT_GE(seq.size(), 36u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(seq[i].code(), 4) << i;
    EXPECT_EQ(seq[16].code(), 6);
    EXPECT_EQ(seq[17].code(), 24);
    EXPECT_EQ(seq[18].code(), 4);
    // A cycle is 18 groups long, so the second 3A is at 18 + 16 = 34.
    EXPECT_EQ(seq[34].code(), 6);
    const Group& a = seq[16];
    // 0x18 names the group that carries the tags: type 12, version A, is 12 * 2 = 24.
    EXPECT_EQ(a.b & 31, 0x18);
    EXPECT_EQ(a.c, 0);
    EXPECT_EQ(a.d, 0x4BD7);
    const Group& t = seq[17];
    int running = (t.b >> 3) & 1;
    // Each tag is a 6-bit type, a 6-bit start and a length, packed without regard to block
    // borders, so both types straddle two blocks. The second length has just five bits.
    int type1 = ((t.b & 7) << 3) | (t.c >> 13);
    int start1 = (t.c >> 7) & 63, len1 = (t.c >> 1) & 63;
    int type2 = ((t.c & 1) << 5) | (t.d >> 11);
    int start2 = (t.d >> 5) & 63, len2 = t.d & 31;
    EXPECT_EQ(running, 1);
    // "NOW: THE ARTIST - A LONG SONG TITLE": title (type 1) at 18, 17 long; artist (4) at 5, 10 long
    EXPECT_EQ(type1, 1);
    EXPECT_EQ(start1, 18);
    // Lengths are sent as one less than the character count: 17 becomes 16 here, and the artist's
    // 10 becomes 9 below.
    EXPECT_EQ(len1, 16);
    EXPECT_EQ(type2, 4);
    EXPECT_EQ(start2, 5);
    EXPECT_EQ(len2, 9);
}

TEST(RdsEncoding, PtyAndFreeGroupFieldsAreMasked) {
    Encoder e;
    RDS& rds = e.rds();
    quiet(rds);
    rds.SetTp(0);
    rds.SetPty(37);
    Group g = rdstest::next_group(rds);
    EXPECT_EQ(g.code(), 0);
    EXPECT_EQ((g.b >> 10) & 1, 0);
    EXPECT_EQ((g.b >> 5) & 31, 5);
    // a free group with a word B above 31 and a type above 15
    rds.QueueFreeGroup(21, 0, 0, 0x3F, 0x1234, 0x5678);  // type 5 after masking
    // Type 21 & 15 is 5, so version A has code 10. The limit of 50 bounds the wait for the queued
    // group.
    auto gs = groups_of(rds, 10, 1, 50);
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(gs[0].b & 31, 0x1F);
    EXPECT_EQ((gs[0].b >> 5) & 31, 5);
    EXPECT_EQ(gs[0].c, 0x1234);
    EXPECT_EQ(gs[0].d, 0x5678);
    // a B version carries PI with offset C'
    rds.QueueFreeGroup(8, 1, 0, 1, 0x1111, 0x2222);
    auto hs = groups_of(rds, 17, 1, 50);
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_TRUE(hs[0].cPrime);
    // In a B version the queued third word 0x1111 is not sent, as block C repeats the PI.
    EXPECT_EQ(hs[0].c, 0xFFFF);
}

TEST(RdsEncoding, GroupCountersFollowTypes) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetText(GroupRadioText, "X", 0, 0);
    // Groups are pulled unfiltered, so the local tally sees the same groups as the encoder's
    // counters.
    auto gs = rdstest::next_groups(rds, 100);
    uint64_t zeroA = 0, twoA = 0;
    for (const auto& g : gs) {
        zeroA += g.code() == 0;
        twoA += g.code() == 4;
    }
    EXPECT_EQ(rds.GetGroupCount(0, 0), zeroA);
    EXPECT_EQ(rds.GetGroupCount(2, 0), twoA);
    rds.ClearGroupCounters();
    EXPECT_EQ(rds.GetGroupCount(0, 0), 0u);
}
