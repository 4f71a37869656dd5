// The loudness block's spectral frame step: spectrum out in mode 6, samples otherwise, one
// scratch buffer claimed and given back; the limiter bounds every bin by the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/loudness/bass_protection.h"
#include "dsp/loudness/loudness_frame_step.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

namespace {

class LoudnessStep : public ::testing::Test {
protected:
    static constexpr int kOrder = 10, kF = 1 << kOrder;
    void SetUp() override {
        init_fft_specs();
        record.arena = arena.data();
        record.fft_work = work.data();
        filter.sample_rate = 48000.0f;
        filter.Configure(kOrder, 0, 8);
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
        for (float& v : input) v = d(rng);
        // The reference is the input's own spectrum: the limiter keeps every bin.
        filter.AttachScratch(&record);
        filter.ForwardFftStereo(reference.data(), kOrder, input.data());
        // Every buffer but one is taken: the step must do with that one and give it back.
        for (int i = 0; i + 1 < kScratchBufferCount; ++i) held.push_back(claim_ss(pool.get()));
    }
    void TearDown() override {
        for (float* b : held) release_ss(pool.get(), b);
        release_fft_specs();
    }
    // The pool has exactly one free buffer.
    void ExpectOneFree() {
        float* b = claim_ss(pool.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(claim_ss(pool.get()), nullptr);
        release_ss(pool.get(), b);
    }
    // The pool's reports go to the log of a folder of the test's own.
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::vector<float*> held;
    Loudness2 filter;
    std::vector<float> input = std::vector<float>(2 * kF);
    std::vector<float> reference = std::vector<float>(2 * kF + 4);
    std::vector<float> records = std::vector<float>(4 * (kF / 2 + 1));
};

TEST_F(LoudnessStep, Mode6WritesTheSpectrum) {
    std::vector<float> expected(2 * kF + 4);
    filter.AttachScratch(&record);
    ASSERT_TRUE(filter.ForwardFftStereo(expected.data(), kOrder, input.data()));
    std::vector<float> out(2 * kF + 4, 7.0f);
    loudness_spectral_step(&filter, &record, pool.get(), records.data(), input.data(), out.data(), reference.data(), 6);
    for (int i = 0; i < 4 * (kF / 2); ++i) ASSERT_NEAR(out[size_t(i)], expected[size_t(i)], 0.05f) << i;
    for (size_t i = 4 * (kF / 2); i < out.size(); ++i) EXPECT_EQ(out[i], 7.0f) << i;
    // The records hold channel 2's last pass: its signal and the reference, the Nyquist value 0.
    EXPECT_EQ(records[2], reference[2]);
    EXPECT_EQ(records[4 * 5 + 3], reference[4 * 5 + 3]);
    EXPECT_EQ(records[4 * (kF / 2)], 0.0f);
    ExpectOneFree();
}

TEST_F(LoudnessStep, SampleModeDropsOnlyTheNyquistBin) {
    std::vector<float> spectrum(2 * kF + 4), expected(2 * kF);
    filter.AttachScratch(&record);
    ASSERT_TRUE(filter.ForwardFftStereo(spectrum.data(), kOrder, input.data()));
    for (int p = 0; p < 4; ++p) spectrum[size_t(4 * (kF / 2) + p)] = 0.0f;
    ASSERT_TRUE(filter.InverseFftStereo(spectrum.data(), kOrder, expected.data()));
    std::vector<float> out(2 * kF, 7.0f);
    loudness_spectral_step(&filter, &record, pool.get(), records.data(), input.data(), out.data(), reference.data(), 0);
    for (int i = 0; i < 2 * kF; ++i) ASSERT_NEAR(out[size_t(i)], expected[size_t(i)], 0.01f) << i;
    ExpectOneFree();
}

// A reference at half the input brings every bin but DC down to it; DC passes.
TEST_F(LoudnessStep, BinsAboveTheReferenceComeDownToIt) {
    std::vector<float> half(reference);
    for (float& v : half) v *= 0.5f;
    std::vector<float> out(2 * kF + 4, 0.0f);
    loudness_spectral_step(&filter, &record, pool.get(), records.data(), input.data(), out.data(), half.data(), 6);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(out[size_t(2 * c)], reference[size_t(2 * c)], 0.05f);
        for (int k = 1; k < kF / 2; ++k)
            for (int p = 0; p < 2; ++p) {
                const size_t i = size_t(4 * k + 2 * c + p);
                ASSERT_NEAR(out[i], half[i], 1e-3f * std::fabs(reference[i]) + 0.05f) << k;
            }
    }
    ExpectOneFree();
}

// No free buffer: the claim is reported, the samples pass through and the pool is unchanged.
TEST_F(LoudnessStep, ExhaustedPoolPassesTheFrameThrough) {
    float* last = claim_ss(pool.get());
    ASSERT_NE(last, nullptr);
    clear_last_error();
    std::vector<float> out(2 * kF, 7.0f);
    loudness_spectral_step(&filter, &record, pool.get(), records.data(), input.data(), out.data(), reference.data(), 0);
    EXPECT_EQ(out, input);
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "claim_ss: result != NULL");
    release_ss(pool.get(), last);
    ExpectOneFree();
}

}  // namespace
