#pragma once
// The engine's side of the low-latency path: the per-sample exchange record, the input rings
// that gather frames into overlapping blocks, and the frame settings the blocks are cut with.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "engine/frameworks/framework.h"

// The 96 floats through which the per-sample entries pass one frame in and take the output frame
// back: 0.. main-path input (replaced by the framework's output), 16.. main-path output, 32.. and
// 48.. main-path second input, 64.. low-latency sample and output, 80.. low-latency second input.
struct SampleExchange : AlignedNew<SampleExchange> {
    static constexpr int kMainInput = 0;
    static constexpr int kMainOutput = 16;
    static constexpr int kMainSecond = 32;
    static constexpr int kMainSecondCopy = 48;
    static constexpr int kLowLatency = 64;
    static constexpr int kLowLatencySecond = 80;
    float v[96] = {};
};

struct LowLatencyFeed : AlignedNew<LowLatencyFeed> {
    static constexpr int kRingFrames = kLowLatencyRingFrames;

    LowLatencyFeed();

    // Interleaved stereo input rings (main and second input).
    float ring[kRingFrames * 2] = {};
    float ring2[kRingFrames * 2] = {};
    // A block cut from the rings, planar (channel c at kLowLatencyInputStride x c).
    float block[kLowLatencyInputStride * 2] = {};
    float block2[kLowLatencyInputStride * 2] = {};
    int32_t writeIndex = 0;
    // Frames gathered since the last block; written by the feeding thread only, read by the
    // resynchronisation after dropped input (hence atomic, relaxed).
    std::atomic<int32_t> framesSinceBlock{0};
    int32_t blockStart = 0;
    // Set when queued input was dropped: the next frame starts a fresh ring at index 0.
    std::atomic<uint8_t> restartPending{0};
    // Frames of the partial block already taken off the pending count by the last drop (the
    // resynchronising thread's own value).
    int32_t partialTaken = 0;
    int64_t dispatched = 0;
    int64_t dispatchedSinceStart = 0;  // blocks handed to the running framework
    LowLatencyFrameSettings pending;
    LowLatencyFrameSettings active;
    uint8_t planned = 0;          // pending holds a restart's plan (not the settings at creation)
    int32_t threads = 1;          // worker threads of the pending settings (0..3)
    // The lead that the low-latency output needs in front of its input, in frames at the input
    // rate: one frame, and one hop more for each worker beyond the first (a block may wait that
    // long for the blocks before it); and the hop at which blocks are cut. 0 until the first
    // restart has planned the frame. Written by the feeding thread, read by the sound routes.
    std::atomic<int32_t> leadFrames{0};
    std::atomic<int32_t> hopFrames{0};
    int32_t startedThreads = -1;  // worker threads framework A runs with (-1: not started)
    // Output state.
    int32_t outputMode = 2;       // 2: from the output ring, 1: silence
    int32_t readIndex = 0;
    // Hops of the last four blocks handed over (by block number); the frames of the published
    // region that the output step may still read; the last frame it read.
    int32_t hops[4] = {};
    int32_t available = 0;
    float held[2] = {0.0f, 0.0f};
    float outputGain = 1.0f;
    int32_t ringPositions[kLowLatencyOutputKinds] = {};
    // Per-sample state.
    int32_t channelToggle = 0;
    float offset = 0.0f;
    bool stopped = false;
};
