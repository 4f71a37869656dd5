#pragma once
// The set-up the low-latency stage bench entries share: a low-latency chain built on the given
// settings with worker 0's blocks, the five frame contexts of order 7 at 48 kHz with a 32-sample
// hop, stereo channel buffers and a pass's values for worker 0; Begin gives a fresh pass.
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "engine/chain_blocks/difference.h"
#include "engine/low_latency/low_latency_frames.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"

struct LowLatencyBenchRig {
    static constexpr int kFrame = 128, kOverlap = 96, kStride = 4224;
    static constexpr double kRate = 48000.0;
    explicit LowLatencyBenchRig(AudioSubchainSettings* settings) {
        chain->Create(nullptr, 1, 0, settings, nullptr, nullptr);
        chain->CreateOutputBlocks(0);
        chain->workerCreated[0] = true;
        frames.Attach(contexts);
        for (ChainContext& c : contexts) {
            c.frameSize = kFrame;
            c.hop = kFrame - kOverlap;
            c.fftOrder = 7;
            c.sampleRate = float(kRate);
            c.overlap = c.tail = kOverlap;
            c.overlapFactor = c.levelValue = 1.5f;
            c.halfOverlap = 1;
            c.flags = 1;
            c.scratchPool = stageState.pool;
            c.stereoFrames = kFrame;
        }
        LowLatencyFrames::Configure(contexts);
        base.chain = chain.get();
        base.set = &chain->workerSets[0];
        base.context = &contexts[0];
        base.state = &stageState;
        base.buffers = buffers.data();
        base.channels = 2;
    }
    // A pass with the base switches, the pool emptied and the Difference block set for the frame.
    LowLatencyStageRun Begin() {
        LowLatencyStageRun run = base;
        stageState.pool->Reset();
        if (auto* d = static_cast<Difference*>(run.set->difference)) {
            d->pool = stageState.pool;
            d->frame_size = kFrame;
            d->channel_count = 2;
            d->enabled = 1;
            d->snapshot = nullptr;
        }
        return run;
    }
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    LowLatencyStageState stageState;
    LowLatencyFrames frames{4096, 16384};
    ChainContext contexts[5];
    std::vector<float> buffers = std::vector<float>(2 * kStride);
    LowLatencyStageRun base;
};
