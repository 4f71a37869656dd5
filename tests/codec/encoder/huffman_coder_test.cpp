// The entropy coder of stream formats 1 to 3: the block layout, groups, code, zero runs, escapes
// and the capacity rule, checked against hand-worked blocks and the tests' own decoder.
#include "codec/encoder/huffman_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coder_test_support.h"
#include "../decoder/entropy_decoder.h"
#include "support/test_labels.h"

namespace {

using codectest::LoggedCore;

std::vector<uint8_t> encode(HuffmanCoder& coder, const std::vector<int32_t>& values, int32_t N, int32_t format,
                            uint32_t capacity = 4096) {
    std::vector<uint8_t> out(capacity + 16, 0xEE);
    const uint32_t n = coder.EncodeBlock(values.data(), uint32_t(values.size()), out.data(), capacity, N, format);
    out.resize(n);
    return out;
}

std::string bits_of(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return codectest::bits_of(bytes.data(), from, std::min(count, bytes.size() * 8 - from));
}

std::string code_text(const CodeEntry& c) { return codectest::code_text(c.bits, c.length); }

struct HuffmanCoderTest : testing::Test {
    LoggedCore logged;
    std::unique_ptr<HuffmanCoder> coder = std::make_unique<HuffmanCoder>(logged.core);
};

ORLAVEX_LABELS("threads");
TEST_F(HuffmanCoderTest, WorkedBlockOfFormat3) {
    coder->SetEscapeBits(9);
    const std::vector<int32_t> values = {0, 0, 0, 0, 0, 0, 0, 1, -1, 2, 0, 3, 300};
    EXPECT_EQ(encode(*coder, values, 320, 3),
              (std::vector<uint8_t>{0x03, 0xF4, 0x22, 0x2F, 0xE5, 0x36, 0xF1, 0xCB, 0x00}));
    const std::pair<int32_t, const char*> codes[] = {{0, "1"},      {1, "001"},    {-1, "010"},   {2, "01101"},
                                                     {-2, "01110"}, {3, "01111"},  {-3, "0000"},  {256, "00010"},
                                                     {255, "00011"}, {-255, "01100"}, {4, ""},     {-4, ""}};
    for (const auto& [symbol, text] : codes) EXPECT_EQ(code_text(coder->Code(symbol)), text) << symbol;
}

// All values in group 6 (magnitudes 9 to 13) of N = 320, none in its neighbours: the member
// weights ramp from w - F up over the first half and down from w over the second (w = 2969,
// F = 1484: 1485, 2227, 1981, 1487, 993), worked by hand through the heap's merge order.
ORLAVEX_LABELS("threads");
TEST_F(HuffmanCoderTest, WorkedBlockOfOneWideGroup) {
    coder->SetEscapeBits(9);
    EXPECT_EQ(encode(*coder, {9, -10, 11, 12, -13, 9}, 320, 3),
              (std::vector<uint8_t>{0x06, 0x00, 0x00, 0x00, 0xF0, 0xEC, 0x84, 0x70}));
    const std::pair<int32_t, const char*> codes[] = {{12, "000"},    {-12, "001"},   {11, "010"},  {-11, "011"},
                                                     {-13, "1000"},  {256, "10010"}, {13, "10011"}, {10, "101"},
                                                     {-10, "110"},   {9, "1110"},    {-9, "1111"},  {0, ""}};
    for (const auto& [symbol, text] : codes) EXPECT_EQ(code_text(coder->Code(symbol)), text) << symbol;
}

// Which group a magnitude falls in: a block of that one value has G - 1 = its group.
ORLAVEX_LABELS("threads");
TEST_F(HuffmanCoderTest, GroupsWidenAlongTheFibonacciNumbersAfterTheSingleMagnitudes) {
    struct Case {
        int32_t N;
        int32_t magnitude;
        int group;
    } cases[] = {
        {320, 0, 0},     {320, 3, 3},     {320, 4, 4},     {320, 5, 4},     {320, 6, 5},   {320, 8, 5},
        {320, 9, 6},     {320, 13, 6},    {320, 14, 7},    {320, 144, 11},  {320, 145, 12}, {320, 233, 12},
        {320, 234, 13},  {320, 254, 13},  {100, 2, 2},     {100, 3, 3},     {100, 4, 3},   {100, 5, 4},
        {100, 7, 4},     {100, 8, 5},     {-7, 4, 3},      {191, 5, 4},     {448, 5, 5},   {448, 6, 6},   {448, 7, 6},
        {16384, 254, 254}, {20000, 254, 254}, {20000, 100, 100},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = encode(*coder, {c.magnitude}, c.N, 1);
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(block[0], c.group) << "N " << c.N << " magnitude " << c.magnitude;
    }
}

ORLAVEX_LABELS("threads");
TEST_F(HuffmanCoderTest, ZeroRunsAreSentWhenCheaperThanSeparateZeros) {
    // A block of only zeros: one group, the code holds 0 (code 1) and the run symbol (code 0), so
    // a run of five costs two bits against five. The header of format 3 is 16 bits.
    struct Case {
        int zeros;
        const char* bits;  // after the header
    } cases[] = {
        {4, "1111"},           // four zero codes, never a run
        {5, "00"},             // run of 5: code, no one-bit, zero-bit
        {7, "0011"},           // a run of five and two zeros
        {8, "010"},            // run of 8
        {12, "0101111"},       // run of 8 and four zeros
        {13, "0110"},          // run of 13
        {33, "01110" "010" "1111"},  // runs of 21 and 8, then four zeros
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> values(size_t(c.zeros), 0);
        const std::vector<uint8_t> block = encode(*coder, values, 320, 3);
        const std::string expected = c.bits;
        ASSERT_EQ(block.size(), (16 + expected.size() + 7) / 8) << c.zeros;
        EXPECT_EQ(bits_of(block, 16, expected.size()), expected) << c.zeros;
        EXPECT_EQ(bits_of(block, 16 + expected.size(), block.size() * 8 - 16 - expected.size()),
                  std::string(block.size() * 8 - 16 - expected.size(), '0'))
            << c.zeros << ": padding";
    }
}

ORLAVEX_LABELS("threads");
TEST_F(HuffmanCoderTest, LargeMagnitudesAreEscapedWithTheirLowBits) {
    // One value of 300 alone: only the escapes and the run symbol have codes; -255 is 0,
    // the run symbol 10, +255 11.
    coder->SetEscapeBits(8);
    EXPECT_EQ(encode(*coder, {300}, 320, 3), (std::vector<uint8_t>{0x00, 0x0F, 0xCB, 0x00}));
    EXPECT_EQ(encode(*coder, {-300}, 320, 3), (std::vector<uint8_t>{0x00, 0x0F, 0x16, 0x00}));
    coder->SetEscapeBits(12);
    const std::vector<int32_t> values = {255, -255, 4095, -4095, 254, -254, 0, 1};
    const std::vector<uint8_t> block = encode(*coder, values, 320, 2);
    const codectest::DecodedBlock back =
        codectest::decode_huffman_block(logged.core, block.data(), block.size(), uint32_t(values.size()), 320, 2, 12);
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.values, values);
}

ORLAVEX_LABELS("threads");
TEST_F(HuffmanCoderTest, AnEmptyBlockHasAnAllZeroHeader) {
    for (int32_t format : {1, 3}) {
        const std::vector<uint8_t> block = encode(*coder, {}, 320, format);
        EXPECT_EQ(block, (std::vector<uint8_t>{0x00, 0x00})) << format;
        const codectest::DecodedBlock back =
            codectest::decode_huffman_block(logged.core, block.data(), block.size(), 0, 320, format, 9);
        EXPECT_TRUE(back.complete);
    }
    EXPECT_TRUE(logged.Messages().empty());
}

// A block whose last word ends on a byte boundary: with exactly that many bytes of room it is
// refused (a word never ends on the area's last bit), with one more it is written. Every
// smaller capacity fails too, and nothing is written past the capacity.
ORLAVEX_LABELS("threads");
TEST_F(HuffmanCoderTest, TheCapacityKeepsOneBitFreeAndIsNeverOverrun) {
    coder->SetEscapeBits(10);
    std::mt19937 random(11);
    std::vector<int32_t> values;
    size_t endBits = 0;
    for (int attempt = 0; attempt < 200 && endBits == 0; ++attempt) {
        values.assign(20 + random() % 40, 0);
        for (int32_t& v : values) v = int32_t(random() % 41) - 20;
        const std::vector<uint8_t> block = encode(*coder, values, 320, 3);
        const codectest::DecodedBlock back = codectest::decode_huffman_block(
            logged.core, block.data(), block.size(), uint32_t(values.size()), 320, 3, 10);
        ASSERT_EQ(back.values, values);
        if (back.bitsUsed % 8 == 0) endBits = back.bitsUsed;
    }
    ASSERT_NE(endBits, 0u);
    const uint32_t exact = uint32_t(endBits / 8);
    for (uint32_t capacity = 0; capacity <= exact + 1; ++capacity) {
        std::vector<uint8_t> out(exact + 16, 0xEE);
        const uint32_t n = coder->EncodeBlock(values.data(), uint32_t(values.size()), out.data(), capacity, 320, 3);
        EXPECT_EQ(n, capacity == exact + 1 ? exact : 0u) << "capacity " << capacity;
        for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "capacity " << capacity;
    }
    const std::vector<std::string> messages = logged.Messages();
    EXPECT_EQ(messages.size(), size_t(std::min<uint32_t>(exact + 1, 16)));
    for (const std::string& m : messages) EXPECT_EQ(m, codectest::kBitstreamError);
    int failures = 0;
    for (const std::string& line : logged.Lines()) {
        EXPECT_EQ(line, "Failed to encode symbol");
        ++failures;
    }
    EXPECT_EQ(failures, int(exact + 1));
}

TEST(FibonacciTest, PlacesAndLargestNumbers) {
    struct Case {
        uint32_t f, value, place;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {4, 3, 3}, {5, 5, 4}, {7, 5, 4}, {8, 8, 5}, {12, 8, 5}, {13, 13, 6},
                 {816, 610, 14}};
    for (const Case& c : cases) {
        const FibonacciPlace p = largest_fibonacci_at_most(c.f);
        EXPECT_EQ(p.value, c.value) << c.f;
        EXPECT_EQ(p.place, c.place) << c.f;
        EXPECT_EQ(fibonacci_at_place(c.place), c.value);
    }
}

}  // namespace
