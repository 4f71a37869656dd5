// Values read from a settings file go through their item's bounds, for every saved item of the
// whole tree: a file whose every value is out of reach (NaN, the infinities, huge or negative
// numbers, junk) loads into values within each item's range, the file written afterwards holds
// only such values, and it reads back to the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/settings_round_trip.h"
#include "support/test_support.h"

namespace {

class SettingsBounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// Why the item's current value is outside its bounds; empty when it is within them.
std::string out_of_bounds(Param* p) {
    if (auto* f = dynamic_cast<PFloat*>(p)) {
        const float v = f->value.load();
        if (!f->IsValidValue(v)) return "float " + std::to_string(v);
        return {};
    }
    if (auto* i = dynamic_cast<PInt*>(p)) {
        const int64_t v = i->value.load();
        if (!i->IsValidValue(v)) return "integer " + std::to_string(v);
        return {};
    }
    if (auto* e = dynamic_cast<PEnum*>(p)) {
        const int32_t v = e->value.load();
        if (!e->IsValidValue(v) && v != e->factoryValue.load()) return "option " + std::to_string(v);
        return {};
    }
    if (auto* c = dynamic_cast<PPeq*>(p)) {
        for (int k = 0; k < c->SettingValueCount(); ++k) {
            const float v = c->GetBandValue(k);
            if (!(std::fabs(v) <= PPeq::kPointLimit)) return "point " + std::to_string(k) + " " + std::to_string(v);
        }
    }
    return {};
}

TEST_F(SettingsBounds, EveryValueOfAFileOutOfReachIsBoundedWrittenBackInRangeAndReadBack) {
    testsupport::TempDir dir;
    const std::string factoryPath = dir.file("factory.kzs");
    {
        roundtrip::Instance factory(StartupFlags{});
        ASSERT_EQ(save_settings_file(&factory.set, factoryPath.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    }
    const SettingsMap written = SettingsMap::Parse(testsupport::read_file(factoryPath));
    for (const char* bad : {"nan", "inf", "-inf", "1e30", "-1e30", "-5", "1e9", "0", "junk", "99999999999999999999"}) {
        SCOPED_TRACE(std::string("every value \"") + bad + "\"");
        // The factory file with every value but the header's replaced.
        SettingsMap file;
        for (const SettingsSection& s : written.Sections())
            for (const SettingsLine& l : s.lines) file.Add(s.name, l.key, s.name == "Preset info" ? l.value : bad);
        const std::string path = dir.file("bad.kzs");
        testsupport::write_file(path, file.Format());

        roundtrip::Instance first(StartupFlags{});
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(LoadKzs(&first.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        first.set.StoreToEngine();
        first.set.LoadFromEngine();
        const std::string said = ::testing::internal::GetCapturedStderr();
        for (Param* p : first.SavedItems()) {
            const std::string why = out_of_bounds(p);
            EXPECT_TRUE(why.empty()) << "item " << p->id << " (" << p->GetSettingName(0) << "): " << why;
            // The default skin's option text is empty (its list gives it none).
            const auto* e = dynamic_cast<PEnum*>(p);
            const bool emptyOption = e && e->value.load() == 0 && p->id == PARAM_Skin;
            for (int i = 0; i < p->SettingValueCount(); ++i)
                if (!roundtrip::may_write_empty(p) && !emptyOption) {
                    EXPECT_FALSE(p->GetSettingValueText(i).empty()) << "item " << p->id << " writes no value";
                }
        }

        const std::string again = dir.file("again.kzs");
        std::remove(again.c_str());
        ASSERT_EQ(save_settings_file(&first.set, again.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
        roundtrip::Instance second(StartupFlags{});
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(LoadKzs(&second.set, 0, again.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        const std::string saidAgain = ::testing::internal::GetCapturedStderr();
        // What was written is within range: reading it bounds nothing.
        EXPECT_EQ(saidAgain.find("outside its range"), std::string::npos) << saidAgain;
        const auto expected = first.Texts();
        for (Param* p : second.SavedItems()) {
            Param* before = first.set.GetParam(p->id);
            ASSERT_NE(before, nullptr);
            for (int i = 0; i < p->SettingValueCount(); ++i)
                EXPECT_EQ(p->GetSettingValueText(i), before->GetSettingValueText(i))
                    << "item " << p->id << " (" << p->GetSettingName(i) << ")";
        }
        (void)said;
    }
}

// The values an operator reported putting on air by a typo: each is bounded to what its item
// can hold (an infinity keeps the item's value), and said once with the item's name.
TEST_F(SettingsBounds, TyposOfTheOutputFilterFmLevelsAndEqualizerAreBoundedAndSaid) {
    testsupport::TempDir dir;
    struct Case {
        int32_t id;
        const char* key;  // the line's key, found in the factory file
        const char* text;
        float expected;  // the value the item takes
    };
    roundtrip::Instance factory(StartupFlags{});
    const std::string factoryPath = dir.file("factory.kzs");
    ASSERT_EQ(save_settings_file(&factory.set, factoryPath.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    const SettingsMap written = SettingsMap::Parse(testsupport::read_file(factoryPath));
    auto factory_value = [&](int32_t id) {
        auto* f = dynamic_cast<PFloat*>(factory.set.GetParam(id));
        return f ? f->value.load() : NAN;
    };
    const Case cases[] = {
        {PARAM_HighpassFilterFrequency, "Highpass filter", "inf", factory_value(PARAM_HighpassFilterFrequency)},
        {PARAM_FM_RdsVolume, "RDS signal volume", "1e30", 9.0f},
        {PARAM_FM_PilotVolume, "Pilot signal volume", "50", 18.0f},
        {PARAM_PhaseRotator_Rotations, "Number of rotations", "-1e20", 0.0f},
        {PARAM_EQ_PEQ_Gain_LF, "Parametric equalizer LF gain", "1e9", 12.0f},
        {PARAM_EQ_PEQ_Q_LF, "Parametric equalizer LF Q", "0", 0.125f},
        {PARAM_LowpassFilterFrequency, "Lowpass filter", "-5", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto* item = dynamic_cast<PFloat*>(factory.set.GetParam(c.id));
        ASSERT_NE(item, nullptr);
        // The sections that hold a line of this name: other sections may have items of the same
        // name (the low level boost's own equalizer), so the item's section is the one whose line
        // reaches it.
        std::vector<std::string> sections;
        for (const SettingsSection& s : written.Sections())
            if (s.name != "Preset info" && written.Find(s.name, c.key)) sections.push_back(s.name);
        ASSERT_FALSE(sections.empty());
        bool reached = false;
        for (const std::string& section : sections) {
            const std::string path = dir.file("typo.kzs");
            testsupport::write_file(path, "[" + section + "]\n" + c.key + "=" + c.text + "\n");
            roundtrip::Instance in(StartupFlags{});
            ::testing::internal::CaptureStderr();
            ASSERT_EQ(LoadKzs(&in.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
            const std::string said = ::testing::internal::GetCapturedStderr();
            // Every line out of range is said once, whichever item it reaches; an infinity is no
            // value at all, and the item keeps what it held.
            const bool none = !std::isfinite(std::strtod(c.text, nullptr));
            const std::string message = "\"" + std::string(c.key) + "\" in [" + section + "]: \"" + c.text +
                                        (none ? "\" is no value of this setting" : "\" is outside its range");
            EXPECT_NE(said.find(message), std::string::npos) << said;
            EXPECT_EQ(said.find(message), said.rfind(message)) << "said twice: " << said;
            auto* loaded = dynamic_cast<PFloat*>(in.set.GetParam(c.id));
            reached = reached || loaded->value.load() == c.expected;
        }
        EXPECT_TRUE(reached) << "no section's line took the item to " << c.expected;
    }
}

}  // namespace

namespace {

// A line whose value is none of its item's (empty, no number, NaN, an infinity, a word for a
// switch, no option of a list) leaves the item as it was, here away from its plain default as a
// factory state leaves it, and is said once with its line number; a valid line of the same file
// is read. A text longer than its item keeps is cut and said.
TEST_F(SettingsBounds, ValuesThatAreNoneKeepTheItemAndAreSaidWithTheirLine) {
    testsupport::TempDir dir;
    roundtrip::Instance in(StartupFlags{});
    auto* drive = dynamic_cast<PFloat*>(in.set.GetParam(PARAM_DualbandDrive));
    auto* agc = dynamic_cast<PBool*>(in.set.GetParam(PARAM_DualbandEnabled));
    auto* preAmp = dynamic_cast<PFloat*>(in.set.GetParam(PARAM_FinalLimiterPreAmp));
    auto* type = dynamic_cast<PEnum*>(in.set.GetParam(PARAM_Singleband2_Type12));
    ASSERT_TRUE(drive && agc && preAmp && type);
    drive->SetValue(31.62f);
    agc->SetValue(true);
    preAmp->SetValue(0.7f);
    const int32_t typeBefore = type->value.load();
    // A saved text item and the most characters it keeps.
    Param* text = nullptr;
    for (Param* p : in.SavedItems())
        if (p->SettingTextLimit(0) > 0 && p->SettingTextLimit(0) < 100000 && p->GetAltName()[0]) {
            text = p;
            break;
        }
    ASSERT_NE(text, nullptr);
    const int limit = text->SettingTextLimit(0);
    const std::string path = dir.file("bad.kzs");
    testsupport::write_file(path, std::string("[Pre Compressor]\nDrive=inf\nEnabled=\n[Final Limiter]\nPre-amp=nan\n") +
                                      "[Singleband Compressor 2]\nCompressor Type=Dynamic\nEnabled=yes\n" +
                                      "[Phase Rotator]\nNumber of rotations=6\n[" +
                                      text->GetAltName() + "]\n" + text->GetSettingName(0) + "=" +
                                      std::string(size_t(limit) + 10, 'x') + "\n");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(LoadKzs(&in.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(drive->value.load(), 31.62f);
    EXPECT_TRUE(get_current_bool_value(agc));
    EXPECT_EQ(preAmp->value.load(), 0.7f);
    EXPECT_EQ(type->value.load(), typeBefore);
    EXPECT_FALSE(get_current_bool_value(in.set.GetParam(PARAM_Singleband2_on)));
    EXPECT_EQ(text->GetSettingValueText(0), std::string(size_t(limit), 'x'));
    EXPECT_EQ(get_current_float_value(in.set.GetParam(PARAM_PhaseRotator_Rotations)), 6.0f) << said;
    for (const char* line : {"line 2: \"Drive\" in [Pre Compressor]: \"inf\" is no value of this setting; it keeps 31.62",
                             "line 3: \"Enabled\" in [Pre Compressor]: \"\" is no value of this setting; it keeps 1",
                             "line 5: \"Pre-amp\" in [Final Limiter]: \"nan\" is no value of this setting; it keeps 0.7",
                             "line 7: \"Compressor Type\" in [Singleband Compressor 2]: \"Dynamic\" is no value",
                             "line 8: \"Enabled\" in [Singleband Compressor 2]: \"yes\" is no value",
                             "characters is longer than the"}) {
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
        EXPECT_EQ(said.find(line), said.rfind(line)) << "said twice: " << line;
    }
    EXPECT_EQ(said.find("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), std::string::npos)
        << "a long value is not echoed whole";
}

}  // namespace
