// Rectangles, points and the UTF-8 decoding of interface texts.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "gui/widgets/geometry.h"
#include "support/test_support.h"

namespace {

TEST(RectTest, PointInRectIsHalfOpen) {
    // The fields run left, right, top, bottom, so this rectangle spans x from 10 to 19 and y from
    // 30 to 39.
    const Rect r{10, 20, 30, 40};
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{10, 30}, true}, {{19, 39}, true}, {{20, 30}, false}, {{10, 40}, false},
        {{9, 35}, false}, {{15, 29}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(point_in_rect(r, c.p), c.inside) << c.p.x << "," << c.p.y;
    // With left equal to right, no x can satisfy both left <= x and x < right.
    EXPECT_FALSE(point_in_rect(Rect{5, 5, 0, 10}, Point{5, 5}));  // empty: no point
}

TEST(RectTest, ContainsIntersectsUniteIntersect) {
    // Contains: an empty other is always contained, even by an empty receiver.
    EXPECT_TRUE((Rect{0, 0, 0, 0}).Contains(Rect{7, 3, 0, 1}));
    // A rectangle contains itself, so equal edges count as inside. One pixel more on the right is
    // already too much.
    EXPECT_TRUE((Rect{0, 10, 0, 10}).Contains(Rect{0, 10, 0, 10}));
    EXPECT_FALSE((Rect{0, 10, 0, 10}).Contains(Rect{0, 11, 0, 10}));
    // Intersects compares the receiver by its edges only.
    EXPECT_TRUE((Rect{5, 5, 0, 10}).Intersects(Rect{0, 10, 0, 10}));
    // The right edge is exclusive, so 0 to 10 and 10 to 20 only touch and share no pixel.
    EXPECT_FALSE((Rect{0, 10, 0, 10}).Intersects(Rect{10, 20, 0, 10}));
    // An empty argument gives false even when it lies inside the receiver, while the empty
    // receiver above gave true, so swapping the two sides can change the answer.
    EXPECT_FALSE((Rect{0, 10, 0, 10}).Intersects(Rect{3, 3, 0, 10}));

    struct Case {
        // Rectangles that do not meet, and an empty argument, intersect to all zeros, but an empty
        // receiver keeps its own edges. In the last row x is shared from 5 to 10 and y from 0 to
        // 5, while the union spans 0 to 15 and -5 to 10.
        Rect a, b, unite, intersect;
    } cases[] = {
        {{0, 10, 0, 10}, {20, 30, 0, 10}, {0, 30, 0, 10}, {0, 0, 0, 0}},
        {{5, 5, 0, 10}, {0, 20, 0, 20}, {0, 20, 0, 20}, {5, 5, 0, 10}},  // empty receiver
        {{1, 1, 2, 2}, {7, 3, 9, 4}, {7, 3, 9, 4}, {1, 1, 2, 2}},        // both empty: unite copies
        {{0, 10, 0, 10}, {4, 4, 0, 1}, {0, 10, 0, 10}, {0, 0, 0, 0}},    // empty other
        {{0, 10, 0, 10}, {5, 15, -5, 5}, {0, 15, -5, 10}, {5, 10, 0, 5}},
    };
    for (const Case& c : cases) {
        // Unite and Intersect change their receiver, so each works on a fresh copy of the first
        // rectangle.
        Rect u = c.a;
        u.Unite(c.b);
        EXPECT_EQ(u, c.unite);
        Rect i = c.a;
        i.Intersect(c.b);
        EXPECT_EQ(i, c.intersect);
    }
    // The x of the point moves left and right, 1 and 2 to 11 and 12, and its y moves top and
    // bottom, 3 and 4 to 2 and 3.
    EXPECT_EQ(Rect::Offset(Rect{1, 2, 3, 4}, Point{10, -1}), (Rect{11, 12, 2, 3}));
}

TEST(RectTest, TryUniteMergesOnlyIntoARectangle) {
    struct Case {
        Rect a, b;
        bool merged;
        // After a refusal the receiver must be unchanged, so those rows repeat the first
        // rectangle. Rectangles that only touch are refused although their union would be a
        // rectangle. An empty argument counts as merged and changes nothing, while an empty
        // receiver takes over the argument.
        Rect result;
    } cases[] = {
        {{0, 10, 0, 10}, {5, 15, 0, 10}, true, {0, 15, 0, 10}},
        {{0, 10, 0, 10}, {5, 15, 5, 15}, false, {0, 10, 0, 10}},
        {{0, 10, 0, 10}, {2, 8, 2, 8}, true, {0, 10, 0, 10}},       // inside
        {{0, 10, 0, 10}, {-5, 15, -1, 11}, true, {-5, 15, -1, 11}},  // covers the receiver
        {{0, 10, 0, 10}, {0, 10, 5, 20}, true, {0, 10, 0, 20}},     // same width, overhangs below
        {{0, 10, 0, 10}, {-5, 15, 3, 20}, false, {0, 10, 0, 10}},   // an L shape
        {{0, 10, 0, 10}, {-5, 15, 2, 8}, false, {0, 10, 0, 10}},    // a cross
        {{0, 10, 0, 10}, {10, 20, 0, 10}, false, {0, 10, 0, 10}},   // only touching
        {{0, 10, 0, 10}, {3, 3, 0, 10}, true, {0, 10, 0, 10}},      // empty other
        {{4, 4, 0, 0}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},           // empty receiver
    };
    for (const Case& c : cases) {
        Rect r = c.a;
        EXPECT_EQ(r.TryUnite(c.b), c.merged);
        EXPECT_EQ(r, c.result);
    }
}

TEST(PointTest, NoValueAndPairs) {
    EXPECT_FALSE(point_is_set(make_no_point()));
    // One coordinate that differs from the no-value marker is enough for a point to count as set.
    EXPECT_TRUE(point_is_set(Point{-1000, 5}));
    EXPECT_TRUE(point32_is_set(Point32{0, -1000}));
    Point p{3, 4};
    clear_point(p);
    EXPECT_EQ(p, kNoPoint);
    // Addition gives the marker no special treatment: both coordinates hold -1000, so the sum is 0
    // and 1, an ordinary point.
    p += Point{1000, 1001};
    EXPECT_EQ(p, (Point{0, 1}));
    PointPair pair;
    EXPECT_FALSE(pair.IsSet());
    // A single coordinate of either point makes the whole pair count as set.
    pair.second.y = 7;
    EXPECT_TRUE(pair.IsSet());
    pair.Reset();
    EXPECT_FALSE(pair.IsSet());
}

// A lead byte gives its low bits and each continuation byte adds six more: C3 A9 is 3 * 64 + 41 =
// 233. Bytes are not validated, so C3 followed by A gives 192 + 65 = 257, and a lone BF gives its
// low six bits, 3F. The literal for that cut sequence is split because a hex escape would
// otherwise swallow the A as another digit.
TEST(CodePointTest, DecodingTable) {
    struct Case {
        std::string bytes;
        bool newlineToSpace;
        CodePoints expected;
    } cases[] = {
        {"A\xC3\xA9", false, {65, 233}},
        {"\xE2\x80\xA2", false, {8226}},
        {"\xF0\x9F\x98\x80", false, {128512}},
        {"\xC3" "A", false, {257}},  // a cut sequence adds into the next code point
        {"x\xC3", false, {120}},     // unfinished at the end: dropped
        {"\x80", false, {0}},        // a lone continuation byte
        {"\xBF", false, {0x3F}},
        {"a\nb", true, {97, 32, 98}},
        {"a\nb", false, {97, 10, 98}},
        {std::string("ab\0cd", 5), false, {97, 98}},  // stops at a zero byte
    };
    for (const Case& c : cases) {
        CodePoints text;
        assign_utf8_codepoints(text, c.bytes, c.newlineToSpace);
        EXPECT_EQ(text, c.expected) << c.bytes;
    }
    // The byte limit cuts the text.
    CodePoints text;
    // The limit counts bytes, not code points. The two are the same here because the text is
    // ASCII.
    assign_utf8_codepoints(text, "abcdef", 3, false);
    EXPECT_EQ(text, (CodePoints{97, 98, 99}));
}

TEST(CodePointTest, ReportsWhetherTheTextChanged) {
    CodePoints text;
    EXPECT_FALSE(assign_utf8_codepoints(text, std::string(), false));  // empty into empty
    EXPECT_TRUE(assign_utf8_codepoints(text, "Gain", false));
    EXPECT_FALSE(assign_utf8_codepoints(text, "Gain", false));
    // The new text is a prefix of the old one, so comparing only the characters both have would
    // miss the change. The length must count too.
    EXPECT_TRUE(assign_utf8_codepoints(text, "Gai", false));  // shorter: cut
    EXPECT_EQ(text, (CodePoints{71, 97, 105}));
    EXPECT_TRUE(assign_utf8_codepoints(text, "Gal", false));  // same length, one differs
    EXPECT_EQ(make_codepoints("\xC3\xA9\n"), (CodePoints{233, 10}));
}

// Encodes scalar values as UTF-8 (the decoder's input; Python checks and decodes it on its own).
std::string encode(const CodePoints& cps) {
    std::string s;
    for (uint32_t c : cps) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            // For 233 this gives C0 | 3 = C3, and the next line gives 80 | 29 = A9, both in hex.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For 8226, hex 2022, the three bytes are E2, 80 and A2.
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Values above 10FFFF are not rejected, so the caller must pass valid scalar values.
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

TEST(CodePointTest, ValidTextAgreesWithPythonsDecoder) {
    // The seed is fixed, and the generator is used with plain remainders instead of a library
    // distribution, so the same text arises on every platform.
    std::mt19937 rng(1234);
    // Scalar values of every encoded length, surrogates and NUL excluded.
    auto scalar = [&rng]() -> uint32_t {
        // Zero is left out because the decoder stops at a zero byte, and surrogates because
        // Python's strict decoder raises an error on them. That gap splits the three-byte range
        // into two bands.
        static const uint32_t lo[] = {1, 0x80, 0x800, 0xE000, 0x10000};
        static const uint32_t hi[] = {0x7F, 0x7FF, 0xD7FF, 0xFFFF, 0x10FFFF};
        // The band is drawn first. A draw over the whole range would hardly ever give a one-byte
        // or two-byte character.
        const int band = static_cast<int>(rng() % 5);
        // The + 1 makes the upper bound reachable: the first band gives 1 + 0 to 1 + 126, so 1 to
        // 127.
        return lo[band] + rng() % (hi[band] - lo[band] + 1);
    };
    CodePoints input;
    for (int i = 0; i < 3000; ++i) input.push_back(scalar());
    const std::string bytes = encode(input);
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("text.bin"), bytes);
    const std::string printed = testsupport::python_output(
        "import sys\n"
        "text = open(sys.argv[1], 'rb').read().decode('utf-8', errors='strict')\n"
        "print(' '.join(str(ord(c)) for c in text))\n",
        dir.file("text.bin"));
    CodePoints python;
    std::istringstream in(printed);
    for (uint32_t v; in >> v;) python.push_back(v);
    // Reading stops at the first word that is not a number, so a Python error message shows up
    // here as a wrong count, with the start of the output printed.
    ASSERT_EQ(python.size(), input.size()) << printed.substr(0, 200);
    CodePoints decoded;
    EXPECT_TRUE(assign_utf8_codepoints(decoded, bytes, false));
    EXPECT_EQ(decoded, python);
}

}  // namespace
