// The weekly preset schedule with a fixed clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/instance/scheduler.h"
#include "support/test_support.h"

namespace {

// Runs the weekly preset schedule on a clock the test controls, so a chosen second of the week
// gives a repeatable answer. Time texts and preset names go into numbered slots, Parse turns them
// into a table of weekly starts, and the queries then pick a slot by comparing those starts with
// the clock. Slots must be filled before Parse, while the time may change between queries without
// parsing again. Weekly seconds count from Monday 00:00, so day 0 is Monday and day 6 is Sunday.
constexpr int32_t kDay = 86400;

// Reads through the pointer on each call, so assigning the fixture's now takes effect at the next
// query.
int32_t fixed_clock(void* context) { return *static_cast<int32_t*>(context); }

class SchedulerTest : public ::testing::Test {
protected:
    // Held by pointer so that a test can swap in a fresh scheduler; the swap drops the clock set
    // in SetUp, which must be installed again before a time query.
    std::unique_ptr<Scheduler> s{new Scheduler()};
    int32_t now = 0;

    void SetUp() override {
        s->clock = fixed_clock;
        s->clockContext = &now;
    }
    // Fills one slot but does not parse it. The text is cleared first so no tail of a longer one
    // remains, and a text of kTextSize characters is stored without a terminator; the name is
    // always terminated and cut if too long.
    void Set(int i, const char* text, const char* preset) {
        std::memset(s->timeTexts[i], 0, Scheduler::kTextSize);
        std::memcpy(s->timeTexts[i], text, strnlen(text, Scheduler::kTextSize));
        std::snprintf(s->presetNames[i], Scheduler::kNameSize, "%s", preset);
    }
    // Returns "-" when no preset is chosen. A result of "unchanged" would mean that CurrentPreset
    // reported success without writing the name.
    std::string Current() {
        char name[Scheduler::kNameSize] = "unchanged";
        return s->CurrentPreset(name, sizeof(name)) ? std::string(name) : std::string("-");
    }
    std::vector<int32_t> Starts() {
        std::vector<int32_t> v;
        for (int i = 0; i < s->entryCount; ++i) v.push_back(s->entries[i].weeklyStart);
        return v;
    }
};

struct ParseCase {
    const char* text;
    std::vector<int32_t> starts;  // sorted weekly starts
};

TEST_F(SchedulerTest, ParsesTimeTexts) {
    const int32_t t0630 = 23400, t0700 = 25200, t0800 = 28800;
    // A text without a day applies to all seven days, so "07" gives seven starts, whereas letters
    // that name no day, as in "at 8:00", give none. "Tue 8:00" is 86400 + 28800 = 115200.
    const ParseCase cases[] = {
        {"mo we fr 6:30", {t0630, 2 * kDay + t0630, 4 * kDay + t0630}},
        {"07", {t0700, kDay + t0700, 2 * kDay + t0700, 3 * kDay + t0700, 4 * kDay + t0700, 5 * kDay + t0700,
                6 * kDay + t0700}},
        {"Tue 8:00", {kDay + t0800}},
        {"tuesday 8:00", {kDay + t0800}},
        {"TH,SA,SU 8:00", {3 * kDay + t0800, 5 * kDay + t0800, 6 * kDay + t0800}},
        {"T 8:00", {}},
        {"at 8:00", {}},
        {"monday", {}},                     // no digit
        {"mo 23:59", {23 * 3600 + 59 * 60}},
        {"mo 8:3:0", {8 * 3600 + 30 * 60}},  // a second ':' changes nothing
        {"mo 24:00", {}},                   // hour out of range
        {"mo 7:60", {}},                    // minute out of range
        {"mo 99999999999999999999:00", {}},  // overlong digit run
        {"su 0:00", {6 * kDay}},
    };
    for (const auto& c : cases) {
        // A fresh scheduler keeps one case's slots out of the next. No clock is needed because
        // only the parsed table is read.
        s.reset(new Scheduler());
        Set(0, c.text, "p.kzs");
        s->Parse();
        EXPECT_EQ(Starts(), c.starts) << c.text;
        for (int i = 0; i < s->entryCount; ++i) {
            EXPECT_EQ(s->entries[i].valid, 1);
            EXPECT_EQ(s->entries[i].presetIndex, 0);
            EXPECT_EQ(s->entries[i].second, 0);
            // Integer division recovers the day: 115200 / 86400 is 1, Tuesday.
            EXPECT_EQ(s->entries[i].weekday, s->entries[i].weeklyStart / kDay);
        }
    }
}

TEST_F(SchedulerTest, FullTextWithoutTerminatorStopsAtItsEnd) {
    // 32 characters: 28 spaces then "mo 6", directly followed by the preset name in memory.
    char text[Scheduler::kTextSize];
    std::memset(text, ' ', sizeof(text));
    std::memcpy(text + 28, "mo 6", 4);
    std::memcpy(s->timeTexts[0], text, sizeof(text));
    // Five bytes include the terminator, so this slot ends normally, unlike slot 0.
    std::memcpy(s->timeTexts[1], "tu 9", 5);
    std::snprintf(s->presetNames[0], Scheduler::kNameSize, "a");
    s->Parse();
    // Only a minimum is required, since the second text may add an entry of its own; the checks
    // concern the first.
    ASSERT_GE(s->entryCount, 1);
    EXPECT_EQ(s->entries[0].weeklyStart, 6 * 3600);
    EXPECT_EQ(s->entries[0].presetIndex, 0);
}

TEST_F(SchedulerTest, EqualStartsPutTheLowerTextLast) {
    Set(2, "mo 6:00", "two");
    Set(5, "mo 6:00", "five");
    s->Parse();
    ASSERT_EQ(s->entryCount, 2);
    EXPECT_EQ(s->entries[0].presetIndex, 5);
    EXPECT_EQ(s->entries[1].presetIndex, 2);
}

// The chosen entry is the one with the greatest start strictly below now. If there is none this
// week, the last start of the week carries over: at second 30 the earliest start is 21600, so
// Sunday 22:00, at 597600, still applies.
TEST_F(SchedulerTest, ChoosesLatestStartBeforeNow) {
    Set(0, "mo 6:00", "morning");
    Set(1, "su 22:00", "sunday");
    Set(2, "we 12:00", "midweek");
    s->Parse();
    struct Case {
        int32_t now;
        const char* expected;
        int index;
    };
    const Case cases[] = {
        {30, "sunday", 1},                       // Monday 00:00:30: carried over from last week
        {6 * 3600, "sunday", 1},                 // a start exactly now is not chosen yet
        {6 * 3600 + 1, "morning", 0},
        {2 * kDay + 12 * 3600 + 5, "midweek", 2},
        {6 * kDay + 22 * 3600 + 1, "sunday", 1},
        {7 * kDay - 1, "sunday", 1},
    };
    for (const auto& c : cases) {
        now = c.now;
        EXPECT_EQ(Current(), c.expected) << c.now;
        EXPECT_EQ(s->CurrentIndex(), c.index) << c.now;
    }
}

// A start of 0 can never be below now at second 0, so Friday's 410400 carries over for that one
// second and Monday's entry takes over at second 1.
TEST_F(SchedulerTest, MondayMidnightEntryWinsDuringTheWeek) {
    Set(0, "mo 0:00", "week");
    Set(1, "fr 18:00", "weekend");
    s->Parse();
    now = 0;  // exactly Monday 00:00: the Friday entry still carries over
    EXPECT_EQ(Current(), "weekend");
    now = 1;
    EXPECT_EQ(Current(), "week");
    now = 3 * kDay;
    EXPECT_EQ(Current(), "week");
    now = 4 * kDay + 18 * 3600 + 1;
    EXPECT_EQ(Current(), "weekend");
}

// Slot 9 has no switch, which shows that the highest switched slot wins, not the highest filled
// one. By time alone "nine" would be current at all three moments, so "seven" can only come from
// the switch.
TEST_F(SchedulerTest, TestSwitchForcesTheHighestIndex) {
    Set(3, "mo 6:00", "three");
    Set(7, "tu 6:00", "seven");
    Set(9, "we 6:00", "nine");
    s->testSwitches[3] = 1;
    s->testSwitches[7] = 1;
    s->Parse();
    EXPECT_EQ(s->forcedIndex, 7);
    for (int32_t t : {0, 3 * kDay, 6 * kDay}) {
        now = t;
        EXPECT_EQ(Current(), "seven");
        EXPECT_EQ(s->CurrentIndex(), 7);
    }
}

// Checks the empty answer both before any Parse and after a Parse that yields no entries.
TEST_F(SchedulerTest, NothingScheduled) {
    EXPECT_EQ(Current(), "-");
    EXPECT_EQ(s->CurrentIndex(), -1);
    Set(0, "at 8:00", "never");
    s->Parse();
    EXPECT_EQ(s->entryCount, 0);
    EXPECT_EQ(Current(), "-");
}

TEST_F(SchedulerTest, PresetNamesStayInThePresetFolder) {
    // Two dots are refused anywhere in the name, even inside "my..preset", as are both kinds of
    // slash and an empty name.
    const struct {
        const char* name;
        bool ok;
    } names[] = {
        {"Rock.kzs", true},    {"my..preset", false}, {"../secret.kzs", false}, {"sub/x.kzs", false},
        {"/etc/passwd", false}, {"a\\b.kzs", false},   {"", false},              {"..", false},
    };
    for (const auto& n : names) {
        s.reset(new Scheduler());
        // The new scheduler lacks the fixture's clock, so it is installed again.
        s->clock = fixed_clock;
        s->clockContext = &now;
        Set(0, "07", n.name);
        s->Parse();
        // At 28800 the daily 07:00 start, 25200, has passed, so only the name can decide the
        // result.
        now = 8 * 3600;
        EXPECT_EQ(Current() != "-", n.ok) << n.name;
        EXPECT_EQ(s->CurrentIndex(), n.ok ? 0 : -1) << n.name;
    }
}

TEST_F(SchedulerTest, LongNameIsCutToTheBuffer) {
    Set(0, "07", "abcdefghij");
    s->Parse();
    now = 8 * 3600;
    // Room for four characters and the terminator; cutting the name still counts as success.
    char small[5];
    ASSERT_TRUE(s->CurrentPreset(small, sizeof(small)));
    EXPECT_STREQ(small, "abcd");
}

ORLAVEX_LABELS("threads");
TEST_F(SchedulerTest, ParseWhileTheSchedulerThreadAsks) {
    // The settings pass rewrites the table while the scheduler thread reads it.
    Set(0, "mo 6:00", "a");
    Set(1, "tu 6:00", "b");
    s->Parse();
    // Tuesday 07:00 is an hour past the start of "b". The value is a plain integer, so it is set
    // before the reader starts and left alone until the reader has joined.
    now = kDay + 7 * 3600;
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread reader([&] {
        char name[Scheduler::kNameSize];
        while (!stop.load()) {
            // A false answer is tolerated during a rewrite, but a returned name must be one of the
            // two whole names.
            if (s->CurrentPreset(name, sizeof(name))) {
                const std::string got(name);
                EXPECT_TRUE(got == "a" || got == "b") << got;
            }
            answers.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i) s->Parse();
    // The parses may finish before the reader has run much, so this waits for ten answers. It must
    // not be an ASSERT: returning early would destroy a joinable thread and terminate the program.
    EXPECT_TRUE(testsupport::wait_until([&] { return answers.load() >= 10; }));
    stop = true;
    reader.join();
    EXPECT_EQ(Current(), "b");
}

TEST(SchedulerClock, LocalWeekSecondsInRange) {
    // This reads the real clock, so only the half-open range can be checked.
    const int32_t t = Scheduler::LocalWeekSeconds(nullptr);
    EXPECT_GE(t, 0);
    EXPECT_LT(t, Scheduler::kWeekSeconds);
}

}  // namespace
