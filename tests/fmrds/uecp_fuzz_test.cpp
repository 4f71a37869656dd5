// A bounded fuzz run of the remote-control parsers: valid frames and command lines, mutated by
// a fixed pseudo-random sequence, through the fuzz entry (the sanitizer builds check each one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "uecp_test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Random {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

}  // namespace

TEST(UecpFuzz, BoundedRunOfMutatedInputs) {
    using uecptest::Bytes;
    std::vector<Bytes> seeds = {
        uecptest::frame({0x01, 0, 0, 0xC2, 0x01, 0x02, 0, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}),
        uecptest::frame({0x0A, 0, 0, 5, 1, 'T', 'E', 'X', 'T', 0x13, 0, 0, 4, 0, 1, 9, 9}),
        uecptest::frame({0x30, 11, 0x22, 1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0x0D, 26, 1, 2, 3, 4, 5, 6, 0x22}),
        uecptest::frame({0x3F, 0, 5, 0xFF, 0, 0x40, 1, 2, 3, 4, 5, 6, 7, 0x1A, 0, 0x71, 0x23}),
    };
    const char* lines[] = {
        "PS=HELLO\r\nRT=Artist Title\nRT+=1,0,4,4,6,5\n", "AFCH=1,2,3,A,F\nVARNOKAFA=87.6 88.1\n",
        "VARNOKRT=\\R\"x\" \\F\"y\nPARSE=1\nDPS=a/b:c\n",   "VARNOKAFBMAIN=87.6\nVARNOKAFB0SAME=88.15,90\n",
        "PI=C201\nPTY=12\nTA=1\nTP=1\nDI=0\nMS=1\n",        "RTPRUN=\nDPSTEXT=x\nPTYN=\n\x1a\n=\n",
    };
    for (const char* l : lines) seeds.push_back(Bytes(l, l + std::string(l).size()));
    Random r;
    // Every input must pass without a sanitizer report or a crash; that is the check.
    for (int i = 0; i < 50000; ++i) {
        Bytes input = seeds[static_cast<size_t>(r.Below(static_cast<int>(seeds.size())))];
        const int mutations = r.Below(6);
        for (int m = 0; m < mutations && !input.empty(); ++m) {
            const size_t at = static_cast<size_t>(r.Below(static_cast<int>(input.size())));
            switch (r.Below(4)) {
                case 0: input[at] = static_cast<uint8_t>(r.Next()); break;
                case 1: input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(r.Next())); break;
                case 2: input.erase(input.begin() + static_cast<long>(at)); break;
                default: {
                    Bytes other = seeds[static_cast<size_t>(r.Below(static_cast<int>(seeds.size())))];
                    input.insert(input.end(), other.begin(), other.end());
                }
            }
        }
        // control bytes: the mode follows the seed (frames start with 0xFE) most of the time
        const int ascii = (input[0] == 0xFE ? 0 : 1) ^ (r.Below(8) == 0 ? 1 : 0);
        const uint8_t control = static_cast<uint8_t>((r.Next() & 0xFE) | static_cast<uint32_t>(ascii));
        Bytes full = {control, static_cast<uint8_t>(r.Next())};
        full.insert(full.end(), input.begin(), input.end());
        ASSERT_EQ(LLVMFuzzerTestOneInput(full.data(), full.size()), 0);
    }
}
