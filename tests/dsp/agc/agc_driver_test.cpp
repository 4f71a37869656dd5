// agc_process: per-call values, measurement, single and windowed runs, split of long blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "agc_rig.h"

namespace {

using namespace agc_test;

// Runs `blocks` consecutive non-overlapping blocks of a stream through the Agc; returns the
// last block's input and output.
struct Streamed {
    std::vector<float> in, out;
};

template <class Gen>
Streamed stream(Agc& a, Rig& rig, int blocks, Gen gen, float floor = 0.0f, int option = 0) {
    const int O = rig.context.frameSize;
    Streamed s;
    for (int b = 0; b < blocks; ++b) {
        gen(s.in, O, long(b) * O);
        s.out.assign(s.in.size(), 0.0f);
        agc_process(&a, nullptr, &rig.context, s.in.data(), s.in.data(), s.out.data(), floor, O, option);
    }
    return s;
}

// Largest |out/in - g| over samples whose input is not tiny.
double worst_gain_error(const Streamed& s, double g) {
    double w = 0.0;
    for (size_t i = 0; i < s.in.size(); ++i)
        if (std::fabs(s.in[i]) > 1.0f) w = std::max(w, std::fabs(double(s.out[i]) / s.in[i] - g));
    return w;
}

double largest_gain(const Streamed& s) {
    double m = 0.0;
    for (size_t i = 0; i < s.in.size(); ++i)
        if (std::fabs(s.in[i]) > 1.0f) m = std::max(m, double(s.out[i]) / s.in[i]);
    return m;
}

// ---------------------------------------------------------------- static curve

// The three loop forms: without floor, linear floor (option 0), reciprocal floor (option 1).
constexpr float kFloor = 0.002f;
struct Form {
    float floor;
    int option;
};
constexpr Form kForms[3] = {{0.0f, 0}, {kFloor, 0}, {kFloor, 1}};

// The applied gain of form f for a computed gain g.
double with_floor(int f, double g) {
    if (f == 1) return g * (1.0 - kFloor) + kFloor;
    if (f == 2) return 1.0 / ((1.0 - kFloor) / g + kFloor);
    return g;
}

struct StaticCase {
    float rate;
    int window;
    int form;
};

class AgcStaticCurve : public ::testing::TestWithParam<StaticCase> {};

// The constant whose run level equals `level` for runs of q frames (n^(1/16) raises the level
// of runs below 4,096 frames, n = min(4096 / q, 8)).
float constant_at(float level, int q) {
    const int E = q / 256;
    const double c = q < 4096 ? std::pow(double(std::min(4096 / q, 8)), 1.0 / 16.0) : 1.0;
    const double perSample = level / (kLevelScale * c);
    return float(std::sqrt((perSample * perSample * q - 1.0 - E) / (256.0 * E)));
}

TEST_P(AgcStaticCurve, KneeTargetAndPassBand) {
    const StaticCase k = GetParam();
    const Form form = kForms[k.form];
    Rig rig(4096, 0, k.rate);
    const float T = 20000.0f;
    const int runLength = k.window < 4096 ? k.window : 4096;
    auto configure = [&](Agc& a, bool knee) {
        a.soft_knee = knee ? 1 : 0;
        a.window_length = k.window;
        a.target_level[0] = a.target_level[1] = T;
    };
    // The effective target, with the windowed mode's correction.
    AgcPtr probe;
    configure(*probe, false);
    agc_process(probe.get(), nullptr, &rig.context, nullptr, nullptr, nullptr, 0.0f, 4096, 0);
    const float Teff = probe->effective_target[0];
    const float x = constant_at(Teff, runLength);
    auto dc = [x](std::vector<float>& v, int n, long) { v.assign(2 * size_t(n), x); };

    {  // Constant at the effective target, knee off: unity gain.
        AgcPtr a;
        configure(*a, false);
        const Streamed s = stream(*a, rig, 6, dc, form.floor, form.option);
        EXPECT_LT(worst_gain_error(s, 1.0), 2e-5);
        EXPECT_NEAR(a->main_gain[0], 1.0f, 2e-5f);
    }
    {  // Knee on: the target gain of a raw target gain of 1 is 0.75.
        AgcPtr a;
        configure(*a, true);
        const Streamed s = stream(*a, rig, 12, dc, form.floor, form.option);
        EXPECT_LT(worst_gain_error(s, with_floor(k.form, 0.75)), 1e-3);
    }
    {  // A sine 10 dB above the target is brought to it; no applied gain above 1.
        AgcPtr a;
        configure(*a, false);
        const double amp = sine_amplitude_for_level(T * from_db(10.0));
        double largest = 0.0;
        Streamed s;
        for (int b = 0; b < 40; ++b) {
            sine(s.in, 4096, amp, 997.0, k.rate, long(b) * 4096);
            s.out.assign(s.in.size(), 0.0f);
            agc_process(a.get(), nullptr, &rig.context, s.in.data(), s.in.data(), s.out.data(), form.floor, 4096,
                        form.option);
            largest = std::max(largest, largest_gain(s));
            EXPECT_LE(a->max_applied_gain[0], 1.0f);
        }
        EXPECT_LE(largest, 1.0 + 1e-6);
        // The level the loop rides (the run's level, raised by n^(1/16) for short runs) settles
        // at the effective target. One run per block: that is target_level itself; windowed
        // runs land above it by their target correction over the raise (1.295 / 8^(1/16),
        // 1.135 / 4^(1/16) and 1.13 / 2^(1/16): +1.12, +0.35 and +0.68 dB).
        const double raise = runLength < 4096 ? std::pow(double(std::min(4096 / runLength, 8)), 1.0 / 16.0) : 1.0;
        for (int c = 0; c < 2; ++c) EXPECT_NEAR(db(level_of(s.out, c) * raise / Teff), 0.0, 0.5) << c;
        if (k.window >= 4096) {
            EXPECT_NEAR(db(level_of(s.out, 0) / T), 0.0, 0.5);
        }
    }
    {  // A sine below the target passes unchanged.
        AgcPtr a;
        configure(*a, false);
        const double amp = sine_amplitude_for_level(T * from_db(-6.0));
        const Streamed s = stream(
            *a, rig, 6, [&](std::vector<float>& v, int n, long at) { sine(v, n, amp, 997.0, k.rate, at); }, form.floor,
            form.option);
        EXPECT_LT(worst_gain_error(s, 1.0), 1e-6);
    }
}

const char* const kFormNames[3] = {"NoFloor", "Floor", "FloorWithOption"};

std::vector<StaticCase> static_cases() {
    std::vector<StaticCase> v;
    for (int form = 0; form < 3; ++form)
        for (float rate : {48000.0f, 96000.0f})
            for (int window : {512, 1024, 2048, 16384}) v.push_back({rate, window, form});
    return v;
}

INSTANTIATE_TEST_SUITE_P(FormsRatesAndWindows, AgcStaticCurve, ::testing::ValuesIn(static_cases()),
                         [](const auto& info) {
                             return std::string(kFormNames[info.param.form]) + "_" + std::to_string(int(info.param.rate)) +
                                    "_" + std::to_string(info.param.window);
                         });

// ---------------------------------------------------------------- loop forms

// Floor 1 gives unity gain in both floor forms; any floor below 0.0010015023 runs the form
// without floor; the two floor forms differ from it only in how the floor is blended in.
TEST(AgcForms, FloorsSelectAndShapeTheForm) {
    Rig rig(4096, 2048, 48000.0f);
    auto loud = [](std::vector<float>& v, int n, long at) {
        sine(v, n, sine_amplitude_for_level(6.0 * 32767.0 * (1.0 + 0.5 * std::sin(at * 1e-4))), 613.0, 48000.0, at);
    };
    for (int option : {0, 1}) {
        AgcPtr a;
        const Streamed s = stream(*a, rig, 5, loud, 1.0f, option);
        EXPECT_LT(worst_gain_error(s, 1.0), 1e-6) << option;
        EXPECT_LT(a->main_gain[0], 0.3f);
    }
    Streamed ref;
    {
        AgcPtr a;
        ref = stream(*a, rig, 5, loud, 0.0f, 0);
    }
    for (float floor : {0.0f, 0.001f, 0.0010015f}) {
        for (int option : {0, 1}) {
            AgcPtr a;
            EXPECT_EQ(stream(*a, rig, 5, loud, floor, option).out, ref.out) << floor << " " << option;
        }
    }
    AgcPtr above;
    EXPECT_NE(stream(*above, rig, 5, loud, 0.0010016f, 0).out, ref.out);
}

// Step 30 alone: the same gain state and, sample by sample, g (1 - x) + x and
// 1 / ((1 - x) / g + x) of the gain g that the form without floor applies.
TEST(AgcForms, FloorFormsDifferOnlyInTheBlend) {
    Rig rig(4096, 2048, 48000.0f);
    const float x = 0.05f;
    AgcPtr forms[3];
    // One run per block: crossfaded windows mix two gains, which the reciprocal blend does not
    // commute with.
    for (AgcPtr& a : forms) a->slow_gain_on = 1;
    for (int b = 0; b < 8; ++b) {
        std::vector<float> in;
        sine(in, 4096, sine_amplitude_for_level(32767.0 * (b % 3 == 0 ? 8.0 : 2.0)), 800.0, 48000.0, long(b) * 2048);
        std::vector<float> out[3];
        for (int f = 0; f < 3; ++f) {
            out[f].assign(in.size(), 0.0f);
            agc_process(forms[f].get(), nullptr, &rig.context, in.data(), in.data(), out[f].data(), f ? x : 0.0f, 4096,
                        f == 2 ? 7 : 0);
        }
        for (int f = 1; f < 3; ++f) {
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(forms[f]->main_gain[c], forms[0]->main_gain[c]);
                EXPECT_EQ(forms[f]->slow_gain[c], forms[0]->slow_gain[c]);
                EXPECT_EQ(forms[f]->combined_gain[c], forms[0]->combined_gain[c]);
                EXPECT_EQ(forms[f]->trajectory_step[3][c], forms[0]->trajectory_step[3][c]);
            }
        }
        double worst[3] = {};
        for (size_t i = 0; i < in.size(); ++i) {
            if (std::fabs(in[i]) < 100.0f) continue;
            const double g = double(out[0][i]) / in[i];
            worst[1] = std::max(worst[1], std::fabs(double(out[1][i]) / in[i] - (g * (1 - x) + x)));
            worst[2] = std::max(worst[2], std::fabs(double(out[2][i]) / in[i] - 1.0 / ((1 - x) / g + x)));
        }
        EXPECT_LT(worst[1], 1e-4) << b;
        EXPECT_LT(worst[2], 1e-4) << b;
    }
    EXPECT_LT(forms[0]->main_gain[0], 0.5f);
}

// ---------------------------------------------------------------- speeds

// The rise and fall measured on the gains follow rise_speed and fall_speed x 2(O - N)/O x
// 44,100/rate.
TEST(AgcDriver, RiseAndFallRatesFollowTheEffectiveSpeeds) {
    struct Case {
        float rate;
        int overlap;
    };
    for (const Case k : {Case{48000.0f, 0}, Case{96000.0f, 0}, Case{48000.0f, 2048}, Case{44100.0f, 1024}}) {
        Rig rig(4096, k.overlap, k.rate);
        const double F = 2.0 * (4096 - k.overlap) / 4096.0 * 44100.0 / k.rate;
        // Rise from 0.5 towards 1 with the ramp already in: 1 - g shrinks by (1 - rho) per pair.
        AgcPtr a;
        a->soft_knee = 0;
        a->main_gain[0] = a->main_gain[1] = a->combined_gain[0] = a->combined_gain[1] = 0.5f;
        agc_process(a.get(), nullptr, &rig.context, nullptr, nullptr, nullptr, 0.0f, 4096, 0);
        const double rho = 1.0 - std::pow((1.0 - a->main_gain[0]) / 0.5, 1.0 / 2048.0);
        EXPECT_NEAR(rho / (a->rise_speed * F), 1.0, 0.01) << k.rate << " " << k.overlap;
        EXPECT_NEAR(a->effective_rise_speed / (a->rise_speed * F), 1.0, 1e-6);

        // A slow fall takes the share k = g/t x O x fall x 0.048828125 of the way.
        AgcPtr f;
        f->soft_knee = 0;
        f->fall_speed = 0.0001f;
        std::vector<float> loud;
        sine(loud, 4096, sine_amplitude_for_level(2.0 * 32767.0), 1000.0, k.rate);
        agc_process(f.get(), nullptr, &rig.context, loud.data(), nullptr, nullptr, 0.0f, 4096, 0);
        const double t = std::min(1.0, double(f->effective_target[0]) / f->level[0]);
        const double share = (1.0 - f->main_gain[0]) / (1.0 - t);
        const double phi = share / (1.0 / t * 4096.0 * 0.048828125);
        EXPECT_NEAR(phi / (f->fall_speed * F), 1.0, 1e-3) << k.rate << " " << k.overlap;
    }
}

// ---------------------------------------------------------------- windowed mode

// 512-frame windows on a 4,096-frame block with 2,048 frames of overlap: fifteen windows
// (rows 0 to 14) run, and the state after the call is the one after the last window that
// starts before O - N - 127 = 1,921 (row 7), so the next block continues from the hop.
TEST(AgcDriver, WindowedModeKeepsTheStateOfTheHopBoundary) {
    Rig rig(4096, 2048, 48000.0f);
    std::vector<float> base, burst;
    sine(base, 4096, sine_amplitude_for_level(3.0 * 32767.0), 700.0, 48000.0);
    burst = base;
    for (int i = 2 * 2304; i < 2 * 4096; ++i) burst[i] *= 8.0f;  // only windows from row 8 on see it
    AgcPtr a, b;
    for (Agc* g : {a.get(), b.get()}) {
        g->window_length = 512;
        g->slow_gain_on = 1;
    }
    std::vector<float> outA(base.size()), outB(base.size());
    agc_process(a.get(), nullptr, &rig.context, base.data(), base.data(), outA.data(), 0.0f, 4096, 0);
    agc_process(b.get(), nullptr, &rig.context, burst.data(), burst.data(), outB.data(), 0.0f, 4096, 0);
    for (int r = 0; r < 15; ++r) EXPECT_GT(a->row_main_gain[r][0], 0.0f) << r;
    EXPECT_EQ(a->row_main_gain[15][0], 0.0f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(a->main_gain[c], a->row_main_gain[7][c]);
        EXPECT_EQ(a->slow_gain[c], a->row_slow_gain[7][c]);
        EXPECT_EQ(a->combined_gain[c], a->row_combined_gain[7][c]);
        EXPECT_LT(a->main_gain[c], 1.0f);
        // What came after the boundary shaped the output but not the state carried on.
        EXPECT_EQ(b->main_gain[c], a->main_gain[c]);
        EXPECT_EQ(b->combined_gain[c], a->combined_gain[c]);
        EXPECT_LT(b->row_main_gain[14][c], a->row_main_gain[14][c]);
    }
    EXPECT_NE(outA[2 * 4000], outB[2 * 4000] / 8.0f);
}

// In place, each window's crossfade takes the original input of the half that the window
// before it already wrote: the result equals the run into a separate output.
TEST(AgcDriver, WindowedModeInPlaceEqualsSeparateOutput) {
    Rig rig(4096, 2048, 48000.0f);
    AgcPtr a, b;
    a->window_length = b->window_length = 1024;
    for (int blk = 0; blk < 4; ++blk) {
        std::vector<float> in;
        sine(in, 4096, sine_amplitude_for_level(2.5 * 32767.0 * (blk + 1)), 440.0, 48000.0, long(blk) * 2048);
        std::vector<float> out(in.size()), inPlace = in;
        agc_process(a.get(), nullptr, &rig.context, in.data(), in.data(), out.data(), 0.0f, 4096, 0);
        agc_process(b.get(), nullptr, &rig.context, inPlace.data(), inPlace.data(), inPlace.data(), 0.0f, 4096, 0);
        for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(inPlace[i], out[i], 1e-3f + 1e-6f * std::fabs(out[i])) << i;
    }
}

// Window lengths that do not tile the block within the row table run one call over the block,
// without the windowed targets' correction.
TEST(AgcDriver, UnfitWindowLengthsRunOneCall) {
    Rig rig(4096, 2048, 48000.0f);
    std::vector<float> in;
    sine(in, 4096, sine_amplitude_for_level(3.0 * 32767.0), 500.0, 48000.0);
    AgcPtr ref;
    std::vector<float> want(in.size());
    agc_process(ref.get(), nullptr, &rig.context, in.data(), in.data(), want.data(), 0.0f, 4096, 0);
    for (int q : {256, 768, 1536, 1000, 4096, 0, -512}) {
        AgcPtr a;
        a->window_length = q;
        std::vector<float> out(in.size());
        agc_process(a.get(), nullptr, &rig.context, in.data(), in.data(), out.data(), 0.0f, 4096, 0);
        EXPECT_EQ(out, want) << q;
        EXPECT_EQ(a->effective_target[0], ref->effective_target[0]) << q;
        EXPECT_EQ(a->row_main_gain[1][0], 0.0f) << q;
    }
}

// The energy normalisation of the windows is rebuilt only when the frame shape changes.
TEST(AgcDriver, WindowNormalisationFollowsTheFrameShape) {
    Rig rig(4096, 2048, 48000.0f);
    AgcPtr a;
    a->window_length = 512;
    agc_process(a.get(), nullptr, &rig.context, nullptr, nullptr, nullptr, 0.0f, 4096, 0);
    EXPECT_EQ(a->window_norm[0], 1.0f);  // frames up to the hop count fully
    EXPECT_GT(a->window_norm[15], 1.0f);
    a->window_norm[15] = 123.0f;
    agc_process(a.get(), nullptr, &rig.context, nullptr, nullptr, nullptr, 0.0f, 4096, 0);
    EXPECT_EQ(a->window_norm[15], 123.0f);
    rig.Geometry(4096, 1024, 48000.0f);
    agc_process(a.get(), nullptr, &rig.context, nullptr, nullptr, nullptr, 0.0f, 4096, 0);
    EXPECT_NE(a->window_norm[15], 123.0f);
    EXPECT_EQ(a->norm_overlap, 1024);
}

// ---------------------------------------------------------------- long blocks

// A block of 8,192 frames runs as two runs of 4,096 frames, exactly as two calls would.
TEST(AgcDriver, LongBlocksSplitIntoRunsOf4096) {
    std::vector<float> in;
    sine(in, 8192, sine_amplitude_for_level(4.0 * 32767.0), 300.0, 44100.0);
    for (int i = 2 * 5000; i < 2 * 6000; ++i) in[i] *= 3.0f;
    AgcPtr one, two;
    std::vector<float> outOne(in.size()), outTwo(in.size());
    agc_process(one.get(), nullptr, nullptr, in.data(), in.data(), outOne.data(), 0.0f, 8192, 0);
    agc_process(two.get(), nullptr, nullptr, in.data(), in.data(), outTwo.data(), 0.0f, 4096, 0);
    agc_process(two.get(), nullptr, nullptr, in.data() + 8192, in.data() + 8192, outTwo.data() + 8192, 0.0f, 4096, 0);
    EXPECT_EQ(outOne, outTwo);
    EXPECT_EQ(one->split_calls, 1u);
    EXPECT_EQ(two->split_calls, 0u);
    EXPECT_LT(one->main_gain[0], 0.5f);

    // A long block of a context whose windows hold it still never uses the overlap line
    // beyond its end.
    Rig rig(8192, 4096, 48000.0f);
    AgcPtr w;
    w->window_length = 512;
    std::vector<float> out(in.size());
    agc_process(w.get(), nullptr, &rig.context, in.data(), in.data(), out.data(), 0.0f, 8192, 0);
    EXPECT_EQ(w->split_calls, 1u);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_LE(std::fabs(out[i]), std::fabs(in[i]) + 1e-3f) << i;
    EXPECT_LT(std::fabs(out[2 * 8000]), std::fabs(in[2 * 8000]));
}

// ---------------------------------------------------------------- measurement options

double energy(double l, double r, bool mpx) {
    if (mpx) {
        const double m = 0.5 * (l + r), d = 0.35355338 * (l - r);
        return m * m + d * d;
    }
    return l * l;
}

TEST(AgcDriver, MeasurementModes) {
    std::vector<float> in(2 * 4096);
    for (int i = 0; i < 4096; ++i) {
        in[2 * i] = float(9000.0 * std::sin(0.031 * i));
        in[2 * i + 1] = float(2500.0 * std::sin(0.173 * i + 1.0));
    }
    // Sub-block energies of the test signal.
    double e0[16] = {}, e1[16] = {}, mpx[16] = {};
    for (int i = 0; i < 4096; ++i) {
        e0[i / 256] += energy(in[2 * i], 0, false);
        e1[i / 256] += energy(in[2 * i + 1], 0, false);
        mpx[i / 256] += energy(in[2 * i], in[2 * i + 1], true);
    }
    auto level = [](const double* e, double plusOne) {
        double s = 1.0;
        for (int k = 0; k < 16; ++k) s += e[k] + plusOne;
        return std::sqrt(s) / 64.0 * kLevelScale;
    };
    struct Mode {
        const char* name;
        uint8_t cap, detect, matrix, shareMax;
    };
    for (const Mode m : {Mode{"channels", 0, 0, 0, 1}, Mode{"mpx cap", 1, 0, 0, 1}, Mode{"mpx detect", 0, 1, 0, 1},
                         Mode{"matrix max", 0, 0, 1, 1}, Mode{"matrix sum", 1, 0, 1, 0}}) {
        AgcPtr a;
        a->mpx_power_cap = m.cap;
        a->mpx_power_detect = m.detect;
        a->matrix_detect = m.matrix;
        a->mid_share_max = m.shareMax;
        a->mid_share = 0.3f;
        std::vector<float> out(in.size());
        agc_process(a.get(), nullptr, nullptr, in.data(), in.data(), out.data(), 0.0f, 4096, 0);
        double want0, want1;
        if (m.matrix) {
            double c0[16], c1[16];
            for (int k = 0; k < 16; ++k) {
                const double E0 = 1.0 + e0[k], E1 = 1.0 + e1[k];
                c0[k] = std::max(E0, E1);
                c1[k] = m.shareMax ? std::max(E1, 0.3 * E0) : E1 + 0.3 * E0;
            }
            want0 = level(c0, 0.0);
            want1 = level(c1, 0.0);
        } else if (m.cap || m.detect) {
            want0 = want1 = level(mpx, 0.0);
        } else {
            want0 = level(e0, 1.0);
            want1 = level(e1, 1.0);
        }
        EXPECT_NEAR(a->level[0] / want0, 1.0, 1e-5) << m.name;
        EXPECT_NEAR(a->level[1] / want1, 1.0, 1e-5) << m.name;
        // The multiplex cap holds every applied gain at 0.5 or below; the signal is below
        // the target, so that is the gain.
        double largest = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
            if (std::fabs(in[i]) > 1.0f) largest = std::max(largest, double(out[i]) / in[i]);
        EXPECT_NEAR(largest, m.cap ? 0.5 : 1.0, 1e-6) << m.name;
        EXPECT_LE(a->max_applied_gain[0], m.cap ? 0.5f : 1.0f) << m.name;
    }
}

// Silence measures 1.0 per channel and sub-block (plus-one energies) and 0 as multiplex power.
TEST(AgcDriver, SilenceLevels) {
    std::vector<float> zero(2 * 4096, 0.0f);
    for (const bool mpx : {false, true}) {
        AgcPtr a;
        a->mpx_power_detect = mpx ? 1 : 0;
        agc_process(a.get(), nullptr, nullptr, zero.data(), nullptr, nullptr, 0.0f, 4096, 0);
        const double sum = mpx ? 1.0 : 17.0;
        EXPECT_FLOAT_EQ(a->level[0], float(std::sqrt(sum) / 64.0 * kLevelScale));
        // Peak limits: T x A / (amplitude x q) with amplitude 1, or infinite for 0.
        const float q = kLevelScale / 16.0f;
        if (mpx) {
            EXPECT_TRUE(std::isinf(a->peak_gain[0][5][1]));
        } else {
            // The sub-block amplitude goes through the processor's reciprocal square root
            // estimate and one Newton step: 1.5 (1.5 x 2^-12)^2 = 2e-7 and a few roundings, which
            // differ between processors.
            const float limit = 32767.0f * 2.0f / q;
            EXPECT_NEAR(a->peak_gain[0][5][1], limit, 1e-6f * limit);
        }
        const float overshoot = mpx ? 0.0f : 1.0f / (32767.0f * 2.0f / q + 1e-7f);
        EXPECT_NEAR(a->max_overshoot[0], overshoot, 1e-6f * overshoot);
    }
}

// ---------------------------------------------------------------- guards

// Gains that are not finite or beyond 4e27 are 1 again before the run; a gain just inside the
// guard is held at -3.9e27.
TEST(AgcDriver, RunawayGainsAreRepairedFirst) {
    AgcPtr a;
    a->main_gain[0] = std::numeric_limits<float>::quiet_NaN();
    a->slow_gain[1] = std::numeric_limits<float>::infinity();
    a->combined_gain[0] = 5e27f;
    a->combined_gain[1] = -4.5e27f;
    a->main_weight[1] = -3.95e27f;
    agc_process(a.get(), nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 4096, 0);
    EXPECT_EQ(a->main_gain[0], 1.0f);
    EXPECT_EQ(a->slow_gain[1], 1.0f);
    EXPECT_EQ(a->row_combined_ceiling[0][0], 1.0f);  // the previous combined gain was 1
    EXPECT_EQ(a->row_combined_ceiling[0][1], 1.0f);
    EXPECT_EQ(a->main_weight[1], -3.9e27f);
}

// A burst of samples that are not numbers: the sub-blocks they fall in count as silent, the
// rest of the block keeps finite gains, and the next blocks are clean again.
TEST(AgcDriver, NotANumberBurstDoesNotStick) {
    Rig rig(4096, 2048, 48000.0f);
    AgcPtr a;
    std::vector<float> in, out;
    for (int b = 0; b < 6; ++b) {
        sine(in, 4096, sine_amplitude_for_level(3.0 * 32767.0), 440.0, 48000.0, long(b) * 2048);
        if (b == 2) in[2 * 1000] = in[2 * 1000 + 1] = std::numeric_limits<float>::quiet_NaN();
        out.assign(in.size(), 0.0f);
        agc_process(a.get(), nullptr, &rig.context, in.data(), in.data(), out.data(), 0.0f, 4096, 0);
        for (size_t i = 0; i < out.size(); ++i) {
            if (std::isnan(in[i])) continue;
            ASSERT_TRUE(std::isfinite(out[i])) << "block " << b << " sample " << i;
        }
        EXPECT_TRUE(std::isfinite(a->smoothed_gain[0]));
        EXPECT_TRUE(std::isfinite(a->main_gain[1]));
    }
    EXPECT_LT(a->main_gain[0], 0.6f);
}

// Gating slows the rise in proportion once per run; in windowed mode the factor does not
// compound from window to window.
TEST(AgcDriver, GatingScalesEachRunOnce) {
    Rig rig(4096, 0, 48000.0f);
    for (const int q : {16384, 512}) {
        AgcPtr a;
        a->window_length = q;
        a->gate_level = 1000.0f;
        a->speed_scale = 0.5f;
        std::vector<float> in;
        sine(in, 4096, sine_amplitude_for_level(250.0), 440.0, 48000.0);
        agc_process(a.get(), nullptr, &rig.context, in.data(), nullptr, nullptr, 0.0f, 4096, 0);
        const float gamma = a->gate_factor.load();
        EXPECT_GT(gamma, 0.1f);
        EXPECT_LT(gamma, 0.5f);
        const float base = a->rise_speed * 2.0f * 44100.0f / 48000.0f;
        EXPECT_NEAR(a->effective_rise_speed / (base * gamma * 0.5f), 1.0f, 1e-5f) << q;
    }
}

// A context without a rate (an unconfigured one holds -1) runs at the speeds' base rate.
TEST(AgcDriver, ContextWithoutRateUsesTheBaseRate) {
    Rig rig(4096, 0, -1.0f);
    AgcPtr a;
    agc_process(a.get(), nullptr, &rig.context, nullptr, nullptr, nullptr, 0.0f, 4096, 0);
    EXPECT_FLOAT_EQ(a->effective_rise_speed, a->rise_speed * 2.0f);
    EXPECT_EQ(a->sample_rate, 44100.0f);
}

}  // namespace

namespace {

using namespace agc_test;

// Frames with 50 % and 75 % overlap, windowed and overlap-added through the chain windows as
// the framework does: once settled, the gain shows no step at the frame joins (its
// modulation at the frame rate stays below -40 dB).
TEST(AgcDriver, OverlappedFramesJoinWithoutGainSteps) {
    for (const int overlap : {2048, 3072}) {
        for (const int q : {16384, 1024}) {
            Rig rig(4096, overlap, 48000.0f);
            const int hop = rig.Hop();
            const ChainWindows& w = *rig.windows;
            AgcPtr a;
            a->window_length = q;
            const int frames = 80;
            const long total = long(frames) * hop + 4096;
            std::vector<float> x(2 * size_t(total)), z(2 * size_t(total), 0.0f);
            const double amp = sine_amplitude_for_level(2.0 * 32767.0);
            for (long i = 0; i < total; ++i) x[2 * i] = x[2 * i + 1] = float(amp * std::sin(kTwoPi * 997.0 * i / 48000.0));
            std::vector<float> frame(2 * 4096), out(2 * 4096);
            for (int k = 0; k < frames; ++k) {
                const long at = long(k) * hop;
                for (int i = 0; i < 4096; ++i)
                    for (int c = 0; c < 2; ++c) frame[2 * i + c] = x[2 * (at + i) + c] * w.window[i];
                agc_process(a.get(), nullptr, &rig.context, frame.data(), frame.data(), out.data(), 0.0f, 4096, 0);
                for (int i = 0; i < 4096; ++i)
                    for (int c = 0; c < 2; ++c) z[2 * (at + i) + c] += out[2 * i + c] * w.analysis[i];
            }
            // Gain per 256 frames over the last twenty hops that every frame covered fully.
            const long from = long(frames - 24) * hop, to = long(frames - 4) * hop;
            double lo = 1e9, hi = 0.0;
            for (long s = from; s + 256 <= to; s += 256) {
                double num = 0.0, den = 0.0;
                for (long i = s; i < s + 256; ++i) {
                    num += double(z[2 * i]) * z[2 * i];
                    den += double(x[2 * i]) * x[2 * i];
                }
                const double g = std::sqrt(num / den);
                lo = std::min(lo, g);
                hi = std::max(hi, g);
            }
            EXPECT_LT(db(hi / lo), 20.0 * std::log10(1.01)) << overlap << " " << q << " " << lo << " " << hi;
            EXPECT_LT(hi, 0.8);
        }
    }
}

}  // namespace

namespace {

using namespace agc_test;

// One run per block, stereo sines from 20 dB below to 20 dB above the target: the settled gain
// is min(x, 1) without the soft knee and x/2 (2 - x/2) with it (x = target / level), within
// 0.1 dB, and no applied gain exceeds 1.
TEST(AgcDriver, StaticCurveFollowsTheKnee) {
    Rig rig(4096, 0, 48000.0f);
    const double T = 32767.0;
    for (const bool knee : {false, true}) {
        for (int d = -20; d <= 20; d += 5) {
            AgcPtr a;
            a->soft_knee = knee ? 1 : 0;
            a->fall_speed = 0.05f;
            a->rise_speed = 0.002f;
            const double amp = sine_amplitude_for_level(T * from_db(d));
            std::vector<float> in, out;
            double largest = 0.0;
            for (int b = 0; b < 30; ++b) {
                sine(in, 4096, amp, 1000.0, 48000.0, long(b) * 4096);
                out.assign(in.size(), 0.0f);
                agc_process(a.get(), nullptr, &rig.context, in.data(), in.data(), out.data(), 0.0f, 4096, 0);
                for (size_t i = 0; i < in.size(); ++i)
                    if (std::fabs(in[i]) > 1.0f) largest = std::max(largest, double(out[i]) / in[i]);
            }
            const double x = T / a->level[0];
            const double want = knee ? (x <= 2.0 ? x / 2.0 * (2.0 - x / 2.0) : 1.0) : std::min(x, 1.0);
            EXPECT_NEAR(db(level_of(out, 0) / level_of(in, 0)), db(want), 0.1) << d << (knee ? " knee" : "");
            EXPECT_LE(largest, 1.0 + 1e-6) << d;
        }
    }
}

// Extended range: the gains are computed at a hundredth (targets 327.67 for 32,767) and applied
// at 100 times that, never above 1 (0.5 with the multiplex cap). A rise never takes a computed
// gain above 0.01; only the fall from the reset gains of 1 lands above it, for one block.
TEST(AgcDriver, ExtendedRangeKeepsGainsBelowTheCap) {
    for (const bool cap : {false, true}) {
        AgcPtr a;
        a->extended_range = 1;
        a->mpx_power_cap = cap ? 1 : 0;
        a->soft_knee = 0;
        std::vector<float> in, out;
        double largest = 0.0;
        for (int b = 0; b < 14; ++b) {
            const double level = b < 4 ? 98000.0 : 2000.0;
            sine(in, 4096, sine_amplitude_for_level(level), 700.0, 44100.0, long(b) * 4096);
            out.assign(in.size(), 0.0f);
            agc_process(a.get(), nullptr, nullptr, in.data(), in.data(), out.data(), 0.0f, 4096, 0);
            for (int c = 0; c < 2; ++c) {
                if (b >= 1) {
                    EXPECT_LE(a->main_gain[c], 0.01f) << b;
                    EXPECT_LE(a->combined_gain[c], 0.01f) << b;
                }
                EXPECT_LE(a->max_applied_gain[c], cap ? 0.5f : 1.0f);
            }
            for (size_t i = 0; i < in.size(); ++i)
                if (std::fabs(in[i]) > 1.0f) largest = std::max(largest, double(out[i]) / in[i]);
        }
        EXPECT_LE(largest, (cap ? 0.5 : 1.0) + 1e-6);
        EXPECT_GT(largest, cap ? 0.49 : 0.9);
        EXPECT_FLOAT_EQ(a->effective_target[0], 327.67f);
    }
}

}  // namespace

namespace {

using namespace agc_test;

// A block that is not a whole number of sub-blocks: its last, shorter part holds the gain
// reached at the end of the last whole sub-block instead of reading table entries that this
// run did not fill.
TEST(AgcDriver, PartialLastSubBlockHoldsTheGain) {
    for (const int O : {1000, 300}) {
        AgcPtr a;
        std::vector<float> in(2 * size_t(O), 90000.0f), out(in.size());
        for (int b = 0; b < 3; ++b) {
            agc_process(a.get(), nullptr, nullptr, in.data(), in.data(), out.data(), 0.0f, O, 0);
            const int whole = O / 256 * 256;
            const float held = out[2 * (whole - 1)] / in[0];
            EXPECT_GT(held, 0.0f);
            EXPECT_LT(held, 1.0f);
            for (int i = whole; i < O; ++i) ASSERT_FLOAT_EQ(out[2 * i] / in[0], held) << O << " " << i;
        }
    }
}

}  // namespace
