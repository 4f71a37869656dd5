// FFT band limiting of a block against a direct transform.
#include "engine/chain_blocks/dft_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/filters/output_filter.h"
#include "dsp/common/chain_context.h"
#include "platform/fft_table.h"
#include "support/spectral_reference.h"

namespace {

using namespace spectral_reference;

// Runs dft_block_process on blocks of 256 to 2048 samples and checks both the spectrum it leaves
// behind and the samples it returns. The fixture lends its own vectors to the filter and the
// context, so a test can read the bins after the call as interleaved real and imaginary floats.
// Expected values come from a direct transform, a closed-form sine or fill values that must
// survive.
class DftBlock : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        filter.cutBufferCount = 1;
        filter.cutBuffer = spectrum.data();
        context.scratchWords[0] = nullptr;
        // Slot 1 is the one the block attaches as filter.fft_work; the tests compare that pointer
        // with this vector.
        context.scratchWords[1] = work.data();
    }
    void TearDown() override { release_fft_specs(); }
    OutputFilter filter{14, 0};
    ChainContext context;
    // Room for bins 0 .. 2048, two floats each. The fill of -7 tells a bin that was never written
    // from one that was cleared.
    std::vector<float> spectrum = std::vector<float>(4096 + 2, -7.0f);
    std::vector<float> work = std::vector<float>(70000, 0.0f);
};

TEST_F(DftBlock, EqualOrdersZeroExactlyTheBinsAboveTheCut) {
    const auto x = random_floats(1024, 1000.0f, 1);
    std::vector<float> out(1024, 0.0f);
    dft_block_process(&filter, &context, x.data(), 10, out.data(), 10, 1000.0f, 48000.0f);
    EXPECT_EQ(filter.fft_work, work.data());
    // trunc(1024 * 1000 / 48000) + 12 = 33: bins 33 .. 512 are zero, the others kept.
    auto X = dft(to_double(x.data(), 1024));
    for (int k = 0; k <= 512; ++k) {
        if (k >= 33) {
            EXPECT_EQ(spectrum[2 * k], 0.0f) << k;
            EXPECT_EQ(spectrum[2 * k + 1], 0.0f) << k;
            // Clearing the same bins in the reference makes its inverse the expected band-limited
            // output.
            X[2 * k] = X[2 * k + 1] = 0.0;
        } else {
            EXPECT_NEAR(spectrum[2 * k], X[2 * k], 0.05) << k;
            EXPECT_NEAR(spectrum[2 * k + 1], X[2 * k + 1], 0.05) << k;
        }
    }
    const auto want = idft(X, 1024);
    for (int t = 0; t < 1024; ++t) ASSERT_NEAR(out[t], want[t], 1e-3) << t;
}

TEST_F(DftBlock, LowerOutputOrderHalvesTheRateWithTheGainOfTheSizeRatio) {
    // A sine of bin 100 of 2048 points at 48 kHz is bin 100 of 1024 points at 24 kHz. The
    // inverse is scaled by 1/1024 only, so the output carries 2^(11 - 10) = 2 times the level;
    // the caller that reduces the rate scales by 2^(10 - 11).
    std::vector<float> x(2048);
    // Exactly 100 periods fit the block, so nothing leaks into other bins and the cut leaves the
    // sine whole.
    for (int t = 0; t < 2048; ++t) x[t] = float(1000.0 * std::sin(2.0 * M_PI * 100.0 * t / 2048.0 + 0.3));
    std::vector<float> out(1024, 0.0f);
    // Cut at trunc(2048 * 20000 / 48000) + 12 = 865, limited to 511: bins 511 and 512 cleared.
    spectrum[2 * 510] = spectrum[2 * 510 + 1] = 1.0f;
    dft_block_process(&filter, &context, x.data(), 11, out.data(), 10, 20000.0f, 48000.0f);
    for (int k : {511, 512}) {
        EXPECT_EQ(spectrum[2 * k], 0.0f);
        EXPECT_EQ(spectrum[2 * k + 1], 0.0f);
    }
    for (int t = 0; t < 1024; ++t) {
        // Bin 100 has magnitude 1000 * 2048 / 2 = 1024000; the 1024-point inverse gives 2 *
        // 1024000 / 1024 = 2000.
        const double want = 2.0 * 1000.0 * std::sin(2.0 * M_PI * 100.0 * t / 1024.0 + 0.3);
        ASSERT_NEAR(out[t], want, 0.05) << t;
        ASSERT_NEAR(out[t] * 0.5f, 1000.0 * std::sin(2.0 * M_PI * 100.0 * t / 1024.0 + 0.3), 0.05) << t;
    }
}

TEST_F(DftBlock, DisabledBlockWritesNothing) {
    filter.cutBufferCount = 0;
    const auto x = random_floats(1024, 1000.0f, 2);
    std::vector<float> out(1024, 5.0f);
    dft_block_process(&filter, &context, x.data(), 10, out.data(), 10, 1000.0f, 48000.0f);
    EXPECT_EQ(filter.fft_work, work.data()) << "attached before the check";
    for (float v : out) ASSERT_EQ(v, 5.0f);
    EXPECT_EQ(spectrum[0], -7.0f);
}

TEST_F(DftBlock, OddRatesKeepTheCutInsideTheSpectrum) {
    const auto x = random_floats(256, 1000.0f, 3);
    std::vector<float> out(256, 0.0f);
    // The quotient 256 * 1000 / rate becomes infinite, negative (about -5.3) and NaN in turn.
    for (float rate : {0.0f, -48000.0f, NAN}) {
        // Refilled for each rate, since the previous pass left its own bins here.
        spectrum.assign(spectrum.size(), 3.0f);
        dft_block_process(&filter, &context, x.data(), 8, out.data(), 8, 1000.0f, rate);
        // Bins 0 .. 128 of 256 points fill floats 0 .. 257, so float 258 is the first one beyond
        // them.
        EXPECT_EQ(spectrum[2 * 129], 3.0f) << "nothing written past the Nyquist bin, rate " << rate;
    }
}

}  // namespace
