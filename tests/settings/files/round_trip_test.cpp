// The whole settings file makes the round trip under each set of start-up conditions.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/fft_table.h"
#include <cstring>

#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/sync/section_walk.h"
#include "support/settings_round_trip.h"
#include "support/test_support.h"

namespace {

// The engine's transform tables, made once for the suite.
class SettingsRoundTripFloats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

class SettingsRoundTrip : public SettingsRoundTripFloats, public ::testing::WithParamInterface<StartupFlags> {};

// What the tree's own items allow: the first multiband compressor's automatic gate speeds count
// as loaded at off and are hidden at its old type (the next type option), so a file's off reads
// as an old file's missing line, which takes the factory value.
roundtrip::RoundTripAllowances tree_allowances() {
    roundtrip::RoundTripAllowances allow;
    for (int band = 0; band < 9; ++band) allow.fixedItems.insert(PARAM_Multiband4_max_gate_speed_band0 + band);
    return allow;
}

TEST_P(SettingsRoundTrip, EverySavedItemComesBackAndTheRewriteIsByteIdentical) {
    testsupport::TempDir dir;
    roundtrip::check_round_trip(GetParam(), dir.path(), tree_allowances());
}

// The AGC's side chain drawn by hand (its list kept at the factory "Draw by hand"): the curve's
// points are in force and come back with everything else; the run above takes the parametric
// bands.
TEST_F(SettingsRoundTripFloats, AgcSideChainDrawnByHandComesBack) {
    testsupport::TempDir dir;
    roundtrip::RoundTripAllowances allow = tree_allowances();
    allow.fixedItems.insert(PARAM_AGC2_PEQ_on);
    roundtrip::check_round_trip(StartupFlags{}, dir.path(), allow);
}

// Items of kinds the declared sections do not have yet: texts with and without line breaks, a
// float whose minimum is far below 1e-3, and two items sharing one key.
const ParamNames kExtraSection = [] {
    ParamNames n;
    make_param_names(n, "Extra", nullptr);
    return n;
}();
void allow_line_breaks(ParSet&, Param& item, int, int) { static_cast<PString&>(item).supportsNewline.store(true); }
const SectionRow kExtraRows[] = {
    {.cls = RowClass::String, .id = UNUSED_PARAM_Multiband3_BandCouplingMatrix_1_10, .key = "Txt", .name = "Station text", .labels = {"Text|%s"},
     .payload = {.textLength = 255, .text = "plain"}, .section = &kExtraSection},
    {.cls = RowClass::String, .id = UNUSED_PARAM_Multiband3_BandCouplingMatrix_2_10, .key = "Script", .name = "Script", .labels = {"Script|%s"},
     .payload = {.textLength = 255, .text = ""}, .hook = allow_line_breaks, .hookModes = walk_mode_bit(kWalkDeclare)},
    {.cls = RowClass::Float, .id = PARAM_Loudness, .key = "Floor", .name = "Floor", .labels = {"Floor|%.9f"},
     .payload = {.decimals = 9, .minimum = 1e-10, .maximum = 1, .resolution = 100, .curve = 1}, .initValue = 0.5},
    {.cls = RowClass::Bool, .id = PARAM_Loudness_Normal, .key = "BalA", .name = "Balance", .labels = {"Balance|%s"}},
    {.cls = RowClass::Bool, .id = PARAM_LoudnessRemoveDC, .key = "BalB", .name = "Balance", .labels = {"Balance|%s"},
     .initValue = 1},
};
const SectionTable kExtraTable{"extra", kExtraRows, static_cast<int>(std::size(kExtraRows))};

TEST_P(SettingsRoundTrip, TextsAndSharedKeysComeBack) {
    testsupport::TempDir dir;
    TreeBuilders builders;
    builders.bassHighsClipping = build_section_table<kExtraTable>;
    roundtrip::RoundTripAllowances allow = tree_allowances();
    // Two items of one section sharing a key: read back by position.
    allow.sharedKeys.insert({"Extra", "Balance"});
    roundtrip::check_round_trip(GetParam(), dir.path(), allow, builders);
}

// Float texts: old nine-decimal texts still read, and a value far below 1e-3 (a slider at its
// minimum) is written so that it reads back to the same bits.
TEST_F(SettingsRoundTripFloats, NineDecimalTextsReadAndTinyValuesKeepTheirBits) {
    testsupport::TempDir dir;
    TreeBuilders builders;
    builders.bassHighsClipping = build_section_table<kExtraTable>;
    roundtrip::Instance first(StartupFlags{}, builders);
    auto* floor = dynamic_cast<PFloat*>(first.set.GetParam(PARAM_Loudness));
    ASSERT_NE(floor, nullptr);
    const std::string path = dir.file("floats.kzs");
    struct Case {
        const char* text;
        float value;
    };
    for (const Case& c : {Case{"0.000001000", 1e-6f}, Case{"0.370000000", 0.37f}, Case{"0.5", 0.5f}}) {
        testsupport::write_file(path, std::string("[Extra]\nFloor=") + c.text + "\n");
        ASSERT_EQ(LoadKzs(&first.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        EXPECT_EQ(floor->GetValue(kValueCurrent), c.value) << c.text;
    }
    ASSERT_TRUE(floor->SetSliderPos(0.0f));
    const float tiny = floor->GetValue(kValueCurrent);
    ASSERT_LT(tiny, 1e-9f);
    ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    roundtrip::Instance second(StartupFlags{}, builders);
    ASSERT_EQ(LoadKzs(&second.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    const float back = dynamic_cast<PFloat*>(second.set.GetParam(PARAM_Loudness))->GetValue(kValueCurrent);
    EXPECT_EQ(std::memcmp(&back, &tiny, sizeof tiny), 0) << back << " read back for " << tiny;
}

StartupFlags flags(bool plm, bool vlk, bool lowLatency) { return {plm, vlk, lowLatency, !plm && !vlk}; }

std::string flags_name(const ::testing::TestParamInfo<StartupFlags>& info) {
    if (info.param.plm) return "Plm";
    if (info.param.vlk) return "Vlk";
    return info.param.low_latency_available ? "Normal" : "NoLowLatency";
}

INSTANTIATE_TEST_SUITE_P(StartupConditions, SettingsRoundTrip,
                         ::testing::Values(flags(false, false, true), flags(true, false, false),
                                           flags(false, true, false), flags(false, false, false)),
                         flags_name);

}  // namespace
