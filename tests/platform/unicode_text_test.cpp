// Locale-independent lower case and cutting UTF-8 text at character boundaries.
#include <gtest/gtest.h>

#include <string>

#include "platform/unicode_text.h"

namespace {

TEST(UnicodeLower, MapsCapitalsOfSeveralScriptsAndLeavesTheRest) {
    struct Case {
        char32_t from, to;
        const char* what;
    };
    // The step to lower case varies: É is 0x20 below é, Ā only 1 below ā, while Ÿ (U+0178) lies
    // above ÿ (U+00FF). The sign × sits among the Latin-1 capitals, so a plain range offset would
    // turn it into ÷. The last value is one past the highest code point and must come back
    // unchanged.
    const Case cases[] = {
        {U'A', U'a', "ASCII"},         {U'z', U'z', "ASCII lower stays"}, {U'0', U'0', "digit"},
        {U'É', U'é', "Latin-1"},       {U'é', U'é', "lower stays"},       {U'Þ', U'þ', "thorn"},
        {U'×', U'×', "times sign between capitals"},                      {U'Ā', U'ā', "alternating Latin Extended-A"},
        {U'ā', U'ā', "its lower stays"},                                  {U'Ÿ', U'ÿ', "Y diaeresis far from its lower"},
        {U'İ', U'i', "dotted I: the simple mapping"},                     {U'Σ', U'σ', "Greek"},
        {U'Ω', U'ω', "Greek omega"},   {U'Д', U'д', "Cyrillic"},          {U'Ё', U'ё', "Cyrillic Io"},
        {U'Ա', U'ա', "Armenian"},      {U'Ⴀ', U'ⴀ', "Georgian"},          {U'Ａ', U'ａ', "full-width"},
        {U'𐐀', U'𐐨', "Deseret (outside the BMP)"},                        {U'あ', U'あ', "no case"},
        {U'ß', U'ß', "sharp s has no capital here"},                      {char32_t(0x110000), char32_t(0x110000), "not Unicode"},
    };
    for (const Case& c : cases) EXPECT_EQ(unicode_to_lower(c.from), c.to) << c.what;
}

TEST(Utf8Cut, KeepsWholeCharactersWithinTheLimit) {
    struct Case {
        std::string text;
        size_t limit;
        std::string kept;
    };
    // Hex escapes fix the byte counts that the limits below rely on.
    const std::string e = "\xC3\xA9";              // é, 2 bytes
    const std::string euro = "\xE2\x82\xAC";       // €, 3 bytes
    const std::string emoji = "\xF0\x9F\x8E\xB5";  // 🎵, 4 bytes
    // A limit inside a character drops that character whole: two emoji are 8 bytes, and a cut at 7
    // would leave three bytes of the second, so 4 remain. A limit at a boundary, such as 4, keeps
    // everything before it.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ab" + e, 3, "ab"},
        {"ab" + e, 4, "ab" + e},
        {"a" + euro, 2, "a"},
        {"a" + euro, 3, "a"},
        {"a" + euro + "b", 4, "a" + euro},
        {emoji + emoji, 7, emoji},
        {emoji + emoji, 4, emoji},
        {emoji, 0, ""},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        // utf8_cut shortens its argument in place, so it gets a copy.
        std::string t = c.text;
        utf8_cut(t, c.limit);
        EXPECT_EQ(t, c.kept) << c.limit;
    }
}

}  // namespace
