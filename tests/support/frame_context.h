#pragma once
// A block's frame context as the chain sets it up, for the block tests: frames of N = 2^order
// samples with overlap and tail M (half the frame unless given), the chain's real window set
// (for frames of up to `capacity` samples, at least N) and a scratch pool. The FFT table is held
// while it lives.
#include <algorithm>
#include <memory>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"

namespace testsupport {

// Sets the context's frame geometry as the chain does: frames of n samples (a power of two) with
// overlap and tail `overlap`, at the rate; then builds its window set (SetFrame).
inline void set_frame_geometry(ChainContext& context, int n, int overlap, float rate) {
    int order = 0;
    while ((1 << order) < n) ++order;
    context.frameSize = n;
    context.overlap = overlap;
    context.tail = overlap;
    context.fftOrder = order;
    context.sampleRate = rate;
    context.SetFrame(false);
}

struct FrameContext {
    int order, N, M;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows;
    ChainContext context;

    explicit FrameContext(int frameOrder, float rate = 48000.0f, int overlap = -1, int capacity = 0)
        : order(frameOrder),
          N(1 << frameOrder),
          M(overlap < 0 ? (1 << frameOrder) / 2 : overlap),
          windows(alloc_chain_windows(std::max({capacity, 1 << frameOrder, 64}))) {
        init_fft_specs();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        set_frame_geometry(context, N, M, rate);
    }
    ~FrameContext() {
        free_chain_windows(windows);
        release_fft_specs();
    }
    FrameContext(const FrameContext&) = delete;
    FrameContext& operator=(const FrameContext&) = delete;
};

}  // namespace testsupport
