// The RDS dynamic-text slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/multiplex/rds_dynamic_text.h"
#include "fmrds/rds.h"
#include "support/test_support.h"

namespace {

// Covers the slot types that own no private table; 4 and 5 have a test of their own below. No
// segment list is given, and the slot must still report itself usable.
TEST(RdsDynamicText, StartValues) {
    int32_t state = 0;
    char buffer[16] = {};
    for (int32_t type : {0, 1, 2, 3, 6, 7}) {
        std::unique_ptr<RdsDynamicText> t(new RdsDynamicText(type, nullptr, &state, buffer));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t.get()) % 64, 0u);
        EXPECT_EQ(t->type, type);
        EXPECT_EQ(t->sharedState, &state);
        EXPECT_EQ(t->sharedBuffer, buffer);
        // -1 stands for no segment chosen; in that state CurrentText returns null.
        EXPECT_EQ(t->currentSegment.load(), -1);
        EXPECT_EQ(t->countdown, 99999);
        EXPECT_EQ(t->builtinText, 0);
        EXPECT_EQ(t->changed.load(), 0);
        EXPECT_EQ(t->displayCounter, 0);
        EXPECT_EQ(t->options[0], 1);
        EXPECT_EQ(t->options[1], 1);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(t->index9[i], 0);
        // The ninth entry starts at -1 and the eight before it at 0, so one fill value cannot set
        // up the whole array.
        EXPECT_EQ(t->index9[8], -1);
        for (int32_t v : t->index20) EXPECT_EQ(v, -1);
        for (uint8_t b : t->work) ASSERT_EQ(b, 0xCD);
        for (char c : t->text) ASSERT_EQ(c, 0);
        for (const auto& l : t->lines) EXPECT_EQ(l.length, 0);
        for (const auto& s : t->segments) EXPECT_EQ(s.length, 0);
        EXPECT_EQ(t->ready, 1);
        EXPECT_EQ(t->type4Table, nullptr);
        EXPECT_EQ(t->type5Area, nullptr);
        EXPECT_TRUE(t->Usable());
    }
}

// Types 4 and 5 each allocate their table in the constructor, which takes null for the list, the
// shared state and the shared buffer.
TEST(RdsDynamicText, PrivateTablesOfTypesFourAndFive) {
    std::unique_ptr<RdsDynamicText> four(new RdsDynamicText(4, nullptr, nullptr, nullptr));
    ASSERT_NE(four->type4Table, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(four->type4Table) % 64, 0u);
    // The last 8 bytes of the table are two 32-bit entries that start at -1, while the bytes
    // before them start at 0.
    const int32_t* tail = reinterpret_cast<const int32_t*>(four->type4Table + RdsDynamicText::kType4TableSize - 8);
    EXPECT_EQ(tail[0], -1);
    EXPECT_EQ(tail[1], -1);
    // Samples one byte in every 4,096 and stops short of the two -1 entries, which would fail a
    // check for zero.
    for (int32_t i = 0; i < RdsDynamicText::kType4TableSize - 8; i += 4096) ASSERT_EQ(four->type4Table[i], 0);
    EXPECT_EQ(four->type5Area, nullptr);

    std::unique_ptr<RdsDynamicText> five(new RdsDynamicText(5, nullptr, nullptr, nullptr));
    ASSERT_NE(five->type5Area, nullptr);
    const int32_t* indexes = reinterpret_cast<const int32_t*>(five->type5Area);
    EXPECT_EQ(indexes[0], -1);
    EXPECT_EQ(indexes[RdsDynamicText::kType5Indexes - 1], -1);
    // The area is laid out as 32-bit indexes, then one-byte flags, then bytes up to its end; the
    // offset is in bytes, hence the factor of 4.
    const uint8_t* flags = five->type5Area + RdsDynamicText::kType5Indexes * 4;
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[RdsDynamicText::kType5Flags - 1], 1);
    EXPECT_EQ(five->type5Area[RdsDynamicText::kType5AreaSize - 1], 0);
}

TEST(RdsDynamicText, CurrentTextAndChangedFlag) {
    RdsSegmentList list;
    ASSERT_TRUE(list.Init(8, true));
    ASSERT_TRUE(list.Append("HELLO", 5, 0));
    ASSERT_TRUE(list.Append("WORLD", 5, 0));
    std::unique_ptr<RdsDynamicText> t(new RdsDynamicText(0, &list, nullptr, nullptr));
    int width = 0;
    bool changed = true;
    // With no segment chosen the call still writes the flag: it goes in as true and must come back
    // false.
    EXPECT_EQ(t->CurrentText(&width, &changed), nullptr);
    EXPECT_FALSE(changed);
    // Segments count from 0, so 1 picks WORLD, padded with three spaces to the list's width of 8.
    t->currentSegment = 1;
    t->changed = 1;
    const char* text = t->CurrentText(&width, &changed);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(std::string(text, 8), "WORLD   ");
    EXPECT_TRUE(changed);
    t->CurrentText(&width, &changed);
    EXPECT_FALSE(changed);  // handed over once
    t->currentSegment = 5;  // beyond the list
    // An index past the two segments gives null, not a read beyond the list, and the caller may
    // pass null for the flag.
    EXPECT_EQ(t->CurrentText(&width, nullptr), nullptr);
    list.Free();
}

TEST(RdsTextSlots, SlotsTakeTheirLists) {
    RdsSegmentList lists[kRdsClassCount];
    RdsSegmentList* pointers[kRdsClassCount];
    for (int i = 0; i < kRdsClassCount; ++i) pointers[i] = &lists[i];
    std::unique_ptr<RdsTextSlots> slots(new RdsTextSlots(pointers));
    for (int i = 0; i < RdsDynamicText::kSlots; ++i) {
        ASSERT_NE(slots->slots[i], nullptr);
        EXPECT_EQ(slots->slots[i]->type, i);
        // All slots point into the one state and buffer held by the RdsTextSlots object, so a slot
        // must not be used after that object is gone.
        EXPECT_EQ(slots->slots[i]->sharedState, &slots->sharedState);
        EXPECT_EQ(slots->slots[i]->sharedBuffer, slots->sharedBuffer);
        // Every class has a list in the array, but only slots 0, 1 and 3 take the one at their own
        // index; the others stay null.
        const bool withList = i == 0 || i == 1 || i == 3;
        EXPECT_EQ(slots->slots[i]->segmentList, withList ? &lists[i] : nullptr) << i;
    }
    EXPECT_NE(slots->slots[4]->type4Table, nullptr);
    EXPECT_NE(slots->slots[5]->type5Area, nullptr);
    std::unique_ptr<RdsTextSlots> none(new RdsTextSlots(nullptr));
    EXPECT_EQ(none->slots[0]->segmentList, nullptr);
}

ORLAVEX_LABELS("threads");
TEST(RdsTextSlots, EngineBuildsThemOnItsEncoderLists) {
    detect_cpu();
    init_fft_specs();
    testsupport::TempDir dir;
    {
        testsupport::ScopedChdir cd(dir.path());
        std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(e->rdsTextSlots, nullptr);
        for (int i = 0; i < RdsDynamicText::kSlots; ++i) {
            ASSERT_NE(e->rdsTextSlots->slots[i], nullptr);
            RdsSegmentList* expected = nullptr;
            // An engine without an encoder is accepted too: every slot is then expected to have no
            // list.
            if (e->rds && (i == 0 || i == 1 || i == 3)) expected = e->rds->lists[i];
            EXPECT_EQ(e->rdsTextSlots->slots[i]->segmentList, expected) << i;
        }
    }
    // The inner scope has ended by now, so the engine is destroyed before the FFT tables are
    // released.
    release_fft_specs();
}

}  // namespace
