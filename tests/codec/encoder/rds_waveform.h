#pragma once
// A real RDS bit stream rendered as the host's baseband waveform at 192 kHz, for the codec's RDS
// tests: the RDS encoder's group bits, differentially coded, through the biphase shaping filter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fmrds/rds_engine.h"

namespace rdswave {

inline int64_t fixed_clock(void*) { return 1797336000; }

// The encoder's data bits, differentially coded (each bit the previous one xor the data bit).
inline std::vector<uint8_t> differential_group_bits(size_t count) {
    RdsEngine engine;
    EXPECT_TRUE(create_rds_encoder(&engine, RdsClock{&fixed_clock, nullptr}, "", false));
    std::vector<uint8_t> out(count);
    uint8_t previous = 0;
    for (uint8_t& b : out) {
        int bit = 0;
        EXPECT_EQ(engine.rds->NextBit(&bit), 1);
        previous = uint8_t(previous ^ (bit & 1));
        b = previous;
    }
    destroy_rds_encoder(&engine);
    return out;
}

// The biphase symbol of the RDS shaping filter (cos(pi f td / 4) up to 2 / td), in bit periods u:
// an impulse at 0 and its negative at half a bit, each through the filter's response
// h(u) = cos(4 pi u) / (1 - 64 u^2).
class BiphaseShape {
public:
    static constexpr int kSpan = 6;        // bits either side
    static constexpr int kSteps = 2048;    // table steps per bit

    BiphaseShape() : table_(size_t((2 * kSpan + 1) * kSteps + 2)) {
        for (size_t i = 0; i < table_.size(); ++i) {
            const double u = double(i) / kSteps - kSpan;
            table_[i] = float(h(u) - h(u - 0.5));
        }
    }
    // The symbol at u bits after its start.
    float At(double u) const {
        const double s = (u + kSpan) * kSteps;
        if (s < 0 || s >= double(table_.size() - 1)) return 0.0f;
        const size_t i = size_t(s);
        const float f = float(s - double(i));
        return table_[i] + f * (table_[i + 1] - table_[i]);
    }

private:
    static double h(double u) {
        const double d = 1.0 - 64.0 * u * u;
        if (std::abs(d) < 1e-9) return M_PI / 4.0;
        return std::cos(4.0 * M_PI * u) / d;
    }
    std::vector<float> table_;
};

// The waveform of the bits at bitRate, sampleCount samples at 192 kHz, scaled to the peak.
inline std::vector<float> render_biphase(const std::vector<uint8_t>& bits, double bitRate, size_t sampleCount, float peak) {
    const BiphaseShape shape;
    std::vector<float> out(sampleCount);
    float largest = 0.0f;
    for (size_t n = 0; n < sampleCount; ++n) {
        const double b = double(n) * bitRate / 192000.0;
        const int64_t k0 = int64_t(b);
        float v = 0.0f;
        for (int64_t k = std::max<int64_t>(0, k0 - BiphaseShape::kSpan); k <= k0 + BiphaseShape::kSpan; ++k)
            if (size_t(k) < bits.size()) v += (bits[size_t(k)] ? 1.0f : -1.0f) * shape.At(b - double(k));
        out[n] = v;
        largest = std::max(largest, std::abs(v));
    }
    for (float& v : out) v *= peak / largest;
    return out;
}

// Where the recovered bits sit in the sent ones: the offset near around (±40 bits) and the
// polarity at which every bit matches; -1 when none does.
inline int64_t find_bit_offset(const std::vector<uint8_t>& bits, const std::vector<uint8_t>& sent, int64_t around,
                               int& polarity) {
    for (int64_t o = std::max<int64_t>(0, around - 40); o <= around + 40; ++o)
        for (int p = 0; p < 2; ++p) {
            bool all = size_t(o) + bits.size() <= sent.size();
            for (size_t i = 0; all && i < bits.size(); ++i) all = bits[i] == (sent[size_t(o) + i] ^ p);
            if (all) {
                polarity = p;
                return o;
            }
        }
    return -1;
}

}  // namespace rdswave
