#pragma once
// Stage slots and job threads of a processing chain.
//
// Consecutive audio blocks run on several workers at once; every stage of the chain must still
// see the blocks in order. Each block in flight holds one stage slot (block k: slot k mod S)
// whose value tells how far the block has come: -1 not started since construction, 0 cleared for
// reuse, 1..98 the last stage entered, 99 finished. Stage s of a block starts only when the
// predecessor's slot holds a value above s.
//
// The wait is a wait on the predecessor's value itself (an atomic wait, a futex underneath):
// nothing is banked, so posting costs one store and, only while somebody sleeps on the slot, one
// wake. No allocation and no lock on this path.
//
// Each worker also has a job thread that takes channel 1 of per-channel work: the worker stores
// a job code, posts the record's go semaphore, does channel 0 itself and waits on done.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/semaphore.h"

class ProcessingChain;
struct CpuAffinitySetting;

constexpr int kMaxStageSlots = 8;
constexpr int kMaxChainWorkers = kMaxStageSlots - 1;
constexpr int kStageFinished = 99;
constexpr int kJobBaseCount = 128;  // job bases 0..127 (codes name a base, see JobBaseOf)

// Failure bookkeeping of one thread: processor-clock stamps of the last ten failures. A thread
// that fails more than nine times within ten minutes stops counting its failures in the error
// counter (they go to the empty failure hook); every other failure is counted.
struct FailureRing {
    static constexpr int kEntries = 10;
    static constexpr int64_t kWindowTicks = 600000000;  // 600 s of one-microsecond ticks
    int64_t stamps[kEntries] = {};
    int32_t next = 0;
    int32_t count = 0;
    // Stamps the failure and passes it on: count_error, or on_thread_exception when frequent.
    // Returns true when the failure was counted.
    bool Record(int64_t now);
    static int64_t Now();
};

// One job record per worker and channel; only the channel-1 record has a thread.
class ChainStages;
struct ChainJob {
    ProcessingChain* chain = nullptr;  // owner (null for a bare stage set)
    ChainStages* stages = nullptr;
    int32_t channel = 0;
    int32_t worker = 0;
    std::atomic<pthread_t> thread{0};
    Semaphore go;
    Semaphore done;
    std::atomic<int32_t> jobCode{0};
    std::atomic<uint8_t> failed{0};
    // The block that posted the job, for codes whose block is one per worker (null: the block
    // registered under the code's base). The job thread takes it (and clears it) with the code.
    std::atomic<void*> poster{nullptr};
};

// The target of a job base: a block of the chain that runs its channel share of a job.
// Blocks that split work by channel register themselves under their job base when they are built.
using ChainJobFn = void (*)(void* block, int32_t code, int32_t channel);
struct ChainJobTarget {
    ChainJobFn run = nullptr;
    void* block = nullptr;
};

class ChainStages {
public:
    static constexpr const char* kJobThreadName = "ProcessingChain Thread";
    // The system's name of the low-latency chain's workers and job threads.
    static constexpr const char* kLowLatencyThreadName = "LowLatencyChain";
    // What the system shows as the job threads' name: the low-latency chain's are told apart.
    const char* jobThreadSystemName = kJobThreadName;

    ChainStages();
    ~ChainStages();
    ChainStages(const ChainStages&) = delete;
    ChainStages& operator=(const ChainStages&) = delete;

    // Sets the number of slots (2..8; 4 for the low-latency framework, 8 for the main one) and
    // their construction state: slots 0..S-2 hold -1, slot S-1 holds 99, so block 0 never waits.
    // Only while no worker runs.
    void InitStages(int slots);
    int StageSlots() const { return slots_; }
    int Workers() const { return slots_ - 1; }

    // The slot of the block that worker w processes now; set at the start of each block.
    void SetWorkerSlot(int w, int slot);
    int WorkerSlot(int w) const { return slotOfWorker_[w].load(std::memory_order_relaxed); }
    // Publishes that worker w's block has reached stage v (99: finished, which also clears the
    // predecessor's slot for the block that takes it next).
    void PostStage(int w, int v);
    // Waits until the predecessor block has entered a stage above v, then publishes v; true.
    // False when the wait was ended by StopStages: every slot then reads 99 whatever the
    // predecessor's real progress, so the caller must not run the stage (other workers released
    // at the same moment may be in it, with earlier blocks); it leaves the block instead.
    bool WaitStage(int w, int v);
    // The wait of WaitStage without publishing anything for worker w's block (false: ended by
    // StopStages, as there).
    bool WaitPredecessor(int w, int v);
    int StageValue(int slot) const { return stageValues_[slot].load(std::memory_order_acquire); }

    // The low-latency framework's names of the same operations (its chain has 4 slots).
    void PostStageLowLatency(int w, int v) { PostStage(w, v); }
    bool WaitStageLowLatency(int w, int v) { return WaitStage(w, v); }
    bool StartJobThreadLowLatency(int w, int c, const CpuAffinitySetting* s) { return StartJobThread(w, c, s); }
    void SetJobThreadAffinityLowLatency(pthread_t worker, int w, const CpuAffinitySetting* pair) {
        SetJobThreadAffinity(worker, w, pair);
    }

    // Job threads.
    void SetJobTarget(int base, ChainJobFn run, void* block);
    // Starts the job thread of record (w, c) with the creating thread's scheduling; applies the
    // CPU setting when given. A thread that ended after a failure is joined first.
    bool StartJobThread(int w, int c, const CpuAffinitySetting* setting);
    // Restarts worker w's job thread when it failed; returns whether it (now) runs.
    bool RestartFailedJobThread(int w, const CpuAffinitySetting* setting);
    // Applies the worker's and its job thread's CPU settings.
    void SetJobThreadAffinity(pthread_t worker, int w, const CpuAffinitySetting* pair);
    // Worker side of a job: store the code, post go (returns at once).
    void SubmitJob(int w, int32_t code);
    // Worker side: waits for done unless the job thread has failed.
    void WaitJob(int w);
    ChainJob& Job(int w, int c) { return jobs_[w][c]; }
    // The chain that owns these stages, stored in every job record.
    void SetOwner(ProcessingChain* chain) { owner_ = chain; }
    bool JobThreadFailed(int w) const { return jobFailed_[w].load(std::memory_order_acquire) != 0; }
    bool JobThreadRunning(int w) const { return jobRunning_[w].load(std::memory_order_acquire) != 0; }
    int32_t JobFailures(int w) const { return jobFailures_[w].count; }

    // Ends everything: stop flag, every slot to 99 (waiting workers are released), every job
    // thread woken and joined. Safe to call more than once.
    void StopStages();
    // Makes a stopped chain usable by the next framework that runs it: clears the stop and sets
    // the slots as at construction. Called before that framework's first block, with no worker
    // of the chain running.
    void RearmStages();
    bool Stopping() const { return stop_.load(std::memory_order_acquire) != 0; }

    // Runs one job on the calling thread (the job thread's dispatch); unknown codes run nothing.
    // block: the posting block, run instead of the registered one (null: the registered one).
    void RunJob(int32_t code, int32_t channel, void* block = nullptr);
    // The job base a code belongs to (-1: not a job code).
    static int JobBaseOf(int32_t code);

    static void* JobThreadEntry(void* record);
    void JobThread(ChainJob* record);

private:
    void Publish(std::atomic<int32_t>& slot, int32_t v);

    int slots_ = kMaxStageSlots;
    std::atomic<int32_t> stageValues_[kMaxStageSlots];
    std::atomic<int32_t> slotOfWorker_[kMaxChainWorkers];
    ChainJob jobs_[kMaxChainWorkers][2];
    std::atomic<uint8_t> jobFailed_[kMaxChainWorkers];
    std::atomic<uint8_t> jobRunning_[kMaxChainWorkers];
    FailureRing jobFailures_[kMaxChainWorkers];
    bool workerAffinity_[kMaxChainWorkers] = {};
    bool jobAffinity_[kMaxChainWorkers] = {};
    ChainJobTarget targets_[kJobBaseCount];
    std::atomic<uint8_t> stop_{0};
    ProcessingChain* owner_ = nullptr;
};

