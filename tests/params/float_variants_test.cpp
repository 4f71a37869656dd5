// The float variants: decibel, reciprocal, inverse-display and tilt parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/instance/tilt.h"
#include "numbers_test_support.h"

using namespace numtest;

namespace {

// Checks how float parameters convert between a stored value, a slider fraction, bounds and label
// text, in decibel, reciprocal, inverse-display and tilt form. The parameter tests build a Model,
// declare parameters into it and use the raw pointers they get back without deleting them. This
// helper serves the decibel tests and fixes the arguments they do not vary, leaving range, start
// value, reference, decimals and label open. Expected numbers follow 20 x log10(value /
// reference), so 0.5 against 1 reads -6.0 dB. The tilt tests share a fixture whose second
// parameter also reads a Tilt block.
PFloatDb* make_db(Model& model, int32_t id, float lo, float hi, float value, float reference = 1.0f,
                  int32_t decimals = 1, const char* label = "Gain|%.1f dB (%.3f)") {
    return declare<PFloatDb>(model, pool(model), id, decimals, key_of(), lo, hi, 0.01f, value, 1.0f, reference, 1.0f,
                             names_of("Section"), names_of("Gain"), labels(label));
}

TEST(FloatDbTest, MinimumZeroBecomesMinus100DbAndTheFirstPositionIsSilence) {
    Model model;
    PFloatDb* p = make_db(model, 100, 0.0f, 1.0f, 0.5f);
    EXPECT_TRUE(p->dbMode);
    EXPECT_TRUE(p->zeroAllowed);
    // A decibel scale cannot reach 0, so the stored minimum is the -100 dB floor: 10^(-100 / 20) =
    // 1e-5.
    EXPECT_NEAR(p->minimum.load(), 1e-5f, 1e-9f);
    EXPECT_EQ(p->maximum.load(), 1.0f);
    EXPECT_EQ(p->GetNumberSliderPos(), 1000.0f);  // 100 dB in tenths
    EXPECT_EQ(p->FractionToValue(0.0f), 0.0f);
    // 0.0004 of 1000 positions is 0.4 of a position, which still counts as the first one and gives
    // exact 0 instead of the floor.
    EXPECT_EQ(p->FractionToValue(0.0004f), 0.0f);
    // Half the slider is -50 dB, and 10^(-50 / 20) = 10^-2.5, about 0.00316.
    EXPECT_NEAR(p->FractionToValue(0.5f), std::pow(10.0f, -2.5f), 1e-6f);
    EXPECT_EQ(p->FractionToValue(1.0f), 1.0f);
    EXPECT_EQ(p->ValueToFraction(0.0f), 0.0f);
    // 0.1 is -20 dB, which lies 80 of the 100 dB above the floor.
    EXPECT_NEAR(p->ValueToFraction(0.1f), 0.8f, 1e-5f);
    // For silence the decibel part shows the floor while the linear part still shows the true 0.
    EXPECT_STREQ(p->FormatLabel(0, 0, 0.0f), "Gain|-100.0 dB (0.000)");
    EXPECT_STREQ(p->FormatLabel(0, 0, 0.5f), "Gain|-6.0 dB (0.500)");
    EXPECT_STREQ(p->FormatLabel(0, 0, 1.0f), "Gain|0.0 dB (1.000)");
    EXPECT_STREQ(p->GetText(0), "-6.0");
}

// The silence of the first slider position is a value of the item: a file holding it reads back
// as 0, not as the -100 dB floor, while other values below the floor are still bounded.
TEST(FloatDbTest, ZeroOfARangeFromZeroIsValidAndKept) {
    Model model;
    PFloatDb* p = make_db(model, 100, 0.0f, 1.0f, 0.5f);
    EXPECT_TRUE(p->IsValidValue(0.0f));
    float x = 0.0f;
    EXPECT_FALSE(p->BoundValue(0, x));
    EXPECT_EQ(x, 0.0f);
    // Only exact 0 is exempt: 1e-7 lies between 0 and the floor of 1e-5, so it is raised to the
    // floor and the call reports the change.
    x = 1e-7f;
    EXPECT_TRUE(p->BoundValue(0, x));
    EXPECT_EQ(x, p->minimum.load());
    // A negative value also goes to the floor, not to the nearer valid value 0.
    x = -0.5f;
    EXPECT_TRUE(p->BoundValue(0, x));
    EXPECT_EQ(x, p->minimum.load());
    // A range that starts above 0 does not take 0.
    PFloatDb* q = make_db(model, 101, 0.5f, 1.0f, 0.75f);
    EXPECT_FALSE(q->IsValidValue(0.0f));
}

// Ends of a range that lie on whole decibels of the reference (0.1 .. 10 of 100, the noise
// gate's levels) are the range's own ends: a file holding them is taken as it is, not bounded to
// the float that the way through the decibels gives (9.999999). An end between whole decibels
// (4096 of 32768 is -18.06 dB) still goes to the nearest one.
TEST(FloatDbTest, EndsOnWholeDecibelsStayTheDeclaredValues) {
    Model model;
    struct Case {
        float lo, hi, reference, wantLo, wantHi;
    };
    // Against 100, the ends 0.1 and 10 are exactly -60 and -20 dB and stay. In the last row 0.25
    // and 4 are -12.04 and +12.04 dB, so they move to -12 and +12 dB, about 0.251 and 3.981.
    const Case cases[] = {{0.1f, 10.0f, 100.0f, 0.1f, 10.0f},
                          {1.0f, 100.0f, 1.0f, 1.0f, 100.0f},
                          {0.001f, 1.0f, 1.0f, 0.001f, 1.0f},
                          {4096.0f, 32768.0f, 32768.0f, 32768.0f * std::pow(10.0f, -18.0f / 20.0f), 32768.0f},
                          {0.25f, 4.0f, 1.0f, std::pow(10.0f, -12.0f / 20.0f), std::pow(10.0f, 12.0f / 20.0f)}};
    int id = 110;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hi);
        PFloatDb* p = make_db(model, id++, c.lo, c.hi, c.lo, c.reference);
        ASSERT_TRUE(p->dbMode);
        EXPECT_NEAR(p->minimum.load(), c.wantLo, 1e-6f * c.wantLo);
        EXPECT_NEAR(p->maximum.load(), c.wantHi, 1e-6f * c.wantHi);
        for (const float end : {c.lo, c.hi}) {
            // Ends that were moved to another decibel are skipped, since the declared number may
            // now lie outside the range. The exact comparison works because unmoved ends repeat
            // the same literal in the table.
            if (end != c.wantLo && end != c.wantHi) continue;
            float x = end;
            EXPECT_FALSE(p->BoundValue(0, x)) << end << ", an end of the range, is inside it";
            EXPECT_EQ(x, end);
        }
    }
}

// 1 to 1000 spans 60 dB up to +60 dB and leaves decibel mode, whereas 1 to 100 in the table above
// keeps it. The middle is then 1 + 0.5 x 999 = 500.5, and the 999 units in tenths give 9990
// positions.
TEST(FloatDbTest, RangeBeyondTheDbScaleSlidesLinearlyButShowsDecibels) {
    Model model;
    PFloatDb* p = make_db(model, 100, 1.0f, 1000.0f, 10.0f);
    EXPECT_FALSE(p->dbMode);
    EXPECT_FLOAT_EQ(p->FractionToValue(0.5f), 500.5f);
    EXPECT_EQ(p->GetNumberSliderPos(), 9990.0f);
    EXPECT_STREQ(p->FormatLabel(0, 0, 1000.0f), "Gain|60.0 dB (1000.000)");
}

TEST(FloatDbTest, TypedDecibelsAndTheReferenceLevel) {
    Model model;
    PFloatDb* p = make_db(model, 100, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(p->SetFieldText("-6", false));
    EXPECT_NEAR(p->value.load(), 0.501f, 0.001f);
    EXPECT_FALSE(p->SetFieldText("+6", false));  // 2.0 is above the range
    EXPECT_FALSE(p->SetFieldText("", false));

    PFloatDb* referenced = make_db(model, 101, 0.0f, 100.0f, 10.0f, 10.0f);
    EXPECT_TRUE(referenced->dbMode);
    EXPECT_STREQ(referenced->FormatLabel(0, 0, 10.0f), "Gain|0.0 dB (10.000)");
    // Typed decibels are relative to the reference: 10 x 10^(20 / 20) = 100, just the upper end of
    // the range.
    EXPECT_TRUE(referenced->SetFieldText("20", false));
    EXPECT_NEAR(referenced->value.load(), 100.0f, 1e-3f);

    // A reference of 0 is taken as 1 everywhere.
    PFloatDb* unreferenced = make_db(model, 102, 0.0f, 1.0f, 0.5f, 0.0f);
    EXPECT_STREQ(unreferenced->FormatLabel(0, 0, 0.5f), "Gain|-6.0 dB (0.500)");
    // 0 dB gives the reference itself, so the result 1 shows the substitute in use; multiplying by
    // the declared 0 would give 0.
    EXPECT_TRUE(unreferenced->SetFieldText("0", false));
    EXPECT_EQ(unreferenced->value.load(), 1.0f);
}

TEST(FloatDbTest, StepTableFollowsTheDecimals) {
    struct Case {
        int32_t decimals;
        float hi;
        int normal, drag, fast;
    };
    // A short range reduces only the drag step. With one decimal, a top of 0.001 (-60 dB) leaves
    // 40 dB above the floor and drag falls from 5 to 1; with two, 0.0001 leaves 20 dB and drag
    // falls from 50 to 10.
    const Case cases[] = {
        {0, 1.0f, 1, 1, 5}, {1, 1.0f, 5, 5, 10}, {1, 0.001f, 5, 1, 10}, {2, 1.0f, 10, 50, 100}, {2, 0.0001f, 10, 10, 100},
    };
    Model model;
    for (const Case& c : cases) {
        PFloatDb* p = make_db(model, -1, 0.0f, c.hi, c.hi, 1.0f, c.decimals);
        p->UpdateSteps();
        EXPECT_EQ(p->steps_normal.load(), c.normal) << c.decimals << " " << c.hi;
        EXPECT_EQ(p->steps_normal_drag.load(), c.drag) << c.decimals << " " << c.hi;
        EXPECT_EQ(p->steps_fast.load(), c.fast) << c.decimals << " " << c.hi;
    }
}

TEST(FloatRevTest, SliderMovesTheReciprocalLinearly) {
    Model model;
    auto* p = declare<PFloatRev>(model, pool(model), 100, 0, key_of(), 1.0f, 1000.0f, 1.0f, 10.0f, 5.0f, 1.0f,
                                 names_of("Section"), names_of("Ratio"), labels("Ratio|%.0f"));
    EXPECT_FLOAT_EQ(p->FractionToValue(0.0f), 1.0f);
    // The wide tolerance is needed because the reciprocal is only 0.001 here: an error of 6e-8 in
    // it shifts the value by about 0.06.
    EXPECT_NEAR(p->FractionToValue(1.0f), 1000.0f, 0.1f);
    // The middle of the reciprocals 1 and 0.001 is 0.5005, and 1 / 0.5005 = 1.998.
    EXPECT_NEAR(p->FractionToValue(0.5f), 1.998f, 1e-3f);
    for (float f : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(p->ValueToFraction(p->FractionToValue(f)), f, 1e-5f);
    EXPECT_TRUE(p->IsOwnType());
}

TEST(FloatInvDispTest, LabelShowsTheValueAndTheConstantOverIt) {
    Model model;
    auto* p = declare<PFloatInvDisp>(model, pool(model), 100, 1, key_of(), 0.0001f, 0.1f, 0.0001f, 0.001f, 1.0f,
                                     1.0f, 1000.0f, names_of("Section"), names_of("Time"),
                                     labels("Time|%.1f ms (%.0f Hz)"));
    EXPECT_STREQ(p->GetLabelText(0, 0), "Time|1.0 ms (1000 Hz)");
    // A value of 0 causes no division by zero: the quotient shown is that of 1e-6.
    EXPECT_STREQ(p->FormatLabel(0, 0, 0.0f), "Time|0.0 ms (1000000 Hz)");
    // No text exists for this second index, and the result is null, not an empty string, so a
    // caller has to test it.
    EXPECT_EQ(p->FormatLabel(0, 1, 0.0f), nullptr);
}

struct TiltTextCase {
    float seconds;
    const char* text;
};

// The sign is always written and thousands are grouped. Magnitudes up to 4.5 s are shown as times,
// while 4.6 and -5 read DISABLED. The escapes are the UTF-8 bytes of the micro sign.
TEST(TiltTest, ValueTextsInMicroseconds) {
    const TiltTextCase cases[] = {
        {0.000004f, "+4 \xC2\xB5s"},        {1.2345f, "+1,234,500 \xC2\xB5s"}, {-0.000123f, "-123 \xC2\xB5s"},
        {0.0012f, "+1,200 \xC2\xB5s"},      {-0.123456f, "-123,456 \xC2\xB5s"}, {4.5f, "+4,500,000 \xC2\xB5s"},
        {-4.5f, "-4,500,000 \xC2\xB5s"},    {4.6f, "DISABLED"},                 {-5.0f, "DISABLED"},
    };
    for (const TiltTextCase& c : cases) EXPECT_EQ(tilt_value_text(c.seconds), c.text) << c.seconds;
}

// The model comes before the two parameters because members are initialised in declaration order
// and both are declared into it. The first parameter has no block; the second gets the address of
// the fixture's block, which tests change directly.
class PTiltTest : public testing::Test {
protected:
    Model model;
    Tilt block;
    PTilt* tilt = declare<PTilt>(model, pool(model), 100, 6, key_of(), 5.0f, 50.0f, 5.0f, names_of("Section"),
                                 names_of("RC"), labels("RC|%s"), nullptr);
    PTilt* linked = declare<PTilt>(model, pool(model), 101, 6, key_of(), 5.0f, 50.0f, 0.2f, names_of("Section"),
                                   names_of("RC2"), labels("RC2|%s (own %s)"), &block);
};

// The two signs share one slider: positive times fill the right half, negative ones the left, and
// the shortest, 0.005 s, sit at the outer ends. Both 5 and -5 map to the centre, which stores +5.
TEST_F(PTiltTest, CentreOfTheSliderMeansDisabled) {
    EXPECT_EQ(tilt->GetNumberSliderPos(), 10000.0f);
    EXPECT_FLOAT_EQ(tilt->ValueToFraction(5.0f), 0.5f);
    EXPECT_FLOAT_EQ(tilt->ValueToFraction(-5.0f), 0.5f);
    EXPECT_NEAR(tilt->ValueToFraction(0.005f), 1.0f, 1e-3f);
    EXPECT_NEAR(tilt->ValueToFraction(-0.005f), 0.0f, 1e-3f);
    // The declared value is already 5, so moving away first proves that the centre position is
    // what sets it.
    tilt->SetValue(1.0f);
    EXPECT_TRUE(tilt->SetSliderPos(0.5f));
    EXPECT_EQ(tilt->value.load(), 5.0f);
    EXPECT_STREQ(tilt->GetLabelText(0, 0), "RC|DISABLED");
    // The edit text is empty when disabled, unlike the label.
    EXPECT_STREQ(tilt->GetText(0), "");
    EXPECT_TRUE(tilt->SetSliderPos(1.0f));
    EXPECT_EQ(tilt->value.load(), 0.005f);
    EXPECT_TRUE(tilt->SetSliderPos(0.0f));
    EXPECT_EQ(tilt->value.load(), -0.005f);
    for (float v : {0.01f, 0.1f, 1.0f, -0.02f, -2.0f}) {
        tilt->SetSliderPos(tilt->ValueToFraction(v));
        EXPECT_NEAR(tilt->value.load(), v, std::fabs(v) * 1e-3f) << v;
    }
}

TEST_F(PTiltTest, ZeroMeansDisabledAndTheLabelShowsTheBlocksCombinedValue) {
    tilt->SetValue(1.0f);
    EXPECT_TRUE(tilt->SetValue(0.0f));
    EXPECT_EQ(tilt->value.load(), 5.0f);
    block.rc = 0.1f;
    block.rc2 = 0.2f;
    block.link = false;
    EXPECT_STREQ(linked->GetLabelText(0, 0), "RC2|+200,000 \xC2\xB5s (own +200,000 \xC2\xB5s)");
    // Only the link flag changes, yet the first text switches, so it is worked out from the block
    // each time the label is built. The second text keeps showing the parameter's own 0.2 s.
    block.link = true;
    EXPECT_STREQ(linked->GetLabelText(0, 0), "RC2|DISABLED (own +200,000 \xC2\xB5s)");
    linked->SetValue(0.000004f);
    EXPECT_STREQ(linked->GetLabelText(0, 0), "RC2|DISABLED (own +4 \xC2\xB5s)");
}

TEST_F(PTiltTest, WebClientsCannotTypeATimeConstant) {
    WebClient client{0, nullptr};
    WebUpdateState state;
    // The request ends in the character 1, the same text that the window path accepts below, so
    // the refusal is due to the path and not to the text.
    const auto r = request(100, {3, 1, '1'});
    EXPECT_FALSE(tilt->HandleWebInput(client, r.data(), 3, state));
    EXPECT_EQ(tilt->value.load(), 5.0f);
    // Typed text from the window is taken.
    EXPECT_TRUE(tilt->SetFieldText("1", false));
    EXPECT_EQ(tilt->value.load(), 1.0f);
}

}  // namespace
