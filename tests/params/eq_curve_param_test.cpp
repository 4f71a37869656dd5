// The equalizer curve parameter: point names, values saved as settings, edits from the web and
// resets.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "params/p_eq_curve.h"
#include "params/param_ids.h"
#include "params/web_client.h"
#include "platform/cpu.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"

namespace {

struct EqFixture : ::testing::Test {
    Model model;
    std::unique_ptr<peq_data> engine{new peq_data()};

    PPeq* Make(int32_t id, const char* name, int count = 256) {
        engine->valueCount = count;
        for (int i = 0; i < count; ++i) engine->values[i] = 0.0f;
        engine->values[3] = 2.5f;
        ParamKey key;
        make_param_key(key, "EQ", "");
        ParamNames alt, longNames;
        make_param_names(alt, "EQ", "");
        make_param_names(longNames, name, "");
        ParamLabels labels;
        make_param_labels_cleared(labels, "Equalizer");
        auto* p = new PPeq(&model, model.GetParSet()->TextPool(), id, 0, engine.get(), nullptr, key, alt, longNames,
                           labels);
        ParSet* set = model.GetParSet();
        set->AddParam(p, static_cast<int>(set->Params().size()));
        set->Own(p);
        return p;
    }
};

TEST_F(EqFixture, PointNamesFollowTheFrequencyScale) {
    PPeq* eq = Make(9001, "Equalizer");
    EXPECT_EQ(eq->SettingValueCount(), 256);
    // Points that share a whole hertz are named with a tenth of one; each keeps the whole-hertz
    // name earlier files wrote it under.
    EXPECT_STREQ(eq->GetSettingName(0), "Equalizer 10.0 Hz");
    EXPECT_STREQ(eq->GetSettingName(1), "Equalizer 10.3 Hz");
    EXPECT_STREQ(eq->GetOlderSettingName(0), "Equalizer 10 Hz");
    EXPECT_STREQ(eq->GetOlderSettingName(1), "Equalizer 10 Hz");
    EXPECT_STREQ(eq->GetSettingName(128), "Equalizer 490 Hz");
    EXPECT_EQ(eq->GetOlderSettingName(128), nullptr);
    EXPECT_EQ(PPeq::PointFrequency(128, 256), 490);  // about 10 x 2400^(1/2)
    // Whichever point rounds to 6299 Hz is named 6298 Hz.
    bool seen = false;
    for (int count = 2; count <= 256 && !seen; ++count)
        for (int i = 0; i < count; ++i)
            if (PPeq::PointFrequency(i, count) == 6298) seen = true;
    EXPECT_TRUE(seen);
    for (int count = 2; count <= 256; ++count)
        for (int i = 0; i < count; ++i) EXPECT_NE(PPeq::PointFrequency(i, count), 6299);
}

TEST_F(EqFixture, ValueTextsAndLoadingOnlyTheReference) {
    PPeq* eq = Make(9002, "Curve", 16);
    EXPECT_EQ(eq->GetSettingValueText(3), "2.5");
    EXPECT_EQ(eq->GetSettingValueText(0), "0");
    EXPECT_TRUE(eq->SetFromSettingText(1, "2.0"));
    EXPECT_EQ(eq->GetSettingValueText(1), "2");
    EXPECT_FALSE(eq->SetFromSettingText(1, ""));
    // Equal to the value but not to the reference: only the reference moves.
    EXPECT_TRUE(eq->SetPointSliderPosition(2, 1.0f / 32.0f));
    EXPECT_FLOAT_EQ(eq->GetBandValue(2), 1.0f);
    EXPECT_FLOAT_EQ(eq->GetValue(kValueReference)->values[2], 0.0f);
    EXPECT_TRUE(eq->SetFromSettingText(2, "1"));
    EXPECT_FLOAT_EQ(eq->GetValue(kValueReference)->values[2], 1.0f);
    EXPECT_EQ(eq->changeKind.load(), 2);
}

TEST_F(EqFixture, WebEditsAndResets) {
    PPeq* eq = Make(9003, "Curve", 16);
    WebClient client;
    client.scope = 3;
    WebUpdateState st;
    const int32_t edit[] = {9003, 300, 200, 1, 0, 32768 + 512, 5, 32768, -1, 40000, 16, 40000};
    const int before = eq->GetValue(kValueCurrent)->changeCounter;
    EXPECT_TRUE(eq->HandleWebInput(client, edit, 11, st));
    EXPECT_EQ(st.width, 300);
    EXPECT_EQ(st.height, 200);
    EXPECT_FLOAT_EQ(eq->GetBandValue(0), 1.0f);
    EXPECT_FLOAT_EQ(eq->GetBandValue(5), 0.0f);
    EXPECT_EQ(eq->GetValue(kValueCurrent)->changeCounter, before + 1);
    const int32_t outside[] = {9003, 1, -1, 40000, 16, 40000};
    EXPECT_FALSE(eq->HandleWebInput(client, outside, 5, st));

    // Back to the reference (which still holds the engine's curve), then to the factory curve.
    const int32_t toReference[] = {9003, 2};
    EXPECT_TRUE(eq->HandleWebInput(client, toReference, 1, st));
    EXPECT_FLOAT_EQ(eq->GetBandValue(0), 0.0f);
    EXPECT_EQ(eq->changeKind.load(), 2);
    eq->SetPointSliderPosition(3, 0.0f);
    const int32_t toFactory[] = {9003, 3};
    EXPECT_TRUE(eq->HandleWebInput(client, toFactory, 1, st));
    EXPECT_FLOAT_EQ(eq->GetBandValue(3), 2.5f);
    EXPECT_EQ(eq->changeKind.load(), 1);
    EXPECT_TRUE(eq->IsAtDefault());
}

TEST_F(EqFixture, LongNamesOfThePoints) {
    PPeq* eq = Make(9005, "Curve", 256);
    EXPECT_STREQ(eq->GetLongNames(0).Chosen(), "Curve 10.0 Hz");
    EXPECT_STREQ(eq->GetLongNames(255).Chosen(), eq->GetSettingName(255));
    EXPECT_STREQ(eq->GetLongNames()->Chosen(), "Curve");  // the parameter's own names stay
}

// The curve follows the engine's band settings once they are parametric; the editor's picture
// is recomputed, and the web views marked, only when they change.
TEST_F(EqFixture, EditorCurveFollowsTheParametricBands) {
    PPeq* eq = Make(9006, "Curve", 256);
    EXPECT_EQ(eq->GetCurve(), 24000.0f);  // no ring: the engine's usual rate; hand-drawn points
    EXPECT_EQ(eq->CurveNyquist(), 24000);
    EXPECT_NEAR(eq->CurveCache()[85], 0.0f, 1e-6f);

    engine->bandTable.mode = 1;
    engine->bandTable.gains[0] = 6.0f;
    engine->bandTable.frequencies[0] = 1000.0f;
    engine->bandTable.q[0] = 1.0f;
    eq->TakeChanged(5);
    eq->GetCurve(48000.0f);
    EXPECT_TRUE(eq->TakeChanged(5));
    // Bin 85 of 4096 at 48 kHz: 996 Hz, 0.4 % below the band's centre, where the drawn bump lies
    // 6 thousandths of a dB below its top. The curve is worked out in double through log, pow and
    // exp and kept in float: libm's last ulp moves it by less than 1e-6 dB, while the bump one curve
    // point (3 %) off its frequency reads 0.018 to 0.03 dB lower here.
    EXPECT_NEAR(eq->CurveCache()[85], 5.9942f, 0.01f);
    EXPECT_NEAR(eq->GetBandValue(151), 6.0f, 0.05f);    // the point nearest 1 kHz
    eq->GetCurve(48000.0f);
    EXPECT_FALSE(eq->TakeChanged(5));

    // Into the caller's array, on its own slot.
    std::vector<float> response(1025, -99.0f);
    EXPECT_TRUE(eq->ComputeResponse(48000.0f, response.data(), 2048, 99, false));
    EXPECT_NEAR(response[43], 6.0f, 0.1f);  // 1008 Hz
    EXPECT_TRUE(eq->TakeChanged(5));
    EXPECT_FALSE(eq->ComputeResponse(48000.0f, response.data(), 2048, 99, false));
    EXPECT_FALSE(eq->TakeChanged(5));
    // A forced picture (a web client's) of an unchanged curve marks nothing.
    EXPECT_TRUE(eq->ComputeResponse(48000.0f, response.data(), 2048, 99, true));
    EXPECT_FALSE(eq->TakeChanged(5));

    engine->bandTable.gains[0] = -3.0f;
    eq->GetCurve(48000.0f);
    EXPECT_TRUE(eq->TakeChanged(5));
    EXPECT_NEAR(eq->CurveCache()[85], -3.0f, 0.05f);
}

TEST_F(EqFixture, SavedAndReloadedThroughTheSettingsFile) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/eq.kzs";
    {
        PPeq* eq = Make(9004, "Curve", 32);
        eq->SetPointSliderPosition(7, -3.25f / 32.0f);
        eq->SetPointSliderPosition(31, 12.0f / 32.0f);
        // Seven decimals would write this one as 0.
        eq->SetPointSliderPosition(20, 3.0e-8f / 32.0f);
        ASSERT_EQ(save_settings_file(model.GetParSet(), path.c_str(), ID_SAVE_TOTALINI, 0, 0, 0), kSaveDone);
    }
    const std::string text = testsupport::read_file(path);
    EXPECT_NE(text.find("Curve 10 Hz=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("=-3.25\n"), std::string::npos);

    Model second;
    // The same section as the saved item: values are read under their section title.
    ParamNames section;
    make_param_names(section, "EQ", "");
    auto* fresh = new PPeq(&second, second.GetParSet()->TextPool(), 9004, 0, engine.get(), nullptr, ParamKey{},
                           section, [] {
                               ParamNames n;
                               make_param_names(n, "Curve", "");
                               return n;
                           }(),
                           ParamLabels{});
    second.GetParSet()->AddParam(fresh, 0);
    second.GetParSet()->Own(fresh);
    ASSERT_EQ(LoadKzs(second.GetParSet(), 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, 0), kLoadDone);
    EXPECT_FLOAT_EQ(fresh->GetBandValue(7), -3.25f);
    EXPECT_FLOAT_EQ(fresh->GetBandValue(31), 12.0f);
    EXPECT_FLOAT_EQ(fresh->GetBandValue(3), 2.5f);
    EXPECT_EQ(fresh->GetBandValue(20), 3.0e-8f / 32.0f * 32.0f);
}

// Every name of a curve is its own, for every point count a record may hold.
TEST_F(EqFixture, EveryPointNameOfACurveIsItsOwn) {
    for (int count = 1; count <= 256; ++count) {
        PPeq* eq = Make(9100 + count, "Curve", count);
        std::set<std::string> names;
        for (int i = 0; i < eq->SettingValueCount(); ++i)
            EXPECT_TRUE(names.insert(eq->GetSettingName(i)).second) << eq->GetSettingName(i) << " of " << count;
    }
}

// A file of an earlier version named neighbouring low points by one whole hertz: its lines of a
// shared name go to those points in order. Values outside a point's bounds are bounded.
TEST_F(EqFixture, EarlierSharedNamesReadByPositionAndValuesAreBounded) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/eq.kzs";
    PPeq* eq = Make(9004, "Curve", 256);
    ASSERT_STREQ(eq->GetOlderSettingName(2), "Curve 11 Hz");
    ASSERT_STREQ(eq->GetOlderSettingName(4), "Curve 11 Hz");
    testsupport::write_file(path, "[EQ]\nCurve 10 Hz=1\nCurve 10 Hz=2\nCurve 11 Hz=3\nCurve 11 Hz=4\nCurve 11 Hz=5\n"
                                  "Curve 490 Hz=1e9\nCurve 1016 Hz=nan\nCurve 101 Hz=-inf\n");
    ::testing::internal::CaptureStderr();
    const int loaded = LoadKzs(model.GetParSet(), 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(loaded, kLoadDone);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(eq->GetBandValue(i), float(i + 1)) << "point " << i;
    EXPECT_EQ(eq->GetBandValue(128), PPeq::kPointLimit);
    int at1016 = -1, at101 = -1;
    for (int i = 0; i < 256; ++i) {
        if (std::string(eq->GetSettingName(i)) == "Curve 1016 Hz") at1016 = i;
        if (std::string(eq->GetSettingName(i)) == "Curve 101 Hz") at101 = i;
    }
    ASSERT_GE(at1016, 0);
    ASSERT_GE(at101, 0);
    EXPECT_EQ(eq->GetBandValue(at1016), 0.0f) << "NaN keeps the point";
    EXPECT_EQ(eq->GetBandValue(at101), 0.0f) << "an infinity keeps the point";
    // One message for the item, however many of its points were bounded.
    size_t messages = 0;
    for (size_t at = said.find("outside its range"); at != std::string::npos; at = said.find("outside its range", at + 1))
        ++messages;
    EXPECT_EQ(messages, 1u) << said;
    EXPECT_NE(said.find("\"Curve 490 Hz\" in [EQ]: \"1e9\" is outside its range; 64 is used"), std::string::npos) << said;
    // NaN and the infinities are no values at all: each is said with its line, and the point
    // keeps what it held.
    EXPECT_NE(said.find("line 8: \"Curve 1016 Hz\" in [EQ]: \"nan\" is no value of this setting; it keeps 0"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("line 9: \"Curve 101 Hz\" in [EQ]: \"-inf\" is no value of this setting; it keeps 0"),
              std::string::npos)
        << said;
}

}  // namespace
