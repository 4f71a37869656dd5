// Declaration rows: what declaring a table makes of each row, and the record the passes walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "params/p_bool.h"
#include "params/p_dc_wave.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_float_variants.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/declared_rows.h"

namespace {

ParamNames section_record(const char* a, const char* b) {
    ParamNames n;
    make_param_names(n, a, b);
    return n;
}
const ParamNames kFirstSection = section_record("Test - First", "Common");
const ParamNames kSecondSection = section_record("Test - Second", nullptr);

const std::vector<EnumOption> kOptions = {{0, "Off", "Off"}, {1, "Slow", "Slow"}, {2, "Fast", "Fast"}};

// A class with engine pointers of its own, made by the row's function.
Param* make_dc_wave(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PDcWave(set.GetModel(), set.TextPool(), id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, false, 1, 0);
}

// One row per class the builders use.
const SectionRow kRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_TOP1, .labels = {"Test page", "Test"},
     .payload = {.level = 1, .title = "The test page"}, .section = &kFirstSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_RDS_AF_B_MYFREQ, .labels = {"Heading caption"},
     .payload = {.style = 3, .level = 2, .third = 7, .flag = true}},
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "FmEnabledLong", .altKey = "FmOld", .name = "FM enabled",
     .altName = "FM on", .labels = {"FM|%s"}, .payload = {.style = 1}, .initValue = 1.0},
    {.cls = RowClass::Bool, .id = PARAM_AM_Enabled, .key = "AmLamp", .name = "AM lamp", .labels = {"AM|%s"},
     .payload = {.style = 2}},
    {.cls = RowClass::Float, .id = PARAM_LowpassFilterFrequency, .key = "LpFreq", .name = "Lowpass",
     .labels = {"Lowpass|%.0f Hz", "LP|%.0f"},
     .payload = {.decimals = 301989887, .minimum = 20, .maximum = 20000, .resolution = 1, .curve = 2},
     .initValue = 15000, .post = kPostHidden},
    {.cls = RowClass::Float, .id = PARAM_HighpassFilterFrequency, .key = "HpFreq", .name = "Highpass",
     .labels = {"Highpass|%.1f Hz"},
     .payload = {.decimals = 285212672, .minimum = 0, .maximum = 200, .resolution = 0.1}, .initValue = 30,
     .post = kPostNotSaved | kPostDisabled, .webWidth = 50},
    {.cls = RowClass::FloatDb, .id = PARAM_FM_LowpassFilterFrequency, .key = "DbZero", .name = "Db from zero",
     .labels = {"Gain|%.1f dB"}, .payload = {.minimum = 0, .maximum = 1, .resolution = 0.01}, .initValue = 0.5,
     .section = &kSecondSection},
    {.cls = RowClass::FloatDb, .id = PARAM_AM_LowpassFilterFrequency, .key = "DbRange", .name = "Db range",
     .labels = {"Gain|%.1f dB"}, .payload = {.minimum = 0.25, .maximum = 2, .resolution = 0.01}, .initValue = 1},
    {.cls = RowClass::Int, .id = PARAM_DSO_HostOutput, .key = "Count", .name = "Count", .labels = {"Count|%d items"},
     .payload = {.minimum = 0, .maximum = 1000, .resolution = 1}, .initValue = 7, .post = kPostNotInPresets},
    {.cls = RowClass::Hex, .id = PARAM_FM_RDS_PI, .key = "FmRdPI", .name = "PI code", .labels = {"PI|%04X"},
     .payload = {.digits = 4}, .initValue = 0xBEEF},
    {.cls = RowClass::Dec, .id = PARAM_FM_RDS_PTY, .key = "FmRdPTY", .name = "PTY", .labels = {"PTY|%03d", "%d%%"},
     .payload = {.digits = 3}, .initValue = 42},
    {.cls = RowClass::FloatRev, .id = PARAM_FM_RDS_DynamicPTY, .key = "Rev", .name = "Reversed",
     .labels = {"Rev|%d%% %.1f"}, .payload = {.minimum = 1, .maximum = 10, .resolution = 0.5}, .initValue = 4},
    {.cls = RowClass::Enum, .id = PARAM_FM_RDS_AFAB, .key = "FmRdAFAB", .name = "AF method", .labels = {"AF method|%s"},
     .payload = {.resolution = 8, .options = kOptions.data(), .optionCount = 3}, .initValue = 2},
    {.cls = RowClass::String, .id = PARAM_FM_RDS_Music, .key = "FmRdPS", .name = "PS text", .labels = {"PS|%s"},
     .payload = {.textLength = 8, .text = "ORLAVEX"}},
    {.cls = RowClass::TextDisplay, .id = ID_KzHelpBox, .labels = {"Help|%s"},
     .payload = {.textLength = 64, .text = "Shown text"}},
    {.cls = RowClass::Button, .id = ID_ENUMACTION_RESET, .labels = {"Reset|"}},
    {.cls = RowClass::Marker, .id = ID_BEGIN_AUDIO_START, .labels = {"---AUDIO START---"}},
    {.cls = RowClass::Bool, .id = PARAM_RDS_AFB_SAME_875, .key = "Band%d", .name = "Band %d on",
     .labels = {"Band %d|%%s"}, .repeat = 3, .initValue = 0},
    {.cls = RowClass::FloatInvDisp, .id = PARAM_PreAmp, .key = "InvDisp", .name = "Inverse display",
     .labels = {"Time|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 100, .resolution = 10, .curve = 2, .reference = 1000,
                 .multiplier = 0.5},
     .initValue = 20},
    {.cls = RowClass::Tilt, .id = PARAM_PostAmp, .key = "Tilt", .name = "Tilt", .labels = {"Tilt|%.0f"},
     .payload = {.decimals = 0, .maximum = 5000, .resolution = 10}, .initValue = 300},
    {.cls = RowClass::DisplayOne, .id = PARAM_Loudness, .labels = {"|"},
     .payload = {.meter = {0, 0, -1, -1, 0}, .meterMode = 1, .peakMode = true, .color = 7, .extra = -1,
                 .labelShowsValue = false}},
    {.cls = RowClass::DisplayTwo, .id = PARAM_NoiseLevel,
     .payload = {.meter = {1, -36, 0, 6, 1}, .meterMode = 0, .peakMode = false, .color = 19, .shortText = "dB",
                 .extra = 4}},
    {.cls = RowClass::DisplayDbs, .id = PARAM_StereoLimitAzimuth, .payload = {.meter = {0, 48, 0, 6, 3}, .extra = 2}},
    {.cls = RowClass::Spectrum, .id = PARAM_StereoAzimuthChangeSpeed, .payload = {.style = 1}},
    {.cls = RowClass::Gonio, .id = PARAM_MultibandEnabled, .payload = {.flag = true}},
    {.cls = RowClass::PhaseRotator, .id = PARAM_NoiseDiff},
    {.cls = RowClass::MbBands, .id = PARAM_NoiseEnabled, .webWidth = 400, .webHeight = 450},
    {.cls = RowClass::Built, .id = PARAM_HardLimit, .payload = {.make = make_dc_wave}},
};
const SectionTable kTable{"test", kRows, static_cast<int>(std::size(kRows))};

class DeclaredRows : public ::testing::Test {
protected:
    void SetUp() override {
        set.walkChecks = true;
        make_param_names(group, "FAKE DUMMY", nullptr);
        set.DeclareSection(kTable, index, group);
    }
    template <class T>
    T& Item(int32_t id) {
        Param* p = set.GetParam(id);
        EXPECT_NE(p, nullptr) << id;
        return *static_cast<T*>(p);
    }
    Model model;
    ParSet& set = *model.GetParSet();
    uint32_t index = 0;
    ParamNames group;
};

struct TextCase {
    int32_t id;
    int32_t typeCode;
    const char* key;
    const char* altKey;
    const char* name;
    const char* altName;
    const char* label0;
    const char* section;
};

TEST_F(DeclaredRows, EachItemCarriesItsRowsClassIdentifierTextsAndSection) {
    const TextCase cases[] = {
        {PARAM_FM_Enabled, TYPE_BOOL, "FmEnable", "FmOld", "FM enabled", "FM on", "FM|%s", "Test - First"},
        {PARAM_AM_Enabled, TYPE_BOOL, "AmLamp", "", "AM lamp", "", "AM|%s", "Test - First"},
        {PARAM_LowpassFilterFrequency, TYPE_FLOAT, "LpFreq", "", "Lowpass", "", "Lowpass|%.0f Hz", "Test - First"},
        {PARAM_FM_LowpassFilterFrequency, TYPE_FLOATDB, "DbZero", "", "Db from zero", "", "Gain|%.1f dB",
         "Test - Second"},
        {PARAM_DSO_HostOutput, TYPE_INT, "Count", "", "Count", "", "Count|%lld items", "Test - Second"},
        {PARAM_FM_RDS_PI, TYPE_HEX, "FmRdPI", "", "PI code", "", "PI|%04llX", "Test - Second"},
        {PARAM_FM_RDS_PTY, TYPE_DEC, "FmRdPTY", "", "PTY", "", "PTY|%03lld", "Test - Second"},
        {PARAM_FM_RDS_DynamicPTY, TYPE_FLOATREV, "Rev", "", "Reversed", "", "Rev|%d%% %.1f", "Test - Second"},
        {PARAM_FM_RDS_AFAB, TYPE_ENUM, "FmRdAFAB", "", "AF method", "", "AF method|%s", "Test - Second"},
        {PARAM_FM_RDS_Music, TYPE_STRING, "FmRdPS", "", "PS text", "", "PS|%s", "Test - Second"},
        {PARAM_RDS_AFB_SAME_875, TYPE_BOOL, "Band1", "", "Band 1 on", "", "Band 1|%s", "Test - Second"},
        {PARAM_RDS_AFB_SAME_877, TYPE_BOOL, "Band3", "", "Band 3 on", "", "Band 3|%s", "Test - Second"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(param_id_name(c.id));
        Param& p = *set.GetParam(c.id);
        EXPECT_EQ(p.typeCode, c.typeCode);
        EXPECT_STREQ(p.GetKey(), c.key);
        EXPECT_STREQ(p.GetAltKey(), c.altKey);
        EXPECT_STREQ(p.GetLongNames()->names[0], c.name);
        EXPECT_STREQ(p.GetLongNames()->names[1], c.altName);
        EXPECT_STREQ(p.GetDeclaredLabels().labels[0], c.label0);
        EXPECT_STREQ(p.GetAltNames()->names[0], c.section);
    }
    EXPECT_STREQ(set.GetParam(PARAM_LowpassFilterFrequency)->GetDeclaredLabels().labels[1], "LP|%.0f");
    EXPECT_STREQ(set.GetParam(PARAM_FM_RDS_PTY)->GetDeclaredLabels().labels[1], "%lld%%") << "%% stays as it is";
    EXPECT_EQ(set.GetParam(PARAM_LowpassFilterFrequency)->GetDeclaredLabels().count, 2);
    EXPECT_STREQ(set.GetParam(ID_BEGIN_AUDIO_START)->GetDeclaredLabels().labels[0], "---AUDIO START---");
    EXPECT_EQ(set.GetParam(ID_BEGIN_AUDIO_START)->typeCode, TYPE_BEGIN);
    EXPECT_EQ(set.GetParam(ID_SUBLEVEL_TOP1)->typeCode, TYPE_SUBLEVEL);
    EXPECT_EQ(set.GetParam(ID_KzHelpBox)->typeCode, TYPE_DISPLAYTEXT);
    EXPECT_EQ(set.GetParam(ID_ENUMACTION_RESET)->typeCode, TYPE_BUTTON);
    EXPECT_STREQ(Item<PString>(PARAM_FM_RDS_Music).GetText(0), "ORLAVEX");
    EXPECT_STREQ(Item<PDisplayText>(ID_KzHelpBox).GetText(0), "Shown text");
    EXPECT_EQ(Item<PSubLevel>(ID_SUBLEVEL_TOP1).GetLevel(), 1);
    auto& heading = Item<PHr>(ID_OPEN_RDS_AF_B_MYFREQ);
    EXPECT_EQ(heading.typeCode, TYPE_HR);
    EXPECT_EQ(heading.GetStyle(), 3);
    EXPECT_EQ(heading.GetLevel(), 2);
    EXPECT_TRUE(heading.GetFlag());
}

TEST_F(DeclaredRows, EveryStepIsRecordedAtItsRegistrationIndex) {
    const auto& record = set.WalkRecord();
    ASSERT_EQ(record.size(), set.Params().size());
    EXPECT_EQ(index, record.size());
    EXPECT_EQ(record.size(), std::size(kRows) + 2) << "the numbered run gives three items";
    for (size_t i = 0; i < record.size(); ++i) {
        EXPECT_EQ(record[i].item, set.Params()[i]);
        EXPECT_EQ(record[i].id, set.Params()[i]->id);
        if (record[i].id >= 0) EXPECT_EQ(set.GetIndex(record[i].id), static_cast<int>(i));
    }
    ASSERT_EQ(set.Sections().size(), 1u);
    EXPECT_EQ(set.Sections()[0].count, record.size());
}

TEST_F(DeclaredRows, FloatRangesDecimalsModesAndInitialValues) {
    auto& lp = Item<PFloat>(PARAM_LowpassFilterFrequency);
    EXPECT_EQ(lp.decimals, -1);
    EXPECT_TRUE(lp.roundThreeDigits);
    EXPECT_FALSE(lp.roundStepped);
    EXPECT_FLOAT_EQ(lp.GetValue(kValueCurrent), 15000.0f);
    EXPECT_FLOAT_EQ(lp.GetValue(kValueFactory), 15000.0f);
    EXPECT_FLOAT_EQ(lp.minimum.load(), 20.0f);
    EXPECT_FLOAT_EQ(lp.maximum.load(), 20000.0f);

    auto& hp = Item<PFloat>(PARAM_HighpassFilterFrequency);
    EXPECT_EQ(hp.decimals, 0);
    EXPECT_TRUE(hp.roundStepped);
    EXPECT_FALSE(hp.roundThreeDigits);

    auto& fromZero = Item<PFloatDb>(PARAM_FM_LowpassFilterFrequency);
    EXPECT_NEAR(fromZero.minimum.load(), 1e-5f, 1e-9f);
    EXPECT_TRUE(fromZero.zeroAllowed) << "the item keeps that its minimum was 0";
    auto& range = Item<PFloatDb>(PARAM_AM_LowpassFilterFrequency);
    EXPECT_NEAR(20.0 * std::log10(range.minimum.load()), -12.0, 1e-4);
    EXPECT_NEAR(20.0 * std::log10(range.maximum.load()), 6.0, 1e-4);
    EXPECT_NEAR(range.minimum.load(), 0.2512f, 1e-4f);
    EXPECT_NEAR(range.maximum.load(), 1.9953f, 1e-4f);
    EXPECT_FALSE(range.zeroAllowed);

    EXPECT_EQ(Item<PInt>(PARAM_DSO_HostOutput).GetValue(kValueCurrent), 7);
    EXPECT_EQ(Item<PInt>(PARAM_FM_RDS_PI).GetValue(kValueCurrent), 0xBEEF);
    EXPECT_EQ(Item<PEnum>(PARAM_FM_RDS_AFAB).GetValue(kValueCurrent), 2);
    EXPECT_EQ(Item<PInt>(PARAM_FM_RDS_PTY).GetValue(kValueCurrent), 42);
    EXPECT_FLOAT_EQ(Item<PFloat>(PARAM_FM_RDS_DynamicPTY).GetValue(kValueCurrent), 4.0f);
    EXPECT_TRUE(Item<PBool>(PARAM_FM_Enabled).GetValue(kValueCurrent));
}

TEST_F(DeclaredRows, WideIntegerLabelsFormatTheirWholeValue) {
    auto& pi = Item<PInt>(PARAM_FM_RDS_PI);
    EXPECT_STREQ(pi.GetLabelText(0, 0), "PI|BEEF");
    auto& count = Item<PInt>(PARAM_DSO_HostOutput);
    EXPECT_STREQ(count.GetLabelText(0, 0), "Count|7 items");
    EXPECT_STREQ(Item<PInt>(PARAM_FM_RDS_PTY).GetLabelText(0, 0), "PTY|042");
}

TEST_F(DeclaredRows, PostSettingsAndTheStatusLampStayOutOfFilesAndScopes) {
    auto& lamp = Item<PBool>(PARAM_AM_Enabled);
    EXPECT_FALSE(lamp.IsSaved());
    for (int s = 0; s < kScopeCount; ++s) EXPECT_FALSE(lamp.IsIncluded(s)) << s;
    auto& sw = Item<PBool>(PARAM_FM_Enabled);
    EXPECT_TRUE(sw.IsSaved());
    EXPECT_TRUE(sw.IsIncluded(0));

    EXPECT_FALSE(set.GetParam(PARAM_LowpassFilterFrequency)->visible.load());
    Param& hp = *set.GetParam(PARAM_HighpassFilterFrequency);
    EXPECT_FALSE(hp.IsSaved());
    EXPECT_FALSE(hp.active.load());
    EXPECT_EQ(hp.webWidth, 50);
    EXPECT_FALSE(set.GetParam(PARAM_DSO_HostOutput)->IsInPresets(true));
    EXPECT_TRUE(set.GetParam(PARAM_FM_RDS_PI)->IsInPresets(true));
}

}  // namespace

namespace {

// Every recorded item, checked against the row that made it, whatever the table holds.
TEST_F(DeclaredRows, EveryRecordedItemEqualsTheRowThatMadeIt) { testsupport::expect_recorded_items_equal_rows(set); }
}  // namespace
