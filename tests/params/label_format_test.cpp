// Label formats printed with arguments taken by kind: what each conversion gets, and formats
// that do not match what the class passes.
#include <gtest/gtest.h>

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

}  // namespace
