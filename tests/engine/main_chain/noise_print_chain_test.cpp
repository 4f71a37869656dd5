// The noise-print reduction in the main framework's chain run: learned from noise fed through
// framework B (stage 4, the early placement), the print then lowers that noise.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/noise/pnr.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

TEST(NoisePrintChain, LearnedPrintLowersTheNoiseOfFrameworkB) {
    FftUser fft;
    const BlockParams p = params_48k(10);
    const int hop = p.ring_block - p.ring_overlap;
    std::unique_ptr<PnrSettings> settings(new PnrSettings());
    settings->medianPosition = 0.9f;  // the minimum high in the learned distribution
    ProcessingChain chain;
    std::unique_ptr<Pnr> pnr(new Pnr(settings.get(), 0));
    std::unique_ptr<Difference> difference(new Difference());
    chain.blocks.pnr = pnr.get();
    chain.workerSets[0].difference = difference.get();
    // The housekeeping call makes the frame slots as soon as learning is asked for.
    settings->learningRequest = 1;
    pnr->slotRequest = 1;
    ASSERT_TRUE(pnr->PrepareSlots());

    std::mt19937 gen(21);
    std::normal_distribution<float> d(0.0f, 1500.0f);
    auto noise = [&](int n, std::vector<float>& l, std::vector<float>& r) {
        l.resize(size_t(n));
        r.resize(size_t(n));
        for (int i = 0; i < n; ++i) l[i] = d(gen), r[i] = d(gen);
    };
    std::vector<float> l, r, outL, outR;
    {
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = 1;
        fw->output_gain = 1.0f;
        fw->noise_print = 1;
        fw->noise_print_late = 0;
        fw->hear_point = 99;
        fw->chain = &chain;
        noise(200 * hop, l, r);
        feed_stereo(*fw, l, r, outL, outR);
        // The operator ends the learning; the next blocks compute the print and apply it.
        settings->learningRequest = 0;
        noise(60 * hop, l, r);
        feed_stereo(*fw, l, r, outL, outR);
    }
    EXPECT_GT(pnr->storedCount, 150);
    EXPECT_EQ(settings->printReady.load(), 1);
    double in = 0.0, out = 0.0;
    for (size_t t = size_t(20 * hop); t < l.size(); ++t) {
        in += double(l[t]) * l[t] + double(r[t]) * r[t];
        out += double(outL[t]) * outL[t] + double(outR[t]) * outR[t];
    }
    EXPECT_LE(10.0 * std::log10(out / in), -10.0);
    chain.blocks.pnr = nullptr;
    chain.workerSets[0].difference = nullptr;
}

}  // namespace
