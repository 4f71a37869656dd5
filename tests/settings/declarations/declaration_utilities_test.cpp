// Numbered texts in rotating scratch buffers, and the shared transmitter and filter conditions.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/comma_locale.h"
#include "support/test_support.h"

namespace {

// Lines a Python program prints; empty when Python could not run.
std::vector<std::string> python_lines(const std::string& program) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/oracle.py";
    testsupport::write_file(path, program);
    std::vector<std::string> lines;
    FILE* pipe = popen(("/usr/bin/python3 " + path).c_str(), "r");
    if (!pipe) return lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    if (pclose(pipe) != 0) lines.clear();
    return lines;
}

using testsupport::CommaLocale;

TEST(ScratchTexts, TheNinthFormatCallReusesTheFirstBuffer) {
    Model model;
    ParSet& set = *model.GetParSet();
    std::vector<const char*> texts;
    for (int32_t i = 1; i <= 8; ++i) texts.push_back(set.FormatText("Item %d", &i));
    for (int32_t i = 1; i <= 8; ++i) EXPECT_EQ(std::string(texts[i - 1]), "Item " + std::to_string(i));
    const int32_t nine = 9;
    const char* ninth = set.FormatText("Item %d", &nine);
    EXPECT_EQ(ninth, texts[0]);
    EXPECT_STREQ(texts[0], "Item 9");
    EXPECT_STREQ(texts[7], "Item 8") << "the eighth is still intact";
    std::string huge(20000, 'x');
    const char* cut = set.FormatText(huge.c_str(), &nine);
    EXPECT_EQ(std::strlen(cut), static_cast<size_t>(ParSet::kScratchSize - 1)) << "bounded to its buffer";
}

TEST(ScratchTexts, NumberedTextsMatchPythonFormattingEvenUnderADecimalCommaLocale) {
    struct FloatCase {
        const char* format;
        float value;
    };
    const FloatCase floats[] = {{"AF same %.1f", 87.5f},  {"%.1f", 3.75f},      {"%.2f", 0.125f},
                                {"%5.1f|%%s", -2.25f},    {"%g", 1e-5f},        {"%.3f", 107.9f},
                                {"%.1f", 99.95f},         {"AF local %.1f", (875 + 1) / 10.0f}};
    struct IntCase {
        const char* format;
        int32_t value;
    };
    const IntCase ints[] = {{"FmRAF%d", 7}, {"AF{%2d}|%%s", 3}, {"%04X", 48879}, {"%+d", -5}, {"AFBS%d", 1079}};
    std::string program = "import struct\ndef f32(x):\n    return struct.unpack('f', struct.pack('f', x))[0]\n";
    for (const FloatCase& c : floats)
        program += "print(" + std::string("'") + c.format + "' % f32(" + std::to_string(c.value) + "))\n";
    for (const IntCase& c : ints) program += "print('" + std::string(c.format) + "' % " + std::to_string(c.value) + ")\n";
    // std::to_string prints six decimals: exact enough for every float above once rounded to float.
    const std::vector<std::string> expected = python_lines(program);
    ASSERT_EQ(expected.size(), std::size(floats) + std::size(ints)) << "python3 did not run";

    CommaLocale comma;
    if (!comma.active) GTEST_SKIP() << "no locale tools to make a decimal-comma locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 3.75);
    ASSERT_STREQ(probe, "3,8") << "the global locale writes a decimal comma";
    Model model;
    ParSet& set = *model.GetParSet();
    size_t k = 0;
    for (const FloatCase& c : floats) EXPECT_EQ(set.FormatFloat(c.format, &c.value), expected[k++]) << c.format;
    for (const IntCase& c : ints) EXPECT_EQ(set.FormatText(c.format, &c.value), expected[k++]) << c.format;
}

// The band-pass line and the settings it reads, declared as rows.
const SectionRow kFilterRows[] = {
    {.cls = RowClass::Float, .id = PARAM_HighpassFilterFrequency, .key = "Hp", .name = "Hp", .labels = {"Hp|%.1f"},
     .payload = {.minimum = -1e9, .maximum = 1e9}},
    {.cls = RowClass::Float, .id = PARAM_LowpassFilterFrequency, .key = "Lp", .name = "Lp", .labels = {"Lp|%.1f"},
     .payload = {.minimum = -1e9, .maximum = 1e9}},
    {.cls = RowClass::Bool, .id = PARAM_AM_LowpassFilterFrequency_Enabled, .key = "AmLpOn", .labels = {"A|%s"}},
    {.cls = RowClass::Float, .id = PARAM_AM_LowpassFilterFrequency, .key = "AmLp", .labels = {"Am|%.1f"},
     .payload = {.minimum = 0, .maximum = 1e9}},
    {.cls = RowClass::Bool, .id = PARAM_FM_LowpassFilterFrequency_Enabled, .key = "FmLpOn", .labels = {"F|%s"}},
    {.cls = RowClass::Float, .id = PARAM_FM_LowpassFilterFrequency, .key = "FmLp", .labels = {"Fm|%.1f"},
     .payload = {.minimum = 0, .maximum = 1e9}},
};
const SectionTable kFilterTable{"filters", kFilterRows, static_cast<int>(std::size(kFilterRows))};

class FilterLine : public ::testing::Test {
protected:
    void SetUp() override {
        uint32_t index = 0;
        ParamNames group;
        set.DeclareSection(kFilterTable, index, group);
        ParamLabels labels;
        make_param_labels(labels, "Band|%d Hz");
        line = new PBandpassMini(&model, set.TextPool(), ID_BANDPASSMINI_HPF, labels);
        set.Own(line);
        set.AddParam(line, static_cast<int>(index));
    }
    void Set(int32_t id, float v) { static_cast<PFloat*>(set.GetParam(id))->SetValue(v); }
    void On(int32_t id, bool on) { static_cast<PBool*>(set.GetParam(id))->SetValue(on); }
    Model model;
    ParSet& set = *model.GetParSet();
    PBandpassMini* line = nullptr;
};

TEST_F(FilterLine, FrequenciesRoundHalfUpAndTheAmLowpassWinsOverTheFm) {
    struct Case {
        float hp, lp;
        bool amOn;
        float am;
        bool fmOn;
        float fm;
        int low, high, limit, source;
    };
    const Case cases[] = {
        {99.5f, 15000.4f, false, 0, false, 0, 100, 15000, 15000, 0},
        {99.4f, 15000.5f, false, 0, false, 0, 99, 15001, 15001, 0},
        {30, 15000, true, 4500.5f, true, 12000, 30, 15000, 4501, 1},
        {30, 15000, false, 4500, true, 11999.5f, 30, 15000, 12000, 2},
        {-3, -20, false, 0, true, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        Set(PARAM_HighpassFilterFrequency, c.hp);
        Set(PARAM_LowpassFilterFrequency, c.lp);
        On(PARAM_AM_LowpassFilterFrequency_Enabled, c.amOn);
        Set(PARAM_AM_LowpassFilterFrequency, c.am);
        On(PARAM_FM_LowpassFilterFrequency_Enabled, c.fmOn);
        Set(PARAM_FM_LowpassFilterFrequency, c.fm);
        set.FilterFrequencyCheck(kWalkVisibility);
        EXPECT_EQ(line->Low(), c.low);
        EXPECT_EQ(line->High(), c.high);
        EXPECT_EQ(line->TransmitterLimit(), c.limit);
        EXPECT_EQ(line->TransmitterKind(), c.source);
        EXPECT_EQ(line->InfoKind(), 0) << "transmitters absent count as off: never a warning";
    }
}

TEST(FrequencyToHz, HalfUpAfterClampingWhatIsNotAFrequency) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, int> cases[] = {{99.5f, 100}, {99.4f, 99},    {0.49f, 0},           {nan, 0},
                                           {-nan, 0},    {-5.0f, 0},     {3e9f, 2000000000},   {INFINITY, 2000000000},
                                           {-INFINITY, 0}, {19999.5f, 20000}};
    for (const auto& [v, hz] : cases) EXPECT_EQ(frequency_to_hz(v), hz) << v;
}

TEST_F(FilterLine, DeclaringLeavesTheLineAloneAndAShownTransmitterMakesItWarn) {
    Set(PARAM_HighpassFilterFrequency, 40);
    On(PARAM_FM_LowpassFilterFrequency_Enabled, true);
    Set(PARAM_FM_LowpassFilterFrequency, 15000);
    set.FilterFrequencyCheck(kWalkDeclare);
    EXPECT_EQ(line->Low(), 0);
    EXPECT_EQ(line->TransmitterKind(), 0);
    EXPECT_FALSE(set.FmAmCondition(kWalkDeclare));
    EXPECT_TRUE(set.FmAmCondition(kWalkChanges)) << "no transmitter declared";

    // The FM transmitter switch, on and shown: no streaming output, so the line warns.
    uint32_t index = static_cast<uint32_t>(set.Params().size());
    ParamNames group;
    static const SectionRow fmRow[] = {
        {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "FmOn", .labels = {"FM|%s"}, .initValue = 1}};
    static const SectionTable fmTable{"fm", fmRow, 1};
    set.DeclareSection(fmTable, index, group);
    for (int mode : {kWalkChanges, kWalkRights, kWalkVisibility, kWalkStore, kWalkLoad}) {
        EXPECT_FALSE(set.FmAmCondition(mode)) << mode;
        set.FilterFrequencyCheck(mode);
        EXPECT_EQ(line->InfoKind(), 1);
        EXPECT_EQ(line->TransmitterKind(), 2);
        EXPECT_EQ(line->UpdateText(), "FM transmitter is removing audio above 15000 Hz");
    }
    set.GetParam(PARAM_FM_Enabled)->RefreshShown(false);
    EXPECT_TRUE(set.FmAmCondition(kWalkChanges)) << "a switch that is not shown counts as off";
}

}  // namespace
