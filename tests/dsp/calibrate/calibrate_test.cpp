// FM output calibration: the correction (identity, point gains, the sideband test), the tone
// generator (fixed sines, the sweep's range and its continuity across overlapping frames) and
// the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/calibrate/calibrate.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/work_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/frame_context.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CalRig {
    WorkContext work;
    std::unique_ptr<FmCalibrationSettings> settings{new FmCalibrationSettings()};
    std::unique_ptr<Calibrate> block;
    CalRig() {
        init_fft_specs();
        work.pairs[0].buffer = reinterpret_cast<float*>(alloc_fft_work_buffer());
        block.reset(new Calibrate(&work, nullptr));
        block->settings = settings.get();
    }
    ~CalRig() {
        block.reset();
        free_fft_work_buffer(work.pairs[0].buffer);
        release_fft_specs();
    }
    std::vector<float> Correct(const std::vector<float>& in, int order, float rate) {
        std::vector<float> out(in.size() + 2);
        block->ApplyCorrection(order, in.data(), out.data(), rate);
        out.resize(in.size());
        return out;
    }
};

std::vector<float> sine(int n, double hz, double rate, double amplitude) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = float(amplitude * std::sin(2.0 * kPi * hz * i / rate));
    return v;
}

double rms(const std::vector<float>& v, size_t from, size_t to) {
    double s = 0.0;
    for (size_t i = from; i < to; ++i) s += double(v[i]) * v[i];
    return std::sqrt(s / double(to - from));
}

TEST(CalibrateCorrection, UnitGainsAndZeroPhasesRemoveOnlyTheNyquistBin) {
    CalRig r;
    for (const int order : {10, 13}) {
        const int n = 1 << order;
        std::mt19937 gen(order);
        std::uniform_real_distribution<float> d(-10000.0f, 10000.0f);
        std::vector<float> in(static_cast<size_t>(n));
        for (float& v : in) v = d(gen);
        double nyquist = 0.0;  // the Nyquist bin's share: (1/N) X[N/2] (-1)^i
        for (int i = 0; i < n; ++i) nyquist += (i % 2 ? -1.0 : 1.0) * in[size_t(i)];
        nyquist /= n;
        const std::vector<float> out = r.Correct(in, order, 192000.0f);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(out[size_t(i)], in[size_t(i)] - (i % 2 ? -nyquist : nyquist), 0.02) << "order " << order << " sample " << i;
    }
}

TEST(CalibrateCorrection, APointGainOfTwoDoublesItsSine) {
    CalRig r;
    r.settings->gain[9] = 2.0f;  // point 9: 5,120 Hz
    const int order = 13, n = 1 << order;
    // 5,115.2 Hz, on bin 873: the first bin of the band that starts at point 9.
    const double hz = 873.0 * 48000.0 / n;
    const std::vector<float> in = sine(n, hz, 48000.0, 1000.0);
    const std::vector<float> out = r.Correct(in, order, 48000.0f);
    EXPECT_NEAR(rms(out, 0, size_t(n)) / rms(in, 0, size_t(n)), 2.0, 2e-3);
    // A tone far from the point keeps its level.
    const std::vector<float> low = sine(n, 100.0 * 48000.0 / n, 48000.0, 1000.0);
    EXPECT_NEAR(rms(r.Correct(low, order, 48000.0f), 0, size_t(n)) / rms(low, 0, size_t(n)), 1.0, 2e-3);
}

TEST(CalibrateCorrection, PhaseOfAPointTurnsItsSine) {
    CalRig r;
    r.settings->phase[9] = 0.25f;  // a quarter of pi at 5,120 Hz
    const int order = 13, n = 1 << order;
    const double hz = 873.0 * 48000.0 / n;
    const std::vector<float> out = r.Correct(sine(n, hz, 48000.0, 1000.0), order, 48000.0f);
    // A e^(-j theta) times the bin: sin(w i) becomes sin(w i - pi/4).
    for (int i = 0; i < n; i += 97)
        ASSERT_NEAR(out[size_t(i)], 1000.0 * std::sin(2.0 * kPi * hz * i / 48000.0 - kPi / 4.0), 0.5) << i;
}

// Test mode 4 (lower sideband only): 23 to 33 kHz doubled, 43 to 53 kHz silenced, linear between.
TEST(CalibrateCorrection, TestModeFourKeepsTheLowerSidebandOnly) {
    CalRig r;
    const int order = 13, n = 1 << order;
    const float rate = 192000.0f;
    const double bin = rate / n;  // 23.4375 Hz
    struct Case {
        int mode, index;
    };
    for (const Case c : {Case{4, 0}, Case{-1, -2}}) {
        r.settings->testMode = c.mode;
        r.settings->testIndex = c.index;
        struct Tone {
            double hz, gain;
        };
        // Frequencies on bins; the expected gains interpolate linearly between the points.
        // 36 kHz lies 128 bins into the 213 bins from 33 kHz (bin 1,408) to 38 kHz (bin 1,621).
        for (const Tone t : {Tone{800 * bin, 1.0}, Tone{1024 * bin, 2.0}, Tone{1280 * bin, 2.0}, Tone{1408 * bin, 2.0},
                             Tone{1536 * bin, 2.0 - 128.0 / 213.0}, Tone{1920 * bin, 0.0}, Tone{2176 * bin, 0.0},
                             Tone{2432 * bin, 1.0}}) {
            SCOPED_TRACE(t.hz);
            const std::vector<float> in = sine(n, t.hz, rate, 1000.0);
            const double ratio = rms(r.Correct(in, order, rate), 0, size_t(n)) / rms(in, 0, size_t(n));
            EXPECT_NEAR(ratio, t.gain, 2e-3);
        }
    }
    // The same settings with the test off: flat.
    r.settings->testMode = 0;
    const std::vector<float> in = sine(n, 1920 * bin, rate, 1000.0);
    EXPECT_NEAR(rms(r.Correct(in, order, rate), 0, size_t(n)) / rms(in, 0, size_t(n)), 1.0, 2e-3);
}

struct ToneRig {
    CalRig cal;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};  // the window build borrows its buffers
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    std::vector<float> block = std::vector<float>(2 * Calibrate::kChannelStride, 0.0f);
    ToneRig(int F, int O, float rate) {
        context.chainWindows = windows;
        context.scratchPool = pool.get();
        testsupport::set_frame_geometry(context, F, O, rate);
        cal.settings->toneOn = 1;
    }
    ~ToneRig() { free_chain_windows(windows); }
    // The generator's levels of one frame (the lifted inverse window divided out, x = 0.5).
    std::vector<double> Frame() {
        const int F = context.frameSize;
        cal.block->Process(&context, block.data(), 2, F, context.overlap, 0.5f);
        std::vector<double> l(static_cast<size_t>(F));
        for (int i = 0; i < F; ++i) {
            EXPECT_EQ(block[size_t(i)], block[Calibrate::kChannelStride + size_t(i)]);
            l[size_t(i)] = block[size_t(i)] / (0.5 * windows->inverse_pairs[2 * i]);
        }
        return l;
    }
};

TEST(CalibrateTone, FixedSineIsContinuousAcrossOverlappingFrames) {
    ToneRig r(1024, 512, 48000.0f);
    r.cal.settings->toneWaveform = 3;  // 400 Hz
    const int hop = 512;
    for (int k = 0; k < 6; ++k) {
        const std::vector<double> l = r.Frame();
        for (int i = 0; i < 1024; i += 13) {
            const double n = double(k) * hop + i + 1;  // the phase advances before each sample
            // The float phase takes one rounding a sample, at most half an ulp of the phase
            // (2^-25 above 0.5, 0.67 x 2^-25 on average over a cycle): over 3,584 samples 7e-5 of
            // a cycle, 15 units at 32,767.
            ASSERT_NEAR(l[size_t(i)], 32767.0 * std::sin(2.0 * kPi * std::fmod(400.0 * n / 48000.0, 1.0)), 16.0)
                << "frame " << k << " sample " << i;
        }
    }
    // In AM operation the tone is scaled by am_level x 0.5.
    r.cal.block->am_mode.store(1);
    r.cal.block->am_level.store(0.8f);
    const float before = r.cal.block->tone_phase;
    r.cal.block->Process(&r.context, r.block.data(), 1, 1024, 512, 0.5f);
    const float phi = before + 400.0f / 48000.0f;
    EXPECT_NEAR(r.block[0], r.windows->inverse_pairs[0] * 0.8f * 0.5f * 0.5f * 32767.0f * std::sin(2.0f * float(kPi) * phi), 0.05);
}

TEST(CalibrateTone, SweepStaysWithinItsRangeWithAContinuousPhase) {
    const float rate = 192000.0f;
    ToneRig r(4096, 2048, rate);
    r.cal.settings->toneWaveform = 11;
    float lo = 1e9f, hi = 0.0f;
    bool rose = false, fell = false;
    std::vector<double> previous;
    float last = r.cal.block->sweep_frequency;
    // About 21 s of signal: more than one sweep up and down.
    const int frames = 2000;
    for (int k = 0; k < frames; ++k) {
        const std::vector<double> l = r.Frame();
        if (!previous.empty()) {  // the overlap repeats the previous frame's end exactly
            for (int i = 0; i < 2048; ++i) ASSERT_NEAR(l[size_t(i)], previous[2048 + size_t(i)], 0.05) << k;
        }
        previous = l;
        const float f = r.cal.block->sweep_frequency;
        lo = std::min(lo, f);
        hi = std::max(hi, f);
        rose = rose || f > last;
        fell = fell || (rose && f < last);
        last = f;
    }
    EXPECT_TRUE(rose);
    EXPECT_TRUE(fell);
    EXPECT_GT(lo, 29.0f);
    EXPECT_LT(hi, 60100.0f);
    EXPECT_LT(lo, 400.0f);  // it came back down past its start
    EXPECT_GT(hi, 59000.0f);
}

TEST(CalibrateTone, OffSwitchChangesNothingAndResetRestartsTheSweep) {
    ToneRig r(1024, 512, 48000.0f);
    r.cal.settings->toneOn = 0;
    std::fill(r.block.begin(), r.block.end(), 7.0f);
    r.cal.block->Process(&r.context, r.block.data(), 2, 1024, 512, 0.5f);
    for (float v : r.block) ASSERT_EQ(v, 7.0f);
    r.cal.settings->toneOn = 1;
    r.cal.settings->toneWaveform = 11;
    r.Frame();
    EXPECT_NE(r.cal.block->sweep_frequency, 400.0f);
    r.cal.block->test_angle = 1.0;
    r.cal.block->pilot_rds_share.store(0.1f);
    const float phase = r.cal.block->tone_phase;
    r.cal.block->Reset();
    EXPECT_EQ(r.cal.block->sweep_frequency, 400.0f);
    EXPECT_EQ(r.cal.block->sweep_factor, 1.0f);
    EXPECT_EQ(r.cal.block->test_angle, 0.0);
    EXPECT_EQ(r.cal.block->pilot_rds_share.load(), 0.0f);
    EXPECT_EQ(r.cal.block->tone_phase, phase);  // the tone phase runs on
}

TEST(CalibrateTone, SquareTonesByPhaseStep) {
    ToneRig r(1024, 512, 48000.0f);
    // A phase step of 0.025 or more: a sine.
    r.cal.settings->toneWaveform = 1;
    r.cal.settings->toneFrequency = 1200.0f;  // step 0.025
    std::vector<double> l = r.Frame();
    double peak = 0.0;
    for (double v : l) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 32767.0, 1.0);
    EXPECT_GT(std::count_if(l.begin(), l.end(), [](double v) { return std::fabs(v) < 30000.0; }), 300);
    // Below a step of 0.002: the edged square, +32,767 and -32,768 on its flats.
    r.cal.settings->toneFrequency = 40.0f;
    l = r.Frame();
    int high = 0, low = 0;
    for (double v : l) {
        high += std::fabs(v - 32767.0) < 0.5;
        low += std::fabs(v + 32768.0) < 0.5;
        ASSERT_LE(v, 32767.5);
        ASSERT_GE(v, -32768.5);
    }
    EXPECT_GT(high + low, 800);
}

}  // namespace
