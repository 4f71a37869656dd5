// The display colour tables against their edge values and, byte for byte, against the same
// formulas computed apart in Python (tests/gui/widgets/display_colour_tables.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gui/widgets/display_colour_tables.h"
#include "gui/widgets/draw_buffer.h"
#include "support/test_support.h"

namespace {

// The result leaves the top byte zero, so comparing a ramp entry with it also asserts that the
// entry carries no alpha. The arguments are not masked and must stay within 0 to 255.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Frees the tables in its destructor, so a failed ASSERT that returns early from a test still
// releases them.
struct Tables {
    Tables() : t(new_display_colour_tables()) {}
    ~Tables() { delete_display_colour_tables(t); }
    DisplayColourTables* t;
};

}  // namespace

TEST(DisplayColourTables, EdgeValuesOfTheRampsAndWeights) {
    Tables owner;
    const DisplayColourTables& t = *owner.t;
    struct Case {
        int ramp, variant, entry;
        uint32_t colour;
    } cases[] = {
        {0, 0, 0, rgb(48, 32, 32)},     {25, 0, 0, rgb(240, 90, 0)},    {25, 0, 62, rgb(0, 240, 0)},
        {25, 0, 61, rgb(240, 240, 0)},  {26, 0, 128, rgb(23, 121, 158)}, {26, 1, 128, rgb(158, 0, 0)},
        {26, 2, 128, rgb(135, 18, 0)},  {26, 0, 255, rgb(0, 255, 255)}, {26, 1, 255, rgb(255, 0, 0)},
        {26, 2, 255, rgb(255, 0, 0)},   {27, 1, 0, rgb(0, 0, 255)},      {27, 1, 128, rgb(192, 192, 192)},
        {27, 1, 255, rgb(255, 0, 0)},   {27, 2, 77, 0},                 {29, 0, 9, 0},
        {29, 1, 9, rgb(255, 128, 0)},   {20, 1, 3, rgb(255, 64, 64)},   {24, 2, 5, rgb(0, 240, 0)},
        {21, 2, 5, rgb(240, 240, 240)}, {12, 2, 5, rgb(192, 192, 192)}, {1, 1, 0, rgb(127, 16, 16)},
        {23, 0, 16, rgb(255, 64, 32)},  {23, 0, 15, rgb(255, 192, 32)}, {1, 2, 0, rgb(64, 64, 64)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.ramps[c.ramp][c.variant][c.entry], c.colour)
            << "ramp " << c.ramp << " variant " << c.variant << " entry " << c.entry;
    // Alpha sits in the top byte; entries 1 and 2 lie on either side of the step from 0 to 1.
    EXPECT_EQ(t.alphaRamps[3][0] >> 24, 0u);
    EXPECT_EQ(t.alphaRamps[3][1] >> 24, 0u);
    EXPECT_EQ(t.alphaRamps[3][2] >> 24, 1u);
    EXPECT_EQ(t.alphaRamps[4][200] >> 24, 200u);
    // The same colour as ramp 26, variant 0, entry 128 above, here with full alpha.
    EXPECT_EQ(t.alphaRamps[0][128], 0xFF000000u | rgb(23, 121, 158));
    // Only the first four bytes of the row are compared here.
    const uint8_t row0[4] = {207, 0, 0, 0};
    EXPECT_EQ(std::memcmp(t.lineWeights[0], row0, 4), 0);
    EXPECT_FLOAT_EQ(t.levels[0], -16.0f / 9.0f);
    // About -0.1338, computed in double and narrowed once.
    EXPECT_FLOAT_EQ(t.levels[64], static_cast<float>(2.0 / 9.0 * std::log10(0.25)));
    EXPECT_EQ(t.levelPairInt, 0);
    EXPECT_FLOAT_EQ(t.levelPairFloat, 0.0015021069f);
    EXPECT_TRUE(t.spare.empty());
}

// A script writes the expected tables to one file, which a single pointer then walks in the order
// levels, ramps, alpha ramps, line weights. A table added or reordered must change in both places.
TEST(DisplayColourTables, EveryTableMatchesTheFormulasComputedApart) {
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/expected.bin";
    // Error output is folded into the captured text, so a Python failure shows up in the assertion
    // below; even a mere warning fails the test.
    const std::string command = "python3 " + testsupport::source_file("tests/gui/widgets/display_colour_tables.py") +
                                " " + file + " 2>&1";
    ASSERT_EQ(testsupport::command_output(command), "");
    const std::string expected = testsupport::read_file(file);
    Tables owner;
    const DisplayColourTables& t = *owner.t;
    const size_t sizes[4] = {sizeof t.levels, sizeof t.ramps, sizeof t.alphaRamps, sizeof t.lineWeights};
    // The loops below do no bounds checks and rely on this exact size.
    ASSERT_EQ(expected.size(), sizes[0] + sizes[1] + sizes[2] + sizes[3]);
    const char* p = expected.data();
    // Levels: the same double expression rounded to float on both sides.
    EXPECT_EQ(std::memcmp(p, t.levels, sizes[0]), 0) << "level table";
    p += sizes[0];
    // The nesting must match the file: ramp 1, variant 2, entry 5 lies 4 * ((1 * 3 + 2) * 256 + 5)
    // = 5140 bytes after the levels.
    for (int ramp = 0; ramp < kDisplayRampCount; ++ramp)
        for (int v = 0; v < 3; ++v)
            for (int j = 0; j < 256; ++j, p += 4) {
                uint32_t e;
                // Copied because the bytes need not be aligned for a uint32_t; they are read in
                // the host's byte order.
                std::memcpy(&e, p, 4);
                ASSERT_EQ(t.ramps[ramp][v][j], e) << "ramp " << ramp << " variant " << v << " entry " << j;
            }
    for (int k = 0; k < kDisplayAlphaRampCount; ++k)
        for (int j = 0; j < 256; ++j, p += 4) {
            uint32_t e;
            std::memcpy(&e, p, 4);
            ASSERT_EQ(t.alphaRamps[k][j], e) << "alpha ramp " << k << " entry " << j;
        }
    // These entries are single bytes. Without the cast, a weight of 207 would read as -49 where
    // char is signed.
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 32; ++i, ++p)
            ASSERT_EQ(t.lineWeights[k][i], static_cast<uint8_t>(*p)) << "line weights row " << k << " byte " << i;
}

TEST(DisplayColourTables, EveryDrawBufferHoldsBuiltTables) {
    DrawBufferBase a, b;
    ASSERT_NE(a.GetDisplayColourTables(), nullptr);
    ASSERT_NE(a.GetDisplayColourTables(), b.GetDisplayColourTables());
    // The tables must start on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.GetDisplayColourTables()) % 64, 0u);
    EXPECT_EQ(a.GetDisplayColourTables()->ramps[25][0][0], rgb(240, 90, 0));
}
