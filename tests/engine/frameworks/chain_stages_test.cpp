// Stage slots and job threads of the processing chain, with real worker and job threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/frameworks/processing_chain.h"
#include "platform/job_handoff.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Job targets of the harness.
struct JobCounts {
    std::atomic<int> declip{0};
    std::atomic<int> band{0};
    std::atomic<int> thrower{0};
    std::atomic<int> wrongChannel{0};
    int throwOnCall = 3;
};

void count_declip(void* block, int32_t, int32_t channel) {
    auto* c = static_cast<JobCounts*>(block);
    if (channel != 1) c->wrongChannel.fetch_add(1);
    c->declip.fetch_add(1);
}

void count_band(void* block, int32_t code, int32_t channel) {
    auto* c = static_cast<JobCounts*>(block);
    if (channel != 1 || code < 21 || code > 23) c->wrongChannel.fetch_add(1);
    c->band.fetch_add(1);
}

void throw_once(void* block, int32_t, int32_t) {
    auto* c = static_cast<JobCounts*>(block);
    if (c->thrower.fetch_add(1) + 1 == c->throwOnCall) throw std::runtime_error("job failed");
}

void busy(int n) {
    volatile int sink = 0;
    for (int i = 0; i < n; ++i) sink = i;
    (void)sink;
}

// Three workers, four slots: block k on worker k mod 3 and slot k mod 4, twenty waited stages.
class StageHarness {
public:
    static constexpr int kWorkers = 3;
    static constexpr int kBlocks = 500;
    static constexpr int kStages = 20;

    StageHarness() {
        chain = new ProcessingChain();
        chain->InitStages(4);
        chain->SetJobTarget(10, count_declip, &jobs);
        chain->SetJobTarget(20, count_band, &jobs);
        chain->SetJobTarget(50, throw_once, &jobs);
        for (int w = 0; w < kWorkers; ++w) EXPECT_TRUE(chain->StartJobThread(w, 1, nullptr));
        for (int s = 0; s <= kStages; ++s) {
            last[s].store(-1);
            inside[s].store(0);
        }
    }
    ~StageHarness() { delete chain; }

    void Worker(int w) {
        std::mt19937 rng(1234 + w);
        std::uniform_int_distribution<int> spin(0, 3000);
        std::uniform_int_distribution<int> nap(0, 15);
        for (int k = w; k < kBlocks; k += kWorkers) {
            chain->SetWorkerSlot(w, k % 4);
            if (chain->JobThreadFailed(w)) {
                restarts.fetch_add(1);
                chain->RestartFailedJobThread(w, nullptr);
            }
            for (int s = 1; s <= kStages; ++s) {
                chain->WaitStage(w, s);
                if (inside[s].fetch_add(1) != 0) overlaps.fetch_add(1);
                if (last[s].load() != k - 1) outOfOrder.fetch_add(1);
                last[s].store(k);
                // Per-channel work at some stages: channel 1 on the job thread.
                if (s == 4 || s == 11 || s == 17) {
                    const int32_t codes[] = {10, 22, 50, 999};
                    chain->SubmitJob(w, codes[(k + s) % 4]);
                    busy(spin(rng));
                    chain->WaitJob(w);
                }
                if (nap(rng) == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
                busy(spin(rng));
                inside[s].fetch_sub(1);
            }
            chain->PostStage(w, kStageFinished);
            finished.fetch_add(1);
        }
    }

    ProcessingChain* chain = nullptr;
    JobCounts jobs;
    std::atomic<int> last[kStages + 1];
    std::atomic<int> inside[kStages + 1];
    std::atomic<int> overlaps{0};
    std::atomic<int> outOfOrder{0};
    std::atomic<int> finished{0};
    std::atomic<int> restarts{0};
};

ORLAVEX_LABELS("threads");
TEST(ChainStages, ThreeWorkersFourSlotsKeepEveryStageInBlockOrder) {
    const int errorsBefore = error_count();
    clear_last_error();
    StageHarness h;
    std::vector<std::thread> workers;
    for (int w = 0; w < StageHarness::kWorkers; ++w) workers.emplace_back([&h, w] { h.Worker(w); });
    for (auto& t : workers) t.join();

    EXPECT_EQ(h.finished.load(), StageHarness::kBlocks);
    EXPECT_EQ(h.overlaps.load(), 0);
    EXPECT_EQ(h.outOfOrder.load(), 0);
    for (int s = 1; s <= StageHarness::kStages; ++s) EXPECT_EQ(h.last[s].load(), StageHarness::kBlocks - 1);
    EXPECT_EQ(h.jobs.wrongChannel.load(), 0);
    EXPECT_GT(h.jobs.declip.load(), 0);
    EXPECT_GT(h.jobs.band.load(), 0);

    // Exactly one job threw: its worker found the failure at a later block and restarted it.
    EXPECT_EQ(h.restarts.load(), 1);
    int failures = 0;
    for (int w = 0; w < StageHarness::kWorkers; ++w) failures += h.chain->JobFailures(w);
    EXPECT_EQ(failures, 1);
    EXPECT_GE(error_count(), errorsBefore + 1);
    char text[64];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "ProcessingChain Thread");

    const auto t0 = Clock::now();
    delete h.chain;
    h.chain = nullptr;
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
}

TEST(ChainStages, ConstructionStateLetsBlockZeroThroughAndFinishClearsPredecessor) {
    ProcessingChain chain;
    chain.InitStages(4);
    EXPECT_EQ(chain.StageValue(0), -1);
    EXPECT_EQ(chain.StageValue(2), -1);
    EXPECT_EQ(chain.StageValue(3), kStageFinished);
    chain.SetWorkerSlot(0, 0);
    for (int s = 1; s <= 30; ++s) chain.WaitStage(0, s);  // never waits: slot 3 holds 99
    EXPECT_EQ(chain.StageValue(0), 30);
    chain.PostStage(0, kStageFinished);
    EXPECT_EQ(chain.StageValue(0), kStageFinished);
    EXPECT_EQ(chain.StageValue(3), 0);
    // Eight slots for the main framework.
    chain.InitStages(8);
    EXPECT_EQ(chain.StageValue(7), kStageFinished);
    EXPECT_EQ(chain.StageValue(6), -1);
}

ORLAVEX_LABELS("threads");
TEST(ChainStages, WaitNeedsThePredecessorStrictlyFurther) {
    ProcessingChain chain;
    chain.InitStages(4);
    chain.SetWorkerSlot(0, 0);
    chain.SetWorkerSlot(1, 1);
    chain.PostStage(0, 5);
    std::atomic<bool> passed{false};
    std::thread t([&] {
        chain.WaitStage(1, 5);
        passed.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(passed.load());  // equal is not enough
    chain.PostStage(0, 6);
    t.join();
    EXPECT_TRUE(passed.load());
    EXPECT_EQ(chain.StageValue(1), 5);
}

// The wait of a block whose placements changed: it passes once the predecessor is beyond the
// stage, publishes nothing for the waiting block, and a stop ends it with false.
ORLAVEX_LABELS("threads");
TEST(ChainStages, WaitPredecessorWaitsWithoutPublishing) {
    ProcessingChain chain;
    chain.InitStages(4);
    chain.SetWorkerSlot(0, 0);
    chain.SetWorkerSlot(1, 1);
    chain.PostStage(0, 20);
    chain.PostStage(1, 18);
    std::atomic<int> result{-1};
    std::thread t([&] { result.store(chain.WaitPredecessor(1, 25) ? 1 : 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result.load(), -1);
    chain.PostStage(0, 25);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result.load(), -1);  // 25 is not beyond 25
    chain.PostStage(0, 26);
    t.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(chain.StageValue(1), 18);  // the waiting block's slot is as it was
    std::thread u([&] { result.store(chain.WaitPredecessor(1, 30) ? 1 : 0); });
    chain.StopStages();
    u.join();
    EXPECT_EQ(result.load(), 0);
}

ORLAVEX_LABELS("threads");
TEST(ChainStages, StopReleasesWaitingWorkersAndJobThreadsAtOnce) {
    auto* chain = new ProcessingChain();
    chain->InitStages(8);
    for (int w = 0; w < 7; ++w) ASSERT_TRUE(chain->StartJobThread(w, 1, nullptr));
    chain->SetWorkerSlot(0, 1);  // waits on slot 0, which never moves
    std::atomic<int> entered{-1};
    std::thread t([&] { entered.store(chain->WaitStage(0, 1) ? 1 : 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto t0 = Clock::now();
    chain->StopStages();
    t.join();
    // Released by the stop, not by its predecessor: the stage must not run.
    EXPECT_EQ(entered.load(), 0);
    delete chain;
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
}

// Once stopping, every slot reads 99 for good: a worker that posts after the stop (it was past
// its wait when the stop came) does not lower a slot, so nobody who waits on it later hangs,
// and no wait lets its worker into a stage.
TEST(ChainStages, AfterTheStopSlotsStayFinishedAndNoWaitEntersAStage) {
    ProcessingChain chain;
    chain.InitStages(4);
    chain.SetWorkerSlot(0, 0);
    chain.SetWorkerSlot(1, 1);
    ASSERT_TRUE(chain.WaitStage(0, 5));
    chain.StopStages();
    chain.PostStage(0, 6);
    chain.PostStage(1, 2);
    chain.PostStage(0, kStageFinished);  // would clear slot 3
    for (int i = 0; i < 4; ++i) EXPECT_EQ(chain.StageValue(i), kStageFinished) << i;
    EXPECT_FALSE(chain.WaitStage(1, 7));
    EXPECT_FALSE(chain.WaitStage(0, 98));
}

// Workers that stop at a random moment, run after run: a stage that one worker is in is never
// entered by another, whether the others were released by the block before or by the stop.
ORLAVEX_LABELS("threads");
TEST(ChainStages, StopAtAnyMomentLetsNoWorkerIntoAStageOutOfTurn) {
    constexpr int kWorkers = 4, kSlots = 8, kStages = 12, kRuns = 200;
    testsupport::FewCpus cpus(2);
    testsupport::BusyNeighbour neighbour;
    std::mt19937 pick(77);
    int overlaps = 0, outOfOrder = 0;
    // Bounded in time as well: a loaded or sanitized run does fewer runs.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    int blocks = 0;
    for (int run = 0; run < kRuns && (run < 20 || Clock::now() < deadline); ++run) {
        ProcessingChain chain;
        chain.InitStages(kSlots);
        std::atomic<int> inside[kStages + 1];
        std::atomic<int> last[kStages + 1];
        for (int s = 0; s <= kStages; ++s) {
            inside[s].store(0);
            last[s].store(-1);
        }
        std::atomic<int> bad{0}, late{0}, done{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.emplace_back([&, w] {
                std::mt19937 rng(run * 31 + w);
                for (int k = w; !chain.Stopping(); k += kWorkers) {
                    chain.SetWorkerSlot(w, k % kSlots);
                    bool whole = true;
                    for (int s = 1; s <= kStages && whole; ++s) {
                        if (!chain.WaitStage(w, s)) {
                            whole = false;
                            break;
                        }
                        if (inside[s].fetch_add(1) != 0) bad.fetch_add(1);
                        if (last[s].load() != k - 1) late.fetch_add(1);
                        last[s].store(k);
                        if (rng() % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40));
                        inside[s].fetch_sub(1);
                    }
                    if (!whole) break;
                    chain.PostStage(w, kStageFinished);
                    done.fetch_add(1);
                }
            });
        // Stop after some blocks (waiting on the count, a few milliseconds at most).
        const int stopAfter = 5 + int(pick() % 40);
        testsupport::wait_until([&] { return done.load() >= stopAfter; }, 20000);
        chain.StopStages();
        for (auto& t : workers) t.join();
        overlaps += bad.load();
        outOfOrder += late.load();
        blocks += done.load();
    }
    RecordProperty("blocks", blocks);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(outOfOrder, 0);
}

// The main chain's use of the slots at length: eight slots, four workers taking the blocks in
// turn, the stages a block only posts (1, 3, 26, 30) between the ones it waits for, in the
// chain's order (23 before 22; the output hand-off 97 and 98 last, the long one), and the finish
// that clears the predecessor's slot for reuse. Thousands of blocks on two CPUs beside a busy
// neighbour, in long runs that each end with a stop while blocks are in flight. Every waited
// stage must see every block of a run, each exactly once and in order, one worker at a time.
ORLAVEX_LABELS("threads");
TEST(ChainStages, MainChainPatternKeepsEveryStageInOrderOnTwoBusyCpus) {
    constexpr int kWorkers = 4, kSlots = 8, kRuns = 8, kBlocksPerRun = 500;
    constexpr auto kRelaxed = std::memory_order_relaxed;
    struct Step {
        int stage;
        bool waited;
    };
    static constexpr Step kSteps[] = {
        {1, false},  {2, true},   {3, false},  {4, true},   {5, true},   {6, true},   {7, true},
        {8, true},   {10, true},  {11, true},  {12, true},  {14, true},  {15, true},  {16, true},
        {17, true},  {18, true},  {20, true},  {21, true},  {23, true},  {22, true},  {24, true},
        {25, true},  {26, false}, {27, true},  {28, true},  {29, true},  {30, false}, {34, true},
        {35, true},  {97, true},  {98, true},  {kStageFinished, false}};
    testsupport::FewCpus cpus(2);
    testsupport::BusyNeighbour neighbour;
    int overlaps = 0, outOfOrder = 0, blocks = 0, shortRuns = 0, run = 0;
    // Sized for a few seconds under the thread checker on two CPUs; on a machine loaded beyond
    // that the second half of the runs gives way to the deadline.
    const auto deadline = Clock::now() + std::chrono::seconds(4);
    for (; run < kRuns && (run < kRuns / 2 || Clock::now() < deadline); ++run) {
        ChainStages stages;
        stages.InitStages(kSlots);
        // A stage's last block is plain data, as a shared block's state is, and the test's own
        // atomics are relaxed: only the stage order hands the data from block to block, so the
        // thread checker reports a hand-over that the order misses.
        std::atomic<int> inside[kStageFinished + 1];
        int last[kStageFinished + 1];
        for (int s = 0; s <= kStageFinished; ++s) {
            inside[s].store(0);
            last[s] = -1;
        }
        std::atomic<int> bad{0}, late{0}, done{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.emplace_back([&, w] {
                std::mt19937 rng(run * 131 + w);
                for (int k = w;; k += kWorkers) {
                    stages.SetWorkerSlot(w, k % kSlots);
                    for (const Step& step : kSteps) {
                        if (!step.waited) {
                            stages.PostStage(w, step.stage);
                            continue;
                        }
                        if (!stages.WaitStage(w, step.stage)) return;  // stopped: leave the block
                        const int s = step.stage;
                        if (inside[s].exchange(1, kRelaxed) != 0) bad.fetch_add(1, kRelaxed);
                        if (last[s] != k - 1) late.fetch_add(1, kRelaxed);
                        last[s] = k;
                        // Uneven work, and now and then a nap (longest in the output stages), so
                        // that the workers overtake each other's timing.
                        busy(int(rng() % 400));
                        if (rng() % (s >= 97 ? 8 : 64) == 0)
                            std::this_thread::sleep_for(std::chrono::microseconds(10 + rng() % 100));
                        inside[s].store(0, kRelaxed);
                    }
                    done.fetch_add(1, kRelaxed);
                }
            });
        // The stop comes while the workers are between stages of the next blocks; the limit only
        // ends a run whose blocks stopped moving.
        if (!testsupport::wait_until([&] { return done.load(kRelaxed) >= kBlocksPerRun; }, 20000)) ++shortRuns;
        stages.StopStages();
        for (auto& t : workers) t.join();
        overlaps += bad.load();
        outOfOrder += late.load();
        blocks += done.load();
    }
    RecordProperty("blocks", blocks);
    EXPECT_EQ(shortRuns, 0) << "runs whose blocks stopped moving";
    EXPECT_GE(blocks, run * kBlocksPerRun) << "in " << run << " runs";
    EXPECT_EQ(overlaps, 0) << "stage entries with another worker inside, " << cpus.count() << " CPUs";
    EXPECT_EQ(outOfOrder, 0) << "stage entries out of block order, " << cpus.count() << " CPUs";
}

ORLAVEX_LABELS("threads");
TEST(ChainStages, UnknownJobCodesPostDoneAndJobBasesFollowTheTable) {
    ProcessingChain chain;
    JobCounts jobs;
    chain.SetJobTarget(20, count_band, &jobs);
    ASSERT_TRUE(chain.StartJobThread(0, 1, nullptr));
    for (int32_t code : {0, 7, 24, 99, 1000, -3}) {
        chain.SubmitJob(0, code);
        chain.WaitJob(0);  // returns: done is posted even for an unknown code
    }
    chain.SubmitJob(0, 23);
    chain.WaitJob(0);
    EXPECT_EQ(jobs.band.load(), 1);
    struct Case {
        int32_t code;
        int base;
    } cases[] = {{10, 10},  {21, 20},  {22, 20},  {23, 20},  {31, 30}, {63, 60}, {81, 80},  {83, 80},
                 {91, 90},  {101, 100}, {113, 110}, {40, 40}, {41, 41}, {42, 42}, {50, 50},  {70, 70},
                 {72, 72},  {75, 75},  {120, 120}, {24, -1}, {20, -1}, {11, -1}, {41 + 80, -1}, {73, -1}};
    for (const auto& c : cases) EXPECT_EQ(ChainStages::JobBaseOf(c.code), c.base) << c.code;
}

ORLAVEX_LABELS("threads");
TEST(ChainStages, ThrowingJobSetsItsFailedByteAndIsRestarted) {
    ProcessingChain chain;
    JobCounts jobs;
    jobs.throwOnCall = 1;
    chain.SetJobTarget(50, throw_once, &jobs);
    ASSERT_TRUE(chain.StartJobThread(2, 1, nullptr));
    EXPECT_TRUE(chain.JobThreadRunning(2));
    chain.SubmitJob(2, 50);
    chain.WaitJob(2);  // released by the failing thread
    EXPECT_EQ(chain.Job(2, 1).failed.load(), 1);
    EXPECT_TRUE(chain.JobThreadFailed(2));
    EXPECT_FALSE(chain.JobThreadRunning(2));
    chain.SubmitJob(2, 50);
    chain.WaitJob(2);  // no thread: the worker does not wait
    ASSERT_TRUE(chain.RestartFailedJobThread(2, nullptr));
    EXPECT_EQ(chain.Job(2, 1).failed.load(), 0);
    EXPECT_FALSE(chain.JobThreadFailed(2));
    chain.SubmitJob(2, 50);  // the stale go of the dead thread was drained: one job, one run
    chain.WaitJob(2);
    EXPECT_EQ(jobs.thrower.load(), 2);
    EXPECT_EQ(chain.JobFailures(2), 1);
}

// Channel-1 work handed over and back many times, with short random work on either side and now
// and then a share longer than the hand-off's look, so that the job thread takes the go post both
// by looking and asleep, and the caller the done post likewise. A round's number and its work
// are plain fields the hand-off alone orders.
struct HandOffRounds {
    static constexpr int kRounds = 100000;
    int round = -1;
    std::vector<int64_t> jobNanos, callerNanos;
    std::vector<int> runs = std::vector<int>(kRounds, 0);
    int outOfRange = 0;

    HandOffRounds() {
        std::mt19937 rng(77);
        std::uniform_int_distribution<int64_t> shortWork(0, 3000),
            longWork(kJobLookNanoseconds + 20000, 2 * kJobLookNanoseconds + 20000);
        std::uniform_int_distribution<int> pick(0, 399);
        for (auto* v : {&jobNanos, &callerNanos}) {
            v->resize(kRounds);
            for (int64_t& n : *v) n = pick(rng) == 0 ? longWork(rng) : shortWork(rng);
        }
    }
    static void Work(int64_t nanos) {
        const auto until = Clock::now() + std::chrono::nanoseconds(nanos);
        while (Clock::now() < until) {
        }
    }
    static void Run(void* block, int32_t, int32_t) {
        auto* h = static_cast<HandOffRounds*>(block);
        const int r = h->round;
        if (r < 0 || r >= kRounds) {
            ++h->outOfRange;
            return;
        }
        ++h->runs[r];
        Work(h->jobNanos[r]);
    }
};

ORLAVEX_LABELS("threads");
TEST(ChainStages, HundredThousandHandOffsRunEveryJobOnceBeforeItsWaitReturns) {
    ProcessingChain chain;
    HandOffRounds h;
    chain.SetJobTarget(20, &HandOffRounds::Run, &h);
    ASSERT_TRUE(chain.StartJobThread(0, 1, nullptr));
    int unfinishedAtWait = 0;
    for (int r = 0; r < HandOffRounds::kRounds; ++r) {
        h.round = r;
        chain.SubmitJob(0, 21 + r % 3);
        HandOffRounds::Work(h.callerNanos[r]);
        chain.WaitJob(0);
        // A done post of another round would let the wait return before this round's job ran.
        if (h.runs[r] != 1) ++unfinishedAtWait;
    }
    chain.StopStages();
    EXPECT_EQ(unfinishedAtWait, 0);
    EXPECT_EQ(h.outOfRange, 0);
    int notOnce = 0;
    for (int n : h.runs) notOnce += n != 1;
    EXPECT_EQ(notOnce, 0);
    EXPECT_EQ(chain.JobFailures(0), 0);
}

TEST(FailureRing, FrequentFailuresStopCounting) {
    FailureRing ring;
    const int before = error_count();
    int counted = 0;
    for (int i = 0; i < 12; ++i) counted += ring.Record(1000 + i) ? 1 : 0;
    EXPECT_EQ(counted, 9);  // failures 10, 11 and 12 come within ten minutes of their oldest stamp
    EXPECT_EQ(error_count(), before + 9);
    FailureRing slow;
    int slowCounted = 0;
    for (int i = 0; i < 12; ++i) slowCounted += slow.Record(int64_t{i} * 100000000) ? 1 : 0;
    EXPECT_EQ(slowCounted, 12);  // one failure every 100 s: ten span 900 s
}

}  // namespace
