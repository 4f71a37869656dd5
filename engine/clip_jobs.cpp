/*
 * Binds the clippers' job functions to chain job codes, and hands a two-channel engine's job to a
 * job record through a pair of semaphores: Post raises go, Wait blocks on done.
 */
#include "engine/clip_jobs.h"

#include <semaphore.h>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "engine/chain_stages.h"
#include "engine/framework_threads.h"

bool RegisterClipColumnJob(ChainStages& stages, int32_t code, ClipColumns* columns) {
    if ((code != 40 && code != 42) || !columns) return false;
    columns->job_code.store(code, std::memory_order_release);
    stages.SetJobTarget(code, &Clip1Ch::RunJob, columns);
    return true;
}

bool RegisterClip2ChJob(ChainStages& stages, Clip2Ch* engine) {
    // Unlike the column record, the engine must already carry code 41; it is not set here.
    if (!engine || engine->job_code != 41) return false;
    stages.SetJobTarget(41, &Clip2Ch::RunJob, engine);
    return true;
}

bool ChainClip2ChJobSlot::Failed() const {
    return job_.failed.load(std::memory_order_acquire) != 0 || job_.thread.load(std::memory_order_acquire) == 0;
}

void ChainClip2ChJobSlot::Post(int32_t code, Clip2Ch* poster) {
    job_.poster.store(poster, std::memory_order_release);
    job_.jobCode.store(code, std::memory_order_release);
    // Raised last, so the thread it wakes finds both poster and code in place.
    sem_post(&job_.go);
}

void ChainClip2ChJobSlot::Wait() {
    if (job_.failed.load(std::memory_order_acquire)) return;
    framework_wait_retrying(&job_.done);
}
