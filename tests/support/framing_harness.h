#pragma once
// The chain's framing around one block, for the block tests: frames of N = 2^order samples every
// hop H = N - M, each multiplied by the context's `window` before the block and by `analysis`
// after it and overlap-added, with the context's real window set and scratch pool. An unchanged
// frame comes out as it went in (window x analysis sums to 1 over the overlapping frames) once
// every frame that covers a sample has been added: from sample M on.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"

namespace framing {

constexpr int kStride = 4224;  // channel distance of the chain's buffers

using Signal = std::vector<float>;

struct Harness {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    int N = 0, M = 0, H = 0;

    Harness(int order, int overlap, float rate) {
        init_fft_specs();
        N = 1 << order;
        M = overlap;
        H = N - M;
        context.scratchPool = pool.get();
        context.frameSize = N;
        context.overlap = M;
        context.tail = M;
        context.fftOrder = order;
        context.sampleRate = rate;
        context.chainWindows = windows;
        context.SetFrame(false);
    }
    ~Harness() {
        free_chain_windows(windows);
        release_fft_specs();
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Frame f covers samples [f H, f H + N). step(frame, out) gets the windowed input (channels
    // kStride apart) and writes the processed frame into out (it may also work in frame and copy).
    // Returns the overlap-added output, as long as the input.
    std::vector<Signal> Run(const std::vector<Signal>& in, const std::function<void(float*, float*)>& step) {
        const int channels = int(in.size());
        const size_t len = in.empty() ? 0 : in[0].size();
        std::vector<Signal> out(channels, Signal(len, 0.0f));
        std::vector<float> frame(2 * kStride + 64, 0.0f), result(2 * kStride + 64, 0.0f);
        for (size_t t0 = 0; t0 + size_t(N) <= len; t0 += size_t(H)) {
            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < N; ++j) frame[c * kStride + j] = in[c][t0 + j] * windows->window[j];
            step(frame.data(), result.data());
            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < N; ++j) out[c][t0 + j] += result[c * kStride + j] * windows->analysis[j];
        }
        return out;
    }
};

}  // namespace framing
