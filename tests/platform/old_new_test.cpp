/*
 * Exercises a pair of old and new values, with plain types and with a bounded string. Set()
 * touches only the new side; Accept() then copies it to the old side, Revert() copies the old one
 * back, and Init() sets both. Changed() compares the two sides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/old_new.h"

namespace {

TEST(OldNew, ChangedAcceptRevertInit) {
    OldNew<int> v(1, 2);
    EXPECT_TRUE(v.Changed());
    v.Revert();
    EXPECT_FALSE(v.Changed());
    EXPECT_EQ(v.New(), 1);
    v.Set(7);
    EXPECT_TRUE(v.Changed());
    v.Accept();
    EXPECT_FALSE(v.Changed());
    EXPECT_EQ(v.Old(), 7);
    v.Init(9);
    EXPECT_EQ(v.Old(), 9);
    EXPECT_EQ(v.New(), 9);
    // The operations are virtual: a holder works through its base.
    OldNew<bool> b(false, true);
    OldNew<bool>& ref = b;
    EXPECT_TRUE(ref.Changed());
}

TEST(OldNewCstr, BoundedCopyAlwaysTerminated) {
    OldNew_cstr<32ul> t;
    EXPECT_STREQ(t.Old(), "");
    EXPECT_FALSE(t.Changed());
    const std::string longText(100, 'x');
    t.Set(longText.c_str());
    EXPECT_EQ(std::strlen(t.New()), 32u);
    EXPECT_TRUE(t.Changed());
    t.Accept();
    EXPECT_FALSE(t.Changed());
    EXPECT_EQ(std::strlen(t.Old()), 32u);
    t.Set("abc");
    EXPECT_STREQ(t.New(), "abc");
    t.Revert();
    EXPECT_EQ(std::strlen(t.New()), 32u);
    t.Init("Admin");
    EXPECT_STREQ(t.Old(), "Admin");
    EXPECT_STREQ(t.New(), "Admin");
    t.Set(nullptr);
    EXPECT_STREQ(t.New(), "");
    // One char more than the template argument, for the terminator: 65 + 1 = 66.
    EXPECT_EQ(sizeof(OldNew_cstr<65ul>().old_), 66u);
}

}  // namespace
