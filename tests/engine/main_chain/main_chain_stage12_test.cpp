// Stage 12's recursive filters in the main chain run: which of the output high-pass (with its
// Difference bracket), the low-latency phase rotator and the two rotation taps run for each
// setting of the switches, Hear and bypass; and the high-pass over a stream of blocks, worker
// after worker, against the filter's difference equation run straight through the signal.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/filters/output_filter_iir.h"
#include "dsp/phase/phase_rotation.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "support/chain_call_spy.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr double kPi = 3.14159265358979323846;

// A chain with the blocks of stage 12's filters and the two rotation rings, all the test's.
struct FilterChain {
    ProcessingChain chain;
    int32_t order = 6;
    std::unique_ptr<AudioSubchainSettings> settings{new AudioSubchainSettings()};
    std::unique_ptr<OutputFilterIIR> highpass{new OutputFilterIIR(&order)};
    PhaseRotationSettings rotation;
    PhaseRotationIIRSettings rotationIir;
    std::unique_ptr<PhaseRotation> rotator{new PhaseRotation(&rotation)};
    std::unique_ptr<PhaseRotationIIR> rotatorIir{new PhaseRotationIIR(&rotationIir)};
    std::unique_ptr<OldSamples> before{new OldSamples(nullptr, nullptr)};
    std::unique_ptr<OldSamples> after{new OldSamples(nullptr, nullptr)};
    WorkerDifferences differences{chain};
    FilterChain() {
        chain.settings = settings.get();
        chain.blocks.iirFilters[0] = highpass.get();
        chain.blocks.phaseRotation = rotator.get();
        chain.blocks.phaseRotationIIR = rotatorIir.get();
        chain.preRotationHistory = before.get();
        chain.postRotationHistory = after.get();
    }
    ~FilterChain() {
        chain.blocks = ChainBlocks{};
        chain.settings = nullptr;
        chain.preRotationHistory = chain.postRotationHistory = nullptr;
    }
};

using Spy = testsupport::StageCallSpy<12>;

// "Kind" per call: "+" after a Capture whose switch is set, the ring (0 before, 1 after) after
// a tap, the frequency after the high-pass.
std::string tokens(const std::vector<ChainCall>& calls) {
    std::ostringstream out;
    for (const ChainCall& c : calls) {
        if (out.tellp() > 0) out << ' ';
        switch (c.kind) {
        case ChainCallKind::Capture: out << "Capture" << (c.flag ? "+" : ""); break;
        case ChainCallKind::Apply: out << "Apply"; break;
        case ChainCallKind::IirHighpass: out << "Highpass" << c.value; break;
        case ChainCallKind::IirRotation: out << "Rotation"; break;
        case ChainCallKind::RotationTap: out << "Tap" << c.flag; break;
        default: out << "Other"; break;
        }
    }
    return out.str();
}

struct Row {
    const char* name;
    uint8_t hear;
    int32_t hearPoint;
    uint8_t bypass;
    uint8_t highpass, highpassDiff;
    uint8_t rotatorIir, rotatorFft, rotatorLate;
    const char* want;
};

const Row kRows[] = {
    {"all off: both taps here", 0, 99, 0, 0, 0, 0, 0, 0, "Tap0 Tap1"},
    {"high-pass", 0, 99, 0, 1, 0, 0, 0, 0, "Capture Highpass45 Apply Tap0 Tap1"},
    {"high-pass in Difference mode", 1, 99, 0, 1, 1, 0, 0, 0, "Capture+ Highpass45 Apply Tap0 Tap1"},
    {"high-pass at Hear point 56", 1, 56, 0, 1, 1, 0, 0, 0, "Capture+ Highpass45 Apply Tap0 Tap1"},
    {"high-pass gated out at Hear point 55", 1, 55, 0, 1, 1, 0, 0, 0, "Tap0 Tap1"},
    {"low-latency rotator", 0, 99, 0, 0, 0, 1, 0, 0, "Tap0 Rotation Tap1"},
    {"rotator gated out at Hear point 16", 1, 16, 0, 0, 0, 1, 0, 0, "Tap0 Tap1"},
    {"both filters", 1, 17, 0, 1, 0, 1, 0, 0, "Tap0 Rotation Tap1"},
    {"bypass", 0, 99, 1, 1, 1, 1, 0, 0, "Tap1"},
    {"bypass without the rotator", 0, 99, 1, 0, 0, 0, 0, 0, "Tap1"},
    {"FFT rotator takes the taps", 0, 99, 0, 0, 0, 0, 1, 0, ""},
    {"late rotator takes the taps", 0, 99, 0, 1, 0, 0, 0, 1, "Capture Highpass45 Apply"},
};

void PrintTo(const Row& k, std::ostream* os) { *os << k.name; }

class RecursiveFilters : public ::testing::TestWithParam<std::tuple<Row, int>> {};

TEST_P(RecursiveFilters, CallsPerSwitchHearAndBypass) {
    const Row k = std::get<0>(GetParam());
    const int workers = std::get<1>(GetParam());
    FftUser fft;
    FilterChain fc;
    fc.settings->filters.highpassFrequency = 45.0f;
    fc.settings->filters.highpassDiff = k.highpassDiff;
    ChainBlockSwitches& sw = fc.chain.blockSwitches;
    sw.hearAndDifference = k.hear;
    sw.bypass = k.bypass;
    sw.iirHighpass = k.highpass;
    sw.phaseRotatorIir = k.rotatorIir;
    sw.phaseRotatorFft = k.rotatorFft;
    sw.phaseRotator = k.rotatorLate;
    Spy spy;
    const BlockParams p = params_48k(9);
    const int n = 10 * (p.block - p.block_overlap);
    std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n)), outL, outR;
    for (int i = 0; i < n; ++i) {
        l[size_t(i)] = float(4000.0 * std::sin(2.0 * kPi * 3000.0 * i / 48000.0));
        r[size_t(i)] = -l[size_t(i)];
    }
    const int errorsBefore = error_count();
    {
        auto fw = chain_framework(&fc.chain, p, workers);
        fw->hear_point = k.hearPoint;
        probe_calls(*fw, spy);
        feed_stereo(*fw, l, r, outL, outR);
    }
    EXPECT_EQ(error_count(), errorsBefore) << k.name << ": every scratch claim goes back";
    // Blocks without a stage-12 call do not show up in the spy.
    if (std::string(k.want).empty()) {
        EXPECT_TRUE(spy.calls.empty()) << k.name;
    } else {
        ASSERT_GE(spy.calls.size(), 4u) << k.name;
    }
    for (const auto& [block, calls] : spy.calls) ASSERT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
    // The taps: on the same signal both rings carry the same samples; the rotation changes them.
    OldSamples& a = *fc.before;
    OldSamples& b = *fc.after;
    const std::string want = k.want;
    if (want.find("Tap0") != std::string::npos && want.find("Tap1") != std::string::npos) {
        ASSERT_EQ(a.WriteIndex(), b.WriteIndex()) << k.name;
        ASSERT_GT(a.WriteIndex(), 0) << k.name;
        double diff = 0.0, sig = 0.0;
        {
            OldSamples::ReadGuard ga(a, 0), gb(b, 0);
            for (int i = 0; i < a.WriteIndex(); ++i) {
                diff += double(ga.At(i) - gb.At(i)) * (ga.At(i) - gb.At(i));
                sig += double(ga.At(i)) * ga.At(i);
            }
        }
        ASSERT_GT(sig, 0.0) << k.name;
        if (want.find("Rotation") != std::string::npos) {
            EXPECT_GT(diff, 1e-3 * sig) << k.name << ": the rotator sits between the taps";
        } else {
            EXPECT_EQ(diff, 0.0) << k.name;
        }
    }
    // Without taps here the ring stays empty, unless the FFT rotator of stage 14 or the late
    // rotator of stage 28 takes them there.
    if (want.find("Tap0") == std::string::npos && !k.rotatorFft && !k.rotatorLate) {
        EXPECT_EQ(a.WriteIndex(), 0) << k.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Stage12, RecursiveFilters,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Values(0, 2)));

// The high-pass's cascade as one difference equation per section, in double precision, run
// straight through the signal from rest: w = g x - a1 w1 - a2 w2, y = w - 2 w1 + w2.
std::vector<double> cascade(const std::vector<float>& x, const double* set, int sections) {
    std::vector<double> y(x.begin(), x.end());
    for (int s = 0; s < sections; ++s) {
        const double g = s == 0 ? set[0] : 1.0, a2 = set[1 + 2 * s], a1 = set[2 + 2 * s];
        double w1 = 0.0, w2 = 0.0;
        for (double& v : y) {
            const double w = g * v - a1 * w1 - a2 * w2;
            v = w - 2.0 * w1 + w2;
            w2 = w1;
            w1 = w;
        }
    }
    return y;
}

// With the recursive high-pass on (order 6, 30 Hz at 48 kHz: the 30 Hz set), the framework's
// output is the whole signal filtered once by the cascade: the chain's one filter state runs
// through the blocks in block order, whichever worker runs them.
TEST(RecursiveFilters, HighpassOverTheStreamIsTheDifferenceEquation) {
    FftUser fft;
    for (int workers : {0, 3}) {
        FilterChain fc;
        fc.settings->filters.highpassFrequency = 30.0f;
        fc.settings->filters.highpassDiff = 0;
        fc.chain.blockSwitches.iirHighpass = 1;
        const BlockParams p = params_48k(10);
        const int hop = p.block - p.block_overlap;
        const int delay = p.ring_block - 1 + ((workers > 1 ? workers : 1) - 1) * hop;
        const int n = 24 * hop;
        std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n)), outL, outR;
        for (int i = 0; i < n; ++i) {
            const double t = i / 48000.0;
            l[size_t(i)] = float(3000.0 * std::sin(2.0 * kPi * 12.0 * t) + 2000.0 * std::sin(2.0 * kPi * 180.0 * t) +
                                 1000.0 * std::sin(2.0 * kPi * 4100.0 * t));
            r[size_t(i)] = float(2500.0 * std::sin(2.0 * kPi * 20.0 * t + 1.0) + 1500.0 * std::sin(2.0 * kPi * 700.0 * t));
        }
        {
            auto fw = chain_framework(&fc.chain, p, workers);
            feed_stereo(*fw, l, r, outL, outR);
        }
        ASSERT_EQ(OutputFilterIIR::TabulatedFrequency(44100.0f * 30.0f / 48000.0f), 30);
        const double* set = OutputFilterIIR::kSets[2][OutputFilterIIR::TableIndex(30)];
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& in = c == 0 ? l : r;
            const std::vector<float>& out = c == 0 ? outL : outR;
            const std::vector<double> want = cascade(in, set, 3);
            double e = 0.0, sig = 0.0, unfiltered = 0.0;
            for (int t = delay; t < n; ++t) {
                const double d = out[size_t(t)] - want[size_t(t - delay)];
                const double u = out[size_t(t)] - in[size_t(t - delay)];
                e += d * d;
                unfiltered += u * u;
                sig += want[size_t(t - delay)] * want[size_t(t - delay)];
            }
            EXPECT_LT(10.0 * std::log10(e / sig + 1e-30), -80.0) << "channel " << c << ", " << workers << " workers";
            // The test can tell: the low tones are not what came in.
            EXPECT_GT(10.0 * std::log10(unfiltered / sig), -20.0) << "channel " << c;
        }
    }
}

}  // namespace
