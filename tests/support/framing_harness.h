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

#include "support/frame_context.h"

namespace framing {

constexpr int kStride = 4224;  // channel distance of the chain's buffers

using Signal = std::vector<float>;

struct Harness : testsupport::FrameContext {
    int H = 0;

    Harness(int order, int overlap, float rate) : FrameContext(order, rate, overlap, 4096), H(N - overlap) {}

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
