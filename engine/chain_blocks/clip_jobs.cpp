/*
 * Connects the clipper's steps to the chain's job records. Registration binds job codes 40, 41 and
 * 42 to their run functions, a slot posts work to a record's thread and waits for it, and
 * clip_job_slots hands a worker pointers into its two records. Those pointers alias the records,
 * which must therefore outlive the slots.
 */
#include "engine/chain_blocks/clip_jobs.h"


#include <cerrno>
#include <cstdio>

#include "platform/semaphore.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "dsp/clipper/clip_process.h"
#include "engine/frameworks/chain_stages.h"
#include "engine/frameworks/framework_threads.h"

bool RegisterClipColumnJob(ChainStages& stages, int32_t code, ClipColumns* columns) {
    if ((code != 40 && code != 42) || !columns) return false;
    columns->job_code.store(code, std::memory_order_release);
    stages.SetJobTarget(code, &Clip1Ch::RunJob, columns);
    return true;
}

bool RegisterClip2ChJob(ChainStages& stages, Clip2Ch* engine) {
    if (!engine || engine->job_code != 41) return false;
    stages.SetJobTarget(41, &Clip2Ch::RunJob, engine);
    return true;
}

void RegisterClipperJobs(ChainStages& stages, ClipColumns* chainClipper) {
    if (chainClipper) RegisterClipColumnJob(stages, 42, chainClipper);
    stages.SetJobTarget(40, &Clip1Ch::RunJob, nullptr);
    stages.SetJobTarget(41, &Clip2Ch::RunJob, nullptr);
}

bool ChainClip2ChJobSlot::Failed() const {
    return job_.failed.load(std::memory_order_acquire) != 0 || job_.thread.load(std::memory_order_acquire) == 0;
}

void ChainClip2ChJobSlot::Post(int32_t code, Clip2Ch* poster) {
    // Poster and code are stored before go is posted, because the woken thread needs both to know
    // what to run and for whom.
    job_.poster.store(poster, std::memory_order_release);
    job_.jobCode.store(code, std::memory_order_release);
    job_.go.Post();
}

bool ChainClip2ChJobSlot::Wait() {
    if (job_.failed.load(std::memory_order_acquire)) return false;
    // The shares are near-equal: the job mostly ends shortly before or after the caller's own.
    if (job_.done.Look()) return true;
    for (;;) {
        if (job_.done.WaitOnce() == 0) return true;
        // Saved at once, since fprintf may itself change errno.
        const int e = errno;
        std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", e);
        if (e == EINTR) continue;
        // A wait that cannot complete: the record is treated as a failed job thread.
        job_.failed.store(1, std::memory_order_release);
        // With failed now set, Failed() reports true and later waits return false at their first
        // check instead of blocking.
        return false;
    }
}

void clip_job_slots(ChainStages& stages, int worker, ClipJobSlot out[2]) {
    for (int j = 0; j < 2; ++j) {
        ChainJob& r = stages.Job(worker, j);
        out[j] = ClipJobSlot{};
        out[j].worker_index = worker;
        out[j].thread = r.thread.load(std::memory_order_acquire);
        // Without a thread nobody would answer a post, so the semaphore and state pointers are not
        // filled in; worker_index is still set.
        if (!out[j].thread) continue;
        out[j].start = &r.go;
        out[j].done = &r.done;
        out[j].job_code = &r.jobCode;
        out[j].failed = &r.failed;
        out[j].poster = &r.poster;
    }
}
