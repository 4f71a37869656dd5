// Dynamic texts: script expansion, segment layout, timings, files, includes and the hand-off
// with the decode thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_failure.h"
#include "fmrds/rds.h"
#include "fmrds/rds_text.h"
#include "rds_test_util.h"
#include "support/test_support.h"

using rdstest::Encoder;

namespace {

// A copy of one segment, which stays valid when the next refill overwrites the list. A time or
// repeats of -1 means that the segment is timed by the other field.
struct Segment {
    std::string text;
    int scroll;
    float time;
    int repeats;
};

// Expands the next item of the script and copies its segments. Each call moves the script on by
// one item, so two calls in a row show different items unless the script has only one.
std::vector<Segment> layout(RDS& rds, int cls) {
    rds_refill_segments(&rds, cls);
    std::vector<Segment> out;
    RdsSegmentList* l = rds.lists[cls];
    for (int i = 0; i < l->count; ++i)
        out.push_back({std::string(l->Segment(i), static_cast<size_t>(l->segmentLength)), l->scroll[i], l->minTime[i],
                       l->minRepeats[i]});
    return out;
}

std::vector<std::string> texts(const std::vector<Segment>& s) {
    std::vector<std::string> t;
    for (const auto& x : s) t.push_back(x.text);
    return t;
}

// Sets the process-wide time zone for one test, so that clock fields expand to the same text on
// every machine. tzset is needed after each change for the C library to take it up.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz() {
        unsetenv("TZ");
        tzset();
    }
};

}  // namespace

TEST(RdsText, ClockFieldsAsTheSingleItem) {
    ScopedTz tz("UTC0");
    Encoder e(rdstest::kDec15Noon + 5 * 60 + 30);  // 12:05:30
    RDS& rds = e.rds();
    rds.SetText(GroupPs, "\\T02H\\:\\T02M", 0, 0);
    auto s = layout(rds, GroupPs);
    ASSERT_EQ(s.size(), 1u);
    // Centring puts the smaller half of the padding on the left: five characters leave three
    // spaces, one before and two after.
    EXPECT_EQ(s[0].text, " 12:05  ");
    EXPECT_EQ(s[0].time, 0.0f);  // the single item with one segment: expanded after every transmission
    EXPECT_EQ(s[0].repeats, -1);
    // Only the clock moves, with no restart and no new text, so the new minute shows that the item
    // is expanded again and not reused.
    e.clock.now = rdstest::kDec15Noon + 6 * 60;
    EXPECT_EQ(texts(layout(rds, GroupPs)), std::vector<std::string>{" 12:06  "});
}

TEST(RdsText, DateAndTimeFieldTable) {
    ScopedTz tz("UTC0");
    Encoder e(rdstest::kDec15Noon + 13 * 3600 + 7 * 60 + 9);  // 2026-12-16 01:07:09
    RDS& rds = e.rds();
    // Digits before the field letter give a width, and a leading 0 pads with zeros: "\D04d" gives
    // 0016, while "\T3h" pads with spaces. An unknown field gives "-". An escaped slash is plain
    // text and does not end the item.
    struct Case {
        const char* script;
        const char* text;
    } cases[] = {
        {"\\DY", "2026"},      {"\\D2Y", "26"},        {"\\D02M", "12"},     {"\\DD", "16"},
        {"\\T02S", "09"},      {"\\TU\\TA", "1A"},     {"\\Ta", "a"},        {"\\TX", "-"},
        {"\\D04d", "0016"},    {"\\T3h", "  1"},       {"A\\/B", "A/B"},     {"\\\\X", "\\X"},
    };
    for (const auto& c : cases) {
        rds.SetText(GroupRadioText, c.script, 1, 0);
        // Restarting makes the next refill begin with the new script, whatever point the previous
        // case had reached.
        rds_text_restart(rds.texts[GroupRadioText]);
        auto s = layout(rds, GroupRadioText);
        ASSERT_EQ(s.size(), 1u) << c.script;
        // Removes only the padding at the end, so the leading spaces of the "\T3h" case are still
        // compared.
        std::string got = s[0].text.substr(0, s[0].text.find_last_not_of(' ') + 1);
        EXPECT_EQ(got, c.text) << c.script;
    }
}

TEST(RdsText, PsWordLayout) {
    Encoder e;
    RDS& rds = e.rds();
    struct Case {
        const char* script;
        // Words are packed while they fit into eight characters and each segment is centred. A
        // word longer than that is cut at eight, and its rest stays on the left, as in "IJK     ".
        std::vector<std::string> segments;
    } cases[] = {
        {"WELCOME TO THE MORNING SHOW", {"WELCOME ", " TO THE ", "MORNING ", "  SHOW  "}},
        {"ABCDEFGHIJK", {"ABCDEFGH", "IJK     "}},
        {"RADIO", {" RADIO  "}},
        {"ON AIR NOW", {" ON AIR ", "  NOW   "}},
    };
    for (const auto& c : cases) {
        rds.SetText(GroupPs, c.script, 0, 0);
        rds_text_restart(rds.texts[GroupPs]);
        EXPECT_EQ(texts(layout(rds, GroupPs)), c.segments) << c.script;
    }
}

TEST(RdsText, ScrollingAndDisplayModes) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetText(GroupPs, "<ABCDEFGHIJKLMNOPQ", 0, 0);
    auto s = layout(rds, GroupPs);
    // A window of eight characters moves over 17 one step at a time, which gives 17 - 8 + 1 = 10
    // segments. Scroll positions count from 1.
    ASSERT_EQ(s.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(s[i].text, std::string("ABCDEFGHIJKLMNOPQ").substr(i, 8));
        EXPECT_EQ(s[i].scroll, i + 1);
        EXPECT_EQ(s[i].repeats, 2);
        EXPECT_EQ(s[i].time, -1.0f);
    }
    // scrolling backwards in steps of two
    rds.SetText(GroupPs, ">>ABCDEFGHIJKL", 0, 0);
    rds_text_restart(rds.texts[GroupPs]);
    // Two signs mean steps of two: twelve characters give windows at offsets 4, 2 and 0, sent from
    // the last to the first.
    EXPECT_EQ(texts(layout(rds, GroupPs)), (std::vector<std::string>{"EFGHIJKL", "CDEFGHIJ", "ABCDEFGH"}));
    // one word per segment, no centring
    rds.SetText(GroupPs, "||ONE TWO", 0, 0);
    rds_text_restart(rds.texts[GroupPs]);
    EXPECT_EQ(texts(layout(rds, GroupPs)), (std::vector<std::string>{"ONE     ", "TWO     "}));
    // fill mode without centring
    rds.SetText(GroupPs, "|AB CD EFGHIJ", 0, 0);
    rds_text_restart(rds.texts[GroupPs]);
    EXPECT_EQ(texts(layout(rds, GroupPs)), (std::vector<std::string>{"AB CD   ", "EFGHIJ  "}));
}

TEST(RdsText, TimingTexts) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetText(GroupPs, "5.5S:HELLO", 0, 0);
    auto s = layout(rds, GroupPs);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].text, " HELLO  ");
    // S gives a minimum time in seconds and T a number of transmissions. A segment uses one of
    // them and the other reads -1.
    EXPECT_FLOAT_EQ(s[0].time, 5.5f);
    EXPECT_EQ(s[0].repeats, -1);

    rds.SetText(GroupPs, "1T, 1=4S, -1=4S:<ABCDEFGHIJK", 0, 0);
    // Eleven characters scroll in four segments. The plain 1T applies to all of them, then 1= and
    // -1= override the first and the last, with negative numbers counting from the end.
    rds_text_restart(rds.texts[GroupPs]);
    s = layout(rds, GroupPs);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_FLOAT_EQ(s[0].time, 4.0f);
    EXPECT_EQ(s[0].repeats, -1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(s[i].repeats, 1);
        EXPECT_EQ(s[i].time, -1.0f);
    }
    EXPECT_FLOAT_EQ(s[3].time, 4.0f);

    // ranges, and "=" alone for runs of one segment
    rds.SetText(GroupPs, "2..3=3T,=7S:<ABCDEFGHIJK", 0, 0);
    rds_text_restart(rds.texts[GroupPs]);
    s = layout(rds, GroupPs);
    ASSERT_EQ(s.size(), 4u);
    // No rule covers segments 1 and 4, and the lone "=" does not apply to a run of several
    // segments, so both keep the scrolling default of two transmissions.
    EXPECT_EQ(s[0].repeats, 2);
    EXPECT_EQ(s[1].repeats, 3);
    EXPECT_EQ(s[2].repeats, 3);
    EXPECT_EQ(s[3].repeats, 2);
    rds.SetText(GroupPs, "2..3=3T,=7S:HI", 0, 0);
    rds_text_restart(rds.texts[GroupPs]);
    s = layout(rds, GroupPs);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FLOAT_EQ(s[0].time, 7.0f);
}

TEST(RdsText, ItemsInTurnThenAgain) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetText(GroupPs, "ONE/TWO/THREE", 0, 0);
    std::vector<std::string> seen;
    // Five refills of three items wrap round after THREE. The timing check below makes the sixth
    // refill, which lands on THREE again.
    for (int i = 0; i < 5; ++i) seen.push_back(layout(rds, GroupPs).at(0).text);
    EXPECT_EQ(seen, (std::vector<std::string>{"  ONE   ", "  TWO   ", " THREE  ", "  ONE   ", "  TWO   "}));
    // default times: 3 s for PS items that are not the only one
    EXPECT_FLOAT_EQ(layout(rds, GroupPs).at(0).time, 3.0f);
}

TEST(RdsText, FilesWithByteOrderMarksAndCase) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("utf8.txt"), std::string("\xEF\xBB\xBFnow playing\r\n"));
    std::string utf16("\xFF\xFE", 2);
    for (char c : std::string("Hits")) {
        // The FF FE mark announces little-endian UTF-16, so the low byte comes first and the high
        // byte of these ASCII letters is zero.
        utf16 += c;
        utf16 += '\0';
    }
    testsupport::write_file(dir.file("utf16.txt"), utf16);
    Encoder e(rdstest::kDec15Noon + 30, false, dir.path());
    RDS& rds = e.rds();
    // The brackets make an empty expansion visible. A missing file, a path with ".." and an
    // absolute path all expand to nothing, and the line end of utf8.txt is dropped. Without a
    // closing quote the file is not read and its name remains as text.
    struct Case {
        const char* script;
        const char* text;
    } cases[] = {
        {"[\\r\"utf8.txt\"]", "[now playing]"},
        {"[\\R\"utf8.txt\"]", "[NOW PLAYING]"},
        {"[\\rD\"utf16.txt\"]", "[Hits]"},
        {"[\\r\"missing.txt\"]", "[]"},
        {"[\\r\"../utf8.txt\"]", "[]"},
        {"[\\r\"/etc/hostname\"]", "[]"},
        {"[\\rXutf8]", "[utf8]"},
        {"[\\r\"utf8.txt]", "[utf8.txt]"},
        {"[\\w\"x\"]", "[ERROR: CURRENT TRACK INFORMATION IS NOT AVAILABLE IN THIS EDITION]"},
    };
    for (const auto& c : cases) {
        rds.SetText(GroupRadioText, c.script, 0, 0);
        rds_text_restart(rds.texts[GroupRadioText]);
        rds_refill_segments(&rds, GroupRadioText);
        RdsTextSource* s = rds.texts[GroupRadioText];
        // itemOut holds the expanded item before it is laid out in segments, so no padding has to
        // be removed.
        EXPECT_EQ(std::string(s->itemOut), c.text) << c.script;
    }
}

TEST(RdsText, IncludedScriptsAndTheIncludeLimit) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("part.txt"), "WORLD/SECOND");
    testsupport::write_file(dir.file("loop.txt"), "X\\f\"loop.txt\"");
    Encoder e(rdstest::kDec15Noon + 30, false, dir.path());
    RDS& rds = e.rds();
    rds.SetText(GroupRadioText, "HELLO \\f\"part.txt\" AND MORE", 0, 0);
    rds_refill_segments(&rds, GroupRadioText);
    // A slash inside the included file splits the including script as well. The text before the
    // include joins WORLD, and the text after it joins SECOND in the next item.
    EXPECT_EQ(std::string(rds.texts[GroupRadioText]->itemOut), "HELLO WORLD");
    rds_refill_segments(&rds, GroupRadioText);
    EXPECT_EQ(std::string(rds.texts[GroupRadioText]->itemOut), "SECOND AND MORE");

    // Clears older messages, so that the text found at the end must come from this include loop.
    clear_last_error();
    rds.SetText(GroupRadioText, "\\f\"loop.txt\"", 0, 0);
    rds_text_restart(rds.texts[GroupRadioText]);
    rds_refill_segments(&rds, GroupRadioText);  // must end
    // Each level adds one X before it includes itself again, so the number of X characters equals
    // the number of includes allowed.
    EXPECT_EQ(std::string(rds.texts[GroupRadioText]->itemOut), std::string(kRdsMaxIncludes, 'X'));
    char last[kLastErrorSize];
    read_last_error(last, sizeof last);
    EXPECT_NE(std::string(last).find("include"), std::string::npos);
}

TEST(RdsText, RadioTextPlusTagsOfAScript) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetText(GroupRadioText, "\\+04Artist\\- \\+TiTitle\\- \\+99X\\-", 0, 0);
    rds_refill_segments(&rds, GroupRadioText);
    RdsSegmentList* l = rds.lists[GroupRadioText];
    // Tag 99 is not accepted: its X stays as ordinary text and the closing mark leaves its "-"
    // behind.
    EXPECT_EQ(std::string(rds.texts[GroupRadioText]->itemOut), "Artist Title X-");
    ASSERT_TRUE(l->hasTags);
    EXPECT_TRUE(l->tags[4].present);
    EXPECT_EQ(l->tags[4].start, 0);
    EXPECT_EQ(l->tags[4].length, 6);
    EXPECT_STREQ(l->tags[4].text, "Artist");
    EXPECT_TRUE(l->tags[1].present);
    // Positions refer to the expanded text: "Artist" and the space take up 0 to 6, so the title
    // starts at 7.
    EXPECT_EQ(l->tags[1].start, 7);
    EXPECT_TRUE(l->tags[1].changed);
    // the same tags again: present, not changed
    rds_text_restart(rds.texts[GroupRadioText]);
    // The changed flag compares a tag with the previous pass, so expanding the same script again
    // must clear it.
    rds_refill_segments(&rds, GroupRadioText);
    EXPECT_TRUE(l->tags[1].present);
    EXPECT_FALSE(l->tags[1].changed);
    // tags left out of the next pass are no longer present
    rds.SetText(GroupRadioText, "\\+ti Only\\-", 0, 0);
    rds_text_restart(rds.texts[GroupRadioText]);
    rds_refill_segments(&rds, GroupRadioText);
    EXPECT_FALSE(l->tags[4].present);
    // The lower-case "ti" selects the same tag 1 as "Ti", and its new text sets the changed flag
    // again.
    EXPECT_TRUE(l->tags[1].changed);
}

TEST(RdsText, EmptyTextBecomesASpace) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetText(GroupPs, "", 0, 0);
    // An empty or null text is stored as one space, so the script always has a character to
    // expand.
    EXPECT_STREQ(rds.texts[GroupPs]->script, " ");
    rds.SetText(GroupPs, nullptr, 0, 0);
    EXPECT_STREQ(rds.texts[GroupPs]->script, " ");
}

ORLAVEX_LABELS("threads");
TEST(RdsTextThread, ModulatorNeverWaitsForTheDecodeThread) {
    Encoder e(rdstest::kDec15Noon + 30, true);
    RDS& rds = e.rds();
    // Clock time and RadioText are switched off so that they do not take up any of the few groups
    // read below.
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    rds.SetText(GroupPs, "THREADED", 0, 0);
    // The first request is answered later: the first group is the fallback 0A.
    rdstest::Group g = rdstest::next_group(rds);
    EXPECT_TRUE(g.valid);
    EXPECT_EQ(g.code(), 0);
    // Once the thread has expanded the item, the text goes on air.
    for (int i = 0; i < 200 && rds_text_busy(rds.texts[GroupPs]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Question marks show any pair of characters that never arrived.
    std::string ps(8, '?');
    for (int i = 0; i < 16; ++i) {
        rdstest::Group h = rdstest::next_group(rds);
        ASSERT_TRUE(h.valid);
        if (h.code() != 0) continue;
        // The two low bits of block 2 say which pair of the eight characters block 4 carries, with
        // the first character in the high byte. Four different addresses complete the name.
        ps[2 * (h.b & 3)] = static_cast<char>(h.d >> 8);
        ps[2 * (h.b & 3) + 1] = static_cast<char>(h.d & 255);
    }
    EXPECT_EQ(ps, "THREADED");

    // A decode thread that never answers (busy for good) does not hold the modulator: the
    // last segment is repeated.
    RdsTextSource* src = rds.texts[GroupPs];
    rds.SetText(GroupPs, "OTHER", 1, 0);
    // Imitates a thread that has accepted a request and never finishes it, so the groups below
    // must come from segments already held.
    src->busy.store(1);
    src->resultPending = 1;
    auto start = std::chrono::steady_clock::now();
    auto gs = rdstest::next_groups(rds, 200);
    // The 200 groups are 20800 bits, about 17.5 s on air but far less to compute. The limit
    // therefore catches a wait for the thread and not slow encoding.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (const auto& h : gs) EXPECT_TRUE(h.valid);
    // The imitation has to end before the encoder is destroyed at the end of the scope.
    src->busy.store(0);
}

ORLAVEX_LABELS("threads");
TEST(RdsTextThread, ShutdownJoinsIdleAndBusyThreads) {
    for (int round = 0; round < 20; ++round) {
        Encoder e(rdstest::kDec15Noon + 30, true);
        RDS& rds = e.rds();
        rds.SetText(GroupRadioText, "TEXT/MORE", 0, 0);
        // Reading 0, 1 or 2 groups before the destructor runs varies how far the thread has got
        // when it is told to stop. The test passes if every round ends.
        rdstest::next_groups(rds, round % 3);
    }
    SUCCEED();
}

TEST(RdsText, LongestScrollFitsTheReservedLists) {
    Encoder e;
    RDS& rds = e.rds();
    std::string ps = "<" + std::string(9000, 'P');  // the script keeps 8192 characters
    rds.SetText(GroupPs, ps.c_str(), 0, 0);
    auto s = layout(rds, GroupPs);
    // The "<" counts towards the 8192 characters kept, which leaves 8191 to scroll: 8184 windows
    // of eight here, and 8128 windows of 64 for RadioText.
    EXPECT_EQ(s.size(), static_cast<size_t>(8191 - 8 + 1));
    std::string rt = "<" + std::string(9000, 'R');
    rds.SetText(GroupRadioText, rt.c_str(), 0, 0);
    auto r = layout(rds, GroupRadioText);
    EXPECT_EQ(r.size(), static_cast<size_t>(8191 - 64 + 1));
    EXPECT_LE(rds.lists[GroupRadioText]->count.load(), RdsSegmentList::kMaxSegments);
}
