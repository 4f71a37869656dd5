// The multiplex block as the clipper's composite model: the band limit of its own frame at the
// cut-off the clipper hands it (a tone below the cut-off kept, one above it removed), and its
// own signal's geometry and windows taken from the block's composite frame context.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "engine/multiplex/mpx.h"
#include "platform/fft_table.h"

namespace {

constexpr int kOrder = 12;
constexpr int kT = 1 << kOrder;
constexpr float kRate = 192000.0f;

struct ModelRig {
    int words[4] = {};
    std::unique_ptr<Mpx> mpx{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
    ModelRig() {
        init_fft_specs();
        mpx->SetFftOrder(kOrder);
        mpx->rate = kRate;
    }
};

// Amplitude of the component at bin k of a frame (k a whole number of cycles per frame).
double amplitude(const float* x, int n, int k) {
    double c = 0.0, s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double p = 2.0 * M_PI * double(k) * i / n;
        c += x[i] * std::cos(p);
        s += x[i] * std::sin(p);
    }
    return 2.0 * std::sqrt(c * c + s * s) / n;
}

// Bins 100 (4,687.5 Hz) and 600 (28,125 Hz) at 192 kHz over 4,096 samples.
TEST(CompositeModelOutput, TheFrameKeepsOnlyWhatLiesBelowTheCutOff) {
    struct Row {
        float cutoff;
        bool low_kept, high_kept;
    };
    const Row rows[] = {{16000.0f, true, false}, {30000.0f, true, true}, {3000.0f, false, false}};
    constexpr int kLow = 100, kHigh = 600;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cutoff);
        ModelRig rig;
        Mpx& m = *rig.mpx;
        m.SetCutoffHz(r.cutoff);
        EXPECT_EQ(m.CutoffHz(), r.cutoff);
        for (int i = 0; i < kT; ++i)
            m.model_frame[i] = float(1000.0 * std::sin(2.0 * M_PI * kLow * i / kT) +
                                     500.0 * std::cos(2.0 * M_PI * kHigh * i / kT));
        m.BandLimitFrame();
        const double low = amplitude(m.model_frame, kT, kLow), high = amplitude(m.model_frame, kT, kHigh);
        if (r.low_kept)
            EXPECT_NEAR(low, 1000.0, 0.1);
        else
            EXPECT_LT(low, 0.01);
        if (r.high_kept)
            EXPECT_NEAR(high, 500.0, 0.05);
        else
            EXPECT_LT(high, 0.01);
    }
}

// The own signal follows the composite frame context: its length, its overlap, its analysis
// window for the completed part and its tail gain for the provisional end; without a context
// (or with windows built for another geometry) there is none. A reset clears the carried tail.
TEST(CompositeModelOutput, TheSignalFollowsTheFrameContext) {
    ModelRig rig;
    Mpx& m = *rig.mpx;
    EXPECT_EQ(m.ModelSignal().length, 0);
    SpectralContext* windows = alloc_spectral_context(kT);
    ASSERT_NE(windows, nullptr);
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainContext fx;
    fx.scratchPool = pool.get();
    fx.frameSize = kT;
    fx.overlap = fx.tail = kT / 2;
    fx.fftOrder = kOrder;
    fx.sampleRate = kRate;
    fx.spectral = windows;
    fx.SetFrame(false);
    m.frame_context = &fx;
    EXPECT_EQ(m.ModelSignal().length, 0) << "windows not built yet";
    SpectralContext::Configure(windows, &fx, false);
    const CompositeModelSignal s = m.ModelSignal();
    EXPECT_EQ(s.length, kT);
    EXPECT_EQ(s.overlap, kT / 2);
    EXPECT_EQ(s.window_a, windows->analysis);
    EXPECT_EQ(s.window_b, windows->tail);
    EXPECT_EQ(s.frame, m.model_frame);
    EXPECT_EQ(s.tail, m.model_tail);
    EXPECT_EQ(s.output, m.model_output);
    // An unchanged programme, windowed as the chain's frames are, comes out whole once the
    // overlap is filled.
    const int U = kT / 2;
    std::vector<double> x(8 * kT);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 1000.0 * std::sin(0.003 * double(i));
    double worst = 0.0;
    for (int f = 0; f < 14; ++f) {
        for (int i = 0; i < kT; ++i) m.model_frame[i] = float(x[size_t(f * U + i)] * windows->window[i]);
        composite_model_overlap_add(s);
        if (f >= 1)
            for (int i = 0; i < U; ++i) worst = std::max(worst, std::fabs(m.model_output[i] - x[size_t(f * U + i)]));
    }
    EXPECT_LT(worst, 0.01);
    m.Reset();
    for (int i = 0; i < kT; ++i) ASSERT_EQ(m.model_tail[i], 0.0f);
    m.frame_context = nullptr;
    free_spectral_context(windows);
}

}  // namespace
