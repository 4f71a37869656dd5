// The AGC de-esser on overlapped blocks of 4,096 frames at 48 kHz (no overlap).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../agc/agc_block_rig.h"
#include "dsp/agc/agc.h"
#include "dsp/deesser/deesser_blocks.h"
#include "support/test_support.h"

namespace {

using namespace agc_test;

constexpr int kN = 4096;
constexpr int kHop = kN;  // blocks without overlap: the test signals carry no frame window
constexpr double kRate = 48000.0;

struct DeesserRig {
    BlockRig rig{kN, float(kRate), kN - kHop};
    float limit = 3000.0f;
    std::unique_ptr<AgcDeesser> block{new AgcDeesser(&limit)};
    std::vector<float> in, buffer = BlockRig::Buffer();
    const float* out = nullptr;
    long at = 0;
    // An 8 kHz tone `over` times the limit's level and a 1 kHz tone; the block in `target`
    // (the rig's own buffer when null).
    const float* Block(double over, float* target = nullptr) {
        in.assign(2 * size_t(kN), 0.0f);
        add_sine(in, kN, sine_amplitude_for_level(limit * over), 8000.0, kRate, at);
        add_sine(in, kN, 3000.0, 1000.0, kRate, at);
        at += kHop;
        float* p = target ? target : buffer.data();
        std::copy(in.begin(), in.end(), p);
        block->Process(&rig.record, nullptr, rig.Context(), rig.spectrum.data(), &p);
        out = p;
        return p;
    }
    double Db(double freq) const {
        return db(tone_amplitude(out, kN, 0, freq, kRate, at - kHop) /
                  tone_amplitude(in.data(), kN, 0, freq, kRate, at - kHop));
    }
};

TEST(AgcDeesser, ConstructionConfiguresTheAgc) {
    DeesserRig r;
    const Agc& a = *r.block->agc;
    EXPECT_FLOAT_EQ(a.rise_speed, 0.99f);
    EXPECT_EQ(a.fall_speed, 0.0f);
    EXPECT_EQ(a.peak_allowance[0], 1.0f);
    EXPECT_EQ(a.gate_level, 0.0f);
    EXPECT_EQ(a.channel_link, 1.0f);
    EXPECT_EQ(a.soft_knee, 0);
    EXPECT_EQ(a.peak_min_mode, 1);
    EXPECT_EQ(r.block->target_offset, 0.0f);
    std::unique_ptr<AgcDeesser> bare(new AgcDeesser(nullptr));
    EXPECT_EQ(*bare->settings, 200000.0f);
}

// An 8 kHz tone over the limit is lowered; 1 kHz keeps its level.
TEST(AgcDeesser, HighsOverTheLimitLowered) {
    DeesserRig r;
    for (int b = 0; b < 10; ++b) r.Block(2.0);
    EXPECT_LT(r.Db(8000.0), -3.0);
    EXPECT_NEAR(r.Db(1000.0), 0.0, 0.05);
    EXPECT_LT(std::min(r.block->gains[0].load(), r.block->gains[1].load()), 0.8f);
}

// The target is the limit over the overall loudness drive, 1 + target_offset: doubling the
// drive halves it and lowers the same highs further.
TEST(AgcDeesser, TargetDividedByTheDrive) {
    DeesserRig plain, driven;
    driven.block->target_offset = 1.0f;
    for (int b = 0; b < 10; ++b) {
        plain.Block(2.0);
        driven.Block(2.0);
    }
    EXPECT_EQ(plain.block->agc->target_level[0], 3000.0f);
    EXPECT_EQ(driven.block->agc->target_level[0], 1500.0f);
    EXPECT_EQ(driven.block->agc->target_level[1], 1500.0f);
    EXPECT_LT(driven.Db(8000.0), plain.Db(8000.0) - 3.0);
}

// A block buffer of the chain's pool is given back and replaced by the result's buffer; any
// other buffer is kept and receives the result.
TEST(AgcDeesser, OnlyAPoolBufferIsReplaced) {
    DeesserRig r;
    ScratchPool* pool = r.rig.Pool();
    float* mine = claim_ss(pool);
    ASSERT_NE(mine, nullptr);
    const float* out = r.Block(2.0, mine);
    EXPECT_NE(out, mine);
    const auto index = [&](const float* p) { return (p - pool->buffers) / kScratchBufferFloats; };
    EXPECT_EQ(pool->in_use[index(mine)], 0);
    EXPECT_EQ(pool->in_use[index(out)], 1);
    release_ss(pool, const_cast<float*>(out));
    // A buffer from elsewhere: kept, the result in it, the pool as it was.
    std::vector<float> foreign = BlockRig::Buffer();
    out = r.Block(2.0, foreign.data());
    EXPECT_EQ(out, foreign.data());
    EXPECT_LT(r.Db(8000.0), -3.0);
    EXPECT_EQ(std::count(pool->in_use, pool->in_use + kScratchBufferCount, 1), 0);
}

// An exhausted pool passes the block unchanged.
TEST(AgcDeesser, ExhaustedPoolPassesTheBlock) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    DeesserRig r;
    std::vector<float*> held;
    while (float* b = claim_ss(r.rig.Pool())) held.push_back(b);
    const float* out = r.Block(2.0);
    EXPECT_EQ(out, r.buffer.data());
    EXPECT_EQ(std::memcmp(out, r.in.data(), sizeof(float) * 2 * kN), 0);
    for (float* b : held) release_ss(r.rig.Pool(), b);
}

}  // namespace
