// The entropy coder of stream format 0: its range, histogram header, code, run fields, the
// capacity bound and its own decoder.
#include "codec/encoder/legacy_huffman_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "coder_test_support.h"
#include "support/test_labels.h"

// The tests encode small blocks and compare bytes, codes, log lines and decoded values with
// expected ones. SetRange and SetEscapeBits come before the first block, since the range decides
// which values have a code of their own. Encoding then yields a histogram header followed by the
// codes, and Code shows the code that belongs to that block. The decoder tests feed such blocks
// back with fewer bytes, or with other value counts, than they hold. A return of 0 stands for
// failure, and the logged core keeps the lines and messages that go with it.
ORLAVEX_FILE_LABELS("threads");

namespace {

using codectest::LoggedCore;

std::string code_text(const CodeEntry& c) { return codectest::code_text(c.bits, c.length); }

std::string bits_of(const uint8_t* bytes, size_t count) { return codectest::bits_of(bytes, 0, count); }

// GoogleTest builds a new fixture for each test, so the log holds only what that test caused.
// logged stands before coder because members are built in order of declaration and the coder is
// given logged.core.
struct LegacyHuffmanCoderTest : testing::Test {
    LoggedCore logged;
    std::unique_ptr<LegacyHuffmanCoder> coder = std::make_unique<LegacyHuffmanCoder>(logged.core);

    // Returns the block's bytes, or an empty vector when the coder returns 0. The buffer has 16
    // bytes more than the capacity handed over, and resize cuts it to the returned length.
    std::vector<uint8_t> Encode(const std::vector<int32_t>& values, bool runs, uint32_t capacity = 4096) {
        std::vector<uint8_t> out(capacity + 16, 0xEE);
        const uint32_t n = runs ? coder->EncodeBlockWithZeroRuns(values.data(), uint32_t(values.size()), out.data(),
                                                                 capacity)
                                : coder->EncodeBlock(values.data(), uint32_t(values.size()), out.data(), capacity);
        out.resize(n);
        return out;
    }
};

// The header 0001 0011 0010 says two bins, 3 zeros and 2 values of magnitude 1; 17 is above 15 and
// not counted. Then come 1, 1, 011 and 00, the code 01011110 of +17 followed by 000010001, which
// is 17 in the nine escape bits, and 1 for the last zero. Three 0 bits fill up the fifth byte.
TEST_F(LegacyHuffmanCoderTest, WorkedBlockOfRange16) {
    coder->SetRange(320);
    coder->SetEscapeBits(9);
    ASSERT_EQ(coder->Range(), 16);
    EXPECT_EQ(Encode({0, 0, 1, -1, 17, 0}, false), (std::vector<uint8_t>{0x13, 0x2D, 0x8B, 0xC1, 0x18}));
    EXPECT_EQ(code_text(coder->Code(0)), "1");
    EXPECT_EQ(code_text(coder->Code(-1)), "00");
    EXPECT_EQ(code_text(coder->Code(1)), "011");
    // +2, -2, +3, -3, ..., +17, -17: 010 and the position in that order.
    for (int32_t m = 2; m <= 17; ++m) {
        for (int sign = 0; sign < 2; ++sign) {
            // Sixteen magnitudes with two signs make 32 positions, exactly what five bits hold: +2
            // is 00000 and -17 is 31, or 11111.
            const int position = (m - 2) * 2 + sign;
            std::string expected = "010";
            for (int b = 4; b >= 0; --b) expected += char('0' + ((position >> b) & 1));
            EXPECT_EQ(code_text(coder->Code(sign ? -m : m)), expected) << (sign ? -m : m);
        }
    }
}

TEST_F(LegacyHuffmanCoderTest, RangeFollowsTheBitRate) {
    // The pairs fit a range that doubles every 64 from rate 96 on: 160 gives 4, 352 gives 32, 480
    // gives 128. Neighbours such as 95 and 96 pin both sides of a step, and 1 << 30 shows that the
    // cap also holds for a huge rate.
    const std::pair<int32_t, int32_t> cases[] = {{64, 1},   {95, 1},   {96, 2},   {159, 2},  {160, 4},
                                                 {320, 16}, {351, 16}, {352, 32}, {480, 128}, {0, 1},
                                                 // beyond the offered rates the range stops at 256
                                                 {576, 256}, {2000, 256}, {1 << 30, 256}};
    for (const auto& [rate, range] : cases) {
        coder->SetRange(rate);
        EXPECT_EQ(coder->Range(), range) << rate;
    }
}

// The header's bins: counts of magnitudes 0 to 15 scaled into 4 bits when the largest is above 15.
TEST_F(LegacyHuffmanCoderTest, HistogramHeaderScalesLargeCounts) {
    // The factors in the names equal 15360 / largest + 1 in whole numbers, and the bins equal
    // count * f >> 10. With a largest count of 16, the values 2 and -2 share a bin of 15, and 15 *
    // 961 = 14415 gives 14. With a largest of 1000, a count of 64 gives 1024 >> 10 = 1, while 63
    // gives 1008 and so 0.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int>> counts;  // (value, how many)
        std::vector<int> bins;                        // the header's bins 0 to n - 1
    } cases[] = {
        {"small counts stay", {{0, 3}, {1, 2}, {-3, 1}}, {3, 2, 0, 1}},
        {"largest 16: f = 961", {{0, 16}, {2, 8}, {-2, 7}}, {15, 0, 14}},
        {"largest 33: f = 466", {{0, 33}, {1, 11}}, {15, 5}},
        {"largest 1000: f = 16, small bins vanish", {{0, 1000}, {5, 64}, {6, 63}}, {15, 0, 0, 0, 0, 1}},
        {"magnitudes above 15 are not counted", {{0, 2}, {16, 40}, {-300, 9}}, {2}},
        {"sixteen bins", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1},
                          {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    coder->SetRange(320);
    coder->SetEscapeBits(9);
    for (const Case& c : cases) {
        std::vector<int32_t> values;
        for (const auto& [v, k] : c.counts) values.insert(values.end(), size_t(k), v);
        const std::vector<uint8_t> block = Encode(values, false);
        ASSERT_FALSE(block.empty()) << c.name;
        std::string expected;
        auto nibble = [&](int v) {
            for (int b = 3; b >= 0; --b) expected += char('0' + ((v >> b) & 1));
        };
        // The first nibble holds the number of bins less one, so 1 to 16 bins fit in four bits.
        // Empty bins at the end are left out: in the 1000 case the bin of magnitude 6 scales to 0
        // and six bins remain.
        nibble(int(c.bins.size()) - 1);
        for (int b : c.bins) nibble(b);
        // Only the header is compared. The codes follow without a gap, so with an even number of
        // bins the first code starts in the header's last byte.
        EXPECT_EQ(bits_of(block.data(), expected.size()), expected) << c.name;
    }
}

// In these cases a field of k ones and a closing 0 announces 2^(k-1) further zeros, and a lone 0
// announces none: 10 is one, 110 two, 11110 eight. The count is the largest power of two that
// fits, so nine following zeros give eight announced and one coded anew.
TEST_F(LegacyHuffmanCoderTest, RunFieldsFollowZerosThatAreNotTheLast) {
    coder->SetRange(320);
    coder->SetEscapeBits(9);
    struct Case {
        std::vector<int32_t> values;
        std::vector<std::string> words;  // "c<v>" for the code of v, else literal bits
    } cases[] = {
        // A zero followed by three: the field 110 announces two, the third is coded again and
        // gets a field of its own.
        {{0, 0, 0, 0, 5}, {"c0", "110", "c0", "0", "c5"}},
        {{5, 0}, {"c5", "c0"}},                   // the last value gets no field
        {{0, 5, 0, 0}, {"c0", "0", "c5", "c0", "10"}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"c0", "11110", "c0"}},  // eight announced, the last coded
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = Encode(c.values, true);
        ASSERT_FALSE(block.empty());
        const int n = (block[0] >> 4) + 1;
        std::string expected;
        // The codes are looked up after Encode, because they depend on the histogram of the block
        // just written.
        for (const std::string& w : c.words)
            expected += w[0] == 'c' ? code_text(coder->Code(std::stoi(w.substr(1)))) : w;
        EXPECT_EQ(bits_of(block.data() + 0, 4 + 4 * n + expected.size()).substr(4 + 4 * n), expected);
        // The last byte is filled up, so the bit count is rounded up to whole bytes.
        EXPECT_EQ(block.size(), (4 + 4 * n + expected.size() + 7) / 8);
    }
}

// Written words never pass the capacity: a block longer than it is refused with the length it
// would have needed; a block that ends exactly on the capacity is kept.
TEST_F(LegacyHuffmanCoderTest, ABlockOverTheCapacityIsRefusedUnwritten) {
    coder->SetRange(320);
    coder->SetEscapeBits(9);
    std::vector<int32_t> values(200);
    // The values run from -11 to 11, and every fiftieth is raised by 400 to between 389 and 401.
    // Those are beyond the range of 16 but still fit in nine escape bits, so the length also
    // covers escapes.
    for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(i % 23) - 11 + (i % 50 == 0 ? 400 : 0);
    const uint32_t full = uint32_t(Encode(values, false).size());
    // Keeps the capacity 9 below full - 1, so that the five capacities below stay distinct and in
    // rising order.
    ASSERT_GT(full, 10u);
    for (uint32_t capacity : {0u, 1u, 9u, full - 1, full}) {
        std::vector<uint8_t> out(full + 16, 0xEE);
        const uint32_t n = coder->EncodeBlock(values.data(), uint32_t(values.size()), out.data(), capacity);
        EXPECT_EQ(n, capacity == full ? full : 0u) << capacity;
        // Checks the bytes from the capacity onwards; what a refused block leaves below it is not
        // looked at.
        for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << capacity;
    }
    const std::vector<std::string> lines = logged.Lines();
    const std::string tail = " / ";
    std::vector<std::string> expected;
    // The capacity full is missing here because a block that fits logs nothing, and neither did
    // the first Encode.
    for (uint32_t capacity : {0u, 1u, 9u, full - 1})
        expected.push_back("Huff resulted in too many bytes, " + std::to_string(full) + tail + std::to_string(capacity));
    EXPECT_EQ(lines, expected);
}

// The 515 leaves are one for 0 and two signs for each of the magnitudes 1 to 257. At B = 128 the
// same sum gives 259, which fits the list.
TEST_F(LegacyHuffmanCoderTest, ARangeThatOverfillsTheListFailsTheHeader) {
    coder->SetRange(576);  // B = 256: 515 leaves for a list of 512
    coder->SetEscapeBits(9);
    EXPECT_TRUE(Encode({1, 2, 3}, false).empty());
    EXPECT_TRUE(Encode({1, 2, 3}, true).empty());
    coder->SetRange(5000);  // kept at B = 256: the same failure, inside the code table
    EXPECT_TRUE(Encode({1, 600, -3}, false).empty());
    // The texts are compared letter by letter: EncodeBlock's line ends in "blok", that of
    // EncodeBlockWithZeroRuns in "block".
    EXPECT_EQ(logged.Lines(),
              (std::vector<std::string>{"SortedList exceeded capacity", "Failed to write histogram, discarding data blok",
                                        "SortedList exceeded capacity",
                                        "Failed to write histogram, discarding data block",
                                        "SortedList exceeded capacity", "Failed to write histogram, discarding data blok"}));
}

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> block;
    uint32_t available;
    // The number of values asked for; the number really decoded is the size of values.
    uint32_t expected;
    std::vector<int32_t> values;
    uint32_t consumed;
    std::vector<std::string> lines;
    // True when the decoder must also report one bitstream error message besides its log lines.
    bool status;
};

// Past the 12 header bits, three bytes leave 1, 1, 011, 00 and five of the eight code bits of 17,
// so four values come out. Two bytes leave 1101, two zeros and the start of 011. When eight values
// are asked for, the three filler bits read as 00, which is -1, and a 0 that completes no code.
TEST_F(LegacyHuffmanCoderTest, DecoderReadsOnlyWhatItIsGiven) {
    const std::vector<uint8_t> worked = {0x13, 0x2D, 0x8B, 0xC1, 0x18};
    const DecodeCase cases[] = {
        {"whole block", worked, 5, 6, {0, 0, 1, -1, 17, 0}, 5, {}, false},
        {"fewer expected", worked, 5, 3, {0, 0, 1}, 3, {}, false},
        {"cut inside the escape",
         worked,
         3,
         6,
         {0, 0, 1, -1},
         3,
         {"Undecipherable code encountered", "Expected 6 samples, but decoded 4 [used 3 bytes of 3 available]"},
         true},
        {"cut inside a code", worked, 2, 6, {0, 0}, 2,
         {"Undecipherable code encountered", "Expected 6 samples, but decoded 2 [used 2 bytes of 2 available]"},
         true},
        {"no bytes", worked, 0, 6, {}, 0, {"Failed to read histogram, discarding data block"}, true},
        {"header longer than the bytes", {0xF0}, 1, 6, {}, 0, {"Failed to read histogram, discarding data block"},
         true},
        {"padding read as values", worked, 5, 8, {0, 0, 1, -1, 17, 0, -1}, 5,
         {"Undecipherable code encountered", "Expected 8 samples, but decoded 7 [used 5 bytes of 5 available]"},
         true},
    };
    for (const DecodeCase& c : cases) {
        LoggedCore own;
        LegacyHuffmanCoder decoder(own.core);
        decoder.SetRange(320);
        decoder.SetEscapeBits(9);
        // The vector holds just the available bytes, so a read beyond them would leave its
        // storage. With 0 available it is empty and data() may be null.
        std::vector<uint8_t> in(c.block.begin(), c.block.begin() + std::min<size_t>(c.available, c.block.size()));
        std::vector<int32_t> values(c.expected + 4, 12345);
        // Starts at 99 so that a consumed count of 0 must have been written by the decoder.
        uint32_t consumed = 99;
        const uint32_t n = decoder.DecodeBlock(in.data(), c.available, c.expected, values.data(), &consumed);
        values.resize(n);
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
        EXPECT_EQ(own.Lines(), c.lines) << c.name;
        EXPECT_EQ(own.Messages(), c.status ? std::vector<std::string>{codectest::kBitstreamError}
                                           : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(LegacyHuffmanCoderTest, DecoderRefusesAHistogramBeyondTheRange) {
    coder->SetRange(64);  // B = 1
    const uint8_t block[] = {0x31, 0x11, 0x00};  // n = 4 bins
    int32_t values[4] = {};
    uint32_t consumed = 0;
    EXPECT_EQ(coder->DecodeBlock(block, 3, 4, values, &consumed), 0u);
    EXPECT_EQ(logged.Lines(), (std::vector<std::string>{"Histogram size exceeded turnover point",
                                                        "Failed to read histogram, discarding data block"}));
    // Two messages are expected, one for each log line, whereas a header cut short gives only one.
    EXPECT_EQ(logged.Messages(), (std::vector<std::string>{codectest::kBitstreamError, codectest::kBitstreamError}));
}

// The output vector has exactly the expected size, so one zero too many would be written past its
// end. With 1 expected, the first code already fills it, and a run announced after that code must
// add nothing.
TEST_F(LegacyHuffmanCoderTest, RunDecoderNeverGoesPastTheExpectedCount) {
    coder->SetRange(320);
    coder->SetEscapeBits(9);
    const std::vector<int32_t> values(40, 0);
    const std::vector<uint8_t> block = Encode(values, true);
    ASSERT_FALSE(block.empty());
    for (uint32_t expected : {40u, 17u, 1u}) {
        std::vector<int32_t> out(expected, 7);
        uint32_t consumed = 0;
        EXPECT_EQ(coder->DecodeBlockWithZeroRuns(block.data(), uint32_t(block.size()), expected, out.data(), &consumed),
                  expected);
        EXPECT_EQ(out, std::vector<int32_t>(expected, 0));
    }
}

}  // namespace
