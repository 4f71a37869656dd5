// The emphasis block's frame steps (the whole-block apply and the smart de-esser's): stereo
// transform, curve, inverse transform.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/emphasis/emphasis.h"
#include "platform/fft_table.h"

namespace {

// The FFT table and a worker's scratch record (arena and FFT work buffer) while it lives.
struct EmphasisRig {
    EmphasisRig() {
        init_fft_specs();
        record.arena = arena.data();
        record.fft_work = work.data();
    }
    ~EmphasisRig() { release_fft_specs(); }
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
};

// With a flat response the step gives its input back, out of place and in place, at the chain's
// order and rate (taken over from the chain context).
TEST(EmphasisBlock, FlatResponseReturnsTheInput) {
    EmphasisRig rig;
    ScratchRecord& record = rig.record;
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
}

// The smart de-esser's step on an interleaved frame: the 50 us de-emphasis of a 6 kHz tone in
// the left channel and a 750 Hz tone in the right, both on bins of the frame (so the rectangular
// frame transform holds each in one bin), comes out scaled by 1 / sqrt(1 + (f / 3183.0986)^2),
// at the chain's order and rate; the frame is kept, and the step works in place too. The gains'
// root is an estimate refined by one Newton step (1e-6), the transforms' rounding a few 1e-7.
TEST(EmphasisBlock, DeesserStepWritesTheDeemphasisedFrame) {
    EmphasisRig rig;
    ScratchRecord& record = rig.record;
    constexpr int kOrder = 10, N = 1 << kOrder;
    constexpr double kRate = 48000.0, kPi = 3.14159265358979323846;
    ChainContext context;
    context.fftOrder = kOrder;
    context.frameSize = N;
    context.sampleRate = float(kRate);
    std::unique_ptr<Emphasis<false, false>> e(new Emphasis<false, false>(false, nullptr));
    const double f[2] = {128.0 * kRate / N, 16.0 * kRate / N};  // 6,000 and 750 Hz
    std::vector<float> frame(2 * size_t(N)), out(2 * size_t(N), 5.0f), spectrum(2 * size_t(N) + 4);
    for (int i = 0; i < N; ++i)
        for (int c = 0; c < 2; ++c) frame[2 * size_t(i) + size_t(c)] = float(10000.0 * std::sin(2.0 * kPi * f[c] * i / kRate));
    const std::vector<float> kept = frame;
    e->RunForDeesser(&record, &context, spectrum.data(), frame.data(), out.data());
    EXPECT_EQ(frame, kept);
    EXPECT_EQ(e->fft_order, kOrder);
    EXPECT_EQ(e->sample_rate, float(kRate));
    std::vector<float> same = frame;
    e->RunForDeesser(&record, &context, spectrum.data(), same.data(), same.data());
    EXPECT_EQ(same, out);
    for (int c = 0; c < 2; ++c) {
        const double g = 1.0 / std::sqrt(1.0 + std::pow(f[c] / 3183.0986, 2.0));
        for (int i = 0; i < N; ++i)
            ASSERT_NEAR(out[2 * size_t(i) + size_t(c)], g * kept[2 * size_t(i) + size_t(c)], 1e-5 * 10000.0)
                << c << " " << i;
    }
}

}  // namespace
