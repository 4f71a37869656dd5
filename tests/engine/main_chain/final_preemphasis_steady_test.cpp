// The FM pre-emphasis of the real main chain: a steady 1 kHz tone leaves without lines at the
// chain's block rate (23.4 Hz: a hop of 2,048 samples at 48 kHz) and its double, on the
// transmitter output of a 192 kHz server (the ring at 192 kHz, the chain's frames of 4,096
// samples at 48 kHz overlapping by half, the multiplex at four times the block rate) and on the
// pre-emphasized normal output of a 48 kHz server. The same frames pre-emphasized by the frame's
// own transform (forward transform of the windowed frame, the response, inverse transform: how
// the chain applied its emphasis before) show the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft.h"
#include "support/test_labels.h"

namespace {

constexpr double kTone = 1000.0;
constexpr double kBlockRate = 48000.0 / 2048.0;
constexpr int kOrder = 12;

// The frame apply at the start of stage 29 (the chain's own final pre-emphasis switched off):
// each channel of the block through a 50 us pre-emphasis by the frame's own transform.
struct FrameApply {
    Framework* fw = nullptr;
    std::unique_ptr<Emphasis<false, false>> e{new Emphasis<false, false>(true, nullptr)};
    uint8_t* work = alloc_fft_work_buffer();
    std::vector<float> channel = std::vector<float>((1 << kOrder) + 2);
    FrameApply() {
        e->sample_rate = 48000.0f;
        e->SetFftOrder(kOrder);
        e->AttachScratch(nullptr, work);
        e->Design();
    }
    ~FrameApply() { free_fft_work_buffer(work); }
    static void OnStage(void* self, int worker, int stage, int64_t) {
        auto* f = static_cast<FrameApply*>(self);
        if (stage != 29) return;
        float* block = f->fw->MainWorkerAt(worker).work[0];
        for (int c = 0; c < 2; ++c) {
            float* x = block + size_t(c) * kMainChannelStride;
            std::memcpy(f->channel.data(), x, sizeof(float) * (size_t(1) << kOrder));
            ASSERT_TRUE(emphasis_copy_apply(f->e.get(), kOrder, f->channel.data(), x, f->work));
        }
    }
};

struct Server {
    const char* name;
    double rate;
    bool multiplex;  // the FM output's multiplex (192 kHz); else the normal output stays pre-emphasized
};

struct ToneRun {
    std::vector<float> transmitter, normal;
};

// 3.5 s of the tone (0.1 of full scale in both channels) through the chain, pre-emphasized by
// the chain's final pre-emphasis (50 us, as the engine sets it) or by the frame apply. With the
// multiplex the normal output is de-emphasized.
ToneRun run_tone(const Server& s, bool frameApply) {
    FftUser fft;
    RealChain dc;
    ChainBlockSwitches& b = dc.chain->blockSwitches;
    b.outputPrep.finalPreemphasis = frameApply ? 0 : 1;
    b.outputPrep.emphasisCustom = 1;
    b.outputPrep.emphasisTime = 50.0f;
    int words[4] = {};
    std::unique_ptr<Mpx> mpx(new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr));
    BlockParams p = params_for(float(s.rate), kOrder, false);
    if (s.multiplex) {
        p.oversample_factor = 4;
        p.oversampled_rate = 4.0f * p.block_rate;
    }
    auto fw = chain_framework(dc.chain.get(), p, 1);
    fw->fm_switch = 1;
    fw->deemphasis_switch = s.multiplex ? 1 : 0;
    fw->mpx = mpx.get();
    CompositeState& cs = fw->Composite();
    cs.composite_on = s.multiplex ? 1 : 0;
    cs.multiplex = s.multiplex ? 1 : 0;
    TransmitterRingTap tap;
    tap.Attach(*fw);
    FrameApply apply;
    apply.fw = fw.get();
    if (frameApply) {
        fw->mainStageProbe = &FrameApply::OnStage;
        fw->mainStageProbeContext = &apply;
    }
    const size_t n = size_t(3.5 * s.rate);
    std::vector<float> tone(n);
    for (size_t i = 0; i < n; ++i) tone[i] = float(0.1 * std::sin(2.0 * M_PI * kTone * double(i) / s.rate));
    ToneRun run;
    std::vector<float> right;
    feed_stereo(*fw, tone, tone, run.normal, right);
    fw->Stop();
    run.transmitter = tap.samples;
    return run;
}

// The strongest of the lines at the tone plus and minus one and two times the block rate, in dB
// under the tone, over 2 s of x at rate before its last quarter second (the frames still in
// flight). The tone, fitted over the span (whole periods), is taken out first, so that the
// 4-term Blackman-Harris window's leakage of it (-128 dB at 23.4 Hz off, even over 4 s) does not
// hide the lines.
double block_rate_lines(const std::vector<float>& x, double rate) {
    const size_t n = size_t(2.0 * rate), tail = size_t(0.25 * rate);
    EXPECT_GT(x.size(), n + tail + size_t(rate)) << "the first second settles";
    if (x.size() < n + tail + size_t(rate)) return 0.0;
    const size_t from = x.size() - n - tail;
    std::vector<double> r(x.begin() + std::ptrdiff_t(from), x.begin() + std::ptrdiff_t(from + n));
    const auto phase = [&](size_t i, double hz) { return 2.0 * M_PI * hz * double(i) / rate; };
    double c = 0.0, q = 0.0;
    for (size_t i = 0; i < n; ++i) {
        c += r[i] * std::cos(phase(i, kTone));
        q += r[i] * std::sin(phase(i, kTone));
    }
    c *= 2.0 / double(n);
    q *= 2.0 / double(n);
    const double tone = std::hypot(c, q);
    EXPECT_GT(tone, 0.01);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        r[i] -= c * std::cos(phase(i, kTone)) + q * std::sin(phase(i, kTone));
        const double k = 2.0 * M_PI * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(k) + 0.14128 * std::cos(2 * k) - 0.01168 * std::cos(3 * k);
        r[i] *= w;
        sum += w;
    }
    double worst = 0.0;
    for (int k : {-2, -1, 1, 2}) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            re += r[i] * std::cos(phase(i, kTone + k * kBlockRate));
            im += r[i] * std::sin(phase(i, kTone + k * kBlockRate));
        }
        worst = std::max(worst, 2.0 * std::hypot(re, im) / sum);
    }
    return 20.0 * std::log10(worst / tone);
}

class FinalPreemphasisSteady : public ::testing::TestWithParam<Server> {};

// The frame apply leaves the slope of the pre-emphasis at 1 kHz (H'/H = 9e-5 per Hz) times the
// slope of the frame window where the output weight differs from 1: lines about 77 dB under the
// tone. The steady form leaves the single-precision rounding of the windows (a few units in the
// last place: -130 dB and below as lines), the samples under its weight floor (the 36 outermost
// of each frame edge, where window x weight is below 1e-5: at most 72 x 1e-5 of the tone per hop
// of 2,048, -129 dB) and, at 192 kHz, the output weight of the oversampled frames, the same shape
// sampled 3/8 of a 48 kHz sample off the chain's (about 1e-3 of the frame apply's term: -137 dB).
// -110 dB leaves room for the rounding of the chain's other transforms.
// Its threads are the chain's standard workers, whose hand-offs the thread checker sees in the
// closing stages' other runs of the same chain; what it measures is the level of lines.
ORLAVEX_LABELS("threads_elsewhere");
TEST_P(FinalPreemphasisSteady, ToneLeavesWithoutBlockRateLines) {
    const Server& s = GetParam();
    // The pre-emphasized output: the multiplex at four times the block rate, or the normal output.
    const auto pick = [&](const ToneRun& r) -> const std::vector<float>& {
        return s.multiplex ? r.transmitter : r.normal;
    };
    const double rate = s.multiplex ? 4.0 * 48000.0 : s.rate;
    const ToneRun before = run_tone(s, true);
    const ToneRun after = run_tone(s, false);
    const double frameLines = block_rate_lines(pick(before), rate);
    const double steadyLines = block_rate_lines(pick(after), rate);
    EXPECT_GT(frameLines, -90.0) << "the frame apply's lines: the measure sees them";
    EXPECT_LT(steadyLines, -110.0) << "dB under the tone";
    std::printf("%s: %.1f dB (frame apply), %.1f dB (steady)\n", s.name, frameLines, steadyLines);
    if (s.multiplex) {
        // The normal output, de-emphasized by the same steady form, is the tone again.
        const double normalLines = block_rate_lines(after.normal, s.rate);
        EXPECT_LT(normalLines, -110.0) << "dB under the tone, normal output";
        std::printf("%s: normal output %.1f dB\n", s.name, normalLines);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FinalPreemphasisSteady,
                         ::testing::Values(Server{"192 kHz, transmitter output", 192000.0, true},
                                           Server{"48 kHz, pre-emphasized normal output", 48000.0, false}),
                         [](const ::testing::TestParamInfo<Server>& i) { return test_name(i.param.name); });

}  // namespace
