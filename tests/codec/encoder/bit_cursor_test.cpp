// The bit cursor: field placement, byte clearing, lengths, the capacity rule and reading.
#include "codec/encoder/bit_cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// One row of the placement table. The length and bit index are checked beside the bytes because
// the bytes alone cannot show where the next write would land.
struct WriteCase {
    std::string name;
    // Gets the area along with the cursor, since every write call takes the area as an argument.
    std::function<void(BitCursor&, uint8_t*)> write;
    // The size of this list also sets the size of the area, so a trailing 0x5A proves that a byte
    // was not touched.
    std::vector<uint8_t> bytes;  // the area afterwards (it starts filled with 0x5A)
    uint64_t length;
    // Runs up to 8, not 7: 8 means the last entered byte is full and the next one has not been
    // entered.
    uint64_t bitIndex;
};

// Each row starts from a fresh cursor. Reset clears byte 0 while the length stays 0, and a later
// byte is cleared only when a write enters it.
TEST(BitCursorTest, WritesPlaceFieldsMostSignificantFirstAndClearOnlyTheBytesEntered) {
    const WriteCase cases[] = {
        {"reset only", [](BitCursor&, uint8_t*) {}, {0x00, 0x5A, 0x5A}, 0, 0},
        {"12-bit field", [](BitCursor& c, uint8_t* a) { c.WriteBits(a, 0xABC, 12); }, {0xAB, 0xC0, 0x5A}, 2, 4},
        {"4-bit field", [](BitCursor& c, uint8_t* a) { c.WriteBits(a, 0x9, 4); }, {0x90, 0x5A, 0x5A}, 1, 4},
        {"only the low bits of the value",
         [](BitCursor& c, uint8_t* a) { c.WriteBits(a, 0xFFFFFFF3, 3); },
         {0x60, 0x5A, 0x5A}, 1, 3},
        {"a full byte stays at bit index 8",
         [](BitCursor& c, uint8_t* a) { c.WriteBits(a, 0xC3, 8); },
         {0xC3, 0x5A, 0x5A}, 1, 8},
        {"the next write enters and clears the next byte",
         [](BitCursor& c, uint8_t* a) {
             c.WriteBits(a, 0xC3, 8);
             c.WriteOne(a);
         },
         {0xC3, 0x80, 0x5A}, 2, 1},
        {"64 bits at bit index 3 touch nine bytes",
         [](BitCursor& c, uint8_t* a) {
             c.WriteBits(a, 0x5, 3);
             // Three bits plus 64 make 67, which is eight full bytes and three bits. The first
             // byte is 101 followed by 10000, the top five bits of 0x81, giving 0xB0; the last
             // holds the low three bits of the value, giving 0xE0.
             c.WriteBits(a, 0x8123456789ABCDEFull, 64);
         },
         {0xB0, 0x24, 0x68, 0xAC, 0xF1, 0x35, 0x79, 0xBD, 0xE0, 0x5A}, 9, 3},
        {"zero bits and skips clear what they enter",
         [](BitCursor& c, uint8_t* a) {
             c.WriteOne(a);
             c.WriteZero(a);
             // One, zero and 15 skipped bits make 17, so the next one lands at bit 1 of byte 2,
             // giving 0x40.
             c.Skip(a, 15);
             c.WriteOne(a);
         },
         {0x80, 0x00, 0x40, 0x5A}, 3, 2},
        {"zero-length writes change nothing",
         [](BitCursor& c, uint8_t* a) {
             c.WriteBits(a, 0xFF, 8);
             // The cursor stands at bit index 8 here, so this also shows that an empty write does
             // not enter and clear the next byte.
             c.WriteBits(a, 0xFF, 0);
             c.Skip(a, 0);
         },
         {0xFF, 0x5A}, 1, 8},
    };
    for (const WriteCase& c : cases) {
        std::vector<uint8_t> area(c.bytes.size(), 0x5A);
        BitCursor cursor;
        cursor.Reset(area.data());
        c.write(cursor, area.data());
        EXPECT_EQ(area, c.bytes) << c.name;
        EXPECT_EQ(cursor.Length(), c.length) << c.name;
        EXPECT_EQ(cursor.BitIndex(), c.bitIndex) << c.name;
    }
}

// A write fits only if used + more is strictly below capacity * 8. With 10 bytes, 79 + 1 = 80 is
// refused and 78 + 1 = 79 passes; with no capacity even zero bits are refused.
TEST(BitCursorTest, FitsKeepsTheLastBitOfTheAreaFree) {
    struct Case {
        uint64_t used, more, capacity;
        bool fits;
    } cases[] = {{79, 1, 10, false}, {78, 1, 10, true}, {0, 8, 1, false}, {0, 7, 1, true},
                 {0, 0, 0, false},   {64, 15, 10, true}, {64, 16, 10, false}};
    for (const Case& c : cases) {
        BitCursor cursor;
        // Splits the bit count into byte and bit, so 79 becomes byte 9, bit 7.
        cursor.SetPosition(c.used / 8, c.used % 8);
        EXPECT_EQ(cursor.Fits(c.more, c.capacity), c.fits) << c.used << " + " << c.more << " in " << c.capacity;
    }
}

TEST(BitCursorTest, ReadsTakeTheBitsInWritingOrderAcrossBytes) {
    const uint8_t area[] = {0b00000010, 0b10100000, 0xFF, 0x00};
    BitCursor cursor;
    cursor.SetPosition(0, 6);
    // The two lowest bits of byte 0 on top, the three highest of byte 1 below them.
    EXPECT_EQ(cursor.ReadBits(area, 5), 0b10101u);
    EXPECT_EQ(cursor.ByteIndex(), 1u);
    EXPECT_EQ(cursor.BitIndex(), 3u);
    EXPECT_EQ(cursor.ReadBit(area), 0u);
    EXPECT_EQ(cursor.ReadBits(area, 4), 0u);
    // Reading the last bit of byte 1 moves on to byte 2 at bit 0, whereas a write that fills a
    // byte stays at bit index 8.
    EXPECT_EQ(cursor.ByteIndex(), 2u);
    EXPECT_EQ(cursor.BitIndex(), 0u);
    EXPECT_EQ(cursor.ReadBits(area, 12), 0xFF0u);
}

// Random fields against a plain list of bits: every field comes back, and the bytes hold
// exactly the bits in order with zero padding.
TEST(BitCursorTest, RandomFieldsComeBackAsWritten) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937_64 random(7);
    for (int round = 0; round < 200; ++round) {
        // Sixty fields of at most 64 bits need 480 bytes, so 600 always leaves untouched bytes to
        // check.
        std::vector<uint8_t> area(600, 0xA5);
        std::vector<int> bits;
        std::vector<std::pair<uint64_t, uint32_t>> fields;
        BitCursor writer;
        writer.Reset(area.data());
        for (int f = 0; f < 60; ++f) {
            const uint32_t n = uint32_t(random() % 65);
            const uint64_t value = random();
            // Shifting a 64-bit value by 64 is undefined, so the full width skips the mask. A
            // width of 0 gives mask 0 and a kept value of 0.
            const uint64_t kept = n == 64 ? value : value & ((uint64_t(1) << n) - 1);
            // Passes the unmasked value, so the writer itself has to drop the bits above n.
            writer.WriteBits(area.data(), value, n);
            fields.push_back({kept, n});
            for (uint32_t i = n; i-- > 0;) bits.push_back(int((kept >> i) & 1));
        }
        ASSERT_EQ(writer.BitsUsed(), bits.size());
        ASSERT_EQ(writer.Length(), (bits.size() + 7) / 8);
        // Runs to the end of the last entered byte, so the padding bits are compared with 0 too.
        for (size_t i = 0; i < writer.Length() * 8; ++i) {
            const int expected = i < bits.size() ? bits[i] : 0;
            ASSERT_EQ((area[i / 8] >> (7 - i % 8)) & 1, expected) << "bit " << i;
        }
        for (size_t i = writer.Length(); i < area.size(); ++i) ASSERT_EQ(area[i], 0xA5);
        BitCursor reader;
        reader.SetPosition(0, 0);
        for (const auto& [value, n] : fields) ASSERT_EQ(reader.ReadBits(area.data(), n), value);
    }
}

}  // namespace
