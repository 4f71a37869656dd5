// Fixed-length text holders: bounded copies, comparison over the first N characters only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/old_new.h"

namespace {

template <size_t N>
void check_family_member() {
    OldNew_cstr<N> t;
    const std::string longer(N + 8, 'q');
    t.Init(longer.c_str());
    EXPECT_EQ(std::strlen(t.Old()), N);
    EXPECT_EQ(std::strlen(t.New()), N);
    EXPECT_FALSE(t.Changed());
    t.Set("changed");
    EXPECT_TRUE(t.Changed());
    t.Revert();
    EXPECT_FALSE(t.Changed());
    EXPECT_EQ(std::string(t.New()), longer.substr(0, N));
    EXPECT_EQ(sizeof t.old_, N + 1);
}

TEST(TextHolder, EveryLengthKeepsItsFirstNCharacters) {
    check_family_member<32>();
    check_family_member<33>();
    check_family_member<65>();
}

TEST(TextHolder, BytesAfterTheTerminatorDoNotCount) {
    OldNew_cstr<32> t;
    t.Init("abc");
    std::memcpy(t.new_ + 4, "garbage", 7);  // beyond the terminator at index 3
    EXPECT_FALSE(t.Changed());
    // A copy whose last byte was overwritten is still terminated after Accept and Revert.
    std::memset(t.new_, 'z', sizeof t.new_);
    EXPECT_TRUE(t.Changed());
    t.Accept();
    EXPECT_EQ(t.old_[32], '\0');
    EXPECT_EQ(std::strlen(t.Old()), 32u);
    std::memset(t.old_, 'y', sizeof t.old_);
    t.Revert();
    EXPECT_EQ(t.new_[32], '\0');
    EXPECT_FALSE(t.Changed());
}

}  // namespace
