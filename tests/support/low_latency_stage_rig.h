#pragma once
// What the low-latency stage tests drive a pass of stages on: the chain and its settings, the
// worker's block set with its Difference block, a frame context, the worker's stage state and one
// run record whose call table goes to a spy. Each test's rig adds its own blocks and signals.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"

namespace testsupport {

constexpr int kLowLatencyStageStride = 4224;  // floats between the channels of a block buffer

// The calls a spy kept, looked up by block.
struct LowLatencyCallLog {
    std::vector<LowLatencyCall> log;
    int Count(LowLatencyBlock b) const {
        return int(std::count_if(log.begin(), log.end(), [&](const LowLatencyCall& c) { return c.block == b; }));
    }
    const LowLatencyCall* First(LowLatencyBlock b) const {
        for (const LowLatencyCall& c : log)
            if (c.block == b) return &c;
        return nullptr;
    }
};

// The names a spy logged, one space between them.
inline std::string JoinedNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

struct LowLatencyStageRigBase {
    using CallFn = void (*)(void*, LowLatencyStageRun&, const LowLatencyCall&);
    // A frame of 48 kHz at order 7; the block buffer of two channels is zero until the test fills it.
    void Wire(int frame, int channels, CallFn call, void* spy) {
        chain->settings = settings.get();
        set.difference = difference.get();
        context.frameSize = frame;
        context.fftOrder = 7;
        context.sampleRate = 48000.0f;
        context.scratchPool = state.pool;
        buffers.assign(size_t(2) * kLowLatencyStageStride, 0.0f);
        run.chain = chain.get();
        run.set = &set;
        run.context = &context;
        run.state = &state;
        run.buffers = buffers.data();
        run.channels = channels;
        run.calls.call = call;
        run.calls.context = spy;
        difference->pool = state.pool;
        difference->frame_size = frame;
        difference->channel_count = channels;
    }
    // The start and end of a pass around the stages a test runs.
    void BeginPass() {
        state.pool->Reset();
        difference->enabled = run.sw.hearAndDifference;
    }
    void RunStages(std::initializer_list<int> stages) {
        for (int s : stages) low_latency_stage(run, s);
    }
    void EndPass() { low_latency_release_run_scratch(run); }
    bool PoolEmpty() const {
        for (int i = 0; i < kScratchBufferCount; ++i)
            if (state.pool->in_use[i]) return false;
        return true;
    }
    std::unique_ptr<AudioSubchainSettings> settings{new AudioSubchainSettings()};
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    std::unique_ptr<Difference> difference{new Difference()};
    WorkerBlockSet set;
    ChainContext context;
    LowLatencyStageState state;
    std::vector<float> buffers;
    LowLatencyStageRun run;
};

}  // namespace testsupport
