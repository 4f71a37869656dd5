// The whole settings file makes the round trip under each set of start-up conditions.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "params/p_string.h"
#include "settings/sync/section_walk.h"
#include "support/settings_round_trip.h"
#include "support/test_support.h"

namespace {

class SettingsRoundTrip : public ::testing::TestWithParam<StartupFlags> {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

TEST_P(SettingsRoundTrip, EverySavedItemComesBackAndTheRewriteIsByteIdentical) {
    testsupport::TempDir dir;
    roundtrip::check_round_trip(GetParam(), dir.path());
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
    {.cls = RowClass::String, .id = PARAM_PreAmp, .key = "Txt", .name = "Station text", .labels = {"Text|%s"},
     .payload = {.textLength = 255, .text = "plain"}, .section = &kExtraSection},
    {.cls = RowClass::String, .id = PARAM_PostAmp, .key = "Script", .name = "Script", .labels = {"Script|%s"},
     .payload = {.textLength = 255, .text = ""}, .hook = allow_line_breaks, .hookModes = walk_mode_bit(kWalkDeclare)},
    {.cls = RowClass::Float, .id = PARAM_Loudness, .key = "Floor", .name = "Floor", .labels = {"Floor|%.9f"},
     .payload = {.decimals = 9, .minimum = 1e-10, .maximum = 1, .resolution = 100, .curve = 1}, .initValue = 0.5},
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "BalA", .name = "Balance", .labels = {"Balance|%s"}},
    {.cls = RowClass::Bool, .id = PARAM_INPUT2_Enabled, .key = "BalB", .name = "Balance", .labels = {"Balance|%s"},
     .initValue = 1},
};
const SectionTable kExtraTable{"extra", kExtraRows, static_cast<int>(std::size(kExtraRows))};

TEST_P(SettingsRoundTrip, TextsTinyFloatsAndSharedKeysComeBack) {
    testsupport::TempDir dir;
    TreeBuilders builders;
    builders.bassHighsClipping = build_section_table<kExtraTable>;
    roundtrip::RoundTripAllowances allow;
    // Two items of one section sharing a key: read back by position.
    allow.sharedKeys = {{"Extra", "Balance"}};
    roundtrip::check_round_trip(GetParam(), dir.path(), allow, builders);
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
