// The erasure code: the field tables against an outside carry-less multiply, the shapes it takes
// and refuses (without writing for a refused one), encoding against the bit-matrix definition,
// rebuilding after every erasure pattern of small groups and random ones of large groups, and the
// invertibility of the generator matrices' square submatrices.
#include "codec/transport/fec_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Scope guard for the field tables: a test declares one before it calls any code that multiplies
// or divides, and the destructor releases them on every way out, including a fatal assertion.
// Declared ahead of the Workspace, it is destroyed after it.
struct Tables {
    Tables() { EXPECT_EQ(fec_code_init(2), 0); }
    ~Tables() { gf256_release_tables(); }
};

// The size given here is what the shape table's refusal of L 2056 rests on; a larger workspace
// would need a larger L in that row.
struct Workspace {
    FecWorkspace* w = fec_workspace_create(2048);
    ~Workspace() { fec_workspace_release(w); }
};

// The bytes depend on the seed and the sizes alone, so a failing case repeats with the same data
// on the next run.
std::vector<std::vector<uint8_t>> random_blocks(int n, size_t L, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<uint8_t>> b(static_cast<size_t>(n), std::vector<uint8_t>(L));
    for (auto& v : b)
        for (auto& x : v) x = uint8_t(rng());
    return b;
}

// The pointers borrow the storage of b: the blocks have to outlive the result and must not be
// resized while it is in use.
std::vector<const uint8_t*> pointers(const std::vector<std::vector<uint8_t>>& b) {
    std::vector<const uint8_t*> p;
    for (const auto& v : b) p.push_back(v.data());
    return p;
}

// Works the field out from first principles: shift-and-XOR multiplication gives up to 15 bits,
// then each bit from the top down to bit 8 is cleared by XORing in the shifted 0x187. For 0x80
// times 2 the product 0x100 becomes 0x87. Inverses are found by search, and the row for division
// by zero stays all zero. Both tables put the second operand in the row: y * 256 + x.
const char* kFieldOracle = R"(
import sys
def clmul(a, b):
    r = 0
    for i in range(8):
        if (b >> i) & 1:
            r ^= a << i
    for i in range(15, 7, -1):
        if (r >> i) & 1:
            r ^= 0x187 << (i - 8)
    return r
mul = bytearray(65536)
div = bytearray(65536)
for y in range(256):
    for x in range(256):
        mul[y * 256 + x] = clmul(x, y)
inverse = [0] * 256
for y in range(1, 256):
    inverse[y] = next(z for z in range(1, 256) if clmul(y, z) == 1)
for y in range(1, 256):
    for x in range(256):
        div[y * 256 + x] = clmul(x, inverse[y])
open(sys.argv[1], 'wb').write(bytes(mul) + bytes(div))
print('DONE')
)";

TEST(FecField, TablesMatchACarrylessMultiplyModulo187) {
    Tables tables;
    testsupport::TempDir dir;
    const std::string path = dir.file("field");
    // DONE is printed after the write, so a script that raised an error before that stops the test
    // here.
    ASSERT_NE(testsupport::python_output(kFieldOracle, path).find("DONE"), std::string::npos);
    const std::string expected = testsupport::read_file(path);
    // Two tables of 65,536 bytes, multiplication first. The size must be right before the
    // comparisons below, which read both halves to the end.
    ASSERT_EQ(expected.size(), 131072u);
    ASSERT_NE(gf256_mul_table(), nullptr);
    EXPECT_EQ(std::memcmp(gf256_mul_table(), expected.data(), 65536), 0);
    EXPECT_EQ(std::memcmp(gf256_div_table(), expected.data() + 65536, 65536), 0);
    // The lookup functions are checked apart from the raw tables, to pin their operand order: x is
    // the column, y the row. Every row is visited with 37 of its columns, and row 0 expects
    // division by zero to give 0.
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; x += 7) {
            ASSERT_EQ(gf256_mul(uint8_t(x), uint8_t(y)), uint8_t(expected[y * 256 + x]));
            ASSERT_EQ(gf256_div(uint8_t(x), uint8_t(y)), uint8_t(expected[65536 + y * 256 + x]));
        }
}

TEST(FecXor, RangesOfEveryLengthAndOffset) {
    std::mt19937 rng(5);
    // The lengths lie on and around multiples of 8, 16 and 128, where a loop working in wide steps
    // hands over to its tail; 0 must change nothing.
    for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 127, 128, 129, 175, 300}) {
        for (size_t offset : {0, 1, 3, 8}) {
            SCOPED_TRACE(std::to_string(n) + " at " + std::to_string(offset));
            // With 16 spare bytes and offsets up to 8, at least 8 bytes follow the range. Whole
            // buffers are compared, so a write before or after the range shows up as a difference.
            std::vector<uint8_t> a(n + 16), b(n + 16), d(n + 16);
            for (auto* v : {&a, &b, &d})
                for (auto& x : *v) x = uint8_t(rng());
            std::vector<uint8_t> want(d);
            for (size_t i = 0; i < n; ++i) want[offset + i] ^= a[offset + i];
            std::vector<uint8_t> got(d);
            fec_xor_into(got.data() + offset, a.data() + offset, n);
            EXPECT_EQ(got, want);
            // The pair form overwrites its target: the old bytes of d must not enter the result,
            // unlike in the forms before and after it.
            for (size_t i = 0; i < n; ++i) want[offset + i] = uint8_t(a[offset + i] ^ b[offset + i]);
            got = d;
            fec_xor_pair(got.data() + offset, a.data() + offset, b.data() + offset, n);
            EXPECT_EQ(got, want);
            want = d;
            // Here the target keeps its old bytes and takes both sources on top, a three-way XOR.
            for (size_t i = 0; i < n; ++i) want[offset + i] ^= uint8_t(a[offset + i] ^ b[offset + i]);
            got = d;
            fec_xor_pair_into(got.data() + offset, a.data() + offset, b.data() + offset, n);
            EXPECT_EQ(got, want);
            std::vector<uint8_t> x(a), y(b);
            fec_swap_blocks(x.data() + offset, y.data() + offset, n);
            // The loop runs over the spare bytes too: inside the range the two buffers have traded
            // contents, outside it each keeps its own.
            for (size_t i = 0; i < n + 16; ++i) {
                const bool inside = i >= offset && i < offset + n;
                ASSERT_EQ(x[i], inside ? b[i] : a[i]);
                ASSERT_EQ(y[i], inside ? a[i] : b[i]);
            }
        }
    }
}

struct ShapeCase {
    const char* label;
    int k, m;
    size_t L;
    bool accepted;
};

// Refused shapes leave the recovery area as it was: nothing is copied before the checks.
TEST(FecShapes, AcceptedAndRefused) {
    Tables tables;
    Workspace ws;
    // The rows sit on the limits: k + m may reach 256 (250 + 6) but not 257, and with several data
    // and several recovery blocks L has to be a multiple of 8. A single recovery block lifts that,
    // so L 12 passes with m 1 and fails with m 2.
    const ShapeCase cases[] = {
        {"k 250, m 6", 250, 6, 1400, true},
        {"k 251, m 6", 251, 6, 1400, false},
        {"L 12, m 2", 3, 2, 12, false},
        {"L 12, m 1", 3, 1, 12, true},
        {"k 1, m 255", 1, 255, 16, true},
        {"k 1, m 256", 1, 256, 16, false},
        {"k 1, m 300", 1, 300, 2048, false},
        {"k 0", 0, 2, 16, false},
        {"m 0", 4, 0, 16, false},
        {"negative m", 4, -3, 16, false},
        {"k 300", 300, 1, 16, false},
        {"L above the workspace", 4, 2, 2056, false},
    };
    // Sized for the largest m times the largest L in the table, so that a shape accepted by
    // mistake still writes inside the buffer and is reported as a failed expectation.
    std::vector<uint8_t> recovery(300 * 2056 + 64);
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // At least one block is made even for k 0, so the encoder gets a valid pointer and the
        // refusal must come from the count.
        const auto blocks = random_blocks(std::max(c.k, 1), c.L, 9);
        const auto p = pointers(blocks);
        // Filled again for each case, because an accepted shape overwrites the pattern.
        std::fill(recovery.begin(), recovery.end(), 0xA5);
        const int rc = fec_code_encode(ws.w, c.k, c.m, p.data(), recovery.data(), c.L);
        EXPECT_EQ(rc, c.accepted ? 0 : -1);
        if (!c.accepted) {
            EXPECT_TRUE(std::all_of(recovery.begin(), recovery.end(), [](uint8_t v) { return v == 0xA5; }));
        }
        std::vector<FecBlockRecord> records;
        for (int j = 0; j < std::max(c.k, 1); ++j) records.push_back({const_cast<uint8_t*>(p[size_t(j)]), j});
        // Decoding is tried here for shapes whose counts are out of range. A length that is not a
        // multiple of 8 is given to the decoder in RefusesRecordsThatCannotGiveBackTheData.
        if (!c.accepted && (c.k < 1 || c.m < 1 || c.k + c.m > 256)) {
            EXPECT_EQ(fec_code_decode(ws.w, c.k, c.m, records.data(), c.L), -1);
        }
    }
}

TEST(FecShapes, OneDataBlockIsCopiedAndOneRecoveryBlockIsTheParity) {
    Tables tables;
    Workspace ws;
    // 13 is not a multiple of 8: the copy and the parity must work for such lengths as well.
    for (size_t L : {13, 64, 1400}) {
        SCOPED_TRACE(L);
        const auto one = random_blocks(1, L, 3);
        const auto p1 = pointers(one);
        std::vector<uint8_t> recovery(4 * L);
        ASSERT_EQ(fec_code_encode(ws.w, 1, 4, p1.data(), recovery.data(), L), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::equal(one[0].begin(), one[0].end(), recovery.begin() + std::ptrdiff_t(i * L)));
        // Recovery blocks are numbered after the data, so with k = 1 block 2 has index 1 + 2 = 3.
        // Its bytes already equal the data block; what the decoder has to change is the index, to
        // 0.
        FecBlockRecord copy{recovery.data() + 2 * L, 3};
        ASSERT_EQ(fec_code_decode(ws.w, 1, 4, &copy, L), 0);
        EXPECT_EQ(copy.index, 0);

        auto five = random_blocks(5, L, 4);
        const auto p5 = pointers(five);
        std::vector<uint8_t> parity(L);
        ASSERT_EQ(fec_code_encode(ws.w, 5, 1, p5.data(), parity.data(), L), 0);
        std::vector<uint8_t> x(L, 0);
        for (const auto& b : five)
            for (size_t i = 0; i < L; ++i) x[i] ^= b[i];
        // This has to come before the decoding below, which overwrites the parity buffer.
        EXPECT_EQ(parity, x);
        // Block 2 lost: the parity gives it back.
        std::vector<FecBlockRecord> records = {{five[0].data(), 0}, {five[1].data(), 1}, {parity.data(), 5},
                                               {five[3].data(), 3}, {five[4].data(), 4}};
        // The parity record has index 5, which is k, and stands in the place of the lost block.
        // The decoder rebuilds into the record's own buffer and renumbers it, so afterwards parity
        // itself holds block 2.
        ASSERT_EQ(fec_code_decode(ws.w, 5, 1, records.data(), L), 0);
        EXPECT_EQ(records[2].index, 2);
        EXPECT_EQ(parity, five[2]);
    }
}

// Recovery block i from the definition: for every element e = M[i][j] and bit row r, sub-block r
// of the recovery block takes the XOR of data j's sub-blocks t for every bit t of e * 2^r.
std::vector<uint8_t> reference_recovery(const std::vector<std::vector<uint8_t>>& data, const std::vector<uint8_t>& M,
                                        int k, int i, size_t L) {
    // L has to be a multiple of 8 here; otherwise the bytes after the eighth sub-block would stay
    // zero.
    const size_t s = L / 8;
    std::vector<uint8_t> r(L, 0);
    for (int j = 0; j < k; ++j) {
        const uint8_t e = M[size_t(i) * size_t(k) + size_t(j)];
        for (int row = 0; row < 8; ++row) {
            // For e = 2, row 0 gives 2, so sub-block 0 takes data sub-block 1. Row 7 gives 2 *
            // 128, reduced to 0x87, so sub-block 7 takes data sub-blocks 0, 1, 2 and 7.
            const uint8_t er = gf256_mul(e, uint8_t(1u << row));
            for (int t = 0; t < 8; ++t)
                if (er & (1u << t))
                    for (size_t b = 0; b < s; ++b) r[size_t(row) * s + b] ^= data[size_t(j)][size_t(t) * s + b];
        }
    }
    return r;
}

// Stored rows (m = 2 to 6) and computed ones, over sub-blocks both longer and shorter than 16 bytes.
TEST(FecEncode, MatchesTheBitMatrixDefinition) {
    Tables tables;
    Workspace ws;
    for (int m : {2, 3, 4, 5, 6, 7, 9}) {
        for (int k : {2, 9, 40}) {
            for (size_t L : {8 * 5, 8 * 16, 8 * 23, 8 * 33}) {
                SCOPED_TRACE("k " + std::to_string(k) + " m " + std::to_string(m) + " L " + std::to_string(L));
                const auto data = random_blocks(k, L, uint32_t(k * 31 + m));
                const auto p = pointers(data);
                std::vector<uint8_t> M(size_t(m * k));
                ASSERT_EQ(fec_generator_rows(k, m, M.data()), 0);
                // A first row of ones makes recovery block 0 the plain XOR of the data blocks, for
                // every m.
                EXPECT_TRUE(std::all_of(M.begin(), M.begin() + k, [](uint8_t v) { return v == 1; }));
                std::vector<uint8_t> recovery(size_t(m) * L);
                ASSERT_EQ(fec_code_encode(ws.w, k, m, p.data(), recovery.data(), L), 0);
                for (int i = 0; i < m; ++i) {
                    const auto want = reference_recovery(data, M, k, i, L);
                    EXPECT_TRUE(std::equal(want.begin(), want.end(), recovery.begin() + std::ptrdiff_t(size_t(i) * L)))
                        << "recovery block " << i;
                }
            }
        }
    }
    // The stored row of m = 2 begins with its listed values; element 1 acts as the identity.
    std::vector<uint8_t> M(2 * 16);
    ASSERT_EQ(fec_generator_rows(16, 2, M.data()), 0);
    const std::vector<uint8_t> row1(M.begin() + 16, M.end());
    EXPECT_EQ(row1, (std::vector<uint8_t>{1, 195, 2, 4, 162, 81, 8, 194, 3, 97, 6, 163, 5, 10, 12, 20}));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(gf256_mul(1, uint8_t(1u << r)), 1u << r);
}

// Erases the chosen blocks (data 0..k-1, recovery k..k+m-1), decodes from the rest and compares.
void erase_and_decode(FecWorkspace* w, const std::vector<std::vector<uint8_t>>& data,
                      const std::vector<uint8_t>& recovery, int k, int m, size_t L, const std::vector<bool>& erased) {
    // Copies, because the decoder rebuilds in place: the caller's data stays intact for the
    // comparison and for the next erasure pattern.
    std::vector<std::vector<uint8_t>> held;
    std::vector<int> indexes;
    for (int b = 0; b < k + m; ++b) {
        if (erased[size_t(b)]) continue;
        if (b < k)
            held.push_back(data[size_t(b)]);
        else
            held.emplace_back(recovery.begin() + std::ptrdiff_t(size_t(b - k) * L),
                              recovery.begin() + std::ptrdiff_t(size_t(b - k + 1) * L));
        indexes.push_back(b);
    }
    // Callers must erase exactly m blocks, which leaves k. A fatal assertion leaves just this
    // helper, so callers test HasFatalFailure after each call.
    ASSERT_EQ(held.size(), size_t(k));
    std::vector<FecBlockRecord> records;
    for (size_t i = 0; i < held.size(); ++i) records.push_back({held[i].data(), indexes[i]});
    ASSERT_EQ(fec_code_decode(w, k, m, records.data(), L), 0);
    // The k records must end up naming k different data blocks, in whatever order; with none
    // repeated and none out of range, every data block is present.
    std::vector<bool> seen(size_t(k), false);
    for (size_t i = 0; i < records.size(); ++i) {
        const int j = records[i].index;
        ASSERT_GE(j, 0);
        ASSERT_LT(j, k);
        ASSERT_FALSE(seen[size_t(j)]);
        seen[size_t(j)] = true;
        ASSERT_EQ(held[i], data[size_t(j)]) << "data block " << j;
    }
}

TEST(FecDecode, EveryErasureOfSmallGroupsRandomOnesOfLargeGroups) {
    Tables tables;
    Workspace ws;
    std::mt19937 rng(77);
    for (int m = 1; m <= 8; ++m) {
        for (int k : {2, 3, 17, 64, 250 - m}) {
            SCOPED_TRACE("k " + std::to_string(k) + " m " + std::to_string(m));
            // Small groups use 5-byte sub-blocks, which keeps the exhaustive search cheap; k = 3
            // with m = 8 already has 165 patterns. The large ones use 37 bytes, two runs of 16 and
            // a tail of 5.
            const size_t L = k <= 3 ? 40 : 8 * 37;
            const auto data = random_blocks(k, L, uint32_t(1000 * m + k));
            const auto p = pointers(data);
            std::vector<uint8_t> recovery(size_t(m) * L);
            ASSERT_EQ(fec_code_encode(ws.w, k, m, p.data(), recovery.data(), L), 0);
            if (k <= 3) {
                // Every choice of m erased blocks out of k + m.
                std::vector<bool> erased(size_t(k + m), false);
                // The set flags must start at the front: prev_permutation steps downwards from
                // this largest arrangement, meets each pattern once and returns false after the
                // last.
                std::fill(erased.begin(), erased.begin() + m, true);
                do {
                    erase_and_decode(ws.w, data, recovery, k, m, L, erased);
                    if (HasFatalFailure()) return;
                } while (std::prev_permutation(erased.begin(), erased.end()));
            } else {
                for (int trial = 0; trial < 6; ++trial) {
                    std::vector<int> order(size_t(k + m));
                    for (int b = 0; b < k + m; ++b) order[size_t(b)] = b;
                    std::shuffle(order.begin(), order.end(), rng);
                    // In trial 0 the erased blocks are spaced k / m apart: for k = 17 and m = 8
                    // they are 0, 2, up to 14. Since k is above m here, they are distinct and all
                    // below k. Later trials take the first m of the shuffled order, data and
                    // recovery mixed.
                    std::vector<bool> erased(size_t(k + m), false);
                    // The first trial loses only data blocks, the most work for the decoder.
                    for (int b = 0; b < m; ++b) erased[size_t(trial == 0 ? b * (k / m) : order[size_t(b)])] = true;
                    erase_and_decode(ws.w, data, recovery, k, m, L, erased);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(FecDecode, RefusesRecordsThatCannotGiveBackTheData) {
    Tables tables;
    Workspace ws;
    const size_t L = 64;
    auto data = random_blocks(4, L, 8);
    // Index 0 appears twice, so four records carry at most three different blocks.
    std::vector<FecBlockRecord> repeated = {{data[0].data(), 0}, {data[1].data(), 0}, {data[2].data(), 2},
                                            {data[3].data(), 3}};
    EXPECT_EQ(fec_code_decode(ws.w, 4, 2, repeated.data(), L), -1);
    // With k = 4 and m = 2 the valid indexes are 0 to 5; 6 is the first one outside.
    std::vector<FecBlockRecord> outside = {{data[0].data(), 0}, {data[1].data(), 1}, {data[2].data(), 2},
                                           {data[3].data(), 6}};
    EXPECT_EQ(fec_code_decode(ws.w, 4, 2, outside.data(), L), -1);
    // These records are valid, with recovery block 0 (index 4) standing in for data block 1, so
    // the length 12 is the one reason to refuse.
    std::vector<FecBlockRecord> odd = {{data[0].data(), 0}, {data[1].data(), 4}, {data[2].data(), 2},
                                       {data[3].data(), 3}};
    EXPECT_EQ(fec_code_decode(ws.w, 4, 2, odd.data(), 12), -1);
}

// Determinant test over GF(256): Gaussian elimination of an s x s matrix.
bool invertible(std::vector<uint8_t> a, int s) {
    for (int c = 0; c < s; ++c) {
        // A zero on the diagonal is not yet a failure: any row below with a nonzero entry in this
        // column can be swapped in. If there is none, the columns are dependent and the matrix is
        // singular.
        int p = c;
        while (p < s && a[size_t(p * s + c)] == 0) ++p;
        if (p == s) return false;
        for (int x = 0; x < s; ++x) std::swap(a[size_t(p * s + x)], a[size_t(c * s + x)]);
        const uint8_t pivot = a[size_t(c * s + c)];
        for (int q = c + 1; q < s; ++q) {
            // Subtraction in this field is XOR, so adding f times the pivot row clears the entry.
            // For rows (1, 1) and (1, 2), f is 1 and the second row becomes (0, 3): invertible.
            // Two rows (1, 1) leave (0, 0), and the next pivot search fails.
            const uint8_t f = gf256_div(a[size_t(q * s + c)], pivot);
            if (f == 0) continue;
            for (int x = c; x < s; ++x) a[size_t(q * s + x)] ^= gf256_mul(f, a[size_t(c * s + x)]);
        }
    }
    return true;
}

// Every choice of `choose` out of n, as index lists.
void subsets(int n, int choose, std::vector<std::vector<int>>& out) {
    // Appends to out without clearing it, and needs choose to be at most n. For n = 3 and choose =
    // 2 the lists are {0, 1}, {0, 2} and {1, 2}.
    std::vector<bool> pick(size_t(n), false);
    std::fill(pick.begin(), pick.begin() + choose, true);
    do {
        std::vector<int> s;
        for (int i = 0; i < n; ++i)
            if (pick[size_t(i)]) s.push_back(i);
        out.push_back(s);
    } while (std::prev_permutation(pick.begin(), pick.end()));
}

// This property is what makes any m losses recoverable: s lost data blocks are solved from s
// recovery rows restricted to the lost columns, and that s x s system has to have one solution
// whichever rows and columns they are.
TEST(FecMatrix, EverySquareSubmatrixIsInvertible) {
    Tables tables;
    // The stored rows (m = 2 to 6), exhaustively over 16 columns.
    const int k = 16;
    for (int m = 2; m <= 6; ++m) {
        std::vector<uint8_t> M(size_t(m * k));
        ASSERT_EQ(fec_generator_rows(k, m, M.data()), 0);
        // Counted rather than asserted one by one, so a bad row set gives one failure with its
        // total for each m.
        long singular = 0;
        for (int s = 1; s <= m; ++s) {
            std::vector<std::vector<int>> rows, cols;
            subsets(m, s, rows);
            subsets(k, s, cols);
            std::vector<uint8_t> a(size_t(s * s));
            for (const auto& r : rows)
                for (const auto& c : cols) {
                    // Picks the elements where the chosen rows and columns cross; M is stored by
                    // rows, k elements each.
                    for (int i = 0; i < s; ++i)
                        for (int j = 0; j < s; ++j) a[size_t(i * s + j)] = M[size_t(r[size_t(i)] * k + c[size_t(j)])];
                    if (!invertible(a, s)) ++singular;
                }
        }
        EXPECT_EQ(singular, 0) << "m " << m;
    }
    // Random square submatrices over every column a group may have, stored and computed rows.
    std::mt19937 rng(11);
    for (int m : {2, 3, 4, 5, 6, 7, 8, 12, 40}) {
        // The largest k that the limit of 256 blocks leaves for this m, so the last columns are
        // covered too.
        const int kk = 256 - m;
        std::vector<uint8_t> M(size_t(m * kk));
        ASSERT_EQ(fec_generator_rows(kk, m, M.data()), 0);
        // The casts are written as static_cast on purpose: rowOrder(size_t(m)) would be read as
        // the declaration of a function.
        std::vector<int> rowOrder(static_cast<size_t>(m)), colOrder(static_cast<size_t>(kk));
        for (int i = 0; i < m; ++i) rowOrder[size_t(i)] = i;
        for (int j = 0; j < kk; ++j) colOrder[size_t(j)] = j;
        for (int trial = 0; trial < 200; ++trial) {
            std::shuffle(rowOrder.begin(), rowOrder.end(), rng);
            std::shuffle(colOrder.begin(), colOrder.end(), rng);
            // Sizes run from 1 to the smaller of m and 8. The first s entries of the two shuffled
            // orders are distinct rows and columns; their order does not matter, since exchanging
            // rows or columns cannot make a matrix singular.
            const int s = 1 + int(rng() % unsigned(std::min(m, 8)));
            std::vector<uint8_t> a(size_t(s * s));
            for (int i = 0; i < s; ++i)
                for (int j = 0; j < s; ++j)
                    a[size_t(i * s + j)] = M[size_t(rowOrder[size_t(i)] * kk + colOrder[size_t(j)])];
            ASSERT_TRUE(invertible(a, s)) << "m " << m << " trial " << trial;
        }
    }
}

}  // namespace
