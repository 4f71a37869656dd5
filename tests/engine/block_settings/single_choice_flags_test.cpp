// The Hear election: at most one choice, the newest wins, groups heard at their current place.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/block_settings/single_choice_flags.h"

namespace {

// Drives the election that decides which single block is heard. Each case writes flags, the last
// choice, the position heard before and the group placements into a fresh object, calls
// update_single_choice_flags once and reads the outcome back from the same object. A group flag
// stays set beside the flag of its variant, and the variant is worked out from the group's
// placement. The number 99 stands for no position in both the last choice and the heard position.
void set_flags(SingleChoiceFlags& s, std::initializer_list<int> on) {
    for (uint8_t& f : s.flags) f = 0;
    for (int p : on) s.flags[p] = 1;
}

// Lists the set flags in rising order, separated by commas, so one string comparison also catches
// a flag left on by mistake.
std::string active(const SingleChoiceFlags& s) {
    std::string out;
    for (int p = 0; p < SingleChoiceFlags::kPositions; ++p)
        if (s.flags[p]) out += (out.empty() ? "" : ",") + std::to_string(p);
    return out;
}

struct ElectionCase {
    const char* name;
    std::initializer_list<int> flags;
    int32_t lastChoice;
    int32_t hearBefore;
    // Rows that give {} get zeros here, so their groups sit at place 0.
    int32_t placement[SingleChoiceFlags::kPlacements];
    const char* activeAfter;
    int32_t hear;
    int32_t lastAfter;
    // In each row this is true exactly when hear differs from hearBefore. Bass boost at place 0
    // shows it: the last choice moves from 99 to 46, but 99 stays heard and the result is false.
    bool result;
};

// With flags 3, 17 and 26 on and 26 as the last choice, 26 drops out and the higher of the other
// two, 17, wins.
const ElectionCase kElections[] = {
    {"nothing on, nothing before", {}, 99, 99, {}, "", 99, 99, false},
    {"nothing on, was heard", {}, 17, 17, {}, "", 99, 99, true},
    {"one plain flag", {26}, 99, 99, {}, "26", 26, 26, true},
    {"one plain flag again", {26}, 26, 26, {}, "26", 26, 26, false},
    {"the newly switched one wins", {17, 26}, 17, 17, {}, "26", 26, 26, true},
    {"the earlier one wins when the later was the choice", {17, 26}, 26, 26, {}, "17", 17, 17, true},
    {"several new: the highest wins", {3, 17, 26}, 99, 99, {}, "26", 26, 26, true},
    {"the previous choice stays out of the race", {3, 17, 26}, 26, 26, {}, "17", 17, 17, true},
    {"a variant set from outside is recomputed", {31}, 99, 99, {}, "", 99, 99, false},
    {"bass boost at place 0 has no variant", {46}, 99, 99, {}, "46", 99, 46, false},
    {"bass boost at place 0 with another flag", {46, 59}, 46, 99, {}, "59", 59, 59, true},
    {"a group and a plain flag: the group, newly on, wins", {17, 35}, 17, 17, {0, 0, 0, 0, 0, 2}, "35,53", 53, 35, true},
    {"Vidodevez Eded at place 3", {15}, 99, 99, {0, 0, 0, 0, 3, 0}, "15,37", 37, 15, true},
    {"Vidodevez Eded moved to place 0", {15}, 15, 37, {0, 0, 0, 0, 0, 0}, "15,16", 16, 15, true},
};

TEST(SingleChoiceFlags, ElectionKeepsOneChoiceAndHearsGroupsWhereTheyAre) {
    for (const ElectionCase& c : kElections) {
        SCOPED_TRACE(c.name);
        SingleChoiceFlags s;
        set_flags(s, c.flags);
        s.last_choice = c.lastChoice;
        // The heard position is atomic, so it is written with store and read back through
        // HearPosition.
        s.hear_position.store(c.hearBefore);
        for (int i = 0; i < SingleChoiceFlags::kPlacements; ++i) s.placement[i] = c.placement[i];
        EXPECT_EQ(update_single_choice_flags(s), c.result);
        EXPECT_EQ(active(s), c.activeAfter);
        EXPECT_EQ(s.HearPosition(), c.hear);
        EXPECT_EQ(s.last_choice, c.lastAfter);
        // The same flags once more change nothing.
        EXPECT_FALSE(update_single_choice_flags(s));
        EXPECT_EQ(s.HearPosition(), c.hear);
    }
}

TEST(SingleChoiceFlags, EveryGroupWithEveryModeValueIsHeardAtItsVariant) {
    for (const SingleChoiceGroup& g : kSingleChoiceGroups) {
        // The modes -1 and 6 lie just outside the six variant slots and must lead to no variant.
        for (int mode = -1; mode <= 6; ++mode) {
            SCOPED_TRACE("group " + std::to_string(g.group) + " mode " + std::to_string(mode));
            SingleChoiceFlags s;
            s.flags[g.group] = 1;
            s.placement[g.placement] = mode;
            // A negative table entry means the group has no variant at that place, so both cases
            // end as -1.
            const int variant = mode >= 0 && mode < 6 ? g.variants[mode] : -1;
            update_single_choice_flags(s);
            EXPECT_EQ(s.HearPosition(), variant >= 0 ? variant : 99);
            for (int v : g.variants)
                if (v >= 0) {
                    EXPECT_EQ(s.flags[v], v == variant ? 1 : 0) << v;
                }
            EXPECT_EQ(s.flags[g.group], 1);
            // The group switched off takes its variant with it.
            s.flags[g.group] = 0;
            // Switching the group off reports a change only if a variant was heard before.
            EXPECT_EQ(update_single_choice_flags(s), variant >= 0);
            EXPECT_EQ(s.HearPosition(), 99);
            for (int v : g.variants)
                if (v >= 0) {
                    EXPECT_EQ(s.flags[v], 0) << v;
                }
        }
    }
}

TEST(SingleChoiceFlags, PositionsAndNames) {
    int variants = 0, groups = 0;
    for (int p = 0; p < SingleChoiceFlags::kPositions; ++p) {
        variants += is_single_choice_variant(p);
        groups += is_single_choice_group(p);
    }
    EXPECT_EQ(variants, 21);
    EXPECT_EQ(groups, 7);
    EXPECT_STREQ(single_choice_block_name(17), "Phase Rotation");
    EXPECT_STREQ(single_choice_block_name(53), "Highs Exciter");
    EXPECT_STREQ(single_choice_block_name(63), "Advanced Clipper");
    // Numbers without a block, inside the range as well as outside it, must give this text.
    for (int p : {40, 48, 60, -1, 64}) EXPECT_STREQ(single_choice_block_name(p), "(unknown)") << p;
}

}  // namespace
