// The Voza Ziri band stage on real transforms and window sets: a sine at the peak frequency
// comes out as its odd harmonics (the upper slope lowering the higher ones), the meter follows
// the output's energy, volume 0 adds nothing, the frame is never written, and the per-bin
// harmonic allowance runs only with a drop steepness above 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/bass/bass_in_your_face.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/frame_context.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = BassInYourFace_Wideband::kChannelFloats;
constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;

struct StageRig {
    explicit StageRig(int order = 12) : fc(order) { record.fft_work = fft_work.data(); }
    int N() const { return fc.N; }
    // Frame j of a continuous sine in channel c, shaped by the frame window as the chain hands
    // its frames over.
    void Sine(int c, int j, double a, double f) {
        const int H = fc.context.hop;
        for (int i = 0; i < N(); ++i)
            frame[size_t(c * kStride + i)] =
                float(a * std::sin(2.0 * kPi * f * double(j * H + i) / kRate)) * fc.windows->window[i];
    }
    void Run(BassInYourFace_Wideband& s, int count = 2) {
        s.Process(&record, &fc.context, frame.data(), output.data(), count, &toggle);
    }
    std::vector<float> Bins(const float* x) const {
        std::vector<float> X(size_t(N() + 2));
        fft_forward(fft_plan_of_order(fc.order), x, X.data(), nullptr);
        std::vector<float> m(size_t(N() / 2 + 1));
        for (size_t k = 0; k < m.size(); ++k) m[k] = std::hypot(X[2 * k], X[2 * k + 1]);
        return m;
    }
    float Near(const std::vector<float>& m, double f, double width = 8.0) const {
        const double B = N() / kRate;
        float best = 0.0f;
        for (int k = int((f - width) * B); k <= int((f + width) * B) + 1; ++k)
            if (k >= 0 && k < int(m.size())) best = std::max(best, m[size_t(k)]);
        return best;
    }

    testsupport::TempDir dir;  // the assertion log of an exhausted pool goes here
    testsupport::ScopedChdir cd{dir.path()};
    testsupport::FrameContext fc;
    std::vector<float> fft_work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
    std::vector<float> frame = std::vector<float>(2 * kStride, 0.0f);
    std::vector<float> output = std::vector<float>(2 * kStride, 0.0f);
    uint8_t toggle = 0;
};

// A band record with its peak at 60 Hz and no per-bin allowance.
BassInYourFaceBandSettings band_at_60(float slope) {
    BassInYourFaceBandSettings b;
    b.lowpass_freq = 60.0f;
    b.drop_per_oct = slope;
    b.drop_steepness = 0.0f;
    b.volume = 1.0f;
    return b;
}

struct Harmonics {
    float fundamental, second, third, fourth, fifth;
};

// Runs frames of a 60 Hz sine through a fresh stage and measures the last frame's output.
Harmonics harmonics_of(BassInYourFaceBandSettings b, int c, float* meter = nullptr, double* energy = nullptr) {
    StageRig rig;
    std::unique_ptr<BassInYourFace_Wideband> s(new BassInYourFace_Wideband(&b));
    for (int j = 0; j < 6; ++j) {
        rig.Sine(0, j, 12000.0, 60.0);
        rig.Sine(1, j, 6000.0, 60.0);
        for (auto& r : s->meters_restart) r = 1;
        rig.Run(*s);
    }
    const std::vector<float> m = rig.Bins(rig.output.data() + c * kStride);
    if (meter) *meter = s->level[c].load();
    if (energy) {
        double e = 0.0;
        for (int i = 0; i < rig.N(); ++i) e += double(rig.output[size_t(c * kStride + i)]) * rig.output[size_t(c * kStride + i)];
        double w = 0.0;
        for (int i = 0; i < rig.N(); ++i) w += double(rig.fc.windows->window[i]) * rig.fc.windows->window[i];
        *energy = std::sqrt((e + 1.0) / w) / 32768.0;  // the meter's figure at gain 1
    }
    return {rig.Near(m, 60.0), rig.Near(m, 120.0, 0.0), rig.Near(m, 180.0), rig.Near(m, 240.0, 0.0),
            rig.Near(m, 300.0)};
}

// The residue keeps some of the fundamental, spread by the frame window over a few bins around
// 60 Hz; the even harmonics (120 Hz just above that spread, 240 Hz) stay far below the odd ones.
TEST(VozaZiriStage, SineAtThePeakGivesOddHarmonicsLoweredByTheUpperSlope) {
    for (int c = 0; c < 2; ++c) {
        float ratio[2] = {};
        for (int i = 0; i < 2; ++i) {
            const float slope = i == 0 ? 12.0f : 24.0f;
            SCOPED_TRACE(testing::Message() << "channel " << c << " slope " << slope);
            float meter = 0.0f;
            double expected = 0.0;
            const Harmonics h = harmonics_of(band_at_60(slope), c, &meter, &expected);
            EXPECT_GT(h.third, 5.0f * h.second);
            EXPECT_GT(h.third, 20.0f * h.fourth);
            EXPECT_GT(h.fifth, 3.0f * h.fourth);
            EXPECT_LT(h.fifth, h.third);
            ratio[i] = h.fifth / h.third;
            EXPECT_NEAR(meter, expected, 1e-4 * expected);
            EXPECT_GT(meter, 0.0f);
        }
        // A steeper slope takes more off the fifth harmonic than off the third.
        EXPECT_LT(ratio[1], 0.5f * ratio[0]) << c;
    }
}

// Orders 9 to 12, stereo and mono: the frame is only read; volume 0 gives silence and a zero
// meter; a mono call leaves the second output channel alone.
TEST(VozaZiriStage, FrameIsOnlyReadAndVolumeZeroAddsNothing) {
    for (int order = 9; order <= 12; ++order)
        for (int count : {1, 2})
            for (float volume : {0.0f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << "order " << order << " channels " << count << " volume " << volume);
                StageRig rig(order);
                BassInYourFaceBandSettings b = band_at_60(24.0f);
                b.drop_steepness = 1.5f;
                b.volume = volume;
                std::unique_ptr<BassInYourFace_Wideband> s(new BassInYourFace_Wideband(&b));
                std::fill(rig.output.begin(), rig.output.end(), 7.0f);
                for (int j = 0; j < 3; ++j) {
                    rig.Sine(0, j, 15000.0, 60.0);
                    rig.Sine(1, j, 9000.0, 45.0);
                    const std::vector<float> before = rig.frame;
                    rig.Run(*s, count);
                    ASSERT_EQ(rig.frame, before);
                }
                double added = 0.0;
                for (int i = 0; i < rig.N(); ++i) added += std::fabs(rig.output[size_t(i)]);
                if (volume == 0.0f) {
                    EXPECT_EQ(added, 0.0);
                    EXPECT_EQ(s->level[0].load(), 0.0f);
                } else {
                    EXPECT_GT(added, 0.0);
                    EXPECT_GT(s->level[0].load(), 0.0f);
                }
                EXPECT_EQ(s->fft_order, order);
                if (count == 1) {
                    EXPECT_EQ(rig.output[size_t(kStride)], 7.0f);
                    EXPECT_EQ(s->level[1].load(), 0.0f);
                }
            }
}

// With a drop steepness above 0 the bins below the look-up limit are held to the allowance the
// frame's own bins give (so the third harmonic, with no bin of the frame near it, shrinks); at 0
// that step does not run and the limit buffer keeps the per-sample allowance.
TEST(VozaZiriStage, DropSteepnessZeroSkipsTheBinAllowance) {
    auto run = [](float d, std::vector<float>* limits, float* fundamentalBin) {
        StageRig rig;
        BassInYourFaceBandSettings b = band_at_60(24.0f);
        b.drop_steepness = d;
        std::unique_ptr<BassInYourFace_Wideband> s(new BassInYourFace_Wideband(&b));
        for (int j = 0; j < 4; ++j) {
            rig.Sine(0, j, 12000.0, 60.0);
            rig.Sine(1, j, 12000.0, 60.0);
            rig.Run(*s);
        }
        // Both channels carry the same sine: the limit buffer of whichever ran last serves.
        limits->assign(s->limits, s->limits + 64);
        *fundamentalBin = rig.Bins(rig.frame.data())[5];
        return rig.Near(rig.Bins(rig.output.data()), 180.0);
    };
    std::vector<float> off, on;
    float X5 = 0.0f;
    const float thirdOff = run(0.0f, &off, &X5);
    const float thirdOn = run(1.5f, &on, &X5);
    EXPECT_LT(off[5], 1e-2f * X5);  // a per-sample allowance, far below the bin
    EXPECT_GE(on[5], X5 * 0.999f);  // raised to the frame's bin
    EXPECT_LT(thirdOn, 0.5f * thirdOff);
    EXPECT_GT(thirdOff, 0.0f);
}

}  // namespace
