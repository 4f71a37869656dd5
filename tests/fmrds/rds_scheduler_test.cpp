// The group scheduler: rotation ratios, bursts, the group sequence, free groups, the fallback
// group and the TA time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fmrds/rds.h"
#include "fmrds/rds_text.h"
#include "rds_test_util.h"
#include "support/test_labels.h"

using rdstest::Encoder;
using rdstest::Group;

namespace {

std::string names(const std::vector<Group>& gs) {
    std::string s;
    for (const auto& g : gs) s += g.name() + " ";
    return s;
}

struct Listener : RdsTaListener {
    std::vector<int> calls;
    void OnTaChanged(int ta, const void*) override { calls.push_back(ta); }
};

}  // namespace

TEST(RdsScheduler, OnlyPsWhenEverythingElseIsOff) {
    Encoder e(rdstest::kDec15Noon);  // second 0: clock time would be due
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    auto gs = rdstest::next_groups(rds, 60);
    for (const auto& g : gs) {
        EXPECT_TRUE(g.valid);
        EXPECT_EQ(g.code(), 0) << names(gs);
    }
}

TEST(RdsScheduler, PsToRadioTextRatioFollowsCompletedTransmissions) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetText(GroupPs, "ORLAVEX", 0, 0);
    rds.SetText(GroupRadioText, "SOME RADIO TEXT", 0, 0);
    auto gs = rdstest::next_groups(rds, 80);
    std::string n = names(gs);
    // right after the PS change: 7 PS and 1 RadioText per 8
    EXPECT_EQ(n.substr(0, 8 * 3), "0A 0A 0A 0A 0A 0A 0A 2A ") << n;
    // later 1 to 1
    for (int i = 61; i < 80; ++i) EXPECT_NE(gs[i].code(), gs[i - 1].code()) << n;
    int ps = 0, rt = 0;
    for (int i = 60; i < 80; ++i) (gs[i].code() == 0 ? ps : rt)++;
    EXPECT_EQ(ps, 10);
    EXPECT_EQ(rt, 10);
    // in between, 3 to 1 once the third transmission is complete
    EXPECT_NE(n.find("2A 0A 0A 0A 2A 0A 0A 0A 2A"), std::string::npos) << n;
}

TEST(RdsScheduler, TaChangeSendsFourFastTuningGroupsFirst) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    rds.SetDiStereo(1);
    rds.SetDiCompressed(0);
    rds.SetDiArtificialHead(0);
    rds.SetDiDynamicPty(0);
    rdstest::next_groups(rds, 3);
    rds.SetTa(1, nullptr);
    EXPECT_EQ(rds.taCountdown.load(), 142500);
    auto gs = rdstest::next_groups(rds, 6);
    const int segments[4][2] = {{0, 1}, {2, 3}, {0, 1}, {2, 3}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(gs[i].code(), 31) << names(gs);
        EXPECT_TRUE(gs[i].cPrime);
        EXPECT_EQ(gs[i].b & 3, segments[i][0]);
        EXPECT_EQ(gs[i].d & 3, segments[i][1]);
        EXPECT_EQ(gs[i].d >> 11, 31);  // block 4 has the 15B layout
        EXPECT_EQ((gs[i].b >> 4) & 1, 1);  // TA
        // stereo flag in segment 3 only
        EXPECT_EQ((gs[i].d >> 2) & 1, segments[i][1] == 3 ? 1 : 0);
    }
    EXPECT_EQ(gs[4].code(), 0);
    EXPECT_EQ((gs[4].b >> 4) & 1, 1);
    // the same TA again: no burst, but the countdown starts over
    rdstest::next_groups(rds, 10);
    rds.SetTa(1, nullptr);
    EXPECT_EQ(rds.taCountdown.load(), 142500);
    for (const auto& g : rdstest::next_groups(rds, 10)) EXPECT_NE(g.code(), 31);
}

TEST(RdsScheduler, TaTimeoutClearsTaNotifiesAndBursts) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    Listener listener;
    rds.SetTaListener(&listener);
    rds.SetTaTimeout(0.5f);  // 594 bits
    rds.SetTa(1, &listener);  // the caller is not told about its own change
    EXPECT_TRUE(listener.calls.empty());
    auto gs = rdstest::next_groups(rds, 20);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0], 0);
    int bursts = 0;
    for (const auto& g : gs) bursts += g.code() == 31;
    EXPECT_EQ(bursts, 8);  // four at the change, four at the time-out
    for (int c = 0; c < kRdsClassCount; ++c) EXPECT_EQ(rds.sources[c]->ta.load(), 0);
    EXPECT_EQ((gs.back().b >> 4) & 1, 0);
    rds.SetTa(1, nullptr);
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[1], 1);
    rds.SetTaListener(nullptr);
}

TEST(RdsScheduler, GroupSequenceSkipsGroupsThatAreNeverTaken) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetText(GroupRadioText, "TEXT", 0, 0);
    const int seq[] = {0, 4, 0, 8};  // 0A 2A 0A 4A
    rds.SetGroupSequence(seq, 4);
    rds.SetGroupSequenceOn(1);
    auto gs = rdstest::next_groups(rds, 12);
    EXPECT_EQ(names(gs), "0A 2A 0A 0A 2A 0A 0A 2A 0A 0A 2A 0A ");
}

TEST(RdsScheduler, SubstitutionAndFreeGroupsInTheSequence) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    const int seq[] = {6, 0};  // 3A, 0A
    const int subst[] = {20, 0};  // PTYN (off), then 0A
    rds.SetGroupSequence(seq, 2);
    rds.SetGroupSubstitution(6, subst, 2);
    rds.SetGroupSequenceOn(1);
    auto gs = rdstest::next_groups(rds, 4);
    EXPECT_EQ(names(gs), "0A 0A 0A 0A ");
    rds.QueueFreeGroup(3, 0, 0, 0x10, 0xABCD, 0x4BD7);
    gs = rdstest::next_groups(rds, 4);
    EXPECT_EQ(names(gs), "3A 0A 0A 0A ");
    EXPECT_EQ(gs[0].c, 0xABCD);
}

TEST(RdsScheduler, FreeGroupRepeatListUntilCleared) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    rds.QueueFreeGroup(5, 0, 2, 1, 0x1111, 0x2222);  // send once and keep repeating
    auto gs = rdstest::next_groups(rds, 30);
    int fiveA = 0;
    for (const auto& g : gs)
        if (g.code() == 10) {
            ++fiveA;
            EXPECT_EQ(g.c, 0x1111);
        }
    EXPECT_EQ(fiveA, 10) << names(gs);  // every third decision
    rds.QueueFreeGroup(5, 0, 3, 0, 0, 0);  // clear the repeat list
    rdstest::next_groups(rds, 3);
    for (const auto& g : rdstest::next_groups(rds, 30)) EXPECT_NE(g.code(), 10);
}

TEST(RdsScheduler, ProgrammeItemFastRepeatThenSlow) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    rds.SetPin(0x1234);
    auto gs = rdstest::next_groups(rds, 60);
    std::vector<int> at;
    for (int i = 0; i < 60; ++i)
        if (gs[i].code() == 2) at.push_back(i);
    ASSERT_GE(at.size(), 6u) << names(gs);
    EXPECT_EQ(at[1] - at[0], 4);
    EXPECT_EQ(at[2] - at[1], 4);
    EXPECT_EQ(at[3] - at[2], 4);
    EXPECT_EQ(at[4] - at[3], 9);
    EXPECT_EQ(at[5] - at[4], 9);
}

TEST(RdsScheduler, NoGroupToBuildSendsAValid0A) {
    Encoder e;
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetRadioTextOn(0);
    rds.SetText(GroupPs, "/", 0, 0);  // items without text: the PS list stays empty
    auto gs = rdstest::next_groups(rds, 12);
    for (const auto& g : gs) {
        EXPECT_TRUE(g.valid);
        EXPECT_EQ(g.code(), 0);
        EXPECT_EQ(g.d, 0x2020);
    }
    EXPECT_EQ(gs[0].b & 3, 0);
    EXPECT_EQ(gs[1].b & 3, 1);
}

TEST(RdsScheduler, ClockTimeOncePerMinuteAtSecondZero) {
    Encoder e(rdstest::kDec15Noon - 2);
    RDS& rds = e.rds();
    rds.SetRadioTextOn(0);
    int ct = 0;
    // walk the fake clock through two minutes, a group at a time
    for (int i = 0; i < 1300; ++i) {  // 11:59:58 to 12:01:51
        e.clock.now = rdstest::kDec15Noon - 2 + static_cast<int64_t>(i * kRdsGroupSeconds);
        Group g = rdstest::next_group(rds);
        if (g.code() == 8) ++ct;
    }
    EXPECT_EQ(ct, 2);
}

namespace {

// The RadioText of the 2A groups of gs, in the order they came: for each group its A/B flag,
// its segment address and its four characters.
struct RtGroup {
    int ab, address;
    std::string chars;
};
RtGroup rt_group(const Group& g) {
    std::string c;
    for (int w : {g.c, g.d}) {
        c += char(w >> 8);
        c += char(w & 255);
    }
    return {(g.b >> 4) & 1, g.b & 15, c};
}

}  // namespace

// A new RadioText as the remote control sets it (restart, mode 0), with the decode threads the
// program runs: its first group goes out at the first RadioText group after the segment in
// progress, with the A/B flag toggled; the old text is not sent once more in full before it.
ORLAVEX_LABELS("threads");
TEST(RdsScheduler, NewRadioTextAfterTheSegmentInProgress) {
    Encoder e(rdstest::kDec15Noon + 30, true);
    RDS& rds = e.rds();
    rds.SetClockTimeOn(0);
    rds.SetText(GroupPs, "ORLAVEX", 0, 0);
    const std::string oldText = "OLD RADIO TEXT", newText = "NEW RADIO TEXT";
    rds.SetText(GroupRadioText, oldText.c_str(), 1, 0);
    // Groups come every 87.6 ms on air, far longer than an item's expansion: each waits for
    // the decode threads to be idle, as on air.
    auto next = [&] {
        for (int w = 0; w < 2000; ++w) {
            bool busy = false;
            for (int c = 0; c < kRdsClassCount; ++c) busy |= rds.texts[c] && rds_text_busy(rds.texts[c]);
            if (!busy) break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return rdstest::next_group(rds);
    };
    // Into the steady rotation (one PS group to one RadioText group), the old text on air.
    int oldAb = -1;
    for (int i = 0; i < 200; ++i) {
        const Group g = next();
        if (g.code() == 4 && rt_group(g).chars == oldText.substr(0, 4) && rt_group(g).address == 0)
            oldAb = rt_group(g).ab;
    }
    ASSERT_GE(oldAb, 0) << "the old text went on air";
    // Stop in the middle of a segment: after the RadioText group of address 5.
    for (int i = 0; i < 200; ++i) {
        const Group g = next();
        if (g.code() == 4 && rt_group(g).address == 5) break;
    }
    rds.SetText(GroupRadioText, newText.c_str(), 1, 0);
    int oldGroups = 0;
    bool found = false;
    for (int i = 0; i < 200 && !found; ++i) {
        const Group g = next();
        if (g.code() != 4) continue;
        const RtGroup r = rt_group(g);
        if (r.ab == oldAb) {
            ++oldGroups;
            continue;
        }
        // The new text from its first segment address, A/B toggled.
        EXPECT_EQ(r.address, 0);
        EXPECT_EQ(r.chars, newText.substr(0, 4));
        found = true;
    }
    EXPECT_TRUE(found);
    // The rest of the segment in progress (addresses 6 to 15), and nothing of the old text after it.
    EXPECT_EQ(oldGroups, 10);
}
