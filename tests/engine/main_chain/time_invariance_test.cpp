// Linear blocks of the main chain alone, run through the whole framework on noise and on a
// percussive signal, and again on the same input delayed by 1, 37, 256 and 1,000 samples: a
// time-invariant block gives the same output, delayed by as much, wherever the chain's frames
// fall. The forms that work sample by sample (the pass-through and the recursive high-pass) must
// agree within -100 dB of the output. The forms that filter each windowed frame's spectrum
// (the FFT output filter, the phase rotator and the low-latency rotator's per-bin correction)
// depend on where the frames fall by their construction; their artefact is printed for the
// record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dsp/filters/output_filter.h"
#include "engine/frameworks/framework_test_support.h"
#include "platform/cpu.h"
#include "support/test_labels.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 36000;  // 0.75 s: three kicks
const std::vector<int> kDelays = {1, 37, 256, 1000};
// For the per-frame forms, whose artefact is only printed: a quarter of the hop, the worst.
const std::vector<int> kQuarterHop = {256};

// Kicks: a falling 45 Hz sweep with a fast decay five times a second, over a little noise.
std::vector<float> percussive(int n) {
    std::vector<float> x(size_t(n), 0.0f);
    std::mt19937 gen(5);
    std::normal_distribution<float> d(0.0f, 100.0f);
    for (float& v : x) v = d(gen);
    for (int k = 3000; k < n; k += kRate / 5)
        for (int i = 0; i < 9000 && k + i < n; ++i) {
            const double t = double(i) / kRate;
            x[size_t(k + i)] +=
                float(12000.0 * std::exp(-25.0 * t) * std::sin(2.0 * M_PI * (45.0 * t + 2.0 * (1.0 - std::exp(-40.0 * t)))));
        }
    return x;
}

using Setup = std::function<void(RealChain&)>;

std::vector<float> run_chain(const Setup& setup, const std::vector<float>& in, int order) {
    RealChain rc;
    setup(rc);
    std::vector<float> left, right;
    auto fw = chain_framework(rc.chain.get(), params_48k(order), 2);
    feed_stereo(*fw, in, in, left, right);
    fw->Stop();
    return left;
}

// Error power of b against a over a's power (dB), b taken d samples later, past the framework's
// start.
double difference_db(const std::vector<float>& a, const std::vector<float>& b, int d, int order) {
    double e = 0.0, s = 0.0;
    for (size_t i = size_t(4 << order); i + size_t(d) < a.size(); ++i) {
        const double u = a[i], v = b[i + size_t(d)];
        e += (u - v) * (u - v);
        s += u * u;
    }
    EXPECT_GT(s, 0.0) << "silent output";
    return 10.0 * std::log10(e / s + 1e-40);
}

// The worst, over the delays, of the difference of the aligned outputs (dB); a is the output of
// the undelayed input.
double worst_shift_error_db(const Setup& setup, const std::vector<float>& x, const std::vector<float>& a, int order,
                            const std::vector<int>& delays) {
    double worst = -400.0;
    for (int d : delays) {
        std::vector<float> xd(x.size(), 0.0f);
        for (size_t i = size_t(d); i < x.size(); ++i) xd[i] = x[i - size_t(d)];
        worst = std::max(worst, difference_db(a, run_chain(setup, xd, order), d, order));
    }
    return worst;
}

struct Block {
    const char* name;
    Setup setup;
    bool sampleBySample;  // the block's form is time-invariant
};

void PrintTo(const Block& b, std::ostream* os) { *os << b.name; }

const Setup kPassThrough = [](RealChain&) {};

const Block kBlocks[] = {
    {"PassThrough", kPassThrough, true},
    {"RecursiveHighpass30HzOrder6", [](RealChain& rc) { rc.chain->blockSwitches.iirHighpass = 1; }, true},
    {"RecursiveHighpass120Hz",
     [](RealChain& rc) {
         rc.chain->blockSwitches.iirHighpass = 1;
         rc.settings->filters.highpassFrequency = 120.0f;
     },
     true},
    {"FftLowpass20kHz", [](RealChain& rc) { rc.chain->blockSwitches.lowpassFilter = 1; }, false},
    {"FftHighpass30Hz",
     [](RealChain& rc) {
         rc.chain->blockSwitches.lowpassFilter = 1;
         rc.chain->blocks.outputFilters[1]->settings->highpass_gate = 1;
     },
     false},
    {"PhaseRotator",
     [](RealChain& rc) {
         rc.chain->blockSwitches.phaseRotator = 1;
         rc.settings->phaseRotator.enabled = 1;
     },
     false},
    {"LowLatencyPhaseRotator",
     [](RealChain& rc) {
         rc.chain->blockSwitches.phaseRotatorIir = 1;
         rc.settings->phaseRotator.enabled = 1;
     },
     false},
};

class ChainShift : public ::testing::TestWithParam<Block> {
protected:
    static void SetUpTestSuite() { detect_cpu(); }
    FftUser fft;
};

ORLAVEX_LABELS("threads_elsewhere");
TEST_P(ChainShift, TheBlockGivesTheSameOutputWhereverTheFramesFall) {
    const Block& b = GetParam();
    const bool passThrough = std::string(b.name) == "PassThrough";
    const std::vector<std::pair<const char*, std::vector<float>>> signals = {
        {"noise", gaussian_noise(kFrames, 17)}, {"percussive", percussive(kFrames)}};
    for (const auto& [what, x] : signals) {
        SCOPED_TRACE(what);
        const std::vector<float> a = run_chain(b.setup, x, 11);
        // Every block but the pass-through changes the signal: the comparison is of its work.
        if (!passThrough) {
            EXPECT_GT(difference_db(run_chain(kPassThrough, x, 11), a, 0, 11), -60.0) << "the block did nothing";
        }
        const double db = worst_shift_error_db(b.setup, x, a, 11, b.sampleBySample ? kDelays : kQuarterHop);
        std::printf("%-28s %-10s worst aligned difference %7.1f dB\n", b.name, what, db);
        // Rounding of two single-precision transforms of 2,048 points per frame (about
        // 11 x 2^-24 relative each way, -120 dB) leaves a wide margin below -100 dB.
        if (b.sampleBySample) {
            EXPECT_LT(db, -100.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, ChainShift, ::testing::ValuesIn(kBlocks),
                         [](const ::testing::TestParamInfo<Block>& info) { return std::string(info.param.name); });

}  // namespace
