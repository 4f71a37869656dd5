// Declaration rows: what declaring a table makes of each row, and the record the passes walk;
// families declared band by band, the builder's context, rows made from rows and the compiler's
// checks of the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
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
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/row_checks.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_rows.h"
#include "support/test_engine.h"

namespace {

// Returns the record that make_param_names fills through a reference, so that constants can be
// initialised from it. A null second name gives a record of one name.
ParamNames section_record(const char* a, const char* b) {
    ParamNames n;
    make_param_names(n, a, b);
    return n;
}
const ParamNames kFirstSection = section_record("Test - First", "Common");
// A section stays in force until a later row names another. The first covers the rows from the
// page on, and this one takes over at the "DbZero" row and holds to the end of the table.
const ParamNames kSecondSection = section_record("Test - Second", nullptr);

// The row table calls data() on this vector during its own initialisation, so the vector must be
// defined above it. The enum row states its option count separately as 3, which has to match the
// entries here.
const std::vector<EnumOption> kOptions = {{0, "Off", "Off"}, {1, "Slow", "Slow"}, {2, "Fast", "Fast"}};

// A class with engine pointers of its own, made by the row's function.
Param* make_dc_wave(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // The row and both name records are ignored: the item takes only its identifier from the
    // declaration, and its engine pointers are null.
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
// The table keeps a pointer to the rows and their count, so the rows need static storage; the
// count follows the array by itself.
const SectionTable kTable{"test", kRows, static_cast<int>(std::size(kRows))};

// Every test gets a fresh model with the whole table already declared. The set is a reference into
// the model, so the model has to be declared before it.
class DeclaredRows : public ::testing::Test {
protected:
    void SetUp() override {
        // Switched on before declaring, so the checks cover the declaration as well as the later
        // passes.
        set.walkChecks = true;
        // A placeholder section for rows that come before any section of their own. The table's
        // first row names one, so none of the texts compared below show this name.
        make_param_names(group, "FAKE DUMMY", nullptr);
        set.DeclareSection(kTable, index, group);
    }
    // The cast is not checked, so the caller must name the class the row makes or a base of it.
    // Hex and Dec items are read as PInt, for example, and a FloatRev item as PFloat.
    template <class T>
    T& Item(int32_t id) {
        Param* p = set.GetParam(id);
        EXPECT_NE(p, nullptr) << id;
        return *static_cast<T*>(p);
    }
    Model model;
    ParSet& set = *model.GetParSet();
    // DeclareSection takes the index by reference and advances it by one for each item, so
    // afterwards it equals the number of items declared.
    uint32_t index = 0;
    ParamNames group;
};

// What one item should carry after declaration. Alternate texts a row leaves out are expected as
// empty texts, not null.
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

// The expected texts differ from the rows where declaring changes them. The key "FmEnabledLong" is
// cut to 8 characters, "FmEnable". Integer labels are widened, "%d" to "%lld" and "%04X" to
// "%04llX", while the reversed float keeps its "%d". In the numbered run "Band %d|%%s" becomes
// "Band 1|%s": the counter is filled in and the doubled percent sign collapses to one.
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
    // The count covers only the labels the row gives, here the long and the short one.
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

// The passes rely on the record and the item list running in step: entry i of one is entry i of
// the other, and looking up an identifier leads back to i.
TEST_F(DeclaredRows, EveryStepIsRecordedAtItsRegistrationIndex) {
    const auto& record = set.WalkRecord();
    // Stops the test when the lengths differ, since the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(record.size(), set.Params().size());
    EXPECT_EQ(index, record.size());
    // The row with a repeat of 3 adds two items beyond its own; the other rows give one each.
    EXPECT_EQ(record.size(), std::size(kRows) + 2) << "the numbered run gives three items";
    for (size_t i = 0; i < record.size(); ++i) {
        EXPECT_EQ(record[i].item, set.Params()[i]);
        EXPECT_EQ(record[i].id, set.Params()[i]->id);
        // Only identifiers from 0 up are looked up by index; for a negative one just the recorded
        // identifier is compared.
        if (record[i].id >= 0) {
            EXPECT_EQ(set.GetIndex(record[i].id), static_cast<int>(i));
        }
    }
    // One DeclareSection call makes one section entry, and its count includes the repeated items.
    ASSERT_EQ(set.Sections().size(), 1u);
    EXPECT_EQ(set.Sections()[0].count, record.size());
}

// Covers what declaring derives from the numeric columns: rounding modes, limits converted through
// dB, and the initial value.
TEST_F(DeclaredRows, FloatRangesDecimalsModesAndInitialValues) {
    auto& lp = Item<PFloat>(PARAM_LowpassFilterFrequency);
    // The row's decimals column holds 301989887, which is 0x12000000 - 1. It comes out as -1
    // decimals with three-digit rounding on. The highpass row's 285212672 is 0x11000000 and comes
    // out as 0 decimals with stepped rounding.
    EXPECT_EQ(lp.decimals, -1);
    EXPECT_TRUE(lp.roundThreeDigits);
    EXPECT_FALSE(lp.roundStepped);
    EXPECT_FLOAT_EQ(lp.GetValue(kValueCurrent), 15000.0f);
    // The row's one initial value fills both the current and the factory value.
    EXPECT_FLOAT_EQ(lp.GetValue(kValueFactory), 15000.0f);
    EXPECT_FLOAT_EQ(lp.minimum.load(), 20.0f);
    EXPECT_FLOAT_EQ(lp.maximum.load(), 20000.0f);

    auto& hp = Item<PFloat>(PARAM_HighpassFilterFrequency);
    EXPECT_EQ(hp.decimals, 0);
    EXPECT_TRUE(hp.roundStepped);
    EXPECT_FALSE(hp.roundThreeDigits);

    auto& fromZero = Item<PFloatDb>(PARAM_FM_LowpassFilterFrequency);
    // Zero has no logarithm, so a minimum of 0 is replaced by 1e-5, which is -100 dB. The
    // zeroAllowed flag keeps the fact that the row asked for 0.
    EXPECT_NEAR(fromZero.minimum.load(), 1e-5f, 1e-9f);
    EXPECT_TRUE(fromZero.zeroAllowed) << "the item keeps that its minimum was 0";
    auto& range = Item<PFloatDb>(PARAM_AM_LowpassFilterFrequency);
    // Limits are rounded in dB and converted back. The row's 0.25 is -12.04 dB, which becomes -12
    // dB and so 0.2512; its 2 is 6.02 dB, which becomes 6 dB and so 1.9953. A limit read back is
    // therefore not exactly the number in the row.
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

// Formats the widened labels with real values. The padding survives the widening: "%03d" still
// gives 042 for 42, and "%04X" still gives BEEF for 0xBEEF.
TEST_F(DeclaredRows, WideIntegerLabelsFormatTheirWholeValue) {
    auto& pi = Item<PInt>(PARAM_FM_RDS_PI);
    EXPECT_STREQ(pi.GetLabelText(0, 0), "PI|BEEF");
    auto& count = Item<PInt>(PARAM_DSO_HostOutput);
    EXPECT_STREQ(count.GetLabelText(0, 0), "Count|7 items");
    EXPECT_STREQ(Item<PInt>(PARAM_FM_RDS_PTY).GetLabelText(0, 0), "PTY|042");
}

TEST_F(DeclaredRows, PostSettingsAndTheStatusLampStayOutOfFilesAndScopes) {
    // The lamp's row has no post settings at all. Its style of 2 is the only payload column it
    // sets, and that alone keeps it out of files and scopes, while the switch with style 1 is
    // saved.
    auto& lamp = Item<PBool>(PARAM_AM_Enabled);
    EXPECT_FALSE(lamp.IsSaved());
    for (int s = 0; s < kScopeCount; ++s) EXPECT_FALSE(lamp.IsIncluded(s)) << s;
    auto& sw = Item<PBool>(PARAM_FM_Enabled);
    EXPECT_TRUE(sw.IsSaved());
    EXPECT_TRUE(sw.IsIncluded(0));

    // Hiding clears only the visible flag. The highpass row combines two post settings with a
    // bitwise or, and both take effect: it is neither saved nor active.
    EXPECT_FALSE(set.GetParam(PARAM_LowpassFilterFrequency)->visible.load());
    Param& hp = *set.GetParam(PARAM_HighpassFilterFrequency);
    EXPECT_FALSE(hp.IsSaved());
    EXPECT_FALSE(hp.active.load());
    EXPECT_EQ(hp.webWidth, 50);
    // The PI item has no post setting and serves as the counterpart, so the exclusion is shown to
    // come from the row's flag.
    EXPECT_FALSE(set.GetParam(PARAM_DSO_HostOutput)->IsInPresets(true));
    EXPECT_TRUE(set.GetParam(PARAM_FM_RDS_PI)->IsInPresets(true));
}

}  // namespace

namespace {

// Every recorded item, checked against the row that made it, whatever the table holds.
TEST_F(DeclaredRows, EveryRecordedItemEqualsTheRowThatMadeIt) { testsupport::expect_recorded_items_equal_rows(set); }
}  // namespace

// ---- families, the builder's context, rows made from rows ----
namespace {

// The family test places its members at offsets that cannot meet with three bands: 0 to 2, 10 to
// 12, 20 to 21, 100 to 102, and the matrix at 30, 31, 40, 41, 50 and 51. A new member or band
// needs offsets outside these.
constexpr int32_t kGrid = PARAM_RDS_AFB_LOCAL_875;  // 205 consecutive identifiers
// One identifier per band, taken by band index, so a family of three bands needs three entries.
constexpr int32_t kListed[] = {kGrid + 100, kGrid + 101, kGrid + 102};

// The count item: its declare hook hands its value to the builder's context.
void count_declared(ParSet& set, Param& item, int, int) { set.build.SetBands(get_current_int_value(&item)); }
// A matrix cell's hook records both counters of its step.
std::vector<std::pair<int, int>> cell_steps;
// The walk passes the band number, counted from 1, but not the column, so the column is read from
// the current step, where it counts from 0. Band 1, column 2 is recorded as {1, 1}.
void cell_hook(ParSet& set, Param&, int mode, int number) {
    if (mode == kWalkStore) cell_steps.push_back({number, set.CurrentStep()->inner});
}

// Gives the address of the first cell only; the row's two byte steps reach the rest. For band
// index 2 and column index 1 that is 2 * 9 + 1 = 19 floats further on, which is cell [2][1].
void* cells(Common& c) { return &c.settings->autoEq.couplingMatrixStored[0][0]; }

// The family runs through all members for one band before it goes to the next, so their order here
// is the order of items within a band. Entries 1, 3 and 4 are also used by index further down, so
// inserting or moving a member means changing those uses too.
constexpr SectionRow kMembers[] = {
    // Every band: a switch numbered with the band number, its key padded with a blank.
    {.cls = RowClass::Bool, .id = kGrid, .key = "Sw%2d", .name = "Switch band %d", .labels = {"Band %d|%%s"},
     .payload = {.style = 0, .flag = false}, .declareEnabled = band_in_use},
    // From band 1: labels numbered with the band below (k), the key padded with a zero.
    {.cls = RowClass::Float, .id = kGrid + 10, .key = "Lo%02d", .name = "Lower band %d",
     .labels = {"From {%d}|%%.0f dB"}, .firstK = 1, .labelBase = 0,
     .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256, .curve = 1}, .initValue = 12,
     .declareEnabled = band_in_use},
    // Up to band 1 of 3: labels numbered with the band above (k + 2).
    {.cls = RowClass::Float, .id = kGrid + 20, .key = "Up%d", .name = "Upper band %d", .labels = {"To {%d}|%%.0f dB"},
     .lastK = 1, .labelBase = 2, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256, .curve = 1},
     .initValue = 12, .declareEnabled = band_before_last},
    // Explicit identifiers; texts numbered k + 2.
    {.cls = RowClass::Bool, .id = kGrid + 100, .key = "L%d", .name = "Listed %d", .labels = {"Listed|%s"},
     .fixedLabels = true, .ids = kListed, .textBase = 2, .payload = {.style = 0, .flag = false}},
    // A matrix row: two columns per band, ten identifiers apart per band; engine cells of a 9 x 9
    // array.
    {.cls = RowClass::Float, .id = kGrid + 30, .key = "M%d-%d", .name = "Band %d to %d", .labels = {"Cell|%.1f"},
     .fixedLabels = true, .idStep = 10, .inner = 2, .idStep2 = 1,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .curve = 1}, .init = InitSource::Engine,
     .engine = cells, .engineStep = 9 * sizeof(float), .engineStep2 = sizeof(float), .declareEnabled = cell_in_use,
     .hook = cell_hook, .hookModes = walk_mode_bit(kWalkStore)},
};
constexpr RowFamily kFamily = row_family(kMembers, 3);
const EnumOption kCounts[] = {{1, "1", "1"}, {2, "2", "2"}, {3, "3", "3"}};
// Filled at start-up, yet the constexpr rows below may refer to it, because they hold only its
// address, which is fixed at compile time.
const ParamNames kFamilySection = section_record("Test - Bands", nullptr);
// The count row has to come before the family: its declare hook puts the number of bands into the
// context, and the members' enabling conditions read it from there. The switch after the family
// shows that registration goes on normally behind it.
constexpr SectionRow kFamilyRows[] = {
    {.cls = RowClass::Enum, .id = PARAM_FM_RDS_AFAB, .key = "Count", .name = "Count", .labels = {"Count|%s"},
     .payload = {.resolution = 8, .options = kCounts, .optionCount = 3}, .initValue = 2, .hook = count_declared,
     .hookModes = walk_mode_bit(kWalkDeclare), .section = &kFamilySection},
    {.cls = RowClass::Family, .family = &kFamily},
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "After", .name = "After", .labels = {"After|%s"},
     .payload = {.style = 0, .flag = false}},
};
const SectionTable kFamilyTable{"family", kFamilyRows, static_cast<int>(std::size(kFamilyRows))};
// The checks take a list of spans, so uniqueness can be tested across several row arrays together;
// here there is one.
constexpr RowSpan kFamilySpans[] = {{kFamilyRows, std::size(kFamilyRows)}};
static_assert(row_families_well_formed(kFamilySpans));
static_assert(row_ids_unique(kFamilySpans));
static_assert(row_keys_unique(kFamilySpans));
static_assert(row_saved_names_unique(kFamilySpans));
// Band index 2 times the step of 10, plus column index 1 times the step of 1, gives 21 above the
// row's first identifier.
static_assert(row_item_id(kMembers[4], 2, 1) == kGrid + 30 + 21);
// With a list of identifiers, band index 1 takes the second entry of the list and the row's steps
// play no part.
static_assert(row_item_id(kMembers[3], 1) == kGrid + 101);

// The checks see what the declaration makes: planted faults make them false.
constexpr SectionRow kOverlapMembers[] = {
    {.cls = RowClass::Bool, .id = kGrid, .key = "A%d", .name = "A %d", .labels = {"A|%s"}},
    {.cls = RowClass::Bool, .id = kGrid + 2, .key = "B%d", .name = "B %d", .labels = {"B|%s"}},
};
constexpr RowFamily kOverlap = row_family(kOverlapMembers, 3);  // band 2 of A is band 0 of B
constexpr SectionRow kOverlapRows[] = {{.cls = RowClass::Family, .family = &kOverlap}};
constexpr RowSpan kOverlapSpans[] = {{kOverlapRows, 1}};
static_assert(!row_ids_unique(kOverlapSpans), "identifiers of two members overlap");
constexpr SectionRow kPaddedMembers[] = {
    {.cls = RowClass::Bool, .id = kGrid, .key = "Band%2d", .name = "A %d", .labels = {"A|%s"}},
};
// With nine bands the fourth number is 4, and "%2d" pads it with a blank to "Band 4", the key of
// the plain row below. Identifiers run from offset 0 to 8 and then 50, so nothing but the key
// collides.
constexpr RowFamily kPadded = row_family(kPaddedMembers, 9);
constexpr SectionRow kPaddedRows[] = {
    {.cls = RowClass::Family, .family = &kPadded},
    {.cls = RowClass::Bool, .id = kGrid + 50, .key = "Band 4", .name = "Other", .labels = {"O|%s"}},
};
constexpr RowSpan kPaddedSpans[] = {{kPaddedRows, 2}};
static_assert(!row_keys_unique(kPaddedSpans), "\"Band%2d\" gives \"Band 4\"");
constexpr SectionRow kHearRow[] = {
    {.cls = RowClass::Bool, .id = kGrid, .key = "H", .name = "Hear", .labels = {"Hear|%s"}}};
constexpr RowSpan kHearSpans[] = {{kHearRow, 1}};
// This row and the marked one below differ only in kPostHear, so the change in the result can come
// from nothing else.
static_assert(!row_hears_unsaved(kHearSpans));
constexpr SectionRow kHearMarked[] = {{.cls = RowClass::Bool, .id = kGrid, .key = "H", .name = "Hear",
                                       .labels = {"Hear|%s"}, .post = kPostHear}};
constexpr RowSpan kHearMarkedSpans[] = {{kHearMarked, 1}};
static_assert(row_hears_unsaved(kHearMarkedSpans));
constexpr SectionRow kBadMembers[] = {
    {.cls = RowClass::Bool, .id = kGrid, .key = "A%d", .name = "A %d", .labels = {"A|%s"}, .lastK = 5}};
// Three bands have the indexes 0 to 2, so the member's last band of 5 lies outside the family.
constexpr RowFamily kBad = row_family(kBadMembers, 3);
constexpr SectionRow kBadRows[] = {{.cls = RowClass::Family, .family = &kBad}};
constexpr RowSpan kBadSpans[] = {{kBadRows, 1}};
static_assert(!row_families_well_formed(kBadSpans), "a member's last band beyond the family");

// Declaring is left to a call in each test, while the engine, model and set are made fresh for it.
// The engine is declared before the model and is therefore destroyed after it, so the set's engine
// pointer stays valid as long as the set exists.
class FamilyRows : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists, so the processor detection and FFT tables
    // are ready when the test engine is built.
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
    // The engine is attached before declaring because the matrix row takes its initial values from
    // engine cells at that moment.
    void Declare() {
        set.walkChecks = true;
        set.AttachEngine(engine.get());
        make_param_names(group, "FAKE DUMMY", nullptr);
        set.DeclareSection(kFamilyTable, index, group);
    }
    testsupport::TestEngine engine = testsupport::make_test_engine();
    Model model;
    ParSet& set = *model.GetParSet();
    uint32_t index = 0;
    ParamNames group;
};

TEST_F(FamilyRows, AFamilyDeclaresBandByBandWithItsRangesIdentifiersAndNumbers) {
    Declare();
    struct Step {
        int32_t id;
        const char* key;
        const char* name;
        const char* label;
        bool enabled;  // with the count at 2
    };
    // The order is part of the expectation. The count gives one item, the three bands give 5, 6
    // and 5, and the switch after them gives one, 18 in all. Band 1 lacks the lower slope, because
    // that member starts at index 1, and band 3 lacks the upper one, because that member ends
    // there.
    const Step steps[] = {
        {PARAM_FM_RDS_AFAB, "Count", "Count", "Count|%s", true},
        // Band 0: no lower neighbour.
        {kGrid, "Sw 1", "Switch band 1", "Band 1|%s", true},
        {kGrid + 20, "Up1", "Upper band 1", "To {2}|%.0f dB", true},
        {kGrid + 100, "L2", "Listed 2", "Listed|%s", true},
        {kGrid + 30, "M1-1", "Band 1 to 1", "Cell|%.1f", true},
        {kGrid + 31, "M1-2", "Band 1 to 2", "Cell|%.1f", true},
        // Band 1: the last in use has no used band above it.
        {kGrid + 1, "Sw 2", "Switch band 2", "Band 2|%s", true},
        {kGrid + 11, "Lo02", "Lower band 2", "From {1}|%.0f dB", true},
        {kGrid + 21, "Up2", "Upper band 2", "To {3}|%.0f dB", false},
        {kGrid + 101, "L3", "Listed 3", "Listed|%s", true},
        {kGrid + 40, "M2-1", "Band 2 to 1", "Cell|%.1f", true},
        {kGrid + 41, "M2-2", "Band 2 to 2", "Cell|%.1f", true},
        // Band 2: past the count, and no upper slope row at all.
        {kGrid + 2, "Sw 3", "Switch band 3", "Band 3|%s", false},
        {kGrid + 12, "Lo03", "Lower band 3", "From {2}|%.0f dB", false},
        {kGrid + 102, "L4", "Listed 4", "Listed|%s", true},
        {kGrid + 50, "M3-1", "Band 3 to 1", "Cell|%.1f", false},
        {kGrid + 51, "M3-2", "Band 3 to 2", "Cell|%.1f", false},
        {PARAM_FM_Enabled, "After", "After", "After|%s", true},
    };
    const auto& record = set.WalkRecord();
    ASSERT_EQ(record.size(), std::size(steps));
    // The number is worked out from the table and the start-up context alone, and has to agree
    // with what the declaration really made.
    EXPECT_EQ(table_item_count(kFamilyTable, set.startup), static_cast<int>(std::size(steps)));
    EXPECT_EQ(index, std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.key);
        Param& p = *record[i].item;
        EXPECT_EQ(p.id, s.id);
        EXPECT_EQ(record[i].id, s.id);
        EXPECT_STREQ(p.GetKey(), s.key);
        EXPECT_STREQ(p.GetLongNames()->names[0], s.name);
        EXPECT_STREQ(p.GetDeclaredLabels().labels[0], s.label);
        // With a count of 2, band 2 is in use but its upper slope is not, since no used band lies
        // above it. The listed switches have no condition, so the one for band 3 stays active past
        // the count.
        EXPECT_EQ(p.active.load(), s.enabled);
        EXPECT_STREQ(p.GetAltNames()->Chosen(), "Test - Bands");
    }
    // The oracle of every class agrees (printf of each format with the item's counters).
    testsupport::expect_recorded_items_equal_rows(set);
}

// Takes the matrix items through the passes in both directions: values set on the items must
// arrive in the engine, and a value changed in the engine must come back to its item.
TEST_F(FamilyRows, EveryPassWalksTheFamilyAndMovesEachCellToItsOwnField) {
    Declare();
    // Declared from the engine's cells: the identity matrix.
    EXPECT_FLOAT_EQ(static_cast<PFloat*>(set.GetParam(kGrid + 30))->GetValue(kValueCurrent), 1.0f);
    // Cell [0][1] lies off the diagonal. Together with the 1 read before it, this shows that the
    // column step is already applied when initial values are read.
    EXPECT_FLOAT_EQ(static_cast<PFloat*>(set.GetParam(kGrid + 31))->GetValue(kValueCurrent), 0.0f);
    // The six cells get 0.1 to 0.6, all different, so an item stored into a neighbour's cell is
    // noticed.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 2; ++j)
            static_cast<PFloat*>(set.GetParam(kGrid + 30 + 10 * k + j))->SetValue(0.1f * static_cast<float>(1 + 2 * k + j));
    // The list is shared by the whole program, so steps left by an earlier store are dropped
    // before counting.
    cell_steps.clear();
    // With the walk checks on, a step out of place would stop the program.
    set.ProcessChanges();
    set.ApplyUserRights();
    set.UpdateVisibility();
    set.StoreToEngine();
    // A reference to the engine's own array, not a copy, so the checks see what the store wrote.
    const float(&m)[9][9] = engine->settings->autoEq.couplingMatrixStored;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 2; ++j) EXPECT_FLOAT_EQ(m[k][j], 0.1f * static_cast<float>(1 + 2 * k + j)) << k << j;
    // The diagonal start leaves this cell at 0, and a store running past the two columns would
    // have changed it.
    EXPECT_FLOAT_EQ(m[0][2], 0.0f) << "no third column";
    // The hook records in the store pass alone, so the several passes above leave just one entry
    // per cell, band by band with the columns inside.
    EXPECT_EQ(cell_steps, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}));
    // Band index 2 and column index 1 belong to the item at offset 30 + 20 + 1 = 51, which is read
    // back after the load.
    engine->settings->autoEq.couplingMatrixStored[2][1] = 0.75f;
    set.LoadFromEngine();
    EXPECT_FLOAT_EQ(static_cast<PFloat*>(set.GetParam(kGrid + 51))->GetValue(kValueCurrent), 0.75f);
    // The current step exists only while a pass is running, so hooks may use it but code outside a
    // walk finds null.
    EXPECT_EQ(set.CurrentStep(), nullptr);
}

// A count from a damaged file only enables: the family's own count bounds the loops.
TEST(BuildContext, ACountOutOfRangeEnablesAllOrNoneAndBoundsNoLoop) {
    struct Case {
        int64_t count;
        int32_t held;
        bool first, last;
    };
    // The count is held between -1 and 1000: -5 becomes -1, and 2 to the power of 40 becomes 1000.
    // Cutting that last count to 32 bits instead would leave 0 and disable every band.
    const Case cases[] = {{0, 0, false, false}, {1, 1, true, false}, {9, 9, true, true},
                          {12, 12, true, true}, {-5, -1, false, false}, {int64_t(1) << 40, 1000, true, true}};
    for (const Case& c : cases) {
        BuildContext b;
        b.SetBands(c.count);
        EXPECT_EQ(b.bands, c.held) << c.count;
        EXPECT_EQ(band_in_use(b, 0, 0), c.first) << c.count;
        // Index 8 is the ninth band, so it needs a count of at least 9.
        EXPECT_EQ(band_in_use(b, 8, 0), c.last) << c.count;
        // The ninth band has a used band above it only from a count of 10 on, so a count of 9
        // gives false here though the band itself is in use.
        EXPECT_EQ(band_before_last(b, 8, 0), c.count > 9) << c.count;
        // This condition looks at the count and not at the band: index 0 passes as soon as two
        // bands are held.
        EXPECT_EQ(bands_above_one(b, 0, 0), c.held > 1) << c.count;
    }
    BuildContext flags;
    flags.SetFlag(4, true);
    flags.SetFlag(1, true);
    // Clearing one flag must leave the other one set.
    flags.SetFlag(4, false);
    EXPECT_TRUE(flags.Flag(1));
    EXPECT_FALSE(flags.Flag(4));
}

TEST(RowSchema, AsRowChangesOnlyTheColumnsItNames) {
    constexpr SectionRow base = kMembers[1];
    // The function changes a copy of the base row at compile time and leaves the base as it was.
    // That lets one member serve as the pattern for others without repeating its columns.
    constexpr SectionRow changed = as_row(base, [](SectionRow& r) {
        r.id = kGrid + 60;
        r.key = "Other%d";
        r.lastK = 1;
        r.payload.maximum = 24;
    });
    static_assert(changed.id == kGrid + 60 && changed.lastK == 1 && changed.payload.maximum == 24);
    EXPECT_FALSE(changed == base);
    // Puts the four named columns back and compares the whole row, so a change to a column not
    // listed here would show as well.
    SectionRow back = changed;
    back.id = base.id;
    back.key = base.key;
    back.lastK = base.lastK;
    back.payload.maximum = base.payload.maximum;
    EXPECT_TRUE(back == base) << "a column as_row was not asked to change differs";
}

// The text of a format for an item's counters, as the declaration and the checks make it.
TEST(RowSchema, FormatsTakeTheCountersPaddedAsTheyAsk) {
    // The two counters fill the format's integer places in order, and the second is ignored where
    // the format has only one. looped says whether counters are filled in at all; collapse says
    // whether doubled percent signs are halved.
    struct Case {
        const char* format;
        int first, second;
        bool looped, collapse;
        const char* text;
    };
    // Collapsing turns "%%.0f %%%%" into "%.0f %%", a format that can be printed once more with
    // the item's value. Without it "50%%" stays as written. A value format such as "%.1f" is no
    // counter and passes through unchanged.
    const Case cases[] = {
        {"NCMTh%2d", 1, 1, true, false, "NCMTh 1"},
        {"NCMEVo%02d", 1, 1, true, false, "NCMEVo01"},
        {"NCGStp%d", 1, 1, true, false, "NCGStp1"},
        {"NCMTh%2d", 10, 1, true, false, "NCMTh10"},
        {"Mb3Cp%d-%d", 2, 3, true, false, "Mb3Cp2-3"},
        {"x%5d|", 12, 0, true, false, "x   12|"},
        {"Reduce band %d by|%%.0f %%%%", 3, 0, true, true, "Reduce band 3 by|%.0f %%"},
        {"Attack (time to drop 86%% in ms)", 1, 0, false, false, "Attack (time to drop 86%% in ms)"},
        {"Band %d at 50%%", 2, 0, true, false, "Band 2 at 50%%"},
        {"Gain|%.1f dB", 4, 0, true, true, "Gain|%.1f dB"},
    };
    for (const Case& c : cases) {
        // The limit given to expand leaves out the closing zero, so the buffer is one character
        // larger than it.
        char out[101];
        row_checks::expand(c.format, c.first, c.second, c.looped, c.collapse, out, 100);
        EXPECT_STREQ(out, c.text) << c.format;
    }
    char cut[9];
    // The nine characters of "NCMFlatPr" are cut to the limit of 8, and the result is still
    // terminated.
    row_checks::expand("NCMFlatPr", 1, 1, false, false, cut, 8);
    EXPECT_STREQ(cut, "NCMFlatP");
}

}  // namespace
