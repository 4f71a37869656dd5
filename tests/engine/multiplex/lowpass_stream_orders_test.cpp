// The streaming band-pass at orders 10 to 13: reconstruction, the passed bins, bad rates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/multiplex/fft_bandpass_stream.h"
#include "engine/multiplex/lowpass_stream.h"
#include "platform/fft_table.h"

namespace {

// Fixture for one stream at a time: the FFT tables are set up before each test and released after
// it, and every stream a test makes is handed the same work buffer.
class LowpassStreamOrders : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        // 131,072 floats, 16 times the largest frame used here (8192 samples at order 13). The
        // buffer is zeroed once per test, not between the streams of one test.
        work.assign(1 << 17, 0.0f);
    }
    void TearDown() override { release_fft_specs(); }
    std::unique_ptr<LowpassStream> Make(int order) {
        return std::unique_ptr<LowpassStream>(new LowpassStream(nullptr, work.data(), order));
    }
    std::vector<float> work;
};

TEST_F(LowpassStreamOrders, InBandSineReturnsDelayedByN) {
    for (int order = 10; order <= 13; ++order) {
        auto s = Make(order);
        const int n = 1 << order;
        ASSERT_EQ(s->size, n);
        s->sampleRate = 48000.0f;
        // The upper cut at half the rate and the lower cut at 0 leave the whole spectrum in the
        // band, so only the framing and its delay are measured.
        s->cutoff = 24000.0f;
        s->secondParam = 0.0f;
        std::vector<float> x(size_t(5 * n));
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0));
        for (size_t i = 0; i < x.size(); ++i) {
            const float y = fft_bandpass_stream(s.get(), x[i]);
            // The first n outputs must be silence; from then on each output is the input of n
            // samples before.
            if (i < size_t(n)) {
                ASSERT_NEAR(y, 0.0f, 1e-6f) << order << " " << i;
            } else {
                ASSERT_NEAR(y, x[i - size_t(n)], 1e-5f) << order << " " << i;
            }
        }
    }
}

TEST_F(LowpassStreamOrders, EighteenToTwentyKilohertzPassesTheRightBins) {
    auto s = Make(13);
    s->sampleRate = 48000.0f;
    s->cutoff = 20000.0f;
    s->secondParam = 18000.0f;
    // Neither -5 is an expected bin, so a result left unwritten fails the test.
    int first = -5, last = -5;
    fft_bandpass_bins(s.get(), &first, &last);
    // Bin = frequency x 8192 / 48000: 18 kHz gives exactly 3072, and 20 kHz gives 3413.33, rounded
    // to 3413.
    EXPECT_EQ(first, 3072);
    EXPECT_EQ(last, 3413);
}

TEST_F(LowpassStreamOrders, CutsStayInsideTheSpectrum) {
    struct Case {
        float rate, upper, lower;
        int first, last;
    };
    // Order 10 has bins 0 to 512. An empty band shows as first above last: 0 and -1, or 513 and
    // 512.
    const Case cases[] = {
        {0.0f, 1000.0f, 10.0f, 0, 512},        // no rate: nothing cut
        {-48000.0f, 1000.0f, 10.0f, 0, 512},   // negative rate: nothing cut
        {NAN, 1000.0f, 10.0f, 0, 512},
        {48000.0f, -1e9f, -1e9f, 0, -1},       // negative cuts: all bins zeroed from the top
        {48000.0f, 1e30f, 1e30f, 513, 512},    // huge cuts: lower cut takes everything
        {48000.0f, NAN, NAN, 0, 512},
    };
    for (const Case& c : cases) {
        auto s = Make(10);
        s->sampleRate = c.rate;
        s->cutoff = c.upper;
        s->secondParam = c.lower;
        int first, last;
        fft_bandpass_bins(s.get(), &first, &last);
        EXPECT_EQ(first, c.first) << c.rate << " " << c.upper;
        EXPECT_EQ(last, c.last) << c.rate << " " << c.upper;
        // And the stream runs over these cuts without leaving its frame.
        for (int i = 0; i < 3 * 1024; ++i) {
            const float y = fft_bandpass_stream(s.get(), 0.25f);
            ASSERT_TRUE(std::isfinite(y));
        }
    }
}

// With no usable rate the signal passes through, delayed by N.
TEST_F(LowpassStreamOrders, NoRatePassesTheSignal) {
    auto s = Make(11);
    s->sampleRate = 0.0f;
    s->cutoff = 100.0f;
    s->secondParam = 50.0f;
    std::vector<float> x(4 * 2048);
    // 0.37 radians per sample falls between bins (about 120.6 of 2048), so the tone is not
    // periodic in the frame.
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.37 * double(i)));
    for (size_t i = 0; i < x.size(); ++i) {
        const float y = fft_bandpass_stream(s.get(), x[i]);
        if (i >= 2048) {
            ASSERT_NEAR(y, x[i - 2048], 1e-5f) << i;
        }
    }
}

}  // namespace
