// The self-test hand-off of the main chain run (stages 2 and 3): while a self-test measures,
// every block's raw input goes to it in block order with the contexts its orders call for; a
// self-test that only generates does not hold the blocks; nothing is allocated on the audio
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dsp/selftest/self_test.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/aligned.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

struct Spy {
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    std::map<int64_t, std::set<int>> stages;
    static void Call(void* context, const ChainCall& call) {
        if (call.kind != ChainCallKind::SelfTest) return;
        auto* s = static_cast<Spy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        s->calls[call.block].push_back(call);
    }
    static void Stage(void* context, int, int stage, int64_t block) {
        auto* s = static_cast<Spy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        s->stages[block].insert(stage);
    }
};

struct Outcome {
    Spy spy;
    int64_t measured = 0;
    uint8_t active = 0;
};

// Feeds a few blocks through a framework with the given self-test switches.
void run(const BlockParams& p, int workers, bool create, uint8_t measure, uint8_t generate, Outcome& out) {
    ProcessingChain chain;
    auto fw = std::make_unique<Framework>();
    if (create) {
        ASSERT_TRUE(fw->CreateSelfTest());
        ASSERT_TRUE(fw->CreateSelfTest()) << "a second request keeps the object";
        fw->self_test.load()->active = 1;
    }
    fw->pending_params = p;
    fw->worker_count = workers;
    fw->output_gain = 1.0f;
    fw->self_test_settings.check = measure;
    fw->self_test_settings.send = generate;
    fw->chainCallProbe = &Spy::Call;
    fw->chainCallProbeContext = &out.spy;
    fw->mainStageProbe = &Spy::Stage;
    fw->mainStageProbeContext = &out.spy;
    fw->chain = &chain;
    const int hop = p.ring_block - p.ring_overlap;
    std::vector<float> l(size_t(8 * hop), 0.0f), r(l), outL, outR;
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
    if (SelfTest* st = fw->self_test.load()) {
        out.measured = st->measured_blocks.load();
        out.active = st->active.load();
    }
}

struct ContextCase {
    const char* name;
    float rate;          // the ring's rate: 1, 2 or 4 ring frames per block frame
    int oversample;
    int32_t x, y;        // the second and third context: index in the worker + 1, 0: none
};

// X is frame_context_x when its order is the ring's; else, when the ring's order is the main
// context's, X is none and Y the main context; else X is the ring context again.
const ContextCase kContexts[] = {
    {"ring_as_frame_x", 48000.0f, 1, 4, 0},
    {"ring_as_main", 48000.0f, 2, 0, 1},
    {"ring_alone", 96000.0f, 1, 3, 0},
    {"ring_alone_quarter", 192000.0f, 2, 3, 0},
};

class SelfTestMeasure : public ::testing::TestWithParam<std::tuple<ContextCase, int>> {};

TEST_P(SelfTestMeasure, EveryBlockMeasuredAtStageTwoWithItsContexts) {
    const ContextCase k = std::get<0>(GetParam());
    const int workers = std::get<1>(GetParam());
    FftUser fft;
    BlockParams p = params_for(k.rate, 10, false);
    p.oversample_factor = k.oversample;
    p.oversampled_rate = p.block_rate * float(k.oversample);
    Outcome out;
    run(p, workers, true, 1, 0, out);
    ASSERT_GE(out.spy.calls.size(), 4u);
    for (const auto& [block, calls] : out.spy.calls) {
        ASSERT_EQ(calls.size(), 1u) << block;
        EXPECT_EQ(calls[0].kind, ChainCallKind::SelfTest);
        EXPECT_EQ(calls[0].stage, 2);
        EXPECT_EQ(calls[0].flag, k.x) << k.name;
        EXPECT_EQ(int(calls[0].value), k.y) << k.name;
        EXPECT_EQ(out.spy.stages[block].count(2), 1u) << "the block waits for stage 2";
    }
    EXPECT_EQ(out.measured, int64_t(out.spy.calls.size()));
    EXPECT_EQ(out.active, 1);
}

INSTANTIATE_TEST_SUITE_P(Contexts, SelfTestMeasure,
                         ::testing::Combine(::testing::ValuesIn(kContexts), ::testing::Values(0, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<ContextCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_workers" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Generating only, not measuring, or measuring without an object: the blocks pass stages 2 and
// 3 without waiting and nothing is measured; an existing object is marked inactive.
TEST(SelfTestSkipped, BlocksAreNotHeldWithoutMeasuring) {
    FftUser fft;
    struct Case {
        const char* name;
        bool create;
        uint8_t measure, generate;
    } cases[] = {{"generating", true, 0, 1}, {"idle", true, 0, 0}, {"measuring without an object", false, 1, 1}};
    for (const Case& k : cases) {
        for (int workers : {0, 2}) {
            Outcome out;
            run(params_48k(10), workers, k.create, k.measure, k.generate, out);
            EXPECT_TRUE(out.spy.calls.empty()) << k.name;
            ASSERT_GE(out.spy.stages.size(), 4u) << k.name;
            for (const auto& [block, stages] : out.spy.stages) {
                EXPECT_EQ(stages.count(2), 0u) << k.name << " " << block;
            }
            EXPECT_EQ(out.measured, 0) << k.name;
            EXPECT_EQ(out.active, 0) << k.name;
        }
    }
}

// Counts every aligned allocation while it is installed.
struct AllocationCounter {
    static std::atomic<int> count;
    static bool Probe(size_t, void*) {
        count.fetch_add(1);
        return false;
    }
    AllocationCounter() { set_aligned_alloc_probe(&Probe, nullptr); }
    ~AllocationCounter() { set_aligned_alloc_probe(nullptr, nullptr); }
};
std::atomic<int> AllocationCounter::count{0};

// A self-test switched on while the audio runs (after CreateSelfTest) allocates nothing on the
// workers or the collect loop; switched on without the object it is skipped, and nothing is
// allocated either.
TEST(SelfTestAllocation, NothingAllocatedWhileTheAudioRuns) {
    FftUser fft;
    for (bool create : {true, false}) {
        for (int workers : {0, 2}) {
            ProcessingChain chain;
            auto fw = std::make_unique<Framework>();
            const BlockParams p = params_48k(10);
            fw->pending_params = p;
            fw->worker_count = workers;
            fw->output_gain = 1.0f;
            fw->chain = &chain;
            const int hop = p.ring_block - p.ring_overlap;
            std::vector<float> l(size_t(6 * hop), 0.0f), r(l), outL, outR;
            feed_stereo(*fw, l, r, outL, outR);  // every worker has its buffers now
            if (create) {
                ASSERT_TRUE(fw->CreateSelfTest());
            }
            int during = 0;
            {
                AllocationCounter counter;
                AllocationCounter::count = 0;
                fw->self_test_settings.check = 1;
                fw->self_test_settings.send = 1;
                feed_stereo(*fw, l, r, outL, outR);
                fw->Stop();
                during = AllocationCounter::count.load();
            }
            EXPECT_EQ(during, 0) << "create " << create << ", workers " << workers;
            SelfTest* st = fw->self_test.load();
            EXPECT_EQ(st != nullptr, create);
            if (st) {
                EXPECT_GT(st->measured_blocks.load(), 0);
            }
        }
    }
}

}  // namespace
