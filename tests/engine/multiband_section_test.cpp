/*
 * Builds nine-band sections through their two set-up calls and checks which records each band gets
 * and the values they start with. The flags number works as a bit mask: bit 1 gives a band its
 * dynamics record and bit 2 its compressor record, so 3 gives both. Either record points back to
 * the band record of the same index, so the checks read the values through both. The last test
 * constructs a band record on its own, without a section.
 */
#include <gtest/gtest.h>

#include "dsp/multiband/compressor2_settings.h"
#include "engine/multiband_section.h"

namespace {

TEST(MultibandSection, FlagsTwoHasOnlyCompressorRecords) {
    MultibandSection s;
    ASSERT_TRUE(s.Init(2, 2, false, false, false, true));
    EXPECT_EQ(s.ready, 1);
    EXPECT_EQ(s.value, 2);
    EXPECT_EQ(s.value2, 2);
    EXPECT_EQ(s.flags, 2);
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(s.bands[i], nullptr);
        // The address modulo 64 must be 0, so band records start on a 64-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.bands[i]) % 64, 0u);
        EXPECT_EQ(s.dynamics[i], nullptr);
        ASSERT_NE(s.compressors[i], nullptr);
        // The compressor refers to the section's own band record rather than to a copy, so both
        // views must stay on one object.
        EXPECT_EQ(s.compressors[i]->band, s.bands[i]);
        EXPECT_EQ(s.compressors[i]->head[0], 1);
        EXPECT_EQ(s.compressors[i]->head[1], 1);
        EXPECT_EQ(s.compressors[i]->firstFlag, 1);
        EXPECT_EQ(s.compressors[i]->flagBetween, 0);
        EXPECT_EQ(s.compressors[i]->flagAfter, 0);
        // Without per-band dynamics the band records keep the plain band values.
        EXPECT_EQ(s.bands[i]->dynamics.scale, 0.0f);
        EXPECT_EQ(s.bands[i]->scale, 8192.0f);
    }
    s.FreeBands();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s.bands[i], nullptr);
        EXPECT_EQ(s.compressors[i], nullptr);
    }
    // The first call left the pointers null, which is what lets a second call pass without freeing
    // the same memory twice.
    s.FreeBands();  // nothing left to free
    EXPECT_EQ(s.bands[0], nullptr);
}

TEST(MultibandSection, FlagsThreeHasBothRecordsWithSectionValues) {
    MultibandSection s;
    ASSERT_TRUE(s.Init(1, 3, false, false, false, false));
    for (int i = 0; i < 9; ++i) {
        BandDynamicsSettings* d = s.dynamics[i];
        // ASSERT leaves the test on a null record, before the reads below dereference it.
        ASSERT_NE(d, nullptr);
        ASSERT_NE(s.compressors[i], nullptr);
        EXPECT_EQ(d->band, s.bands[i]);
        EXPECT_EQ(d->mode, 2);
        EXPECT_FLOAT_EQ(d->level, 25.0f);
        EXPECT_FLOAT_EQ(d->group1[3], 4.0f);
        EXPECT_FLOAT_EQ(d->group2[1], 1.0f);
        EXPECT_FLOAT_EQ(d->group3[2], 1.5678f);
        EXPECT_EQ(d->count, 3);
        EXPECT_FLOAT_EQ(d->frequency, 70.0f);
        EXPECT_EQ(d->flags[0], 1);
        EXPECT_EQ(d->flags[1], 0);
        EXPECT_FLOAT_EQ(d->multiplier, 1.0f);
        EXPECT_EQ(d->punchOn, 1);
        EXPECT_FLOAT_EQ(d->punchSubtract, 0.5f);
        EXPECT_FLOAT_EQ(d->punchRiseTime, 0.0166f);
        EXPECT_FLOAT_EQ(d->punchSpreadTime, 2.0f);
        EXPECT_FLOAT_EQ(d->smoothFall, 0.05f);
        EXPECT_FLOAT_EQ(d->newMul, 0.4f);
        EXPECT_FLOAT_EQ(d->newSub, 0.1f);
        EXPECT_FLOAT_EQ(d->followSpeed, 0.00001f);
        EXPECT_EQ(d->lastFlag, 1);
        const BandRecord* b = s.bands[i];
        // With dynamics present the band's nested scale is filled in; with flags 2 it stays at 0.
        EXPECT_FLOAT_EQ(b->dynamics.scale, 8192.0f);
        EXPECT_FLOAT_EQ(b->dynamics.range[1], 250.0f);
        EXPECT_FLOAT_EQ(b->dynamics.pair[1], 1.0f);
        EXPECT_FLOAT_EQ(b->dynamics.steps, 3.0f);
        EXPECT_FLOAT_EQ(b->dynamics.maxRate, 2050000.0f);
    }
}

struct ModeCase {
    bool a, c;
    int m1, m2, m3;
};

// The two options select at most one mode byte: A alone sets mode1, C alone mode2, and both
// together set only mode3, not all three.
TEST(MultibandSection, ModeBytesFollowOptionsAandC) {
    const ModeCase cases[] = {{false, false, 0, 0, 0}, {true, false, 1, 0, 0}, {false, true, 0, 1, 0}, {true, true, 0, 0, 1}};
    for (const auto& c : cases) {
        MultibandSection s;
        s.Init(2, 2, false, c.a, true, c.c);
        EXPECT_EQ(s.optionA, c.a);
        EXPECT_EQ(s.optionB, 1);
        EXPECT_EQ(s.optionC, c.c);
        for (int i = 0; i < 9; ++i) {
            // The streamed bools print as digits, so a failure with A on and C off ends in "10".
            EXPECT_EQ(s.compressors[i]->mode1, c.m1) << c.a << c.c;
            EXPECT_EQ(s.compressors[i]->mode2, c.m2) << c.a << c.c;
            EXPECT_EQ(s.compressors[i]->mode3, c.m3) << c.a << c.c;
        }
    }
}

TEST(MultibandSection, VizurorValues) {
    MultibandSection s;
    ASSERT_TRUE(s.InitVizuror());
    EXPECT_EQ(s.flags, 1);
    EXPECT_EQ(s.value, 1);
    EXPECT_EQ(s.byteBefore, 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s.compressors[i], nullptr);
        ASSERT_NE(s.dynamics[i], nullptr);
        // This set-up differs from Init with flags 3, where mode is 2, flags[1] is 0 and the
        // nested scale is 8192.
        EXPECT_EQ(s.dynamics[i]->mode, -1);
        EXPECT_FLOAT_EQ(s.dynamics[i]->group2[0], 1.0f);
        EXPECT_EQ(s.dynamics[i]->flags[1], 1);
        EXPECT_FLOAT_EQ(s.bands[i]->dynamics.scale, 16384.0f);
        EXPECT_EQ(s.bands[i]->dynamics.count, 1);
        EXPECT_FLOAT_EQ(s.bands[i]->dynamics.offset, 0.5f);
    }
}

TEST(BandRecord, StartValues) {
    BandRecord b;
    EXPECT_EQ(b.ints[0], 65536);
    EXPECT_EQ(b.ints[1], 2);
    for (float g : b.gains) EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b.attack, 30.0f);
    EXPECT_EQ(b.release, 75.0f);
    EXPECT_EQ(b.frequency, 1000.0f);
    EXPECT_EQ(b.maxRate, 2050000.0f);
    EXPECT_EQ(b.window, 512.0f);
    EXPECT_EQ(b.peq.valueCount, 256);
    // The table pointer aims inside the record itself, so a plain memberwise copy would still
    // point at the source's table.
    EXPECT_EQ(b.peq.table, &b.peq.bandTable);
}

}  // namespace
