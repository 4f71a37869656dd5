// The hard limiter's object: construction and reset leave every field at its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/hard_limit.h"
#include "tests/support/same_bits.h"

namespace {

TEST(HardLimitObject, ConstructionAndResetLeaveTheFields) {
    int record = 0;
    std::unique_ptr<HardLimit> h(new HardLimit(&record));
    struct Field {
        const char* name;
        float HardLimit::*member;
        float value;
    };
    const Field fields[] = {{"drive", &HardLimit::drive, 0.0f},
                            {"positive ceiling", &HardLimit::positive_ceiling, 1.0f},
                            {"negative ceiling", &HardLimit::negative_ceiling, 1.0f},
                            {"gain", &HardLimit::gain, 1.0f}};
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Field& f : fields) EXPECT_EQ((*h).*(f.member), f.value) << f.name;
        EXPECT_EQ(h->counter, 0);
        EXPECT_EQ(h->chain_byte, 0);
    };
    check("constructed");
    EXPECT_EQ(h->settings, &record);
    EXPECT_TRUE(std::all_of(std::begin(h->state_a), std::end(h->state_a), [](float v) { return v == -1.0f; }));
    EXPECT_TRUE(std::all_of(std::begin(h->history), std::end(h->history), [](float v) { return v == -1.0f; }));
    EXPECT_TRUE(std::all_of(std::begin(h->state_b), std::end(h->state_b), [](float v) { return v == -1.0f; }));
    h->drive = 3.0f;
    h->chain_byte = 1;
    h->positive_ceiling = h->negative_ceiling = 0.75f;
    h->counter = 9;
    h->gain = 0.5f;
    h->history[7] = 0.25f;
    h->Reset();
    check("reset");
    EXPECT_EQ(h->history[7], 0.25f);  // the reset leaves the history
}

}  // namespace

// ---- Frame step, channel mode ---------------------------------------------------------------

#include <cmath>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/frame_context.h"

namespace {

constexpr int kStride = 4224;

// A limiter with a frame of 2^order samples at 48 kHz: the context, its windows and pool, and an
// upsampler whose row holds the 16-times frame.
struct LimitRig : testsupport::FrameContext {
    std::unique_ptr<OutputFilter> up;
    std::unique_ptr<HardLimit> h;
    int record = 0;
    std::vector<float> arena = std::vector<float>(262144 + 1024, 0.0f);

    explicit LimitRig(int o) : FrameContext(o) {
        up.reset(new OutputFilter(-(order + 4), 0, 1, nullptr, false));
        h.reset(new HardLimit(&record));
    }
    // A frame of real levels s (per channel) as the chain hands it over: windowed.
    std::vector<float> Windowed(const std::vector<float>& s0, const std::vector<float>& s1) const {
        std::vector<float> f(2 * kStride, 0.0f);
        for (int j = 0; j < N; ++j) {
            f[j] = s0[j] / windows->reciprocal[j];
            f[kStride + j] = s1[j] / windows->reciprocal[j];
        }
        return f;
    }
    void Run(std::vector<float>& f, uint8_t& direction, int count = 2) {
        h->Process(arena.data(), &context, f.data(), up.get(), count, false, nullptr, &direction);
    }
};

std::vector<float> tone(int N, double freq, double amp, double phase, double offset = 0.0) {
    std::vector<float> v(N);
    for (int j = 0; j < N; ++j) v[j] = float(offset + amp * std::sin(2.0 * M_PI * freq * j / 48000.0 + phase));
    return v;
}

// Four-times oversampled copy (zero-padded bins), at the signal's own level.
std::vector<float> oversampled(const float* x, int order) {
    const int N = 1 << order;
    std::vector<float> bins(4 * N + 2, 0.0f), out(4 * N);
    fft_forward(fft_specs[order - 1], x, bins.data(), nullptr);
    bins[N] = bins[N + 1] = 0.0f;  // the Nyquist bin of the source has no unique image
    fft_inverse(fft_specs[order + 1], bins.data(), out.data(), nullptr);
    for (float& v : out) v *= 4.0f;
    return out;
}

TEST(HardLimitChannels, FramesInsideTheCeilingPassBitForBit) {
    LimitRig rig(10);
    struct Case {
        float pos, neg, level;
        uint8_t oversample;
    } cases[] = {{1.0f, 1.0f, 32000.0f, 0},          {0.6f, 1.0f, 0.58f * 32768.0f, 0},
                 {1.0f, 2.0f, 32700.0f, 0},          {1.0f, 1.0f, 0.9f * 32768.0f, 1},
                 {0.6f, 1.0f, 0.54f * 32768.0f, 1}, {1.0f, 0.7f, 0.63f * 32768.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << " / " << c.neg << " oversampled " << int(c.oversample));
        rig.h->positive_ceiling = c.pos;
        rig.h->negative_ceiling = c.neg;
        rig.h->oversample = c.oversample;
        // Low-frequency content only, so the oversampled peaks stay at the sample peaks.
        auto f = rig.Windowed(tone(rig.N, 187.5, c.level, 0.3), tone(rig.N, 93.75, c.level * 0.5, 1.1));
        const auto before = f;
        uint8_t dir = 0;
        rig.Run(f, dir);
        EXPECT_EQ(dir, 0);  // channel mode leaves the order byte as it found it
        if (!c.oversample) {
            EXPECT_EQ(f, before);
            continue;
        }
        // Oversampled, the first and last samples of the frame, where the window is below 1e-3,
        // may be lowered: the reciprocal window there (up to 4e5) magnifies the interpolation's
        // small error of the windowed frame far past the ceiling. Everywhere else: unchanged.
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < rig.N; ++j)
                if (rig.windows->window[j] >= 1e-3f) {
                    ASSERT_EQ(f[ch * kStride + j], before[ch * kStride + j]) << ch << " " << j;
                }
    }
}

// Peaks at twice the ceiling on both sides: the real levels end within the ceilings, the gain
// rises by at most the release step per sample in both directions.
TEST(HardLimitChannels, PeaksAtTwiceTheCeilingAreHeldWithABoundedRise) {
    LimitRig rig(10);
    const float ceilings[][2] = {{1.0f, 1.0f}, {0.8f, 1.25f}, {1.5f, 0.6f}};
    for (auto& c : ceilings) {
        SCOPED_TRACE(testing::Message() << c[0] << " / " << c[1]);
        HardLimit& h = *rig.h;
        h.positive_ceiling = c[0];
        h.negative_ceiling = c[1];
        const float top = 32768.0f / (1.0f / std::max(0.5f, c[0]));
        const float bottom = 32768.0f / (1.0f / std::max(0.5f, c[1]));
        // A quiet offset tone with one burst of peaks at twice each ceiling; no zero crossings,
        // so the gain of every sample can be read back.
        std::vector<float> s0 = tone(rig.N, 375.0, 4000.0, 0.0, 9000.0), s1(rig.N);
        for (int j = 0; j < rig.N; ++j) s1[j] = -s0[j];
        s0[300] = 2.0f * top;
        s0[301] = 1.7f * top;
        s1[700] = -2.0f * bottom;
        s1[520] = 1.9f * top;
        auto f = rig.Windowed(s0, s1);
        const auto before = f;
        uint8_t dir = 1;
        rig.Run(f, dir);
        EXPECT_EQ(dir, 1);
        for (int c2 = 0; c2 < 2; ++c2) {
            float prev = 1.0f;
            int lifted = 0;
            for (int j = 0; j < rig.N; ++j) {
                const float real = f[c2 * kStride + j] * rig.windows->reciprocal[j];
                ASSERT_LE(real, top * 1.001f) << c2 << " " << j;
                ASSERT_GE(real, -bottom * 1.001f) << c2 << " " << j;
                const float g = f[c2 * kStride + j] / before[c2 * kStride + j];
                ASSERT_LE(g, 1.0f + 1e-6f);
                if (j > 0) {
                    // The step of this sample or of the one before (the passes keep the smaller
                    // of two neighbouring values).
                    const float step = std::max(h.release_step[j], h.release_step[j - 1]) * 1.001f + 1e-6f;
                    EXPECT_LE(g - prev, step) << c2 << " " << j;
                    EXPECT_LE(prev - g, step) << c2 << " " << j;
                }
                if (g < 0.999f) ++lifted;
                prev = g;
            }
            EXPECT_GT(lifted, 3);  // the neighbours are pulled down too
        }
        const float g300 = f[300] / before[300];
        EXPECT_NEAR(g300, 0.5f, 1e-3f);
    }
}

// With oversampling the four-times peaks, not only the samples, stay at the ceiling (0.2 dB);
// without it the same frame's peaks between the samples rise above it.
TEST(HardLimitChannels, OversamplingHoldsThePeaksBetweenTheSamples) {
    LimitRig rig(10);
    const double limit = std::pow(10.0, 0.2 / 20.0);
    double worst[2] = {0.0, 0.0};
    for (uint8_t over : {uint8_t(0), uint8_t(1)}) {
        rig.h->oversample = over;
        rig.h->positive_ceiling = rig.h->negative_ceiling = 1.0f;
        // 12 kHz at twice full scale, sampled half-way between its crests and zero crossings.
        auto s = tone(rig.N, 12000.0, 65536.0, M_PI / 4.0);
        auto f = rig.Windowed(s, s);
        uint8_t dir = 0;
        rig.Run(f, dir);
        auto up = oversampled(f.data(), rig.order);
        double peak = 0.0;
        // The frame's middle half, where the window leaves the signal at its level.
        for (int j = rig.N / 4; j < 3 * rig.N / 4; ++j)
            for (int i = 0; i < 4; ++i) peak = std::max(peak, std::fabs(double(up[4 * j + i]) * rig.windows->reciprocal[j]));
        worst[over] = peak / 32768.0;
    }
    EXPECT_GT(worst[0], limit);
    EXPECT_LE(worst[1], limit);
}

}  // namespace

// ---- Peak hold ------------------------------------------------------------------------------

namespace {

// Steady tones at 5, 9 and 13 kHz 6 dB over the ceiling: the limiter holds each at the ceiling
// with a gain that stays flat across the crests (held over half a millisecond either side), so
// that nothing but the tone and its harmonics comes out of it: every other bin of the frame's
// spectrum at least 70 dB under the tone's. (A gain that rises between the crests by the release
// step, 17.64 / 48000 per sample, modulates the tone at the rate of its crests: at 5 kHz that
// gives aliases about 61 dB under it.) The frame's own analysis window is the spectral window:
// 60 Hz either side of the tone and its harmonics (its main lobe, 2.6 bins of 23.4 Hz) are left
// out, and its side lobes lie far under the bound at the distances where the products fall.
TEST(HardLimitChannels, SteadyTonesOverTheCeilingLeaveNoProductsUnderThem) {
    LimitRig rig(11);
    rig.h->oversample = 1;
    rig.h->positive_ceiling = rig.h->negative_ceiling = 1.0f;
    FftSpec* transform = fft_spec_create(rig.order);
    ASSERT_NE(transform, nullptr);
    for (double f : {5000.0, 9000.0, 13000.0}) {
        SCOPED_TRACE(f);
        const auto s = tone(rig.N, f, 2.0 * 32768.0, 0.3);
        auto frame = rig.Windowed(s, s);
        uint8_t dir = 0;
        rig.Run(frame, dir);
        // A Blackman-Harris window over the (analysis-windowed) frame keeps the tone's leakage
        // far under the bound beyond its main lobe.
        std::vector<float> bins(size_t(rig.N) + 2);
        for (int j = 0; j < rig.N; ++j) {
            const double x = 2.0 * M_PI * j / rig.N;
            bins[j] = float(frame[j] * (0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x)));
        }
        fft_forward(transform, bins.data(), bins.data(), nullptr);
        const double hz = 48000.0 / rig.N;
        double top = 0.0, worst = 0.0, worstHz = 0.0;
        std::vector<double> mag(size_t(rig.N / 2 + 1));
        for (int k = 0; k <= rig.N / 2; ++k) mag[k] = std::hypot(double(bins[2 * k]), double(bins[2 * k + 1]));
        for (double m : mag) top = std::max(top, m);
        for (int k = 1; k <= rig.N / 2; ++k) {
            bool kept = true;
            for (int h = 1; h * f < 24000.0 + 120.0; ++h) kept = kept && std::fabs(k * hz - h * f) > 120.0;
            if (kept && mag[k] > worst) worst = mag[k], worstHz = k * hz;
        }
        const double dbc = 20.0 * std::log10(worst / top + 1e-30);
        std::printf("%.0f Hz 6 dB over the ceiling: strongest other product %.1f dBc at %.0f Hz\n", f, dbc, worstHz);
        EXPECT_LE(dbc, -70.0);
    }
    fft_spec_free(transform);
}

}  // namespace

namespace {

// The multiplex mode's gains sample by sample, as the limiter made them before they went four at a
// time: the running maximum and minimum of a sample's sixteen values from 0, then the ceiling.
void composite_gains_one_by_one(const float* up, const float* W, int n, float o, float u, float ek, float* gain) {
    for (int j = 0; j < n; ++j) {
        const float* q = up + 16 * j;
        float top = 0.0f, bottom = 0.0f;
        for (int i = 0; i < 16; ++i) {
            top = std::max(top, q[i]);
            bottom = std::min(bottom, q[i]);
        }
        const float hi = top * o * W[j];
        const float lo = bottom * u * W[j];
        const float A = hi >= 4096.0f ? 8.0f * hi : 32768.0f;
        const float D = lo <= -4096.0f ? A + (-32768.0f - 8.0f * lo) : A;
        gain[j] = ek / D;
    }
}

// Four samples at a time give each sample's gain bit for bit: over frame lengths with and without
// a remainder, values well past either threshold, at them and under them, signed zeros, values
// that are not numbers and infinities among the sixteen, and window weights of 0 and of the
// frame's ends (large).
TEST(HardLimitMultiplex, GainsFourSamplesAtATimeAreTheSampleBySampleGainsBitForBit) {
    struct Case {
        const char* name;
        int n;
        float o, u;
        int special;  // 0 plain; 1 signed zeros and thresholds; 2 not-a-number and infinite values
    };
    const Case cases[] = {{"one sample", 1, 1.0f, 1.0f, 0},       {"three samples", 3, 0.9f, 1.1f, 1},
                          {"four samples", 4, 1.0f, 1.0f, 2},     {"five samples", 5, 1.3f, 0.7f, 1},
                          {"low-latency frame", 128, 1.0f, 1.0f, 0}, {"main frame", 4096, 1.0f, 1.25f, 1},
                          {"main frame, odd values", 4096, 0.8f, 1.0f, 2}, {"odd length", 1001, 1.0f, 1.0f, 2}};
    std::mt19937 rng(185);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<float> level(-9000.0f, 9000.0f), pick(0.0f, 1.0f);
        std::vector<float> up(16 * size_t(c.n)), W(size_t(c.n));
        for (float& v : up) {
            v = level(rng) * (pick(rng) < 0.5f ? 0.25f : 1.0f);
            const float p = pick(rng);
            if (c.special == 1 && p < 0.05f) v = p < 0.025f ? -0.0f : 0.0f;
            else if (c.special == 1 && p < 0.1f) v = p < 0.075f ? 4096.0f : -4096.0f;
            else if (c.special == 2 && p < 0.03f) v = p < 0.01f ? NAN : (p < 0.02f ? INFINITY : -INFINITY);
        }
        for (int j = 0; j < c.n; ++j) {
            const float p = pick(rng);
            W[size_t(j)] = p < 0.05f ? 0.0f : (p < 0.1f ? 1e6f : 0.5f + p);
        }
        // A sample of only zeros of either sign, and one at exactly the thresholds after weighting.
        if (c.n >= 2 && c.special == 1) {
            for (int i = 0; i < 16; ++i) up[size_t(i)] = i % 2 ? -0.0f : 0.0f;
            for (int i = 0; i < 16; ++i) up[16 + size_t(i)] = i == 3 ? 4096.0f : (i == 7 ? -4096.0f : 1.0f);
            W[1] = 1.0f;
        }
        const float ek = 0.9996f * 32768.0f;
        std::vector<float> want(size_t(c.n)), got(size_t(c.n), -1.0f);
        composite_gains_one_by_one(up.data(), W.data(), c.n, c.o, c.u, ek, want.data());
        hard_limit_composite_gains(up.data(), W.data(), c.n, c.o, c.u, ek, got.data());
        const int d = testbits::FirstDifference(want.data(), got.data(), c.n);
        EXPECT_EQ(d, -1) << "sample " << d << ": " << (d >= 0 ? want[size_t(d)] : 0.0f) << " against "
                         << (d >= 0 ? got[size_t(d)] : 0.0f);
    }
}

}  // namespace
