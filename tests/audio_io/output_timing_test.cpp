// The timing of an output stream sized as the JACK device sizes it, played period by period the
// way the process callback plays it, while processed blocks are written the way the main
// framework's collect thread writes them (each placed its new-frame count ahead). A block that
// comes late within the output latency must keep the latency; only a block later than that may
// cost a step (a second one once the blocks behind it fill the ring), after which the latency
// holds again, and no more silence than the block came late.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio_io/devices/jack_device.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"

namespace {

struct RouteDeleter {
    void operator()(InstanceAudioRoute* r) const { delete r; }
};

// The test signal counts frames modulo kModulus, written with gain kGain so that it stays below
// full scale (32768) and every value is exact in float.
constexpr int kModulus = 120000;
constexpr float kGain = 0.25f;

// Frame n of the processed stream, in the route's scale (32768 is full scale).
float source_value(int64_t n) { return static_cast<float>(n % kModulus + 1); }

struct TimingCase {
    const char* name;
    int rate;
    int period;       // frames per process callback
    int newFrames;    // frames per processed block
    int latePeriods;  // how many periods block kLateBlock comes late
    int maxSteps;     // latency steps allowed: 0 for a block within the output latency
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

constexpr int kLateBlock = 5;
constexpr int kBlocks = 40;
constexpr float kLatency = 0.1f;  // the Normal output's default output latency

class OutputTiming : public ::testing::TestWithParam<TimingCase> {
protected:
    std::unique_ptr<InstanceAudioRoute, RouteDeleter> route{new InstanceAudioRoute(0)};
    SCJackDevice jack;
    SCSplitter normal{2};

    OutputStream* Bind(int rate, int period) {
        jack.callbackFrames.store(period);
        SplitterSubtarget& t = normal.Target(0);
        t.device = &jack;
        t.channelA.new_ = 0;
        t.channelB.new_ = 1;
        t.sampleRate.new_ = rate;
        if (!t.Assign(*route)) return nullptr;
        t.AcceptSelection();
        jack.ApplyPendingConfig();
        t.active.store(true);
        t.latency.new_ = kLatency;
        jack.open.old_ = true;
        jack.SCOutputDevice::serviced = true;
        jack.sampleRate.old_ = rate;
        normal.UpdateTargets();
        OutputStream* s = t.Current();
        if (!s) return nullptr;
        // Aligned by the first playback callback right after a collected block: nothing waits in
        // the input and the framework's pending count is 0, so the writer starts one block ahead.
        s->readPosition.Reset(0);
        s->writePosition.Reset(s->block);
        s->valid.store(true);
        s->aligned.store(true);
        return s;
    }
};

TEST_P(OutputTiming, LateBlockKeepsTheLatencyWithinTheOutputLatency) {
    const TimingCase& c = GetParam();
    OutputStream* s = Bind(c.rate, c.period);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->period, c.period);
    ASSERT_EQ(s->block % c.period, 0);
    ASSERT_GE(s->block, static_cast<int>(kLatency * c.rate));

    const int P = c.period;
    const int B = c.newFrames;
    const int periods = kBlocks * B / P;
    std::vector<float> played[2];
    for (auto& p : played) p.reserve(static_cast<size_t>(periods) * P);
    std::vector<float> data(2 * kOutputChannelStride);
    const float gains[2] = {kGain, kGain};
    int next = 0;  // the next processed block to write
    int64_t captured = 0;
    for (int k = 0; k < periods; ++k) {
        // The process callback plays one period of both channels.
        for (int ch = 0; ch < 2; ++ch) {
            const float* b = jack.GetOutputBuffer(ch, nullptr);
            ASSERT_NE(b, nullptr);
            played[ch].insert(played[ch].end(), b, b + P);
        }
        jack.AdvanceRead(P);
        captured += P;
        // The collect thread writes every block whose input is complete, in order; one block
        // (and the blocks behind it) comes late.
        while (next < kBlocks && captured >= static_cast<int64_t>(next + 1) * B) {
            const int64_t due = (static_cast<int64_t>(next + 1) * B + P - 1) / P - 1;
            if (next == kLateBlock && k < due + c.latePeriods) break;
            for (int i = 0; i < B; ++i) {
                data[i] = source_value(static_cast<int64_t>(next) * B + i);
                data[kOutputChannelStride + i] = -data[i];
            }
            ASSERT_TRUE(normal.WriteSamples(0, 2, 2, data.data(), B, B, gains, B, false));
            ++next;
        }
    }
    ASSERT_EQ(next, kBlocks);

    // Decode the latency of every played frame that holds the signal.
    const int total = static_cast<int>(played[0].size());
    std::vector<int> lag(static_cast<size_t>(total), -1);
    for (int j = 0; j < total; ++j) {
        const float v = played[0][static_cast<size_t>(j)] * (32768.0f / kGain);
        ASSERT_FLOAT_EQ(played[1][static_cast<size_t>(j)], -played[0][static_cast<size_t>(j)]) << j;
        if (v < 1.0f) continue;
        const int n = static_cast<int>(v) - 1;  // source frame modulo kModulus
        lag[static_cast<size_t>(j)] = ((j - n) % kModulus + kModulus) % kModulus;
    }
    const int expected = s->block + B;  // one output latency plus the block the writer places ahead
    int first = 0;
    while (first < total && lag[static_cast<size_t>(first)] < 0) ++first;
    ASSERT_LT(first, total) << "nothing was played";
    EXPECT_EQ(lag[static_cast<size_t>(first)], expected);
    EXPECT_EQ(first, expected) << "the first frame played is the first frame processed";

    // Every frame from the first on carries the signal at one latency, or (where a step is
    // allowed) at the first latency up to one gap and at one later latency after it.
    int steps = 0, gapFrames = 0, current = expected;
    std::string where;
    for (int j = first; j < total; ++j) {
        const int l = lag[static_cast<size_t>(j)];
        if (l == current) continue;
        if (l < 0) {
            ++gapFrames;
            continue;
        }
        ++steps;
        if (where.empty()) where = "frame " + std::to_string(j) + ": " + std::to_string(current) + " -> " + std::to_string(l);
        current = l;
    }
    std::printf("%s: block %d, size %d, latency %d frames (%.2f ms), steps %d, frames without signal %d, last latency %d\n",
                c.name, s->block, s->size, expected, expected * 1000.0 / c.rate, steps, gapFrames, current);
    if (c.maxSteps == 0) {
        EXPECT_EQ(steps, 0) << where;
        EXPECT_EQ(gapFrames, 0);
        EXPECT_EQ(s->droppedFrames.load(), 0);
    } else {
        // Later than the output latency: a step, by no more than the block came late, and never a
        // step back; no longer a silence than the block came late. A block later than the ring's
        // slack (the reader then passes the writer by more than the ring holds beyond the writer's
        // limit) is placed one latency ahead of the reader all the same, not a lap later; the
        // blocks behind it, written at once, then fill the ring to the writer's limit (a second
        // step).
        EXPECT_GE(steps, 1) << where;
        EXPECT_LE(steps, c.maxSteps) << where;
        EXPECT_GT(current, expected);
        EXPECT_LE(current - expected, c.latePeriods * P);
        EXPECT_LE(current, std::min(s->QueueLimit(), s->size - s->block));
        EXPECT_GT(gapFrames, 0);
        EXPECT_LE(gapFrames, c.latePeriods * P);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTiming,
    ::testing::Values(TimingCase{"one period late at 48 kHz", 48000, 256, 4096, 1, 0},
                      TimingCase{"the whole latency late at 48 kHz", 48000, 256, 4096, 18, 0},
                      TimingCase{"one period late at 192 kHz", 192000, 1024, 16384, 1, 0},
                      TimingCase{"four periods late at 192 kHz", 192000, 1024, 16384, 4, 0},
                      TimingCase{"later than the latency at 48 kHz", 48000, 256, 4096, 24, 1},
                      TimingCase{"later than the ring's slack at 48 kHz", 48000, 256, 4096, 80, 2}),
    [](const ::testing::TestParamInfo<TimingCase>& info) {
        std::string n;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
        return n;
    });

}  // namespace
