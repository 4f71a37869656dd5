// The output filter's low-pass ramp and high-pass shapes, through Process and ApplyToSpectrum,
// its configuration guard and its streaming step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/scratch_record.h"
#include "dsp/filters/output_filter.h"
#include "platform/aligned.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kN = 4096;
constexpr float kRate = 48000.0f;

struct Case {
    const char* name;
    float end, start;
    bool hard, highpass, precise;
    float mean_scale;  // expected factor on the means: the response at DC of a ramp reaching it and of the high-pass
    std::vector<double> gains;  // expected gain of bins 0 .. gains.size() - 1; 0 from `zero_from` up
    int zero_from;
};

std::vector<double> ramp(int unchanged, int kS, int kE, double step, double g0 = 1.0) {
    std::vector<double> g(size_t(kE), 1.0);
    double x = g0;
    for (int k = kS; k < kE; ++k) {
        g[size_t(k)] = x;
        x -= step;
    }
    (void)unchanged;
    return g;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    // Hard cut at 10 kHz: trunc(853.33) = 853.
    c.push_back({"hard cut", 10000.0f, -1.0f, true, false, false, 1.0f, std::vector<double>(853, 1.0), 853});
    // Derived start: W = 20 bins of 44,100 / 48,000: s = 834.96, ramp over bins 834 .. 852.
    c.push_back({"derived start", 10000.0f, -1.0f, false, false, false, 1.0f, ramp(0, 834, 853, 1.0 / 19.00001), 853});
    // Start at 0 Hz: the ramp starts at DC with gain 1 (end 1 kHz: bin 85).
    c.push_back({"start 0", 1000.0f, 0.0f, false, false, false, 1.0f, ramp(0, 0, 85, 1.0 / 85.00001), 85});
    // End 100 Hz, derived start: s = 8.53 - 18.375 -> kS = -9, kE = 8; DC starts at 1 - 9 step.
    {
        const double step = 1.0 / 17.00001;
        c.push_back({"negative start", 100.0f, -1.0f, false, false, false, float(1.0 - 9 * step),
                     ramp(0, 0, 8, step, 1.0 - 9 * step), 8});
    }
    // Classic high-pass at 30 Hz: bin 2 x 0.44, bin 1 x 0.022, bin 0 x 0.0011.
    {
        std::vector<double> g(1700, 1.0);
        g[2] = 0.44, g[1] = 0.44 * 0.05, g[0] = 0.44 * 0.0025;
        c.push_back({"classic high-pass", 20000.0f, -1.0f, true, true, false, float(g[0]), g, 1706});
    }
    // Precise high-pass at 30 Hz: k = 2, g = min(1, 1.1 + 0.06 x (0.05 - 1)) = 1.
    {
        std::vector<double> g(1700, 1.0);
        g[2] = 1.0, g[1] = 0.05, g[0] = 0.0025;
        c.push_back({"precise high-pass", 20000.0f, -1.0f, true, true, true, float(g[0]), g, 1706});
    }
    return c;
}

class OutputFilterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        work.assign(1 << 17, 0.0f);
        scratch.fft_work = work.data();
    }
    void TearDown() override { release_fft_specs(); }
    std::vector<float> work;
    ScratchRecord scratch;
};

TEST_F(OutputFilterFixture, ResponseOnWhiteNoise) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        OutputFilter f(0, false);
        f.sample_rate = kRate;
        f.Configure(12, 0, 8);
        f.settings->lowpass_end = c.end;
        f.settings->lowpass_start = c.start;
        f.settings->lowpass_hard = c.hard;
        f.settings->highpass_on = c.highpass;
        f.settings->highpass_precise = c.precise;
        std::vector<float> channels(2 * 4224 + 8, 0.0f);
        for (int i = 0; i < kN; ++i) channels[size_t(i)] = d(rng);
        std::vector<float> in(kN + 2);
        fft_forward(fft_specs[11], channels.data(), in.data(), work.data());
        double rms = 0;
        for (float v : in) rms += double(v) * v;
        rms = std::sqrt(rms / in.size());
        f.mean_left = f.mean_right = 1.0f;
        uint8_t toggle = 0;
        f.Process(&scratch, channels.data(), 1, &toggle);
        EXPECT_EQ(toggle, 1);
        EXPECT_NEAR(f.mean_left, c.mean_scale, 1e-6);
        std::vector<float> out(kN + 2);
        fft_forward(fft_specs[11], channels.data(), out.data(), work.data());
        for (int k = 0; k <= kN / 2; ++k) {
            const double g = k < int(c.gains.size()) ? c.gains[size_t(k)] : (k >= c.zero_from ? 0.0 : 1.0);
            for (int p = 0; p < 2; ++p)
                ASSERT_NEAR(out[size_t(2 * k + p)], g * in[size_t(2 * k + p)], 1e-5 * rms) << "bin " << k;
        }
        // The same response on a stereo spectrum: zeroed bins are exactly 0, Nyquist untouched.
        if (c.precise) continue;
        std::vector<float> stereo(2 * kN + 4);
        for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = d(rng);
        const std::vector<float> before = stereo;
        f.ApplyToSpectrum(stereo.data());
        for (int k = 0; k < kN / 2; ++k) {
            const double g = k < int(c.gains.size()) ? c.gains[size_t(k)] : (k >= c.zero_from ? 0.0 : 1.0);
            for (int p = 0; p < 4; ++p) {
                const size_t i = size_t(4 * k + p);
                if (g == 0.0)
                    ASSERT_EQ(stereo[i], 0.0f) << "bin " << k;
                else
                    ASSERT_NEAR(stereo[i], g * before[i], 1e-6) << "bin " << k;
            }
        }
        for (int p = 0; p < 4; ++p) EXPECT_EQ(stereo[size_t(2 * kN + p)], before[size_t(2 * kN + p)]);
    }
}

// Frequencies that are negative or not finite keep every bin index inside the spectrum.
TEST_F(OutputFilterFixture, BadFrequenciesStayInsideTheSpectrum) {
    const float bad[] = {-1e30f, -5.0f, NAN, INFINITY, -INFINITY, 1e30f};
    for (float x : bad) {
        OutputFilter f(0, false);
        f.sample_rate = kRate;
        f.Configure(6, 0, 8);
        std::vector<float> stereo(2 * 64 + 4 + 64, 3.0f);  // guard floats after the spectrum
        f.settings->highpass_on = 1;
        f.settings->highpass_freq = x;
        f.settings->lowpass_end = x;
        f.settings->lowpass_start = x;
        f.ApplyToSpectrum(stereo.data());
        for (size_t i = 2 * 64 + 4; i < stereo.size(); ++i) ASSERT_EQ(stereo[i], 3.0f) << x;
        for (float v : stereo) ASSERT_TRUE(std::isfinite(v)) << x;
    }
}

TEST_F(OutputFilterFixture, ConfigureRefusesOrdersAboveTheBuffers) {
    OutputFilter f(10, false);
    EXPECT_EQ(f.BuiltOrder(), 10);
    EXPECT_EQ(f.fft_order, 10) << "built for order 10: configured there, not left on the block default";
    f.Configure(10, 0, 8);
    EXPECT_EQ(f.fft_size, 1024);
    EXPECT_EQ(f.overlap, 512);
    EXPECT_EQ(f.frame_length, 1024);
    EXPECT_EQ(f.latency, 2048);
    f.Configure(11, 0, 8);
    EXPECT_EQ(f.fft_order, 10) << "the old order stays";
    f.Configure(9, 0, 8);
    EXPECT_EQ(f.fft_order, 9);
}

// A streaming filter passes an in-band sine (delayed) and stops an out-of-band one; the first
// 2 x frame_length outputs are 0.
TEST_F(OutputFilterFixture, StreamingBandPass) {
    std::vector<float> arena(kScratchArenaFloats, 0.0f);
    scratch.arena = arena.data();
    struct Tone {
        double hz;
        double gain;
    };
    // The last case: a DC offset, which the band-pass's high-pass stops like any low tone.
    for (const Tone& t : {Tone{67000.0, 1.0}, Tone{19000.0, 0.0}, Tone{0.0, 0.0}}) {
        OutputFilter f(14, false);
        f.AttachScratch(&scratch);
        f.sample_rate = 192000.0f;
        f.Configure(14, 0, 8);
        f.settings->lowpass_hard = 1;
        f.settings->lowpass_end = 67000.0f + 5000.0f + 250.0f;
        f.settings->highpass_on = 1;
        f.settings->highpass_freq = 67000.0f - 5000.0f - 250.0f;
        const int total = 12 * f.frame_length;
        double peak = 0.0;
        for (int i = 0; i < total; ++i) {
            float x = t.hz > 0 ? float(std::sin(2 * M_PI * t.hz * (i / 2) / 192000.0)) : 0.5f;
            const float y = f.StreamSample(&x);
            if (i < 2 * f.frame_length) {
                ASSERT_EQ(y, 0.0f) << i;
            }
            if (i > total / 2) peak = std::max(peak, double(std::fabs(y)));
        }
        if (t.gain > 0) {
            EXPECT_NEAR(20 * std::log10(peak), 0.0, 0.1) << t.hz;
        } else {
            EXPECT_LT(20 * std::log10(peak + 1e-30), -60.0) << t.hz;
        }
    }
}

}  // namespace

namespace {

// The interleaved form filters both channels of F stereo frames with one transform of the 2F
// samples; it must equal filtering each channel alone with the same per-bin gains (those of
// ApplyToSpectrum, plus a cleared Nyquist bin).
TEST_F(OutputFilterFixture, InterleavedEqualsPerChannelFiltering) {
    constexpr int F = 256;
    constexpr float rate = 44100.0f;
    struct Shape {
        const char* name;
        float end, start;
        bool hard, highpass;
        std::vector<std::pair<int, double>> gains;  // bins whose gain is checked
    };
    // e = 10,000 x 256 / 44,100 = 58.05: derived start 56.05, a ramp of two bins (1, 0.5).
    const std::vector<Shape> shapes = {
        {"derived ramp", 10000.0f, -1.0f, false, false, {{55, 1.0}, {56, 1.0}, {57, 0.5}, {58, 0.0}}},
        {"brick wall", 10000.0f, -1.0f, true, false, {{57, 1.0}, {58, 0.0}}},
        {"end above Nyquist", 30000.0f, -1.0f, false, false, {{1, 1.0}, {127, 1.0}, {128, 0.0}}},
        {"ramp and high-pass", 8000.0f, 5000.0f, false, true, {{10, 1.0}, {100, 0.0}}},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        OutputFilter f(0, false);
        f.sample_rate = rate;
        f.Configure(8, 0, 8);
        f.AttachScratch(&scratch);
        f.settings->lowpass_end = s.end;
        f.settings->lowpass_start = s.start;
        f.settings->lowpass_hard = s.hard;
        f.settings->highpass_on = s.highpass;
        f.settings->highpass_freq = 500.0f;
        std::vector<float> unit(2 * F + 4, 1.0f);
        f.ApplyToSpectrum(unit.data());
        std::vector<double> gain(F / 2 + 1);
        for (int k = 0; k <= F / 2; ++k) gain[size_t(k)] = k == F / 2 ? 0.0 : unit[size_t(4 * k)];
        for (const auto& [k, g] : s.gains) EXPECT_NEAR(gain[size_t(k)], g, 1e-5) << "bin " << k;

        std::vector<float> in(2 * F + 2);
        for (int i = 0; i < 2 * F; ++i) in[size_t(i)] = d(rng);
        const std::vector<float> kept = in;
        std::vector<float> out(2 * F + 2, 7.0f);
        f.ApplyInterleaved(in.data(), out.data());
        EXPECT_EQ(in, kept);
        std::vector<float> inPlace = in;
        f.ApplyInterleavedInPlace(inPlace.data());
        for (int i = 0; i < 2 * F; ++i) ASSERT_EQ(inPlace[size_t(i)], out[size_t(i)]) << i;

        for (int c = 0; c < 2; ++c) {
            std::vector<float> x(F + 2), X(F + 2);
            for (int i = 0; i < F; ++i) x[size_t(i)] = in[size_t(2 * i + c)];
            fft_forward(fft_specs[7], x.data(), X.data(), nullptr);
            for (int k = 0; k <= F / 2; ++k) {
                X[size_t(2 * k)] = float(X[size_t(2 * k)] * gain[size_t(k)]);
                X[size_t(2 * k + 1)] = float(X[size_t(2 * k + 1)] * gain[size_t(k)]);
            }
            fft_inverse(fft_specs[7], X.data(), x.data(), nullptr);
            for (int i = 0; i < F; ++i) ASSERT_NEAR(out[size_t(2 * i + c)], x[size_t(i)], 1e-4) << c << " " << i;
        }
    }
}

}  // namespace

namespace {

// Per-channel spectrum (F/2 + 1 bins) of interleaved stereo frames.
std::vector<float> channel_spectrum(const std::vector<float>& pairs, int F, int order, int c) {
    std::vector<float> x(size_t(F) + 2), X(size_t(F) + 2);
    for (int i = 0; i < F; ++i) x[size_t(i)] = pairs[size_t(2 * i + c)];
    fft_forward(fft_specs[order - 1], x.data(), X.data(), nullptr);
    return X;
}

// Crossover paths: the low band of type 2 and the high band of type 3 add up to the input in
// every bin but the Nyquist bin, which both clear; with the high-pass on, type 3 splits in the
// stereo form and its two outputs add up to the input exactly.
TEST_F(OutputFilterFixture, CrossoverBandsAddUpToTheInput) {
    constexpr int order = 8, F = 1 << order;
    struct Shape {
        const char* name;
        float end, start;
        bool hard;
    };
    const Shape shapes[] = {{"derived ramp", 5000.0f, -1.0f, false},
                            {"ramp from 1 kHz", 5000.0f, 1000.0f, false},
                            {"brick wall", 5000.0f, -1.0f, true},
                            {"ramp from DC", 3000.0f, 0.0f, false},
                            {"end above Nyquist", 40000.0f, -1.0f, false}};
    std::vector<float> arena(kScratchArenaFloats, 0.0f);
    scratch.arena = arena.data();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        OutputFilter f(0, false);
        f.sample_rate = kRate;
        f.Configure(order, 0, 8);
        f.settings->lowpass_end = s.end;
        f.settings->lowpass_start = s.start;
        f.settings->lowpass_hard = s.hard;
        f.settings->highpass_on = 0;
        std::vector<float> in(2 * F + 2);
        for (int i = 0; i < 2 * F; ++i) in[size_t(i)] = d(rng);
        std::vector<float> low(2 * F + 2), high(2 * F + 2), lowBand(2 * F + 2), spectrum(2 * F + 4);
        f.CrossoverPath(&scratch, lowBand.data(), spectrum.data(), in.data(), low.data(), F, 2);
        EXPECT_EQ(f.low_band_output, lowBand.data());
        f.CrossoverPath(&scratch, lowBand.data(), spectrum.data(), in.data(), high.data(), F, 3);
        double lowEnergy = 0, highEnergy = 0;
        for (int c = 0; c < 2; ++c) {
            const auto X = channel_spectrum(in, F, order, c);
            const auto L = channel_spectrum(low, F, order, c);
            const auto H = channel_spectrum(high, F, order, c);
            for (int k = 0; k <= F / 2; ++k)
                for (int p = 0; p < 2; ++p) {
                    const size_t i = size_t(2 * k + p);
                    lowEnergy += double(L[i]) * L[i];
                    highEnergy += double(H[i]) * H[i];
                    if (k == F / 2) {
                        ASSERT_NEAR(L[i], 0.0f, 1e-4) << k;
                        ASSERT_NEAR(H[i], 0.0f, 1e-4) << k;
                    } else {
                        ASSERT_NEAR(L[i] + H[i], X[i], 1e-4) << c << " bin " << k;
                    }
                }
        }
        EXPECT_GT(lowEnergy, 1.0) << "the low band is empty";
        if (s.end < kRate / 2) {
            EXPECT_GT(highEnergy, 1.0) << "the high band is empty";
        }
    }

    // High-pass on: the stereo form.
    OutputFilter f(0, false);
    f.sample_rate = kRate;
    f.Configure(order, 0, 8);
    f.settings->lowpass_end = 6000.0f;
    f.settings->highpass_on = 1;
    f.settings->highpass_freq = 1000.0f;
    std::vector<float> in(2 * F);
    for (float& v : in) v = d(rng);
    std::vector<float> lowBand(2 * F, 9.0f), band(2 * F, 9.0f), spectrum(2 * F + 4);
    f.CrossoverPath(&scratch, lowBand.data(), spectrum.data(), in.data(), band.data(), F, 3);
    std::vector<float> reference(2 * F + 4);
    f.ForwardFftStereo(reference.data(), order, in.data());
    f.ApplyToSpectrum(reference.data());
    std::vector<float> expected(2 * F);
    f.InverseFftStereo(reference.data(), order, expected.data());
    for (int i = 0; i < 2 * F; ++i) {
        ASSERT_NEAR(lowBand[size_t(i)], expected[size_t(i)], 1e-5) << i;
        ASSERT_EQ(band[size_t(i)], in[size_t(i)] - lowBand[size_t(i)]) << i;
    }
    // Another type: the low band only.
    std::fill(band.begin(), band.end(), 9.0f);
    std::fill(lowBand.begin(), lowBand.end(), 0.0f);
    f.CrossoverPath(&scratch, lowBand.data(), spectrum.data(), in.data(), band.data(), F, 1);
    for (int i = 0; i < 2 * F; ++i) {
        ASSERT_NEAR(lowBand[size_t(i)], expected[size_t(i)], 1e-5) << i;
        ASSERT_EQ(band[size_t(i)], 9.0f) << i;
    }
}

}  // namespace

namespace {

// The short constructor: a default record of the filter's own, separate per filter; order 0 or
// below builds no streaming buffer and the filter is still configured (order 11).
TEST(OutputFilterOwnRecord, DefaultsSeparateRecordsAndNoBuffersWithoutOrder) {
    for (const int order : {0, -3, 10}) {
        SCOPED_TRACE(order);
        OutputFilter a(order, false), b(order, order == 10);
        ASSERT_NE(a.settings, nullptr);
        ASSERT_NE(a.settings, b.settings);
        const OutputFilterSettings& s = *a.settings;
        EXPECT_EQ(s.highpass_gate, 0);
        EXPECT_EQ(s.lowpass_gate, 0);
        EXPECT_EQ(s.lowpass_end, 20000.0f);
        EXPECT_EQ(s.fm_lowpass, 16400.0f);
        EXPECT_EQ(s.fm_lowpass_on, 1);
        EXPECT_EQ(s.am_lowpass, 4500.0f);
        EXPECT_EQ(s.am_lowpass_on, 1);
        EXPECT_EQ(s.lowpass_start, -1.0f);
        EXPECT_EQ(s.lowpass_hard, 0);
        EXPECT_EQ(s.highpass_freq, 30.0f);
        EXPECT_EQ(s.highpass_on, 0);
        EXPECT_EQ(s.highpass_sharp, 0);
        EXPECT_EQ(s.highpass_lower, 1);
        EXPECT_EQ(s.highpass_precise, 1);
        a.settings->lowpass_end = 5000.0f;
        EXPECT_EQ(b.settings->lowpass_end, 20000.0f);
        if (order <= 0) {
            EXPECT_EQ(a.fft_order, 11) << "configured";
        }
        EXPECT_EQ(a.save_buffer, nullptr);
        EXPECT_EQ(b.save_buffer != nullptr, order == 10);
        if (order <= 0) {
            EXPECT_EQ(a.BuiltOrder(), 0);
            EXPECT_EQ(a.spectrum, nullptr);
            EXPECT_EQ(a.previous_overlap, nullptr);
            EXPECT_EQ(a.previous_tail, nullptr);
        } else {
            EXPECT_EQ(a.BuiltOrder(), 10);
            EXPECT_NE(a.spectrum, nullptr);
        }
    }
}

}  // namespace

namespace {

// Records the size of every aligned allocation and fails the one numbered fail_at.
struct AllocationLog {
    std::vector<size_t> sizes;
    int fail_at = -1;
};

bool log_allocation(size_t size, void* context) {
    auto* log = static_cast<AllocationLog*>(context);
    log->sizes.push_back(size);
    return int(log->sizes.size()) - 1 == log->fail_at;
}

std::vector<size_t> table_bytes(size_t S, bool save) {
    std::vector<size_t> b = {(S + 2) * 16, S / 2 * 8 + 32, S * 8 + 32, S * 8 + 32, S * 8 + 32,
                             (S + 2) * 16, S / 2 * 4 + 32, S * 8 + 32, S / 2 * 8 + 32};
    if (save) b.push_back(65568);
    return b;
}

// The short constructor's work buffers: one allocation each, in the order and sizes of the
// filter's layout, 64-byte aligned and zeroed; the filter is configured at order 11 or, when its
// buffers are smaller, at their order.
TEST(OutputFilterOwnRecord, WorkBuffersOneByOneInTheirOrderAndSizes) {
    struct Case {
        int order;
        bool save;
        std::vector<size_t> bytes;
        int configured;
    };
    const Case cases[] = {
        {10, true, table_bytes(1024, true), 10},
        {14, false, table_bytes(16384, false), 11},
        {0, true, {65568}, 11},
        {-3, false, {}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        AllocationLog log;
        // On the stack: the only aligned allocations are the filter's buffers.
        set_aligned_alloc_probe(&log_allocation, &log);
        OutputFilter filter(c.order, c.save);
        set_aligned_alloc_probe(nullptr, nullptr);
        OutputFilter* f = &filter;
        EXPECT_EQ(log.sizes, c.bytes);
        EXPECT_EQ(f->fft_order, c.configured);
        if (c.order <= 0) continue;
        const size_t S = size_t(1) << c.order;
        const float* buffers[] = {f->spectrum,     f->previous_overlap, f->previous_tail,    f->frame_in,   f->out_ring,
                                  f->second_spectrum, f->crossfade_window, f->crossfade_tail, f->second_half};
        for (size_t i = 0; i < std::size(buffers); ++i) {
            ASSERT_NE(buffers[i], nullptr) << i;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffers[i]) % 64, 0u) << i;
            const size_t floats = c.bytes[i] / sizeof(float);
            EXPECT_EQ(buffers[i][0], 0.0f) << i;
            EXPECT_EQ(buffers[i][floats - 1], 0.0f) << i;
        }
        EXPECT_EQ(f->stream_capacity, int(2 * S + 8));
        EXPECT_EQ(f->BuiltOrder(), c.order);
        EXPECT_EQ(f->save_buffer != nullptr, c.save);
    }
}

// A work buffer the constructor did not get is reported with its size and stays null; the filter
// still builds, and streaming passes the signal through unfiltered (a tone the filter would stop
// comes out whole, at one constant delay) instead of reading the missing buffer.
TEST_F(OutputFilterFixture, AMissingWorkBufferIsReportedAndFramesPassThrough) {
    std::vector<float> arena(kScratchArenaFloats, 0.0f);
    scratch.arena = arena.data();
    const std::vector<size_t> bytes = table_bytes(4096, false);
    for (int k = 0; k < int(bytes.size()); ++k) {
        SCOPED_TRACE(k);
        AllocationLog log;
        log.fail_at = k;
        testing::internal::CaptureStderr();
        set_aligned_alloc_probe(&log_allocation, &log);
        OutputFilter filter(12, false);
        set_aligned_alloc_probe(nullptr, nullptr);
        OutputFilter* f = &filter;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Memory allocation of size " + std::to_string(bytes[size_t(k)]) + " failed.\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(log.sizes, bytes) << "the allocations after the failed one still happen";
        EXPECT_EQ(f->BuiltOrder(), 0);
        f->AttachScratch(&scratch);
        f->sample_rate = 48000.0f;
        // A 10 kHz tone with a 1 kHz low-pass: a working filter would stop it.
        f->settings->lowpass_hard = 1;
        f->settings->lowpass_end = 1000.0f;
        const int total = 10 * std::max(f->frame_length, 1024);
        std::vector<float> x(static_cast<size_t>(total)), y(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) {
            x[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 10000.0 * (i / 2) / 48000.0));
            float v = x[size_t(i)];
            y[size_t(i)] = f->StreamSample(&v);
        }
        // One delay (in whole pairs) carries the second half of the input to the output exactly.
        int delay = -1;
        for (int d = 0; d <= total / 2 && delay < 0; d += 2) {
            bool same = true;
            for (int i = total / 2; i < total && same; ++i) same = y[size_t(i)] == x[size_t(i - d)];
            if (same) delay = d;
        }
        EXPECT_GE(delay, 0) << "the tone does not pass through unchanged";
    }
}

}  // namespace
