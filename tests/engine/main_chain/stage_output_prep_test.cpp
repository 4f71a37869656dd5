// The steps of the closing stages that stand on their own: the exciter's channel swap and its
// feed of the bass side buffer (around a stand-in exciter that adds a known signal), the records
// of the band-pass filters, and the block's emphasis set-up as it lands in emphasis blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "engine/main_chain/stage_output_prep.h"

namespace {

// Distance in floats between the two channels of a buffer: sample i of channel ch sits at ch *
// kStride + i. It is larger than the block lengths used here, so the sample after a block still
// lies within its channel.
constexpr int kStride = 4224;

// A stand-in exciter: adds a known signal to each channel of the block (left: a sine of 0.5
// per sample, right: a ramp), and what it added.
struct StandInExciter {
    // The two channels get different shapes so that an exchange shows. At i = 2 the left gains
    // about 84.15 and the right 6; at i = 0 both gain nothing.
    static float Added(int ch, int i) { return ch == 0 ? 100.0f * std::sin(0.5f * float(i)) : 3.0f * float(i); }
    // Adds in place, so a caller that needs the input afterwards must copy it first. Channels from
    // C upwards stay as they were.
    static void Run(std::vector<float>& block, int C, int n) {
        for (int ch = 0; ch < C; ++ch)
            for (int i = 0; i < n; ++i) block[size_t(ch * kStride + i)] += Added(ch, i);
    }
};

// Both channels are filled whatever channel count the caller goes on to use, and samples from n on
// stay zero. The differing offsets and slopes keep left and right apart.
std::vector<float> programme(int n) {
    std::vector<float> b(2 * kStride, 0.0f);
    for (int i = 0; i < n; ++i) {
        b[size_t(i)] = 1000.0f + float(i);
        b[size_t(kStride + i)] = -500.0f - 2.0f * float(i);
    }
    return b;
}

TEST(StageOutputPrep, ExciterSwapExchangesOrCrossesWhatTheExciterAdded) {
    const int n = 64;
    for (bool difference : {false, true}) {
        // The input has to outlive the in-place exciter, because the swap is given both signals
        // and the expected values are built from it.
        const std::vector<float> O = programme(n);
        std::vector<float> block = O;
        StandInExciter::Run(block, 2, n);
        // The swap overwrites the block, so the excited signal is kept for the comparison.
        const std::vector<float> excited = block;
        exciter_swap(block.data(), O.data(), kStride, n, difference);
        for (int i = 0; i < n; ++i) {
            const float L = block[size_t(i)], R = block[size_t(kStride + i)];
            // At i = 2 the input is 1002 and -504, and the excited block 1086.15 and -498. With
            // difference set the outputs are -498 and 1086.15; without it they are 1002 + 6 = 1008
            // and -504 + 84.15 = -419.85. The first case only moves values and is compared
            // exactly, while the second adds floats and is allowed rounding.
            if (difference) {
                // The difference output has its channels exchanged.
                EXPECT_EQ(L, excited[size_t(kStride + i)]) << i;
                EXPECT_EQ(R, excited[size_t(i)]) << i;
            } else {
                // Each channel keeps its input and takes the other channel's added signal.
                EXPECT_FLOAT_EQ(L, O[size_t(i)] + StandInExciter::Added(1, i)) << i;
                EXPECT_FLOAT_EQ(R, O[size_t(kStride + i)] + StandInExciter::Added(0, i)) << i;
            }
        }
        // Nothing past the block's samples is touched.
        EXPECT_EQ(block[size_t(n)], excited[size_t(n)]);
        EXPECT_EQ(block[size_t(kStride + n)], excited[size_t(kStride + n)]);
    }
}

TEST(StageOutputPrep, SideBufferGrowsByWhatTheExciterAdded) {
    const int n = 48;
    // One channel checks that the second half of the side buffer is left alone. Both starting
    // toggles must give the same sums.
    for (int C : {1, 2})
        for (uint8_t start : {uint8_t(0), uint8_t(1)}) {
            const std::vector<float> O = programme(n);
            std::vector<float> block = O;
            StandInExciter::Run(block, C, n);
            std::vector<float> S(2 * kStride, 0.0f);
            // A sawtooth from 0 to 24 gives the buffer earlier content, so overwriting it instead
            // of adding to it would fail. As 4224 % 97 is 53, the second channel starts at 13.25,
            // out of step with the first.
            for (int i = 0; i < 2 * kStride; ++i) S[size_t(i)] = 0.25f * float(i % 97);
            const std::vector<float> before = S;
            uint8_t toggle = start;
            exciter_side_feed(S.data(), block.data(), O.data(), kStride, C, n, toggle);
            // The toggle flips once per call, 0 to 1 or 1 to 0, and not once per channel.
            EXPECT_EQ(toggle, start ^ 1) << C;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i) {
                    const size_t j = size_t(ch * kStride + i);
                    // For ch = 1 and i = 2 the buffer holds 13.75: with two channels it must
                    // become 19.75, with one it stays 13.75.
                    const float want = ch < C ? before[j] + StandInExciter::Added(ch, i) : before[j];
                    // The tolerance has an absolute part for sums near zero and a relative part
                    // for larger ones. It leaves room for the bits lost when a small added signal
                    // rides on samples near 1000.
                    EXPECT_NEAR(S[j], want, 1e-3f * (1.0f + std::fabs(want))) << C << " " << ch << " " << i;
                }
            EXPECT_EQ(S[size_t(n)], before[size_t(n)]);
        }
}

TEST(StageOutputPrep, BandpassRecords) {
    struct Row {
        const char* name;
        BandpassInputs in;
        uint8_t lowpassFilter, phaseLinear, postFilter, precise;
        // Expected records of the two filters. In each row the second has its low-pass 500 Hz
        // above F and its high-pass on, and follows the phase and post-filter switches, which
        // leave the first at 0. The first loses its high-pass when the filter switch or the
        // high-pass byte is off, or for a difference of the low-pass only; a difference of the
        // high-pass alone moves its low-pass to 100000.
        BandpassRecord one, two;
    };
    // F = 15 kHz, high-pass at 40 Hz.
    const Row rows[] = {
        {"plain", {15000.0f, false, false, false, true}, 1, 1, 0, 1,
         {15000.0f, 40.0f, 1, 0, 0, 1}, {15500.0f, 40.0f, 1, 0, 0, 1}},
        {"no output filter switch", {15000.0f, false, false, false, true}, 0, 1, 0, 0,
         {15000.0f, 40.0f, 0, 0, 0, 0}, {15500.0f, 40.0f, 1, 0, 0, 0}},
        {"no high-pass byte of the filter", {15000.0f, false, false, false, false}, 1, 0, 1, 0,
         {15000.0f, 40.0f, 0, 0, 0, 0}, {15500.0f, 40.0f, 1, 1, 1, 0}},
        {"Difference of the low-pass only", {15000.0f, true, true, false, true}, 1, 1, 0, 1,
         {15000.0f, 40.0f, 0, 0, 0, 1}, {15500.0f, 40.0f, 1, 0, 0, 1}},
        {"Difference of the high-pass", {15000.0f, true, false, true, true}, 1, 1, 0, 1,
         {100000.0f, 40.0f, 1, 0, 0, 1}, {15500.0f, 40.0f, 1, 0, 0, 1}},
        {"Difference of both", {15000.0f, true, true, true, true}, 1, 0, 1, 1,
         {15000.0f, 40.0f, 1, 0, 0, 1}, {15500.0f, 40.0f, 1, 1, 1, 1}},
    };
    for (const Row& r : rows) {
        OutputPrepSwitches sw;
        sw.highpass_frequency = 40.0f;
        sw.lowpass_filter = r.lowpassFilter;
        sw.phase_linear = r.phaseLinear;
        sw.post_filter_artifacts = r.postFilter;
        sw.precise = r.precise;
        for (int f = 1; f <= 2; ++f) {
            const BandpassRecord got = f == 1 ? bandpass_record_1(sw, r.in) : bandpass_record_2(sw, r.in);
            const BandpassRecord& want = f == 1 ? r.one : r.two;
            // Exact comparison works for the frequencies because 15000, 15500, 100000 and 40 are
            // whole numbers that a float holds exactly.
            EXPECT_EQ(got.lowpass, want.lowpass) << r.name << ", filter " << f;
            EXPECT_EQ(got.highpass, want.highpass) << r.name << ", filter " << f;
            EXPECT_EQ(got.highpass_on, want.highpass_on) << r.name << ", filter " << f;
            EXPECT_EQ(got.non_phase_linear, want.non_phase_linear) << r.name << ", filter " << f;
            EXPECT_EQ(got.post_filter, want.post_filter) << r.name << ", filter " << f;
            EXPECT_EQ(got.precise, want.precise) << r.name << ", filter " << f;
        }
    }
}

// The emphasis blocks of one worker with recognisable starting values: every flag 7, every time
// 999, modes 5 (final emphasis 1: mode 1).
struct EmphasisBlocks {
    std::unique_ptr<Emphasis<false, false>> final_[3], output[3], route[2];
    std::unique_ptr<Emphasis<false, true>> phase[2];
    // Holds raw pointers into the blocks owned above, so it must not be used after this object is
    // gone.
    WorkerEmphasis view;
    EmphasisBlocks() {
        for (int i = 0; i < 3; ++i) {
            final_[i].reset(new Emphasis<false, false>(true, nullptr));
            output[i].reset(new Emphasis<false, false>(false, nullptr));
            view.final_[i] = final_[i].get();
            view.output[i] = output[i].get();
        }
        for (int i = 0; i < 2; ++i) {
            route[i].reset(new Emphasis<false, false>(false, nullptr));
            phase[i].reset(new Emphasis<false, true>(false, nullptr));
            view.route[i] = route[i].get();
            view.phase[i] = phase[i].get();
        }
        // The lambda is generic because the phase blocks are a different template instance from
        // the others.
        Each([](auto& e) {
            // 7 is neither 0 nor 1, the flag values the set-up is expected to write, so a 7 left
            // afterwards shows a field that was not written.
            e.tables_mode = e.custom_time = e.analog_phase = 7;
            e.time_us = 999.0f;
            e.mode = 5;
        });
        // Must follow the loop above, which would reset it to 5. The distinct value makes a mode
        // of 1 in another block stand out from the starting 5.
        final_[0]->mode = 1;
    }
    template <class F>
    void Each(F f) {
        for (auto& e : final_) f(*e);
        for (auto& e : output) f(*e);
        for (auto& e : route) f(*e);
        for (auto& e : phase) f(*e);
    }
};

// flat, custom, time, mode, phase of a block after the set-up (7, 7, 999, 5, 7: unchanged).
struct Fields {
    int flat, custom;
    float time;
    int mode, phase;
};
template <class E>
Fields fields(const E& e) {
    return {e.tables_mode, e.custom_time, e.time_us, e.mode, e.analog_phase};
}

TEST(StageOutputPrep, EmphasisSetupTable) {
    struct Row {
        const char* name;
        uint8_t a, b, nonlinear;
        // final 1-3, phase 1-2, output 1-3, route 1-2
        Fields want[10];
    };
    // Emphasis custom switch 1, time constant 75; route settings (0, 30) and (1, 60); the
    // second-path emphasis switch 1.
    const Row rows[] = {
        {"neither override",
         0, 0, 1,
         {{0, 1, 75, 1, 7}, {7, 7, 999, 5, 7}, {7, 7, 999, 5, 7},
          {0, 1, 75, 5, 0}, {7, 7, 999, 5, 0},
          {0, 1, 75, 5, 7}, {0, 1, 75, 5, 7}, {0, 1, 999, 5, 7},
          {0, 0, 30, 5, 7}, {0, 1, 60, 5, 7}}},
        {"override A",
         1, 0, 1,
         {{0, 0, 999, 1, 7}, {7, 1, 75, 5, 7}, {0, 0, 999, 5, 7},
          {0, 0, 999, 1, 1}, {7, 1, 75, 5, 1},
          {0, 0, 999, 1, 7}, {0, 0, 999, 5, 7}, {0, 0, 999, 5, 7},
          {0, 0, 30, 5, 7}, {0, 1, 60, 5, 7}}},
        {"override A, linear de-emphasis",
         1, 0, 0,
         {{0, 0, 999, 1, 7}, {7, 1, 75, 5, 7}, {0, 0, 999, 5, 7},
          {0, 0, 999, 1, 0}, {7, 1, 75, 5, 0},
          {0, 0, 999, 1, 7}, {0, 0, 999, 5, 7}, {0, 0, 999, 5, 7},
          {0, 0, 30, 5, 7}, {0, 1, 60, 5, 7}}},
        {"override B (flat)",
         0, 1, 1,
         {{1, 0, 999, 1, 7}, {7, 1, 75, 5, 7}, {1, 0, 999, 5, 7},
          {1, 0, 999, 1, 0}, {7, 1, 75, 5, 0},
          {1, 0, 999, 1, 7}, {1, 0, 999, 5, 7}, {1, 0, 999, 5, 7},
          {0, 0, 30, 5, 7}, {0, 1, 60, 5, 7}}},
    };
    for (const Row& r : rows) {
        OutputPrepSwitches sw;
        sw.override_a = r.a;
        sw.override_b = r.b;
        sw.nonlinear_deemphasis = r.nonlinear;
        sw.custom = 1;
        sw.time_constant = 75.0f;
        sw.route_custom[0] = 0, sw.route_time[0] = 30.0f;
        sw.route_custom[1] = 1, sw.route_time[1] = 60.0f;
        sw.second_path_emphasis = 1;
        // Fresh blocks for each row, so that an unwritten field shows its starting value and not
        // the previous row's result.
        EmphasisBlocks e;
        // The set-up is worked out from the switches alone and then written through the view, so
        // the results are read back from the owning pointers.
        apply_emphasis_setup(emphasis_setup(sw), e.view);
        // The order here must match both the columns of want and the names below, since the three
        // are paired by index.
        const Fields got[10] = {fields(*e.final_[0]), fields(*e.final_[1]), fields(*e.final_[2]),
                                fields(*e.phase[0]),  fields(*e.phase[1]),  fields(*e.output[0]),
                                fields(*e.output[1]), fields(*e.output[2]), fields(*e.route[0]),
                                fields(*e.route[1])};
        static const char* names[10] = {"final 1",  "final 2",  "final 3",  "phase 1", "phase 2",
                                        "output 1", "output 2", "output 3", "route 1", "route 2"};
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(got[i].flat, r.want[i].flat) << r.name << ", " << names[i];
            EXPECT_EQ(got[i].custom, r.want[i].custom) << r.name << ", " << names[i];
            EXPECT_EQ(got[i].time, r.want[i].time) << r.name << ", " << names[i];
            EXPECT_EQ(got[i].mode, r.want[i].mode) << r.name << ", " << names[i];
            EXPECT_EQ(got[i].phase, r.want[i].phase) << r.name << ", " << names[i];
        }
    }
}

}  // namespace
