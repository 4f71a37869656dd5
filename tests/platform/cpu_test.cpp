/*
 * Gives detection made-up processor counts, or lets it read the real machine, and compares the
 * global results: the preset table, the default presets and the SSE2 and AVX2 switches. For each
 * instruction set there is a capability, a target that can be switched off, and an enabled flag
 * that combines the two when detection or update_display_flags runs. All of this state is global
 * and outlives a test, so tests run detection first, and those that switch a target off put it
 * back on and update again.
 */
#include "platform/cpu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

std::set<int> available_presets() {
    std::set<int> s;
    for (int n = 0; n < kCpuPresetCount; ++n)
        if (cpu_presets[n].available) s.insert(n);
    return s;
}

// Looks at the shared mark of offered presets only, since the expected sets say nothing about the
// others.
std::set<int> shared_available_presets() {
    std::set<int> s;
    for (int n = 0; n < kCpuPresetCount; ++n)
        if (cpu_presets[n].available && cpu_presets[n].shared_with_io) s.insert(n);
    return s;
}

struct PresetCase {
    int32_t count;
    bool hyperthreaded;
    std::set<int> available;
    std::set<int> shared;  // among the available ones
    // Expected from preferred_cpu_variant, and the next field from preferred_cpu_variant_wide: 4
    // processors without hyper-threading give preset 7 for latency and preset 10 for throughput.
    int latency_default;
    int throughput_default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PresetCase; without it a failing case would be shown as raw bytes.
void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.count << (c.hyperthreaded ? " processors, hyper-threaded" : " processors");
}

class CpuPresetTable : public testing::TestWithParam<PresetCase> {};

TEST_P(CpuPresetTable, DetectionFillsTheTableAndDefaults) {
    const PresetCase c = GetParam();
    detect_cpu_with_count(c.count, c.hyperthreaded);
    EXPECT_EQ(processor_count, c.count);
    EXPECT_EQ(processor_count_copy, c.count);
    EXPECT_EQ(available_presets(), c.available);
    EXPECT_EQ(shared_available_presets(), c.shared);
    EXPECT_EQ(preferred_cpu_variant(), c.latency_default);
    EXPECT_EQ(preferred_cpu_variant_wide(), c.throughput_default);
}

// In the plain rows with a known count a preset is offered when its cores fit the count, and
// shared when they use it up: with 4 processors, presets 7 and 12 (4 cores) are shared, while 6,
// 10 and 11 leave some over. In the hyper-threaded rows presets 2 to 5 take two processors per
// core for the shared mark, so preset 3 with 2 cores is shared at 4 processors.
INSTANTIATE_TEST_SUITE_P(
    Counts, CpuPresetTable,
    testing::Values(PresetCase{1, false, {0, 1}, {1}, 1, 1},
                    PresetCase{2, false, {0, 1, 6, 10}, {6, 10}, 6, 10},
                    PresetCase{3, false, {0, 1, 6, 10, 11}, {11}, 6, 10},
                    PresetCase{4, false, {0, 1, 6, 7, 10, 11, 12}, {7, 12}, 7, 10},
                    PresetCase{6, false, {0, 1, 6, 7, 8, 10, 11, 12, 13, 14}, {8, 14}, 7, 10},
                    PresetCase{8, false, {0, 1, 6, 7, 8, 10, 11, 12, 13, 14, 15}, {}, 7, 10},
                    PresetCase{64, false, {0, 1, 6, 7, 8, 10, 11, 12, 13, 14, 15}, {}, 7, 10},
                    // The system could not tell the count.
                    PresetCase{-1, false, {0, 1}, {}, 1, 1},
                    // Hyper-threaded processors also offer presets 2 to 5 and 9.
                    PresetCase{1, true, {0, 1, 2, 9}, {1}, 2, 9},
                    PresetCase{2, true, {0, 1, 2, 3, 6, 9, 10}, {2, 6, 9, 10}, 3, 9},
                    PresetCase{4, true, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}, {3, 7, 12}, 3, 9},
                    PresetCase{8, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {5}, 3, 9}));

TEST(CpuPresets, FixedFieldsNamesAndDescriptions) {
    detect_cpu_with_count(8, false);
    struct Row {
        const char* name;
        const char* description;
        int32_t cores;
        bool latency;
        bool hyperthreaded;
    };
    // Rows stand in the order of the preset numbers, because the loop below compares by index. A
    // core count of -1 marks the user-defined preset, which has no fixed number.
    const Row rows[kCpuPresetCount] = {
        {"User defined", "User defined", -1, false, false},
        {"1 core", "1 processing core", 1, false, false},
        {"1 core Hyperthreading", "1 Hyperthreaded processing core, optimized for latency", 1, true, true},
        {"2 core Hyperthreading", "2 Hyperthreaded processing cores, optimized for latency", 2, true, true},
        {"3 core Hyperthreading", "3 Hyperthreaded processing cores, optimized for latency", 3, true, true},
        {"4 core Hyperthreading", "4 Hyperthreaded processing cores, optimized for latency", 4, true, true},
        {"2 cores latency", "2 Processing cores, optimized for latency", 2, true, false},
        {"4 cores latency", "4 Processing cores, optimized for latency", 4, true, false},
        {"12 cores latency", "6 Processing cores, optimized for latency", 6, true, false},
        {"1 core ht performance", "1 Hyperthreaded processing core, optimized for throughput", 2, false, false},
        {"2 cores performance", "2 Processing cores, optimized for throughput", 2, false, false},
        {"3 cores performance", "3 processing cores, optimized for throughput", 3, false, false},
        {"4 cores performance", "4 processing cores, optimized for throughput", 4, false, false},
        {"5 cores performance", "5 processing cores, optimized for throughput", 5, false, false},
        {"6 cores performance", "6 processing cores, optimized for throughput", 6, false, false},
        {"7 cores performance", "7 processing cores, optimized for throughput", 7, false, false},
    };
    for (int n = 0; n < kCpuPresetCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_STREQ(cpu_preset_name(n), rows[n].name);
        EXPECT_STREQ(cpu_preset_description(n), rows[n].description);
        EXPECT_EQ(cpu_presets[n].cores, rows[n].cores);
        EXPECT_EQ(cpu_presets[n].latency, rows[n].latency);
        EXPECT_EQ(cpu_presets[n].hyperthreaded, rows[n].hyperthreaded);
    }
    // 16 and -1 lie just outside the valid 0 to 15. The result must be an empty string and not
    // null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(cpu_preset_name(16), "");
    EXPECT_STREQ(cpu_preset_description(-1), "");
}

TEST(CpuDetection, ReadsThisMachine) {
    detect_cpu();
    // This counts the processors online in the system, not the ones this process may run on, so a
    // CPU set given to the process does not change the expected value.
    EXPECT_EQ(processor_count, static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(processor_count_copy, processor_count);
    // Every x86-64 processor has SSE2.
    EXPECT_EQ(cpu_feature_level, 2);
    EXPECT_TRUE(sse2_supported);
    EXPECT_EQ(avx2_supported, __builtin_cpu_supports("avx2") != 0);
    // Hyper-threading is not recognised: its presets are never offered.
    for (int n : {2, 3, 4, 5, 9}) EXPECT_FALSE(cpu_presets[n].available) << n;
    // Same result as in the plain rows of the table above: preset 10 from two processors up,
    // otherwise preset 1.
    EXPECT_EQ(preferred_cpu_variant_wide(), processor_count > 1 ? 10 : 1);
}

class CpuTargets : public testing::Test {
protected:
    void SetUp() override { detect_cpu(); }
    // Storing a target does not change the enabled flags by itself, so the update is needed too;
    // without it the next tests could start with a path still off.
    void TearDown() override {
        sse2_target.store(true);
        avx2_target.store(true);
        update_display_flags();
    }
};

TEST_F(CpuTargets, InitialTargetsAreOnAndPathsFollowCapabilities) {
    EXPECT_TRUE(sse2_target.load());
    EXPECT_TRUE(avx2_target.load());
    EXPECT_TRUE(sse2_enabled.load());
    // The target is on, yet the path may be off: it also needs the capability, so a processor
    // without AVX2 gives false here.
    EXPECT_EQ(avx2_enabled.load(), avx2_supported);
}

TEST_F(CpuTargets, SwitchingATargetOffTakesEffectAtTheNextUpdate) {
    sse2_target.store(false);
    EXPECT_TRUE(sse2_enabled.load());  // not before the update
    update_display_flags();
    EXPECT_FALSE(sse2_enabled.load());
    // Switching the target off disables the path but leaves the detected capability alone, which
    // is what allows switching it on again later.
    EXPECT_TRUE(sse2_supported);
    avx2_target.store(false);
    update_display_flags();
    EXPECT_FALSE(avx2_enabled.load());
    sse2_target.store(true);
    avx2_target.store(true);
    update_display_flags();
    EXPECT_TRUE(sse2_enabled.load());
    EXPECT_EQ(avx2_enabled.load(), avx2_supported);
}

TEST(CpuTargetsDetection, DetectionKeepsAnOffTarget) {
    sse2_target.store(false);
    // No update is called in between: detection itself must refresh the enabled flags, and do so
    // from the stored target instead of resetting it to on.
    detect_cpu();
    EXPECT_FALSE(sse2_enabled.load());
    EXPECT_TRUE(sse2_supported);
    // This test does not use the fixture, so it has to put the target back itself.
    sse2_target.store(true);
    update_display_flags();
}

TEST(TwoBytes, FirstClearedSecondSet) {
    // Both start values differ from the expected 0 and 1, so a byte left unwritten would show.
    TwoByteFlags record{7, 9};
    set_two_bytes(record, 1);
    EXPECT_EQ(record.first, 0);
    EXPECT_EQ(record.second, 1);
}

}  // namespace
