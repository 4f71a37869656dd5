#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/common/fill_all.h"

namespace {

// Every element of arrays of one to three ranks, of odd lengths (the doubling copy's last run is
// partial), gets the value, and nothing past the array is written.
TEST(FillAll, EveryElementOfEveryRankAndNothingBeyond) {
    struct {
        float one[7];
        float guard1;
        float two[3][5];
        float guard2;
        int32_t three[2][3][7];
        int32_t guard3;
        uint8_t bytes[13];
        uint8_t guard4;
    } s;
    std::memset(&s, 0x55, sizeof(s));
    const float guard = s.guard1;
    fill_all(s.one, 1.5f);
    fill_all(s.two, -1.0f);
    fill_all(s.three, -1);
    fill_all(s.bytes, uint8_t{1});
    for (float x : s.one) EXPECT_EQ(x, 1.5f);
    for (auto& row : s.two)
        for (float x : row) EXPECT_EQ(x, -1.0f);
    for (auto& plane : s.three)
        for (auto& row : plane)
            for (int32_t x : row) EXPECT_EQ(x, -1);
    for (uint8_t x : s.bytes) EXPECT_EQ(x, 1);
    EXPECT_EQ(std::memcmp(&s.guard1, &guard, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&s.guard2, &guard, sizeof(float)), 0);
    EXPECT_EQ(s.guard4, 0x55);

    // Zero, negative zero (not all zero bytes) and a value converted from another type.
    fill_all(s.two, 0);
    for (auto& row : s.two)
        for (float x : row) EXPECT_EQ(std::memcmp(&x, "\0\0\0\0", 4), 0);
    fill_all(s.one, -0.0f);
    for (float x : s.one) EXPECT_TRUE(x == 0.0f && std::signbit(x));
    fill_all(s.one, 10000);
    for (float x : s.one) EXPECT_EQ(x, 10000.0f);
}

}  // namespace
