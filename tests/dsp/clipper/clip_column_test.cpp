// The channel's clip iterations and column step on real frames through the shared FFT table
// and a real chain window set; the column-1 job entry on a second thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/clip_channel_rig.h"
#include "support/test_labels.h"

namespace {

constexpr float kFs = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

struct ColumnRig : cliptest::ChannelRig {
    std::vector<float> spectrum;

    explicit ColumnRig(int order) : ChannelRig(order) {
        EXPECT_TRUE(ok);
        LendBassBuffers();
        spectrum.assign(4224, 0.0f);
        // Without the gap and intermodulation protections unless a test turns them on, two
        // bass and mids clipping passes.
        ch->gap_stages = ch->gap_lead_stages = ch->gap_bass_stages = 0;
        ch->imd_protection = false;
        ch->bass_reps = ch->mids_reps = 2;
    }
    // Strict settings: no distortion weights, no spread, no tilt or bin curve, no early smoothing.
    void Strict(int strictness) {
        ch->strictness = strictness;
        ch->bass_distortion = ch->mids_distortion = ch->highs_distortion = 0.0f;
        ch->harmonic_spread = 0.0f;
        ch->use_tilt = false;
        ch->use_bin_curve = false;
        ch->smooth_highs_early = false;
    }
    std::vector<float> Tones(std::initializer_list<std::pair<float, float>> tones) const {
        std::vector<float> x(N, 0.0f);
        for (auto [hz, amp] : tones)
            for (int i = 0; i < N; ++i) x[i] += amp * float(std::sin(2 * kPi * hz * i / kFs));
        return x;
    }
    // Plain clips, no boosts, no block rows and every bin bound wide open: what the clip
    // iterations then change comes from their clips and pre-steps alone.
    void OpenBounds() {
        ch->soft_clip_mode = false;
        ch->final_boost = false;
        ch->block_rows = ch->long_rows = 0;
        std::fill(std::begin(ch->bin_limit), std::end(ch->bin_limit), 1e9f);
    }
    // Tones shaped by the frame's threshold curve, entered as the iterations' frame (work buffer 0).
    std::vector<float> EnterShaped(std::initializer_list<std::pair<float, float>> tones) {
        std::vector<float> x = Tones(tones);
        for (int i = 0; i < N; ++i) x[i] *= ch->frame_window[i];
        std::copy(x.begin(), x.end(), ch->work_buffers[0]);
        return x;
    }
    // The output spectrum's magnitudes, bins 0 .. N/2.
    std::vector<float> Magnitudes(const std::vector<float>& y) const {
        std::vector<float> buf(N + 8, 0.0f), out(N / 2 + 1);
        std::copy(y.begin(), y.begin() + N, buf.begin());
        fft_forward_inplace(fft_specs[ch->fft_order - 1], buf.data(), nullptr);
        for (int k = 0; k <= N / 2; ++k) out[k] = std::hypot(buf[2 * k], buf[2 * k + 1]);
        return out;
    }
};

// What the float transform of the output adds to any bin by rounding alone.
float RoundOff(const std::vector<float>& y) {
    double s = 0.0;
    for (float v : y) s += std::fabs(v);
    return float(2e-7 * s) + 1e-6f;
}

}  // namespace

// E = 3 without pre-iterations: every iteration folds back, iteration j with the floor
// 1 - 0.1 / 1.5^(E - j). A single sample at twice the level lands on the floor of the iteration
// that first clips it; with E = 3, 2 and 1 that first iteration has the floors of iterations 0, 1
// and 2 of the E = 3 run.
TEST(ClipIterations, FoldBackFloorsGrowTowardsTheLastIteration) {
    for (int E : {3, 2, 1}) {
        ColumnRig r(10);
        r.ch->soft_clip_mode = false;
        r.ch->final_boost = false;
        r.ch->block_rows = r.ch->long_rows = 0;
        const int i = r.N / 2;
        const float t = r.ch->frame_window[i];
        std::fill(r.ch->work_buffers[0], r.ch->work_buffers[0] + r.N, 0.0f);
        r.ch->work_buffers[0][i] = 2.0f * 32768.0f * t;
        const int b = r.ch->ClipIterations(r.spectrum.data(), false, 0, 0, E, 0.0f, 0, 0, true);
        // The floor 1 - 0.1 / 1.5^E of the first clipping iteration, in float: a few units in the
        // last place.
        const double floor = 1.0 - 0.1 / std::pow(1.5, E);
        EXPECT_NEAR(r.ch->work_buffers[b][i] / (32768.0f * t), floor, 1e-6) << "E = " << E;
    }
}

TEST(ClipIterations, SpreadLimitCurveOnlyWidensAtItsIterations) {
    ColumnRig r(10);
    const int H = r.N / 2;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(10.0f, 1000.0f);
    for (int k = 0; k <= H; ++k) r.ch->bin_limit[2 * k] = r.ch->bin_limit[2 * k + 1] = d(rng);
    // One loud bin: the sweeps carry it into its neighbours.
    r.ch->bin_limit[H] = r.ch->bin_limit[H + 1] = 1e7f;
    std::vector<float> before(r.ch->bin_limit, r.ch->bin_limit + 2 * H + 2);
    for (int j : {0, 1, 3, 5, 10, 14}) r.ch->SpreadLimitCurve(j);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), r.ch->bin_limit));
    r.ch->SpreadLimitCurve(12);
    bool raised = false;
    for (int k = 0; k < H; ++k) {
        ASSERT_GE(r.ch->bin_limit[2 * k], before[2 * k]) << k;
        ASSERT_EQ(r.ch->bin_limit[2 * k], r.ch->bin_limit[2 * k + 1]);
        raised |= r.ch->bin_limit[2 * k] > before[2 * k];
    }
    EXPECT_TRUE(raised);
}

// With the mids pre-iteration at j = -1 the gap stages run from j = -K - 1 (position 1) down to
// j = -2 (position 0), as without it from j = -K to j = -1.
TEST(ClipIterations, GapStagesSpanTheWholeRampWithAndWithoutMidsPriority) {
    ColumnRig r(10);
    r.ch->gap_stages = 4;
    for (bool mids : {false, true}) {
        r.ch->prioritize_mids = mids;
        const int first = mids ? -5 : -4, last = mids ? -2 : -1;
        EXPECT_FLOAT_EQ(r.ch->GapStagePosition(first), 1.0f) << mids;
        EXPECT_FLOAT_EQ(r.ch->GapStagePosition(last), 0.0f) << mids;
    }
}

// The soft saturation ahead of the first clip: at iteration 0 with level 32768 x p, or, with the
// mids pre-iteration, once at j = -1 with level 32768 x p x W (W = 1.1 without gap stages), and
// the frame it leaves is the mids snapshot. The frame stays below the clip level and the bounds
// are wide, so the output is the saturated frame itself.
TEST(ClipIterations, PreSaturationRunsOnceAtItsIterationAndLevel) {
    struct Row {
        const char* name;
        float level;
        bool mids;
        float want_level;  // the saturation level the output shows (0: none)
    };
    for (const Row& row : {Row{"off", 0.0f, false, 0.0f}, Row{"iteration 0", 0.5f, false, 0.5f},
                           Row{"mids pre-iteration", 0.5f, true, 0.55f}}) {
        SCOPED_TRACE(row.name);
        ColumnRig r(10);
        r.OpenBounds();
        r.ch->presaturate_level = row.level;
        r.ch->prioritize_mids = row.mids;
        const float* t = r.ch->frame_window;
        const std::vector<float> x = r.EnterShaped({{700.0f, 16000.0f}, {2100.0f, 6000.0f}});
        const int b = r.ch->ClipIterations(r.spectrum.data(), false, 0, 0, 1, 0.0f, 0, 0, true);
        double moved = 0.0;
        for (int i = 0; i < r.N; ++i) {
            const float T = 2.0f * 32768.0f * row.want_level * t[i];
            const float want = row.want_level > 0.0f ? x[i] * T / (T + std::fabs(x[i])) : x[i];
            ASSERT_NEAR(r.ch->work_buffers[b][i], want, 0.5f + 1e-3f * std::fabs(x[i])) << i;
            if (row.mids) {
                ASSERT_NEAR(r.ch->input_snapshot[i], want, 0.5f + 1e-3f * std::fabs(x[i])) << i;
            }
            moved = std::max(moved, double(std::fabs(r.ch->work_buffers[b][i] - x[i])));
        }
        if (row.mids) {
            EXPECT_EQ(r.ch->input_snapshot[r.N], 0.0f);
        }
        if (row.want_level > 0.0f) {
            EXPECT_GT(moved, 1000.0);  // the saturation is not a rounding
        }
    }
}

// The highs envelope ahead of the clips of iterations 1 .. highs_protection_reps - 1, with the
// protection on and outside limiter mode: the part of the frame above 5 kHz (rising to 6 kHz) is
// held to +-1,000 x the threshold by the envelope, the rest is untouched. The frame stays below the
// clip level and the bounds are wide, so only the envelope changes it.
TEST(ClipIterations, HighsEnvelopeStepHoldsTheHighsOnlyAtItsIterations) {
    struct Row {
        const char* name;
        bool imd, limiter;
        int reps;
        bool held;
    };
    for (const Row& row : {Row{"reps 2: iteration 1", true, false, 2, true}, Row{"reps 3", true, false, 3, true},
                           Row{"reps 1: no iteration", true, false, 1, false},
                           Row{"protection off", false, false, 3, false}, Row{"limiter", true, true, 3, false}}) {
        SCOPED_TRACE(row.name);
        ColumnRig r(10);
        r.OpenBounds();
        std::fill(std::begin(r.ch->envelope_thresholds), std::end(r.ch->envelope_thresholds), 1000.0f);
        r.ch->imd_protection = row.imd;
        r.ch->run_as_limiter = row.limiter;
        r.ch->highs_protection_reps = row.reps;
        const float* t = r.ch->frame_window;
        const std::vector<float> x = r.EnterShaped({{562.5f, 8000.0f}, {9000.0f, 8000.0f}});
        const int b = r.ch->ClipIterations(r.spectrum.data(), false, 0, 0, 3, 0.0f, 0, 0, true);
        const std::vector<float> y(r.ch->work_buffers[b], r.ch->work_buffers[b] + r.N);
        const std::vector<float> X = r.Magnitudes(x), Y = r.Magnitudes(y);
        const int low = 12, high = 192;  // 562.5 Hz and 9 kHz
        EXPECT_NEAR(Y[low], X[low], 0.01f * X[low]);
        if (row.held) {
            EXPECT_LT(Y[high], 0.3f * X[high]);
            for (int i = 0; i < r.N; ++i) {
                // The highs were held to 1,000 x t; what is below 5 kHz came through.
                ASSERT_LE(std::fabs(y[i]), 8000.0f * t[i] + 1000.0f * t[i] + 0.2f * 8000.0f * t[i] + 1.0f) << i;
            }
        } else {
            EXPECT_NEAR(Y[high], X[high], 0.01f * X[high]);
        }
    }
}

// Strict settings: the column output's spectrum stays within the per-bin bound (with the 20 %
// boost of the last iteration) for one and two tones well over the threshold. With the 15 kHz
// output band limit the bins above it are zero whatever the input holds there.
TEST(ClipColumnStep, StrictOutputStaysWithinTheBinBound) {
    struct Row {
        const char* name;
        std::initializer_list<std::pair<float, float>> tones;
        int cutoff = 0;  // output band limit in Hz (0: none)
    };
    const float over6 = 32768.0f * 2.0f, over20 = 32768.0f * 10.0f;
    for (const Row& row : {Row{"1k +6 dB", {{1000.0f, over6}}}, Row{"440 Hz +20 dB", {{440.0f, over20}}},
                           Row{"two tones +12 dB", {{700.0f, over6}, {2300.0f, over6}}},
                           Row{"15 kHz band limit", {{1000.0f, over6}, {17000.0f, over6}}, 15000}}) {
        SCOPED_TRACE(row.name);
        ColumnRig r(10);
        r.Strict(9);
        r.ch->use_cutoff = row.cutoff > 0;
        r.ch->cutoff_freq = row.cutoff;
        std::vector<float> x = r.Tones(row.tones), y(r.N, 0.0f);
        EXPECT_EQ(r.ch->ColumnStep(r.spectrum.data(), x.data(), x.data(), y.data(), false), 0);
        const std::vector<float> m = r.Magnitudes(y), mx = r.Magnitudes(x);
        if (row.cutoff > 0) {
            for (int k = int(r.N * float(row.cutoff) / kFs) + 1; k <= r.N / 2; ++k) ASSERT_LE(m[k], RoundOff(y)) << k;
        }
        // The tones are clipped, not removed.
        const int tone = int(row.tones.begin()->first * r.N / kFs + 0.5f);
        EXPECT_GT(m[tone], 0.05f * mx[tone]) << row.name;
        EXPECT_LT(m[tone], 0.9f * mx[tone]) << row.name;
        // Bins bounded at zero hold only the transform's rounding of the loud ones.
        const float slack = row.cutoff > 0 ? RoundOff(y) : 1e-6f;
        for (int k = 1; k < r.N / 2; ++k)
            ASSERT_LE(m[k], 1.2f * r.ch->bin_limit[2 * k] * 1.001f + slack) << row.name << " bin " << k;
        EXPECT_GT(r.ch->output_level_ratio, 0.0f);
        EXPECT_TRUE(std::isfinite(r.ch->output_level_ratio));
    }
}

// Column 1 run through the job entry on another thread gives the same bits as the inline run.
ORLAVEX_LABELS("threads");
TEST(ClipColumnStep, JobEntryOnAThreadMatchesTheInlineRun) {
    ColumnRig a(10), b(10);
    a.Strict(6);
    b.Strict(6);
    a.ch->lowband_passes = b.ch->lowband_passes = 1;
    const int N = a.N;
    std::vector<float> spectra(2 * 4224), frames(2 * 4224), refs(2 * 4224), outs(2 * 4224), inline_out(N);
    ClipColumns cols;
    cols.channels[1] = b.ch.get();
    cols.spectrum = spectra.data();
    cols.frames = frames.data();
    cols.references = refs.data();
    cols.outputs = outs.data();
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 20000.0f);
    for (int f = 0; f < 40; ++f) {
        // Every other pair of frames with the intermodulation protection and its highs envelope.
        a.ch->imd_protection = b.ch->imd_protection = f % 4 < 2;
        a.ch->highs_protection_reps = b.ch->highs_protection_reps = 3;
        std::vector<float> x = a.Tones({{300.0f + 50.0f * float(f % 7), f % 3 == 0 ? 80000.0f : 10000.0f}});
        for (float& v : x) v += noise(rng);
        std::copy(x.begin(), x.end(), frames.begin() + 4224);
        std::copy(x.begin(), x.end(), refs.begin() + 4224);
        a.ch->ColumnStep(a.spectrum.data(), x.data(), x.data(), inline_out.data(), false);
        const int32_t code = f % 2 ? 40 : 42;
        cols.job_code.store(code);
        std::thread job([&] { Clip1Ch::RunJob(&cols, code, 1); });
        job.join();
        ASSERT_TRUE(std::equal(inline_out.begin(), inline_out.end(), outs.begin() + 4224)) << "frame " << f;
    }
    // A code that is not the clipper's leaves the column alone.
    std::fill(outs.begin(), outs.end(), -1.0f);
    Clip1Ch::RunJob(&cols, 41, 1);
    EXPECT_EQ(outs[4224], -1.0f);
}

// The final-stage modes: which paths write the column output and what they leave in it.
TEST(ClipColumnStep, FinalStageModes) {
    struct Row {
        const char* name;
        bool bass_only, split, imd_only;
        bool writes_output;
    };
    for (const Row& row : {Row{"bass only: the frame unchanged", true, false, false, true},
                           Row{"intermodulation only: output left alone", false, false, true, false},
                           Row{"split clip then intermodulation only", false, true, true, false},
                           Row{"split clip then the iterations", false, true, false, true}}) {
        ColumnRig r(10);
        r.Strict(4);
        r.ch->bass_only = row.bass_only;
        r.ch->split_clip_mode = row.split;
        r.ch->imd_only = row.imd_only;
        std::vector<float> x = r.Tones({{80.0f, 60000.0f}, {1500.0f, 40000.0f}}), y(r.N, -7.0f);
        EXPECT_EQ(r.ch->ColumnStep(r.spectrum.data(), x.data(), x.data(), y.data(), false), 0) << row.name;
        if (!row.writes_output) {
            EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return v == -7.0f; })) << row.name;
            EXPECT_TRUE(r.ch->limiter_stage) << row.name;
        } else {
            EXPECT_FALSE(r.ch->limiter_stage) << row.name;
        }
        if (row.bass_only) {
            EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin())) << row.name;
        }
        if (row.split && row.imd_only) {
            // Highs within 30,000 and bass within 24,000 of the threshold shape.
            for (int i = 0; i < r.N; ++i)
                ASSERT_LE(std::fabs(r.ch->work_buffers[0][i]), 54000.0f * r.ch->frame_window[i] + 1e-2f) << i;
            EXPECT_GT(*std::max_element(r.ch->work_buffers[0], r.ch->work_buffers[0] + r.N), 20000.0f);
        }
        if (row.split && !row.imd_only) {
            EXPECT_GT(*std::max_element(y.begin(), y.end()), 10000.0f) << row.name;
        }
    }
}

// Without low-band passes the final clip runs alone; with them the passes add their work but
// both keep the output within the bin bound.
TEST(ClipColumnStep, LowBandPassesZeroToThree) {
    for (int passes : {0, 1, 2, 3}) {
        ColumnRig r(10);
        r.Strict(6);
        r.ch->lowband_passes = passes;
        std::vector<float> x = r.Tones({{120.0f, 70000.0f}, {3000.0f, 50000.0f}}), y(r.N, 0.0f);
        r.ch->ColumnStep(r.spectrum.data(), x.data(), x.data(), y.data(), false);
        const std::vector<float> m = r.Magnitudes(y);
        for (int k = 1; k < r.N / 2; ++k)
            ASSERT_LE(m[k], 1.2f * r.ch->bin_limit[2 * k] * 1.001f + 1e-6f) << passes << " bin " << k;
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); })) << passes;
    }
}

// Tone protection (on with the intermodulation protection): around a marked tone that came out
// below its reference, the neighbouring bins are pulled down to keep the tone's margin; the bin
// bound still holds. The references are set here as the recombination of the protection leaves
// them.
TEST(ClipColumnStep, ToneProtectionPullsMarkedTonesTowardsTheirReference) {
    std::vector<float> m[2];
    std::vector<float> limit;
    for (int on = 0; on < 2; ++on) {
        ColumnRig r(10);
        r.Strict(6);
        r.ch->tone_width = 8.0f;
        r.ch->imd_protection = on != 0;
        std::vector<float> x = r.Tones({{1500.0f, 60000.0f}, {3000.0f, 60000.0f}}), y(r.N, 0.0f);
        std::mt19937 rng(5);
        std::normal_distribution<float> noise(0.0f, 2000.0f);
        for (float& v : x) v += noise(rng);
        const std::vector<float> mx = r.Magnitudes(x);
        for (int k = 0; k <= r.N / 2; ++k) {
            r.ch->tone_reference[k] = 0.1f * mx[k] + 1.0f;
            r.ch->tone_mask[k] = k == 32 || k == 64;
        }
        r.ch->ColumnStep(r.spectrum.data(), x.data(), x.data(), y.data(), false);
        m[on] = r.Magnitudes(y);
        for (int k = 1; k < r.N / 2; ++k)
            ASSERT_LE(m[on][k], 1.2f * r.ch->bin_limit[2 * k] * 1.001f + RoundOff(y)) << on << " bin " << k;
    }
    auto around = [](const std::vector<float>& v) {
        double s = 0.0;
        for (int k = 26; k <= 38; ++k)
            if (k != 32) s += v[k];
        return s;
    };
    EXPECT_LT(around(m[1]), 0.8 * around(m[0]));
}

// The weight of the low-band passes: a frame whose clipped low band keeps all its energy below
// the pass edge (nothing to clip, rho = 1) gets Z = 1; without passes it is 0.
TEST(ClipColumnStep, LowBandPassWeight) {
    struct Row {
        const char* name;
        int passes;
        float amp;
        float lo, hi;  // expected range of Z
    };
    for (const Row& row : {Row{"quiet low tone, rho = 1", 2, 3000.0f, 1.0f, 1.0f},
                           Row{"no passes", 0, 3000.0f, 0.0f, 0.0f}}) {
        ColumnRig r(10);
        r.Strict(6);
        r.ch->lowband_passes = row.passes;
        std::vector<float> x = r.Tones({{300.0f, row.amp}}), y(r.N, 0.0f);
        r.ch->ColumnStep(r.spectrum.data(), x.data(), x.data(), y.data(), false);
        EXPECT_GE(r.ch->pass_weight, row.lo) << row.name;
        EXPECT_LE(r.ch->pass_weight, row.hi) << row.name;
    }
}

// Block shaping by frame order: order 11 shapes short blocks only and hands back the other
// buffer; order 12 shapes both and hands back the same buffer below long_block_iterations; order
// 10 shapes no blocks (without small_filter).
TEST(ClipIterations, BlockShapingByFrameOrder) {
    struct Row {
        int order, j;
        int expected;  // buffer returned for b = 0
    };
    for (const Row& row : {Row{10, 0, 0}, Row{11, 0, 1}, Row{12, 0, 0}, Row{12, 1, 0}, Row{12, 2, 1}}) {
        ColumnRig r(row.order);
        r.Strict(6);
        std::vector<float> x = r.Tones({{1000.0f, 50000.0f}});
        int32_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
        float o5 = 0.0f;
        r.ch->Analyze(r.spectrum.data(), x.data(), x.data(), &o1, &o2, &o3, &o4, &o5);
        r.ch->long_block_iterations = 2;
        EXPECT_EQ(r.ch->Shape(r.spectrum.data(), row.j, 0, 3, o1, 0.0f, o2, 3, false, true), row.expected)
            << "order " << row.order << " j " << row.j;
    }
}
