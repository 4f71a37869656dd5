// Label formats printed with arguments taken by kind: what each conversion gets, and formats
// that do not match what the class passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "params/label_format.h"

namespace {

std::string print(const char* format, const LabelArgs& args, size_t capacity = 256) {
    std::string out(capacity, '\0');
    const int n = format_label(out.data(), capacity, format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST(LabelFormatTest, EachConversionTakesTheNextArgumentOfItsKind) {
    EXPECT_EQ(print("Hotter|%c %.1f", {.ints = {'x'}, .floats = {2.0}}), "Hotter|x 2.0");
    EXPECT_EQ(print("%.1f then %d then %.2f", {.ints = {7}, .floats = {1.5, 2.25}}), "1.5 then 7 then 2.25");
    EXPECT_EQ(print("RC2|%s (%s)", {.texts = {"a", "b"}}), "RC2|a (b)");
    EXPECT_EQ(print("%lld %llX %i %u", {.ints = {-5, 255, 3, 4}}), "-5 FF 3 4");
    EXPECT_EQ(print("100%% sure %5.1f|", {.floats = {3.14159}}), "100% sure   3.1|");
    EXPECT_EQ(print("%*d|%.*f", {.ints = {4, 7, 2}, .floats = {1.0}}), "   7|1.00");
}

TEST(LabelFormatTest, MismatchedFormatsPrintZerosAndNothingElse) {
    EXPECT_EQ(print("%s %d %f", {}), " 0 0.000000");
    EXPECT_EQ(print("%n%p|end", {.ints = {1}}), "|end");
    EXPECT_EQ(print("50%", {}), "50%");
    EXPECT_EQ(print("%q stays", {}), "%q stays");
    // Widths and precisions are limited to what a label holds.
    EXPECT_EQ(print("%999999999d", {.ints = {1}}, 16).size(), 15u);
    EXPECT_EQ(print("%.*f", {.ints = {-3}, .floats = {1.25}}), "1.250000");
    EXPECT_EQ(print("abcdef", {}, 4), "abc");
    EXPECT_EQ(print(nullptr, {}), "");
}

// A text item's value is its text whatever its label's conversion names: the active preset's
// label "Active repair preset|%d" shows the preset's name; %s keeps its width.
TEST(LabelFormatTest, ATextItemsConversionsPrintItsText) {
    EXPECT_EQ(print("Active repair preset|%d", {.texts = {"R01300", "R01300"}, .textValue = true}),
              "Active repair preset|R01300");
    EXPECT_EQ(print("%.1f and %x", {.texts = {"a", "b"}, .textValue = true}), "a and b");
    EXPECT_EQ(print("[%-4s]", {.texts = {"ab"}, .textValue = true}), "[ab  ]");
    EXPECT_EQ(print("%d|", {.texts = {}, .textValue = true}), "|");
}

// Fixed-notation conversions print what printf prints, digit for digit, for every form a label
// may take (the common ones go another way than the rest): ties, signed zeros, tiny and huge
// values, values that a float holds, and the non-finite ones.
TEST(LabelFormatTest, FixedConversionsPrintWhatPrintfPrints) {
    const double values[] = {0.0,   -0.0,    0.05,   -0.05,  0.125,  0.375,   2.5,     -2.5,      1e-7,
                             -4e-2, 0.0499, 123456.789, 1e20, -1e-300, 32768.0, 1e300,  double(0.15f),
                             double(7500.0f / 30.0f), double(1260.0f / 12.6f), 9.995, -9.995,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::nan("")};
    const char* formats[] = {"%.0f", "%.1f", "%+.1f dB", "%.2f", "%f", "%.f", "%+.3f", "%.6f", "x%.9f|",
                             "%.17f", "%+f", "%F", "%.64f", "%.70f", "%5.1f", "%-7.2f|", "%05.1f", "% .1f",
                             "%#.0f", "%+08.2f", "%.1F"};
    for (const char* f : formats)
        for (double v : values) {
            char expected[1024];
            std::snprintf(expected, sizeof expected, f, v);
            EXPECT_EQ(print(f, {.floats = {v}}, sizeof expected), expected) << f << " of " << v;
        }
}

}  // namespace
