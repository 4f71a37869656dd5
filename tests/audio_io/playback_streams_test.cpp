// The playback callbacks of the sound devices while the stream they play is rebuilt: each period
// reads only the stream the callback holds for it, never one published since.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/devices/jack_device.h"
#include "audio_io/devices/portaudio_device.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using namespace std::chrono_literals;

constexpr int kFrames = 32;
constexpr int kPeriods = 20000;
// A stream is published once per build and replaced within a few periods (the periods keep pace
// with the rebuilds, below), so none plays anywhere near its ring's length after its build (it
// starts near the end and moves only while played): a held stream never plays the silence its
// reader left behind. Small streams, so that the rebuilds come as fast as the periods.
constexpr int kSize = 32 * kFrames;
constexpr float kValue[2] = {0.25f, 0.5f};

// A stream as the splitter builds it, holding one value, its reader half a period before the end
// of its ring: its first period takes its second half from the ring's start.
void build(OutputStream& s, float value) {
    auto* p = static_cast<float*>(std::malloc(sizeof(float) * kSize));
    if (!p) std::abort();
    std::fill_n(p, kSize, value);
    s.buffers[0] = {p, kSize, true, false};
    s.size = kSize;
    s.block = kFrames;
    s.readPosition.Move(kSize - kFrames / 2);
    s.valid.store(true);
    s.aligned.store(true);
}

// What a period of channel 0 must be: the samples of the stream the callback held for it (held:
// its index), after the cross-fade from the period before (its first kFadeLength frames, between
// the two streams' values); silence when it held none (its stream was swapped as it began).
std::string period_fault(const std::vector<float>& out, int held) {
    for (int i = 0; i < kFrames; ++i) {
        const float x = out[static_cast<size_t>(i)];
        const bool ok = held < 0                           ? x == 0.0f
                        : i >= SCJackDevice::kFadeLength   ? x == kValue[held]
                                                           : x >= 0.25f && x <= 0.5f;
        if (!ok)
            return "frame " + std::to_string(i) + " is " + std::to_string(x) + ", holding " +
                   (held < 0 ? std::string("no stream") : "the stream of " + std::to_string(kValue[held]));
    }
    return {};
}

// Plays kPeriods periods of channel 0 on a thread of their own (the device's callback thread)
// while this thread rebuilds the channel's stream as the splitter does when the latency moves:
// two streams in turn, the one not published given back (buffers freed, fields cleared) and
// built anew once no callback holds it. A stream is given back and built between periods only,
// so that each period tells which stream it held; its publication may come at any moment of a
// period. The first fault found, or nothing.
std::string play_while_rebuilt(SCOutputDevice& d, const std::function<void(float*)>& period) {
    OutputStream streams[2];
    build(streams[0], kValue[0]);
    d.owners[0].Init(SCOutputDevice::CHANNEL_OWNER{0, 2, 0});
    d.PublishOwners();
    d.PublishStream(0, &streams[0], 0);
    std::mutex m;
    std::mutex periodMutex;
    std::condition_variable rebuilt;
    int rebuilds = 0;
    std::atomic<bool> done{false};
    std::string fault;
    std::thread callback([&] {
        std::vector<float> out(kFrames);
        int seen = 0;
        for (int p = 0; p < kPeriods && fault.empty(); ++p) {
            // The rebuilds keep pace with the periods (one every other period), whatever the machine.
            if (p % 2 == 0) {
                std::unique_lock<std::mutex> lock(m);
                if (!rebuilt.wait_for(lock, 20s, [&] { return rebuilds > seen; })) {  // a watchdog only
                    fault = "the rebuilds stopped";
                    break;
                }
                seen = rebuilds;
            }
            // The stream the period held is the one whose reader moved on by the period.
            int held = -1;
            {
                std::lock_guard<std::mutex> inPeriod(periodMutex);
                int before[2];
                for (int k = 0; k < 2; ++k) before[k] = streams[k].readPosition.Observe();
                period(out.data());
                for (int k = 0; k < 2; ++k)
                    if (streams[k].readPosition.Observe() == (before[k] + kFrames) % kSize) held = k;
            }
            if (std::string f = period_fault(out, held); !f.empty()) fault = "period " + std::to_string(p) + ": " + f;
        }
        done.store(true);
    });
    std::string retireFault;
    int current = 0;
    while (!done.load()) {
        OutputStream& next = streams[1 - current];
        {
            std::lock_guard<std::mutex> betweenPeriods(periodMutex);
            // The splitter's rule: a stream a callback still holds is not given back.
            if (next.readers.load(std::memory_order_seq_cst) != 0) continue;
            // What no callback played of it is as it was built: a callback clears only what it
            // plays of the stream it holds.
            if (next.size > 0 && retireFault.empty()) {
                const int rp = next.readPosition.Observe();
                for (int i = 0; i < kFrames; ++i)
                    if (next.buffers[0].data[(rp + i) % kSize] != kValue[1 - current])
                        retireFault = "a stream given back lost frames it never played";
            }
            next.ReleaseBuffers();
            build(next, kValue[1 - current]);
        }
        d.PublishStream(0, &next, 0);
        current = 1 - current;
        {
            std::lock_guard<std::mutex> lock(m);
            ++rebuilds;
        }
        rebuilt.notify_one();
    }
    callback.join();
    d.PublishStream(0, nullptr, -1);
    d.ReleaseStreams();
    if (fault.empty()) fault = retireFault;
    if (fault.empty() && (streams[0].readers.load() != 0 || streams[1].readers.load() != 0))
        fault = "a callback kept a stream";
    return fault;
}

// A callback that reads a stream published during its period, which it does not hold, plays
// (and the sound card's callback clears) samples of the wrong stream: of one that may be being
// given back or built.
TEST(PlaybackCallbacks, AStreamRebuiltWhileTheCallbackPlaysIsReadOnlyWhileHeld) {
    {
        SCOPED_TRACE("JACK");
        SCJackDevice d;
        d.callbackFrames.store(kFrames);
        d.started.old_ = true;
        d.outputPortOfChannel[0].store(6);
        const float* ins[SCJackDevice::kInputPorts] = {};
        float* outs[SCJackDevice::kPorts] = {};
        EXPECT_EQ(play_while_rebuilt(d,
                                     [&](float* out) {
                                         outs[6] = out;
                                         d.ProcessBuffers(kFrames, ins, outs);
                                     }),
                  "");
    }
    {
        SCOPED_TRACE("sound card");
        SCPortAudioDevice d;
        d.Configure(-5, 0, 1, 0, 0, 1.0f);  // no such device: the records alone
        d.OutputRecord()->channelCount.store(1);
        EXPECT_EQ(play_while_rebuilt(d, [&](float* out) { d.PlaybackCallback(out, kFrames, 0); }), "");
    }
}

}  // namespace
