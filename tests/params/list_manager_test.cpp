// The list manager: marking, compacting, inserting and removing entries through the
// registry's entry operations, and the web commands that drive it.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "numbers_test_support.h"
#include "support/test_labels.h"

using namespace numtest;

namespace {

// The tests run a list manager over eight entries, each made of a number and an on/off switch, and
// check that count, marks and values stay in step. The manager works on the entries through three
// callbacks into the parameter set, which clear, move and mark them. Edits come from direct calls
// or from web messages, where command 1 removes and command 2 inserts. Before compacting, the
// entries in use may have gaps between them; afterwards they form one run from entry 0, as long as
// the count.
constexpr int kCapacity = 8;
constexpr int32_t kManagerId = 3000;
constexpr int32_t kNameBase = 3100;   // one setting per entry: its value tells the entries apart
constexpr int32_t kOnOffBase = 3200;  // the entry's on/off switch

class ListManagerTest : public testing::Test {
protected:
    ListManagerTest() {
        ParSet* set = model.GetParSet();
        for (int i = 0; i < kCapacity; ++i) {
            entries[i] = make_int(model, kNameBase + i, 0, 1000, 0);
            switches[i] = declare<PBool>(model, pool(model), kOnOffBase + i, false, 0, key_of(), names_of("EON"),
                                         names_of("On"), labels("On|%s"), false);
        }
        // The set is told both base ids before the manager is made; entry i then consists of the
        // parameters with ids 3100 + i and 3200 + i.
        set->eonEntries.baseIds = {kNameBase};
        set->eonEntries.onOffBaseId = kOnOffBase;
        // Two fixed entries, no minimum and a starting count of 2, which the tests below build on.
        manager = Make(2, 0);
    }

    // The callbacks capture the set pointer by value, so they stay usable after this function
    // returns. Calling it again declares a second manager under the same id over the same entries.
    PListManager* Make(int fixed, int32_t minimum, int32_t value = 2) {
        ParSet* set = model.GetParSet();
        return declare<PListManager>(
            model, pool(model), kManagerId, fixed, minimum, kCapacity, 1, value, key_of(), names_of("EON"),
            names_of("Networks"), "Networks|%d", [set](int i) { set->ClearEonEntry(i); },
            [set](int from, int to) { set->MoveEonEntry(from, to); },
            [set](int i, bool used) { set->SetEonEntryUsed(i, used); });
    }

    // Entry i gets the value 100 + i.
    void Fill() {
        // Distinct values show where an entry went: 105 found at index 2 means entry 5 was moved
        // there.
        for (int i = 0; i < kCapacity; ++i) entries[i]->SetValue(100 + i);
    }
    std::vector<int64_t> Values() {
        std::vector<int64_t> v;
        for (PInt* e : entries) v.push_back(e->value.load());
        return v;
    }
    std::string Used() {
        std::string s;
        // Index 0 is the leftmost character, so "11000100" means that entries 0, 1 and 5 are in
        // use.
        for (int i = 0; i < kCapacity; ++i) s.push_back(entries[i]->active.load() ? '1' : '0');
        return s;
    }

    Model model;
    PInt* entries[kCapacity];
    PBool* switches[kCapacity];
    PListManager* manager;
};

TEST_F(ListManagerTest, EnsureMarksAnEntryAndCompactMovesItDown) {
    Fill();
    manager->EnsureItem(5);
    EXPECT_TRUE(manager->IsItemMarked(5));
    // The count is the number of entries in use, not the highest index: 0, 1 and 5 make 3, and the
    // entries between them stay unused.
    EXPECT_EQ(manager->value.load(), 3);
    EXPECT_EQ(Used(), "11000100");
    EXPECT_TRUE(switches[5]->value.load());
    manager->EnsureItem(5);  // already marked
    EXPECT_EQ(manager->UsedCount(), 3);

    manager->Compact();
    EXPECT_TRUE(manager->IsCompacted());
    EXPECT_EQ(manager->value.load(), 3);
    // Entry 5 closes the gap at index 2. All places from the count on are cleared, including the
    // values Fill gave to entries that were not in use.
    EXPECT_EQ(Values(), (std::vector<int64_t>{100, 101, 105, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Used(), "11100000");
    // The vacated place loses its switch as well as its value.
    EXPECT_FALSE(switches[5]->value.load());

    // Compacted, an entry beyond the count makes the count cover it.
    manager->EnsureItem(4);
    // Now the entries in use have to be one run from 0, so using index 4 means a count of 5 and
    // takes entry 3 in with it.
    EXPECT_EQ(manager->value.load(), 5);
    EXPECT_EQ(Used(), "11111000");
}

TEST_F(ListManagerTest, CountBelowTheMinimumKeepsTheMinimumInUse) {
    PListManager* limited = Make(0, 3, 4);
    EXPECT_TRUE(limited->ApplyCount(1));
    // The count keeps the requested 1 while the minimum of 3 decides how many entries remain
    // active.
    EXPECT_EQ(limited->value.load(), 1);
    EXPECT_EQ(Used(), "11100000");
    // The result tells whether the count changed, so asking for 1 again gives false.
    EXPECT_FALSE(limited->ApplyCount(1));
}

TEST_F(ListManagerTest, InsertAtZeroMovesEveryEntryUpAndLeavesADefaultEntry) {
    Fill();
    manager->EnsureItem(2);  // count 3: entries 0, 1, 2
    WebClient client{3, nullptr};
    WebUpdateState state;
    // After the id come the command, the low and the high 16 bits of the index. The 3 passed below
    // counts these words without the id.
    const auto insert = request(kManagerId, {2, 0, 0});
    EXPECT_TRUE(manager->HandleWebInput(client, insert.data(), 3, state));
    EXPECT_EQ(manager->value.load(), 4);
    // Entries 0 to 2 move up by one and place 0 goes back to its default of 0. The unused places 4
    // to 7, filled with 104 to 107, read 0 as well. The two fixed entries do not prevent an insert
    // in front of them.
    EXPECT_EQ(Values(), (std::vector<int64_t>{0, 100, 101, 102, 0, 0, 0, 0}));
    EXPECT_EQ(Used(), "11110000");
    EXPECT_TRUE(model.IsSettingsChanged());
}

TEST_F(ListManagerTest, RemoveTakesTheEntryOutAndClearsTheLastOne) {
    Fill();
    manager->ApplyCount(5);
    WebClient client{0, nullptr};
    WebUpdateState state;
    // Entry 3 of five is taken out: 104 moves down into its place and the old last place, index 4,
    // is cleared.
    const auto remove = request(kManagerId, {1, 3, 0});
    EXPECT_TRUE(manager->HandleWebInput(client, remove.data(), 3, state));
    EXPECT_EQ(manager->value.load(), 4);
    EXPECT_EQ(Values(), (std::vector<int64_t>{100, 101, 102, 104, 0, 0, 0, 0}));
    EXPECT_EQ(Used(), "11110000");
    // Fixed entries cannot be removed.
    const auto fixed = request(kManagerId, {1, 1, 0});
    // Index 1 lies below the fixed count of 2, so the message leaves count and values alone.
    manager->HandleWebInput(client, fixed.data(), 3, state);
    EXPECT_EQ(manager->value.load(), 4);
    EXPECT_EQ(entries[1]->value.load(), 101);
}

TEST_F(ListManagerTest, IndexWordsAddressTheEntry) {
    Fill();
    manager->ApplyCount(7);
    WebClient client{0, nullptr};
    WebUpdateState state;
    const auto remove = request(kManagerId, {1, 5, 0});
    manager->HandleWebInput(client, remove.data(), 3, state);
    // With seven entries in use, removing index 5 drops 105 and moves only 106; the entries before
    // it keep their places.
    EXPECT_EQ(Values(), (std::vector<int64_t>{100, 101, 102, 103, 104, 106, 0, 0}));
}

TEST_F(ListManagerTest, OutOfRangeAndShortWebMessagesChangeNothing) {
    Fill();
    manager->ApplyCount(3);
    // Compacting first clears the unused places, so the comparison is made against a list that is
    // already in its final form.
    manager->Compact();
    const std::vector<int64_t> before = Values();
    WebClient client{0, nullptr};
    WebUpdateState state;
    struct Case {
        std::vector<int32_t> words;
        // The length is given apart from the words because it is what tells the manager how far it
        // may read.
        int inputCount;
    };
    // The index is low word plus high word times 65536, so {0, 1} is 65536 and two words of 0xFFFF
    // give -1. Looking at the low word alone would turn the 65536 case into a valid insert at 0.
    const Case cases[] = {
        {request(kManagerId, {2, 4, 0}), 3},        // insert past the count
        {request(kManagerId, {2, 0, 1}), 3},        // index 65536
        {request(kManagerId, {2, 0xFFFF, 0xFFFF}), 3},  // index -1
        {request(kManagerId, {2, 0, 0x7FFF}), 3},   // a large positive index
        {request(kManagerId, {1, 3, 0}), 3},        // remove at the count
        {request(kManagerId, {1, -1, -1}), 3},      // remove at a negative index
        {request(kManagerId, {2, 0}), 2},           // the high index word is missing
        {request(kManagerId, {2}), 1},
        {request(kManagerId, {9, 0, 0}), 3},        // unknown command
    };
    for (const Case& c : cases) {
        manager->HandleWebInput(client, c.words.data(), c.inputCount, state);
        EXPECT_EQ(manager->value.load(), 3);
        EXPECT_EQ(Values(), before);
    }
    // Position 6 is the message without its high index word. Keep this number in step when the
    // table changes.
    EXPECT_FALSE(manager->HandleWebInput(client, cases[6].words.data(), 2, state));
}

TEST_F(ListManagerTest, InsertAtCapacityAndOutsideTheScopeChangeNothing) {
    Fill();
    manager->ApplyCount(kCapacity);
    WebClient client{0, nullptr};
    WebUpdateState state;
    const auto insert = request(kManagerId, {2, 0, 0});
    // All eight places are in use, so moving up would push the last entry out; the insert is
    // refused instead.
    manager->HandleWebInput(client, insert.data(), 3, state);
    EXPECT_EQ(manager->value.load(), kCapacity);
    EXPECT_EQ(entries[0]->value.load(), 100);

    manager->ApplyCount(3);
    // With a count of 3 there is room again, so only the excluded scope can stop the same message.
    manager->scopeIncluded[5] = false;
    WebClient outsider{5, nullptr};
    manager->HandleWebInput(outsider, insert.data(), 3, state);
    EXPECT_EQ(manager->value.load(), 3);
}

TEST_F(ListManagerTest, ResetMakesTheListUncompactedAgain) {
    manager->ApplyCount(4);
    manager->Compact();
    manager->ResetValue(kValueFactory, false);
    // A reset takes back the compacted state along with the count, which returns to the declared
    // 2.
    EXPECT_FALSE(manager->IsCompacted());
    EXPECT_EQ(manager->value.load(), 2);
}

TEST_F(ListManagerTest, WebRecords) {
    uint16_t words[8];
    int n = 0;
    manager->WriteWebSetup(words, n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[2], kCapacity);
    manager->ApplyCount(5);
    WebClient client{0, nullptr};
    WebUpdateState state;
    // The position is passed by reference and moves on with each record, so it goes back to 0
    // before the next one.
    n = 0;
    manager->WriteWebUpdate(client, state, words, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(words[0], 5);
    n = 0;
    manager->WriteWebUpdate(client, state, words, n);  // the change was taken
    EXPECT_EQ(n, 0);
}

ORLAVEX_LABELS("threads");
TEST_F(ListManagerTest, ConcurrentEditsKeepTheListConsistent) {
    Fill();
    manager->ApplyCount(4);
    // The latch holds both threads until they exist, so that their edits really overlap.
    std::latch go(1);
    auto editor = [&](int scope, int command) {
        WebClient client{scope, nullptr};
        WebUpdateState state;
        go.wait();
        for (int i = 0; i < 200; ++i) {
            // Indices run from 0 to 4, so some messages are refused by design: the remover's 0 and
            // 1 hit fixed entries, and others may lie past the current count.
            const auto r = request(kManagerId, {command, i % 5, 0});
            manager->HandleWebInput(client, r.data(), 3, state);
        }
    };
    std::thread inserter(editor, 3, 2);
    std::thread remover(editor, 5, 1);
    go.count_down();
    inserter.join();
    remover.join();
    const int64_t count = manager->value.load();
    // The fixed entries keep the count from dropping below 2, whatever the order of the edits.
    EXPECT_GE(count, 2);
    EXPECT_LE(count, kCapacity);
    // The flags must be one unbroken run matching the count, for example "11111100" for 6. The
    // values are not compared because they depend on how the threads interleave.
    EXPECT_EQ(Used(), std::string(static_cast<size_t>(count), '1') + std::string(kCapacity - count, '0'));
}

}  // namespace
