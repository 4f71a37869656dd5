// Stored RDS settings: the split between stored and live values, the list parsers, the list
// setters and the other-networks slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <string>
#include <vector>

#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"
#include "rds_test_util.h"
#include "uecp_test_util.h"

using rdstest::Encoder;
using uecptest::script;

namespace {

// Gives the parser a buffer of exactly the stated capacity and passes its raw return value back
// through result, so a test can check the error code as well as the values. The vector is then cut
// to what was written.
std::vector<int> parse_af(const char* text, int capacity, int* result) {
    std::vector<int> out(static_cast<size_t>(capacity));
    *result = parse_af_frequency_list(text, out.data(), capacity);
    // A failure is negative and would turn into a huge size when cast to size_t, so failures and
    // empty lists both give an empty vector.
    out.resize(*result > 0 ? static_cast<size_t>(*result) : 0);
    return out;
}

// Works like parse_af for group codes. The slash flag decides whether "/" is accepted as a list
// element or refused as a bad character.
std::vector<int> parse_groups(const char* text, int capacity, bool slash, int* result) {
    std::vector<int> out(static_cast<size_t>(capacity));
    *result = parse_group_type_list(text, out.data(), capacity, slash);
    out.resize(*result > 0 ? static_cast<size_t>(*result) : 0);
    return out;
}

}  // namespace

TEST(RdsStoredParsers, FrequencyLists) {
    struct Case {
        const char* text;
        int capacity;
        // The number of values, or on failure the complement of the character position where
        // parsing stopped. In "87.6x" the x is at index 4, so the result is ~4, which is -5. In
        // the capacity case 14 is the end of the text, because the third value is refused once it
        // has been read completely.
        int result;
        // Frequencies in tenths of a MHz: 87.6 becomes 876. In ":.5" the point is skipped and the
        // 5 is then read as a whole number, giving 50.
        std::vector<int> values;
    } cases[] = {
        {"87.6,,88.1", 220, 2, {876, 881}},
        {"87.6x", 220, ~4, {}},
        {"100 107.9;88:.5", 220, 4, {1000, 1079, 880, 50}},  // a point before the digits is skipped
        {"88.15", 220, ~4, {}},
        {"88.1.2", 220, ~4, {}},
        {"", 220, 0, {}},
        {"87.6 87.7 87.8", 3, ~14, {}},  // the value that fills the list is refused
        {"87.6 87.7", 3, 2, {876, 877}},
    };
    for (const Case& c : cases) {
        int r = 0;
        std::vector<int> v = parse_af(c.text, c.capacity, &r);
        EXPECT_EQ(r, c.result) << c.text;
        if (r > 0) {
            EXPECT_EQ(v, c.values) << c.text;
        }
    }
}

TEST(RdsStoredParsers, GroupTypeLists) {
    struct Case {
        const char* text;
        bool slash;
        int result;
        // A code is twice the group type plus one for version B, so 14B is 2 * 14 + 1 = 29 and 0A
        // is 0. A slash is returned as -1, which no group can have, and it counts towards the
        // result: "2A/" gives two values.
        std::vector<int> values;
    } cases[] = {
        {"0A 2A 14B", false, 3, {0, 4, 29}},
        {"0a,15b:3A", false, 3, {0, 31, 6}},
        {"2A 0A 4A / 14A 0A", true, 6, {4, 0, 8, -1, 28, 0}},
        {"2A/", true, 2, {4, -1}},
        {"2A/", false, ~2, {}},
        {"16A", false, ~2, {}},
        {"A2", false, ~0, {}},
        {"2", false, ~1, {}},
        {"2AB", false, ~2, {}},
        {"2C", false, ~1, {}},
    };
    for (const Case& c : cases) {
        int r = 0;
        std::vector<int> v = parse_groups(c.text, 32, c.slash, &r);
        EXPECT_EQ(r, c.result) << c.text;
        if (r > 0) {
            EXPECT_EQ(v, c.values) << c.text;
        }
    }
}

TEST(RdsStored, RemoteChangesOnlyTheLiveEncoder) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    RDS& rds = e.rds();
    // The same source object is checked before and after ReapplyStored, so the live values must be
    // restored in place.
    RdsGroupSource& ps = *rds.sources[GroupPs];

    // The last argument of these setters is the remote flag. With 0 the value goes into the stored
    // settings and on to the live encoder, which the two checks after this block confirm.
    s.SetPi(0x1234, 0);
    s.SetPty(10, 0);
    s.SetTp(1, 0);
    s.SetPsText("STORED", 0, 0);
    s.SetRadioText("STORED RT", 0, 0, 0);
    s.SetAfEntryA(3, 17, 0);
    EXPECT_EQ(ps.pi, 0x1234);
    EXPECT_EQ(script(rds, GroupPs), "STORED");

    // Each remote value differs from the stored one, so a setter that wrote to the wrong side
    // shows up in either the live checks or the getters below.
    s.SetPi(0xC201, 1);
    s.SetPty(5, 1);
    s.SetTp(0, 1);
    s.SetTa(1, 1);
    s.SetPsText("REMOTE", 1, 1);
    s.SetRadioText("REMOTE RT", 1, 1, 2);
    s.SetAfEntryA(3, 99, 1);
    s.SetStereo(0, 1);
    s.SetClockTime(0, 2, 3600.0);
    EXPECT_EQ(ps.pi, 0xC201);
    EXPECT_EQ(ps.pty, 5);
    EXPECT_EQ(ps.af[3], 99);
    EXPECT_EQ(script(rds, GroupPs), "REMOTE");
    EXPECT_EQ(rds.sources[GroupClockTime]->manualOffset, 1);

    char text[kRdsTextField + 1];
    // The getters read the stored side only, so they still return the first set of values while
    // the encoder sends the second.
    s.GetPsText(text);
    EXPECT_STREQ(text, "STORED");
    EXPECT_EQ(s.GetPi(), 0x1234);
    EXPECT_EQ(s.GetPty(), 10);
    EXPECT_EQ(s.GetTp(), 1);
    EXPECT_EQ(s.GetTa(), 0);
    EXPECT_EQ(s.GetAfEntryA(3), 17);
    // Stereo was never stored by this test, so the 1 is the initial setting, which the remote 0
    // must not have replaced.
    EXPECT_EQ(s.GetDiStereo(), 1);

    // Pushes every stored value checked here over its remote one. This includes items changed only
    // remotely, such as TA, stereo and the manual clock offset, which fall back to their initial
    // settings.
    s.ReapplyStored();
    EXPECT_EQ(ps.pi, 0x1234);
    EXPECT_EQ(ps.pty, 10);
    EXPECT_EQ(ps.tp, 1);
    EXPECT_EQ(ps.ta, 0);
    EXPECT_EQ(ps.af[3], 17);
    EXPECT_EQ(ps.diStereo, 1);
    EXPECT_EQ(script(rds, GroupPs), "STORED");
    EXPECT_EQ(script(rds, GroupRadioText), "STORED RT");
    EXPECT_EQ(rds.sources[GroupClockTime]->manualOffset, 0);
    s.GetPsText(text);
    EXPECT_STREQ(text, "STORED");
}

TEST(RdsStored, TextsAreCutToTheirFieldAndIndexesChecked) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    // Each stored text keeps its item's whole capacity and is cut after it.
    struct Field {
        const char* what;
        size_t capacity;
        // Captureless lambdas convert to plain function pointers, so setters with different
        // argument lists can share one table.
        void (*set)(RdsSettings&, const char*);
        void (*get)(const RdsSettings&, char*);
    };
    const Field fields[] = {
        {"PS", kRdsTextField, [](RdsSettings& r, const char* t) { r.SetPsText(t, 0, 0); },
         [](const RdsSettings& r, char* out) { r.GetPsText(out); }},
        {"RadioText", kRdsTextField, [](RdsSettings& r, const char* t) { r.SetRadioText(t, 0, 0, 0); },
         [](const RdsSettings& r, char* out) { r.GetRadioText(out); }},
        {"PTYN", kRdsTextField, [](RdsSettings& r, const char* t) { r.SetPtynText(t, 0); },
         [](const RdsSettings& r, char* out) { r.GetPtynText(out); }},
        {"group sequence", kRdsSequenceField, [](RdsSettings& r, const char* t) { r.SetGroupSequence(t); },
         [](const RdsSettings& r, char* out) { r.GetGroupSequence(out); }},
        {"extended group sequence", kRdsSequenceField,
         [](RdsSettings& r, const char* t) { r.SetExtendedGroupSequence(t); },
         [](const RdsSettings& r, char* out) { r.GetExtendedGroupSequence(out); }},
        {"AF-B list", kRdsAfBTextField, [](RdsSettings& r, const char* t) { r.SetAfBListText(4, 1, t); },
         [](const RdsSettings& r, char* out) { r.GetAfBListText(4, 1, out); }},
    };
    static char text[kRdsTextField + 2];
    for (const Field& f : fields) {
        SCOPED_TRACE(f.what);
        // An exact fit, one character too many and far too many must all read back as exactly the
        // capacity, so the terminator needs its own byte beyond the field.
        for (size_t length : {f.capacity, f.capacity + 1, f.capacity + 500}) {
            // Spaces are separators to the list parsers, so the same filler can serve both the
            // plain texts and the list texts.
            const std::string in(length, ' ');
            f.set(s, in.c_str());
            // With every byte preset to a non-zero value, a getter that wrote no terminator would
            // make strnlen run past the capacity.
            std::memset(text, 'z', sizeof text);
            f.get(s, text);
            EXPECT_EQ(strnlen(text, sizeof text), f.capacity) << length;
        }
    }
    // Valid indexes are 0 to 24, where an unset entry reads -1. Index 25 is out of range and reads
    // 0, so the two results can be told apart.
    EXPECT_EQ(s.GetAfEntryA(25), 0);
    EXPECT_EQ(s.GetAfEntryA(24), -1);
    s.SetAfEntryA(25, 5, 0);  // ignored
    s.SetAfEntry(8192, 7);    // ignored
    s.SetAfEntry(5, 7);
    EXPECT_EQ(e.rds().sources[GroupPs]->rawAfTable[5], 7);
    char list[kRdsAfBTextField + 1] = "unchanged";
    // The second index selects 0 for the tuning frequency or 1 and 2 for the two frequency lists.
    // For 3 the getter returns without touching the caller's buffer.
    s.GetAfBListText(0, 3, list);
    EXPECT_STREQ(list, "unchanged");
}

TEST(RdsStored, GroupSequences) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    RDS& rds = e.rds();
    std::string seq;
    for (int i = 0; i < 1023; ++i) seq += i % 2 ? "2A " : "0A ";
    // 1023 codes fill 3069 characters: too long for the 1024-character field, so build them
    // from a short text instead and check the parser's limit on its own.
    s.SetGroupSequence("0A 0A 2A 4A 14B");
    EXPECT_EQ(rds.sequenceLength, 5);
    EXPECT_EQ(rds.sequence[4], 29);
    // One bad code discards the whole sequence: neither the valid 0A before it nor the five codes
    // set earlier stay in use.
    s.SetGroupSequence("0A 2X");
    EXPECT_EQ(rds.sequenceLength, 0);
    std::vector<int> codes(1024);
    // As with frequencies, the value that would fill the buffer is refused, so 1024 places take
    // 1023 codes. The text ends in a space, which makes the appended "0A" a separate 1024th code.
    EXPECT_EQ(parse_group_type_list(seq.c_str(), codes.data(), 1024, false), 1023);
    std::string over = seq + "0A";
    EXPECT_LT(parse_group_type_list(over.c_str(), codes.data(), 1024, false), 0);

    // Slashes divide the text into rules. The first code of a rule is the index of the table row
    // and the rest are its substitutes, so "2A 0A 4A" puts 0 and 8 into row 4.
    s.SetExtendedGroupSequence("2A 0A 4A / 14A 0A");
    EXPECT_EQ(rds.substitutionLength[4], 2);
    EXPECT_EQ(rds.substitution[4][0], 0);
    EXPECT_EQ(rds.substitution[4][1], 8);
    EXPECT_EQ(rds.substitutionLength[28], 1);
    EXPECT_EQ(rds.substitution[28][0], 0);
    // A rule without substitutes leaves row 4 empty. Row 28 must be cleared too, because each new
    // text replaces all the rules of the previous one.
    s.SetExtendedGroupSequence("2A/");
    EXPECT_EQ(rds.substitutionLength[4], 0);
    EXPECT_EQ(rds.substitutionLength[28], 0);
    char text[kRdsSequenceField + 1];
    s.GetExtendedGroupSequence(text);
    EXPECT_STREQ(text, "2A/");
}

TEST(RdsStored, AfMethodBListTexts) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    RdsGroupSource& ps = *e.rds().sources[GroupPs];
    struct Main {
        const char* text;
        // The tuning code is the frequency in tenths minus 875, so 107.9 gives 1079 - 875 = 204.
        // Anything but a single well-formed frequency gives -1, and so does 87.5, whose code would
        // be 0.
        int tuning;
    } mains[] = {{"87.6", 1}, {"107.9", 204}, {"87.5", -1}, {"88.1 88.5", -1}, {"", -1}, {"88.1x", -1}};
    for (const Main& m : mains) {
        s.SetAfBListText(2, 0, m.text);
        // Stored list 2 is live list 3, because live list 0 belongs to the flags set through
        // SetAfBFlag. A bad text must also overwrite the code left by the previous case.
        EXPECT_EQ(ps.afBTuning[3], m.tuning) << m.text;
    }
    // Unlike the tuning text, a frequency list accepts 87.5 as code 0. The 200 lies outside the
    // band and is skipped without rejecting the other two values.
    s.SetAfBListText(0, 1, "87.5 88.0 200");
    EXPECT_EQ(ps.afBFlags[1][0][0], 1);
    EXPECT_EQ(ps.afBFlags[1][0][5], 1);
    EXPECT_EQ(ps.afBFlags[1][1][0], 0);
    s.SetAfBListText(0, 1, "88.15");
    // A malformed text clears all 205 flags, including codes 0 and 5 set just before, yet the text
    // itself stays stored as entered.
    for (int code = 0; code < 205; ++code) EXPECT_EQ(ps.afBFlags[1][0][code], 0) << code;
    s.SetAfBListText(0, 2, "90.0");
    EXPECT_EQ(ps.afBFlags[1][1][25], 1);
    char text[kRdsAfBTextField + 1];
    s.GetAfBListText(0, 1, text);
    EXPECT_STREQ(text, "88.15");

    // list 0 of the flags is stored; the remote form changes only the encoder
    s.SetAfBFlag(0, 12, 1, 0);
    s.SetAfBFlag(1, 13, 1, 1);
    EXPECT_EQ(s.GetAfBFlag(0, 12), 1);
    EXPECT_EQ(s.GetAfBFlag(1, 13), 0);
    EXPECT_EQ(ps.afBFlags[0][1][13], 1);
}

TEST(RdsStored, EonAfTexts) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    EonTable& t = *e.rds().sources[GroupEon]->eon;
    s.SetEonPsn(0, 7, 0);
    // The live table is indexed by programme service number and not by slot, so the items of slot
    // 0 are found in entry 7.
    const int entry = 7;
    struct Case {
        const char* text;
        int result;
        // Each item is a variant number and two codes. For variant 4 the first code is 224 plus
        // the number of frequencies, followed by the frequencies, with 205 filling an unused
        // place. Two frequencies thus give {4, 226, 1} and {4, 6, 205}. Variants 5 and 9 carry one
        // frequency pair per item.
        std::vector<std::vector<int>> items;
    } cases[] = {
        {"4", 1, {{4, 224, 205}}},
        {"4 87.6 88.1 88.2", 4, {{4, 227, 1}, {4, 6, 7}}},
        {"4 87.6 88.1", 3, {{4, 226, 1}, {4, 6, 205}}},
        {"5 87.6 88.1 9 90 91", 6, {{5, 1, 6}, {9, 25, 35}}},
        {"5 87.6", -3073, {}},
        {"5 87.6 200", -3075, {}},
        {"3", -3074, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        s.SetEonAfText(0, c.text);
        EXPECT_EQ(s.ApplyEonAfText(0), c.result) << c.text;
        // Failures must leave no items, so those of the preceding case are gone as well. ASSERT
        // stops here on a wrong count, before items that were not written are compared.
        ASSERT_EQ(t.afCount[entry], static_cast<int>(c.items.size())) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(t.af[entry][i][k], c.items[i][static_cast<size_t>(k)]) << c.text;
    }
}

TEST(RdsStored, EonSlotsMoveBetweenProgrammeServiceNumbers) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    EonTable& t = *e.rds().sources[GroupEon]->eon;
    // two slots on PSN 20 (slot 1 holds TP)
    s.SetEonPsn(0, 20, 0);
    s.SetEonPi(0, 0xD000);
    s.SetEonPsn(1, 20, 0);
    s.SetEonPi(1, 0xD111);
    s.SetEonTp(1, 1);
    s.SetEonPs(1, "SECOND");
    EXPECT_EQ(t.slotMap[0], 20);
    // slot 0 moves away: entry 20 is filled again from slot 1
    s.SetEonPsn(0, 30, 0);
    EXPECT_EQ(t.pi[20], 0xD111);
    EXPECT_EQ(t.tp[20], 1);
    EXPECT_EQ(t.ps[20][0], 'S');
    EXPECT_EQ(t.pi[30], 0xD000);
    // slot 1 moves away too: nobody uses 20 any more, it is emptied
    s.SetEonPsn(1, 40, 0);
    // An entry without users has PI -1. The data is not lost, since slot 1 keeps its own copy and
    // fills entry 40 from it.
    EXPECT_EQ(t.pi[20], -1);
    EXPECT_EQ(t.tp[20], 0);
    EXPECT_EQ(t.pi[40], 0xD111);
    EXPECT_EQ(s.GetEonPsn(1), 40);
    // the remote form only re-maps
    s.SetEonPsn(1, 50, 1);
    EXPECT_EQ(t.slotMap[1], 50);
    EXPECT_EQ(s.GetEonPsn(1), 40);
    // A stored move would have emptied entry 40. The remote move leaves it filled, because the
    // stored slot still points there.
    EXPECT_EQ(t.pi[40], 0xD111);
}

TEST(RdsStored, DefaultsAfterReset) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    // Both values are moved away from their defaults first, so that Reset has something to undo.
    s.SetPin(1234, 0);
    s.SetEonLinkageOn(3, 0);
    s.Reset();
    EXPECT_EQ(s.GetPin(), -1);
    EXPECT_EQ(s.GetRadioTextEnabled(), 1);
    EXPECT_EQ(s.GetClockTimeEnabled(), 1);
    EXPECT_EQ(s.GetPtynEnabled(), 0);
    EXPECT_EQ(s.GetAfBTuningFrequency(), -1);
    EXPECT_FLOAT_EQ(s.GetTaTimeout(), 120.0f);
    EXPECT_EQ(s.GetEonPsn(3), -1);
    EXPECT_EQ(s.GetEonLinkageOn(3), 1);
    EXPECT_EQ(s.GetPi(), 0xFFFF);
    EXPECT_EQ(s.GetMusic(), 1);
    EXPECT_EQ(s.GetCompressed(), 1);
}

TEST(RdsStored, TaTimeoutSwitch) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    s.SetTaTimeout(0, 2.0f);
    s.SetTaTimeoutOn(1, 0);
    s.SetTa(1, 0);
    EXPECT_TRUE(s.IsTaTimeoutRunning());
    // The countdown is in bits at the RDS rate of 1187.5 bits per second: 2 s * 1187.5 = 2375.
    EXPECT_EQ(e.rds().taCountdown, 2375);
    // With the switch off, setting TA again must cancel the running countdown, and TA then stays
    // on until it is cleared.
    s.SetTaTimeoutOn(0, 0);
    s.SetTa(1, 0);
    EXPECT_FALSE(s.IsTaTimeoutRunning());
    EXPECT_EQ(e.rds().sources[GroupPs]->ta, 1);
}

// A timeout that is no number (a damaged settings file) is replaced by the factory timeout, in
// the stored settings and in the live encoder, so a traffic announcement ends on time.
TEST(RdsStored, NanTaTimeoutBecomesTheFactoryTimeout) {
    Encoder e;
    RdsSettings& s = *e.engine.settings;
    for (int remote : {0, 1}) {
        SCOPED_TRACE(remote);
        // A known stored timeout comes first, so the remote round can show that only the live
        // value was replaced and the stored 2 s survived.
        s.SetTaTimeout(0, 2.0f);
        s.SetTaTimeout(remote, std::nanf(""));
        EXPECT_FLOAT_EQ(e.rds().taTimeout.load(), kRdsFactoryTaTimeout);
        EXPECT_FLOAT_EQ(s.GetTaTimeout(), remote ? 2.0f : kRdsFactoryTaTimeout);
        s.SetTaTimeoutOn(1, 0);
        s.SetTa(1, 0);
        // Converting NaN to an integer is undefined in C++, so the countdown has to come from the
        // replacement. For 120 s it would be 142500 bits.
        EXPECT_EQ(e.rds().taCountdown, static_cast<int>(1187.5 * kRdsFactoryTaTimeout + 0.5));
        // Ends the announcement, so that the next round starts its countdown from TA off.
        s.SetTa(0, 0);
    }
}

// A run of digits far past any frequency stays a large value, never an overflow.
TEST(RdsStoredParse, VeryLongDigitRunStaysLargeWithoutOverflow) {
    int result = 0;
    std::vector<int> v = parse_af("99999999999999999999.9 98.5", 8, &result);
    ASSERT_EQ(result, 2);
    // Only a lower bound is checked, as the exact value at which the digits stop growing is not
    // part of the contract. The second value shows that parsing goes on normally afterwards.
    EXPECT_GT(v[0], 99999990);
    EXPECT_EQ(v[1], 985);
}
