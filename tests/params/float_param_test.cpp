// The float parameter: settings-file texts, special values, labels with their text passes,
// display rounding, slider mapping and typed text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "numbers_test_support.h"

using namespace numtest;

namespace {

// Each check is a round trip: SetValue stores the float, GetSettingValueText writes it and
// ParseValueText reads it back. A settings file that is saved and loaded must not shift a value by
// even one bit.
TEST(FloatTextTest, SettingTextsAreTheShortestThatReadBackExactly) {
    struct Case {
        float value;
        const char* text;
    };
    // Plain and exponent notation compete on length: 1e-5 becomes "1e-05" because "0.00001" is
    // longer, while 100 stays "100" because "1e+02" is longer. The exponent has at least two
    // digits.
    const Case cases[] = {
        {2.5f, "2.5"}, {-3.0f, "-3"}, {1e-10f, "1e-10"}, {0.1f, "0.1"}, {100.0f, "100"}, {0.0f, "0"},
        {-0.25f, "-0.25"}, {1234567.0f, "1234567"}, {1e-5f, "1e-05"}, {0.00001234f, "1.234e-05"},
    };
    Model model;
    // The range spans all finite floats, so every value tried below lies inside it and is stored
    // as given.
    PFloat* p = make_float(model, 100, {.minimum = -FLT_MAX, .maximum = FLT_MAX});
    for (const Case& c : cases) {
        p->SetValue(c.value);
        EXPECT_EQ(p->GetSettingValueText(0), c.text) << c.value;
    }
    // Every float that nine decimals can tell apart reads back to the same bits.
    // Every float reads back to the same bits, the tiny ones (a -100 dB floor is 1e-10 in power)
    // and denormals included.
    const float values[] = {0.1f, 1.0f / 3.0f, 123456.789f, -0.001f, 47.123456f, 0.5f, 1e-5f, 3.0e38f, FLT_MAX,
                            -FLT_MAX, 16777217.0f, 0.000123f, 1e-10f, 4.5e-10f, 1.17549435e-38f, 1e-45f, -7.3e-4f};
    for (float v : values) {
        p->SetValue(v);
        const std::string text = p->GetSettingValueText(0);
        const float back = p->ParseValueText(0, text.c_str());
        // The bits are compared because float equality would accept a zero that had lost its sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << text;
    }
    // A sweep over the exponents, a few thousand mantissas each.
    int wrong = 0;
    // The patterns run from 1, the smallest denormal, to just below 0x7F800000, which is infinity,
    // so every value is positive and finite. The step of 74565 gives about 28,700 values and,
    // being odd, keeps changing the low mantissa bits.
    for (uint32_t bits = 0x00000001u; bits < 0x7F800000u; bits += 0x00012345u) {
        const float v = std::bit_cast<float>(bits);
        p->SetValue(v);
        const std::string text = p->GetSettingValueText(0);
        // The && increments the counter only on a mismatch, so the first four are reported in
        // detail and the rest are only counted. The check after the loop then shows the total
        // without flooding the log.
        if (std::bit_cast<uint32_t>(p->ParseValueText(0, text.c_str())) != bits && ++wrong < 5)
            ADD_FAILURE() << text << " for bits " << bits;
    }
    EXPECT_EQ(wrong, 0);
    // Texts written with nine decimals still read.
    EXPECT_EQ(p->ParseValueText(0, "0.100000001"), 0.1f);
    EXPECT_EQ(p->ParseValueText(0, "-100.000000000"), -100.0f);
}

// Leading blanks and one sign are accepted, and whatever follows the number is ignored. Text
// without a leading number gives 0 and not an error, so a caller can't tell "abc" from "0" by the
// result.
TEST(FloatTextTest, ParsingFollowsTheLeadingNumber) {
    Model model;
    PFloat* p = make_float(model, 100, {});
    EXPECT_EQ(p->ParseValueText(0, "  -12.5 dB"), -12.5f);
    EXPECT_EQ(p->ParseValueText(0, "+3"), 3.0f);
    EXPECT_EQ(p->ParseValueText(0, "1e3"), 1000.0f);
    EXPECT_EQ(p->ParseValueText(0, "abc"), 0.0f);
    EXPECT_EQ(p->ParseValueText(0, ""), 0.0f);
    // A second sign ends the number before any digit is read, so the result is 0 and not -1.
    EXPECT_EQ(p->ParseValueText(0, "+-1"), 0.0f);
    // Parsing applies no bounds: 1e50 exceeds the largest float, about 3.4e38, and comes back as
    // infinity. At the other end, 1e-50 is below the smallest denormal and becomes 0.
    EXPECT_TRUE(std::isinf(p->ParseValueText(0, "1e50")));
    EXPECT_EQ(p->ParseValueText(0, "1e-50"), 0.0f);
}

TEST(FloatSetupialTest, LowOffValueIsStoredWrittenAndReadBack) {
    Model model;
    PFloat* p = make_float(model, 100, {.minimum = 0.0f, .maximum = 100.0f, .value = 50.0f});
    p->SetLowSpecialValue("off", 0.0f);
    // A value under the special one is accepted and stored as the special value: -5 becomes 0, and
    // the call still returns true.
    EXPECT_TRUE(p->SetValue(-5.0f));
    EXPECT_EQ(p->value.load(), 0.0f);
    EXPECT_EQ(p->GetSettingValueText(0), "0 (off)");
    EXPECT_EQ(p->ParseValueText(0, "0 (off)"), 0.0f);
    // The word in brackets outranks the number before it: the result is 0 and not 12, although
    // only "off" was set as a name here.
    EXPECT_EQ(p->ParseValueText(0, "12 (none)"), 0.0f);
    EXPECT_FALSE(p->IsRegularValue());
    EXPECT_STREQ(p->GetLabelText(0, 0), "Value|off");
    EXPECT_EQ(p->sliderMinimum.load(), 0.0f);
}

// The special values 0.5 and 32 lie outside the range of 1 to 30 and are valid as single points.
// The gaps between them and the range stay invalid, as 31 and 0.75 show.
TEST(FloatSetupialTest, SpecialValuesAreValidOutsideTheRangeAndTheHighRuleWins) {
    Model model;
    PFloat* p = make_float(model, 100, {.minimum = 1.0f, .maximum = 30.0f, .value = 10.0f});
    p->SetHighSpecialValue("none", 32.0f);
    p->SetLowSpecialValue("off", 0.5f);
    EXPECT_TRUE(p->IsValidValue(32.0f));
    EXPECT_TRUE(p->IsValidValue(0.5f));
    EXPECT_FALSE(p->IsValidValue(31.0f));
    EXPECT_FALSE(p->IsValidValue(0.75f));
    // A value within a millionth of the special value counts as the special value.
    p->SetValue(31.99999f);
    // The gap of 1e-5 is about 3e-7 of 32, so it is under a millionth relative to the value,
    // though not in absolute terms.
    EXPECT_EQ(p->value.load(), 32.0f);
    EXPECT_EQ(p->GetSettingValueText(0), "32 (none)");
    EXPECT_EQ(p->ParseValueText(0, "(off)"), 0.5f);  // the low name is checked first
    // The slider still ends at the range's maximum of 30; the special value 32 does not stretch
    // it.
    EXPECT_EQ(p->sliderMaximum.load(), 30.0f);
}

struct LabelCase {
    const char* label;
    int32_t decimals;
    float value;
    const char* expected;
};

// The cases of TEST_P are registered under "Labels/FloatLabelTest", so the plain TESTs named
// FloatLabelTest further down form a separate suite and don't use this fixture.
class FloatLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(FloatLabelTest, FormatsAndPostProcesses) {
    const LabelCase& c = GetParam();
    Model model;
    PFloat* p = make_float(model, 100, {.decimals = c.decimals, .minimum = -1e6f, .maximum = 1e6f, .label = c.label});
    // The value is passed in directly and never stored, so the case tests formatting alone.
    EXPECT_STREQ(p->FormatLabel(3, 0, c.value), c.expected);
}

// A $ right after a number drops its trailing zeros, and the point too if nothing is left behind
// it: "4.0$" becomes "4" and "3.250$" becomes "3.25". A $ before the number just disappears, so
// "2.0" keeps its zero. A value that rounds to zero loses its sign to a blank, which keeps the
// text's width: "-0.0" becomes " 0.0".
INSTANTIATE_TEST_SUITE_P(
    Labels, FloatLabelTest,
    testing::Values(LabelCase{"Ratio|%.1f$ : 1", 1, 4.0f, "Ratio|4 : 1"},
                    LabelCase{"Ratio|%.1f$ : 1", 1, 4.5f, "Ratio|4.5 : 1"},
                    LabelCase{"Attack time|%.1f$ ms", 1, 12.5f, "Attack time|12.5 ms"},
                    LabelCase{"Attack time|%.1f$ ms", 1, 3.0f, "Attack time|3 ms"},
                    LabelCase{"Attack time|%.3f$ ms", 3, 3.25f, "Attack time|3.25 ms"},
                    LabelCase{"Level|$%.1f dB", 1, 2.0f, "Level|2.0 dB"},
                    LabelCase{"Gain|%.1f dB", 1, -0.01f, "Gain| 0.0 dB"},
                    LabelCase{"Gain|%+.1f dB", 1, 0.01f, "Gain| 0.0 dB"},
                    LabelCase{"Gain|%.1f dB", 1, -0.5f, "Gain|-0.5 dB"},
                    LabelCase{"Width|%.0f%%", 0, 42.0f, "Width|42%"},
                    // Conversions that the class does not feed print zeros or nothing.
                    LabelCase{"Odd|%d %s %.1f", 1, 7.0f, "Odd|0  7.0"}));

// In ratio mode %c receives the direction and the number is never shown below 1: 0.5 is printed as
// its reciprocal, "/ 2.0". At exactly 1 there is no direction, so %c is a blank.
TEST(FloatLabelTest, RatioModeShowsTheDirectionOfTheFactor) {
    Model model;
    PFloat* p = make_float(model, 100, {.minimum = 0.25f, .maximum = 4.0f, .value = 1.0f, .label = "Hotter|%c %.1f",
                                        .ratio = true});
    EXPECT_STREQ(p->FormatLabel(0, 0, 2.0f), "Hotter|x 2.0");
    EXPECT_STREQ(p->FormatLabel(0, 0, 0.5f), "Hotter|/ 2.0");
    EXPECT_STREQ(p->FormatLabel(0, 0, 1.0f), "Hotter|  1.0");
}

TEST(FloatLabelTest, LinkedDisplayPrintsTheOtherSettingsScaled) {
    Model model;
    PFloat* a = make_float(model, 101, {.value = 10.0f});
    PFloat* b = make_float(model, 102, {.value = 20.0f});
    PFloat* c = make_float(model, 103, {.value = 3.0f});
    // The pattern takes four numbers in this order: the resulting factor, the parameter's own
    // value, then the values of a and b after their scales of 1 and 2.
    PFloat* p = make_float(model, 100, {.decimals = 2, .minimum = 0.0f, .maximum = 2.0f, .value = 0.5f,
                                        .label = "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)"});
    p->SetLinkedDisplay(a, b, c, true, 1.0f, 2.0f);
    // g = (3 - 1) x 0.5 = 1, A = 2; dividing: 10 / 2 and 40 / 2.
    EXPECT_STREQ(p->GetLabelText(0, 0), "Max speedup|x2.00 (0.50x: 5.0 ms, 20.0 ms)");
    // With false the factor multiplies: 10 x 2 = 20 and 20 x 2 x 2 = 80.
    p->SetLinkedDisplay(a, b, c, false, 1.0f, 2.0f);
    EXPECT_STREQ(p->GetLabelText(0, 0), "Max speedup|x2.00 (0.50x: 20.0 ms, 80.0 ms)");
}

TEST(FloatLabelTest, LabelIndexAtTheCountGivesNoLabel) {
    Model model;
    PFloat* p = make_float(model, 100, {});
    // Label indexes start at 0, so with a single label index 1 is already past the end. Callers
    // must be ready for a null pointer, which an out-of-range first argument gives as well.
    EXPECT_EQ(p->FormatLabel(0, 1, 1.0f), nullptr);
    EXPECT_EQ(p->FormatLabel(31, 0, 1.0f), nullptr);
}

TEST(FloatRoundingTest, DisplayRoundingClasses) {
    struct Case {
        int32_t code;
        float in;
        float out;
    };
    // The stepped class rounds more coarsely as values grow: 730 goes to the nearest 50, 57 to the
    // nearest 5 and 1.26 to the nearest 0.1, while 0.77 is left alone. Halves with one decimal go
    // to the nearest 0.5 on both sides of zero. The last row has a plain decimal count and is not
    // rounded.
    const Case cases[] = {
        {kRoundThreeDigitsCode + 0, 12345.0f, 12300.0f}, {kRoundThreeDigitsCode + 0, 1234.0f, 1230.0f},
        {kRoundThreeDigitsCode + 0, 123.4f, 123.0f},     {kRoundThreeDigitsCode + 0, 12.34f, 12.3f},
        {kRoundThreeDigitsCode + 0, 1.234f, 1.234f},     {kRoundSteppedCode + 1, 1234.0f, 1200.0f},
        {kRoundSteppedCode + 1, 730.0f, 750.0f},         {kRoundSteppedCode + 1, 123.0f, 120.0f},
        {kRoundSteppedCode + 1, 57.0f, 55.0f},           {kRoundSteppedCode + 1, 12.4f, 12.0f},
        {kRoundSteppedCode + 1, 6.33f, 6.4f},            {kRoundSteppedCode + 1, 1.26f, 1.3f},
        {kRoundSteppedCode + 1, 0.77f, 0.77f},           {kRoundHalvesCode + 1, 2.26f, 2.5f},
        {kRoundHalvesCode + 1, -2.26f, -2.5f},           {kRoundHalvesCode + 1, 2.24f, 2.0f},
        {2, 2.26f, 2.26f},
    };
    Model model;
    for (const Case& c : cases) {
        PFloat* p = make_float(model, -1, {.decimals = c.code});
        EXPECT_NEAR(p->RoundForDisplay(c.in), c.out, 1e-4f) << c.code << " " << c.in;
    }
    // The decimals setting carries both a rounding class and a count. Construction splits them
    // into a flag and the real number of decimals, which may be negative, as the last case shows.
    PFloat* halves = make_float(model, -1, {.decimals = kRoundHalvesCode + 1, .minimum = -10.0f, .maximum = 10.0f});
    EXPECT_EQ(halves->decimals, 1);
    EXPECT_TRUE(halves->roundHalves);
    EXPECT_EQ(halves->GetNumberSliderPos(), 400.0f);  // half a unit of the last decimal per position
    PFloat* negative = make_float(model, -1, {.decimals = kRoundThreeDigitsCode - 1});
    EXPECT_EQ(negative->decimals, -1);
    EXPECT_TRUE(negative->roundThreeDigits);
}

TEST(FloatSliderTest, CurveRatioAndReversedMappings) {
    Model model;
    PFloat* squared = make_float(model, -1, {.minimum = 0.0f, .maximum = 100.0f, .curve = 2.0f});
    // With curve 2 the fraction is squared: 0.5 x 0.5 x 100 = 25. The way back takes the root.
    EXPECT_FLOAT_EQ(squared->FractionToValue(0.5f), 25.0f);
    EXPECT_FLOAT_EQ(squared->ValueToFraction(25.0f), 0.5f);

    PFloat* ratio = make_float(model, -1, {.minimum = 0.25f, .maximum = 4.0f, .value = 1.0f, .ratio = true});
    const float fractions[] = {0.0f, 0.5f, 1.0f};
    // As factors, 0.25 and 4 are equally far from 1, so the neutral value sits at the middle of
    // the slider.
    const float values[] = {0.25f, 1.0f, 4.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ratio->FractionToValue(fractions[i]), values[i]);
        EXPECT_FLOAT_EQ(ratio->ValueToFraction(values[i]), fractions[i]);
    }

    PFloat* reversed = make_float(model, -1, {.minimum = 0.0f, .maximum = 10.0f, .reversed = true});
    EXPECT_FLOAT_EQ(reversed->FractionToValue(0.0f), 10.0f);
    EXPECT_FLOAT_EQ(reversed->ValueToFraction(10.0f), 0.0f);
    EXPECT_FLOAT_EQ(reversed->ValueToFraction(2.5f), 0.75f);

    // Curves above 5 and 15 stretch the low end in segments; the mapping stays invertible.
    for (float curve : {6.0f, 20.0f}) {
        PFloat* steep = make_float(model, -1, {.minimum = 0.0f, .maximum = 1000.0f, .curve = curve});
        float last = -1.0f;
        // 1/64 is exact in binary, so the sum has no rounding error and the loop does reach 1.0,
        // the upper end.
        for (float f = 0.0f; f <= 1.0f; f += 1.0f / 64.0f) {
            const float v = steep->FractionToValue(f);
            // The values must rise strictly, because on a flat stretch several positions would
            // share one value and could not be recovered from it. Starting from -1 lets the first
            // value, 0, pass.
            EXPECT_GT(v, last);
            last = v;
            EXPECT_NEAR(steep->ValueToFraction(v), f, 1e-3f) << curve << " " << f;
        }
    }
}

TEST(FloatSliderTest, SettingsSlotPositionsAndPositionCount) {
    Model model;
    PFloat* p = make_float(model, -1, {.decimals = 1, .minimum = -10.0f, .maximum = 10.0f, .step = 0.5f,
                                        .value = 2.0f, .multiplier = 2.0f});
    // The position is value times multiplier plus step: 2 x 2 + 0.5 = 4.5. The way back subtracts
    // the step before dividing.
    EXPECT_EQ(p->GetSliderPosition(), 4.5f);
    EXPECT_EQ(p->SliderPositionToValue(4.5f), 2.0f);
    EXPECT_EQ(p->GetNumberSliderPos(), 400.0f);  // 10 x 2 x 20
}

TEST(FloatFieldTest, TypedTextGoesThroughTheDisplayTransformation) {
    Model model;
    PFloat* p = make_float(model, 100, {.decimals = 1, .minimum = 0.0f, .maximum = 1.0f, .value = 0.5f,
                                        .multiplier = 100.0f, .label = "Mix|%.1f$ %%"});
    EXPECT_STREQ(p->GetText(0), "50.0");
    EXPECT_STREQ(p->GetFieldText(0), "50 %");
    EXPECT_EQ(p->GetDisplayText(), "50.0");
    // Typed text is in display units, so it is divided by the multiplier before the range check:
    // 25 becomes 0.25. Text that fails is refused, not bounded, and the old value stays.
    EXPECT_TRUE(p->SetFieldText("25", false));
    EXPECT_FLOAT_EQ(p->value.load(), 0.25f);
    EXPECT_TRUE(model.IsSettingsChanged());
    EXPECT_FALSE(p->SetFieldText("250", false));  // 2.5 is outside the range
    EXPECT_FALSE(p->SetFieldText("", false));
    EXPECT_FLOAT_EQ(p->value.load(), 0.25f);
    // The offset is added after the multiplier: 0.25 x 100 + 10 = 35. Typing reverses this, so 60
    // gives (60 - 10) / 100 = 0.5.
    p->SetDisplayOffset(10.0f);
    EXPECT_STREQ(p->GetText(0), "35.0");
    EXPECT_TRUE(p->SetFieldText("60", false));
    EXPECT_FLOAT_EQ(p->value.load(), 0.5f);
    // The label and the text field have slots of their own.
    const char* label = p->GetLabelText(4, 0);
    // Both pointers are fetched before either is compared, so a buffer shared by the two calls
    // would show up as a wrong label.
    const char* text = p->GetText(4);
    EXPECT_STREQ(label, "Mix|60 %");
    EXPECT_STREQ(text, "60.0");
}

TEST(FloatFieldTest, TextWidthsFollowTheLabelAndTheSpecialNames) {
    Model model;
    PFloat* p = make_float(model, 100, {.decimals = 1, .label = "Time|%.1f ms"});
    // "x.x ms" is 6 characters, the number 3: 6 - 3 + 1 + 39.
    EXPECT_EQ(p->GetMaxLen(), 43);
    EXPECT_EQ(p->GetReservedLen(), 40);
    paramtest::LinkedWidget widget(p);
    p->changed.Clear();
    // The string is static so that the name outlives the parameter, whether or not the parameter
    // copies it.
    static const std::string longName(50, 'n');
    const char* name = longName.c_str();
    p->SetLowSpecialValue(name, -1.0f);
    // Not at the special value: the label is a number, the name is the widest text.
    EXPECT_EQ(p->GetMaxLen(), static_cast<int>(std::strlen(name)));
    p->changed.Clear();
    p->SetLowSpecialValue(name, 0.0f);
    // At the special value the label shows the name: its width less the number's, plus the reserve.
    EXPECT_EQ(p->GetMaxLen(), static_cast<int>(std::strlen(name)) - 3 + 40);
    EXPECT_TRUE(p->changed.Get(0));
    EXPECT_EQ(p->changeKind.load(), 5);
}

TEST(FloatValueTest, FactoryDefaultAndRangeSettersMarkAllScopes) {
    Model model;
    PFloat* p = make_float(model, 100, {.value = 5.0f});
    paramtest::LinkedWidget widget(p);
    p->changed.Clear();
    // Only the factory value moves; the current value stays at 5. Every scope is still marked as
    // changed.
    p->SetFactoryDefault(7.0f);
    EXPECT_EQ(p->factoryValue.load(), 7.0f);
    EXPECT_EQ(p->value.load(), 5.0f);
    EXPECT_EQ(paramtest::bytes_of(p->changed), std::string(kScopeCount, '1'));
    p->changed.Clear();
    p->SetMinimum(0.0f);  // unchanged: nothing happens
    EXPECT_FALSE(p->changed.Get(0));
    p->SetMaximum(50.0f);
    EXPECT_EQ(p->sliderMaximum.load(), 50.0f);
    EXPECT_TRUE(p->changed.Get(0));
}

}  // namespace
