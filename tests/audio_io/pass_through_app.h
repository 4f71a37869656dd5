#pragma once
// An application for the sound-route tests that hands every block it is given straight to the
// Normal output, unprocessed.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/orlavex_app.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"

class PassThroughApp : public Orlavex {
public:
    explicit PassThroughApp(EngineAudioIo* e) : Orlavex(e), block_(2 * kOutputChannelStride) {}
    void Modify_samples(int, const float* in, const float*, int frames, int, int, int, void*, int, int) override {
        // A block that comes late, once: the processing held up for that long.
        if (const int ms = lateOnceMs.exchange(0)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        InstanceAudioRoute* r = route.load();
        if (r && frames <= kOutputChannelStride) {
            for (int i = 0; i < frames; ++i) {
                block_[static_cast<size_t>(i)] = in[2 * i];
                block_[static_cast<size_t>(kOutputChannelStride + i)] = in[2 * i + 1];
            }
            r->WriteOutput(2, 2, block_.data(), frames, 0, 0);
        }
        if (keepInput.load())
            for (int i = 0; i < frames; ++i) input.push_back(in[2 * i]);
        TakePendingSamples(frames, false);
        blocks.fetch_add(1);
    }
    std::atomic<int> blocks{0};
    // Milliseconds by which the next block is held up (0: none).
    std::atomic<int> lateOnceMs{0};
    // While set, the left channel of every block is kept in input (read it once the queue has
    // been processed).
    std::atomic<bool> keepInput{false};
    std::vector<float> input;

private:
    std::vector<float> block_;
};
