// The composite clip transforms (tasks 17, 20, 33, 34 and 36 with the RF stage off): the clipped
// composite within the limit of every position, skip_output, the low-pass back to the block rate,
// the half codes' position ranges, the halves on two threads against one, and which thresholds
// the halves and the join of a split submit clip against.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/fft.h"
#include "support/clip2ch_inline_slot.h"
#include "support/composite_rig.h"

namespace {

using cliptest::CompositeRig;
using cliptest::FftTables;
using cliptest::Pair;

constexpr int kOrder = 10;
constexpr int kN = 1 << kOrder;

enum Task { k17, k20, k33, k34, k36 };
const Task kTasks[] = {k17, k20, k33, k34, k36};
const char* const kNames[] = {"17", "20", "33", "34", "36"};

struct Step {
    int passes = 1;
    float d = 0.2f, w = 1.0f;
    bool skip = false, spectra = false, keep = false;
    bool a = false, b = false;
    int f = 1, E = 6;
};

// The scale each caller passes: the oversampling's amplitude compensated.
float scale_of(Task t) { return t == k17 || t == k33 ? 32768.0f : (t == k34 ? 16384.0f : 8192.0f); }
int lanes_of(Task t) { return t == k17 || t == k33 ? 4 : (t == k34 ? 8 : 16); }

void run(Clip2Ch& e, Task t, int half, float* const pair[2], const float* T, const Step& r) {
    const float x = scale_of(t);
    switch (t) {
    case k17: e.TransformFrame(half, pair, T, r.keep, x); break;
    case k20: e.TransformFrameScaled(half, r.spectra, pair, T, r.keep, x); break;
    case k33: e.TransformFrameShaped(half, pair, T, r.passes, r.keep, x, r.d, r.w); break;
    case k34: e.TransformFrameWide(half, r.spectra, pair, T, r.passes, x, r.d, r.w, r.keep, r.skip); break;
    case k36:
        e.TransformFrameFull(half, r.spectra, pair, T, r.passes, x, r.d, r.w, r.f, r.E, r.a, r.b, r.keep, r.skip);
        break;
    }
}

std::vector<float> thresholds(float base) {
    std::vector<float> T(kN);
    for (int k = 0; k < kN; ++k) T[k] = base * (1.0f + 0.5f * float(std::sin(0.01 * k)));
    return T;
}

// After the clip (hard rule on pass 1, soft record rule after), every composite sub-sample lies
// within +-m_k: for 4 sub-samples the composite the model's post step received, for 8 and 16 the
// oversampled composite the decimation read.
TEST(Clip2ChTransforms, ClippedCompositeStaysWithinTheLimitOfEachPosition) {
    FftTables fft;
    const auto T = thresholds(0.15f);
    for (Task t : kTasks) {
        for (int passes : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "task " << kNames[t] << " passes " << passes);
            CompositeRig rig(kOrder, 48000.0f, 0.03f);
            Pair f(kN, 40 + passes, 9000.0f);
            Step r;
            r.passes = passes;
            run(*rig.e, t, 3, f.p, T.data(), r);
            if (passes == 2) run(*rig.e, t, 3, f.p, T.data(), r);
            const int L = lanes_of(t);
            const float* c = L == 4 ? rig.model->seen.data() : rig.e->oversampled;
            const float x = scale_of(t);
            int at_limit = 0;
            for (int k = 0; k < kN; ++k) {
                const float m = T[k] * x / 2.0f;
                for (int j = 0; j < L; ++j) {
                    ASSERT_LE(std::fabs(c[k * L + j]), m * (1.0f + 1e-6f)) << k << " " << j;
                    at_limit += std::fabs(c[k * L + j]) >= m * 0.999f;
                }
            }
            if (passes == 1) {
                EXPECT_GT(at_limit, kN / 8);  // the limit really bound
            }
        }
    }
}

// skip_output: the pair stays as it was; the excess record and the model (its record kept) still
// see the pass.
TEST(Clip2ChTransforms, SkipOutputLeavesThePairUnchanged) {
    FftTables fft;
    const auto T = thresholds(0.15f);
    for (Task t : {k34, k36}) {
        SCOPED_TRACE(kNames[t]);
        CompositeRig rig(kOrder);
        Pair f(kN, 5, 9000.0f), in(f);
        Step r;
        r.skip = true;
        r.keep = true;
        run(*rig.e, t, 3, f.p, T.data(), r);
        EXPECT_EQ(f.l, in.l);
        EXPECT_EQ(f.r, in.r);
        EXPECT_EQ(rig.model->posts, 1);
        int recorded = 0;
        for (int i = 0; i < 4 * kN; ++i) recorded += rig.model->record[i] != 0.0f;
        EXPECT_GT(recorded, 2 * kN);
        double rec = 0.0;
        for (int i = 0; i < kN * lanes_of(t); ++i) rec += rig.e->excess_record[i];
        EXPECT_GT(rec, 0.0);
        r.skip = false;
        run(*rig.e, t, 3, f.p, T.data(), r);
        EXPECT_NE(f.l, in.l);
    }
}

// Without a model and with a limit that never binds, a transform is the low-pass of the block
// rate: per bin, the gain is 1 up to the taper, 0 from 18.7 kHz, and between them it falls along
// a linear mask from 17.5 kHz to 18.7 kHz (the taper's ends fall on bins of the frame: within
// two bins' worth of the ideal line).
TEST(Clip2ChTransforms, PostProcessLeavesNothingAtOrAbove18700Hz) {
    FftTables fft;
    const std::vector<float> T(kN, 100.0f);
    const float rate = 48000.0f;
    for (Task t : kTasks) {
        SCOPED_TRACE(kNames[t]);
        CompositeRig rig(kOrder, rate);
        rig.e->composite = nullptr;
        Pair f(kN, 9, 5000.0f), in(f);
        run(*rig.e, t, 3, f.p, T.data(), Step());
        std::vector<float> X(kN + 2), Y(kN + 2);
        const FftSpec* plan = fft_specs[kOrder - 1];
        fft_forward(plan, in.l.data(), X.data(), nullptr);
        fft_forward(plan, f.l.data(), Y.data(), nullptr);
        float last = 2.0f;
        for (int k = 1; k <= kN / 2; ++k) {
            const float hz = float(k) * rate / kN;
            const float g = std::abs(std::complex<float>(Y[2 * k], Y[2 * k + 1])) /
                            std::abs(std::complex<float>(X[2 * k], X[2 * k + 1]));
            if (hz < 17400.0f) EXPECT_NEAR(g, 1.0f, 1e-3f) << hz;
            else if (hz >= 18700.0f) EXPECT_LT(g, 1e-4f) << hz;
            else {
                const float linear = std::min(std::max((18700.0f - hz) / 1200.0f, 0.0f), 1.0f);
                EXPECT_NEAR(g, linear, 2.0f * rate / kN / 1200.0f) << hz;
                EXPECT_LE(g, last + 1e-4f) << hz;
            }
            last = g;
        }
    }
}

// Half 1 writes only the first half of the pair and half 2 only the second; the two together
// touch every position once (half 2 after half 1 changes nothing of the first half).
TEST(Clip2ChTransforms, HalfCodesCoverEachPositionOnce) {
    FftTables fft;
    const auto T = thresholds(0.15f);
    for (Task t : kTasks) {
        SCOPED_TRACE(kNames[t]);
        CompositeRig rig(kOrder);
        Pair f(kN, 13, 9000.0f), in(f);
        run(*rig.e, t, 1, f.p, T.data(), Step());
        for (int i = kN / 2; i < kN + 8; ++i) ASSERT_EQ(f.l[i], in.l[i]) << i;
        int changed = 0;
        for (int i = 0; i < kN / 2; ++i) changed += f.l[i] != in.l[i];
        EXPECT_GT(changed, kN / 4);
        const Pair afterFirst(f);
        run(*rig.e, t, 2, f.p, T.data(), Step());
        for (int i = 0; i < kN / 2; ++i) ASSERT_EQ(f.l[i], afterFirst.l[i]) << i;
        for (int i = kN; i < kN + 8; ++i) ASSERT_EQ(f.r[i], in.r[i]) << i;
        changed = 0;
        for (int i = kN / 2; i < kN; ++i) changed += f.r[i] != in.r[i];
        EXPECT_GT(changed, kN / 4);
        // The excess record of the hard rule: half 1's positions only, then half 2's.
        if (t == k33 || t == k34 || t == k36) {
            const int L = lanes_of(t);
            for (int i = kN * L; i < kN * L + 16; ++i) EXPECT_EQ(rig.e->excess_record[i], 0.0f);
        }
    }
}

// Both halves of a split frame on two threads (half 2 on a plain second thread while half 1 runs)
// give the same bits as on one thread, for every transform, the RF stage off and on.
TEST(Clip2ChTransforms, HalvesOnTwoThreadsGiveTheBitsOfOneThread) {
    FftTables fft;
    struct Case {
        Task t;
        bool a, b;
        int passes;
        float limit, level;  // the RF cases over-modulate, so that their windows exceed the mask
    } cases[] = {{k17, false, false, 1, 0.12f, 12000.0f}, {k20, false, false, 1, 0.12f, 12000.0f},
                 {k33, false, false, 2, 0.12f, 12000.0f}, {k34, false, false, 2, 0.12f, 12000.0f},
                 {k36, false, false, 2, 0.12f, 12000.0f}, {k36, true, false, 3, 2.0f, 30000.0f},
                 {k36, false, true, 3, 2.0f, 30000.0f}};
    const bool wideBefore = sse2_enabled.load();
    const int count = int(std::size(cases));
    for (int n = 0; n < 2 * count; ++n) {
        const int form = n / count;
        const Case& c = cases[n % count];
        // Both forms of the rules and band steps: four-wide (SSE2, always there on x86-64), plain.
        sse2_enabled.store(form == 0);
        SCOPED_TRACE(testing::Message() << "task " << kNames[c.t] << " a " << c.a << " b " << c.b << " form " << form);
        const auto T = thresholds(c.limit);
        CompositeRig one(kOrder, 48000.0f, 0.03f), two(kOrder, 48000.0f, 0.03f);
        Pair f1(kN, 17, c.level), f2(f1);
        Step r;
        r.a = c.a;
        r.b = c.b;
        for (int pass = 1; pass <= c.passes; ++pass) {
            r.passes = pass;
            r.f = pass + 3;  // late passes of six: the RF stage marks and the band steps run
            // The poster's share first: the tables of the full transform are built before the split.
            one.e->PrepareTransformFull(r.f, r.E, r.a, r.b);
            two.e->PrepareTransformFull(r.f, r.E, r.a, r.b);
            one.e->SplitFrame(f1.p, false);
            run(*one.e, c.t, 1, f1.p, T.data(), r);
            run(*one.e, c.t, 2, f1.p, T.data(), r);
            one.e->JoinFrame(f1.p, T.data(), false, 32768.0f);
            two.e->SplitFrame(f2.p, false);
            std::thread job([&] { run(*two.e, c.t, 2, f2.p, T.data(), r); });
            run(*two.e, c.t, 1, f2.p, T.data(), r);
            job.join();
            two.e->JoinFrame(f2.p, T.data(), false, 32768.0f);
        }
        EXPECT_EQ(f1.l, f2.l);
        EXPECT_EQ(f1.r, f2.r);
        EXPECT_NE(f1.l, Pair(kN, 17, c.level).l);
        if (c.a || c.b) {
            // Both halves found overshoot (each in its own area).
            for (int h = 0; h < 2; ++h) {
                float most = 0.0f;
                for (int g = 0; g < Clip2Ch::kOvershoot; ++g) most = std::max(most, two.e->rf_overshoot[h][g]);
                EXPECT_GT(most, 1.0f) << "half " << h + 1;
            }
        }
    }
    sse2_enabled.store(wideBefore);
}

// A split submit (both halves on the caller through a record that is not waited for): the halves
// clip the composite against the split thresholds, the join rebuilds the frame's edges against the
// whole-frame thresholds; an unsplit submit clips the whole frame against the whole-frame
// thresholds. The two are made different on purpose (split twice the whole frame's), so a half
// clipped against the wrong ones misses the limit it must reach by half.
TEST(Clip2ChTransforms, SubmitsClipHalvesToTheSplitThresholdsAndWholeFramesAndJoinsToTheWhole) {
    FftTables fft;
    const std::vector<float> whole(kN + 8, 0.3f), split(kN + 8, 0.6f);
    const float* bounds[2] = {whole.data(), whole.data()};
    for (int run = 0; run < 4; ++run) {
        const bool scaled = run & 1, halves = run < 2;
        SCOPED_TRACE(testing::Message() << (scaled ? "SubmitTransformScaled" : "SubmitTransform")
                                        << (halves ? " split" : " whole frame"));
        CompositeRig rig(kOrder);
        cliptest::InlineSlot slot;
        rig.e->job = &slot;
        rig.e->job_code = 41;
        rig.e->threaded = halves ? 1 : 0;
        rig.e->clip_thresholds = whole.data();
        rig.e->clip_thresholds_split = split.data();
        Pair f(kN, 61 + run, 14000.0f);
        if (scaled) rig.e->SubmitTransformScaled(f.p, bounds);
        else rig.e->SubmitTransform(f.p, bounds, const_cast<float*>(split.data()), false, 32768.0f);
        // The clipped composite: 16 lanes a position in the scaled transform, else 4.
        const int L = scaled ? 16 : 4;
        const float* c = scaled ? rig.e->oversampled : rig.model->seen.data();
        const float m = (halves ? split[0] : whole[0]) * (scaled ? 8192.0f : 32768.0f) / 2.0f;
        for (int half = 0; half < 2; ++half) {
            SCOPED_TRACE(half + 1);
            float peak = 0.0f;
            for (int k = half * kN / 2; k < (half + 1) * kN / 2; ++k)
                for (int j = 0; j < L; ++j) peak = std::max(peak, std::fabs(c[k * L + j]));
            EXPECT_LE(peak, m * (1.0f + 1e-6f));
            EXPECT_GT(peak, 0.99f * m);  // that limit bound, not the other one
        }
        if (!halves) continue;
        // The join's edges: every channel sample within the whole frame's T[k] x (x = 32768).
        const int Le = 24;  // order 10
        for (int k = 0; k < Le; ++k)
            for (const std::vector<float>* ch : {&f.l, &f.r}) {
                EXPECT_LE(std::fabs((*ch)[k]), whole[k] * 32768.0f) << k;
                EXPECT_LE(std::fabs((*ch)[kN - 1 - k]), whole[k] * 32768.0f) << kN - 1 - k;
            }
    }
}

}  // namespace
