// The histories the main chain run writes in its input cleaning (the cleaned input and the clip
// indicator), the early noise-print reduction's reference copy and the Hear flag handed to the
// multiband and bass blocks, run through the whole framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/bass/bass_blocks.h"
#include "dsp/clipper/clip.h"
#include "dsp/multiband/multiband_blocks.h"
#include "dsp/noise/pnr.h"
#include "dsp/zivirazid/declip_block.h"
#include "engine/chain_blocks/difference.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "engine/frameworks/framework_test_support.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr float kRate = 48000.0f;

// A chain with only the blocks these tests look at; the blocks and rings are the test's.
struct HistoryChain {
    ProcessingChain chain;
    std::unique_ptr<Pnr> pnr{new Pnr(nullptr, 0)};
    std::unique_ptr<Clip> clip{new Clip(nullptr, -1, 0, 1)};
    WorkerDifferences differences{chain};
    std::unique_ptr<Multiband3> multiband{new Multiband3(false, nullptr, 60, false, false, false)};
    std::unique_ptr<Multiband3> natural{new Multiband3(true, nullptr, 20, false, false, false)};
    std::unique_ptr<BassBoost> bassBoost{new BassBoost(nullptr)};
    std::unique_ptr<Declip<1>> declip{new Declip<1>(nullptr, 10)};
    std::unique_ptr<ZivirazidWrapper<1>> zivirazid{new ZivirazidWrapper<1>()};
    std::unique_ptr<OldSamples> input{new OldSamples(nullptr, nullptr)};      // 6,000 samples
    std::unique_ptr<OldSamples> indicator{new OldSamples(nullptr, nullptr)};  // 6,000 samples
    HistoryChain() {
        chain.blocks.pnr = pnr.get();
        chain.blocks.inputClip = clip.get();
        chain.blocks.multibandCompressor2 = multiband.get();
        chain.blocks.naturalDynamics = natural.get();
        chain.blocks.bassBoost = bassBoost.get();
        chain.blocks.declip1 = declip.get();
        chain.blocks.zivirazid1 = zivirazid.get();
        chain.inputHistory = input.get();
        chain.clipIndicatorHistory = indicator.get();
    }
    ~HistoryChain() {
        chain.blocks = ChainBlocks();
        chain.inputHistory = chain.clipIndicatorHistory = nullptr;
    }
};

float at(OldSamples& r, int i) {
    OldSamples::ReadGuard g(r, 0);
    return g.At(i);
}

struct HistoryCase {
    int order;
    bool quarterHop;
    int workers;
    bool noisePrint;
};

// Test names and listings print the case, never its padding bytes.
void PrintTo(const HistoryCase& k, std::ostream* os) {
    *os << "order " << k.order << (k.quarterHop ? ", 75 %" : ", 50 %") << ", " << k.workers << " workers"
        << (k.noisePrint ? ", noise print" : "");
}

class ChainHistories : public ::testing::TestWithParam<HistoryCase> {};

// The input history holds the block-rate input itself: the block writes undo the frames' window
// and cross-fade their overlap, so the ring carries the left channel continuously (a lag the
// test finds, the same for every block). The clip indicator gets one 0.0 per sample of a hop,
// and both rings record where each stage slot's block ended. The audio passes unchanged.
TEST_P(ChainHistories, InputHistoryCarriesTheInputAndTheIndicatorOneZeroPerSample) {
    const HistoryCase k = GetParam();
    FftUser fft;
    const BlockParams p = params_48k(k.order, k.quarterHop);
    const int N = p.block, hop = p.block - p.block_overlap;
    const int delay = p.ring_block - 1 + ((k.workers > 1 ? k.workers : 1) - 1) * hop;
    const int n = 36000 + 8 * N;  // once round the ring and more
    const std::vector<float> l = gaussian_noise(n, 7), r = gaussian_noise(n, 11);
    HistoryChain s;
    const int errorsBefore = error_count();
    std::vector<float> outL, outR;
    {
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = k.workers;
        fw->output_gain = 1.0f;
        fw->noise_print = k.noisePrint ? 1 : 0;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
    }
    EXPECT_EQ(error_count(), errorsBefore) << "every scratch copy goes back to the pool";
    // The audio: the delayed input.
    double e = 0.0, sig = 0.0;
    for (int t = delay + 2 * hop; t < n; ++t) {
        const double dl = outL[t] - l[t - delay], dr = outR[t] - r[t - delay];
        e += dl * dl + dr * dr;
        sig += double(l[t - delay]) * l[t - delay] + double(r[t - delay]) * r[t - delay];
    }
    EXPECT_LT(10.0 * std::log10(e / sig + 1e-30), -80.0);

    OldSamples& in = *s.input;
    OldSamples& ind = *s.indicator;
    const int len = in.Length();
    const long long written = static_cast<long long>(in.WrapCount()) * len + in.WriteIndex();
    ASSERT_GT(written, static_cast<long long>(len)) << "the ring went round";
    EXPECT_EQ(written % hop, 0) << "one hop per block";
    EXPECT_EQ(ind.WriteIndex(), in.WriteIndex()) << "the indicator gets one value per sample of a hop";
    EXPECT_EQ(ind.WrapCount(), in.WrapCount());
    {
        OldSamples::ReadGuard g(ind, 0);
        for (int i = 0; i < len; ++i) ASSERT_EQ(g.At(i), 0.0f) << "indicator " << i;
    }

    // Slot marks: the eight slots' last blocks end one hop apart (one step back from the newest
    // to the oldest).
    int steps = 0;
    for (int slot = 0; slot < 8; ++slot) {
        for (OldSamples* ring : {&in, &ind}) EXPECT_LT(ring->BlockPosition(slot), len);
        EXPECT_EQ(ind.BlockPosition(slot), in.BlockPosition(slot)) << slot;
        const int d = ((in.BlockPosition((slot + 1) % 8) - in.BlockPosition(slot)) % len + len) % len;
        if (d == hop) ++steps;
    }
    EXPECT_EQ(steps, 7);

    // The committed samples (up to the write index) against the left input: ring time T holds the
    // input at T + lag for one lag.
    const int span = len - N;  // committed and not touched by the newest tail
    std::vector<float> copy(static_cast<size_t>(len));
    {
        OldSamples::ReadGuard g(in, 0);
        for (int i = 0; i < len; ++i) copy[i] = g.At(i);
    }
    auto ringAt = [&](long long T) { return copy[static_cast<size_t>(((T % len) + len) % len)]; };
    double best = 1e300;
    long long bestLag = 0;
    for (long long lag = -4LL * N; lag <= 4LL * N; ++lag) {
        double err = 0.0;
        for (long long T = written - span; T < written; T += 7) {
            const long long t = T + lag;
            if (t < 0 || t >= n) {
                err = 1e300;
                break;
            }
            const double d = ringAt(T) - l[t];
            err += d * d;
        }
        if (err < best) {
            best = err;
            bestLag = lag;
        }
    }
    // The history is the input times a gain that depends only on the place in the hop (the
    // inverse curve is regularised where the window is small, so it dips a little between the
    // frames' centres) and holds nothing else.
    std::vector<double> num(static_cast<size_t>(hop)), den(static_cast<size_t>(hop));
    for (long long T = written - span; T < written; ++T) {
        const size_t ph = static_cast<size_t>(((T % hop) + hop) % hop);
        num[ph] += double(ringAt(T)) * l[T + bestLag];
        den[ph] += double(l[T + bestLag]) * l[T + bestLag];
    }
    double err = 0.0, energy = 0.0, lowest = 2.0, highest = 0.0;
    for (long long T = written - span; T < written; ++T) {
        const size_t ph = static_cast<size_t>(((T % hop) + hop) % hop);
        const double g = num[ph] / den[ph];
        lowest = std::min(lowest, g);
        highest = std::max(highest, g);
        const double d = ringAt(T) - g * l[T + bestLag];
        err += d * d;
        energy += double(l[T + bestLag]) * l[T + bestLag];
    }
    EXPECT_LT(10.0 * std::log10(err / energy + 1e-30), -60.0) << "lag " << bestLag;
    EXPECT_GT(lowest, 0.7) << "lag " << bestLag;
    EXPECT_LT(highest, 1.01) << "lag " << bestLag;
}

INSTANTIATE_TEST_SUITE_P(OrdersOverlapsWorkers, ChainHistories,
                         ::testing::Values(HistoryCase{10, false, 0, false}, HistoryCase{10, false, 1, true},
                                           HistoryCase{9, true, 3, true}, HistoryCase{11, false, 2, false},
                                           HistoryCase{10, true, 0, true}),
                         [](const ::testing::TestParamInfo<HistoryCase>& i) {
                             return "order" + std::to_string(i.param.order) + (i.param.quarterHop ? "_hop4" : "_hop2") +
                                    "_w" + std::to_string(i.param.workers) + (i.param.noisePrint ? "_pnr" : "");
                         });

// Hear active and the listening point before every block: no reduction runs, the history gets
// the unrepaired block and the indicator zeros, as always here.
TEST(ChainHistoriesHear, HearBeforeEveryBlockStillWritesTheHistories) {
    FftUser fft;
    const BlockParams p = params_48k(10, false);
    const int n = 20 * p.block;
    const std::vector<float> l = gaussian_noise(n, 3), r = gaussian_noise(n, 5);
    HistoryChain s;
    s.chain.blockSwitches.hearAndDifference = 1;
    std::vector<float> outL, outR;
    {
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = 1;
        fw->output_gain = 1.0f;
        fw->noise_print = 1;
        fw->hear_point = -1;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
    }
    EXPECT_GT(s.input->WriteIndex() + s.input->WrapCount(), 0);
    EXPECT_EQ(s.indicator->WriteIndex(), s.input->WriteIndex());
}

struct DeclipCase {
    const char* name;
    uint8_t hear;
    int32_t hearPoint;
    uint8_t bypass;
    uint8_t noisePrint;
    uint8_t repeat;
    bool runs;  // the zivirazid runs, so the indicator shows its clip flags
};

void PrintTo(const DeclipCase& k, std::ostream* os) { *os << k.name; }

class ClipIndicator : public ::testing::TestWithParam<DeclipCase> {};

// With the first zivirazid running on unclipped noise the indicator gets 4.0 per sample of the
// block's middle part; Hear before it or bypass leave it out (zeros).
// The wrapper gets its bytes from the run: mode only on the block's first repair, follow-up after
// an earlier repair.
TEST_P(ClipIndicator, ShowsTheDeclipperFlagsOnlyWhenItRuns) {
    const DeclipCase k = GetParam();
    FftUser fft;
    const BlockParams p = params_48k(10, false);
    const int N = p.block, O = p.block_overlap, hop = N - O;
    const int n = 5 * N;  // less than the ring holds
    const std::vector<float> l = gaussian_noise(n, 21), r = gaussian_noise(n, 22);
    HistoryChain s;
    s.chain.blockSwitches.hearAndDifference = k.hear;
    s.chain.blockSwitches.bypass = k.bypass;
    std::vector<float> outL, outR;
    {
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = 2;
        fw->output_gain = 1.0f;
        fw->hear_point = k.hearPoint;
        fw->noise_print = k.noisePrint;
        fw->repeat = k.repeat;
        fw->zivirazid = 1;
        fw->zivirazid_mode = 1;
        fw->zivirazid_detail = 3;
        fw->zivirazid_counter = 17;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
    }
    OldSamples& ind = *s.indicator;
    const int written = ind.WriteIndex();
    ASSERT_EQ(ind.WrapCount(), 0);
    ASSERT_GE(written, 4 * hop);
    ASSERT_EQ(written % hop, 0);
    for (int b = 0; b < written / hop; ++b)
        for (int i = 0; i < hop; ++i) {
            // Unclipped noise: where the zivirazid runs it finds no clipping anywhere.
            const float expect = k.runs ? 4.0f : 0.0f;
            ASSERT_EQ(at(ind, b * hop + i), expect) << k.name << " block " << b << " sample " << i;
        }
    if (k.runs) {
        const ZivirazidWrapper<1>& z = *s.zivirazid;
        EXPECT_EQ(z.detail, 3);
        EXPECT_EQ(z.counter, 17);
        const bool first = !k.noisePrint && !k.repeat;
        EXPECT_EQ(z.mode, first ? 1 : 0) << k.name;
        EXPECT_EQ(z.followUp, first ? 0 : 1) << k.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ClipIndicator,
    ::testing::Values(DeclipCase{"plain", 0, 99, 0, 0, 0, true}, DeclipCase{"after reduction", 0, 99, 0, 1, 0, true},
                      DeclipCase{"repeated", 0, 99, 0, 0, 1, true},
                      DeclipCase{"hear at the zivirazid", 1, 1, 0, 0, 0, true},
                      DeclipCase{"hear at the reduction", 1, 0, 0, 1, 0, false},
                      DeclipCase{"hear before both", 1, -1, 0, 1, 0, false},
                      DeclipCase{"bypass", 0, 99, 1, 0, 0, false}),
    [](const ::testing::TestParamInfo<DeclipCase>& i) { return test_name(i.param.name); });

// A hard-clipped sine through the main chain run with the zivirazid switched on comes out with
// its peaks restored towards the sine before the clipping, and the clip indicator marks the
// clipped samples (about two thirds of a sine clipped at half its amplitude).
TEST(ClipIndicatorRestoration, ClippedSineComesOutRestoredAndMarked) {
    FftUser fft;
    const BlockParams p = params_48k(12, false);
    const int N = p.block, O = p.block_overlap, hop = N - O;
    const int workers = 2;
    const int delay = p.ring_block - 1 + (workers - 1) * hop;
    const int n = 16 * hop + 2 * N;
    std::vector<float> clean(static_cast<size_t>(n)), l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
        clean[size_t(t)] = float(32767.0 * std::sin(2.0 * M_PI * 1000.0 * t / 48000.0 + 0.3));
        l[size_t(t)] = r[size_t(t)] = std::clamp(clean[size_t(t)], -16384.0f, 16384.0f);
    }
    HistoryChain s;
    std::vector<float> outL, outR;
    {
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        fw->zivirazid = 1;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
    }
    double before = 0.0, after = 0.0;
    float peak = 0.0f;
    for (int t = delay + 2 * N; t < n; ++t) {
        const double c = clean[size_t(t - delay)];
        before += (l[size_t(t - delay)] - c) * (l[size_t(t - delay)] - c);
        after += (outL[size_t(t)] - c) * (outL[size_t(t)] - c) + (outR[size_t(t)] - c) * (outR[size_t(t)] - c);
        peak = std::max(peak, std::fabs(outL[size_t(t)]));
    }
    EXPECT_GE(10.0 * std::log10(2.0 * before / after), 6.0) << before << " " << after;
    EXPECT_GT(peak, 1.3f * 16384.0f);
    OldSamples& ind = *s.indicator;
    const int written = ind.WriteIndex();
    ASSERT_GE(written, 2 * hop);  // the ring holds about three hops of this framing: the last two
    int marked = 0, counted = 0;
    for (int i = written - 2 * hop; i < written; ++i, ++counted) marked += at(ind, i) == 0.0f;
    EXPECT_GT(marked, counted / 2);
    EXPECT_LT(marked, counted * 9 / 10);
}

// The chain's Hear flag reaches the multiband compressors and the bass boost at every block;
// the microphone multiband (job base 100) and the multiband AGC (110) keep their switch at 1.
TEST(ChainHistoriesHear, HearFlagReachesTheMultibandAndBassBlocks) {
    FftUser fft;
    const BlockParams p = params_48k(9, false);
    const int n = 12 * p.block;
    const std::vector<float> l = gaussian_noise(n, 1), r = gaussian_noise(n, 2);
    HistoryChain s;
    std::unique_ptr<Multiband3> mic{new Multiband3(false, nullptr, 100, false, false, false)};
    std::unique_ptr<Multiband3> agc{new Multiband3(false, nullptr, 110, false, false, true)};
    s.chain.blocks.micMultiband = mic.get();
    s.chain.blocks.preAgc = agc.get();
    for (uint8_t hear : {uint8_t(1), uint8_t(0), uint8_t(1)}) {
        s.chain.blockSwitches.hearAndDifference = hear;
        std::vector<float> outL, outR;
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = 2;
        fw->output_gain = 1.0f;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
        fw.reset();
        EXPECT_EQ(s.multiband->monitorEnabled.load(), hear);
        EXPECT_EQ(s.natural->monitorEnabled.load(), hear);
        EXPECT_EQ(s.bassBoost->mode.load(), hear);
        EXPECT_EQ(mic->monitorEnabled.load(), 1);
        EXPECT_EQ(agc->monitorEnabled.load(), 1);
    }
}

// Long runs with the early reduction on never exhaust the worker's scratch pool (94 buffers):
// the reference copy goes back every block.
TEST(ChainHistoriesPool, ReferenceCopyGoesBackEveryBlock) {
    FftUser fft;
    const BlockParams p = params_48k(9, true);
    const int n = 260 * (p.block - p.block_overlap);  // far more blocks than the pool holds
    const std::vector<float> l = gaussian_noise(n, 9), r = gaussian_noise(n, 10);
    for (int workers : {0, 2}) {
        HistoryChain s;
        const int errorsBefore = error_count();
        std::vector<float> outL, outR;
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        fw->noise_print = 1;
        fw->pnr_difference = 1;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
        fw.reset();
        EXPECT_EQ(error_count(), errorsBefore) << workers << " workers";
    }
}

}  // namespace
