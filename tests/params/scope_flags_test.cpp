// Marking rule of the per-scope flags, shared by the base and the value layer.
#include <gtest/gtest.h>

#include "test_params.h"

using namespace paramtest;

namespace {

// One call of Mark and the bytes it should leave set. Scopes 0 to 2 form one group, later ones go
// in pairs such as 3 and 4 or 27 and 28, and 29 stands alone.
struct MarkCase {
    int scope;
    int kind;
    std::initializer_list<int> bytes;  // bytes set to 1 (byte 30 via the kind or partner)
};

TEST(ScopeFlagsTest, MarkSetsTheScopeGroupAndOrsTheKind) {
    const MarkCase cases[] = {
        {-1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                 27, 28, 29, 30}},
        {0, 1, {0, 1, 2, 30}},
        {2, 1, {0, 1, 2, 30}},
        {3, 1, {3, 4, 30}},
        {4, 1, {3, 4, 30}},
        {7, 1, {7, 8, 30}},
        {8, 1, {7, 8, 30}},
        {28, 1, {27, 28, 30}},
        {29, 1, {29, 30}},
        {30, 1, {30}},
    };
    for (const MarkCase& c : cases) {
        // Flags add up, so each case starts from a fresh object.
        ScopeFlags f;
        f.Mark(c.scope, c.kind);
        EXPECT_EQ(bytes_of(f), bytes_with(c.bytes)) << "scope " << c.scope;
    }
}

TEST(ScopeFlagsTest, ByteThirtyAccumulatesKinds) {
    ScopeFlags f;
    f.Mark(30, 2);
    f.Mark(5, 4);
    EXPECT_EQ(f.bytes[30].load(), 6);
    // Byte 30 is cut off because it holds 6 here, and bytes_with describes only zeros and ones.
    EXPECT_EQ(bytes_of(f).substr(0, 30), bytes_with({5, 6}).substr(0, 30));
    // -1 leaves byte 30 ORed, not overwritten.
    f.Mark(-1, 1);
    EXPECT_EQ(f.bytes[30].load(), 7);
}

TEST(ScopeFlagsTest, TakeReadsAndClearsOneByte) {
    ScopeFlags f;
    f.Mark(3, 1);
    EXPECT_TRUE(f.Take(3));
    EXPECT_FALSE(f.Take(3));
    // Taking scope 3 leaves its partner 4 set, so each scope sees the change once. Indexes outside
    // 0 to 30 give false.
    EXPECT_TRUE(f.Take(4));
    EXPECT_FALSE(f.Take(-1));
    EXPECT_FALSE(f.Take(31));
}

TEST(ScopeFlagsTest, ValueLayerMarksItsInclusionFlags) {
    Model model;
    auto* p = declare<RangeFloat>(model, 100, 1.0f, labels("Gain|%.1f dB"));
    const MarkCase cases[] = {
        {3, 0, {3, 4, 30}},
        {4, 0, {3, 4, 30}},
        {30, 0, {30}},
        {1, 0, {0, 1, 2, 30}},
    };
    // Only the scope of each case is used here. The value layer supplies the kind itself, and byte
    // 30 is expected to be 1.
    for (const MarkCase& c : cases) {
        p->valueChanged.Clear();
        p->MarkValueChanged(c.scope);
        EXPECT_EQ(bytes_of(p->valueChanged), bytes_with(c.bytes)) << "scope " << c.scope;
    }
    p->valueChanged.Clear();
    p->MarkValueChanged(-1);
    EXPECT_EQ(bytes_of(p->valueChanged), std::string(kScopeCount, '1'));
}

}  // namespace
