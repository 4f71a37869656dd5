// The composite model's own signal overlap-added frame by frame: against the formula computed
// directly from the previous frame, for overlaps below, at and above half the frame, without
// overlap and with the whole frame overlapping; an unusable signal leaves the output alone.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/clipper/composite_link.h"

namespace {

struct Geometry {
    int length, overlap;
};

class ClipCompositeModelOutput : public ::testing::TestWithParam<Geometry> {};

TEST_P(ClipCompositeModelOutput, ConsecutiveFramesCarryTheTail) {
    const int T = GetParam().length, M = GetParam().overlap, U = T - M;
    std::mt19937 gen(unsigned(T * 31 + M));
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> wa(T), wb(T), frame(T), tail(T, 0.0f), output(T, -7.0f), previous(T, 0.0f);
    for (int i = 0; i < T; ++i) {
        wa[i] = 0.5f + 0.5f * d(gen);
        wb[i] = 0.5f + 0.5f * d(gen);
    }
    const CompositeModelSignal s{T, M, wa.data(), wb.data(), frame.data(), tail.data(), output.data()};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        for (float& v : frame) v = 1000.0f * d(gen);
        const std::vector<float> input = frame;
        composite_model_overlap_add(s);
        for (int i = 0; i < T; ++i) {
            float want;
            if (i >= U)
                want = wb[i] * input[i];
            else if (i < M)
                want = wa[i] * input[i] + wa[U + i] * previous[U + i];
            else
                want = input[i];
            ASSERT_FLOAT_EQ(output[i], want) << "sample " << i;
        }
        // The frame itself is not changed; the tail holds its overlapping end for the next one.
        EXPECT_EQ(frame, input);
        for (int i = U; i < T; ++i) ASSERT_EQ(tail[i], input[i]) << "tail " << i;
        previous = input;
    }
}

INSTANTIATE_TEST_SUITE_P(Overlaps, ClipCompositeModelOutput,
                         ::testing::Values(Geometry{64, 16}, Geometry{64, 32}, Geometry{64, 48}, Geometry{64, 0},
                                           Geometry{64, 64}, Geometry{8192, 4096}, Geometry{16384, 12288}),
                         [](const auto& info) {
                             return "T" + std::to_string(info.param.length) + "M" + std::to_string(info.param.overlap);
                         });

TEST(ClipCompositeModelOutputGuards, AnUnusableSignalLeavesTheOutputAlone) {
    const int T = 32;
    std::vector<float> wa(T, 1.0f), wb(T, 1.0f), frame(T, 3.0f), tail(T, 2.0f), output(T, -7.0f);
    const CompositeModelSignal good{T, 8, wa.data(), wb.data(), frame.data(), tail.data(), output.data()};
    CompositeModelSignal cases[6] = {good, good, good, good, good, CompositeModelSignal{}};
    cases[0].overlap = T + 1;
    cases[1].overlap = -1;
    cases[2].window_b = nullptr;
    cases[3].tail = nullptr;
    cases[4].length = 0;
    for (const CompositeModelSignal& c : cases) {
        composite_model_overlap_add(c);
        for (int i = 0; i < T; ++i) ASSERT_EQ(output[i], -7.0f);
        for (int i = 0; i < T; ++i) ASSERT_EQ(tail[i], 2.0f);
    }
}

}  // namespace
