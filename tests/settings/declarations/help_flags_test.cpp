// The web help flags: an unsigned identifier range (negative identifiers wrap to large ones and
// read 0), and no flag set, so the web scripts carry no help line yet.
#include <gtest/gtest.h>

#include <cstdint>

#include "settings/declarations/help_texts.h"

namespace {

TEST(HelpFlags, RangeAndNoFlagSet) {
    for (const uint32_t id : {0u, 1u, 2u, 14648u, 14649u, 0xFFFFFFFFu, static_cast<uint32_t>(-1)})
        EXPECT_EQ(help_flag(id), 0) << id;
    int set = 0;
    for (uint32_t id = 1; id <= 14648; ++id) set += help_flag(id);
    EXPECT_EQ(set, 0);
}

}  // namespace
