/*
 * Turns the encoder's bit stream back into checked groups and manages the life of a test encoder.
 * Bits are pulled one at a time, packed into four 26-bit blocks, and each block's remainder is
 * compared with the offset word for its position. Reading must start at a group boundary, because
 * nothing here searches for synchronisation.
 */
#include "rds_test_util.h"

#include <gtest/gtest.h>

namespace rdstest {

int syndrome(int word) {
    const int g = 0x5B9;
    // Cancels the set bits from the top down to bit 10, leaving a 10-bit remainder.
    for (int bit = 25; bit >= 10; --bit)
        if (word & (1 << bit)) word ^= g << (bit - 10);
    return word & 0x3FF;
}

std::string Group::name() const { return std::to_string(type()) + (version() ? "B" : "A"); }

Group group_from_bits(const uint8_t* bits) {
    int blocks[4] = {0, 0, 0, 0};
    for (int i = 0; i < 104; ++i) blocks[i / 26] = (blocks[i / 26] << 1) | (bits[i] & 1);
    Group g;
    g.a = blocks[0] >> 10;
    g.b = blocks[1] >> 10;
    g.c = blocks[2] >> 10;
    g.d = blocks[3] >> 10;
    int s[4];
    for (int i = 0; i < 4; ++i) s[i] = syndrome(blocks[i]);
    g.cPrime = s[2] == 0x350;
    // A check word includes its offset word, so an intact block leaves exactly that offset. Block
    // 3 may carry either C or C'.
    g.valid = s[0] == 0x0FC && s[1] == 0x198 && (s[2] == 0x168 || s[2] == 0x350) && s[3] == 0x1B4;
    return g;
}

Group next_group(RDS& rds) {
    uint8_t bits[104];
    for (int i = 0; i < 104; ++i) {
        int bit = -1;
        EXPECT_EQ(rds.NextBit(&bit), 1);
        bits[i] = static_cast<uint8_t>(bit);
    }
    return group_from_bits(bits);
}

std::vector<Group> next_groups(RDS& rds, int count) {
    std::vector<Group> out;
    for (int i = 0; i < count; ++i) out.push_back(next_group(rds));
    return out;
}

Encoder::Encoder(int64_t now, bool threads, const std::string& root) {
    clock.now = now;
    EXPECT_TRUE(create_rds_encoder(&engine, clock.Clock(), root.c_str(), threads));
}

Encoder::~Encoder() { destroy_rds_encoder(&engine); }

}  // namespace rdstest
