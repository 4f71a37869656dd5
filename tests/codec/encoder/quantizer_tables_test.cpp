// The level tables of the codec quantizers, in both precisions, against oracles of their own: a
// running product in Python floats (IEEE binary64) and numpy's rounding of it to binary32.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codec/encoder/quantizer.h"
#include "support/test_support.h"

namespace {

// Prints, per table, "t levelCount bits start" and then every level from start to levelCount - 1
// as float.hex of the double chain and of its nearest binary32.
const char* kTableOracle = R"(
import numpy as np
ratios = ['1.42', '1.175', '1.0775', '1.03475', '1.0156', '1.00698', '1.003085', '1.00133725']
for t, ratio in enumerate(ratios):
    count = 32 << t
    r = float(ratio)
    # the geometric start: the smallest whole n with n * (r - 1) >= 1
    start = 1
    while start * (r - 1) < 1:
        start += 1
    v = float(start)
    chain = [v]
    for i in range(start + 1, count):
        v = v * r
        chain.append(v)
    print('T', t, count, 5 + t, start)
    print('D', ' '.join(x.hex() for x in chain))
    print('F', ' '.join(float(np.float32(x)).hex() for x in chain))
)";

struct OracleTable {
    int32_t levelCount = 0, bits = 0, start = 0;
    std::vector<double> doubles, floats;
};

std::vector<double> hex_numbers(std::istringstream& line) {
    std::vector<double> out;
    std::string word;
    while (line >> word) out.push_back(std::strtod(word.c_str(), nullptr));
    return out;
}

const std::vector<OracleTable>& oracle_tables() {
    static const std::vector<OracleTable> tables = [] {
        std::vector<OracleTable> out;
        std::istringstream text(testsupport::python_output(kTableOracle, ""));
        std::string line;
        while (std::getline(text, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "T") {
                int t;
                out.emplace_back();
                words >> t >> out.back().levelCount >> out.back().bits >> out.back().start;
            } else if (kind == "D" && !out.empty()) {
                out.back().doubles = hex_numbers(words);
            } else if (kind == "F" && !out.empty()) {
                out.back().floats = hex_numbers(words);
            }
        }
        return out;
    }();
    return tables;
}

template <class T>
std::unique_ptr<Quantizer<T, true>> make_quantizer() {
    return std::make_unique<Quantizer<T, true>>(nullptr);
}

template <class T>
const std::vector<double>& oracle_levels(const OracleTable& t) {
    if constexpr (sizeof(T) == sizeof(double))
        return t.doubles;
    else
        return t.floats;
}

template <class T>
class LevelTables : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(LevelTables, Precisions);

// Every table of a constructed quantizer: its header, the unit steps up to the geometric start
// and every geometric level bit for bit as the oracle's chain; the levels rise strictly with
// growing steps.
TYPED_TEST(LevelTables, EqualTheRunningProductBitForBit) {
    using T = TypeParam;
    const auto& oracle = oracle_tables();
    ASSERT_EQ(oracle.size(), 8u);
    auto q = make_quantizer<T>();
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        const QuantizerLevelTable<T>& table = q->Table(t);
        const OracleTable& o = oracle[size_t(t)];
        EXPECT_EQ(table.levelCount, o.levelCount);
        EXPECT_EQ(table.levelCount, 32 << t);
        EXPECT_EQ(table.bits, o.bits);
        EXPECT_EQ(table.geometricStart, o.start);
        const std::vector<double>& expected = oracle_levels<T>(o);
        ASSERT_EQ(expected.size(), size_t(o.levelCount - o.start));
        for (int32_t i = 0; i <= table.geometricStart; ++i) ASSERT_EQ(table.levels[i], T(i)) << i;
        int mismatches = 0;
        for (int32_t i = o.start; i < o.levelCount; ++i) {
            const T want = T(expected[size_t(i - o.start)]);
            if (std::memcmp(&table.levels[i], &want, sizeof(T)) != 0 && ++mismatches < 5)
                ADD_FAILURE() << "levels[" << i << "] = " << table.levels[i] << ", oracle " << want;
        }
        EXPECT_EQ(mismatches, 0);
        T lastStep = 0;
        for (int32_t i = 1; i < table.levelCount; ++i) {
            const T step = table.levels[i] - table.levels[i - 1];
            ASSERT_GE(step, T(1)) << i;
            if (i > table.geometricStart + 1) {
                ASSERT_GT(step, lastStep) << i;
            }
            lastStep = step;
        }
        EXPECT_LT(table.levels[table.levelCount - 1], T(65535));
    }
}

TEST(LevelTables, DoubleValuesOfTheSeamsAndTheTop) {
    auto q = make_quantizer<double>();
    EXPECT_EQ(q->Table(0).levels[4] - q->Table(0).levels[3], 1.2599999999999998);
    EXPECT_EQ(q->Table(7).levels[749] - q->Table(7).levels[748], 1.000263000000018);
    EXPECT_EQ(q->Table(7).levels[747], 747.0);
    EXPECT_EQ(q->Table(0).levels[5], 6.049199999999999);  // one unit below the double nearest 6.0492
    EXPECT_NE(q->Table(0).levels[5], 6.0492);
    EXPECT_EQ(q->Table(1).levels[7], 7.050000000000001);
    double largest = 0;
    for (int t = 0; t < 8; ++t)
        for (int32_t i = 0; i < q->Table(t).levelCount; ++i) largest = std::max(largest, q->Table(t).levels[i]);
    EXPECT_EQ(largest, 65525.114633844176);
    EXPECT_EQ(q->Table(7).levels[4095], largest);
    const double lastLevels[8] = {55105.49367199248, 58926.36438897459, 64493.08314547676, 65344.091522008624,
                                  64749.151049808315, 65115.62437075755, 65383.00659691827, 65525.114633844176};
    for (int t = 0; t < 8; ++t) EXPECT_EQ(q->Table(t).levels[q->Table(t).levelCount - 1], lastLevels[t]) << t;
}

TEST(LevelTables, FloatValuesAndLastLevelPatterns) {
    auto q = make_quantizer<float>();
    const uint32_t lastBits[8] = {0x4757417e, 0x47662e5d, 0x477bed15, 0x477f4017,
                                  0x477ced27, 0x477e5ba0, 0x477f6702, 0x477ff51d};
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(std::bit_cast<uint32_t>(q->Table(t).levels[q->Table(t).levelCount - 1]), lastBits[t]) << t;
    const QuantizerLevelTable<float>& t5 = q->Table(5);
    EXPECT_EQ(t5.levels[143], 143.0f);
    EXPECT_EQ(t5.levels[144], 144.0f);
    EXPECT_EQ(t5.levels[145], 145.005126953125f);
    EXPECT_EQ(t5.levels[145] - t5.levels[144], 1.005126953125f);
    EXPECT_EQ(t5.levels[512], 1862.23046875f);
    EXPECT_EQ(t5.levels[1000], 55488.85546875f);
    EXPECT_EQ(t5.levels[1023], 65115.625f);
    // The only whole number halfway between two levels, and whole levels above a start.
    EXPECT_EQ(q->Table(6).levels[1964], 50632.8984375f);
    EXPECT_EQ(q->Table(6).levels[1965], 50789.1015625f);
    EXPECT_EQ(q->Table(6).levels[1948], 48198.0f);
    EXPECT_EQ(q->Table(7).levels[3500], 29586.0f);
    // A running value kept in single precision misses table 0's first geometric level.
    EXPECT_EQ(q->Table(0).levels[4], 4.26f);
    EXPECT_NE(3.0f * 1.42f, 4.26f);
}

// The fill writes the geometric parts and the headers and nothing else: every other byte of a
// marker-filled array keeps the marker, and a second fill (before or after the unit steps are
// written) changes nothing.
TYPED_TEST(LevelTables, FillWritesOnlyTheGeometricPartsAndHeaders) {
    using T = TypeParam;
    using Table = QuantizerLevelTable<T>;
    auto tables = std::make_unique<Table[]>(8);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(tables.get()) % 64, 0u);
    constexpr unsigned char kMarker = 0xA5;
    std::memset(static_cast<void*>(tables.get()), kMarker, 8 * sizeof(Table));
    Quantizer<T, true>::FillLevelTables(tables.get());
    auto q = make_quantizer<T>();
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        const Table& filled = tables[size_t(t)];
        const auto* bytes = reinterpret_cast<const unsigned char*>(&filled);
        const int32_t start = q->Table(t).geometricStart;
        const int32_t count = q->Table(t).levelCount;
        EXPECT_EQ(filled.levelCount, count);
        EXPECT_EQ(filled.bits, q->Table(t).bits);
        EXPECT_EQ(filled.geometricStart, start);
        EXPECT_EQ(std::memcmp(&filled.levels[start], &q->Table(t).levels[start], sizeof(T) * size_t(count - start)), 0);
        const size_t written[2][2] = {
            {size_t(start) * sizeof(T), size_t(count) * sizeof(T)},
            {offsetof(Table, levelCount), offsetof(Table, geometricStart) + sizeof(int32_t)}};
        for (size_t b = 0; b < sizeof(Table); ++b) {
            const bool inside = (b >= written[0][0] && b < written[0][1]) || (b >= written[1][0] && b < written[1][1]);
            if (!inside) {
                ASSERT_EQ(bytes[b], kMarker) << "byte " << b;
            }
        }
    }
    // Refilled before and after the unit steps are written: nothing moves.
    std::vector<unsigned char> before(8 * sizeof(Table));
    std::memcpy(before.data(), static_cast<const void*>(tables.get()), before.size());
    Quantizer<T, true>::FillLevelTables(tables.get());
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(tables.get()), before.size()), 0);
    for (int t = 0; t < 8; ++t)
        for (int32_t i = 0; i < tables[size_t(t)].geometricStart; ++i) tables[size_t(t)].levels[i] = T(i);
    std::memcpy(before.data(), static_cast<const void*>(tables.get()), before.size());
    Quantizer<T, true>::FillLevelTables(tables.get());
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(tables.get()), before.size()), 0);
}

// The accessors are address arithmetic over the array: record 0 is the first, 7 the last, each
// on a 64-byte boundary; a write to entry 4095 reaches neither the header nor the next record.
TYPED_TEST(LevelTables, AccessorsAddressRecordsAndEntries) {
    using T = TypeParam;
    using Q = Quantizer<T, true>;
    auto tables = std::make_unique<QuantizerLevelTable<T>[]>(8);
    Q::FillLevelTables(tables.get());
    for (uint64_t k = 0; k < 8; ++k) {
        EXPECT_EQ(&Q::LevelTable(tables.get(), k), &tables[k]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&Q::LevelTable(tables.get(), k)) % 64, 0u);
    }
    QuantizerLevelTable<T>& first = Q::LevelTable(tables.get(), 0);
    EXPECT_EQ(&Q::LevelEntry(first, 0), &first.levels[0]);
    tables[1].levels[0] = T(7);
    Q::LevelEntry(first, 4095) = T(-1);
    EXPECT_EQ(first.levelCount, 32);
    EXPECT_EQ(first.bits, 5);
    EXPECT_EQ(first.geometricStart, 3);
    EXPECT_EQ(tables[1].levels[0], T(7));  // the next record's first level
    EXPECT_EQ(first.levels[4095], T(-1));
    auto q = make_quantizer<T>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q.get()) % 64, 0u);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(reinterpret_cast<uintptr_t>(&q->Table(t)) % 64, 0u);
}

}  // namespace
