#pragma once
// Helpers of the tests that run the main framework and its chain.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/fft_table.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"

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

// A framework that runs the chain with the block parameters, the workers and unit output gain.
inline std::unique_ptr<Framework> chain_framework(ProcessingChain* chain, const BlockParams& p, int workers) {
    auto fw = std::make_unique<Framework>();
    fw->pending_params = p;
    fw->worker_count = workers;
    fw->output_gain = 1.0f;
    fw->chain = chain;
    return fw;
}

// The completed frames of the transmitter ring (ring 0, left channel: the composite in
// multiplex mode), taken after every block through the framework's collect probe.
struct TransmitterRingTap {
    Framework* fw = nullptr;
    std::vector<float> samples;
    void Attach(Framework& f) {
        fw = &f;
        f.collectProbe = &Probe;
        f.collectProbeContext = this;
    }
    static void Probe(void* self, int worker, int) {
        auto* t = static_cast<TransmitterRingTap*>(self);
        MainWorker& wk = t->fw->MainWorkerAt(worker);
        const int hop = t->fw->RingNewFrames(0);
        const float* ring = t->fw->OutputRing(0);
        int p = wk.collect_positions[0];
        for (int i = 0; i < hop; ++i) {
            t->samples.push_back(ring[2 * size_t(p)]);
            if (++p >= kMainRingFrames) p = 0;
        }
    }
};

// Hands every chain call of the framework's run to spy's Record.
template <class Spy>
void probe_calls(Framework& fw, Spy& spy) {
    fw.chainCallProbe = &Spy::Record;
    fw.chainCallProbeContext = &spy;
}

// Runs a chain in a framework of its own at 48 kHz, order 11, two workers and unit output gain:
// feeds the two channels through it and stops it.
inline void feed_chain_stereo(ProcessingChain* chain, const std::vector<float>& l, const std::vector<float>& r,
                              std::vector<float>& outL, std::vector<float>& outR) {
    auto fw = chain_framework(chain, params_48k(11), 2);
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
}

// The real main chain: the chain's own blocks, built by ProcessingChain::Create on default settings.
struct RealChain {
    std::unique_ptr<AudioSubchainSettings> settings{new AudioSubchainSettings()};
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    RealChain() {
        settings->SetDefaults(true);
        chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
    }
    ~RealChain() { chain->Destroy(); }
};

// One Difference block per main worker, placed in the chain's worker sets and taken out again
// when it goes; a member of a test's chain, after the chain.
struct WorkerDifferences {
    ProcessingChain& chain;
    std::unique_ptr<Difference> blocks[kMainWorkers];
    explicit WorkerDifferences(ProcessingChain& c) : chain(c) {
        for (int w = 0; w < kMainWorkers; ++w) {
            blocks[w].reset(new Difference());
            chain.workerSets[w].difference = blocks[w].get();
        }
    }
    ~WorkerDifferences() {
        for (WorkerBlockSet& s : chain.workerSets) s.difference = nullptr;
    }
    WorkerDifferences(const WorkerDifferences&) = delete;
    WorkerDifferences& operator=(const WorkerDifferences&) = delete;
};

// n samples of Gaussian noise with a standard deviation of 3,000, from the seed.
inline std::vector<float> gaussian_noise(int n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0.0f, 3000.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v) x = d(gen);
    return v;
}

// A case's name as a test name: every character but letters and digits becomes '_'.
inline std::string test_name(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}
