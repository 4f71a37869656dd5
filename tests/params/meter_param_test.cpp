// Meter parameters: level conversion forms, checking of values out of range, the web words.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/loudness/r128.h"
#include "engine/analysis/analysis_block.h"
#include "params/p_meter.h"
#include "params/web_client.h"
#include "platform/thread_failure.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// The tests follow audio levels from a history track to the meter and on to the words sent to web
// clients. Points are appended to the track, RefreshFromEngine folds them for one view and
// converts them to the meter's scale, and the results are read for that same view or packed by
// WriteWebUpdate. Levels are linear amplitudes, so this helper turns decibels into them: -6 dB
// becomes about 0.501. The last tests cover clicks that ask for a reset.
float db(float d) { return std::pow(10.0f, d / 20.0f); }

TEST(MeterScale, DecibelFormsBelowAndInRange) {
    // The scale spans 12 dB up to 0 dB, so a level of d decibels lands at (d + 12) / 12; -6 dB
    // gives 0.5.
    const ParamScaled s(SCALE_DECIBEL, 12, 0, 6, 1);
    EXPECT_NEAR(s.BarForm(1.0f), 1.0f, 1e-6);
    EXPECT_NEAR(s.BarForm(db(-12.0f)), 0.0f, 1e-5);
    EXPECT_NEAR(s.BarForm(db(-6.0f)), 0.5f, 1e-5);
    // Below the range: the bar floors at 0, the plain form keeps going.
    EXPECT_EQ(s.BarForm(db(-13.0f)), 0.0f);
    EXPECT_NEAR(s.PlainForm(db(-13.0f)), -1.0f / 12.0f, 1e-5);
    // The input is the part taken away, not the level left: 1 - 0.501 stands for 6 dB of
    // reduction, half of the 12 dB range.
    EXPECT_NEAR(s.ReductionForm(1.0f - db(-6.0f)), 0.5f, 1e-5);
    // A reduction of 1 leaves a level of 0 and 1.5 leaves a negative one. Neither has a finite
    // logarithm, so both need a guard before the conversion.
    EXPECT_TRUE(std::isfinite(s.ReductionForm(1.0f)));
    EXPECT_TRUE(std::isfinite(s.ReductionForm(1.5f)));
}

TEST(MeterScale, FractionsAndVisibility) {
    // Fractions from 0 to 1 are sent as 0 to 16384. Values above 1 stop at 16384, and a negative
    // one becomes 0xFFFF, which lies outside that range.
    EXPECT_EQ(meter_fraction(-0.5f), 0xFFFF);
    EXPECT_EQ(meter_fraction(1.7f), 16384);
    EXPECT_EQ(meter_fraction(0.5f), 8192);
    // The last argument is the view. A step of 0.001 is too small to count for view 0 but enough
    // for view 5.
    EXPECT_FALSE(meter_changed_visibly(0.5f, 0.5f, 0));
    EXPECT_TRUE(meter_changed_visibly(0.5f, 0.51f, 0));
    EXPECT_FALSE(meter_changed_visibly(0.5f, 0.501f, 0));
    EXPECT_TRUE(meter_changed_visibly(0.5f, 0.501f, 5));  // web views use the finer tolerance
}

struct MeterFixture : ::testing::Test {
    Model model;
    std::unique_ptr<MeterHistory> track = std::make_unique<MeterHistory>();
    std::unique_ptr<MeterHistory> trackB = std::make_unique<MeterHistory>();
    void SetUp() override {
        track->Clear();
        trackB->Clear();
        // The last error is kept outside the fixture, so a text left by an earlier test has to be
        // cleared first.
        clear_last_error();
    }
    ParamLabels Labels(const char* l) {
        ParamLabels r;
        make_param_labels_cleared(r, l);
        return r;
    }
};

TEST_F(MeterFixture, NanLevelShowsZeroAndRecordsTheLastError) {
    PDisplayOne meter(&model, model.GetParSet()->TextPool(), 7001, SCALE_NONE, 0, 0, -1, -1, track.get(), 0, true,
                      5, nullptr, 0, false, Labels("Level"));
    track->entryInterval.store(-1.0f);
    // The first four arguments are the actual, gray, black and gate levels. Only the actual one is
    // NaN here.
    track->Append(std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.1f, 0.0f, -1.0f);
    meter.RefreshFromEngine(0, 0.0f);
    const MeterValues v = meter.ReadLevels(0);
    // The bad value alone is replaced by 0; the gray level of the same point comes through
    // unchanged.
    EXPECT_EQ(v.v[kActual], 0.0f);
    EXPECT_FLOAT_EQ(v.v[kGray], 0.25f);
    char text[1024];
    read_last_error(text, sizeof text);
    const std::string s(text);
    // Searching backwards from position 0 can match only at the start, so this checks the opening
    // of the text.
    EXPECT_EQ(s.rfind("GUI: Saw NAN.\n\nThis is not a serious problem but it should not happen.\n\n", 0), 0u) << s;
    // The text also holds the id 7001, which tells a reader which meter saw the value.
    EXPECT_NE(s.find("1a7001 "), std::string::npos) << s;
}

TEST_F(MeterFixture, DecibelMeterConvertsBarAndPlainForms) {
    PDisplayOne meter(&model, model.GetParSet()->TextPool(), 7002, SCALE_DECIBEL, 12, 0, 6, 1, track.get(), 0, true,
                      5, nullptr, 0, false, Labels("Level"));
    track->entryInterval.store(-1.0f);
    track->Append(db(-13.0f), db(-6.0f), db(-13.0f), db(0.0f), -1.0f);
    // The median comes from this separate value and not from the appended point.
    track->displayValue.store(db(-13.0f));
    meter.RefreshFromEngine(0, 0.0f);
    const MeterValues v = meter.ReadLevels(0);
    EXPECT_EQ(v.v[kActual], 0.0f);                          // bar form below the range
    EXPECT_NEAR(v.v[kGray], 0.5f, 1e-5);
    EXPECT_NEAR(v.v[kBlack], -1.0f / 12.0f, 1e-5);          // plain form below the range
    EXPECT_NEAR(v.v[kMedian], -1.0f / 12.0f, 1e-5);
    EXPECT_NEAR(v.v[kGate], 1.0f, 1e-5);
}

TEST_F(MeterFixture, FoldsPointsSinceTheViewLastLooked) {
    PDisplayOne meter(&model, model.GetParSet()->TextPool(), 7003, SCALE_NONE, 0, 0, -1, -1, track.get(), 0, true,
                      5, nullptr, 0, false, Labels("Level"));
    const float points[] = {0.2f, 0.7f, 0.4f, 0.3f};
    for (float p : points) track->Append(p, p, 0.0f, 0.0f, 0.01f);
    meter.RefreshFromEngine(4, 0.0f);
    // The first look of view 4 folds all four points and keeps the highest one, 0.7.
    EXPECT_FLOAT_EQ(meter.CurrentValues(4).v[kActual], 0.7f);
    EXPECT_FLOAT_EQ(meter.CurrentValues(4).v[kPeak], 0.7f);
    // The new point is lower than all before it, so the results below have to come from older
    // points.
    track->Append(0.1f, 0.1f, 0.0f, 0.0f, 0.01f);
    meter.RefreshFromEngine(4, 0.0f);
    // The fold starts at the point last read (0.3), the peak covers the last second.
    EXPECT_FLOAT_EQ(meter.CurrentValues(4).v[kActual], 0.3f);
    EXPECT_FLOAT_EQ(meter.CurrentValues(4).v[kPeak], 0.7f);
}

TEST_F(MeterFixture, WebUpdateWordsOfBothMeters) {
    PDisplayOne one(&model, model.GetParSet()->TextPool(), 7004, SCALE_NONE, 0, 0, -1, -1, track.get(), 0, true, -1,
                    nullptr, 0, false, Labels("Level"));
    track->entryInterval.store(-1.0f);
    track->Append(0.5f, -3.0f, 1.7f, 0.0f, -1.0f);
    track->displayValue.store(-1.0f);
    // The refresh, the client and the update state all have to name view 3, because a meter's
    // values are kept per view.
    one.RefreshFromEngine(3, 0.0f);
    WebClient client;
    client.scope = 3;
    WebUpdateState st;
    st.viewScope = 3;
    st.forced = true;
    uint16_t out[64] = {};
    int pos = 0;
    one.WriteWebUpdate(client, st, out, pos);
    ASSERT_EQ(pos, 6);
    EXPECT_EQ(out[0], 16384);  // style 3 from gray -3 replaces the actual word
    // The negative gray level is sent as 0xFFFF, and the black level of 1.7 in the next word is
    // limited to 16384.
    EXPECT_EQ(out[1], 0xFFFF);
    EXPECT_EQ(out[2], 16384);
    EXPECT_EQ(out[3], 0xFFFF);
    EXPECT_EQ(out[4], 3);
    EXPECT_EQ(out[5], 0);  // no error text

    PDisplayTwo two(&model, model.GetParSet()->TextPool(), 7005, SCALE_NONE, 0, 0, -1, -1, track.get(), trackB.get(),
                    0, true, 16, "L R", 4);
    two.RefreshFromEngine(3, 0.0f);
    pos = 0;
    two.WriteWebUpdate(client, st, out, pos);
    EXPECT_EQ(pos, 11);
    EXPECT_EQ(out[9], 1);  // style 16 is an overflow
    uint16_t setup[16];
    pos = 0;
    PDisplayDbs dbs(&model, model.GetParSet()->TextPool(), 7006, 30, -30, 6, 1, 0);
    dbs.WriteWebSetup(setup, pos);
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(setup[0], SCALE_DECIBEL);
    // A negative bound travels as the low 16 bits of its two's complement, so -30 is sent as
    // 65506.
    EXPECT_EQ(setup[4], static_cast<uint16_t>(-30 & 0xFFFF));
    pos = 0;
    dbs.WriteWebUpdate(client, st, out, pos);
    // The decibel scale sends its data at set-up and adds nothing to updates, even to a forced
    // one.
    EXPECT_EQ(pos, 0);
}

TEST_F(MeterFixture, ClickOnTheIntegratedLoudnessResetsTheLoudnessMeter) {
    auto meter = std::make_unique<R128>();
    R128& loudness = *meter;
    // The two meters differ in their id alone, and the id decides whether a click resets anything.
    PDisplayOne integrated(&model, model.GetParSet()->TextPool(), kR128NormalLevelId, SCALE_DECIBEL, 30, -30, 6, 1,
                           track.get(), 0, false, 4, nullptr, 0, false, Labels("|"));
    PDisplayOne shortTerm(&model, model.GetParSet()->TextPool(), 14441, SCALE_DECIBEL, 30, -30, 6, 1, track.get(),
                          0, false, 4, nullptr, 0, false, Labels("|"));
    integrated.SetLoudnessMeter(&loudness);
    shortTerm.SetLoudnessMeter(&loudness);
    EXPECT_FALSE(shortTerm.OnClick());
    EXPECT_FALSE(loudness.ResetPending());
    EXPECT_TRUE(integrated.OnClick());
    // The click only leaves a request; the loudness meter is not reset yet at this point.
    EXPECT_TRUE(loudness.ResetPending());
    // The meter's feed (the collect thread) carries the request out.
    std::vector<float> buffers(2 * 25088, 0.0f);
    // Silence is enough: the request is carried out by the next call that feeds samples, whatever
    // they hold.
    loudness.AddSamplesResampled(48000, 2, 16, buffers.data());
    EXPECT_FALSE(loudness.ResetPending());
    // Without a meter to reset the click does nothing.
    integrated.SetLoudnessMeter(nullptr);
    // Taking the meter away turns the click into a plain false, with no access through the null
    // pointer.
    EXPECT_FALSE(integrated.OnClick());
}

TEST(MeterClick, BandResetRanges) {
    // Here the result is a character code, with 0 for no action. The ids are the first and last
    // that react, 10806 and 11228, with their neighbours just outside; where 'c' changes to 'a' in
    // between is not checked.
    EXPECT_EQ(PDisplayTwo(10805).OnClick(), 0);
    EXPECT_EQ(PDisplayTwo(10806).OnClick(), 'c');
    EXPECT_EQ(PDisplayTwo(11228).OnClick(), 'a');
    EXPECT_EQ(PDisplayTwo(11229).OnClick(), 0);
}

}  // namespace
