// Fields the blocks read in place, field by field, while pass 4 runs: a pass stores only the
// values that change, and a pass and a block that do not overlap are ordered by the engine's
// settings hand-over. The two-thread cases carry their weight under the thread checker: a store
// of an unchanged value, or a pass or block left out of the hand-over, is a reported race on the
// plain reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "platform/published_record.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/plain_sections.h"
#include "support/test_engine.h"
#include "support/test_labels.h"

namespace {

// A block's switch and level, as a block reads them: plain fields, no sequence count.
struct InPlace {
    uint8_t on = 0;
    float level = 0.0f;
};
InPlace record;
void* on_field(Common&) { return &record.on; }
void* level_field(Common&) { return &record.level; }

const SectionRow kInPlaceRows[] = {
    {.cls = RowClass::Bool, .id = PARAM_PostAmp, .key = "On", .name = "On", .labels = {"On"}, .engine = on_field},
    {.cls = RowClass::Float, .id = PARAM_NoiseLevel, .key = "Level", .name = "Level", .labels = {"Level|%.1f"},
     .payload = {.minimum = -100, .maximum = 100000, .resolution = 1}, .engine = level_field},
    {.cls = RowClass::Marker, .id = -1, .labels = {"---IN PLACE---"}},
};
const SectionTable kInPlaceTable{"in place", kInPlaceRows, static_cast<int>(std::size(kInPlaceRows))};

struct InPlaceTree {
    InPlaceTree() {
        record = InPlace{};
        engine = testsupport::make_test_engine();
        set.AttachEngine(engine.get());
        build_parameter_tree(set, testsupport::only_io_section(build_section_table<kInPlaceTable>));
    }
    // Pass 4 with the switch and the level as given.
    void Write(bool on, float level) {
        on_item()->SetValue(on);
        level_item()->SetValue(level);
        set.StoreToEngine();
    }
    PBool* on_item() { return dynamic_cast<PBool*>(set.GetParam(PARAM_PostAmp)); }
    PFloat* level_item() { return dynamic_cast<PFloat*>(set.GetParam(PARAM_NoiseLevel)); }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

// A value whose bits differ is stored even where it compares equal (-0 and +0); an equal one
// leaves the field as it is.
TEST(InPlaceRows, APassStoresAValueWhoseBitsDiffer) {
    InPlaceTree t;
    ASSERT_TRUE(t.on_item() && t.level_item());
    t.Write(true, 2.0f);
    EXPECT_EQ(record.on, 1);
    EXPECT_EQ(record.level, 2.0f);
    record.level = -0.0f;  // the engine left a negative zero; the item holds +0
    t.Write(true, 0.0f);
    EXPECT_FALSE(std::signbit(record.level)) << "+0 replaces -0";
    t.Write(false, 0.0f);
    EXPECT_EQ(record.on, 0);
    EXPECT_FALSE(std::signbit(record.level));
}

// Passes that change nothing while a block reads the fields plainly store nothing: no store,
// no race, and the block sees the values of the pass before.
ORLAVEX_LABELS("threads");
TEST(InPlaceRows, PassesWithoutAChangeLeaveTheFieldsToTheBlocks) {
    InPlaceTree t;
    t.Write(true, 7.0f);
    std::atomic<bool> reading{false}, done{false};
    int wrong = 0;
    // The reader starts after the first pass (thread start orders it) and never synchronises again.
    std::thread block([&] {
        reading.store(true, std::memory_order_relaxed);
        while (!done.load(std::memory_order_relaxed))
            if (record.on != 1 || record.level != 7.0f) ++wrong;
    });
    while (!reading.load(std::memory_order_relaxed)) std::this_thread::yield();
    for (int i = 0; i < 50; ++i) t.set.StoreToEngine();
    done.store(true, std::memory_order_relaxed);
    block.join();
    EXPECT_EQ(wrong, 0);
}

// A pass and a block take turns through relaxed flags only (no order of their own): the block
// opened after a pass closed reads its values, and the next pass's stores come after the reads
// of the block closed before it. Without the hand-over both directions would be races.
ORLAVEX_LABELS("threads");
TEST(InPlaceRows, PassesAndBlocksThatTakeTurnsAreOrderedByTheHandOver) {
    InPlaceTree t;
    Common& engine = *t.engine;
    constexpr int kTurns = 200;
    std::atomic<int> passed{0}, read{0};
    int wrong = 0;
    std::thread block([&] {
        for (int turn = 1; turn <= kTurns; ++turn) {
            while (passed.load(std::memory_order_relaxed) < turn) std::this_thread::yield();
            {
                const SettingsReads reads(&engine.settingsHandOver);
                if (record.on != (turn & 1) || record.level != static_cast<float>(turn)) ++wrong;
            }
            read.store(turn, std::memory_order_relaxed);
        }
    });
    for (int turn = 1; turn <= kTurns; ++turn) {
        t.Write((turn & 1) != 0, static_cast<float>(turn));
        passed.store(turn, std::memory_order_relaxed);
        while (read.load(std::memory_order_relaxed) < turn) std::this_thread::yield();
    }
    block.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
