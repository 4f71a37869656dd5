/*
 * Pins the icon lookup, which turns a style and a name into a code point and gives -1 when either
 * is unknown. The tests look up single icons, then walk the maps of the shared table to check
 * their sizes and the range of their codes.
 */
#include "gui/widgets/icon_names.h"

#include <gtest/gtest.h>

namespace {

TEST(IconNameTable, LookupsByStyleAndName) {
    EXPECT_EQ(lookup_icon("fas", "xmark"), 0xF00D);
    EXPECT_EQ(lookup_icon("fas", "gear"), 0xF013);
    EXPECT_EQ(lookup_icon("fas", "floppy-disk"), 0xF0C7);
    EXPECT_EQ(lookup_icon("far", "xmark"), -1) << "names belong to one style";
    EXPECT_EQ(lookup_icon("far", "square-minus"), 0xF146);
    EXPECT_EQ(lookup_icon("fab", "square-twitter"), 0xF081);
    EXPECT_EQ(lookup_icon("fab", "square-facebook"), 0xF082);
    // An unknown style fails even for names that other styles hold, so there is no fallback from
    // one style to another.
    for (const char* name : {"xmark", "notdef", "square", "0"}) EXPECT_EQ(lookup_icon("fal", name), -1) << name;
    EXPECT_EQ(lookup_icon("", "xmark"), -1);
    EXPECT_EQ(lookup_icon("fas", "fa-xmark"), -1) << "names are stored without the prefix";
    EXPECT_EQ(lookup_icon("fas", "Xmark"), -1);
    EXPECT_EQ(lookup_icon("fas", ""), -1);
}

TEST(IconNameTable, AsciiGlyphsAndSharedNames) {
    EXPECT_EQ(lookup_icon("fas", "0"), 0x30);
    EXPECT_EQ(lookup_icon("fas", "9"), 0x39);
    EXPECT_EQ(lookup_icon("fas", "plus"), 0x2B);
    EXPECT_EQ(lookup_icon("fas", "period"), 0x2E);
    EXPECT_EQ(lookup_icon("fas", "exclamation"), 0x21);
    EXPECT_EQ(lookup_icon("fas", "notdef"), lookup_icon("far", "notdef"));
    EXPECT_EQ(lookup_icon("far", "square"), lookup_icon("fas", "square"));

    const IconNameTable& table = IconNameTable::Instance();
    ASSERT_NE(table.Style("fas"), nullptr);
    // The exact counts make an added or lost row fail here, so a change to the table has to change
    // these numbers too.
    EXPECT_EQ(table.Style("fas")->size(), 106u);
    EXPECT_EQ(table.Style("far")->size(), 4u);
    EXPECT_EQ(table.Style("fab")->size(), 2u);
    // A style must match in full. An unknown one gives a null pointer, so callers have to check it
    // before walking the map.
    EXPECT_EQ(table.Style("fa"), nullptr);
    // Every other solid icon lies in the font's private-use area.
    for (const auto& [name, code] : *table.Style("fas")) {
        // The digits, the exclamation mark, the plus and the period keep their ASCII codes.
        bool ascii = code == 0x21 || code == 0x2B || code == 0x2E || (code >= 0x30 && code <= 0x39);
        if (!ascii) {
            EXPECT_TRUE(code >= 0xE000 && code <= 0xF8FF) << name;
        }
    }
}

}  // namespace
