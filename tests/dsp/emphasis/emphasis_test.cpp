// The emphasis block's frame step: stereo transform, curve, inverse transform.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/emphasis/emphasis.h"
#include "platform/fft_table.h"

namespace {

// With a flat response the step gives its input back, out of place and in place, at the chain's
// order and rate (taken over from the chain context).
TEST(EmphasisBlock, FlatResponseReturnsTheInput) {
    init_fft_specs();
    std::vector<float> arena(kScratchArenaFloats, 0.0f), work(1 << 17, 0.0f);
    ScratchRecord record;
    record.arena = arena.data();
    record.fft_work = work.data();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (const int order : {8, 12}) {
        SCOPED_TRACE(order);
        const int N = 1 << order;
        ChainContext context;
        context.fftOrder = order;
        context.sampleRate = 44100.0f;
        std::unique_ptr<Emphasis<false, false>> e(new Emphasis<false, false>(true, nullptr));
        e->mode = 2;  // flat
        std::vector<float> in(2 * size_t(N)), out(2 * size_t(N), 5.0f), spectrum(2 * size_t(N) + 4);
        for (float& v : in) v = d(rng);
        e->ProcessBlock(&record, &context, spectrum.data(), in.data(), out.data(), nullptr);
        EXPECT_EQ(e->fft_order, order);
        EXPECT_EQ(e->sample_rate, 44100.0f);
        for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-5f) << i;
        std::vector<float> same = in;
        e->ProcessBlock(&record, &context, spectrum.data(), same.data(), same.data(), nullptr);
        for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(same[i], in[i], 1e-5f) << i;
    }
    release_fft_specs();
}

}  // namespace
