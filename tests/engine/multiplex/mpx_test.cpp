#include <gtest/gtest.h>

#include <cmath>

#include "engine/multiplex/lowpass_stream.h"
#include "engine/multiplex/mpx.h"

namespace {

TEST(LowpassStream, StartState) {
    int word0 = 0;
    float word1[4] = {};
    auto* s = new LowpassStream(&word0, word1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 64, 0u);
    EXPECT_EQ(s->halfFrames, 4096);
    EXPECT_EQ(s->order, 13);
    EXPECT_EQ(s->size, 8192);
    EXPECT_EQ(s->fft_order, 13);
    EXPECT_EQ(s->ring_length, 14338);
    EXPECT_EQ(s->frame_length, 14336);
    EXPECT_EQ(s->outputIndex, 14337);
    EXPECT_EQ(s->cutoff, 0.0f);
    EXPECT_EQ(s->secondParam, 0.0f);
    EXPECT_EQ(s->sampleRate, -1.0f);
    EXPECT_EQ(static_cast<void*>(s->scratch_pairs), static_cast<void*>(&word0));
    EXPECT_EQ(s->fft_work, static_cast<void*>(word1));
    for (float v : s->input) ASSERT_EQ(v, 0.0f);
    for (float v : s->bufferA) ASSERT_EQ(v, 0.0f);
    for (float v : s->bufferB) ASSERT_EQ(v, 0.0f);
    delete s;
}

TEST(LowpassStream, WindowIsSquareRootHannWithFixedEnds) {
    static float w[8192];
    LowpassStream::FillWindow(w);
    EXPECT_FLOAT_EQ(w[0], 0.00017263349f);
    EXPECT_FLOAT_EQ(w[8191], 0.00017263349f);
    EXPECT_FLOAT_EQ(w[8189], 0.00096118258f);
    EXPECT_FLOAT_EQ(w[8190], 0.00057256053f);
    for (int k = 1; k <= 8188; ++k) {
        const double ref = std::sqrt((1.0 - std::cos((k + 0.5) * 2.0 * M_PI / 8192.0)) / 2.0);
        // The float cosine may be an ulp off (2^-24 below 1, the libm's freedom), which moves
        // (1 - c) / 2 by 2^-25 and its root by 2^-26 / w: 2.6e-5 at the ends, where w is 5.8e-4,
        // 1.5e-8 in the middle. Twice that, and 1e-6 for the argument's rounding and the Newton
        // root (a few ulps).
        ASSERT_NEAR(w[k], ref, 0x1p-25 / ref + 1e-6) << k;
    }
    EXPECT_NEAR(w[4095], 1.0, 1e-6);
    // the fixed tail entries mirror the computed head
    EXPECT_NEAR(w[1], w[8190], 1e-9);
    EXPECT_NEAR(w[2], w[8189], 1e-9);
}

TEST(Mpx, StartState) {
    int a = 0, b = 0, c = 0, rec = 0, last = 0;
    auto* m = new Mpx(&a, &b, &c, &rec, &last);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 64, 0u);
    EXPECT_EQ(m->fftRecord, &rec);
    EXPECT_EQ(m->lastRecord, &last);
    EXPECT_EQ(m->level, -1.0f);
    EXPECT_EQ(m->index, -1);
    EXPECT_EQ(m->levelPair[1], -1.0f);
    EXPECT_EQ(m->position, -1);
    EXPECT_EQ(m->level2, -1.0f);
    EXPECT_EQ(m->index2, -1);
    EXPECT_EQ(m->counters[0], 0);
    for (float g : m->gainTable) ASSERT_EQ(g, 1.0f);
    ASSERT_NE(m->stream, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->stream) % 64, 0u);
    EXPECT_EQ(m->stream->cutoff, 2430.0f);
    EXPECT_EQ(m->stream->sampleRate, -1.0f);
    EXPECT_EQ(static_cast<void*>(m->stream->scratch_pairs), static_cast<void*>(&c));
    delete m;
}

}  // namespace
