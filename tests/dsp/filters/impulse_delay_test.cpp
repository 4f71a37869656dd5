// Both FIR blocks with a pure d-sample delay kernel: the overlap-added frames give the stream
// delayed by exactly d across frame boundaries, in half and three-quarter overlap framings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../phase/frame_rig.h"
#include "dsp/filters/impulse_fir.h"
#include "dsp/filters/impulse_iir.h"

namespace {

using phasetest::FrameRig;

std::vector<float> noise(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// Worst |out[n] - in[n - d]| over the stream after its first two frames, relative to the peak.
double delay_error(const std::vector<float>& in, const std::vector<double>& out, int d, int from, int to) {
    double worst = 0.0;
    for (int n = from; n < to; ++n) worst = std::max(worst, std::fabs(out[size_t(n)] - in[size_t(n - d)]));
    return worst / 1000.0;
}

struct DelayCase {
    int order;    // frame size 2^order
    int quarter;  // overlap in quarters of the frame: 2 (50 %) or 3 (75 %)
};

class DelayKernel : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayKernel, FftFormDelaysByExactlyD) {
    const DelayCase k = GetParam();
    const int F = 1 << k.order, O = F / 4 * k.quarter;
    for (const int d : {1, 37, F - 1, std::min(3 * F + 5, 12000)}) {
        SCOPED_TRACE("d " + std::to_string(d));
        FrameRig rig;
        rig.Geometry(F, O);
        std::unique_ptr<ImpulseFIR<14>> fir(new ImpulseFIR<14>());
        std::vector<float> kernel(size_t(d) + 1, 0.0f);
        kernel[0] = 1.0f;  // in tap order: the oldest tap, d samples back
        fir->LoadTaps(kernel.data(), d);
        const std::vector<float> in = noise(size_t(F) * 40, 7 + d);
        const std::vector<double> out = rig.Stream(in, 2, [&] {
            fir->Process(&rig.scratch, &rig.context, rig.rows.data(), 2, &rig.toggle, 0, 0.0f);
        });
        const int end = int(in.size()) - F;
        EXPECT_LT(delay_error(in, out, d, 2 * F + d, end), 1e-4);
    }
}

TEST_P(DelayKernel, ShortDirectFormDelaysByD) {
    const DelayCase k = GetParam();
    const int F = 1 << k.order, O = F / 4 * k.quarter;
    for (const int d : {0, 1, 32, 160}) {
        SCOPED_TRACE("d " + std::to_string(d));
        FrameRig rig;
        rig.Geometry(F, O);
        std::unique_ptr<ImpulseIIR> fir(new ImpulseIIR());
        fir->pre_taps = 0;
        fir->post_taps = 200;
        fir->taps[200 - d] = 1.0f;
        const std::vector<float> in = noise(size_t(F) * 40, 3 + d);
        const std::vector<double> out =
            rig.Stream(in, 2, [&] { fir->FilterFrame(&rig.context, rig.rows.data(), 2, &rig.toggle); });
        const int end = int(in.size()) - F;
        // Light overlap joins exactly; heavy overlap normalises its partial sums at the frame's end.
        EXPECT_LT(delay_error(in, out, d, 2 * F + d, end), k.quarter == 2 ? 1e-4 : 2e-2);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders9To12, DelayKernel,
                         ::testing::Values(DelayCase{9, 2}, DelayCase{9, 3}, DelayCase{10, 2}, DelayCase{10, 3},
                                           DelayCase{11, 2}, DelayCase{11, 3}, DelayCase{12, 2}, DelayCase{12, 3}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) {
                             return "order" + std::to_string(info.param.order) + "_overlap" +
                                    std::to_string(25 * info.param.quarter);
                         });

TEST(ImpulseIIR, ToggleAlternatesAndOutOfLimitFramesPass) {
    FrameRig rig;
    rig.Geometry(1024, 512);
    std::unique_ptr<ImpulseIIR> fir(new ImpulseIIR());
    EXPECT_EQ(fir->pre_taps, 20);
    EXPECT_EQ(fir->post_taps, 112);
    fir->pre_taps = 0;
    fir->post_taps = 4096;  // T at the capacity: refused
    for (int i = 0; i < 1024; ++i) rig.Row(0)[i] = float(i);
    fir->FilterFrame(&rig.context, rig.rows.data(), 1, &rig.toggle);
    EXPECT_EQ(rig.toggle, 1);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(rig.Row(0)[i], float(i));
    fir->FilterFrame(&rig.context, rig.rows.data(), 3, &rig.toggle);
    EXPECT_EQ(rig.toggle, 0);
}

}  // namespace
