#include "engine/frameworks/chain_stages.h"

#include <cxxabi.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/audio_thread.h"
#include "platform/semaphore.h"
#include "platform/thread_failure.h"
#include "platform/thread_registry.h"
#include "engine/frameworks/framework_threads.h"

int64_t FailureRing::Now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool FailureRing::Record(int64_t now) {
    stamps[next] = now;
    next = (next + 1) % kEntries;
    ++count;
    // After the write, `next` indexes the oldest stamp left in the ring; the gap is measured from
    // it to the newest.
    const bool frequent = count > 9 && now - stamps[next] <= kWindowTicks;
    if (frequent) {
        on_thread_exception();
        return false;
    }
    count_error();
    return true;
}

ChainStages::ChainStages() {
    for (int w = 0; w < kMaxChainWorkers; ++w) {
        slotOfWorker_[w].store(0, std::memory_order_relaxed);
        jobFailed_[w].store(0, std::memory_order_relaxed);
        jobRunning_[w].store(0, std::memory_order_relaxed);
        for (int c = 0; c < 2; ++c) {
            ChainJob& j = jobs_[w][c];
            j.worker = w;
            j.channel = c;
        }
    }
    InitStages(kMaxStageSlots);
}

ChainStages::~ChainStages() {
    StopStages();
}

void ChainStages::InitStages(int slots) {
    if (slots < 2) slots = 2;
    if (slots > kMaxStageSlots) slots = kMaxStageSlots;
    slots_ = slots;
    for (int i = 0; i < kMaxStageSlots; ++i) stageValues_[i].store(i == slots - 1 ? kStageFinished : -1);
    for (auto& s : slotOfWorker_) s.store(0);
}

void ChainStages::RearmStages() {
    stop_.store(0, std::memory_order_seq_cst);
    InitStages(slots_);
}

void ChainStages::SetWorkerSlot(int w, int slot) {
    if (w < 0 || w >= kMaxChainWorkers) return;
    slotOfWorker_[w].store(((slot % slots_) + slots_) % slots_, std::memory_order_relaxed);
}

void ChainStages::Publish(std::atomic<int32_t>& slot, int32_t v) {
    // Once stopping, every slot reads 99 for good: a post that crossed StopStages puts 99 back,
    // or a worker that waits on the slot later would wait for a block that never goes on. The
    // stores and the flag test are sequentially consistent with StopStages' flag and slot
    // stores, so either StopStages' 99 comes last or this test sees the flag.
    slot.store(v, std::memory_order_seq_cst);
    if (stop_.load(std::memory_order_seq_cst) != 0) slot.store(kStageFinished, std::memory_order_seq_cst);
    slot.notify_all();
}

void ChainStages::PostStage(int w, int v) {
    const int i = slotOfWorker_[w].load(std::memory_order_relaxed);
    if (v == kStageFinished) Publish(stageValues_[(i + slots_ - 1) % slots_], 0);
    Publish(stageValues_[i], v);
}

bool ChainStages::WaitStage(int w, int v) {
    if (!WaitPredecessor(w, v)) return false;
    PostStage(w, v);
    return true;
}

bool ChainStages::WaitPredecessor(int w, int v) {
    const int i = slotOfWorker_[w].load(std::memory_order_relaxed);
    std::atomic<int32_t>& prev = stageValues_[(i + slots_ - 1) % slots_];
    for (;;) {
        const int32_t seen = prev.load(std::memory_order_acquire);
        if (v < seen) break;
        prev.wait(seen, std::memory_order_acquire);
    }
    // The stop flag is set before the slots are forced to 99, so a wait that the stop ended sees
    // it here. A predecessor that really passed v while the stop came makes no difference: once
    // stopping, no block enters another stage.
    return !Stopping();
}

void ChainStages::SetJobTarget(int base, ChainJobFn run, void* block) {
    if (base < 0 || base >= kJobBaseCount) return;
    targets_[base].run = run;
    targets_[base].block = block;
}

int ChainStages::JobBaseOf(int32_t code) {
    switch (code) {
    case 10: case 40: case 41: case 42: case 50: case 70: case 71: case 72: case 75: case 120:
        return code;
    default:
        break;
    }
    const int group = code - code % 10;
    const int part = code % 10;
    const bool bandGroup = group == 20 || group == 30 || group == 60 || group == 80 || group == 90 ||
                           group == 100 || group == 110;
    // Band groups: X+1 first part, X+2 second part, X+3 both; the target reads which from the code.
    if (code > 0 && bandGroup && part >= 1 && part <= 3) return group;
    return -1;
}

void ChainStages::RunJob(int32_t code, int32_t channel, void* block) {
    const int base = JobBaseOf(code);
    if (base < 0) return;
    const ChainJobTarget t = targets_[base];
    if (t.run) t.run(block ? block : t.block, code, channel);
}

void* ChainStages::JobThreadEntry(void* record) {
    auto* job = static_cast<ChainJob*>(record);
    job->stages->JobThread(job);
    return nullptr;
}

void ChainStages::JobThread(ChainJob* job) {
    LinuxThreadAllowNice();
    name_current_thread(jobThreadSystemName);
    audio_thread::Mark();
    const int w = job->worker;
    // The blocks that hand channel 1 over post several jobs per block with short steps of their
    // own in between: after each job the thread looks for the next post a little while before it
    // sleeps on it, so that most posts cost no wake-up.
    try {
        while (!Stopping()) {
            if (!job->go.Look()) framework_wait_retrying(&job->go);
            if (Stopping()) break;
            const int32_t code = job->jobCode.load(std::memory_order_acquire);
            RunJob(code, job->channel, job->poster.exchange(nullptr, std::memory_order_acq_rel));
            if (!Stopping()) job->done.Post();
        }
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // The failure is visible before the worker is released, so that its next block restarts
        // the thread instead of handing a job to a thread that has ended.
        record_last_error(kJobThreadName);
        job->failed.store(1, std::memory_order_release);
        jobFailures_[w].Record(FailureRing::Now());
        jobFailed_[w].store(1, std::memory_order_release);
        jobRunning_[w].store(0, std::memory_order_release);
        job->done.Post();
        return;
    }
    job->done.Post();
    jobRunning_[w].store(0, std::memory_order_release);
}

bool ChainStages::StartJobThread(int w, int c, const CpuAffinitySetting* setting) {
    if (w < 0 || w >= kMaxChainWorkers || c < 0 || c > 1) return false;
    ChainJob& job = jobs_[w][c];
    // A thread that ended after a failure is joined before its record is reused, and whatever
    // its end left in the semaphores is drained so the next job starts from a clean hand-shake.
    const pthread_t old = job.thread.exchange(0);
    if (old != 0) {
        pthread_join(old, nullptr);
        forget_thread_registration(old);
    }
    while (job.go.TryWait()) {
    }
    while (job.done.TryWait()) {
    }
    job.chain = owner_;
    job.stages = this;
    job.worker = w;
    job.channel = c;
    job.failed.store(0, std::memory_order_release);
    jobFailed_[w].store(0, std::memory_order_release);
    jobRunning_[w].store(1, std::memory_order_release);
    pthread_t created = 0;
    if (pthread_create(&created, nullptr, &ChainStages::JobThreadEntry, &job) != 0) {
        jobRunning_[w].store(0, std::memory_order_release);
        job.failed.store(1, std::memory_order_release);
        jobFailed_[w].store(1, std::memory_order_release);
        return false;
    }
    job.thread.store(created, std::memory_order_release);
    if (setting) apply_cpu_affinity(created, *setting, jobAffinity_[w]);
    return true;
}

bool ChainStages::RestartFailedJobThread(int w, const CpuAffinitySetting* setting) {
    if (w < 0 || w >= kMaxChainWorkers || Stopping()) return false;
    if (!JobThreadFailed(w)) return jobs_[w][1].thread.load() != 0;
    return StartJobThread(w, 1, setting);
}

void ChainStages::SetJobThreadAffinity(pthread_t worker, int w, const CpuAffinitySetting* pair) {
    if (!pair || w < 0 || w >= kMaxChainWorkers) return;
    apply_cpu_affinity(worker, pair[0], workerAffinity_[w]);
    const pthread_t job = jobs_[w][1].thread.load(std::memory_order_acquire);
    if (job != 0 && !JobThreadFailed(w)) apply_cpu_affinity(job, pair[1], jobAffinity_[w]);
}

void ChainStages::SubmitJob(int w, int32_t code) {
    ChainJob& job = jobs_[w][1];
    job.jobCode.store(code, std::memory_order_release);
    job.go.Post();
}

void ChainStages::WaitJob(int w) {
    ChainJob& job = jobs_[w][1];
    if (job.failed.load(std::memory_order_acquire)) return;
    // The shares are near-equal: the job mostly ends shortly before or after the caller's own.
    if (!job.done.Look()) framework_wait_retrying(&job.done);
}

void ChainStages::StopStages() {
    stop_.store(1, std::memory_order_seq_cst);
    for (int i = 0; i < kMaxStageSlots; ++i) {
        stageValues_[i].store(kStageFinished, std::memory_order_seq_cst);
        stageValues_[i].notify_all();
    }
    for (auto& pair : jobs_)
        for (auto& j : pair)
            if (j.thread.load() != 0) j.go.Post();
    for (auto& pair : jobs_)
        for (auto& j : pair) {
            const pthread_t t = j.thread.exchange(0);
            if (t == 0) continue;
            pthread_join(t, nullptr);
            forget_thread_registration(t);
        }
}
