// The output delay's frame step through the chain's framing: exact delays, the cap, the sign, the
// hop change, the lines mapped ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <sys/resource.h>

#include "dsp/delay/channel_delay.h"
#include "support/framing_harness.h"

namespace {

using framing::Signal;

std::vector<Signal> noise_pair(size_t len) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-20000.0f, 20000.0f);
    std::vector<Signal> in(2, Signal(len));
    for (auto& ch : in)
        for (auto& v : ch) v = d(gen);
    return in;
}

// Runs the pair through a fresh block; returns the output.
std::vector<Signal> run_delay(framing::Harness& h, float seconds, const std::vector<Signal>& in) {
    ChannelDelaySettings settings;
    settings.on = 1;
    settings.delay = seconds;
    std::unique_ptr<ChannelDelay<true>> d(new ChannelDelay<true>(&settings));
    uint8_t flag = 0;
    return h.Run(in, [&](float* frame, float* out) {
        d->Process(&h.context, frame, 2, flag);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < h.N; ++j) out[c * framing::kStride + j] = frame[c * framing::kStride + j];
    });
}

// The output equals the input D samples late, over the samples the framing has completed (a
// float rounding error on the 16-bit scale).
void expect_delayed(const std::vector<Signal>& in, const std::vector<Signal>& out, int D, int from, int to) {
    for (int c = 0; c < 2; ++c) {
        double worst = 0.0;
        int at = -1;
        for (int t = from; t < to; ++t) {
            const float want = t >= D ? in[c][t - D] : 0.0f;
            const double e = std::fabs(double(out[c][t]) - want);
            if (e > worst) worst = e, at = t;
        }
        EXPECT_LT(worst, 0.05) << "channel " << c << " sample " << at << " D " << D;
    }
}

struct DelayCase {
    int order, overlap, D;
};

class ChannelDelayWide : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ChannelDelayWide, OutputIsTheInputExactlyDSamplesLate) {
    const DelayCase k = GetParam();
    framing::Harness h(k.order, k.overlap, 48000.0f);
    const size_t len = size_t(k.D) + 6 * size_t(h.N);
    const auto in = noise_pair(len);
    // Half a sample above D, so that the truncation lands on D whatever the float rounding.
    const auto out = run_delay(h, (float(k.D) + 0.5f) / 48000.0f, in);
    // The first M input samples are covered by one frame only: complete from M on, D later.
    const int from = k.D + h.M;
    expect_delayed(in, out, k.D, from, int(len) - h.N);
}

// Overlaps of 50 % and 75 % (wide), frames of 1,024 and 4,096.
INSTANTIATE_TEST_SUITE_P(Delays, ChannelDelayWide,
                         ::testing::Values(DelayCase{10, 512, 0}, DelayCase{10, 512, 1}, DelayCase{10, 768, 0},
                                           DelayCase{10, 768, 1}, DelayCase{12, 2048, 4800},
                                           DelayCase{12, 3072, 4800}, DelayCase{12, 3072, 1044480},
                                           DelayCase{12, 2048, 1044480}));

TEST(ChannelDelayWideEdges, SignIsIgnoredAndThirtySecondsAreCapped) {
    framing::Harness h(10, 512, 48000.0f);
    const auto in = noise_pair(8 * 1024);
    const auto plus = run_delay(h, 0.05f, in);
    const auto minus = run_delay(h, -0.05f, in);
    EXPECT_EQ(plus, minus);
    expect_delayed(in, plus, 2400, 2400 + 512, 7 * 1024);

    // 30 s at 48 kHz is 1,440,000 samples: the line holds 1,044,480 at most. A pulse shows where
    // the delayed signal comes out.
    framing::Harness w(12, 2048, 48000.0f);
    std::vector<Signal> pulse(2, Signal(1044480 + 4 * 4096, 0.0f));
    pulse[0][8192] = pulse[1][8192] = 10000.0f;
    const auto out = run_delay(w, 30.0f, pulse);
    size_t peak = 0;
    for (size_t t = 0; t < out[0].size(); ++t)
        if (std::fabs(out[0][t]) > std::fabs(out[0][peak])) peak = t;
    EXPECT_EQ(peak, size_t(8192 + 1044480));
    EXPECT_NEAR(out[1][peak], 10000.0f, 0.05f);
}

TEST(ChannelDelayWideEdges, HopChangeClearsTheOverlapOnce) {
    framing::Harness h(10, 256, 48000.0f);
    ChannelDelaySettings settings;
    std::unique_ptr<ChannelDelay<true>> d(new ChannelDelay<true>(&settings));
    std::vector<float> buf(2 * framing::kStride, 0.0f);
    uint8_t flag = 0;
    auto first_overlap_output = [&] {
        std::fill(buf.begin(), buf.end(), 0.0f);
        for (auto& t : d->overlap_buffer) std::fill(std::begin(t), std::end(t), 100.0f);
        d->Process(&h.context, buf.data(), 2, flag);
        return buf[framing::kStride + 10];  // channel 1, inside the first M samples
    };
    EXPECT_EQ(first_overlap_output(), 0.0f);  // first call: hop unknown, overlap cleared
    EXPECT_GT(first_overlap_output(), 0.0f);  // same hop: the overlap is added
    h.context.overlap = 512;
    h.context.SetFrame(false);
    EXPECT_EQ(first_overlap_output(), 0.0f);  // hop changed: cleared once
    EXPECT_GT(first_overlap_output(), 0.0f);
    EXPECT_EQ(d->hop_cache[0], 512);
    EXPECT_EQ(d->write_position, 768 + 768 + 512 + 512);  // advanced by the hop of every call
}

TEST(ChannelDelayWideEdges, NullSettingsAndNotANumberDelayPassWithoutDelay) {
    framing::Harness h(10, 512, 48000.0f);
    const auto in = noise_pair(6 * 1024);
    const auto out = run_delay(h, std::nanf(""), in);
    expect_delayed(in, out, 0, 512, 5 * 1024);
    std::unique_ptr<ChannelDelay<true>> d(new ChannelDelay<true>(nullptr));
    uint8_t flag = 0;
    const auto out2 = h.Run(in, [&](float* frame, float* o) {
        d->Process(&h.context, frame, 2, flag);
        std::copy(frame, frame + 2 * framing::kStride, o);
    });
    expect_delayed(in, out2, 0, 512, 5 * 1024);
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// The lines are mapped on first write. In the low-latency chain's framing (128 samples, hop 32)
// the write position enters a new 4 KB page of each line every 32nd frame, and that frame took
// the page faults (two, about 5 us each on a virtual machine). Populate maps every page ahead and
// keeps what the lines hold; after it the frame steps fault no more (two left for what the kernel
// may do on its own), where without it they fault at least once for each page entered.
TEST(ChannelDelayWidePages, PopulateMapsTheLinesAheadAndKeepsTheirContents) {
    framing::Harness h(7, 96, 48000.0f);
    const auto in = noise_pair(size_t(64) * 1024);
    const int D = 480, populateAt = 100;
    for (bool populate : {false, true}) {
        SCOPED_TRACE(populate ? "populated" : "mapped on first write");
        ChannelDelaySettings settings;
        settings.on = 1;
        settings.delay = (float(D) + 0.5f) / 48000.0f;  // half a sample above D: truncated to D
        std::unique_ptr<ChannelDelay<true>> d(new ChannelDelay<true>(&settings));
        uint8_t flag = 0;
        long faults = 0;
        int frames = 0;
        const auto out = h.Run(in, [&](float* frame, float* o) {
            if (frames == populateAt && populate) {
                EXPECT_TRUE(d->Populate());
            }
            const long before = minor_faults();
            d->Process(&h.context, frame, 2, flag);
            if (frames >= populateAt) faults += minor_faults() - before;
            ++frames;
            std::copy(frame, frame + 2 * framing::kStride, o);
        });
        expect_delayed(in, out, D, D + h.M, int(in[0].size()) - h.N);
        const long pagesEntered = long(frames - populateAt) * h.H / 1024;
        ASSERT_GT(pagesEntered, 50);
        if (populate)
            EXPECT_LE(faults, 2);
        else
            EXPECT_GE(faults, pagesEntered);
    }
}

}  // namespace
