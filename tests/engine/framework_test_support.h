#pragma once
// Helpers of the tests that run the main framework and its chain.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "platform/fft_table.h"
#include "engine/framework.h"

// Holds the FFT table for the lifetime of the object.
struct FftUser {
    FftUser() { init_fft_specs(); }
    ~FftUser() { release_fft_specs(); }
};

// Block parameters of the main framework at an input rate: the ring runs at the input rate,
// the blocks at a half or a quarter of it above 63 kHz; half or three-quarter overlap.
inline BlockParams params_for(float rate, int order, bool quarterHop) {
    BlockParams p;
    p.fft_order = order;
    p.ring_factor = rate < 63000.0f ? 1 : (rate * 0.5f < 63000.0f ? 2 : 4);
    p.block = p.frame = 1 << order;
    p.block_overlap = p.frame_overlap = quarterHop ? 3 * p.block / 4 : p.block / 2;
    p.ring_block = p.block * p.ring_factor;
    p.ring_overlap = p.block_overlap * p.ring_factor;
    p.ring_rate = rate;
    p.block_rate = p.frame_rate = rate / float(p.ring_factor);
    p.oversample_factor = 1;
    p.oversampled_rate = p.block_rate;
    p.channels = 2;
    return p;
}

inline BlockParams params_48k(int order, bool quarterHop = false) { return params_for(48000.0f, order, quarterHop); }

// Runs f on a thread of its own and fails the test if it has not finished within the time
// (a watchdog against a hang, not a timing check).
template <class F>
void with_watchdog(F f, int seconds = 120) {
    auto done = std::async(std::launch::async, f);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(seconds)), std::future_status::ready) << "watchdog expired";
    done.get();
}

// Feeds the two channels through the framework frame by frame (under the watchdog) and returns
// its two outputs.
inline void feed_stereo(Framework& fw, const std::vector<float>& l, const std::vector<float>& r,
                        std::vector<float>& outL, std::vector<float>& outR) {
    outL.assign(l.size(), 0.0f);
    outR.assign(l.size(), 0.0f);
    with_watchdog([&] {
        for (size_t t = 0; t < l.size(); ++t) {
            float frame[2] = {l[t], r[t]};
            fw.FeedSample(frame, nullptr);
            outL[t] = frame[0];
            outR[t] = frame[1];
        }
    });
}

// Runs a chain in a framework of its own at 48 kHz, order 11, two workers and unit output gain:
// feeds the two channels through it and stops it.
inline void feed_chain_stereo(ProcessingChain* chain, const std::vector<float>& l, const std::vector<float>& r,
                              std::vector<float>& outL, std::vector<float>& outR) {
    auto fw = std::make_unique<Framework>();
    fw->pending_params = params_48k(11);
    fw->worker_count = 2;
    fw->output_gain = 1.0f;
    fw->chain = chain;
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
}
