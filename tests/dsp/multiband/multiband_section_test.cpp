/*
 * Checks which per-band records a multiband section builds for each flags value, and the starting
 * values they hold. Each section test initialises a fresh section, then walks its nine parallel
 * slots, where one index selects a band and the detector and compressor records that point to it.
 * Flags 1 gives detector records only, flags 2 compressor records only, and flags 3 both. The last
 * test looks at a default-constructed band record without any section.
 */
#include <gtest/gtest.h>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"

namespace {

TEST(MultibandSection, FlagsTwoHasOnlyCompressorRecords) {
    MultibandSection s;
    ASSERT_TRUE(s.Init(2, 2, false, false, false, true));
    EXPECT_EQ(s.ready, 1);
    EXPECT_EQ(s.value, 2);
    EXPECT_EQ(s.value2, 2);
    EXPECT_EQ(s.flags, 2);
    for (int i = 0; i < 9; ++i) {
        // The ASSERT form ends the test on a null slot, before the lines below dereference it.
        ASSERT_NE(s.bands[i], nullptr);
        // The address is read as an integer, so remainder 0 means the band starts on a 64-byte
        // boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.bands[i]) % 64, 0u);
        EXPECT_EQ(s.dynamics[i], nullptr);
        ASSERT_NE(s.compressors[i], nullptr);
        // The record refers to the section's own band rather than a copy, so both must see the
        // same values.
        EXPECT_EQ(s.compressors[i]->band, s.bands[i]);
        EXPECT_EQ(s.compressors[i]->attackResistance_AutoFix, 1);
        EXPECT_EQ(s.compressors[i]->releaseResistance_AutoFix, 1);
        EXPECT_EQ(s.compressors[i]->firstFlag, 1);
        EXPECT_EQ(s.compressors[i]->variant3, 0);
        EXPECT_EQ(s.compressors[i]->flagAfter, 0);
        // Without detector records the band values come from the single-band stage preset.
        EXPECT_FLOAT_EQ(s.bands[i]->threshold, 21344.451f);
        EXPECT_EQ(s.bands[i]->DetectionType, 9);
        EXPECT_EQ(s.bands[i]->scale, 8192.0f);
    }
    s.FreeBands();
    // Freeing must also null the pointers, which is how the second call can tell that nothing
    // remains.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s.bands[i], nullptr);
        EXPECT_EQ(s.compressors[i], nullptr);
    }
    s.FreeBands();  // nothing left to free
    EXPECT_EQ(s.bands[0], nullptr);
}

TEST(MultibandSection, FlagsThreeHasBothRecordsWithSectionValues) {
    MultibandSection s;
    ASSERT_TRUE(s.Init(1, 3, false, false, false, false));
    for (int i = 0; i < 9; ++i) {
        BandDynamicsSettings* d = s.dynamics[i];
        ASSERT_NE(d, nullptr);
        ASSERT_NE(s.compressors[i], nullptr);
        EXPECT_EQ(d->band, s.bands[i]);
        EXPECT_EQ(d->kind, 2);
        EXPECT_FLOAT_EQ(d->brake, 25.0f);
        EXPECT_FLOAT_EQ(d->fast_enable_minimum_drop, 4.0f);
        EXPECT_FLOAT_EQ(d->attack_gamma, 1.0f);
        EXPECT_FLOAT_EQ(d->PEAK_base_value, 1.5678f);
        EXPECT_EQ(d->PEAK_bass_pow, 3);
        EXPECT_FLOAT_EQ(d->clip_release, 70.0f);
        EXPECT_EQ(d->releaseSwitch, 1);
        EXPECT_EQ(d->alternative, 0);
        EXPECT_FLOAT_EQ(d->Multiplier, 1.0f);
        EXPECT_EQ(d->PunchOn, 1);
        EXPECT_FLOAT_EQ(d->PunchSubtract, 0.5f);
        EXPECT_FLOAT_EQ(d->PunchRiseTime, 0.0166f);
        EXPECT_FLOAT_EQ(d->PunchSpreadTime, 2.0f);
        EXPECT_FLOAT_EQ(d->SmoothRight, 0.05f);
        EXPECT_FLOAT_EQ(d->NewMul, 0.4f);
        EXPECT_FLOAT_EQ(d->NewSub, 0.1f);
        EXPECT_FLOAT_EQ(d->FollowSpeed, 0.00001f);
        EXPECT_FLOAT_EQ(d->lastValue, 1.0f);
        const BandRecord* b = s.bands[i];
        // The threshold depends on the records present: 8192 here with detector records, against
        // 21344.451 with flags 2.
        EXPECT_FLOAT_EQ(b->threshold, 8192.0f);
        EXPECT_FLOAT_EQ(b->upspeed, 250.0f);
        EXPECT_FLOAT_EQ(b->feedback, 1.0f);
        EXPECT_FLOAT_EQ(b->ratio, 3.0f);
        EXPECT_FLOAT_EQ(b->clip, 2050000.0f);
    }
}

// The inputs a and c become Init's fourth and sixth arguments; m1, m2 and m3 are the values
// expected in variant1, variant2 and variant4.
struct ModeCase {
    bool a, c;
    int m1, m2, m3;
};

TEST(MultibandSection, ModeBytesFollowOptionsAandC) {
    // At most one variant is set. With a and c both true the row expects 0, 0, 1: variant4
    // replaces variant1 and variant2 instead of joining them.
    const ModeCase cases[] = {{false, false, 0, 0, 0}, {true, false, 1, 0, 0}, {false, true, 0, 1, 0}, {true, true, 0, 0, 1}};
    for (const auto& c : cases) {
        MultibandSection s;
        // Flags 2 supplies the compressor records read below, and the fifth argument stays true so
        // that only a and c vary.
        s.Init(2, 2, false, c.a, true, c.c);
        EXPECT_EQ(s.optionA, c.a);
        EXPECT_EQ(s.optionB, 1);
        EXPECT_EQ(s.optionC, c.c);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(s.compressors[i]->variant1, c.m1) << c.a << c.c;
            EXPECT_EQ(s.compressors[i]->variant2, c.m2) << c.a << c.c;
            EXPECT_EQ(s.compressors[i]->variant4, c.m3) << c.a << c.c;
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
        // The kind is -1 here, whereas Init with flags 3 gives 2.
        EXPECT_EQ(s.dynamics[i]->kind, -1);
        EXPECT_FLOAT_EQ(s.dynamics[i]->attack_gamma, 1.0f);
        EXPECT_EQ(s.dynamics[i]->alternative, 1);
        EXPECT_FLOAT_EQ(s.bands[i]->threshold, 16384.0f);
        // The natural layout clears the detection type and the channel separation.
        EXPECT_EQ(s.bands[i]->DetectionType, 0);
        EXPECT_FLOAT_EQ(s.bands[i]->channel_separation, 0.0f);
        EXPECT_FLOAT_EQ(s.bands[i]->feedback, 0.0f);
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
    // The table pointer refers into the record itself, so a plain memberwise copy would still
    // point at the source's bandTable.
    EXPECT_EQ(b.peq.table, &b.peq.bandTable);
}

}  // namespace
