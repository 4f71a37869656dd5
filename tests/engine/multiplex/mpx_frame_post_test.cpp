// The multiplex block's frame post-step: a composite of two channels demodulated and decimated
// by the stereo clipper's post-processing gives the channels back; the sum-only multiplex; the
// side signal and its clamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/clipper/stereo_clipper.h"
#include "engine/multiplex/mpx.h"
#include "platform/fft_table.h"

namespace {

constexpr int kOrder = 10;
constexpr int kN = 1 << kOrder;
constexpr float kRate = 48000.0f;

struct PostRig {
    int words[4] = {};
    std::unique_ptr<Mpx> mpx{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    std::vector<float> l = std::vector<float>(kN), r = std::vector<float>(kN);
    std::vector<float> t0 = std::vector<float>(4 * kN + 8), t1 = std::vector<float>(4 * kN + 8);

    PostRig() {
        init_fft_specs();
        EXPECT_TRUE(e->SetFrame(kRate, kOrder));
        mpx->SetFftOrder(kOrder + 2);
        mpx->rate = mpx->sampleRate = 4.0f * kRate;
        mpx->cutoff = 53000.0f;
        for (int i = 0; i < 4 * kN; ++i) {
            const double t = 2.0 * M_PI * 19000.0 * i / (4.0 * kRate);
            mpx->carrier_full[i] = float(std::sin(2.0 * t));
            mpx->quadrature_full[i] = float(std::cos(2.0 * t));
            mpx->add_full[i] = float(2000.0 * std::sin(t));
        }
        // Programme below 15 kHz, different on the two channels, windowed as the chain's frames
        // are (the subcarrier products then leave no leakage below the pass band's edge).
        for (int j = 0; j < kN; ++j) {
            const double t = 2.0 * M_PI * j / kN;
            const double w = 0.5 - 0.5 * std::cos(t);
            l[j] = float(w * (9000.0 * std::sin(20.0 * t) + 4000.0 * std::sin(250.0 * t + 0.3)));
            r[j] = float(w * (7000.0 * std::sin(31.0 * t + 1.0) - 3000.0 * std::sin(170.0 * t)));
        }
    }
    ~PostRig() { release_fft_specs(); }
    // The four-times composite of the channels in t0 (t1 holds channel 1's interpolation).
    void Compose() {
        float* in[2] = {l.data(), r.data()};
        float* up[2] = {t0.data(), t1.data()};
        e->PrepareInput(3, in, up);
        mpx->CombineFrame(3, t0.data(), t1.data(), kN, false);
    }
};

double rel_error(const std::vector<float>& a, const std::vector<float>& b) {
    double e = 0.0, s = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        e += double(a[i] - b[i]) * double(a[i] - b[i]);
        s += double(b[i]) * b[i];
    }
    return std::sqrt(e / s);
}

TEST(MpxFramePost, CompositeComesBackAsTheTwoChannels) {
    PostRig rig;
    rig.Compose();
    fft_frame_post(rig.mpx.get(), 3, rig.t0.data(), rig.t1.data(), kN, false, 1.0f, false);
    std::vector<float> o0(kN), o1(kN);
    float* up[2] = {rig.t0.data(), rig.t1.data()};
    float* out[2] = {o0.data(), o1.data()};
    rig.e->PostProcess(3, up, out, false);
    EXPECT_LT(rel_error(o0, rig.l), 0.01);  // -40 dB
    EXPECT_LT(rel_error(o1, rig.r), 0.01);
    EXPECT_EQ(rig.mpx->side_valid, 0);
}

TEST(MpxFramePost, SumOnlyMultiplexGivesBothBuffersHalfTheSum) {
    PostRig rig;
    rig.mpx->difference_off = 1;
    rig.Compose();
    const std::vector<float> c = rig.t0;
    fft_frame_post(rig.mpx.get(), 3, rig.t0.data(), rig.t1.data(), kN, true, 0.5f, false);
    for (int i = 0; i < 4 * kN; ++i) {
        const float want = (c[size_t(i)] - rig.mpx->add_full[i]) * 0.5f;
        ASSERT_EQ(rig.t0[size_t(i)], want) << i;
        ASSERT_EQ(rig.t1[size_t(i)], want) << i;
    }
    EXPECT_EQ(rig.mpx->side_valid, 0);  // no side signal without the difference
}

// The side signal: derived only with the side flag; below level 0.707 it is held to
// level x 11,585.237 x the limit curve. The band limit is set at the composite rate here (it
// then changes nothing), so the clamp shows exactly.
TEST(MpxFramePost, SideSignalIsClampedBelowTheLevel) {
    const float limit_curve = 0.5f;
    double peaks[2] = {0.0, 0.0};
    const float levels[2] = {0.8f, 0.5f};
    for (int k = 0; k < 2; ++k) {
        PostRig rig;
        std::fill(std::begin(rig.mpx->side_limit), std::end(rig.mpx->side_limit), limit_curve);
        rig.mpx->cutoff = 4.0f * kRate;
        rig.Compose();
        const std::vector<float> c = rig.t0;
        // Direct: only the side signal, the buffers as they were.
        fft_frame_post(rig.mpx.get(), 3, rig.t0.data(), rig.t1.data(), kN, true, levels[k], true);
        ASSERT_EQ(rig.t0, c);
        EXPECT_EQ(rig.mpx->side_valid, 1);
        for (int i = kN; i < 3 * kN; ++i) peaks[k] = std::max(peaks[k], double(std::fabs(rig.mpx->side_signal[i])));
    }
    const double bound = 0.5 * 11585.237 * limit_curve;
    EXPECT_GT(peaks[0], 1.5 * bound);  // unclamped at 0.8
    EXPECT_LT(peaks[1], 1.0001 * bound);  // clamped at 0.5
    EXPECT_GT(peaks[1], 0.999 * bound);
}

}  // namespace
