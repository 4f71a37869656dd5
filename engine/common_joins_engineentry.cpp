// Join for the main framework's sample feed while the framework's own feed is built elsewhere.
//
// TEMPORARY: the definition in this file stands in for the one the main framework provides.
// Delete this file when that lands.
#include "engine/framework.h"

// The main framework's feed, least form: no worker threads; the frame comes back unchanged
// (times the output gain) and a block counts as finished whenever a hop of frames has arrived.
void Framework::FeedSample(float* frame, float* aux_frame) {
    (void)aux_frame;
    const int n = pending_params.channels;
    ++frames_since_block;
    if (frames_since_block >= current_params.ring_block - current_params.ring_overlap) {
        frames_since_block = 0;
        current_params = pending_params;
        last_finished.store(0, std::memory_order_relaxed);
        block_finished[0].store(1, std::memory_order_release);
    }
    if (output_mode == 1) {
        for (int c = 0; c < n; ++c) frame[c] = 0.0f;
    } else if (output_mode == 2) {
        for (int c = 0; c < n; ++c) frame[c] *= outputGain;
    }
}
