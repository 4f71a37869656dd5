// Integer, decimal and hexadecimal parameters: exact 64-bit texts at the range edges, typed
// digits, display offset, special and blank values.
#include <gtest/gtest.h>

#include <limits>

#include "numbers_test_support.h"

using namespace numtest;

namespace {

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// Writes the value as a settings text and reads it into a second parameter of the same kind.
template <class P>
void expect_round_trip(P* from, P* to, int64_t v) {
    // A fatal assertion leaves only this helper, so after a refused value the calling test still
    // goes on to its next one.
    ASSERT_TRUE(from->IsValidValue(v)) << v;
    from->SetValue(v);
    const std::string text = from->GetSettingValueText(0);
    to->SetFromSettingText(0, text.c_str());
    // The stored value is compared, not the text, so a loss in either writing or reading shows up;
    // the text is printed to tell which side failed.
    EXPECT_EQ(to->value.load(), v) << text;
}

TEST(IntRangeTest, DigitCountsGiveExactRanges) {
    EXPECT_EQ(decimal_digits_maximum(1), 9);
    EXPECT_EQ(decimal_digits_maximum(4), 9999);
    EXPECT_EQ(decimal_digits_maximum(15), 999999999999999);
    EXPECT_EQ(decimal_digits_maximum(18), 999999999999999999);
    // Nineteen nines would pass the largest signed 64-bit value, 9223372036854775807, so the
    // result stops there. Eighteen nines still fit.
    EXPECT_EQ(decimal_digits_maximum(19), kMax64);
    EXPECT_EQ(decimal_digits_maximum(0), 0);
    EXPECT_EQ(hex_digits_maximum(1), 0xF);
    EXPECT_EQ(hex_digits_maximum(8), 0xFFFFFFFF);
    EXPECT_EQ(hex_digits_maximum(15), 0xFFFFFFFFFFFFFFF);
    // Sixteen hex digits fill all 64 bits. The maximum is therefore the pattern of all ones, which
    // reads as -1 in an int64_t; compare it as unsigned.
    EXPECT_EQ(hex_digits_maximum(16), -1);
}

// Each kind uses two parameters because reading the text back into the source would succeed even
// if parsing did nothing.
TEST(IntRoundTripTest, EveryKindKeepsTheEdgesOfItsRange) {
    Model model;
    PInt* i64a = make_int(model, -1, kMin64, kMax64, 0);
    PInt* i64b = make_int(model, -1, kMin64, kMax64, 0);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passing through a
    // double on the way would bring back a neighbouring value.
    for (int64_t v : {kMin64, kMin64 + 1, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{9007199254740993}, kMax64 - 1,
                      kMax64})
        expect_round_trip(i64a, i64b, v);

    // Nine digits still fit in 32 bits and ten do not, so this pair catches a narrowing in
    // between.
    for (int digits : {1, 4, 9, 10, 16, 18}) {
        PDec* a = make_dec(model, -1, digits, 0);
        PDec* b = make_dec(model, -1, digits, 0);
        const int64_t hi = decimal_digits_maximum(digits);
        for (int64_t v : {int64_t{0}, int64_t{1}, hi - 1, hi}) expect_round_trip(a, b, v);
    }

    for (int digits : {1, 8, 12, 15, 16}) {
        PHex* a = make_hex(model, -1, digits, 0);
        PHex* b = make_hex(model, -1, digits, 0);
        // The maximum must be unsigned before the shift. For 16 digits, hi >> 1 is then
        // 0x7FFFFFFFFFFFFFFF and adding 1 sets the top bit, which covers both sides of the sign
        // change; shifting a signed -1 would leave -1.
        const auto hi = static_cast<uint64_t>(hex_digits_maximum(digits));
        for (uint64_t v : {uint64_t{0}, uint64_t{1}, hi >> 1, (hi >> 1) + 1, hi - 1, hi})
            expect_round_trip(a, b, static_cast<int64_t>(v));
    }
}

TEST(HexTest, SixteenDigitsAcceptEveryPatternAndWriteItUnsigned) {
    Model model;
    PHex* p = make_hex(model, 100, 16, 0);
    // The first three patterns are negative as int64_t, so a plain signed comparison with the
    // range would refuse them. The last is 2^53 + 1, too fine for a double.
    for (uint64_t v : {0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xDEADBEEFCAFEBABEull, 0x0020000000000001ull})
        EXPECT_TRUE(p->IsValidValue(static_cast<int64_t>(v)));
    p->SetValue(static_cast<int64_t>(0xFFFFFFFFFFFFFFFFull));
    EXPECT_EQ(p->GetSettingValueText(0), "18446744073709551615");
    // Files written with the value as a signed number read back to the same bits.
    p->SetFromSettingText(0, "-2");
    EXPECT_EQ(static_cast<uint64_t>(p->value.load()), 0xFFFFFFFFFFFFFFFEull);
    // A number too large for 64 bits ends at the top of the range and does not wrap round.
    p->SetFromSettingText(0, "99999999999999999999999");
    EXPECT_EQ(static_cast<uint64_t>(p->value.load()), 0xFFFFFFFFFFFFFFFFull);
    // The slider position does not limit a 16-digit value.
    EXPECT_EQ(static_cast<uint64_t>(p->SliderPositionToValue(1.0f)), 0xFFFFFFFFFFFFFFFFull);
}

TEST(HexTest, TextsAndTypedDigits) {
    Model model;
    PHex* p = make_hex(model, 100, 16, static_cast<int64_t>(0xDEADBEEFCAFEBABEull));
    EXPECT_STREQ(p->GetText(0), "DEADBEEFCAFEBABE");
    // The display text is short and in lower case: the first seven of the sixteen digits that
    // GetText gives in full and in upper case.
    EXPECT_EQ(p->GetDisplayText(), "deadbee");
    // A "0x" prefix is skipped, in either case; a lone "0" before other text is still a digit.
    EXPECT_TRUE(p->SetFieldText("0x0123456789abcdef", false));
    EXPECT_EQ(p->value.load(), 0x0123456789abcdef);
    EXPECT_TRUE(p->SetFieldText("0X1F", false));
    EXPECT_EQ(p->value.load(), 0x1F);
    // The x counts as a prefix even without a 0 before it.
    EXPECT_TRUE(p->SetFieldText("x1f0", false));
    EXPECT_EQ(p->value.load(), 0x1F0);
    EXPECT_TRUE(p->SetFieldText("0xg", false));  // no digit after the prefix: the 0 is the number
    EXPECT_EQ(p->value.load(), 0);
    EXPECT_TRUE(p->SetFieldText("FEDCBA9876543210", false));
    EXPECT_EQ(static_cast<uint64_t>(p->value.load()), 0xFEDCBA9876543210ull);
    EXPECT_FALSE(p->SetFieldText("1FEDCBA9876543210", false));  // a 17th digit
    EXPECT_FALSE(p->SetFieldText("zz", false));
    // The two refused texts above left the earlier value in place.
    EXPECT_EQ(static_cast<uint64_t>(p->value.load()), 0xFEDCBA9876543210ull);

    PHex* small = make_hex(model, 101, 4, 0x12);
    // 0x12345 is 74565 and four digits reach 65535. Typed text above the range is refused, whereas
    // a settings text is limited to it.
    EXPECT_FALSE(small->SetFieldText("12345", false));  // above FFFF
    // A settings text above the range takes its top.
    small->SetFromSettingText(0, "70000");
    EXPECT_EQ(small->value.load(), 0xFFFF);
    small->blankInLabel = true;
    small->blankValue = 0;
    // With a blank value set up, an empty field is valid input and stores blankValue, here
    // replacing 0xFFFF with 0.
    EXPECT_TRUE(small->SetFieldText("", false));
    EXPECT_EQ(small->value.load(), 0);
}

TEST(DecTest, TypedDigits) {
    Model model;
    PDec* p = make_dec(model, 100, 4, 0);
    EXPECT_EQ(p->maximum.load(), 9999);
    // Reading stops at the first character that is not a digit, so the rest is ignored. Text
    // without a digit is refused.
    EXPECT_TRUE(p->SetFieldText("12ab", false));
    EXPECT_EQ(p->value.load(), 12);
    EXPECT_FALSE(p->SetFieldText("ab", false));
    // Text before the number is skipped, and the leading zero does not make it octal, which would
    // give 204.
    EXPECT_TRUE(p->SetFieldText("PI 0314", false));
    EXPECT_EQ(p->value.load(), 314);
    EXPECT_FALSE(p->SetFieldText("10000", false));
    // Too long for 64 bits: refused like 10000, and 314 stays.
    EXPECT_FALSE(p->SetFieldText("99999999999999999999999", false));
    EXPECT_EQ(p->value.load(), 314);
    EXPECT_STREQ(p->GetText(0), "314");

    PDec* wide = make_dec(model, 101, 18, 0);
    EXPECT_TRUE(wide->SetFieldText("987654321987654321", false));
    EXPECT_EQ(wide->value.load(), 987654321987654321);
}

TEST(IntTest, DisplayOffsetShowsOneMoreAndTypingTakesItAway) {
    Model model;
    PInt* p = make_int(model, 100, 0, 99, 0, "Channel|%d");
    // The offset exists only in the texts. A stored 0 shows as 1, and a typed 5 is stored as 4.
    p->SetDisplayOffset(1);
    EXPECT_STREQ(p->GetLabelText(0, 0), "Channel|1");
    EXPECT_STREQ(p->GetText(0), "1");
    EXPECT_EQ(p->GetDisplayText(), "1");
    EXPECT_TRUE(p->SetFieldText("5", false));
    EXPECT_EQ(p->value.load(), 4);
    // The offset comes off before the range check: 101 becomes 100, which is above 99.
    EXPECT_FALSE(p->SetFieldText("101", false));
    // No blank value is set up here, so an empty field is not a number.
    EXPECT_FALSE(p->SetFieldText("", false));
}

TEST(IntTest, WideValuesAreTypedExactly) {
    Model model;
    PInt* p = make_int(model, 100, kMin64, kMax64, 0, "Big|%lld");
    EXPECT_TRUE(p->SetFieldText("9223372036854775807", false));
    EXPECT_EQ(p->value.load(), kMax64);
    // This is -(2^32 + 1); cut to 32 bits it would come back as -1.
    EXPECT_TRUE(p->SetFieldText("-4294967297", false));
    EXPECT_EQ(p->value.load(), -4294967297);
    EXPECT_FALSE(p->SetFieldText("9223372036854775808", false));  // beyond 64 bits
    EXPECT_EQ(p->value.load(), -4294967297);
    EXPECT_STREQ(p->GetLabelText(0, 0), "Big|-4294967297");
    EXPECT_EQ(p->GetDisplayText(), "-429496");  // cut to 7 characters
    // Parsing takes decimal and exponent notation and cuts the fraction towards zero, so -12.9
    // gives -12 and not -13. Text without a number gives 0.
    EXPECT_EQ(p->ParseValueText(0, "12.9"), 12);
    EXPECT_EQ(p->ParseValueText(0, "-12.9"), -12);
    EXPECT_EQ(p->ParseValueText(0, "1e3"), 1000);
    EXPECT_EQ(p->ParseValueText(0, "x"), 0);
}

TEST(IntTest, SpecialAndBlankValues) {
    Model model;
    PInt* p = make_int(model, 100, 1, 9, 3, "Max blocks per line|%d");
    p->SetSpecialValueName(6, "Unlimited");
    EXPECT_TRUE(p->SetValue(8));
    EXPECT_EQ(p->value.load(), 6);  // the named value is the top
    EXPECT_STREQ(p->GetLabelText(0, 0), "Max blocks per line|Unlimited");
    EXPECT_EQ(p->GetMaxLen(), 20);  // the digit width is wider than the name

    // A special value outside the range is refused by the slider.
    PInt* q = make_int(model, 101, 0, 10, 5);
    q->lowSpecialValue = -1;
    q->lowSpecialName = "off";
    EXPECT_FALSE(q->IsValidValue(-1));
    // The lowest position does not fall back to the minimum 0 here: the call reports failure and
    // the value stays 5.
    EXPECT_FALSE(q->SetSliderPos(0.0f));
    EXPECT_EQ(q->value.load(), 5);
    EXPECT_TRUE(q->SetSliderPos(1.0f));
    EXPECT_EQ(q->value.load(), 10);

    // Blanking depends on the current value: 0 leaves the label and field empty, while 7 prints
    // normally in both.
    PInt* blank = make_int(model, 102, 0, 10, 0, "Port|%d");
    blank->blankInLabel = true;
    blank->blankInField = true;
    EXPECT_STREQ(blank->GetLabelText(0, 0), "Port|");
    EXPECT_STREQ(blank->GetText(0), "");
    blank->SetValue(7);
    EXPECT_STREQ(blank->GetLabelText(0, 0), "Port|7");
    EXPECT_STREQ(blank->GetText(0), "7");
}

TEST(IntTest, SliderPositionsOfTheSettingsSlot) {
    Model model;
    auto* p = declare<PInt>(model, pool(model), -1, TYPE_INT, 0, 1000, uint64_t{10}, 250, key_of(),
                            names_of("Section"), names_of("Int"), labels("N|%d"));
    // The two slider scales differ: 250 of 0 to 1000 is position 25 here, but the fraction 0.25
    // from GetSliderPos. Don't pass one to a method that expects the other.
    EXPECT_EQ(p->GetSliderPosition(), 25.0f);
    EXPECT_EQ(p->SliderPositionToValue(25.0f), 250);
    // Positions beyond either end are limited to the range, giving 1000 and 0.
    EXPECT_EQ(p->SliderPositionToValue(200.0f), 1000);
    EXPECT_EQ(p->SliderPositionToValue(-3.0f), 0);
    EXPECT_FLOAT_EQ(p->GetSliderPos(kValueCurrent), 0.25f);
    EXPECT_TRUE(p->SetSliderPos(0.5f));
    EXPECT_EQ(p->value.load(), 500);
}

}  // namespace
