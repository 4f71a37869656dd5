// The composite clipper's multiplex model in the real main chain at 48 kHz with FM stereo, the
// pilot and RDS on and composite clipping on a separate transmitter path: the additive signal
// (pilot and RDS) that the clipper forms its frames with is, sample for sample, the one that the
// transmitter stage adds to the same block's FM multiplex, on one and on three workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_settings.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr float kChainRate = 48000.0f;

// A worker's multiplex block that remembers, per sample of the block's composite frame, the
// additive signal of the last combination the clipper asked for, and compares it with the one
// the transmitter stage's combination adds (told apart by the transmitter plane it writes).
class ModelWatch final : public Mpx {
public:
    ModelWatch(Framework* f, int w) : Mpx(&words_[0], &words_[1], &words_[2], &words_[3], nullptr), fw_(f), w_(w) {}

    void CombineFrame(int kind, float* a, const float* b, int n, bool extra) override {
        if (a && n > 0 && 4 * n <= kFrame) {
            const bool half = kind == 1 || kind == 2;
            const int first = kind == 2 ? 2 * n : 0, end = first + (half ? 2 * n : 4 * n);
            const float* add = half ? add_half : add_full;
            if (a != fw_->MainWorkerAt(w_).output_planes[0]) {
                for (int i = first; i < end; ++i) model_[i] = add[i];
                std::fill(seen_ + first, seen_ + end, true);
            } else if (!std::all_of(seen_, seen_ + 4 * n, [](bool s) { return s; })) {
                ++unmodelled;
            } else {
                ++compared;
                for (int i = 0; i < 4 * n; ++i) {
                    difference = std::max(difference, double(std::fabs(add_full[i] - model_[i])));
                    additive = std::max(additive, double(std::fabs(add_full[i])));
                }
            }
            if (a == fw_->MainWorkerAt(w_).output_planes[0]) std::fill(seen_, seen_ + kFrame, false);
        }
        Mpx::CombineFrame(kind, a, b, n, extra);
    }

    // Read after the framework has stopped.
    int compared = 0, unmodelled = 0;
    double difference = 0.0, additive = 0.0;

private:
    int words_[4] = {};
    Framework* fw_;
    int w_;
    float model_[kFrame] = {};
    bool seen_[kFrame] = {};
};

struct ModelRun {
    int compared = 0, unmodelled = 0, blocks = 0;
    double difference = 0.0, additive = 0.0;
};

ModelRun run_model_chain(int workers) {
    FftUser fft;
    RealChain dc;
    ChainBlockSwitches& b = dc.chain->blockSwitches;
    b.loudness = 1;
    OutputPathBlockSwitches& o = b.outputPath;
    o.levelFactor = 1.0f;
    o.positiveCeiling = o.negativeCeiling = 1.0f;
    o.clipMode = 1;
    o.separate = 1;
    o.multiplexClip = 1;
    BlockParams p = params_48k(11);
    p.oversample_factor = 4;
    p.oversampled_rate = 4.0f * kChainRate;
    RdsEngine rds;
    EXPECT_TRUE(create_rds_encoder(&rds, RdsClock{}, "", false));
    plan_rds_sample_rates(&rds, 0, 0, 4.0f * kChainRate);
    int words[4] = {};
    std::unique_ptr<Mpx> framework(new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr));
    auto fw = chain_framework(dc.chain.get(), p, workers);
    fw->fm_switch = 1;
    fw->mpx = framework.get();
    fw->rdsSettings = rds.settings;
    CompositeState& cs = fw->Composite();
    cs.composite_on = 1;
    cs.stereo_on = 1;
    cs.rds_on = 1;
    cs.pilot_level = 9.0f;
    cs.rds_level = 4.5f;
    cs.multiplex = 1;
    // The workers' blocks are made here, with a watching multiplex block in place of each
    // worker's own (which the chain keeps and deletes).
    ClipSettings clipSettings;
    std::vector<std::unique_ptr<ModelWatch>> watches;
    Mpx* own[kMainWorkers] = {};
    for (int w = 0; w < workers; ++w) {
        dc.chain->CreateOutputBlocks(w);
        dc.chain->workerCreated[w] = true;
        WorkerBlockSet& set = dc.chain->workerSets[w];
        if (set.clip) set.clip->settings = &clipSettings;
        watches.emplace_back(new ModelWatch(fw.get(), w));
        own[w] = set.mpx;
        if (own[w]) {
            for (int i = 0; i < 3; ++i) watches.back()->handoffStreams[i] = own[w]->handoffStreams[i];
            watches.back()->pilotPhaseStore = own[w]->pilotPhaseStore;
        }
        set.mpx = watches.back().get();
    }
    // Tones 12 dB over full scale, 1 kHz left and 700 Hz right: clipped hard.
    const int n = int(1.5f * kChainRate);
    std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n)), outL, outR;
    const double a = 32768.0 * std::pow(10.0, 12.0 / 20.0);
    for (int t = 0; t < n; ++t) {
        l[size_t(t)] = float(a * std::sin(2.0 * M_PI * 1000.0 * t / kChainRate));
        r[size_t(t)] = float(a * std::sin(2.0 * M_PI * 700.0 * t / kChainRate + 0.5));
    }
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
    ModelRun out;
    for (const auto& m : watches) {
        out.compared += m->compared;
        out.unmodelled += m->unmodelled;
        out.difference = std::max(out.difference, m->difference);
        out.additive = std::max(out.additive, m->additive);
    }
    out.blocks = n / (2048 / 2);
    for (int w = 0; w < workers; ++w) dc.chain->workerSets[w].mpx = own[w];
    destroy_rds_encoder(&rds);
    return out;
}

TEST(CompositeModelReal, ClipperFramesCarryTheTransmittersPilotAndRds) {
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        const ModelRun m = run_model_chain(workers);
        std::printf("%d workers: %d blocks compared, %d without a model, additive up to %.1f, largest difference %.2g\n",
                    workers, m.compared, m.unmodelled, m.additive, m.difference);
        // Every transmitter frame after the first few was clipped with its model.
        EXPECT_GE(m.compared, m.blocks - 4);
        EXPECT_EQ(m.unmodelled, 0);
        // The pilot is in it at its level: 9 % of the full modulation of the frame's four-times
        // composite, 16384 (each channel there at a quarter of its level), and the RDS on top.
        EXPECT_GE(m.additive, 0.99 * 0.5 * 327.66998 * 9.0);
        EXPECT_LE(m.difference, 1e-3);
    }
}

}  // namespace
